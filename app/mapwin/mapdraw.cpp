/*
 * Takes shapes in data coordinates through a CoordTransform into view coordinates, compares them
 * there with the device range, and hands 16-bit window points to the drawing primitives. Point
 * arrays pass through MapPointsToDevice, which drops, converts or clips them into buffers kept
 * with the window; the next call for that window overwrites the result, so it must be drawn or
 * copied first. Regions with holes have their rings joined into one polygon for the fill and are
 * outlined ring by ring afterwards. Pen and brush are window state, which callers select before
 * drawing.
 */
#include "mapwin/mapdraw.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "coordsys/xform.h"
#include "core/utils.h"
#include "draw/drawdev.h"
#include "draw/drawstate.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "geometry/drawsvc.h"
#include "geometry/objwalk.h"
#include "geometry/rectclip.h"

namespace {

// A joined polygon of 8191 points still goes out whole; at 8192 FillRegionGroup quarters its clip
// rectangle and tries each part.
constexpr std::int32_t kRegionFillSplit = 8192;

// Point buffers kept with the window drawn on, grown as needed: a map
// object's points in view coordinates (the caller's stay untouched), in
// window points (sized from the clipper's count), and one region group's
// rings joined for a fill.
struct DrawPointScratch {
    std::vector<IntPoint> view;
    std::vector<PwlPoint> device;
    std::vector<PwlPoint> group;
};

DrawPointScratch& DrawPointScratchOf(PwlWindow* w) {
    return DrawStateExtraOf<DrawPointScratch>(w);
}

// The buffer only grows here, so it can hold old points past count; its users must go by the count
// and not by view.size().
bool ViewPoints(DrawPointScratch& b, const IntPoint* points, std::int32_t count, const CoordTransform* t) {
    std::vector<IntPoint>& view = b.view;
    if (view.size() < static_cast<std::size_t>(count)) view.resize(static_cast<std::size_t>(count));
    return XformDataToViewPoints(t, points, view.data(), static_cast<std::uint32_t>(count)) != 0;
}

// Works on what ViewPoints left in the view buffer, so that call must come first with the same
// count. *count goes in as the number of view points and comes out as the number of device points,
// 0 when nothing is left or the second run fails as well.
Flag16 ClipViewToDevice(DrawPointScratch& b, const IntRect* range, std::int32_t* count) {
    std::vector<IntPoint>& view = b.view;
    std::vector<PwlPoint>& device = b.device;
    std::int32_t n = *count;
    // Clipping can add points where lines cross the range, so the first guess is generous: 100
    // points get room for 208.
    std::size_t want = static_cast<std::size_t>(n) * 2 + 8;
    if (device.size() < want) device.resize(want);
    std::int32_t got = n;
    if (!ClipPolyline(view.data(), device.data(), range, &got, static_cast<std::int32_t>(device.size()), 0,
                      1)) {
        // The clip needed more room than the first guess: size the buffer for
        // the count it reported and run again.
        device.resize(static_cast<std::size_t>(got));
        // The clipper reads its input count from the variable it reports through, so n has to be
        // put back before the second run.
        got = n;
        if (!ClipPolyline(view.data(), device.data(), range, &got, static_cast<std::int32_t>(device.size()),
                          0, 1)) {
            *count = 0;
            return 0;
        }
    }
    *count = got;
    return got != 0;
}

bool FullRange(const IntRect* range) {
    return range->x1 < kWinCoordMin || range->y1 < kWinCoordMin || range->x2 > kWinCoordMaxScreen ||
           range->y2 > kWinCoordMaxScreen;
}

void SetStylePen(PwlWindow* w, const MapDrawStyle* s) {
    DrawSetPen(w, &s->pen);
}

const DrawBrushRec kHollowBrush = {1, 0, 0xFFFFFF, 0};

struct RingInfo {
    const IntPoint* nodes;
    std::int32_t count;
    IntRect bounds;
};

// Fills one outer ring, rings[0], and its holes inside clip. The rings are clipped and joined into
// one polygon; if that has too many points, the function calls itself for the four quarters of
// clip, where fewer points survive the clipping. Returns 0 when the outer ring does not reach into
// clip.
Flag16 FillRegionGroup(PwlWindow* w, const RingInfo* rings, int n, const CoordTransform* t, PwlRect clip,
                       int depth) {
    IntRect range{clip.left, clip.top, clip.right, clip.bottom};
    // Without a hollow pen the joining lines between rings and the edges of the clip parts would
    // show as strokes.
    DrawSetHollowPen(w);
    std::vector<PwlPoint>& group = DrawPointScratchOf(w).group;
    group.clear();
    PwlPoint outerFirst{};
    for (int i = 0; i < n; ++i) {
        std::int32_t c = rings[i].count;
        PwlPoint* dev = nullptr;
        if (MapPointsToDevice(w, &range, &c, rings[i].nodes, &dev, &rings[i].bounds, t) && c > 3) {
            if (i == 0) outerFirst = dev[0];
            // The points must be copied now, since dev points into the window's device buffer,
            // which the next ring overwrites.
            group.insert(group.end(), dev, dev + c);
            // Going back to the outer ring's first point after each hole makes the way out and the
            // way back the same line when the hole ends where it began, so the bridge encloses no
            // area.
            if (i > 0) group.push_back(outerFirst);
        } else if (i == 0) {
            return 0;  // the outer ring is gone
        }
    }
    if (static_cast<std::int32_t>(group.size()) < kRegionFillSplit) {
        if (!group.empty()) DrawPolygon(w, group.data(), static_cast<std::int32_t>(group.size()));
        return 1;
    }
    if (depth > 24) return 1;  // a rectangle that cannot be cut further
    PwlPoint c;
    WRectCenter(&clip, &c);
    // A PwlRect is ordered top, left, bottom, right. For a clip of {0, 0, 100, 200} with its
    // centre at v 50, h 100, the second quarter is {0, 100, 50, 200}.
    const PwlRect q[4] = {{clip.top, clip.left, c.v, c.h},
                          {clip.top, c.h, c.v, clip.right},
                          {c.v, clip.left, clip.bottom, c.h},
                          {c.v, c.h, clip.bottom, clip.right}};
    for (const PwlRect& r : q) {
        // A quarter equal to the whole clip would recurse without getting smaller, and an empty
        // one has nothing to fill.
        if (std::memcmp(&r, &clip, sizeof r) == 0 || r.top >= r.bottom || r.left >= r.right) continue;
        FillRegionGroup(w, rings, n, t, r, depth + 1);
    }
    return 1;
}

// Fill and outline are separate passes: the fill uses the brush already selected in the window,
// the outline the style's pen. Afterwards the window has the style's brush, and a hollow pen if
// the style's pen has pattern 1.
void DrawRegionGroup(PwlWindow* w, const RingInfo* rings, int n, const CoordTransform* t,
                     const MapDrawStyle* style) {
    const IntRect* range = MapDeviceRange(t);
    IntRect vb;
    XformDataToViewRect(t, &rings[0].bounds, &vb);
    RectNormalize(&vb);
    // Starting from the region's own box, when it fits, spares quarters that hold no part of the
    // region.
    IntRect clipRect = RectIsInside(&vb, range) ? vb : *range;
    PwlRect clip;
    RectToWindowRect(&clipRect, &clip, 1);
    FillRegionGroup(w, rings, n, t, clip, 0);
    if (style->pen.pattern != 1) {
        SetStylePen(w, style);
        DrawSetBrushRecord(w, &kHollowBrush);
        // Each ring is clipped again on its own against the full device range, so the outline
        // follows neither the bridges nor the quarter edges of the fill.
        for (int i = 0; i < n; ++i) {
            std::int32_t c = rings[i].count;
            PwlPoint* dev = nullptr;
            if (MapPointsToDevice(w, nullptr, &c, rings[i].nodes, &dev, &rings[i].bounds, t) && c > 1)
                DrawPolygon(w, dev, c);
        }
        DrawSetBrushRecord(w, &style->brush);
    }
}

// Draws with whatever pen and brush the window has at the moment.
void DrawRing(PwlWindow* w, const RingInfo& r, const CoordTransform* t) {
    std::int32_t c = r.count;
    PwlPoint* dev = nullptr;
    if (MapPointsToDevice(w, nullptr, &c, r.nodes, &dev, &r.bounds, t)) DrawPolygon(w, dev, c);
}

PwlPoint WinPoint(const IntPoint* p, const CoordTransform* t) {
    PwlPoint out{};
    XformDataToWindowPoints(t, p, &out, 1);
    return out;
}

}  // namespace

