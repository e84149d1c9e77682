// The Info window: its creation, the hit list, the buttons, painting and events.
#include "maptools/infowin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "draw/bitmap.h"
#include "draw/draw.h"
#include "draw/drawbusy.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "frame/dispatch.h"
#include "frame/editctl.h"
#include "frame/floatwin.h"
#include "frame/notify.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/stylemerge.h"
#include "maptools/toolpick.h"
#include "maptools/tooltarget.h"
#include "mapwin/mapdraw.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// There is one Info window and one record for it. InfoWinCreate sets the record before the window
// exists, so during creation gInfoRec can be set while this is still null; functions that need
// both test both.
PwlWindow* gInfoWindow = nullptr;
InfoWinRec* gInfoRec = nullptr;

std::int32_t InfoTextWidth(PwlWindow* w, const std::string& text) {
    return DrawTextWidth(w, text.c_str(), static_cast<std::int32_t>(text.size()));
}

void InfoText(PwlWindow* w, std::int32_t x, std::int32_t baseline, const std::string& text) {
    DrawTextAt(w, x, baseline, text.c_str(), static_cast<std::int32_t>(text.size()));
}

// The parameters run left, top, right, bottom, while PwlRect is filled as top, left, bottom,
// right. The clamp keeps the 16-bit casts from wrapping: 40000 would otherwise become -25536.
PwlRect InfoRect(int left, int top, int right, int bottom) {
    auto c = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32000, 32000)); };
    return PwlRect{c(top), c(left), c(bottom), c(right)};
}

PwlRect InfoClient(PwlWindow* w) {
    PwlRect r{};
    WinGetClientRect(w, &r);
    return r;
}

// The font's metrics, as every line and the buttons are placed by them.
void InfoWinSetFont(PwlWindow* w, InfoWinRec* rec) {
    // The font must be selected first, since the metrics and text widths below are those of the
    // font the window currently uses.
    FontSelect(w, &rec->font);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    // With leading 2, ascent 11 and descent 3 the text height is 16, the baseline lies 13 below
    // the line's top, a line takes 23 pixels and the status area 33.
    rec->textHeight = leading + ascent + descent;
    rec->ascent = leading + ascent;
    rec->lineHeight = rec->textHeight + 7;
    rec->statusHeight = rec->textHeight + 17;
    rec->widthW = InfoTextWidth(w, "W");
    rec->indentWidth = InfoTextWidth(w, "  ");
    // The buttons end at twice the width of " << " plus the list title plus 24 (see
    // InfoWinButtonsRight), so this width leaves 8 * widthW - 8 pixels beside them for the table's
    // name.
    rec->wantedWidth = 8 * rec->widthW + InfoTextWidth(w, LoadResString(kStrInfoListButton)) +
                       2 * InfoTextWidth(w, " << ") + 16;
}

// The window grows to the width its buttons need and to whole lines.
Flag16 InfoWinFitSize(PwlWindow* w, InfoWinRec* rec, std::int16_t* clientHeight = nullptr) {
    // Sizes are held as height, then width. The result is 1 if the window was resized and 0 if it
    // already fitted; callers that get 0 do the layout themselves.
    const PwlRect c = InfoClient(w);
    std::int16_t size[2] = {static_cast<std::int16_t>(c.bottom - c.top),
                            static_cast<std::int16_t>(c.right - c.left)};
    const std::int16_t was[2] = {size[0], size[1]};
    if (size[1] < rec->wantedWidth) size[1] = static_cast<std::int16_t>(rec->wantedWidth);
    const int lineArea = size[0] - rec->statusHeight;
    // At least two lines are kept, and a partly visible line is rounded up. With a status area of
    // 33 and lines of 23, a height of 100 leaves 67 for lines, which is two and a part, so the
    // height becomes 33 + 3 * 23 = 102.
    if (lineArea < 2 * rec->lineHeight)
        size[0] = static_cast<std::int16_t>(rec->statusHeight + 2 * rec->lineHeight);
    else if (rec->lineHeight > 0 && lineArea % rec->lineHeight)
        size[0] =
            static_cast<std::int16_t>(rec->statusHeight + (lineArea / rec->lineHeight + 1) * rec->lineHeight);
    // Reported before the early return and before the frame's share is added, so the caller gets
    // the client height even if nothing changes.
    if (clientHeight) *clientHeight = size[0];
    if (size[0] == was[0] && size[1] == was[1]) return 0;
    // The window's own bar takes its width beside the client area.
    PwlRect raw{};
    WinGetRawClientRect(w, &raw);
    size[1] = static_cast<std::int16_t>(size[1] + (raw.right - raw.left) - (c.right - c.left));
    size[0] = static_cast<std::int16_t>(size[0] + (raw.bottom - raw.top) - (c.bottom - c.top));
    WinMoveTo(w, rec->shown, nullptr, size);
    return 1;
}

void InfoWinPlaceButtons(PwlWindow* w, InfoWinRec* rec) {
    // The buttons stand in a row at the bottom, 4 pixels from the left and 4 apart. The first call
    // creates them and later calls move them. Widths are measured in the selected font, so a font
    // change needs a new call.
    const PwlRect c = InfoClient(w);
    const int top = c.bottom - rec->lineHeight - 2, bottom = c.bottom - 2;
    const int step = InfoTextWidth(w, " << ");
    const char* titles[3] = {"<<", ">>", LoadResString(kStrInfoListButton)};
    const int widths[3] = {step, step, InfoTextWidth(w, titles[2]) + 8};
    int left = c.left + 4;
    for (int i = 0; i < 3; ++i) {
        const PwlRect r = InfoRect(left, top, left + widths[i], bottom);
        // The ids count up from kInfoWinButtonBack in the order of the titles; the event handler
        // tells the buttons apart by these ids, so the two orders must stay in step.
        if (!rec->buttons[i])
            rec->buttons[i] =
                pwl_ctl_create(kPwlCtlPushButton, &r, titles[i], w, 0, 0, kInfoWinButtonBack + i);
        else
            pwl_win_move(rec->buttons[i], &r);
        left += widths[i] + 4;
    }
}

