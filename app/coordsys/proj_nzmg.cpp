// New Zealand map grid (18): a real polynomial from latitude to isometric
// latitude and a complex polynomial from there to the plane.
#include "coordsys/proj_nzmg.h"

#include "coordsys/proj_internal.h"

using namespace projimpl;

// The parts arrive by value, so an operation has finished reading its operands before out is
// written. Calls such as ComplexMul(&power, &power, &zeta) rely on this. Returning out lets calls
// be nested.
Complex* ComplexMake(Complex* out, double re, double im) {
    out->re = re;
    out->im = im;
    return out;
}

Complex* ComplexScale(Complex* out, const Complex* z, double k) {
    return ComplexMake(out, k * z->re, k * z->im);
}

Complex* ComplexAdd(Complex* out, const Complex* z, const Complex* w) {
    return ComplexMake(out, z->re + w->re, z->im + w->im);
}

Complex* ComplexMul(Complex* out, const Complex* z, const Complex* w) {
    return ComplexMake(out, z->re * w->re - z->im * w->im, z->re * w->im + w->re * z->im);
}

Complex* ComplexDiv(Complex* out, const Complex* z, const Complex* w) {
    if (w->re == 0 && w->im == 0) return ComplexMake(out, 0, 0);
    // Dividing by the larger part of w keeps the ratio r within -1..1 and avoids squaring w. For
    // (1, 2) / (3, 4), r = 0.75 and den = 6.25, giving (0.44, 0.08).
    if (std::fabs(w->re) >= std::fabs(w->im)) {
        double r = w->im / w->re, den = w->re + w->im * r;
        return ComplexMake(out, (z->re + z->im * r) / den, (z->im - z->re * r) / den);
    }
    double r = w->re / w->im, den = w->im + w->re * r;
    return ComplexMake(out, (z->re * r + z->im) / den, (z->im * r - z->re) / den);
}

double ComplexAbs(const Complex* z) {
    return std::sqrt(z->re * z->re + z->im * z->im);
}

namespace {

// Coefficients of the New Zealand Map Grid as published by the Department of
// Lands and Survey (Reilly, "A conformal mapping projection with minimum scale
// error", Survey Review 1973; the national mapping agency's NZMG series).
const double kA[10] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                       -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
// Entry n - 1 belongs to the n-th power. There is no constant term, so the origin maps to (0, 0)
// before the false origin is added.
const Complex kB[6] = {{0.7557853228, 0.0},       {0.249204646, 0.003371507}, {-0.001541739, 0.041058560},
                       {-0.10162907, 0.01727609}, {-0.26623489, -0.36249218}, {-0.6870983, -1.1651967}};
// Reverses kA: the first coefficients of the two tables are reciprocals to within rounding.
const double kC[9] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                      0.007317,     0.01220,      0.00394,     -0.0013};
// Approximately reverses kB and gives the inverse its starting value, which a Newton step then
// improves.
const Complex kD[6] = {{1.3231270439, 0.0},       {-0.577245789, -0.007809598}, {0.508307513, -0.112208952},
                       {-0.15094762, 0.18200602}, {1.01418179, 1.64497696},     {1.9660549, 2.5127645}};
// Unlike the other tables this one starts with a constant term, so Proj18Scale begins its power at
// 1.
const double kS[8] = {1.3230946238, -0.8680281742, 0.6629999306, -0.14371346,
                      0.05551665,   -0.00729966,   0.001708,     -0.00021};

// v0 phi0 (degrees), v1 lam0, v2..v5 longitude/latitude box, v6..v9
// projected box, v10 a.
enum { kNzmgPhi0, kNzmgLam0, kBox, kPBox = 6, kA_ = 10 };

// The power is raised before use, so c[0] multiplies x itself and x = 0 gives 0.
double RealPoly(const double* c, int n, double x) {
    double sum = 0, p = 1;
    for (int i = 0; i < n; ++i) {
        p *= x;
        sum += c[i] * p;
    }
    return sum;
}

// zeta of a longitude/latitude point already clamped into the box.
Complex Zeta(const double* v, double lon, double lat) {
    // The inverse divides by the same 0.036, so the two must change together. A point 5 degrees
    // north of the origin enters the polynomial as 0.18.
    double dpsi = RealPoly(kA, 10, (lat - v[kNzmgPhi0]) * 0.036);
    Complex z;
    // Latitude goes into the real part and longitude into the imaginary part, so north later comes
    // out as re and east as im.
    return *ComplexMake(&z, dpsi, lon * kD2R - v[kNzmgLam0]);
}

DPoint ClampBox(const double* box, double x, double y) {
    return Pt(Lim(x, box[0], box[2]), Lim(y, box[1], box[3]));
}

void Rect18(const DRect* in, DRect* out, const CoordSysRec* rec, ProjPointsFn fn, double centre) {
    Samples s;
    s.Corners(*in);
    // Curved edges can reach furthest at the centre line, so it is sampled as well as the corners.
    // A centre on an edge adds nothing new and is skipped.
    if (in->x1 < centre && centre < in->x2) {
        s.Add(centre, in->y1);
        s.Add(centre, in->y2);
    }
    s.Convert(fn, rec);
    s.Bounds(out);
}

}  // namespace

