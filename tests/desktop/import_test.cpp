// Importing a drawing on the desktop: a DXF file named on the command line
// opens the import dialog; its Projection button offers the projection
// chooser, and the projection chosen there is the one the new table gets.
// Table > Import of a drawing opens the table it made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

// A drawing of one layer with one line, written by hand (release 12).
std::string OneLineDrawing() {
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n"
           "30\n20\n10\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n"
           "0\nLAYER\n2\nROADS\n70\n0\n62\n1\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nROADS\n10\n0\n20\n5\n11\n30\n21\n5\n0\nENDSEC\n0\nEOF\n";
}

// The names in a folder, for failure messages.
std::string Listing(const std::string& folder) {
    std::string names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names += e.path().filename().string() + "\n";
    return names;
}

class ImportOnDesk : public DeskCase {};

TEST_F(ImportOnDesk, TheProjectionChosenInTheDxfDialogGoesToTheTable) {
    std::string why;
    ASSERT_TRUE(WriteTextFile(options.workDir + "/plan.dxf", OneLineDrawing()));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {options.workDir + "/plan.dxf"}, options, &why)) << why;
    WindowInfo dialog = desk.WaitForTitle("DXF Import Information", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no import dialog\n" << app.Err();
    KeepShot(desk.WaitForStill(dialog.area, 250), "import-dxf");
    // Projection... stands at the top of the buttons on the right; the
    // dialog is laid out in units that scale with its size (300 by 220).
    dialog = desk.Info(dialog.id);
    desk.Click(dialog.area.x + dialog.area.w * 250 / 300, dialog.area.y + dialog.area.h * 25 / 220);
    WindowInfo chooser = desk.WaitForTitle("Choose Projection", app.Pid(), 5000);
    ASSERT_NE(chooser.id, 0u) << "no projection chooser\n" << app.Err();
    // The drawing's own system is Non-Earth in feet; its category's first
    // member, in metres, is chosen instead (the chooser is laid out in units
    // of 260 by 160; the members' list starts 48 down).
    KeepShot(desk.WaitForStill(chooser.area, 250), "import-chooser");
    desk.DoubleClick(chooser.area.x + chooser.area.w * 60 / 260, chooser.area.y + chooser.area.h * 53 / 160);
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == chooser.id; }, 5000))
        << "the chooser stayed";
    // A Non-Earth system asks whether to turn the drawing over: as it stands.
    WindowInfo over = desk.WaitForTitle("DXF Import Non-Earth Option", app.Pid(), 5000);
    if (over.id) {
        desk.Activate(over.id);
        desk.Key("Return");
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == over.id; }, 5000));
    }
    KeepShot(desk.WaitForStill(dialog.area, 250), "import-dxf-chosen");
    desk.Click(dialog.area.x + dialog.area.w * 150 / 300, dialog.area.y + dialog.area.h * 205 / 220);
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, 5000));
    // The table is saved beside the drawing under the name offered.
    WindowInfo save = desk.WaitForTitle("Save Imported Table As", app.Pid(), 5000);
    ASSERT_NE(save.id, 0u) << "no question where to save the table\n" << app.Err();
    desk.Activate(save.id);
    desk.Key("Return");
    const std::string tab = options.workDir + "/plan.TAB";
    ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(tab).empty(); }, 10000))
        << "no table made\n"
        << app.Err() << Listing(options.workDir);
    // The drawing opens as a map in the frame; the program is closed once it
    // stands still there, as a person would after seeing it.
    WindowInfo frame = app.WaitForTitle("Orvane", 10000);
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
    desk.WaitForStill(frame.area, 500);
    KeepShot(desk.Shot(), "import-done");
    RunResult ended = app.Close();
    EXPECT_EQ(ended.exitCode, 0) << ended.Describe();
    // The new table's system, as a statement file reads it.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + tab +
                                "\" As Plan\nPrint TableInfo(Plan, 29)\nClose Table Plan\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_NE(r.out.find("NonEarth Units \"m\""), std::string::npos) << r.Describe();
}

// Table > Import of a drawing opens the table it made, as every import
// does: once the table is saved the frame shows it as a map with the
// drawing's line.
TEST_F(ImportOnDesk, TableImportOfADrawingOpensTheTableItMade) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/plan.dxf", OneLineDrawing()));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+a"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Table menu";
    ASSERT_TRUE(desk.Key("i"));
    WindowInfo choose = desk.WaitForTitle("Import File", app.Pid());
    ASSERT_NE(choose.id, 0u) << "no Import File dialog\n" << app.Err();
    desk.WaitForStill(choose.area, 300);
    ASSERT_TRUE(desk.Type(options.workDir + "/plan.dxf"));
    ASSERT_TRUE(desk.Key("Return"));
    WindowInfo dialog = desk.WaitForTitle("DXF Import Information", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no import dialog\n" << app.Err();
    dialog = desk.Info(dialog.id);
    desk.WaitForStill(dialog.area, 250);
    desk.Click(dialog.area.x + dialog.area.w * 150 / 300, dialog.area.y + dialog.area.h * 205 / 220);
    WindowInfo save = desk.WaitForTitle("Save Imported Table As", app.Pid(), ScaledMs(10000));
    ASSERT_NE(save.id, 0u) << "no question where to save the table\n" << app.Err();
    desk.Activate(save.id);
    desk.WaitForStill(save.area, 250);
    desk.Key("Return");
    ASSERT_TRUE(
        WaitUntil([&] { return !ReadTextFile(options.workDir + "/plan.TAB").empty(); }, ScaledMs(10000)))
        << "no table made\n"
        << app.Err() << Listing(options.workDir);
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == save.id; }, ScaledMs(10000)))
        << "the save dialog stayed";
    // The table opens in a map: the drawing's line shows in the layer's red.
    frame = desk.Info(frame.id);
    auto line = [](const Image& im) { return CountColour(im, Rgb{255, 0, 0}, {}, 40); };
    Image shot = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return line(im) > 150; }, ScaledMs(15000));
    KeepShot(shot, "import-menu-done");
    EXPECT_GT(line(shot), 150) << "the imported table did not open in a map\n" << app.Err();
    RunResult ended = app.Close();
    EXPECT_EQ(ended.exitCode, 0) << ended.Describe();
}

}  // namespace
