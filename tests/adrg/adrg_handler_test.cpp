// The ADRG handler's entry points through its ordinal table, loaded by name
// as the raster engine loads it: its identity, which files it claims, the
// records an open fills (registration, palette) and the lines it serves.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "tests/adrg/adrg_products.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Keeps the handler loaded for the length of one test. Members initialise in declaration order, so
// module has to stay ahead of table, whose initialiser reads it. A failed load or a missing symbol
// leaves table null, which is why the tests assert p.table before they call At.
struct AdrgPlugin {
    void* module = dlopen(ORV_ADRG_HANDLER, RTLD_NOW | RTLD_LOCAL);
    const RasterHandlerOrdinalTable* table =
        module ? static_cast<const RasterHandlerOrdinalTable*>(dlsym(module, RH_NAME_ORDINALS)) : nullptr;
    template <typename F>
    F At(std::uint32_t ordinal) const {
        // Ordinals count from the table's base: with base 101, ordinal 101 is entry 0. The caller
        // must pass an ordinal the table holds and the F that matches that entry.
        return reinterpret_cast<F>(table->entries[ordinal - table->base]);
    }
    ~AdrgPlugin() {
        // Pointers taken through At lead into the module, so they may be called only while the
        // plugin object lives.
        if (module) dlclose(module);
    }
};

// Gives code 1 to 4 by 128-column stripe: column 127 gives 1 and column 256 gives 3. It never
// gives 0, so a 0 in a served line is not a picture code.
int Stripes(int x, int) {
    return 1 + (x / 128) % 4;
}

}  // namespace

TEST(AdrgHandler, IdentifiesItselfInItsDocumentedBytes) {
    AdrgPlugin p;
    ASSERT_NE(p.table, nullptr) << dlerror();
    EXPECT_EQ(dlsym(p.module, RH_NAME_IDENTIFY), nullptr) << "entries by ordinal only";
    EXPECT_EQ(p.table->base, 101u);
    // Larger than the record and filled with 0xAA, so bytes the handler leaves alone can be told
    // from bytes it sets to zero.
    std::vector<std::uint8_t> bytes(1100, 0xAA);
    ASSERT_EQ(p.At<RH_IdentifyFn>(kRhOrdinalIdentify)(reinterpret_cast<RasterHandlerIdentity*>(bytes.data())),
              1);
    RasterHandlerIdentity id;
    std::memcpy(&id, bytes.data(), sizeof id);
    EXPECT_EQ(id.kind, 2);
    EXPECT_STREQ(id.fileName, "ADRGHANDLER.rhl");
    EXPECT_STREQ(id.description, "ADRG/ASRP Image Format Handler");
    EXPECT_EQ(id.extensionCount, 1);
    EXPECT_STREQ(id.extensions[0], "gen");
    // Bytes 1032 to 1067, after "gen" and its NUL, must have been cleared by the handler, since
    // the buffer held 0xAA there.
    for (int i = 1028 + 4; i < 1068; ++i) EXPECT_EQ(bytes[static_cast<std::size_t>(i)], 0) << i;
    EXPECT_EQ(bytes[1068], 0xAA) << "exactly 1,068 bytes";
}

