// The WMS client of the GML library against a real map server: the built
// library loaded by name and started as the program starts it, its client
// made through the exported Create, and every object used through the
// interfaces of gmlbridge/gmlbridge.h.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gmlbridge/base/points.h"
#include "gmlbridge/gmlbridge.h"
#include "tests/gmlbridge/gmltest.h"
#include "tests/gmlbridge/ogclibrary.h"
#include "tests/support/mapserver.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Drives the client against a running map server and checks both what it understood and what it
// sent. A typical test fetches the capabilities, finds a layer in their tree, builds a map
// definition from it and asks for a picture or for feature information. Failed calls leave coded
// messages that Errors collects, and the server's request log shows the addresses that were really
// asked. The fixture loads the library before it makes the client and destroys the client before
// it unloads the library, since the client's code lives there.
class WmsClientLive : public MapServerSuite {
  protected:
    void SetUp() override {
        MapServerSuite::SetUp();
        // Returning here leaves client_ null and the library unloaded, which is why TearDown tests
        // the pointer before destroying.
        if (!Ready()) return;
        ASSERT_TRUE(library_.Load()) << dlerror();
        // The order of this list matters: PNG stands first, and the capabilities test expects it
        // as the default map format.
        client_ = library_.create(".PNG;.JPG;.TIF;.GIF");
        ASSERT_NE(client_, nullptr);
        // Generous values for ordinary answers. The tests of slow or silent routes replace them
        // with two seconds.
        client_->SetTimeouts(10, 10, 20);
    }
    void TearDown() override {
        // The library's destroy function clears the pointer it is given, as the next check
        // confirms.
        if (client_) library_.destroy(client_);
        EXPECT_EQ(client_, nullptr);
        library_.Unload();
    }
    // The list is shared and filled through a callback, so old entries are cleared before the
    // library is asked for its messages. The result is returned by value, so a later call does not
    // change an earlier one.
    std::vector<DrainedError> Errors() {
        OgcDrained().clear();
        library_.retrieve(OgcDrain);
        return OgcDrained();
    }
    static bool HasCode(const std::vector<DrainedError>& errors, int code) {
        return OgcHasCode(errors, code);
    }
    // On failure this records a test failure and returns what the call left in caps, null at
    // first, so tests assert the pointer before using it. The caller does not release the result:
    // the client hands the same object out again.
    WMSCapabilities* Capabilities(const std::string& route = "wms") {
        WMSCapabilities* caps = nullptr;
        EXPECT_TRUE(client_->GetCapabilities(&caps, server_->Url(route).c_str(), nullptr));
        return caps;
    }

    // Must stay loaded for as long as client_ exists.
    OgcLibrary library_;
    WMSClient* client_ = nullptr;
};

// The layer tree as one text: each layer's name, title, styles and own
// reference systems, indented by its depth.
void DescribeLayers(WMSLayerContainer* container, int depth, std::string* out) {
    // A layer is itself a container, so the same function walks the layers below it. A failed
    // assertion ends just the current call, and the text then lacks the rest of that level.
    for (unsigned i = 0; i < container->GetLayerCount(); ++i) {
        WMSLayer* layer = nullptr;
        ASSERT_TRUE(container->GetLayer(&layer, i));
        *out += std::string(depth * 2, ' ') + layer->GetName() + "|" + layer->GetTitle() + "|styles";
        // Each style adds a space and its name, so a style without a name leaves a lone space.
        // That is why "styles  plain bold" has two spaces: an unnamed style comes before plain.
        for (unsigned s = 0; s < layer->GetStyleCount(); ++s) {
            WMSStyle* style = nullptr;
            ASSERT_TRUE(layer->GetStyle(&style, s));
            *out += std::string(" ") + style->GetName();
        }
        *out += "|srs";
        for (unsigned s = 0; s < layer->GetSRSCount(); ++s) {
            WMSSRSImpl* srs = nullptr;
            ASSERT_TRUE(layer->GetSRS(&srs, s));
            *out += std::string(" ") + srs->GetText();
        }
        *out += "\n";
        DescribeLayers(layer, depth + 1, out);
    }
}

