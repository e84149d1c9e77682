// World pseudocylindrical projections on the sphere of radius a: Robinson (12),
// Mollweide (13), Eckert IV (14), Eckert VI (15) and sinusoidal (16).
#include "coordsys/proj_internal.h"

using namespace projimpl;

namespace {

// Robinson's published table (A. H. Robinson, "A New Map Projection: Its
// Development and Characteristics", 1974): relative parallel length and
// relative distance from the equator at 5-degree steps; the last row repeats
// the pole so that interpolation at exactly 90 degrees can read one row on.
const double kPlen[20] = {1.0000, 0.9986, 0.9954, 0.9900, 0.9822, 0.9730, 0.9600, 0.9427, 0.9216, 0.8962,
                          0.8679, 0.8350, 0.7986, 0.7597, 0.7186, 0.6732, 0.6213, 0.5722, 0.5322, 0.5322};
// Rows 0 to 18 rise strictly, which Proj12Inverse needs both for its search and for dividing by
// the step between rows.
const double kPdfe[20] = {0.0000, 0.0620, 0.1240, 0.1860, 0.2480, 0.3100, 0.3720, 0.4340, 0.4958, 0.5571,
                          0.6176, 0.6769, 0.7346, 0.7903, 0.8435, 0.8936, 0.9394, 0.9761, 1.0000, 1.0000};

// Newton steps have no natural bound; stop after this many or when a step
// is no longer a finite number (the derivative vanishes at the poles).
constexpr int kMaxNewton = 100;

// Interpolates linearly between rows; the caller supplies a latitude from 0 to 90. For 42 degrees
// q is 8.4, so row 8 and f = 0.4 give a length of 0.91144 and a distance of 0.52032.
void RobinsonRow(double absLatDeg, double* plen, double* pdfe) {
    double q = absLatDeg / 5;
    int i = static_cast<int>(q);
    if (i > 18) i = 18;
    double f = q - i;
    *plen = kPlen[i] + (kPlen[i + 1] - kPlen[i]) * f;
    *pdfe = kPdfe[i] + (kPdfe[i + 1] - kPdfe[i]) * f;
}

// theta' + sin theta' = pi sin phi
double MollweideTheta(double phi) {
    // Newton's method on the full angle theta', which callers halve. At 30 degrees the target is
    // 1.5708 and the solution about 0.8317, so y is close to 0.571a.
    double target = kPi * std::sin(phi), t = phi;
    for (int it = 0; it < kMaxNewton; ++it) {
        double d = (t + std::sin(t) - target) / (1 + std::cos(t));
        // The step is tested before it is applied, so a value that is not finite never reaches t.
        if (!std::isfinite(d) || (d > -1e-7 && d < 1e-7)) break;
        t -= d;
    }
    return t;
}

constexpr double kEck4C = 3.5707963267948966;  // 2 + pi/2
double Eckert4Theta(double phi) {
    // Solves t + sin t cos t + 2 sin t = (2 + pi/2) sin phi. The divisor 2c(c + 1) is the
    // derivative of the left side.
    double target = kEck4C * std::sin(phi), t = phi / 2;
    for (int it = 0; it < kMaxNewton; ++it) {
        double c = std::cos(t);
        double d = (t + std::sin(t) * (c + 2) - target) / (2 * c * (c + 1));
        if (!std::isfinite(d) || (d > -1e-7 && d < 1e-7)) break;
        t -= d;
    }
    return t;
}

constexpr double kEck6C = 2.5707963267948966;  // 1 + pi/2
double Eckert6Theta(double phi) {
    // The same left side as in MollweideTheta, but the callers use the angle without halving it.
    // At 90 degrees the starting value already solves the equation, since pi/2 + 1 equals the
    // target.
    double target = kEck6C * std::sin(phi), t = phi;
    for (int it = 0; it < kMaxNewton; ++it) {
        double d = (t + std::sin(t) - target) / (1 + std::cos(t));
        if (!std::isfinite(d) || (d > -1e-7 && d < 1e-7)) break;
        t -= d;
    }
    return t;
}

}  // namespace

// ---- Robinson: v0 lam0, v1 X = 0.8487a, v2 Y = 1.3523a ----

void Proj12Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    k.value[0] = InitOrigin(rec);
    k.value[1] = 0.8487 * EllA(rec);
    k.value[2] = 1.3523 * EllA(rec);
}

