// ADRG, ASRP and USRP products as raster tables through the built program:
// an ADRG product written by GDAL registers at the corners gdalinfo gives
// and draws the colours of the picture it was made from; ASRP and USRP
// products of run-length coded tiles (the tests' own writer) draw their
// colour table's colours where their tiles lie; damaged products are
// refused with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/adrg/adrg_products.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// This has to be a macro, since both FAIL and GTEST_SKIP return from the function they stand in
// and must therefore expand in the test body itself. A missing tool fails the test where
// OrvToolsRequired says so and skips it elsewhere.
#define ORV_REQUIRE_TOOL(name)                                              \
    if (!ToolPresent(name)) {                                               \
        if (OrvToolsRequired()) FAIL() << name << " (gdal-bin) is missing"; \
        GTEST_SKIP() << name << " (gdal-bin) is missing";                   \
    }

// Registers the product, maps it alone and saves the map as a 400 x 300 picture.
std::string MapProduct(const std::string& gen) {
    // Registering comes before opening because Open reads the product.tab that Register writes.
    // The word "done" is printed last, so finding it in the output means that the run got past the
    // save, and a test of a refused product checks that it is absent.
    return std::string(kWorkspaceHeader) + "Register Table \"" + gen +
           "\" Type \"RASTER\" Into \"product.tab\"\n"
           "Open Table \"product.tab\" As Product\n"
           "Map From Product\n"
           "Set Window FrontWindow() Width 4 Height 3 Units \"in\"\n"
           "Save Window FrontWindow() As \"map.png\" Type \"PNG\" Width 4 Units \"in\" Height 3 Units \"in\" "
           "Resolution 100\n"
           "Print \"done\"\n";
}

// The map's pixel over picture pixel (x, y) of a picture of w x h drawn over `area`.
Rgb Over(const Image& im, const Rect& area, int w, int h, int x, int y) {
    // The added 0.5 aims at the middle of the picture pixel before scaling into the area. With a
    // picture 256 wide drawn 300 wide, x = 10 gives 10.5 * 300 / 256 = 12.3, so the column 12 to
    // the right of area.x is read.
    return im.At(area.x + static_cast<int>((x + 0.5) * area.w / w),
                 area.y + static_cast<int>((y + 0.5) * area.h / h));
}

// gdalinfo's "Upper Left  (  10.0000000,  50.0000000)".
bool GdalCorner(const std::string& out, const std::string& corner, double* x, double* y) {
    // The bracket is searched for from the label onwards, so the numbers read are those of this
    // corner and not of one listed before it.
    std::size_t at = out.find(corner);
    if (at == std::string::npos) return false;
    at = out.find('(', at);
    // The format takes any run of blanks before each number, which copes with gdalinfo's padding.
    // Both numbers must be read for the corner to count as found.
    return at != std::string::npos && std::sscanf(out.c_str() + at, "( %lf , %lf", x, y) == 2;
}

// A definition's point "(x,y) (px,py)" for the picture position given.
bool TabPoint(const std::string& tab, const std::string& pixel, double* x, double* y) {
    // The search text starts with the bracket that closes the map position, so it matches only a
    // pixel pair that follows another pair.
    std::size_t at = tab.find(") " + pixel);
    if (at == std::string::npos) return false;
    // Going back from that closing bracket finds the start of the map position. In "(10,50) (0,0)"
    // the search stops at the bracket after 50, and the one before 10 is found from there.
    std::size_t open = tab.rfind('(', at);
    return open != std::string::npos && std::sscanf(tab.c_str() + open, "(%lf,%lf)", x, y) == 2;
}

// One function both makes the source picture and gives the expected colours, so the two cannot
// drift apart. Pixel (20, 20) is red 255, green 255 and blue 20 * 255 / 299 = 17; blue reaches 255
// in the last column, 299.
Rgb SourceColour(int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x < 150 ? 255 : 0), static_cast<std::uint8_t>(y < 100 ? 255 : 0),
               static_cast<std::uint8_t>(x * 255 / 299)};
}

}  // namespace

