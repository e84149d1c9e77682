// The run time around compiled programs: sub-selects inside their
// statements, idle checks and the user break while they run, the
// automation handlers and globals, menu commands and the custom tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/apprec.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "kestrel/apphandlers.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/filerun.h"
#include "kestrel/hooks.h"
#include "kestrel/menustmt.h"
#include "kestrel/paddefs.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel/scriptdlg.h"
#include "kestrel/statements.h"
#include "kestrel_lib/builtins.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/programs/program_fixture.h"
#include "tests/support/ksxasm.h"
#include "tests/support/testsupport.h"

namespace {

// Listings run under the name rt.ksx unless another is given.
class Runtime : public ProgramFixture {
  protected:
    // A Write declared in this class hides every Write of the base, so the byte form is declared
    // again beside the listing form. It only forwards, while the listing form runs Asm first.
    static std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return ProgramFixture::Write(name, bytes);
    }
    static std::string Write(const std::string& name, const std::string& listing) {
        return ProgramFixture::Write(name, Asm(listing));
    }
    static Flag16 RunListing(const std::string& listing, const std::string& name = "rt.ksx") {
        return ProgramFixture::RunListing(listing, name);
    }
};

// Runs statement text directly, with no compiled program around it. The tests below read 1 as
// carried out and 0 as refused.
Flag16 RunText(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr);
}

// The first column of every row of an open table, joined by ";".
std::string Rows(const char* alias) {
    // A table that cannot be found or acquired comes back as a marker in angle brackets, so a
    // failed comparison shows which step went wrong instead of an empty list.
    TableRec* t = nullptr;
    if (!FindTableByNameEx(alias, nullptr, &t, 1) || !t) return "<not open>";
    std::string out;
    // From here on the table is held, and ReleaseTable must be reached on the way out. The row
    // loop therefore skips a bad row with continue and has no return of its own.
    if (!AcquireTable(t)) return "<no acquire>";
    std::int32_t count = TableRowCount(t);
    // Row numbers start at 1 and include the count itself. A row that cannot be fetched is left
    // out without a trace in the result.
    for (std::int32_t r = 1; r <= count; ++r) {
        if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, nullptr)) continue;
        char text[256];
        QueryColumnText(&TableColumns(t)[0], text, sizeof text);
        // The separator depends on the text so far, not on the row number, so skipped rows leave
        // no stray ";". A first row with empty text would not show either: "" and then "b" gives
        // "b".
        if (!out.empty()) out += ";";
        out += text;
    }
    ReleaseTable(t);
    return out;
}

// ---- sub-selects ------------------------------------------------------------------

class RuntimeSubSelect : public Runtime {
  protected:
    // The table files are removed first because Create Table should not meet those of an earlier
    // run. A file that does not exist is no problem, as the result of remove is ignored.
    void SetUp() override {
        Runtime::SetUp();
        std::string dir = OrvTestFolder("rtsub");
        for (const char* name : {"towns", "mayors"})
            for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
                std::remove((dir + "/" + name + ext).c_str());
        const std::string text = "Create Table Towns (Name Char(20), Region Char(10), Pop Integer) File \"" +
                                 dir +
                                 "/towns\"\n"
                                 "Insert Into Towns Values (\"Alby\", \"North\", 100)\n"
                                 "Insert Into Towns Values (\"Brill\", \"South\", 300)\n"
                                 "Insert Into Towns Values (\"Cray\", \"North\", 200)\n"
                                 "Insert Into Towns Values (\"Dorn\", \"East\", 50)\n"
                                 "Create Table Mayors (Town Char(20), Mayor Char(20)) File \"" +
                                 dir +
                                 "/mayors\"\n"
                                 "Insert Into Mayors Values (\"Alby\", \"Ann\")\n"
                                 "Insert Into Mayors Values (\"Dorn\", \"Dee\")\n";
        // A fatal failure here makes googletest skip the test body, so no test runs against
        // half-built tables. TearDown still runs.
        ASSERT_EQ(RunText(text), 1) << OrvTestQueuedIds();
    }
    // The tables are closed before the base class tears down what they stand on, and before the
    // next SetUp removes their files.
    void TearDown() override {
        RunText("Close All");
        OrvTestQueuedIds();
        Runtime::TearDown();
    }
};