TEST_F(WmsClientLive, CapabilitiesHoldTheServersLayersStylesAndReferenceSystems) {
    WMSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr);
    EXPECT_STREQ(caps->GetServiceTitle(), "Orvane test server");
    // Asked without a version, MapServer answers in 1.3.0, read with the namespace prefix.
    EXPECT_STREQ(caps->GetVersion().GetText(), "1.3.0");
    // The address must already carry its question mark, so that parameters can be appended.
    EXPECT_NE(std::string(caps->GetMapUrl()).find("/wms?"), std::string::npos);
    std::string tree;
    DescribeLayers(caps, 0, &tree);
    // The match starts at the top layer's name and ends after two systems, so more systems may
    // follow them.
    EXPECT_NE(tree.find("orvtest|Orvane test server|styles |srs EPSG:4326 EPSG:3857"), std::string::npos)
        << tree;
    // The two leading spaces are part of the check: they place the layer one level below the top.
    EXPECT_NE(tree.find("  regions|Regions|styles  plain bold|srs"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  towns|Towns|"), std::string::npos) << tree;
    WMSLayer* regions = nullptr;
    ASSERT_TRUE(caps->FindLayer(&regions, "regions"));
    EXPECT_TRUE(regions->IsQueryable());
    EXPECT_TRUE(regions->IsRequestable());
    DRect box{};
    ASSERT_TRUE(regions->GetLatLonBoundingBox(&box));
    // x holds longitude and y latitude, whatever axis order the protocol version uses in its
    // requests.
    EXPECT_NEAR(box.x1, -8, 1e-9);
    EXPECT_NEAR(box.y1, 42, 1e-9);
    EXPECT_NEAR(box.x2, 8, 1e-9);
    EXPECT_NEAR(box.y2, 58, 1e-9);
    // The preferred format of the host's list: PNG.
    const char* format = nullptr;
    // The default is an index into the server's formats, so it has to be turned into a name before
    // it is compared.
    ASSERT_TRUE(caps->GetMapFormat(&format, caps->GetDefaultMapFormat()));
    EXPECT_STREQ(format, "image/png");
    EXPECT_TRUE(caps->CheckFeatureInfoSupport(false));
    // The document is kept: the server is not asked again.
    const std::size_t asked = server_->Requests().size();
    // The same pointer and an unchanged request count together show that the second call is
    // answered from the kept document.
    EXPECT_EQ(Capabilities(), caps);
    EXPECT_EQ(server_->Requests().size(), asked);
}

// The same lines as OWSLib's for our reading of the tree (tests/gmlbridge/wms_owslib.py).
void OwsLines(WMSLayerContainer* container, std::string* out) {
    for (unsigned i = 0; i < container->GetLayerCount(); ++i) {
        WMSLayer* layer = nullptr;
        ASSERT_TRUE(container->GetLayer(&layer, i));
        // Sets sort the names and drop duplicates, so the comparison does not depend on the order
        // in which either reader lists them.
        std::set<std::string> styles, systems;
        for (unsigned s = 0; s < layer->GetStyleCount(); ++s) {
            WMSStyle* style = nullptr;
            ASSERT_TRUE(layer->GetStyle(&style, s));
            // Unnamed styles are left out here, while DescribeLayers shows them as a lone space.
            if (*style->GetName()) styles.insert(style->GetName());
        }
        WMSSRSEnumerator* set = nullptr;
        ASSERT_TRUE(layer->CreateSRSEnumerator(&set, true));
        // Next fills srs and returns false at the end, which stops the loop.
        for (WMSSRSImpl* srs = nullptr; set->Next(&srs);) systems.insert(srs->GetText());
        // The enumerator was created for this call and must be released; the layers, styles and
        // systems are borrowed and are not.
        set->Release();
        auto join = [](const std::set<std::string>& items) {
            std::string text;
            for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
            return text;
        };
        // Zeroed because the result of the next call is not checked: if it fails without touching
        // the box, the line shows 0,0,0,0 and not leftover memory.
        DRect box{};
        layer->GetLatLonBoundingBox(&box);
        char boxText[128];
        // Six significant digits hide tiny rounding differences between the two readers; a value
        // of -8 prints as plain "-8".
        std::snprintf(boxText, sizeof boxText, "%.6g,%.6g,%.6g,%.6g", box.x1, box.y1, box.x2, box.y2);
        *out += std::string(layer->GetName()) + "|" + layer->GetTitle() + "|" + join(styles) + "|" +
                join(systems) + "|" + boxText + "|" + (layer->IsQueryable() ? "1" : "0") + "\n";
        // Lines come parent first, then its children, without indentation, so the order of the
        // lines is what shows the tree.
        OwsLines(layer, out);
    }
}

TEST_F(WmsClientLive, TheLayerTreeIsTheOneOwsLibReads) {
    // A trial import finds out whether the module exists. If it is missing, the test fails where
    // the tools are required and is skipped elsewhere.
    if (!RunTool({"/usr/bin/python3", "-c", "import owslib"}, "/", 20000).Succeeded()) {
        if (OrvToolsRequired()) FAIL() << "OWSLib (Debian python3-owslib) is not installed";
        GTEST_SKIP() << "OWSLib (Debian python3-owslib) is not installed";
    }
    WMSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr);
    std::string ours;
    OwsLines(caps, &ours);
    // The script gets the version our client ended up with, so that both readers look at the same
    // form of the document.
    RunResult owslib = RunTool({"/usr/bin/python3", std::string(ORV_GML_TEST_SCRIPTS) + "/wms_owslib.py",
                                server_->Url(), caps->GetVersion().GetText()},
                               server_->Folder(), 60000);
    ASSERT_TRUE(owslib.Succeeded()) << owslib.Describe();
    // OWSLib takes a layer as queryable from its own attribute alone; ours asks the
    // server's GetFeatureInfo formats too, which this server offers.
    EXPECT_EQ(ours, owslib.out);
}

