// The mouse tools a layout serves itself: the select tool (a click selects
// the object under it, Shift toggles it, a drag on the selection moves it,
// a drag elsewhere selects what it encloses), the zoom tools (a click zooms
// about the point, a drag zooms to the rectangle), the grabber, and the text
// tool (a click starts typing on the page; Enter starts a new line, Esc or
// another click makes the text an object of the layout).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "core/memory.h"
#include "core/utils.h"
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "draw/drawdev.h"
#include "draw/text.h"
#include "frame/winwrap.h"
#include "geometry/styleclause.h"
#include "kestrel/runtext.h"
#include "maptools/feedback.h"
#include "maptools/tools.h"
#include "mapwin/hooks.h"
#include "objects/objmove.h"
#include "pwlwin/src/pwl_window.h"
#include "selection/selection.h"

namespace {

// Turns mouse and key events on a layout page into selections, moves, zooms, scrolling, new frames
// and new text. LayoutToolMouse is the entry for the mouse: a press fills the one shared drag
// record through LytBegin, moves update it and its feedback, and the release copies it, ends it
// with LytEnd and then acts on the copy. Typed text lives in a second shared record, filled by
// LayoutTextKey, painted by LayoutDrawTyping and made into an object by LytStoreTyping. Objects
// are made by running statements, so the session's coordinate system is saved before and set back
// after.
enum : int { kLytNone = 0, kLytMove = 1, kLytMarquee = 2, kLytZoom = 3, kLytGrab = 4, kLytFrame = 5 };
constexpr int kLytToolZoomIn = 10, kLytToolZoomOut = 11, kLytToolGrabber = 19, kLytToolText = 9,
              kLytToolFrame = 13;
// Counts line breaks too. LayoutCreateTextAt sizes its quoting buffer from this limit, at two
// characters for each one typed plus 64.
constexpr std::size_t kLytTypingMax = 2048;
constexpr std::int32_t kLytUndoMove = 11;

// The one drag in progress, in window pixels; a null window means none. The grabber measures from
// last, the other modes from press. The shown flag says whether feedback is on the screen now, so
// that it is drawn and erased in pairs.
struct LytDrag {
    PwlWindow* window = nullptr;
    int mode = kLytNone;
    IntPoint press{}, current{}, last{};
    bool shown = false;
    IntRect box{};  // the selection's box in pixels (moves)
};
LytDrag gLytDrag;

// The text being typed: its window, its top-left corner on the page.
struct LytTyping {
    // Null when nothing is being typed; an empty text with a window set is typing that has just
    // started.
    PwlWindow* window = nullptr;
    DPoint at{};
    std::string text;
};
LytTyping gLytTyping;

// There is at least one line, even for empty text, so callers may use back(). A trailing break
// adds an empty line: "ab\n" gives "ab" and "", which puts the caret on the new line.
std::vector<std::string> LytLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    return lines;
}

// The typed text as a text object at its corner.
void LytStoreTyping() {
    // The shared record is copied and cleared first, so a repaint while the object is being made
    // no longer draws the text as typing.
    LytTyping t = gLytTyping;
    gLytTyping = LytTyping{};
    if (!t.window || !LayoutFromWindow(t.window)) return;
    LayoutInvalidate(t.window);
    LayoutCreateTextAt(t.window, t.at, t.text, 0);
}

IntPoint LytAt(const PwlEvent* e) {
    return IntPoint{e->mouse.h, e->mouse.v};
}

// Shows or erases the drag's rectangle with the same drawing call, so press, current and box must
// still hold the values it was drawn with when it is turned off. Asking for the state it is
// already in does nothing, which keeps the calls paired.
void LytShowFeedback(bool on) {
    LytDrag& d = gLytDrag;
    if (!d.window || d.shown == on) return;
    if (d.mode == kLytMove) {
        const int dx = d.current.x - d.press.x, dy = d.current.y - d.press.y;
        const IntPoint a{d.box.x1 + dx, d.box.y1 + dy}, b{d.box.x2 + dx, d.box.y2 + dy};
        DrawFeedbackRect(d.window, &a, &b);
    } else if (d.mode == kLytMarquee || d.mode == kLytZoom || d.mode == kLytFrame) {
        DrawFeedbackRect(d.window, &d.press, &d.current);
    }
    d.shown = on;
}