std::int32_t InfoWinButtonsRight(PwlWindow* w) {
    // This repeats the arithmetic of InfoWinPlaceButtons and must change with it. With " << " 20
    // wide and the list title 30 wide, the buttons start at 4, 28 and 52, the last is 38 wide, and
    // with the closing gap the result is 94.
    return 4 + 2 * (InfoTextWidth(w, " << ") + 4) + InfoTextWidth(w, LoadResString(kStrInfoListButton)) + 8 +
           4;
}

void InfoWinUpdateButtons(InfoWinRec* rec) {
    // The buttons belong to the view of a single row, so they are hidden in list mode and when
    // there is no source.
    const bool shown = !rec->listMode && rec->source;
    const std::int32_t count = std::max<std::int32_t>(1, static_cast<std::int32_t>(rec->hits.size()));
    // In button order: back, next, list. With three hits and currentHit 2, back and list are
    // enabled and next is not.
    const bool enable[3] = {rec->currentHit > 0, rec->currentHit<count - 1, rec->hits.size()> 1};
    for (int i = 0; i < 3; ++i) {
        if (!rec->buttons[i]) continue;
        pwl_win_show(rec->buttons[i], shown ? 1 : 0);
        pwl_win_enable(rec->buttons[i], shown && enable[i] ? 1 : 0);
    }
}

// The window hears of the tables its hits come from, each once per run.
void InfoWinSetShownTables(PwlWindow* w, const InfoWinRec* rec) {
    // The list is started afresh, so a caller that also shows a row must add that row's table
    // again afterwards.
    WinTableListAdd(1, w, nullptr);
    TableRec* last = nullptr;
    for (const InfoHit& h : rec->hits) {
        // Only the previous hit is compared, which suffices for hits that stand together by table.
        // As last starts null, leading hits without a table add nothing.
        if (h.table == last) continue;
        WinTableListAdd(0, w, h.table);
        last = h.table;
    }
}

void InfoWinDrawList(PwlWindow* w, InfoWinRec* rec, const PwlRect& c) {
    const std::int32_t count = static_cast<std::int32_t>(rec->hits.size());
    // In list mode currentHit is the first visible line, not a chosen one, so line n shows hit
    // currentHit + n. The loop ends at the window's last line or the last hit, whichever comes
    // first.
    for (std::int32_t n = 0; n < rec->visibleHitLines && rec->currentHit + n < count; ++n) {
        const InfoHit& h = rec->hits[static_cast<std::size_t>(rec->currentHit + n)];
        const std::int32_t base = c.top + n * rec->lineHeight + 3 + 2 + rec->ascent;
        char label[64];
        std::snprintf(label, sizeof label, "%s : ", h.tableName);
        const std::int32_t end = rec->indentWidth + rec->listLabelWidth;
        // Labels are aligned to the right at the column where the values begin, so the colons
        // stand below each other whatever the table names' lengths.
        InfoText(w, c.left + end - InfoTextWidth(w, label), base, label);
        InfoText(w, c.left + end, base, h.value);
    }
}

void InfoWinDrawRecord(PwlWindow* w, InfoWinRec* rec, const PwlRect& c) {
    // Without a fetched row no lines are drawn. Line n stands for column firstColumn + n and for
    // slots[n], so the layout of the slots and this loop must agree on the first column.
    const bool fetched = InfoWinFetchRow(rec);
    for (std::int32_t n = 0; fetched && n < rec->lines; ++n) {
        const int column = rec->firstColumn + n;
        QueryColumn* columns = TableColumns(rec->source);
        if (!columns || column >= rec->source->columnCount) break;
        const std::int32_t base = c.top + n * rec->lineHeight + 7 + rec->ascent;
        if (columns[column].name[0]) {
            char label[64];
            std::snprintf(label, sizeof label, "%s: ", columns[column].name);
            InfoText(w, c.left + rec->labelWidth - InfoTextWidth(w, label), base, label);
        }
        const InfoEditSlot& slot = rec->slots[n];
        if (slot.control) {
            // The box around the control is drawn as its four sides: drawing over
            // a control's own area would cover it.
            const PwlRect& b = slot.rect;
            DrawSetPenValues(w, 1, 2, SysColourGet(19));
            DrawMoveTo(w, PwlPoint{b.top, b.left});
            DrawLineTo(w, PwlPoint{b.top, static_cast<std::int16_t>(b.right - 1)});
            DrawLineTo(
                w, PwlPoint{static_cast<std::int16_t>(b.bottom - 1), static_cast<std::int16_t>(b.right - 1)});
            DrawLineTo(w, PwlPoint{static_cast<std::int16_t>(b.bottom - 1), b.left});
            DrawLineTo(w, PwlPoint{b.top, b.left});
        } else {
            // Text that was typed but not yet committed goes before the stored value; otherwise a
            // repaint would make an edit seem lost once its line has no control.
            char value[257] = {};
            if (!InfoWinPendingValueText(rec, column, value, sizeof value))
                InfoWinValueText(rec, column, value, sizeof value);
            InfoText(w, c.left + rec->labelWidth + 2, base, value);
        }
    }
}

