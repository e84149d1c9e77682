// The coordinate-system record: construction, mapping setters, accessors,
// default bounds and the comparisons on which transforms choose shortcuts.
#include "coordsys/coordsys.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "coordsys/units.h"
#include "geometry/rect.h"

// Builds coordinate-system records, converts their parameter blocks to and from a fixed byte
// layout, and compares them. Construction runs in one order: zero the record, set the type, apply
// the block, which picks ellipsoid and datum flag, install the type's routines, run its init, then
// derive centralX and referenceY. A mapping setter follows and fills the scale, offset or
// registration. For type 0 the first eight bytes of the datum area hold other fields, so code
// touching the datum has to know the type. The comparisons work on raw bytes and so depend on
// records and blocks being zeroed before they are filled.
static_assert(std::endian::native == std::endian::little, "stored forms assume a little-endian host");

namespace {

// Axis and orientation codes number four sign pairs: 1 is (+,+), 2 is (-,+), 3 is (-,-) and 4 is
// (+,-). Any other code counts as (+,+).
int XSign(int code) {
    return (code == 2 || code == 3) ? -1 : 1;
}
int YSign(int code) {
    return (code == 3 || code == 4) ? -1 : 1;
}

void Put(unsigned char* out, std::size_t offset, const void* v, std::size_t n) {
    std::memcpy(out + offset, v, n);
}
void Get(const unsigned char* in, std::size_t offset, void* v, std::size_t n) {
    std::memcpy(v, in + offset, n);
}

// Byte view of a block, through which the type 0 fields overlaid on the datum are reached; memcpy
// then avoids typed access to them.
const unsigned char* Bytes(const ProjParams* p) {
    return reinterpret_cast<const unsigned char*>(p);
}
unsigned char* Bytes(ProjParams* p) {
    return reinterpret_cast<unsigned char*>(p);
}

}  // namespace

// ---------------------------------------------------------------------------
// Stored forms

void DatumRecToBytes(const DatumRec* d, unsigned char out[72]) {
    // Zeroing first gives the seven bytes after the ellipsoid number a fixed value.
    std::memset(out, 0, 72);
    out[0] = d->ellipsoid;
    const double v[8] = {d->dX, d->dY, d->dZ, d->rX, d->rY, d->rZ, d->scale, d->primeMeridian};
    for (int i = 0; i < 8; ++i) Put(out, 8 + 8 * i, &v[i], 8);
}

void DatumRecFromBytes(const unsigned char in[72], DatumRec* d) {
    std::memset(d, 0, sizeof *d);
    d->ellipsoid = in[0];
    double v[8];
    for (int i = 0; i < 8; ++i) Get(in, 8 + 8 * i, &v[i], 8);
    d->dX = v[0];
    d->dY = v[1];
    d->dZ = v[2];
    d->rX = v[3];
    d->rY = v[4];
    d->rZ = v[5];
    d->scale = v[6];
    d->primeMeridian = v[7];
}

void ProjParamsToBytes(const ProjParams* p, unsigned char out[232]) {
    std::memset(out, 0, 232);
    // The datum area of a non-earth block carries other fields in its first
    // eight bytes; those are copied as they stand.
    DatumRecToBytes(&p->datum, out);
    // Has to come after DatumRecToBytes, which clears the area and writes only byte 0 of the first
    // eight; the axis, units and orientation of a type 0 block would be lost otherwise.
    Put(out, 0, Bytes(p), 8);
    Put(out, 72, &p->units, 2);
    out[74] = p->axis;
    for (int i = 0; i < 6; ++i) Put(out, 80 + 8 * i, &p->params[i], 8);
    for (int i = 0; i < 6; ++i) Put(out, 128 + 8 * i, &p->affineInv[i], 8);
    for (int i = 0; i < 6; ++i) Put(out, 176 + 8 * i, &p->affine[i], 8);
    out[224] = p->affineFlags;
    Put(out, 228, &p->affineUnits, 2);
}

