// The exit and close questions, offscreen: tables edited by statements, the
// questions answered through the window layer's test driver.
#include "frame/exitprompt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/boxes.h"
#include "dialogs/boxwin.h"
#include "frame/hooks.h"
#include "frame/winreg.h"
#include "kestrel/runtext.h"
#include "kestrel/statements.h"
#include "kestrel/windows.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/frame/print_output.h"
#include "tests/pwlwin/win_support.h"
#include "tests/support/testsupport.h"

namespace {

// Each dialog the questions show: its texts, then the button the test presses.
struct Seen {
    // The title of control 5 or 8. If a dialog has both, 8 is kept because it is read last; with
    // neither the text stays empty.
    std::string text;
};
std::vector<Seen> gPromptsSeen;
std::vector<int> gPress;  // ids pressed in turn; none left: the dialog's own default

// Records the dialog before pressing anything, so a prompt is counted even when no press is left
// for it.
void Answer(PwlWindow* dialog, void*) {
    Seen s;
    for (int id : {5, 8}) {
        if (PwlWindow* c = pwl_ctl_get(dialog, id)) {
            char text[600];
            pwl_win_get_title(c, text, sizeof text);
            s.text = text;
        }
    }
    gPromptsSeen.push_back(s);
    if (gPress.empty()) return;
    int id = gPress.front();
    // Taken off the list before the click, so a dialog opened from within the click would get the
    // next id and not this one again.
    gPress.erase(gPress.begin());
    pwl_ctl_click(pwl_ctl_get(dialog, id));
}

// A failed assert leaves this helper but not the test that called it, which goes on with its next
// line.
void ExpectRan(const std::string& text) {
    ASSERT_EQ(RunStatementText(text.c_str(), 1), 1) << text;
}

class ExitPrompts : public ::testing::Test {
  protected:
    // Leaves Towns and Roads on disk without rows, each with one inserted row not yet saved. A
    // stored count of 1 therefore means the edit was saved and 0 that it was discarded.
    void SetUp() override {
        ASSERT_TRUE(layer.ok);
        gPrinted.clear();
        gPromptsSeen.clear();
        gPress.clear();
        SetPrintOutput(CapturePrinted);
        pwl_dlg_set_test_driver(Answer, nullptr);
        ExitPromptsInstall(1);
        folder = OrvTestFolder("frame");
        for (const char* name : {"Towns", "Roads"}) {
            ExpectRan("Create Table " + std::string(name) + " (n Integer) File \"" + folder + "/" + name +
                      ".tab\"");
            ExpectRan(std::string("Insert Into ") + name + " (n) Values (7)");
        }
    }
    void TearDown() override {
        // The questions and the driver are removed before the tables are closed, so the closing
        // does not go through them.
        ExitPromptsInstall(0);
        pwl_dlg_set_test_driver(nullptr, nullptr);
        RunStatementText("Close All", 0);
        PrintFlagSet(0);
        FrameHooks none{};
        FrameSetHooks(&none);
        SetPrintOutput(nullptr);
    }
    // Rows each table holds on disk, reopened.
    std::string Stored() {
        // Closing first makes the reopened tables show what is on disk rather than edits held in
        // memory. The result has the Towns count, then the Roads count, each on its own line.
        RunStatementText("Close All", 0);
        gPrinted.clear();
        for (const char* name : {"Towns", "Roads"}) {
            ExpectRan("Open Table \"" + folder + "/" + name + ".tab\"");
            ExpectRan(std::string("Print TableInfo(") + name + ", 8)");
        }
        return gPrinted;
    }
    WinLayer layer;
    std::string folder;
};

TEST_F(ExitPrompts, SaveAllAtTheFirstTableSavesTheRestUnasked) {
    // The exit question's buttons, as used in these tests: 1 saves this table, 2 cancels, 4 saves
    // this and the rest, 5 discards this one, 6 discards this and the rest.
    gPress = {4};
    EXPECT_EQ(ExitCloseTables(1), 1);
    ASSERT_EQ(gPromptsSeen.size(), 1u);
    EXPECT_NE(gPromptsSeen[0].text.find("Towns"), std::string::npos);
    EXPECT_EQ(Stored(), "1\n1\n");
}

TEST_F(ExitPrompts, DiscardAllAndCancel) {
    // One press settles both tables, so a single prompt is seen and neither row reaches the disk.
    gPress = {6};
    EXPECT_EQ(ExitCloseTables(0), 1);
    EXPECT_EQ(gPromptsSeen.size(), 1u);
    EXPECT_EQ(Stored(), "0\n0\n");
}

TEST_F(ExitPrompts, CancelStopsTheExitAndKeepsWhatWasSettled) {
    gPress = {5, 2};  // discard the first, cancel at the second
    EXPECT_EQ(ExitCloseTables(1), 0);
    EXPECT_EQ(gPromptsSeen.size(), 2u);
    // The second table keeps its edit: saved now by the plain close question.
    gPress = {1};
    // Roads is still open with its edit after the cancel, so closing it asks again and 1 saves it.
    // Towns was discarded before the cancel and stays at 0.
    RunStatementText("Close Table Roads Interactive", 1);
    EXPECT_EQ(Stored(), "0\n1\n");
}

TEST_F(ExitPrompts, OutsideAnExitTheTableQuestionHasThreeButtons) {
    // The ids differ from the exit question, where 4 saves the rest and 5 discards one table.
    gPress = {4};  // Discard (the second button of the question box)
    RunStatementText("Close Table Towns Interactive", 1);
    ASSERT_EQ(gPromptsSeen.size(), 1u);
    EXPECT_EQ(gPromptsSeen[0].text, "Save the changes to table Towns?");
    // Roads was not asked about here; its row is missing because Stored closes it without saving.
    EXPECT_EQ(Stored(), "0\n0\n");
}

TEST_F(ExitPrompts, BusyRefusesAndTouchesNothing) {
    // While this flag is set the exit shows one message and returns 0 without a table question.
    // The second try, with the flag cleared, still finds both edits there to discard.
    PrintFlagSet(1);
    EXPECT_EQ(ExitCloseTables(1), 0);
    ASSERT_EQ(gPromptsSeen.size(), 1u);
    EXPECT_NE(gPromptsSeen[0].text.find("cannot exit"), std::string::npos);
    PrintFlagSet(0);
    gPress = {6};
    EXPECT_EQ(ExitCloseTables(0), 1);
    EXPECT_EQ(Stored(), "0\n0\n");
}

TEST_F(ExitPrompts, CloseAllInteractiveAsksThroughTheExitQuestions) {
    // These are the exit question's ids: Towns is saved with 1 and Roads discarded with 5, which
    // gives the stored counts 1 and 0.
    gPress = {1, 5};
    ExpectRan("Close All Interactive");
    EXPECT_EQ(gPromptsSeen.size(), 2u);
    EXPECT_EQ(Stored(), "1\n0\n");
}

int gNeeds = 0;
int gAskedKinds = 0;
// Packs the three switches into decimal digits: themes and cosmetic without labels would give 101.
// The answer is whatever the test put in gNeeds.
int FakeNeeds(PwlWindow*, TableRec*, int themes, int labels, int cosmetic) {
    gAskedKinds = themes * 100 + labels * 10 + cosmetic;
    return gNeeds;
}
// The other entries stay zeroed; saveNeeds is the one operation this kind supplies.
const WinKindOps kNeedsKind = [] {
    WinKindOps ops{};
    ops.saveNeeds = FakeNeeds;
    return ops;
}();

TEST_F(ExitPrompts, MapWindowQuestionsFollowTheSettingsAndTheAnswer) {
    PwlWindow* map = WinLayer::doc("Map", 10, 10, 200, 100);
    WindowRec rec;
    rec.window = map;
    rec.kind = 1;
    // The record is a local of this test, so the window is unregistered before the test ends.
    ASSERT_EQ(WinRegister(&rec), 1);
    FrameHooks hooks{};
    FrameSetHooks(&hooks);
    WinKindRegister(kWinKindMap, &kNeedsKind);
    std::int16_t on = 1, off = 0;
    // Switches off the three settings, each two bytes wide, so gNeeds alone is not enough to bring
    // up a question.
    for (int offset : {46, 48, 50}) PrefsSet(&off, 4, offset, 2);
    gNeeds = 1;
    // Nothing is asked about while every kind is switched off.
    EXPECT_EQ(MapWinClosePrompt(map), 1);
    EXPECT_TRUE(gPromptsSeen.empty());
    PrefsSet(&on, 4, 46, 2);
    gPress = {2};
    EXPECT_EQ(MapWinClosePrompt(map), 0) << "cancel keeps the window";
    // With just the setting at 46 switched on, the themes and labels digits are 0 and the cosmetic
    // digit is 1.
    EXPECT_EQ(gAskedKinds, 1);
    gPress = {4};
    EXPECT_EQ(MapWinClosePrompt(map), 1) << "no closes without saving";
    EXPECT_EQ(gPromptsSeen.size(), 2u);
    // The session question comes first, and cancel stops the exit.
    ExpectRan("Insert Into Towns (n) Values (8)");
    gPromptsSeen.clear();
    gPress = {2};
    // Cancel at the session question ends the exit before any table is asked about, though Towns
    // and Roads both have unsaved rows. That is why one prompt is seen.
    EXPECT_EQ(ExitCloseTables(1), 0);
    EXPECT_EQ(gPromptsSeen.size(), 1u);
    EXPECT_NE(gPromptsSeen[0].text.find("Save the workspace first?"), std::string::npos);
    // Yes with a save that cannot happen here (no file is chosen) cancels
    // instead of asking for ever.
    gPromptsSeen.clear();
    gPress = {1};
    EXPECT_EQ(ExitCloseTables(1), 0);
    gNeeds = 0;
    PrefsSet(&off, 4, 46, 2);
    // The window, the setting and the kind are put back here, before TearDown closes the tables.
    WinUnregister(map);
    WinKindRegister(kWinKindMap, nullptr);
}

TEST_F(ExitPrompts, CoreBoxesShowAsFrameBoxesOnceInstalled) {
    FrameBoxesInstall(1);
    ShowErrorBox("Table %s is damaged.", "Towns");
    ASSERT_EQ(gPromptsSeen.size(), 1u);
    EXPECT_EQ(gPromptsSeen[0].text, "Table Towns is damaged.");
    gPress = {4};
    // Pressing control 4 comes back as 1, so the caller gets an answer code and not the id of the
    // button.
    EXPECT_EQ(AskUser("Keep", "Drop", nullptr, "Keep the rows?"), 1);
    EXPECT_EQ(gPromptsSeen.size(), 2u);
    EXPECT_EQ(gPromptsSeen[1].text, "Keep the rows?");
    FrameBoxesInstall(0);
    ShowWarningBox("only on standard error now");
    // The count stays at 2: with the frame boxes taken out, the warning no longer opens a dialog
    // for the driver to see.
    EXPECT_EQ(gPromptsSeen.size(), 2u);
}

}  // namespace
