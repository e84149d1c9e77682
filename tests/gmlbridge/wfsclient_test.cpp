// The WFS client of the GML library against a real map server: the built
// library loaded by name and started as the program starts it, its client
// made through the exported Create, and every object used through the
// interfaces of gmlbridge/gmlbridge.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gmlbridge/base/points.h"
#include "gmlbridge/gmlbridge.h"
#include "tests/gmlbridge/ogclibrary.h"
#include "tests/support/mapserver.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Each test loads the library and makes a client of its own, so an answer kept by one test's
// client cannot serve another test. The server comes from MapServerSuite, and the helpers below
// work on the one client_.
class WfsClientLive : public MapServerSuite {
  protected:
    void SetUp() override {
        MapServerSuite::SetUp();
        // A skip or failure in the base SetUp returns from that function alone, so its outcome has
        // to be asked for here. client_ then stays null, which TearDown allows for.
        if (!Ready()) return;
        ASSERT_TRUE(library_.Load()) << dlerror();
        client_ = library_.wfsCreate();
        ASSERT_NE(client_, nullptr);
        client_->SetTimeouts(10, 10, 20);
    }
    void TearDown() override {
        // The client goes before the library is unloaded, because the code that destroys it lives
        // in that library. wfsDestroy also sets the caller's pointer to null.
        if (client_) library_.wfsDestroy(client_);
        EXPECT_EQ(client_, nullptr);
        library_.Unload();
    }
    // Empties the collected list first, then has the library pass its errors to OgcDrain, which
    // fills that list. The caller gets a copy, so a later call does not change it.
    std::vector<DrainedError> Errors() {
        OgcDrained().clear();
        library_.wfsRetrieve(OgcDrain);
        return OgcDrained();
    }
    // The tests never destroy the result: it stays with the client, and a second call for the same
    // address gives the same object. On failure the null set here is what comes back.
    WFSCapabilities* Capabilities(const std::string& route = "wms") {
        WFSCapabilities* caps = nullptr;
        client_->GetCapabilities(&caps, server_->Url(route).c_str(), nullptr);
        return caps;
    }
    // The drained errors as one text: code and first insert of each.
    std::string ErrorText() {
        std::string text;
        for (const DrainedError& e : Errors()) text += std::to_string(e.code) + " " + e.insert0 + "\n";
        return text;
    }
    static bool OwsLibPresent() {
        return RunTool({"/usr/bin/python3", "-c", "import owslib"}, "/", 20000).Succeeded();
    }

    OgcLibrary library_;
    WFSClient* client_ = nullptr;
};

// This is a macro because FAIL and GTEST_SKIP return from the function they stand in; inside a
// helper they would leave the helper and the test would run on. Where the tools are required, a
// missing OWSLib is a failure and not a skip.
#define ORV_REQUIRE_OWSLIB()                                                                     \
    do {                                                                                         \
        if (!OwsLibPresent()) {                                                                  \
            if (OrvToolsRequired()) FAIL() << "OWSLib (Debian python3-owslib) is not installed"; \
            GTEST_SKIP() << "OWSLib (Debian python3-owslib) is not installed";                   \
        }                                                                                        \
    } while (0)

// Both sides write one line for each feature type, name|title|code|box, and the two texts are
// compared whole. A difference in the order of the types therefore fails as well.
TEST_F(WfsClientLive, CapabilitiesHoldTheFeatureTypesOwsLibReads) {
    ORV_REQUIRE_OWSLIB();
    WFSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr) << ErrorText();
    std::string ours;
    for (unsigned i = 0; i < caps->GetFeatureTypeCount(); ++i) {
        WFSFeatureType* type = nullptr;
        ASSERT_TRUE(caps->GetFeatureType(&type, i));
        WFSSRSImpl* srs = nullptr;
        ASSERT_TRUE(type->GetSRS(&srs));
        ASSERT_NE(srs, nullptr);
        EXPECT_STREQ(srs->GetAuthority(), "EPSG");
        DRect box{};
        ASSERT_TRUE(type->GetLatLongBoundingBox(&box));
        char boxText[128];
        // Six significant digits hide differences in the last places of a parsed number. The
        // script has to print its boxes in the same form.
        std::snprintf(boxText, sizeof boxText, "%.6g,%.6g,%.6g,%.6g", box.x1, box.y1, box.x2, box.y2);
        ours += std::string(type->GetName()) + "|" + type->GetTitle() + "|" + srs->GetCode() + "|" + boxText +
                "\n";
    }
    RunResult owslib = RunTool(
        {"/usr/bin/python3", std::string(ORV_GML_TEST_SCRIPTS) + "/wfs_owslib.py", "caps", server_->Url()},
        server_->Folder(), 60000);
    ASSERT_TRUE(owslib.Succeeded()) << owslib.Describe();
    EXPECT_EQ(ours, owslib.out);
    // Two empty lists would also be equal, so the number of types is checked on its own.
    EXPECT_EQ(caps->GetFeatureTypeCount(), 4u);
}

