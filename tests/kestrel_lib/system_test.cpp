// System, session, program, file and folder functions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "coordsys/sessioncs.h"
#include "core/apprec.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "kestrel_lib/builtins.h"
#include "kestrel_lib/hooks.h"
#include "tests/kestrel_lib/fntest.h"
#include "tests/support/testsupport.h"

TEST(SystemFunctions, SystemInfo) {
    struct Case {
        int attr;
        const char* expected;
    };
    // Attributes 0 and 18 are refused with error 644 on argument 1. Logical answers read as "T" or
    // "F".
    const Case cases[] = {{1, "1"},  {3, "780"}, {4, "T"},    {5, "WindowsLatin1"}, {6, "F"},
                          {12, "F"}, {14, "2"},  {16, "200"}, {0, "!644:1"},        {18, "!644:1"}};
    for (const Case& c : cases) {
        FnOutcome r = CallFn("SystemInfo", {S(c.attr)});
        std::string got = r.ok ? r.Text() : "!" + r.error;
        EXPECT_EQ(got, c.expected) << c.attr;
    }
    // Attribute 2 follows the syntax version of the running source.
    std::int16_t saved = SyntaxVersion();
    SetSyntaxVersion(450);
    FnOutcome v = CallFn("SystemInfo", {S(2)});
    // The version is put back before the check, so a failed comparison cannot leave 450 in force.
    SetSyntaxVersion(saved);
    EXPECT_EQ(v.Text(), "450");
}

TEST(SystemFunctions, ErrorsOfThePreviousStatement) {
    FnOutcome none = CallFn("Error$", {});
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.Text(), "");
    // Err and Error$ read the queue as the function finds it: call directly.
    ErrClear();
    ReportError(kSevError, 644, "Abs", "1");
    ValueCell stack[2]{};
    // Neither function takes arguments, so the stack starts empty with top at its first cell, and
    // each result is expected in stack[0].
    ValueCell* top = stack;
    ASSERT_TRUE(BuiltinCall(BuiltinLookup("Err", 9999), &top));
    EXPECT_EQ(stack[0].shrt, 644);
    // Err has not emptied the queue: Error$ still finds the same entry and names the function that
    // was reported with it.
    ASSERT_TRUE(BuiltinCall(BuiltinLookup("Error$", 9999), &top));
    EXPECT_NE(std::string(ValueText(&stack[0])).find("Abs"), std::string::npos);
    // Error$ leaves a text in the cell, which the caller has to release. The small integer from
    // Err needed no such step.
    FreeValue(&stack[0]);
    ErrClear();
}

TEST(SystemFunctions, CommandInfoSlots) {
    // The interpreter answers the slots through the library's hook (its side
    // is tested in tests/kestrel/cmdinfo_test.cpp).
    KestrelLibHooks hooks{};
    // Returning 0 tells the library that the slot has no answer. The script then sees error 644 on
    // argument 1, as the call with slot 6 shows.
    hooks.commandInfo = [](ValueCell* cell, int slot) -> Flag16 {
        if (slot != 5) return 0;
        return MakeValue(cell, kValInteger, 42);
    };
    KestrelLibSetHooks(&hooks);
    FnOutcome r = CallFn("CommandInfo", {S(5)});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.Text(), "42");
    FnOutcome unset = CallFn("CommandInfo", {S(6)});
    EXPECT_FALSE(unset.ok);
    EXPECT_EQ(unset.error, "644:1");
    // The hooks record is a local of this test, so it is withdrawn before it goes out of scope.
    KestrelLibSetHooks(nullptr);
}

TEST(SystemFunctions, AskCutsLongPrompts) {
    FrameBoxLogReset();
    // The prepared answer is the position of the chosen button: 0 stands for the OK text and makes
    // Ask return true, 1 stands for the cancel text and makes it return false.
    FrameSetQuestionAnswer(0);
    std::string prompt(400, 'p');
    FnOutcome r = CallFn("Ask", {T(prompt.c_str()), T("OK"), T("Cancel")});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.result.type, kValLogical);
    EXPECT_EQ(r.result.logical, 1);
    // A prompt of 400 characters reaches the box with 299, and the call still succeeds.
    EXPECT_EQ(std::strlen(FrameBoxLog()->lastText), 299u);
    FrameSetQuestionAnswer(1);
    FnOutcome no = CallFn("Ask", {T("Sure?"), T("Yes"), T("No")});
    EXPECT_EQ(no.result.logical, 0);
    FnOutcome bad = CallFn("Ask", {T("Sure?"), N(1), T("No")});
    EXPECT_EQ(bad.error, "305:2");
}

