// Damaged map files, image files and tiles through the built program: each
// ends in its documented message (on standard error, where a run without
// windows shows the handler's boxes, or in the handler's log), never in a
// crash, a hang or a half-drawn picture passed off as whole.
#include <gtest/gtest.h>

#include <functional>

#include "tests/photo/photofixture.h"

namespace photofx {

namespace {

struct Damage {
    const char* name;
    // Changes the written files of the standard mosaic (map, image).
    std::function<void(phw::Bytes& map, phw::Bytes& image)> change;
    // Changes the map's description before it is written.
    std::function<void(MosaicSet&)> before;
    bool opens;           // the table still registers (the damage is in a tile)
    const char* message;  // on standard error
    const char* logLine;  // in the handler's log, or null
};

// The position of a tile tag's data in the standard mosaic's image file.
std::uint64_t TilePosition(int index) {
    MosaicSet set = StandardMosaic();
    return set.map.layers[0].strokes[index / kColumns].items[index % kColumns].position;
}

// A layer over the mosaic whose one tile's stream stops half way.
void AddCutTile(MosaicSet* set, phw::Store compression) {
    phw::ImageSpec spec;
    spec.compression = compression;
    phw::TileSpec tile;
    tile.width = tile.height = 100;
    tile.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x * 7) << 16 | (y * 5) << 8 | 40); };
    phw::Bytes stored = phw::TileBytes(spec, tile);
    stored.resize(stored.size() / 2);
    AddPatchLayer(set, "cut", {0, 0, 100, 100, 1.0, 0, stored}, 5, 1, 0, 0, compression);
}

void Twiddle(phw::Bytes& b, std::size_t at) {
    b[at] ^= 0x5A;
}

const Damage kDamages[] = {
    {"store header checksum", [](phw::Bytes& m, phw::Bytes&) { Twiddle(m, 100); }, nullptr, false,
     "Data is Corrupted or is not being read from the file correctly", nullptr},
    {"store cut short", [](phw::Bytes& m, phw::Bytes&) { m.resize(m.size() - 9); }, nullptr, false,
     "The file could not be read whole - File:", nullptr},
    {"store chains",
     [](phw::Bytes& m, phw::Bytes&) {
         // The first chunk header's position beyond the store, checksums made again.
         const std::uint32_t chunks = phw::Get32(m, 388);
         phw::Put32(m, chunks + 4, phw::Get32(m, 408) + 100);
         phw::SealStore(m);
     },
     nullptr, false, "The file's chains of blocks are damaged - File:", nullptr},
    {"not a map file", [](phw::Bytes& m, phw::Bytes&) { m[315] = 1; }, nullptr, false,
     "The image or grid mosaic.map cannot be opened: it is not a picture the raster engine reads", nullptr},
    {"map header checksum", nullptr, [](MosaicSet& s) { s.map.identity[3] ^= 1, s.map.checksum = false; },
     false, "The Map file's header is damaged (checksum) (Map file).", nullptr},
    {"newer map format", nullptr, [](MosaicSet& s) { s.map.version = 6; }, false,
     "The file was written by a newer version of this software (Map file).", nullptr},
    {"newer conversion stage", nullptr, [](MosaicSet& s) { s.map.stage = 7; }, false,
     "The file was written by a newer version of this software (Map file).", nullptr},
    {"retired map format", nullptr, [](MosaicSet& s) { s.map.version = 2; }, false,
     "This old Map file format is no longer supported", nullptr},
    {"prerelease map", nullptr, [](MosaicSet& s) { s.map.version = 4, s.map.prerelease = 1; }, false,
     "was written with Prerelease Software and is no longer usable", nullptr},
    {"projection the table lacks", nullptr, [](MosaicSet& s) { s.map.projectionCode = 5001; }, false,
     "The image or grid mosaic.map cannot be opened: it is not a picture the raster engine reads", nullptr},
    {"image file missing", nullptr, [](MosaicSet& s) { s.files.clear(); }, true,
     "Error: Can't find the image file: C:\\mosaics\\detail.jim. Make sure the Skyloom MapHandler for Orvane "
     "CD is "
     "in the drive",
     nullptr},
    {"image file header", [](phw::Bytes&, phw::Bytes& i) { Twiddle(i, 60); }, nullptr, true,
     "Error: The file's header is damaged (Tagged file).", nullptr},
    {"image file of another identity", nullptr, [](MosaicSet& s) { s.map.images[0].identity[5] ^= 1; }, true,
     "Tag fileid mismatch for:", nullptr},
    {"image file written to since", nullptr, [](MosaicSet& s) { s.map.images[0].writeCount = 9; }, true,
     "This image file has been modified since imported into this Map and is no longer in sync.", nullptr},
    {"tile data", [](phw::Bytes&, phw::Bytes& i) { Twiddle(i, TilePosition(2) + 40); }, nullptr, true,
     "Data is Corrupted or is not being read from the file correctly", nullptr},
    {"JPEG stream cut short", nullptr, [](MosaicSet& s) { AddCutTile(&s, phw::Store::kJpeg); }, true,
     "Empty input file", "Error decompressing jim image tile"},
    {"deflate stream cut short", nullptr, [](MosaicSet& s) { AddCutTile(&s, phw::Store::kDeflate); }, true,
     "", "Error decompressing zim image tile"},
    {"stroke item", nullptr, [](MosaicSet& s) { s.map.layers[0].strokes[1].items[1].length = 3; }, true,
     "Error: The stroke data of a layer is damaged: the rest of the stroke is not drawn - ", nullptr},
};

}  // namespace

TEST(PhotoDamage, EveryKindOfDamageEndsInItsMessage) {
    const double cx = kLeft + 200, cy = kTop - 100;
    for (const Damage& d : kDamages) {
        auto write = [&](const std::string& folder) {
            MosaicSet set = StandardMosaic();
            if (d.before) d.before(set);
            if (!WriteSet(set, folder)) return false;
            if (!d.change) return true;
            phw::Bytes map = phw::MapFiles{}.map, image;
            const std::string m = ReadTextFile(folder + "/mosaic.map"),
                              i = ReadTextFile(folder + "/detail.jim");
            map.assign(m.begin(), m.end()), image.assign(i.begin(), i.end());
            d.change(map, image);
            return phw::SaveFile(folder + "/mosaic.map", map) && phw::SaveFile(folder + "/detail.jim", image);
        };
        PhotoRun run = RunWriting(write, RegisterAndMap("mosaic") + SaveView(cx, cy, 400, "own.png"));
        ASSERT_TRUE(run.result.started) << d.name << ": " << run.result.Describe();
        EXPECT_FALSE(run.result.timedOut) << d.name;
        EXPECT_EQ(run.result.signal, 0) << d.name << ": " << run.result.Describe();
        EXPECT_NE(run.result.err.find(d.message), std::string::npos)
            << d.name << ": " << run.result.Describe();
        if (d.logLine) {
            EXPECT_NE(PhotoLog(run).find(d.logLine), std::string::npos) << d.name;
        }
        if (std::getenv("PHOTO_SHOW")) std::printf("== %s\n%s", d.name, run.result.err.c_str());
        if (!d.opens) {
            EXPECT_NE(run.result.exitCode, 0) << d.name;
            continue;
        }
        ASSERT_TRUE(run.result.Succeeded()) << d.name << ": " << run.result.Describe();
        Image own;
        ASSERT_TRUE(own.LoadPng(run.Dir() + "/own.png")) << d.name;
    }
}

}  // namespace photofx