// Erasing comes first because it needs the mode and points that the last line resets. Capture is
// released only while the drag's window still holds it. Without a drag this merely resets the
// record, so it can be called at any time.
void LytEnd() {
    LytShowFeedback(false);
    if (gLytDrag.window) LayoutAutoscrollEnd(gLytDrag.window, LayoutFromWindow(gLytDrag.window));
    if (gLytDrag.window && MouseCaptureWindow() == gLytDrag.window) MouseCaptureRelease();
    gLytDrag = LytDrag{};
}

// Overwrites the record without erasing anything, so an earlier drag must have gone through LytEnd
// first. The box starts empty and a move has to fill it afterwards.
void LytBegin(PwlWindow* window, int mode, const IntPoint& at) {
    gLytDrag = LytDrag{};
    gLytDrag.window = window;
    gLytDrag.mode = mode;
    gLytDrag.press = gLytDrag.current = gLytDrag.last = at;
    MouseCaptureSet(window);
    // Moving and enclosing drags scroll the page when the mouse nears the edge.
    if (mode == kLytMove || mode == kLytMarquee) LayoutAutoscrollBegin(window, LayoutFromWindow(window));
}

// The pixel box around the selected objects.
bool LytSelectionPixels(PwlWindow* window, LayoutRec* layout, IntRect* out) {
    IntRect box{};
    std::int32_t sums[2] = {};
    if (!LayoutSelectionBox(window, sums, layout, &box)) return false;
    XformDataToViewRect(&layout->display, &box, out);
    RectNormalize(out);
    return true;
}

void LytMoveSelection(PwlWindow* window, LayoutRec* layout, int dxPixels, int dyPixels) {
    DPoint a{}, b{};
    LayoutPixelToInches(layout, 0, 0, &a);
    // Two points are converted and subtracted, so the page's scroll offset cancels out and only
    // the distance remains. Half an inch of travel becomes 720 twips.
    LayoutPixelToInches(layout, dxPixels, dyPixels, &b);
    const std::int32_t dx = static_cast<std::int32_t>(std::lround((b.x - a.x) * kTwipsPerInch));
    const std::int32_t dy = static_cast<std::int32_t>(std::lround((b.y - a.y) * kTwipsPerInch));
    // A move that rounds to nothing on both axes stores no objects and so leaves no undo step.
    if (dx == 0 && dy == 0) return;
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    std::vector<LayoutObject> moved;
    std::vector<std::int32_t> rows;
    for (LayoutObject& o : objects) {
        if (!SelectionHasRow(layout->table, o.row)) continue;
        ObjMoveBy(&o.object, dx, dy);
        rows.push_back(o.row);
        moved.push_back(o);
        // The copy in moved now owns the object's data. The source is reset to an empty object so
        // that freeing both lists does not free the same data twice.
        o.object = MapObject{};
        InitMapObject(&o.object, kObjNone);
    }
    LayoutObjectsFree(&objects);
    // Rows and moved objects run in parallel, the same index meaning the same object.
    LayoutStoreObjects(layout, rows, &moved, kLytUndoMove);
    LayoutObjectsFree(&moved);
    LayoutInvalidate(window);
}

// Selects the objects whose bounds lie wholly inside the rectangle, edges included: with a box
// from 0 to 1440, an object ending at 1440 counts and one ending at 1441 does not. Both rectangles
// are normalized first, since a drag may run up or to the left.
void LytSelectInside(PwlWindow* window, LayoutRec* layout, IntRect px, bool add) {
    RectNormalize(&px);
    IntRect twips{};
    XformViewToDataRect(&layout->display, &px, &twips);
    RectNormalize(&twips);
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    IdSet ids = nullptr;
    IdSetCreate(&ids);
    int count = 0;
    for (const LayoutObject& o : objects) {
        IntRect r = o.object.bounds;
        RectNormalize(&r);
        if (r.x1 >= twips.x1 && r.x2 <= twips.x2 && r.y1 >= twips.y1 && r.y2 <= twips.y2 &&
            IdSetAdd(&ids, o.row))
            ++count;
    }
    LayoutObjectsFree(&objects);
    // Enclosing nothing clears the selection, unless the drag is adding, when it stays as it was.
    if (count > 0)
        SelectionUpdate(layout->table, window, 0, &ids, 1, add ? 0 : 1);
    else if (!add)
        SelectionUpdate(layout->table, window, -1, nullptr, 0, 0);
    // The id set is this function's own and is freed only after the selection has read it.
    if (ids) FreeHandle(&ids);
    LayoutInvalidate(window);
}

