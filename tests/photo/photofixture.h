#pragma once
// The photo tests' mosaics: a map file with its image files written into a
// folder, and the statements that register and draw it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/photo/photowriter.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace photofx {

// The tiles' colours of the standard mosaic: 4 x 2 tiles of 100 pixels of
// 1 m, the top left corner at (500000, 5000000) in UTM zone 15 (WGS 84).
constexpr int kColumns = 4, kRows = 2, kTile = 100;
constexpr double kLeft = 500000, kTop = 5000000;
std::uint32_t TileColour(int column, int row);
Rgb ColourOf(std::uint32_t rgb);

struct MosaicSet {
    phw::MapSpec map;
    std::vector<std::pair<std::string, phw::Bytes>> files;  // name, bytes
};
// The standard mosaic: one layer, one image file "detail.jim" (of the
// tagged files' current layout, or of the first one).
MosaicSet StandardMosaic(phw::Store compression = phw::Store::kJpeg, std::uint8_t tagLayout = 3);
// Writes the map as "<name>.map" (and the tile file when there is one) with
// the set's files into the folder.
bool WriteSet(const MosaicSet& set, const std::string& folder, const std::string& name = "mosaic");

// The statements that register <name>.map, map it and save the front window
// (400 x 200 pixels) at a centre and a zoom (metres across) as `png`.
std::string RegisterAndMap(const std::string& name);
std::string SaveView(double centreX, double centreY, double zoom, const std::string& png);

// A run in a fresh folder: the set written there, then the statements.
struct PhotoRun {
    RunOptions options;
    RunResult result;
    std::string Dir() const { return options.workDir; }
};
PhotoRun RunWith(const MosaicSet& set, const std::string& body, const std::string& name = "mosaic");
// A run whose files `write` makes in its folder first.
PhotoRun RunWriting(const std::function<bool(const std::string& folder)>& write, const std::string& body);
// The handler's log in the run's config folder.
std::string PhotoLog(const PhotoRun& run);

// A layer of one flat-coloured tile over a rectangle of the standard
// mosaic (in its 1 m pixels), at a pixel size, from image record `image`.
struct Patch {
    int left, top, width, height;  // in metres from the mosaic's top left corner
    double pixel;
    std::uint32_t colour;
    phw::Bytes stored = {};  // the tile's stored bytes as they are, when not empty
};
void AddPatchLayer(MosaicSet* set, const std::string& name, const Patch& patch, std::int16_t key,
                   std::uint32_t flags = 1, float zoomLow = 0, float zoomHigh = 0,
                   phw::Store compression = phw::Store::kJpeg, int bits = 24);

bool Near(Rgb a, Rgb b, int tolerance);

}  // namespace photofx
