// The helper libraries' dialogs in the shown program: the open-file dialog a
// compiled program calls through its declared function (previewdlg.dll),
// with a filter and a multiple choice written with a separator of its own;
// the folder selection dialog (libovseldir.so) that Options > Preferences >
// Folders opens for a row.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// The dialog record as a program declares it, and two calls: several files,
// then one that the user cancels. Each answer and file text goes into T.
std::string PickListing(const std::string& folder) {
    const std::string spaces(260, ' ');
    std::string insert =
        "  stmt Run Command {\"Insert Into T (A) Values (\" 34 fn:39/1 & g:r & \":\" & g:d[8] & 34 fn:39/1 & "
        "\")\" &}\n";
    return "version 780\n"
           "struct ofn\n"
           "  member integer size\n  member integer owner\n  member integer instance\n"
           "  member string filter\n  member string customFilter\n  member integer maxCustFilter\n"
           "  member integer filterIndex\n  member string file\n  member integer maxFile\n"
           "  member string fileTitle\n  member integer maxFileTitle\n  member string initialDir\n"
           "  member string title\n  member integer flags\n  member smallint fileOffset\n"
           "  member smallint fileExtension\n  member string defExt\n  member integer custData\n"
           "  member integer hook\n  member string templateName\n"
           "end\n"
           "global struct d struct ofn\n"
           "global integer r\n"
           "library \"previewdlg.dll\"\n  function GetOpenFileNameKS\nend\n"
           "proc Main\n"
           "  assign g:d[4] {\"Texts+*.txt+All files+*.*++\"}\n"
           "  assign g:d[8] {\"" +
           spaces +
           "\"}\n"
           "  assign g:d[9] {260}\n"
           "  assign g:d[12] {\"" +
           folder +
           "\"}\n"
           "  assign g:d[13] {\"Pick texts\"}\n"
           // Explorer style, the files must exist, several may be chosen.
           "  assign g:d[14] {528896}\n"
           "  assign g:r {&g:d \"+\" lcall:0/0/2/3/struct.string}\n" +
           insert +
           "  assign g:d[4] {\"Texts+*.txt++\"}\n"
           "  assign g:d[8] {\"" +
           spaces +
           "\"}\n"
           "  assign g:d[13] {\"Pick one\"}\n"
           "  assign g:r {&g:d \"+\" lcall:0/0/2/3/struct.string}\n" +
           insert + "  stmt Run Command {\"Commit Table T\"}\nend\n";
}

bool AssembleProgram(const std::string& folder, const std::string& name, const std::string& listing) {
    if (!WriteTextFile(folder + "/" + name + ".lst", listing)) return false;
    const std::string program = OrvProgramPath();
    ChildSpec spec;
    spec.argv = {program.substr(0, program.rfind('/')) + "/ksxasm", folder + "/" + name + ".lst",
                 folder + "/" + name + ".ksx"};
    ChildProcess assembler;
    std::string why;
    return assembler.Start(spec, &why) && assembler.WaitExit(ScaledMs(10000)) && assembler.ExitCode() == 0;
}

}  // namespace

