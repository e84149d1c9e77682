// The parts of the WMS and WFS clients that need no server: version
// numbers, format kinds, the HTML test, keys joined to a URL, the escaping
// of a URL, the error values, the layers and their reference systems, the
// server list files and the map definition's layer order, all through the
// library's objects.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/files.h"
#include "gmlbridge/base/points.h"
#include "gmlbridge/ogc/clients.h"
#include "gmlbridge/ogc/ogcrequest.h"
#include "gmlbridge/ogc/serverlist.h"
#include "gmlbridge/ogc/wmslayer.h"
#include "gmlbridge/ogc/wmsmaprequest.h"
#include "tests/gmlbridge/gmltest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

using OgcParts = GmlBaseTest;

TEST_F(OgcParts, VersionNumbersCompareNumberByNumber) {
    const VersionNumber v111("1.1.1"), v110("1.1.0"), v100("1.0.0"), v110b("1.10"), v190("1.9.0");
    EXPECT_TRUE(v111.IsAtLeast(v110));
    EXPECT_TRUE(v100.IsLess(v110));
    EXPECT_TRUE(v110b.IsGreater(v190));
    EXPECT_STREQ(VersionNumber("").GetText(), "0.0.0");
    EXPECT_STREQ(VersionNumber("abc").GetText(), "0.0.0");
    EXPECT_STREQ(VersionNumber("2.x.5").GetText(), "2.0.0");
    EXPECT_STREQ(VersionNumber("1.1").GetText(), "1.1.0");
    // Read over a version, a part the text does not come to keeps its number.
    VersionNumber v("2.5.7");
    v.Assign("1.3");
    EXPECT_STREQ(v.GetText(), "1.3.7");
    VersionNumber copy = v;
    EXPECT_TRUE(copy.Equals(v));
}

