/*
 * Checks the NAD 27 to NAD 83 grid shift against small grids that the tests write themselves.
 * SetUp writes a longitude (.los) and a latitude (.las) file for seven areas and points the
 * support folder at them. CheckDatumShiftFiles then opens a set and makes it the active one, which
 * DatumShift uses without being handed it. Expected works out the same shifts by formula, and
 * TearDown frees whatever set is left in set_.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/datumgrid.h"
#include "geometry/rect.h"
#include "tests/support/testsupport.h"

namespace {

// The order is shared with kSpecs, and a position here is the area number that NadconOpenArea
// returns: 1 for hawaii, 6 for alaska.
const char* const kAreas[] = {"conus", "hawaii", "prvi", "stlrnc", "stgeorge", "stpaul", "alaska"};

struct GridSpec {
    float minLon, minLat, step;
    int nc, nr;
};

// A small grid whose shift (arc-seconds) is a plane in column and row, so
// bilinear interpolation reproduces it exactly.
void WriteGrid(const std::string& path, const GridSpec& g, double base, double perCol, double perRow,
               const char* idText = "NADCON EXTRACTED REGION") {
    // The file is laid out as nr + 1 records of nc + 1 floats. Columns and rows count from 1, so
    // the shift for column c of row r sits at (nc + 1) * r + c, and the first float of a record
    // holds no shift.
    std::vector<float> data(static_cast<std::size_t>(g.nc + 1) * (g.nr + 1), 0.0f);
    unsigned char header[96] = {};
    std::snprintf(reinterpret_cast<char*>(header), 64, "%s", idText);
    const std::int32_t nz = 1;
    const float angle = 0;
    std::memcpy(header + 64, &g.nc, 4);
    std::memcpy(header + 68, &g.nr, 4);
    std::memcpy(header + 72, &nz, 4);
    std::memcpy(header + 76, &g.minLon, 4);
    std::memcpy(header + 80, &g.step, 4);
    std::memcpy(header + 84, &g.minLat, 4);
    std::memcpy(header + 88, &g.step, 4);
    std::memcpy(header + 92, &angle, 4);
    for (int r = 1; r <= g.nr; ++r)
        for (int c = 1; c <= g.nc; ++c)
            data[static_cast<std::size_t>(g.nc + 1) * r + c] =
                static_cast<float>(base + perCol * c + perRow * r);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 4, data.size(), f);
    std::fseek(f, 0, SEEK_SET);
    // The header is record 0 (first 96 bytes; a record is (nc + 1) floats).
    std::fwrite(header, 1, 96, f);
    std::fclose(f);
}

const GridSpec kSpecs[7] = {
    {-130, 20, 0.25f, 200, 120},  // conus
    {-161, 18, 0.25f, 20, 12},    // hawaii
    {-68, 17, 0.25f, 12, 8},      // prvi
    {-172, 62, 0.25f, 12, 8},     // stlrnc
    {-171, 56, 0.25f, 8, 6},      // stgeorge
    {-171, 57, 0.25f, 8, 6},      // stpaul
    {-194, 46, 0.5f, 120, 60},    // alaska
};

class Nadcon : public ::testing::Test {
  protected:
    // The files are written afresh before each test, so a test may delete or truncate them. Base
    // values differ by area (1.0 arc-seconds of longitude for conus, 2.0 for hawaii), which makes
    // a shift taken from the wrong area show up.
    void SetUp() override {
        dir_ = OrvTestTempDir() + "/nadcon";
        ::mkdir(dir_.c_str(), 0700);
        for (int i = 0; i < 7; ++i) {
            WriteGrid(dir_ + "/" + kAreas[i] + ".los", kSpecs[i], 1.0 + i, 0.01, 0.002);
            WriteGrid(dir_ + "/" + kAreas[i] + ".las", kSpecs[i], -0.5 - i, 0.003, 0.02);
        }
        CSysSetSupportFolder(dir_.c_str());
    }
    void TearDown() override {
        if (set_) NadconFree(set_);
        set_ = nullptr;
        CSysSetSupportFolder(nullptr);
    }
    // Expected shifts of area i at a point (column/row from the area's origin).
    static void Expected(int i, const DPoint& p, DPoint* out) {
        const GridSpec& g = kSpecs[i];
        double lon = p.x > 0 ? p.x - 360 : p.x;
        // For -100.3, 40.7 in conus the column is 29.7 / 0.25 + 1 = 119.8 and the row 20.7 / 0.25
        // + 1 = 83.8, so los = 1 + 1.198 + 0.1676 = 2.3656 arc-seconds and las = -0.5 + 0.3594 +
        // 1.676 = 1.5354.
        const double col = (lon - g.minLon) / g.step + 1, row = (p.y - g.minLat) / g.step + 1;
        const double los = 1.0 + i + 0.01 * col + 0.002 * row;
        const double las = -0.5 - i + 0.003 * col + 0.02 * row;
        // Longitude shifts count positive to the west, hence the minus. The shift is applied to
        // p.x and not to the wrapped lon, so a point at 170 stays near 170 although it was looked
        // up as -190.
        out->x = p.x - los / 3600;
        out->y = p.y + las / 3600;
    }
    std::string dir_;
    NadconSet* set_ = nullptr;
};

TEST_F(Nadcon, ShiftsInterpolateAndRoundTrip) {
    ASSERT_TRUE(CheckDatumShiftFiles(&set_));
    ASSERT_EQ(NadconActiveSet(), set_);
    const DPoint p{-100.3, 40.7};
    DPoint out, want;
    ASSERT_TRUE(NadconToNad83(set_, &p, &out));
    Expected(0, p, &want);
    EXPECT_NEAR(out.x, want.x, 1e-9);
    EXPECT_NEAR(out.y, want.y, 1e-9);
    DPoint back;
    ASSERT_TRUE(NadconToNad27(set_, &out, &back));
    EXPECT_NEAR(back.x, p.x, 1e-8);
    EXPECT_NEAR(back.y, p.y, 1e-8);
}

TEST_F(Nadcon, CellCacheAndAreaSwitch) {
    ASSERT_TRUE(CheckDatumShiftFiles(&set_));
    EXPECT_EQ(NadconOpenArea(set_), 0);
    const long before = NadconCellReads(set_);
    DPoint out;
    const DPoint a{-100.30, 40.70}, b{-100.31, 40.71};  // one cell
    ASSERT_TRUE(NadconToNad83(set_, &a, &out));
    ASSERT_TRUE(NadconToNad83(set_, &b, &out));
    // Both points fall in column 119, row 83 (at 119.8, 83.8 and 119.76, 83.84), so the second is
    // served from the cached cell without another read.
    EXPECT_EQ(NadconCellReads(set_), before + 1);
    // Hawaii: the conus files close, the hawaii ones open.
    const DPoint h{-157.8, 20.3};
    ASSERT_TRUE(NadconToNad83(set_, &h, &out));
    EXPECT_EQ(NadconOpenArea(set_), 1);
    DPoint want;
    Expected(1, h, &want);
    EXPECT_NEAR(out.x, want.x, 1e-9);
    // Longitude 170 east is looked up as -190 (the alaska grid here).
    const DPoint east{170, 50};
    ASSERT_TRUE(NadconToNad83(set_, &east, &out));
    EXPECT_EQ(NadconOpenArea(set_), 6);
    Expected(6, east, &want);
    EXPECT_NEAR(out.x, want.x, 1e-9);
}

TEST_F(Nadcon, EdgesAreOutside) {
    ASSERT_TRUE(CheckDatumShiftFiles(&set_));
    DPoint out;
    const GridSpec& g = kSpecs[0];
    const DPoint edge{g.minLon, 30};
    EXPECT_FALSE(NadconToNad83(set_, &edge, &out));
    const DPoint outside{-10, 30};
    EXPECT_FALSE(NadconToNad83(set_, &outside, &out));
    // The last column lies at -130 + 199 * 0.25 = -80.25. A point exactly on it counts as outside,
    // like the one on the first column.
    const DPoint maxEdge{g.minLon + (g.nc - 1) * g.step, 30};
    EXPECT_FALSE(NadconToNad83(set_, &maxEdge, &out));
}

TEST_F(Nadcon, DatumShiftUsesGridOnlyForGrs80) {
    ASSERT_TRUE(CheckDatumShiftFiles(&set_));
    DatumRec nad27, nad83, wgs84;
    DatumLookup(62, &nad27);
    DatumLookup(74, &nad83);
    DatumLookup(104, &wgs84);
    EllipsoidParams e27, e83, e84;
    EllipsoidLookup(7, &e27);
    EllipsoidLookup(0, &e83);
    EllipsoidLookup(28, &e84);
    const DPoint p[2] = {{-100.3, 40.7}, {-20, 40}};  // the second is outside every grid
    DPoint out[2], want;
    DatumShift(p, &nad27, &e27, out, &nad83, &e83, 2);
    Expected(0, p[0], &want);
    EXPECT_NEAR(out[0].x, want.x, 1e-9);
    DPoint general;
    DatumShiftGeneral(&p[1], &nad27, &e27, &general, &nad83, &e83, 1);
    // The fallback is decided point by point: the first point took the grid, while this one must
    // equal the general shift exactly, not just closely.
    EXPECT_EQ(out[1].x, general.x);
    EXPECT_EQ(out[1].y, general.y);
    // WGS 84 (zero) never takes the grid.
    DatumShift(p, &nad27, &e27, out, &wgs84, &e84, 1);
    DatumShiftGeneral(p, &nad27, &e27, &general, &wgs84, &e84, 1);
    EXPECT_EQ(out[0].x, general.x);
    // And back from NAD 83 to NAD 27 through the grid.
    DPoint there;
    DatumShift(p, &nad27, &e27, &there, &nad83, &e83, 1);
    DPoint back;
    DatumShift(&there, &nad83, &e83, &back, &nad27, &e27, 1);
    EXPECT_NEAR(back.x, p[0].x, 1e-8);
}

TEST_F(Nadcon, MissingOrMismatchedFilesLeaveNoSet) {
    std::remove((dir_ + "/stpaul.las").c_str());
    EXPECT_FALSE(CheckDatumShiftFiles(&set_));
    EXPECT_EQ(set_, nullptr);
    EXPECT_EQ(NadconActiveSet(), nullptr);
    // Both present but with different grid geometry.
    GridSpec other = kSpecs[5];
    other.nc += 1;
    WriteGrid(dir_ + "/stpaul.las", other, 0, 0, 0);
    EXPECT_FALSE(CheckDatumShiftFiles(&set_));
    EXPECT_EQ(NadconActiveSet(), nullptr);
    // A header that describes no grid is refused.
    GridSpec empty = kSpecs[5];
    empty.nc = 0;
    WriteGrid(dir_ + "/stpaul.los", empty, 0, 0, 0);
    // Both files get the same empty geometry, so the refusal has to come from the header itself
    // and not from a mismatch.
    WriteGrid(dir_ + "/stpaul.las", empty, 0, 0, 0);
    EXPECT_FALSE(CheckDatumShiftFiles(&set_));
}

TEST_F(Nadcon, TruncatedFileFailsThePoint) {
    ASSERT_TRUE(CheckDatumShiftFiles(&set_));
    // Cut the conus shifts short after the header: the cell cannot be read.
    NadconFree(set_);
    set_ = nullptr;
    const std::string path = dir_ + "/conus.los";
    // 1600 bytes keep the 96-byte header but end inside the second 804-byte record, far short of
    // row 83 where the point lies. Opening therefore still succeeds, and the failure appears at
    // the lookup.
    ASSERT_EQ(::truncate(path.c_str(), 4 * 400), 0);
    ASSERT_TRUE(CheckDatumShiftFiles(&set_));
    DPoint out;
    const DPoint p{-100.3, 40.7};
    EXPECT_FALSE(NadconToNad83(set_, &p, &out));
}

}  // namespace
