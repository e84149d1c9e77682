// The floating theme legend window: measuring and drawing the legends of
// its source map, following the map with the focus, and its events.
#include "docwins/legendwin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/messages.h"
#include "docwins/graph.h"
#include "draw/draw.h"
#include "draw/drawbusy.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "frame/dispatch.h"
#include "frame/floatwin.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/placement.h"
#include "frame/tile.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "frame/wsdocs.h"
#include "frame/wssave.h"
#include "kestrel/wsave.h"
#include "mapwin/hooks.h"
#include "mapwin/mapdraw.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "mapwin/objdraw.h"
#include "mapwin/themelegend.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "themes/theme.h"

namespace {

constexpr std::int32_t kLegendCmdShow = 606;

PwlWindow* gLegendFloat = nullptr;
LegendWinRecord* gLegendFloatRec = nullptr;

// The windows Create Legend made, with their records, in the order made.
struct LegWinBound {
    PwlWindow* window;
    LegendWinRecord* rec;
};
std::vector<LegWinBound> gLegendBound;

// Dragging an attached window: where the press was, in the window's own
// pixels, and the pointer on the screen then. Moves follow the screen pointer,
// since a move already queued reports its point against where the window was;
// the release, the last event, puts the press point under the pointer.
struct LegWinDrag {
    bool on = false;
    std::int16_t v = 0, h = 0;
    int screenX = 0, screenY = 0;
    PwlRect start{};
} gLegendDrag;

void LegWinMoveTo(PwlWindow* window, LegendWinRecord* rec, PwlRect r) {
    LegendWinClampToParent(window, &r);
    PwlRect now{};
    pwl_win_get_placed_client_rect(window, &now);
    if (r.top == now.top && r.left == now.left) return;
    pwl_win_move(window, &r);
    WinUpdateNow(window);
    if (rec->source) WinUpdateNow(rec->source);
}

PwlRect LegWinShifted(PwlRect r, int dh, int dv) {
    r.top = static_cast<std::int16_t>(r.top + dv);
    r.bottom = static_cast<std::int16_t>(r.bottom + dv);
    r.left = static_cast<std::int16_t>(r.left + dh);
    r.right = static_cast<std::int16_t>(r.right + dh);
    return r;
}

std::int16_t LegWinClamp16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, 0, 32000));
}

// A layer whose legend the window shows: themed, shown at the map's zoom,
// its legend switched on.
bool LegWinShowsLayer(const LayerRec* layer, const MapWinRec* map) {
    return layer && layer->theme && LayerVisibleAtZoom(layer, map->content) && ThmLegendOnFlag(layer->theme);
}

MapWinRec* LegWinSourceMap(const LegendWinRecord* rec) {
    return rec && rec->source && IsWindowOfKind(rec->source, kWinKindMap) ? MapWinFromWindow(rec->source)
                                                                          : nullptr;
}

// A graph the program draws itself: its legend is the window's.
GraphRec* LegWinSourceGraph(const LegendWinRecord* rec) {
    return rec && rec->source && IsWindowOfKind(rec->source, kWinKindGraph) && GraphWinIsBuiltIn(rec->source)
               ? GraphFromWindow(rec->source)
               : nullptr;
}

// A window whose legends a legend window may show.
bool LegWinCanShow(PwlWindow* source) {
    return IsWindowOfKind(source, kWinKindMap) ||
           (IsWindowOfKind(source, kWinKindGraph) && GraphWinIsBuiltIn(source));
}

// The text shown without legends, in the window font; its line's leading and ascent.
void LegWinNoneMetrics(PwlWindow* w, std::int32_t* width, std::int32_t* leading, std::int32_t* ascent,
                       std::int32_t* descent) {
    FontStyle font{};
    FontWindowDefault(&font);
    FontSelect(w, &font);
    DrawFontMetrics(w, leading, ascent, descent);
    const char* text = LoadResString(kStrLegendNoneShown);
    *width = DrawTextWidth(w, text, static_cast<std::int32_t>(std::strlen(text)));
}

struct LegWinPlaced {
    std::int32_t count;
    std::int16_t height, width;
    std::int32_t widest;
};

