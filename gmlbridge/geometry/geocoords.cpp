// What geometry objects do with coordinate systems: lengths, perimeters and
// areas in a unit (Cartesian in the system's coordinates, or on the sphere),
// buffers at a distance, transforms of every stored coordinate, and the
// rectangle of a rotated text.
#include <cmath>
#include <cstring>

#include "coordsys/sphericalarea.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/transform.h"
#include "gmlbridge/geometry/geobuffer.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "gmlbridge/geometry/geoprims.h"

namespace {
// Measures, buffers and transforms geometry through a coordinate system. The public measures first
// settle the mode with SettleMode, then sum over the stored sections; boxes and ellipses go
// through a temporary region from AsRegion, so one set of ring and segment routines serves them
// all. MakeBuffer turns a ground distance into integer x and y deltas and passes these to a
// builder chosen by type. TransformForward and TransformInverse share TransformWith, handing it
// three callbacks each, so a single switch over the types covers both directions. The text methods
// undo a rotation with UnrotatedText, in floating point.
constexpr std::int16_t kModeSpherical = 0, kModeCartesian = 1;

// The mode the system allows; false when it allows another and may not fix it.
bool SettleMode(const CoordSys* cs, std::uint32_t options, std::int16_t* mode) {
    // The mode is optional: a null pointer is checked as Cartesian, and nothing is written back
    // for it.
    std::int16_t m = mode ? *mode : kModeCartesian;
    bool spherical = false, cartesian = false;
    const bool fix = (options & kGeoMeasureFixMode) != 0;
    const bool allowed = cs->CheckDistanceType(&m, &spherical, &cartesian, fix);
    if (mode) *mode = m;
    // With kGeoMeasureFixMode the answer is true whatever the check returned, and the caller goes
    // on with the mode written back above. Without it a mode the system does not allow makes the
    // measures return 0.
    return allowed || fix;
}

// On the sphere unless the system is non-earth or the Cartesian mode is asked
// of a projected one.
bool Spherical(const CoordSys* cs, std::int16_t mode) {
    const std::int32_t type = cs->GetType();
    // Type 0 is planar in either mode and type 1 is spherical in either mode; for the other types
    // the mode decides.
    return type != 0 && (mode != kModeCartesian || type == 1);
}

// Area of one ring in unit, from the geographic or the planar coordinates of its nodes. The planar
// branch yields a magnitude whichever way the ring runs, so GetRegionArea can subtract holes
// without looking at their direction. A ring of fewer than two nodes gives 0 and leaves planar
// unwritten.
double RingArea(const GeoSection* s, const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                std::int16_t* planar) {
    const IntPoint* p = GeoSectionNodes(s);
    const std::int32_t n = s->nodeCount;
    if (n < 2) return 0.0;
    if (Spherical(cs, mode)) {
        if (planar) *planar = 0;
        IntPoint centre;
        // The middle of the ring's own bounds is the reference point of the spherical sum, so it
        // has to be converted to longitude and latitude before the first node is added.
        RectCenter(&s->bounds, &centre);
        DPoint ref;
        cs->IntToLonLat(&centre, &ref, 1);
        SphericalRingSum sum(ref);
        for (std::int32_t i = 0; i < n; ++i) {
            DPoint ll;
            cs->IntToLonLat(&p[i], &ll, 1);
            sum.Add(ll);
        }
        double out = sum.SquareMetres();
        CoordUnitConvert(&out, unit, sum.SquareMetres(), 21);
        return out;
    }
    if (planar) *planar = 1;
    double sum = 0.0;
    DPoint prev{};
    for (std::int32_t i = 0; i < n; ++i) {
        DPoint c;
        cs->IntToCoords(&p[i], &c, 1);
        // Cross products of neighbouring nodes add up to twice the signed area. The corners (0,0),
        // (2,0), (2,2), (0,2), (0,0) give 0 + 4 + 4 + 0 = 8, halved to 4. No edge is added from
        // the last node back to the first, so the ring has to store its closing node.
        if (i > 0) sum += prev.x * c.y - c.x * prev.y;
        prev = c;
    }
    const double area = std::fabs(sum) * 0.5;
    double out = area;
    // The sum is in the square of the system's own units, so their code is the one to convert
    // from.
    CoordUnitConvert(&out, unit, area, CoordUnitCode(cs->GetUnits()));
    return out;
}

// Adds the distances between neighbouring nodes. The closing edge of a ring counts only through
// its stored closing node. planar reports the method used for the last segment and stays unwritten
// when there are fewer than two nodes.
double SectionLength(const GeoSection* s, const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                     std::int16_t* planar) {
    const IntPoint* p = GeoSectionNodes(s);
    double sum = 0.0;
    for (std::int32_t i = 1; i < s->nodeCount; ++i) {
        std::int16_t method = 0;
        sum += cs->DistanceInt(&p[i - 1], &p[i], unit, false, mode, &method);
        if (planar) *planar = method == 1 ? 1 : 0;
    }
    return sum;
}

// A Region made of a box or ellipse, or null.
GeoObject* AsRegion(const GeoObject* o) {
    // The new region belongs to the caller. Its outline is traced at kGeoResolution, so an ellipse
    // is measured as a polygon.
    if (o->IsRect() || o->IsRoundRect() || o->IsEllipse()) return GeoObjectImpl::CreateFromGeometry(o, true);
    return nullptr;
}

// The unrotated text rectangle of a rotated frame (one formula per quadrant
// of the angle), in the frame's units.
DRect UnrotatedText(const DRect& frame, double height, std::int32_t tenths) {
    // The angle is in tenths of a degree: 900 gives pi/2.
    const double t = tenths * M_PI / 1800.0;
    const double c = std::cos(t), s = std::sin(t);
    const double w = frame.x2 - frame.x1, h = frame.y2 - frame.y1;
    auto along = [&](double extentX, double extentY, double cosine, double sine) {
        // The text's width from the frame's extent on the steeper axis.
        return std::fabs(cosine) >= std::fabs(sine) ? extentX / std::fabs(cosine) : extentY / std::fabs(sine);
    };
    DPoint origin{};
    double width = 0;
    // Brings the angle into 0 to 3599 for the quadrant tests: -450 becomes 3150.
    std::int32_t a = tenths % 3600;
    if (a < 0) a += 3600;
    if (a <= 900) {
        // A text of width W and height H fills W*c + H*s across and W*s + H*c up, so taking off
        // the height's share leaves the width's. At 30 degrees with W = 10 and H = 2 the frame is
        // about 9.66 wide, and (9.66 - 1) / 0.866 gives 10 again, with the origin 1 to the right
        // of x1.
        width = along(w - height * s, h - height * c, c, s);
        origin = {frame.x1 + height * s, frame.y1};
    } else if (a <= 1800) {
        // From here on the cosine, the sine or both are negative, so the signs change to keep each
        // term a subtraction of the height's share: here c is at most 0 and h + height * c makes h
        // smaller.
        width = along(w - height * s, h + height * c, c, s);
        origin = {frame.x2, frame.y1 - height * c};
    } else if (a <= 2700) {
        width = along(w + height * s, h + height * c, c, s);
        origin = {frame.x2 + height * s, frame.y2};
    } else {
        width = along(w + height * s, h - height * c, c, s);
        origin = {frame.x1, frame.y2 - height * c};
    }
    // A height too large for its frame leaves a negative rest, which would turn the rectangle
    // inside out.
    if (width < 0) width = 0;
    DRect out{origin.x, origin.y, origin.x + width, origin.y + height};
    DRectNormalize(&out);
    return out;
}

// This and the five wrappers below give both directions the same signatures, so that TransformWith
// can take them as plain function pointers.
void ForwardPoints(const CoordSysTransform* t, const IntPoint* in, IntPoint* out, std::int32_t n) {
    t->ForwardInt(in, out, static_cast<std::uint32_t>(n));
}
void ForwardRect(const CoordSysTransform* t, const IntRect* in, IntRect* out) {
    t->ForwardIntRect(in, out);
}
// The sized variant serves rectangles whose extent matters, such as a text's frame and its height.
void ForwardValue(const CoordSysTransform* t, const IntRect* in, IntRect* out) {
    t->ForwardRectSized(in, out);
}
void BackwardPoints(const CoordSysTransform* t, const IntPoint* in, IntPoint* out, std::int32_t n) {
    t->BackwardInt(in, out, static_cast<std::uint32_t>(n));
}
void BackwardRect(const CoordSysTransform* t, const IntRect* in, IntRect* out) {
    t->BackwardIntRect(in, out);
}
void BackwardValue(const CoordSysTransform* t, const IntRect* in, IntRect* out) {
    t->BackwardRectSized(in, out);
}
}  // namespace