TEST(SystemFunctions, UnitNamesAndSessionUnits) {
    // An unknown unit name is an error, not an empty text.
    FnOutcome unknown = CallFn("UnitAbbr$", {T("parsec")});
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.errorId, 606);
    FnOutcome km = CallFn("UnitName$", {T("km")});
    EXPECT_EQ(km.Text(), "kilometres");
    FnOutcome sqm = CallFn("UnitAbbr$", {T("sq m")});
    EXPECT_EQ(sqm.Text(), "sq m");
    // While a program runs its own units apply; the session's stay.
    std::int16_t sessionDistance = GetCurrentUnits(kUnitKindDistance);
    AppRec app{};
    // The program takes over the session's settings before it is made the running one, so it
    // starts from the same units.
    AppInheritSessionCoordSys(&app);
    SetRunningApp(&app);
    // With a program running this changes the program's own distance unit only. Once no program
    // runs, the read below finds the session's value as it was saved above.
    SetCurrentUnits(kUnitKindDistance, 1);
    EXPECT_EQ(GetCurrentUnits(kUnitKindDistance), 1);
    // The record lives on this test's stack and must not stay registered after the test ends.
    SetRunningApp(nullptr);
    EXPECT_EQ(GetCurrentUnits(kUnitKindDistance), sessionDistance);
    // A kind that is not known comes back unchanged instead of raising an error.
    EXPECT_EQ(GetCurrentUnits(7), 7);
    FnOutcome bad = CallFn("SessionInfo", {S(9)});
    EXPECT_EQ(bad.error, "644:1");
}

TEST(FileFunctions, PathSplitting) {
    struct Case {
        const char* name;
        const char* path;
        int version;
        const char* expected;
    };
    const Case cases[] = {
        {"PathToDirectory$", "C:\\data\\roads.tab", 9999, "C:\\data\\"},
        {"PathToDirectory$", "C:\\data\\roads.tab", 299, "C:\\data"},
        {"PathToDirectory$", "C:\\", 9999, "C:\\"},
        {"PathToDirectory$", "C:\\", 299, "C:\\"},
        {"PathToDirectory$", "/home/u/maps/roads.tab", 9999, "/home/u/maps/"},
        {"PathToDirectory$", "roads.tab", 9999, ""},
        {"PathToFileName$", "C:\\data\\roads.tab", 9999, "roads.tab"},
        {"PathToFileName$", "/home/u/maps/", 9999, ""},
        {"PathToTableName$", "/home/u/maps/my roads.tab", 9999, "my_roads"},
    };
    for (const Case& c : cases) {
        std::int16_t saved = SyntaxVersion();
        SetSyntaxVersion(static_cast<std::int16_t>(c.version));
        FnOutcome r = CallFn(c.name, {T(c.path)});
        // Restoring the version comes before the ASSERT, which would leave the test at once and
        // skip it.
        SetSyntaxVersion(saved);
        ASSERT_TRUE(r.ok) << c.name << " " << r.error;
        EXPECT_EQ(r.Text(), c.expected) << c.name << "(" << c.path << ") v" << c.version;
    }
    FnOutcome bad = CallFn("PathToFileName$", {N(3)});
    EXPECT_EQ(bad.error, "305:1");
}

TEST(FileFunctions, ExistenceAndTemporaryNames) {
    std::string file = OrvTestTempDir() + "/exists.txt";
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before FileExists looks for it.
    std::ofstream(file) << "x";
    FnOutcome yes = CallFn("FileExists", {T(file.c_str())});
    ASSERT_TRUE(yes.ok);
    EXPECT_EQ(yes.result.logical, 1);
    FnOutcome no = CallFn("FileExists", {T((OrvTestTempDir() + "/missing.txt").c_str())});
    EXPECT_EQ(no.result.logical, 0);

    FnOutcome t1 = CallFn("TempFileName$", {T(OrvTestTempDir().c_str())});
    ASSERT_TRUE(t1.ok) << t1.error;
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // name begins with the folder.
    EXPECT_EQ(t1.Text().rfind(OrvTestTempDir(), 0), 0u) << t1.Text();
    EXPECT_NE(t1.Text().find("~MAP"), std::string::npos);
    FnOutcome t2 = CallFn("TempFileName$", {T(OrvTestTempDir().c_str())});
    // Two calls in a row must differ, although this test never creates a file under the first
    // name.
    EXPECT_NE(t1.Text(), t2.Text());
    // An empty folder is accepted, while a folder that does not exist fails with 643.
    FnOutcome tmp = CallFn("TempFileName$", {T("")});
    EXPECT_TRUE(tmp.ok) << tmp.error;
    FnOutcome badFolder = CallFn("TempFileName$", {T("/no/such/folder")});
    EXPECT_FALSE(badFolder.ok);
    EXPECT_EQ(badFolder.errorId, 643);
}

// No program is set as running here, so file number 1 has no owner in which it could be open.
TEST(FileFunctions, OpenFilesNeedARunningProgram) {
    for (const char* name : {"EOF", "Seek", "LOF"}) {
        FnOutcome r = CallFn(name, {I(1)});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorId, 592) << name;
    }
}