// One Where expression and the rows it must select. The rows are written as Rows gives them,
// joined by ";" in the order in which Towns was filled.
struct SubCase {
    const char* where;  // the Where expression of the listing, in postfix
    const char* rows;
};

TEST_F(RuntimeSubSelect, SubSelectsInAProgramsSelect) {
    // Mayors holds Alby and Dorn, so = Any keeps those two and <> All keeps the others. The Pop
    // values of the North are 100 and 200, and >= All of them needs at least 200: Brill with 300
    // and Cray with 200. As a single value, Cray's 200 is exceeded by Brill alone. In the last
    // case the value is 100, and Alby passes both it and the Region test that follows.
    const SubCase cases[] = {
        // In: the rows of the sub-select are the list of "=" Any.
        {"{@Name (Select {@Town} From {@Mayors}) any:=}", "Alby;Dorn"},
        {"{@Name (Select {@Town} From {@Mayors}) all:<>}", "Brill;Cray"},
        // A sub-select with its own Where, and one used as a value.
        {"{@Pop (Select {@Pop} From {@Towns} Where {@Region \"North\" =}) all:>=}", "Brill;Cray"},
        {"{@Pop (Select {@Pop} From {@Towns} Where {@Name \"Cray\" =}) >}", "Brill"},
        // The sub-select in the middle of the expression: what follows is read on.
        {"{@Pop (Select {@Pop} From {@Towns} Where {@Name \"Alby\" =}) = @Region \"North\" = and}", "Alby"},
    };
    for (const SubCase& c : cases) {
        // Output is added up over runs, so it is emptied for each case; otherwise the second case
        // would compare against two "done" lines.
        gProgramOut.clear();
        std::string listing =
            std::string("version 780\nproc Main\n  stmt Select {@Name} From {@Towns} Where ") + c.where +
            " Into {@Res}\n  stmt Print {\"done\"}\nend\n";
        EXPECT_EQ(RunListing(listing), 1) << c.where << " " << OrvTestQueuedIds();
        // The Print stands after the Select, so this line shows that the program went on past the
        // end of the sub-select.
        EXPECT_EQ(gProgramOut, "done\n") << c.where;
        EXPECT_EQ(Rows("Res"), c.rows) << c.where;
        // Each case selects into the same name, so Res is closed before the next one makes it
        // again.
        RunText("Close Table Res");
    }
}

// The inner Select has no Where and gives all four Pop values, but the > beside it has no Any or
// All and needs exactly one. The run fails at that statement and the Print after it is never
// reached.
TEST_F(RuntimeSubSelect, ASubSelectValueOfManyRowsStopsTheProgram) {
    std::string listing =
        "version 780\nproc Main\n  stmt Select {@Name} From {@Towns} Where {@Pop (Select {@Pop} From "
        "{@Towns}) >} "
        "Into {@Res}\n  stmt Print {\"not reached\"}\nend\n";
    QueuedErrors queued;
    ErrSetDisplayMode(2);
    EXPECT_EQ(RunListing(listing), 0);
    EXPECT_EQ(gProgramOut, "");
    EXPECT_NE(OrvTestQueuedIds().find("879"), std::string::npos);
    // A program stopped by an error must not stay loaded.
    EXPECT_EQ(FirstLoadedApp(), nullptr);
}

