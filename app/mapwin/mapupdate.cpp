// What follows a change of a map's layers or size, and small text helpers.
#include "mapwin/mapupdate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "coordsys/xform.h"
#include "core/basics.h"
#include "core/errors.h"
#include "frame/dispatch.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "tables/tablerec.h"

namespace {
// Brings a map window back in step after its layers, size or shown extent have changed.
// MapWinLayersChanged runs the whole sequence: bounds, title, registered tables, transforms,
// perhaps the view, and last the redraw or a note of it for later. The zoom and resize functions
// work out a rectangle or a centre and hand it to the view functions. Title and table list both
// pass over layers whose table is closed; a layer's name here is its table's alias, cut to 42
// characters, or empty for a closed table. The text, unit and geometry helpers at the end stand on
// their own.
std::string LayerTitleName(const LayerRec* l) {
    return LayerTableStillOpen(l) ? std::string(l->table->alias).substr(0, 42) : std::string();
}
}  // namespace

void MapWinUpdateTitle(MapWinRec* map) {
    PwlWindow* window = map ? map->window : nullptr;
    // A window with a title of its own keeps it, whatever the layers do.
    if (!map || MapSysHasOwnTitle(window)) return;
    const LayerRec* lastLayer = map->content->layers.last;
    std::string last = LayerTitleName(lastLayer);
    // Room for the names before the last one. The cap of 28 keeps the limit at 2 or more; without
    // it a long name would make the unsigned subtraction wrap round. A last name of 6 characters
    // leaves 24.
    std::size_t limit = 30 - std::min<std::size_t>(last.size(), 28);
    std::string text;
    std::size_t cut = 0;
    const LayerRec* l = map->content->layers.first;
    for (; l; l = l->next) {
        // Tested before a name is added, so the text can run over by one name; `cut` remembers
        // where that name began.
        if (text.size() > limit) break;
        if (l->themeNumber) continue;
        cut = text.size();
        if (!text.empty()) text += ",";
        text += LayerTitleName(l);
    }
    // A layer left over means the list was too long. With Counties, Highways, Railways and Rivers
    // the limit is 24; the text reaches 26 after Railways, is cut back to 17 and ends as
    // "Counties,Highways,...,Rivers". If only one name was added it stays whole, and the dots
    // appear only when a layer between it and the last was passed over.
    if (l) {
        if (cut) {
            text.resize(cut);
            text += ",...";
        } else if (l != lastLayer) {
            text += ",...";
        }
        text += ",";
        text += last;
    }
    if (window) MapSysSetMapTitle(window, text.c_str());
}

Flag16 MapWinRegisterTables(MapWinRec* map) {
    PwlWindow* window = map ? map->window : nullptr;
    std::vector<TableRec*> tables;
    int n = 0;
    // The count moves on in the loop's step, so layers with a closed table are counted although
    // their table is not listed.
    for (LayerRec* l = map->content->layers.first; l; l = l->next, ++n)
        if (LayerTableStillOpen(l)) tables.push_back(l->table);
    // The cosmetic and overlay tables are listed as shown but do not add to layerCount.
    if (LayerTableStillOpen(map->content->cosmeticLayer))
        tables.push_back(map->content->cosmeticLayer->table);
    if (LayerTableStillOpen(map->content->overlayLayer)) tables.push_back(map->content->overlayLayer->table);
    if (window) MapSysSetShownTables(window, tables);
    map->content->layerCount = static_cast<std::int16_t>(n);
    return 1;
}

void MapWinLayersChanged(MapWinRec* map, int depth, int noRedraw) {
    LayerListSetMap(&map->content->layers, map->content);
    MapWinComputeBounds(map, nullptr, 0);
    MapWinUpdateTitle(map);
    MapWinRegisterTables(map);
    MapWinRebuildTransforms(map);
    // Whether a web map is drawn decides a map's aspect in longitude and
    // latitude: a layer that comes or goes sets the view again by the rule.
    MapContent* content = map->content;
    // The middle of the present view, taken so that setting the view again keeps place and zoom
    // and changes only the aspect.
    const DPoint centre{(content->view.x1 + content->view.x2) / 2, (content->view.y1 + content->view.y2) / 2};
    double latitude = 0;
    if (map->window && content->zoom > 0 && MapWinLonLatAspectWanted(content, &centre, &latitude))
        MapWinSetViewByCenter(map, &centre, content->zoom, 0, 0);
    // Leaves before the suspended case too, so with noRedraw nothing is noted for later either.
    if (noRedraw) return;
    // A negative pendingLayer means nothing is waiting. Further changes add up: from -1 a depth of
    // 2 gives 2, and another change of depth 1 makes it 3.
    if (map->redrawSuspended)
        map->pendingLayer = map->pendingLayer < 0 ? depth : map->pendingLayer + depth;
    else
        MapWinRefreshOrRedraw(map, depth);
}

