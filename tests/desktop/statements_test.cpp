// Statement files run by the built program without a display: Print goes to
// standard output, an error to standard error with its file and line, and
// the exit status says whether the file ran.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// The text is computed in the script (6 * 7 joined to a string gives "the answer is 42"), so a
// match shows that the statements were evaluated and not merely echoed. Standard error is compared
// with the empty string, so even a stray warning fails the test.
TEST(StatementFile, PrintsToStandardOutputAndEndsWell) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                "Dim answer As Integer\n"
                                "answer = 6 * 7\n"
                                "Print \"the answer is \" & answer\n"
                                "Print \"done\"\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "the answer is 42\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "done\n")) << r.Describe();
    EXPECT_EQ(r.err, "") << r.Describe();
}

// The failing Open Table stands third in the body, after a Print and a blank line, and the header
// puts three lines before it, hence the 6 expected below. A change to the length of
// kWorkspaceHeader moves that number. The output must hold the text printed before the error but
// not the text after it, so the run has to stop at the failing statement.
TEST(StatementFile, AnErrorNamesFileAndLineAndFailsTheRun) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Print \"before\"\n"
                                    "\n"
                                    "Open Table \"no-such-table.tab\"\n"
                                    "Print \"not reached\"\n",
                                {}, "broken.kws");
    // A nonzero exit code proves a refused statement when the program did start and ended by
    // itself, so both are settled before the code is looked at.
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_FALSE(r.timedOut) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "before\n")) << r.Describe();
    EXPECT_FALSE(TextHas(r.out, "not reached")) << r.Describe();
    // Line 3 of the body is line 6 of the file.
    EXPECT_TRUE(TextHas(r.err, "broken.kws:6)")) << r.Describe();
    EXPECT_TRUE(TextHas(r.err, "no-such-table")) << r.Describe();
}

// The source is passed without kWorkspaceHeader in front. The Print must not run at all, and some
// message must appear on standard error; its wording is left open.
TEST(StatementFile, AFileWithoutItsHeaderIsRefused) {
    RunResult r = RunStatements("Print \"never\"\n", {}, "headless.kws");
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_FALSE(r.timedOut) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_FALSE(TextHas(r.out, "never")) << r.Describe();
    EXPECT_FALSE(r.err.empty()) << r.Describe();
}

TEST(StatementFile, ServerSwitchRunsTheFileHeadless) {
    RunOptions o;
    // Fills in the folders of o, so it has to come before o.workDir is used to build a path.
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/server.kws",
                              std::string(kWorkspaceHeader) + "Print \"served \" & (1 + 2)\n"));
    // The file is written by hand and started through RunProgram because the switch has to stand
    // on the command line before the path.
    RunResult r = RunProgram({"-server", o.workDir + "/server.kws"}, o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "served 3")) << r.Describe();
}

TEST(StatementFile, ReadsTheExampleTableFromACopy) {
    RunOptions o;
    PrepareRunFolders(&o);
    // The table is opened by the relative path data/towns.tab, so the copy has to lie under the
    // run's work folder before the program starts.
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), o.workDir + "/data"));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Open Table \"data/towns.tab\"\n"
                                    "Print \"rows \" & TableInfo(Towns, 8)\n"
                                    "Close Table Towns\n",
                                o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The two checks work as a pair: this one shows that the Print was reached, the next that its
    // number is not zero. The next alone would also pass on empty output.
    EXPECT_TRUE(TextHas(r.out, "rows ")) << r.Describe();
    EXPECT_FALSE(TextHas(r.out, "rows 0\n")) << r.Describe();
}

