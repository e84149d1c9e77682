// Military grid references: UTM between 80 S and 84 N, UPS beyond, always on
// WGS 84. Every call builds its own grid records; nothing is kept.
#include "coordsys/mgrs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/proj_internal.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/rect.h"

namespace {

using projimpl::kD2R;
using projimpl::kPi;
using projimpl::kR2D;
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
enum : int {
    kLetterA = 0,
    kLetterB = 1,
    kLetterC = 2,
    kLetterD = 3,
    kLetterE = 4,
    kLetterH = 7,
    kLetterI = 8,
    kLetterJ = 9,
    kLetterL = 11,
    kLetterM = 12,
    kLetterN = 13,
    kLetterO = 14,
    kLetterP = 15,
    kLetterU = 20,
    kLetterV = 21,
    kLetterW = 22,
    kLetterX = 23,
    kLetterY = 24,
    kLetterZ = 25
};

using projimpl::Lim;

void GridParams(ProjParams* p) {
    CSysParamsClear(p);
    p->datum.ellipsoid = kEllipsoidWgs84;
    p->units = 7;
}

// Transverse Mercator with the standard UTM constants: scale 0.9996 on the central meridian and a
// false easting of 500,000 m. The false northing is 10,000,000 in the south so that northings stay
// positive there.
void UtmRecord(CoordSysRec* rec, double centralMeridian, double falseNorthing) {
    ProjParams p;
    GridParams(&p);
    p.params[0] = centralMeridian;
    p.params[1] = 0;
    p.params[2] = 0.9996;
    p.params[3] = 500000;
    p.params[4] = falseNorthing;
    CSysInit(rec, 8, &p);
}

// Polar stereographic with the standard UPS scale 0.994; the pole itself lies at (2,000,000,
// 2,000,000).
void UpsRecord(CoordSysRec* rec, bool north) {
    ProjParams p;
    GridParams(&p);
    p.params[0] = 0;
    p.params[1] = north ? 90 : -90;
    p.params[2] = 0.994;
    p.params[3] = 2000000;
    p.params[4] = 2000000;
    CSysInit(rec, 20, &p);
}

void GeoRecord(CoordSysRec* rec) {
    ProjParams p;
    GridParams(&p);
    p.units = 13;
    p.axis = 2;
    CSysInit(rec, 1, &p);
}

// Zone 1 gives -177 and zone 31 gives 3. UtmZoneForPoint has its own version, which can differ
// from this one by a full turn.
double UtmCentralMeridian(long zone) {
    return 6.0 * zone - 183;
}
double UtmHemisphereNorthing(char hemisphere) {
    return hemisphere == 'S' ? 10000000.0 : 0.0;
}

struct ColumnSet {
    int low, high;
    double rowOffset;
};

// Column letters repeat every three zones and row letters every two, so the pattern as a whole
// repeats every six. Zone 32 falls in set 2: columns J to R and a row offset of 1,500,000. Each
// range holds eight usable letters, one per 100 km of easting from 100,000 to 900,000.
ColumnSet MgrsGridValues(long zone) {
    long set = ((zone - 1) % 6) + 1;
    ColumnSet s;
    if (set == 1 || set == 4) {
        s.low = kLetterA;
        s.high = kLetterH;
    } else if (set == 2 || set == 5) {
        s.low = kLetterJ;
        s.high = 17;  // R
    } else {
        s.low = 18;  // S
        s.high = kLetterZ;
    }
    // Even sets shift their rows by five letters.
    s.rowOffset = set % 2 == 0 ? 1500000.0 : 0.0;
    return s;
}

// Describes one polar half: the allowed column letters, the easting and northing where its
// lettering starts, and the last row letter in use.
struct UpsValues {
    int low, high;
    double falseEasting, falseNorthing;
    int lastRow;
};

// A and B are the west and east halves around the South Pole, Y and Z those around the North Pole.
// Other letters give false and leave the values unset.
bool UpsGridValues(int polar, UpsValues* v) {
    switch (polar) {
        case kLetterA:
            *v = {kLetterJ, kLetterZ, 800000, 800000, kLetterZ};
            return true;
        case kLetterB:
            *v = {kLetterA, 17, 2000000, 800000, kLetterZ};
            return true;
        case kLetterY:
            *v = {kLetterJ, kLetterZ, 800000, 1300000, kLetterP};
            return true;
        case kLetterZ:
            *v = {kLetterA, kLetterJ, 2000000, 1300000, kLetterP};
            return true;
        default:
            return false;
    }
}

void MgrsLatitudeBandEdges(int band, double* south, double* north) {
    double s = 8.0 * band - 96;
    if (band > kLetterH) s -= 8;
    if (band > kLetterN) s -= 8;
    *south = s;
    *north = s + (band == kLetterX ? 12 : 8);
}

// Digits of one coordinate within its 100 km square. With digits to write, a
// value that would round up to 10^precision stays the last value of the
// square so the field keeps its width (a wider field would misread as a
// finer precision). Precision 0 keeps its single rounding digit.
long MgrsDigits(double value, int precision) {
    double v = std::fmod(value, 100000.0);
    // Such a value rounds up to the next square, whose letter the callers have already picked from
    // the rounded coordinate, so its digits must start again at 0.
    if (v >= 99999.5) v = 0;
    double q = v / std::pow(10.0, 5 - precision);
    double ip = std::floor(q), f = q - ip;
    long i = static_cast<long>(ip);
    // Rounds half to even: at precision 4, 12345 becomes 1234.5 and then 1234. At precision 1,
    // 95000 becomes 9.5 and would round to 10, which the limit brings back to 9.
    long d = (f > 0.5 || (f == 0.5 && (i % 2) == 1)) ? i + 1 : i;
    long limit = static_cast<long>(std::pow(10.0, precision)) - 1;
    return (precision > 0 && d > limit) ? limit : d;
}

// Zone 0 marks a polar reference, which is written without a number; other zones take two digits,
// such as 05. The letters must be positions within the alphabet, as they index it directly.
void MgrsMakeString(char* buffer, long zone, const int letters[3], double easting, double northing,
                    int precision) {
    char out[32];
    int n = 0;
    if (zone != 0) n = std::snprintf(out, sizeof out, "%2.2ld", zone);
    for (int i = 0; i < 3; ++i) out[n++] = kAlphabet[letters[i]];
    out[n] = 0;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%*.*ld%*.*ld", precision, precision, MgrsDigits(easting, precision),
                  precision, precision, MgrsDigits(northing, precision));
    StrCopyBounded(buffer, out, kMgrsBufferSize);
    std::strncat(buffer, digits, kMgrsBufferSize - 1 - std::strlen(buffer));
}