TEST(AdrgProducts, AnAdrgProductOfGdalRegistersAtItsCornersAndDrawsItsColours) {
    ORV_REQUIRE_TOOL("gdal_translate");
    ORV_REQUIRE_TOOL("gdalinfo");
    RunOptions o;
    PrepareRunFolders(&o);
    // Taken after PrepareRunFolders has had the options. The tools below are given bare file
    // names, which are meant relative to this folder.
    const std::string work = o.workDir;
    // The source picture: red left, green above, blue rising to the right.
    std::string ppm = "P6\n300 200\n255\n";
    // The body of a P6 file is raw bytes, three to a pixel, row after row from the top, so y has
    // to be the outer loop.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            Rgb c = SourceColour(x, y);
            ppm += static_cast<char>(c.r), ppm += static_cast<char>(c.g), ppm += static_cast<char>(c.b);
        }
    ASSERT_TRUE(WriteTextFile(work + "/source.ppm", ppm));
    // A PPM file has no place on the earth, so the picture goes through a GeoTIFF that gives it
    // one. The corners 10, 50 and 13, 48 spread 3 degrees over 300 columns and 2 degrees over 200
    // rows, which is 0.01 degrees per pixel both ways.
    RunResult tiff = RunTool({"gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:4326", "-a_ullr", "10",
                              "50", "13", "48", "source.ppm", "source.tif"},
                             work);
    ASSERT_TRUE(tiff.Succeeded()) << tiff.Describe();
    RunResult adrg = RunTool({"gdal_translate", "-q", "-of", "ADRG", "source.tif", "ABCDEF01.GEN"}, work);
    ASSERT_TRUE(adrg.Succeeded()) << adrg.Describe();
    RunResult info = RunTool({"gdalinfo", "ABCDEF01.GEN"}, work);
    ASSERT_TRUE(info.Succeeded()) << info.Describe();
    // The size is that of the product, not of the source picture. The product's extent is what the
    // corners below are measured on, and the black checks at the end need it to reach beyond 300 x
    // 200.
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.out.substr(info.out.find("Size is")).c_str(), "Size is %d, %d", &w, &h), 2);

    RunResult run = RunStatements(MapProduct("ABCDEF01.GEN"), o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    const std::string tab = ReadTextFile(work + "/product.tab");
    // The table must carry the longitude and latitude system that answers to the EPSG:4326 set on
    // the source.
    EXPECT_TRUE(TextHas(tab, "CoordSys Earth Projection 1, 104")) << tab;
    // Each gdalinfo label is paired with the pixel position the definition should use for it. The
    // far corners are w and h, not w - 1 and h - 1, because they are the outer edges of the last
    // pixels.
    const struct {
        const char* corner;
        std::string pixel;
    } corners[] = {{"Upper Left", "(0,0)"},
                   {"Upper Right", "(" + std::to_string(w) + ",0)"},
                   {"Lower Right", "(" + std::to_string(w) + "," + std::to_string(h) + ")"},
                   {"Lower Left", "(0," + std::to_string(h) + ")"}};
    for (const auto& c : corners) {
        double gx = 0, gy = 0, tx = 0, ty = 0;
        ASSERT_TRUE(GdalCorner(info.out, c.corner, &gx, &gy)) << info.out;
        ASSERT_TRUE(TabPoint(tab, c.pixel, &tx, &ty)) << c.pixel << "\n" << tab;
        // The tolerance is finer than the seven decimals gdalinfo prints, so it holds only while
        // the corners need no more digits than that.
        EXPECT_NEAR(tx, gx, 1e-9) << c.corner;
        EXPECT_NEAR(ty, gy, 1e-9) << c.corner;
    }

    Image map;
    ASSERT_TRUE(map.LoadPng(work + "/map.png"));
    // Over scales product pixels into this rectangle, so the positions below are right only if it
    // spans the whole w x h product, black part included.
    const Rect area = InkBounds(map);
    ASSERT_FALSE(area.Empty());
    // The picture's colours where they are in it, and GDAL's black beyond it.
    for (int y : {20, 80, 120, 180})
        for (int x : {20, 100, 200, 280}) {
            // The sampled points keep well away from the colour changes at column 150 and row 100
            // and from the picture's edges, where scaling could pick or mix a neighbour. Blue
            // changes by less than one step per column (255 / 299), so being a column or two off
            // stays within the 4 allowed.
            Rgb got = Over(map, area, w, h, x, y);
            EXPECT_TRUE(got.Near(SourceColour(x, y), 4))
                << x << "," << y << ": " << got.Hex() << " not " << SourceColour(x, y).Hex();
        }
    // Ten pixels inside the product's right and lower edges lies beyond the source picture, where
    // no source pixel was written.
    EXPECT_EQ(Over(map, area, w, h, w - 10, 100), (Rgb{0, 0, 0}));
    EXPECT_EQ(Over(map, area, w, h, 100, h - 10), (Rgb{0, 0, 0}));
}