void ProjParamsFromBytes(const unsigned char in[232], ProjParams* p) {
    // Gap bytes of the stored form (75 to 79, 225 to 227, 230 and 231) are not read back; they
    // stay zero here so that blocks can be compared with memcmp.
    std::memset(p, 0, sizeof *p);
    DatumRecFromBytes(in, &p->datum);
    // Restores the whole first eight bytes after DatumRecFromBytes, which zeroes the datum and
    // takes only the ellipsoid byte from them.
    Get(in, 0, Bytes(p), 8);
    Get(in, 72, &p->units, 2);
    p->axis = in[74];
    for (int i = 0; i < 6; ++i) Get(in, 80 + 8 * i, &p->params[i], 8);
    for (int i = 0; i < 6; ++i) Get(in, 128 + 8 * i, &p->affineInv[i], 8);
    for (int i = 0; i < 6; ++i) Get(in, 176 + 8 * i, &p->affine[i], 8);
    p->affineFlags = in[224];
    Get(in, 228, &p->affineUnits, 2);
}

// Meaningful for type 0 only. In other types the same bytes begin with the ellipsoid number.
std::int16_t CSysParamsNonEarthAspect(const ProjParams* p) {
    std::int16_t v;
    Get(Bytes(p), 0, &v, 2);
    return v;
}
std::uint8_t CSysParamsNonEarthAxis(const ProjParams* p) {
    return Bytes(p)[2];
}
std::int16_t CSysParamsNonEarthUnits(const ProjParams* p) {
    std::int16_t v;
    Get(Bytes(p), 4, &v, 2);
    return v;
}
std::uint8_t CSysParamsNonEarthOrientation(const ProjParams* p) {
    return Bytes(p)[6];
}

void CSysParamsSetNonEarth(ProjParams* p, std::int16_t aspect, std::uint8_t axis, std::int16_t units,
                           std::uint8_t orientation) {
    // The clear must come first, because the fields written below lie inside the datum record.
    DatumRecordClear(&p->datum);
    unsigned char* b = Bytes(p);
    Put(b, 0, &aspect, 2);
    b[2] = axis;
    Put(b, 4, &units, 2);
    b[6] = orientation;
}

void CSysParamsClear(ProjParams* params) {
    std::memset(params, 0, sizeof *params);
}

void CSysParamsDefault(ProjParams* params) {
    CSysParamsClear(params);
    DatumLookup(0, &params->datum);
    params->params[0] = 0.0;
    params->axis = 2;
}

// ---------------------------------------------------------------------------
// Affines

void AffineApply(const double c[6], const DPoint* in, DPoint* out, std::uint32_t count) {
    // Both inputs are read before either output is written, so in and out may be the same array.
    for (std::uint32_t i = 0; i < count; ++i) {
        const double x = in[i].x, y = in[i].y;
        out[i].x = c[0] * x + c[1] * y + c[2];
        out[i].y = c[3] * x + c[4] * y + c[5];
    }
}

// Inverts the 2x2 part by its determinant, then sends the offset back through it. With c = {2, 0,
// 10, 0, 4, 20} the determinant is 8, and x' = 0.5x - 5, y' = 0.25y - 5. inv must be a different
// array from c, since c is still read after inv is partly written. On a 0 return inv is left
// untouched.
Flag16 AffineInvert(const double c[6], double inv[6]) {
    const double det = c[0] * c[4] - c[1] * c[3];
    // The finite test also catches NaN, which would pass both other comparisons.
    if (det == 0.0 || !std::isfinite(det) || std::fabs(det) < 1e-300) return 0;
    inv[0] = c[4] / det;
    inv[1] = -c[1] / det;
    inv[3] = -c[3] / det;
    inv[4] = c[0] / det;
    inv[2] = -(inv[0] * c[2] + inv[1] * c[5]);
    inv[5] = -(inv[3] * c[2] + inv[4] * c[5]);
    return 1;
}

