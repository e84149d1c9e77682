// The WMS table dialog on the desktop: File > Open WMS Layer shows the
// servers of the user's list with the default one chosen and its layers,
// a layer added and a table path given make OK write the map definition,
// register the WMS table and map it, drawn with the server's picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/wms/wmsdesk.h"

namespace {

class WmsDialogOnDesk : public DeskCase {
  protected:
    void SetUp() override {
        ORV_REQUIRE_MAP_SERVER();
        DeskCase::SetUp();
        if (DeskNotReady()) return;
        std::string why;
        ASSERT_TRUE(server_.Start(&why)) << why;
    }
    TestMapServer server_;
};

TEST_F(WmsDialogOnDesk, AServerLayerChosenInTheDialogOpensAsAMappedWmsTable) {
    const std::string list = std::string(
                                 "<?xml version=\"1.0\"?>\n<OV_WMS_ServerList version=\"1.0\">\n"
                                 "  <Server><HTTP>") +
                             server_.Url() +
                             "</HTTP><Description>Test server</Description><Default/></Server>\n"
                             "</OV_WMS_ServerList>\n";
    std::error_code made;
    std::filesystem::create_directories(options.configHome + "/orvane", made);
    ASSERT_TRUE(WriteTextFile(options.configHome + "/orvane/OVWMSServers.xml", list));
    ASSERT_TRUE(WriteTextFile(options.workDir + "/open.kws",
                              std::string(kWorkspaceHeader) + "Run Menu Command 118\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/open.kws"});
    ASSERT_NE(frame.id, 0u);
    WindowInfo dialog = app.WaitForTitle("Open WMS Table", ScaledMs(20000));
    ASSERT_NE(dialog.id, 0u) << app.Err();
    desk.Activate(dialog.id);
    // The default server's layers fill the list: its first one, the whole map, is chosen.
    desk.WaitForPicture(
        dialog.area,
        [](const Image& now) {
            return CountColour(now, Rgb{0, 0, 0}, Rect{12, 96, 328, 224}, 80) > 40;
        },
        ScaledMs(15000));
    auto at = [&](int x, int y) { desk.Click(dialog.area.x + 2 * x, dialog.area.y + 2 * y); };
    at(201, 67);   // Add >>
    at(200, 234);  // the table's path
    desk.Type(options.workDir + "/server.TAB");
    KeepShot(desk.WaitForStill(dialog.area, 200), "wms_dialog_filled");
    at(221, 255);  // OK
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)))
        << app.Err();
    // The new table is mapped with the server's red regions.
    Image map = desk.WaitForPicture(
        frame.area,
        [](const Image& now) {
            return CountColour(now, Rgb{200, 60, 60}, {}, 40) > 2000;
        },
        ScaledMs(20000));
    std::string asked;
    for (const std::string& line : server_.Requests()) asked += line + "\n";
    EXPECT_GT(CountColour(map, Rgb{200, 60, 60}, {}, 40), 2000) << app.Err() << app.Out() << asked;
    KeepShot(map, "wms_dialog_map");
    KeepShotOfFailure("wms_dialog_");
    const std::string tab = ReadTextFile(options.workDir + "/server.TAB");
    EXPECT_TRUE(TextHas(tab, "Type \"WMS\"")) << tab;
    const std::string definition = ReadTextFile(options.workDir + "/server.xml");
    EXPECT_TRUE(TextHas(definition, "<Name>orvtest</Name>")) << definition;
    EXPECT_TRUE(TextHas(definition, "<SRS>EPSG:4326</SRS>")) << definition;
}

}  // namespace
