// The program's binding of the GML library: the library of this build binds
// with all eleven names, makes the WMS and WFS clients of the run (once
// each, with the time-outs of the settings) and destroys them; the
// time-outs come from the settings and the error codes map to the program's
// messages.
#include "ogc/gmlbind.h"

#include <gtest/gtest.h>

#include "core/registry.h"
#include "res/msgids.h"

namespace {

void SetTimeout(const char* name, int seconds) {
    PrepareRegistryWrite(kRegRootLocalMachine, kRegCommonKey, nullptr, seconds, name, kRegWriteNumber);
    ASSERT_EQ(WriteRegistrySettings(), 1);
}

void DeleteTimeout(const char* name) {
    PrepareRegistryWrite(kRegRootLocalMachine, kRegCommonKey, nullptr, 0, name, kRegDeleteValue);
    WriteRegistrySettings();
}

TEST(GmlBinding, TheLibraryBindsAndMakesOneClientOfEachService) {
    ASSERT_EQ(LoadGmlBridge(), 1);
    EXPECT_EQ(LoadGmlBridge(), 1);
    EXPECT_FALSE(WmsCollectErrors(0));
    EXPECT_FALSE(WfsCollectErrors(1));
    EXPECT_STREQ(WmsErrorText(), "");
    WMSClient* wms = GetWmsClient();
    ASSERT_NE(wms, nullptr);
    EXPECT_EQ(GetWmsClient(), wms);
    WFSClient* wfs = GetWfsClient();
    ASSERT_NE(wfs, nullptr);
    EXPECT_EQ(GetWfsClient(), wfs);
    // No filter exists to copy, and no GML file was named: nothing is made.
    EXPECT_EQ(WfsFilterCopy(nullptr), nullptr);
    EXPECT_EQ(GmlImportCreate("parcels.gml"), nullptr);
    WFSGetFeatureXml* document = nullptr;
    WfsDestroyGetFeatureXml(document);
    EXPECT_EQ(document, nullptr);
    GmlImportDestroy(nullptr);
    GmlClientsRelease();
    GmlBridgeRelease();
}

TEST(GmlBinding, TheTimeoutsAreReadWhenTheLibraryBindsWithTheirDefaults) {
    ASSERT_EQ(LoadGmlBridge(), 1);
    EXPECT_EQ(WfsTimeouts().connect, 60);
    EXPECT_EQ(WfsTimeouts().send, 60);
    EXPECT_EQ(WfsTimeouts().receive, 300);
    // Once bound, the settings are not read again in the run.
    SetTimeout("WFSReceiveTimeout", 30);
    LoadGmlBridge();
    EXPECT_EQ(WfsTimeouts().receive, 300);
    GmlBridgeRelease();
    ASSERT_EQ(LoadGmlBridge(), 1);
    EXPECT_EQ(WfsTimeouts().receive, 30);
    EXPECT_EQ(WmsTimeouts().receive, 300);
    DeleteTimeout("WFSReceiveTimeout");
    GmlBridgeRelease();
}

TEST(GmlBinding, LibraryCodesMapToTheProgramsMessages) {
    struct Case {
        int report, code, wfs;
        MessageId want;
    } cases[] = {
        {1, 202, 0, kMsgGmlXmlLoadFailed},       {0, 202, 0, kMsgGmlXmlLoadFailedText},
        {1, 999, 0, kMsgWmsClientError},         {0, 999, 0, kMsgWmsClientError},
        {1, 999, 1, kMsgWfsClientError},         {0, 999, 1, kMsgWfsClientError},
        {1, 1, 1, kMsgNoMemoryForOperation},     {1, 120, 0, kMsgNormTableBadEntry},
        {1, 121, 0, kMsgWmsClientError},         {1, 405, 0, kMsgGmlGeometryFailed},
        {0, 405, 0, kMsgWmsClientError},         {0, 608, 0, kMsgGmlTempFileErrorText},
        {0, 708, 1, kMsgGmlTempFileErrorText},   {1, 804, 1, kMsgWfsSchemaUnknownError},
        {1, 806, 1, kMsgWfsSeveralFeatureTypes}, {0, 806, 1, kMsgWfsSeveralFeatureTypesText},
        {1, 716, 1, kMsgWfsSchemaUnusable},      {1, 717, 1, kMsgWfsClientError},
    };
    for (const Case& c : cases) EXPECT_EQ(GmlErrorMessageId(c.report, c.code, c.wfs), c.want) << c.code;
    EXPECT_EQ(kMsgGmlXmlLoadFailed, 1801);
    EXPECT_EQ(kMsgGmlXmlLoadFailedText, 4354);
    EXPECT_EQ(kMsgWmsClientError, 4352);
    EXPECT_EQ(kMsgWfsClientError, 4374);
}

TEST(GmlBinding, CollectedTextsFillTheirPlacesAndKeepWithinTheirRoom) {
    // The call-backs as the library calls them, without the library.
    int code = 603;
    const char* url = "http://127.0.0.1/wms";
    const char* why = "refused";
    unsigned lengthWhy = 7, lengthUrl = 20;
    WmsErrorCollectText(code, why, lengthWhy, url, lengthUrl);
    EXPECT_STREQ(WmsErrorText(),
                 "The following error was issued while attempting to access the WMS Server: refused "
                 "(http://127.0.0.1/wms)\n");
    // A format's own conversions are never read from the inserts.
    code = 602;
    const char* tricky = "%s%n%s";
    unsigned lengthTricky = 6, zero = 0;
    WmsErrorCollectText(code, tricky, lengthTricky, tricky, zero);
    EXPECT_NE(std::string(WmsErrorText()).find("exception: %s%n%s\n"), std::string::npos);
    // An error that would pass 2,048 characters is left out.
    std::string longText(1500, 'x');
    const char* big = longText.c_str();
    unsigned lengthBig = 1500;
    code = 602;
    WmsErrorCollectText(code, big, lengthBig, big, lengthBig);
    EXPECT_EQ(std::string(WmsErrorText()).find("xxxx"), std::string::npos);
}

}  // namespace