// The sub-select here would give a single row, Cray, so the number of rows is not what stops it:
// the place is, a Print statement. Only the presence of an error is checked, not its number.
TEST_F(RuntimeSubSelect, ASubSelectOutsideASelectIsRefused) {
    std::string listing =
        "version 780\nproc Main\n  stmt Print {(Select {@Pop} From {@Towns} Where {@Name \"Cray\" "
        "=})}\nend\n";
    QueuedErrors queued;
    ErrSetDisplayMode(2);
    EXPECT_EQ(RunListing(listing), 0);
    EXPECT_EQ(gProgramOut, "");
    EXPECT_FALSE(OrvTestQueuedIds().empty());
}

// ---- between statements -------------------------------------------------------------

int gCancelCalls = 0;
// Answers yes the first time it is asked. The count lets the test see that the program was not
// asked again after that.
Flag16 CancelAtOnce() {
    ++gCancelCalls;
    return 1;
}

// The global starts at 0 and is raised before it is compared, so the loop is left when n reaches
// 2000 and prints "end 2000". The only output comes after the loop, so empty output means that the
// program was stopped inside it.
const char kLoop[] = R"(version 780
global integer n
proc Main
top:
  assign g:n {g:n 1 +}
  cond {g:n 2000 <}
  jt top
  stmt Print {"end " g:n &}
end
)";

TEST_F(Runtime, CtrlBreakEndsTheProgramAsEndProgramDoes) {
    KestrelHooks h{};
    h.userCancel = CancelAtOnce;
    KestrelSetHooks(&h);
    gCancelCalls = 0;
    // Makes the check due from the start, so the break comes early in the loop and does not depend
    // on how fast the machine runs it.
    ProgramIdleCheckDue();
    // A break counts as a normal end: the result is 1, as for a program that finished, and the
    // program is unloaded.
    EXPECT_EQ(RunListing(kLoop), 1);
    EXPECT_EQ(gProgramOut, "");
    EXPECT_EQ(gCancelCalls, 1);
    EXPECT_EQ(FirstLoadedApp(), nullptr);
    // Without a break the loop runs to its end.
    KestrelSetHooks(nullptr);
    gProgramOut.clear();
    EXPECT_EQ(RunListing(kLoop), 1);
    EXPECT_EQ(gProgramOut, "end 2000\n");
}

int gIdleRuns = 0;
// Pending events while the program runs: each check is due again at once,
// and the third one is a message for the programs, whose handler runs nested.
void IdleEvents() {
    ++gIdleRuns;
    // Without this the check would be due once, and the counts the tests expect would depend on
    // time.
    ProgramIdleCheckDue();
    // The test is for exactly 3, so the message is sent once. Checks made while the handler runs
    // nested count on from 4 and cannot send it again.
    if (gIdleRuns == 3) NotifyAppsMessage("hello");
}

// Main counts n to 10, and the handler prints the message text from slot 1 together with n as it
// stands at that moment. With eventsOff the Set statement is the first one of Main, so just the
// check ahead of it can still run events.
std::string IdleListing(bool eventsOff) {
    return std::string("version 780\nglobal integer n\nproc Main\n") +
           (eventsOff ? "  stmt Set Event Processing Off\n" : "") +
           "top:\n  assign g:n {g:n 1 +}\n  cond {g:n 10 <}\n  jt top\n  stmt Print {\"end \" g:n &}\nend\n"
           "proc AddressMatchHandler\n  stmt Print {\"message \" 1 fn:" +
           Fn("CommandInfo") + "/1 & \" at \" & g:n &}\nend\n";
}