// Turns a count over the 24 usable letters into an alphabet position. 7 stays H, 8 becomes 9 (J),
// 12 becomes 13 (N) and 13 becomes 15 (P). The order matters, because the second test works on the
// value already moved past I.
int SkipLetters(int v) {
    if (v > kLetterH) ++v;
    if (v > kLetterN) ++v;
    return v;
}

}  // namespace

// Builds a reference from UTM coordinates: the latitude gives the band, the northing the row and
// the easting the column. Out-of-range input is pulled to the nearest limit instead of being
// refused.
void UtmFormatMgrs(long zone, double latitude, double easting, double northing, int precision, char* buffer) {
    zone = zone < 1 ? 1 : (zone > 60 ? 60 : zone);
    latitude = Lim(latitude, -80.5, 84.5);
    easting = Lim(easting, 100000, 900000);
    northing = Lim(northing, 0, 10000000);
    precision = precision < 0 ? 0 : (precision > 5 ? 5 : precision);
    ColumnSet set = MgrsGridValues(zone);
    int letters[3];
    // Latitude 45 gives 125 / 8 + 2 = 17.6, cut to 17, which skips to 19 (T). The small addend
    // keeps a latitude that rounding left just below a band edge in the upper band.
    int band = SkipLetters(static_cast<int>((latitude + 80) / 8 + 2 + 1e-8));
    // From 80 N upwards the 8-degree steps would give Y, but band X reaches on to 84 N.
    if (band >= 24) band = kLetterX;
    if (latitude == 0 && band == kLetterM) band = kLetterN;
    letters[0] = band;
    double n = std::round(northing);
    if (n == 10000000) n = 9999999;
    // Row letters repeat every 2,000 km. In zone 32 a northing of 5,400,000 leaves 1,400,000, the
    // offset makes it -100,000, and the wrap gives 1,900,000, which is row 19 or V.
    n = std::fmod(n, 2000000.0) - set.rowOffset;
    if (n < 0) n += 2000000;
    // The value is in whole metres, so 0.1 guards the truncation against a tiny shortfall and can
    // never reach the next square.
    letters[2] = SkipLetters(static_cast<int>((n + 0.1) / 100000));
    // Rounded like the northing: the digits of a value that rounds up to the
    // next square wrap to 0, so its letter must be that square's.
    double e = std::round(easting);
    if (zone == 31 && band == kLetterV && e == 500000) e = 499999;
    // Columns start at easting 100,000, hence the -1. In zone 32 an easting of 691,000 gives 9 + 6
    // - 1 = 14, which the next line moves past O to 15 (P).
    int col = set.low + static_cast<int>((e + 0.1) / 100000) - 1;
    if (set.low == kLetterJ && col > kLetterN) ++col;
    letters[1] = col;
    if (zone == 31 && band == kLetterV && easting > 500000) easting = 500000;
    MgrsMakeString(buffer, zone, letters, easting, northing, precision);
}