// ---- Measures ----

double GeoObjectImpl::GetSegmentsLength(const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                                        std::int16_t* planar) const {
    if (!cs || !IsNodeObject()) return 0.0;
    double sum = 0.0;
    // Holes are sections too, so their edges count in a region's perimeter.
    for (std::int32_t s = 0; s < u_.nodes.sectionCount; ++s)
        sum += SectionLength(&Sections()[s], cs, unit, mode, planar);
    return sum;
}

double GeoObjectImpl::GetSegmentsLengthAlias(const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                                             std::int16_t* planar) const {
    return GetSegmentsLength(cs, unit, mode, planar);
}

double GeoObjectImpl::GetLineLength(const CoordSys* cs, std::int16_t* mode, std::int16_t unit,
                                    std::int16_t* planar) const {
    if (!cs || type_ != kGeoLine) return 0.0;
    std::int16_t method = 0;
    const double d =
        cs->DistanceInt(&u_.line.start, &u_.line.end, unit, false, mode ? *mode : kModeCartesian, &method);
    // Here planar is written on every measured line; mode is read only, never changed.
    if (planar) *planar = method == 1 ? 1 : 0;
    return d;
}

double GeoObjectImpl::GetRegionArea(const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                                    std::int16_t* planar) const {
    if (!cs || type_ != kGeoRegion) return 0.0;
    const GeoSection* s = Sections();
    double total = 0.0;
    // Sections come as an outer ring followed by its holes. With a hole count of 2 at section 0,
    // sections 1 and 2 are subtracted and the next outer ring is section 3.
    for (std::int32_t g = 0; g < u_.nodes.sectionCount;) {
        total += RingArea(&s[g], cs, unit, mode, planar);
        // A negative count is taken as no holes, so the step below is at least 1 and the loop
        // ends.
        const std::int32_t holes = s[g].holeCount > 0 ? s[g].holeCount : 0;
        // The second test stops a hole count that is larger than the sections left from reading
        // past the array.
        for (std::int32_t h = 1; h <= holes && g + h < u_.nodes.sectionCount; ++h)
            total -= RingArea(&s[g + h], cs, unit, mode, planar);
        g += 1 + holes;
    }
    return total;
}

