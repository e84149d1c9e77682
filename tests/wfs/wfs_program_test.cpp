// WFS tables through statement files: a WFS table description registered as
// a table gets the server's features as rows and objects, with a filter
// exactly the rows OWSLib's GetFeature with the same filter gives; a server
// that refuses or an answer that is no feature collection leaves no table; a
// refresh that fails leaves the table and its map as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/busrun.h"
#include "tests/support/mapserver.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/wfs/wfsfixture.h"

namespace {

using WfsTables = MapServerSuite;

// Registers parcels.xml, opens the table and prints its rows: the row
// count, then one line a row with its values and its object's node count.
std::string ParcelsStatements(int rows = 4) {
    std::string s = std::string(kWorkspaceHeader) +
                    "Register Table \"parcels.xml\" Type \"WFS\" Into \"parcels.TAB\"\n"
                    "Open Table \"parcels.TAB\" As P\n"
                    "Print \"rows \" + TableInfo(P, 8)\n";
    for (int i = 1; i <= rows; ++i)
        s += "Fetch Rec " + std::to_string(i) +
             " From P\n"
             "Print P.NAME + \"|\" + P.CODE + \"|\" + P.AREA + \"|\" + P.OPENED + \"|\" + P.ACTIVE + \"|\" + "
             "ObjectInfo(P.obj, 20) + \"|\" + ObjectInfo(P.obj, 21)\n";
    return s + "Print \"done\"\n";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

TEST_F(WfsTables, ATableOfTheServerHoldsItsFeaturesAsRowsAndObjects) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/parcels.xml", ParcelsDescription(*server_)));
    RunResult r = RunStatements(ParcelsStatements(), o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[0], "rows 4");
    // Values of each kind (the library's texts are Latin-1, where Omega has no
    // place); the objects are regions of their rings, holes included.
    EXPECT_EQ(lines[1], "Zürich Höhe|11|2.5|2024-01-31|T|10|2") << r.out;
    EXPECT_EQ(lines[2], "Ærø & <Sons>|12|1000.12|1999-12-31|F|5|1") << r.out;
    EXPECT_EQ(lines[3], "Plain|13|-7.75|2000-02-29|T|15|3") << r.out;
    EXPECT_EQ(lines[4], "_mega|14|0.5|2010-10-10|F|5|1") << r.out;
    EXPECT_EQ(lines.back(), "done");
}

// The names and node counts of OWSLib's features for the same query.
std::vector<std::string> OwsNames(const TestMapServer& server, const std::string& extra) {
    RunResult r = RunTool({"/usr/bin/python3", std::string(ORV_WFS_TEST_SCRIPTS) + "/wfs_owslib.py",
                           "features", server.Url(), "parcels", extra},
                          server.Folder(), 60000);
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    std::vector<std::string> names;
    for (const std::string& line : Lines(r.out)) {
        const std::size_t bar = line.find('|');
        std::string name = line.substr(0, bar);
        if (name.compare(0, 2, "\xCE\xA9") == 0) name.replace(0, 2, "_");
        int nodes = 0, rings = 0;
        std::string counts = line.substr(bar + 1, line.rfind('|') - bar - 1);
        for (std::size_t at = 0; at < counts.size();) {
            const std::size_t end = counts.find_first_of(",;", at);
            nodes += std::atoi(counts.substr(at, end - at).c_str());
            ++rings;
            if (end == std::string::npos) break;
            at = end + 1;
        }
        names.push_back(name + "|" + std::to_string(nodes) + "|" + std::to_string(rings));
    }
    return names;
}

TEST_F(WfsTables, AColumnFilterAndABoxFilterGiveTheRowsOwsLibGets) {
    if (!RunTool({"/usr/bin/python3", "-c", "import owslib"}, "/", 20000).Succeeded()) {
        if (OrvToolsRequired()) FAIL() << "OWSLib (Debian python3-owslib) is not installed";
        GTEST_SKIP() << "OWSLib (Debian python3-owslib) is not installed";
    }
    struct Case {
        std::string filter;
        const char* owslib;
        bool postOnly;
    };
    const char* const areaAbove1 =
        "<ogc:PropertyIsGreaterThan><ogc:PropertyName>AREA</ogc:PropertyName>"
        "<ogc:Literal>1</ogc:Literal></ogc:PropertyIsGreaterThan>";
    const char* const owsAreaAbove1 =
        "<Filter><PropertyIsGreaterThan><PropertyName>AREA</PropertyName><Literal>1</Literal>"
        "</PropertyIsGreaterThan></Filter>";
    // A posted filter longer than the part of an answer a message shows goes out whole.
    std::string many;
    for (int i = 0; i < 400; ++i) many += areaAbove1;
    const Case cases[] = {
        {std::string("<ogc:Filter>") + areaAbove1 + "</ogc:Filter>", owsAreaAbove1, false},
        {"<ogc:Filter><ogc:BBOX><ogc:PropertyName>msGeometry</ogc:PropertyName><gml:Box "
         "srsName=\"EPSG:4326\">"
         "<gml:coordinates>-10,40 0,45</gml:coordinates></gml:Box></ogc:BBOX></ogc:Filter>",
         "bbox:-10,40,0,45", false},
        {"<ogc:Filter><ogc:Or>" + many + "</ogc:Or></ogc:Filter>", owsAreaAbove1, true},
    };
    for (const char* method : {"Post", "Get"}) {
        for (const Case& c : cases) {
            if (c.postOnly && std::string(method) != "Post") continue;
            RunOptions o;
            PrepareRunFolders(&o);
            ASSERT_TRUE(WriteTextFile(o.workDir + "/parcels.xml",
                                      ParcelsDescription(*server_, "wms", c.filter, method)));
            const std::vector<std::string> theirs = OwsNames(*server_, c.owslib);
            ASSERT_FALSE(theirs.empty());
            RunResult r = RunStatements(ParcelsStatements(static_cast<int>(theirs.size())), o);
            ASSERT_TRUE(r.Succeeded()) << r.Describe();
            const std::vector<std::string> lines = Lines(r.out);
            ASSERT_EQ(lines.size(), theirs.size() + 2) << r.out;
            EXPECT_EQ(lines[0], "rows " + std::to_string(theirs.size())) << method << r.out;
            for (std::size_t i = 0; i < theirs.size(); ++i) {
                const std::string& ours = lines[i + 1];
                const std::size_t first = ours.find('|');
                std::size_t cut = ours.size();
                for (int k = 0; k < 2; ++k) cut = ours.rfind('|', cut - 1);
                EXPECT_EQ(ours.substr(0, first) + ours.substr(cut), theirs[i]) << method << " " << c.owslib;
            }
        }
    }
}

TEST_F(WfsTables, TheDefaultStylesGivenGoToTheFeaturesAndStayThroughARefresh) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/parcels.xml", ParcelsDescription(*server_)));
    const std::string styles =
        "Print \"pen \" + StyleAttr(ObjectInfo(P.obj, 2), 4) + \" brush \" + StyleAttr(ObjectInfo(P.obj, 3), "
        "2)\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Register Table \"parcels.xml\" Type \"WFS\" Charset \"WindowsLatin1\" "
                                    "CoordSys Earth Projection 1, 104 "
                                    "linestyle Pen (1, 2, 16711680) regionstyle Pen (3, 2, 255) Brush (2, "
                                    "65280, 16777215) Into \"parcels.TAB\"\n"
                                    "Open Table \"parcels.TAB\" As P\nFetch First From P\n" +
                                    styles + "WFS Refresh Table P\nFetch First From P\n" + styles,
                                o);
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "pen 255 brush 65280\npen 255 brush 65280\n") << r.Describe();
    // The table keeps them, with its system, as metadata keys.
    const std::string tab = ReadTextFile(o.workDir + "/parcels.TAB");
    for (const char* key :
         {"\"\\IsReadOnly\" = \"FALSE\"",
          "\"\\Spatial Reference\\Geographic\\Projection\\Clause\" = \"CoordSys Earth Projection 1, 104",
          "\"\\DefaultStyles\\Pen\\Color\" = \"255\"", "\"\\DefaultStyles\\Brush\\Forecolor\" = \"65280\"",
          "\"\\DefaultStyles\\LinePen\\Color\" = \"16711680\""})
        EXPECT_TRUE(TextHas(tab, key)) << key << "\n" << tab;
}

