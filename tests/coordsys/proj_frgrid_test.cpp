// The French grid file: header, node addressing, interpolation and the
// iterative inverse, on a small grid written by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/frgrid.h"
#include "geometry/rect.h"
#include "tests/support/testsupport.h"

namespace {

// Translations that vary across the grid so interpolation shows.
double Tx(int c, int r) {
    // Column and row have different slopes, so an index mix-up shows: node (3, 4) gives -167.5,
    // while (4, 3) gives -166.75.
    return -168.0 + 0.5 * c - 0.25 * r;
}
double Ty(int c, int r) {
    return -60.0 + 0.1 * c + 0.3 * r;
}
double Tz(int c, int r) {
    return 320.0 - 0.2 * c + 0.05 * r;
}

// Degrees. These values are exact in binary, so the divisions by the step below give whole
// numbers: 32 columns and 23 rows, counting both edges.
const double kMinLon = -5.5, kMaxLon = 10.0, kMinLat = 41.0, kMaxLat = 52.0, kStep = 0.5;

// Stores the double's bits lowest byte first, whatever the host's byte order. The buffer must
// already reach off + 8, since nothing here grows it.
void PutF64(std::vector<unsigned char>& b, std::size_t off, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) b[off + i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::string WriteGrid(const char* name, bool truncate) {
    int ncols = static_cast<int>((kMaxLon - kMinLon) / kStep) + 1;
    int nrows = static_cast<int>((kMaxLat - kMinLat) / kStep) + 1;
    // Three 64-byte records come before the nodes. The six header values fill bytes 48 to 95, and
    // everything not written stays zero.
    std::vector<unsigned char> b(static_cast<std::size_t>(3 + ncols * nrows) * 64, 0);
    PutF64(b, 48, kMinLon);
    PutF64(b, 56, kMaxLon);
    PutF64(b, 64, kMinLat);
    PutF64(b, 72, kMaxLat);
    PutF64(b, 80, kStep);
    PutF64(b, 88, kStep);
    for (int c = 0; c < ncols; ++c) {
        for (int r = 0; r < nrows; ++r) {
            // Nodes run column by column, with rows going north from the southern edge inside each
            // column. Node (3, 4) is record 3 + 3 * 23 + 4 = 76, at byte 4864.
            std::size_t off = static_cast<std::size_t>(3 + c * nrows + r) * 64;
            PutF64(b, off + 24, Tx(c, r));
            PutF64(b, off + 32, Ty(c, r));
            PutF64(b, off + 40, Tz(c, r));
        }
    }
    // Cutting 23 records off the end removes exactly column 31, because columns are contiguous.
    // The header still claims the full longitude range.
    if (truncate) b.resize(b.size() - 64 * nrows);  // the last column is missing
    std::string path = OrvTestTempDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return path;
}

class FrenchGridTest : public ::testing::Test {
  protected:
    // Loading also makes this grid the active one, which DatumShiftBranch depends on because its
    // calls pass no grid.
    void SetUp() override { ASSERT_TRUE(DatumGridLoadPath(WriteGrid("fr_ok.bin", false).c_str(), &grid_)); }
    void TearDown() override { DatumGridFree(grid_); }
    FrenchGrid* grid_ = nullptr;
};

// Computes the expected result without the grid code: a copy of the NTF record gets the given
// translations, keeps its other fields such as the prime meridian, and goes through a plain
// Molodensky shift from datum 74.
DPoint ExpectedToNtf(const DPoint& in, double tx, double ty, double tz, const DatumRec& ntf) {
    DatumRec grs, target = ntf;
    DatumLookup(74, &grs);
    target.dX = tx;
    target.dY = ty;
    target.dZ = tz;
    EllipsoidParams a, b;
    EllipsoidLookup(grs.ellipsoid, &a);
    EllipsoidLookup(target.ellipsoid, &b);
    DPoint out;
    DatumShiftMolodensky(&in, &grs, &a, &out, &target, &b, 1);
    return out;
}

TEST_F(FrenchGridTest, NodesAndBilinearInterpolation) {
    DatumRec ntf;
    DatumLookup(107, &ntf);
    EXPECT_EQ(FrenchGridActive(), grid_);
    double tx, ty, tz;
    ASSERT_TRUE(FrenchGridNode(grid_, 3, 4, &tx, &ty, &tz));
    // Exact comparison works because the file holds the full 64-bit values.
    EXPECT_EQ(tx, Tx(3, 4));
    EXPECT_EQ(tz, Tz(3, 4));
    // Valid columns are 0 to 31, so 32 is the first one past the end.
    EXPECT_FALSE(FrenchGridNode(grid_, 32, 0, &tx, &ty, &tz));
    EXPECT_FALSE(FrenchGridNode(grid_, 0, -1, &tx, &ty, &tz));
    // Inside a cell: the translations are linear in column and row here, so
    // bilinear interpolation reproduces them at fractional indices.
    DPoint in = {2.3, 48.85}, out;
    ASSERT_TRUE(FrenchGridToNtf(grid_, &ntf, &in, &out));
    // Fractional indices, here c = 15.6 and r = 15.7, giving an X translation of -164.125. The
    // formulas are written out below because Tx, Ty and Tz take whole indices.
    double c = (in.x - kMinLon) / kStep, r = (in.y - kMinLat) / kStep;
    DPoint want = ExpectedToNtf(in, -168.0 + 0.5 * c - 0.25 * r, -60.0 + 0.1 * c + 0.3 * r,
                                320.0 - 0.2 * c + 0.05 * r, ntf);
    EXPECT_NEAR(out.x, want.x, 1e-12);
    EXPECT_NEAR(out.y, want.y, 1e-12);
}

TEST_F(FrenchGridTest, EdgesAndOutside) {
    DatumRec ntf;
    DatumLookup(107, &ntf);
    DPoint out = {7, 7};
    // The eastern and northern edges reuse the last column and row.
    DPoint corner = {kMaxLon, kMaxLat};
    ASSERT_TRUE(FrenchGridToNtf(grid_, &ntf, &corner, &out));
    // The corner is node (31, 22), the last in both directions, so a cell starting there has no
    // neighbours to the east or north.
    DPoint want = ExpectedToNtf(corner, Tx(31, 22), Ty(31, 22), Tz(31, 22), ntf);
    EXPECT_NEAR(out.x, want.x, 1e-12);
    EXPECT_NEAR(out.y, want.y, 1e-12);
    DPoint outside = {kMaxLon + 1e-9, 45};
    // The corner call overwrote the marker values, so they are set again before the two failing
    // calls.
    out = {7, 7};
    EXPECT_FALSE(FrenchGridToNtf(grid_, &ntf, &outside, &out));
    DPoint farAway = {20, 45};
    EXPECT_FALSE(FrenchGridFromNtf(grid_, &ntf, &farAway, &out));
    EXPECT_EQ(out.x, 7);  // untouched on failure
    EXPECT_EQ(out.y, 7);
}

TEST_F(FrenchGridTest, InverseRoundTripsAlsoWithTheParisMeridian) {
    // Both numbers use the same grid but differ in prime meridian, so the inverse must also undo
    // the meridian offset.
    for (int number : {107, 1002}) {
        DatumRec ntf;
        DatumLookup(number, &ntf);
        for (DPoint p : {DPoint{2.3, 48.85}, DPoint{-4.0, 43.2}, DPoint{8.5, 50.9}}) {
            DPoint n, back;
            ASSERT_TRUE(FrenchGridToNtf(grid_, &ntf, &p, &n));
            ASSERT_TRUE(FrenchGridFromNtf(grid_, &ntf, &n, &back)) << number;
            // 1e-8 degrees is about a millimetre on the ground; the inverse iterates, so it gets a
            // looser limit than the forward tests.
            EXPECT_NEAR(back.x, p.x, 1e-8) << number;
            EXPECT_NEAR(back.y, p.y, 1e-8) << number;
        }
    }
    // The Paris prime meridian of datum 1002 is kept in the Molodensky step.
    DatumRec paris, greenwich;
    DatumLookup(1002, &paris);
    DatumLookup(107, &greenwich);
    DPoint p = {2.3, 48.85}, a, b;
    FrenchGridToNtf(grid_, &paris, &p, &a);
    FrenchGridToNtf(grid_, &greenwich, &p, &b);
    // Both calls interpolate the same translations at the same point, so the longitudes differ
    // only by the Paris meridian's offset east of Greenwich.
    EXPECT_NEAR(b.x - a.x, 2.337229166667, 1e-6);
}

TEST_F(FrenchGridTest, DatumShiftBranch) {
    DatumRec wgs, ntf, nad27;
    DatumLookup(104, &wgs);
    DatumLookup(107, &ntf);
    DatumLookup(62, &nad27);
    EllipsoidParams we, ne;
    EllipsoidLookup(wgs.ellipsoid, &we);
    EllipsoidLookup(ntf.ellipsoid, &ne);
    DPoint pts[2] = {{2.3, 48.85}, {20, 45}}, out[2], want;
    // One batch mixes a point inside the grid with one outside; the call still succeeds because
    // the outside point falls back to the general shift.
    ASSERT_TRUE(DatumShiftFrenchGrid(pts, &wgs, &we, out, &ntf, &ne, 2));
    FrenchGridToNtf(grid_, &ntf, &pts[0], &want);
    EXPECT_EQ(out[0].x, want.x);
    EXPECT_EQ(out[0].y, want.y);
    DatumShiftGeneral(&pts[1], &wgs, &we, &want, &ntf, &ne, 1);  // outside the grid
    EXPECT_EQ(out[1].x, want.x);
    EXPECT_EQ(out[1].y, want.y);
    DPoint back[2];
    // Swapping source and target selects the inverse. Only the first point is converted back, as
    // the second never went through the grid.
    ASSERT_TRUE(DatumShiftFrenchGrid(out, &ntf, &ne, back, &wgs, &we, 1));
    EXPECT_NEAR(back[0].x, 2.3, 1e-8);
    EXPECT_FALSE(DatumShiftFrenchGrid(pts, &wgs, &we, out, &nad27, &ne, 1));
}

// Uses no fixture, so no other grid is loaded and the final check for no active grid holds.
TEST(FrenchGridFile, ShortOrBadFilesAreRefused) {
    FrenchGrid* g = nullptr;
    EXPECT_FALSE(DatumGridLoadPath((OrvTestTempDir() + "/missing.bin").c_str(), &g));
    EXPECT_EQ(g, nullptr);
    std::string tiny = OrvTestTempDir() + "/fr_tiny.bin";
    FILE* f = std::fopen(tiny.c_str(), "wb");
    std::fputs("short", f);
    std::fclose(f);
    EXPECT_FALSE(DatumGridLoadPath(tiny.c_str(), &g));
    EXPECT_EQ(g, nullptr);
    // A grid whose last column is missing loads but refuses points there.
    ASSERT_TRUE(DatumGridLoadPath(WriteGrid("fr_short.bin", true).c_str(), &g));
    DatumRec ntf;
    DatumLookup(107, &ntf);
    // Longitude 9.9 is column index 30.8, so its cell needs the missing column 31. Longitude 0 is
    // column 11, well inside the stored data.
    DPoint east = {9.9, 45}, west = {0, 45}, out;
    EXPECT_FALSE(FrenchGridToNtf(g, &ntf, &east, &out));
    EXPECT_TRUE(FrenchGridToNtf(g, &ntf, &west, &out));
    DatumGridFree(g);
    EXPECT_EQ(FrenchGridActive(), nullptr);
}

}  // namespace
