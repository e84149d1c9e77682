// The WFS client of the GML library against a real map server: the built
// library loaded by name and started as the program starts it, its client
// made through the exported Create, and every object used through the
// interfaces of gmlbridge/gmlbridge.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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

class WfsClientLive : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!MapServerToolsPresent(nullptr)) return;
        server_ = new TestMapServer;
        std::string why;
        started_ = server_->Start(&why);
        startError_ = why;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ORV_REQUIRE_MAP_SERVER();
        ASSERT_TRUE(started_) << startError_;
        ASSERT_TRUE(library_.Load()) << dlerror();
        client_ = library_.wfsCreate();
        ASSERT_NE(client_, nullptr);
        client_->SetTimeouts(10, 10, 20);
    }
    void TearDown() override {
        if (client_) library_.wfsDestroy(client_);
        EXPECT_EQ(client_, nullptr);
        library_.Unload();
    }
    std::vector<DrainedError> Errors() {
        OgcDrained().clear();
        library_.wfsRetrieve(OgcDrain);
        return OgcDrained();
    }
    WFSCapabilities* Capabilities(const std::string& route = "wms") {
        WFSCapabilities* caps = nullptr;
        client_->GetCapabilities(&caps, server_->Url(route).c_str(), nullptr);
        return caps;
    }
    static bool OwsLibPresent() {
        return RunTool({"/usr/bin/python3", "-c", "import owslib"}, "/", 20000).Succeeded();
    }

    static TestMapServer* server_;
    static bool started_;
    static std::string startError_;
    OgcLibrary library_;
    WFSClient* client_ = nullptr;
};
TestMapServer* WfsClientLive::server_ = nullptr;
bool WfsClientLive::started_ = false;
std::string WfsClientLive::startError_;

#define ORV_REQUIRE_OWSLIB()                                                                       \
    do {                                                                                           \
        if (!OwsLibPresent()) {                                                                    \
            if (OrvToolsRequired()) FAIL() << "OWSLib (Debian python3-owslib) is not installed";   \
            GTEST_SKIP() << "OWSLib (Debian python3-owslib) is not installed";                     \
        }                                                                                          \
    } while (0)

TEST_F(WfsClientLive, CapabilitiesHoldTheFeatureTypesOwsLibReads) {
    ORV_REQUIRE_OWSLIB();
    WFSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr) << (Errors().empty() ? 0 : Errors()[0].code);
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
        std::snprintf(boxText, sizeof boxText, "%.6g,%.6g,%.6g,%.6g", box.x1, box.y1, box.x2, box.y2);
        ours += std::string(type->GetName()) + "|" + type->GetTitle() + "|" + srs->GetCode() + "|" + boxText + "\n";
    }
    RunResult owslib = RunTool({"/usr/bin/python3", std::string(ORV_GML_TEST_SCRIPTS) + "/wfs_owslib.py", "caps",
                                server_->Url()},
                               server_->Folder(), 60000);
    ASSERT_TRUE(owslib.Succeeded()) << owslib.Describe();
    EXPECT_EQ(ours, owslib.out);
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
    EXPECT_FALSE(caps->GetResultFormat(&format, 1));
    EXPECT_STREQ(format, "");
    WFSFeatureType* type = nullptr;
    ASSERT_TRUE(caps->FindFeatureType(&type, "parcels"));
    EXPECT_STREQ(type->GetTitle(), "Parcels");
    EXPECT_STREQ(type->GetQualifiedName(), "parcels");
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

TEST_F(WfsClientLive, ATemplateFilterIsCopiedBoundAndGivenItsValue) {
    WFSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr);
    WFSFilter* equal = nullptr;
    ASSERT_TRUE(caps->GetFilterCapabilities()->GetScalarOperator(&equal, 0));
    // A template takes no value until it is bound to a column.
    WFSFilter* copy = library_.filterCreate(equal);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->AddText("Avon"));
    WFSColumnRecord name{};
    std::strcpy(name.name, "NAME");
    name.type = 1;
    ASSERT_TRUE(copy->BindColumnRecord(&name));
    EXPECT_FALSE(copy->AddNumber(3));
    EXPECT_TRUE(copy->AddText("Avon"));
    copy->SetConnector("or");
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
    name.type = 13;
    EXPECT_TRUE(boxCopy->BindColumnRecord(&name));
    library_.filterDestroy(boxCopy);
}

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
    EXPECT_FALSE(client_->GetCapabilities(&caps, "http://127.0.0.1:9/wms?", nullptr));
    EXPECT_TRUE(OgcHasCode(Errors(), 703));
}

}  // namespace