TEST_F(WfsTables, ARefreshFetchesTheFeaturesAgainAndOnlyAWfsTableRefreshes) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/parcels.xml", ParcelsDescription(*server_)));
    // The description is changed while the table is open: the refresh reads it anew.
    const std::string filtered =
        ParcelsDescription(*server_, "wms",
                           "<ogc:Filter><ogc:PropertyIsLessThan><ogc:PropertyName>CODE</ogc:PropertyName>"
                           "<ogc:Literal>13</ogc:Literal></ogc:PropertyIsLessThan></ogc:Filter>");
    ASSERT_TRUE(WriteTextFile(o.workDir + "/filtered.xml", filtered));
    const std::string statements = std::string(kWorkspaceHeader) +
                                   "Register Table \"parcels.xml\" Type \"WFS\" Into \"parcels.TAB\"\n"
                                   "Open Table \"parcels.TAB\" As P\n"
                                   "Print \"before \" + TableInfo(P, 8)\n"
                                   "Save File \"filtered.xml\" As \"parcels.xml\"\n"
                                   "WFS Refresh Table P\n"
                                   "Print \"after \" + TableInfo(P, 8)\n"
                                   "Create Table Plain (Name Char(10)) File \"plain.tab\"\n"
                                   "WFS Refresh Table Plain\n";
    RunResult r = RunStatements(statements, o);
    EXPECT_TRUE(TextHas(r.out, "before 4")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "after 2")) << r.Describe();
    EXPECT_TRUE(TextHas(r.err, "Table Plain is not linked to a WFS server.")) << r.Describe();
    RunResult missing = RunStatements(std::string(kWorkspaceHeader) + "WFS Refresh Table Nowhere\n", o);
    EXPECT_TRUE(TextHas(missing.err, "Table Nowhere is not open.")) << missing.Describe();
}