// The layout of the record as it stands, without storing it.
LegWinPlaced LegWinMeasure(PwlWindow* w, const LegendWinRecord* rec, LegendPlacement* placements) {
    LegWinPlaced p{};
    std::int32_t height = PointsToPixelsY(4), width = 0;
    if (MapWinRec* map = LegWinSourceMap(rec)) {
        int examined = 0;
        for (LayerRec* l = map->content->layers.first; l && examined < kLegendWinMaxLegends;
             l = l->next, ++examined) {
            if (!LegWinShowsLayer(l, map)) continue;
            ThmLegendTheme theme{};
            ThmLegendEntry* entries = nullptr;
            if (!ThmLegendThemeFromTheme(l->theme, &theme, &entries)) continue;
            std::int16_t size[2] = {};
            ThmLegendColumns columns{};
            std::int32_t rowWidth = 0;
            ThmLegendLayout(w, &theme, size, &columns, &rowWidth, 1.0);
            std::free(entries);
            height += size[0];
            width = std::max<std::int32_t>(width, size[1]);
            p.widest = std::max(p.widest, rowWidth);
            if (placements) placements[p.count] = LegendPlacement{LegWinClamp16(height), l};
            ++p.count;
        }
    }
    bool graph = false;
    if (GraphRec* g = LegWinSourceGraph(rec)) {
        GraphLegendBox box{};
        GraphLegendMeasure(w, &box, g);
        width = box.width;
        height = box.height;
        graph = true;
    }
    if (p.count == 0 && !graph) {
        std::int32_t textWidth = 0, leading = 0, ascent = 0, descent = 0;
        LegWinNoneMetrics(w, &textWidth, &leading, &ascent, &descent);
        width = textWidth + 8;
        height = leading + ascent + descent + 8;
    }
    p.height = LegWinClamp16(height);
    p.width = LegWinClamp16(width);
    return p;
}

// An attached window takes its content's size, kept inside its source; a
// free one fits its scroll ranges to it.
void LegWinFitContent(PwlWindow* w, LegendWinRecord* rec) {
    if (!rec->attached) {
        WinScrollFromView(w, &rec->scroll);
        return;
    }
    PwlRect now{};
    pwl_win_get_placed_client_rect(w, &now);
    PwlRect want = now;
    want.right = static_cast<std::int16_t>(want.left + rec->scroll.contentWidth);
    want.bottom = static_cast<std::int16_t>(want.top + rec->scroll.contentHeight);
    if (want.right == now.right && want.bottom == now.bottom) return;
    LegendWinClampToParent(w, &want);
    pwl_win_move(w, &want);
    WinScrollFromView(w, &rec->scroll);
    if (rec->source) NotifyWindowChanged(rec->source);
}

// Scroll positions back to the top, measured again, the size or scroll ranges
// fitted and, when shown, repainted.
void LegWinRelayout(PwlWindow* w, LegendWinRecord* rec) {
    rec->scroll.v = rec->scroll.h = 0;
    LegendWinLayout(w, rec);
    LegWinFitContent(w, rec);
    if (rec->scroll.shown) WinInvalidateRect(w, nullptr);
}

void LegWinAdopt(PwlWindow* w, LegendWinRecord* rec, PwlWindow* source) {
    rec->source = source;
    // Closing the source reaches the window as its dependant.
    WinDependentAdd(1, w, source, 0);
}

// Whether some map window other than `leaving` is open.
bool LegWinOtherMapExists(PwlWindow* leaving) {
    for (int i = 0; WindowRec* r = WinRegistryAt(i); ++i)
        if (r->kind == kWinKindMap && r->window != leaving) return true;
    return false;
}

// The floating legend floats: a map brought to the front, or grown to fill
// the frame, stays under it. The toolkit stacks a window it maximises only
// after telling it of its new size, so the legend rises once that is done.
std::int32_t gLegendRaiseTimer = 0;

void LegWinRaiseNow(PwlWindow* w) {
    if (w == gLegendFloat && FloatWinIsShown(w) && w->native && pwl_native_driver())
        pwl_native_driver()->raise_window(w->native);
}

void LegWinFloatOver(PwlWindow* w) {
    if (w != gLegendFloat || !FloatWinIsShown(w)) return;
    LegWinRaiseNow(w);
    if (!gLegendRaiseTimer) gLegendRaiseTimer = pwl_timer_create(w, 0);
}