// A base closing takes its query table with it; the windows showing both go
// on being used (the sanitizer build checks that nothing reads a freed table).
TEST(StatementFile, WindowsGoOnAfterABaseClosesWithItsQueryTable) {
    // The script has two halves. The first opens two maps' worth of use on Towns and its query
    // Big, a map, two browsers and a graph, then closes Towns alone. The second opens the table
    // again, reuses the name Big, and zooms and inserts while a new browser and map are open, so
    // leftovers of the first half would be met there.
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), o.workDir + "/data"));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Open Table \"data/towns.tab\"\n"
                                    "Select * From Towns Where Population > 0 Into Big\n"
                                    "Map From Big, Towns\n"
                                    "Browse * From Big\n"
                                    "Browse * From Towns\n"
                                    "Graph Name, Population From Big\n"
                                    "Close Table Towns\n"
                                    "Print \"tables \" & NumTables()\n"
                                    // The query's browser and graph went with it.
                                    "Print \"left \" & NumWindows()\n"
                                    "Open Table \"data/towns.tab\"\n"
                                    "Select * From Towns Where Population > 0 Into Big\n"
                                    "Browse * From Big\n"
                                    "Map From Towns\n"
                                    "Set Map Zoom 50 Units \"km\"\n"
                                    "Insert Into Towns (Name, Population) Values (\"Newtown\", 10)\n"
                                    "Print \"windows \" & NumWindows()\n"
                                    "Close All\n"
                                    "Print \"done\"\n",
                                o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Zero tables means that Big went although the script closed Towns by name; zero windows means
    // that the map over both tables went too.
    EXPECT_TRUE(TextHas(r.out, "tables 0\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "left 0\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "windows ")) << r.Describe();
    // Printed after Close All, so it shows that the script got through the second half to its end.
    EXPECT_TRUE(TextHas(r.out, "done\n")) << r.Describe();
}

// Create ... Into a map window puts the object into the map's editing target,
// the cosmetic layer when no layer is editable, at the coordinates given; Set
// CoordSys Window keeps coordinates as exactly as the table would (not to the
// map's pixels).
TEST(StatementFile, ObjectsMadeIntoAMapWindowLandInItsCosmeticLayer) {
    // The point is created without naming a window and the text with Into Window, so both forms
    // are covered. The script asks the map for the name of layer 0, counts that table's rows, and
    // later selects from it under the literal name Cosmetic1.
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), o.workDir + "/data"));
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Open Table \"data/towns.tab\"\n"
                          "Map From Towns\n"
                          "Create Point (-2, 52)\n"
                          "Create Text Into Window FrontWindow() \"Towns\" (-3, 52) (0, 53)\n"
                          "Dim c As String\n"
                          "c = LayerInfo(FrontWindow(), 0, 1)\n"
                          "Print \"rows \" & TableInfo(c, 8)\n"
                          "Select * From Cosmetic1 Into Q\n"
                          "Fetch First From Q\n"
                          "Print \"point \" + ObjectGeography(Q.obj, 1) + \" \" + ObjectGeography(Q.obj, 2)\n"
                          "Print \"towns \" & TableInfo(Towns, 8)\n"
                          "Set CoordSys Window FrontWindow()\n"
                          "Dim p As Object\n"
                          "p = CreatePoint(-1.2345, 51.6789)\n"
                          "Print \"window \" + ObjectGeography(p, 1) + \" \" + ObjectGeography(p, 2)\n",
                      o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // One point and one text make two rows. The point was made first, so Fetch First reads it back
    // as -2 52, while Towns keeps its six rows because nothing was added to it.
    EXPECT_TRUE(TextHas(r.out, "rows 2\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "point -2 52\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "towns 6\n")) << r.Describe();
    // Four decimals have to survive; a coordinate snapped to the map's pixels would print
    // differently.
    EXPECT_TRUE(TextHas(r.out, "window -1.2345 51.6789\n")) << r.Describe();
}