TEST_F(OgcParts, FormatsMapToFileKindsByVersion) {
    const VersionNumber v100("1.0.0"), v111("1.1.1");
    EXPECT_EQ(ImageFormatKind(v100, "image/png"), -1);
    EXPECT_EQ(ImageFormatKind(v111, "PNG"), -1);
    EXPECT_EQ(ImageFormatKind(v100, "JPEGwhatever"), 55);
    EXPECT_EQ(ImageFormatKind(v111, "image/png; mode=8bit"), 65);
    EXPECT_EQ(ImageFormatKind(v111, "image/GeoTIFF"), 49);
    EXPECT_EQ(InfoFormatKind(v111, "application/vnd.ogc.gml"), 69);
    EXPECT_EQ(InfoFormatKind(v111, "application/x-cubestor-any"), -1);
    EXPECT_EQ(InfoFormatKind(v100, "GML.2"), 69);
    const char* names[] = {"image/jpeg", "image/png"};
    const char* gifTiff[] = {"image/gif", "image/tiff"};
    // The raster engine the program has loaded: the client's is found beside it. The
    // program keeps it loaded to its end (its one engine lives as long), and so does this.
    void* raster = dlopen(GmlLibraryPath("libOVRASTER.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(raster, nullptr) << dlerror();
    try {
        WMSClientImpl client(".PNG;.JPG;.TIF;.GIF");
        int index = -1;
        EXPECT_TRUE(client.FindPreferredFormat(v111, names, 2, index));
        EXPECT_EQ(index, 1);
        EXPECT_TRUE(client.FindPreferredFormat(v111, gifTiff, 2, index));
        EXPECT_EQ(index, 1);
        EXPECT_FALSE(client.AcceptsImageFormat(v111, "image/swf"));
        EXPECT_TRUE(client.AcceptsImageFormat(v111, "image/gif"));
        client.SetTimeouts(0, -5, 120);
        EXPECT_EQ(HttpSessionOption(client.Session(), kHttpConnectTimeout), -1);
        EXPECT_EQ(HttpSessionOption(client.Session(), kHttpSendTimeout), -1);
        EXPECT_EQ(HttpSessionOption(client.Session(), kHttpReceiveTimeout), 120000);
        // No setting: an answer may have a gigabyte.
        EXPECT_EQ(HttpSessionAnswerLimit(client.Session()), std::int64_t{1024} << 20);
    } catch (WMSClientImpl::eCreateError) {
        ADD_FAILURE() << "no WMS client beside the raster engine";
    }
    ReleaseRasterEngine();
    dlclose(raster);
}

TEST_F(OgcParts, TheWfsColumnTypesAndOutputFormat) {
    std::int32_t code = -1;
    EXPECT_TRUE(WFSColumnTypeCodeOf("SmallInt", &code));
    EXPECT_EQ(code, 4);
    EXPECT_FALSE(WFSColumnTypeCodeOf("smallint", &code));
    EXPECT_STREQ(WFSColumnTypeNameOf(13), "Geometry");
    EXPECT_EQ(WFSColumnTypeNameOf(7), nullptr);
}

TEST_F(OgcParts, AnswersAreHtmlByTheirFirstBytes) {
    EXPECT_TRUE(IsHtmlText("  <!doctype html><html>", 23));
    EXPECT_TRUE(IsHtmlText("<html><body>", 12));
    EXPECT_FALSE(IsHtmlText("<?xml version='1.0'?><HTML>", 27));
    EXPECT_FALSE(IsHtmlText("123456789012345<HTML>", 21));
}

TEST_F(OgcParts, KeysJoinAndUrlsAreEscaped) {
    UtilString out;
    EXPECT_FALSE(OgcJoinKeys("", &out));
    ASSERT_TRUE(OgcJoinKeys("http://h/wms", &out));
    EXPECT_EQ(out, "http://h/wms?");
    ASSERT_TRUE(OgcJoinKeys("http://h/wms?map=a", &out));
    EXPECT_EQ(out, "http://h/wms?map=a&");
    ASSERT_TRUE(OgcJoinKeys("http://h/wms?", &out));
    EXPECT_EQ(out, "http://h/wms?");
    EXPECT_EQ(OgcEscapeUrl("http://h/a b"), "http://h/a b");
    EXPECT_EQ(OgcEscapeUrl("http://h/caf\xe9"), "http://h/caf%C3%A9");
    // A value of the user's or a server's text cannot end its key.
    EXPECT_EQ(OgcQueryValue("a&b=c d,e#f"), "a%26b%3Dc%20d%2Ce%23f");
    EXPECT_EQ(OgcQueryValue("EPSG:4326"), "EPSG:4326");
    EXPECT_EQ(OgcQueryValue("image/png"), "image/png");
}

TEST_F(OgcParts, AnErrorValueFillsItsBlanksAndReportsItsTexts) {
    const WMSError e(610, "^0 not ^1", "text/html");
    EXPECT_EQ(e.Severity(), 4);
    EXPECT_STREQ(e.Insert0(), "text/html");
    EXPECT_STREQ(e.Insert1(), "");
    e.Report();
    ASSERT_TRUE(UtilErrorsPending());
    EXPECT_STREQ(UtilErrorListFormatEntry(0), "text/html not  ");
    UtilErrorListClear();
}

TEST_F(OgcParts, LayersInheritStylesBoxesAndReferenceSystems) {
    WMSLayerImpl* top = new WMSLayerImpl(nullptr, "Top");
    WMSLayerImpl* child = new WMSLayerImpl(top, "Child");
    top->AppendChild(child);
    top->AddStyle("dark", "Dark");
    WMSLayerImpl* late = new WMSLayerImpl(top, "Late");
    top->AppendChild(late);
    const DRect world{-180, -90, 180, 90};
    top->SetLatLonBoundingBox(&world);
    top->SetBoundingBox("EPSG:4326", &world);
    top->AddSRS("EPSG:4326 NOCOLON\tEPSG:27700");
    EXPECT_EQ(top->GetSRSCount(), 2u);
    child->AddSRS("CRS:84");
    child->SetName("child");
    late->SetName("late");
    DRect box{};
    EXPECT_TRUE(child->GetLatLonBoundingBox(&box));
    EXPECT_EQ(box.x2, 180);
    EXPECT_TRUE(child->IsRequestable());
    child->SetFixedWidth(true);
    EXPECT_FALSE(child->IsRequestable());
    EXPECT_FALSE(child->GetBoundingBox("epsg:4326", &box));
    EXPECT_TRUE(child->GetBoundingBox("EPSG:4326", &box));
    // A child made after the parent's style was added takes it after the empty one.
    EXPECT_EQ(late->GetStyleCount(), 2u);
    WMSStyle* style = nullptr;
    ASSERT_TRUE(late->GetStyle(&style, 1));
    EXPECT_STREQ(style->GetName(), "dark");
    late->SetSelectedStyle(2);
    EXPECT_EQ(late->GetSelectedStyle(), 0);
    WMSSRSEnumerator* set = nullptr;
    ASSERT_TRUE(child->CreateSRSEnumerator(&set, true));
    WMSSRSImpl* srs = nullptr;
    ASSERT_TRUE(set->Next(&srs));
    EXPECT_STREQ(srs->GetText(), "CRS:84");
    EXPECT_TRUE(set->Contains("EPSG:27700"));
    set->Release();
    WMSLayer* found = nullptr;
    EXPECT_TRUE(top->FindLayer(&found, "late"));
    EXPECT_EQ(found, late);
    EXPECT_FALSE(top->FindLayer(&found, "LATE"));
    const WMSSRSEntry automatic("AUTO:42001,9001,-100,45");
    unsigned number = 0;
    EXPECT_STREQ(const_cast<WMSSRSEntry&>(automatic).GetAuthority(), "AUTO");
    EXPECT_TRUE(const_cast<WMSSRSEntry&>(automatic).GetCodeNumber(&number));
    EXPECT_EQ(number, 42001u);
    delete top;
}

TEST_F(OgcParts, ServerListsKeepTheirServersAndOneDefault) {
    const std::string file = OrvTestFolder("ogclist") + "/OVWMSServers.xml";
    WMSServerListImpl* list = new WMSServerListImpl(file.c_str());
    WMSServerEntry* entry = nullptr;
    EXPECT_FALSE(list->FirstServer(&entry));
    ASSERT_TRUE(list->AddServer("http://a/wms?", "Alpha"));
    ASSERT_TRUE(list->AddServer("http://B/wms?", "Beta"));
    ASSERT_TRUE(list->CreateServer(&entry, "http://b/wms?", "beta"));
    // Found without regard to case: the first of its like.
    EXPECT_TRUE(list->SetDefault(entry));
    entry->Release();
    WMSServerEntry* second = nullptr;
    ASSERT_TRUE(list->CreateServer(&second, "http://a/wms?", "Alpha"));
    EXPECT_TRUE(list->SetDefault(second));
    second->Release();
    ASSERT_TRUE(list->Save());
    list->Release();
    const std::string text = ReadTextFile(file);
    EXPECT_TRUE(TextHas(text, "<OV_WMS_ServerList version=\"1.0\">")) << text;
    EXPECT_EQ(text.find("<Default/>"), text.rfind("<Default/>"));
    WMSServerListImpl* again = new WMSServerListImpl(file.c_str());
    WMSServerEntry* d = nullptr;
    ASSERT_TRUE(again->GetDefault(&d));
    EXPECT_STREQ(d->GetAddress(), "http://a/wms?");
    // An entry whose element went keeps what it is told.
    ASSERT_TRUE(again->RemoveServer(d));
    EXPECT_FALSE(d->SetAddress("http://c/"));
    EXPECT_STREQ(d->GetAddress(), "http://c/");
    d->Release();
    again->Release();
    // A WMS list cannot be opened as a WFS one.
    EXPECT_THROW(WFSServerListImpl wfs(file.c_str()), WFSServerListImpl::eCreateError);
    // A file that is no XML gives an empty list.
    ASSERT_TRUE(WriteTextFile(file, "not xml at all"));
    WMSServerListImpl* empty = new WMSServerListImpl(file.c_str());
    EXPECT_FALSE(empty->FirstServer(&d));
    EXPECT_FALSE(UtilErrorsPending());
    empty->Release();
}

TEST_F(OgcParts, GeographicSystemsOfTheEpsgTakeLatitudeFirst) {
    EXPECT_TRUE(WMSAxesLatitudeFirst("EPSG:4326"));
    EXPECT_TRUE(WMSAxesLatitudeFirst("epsg:4258"));
    EXPECT_FALSE(WMSAxesLatitudeFirst("EPSG:3857"));
    EXPECT_FALSE(WMSAxesLatitudeFirst("CRS:84"));
}

}  // namespace