void MapWinResetDrawState(MapWinRec* map) {
    // Cleared first, so the font fields not set below are zero.
    std::memset(&map->content->captionFont, 0, sizeof map->content->captionFont);
    std::strcpy(map->content->captionFont.faceName, "Arial");
    map->content->captionFont.pointSize = 9;
    map->content->captionFont.style = 0x20;
    map->content->captionFont.backColour = 0xFFFFFF;
    // The text belongs to the map and must come from malloc. The pointer is nulled so that a
    // second reset frees nothing.
    std::free(map->captionText);
    map->captionText = nullptr;
}

std::int16_t MapWinDefaultUnits(const MapDefaultUnitsArgs* a) {
    constexpr std::int16_t kSquareKilometre = 15;
    // Each output is optional, but with none asked for the result is 0 and not an area unit.
    if (!a || (!a->xyUnit && !a->distanceUnit && !a->areaUnit)) return 0;
    std::int16_t units = CSysGetUnits(a->coordSys);
    std::int16_t dist, area;
    if (CSysGetType(a->coordSys) >= 1) {
        // Earth maps measure in the preferences' metric or US units.
        std::int16_t metric = 0;
        // The flag starts at 0, so miles and square miles are used unless the preference makes it
        // non-zero.
        PrefsGet(&metric, 4, 22, sizeof metric);
        dist = metric ? kUnitKilometre : kUnitMile;
        area = metric ? kSquareKilometre : static_cast<std::int16_t>(kUnitSquareMile);
    } else {
        dist = units;
        area = static_cast<std::int16_t>(UnitAreaUnit(units));
    }
    // The coordinate unit is the coordinate system's own in both cases; the metric preference
    // affects only distance and area.
    if (a->xyUnit) *a->xyUnit = units;
    if (a->distanceUnit) *a->distanceUnit = dist;
    if (a->areaUnit) *a->areaUnit = area;
    return area;
}

Flag16 MapWinZoomToLayerExtent(MapWinRec* map, LayerRec* layer, int redraw) {
    if (!map) return 0;
    DRect r{};
    bool any = false;
    // The extent of one layer's table joined in, in the map's coordinates;
    // unsaved rows count (the table's stored extent does not hold them yet).
    auto join = [&](LayerRec* l) {
        if (!l || !LayerTableStillOpen(l)) return;
        IntRect x{};
        if (!TableGetExtent(l->table, &x)) return;
        CoordSysRec cs{};
        LayerGetCoordSys(l, &cs);
        DRect e{};
        // In the map's own coordinate system the integer extent converts directly. Otherwise it
        // goes through longitude and latitude with its datum, and from there into the map's
        // system.
        if (CSysSameAs(&cs, &map->content->coordSys, 0)) {
            CSysIntRectToRawUnits(&x, &e, &cs);
        } else {
            DRect geo{};
            DatumRec datum{};
            CSysIntRectToGeoRect(&x, &geo, &datum, &cs);
            CSysNormalizeRectCorners(&geo, &map->content->coordSys);
            CSysGeoRectToRawRect(&geo, &datum, &e, &map->content->coordSys);
        }
        // A conversion can turn the corners round; the joining below relies on x1 <= x2 and y1 <=
        // y2.
        if (e.x1 > e.x2) std::swap(e.x1, e.x2);
        if (e.y1 > e.y2) std::swap(e.y1, e.y2);
        // The first extent replaces the zeroed rectangle. Joining it instead would pull the point
        // 0, 0 into every result.
        if (!any) {
            r = e;
            any = true;
            return;
        }
        r.x1 = std::min(r.x1, e.x1);
        r.y1 = std::min(r.y1, e.y1);
        r.x2 = std::max(r.x2, e.x2);
        r.y2 = std::max(r.y2, e.y2);
    };
    // A null layer means the whole map: all listed layers and the cosmetic one, but not the
    // overlay layer.
    if (layer) {
        join(layer);
    } else {
        for (LayerRec* l = map->content->layers.first; l; l = l->next) join(l);
        join(map->content->cosmeticLayer);
    }
    if (!any) return 0;
    // A single point has no extent to fit, so it is centred at the present zoom.
    if (r.x2 == r.x1 && r.y2 == r.y1) {
        DPoint c{r.x1, r.y1};
        return MapWinSetViewByCenter(map, &c, map->content->zoom, redraw, 1);
    }
    // A margin of a sixteenth on each side: an extent 160 wide gets 10 left and right and shows
    // 180.
    double dx = (r.x2 - r.x1) / 16, dy = (r.y2 - r.y1) / 16;
    DRect v{r.x1 - dx, r.y1 - dy, r.x2 + dx, r.y2 + dy};
    return MapWinSetView(map, &v, redraw, 1);
}