TEST_F(WfsClientLive, CapabilitiesGiveTheRequestsFormatsAndFilterOperators) {
    WFSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr);
    EXPECT_STREQ(caps->GetVersion().GetText(), "1.0.0");
    EXPECT_STREQ(caps->GetServiceTitle(), "Orvane test server");
    EXPECT_STREQ(caps->GetServiceName(), "MapServer WFS");
    // The server offers POST for both, which is taken before GET.
    EXPECT_EQ(caps->DescribeFeatureTypeUsesPost(), 1);
    EXPECT_EQ(caps->GetFeatureUsesPost(), 1);
    EXPECT_TRUE(TextHas(caps->GetGetFeatureUrl(), "/wms?")) << caps->GetGetFeatureUrl();
    EXPECT_TRUE(caps->SupportsGml2());
    ASSERT_EQ(caps->GetResultFormatCount(), 1u);
    const char* format = nullptr;
    EXPECT_TRUE(caps->GetResultFormat(&format, 0));
    EXPECT_STREQ(format, "GML2");
    // An index past the end gives false and sets the text to an empty one, not to null.
    EXPECT_FALSE(caps->GetResultFormat(&format, 1));
    EXPECT_STREQ(format, "");
    WFSFeatureType* type = nullptr;
    ASSERT_TRUE(caps->FindFeatureType(&type, "parcels"));
    EXPECT_STREQ(type->GetTitle(), "Parcels");
    EXPECT_STREQ(type->GetQualifiedName(), "parcels");
    // The search is by name with its case: "Parcels" is the title of the type, and "parcels" is
    // its name.
    EXPECT_FALSE(caps->FindFeatureType(&type, "Parcels"));
    WFSFilterCapabilities* filters = caps->GetFilterCapabilities();
    ASSERT_NE(filters, nullptr);
    // MapServer names Intersect (not Intersects) and no Beyond.
    EXPECT_TRUE(filters->HasBBOX());
    EXPECT_TRUE(filters->HasWithin());
    EXPECT_FALSE(filters->HasIntersects());
    EXPECT_FALSE(filters->HasBeyond());
    EXPECT_TRUE(filters->HasLogicalOperators());
    EXPECT_TRUE(filters->HasSimpleComparisons());
    EXPECT_TRUE(filters->HasLike());
    EXPECT_FALSE(filters->HasNullCheck());
    std::string spatial, scalar;
    for (unsigned i = 0; i < filters->GetSpatialOperatorCount(); ++i) {
        WFSFilter* f = nullptr;
        ASSERT_TRUE(filters->GetSpatialOperator(&f, i));
        spatial += std::string(f->GetName()) + " ";
    }
    for (unsigned i = 0; i < filters->GetScalarOperatorCount(); ++i) {
        WFSFilter* f = nullptr;
        ASSERT_TRUE(filters->GetScalarOperator(&f, i));
        scalar += std::string(f->GetName()) + " ";
    }
    // Order counts as well as content, since the test of the template filter takes operator 0 of
    // each list as "=" and as the box operator.
    EXPECT_EQ(spatial,
              "ogc:BBOX ogc:Equals ogc:Disjoint ogc:Touches ogc:Within ogc:Overlaps ogc:Crosses ogc:Contains "
              "ogc:DWithin ");
    EXPECT_EQ(scalar, "= <> > < >= <= ogc:Like ogc:Between ");
    // The document is kept: the server is not asked again.
    const std::size_t asked = server_->Requests().size();
    EXPECT_EQ(Capabilities(), caps);
    EXPECT_EQ(server_->Requests().size(), asked);
    EXPECT_TRUE(TextHas(server_->Requests().back(), "VERSION=1.0.0&SERVICE=WFS&REQUEST=GetCapabilities"));
}

