// The national agency's reader through the host's import object: the tables
// a file holds, their columns, and the rows, styles and geometry an import
// delivers; files that are not the product, and files that break off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gmlbridge/gml/gmlimport.h"
#include "gmlbridge/gml/gmlimportcb.h"
#include "gmlbridge/gml/osgbreader.h"
#include "gmltest.h"
#include "osgbfixture.h"

namespace {

// Runs imports in the test process against small files written to the temp folder. A test opens
// its file with CreateOVKSGMLImport; the fixture's Import then asks for the table's columns, makes
// one cell per column and passes the cells with a Collector. The reader fills those shared cells
// and calls the Collector's Row, which copies them into a Row record before returning. Begin and
// End are counted, so a test can tell an import that committed from one that was stopped or broke
// off. The import object belongs to the test, which gives it back through DestroyOVKSGMLImport.
struct Row {
    std::map<std::string, std::string> text;
    // Stays -1 when the row brought no geometry cell, so it cannot pass for a kind read from the
    // cell's single byte.
    int kind = -1;
    std::string pen, brush, font, symbol, label;
    int symbolAngle = 0, anchor = 0, textAngle = 0;
    unsigned colour = 0;
    // Parallel lists with one entry for each part of the geometry, in the order delivered:
    // points[k] and holes[k] belong to the same part.
    std::vector<int> points, holes;
};

// Plays the host's side of an import and keeps what it is told. The names given must be in the
// order of the cells, since a cell is known only by its position.
class Collector : public OVKSGMLImportCB {
  public:
    explicit Collector(std::vector<std::string> names) : names_(std::move(names)) {}
    bool Begin() override {
        ++begins;
        return true;
    }
    bool End() override {
        ++ends;
        return true;
    }
    // Answering false asks the reader to stop. With stopAfter at 1 the answer is true while no row
    // is held (0 < 1) and false once one is (1 < 1); a negative stopAfter lets the import run to
    // its end.
    bool Progress(int position) override {
        last = position;
        return stopAfter < 0 || static_cast<int>(rows.size()) < stopAfter;
    }
    // Inside the class this method hides the struct of the same name, which is why the type is
    // written ::Row here. Texts and parts behind references are copied at once, because
    // OVKSRowData reaches them only while a Row call is running.
    bool Row(OVKSAllType** row) override {
        ::Row r;
        // The cell array comes without a length, so the number of names bounds the walk; the
        // caller must supply at least that many cells.
        for (std::size_t i = 0; i < names_.size(); ++i) {
            const unsigned char* c = row[i]->bytes;
            // The first byte tells the cell's type and a number's value begins at byte 8. A cell
            // of another type adds no entry to the text map, so a later at() for that column
            // throws instead of giving an empty text.
            switch (c[0]) {
                case kOvksText:
                    r.text[names_[i]] = OvksCellText(row[i]);
                    break;
                case kOvksSmallInteger:
                    r.text[names_[i]] = std::to_string(OvksGetI16(c, 8));
                    break;
                case kOvksInteger:
                    r.text[names_[i]] = std::to_string(OvksGetI32(c, 8));
                    break;
                case kOvksFloat:
                case kOvksDecimal:
                    // std::to_string writes six decimals, so 2.5 is kept as "2.500000" and an
                    // expectation must be spelled that way.
                    r.text[names_[i]] = std::to_string(OvksGetF64(c, 8));
                    break;
                case kOvksGeometry: {
                    r.kind = c[kHostGeoKindPos];
                    // Turns a row data reference into a copied string. A reference that leads
                    // nowhere becomes "<null>", which keeps it apart from a text that is present
                    // but empty.
                    auto t = [](unsigned ref) {
                        const char* s = static_cast<const char*>(OVKSRowData(ref));
                        return s ? std::string(s) : std::string("<null>");
                    };
                    r.pen = t(OvksGetU32(c, kHostGeoPenPos));
                    r.brush = t(OvksGetU32(c, kHostGeoBrushPos));
                    r.font = t(OvksGetU32(c, kHostGeoFontPos));
                    r.symbol = t(OvksGetU32(c, kHostGeoSymbolPos));
                    r.label = t(OvksGetU32(c, kHostGeoTextPos));
                    r.symbolAngle = OvksGetU16(c, kHostGeoSymbolAnglePos);
                    // Read as signed, unlike the symbol's angle above: the bits 0xFFFF would give
                    // -1 here and 65535 there.
                    r.textAngle = OvksGetI16(c, kHostGeoTextAnglePos);
                    r.anchor = c[kHostGeoAnchorPos];
                    r.colour = OvksGetU32(c, kHostGeoTextColourPos);
                    const auto* parts =
                        static_cast<const unsigned char*>(OVKSRowData(OvksGetU32(c, kHostGeoPartsPos)));
                    // Each part record takes 12 bytes, with the point count as 32 bits at its
                    // start and the holes value as 16 bits at byte 4. For k = 1 these lie at bytes
                    // 12 and 16. Without a parts block the loop does not run.
                    for (unsigned k = 0; parts && k < OvksGetU32(c, kHostGeoPartCountPos); ++k) {
                        r.points.push_back(OvksGetI32(parts + 12 * k, 0));
                        r.holes.push_back(OvksGetU16(parts + 12 * k, 4));
                    }
                    break;
                }
                default:
                    break;
            }
        }
        rows.push_back(r);
        return true;
    }
    std::vector<::Row> rows;
    int begins = 0, ends = 0, last = 0, stopAfter = -1;