void InfoWinDraw(InfoWinRec* rec, PwlWindow* w) {
    const PwlRect c = InfoClient(w);
    WinFillRectSolid(w, &c, SysColourGet(18));
    // Selected again before any text is drawn, since the lines and the status text are placed by
    // this font's metrics.
    FontSelect(w, &rec->font);
    if (rec->listMode)
        InfoWinDrawList(w, rec, c);
    else if (rec->source)
        InfoWinDrawRecord(w, rec, c);
    // The separator and the status text are placed from the bottom edge. With a status height of
    // 33, a text height of 16 and an ascent of 13, the separator is 28 pixels above the bottom and
    // the baseline 6.
    const std::int32_t separator = c.bottom - rec->statusHeight + 5;
    DrawSetPenValues(w, 1, 2, SysColourGet(21));
    DrawMoveTo(w, PwlPoint{static_cast<std::int16_t>(separator), c.left});
    DrawLineTo(w, PwlPoint{static_cast<std::int16_t>(separator), c.right});
    const std::int32_t base = c.bottom - rec->textHeight - 3 + rec->ascent;
    const std::string count = std::to_string(rec->hits.size()), layers = std::to_string(rec->hitLayers);
    if (rec->listMode) {
        // hitLayers is counted by InfoWinFill and selects the wording: several layers, one layer,
        // or nothing found.
        std::string text =
            rec->hitLayers > 1
                ? MessageFill(LoadResString(kStrInfoHitsLayers), {count.c_str(), layers.c_str()})
            : rec->hitLayers == 1 ? MessageFill(LoadResString(kStrInfoHitsOneLayer), {count.c_str(), "1"})
                                  : std::string(LoadResString(kStrInfoNothing));
        InfoText(w, c.left + 4, base, text);
    } else if (rec->source) {
        // The status style is set on a copy, so the font the record keeps, which all measuring
        // uses, stays as it is. That font is selected again once the name is drawn.
        FontStyle bold = rec->font;
        bold.style |= 0x01;
        FontSelect(w, &bold);
        const std::string name = std::string(" ") + rec->source->alias + " ";
        std::int32_t x = c.right - 4 - InfoTextWidth(w, name);
        // The name is aligned to the right edge, but a long one starts beside the buttons and runs
        // out on the right instead of going under them.
        x = std::max(x, static_cast<std::int32_t>(c.left + InfoWinButtonsRight(w)));
        InfoText(w, x, base, name);
        FontSelect(w, &rec->font);
    } else {
        InfoText(w, c.left + 4, base, LoadResString(kStrInfoNothing));
    }
}

// The hits' texts: the layer's label for the row, with non-printing
// characters shown as blanks.
void InfoWinHitTexts(InfoWinRec* rec) {
    for (InfoHit& h : rec->hits) {
        LayerRec* layer = nullptr;
        TableRec* table = nullptr;
        // Layer and table are resolved again for each hit, as the table name is refreshed even
        // when the value below is kept.
        LayerResolveTable(h.layer, h.table, &layer, &table);
        if (table) StrCopyBounded(h.tableName, table->alias, sizeof h.tableName);
        // A refill after hits were dropped keeps the texts already there. Grid cells and web map
        // lines keep theirs too, since they have no row to evaluate.
        if (rec->refill || h.gridCell) continue;
        char text[33] = {};
        // If the evaluation fails, the hit keeps its earlier value. The buffer limits an evaluated
        // label to 32 characters.
        if (!LayerEvalAtRowOrPoint(layer, table, h.row, nullptr, text, sizeof text)) continue;
        // The cast matters where char is signed: characters from 128 up would count as negative
        // and be blanked with the control characters.
        for (char* p = text; *p; ++p)
            if (static_cast<unsigned char>(*p) < 32) *p = ' ';
        StrCopyBounded(h.value, text, sizeof h.value);
    }
}

void InfoWinChanged(PwlWindow* w) {
    WinInvalidateRect(w, nullptr);
    NotifyWindowChanged(w);
}

// After a change of size or font: lines, controls and buttons laid out again.
void InfoWinRelayout(PwlWindow* w, InfoWinRec* rec) {
    // Fitting the size can resize the window, and a size event leads back here. The flag ends that
    // inner call, so the outer one finishes the layout once.
    if (rec->relayingOut) return;
    rec->relayingOut = 1;
    InfoWinFitSize(w, rec);
    if (rec->listMode) {
        InfoWinFill(0);
    } else {
        // Typed text is collected before the rows get their new layout. Clearing rowLoaded then
        // keeps InfoWinSetRow from taking the row as already loaded.
        InfoWinCollectEdits(rec);
        InfoWinLayoutRows(rec);
        rec->rowLoaded = 0;
        // A window being shown is sized before it counts as shown: its lines are filled all the same.
        InfoWinSetRow(rec->row, rec, 1);
    }
    InfoWinPlaceButtons(w, rec);
    WinInvalidateRect(w, nullptr);
    InfoWinUpdateButtons(rec);
    rec->relayingOut = 0;
}

// Shows the current hit's row (a click on its line, "<<", ">>").
void InfoWinShowCurrentHit(InfoWinRec* rec) {
    // The range test also covers an empty list, where no index is valid.
    if (rec->currentHit < 0 || rec->currentHit >= static_cast<std::int32_t>(rec->hits.size())) return;
    const InfoHit& h = rec->hits[static_cast<std::size_t>(rec->currentHit)];
    if (h.gridCell) {
        // No row to show: the cell's line of the list.
        if (!rec->listMode) {
            // Edits belong to the row of the present source, so they are committed before the
            // source is taken away. The same order is kept wherever a row's view is left.
            InfoWinCommitEdits(rec);
            InfoWinSetSource(rec, nullptr);
        }
        InfoWinFill(1);
        NotifyWindowChanged(gInfoWindow);
        return;
    }
    InfoWinSetLayer(rec, h.layer);
    // The row is first looked up as a derived one; if no positive row comes back, the hit's own
    // row number is used. The list is kept, so that the back and next buttons can go on through
    // the hits.
    const std::int32_t row = TableFindDerivedRow(h.table, h.row, nullptr);
    InfoWinSetRows(h.table, row > 0 ? row : h.row, 1, 1);
}

// Hits of a table that closes, or of layers a window no longer has, go.
template <typename Gone>
bool InfoWinDropHits(InfoWinRec* rec, Gone gone) {
    const std::size_t before = rec->hits.size();
    rec->hits.erase(std::remove_if(rec->hits.begin(), rec->hits.end(), gone), rec->hits.end());
    // The index is pulled back to the last hit left: with five hits, currentHit 4 and two hits
    // gone it becomes 2. An empty list gives 0, not -1.
    if (rec->currentHit >= static_cast<std::int32_t>(rec->hits.size()))
        rec->currentHit = std::max<std::int32_t>(0, static_cast<std::int32_t>(rec->hits.size()) - 1);
    return rec->hits.size() != before;
}

