// Importing the national agency's topographic GML on the desktop: a GML file
// named on the command line opens the GML import dialog with the file's
// tables; OK and the table's name make the table, which opens as a map whose
// areas have the colours of their feature codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/gmlbridge/osgbfixture.h"
#include "tests/support/deskcase.h"
#include "tests/support/xdesk.h"

namespace {

std::string GmlFolderListing(const std::string& folder) {
    std::string names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names += e.path().filename().string() + "\n";
    return names;
}

// A file of three tables: an area, a line of the points given and a spot height.
std::string ThreeTableFile(const std::string& linePoints) {
    return osgbfixture::Header() + osgbfixture::Area("1000000000000001", "Building", 530000, 180000, 100) +
           osgbfixture::Line("1000000000000002", "Building", linePoints) +
           osgbfixture::Point("1000000000000003", "Terrain And Height", "Spot Height", "530050,180050") +
           osgbfixture::Footer();
}

class GmlImportOnDesk : public DeskCase {
  protected:
    // The program on `files` and its GML import dialog (a fatal failure when
    // either does not come).
    void LaunchOnGml(DeskProgram& app, const std::vector<std::string>& files, WindowInfo* dialog) {
        std::string why;
        ASSERT_TRUE(desk.Launch(&app, files, options, &why)) << why;
        *dialog = desk.WaitForTitle("GML Import", app.Pid());
        ASSERT_NE(dialog->id, 0u) << "no GML import dialog\n" << app.Err();
    }
    // Return (OK, the default button) in a dialog, which goes.
    void PressOk(const WindowInfo& dialog) {
        desk.Activate(dialog.id);
        desk.Key("Return");
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, 5000));
    }
    // The program's box over the frame, kept as the shot `shot` and answered
    // with Return (its only answer, or OK); `missing` says what it is when it
    // does not come.
    void AnswerBox(DeskProgram& app, const WindowInfo& frame, const char* missing, const std::string& shot) {
        const long pid = app.Pid();
        WindowInfo box = desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.pid == pid && w.viewable && !w.overrideRedirect && w.id != frame.id &&
                       w.area.w < frame.area.w / 2;
            },
            ScaledMs(15000));
        ASSERT_NE(box.id, 0u) << missing << "\n" << app.Err();
        KeepShot(desk.WaitForStill(desk.Info(box.id).area, 200), shot);
        desk.Activate(box.id);
        WaitUntil([&] { return desk.FocusWindow() == box.id; }, ScaledMs(3000));
        desk.Key("Return");
        ASSERT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, ScaledMs(10000)));
    }
};

// Answers the folder chooser of an every-table import with the folder it starts on.
::testing::AssertionResult GmlAcceptFolder(XDesk& desk, DeskProgram& app) {
    WindowInfo chooser = desk.WaitForTitle("Choose Folder", app.Pid(), ScaledMs(15000));
    if (chooser.id == 0) return ::testing::AssertionFailure() << "no folder chooser\n" << app.Err();
    desk.Activate(chooser.id);
    WaitUntil([&] { return desk.FocusWindow() == chooser.id; }, ScaledMs(3000));
    desk.WaitForStill(desk.Info(chooser.id).area, 200);
    desk.Key("Return");
    if (!desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == chooser.id; }, ScaledMs(10000)))
        return ::testing::AssertionFailure() << "the folder chooser stayed\n" << app.Err();
    return ::testing::AssertionSuccess();
}