TEST_F(WmsClientLive, AMapDefinitionFetchesTheServersPicture) {
    WMSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr);
    const std::string file = NewRunFolder("wmsdef") + "/regions.TAB";
    WMSMapDefinition* def = nullptr;
    ASSERT_TRUE(caps->CreateMapDefinition(&def, file.c_str()));
    WMSLayer* regions = nullptr;
    ASSERT_TRUE(caps->FindLayer(&regions, "regions"));
    ASSERT_TRUE(def->SetSRS("EPSG:4326"));
    // Null instead of a style name asks for the default style, which shows up as an empty STYLES=
    // in the request below.
    ASSERT_TRUE(def->AddLayer(regions, nullptr));
    ASSERT_TRUE(def->SetImageFormat("image/png"));
    ASSERT_TRUE(def->SetTransparent(false));
    EXPECT_EQ(def->GetLayerCount(), 1u);
    char ext[32];
    ASSERT_TRUE(def->GetImageFileExtension(ext, sizeof ext));
    // The extension follows the image format set just before, so SetImageFormat has to come first.
    EXPECT_STREQ(ext, ".png");
    // The file rule: ".TAB" is a known extension, replaced by ".xml".
    const std::string saved = file.substr(0, file.size() - 4) + ".xml";
    EXPECT_TRUE(TextHas(ReadTextFile(saved), "<Name>regions</Name>")) << ReadTextFile(saved);
    const std::string picture = NewRunFolder("wmsmap") + "/map.png";
    const DRect box{-10, 40, 10, 60};
    // The count of waiting messages is printed only when the call fails.
    ASSERT_TRUE(def->GetMap(&box, 200, 200, picture.c_str())) << Errors().size();
    // A PNG file begins with one non-text byte followed by the letters PNG, so the comparison
    // starts at index 1.
    EXPECT_EQ(ReadTextFile(picture).substr(1, 3), "PNG");
    const std::vector<std::string> requests = server_->Requests();
    ASSERT_FALSE(requests.empty());
    // The last entry is the GetMap request only because nothing else has been asked since.
    const std::string& sent = requests.back();
    EXPECT_TRUE(TextHas(sent, "VERSION=1.3.0&REQUEST=GetMap&LAYERS=regions&STYLES=&CRS=EPSG:4326")) << sent;
    // The geographic system of 1.3.0 takes its box latitude first.
    EXPECT_TRUE(TextHas(sent, "&BBOX=40,-10,60,10&WIDTH=200&HEIGHT=200&FORMAT=image/png")) << sent;
    // The definition reads back from its file.
    WMSMapDefinition* reopened = nullptr;
    // Reopening goes through the client and the file alone, without the capabilities object.
    ASSERT_TRUE(client_->CreateMapDefinition(&reopened, saved.c_str()));
    char name[64], style[64];
    ASSERT_TRUE(reopened->GetLayer(0, name, sizeof name, style, sizeof style));
    EXPECT_STREQ(name, "regions");
    DRect bounds{};
    ASSERT_TRUE(reopened->GetLatLonBoundingBox(&bounds));
    // The layer's eastern edge of 8 must survive saving, although the picture itself was asked for
    // up to 10.
    EXPECT_NEAR(bounds.x2, 8, 1e-9);
    // Both definitions belong to the test and are released here; the layer belongs to the
    // capabilities.
    reopened->Release();
    def->Release();
}