void MapWinOnSize(PwlEvent*, MapWinRec* map) {
    if (map->resizeKeepsZoom) {
        DPoint c{(map->content->view.x1 + map->content->view.x2) / 2,
                 (map->content->view.y1 + map->content->view.y2) / 2};
        MapWinSetViewByCenter(map, &c, map->content->zoom, 1, 0);
    } else {
        // Compared before MapViewSyncRect changes the view. If the saved view was the current one
        // it follows the new shape; a different saved view is left as it was.
        bool equal = map->content->view.x1 == map->content->savedView.x1 &&
                     map->content->view.x2 == map->content->savedView.x2 &&
                     map->content->view.y1 == map->content->savedView.y1 &&
                     map->content->view.y2 == map->content->savedView.y2;
        MapViewSyncRect(map->content, MapWinViewport(map));
        if (equal) map->content->savedView = map->content->view;
        MapWinRebuildTransforms(map);
    }
}

void MapWinClientSizeInUnits(const MapViewport& viewport, double* width, double* height) {
    const IntRect& c = viewport.device;
    const ScreenMetrics* m = FrameScreenMetrics();
    // Without usable screen metrics 96 pixels an inch are assumed, so 960 pixels give 10 inches.
    // The values are doubles, which keeps the fractions in the divisions below.
    double px = m && m->ppiX > 0 ? m->ppiX : 96, py = m && m->ppiY > 0 ? m->ppiY : 96;
    if (width) *width = (c.x2 - c.x1) / px;
    if (height) *height = (c.y2 - c.y1) / py;
}

// A difference of exactly 8 is not apart, 9 is. The 16-bit values widen to int before the
// subtraction, so far corners cannot overflow.
Flag16 WinPointsApart(const std::int16_t* a, const std::int16_t* b) {
    return std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 8;
}

std::int16_t SegmentAngleTenths(const IntPoint* points, const CoordTransform* transform) {
    DPoint p[2];
    XformDataToViewPointsD(transform, points, p, 2);
    // Ordered left to right, so both directions of a segment give the same angle and text along it
    // does not stand on its head.
    if (p[1].x < p[0].x) std::swap(p[0], p[1]);
    // Window y grows downwards, hence the minus sign. A segment falling to the right by 10 and 10
    // gives -450 and ends as 3150; one rising the same way gives 450.
    double dx = p[1].x - p[0].x, dy = -(p[1].y - p[0].y);
    if (dy == 0) return 0;
    // Points with equal x are not swapped, so a vertical segment gets one fixed angle. Two
    // identical points have already returned 0 above.
    if (dx == 0) return 2700;
    int a = static_cast<int>(std::lround(std::atan2(dy, dx) * 180 / 3.141592653589793 * 10)) % 3600;
    if (a < 0) a += 3600;
    return static_cast<std::int16_t>(a);
}

// Works in place, one character for one, so the length stays the same and a CR LF pair becomes two
// line feeds. A null text is passed over.
void StrCrToLf(char* text) {
    for (; text && *text; ++text)
        if (*text == '\r') *text = '\n';
}