TEST_F(GmlImportOnDesk, TheChosenTableIsImportedAndShownWithItsStyles) {
    // Two buildings, one with a hole: one table in the file.
    const std::string file =
        osgbfixture::Header() +
        osgbfixture::Area("1000000000000001", "Building", 530000, 180000, 100, "gml:innerBoundaryIs") +
        osgbfixture::Area("1000000000000002", "Building", 530150, 180000, 60) + osgbfixture::Footer();
    ASSERT_TRUE(WriteTextFile(options.workDir + "/blocks.gml", file));
    DeskProgram app;
    WindowInfo dialog;
    ASSERT_NO_FATAL_FAILURE(LaunchOnGml(app, {options.workDir + "/blocks.gml"}, &dialog));
    KeepShot(desk.WaitForStill(dialog.area, 250), "gml-import-dialog");
    // The one table is selected; OK is the default button.
    ASSERT_NO_FATAL_FAILURE(PressOk(dialog));
    WindowInfo save = desk.WaitForTitle("Save Imported Table As", app.Pid(), 5000);
    ASSERT_NE(save.id, 0u) << "no question where to save the table\n" << app.Err();
    desk.Activate(save.id);
    desk.Key("Return");
    // The name offered: the file's, "_", the table's, as a table definition.
    const std::string tab = options.workDir + "/blocks_TopographicArea.TAB";
    ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(tab).empty(); }, ScaledMs(10000)))
        << "no table made\n"
        << app.Err() << GmlFolderListing(options.workDir);
    WindowInfo frame = app.WaitForTitle("Orvane", 10000);
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
    // The buildings' brush (the style of their feature code) fills the map.
    const Rgb building{255, 204, 153};
    ASSERT_TRUE(
        WaitUntil([&] { return CountColour(desk.Shot(), building, frame.area, 2) > 500; }, ScaledMs(10000)))
        << "the map shows no building fill\n"
        << app.Err();
    KeepShot(desk.WaitForStill(frame.area, 500), "gml-import-map");
    RunResult ended = app.Close();
    EXPECT_EQ(ended.exitCode, 0) << ended.Describe();
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + tab +
                                "\" As B\nFetch First From B\nPrint B.TOID + \"|\" + ObjectInfo(B.Obj, 21)\n"
                                "Fetch Next From B\nPrint B.TOID + \"|\" + ObjectInfo(B.Obj, 21)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_NE(r.out.find("1000000000000001|2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1000000000000002|1"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// The files of the import's table, and spare files of any table.
int TableFilesIn(const std::string& dir) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename();
        if (name.rfind("many.", 0) == 0 || name.find('~') != std::string::npos) ++n;
    }
    return n;
}

TEST_F(GmlImportOnDesk, EscapeStopsTheImportAndLeavesNoTable) {
    std::string why;
    // Enough areas that reading them takes some seconds.
    std::string file = osgbfixture::Header();
    const std::string one = osgbfixture::Area("1000000000000001", "Building", 530000, 180000, 50);
    file.reserve(one.size() * 150000 + 1000);
    for (int i = 0; i < 150000; ++i) file += one;
    file += osgbfixture::Footer();
    ASSERT_TRUE(WriteTextFile(options.workDir + "/big.gml", file));
    file.clear();
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/import.kws",
                      std::string(kWorkspaceHeader) +
                          "Import \"big.gml\" Type \"GML\" Layer \"TopographicArea\" Into \"many.tab\"\n"
                          "Print \"imported\"\n"));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {"import.kws"}, options, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << app.Err();
    const long pid = app.Pid();
    WindowInfo box = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == pid && w.id != frame.id && !w.overrideRedirect && w.area.w < frame.area.w / 2;
        },
        20000);
    ASSERT_NE(box.id, 0u) << "no progress box\n" << app.Err();
    KeepShot(desk.Shot(), "gml-import-progress");
    box = desk.Info(box.id);
    ASSERT_TRUE(box.id != 0 && box.viewable) << "the import ended before Esc could be pressed\n" << app.Err();
    desk.Activate(box.id);
    desk.Key("Escape");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, 20000))
        << "the progress box stayed\n"
        << app.Err();
    // The stop is reported, and nothing of the table is left.
    WindowInfo note = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.pid == pid && w.id != frame.id && w.id != box.id; }, 20000);
    EXPECT_NE(note.id, 0u) << "the stopped import was not reported\n" << app.Err();
    KeepShot(desk.Shot(), "gml-import-stopped");
    EXPECT_EQ(TableFilesIn(options.workDir), 0);
    EXPECT_EQ(app.Out().find("imported"), std::string::npos) << app.Out();
    app.Close();
}

}  // namespace

