// The custom-colour editor window and its grid.
#include "commands/colourgrid.h"

#include <algorithm>
#include <string>

#include "core/messages.h"
#include "dialogs/colouredit.h"
#include "dialogs/colourfile.h"
#include "dialogs/dlgdef.h"
#include "draw/draw.h"
#include "frame/help.h"
#include "frame/winhelpers.h"
#include "geometry/styles.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_res.h"
#include "res/msgids.h"

namespace {

constexpr int kColourEditorHelp = 6380;
enum : int { kIdGridPlace = 3, kIdSaveColours = 4, kIdEditorOk = 6, kIdEditorCancel = 7, kIdEditorHelp = 8 };
enum : int { kKeyUp = 301, kKeyDown = 302, kKeyRight = 303, kKeyLeft = 304 };
constexpr std::uint32_t kCellOutline = 0x808080, kFocusFrame = 0x000000;

// The one editor window, or null. ColourEditorCommand sets it and CloseEditor clears it, so a
// second command while the editor is open creates nothing.
PwlWindow* gEditor = nullptr;

// Whole rows of 16 only: the division drops a part row, so a total of 70 gives 4 rows.
int Rows(const ColourGrid& g) {
    return g.total / 16;
}

PwlRect Grown(PwlRect r, int by) {
    r.top = static_cast<std::int16_t>(r.top - by);
    r.left = static_cast<std::int16_t>(r.left - by);
    r.bottom = static_cast<std::int16_t>(r.bottom + by);
    r.right = static_cast<std::int16_t>(r.right + by);
    return r;
}

// The mask keeps the low 24 bits of the stored colour for the brush. The cell must be a valid
// index into colours; the update event checks that before the call.
void DrawCell(PwlWindow* w, const ColourGrid& g, int cell) {
    DrawSetPenValues(w, 1, 2, kCellOutline);
    BrushStyle brush{2, g.colours[static_cast<std::size_t>(cell)] & 0xFFFFFF, 0xFFFFFF, 0};
    DrawSetBrush(w, &brush);
    PwlRect r = ColourGridCellRect(g, cell);
    DrawRectangle(w, &r);
}

// The frame is the cell's rectangle grown by one pixel, so it lies in the two-pixel gap between
// cells and covers no colour. A focus outside the editable cells draws nothing.
void DrawFocus(PwlWindow* w, const ColourGrid& g) {
    if (g.focus < 0 || g.focus >= g.count) return;
    DrawSetPenValues(w, 1, 2, kFocusFrame);
    BrushStyle hollow{1, 0, 0xFFFFFF, 1};
    DrawSetBrush(w, &hollow);
    PwlRect r = Grown(ColourGridCellRect(g, g.focus), 1);
    DrawRectangle(w, &r);
}

// Invalidates the whole grid, so one call clears the old focus frame and draws the new one.
void Repaint(PwlWindow* w, const ColourGrid& g) {
    PwlRect r = Grown(g.place, 2);
    pwl_win_invalidate_rect(w, &r);
}

// A cell from the colours on, or the focused one, changes nothing.
void Select(PwlWindow* w, ColourGrid* g, int cell) {
    if (cell < 0 || cell >= g->count || cell == g->focus) return;
    g->focus = cell;
    Repaint(w, *g);
}

// Changes only the grid's own copy of the colour, and only when the dialog returns nonzero. The
// custom colour table stays as it was until OK.
void EditFocused(PwlWindow* w, ColourGrid* g) {
    if (g->focus < 0 || g->focus >= g->count) return;
    std::uint32_t colour = g->colours[static_cast<std::size_t>(g->focus)];
    if (DlgRun1750(&colour)) {
        g->colours[static_cast<std::size_t>(g->focus)] = colour;
        Repaint(w, *g);
    }
}

// Every way out of the editor ends here, since this undoes DocWindowsEnableExcept and frees the
// grid. The caller's grid pointer is dead afterwards.
void CloseEditor(PwlWindow* w) {
    auto* g = reinterpret_cast<ColourGrid*>(pwl_win_get_data(w));
    DocWindowsEnableAll();
    if (gEditor == w) gEditor = nullptr;
    // Cleared before the delete, so an event that arrives while the window is being destroyed
    // finds no grid and the handler returns at once.
    pwl_win_set_data(w, 0);
    delete g;
    pwl_win_destroy(w);
}

// Each row takes 14 units below a top margin of 8: with 64 colours in all, 4 rows give 8 + 56 =
// 64. It works from count, not total, because it is needed before ColourGridLayout has set total.
int GridBottom(const ColourGrid& g) {
    return 8 + (g.count + kColourExtra) / 16 * 14;
}

// Takes top, left, bottom, right, but the conversion takes each corner as a horizontal and
// vertical pair and changes it in place.
PwlRect InPixels(int top, int left, int bottom, int right) {
    PwlRect r{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
              static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
    pwl_units_convert(&r.left, &r.top, 2, 0);
    pwl_units_convert(&r.right, &r.bottom, 2, 0);
    return r;
}

PwlRect GridPlace(const ColourGrid& g) {
    return InPixels(6, 6, GridBottom(g), 274);
}

// The texts outlive the controls' creation.
std::vector<PwlControlDef> EditorControls(const ColourGrid& g) {
    static const std::string save = LoadResString(kStrColourEditorSave), cancel = LoadResString(kStrCancel);
    const int b = GridBottom(g);
    return {
        DialogDef(kPwlCtlCheckBox, b + 6, 8, b + 16, 270, save.c_str(), kIdSaveColours),
        DialogDef(kPwlCtlPushButton, b + 24, 58, b + 38, 108, "OK", kIdEditorOk, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, b + 24, 114, b + 38, 164, cancel.c_str(), kIdEditorCancel),
        DialogDef(kPwlCtlPushButton, b + 24, 170, b + 38, 220, "Help", kIdEditorHelp),
    };
}

}  // namespace

// Fits the cells into place, then shrinks place to what they really fill, since the divisions
// round down. A width of 270 gives cells of (270 - 2) / 16 - 2 = 14, and right becomes left + 16 *
// 14 + 33 = left + 257.
void ColourGridLayout(ColourGrid* g, const PwlRect& place, int count) {
    g->count = count;
    g->total = count + kColourExtra;
    // A total under 16 makes no whole row; the 1 avoids a division by zero below.
    const int rows = Rows(*g) > 0 ? Rows(*g) : 1;
    g->cellWidth = (place.right - place.left - 2) / 16 - 2;
    g->cellHeight = (place.bottom - place.top - 2) / rows - 2;
    g->place = place;
    g->place.right = static_cast<std::int16_t>(place.left + 16 * g->cellWidth + 33);
    g->place.bottom = static_cast<std::int16_t>(place.top + rows * (g->cellHeight + 2) + 1);
}

// Each cell owns its own pixels and the gap before it. With cells 14 wide, a point 17 from the
// left edge gives 16 / 16 = column 1, though that cell is drawn from 18. The outer edge and the
// extra colours from count on give -1.
int ColourGridCellAt(const ColourGrid& g, int v, int h) {
    if (v <= g.place.top || h <= g.place.left || v >= g.place.bottom || h >= g.place.right) return -1;
    const int row = (v - g.place.top - 1) / (g.cellHeight + 2),
              column = (h - g.place.left - 1) / (g.cellWidth + 2);
    if (row >= Rows(g) || column >= 16) return -1;
    const int cell = row * 16 + column;
    return cell < g.count ? cell : -1;
}

// Cells repeat every cell size plus 2, the same step ColourGridCellAt divides by; the two must
// change together.
PwlRect ColourGridCellRect(const ColourGrid& g, int cell) {
    const int top = g.place.top + cell / 16 * (g.cellHeight + 2) + 2;
    const int left = g.place.left + cell % 16 * (g.cellWidth + 2) + 2;
    return PwlRect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                   static_cast<std::int16_t>(top + g.cellHeight),
                   static_cast<std::int16_t>(left + g.cellWidth)};
}