// Fresh run folders with parcels.xml, the description of all parcels.
bool PrepareParcels(const TestMapServer& server, RunOptions* o) {
    PrepareRunFolders(o);
    return WriteTextFile(o->workDir + "/parcels.xml", ParcelsDescription(server));
}

// The characters of a UTF-8 text.
std::size_t Utf8Length(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// A WFS table is of type 7 and read-only: its base table keeps the WFS
// record, so its definition names the description (another name than its
// own), the refresh finds the description by it, and an edit is refused. A
// text column the server gives no width is as wide as its longest text, as
// OWSLib reads the features.
TEST_F(WfsTables, AWfsTableIsOfType7ReadOnlyAndItsTextsAsWideAsTheLongest) {
    RunOptions o;
    ASSERT_TRUE(PrepareParcels(*server_, &o));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Register Table \"parcels.xml\" Type \"WFS\" Into \"features.TAB\"\n"
                                    "Open Table \"features.TAB\" As P\n"
                                    "Print TableInfo(P, 3) + \" \" + TableInfo(P, 6) + \" \" + "
                                    "ColumnInfo(P, \"NAME\", 4) + \" \" + ColumnInfo(P, \"OPENED\", 4)\n"
                                    "WFS Refresh Table P\n"
                                    "Print \"rows \" + TableInfo(P, 8)\n"
                                    "Update P Set NAME = \"changed\"\n"
                                    "Print \"edited\"\n",
                                o);
    std::size_t longest = 0;
    if (RunTool({"/usr/bin/python3", "-c", "import owslib"}, "/", 20000).Succeeded()) {
        for (const std::string& line : OwsNames(*server_, ""))
            longest = std::max(longest, Utf8Length(line.substr(0, line.find('|'))));
    } else if (OrvToolsRequired()) {
        FAIL() << "OWSLib (Debian python3-owslib) is not installed";
    }
    if (longest == 0) longest = 12;
    EXPECT_EQ(Lines(r.out).front(), "7 T " + std::to_string(longest) + " 10") << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "rows 4")) << r.Describe();
    EXPECT_FALSE(TextHas(r.out, "edited")) << r.Describe();
    EXPECT_TRUE(TextHas(r.err, "Table P cannot be changed")) << r.Describe();
    const std::string tab = ReadTextFile(o.workDir + "/features.TAB");
    EXPECT_TRUE(TextHas(tab, "  File \"parcels.xml\"")) << tab;
    EXPECT_TRUE(TextHas(tab, "  Type WFS")) << tab;
    EXPECT_TRUE(TextHas(tab, "NAME Char (" + std::to_string(longest) + ")")) << tab;
}