const IntRect* MapDeviceRange(const CoordTransform* t) {
    return t && (t->flags & kXformOutputRange) ? &kMapDeviceRangeOutput : &kMapDeviceRangeScreen;
}

MapDrawStyle MapDrawStyleFrom(const PenStyle* pen, const BrushStyle* brush) {
    MapDrawStyle s{};
    s.pen = *pen;
    s.brush = DrawBrushRecOf(brush);
    return s;
}

Flag16 MapPointsToDevice(PwlWindow* w, const IntRect* range, std::int32_t* count, const IntPoint* points,
                         PwlPoint** out, const IntRect* bounds, const CoordTransform* t) {
    DrawPointScratch& b = DrawPointScratchOf(w);
    if (!range) range = MapDeviceRange(t);
    std::int32_t n = *count;
    if (n <= 0 || !points) {
        *count = 0;
        return 0;
    }
    // With the screen range of -4000 to 12000, a box lying at 100 to 900 is converted without
    // clipping, one at 11000 to 13000 goes on to the clipper, and one at 13000 to 14000 is dropped
    // before a single point is transformed.
    if (bounds) {
        IntRect vb;
        XformDataToViewRect(t, bounds, &vb);
        // The transform can turn an axis over, which swaps the corners; the overlap and inside
        // tests need them in order.
        RectNormalize(&vb);
        if (!RectsOverlap(&vb, range)) {
            *count = 0;
            return 0;
        }
        if (RectIsInside(&vb, range)) {
            if (!ViewPoints(b, points, n, t)) return *count = 0, 0;
            if (b.device.size() < static_cast<std::size_t>(n)) b.device.resize(static_cast<std::size_t>(n));
            int got = 0;
            IntPointsToWindowPoints(b.view.data(), b.device.data(), n, &got, FullRange(range) ? 1 : 0);
            *count = got;
            *out = b.device.data();
            return got != 0;
        }
    }
    if (!ViewPoints(b, points, n, t)) return *count = 0, 0;
    Flag16 ok = ClipViewToDevice(b, range, count);
    *out = b.device.data();
    return ok;
}