void Proj12Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Latitude stays in degrees here because the table is indexed in 5-degree steps, so ToRad
        // is not used.
        double lam = LimLon(in[i].x) * kD2R, lat = LimLat(in[i].y);
        double plen, pdfe;
        RobinsonRow(std::fabs(lat), &plen, &pdfe);
        double x = (lam - v[0]) * v[1] * plen;
        double y = v[2] * pdfe;
        // The table covers one hemisphere, so the row is looked up by absolute latitude and the
        // sign restored here.
        if (lat < 0) y = -y;
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj12Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        double r = std::fabs(y / v[2]), plen, lat;
        // The negated test catches NaN as well as rows at or beyond the pole; both use the pole's
        // values from the table.
        if (!(r < 1)) {
            plen = 0.5322;
            lat = 90;
        } else {
            // Finds the row pair enclosing r, reversing RobinsonRow. r = 0.52032 stops at j = 8
            // with t = 0.4, which gives 42 degrees. As r is below 1, the search ends before the
            // repeated last row.
            int j = 0;
            while (j < 18 && !(r < kPdfe[j + 1])) ++j;
            double t = (r - kPdfe[j]) / (kPdfe[j + 1] - kPdfe[j]);
            plen = kPlen[j] + t * (kPlen[j + 1] - kPlen[j]);
            lat = 5 * (j + t);
        }
        // plen is never below 0.5322, because the poles are drawn as lines, so the division needs
        // no zero check.
        double lon = LimLon((x / (plen * v[1]) + v[0]) * kR2D);
        out[i] = Pt(lon, y < 0 ? -lat : lat);
    }
}

double Proj12Scale(const CoordSysRec*, const DPoint* point) {
    double lat = LimLat(point->y);
    double c = std::cos(lat * kD2R);
    if (c == 0) return kFar;
    double plen, pdfe;
    RobinsonRow(std::fabs(lat), &plen, &pdfe);
    // The drawn length of the parallel over its true length on the sphere: 0.8487 on the equator,
    // and 0.7986 * 0.8487 / 0.5 = 1.356 at 60 degrees.
    return plen * 0.8487 / c;
}

// ---- Mollweide: v0 lam0, v1 a, v2 (sqrt8/pi)a, v3 sqrt2 a ----

void Proj13Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec);
    k.value[0] = InitOrigin(rec);
    k.value[1] = a;
    k.value[2] = std::sqrt(8.0) / kPi * a;
    k.value[3] = std::sqrt(2.0) * a;
}

void Proj13Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double t = MollweideTheta(phi);
        // The parallel's length follows the cosine of the half angle, so it shrinks towards a
        // point at the poles while y approaches sqrt2 a.
        double x = v[2] * (lam - v[0]) * std::cos(t / 2);
        double y = v[3] * std::sin(t / 2);
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj13Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        double th = AsinL(y / v[3]);
        // th is already the half angle, so it is doubled to fit the equation of MollweideTheta. In
        // this direction the equation gives sin phi directly, without iteration.
        double phi = AsinL((2 * th + std::sin(2 * th)) / kPi);
        double w = std::cos(th) * v[2];
        double lam = w == 0 ? v[0] : v[0] + x / w;
        out[i] = FromRad(lam, phi);
    }
}

double Proj13Scale(const CoordSysRec*, const DPoint* point) {
    double phi = LimLat(point->y) * kD2R;
    double c = std::cos(phi);
    if (c == 0) return kFar;
    // The x factor of the forward, without a, over the true cosine; on the equator it is 0.900.
    return std::cos(MollweideTheta(phi) / 2) * (std::sqrt(8.0) / kPi) / c;
}

// ---- Eckert IV: v0 lam0, v1 a, v2 2a/sqrt(pi(4+pi)), v3 2a sqrt(pi/(4+pi)) ----

void Proj14Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec);
    k.value[0] = InitOrigin(rec);
    k.value[1] = a;
    k.value[2] = 2 * a / std::sqrt(22.43597501544853);
    k.value[3] = 2 * a * std::sqrt(0.43990084648844263);
}

void Proj14Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double t = Eckert4Theta(phi);
        // The factor 1 + cos t falls from 2 on the equator to 1 at the poles, so each pole is a
        // line half as long as the equator.
        double x = v[2] * (1 + std::cos(t)) * (lam - v[0]);
        double y = v[3] * std::sin(t);
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj14Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        double t = AsinL(y / v[3]);
        // The equation of Eckert4Theta read the other way, giving sin phi without iteration.
        double phi = AsinL((t + std::sin(t) * (std::cos(t) + 2)) / kEck4C);
        // AsinL keeps t within a quarter turn, so 1 + cos t is at least about 1 and cannot vanish.
        double lam = v[0] + x / ((1 + std::cos(t)) * v[2]);
        out[i] = FromRad(lam, phi);
    }
}