// A text column without a width from the server takes the length of its
// longest text: 254 from 255 characters on, 1 when no feature has one.
TEST_F(WfsTables, ATextColumnWithoutAWidthIsAsWideAsItsLongestText) {
    auto feature = [](const std::string& name, const std::string& opened) {
        return "<gml:featureMember><ms:parcels>" +
               (name.empty() ? std::string() : "<ms:NAME>" + name + "</ms:NAME>") + "<ms:CODE>1</ms:CODE>" +
               (opened.empty() ? std::string() : "<ms:OPENED>" + opened + "</ms:OPENED>") +
               "</ms:parcels></gml:featureMember>";
    };
    const std::string head =
        "<?xml version='1.0'?><wfs:FeatureCollection xmlns:wfs=\"http://www.opengis.net/wfs\" "
        "xmlns:gml=\"http://www.opengis.net/gml\" xmlns:ms=\"http://mapserver.gis.umn.edu/mapserver\">";
    struct Case {
        std::vector<std::string> names;
        const char* width;
    } cases[] = {
        {{"abc", std::string(300, 'x'), "twelve chars"}, "254"},
        {{"abc", "twelve chars"}, "12"},
        {{std::string(254, 'y')}, "254"},
        {{""}, "1"},
    };
    for (const Case& c : cases) {
        std::string answer = head;
        for (const std::string& name : c.names) answer += feature(name, "");
        answer += "</wfs:FeatureCollection>";
        ASSERT_TRUE(WriteTextFile(server_->Folder() + "/canned.xml", answer));
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(WriteTextFile(o.workDir + "/parcels.xml", ParcelsDescription(*server_, "canned")));
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) +
                              "Register Table \"parcels.xml\" Type \"WFS\" Into \"parcels.TAB\"\n"
                              "Open Table \"parcels.TAB\" As P\n"
                              "Print ColumnInfo(P, \"NAME\", 4) + \" \" + ColumnInfo(P, \"OPENED\", 4) "
                              "+ \" \" + TableInfo(P, 8)\n",
                          o);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, std::string(c.width) + " 1 " + std::to_string(c.names.size()) + "\n")
            << c.names.front().size();
    }
}

