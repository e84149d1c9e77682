// Two sessions on one table: a program served over automation holds edits
// while another run of the program changes the same rows and saves them.
// The first session's save then finds the rows changed under it: headless,
// the save takes what each column's classification gives (a column only it
// changed is written, one the other session changed keeps that value); under
// the virtual desktop the commit-conflict dialog shows and each of its
// choices keeps or replaces the values as chosen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "tests/desktop/deskscreen.h"
#include "tests/support/busrun.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// The table: rows (r1, 1, 1) and (r2, 2, 2), saved.
std::string ConflictTableText() {
    return std::string(kWorkspaceHeader) +
           "Create Table Shared (Name Char(10), A Integer, B Integer) File \"shared.tab\"\n"
           "Insert Into Shared (Name, A, B) Values (\"r1\", 1, 1)\n"
           "Insert Into Shared (Name, A, B) Values (\"r2\", 2, 2)\nCommit Table Shared\n";
}

// Another session's saved change, run to its end in the same folder.
RunResult ConflictOther(const RunOptions& folder, const std::string& updates) {
    RunOptions o = folder;
    return RunStatements(
        std::string(kWorkspaceHeader) + "Open Table \"shared.tab\"\n" + updates + "Commit Table Shared\n", o,
        "other.kws");
}

// The rows as saved: "r1 a b|r2 a b|".
std::string ConflictRows(const RunOptions& folder) {
    RunOptions o = folder;
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Open Table \"shared.tab\"\nFetch First From Shared\nPrint \"row \" & "
                          "Shared.Name & \" \" & Shared.A & \" \" & Shared.B\nFetch Next From "
                          "Shared\nPrint \"row \" & Shared.Name & \" \" & Shared.A & \" \" & Shared.B\n",
                      o, "read.kws");
    std::string rows;
    for (std::size_t at = r.out.find("row "); at != std::string::npos; at = r.out.find("row ", at + 4)) {
        const std::size_t end = r.out.find('\n', at);
        rows += r.out.substr(at + 4, end - at - 4) + "|";
    }
    return rows;
}

// The first session served over automation under the desktop (its files
// close when idle, as a shown program's do), saving on a thread of its own
// while the test answers the dialog as a user would.
class CommitConflictDesk : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        ORV_REQUIRE_BUS_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&files);
        ASSERT_TRUE(RunStatements(ConflictTableText(), files, "make.kws").Succeeded());
        RunOptions o = files;
        o.display = desk.Display();
        session = std::make_unique<AutomationSession>(o);
        ASSERT_TRUE(session->Start(&why)) << why;
        // The frame shown, as a user has it.
        ASSERT_TRUE(session->CreateInstance().ok);
        ASSERT_TRUE(session->Set(session->App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
        frame = desk.WaitForTitle("Orvane", session->Program().Pid());
        ASSERT_NE(frame.id, 0u) << session->Program().Err();
        ASSERT_TRUE(session->Do("Open Table \"" + files.workDir + "/shared.tab\"").ok)
            << session->Program().Err();
    }
    // Edits here, the other session's saved change (once this session's
    // files were let go), and the save here on its own thread.
    void Conflict(const std::string& here, const std::string& other) {
        ASSERT_TRUE(session->Do(here).ok) << session->Program().Err();
        RunResult last;
        ASSERT_TRUE(WaitUntil(
            [&] {
                last = ConflictOther(files, other);
                return last.Succeeded();
            },
            15000))
            << last.Describe();
        saver = std::thread([this] { saved = session->Do("Commit Table Shared Interactive"); });
    }
    // The dialog, shown and given the focus; its id 0 when it did not come.
    WindowInfo Dialog() { return Focused("Save Conflict"); }
    // A window by its title, raised and holding the keyboard focus.
    WindowInfo Focused(const std::string& title) {
        WindowInfo d = desk.WaitForTitle(title);
        if (!d.id) return d;
        desk.Activate(d.id);
        WaitUntil([&] { return desk.FocusWindow() == d.id; }, 3000);
        desk.WaitForStill(d.area, 200);
        return d;
    }
    // Alt and a button's letter: the button clicks a moment after the key,
    // and the window shows what the click did.
    void Mnemonic(const WindowInfo& w, const std::string& letter) {
        const Image before = desk.Shot(w.area);
        desk.Key(letter, kModAlt);
        desk.WaitForPicture(
            w.area, [&](const Image& now) { return CountDiffering(now, before) > 0; }, 5000);
        desk.WaitForStill(w.area, 200);
    }
    // The box that tells of a save that failed, answered.
    void DismissReport() {
        WindowInfo box = desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.id != frame.id && w.title.find("Orvane") != std::string::npos;
            },
            5000);
        if (!box.id) return;
        KeepShot(desk.Shot(box.area), "report-box");
        desk.Activate(box.id);
        WaitUntil([&] { return desk.FocusWindow() == box.id; }, 3000);
        desk.Key("Return");
    }
    bool Saved() {
        if (saver.joinable()) saver.join();
        return saved.ok;
    }
    void TearDown() override {
        if (saver.joinable()) {
            // A dialog left open is closed, so the save's thread ends.
            for (int i = 0; i < 3 && saver.joinable(); ++i) desk.Key("Escape");
            saver.join();
        }
        // Hidden again, the instance ends once the client lets go (a shown one
        // stays for its user until the time limit kills it).
        if (session && session->Program().Running())
            session->Set(session->App(), "IOrvane", "Visible", DbusValue::Bool(false));
        if (session) session->Finish();
    }
    XDesk desk;
    WindowInfo frame;
    RunOptions files;
    std::unique_ptr<AutomationSession> session;
    std::thread saver;
    BusAnswer saved;
};

