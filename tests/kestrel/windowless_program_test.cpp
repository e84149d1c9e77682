// A workspace saved on the desktop runs where there are no windows: under
// -server, or as a statement file without a display. The lines it holds for
// the floating windows, the statement window and the status bar find nothing
// to show or place there and the run goes on; a statement that is wrong in any
// run (a window number that names no window, a clause the window's kind does
// not take, a table that is not open) still stops it with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace {

bool WlHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// No display and no platform named: a window made by mistake would end the run.
RunResult RunWindowless(const std::string& body, bool server, const std::string& name) {
    RunOptions o;
    o.env = {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}};
    PrepareRunFolders(&o);
    const std::string path = o.workDir + "/" + name;
    if (!WriteTextFile(path, std::string(kWorkspaceHeader) + body)) return RunResult{};
    std::vector<std::string> args;
    if (server) args.push_back("-server");
    args.push_back(path);
    return RunProgram(args, o);
}

TEST(WindowlessWorkspace, TheLinesOfWindowsWithoutAPlaceRunAndTheRestFollows) {
    const struct {
        const char* what;
        const char* body;
    } cases[] = {
        // As a desktop save writes the shown message window.
        {"message window",
         "Set Window Message\n  Position (0.5, 4.2) Units \"in\"\n  Width 4.5 Units \"in\" Height 1.4 Units "
         "\"in\" \n"
         "  Font (\"Arial\",0,9,0)\nOpen Window Message\n"},
        {"message window by number", "Open Window 1003\nSet Window 1003 Front\nUpdate Window Message\n"},
        {"Info window",
         "Set Window Info\n  Position (5, 1) Units \"in\"\n  Width 3 Units \"in\" Height 2 Units \"in\" \n"
         "  Font (\"Arial\",0,9,0)\nSet Window Info ReadOnly\nOpen Window Info\n"},
        {"legend and statistics windows",
         "Set Window Legend\n  Position (5, 3) Units \"in\"\n  Width 3 Units \"in\" Height 2 Units \"in\" \n"
         "Open Window Legend\nSet Window Statistics\n  Position (5, 5) Units \"in\"\n"
         "  Width 3 Units \"in\" Height 1 Units \"in\" \nSet Window Statistics Show\nOpen Window "
         "Statistics\n"},
        {"ruler", "Open Window Ruler\nSet Window 1007 Position (1, 1) Units \"in\"\n"},
        {"statement window",
         "Set Window Kestrel\n  Position (0.2, 4) Units \"in\"\n  Width 6 Units \"in\" Height 1.5 Units "
         "\"in\" \n"
         "Open Window Kestrel\n"},
        {"closed again",
         "Close Window Message\nClose Window Info\nClose Window Legend\nClose Window Statistics\n"
         "Close Window Kestrel\nSet Window Message Hide\n"},
        {"help and status bar", "Open Window Help\nClose Window Help\nStatusBar Hide\n"},
        // A map window has its place in any run: Update Window takes the window named.
        {"a map window updated",
         "Create Table T (A Integer) File \"t.tab\"\n"
         "Create Map For T CoordSys NonEarth Units \"m\" Bounds (0, 0) (10, 10)\nMap From T\n"
         "Update Window FrontWindow()\nUpdate Window WindowID(1)\n"},
    };
    for (const auto& c : cases) {
        for (bool server : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (server ? " under -server" : " as a statement file"));
            RunResult r = RunWindowless(std::string("Print \"before\"\n") + c.body + "Print \"after\"\n",
                                        server, "saved.kws");
            EXPECT_TRUE(r.Succeeded()) << r.Describe();
            EXPECT_EQ(r.out, "before\nafter\n") << r.Describe();
            EXPECT_FALSE(WlHas(r.err, "Warning")) << r.Describe();
        }
    }
}

TEST(WindowlessWorkspace, AStatementWrongInAnyRunStillStopsIt) {
    const struct {
        const char* what;
        const char* statement;  // line 5 of the file
        const char* message;
    } cases[] = {
        {"no such window", "Open Window 4711", "There is no window with the identifier 4711."},
        {"no such window to place", "Set Window 4711 Position (1, 1) Units \"in\"",
         "There is no window with the identifier 4711."},
        {"a clause of the Info window", "Set Window Message Table Nowhere Rec 1",
         "The window cannot be opened or closed."},
        {"a title", "Set Window Statistics Title \"Figures\"", "The window cannot be opened or closed."},
        {"a size state", "Set Window Message Max", "This window cannot be minimised, maximised or restored."},
        {"a table not open", "Set Window Info Table Nowhere Rec 1", "Table Nowhere is not open."},
        {"an update of no such window", "Update Window 4711", "There is no window with the identifier 4711."},
        {"a native parent that does not exist", "Set Window Info Parent 77",
         "There is no window with the identifier hwnd=77."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = RunWindowless(
            std::string("Print \"before\"\n") + c.statement + "\nPrint \"not reached\"\n", true, "bad.kws");
        ASSERT_TRUE(r.started) << r.Describe();
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_EQ(r.out, "before\n") << r.Describe();
        EXPECT_TRUE(WlHas(r.err, std::string("bad.kws:5) ") + c.message)) << r.Describe();
        EXPECT_TRUE(WlHas(r.err, "Cannot run workspace bad.kws.")) << r.Describe();
    }
}

}  // namespace