TEST_F(WmsClientLive, FeatureInfoAtAPointGivesTheFeaturesAttributes) {
    WMSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr);
    WMSMapDefinition* def = nullptr;
    // With null for the file name, the definition is made without a file.
    ASSERT_TRUE(caps->CreateMapDefinition(&def, nullptr));
    WMSLayer* regions = nullptr;
    ASSERT_TRUE(caps->FindLayer(&regions, "regions"));
    ASSERT_TRUE(def->SetSRS("EPSG:4326"));
    ASSERT_TRUE(def->AddLayer(regions, nullptr));
    ASSERT_TRUE(def->SetImageFormat("image/png"));
    ASSERT_TRUE(def->HasQueryableLayers(false));
    const std::string answer = NewRunFolder("wmsinfo") + "/info.TXT";
    // Pixel (50, 150) of a 200 by 200 picture of -10..10, 40..60 lies at (-5, 45): Avon.
    const DRect box{-10, 40, 10, 60};
    // Twenty degrees over 200 pixels is 0.1 degree a pixel. Columns count from the west, giving
    // -10 + 50 * 0.1 = -5, and rows from the north, giving 60 - 150 * 0.1 = 45.
    ASSERT_TRUE(def->GetFeatureInfo(&box, 200, 200, 50, 150, answer.c_str()));
    const std::string text = ReadTextFile(answer);
    EXPECT_TRUE(TextHas(text, "Avon")) << text;
    // The neighbouring region must not appear, which shows that the point was asked for and not
    // the whole box.
    EXPECT_FALSE(TextHas(text, "Brenn")) << text;
    // Each format of the readers: GML in MapServer's own form.
    ASSERT_TRUE(def->GetFeatureInfoAs(&box, 200, 200, 150, 150, "application/vnd.ogc.gml", answer.c_str()));
    // The second answer replaces the first in the same file. Pixel (150, 150) lies at (5, 45),
    // which is in Brenn.
    const std::string gml = ReadTextFile(answer);
    EXPECT_TRUE(TextHas(gml, "Regions\r")) << gml;
    EXPECT_TRUE(TextHas(gml, "  NAME:  Brenn\r")) << gml;
    EXPECT_TRUE(TextHas(gml, "  CODE:  2\r")) << gml;
    // Lines end with a carriage return alone, so no line feed may occur anywhere in the text.
    EXPECT_EQ(gml.find('\n'), std::string::npos);
    def->Release();
}

TEST_F(WmsClientLive, AnswersThatAreNoMapGiveTheirMessages) {
    WMSCapabilities* caps = Capabilities();
    ASSERT_NE(caps, nullptr);
    // Each route is paired with the message code its answer must produce. Several routes share a
    // code, so the route is printed with each failure.
    struct Case {
        const char* route;
        int code;
    } cases[] = {{"exception", 602}, {"html", 606},       {"wrongtype", 607},
                 {"truncated", 607}, {"status404", 603},  {"status500", 603},
                 {"hugepng", 607},   {"notypetext", 607}, {"drip", 603}};
    // Shortened after the capabilities are in hand, so that the slow route does not hold up the
    // loop.
    client_->SetTimeouts(2, 2, 2);
    for (const Case& c : cases) {
        WMSMapDefinition* def = nullptr;
        ASSERT_TRUE(caps->CreateMapDefinition(&def, nullptr));
        WMSLayer* regions = nullptr;
        ASSERT_TRUE(caps->FindLayer(&regions, "regions"));
        def->SetSRS("EPSG:4326");
        def->AddLayer(regions, nullptr);
        def->SetImageFormat("image/png");
        // The definition asks another route of the same server for its map.
        std::string text;
        const std::string file = NewRunFolder("wmsbad") + "/def.xml";
        WMSMapDefinition* copy = nullptr;
        // Cloning to a file name is how the definition gets onto disk. The clone itself is not
        // needed and is released at once; its file is edited next.
        ASSERT_TRUE(def->Clone(&copy, file.c_str()));
        copy->Release();
        text = ReadTextFile(file);
        // The closing quote belongs to the searched text, so the match is the end of an address
        // and the quote is put back with the new route.
        const std::string from = "/wms?\"", to = std::string("/") + c.route + "?\"";
        const std::size_t at = text.find("GetMap=\"");
        ASSERT_NE(at, std::string::npos);
        // Searching from the GetMap attribute onwards changes the map address and leaves earlier
        // addresses in the file alone.
        const std::size_t end = text.find(from, at);
        ASSERT_NE(end, std::string::npos);
        text.replace(end, from.size(), to);
        ASSERT_TRUE(WriteTextFile(file, text));
        WMSMapDefinition* bad = nullptr;
        // The edited file is read as a new definition, which now sends its map request to the
        // failing route.
        ASSERT_TRUE(client_->CreateMapDefinition(&bad, file.c_str()));
        const std::string picture = NewRunFolder("wmsbadmap") + "/map.png";
        const DRect box{-10, 40, 10, 60};
        EXPECT_FALSE(bad->GetMap(&box, 100, 100, picture.c_str())) << c.route;
        // Collected in each round, right after the failed call, so the messages can be matched to
        // this route.
        std::vector<DrainedError> errors = Errors();
        EXPECT_TRUE(HasCode(errors, c.code)) << c.route << " " << (errors.empty() ? 0 : errors[0].code);
        if (c.code == 602) {
            // The server's own explanation must reach the user as the first insert of the message.
            EXPECT_TRUE(TextHas(errors[0].insert0, "refuses this request")) << errors[0].insert0;
        }
        // Nothing is left of a refused picture.
        EXPECT_EQ(access(picture.c_str(), F_OK), -1) << c.route;
        bad->Release();
        def->Release();
    }
}