TEST(AdrgHandler, ClaimsAProductOnlyWithItsCompanionFiles) {
    AdrgPlugin p;
    ASSERT_NE(p.table, nullptr) << dlerror();
    auto isFormat = p.At<RH_IsFormatFn>(kRhOrdinalIsFormat);
    const std::string folder = OrvTestFolder("adrg_claims");
    adrgtest::Product asrp;
    asrp.code = Stripes;
    asrp.genName = "MIXED01.GeN";
    asrp.qualityName = "MIXED01.qal";
    ASSERT_TRUE(adrgtest::WriteProduct(folder, asrp));
    EXPECT_EQ(isFormat((folder + "/MIXED01.GeN").c_str()), 1) << "the extension in any case";
    // The name still contains .gen but no longer ends in it. The rename after this check restores
    // the extension, so that the removed quality file is the only cause of the next refusal.
    ASSERT_EQ(std::rename((folder + "/MIXED01.GeN").c_str(), (folder + "/MIXED01.gen.bak").c_str()), 0);
    EXPECT_EQ(isFormat((folder + "/MIXED01.gen.bak").c_str()), 0) << "another extension after it";
    ASSERT_EQ(std::rename((folder + "/MIXED01.gen.bak").c_str(), (folder + "/MIXED01.GEN").c_str()), 0);
    std::remove((folder + "/" + asrp.qualityName).c_str());
    EXPECT_EQ(isFormat((folder + "/MIXED01.GEN").c_str()), 0) << "an ASRP product without its quality file";
    // One record goes through the failed open, the error query, the close and a draw: close must
    // succeed with nothing open, and the draw must then be refused.
    RasterHandlerRecord r{};
    EXPECT_EQ(p.At<RH_OpenFn>(kRhOrdinalOpen)(&r, (folder + "/MIXED01.GEN").c_str(), 7), 0);
    EXPECT_EQ(r.lastError & 0xFF, kRasterErrNoReader);
    EXPECT_EQ(r.handlerState, nullptr) << "a failed open leaves no state";
    EXPECT_EQ(p.At<RH_GetLastErrorFn>(kRhOrdinalGetLastError)(&r), 5);
    EXPECT_EQ(p.At<RH_CloseFn>(kRhOrdinalClose)(&r), 1);
    EXPECT_EQ(p.At<RH_CloseFn>(kRhOrdinalClose)(nullptr), 1);
    EXPECT_EQ(p.At<RH_GetLastErrorFn>(kRhOrdinalGetLastError)(nullptr), 0);
    RasterHandlerRect rect{0, 0, 1, 1};
    std::int32_t width = 0;
    EXPECT_EQ(p.At<RH_StartDrawFn>(kRhOrdinalStartDraw)(&r, &rect, &rect, 1.0, &width), 0);
    EXPECT_EQ(p.At<RH_StartDrawFn>(kRhOrdinalStartDraw)(nullptr, &rect, &rect, 1.0, &width), 0);

    // An ADRG product whose image file is missing is not claimed.
    const std::string adrg = folder + "/ADRGPR01.GEN";
    std::string gen = ReadTextFile(folder + "/MIXED01.GEN");
    const std::size_t at = gen.find("ASRPTESTPR01");
    ASSERT_NE(at, std::string::npos);
    // Four characters replace four, and twelve replace twelve below, so the lengths and offsets
    // stored in the ISO 8211 records stay right and only the product kind and image name change.
    gen.replace(at, 4, "ADRG");
    gen.replace(gen.find("TESTPR01.IMG"), 12, "NOSUCH01.IMG");
    ASSERT_TRUE(WriteTextFile(adrg, gen));
    EXPECT_EQ(isFormat(adrg.c_str()), 0);
}

