// Drawing an engine graph through its environment's port, the mapping
// between device and engine coordinates, and the items of the last layout:
// picking, selection lists, handles, outlines and moving box items.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/chart/chartint.h"

namespace {

// At least 1 even for an empty destination, because ToEngine divides by this size.
std::int32_t DestW(const ChartEnv* e) {
    return std::max(1, e->dest.right - e->dest.left);
}
std::int32_t DestH(const ChartEnv* e) {
    return std::max(1, e->dest.bottom - e->dest.top);
}

// Scales by way of double, so the product with 16000 cannot overflow 32 bits, and rounds to the
// nearest unit. With a destination from 100 to 500 (size 400), device 300 gives (300 - 100) *
// 16000 / 400 = 8000, and ToDevice takes 8000 back to 300.
std::int32_t ToEngine(std::int32_t v, std::int32_t origin, std::int32_t size) {
    return static_cast<std::int32_t>(std::lround((static_cast<double>(v) - origin) * kChartVirtual / size));
}
std::int32_t ToDevice(std::int32_t v, std::int32_t origin, std::int32_t size) {
    return origin + static_cast<std::int32_t>(std::lround(static_cast<double>(v) * size / kChartVirtual));
}

// A node number is the item's position in g->items plus one, which keeps 0 free for "none". It
// therefore belongs to one layout: after the item list changes, the same number may name another
// item or lie past the end, which gives null here.
const ChartItem* ItemOf(const ChartGraph* g, ChartNode node) {
    if (!g || node == 0 || node > g->items.size()) return nullptr;
    return &g->items[node - 1];
}

// Even-odd test: counts the edges that a ray from p to the right crosses, an odd count meaning
// inside. An empty polygon never enters the loop, so the wrapped-around j is not used.
bool Inside(const std::vector<ChartPoint>& poly, ChartPoint p) {
    bool in = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const ChartPoint a = poly[i], b = poly[j];
        // One end must lie below p and the other not, so a corner shared by two edges is not
        // counted twice and a horizontal edge is skipped, which also keeps b.y - a.y from being
        // zero in the division.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + static_cast<double>(p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) in = !in;
        }
    }
    return in;
}

double SegmentDistance(ChartPoint p, ChartPoint a, ChartPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    // t is where the perpendicular from p meets the line, 0 at a and 1 at b. Clamping it measures
    // to the nearer end when p lies beyond the segment, and a segment of no length is treated as
    // the point a.
    double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double x = a.x + t * dx - p.x, y = a.y + t * dy - p.y;
    return std::sqrt(x * x + y * y);
}

bool Hits(const ChartItem& it, ChartPoint p) {
    // Lines are too thin to hit exactly, so they get 120 engine units of tolerance: 3 pixels in a
    // destination 400 pixels wide. The box test must be widened by the same amount, or a
    // horizontal line, whose box has no height, could be hit only exactly on it.
    const std::int32_t slack = it.shape == ChartShape::kPolyline ? 120 : 0;
    if (p.x < it.box.left - slack || p.x > it.box.right + slack || p.y < it.box.top - slack ||
        p.y > it.box.bottom + slack)
        return false;
    switch (it.shape) {
        case ChartShape::kText:
            return true;
        case ChartShape::kPolygon:
            return Inside(it.points, p);
        case ChartShape::kPolyline:
            for (std::size_t i = 1; i < it.points.size(); ++i)
                if (SegmentDistance(p, it.points[i - 1], it.points[i]) <= slack) return true;
            return false;
        default:
            return false;
    }
}

// Compares series and group only; the caller checks the object id. Modes 0 and 3, and values not
// listed, share the default case.
bool Related(const ChartItem& ref, const ChartItem& it, std::int32_t mode) {
    switch (mode) {
        case 1:
            return it.series == ref.series;
        case 2:
            return it.group == ref.group;
        case 4:
            return true;
        default:
            return it.series == ref.series && it.group == ref.group;
    }
}