TEST(HelperDialogsDesk, AProgramsDeclaredOpenDialogTakesItsSeparatorBothWays) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string work = o.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/one.txt", "1"));
    ASSERT_TRUE(WriteTextFile(work + "/two.txt", "2"));
    ASSERT_TRUE(AssembleProgram(work, "pick", PickListing(work)));
    ASSERT_TRUE(WriteTextFile(work + "/pick.kws",
                              std::string(kWorkspaceHeader) + "Create Table T (A Char (250)) File \"" + work +
                                  "/t.tab\"\nRun Application \"" + work + "/pick.ksx\"\n"));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {work + "/pick.kws"}, o, &why)) << why;
    WindowInfo several = app.WaitForTitle("Pick texts");
    ASSERT_NE(several.id, 0u) << app.Err();
    desk.Activate(several.id);
    desk.WaitForStill(desk.Info(several.id).area);
    ASSERT_TRUE(desk.Type("\"one.txt\" \"two.txt\""));
    desk.Key("Return");
    WindowInfo one = app.WaitForTitle("Pick one");
    ASSERT_NE(one.id, 0u) << app.Err();
    desk.Activate(one.id);
    desk.WaitForStill(desk.Info(one.id).area);
    desk.Key("Escape");
    const std::string data = work + "/t.dat";
    ASSERT_TRUE(WaitUntil([&] { return TextHas(ReadTextFile(data), "0:"); }, ScaledMs(15000)))
        << ReadTextFile(data) << app.Err();
    // The folder, then each name, joined by the program's separator.
    EXPECT_TRUE(TextHas(ReadTextFile(data), "1:" + work + "+one.txt+two.txt")) << ReadTextFile(data);
    // A cancelled dialog leaves the buffer as it was and answers 0.
    EXPECT_FALSE(TextHas(ReadTextFile(data), "0:/")) << ReadTextFile(data);
}

// The folders page opens the folder selection dialog on the row's folder (for
// a fresh user, the program's own); a step up the tree and OK put the parent
// folder into the row, and the page's OK keeps it.
class FolderSelectionDesk : public DeskCase {};

TEST_F(FolderSelectionDesk, TheFoldersPageChoosesARowsFolderInTheTree) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/folders.kws",
                              std::string(kWorkspaceHeader) + "Run Menu Command 214\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"folders.kws"});
    ASSERT_NE(frame.id, 0u);
    WindowInfo page = desk.WaitForTitle("Folders", app.Pid(), ScaledMs(15000));
    ASSERT_NE(page.id, 0u) << "no folders page\n" << app.Err();
    desk.WaitForStill(page.area, 200);
    desk.Activate(page.id);
    // The first row (Tables) of the list, in the page's 300 by 206 units.
    page = desk.Info(page.id);
    desk.DoubleClick(page.area.x + page.area.w * 100 / 300, page.area.y + page.area.h * 24 / 206);
    WindowInfo chooser = desk.WaitForTitle("Choose Folder", app.Pid(), ScaledMs(15000));
    ASSERT_NE(chooser.id, 0u) << "no folder selection dialog\n" << app.Err();
    KeepShot(desk.WaitForStill(desk.Info(chooser.id).area, 200), "folder-selection");
    chooser = desk.Info(chooser.id);
    const Rect outer = chooser.frame.Empty() ? chooser.area : chooser.frame;
    EXPECT_TRUE(outer.x >= 0 && outer.y >= 0 && outer.Right() <= desk.Screen().w &&
                outer.Bottom() <= desk.Screen().h)
        << "the dialog at " << outer.Describe() << " leaves the screen";
    desk.Activate(chooser.id);
    WaitUntil([&] { return desk.FocusWindow() == chooser.id; }, ScaledMs(3000));
    // The tree stands on the program's folder: one step up is its parent.
    ASSERT_TRUE(desk.Key("Left"));
    desk.WaitForStill(desk.Info(chooser.id).area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == chooser.id; }, ScaledMs(10000)))
        << app.Err();
    desk.Activate(page.id);
    WaitUntil([&] { return desk.FocusWindow() == page.id; }, ScaledMs(3000));
    desk.WaitForStill(desk.Info(page.id).area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == page.id; }, ScaledMs(10000)))
        << app.Err();
    RunResult ran = app.Close();
    EXPECT_FALSE(ran.timedOut) << ran.Describe();
    const std::string program = OrvProgramPath();
    const std::string bin = program.substr(0, program.rfind('/'));
    const std::string parent = bin.substr(0, bin.rfind('/'));
    std::ifstream in(options.folder + "/config/orvane/orvane.prf", std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find(parent + std::string(1, '\0')), std::string::npos)
        << "the tables folder is not " << parent << " (" << stored.size() << " bytes)\n"
        << ran.Describe();
}