namespace {

// Tiles 0 red, 1 green, 2 blue and 3 yellow, each with a white stripe
// across columns 60 to 69 of its own; long runs cross the rows.
int Quarters(int x, int y) {
    // The stripe is tested first, so it wins over the tile colour and gives code 0. Pixel (65,
    // 200) is on a stripe; pixel (200, 10) is column 72 of its tile, off the stripe, and gets 1 +
    // 1 + 0 = 2, the green of tile 1.
    if (x % 128 >= 60 && x % 128 < 70) return 0;
    return 1 + (x / 128) + 2 * (y / 128);
}

// Indexed by the code Quarters returns, so tile t has entry t + 1. Entry 0 is the stripes' white
// and is also what an absent tile must show.
const Rgb kTileColour[5] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// Where each record of an ISO 8211 file starts, by the lengths their leaders give.
std::vector<std::size_t> RecordStarts(const std::string& bytes) {
    std::vector<std::size_t> starts;
    // The loop asks for 24 more bytes because that is the length of a leader; a shorter rest
    // cannot start a record.
    for (std::size_t at = 0; at + 24 <= bytes.size();) {
        starts.push_back(at);
        // The first five bytes of a leader are the record's whole length in decimal digits, so
        // adding it to the start leads to the next record.
        const std::size_t n = static_cast<std::size_t>(std::atol(bytes.substr(at, 5).c_str()));
        // A length below that of a leader, which includes the 0 that atol gives for text without
        // digits, would leave the walk stuck or inside the same leader, so it ends here.
        if (n < 24) break;
        at += n;
    }
    return starts;
}

}  // namespace

