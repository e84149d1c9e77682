// The Japanese grid table mechanism over an in-memory mesh source: mesh
// codes and carries, corner meshes, the ring cache, interpolation, the
// inverse and the failed load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/datumgrid.h"
#include "coordsys/jgdgrid.h"
#include "geometry/rect.h"
#include "tests/support/testsupport.h"

namespace {

// Shifts that vary linearly with the mesh's south-west corner.
struct FakeTable {
    std::map<std::int32_t, std::pair<double, double>> rows;
    int lookups = 0;
};

double MeshLat(std::int32_t code) {
    int p = code / 1000000, r = (code / 1000) % 10, t = (code / 10) % 10;
    return p / 1.5 + r / 12.0 + t / 120.0;
}
double MeshLon(std::int32_t code) {
    int q = (code / 10000) % 100, s = (code / 100) % 10, u = code % 10;
    return 100 + q + s / 8.0 + u / 80.0;
}

Flag16 FakeLookup(void* ctx, std::int32_t code, double* lat, double* lon) {
    auto* t = static_cast<FakeTable*>(ctx);
    ++t->lookups;
    auto it = t->rows.find(code);
    if (it == t->rows.end()) return 0;
    *lat = it->second.first;
    *lon = it->second.second;
    return 1;
}

void Fill(FakeTable* t, double lon1, double lat1, double lon2, double lat2) {
    for (double lat = lat1; lat <= lat2; lat += 1.0 / 120) {
        for (double lon = lon1; lon <= lon2; lon += 1.0 / 80) {
            std::int32_t code = JgdMeshCode(lon + 1e-9, lat + 1e-9);
            double la = MeshLat(code), lo = MeshLon(code);
            t->rows[code] = {10.0 + 2.0 * (la - 35), -12.0 + 3.0 * (lo - 139)};
        }
    }
}

class JgdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Fill(&table_, 138.9, 34.9, 140.1, 36.1);
        JgdMeshSource src = {&table_, FakeLookup, nullptr};
        ASSERT_TRUE(JgdGridOpenWithSource(&src, &state_));
    }
    void TearDown() override { JgdGridClose(state_); }
    FakeTable table_;
    JgdGridState* state_ = nullptr;
};

TEST(JgdMesh, CodesAndCarries) {
    // Tokyo station area: 53394611 style codes.
    EXPECT_EQ(JgdMeshCode(139.7671, 35.6812), 53394611);
    // A latitude whose third-level index rounds to 10 carries into the second level.
    std::int32_t c = JgdMeshCode(139.5, 35.999999999999);
    int t = (c / 10) % 10, r = (c / 1000) % 10;
    EXPECT_LE(t, 9);
    EXPECT_LE(r, 7);
    EXPECT_EQ(JgdMeshCode(139.5, 36.0), 54390400);
}

TEST_F(JgdTest, CornerOfAMeshUsesThatMeshOnly) {
    std::int32_t code = 53394611;
    DPoint in = {MeshLon(code), MeshLat(code)}, out;
    ASSERT_TRUE(JgdToJgd2000(state_, &in, &out));
    const auto& shift = table_.rows[code];
    EXPECT_NEAR(out.y, in.y + shift.first / 3600, 1e-12);
    EXPECT_NEAR(out.x, in.x + shift.second / 3600, 1e-12);
}

TEST_F(JgdTest, InterpolatesAndInvertsAndCaches) {
    DPoint in = {139.7671, 35.6812}, out;
    ASSERT_TRUE(JgdToJgd2000(state_, &in, &out));
    // Linear shifts are reproduced by bilinear interpolation.
    EXPECT_NEAR((out.y - in.y) * 3600, 10.0 + 2.0 * (in.y - 35), 1e-9);
    EXPECT_NEAR((out.x - in.x) * 3600, -12.0 + 3.0 * (in.x - 139), 1e-9);
    long before = JgdSourceLookups(state_);
    DPoint again;
    ASSERT_TRUE(JgdToJgd2000(state_, &in, &again));
    EXPECT_EQ(JgdSourceLookups(state_), before);  // the four meshes came from the cache
    DPoint back;
    ASSERT_TRUE(JgdToTokyo(state_, &out, &back));
    EXPECT_NEAR(back.x, in.x, 1e-9);
    EXPECT_NEAR(back.y, in.y, 1e-9);
}

