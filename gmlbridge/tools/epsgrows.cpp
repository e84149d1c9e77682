// Makes the EPSG table's rows at build time from PROJ's database (proj.db):
// for every code of the table whose row is not given (codetables.h), the
// projected system's numeric parameter list with the program's datum
// numbers, projection types and units. A system the list cannot express is
// left out, with its reason, in the report.
//
//   gml_epsgrows PROJ_DB OUT.inc REPORT.txt
//
// OUT.inc holds one ORV_EPSG_ROW(code, "list", "authority", south, west,
// north, east) a row, the last four the system's area of use in degrees.
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "gmlbridge/coordsys/codetables.h"

namespace {

// The factor kDeg below is radians per degree: multiplying by it gives radians, dividing by it
// gives degrees. Angles travel through the program in degrees and are turned only at the
// trigonometric calls.
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;
// The power series of the transverse Mercator holds 1 mm within this arc
// (longitude difference times the cosine of the latitude) across its
// central meridian, and grows as its eighth power beyond.
constexpr double kSeriesArcLimit = 4.0;

// Owns one read-only SQLite connection for the whole run. Converter keeps a reference to it, so
// the object must outlive the converter, as the order of the two in main ensures.
class Database {
  public:
    // SQLite can hand back a handle even when opening fails, so it is closed here and then set to
    // null. The null both makes Open() false and keeps the destructor from closing the handle a
    // second time.
    explicit Database(const char* path) {
        if (sqlite3_open_v2(path, &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~Database() {
        if (db_) sqlite3_close(db_);
    }
    // To be asked before the first Query; main does so before it makes the Converter, whose
    // constructor already runs queries.
    bool Open() const { return db_ != nullptr; }

    // Rows of texts (NULL as empty) of one query with text arguments.
    std::vector<std::vector<std::string>> Query(const char* sql, std::vector<std::string> args) const {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* st = nullptr;
        // A statement that does not prepare, for instance because a table or column is absent from
        // the database, ends the whole program with status 1. Callers therefore need no error
        // path, and an empty result means that no row matched.
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "gml_epsgrows: %s\n", sqlite3_errmsg(db_));
            std::exit(1);
        }
        // SQLite numbers its parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it take its
        // own copy of each text.
        for (std::size_t i = 0; i < args.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        return rows;
    }

  private:
    sqlite3* db_ = nullptr;
};

// An SQL NULL arrives as an empty text and becomes 0 here. Where NULL must differ from 0, as with
// a conversion factor or an inverse flattening, the caller tests for the empty text first.
double Num(const std::string& s) {
    return s.empty() ? 0.0 : std::strtod(s.c_str(), nullptr);
}

struct Units {
    std::map<std::string, double> factor;  // EPSG unit code -> metres or radians
};

// Sexagesimal DD.MMSSsss to degrees, read from the digits.
double SexagesimalDegrees(double v) {
    const double a = std::fabs(v);
    // Rounding to a whole number of 1e-10 before splitting keeps binary error out of the digits:
    // 44.3 may be stored a little below its value, and plain truncation could then read 29 minutes
    // instead of 30. For 10.3045, t is 103045000000, so d is 10, m is 30 and s is 45, which gives
    // 10.5125 degrees.
    const long long t = std::llround(a * 1e10);
    const long long d = t / 10000000000LL;
    const long long rest = t % 10000000000LL;
    const double m = static_cast<double>(rest / 100000000LL);
    const double s = static_cast<double>(rest % 100000000LL) / 1e6;
    const double deg = static_cast<double>(d) + m / 60.0 + s / 3600.0;
    // The digits were split from the absolute value, so the sign goes back on the finished sum and
    // minutes and seconds count in the same direction as the degrees.
    return v < 0 ? -deg : deg;
}

// Degrees pass unchanged, sexagesimal values are split by digits, and grads are scaled by 0.9, so
// 100 grads give 90 degrees. Other codes go through their factor in radians; a code without a
// factor gives no value. The kind of the unit is not checked here, so the caller must pass an
// angular one.
std::optional<double> AngleDegrees(double v, const std::string& uom, const Units& units) {
    if (uom == "9102" || uom == "9122") return v;
    if (uom == "9110") return SexagesimalDegrees(v);
    if (uom == "9105") return v * 0.9;
    auto it = units.factor.find(uom);
    if (it == units.factor.end()) return std::nullopt;
    return v * it->second / kDeg;
}

// The program's linear unit of a length unit in metres; none when the table
// has no unit of that size.
std::optional<int> UnitOfMetres(double metres) {
    for (int u = 0; u < kUnitCount; ++u) {
        if (u == kUnitDegree || !UnitIsLinear(u)) continue;
        // UnitSize counts in inches here, and 0.0254 turns that into metres. The tight relative
        // tolerance keeps the international foot (0.3048 m) apart from the US survey foot (about
        // 0.3048006 m), which differ by only two parts in a million.
        const double m = UnitSize(u) * 0.0254;
        if (std::fabs(m - metres) <= 1e-12 * metres) return u;
    }
    return std::nullopt;
}

// A number written so that the library's 16 digits write it back the same.
std::string Number(double v) {
    if (v == 0) return "0";
    // Starts at 15 digits and drops one at a time until the text passes both tests: its value
    // survives being written with 16 digits and read again, and it lies within 1e-12 of v,
    // relatively. %g drops trailing zeros, so 0.9996 stays "0.9996". If no length passes, the
    // 15-digit form is used.
    for (int digits = 15; digits >= 6; --digits) {
        char t[400];
        std::snprintf(t, sizeof t, "%.*g", digits, v);
        const double x = std::strtod(t, nullptr);
        char t16[400];
        std::snprintf(t16, sizeof t16, "%.16g", x);
        if (std::strtod(t16, nullptr) == x && std::fabs(x - v) <= 1e-12 * std::fabs(v)) return t;
    }
    char t[400];
    std::snprintf(t, sizeof t, "%.15g", v);
    return t;
}

// Semi-major axis in metres and inverse flattening; rf is 0 for a sphere, whose true inverse
// flattening would be infinite.
struct Ellipsoid {
    double a = 0, rf = 0;
};

// Result for one code. An empty value marks a system that is left out, and reason then says why;
// the authority and area may be filled in either case. The four bounds stay 0 when the database
// has no area for the system.
struct Outcome {
    std::string value, authority, reason;
    double south = 0, west = 0, north = 0, east = 0;
};

// Turns one projected system at a time into its parameter list. Convert reads the system, its
// axes, base system and conversion in turn, and stops at the first thing the list cannot carry.
// The unit factors and the known datums are loaded once by the constructor, and DatumOf adds to
// the latter as it finds more.
class Converter {
  public:
    explicit Converter(const Database& db) : db_(db) {
        for (const auto& r :
             db_.Query("SELECT code, conv_factor FROM unit_of_measure WHERE auth_name='EPSG'", {}))
            if (!r[1].empty()) units_.factor[r[0]] = Num(r[1]);
        // Keys are texts because the database's codes are compared as texts. These rows go in
        // before the projected ones below, so the datum table's own choice wins for a base system
        // that both name.
        for (const CoordSysDatumRow& row : kEpsgDatumRows) seeds_[std::to_string(row.code)] = row.datum;
        for (const CoordSysDatumRow& row : kEpsgDatumRows) given_.insert(row.code);
        // The given projected rows name the datum of their base systems too.
        for (const CoordSysTableRow& row : kEpsgGivenRows) {
            given_.insert(row.code);
            const auto base = ProjectedBase(std::to_string(row.code));
            // The datum is the second item of a row's list: the text after the first comma is read
            // up to the next one. Each given row must therefore hold at least one comma.
            const int datum = std::atoi(std::strchr(row.value, ',') + 1);
            if (base && !seeds_.count(*base)) seeds_[*base] = datum;
        }
    }

    // Given codes cover both the geographic and the projected rows of the tables; main passes over
    // them without counting them as made or left out.
    bool Given(int code) const { return given_.count(code) != 0; }

    Outcome Convert(int code) {
        Outcome out;
        const std::string c = std::to_string(code);
        auto crs = db_.Query(
            "SELECT auth_name, geodetic_crs_auth_name, geodetic_crs_code, conversion_auth_name, "
            "conversion_code, "
            "coordinate_system_auth_name, coordinate_system_code FROM projected_crs WHERE code=? AND "
            "auth_name IN "
            "('EPSG','ESRI') ORDER BY auth_name",
            {c});
        // When both authorities have the code, the sort by name puts EPSG before ESRI, so the
        // first row is the EPSG one.
        if (crs.empty()) {
            out.reason = "not in PROJ's database";
            return out;
        }
        const auto& p = crs[0];
        out.authority = p[0];
        // The queries for the ellipsoid, prime meridian and shifts look up the base system under
        // 'EPSG' alone, so a base of another authority has to stop here.
        if (p[1] != "EPSG") return Fail(out, "its base system is not an EPSG one");
        if (p[3].empty()) return Fail(out, "its conversion is given as text only");
        // Must come before the projection methods are handled, since SeriesArc reads the area from
        // out.
        Area(p[0], c, &out);
        // Units of the axes.
        auto axes = db_.Query(
            "SELECT uom_code FROM axis WHERE coordinate_system_auth_name=? AND coordinate_system_code=? "
            "ORDER BY coordinate_system_order",
            {p[5], p[6]});
        if (axes.empty() || !units_.factor.count(axes[0][0]))
            return Fail(out, "its axes have no length unit");
        // The first axis stands for the whole system: its unit goes into the list, and false
        // eastings and northings are expressed in it.
        const double axisMetres = units_.factor[axes[0][0]];
        const auto units = UnitOfMetres(axisMetres);
        if (!units) return Fail(out, "its unit is not one of the unit table's");
        // The datum, its ellipsoid and prime meridian.
        const auto datum = DatumOf(p[2]);
        if (!datum) return Fail(out, "no datum of the datum table is its datum");
        const auto ellipsoid = EllipsoidOfCrs(p[2]);
        DatumRec rec;
        // The datum's record names its ellipsoid, and ours then serves twice: for the comparison
        // below and for finding the parallels of a conic. The comparison also covers datums taken
        // from the tables, not just those found by search.
        DatumLookup(*datum, &rec);
        EllipsoidParams ours;
        EllipsoidLookup(rec.ellipsoid, &ours);
        if (!ellipsoid || !SameEllipsoid(*ellipsoid, ours))
            return Fail(out, "its ellipsoid differs from the datum's");
        const double pm = PrimeMeridianOfCrs(p[2]);
        // Both are in degrees; 1e-8 degrees is about a millimetre along the equator.
        if (std::fabs(pm - rec.primeMeridian) > 1e-8)
            return Fail(out, "no datum of the datum table has its prime meridian");
        // The conversion.
        auto conv = db_.Query(
            "SELECT method_code, param1_code, param1_value, param1_uom_code, param2_code, param2_value, "
            "param2_uom_code, param3_code, param3_value, param3_uom_code, param4_code, param4_value, "
            "param4_uom_code, param5_code, param5_value, param5_uom_code, param6_code, param6_value, "
            "param6_uom_code, param7_code, param7_value, param7_uom_code FROM conversion_table WHERE "
            "auth_name=? AND code=?",
            {p[3], p[4]});
        if (conv.empty()) return Fail(out, "its conversion is missing");
        std::map<std::string, double> param;
        // After the method, the columns come in threes of code, value and unit: parameter i sits
        // at 1 + 3i, 2 + 3i and 3 + 3i, so the seventh ends at column 21. Slots without a code are
        // skipped.
        for (int i = 0; i < 7; ++i) {
            const std::string& pc = conv[0][1 + 3 * i];
            if (pc.empty()) continue;
            const double v = Num(conv[0][2 + 3 * i]);
            const std::string& uom = conv[0][3 + 3 * i];
            std::optional<double> value;
            const std::string kind = KindOf(uom);
            // A length already in the axis unit is kept as it stands, which spares it a
            // multiplication and division that could disturb its last digits. Others go through
            // metres: 500000 m on axes in US survey feet becomes about 1640416.667. Scales are
            // multiplied by their unit's factor, and angles end up in degrees.
            if (kind == "length" && units_.factor.count(uom))
                value = uom == axes[0][0] ? v : v * units_.factor[uom] / axisMetres;
            else if (kind == "scale" && units_.factor.count(uom))
                value = v * units_.factor[uom];
            else if (kind == "angle")
                value = AngleDegrees(v, uom, units_);
            // Reached without a value when the unit is of another kind, is not in the database or
            // has no usable factor.
            if (!value) return Fail(out, "a parameter's unit is unknown");
            param[pc] = *value;
        }
        const std::string method = conv[0][0];
        std::vector<double> values;
        int type = 0;
        // Keeps an absent parameter apart from one whose value is 0, which is common for origins
        // and false offsets.
        auto need = [&](const char* code) -> std::optional<double> {
            auto it = param.find(code);
            if (it == param.end()) return std::nullopt;
            return it->second;
        };
        // Transverse Mercator. The list takes the longitude of the origin before its latitude, as
        // in the other types below; for UTM zone 32 the values are 9, 0, 0.9996, 500000, 0.
        if (method == "9807") {
            type = 8;
            auto lat0 = need("8801"), lon0 = need("8802"), k0 = need("8805"), fe = need("8806"),
                 fn = need("8807");
            if (!lat0 || !lon0 || !k0 || !fe || !fn) return Fail(out, "a parameter is missing");
            // lon0 counts from the system's own prime meridian while the area's longitudes count
            // from Greenwich, so pm is added for the comparison only. The list keeps lon0 without
            // it, the meridian being part of the datum.
            const double arc = SeriesArc(*lon0 + pm, out);
            if (arc > kSeriesArcLimit) {
                char why[160];
                std::snprintf(
                    why, sizeof why,
                    "its area reaches %.1f degrees of arc from the central meridian, where the series "
                    "of the transverse Mercator is off by more than 1 mm",
                    arc);
                return Fail(out, why);
            }
            values = {*lon0, *lat0, *k0, *fe, *fn};
        } else if (method == "9802") {
            // Lambert conformal conic with two standard parallels, whose parameters fit the list
            // directly.
            type = 3;
            auto lat0 = need("8821"), lon0 = need("8822"), p1 = need("8823"), p2 = need("8824"),
                 fe = need("8826"), fn = need("8827");
            if (!lat0 || !lon0 || !p1 || !p2 || !fe || !fn) return Fail(out, "a parameter is missing");
            values = {*lon0, *lat0, *p1, *p2, *fe, *fn};
        } else if (method == "9801") {
            // Lambert conformal conic with one parallel and a scale factor. It shares type 3,
            // whose list has no place for a scale, so the scale is expressed through two
            // equivalent standard parallels.
            type = 3;
            auto lat0 = need("8801"), lon0 = need("8802"), k0 = need("8805"), fe = need("8806"),
                 fn = need("8807");
            if (!lat0 || !lon0 || !k0 || !fe || !fn) return Fail(out, "a parameter is missing");
            double p1, p2;
            if (!OneParallelAsTwo(*lat0, *k0, ours, &p1, &p2))
                return Fail(out, "its scale factor above 1 has no standard parallels");
            values = {*lon0, *lat0, p1, p2, *fe, *fn};
        } else if (method == "9812") {
            // Oblique Mercator with its false origin at the natural origin. The list carries the
            // azimuth but no separate grid angle, so gamma may be left out only because the test
            // below has shown it equal to az.
            type = 7;
            auto lat = need("8811"), lon = need("8812"), az = need("8813"), gamma = need("8814"),
                 k = need("8815"), fe = need("8806"), fn = need("8807");
            if (!lat || !lon || !az || !gamma || !k || !fe || !fn) return Fail(out, "a parameter is missing");
            if (std::fabs(*gamma - *az) > 1e-9)
                return Fail(out, "its grid is rotated apart from its azimuth");
            values = {*lon, *lat, *az, *k, *fe, *fn};
        } else {
            return Fail(out, "its projection method is not one of the projection types");
        }
        // The list opens with projection type, datum number and unit number, and the values follow
        // in the order their type expects. Changing the order in a branch above changes the
        // meaning of the row.
        std::string list = std::to_string(type) + "," + std::to_string(*datum) + "," + std::to_string(*units);
        for (double v : values) list += "," + Number(v);
        out.value = list;
        return out;
    }

  private:
    // Works on a copy, so the authority and area found so far survive. Clearing value matters
    // because main tells a failure by its being empty.
    static Outcome Fail(Outcome out, const std::string& why) {
        out.reason = why;
        out.value.clear();
        return out;
    }

    // An unknown unit code gives an empty kind, which matches none of Convert's cases and so ends
    // in a failure there.
    std::string KindOf(const std::string& uom) const {
        auto r = db_.Query("SELECT type FROM unit_of_measure WHERE auth_name='EPSG' AND code=?", {uom});
        return r.empty() ? std::string() : r[0][0];
    }

    std::optional<std::string> ProjectedBase(const std::string& code) const {
        auto r = db_.Query(
            "SELECT geodetic_crs_code FROM projected_crs WHERE auth_name='EPSG' AND code=? AND "
            "geodetic_crs_auth_name='EPSG'",
            {code});
        if (r.empty()) return std::nullopt;
        return r[0][0];
    }

    void Area(const std::string& auth, const std::string& code, Outcome* out) const {
        auto r = db_.Query(
            "SELECT e.south_lat, e.west_lon, e.north_lat, e.east_lon FROM usage u JOIN extent e ON "
            "e.auth_name=u.extent_auth_name AND e.code=u.extent_code WHERE "
            "u.object_table_name='projected_crs' "
            "AND u.object_auth_name=? AND u.object_code=? ORDER BY u.extent_code",
            {auth, code});
        // A system can have several areas of use; the sort by extent code makes the choice of the
        // first repeatable. Without any, the bounds keep their zeros.
        if (r.empty()) return;
        out->south = Num(r[0][0]);
        out->west = Num(r[0][1]);
        out->north = Num(r[0][2]);
        out->east = Num(r[0][3]);
    }

    // Longitude difference times the cosine of the latitude, the largest in
    // the area of use (the area crossing 180 degrees when west > east).
    static double SeriesArc(double lon0, const Outcome& area) {
        double east = area.east;
        if (area.west > east) east += 360;
        // The remainder folds the difference into -180 to 180, so meridians on either side of the
        // date line compare correctly: 177 and -180 are 3 degrees apart, not 357.
        auto diff = [lon0](double lon) { return std::fabs(std::remainder(lon - lon0, 360.0)); };
        const double d = std::fmax(diff(area.west), diff(east));
        // Meridians lie farthest apart nearest the equator, so the latitude of least absolute
        // value gives the largest arc, and 0 is used when the area spans the equator. An edge 5
        // degrees off the meridian gives 3.83 if the area begins at latitude 40, within the limit,
        // but 4.33 if it begins at 30.
        const double lat = (area.south <= 0 && area.north >= 0)
                               ? 0.0
                               : std::fmin(std::fabs(area.south), std::fabs(area.north));
        return d * std::cos(lat * kDeg);
    }

    std::optional<Ellipsoid> EllipsoidOfCrs(const std::string& gcrs) const {
        auto r = db_.Query(
            "SELECT e.semi_major_axis, e.uom_code, e.inv_flattening, e.semi_minor_axis FROM geodetic_crs g "
            "JOIN "
            "geodetic_datum d ON d.auth_name=g.datum_auth_name AND d.code=g.datum_code JOIN ellipsoid e ON "
            "e.auth_name=d.ellipsoid_auth_name AND e.code=d.ellipsoid_code WHERE g.auth_name='EPSG' AND "
            "g.code=?",
            {gcrs});
        if (r.empty()) return std::nullopt;
        Ellipsoid e;
        // The axes may be given in a unit other than the metre; both are scaled by the same
        // factor. A unit without a factor is taken as metres.
        const double f = units_.factor.count(r[0][1]) ? units_.factor.at(r[0][1]) : 1.0;
        e.a = Num(r[0][0]) * f;
        if (!r[0][2].empty()) {
            e.rf = Num(r[0][2]);
        } else {
            // Some ellipsoids are defined by their two axes instead. With a = 6378206.4 and b =
            // 6356583.8 the difference is 21622.6 and rf about 294.9787. Equal axes would divide
            // by zero, so a sphere gets 0, as SameEllipsoid expects.
            const double b = Num(r[0][3]) * f;
            e.rf = b == e.a ? 0.0 : e.a / (e.a - b);
        }
        return e;
    }

    // The program's side stores the flattening itself, so it is inverted first, with 0 kept for a
    // sphere. The axes must agree within a millimetre and the inverse flattenings within 1e-6.
    static bool SameEllipsoid(const Ellipsoid& e, const EllipsoidParams& ours) {
        const double rf = ours.flattening == 0 ? 0.0 : 1.0 / ours.flattening;
        return std::fabs(e.a - ours.a) < 1e-3 && std::fabs(e.rf - rf) < 1e-6;
    }

    double PrimeMeridianOfCrs(const std::string& gcrs) const {
        auto r = db_.Query(
            "SELECT p.longitude, p.uom_code FROM geodetic_crs g JOIN geodetic_datum d ON "
            "d.auth_name=g.datum_auth_name "
            "AND d.code=g.datum_code JOIN prime_meridian p ON p.auth_name=d.prime_meridian_auth_name AND "
            "p.code=d.prime_meridian_code WHERE g.auth_name='EPSG' AND g.code=?",
            {gcrs});
        // No row counts as Greenwich.
        if (r.empty()) return 0;
        return AngleDegrees(Num(r[0][0]), r[0][1], units_).value_or(0.0);
    }

    // The program's datum of a geographic system: the table's own choice for
    // the systems it names, else a datum of the same ellipsoid whose shift to
    // WGS 84 is one that PROJ's database gives (within a metre, the table's
    // rounding).
    std::optional<int> DatumOf(const std::string& gcrs) {
        auto seeded = seeds_.find(gcrs);
        if (seeded != seeds_.end()) return seeded->second;
        const auto ell = EllipsoidOfCrs(gcrs);
        if (!ell) return std::nullopt;
        std::vector<int> candidates;
        // Datum numbers run from 0 to 152 and from 1000 to 1016; the gap between is skipped. If
        // numbers are added to the datum table, these bounds must follow or the search will not
        // see them.
        for (int n = 0; n <= 1016; ++n) {
            if (n > 152 && n < 1000) continue;
            DatumRec d;
            DatumLookup(n, &d);
            EllipsoidParams e;
            EllipsoidLookup(d.ellipsoid, &e);
            if (d.ellipsoid != kEllipsoidNoDatum && SameEllipsoid(*ell, e)) candidates.push_back(n);
        }
        // Takes shifts that are not deprecated and whose target datum lies on the WGS 84 or the
        // GRS 1980 ellipsoid, so a shift to a system such as ETRS89 counts as one to WGS 84.
        auto shifts = db_.Query(
            "SELECT h.tx, h.ty, h.tz, h.rx, h.ry, h.rz, h.scale_difference, h.translation_uom_code, "
            "h.rotation_uom_code, h.scale_difference_uom_code FROM helmert_transformation_table h JOIN "
            "geodetic_crs "
            "g ON g.auth_name=h.target_crs_auth_name AND g.code=h.target_crs_code JOIN geodetic_datum d ON "
            "d.auth_name=g.datum_auth_name AND d.code=g.datum_code WHERE h.source_crs_auth_name='EPSG' AND "
            "h.source_crs_code=? AND h.deprecated=0 AND d.ellipsoid_auth_name='EPSG' AND d.ellipsoid_code IN "
            "('7030','7019')",
            {gcrs});
        // Candidates are in ascending order and the first that matches any shift is taken, so a
        // datum with a translation alone is preferred to one from 1000 up, which also has
        // rotations.
        for (int n : candidates) {
            DatumRec d;
            DatumLookup(n, &d);
            const bool full = n >= 1000;
            for (const auto& s : shifts) {
                if (s[7] != "9001") continue;
                const double t[3] = {Num(s[0]), Num(s[1]), Num(s[2])};
                if (std::fabs(t[0] - d.dX) > 1.0 || std::fabs(t[1] - d.dY) > 1.0 ||
                    std::fabs(t[2] - d.dZ) > 1.0)
                    continue;
                if (full) {
                    if (s[8] != "9104") continue;
                    const double r[3] = {Num(s[3]), Num(s[4]), Num(s[5])};
                    const double ours[3] = {d.rX, d.rY, d.rZ};
                    // Two sign conventions for rotations are in use, position vector and
                    // coordinate frame, which differ in the sign of all three angles. Either is
                    // accepted, but all three must agree in the same sense: a match on two and a
                    // reversed third fails. The angles are in arc-seconds.
                    bool same = true, flipped = true;
                    for (int i = 0; i < 3; ++i) {
                        same = same && std::fabs(r[i] - ours[i]) < 0.01;
                        flipped = flipped && std::fabs(r[i] + ours[i]) < 0.01;
                    }
                    if (!same && !flipped) continue;
                } else if (Num(s[3]) != 0 || Num(s[4]) != 0 || Num(s[5]) != 0 || Num(s[6]) != 0) {
                    continue;
                }
                // Remembers the find, so further projected systems on the same base skip the
                // search.
                seeds_[gcrs] = n;
                return n;
            }
        }
        return std::nullopt;
    }

    // The two standard parallels at which a Lambert conformal conic of one
    // parallel (origin latitude, scale factor) has scale 1.
    static bool OneParallelAsTwo(double lat0, double k0, const EllipsoidParams& ell, double* p1, double* p2) {
        // At the origin latitude the scale is k0, its least value, and it rises to both sides.
        // Above 1 it never comes down to 1; at exactly 1 the cone touches at lat0, which serves as
        // both parallels. Below 1 there is one crossing on each side: for lat0 46.8 and k0
        // 0.99987742 they lie near 45.90 and 47.70.
        if (k0 > 1) return false;
        if (k0 == 1) {
            *p1 = *p2 = lat0;
            return true;
        }
        const double e = std::sqrt(ell.e2);
        // The radius of the parallel at phi as a fraction of the semi-major axis; t below is the
        // conformal function of the ellipsoidal Lambert formulas. Both take radians.
        auto m = [&](double phi) {
            return std::cos(phi) / std::sqrt(1 - ell.e2 * std::sin(phi) * std::sin(phi));
        };
        auto t = [&](double phi) {
            const double s = e * std::sin(phi);
            return std::tan(kPi / 4 - phi / 2) / std::pow((1 - s) / (1 + s), e / 2);
        };
        const double phi0 = lat0 * kDeg, n = std::sin(phi0);
        // The cone's constant n is the sine of the origin latitude. The scale at phi is the cone's
        // radius there times n, over the true radius of the parallel, written relative to phi0 so
        // that k(phi0) is k0.
        auto k = [&](double phi) { return k0 * m(phi0) * std::pow(t(phi) / t(phi0), n) / m(phi); };
        auto solve = [&](double lo, double hi) {
            // k - 1 changes sign between lo and hi.
            const bool loBelow = k(lo) < 1;
            // Bisection; lo and hi name the start and far end, not smaller and larger, so it also
            // works downwards from phi0. 200 halvings are far more than a double can resolve, so
            // no test for convergence is needed.
            for (int i = 0; i < 200; ++i) {
                const double mid = (lo + hi) / 2;
                if ((k(mid) < 1) == loBelow)
                    lo = mid;
                else
                    hi = mid;
            }
            return (lo + hi) / 2;
        };
        const double limit = 89.9 * kDeg;
        // Looks up to 30 degrees to each side but stays short of the poles, where m goes to 0 and
        // k would divide by it.
        const double below = std::fmax(phi0 - 30 * kDeg, -limit), above = std::fmin(phi0 + 30 * kDeg, limit);
        // Bisection needs k below 1 at phi0, which k0 ensures, and at least 1 at the far ends.
        // Without that there is no crossing to find.
        if (k(below) < 1 || k(above) < 1) return false;
        *p1 = solve(phi0, below) / kDeg;
        *p2 = solve(phi0, above) / kDeg;
        if (*p1 > *p2) std::swap(*p1, *p2);
        return true;
    }

    const Database& db_;
    // Filled by the constructor before any conversion; units without a factor in the database are
    // absent.
    Units units_;
    // Code of a geographic system to datum number: first the tables' choices, then those DatumOf
    // finds. A failed search is not stored.
    std::map<std::string, int> seeds_;
    std::set<int> given_;
};

}  // namespace

// Converts the whole table in memory and writes both files only at the end, so a query that fails
// midway leaves earlier output files untouched. Returns 2 for wrong usage and 1 when the database
// or an output file cannot be opened.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gml_epsgrows PROJ_DB OUT.inc REPORT.txt\n");
        return 2;
    }
    Database db(argv[1]);
    if (!db.Open()) {
        std::fprintf(stderr, "gml_epsgrows: cannot open %s\n", argv[1]);
        return 1;
    }
    Converter converter(db);
    std::string inc = "// Made by gml_epsgrows from PROJ's database; not to be edited.\n";
    std::string report;
    int made = 0, leftOut = 0;
    std::map<std::string, int> reasons;
    for (const CoordSysCodeRange& range : kEpsgTableCodes) {
        for (int code = range.first; code <= range.last; ++code) {
            if (converter.Given(code)) continue;
            const Outcome o = converter.Convert(code);
            char line[512];
            if (o.value.empty()) {
                ++leftOut;
                // Counts by the exact text, so systems refused for their arc share a line in the
                // summary only when the arc printed is the same.
                ++reasons[o.reason];
                std::snprintf(line, sizeof line, "%d left out: %s\n", code, o.reason.c_str());
                report += line;
                continue;
            }
            ++made;
            std::snprintf(line, sizeof line, "ORV_EPSG_ROW(%d, \"%s\", \"%s\", %.6f, %.6f, %.6f, %.6f)\n",
                          code, o.value.c_str(), o.authority.c_str(), o.south, o.west, o.north, o.east);
            inc += line;
            std::snprintf(line, sizeof line, "%d %s (%s)\n", code, o.value.c_str(), o.authority.c_str());
            report += line;
        }
    }
    char summary[256];
    std::snprintf(summary, sizeof summary, "rows made: %d\nrows left out: %d\n", made, leftOut);
    // The totals are known only after the loop, so the head is built last and put before the lines
    // gathered per code. The map lists the reasons in alphabetical order.
    std::string head = summary;
    for (const auto& [why, n] : reasons) head += "  " + std::to_string(n) + ": " + why + "\n";
    report = head + report;
    // Argument 2 receives the rows and argument 3 the report. If the report cannot be opened, the
    // rows have already been written.
    for (int i = 2; i <= 3; ++i) {
        FILE* f = std::fopen(argv[i], "w");
        if (!f) {
            std::fprintf(stderr, "gml_epsgrows: cannot write %s\n", argv[i]);
            return 1;
        }
        const std::string& text = i == 2 ? inc : report;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return 0;
}