// The register's character set is the data's, and a system other than the
// server's takes the objects into it: the first node of the first parcel,
// (-9, 41) in OWSLib's reading, lies at -9 degrees on the Mercator grid.
TEST_F(WfsTables, TheRegistersCharsetAndCoordSysApplyToTheTable) {
    RunOptions o;
    ASSERT_TRUE(PrepareParcels(*server_, &o));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Register Table \"parcels.xml\" Type \"WFS\" Charset \"MacRoman\" "
                                    "CoordSys Earth Projection 10, 104, \"m\", 0 Into \"merc.TAB\"\n"
                                    "Open Table \"merc.TAB\" As M\nFetch First From M\n"
                                    "Set CoordSys Table M\n"
                                    "Print M.NAME + \"|\" + Round(ObjectNodeX(M.obj, 1, 1), 0.01)\n"
                                    "Set CoordSys Earth Projection 1, 104\n"
                                    "Print Round(ObjectNodeX(M.obj, 1, 1), 0.000001) + \",\" + "
                                    "Round(ObjectNodeY(M.obj, 1, 1), 0.000001)\n",
                                o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // x of the Mercator grid: the earth's radius times the longitude in radians.
    char x[32];
    std::snprintf(x, sizeof x, "%.2f", 6378137.0 * -9 * 3.14159265358979323846 / 180);
    EXPECT_EQ(lines[0], std::string("Z\xC3\xBCrich H\xC3\xB6he|") + x) << r.out;
    EXPECT_EQ(lines[1], "-9,41") << r.out;
    const std::string tab = ReadTextFile(o.workDir + "/merc.TAB");
    EXPECT_TRUE(TextHas(tab, "Type WFS Charset \"MacRoman\"")) << tab;
    // The data file holds the names in MacRoman: u with diaeresis is 0x9F there.
    EXPECT_TRUE(TextHas(ReadTextFile(o.workDir + "/merc.DAT"), "Z\x9Frich H\x9Ahe")) << tab;
}

// A WFS table whose data file went opens with an empty one, which its
// refresh fills from the server.
TEST_F(WfsTables, AWfsTableWithoutItsDataFileOpensEmptyAndARefreshFillsIt) {
    RunOptions o;
    ASSERT_TRUE(PrepareParcels(*server_, &o));
    RunResult made = RunStatements(
        std::string(kWorkspaceHeader) + "Register Table \"parcels.xml\" Type \"WFS\" Into \"parcels.TAB\"\n",
        o);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    ASSERT_EQ(std::remove((o.workDir + "/parcels.DAT").c_str()), 0);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Open Table \"parcels.TAB\" As P\nPrint \"rows \" + TableInfo(P, 8)\n"
                                    "WFS Refresh Table P\nPrint \"rows \" + TableInfo(P, 8)\n",
                                o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "rows 0\nrows 4\n") << r.Describe();
}

// A refresh rewrites the open table in place: the map that shows it keeps its layer.
TEST_F(WfsTables, ARefreshKeepsTheTableInTheMapThatShowsIt) {
    RunOptions o;
    ASSERT_TRUE(PrepareParcels(*server_, &o));
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Register Table \"parcels.xml\" Type \"WFS\" Into \"parcels.TAB\"\n"
                          "Open Table \"parcels.TAB\" As P\n"
                          "Create Table Pins (Name Char(10)) File \"pins.tab\"\n"
                          "Create Map For Pins CoordSys Earth Projection 1, 104\n"
                          "Map From P, Pins\n"
                          "Print \"layers \" + MapperInfo(FrontWindow(), 9)\n"
                          "WFS Refresh Table P\n"
                          "Print \"layers \" + MapperInfo(FrontWindow(), 9) + \" rows \" + TableInfo(P, 8)\n"
                          "Fetch Rec 3 From P\nPrint P.NAME + \" \" + ObjectInfo(P.obj, 21)\n",
                      o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "layers 2\nlayers 2 rows 4\nPlain 3\n") << r.Describe();
}

// An answer of the test server, and the words that say why it fails.
struct AnswerCase {
    const char* name;
    std::string answer;
    const char* why;
};