// Keeps the list free of duplicates by object id, series and group. Adding an item again can raise
// it from related to selected but does not lower it, and its stored box stays as it was. New items
// go to the end, so the list keeps the order of adding.
void AddSel(ChartList* l, const ChartItem& it, std::int32_t selected) {
    ChartSelItem** tail = &l->first;
    for (ChartSelItem* s = l->first; s; s = s->next) {
        if (s->objectId == it.objectId && s->series == it.series && s->group == it.group) {
            if (selected) s->selected = 1;
            return;
        }
        tail = &s->next;
    }
    // The list owns this node; Select_RemoveItem and Select_RebuildList delete it. The braces zero
    // the device box, which stays zero until Select_CalcHandlesList fills it.
    auto* s = new ChartSelItem{};
    s->objectId = it.objectId;
    s->series = it.series;
    s->group = it.group;
    s->selected = selected ? 1 : 0;
    s->box[0] = it.box.left, s->box[1] = it.box.top, s->box[2] = it.box.right, s->box[3] = it.box.bottom;
    *tail = s;
    ++l->count;
}

// Returns the first match in drawing order, the lowest one where several faces share an id, series
// and group; FindDetNode searches from the other end. -3 stands for any series or group, but the
// object id must match exactly.
const ChartItem* FindItem(const ChartGraph* g, std::int32_t obj, std::int32_t series, std::int32_t group) {
    for (const ChartItem& it : g->items)
        if (it.objectId == obj && (series == -3 || it.series == series) && (group == -3 || it.group == group))
            return &it;
    return nullptr;
}

// Reads the device box, so that must have been computed first. The order of the eight centres is
// the handle code that Select_HandleHitTest returns: corners at 0 to 3, edges at 4 to 7. Right and
// bottom are exclusive, so a centre at 10 gives 7 to 14, a square of 7 pixels.
void HandleRects(const ChartSelItem* s, ChartRect out[8]) {
    const std::int32_t l = s->device[0], t = s->device[1], r = s->device[2], b = s->device[3];
    const std::int32_t cx = (l + r) / 2, cy = (t + b) / 2, h = 3;
    const ChartPoint at[8] = {{l, t}, {r, t}, {l, b}, {r, b}, {cx, t}, {r, cy}, {l, cy}, {cx, b}};
    for (int i = 0; i < 8; ++i)
        out[i] = ChartRect{at[i].x - h, at[i].y - h, at[i].x + h + 1, at[i].y + h + 1};
}

void DeviceBox(const ChartEnv* e, const std::int32_t box[4], std::int32_t out[4]) {
    out[0] = ToDevice(box[0], e->dest.left, DestW(e));
    out[1] = ToDevice(box[1], e->dest.top, DestH(e));
    out[2] = ToDevice(box[2], e->dest.left, DestW(e));
    out[3] = ToDevice(box[3], e->dest.top, DestH(e));
}

}  // namespace

ChartPoint ChartToDevice(const ChartEnv* env, ChartPoint p) {
    return {ToDevice(p.x, env->dest.left, DestW(env)), ToDevice(p.y, env->dest.top, DestH(env))};
}

// Follows the destination's height alone, so text does not widen with a wide window: engine height
// 480 in a destination 400 pixels high gives 12 pixels. Tiny results are raised to 1 pixel.
std::int32_t ChartDeviceHeightOf(const ChartEnv* env, std::int32_t engineHeight) {
    return std::max(1, static_cast<std::int32_t>(
                           std::lround(static_cast<double>(engineHeight) * DestH(env) / kChartVirtual)));
}

// The port structure is copied, so the caller's own need not outlive the call, but what its
// context points to must stay valid while the environment draws. A null port detaches drawing,
// while layout and coordinate mapping go on working.
std::int32_t DESetPortInfo(ChartHandle environment, const ChartPort* port, std::int32_t mode) {
    ChartEnv* e = ChartEnvOf(environment);
    if (!e) return kChartErrHandle;
    e->hasPort = port != nullptr;
    if (port) e->port = *port;
    e->mode = mode;
    return 0;
}

