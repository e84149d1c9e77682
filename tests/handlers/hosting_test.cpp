// The raster engine's hosting of raster-handler plug-ins, with two plug-ins
// of the tests' own (tests/handlers/plugin): binding by name and through the
// ordinal table, the identity, the claim on a file, the registration the
// engine reads of either layout, and the lines pulled for a draw at a
// reduction and a magnification.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "platform/raster/raster_handlers.h"

namespace {

// Plug-ins are loaded with HandlerLoad, or bound from an opened module with HandlerBind, and what
// comes back is compared with values worked out from the plug-in's own formulas. The images are
// one-line text files from WriteImage, so a test picks the size and the registration layout it
// needs. Draws deliver rows through Capture into a Captured, where a pixel's red and green give
// the source column and row it was taken from. An image works on the binding it was opened with,
// so it has to be gone before HandlerUnload.
const std::string kNamed = ORV_TEST_PLUGINS "/testhandler_named.rhl";
const std::string kOrdinal = ORV_TEST_PLUGINS "/testhandler_ordinal.rhl";

// The stream is a temporary, so the file is flushed and closed at the end of that statement,
// before a handler gets the path to read.
std::string WriteImage(const std::string& name, int w, int h, int layout) {
    std::ofstream(name) << "TESTRH " << w << " " << h << " " << layout << "\n";
    return std::filesystem::absolute(name).string();
}

// The caller sets width, and y0 if it is not 0, before the draw: Capture works out its offsets
// from them. The pixels have no gaps between rows.
struct Captured {
    int x0 = 0, width = 0, y0 = 0;
    std::vector<std::uint32_t> pixels;  // rows from y0
};

// Sizes the buffer to end at the last row delivered, so bands must come from top to bottom; a band
// further up would cut off rows already stored. With width 50 and y0 0, four rows at y = 8 resize
// to 600 pixels and are copied in at 400.
bool Capture(void* context, int y, int rows, const std::uint32_t* pixels) {
    auto* c = static_cast<Captured*>(context);
    c->pixels.resize(static_cast<std::size_t>(y - c->y0 + rows) * c->width);
    std::memcpy(c->pixels.data() + static_cast<std::size_t>(y - c->y0) * c->width, pixels,
                sizeof(std::uint32_t) * rows * c->width);
    return true;
}

// Red and green wrap at 256 just as the plug-in's byte casts do, but blue is not masked and must
// be 0 to 255. Rgb(99, 0, 0x80) is 0xFF630080.
std::uint32_t Rgb(int r, int g, int b) {
    return 0xFF000000u | std::uint32_t(r & 0xFF) << 16 | std::uint32_t(g & 0xFF) << 8 | std::uint32_t(b);
}

}  // namespace

TEST(RasterHandlerHosting, BindsByNameAndByOrdinalTable) {
    const RasterHandlerHost host{sizeof(RasterHandlerHost), nullptr, nullptr, nullptr, nullptr};
    for (const std::string& path : {kNamed, kOrdinal}) {
        std::string why;
        auto binding = HandlerLoad(path, &host, &why);
        ASSERT_TRUE(binding) << path << ": " << why;
        EXPECT_EQ(binding->byOrdinal, path == kOrdinal);
        // The ordinal plug-in exports no entry name at all.
        EXPECT_EQ(dlsym(binding->module, RH_NAME_IDENTIFY) == nullptr, path == kOrdinal);
        EXPECT_EQ(binding->identity.kind, 1);
        EXPECT_STREQ(binding->identity.fileName, "testhandler.rhl");
        EXPECT_STREQ(binding->identity.description, "Test Handler");
        EXPECT_EQ(binding->identity.extensionCount, 2);
        EXPECT_STREQ(binding->identity.extensions[1], "TRX");
        HandlerUnload(binding.get());
    }
}

TEST(RasterHandlerHosting, IdentifyCopiesTheWholeRecordWithItsPadding) {
    // Opened here rather than by HandlerLoad, so the test also closes the module itself.
    void* module = dlopen(kNamed.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module);
    HandlerBinding b;
    std::string why;
    ASSERT_TRUE(HandlerBind(module, &b, &why)) << why;
    // The 0xEE fill serves two checks: a slot the plug-in failed to write would not read as zero,
    // and a write beyond the record would change the 16 guard bytes.
    std::vector<unsigned char> buffer(kRasterHandlerIdentitySize + 16, 0xEE);
    EXPECT_EQ(b.identify(reinterpret_cast<RasterHandlerIdentity*>(buffer.data())), 1);
    // Exactly 1,068 bytes: the unused extension slots are zero, the bytes after untouched.
    EXPECT_EQ(buffer[1028 + 2 * 10], 0);
    EXPECT_EQ(buffer[kRasterHandlerIdentitySize - 1], 0);
    EXPECT_EQ(buffer[kRasterHandlerIdentitySize], 0xEE);
    dlclose(module);
}