void LegWinUpdate(PwlWindow* w, LegendWinRecord* rec, PwlWindow* source, int change) {
    switch (change) {
        case 0:
            if (rec->source == source) {
                LegWinAdopt(w, rec, nullptr);
                LegWinRelayout(w, rec);
            }
            // With no map left to show (and no graph with a legend) the floating window goes.
            if (!LegWinOtherMapExists(source) && !AnyGraphWithLegend()) FloatWinShow(w, 0, nullptr);
            return;
        case 1:
            if (!rec->source && LegWinCanShow(source)) LegWinAdopt(w, rec, source);
            if (rec->source == source) LegWinRelayout(w, rec);
            return;
        case 2:
            if (LegWinCanShow(source) && rec->source != source) {
                LegWinAdopt(w, rec, source);
                LegWinRelayout(w, rec);
            }
            LegWinFloatOver(w);
            return;
        case 3:
            if (!rec->source && LegWinCanShow(source)) {
                LegWinAdopt(w, rec, source);
                LegWinRelayout(w, rec);
            }
            if (rec->source == source && rec->scroll.shown) WinInvalidateRect(w, nullptr);
            return;
        case 4:
            LegWinFloatOver(w);
            // The source was resized: an attached window stays inside it.
            if (rec->attached && rec->source == source) {
                PwlRect r{};
                pwl_win_get_placed_client_rect(w, &r);
                if (LegendWinClampToParent(w, &r)) {
                    pwl_win_move(w, &r);
                    NotifyWindowChanged(source);
                }
            }
            return;
        default:
            return;
    }
}

// A change of the source map (its view, layers, styles) may show or hide
// legends by zoom: the window is laid out again only when what it shows changed.
void LegWinSourceChanged(PwlWindow* w, LegendWinRecord* rec) {
    // A map's own legend not titled by the user is named after the map, as the map is named now.
    if (const WindowRec* own = WinGetRecord(w);
        own && w != gLegendFloat && !own->explicitTitle && rec->source) {
        char title[100];
        WinGetTitle(kWinKindLegend, rec->source, title, sizeof title);
        if (std::strncmp(title, own->title, sizeof title) != 0) WinSetBaseTitle(w, title);
    }
    LegendPlacement now[kLegendWinMaxLegends];
    const LegWinPlaced p = LegWinMeasure(w, rec, now);
    bool same = p.count == rec->legendCount && p.height == rec->scroll.contentHeight &&
                p.width == rec->scroll.contentWidth;
    for (std::int32_t i = 0; same && i < p.count; ++i)
        same = now[i].layer == rec->placements[i].layer && now[i].bottom == rec->placements[i].bottom;
    if (same) {
        if (rec->scroll.shown) WinInvalidateRect(w, nullptr);
        return;
    }
    LegWinRelayout(w, rec);
}

bool LegWinIsBound(PwlWindow* w) {
    for (const LegWinBound& b : gLegendBound)
        if (b.window == w) return true;
    return false;
}

// The press, moves and release of a drag of an attached window.
void LegWinMouse(PwlWindow* window, LegendWinRecord* rec, const PwlEvent* event) {
    if (!rec->attached) return;
    const std::int16_t v = event->mouse.v, h = event->mouse.h;
    switch (event->kind) {
        case kPwlEvMouseDown:
            if (event->mouse.shift || event->mouse.control) return;
            gLegendDrag = LegWinDrag{};
            gLegendDrag.on = true;
            gLegendDrag.v = v;
            gLegendDrag.h = h;
            // The press on the screen: its point in the window, which has not
            // moved yet (the pointer itself may be further on by now).
            {
                std::int16_t origin[2] = {};
                WinGetOriginSize(window, origin, nullptr);
                gLegendDrag.screenX = origin[1] + h;
                gLegendDrag.screenY = origin[0] + v;
            }
            pwl_win_get_placed_client_rect(window, &gLegendDrag.start);
            WinUpdateNow(window);
            MouseCaptureSet(window);
            return;
        case kPwlEvMouseMove: {
            if (!gLegendDrag.on) return;
            int x = 0, y = 0;
            pwl_native_driver()->cursor_pos(&x, &y);
            LegWinMoveTo(window, rec,
                         LegWinShifted(gLegendDrag.start, x - gLegendDrag.screenX, y - gLegendDrag.screenY));
            return;
        }
        case kPwlEvMouseUp: {
            if (!gLegendDrag.on) return;
            // From the pointer on the screen, as the moves: the release's own
            // point was taken against where the window stood when it was
            // queued, and the moves before it may have shifted the window since.
            int x = 0, y = 0;
            pwl_native_driver()->cursor_pos(&x, &y);
            LegWinMoveTo(window, rec,
                         LegWinShifted(gLegendDrag.start, x - gLegendDrag.screenX, y - gLegendDrag.screenY));
            MouseCaptureRelease();
            gLegendDrag.on = false;
            if (rec->source) NotifyWindowChanged(rec->source);
            return;
        }
        default:
            return;
    }
}