double Proj14Scale(const CoordSysRec*, const DPoint* point) {
    double phi = LimLat(point->y) * kD2R;
    double c = std::cos(phi);
    if (c == 0) return kFar;
    // On the equator t is 0, giving 4 / 4.737, about 0.844.
    return (1 + std::cos(Eckert4Theta(phi))) * 2 / (std::sqrt(22.43597501544853) * c);
}

// ---- Eckert VI: v0 lam0, v1 a, v2 a/sqrt(2+pi), v3 2a/sqrt(2+pi) ----

void Proj15Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    double a = EllA(rec), r = std::sqrt(5.141592653589793);
    k.value[0] = InitOrigin(rec);
    k.value[1] = a;
    k.value[2] = a / r;
    k.value[3] = 2 * a / r;
}

void Proj15Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        double t = Eckert6Theta(phi);
        double x = v[2] * (1 + std::cos(t)) * (lam - v[0]);
        // y is proportional to the angle itself, not to its sine as in Eckert IV. The pole line
        // lies at pi/2 * v[3], about 1.385a.
        double y = v[3] * t;
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj15Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        // With y linear in t there is no arcsine to bound it. This limit stops a y past the pole
        // line from driving 1 + cos t to zero.
        double t = Lim(y / v[3], -kHalfPi, kHalfPi);
        double phi = AsinL((t + std::sin(t)) / kEck6C);
        double lam = v[0] + x / ((1 + std::cos(t)) * v[2]);
        out[i] = FromRad(lam, phi);
    }
}

double Proj15Scale(const CoordSysRec*, const DPoint* point) {
    double phi = LimLat(point->y) * kD2R;
    double c = std::cos(phi);
    if (c == 0) return kFar;
    // On the equator t is 0 and the result is 2 / 2.267, about 0.882.
    return (1 + std::cos(Eckert6Theta(phi))) / (std::sqrt(5.141592653589793) * c);
}

// ---- sinusoidal: v0 lam0, v1 a ----

void Proj16Init(CoordSysRec* rec) {
    ProjConstants& k = KW(rec);
    k.value[0] = InitOrigin(rec);
    k.value[1] = EllA(rec);
}

void Proj16Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double lam, phi;
        ToRad(in[i], &lam, &phi);
        // Each parallel has its true length and y is the true distance from the equator. At 60
        // degrees a given longitude difference is half as wide as on the equator.
        double x = std::cos(phi) * (lam - v[0]) * v[1];
        double y = v[1] * phi;
        MetresToUnits(rec, &x, &y);
        out[i] = Pt(x, y);
    }
}

void Proj16Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    const double* v = K(rec).value;
    for (std::uint32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y;
        UnitsToMetres(rec, &x, &y);
        // The far limit keeps infinite y out of the cosine. A latitude past the pole is cut to 90
        // degrees by FromRad.
        double phi = LimFar(y) / v[1];
        double w = std::cos(phi) * v[1];
        double lam = w == 0 ? v[0] : v[0] + x / w;
        out[i] = FromRad(lam, phi);
    }
}

// ---- rectangle pair: the equator is where these are widest ----

void ProjRect12Forward(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    // Corners alone miss the greatest width when the equator runs through the rectangle, as with
    // latitudes -10 to 60. If it lies on an edge, the corners already cover it.
    if (in->y1 < 0 && 0 < in->y2) {
        s.Add(in->x1, 0);
        s.Add(in->x2, 0);
    }
    s.Convert(FwdFn(rec), rec);
    s.Bounds(out);
}

void ProjRect12Inverse(const DRect* in, DRect* out, const CoordSysRec* rec) {
    Samples s;
    s.Corners(*in);
    // Plays the part that latitude 0 has in the forward version, but as a y in projection units.
    // At a fixed x the longitude is closest to the central meridian on the equator, so a rectangle
    // lying wholly east of that meridian may have its western limit there.
    double ry = ReferenceY(rec);
    if (in->y1 < ry && ry < in->y2) {
        s.Add(in->x1, ry);
        s.Add(in->x2, ry);
    }
    // The conversion comes from the record, so this pair serves whichever projection is set there.
    // Samples must be added first, as Convert changes the whole list in place.
    s.Convert(InvFn(rec), rec);
    s.Bounds(out);
}