TEST_F(CommitConflictDesk, EachChoiceOfTheDialogKeepsOrReplacesTheValues) {
    if (IsSkipped() || HasFatalFailure()) return;
    // Both changed A of row 1, the other also B. OK takes the first choices:
    // what both changed keeps the saved value.
    Conflict("Update Shared Set A = 10 Where RowID = 1",
             "Update Shared Set A = 20, B = 21 Where RowID = 1\n");
    WindowInfo d = Dialog();
    ASSERT_NE(d.id, 0u) << session->Program().Err();
    KeepShot(desk.Shot(d.area), "conflict-dialog");
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe();
    EXPECT_EQ(ConflictRows(files), "r1 20 21|r2 2 2|");
    // Save every edit: this session's values go in.
    Conflict("Update Shared Set A = 11 Where RowID = 1", "Update Shared Set A = 22 Where RowID = 1\n");
    WindowInfo all = Dialog();
    ASSERT_NE(all.id, 0u);
    Mnemonic(all, "t");
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe();
    EXPECT_EQ(ConflictRows(files), "r1 11 21|r2 2 2|");
    // One row's own choice: the first listed column keeps this edit.
    Conflict("Update Shared Set B = 12 Where RowID = 1", "Update Shared Set B = 23 Where RowID = 1\n");
    WindowInfo one = Dialog();
    ASSERT_NE(one.id, 0u);
    Mnemonic(one, "e");
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe();
    EXPECT_EQ(ConflictRows(files), "r1 11 12|r2 2 2|");
    // Cancel, confirmed: nothing is saved and the edit stays pending.
    Conflict("Update Shared Set A = 13 Where RowID = 2", "Update Shared Set A = 24 Where RowID = 2\n");
    ASSERT_NE(Dialog().id, 0u);
    ASSERT_TRUE(desk.Key("Escape"));
    WindowInfo sure = Focused("Cancel the Save");
    ASSERT_NE(sure.id, 0u);
    ASSERT_TRUE(desk.Key("y", kModAlt));
    DismissReport();
    EXPECT_FALSE(Saved());
    EXPECT_EQ(ConflictRows(files), "r1 11 12|r2 24 2|");
    BusAnswer pending = session->Eval("TableInfo(Shared, 9)");
    EXPECT_TRUE(pending.Text() == "T" || pending.Text() == "1") << pending.Describe();
    ASSERT_TRUE(session->Do("Rollback Table Shared").ok);
    // Closing the dialog through its window cancels without the question.
    Conflict("Update Shared Set B = 15 Where RowID = 2", "Update Shared Set B = 26 Where RowID = 2\n");
    WindowInfo closed = Dialog();
    ASSERT_NE(closed.id, 0u);
    desk.CloseWindow(closed.id);
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == closed.id; }));
    EXPECT_EQ(desk.FindWindow("Cancel the Save").id, 0u);
    DismissReport();
    EXPECT_FALSE(Saved());
    EXPECT_EQ(ConflictRows(files), "r1 11 12|r2 24 26|");
    ASSERT_TRUE(session->Do("Rollback Table Shared").ok);
    // For every conflict: the edits are saved without a further question.
    // Its question closed through its window leaves the dialog open.
    Conflict("Update Shared Set A = 14, B = 14 Where RowID = 2",
             "Update Shared Set A = 25, B = 25 Where RowID = 2\n");
    WindowInfo asking = Dialog();
    ASSERT_NE(asking.id, 0u);
    ASSERT_TRUE(desk.Key("f", kModAlt));
    WindowInfo first = Focused("Every Conflict");
    ASSERT_NE(first.id, 0u);
    desk.CloseWindow(first.id);
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == first.id; }));
    ASSERT_NE(Dialog().id, 0u);
    EXPECT_TRUE(desk.Info(asking.id).viewable);
    ASSERT_TRUE(desk.Key("f", kModAlt));
    WindowInfo every = Focused("Every Conflict");
    ASSERT_NE(every.id, 0u);
    Mnemonic(every, "s");
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(Saved()) << saved.Describe();
    EXPECT_EQ(ConflictRows(files), "r1 11 12|r2 14 14|");
    // Without asking, a plain save merges by column: B changed only here is
    // written, A that the other session changed keeps its value.
    ASSERT_TRUE(session->Do("Update Shared Set B = 5 Where RowID = 2").ok);
    ASSERT_TRUE(WaitUntil(
        [&] { return ConflictOther(files, "Update Shared Set A = 7 Where RowID = 2\n").Succeeded(); },
        15000));
    EXPECT_TRUE(session->Do("Commit Table Shared").ok) << session->Program().Err();
    EXPECT_EQ(ConflictRows(files), "r1 11 12|r2 7 5|");
}

}  // namespace