void InfoWinReshowHits(InfoWinRec* rec) {
    // While refill is set, InfoWinHitTexts keeps the texts instead of evaluating labels.
    // InfoWinFill clears the flag only at its normal end and not when the list is empty, so it is
    // cleared here as well.
    rec->refill = 1;
    if (rec->listMode || rec->hits.size() > 1) {
        InfoWinFill(0);
    } else if (rec->hits.size() == 1) {
        rec->currentHit = 0;
        InfoWinShowCurrentHit(rec);
    } else {
        InfoWinSetRows(nullptr, 0, 0, 0);
    }
    rec->refill = 0;
}

void InfoWinNotify(PwlWindow* w, InfoWinRec* rec, NotifyEvent* n) {
    switch (n->code) {
        case kNotifyTableLeaving: {
            TableRec* gone = n->table;
            // The hits of the closing table are removed first, so that nothing below works with
            // pointers to it. If the shown row is from another table, only the list of tables is
            // renewed and the view stays.
            const bool had = InfoWinDropHits(rec, [&](const InfoHit& h) { return h.table == gone; });
            if (!rec->listMode && rec->source && rec->source != gone) {
                InfoWinSetShownTables(w, rec);
                // InfoWinSetShownTables started the list afresh from the hits alone, and the shown
                // table may not be among them.
                if (rec->source) WinTableListAdd(0, w, rec->source);
            } else if (had || rec->source == gone) {
                // The source is dropped before the hits are shown again, so the closing table is
                // no longer the one on display.
                if (rec->source == gone) InfoWinSetSource(rec, nullptr);
                InfoWinReshowHits(rec);
            }
            return;
        }
        case kNotifyColumnValues:
        case kNotifyEditBegins:
            // The list takes up changed values by filling itself again, but an edit that begins
            // elsewhere does not concern it.
            if (rec->listMode) {
                if (n->code == kNotifyColumnValues) InfoWinFill(0);
                return;
            }
            // With shortValue set, pending edits are committed before the code below throws them
            // away.
            if (n->code == kNotifyEditBegins && n->shortValue) InfoWinCommitEdits(rec);
            // The window's own commit can raise these notices too. Going on would free the pending
            // list while it is being worked through.
            if (rec->committing) return;
            // Outside a commit the typed text is discarded and the row read again, so the view
            // shows what the table holds now.
            InfoEditListFree(&rec->pending);
            rec->rowLoaded = 0;
            InfoWinSetRow(rec->row, rec, 0);
            return;
        case kNotifyPrintSettings:
            // A notice without a sender counts for every window; one with a sender only if it is
            // this window.
            if (n->sender && n->sender != w) return;
            InfoWinSetFont(w, rec);
            NotifyWindowChanged(w);
            rec->fontChanged = 1;
            if (!InfoWinFitSize(w, rec)) InfoWinRelayout(w, rec);
            return;
        case kNotifyWindowChanged: {
            if (!n->sender || n->sender != rec->hitWindow) return;
            MapWinRec* map = MapWinFromWindow(n->sender);
            // The layer pointer is only compared with the map's present layers and not followed,
            // so the test also works for a layer that is already gone.
            auto inMap = [&](const LayerRec* layer) {
                for (LayerRec* l = map ? map->content->layers.first : nullptr; l; l = l->next)
                    if (l == layer) return true;
                return false;
            };
            TableRec* shown = rec->source;
            bool ofShown = false;
            // Only a map window's hits hang on its layers (a 3D map's cells have none).
            const bool dropped = InfoWinDropHits(rec, [&](const InfoHit& h) {
                const bool gone = map && !inMap(h.layer);
                // A shown row is shown again only if a hit of its own table was dropped. When
                // other layers lose hits, the row and any typing in it are left alone.
                if (gone && h.table == shown) ofShown = true;
                return gone;
            });
            if (dropped && (rec->listMode || ofShown)) InfoWinReshowHits(rec);
            return;
        }
        case kNotifyWindowClosing:
            if (!n->sender || n->sender != rec->hitWindow) return;
            // The hits point to layers of the closing window, so all go at once, together with
            // hitWindow itself.
            rec->hits.clear();
            rec->currentHit = 0;
            rec->hitWindow = nullptr;
            WinDependentAdd(1, w, nullptr, 0);
            if (rec->listMode) {
                rec->refill = 1;
                // With no hits left, InfoWinFill takes its early return, which leaves list mode.
                // That path does not reset refill, hence the line after it.
                InfoWinFill(0);
                rec->refill = 0;
            } else {
                InfoWinCommitEdits(rec);
                InfoWinReshowHits(rec);
            }
            return;
        case kNotifyFloatShown:
            if (n->row) {
                // A row set while the window was hidden was only noted by InfoWinSetRows, so it is
                // loaded now. When the window is hidden instead, its hits are emptied.
                rec->rowLoaded = 0;
                InfoWinSetRow(rec->row, rec, 1);
                InfoWinUpdateButtons(rec);
            } else {
                rec->hits.clear();
            }
            return;
        default:
            return;
    }
}

void InfoWinPassOn(PwlWindow* window, PwlEvent* event) {
    // Keys and commands the window has no use for go to the front window. If that is this window,
    // they go to the default handler, as dispatching them here again would never end.
    PwlWindow* front = GetFrontWindow();
    if (front && front != window)
        DispatchWindowEvent(front, event);
    else
        DefaultWindowEventHandler(nullptr, event, nullptr);
}

// The hit line under a point of the window, or -1.
std::int32_t InfoWinHitLineAt(PwlWindow* w, const InfoWinRec* rec, int h, int v) {
    const PwlRect c = InfoClient(w);
    if (!rec->listMode || rec->lineHeight <= 0 || v < c.top || h >= c.right) return -1;
    const std::int32_t line = (v - c.top) / rec->lineHeight;
    const std::int32_t left = static_cast<std::int32_t>(rec->hits.size()) - rec->currentHit;
    return line < rec->visibleHitLines && line < left ? line : -1;
}

}  // namespace