void LytSelectDown(PwlWindow* window, LayoutRec* layout, const PwlEvent* e) {
    const IntPoint at = LytAt(e);
    std::vector<std::int32_t> hits;
    LayoutHitObjects(window, layout, at.x, at.y, &hits);
    const bool shift = e->mouse.shift != 0;
    if (hits.empty()) {
        // With Shift held, a press on empty page keeps the selection, because the marquee that
        // follows may add to it.
        if (!shift && LayoutSelectionBox(window, nullptr, layout, nullptr))
            SelectionUpdate(layout->table, window, -1, nullptr, 0, 0);
        LayoutInvalidate(window);
        LytBegin(window, kLytMarquee, at);
        return;
    }
    const std::int32_t row = hits.front();
    if (shift) {
        // Pressing an object that is already selected without Shift changes nothing, so a drag can
        // move the whole selection and not just that object.
        SelectionUpdate(layout->table, window, row, nullptr, -1, 0);
    } else if (!SelectionHasRow(layout->table, row)) {
        SelectionUpdate(layout->table, window, row, nullptr, 1, 1);
    }
    LayoutInvalidate(window);
    // Shift may just have taken the object out of the selection, and then there is nothing to
    // drag.
    if (!SelectionHasRow(layout->table, row)) return;
    LytBegin(window, kLytMove, at);
    // Set after LytBegin, which clears the record. Without a selection box the feedback shrinks to
    // a point at the press.
    if (!LytSelectionPixels(window, layout, &gLytDrag.box)) gLytDrag.box = IntRect{at.x, at.y, at.x, at.y};
    ToolSetCursor(window, kToolIdSelect, 1, -1);
}

// A double click on a frame opens its information page.
bool LytFrameInfo(PwlWindow* window, LayoutRec* layout, IntPoint at) {
    auto dialog = MapWinGetHooks()->objectInfoDialog;
    std::vector<std::int32_t> hits;
    LayoutHitObjects(window, layout, at.x, at.y, &hits);
    if (!dialog || hits.empty()) return false;
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    bool shown = false;
    for (LayoutObject& o : objects) {
        // Only the first object hit counts: if it is not a frame, no dialog opens, even with a
        // frame among the other hits.
        if (o.row != hits.front() || o.object.kind != kObjFrame) continue;
        o.object.rowId = o.row;
        dialog(window, nullptr, layout->table, &o.object, 1, 1);
        shown = true;
        break;
    }
    LayoutObjectsFree(&objects);
    return shown;
}

// A frame drawn with the frame tool over a rectangle of window pixels: its
// window proposed and offered in the frame's dialog, then made as Create Frame
// makes frames, in layout inches.
void LytDrawnFrame(PwlWindow* window, LayoutRec* layout, IntRect px) {
    RectNormalize(&px);
    IntRect twips{};
    XformViewToDataRect(&layout->display, &px, &twips);
    RectNormalize(&twips);
    MapObject frame;
    InitMapObject(&frame, kObjFrame);
    frame.bounds = twips;
    LayoutNewFrameDialog(window, layout->table, &frame);
    // Read again after the dialog, which is handed the frame and may have changed its bounds.
    IntRect b = frame.bounds;
    RectNormalize(&b);
    const double in = kTwipsPerInch;
    const DPoint corner{b.x1 / in, b.y1 / in};
    int kind = 0;
    PwlWindow* shown = LayoutFrameWindow(&frame, &kind);
    CoordSysRec saved{};
    const bool haveSaved = GetCurrentCoordSys(&saved) != 0;
    LayoutSetCurrentCoordSys();
    LayoutCreateFrameText((b.x2 - b.x1) / in, (b.y2 - b.y1) / in, &corner, shown ? kind : 0, shown);
    char back[304] = {};
    // The session's coordinate system goes back as a Set statement, and only if it could be read
    // and written as a clause.
    if (haveSaved && CoordSysToClause(&saved, back, sizeof back, 1))
        RunStatementText((std::string("Set ") + back).c_str(), 0);
    ObjFreeData(&frame);
    if (LayoutSysFront() != window && LayoutSysIsValid(window)) WinRaise(window);
}

}  // namespace

