// Drawing a browser: the header band, the rows that meet the update region
// (read by row number, only those), the row buttons and their marks, the
// grid, and the cell cursor's frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/errors.h"
#include "docwins/browser.h"
#include "docwins/browsersys.h"
#include "docwins/redistrict.h"
#include "draw/drawbusy.h"
#include "draw/drawdev.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "frame/winwrap.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kLightGrey = 0xC0C0C0, kGrey = 0x808080;

std::int16_t C16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32000, 32000));
}

// Whether a rectangle must be drawn: on screen it meets the update region.
bool Needs(PwlWindow* w, const BrowserRec* rec, int l, int t, int r, int b) {
    if (r <= l || b <= t) return false;
    return !rec->screen || BrowserSysNeedsUpdate(w, l, t, r, b) != 0;
}

// Widths in screen pixels: a page or picture keeps the grid's weight at its resolution.
void SetPen(PwlWindow* w, int width, std::uint32_t colour) {
    DrawDevPen pen{BrowserDeviceLen(width), 2, 0, colour};
    DrawDev()->setPen(w, &pen);
}

void SetBrush(PwlWindow* w, int pattern, std::uint32_t colour) {
    DrawDevBrush brush{pattern, colour};
    DrawDev()->setBrush(w, &brush);
}

void Box(PwlWindow* w, int l, int t, int r, int b) {
    const std::int16_t rect[4] = {C16(t), C16(l), C16(b), C16(r)};
    DrawDev()->rectangle(w, rect);
}

void Fill(PwlWindow* w, int l, int t, int r, int b, std::uint32_t colour) {
    if (r <= l || b <= t) return;
    DrawDevPen none{1, 1, 0, colour};
    DrawDev()->setPen(w, &none);
    SetBrush(w, 2, colour);
    Box(w, l, t, r, b);
}

void Outline(PwlWindow* w, int l, int t, int r, int b, std::uint32_t colour) {
    SetPen(w, 1, colour);
    SetBrush(w, 1, 0);
    Box(w, l, t, r, b);
}

void Line(PwlWindow* w, int h1, int v1, int h2, int v2) {
    DrawDev()->moveTo(w, C16(h1), C16(v1));
    DrawDev()->lineTo(w, C16(h2), C16(v2));
}

bool RightAligned(int type) {
    return type == kValDecimal || type == kValInteger || type == kValSmallInt || type == kValFloat;
}

// A text in a cell between its edges l and r, cut to the cell and the data
// rectangle. A text wider than the usual margins leave room for (a title of
// one letter over a one-character column) gives up the margins first.
void CellText(PwlWindow* w, const BrowserRec* rec, int l, int t, int r, int b, const char* text, bool right,
              bool bold) {
    const int n = static_cast<int>(std::strlen(text));
    if (n == 0) return;
    const int cr = std::min(r, rec->dataRight);
    if (cr <= l + 1) return;
    const int width = DrawTextWidth(w, text, n);
    int pad = BrowserDeviceLen(4) + 1;
    if (width > r - l - 2 * pad) pad = std::max(1, (r - l - width) / 2);
    BrowserSysClip(w, l + 1, t, cr, b);
    const int base = b - BrowserDeviceLen(2) - (bold ? rec->headerDescent : rec->cellDescent);
    const int x = right ? r - pad - width : l + pad;
    DrawTextAt(w, x, base, text, n);
    BrowserSysUnclip(w);
}

// The cells' font, with the style bits added, in the cells' colours.
void SelectCellFont(PwlWindow* w, const BrowserRec* rec, std::uint32_t addStyle) {
    FontStyle f = rec->font;
    f.style |= addStyle;
    FontSelect(w, &f);
    DrawDev()->setTextColours(w, kBlack, kWhite, 0);
}

// A brush sample fills the cell inside a margin in its foreground colour; a
// pen sample is a line across it. A symbol needs its font and is not drawn.
void StyleCell(PwlWindow* w, int kind, const StyleGroup& styles, int l, int t, int r, int b) {
    const int m = BrowserDeviceLen(3) + 1;
    if (r - l <= 2 * m || b - t <= 2 * m) return;
    if (kind == 5 && styles.brush.pattern != 1) {
        Fill(w, l + m, t + m, r - m, b - m, styles.brush.foreColour);
    } else if (kind == 6 && styles.borderPen.pattern != 1) {
        SetPen(w, std::clamp<int>(styles.borderPen.width < 10 ? styles.borderPen.width : 2, 1, b - t - 2 * m),
               styles.borderPen.colour);
        Line(w, l + m, (t + b) / 2, r - m, (t + b) / 2);
    }
}

