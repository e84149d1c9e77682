// Mosaics registered as raster tables and drawn into map pictures through
// the built program: the tiles' colours where their registration puts them,
// at a reduction, at the picture's own pixels and magnified.
#include <gtest/gtest.h>

#include "tests/photo/photofixture.h"

using namespace photofx;

namespace {

// Expects each tile's colour at the centre of where it lands, for a view of
// `metresPerPixel` centred on (cx, cy) in a 400 x 200 picture.
void ExpectTiles(const Image& im, double cx, double cy, double metresPerPixel, int tolerance,
                 const std::string& what) {
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            const double x = kLeft + (col + 0.5) * kTile, y = kTop - (row + 0.5) * kTile;
            const int px = static_cast<int>(200 + (x - cx) / metresPerPixel);
            const int py = static_cast<int>(100 - (y - cy) / metresPerPixel);
            if (px < 0 || py < 0 || px >= im.width || py >= im.height) continue;
            EXPECT_TRUE(Near(im.At(px, py), ColourOf(TileColour(col, row)), tolerance))
                << what << ": tile " << col << "," << row << " at " << px << "," << py << " is "
                << int(im.At(px, py).r) << "," << int(im.At(px, py).g) << "," << int(im.At(px, py).b);
        }
}

}  // namespace

TEST(PhotoDraw, MosaicDrawsItsTilesAtThreeZooms) {
    const double cx = kLeft + 200, cy = kTop - 100;
    PhotoRun run = RunWith(StandardMosaic(), RegisterAndMap("mosaic") + SaveView(cx, cy, 800, "reduced.png") +
                                                 SaveView(cx, cy, 400, "own.png") +
                                                 SaveView(cx - 25, cy + 12.5, 100, "magnified.png"));
    ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
    Image reduced, own, magnified;
    ASSERT_TRUE(reduced.LoadPng(run.Dir() + "/reduced.png"));
    ASSERT_TRUE(own.LoadPng(run.Dir() + "/own.png"));
    ASSERT_TRUE(magnified.LoadPng(run.Dir() + "/magnified.png"));
    ExpectTiles(reduced, cx, cy, 2.0, 12, "reduced");
    ExpectTiles(own, cx, cy, 1.0, 12, "own pixels");
    ExpectTiles(magnified, cx - 25, cy + 12.5, 0.25, 12, "magnified");
    // Outside the mosaic the map stays white.
    EXPECT_EQ(reduced.At(50, 100), (Rgb{255, 255, 255}));
}