std::int32_t DESetDestRect(ChartHandle environment, const ChartRect* device) {
    ChartEnv* e = ChartEnvOf(environment);
    if (!e || !device) return kChartErrHandle;
    e->dest = *device;
    // Corners given in reverse are swapped, since DestW and DestH would otherwise turn a negative
    // size into 1 and squeeze the whole graph into one pixel.
    if (e->dest.right < e->dest.left) std::swap(e->dest.left, e->dest.right);
    if (e->dest.bottom < e->dest.top) std::swap(e->dest.top, e->dest.bottom);
    return 0;
}

std::int32_t DrawBegin(ChartHandle environment) {
    ChartEnv* e = ChartEnvOf(environment);
    if (!e) return kChartErrHandle;
    e->drawing = true;
    return 0;
}

std::int32_t DrawEnd(ChartHandle environment) {
    ChartEnv* e = ChartEnvOf(environment);
    if (!e) return kChartErrHandle;
    // Leaves the port in plain drawing, whatever state the selection marks put it in.
    if (e->hasPort && e->port.invert) e->port.invert(e->port.context, 0);
    e->drawing = false;
    return 0;
}

// Draws in list order, so later items cover earlier ones; FindDetNode relies on this same order to
// find the topmost. The caller must have checked hasPort. Each port call may be null and is then
// skipped.
void ChartDrawItems(const ChartGraph& g, const ChartEnv* env) {
    const ChartPort& port = env->port;
    std::vector<ChartPoint> pts;
    for (const ChartItem& it : g.items) {
        switch (it.shape) {
            case ChartShape::kPolygon:
            case ChartShape::kPolyline: {
                pts.clear();
                for (const ChartPoint& p : it.points) pts.push_back(ChartToDevice(env, p));
                if (pts.empty()) break;
                // Pen and brush are set anew for every item, since the port keeps the state of the
                // item before.
                if (port.pen) port.pen(port.context, it.line, it.lineWidth, it.lineStyle);
                if (it.shape == ChartShape::kPolygon) {
                    if (port.brush) port.brush(port.context, it.fill, it.filled);
                    if (port.polygon)
                        port.polygon(port.context, pts.data(), static_cast<std::int32_t>(pts.size()));
                } else if (port.polyline) {
                    port.polyline(port.context, pts.data(), static_cast<std::int32_t>(pts.size()));
                }
                break;
            }
            case ChartShape::kText: {
                if (!port.text) break;
                ChartFont f{};
                std::snprintf(f.face, sizeof f.face, "%s", "Sans");
                f.height = ChartDeviceHeightOf(env, it.textHeight);
                f.bold = it.bold;
                // A text item keeps its colour in the line colour field, and its box's top left
                // corner is where the text starts.
                f.colour = it.line;
                const ChartPoint at = ChartToDevice(env, {it.box.left, it.box.top});
                port.text(port.context, at.x, at.y, it.text.c_str(), &f);
                break;
            }
            default:
                break;
        }
    }
}

std::int32_t DrawTheGraph(ChartHandle environment, ChartHandle graph, std::int32_t, std::int32_t,
                          std::int32_t) {
    ChartEnv* e = ChartEnvOf(environment);
    ChartGraph* g = ChartGraphOf(graph);
    if (!e || !g) return kChartErrHandle;
    // The layout runs even without a port, because picking and the selection lists work on the
    // items it leaves in the graph. Node numbers taken before this call should be looked up again.
    ChartLayout(g, e);
    if (e->hasPort) ChartDrawItems(*g, e);
    return 0;
}

// Gives picking and selection the items for the current destination without calling the port's
// shape or text calls from here.
std::int32_t DryRunTheGraph(ChartHandle environment, ChartHandle graph, std::int32_t, std::int32_t,
                            std::int32_t) {
    ChartEnv* e = ChartEnvOf(environment);
    ChartGraph* g = ChartGraphOf(graph);
    if (!e || !g) return kChartErrHandle;
    ChartLayout(g, e);
    return 0;
}