namespace {

TEST_F(GmlImportOnDesk, AllTablesWithTheCurrentStyles) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/three.gml", ThreeTableFile("530000,180000 530100,180050")));
    DeskProgram app;
    WindowInfo dialog;
    ASSERT_NO_FATAL_FAILURE(LaunchOnGml(app, {options.workDir + "/three.gml"}, &dialog));
    Image before = desk.WaitForStill(dialog.area, 250);
    KeepShot(before, "gml-import-three");
    // "Current styles" is the second of the two choices under the list (the
    // dialog is laid out in units of 240 by 170); the entry for every table
    // is chosen already.
    dialog = desk.Info(dialog.id);
    desk.Click(dialog.area.x + dialog.area.w * 40 / 240, dialog.area.y + dialog.area.h * 133 / 170);
    desk.WaitForPicture(
        dialog.area, [&](const Image& now) { return CountDiffering(before, now) > 10; }, 5000);
    KeepShot(desk.WaitForStill(dialog.area, 250), "gml-import-current-styles");
    ASSERT_NO_FATAL_FAILURE(PressOk(dialog));
    // The folder for the tables: the chooser starts on the file's own.
    ASSERT_TRUE(GmlAcceptFolder(desk, app));
    for (const char* table : {"TopographicArea", "TopographicLine", "TopographicPoint"}) {
        const std::string tab = options.workDir + "/three_" + table + ".TAB";
        ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(tab).empty(); }, ScaledMs(10000)))
            << table << " not made\n"
            << app.Err() << GmlFolderListing(options.workDir);
    }
    WindowInfo frame = app.WaitForTitle("Orvane", 10000);
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
    desk.WaitForStill(frame.area, 500);
    RunResult ended = app.Close();
    EXPECT_EQ(ended.exitCode, 0) << ended.Describe();
    // The area has the program's current brush, not its feature code's.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Open Table \"three_TopographicArea.TAB\" As A\n"
                                    "Fetch First From A\nPrint ObjectInfo(A.Obj, 3)\n",
                                options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out.find("16764057"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// Whether the radio button whose circle is centred `unitsDown` units below the
// dialog's top (the dialog is 240 by 170 units; the circles stand 11 units
// in) shows its dot: its centre is dark.
bool RadioChecked(const Image& dialog, int unitsDown) {
    const int cx = dialog.width * 11 / 240, cy = dialog.height * unitsDown / 170;
    long dark = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) {
            const Rgb c = dialog.At(x, y);
            if (c.r < 128 && c.g < 128 && c.b < 128) ++dark;
        }
    return dark >= 10;
}

TEST_F(GmlImportOnDesk, TheStyleChoiceIsRememberedForTheNextFile) {
    for (const char* name : {"first", "second"})
        ASSERT_TRUE(WriteTextFile(options.workDir + "/" + name + ".gml",
                                  osgbfixture::Header() +
                                      osgbfixture::Area("1000000000000001", "Building", 530000, 180000, 100) +
                                      osgbfixture::Footer()));
    DeskProgram app;
    WindowInfo dialog;
    ASSERT_NO_FATAL_FAILURE(
        LaunchOnGml(app, {options.workDir + "/first.gml", options.workDir + "/second.gml"}, &dialog));
    Image first = desk.WaitForStill(dialog.area, 250);
    EXPECT_TRUE(RadioChecked(first, 121));
    EXPECT_FALSE(RadioChecked(first, 133));
    dialog = desk.Info(dialog.id);
    desk.Click(dialog.area.x + dialog.area.w * 40 / 240, dialog.area.y + dialog.area.h * 133 / 170);
    Image chosen = desk.WaitForPicture(
        dialog.area, [&](const Image& now) { return RadioChecked(now, 133); }, 5000);
    ASSERT_TRUE(RadioChecked(chosen, 133)) << "the second choice did not take the click";
    ASSERT_NO_FATAL_FAILURE(PressOk(dialog));
    WindowInfo save = desk.WaitForTitle("Save Imported Table As", app.Pid(), 5000);
    ASSERT_NE(save.id, 0u) << app.Err();
    desk.Activate(save.id);
    desk.Key("Return");
    // The second file's dialog starts from the choice made for the first.
    WindowInfo next = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == app.Pid() && w.title == "GML Import" && w.id != dialog.id;
        },
        15000);
    ASSERT_NE(next.id, 0u) << "no dialog for the second file\n" << app.Err();
    Image second = desk.WaitForStill(next.area, 250);
    KeepShot(second, "gml-import-remembered");
    EXPECT_TRUE(RadioChecked(second, 133));
    EXPECT_FALSE(RadioChecked(second, 121));
    desk.Activate(next.id);
    desk.Key("Escape");
    app.Close();
}

}  // namespace