// Looks only at the two cross terms, with an absolute tolerance; scale, mirroring and offset do
// not matter.
Flag16 AffineIsUnrotated(const double coeffs[6]) {
    return std::fabs(coeffs[1]) < 1e-11 && std::fabs(coeffs[3]) < 1e-11 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Construction

void CSysSetRoutines(CoordSysRec* rec) {
    const ProjRoutines* r = ProjRoutinesForType(rec->type);
    rec->scaleFactor = r->scale;
    rec->inverse = r->inverse;
    rec->forward = r->forward;
    rec->rectInverse = r->rectInverse;
    rec->rectForward = r->rectForward;
}

// Needs the forward routine installed and the origin set by init. It projects two points on
// latitude 0, the origin and one lonExtent further on, and keeps x of the first and y of the
// second. Types 0, 1 and invalid ones use (0, 0) for both.
void CSysFinishProjection(CoordSysRec* rec) {
    if (rec->type == 0 || rec->type == 1 || !ProjTypeIsValid(rec->type)) {
        rec->originLon = 0.0;
        rec->lonExtent = 0.0;
    }
    DPoint pts[2] = {{rec->originLon, 0.0}, {rec->originLon + rec->lonExtent, 0.0}};
    rec->forward(pts, pts, rec, 2);
    rec->centralX = pts[0].x;
    rec->referenceY = pts[1].y;
}

void SetupProjection(CoordSysRec* rec) {
    CSysSetRoutines(rec);
    const ProjRoutines* r = ProjRoutinesForType(rec->type);
    // A type may have no init routine.
    if (r->init) r->init(rec);
    CSysFinishProjection(rec);
}

void CSysApplyParams(CoordSysRec* rec, const ProjParams* params) {
    rec->params = *params;
    // The type is tested first because byte 0 of a type 0 block belongs to the aspect value, not
    // to an ellipsoid. rec->type must therefore be set before this call.
    if (rec->type != 0 && params->datum.ellipsoid != kEllipsoidNoDatum) {
        rec->flags &= ~kCSysNoDatum;
        EllipsoidLookup(params->datum.ellipsoid, &rec->ellipsoid);
    } else {
        rec->flags |= kCSysNoDatum;
        EllipsoidLookup(kEllipsoidNoDatum, &rec->ellipsoid);
    }
}

void CSysInit(CoordSysRec* rec, std::int16_t type, const ProjParams* params) {
    // params may lie inside rec.
    const ProjParams copy = *params;
    // Clears padding, flags and mapping, which CSysIsIdentical relies on. CSysInit sets no scale
    // or offset itself; the variants below add a mapping setter.
    std::memset(rec, 0, sizeof *rec);
    rec->type = type;
    CSysApplyParams(rec, &copy);
    SetupProjection(rec);
}

void CSysInitScaled(CoordSysRec* rec, std::int16_t type, const ProjParams* params, double sx, double sy,
                    double ox, double oy) {
    CSysInit(rec, type, params);
    CSysSetScaleOffset(rec, sx, sy, ox, oy);
}

void CSysInitWithBounds(CoordSysRec* rec, std::int16_t type, const ProjParams* params, const DRect* bounds) {
    CSysInit(rec, type, params);
    CSysSetBoundsFromRect(rec, bounds);
}

void CSysInitForView(CoordSysRec* rec, std::int16_t type, const ProjParams* params, const IntRect* deviceRect,
                     const DRect* viewRect) {
    CSysInit(rec, type, params);
    CSysSetViewMapping(rec, deviceRect, viewRect);
}

void CSysInitByCenter(CoordSysRec* rec, std::int16_t type, const ProjParams* params,
                      const IntRect* deviceRect, const DPoint* centre, double width, std::int16_t units) {
    CSysInit(rec, type, params);
    CSysSetViewByCenter(rec, deviceRect, centre, width, units);
}

void CSysDefaultLonLat(CoordSysRec* rec) {
    ProjParams p;
    CSysParamsDefault(&p);
    CSysInit(rec, 1, &p);
    // The default block has axis code 2, so the x sign is negative: a scale of 1000000 is passed
    // to the clamp as -1000000 for x and +1000000 for y.
    CSysSetScaleOffset(rec, 1000000.0, 1000000.0, 0.0, 0.0);
}

void CSysInitPlain(CoordSysRec* rec) {
    ProjParams p;
    CSysParamsClear(&p);
    // Axis and orientation 1 keep both signs positive, so scale 1 and offset 0 make internal
    // values equal raw units.
    CSysParamsSetNonEarth(&p, 1, 1, 0, 1);
    CSysInit(rec, 0, &p);
    CSysSetScaleOffset(rec, 1.0, 1.0, 0.0, 0.0);
}

void CSysCopyForView(CoordSysRec* rec, const CoordSysRec* src, const DRect* rect) {
    const CoordSysRec source = *src;  // rec and src may be the same record
    ProjParams p = source.params;
    if (source.type == 1) {
        // For type 1, params[0] is replaced by the latitude at the centre of rect, given in raw
        // units, or by 0 without a rect. The source record does the conversion, before rec is
        // rebuilt.
        p.params[0] = 0.0;
        if (rect != nullptr) {
            DRect r = *rect;
            ClampCoordRect(&r);
            DPoint c{(r.x1 + r.x2) * 0.5, (r.y1 + r.y2) * 0.5};
            CSysRawUnitsToLonLat(&c, &c, &source, 1);
            p.params[0] = c.y;
        }
    }
    CSysInit(rec, source.type, &p);
    // CSysInit drops the registration, so it is put back from the saved copy, and always as
    // view-bound. The source's scale, offset and view are not carried over.
    if (source.flags & kCSysRegAffine) {
        double c[12];
        std::memcpy(c, source.regAffine, sizeof source.regAffine);
        std::memcpy(c + 6, source.regAffineInv, sizeof source.regAffineInv);
        CSysSetRegAffine(rec, c, 1);
    }
}

void CSysCopyWithBounds(CoordSysRec* rec, const CoordSysRec* src, const DRect* bounds) {
    const std::int16_t type = src->type;
    ProjParams p = src->params;
    // Set before the default bounds and the new record are made, so both use axis code 2. Type and
    // block are already copied, which lets rec and src be the same record.
    if (type == 1) p.axis = 2;
    DRect b;
    if (bounds != nullptr)
        b = *bounds;
    else
        CSysDefaultBounds(type, &p, &b);
    CSysInit(rec, type, &p);
    CSysSetBoundsFromRect(rec, &b);
}

// ---------------------------------------------------------------------------
// Mapping setters

void CSysSetScaleOffset(CoordSysRec* rec, double sx, double sy, double ox, double oy) {
    // Must precede the two getters below, which return code 4 while these flags are set. It also
    // means a registration has to be set after the scale, not before.
    rec->flags &= ~(kCSysViewBound | kCSysRegAffine);
    const int a = CSysGetAxisCode(rec);
    const int o = CSysGetOrientation(rec);
    // The signs multiply, so an x flip in both axis and orientation cancels out.
    const int xs = XSign(a) * XSign(o);
    const int ys = YSign(a) * YSign(o);
    rec->scaleX = ClampScaleMagnitude(xs * sx);
    rec->scaleY = ClampScaleMagnitude(ys * sy);
    // The offset takes the same sign as the scale, so the whole result is mirrored: -(raw * sx +
    // ox).
    rec->offsetX = xs * ox;
    rec->offsetY = ys * oy;
}

void CSysSetBoundsFromRect(CoordSysRec* rec, const DRect* bounds) {
    DRect b = *bounds;
    ClampCoordRect(&b);
    const double w = ClampScaleMagnitude(b.x2 - b.x1);
    const double h = ClampScaleMagnitude(b.y2 - b.y1);
    // Spreads the bounds over -1e9 to 1e9 on each axis, centred on 0. For x from 0 to 10, sx is
    // 2e8 and ox is -1e9, so 0 maps to -1e9 and 10 to 1e9, before any sign flip.
    const double sx = 2e9 / w;
    const double sy = 2e9 / h;
    const double ox = -(b.x1 + b.x2) * sx / 2.0;
    const double oy = -(b.y1 + b.y2) * sy / 2.0;
    CSysSetScaleOffset(rec, sx, sy, ox, oy);
}

// The first six coefficients are the affine and the last six its inverse. Both are stored as
// given, so the caller must supply a matching pair.
void CSysSetRegAffine(CoordSysRec* rec, const double coeffs12[12], Flag16 setViewBound) {
    rec->flags |= kCSysRegAffine;
    std::memcpy(rec->regAffine, coeffs12, sizeof rec->regAffine);
    std::memcpy(rec->regAffineInv, coeffs12 + 6, sizeof rec->regAffineInv);
    if (setViewBound & 1) {
        rec->flags |= kCSysViewBound;
        IntRect unit{0, 0, 1, 1};
        // The device rectangle comes first, because the view rectangle is then copied from its
        // fields.
        CSysSetDeviceRect(&unit, rec);
        rec->viewX = rec->devX;
        rec->viewY = rec->devY;
        rec->viewWidth = rec->devWidth;
        rec->viewHeight = rec->devHeight;
    } else {
        rec->flags &= ~kCSysViewBound;
    }
    // With a registration in force, the scale and offset step becomes the identity.
    rec->scaleX = rec->scaleY = 1.0;
    rec->offsetX = rec->offsetY = 0.0;
}

// ---------------------------------------------------------------------------
// Accessors

std::int16_t CSysGetType(const CoordSysRec* rec) {
    return rec->type;
}

void CSysGetParams(const CoordSysRec* rec, ProjParams* out) {
    *out = rec->params;
}

// Coefficients are copied whether or not a registration is in force; only the return value tells
// that. With a null out12 the call is just the test.
Flag16 CSysGetRegAffine(const CoordSysRec* rec, double out12[12]) {
    if (out12 != nullptr) {
        std::memcpy(out12, rec->regAffine, sizeof rec->regAffine);
        std::memcpy(out12 + 6, rec->regAffineInv, sizeof rec->regAffineInv);
    }
    return (rec->flags & kCSysRegAffine) ? 1 : 0;
}

Flag16 CSysHasAffine(const CoordSysRec* rec) {
    return (rec->params.affineFlags & 1) ? 1 : 0;
}

std::int16_t CSysGetProjUnits(const CoordSysRec* rec) {
    if (rec->type == 0) return CSysParamsNonEarthUnits(&rec->params);
    if (rec->type == 1) return kUnitDegree;
    return rec->params.units;
}

std::int16_t CSysGetUnits(const CoordSysRec* rec) {
    // A clause affine ends in its own units, which then replace those of the projection.
    if (rec->params.affineFlags & 1) return rec->params.affineUnits;
    return CSysGetProjUnits(rec);
}

std::int16_t CSysGetOrientation(const CoordSysRec* rec) {
    // A registration overrides the orientation stored in the block.
    if (rec->flags & kCSysRegAffine) return 4;
    if (rec->type != 0) return 1;
    return CSysParamsNonEarthOrientation(&rec->params);
}

std::int16_t CSysGetAxisCode(const CoordSysRec* rec) {
    // A view-bound record reports code 4, y flipped, whatever its block says; the stored axis code
    // counts only without that flag.
    if (rec->flags & kCSysViewBound) return 4;
    if (rec->type == 0) return CSysParamsNonEarthAxis(&rec->params);
    if (rec->type == 1) return rec->params.axis;
    return 1;
}

void CSysGetStorageParams(const CoordSysRec* rec, std::int16_t* type, ProjParams* params, double* sx,
                          double* sy, double* ox, double* oy) {
    // Undoes the signs applied by CSysSetScaleOffset: multiplying by the same sign twice gives the
    // original value, so a stored scaleX of -1000000 under axis code 2 comes back as 1000000. Each
    // output pointer may be null.
    const int a = CSysGetAxisCode(rec);
    const int o = CSysGetOrientation(rec);
    const int xs = XSign(a) * XSign(o);
    const int ys = YSign(a) * YSign(o);
    if (type) *type = rec->type;
    if (params) *params = rec->params;
    if (sx) *sx = xs * rec->scaleX;
    if (sy) *sy = ys * rec->scaleY;
    if (ox) *ox = xs * rec->offsetX;
    if (oy) *oy = ys * rec->offsetY;
}

Flag16 ProjTypeIsValid(int type) {
    return type >= 0 && type <= 31 ? 1 : 0;
}

int ProjParamCount(int type) {
    switch (type) {
        case 2:
        case 26:
            return 2;
        case 3:
        case 6:
        case 7:
        case 9:
        case 19:
            return 6;
        case 4:
        case 5:
        case 28:
        case 29:
            return 3;
        case 8:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 31:
            return 5;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
            return 1;
        case 18:
        case 25:
        case 27:
        case 30:
            return 4;
        default:
            // Types 0 and 1 also land here, although type 1 does carry a value in params[0].
            return 0;
    }
}

void CSysDefaultBounds(std::int16_t type, const ProjParams* params, DRect* bounds) {
    CoordSysRec rec;
    // A scratch record supplies the origin longitude, units and clause affine that the cases below
    // need.
    CSysInit(&rec, type, params);
    DRect r;
    switch (type) {
        case 0:
            *bounds = {0.0, 0.0, 10.0, 10.0};
            return;
        case 1:
            r = {-1000.0, -1000.0, 1000.0, 1000.0};
            // These bounds are already in the system's own degrees, so only the clause affine is
            // applied, with no projection.
            CSysApplyAffineRect(&r, bounds, &rec);
            return;
        case 3:
        case 10:
        case 19:
        case 26:
            r = {-360.0, -85.0, 360.0, 85.0};
            break;
        case 8:
        case 21:
        case 22:
        case 23:
        case 24:
            // Sixty degrees either side of the origin longitude: an origin of 9 gives -51 to 69.
            r = {rec.originLon - 60.0, -90.0, rec.originLon + 60.0, 90.0};
            break;
        case 20:
        case 25:
        case 31: {
            double half;
            // Half the side of a square, 1e8 metres expressed in projection units (100000 if those
            // are kilometres). The square is centred on projected values from the block, so it
            // skips the projection.
            UnitsConvert(&half, CSysGetProjUnits(&rec), 1e8, kUnitMetre);
            const double cx = type == 25 ? params->params[2] : params->params[3];
            const double cy = type == 25 ? params->params[3] : params->params[4];
            r = {cx - half, cy - half, cx + half, cy + half};
            CSysApplyAffineRect(&r, bounds, &rec);
            return;
        }
        default:
            r = {-360.0, -90.0, 360.0, 90.0};
            break;
    }
    // The cases that break out hold longitude/latitude rectangles, which still have to be
    // projected.
    CSysProjectRect(&r, bounds, &rec);
}

void CSysGetBounds(const CoordSysRec* rec, DRect* bounds, std::int16_t units) {
    // The bounds are whatever the full internal integer range covers under the current mapping.
    IntRect all{-kCoordLimit, -kCoordLimit, kCoordLimit, kCoordLimit};
    DRect r;
    CSysIntRectToCoords(&all, &r, rec);
    RectConvertUnits(bounds, units, &r, CSysGetUnits(rec), rec);
}

// ---------------------------------------------------------------------------
// Comparisons

Flag16 CSysIsIdentical(const CoordSysRec* a, const CoordSysRec* b) {
    // The strictest comparison: mapping, view, derived values and routine pointers count too.
    return std::memcmp(a, b, sizeof(CoordSysRec)) == 0 ? 1 : 0;
}

Flag16 CSysParamsEqual(std::int16_t typeA, const ProjParams* a, std::int16_t typeB, const ProjParams* b,
                       Flag16 ignoreDatum) {
    if (typeA != typeB) return 0;
    // Fields that should not count are overwritten in the copy with b's values, so one memcmp
    // settles the rest. Doubles are compared by bits, so 0.0 and -0.0 differ.
    ProjParams copy = *a;
    if (typeA == 0) {
        // Covers aspect and axis code; units and orientation of type 0 still count.
        std::memcpy(Bytes(&copy), Bytes(b), 3);
    } else if (typeA == 1) {
        // Two type 1 blocks that differ only in axis code or params[0] are equal.
        copy.axis = b->axis;
        copy.params[0] = b->params[0];
    }
    // Type 0 is excluded because its units and orientation lie in the datum area and would be
    // overwritten as well.
    if (typeA >= 1 && typeA <= 31 && ignoreDatum) copy.datum = b->datum;
    return std::memcmp(&copy, b, sizeof copy) == 0 ? 1 : 0;
}

namespace {

// One record without a datum is enough to turn the datum comparison off.
Flag16 IgnoreDatumFor(const CoordSysRec* a, const CoordSysRec* b, Flag16 ignoreDatum) {
    // Without a datum on either side there is nothing to compare it with.
    if (!ignoreDatum && ((a->flags & kCSysNoDatum) || (b->flags & kCSysNoDatum))) return 1;
    return ignoreDatum;
}

}  // namespace

Flag16 CSysSameDatumAs(const CoordSysRec* a, const CoordSysRec* b, Flag16 ignoreDatum) {
    // Compares the whole blocks, projection parameters and clause affine included, not just the
    // datums.
    return CSysParamsEqual(a->type, &a->params, b->type, &b->params, IgnoreDatumFor(a, b, ignoreDatum));
}

Flag16 CSysSameProjection(const CoordSysRec* a, const CoordSysRec* b, Flag16 ignoreDatum) {
    ProjParams copy = a->params;
    // Takes over b's clause affine so that it drops out of the comparison. Only bit 0 of the flags
    // is replaced; the other bits still count.
    copy.affineFlags = static_cast<std::uint8_t>((copy.affineFlags & ~1u) | (b->params.affineFlags & 1u));
    copy.affineUnits = b->params.affineUnits;
    std::memcpy(copy.affine, b->params.affine, sizeof copy.affine);
    std::memcpy(copy.affineInv, b->params.affineInv, sizeof copy.affineInv);
    return CSysParamsEqual(a->type, &copy, b->type, &b->params, IgnoreDatumFor(a, b, ignoreDatum));
}

Flag16 CSysSameAs(const CoordSysRec* a, const CoordSysRec* b, Flag16 ignoreDatum) {
    // Adds the registration to the block comparison: both records must lack one, or both must hold
    // the same bytes. Scale and offset are not compared.
    if (!CSysSameDatumAs(a, b, ignoreDatum)) return 0;
    const bool ra = (a->flags & kCSysRegAffine) != 0;
    const bool rb = (b->flags & kCSysRegAffine) != 0;
    if (!ra && !rb) return 1;
    if (ra != rb) return 0;
    return std::memcmp(a->regAffine, b->regAffine, sizeof a->regAffine) == 0 &&
                   std::memcmp(a->regAffineInv, b->regAffineInv, sizeof a->regAffineInv) == 0
               ? 1
               : 0;
}

Flag16 XformLinearEligible(const CoordSysRec* a, const CoordSysRec* b, Flag16 ignoreDatum, Flag16 sameAs) {
    // A nonzero sameAs is accepted as the answer without looking at the records.
    if (sameAs) return 1;
    if (!CSysSameDatumAs(a, b, ignoreDatum)) return 0;
    // A registration is acceptable only without cross terms, since x then depends on x alone and y
    // on y alone.
    const bool okA = !(a->flags & kCSysRegAffine) || AffineIsUnrotated(a->regAffine);
    const bool okB = !(b->flags & kCSysRegAffine) || AffineIsUnrotated(b->regAffine);
    return okA && okB ? 1 : 0;
}
