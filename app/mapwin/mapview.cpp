// The view of a map: set by rectangle, by centre and zoom, by a tool
// rectangle, by panning and from the previous view; the whole extent of the
// layers; the per-layer transforms rebuilt once per view change. A content
// on a viewport first, then the map window's own.
#include "mapwin/mapview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coordsys/units.h"
#include "coordsys/xform.h"
#include "core/errors.h"
#include "frame/dispatch.h"
#include "geometry/mapobject.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapscroll.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapuisys.h"
#include "mapwin/seamlesslayer.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

DRect Normalized(DRect r) {
    // Callers take x2 - x1 and y2 - y1 as sizes, so both pairs of edges are put in rising order
    // here. A NaN compares false and stays where it is, which is why callers that need finite
    // numbers test for them after this call.
    if (r.x1 > r.x2) std::swap(r.x1, r.x2);
    if (r.y1 > r.y2) std::swap(r.y1, r.y2);
    return r;
}

bool SameRect(const DRect& a, const DRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

bool Near7(double a, double b) {
    // The equality test settles two zeros, for which the relative limit below would also be zero.
    // The limit is 5e-8 of the larger magnitude: values near 100 match when they differ by up to
    // 0.000005. A zero matches only another zero.
    if (a == b) return true;
    double m = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= m * 5e-8;
}

// A layer table's rectangle (internal integers) in the map's raw units.
bool LayerRectInMap(const MapContent* rec, const CoordSysRec* cs, const IntRect* in, DRect* out) {
    DRect raw{};
    CSysIntRectToRawUnits(in, &raw, cs);
    // With the same system on both sides the raw rectangle is already in map units, so the trip
    // through longitude and latitude, with its rounding, is skipped.
    if (CSysSameAs(cs, &rec->coordSys, 0)) {
        *out = Normalized(raw);
        return true;
    }
    // Between two systems a rectangle may turn or skew, so its two opposite corners are not
    // enough. All four are converted and the smallest upright box around them is taken.
    DPoint p[4] = {{raw.x1, raw.y1}, {raw.x2, raw.y1}, {raw.x1, raw.y2}, {raw.x2, raw.y2}};
    CSysRawUnitsToLonLat(p, p, cs, 4);
    DatumRec datum{};
    CSysDatumOf(cs, &datum);
    CSysGeoToRawUnits(p, &datum, p, &rec->coordSys, 4);
    DRect r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const DPoint& q : p) {
        // One corner that cannot be projected spoils the whole box. The function then gives false
        // without touching *out, and MapViewComputeBounds leaves the layer out of the union.
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
        r.x1 = std::min(r.x1, q.x);
        r.y1 = std::min(r.y1, q.y);
        r.x2 = std::max(r.x2, q.x);
        r.y2 = std::max(r.y2, q.y);
    }
    *out = r;
    return true;
}

// The bounds of every object the table shows now, joined into `e`.
void ObjectsExtent(TableRec* table, IntRect* e) {
    SearchCursor cursor;
    // An all-zero rectangle stands for "nothing yet". The first object's bounds then replace it
    // instead of being joined to it, otherwise the point 0, 0 would be drawn into every extent
    // that starts empty.
    bool empty = e->x1 == 0 && e->y1 == 0 && e->x2 == 0 && e->y2 == 0;
    if (SearchCursorOpen(&cursor, table)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        while (SearchCursorNext(&cursor, 0, &o, nullptr)) {
            const IntRect& b = o.bounds;
            if (empty) {
                *e = b;
                empty = false;
            } else {
                *e = IntRect{std::min(e->x1, b.x1), std::min(e->y1, b.y1), std::max(e->x2, b.x2),
                             std::max(e->y2, b.y2)};
            }
            // Each object's data is freed and the object made blank again before the next fetch
            // fills it. The free after the loop covers whatever the last, failing fetch left in
            // it.
            ObjFreeData(&o);
            InitMapObject(&o, kObjNone);
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&cursor);
}

// Gives a rectangle with a zero side some area, so that it can serve as a view. It grows on every
// side by a tenth of the longer side, or by 1 when it is a point: 0 to 50 wide and 0 high becomes
// -5 to 55 by -5 to 5. A rectangle with two positive sides is left alone.
void Inflate(DRect* r) {
    double w = r->x2 - r->x1, h = r->y2 - r->y1;
    if (w > 0 && h > 0) return;
    double d = std::max(w, h) / 10;
    if (d == 0) d = 1.0;
    r->x1 -= d;
    r->y1 -= d;
    r->x2 += d;
    r->y2 += d;
}

}  // namespace

void MapWinClientRect(PwlWindow* window, IntRect* out) {
    int w = 0, h = 0;
    MapSysClientSize(window, &w, &h);
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
    *out = IntRect{0, 0, w, h};
}

// The inverse of MapWinMapToPixel, using the mapping held in the map's coordinate system. With a
// scale of 2 and an offset of 100, pixel 300 is map coordinate 100. Pixels are doubles because
// MapViewRecomputePrecision asks for half pixels and a zoom out asks for places outside the
// viewport.
void MapWinPixelToMap(const MapContent* rec, double h, double v, DPoint* out) {
    const CoordSysRec& c = rec->coordSys;
    out->x = (h - c.offsetX) / c.scaleX;
    out->y = (v - c.offsetY) / c.scaleY;
}