TEST_F(Runtime, PendingEventsRunBetweenStatementsUnlessSwitchedOff) {
    KestrelHooks h{};
    h.idleEvents = IdleEvents;
    KestrelSetHooks(&h);
    gIdleRuns = 0;
    ProgramIdleCheckDue();
    // The third check falls after the first assignment and before the second, which is why the
    // handler sees n at 1.
    EXPECT_EQ(RunListing(IdleListing(false)), 1) << OrvTestQueuedIds();
    // The handler ran in the middle of the loop, and the loop went on after it.
    EXPECT_EQ(gProgramOut, "message hello at 1\nend 10\n");
    EXPECT_GT(gIdleRuns, 10);
    // Ends what the run left loaded, so the handler of this program cannot answer in the next run.
    EndAllApplications();

    gProgramOut.clear();
    gIdleRuns = 0;
    ProgramIdleCheckDue();
    EXPECT_EQ(RunListing(IdleListing(true)), 1) << OrvTestQueuedIds();
    // Only the check before the Set statement let events run.
    EXPECT_EQ(gIdleRuns, 1);
    // The count stops at 1 and never gets to 3, so IdleEvents sends no message and the handler
    // prints nothing.
    EXPECT_EQ(gProgramOut, "end 10\n");
    EndAllApplications();

    // The setting ended with its program.
    gIdleRuns = 0;
    ProgramIdleCheckDue();
    EXPECT_EQ(RunListing(IdleListing(false)), 1);
    EXPECT_GT(gIdleRuns, 10);
}

// ---- automation ---------------------------------------------------------------------

TEST_F(Runtime, AutomationNotificationsAndGlobalTexts) {
    // The globals are addressed by their order of declaration: 0 is n, 1 is s and 2 is the array.
    std::string listing =
        "version 780\nglobal integer n\nglobal string s\nglobal integer a array 2\n"
        "proc Main\n  assign g:n {42}\n  assign g:s {\"abc\"}\nend\n"
        "proc RemoteWfsHandler\n  stmt Print {\"note \" 1000 fn:" +
        Fn("CommandInfo") + "/1 &}\nend\n";
    ASSERT_EQ(RunListing(listing), 1) << OrvTestQueuedIds();
    KsxApp* app = FirstLoadedApp();
    ASSERT_NE(app, nullptr);
    // The result is 0 in all three calls, even for a program that is not loaded, so it cannot tell
    // whether a handler ran. The output does: the null name and the program's own path each print
    // a note, "lost" does not.
    EXPECT_EQ(AppAutomationNotify(nullptr, "ping"), 0);
    EXPECT_EQ(AppAutomationNotify(app->programPath, "pong"), 0);
    EXPECT_EQ(AppAutomationNotify("nosuch.ksx", "lost"), 0);
    EXPECT_EQ(gProgramOut, "note ping\nnote pong\n");
    char text[64];
    // Without a buffer the call gives a length, with one it gives 1 for success. The length leaves
    // out the closing zero, as "abc" gives 3, so a caller must add one when it allocates.
    EXPECT_GT(AppGlobalValueText(app, 0, nullptr, 0), 0);
    EXPECT_EQ(AppGlobalValueText(app, 0, text, sizeof text), 1);
    EXPECT_STREQ(text, "42");
    EXPECT_EQ(AppGlobalValueText(app, 1, nullptr, 0), 3);
    EXPECT_EQ(AppGlobalValueText(app, 1, text, sizeof text), 1);
    EXPECT_STREQ(text, "abc");
    // Arrays have no text; indexes outside the globals give nothing.
    EXPECT_EQ(AppGlobalValueText(app, 2, text, sizeof text), 0);
    // The buffer still held "abc" from the call before, so this shows that a refusal also empties
    // it.
    EXPECT_STREQ(text, "");
    EXPECT_EQ(AppGlobalValueText(app, 3, nullptr, 0), 0);
    EXPECT_EQ(AppGlobalValueText(app, -1, text, sizeof text), 0);
}

// ---- menu commands --------------------------------------------------------------------

std::vector<int> gPosted, gItems;
// Records the command and accepts it. ItemRun does the same for item ids, and the two lists show
// which hook a statement went to.
Flag16 Posted(int command) {
    gPosted.push_back(command);
    return 1;
}
Flag16 ItemRun(int id) {
    gItems.push_back(id);
    return 1;
}

