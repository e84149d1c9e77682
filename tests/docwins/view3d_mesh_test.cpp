// The arithmetic of 3D maps: how a grid is sampled into a mesh (steps, point
// counts, the repeated east and south edges, heights and the cut-away base),
// the automatic vertical scale of prism maps, and the title's name text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "docwins/view3d.h"

namespace {

struct MeshGrid {
    std::int32_t columns, rows;
    std::vector<std::int32_t> nulls;  // cells i + j * columns that hold no value
};

bool MeshCell(void* user, std::int32_t i, std::int32_t j, double* v) {
    auto* g = static_cast<MeshGrid*>(user);
    for (std::int32_t n : g->nulls)
        if (n == i + j * g->columns) return false;
    *v = 100 + i + 1000.0 * j / g->rows;
    return true;
}

View3DMeshInput MeshInput(std::int32_t c, std::int32_t r, std::int32_t res) {
    View3DMeshInput in{};
    in.columns = c;
    in.rows = r;
    in.west = 0;
    in.south = 0;
    in.east = 10000;
    in.north = 5000;
    in.minimum = 100;
    in.maximum = 600;
    in.resolutionX = in.resolutionY = res;
    in.heightFactor = -1;
    in.unitFactor = -1;
    return in;
}

TEST(View3DMesh, SamplingStepsAndPointCounts) {
    struct Case {
        std::int32_t columns, rows, resolution;
        std::int32_t sx, sy, nx, ny;
    };
    const Case cases[] = {
        {1000, 800, 75, 13, 10, 77, 81},  // sampled every 13 columns and 10 rows
        {50, 40, 75, 1, 1, 51, 41},       // every cell, the edges repeated
        {10, 10, 3, 3, 3, 4, 4},          // columns 0, 3, 6, then 9 at the east edge
    };
    for (const Case& c : cases) {
        MeshGrid g{c.columns, c.rows, {}};
        View3DMesh mesh;
        double factor = 0;
        ASSERT_TRUE(
            View3DBuildMesh(MeshInput(c.columns, c.rows, c.resolution), &MeshCell, &g, &mesh, &factor));
        EXPECT_EQ(mesh.sx, c.sx) << c.columns;
        EXPECT_EQ(mesh.sy, c.sy) << c.columns;
        EXPECT_EQ(mesh.nx, c.nx) << c.columns;
        EXPECT_EQ(mesh.ny, c.ny) << c.columns;
        ASSERT_EQ(mesh.xyz.size(), static_cast<std::size_t>(mesh.nx) * mesh.ny * 3);
        ASSERT_EQ(mesh.uv.size(), static_cast<std::size_t>(mesh.nx) * mesh.ny * 2);
        // The last point of the first row stands on the east edge with the last column's value.
        const std::size_t east = static_cast<std::size_t>(mesh.nx - 1);
        EXPECT_DOUBLE_EQ(mesh.xyz[east * 3], 10000);
        EXPECT_DOUBLE_EQ(mesh.xyz[east * 3 + 2], (100 + c.columns - 1) * factor);
        EXPECT_FLOAT_EQ(mesh.uv[east * 2], 1.0f);
        // The last row lies on the south edge, v = 1, with the last row's values.
        const std::size_t corner = static_cast<std::size_t>(mesh.nx) * mesh.ny - 1;
        EXPECT_DOUBLE_EQ(mesh.xyz[corner * 3 + 1], 0);
        EXPECT_FLOAT_EQ(mesh.uv[corner * 2 + 1], 1.0f);
        EXPECT_NEAR(mesh.xyz[corner * 3 + 2], (100 + c.columns - 1 + 1000.0 * (c.rows - 1) / c.rows) * factor,
                    1e-6);
    }
}

TEST(View3DMesh, HeightFactorNullCellsAndUnits) {
    // 10 km by 5 km, values 100 to 600, no units: 5000 / 500 x 0.25.
    MeshGrid g{50, 40, {0}};
    View3DMesh mesh;
    double factor = 0;
    ASSERT_TRUE(View3DBuildMesh(MeshInput(50, 40, 75), &MeshCell, &g, &mesh, &factor));
    EXPECT_DOUBLE_EQ(factor, 2.5);
    // The null cell (0, 0) lies at the base, (minimum - 2) x factor, below the cut at (minimum - 1) x factor.
    EXPECT_DOUBLE_EQ(mesh.xyz[2], 98 * 2.5);
    EXPECT_DOUBLE_EQ(mesh.clipHeight, 99 * 2.5);
    EXPECT_GT(mesh.xyz[5], mesh.clipHeight);
    // Heights in the map's own units are the values unchanged.
    View3DMeshInput in = MeshInput(50, 40, 75);
    in.unitFactor = 1;
    ASSERT_TRUE(View3DBuildMesh(in, &MeshCell, &g, &mesh, &factor));
    EXPECT_DOUBLE_EQ(mesh.xyz[5], 101);
}

TEST(View3DMesh, PrismVerticalScale) {
    // Prisms 2000 high over a table 1000 x 500: scaled to 500 / 2000 x 0.1.
    EXPECT_DOUBLE_EQ(View3DPrismScale(1000, 500, 2000, 1), 0.025);
    // Low prisms keep the scale asked for.
    EXPECT_DOUBLE_EQ(View3DPrismScale(1000, 500, 800, 2), 2);
}

TEST(View3DMesh, TitleNamesCutBeforeTheLastLayer) {
    struct Case {
        std::vector<std::string> names;
        const char* title;
    };
    const Case cases[] = {
        {{"Elevation", "Rainfall", "Slope"}, "Elevation,Rainfall,Slope"},
        {{"Zones"}, "Zones"},
        {{}, ""},
        // The second name would pass 30 - 5 characters: it gives way to ",...".
        {{"Elevation_North", "Rainfall_South", "Slope"}, "Elevation_North,...,Slope"},
        {{"A_very_long_layer_name_of_forty_letters"}, "A_very_long_layer_name_of_fo"},
    };
    for (const Case& c : cases) EXPECT_EQ(View3DTitleNames(c.names), c.title);
}

}  // namespace
