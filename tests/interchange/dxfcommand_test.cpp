// The DXF import command's own logic: the names of the layers' tables, the
// lines of the layer list, the transform check and the Import statement
// assembled from the settings (and run, so its clauses are the statement's).
#include "interchange/dxfcommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "interchange/filestmts.h"
#include "kestrel/runtext.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tests/support/testsupport.h"

namespace {

// A reader record made by hand: the drawing's path and its layers.
struct FakeReader {
    // Zeroed first, so each setting the constructor does not name starts as off. Its pointers lead
    // into the path and layers below, so a fake reader is used where it was made and not copied.
    DxfReader r{};
    std::vector<DxfLayer> layers;
    std::string path;
    FakeReader(const std::string& dxf, const std::vector<std::string>& names) : path(dxf) {
        for (const std::string& n : names) {
            DxfLayer l{};
            // The layer is zeroed and at most one byte less than the field is copied, so a name
            // that is too long is cut but still ends in a NUL.
            std::strncpy(l.name, n.c_str(), sizeof l.name - 1);
            l.selected = 1;
            l.option2 = 1;
            layers.push_back(l);
        }
        r.sourcePath = path.data();
        // Taken only after the last push_back, since a growing vector moves its elements and would
        // leave an earlier pointer dangling.
        r.layers = layers.data();
        r.layerCount = static_cast<int>(layers.size());
        // These three are the quiet defaults: option2 gives the Preserve AttributeData clause, and
        // the two readings at 1 add no Read clause.
        r.settings.option2 = 1;
        r.settings.readingA = 1;
        r.settings.readingB = 1;
    }
    // Stores the name in the layer's outputPath as well as returning it. The tests with separate
    // tables call it just for that effect.
    std::string TableOf(int layer) {
        DxfLayerTableName(&r, &layers[static_cast<std::size_t>(layer)]);
        return layers[static_cast<std::size_t>(layer)].outputPath;
    }
};

std::string Ext() {
    return LoadResString(kStrDxfTableExt);
}

TEST(DxfLayerTables, NamesFromTheDrawingAndTheLayer) {
    std::string all = LoadResString(kStrDxfDefaultLayer);
    // With shortening on, the drawing's name goes before the layer's, cut to the given length:
    // PLAN at 2 gives PLWALLS, and at 7 all of PLAN. A length of 20 still keeps only the eight
    // letters LONGDRAW. With the default layer the drawing alone names the table. The last case
    // stops at 32 characters, 4 from PLAN and 28 from the layer.
    struct Case {
        const char* dxf;
        const char* layer;
        int shorten;  // -1 off, else the name length
        std::string want;
    } cases[] = {
        {"/maps/PLAN.DXF", "WALLS", 4, "/maps/PLANWALLS" + Ext()},
        {"/maps/PLAN.DXF", "WALLS", -1, "/maps/WALLS" + Ext()},
        {"/maps/PLAN.DXF", "WALLS", 2, "/maps/PLWALLS" + Ext()},
        {"/maps/PLAN.DXF", "WALLS", 7, "/maps/PLANWALLS" + Ext()},
        {"/maps/ABCDEFGHIJ.DXF", all.c_str(), -1, "/maps/ABCDEFG0" + Ext()},
        {"/maps/PLAN.DXF", all.c_str(), -1,
         std::string("/maps/PLAN") + LoadResString(kStrDxfDefaultTableExt)},
        {"PLAN.DXF", "WALLS", -1, "WALLS" + Ext()},
        {"/maps/LONGDRAWINGNAME", "A", 20, "/maps/LONGDRAWA" + Ext()},
        {"/maps/PLAN.DXF", "ROAD EDGE", -1, "/maps/ROAD_EDGE" + Ext()},
        {"/maps/PLAN.DXF", "A*B?C", -1, "/maps/A_B_C" + Ext()},
        // A layer name never leaves the drawing's folder.
        {"/maps/PLAN.DXF", "../../etc/x", -1, "/maps/.._.._etc_x" + Ext()},
        {"/maps/PLAN.DXF", "a.b/../c", -1, "/maps/a.b_.._c" + Ext()},
        {"/maps/PLAN.DXF", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 4,
         "/maps/PLANABCDEFGHIJKLMNOPQRSTUVWXYZ01" + Ext()},
    };
    for (const Case& c : cases) {
        FakeReader f(c.dxf, {c.layer});
        f.r.settings.shortenNames = c.shorten >= 0 ? 1 : 0;
        f.r.settings.nameLength = c.shorten >= 0 ? c.shorten : 0;
        EXPECT_EQ(f.TableOf(0), c.want) << c.dxf << " " << c.layer << " " << c.shorten;
    }
}

TEST(DxfLayerTables, ListLinesShortenLongNamesAndPaths) {
    DxfLayer l{};
    std::strcpy(l.name, "AVERYLONGLAYERNAME");
    std::strcpy(l.outputPath, "/home/someone/drawings/of/the/town/centre/WALLS.tab");
    l.option2 = 1;
    std::string line = DxfLayerLine(&l);
    // The name has 18 characters and is cut to 13 plus three dots. The path loses its folders but
    // keeps the file name. Of the marks after it, the first shows option2 and the second option1.
    EXPECT_EQ(line, "AVERYLONGLAYE...\t/.../WALLS.tab\tX\t \t ");
    std::strcpy(l.name, "SHORT");
    std::strcpy(l.outputPath, "/x/WALLS_OF_A_VERY_LONG_NAME_INDEED_MORE_MORE.tab");
    l.option1 = 1;
    line = DxfLayerLine(&l);
    // SHORT and its tab take six characters, so the path starts at 6 and runs to the next tab.
    // Here the file name itself is too long, and the result is held to 40 characters including the
    // leading dots.
    std::string path = line.substr(6, line.find('\t', 6) - 6);
    EXPECT_EQ(path.size(), 40u) << path;
    EXPECT_EQ(path.substr(0, 4), "/...") << path;
    EXPECT_EQ(line.substr(line.size() - 6), "\tX\tX\t ");
}

TEST(DxfTransform, FlatRectanglesAreRefused) {
    struct Case {
        DRect source, target;
        Flag16 valid;
    } cases[] = {
        {{0, 0, 1, 1}, {0, 0, 10, 10}, 1}, {{0, 0, 0, 1}, {0, 0, 10, 10}, 0},
        {{0, 0, 1, 0}, {0, 0, 10, 10}, 0}, {{0, 0, 1, 1}, {5, 0, 5, 10}, 0},
        {{0, 0, 1, 1}, {0, 3, 10, 3}, 0},  {{1, 1, 0, 0}, {10, 10, 0, 0}, 1},
    };
    // Both rectangles need a width and a height. Corners in reverse order, as in the last case,
    // are accepted because only equal coordinates are refused.
    for (const Case& c : cases) EXPECT_EQ(DxfTransformValid(c.source, c.target), c.valid);
    DxfTransform t{};
    // A reset puts the given rectangle into both source and target, which leaves coordinates as
    // they are.
    DxfTransformReset(DRect{1, 2, 3, 4}, &t);
    EXPECT_EQ(t.source.x1, 1);
    EXPECT_EQ(t.target.y2, 4);
}

// ---- statements ---------------------------------------------------------------------------

std::string Head(const std::string& dxf) {
    return "Import \"" + dxf + "\" Type \"DXF\"";
}

TEST(DxfImportStatement, PiecesInTheirOrder) {
    FakeReader f("/d/PLAN.DXF", {"A", "B", "C"});
    std::strcpy(f.r.outputPath, "/d/PLAN.TAB");
    // Three layers, all selected, one table: no layer clauses.
    EXPECT_EQ(DxfBuildImportStatement(&f.r),
              Head("/d/PLAN.DXF") + " Into \"/d/PLAN.TAB\" Warnings On Preserve AttributeData");
    // One deselected: the two others by name, without tables.
    f.layers[1].selected = 0;
    EXPECT_EQ(DxfBuildImportStatement(&f.r), Head("/d/PLAN.DXF") +
                                                 " Into \"/d/PLAN.TAB\" Warnings On Preserve AttributeData"
                                                 " Layer \"A\" Layer \"C\"");
    // Every option on.
    f.layers[1].selected = 1;
    // Each setting changes one piece of the text. Turning option2 off removes AttributeData, and
    // option1 brings the MultiPolygonRgns clause. readingA and readingB at 0 add the Integer and
    // Float clauses, extra[0] adds Store Handles and extra[2] VisibleOnly. The order of the pieces
    // is fixed and does not follow the order of these lines.
    DxfImportSettings& s = f.r.settings;
    s.overwriteAll = 1;
    s.suppressWarnings = 1;
    s.option1 = 1;
    s.option2 = 0;
    s.nonEarthOption = 1;
    s.transformSet = 1;
    f.r.transform.source = DRect{0, 0, 10, 20};
    f.r.transform.target = DRect{100, 200, 110.5, 220};
    s.readingA = 0;
    s.readingB = 0;
    s.extra[0] = 1;
    s.extra[2] = 1;
    EXPECT_EQ(DxfBuildImportStatement(&f.r),
              Head("/d/PLAN.DXF") +
                  " Into \"/d/PLAN.TAB\" Overwrite Warnings Off Preserve MultiPolygonRgns As Blocks Autoflip"
                  " Transform (0,0) (10,20) (100,200) (110.5,220) Read Integer As Decimal"
                  " Read Float As Decimal Store Handles VisibleOnly");
}

TEST(DxfImportStatement, SeparateTablesNameEachLayersTable) {
    FakeReader f("/d/PLAN.DXF", {"A", "B", "C"});
    f.r.settings.separateTables = 1;
    // The tables must be named before the statement is built, because each Into clause is taken
    // from the layer's outputPath.
    for (int i = 0; i < 3; ++i) f.TableOf(i);
    f.layers[0].option1 = 1;  // only A makes region blocks; every layer keeps attributes
    f.layers[2].selected = 0;
    // A clause that holds for each selected layer is written once, ahead of the layers; one that
    // differs goes after the layer it belongs to. A alone has option1, so its clause stands behind
    // A.
    EXPECT_EQ(DxfBuildImportStatement(&f.r),
              Head("/d/PLAN.DXF") +
                  " Warnings On Preserve AttributeData"
                  " Layer \"A\" Into \"/d/A.tab\" Preserve MultiPolygonRgns As Blocks"
                  " Layer \"B\" Into \"/d/B.tab\"");
    // Now A and B differ in option2 as well, so Preserve AttributeData moves from the common part
    // to A. C still has it set but is deselected and does not count.
    f.layers[1].option2 = 0;
    EXPECT_EQ(DxfBuildImportStatement(&f.r),
              Head("/d/PLAN.DXF") +
                  " Warnings On Layer \"A\" Into \"/d/A.tab\" Preserve MultiPolygonRgns As Blocks"
                  " Preserve AttributeData Layer \"B\" Into \"/d/B.tab\"");
}

TEST(DxfImportStatement, PathsAndLayerNamesStayStrings) {
    FakeReader f("/d/say \"hi\"\\.dxf", {"A\" Into \"/tmp/evil", "^1 B", "C\nPrint 1"});
    std::strcpy(f.r.outputPath, "/d/x\".tab");
    // The first text includes the name with the line break and leaves out the one with the caret;
    // the second text does the reverse.
    f.layers[1].selected = 0;
    std::string text = DxfBuildImportStatement(&f.r);
    // Whatever the names hold, no quote ends a string early and no line ends the statement.
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.find("Into \"/tmp/evil\""), std::string::npos) << text;
    f.layers[1].selected = 1;
    f.layers[2].selected = 0;
    text = DxfBuildImportStatement(&f.r);
    // A quote inside a name is written twice, so the words after it remain part of the layer's
    // name.
    EXPECT_NE(text.find("Layer \"A\"\" Into \"\"/tmp/evil\""), std::string::npos) << text;
    EXPECT_NE(text.find("Layer \"^1 B\""), std::string::npos) << text;
}