TEST_F(Runtime, RunMenuCommandPostsCommandsAndRunsItemsById) {
    KestrelHooks h{};
    h.postMenuCommand = Posted;
    h.runMenuItemById = ItemRun;
    KestrelSetHooks(&h);
    gPosted.clear();
    gItems.clear();
    QueuedErrors queued;
    EXPECT_EQ(RunText("Run Menu Command 103"), 1);
    EXPECT_EQ(RunText("Run Menu Command 102"), 1);  // opens its own file dialog: not posted
    // Succeeds like 103, yet neither list below contains it.
    EXPECT_EQ(RunText("Run Menu Command 801"), 1);
    EXPECT_EQ(RunText("Run Menu Command ID 7"), 1);
    // The lists are compared before the direct calls to PostMenuCommand, so a command that those
    // post is not counted.
    EXPECT_EQ(gPosted, std::vector<int>{103});
    EXPECT_EQ(gItems, std::vector<int>{7});
    EXPECT_EQ(PostMenuCommand(102), 0);
    EXPECT_EQ(PostMenuCommand(104), 1);
    // The queue is empty here, so the 1701 below can only come from the statement without a
    // reference.
    EXPECT_EQ(OrvTestQueuedIds(), "");
    // A command reference is required.
    EXPECT_EQ(RunText("Run Menu Command"), 0);
    EXPECT_NE(OrvTestQueuedIds().find("1701"), std::string::npos);
}

std::string gMethod, gCallText;
// Keeps just the last call. Both strings are copied, so they can be compared after the caller's
// buffers are gone.
Flag16 CallClient(const char* method, const char* text) {
    gMethod = method;
    gCallText = text;
    return 1;
}

// The command numbers of the callback items made so far.
std::vector<int> CallbackCommands() {
    std::vector<int> out;
    // A command number is the base plus the place in the table, so the result is in ascending
    // order. Places without a command, or with another owner, are passed over.
    for (int i = 0; i < AppCommandTableSize(); ++i) {
        AppRec* owner = nullptr;
        std::intptr_t target = 0;
        if (AppCommandLookup(kAppCommandBase + i, &owner, &target) && owner == kCallbackOwner)
            out.push_back(kAppCommandBase + i);
    }
    return out;
}

TEST_F(Runtime, MenuCallbacksReachTheAutomationClient) {
    KestrelHooks h{};
    h.automationCallText = CallClient;
    KestrelSetHooks(&h);
    // Earlier items may still be in the table, so the test compares against this list and does not
    // expect a fixed number.
    std::vector<int> before = CallbackCommands();
    QueuedErrors queued;
    ASSERT_EQ(RunText("Create Menu \"Calls\" As \"Ole\" Calling OLE \"Picked\", \"Dde\" Calling DDE \"srv\", "
                      "\"topic\""),
              1)
        << OrvTestQueuedIds();
    std::vector<int> after = CallbackCommands();
    ASSERT_EQ(after.size(), before.size() + 2);
    // The two new items are taken from the end of the list, in the order of the statement. This
    // holds only while new commands get higher numbers than the callback items already there.
    int ole = after[after.size() - 2], dde = after.back();
    // Slots filled by an earlier command would show up in the text, so all are emptied. Slot 2 is
    // then left unset on purpose: it gives the empty place between the commas in "OV:first,,7".
    ClearCommandInfo();
    SetCommandInfo(1, kValString, "first");
    SetCommandInfo(3, kValInteger, 7);
    EXPECT_EQ(RunAppCommand(ole), 1);
    EXPECT_EQ(gMethod, "Picked");
    EXPECT_EQ(gCallText, "OV:first,,7");
    // No DDE server answers (the test has no session bus): said so.
    EXPECT_EQ(RunAppCommand(dde), 0);
    EXPECT_NE(OrvTestQueuedIds().find("697"), std::string::npos) << OrvTestQueuedIds();
    // Gives the two commands back, so they do not remain in the table for later tests.
    AppCommandsFree(kCallbackOwner, -1);
    ClearCommandInfo();
}