void UpsFormatMgrs(int hemisphere, double easting, double northing, int precision, char* buffer) {
    bool north = hemisphere == 1;
    easting = Lim(easting, 0, 4000000);
    northing = Lim(northing, 0, 4000000);
    precision = precision < 0 ? 0 : (precision > 5 ? 5 : precision);
    double re = std::round(easting), rn = std::round(northing);
    int letters[3];
    letters[0] = north ? kLetterY : kLetterA;
    // The pole's own easting of 2,000,000 belongs to the eastern half.
    if (re >= 2000000) letters[0] = north ? kLetterZ : kLetterB;
    UpsValues v;
    UpsGridValues(letters[0], &v);
    int row = static_cast<int>((rn - v.falseNorthing + 0.1) / 100000);
    letters[2] = SkipLetters(row);
    int col = v.low + static_cast<int>((re - v.falseEasting + 0.1) / 100000);
    if (re < 2000000) {
        if (col > kLetterL) col += 3;
        if (col > kLetterU) col += 2;
    } else {
        if (col > kLetterC) col += 2;
        if (col > kLetterH) col += 1;
        if (col > kLetterL) col += 3;
    }
    letters[1] = col;
    MgrsMakeString(buffer, 0, letters, easting, northing, precision);
}

namespace {

// Northing of a band's south edge on the zone's central meridian, cut down
// to whole 100 km, and that value modulo 2,000 km.
void MgrsBandMinNorthing(long zone, double south, double* minNorthing, double* scaledMin) {
    CoordSysRec utm;
    // The record needs the hemisphere's own false northing, or the band edge would not be
    // comparable with the northings of references in that band.
    UtmRecord(&utm, UtmCentralMeridian(zone), south < 0 ? 10000000.0 : 0.0);
    DPoint p = {UtmCentralMeridian(zone), south};
    utm.forward(&p, &p, &utm, 1);
    *minNorthing = std::floor(p.y / 100000) * 100000;
    *scaledMin = std::fmod(*minNorthing, 2000000.0);
}

// Turns the letters back into full UTM coordinates. The row letter fixes the northing only modulo
// 2,000 km, and the band's southern edge then picks the right cycle. Returns 1 for a combination
// of letters and zone that cannot exist.
int MgrsToUtm(const MgrsParts& m, double* easting, double* northing, char* hemisphere) {
    int band = m.letters[0], col = m.letters[1], row = m.letters[2];
    // Bands A, B, Y and Z are the polar zones; they have no UTM band.
    if (band < kLetterC || band > kLetterX) return 1;
    // In band X the neighbouring zones are widened over these three, as UtmZoneForPoint does, so
    // no reference there can carry their numbers.
    if (band == kLetterX && (m.zone == 32 || m.zone == 34 || m.zone == 36)) return 1;
    double south, north;
    MgrsLatitudeBandEdges(band, &south, &north);
    double minN, scaledMin;
    MgrsBandMinNorthing(m.zone, south, &minN, &scaledMin);
    ColumnSet set = MgrsGridValues(m.zone);
    if (col < set.low || col > set.high || row > kLetterV) return 1;
    // Reverses the row lettering of UtmFormatMgrs. Row V in zone 32 gives 2,100,000 + 1,500,000,
    // less 200,000 for the skipped O and I, and the wrap leaves 1,400,000.
    double N = row * 100000.0 + set.rowOffset;
    double E = (col - set.low + 1) * 100000.0;
    if (set.low == kLetterJ && col > kLetterO) E -= 100000;
    if (row > kLetterO) N -= 100000;
    if (row > kLetterI) N -= 100000;
    if (std::round(N) >= 2000000) N -= 2000000;
    // Finds the first matching northing at or above the band's minimum. With a minimum of
    // 5,300,000 the scaled value is 1,300,000, so a row at 1,400,000 is 100,000 further on, at
    // 5,400,000.
    double d = std::round(N) - scaledMin;
    if (d < 0) d += 2000000;
    N = std::floor(minN + d + 0.5);
    *easting = m.easting + E;
    *northing = m.northing + N;
    *hemisphere = south < 0 ? 'S' : 'N';
    // The position must lie in its latitude band.
    CoordSysRec utm;
    UtmRecord(&utm, UtmCentralMeridian(m.zone), UtmHemisphereNorthing(*hemisphere));
    DPoint p = {*easting, *northing};
    utm.inverse(&p, &p, &utm, 1);
    // The tolerance in degrees shrinks with precision, from 1 without digits to 0.00001 with five.
    // A coarse reference names the corner of its square, which may lie a little outside the band.
    double tol = 1.0 / std::pow(10.0, m.precision);
    if (p.y < south - tol || p.y > north + tol) return 1;
    return 0;
}

// Reverses UpsFormatMgrs. Column and row letters outside the polar half's ranges are refused
// before the skipped letters are subtracted again, so the arithmetic sees just letters that
// formatting can produce.
int MgrsToUps(const MgrsParts& m, double* easting, double* northing, char* hemisphere) {
    int polar = m.letters[0], col = m.letters[1], row = m.letters[2];
    UpsValues v;
    if (!UpsGridValues(polar, &v)) return 1;
    *hemisphere = (polar == kLetterY || polar == kLetterZ) ? 'N' : 'S';
    if (col < v.low || col > v.high) return 1;
    if (col == kLetterD || col == kLetterE || col == kLetterM || col == kLetterN || col == kLetterV ||
        col == kLetterW)
        return 1;
    if (row > v.lastRow) return 1;
    double N = row * 100000.0 + v.falseNorthing;
    if (row > kLetterI) N -= 100000;
    if (row > kLetterO) N -= 100000;
    double E = (col - v.low) * 100000.0 + v.falseEasting;
    if (v.low == kLetterJ) {
        if (col > kLetterL) E -= 300000;
        if (col > kLetterU) E -= 200000;
    } else {
        if (col > kLetterC) E -= 200000;
        if (col > kLetterI) E -= 100000;
        if (col > kLetterL) E -= 300000;
    }
    *easting = m.easting + E;
    *northing = m.northing + N;
    return 0;
}

}  // namespace