// The point is the top left corner of the marker, which extends right and down by size. On a
// surface with a positive scale factor the size is multiplied, so 5 at a factor of 3 becomes 15.
void DrawMarkerMapped(PwlWindow* w, const IntPoint* point, const CoordTransform* t, int square, int size) {
    PwlPoint p = WinPoint(point, t);
    std::int32_t scale = DrawSurfaceOf(w).scaleFactor;
    if (scale > 0) size *= scale;
    PwlRect r{p.v, p.h, static_cast<std::int16_t>(RoundToShort(static_cast<double>(p.v) + size)),
              static_cast<std::int16_t>(RoundToShort(static_cast<double>(p.h) + size))};
    if (square)
        DrawRectangle(w, &r);
    else
        DrawOval(w, &r);
}

void DrawRectMapped(PwlWindow* w, const IntRect* rect, const CoordTransform* t) {
    PwlRect r;
    XformDataToWindowRect(t, rect, &r);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left > r.right) std::swap(r.left, r.right);
    DrawRectangle(w, &r);
}

void DrawMoveToMapPoint(PwlWindow* w, const IntPoint* point, const CoordTransform* t) {
    DrawMoveTo(w, WinPoint(point, t));
}

void DrawLineToMapPoint(PwlWindow* w, const IntPoint* point, const CoordTransform* t) {
    DrawLineTo(w, WinPoint(point, t));
}