TEST_F(WfsTables, AnAnswerThatIsNoFeatureCollectionLeavesNoTable) {
    AnswerCase cases[] = {
        {"truncated",
         "<?xml version='1.0'?><wfs:FeatureCollection xmlns:wfs=\"http://www.opengis.net/wfs\" "
         "xmlns:gml=\"http://www.opengis.net/gml\" xmlns:ms=\"http://mapserver.gis.umn.edu/mapserver\">"
         "<gml:featureMember><ms:parcels><ms:NAME>one</ms:NAME></ms:parcels></gml:featureMember>"
         "<gml:featureMember><ms:parcels><ms:NAME>tw",
         "line 1"},
        {"undeclared",
         "<?xml version='1.0'?><wfs:FeatureCollection xmlns:wfs=\"http://www.opengis.net/wfs\">"
         "<gml:featureMember><ms:parcels><ms:NAME>one</ms:NAME></ms:parcels></gml:featureMember>"
         "</wfs:FeatureCollection>",
         "amespace"},
        {"srsName",
         "<?xml version='1.0'?><wfs:FeatureCollection xmlns:wfs=\"http://www.opengis.net/wfs\" "
         "xmlns:gml=\"http://www.opengis.net/gml\" xmlns:ms=\"http://mapserver.gis.umn.edu/mapserver\">"
         "<gml:featureMember><ms:parcels><ms:msGeometry><gml:Polygon "
         "srsName=\"EPSG:27700\"><gml:outerBoundaryIs>"
         "<gml:LinearRing><gml:coordinates>0,0 0,10 10,10 0,0</gml:coordinates></gml:LinearRing>"
         "</gml:outerBoundaryIs></gml:Polygon></ms:msGeometry><ms:NAME>far</ms:NAME></ms:parcels>"
         "</gml:featureMember></wfs:FeatureCollection>",
         "EPSG:27700"},
        {"nested", "", "line 1"},
        {"exception",
         "<?xml version='1.0'?><ServiceExceptionReport version=\"1.2.0\"><ServiceException>No features for "
         "you.</ServiceException></ServiceExceptionReport>",
         "No features for you."},
        // Well-formed, but of something else: no empty table in silence.
        {"other document",
         "<?xml version='1.0'?><wfs:WFS_Capabilities xmlns:wfs=\"http://www.opengis.net/wfs\" "
         "version=\"1.0.0\"><wfs:Service><wfs:Name>elsewhere</wfs:Name></wfs:Service></wfs:WFS_Capabilities>",
         "Unable to retrieve WFS Server GetFeature."},
    };
    std::string deep =
        "<?xml version='1.0'?><wfs:FeatureCollection xmlns:wfs=\"http://www.opengis.net/wfs\" "
        "xmlns:ms=\"http://mapserver.gis.umn.edu/mapserver\"><ms:parcels>";
    for (int i = 0; i < 100000; ++i) deep += "<ms:NAME>";
    cases[3].answer = deep;
    for (const AnswerCase& c : cases) {
        ASSERT_TRUE(WriteTextFile(server_->Folder() + "/canned.xml", c.answer));
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(WriteTextFile(o.workDir + "/parcels.xml", ParcelsDescription(*server_, "canned")));
        RunResult r = RunStatements(ParcelsStatements(0), o);
        EXPECT_FALSE(r.Succeeded()) << c.name << r.Describe();
        EXPECT_TRUE(TextHas(r.err, c.why)) << c.name << r.Describe();
        EXPECT_TRUE(TextHas(r.err, "parcels.TAB")) << c.name << r.Describe();
        // Nothing half made: no table beside the description.
        EXPECT_NE(access((o.workDir + "/parcels.TAB").c_str(), F_OK), 0) << c.name;
        EXPECT_NE(access((o.workDir + "/parcels.dat").c_str(), F_OK), 0) << c.name;
    }
}

// The settings of a server that misbehaves: short time-outs and answers of
// at most one megabyte.
std::string WfsBoundSettings() {
    std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane\\Common]\n";
    for (const char* name : {"WFSConnectTimeout", "WFSSendTimeout", "WFSReceiveTimeout"})
        text += std::string("\"") + name + "\"=dword:00000002\n";
    return text + "\"HttpMaxAnswerSize\"=dword:00000001\n";
}