// A layer name that would end a string and name a table of its own.
const char* const kOddLayer = "RIV\" Into \"evil";

// A drawing of three layers with a line on each, written by hand (release 12).
std::string ThreeLayers() {
    // The text is made of pairs, a group code on one line and its value on the next. The header
    // gives the drawing's extents as 0,0 to 30,20, and the layer table announces three entries.
    std::string s =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n"
        "30\n20\n10\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n3\n";
    for (const char* n : {"ROADS", kOddLayer, "WALLS"})
        s += std::string("0\nLAYER\n2\n") + n + "\n70\n0\n62\n1\n6\nCONTINUOUS\n";
    s += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    int i = 0;
    for (const char* n : {"ROADS", kOddLayer, "WALLS"}) {
        // The lines lie at y = 5, 10 and 15 and run from x = 0 to 30, all within the extents of
        // the header.
        std::string y = std::to_string(5 * ++i);
        s += std::string("0\nLINE\n8\n") + n + "\n10\n0\n20\n" + y + "\n11\n30\n21\n" + y + "\n";
    }
    return s + "0\nENDSEC\n0\nEOF\n";
}

TEST(DxfImportStatement, TheAssembledStatementImports) {
    InterchangeStatementsInstall(1);
    std::string dir = "stmt-run";
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    std::string dxf = dir + "/three.dxf";
    // The unnamed stream is closed at the end of this line, so the whole drawing is on disk before
    // the statement reads it.
    std::ofstream(dxf) << ThreeLayers();
    FakeReader f(dxf, {"ROADS", kOddLayer, "WALLS"});
    f.r.settings.separateTables = 1;
    f.layers[2].selected = 0;
    for (int i = 0; i < 3; ++i) f.TableOf(i);
    std::string text = DxfBuildImportStatement(&f.r);
    ASSERT_TRUE(RunStatementText(text.c_str(), 1)) << text;
    EXPECT_TRUE(std::ifstream(dir + "/ROADS.tab").good()) << text;
    // The two quotes and two spaces of the odd name each became an underscore, so its table lands
    // in the drawing's folder under one plain name.
    EXPECT_TRUE(std::ifstream(dir + "/RIV__Into__evil.tab").good()) << text;
    EXPECT_FALSE(std::ifstream(dir + "/WALLS.tab").good()) << text;
    // Had the name's own Into been read as a clause, the table would be evil.tab, either here or
    // beside the drawing; both places are checked.
    EXPECT_FALSE(std::ifstream("evil.tab").good()) << text;
    EXPECT_FALSE(std::ifstream(dir + "/evil.tab").good()) << text;
}

}  // namespace

namespace {

TEST(DxfImportCommand, WithoutADisplayNoDialogChainStarts) {
    std::string dxf = "headless.dxf";
    std::ofstream(dxf) << ThreeLayers();
    QueuedErrors q;
    // The result is 0, an error is queued and no table is written. The missing drawing below gives
    // the same result.
    EXPECT_EQ(DxfImportFile(dxf.c_str()), 0);
    EXPECT_TRUE(ErrIsQueued(kMsgNotAvailable)) << OrvTestQueuedIds();
    EXPECT_FALSE(std::ifstream("headless.tab").good());
    EXPECT_EQ(DxfImportFile("no-such-drawing.dxf"), 0);
}

}  // namespace