void DrawLineMapped(PwlWindow* w, const IntPoint* a, const IntPoint* b, const CoordTransform* t) {
    IntPoint in[2] = {*a, *b}, v[2];
    XformDataToViewPoints(t, in, v, 2);
    // Clipping comes before the narrowing to 16 bits. Both ends then lie within the device range,
    // at most 28000, so the casts below lose nothing and the line keeps its direction.
    if (!ClipSegmentToRect(&v[0], &v[1], MapDeviceRange(t))) return;
    DrawMoveTo(w, PwlPoint{static_cast<std::int16_t>(v[0].y), static_cast<std::int16_t>(v[0].x)});
    DrawLineTo(w, PwlPoint{static_cast<std::int16_t>(v[1].y), static_cast<std::int16_t>(v[1].x)});
}

void DrawPolygonMapped(PwlWindow* w, const IntPoint* points, const IntRect* bounds, const CoordTransform* t,
                       std::int32_t count) {
    PwlPoint* dev = nullptr;
    if (MapPointsToDevice(w, nullptr, &count, points, &dev, bounds, t)) DrawPolygon(w, dev, count);
}

// Sections are read in runs: an outer ring with holeCount n is followed by its n holes. The window
// must already have the style's pen and brush selected, since rings without holes are drawn with
// the current ones.
void DrawRegionMapped(PwlWindow* w, MapObject* region, const CoordTransform* t, const MapDrawStyle* style) {
    std::int32_t sections = ObjSectionCount(region);
    if (sections <= 0) return;
    bool wasLocked = (region->flags & kObjFlagSectionsLocked) != 0;
    SectionRec* table = ObjLockSections(region, 1);
    if (!table) return;
    std::vector<RingInfo> rings;
    for (std::int32_t s = 0; s < sections;) {
        int holes = table[s].holeCount;
        if (holes < 0) holes = 0;
        // A hole count that runs past the table is not followed: with 5 sections, 2 holes at
        // section 3 would need section 5, so the ring is drawn alone and the walk goes on by one.
        if (holes == 0 || s + holes >= sections) {
            DrawRing(w, RingInfo{SectionNodes(&table[s]), table[s].nodeCount, table[s].bounds}, t);
            ++s;
            continue;
        }
        rings.clear();
        for (int i = 0; i <= holes; ++i)
            rings.push_back(
                RingInfo{SectionNodes(&table[s + i]), table[s + i].nodeCount, table[s + i].bounds});
        if (style->brush.pattern == 1) {
            for (const RingInfo& r : rings) DrawRing(w, r, t);
        } else {
            // Output devices fill with the alternate rule too, so holes stay
            // empty without bridges.
            DrawRegionGroup(w, rings.data(), static_cast<int>(rings.size()), t, style);
        }
        s += holes + 1;
    }
    // The ring records point at nodes of the locked table, so the unlock waits until all drawing
    // is done; the last argument tells whether the sections were unlocked on entry.
    ObjUnlockSections(region, table, wasLocked ? 0 : 1);
}

void DrawRoundRectMapped(PwlWindow* w, const IntRect* rect, std::int32_t cw, std::int32_t ch,
                         const CoordTransform* t) {
    PwlRect r;
    XformDataToWindowRect(t, rect, &r);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left > r.right) std::swap(r.left, r.right);
    // The distances come out negative where the transform turns an axis over, while the corner
    // size needs the plain length.
    int dw = XformDataDistXToView(cw, t), dh = XformDataDistYToView(ch, t);
    DrawRoundedRect(w, &r, dw < 0 ? -dw : dw, dh < 0 ? -dh : dh);
}

void DrawTextAtMapPoint(PwlWindow* w, const IntPoint* point, const CoordTransform* t, const char* text,
                        std::int32_t length) {
    PwlPoint p = WinPoint(point, t);
    DrawTextAt(w, p.h, p.v, text, length);
}