// An unknown environment leaves the point unchanged, as in the three conversions below, so the
// caller gets no sign that nothing was converted.
void dvPoint(ChartHandle environment, ChartPoint* point) {
    ChartEnv* e = ChartEnvOf(environment);
    if (!e || !point) return;
    point->x = ToEngine(point->x, e->dest.left, DestW(e));
    point->y = ToEngine(point->y, e->dest.top, DestH(e));
}

// Each edge is converted as a position of its own rather than as an origin and a size, so two
// rectangles that share an edge still share it after rounding.
void dvRect(ChartHandle environment, ChartRect* rect) {
    ChartEnv* e = ChartEnvOf(environment);
    if (!e || !rect) return;
    rect->left = ToEngine(rect->left, e->dest.left, DestW(e));
    rect->right = ToEngine(rect->right, e->dest.left, DestW(e));
    rect->top = ToEngine(rect->top, e->dest.top, DestH(e));
    rect->bottom = ToEngine(rect->bottom, e->dest.top, DestH(e));
}

void vdRect(ChartHandle environment, ChartRect* rect) {
    ChartEnv* e = ChartEnvOf(environment);
    if (!e || !rect) return;
    rect->left = ToDevice(rect->left, e->dest.left, DestW(e));
    rect->right = ToDevice(rect->right, e->dest.left, DestW(e));
    rect->top = ToDevice(rect->top, e->dest.top, DestH(e));
    rect->bottom = ToDevice(rect->bottom, e->dest.top, DestH(e));
}

void vdPoint(ChartHandle environment, ChartPoint* point) {
    ChartEnv* e = ChartEnvOf(environment);
    if (!e || !point) return;
    *point = ChartToDevice(e, *point);
}

std::int32_t FindDetNode(ChartHandle graph, ChartPoint point, ChartNode* node) {
    ChartGraph* g = ChartGraphOf(graph);
    if (node) *node = 0;
    if (!g) return 0;
    // Searches backwards from the last drawn item, so the one visible on top wins. The decrement
    // sits in the condition because the index is unsigned and could not go below 0 to end the
    // loop.
    for (std::size_t i = g->items.size(); i-- > 0;) {
        if (!Hits(g->items[i], point)) continue;
        if (node) *node = static_cast<ChartNode>(i + 1);
        return 1;
    }
    return 0;
}

std::int32_t GetDetNode(ChartHandle graph, std::int32_t objectId, std::int32_t series, std::int32_t group,
                        std::int32_t, ChartNode* node) {
    ChartGraph* g = ChartGraphOf(graph);
    if (node) *node = 0;
    if (!g) return 0;
    const ChartItem* it = FindItem(g, objectId, series, group);
    if (!it) return 0;
    // The distance from the start of the item array plus one gives the same numbering that ItemOf
    // decodes.
    if (node) *node = static_cast<ChartNode>(it - g->items.data() + 1);
    return 1;
}

// Points straight into the graph's item list, so the pointer holds only until that list changes,
// for instance through a new layout. Nothing is locked or counted, which is why the unlock call
// has no work to do.
ChartNodeRef* LockDetNodeRef(ChartHandle graph, ChartNode node) {
    ChartGraph* g = ChartGraphOf(graph);
    const ChartItem* it = ItemOf(g, node);
    return it ? &g->items[node - 1].ref : nullptr;
}

void UnlockDetNodeRef(ChartHandle, ChartNode) {}

std::int32_t GetDetNodeObjectID(ChartHandle graph, ChartNode node) {
    const ChartItem* it = ItemOf(ChartGraphOf(graph), node);
    return it ? it->objectId : 0;
}