TEST(AdrgHandler, AnOpenFillsTheRecordAndServesTheLinesOfItsTiles) {
    AdrgPlugin p;
    ASSERT_NE(p.table, nullptr) << dlerror();
    struct Case {
        const char* kind;
        int zone;
        std::int32_t code;
    } cases[] = {{"ASRP", 0, 4326}, {"USRP", -33, 32733}, {"USRP", 61, 0}, {"USRP", 7, 32607}};
    // The raster is the same in each case; only the coordinate system differs. Northern UTM zones
    // give 32600 + zone (7 gives 32607), southern ones 32700 + the zone's absolute value (-33
    // gives 32733), and 61, past the last zone, gives 0.
    for (const Case& c : cases) {
        const std::string folder = OrvTestFolder(std::string("adrg_open_") + c.kind + std::to_string(c.zone));
        adrgtest::Product product;
        product.kind = c.kind;
        product.zone = c.zone;
        product.tileColumns = 3;
        product.tileRows = 1;
        // The middle of the three tiles gets index value 0 and no bytes in the image file.
        product.absentTiles = {1};
        product.code = Stripes;
        ASSERT_TRUE(adrgtest::WriteProduct(folder, product));
        RasterHandlerRecord r{};
        const std::string gen = folder + "/" + product.genName;
        ASSERT_EQ(p.At<RH_OpenFn>(kRhOrdinalOpen)(&r, gen.c_str(), 7), 1) << c.kind << c.zone;
        EXPECT_EQ(r.openValue, 0u);
        EXPECT_STREQ(r.fileName, gen.c_str());
        EXPECT_EQ(r.width, 384);
        EXPECT_EQ(r.height, 128);
        EXPECT_EQ(r.pixelKind & 0xFF, kRasterPixelIndex8);
        ASSERT_NE(r.palette, nullptr);
        EXPECT_EQ(r.palette->magic, kRasterPaletteMagic);
        EXPECT_EQ(r.palette->count, 256);
        // The palette holds three bytes per code with red first, so code 1 starts at byte 3.
        EXPECT_EQ(r.palette->entries[3 * 1], 255) << "code 1 is red";
        EXPECT_EQ(
            r.palette->entries[3 * 255] | r.palette->entries[3 * 255 + 1] | r.palette->entries[3 * 255 + 2],
            0)
            << "entry 255 is black";
        const auto* g = static_cast<const GeoRegistration*>(r.geoRegistration);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->magic, kGeoRegistrationMagic);
        EXPECT_EQ(g->size, 336u);
        EXPECT_EQ(g->kind, kGeoCoordSysCode);
        EXPECT_EQ(g->coordSys.code, c.code) << c.kind << " zone " << c.zone;
        EXPECT_EQ(g->pointCount, 3u);
        EXPECT_EQ(g->points[1].pixelX, 384) << "the east edge is pixel 384, past the last pixel";
        EXPECT_EQ(g->points[2].pixelY, 128);
        // A line across the three tiles from column 100: its own tile, the absent one (value 0), the third.
        const RasterHandlerRect source{100, 0, 300, 128};
        std::int32_t width = 0;
        ASSERT_EQ(p.At<RH_StartDrawFn>(kRhOrdinalStartDraw)(&r, &source, &source, 2.0, &width), 1);
        EXPECT_EQ(width, 200);
        void* line = nullptr;
        std::int16_t flag = -1;
        ASSERT_EQ(p.At<RH_GetLineFn>(kRhOrdinalGetLine)(&r, 77, &line, &flag), 1);
        EXPECT_EQ(flag, 0);
        const auto* px = static_cast<const std::uint8_t*>(line);
        // Element i of the line is image column 100 + i. Elements 0 to 27 are columns 100 to 127
        // of the first tile, 28 to 155 the absent tile, and 156 to 199 columns 256 to 299 of the
        // third, whose code is 1 + 256 / 128 = 3.
        EXPECT_EQ(px[0], 1);
        EXPECT_EQ(px[27], 1);
        EXPECT_EQ(px[28], 0);
        EXPECT_EQ(px[155], 0);
        EXPECT_EQ(px[156], 3);
        EXPECT_EQ(px[199], 3);
        EXPECT_EQ(p.At<RH_EndDrawFn>(kRhOrdinalEndDraw)(&r), 1);
        EXPECT_EQ(p.At<RH_GetLastErrorFn>(kRhOrdinalGetLastError)(&r), 0);
        EXPECT_EQ(p.At<RH_CloseFn>(kRhOrdinalClose)(&r), 1);
        EXPECT_EQ(r.handlerState, nullptr);
        EXPECT_EQ(r.geoRegistration, nullptr);
        EXPECT_EQ(r.palette, nullptr) << "the palette goes with the reader";
    }
}

namespace {

// A stripe across each tile's columns 60 to 69, so that every row takes runs of its own.
int Banded(int x, int) {
    // Column 65 gives 5, column 10 gives 1 and column 300 gives 3. As no column gives 0, a 0 in a
    // line shows that nothing was decoded there.
    return x % 128 >= 60 && x % 128 < 70 ? 5 : 1 + x / 128;
}

}  // namespace

