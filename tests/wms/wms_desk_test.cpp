// The WMS table dialog on the desktop: File > Open WMS Layer shows the
// servers of the user's list with the default one chosen and its layers,
// a layer added and a table path given make OK write the map definition,
// register the WMS table and map it, drawn with the server's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/serverdesk.h"
#include "tests/wms/wmsdesk.h"

namespace {

const Rgb kWmsRed{200, 60, 60};

// The rightmost red pixel of a picture of the server's map (the lowest of
// them): inside the lower right square.
void RightmostRed(const Image& map, int* rightmost, int* y) {
    for (int py = 0; py < map.height; ++py)
        for (int px = 0; px < map.width; ++px)
            if (map.At(px, py).Near(kWmsRed, 40) && px >= *rightmost) {
                *rightmost = px;
                *y = py;
            }
}

class WmsDialogOnDesk : public ServerDeskCase {
  protected:
    // The frame once the server's red regions show, still.
    Image WaitForServersMap(const WindowInfo& frame) {
        desk.WaitForPicture(
            frame.area, [&](const Image& im) { return CountColour(im, kWmsRed, {}, 40) > 2000; },
            ScaledMs(20000));
        return desk.WaitForStill(frame.area);
    }
    // How many requests the server was sent that hold every one of the texts.
    int Asked(std::initializer_list<std::string> texts) const {
        int n = 0;
        for (const std::string& line : server_.Requests())
            if (std::all_of(texts.begin(), texts.end(),
                            [&](const std::string& t) { return TextHas(line, t); }))
                ++n;
        return n;
    }

    // The map of a WMS table of the definition, launched with the Info tool
    // chosen and the Info window low on the screen (infoWidth inches wide),
    // after the statements `before`: the frame, the map drawn and the place
    // on the screen inside its lower right square, Brenn.
    struct InfoMap {
        WindowInfo frame;
        Image map;
        int x = -1, y = -1;
    };
    void LaunchInfoMap(DeskProgram* app, const std::string& definition, const std::string& before,
                       const std::string& infoWidth, InfoMap* out) {
        ASSERT_TRUE(WriteTextFile(options.workDir + "/wms.xml", definition));
        ASSERT_TRUE(WriteTextFile(
            options.workDir + "/info.kws",
            std::string(kWorkspaceHeader) + before +
                "Register Table \"wms.xml\" Type \"WMS\" CoordSys Earth Projection 1, 104 Into \"web.TAB\"\n"
                "Open Table \"web.TAB\" As Web\nMap From Web\n"
                "Set Window Info Position (0.5, 5.2) Units \"in\" Width " +
                infoWidth +
                " Units \"in\" Height 2.2 Units \"in\"\n"
                "Run Menu Command 1707\n"));
        out->frame = LaunchFrame(app, {options.workDir + "/info.kws"});
        ASSERT_NE(out->frame.id, 0u);
        desk.Activate(out->frame.id);
        out->map = WaitForServersMap(out->frame);
        ASSERT_GT(CountColour(out->map, kWmsRed, {}, 40), 2000) << app->Err();
        int rightmost = -1, y = -1;
        RightmostRed(out->map, &rightmost, &y);
        ASSERT_GE(rightmost, 0);
        out->x = out->frame.area.x + rightmost - 20;
        out->y = out->frame.area.y + y;
    }
};

TEST_F(WmsDialogOnDesk, AServerLayerChosenInTheDialogOpensAsAMappedWmsTable) {
    ASSERT_FALSE(WriteServerList(false).empty());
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
        frame.area, [](const Image& now) { return CountColour(now, kWmsRed, {}, 40) > 2000; },
        ScaledMs(20000));
    std::string asked;
    for (const std::string& line : server_.Requests()) asked += line + "\n";
    EXPECT_GT(CountColour(map, kWmsRed, {}, 40), 2000) << app.Err() << app.Out() << asked;
    KeepShot(map, "wms_dialog_map");
    KeepShotOfFailure("wms_dialog_");
    const std::string tab = ReadTextFile(options.workDir + "/server.TAB");
    EXPECT_TRUE(TextHas(tab, "Type \"WMS\"")) << tab;
    const std::string definition = ReadTextFile(options.workDir + "/server.xml");
    EXPECT_TRUE(TextHas(definition, "<Name>orvtest</Name>")) << definition;
    EXPECT_TRUE(TextHas(definition, "<SRS>EPSG:4326</SRS>")) << definition;
}