// Follows one filter from the server's template to a copy, a bound copy and a copy of that. The
// templates belong to the capabilities; what filterCreate makes is given back through
// filterDestroy.
TEST_F(WfsClientLive, ATemplateFilterIsCopiedBoundAndGivenItsValue) {
    WFSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr);
    WFSFilter* equal = nullptr;
    ASSERT_TRUE(caps->GetFilterCapabilities()->GetScalarOperator(&equal, 0));
    // A template takes no value until it is bound to a column.
    WFSFilter* copy = library_.filterCreate(equal);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->AddText("Avon"));
    // Zeroed first, so the fields this test does not set are 0. Type 1 is a text column and 13 a
    // geometry column, as the schema test shows for NAME and msGeometry.
    WFSColumnRecord name{};
    std::strcpy(name.name, "NAME");
    name.type = 1;
    ASSERT_TRUE(copy->BindColumnRecord(&name));
    // The bound column decides which values are taken. The refused number leaves no entry behind,
    // for "Avon" is later found at index 0.
    EXPECT_FALSE(copy->AddNumber(3));
    EXPECT_TRUE(copy->AddText("Avon"));
    copy->SetConnector("or");
    // Copying a filter that is already filled carries over its value and its connector, but not
    // its binding.
    WFSFilter* again = library_.filterCreate(copy);
    ASSERT_NE(again, nullptr);
    const char* text = nullptr;
    ASSERT_TRUE(again->GetText(&text, 0));
    EXPECT_STREQ(text, "Avon");
    ASSERT_TRUE(again->GetConnector(&text));
    EXPECT_STREQ(text, "or");
    // The copy is not bound to the source's column.
    EXPECT_FALSE(again->GetPropertyName(&text));
    library_.filterDestroy(again);
    library_.filterDestroy(copy);
    EXPECT_EQ(copy, nullptr);
    // A spatial operator binds only to a geometry column.
    WFSFilter* box = nullptr;
    ASSERT_TRUE(caps->GetFilterCapabilities()->GetSpatialOperator(&box, 0));
    WFSFilter* boxCopy = library_.filterCreate(box);
    EXPECT_FALSE(boxCopy->BindColumnRecord(&name));
    // The record still says NAME; changing just its type is enough to make the box operator accept
    // it.
    name.type = 13;
    EXPECT_TRUE(boxCopy->BindColumnRecord(&name));
    library_.filterDestroy(boxCopy);
}