// Picks the UTM zone for a point in radians, with the exceptions around Norway and Svalbard, and
// gives the central meridian on the same side of zero as the longitude.
void UtmZoneForPoint(double latRad, double lonRad, long* zone, char* hemisphere, double* falseNorthing,
                     double* centralMeridian, long requestedZone) {
    *falseNorthing = 0;
    *centralMeridian = 0;
    // These limits are 80.5 S and 84.5 N in radians, the same as in UtmFormatMgrs.
    double lat = Lim(latRad, -1.4049900478554351, 1.4748032179352084);
    double lon = lonRad;
    bool west = false;
    if (lon < -kPi) {
        lon = kPi;
        west = true;
    } else if (lon > 2 * kPi) {
        lon = 2 * kPi;
    } else if (lon < 0) {
        lon += 2 * kPi;
        west = true;
    }
    double L = lon * kR2D;
    // With longitudes now in 0 to 360, 9 E gives 1.5 + 31, zone 32, and 90 W, held as 270, gives
    // 45 - 29, zone 16.
    long z = lon < kPi ? static_cast<long>(L / 6 + 31) : static_cast<long>(L / 6 - 29);
    if (z > 60) z = 1;
    long D = static_cast<long>(lat * kR2D), M = static_cast<long>(L);
    // Degrees are cut to whole numbers, so 63 covers everything below 64 N. Here zone 32 is
    // widened westwards to 3 E at the cost of zone 31.
    if (D >= 56 && D <= 63) {
        if (M >= 0 && M < 3)
            z = 31;
        else if (M >= 3 && M <= 11)
            z = 32;
    }
    // From 72 N the odd zones 31 to 37 share the span from 0 to 42 E, and zones 32, 34 and 36
    // disappear.
    if (D > 71) {
        if (M >= 0 && M < 9)
            z = 31;
        else if (M >= 9 && M < 21)
            z = 33;
        else if (M >= 21 && M < 33)
            z = 35;
        else if (M >= 33 && M < 42)
            z = 37;
    }
    // A requested zone counts only if it is the natural one or a direct neighbour, with 60 and 1
    // adjoining across the date line; otherwise it is ignored.
    if (requestedZone != 0) {
        if ((z == 1 && requestedZone == 60) || (z == 60 && requestedZone == 1))
            z = requestedZone;
        else if (std::labs(requestedZone - z) <= 1)
            z = requestedZone;
    }
    // Zone 1 gives 183 here, and -177 once a western longitude takes off the full turn.
    double cm = z > 30 ? 6.0 * z - 183 : 6.0 * z + 177;
    cm = Lim(cm, -360, 360);
    if (west) cm -= 360;
    *zone = z;
    *centralMeridian = cm;
    if (lat < 0) {
        *hemisphere = 'S';
        *falseNorthing = 10000000;
    } else {
        *hemisphere = 'N';
    }
}