void LegWinPassOn(PwlWindow* window, PwlEvent* event) {
    PwlWindow* front = GetFrontWindow();
    if (front && front != window)
        DispatchWindowEvent(front, event);
    else
        DefaultWindowEventHandler(nullptr, event, nullptr);
}

}  // namespace

PwlWindow* LegendWinCreate(const PwlRect* position) {
    if (gLegendFloat) return gLegendFloat;
    auto* rec = new (std::nothrow) LegendWinRecord{};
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
    PwlWindow* w =
        WinCreate(WinScrollingDocument(&where, LoadResString(kStrThemeLegendTitle), kWinKindLegend, rec));
    if (!w) {
        delete rec;
        return nullptr;
    }
    // Made hidden: the Info tool, the menus and the statements show it.
    WinShow(w, 0);
    gLegendFloat = w;
    gLegendFloatRec = rec;
    LegendWinLayout(w, rec);
    WinScrollFromView(w, &rec->scroll);
    return w;
}

PwlWindow* LegendWinCreateFor(const PwlRect* position, PwlWindow* source, int keepHidden) {
    auto* rec = new (std::nothrow) LegendWinRecord{};
    if (!rec) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    const std::intptr_t nextParent = GetLayerAttr10051();
    const bool attached = source && pwl_win_is_valid(source) && nextParent &&
                          nextParent == reinterpret_cast<std::intptr_t>(pwl_win_native_of(source));
    PwlRect where{};
    if (position) {
        where = *position;
    } else if (attached) {
        where = PwlRect{0, 0, 88, 250};
    } else {
        PwlRect area = WinFloatPlacementArea();
        DlgFitOnScreen(&where, &area, 250, 88, 4);
    }
    const int frame = attached ? 0 : 1;
    PwlWindow* w = WinCreate({.rect = &where,
                              .title = LoadResString(kStrThemeLegendTitle),
                              .layerType = kPwlTypeDocument,
                              .resizable = frame,
                              .vBar = frame,
                              .hBar = frame,
                              .closeBox = frame,
                              .parent = attached ? source : nullptr,
                              .kind = kWinKindLegend,
                              .kindData = rec});
    // The parent was for this one document.
    if (attached) SetLayerAttr10051(0);
    if (!w) {
        delete rec;
        return nullptr;
    }
    rec->attached = attached ? 1 : 0;
    gLegendBound.push_back(LegWinBound{w, rec});
    // The statements' "Legend" stays the floating window.
    if (gLegendFloat) WinRegisteredNotify(gLegendFloat, kWinKindLegend);
    WinScrollFromView(w, &rec->scroll);
    if (IsWindowOfKind(source, kWinKindMap)) {
        LegWinAdopt(w, rec, source);
    } else if (source) {
        // Closing it closes the legend all the same.
        WinDependentAdd(1, w, source, 0);
    }
    LegWinRelayout(w, rec);
    if (source) {
        char title[100];
        WinGetTitle(kWinKindLegend, source, title, sizeof title);
        WinSetBaseTitle(w, title);
    }
    if (!keepHidden) {
        FloatWinShow(w, 1, nullptr);
        WinRaise(w);
    }
    return w;
}

Flag16 WinHasLegendContent(PwlWindow* window) {
    if (IsWindowOfKind(window, kWinKindGraph)) return GraphWinIsBuiltIn(window);
    if (!IsWindowOfKind(window, kWinKindMap)) return 0;
    MapWinRec* map = MapWinFromWindow(window);
    if (!map) return 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next)
        if (l->theme && ThmLegendOnFlag(l->theme)) return 1;
    return 0;
}

