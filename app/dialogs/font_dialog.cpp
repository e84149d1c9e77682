/*
 * Chooses the font for the layer's dialogs, hands it over through a global attribute and measures
 * it for dialog units. DialogFontInit takes the stored preference or derives a size from the
 * system font, then passes it to DialogFontInstall, which publishes the address of one static
 * record and measures the face on a memory surface. The averages kept from that run answer the two
 * metric getters, so a preference must be set before DialogFontInit to count.
 */
#include "dialogs/font_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/scratchdc.h"
#include "draw/text.h"
#include "geometry/drawsvc.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// The record attribute 10028 points at while it is set.
PwlFont gDialogFont{};
bool gFontDialogInstalled = false;

FontStyle gDialogPreference{};
std::int32_t gAvgCharWidth = 0, gDialogLineHeight = 0;

const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int Dpi() {
    int dpi = PenDeviceResolution();
    return dpi > 0 ? dpi : 96;
}

}  // namespace

// The attribute is set before measuring, so a measuring failure returns 0 with the new font still
// installed. Bad arguments return 0 with nothing changed.
Flag16 DialogFontInstall(const char* face, int pointSize, int bold, int italic, std::int32_t* avgWidth,
                         std::int32_t* lineHeight) {
    if (!face || pointSize <= 0) return 0;
    PwlFont f{};
    f.style = static_cast<std::int16_t>((bold ? 1 : 0) | (italic ? 2 : 0));
    f.size = static_cast<std::int16_t>(std::min(pointSize, 999));
    // The record starts zeroed, so copying one byte less than the field keeps a cut name
    // terminated.
    std::strncpy(f.face, face, sizeof f.face - 1);
    gDialogFont = f;
    gFontDialogInstalled = true;
    pwl_attr_set(nullptr, kPwlAttrControlFont, reinterpret_cast<PwlAttrValue>(&gDialogFont));

    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNativeLogFont lf{};
    // A negative height asks for the character height without internal leading: 9 points at 96 dpi
    // give 12 pixels, passed as -12.
    lf.height = -static_cast<std::int32_t>(f.size * Dpi() / 72.0 + 0.5);
    lf.weight = bold ? 700 : 400;
    lf.italic = italic ? 1 : 0;
    std::memcpy(lf.face, f.face, sizeof lf.face);
    PwlNobj font = d->create_font(&lf);
    PwlNdc dc = font ? d->memory_dc(nullptr) : nullptr;
    Flag16 ok = 0;
    if (dc) {
        PwlNobj old = d->select(dc, font);
        PwlNativeTextMetrics tm{};
        int width = 0, height = 0;
        if (d->text_metrics(dc, &tm) &&
            d->text_extent(dc, kLetters, static_cast<int>(sizeof kLetters - 1), &width, &height)) {
            if (lineHeight) *lineHeight = tm.external_leading + tm.ascent + tm.descent;
            // Adding half of 52 rounds to the nearest pixel: a width of 338 gives 364 / 52 = 7.
            if (avgWidth) *avgWidth = (width + 26) / 52;
            ok = 1;
        }
        // The old font goes back first, because GDI does not delete a font still selected into a
        // surface.
        if (old) d->select(dc, old);
        d->delete_dc(dc);
    }
    GdiDeleteObject(font);
    return ok;
}

void DialogFontRemove() {
    if (!gFontDialogInstalled) return;
    // The attribute is cleared only while it still points at this record, so a font set by other
    // code since then stays.
    if (pwl_attr_get(nullptr, kPwlAttrControlFont) == reinterpret_cast<PwlAttrValue>(&gDialogFont))
        pwl_attr_set(nullptr, kPwlAttrControlFont, 0);
    gFontDialogInstalled = false;
    gDialogFont = PwlFont{};
}

std::int32_t DialogFontCurrent(char face[32]) {
    auto* f = reinterpret_cast<const PwlFont*>(pwl_attr_get(nullptr, kPwlAttrControlFont));
    if (face) face[0] = 0;
    if (!f) return 0;
    if (face) {
        std::memcpy(face, f->face, 31);
        face[31] = 0;
    }
    return f->size;
}

Flag16 SystemFontMetrics(std::int32_t* height, std::int32_t* internalLeading, std::int32_t* weight) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNdc dc = d->memory_dc(nullptr);
    if (!dc) return 0;
    d->select(dc, d->stock(PWLN_STOCK_SYSTEM_FONT));
    PwlNativeTextMetrics tm{};
    const int ok = d->text_metrics(dc, &tm);
    d->delete_dc(dc);
    if (!ok) return 0;
    if (height) *height = tm.height;
    if (internalLeading) *internalLeading = tm.internal_leading;
    if (weight) *weight = 400;  // the stock system font is a regular face
    return 1;
}

// Null clears the preference, which makes the next DialogFontInit use the system font.
void DialogFontSetPreference(const FontStyle* font) {
    gDialogPreference = font ? *font : FontStyle{};
}

Flag16 DialogFontInit() {
    char face[32] = {};
    int size = 0, bold = 0, italic = 0;
    if (gDialogPreference.pointSize > 0) {
        std::memcpy(face, gDialogPreference.faceName, 31);
        size = gDialogPreference.pointSize;
        bold = (gDialogPreference.style & 1) ? 1 : 0;
        italic = (gDialogPreference.style & 2) ? 1 : 0;
    } else {
        // The system font, under the installed face of its family.
        std::int32_t height = 0, internal = 0, weight = 400;
        if (!SystemFontMetrics(&height, &internal, &weight)) return 0;
        const int dpi = std::max(1, PenDeviceResolution());
        // Pixels to points, rounded: height 16 less leading 3 at 96 dpi gives (936 + 48) / 96 =
        // 10.
        size = ((height - internal) * 72 + dpi / 2) / dpi;
        bold = weight >= 700 ? 1 : 0;
        FontLookup("MS Sans Serif", face);
    }
    if (size < 1) size = 1;
    std::int32_t avg = 0, line = 0;
    if (!DialogFontInstall(face, size, bold, italic, &avg, &line)) return 0;
    // Stored only after success, so a failed call keeps the earlier measurements.
    gAvgCharWidth = avg;
    gDialogLineHeight = line;
    return 1;
}

std::int32_t FontAvgCharWidth() {
    return gAvgCharWidth;
}

std::int32_t DialogFontLineHeight() {
    return gDialogLineHeight;
}

void DialogFontsFree() {
    DialogFontRemove();
    FontListFree();
}