TEST(AdrgProducts, AsrpAndUsrpTilesDrawTheirColourTablesColours) {
    struct Case {
        const char* what;
        adrgtest::Product product;
        const char* coordSys;
    };
    std::vector<Case> cases;
    // Every case starts from the writer's default product with the Quarters picture, so its change
    // names only what differs. The product is stored by value, after the change has been made.
    auto add = [&](const char* what, auto change, const char* coordSys = "CoordSys Earth Projection 1, 104") {
        adrgtest::Product p;
        p.code = Quarters;
        change(p);
        cases.push_back({what, p, coordSys});
    };
    add("ASRP, eight-bit counts, tile index", [](adrgtest::Product&) {});
    add("ASRP, four-bit counts, no tile index (the offsets found by scanning)", [](adrgtest::Product& p) {
        p.countBits = 4;
        p.tileIndex = false;
    });
    add("ASRP, uncompressed", [](adrgtest::Product& p) { p.countBits = 0; });
    // Tile 2 is the lower left one, in column 0 of row 1, so its pixels are expected in the white
    // of code 0 instead of blue.
    add("ASRP, an absent tile (value 0)", [](adrgtest::Product& p) { p.absentTiles = {2}; });
    add("ASRP, the quality file's extension in capitals, as products have it",
        [](adrgtest::Product& p) { p.qualityName = "TESTPR01.QAL"; });
    add(
        "USRP, zone 33",
        [](adrgtest::Product& p) {
            p.kind = "USRP";
            // Zone 33 has its central meridian at 33 * 6 - 183 = 15 degrees, as in the expected
            // CoordSys. An easting of 500000 equals the false easting, so the product's left edge
            // lies on that meridian.
            p.lso = 500000, p.pso = 5000000;
        },
        "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0");
    for (const Case& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(adrgtest::WriteProduct(o.workDir, c.product)) << c.what;
        RunResult run = RunStatements(MapProduct(c.product.genName), o);
        ASSERT_TRUE(run.Succeeded()) << c.what << "\n" << run.Describe();
        const std::string tab = ReadTextFile(o.workDir + "/product.tab");
        EXPECT_TRUE(TextHas(tab, c.coordSys)) << c.what << "\n" << tab;
        double x = 0, y = 0;
        // Two tiles of 128 pixels make the picture 256 wide, so this is its upper right corner. It
        // shows the pixel size as well as the origin.
        ASSERT_TRUE(TabPoint(tab, "(256,0)", &x, &y)) << c.what << "\n" << tab;
        // A USRP product is placed in metres, here 10 to a pixel, which puts the corner at 502560.
        // The ASRP products are placed in degrees, 0.0025 to a pixel, which gives 10.64.
        if (c.product.kind == "USRP") {
            EXPECT_NEAR(x, 500000 + 256 * 10, 1e-6) << c.what;
            EXPECT_NEAR(y, 5000000, 1e-6) << c.what;
        } else {
            EXPECT_NEAR(x, 10 + 256 * 0.0025, 1e-9) << c.what;
            EXPECT_NEAR(y, 50, 1e-9) << c.what;
        }
        Image map;
        ASSERT_TRUE(map.LoadPng(o.workDir + "/map.png")) << c.what;
        const Rect area = InkBounds(map);
        ASSERT_FALSE(area.Empty()) << c.what;
        // The points lie on both sides of the tile border at 128, in rows and columns, and miss
        // the stripes at columns 60 to 69 and 188 to 197. White is therefore expected only where a
        // tile is absent.
        for (int py : {10, 100, 140, 250})
            for (int px : {10, 40, 100, 140, 200, 250}) {
                int code = Quarters(px, py);
                for (int a : c.product.absentTiles)
                    if (a == px / 128 + 2 * (py / 128)) code = 0;
                Rgb got = Over(map, area, 256, 256, px, py);
                // Colours must match exactly here, as the tiles are flat areas of colour table
                // entries and the points are clear of their edges.
                EXPECT_EQ(got, kTileColour[code]) << c.what << " at " << px << "," << py << ": " << got.Hex();
            }
    }
}

TEST(AdrgProducts, DamagedOrIncompleteProductsAreRefusedWithAMessage) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; they get the
        // folder and the product's file names as arguments.
        void (*damage)(const std::string& folder, const adrgtest::Product& p);
    };
    const Case cases[] = {
        {"a general information file cut short",
         [](const std::string& f, const adrgtest::Product& p) {
             std::string gen = ReadTextFile(f + "/" + p.genName);
             // Taking 40 bytes off the end leaves the last record shorter than its own leader
             // says.
             WriteTextFile(f + "/" + p.genName, gen.substr(0, gen.size() - 40));
         }},
        {"a record longer than the general information file",
         [](const std::string& f, const adrgtest::Product& p) {
             std::string gen = ReadTextFile(f + "/" + p.genName);
             // Only the five length digits of the last record are overwritten, so the file keeps
             // its size while that record claims to run past its end.
             WriteTextFile(f + "/" + p.genName, gen.replace(RecordStarts(gen).back(), 5, "99999"));
         }},
        {"an image file whose directory never ends",
         [](const std::string& f, const adrgtest::Product& p) {
             std::string img = ReadTextFile(f + "/" + p.imageName);
             // Record 0 is the descriptive one, so index 1 is the first data record; at() throws
             // if the writer gave none.
             const std::size_t dr = RecordStarts(img).at(1);
             // The leader's 24 bytes stay as they were and digits follow with no terminator among
             // them. Their 200000 bytes are more than a five-digit length in a leader can express,
             // so the reader has to give up by its own limit.
             WriteTextFile(f + "/" + p.imageName, img.substr(0, dr + 24) + std::string(200000, '1'));
         }},
        {"a missing quality file",
         [](const std::string& f, const adrgtest::Product& p) {
             std::remove((f + "/" + p.qualityName).c_str());
         }},
        {"a missing image file",
         [](const std::string& f, const adrgtest::Product& p) {
             std::remove((f + "/" + p.imageName).c_str());
         }},
    };
    for (const Case& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        adrgtest::Product p;
        p.code = Quarters;
        ASSERT_TRUE(adrgtest::WriteProduct(o.workDir, p)) << c.what;
        c.damage(o.workDir, p);
        // The table is only registered, never opened, so the refusal has to come from Register
        // itself.
        RunResult run = RunStatements(std::string(kWorkspaceHeader) + "Register Table \"" + p.genName +
                                          "\" Type \"RASTER\" Into \"x.tab\"\n",
                                      o);
        EXPECT_NE(run.exitCode, 0) << c.what << "\n" << run.Describe();
        EXPECT_FALSE(run.err.empty()) << c.what;
        EXPECT_FALSE(OrvTestFileExists(o.workDir + "/x.tab")) << c.what << ": nothing half-registered";
    }
}

