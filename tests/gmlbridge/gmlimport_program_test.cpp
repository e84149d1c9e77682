// The import of the national agency's topographic GML in the shipped
// program, by statement: the table's rows, columns, objects and styles,
// compared where it can be with ogrinfo's reading of the same file; files
// that are not the product, or that break off, end in a clear error and
// leave no table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "osgbfixture.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Each test writes its GML into the run's work folder, sends a batch of statements through the
// program and judges the outcome by three things: whether the run succeeded, the text in its out
// or err, and the table files left in the folder. All of these go through options_, so the
// fixtures, the imported tables and the existence checks mean the same folder. The tests compare
// with ogrinfo, shapely or numbers written in the test, and skip what needs a tool that is not
// installed.
class GmlImportProgram : public ::testing::Test {
  protected:
    // Must come before a test body uses the helpers: Fixture and Exists build their paths from
    // options_.workDir, and Run hands the same options to the program.
    void SetUp() override { PrepareRunFolders(&options_); }
    // Returns the full path, though statements can use the bare name. The stream is a temporary,
    // so it is flushed and closed at the end of its statement, before the program opens the file;
    // binary mode keeps the bytes as given. A second call with the same name replaces the content.
    std::string Fixture(const std::string& name, const std::string& content) {
        const std::string path = options_.workDir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The workspace header goes in front, so a body is statements alone. Each statement in it has
    // to end with its own newline, as the pieces are joined without separators.
    RunResult Run(const std::string& body) {
        return RunStatements(std::string(kWorkspaceHeader) + body, options_);
    }
    // The name is relative to the work folder. The refusal tests use it to show that nothing was
    // left behind, neither the .tab nor the .dat.
    bool Exists(const std::string& name) {
        struct stat st {};
        return ::stat((options_.workDir + "/" + name).c_str(), &st) == 0;
    }
    RunOptions options_;
};

// Prints each of the first n rows: TOID, group, term, object type, rings,
// nodes, area and brush.
std::string ListAreas(int n) {
    // The name is the one Import gives when it has no Into clause: the file's stem, an underscore
    // and the layer. A test using this helper must therefore call its fixture std.gml and import
    // TopographicArea without Into, in the same body and before this text.
    std::string text = "Open Table \"std_TopographicArea.tab\" As A\n";
    // Records count from 1. Between the bars stand, counted from 0: TOID, group, term, object
    // type, rings, nodes, area, brush, and the first node as "x y". The tests walk the bars by
    // these positions, so adding or moving a field shifts their counts. The last bar closes the
    // node field, so that a search for "|x y|" matches the whole field.
    for (int i = 1; i <= n; ++i)
        text +=
            "Fetch Rec " + std::to_string(i) +
            " From A\nPrint A.TOID + \"|\" + A.DescriptiveGroup + \"|\" + A.DescriptiveTerm + \"|\" + "
            "ObjectInfo(A.Obj, 1) + \"|\" + ObjectInfo(A.Obj, 21) + \"|\" + ObjectInfo(A.Obj, 20) + \"|\" + "
            "Round(CartesianArea(A.Obj, \"sq m\"), 0.01) + \"|\" + ObjectInfo(A.Obj, 3) + \"|\" + "
            "Round(ObjectNodeX(A.Obj, 1, 1), 0.01) + \" \" + Round(ObjectNodeY(A.Obj, 1, 1), 0.01) + \"|\"\n";
    return text;
}
// Sets the session's coordinate system to the British National Grid in metres. It has to run
// before the Print statements that ask for node coordinates or areas, since those are given in the
// session's system; whether it stands before or after the Import makes no difference to these
// tests, which do both.
const char kBng[] = "Set CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000\n";

TEST_F(GmlImportProgram, AreasWithHolesColumnsAndStyles) {
    Fixture("std.gml", osgbfixture::Standard());
    // Without Into, the table gets the default name that ListAreas opens.
    RunResult r = Run("Import \"std.gml\" Type \"GML\" Layer \"TopographicArea\" Style Auto On\n" +
                      std::string(kBng) + ListAreas(2));
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Holes under both spellings take their area away; two terms are joined.
    EXPECT_TRUE(TextHas(r.out, "1000000000000001|Building||7|2|10|9373.7|Brush (2, 16764057, 16777215)"))
        << r.out;
    // Type 7 with 2 rings and 10 nodes is an outer ring and a hole, the closing node of each
    // counted. In the first row the term field is empty, giving "Building||7"; here two terms fill
    // one field, joined by "; ".
    EXPECT_TRUE(TextHas(
        r.out,
        "1000000000000002|Natural Environment|Heath; Scrub|7|2|10|1499.91|Brush (53, 6723942, 13434828)"))
        << r.out;
    // Two rows are printed, so this TOID would show up if the landform area had taken one of their
    // places.
    EXPECT_FALSE(TextHas(r.out, "1000000000000003")) << "the landform area belongs to its own table";
}

// One file is imported four times in one session, a layer at a time, and Into gives each table its
// own name. Each table is then checked by its first row.
TEST_F(GmlImportProgram, EveryKindOfFeature) {
    Fixture("std.gml", osgbfixture::Standard());
    // The coordinate system is set once at the top and holds for every Print below, both the
    // line's node and the landform's area.
    RunResult r = Run(
        std::string(kBng) +
        "Import \"std.gml\" Type \"GML\" Layer \"CartographicText\" Style Auto On Into \"texts.tab\"\n"
        "Import \"std.gml\" Type \"GML\" Layer \"CartographicSymbol\" Style Auto On Into \"symbols.tab\"\n"
        "Import \"std.gml\" Type \"GML\" Layer \"TopographicLine\" Style Auto On Into \"lines.tab\"\n"
        "Import \"std.gml\" Type \"GML\" Layer \"LandformArea\" Style Auto Off Into \"landform.tab\"\n"
        "Open Table \"texts.tab\" As T\nFetch First From T\n"
        "Print \"text \" + T.TextString + \"|\" + ObjectInfo(T.Obj, 1) + \"|\" + ObjectInfo(T.Obj, 3) + "
        "\"|\" + T.AnchorPosition + \"|\" + T.Orientation\n"
        "Open Table \"symbols.tab\" As S\nFetch First From S\n"
        "Print \"symbol \" + S.DescriptiveTerm + \"|\" + ObjectInfo(S.Obj, 1) + \"|\" + ObjectInfo(S.Obj, "
        "2)\n"
        "Open Table \"lines.tab\" As L\nFetch First From L\n"
        "Print \"line \" + ObjectInfo(L.Obj, 1) + \"|\" + ObjectInfo(L.Obj, 20) + \"|\" + ObjectInfo(L.Obj, "
        "2) + \"|\" + Round(ObjectNodeX(L.Obj, 1, 2), 0.01) + \",\" + Round(ObjectNodeY(L.Obj, 1, 2), 0.01)\n"
        "Open Table \"landform.tab\" As F\nFetch First From F\n"
        "Print \"landform \" + F.TOID + \"|\" + Round(CartesianArea(F.Obj, \"sq m\"), 0.01)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The ampersand comes back as a single character in the column and in the object's text alike.
    // The Orientation column keeps the product's own tenths of a degree, 450, while the object's
    // angle is in degrees, as the next test shows with 900 and 90.
    EXPECT_TRUE(TextHas(r.out, "text River&Thames|10|River&Thames|4|450")) << r.out;
    EXPECT_TRUE(TextHas(r.out, "symbol Culvert|5|Symbol (48, 39423, 8, \"Webdings\", 0, 900)")) << r.out;
    // Three nodes, the second at 530050,180010: the order of the points in the file is the order
    // of the object's nodes.
    EXPECT_TRUE(TextHas(r.out, "line 4|3|Pen (11, 2, 16711680)|530050,180010")) << r.out;
    // This layer is imported with Style Auto Off, so its identity and area are checked and its
    // brush is not.
    EXPECT_TRUE(TextHas(r.out, "landform 1000000000000003|399.77")) << r.out;
}

// A cartographic text's box is the text as it lays out in its font, as high
// as the product says (with the font's leading) and placed by its anchor
// position, its angle the orientation's: "WWWW" is wider than "iiii".
TEST_F(GmlImportProgram, TextsAreMeasuredInTheirFontAndPlacedByTheirAnchor) {
    using osgbfixture::Text;
    // After the string come the orientation in tenths of a degree and the anchor position. Rows 1
    // and 2 differ in the string alone, which isolates the width; rows 2, 3 and 4 differ in the
    // anchor (0, 4, 8), and rows 2 and 5 in the orientation (0, 900). Every text has its own
    // easting, 100 m from the next.
    Fixture("texts.gml", osgbfixture::Header() +
                             Text("2000000000000001", "Inland Water", "iiii", 0, 0, "530000.00,180000.00") +
                             Text("2000000000000002", "Inland Water", "WWWW", 0, 0, "530100.00,180000.00") +
                             Text("2000000000000003", "Inland Water", "WWWW", 0, 4, "530200.00,180000.00") +
                             Text("2000000000000004", "Inland Water", "WWWW", 0, 8, "530300.00,180000.00") +
                             Text("2000000000000005", "Inland Water", "WWWW", 900, 0, "530400.00,180000.00") +
                             osgbfixture::Footer());
    std::string text = std::string(kBng) +
                       "Import \"texts.gml\" Type \"GML\" Layer \"CartographicText\" Style Auto On Into "
                       "\"texts.tab\"\nOpen Table \"texts.tab\" As T\n";
    // Prints five bare numbers for each record, separated by spaces, with no label, because they
    // are read back below as one stream of numbers.
    for (int i = 1; i <= 5; ++i)
        text +=
            "Fetch Rec " + std::to_string(i) +
            " From T\nPrint Round(ObjectGeography(T.Obj, 1), 0.01) + \" \" + Round(ObjectGeography(T.Obj, "
            "2), 0.01) + \" \" + Round(ObjectGeography(T.Obj, 3), 0.01) + \" \" + "
            "Round(ObjectGeography(T.Obj, 4), 0.01) + \" \" + ObjectGeography(T.Obj, 7)\n";
    RunResult r = Run(text);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Each row: the box (x1, y1, x2, y2) and the angle.
    double box[5][5] = {};
    // Line breaks and spaces are alike to the stream, so the 25 numbers fill the array row by row.
    // Any other word printed ahead of the last number would stop the reading and fail the
    // assertion, so nothing else may be printed in this run.
    std::istringstream in(r.out);
    for (auto& b : box)
        for (double& v : b) ASSERT_TRUE(static_cast<bool>(in >> v)) << r.out;
    // Width and height of a row's box. The index counts from 0, so box[4] is record 5. The lambdas
    // refer to box itself and are of use only after it has been filled.
    auto w = [&](int i) { return box[i][2] - box[i][0]; };
    auto h = [&](int i) { return box[i][3] - box[i][1]; };
    // Lower left at the anchor; as high as 3.5 m and the leading; the widths by the glyphs.
    EXPECT_NEAR(box[0][0], 530000, 0.011) << r.out;
    // Coordinates are printed rounded to 0.01, so the tolerance allows one such step and a little
    // for the floating-point comparison.
    EXPECT_NEAR(box[0][1], 180000, 0.011) << r.out;
    // 3.49 rather than 3.5, because each edge is rounded by up to 0.005 and the difference of two
    // edges can fall 0.01 short.
    EXPECT_GE(h(0), 3.49) << r.out;
    EXPECT_LT(h(0), 5) << r.out;
    EXPECT_NEAR(h(1), h(0), 0.011) << r.out;
    // Rules out a width reckoned from the number of characters, which would give both four-letter
    // strings the same box.
    EXPECT_GT(w(1), 2 * w(0)) << r.out;
    // Centred on its anchor; its upper right corner at it.
    EXPECT_NEAR((box[2][0] + box[2][2]) / 2, 530200, 0.011) << r.out;
    // Anchor position 4 puts the middle of the box on the anchor in both directions, so the means
    // of opposite edges are compared with it.
    EXPECT_NEAR((box[2][1] + box[2][3]) / 2, 180000, 0.011) << r.out;
    EXPECT_NEAR(box[3][2], 530300, 0.011) << r.out;
    EXPECT_NEAR(box[3][3], 180000, 0.011) << r.out;
    // A quarter turn about its anchor: the upright box keeps its corner there.
    EXPECT_EQ(box[1][4], 0) << r.out;
    // 900 tenths of a degree in the file is an angle of 90 on the object.
    EXPECT_EQ(box[4][4], 90) << r.out;
    EXPECT_NEAR(box[4][0], 530400, 0.011) << r.out;
    EXPECT_NEAR(box[4][1], 180000, 0.011) << r.out;
    // The box is reported as it lies before the turn, so width and height are not exchanged at 90
    // degrees. Four rounded edges enter each comparison, each off by up to 0.005, hence 0.02.
    EXPECT_NEAR(w(4), w(1), 0.02) << r.out;
    EXPECT_NEAR(h(4), h(1), 0.02) << r.out;
}

// Joins the two readings of one file by TOID, not by position, and compares the area and the first
// node of each feature.
TEST_F(GmlImportProgram, AgreesWithOgrinfo) {
    if (!ToolPresent("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    std::string file = osgbfixture::Header();
    // Adding i to 10 keeps the suffix at two digits, so every TOID has 16 characters, from
    // 1000000000000110 to 1000000000000115. The features start 150 m apart and their size grows
    // from 50 to 100, and every second one has a hole, so a mix-up of rows would show in the area.
    for (int i = 0; i < 6; ++i)
        file += osgbfixture::Area("10000000000001" + std::to_string(10 + i), "Building", 530000 + 150 * i,
                                  181000 + 7 * i, 50 + 10 * i, i % 2 ? "gml:innerBoundaryIs" : "");
    file += osgbfixture::Footer();
    // The name has to be std.gml for ListAreas to find the table.
    Fixture("std.gml", file);
    RunResult r =
        Run("Import \"std.gml\" Type \"GML\" Layer \"TopographicArea\"\n" + std::string(kBng) + ListAreas(6));
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The aliases t and a give the output the short labels "t (String) = " and "a (Real) = " that
    // the loop below searches for. Changing an alias means changing those searches and the offsets
    // 13 and 11, which are the lengths of the two labels.
    RunResult o = RunTool({"ogrinfo", "-ro", "-q", "-sql",
                           "SELECT fid AS t, OGR_GEOM_AREA AS a FROM TopographicArea", "std.gml"},
                          options_.workDir);
    ASSERT_TRUE(o.Succeeded()) << o.Describe();
    int matched = 0;
    // Each label marks the start of one feature's output; searching on from at + 1 moves to the
    // next one.
    for (std::size_t at = o.out.find("t (String) = "); at != std::string::npos;
         at = o.out.find("t (String) = ", at + 1)) {
        std::string toid = o.out.substr(at + 13, o.out.find('\n', at) - at - 13);
        // ogrinfo gives the fid as written, such as osgb1000000000000110, while the program's TOID
        // column leaves out the prefix. Without this step no row would be found.
        if (toid.rfind("osgb", 0) == 0) toid = toid.substr(4);
        const std::size_t a = o.out.find("a (Real) = ", at);
        const double area = std::atof(o.out.c_str() + a + 11);
        // The bar after the TOID ties the match to the end of the first field.
        const std::size_t line = r.out.find(toid + "|");
        ASSERT_NE(line, std::string::npos) << toid << "\n" << r.out;
        const std::string row = r.out.substr(line, r.out.find('\n', line) - line);
        // The seventh field is the area.
        std::size_t f = 0;
        // Each step moves f just past the next bar. From 0, six steps pass the TOID, group, term,
        // type, rings and nodes, so f stands on the first digit of the area, where atof reads up
        // to the following bar.
        for (int k = 0; k < 6; ++k) f = row.find('|', f) + 1;
        // The program's planar area of the grid's objects, within a part in five thousand.
        EXPECT_NEAR(std::atof(row.c_str() + f), area, area * 1e-3) << row;
        // The first node exactly where ogrinfo reads it.
        const std::size_t wkt = o.out.find("POLYGON ((", at);
        // The search starts at this feature's label, so the first polygon found is its own.
        ASSERT_NE(wkt, std::string::npos);
        // "POLYGON ((" has 10 characters, and what follows up to the first comma is the first
        // point as "x y". ListAreas prints its node in the same form, so the two are compared as
        // text, between bars.
        const std::string first = o.out.substr(wkt + 10, o.out.find(',', wkt) - wkt - 10);
        EXPECT_TRUE(TextHas(row, "|" + first + "|")) << row << " / " << first;
        ++matched;
    }
    // The checks above run once per feature found, so this count is what makes the test fail if
    // ogrinfo's output yields fewer of them, or none.
    EXPECT_EQ(matched, 6) << o.out;
}

// The inputs fail at different depths: another product's schema, XML that breaks off or is not
// well formed, and well-formed XML whose content is unusable. All must end the same way, with a
// message and no table.
TEST_F(GmlImportProgram, RefusedAndBrokenFilesLeaveNoTable) {
    const std::string whole = osgbfixture::Standard();
    // A million elements are opened and none is closed, so the nesting grows with the file. The
    // run has to end in the ordinary error, not in a crash from exhausted stack.
    std::string deep = osgbfixture::Header() + "<osgb:topographicMember>";
    for (int i = 0; i < 1000000; ++i) deep += "<a>";
    // The truncated file is cut 200 characters into its second area, so a complete feature comes
    // before the break. In "undeclared" the prefix osgx is bound to no namespace. "laughs" brings
    // its own XML declaration and DOCTYPE, so the first line of the usual header is dropped, as a
    // declaration may stand at the start of a document alone; its entity b would expand to 8 times
    // 10 characters.
    struct Case {
        // Serves as the trace label, as the stem of the fixture's file name and as the key by
        // which the layer is picked below.
        const char* name;
        std::string content;
        // A part of the expected error text, looked for in the run's err.
        const char* message;
    } cases[] = {
        {"generic",
         "<?xml version=\"1.0\"?><ogr:FeatureCollection xmlns:ogr=\"http://ogr.maptools.org/\" "
         "xmlns:gml=\"http://www.opengis.net/gml\"><gml:featureMember><ogr:a><ogr:x>1</ogr:x></ogr:a>"
         "</gml:featureMember></ogr:FeatureCollection>",
         "is not a GML file of the national mapping agency's topographic product"},
        {"truncated",
         whole.substr(
             0, whole.find("<osgb:topographicMember><osgb:TopographicArea fid=\"osgb1000000000000002") + 200),
         "could not be imported"},
        {"undeclared",
         osgbfixture::Header() + "<osgb:topographicMember><osgb:TopographicArea fid=\"osgb1\"><osgx:a/>" +
             "</osgb:TopographicArea></osgb:topographicMember>" + osgbfixture::Footer(),
         "could not be imported"},
        {"onenumber",
         osgbfixture::Header() + osgbfixture::Area("1000000000000001", "Building", 0, 0, 10) +
             osgbfixture::Line("1000000000000009", "Building", "530000.00") + osgbfixture::Footer(),
         "are not a list of coordinate pairs"},
        {"laughs",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
             osgbfixture::Header().substr(osgbfixture::Header().find('\n') + 1) + "<x>&b;</x>" +
             osgbfixture::Footer(),
         "declares entities or names an outside DTD"},
        {"deep", deep, "could not be imported"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string gml = std::string(k.name) + ".gml";
        Fixture(gml, k.content);
        // The faulty feature of "onenumber" is a line, so that layer is the one imported; the
        // other cases ask for the areas.
        const std::string layer = std::string(k.name) == "onenumber" ? "TopographicLine" : "TopographicArea";
        RunResult r = Run("Import \"" + gml + "\" Type \"GML\" Layer \"" + layer + "\" Into \"out.tab\"\n");
        EXPECT_FALSE(r.Succeeded()) << r.Describe();
        EXPECT_TRUE(TextHas(r.err, k.message)) << r.err;
        // Every case writes to the same name, so a table left by one case would also fail those
        // after it.
        EXPECT_FALSE(Exists("out.tab"));
        EXPECT_FALSE(Exists("out.dat"));
    }
}

// Here the GML comes from a widely used tool and is well formed, and it is refused for not being
// the product. The import asks for "points", the layer the converted file is named after, and
// still gets the message about the product.
TEST_F(GmlImportProgram, AFileOfOgr2ogrIsRefused) {
    if (!ToolPresent("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    Fixture("points.geojson",
            "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"name\":"
            "\"a\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[530000,180000]}}]}");
    RunResult made = RunTool({"ogr2ogr", "-f", "GML", "points.gml", "points.geojson"}, options_.workDir);
    // Asserted first, so that a failed conversion is not taken for a refusal by the program.
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    RunResult r = Run("Import \"points.gml\" Type \"GML\" Layer \"points\" Into \"out.tab\"\n");
    EXPECT_FALSE(r.Succeeded());
    // The message names the file, so the user can tell which import it concerns.
    EXPECT_TRUE(
        TextHas(r.err, "points.gml is not a GML file of the national mapping agency's topographic product"))
        << r.err;
    EXPECT_FALSE(Exists("out.tab"));
}

TEST_F(GmlImportProgram, AgreesWithShapely) {
    // Tries the import with the same interpreter that runs the script below; another Python on the
    // path might have other packages.
    if (!RunTool({"/usr/bin/python3", "-c", "import shapely"}, "/", 20000).Succeeded())
        GTEST_SKIP() << "shapely (python3-shapely) is not installed";
    std::string file = osgbfixture::Header();
    // Covers the three forms of a feature: i = 0 has no hole, 1 and 3 have one under the gml
    // spelling, and 2 has one under the osgb spelling. The sizes are 40, 60, 80 and 100, at a
    // spacing of 150, so no two share an area.
    for (int i = 0; i < 4; ++i)
        file += osgbfixture::Area("10000000000002" + std::to_string(10 + i), "Building", 530000 + 150 * i,
                                  182000, 40 + 20 * i,
                                  i == 0 ? "" : (i % 2 ? "gml:innerBoundaryIs" : "osgb:innerBoundaryIs"));
    file += osgbfixture::Footer();
    const std::string path = Fixture("std.gml", file);
    RunResult r =
        Run("Import \"std.gml\" Type \"GML\" Layer \"TopographicArea\"\n" + std::string(kBng) + ListAreas(4));
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The folder macro must expand to a string literal, since it is joined to the script's name by
    // adjacency. The script is given the full path that Fixture returned.
    RunResult py =
        RunTool({"/usr/bin/python3", ORV_GML_TEST_SCRIPTS "/osgb_shapely.py", path}, options_.workDir);
    ASSERT_TRUE(py.Succeeded()) << py.Describe();
    int matched = 0;
    std::size_t at = 0;
    // Reads the script's output a line at a time. If the last line has no newline, end is npos:
    // substr then takes all that is left, and at is set to the size, which ends the loop.
    while (at < py.out.size()) {
        const std::size_t end = py.out.find('\n', at);
        const std::string line = py.out.substr(at, end - at);
        at = end == std::string::npos ? py.out.size() : end + 1;
        char toid[32] = {};
        int rings = 0;
        double area = 0;
        // Lines that are not a TOID, a ring count and an area are passed over. The width 31 leaves
        // room in toid for the terminating zero.
        if (std::sscanf(line.c_str(), "%31s %d %lf", toid, &rings, &area) != 3) continue;
        const std::size_t row = r.out.find(std::string(toid) + "|");
        ASSERT_NE(row, std::string::npos) << toid << "\n" << r.out;
        const std::string fields = r.out.substr(row, r.out.find('\n', row) - row);
        std::size_t f = 0;
        // Four steps past the bars of TOID, group, term and type lead to the ring count; the two
        // steps further down, from 4 to 6, go on past rings and nodes to the area. f carries over
        // between the two loops, so their order matters.
        for (int k = 0; k < 4; ++k) f = fields.find('|', f) + 1;
        EXPECT_EQ(std::atoi(fields.c_str() + f), rings) << fields;
        for (int k = 4; k < 6; ++k) f = fields.find('|', f) + 1;
        EXPECT_NEAR(std::atof(fields.c_str() + f), area, area * 1e-3) << fields;
        ++matched;
    }
    // Lines skipped by the scan above are not errors in themselves; this count is what catches a
    // feature the script did not report.
    EXPECT_EQ(matched, 4) << py.out;
}

// The TOIDs and areas ogrinfo reads of a table of a file (areas 0 for a
// table without geometry), in file order.
std::vector<std::pair<std::string, double>> OgrRows(const std::string& dir, const std::string& file,
                                                    const std::string& table) {
    RunResult o = RunTool(
        {"ogrinfo", "-ro", "-q", "-sql", "SELECT fid AS t, OGR_GEOM_AREA AS a FROM " + table, file}, dir);
    // An EXPECT, because an ASSERT returns without a value and cannot stand in a function that
    // returns one. After a failure the caller gets whatever rows could be read, possibly none, and
    // has to check their number itself.
    EXPECT_TRUE(o.Succeeded()) << o.Describe();
    std::vector<std::pair<std::string, double>> rows;
    for (std::size_t at = o.out.find("t (String) = "); at != std::string::npos;
         at = o.out.find("t (String) = ", at + 1)) {
        std::string toid = o.out.substr(at + 13, o.out.find('\n', at) - at - 13);
        if (toid.rfind("osgb", 0) == 0) toid = toid.substr(4);
        const std::size_t a = o.out.find("a (Real) = ", at);
        // Keeps a row without an area from taking the next row's: the area counts if its label
        // comes before the next TOID label. For the last row next is npos, the largest value, so
        // any area found passes; a missing area is excluded by the test for npos ahead of it.
        const std::size_t next = o.out.find("t (String) = ", at + 1);
        rows.emplace_back(toid, a != std::string::npos && a < next ? std::atof(o.out.c_str() + a + 11) : 0.0);
    }
    return rows;
}

// A closed ring 100 m on a side: five points, the last equal to the first.
const std::string kSquare = "530000,180000 530100,180000 530100,180100 530000,180100 530000,180000";

// A DepartedFeature is its TOID and a box: its table has no object column,
// so its rows keep no geometry, as ogrinfo reads them; a file that holds one
// imports every table.
TEST_F(GmlImportProgram, ADepartedFeatureIsARowWithoutGeometry) {
    // The four features belong to three tables. The two departed ones stand between the others, so
    // the row counts also show that each table takes its own features and no more.
    const std::string file =
        osgbfixture::Header() + osgbfixture::AreaOf("1000000000000001", kSquare) +
        osgbfixture::Departed("1000000000000002", "530000.00,180000.00 530010.00,180010.00") +
        osgbfixture::Departed("1000000000000003", "530020.00,180020.00 530030.00,180040.00") +
        osgbfixture::Line("1000000000000004", "Building", "530000,180000 530010,180010") +
        osgbfixture::Footer();
    Fixture("departed.gml", file);
    std::string body;
    // Each table is written under its layer's name, which is what the Open Table statements below
    // rely on.
    for (const char* table : {"DepartedFeature", "TopographicArea", "TopographicLine"})
        body += std::string("Import \"departed.gml\" Type \"GML\" Layer \"") + table + "\" Into \"" + table +
                ".tab\"\n";
    body +=
        "Open Table \"DepartedFeature.tab\" As D\n"
        "Print \"columns \" + TableInfo(D, 4) + \" rows \" + TableInfo(D, 8)\n"
        "Fetch First From D\nPrint \"row \" + D.TOID + \"|\" + Str$(D.Obj) + \"|\"\n"
        "Fetch Next From D\nPrint \"row \" + D.TOID + \"|\" + Str$(D.Obj) + \"|\"\n"
        "Open Table \"TopographicArea.tab\" As A\nOpen Table \"TopographicLine.tab\" As L\n"
        "Print \"others \" + TableInfo(A, 8) + \" \" + TableInfo(L, 8)\n";
    RunResult r = Run(body);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The one column is the TOID.
    EXPECT_TRUE(TextHas(r.out, "columns 1 rows 2")) << r.out;
    EXPECT_TRUE(TextHas(r.out, "others 1 1")) << r.out;
    // Placed after the checks that need the program alone, so these are still made where ogrinfo
    // is missing, although the test is then reported as skipped.
    if (!ToolPresent("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    const auto rows = OgrRows(options_.workDir, "departed.gml", "DepartedFeature");
    ASSERT_EQ(rows.size(), 2u);
    // The object is printed between two bars, so a row without one reads "row 1000000000000002||".
    for (const auto& [toid, area] : rows) {
        EXPECT_TRUE(TextHas(r.out, "row " + toid + "||")) << toid << "\n" << r.out;
        EXPECT_EQ(area, 0.0);
    }
}

// Rings given by the TOIDs of the lines that make them (reversed for "-"),
// inner under innerBoundaryIs, are the same areas as the rings written out,
// which ogrinfo reads; a ring naming a feature the file lacks is refused by
// name.
TEST_F(GmlImportProgram, RingsByReferenceAreTheLinesTheyName) {
    using osgbfixture::AreaOf;
    using osgbfixture::Line;
    using osgbfixture::RingOf;
    const std::string lines =
        Line("1000000000000010", "Building", "530000,180000 530100,180000 530100,180100") +
        Line("1000000000000011", "Building", "530000,180000 530000,180100 530100,180100") +
        Line("1000000000000012", "Building", "530010,180010 530020,180010 530020,180020 530010,180010") +
        Line("1000000000000013", "Building", "530200,180000 530260,180000 530260,180050 530200,180000");
    const std::string byReference =
        osgbfixture::Header() + AreaOf("1000000000000001", kSquare) +
        AreaOf("1000000000000002", "", {},
               "<gml:Polygon srsName=\"osgb:BNG\">" +
                   RingOf("gml:outerBoundaryIs", {{"1000000000000010", "+"}, {"1000000000000011", "-"}}) +
                   RingOf("gml:innerBoundaryIs", {{"1000000000000012", "+"}}) + "</gml:Polygon>") +
        AreaOf("1000000000000003", "", {},
               "<gml:Polygon srsName=\"osgb:BNG\">" +
                   RingOf("osgb:outerBoundaryIs", {{"1000000000000013", "-"}}) + "</gml:Polygon>") +
        lines + osgbfixture::Footer();
    const std::string written =
        osgbfixture::Header() + AreaOf("1000000000000001", kSquare) +
        AreaOf("1000000000000002", "530000,180000 530100,180000 530100,180100 530000,180100 530000,180000",
               {"530010,180010 530020,180010 530020,180020 530010,180010"}) +
        AreaOf("1000000000000003", "530200,180000 530260,180050 530260,180000 530200,180000") + lines +
        osgbfixture::Footer();
    Fixture("refs.gml", byReference);
    Fixture("written.gml", written);
    // Puts the table's alias in front of each row, so the rows of both tables can be told apart in
    // one output.
    auto list = [](const char* alias) {
        std::string text;
        for (int i = 1; i <= 3; ++i)
            text += "Fetch Rec " + std::to_string(i) + " From " + alias + "\nPrint \"" + alias + " \" + " +
                    alias + ".TOID + \"|\" + ObjectInfo(" + alias + ".Obj, 21) + \"|\" + ObjectInfo(" +
                    alias + ".Obj, 20) + \"|\" + Round(CartesianArea(" + alias + ".Obj, \"sq m\"), 0.01)\n";
        return text;
    };
    RunResult r = Run(std::string(kBng) +
                      "Import \"refs.gml\" Type \"GML\" Layer \"TopographicArea\" Into \"refs.tab\"\n"
                      "Import \"written.gml\" Type \"GML\" Layer \"TopographicArea\" Into \"written.tab\"\n"
                      "Open Table \"refs.tab\" As R\nOpen Table \"written.tab\" As W\n" +
                      list("R") + list("W"));
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // TOID, rings and nodes are fixed here; the area is left open and compared between the two
    // tables below.
    for (const char* row : {"1000000000000001|1|5|", "1000000000000002|2|9|", "1000000000000003|1|4|"}) {
        const std::size_t a = r.out.find(std::string("R ") + row), b = r.out.find(std::string("W ") + row);
        ASSERT_NE(a, std::string::npos) << row << "\n" << r.out;
        ASSERT_NE(b, std::string::npos) << row << "\n" << r.out;
        // Skips the alias and its space, 2 characters, and compares the rest of the lines as text,
        // so the rounded areas have to be identical, not just close.
        EXPECT_EQ(r.out.substr(a + 2, r.out.find('\n', a) - a - 2),
                  r.out.substr(b + 2, r.out.find('\n', b) - b - 2));
    }
    if (ToolPresent("ogrinfo")) {
        // ogrinfo reads the file with the points written out, and its areas are held against the
        // rows of the table made from references.
        for (const auto& [toid, area] : OgrRows(options_.workDir, "written.gml", "TopographicArea")) {
            const std::size_t at = r.out.find("R " + toid + "|");
            ASSERT_NE(at, std::string::npos) << toid << "\n" << r.out;
            const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
            // In these rows the area is the last field, so it starts after the last bar.
            EXPECT_NEAR(std::atof(line.c_str() + line.rfind('|') + 1), area, area * 1e-3) << line;
        }
    }
    // No feature 1000000000000099 exists in this file. A readable area precedes the faulty one, so
    // the import has to fail and leave no table although one row was good.
    Fixture("missing.gml",
            osgbfixture::Header() + AreaOf("1000000000000001", kSquare) +
                AreaOf("1000000000000002", "", {},
                       "<gml:Polygon>" + RingOf("gml:outerBoundaryIs", {{"1000000000000099", "+"}}) +
                           "</gml:Polygon>") +
                osgbfixture::Footer());
    RunResult m = Run("Import \"missing.gml\" Type \"GML\" Layer \"TopographicArea\" Into \"out.tab\"\n");
    EXPECT_FALSE(m.Succeeded()) << m.Describe();
    // The message gives both names: the feature whose ring fails by its bare TOID, and the missing
    // one as the file writes it, with osgb.
    EXPECT_TRUE(TextHas(m.err,
                        "a ring of feature 1000000000000002 is feature osgb1000000000000099, which the "
                        "file does not hold"))
        << m.err;
    EXPECT_FALSE(Exists("out.tab"));
}

// A feature that cannot be read as it stands is refused by name, and the
// import leaves no table: rings and lines too short to be one, coordinates
// beyond the grid's range or no numbers, values that are no numbers of their
// column, a TOID longer than its column, a text longer than a text object, a
// geometry of more parts than an object holds or of no coordinates at all.
TEST_F(GmlImportProgram, AFeatureThatCannotBeReadIsRefusedByName) {
    using osgbfixture::AreaOf;
    // A hole that is sound by itself, given to the areas whose outer ring is too short, so the
    // refusal has to come from the outer ring.
    const std::string hole = "530010,180010 530020,180010 530020,180020 530010,180010";
    // A closed triangle whose second point takes the given text as its easting; everything else in
    // it is readable.
    auto corner = [](const std::string& x) {
        return "530000,180000 " + x + ",180000 530100,180100 530000,180000";
    };
    std::string members;
    // 33,000 members are 233 more than the 32,767 parts one object can hold.
    for (int i = 0; i < 33000; ++i) {
        const std::string x = std::to_string(530000 + (i % 200) * 5),
                          y = std::to_string(180000 + (i / 200) * 5);
        members +=
            "<gml:polygonMember><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>" + x +
            "," + y + " " + x + "1," + y + " " + x + "," + y + "1 " + x + "," + y +
            "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon></gml:polygonMember>";
    }
    // Each chunk decodes to two characters, "a&", so the text is 50,000 characters long, above the
    // limit of 32,767. The escaped ampersands also break it up, so the limit has to hold for the
    // assembled text and not for a single run of it.
    std::string chunks;
    for (int i = 0; i < 25000; ++i) chunks += "a&amp;";
    // "nan", "inf" and "0x10" are spellings that strtod would accept, yet they must be refused as
    // no coordinates at all; 3e9, 1e20 and 1e300 are proper numbers and get the message about the
    // range instead. For the level column, "12abc" must not pass as 12. The long TOID has 17
    // digits against a width of 16.
    struct Case {
        // Just the trace label here; the file is bad.gml in every case, so a name may contain
        // spaces.
        const char* name;
        // Decides both which table is imported and which kind of good feature goes before the bad
        // one.
        const char* layer;
        std::string feature;
        std::string message;
    } cases[] = {
        {"empty outer", "TopographicArea", AreaOf("1000000000000009", "", {hole}),
         "a ring of feature 1000000000000009 has fewer than three points"},
        {"blank outer", "TopographicArea", AreaOf("1000000000000009", " \n ", {hole}),
         "a ring of feature 1000000000000009 has fewer than three points"},
        {"one-point outer", "TopographicArea", AreaOf("1000000000000009", "530000,180000", {hole}),
         "a ring of feature 1000000000000009 has fewer than three points"},
        {"two-point outer", "TopographicArea",
         AreaOf("1000000000000009", "530000,180000 530100,180000", {hole}),
         "a ring of feature 1000000000000009 has fewer than three points"},
        {"one-point line", "TopographicLine",
         osgbfixture::Line("1000000000000009", "Building", "530000,180000"),
         "a line of feature 1000000000000009 has fewer than two points"},
        {"nan", "TopographicArea", AreaOf("1000000000000009", corner("nan")),
         "the coordinates of feature 1000000000000009 are not a list of coordinate pairs"},
        {"inf", "TopographicArea", AreaOf("1000000000000009", corner("inf")),
         "the coordinates of feature 1000000000000009 are not a list of coordinate pairs"},
        {"hexadecimal", "TopographicArea", AreaOf("1000000000000009", corner("0x10")),
         "the coordinates of feature 1000000000000009 are not a list of coordinate pairs"},
        {"1e20", "TopographicArea", AreaOf("1000000000000009", corner("1e20")),
         "the coordinates of feature 1000000000000009 lie outside the range of the British National Grid"},
        {"3e9", "TopographicArea", AreaOf("1000000000000009", corner("3e9")),
         "the coordinates of feature 1000000000000009 lie outside the range of the British National Grid"},
        {"1e300", "TopographicArea", AreaOf("1000000000000009", corner("1e300")),
         "the coordinates of feature 1000000000000009 lie outside the range of the British National Grid"},
        {"version 0x10", "TopographicArea",
         AreaOf("1000000000000009", kSquare, {}, "", "<osgb:physicalLevel>0x10</osgb:physicalLevel>"),
         "the PhysicalLevel \"0x10\" of feature 1000000000000009 is not a number its column can hold"},
        {"level 12abc", "TopographicArea",
         AreaOf("1000000000000009", kSquare, {}, "", "<osgb:physicalLevel>12abc</osgb:physicalLevel>"),
         "the PhysicalLevel \"12abc\" of feature 1000000000000009 is not a number its column can hold"},
        {"long TOID", "TopographicArea", AreaOf("10000000000000091", kSquare),
         "the TOID of feature osgb10000000000000091 is longer than the 16 characters its column holds"},
        {"text of 50,000 chunks", "CartographicText",
         osgbfixture::Text("1000000000000009", "Inland Water", chunks, 0, 4, "530000,180000"),
         "the text of feature 1000000000000009 is longer than the 32,767 characters a text object holds"},
        {"33,000 polygons", "TopographicArea",
         AreaOf("1000000000000009", "", {}, "<gml:MultiPolygon>" + members + "</gml:MultiPolygon>"),
         "the geometry of feature 1000000000000009 has more than 32,767 rings or parts, the most one object "
         "holds"},
        {"no coordinates", "TopographicArea",
         AreaOf("1000000000000009", "", {},
                "<gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coord><gml:X>530000</gml:X>"
                "<gml:Y>180000</gml:Y></gml:coord></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon>"),
         "the geometry of feature 1000000000000009 has no coordinates"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A good feature of the table before the bad one.
        const std::string good =
            std::string(k.layer) == "TopographicLine"
                ? osgbfixture::Line("1000000000000001", "Building", "530000,180000 530010,180010")
            : std::string(k.layer) == "CartographicText"
                ? osgbfixture::Text("1000000000000001", "Inland Water", "Thames", 0, 4, "530000,180000")
                : AreaOf("1000000000000001", kSquare);
        // Good feature first: it belongs to the imported table, so the refusal comes when there is
        // already a row to write, and the checks on out.tab and out.dat cover a table that was
        // under way.
        Fixture("bad.gml", osgbfixture::Header() + good + k.feature + osgbfixture::Footer());
        RunResult r =
            Run(std::string("Import \"bad.gml\" Type \"GML\" Layer \"") + k.layer + "\" Into \"out.tab\"\n");
        EXPECT_FALSE(r.Succeeded()) << r.Describe();
        // Every message holds the TOID, so this also checks that the faulty feature is blamed and
        // not the good one before it.
        EXPECT_TRUE(TextHas(r.err, k.message)) << r.err;
        EXPECT_FALSE(Exists("out.tab"));
        EXPECT_FALSE(Exists("out.dat"));
    }
}

// Work grows with the file, not with the square of one feature's parts:
// every interior ring and member is kept, every term and theme joined in
// order; a feature without a geometry has none, not the one before's.
TEST_F(GmlImportProgram, ManyRingsTermsAndThemesComeWhole) {
    using osgbfixture::AreaOf;
    // Collects the same 20,000 triangles twice: as holes of one area and as separate polygons of
    // another.
    std::vector<std::string> holes;
    std::string members, terms, themes;
    for (int i = 0; i < 20000; ++i) {
        // Lays the triangles out in cells of 5 m, 200 to a row and 100 rows. Each keeps 1 m or
        // more from its cell's edges, so no two touch; the last one, i = 19999, has its cell at
        // 530995,180495.
        const int x = 530000 + (i % 200) * 5, y = 180000 + (i / 200) * 5;
        auto p = [](int a, int b) { return std::to_string(a) + "," + std::to_string(b); };
        const std::string ring =
            p(x + 1, y + 1) + " " + p(x + 3, y + 1) + " " + p(x + 3, y + 3) + " " + p(x + 1, y + 1);
        holes.push_back(ring);
        members += "<gml:polygonMember><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>" +
                   ring +
                   "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon>"
                   "</gml:polygonMember>";
    }
    // The numbers in the terms and themes make their order visible in the joined text.
    for (int i = 0; i < 200000; ++i) {
        terms += "<osgb:descriptiveTerm>T" + std::to_string(i) + "</osgb:descriptiveTerm>";
        themes += "<osgb:theme>H" + std::to_string(i) + "</osgb:theme>";
    }
    // Encloses every triangle: they reach at most 530998 east and 180498 north, within 531010 and
    // 180510.
    const std::string outer = "529990,179990 531010,179990 531010,180510 529990,180510 529990,179990";
    // The last line has no geometry element and follows one that has, so a geometry carried over
    // from feature to feature would turn up in its row.
    const std::string file =
        osgbfixture::Header() + AreaOf("1000000000000001", outer, holes) +
        AreaOf("1000000000000002", "", {}, "<gml:MultiPolygon>" + members + "</gml:MultiPolygon>") +
        AreaOf("1000000000000003", kSquare, {}, "", terms + themes) +
        osgbfixture::Line("1000000000000004", "Building", "530000,180000 530010,180010") +
        "<osgb:topographicMember><osgb:TopographicLine fid=\"osgb1000000000000005\"><osgb:featureCode>10019"
        "</osgb:featureCode></osgb:TopographicLine></osgb:topographicMember>\n" +
        osgbfixture::Footer();
    Fixture("many.gml", file);
    RunResult r =
        Run("Import \"many.gml\" Type \"GML\" Layer \"TopographicArea\" Into \"areas.tab\"\n"
            "Import \"many.gml\" Type \"GML\" Layer \"TopographicLine\" Into \"lines.tab\"\n"
            "Open Table \"areas.tab\" As A\nOpen Table \"lines.tab\" As L\n"
            "Fetch Rec 1 From A\nPrint \"holes \" + ObjectInfo(A.Obj, 21) + \" \" + ObjectInfo(A.Obj, 20)\n"
            "Fetch Rec 2 From A\nPrint \"members \" + ObjectInfo(A.Obj, 21) + \" \" + ObjectInfo(A.Obj, 20)\n"
            "Fetch Rec 3 From A\nPrint \"terms \" + A.DescriptiveTerm\nPrint \"themes \" + A.Theme\n"
            "Fetch Rec 2 From L\nPrint \"line \" + L.TOID + \"|\" + Str$(L.Obj) + \"|\"\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // One outer ring and 20,000 holes are 20,001 rings; 5 nodes and 20,000 times 4 are 80,005.
    EXPECT_TRUE(TextHas(r.out, "holes 20001 80005")) << r.out;
    // Every member becomes a ring of the one object: 20,000 rings of 4 nodes.
    EXPECT_TRUE(TextHas(r.out, "members 20000 80000")) << r.out;
    // The joined lists, as far as their columns hold them.
    EXPECT_TRUE(TextHas(r.out, "terms T0; T1; T2; T3; T4; T5; T6; T7; T8; T9; T10; T11; ")) << r.out;
    // The feature's own theme, Buildings, comes ahead of the added ones, in file order.
    EXPECT_TRUE(TextHas(r.out, "themes Buildings; H0; H1; H2; H3; H4; H5; H6; H7; H8; H9; ")) << r.out;
    // Nothing between the last two bars: the second line has its row and its TOID, but no object.
    EXPECT_TRUE(TextHas(r.out, "line 1000000000000005||")) << r.out;
}

}  // namespace