// The host's side of a reading: each row's cells as texts, its geometry as
// the node counts of its parts and the area of its rings in internal units.
class RowCollector : public OVKSGMLImportCB {
  public:
    // rowData turns the 32-bit references inside a geometry cell into addresses. Other kinds of
    // cell do not call it, so it may be null as long as no geometry arrives.
    RowCollector(unsigned columns, const void* (*rowData)(unsigned)) : columns_(columns), data_(rowData) {}
    bool Begin() override { return true; }
    bool End() override { return true; }
    bool Progress(int position) override {
        progress = position;
        // A negative stopAfter sets no limit. Otherwise the answer turns false once that many rows
        // have been collected.
        return stopAfter < 0 || static_cast<int>(rows.size()) < stopAfter;
    }
    // The reading is given a single row of cells to fill, so the values are copied out as texts
    // before this returns.
    bool Row(OVKSAllType** row) override {
        std::vector<std::string> cells;
        for (unsigned i = 0; i < columns_; ++i) {
            const unsigned char* c = row[i]->bytes;
            char text[64];
            // Byte 0 of a cell tells its type, and the plain values start at byte 8.
            switch (c[0]) {
                case kOvksText:
                    cells.push_back(OvksCellText(row[i]));
                    break;
                case kOvksInteger:
                    cells.push_back(std::to_string(OvksGetI32(c, 8)));
                    break;
                case kOvksSmallInteger:
                    cells.push_back(std::to_string(OvksGetI16(c, 8)));
                    break;
                case kOvksFloat:
                case kOvksDecimal:
                    // Six significant digits are printed, so longer values come out rounded and
                    // the expected texts have to match that.
                    std::snprintf(text, sizeof text, "%g", OvksGetF64(c, 8));
                    cells.push_back(text);
                    break;
                case kOvksLogical:
                    cells.push_back(c[8] ? "T" : "F");
                    break;
                case kOvksGeometry: {
                    std::string counts;
                    double area = 0;
                    // The cell refers to an array of parts, and each part refers to its own
                    // points, stored as pairs of 32-bit x and y, 8 bytes a point. A reference that
                    // gives null leaves its loop without a pass.
                    const auto* parts =
                        static_cast<const unsigned char*>(data_(OvksGetU32(c, kHostGeoPartsPos)));
                    const unsigned n = OvksGetU32(c, kHostGeoPartCountPos);
                    for (unsigned k = 0; parts && k < n; ++k) {
                        const unsigned char* part = parts + kHostPartSize * k;
                        const int count = OvksGetI32(part, kHostPartPointCountPos);
                        const unsigned holes = OvksGetU16(part, kHostPartHoleCountPos);
                        const auto* xy =
                            static_cast<const unsigned char*>(data_(OvksGetU32(part, kHostPartPointsPos)));
                        double ring = 0;
                        for (int j = 0; xy && j < count; ++j) {
                            // The shoelace sum: the node after the last is the first again. A
                            // square of side 2 adds up to 8, and half of that is its area of 4.
                            // The products are made as doubles because two 32-bit coordinates can
                            // overflow an integer.
                            const int k2 = (j + 1) % count;
                            ring += double(OvksGetI32(xy, 8 * j)) * OvksGetI32(xy, 8 * k2 + 4) -
                                    double(OvksGetI32(xy, 8 * k2)) * OvksGetI32(xy, 8 * j + 4);
                        }
                        // A part that announces holes starts a polygon; its holes follow it.
                        if (!counts.empty()) counts += holeLeft_ > 0 ? "," : ";";
                        // A region's ring comes without its closing node, which GML writes.
                        counts += std::to_string(count + (c[kHostGeoKindPos] == kHostGeoRegion ? 1 : 0));
                        // The absolute value makes the direction of a ring irrelevant. What a hole
                        // covers is taken off the sum instead of added.
                        area += (holeLeft_ > 0 ? -1 : 1) * std::abs(ring) / 2;
                        // The counter moves only after the separator and the sign were chosen from
                        // it. When an outer ring announces two holes, the next two parts count as
                        // holes and the third starts a polygon.
                        if (holeLeft_ > 0)
                            --holeLeft_;
                        else
                            holeLeft_ = holes;
                    }
                    // A part count that ends before the announced holes have come must not turn
                    // the first ring of the next cell into a hole.
                    holeLeft_ = 0;
                    kinds.push_back(c[kHostGeoKindPos]);
                    char a[64];
                    // Nine digits, because the areas are later compared to one part in a million.
                    std::snprintf(a, sizeof a, "%.9g", area);
                    cells.push_back(counts + "|" + a);
                    break;
                }
                default:
                    // An unhandled type still gets an empty text, so that the index of a cell
                    // stays the index of its column.
                    cells.push_back("");
                    break;
            }
        }
        rows.push_back(cells);
        return true;
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<int> kinds;
    int progress = 0, stopAfter = -1;

  private:
    unsigned columns_;
    const void* (*data_)(unsigned);
    unsigned holeLeft_ = 0;
};

TEST_F(WfsClientLive, DescribeFeatureTypeGivesTheColumnsOfTheSchema) {
    WFSColumnInfo* info = nullptr;
    // The description is kept by the client, like the capabilities, and is not destroyed here.
    ASSERT_TRUE(client_->GetFeatureTypeDescription(&info, server_->Url().c_str(), "parcels", nullptr))
        << ErrorText();
    // The server's types: the geometry, string, integer, double, date (a text
    // column, as the schema table maps it) and boolean.
    std::string columns;
    for (unsigned i = 0; i < info->GetColumnCount(); ++i) {
        WFSColumnRecord* r = nullptr;
        ASSERT_TRUE(info->GetColumnRecord(&r, i));
        columns += std::string(r->name) + ":" + std::to_string(r->type) + " ";
    }
    EXPECT_EQ(columns, "msGeometry:13 NAME:1 CODE:3 AREA:8 OPENED:1 ACTIVE:6 ");
    // The attribute count leaves out the geometry, one of the six columns. The index found below
    // does count it, which puts AREA at 3.
    EXPECT_EQ(info->GetAttributeColumnCount(), 5u);
    EXPECT_STREQ(info->GetTypeName(), "parcels");
    unsigned index = 0;
    EXPECT_TRUE(info->FindColumn("AREA", &index));
    EXPECT_EQ(index, 3u);
    EXPECT_FALSE(info->FindColumn("area", &index));
    // Asked by POST, as the server offers; the body names the type.
    EXPECT_TRUE(TextHas(server_->Requests().back(), "POST /wms?")) << server_->Requests().back();
    // The request log shows the address line; the body of a POST is looked up in a log of its own.
    const std::string posts = ReadTextFile(server_->Folder() + "/posts.log");
    EXPECT_TRUE(TextHas(posts, "<DescribeFeatureType")) << posts;
    EXPECT_TRUE(TextHas(posts, ">parcels</")) << posts;
    // Kept: asked again, the server is not.
    const std::size_t asked = server_->Requests().size();
    WFSColumnInfo* again = nullptr;
    ASSERT_TRUE(client_->GetFeatureTypeDescription(&again, server_->Url().c_str(), "parcels", nullptr));
    EXPECT_EQ(again, info);
    EXPECT_EQ(server_->Requests().size(), asked);
    // A type the server does not have.
    EXPECT_FALSE(client_->GetFeatureTypeDescription(&again, server_->Url().c_str(), "nothing", nullptr));
}

// Adds what the feature tests share: making a request document, running OWSLib for the same
// features, and bringing both results to lines of name|ring counts|area that can be compared.
class WfsFeaturesLive : public WfsClientLive {
  protected:
    // The rows of a reading and OWSLib's lines for the same features.
    struct Reading {
        std::vector<std::string> ours, owslib;
        RowCollector collector{0, nullptr};
    };
    // Unlike capabilities, the document belongs to the caller, who gives it to wfsDestroyDocument
    // before the client goes. It asks for coordinates in longitude and latitude on WGS 84. A
    // failure shows as null.
    WFSGetFeatureXml* Document(const char* type) {
        WFSGetFeatureXml* doc = nullptr;
        client_->MakeGetFeatureXml(&doc, server_->Url().c_str(), type, "orvane:coordsys 1,104");
        return doc;
    }
    // Found by name in the loaded library, so the pointer is good only until TearDown unloads it.
    // The cast is needed because dlsym returns a plain void pointer.
    const void* (*RowData())(unsigned) {
        return reinterpret_cast<const void* (*)(unsigned)>(dlsym(library_.module, "OVKSRowData"));
    }
    // NAME|ring counts|area lines of our rows (areas scaled by the first row's).
    static std::vector<std::string> Lines(const RowCollector& c, unsigned nameColumn,
                                          unsigned geometryColumn) {
        std::vector<std::string> lines;
        // The area stays in internal units here; ExpectSameFeatures works out the scale. Only the
        // name needs converting, since the geometry text is plain ASCII.
        for (const auto& row : c.rows) lines.push_back(Utf8(row[nameColumn]) + "|" + row[geometryColumn]);
        return lines;
    }
    // Latin-1 as UTF-8 (the replacement character stays).
    static std::string Utf8(const std::string& latin1) {
        std::string out;
        // The unsigned type matters: as a signed char, 0xFC would be negative and pass for ASCII.
        // It becomes C3 BC.
        for (unsigned char ch : latin1) {
            if (ch < 0x80) {
                out += static_cast<char>(ch);
            } else {
                out += static_cast<char>(0xC0 | (ch >> 6));
                out += static_cast<char>(0x80 | (ch & 0x3F));
            }
        }
        return out;
    }
    static std::vector<std::string> OwsLines(const std::string& text) {
        std::vector<std::string> lines;
        std::string line;
        for (char ch : text) {
            if (ch == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += ch;
            }
        }
        return lines;
    }
    // Compares names and ring counts exactly and areas as one constant ratio
    // (internal units against degrees).
    static void ExpectSameFeatures(const std::vector<std::string>& ours,
                                   const std::vector<std::string>& theirs) {
        // The sizes have to agree first, because the loop uses one index for both lists.
        ASSERT_EQ(ours.size(), theirs.size());
        double ratio = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // The last bar is the one in front of the area, so a bar inside a name does no harm.
            const std::size_t a = ours[i].rfind('|'), b = theirs[i].rfind('|');
            std::string theirName = theirs[i].substr(0, b);
            // The library writes "_" for the Omega that Latin-1 lacks. OWSLib keeps its two UTF-8
            // bytes, which are replaced here before the names are compared.
            if (theirName.compare(0, 2, "\xCE\xA9") == 0) theirName.replace(0, 2, "_");
            EXPECT_EQ(ours[i].substr(0, a), theirName);
            const double mine = std::atof(ours[i].c_str() + a + 1),
                         other = std::atof(theirs[i].c_str() + b + 1);
            ASSERT_GT(other, 0);
            // The first feature sets the ratio, so its own check is trivially met; it is the later
            // ones that must agree with it. A single wrong area among them shows without knowing
            // the size of an internal unit.
            if (ratio == 0) ratio = mine / other;
            EXPECT_NEAR(mine / other / ratio, 1.0, 1e-6) << ours[i] << " / " << theirs[i];
        }
    }
    RunResult Owslib(const std::string& type, const std::string& extra = "") {
        std::vector<std::string> args = {"/usr/bin/python3",
                                         std::string(ORV_GML_TEST_SCRIPTS) + "/wfs_owslib.py", "features",
                                         server_->Url(), type};
        // The filter is added only when there is one, so the script never gets an empty argument.
        if (!extra.empty()) args.push_back(extra);
        return RunTool(args, server_->Folder(), 60000);
    }
};