void DrawHeaders(PwlWindow* w, BrowserRec* rec, int top) {
    FontStyle bold = rec->font;
    bold.style |= 1;
    FontSelect(w, &bold);
    DrawDev()->setTextColours(w, kBlack, kWhite, 0);
    const int bottom = top + static_cast<int>(rec->rowHeight);
    for (int c = rec->firstColumn; c <= rec->lastColumn && c < rec->columnCount; ++c) {
        const std::size_t i = static_cast<std::size_t>(c - rec->firstColumn);
        if (i + 1 >= rec->columnEdges.size()) break;
        const int l = static_cast<int>(rec->columnEdges[i]), r = static_cast<int>(rec->columnEdges[i + 1]);
        Outline(w, l, top, r + 1, bottom + 1, kBlack);
        CellText(w, rec, l, top, r, bottom, rec->columns[c].name, false, true);
    }
}

void DrawRow(PwlWindow* w, BrowserRec* rec, std::int32_t row, int top, int bottom) {
    for (int c = rec->firstColumn; c <= rec->lastColumn && c < rec->columnCount; ++c) {
        const std::size_t i = static_cast<std::size_t>(c - rec->firstColumn);
        if (i + 1 >= rec->columnEdges.size()) break;
        const int l = static_cast<int>(rec->columnEdges[i]), r = static_cast<int>(rec->columnEdges[i + 1]);
        if (!Needs(w, rec, l, top, r, bottom)) continue;
        // The cell under an open editor is the editor's to draw.
        if (rec->screen && rec->editor && row == rec->cursorRow && c == rec->cursorColumn) continue;
        // A style column of the districts browser shows the district's style.
        StyleGroup styles{};
        if (const int kind = RedistrictRowValues(w, row, c, &styles)) {
            StyleCell(w, kind, styles, l, top, r, bottom);
            continue;
        }
        char text[256];
        if (!BrowserColumnText(rec, c, text, sizeof text)) {
            ErrClear();
            text[0] = 0;
        }
        // The column that shows the hotlink's targets is underlined.
        const bool hotlink = c == rec->hotlinkColumn && !(rec->font.style & 4);
        if (hotlink) SelectCellFont(w, rec, 4);
        CellText(w, rec, l, top, r, bottom, text, RightAligned(rec->columns[c].type), false);
        if (hotlink) SelectCellFont(w, rec, 0);
    }
}

}  // namespace

void BrowserToggleRowMark(PwlWindow* w, const BrowserRec* rec, int position) {
    const int top = static_cast<int>(std::trunc(BrowserHeaderHeight(rec) + position * rec->rowHeight));
    const int bottom = static_cast<int>(std::trunc(top + rec->rowHeight));
    DrawDev()->setMode(w, 2);
    SetPen(w, 1, kBlack);
    SetBrush(w, 2, kBlack);
    Box(w, 3, top + 4, rec->dataLeft - 4, bottom - 4);
    DrawDev()->setMode(w, 0);
}