// Marks the item as selected itself. The result is 1 also when it was already in the list.
std::int32_t Select_AddItem(ChartHandle graph, ChartHandle list, ChartNode node) {
    ChartList* l = ChartListOf(list);
    const ChartItem* it = ItemOf(ChartGraphOf(graph), node);
    if (!l || !it) return 0;
    AddSel(l, *it, 1);
    return 1;
}

// The node supplies only the series and group to compare with; it need not have the wanted object
// id itself. With a node of series 1, group 2, mode 1 adds the items of objectId in series 1 for
// all groups, and mode 2 those in group 2 for all series. Matches already in the list count as
// added for the result.
std::int32_t Select_AddRelatedItems(ChartHandle graph, ChartHandle list, ChartNode node, std::int32_t mode,
                                    std::int32_t selected, std::int32_t objectId) {
    ChartGraph* g = ChartGraphOf(graph);
    ChartList* l = ChartListOf(list);
    const ChartItem* ref = ItemOf(g, node);
    if (!l || !ref) return 0;
    const ChartItem base = *ref;
    std::int32_t added = 0;
    for (const ChartItem& it : g->items) {
        if (it.objectId != objectId || !Related(base, it, mode)) continue;
        AddSel(l, it, selected);
        ++added;
    }
    return added > 0 ? 1 : 0;
}

std::int32_t Select_RemoveItem(ChartHandle list, ChartSelItem* item) {
    ChartList* l = ChartListOf(list);
    if (!l || !item) return 0;
    // Walks the links rather than the nodes, so taking out the first item needs no special case.
    // An item that is not in this list is neither changed nor freed. After a result of 1 the
    // caller's pointer is dead, so a loop that removes items must fetch the next one beforehand.
    for (ChartSelItem** p = &l->first; *p; p = &(*p)->next) {
        if (*p != item) continue;
        *p = item->next;
        delete item;
        --l->count;
        return 1;
    }
    return 0;
}

ChartSelItem* Select_GetFirstItem(ChartHandle list, std::int32_t) {
    ChartList* l = ChartListOf(list);
    return l ? l->first : nullptr;
}

ChartSelItem* Select_GetNextItem(ChartSelItem* item, std::int32_t) {
    return item ? item->next : nullptr;
}

std::int32_t Select_GetListInfo(ChartHandle list, std::int32_t) {
    ChartList* l = ChartListOf(list);
    return l ? l->count : 0;
}

// To be called after a new layout, since the list keeps copies of the boxes. The selected marks
// survive. The device boxes are not touched here, so Select_CalcHandlesList has to follow before
// handles are tested.
std::int32_t Select_RebuildList(ChartHandle graph, ChartHandle list) {
    ChartGraph* g = ChartGraphOf(graph);
    ChartList* l = ChartListOf(list);
    if (!g || !l) return 0;
    for (ChartSelItem** p = &l->first; *p;) {
        ChartSelItem* s = *p;
        const ChartItem* it = FindItem(g, s->objectId, s->series, s->group);
        if (!it) {
            *p = s->next;
            delete s;
            --l->count;
            // The link now leads to the following item, so p must stay where it is; moving on
            // would skip that one.
            continue;
        }
        s->box[0] = it->box.left, s->box[1] = it->box.top, s->box[2] = it->box.right,
        s->box[3] = it->box.bottom;
        p = &s->next;
    }
    return l->count;
}

// Needed after boxes or the destination change and before Select_HandleHitTest, which reads just
// these stored device boxes and takes no environment to compute them with.
std::int32_t Select_CalcHandlesList(ChartHandle environment, ChartHandle list) {
    ChartEnv* e = ChartEnvOf(environment);
    ChartList* l = ChartListOf(list);
    if (!e || !l) return 0;
    for (ChartSelItem* s = l->first; s; s = s->next) DeviceBox(e, s->box, s->device);
    return l->count;
}