TEST_F(WfsFeaturesLive, GetFeatureGivesTheServersFeaturesAsRows) {
    ORV_REQUIRE_OWSLIB();
    WFSGetFeatureXml* doc = Document("parcels");
    ASSERT_NE(doc, nullptr) << ErrorText();
    ASSERT_EQ(doc->GetColumnCount(), 6u);
    // One cell for each of the document's columns. The pointers in row point into this vector, so
    // it must not grow afterwards.
    std::vector<OVKSAllType> cells(6);
    std::vector<OVKSAllType*> row;
    for (OVKSAllType& c : cells) row.push_back(&c);
    RowCollector host(6, RowData());
    // With the fourth argument false the features are fetched from the server; the test of the
    // table description passes true to read them again.
    ASSERT_TRUE(doc->ReadFeatures(nullptr, row.data(), &host, false, nullptr)) << ErrorText();
    ASSERT_EQ(host.rows.size(), 4u);
    // Values of each kind, and markup characters as they were; texts come in
    // the library's character set (Latin-1 here), where Omega has no place.
    EXPECT_EQ(host.rows[0][1], "Z\xFCrich H\xF6he");
    EXPECT_EQ(host.rows[1][1], "\xC6r\xF8 & <Sons>");
    EXPECT_EQ(host.rows[3][1], "_mega");
    EXPECT_EQ(host.rows[0][2], "11");
    // RowCollector prints six significant digits, so this text shows no further decimals.
    EXPECT_EQ(host.rows[1][3], "1000.12");
    EXPECT_EQ(host.rows[2][3], "-7.75");
    EXPECT_EQ(host.rows[0][4], "2024-01-31");
    EXPECT_EQ(host.rows[0][5], "T");
    EXPECT_EQ(host.rows[1][5], "F");
    for (int kind : host.kinds) EXPECT_EQ(kind, kHostGeoRegion);
    EXPECT_GT(host.progress, 0);
    RunResult owslib = Owslib("parcels");
    ASSERT_TRUE(owslib.Succeeded()) << owslib.Describe();
    // Column 1 is NAME and column 0 the geometry, in the order the schema gives them.
    ExpectSameFeatures(Lines(host, 1, 0), OwsLines(owslib.out));
    library_.wfsDestroyDocument(doc);
    EXPECT_EQ(doc, nullptr);
}