int LegendWinsOfSource(PwlWindow* source, PwlWindow** out, int size) {
    int n = 0;
    for (const LegWinBound& b : gLegendBound)
        if (source && b.rec->source == source && n < size) out[n++] = b.window;
    return n;
}

Flag16 LegendWinsWriteOfSource(PwlWindow* source, int flags, std::string* out) {
    std::vector<WsThemeLegendRec> legends;
    for (const LegWinBound& b : gLegendBound) {
        if (!source || b.rec->source != source || !pwl_win_is_valid(b.window)) continue;
        WsThemeLegendRec w;
        w.docked = b.rec->attached != 0;
        w.shown = WinIsShown(b.window) != 0;
        WsWindowPlacement(b.window, &w.placement.left, &w.placement.top, &w.placement.width,
                          &w.placement.height);
        w.placement.sizeState = WinGetSizeState(b.window);
        legends.push_back(w);
    }
    return WsWriteCartLegends(legends, (flags & kWsSingle) ? 1 : 0, out);
}

LegendWinRecord* LegendWinRecordOf(PwlWindow* window) {
    if (window && window == gLegendFloat) return gLegendFloatRec;
    for (const LegWinBound& b : gLegendBound)
        if (b.window == window) return b.rec;
    return nullptr;
}

Flag16 LegendWinClampToParent(PwlWindow* window, PwlRect* rect) {
    PwlWindow* parent = pwl_win_is_valid(window) ? pwl_win_get_parent(window) : nullptr;
    if (!rect || !pwl_win_is_valid(parent)) return 0;
    PwlRect area{};
    pwl_win_get_client_rect(parent, &area);
    Flag16 moved = 0;
    auto shift = [&](int dv, int dh) {
        rect->top = static_cast<std::int16_t>(rect->top + dv);
        rect->bottom = static_cast<std::int16_t>(rect->bottom + dv);
        rect->left = static_cast<std::int16_t>(rect->left + dh);
        rect->right = static_cast<std::int16_t>(rect->right + dh);
        moved = 1;
    };
    if (rect->bottom > area.bottom) shift(area.bottom - rect->bottom, 0);
    if (rect->right > area.right) shift(0, area.right - rect->right);
    if (rect->top < area.top) shift(area.top - rect->top, 0);
    if (rect->left < area.left) shift(0, area.left - rect->left);
    rect->right = std::min(rect->right, area.right);
    rect->bottom = std::min(rect->bottom, area.bottom);
    return moved;
}

void LegendWinRelease(PwlWindow* window) {
    for (std::size_t i = 0; i < gLegendBound.size(); ++i) {
        if (gLegendBound[i].window != window) continue;
        delete gLegendBound[i].rec;
        gLegendBound.erase(gLegendBound.begin() + static_cast<std::ptrdiff_t>(i));
        if (gLegendDrag.on) gLegendDrag.on = false;
        return;
    }
}

PwlWindow* LegendWinFloating() {
    return gLegendFloat;
}

LegendWinRecord* LegendWinFloatingRecord() {
    return gLegendFloatRec;
}

void LegendWinFree() {
    for (const LegWinBound& b : gLegendBound) delete b.rec;
    gLegendBound.clear();
    delete gLegendFloatRec;
    gLegendFloatRec = nullptr;
    gLegendFloat = nullptr;
    if (gLegendRaiseTimer) pwl_timer_kill(gLegendRaiseTimer);
    gLegendRaiseTimer = 0;
}

void LegendWinNotify(PwlWindow* source, int change) {
    if (gLegendFloat && gLegendFloatRec && pwl_win_is_valid(gLegendFloat))
        LegWinUpdate(gLegendFloat, gLegendFloatRec, source, change);
    if (change == 1 || change == 3 || change == 4) {
        // The bound windows hear of their sources' changes too; a copy, as a
        // window may go while it is told.
        const std::vector<LegWinBound> bound = gLegendBound;
        for (const LegWinBound& b : bound)
            if (LegWinIsBound(b.window) && pwl_win_is_valid(b.window))
                LegWinUpdate(b.window, b.rec, source, change);
    }
    // What frames the source's legends (a layout) draws them again.
    if (change != 0 && source && pwl_win_is_valid(source)) NotifyWindowKind13(source);
}

