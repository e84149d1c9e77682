// Display settings of raster tables and layers.
#include "raster/rasterdisplay.h"

#include <algorithm>
#include <cstdlib>

#include "core/errors.h"
#include "core/memory.h"
#include "kestrel/kwids.h"
#include "kestrel/stmttext.h"
#include "kestrel/wsave.h"
#include "raster/rasterbind.h"
#include "res/msgids.h"

namespace {

void Defaults(RasterDisplayRec* r) {
    *r = RasterDisplayRec{};
    r->brightness = 50;
    r->contrast = 50;
    r->alpha = 255;
}

}  // namespace

// The record comes back zeroed, so brightness, contrast and alpha are 0 and not their neutral
// values until RasterDisplayDefaults or a copy fills it. The caller releases it with
// RasterDisplayFree.
RasterDisplayRec* RasterDisplayAlloc() {
    auto* r = static_cast<RasterDisplayRec*>(std::calloc(1, sizeof(RasterDisplayRec)));
    if (!r) ReportError(kSevError, kMsgOutOfMemory);
    return r;
}

// Takes the address of the pointer so that it can be cleared; a second call then does nothing.
void RasterDisplayFree(RasterDisplayRec** record) {
    if (!record || !*record) return;
    std::free(*record);
    *record = nullptr;
}

// The neutral values stand only for a table without a raster part; otherwise the table's own
// settings replace the whole record.
Flag16 RasterDisplayDefaults(RasterDisplayRec* record, const TableRec* table) {
    if (!record || !table) return 0;
    Defaults(record);
    if (const RasterPartRec* part = RasterPartOf(table)) *record = part->display;
    return 1;
}

Flag16 RasterDisplayCopyIn(RasterDisplayRec* record, const RasterDisplayRec* source) {
    if (!record || !source) return 0;
    *record = *source;
    return 1;
}

Flag16 RasterDisplayCopyOut(const RasterDisplayRec* source, RasterDisplayRec* record) {
    return RasterDisplayCopyIn(record, source);
}

// Like the other setters, this ignores a null record and stores the number as given; the range
// tests for definition text are in ApplyRasterStyle.
void RasterDisplaySetBrightness(RasterDisplayRec* r, std::int32_t v) {
    if (r) r->brightness = v;
}
void RasterDisplaySetContrast(RasterDisplayRec* r, std::int32_t v) {
    if (r) r->contrast = v;
}
void RasterDisplaySetGreyScale(RasterDisplayRec* r, int on) {
    if (r) r->greyScale = static_cast<std::int16_t>(on != 0);
}
void RasterDisplaySetAlpha(RasterDisplayRec* r, std::int32_t v) {
    if (r) r->alpha = v;
}
void RasterDisplaySetTransparent(RasterDisplayRec* r, int on) {
    if (r) r->transparent = static_cast<std::int16_t>(on != 0);
}
// Marking the colour as known also makes a definition write it as code 7 in place of a pending
// pixel value. The top byte is dropped: 0xFF123456 is kept as 0x123456.
void RasterDisplaySetColour(RasterDisplayRec* r, std::uint32_t colour) {
    if (!r) return;
    r->transparentColour = colour & 0xFFFFFF;
    r->colourKnown = 1;
}

// Returns a new text handle that the caller must free, or null when the record is null or the text
// cannot be built. In a workspace each item starts on its own indented line; otherwise a space
// separates them.
MemHandle RasterDisplayClauseText(const RasterDisplayRec* r, int workspace) {
    if (!r) return nullptr;
    MemHandle h = nullptr;
    char* text = nullptr;
    if (!StmtTextAlloc(&h, &text)) return nullptr;
    if (workspace) WsRequireVersion(650);
    auto item = [&](int keyword) {
        return StmtTextAppend(text, workspace ? "\n  " : " ") && StmtTextAppendKeyword(text, keyword);
    };
    auto onOff = [&](int on) { return StmtTextAppendKeyword(text, on ? kKwOn : kKwOff); };
    // The chain of && fixes the order of the items and stops at the first append that fails; the
    // half-built text is then freed below.
    const bool ok = item(kKwContrast) && StmtTextAppendInt(text, r->contrast) && item(kKwBrightness) &&
                    StmtTextAppendInt(text, r->brightness) && item(kKwAlpha) &&
                    StmtTextAppendInt(text, r->alpha) && item(kKwTransparency) && onOff(r->transparent) &&
                    item(kKwColor) &&
                    StmtTextAppendInt(text, static_cast<int>(r->transparentColour & 0xFFFFFF)) &&
                    item(kKwGrayscale) && onOff(r->greyScale);
    if (!ok) {
        FreeHandle(&h);
        return nullptr;
    }
    return h;
}

// Puts the picture's inflections back when one is open; the outcome of that call does not affect
// the result. Transparency and its colour are left as they are.
Flag16 RasterDisplayReset(TableRec* table, const InflectionBlock* inflections) {
    RasterPartRec* part = RasterPartOf(table);
    if (!part) return 0;
    if (RasterImageRec* rec = ImageOf(part)) GridApplyInflections(rec, inflections);
    part->display.greyScale = 0;
    part->display.brightness = 50;
    part->display.contrast = 50;
    part->display.alpha = 255;
    return 1;
}

// Changes the table's record only, with no engine call, and does not touch transparency.
Flag16 RasterDisplaySet(TableRec* table, std::int32_t brightness, std::int32_t contrast, int grey,
                        std::int32_t alpha) {
    RasterPartRec* part = RasterPartOf(table);
    if (!part) return 0;
    part->display.brightness = brightness;
    part->display.contrast = contrast;
    part->display.greyScale = static_cast<std::int16_t>(grey != 0);
    part->display.alpha = alpha;
    return 1;
}

Flag16 RasterShowHillshade(TableRec* table, int on) {
    RasterPartRec* part = RasterPartOf(table);
    if (!part) return 0;
    // The choice is recorded before the engine is called, so it stays with the table even when the
    // call fails and 0 is returned.
    part->reliefShown = static_cast<std::int16_t>(on != 0);
    return GridShowHillshade(ImageOf(part), on);
}

// Returns the record's transparent colour, first picking a new one when asked to, if the picture
// has transparency on and a target and area are given. A failed pick is reported but still returns
// 1 with the colour held before.
Flag16 RasterPickTransparentColour(RasterImageRec* rec, OvDrawTarget* target, int pick, std::uint32_t* colour,
                                   const OvIntRect* area, const OvIntRect* windowRect) {
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    if (pick && rec->transparency && target && area) {
        // Works on a copy, so the caller's rectangle is unchanged. It is cut to the picture: on
        // one 800 wide, left -5 and right 900 become 0 and 800.
        OvIntRect a = *area;
        a.left = std::max(a.left, 0);
        a.top = std::max(a.top, 0);
        a.right = std::min(a.right, rec->width);
        a.bottom = std::min(a.bottom, rec->height);
        OvRasterEngine* e = GetRasterEngine();
        std::uint8_t rgb[3] = {};
        // The engine writes into a local array, and the record takes the bytes only on success, so
        // a failed pick cannot leave a half-changed colour.
        if (e && e->PickColour(rec->image, &a, windowRect, target, rgb)) {
            std::copy(rgb, rgb + 3, rec->colour);
        } else {
            RasterReportEngineError(rec->image);
        }
    }
    if (colour) *colour = RgbFromBytes(rec->colour);
    return 1;
}