TEST_F(WfsFeaturesLive, AColumnFilterAndABoxFilterGiveWhatOwsLibsGetFeatureGives) {
    ORV_REQUIRE_OWSLIB();
    WFSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr);
    WFSFilterCapabilities* ops = caps->GetFilterCapabilities();
    // A case with a text goes through AddText and one without through AddNumber. owsFilter asks
    // OWSLib the same question as an XML filter, with the letters beyond ASCII as numbers: 198 is
    // 0xC6 and 248 is 0xF8.
    struct Case {
        const char* column;
        const char* op;
        const char* text;
        double number;
        const char* owsFilter;
    } cases[] = {
        {"AREA", ">", nullptr, 1.0,
         "<Filter><PropertyIsGreaterThan><PropertyName>AREA</PropertyName><Literal>1</Literal>"
         "</PropertyIsGreaterThan></Filter>"},
        // The library takes texts in its own character set (Latin-1 here).
        {"NAME", "=", "\xC6r\xF8 & <Sons>", 0,
         "<Filter><PropertyIsEqualTo><PropertyName>NAME</PropertyName><Literal>&#198;r&#248; &amp; "
         "&lt;Sons&gt;"
         "</Literal></PropertyIsEqualTo></Filter>"},
        {"NAME", "ogc:Like", "Pl%", 0,
         "<Filter><PropertyIsLike wildCard='%' singleChar='_' escape='\\'><PropertyName>NAME</PropertyName>"
         "<Literal>Pl%</Literal></PropertyIsLike></Filter>"},
    };
    // Every case runs once by POST and once by GET, and both have to match what OWSLib gets.
    for (bool post : {true, false}) {
        for (const Case& c : cases) {
            WFSGetFeatureXml* doc = Document("parcels");
            ASSERT_NE(doc, nullptr);
            WFSFilter* op = nullptr;
            // The operator is searched for by the name the server's capabilities gave it, so these
            // cases do not depend on its place in the list.
            for (unsigned i = 0; i < ops->GetScalarOperatorCount(); ++i) {
                WFSFilter* f = nullptr;
                ops->GetScalarOperator(&f, i);
                if (std::strcmp(f->GetName(), c.op) == 0) op = f;
            }
            ASSERT_NE(op, nullptr) << c.op;
            WFSFilter* filter = library_.filterCreate(op);
            WFSColumnRecord* column = nullptr;
            ASSERT_TRUE(doc->FindColumn(&column, c.column));
            ASSERT_TRUE(filter->BindColumnRecord(column));
            ASSERT_TRUE(c.text ? filter->AddText(c.text) : filter->AddNumber(c.number));
            ASSERT_TRUE(doc->AddFilter(filter));
            if (!post) {
                // The same query by GET: the filter document goes in the URL.
                const std::string file = NewRunFolder("wfsget") + "/get.xml";
                // The method is part of the saved description, so it is changed there and the file
                // opened again. The filter has to survive the saving too, or the GET rows would
                // not match.
                ASSERT_TRUE(doc->SaveTableDescription(file.c_str()));
                std::string text = ReadTextFile(file);
                for (std::size_t at; (at = text.find("HttpRequest=\"Post\"")) != std::string::npos;)
                    text.replace(at, 18, "HttpRequest=\"Get\"");
                ASSERT_TRUE(WriteTextFile(file, text));
                // The first document is given back before its pointer is used for the one opened
                // from the file.
                library_.wfsDestroyDocument(doc);
                ASSERT_TRUE(client_->OpenGetFeatureXml(&doc, file.c_str()));
                EXPECT_EQ(doc->GetFeatureUsesPost(), 0);
            }
            std::vector<OVKSAllType> cells(6);
            std::vector<OVKSAllType*> row;
            for (OVKSAllType& cell : cells) row.push_back(&cell);
            RowCollector host(6, RowData());
            ASSERT_TRUE(doc->ReadFeatures(nullptr, row.data(), &host, false, nullptr)) << c.op;
            RunResult owslib = Owslib("parcels", c.owsFilter);
            ASSERT_TRUE(owslib.Succeeded()) << owslib.Describe();
            // Two empty answers would agree as well, so each filter must let at least one feature
            // through.
            EXPECT_FALSE(owslib.out.empty()) << c.op;
            ExpectSameFeatures(Lines(host, 1, 0), OwsLines(owslib.out));
            library_.wfsDestroyDocument(doc);
        }
    }
}

