// The mouse on an engine graph: picking chart items into the formatting
// selection, moving and sizing box items by their handles, picking a data
// item's row into the table's selection with the row-pick tool, and the
// highlights of the selected rows.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "docwins/graph.h"
#include "draw/drawdev.h"
#include "frame/notify.h"
#include "frame/shortcut.h"
#include "frame/winwrap.h"
#include "geometry/idset.h"
#include "kestrel/runtext.h"
#include "maptools/feedback.h"
#include "maptools/tools.h"
#include "platform/chart/chart.h"
#include "pwlwin/src/pwl_window.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

namespace {

// Routes the mouse events of a graph window either to the row-pick tool or to picking and dragging
// chart items, and draws the highlights of selected rows. GraphMouseDispatch is the entry: a press
// fills formatList through SelectPicked and may start a drag, moves track it, and the release
// hands the final rectangle to the engine. That sequence lives in gGraphDrag, so press, moves and
// release depend on the bits the step before left there. Row picks go to the table's selection
// instead, and GraphHighlightRows turns row ids back into chart items kept in highlightList.
constexpr int kRowPickTool = 29;

enum : std::uint32_t {
    kDragResize = 0x01,
    kDragMove = 0x02,
    kDragging = 0x04,
    kDragLeft = 0x08,
    kDragRight = 0x10,
    kDragTop = 0x20,
    kDragBottom = 0x40,
    // Set when a drag starts and cleared once the first rectangle is drawn. A release that finds
    // it still set leaves the item where it was.
    kDragNoFeedback = 0x80,
    kDragButtonDown = 0x100,
    // Kept up to date by moves without a drag and read by the next press, which then keeps the
    // selection instead of picking anew.
    kDragOverHandle = 0x200,
};

// The one drag of the program.
struct GraphDragState {
    std::uint32_t flags = 0;
    // Points into formatList and is not owned here; the list must keep the item until the release
    // passes it to MoveSelectedItem.
    ChartSelItem* item = nullptr;
    std::int32_t lastX = 0, lastY = 0;
    std::int32_t rect[4] = {};    // the feedback rectangle, device pixels
    std::int32_t client[4] = {};  // the window's client rectangle
    std::int32_t edge[4] = {};    // the pointer's distances from the edges at the first move
};
GraphDragState gGraphDrag;

// Object ids of the data items (table A), the items picked through their
// group (table B), those picked as a set (table C), and the single items.
constexpr std::int16_t kTableA[] = {256, 259, 286, 341, 520, 258};
// HighlightOne stops at the first of these ids that has a node for the row, so the order counts.
constexpr std::int16_t kTableB[] = {540, 541, 542, 543, 544, 545, 546, 547, 548, 527};
constexpr std::int16_t kTableC[] = {523, 529, 537};
constexpr std::int16_t kSingles[] = {9,   260, 272, 273, 274, 278, 279, 280, 290, 291,
                                     292, 296, 297, 298, 302, 304, 337, 338, 339, 340,
                                     418, 513, 518, 524, 525, 526, 532, 553, 559};

template <std::size_t N>
bool In(const std::int16_t (&list)[N], std::int32_t id) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

bool IsRowPickTool() {
    return ToolGetCurrent() == kRowPickTool;
}

void SetCursor(PwlWindow* w, int id) {
    pwl_cursor_set(w, id);
}

std::int16_t Attr549(const GraphRec* g) {
    std::int16_t v = 1;
    GetGraphAttr(g->engineGraph, 1, -3, -3, -3, kChartAttrPickMode, &v);
    return v;
}

// Both outputs keep -1 when the node can't be locked; PickRow takes a negative index as no row.
void NodeIndexes(const GraphRec* g, ChartNode node, std::int16_t* series, std::int16_t* group) {
    *series = *group = -1;
    if (ChartNodeRef* r = LockDetNodeRef(g->engineGraph, node)) {
        *series = r->series;
        *group = r->group;
        UnlockDetNodeRef(g->engineGraph, node);
    }
}

// The series item a node belongs to, added unselected.
void AddSeriesOf(GraphRec* g, ChartNode node, std::int32_t mode) {
    std::int16_t s = -1, grp = -1;
    NodeIndexes(g, node, &s, &grp);
    ChartNode series = 0;
    if (GetDetNode(g->engineGraph, 8, s, -3, -3, &series))
        Select_AddRelatedItems(g->engineGraph, g->formatList, series, mode, 0, 8);
}

// Widens one picked node to the items that are formatted with it, chosen by object id. Companions,
// such as the series of a picked point, join with 0 as the flag before the last argument and so
// stay unselected. Items are added and none removed, so the caller empties formatList first.
void SelectPicked(GraphRec* g, ChartNode node) {
    const std::uint32_t h = g->engineGraph, list = g->formatList;
    std::int32_t m = Attr549(g) == 2 ? 2 : 1;
    const std::int16_t s = Attr549(g) != 2 ? 1 : 0;
    const std::int32_t id = GetDetNodeObjectID(h, node);
    std::int16_t series = -1, group = -1;
    NodeIndexes(g, node, &series, &group);
    bool seriesPick = false;
    if (id == 8) {
        for (std::int16_t a : kTableA) {
            ChartNode n = 0;
            if (a == 256) {
                if (GetDetNode(h, 256, series, -3, -3, &n)) Select_AddItem(h, list, n);
            } else if (GetDetNode(h, a, series, -3, -3, &n)) {
                Select_AddRelatedItems(h, list, n, m, 0, a);
            }
        }
        Select_AddRelatedItems(h, list, node, m, 1, 8);
        seriesPick = true;
    } else if (id == 256) {
        Select_AddItem(h, list, node);
        AddSeriesOf(g, node, m);
        seriesPick = true;
    } else if (id == 258 || id == 259) {
        Select_AddRelatedItems(h, list, node, m, 1, id);
        AddSeriesOf(g, node, m);
        seriesPick = true;
    } else if (id == 286 || id == 396 || id == 397) {
        // All three ids bring in the 286 items, but these are marked selected only if 286 itself
        // was picked. The next branch does the same with 341 for ids 341 to 344.
        Select_AddRelatedItems(h, list, node, m, id == 286, 286);
        AddSeriesOf(g, node, m);
        seriesPick = true;
    } else if (id >= 341 && id <= 344) {
        Select_AddRelatedItems(h, list, node, m, id == 341, 341);
        AddSeriesOf(g, node, m);
        seriesPick = true;
    } else if ((id >= 521 && id <= 523) || (id >= 528 && id <= 530) || (id >= 537 && id <= 539)) {
        // The picked node itself isn't used: the same three ids are looked up without a series, so
        // a hit on 521 and one on 539 select the same items.
        for (std::int16_t c : kTableC) {
            ChartNode n = 0;
            if (GetDetNode(h, c, -3, -3, -3, &n)) Select_AddRelatedItems(h, list, n, 4, 1, c);
        }
    } else if (id == 527 || (id >= 540 && id <= 548)) {
        seriesPick = true;
        std::int16_t type = 0, subtype = 0;
        GraphEngineType(g, &type, &subtype);
        // Subtypes 13 to 15 of type 0 switch to mode 3, and if the pick mode attribute is 4 as
        // well, nothing is added. seriesPick is true even then, but the count test at the end
        // keeps seriesPicked at 0.
        if (type == 0 && subtype >= 13 && subtype <= 15) m = 3;
        if (!(m == 3 && Attr549(g) == 4))
            for (std::int16_t b : kTableB) Select_AddRelatedItems(h, list, node, m, b == id, b);
    } else if (In(kSingles, id)) {
        Select_AddRelatedItems(h, list, node, 0, 1, id);
    } else if (id != 1) {
        // Id 1 is left out, so a hit on it leaves the list empty, as a miss does.
        Select_AddItem(h, list, node);
    }
    g->seriesPicked = seriesPick && s == 1 && Select_GetListInfo(list, 0) > 0 ? 1 : 0;
}

// A box item of the selection under a device point.
ChartSelItem* MovableAt(GraphRec* g, std::int32_t x, std::int32_t y) {
    // Edges count as inside, and where boxes overlap the first in list order wins. Companions that
    // joined unselected are passed over.
    for (ChartSelItem* i = Select_GetFirstItem(g->formatList, 0); i; i = Select_GetNextItem(i, 0))
        if (i->selected && ChartIsBoxItem(i->objectId) && x >= i->device[0] && x <= i->device[2] &&
            y >= i->device[1] && y <= i->device[3])
            return i;
    return nullptr;
}

void ClientRect(PwlWindow* w, std::int32_t out[4]) {
    PwlRect r{};
    WinGetClientRect(w, &r);
    out[0] = r.left, out[1] = r.top, out[2] = r.right, out[3] = r.bottom;
}

// The drag code relies on a second draw with the same corners taking the rectangle off: MouseMove
// repeats the old one before drawing the new, and MouseUp repeats the last.
void Feedback(PwlWindow* w, const std::int32_t r[4]) {
    const IntPoint p{r[0], r[1]}, q{r[2], r[3]};
    DrawFeedbackRect(w, &p, &q);
}

void BeginDrag(PwlWindow* w, ChartSelItem* item, std::int32_t x, std::int32_t y, std::uint32_t flags) {
    GraphDragState& d = gGraphDrag;
    d.item = item;
    d.lastX = x;
    d.lastY = y;
    std::copy(item->device, item->device + 4, d.rect);
    ClientRect(w, d.client);
    // The bits are added, not assigned, because kDragButtonDown is already set and MouseMove needs
    // it together with kDragging.
    d.flags |= flags;
}

// The point p is converted for the engine's search, while x and y stay in device pixels for
// handles and boxes. The pick comes before the handle test, so a single press can select a box and
// start dragging it.
void MouseDown(PwlWindow* w, GraphRec* g, std::int32_t x, std::int32_t y) {
    GraphDragState& d = gGraphDrag;
    if (d.flags & kDragButtonDown) return;
    d.flags |= kDragButtonDown;
    ChartPoint p{x, y};
    dvPoint(g->drawEnv, &p);
    if (!(d.flags & kDragOverHandle)) {
        // Drawn before the list is cleared, since afterwards the old items are no longer there to
        // draw.
        GraphRedrawSelection(w, g);
        Select_ClearList(g->formatList);
        g->seriesPicked = 0;
        ChartNode node = 0;
        if (FindDetNode(g->engineGraph, p, &node)) {
            const std::int32_t id = GetDetNodeObjectID(g->engineGraph, node);
            // In a read-only graph a hit on anything but a box item leaves the selection empty.
            if (!g->readOnly || ChartIsBoxItem(id)) SelectPicked(g, node);
        }
        if (Select_GetListInfo(g->formatList, 0) > 0) GraphRedrawSelection(w, g);
    }
    Select_CalcHandlesList(g->drawEnv, g->formatList);
    std::int32_t handle = -1;
    ChartSelItem* item = nullptr;
    const std::int32_t kind = Select_HandleHitTest(g->formatList, x, y, &handle, &item);
    if ((kind == 2 || kind == 6) && item) {
        // Both tables go by handle number: 0 to 3 are top left, top right, bottom left and bottom
        // right, then 4 top, 5 right, 6 left and 7 bottom. Opposite handles share a cursor, such
        // as 159 for 0 and 3. The mask keeps the index within the eight entries, and the cursor
        // table in MouseMove must stay in the same order.
        static const int kCursors[8] = {159, 157, 157, 159, 158, 160, 160, 158};
        SetCursor(w, kCursors[handle & 7]);
        static const std::uint32_t kEdges[8] = {kDragTop | kDragLeft,
                                                kDragTop | kDragRight,
                                                kDragBottom | kDragLeft,
                                                kDragBottom | kDragRight,
                                                kDragTop,
                                                kDragRight,
                                                kDragLeft,
                                                kDragBottom};
        BeginDrag(w, item, x, y, kEdges[handle & 7] | kDragResize | kDragging | kDragNoFeedback);
        return;
    }
    if (ChartSelItem* movable = MovableAt(g, x, y)) {
        SetCursor(w, 161);
        BeginDrag(w, movable, x, y, kDragMove | kDragging | kDragNoFeedback);
    }
}

void MouseMove(PwlWindow* w, GraphRec* g, std::int32_t x, std::int32_t y) {
    GraphDragState& d = gGraphDrag;
    if ((d.flags & kDragButtonDown) && (d.flags & kDragging)) {
        const std::int32_t dx = x - d.lastX, dy = y - d.lastY;
        // Measured anew until the first feedback is drawn, then fixed for the rest of the drag.
        // The first move of a box inside the window therefore draws it at its old place, and later
        // moves shift it.
        if (d.flags & kDragNoFeedback) {
            d.edge[0] = x - d.rect[0], d.edge[1] = y - d.rect[1], d.edge[2] = d.rect[2] - x,
            d.edge[3] = d.rect[3] - y;
        }
        std::int32_t r[4] = {d.rect[0], d.rect[1], d.rect[2], d.rect[3]};
        const std::int32_t* c = d.client;
        constexpr std::int32_t kMinimum = 25;
        if (d.flags & kDragResize) {
            // An edge follows once the pointer has passed it in the direction of travel. With
            // edges at 100 and 200, pulling the left one to 190 stops it at 175, 25 short of the
            // right; back at 180 it stays, and at 170 it follows again.
            if ((d.flags & kDragLeft) && (dx < 0 ? x < r[0] : x > r[0]))
                r[0] = std::clamp(x, c[0], r[2] - kMinimum);
            if ((d.flags & kDragRight) && (dx > 0 ? x > r[2] : x < r[2]))
                r[2] = std::clamp(x, r[0] + kMinimum, c[2]);
            if ((d.flags & kDragTop) && (dy < 0 ? y < r[1] : y > r[1]))
                r[1] = std::clamp(y, c[1], r[3] - kMinimum);
            if ((d.flags & kDragBottom) && (dy > 0 ? y > r[3] : y < r[3]))
                r[3] = std::clamp(y, r[1] + kMinimum, c[3]);
        } else {
            // A box stopped by an edge follows again once the pointer is back at its distance.
            const std::int32_t w0 = r[2] - r[0], h0 = r[3] - r[1];
            // With edge[0] at 15, a box 100 wide and a client area from 0 to 400, a pointer at 350
            // asks for 335 and gets 300. At 330 the box still stands at 300, and at 310 it moves
            // to 295.
            std::int32_t left = std::clamp(x - d.edge[0], c[0], c[2] - w0);
            std::int32_t top = std::clamp(y - d.edge[1], c[1], c[3] - h0);
            r[0] = left, r[1] = top, r[2] = left + w0, r[3] = top + h0;
        }
        d.lastX = x;
        d.lastY = y;
        // An unchanged rectangle needs no redraw, except the first time, when none is on the
        // screen yet.
        if (std::equal(r, r + 4, d.rect) && !(d.flags & kDragNoFeedback)) return;
        if (!(d.flags & kDragNoFeedback)) Feedback(w, d.rect);
        std::copy(r, r + 4, d.rect);
        Feedback(w, d.rect);
        d.flags &= ~kDragNoFeedback;
        return;
    }
    Select_CalcHandlesList(g->drawEnv, g->formatList);
    std::int32_t handle = -1;
    ChartSelItem* item = nullptr;
    const std::int32_t kind = Select_HandleHitTest(g->formatList, x, y, &handle, &item);
    if (kind == 2 || kind == 6) {
        static const int kCursors[8] = {159, 157, 157, 159, 158, 160, 160, 158};
        SetCursor(w, kCursors[handle & 7]);
        d.flags |= kDragOverHandle;
    } else {
        SetCursor(w, 0);
        d.flags &= ~kDragOverHandle;
    }
}

void MouseUp(PwlWindow* w, GraphRec* g) {
    GraphDragState& d = gGraphDrag;
    if (!(d.flags & kDragButtonDown)) return;
    d.flags &= ~kDragButtonDown;
    if (!(d.flags & kDragging)) return;
    SetCursor(w, 0);
    if (!(d.flags & kDragNoFeedback)) {
        Feedback(w, d.rect);
        ChartRect r{d.rect[0], d.rect[1], d.rect[2], d.rect[3]};
        dvRect(g->drawEnv, &r);
        // The selection is drawn on both sides of the move, once with the item at its old place
        // and once at its new one.
        GraphRedrawSelection(w, g);
        MoveSelectedItem(g->drawEnv, g->engineGraph, d.item, &r);
        GraphRedrawSelection(w, g);
        WinInvalidateRect(w, nullptr);
        NotifyWindowChanged(w);
    }
    // This drops the item pointer and the over-handle bit too, so another press without a move in
    // between picks afresh.
    gGraphDrag = GraphDragState{};
}

// The row of the picked data item joins the table's selection.
void SelectRowOfItem(PwlWindow* w, GraphRec* g, std::int32_t graphRow, int extend) {
    // The table is held just while the graph row is turned into a table row and then into a row id
    // of the base table. It is released before the selection is updated.
    if (!AcquireTable(g->table)) return;
    const std::int32_t row = GraphTableRowOfRow(g, graphRow);
    const std::int32_t id = row > 0 ? TableBaseRowOf(g->table, row, SelectionBaseOf(g->table)) : 0;
    ReleaseTable(g->table);
    if (id <= 0) {
        if (!extend) SelectionUpdate(g->table, w, -1, nullptr, 0, 1);
        return;
    }
    // A click with shift or control toggles: a selected row is taken out, another joins the rest.
    // A plain click passes 1 last, as the calls that empty the selection do, so its row replaces
    // the others.
    if (extend && SelectionHasRow(g->table, id))
        SelectionUpdate(g->table, w, id, nullptr, 0, 0);
    else
        SelectionUpdate(g->table, w, id, nullptr, 1, extend ? 0 : 1);
}

void PickRow(PwlWindow* w, GraphRec* g, const PwlEvent* e) {
    GraphDragState& d = gGraphDrag;
    if (d.flags & kDragButtonDown) return;
    // The release in GraphMouseDispatch clears this bit again; otherwise the next press would be
    // ignored.
    d.flags |= kDragButtonDown;
    ChartPoint p{e->mouse.h, e->mouse.v};
    dvPoint(g->drawEnv, &p);
    ChartNode node = 0;
    const bool extend = e->mouse.shift || e->mouse.control;
    std::int32_t row = -1;
    if (FindDetNode(g->engineGraph, p, &node)) {
        std::int16_t s = -1, grp = -1;
        NodeIndexes(g, node, &s, &grp);
        const std::int32_t id = GetDetNodeObjectID(g->engineGraph, node);
        // The index that names the row depends on how the table was plotted. A point at series 3,
        // group 1 is row 3 with series in rows and row 1 otherwise; ids outside both tables leave
        // -1.
        if (In(kTableA, id) || In(kTableB, id)) row = g->seriesInRows ? s : grp;
    }
    if (row < 0) {
        // A click beside the data empties the selection, as in a map.
        if (!extend && AcquireTable(g->table)) {
            ReleaseTable(g->table);
            SelectionUpdate(g->table, w, -1, nullptr, 0, 1);
        }
        return;
    }
    SelectRowOfItem(w, g, row, extend ? 1 : 0);
}

// Runs a row pick backwards, from base row id to table row to graph row, and does nothing if the
// row isn't in the graph. It draws, so it must be called between DrawBegin and DrawEnd.
void HighlightOne(PwlWindow* w, GraphRec* g, std::int32_t rowId, int add) {
    BaseTableRec* base = SelectionBaseOf(g->table);
    const std::int32_t tableRow = TableFindDerivedRow(g->table, rowId, base);
    const std::int32_t r = GraphRowOfTableRow(g, tableRow);
    if (r < 0) return;
    const std::uint32_t h = g->engineGraph, list = g->highlightList;
    auto belongs = [&](const ChartSelItem* i) { return (g->seriesInRows ? i->series : i->group) == r; };
    if (add) {
        const std::int32_t series = g->seriesInRows ? r : -3, group = g->seriesInRows ? -3 : r;
        const std::int32_t mode = g->seriesInRows ? 1 : 2;
        const std::int32_t before = Select_GetListInfo(list, 0);
        for (std::int16_t a : kTableA) {
            ChartNode n = 0;
            if (GetDetNode(h, a, series, group, -3, &n)) Select_AddRelatedItems(h, list, n, mode, 1, a);
        }
        for (std::int16_t b : kTableB) {
            ChartNode n = 0;
            if (!GetDetNode(h, b, series, group, -3, &n)) continue;
            // One node is enough to bring in its related items of the whole group, with the found
            // id marked selected, so the search ends here.
            for (std::int16_t k : kTableB) Select_AddRelatedItems(h, list, n, mode, k == b, k);
            break;
        }
        // Nothing new was added, so nothing is drawn: a repeat would be the very call the branch
        // below makes when a highlight goes.
        if (Select_GetListInfo(list, 0) == before) return;
        Select_RebuildList(h, list);
        for (ChartSelItem* i = Select_GetFirstItem(list, 0); i; i = Select_GetNextItem(i, 0))
            if (belongs(i)) GraphDrawRowHighlightItem(w, g, i);
        return;
    }
    for (ChartSelItem* i = Select_GetFirstItem(list, 0); i;) {
        // The successor is fetched first because the item leaves the list below, after its last
        // drawing.
        ChartSelItem* next = Select_GetNextItem(i, 0);
        if (belongs(i)) {
            GraphDrawRowHighlightItem(w, g, i);
            Select_RemoveItem(list, i);
        }
        i = next;
    }
}

}  // namespace