// Makes the text object by running a Create Text statement and returns that statement's result.
// Trailing line breaks are dropped first, and text with nothing left returns 0 before any
// statement runs. With centred set, the point is the middle of the box, otherwise its top-left
// corner.
Flag16 LayoutCreateTextAt(PwlWindow* window, DPoint at, std::string text, int centred) {
    if (!LayoutFromWindow(window)) return 0;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty()) return 0;
    // A box as wide as its longest line and as high as its lines at the font's size.
    FontStyle font = CurrentStyles.font;
    if (font.pointSize <= 0) font.pointSize = 12;
    // The font is selected at its unzoomed size, so the width divided by the screen's dots per
    // inch is in page inches: 192 pixels at 96 make 2 inches.
    FontSelect(window, &font);
    int dpi = 96, dy = 96;
    LayoutScreenDpi(&dpi, &dy);
    double widest = 0;
    const std::vector<std::string> lines = LytLines(text);
    for (const std::string& l : lines)
        widest = std::max<double>(widest, DrawTextWidth(window, l.c_str(), static_cast<int>(l.size())));
    // At least one point size wide, so a 12 point text is not narrower than 1/6 inch.
    const double width = std::max(widest / dpi, font.pointSize / 72.0);
    // Two lines of 12 point text take 2 * 12 * 1.2 / 72 = 0.4 inch.
    const double height = lines.size() * font.pointSize * 1.2 / 72.0;
    // A 2 by 1 inch box centred on (4, 5) gets its corner at (3, 4.5).
    if (centred) at = DPoint{at.x - width / 2, at.y - height / 2};
    char quoted[kLytTypingMax * 2 + 64] = {};
    StrQuoteDouble(quoted, text.c_str(), sizeof quoted);
    char clause[kStyleClauseSize] = {};
    FontClauseText(font, clause, sizeof clause);
    char corners[160];
    std::snprintf(corners, sizeof corners, " (%.6g, %.6g) (%.6g, %.6g) ", at.x, at.y, at.x + width,
                  at.y + height);
    // The page's inches for the statement, and the program's own system after it.
    PwlWindow* front = LayoutSysFront();
    CoordSysRec saved{};
    const bool haveSaved = GetCurrentCoordSys(&saved) != 0;
    char layoutClause[304] = {};
    LayoutRec* layout = LayoutFromWindow(window);
    if (layout->base &&
        CoordSysToClause(&layout->base->mapPart.coordsys, layoutClause, sizeof layoutClause, 0))
        RunStatementText((std::string("Set ") + layoutClause).c_str(), 0);
    const std::string create =
        "Create Text Into Window " + std::to_string(LayoutSysIdOf(window)) + " " + quoted + corners + clause;
    const Flag16 ok = RunStatementText(create.c_str(), 1);
    char back[304] = {};
    if (haveSaved && CoordSysToClause(&saved, back, sizeof back, 1))
        RunStatementText((std::string("Set ") + back).c_str(), 0);
    // The statements' echo may have made its window; the layout keeps the front.
    if (front == window && LayoutSysFront() != window && LayoutSysIsValid(window)) WinRaise(window);
    return ok;
}

// Fills in the frame's styles and a proposed window, then offers both in the dialog when one is
// hooked up. Without a map, browser or graph window the dialog is skipped and the frame keeps
// window 0. The result is 1 in either case.
Flag16 LayoutNewFrameDialog(PwlWindow* window, TableRec* table, MapObject* frame) {
    // The styles Create Frame writes.
    frame->pen = PenStyle{1, 2, 0, 0};
    frame->brush = BrushStyle{2, 16777215, 16777215, 0};
    frame->u.frame.window = 0;
    frame->u.frame.title = 0;
    frame->u.frame.flags |= 1;
    // The window to show: a map not framed yet before a graph not framed yet,
    // before any map, browser or graph window without a frame of its kind,
    // before the first of them.
    PwlWindow* proposed = nullptr;
    int proposedKind = 0, priority = 0;
    bool candidate = false;
    for (PwlWindow* w : LayoutSysDocumentWindows()) {
        const int kind = LayoutSysKindOf(w);
        if (kind != kWinKindMap && kind != kWinKindBrowser && kind != kWinKindGraph) continue;
        candidate = true;
        const bool framed = LayoutHasFrameOf(table, w, kind) != 0;
        int p = 1;
        // Unframed maps rank 5, graphs 3 and browsers 2, and a window already framed ranks 1. A
        // framed map thus loses to an unframed browser.
        if (!framed) p = kind == kWinKindMap ? 5 : kind == kWinKindGraph ? 3 : 2;
        // Strictly greater, so among equals the first in registry order stays.
        if (p > priority) {
            priority = p;
            proposed = w;
            proposedKind = kind;
        }
    }
    if (!candidate) return 1;
    frame->u.frame.window = LayoutSysIdOf(proposed);
    // The title field carries the kind of the proposed window.
    frame->u.frame.title = static_cast<std::int16_t>(proposedKind);
    if (auto dialog = MapWinGetHooks()->objectInfoDialog) dialog(window, nullptr, table, frame, 1, 0);
    return 1;
}