namespace {

// Every table into a folder where one of them stands already: a table in use
// (a read-only file cannot be replaced) stops the import before any table is
// made; one that is free is replaced once the user agrees.
TEST_F(GmlImportOnDesk, ExistingTablesAreReplacedOnlyWhenFree) {
    struct Case {
        const char* name;
        bool readOnly;
    };
    for (const Case& k : {Case{"in use", true}, Case{"free", false}}) {
        SCOPED_TRACE(k.name);
        const std::string dir = options.workDir + "/" + (k.readOnly ? "held" : "free");
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(WriteTextFile(dir + "/three.gml", ThreeTableFile("530000,180000 530100,180050")));
        const std::string stale = dir + "/three_TopographicLine.TAB",
                          area = dir + "/three_TopographicArea.TAB";
        ASSERT_TRUE(WriteTextFile(stale, "stale\n"));
        if (k.readOnly)
            std::filesystem::permissions(stale, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
        DeskProgram app;
        WindowInfo dialog;
        ASSERT_NO_FATAL_FAILURE(LaunchOnGml(app, {dir + "/three.gml"}, &dialog));
        desk.WaitForStill(dialog.area, 250);
        ASSERT_NO_FATAL_FAILURE(PressOk(dialog));
        ASSERT_TRUE(GmlAcceptFolder(desk, app));
        WindowInfo frame = app.WaitForTitle("Orvane", ScaledMs(10000));
        ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
        // The warning (the table is in use) or the question (replace it?).
        ASSERT_NO_FATAL_FAILURE(AnswerBox(app, frame, "the existing table was not told",
                                          k.readOnly ? "gml-import-in-use" : "gml-import-replace"));
        if (k.readOnly) {
            desk.WaitForStill(frame.area, 500);
            EXPECT_TRUE(ReadTextFile(area).empty()) << "a table was made\n" << GmlFolderListing(dir);
            EXPECT_EQ(ReadTextFile(stale), "stale\n");
        } else {
            for (const char* table : {"TopographicArea", "TopographicLine", "TopographicPoint"}) {
                const std::string tab = dir + "/three_" + table + ".TAB";
                EXPECT_TRUE(WaitUntil(
                    [&] {
                        const std::string text = ReadTextFile(tab);
                        return !text.empty() && text != "stale\n";
                    },
                    ScaledMs(10000)))
                    << table << " not made\n"
                    << app.Err() << GmlFolderListing(dir);
            }
        }
        RunResult ended = app.Close();
        EXPECT_EQ(ended.exitCode, 0) << ended.Describe();
    }
}

}  // namespace

namespace {

// Every table of a file one table of which holds a feature that cannot be
// read (a line of one point): the other tables are made and shown as maps,
// and one box at the end names the table that was not made.
TEST_F(GmlImportOnDesk, AllTablesGoOnPastATableThatFails) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/three.gml", ThreeTableFile("530000,180000")));
    DeskProgram app;
    WindowInfo dialog;
    ASSERT_NO_FATAL_FAILURE(LaunchOnGml(app, {options.workDir + "/three.gml"}, &dialog));
    desk.WaitForStill(dialog.area, 250);
    // The entry for every table is chosen already.
    ASSERT_NO_FATAL_FAILURE(PressOk(dialog));
    ASSERT_TRUE(GmlAcceptFolder(desk, app));
    // The table after the one that fails is made too.
    for (const char* table : {"TopographicArea", "TopographicPoint"}) {
        const std::string tab = options.workDir + "/three_" + table + ".TAB";
        ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(tab).empty(); }, ScaledMs(10000)))
            << table << " not made\n"
            << app.Err() << GmlFolderListing(options.workDir);
    }
    WindowInfo frame = app.WaitForTitle("Orvane", ScaledMs(10000));
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
    ASSERT_NO_FATAL_FAILURE(
        AnswerBox(app, frame, "the table that failed was not told", "gml-import-one-failed"));
    // The tables made are shown: the spot height's red symbol on the last map.
    const Rgb spot{255, 0, 0};
    EXPECT_TRUE(
        WaitUntil([&] { return CountColour(desk.Shot(), spot, frame.area, 2) > 20; }, ScaledMs(10000)))
        << "the tables made are not shown\n"
        << app.Err();
    KeepShot(desk.WaitForStill(frame.area, 500), "gml-import-some-shown");
    EXPECT_TRUE(ReadTextFile(options.workDir + "/three_TopographicLine.TAB").empty())
        << GmlFolderListing(options.workDir);
    RunResult ended = app.Close();
    EXPECT_EQ(ended.exitCode, 0) << ended.Describe();
}

}  // namespace