  private:
    std::vector<std::string> names_;
};

class OsgbTest : public GmlBaseTest {
  protected:
    // The stream is a temporary, so the file is flushed and closed before the path is returned and
    // the reader can open it at once. Binary mode keeps the bytes exactly as given. The same name
    // overwrites the earlier file.
    std::string Write(const std::string& name, const std::string& content) {
        std::string path = ::testing::TempDir() + "osgb_" + name + ".gml";
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The rows of a table, with the host's cells made as a host makes them.
    Collector Import(OVKSGMLImport* import, const char* table) {
        // An unknown table gives -1, which must not become a vector size: cast to size_t it would
        // ask for an enormous one. It is taken as no columns.
        const int n = import->GetColumnCount(table);
        std::vector<OSGBColumnInfo> info(static_cast<std::size_t>(n > 0 ? n : 0));
        char authority[8] = {};
        int code = 0;
        import->GetTableInfo(table, info.data(), authority, &code);
        std::vector<std::string> names;
        for (const OSGBColumnInfo& c : info) names.push_back(c.name);
        // The cells are sized before their addresses are taken below, since a later assign could
        // move them and leave the row pointing at freed memory. Each call replaces the cells of
        // the one before.
        cells_.assign(info.size(), OVKSAllType{});
        std::vector<OVKSAllType*> row;
        for (OVKSAllType& c : cells_) row.push_back(&c);
        Collector host(names);
        host.stopAfter = stopAfter_;
        import->Import(table, row.data(), &host);
        return host;
    }
    std::vector<OVKSAllType> cells_;
    int stopAfter_ = -1;
};

TEST_F(OsgbTest, TablesColumnsAndAuthority) {
    OVKSGMLImport* import = CreateOVKSGMLImport(Write("std", osgbfixture::Standard()).c_str(), 1);
    ASSERT_NE(import, nullptr);
    const char** names = nullptr;
    const int n = import->GetTables(&names);
    // Copied into strings so that the list can be compared by content; the array itself is the
    // import's, and the second call below returns the same pointer.
    std::vector<std::string> got(names, names + n);
    EXPECT_EQ(got, (std::vector<std::string>{"CartographicSymbol", "CartographicText", "LandformArea",
                                             "TopographicArea", "TopographicLine", "TopographicPoint"}));
    const char** again = nullptr;
    EXPECT_EQ(import->GetTables(&again), n);
    EXPECT_EQ(again, names);
    EXPECT_EQ(import->GetColumnCount("CartographicText"), 18);
    EXPECT_EQ(import->GetColumnCount("Roads"), -1);
    // Sized for the 18 columns just checked: GetTableInfo is given no array length, so the caller
    // has to provide room for the full column count.
    OSGBColumnInfo cols[18];
    char authority[8] = {};
    int code = 0;
    EXPECT_EQ(import->GetTableInfo("CartographicText", cols, authority, &code), 18);
    EXPECT_STREQ(cols[0].name, "TOID");
    EXPECT_STREQ(authority, "POSC");
    EXPECT_EQ(code, 27700);
    EXPECT_EQ(DestroyOVKSGMLImport(import), 0);
    EXPECT_EQ(DestroyOVKSGMLImport(nullptr), 0);
    EXPECT_EQ(CreateOVKSGMLImport("/nonexistent.gml", 0), nullptr);
    EXPECT_EQ(CreateOVKSGMLImport("/nonexistent.gml", 2), nullptr);
}

TEST_F(OsgbTest, AreasWithHolesUnderBothSpellings) {
    OVKSGMLImport* import = CreateOVKSGMLImport(Write("std", osgbfixture::Standard()).c_str(), 1);
    ASSERT_NE(import, nullptr);
    Collector c = Import(import, "TopographicArea");
    EXPECT_EQ(c.begins, 1);
    EXPECT_EQ(c.ends, 1);
    ASSERT_EQ(c.rows.size(), 2u);
    const Row& building = c.rows[0];
    EXPECT_EQ(building.text.at("TOID"), "1000000000000001");
    EXPECT_EQ(building.text.at("DescriptiveGroup"), "Building");
    EXPECT_EQ(building.text.at("Version"), "3");
    EXPECT_EQ(building.kind, kHostGeoRegion);
    EXPECT_EQ(building.pen, "Pen(1, 2, 13421772)");
    EXPECT_EQ(building.brush, "Brush(2, 16764057, 16777215)");
    // Two parts, the first carrying 1 and the second 0. The heath must give the same pair, though
    // its hole is spelled the other way in the file.
    EXPECT_EQ(building.holes, (std::vector<int>{1, 0}));
    const Row& heath = c.rows[1];
    EXPECT_EQ(heath.text.at("DescriptiveTerm"), "Heath; Scrub");
    EXPECT_EQ(heath.holes, (std::vector<int>{1, 0}));
    EXPECT_EQ(heath.brush, "Brush(53, 6723942, 13434828)");  // two terms: code 26
    Collector landform = Import(import, "LandformArea");
    ASSERT_EQ(landform.rows.size(), 1u);
    EXPECT_EQ(landform.rows[0].text.at("TOID"), "1000000000000003");
    EXPECT_EQ(landform.rows[0].brush, "Brush(29, 6723942)");  // made by hand: code 8
    DestroyOVKSGMLImport(import);
}

TEST_F(OsgbTest, TextsSymbolsAndPoints) {
    OVKSGMLImport* import = CreateOVKSGMLImport(Write("std", osgbfixture::Standard()).c_str(), 1);
    ASSERT_NE(import, nullptr);
    Collector text = Import(import, "CartographicText");
    ASSERT_EQ(text.rows.size(), 1u);
    EXPECT_EQ(text.rows[0].kind, kHostGeoText);
    // XML text cannot hold a bare ampersand, so this match shows the reader has decoded it. The
    // same decoded text must reach both the geometry's label and the TextString column.
    EXPECT_EQ(text.rows[0].label, "River&Thames");
    EXPECT_EQ(text.rows[0].text.at("TextString"), "River&Thames");
    // 0x0099FF is 39423 in decimal, the same value that stands as the colour in the symbol clause
    // expected below.
    EXPECT_EQ(text.rows[0].colour, 0x0099FFu);
    EXPECT_EQ(text.rows[0].anchor, 4);
    EXPECT_EQ(text.rows[0].textAngle, 450);
    EXPECT_EQ(text.rows[0].font, "Arial");
    Collector symbol = Import(import, "CartographicSymbol");
    ASSERT_EQ(symbol.rows.size(), 1u);
    EXPECT_EQ(symbol.rows[0].symbolAngle, 900);
    // The %3.1f is expected literally: the reader hands the clause over with that place unfilled.
    EXPECT_EQ(symbol.rows[0].symbol, "Symbol(48, 39423, 8, \"Webdings\", 0, %3.1f)");
    Collector point = Import(import, "TopographicPoint");
    ASSERT_EQ(point.rows.size(), 1u);
    EXPECT_EQ(point.rows[0].kind, kHostGeoPoint);
    EXPECT_EQ(point.rows[0].symbol, "Symbol(69, 16711680, 8, \"Orvane Cartographic\", 0, %3.1f)");
    Collector line = Import(import, "TopographicLine");
    ASSERT_EQ(line.rows.size(), 1u);
    EXPECT_EQ(line.rows[0].kind, kHostGeoPolyline);
    EXPECT_EQ(line.rows[0].points, (std::vector<int>{3}));
    EXPECT_EQ(line.rows[0].pen, "Pen(11, 2, 16711680)");
    DestroyOVKSGMLImport(import);
}

TEST_F(OsgbTest, ElementsAreMatchedByNamespaceNotPrefix) {
    std::string file = osgbfixture::Standard();
    // Ends because the replacement "os:" does not contain "osgb:". The declaration reads "osgb="
    // and is not touched here, so the second loop has to rename it too or the new prefix would be
    // unbound.
    for (std::size_t at; (at = file.find("osgb:")) != std::string::npos;) file.replace(at, 5, "os:");
    for (std::size_t at; (at = file.find("xmlns:osgb=")) != std::string::npos;)
        file.replace(at, 11, "xmlns:os=");
    OVKSGMLImport* import = CreateOVKSGMLImport(Write("prefix", file).c_str(), 1);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(Import(import, "TopographicArea").rows.size(), 2u);
    DestroyOVKSGMLImport(import);
    // The product's prefix bound to another namespace is not the product.
    std::string other = osgbfixture::Standard();
    other.replace(other.find("http://www.ordnancesurvey.co.uk"), 8, "urn:x:ab");
    EXPECT_EQ(CreateOVKSGMLImport(Write("otherns", other).c_str(), 1), nullptr);
}

// Both files open, because the break lies further in than what is checked on creation; the failure
// must show during the import, as an error in the list and no End. Rows delivered before the break
// are not ruled out.
TEST_F(OsgbTest, BrokenFilesEndWithoutCommit) {
    const std::string whole = osgbfixture::Standard();
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"truncated", whole.substr(0, whole.find("<osgb:topographicMember><osgb:TopographicLine") + 300)},
        {"onenumber", osgbfixture::Header() + osgbfixture::Line("1000000000000009", "Building", "530000.00") +
                          osgbfixture::Footer()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OVKSGMLImport* import = CreateOVKSGMLImport(Write(k.name, k.content).c_str(), 1);
        ASSERT_NE(import, nullptr);
        // Emptied for each case, so that the count checked below can come only from this import
        // and not from the opening or the case before.
        UtilErrorListClear();
        Collector c = Import(import, "TopographicLine");
        EXPECT_EQ(c.ends, 0);
        EXPECT_GT(UtilErrorListCount(), 0);
        DestroyOVKSGMLImport(import);
    }
}

TEST_F(OsgbTest, StoppedImportDeliversNoMoreAndDoesNotCommit) {
    std::string file = osgbfixture::Header();
    // Counting from 10 keeps the suffix at two digits, 10 to 14, so the five identifiers have
    // equal length. The first coordinate moves by 200 each time, from 530000 to 530800.
    for (int i = 0; i < 5; ++i)
        file += osgbfixture::Area("10000000000000" + std::to_string(10 + i), "Building", 530000 + 200 * i,
                                  180000, 50);
    file += osgbfixture::Footer();
    OVKSGMLImport* import = CreateOVKSGMLImport(Write("five", file).c_str(), 1);
    ASSERT_NE(import, nullptr);
    stopAfter_ = 1;
    Collector c = Import(import, "TopographicArea");
    EXPECT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.ends, 0);
    stopAfter_ = -1;
    // The same import object must start over from the beginning of the file: a stopped run leaves
    // no position behind, and all five areas arrive.
    EXPECT_EQ(Import(import, "TopographicArea").rows.size(), 5u);
    DestroyOVKSGMLImport(import);
}

