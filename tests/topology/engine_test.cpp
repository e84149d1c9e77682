// The topology engine over packs, checked against areas that shapely gives for
// the same shapes (GEOS underneath both).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/topology/qvx.h"

namespace {

// Filled by Collect through rules.resultData. Both vectors grow by one per result, so the same
// index in each describes the same result.
struct Collected {
    std::vector<std::string> wkt;
    std::vector<std::int32_t> idCounts;
};

// Result callback for the engine; data must point to a Collected. A null text is stored as an
// empty string, so the result still counts towards the size that the tests check.
int Collect(void* data, JqGeometry* result, NList* ids) {
    auto* c = static_cast<Collected*>(data);
    char* text = jqgeo_output_geometry(result);
    c->wkt.push_back(text ? text : "");
    // The string in wkt holds its own copy by now, so the C text can be released.
    qv_free(text);
    c->idCounts.push_back(nlst_tally(ids));
    return 1;
}

int Quiet(void*, int) {
    return 1;
}

// Owns the list and the geometry inside each pack. The destructor frees the geometries first,
// because they are reached through the list's own storage.
struct Packs {
    NList* list = nlst_alloc(sizeof(TopoPack), 4, 4, 0);
    ~Packs() {
        for (std::int32_t i = 0; i < nlst_tally(list); ++i)
            jqgeo_free_geometry(&static_cast<TopoPack*>(nlst_index(list, i))->geometry);
        nlst_free(list);
    }
    // Parses one shape and appends it with role 1 for primary or 2 for secondary. The local pack's
    // geometry is not freed here, since the destructor does that through the list. A failing
    // ASSERT leaves only Add, not the calling test.
    void Add(const char* wkt, bool secondary, std::int32_t id) {
        TopoPack p;
        qv_te_pack_init(&p);
        ASSERT_TRUE(jqgeo_parse_geometry(wkt, &p.geometry)) << wkt;
        p.role = secondary ? 2 : 1;
        p.id = id;
        p.listMarker = secondary ? id : -1;
        ASSERT_TRUE(qv_te_append_item_to_list(&list, &p, sizeof p));
    }
};

// Sums outer rings minus their holes over the polygons of a WKT text; other item types add
// nothing. EXPECT is used because gtest's ASSERT macros need a function returning void.
double AreaOf(const std::string& wkt) {
    // Areas of the results come back through a blob round trip too.
    JqGeometry g;
    qv_te_spatialobject_init(&g, 0);
    EXPECT_TRUE(jqgeo_parse_geometry(wkt.c_str(), &g));
    void* blob = jqgeo_cast_to_blob(&g);
    JqGeometry back;
    qv_te_spatialobject_init(&back, 0);
    EXPECT_TRUE(jqgeo_cast_from_blob(blob, &back));
    qv_free(blob);
    double area = 0;
    for (std::int32_t i = 0; i < nlst_tally(back.items); ++i) {
        auto* it = static_cast<JqItem*>(nlst_index(back.items, i));
        if (it->type != kJqItemPolygon) continue;
        // Shoelace formula over a closed ring, whose repeated first point supplies the last edge.
        // For sq1 the terms are 0, 100, 100 and 0, so the area is 200 / 2 = 100. The absolute
        // value makes winding direction irrelevant.
        auto ring = [](JqPath* p) {
            jqgeo_path(p);
            double a = 0;
            std::int32_t n = nlst_tally(p->coords);
            for (std::int32_t k = 0; k + 1 < n; ++k) {
                auto* c0 = static_cast<JqCoord*>(nlst_index(p->coords, k));
                auto* c1 = static_cast<JqCoord*>(nlst_index(p->coords, k + 1));
                a += c0->x * c1->y - c1->x * c0->y;
            }
            return std::fabs(a) / 2;
        };
        area += ring(&it->u.polygon.outer);
        for (std::int32_t h = 0; h < nlst_tally(it->u.polygon.holes); ++h)
            area -= ring(static_cast<JqPath*>(nlst_index(it->u.polygon.holes, h)));
    }
    jqgeo_free_geometry(&g);
    jqgeo_free_geometry(&back);
    return area;
}

}  // namespace

struct EngineCase {
    const char* name;
    std::int32_t function;
    std::vector<const char*> primary, secondary;
    double bufferDistance;
    // Order does not matter, as both sides are sorted before comparing.
    std::vector<double> areas;  // per result, from shapely
};