double GeoObjectImpl::GetLength(const CoordSys* cs, std::int16_t unit, std::uint32_t options,
                                std::int16_t* mode) const {
    // Zero stands for a missing system, a refused mode and a type without a length alike, so a
    // caller cannot tell these from a true length of zero.
    if (!cs || !SettleMode(cs, options, mode)) return 0.0;
    const std::int16_t m = mode ? *mode : kModeCartesian;
    std::int16_t settled = m;
    if (type_ == kGeoLine) return GetLineLength(cs, &settled, unit, nullptr);
    if (type_ == kGeoPline) return GetSegmentsLength(cs, unit, m, nullptr);
    // Arcs end here too: only lines and polylines have a length in this method.
    return 0.0;
}

double GeoObjectImpl::GetPerimeter(const CoordSys* cs, std::int16_t unit, std::uint32_t options,
                                   std::int16_t* mode) const {
    if (!cs || !SettleMode(cs, options, mode)) return 0.0;
    const std::int16_t m = mode ? *mode : kModeCartesian;
    if (type_ == kGeoRegion) return GetSegmentsLength(cs, unit, m, nullptr);
    GeoObject* region = AsRegion(this);
    if (!region) return 0.0;
    // The temporary region is measured in the mode already settled, then deleted here.
    const double d = region->GetSegmentsLength(cs, unit, m, nullptr);
    delete region;
    return d;
}

