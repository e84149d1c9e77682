// Mosaics registered as raster tables and drawn into map pictures through
// the built program: the tiles' colours where their registration puts them,
// at a reduction, at the picture's own pixels and magnified.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/photo/photofixture.h"

namespace photofx {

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
    PhotoRun run =
        RunWith(StandardMosaic(), RegisterAndMap("mosaic") + SaveView(cx, cy, 800, "reduced.png") +
                                      SaveView(cx, cy, 400, "own.png") +
                                      SaveView(cx - 25, cy + 12.5, 100, "magnified.png") +
                                      "Set Map Layer 1 Grayscale On\n" + SaveView(cx, cy, 400, "grey.png"));
    ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
    EXPECT_EQ(run.result.err, "") << "nothing to report";
    Image reduced, own, magnified;
    ASSERT_TRUE(reduced.LoadPng(run.Dir() + "/reduced.png"));
    ASSERT_TRUE(own.LoadPng(run.Dir() + "/own.png"));
    ASSERT_TRUE(magnified.LoadPng(run.Dir() + "/magnified.png"));
    ExpectTiles(reduced, cx, cy, 2.0, 12, "reduced");
    ExpectTiles(own, cx, cy, 1.0, 12, "own pixels");
    ExpectTiles(magnified, cx - 25, cy + 12.5, 0.25, 12, "magnified");
    // Outside the mosaic the map stays white.
    EXPECT_EQ(reduced.At(50, 100), (Rgb{255, 255, 255}));
    // The layer's display settings apply to the handler's lines as to any picture.
    Image grey;
    ASSERT_TRUE(grey.LoadPng(run.Dir() + "/grey.png"));
    for (int x : {50, 150, 250, 350}) {
        const Rgb g = grey.At(x, 50);
        EXPECT_TRUE(g.r == g.g && g.g == g.b) << x << ": " << int(g.r) << "," << int(g.g) << "," << int(g.b);
        EXPECT_NE(g, (Rgb{255, 255, 255})) << x;
    }
}

TEST(PhotoDraw, LayersDrawInDisplayOrderEachAtItsZooms) {
    // Records: patch, detail, under, overview; display keys put them in the
    // order under, detail, overview, patch.
    MosaicSet base = StandardMosaic();
    MosaicSet set;
    set.map = base.map;
    set.map.layers.clear();
    set.files = base.files;
    AddPatchLayer(&set, "patch", {100, 0, 100, 100, 1.0, 0x808080}, 3);
    phw::LayerSpec detail = base.map.layers[0];
    detail.key = 1, detail.flags = 3, detail.zoomLow = 0, detail.zoomHigh = 2.0f;
    set.map.layers.push_back(detail);
    AddPatchLayer(&set, "under", {200, 0, 100, 100, 1.0, 0x000000}, 0);
    AddPatchLayer(&set, "overview", {0, 0, 400, 200, 8.0, 0x808000}, 2, 3, 2.0f, 100000.0f);
    const double cx = kLeft + 200, cy = kTop - 100;
    PhotoRun run = RunWith(set, RegisterAndMap("mosaic") + SaveView(cx, cy, 400, "own.png") +
                                    SaveView(cx, cy, 800, "reduced.png"));
    ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
    EXPECT_EQ(run.result.err, "") << "nothing to report";
    Image own, reduced;
    ASSERT_TRUE(own.LoadPng(run.Dir() + "/own.png"));
    ASSERT_TRUE(reduced.LoadPng(run.Dir() + "/reduced.png"));
    // At a metre a pixel: the detail over "under", the patch over the detail.
    EXPECT_TRUE(Near(own.At(150, 50), ColourOf(0x808080), 12)) << "the patch over the detail";
    EXPECT_TRUE(Near(own.At(250, 50), ColourOf(TileColour(2, 0)), 12)) << "the detail over the under layer";
    EXPECT_TRUE(Near(own.At(50, 150), ColourOf(TileColour(0, 1)), 12));
    // At two metres a pixel the detail gives way to the overview; the patch stays.
    EXPECT_TRUE(Near(reduced.At(125, 125), ColourOf(0x808000), 12)) << "the overview";
    EXPECT_TRUE(Near(reduced.At(175, 75), ColourOf(0x808080), 12)) << "the patch over the overview";
    EXPECT_TRUE(Near(reduced.At(225, 75), ColourOf(0x808000), 12)) << "the overview over the under layer";
}