// The rule the selection code shares: these items get handles, are marked by a frame and can be
// moved, while others, such as data items, are marked along their own shape.
std::int32_t ChartIsBoxItem(std::int32_t objectId) {
    switch (objectId) {
        case kChObjTitle:
        case kChObjSubtitle:
        case kChObjFootnote:
        case kChObjGroupTitle:
        case kChObjY1Title:
        case kChObjLegend:
        case kChObjY2Title:
        case kChObjLegendTitle:
        case kChObjPlot:
            return 1;
        default:
            return 0;
    }
}

// Works in device pixels on the boxes from Select_CalcHandlesList. Items that are only related, or
// are not box items, are passed over.
std::int32_t Select_HandleHitTest(ChartHandle list, std::int32_t x, std::int32_t y, std::int32_t* handle,
                                  ChartSelItem** item) {
    ChartList* l = ChartListOf(list);
    if (handle) *handle = -1;
    if (item) *item = nullptr;
    if (!l) return 0;
    // The handles of all items are tested before any interior, so a handle that lies over another
    // selected box can still be grabbed. Within one item the corners come first, so they win over
    // the edge handles where a small box makes them overlap.
    for (ChartSelItem* s = l->first; s; s = s->next) {
        if (!s->selected || !ChartIsBoxItem(s->objectId)) continue;
        ChartRect h[8];
        HandleRects(s, h);
        for (int i = 0; i < 8; ++i) {
            if (x < h[i].left || x >= h[i].right || y < h[i].top || y >= h[i].bottom) continue;
            if (handle) *handle = i;
            if (item) *item = s;
            return i < 4 ? 2 : 6;
        }
    }
    for (ChartSelItem* s = l->first; s; s = s->next) {
        if (!s->selected || !ChartIsBoxItem(s->objectId)) continue;
        // Inside a box the handle stays -1, and the borders count as inside. Where boxes overlap,
        // the item added first wins.
        if (x >= s->device[0] && x <= s->device[2] && y >= s->device[1] && y <= s->device[3]) {
            if (item) *item = s;
            return 1;
        }
    }
    return 0;
}