double GeoObjectImpl::GetArea(const CoordSys* cs, std::int16_t unit, std::uint32_t options,
                              std::int16_t* mode) const {
    if (!cs || !SettleMode(cs, options, mode)) return 0.0;
    const std::int16_t m = mode ? *mode : kModeCartesian;
    if (type_ == kGeoRegion) return GetRegionArea(cs, unit, m, nullptr);
    GeoObject* region = AsRegion(this);
    if (!region) return 0.0;
    const double a = region->GetRegionArea(cs, unit, m, nullptr);
    delete region;
    return a;
}

// ---- Buffers at a distance ----

GeoObject* GeoObjectImpl::MakeBuffer(double distance, std::int16_t unit, std::int32_t resolution,
                                     const CoordSys* cs, std::uint32_t options) const {
    // The unit's range is tested before CoordUnitKind sees it. An object without geometry has no
    // place to measure from and gets no buffer.
    if (!cs || unit < 0 || unit > 37 || CoordUnitKind(unit) != 1 || IsEmpty()) return nullptr;
    const bool grow = distance >= 0;
    std::int16_t mode = (options & 1u) ? kModeCartesian : kModeSpherical;
    bool spherical = false, cartesian = false;
    // The mode may be changed here to one the system allows; the result is not needed, since
    // fixing is asked for.
    cs->CheckDistanceType(&mode, &spherical, &cartesian, true);
    IntPoint centre;
    // The distance is turned into deltas once, at the middle of the bounds, and these serve the
    // whole object. x and y are kept apart because the same ground distance can be a different
    // number of units on each axis. The sign of the distance survives only in grow.
    RectCenter(&bounds_, &centre);
    std::int32_t dx = 0, dy = 0;
    if (!cs->DistanceToDeltasInt(&centre, std::fabs(distance), &dx, &dy, unit, mode)) return nullptr;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    if (resolution <= 0) resolution = kGeoResolution;
    try {
        switch (type_) {
            case kGeoPoint:
                return BufferPoint(dx, dy, resolution);
            case kGeoLine:
                return BufferLine(dx, dy, resolution);
            case kGeoArc:
                return BufferArc(dx, dy, resolution, grow);
            case kGeoPline:
                // Points, lines and polylines have no inside to shrink, so grow is not passed and
                // a negative distance buffers them like a positive one.
                return BufferNodesGrow(dx, dy, resolution);
            case kGeoRegion:
                return BufferNodes(dx, dy, resolution, grow);
            case kGeoText:
            case kGeoRect:
            case kGeoRoundRect:
            case kGeoWindowport:
                return BufferFrame(dx, dy, resolution, grow);
            case kGeoEllipse:
                return BufferEllipse(dx, dy, resolution, grow);
            default:
                return nullptr;
        }
    } catch (eCreateError) {
        // A builder whose object cannot be completed throws; callers see only null.
        return nullptr;
    }
}

// ---- Transforms ----

void GeoObjectImpl::Reproject(const CoordSys* source, const CoordSys* target,
                              const CoordSysRangeProvider* range) {
    if (!source || !target || !source->Differs(target)) return;
    CoordSysTransform* t = CoordSysCreateTransform(source, target, range);
    // When no transform can be made the object stays in the source's coordinates, and the caller
    // is not told.
    if (!t) return;
    TransformForward(t);
    delete t;
}

void GeoObjectImpl::TransformForward(const CoordSysTransform* transform) {
    TransformWith(transform, ForwardPoints, ForwardRect, ForwardValue);
}

void GeoObjectImpl::TransformInverse(const CoordSysTransform* transform) {
    TransformWith(transform, BackwardPoints, BackwardRect, BackwardValue);
}