TEST(AdrgProducts, ATileGridTheImageFileCannotHoldIsRefusedWhenTheTableOpens) {
    // Each product is written whole, then its general information file made
    // to ask for what its image file does not hold.
    struct Case {
        const char* what;
        // The change is made before the product is written and the damage to its bytes afterwards,
        // so the writer's own lengths and offsets agree with each other until the damage.
        void (*change)(adrgtest::Product& p);
        void (*damage)(std::string& gen, std::string& img);
    };
    const Case cases[] = {
        {"999 x 999 tiles without a tile index, in an image file of four",
         [](adrgtest::Product& p) { p.tileIndex = false; },
         [](std::string& gen, std::string&) {
             // The four six-digit numbers are tile rows, tile columns and the 128 x 128 tile size.
             // The new text is also 24 characters, so record lengths and directory positions stay
             // true and only the grid is wrong: 998001 tiles against the four written.
             gen.replace(gen.find("000002000002000128000128"), 24, "000999000999000128000128");
         }},
        {"uncompressed tiles, a third row of them missing",
         [](adrgtest::Product& p) { p.countBits = 0, p.tileIndex = false; },
         [](std::string& gen, std::string&) {
             // Three rows of two ask for six tiles where the image file has four.
             gen.replace(gen.find("000002000002000128000128"), 24, "000003000002000128000128");
         }},
        {"a tile index that places a tile past the end of the image data", [](adrgtest::Product&) {},
         [](std::string& gen, std::string&) {
             // The fourth TSI, the last of the index.
             const std::size_t at = gen.rfind("\x1e");
             // The last field terminator in the file closes the index, so the eight characters
             // before it are its last entry. The offset put there has the same width, which keeps
             // the record readable.
             gen.replace(at - 8, 8, "09999999");
         }},
    };
    for (const Case& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        adrgtest::Product p;
        p.code = Quarters;
        c.change(p);
        ASSERT_TRUE(adrgtest::WriteProduct(o.workDir, p)) << c.what;
        std::string gen = ReadTextFile(o.workDir + "/" + p.genName);
        std::string img = ReadTextFile(o.workDir + "/" + p.imageName);
        c.damage(gen, img);
        ASSERT_TRUE(WriteTextFile(o.workDir + "/" + p.genName, gen));
        ASSERT_TRUE(WriteTextFile(o.workDir + "/" + p.imageName, img));
        RunResult run = RunStatements(MapProduct(p.genName), o);
        EXPECT_NE(run.exitCode, 0) << c.what << "\n" << run.Describe();
        // The message must name the general information file, the one the user registered,
        // although what is lacking is in the image file.
        EXPECT_TRUE(TextHas(run.err, p.genName + " cannot be opened")) << c.what << "\n" << run.err;
        // The run must stop at the refusal and not go on to map and save.
        EXPECT_FALSE(TextHas(run.out, "done")) << c.what;
        // Register stands before Open in the statements, so this also makes sure that no
        // definition is left behind for a product that would not open.
        EXPECT_FALSE(OrvTestFileExists(o.workDir + "/product.tab")) << c.what << ": nothing half-registered";
    }
}