void DrawGraphTextAt(PwlWindow* w, const IntPoint* point, const CoordTransform* t, const char* text,
                     std::int32_t spacing, std::int32_t maximum) {
    PwlPoint p = WinPoint(point, t);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    std::int32_t v = p.v;
    for (std::int32_t i = 0; text && text[i] && i < maximum; ++i) {
        std::int32_t width = DrawTextWidth(w, text + i, 1);
        DrawTextAt(w, p.h - width / 2, v, text + i, 1);
        // With ascent 10, descent 3 and spacing 2, characters starting at v 100 follow at 115 and
        // 130. The leading is not part of the step.
        v += ascent + descent + spacing;
    }
}

void DrawArcSegmentMapped(PwlWindow* w, const IntRect* rect, const IntPoint* start, const IntPoint* end,
                          const CoordTransform* t, int noCircle) {
    PwlRect r;
    XformDataToWindowRect(t, rect, &r);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left > r.right) std::swap(r.left, r.right);
    PwlPoint s = WinPoint(start, t), e = WinPoint(end, t);
    const DrawDevice* d = DrawDev();
    // The comparison is made in window points, so two different map points that land on the same
    // pixel also count as equal and take the full circle path.
    if (s.v != e.v || s.h != e.h) {
        std::int16_t r4[4] = {r.top, r.left, r.bottom, r.right};
        d->pie(w, r4, s.h, s.v, e.h, e.v);
        return;
    }
    if (noCircle) return;
    DrawDevPen kept;
    d->getPen(w, &kept);
    DrawDevPen solid = kept;
    // A pen of pattern 1 is kept as it is; other patterns are replaced for the circle and its
    // radius. The pen read above is put back at the end.
    if (solid.pattern != 1) {
        solid.pattern = 2;
        solid.style = 0;
    }
    d->setPen(w, &solid);
    DrawOval(w, &r);
    DrawMoveTo(w, PwlPoint{static_cast<std::int16_t>((r.top + r.bottom) / 2),
                           static_cast<std::int16_t>((r.left + r.right) / 2)});
    DrawLineTo(w, s);
    d->setPen(w, &kept);
}

void DrawEllipseMapped(PwlWindow* w, const IntRect* rect, const CoordTransform* t,
                       const MapDrawStyle* style) {
    IntRect v;
    XformDataToViewRect(t, rect, &v);
    RectNormalize(&v);
    const IntRect* range = MapDeviceRange(t);
    if (RectIsInside(&v, range)) {
        PwlRect r;
        RectToWindowRect(&v, &r, 1);
        DrawOval(w, &r);
        return;
    }
    if (!RectsOverlap(&v, range)) return;
    MemHandle h = 0;
    MapObject* e = nullptr;
    if (!NewMapObject(&h, &e, kObjEllipse, 0)) return;
    // The temporary ellipse gets view coordinates as its bounds, which is why the region made from
    // it is drawn below with the identity transform.
    e->bounds = v;
    MemHandle region = ObjToPolylineOrRegion(e, 1);
    FreeMapObject(&h);
    if (!region) return;
    auto* ro = static_cast<MapObject*>(DerefHandle(region));
    if (ro) DrawRegionMapped(w, ro, XformIdentity(), style);
    FreeMapObject(&region);
}

void DrawPolylineSections(PwlWindow* w, MapObject* o, const CoordTransform* t) {
    bool smooth = (o->u.poly.flags & kPolySmooth) != 0;
    std::int32_t sections = ObjSectionCount(o);
    bool wasLocked = (o->flags & kObjFlagSectionsLocked) != 0;
    SectionRec* table = ObjLockSections(o, 1);
    if (!table) return;
    for (std::int32_t s = 0; s < sections; ++s) {
        std::int32_t c = table[s].nodeCount;
        PwlPoint* dev = nullptr;
        if (!MapPointsToDevice(w, nullptr, &c, SectionNodes(&table[s]), &dev, &table[s].bounds, t)) continue;
        // Smoothing works on the clipped device points, not on the map nodes.
        if (smooth)
            DrawCurve(w, dev, c);
        else
            DrawOpenPolyline(w, dev, c);
    }
    ObjUnlockSections(o, table, wasLocked ? 0 : 1);
}