TEST_F(WmsDialogOnDesk, TheInfoToolShowsTheServersFeatureInformation) {
    DeskProgram app;
    InfoMap m;
    ASSERT_NO_FATAL_FAILURE(LaunchInfoMap(&app, WmsDefinition(server_), "", "3.5", &m));
    const WindowInfo& frame = m.frame;
    const Image& map = m.map;
    desk.Click(m.x, m.y);
    // The server is asked what lies there, and the Info window shows its answer.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Asked({"REQUEST=GetFeatureInfo", "QUERY_LAYERS=regions"}) > 0;
        },
        ScaledMs(15000)))
        << app.Err();
    Image shown = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, map, {}, 40) > 300; }, ScaledMs(10000));
    shown = desk.WaitForStill(frame.area);
    KeepShot(shown, "wms_info");
    EXPECT_GT(CountDiffering(shown, map, {}, 40), 300) << app.Err();
}

// The server's answer is kept while the same point of the same view is
// clicked; a row that a statement shows in the Info window lets it go, so
// the next click on that point asks the server again.
TEST_F(WmsDialogOnDesk, ARowShownByAStatementMakesTheNextInfoClickAskTheServerAgain) {
    DeskProgram app;
    InfoMap m;
    ASSERT_NO_FATAL_FAILURE(LaunchInfoMap(&app, WmsDefinition(server_),
                                          "Create Table Notes (Word Char(12)) File \"notes.tab\"\n"
                                          "Insert Into Notes (Word) Values (\"hello\")\nCommit Table Notes\n",
                                          "3.5", &m));
    const WindowInfo& frame = m.frame;
    const Image& map = m.map;
    auto asked = [&] { return Asked({"REQUEST=GetFeatureInfo"}); };
    desk.Click(m.x, m.y);
    ASSERT_TRUE(WaitUntil([&] { return asked() == 1; }, ScaledMs(15000))) << app.Err();
    Image answered = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, map, {}, 40) > 300; }, ScaledMs(10000));
    answered = desk.WaitForStill(frame.area);

    // The statement window shows a row of the other table in the Info window.
    const std::vector<Rect> titles = MenuBarTitles(answered, MenuBarBand(answered));
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles));
    desk.Key("Return", kModCtrl);
    desk.Type("Set Window Info Table Notes Rec 1");
    desk.Key("Return");
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles));
    Image row = desk.WaitForStill(frame.area, 300);
    KeepShot(row, "wms_info_row");
    EXPECT_EQ(asked(), 1);

    // The same point again: the server is asked anew.
    desk.Click(m.x, m.y);
    EXPECT_TRUE(WaitUntil([&] { return asked() == 2; }, ScaledMs(15000)))
        << "the kept answer was used again\n"
        << app.Err();
    KeepShot(desk.WaitForStill(frame.area, 300), "wms_info_again");
}