PwlWindow* InfoWinCreate(const PwlRect* position) {
    // A second call returns the window that exists, and its position argument has no effect. Null
    // means the record or the window could not be made.
    if (gInfoWindow) return gInfoWindow;
    auto* rec = new (std::nothrow) InfoWinRec{};
    if (!rec) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    PwlRect where{};
    if (position) {
        where = *position;
    } else {
        PwlRect area = WinFloatPlacementArea();
        DlgFitOnScreen(&where, &area, 250, 88, 4);
    }
    FontWindowDefault(&rec->font);
    // Set before the window is made, so that code reached during creation finds the record. If
    // creation fails, both the pointer and the record are taken back.
    gInfoRec = rec;
    PwlWindow* w = WinCreate({.rect = &where,
                              .title = LoadResString(kStrInfoTitle),
                              .layerType = kPwlTypeDocument,
                              .resizable = 1,
                              .vBar = 1,
                              .closeBox = 1,
                              .background = static_cast<std::int32_t>(SysColourGet(18)),
                              .kind = kWinKindInfo,
                              .kindData = rec});
    if (!w) {
        gInfoRec = nullptr;
        delete rec;
        return nullptr;
    }
    // Made hidden: the Info tool, the menus and the statements show it.
    WinShow(w, 0);
    gInfoWindow = w;
    // The order counts: the fitting needs the line height and wanted width from the font, and the
    // rows and buttons are then placed in the fitted window.
    InfoWinSetFont(w, rec);
    std::int16_t height = 0;
    if (InfoWinFitSize(w, rec, &height)) {
        // Grown to its lines and buttons, it stays inside the document area.
        PwlRect placed{};
        pwl_win_get_placed_client_rect(w, &placed);
        const PwlRect area = WinFloatPlacementArea();
        // Only the height can push the window out below. With the top at 500, a height of 120 and
        // the area's bottom at 600, the excess is 20 and the top moves to 480. It stays put if
        // that would lift it above the area's top.
        const int excess = placed.top + height - area.bottom;
        if (area.bottom > 0 && excess > 0 && placed.top - excess >= area.top) {
            const std::int16_t origin[2] = {static_cast<std::int16_t>(placed.top - excess), placed.left};
            WinMoveTo(w, 0, origin, nullptr);
        }
    }
    InfoWinLayoutRows(rec);
    InfoWinPlaceButtons(w, rec);
    InfoWinUpdateButtons(rec);
    return w;
}

PwlWindow* InfoWindow() {
    return gInfoWindow;
}

InfoWinRec* InfoWinRecord() {
    return gInfoRec;
}

void InfoWinFree() {
    // Both globals are cleared at the end, so later calls find no window and return early. Without
    // a record nothing is freed.
    if (gInfoRec) {
        InfoEditListFree(&gInfoRec->pending);
        // The edit controls went with the window; their records go here.
        for (InfoEditSlot& slot : gInfoRec->slots) CtlDestroy(&slot.control);
    }
    delete gInfoRec;
    gInfoRec = nullptr;
    gInfoWindow = nullptr;
}

void InfoWinSetLayer(InfoWinRec* rec, LayerRec* layer) {
    if (rec) rec->layer = layer;
}

void InfoWinClear() {
    // Also works before the window exists, as InfoWinSetLayer accepts a null record.
    RasterWmsFeatureInfoFree();
    InfoWinSetLayer(gInfoRec, nullptr);
}

void InfoWinShowHits(PwlWindow* window, const std::vector<ToolHit>& hits, const std::vector<InfoHit>* lines) {
    InfoWinRec* rec = gInfoRec;
    PwlWindow* w = gInfoWindow;
    // The number of hits decides the view: one shows its row, several show the list, none shows
    // the notice that nothing was found. The hits are copied into the record, so the caller's
    // vectors need not outlive the call.
    if (!rec || !w) return;
    if (rec->hitWindow != window) {
        // The window's changes and its closing reach the Info window.
        WinDependentAdd(1, w, window, 0);
        rec->hitWindow = window;
    }
    rec->hits.clear();
    for (const ToolHit& h : hits) {
        InfoHit hit{};
        hit.row = h.row;
        hit.layer = h.layer;
        hit.table = h.table;
        if (h.table) StrCopyBounded(hit.tableName, h.table->alias, sizeof hit.tableName);
        // A grid cell has no label to evaluate later, so its value is put into text here.
        if (h.kind == kToolHitGridCell) {
            hit.gridCell = 1;
            FormatDoubleTrimmed(h.value, hit.value, sizeof hit.value);
        }
        rec->hits.push_back(hit);
    }
    // The extra lines follow the searched hits, and currentHit counts through both without a
    // difference.
    if (lines) rec->hits.insert(rec->hits.end(), lines->begin(), lines->end());
    rec->currentHit = 0;
    // A single grid cell or web map line also goes this way; InfoWinShowCurrentHit then shows it
    // as a list of one line.
    if (rec->hits.size() == 1) {
        InfoWinShowCurrentHit(rec);
    } else if (rec->hits.size() > 1) {
        if (!rec->listMode) {
            InfoWinCommitEdits(rec);
            InfoWinSetSource(rec, nullptr);
            InfoWinSetLayer(rec, nullptr);
        }
        InfoWinFill(1);
        NotifyWindowChanged(w);
    } else {
        // List mode off and no source is the state in which InfoWinDraw writes the notice. A
        // hidden window is not shown for an empty result.
        rec->listMode = 0;
        InfoWinCommitEdits(rec);
        InfoWinSetSource(rec, nullptr);
        InfoWinSetLayer(rec, nullptr);
        InfoWinUpdateButtons(rec);
        InfoWinChanged(w);
    }
}