// A server that answers GetFeature with an error status, with an answer that
// never ends or drips a byte a second, or with its capabilities in place of
// features: the register fails within the bounds of the settings, says why,
// and leaves no table.
TEST_F(WfsTables, AServerThatMisbehavesLeavesNoTableWithinTheSettingsBounds) {
    struct Case {
        const char* route;
        const char* why;
    } cases[] = {
        {"status404", "HTTP status 404"},
        {"status500", "HTTP status 500"},
        {"endless", "larger than an answer may be (1 MB)"},
        {"drip", "timed out"},
        {"nocollection", "not of features"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(WriteTextFile(o.registry, WfsBoundSettings()));
        ASSERT_TRUE(WriteTextFile(o.workDir + "/parcels.xml", ParcelsDescription(*server_, c.route)));
        RunResult r = RunStatements(ParcelsStatements(0), o);
        EXPECT_FALSE(r.timedOut) << c.route;
        EXPECT_FALSE(r.Succeeded()) << c.route << r.Describe();
        EXPECT_TRUE(TextHas(r.err, c.why)) << c.route << r.Describe();
        EXPECT_TRUE(TextHas(r.err, "Unable to retrieve WFS Server GetFeature.")) << c.route << r.Describe();
        EXPECT_NE(access((o.workDir + "/parcels.TAB").c_str(), F_OK), 0) << c.route;
        EXPECT_NE(access((o.workDir + "/parcels.dat").c_str(), F_OK), 0) << c.route;
    }
}

// What the files of a folder hold, all together.
long long FolderBytes(const std::string& folder) {
    long long bytes = 0;
    std::error_code e;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, e);
         it != std::filesystem::recursive_directory_iterator(); it.increment(e))
        if (it->is_regular_file(e)) bytes += static_cast<long long>(it->file_size(e));
    return bytes;
}

// An answer that never ends is refused at the size the settings give, and
// what was written of it is gone at once, while the program runs on.
TEST_F(WfsTables, AnAnswerThatNeverEndsLeavesNothingOnTheDisk) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string temporary = o.folder + "/tmp";
    std::filesystem::create_directories(temporary);
    o.env.push_back({"TMPDIR", temporary});
    ASSERT_TRUE(WriteTextFile(o.registry, WfsBoundSettings()));
    ASSERT_TRUE(WriteTextFile(o.workDir + "/parcels.xml", ParcelsDescription(*server_, "endless")));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    const BusAnswer made = s.Do("Register Table \"" + o.workDir + "/parcels.xml\" Type \"WFS\" Into \"" +
                                o.workDir + "/parcels.TAB\"");
    EXPECT_FALSE(made.ok) << made.Describe();
    EXPECT_TRUE(TextHas(made.errorText, "larger than an answer may be")) << made.Describe();
    // The server sent a megabyte and more: none of it stays.
    EXPECT_LT(FolderBytes(temporary), 256 * 1024);
    EXPECT_TRUE(s.Eval("1 + 1").ok);
    s.Finish();
}

// An answer of the parcels: two plain features, then, when `last` is
// given, one with that geometry.
std::string ParcelsAnswer(const std::string& last) {
    auto feature = [](const char* name, const std::string& geometry) {
        return std::string("<gml:featureMember><ms:parcels><ms:msGeometry>") + geometry +
               "</ms:msGeometry><ms:NAME>" + name +
               "</ms:NAME><ms:CODE>1</ms:CODE></ms:parcels></gml:featureMember>";
    };
    const std::string square =
        "<gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>0,40 0,41 1,41 1,40 0,40"
        "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon>";
    std::string answer =
        "<?xml version='1.0'?><wfs:FeatureCollection xmlns:wfs=\"http://www.opengis.net/wfs\" "
        "xmlns:gml=\"http://www.opengis.net/gml\" xmlns:ms=\"http://mapserver.gis.umn.edu/mapserver\">" +
        feature("one", square) + feature("two", square);
    if (!last.empty()) answer += feature("three", last);
    return answer + "</wfs:FeatureCollection>";
}

