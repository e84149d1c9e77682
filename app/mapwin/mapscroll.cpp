// The map window's scroll bars from its view and the whole extent of its layers.
#include "mapwin/mapscroll.h"

#include <algorithm>

#include "frame/winwrap.h"
#include "mapwin/maprec.h"

// Works out a map window's scroll bars from its view and the whole extent of its layers, and the
// step for a click on a bar. MapWinUpdateScrollBars gets the bars from MapWinScrollBarsFor, which
// runs ScrollBarsOfView and turns the vertical position round, and then sets them on the window.
// Steps use whole division: a size of 95 gives 9 for an arrow and 86 for the trough.
int ScrollBarStep(int code, int size) {
    const int line = size / 10, page = size - size / 10;
    switch (code) {
        case 1:
            return line;
        case 2:
            return -line;
        case 3:
            return page;
        case 4:
            return -page;
        default:
            return 0;
    }
}

void ScrollBarsOfView(const DRect& e, const DRect& v, ViewRec* out, MapScrollBars* bars) {
    ViewRec view{};
    // The corners may come in either order; taking the smaller one as origin keeps widths and
    // heights from going negative.
    view.x0 = std::min(e.x1, e.x2);
    view.y0 = std::min(e.y1, e.y2);
    view.w = std::max(e.x1, e.x2) - view.x0;
    view.h = std::max(e.y1, e.y2) - view.y0;
    view.x1 = std::min(v.x1, v.x2);
    view.y1 = std::min(v.y1, v.y2);
    view.w1 = std::max(v.x1, v.x2) - view.x1;
    view.h1 = std::max(v.y1, v.y2) - view.y1;
    if (out) *out = view;
    // A view that takes in the whole extent on an axis leaves nothing to scroll there.
    bool coversX = view.x1 <= view.x0 && view.x1 + view.w1 >= view.x0 + view.w;
    bool coversY = view.y1 <= view.y0 && view.y1 + view.h1 >= view.y0 + view.h;
    // An extent of 0 to 100 seen through -10 to 110 gets range 0; seen through 20 to 60 it keeps
    // the full range.
    bars->range[0] = coversX ? 0 : kScrollRange;
    bars->range[1] = coversY ? 0 : kScrollRange;
    double centre[2] = {view.x1 + view.w1 / 2, view.y1 + view.h1 / 2};
    ScrollPosFromView(&view, bars->position, centre);
}

void MapWinScrollBarsFor(MapWinRec* rec, MapScrollBars* out) {
    *out = MapScrollBars{{kScrollRange, kScrollRange}, {kScrollRange / 2, kScrollRange / 2}};
    // Without a record the bars stay at full range with their positions in the middle.
    if (!rec) return;
    ViewRec view{};
    ScrollBarsOfView(rec->content->wholeBounds, rec->content->view, &view, out);
    rec->scroll.originX = view.x0;
    rec->scroll.originY = view.y0;
    rec->scroll.width = view.w;
    rec->scroll.height = view.h;
    // Map y grows upwards, the bar's position downwards.
    out->position[1] = kScrollRange - out->position[1];
}

void MapWinUpdateScrollBars(MapWinRec* rec) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!window || !rec || !MapSysHasScrollBars(window)) return;
    MapScrollBars bars{};
    MapWinScrollBarsFor(rec, &bars);
    for (int bar = 0; bar < 2; ++bar) MapSysSetScrollBar(window, bar, bars.range[bar], bars.position[bar]);
}