TEST(RasterHandlerHosting, RefusesAModuleWithoutTheEntriesOrThatRefusesToStart) {
    // The test program itself exports neither the names nor the table.
    void* self = dlopen(nullptr, RTLD_NOW);
    HandlerBinding b;
    std::string why;
    EXPECT_FALSE(HandlerBind(self, &b, &why));
    EXPECT_NE(why.find(RH_NAME_ORDINALS), std::string::npos) << why;

    const RasterHandlerHost host{sizeof(RasterHandlerHost), nullptr, nullptr, nullptr, nullptr};
    // The plug-in reads the variable while it loads, and refuses only when it also gets a host
    // record of full size, so a null host here would load. Unsetting it afterwards lets later
    // tests in this process load the plug-in.
    setenv("RH_TEST_REFUSE", "1", 1);
    auto refused = HandlerLoad(kNamed, &host, &why);
    unsetenv("RH_TEST_REFUSE");
    EXPECT_FALSE(refused);
    // The string still held the text of the failed bind above, so equality also shows that the new
    // reason replaced the old.
    EXPECT_EQ(why, "it refused to start");
}

TEST(RasterHandlerHosting, FindsThePlugInsOfAFolderInAnyCase) {
    // An existing folder is no error, so the test can be run again in the same place. The files
    // hold just "x": the listing has to go by name, without loading anything.
    std::filesystem::create_directory("lib");
    for (const char* name : {"b.RHL", "a.rhl", "c.rhlx", "d.so"})
        std::ofstream(std::string("lib/") + name) << "x";
    const std::vector<std::string> files = HandlerFilesIn("lib");
    ASSERT_EQ(files.size(), 2u);
    // b.RHL was written first, yet a.rhl must lead, and the names come back in the case they have
    // on disk.
    EXPECT_EQ(files[0], "lib/a.rhl");
    EXPECT_EQ(files[1], "lib/b.RHL");
}

TEST(RasterHandlerHosting, ClaimsAFileByItsExtensionAndItsContent) {
    std::string why;
    auto b = HandlerLoad(kOrdinal, nullptr, &why);
    ASSERT_TRUE(b) << why;
    EXPECT_TRUE(HandlerClaims(*b, WriteImage("one.trh", 4, 4, 0).c_str()));
    EXPECT_TRUE(HandlerClaims(*b, WriteImage("two.trx", 4, 4, 0).c_str()));
    // This file has a valid header, so the extension alone turns it down; four.trh below is the
    // reverse, a fitting extension over foreign content.
    EXPECT_FALSE(HandlerClaims(*b, WriteImage("three.tif", 4, 4, 0).c_str()));
    std::ofstream("four.trh") << "something else";
    EXPECT_FALSE(HandlerClaims(*b, "four.trh"));
    HandlerUnload(b.get());
}

TEST(RasterHandlerHosting, ReadsBothRegistrationLayoutsAsCornerPoints) {
    std::string why;
    auto b = HandlerLoad(kNamed, nullptr, &why);
    ASSERT_TRUE(b) << why;
    std::int32_t error = 0;
    {
        // Aligned: pixel centres, 2 units a pixel, the top left centre at (1001, 1999).
        auto image = HandlerImage::Open(b.get(), WriteImage("aligned.trh", 100, 60, 0).c_str(), &error, &why);
        ASSERT_TRUE(image) << why;
        std::vector<OvControlPoint> points;
        std::int32_t kind = -1, code = -1;
        std::string clause;
        ASSERT_TRUE(image->Registration(&points, &kind, &code, &clause));
        EXPECT_EQ(kind, kOvProjectionClause);
        EXPECT_EQ(clause, "CoordSys Earth Projection 9, 74, \"m\", -96, 23.5, 29.5, 45.5, 2500000, 0");
        ASSERT_EQ(points.size(), 4u);
        EXPECT_DOUBLE_EQ(points[0].imageX, 0);
        // The plug-in registers pixel centres and the engine answers with outer corners, half a
        // pixel (1 unit) further out: 1001 - 1 = 1000 and 1999 + 1 = 2000. At the far corner 1001
        // + 2 * 99 + 1 = 1200 and 1999 - 2 * 59 - 1 = 1880.
        EXPECT_NEAR(points[0].worldX, 1000, 1e-9);
        EXPECT_NEAR(points[0].worldY, 2000, 1e-9);
        EXPECT_DOUBLE_EQ(points[2].imageX, 100);
        EXPECT_DOUBLE_EQ(points[2].imageY, 60);
        EXPECT_NEAR(points[2].worldX, 1200, 1e-9);
        EXPECT_NEAR(points[2].worldY, 1880, 1e-9);
    }
    {
        // Packed: world first, corner positions, an EPSG code.
        auto image = HandlerImage::Open(b.get(), WriteImage("packed.trh", 40, 20, 1).c_str(), &error, &why);
        ASSERT_TRUE(image) << why;
        std::vector<OvControlPoint> points;
        std::int32_t kind = -1, code = -1;
        std::string clause;
        ASSERT_TRUE(image->Registration(&points, &kind, &code, &clause));
        EXPECT_EQ(kind, kOvProjectionProjected);
        EXPECT_EQ(code, 32615);
        ASSERT_EQ(points.size(), 4u);
        // The plug-in gives three corners, in the order top left, bottom right, top right, while
        // the engine returns four going round the picture. The bottom left one has to be derived:
        // 5000000 - 10 * 20 = 4999800.
        EXPECT_NEAR(points[1].worldX, 500400, 1e-6);
        EXPECT_NEAR(points[1].worldY, 5000000, 1e-6);
        EXPECT_NEAR(points[3].worldY, 4999800, 1e-6);
    }
    HandlerUnload(b.get());
}