// Ends the drag and keeps the typed text as an object; a null window stands for whichever window
// is active.
void LayoutToolsAbort(PwlWindow* window) {
    if (!window || gLytDrag.window == window) LytEnd();
    if (gLytTyping.window && (!window || gLytTyping.window == window)) LytStoreTyping();
}

// Unlike LayoutToolsAbort, this throws the typed text away and makes no object from it.
void LayoutToolsForget(PwlWindow* window) {
    if (gLytDrag.window == window) LytEnd();
    if (gLytTyping.window == window) gLytTyping = LytTyping{};
}

// Returns 1 when the key was used and 0 when it is left to others. At the length limit further
// characters are swallowed but still count as used, as does Backspace on empty text.
Flag16 LayoutTextKey(PwlWindow* window, int key) {
    if (!gLytTyping.window || gLytTyping.window != window) return 0;
    std::string& t = gLytTyping.text;
    if (key == 27) {
        LytStoreTyping();
    } else if (key == 8) {
        if (!t.empty()) t.pop_back();
    } else if (key == 13 || key == 10) {
        if (t.size() < kLytTypingMax) t.push_back('\n');
    } else if (key >= 32 && key < 256 && key != 127) {
        if (t.size() < kLytTypingMax) t.push_back(static_cast<char>(key));
    } else {
        return 0;
    }
    LayoutInvalidate(window);
    return 1;
}

void LayoutDrawTyping(PwlWindow* window, LayoutRec* layout) {
    if (gLytTyping.window != window) return;
    FontStyle font = CurrentStyles.font;
    if (font.pointSize <= 0) font.pointSize = 12;
    // The size follows the zoom, so 12 points at zoom 0.5 are drawn at 6, and never below 1.
    font.pointSize = static_cast<std::int16_t>(std::max(1L, std::lround(font.pointSize * layout->zoom)));
    FontSelect(window, &font);
    DrawDev()->setTextColours(window, font.foreColour, 0xFFFFFF, 0);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(window, &leading, &ascent, &descent);
    double h = 0, v = 0;
    LayoutInchesToPixel(layout, &gLytTyping.at, &h, &v);
    const std::vector<std::string> lines = LytLines(gLytTyping.text);
    const int lineHeight = std::max(1, static_cast<int>(leading + ascent + descent));
    // The corner is the top of the first line, so the ascent is added to reach the baseline when
    // drawing.
    int x = static_cast<int>(h), y = static_cast<int>(v);
    for (std::size_t i = 0; i < lines.size(); ++i)
        DrawTextAt(window, x, y + static_cast<int>(i) * lineHeight + ascent, lines[i].c_str(),
                   static_cast<int>(lines[i].size()));
    // The caret after the last character.
    const std::string& last = lines.back();
    const int cx = x + DrawTextWidth(window, last.c_str(), static_cast<int>(last.size())) + 1;
    const int cy = y + static_cast<int>(lines.size() - 1) * lineHeight;
    DrawDevPen pen{1, 2, 0, 0};
    DrawDev()->setPen(window, &pen);
    DrawDev()->moveTo(window, static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy));
    DrawDev()->lineTo(window, static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy + lineHeight));
}