// Feature information is shown in the system's characters whatever charset
// its server sends it in: UTF-8 declared, UTF-8 undeclared and Latin-1
// declared give the same picture of the Info window.
TEST_F(WmsDialogOnDesk, TheInfoToolShowsFeatureInformationInTheCharsetItsServerDeclares) {
    Image shown[3];
    const char* routes[3] = {"infolatin1", "infoutf8", "infoutf8bare"};
    for (int i = 0; i < 3; ++i) {
        DeskProgram app;
        InfoMap m;
        ASSERT_NO_FATAL_FAILURE(
            LaunchInfoMap(&app, WmsDefinition(server_, "wms", false, "1.3.0", routes[i]), "", "5", &m));
        const WindowInfo& frame = m.frame;
        const Image& map = m.map;
        desk.Click(m.x, m.y);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Asked({std::string("/") + routes[i] + "?", "REQUEST=GetFeatureInfo"}) > 0;
            },
            ScaledMs(15000)))
            << routes[i] << app.Err();
        desk.WaitForPicture(
            frame.area, [&](const Image& im) { return CountDiffering(im, map, {}, 40) > 300; },
            ScaledMs(10000));
        // The pointer moves off the map, so the pictures hold the same.
        desk.MouseMove(frame.area.x + 2, frame.area.y + frame.area.h - 2);
        shown[i] = desk.WaitForStill(frame.area, 300);
        KeepShot(shown[i], std::string("wms_info_") + routes[i]);
        EXPECT_GT(CountDiffering(shown[i], map, {}, 40), 300) << routes[i] << app.Err();
    }
    ASSERT_EQ(shown[1].width, shown[0].width);
    ASSERT_EQ(shown[2].width, shown[0].width);
    EXPECT_LT(CountDiffering(shown[1], shown[0], {}, 40), 20) << "UTF-8 declared";
    EXPECT_LT(CountDiffering(shown[2], shown[0], {}, 40), 20) << "UTF-8 undeclared";
}

TEST_F(WmsDialogOnDesk, EscStopsTheWaitForAServerThatNeverAnswers) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/wms.xml", WmsDefinition(server_, "silent")));
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/slow.kws",
                      std::string(kWorkspaceHeader) +
                          "Register Table \"wms.xml\" Type \"WMS\" CoordSys Earth Projection 1, 104 Into "
                          "\"web.TAB\"\nOpen Table \"web.TAB\" As Web\nMap From Web\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/slow.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    // The map asks the server, which keeps it waiting (for five minutes, the time-out).
    ASSERT_TRUE(WaitUntil([&] { return Asked({"/silent?", "REQUEST=GetMap"}) > 0; }, ScaledMs(15000)));
    const auto start = std::chrono::steady_clock::now();
    desk.Key("Escape");
    // The wait ends at once, and the error says so in a box of the program.
    WindowInfo box = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && w.pid == app.Pid() && w.id != frame.id && !w.overrideRedirect;
        },
        ScaledMs(20000));
    EXPECT_NE(box.id, 0u) << app.Err();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 60);
    KeepShot(desk.Shot(), "wms_cancelled");
}

TEST_F(WmsDialogOnDesk, AServerAddedInTheServerListJoinsItsFileWithTheNameItsServerGives) {
    const std::string file = WriteServerList(false);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(WriteTextFile(options.workDir + "/open.kws",
                              std::string(kWorkspaceHeader) + "Run Menu Command 118\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/open.kws"});
    ASSERT_NE(frame.id, 0u);
    WindowInfo dialog = app.WaitForTitle("Open WMS Table", ScaledMs(20000));
    ASSERT_NE(dialog.id, 0u) << app.Err();
    desk.Activate(dialog.id);
    desk.WaitForStill(dialog.area, 200);
    auto titled = [&](const char* title) {
        return desk.WaitForWindow([&](const WindowInfo& w) { return w.viewable && w.title == title; },
                                  ScaledMs(10000));
    };
    auto at = [&](const WindowInfo& w, int x, int y) { desk.Click(w.area.x + 2 * x, w.area.y + 2 * y); };
    at(dialog, 256, 11);  // Servers...
    WindowInfo list = titled("WMS Servers");
    ASSERT_NE(list.id, 0u) << app.Err();
    desk.WaitForStill(list.area, 200);
    at(list, 290, 13);  // Add...
    WindowInfo edit = titled("WMS Server");
    ASSERT_NE(edit.id, 0u) << app.Err();
    desk.WaitForStill(edit.area, 200);
    at(edit, 193, 13);
    desk.Type(server_.Url("redirect"));
    at(edit, 290, 35);  // Fetch Name: the server's title
    Image named = desk.WaitForPicture(
        edit.area,
        [&](const Image& im) {
            return CountColour(im, Rgb{0, 0, 0}, Rect{124, 56, 376, 28}, 80) > 40;
        },
        ScaledMs(10000));
    KeepShot(named, "wms_server_named");
    at(edit, 160, 77);  // OK
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == edit.id; }, ScaledMs(10000)));
    desk.WaitForStill(list.area, 200);
    at(list, 160, 157);  // OK: the list is saved
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == list.id; }, ScaledMs(10000)));
    ASSERT_TRUE(WaitUntil([&] { return TextHas(ReadTextFile(file), "redirect"); }, ScaledMs(10000)))
        << ReadTextFile(file);
    const std::string saved = ReadTextFile(file);
    EXPECT_TRUE(TextHas(saved, "<Description>Orvane test server</Description>")) << saved;
    EXPECT_TRUE(TextHas(saved, "<Description>Test server</Description>")) << saved;
    desk.Key("Escape");
}