void Proj18Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double lon0 = LimLon(P(rec, 0)), lat0 = LimLat(P(rec, 1));
    k.value[kNzmgPhi0] = lat0;
    k.value[kNzmgLam0] = lon0 * kD2R;
    k.value[kA_] = EllA(rec);
    // Points are limited to 15 degrees either side of the origin, since the polynomials are fitted
    // around it. An origin of 173, -41 gives 158 to 188 and -56 to -26.
    DRect box = {LimLon(lon0 - 15), LimLat(lat0 - 15), LimLon(lon0 + 15), LimLat(lat0 + 15)};
    k.value[kBox] = box.x1;
    k.value[kBox + 1] = box.y1;
    k.value[kBox + 2] = box.x2;
    k.value[kBox + 3] = box.y2;
    SetOrigin(rec, lon0, 0);
    DRect pbox;
    // Proj18Forward reads the origin, a and the degree box from the record, so all of these must
    // be stored before this call. It does not read the projected box, which is what is being
    // computed.
    Rect18(&box, &pbox, rec, Proj18Forward, lon0);
    k.value[kPBox] = pbox.x1;
    k.value[kPBox + 1] = pbox.y1;
    k.value[kPBox + 2] = pbox.x2;
    k.value[kPBox + 3] = pbox.y2;
}

void Proj18Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p = ClampBox(v + kBox, in[i].x, in[i].y);
        Complex zeta = Zeta(v, p.x, p.y), power = {1, 0}, z = {0, 0}, t;
        for (int n = 0; n < 6; ++n) {
            ComplexMul(&power, &power, &zeta);
            ComplexAdd(&z, &z, ComplexMul(&t, &kB[n], &power));
        }
        double east = v[kA_] * z.im, north = v[kA_] * z.re;
        MetresToUnits(rec, &east, &north);
        // The false origin is added after the unit conversion, so parameters 2 and 3 are in
        // projection units.
        out[i] = Pt(east + P(rec, 2), north + P(rec, 3));
    }
}

void Proj18Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The projected box came from Proj18Forward and so includes the false origin. The clamp
        // therefore has to precede the subtraction.
        DPoint p = ClampBox(v + kPBox, in[i].x, in[i].y);
        double x = p.x - P(rec, 2), y = p.y - P(rec, 3);
        UnitsToMetres(rec, &x, &y);
        Complex z = {y / v[kA_], x / v[kA_]}, t, power = {1, 0}, zeta0 = {0, 0};
        for (int n = 0; n < 6; ++n) {
            ComplexMul(&power, &power, &z);
            ComplexAdd(&zeta0, &zeta0, ComplexMul(&t, &kD[n], &power));
        }
        // One Newton-Raphson refinement.
        Complex num = z, den = {0, 0}, pw = {1, 0};  // pw = zeta0^(n-1)
        // Solves sum B_n zeta^n = z. The improved value is (z + sum (n-1) B_n zeta^n) / sum n B_n
        // zeta^(n-1). den needs pw before it is multiplied and num needs it after, so the order of
        // these steps matters. The n = 1 term of num is zero.
        for (int n = 1; n <= 6; ++n) {
            Complex nb;
            ComplexScale(&nb, &kB[n - 1], n);
            ComplexAdd(&den, &den, ComplexMul(&t, &nb, &pw));
            ComplexMul(&pw, &pw, &zeta0);  // now zeta0^n
            if (n >= 2) {
                Complex nb1;
                ComplexScale(&nb1, &kB[n - 1], n - 1);
                ComplexAdd(&num, &num, ComplexMul(&t, &nb1, &pw));
            }
        }
        Complex zeta1;
        ComplexDiv(&zeta1, &num, &den);
        double dphi = RealPoly(kC, 9, zeta1.re);
        out[i] = Pt((zeta1.im + v[kNzmgLam0]) * kR2D, dphi / 0.036 + v[kNzmgPhi0]);
    }
}

double Proj18Scale(const CoordSysRec* rec, const DPoint* point) {
    const double* v = K(rec).value;
    DPoint p = ClampBox(v + kBox, point->x, point->y);
    Complex zeta = Zeta(v, p.x, p.y), sum = {0, 0}, pw = {1, 0}, t, nb;
    for (int n = 1; n <= 6; ++n) {
        ComplexScale(&nb, &kB[n - 1], n);
        ComplexAdd(&sum, &sum, ComplexMul(&t, &nb, &pw));
        ComplexMul(&pw, &pw, &zeta);
    }
    // The magnitude of sum, the derivative of the plane polynomial, is multiplied by a factor that
    // depends on latitude alone. At the origin this is 0.7557853 * 1.3230946, about 0.99998.
    double dpsi = zeta.re, s = 0, q = 1;
    for (int k = 0; k < 8; ++k) {
        s += kS[k] * q;
        q *= dpsi;
    }
    return ComplexAbs(&sum) * s;
}

void ProjRect18Forward(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Rect18(in, out, rec, FwdFn(rec), OriginLon(rec));
}

void ProjRect18Inverse(const DRect* in, DRect* out, const CoordSysRec* rec) {
    // The input is in projection units here, so the middle line is CentralX instead of the origin
    // longitude.
    Rect18(in, out, rec, InvFn(rec), CentralX(rec));
}