// Moves wrap within the row or column and stay below count, even in a short last row. With 40
// colours, Up from 10 goes to 26, as 42 is past the end; Down from 26 returns to 10; Right from 39
// goes to 32, and Left from 32 to 39.
int ColourGridMove(const ColourGrid& g, int key) {
    const int row = g.focus / 16, column = g.focus % 16;
    int to = g.focus;
    switch (key) {
        case kKeyUp:
            if (row > 0) {
                to = g.focus - 16;
            } else {
                to = column;
                while (to + 16 < g.count) to += 16;
            }
            break;
        case kKeyDown:
            to = g.focus + 16 < g.count ? g.focus + 16 : column;
            break;
        case kKeyRight:
            to = column == 15 || g.focus + 1 >= g.count ? row * 16 : g.focus + 1;
            break;
        case kKeyLeft:
            to = column > 0 ? g.focus - 1 : std::min(row * 16 + 15, g.count - 1);
            break;
        default:
            break;
    }
    // An unknown key gives the old focus back, which Select then ignores.
    return to >= 0 && to < g.count ? to : g.focus;
}

std::int32_t ColourEditorEventHandler(PwlWindow* w, PwlEvent* e) {
    auto* g = reinterpret_cast<ColourGrid*>(pwl_win_get_data(w));
    if (!g) return 1;
    switch (e->kind) {
        case kPwlEvCreate: {
            const std::vector<PwlControlDef> defs = EditorControls(*g);
            for (const PwlControlDef& d : defs) pwl_ctl_create_from_def(&d, w, 0);
            // The layout must be set here, before drawing or mouse hits use the cell sizes.
            ColourGridLayout(g, GridPlace(*g), g->count);
            if (PwlWindow* box = pwl_ctl_get(w, kIdSaveColours)) pwl_ctl_set_checked(box, g->save ? 1 : 0);
            break;
        }
        case kPwlEvUpdate:
            // Draws the extra colours too, though they can be neither selected nor edited.
            for (int i = 0; i < Rows(*g) * 16 && i < static_cast<int>(g->colours.size()); ++i)
                DrawCell(w, *g, i);
            DrawFocus(w, *g);
            break;
        case kPwlEvMouseUp:
            Select(w, g, ColourGridCellAt(*g, e->mouse.v, e->mouse.h));
            break;
        case kPwlEvMouseDouble:
            // Without this test, a double click outside the editable cells would open the dialog
            // for the cell already in focus.
            if (ColourGridCellAt(*g, e->mouse.v, e->mouse.h) >= 0) {
                Select(w, g, ColourGridCellAt(*g, e->mouse.v, e->mouse.h));
                EditFocused(w, g);
            }
            break;
        case kPwlEvChar:
            Select(w, g, ColourGridMove(*g, e->key.key));
            break;
        case kPwlEvClose:
            CloseEditor(w);
            break;
        case kPwlEvControl:
            switch (e->control.id) {
                case kIdSaveColours:
                    // The flag is flipped, not read from the box, so both must start equal; the
                    // create event sees to that.
                    g->save = g->save ? 0 : 1;
                    break;
                case kIdEditorOk:
                    // Only the first count colours go back to the table. This and the test of save
                    // come before CloseEditor, which deletes the grid.
                    CustomColoursReplace(g->colours.data(), g->count);
                    if (g->save) ColourFileSave();
                    CloseEditor(w);
                    break;
                case kIdEditorCancel:
                    CloseEditor(w);
                    break;
                case kIdEditorHelp:
                    ShowHelpTopic(1, kColourEditorHelp);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return 1;
}

Flag16 ColourEditorCommand() {
    if (gEditor) return 1;
    // The table is read from the colour file when first asked for.
    if (CustomColourTotal() == 0) ColourFileLoad();
    auto* g = new ColourGrid;
    g->count = CustomColourTotal() - kColourExtra;
    if (g->count <= 0) {
        delete g;
        return 0;
    }
    // The editor works on a copy of the table, so Cancel and closing the window need only drop it.
    for (int i = 0; i < CustomColourTotal(); ++i) g->colours.push_back(CustomColourGet(i));
    // The outer rectangle: the caption and borders take their share of it.
    PwlRect rect = InPixels(40, 40, 40 + GridBottom(*g) + 60, 40 + 290);
    const std::string title = LoadResString(kStrColourEditorTitle);
    // The grid travels as the window's data. Once the window exists, CloseEditor deletes it; if
    // creation fails, it is deleted here.
    PwlWindow* w =
        ModelessWindowCreate(&rect, title.c_str(), 0, reinterpret_cast<void*>(&ColourEditorEventHandler),
                             reinterpret_cast<std::intptr_t>(g));
    if (!w) {
        delete g;
        return 0;
    }
    gEditor = w;
    DocWindowsEnableExcept(w);
    pwl_win_show(w, 1);
    pwl_win_invalidate_rect(w, nullptr);
    return 1;
}

PwlWindow* ColourEditorWindow() {
    return gEditor;
}

// The window still owns the grid: the pointer is good only until the editor closes, and null when
// none is open.
ColourGrid* ColourEditorGrid() {
    return gEditor ? reinterpret_cast<ColourGrid*>(pwl_win_get_data(gEditor)) : nullptr;
}