TEST(TopologyEngine, OperationsMatchShapely) {
    const char* sq1 = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
    const char* sq2 = "POLYGON((5 5,15 5,15 15,5 15,5 5))";
    const char* far = "POLYGON((30 30,31 30,31 31,30 31,30 30))";
    // The areas can be checked by hand: the union is 100 + 100 - 25, and the hull is a 15 by 15
    // square less two corner triangles of 12.5. The buffer is 100 + 40 for the sides plus about
    // 3.06 for the corners, below pi because arcs are made of straight segments.
    const EngineCase cases[] = {
        // shapely: sq1.union(sq2).area == 175
        {"union", 5, {sq1, sq2}, {}, 0, {175}},
        // sq1.intersection(sq2).area == 25
        {"intersect", 14, {sq1, sq2}, {}, 0, {25}},
        // sq1.difference(sq2).area == 75; far.difference(sq2).area == 1
        {"erase", 6, {sq1, far}, {sq2}, 0, {75, 1}},
        // sq1.intersection(sq2).area == 25; far gives nothing
        {"overlap", 7, {sq1, far}, {sq2}, 0, {25}},
        // sq1.union(sq2).convex_hull.area == 200
        {"convex hull", 35, {sq1, sq2}, {}, 0, {200}},
        // sq1.buffer(1, 4).area == 143.0614674589207 (quad segments 4 from resolution 16)
        {"buffer", 33, {sq1}, {}, 1, {143.0614674589207}},
        // polygonize of the two outlines: 3 faces of 75, 25 and 75
        {"polygonize",
         0,
         {"LINESTRING(0 0,10 0,10 10,0 10,0 0)", "LINESTRING(5 5,15 5,15 15,5 15,5 5)"},
         {},
         0,
         {75, 25, 75}},
    };
    for (const EngineCase& c : cases) {
        Packs packs;
        // Numbering runs on from primary to secondary, so the erase case has ids 1 and 2, then 3.
        std::int32_t id = 1;
        for (const char* w : c.primary) packs.Add(w, false, id++);
        for (const char* w : c.secondary) packs.Add(w, true, id++);
        TopoRules rules;
        ASSERT_TRUE(qv_te_rules_init(&rules));
        Collected got;
        rules.function = c.function;
        rules.bufferDistance = c.bufferDistance;
        rules.s180 = 16;
        rules.result = Collect;
        rules.resultData = &got;
        rules.error = Quiet;
        ASSERT_TRUE(qv_te_rules_verify(&rules));
        EXPECT_TRUE(qv_te_func_abstract(packs.list, &rules)) << c.name;
        // Must stop the test on a mismatch, since the loop below indexes areas by the size of
        // want.
        ASSERT_EQ(got.wkt.size(), c.areas.size()) << c.name;
        std::vector<double> areas;
        for (const std::string& w : got.wkt) areas.push_back(AreaOf(w));
        std::sort(areas.begin(), areas.end());
        std::vector<double> want = c.areas;
        std::sort(want.begin(), want.end());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(areas[i], want[i], 1e-6) << c.name;
    }
}

// Verification is not called here, so function 99 goes straight to the engine, which must return
// false and report the code.
TEST(TopologyEngine, UnknownFunctionReportsAndStops) {
    Packs packs;
    packs.Add("POINT(1 1)", false, 1);
    TopoRules rules;
    qv_te_rules_init(&rules);
    rules.function = 99;
    int seen = 0;
    // Without captures the lambda converts to a plain function pointer, so seen is reached through
    // errorData.
    rules.error = [](void* s, int code) {
        *static_cast<int*>(s) = code;
        return 0;
    };
    rules.errorData = &seen;
    Collected got;
    rules.result = Collect;
    rules.resultData = &got;
    EXPECT_FALSE(qv_te_func_abstract(packs.list, &rules));
    EXPECT_EQ(seen, kTopoErrUnsupported);
}

TEST(TopologyEngine, LineMeetsEdge) {
    JqCoord a{0, 0, 0}, b{1, 1, 0}, e1{10, 0, 0}, e2{10, 20, 0}, out{};
    // The line through a and b is extended beyond b: it meets x = 10 at y = 10, which lies within
    // the edge's 0 to 20.
    EXPECT_TRUE(qv_te_cogo_int_lin_vec(&a, &b, &e1, &e2, &out, 0));
    EXPECT_DOUBLE_EQ(out.x, 10);
    EXPECT_DOUBLE_EQ(out.y, 10);
    // This edge starts at y = 11, above the crossing at 10, so the edge is not extended and there
    // is no hit.
    JqCoord e3{10, 11, 0}, e4{10, 20, 0};
    EXPECT_FALSE(qv_te_cogo_int_lin_vec(&a, &b, &e3, &e4, &out, 0));
    EXPECT_DOUBLE_EQ(qv_te_cogo_dist_2pts(&a, &e1), 10);
}

TEST(TopologyEngine, DamagedTextsAndBlobsRefused) {
    JqGeometry g;
    qv_te_spatialobject_init(&g, 0);
    EXPECT_FALSE(jqgeo_parse_geometry("POLYGON((0 0,1", &g));
    unsigned char junk[12] = {8, 0, 0, 0, 1, 3, 0, 0, 0, 9, 9, 9};
    EXPECT_FALSE(jqgeo_cast_from_blob(junk, &g));
    // After both refusals the geometry must still hold no item list.
    EXPECT_EQ(g.items, nullptr);
}