TEST_F(OsgbTest, ClassificationRules) {
    struct Case {
        const char* cls;
        const char* group;
        const char* term;
        const char* make;
        const char* presence;
        // The number of descriptive terms, passed beside the text because it counts on its own: a
        // single Heath gives 16, while the heath with two terms in the area test gets 26.
        int terms;
        int code;
    } cases[] = {
        {"TopographicArea", "Natural Environment", "Heath", "", "", 1, 16},
        {"TopographicArea", "Natural Environment", "", "", "", 0, 10},
        {"TopographicArea", "Roadside", "Step", "", "", 1, 4},
        {"TopographicArea", "building", "", "", "", 0, 0},
        {"TopographicArea", "Rail", "", "Natural", "", 0, 3},
        {"TopographicArea", "Rail", "", "Manmade", "", 0, 29},
        {"LandformArea", "Landform", "", "Manmade", "", 0, 8},
        {"TopographicLine", "Building", "", "", "Overhead", 0, 37},
        {"TopographicLine", "Building", "", "", "", 0, 36},
        {"BoundaryLine", "", "Parish", "", "", 1, 47},
        {"BoundaryLine", "", "", "", "", 0, 34},
        {"TopographicPoint", "Terrain And Height", "Spot Height", "", "", 1, 67},
        {"TopographicPoint", "Terrain And Height", "Air Height", "", "", 1, 53},
        {"TopographicPoint", "Terrain And Height", "", "", "", 0, 61},
        {"CartographicSymbol", "", "Culvert", "", "", 1, 57},
        {"CartographicText", "", "", "", "", 0, 76},
        {"DepartedFeature", "", "", "", "", 0, 28},
    };
    // A failed case does not end the loop. The message leaves out make and presence, so the two
    // Rail cases print the same words and are told apart by their expected codes.
    for (const Case& k : cases)
        EXPECT_EQ(OSGBClassify(k.cls, k.group, k.term, k.make, k.presence, k.terms), k.code)
            << k.cls << " " << k.group << " " << k.term;
}

TEST_F(OsgbTest, OtherGmlIsRefused) {
    const std::string generic =
        "<?xml version=\"1.0\"?><ogr:FeatureCollection xmlns:ogr=\"http://ogr.maptools.org/\" "
        "xmlns:gml=\"http://www.opengis.net/gml\"><gml:featureMember><ogr:a "
        "fid=\"a.0\"><ogr:geometryProperty>"
        "<gml:Point><gml:coordinates>1,2</gml:coordinates></gml:Point></ogr:geometryProperty></ogr:a>"
        "</gml:featureMember></ogr:FeatureCollection>";
    EXPECT_EQ(CreateOVKSGMLImport(Write("generic", generic).c_str(), 1), nullptr);
    std::string undeclared = osgbfixture::Standard();
    // Only the declaration is renamed; the elements keep the osgb prefix, which is now bound to
    // nothing. The familiar prefix alone must not be enough for the file to be accepted.
    undeclared.replace(undeclared.find("xmlns:osgb="), 11, "xmlns:osgx=");
    EXPECT_EQ(CreateOVKSGMLImport(Write("undeclared", undeclared).c_str(), 1), nullptr);
}

}  // namespace
