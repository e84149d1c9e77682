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

#include "osgbfixture.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

class GmlImportProgram : public ::testing::Test {
  protected:
    void SetUp() override { PrepareRunFolders(&options_); }
    std::string Fixture(const std::string& name, const std::string& content) {
        const std::string path = options_.workDir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    RunResult Run(const std::string& body) {
        return RunStatements(std::string(kWorkspaceHeader) + body, options_);
    }
    bool Exists(const std::string& name) {
        struct stat st {};
        return ::stat((options_.workDir + "/" + name).c_str(), &st) == 0;
    }
    RunOptions options_;
};

// Prints each of the first n rows: TOID, group, term, object type, rings,
// nodes, area and brush.
std::string ListAreas(int n) {
    std::string text = "Open Table \"std_TopographicArea.tab\" As A\n";
    for (int i = 1; i <= n; ++i)
        text +=
            "Fetch Rec " + std::to_string(i) +
            " From A\nPrint A.TOID + \"|\" + A.DescriptiveGroup + \"|\" + A.DescriptiveTerm + \"|\" + "
            "ObjectInfo(A.Obj, 1) + \"|\" + ObjectInfo(A.Obj, 21) + \"|\" + ObjectInfo(A.Obj, 20) + \"|\" + "
            "Round(CartesianArea(A.Obj, \"sq m\"), 0.01) + \"|\" + ObjectInfo(A.Obj, 3) + \"|\" + "
            "Round(ObjectNodeX(A.Obj, 1, 1), 0.01) + \" \" + Round(ObjectNodeY(A.Obj, 1, 1), 0.01) + \"|\"\n";
    return text;
}
const char kBng[] = "Set CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000\n";

TEST_F(GmlImportProgram, AreasWithHolesColumnsAndStyles) {
    Fixture("std.gml", osgbfixture::Standard());
    RunResult r = Run("Import \"std.gml\" Type \"GML\" Layer \"TopographicArea\" Style Auto On\n" +
                      std::string(kBng) + ListAreas(2));
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Holes under both spellings take their area away; two terms are joined.
    EXPECT_TRUE(TextHas(r.out, "1000000000000001|Building||7|2|10|9373.7|Brush (2, 16764057, 16777215)"))
        << r.out;
    EXPECT_TRUE(TextHas(
        r.out,
        "1000000000000002|Natural Environment|Heath; Scrub|7|2|10|1499.91|Brush (53, 6723942, 13434828)"))
        << r.out;
    EXPECT_FALSE(TextHas(r.out, "1000000000000003")) << "the landform area belongs to its own table";
}

TEST_F(GmlImportProgram, EveryKindOfFeature) {
    Fixture("std.gml", osgbfixture::Standard());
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
    EXPECT_TRUE(TextHas(r.out, "text River&Thames|10|River&Thames|4|450")) << r.out;
    EXPECT_TRUE(TextHas(r.out, "symbol Culvert|5|Symbol (48, 39423, 8, \"Webdings\", 0, 900)")) << r.out;
    EXPECT_TRUE(TextHas(r.out, "line 4|3|Pen (11, 2, 16711680)|530050,180010")) << r.out;
    EXPECT_TRUE(TextHas(r.out, "landform 1000000000000003|399.77")) << r.out;
}

// A cartographic text's box is the text as it lays out in its font, as high
// as the product says (with the font's leading) and placed by its anchor
// position, its angle the orientation's: "WWWW" is wider than "iiii".
TEST_F(GmlImportProgram, TextsAreMeasuredInTheirFontAndPlacedByTheirAnchor) {
    using osgbfixture::Text;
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
    std::istringstream in(r.out);
    for (auto& b : box)
        for (double& v : b) ASSERT_TRUE(static_cast<bool>(in >> v)) << r.out;
    auto w = [&](int i) { return box[i][2] - box[i][0]; };
    auto h = [&](int i) { return box[i][3] - box[i][1]; };
    // Lower left at the anchor; as high as 3.5 m and the leading; the widths by the glyphs.
    EXPECT_NEAR(box[0][0], 530000, 0.011) << r.out;
    EXPECT_NEAR(box[0][1], 180000, 0.011) << r.out;
    EXPECT_GE(h(0), 3.49) << r.out;
    EXPECT_LT(h(0), 5) << r.out;
    EXPECT_NEAR(h(1), h(0), 0.011) << r.out;
    EXPECT_GT(w(1), 2 * w(0)) << r.out;
    // Centred on its anchor; its upper right corner at it.
    EXPECT_NEAR((box[2][0] + box[2][2]) / 2, 530200, 0.011) << r.out;
    EXPECT_NEAR((box[2][1] + box[2][3]) / 2, 180000, 0.011) << r.out;
    EXPECT_NEAR(box[3][2], 530300, 0.011) << r.out;
    EXPECT_NEAR(box[3][3], 180000, 0.011) << r.out;
    // A quarter turn about its anchor: the upright box keeps its corner there.
    EXPECT_EQ(box[1][4], 0) << r.out;
    EXPECT_EQ(box[4][4], 90) << r.out;
    EXPECT_NEAR(box[4][0], 530400, 0.011) << r.out;
    EXPECT_NEAR(box[4][1], 180000, 0.011) << r.out;
    EXPECT_NEAR(w(4), w(1), 0.02) << r.out;
    EXPECT_NEAR(h(4), h(1), 0.02) << r.out;
}

TEST_F(GmlImportProgram, AgreesWithOgrinfo) {
    if (!ToolPresent("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    std::string file = osgbfixture::Header();
    for (int i = 0; i < 6; ++i)
        file += osgbfixture::Area("10000000000001" + std::to_string(10 + i), "Building", 530000 + 150 * i,
                                  181000 + 7 * i, 50 + 10 * i, i % 2 ? "gml:innerBoundaryIs" : "");
    file += osgbfixture::Footer();
    Fixture("std.gml", file);
    RunResult r =
        Run("Import \"std.gml\" Type \"GML\" Layer \"TopographicArea\"\n" + std::string(kBng) + ListAreas(6));
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    RunResult o = RunTool({"ogrinfo", "-ro", "-q", "-sql",
                           "SELECT fid AS t, OGR_GEOM_AREA AS a FROM TopographicArea", "std.gml"},
                          options_.workDir);
    ASSERT_TRUE(o.Succeeded()) << o.Describe();
    int matched = 0;
    for (std::size_t at = o.out.find("t (String) = "); at != std::string::npos;
         at = o.out.find("t (String) = ", at + 1)) {
        std::string toid = o.out.substr(at + 13, o.out.find('\n', at) - at - 13);
        if (toid.rfind("osgb", 0) == 0) toid = toid.substr(4);
        const std::size_t a = o.out.find("a (Real) = ", at);
        const double area = std::atof(o.out.c_str() + a + 11);
        const std::size_t line = r.out.find(toid + "|");
        ASSERT_NE(line, std::string::npos) << toid << "\n" << r.out;
        const std::string row = r.out.substr(line, r.out.find('\n', line) - line);
        // The seventh field is the area.
        std::size_t f = 0;
        for (int k = 0; k < 6; ++k) f = row.find('|', f) + 1;
        // The program's planar area of the grid's objects, within a part in five thousand.
        EXPECT_NEAR(std::atof(row.c_str() + f), area, area * 1e-3) << row;
        // The first node exactly where ogrinfo reads it.
        const std::size_t wkt = o.out.find("POLYGON ((", at);
        ASSERT_NE(wkt, std::string::npos);
        const std::string first = o.out.substr(wkt + 10, o.out.find(',', wkt) - wkt - 10);
        EXPECT_TRUE(TextHas(row, "|" + first + "|")) << row << " / " << first;
        ++matched;
    }
    EXPECT_EQ(matched, 6) << o.out;
}

TEST_F(GmlImportProgram, RefusedAndBrokenFilesLeaveNoTable) {
    const std::string whole = osgbfixture::Standard();
    std::string deep = osgbfixture::Header() + "<osgb:topographicMember>";
    for (int i = 0; i < 1000000; ++i) deep += "<a>";
    struct Case {
        const char* name;
        std::string content;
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
        const std::string layer = std::string(k.name) == "onenumber" ? "TopographicLine" : "TopographicArea";
        RunResult r = Run("Import \"" + gml + "\" Type \"GML\" Layer \"" + layer + "\" Into \"out.tab\"\n");
        EXPECT_FALSE(r.Succeeded()) << r.Describe();
        EXPECT_TRUE(TextHas(r.err, k.message)) << r.err;
        EXPECT_FALSE(Exists("out.tab"));
        EXPECT_FALSE(Exists("out.dat"));
    }
}

TEST_F(GmlImportProgram, AFileOfOgr2ogrIsRefused) {
    if (!ToolPresent("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    Fixture("points.geojson",
            "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"name\":"
            "\"a\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[530000,180000]}}]}");
    RunResult made = RunTool({"ogr2ogr", "-f", "GML", "points.gml", "points.geojson"}, options_.workDir);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    RunResult r = Run("Import \"points.gml\" Type \"GML\" Layer \"points\" Into \"out.tab\"\n");
    EXPECT_FALSE(r.Succeeded());
    EXPECT_TRUE(
        TextHas(r.err, "points.gml is not a GML file of the national mapping agency's topographic product"))
        << r.err;
    EXPECT_FALSE(Exists("out.tab"));
}

TEST_F(GmlImportProgram, AgreesWithShapely) {
    if (!RunTool({"/usr/bin/python3", "-c", "import shapely"}, "/", 20000).Succeeded())
        GTEST_SKIP() << "shapely (python3-shapely) is not installed";
    std::string file = osgbfixture::Header();
    for (int i = 0; i < 4; ++i)
        file += osgbfixture::Area("10000000000002" + std::to_string(10 + i), "Building", 530000 + 150 * i,
                                  182000, 40 + 20 * i,
                                  i == 0 ? "" : (i % 2 ? "gml:innerBoundaryIs" : "osgb:innerBoundaryIs"));
    file += osgbfixture::Footer();
    const std::string path = Fixture("std.gml", file);
    RunResult r =
        Run("Import \"std.gml\" Type \"GML\" Layer \"TopographicArea\"\n" + std::string(kBng) + ListAreas(4));
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    RunResult py =
        RunTool({"/usr/bin/python3", ORV_GML_TEST_SCRIPTS "/osgb_shapely.py", path}, options_.workDir);
    ASSERT_TRUE(py.Succeeded()) << py.Describe();
    int matched = 0;
    std::size_t at = 0;
    while (at < py.out.size()) {
        const std::size_t end = py.out.find('\n', at);
        const std::string line = py.out.substr(at, end - at);
        at = end == std::string::npos ? py.out.size() : end + 1;
        char toid[32] = {};
        int rings = 0;
        double area = 0;
        if (std::sscanf(line.c_str(), "%31s %d %lf", toid, &rings, &area) != 3) continue;
        const std::size_t row = r.out.find(std::string(toid) + "|");
        ASSERT_NE(row, std::string::npos) << toid << "\n" << r.out;
        const std::string fields = r.out.substr(row, r.out.find('\n', row) - row);
        std::size_t f = 0;
        for (int k = 0; k < 4; ++k) f = fields.find('|', f) + 1;
        EXPECT_EQ(std::atoi(fields.c_str() + f), rings) << fields;
        for (int k = 4; k < 6; ++k) f = fields.find('|', f) + 1;
        EXPECT_NEAR(std::atof(fields.c_str() + f), area, area * 1e-3) << fields;
        ++matched;
    }
    EXPECT_EQ(matched, 4) << py.out;
}

}  // namespace