Flag16 InfoWinSetRows(TableRec* table, std::int32_t row, int show, int keepList) {
    InfoWinRec* rec = gInfoRec;
    PwlWindow* w = gInfoWindow;
    // Shows one row of a table in place of the list. With keepList the hits stay for the back and
    // next buttons, otherwise they are emptied. The result tells whether the row was fetched, or
    // is 1 if that was put off because the window is hidden.
    if (!rec || !w) return 0;
    if (rec->listMode) {
        rec->listMode = 0;
        WinInvalidateRect(w, nullptr);
    }
    if (!keepList) {
        rec->hits.clear();
        rec->currentHit = 0;
        WinTableListAdd(1, w, table);
    }
    // Done while source and row still name the old row, to which the typed text belongs.
    InfoWinCommitEdits(rec);
    if (!rec->shown && !show) {
        // Shown later, it shows this row.
        InfoWinSetSource(rec, table);
        rec->row = row;
        rec->rowLoaded = 0;
        return 1;
    }
    // Source and row are remembered so that a visible window is repainted only if one of them
    // really changed.
    TableRec* before = rec->source;
    const std::int32_t beforeRow = rec->row;
    const Flag16 changed = InfoWinSetSource(rec, table);
    const Flag16 fetched = InfoWinSetRow(row, rec, 1);
    InfoWinUpdateButtons(rec);
    // With a kept list the tables of the hits are registered anew, and the shown table has to be
    // added after that.
    if (keepList) InfoWinSetShownTables(w, rec);
    if (rec->source) WinTableListAdd(0, w, rec->source);
    if (rec->shown) {
        if (changed || before != rec->source || beforeRow != rec->row) {
            WinInvalidateRect(w, nullptr);
            WinUpdateNow(w);
        }
    } else if (show) {
        // A window that was hidden needs no repaint here; the notice that it is shown loads the
        // row and updates the buttons.
        FloatWinShow(w, 1, nullptr);
    }
    return fetched;
}

void InfoWinFill(int show) {
    InfoWinRec* rec = gInfoRec;
    PwlWindow* w = gInfoWindow;
    if (!rec || !w) return;
    // Builds the list view from the hits. The steps depend on each other: the visible lines limit
    // the first hit, the texts are renewed before their widths are measured, and the window is
    // shown or painted last.
    const std::int32_t count = static_cast<std::int32_t>(rec->hits.size());
    if (count == 0) {
        rec->listMode = 0;
        rec->hitLayers = 0;
        InfoWinClear();
        InfoWinUpdateButtons(rec);
        InfoWinChanged(w);
        return;
    }
    const PwlRect c = InfoClient(w);
    // A client height of 102 with a status area of 33 and lines of 23 gives three lines. At least
    // one is assumed, so paging and the limits below have something to work with.
    rec->visibleHitLines = rec->lineHeight > 0 ? (c.bottom - c.top - rec->statusHeight) / rec->lineHeight : 0;
    if (rec->visibleHitLines < 1) rec->visibleHitLines = 1;
    rec->listMode = 1;
    // The first shown hit stays within the list and shows as many as fit.
    if (count <= rec->visibleHitLines)
        rec->currentHit = 0;
    else if (rec->currentHit > count - rec->visibleHitLines)
        rec->currentHit = count - rec->visibleHitLines;
    if (rec->currentHit < 0) rec->currentHit = 0;
    // The scroll range is the highest possible first line: ten hits with three visible give 0 to
    // 7, the same limit as applied to currentHit above.
    WinSetScrollRange(w, 1, 0, std::max<std::int32_t>(0, count - rec->visibleHitLines));
    WinSetScrollPos(w, 1, rec->currentHit);
    if (rec->hitWindow) WinDependentAdd(1, w, rec->hitWindow, 0);
    // The font is selected before the measuring loop, since the widths must be those of the text
    // as it is drawn.
    FontSelect(w, &rec->font);
    InfoWinHitTexts(rec);
    rec->hitLayers = 0;
    rec->listLabelWidth = rec->listValueWidth = 0;
    const LayerRec* previous = nullptr;
    for (const InfoHit& h : rec->hits) {
        // Counts runs of the same layer, so hits of layers A, A, B give 2 and A, B, A give 3. The
        // second test lets the first hit count even if its layer is null.
        if (h.layer != previous || rec->hitLayers == 0) ++rec->hitLayers;
        previous = h.layer;
        rec->listLabelWidth = std::max(rec->listLabelWidth, InfoTextWidth(w, h.tableName));
        rec->listValueWidth = std::max(rec->listValueWidth, InfoTextWidth(w, h.value));
    }
    InfoWinSetShownTables(w, rec);
    rec->listLabelWidth += InfoTextWidth(w, ":  ");
    InfoWinUpdateButtons(rec);
    WinInvalidateRect(w, nullptr);
    if (rec->shown)
        WinUpdateNow(w);
    else if (show)
        FloatWinShow(w, 1, nullptr);
    rec->refill = 0;
}