TEST(RasterHandlerHosting, PullsTheLinesOfAReductionAndAMagnification) {
    std::string why;
    auto b = HandlerLoad(kOrdinal, nullptr, &why);
    ASSERT_TRUE(b) << why;
    std::int32_t error = 0;
    auto image = HandlerImage::Open(b.get(), WriteImage("draw.trh", 100, 60, 0).c_str(), &error, &why);
    ASSERT_TRUE(image) << why;
    struct Case {
        OvPixelRect source;
        OvIntRect destination;
        double step;  // source pixels a destination pixel
    };
    const Case cases[] = {
        {{0, 0, 100, 60}, {0, 0, 50, 30}, 2.0},      // reduction: lines at the zoom
        {{0, 0, 100, 60}, {0, 0, 100, 60}, 1.0},     // the picture's own pixels
        {{10, 20, 60, 50}, {0, 0, 200, 120}, 0.25},  // magnification: lines of the source width
    };
    for (const Case& c : cases) {
        Captured got;
        got.width = c.destination.right, got.y0 = 0;
        ASSERT_TRUE(image->Draw(c.source, c.destination, 0, 0, c.destination.right, c.destination.bottom,
                                &Capture, &got, &error));
        ASSERT_EQ(got.pixels.size(), static_cast<std::size_t>(c.destination.right * c.destination.bottom));
        // A reduction's line pixel k is centred on source pixel left + k * zoom;
        // a magnification shows the source pixel under each destination pixel.
        auto at = [&](double origin, int i) {
            // At step 2 pixel 5 reads source column 10. At step 0.25 from column 10 it reads
            // floor(10 + 5.5 * 0.25) = 11.
            return c.step >= 1 ? static_cast<int>(origin + i * c.step)
                               : static_cast<int>(std::floor(origin + (i + 0.5) * c.step));
        };
        // Strides of 7 and 5 share no factor with the fourfold magnification, so the samples fall
        // on every position within an enlarged pixel, not just its first column or row.
        for (int y = 0; y < c.destination.bottom; y += 7)
            for (int x = 0; x < c.destination.right; x += 5) {
                const int sx = at(c.source.left, x), sy = at(c.source.top, y);
                ASSERT_EQ(got.pixels[static_cast<std::size_t>(y) * got.width + x], Rgb(sx, sy, 0x80))
                    << "step " << c.step << " at " << x << "," << y;
            }
    }
    // Destination pixels beyond the picture stay empty.
    Captured edge;
    edge.width = 20;
    // Source columns 90 to 109 are drawn one to one from a picture 100 wide: destination column 9
    // is the last real one, 99, and column 10 has nothing behind it, so even its alpha is 0.
    ASSERT_TRUE(image->Draw({90, 0, 110, 10}, {0, 0, 20, 10}, 0, 0, 20, 10, &Capture, &edge, &error));
    EXPECT_EQ(edge.pixels[9], Rgb(99, 0, 0x80));
    EXPECT_EQ(edge.pixels[10], 0u);
    std::uint8_t rgb[3] = {};
    ASSERT_TRUE(image->ReadPixel(37, 21, rgb, &error));
    EXPECT_EQ(rgb[0], 37);
    EXPECT_EQ(rgb[1], 21);
    // Columns run from 0 to 99, so 100 is the first one refused.
    EXPECT_FALSE(image->ReadPixel(100, 0, rgb, &error));
    image.reset();
    HandlerUnload(b.get());
}