// A refresh whose answer cannot become the table's rows and objects leaves
// the table whole: rows, objects, the map and the browser that show it, and
// the map's picture; a good refresh after it works. Both answers fail after
// two features were stored: one goes on with a line of more nodes than an
// object of the table can have, which the server's answer as such does not
// show; the other breaks off.
TEST_F(WfsTables, ARefreshThatFailsLeavesTheTableAndItsMapAsTheyWere) {
    ORV_REQUIRE_BUS_TOOLS();
    // A line of more nodes than a map file holds for one object.
    std::string nodes;
    for (int i = 0; i < 1048600; ++i) nodes += i % 2 ? "1,51 " : "0,50 ";
    const std::string whole = ParcelsAnswer("");
    AnswerCase cases[] = {
        {"too many nodes",
         ParcelsAnswer("<gml:LineString><gml:coordinates>" + nodes + "</gml:coordinates></gml:LineString>"),
         "The polyline is too large"},
        {"broken off", whole.substr(0, whole.size() - 30), "line 1"},
    };
    RunOptions o;
    ASSERT_TRUE(PrepareParcels(*server_, &o));
    const std::string work = o.workDir + "/";
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    auto done = [&s](const std::string& statement) {
        const BusAnswer a = s.Do(statement);
        EXPECT_TRUE(a.ok) << statement << "\n" << a.Describe();
    };
    // Rows, objects' nodes and layers of the table, its map and its browser.
    std::string map, browser;
    auto state = [&]() {
        done("Select Count(*), Sum(ObjectInfo(obj, 20)) From P Into Counted NoSelect");
        done("Fetch First From Counted");
        return s
            .Eval("Counted.Col1 + \" \" + Counted.Col2 + \" \" + TableInfo(P, 8) + \" \" + MapperInfo(" +
                  map + ", 9) + \" \" + WindowInfo(" + browser + ", 10)")
            .Text();
    };
    done("Register Table \"" + work + "parcels.xml\" Type \"WFS\" Into \"" + work + "parcels.TAB\"");
    done("Open Table \"" + work + "parcels.TAB\" As P");
    done("Map From P");
    map = s.Eval("FrontWindow()").Text();
    done("Browse * From P");
    browser = s.Eval("FrontWindow()").Text();
    const std::string before = state();
    EXPECT_EQ(before, "4 35 4 1 P");
    done("Save Window " + map + " As \"" + work + "before.png\" Type \"PNG\"");
    const std::string picture = ReadTextFile(work + "before.png");
    ASSERT_FALSE(picture.empty());
    for (const AnswerCase& c : cases) {
        ASSERT_TRUE(WriteTextFile(server_->Folder() + "/canned.xml", c.answer));
        ASSERT_TRUE(WriteTextFile(work + "parcels.xml", ParcelsDescription(*server_, "canned")));
        const BusAnswer refreshed = s.Do("WFS Refresh Table P");
        EXPECT_FALSE(refreshed.ok) << c.name;
        EXPECT_TRUE(TextHas(refreshed.errorText, c.why)) << c.name << refreshed.Describe();
        EXPECT_TRUE(TextHas(refreshed.errorText, "The WFS table P could not be refreshed"))
            << c.name << refreshed.Describe();
        EXPECT_EQ(state(), before) << c.name;
        done("Save Window " + map + " As \"" + work + "failed.png\" Type \"PNG\"");
        EXPECT_TRUE(ReadTextFile(work + "failed.png") == picture) << c.name;
        // Nothing of the spare table stays beside it.
        for (const auto& entry : std::filesystem::directory_iterator(o.workDir))
            EXPECT_FALSE(TextHas(entry.path().filename().string(), "~")) << c.name << " " << entry.path();
    }
    // The server answers well again: the refresh takes its features.
    ASSERT_TRUE(WriteTextFile(server_->Folder() + "/canned.xml", whole));
    done("WFS Refresh Table P");
    EXPECT_EQ(state(), "2 10 2 1 P");
    ASSERT_TRUE(WriteTextFile(work + "parcels.xml", ParcelsDescription(*server_)));
    done("WFS Refresh Table P");
    EXPECT_EQ(state(), before);
    done("Save Window " + map + " As \"" + work + "after.png\" Type \"PNG\"");
    EXPECT_TRUE(ReadTextFile(work + "after.png") == picture);
    s.Finish();
}

}  // namespace