// A positive row, a set of ids or both can be given, and one drawing session covers them. Reading
// the set ends at the first id that isn't positive.
void GraphHighlightRows(PwlWindow* window, GraphRec* g, std::int32_t row, const void* rows, int add) {
    if (!g || g->builtIn || !g->drawEnv || !g->highlightList) return;
    const ChartPort port = GraphEnginePort(window);
    DESetPortInfo(g->drawEnv, &port, 1);
    DrawBegin(g->drawEnv);
    if (row > 0) HighlightOne(window, g, row, add);
    if (rows) {
        const auto* set = static_cast<const IdSet*>(rows);
        IdSetIter it{};
        for (std::int32_t id = IdSetNext(set, 1, &it); id > 0; id = IdSetNext(set, 0, &it))
            HighlightOne(window, g, id, add);
    }
    DrawEnd(g->drawEnv);
}

void GraphHighlightSelection(PwlWindow* window, GraphRec* g) {
    if (!g || !g->linking || g->builtIn) return;
    TableRec* selected = nullptr;
    if (!SelectionGetTable(&selected, nullptr) || !selected) return;
    // Base tables are compared, not the tables themselves, so the graph also follows a selection
    // made in another table on the same base.
    if (SelectionBaseOf(selected) != SelectionBaseOf(g->table)) return;
    const IdSet* ids = SelectionIds();
    if (ids) GraphHighlightRows(window, g, 0, ids, 1);
}