TEST_F(WfsFeaturesLive, ATableDescriptionKeepsItsQueryAndAsksTheServerForIt) {
    WFSGetFeatureXml* doc = Document("parcels");
    ASSERT_NE(doc, nullptr) << ErrorText();
    // Property names are matched with their case: the column is NAME, and "name" is refused.
    EXPECT_FALSE(doc->AddPropertyName("name"));
    ASSERT_TRUE(doc->AddPropertyName("msGeometry"));
    ASSERT_TRUE(doc->AddPropertyName("NAME"));
    doc->EnableMaxFeatures(true);
    doc->SetMaxFeatures(2);
    // The count is now that of the chosen properties, not of the schema's six. The reading below
    // therefore needs two cells, and NAME sits at index 1.
    EXPECT_EQ(doc->GetColumnCount(), 2u);
    // The call takes no size, so the buffer has to be large enough for the whole address by
    // itself.
    char url[4096] = {};
    ASSERT_TRUE(doc->BuildGetFeatureUrl(url));
    // The names get the server's ms: prefix, and the comma between them is written as %2C.
    EXPECT_TRUE(TextHas(url, "&TYPENAME=parcels&MAXFEATURES=2&PROPERTYNAME=ms:msGeometry%2Cms:NAME")) << url;
    const std::string file = NewRunFolder("wfsdesc") + "/parcels.xml";
    ASSERT_TRUE(doc->SaveTableDescription(file.c_str()));
    library_.wfsDestroyDocument(doc);
    WFSGetFeatureXml* again = nullptr;
    ASSERT_TRUE(client_->OpenGetFeatureXml(&again, file.c_str())) << ErrorText();
    // What was set before saving must come back from the file alone, for the first document is
    // gone by now.
    EXPECT_EQ(again->GetPropertyNameCount(), 2u);
    int maximum = 0;
    ASSERT_TRUE(again->GetMaxFeatures(&maximum));
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(again->GetFeatureUsesPost(), 1);
    EXPECT_STREQ(again->GetTypeName(), "parcels");
    std::vector<OVKSAllType> cells(2);
    std::vector<OVKSAllType*> row;
    for (OVKSAllType& c : cells) row.push_back(&c);
    RowCollector host(2, RowData());
    ASSERT_TRUE(again->ReadFeatures(nullptr, row.data(), &host, false, nullptr)) << ErrorText();
    ASSERT_EQ(host.rows.size(), 2u);
    EXPECT_EQ(host.rows[0][1], "Z\xFCrich H\xF6he");
    // The body the server was sent: the maximum and the two property names.
    const std::string posts = ReadTextFile(server_->Folder() + "/posts.log");
    EXPECT_TRUE(TextHas(posts, "maxFeatures=\"2\"")) << posts;
    EXPECT_TRUE(TextHas(posts, ">NAME</ogc:PropertyName>")) << posts;
    // Read again without asking the server.
    const std::size_t asked = server_->Requests().size();
    RowCollector second(2, RowData());
    // With true the features come from what the first reading kept. The request count, taken just
    // before, proves that the server was not asked.
    ASSERT_TRUE(again->ReadFeatures(nullptr, row.data(), &second, true, nullptr));
    EXPECT_EQ(second.rows.size(), 2u);
    EXPECT_EQ(server_->Requests().size(), asked);
    library_.wfsDestroyDocument(again);
}