void LegendWinLayout(PwlWindow* w, LegendWinRecord* rec) {
    if (!w || !rec) return;
    const LegWinPlaced p = LegWinMeasure(w, rec, rec->placements);
    rec->legendCount = p.count > kLegendWinMaxLegends ? kLegendWinMaxLegends : p.count;
    rec->widestRow = p.widest;
    rec->scroll.contentHeight = p.height;
    rec->scroll.contentWidth = p.width;
}

void LegendWinPaint(PwlWindow* w, LegendWinRecord* rec, const CoordTransform* t, int exporting) {
    if (!w || !rec) return;
    if (!t) t = XformIdentity();
    const std::int32_t v = exporting ? 0 : rec->scroll.v, h = exporting ? 0 : rec->scroll.h;
    if (!exporting) {
        // The whole client, under the scroll bars too, then drawing within the content only.
        PwlRect client{};
        WinGetRawClientRect(w, &client);
        WinFillRectSolid(w, &client, 0xFFFFFF);
        PwlRect view{};
        WinGetClientRect(w, &view);
        const IntRect content{0, 0, std::min<int>(rec->scroll.contentWidth, view.right - view.left),
                              std::min<int>(rec->scroll.contentHeight, view.bottom - view.top)};
        WinClipToMapRect(w, &content, t);
    }
    if (rec->attached) {
        // Framed, black on white, around the content.
        const IntRect frame{0, 0, rec->scroll.contentWidth, rec->scroll.contentHeight};
        DrawSetPenValues(w, 1, 2, 0);
        const DrawBrushRec white{2, 0xFFFFFF, 0xFFFFFF, 1};
        DrawSetBrushRecord(w, &white);
        DrawRectMapped(w, &frame, t);
    }
    bool drawn = false;
    if (MapWinRec* map = LegWinSourceMap(rec)) {
        ThmLegendRecord legend{};
        legend.scrollH = h;
        legend.boxWidth = rec->scroll.contentWidth;
        legend.boxHeight = rec->scroll.contentHeight;
        legend.widestContent = rec->widestRow;
        IntPoint at{0, -v};
        const double scale = ObjStyleScale(w) > 0 ? ObjStyleScale(w) : 1.0;
        for (LayerRec* l = map->content->layers.first; l; l = l->next) {
            if (!LegWinShowsLayer(l, map)) continue;
            ThmLegendTheme theme{};
            ThmLegendEntry* entries = nullptr;
            if (!ThmLegendThemeFromTheme(l->theme, &theme, &entries)) continue;
            at.x = 0;
            drawn = ThmLegendDraw(w, &theme, &legend, &at, t, scale) || drawn;
            std::free(entries);
        }
        rec->widestRow = std::max(rec->widestRow, legend.widestContent);
    } else if (GraphRec* g = LegWinSourceGraph(rec)) {
        const GraphLegendBox box{rec->scroll.contentWidth, rec->scroll.contentHeight};
        std::int32_t y = -v;
        GraphDrawLegendItems(w, g, &box, &y, t);
        drawn = true;
    }
    if (!drawn) {
        std::int32_t width = 0, leading = 0, ascent = 0, descent = 0;
        LegWinNoneMetrics(w, &width, &leading, &ascent, &descent);
        const char* text = LoadResString(kStrLegendNoneShown);
        const IntPoint at{4 - h, leading + ascent + 4 - v};
        DrawTextAtMapPoint(w, &at, t, text, static_cast<std::int32_t>(std::strlen(text)));
    }
    if (!exporting) WinClipToMapRect(w, nullptr, nullptr);
}