void GeoObjectImpl::TransformWith(const CoordSysTransform* transform, GeoTransformPointsFn points,
                                  GeoTransformRectFn rect, GeoTransformRectFn value) {
    if (!transform || !points || !rect || !value || transform->IsIdentity()) return;
    // Under a linear transform stored bounds can be mapped as rectangles. Otherwise they are
    // rebuilt from the moved nodes, arc or parts, as straight edges may bend.
    const bool parallel = transform->IsLinear();
    // A case that returns has settled bounds_ itself; one that breaks leaves it to the common
    // mapping at the end.
    switch (type_) {
        case kGeoPoint:
            rect(transform, &bounds_, &bounds_);
            points(transform, &u_.point, &u_.point, 1);
            return;
        case kGeoLine: {
            IntPoint ends[2] = {u_.line.start, u_.line.end};
            points(transform, ends, ends, 2);
            u_.line.start = ends[0];
            u_.line.end = ends[1];
            UtilIRect::FromTwoPoints(&bounds_, &ends[0], &ends[1]);
            return;
        }
        case kGeoArc: {
            IntPoint corners[2] = {{u_.arc.frame.x1, u_.arc.frame.y1}, {u_.arc.frame.x2, u_.arc.frame.y2}};
            // The corners go through as bare points because the normalised frame no longer shows a
            // flipped axis. If x1 = 10 and x2 = 30 become -10 and -30, their order is reversed,
            // mirrorX is set and the arc's angles are adjusted to match.
            points(transform, corners, corners, 2);
            rect(transform, &u_.arc.frame, &u_.arc.frame);
            RectNormalize(&u_.arc.frame);
            const bool mirrorX = corners[0].x > corners[1].x, mirrorY = corners[0].y > corners[1].y;
            if (mirrorX || mirrorY) NormaliseArcAngles(&u_.arc.start, &u_.arc.end, mirrorX, mirrorY);
            if (!parallel) {
                ComputeArcBounds();
                return;
            }
            break;
        }
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint: {
            // The centroid is a stored point of its own and moves with the nodes; it is not
            // derived again here.
            points(transform, &u_.nodes.centroid, &u_.nodes.centroid, 1);
            for (std::int32_t s = 0; s < u_.nodes.sectionCount; ++s) {
                GeoSection* sec = &Sections()[s];
                IntPoint* p = GeoSectionNodes(sec);
                if (sec->nodeCount > 0) points(transform, p, p, sec->nodeCount);
                if (parallel && sec->nodeCount > 0) {
                    rect(transform, &sec->bounds, &sec->bounds);
                    RectNormalize(&sec->bounds);
                }
            }
            if (!parallel) {
                RecomputeBounds();
                return;
            }
            break;
        }
        case kGeoText: {
            TextPart& t = u_.text;
            // The text height is a length, so it is stood on the frame's corner as a rectangle,
            // mapped and read back as a y difference. This has to come before the frame is mapped,
            // since it needs the old corner. The saturating sum keeps a frame near the coordinate
            // limit from overflowing.
            IntRect tall{t.frame.x1, t.frame.y1, t.frame.x2, UtilSaturatingAdd(t.frame.y1, t.height)};
            RectNormalize(&tall);
            value(transform, &tall, &tall);
            t.height = tall.y2 - tall.y1;
            value(transform, &t.frame, &t.frame);
            RectNormalize(&t.frame);
            bounds_ = t.frame;
            // With a callout the bounds must hold its end point as well as the frame; without one
            // the point is kept at the frame's centre.
            if (t.a258) {
                points(transform, &t.callout, &t.callout, 1);
                RectExtendByPoint(&bounds_, &t.callout);
            } else {
                RectCenter(&t.frame, &t.callout);
            }
            return;
        }
        case kGeoRoundRect: {
            // The corner sizes are lengths too, measured here from the old bounds_, which is why
            // bounds_ is mapped only after the switch.
            IntRect corner{bounds_.x1, bounds_.y1, UtilSaturatingAdd(bounds_.x1, u_.corner.width),
                           UtilSaturatingAdd(bounds_.y1, u_.corner.height)};
            rect(transform, &corner, &corner);
            RectNormalize(&corner);
            u_.corner.width = corner.x2 - corner.x1;
            u_.corner.height = corner.y2 - corner.y1;
            break;
        }
        case kGeoCollection: {
            GeoObject* parts[3] = {u_.parts.region, u_.parts.pline, u_.parts.multipoint};
            // Each part present updates its own bounds with the same callbacks; the collection's
            // bounds follow from the parts or from the mapping below.
            for (GeoObject* p : parts)
                if (p) p->TransformWith(transform, points, rect, value);
            if (!parallel) {
                RecomputeBounds();
                return;
            }
            break;
        }
        default:
            break;
    }
    rect(transform, &bounds_, &bounds_);
    // A transform that flips an axis swaps the corners, so they are put back in order.
    RectNormalize(&bounds_);
}