// A new map opens on what its smallest layer holds: an empty layer (which
// counts with the whole space of its coordinate system) does not widen it,
// wherever it stands in the list; a map of the empty table alone still opens;
// of two layers with objects the smaller one's objects fill the view.
TEST(StatementFile, ANewMapOpensOnItsLayersObjectsNotOnAnEmptyLayer) {
    // The expected zooms are not written down: the script prints the zoom of Towns alone and of
    // Patch alone, and the checks compare the mixed maps with those. The line in Patch spans half
    // a degree by 0.3, so its map should open closer than that of Towns.
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), o.workDir + "/data"));
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Open Table \"data/towns.tab\"\n"
                          "Create Table Blank (Name Char(10)) File \"blank.tab\"\n"
                          "Create Map For Blank CoordSys Earth Projection 1, 104\n"
                          "Map From Towns\n"
                          "Print \"towns \" + Round(MapperInfo(FrontWindow(), 1), 1)\n"
                          "Map From Towns, Blank\n"
                          "Print \"over \" + Round(MapperInfo(FrontWindow(), 1), 1)\n"
                          "Map From Blank, Towns\n"
                          "Print \"under \" + Round(MapperInfo(FrontWindow(), 1), 1)\n"
                          "Map From Blank\n"
                          "Print \"blank \" + Round(MapperInfo(FrontWindow(), 1), 1)\n"
                          // Of two layers with objects the smaller one's decides.
                          "Create Table Patch (Name Char(10)) File \"patch.tab\"\n"
                          "Create Map For Patch CoordSys Earth Projection 1, 104\n"
                          "Set CoordSys Earth Projection 1, 104\n"
                          "Insert Into Patch (Name, Obj) Values (\"p\", CreateLine(-1, 52, -0.5, 52.3))\n"
                          "Commit Table Patch\n"
                          "Map From Patch\n"
                          "Print \"patch \" + Round(MapperInfo(FrontWindow(), 1), 1)\n"
                          "Map From Towns, Patch\n"
                          "Print \"both \" + Round(MapperInfo(FrontWindow(), 1), 1)\n",
                      o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::size_t at = r.out.find("towns ");
    ASSERT_NE(at, std::string::npos) << r.Describe();
    // Takes the number between the label and the end of its line. "towns " is six characters, so
    // with the label at 0 and the newline at 9, as in "towns 250", the length is 9 - 0 - 6 = 3 and
    // the result is "250".
    const std::string towns = r.out.substr(at + 6, r.out.find('\n', at) - at - 6);
    // With a zoom of 0 the comparisons below could agree without any map having fitted its
    // objects.
    EXPECT_NE(towns, "0") << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "over " + towns + "\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "under " + towns + "\n")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "blank ")) << r.Describe();
    // Blank alone must open at another zoom than Towns; otherwise the equal results above would
    // not show that the empty layer was left out.
    EXPECT_FALSE(TextHas(r.out, "blank " + towns + "\n")) << r.Describe();
    const std::size_t p = r.out.find("patch ");
    ASSERT_NE(p, std::string::npos) << r.Describe();
    const std::string patch = r.out.substr(p + 6, r.out.find('\n', p) - p - 6);
    // If both tables gave the same zoom, the "both" line could not tell which layer decided.
    EXPECT_NE(patch, towns) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "both " + patch + "\n")) << r.Describe();
}

// The harness itself.
TEST(Harness, StopsAChildAndSaysHowItEnded) {
    // The child sleeps far longer than the 50 ms wait, so WaitExit must report it as still
    // running. CPU time is readable until the child has ended and -1 afterwards.
    ChildSpec spec;
    spec.argv = {"sleep", "30"};
    ChildProcess child;
    std::string why;
    ASSERT_TRUE(child.Start(spec, &why)) << why;
    EXPECT_FALSE(child.WaitExit(50));
    EXPECT_GE(child.CpuTimeMs(), 0);
    child.Stop(2000);
    EXPECT_TRUE(child.Ended());
    // sleep does not catch SIGTERM, so this signal shows that Stop began with a polite request and
    // did not need SIGKILL.
    EXPECT_EQ(child.Signal(), SIGTERM);
    EXPECT_EQ(child.CpuTimeMs(), -1);
}

TEST(Harness, WhatAChildLeftRunningEndsWithIt) {
    std::string folder = NewRunFolder("left");
    ChildSpec spec;
    // The shell puts a sleep in the background, writes its process id and leaves with 3, a status
    // chosen to be told apart from a plain success. The file is written before the exit, so it can
    // be read once WaitExit returns.
    spec.argv = {"sh", "-c", "sleep 30 & echo $! > left.pid; exit 3"};
    spec.dir = folder;
    ChildProcess child;
    std::string why;
    ASSERT_TRUE(child.Start(spec, &why)) << why;
    ASSERT_TRUE(child.WaitExit(ScaledMs(5000)));
    EXPECT_EQ(child.ExitCode(), 3);
    pid_t left = static_cast<pid_t>(std::atol(ReadTextFile(folder + "/left.pid").c_str()));
    // atol gives 0 for a missing or empty file, which would otherwise send the check below to the
    // wrong process.
    ASSERT_GT(left, 0);
    // Gone, or a zombie waiting for whoever reaps orphans.
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::string stat = ReadTextFile("/proc/" + std::to_string(left) + "/stat");
            // The name in parentheses may itself hold spaces or parentheses, so the search is for
            // the last one. The state letter stands two places on: in "123 (sleep) Z 1" the
            // parenthesis is at 10 and the Z at 12.
            std::size_t close = stat.rfind(')');
            return stat.empty() ||
                   (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z');
        },
        5000));
}