TEST_F(WmsDialogOnDesk, ChangeWmsLayersGivesAnOpenTableOtherLayersOfItsServer) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/wms.xml", WmsDefinition(server_)));
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/change.kws",
                      std::string(kWorkspaceHeader) +
                          "Register Table \"wms.xml\" Type \"WMS\" CoordSys Earth Projection 1, 104 Into "
                          "\"web.TAB\"\nOpen Table \"web.TAB\" As Web\nMap From Web\n"
                          "Run Menu Command 421\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/change.kws"});
    ASSERT_NE(frame.id, 0u);
    WindowInfo dialog = app.WaitForTitle("Change WMS Table", ScaledMs(20000));
    ASSERT_NE(dialog.id, 0u) << app.Err();
    desk.Activate(dialog.id);
    desk.WaitForPicture(
        dialog.area,
        [](const Image& now) {
            return CountColour(now, Rgb{0, 0, 0}, Rect{12, 96, 328, 224}, 80) > 40;
        },
        ScaledMs(15000));
    desk.WaitForStill(dialog.area, 200);
    auto at = [&](double x, double y) {
        desk.Click(dialog.area.x + static_cast<int>(2 * x), dialog.area.y + static_cast<int>(2 * y));
    };
    at(293, 51.5);  // the table's one layer, the regions
    at(201, 87);    // << Remove
    at(50, 65.5);   // the server's third layer, the towns
    at(201, 67);    // Add >>
    KeepShot(desk.WaitForStill(dialog.area, 200), "wms_change_filled");
    at(221, 255);  // OK
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)))
        << app.Err();
    ASSERT_TRUE(
        WaitUntil([&] { return TextHas(ReadTextFile(options.workDir + "/wms.xml"), "<Name>towns</Name>"); },
                  ScaledMs(10000)))
        << ReadTextFile(options.workDir + "/wms.xml");
    EXPECT_FALSE(TextHas(ReadTextFile(options.workDir + "/wms.xml"), "<Name>regions</Name>"));
    // The map asks the server for the towns now (their points lie on the edges of
    // their box, so little of them shows), and draws no region.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Asked({"REQUEST=GetMap", "LAYERS=towns&"}) > 0;
        },
        ScaledMs(15000)))
        << app.Err();
    // The answer is drawn some time after it is asked for: wait for the regions to go.
    Image map = desk.WaitForPicture(
        frame.area, [](const Image& now) { return CountColour(now, kWmsRed, {}, 40) == 0; }, ScaledMs(15000));
    KeepShot(map, "wms_changed_map");
    EXPECT_EQ(CountColour(map, kWmsRed, {}, 40), 0) << app.Err();
}