void GraphMouseDispatch(PwlWindow* window, PwlEvent* event, GraphRec* g) {
    if (!g || !event) return;
    if (g->builtIn) {
        if (event->kind == kPwlEvMouseDown && event->mouse.button == 1)
            ShortcutMenuTrack(window, event->mouse.h, event->mouse.v);
        return;
    }
    const std::int32_t x = event->mouse.h, y = event->mouse.v;
    switch (event->kind) {
        case kPwlEvMouseDown:
            if (event->mouse.button == 1) {
                if (!g->readOnly) ShortcutMenuTrack(window, x, y);
            } else if (event->mouse.button == 0) {
                if (IsRowPickTool())
                    PickRow(window, g, event);
                else
                    MouseDown(window, g, x, y);
            }
            break;
        case kPwlEvMouseUp:
            if (event->mouse.button != 0) break;
            if (IsRowPickTool())
                gGraphDrag.flags &= ~kDragButtonDown;
            else
                MouseUp(window, g);
            break;
        case kPwlEvMouseMove:
            if (IsRowPickTool())
                SetCursor(window, g->linking ? 128 : 0);
            else
                MouseMove(window, g, x, y);
            break;
        case kPwlEvMouseDouble:
            if (event->mouse.button == 0 && ToolGetCurrent() == kToolIdSelect && !g->readOnly) {
                char text[64];
                std::snprintf(text, sizeof text, "Run Menu Command %d", 2007);
                // A drag begun by an earlier press is dropped before the command runs, so a
                // release that follows finds no button bit and does nothing.
                gGraphDrag = GraphDragState{};
                ExecStatementText(text, 1);
            }
            break;
        default:
            break;
    }
}