// Returns 1 when the event is used up and 0 when it is left to others. With the text tool or one
// of the drag tools, this includes presses of the other buttons and moves without a drag.
Flag16 LayoutToolMouse(PwlWindow* window, LayoutRec* layout, PwlEvent* event) {
    const int tool = ToolGetCurrent();
    const IntPoint at = LytAt(event);
    if (tool == kLytToolText) {
        if (event->kind == kPwlEvMouseDown && event->mouse.button == 0) {
            // A click ends the text typed so far and starts another where it fell.
            LytStoreTyping();
            gLytTyping.window = window;
            LayoutPixelToInches(layout, at.x, at.y, &gLytTyping.at);
            LayoutInvalidate(window);
        }
        return 1;
    }
    // Any mouse event under another tool, even a plain move, finishes the typing left from the
    // text tool.
    if (gLytTyping.window) LytStoreTyping();
    if (tool != kToolIdSelect && tool != kLytToolZoomIn && tool != kLytToolZoomOut &&
        tool != kLytToolGrabber && tool != kLytToolFrame)
        return 0;
    LytDrag& d = gLytDrag;
    switch (event->kind) {
        case kPwlEvMouseDown:
        case kPwlEvMouseDouble:
            if (event->mouse.button != 0) return 1;
            // Clears a drag whose release never arrived, erasing its feedback before a new one
            // starts.
            LytEnd();
            // If no information page opens, a double click goes on as an ordinary press.
            if (event->kind == kPwlEvMouseDouble && tool == kToolIdSelect && LytFrameInfo(window, layout, at))
                return 1;
            if (tool == kToolIdSelect)
                LytSelectDown(window, layout, event);
            else
                LytBegin(window,
                         tool == kLytToolGrabber ? kLytGrab
                         : tool == kLytToolFrame ? kLytFrame
                                                 : kLytZoom,
                         at);
            return 1;
        case kPwlEvMouseMove:
            if (d.window != window || d.mode == kLytNone) return 1;
            if (d.mode == kLytGrab) {
                const int dx = at.x - d.last.x, dy = at.y - d.last.y;
                // Measured from the previous move, not the press, because the view has already
                // followed up to there.
                d.last = at;
                if (dx || dy) {
                    DPoint a{}, b{};
                    LayoutPixelToInches(layout, 0, 0, &a);
                    LayoutPixelToInches(layout, dx, dy, &b);
                    DRect v = layout->view;
                    // The view moves against the mouse, so the page follows the hand: dragging one
                    // inch to the right takes a view from 2 to 10 inches to 1 to 9.
                    v.x1 -= b.x - a.x;
                    v.x2 -= b.x - a.x;
                    v.y1 -= b.y - a.y;
                    v.y2 -= b.y - a.y;
                    LayoutSetViewRect(window, layout, &v, 1, 0);
                }
                return 1;
            }
            // Erased before anything scrolls or current changes, as it can only be erased where it
            // was drawn.
            LytShowFeedback(false);
            if (d.mode == kLytMove || d.mode == kLytMarquee) {
                int sh = 0, sv = 0;
                if (LayoutAutoscrollDo(window, layout, at.x, at.y, &sh, &sv)) {
                    // The press point and the selection's box go with the page.
                    d.press.x += sh;
                    d.press.y += sv;
                    d.box = IntRect{d.box.x1 + sh, d.box.y1 + sv, d.box.x2 + sh, d.box.y2 + sv};
                    // Painted now, so the feedback is drawn over the new picture.
                    WinUpdateNow(window);
                }
            }
            d.current = at;
            LytShowFeedback(true);
            return 1;
        case kPwlEvMouseUp: {
            if (d.window != window || d.mode == kLytNone) return 1;
            // A copy, because LytEnd resets the record that d refers to.
            const LytDrag done = d;
            LytEnd();
            const int dx = at.x - done.press.x, dy = at.y - done.press.y;
            // Horizontal and vertical travel are added: 2 and 1 make a drag, 1 and 1 are still a
            // click, so a shaky click does not move objects.
            const bool dragged = std::abs(dx) + std::abs(dy) >= 3;
            if (done.mode == kLytMove && dragged) {
                LytMoveSelection(window, layout, dx, dy);
            } else if (done.mode == kLytMarquee && dragged) {
                LytSelectInside(window, layout, IntRect{done.press.x, done.press.y, at.x, at.y},
                                event->mouse.shift != 0);
            } else if (done.mode == kLytFrame) {
                // Both sides must exceed 3 pixels, so a strip 100 by 3 makes no frame.
                if (std::abs(dx) > 3 && std::abs(dy) > 3)
                    LytDrawnFrame(window, layout, IntRect{done.press.x, done.press.y, at.x, at.y});
            } else if (done.mode == kLytZoom) {
                if (dragged && std::abs(dx) > 3 && std::abs(dy) > 3) {
                    const IntRect r{done.press.x, done.press.y, at.x, at.y};
                    // A zoom drag too thin on either side counts as a click and takes the branch
                    // below.
                    LayoutZoomToRect(window, layout, &r, tool == kLytToolZoomOut);
                } else {
                    DPoint c{};
                    LayoutPixelToInches(layout, at.x, at.y, &c);
                    const double w = layout->view.x2 - layout->view.x1;
                    // A click halves or doubles the visible width about the point: 8 inches become
                    // 4 zooming in and 16 zooming out.
                    LayoutSetView(window, layout, &c, tool == kLytToolZoomOut ? w * 2 : w / 2, 1, 1);
                }
            }
            ToolSetCursor(window, tool, 0, -1);
            return 1;
        }
        default:
            return 0;
    }
}