void MapWinMapToPixel(const MapContent* rec, const DPoint* point, double* h, double* v) {
    const CoordSysRec& c = rec->coordSys;
    *h = point->x * c.scaleX + c.offsetX;
    *v = point->y * c.scaleY + c.offsetY;
}

// Reads the view back from the mapping, so it has to run after the mapping is set and before
// anything that uses rec->view. Pixels count downwards, hence the bottom left and top right
// corners; Normalized covers a mapping whose axes run the other way.
void MapViewSyncRect(MapContent* rec, const MapViewport& viewport) {
    const IntRect& d = viewport.device;
    DPoint a{}, b{};
    MapWinPixelToMap(rec, d.x1, d.y2, &a);
    MapWinPixelToMap(rec, d.x2, d.y1, &b);
    rec->view = Normalized(DRect{a.x, a.y, b.x, b.y});
}

Flag16 MapWinClampZoom(const MapContent* rec, double* width) {
    double w = *width;
    // Infinity, NaN, zero and negative widths are refused with an error, and *width keeps its
    // value. Any other width is accepted, if need be moved to the nearer limit with a notice that
    // shows both numbers.
    if (!std::isfinite(w) || w <= 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", w);
        ReportError(kSevError, kMsgMapZoomInvalid, text);
        return 0;
    }
    // The limits are those of the view mapping: about a millimetre up to
    // beyond the earth's circumference, in the map's distance units.
    double lo = 0, hi = 0;
    UnitsConvert(&lo, rec->distanceUnits.unit, 0.001, 7);
    UnitsConvert(&hi, rec->distanceUnits.unit, 1e8, 7);
    // A map whose system is of type 0 gets fixed limits, taken as plain numbers in the distance
    // unit without conversion. A width of 5e12 there becomes 1e12.
    if (CSysGetType(&rec->coordSys) == 0) {
        lo = 1e-6;
        hi = 1e12;
    }
    double c = std::min(std::max(w, lo), hi);
    if (c != w) {
        char a[64], b[64];
        std::snprintf(a, sizeof a, "%g", w);
        std::snprintf(b, sizeof b, "%g", c);
        ReportError(kSevNotice, kMsgMapZoomClamped, a, b);
        *width = c;
    }
    return 1;
}

// Only tells which latitude is wanted; MapWinLonLatAspect is what changes the map. *latitude is
// not written on every path that gives 0, so a caller should set it beforehand and use it only
// after a 1.
Flag16 MapWinLonLatAspectWanted(const MapContent* rec, const DPoint* centre, double* latitude) {
    if (!rec || !centre || CSysGetType(&rec->coordSys) != 1) return 0;
    const CoordSysRec& cs = rec->coordSys;
    const bool registered = (cs.flags & kCSysRegAffine) || (cs.params.affineFlags & 1);
    if (MapWinCountVisibleWms(rec) > 0) {
        // A web-map image is drawn in plain degrees.
        *latitude = 0;
    } else if (!registered) {
        DPoint ll{};
        CSysRawUnitsToLonLat(centre, &ll, &cs, 1);
        if (!std::isfinite(ll.y)) return 0;
        *latitude = ll.y;
    } else {
        return 0;
    }
    // An exact comparison: a view that keeps its centre latitude gives 0 and the aspect is not
    // worked out again.
    return cs.params.params[0] != *latitude;
}

Flag16 MapWinLonLatAspect(MapContent* rec, std::int16_t* reinitialised, const DPoint* centre) {
    if (reinitialised) *reinitialised = 0;
    double latitude = 0;
    if (!MapWinLonLatAspectWanted(rec, centre, &latitude)) return 0;
    CoordSysRec& cs = rec->coordSys;
    // The aspect latitude and the factor the display keeps true at it.
    cs.params.params[0] = latitude;
    // The latitude is held within 80 degrees for the cosine only, which keeps the factor from
    // falling below about 0.17 near the poles; at latitude 60 it is 0.5. params[0] keeps the
    // unclamped latitude, because that is what MapWinLonLatAspectWanted compares with next time.
    cs.derived.value[0] = std::cos(std::clamp(latitude, -80.0, 80.0) * 3.14159265358979323846 / 180.0);
    return 1;
}

