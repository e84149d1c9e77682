// Every EPSG row made from PROJ's database, against PROJ: ten points inside
// the system's area of use, projected by the library's classes and by PROJ
// from the same system's definition, agree within a millimetre.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "coordsys/units.h"
#include "tests/gmlbridge/coordsystest.h"

namespace {

using CsProjTest = GmlCoordSysTest;

// PROJ's projection of a system of its database, degrees in (from
// Greenwich), the system's units out.
class ProjProjection {
  public:
    explicit ProjProjection(const std::string& id) : ctx_(proj_context_create()) {
        proj_context_set_enable_network(ctx_, 0);
        PJ* crs = proj_create(ctx_, id.c_str());
        if (!crs) return;
        const char* def = proj_as_proj_string(ctx_, crs, PJ_PROJ_5, nullptr);
        if (def) {
            std::string text = def;
            const std::size_t at = text.find(" +type=crs");
            if (at != std::string::npos) text.erase(at);
            definition_ = text;
            pj_ = proj_create(ctx_, text.c_str());
        }
        proj_destroy(crs);
    }
    ~ProjProjection() {
        if (pj_) proj_destroy(pj_);
        proj_context_destroy(ctx_);
    }
    ProjProjection(const ProjProjection&) = delete;
    ProjProjection& operator=(const ProjProjection&) = delete;
    bool Ok() const { return pj_ != nullptr; }
    const std::string& Definition() const { return definition_; }
    DPoint Forward(double lon, double lat) const {
        const PJ_COORD r = proj_trans(pj_, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
        return {r.xy.x, r.xy.y};
    }

  private:
    PJ_CONTEXT* ctx_;
    PJ* pj_ = nullptr;
    std::string definition_;
};

// Ten points inside an area of use: a three by three grid inset from its
// edges and its centre (an area across 180 degrees runs on past 180).
void SamplePoints(double south, double west, double north, double east, DPoint out[10]) {
    if (west > east) east += 360;
    const double dx = (east - west) * 0.05, dy = (north - south) * 0.05;
    int n = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[n++] = {west + dx + i * (east - west - 2 * dx) / 2,
                        south + dy + j * (north - south - 2 * dy) / 2};
    out[9] = {(west + east) / 2 + dx / 3, (south + north) / 2 - dy / 3};
    for (int k = 0; k < 10; ++k)
        if (out[k].x > 180) out[k].x -= 360;
}

// The largest distance in metres between the library's and PROJ's
// projections of the ten points, or -1 when PROJ has no projection for it.
double WorstDifference(const CoordSys* cs, const std::string& id, double south, double west, double north,
                       double east, std::string* detail) {
    ProjProjection proj(id);
    if (!proj.Ok()) return -1;
    CoordSysParamBlock block;
    cs->GetParams(&block);
    const double pm = block.datum.primeMeridian;
    const double metres = UnitSize(cs->GetUnits()) * 0.0254;
    DPoint points[10];
    SamplePoints(south, west, north, east, points);
    double worst = 0;
    for (const DPoint& p : points) {
        // The program's longitudes run on across 180 degrees (to 360), so a
        // point of an area across 180 is given on its central meridian's side.
        const double origin = cs->GetOriginLongitude();
        const DPoint ll{origin + std::remainder(p.x - pm - origin, 360.0), p.y};
        DPoint ours;
        cs->LonLatToCoords(&ll, &ours, 1);
        const DPoint theirs = proj.Forward(p.x, p.y);
        const double d = std::hypot(ours.x - theirs.x, ours.y - theirs.y) * metres;
        if (!(d <= worst)) {
            worst = std::isnan(d) ? 1e30 : d;
            char text[256];
            std::snprintf(text, sizeof text, " at %.6f %.6f: ours %.4f %.4f, PROJ's %.4f %.4f (%s)", p.x, p.y,
                          ours.x, ours.y, theirs.x, theirs.y, proj.Definition().c_str());
            *detail = text;
        }
    }
    return worst;
}

TEST_F(CsProjTest, EveryMadeRowProjectsAsProjWithinAMillimetre) {
    int rows = 0;
    double worstOfAll = 0;
    for (const GmlMadeEpsgRow& row : kGmlMadeEpsgRows) {
        CoordSysPtr cs = CsList(row.value);
        ASSERT_NE(cs, nullptr) << row.code << " " << row.value;
        std::string detail;
        const std::string id = std::string(row.authority) + ":" + std::to_string(row.code);
        const double worst = WorstDifference(cs.get(), id, row.south, row.west, row.north, row.east, &detail);
        ASSERT_GE(worst, 0) << id << ": PROJ cannot project it";
        EXPECT_LE(worst, 1e-3) << id << " " << row.value << detail;
        worstOfAll = std::fmax(worstOfAll, worst);
        ++rows;
    }
    EXPECT_GT(rows, 500);
    RecordProperty("rows", rows);
    RecordProperty("worstMetres", std::to_string(worstOfAll));
}

// The rows given with the table keep their values; against PROJ's own
// definitions of the same codes they agree as closely as these limits say,
// and where they cannot the reason is the row's (or the program's formula's).
TEST_F(CsProjTest, GivenRowsAgainstProj) {
    struct Given {
        int code;
        double metres;  // 0: not compared
    };
    const Given cases[] = {
        {2289, 1e-3},  {2251, 1e-3},
        {27581, 1e-3},                // the row's two parallels stand for PROJ's one and its scale
        {26731, 3e-3}, {2039, 5e-3},  // the row's origin is rounded to 1e-7 degrees
        {27700, 4e-3},                // its area reaches 6 degrees from the central meridian
        {32601, 1e-3}, {32701, 1e-3},
        {27291, 1.0},  // the row's yard is the international one, PROJ's the Sears yard
        {28403, 1e-3}, {27200, 1e-3},
        {2391, 1e-3},  {54008, 0},  // the program's sinusoidal is the spherical form
        {31300, 0},                 // PROJ's definition leaves out the Belgian turn of the cone
        {28992, 0},                 // the row is the stereographic of type 20, PROJ's the double one
        {2163, 0},                  // the row is on the GRS 80 ellipsoid, PROJ's on a sphere
    };
    for (const Given& g : cases) {
        if (g.metres == 0) continue;
        CoordSysPtr cs(CoordSysFromEpsg(g.code, false));
        ASSERT_NE(cs, nullptr) << g.code;
        const std::string id = "EPSG:" + std::to_string(g.code);
        PJ_CONTEXT* ctx = proj_context_create();
        proj_context_set_enable_network(ctx, 0);
        PJ* crs = proj_create(ctx, id.c_str());
        ASSERT_NE(crs, nullptr) << id;
        double west = 0, south = 0, east = 0, north = 0;
        proj_get_area_of_use(ctx, crs, &west, &south, &east, &north, nullptr);
        proj_destroy(crs);
        proj_context_destroy(ctx);
        std::string detail;
        const double worst = WorstDifference(cs.get(), id, south, west, north, east, &detail);
        EXPECT_LE(worst, g.metres) << id << detail;
    }
}

}  // namespace