Flag16 LegendWinMapToTarget(const IntRect* targetRect, PwlWindow* legendWindow,
                            const LegendWinRecord* legendRec, const IntPoint* tileOrigin,
                            CoordSysRec* legendSys, CoordSysRec* targetSys, CoordTransform* transform) {
    if (!targetRect || !legendRec || !legendSys || !targetSys || !transform) return 0;
    PwlWindow* source = legendRec->source;
    if (!pwl_win_is_valid(legendWindow) || !pwl_win_is_valid(source)) return 0;
    PwlPoint corner{0, 0};
    pwl_win_translate_points(legendWindow, source, &corner, 1);
    IntRect client{};
    MapWinClientRect(source, &client);
    const std::int64_t sw = client.x2 - client.x1, sh = client.y2 - client.y1;
    if (sw <= 0 || sh <= 0) return 0;
    // The corner keeps its share of the map's width and height; the legend its own size.
    const std::int64_t tw = targetRect->x2 - targetRect->x1, th = targetRect->y2 - targetRect->y1;
    std::int64_t x = targetRect->x1 + tw * (corner.h - client.x1) / sw;
    std::int64_t y = targetRect->y1 + th * (corner.v - client.y1) / sh;
    if (tileOrigin) {
        x -= tileOrigin->x;
        y -= tileOrigin->y;
    }
    const std::int32_t w = std::max<std::int32_t>(legendRec->scroll.contentWidth, 1);
    const std::int32_t h = std::max<std::int32_t>(legendRec->scroll.contentHeight, 1);
    const IntRect placed{static_cast<std::int32_t>(std::clamp<std::int64_t>(x, -1000000000, 1000000000)),
                         static_cast<std::int32_t>(std::clamp<std::int64_t>(y, -1000000000, 1000000000)), 0,
                         0};
    const IntRect device{placed.x1, placed.y1, placed.x1 + w, placed.y1 + h};
    // Legend coordinates run down from its top left corner, one a pixel.
    ProjParams params{};
    const DRect area{0, -static_cast<double>(h), static_cast<double>(w), 0};
    CSysInitForView(targetSys, 0, &params, &device, &area);
    CSysInitScaled(legendSys, 0, &params, 1, -1, 0, 0);
    MakeTransform(transform, legendSys, targetSys);
    return 1;
}

Flag16 LegendWinsRenderForKey(const IntPoint* tileOrigin, PwlWindow* key, PwlWindow* target,
                              const IntRect* targetRect) {
    if (!key || (target && !targetRect) || !WinHasLegendContent(key)) return 0;
    Flag16 count = 0;
    // A copy: painting may not change the list, but a window could go meanwhile.
    const std::vector<LegWinBound> bound = gLegendBound;
    for (const LegWinBound& b : bound) {
        // Only a legend inside its map is part of the map's picture.
        if (!b.rec || b.rec->source != key || !b.rec->attached || !pwl_win_is_valid(b.window)) continue;
        ++count;
        if (!target) continue;
        LegendWinRecord* out = new (std::nothrow) LegendWinRecord{};
        if (!out) return count;
        out->source = key;
        out->attached = b.rec->attached;
        // Laid out on the output, whose fonts may measure otherwise than the screen's.
        LegendWinLayout(target, out);
        CoordSysRec legendSys{}, targetSys{};
        CoordTransform t{};
        if (LegendWinMapToTarget(targetRect, b.window, out, tileOrigin, &legendSys, &targetSys, &t))
            LegendWinPaint(target, out, &t, 1);
        delete out;
    }
    return count;
}

double LegendWinSourceScale(const LegendWinRecord* rec) {
    if (!rec || !rec->attached) return 0;
    const MapWinRec* map = LegWinSourceMap(rec);
    return map ? map->content->styleScale : 0;
}

void LegendWinTransform(CoordTransform* out, const LegendWinRecord* rec) {
    if (!out) return;
    const double factor = LegendWinSourceScale(rec);
    const std::int32_t w = rec ? rec->scroll.contentWidth : 0, h = rec ? rec->scroll.contentHeight : 0;
    if (!(factor > 0) || factor == 1 || w <= 0 || h <= 0) {
        XformInitIdentity(out);
        return;
    }
    // The content's own pixels, a factor fewer, spread over its place on the
    // window: pens, symbols and text come out as large as the map draws them.
    const IntRect device{0, 0, w, h};
    ProjParams params{};
    const DRect area{0, -h / factor, w / factor, 0};
    CoordSysRec legendSys{}, targetSys{};
    CSysInitForView(&targetSys, 0, &params, &device, &area);
    CSysInitScaled(&legendSys, 0, &params, 1, -1, 0, 0);
    MakeTransform(out, &legendSys, &targetSys);
}

Flag16 LegendWinExport(PwlWindow* window, PwlWindow* device) {
    LegendWinRecord* rec = LegendWinRecordOf(window);
    if (!rec || !device) return 0;
    UserBreakPending(1);
    LegendWinRecord* copy = new (std::nothrow) LegendWinRecord(*rec);
    if (!copy) return 0;
    // Laid out on the output, whose fonts may measure otherwise than the screen's.
    LegendWinLayout(device, copy);
    LegendWinPaint(device, copy, nullptr, 1);
    delete copy;
    return 1;
}