Flag16 MapViewSetRect(MapContent* rec, const MapViewport& viewport, const DRect* rect, int savePrevious,
                      int* viewsWereEqual) {
    if (viewsWereEqual) *viewsWereEqual = 0;
    if (!rec || !rect) return 0;
    DRect r = Normalized(*rect);
    if (!std::isfinite(r.x1) || !std::isfinite(r.y1) || !std::isfinite(r.x2) || !std::isfinite(r.y2))
        return 0;
    // Only a rectangle with no width and no height is widened here: the point 10, 20 becomes 9 to
    // 11 by 19 to 21. One with a single zero side goes on to the mapping as it is.
    if (r.x2 - r.x1 <= 0 && r.y2 - r.y1 <= 0) Inflate(&r);
    bool equal = false;
    // Either the view being left becomes the saved one, or it is noted whether the two were the
    // same. In the second case MapViewSettle moves the saved view along with the new one, so that
    // they stay equal. This must be read before the mapping changes.
    if (savePrevious)
        rec->savedView = rec->view;
    else
        equal = SameRect(rec->view, rec->savedView);
    DPoint centre{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
    // The aspect depends on the new centre's latitude and changes the coordinate system itself, so
    // it comes before the mapping is set in that system.
    MapWinLonLatAspect(rec, nullptr, &centre);
    CSysSetViewMapping(&rec->coordSys, &viewport.device, &r);
    if (viewsWereEqual) *viewsWereEqual = equal ? 1 : 0;
    return MapViewSettle(rec, viewport, equal);
}

Flag16 MapViewSetByCenter(MapContent* rec, const MapViewport& viewport, const DPoint* centre,
                          double zoomWidth, int savePrevious, int* viewsWereEqual) {
    if (viewsWereEqual) *viewsWereEqual = 0;
    if (!rec || !centre || !std::isfinite(centre->x) || !std::isfinite(centre->y)) return 0;
    // Comes before the saved view is touched, so a refused width changes neither view. Clamping
    // alters the local copy of the width, and the mapping below gets that clamped value.
    if (!MapWinClampZoom(rec, &zoomWidth)) return 0;
    bool equal = false;
    if (savePrevious)
        rec->savedView = rec->view;
    else
        equal = SameRect(rec->view, rec->savedView);
    MapWinLonLatAspect(rec, nullptr, centre);
    CSysSetViewByCenter(&rec->coordSys, &viewport.device, centre, zoomWidth, rec->distanceUnits.unit);
    if (viewsWereEqual) *viewsWereEqual = equal ? 1 : 0;
    return MapViewSettle(rec, viewport, equal);
}

Flag16 MapViewSetFromPixels(MapContent* rec, const MapViewport& viewport, const IntRect* pixelRect,
                            int zoomOut) {
    if (!rec || !pixelRect) return 0;
    const IntRect& c = viewport.device;
    double dl = std::min(pixelRect->x1, pixelRect->x2), dr = std::max(pixelRect->x1, pixelRect->x2);
    double dt = std::min(pixelRect->y1, pixelRect->y2), db = std::max(pixelRect->y1, pixelRect->y2);
    // A drag less than a pixel wide or high, such as a plain click, is refused before the saved
    // view is overwritten. It also keeps the divisions for zooming out away from zero.
    if (dr - dl < 1 || db - dt < 1) return 0;
    rec->savedView = rec->view;
    DPoint a{}, b{};
    DRect r{};
    if (zoomOut) {
        // The whole client area shrinks into the dragged rectangle.
        double sx = (c.x2 - c.x1) / (dr - dl), sy = (c.y2 - c.y1) / (db - dt);
        double nl = c.x1 - dl * sx, nt = c.y1 - dt * sy;
        double nr = nl + (c.x2 - c.x1) * sx, nb = nt + (c.y2 - c.y1) * sy;
        MapWinPixelToMap(rec, nl, nb, &a);
        MapWinPixelToMap(rec, nr, nt, &b);
    } else {
        MapWinPixelToMap(rec, dl, db, &a);
        MapWinPixelToMap(rec, dr, dt, &b);
    }
    // The corners above were converted with the mapping still in force. They must be map
    // coordinates by now, since the next calls change the aspect and the mapping and the same
    // pixels would then mean other places.
    r = Normalized(DRect{a.x, a.y, b.x, b.y});
    DPoint centre{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
    MapWinLonLatAspect(rec, nullptr, &centre);
    CSysSetViewMapping(&rec->coordSys, &c, &r);
    return MapViewSettle(rec, viewport, 0);
}

Flag16 MapViewCenterAt(MapContent* rec, const MapViewport& viewport, const DPoint* point) {
    if (!rec) return 0;
    return MapViewSetByCenter(rec, viewport, point, rec->zoom, 1);
}

namespace {

// The view's centre moved north and east by a distance.
bool PannedCentre(const MapContent* rec, double north, double east, std::int16_t unit, DPoint* out) {
    if (!rec) return false;
    DPoint c{(rec->view.x1 + rec->view.x2) / 2, (rec->view.y1 + rec->view.y2) / 2};
    // Degrees on a longitude/latitude map are already its coordinates and are simply added. Every
    // other pair of unit and system goes through a conversion below.
    if (unit == kUnitDegree && CSysGetType(&rec->coordSys) == 1) {
        c.x += east;
        c.y += north;
    } else {
        // Distances along the axes, in the system's own units at the centre.
        double f = CSysScaleFactorAtRaw(&rec->coordSys, &c);
        // Written as a negated test so that a NaN factor is caught too; the distance is then used
        // unscaled.
        if (!(f > 0)) f = 1;
        int sysUnit = CSysGetUnits(&rec->coordSys);
        double dx = 0, dy = 0;
        if (CSysGetType(&rec->coordSys) == 1) {
            // Degrees of longitude and latitude for a distance on the sphere.
            double km = 0;
            UnitsConvert(&km, 1, east, unit);
            // One degree along a meridian is 111.19 km, and along a parallel that times the cosine
            // of the latitude. At latitude 60, moving 111.19 km east is therefore 2 degrees of
            // longitude. The lower limit on the cosine keeps the division finite at the poles.
            dx = km / (111.19492664 * std::max(1e-9, std::cos(c.y * 3.141592653589793 / 180)));
            UnitsConvert(&km, 1, north, unit);
            dy = km / 111.19492664;
        } else {
            UnitsConvert(&dx, sysUnit, east, unit);
            UnitsConvert(&dy, sysUnit, north, unit);
            // The factor turns a distance on the ground into one on the map. MapWinViewWidth
            // divides by the same factor to go the other way, so the two must stay in step.
            dx *= f;
            dy *= f;
        }
        c.x += dx;
        c.y += dy;
    }
    *out = c;
    return true;
}

// The width in the map's distance units of `width` in `unit`, and the centre
// (given, or the view's).
void ZoomTarget(const MapContent* rec, double width, std::int16_t unit, const DPoint* centre, DPoint* c,
                double* w) {
    *c = centre ? *centre : DPoint{(rec->view.x1 + rec->view.x2) / 2, (rec->view.y1 + rec->view.y2) / 2};
    *w = width;
    // A width that is not a positive number is passed on unconverted, so that MapWinClampZoom
    // refuses it and reports the value the caller gave.
    if (std::isfinite(width) && width > 0) UnitsConvert(w, rec->distanceUnits.unit, width, unit);
}

// The zoom width in the map's distance units that shows mapValue across
// paperValue on a viewport as wide as this one on the screen.
bool ZoomForPaper(const MapContent* rec, const MapViewport& viewport, double paperValue,
                  std::int16_t paperUnit, double mapValue, std::int16_t mapUnit, double* width) {
    // The paper value is a divisor, so zero, negative and NaN values stop here. The map value is
    // not tested, as the width made from it goes through MapWinClampZoom later.
    if (!rec || !(paperValue > 0)) return false;
    double paper = 0, mapDist = 0;
    UnitsConvert(&paper, kUnitInch, paperValue, paperUnit);
    UnitsConvert(&mapDist, rec->distanceUnits.unit, mapValue, mapUnit);
    const IntRect& c = viewport.device;
    const ScreenMetrics* m = FrameScreenMetrics();
    double ppi = m && m->ppiX > 0 ? m->ppiX : 96;
    // A client area 960 pixels wide at 96 pixels per inch is 10 inches. For 1 inch to 10 miles on
    // a map measured in miles, the width is 10 * 10 / 1 = 100 miles. Without a usable screen
    // metric 96 is assumed.
    double clientInches = (c.x2 - c.x1) / ppi;
    *width = clientInches * mapDist / paper;
    return true;
}

}  // namespace

Flag16 MapViewPanBy(MapContent* rec, const MapViewport& viewport, double north, double east,
                    std::int16_t unit) {
    DPoint c{};
    if (!PannedCentre(rec, north, east, unit, &c)) return 0;
    return MapViewCenterAt(rec, viewport, &c);
}

Flag16 MapViewSetZoom(MapContent* rec, const MapViewport& viewport, double width, std::int16_t unit,
                      const DPoint* centre) {
    if (!rec) return 0;
    DPoint c{};
    double w = 0;
    ZoomTarget(rec, width, unit, centre, &c, &w);
    return MapViewSetByCenter(rec, viewport, &c, w, 1);
}

Flag16 MapViewSetZoomInUnits(MapContent* rec, const MapViewport& viewport, double paperValue,
                             std::int16_t paperUnit, double mapValue, std::int16_t mapUnit) {
    double width = 0;
    if (!ZoomForPaper(rec, viewport, paperValue, paperUnit, mapValue, mapUnit, &width)) return 0;
    // The width is already in the map's distance units, so that unit goes with it and the
    // conversion in ZoomTarget is from the unit to itself. ZoomForPaper has ruled out a null
    // content by this point.
    return MapViewSetZoom(rec, viewport, width, rec->distanceUnits.unit, nullptr);
}

// Saves the view it leaves, so a second call returns to it and the two views take turns.
Flag16 MapViewPrevious(MapContent* rec, const MapViewport& viewport) {
    if (!rec) return 0;
    DRect r = rec->savedView;
    return MapViewSetRect(rec, viewport, &r, 1);
}

// Compares with a tolerance, since a view read back from the mapping through floating-point
// arithmetic need not repeat the saved numbers to the last bit. SameRect is the exact test used
// while changing a view.
Flag16 MapWinViewIsSaved(const MapContent* rec) {
    return Near7(rec->view.x1, rec->savedView.x1) && Near7(rec->view.y1, rec->savedView.y1) &&
           Near7(rec->view.x2, rec->savedView.x2) && Near7(rec->view.y2, rec->savedView.y2);
}

Flag16 MapViewSettle(MapContent* rec, const MapViewport& viewport, int viewsWereEqual) {
    // The order matters: the rectangle is read from the new mapping first, the saved view can only
    // then be set equal to it, and the rebuild works out the zoom from that rectangle. settledZoom
    // is copied last, once the zoom is new.
    MapViewSyncRect(rec, viewport);
    if (viewsWereEqual) rec->savedView = rec->view;
    MapViewRebuildTransforms(rec, viewport);
    rec->settledZoom = rec->zoom;
    return 1;
}

void MapWinLayerTransform(const MapContent* rec, const LayerRec* layer, const CoordSysRec* viewSys,
                          CoordTransform* out) {
    CoordSysRec cs;
    LayerGetCoordSys(layer, &cs);
    // A cosmetic table without a system of its own takes the map's.
    if (layer == rec->cosmeticLayer &&
        (!layer->baseTable || layer->baseTable->mapPart.storageKind == 0 || !cs.forward || !cs.inverse))
        CSysCopyForView(&cs, viewSys, nullptr);
    MakeTransform(out, viewSys, &cs);
}

Flag16 MapViewRebuildTransforms(MapContent* rec, const MapViewport& viewport) {
    for (LayerRec* l = rec->layers.first; l; l = l->next)
        MapWinLayerTransform(rec, l, &rec->coordSys, &l->mapTransform);
    // The cosmetic and overlay layers hang on pointers of their own, either of which may be null,
    // and are handled apart from the list.
    if (rec->cosmeticLayer)
        MapWinLayerTransform(rec, rec->cosmeticLayer, &rec->coordSys, &rec->cosmeticLayer->mapTransform);
    if (rec->overlayLayer)
        MapWinLayerTransform(rec, rec->overlayLayer, &rec->coordSys, &rec->overlayLayer->mapTransform);
    MapViewRecomputePrecision(rec, viewport);
    MapViewComputeScale(rec, viewport);
    return 1;
}

namespace {

// Turns the size of half a pixel into the number of decimals worth showing: 0.01 gives 2, and 100
// gives -2, which for degrees is raised to -1. Sizes that are zero, negative or not finite give
// kNoDecimalLimit, as they have no usable logarithm.
std::int16_t DecimalsFor(double halfPixel, std::int16_t unit) {
    if (!(halfPixel > 0) || !std::isfinite(halfPixel)) return kNoDecimalLimit;
    int d = RoundAwayNearInt(-std::log10(halfPixel));
    if (unit == kUnitDegree && d < -1) d = -1;
    return static_cast<std::int16_t>(std::clamp(d, -50, 50));
}

}  // namespace

void MapViewRecomputePrecision(MapContent* rec, const MapViewport& viewport) {
    if (!rec) return;
    const IntRect& client = viewport.device;
    // A viewport without pixels leaves the decimals of the last view in place.
    if (client.x2 - client.x1 <= 0 || client.y2 - client.y1 <= 0) return;
    double h = (client.x1 + client.x2) / 2.0, v = (client.y1 + client.y2) / 2.0;
    // The two ends of one pixel across the centre, in the map's own units.
    DPoint ends[2];
    MapWinPixelToMap(rec, h, v - 0.5, &ends[0]);
    MapWinPixelToMap(rec, h, v + 0.5, &ends[1]);
    const std::int16_t raw = static_cast<std::int16_t>(CSysGetUnits(&rec->coordSys));
    DPoint shown[2] = {ends[0], ends[1]};
    // Coordinates shown in degrees need a real conversion to longitude and latitude; in other
    // units a change of unit on each axis is enough. The raw ends are kept apart from the shown
    // ones because the distance below is measured from them.
    if (rec->xyUnits.unit == kUnitDegree) {
        CSysRawUnitsToLonLat(ends, shown, &rec->coordSys, 2);
    } else {
        for (DPoint& p : shown) {
            UnitsConvert(&p.x, rec->xyUnits.unit, p.x, raw);
            UnitsConvert(&p.y, rec->xyUnits.unit, p.y, raw);
        }
    }
    rec->xyUnits.maxDecimals = DecimalsFor(PointDistance(&shown[0], &shown[1]) / 2, rec->xyUnits.unit);
    double miles =
        CSysDistance(&ends[0], &ends[1], &rec->coordSys, kUnitMile, raw, rec->distanceType, nullptr, 1) / 2;
    double distance = 0, area = 0;
    UnitsConvert(&distance, rec->distanceUnits.unit, miles, kUnitMile);
    // The area is that of a square half a pixel on each side, so it is much smaller as a number
    // than the distance: half a pixel of 0.01 mile gives 0.0001 square mile, and 4 decimals
    // instead of 2.
    UnitsConvert(&area, rec->areaUnits.unit, miles * miles, kUnitSquareMile);
    rec->distanceUnits.maxDecimals = DecimalsFor(distance, rec->distanceUnits.unit);
    rec->areaUnits.maxDecimals = DecimalsFor(area, rec->areaUnits.unit);
}

// The width on the ground, not on the map: the raw width is divided by the system's scale factor
// at the rectangle's centre. A raw width of 100000 with a factor of 1.25 stands for 80000. A
// factor that cannot be used counts as 1.
double MapWinViewWidth(const MapContent* rec, const DRect* rect) {
    DPoint c{(rect->x1 + rect->x2) / 2, (rect->y1 + rect->y2) / 2};
    double f = CSysScaleFactorAtRaw(&rec->coordSys, &c);
    if (!(f > 0) || !std::isfinite(f)) f = 1;
    double w = (rect->x2 - rect->x1) / f, out = w;
    UnitsConvert(&out, rec->distanceUnits.unit, w, CSysGetUnits(&rec->coordSys));
    return out;
}

void MapViewComputeScale(MapContent* rec, const MapViewport& viewport) {
    rec->zoom = MapWinViewWidth(rec, &rec->view);
    const IntRect& c = viewport.device;
    const ScreenMetrics* m = FrameScreenMetrics();
    double ppi = m && m->ppiX > 0 ? m->ppiX : 96;
    double inches = (c.x2 - c.x1) / ppi, paper = inches;
    UnitsConvert(&paper, kUnitInch, inches, kUnitInch);
    // Distance units per inch of screen: a zoom of 50 on a viewport 960 pixels wide at 96 pixels
    // per inch gives 5. A viewport without width gives 0 instead of a division by zero.
    rec->scale = paper > 0 ? rec->zoom / paper : 0;
}

// Goes through the layers once and collects three things: the union of their rectangles, the
// number of layers that hold objects, and the reference layer whose rectangle becomes the initial
// view. Layers whose table is closed or has no map part take no part in any of them.
std::int32_t MapViewComputeBounds(MapContent* rec, DRect* outRect, int systemBounds) {
    DRect all{};
    bool any = false;
    bool haveRef = false;
    // The reference layer's own stored bounds: the initial view of a new map.
    DRect stored{};
    bool haveStored = false;
    double refArea = 0;
    std::int32_t withObjects = 0;
    for (LayerRec* l = rec->layers.first; l; l = l->next) {
        const BaseTableRec* base = LayerTableStillOpen(l) ? l->baseTable : nullptr;
        if (!base || base->mapPart.storageKind == 0) continue;
        const MapPartRec& part = base->mapPart;
        // The stored objects' extent; objects of pending edits are not in it yet.
        IntRect e = part.extent;
        // Objects are read one by one only when the stored extent cannot be relied on alone. The
        // scan starts from the stored extent and joins to it, so it can widen that extent but not
        // shrink it.
        if (base->edit || (e.x1 == 0 && e.y1 == 0 && e.x2 == 0 && e.y2 == 0)) ObjectsExtent(l->table, &e);
        bool extentEmpty = e.x1 > e.x2 || e.y1 > e.y2 || (e.x1 == 0 && e.y1 == 0 && e.x2 == 0 && e.y2 == 0);
        DRect r{};
        bool ok;
        // Counted before the conversion to map units, so a layer with objects counts even when its
        // rectangle cannot be projected.
        if (!extentEmpty) ++withObjects;
        if (!extentEmpty && !systemBounds) {
            ok = LayerRectInMap(rec, &part.coordsys, &e, &r);
        } else {
            // A layer without objects, or any layer when systemBounds is set, stands in with the
            // whole space of its own system. That space is turned into internal integers first
            // because LayerRectInMap takes them.
            DRect b{};
            CSysGetBounds(&part.coordsys, &b, CSysGetUnits(&part.coordsys));
            IntRect ib{};
            CSysRawUnitsRectToInt(&b, &ib, &part.coordsys);
            ok = LayerRectInMap(rec, &part.coordsys, &ib, &r);
        }
        if (!ok) continue;
        if (!any) {
            all = r;
            any = true;
        } else {
            all.x1 = std::min(all.x1, r.x1);
            all.y1 = std::min(all.y1, r.y1);
            all.x2 = std::max(all.x2, r.x2);
            all.y2 = std::max(all.y2, r.y2);
        }
        double area = std::fabs((r.x2 - r.x1) * (r.y2 - r.y1));
        // The first layer is the reference until one with a smaller positive area comes along.
        // With areas 500, 0 and 200 the third is chosen; a first layer of area 0 gives way to any
        // later one that has an area.
        if (!haveRef || (area > 0 && (refArea == 0 || area < refArea))) {
            if (!haveRef || area > 0) {
                refArea = area;
                haveRef = true;
                // Follows the reference layer, not the layers in general: when a new reference
                // holds no objects this goes back to false, and the union becomes the initial
                // view.
                haveStored = !extentEmpty && !systemBounds;
                if (haveStored) stored = r;
            }
        }
    }
    // With no usable layer the map's own system supplies the bounds.
    if (!any) {
        CSysGetBounds(&rec->coordSys, &all, CSysGetUnits(&rec->coordSys));
    }
    Inflate(&all);
    // A question about system bounds ends here, so the content's wholeBounds stay as the layers'
    // objects last set them.
    if (systemBounds) {
        if (outRect) *outRect = all;
        return withObjects;
    }
    if (outRect) {
        // The initial view: what the reference layer (the smallest) holds, so an
        // empty layer counting with its whole coordinate space does not widen
        // it; the union when that layer holds nothing.
        if (haveStored) {
            Inflate(&stored);
            *outRect = stored;
        } else {
            *outRect = all;
        }
    }
    rec->wholeBounds = all;
    return withObjects;
}

void MapViewInit(MapContent* rec) {
    CoordSysRec cs;
    LayerGetCoordSys(rec->layers.first, &cs);
    CSysCopyForView(&rec->coordSys, &cs, nullptr);
}

namespace {
// Goes through longitude and latitude on a copy, so *p changes only when the result is finite.
// Both systems are needed here, which is why MapViewApplyRotation converts everything before it
// replaces the map's system.
bool ToSystem(const CoordSysRec* from, const CoordSysRec* to, DPoint* p) {
    DPoint q = *p;
    CSysRawUnitsToLonLat(&q, &q, from, 1);
    DatumRec datum{};
    CSysDatumOf(from, &datum);
    CSysGeoToRawUnits(&q, &datum, &q, to, 1);
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    *p = q;
    return true;
}
}  // namespace

Flag16 MapViewApplyRotation(MapContent* rec, const MapViewport& viewport, const CoordSysRec* newSystem) {
    if (!rec || !newSystem) return 0;
    CoordSysRec next;
    CSysCopyForView(&next, newSystem, nullptr);
    DPoint c{(rec->view.x1 + rec->view.x2) / 2, (rec->view.y1 + rec->view.y2) / 2};
    // Conversions that fail leave the map as it was.
    if (!ToSystem(&rec->coordSys, &next, &c)) return 0;
    DPoint corners[4] = {{rec->wholeBounds.x1, rec->wholeBounds.y1},
                         {rec->wholeBounds.x2, rec->wholeBounds.y1},
                         {rec->wholeBounds.x1, rec->wholeBounds.y2},
                         {rec->wholeBounds.x2, rec->wholeBounds.y2}};
    DRect whole{};
    bool wholeOk = true;
    for (int i = 0; i < 4 && wholeOk; ++i) {
        wholeOk = ToSystem(&rec->coordSys, &next, &corners[i]);
        if (!wholeOk) break;
        // The box starts at the first converted corner, so that the zeros it was declared with are
        // not joined into it.
        if (i == 0) whole = DRect{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
        whole.x1 = std::min(whole.x1, corners[i].x);
        whole.y1 = std::min(whole.y1, corners[i].y);
        whole.x2 = std::max(whole.x2, corners[i].x);
        whole.y2 = std::max(whole.y2, corners[i].y);
    }
    const DRect saved = rec->savedView;
    // An all-zero rectangle means that no view has been saved yet.
    bool savedSet = saved.x1 != 0 || saved.y1 != 0 || saved.x2 != 0 || saved.y2 != 0;
    DPoint sc{(saved.x1 + saved.x2) / 2, (saved.y1 + saved.y2) / 2};
    // Measured while the old system is still in place, because both the saved rectangle and the
    // scale factor belong to it.
    double savedWidth = MapWinViewWidth(rec, &saved);
    if (savedSet && !ToSystem(&rec->coordSys, &next, &sc)) savedSet = false;
    const double zoom = rec->zoom;
    rec->coordSys = next;
    if (wholeOk) rec->wholeBounds = whole;
    const IntRect& d = viewport.device;
    if (savedSet && savedWidth > 0) {
        // There is only one mapping, so the saved view is set on it for a moment, read back and
        // stored. The current view has to be set after that, since the last mapping set is the one
        // the map keeps.
        CSysSetViewByCenter(&rec->coordSys, &d, &sc, savedWidth, rec->distanceUnits.unit);
        MapViewSyncRect(rec, viewport);
        rec->savedView = rec->view;
    }
    CSysSetViewByCenter(&rec->coordSys, &d, &c, zoom, rec->distanceUnits.unit);
    MapViewSyncRect(rec, viewport);
    // Without a saved view that came across, the current view serves as the saved one, and no
    // rectangle of the old system is left there.
    if (!savedSet) rec->savedView = rec->view;
    MapViewRebuildTransforms(rec, viewport);
    rec->settledZoom = rec->zoom;
    return 1;
}

// ---- the map window -------------------------------------------------------------------

void MapWinViewShown(MapWinRec* rec, int redraw) {
    PwlWindow* window = rec ? rec->window : nullptr;
    MapContent* c = rec->content;
    MapWinUpdateScrollBars(rec);
    // The status bar shows the new zoom or scale.
    MapWinUpdateStatusBar(rec);
    // The sheets of seamless layers follow the view.
    if (window) MapWinOpenSeamless(c, MapWinViewport(rec));
    if (redraw) {
        if (c->cosmeticLayer) c->cosmeticLayer->drawnRowHint = -1;
        for (LayerRec* l = c->layers.first; l; l = l->next) l->drawnRowHint = -1;
        // While redraws are suspended only a note is left. The hints have been reset by then, so
        // the postponed drawing starts from the same state as an immediate one.
        if (rec->redrawSuspended)
            rec->pendingRedraw = 1;
        else if (window)
            MapWinInvalidate(rec);
    }
}

// For callers that have already changed the mapping themselves: it settles the content and then
// brings the window along, without setting a view.
Flag16 MapWinViewChanged(MapWinRec* rec, int redraw, int viewsWereEqual) {
    if (!rec) return 0;
    MapViewSettle(rec->content, MapWinViewport(rec), viewsWereEqual);
    MapWinViewShown(rec, redraw);
    return 1;
}

Flag16 MapWinSetView(MapWinRec* rec, const DRect* rect, int redraw, int savePrevious) {
    // The content changes first, and the window follows only if that succeeded. A refused
    // rectangle therefore leaves the scroll bars and the picture alone.
    if (!rec || !MapViewSetRect(rec->content, MapWinViewport(rec), rect, savePrevious)) return 0;
    MapWinViewShown(rec, redraw);
    return 1;
}

Flag16 MapWinSetViewByCenter(MapWinRec* rec, const DPoint* centre, double zoomWidth, int redraw,
                             int savePrevious) {
    if (!rec || !MapViewSetByCenter(rec->content, MapWinViewport(rec), centre, zoomWidth, savePrevious))
        return 0;
    MapWinViewShown(rec, redraw);
    return 1;
}

Flag16 MapWinSetViewFromTool(MapWinRec* rec, const IntRect* pixelRect, int tool) {
    if (!rec || !MapViewSetFromPixels(rec->content, MapWinViewport(rec), pixelRect, tool == 11 ? 1 : 0))
        return 0;
    MapWinViewShown(rec, 1);
    return 1;
}

Flag16 MapWinCenterAt(MapWinRec* rec, const DPoint* point, int) {
    if (!rec) return 0;
    // Keeps the zoom, saves the view it leaves and asks for a redraw. MapWinPanBy ends here, so
    // panning does the same.
    return MapWinSetViewByCenter(rec, point, rec->content->zoom, 1, 1);
}

Flag16 MapWinPanBy(MapWinRec* rec, double north, double east, std::int16_t unit, int recentre) {
    DPoint c{};
    if (!rec || !PannedCentre(rec->content, north, east, unit, &c)) return 0;
    return MapWinCenterAt(rec, &c, recentre);
}

Flag16 MapWinSetZoom(MapWinRec* rec, double width, std::int16_t unit, const DPoint* centre, int redraw) {
    if (!rec) return 0;
    DPoint c{};
    double w = 0;
    ZoomTarget(rec->content, width, unit, centre, &c, &w);
    return MapWinSetViewByCenter(rec, &c, w, redraw, 1);
}

Flag16 MapWinSetZoomInUnits(MapWinRec* rec, double paperValue, std::int16_t paperUnit, double mapValue,
                            std::int16_t mapUnit, int redraw) {
    double width = 0;
    if (!rec ||
        !ZoomForPaper(rec->content, MapWinViewport(rec), paperValue, paperUnit, mapValue, mapUnit, &width))
        return 0;
    return MapWinSetZoom(rec, width, rec->content->distanceUnits.unit, nullptr, redraw);
}

Flag16 MapWinPreviousView(MapWinRec* rec) {
    if (!rec) return 0;
    DRect r = rec->content->savedView;
    return MapWinSetView(rec, &r, 1, 1);
}

// Brings only the status bar up to date. Scroll bars, seamless sheets and the picture are not
// touched, unlike after MapWinViewShown.
Flag16 MapWinRebuildTransforms(MapWinRec* rec) {
    if (!rec) return 0;
    MapViewRebuildTransforms(rec->content, MapWinViewport(rec));
    MapWinUpdateStatusBar(rec);
    return 1;
}

Flag16 MapWinComputeScale(MapWinRec* rec) {
    if (!rec) return 0;
    MapViewComputeScale(rec->content, MapWinViewport(rec));
    MapWinUpdateStatusBar(rec);
    return 1;
}

std::int32_t MapWinComputeBounds(MapWinRec* rec, DRect* outRect, int systemBounds) {
    const std::int32_t withObjects = MapViewComputeBounds(rec->content, outRect, systemBounds);
    // A question about system bounds leaves the window's flag as it was.
    if (!systemBounds) rec->nothingToShow = withObjects == 0 ? 1 : 0;
    return withObjects;
}

Flag16 MapWinApplyRotation(MapWinRec* rec, const CoordSysRec* newSystem) {
    // When the centre cannot be converted the map keeps its system and 0 is returned. On success
    // the status bar is updated, but no redraw is asked for here.
    if (!rec || !MapViewApplyRotation(rec->content, MapWinViewport(rec), newSystem)) return 0;
    MapWinUpdateStatusBar(rec);
    return 1;
}

int LayerEvalAtRowOrPoint(LayerRec* layer, TableRec* table, std::int32_t row, const DPoint* point, char* out,
                          int size) {
    (void)point;  // only grid layers read a value at the point
    // Emptied before any test, so a caller that ignores the length still finds a valid, empty
    // string in the buffer.
    if (out && size > 0) out[0] = 0;
    if (!layer || !table || !out || size <= 0 || LayerIsGrid(layer) || !layer->labelState) return 0;
    MemHandle code = nullptr;
    // The table is acquired last among the conditions, so every earlier way out has nothing to
    // release, and the one ReleaseTable below matches it whether or not the row was found.
    if (!LayerGetLabelExpr(layer, table, &code) || !AcquireTable(table)) return 0;
    Flag16 made = 0;
    if (FetchRowByBaseRow(table, row))
        made = LabelStateEvalText(layer->labelState, table, out, static_cast<std::size_t>(size));
    ReleaseTable(table);
    // A failed evaluation may have written part of a text; it is cleared so that the length
    // returned is 0.
    if (!made) out[0] = 0;
    return static_cast<int>(std::strlen(out));
}

void WinClipToMapRect(PwlWindow* window, const IntRect* rect, const CoordTransform* transform) {
    if (!rect || !transform) {
        MapUiSetClip(window, nullptr);
        return;
    }
    PwlRect w{};
    // A rectangle the transform cannot bring to the window leaves the clip that was set before.
    if (!XformDataToWindowRect(transform, rect, &w)) return;
    // The clip is passed as top, left, bottom, right, while IntRect has x before y.
    const std::int16_t r[4] = {w.top, w.left, w.bottom, w.right};
    MapUiSetClip(window, r);
}