TEST_F(WfsClientLive, HostileSchemasEndInAClearErrorAndNoColumns) {
    const std::string head =
        "<?xml version='1.0'?><schema targetNamespace=\"urn:t\" xmlns:t=\"urn:t\" "
        "xmlns=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:gml=\"http://www.opengis.net/gml\">";
    // Each of the 40 levels adds a complexType, a sequence and an element, so the innermost lies
    // 120 elements below parcels.
    std::string deep = head + "<element name=\"parcels\" substitutionGroup=\"gml:_Feature\">";
    // Nested within what the parser takes, beyond what a feature type needs.
    for (int i = 0; i < 40; ++i) deep += "<complexType><sequence><element name=\"e\">";
    for (int i = 0; i < 40; ++i) deep += "</element></sequence></complexType>";
    deep += "</element></schema>";
    // Code 716 answers both the types that hold each other and the deep nesting, 806 a schema with
    // two features, and 709 a text that is not XML.
    struct Case {
        const char* name;
        std::string schema;
        int code;
    } cases[] = {
        // A type that holds itself, directly and through another.
        {"loop",
         head + "<element name=\"parcels\" type=\"t:AType\" substitutionGroup=\"gml:_Feature\"/>"
                "<complexType name=\"AType\"><sequence><element name=\"b\" "
                "type=\"t:BType\"/></sequence></complexType>"
                "<complexType name=\"BType\"><sequence><element name=\"a\" "
                "type=\"t:AType\"/></sequence></complexType>"
                "</schema>",
         716},
        {"two features",
         head + "<element name=\"parcels\" type=\"t:AType\" substitutionGroup=\"gml:_Feature\"/>"
                "<element name=\"roads\" type=\"t:AType\" substitutionGroup=\"gml:_Feature\"/>"
                "<complexType name=\"AType\"><sequence><element name=\"n\" type=\"xsd:string\"/></sequence>"
                "</complexType></schema>",
         806},
        {"deep", deep, 716},
        {"not XML", "<schema", 709},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The canned address serves this file, so it has to be written before the request of each
        // case.
        ASSERT_TRUE(WriteTextFile(server_->Folder() + "/canned.xml", c.schema));
        // Each case its own address, so that nothing cached answers it.
        const std::string url = server_->Url("canned") + "case=" + std::to_string(++n) + "&";
        WFSColumnInfo* info = nullptr;
        EXPECT_FALSE(client_->GetFeatureTypeDescription(&info, url.c_str(), "parcels", nullptr)) << c.name;
        // The errors are fetched once and kept, since the check and its message both use them.
        // OgcHasCode looks through the whole list, so further errors beside the expected one do no
        // harm.
        const std::vector<DrainedError> errors = Errors();
        EXPECT_TRUE(OgcHasCode(errors, c.code)) << c.name << " " << (errors.empty() ? 0 : errors[0].code);
    }
}

// Each failure leaves two errors: the cause, 706 for a web page or 702 for a server exception, and
// 705 beside it.
TEST_F(WfsClientLive, CapabilitiesOfWhatIsNoServerFailWithTheirMessages) {
    struct Case {
        const char* route;
        int code;
    } cases[] = {{"html", 706}, {"exception", 702}};
    for (const Case& c : cases) {
        EXPECT_EQ(Capabilities(c.route), nullptr) << c.route;
        std::vector<DrainedError> errors = Errors();
        EXPECT_TRUE(OgcHasCode(errors, c.code)) << c.route;
        EXPECT_TRUE(OgcHasCode(errors, 705)) << c.route;
    }
    WFSCapabilities* caps = nullptr;
    // No server is expected on this local port, so the connection itself fails, and that has a
    // code of its own, 703.
    EXPECT_FALSE(client_->GetCapabilities(&caps, "http://127.0.0.1:9/wms?", nullptr));
    EXPECT_TRUE(OgcHasCode(Errors(), 703));
}

}  // namespace
