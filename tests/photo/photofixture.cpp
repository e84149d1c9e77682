// The photo tests' mosaics and runs.
#include "tests/photo/photofixture.h"

#include <cstdlib>

namespace photofx {

// Makes photo mosaics in memory, saves them into a run's folder and runs statements over them.
// StandardMosaic builds a MosaicSet whose layers point at image records by index, and
// AddPatchLayer appends one more image, file and layer to it, so records must keep their order.
// RunWith then prepares the run's folders, writes the set through WriteSet and runs the workspace
// header followed by the body, which RegisterAndMap and SaveView can supply in that order.
std::uint32_t TileColour(int column, int row) {
    static const std::uint32_t kColours[kRows][kColumns] = {{0xDC1E1E, 0x1EB43C, 0x283CD2, 0xF0DC14},
                                                            {0xC828C8, 0x28C8C8, 0xF08C14, 0x6E3CA0}};
    // Both indexes wrap, so column 5, row 2 gives the colour of column 1, row 0, which is
    // 0x1EB43C. Neither may be negative.
    return kColours[row % kRows][column % kColumns];
}

Rgb ColourOf(std::uint32_t rgb) {
    // Each cast keeps the low byte after the shift: 0xF08C14 gives 240, 140, 20.
    return Rgb{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
               static_cast<std::uint8_t>(rgb)};
}

// Compares channel by channel, and a difference of exactly `tolerance` still passes. JPEG tiles
// are lossy, so their drawn colours need such a margin.
bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

MosaicSet StandardMosaic(phw::Store compression, std::uint8_t tagLayout) {
    phw::Mosaic m;
    m.columns = kColumns, m.rows = kRows, m.tile = kTile;
    m.originX = kLeft, m.originY = kTop, m.pixel = 1.0;
    m.colour = &TileColour;
    m.compression = compression;
    phw::TagFileSpec tags;
    tags.key = 0x51A7E5C3;
    tags.layout = tagLayout;
    // The image comes before the map, whose records need its identity, write count and tile
    // positions.
    const phw::ImageFile image = phw::MosaicImage(m, tags);
    MosaicSet set;
    set.map.identity = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The folder in this path is not the one WriteSet saves into; the two share just the name
    // detail.jim.
    set.map.images.push_back({"C:\\mosaics\\detail.jim", 1.0, image.identity, image.writeCount});
    phw::LayerSpec layer = phw::MosaicLayer(m, 0, image.tiles);
    layer.name = "Detail";
    set.map.layers.push_back(layer);
    set.files.push_back({"detail.jim", image.bytes});
    return set;
}

// Stops at the first file that can't be saved and leaves the earlier ones in place.
bool WriteSet(const MosaicSet& set, const std::string& folder, const std::string& name) {
    phw::MapSpec spec = set.map;
    const phw::MapFiles files = phw::WriteMap(spec);
    if (!phw::SaveFile(folder + "/" + name + ".map", files.map)) return false;
    if (!files.tiles.empty()) {
        char suffix[16];
        // Tile file number 7 gives ".007"; MapHeader stores the same number in the map.
        std::snprintf(suffix, sizeof suffix, ".%03d", spec.tileFileNumber);
        if (!phw::SaveFile(folder + "/" + name + suffix, files.tiles)) return false;
    }
    for (const auto& [file, bytes] : set.files)
        if (!phw::SaveFile(folder + "/" + file, bytes)) return false;
    return true;
}

std::string RegisterAndMap(const std::string& name) {
    return "Register Table \"" + name + ".map\" Type \"RASTER\" Into \"" + name + ".tab\"\n" +
           "Open Table \"" + name +
           ".tab\" As Photo\n"
           "Map From Photo\n"
           "Set Window FrontWindow() Width 4 Height 2 Units \"in\"\n"
           "Set CoordSys Earth Projection 8, 104, \"m\", -93, 0, 0.9996, 500000, 0\n";
}

// Four by two inches at 100 dots an inch give 400 x 200 pixels, so a zoom of 400 centred on
// (500200, 4999900) shows the whole standard mosaic at a metre a pixel. The centre is in the
// coordinate system that RegisterAndMap sets, so its statements go first.
std::string SaveView(double centreX, double centreY, double zoom, const std::string& png) {
    char text[512];
    std::snprintf(
        text, sizeof text,
        "Set Map Center (%.3f, %.3f) Zoom %.3f Units \"m\"\n"
        "Save Window FrontWindow() As \"%s\" Type \"PNG\" Width 4 Units \"in\" Height 2 Units \"in\" "
        "Resolution 100\n",
        centreX, centreY, zoom, png.c_str());
    return text;
}

PhotoRun RunWith(const MosaicSet& set, const std::string& body, const std::string& name) {
    PhotoRun run;
    PrepareRunFolders(&run.options);
    // A failed write returns with `why` set and no statement run.
    if (!WriteSet(set, run.options.workDir, name)) {
        run.result.why = "the mosaic could not be written";
        return run;
    }
    run.result = RunStatements(std::string(kWorkspaceHeader) + body, run.options);
    return run;
}

PhotoRun RunWriting(const std::function<bool(const std::string& folder)>& write, const std::string& body) {
    PhotoRun run;
    PrepareRunFolders(&run.options);
    // The callback is handed workDir, so PrepareRunFolders has to come first.
    if (!write(run.options.workDir)) {
        run.result.why = "the files could not be written";
        return run;
    }
    run.result = RunStatements(std::string(kWorkspaceHeader) + body, run.options);
    return run;
}

std::string PhotoLog(const PhotoRun& run) {
    return ReadTextFile(run.options.configHome + "/orvane/photohandler.log");
}

void AddPatchLayer(MosaicSet* set, const std::string& name, const Patch& patch, std::int16_t key,
                   std::uint32_t flags, float zoomLow, float zoomHigh, phw::Store compression, int bits) {
    // The index of the record pushed further down, so it has to be read before that push.
    const std::uint16_t image = static_cast<std::uint16_t>(set->map.images.size());
    const std::string file = name + ".jim";
    phw::ImageSpec spec;
    spec.bits = bits;
    spec.compression = compression;
    spec.pixelX = spec.pixelY = patch.pixel;
    if (bits <= 8) spec.palette = {0x000000, patch.colour};
    phw::TileSpec tile;
    // Patch offsets run right and down while northings run up: left 100, top 50 gives x 500100, y
    // 4999950.
    tile.x = static_cast<std::uint32_t>(kLeft + patch.left);
    tile.y = static_cast<std::uint32_t>(kTop - patch.top);
    tile.width = static_cast<std::uint16_t>(patch.width / patch.pixel);
    tile.height = static_cast<std::uint16_t>(patch.height / patch.pixel);
    // Up to 8 bits, a pixel is a palette index, and entry 1 holds the patch's colour.
    const std::uint32_t colour = bits <= 8 ? 1 : patch.colour;
    tile.pixel = [colour](int, int) { return colour; };
    tile.stored = patch.stored;
    phw::TagFileSpec tags;
    // Key and creation value vary with the image index, so patches of one set get different
    // identities.
    tags.key = 0x2468ACE0u + image;
    tags.created = 1300000000u + image;
    const phw::ImageFile written = phw::WriteImageFile(tags, spec, {tile});
    set->map.images.push_back({file, patch.pixel, written.identity, written.writeCount});
    set->files.push_back({file, written.bytes});
    phw::LayerSpec layer;
    layer.name = name;
    // The layer's pixels start at the mosaic's corner.
    layer.originX = kLeft, layer.originY = kTop, layer.pixel = patch.pixel;
    // The layer spans the whole mosaic in its own pixels: 800 x 400 at a patch pixel of 0.5.
    layer.widthPx = static_cast<std::uint32_t>(kColumns * kTile / patch.pixel);
    layer.heightPx = static_cast<std::uint32_t>(kRows * kTile / patch.pixel);
    layer.flags = flags, layer.zoomLow = zoomLow, layer.zoomHigh = zoomHigh, layer.key = key;
    phw::StrokeSpec stroke;
    // Left, top, right and bottom in layer pixels: left 100 and width 100 at 0.5 give 200 and 400.
    const std::uint32_t r[4] = {static_cast<std::uint32_t>(patch.left / patch.pixel),
                                static_cast<std::uint32_t>(patch.top / patch.pixel),
                                static_cast<std::uint32_t>((patch.left + patch.width) / patch.pixel),
                                static_cast<std::uint32_t>((patch.top + patch.height) / patch.pixel)};
    std::copy(r, r + 4, stroke.rect);
    phw::ItemSpec item;
    item.image = image;
    item.position = written.tiles[0];
    std::copy(r, r + 4, item.rect);
    stroke.items.push_back(item);
    layer.strokes.push_back(stroke);
    set->map.layers.push_back(layer);
}

}  // namespace photofx