// A map of a WMS layer over a native one whose server answers GetMap with a
// service exception: the native layer draws, the WMS layer is blank, and the
// failure is said once, in the program's words for the library's code; the
// map's repaints after the box do not ask the server again.
TEST_F(WmsDialogOnDesk, AFailingWmsLayerOverANativeOneLeavesOnlyItselfBlankAndSaysSoOnce) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/wms.xml", WmsDefinition(server_, "exception")));
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/failing.kws",
        std::string(kWorkspaceHeader) +
            "Register Table \"wms.xml\" Type \"WMS\" CoordSys Earth Projection 1, 104 Into \"web.TAB\"\n"
            "Open Table \"web.TAB\" As Web\n"
            "Create Table Land (Name Char(10)) File \"land.tab\"\n"
            "Create Map For Land CoordSys Earth Projection 1, 104\n"
            "Set CoordSys Earth Projection 1, 104\n"
            "Dim o As Object\n"
            "Create Region Into Variable o 1 4 (-6, 44) (-6, 56) (6, 56) (6, 44) Brush (2, 255, 255)\n"
            "Insert Into Land (Name, Obj) Values (\"land\", o)\n"
            "Commit Table Land\n"
            "Map From Web, Land\n"
            "Set Map Center (0, 50) Zoom 30 Units \"degree\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/failing.kws"});
    ASSERT_NE(frame.id, 0u);
    auto boxes = [&] {
        std::vector<WindowInfo> shown;
        for (const WindowInfo& w : desk.Windows())
            if (w.viewable && w.pid == app.Pid() && w.id != frame.id && !w.overrideRedirect)
                shown.push_back(w);
        return shown;
    };
    auto asked = [&] { return Asked({"/exception?", "REQUEST=GetMap"}); };
    // The one box of the failure.
    WindowInfo box = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && w.pid == app.Pid() && w.id != frame.id && !w.overrideRedirect;
        },
        ScaledMs(20000));
    ASSERT_NE(box.id, 0u) << app.Err();
    KeepShot(desk.WaitForStill(box.area, 200), "wms_failing_box");
    EXPECT_EQ(boxes().size(), 1u);
    desk.Activate(box.id);
    desk.Key("Return");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, ScaledMs(10000)));
    // The native land draws in blue under the blank WMS layer; none of the server's red.
    Image map = desk.WaitForPicture(
        frame.area,
        [](const Image& now) {
            return CountColour(now, Rgb{0, 0, 255}, {}, 40) > 2000;
        },
        ScaledMs(20000));
    map = desk.WaitForStill(frame.area, 500);
    KeepShot(map, "wms_failing_map");
    EXPECT_GT(CountColour(map, Rgb{0, 0, 255}, {}, 40), 2000) << app.Err();
    EXPECT_EQ(CountColour(map, kWmsRed, {}, 40), 0);
    // Repainting the same view asks nothing again and says nothing again.
    const int before = asked();
    EXPECT_GE(before, 1);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 500);
    EXPECT_TRUE(boxes().empty()) << app.Err();
    EXPECT_EQ(asked(), before);
    KeepShotOfFailure("wms_failing_");
}

// Layer Control's Add offers an open WMS table the map lacks: chosen, the
// map of the pins draws the server's picture under them.
TEST_F(WmsDialogOnDesk, LayerControlAddsAnOpenWmsTableToAMap) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/wms.xml", WmsDefinition(server_)));
    ASSERT_TRUE(WriteTextFile(options.workDir + "/pins.kws",
                              std::string(kWorkspaceHeader) + kWmsPinsStatements +
                                  "Map From Pins\n"
                                  "Set Map Center (0, 50) Zoom 20 Units \"degree\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/pins.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image pins = desk.WaitForStill(frame.area, 500);
    ASSERT_EQ(CountColour(pins, kWmsRed, {}, 40), 0) << "the server's map is drawn before it is added";
    ASSERT_NO_FATAL_FAILURE(AddTableByLayerControl(app, "wms_layer_add_chooser"));
    Image map = WaitForServersMap(frame);
    KeepShot(map, "wms_layer_added");
    KeepShotOfFailure("wms_layer_add_");
    EXPECT_GT(CountColour(map, kWmsRed, {}, 40), 2000) << "the map did not gain the WMS table\n" << app.Err();
}

}  // namespace