int MgrsParse(const char* text, MgrsParts* out) {
    std::memset(out, 0, sizeof *out);
    const char* s = text;
    while (*s == ' ') ++s;
    int nd = 0;
    while (s[nd] >= '0' && s[nd] <= '9') ++nd;
    if (nd > 2) return 1;
    if (nd > 0) {
        char buf[3];
        StrCopyBounded(buf, s, static_cast<std::size_t>(nd) + 1);
        out->zone = std::strtol(buf, nullptr, 10);
        if (out->zone < 1 || out->zone > 60) return 1;
        s += nd;
    }
    int na = 0;
    while (s[na] && ChrIsAlpha(static_cast<unsigned char>(s[na]))) ++na;
    if (na != 3) return 1;
    int err = 0;
    for (int i = 0; i < 3; ++i) {
        int c = ChrUpper(static_cast<unsigned char>(s[i]));
        int v = c - 'A';
        if (v < 0 || v > 25) return 1;  // a letter outside A..Z of the character set
        if (v == kLetterI || v == kLetterO) err = 1;
        out->letters[i] = v;
    }
    s += 3;
    int n = 0;
    while (s[n] >= '0' && s[n] <= '9') ++n;
    // At most five digits per coordinate, which is also what the six-byte buffer below can hold.
    if (n % 2 != 0 || n > 10) return 1;
    out->precision = n / 2;
    if (n > 0) {
        int h = n / 2;
        char buf[6];
        // Scales the digits to metres: three digits 123 are multiplied by 100 and mean 12,300.
        double mult = std::pow(10.0, 5 - h);
        StrCopyBounded(buf, s, static_cast<std::size_t>(h) + 1);
        out->easting = std::strtol(buf, nullptr, 10) * mult;
        StrCopyBounded(buf, s + h, static_cast<std::size_t>(h) + 1);
        out->northing = std::strtol(buf, nullptr, 10) * mult;
    }
    return err;
}