TEST_F(WmsClientLive, CapabilitiesOfWhatIsNoServerFailWithTheirMessages) {
    WMSCapabilities* caps = nullptr;
    EXPECT_FALSE(client_->GetCapabilities(&caps, server_->Url("html").c_str(), nullptr));
    std::vector<DrainedError> errors = Errors();
    // Two messages are expected for one failure: 606, which the map test also gets from this
    // route, and 605 beside it.
    EXPECT_TRUE(HasCode(errors, 606));
    EXPECT_TRUE(HasCode(errors, 605));
    EXPECT_FALSE(client_->GetCapabilities(&caps, server_->Url("exception").c_str(), nullptr));
    errors = Errors();
    EXPECT_TRUE(HasCode(errors, 602));
    // Nobody at a port: the access message with the address.
    EXPECT_FALSE(client_->GetCapabilities(&caps, "http://127.0.0.1:9/wms?", nullptr));
    errors = Errors();
    // Asserted, not just expected, because the next line reads the first entry.
    ASSERT_TRUE(HasCode(errors, 603));
    EXPECT_TRUE(TextHas(errors[0].insert1, "127.0.0.1:9")) << errors[0].insert1;
    // Only http and https are spoken.
    EXPECT_FALSE(client_->GetCapabilities(&caps, "file:///etc/passwd?", nullptr));
    // Another scheme is reported with the same access code as an unreachable server.
    EXPECT_TRUE(HasCode(Errors(), 603));
    // A redirect to the server is followed.
    EXPECT_TRUE(client_->GetCapabilities(&caps, server_->Url("redirect").c_str(), nullptr));
}

TEST_F(WmsClientLive, ACapabilitiesAnswerThatDripsIsEndedOnceByTheReceiveTimeOut) {
    client_->SetTimeouts(2, 2, 2);
    WMSCapabilities* caps = nullptr;
    // A steady clock is not moved by changes to the system time, so the measured span is reliable.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client_->GetCapabilities(&caps, server_->Url("drip").c_str(), nullptr));
    const auto took = std::chrono::steady_clock::now() - start;
    // Far above the two-second time-outs to allow for a slow machine, yet low enough to catch a
    // call that goes on for as long as the answer drips.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), ScaledMs(10000));
    std::vector<DrainedError> errors = Errors();
    ASSERT_TRUE(HasCode(errors, 603));
    EXPECT_TRUE(TextHas(errors[0].insert0, "timed out")) << errors[0].insert0;
    // The versions after the first are not tried: they would drip as long.
    int asked = 0;
    // Both the route and the request type must match, so other entries in the log do not count.
    for (const std::string& line : server_->Requests())
        if (TextHas(line, "/drip?") && TextHas(line, "GetCapabilities")) ++asked;
    EXPECT_EQ(asked, 1);
}

TEST_F(WmsClientLive, AServerThatNeverAnswersEndsWithinTheTimeOut) {
    // Replaces the fixture's longer values, since this route would use up the full time-out.
    client_->SetTimeouts(2, 2, 2);
    WMSCapabilities* caps = nullptr;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client_->GetCapabilities(&caps, server_->Url("silent").c_str(), nullptr));
    // The first version's attempt is ended by the two seconds of the time-out;
    // no other version is tried.
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), ScaledMs(20000));
    std::vector<DrainedError> errors = Errors();
    // Silence gives the same code and wording as a dripping answer, so a caller can treat both as
    // one kind of failure.
    ASSERT_TRUE(HasCode(errors, 603));
    EXPECT_TRUE(TextHas(errors[0].insert0, "timed out")) << errors[0].insert0;
}

}  // namespace
