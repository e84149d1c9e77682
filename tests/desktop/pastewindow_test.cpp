// Edit > Paste of a window's text that another program put on the clipboard
// (any X client may own it): only what a window's text is made of runs. A
// block that would run a program, delete, write or save a file, open a
// connection, or that cannot be read, is refused whole with a box, and leaves
// everything as it was; windows copied in another Orvane paste as before, and
// the tables they open are opened read-only.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/desktop/deskpaste.h"
#include "tests/support/busrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

const char* const kWorkspaceMime = "application/x-orvane-Orvane Window Workspace";

// The clipboard block: the version word (780), the text, a NUL.
std::string WorkspaceBlock(const std::string& text) {
    return std::string("\x0c\x03", 2) + text + std::string(1, '\0');
}

std::string Quote(const std::string& path) {
    return "\"" + path + "\"";
}

bool PasteFolderEmpty(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    bool empty = true;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") empty = false;
    closedir(d);
    return empty;
}

struct HostileCase {
    const char* what;
    std::string text;
};

TEST(PasteWindowDesk, PastedWindowTextRunsOnlyWhatAWindowIsMadeOf) {
    ORV_REQUIRE_DESK_TOOLS();
    ORV_REQUIRE_BUS_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;

    RunOptions oa = DeskRunOptions(desk), ob = DeskRunOptions(desk);
    AutomationSession a(oa), b(ob);
    ASSERT_TRUE(a.Start(&why)) << why;
    ASSERT_TRUE(b.Start(&why)) << why;

    // Program B's own table in a map (with a map in front, Paste is on), and
    // a file that nothing may delete.
    const std::string victim = ob.folder + "/victim.txt";
    ASSERT_TRUE(WriteTextFile(victim, "keep me\n"));
    const std::string made = ob.folder + "/made";
    const std::string dest = ob.folder + "/dest.tab";
    MustDo(b, "Create Table Dest (Name Char (10), Pop Integer) File " + Quote(dest));
    MustDo(b, "Insert Into Dest (Name, Pop) Values (\"a\", 1)");
    MustDo(b, "Create Map For Dest CoordSys Earth Projection 1, 104");
    MustDo(b, "Commit Table Dest");
    MustDo(b, "Map From Dest");
    const std::string destMap = b.Eval("FrontWindow()").Text();

    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), ob.folder));
    const std::string spare = NewRunFolder("spare");
    const std::vector<HostileCase> cases = {
        {"a Kill", "Kill " + Quote(victim) + "\n"},
        {"a Kill after a window", "Browse * From Dest\nKill " + Quote(victim) + "\n"},
        {"a program", "Browse * From Dest\nRun Program " + Quote("touch " + made + ".prog") + "\n"},
        {"a new table file", "Create Table Made (A Integer) File " + Quote(made + ".tab") + "\n"},
        {"a saved workspace", "Browse * From Dest\nSave Workspace As " + Quote(made + ".kws") + "\n"},
        {"a table written out", "Export Dest Into " + Quote(made + ".txt") + " Type \"ASCII\"\n"},
        {"a connection",
         "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"DSN=none\")\nBrowse * From Dest\n"},
        {"a menu command", "Browse * From Dest\nRun Menu Command 102\n"},
        {"an include", "Include " + Quote(victim) + "\nBrowse * From Dest\n"},
        {"a string not closed", "Browse * From Dest\nBrowse * From \"Dest\n"},
        {"brackets that do not match", "Browse Name, (Pop From Dest\n"},
        // Refused or failing while it runs: what it opened goes again.
        {"a statement that does not read, after a window", "Browse * From Dest\nBrowse * Frm Dest\n"},
        {"a refused statement after a table and its window",
         "Open Table " + Quote(ob.folder + "/towns") +
             " As Towns Interactive\nBrowse * From Towns\n"
             "Dim s As String\ns = \"Set Ta\" + \"ble Towns FastEdit On\"\nRun Command s\n"},
        // Built while it runs: refused when the Run Command runs it.
        {"a Kill built at run time", "Dim s As String\ns = \"Ki\" + \"ll \" + Chr$(34) + " + Quote(victim) +
                                         " + Chr$(34)\nRun Command s\n"},
        // A temporary name is made as an empty file, in any folder named.
        {"temporary file names", "Dim t As String\nt = TempFileName$(" + Quote(spare + "/") +
                                     ")\nt = TempFileName$(" + Quote(spare + "/") +
                                     ")\nBrowse * From Dest\n"},
    };
    const std::string windows = b.Eval("NumWindows()").Text();
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClipboardOwner owner;
        ASSERT_TRUE(owner.Start(desk, ob.folder, kWorkspaceMime, WorkspaceBlock(c.text), &why)) << why;
        bool shown = false;
        PasteAnsweringTheBox(desk, b, &shown);
        EXPECT_TRUE(shown) << "no message box came";
        EXPECT_EQ(ReadTextFile(victim), "keep me\n");
        for (const char* ext : {".prog", ".tab", ".kws", ".txt"})
            EXPECT_FALSE(OrvTestFileExists(made + ext)) << ext;
        EXPECT_TRUE(PasteFolderEmpty(spare)) << "a temporary file was made";
        EXPECT_EQ(b.Eval("NumWindows()").Text(), windows) << "a window of the block opened";
        EXPECT_EQ(b.Eval("NumTables()").Text(), "1") << b.Program().Err();
        owner.Stop();
    }

    // Objects from outside whose arc has angles no arc has (near the end of
    // the 16-bit range), in a block without its end: the paste ends, with the
    // box that says the objects are damaged, and nothing goes in.
    {
        MustDo(b, "Browse * From Dest");
        const std::string rows = b.Eval("TableInfo(Dest, 8)").Text();
        ClipboardOwner owner;
        ASSERT_TRUE(owner.Start(desk, ob.folder, "application/x-orvane-OVma",
                                ReadTextFile(OrvTestData("interchange/fuzz/arc_angles.ovma")), &why))
            << why;
        bool shown = false;
        BusAnswer pasted = PasteAnsweringTheBox(desk, b, &shown);
        EXPECT_TRUE(pasted.ok) << pasted.Describe() << "\n" << b.Program().Err();
        EXPECT_TRUE(shown) << "no message box came";
        EXPECT_EQ(b.Eval("TableInfo(Dest, 8)").Text(), rows) << b.Program().Err();
        owner.Stop();
        MustDo(b, "Rollback Table Dest");
        MustDo(b, "Close Window FrontWindow()");
    }

    // A window's own text from outside: its table opens read-only, the window opens.
    {
        ClipboardOwner owner;
        ASSERT_TRUE(
            owner.Start(desk, ob.folder, kWorkspaceMime,
                        WorkspaceBlock("Open Table " + Quote(ob.folder + "/towns") +
                                       " As Towns Interactive\nMap From Towns\nBrowse * From Towns\n"),
                        &why))
            << why;
        MustDo(b, "Run Menu Command 204");
        EXPECT_EQ(std::stoi(b.Eval("NumWindows()").Text()), std::stoi(windows) + 2) << b.Program().Err();
        EXPECT_EQ(b.Eval("TableInfo(Towns, 6)").Text(), "T") << "the pasted text's table is not read-only";
        owner.Stop();
        MustDo(b, "Close Table Towns");
        EXPECT_EQ(b.Eval("NumWindows()").Text(), windows);
    }

    // Windows of another Orvane: each pastes whole, as the same kind of window
    // over the same tables (read-only here: an editable layer stays as it can be). A map goes by Edit > Copy;
    // the others by the text the window's data object hands out, as a program that copies them would.
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath(), oa.folder));
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), oa.folder));
    MustDo(a, "Open Table " + Quote(oa.folder + "/towns.tab") + " As Towns");
    MustDo(a, "Open Table " + Quote(oa.folder + "/features.tab") + " As Features");
    struct Genuine {
        const char* what;
        std::vector<std::string> make;
        bool byCopy;
    };
    const std::vector<Genuine> genuine = {
        {"a map with a theme, labels and a clip region",
         {"Map From Towns, Features",
          "Shade Towns With Population Ranges 0: 100000 Brush (2, 255, 0), 100000: 10000000 Brush (2, 65280, "
          "0)",
          "Set Map Layer \"Towns\" Label With Name Auto On", "Set Map Layer \"Towns\" Editable On",
          "Set Map Clipping Object CreateCircle(-1, 52, 300)"},
         true},
        {"a map of a query",
         {"Select * From Towns Where Population > 100000 Into Big NoSelect", "Map From Big"},
         true},
        {"a browser", {"Browse Name, Population From Towns"}, false},
        {"a graph", {"Graph Name, Population From Towns"}, false},
        {"a layout with a frame and a text",
         {"Layout", "Set CoordSys Layout Units \"in\"",
          "Create Frame (1, 1) (5, 5) Pen (1, 2, 0) Brush (2, 16777215, 16777215) FillFrame On",
          "Create Text \"Towns\" (1, 0.5) (5, 0.9) Font (\"Arial\", 1, 20, 0)"},
         false},
    };
    for (const Genuine& g : genuine) {
        SCOPED_TRACE(g.what);
        for (const std::string& s : g.make) MustDo(a, s);
        const std::string front = a.Eval("FrontWindow()").Text();
        const std::string kind = a.Eval("WindowInfo(FrontWindow(), 3)").Text();
        ClipboardOwner owner;
        if (g.byCopy) {
            MustDo(a, "Run Menu Command 203");
        } else {
            BusAnswer object = a.Call(a.App(), "IOrvane", "DataObject", {DbusValue::Int32(std::stoi(front))});
            ASSERT_TRUE(object.ok) << object.Describe();
            const std::string text = Unbase64(
                a.Call(object.Text(), "IDataObject", "GetData", {DbusValue::Text("Orvane Window Workspace")})
                    .Text());
            a.Call(object.Text(), "org.orvane.Runtime.Unknown", "Release");
            ASSERT_GT(text.size(), 3u);
            ASSERT_TRUE(owner.Start(desk, ob.folder, kWorkspaceMime, text, &why)) << why;
        }
        MustDo(b, "Set Window " + destMap + " Front");
        const int before = std::stoi(b.Eval("NumWindows()").Text());
        BusAnswer pasted = b.Do("Run Menu Command 204");
        EXPECT_TRUE(pasted.ok) << pasted.Describe() << "\n" << b.Program().Err();
        EXPECT_EQ(std::stoi(b.Eval("NumWindows()").Text()), before + 1) << b.Program().Err();
        EXPECT_EQ(b.Eval("WindowInfo(FrontWindow(), 3)").Text(), kind);
        if (g.byCopy)
            EXPECT_EQ(b.Eval("MapperInfo(FrontWindow(), 9)").Text(),
                      a.Eval("MapperInfo(FrontWindow(), 9)").Text())
                << "the layers differ";
        else
            owner.Stop();
        MustDo(b, "Close Window FrontWindow()");
    }
    EXPECT_EQ(b.Eval("TableInfo(Towns, 6)").Text(), "T");
    EXPECT_EQ(ReadTextFile(victim), "keep me\n");

    RunResult endB = b.Finish();
    EXPECT_TRUE(endB.Succeeded()) << endB.Describe();
    RunResult endA = a.Finish();
    EXPECT_TRUE(endA.Succeeded()) << endA.Describe();
}

}  // namespace