// Drawing the mark twice cancels it only if both drawings cover the same pixels, so the old mark
// has to be removed before the item's box, its selected flag, the layout or the destination
// changes.
void Select_DrawXorItem(ChartHandle environment, ChartHandle graph, ChartSelItem* item) {
    ChartEnv* e = ChartEnvOf(environment);
    ChartGraph* g = ChartGraphOf(graph);
    if (!e || !g || !item || !e->hasPort) return;
    const ChartPort& port = e->port;
    if (port.invert) port.invert(port.context, 1);
    if (port.pen) port.pen(port.context, 0x000000, 1, 1);
    if (port.brush) port.brush(port.context, 0, 0);
    const ChartItem* it = FindItem(g, item->objectId, item->series, item->group);
    std::vector<ChartPoint> pts;
    // Data shapes are traced along their own points. Texts, box items and items no longer in the
    // layout take the other branch, which relies on the box stored in the list item.
    if (it && (it->shape == ChartShape::kPolygon || it->shape == ChartShape::kPolyline) &&
        !ChartIsBoxItem(it->objectId)) {
        for (const ChartPoint& p : it->points) pts.push_back(ChartToDevice(e, p));
        if (it->shape == ChartShape::kPolygon && port.polygon)
            port.polygon(port.context, pts.data(), static_cast<std::int32_t>(pts.size()));
        else if (port.polyline)
            port.polyline(port.context, pts.data(), static_cast<std::int32_t>(pts.size()));
    } else {
        std::int32_t d[4];
        DeviceBox(e, item->box, d);
        // The frame lies one pixel outside the box, so it does not run over the item's own border.
        const ChartPoint r[4] = {
            {d[0] - 1, d[1] - 1}, {d[2] + 1, d[1] - 1}, {d[2] + 1, d[3] + 1}, {d[0] - 1, d[3] + 1}};
        if (port.polygon) port.polygon(port.context, r, 4);
    }
    // The handles of a box item, solid.
    if (ChartIsBoxItem(item->objectId) && item->selected && port.polygon) {
        // Works on a copy so that the caller's stored device box is not altered by drawing; the
        // handles are placed from the current engine box even if Select_CalcHandlesList has not
        // run.
        ChartSelItem copy = *item;
        DeviceBox(e, item->box, copy.device);
        ChartRect h[8];
        HandleRects(&copy, h);
        if (port.brush) port.brush(port.context, 0x000000, 1);
        for (const ChartRect& r : h) {
            const ChartPoint q[4] = {
                {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
            port.polygon(port.context, q, 4);
        }
    }
    // Switches inverting off again, or the next plain drawing through this port would come out
    // inverted.
    if (port.invert) port.invert(port.context, 0);
}

// Returns 1 with arrays the caller must release through DestroySelItemOutline. On failure with a
// non-null outline it is left zeroed, which that function accepts too. An outline still holding
// arrays must be destroyed before it is reused, since it is overwritten without freeing them.
std::int32_t CreateSelItemOutline(ChartHandle environment, ChartHandle graph, const ChartSelItem* item,
                                  ChartOutline* outline) {
    ChartEnv* e = ChartEnvOf(environment);
    ChartGraph* g = ChartGraphOf(graph);
    if (!outline) return 0;
    *outline = ChartOutline{};
    if (!e || !g || !item) return 0;
    const ChartItem* it = FindItem(g, item->objectId, item->series, item->group);
    std::vector<ChartPoint> pts;
    // Any item with points, box items included, is outlined by them; a text or a vanished item
    // gets the four corners of its stored box.
    if (it && !it->points.empty()) {
        for (const ChartPoint& p : it->points) pts.push_back(ChartToDevice(e, p));
    } else {
        std::int32_t d[4];
        DeviceBox(e, item->box, d);
        pts = {{d[0], d[1]}, {d[2], d[1]}, {d[2], d[3]}, {d[0], d[3]}};
    }
    outline->count = static_cast<std::int32_t>(pts.size());
    outline->points = new ChartPoint[pts.size()];
    std::copy(pts.begin(), pts.end(), outline->points);
    // The outline is always one part starting at point 0, for lines as well.
    outline->parts = 1;
    outline->breaks = new std::int32_t[1]{0};
    return 1;
}

void DestroySelItemOutline(ChartOutline* outline) {
    if (!outline) return;
    // Deleting null is harmless, and the structure is cleared afterwards, so a second call on the
    // same outline does nothing.
    delete[] outline->points;
    delete[] outline->breaks;
    *outline = ChartOutline{};
}

// Records the place in the graph under the object id and updates the list item's box. The items of
// the last layout are left alone, so until the graph is laid out again picking still finds the old
// place, and Select_RebuildList would bring the old box back. The device box also has to be
// recomputed.
std::int32_t MoveSelectedItem(ChartHandle environment, ChartHandle graph, ChartSelItem* item,
                              const ChartRect* rect) {
    ChartEnv* e = ChartEnvOf(environment);
    ChartGraph* g = ChartGraphOf(graph);
    if (!e || !g || !item || !rect) return kChartErrHandle;
    if (!ChartIsBoxItem(item->objectId)) return kChartErrFormat;
    ChartRect r = *rect;
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    // A box that sticks out is cut at the edge, not shifted: left -500 and right 3000 become 0 and
    // 3000.
    r.left = std::clamp(r.left, 0, kChartVirtual);
    r.right = std::clamp(r.right, 0, kChartVirtual);
    r.top = std::clamp(r.top, 0, kChartVirtual);
    r.bottom = std::clamp(r.bottom, 0, kChartVirtual);
    // Checked after clamping, so a box entirely outside is refused as well: 17000 to 18000 becomes
    // 16000 to 16000, a width of 0. A refusal leaves the graph and the item unchanged.
    if (r.right - r.left < 10 || r.bottom - r.top < 10) return kChartErrFormat;
    g->places[item->objectId] = r;
    item->box[0] = r.left, item->box[1] = r.top, item->box[2] = r.right, item->box[3] = r.bottom;
    return 0;
}