void InfoWinMeasure(PwlWindow* device, InfoWinRec* rec) {
    // Measures the whole content for output on a device and not just the visible lines. It
    // overwrites the metrics and widths in the record, which is why the export functions pass a
    // copy.
    if (!device || !rec) return;
    FontSelect(device, &rec->font);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(device, &leading, &ascent, &descent);
    // Two points between lines, in the device's own pixels.
    const std::int32_t p = DrawPointsToPixels(DrawSurfaceOf(device), 2);
    // InfoWinDrawRows uses this height as the first baseline, so the gap above the first line is
    // part of it. The status area is zero because the output has no status line.
    rec->textHeight = leading + ascent + p;
    rec->ascent = leading + ascent;
    rec->lineHeight = leading + ascent + 2 * p + descent;
    rec->statusHeight = 0;
    const std::int32_t margin = 2 * DrawPointsToPixels(DrawSurfaceOf(device), 4);
    // Summed in 64 bits and limited at the end, since the fields hold 16 bits: 2000 hits with
    // lines of 40 make 80000, which is stored as 32000.
    std::int64_t width = 0, height = 0;
    const std::int32_t blank = InfoTextWidth(device, " ");
    if (rec->listMode && !rec->hits.empty()) {
        rec->listLabelWidth = rec->listValueWidth = 0;
        for (const InfoHit& h : rec->hits) {
            rec->listLabelWidth = std::max(rec->listLabelWidth, InfoTextWidth(device, h.tableName));
            rec->listValueWidth = std::max(rec->listValueWidth, InfoTextWidth(device, h.value));
        }
        rec->listLabelWidth += InfoTextWidth(device, " :  ");
        rec->listValueWidth += blank;
        height = static_cast<std::int64_t>(rec->hits.size()) * rec->lineHeight;
        width = margin + rec->listValueWidth + rec->listLabelWidth;
    } else if (!rec->listMode && rec->source && InfoWinFetchRow(rec)) {
        rec->labelWidth = rec->valueWidth = 0;
        const QueryColumn* columns = TableColumns(rec->source);
        const std::int32_t count = InfoWinColumnCount(rec);
        bool named = false;
        for (std::int32_t i = 0; columns && i < count; ++i) {
            named = named || columns[i].name[0];
            rec->labelWidth = std::max(rec->labelWidth, InfoTextWidth(device, columns[i].name));
            char value[257] = {};
            // Pending text goes first as in the window, and InfoWinDrawRows must choose the same
            // way, or the widths would not match what is drawn.
            if (!InfoWinPendingValueText(rec, i, value, sizeof value))
                InfoWinValueText(rec, i, value, sizeof value);
            rec->valueWidth = std::max(rec->valueWidth, InfoTextWidth(device, value));
        }
        // Lines without names (a web map's values) have no labels.
        rec->labelWidth = named ? rec->labelWidth + InfoTextWidth(device, ":  ") + blank : 0;
        rec->valueWidth += blank;
        height = static_cast<std::int64_t>(count) * rec->lineHeight;
        width = margin + rec->valueWidth + rec->labelWidth;
    } else {
        rec->labelWidth = InfoTextWidth(device, LoadResString(kStrInfoNothing));
        rec->valueWidth = 0;
        height = rec->lineHeight;
        width = margin + rec->labelWidth;
    }
    rec->measuredHeight = static_cast<std::int16_t>(std::clamp<std::int64_t>(height, 0, 32000));
    rec->measuredWidth = static_cast<std::int16_t>(std::clamp<std::int64_t>(width, 0, 32000));
}

void InfoWinDrawRows(PwlWindow* device, InfoWinRec* rec, const CoordTransform* t) {
    // Relies on InfoWinMeasure having run on the same record and device, whose baseline, line
    // height and label width it uses. A null transform draws without any change of position.
    if (!device || !rec) return;
    if (!t) t = XformIdentity();
    FontSelect(device, &rec->font);
    const std::int32_t left = DrawPointsToPixels(DrawSurfaceOf(device), 4);
    auto text = [&](std::int32_t x, std::int32_t baseline, const std::string& s) {
        // Positions are worked out in the device's pixels and pass through the transform only
        // here, when each text is drawn.
        const IntPoint at{x, baseline};
        DrawTextAtMapPoint(device, &at, t, s.c_str(), static_cast<std::int32_t>(s.size()));
    };
    std::int32_t baseline = rec->textHeight;
    if (rec->listMode && !rec->hits.empty()) {
        const std::int32_t end = left + rec->listLabelWidth;
        for (const InfoHit& h : rec->hits) {
            // The value as it stands: a "%" in it is no format.
            const std::string label = std::string(h.tableName) + " : ";
            text(end - InfoTextWidth(device, label), baseline, label);
            text(end, baseline, h.value);
            baseline += rec->lineHeight;
        }
        return;
    }
    // The values fetched during measuring are used and not fetched again; without any, the notice
    // at the end is drawn.
    if (!rec->listMode && rec->source && !rec->values.empty()) {
        const QueryColumn* columns = TableColumns(rec->source);
        const std::int32_t end = left + rec->labelWidth;
        for (std::int32_t i = 0; columns && i < InfoWinColumnCount(rec); ++i) {
            if (columns[i].name[0]) {
                const std::string label = std::string(columns[i].name) + ": ";
                text(end - InfoTextWidth(device, label), baseline, label);
            }
            char value[257] = {};
            if (!InfoWinPendingValueText(rec, i, value, sizeof value))
                InfoWinValueText(rec, i, value, sizeof value);
            text(end, baseline, value);
            baseline += rec->lineHeight;
        }
        return;
    }
    text(left, baseline, LoadResString(kStrInfoNothing));
}

Flag16 InfoWinExportBegin(PwlWindow* window) {
    // Another window than the Info window gives 0, as does a failed copy. The measured sizes are
    // zeroed first, so after a failed copy no size of an earlier export remains.
    if (!window || window != gInfoWindow || !gInfoRec) return 0;
    gInfoRec->measuredHeight = gInfoRec->measuredWidth = 0;
    // Measured on a copy: the window keeps its own metrics for its lines and buttons.
    InfoWinRec* copy = new (std::nothrow) InfoWinRec(*gInfoRec);
    if (!copy) return 0;
    InfoWinMeasure(window, copy);
    // Only the two sizes go back into the window's record; whoever prepares the output reads them
    // there.
    gInfoRec->measuredHeight = copy->measuredHeight;
    gInfoRec->measuredWidth = copy->measuredWidth;
    delete copy;
    return 1;
}

Flag16 InfoWinExportDraw(PwlWindow* window, PwlWindow* device) {
    if (!window || window != gInfoWindow || !gInfoRec || !device) return 0;
    UserBreakPending(1);
    InfoWinRec* copy = new (std::nothrow) InfoWinRec(*gInfoRec);
    if (!copy) return 0;
    // Measured again on the picture, whose fonts follow its resolution; the
    // copy only reads the window's pending edits, which stay the window's.
    InfoWinMeasure(device, copy);
    InfoWinDrawRows(device, copy, nullptr);
    delete copy;
    return 1;
}

void InfoWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* rec = static_cast<InfoWinRec*>(record);
    if (!rec || !event) return;
    switch (event->kind) {
        // Typed text is committed when the focus leaves, so that an edit does not stay pending
        // while the user works in another window.
        case kPwlEvFocus:
            rec->hasFocus = event->focus.active ? 1 : 0;
            if (!event->focus.active) InfoWinCommitEdits(rec);
            return;
        case kPwlEvSize:
            InfoWinRelayout(window, rec);
            return;
        case kPwlEvUpdate:
            InfoWinDraw(rec, window);
            return;
        case kPwlEvClose:
            // Closing only hides the window; it and its record stay for the next use. Edits are
            // committed first, because the source they belong to is dropped next.
            InfoWinCommitEdits(rec);
            if (!rec->listMode) {
                InfoWinSetLayer(rec, nullptr);
                InfoWinSetSource(rec, nullptr);
            }
            FloatWinShow(window, 0, nullptr);
            return;
        case kPwlEvMouseUp: {
            const std::int32_t line = InfoWinHitLineAt(window, rec, event->mouse.h, event->mouse.v);
            if (line < 0) return;
            // The clicked line is counted from the first visible hit, so the sum is the index of
            // the clicked one.
            rec->currentHit += line;
            InfoWinShowCurrentHit(rec);
            return;
        }
        case kPwlEvVScroll: {
            // The same scroll codes serve both views: the list moves by hits with currentHit as
            // its first line, the row view by columns with firstColumn.
            const std::int32_t count =
                rec->listMode ? static_cast<std::int32_t>(rec->hits.size()) : InfoWinColumnCount(rec);
            const std::int32_t page = rec->listMode ? rec->visibleHitLines : rec->lines;
            const std::int32_t first = rec->listMode ? rec->currentHit : rec->firstColumn;
            std::int32_t to = first;
            switch (event->scroll.code) {
                case 1:
                    to = first > 0 ? first - 1 : first;
                    break;
                case 2:
                    to = first + page < count ? first + 1 : first;
                    break;
                case 3:
                    to = std::max<std::int32_t>(0, first - page + 1);
                    break;
                case 4:
                    // Forward likewise, but not past the last full page: from 0 with four lines
                    // and six entries the step of 3 is cut to 2. The outer maximum keeps the view
                    // from moving back if all entries fit.
                    to = std::max(first, std::min(first + page - 1, count - page));
                    break;
                case 5:
                    to = event->scroll.position;
                    break;
                default:
                    break;
            }
            if (to != first) InfoWinScrollTo(to, rec, 1);
            // Set even without movement, and from the record instead of from the wanted position,
            // so that the scroll bar agrees with what is really shown.
            WinSetScrollPos(window, 1, rec->listMode ? rec->currentHit : rec->firstColumn);
            return;
        }
        case kPwlEvControl: {
            const int id = event->control.id;
            // The limits are tested again here, so currentHit stays within the list whatever state
            // the button was in.
            if (id == kInfoWinButtonBack && rec->currentHit >= 1) {
                --rec->currentHit;
                InfoWinShowCurrentHit(rec);
            } else if (id == kInfoWinButtonNext &&
                       rec->currentHit + 1 < static_cast<std::int32_t>(rec->hits.size())) {
                ++rec->currentHit;
                InfoWinShowCurrentHit(rec);
            } else if (id == kInfoWinButtonList) {
                // From a row back to the list: the edits are committed while the row still has its
                // source, and the list starts at its first hit.
                InfoWinCommitEdits(rec);
                InfoWinSetSource(rec, nullptr);
                rec->currentHit = 0;
                InfoWinFill(1);
            } else if (id >= kInfoWinFirstEditId && id < kInfoWinFirstEditId + kInfoWinMaxLines &&
                       !rec->listMode) {
                // The edit controls' ids count up by line, so the difference is the line. With a
                // and b both 1 the line becomes the focused one; with a at 0 the control's text is
                // noted as an edit.
                if (event->control.a == 1 && event->control.b == 1)
                    rec->focusedLine = id - kInfoWinFirstEditId;
                else if (event->control.a == 0)
                    InfoWinNoteEdit(rec);
            }
            return;
        }
        case kPwlEvChar: {
            const InfoEditSlot* slot = rec->focusedLine >= 0 && rec->focusedLine < kInfoWinMaxLines
                                           ? &rec->slots[rec->focusedLine]
                                           : nullptr;
            // Without an edit control on the focused line, or in list mode, the key is not for
            // this window and goes on to the front window.
            if (!slot || !slot->control || rec->listMode) {
                InfoWinPassOn(window, event);
                return;
            }
            rec->hasFocus = 1;
            const int key = event->key.key;
            // These keys move between the lines instead of entering text. Key 9 with shift and key
            // 315 move back; 9 alone and 13 move forward.
            if (key == 9 || key == 13 || key == 315) {
                InfoWinMoveFocus((key == 9 && event->key.shift) || key == 315 ? -1 : 1, rec);
                InfoWinNoteEdit(rec);
                return;
            }
            EditCtlEventHandler(window, slot->control, event);
            InfoWinNoteEdit(rec);
            return;
        }
        case kEvCommand: {
            const std::int32_t command = EventCommand(event);
            const InfoEditSlot* slot = rec->focusedLine >= 0 && rec->focusedLine < kInfoWinMaxLines
                                           ? &rec->slots[rec->focusedLine]
                                           : nullptr;
            // Undo is first offered to the typing in the window. If there is none to undo, the
            // command goes to the focused edit control, and from there to the front window.
            if (command == 201 && InfoWinUndoTyping()) return;
            if (slot && slot->control && !rec->listMode &&
                EditCtlEventHandler(window, slot->control, event)) {
                InfoWinNoteEdit(rec);
                return;
            }
            InfoWinPassOn(window, event);
            return;
        }
        case kEvStyleChange: {
            auto* change = static_cast<StyleChangePayload*>(EventPayload(event));
            if (!change) return;
            const FontStyle before = rec->font;
            // A change without a mask is taken as a change of all font attributes.
            FontMergeAttrs(&rec->font, &change->font, change->mask ? change->mask : kMergeFontAll);
            // If the merge left the font as it was, there is nothing to measure or lay out, and no
            // change is announced.
            if (std::memcmp(&before, &rec->font, sizeof before) == 0) return;
            InfoWinSetFont(window, rec);
            NotifyWindowChanged(window);
            rec->fontChanged = 1;
            // If the window did not have to be resized, no size event brings the new layout, so it
            // is done directly.
            if (!InfoWinFitSize(window, rec)) InfoWinRelayout(window, rec);
            return;
        }
        case kEvNotify:
            if (NotifyEvent* n = EventNotify(event)) InfoWinNotify(window, rec, n);
            return;
        default:
            return;
    }
}