// Matches the name together with its equals sign at the very start of an entry, so a longer name
// with the same beginning is passed over. A variable set to nothing gives "", which stays distinct
// from "(unset)".
std::string Var(const std::vector<std::string>& env, const std::string& name) {
    for (const std::string& e : env)
        if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
    return "(unset)";
}

// A run never reaches the user's display, bus or settings, whatever the test's own environment holds.
// Sets a variable of the test's own for the life of the guard.
struct EnvGuard {
    std::string name, before;
    // Tells a variable that was unset from one that was empty, so that the destructor can restore
    // either state.
    bool had;
    EnvGuard(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
        // Copied into a string before setenv, which may make the pointer from getenv invalid.
        if (had) before = std::getenv(n);
        setenv(n, value, 1);
    }
    ~EnvGuard() {
        if (had)
            setenv(name.c_str(), before.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

TEST(Harness, ARunHasAPrivateEnvironment) {
    // These stand in for a user's session and must be set before ProgramEnvironment is called, or
    // the checks would pass without anything having been filtered.
    EnvGuard display("DISPLAY", ":77");
    EnvGuard bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus");
    EnvGuard style("QT_STYLE_OVERRIDE", "windows");
    RunOptions o;
    PrepareRunFolders(&o);
    // An extra variable with a value is added, and one with an empty value is removed, as the HOME
    // check below expects.
    o.env = {{"ORV_EXTRA", "yes"}, {"HOME", ""}};
    std::vector<std::string> headless = ProgramEnvironment(o);
    // The same options are used a second time, now with a display and a bus address, so the
    // differences between the two lists come from these two fields.
    o.display = ":5";
    o.busAddress = "unix:path=" + o.folder + "/bus";
    std::vector<std::string> desk = ProgramEnvironment(o);

    EXPECT_EQ(Var(headless, "DISPLAY"), "(unset)");
    EXPECT_EQ(Var(headless, "QT_QPA_PLATFORM"), "offscreen");
    // rfind with position 0 returns 0 when the text starts with the prefix, so this asks for a bus
    // path inside the run's own folder even though no address was given.
    EXPECT_EQ(Var(headless, "DBUS_SESSION_BUS_ADDRESS").rfind("unix:path=" + o.folder + "/", 0), 0u);
    EXPECT_EQ(Var(headless, "XDG_CONFIG_HOME"), o.configHome);
    EXPECT_EQ(Var(headless, "ORVANE_REGISTRY"), o.registry);
    EXPECT_EQ(Var(headless, "XDG_RUNTIME_DIR").rfind(o.folder + "/", 0), 0u);
    EXPECT_EQ(Var(headless, "QT_STYLE_OVERRIDE"), "(unset)");
    EXPECT_EQ(Var(headless, "ORV_EXTRA"), "yes");
    EXPECT_EQ(Var(headless, "HOME"), "(unset)");
    EXPECT_EQ(Var(desk, "DISPLAY"), ":5");
    EXPECT_EQ(Var(desk, "QT_QPA_PLATFORM"), "xcb");
    // An address given in the options is passed on unchanged.
    EXPECT_EQ(Var(desk, "DBUS_SESSION_BUS_ADDRESS"), o.busAddress);
}

// A path that cannot be executed has to make Start itself return false with the program's name in
// the reason, not yield a child that ends at once with an exit code.
TEST(Harness, SaysWhyAProgramDidNotStart) {
    ChildSpec spec;
    spec.argv = {"/nonexistent/orvane-tool"};
    ChildProcess child;
    std::string why;
    EXPECT_FALSE(child.Start(spec, &why));
    EXPECT_TRUE(TextHas(why, "orvane-tool")) << why;
}

}  // namespace
