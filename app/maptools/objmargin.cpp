/*
 * Works out how many pixels around an object's geometry must be repainted when it changes. The
 * margin of the object's own drawing comes first, from its pen or symbol, and is then raised to at
 * least the room a selection handle needs, or a handle and an arrow together. The repaint converts
 * the bounds to window pixels and grows them by that margin on each side.
 */
#include "maptools/objmargin.h"

#include <algorithm>
#include <cmath>

#include "coordsys/xform.h"
#include "frame/dispatch.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objstyle.h"
#include "mapwin/maplayer.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapuisys.h"
#include "mapwin/symbol.h"

namespace {

// Widths given in points are converted at 72 points to the inch: 1.5 points at 96 pixels per inch
// make 2 pixels. 96 is also used when the screen metrics are absent or give no resolution.
int PenPixels(std::int16_t width) {
    if (PenWidthCodeIsPixels(width)) return width;
    const ScreenMetrics* m = FrameScreenMetrics();
    const int ppi = m && m->ppiX > 0 ? m->ppiX : 96;
    return static_cast<int>(std::lround(PenWidthCodeToPoints(width) * ppi / 72.0));
}

bool IsShapeKind(int kind) {
    return (kind >= kObjLine && kind <= kObjEllipse) || kind == kObjMultipoint || kind == kObjCollection;
}

// A collection calls this again for each part it has and keeps the largest width and height. A
// text without a label line keeps a margin of zero.
void OwnMargin(const MapObject* o, std::int32_t* w, std::int32_t* h) {
    *w = *h = 0;
    switch (o->kind) {
        case kObjPoint:
        case kObjMultipoint: {
            std::int16_t hw = 0, hh = 0;
            SymbolHandleExtent(o->kind == kObjPoint ? &o->u.point.symbol : &o->u.multipoint.symbol, &hw, &hh);
            *w = hw;
            *h = hh;
            return;
        }
        case kObjText:
            if (ObjTextHasLabelLine(o)) *w = *h = PenPixels(o->pen.width);
            return;
        case kObjCollection:
            for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint})
                if (const MapObject* part = ObjCollPart(o, k)) {
                    std::int32_t pw = 0, ph = 0;
                    OwnMargin(part, &pw, &ph);
                    *w = std::max(*w, pw);
                    *h = std::max(*h, ph);
                }
            return;
        default:
            *w = *h = PenPixels(o->pen.width);
            return;
    }
}

}  // namespace

void ObjHandleMargin(const MapObject* o, std::int32_t* halfWidth, std::int32_t* halfHeight, int withArrows) {
    std::int32_t w = 0, h = 0;
    if (o) OwnMargin(o, &w, &h);
    const int e = HandleSizePixels();
    // Half a handle, rounded up, and one pixel more: a size of 6 gives 7 / 2 + 1 = 4.
    const std::int32_t f = (e + 1) / 2 + 1;
    if (o && withArrows && IsShapeKind(o->kind)) {
        // A direction arrow is three pixels and the pen wide.
        const int arrow = 3 + PenPixels(o->pen.width);
        // With f = 4 and a pen of 1 pixel the arrow is 4, 1.42 * 4 is cut to 5, and the reach is 4
        // + 5 + 1 = 10.
        const std::int32_t reach = f + static_cast<std::int32_t>(1.42 * arrow) + 1;
        w = std::max(w, reach);
        h = std::max(h, reach);
    }
    if (halfWidth) *halfWidth = std::max(w, f);
    if (halfHeight) *halfHeight = std::max(h, f);
}

void ObjReferencePoint(const MapObject* o, std::int32_t* halfWidth, std::int32_t* halfHeight) {
    ObjHandleMargin(o, halfWidth, halfHeight, 1);
}

void ObjInvalidateInWindow(PwlWindow* window, const MapObject* o, LayerRec* layer, TableRec*) {
    if (!window || !o || !layer) return;
    IntRect r{};
    XformDataToViewRect(&layer->mapTransform, &o->bounds, &r);
    // The transform may turn an axis round, and the margins below are subtracted from x1 and y1
    // and added to x2 and y2, so the edges must be in order first.
    RectNormalize(&r);
    std::int32_t hw = 0, hh = 0;
    ObjReferencePoint(o, &hw, &hh);
    MapUiInvalidateRect(window, r.x1 - hw, r.y1 - hh, r.x2 + hw + 1, r.y2 + hh + 1, 0);
}