TEST(PhotoDraw, StoredFormsAndTileFileStrokesDrawAlike) {
    // Raw and deflate tiles of 24 bits, an 8-bit paletted tile as JPEG and as
    // raw, and a layer whose stroke data lies in the map's tile file.
    struct Case {
        phw::Store compression;
        int bits;
        bool tileFile;
    };
    const Case cases[] = {{phw::Store::kRaw, 24, false},   {phw::Store::kDeflate, 24, false},
                          {phw::Store::kJpeg, 8, false},   {phw::Store::kRaw, 8, false},
                          {phw::Store::kDeflate, 8, true}, {phw::Store::kJpeg, 24, true}};
    for (const Case& c : cases) {
        MosaicSet set = StandardMosaic();
        set.map.layers.clear();
        set.map.images.clear();
        set.files.clear();
        AddPatchLayer(&set, "form", {0, 0, 400, 200, 2.0, 0x3C78B4}, 0, 1, 0, 0, c.compression, c.bits);
        if (c.tileFile) {
            set.map.layers[0].strokes[0].inTileFile = true;
            set.map.tileFileNumber = 7;
        }
        const double cx = kLeft + 200, cy = kTop - 100;
        PhotoRun run = RunWith(set, RegisterAndMap("mosaic") + SaveView(cx, cy, 400, "own.png"));
        ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
        EXPECT_EQ(run.result.err, "") << "nothing to report";
        Image own;
        ASSERT_TRUE(own.LoadPng(run.Dir() + "/own.png"));
        const int tolerance = c.compression == phw::Store::kJpeg ? 12 : 0;
        for (int x : {10, 200, 390})
            for (int y : {10, 190})
                EXPECT_TRUE(Near(own.At(x, y), ColourOf(0x3C78B4), tolerance))
                    << int(c.compression) << "/" << c.bits << (c.tileFile ? " tile file" : "") << " at " << x
                    << "," << y << ": " << int(own.At(x, y).r) << "," << int(own.At(x, y).g) << ","
                    << int(own.At(x, y).b);
    }
}

TEST(PhotoDraw, LinkedLayersDrawFromTheirMapFilesInTheLegacyLayoutToo) {
    // The lower row of tiles lives in another map file, a store of the
    // legacy "Map File" layout; a third link names a file that is gone.
    const double cx = kLeft + 200, cy = kTop - 100;
    auto write = [](const std::string& folder) {
        MosaicSet whole = StandardMosaic();
        // The other map: the whole mosaic as one layer, of which only row 1 is drawn here.
        MosaicSet other = whole;
        other.map.identity = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
        other.map.layers[0].strokes.erase(other.map.layers[0].strokes.begin());
        other.map.store.type = "Map File";
        other.map.store.version = "Version 1.34";
        other.map.store.legacyOrder = true;
        other.map.store.magic = "CStore v1.1";
        if (!WriteSet(other, folder, "south")) return false;
        MosaicSet main = whole;
        main.map.layers[0].strokes.resize(1);
        main.map.links.push_back({folder + "/south.map", other.map.identity});
        main.map.links.push_back({folder + "/gone.map", phw::Bytes(12, 7)});
        phw::LayerSpec link;
        link.name = "South", link.link = 0, link.linkedLayer = 0, link.linkedSerial = 1, link.key = 1;
        phw::LayerSpec gone = link;
        gone.name = "Gone", gone.link = 1, gone.key = 2;
        main.map.layers.push_back(link);
        main.map.layers.push_back(gone);
        return WriteSet(main, folder, "mosaic");
    };
    PhotoRun run = RunWriting(write, RegisterAndMap("mosaic") + SaveView(cx, cy, 400, "own.png"));
    ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
    EXPECT_EQ(run.result.err, "") << "nothing to report";
    Image own;
    ASSERT_TRUE(own.LoadPng(run.Dir() + "/own.png"));
    ExpectTiles(own, kLeft + 200, kTop - 100, 1.0, 12, "own pixels");
}