TEST_F(JgdTest, RingCacheReplacesTheOldestEntry) {
    // 101 distinct south-west meshes on exact corners (one mesh each).
    std::int32_t first = JgdMeshCode(139.0 + 1e-9, 35.0 + 1e-9);
    for (int i = 0; i <= 100; ++i) {
        DPoint p = {139.0 + (i % 50) / 80.0, 35.0 + (i / 50) / 120.0}, out;
        ASSERT_TRUE(JgdToJgd2000(state_, &p, &out)) << i;
    }
    long before = JgdSourceLookups(state_);
    DPoint p = {MeshLon(first), MeshLat(first)}, out;
    ASSERT_TRUE(JgdToJgd2000(state_, &p, &out));
    EXPECT_EQ(JgdSourceLookups(state_), before + 1);  // it had been replaced
}

TEST_F(JgdTest, OutsideTheRangeOrTheTable) {
    DPoint out = {1, 2};
    DPoint far = {118, 35}, missing = {130.0, 33.0};
    EXPECT_FALSE(JgdToJgd2000(state_, &far, &out));
    EXPECT_FALSE(JgdToJgd2000(state_, &missing, &out));
    EXPECT_FALSE(JgdToTokyo(state_, &missing, &out));
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.y, 2);
}

TEST_F(JgdTest, DatumShiftBranch) {
    DatumRec wgs, tokyo, fixed, nad27;
    DatumLookup(104, &wgs);
    DatumLookup(97, &tokyo);
    DatumLookup(1015, &fixed);
    DatumLookup(62, &nad27);
    EllipsoidParams we, te;
    EllipsoidLookup(wgs.ellipsoid, &we);
    EllipsoidLookup(tokyo.ellipsoid, &te);
    DPoint pts[2] = {{139.7671, 35.6812}, {130.0, 33.0}}, out[2], want;
    ASSERT_TRUE(DatumShiftJapaneseGrid(pts, &tokyo, &te, out, &wgs, &we, 2));
    JgdToJgd2000(state_, &pts[0], &want);
    EXPECT_EQ(out[0].x, want.x);
    EXPECT_EQ(out[0].y, want.y);
    // Outside the table: the fixed regional record, whatever the source holds.
    DatumShiftGeneral(&pts[1], &fixed, &te, &want, &wgs, &we, 1);
    EXPECT_EQ(out[1].x, want.x);
    EXPECT_EQ(out[1].y, want.y);
    DPoint back[1];
    ASSERT_TRUE(DatumShiftJapaneseGrid(out, &wgs, &we, back, &tokyo, &te, 1));
    EXPECT_NEAR(back[0].x, pts[0].x, 1e-9);
    EXPECT_FALSE(DatumShiftJapaneseGrid(pts, &nad27, &te, out, &wgs, &we, 1));
}

TEST(JgdLoad, AFailedLoadIsNotRetried) {
    // The support file exists but the table cannot be read: the first shift
    // tries the load, later ones do not, and all of them fail cleanly.
    std::string dir = OrvTestTempDir() + "/jgd";
    std::filesystem::create_directories(dir);
    std::FILE* f = std::fopen((dir + "/jgd2000.tab").c_str(), "w");
    std::fputs("!table\n", f);
    std::fclose(f);
    CSysSetSupportFolder(dir.c_str());
    JgdGridState* st = nullptr;
    ASSERT_TRUE(JgdGridOpen(&st));
    EXPECT_EQ(JgdGridActive(), st);
    EXPECT_FALSE(JgdGridLoadFailed(st));
    DPoint in = {139.7, 35.6}, out = {1, 2};
    EXPECT_FALSE(JgdToJgd2000(st, &in, &out));
    EXPECT_TRUE(JgdGridLoadFailed(st));
    EXPECT_FALSE(JgdToTokyo(st, &in, &out));
    EXPECT_EQ(out.x, 1);
    JgdGridClose(st);
    EXPECT_EQ(JgdGridActive(), nullptr);
    CSysSetSupportFolder(nullptr);
    // Without the support file no state exists.
    CSysSetSupportFolder(OrvTestTempDir().c_str());
    JgdGridState* none = reinterpret_cast<JgdGridState*>(1);
    EXPECT_FALSE(JgdGridOpen(&none));
    EXPECT_EQ(none, nullptr);
    CSysSetSupportFolder(nullptr);
}

}  // namespace