// ---- the program's own tool ----------------------------------------------------------

std::vector<ButtonDef> gAdded;
int gAddedPad = 0;
std::vector<AppRec*> gButtonsGone;
// Accepts the change and copies the button list, since the settings belong to the caller and are
// looked at only after the program has run.
Flag16 PadAlter(const char*, int id, PadSettings* s) {
    gAddedPad = id;
    gAdded = s->add;
    return 1;
}
// A fixed number that the test can recognise in the button.
int NewToolId() {
    return 77;
}
void ButtonsGone(AppRec* app) {
    gButtonsGone.push_back(app);
}

// Follows the button through its whole life: added to pad 1 behind a separator when the program
// loads, clicked in two kinds of window, and taken away with its command when the program ends.
TEST_F(Runtime, AToolHandlerGetsAToolButtonAndTheClicksFacts) {
    KestrelHooks h{};
    h.padAlter = PadAlter;
    h.padNewId = NewToolId;
    h.appCommandsRemove = ButtonsGone;
    KestrelSetHooks(&h);
    gAdded.clear();
    gButtonsGone.clear();
    std::string ci = Fn("CommandInfo");
    std::string listing =
        "version 780\nproc Main\n  stmt Print {\"loaded\"}\nend\nproc ToolHandler\n"
        "  stmt Print {\"tool \" 1 fn:" +
        ci + "/1 & \" \" & 2 fn:" + ci + "/1 &}\nend\n";
    ASSERT_EQ(RunListing(listing, "tool.ksx"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(gProgramOut, "loaded\n");
    KsxApp* app = FirstLoadedApp();
    ASSERT_NE(app, nullptr);  // the tool keeps it loaded
    EXPECT_EQ(gAddedPad, 1);
    ASSERT_EQ(gAdded.size(), 2u);
    EXPECT_EQ(gAdded[0].kind, kButtonSeparator);
    // This refers into gAdded, which each call of PadAlter overwrites, so it is good only until
    // the pad is altered again.
    const ButtonDef& tool = gAdded[1];
    EXPECT_EQ(tool.kind, kButtonTool);
    EXPECT_GE(tool.command, kAppCommandBase);
    EXPECT_EQ(tool.owner, app);
    EXPECT_EQ(tool.tool, 77);
    // The button carries the place of the ToolHandler code in the program, the same value the
    // program keeps at index 3 of its handlers.
    EXPECT_EQ(static_cast<std::uint32_t>(tool.word1), app->handlerOffset[3]);
    EXPECT_EQ(tool.word2, 1);
    EXPECT_EQ(tool.drawMode, 21);
    EXPECT_EQ(tool.cursor, 138);
    EXPECT_STREQ(tool.help, app->programPath);
    EXPECT_EQ(AnyAppHasHandler3(1), 1);
    EXPECT_EQ(AnyAppHasHandler3(4), 0);

    // A map click: the point waits in slots 1 and 2; the keys in 3 and 4.
    gProgramOut.clear();
    EXPECT_EQ(NotifyAppsToolClick(1, 1, 0, 1, 12.5, -3, tool.command), 1);
    EXPECT_EQ(gProgramOut, "tool 12.5 -3\n");
    ValueCell v{};
    EXPECT_EQ(GetCommandInfo(&v, 3), 1);
    EXPECT_EQ(ValueIsTrue(&v), 1);
    // The value is freed after each reading because the same cell is filled again by the next
    // call.
    FreeValue(&v);
    EXPECT_EQ(GetCommandInfo(&v, 4), 1);
    EXPECT_EQ(ValueIsTrue(&v), 0);
    FreeValue(&v);
    // A browser click: column and row.
    gProgramOut.clear();
    EXPECT_EQ(NotifyAppsToolClick(2, 0, 0, 1, 3, 9, tool.command), 1);
    EXPECT_EQ(gProgramOut, "tool 3 9\n");
    // Other windows, and commands no program owns, are not the tool's.
    EXPECT_EQ(NotifyAppsToolClick(4, 0, 0, 1, 3, 9, tool.command), 0);
    EXPECT_EQ(RunToolHandler(31999), 0);

    // The number is copied out of gAdded first, as it is still needed after the program has ended.
    int command = tool.command;
    EndAllApplications();
    // The address of app is only compared here. The program has ended, so nothing may be read
    // through it any more.
    EXPECT_EQ(gButtonsGone, std::vector<AppRec*>{app});
    AppRec* owner = nullptr;
    std::intptr_t target = 0;
    // The command must go with the program; otherwise a click could still find the ended program
    // as its owner.
    EXPECT_EQ(AppCommandLookup(command, &owner, &target), 0);
    EXPECT_EQ(AnyAppHasHandler3(1), 0);
}

// Fails the way a pad with a bad id does: the error is reported and the result is 0.
Flag16 PadGone(const char*, int, PadSettings*) {
    ReportError(kSevError, kMsgButtonPadIdRange);
    return 0;
}

TEST_F(Runtime, AToolButtonThatCannotBeAddedDoesNotStopTheProgram) {
    KestrelHooks h{};
    h.padAlter = PadGone;
    KestrelSetHooks(&h);
    std::string listing =
        "version 780\nproc Main\n  stmt Print {\"loaded\"}\nend\nproc ToolHandler\n  ret\nend\n";
    EXPECT_EQ(RunListing(listing, "tool.ksx"), 1);
    EXPECT_EQ(gProgramOut, "loaded\n");
    EXPECT_NE(FirstLoadedApp(), nullptr);
    // PadGone did report an error, so a count of 0 shows that the failed button was dropped
    // quietly while the program ran and stayed loaded.
    EXPECT_EQ(ErrCount(), 0);
}

// ---- script dialogs --------------------------------------------------------------------

// The user picks items 2 and 4 of the list and presses OK.
Flag16 PickTwo(ScriptDialog* d) {
    // Selections count from 0, so {3, 1} means items 4 and 2. They are given in falling order, yet
    // the program must read 2 first.
    for (std::size_t i = 0; i < d->controls.size(); ++i)
        if (d->controls[i].kind == kCtlMultiListBox) ScriptControlSetSelection(&d->controls[i], {3, 1});
    // A second pass, so the selection is in place before OK is pressed, whichever control comes
    // first in the dialog.
    for (std::size_t i = 0; i < d->controls.size(); ++i)
        if (d->controls[i].kind == kCtlOkButton) return ScriptDialogControlEvent(d, static_cast<int>(i), 0);
    return 1;
}

TEST_F(Runtime, AMultipleSelectionListIsReadItemByItem) {
    KestrelHooks h{};
    h.runScriptDialog = PickTwo;
    KestrelSetHooks(&h);
    std::string rcv = Fn("ReadControlValue");
    // Done reads control 4 four times, one more than the two items and the closing 0 need, so the
    // last read starts over at item 2. With three reads the Into variable would be left with the
    // 0.
    std::string listing =
        "version 780\nglobal integer picked\nproc Main\n"
        "  stmt Dialog Title {\"Pick\"} Control MultiListBox Title {\"a;b;c;d\"} ID {4} Into "
        "{&g:picked} Control OKButton Calling Done\n"
        "  stmt Print {\"into \" g:picked &}\nend\n"
        "proc Done\n  local integer k\ntop:\n  assign l:k {l:k 1 +}\n"
        "  stmt Print {4 fn:" +
        rcv + "/1}\n  cond {l:k 4 <}\n  jt top\nend\n";
    ASSERT_EQ(RunListing(listing), 1) << OrvTestQueuedIds();
    // Each chosen item once, then 0, then from the first again; the Into
    // variable takes what the last read left.
    EXPECT_EQ(gProgramOut, "2\n4\n0\n2\ninto 2\n");
}

}  // namespace