void FormatGridReference(double x, double y, const CoordSysRec* rec, std::int16_t units, int precision,
                         char* buffer) {
    DPoint p = {x, y};
    DatumRec datum;
    if (units == 13)
        CSysCopyWithDatum(&p, &p, rec, 1, &datum);
    else
        CSysCoordsToGeo(&p, &p, &datum, rec, 1);
    CoordSysRec geo;
    GeoRecord(&geo);
    CSysGeoToCoords(&p, &datum, &p, &geo, 1);
    double lon = p.x;
    // Noise just beyond 180 degrees is rounded away first, or the wrap below would move the point
    // to the opposite side of the date line.
    if (std::fabs(lon) > 180 && std::fabs(lon) - 180 <= 0.000009) lon = RoundToStep(lon, 0.0001);
    if (lon >= -360 && lon < -180)
        lon += 360;
    else if (lon > 180 && lon <= 360)
        lon -= 360;
    DPoint rad, deg = {lon, p.y};
    LonLatToRadians(&deg, &rad);
    double latDeg = rad.y * kR2D;
    // Exactly 80 S and 84 N still belong to UTM, whose band X ends at 84.
    if (latDeg < -80 || latDeg > 84) {
        CoordSysRec ups;
        UpsRecord(&ups, latDeg >= 0);
        DPoint g = {rad.x * kR2D, latDeg};
        ups.forward(&g, &g, &ups, 1);
        UpsFormatMgrs(latDeg < 0 ? 2 : 1, g.x, g.y, precision, buffer);
        return;
    }
    long zone;
    char hemi;
    double fn, cm;
    UtmZoneForPoint(rad.y, rad.x, &zone, &hemi, &fn, &cm, 0);
    CoordSysRec utm;
    UtmRecord(&utm, cm, fn);
    DPoint g = {rad.x * kR2D, latDeg};
    utm.forward(&g, &g, &utm, 1);
    UtmFormatMgrs(zone, latDeg, g.x, g.y, precision, buffer);
}

// Runs the formatting backwards: text to parts, parts to grid coordinates, then to degrees on WGS
// 84 and on to the target. On an error the point is left unwritten.
int ParseGridReference(const char* text, const CoordSysRec* rec, std::int16_t units, DPoint* point) {
    MgrsParts m;
    int err = MgrsParse(text, &m);
    if (err) return err;
    double e, n;
    char hemi;
    CoordSysRec grid;
    if (m.zone != 0) {
        err = MgrsToUtm(m, &e, &n, &hemi);
        if (err) return err;
        UtmRecord(&grid, UtmCentralMeridian(m.zone), UtmHemisphereNorthing(hemi));
    } else {
        err = MgrsToUps(m, &e, &n, &hemi);
        if (err) return err;
        UpsRecord(&grid, hemi == 'N');
    }
    DPoint p = {e, n};
    DatumRec datum;
    CSysCoordsToGeo(&p, &p, &datum, &grid, 1);
    CoordSysRec geo;
    GeoRecord(&geo);
    CSysGeoToCoords(&p, &datum, &p, &geo, 1);
    // The grid works on WGS 84: bring the point onto the target's datum, as
    // formatting took it from there.
    DatumRec wgs;
    CSysDatumOf(&geo, &wgs);
    CSysShiftDatum(&p, &p, rec, 1, &wgs);
    rec->forward(&p, &p, rec, 1);
    if (units == 13) rec->inverse(&p, &p, rec, 1);
    *point = p;
    return 0;
}