void LegendEntryEdit(PwlWindow*, LegendWinRecord* rec, int v) {
    // A source without legends has nothing whose properties could change.
    if (!WinHasLegendContent(rec->source)) {
        ReportError(kSevError, kMsgLegendNothingToModify);
    } else if (GraphRec* g = LegWinSourceGraph(rec)) {
        GraphLegendDialog(rec->source, g);
    } else if (IsWindowOfKind(rec->source, kWinKindMap)) {
        // The content is drawn enlarged as the map draws its styles.
        const double factor = LegendWinSourceScale(rec);
        LayerRec* layer = LegendWinLayerAt(rec, factor > 0 ? static_cast<int>(v / factor) : v);
        if (auto dialog = MapWinGetHooks()->themeProperties; layer && dialog) dialog(rec->source, layer);
    }
}

LayerRec* LegendWinLayerAt(const LegendWinRecord* rec, int v) {
    if (!rec || rec->legendCount <= 0) return nullptr;
    for (std::int32_t i = 0; i < rec->legendCount; ++i)
        if (rec->placements[i].bottom >= v) return rec->placements[i].layer;
    return rec->placements[rec->legendCount - 1].layer;
}

void LegendWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* rec = static_cast<LegendWinRecord*>(record);
    if (!rec || !event) return;
    switch (event->kind) {
        case kPwlEvSize:
            WinScrollFromView(window, &rec->scroll);
            return;
        case kPwlEvFocus:
            // The statements' "Legend" stays the floating window.
            if (window != gLegendFloat && gLegendFloat) WinRegisteredNotify(gLegendFloat, kWinKindLegend);
            return;
        case kPwlEvUpdate: {
            // Smooth, as the map draws the legends it holds.
            const DrawScreenScope smooth(window);
            CoordTransform t{};
            LegendWinTransform(&t, rec);
            LegendWinPaint(window, rec, &t, 0);
            return;
        }
        case kPwlEvClose:
            if (window == gLegendFloat)
                FloatWinShow(window, 0, nullptr);
            else
                CloseDocumentWindow(window);
            return;
        case kPwlEvMouseDown:
        case kPwlEvMouseUp:
        case kPwlEvMouseMove:
            LegWinMouse(window, rec, event);
            return;
        case kPwlEvMouseDouble: {
            const WindowRec* r = WinGetRecord(window);
            if (WinIsBusyKind(window) || (r && r->readOnly)) return;
            LegendEntryEdit(window, rec, event->mouse.v + rec->scroll.v);
            ErrFlush(1);
            return;
        }
        case kPwlEvVScroll:
        case kPwlEvHScroll:
            WinScrollByEvent(window, event, &rec->scroll);
            return;
        case kPwlEvTimer:
            if (gLegendRaiseTimer && event->timer.id == gLegendRaiseTimer) {
                pwl_timer_kill(gLegendRaiseTimer);
                gLegendRaiseTimer = 0;
                LegWinRaiseNow(window);
            }
            return;
        case kEvNotify: {
            NotifyEvent* n = EventNotify(event);
            if (!n) return;
            if (n->code == kNotifyPrintSettings && (!n->sender || n->sender == window)) {
                LegWinRelayout(window, rec);
            } else if (n->code == kNotifyWindowClosing && window != gLegendFloat) {
                // A bound window goes with its source; its record goes with it.
                CloseDocumentWindow(window);
            } else if (n->code == kNotifyWindowClosing && n->sender && n->sender == rec->source) {
                LegWinUpdate(window, rec, rec->source, 0);
            } else if (n->code == kNotifyWindowChanged && n->sender && n->sender == rec->source) {
                LegWinSourceChanged(window, rec);
            } else if (n->code == kNotifyFloatShown) {
                if (window == gLegendFloat) MenuCheckCommand(kLegendCmdShow, n->row ? 1 : 0);
                // Shown again: what changed while it was hidden is drawn now.
                if (n->row) LegWinRelayout(window, rec);
            }
            return;
        }
        case kEvCommand:
        case kPwlEvChar:
            LegWinPassOn(window, event);
            return;
        default:
            return;
    }
}