TEST(AdrgHandler, TilesThatTheImageDataCannotHoldAreRefusedOrSkipped) {
    AdrgPlugin p;
    ASSERT_NE(p.table, nullptr) << dlerror();
    auto open = p.At<RH_OpenFn>(kRhOrdinalOpen);
    auto close = p.At<RH_CloseFn>(kRhOrdinalClose);
    const std::string folder = OrvTestFolder("adrg_short");
    adrgtest::Product product;
    product.tileColumns = 4, product.tileRows = 1;
    // Leaves out the index field, so the general information file gives no tile offsets.
    product.tileIndex = false;
    product.code = Banded;
    ASSERT_TRUE(adrgtest::WriteProduct(folder, product));
    const std::string gen = folder + "/" + product.genName, img = folder + "/" + product.imageName;
    // The image data ends inside the second tile: the grid's four tiles of at
    // least 130 bytes each still fit what is left, the last two do not.
    const std::string whole = ReadTextFile(img);
    const std::size_t tile = adrgtest::EncodeTile(product, 0).size();
    // The 130 bytes come from 128 x 128 = 16,384 pixels in runs of at most 255: 65 runs of a count
    // byte and a value byte. An encoded tile here is 514 bytes, so 514 + 257 = 771 bytes remain,
    // above the 520 that four tiles need at the least.
    ASSERT_GT(tile + tile / 2, 4 * 130u);
    // The 1 is the field terminator after the pixels. Taking it and all four tiles off leaves the
    // headers, to which one and a half tiles are added back.
    ASSERT_TRUE(WriteTextFile(img, whole.substr(0, whole.size() - 1 - 4 * tile + tile + tile / 2)));
    RasterHandlerRecord r{};
    ASSERT_EQ(open(&r, gen.c_str(), 0), 1);
    const RasterHandlerRect source{0, 0, 512, 128};
    std::int32_t width = 0;
    ASSERT_EQ(p.At<RH_StartDrawFn>(kRhOrdinalStartDraw)(&r, &source, &source, 1.0, &width), 1);
    // Row 0 starts with a fresh run, while rows 5 and 127 start inside a run carried over from the
    // row before, so a decoder that drops the carry shows up here.
    for (int row : {0, 5, 127}) {
        void* line = nullptr;
        std::int16_t flag = -1;
        ASSERT_EQ(p.At<RH_GetLineFn>(kRhOrdinalGetLine)(&r, row, &line, &flag), 1) << row;
        const auto* px = static_cast<const std::uint8_t*>(line);
        // These three columns lie in the first tile, which is whole. Columns 128 to 255 belong to
        // the tile that is cut short and are not checked.
        EXPECT_EQ(px[10], 1) << row;
        EXPECT_EQ(px[65], 5) << row;
        EXPECT_EQ(px[127], 1) << row;
        // The tiles past the end are not there to be read: their part stays as it was.
        EXPECT_EQ(px[300], 0) << row;
        EXPECT_EQ(px[450], 0) << row;
    }
    EXPECT_EQ(p.At<RH_EndDrawFn>(kRhOrdinalEndDraw)(&r), 1);
    EXPECT_EQ(close(&r), 1);

    // Less data than four tiles can take at the least, and the same bytes
    // read as an ADRG product's three colour planes: refused.
    ASSERT_TRUE(WriteTextFile(img, whole.substr(0, whole.size() - 1 - 4 * tile + 400)));
    RasterHandlerRecord refused{};
    // Only 400 bytes of pixels remain, below the minimum of 520, so the open itself must fail
    // instead of leaving tiles out.
    EXPECT_EQ(open(&refused, gen.c_str(), 0), 0);
    EXPECT_EQ(refused.lastError & 0xFF, kRasterErrNoReader);
    EXPECT_EQ(refused.handlerState, nullptr);
    // The full image is put back so that the changed product kind is the only reason for the next
    // refusal.
    ASSERT_TRUE(WriteTextFile(img, whole));
    std::string adrg = ReadTextFile(gen);
    // As ADRG, each tile would need 3 x 16,384 = 49,152 bytes, far more than the 2,056 bytes the
    // four coded tiles take together.
    adrg.replace(adrg.find("ASRPTESTPR01"), 4, "ADRG");
    ASSERT_TRUE(WriteTextFile(gen, adrg));
    RasterHandlerRecord planes{};
    EXPECT_EQ(open(&planes, gen.c_str(), 0), 0) << "four tiles of three 128 x 128 planes in 3 KB";
    EXPECT_EQ(planes.handlerState, nullptr);
}