TEST(PhotoDraw, AVersionThreeMapIsBroughtUpToDateInMemoryOnly) {
    // A map written at format version 3 and conversion stage 2; the second
    // in the legacy "Map File" store, which the handler's file test knows by
    // itself, with an image file of the tagged files' first layout.
    for (const bool legacy : {false, true}) {
        MosaicSet set = StandardMosaic(phw::Store::kJpeg, legacy ? 1 : 3);
        if (legacy) {
            set.map.store.type = "Map File";
            set.map.store.version = "Version 1.34";
            set.map.store.legacyOrder = true;
            set.map.store.magic = "CStore v1.1";
        }
        const phw::Bytes map = phw::WriteVersion3Map(set.map).map;
        const phw::Bytes& image = set.files[0].second;
        ASSERT_EQ(phw::Get16(image, 0), legacy ? 0x4654 : 0x5450);
        auto write = [&](const std::string& folder) {
            return phw::SaveFile(folder + "/mosaic.map", map) && phw::SaveFile(folder + "/detail.jim", image);
        };
        const double cx = kLeft + 200, cy = kTop - 100;
        const char* what = legacy ? "legacy store" : "version 3";
        PhotoRun run = RunWriting(write, RegisterAndMap("mosaic") + SaveView(cx, cy, 400, "own.png"));
        ASSERT_TRUE(run.result.Succeeded()) << what << "\n" << run.result.Describe();
        EXPECT_EQ(run.result.err, "") << what << ": nothing to report";
        Image own;
        ASSERT_TRUE(own.LoadPng(run.Dir() + "/own.png")) << what;
        ExpectTiles(own, cx, cy, 1.0, 12, what);
        // The files on disk are as they were written.
        EXPECT_EQ(ReadTextFile(run.Dir() + "/mosaic.map"), std::string(map.begin(), map.end())) << what;
        EXPECT_EQ(ReadTextFile(run.Dir() + "/detail.jim"), std::string(image.begin(), image.end())) << what;
    }
}

}  // namespace photofx

namespace photofx {

TEST(PhotoDraw, TheSettingsColourBalanceAndIniFileReachTheHandler) {
    // A colour-balance record for the image's product code: blue up by 40.
    constexpr std::uint32_t kProduct = 0x1234;
    phw::Bytes table(40 + 28, 0);
    std::memcpy(table.data() + 8, "ArClrBl", 7);
    phw::Put16(table, 18, 1);
    phw::Put32(table, 20, 28), phw::Put32(table, 24, 1), phw::Put32(table, 28, 1), phw::Put32(table, 32, 1);
    phw::Put32(table, 40, kProduct ^ 0xC3A5);
    // Blue 40, green 0, red 0, grey 13: in colour mode each channel gets the
    // grey offset less the channels' mean (13 - 40 / 3 = 0) added.
    table[44] = 40, table[47] = 13;
    phw::Put32(table, 4, static_cast<std::uint32_t>(table.size() - 4));
    phw::Put32(table, 0, phw::StoreCrc(table.data() + 4, table.size() - 4));
    std::string hex;
    for (std::uint8_t b : table) {
        char two[4];
        std::snprintf(two, sizeof two, "%s%02x", hex.empty() ? "" : ",", b);
        hex += two;
    }
    MosaicSet set = StandardMosaic(phw::Store::kRaw);
    phw::Mosaic m;
    m.columns = kColumns, m.rows = kRows, m.tile = kTile, m.originX = kLeft, m.originY = kTop;
    m.colour = &TileColour;
    m.compression = phw::Store::kRaw;
    phw::TagFileSpec tags;
    tags.key = 0x51A7E5C3;
    tags.product = kProduct;
    const phw::ImageFile image = phw::MosaicImage(m, tags);
    set.files[0].second = image.bytes;
    set.map.images[0].identity = image.identity;
    PhotoRun run;
    PrepareRunFolders(&run.options);
    ASSERT_TRUE(WriteSet(set, run.options.workDir));
    std::FILE* f = std::fopen(run.options.registry.c_str(), "w");
    ASSERT_TRUE(f);
    std::fprintf(f, "[HKEY_CURRENT_USER\\Software\\Lumenvistas\\Display]\n\"ColorBalance\"=hex:%s\n",
                 hex.c_str());
    std::fclose(f);
    // The INI file in the user's config folder, with a line it does not know.
    std::filesystem::create_directories(run.options.configHome + "/orvane");
    std::FILE* ini = std::fopen((run.options.configHome + "/orvane/photohandler.ini").c_str(), "w");
    ASSERT_TRUE(ini);
    std::fprintf(ini, "; the handler's settings\n[Global]\nMapsAlwaysReadOnly\nFlyToTheMoon\n");
    std::fclose(ini);
    run.result = RunStatements(std::string(kWorkspaceHeader) + RegisterAndMap("mosaic") +
                                   SaveView(kLeft + 200, kTop - 100, 400, "own.png"),
                               run.options);
    ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
    EXPECT_NE(run.result.err.find("Invalid photohandler.INI line 4 \"FlyToTheMoon\""), std::string::npos)
        << run.result.Describe();
    Image own;
    ASSERT_TRUE(own.LoadPng(run.Dir() + "/own.png"));
    for (int col = 0; col < kColumns; ++col) {
        const std::uint32_t c = TileColour(col, 0);
        const Rgb want{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(std::min<std::uint32_t>((c & 0xFF) + 40, 255))};
        EXPECT_TRUE(Near(own.At(col * 100 + 50, 50), want, 0))
            << "tile " << col << ": " << int(own.At(col * 100 + 50, 50).b) << " for " << int(want.b);
    }
}

}  // namespace photofx