// ---- Text rectangles ----

void GeoObjectImpl::ComputeTextCorners(const CoordSys* cs, DRect* out, double scale) const {
    if (!out) return;
    *out = DRect{};
    if (!cs || type_ != kGeoText) return;
    cs->IntRectToCoords(&u_.text.frame, out);
    DRectNormalize(out);
    // The frame of a text at angle 0 is already its rectangle.
    if (u_.text.angle == 0) return;
    // The height in the system's units, measured up the y axis.
    const IntPoint base[2] = {{u_.text.frame.x1, u_.text.frame.y1},
                              {u_.text.frame.x1, UtilSaturatingAdd(u_.text.frame.y1, u_.text.height)}};
    // Two points one text height apart give the height in the system's units; the absolute value
    // covers a y axis that runs the other way.
    DPoint ends[2];
    cs->IntToCoords(base, ends, 2);
    const double height = std::fabs(ends[1].y - ends[0].y) * scale;
    *out = UnrotatedText(*out, height, u_.text.angle);
}

void GeoObjectImpl::GetTextFrameIn(const CoordSys* target, IntRect* out, const CoordSysRangeProvider* range,
                                   std::int32_t frameWidth, std::int32_t frameHeight, double scale) const {
    // The stored frame is the starting answer, so the caller keeps the rotated frame if the view
    // or the transform cannot be made. Other types get an empty rectangle.
    if (!out) return;
    *out = type_ == kGeoText ? u_.text.frame : IntRect{};
    if (!target || type_ != kGeoText || u_.text.angle == 0) return;
    // A view of the target over the frame whose device units are equal on
    // the ground in x and y: the rotation is undone there.
    DRect area;
    target->IntRectToCoords(&u_.text.frame, &area);
    DRectNormalize(&area);
    CoordSys* view = target->CopyForView(&area);
    if (!view) return;
    // Without a usable frame size the view is given 1000 device units on that side.
    const IntRect device{0, 0, frameWidth > 0 ? frameWidth : 1000, frameHeight > 0 ? frameHeight : 1000};
    view->SetViewMapping(&device, &area, 1.0, 1.0);
    CoordSysTransform* t = CoordSysCreateTransform(view, target, range);
    if (t) {
        IntRect frame;
        // The transform runs from the view to the target, so backward brings the frame into device
        // units and forward returns the result.
        t->BackwardIntRect(&u_.text.frame, &frame);
        RectNormalize(&frame);
        // A rectangle of no width carries the height alone into the view.
        IntRect tall{u_.text.frame.x1, u_.text.frame.y1, u_.text.frame.x1,
                     UtilSaturatingAdd(u_.text.frame.y1, u_.text.height)};
        t->BackwardRectSized(&tall, &tall);
        const double height = std::fabs(static_cast<double>(tall.y2) - tall.y1) * scale;
        DRect df;
        UtilIRectToDRect(&frame, &df);
        const DRect unrotated = UnrotatedText(df, height, u_.text.angle);
        IntRect back;
        // Clamped to the coordinate limit, because the double result may lie outside what an
        // integer rectangle can hold.
        UtilDRectToIRectClamped(&unrotated, &back, -kGeoCoordLimit, kGeoCoordLimit);
        t->ForwardIntRect(&back, out);
        RectNormalize(out);
        delete t;
    }
    delete view;
}