TEST(FileFunctions, Folders) {
    FnOutcome program = CallFn("ProgramDirectory$", {});
    ASSERT_TRUE(program.ok);
    EXPECT_FALSE(program.Text().empty());
    EXPECT_EQ(program.Text().back(), '/');
    FnOutcome app = CallFn("ApplicationDirectory$", {});
    ASSERT_TRUE(app.ok);
    // Outside a program the answer is an empty text and still a success.
    EXPECT_EQ(app.Text(), "");
    AppRec rec{};
    // The program's folder is the part of its path up to and including the last slash.
    std::strcpy(rec.programPath, "/opt/maps/tools/tool.kbx");
    SetRunningApp(&rec);
    FnOutcome inApp = CallFn("ApplicationDirectory$", {});
    // The record is local, so it is unregistered before the test goes on to its checks.
    SetRunningApp(nullptr);
    EXPECT_EQ(inApp.Text(), "/opt/maps/tools/");
    // The version folder does not exist in the test's configuration folder.
    FnOutcome missing = CallFn("GetFolderPath$", {I(-1)});
    ASSERT_TRUE(missing.ok);
    // A folder that is not there gives empty text and no error, so a script has to test for the
    // empty result.
    EXPECT_EQ(missing.Text(), "");
    FnOutcome slot = CallFn("LocateFile$", {I(11)});
    EXPECT_EQ(slot.error, "644:1");
    // Three arguments are acceptable and the third has the wrong type, so the error must carry the
    // number 3.
    FnOutcome dlg = CallFn("FileOpenDlg", {T(""), T(""), N(1), T("Open")});
    EXPECT_EQ(dlg.error, "305:3");
}

TEST(FileFunctions, TrueFileNameIsAbsolute) {
    // The path is relative and contains a parent step. The result must start at the root with that
    // step resolved, leaving roads.tab directly under a folder and no trace of "..".
    FnOutcome r = CallFn("TrueFileName$", {T("maps/../roads.tab")});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.Text().front(), '/');
    EXPECT_EQ(r.Text().find(".."), std::string::npos) << r.Text();
    // The last 10 characters are compared because "/roads.tab" is 10 long; the folder before it
    // depends on where the test runs.
    EXPECT_EQ(r.Text().substr(r.Text().size() - 10), "/roads.tab") << r.Text();
}

TEST(TableFunctions, ArgumentsAndUnknownTables) {
    FnOutcome pen = CallFn("NumCols", {L(true)});
    EXPECT_EQ(pen.error, "305:1");
    FnOutcome named = CallFn("TableInfo", {T("States"), S(1)});
    EXPECT_FALSE(named.ok);
    EXPECT_EQ(named.errorId, 405);
    // The error carries the name that was looked up, so the message can tell the user which table
    // is not open.
    EXPECT_EQ(named.errorText1, "States");
    FnOutcome sel = CallFn("SelectionInfo", {S(4)});
    EXPECT_EQ(sel.error, "644:1");
}

TEST(FileFunctions, OverlongNamesDoNotExist) {
    // The name is far longer than a usual file name limit. It must count as missing, not as a
    // failure.
    std::string longName(400, 'x');
    FnOutcome r = CallFn("FileExists", {T(longName.c_str())});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.result.logical, 0);
    EXPECT_EQ(r.errorId, 0);  // nothing queued for a plain "no"
}

// A layer above installs the handler of a function it owns; restoring it
// gives back the row's own answer.
namespace {
Flag16 InstalledWindowInfo(ValueCell** top, const BuiltinFunctionRec*) {
    // The result takes the place of the first of the two arguments, so what that cell holds is
    // released before it is overwritten.
    ValueCell* first = BuiltinArg(*top, 2, 1);
    FreeValue(first);
    return MakeNumberValue(42, kValInteger, first);
}
}  // namespace

TEST(SystemFunctions, InstalledHandlers) {
    // Without an installed handler the function fails. This is the state that the last call must
    // find again.
    EXPECT_FALSE(CallFn("WindowInfo", {I(1), I(1)}).ok);
    ASSERT_EQ(BuiltinInstall("WindowInfo", InstalledWindowInfo), 1);
    FnOutcome r = CallFn("WindowInfo", {I(1), I(1)});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.Text(), "42");
    // A null handler brings the row back to its default. The table is shared, and table_test.cpp
    // expects WindowInfo to fail, so the replacement must not outlast this test.
    ASSERT_EQ(BuiltinInstall("WindowInfo", nullptr), 1);
    EXPECT_FALSE(CallFn("WindowInfo", {I(1), I(1)}).ok);
    // Only a name found in the table can be given a handler; the result 0 reports that nothing was
    // installed.
    EXPECT_EQ(BuiltinInstall("NoSuchFunction", InstalledWindowInfo), 0);
}