void BrowserDraw(PwlWindow* w, BrowserRec* rec, int screen) {
    if (!rec) return;
    std::optional<DrawScreenScope> device;
    if (screen) device.emplace(w);
    rec->screen = static_cast<std::int16_t>(screen);
    PwlRect client{};
    WinGetClientRect(w, &client);
    if (!BrowserAcquireTable(rec)) {
        if (screen) Fill(w, client.left, client.top, client.right, client.bottom, kLightGrey);
        return;
    }
    const int right = client.right, bottom = client.bottom;
    if (screen) {
        Fill(w, 0, 0, rec->dataRight + 1, rec->dataBottom + 1, kWhite);
        Fill(w, rec->dataRight + 1, 0, right, bottom, kGrey);
        Fill(w, 0, rec->dataBottom + 1, rec->dataRight + 1, bottom, kGrey);
    }
    // On a page the grid starts at the page's top; on screen at the window's.
    const double h = BrowserHeaderHeight(rec) + (rec->printing ? rec->dataTop - BrowserHeaderHeight(rec) : 0);
    DrawHeaders(w, rec, static_cast<int>(h - BrowserHeaderHeight(rec)));
    SelectCellFont(w, rec, 0);
    const std::int32_t last = std::min(rec->lastRow, rec->rowCount);
    for (std::int32_t r = rec->firstRow; r <= last; ++r) {
        const int position = r - rec->firstRow;
        const int top = static_cast<int>(std::trunc(h + position * rec->rowHeight));
        const int rowBottom = static_cast<int>(std::trunc(top + rec->rowHeight + 1));
        if (!Needs(w, rec, 0, top, rec->dataRight + 1, rowBottom)) continue;
        BrowserRowSlot slot;
        if (BrowserFetchRow(rec, r, &slot)) {
            if (position < rec->rowSlotCount) rec->rowSlots[static_cast<std::size_t>(position)] = slot;
            DrawRow(w, rec, r, top, rowBottom - 1);
            bool selected = slot.selected != 0;
            if (rec->dragging && r >= std::min(rec->dragAnchor, rec->dragEnd) &&
                r <= std::max(rec->dragAnchor, rec->dragEnd))
                selected = rec->dragState != 0;
            if (screen && selected) BrowserToggleRowMark(w, rec, position);
        } else {
            if (position < rec->rowSlotCount)
                rec->rowSlots[static_cast<std::size_t>(position)] = BrowserRowSlot{};
            Fill(w, 0, top, rec->dataRight, rowBottom, kGrey);
        }
    }
    Outline(w, rec->dataLeft, rec->dataTop, rec->dataRight + (screen ? 1 : 0),
            rec->dataBottom + (screen ? 1 : 0), kBlack);
    if (screen) {
        for (std::int32_t r = rec->firstRow; r <= last; ++r) {
            const int top = static_cast<int>(std::trunc(h + (r - rec->firstRow) * rec->rowHeight));
            Outline(w, 2, top + 3, rec->dataLeft - 3, static_cast<int>(top + rec->rowHeight) - 3, kBlack);
        }
    }
    if (rec->gridOn) {
        SetPen(w, 1, kBlack);
        for (double x : rec->columnEdges) {
            const int xi = static_cast<int>(x);
            if (xi <= rec->dataRight) Line(w, xi, rec->dataTop, xi, rec->dataBottom);
        }
        for (std::int32_t r = rec->firstRow; r <= last; ++r) {
            const int y = static_cast<int>(std::trunc(h + (r - rec->firstRow + 1) * rec->rowHeight));
            Line(w, rec->dataLeft, y, rec->dataRight, y);
        }
    }
    // The cell cursor's frame.
    if (screen && rec->cursorRow >= rec->firstRow && rec->cursorRow <= rec->lastRow &&
        rec->cursorColumn >= rec->firstColumn && rec->cursorColumn <= rec->lastColumn) {
        const std::size_t i = static_cast<std::size_t>(rec->cursorColumn - rec->firstColumn);
        if (i + 1 < rec->columnEdges.size()) {
            const int top =
                static_cast<int>(std::trunc(h + (rec->cursorRow - rec->firstRow) * rec->rowHeight));
            SetPen(w, 2, kBlack);
            SetBrush(w, 1, 0);
            Box(w, static_cast<int>(rec->columnEdges[i]) + 1, top + 1,
                static_cast<int>(rec->columnEdges[i + 1]) + 1, static_cast<int>(top + rec->rowHeight) + 1);
        }
    }
    // The feedback of a drag under way: the moved column's header framed in
    // black and the data rectangle in grey, or the line where a resize ends.
    if (screen && rec->dragKind == kZoneHeader && rec->hitColumn >= rec->firstColumn &&
        rec->hitColumn <= rec->lastColumn) {
        const std::size_t i = static_cast<std::size_t>(rec->hitColumn - rec->firstColumn);
        if (i + 1 < rec->columnEdges.size()) {
            const int left = static_cast<int>(rec->columnEdges[i]);
            const int right = std::min(static_cast<int>(rec->columnEdges[i + 1]), rec->dataRight) + 1;
            Outline(w, rec->dataLeft + 1, rec->dataTop + 1, rec->dataRight, rec->dataBottom, kGrey);
            SetPen(w, 2, kBlack);
            SetBrush(w, 1, 0);
            Box(w, left, 0, right, static_cast<int>(std::trunc(h)) + 1);
        }
    }
    if (screen && rec->dragKind == kZoneResize && rec->resizeX >= 0) {
        SetPen(w, 1, kBlack);
        Line(w, rec->resizeX, 0, rec->resizeX, std::min(rec->dataBottom, 32767));
    }
    BrowserReleaseTable(rec);
    rec->screen = 1;
}

void BrowserPaint(PwlWindow* window, BrowserRec* rec) {
    UserBreakPending(1);
    BrowserDraw(window, rec, 1);
    // The pointer takes the shape of the zone it stands over in the new layout.
    if (!rec->dragging && rec->mouseH >= 0) BrowserPointerCursor(window, rec, rec->mouseH, rec->mouseV);
}
