// The tool manager: the registry in the settings store, the dialog's list and
// what closing it with OK stops, starts and writes back, the entry dialog's
// checks, and both dialogs driven as a user would.
#include "dialogs/toolmgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/strings.h"
#include "frame_support.h"
#include "platform/registry/registry.h"
#include "pwlwin/src/pwl_ctl.h"
#include "res/msgids.h"
#include "tests/support/testsupport.h"

namespace {

// Programs as the fake run operations see them.
struct Programs {
    // Keyed by path, as the fakes look at no other field of an entry; two tools with the same path
    // count as one running program.
    std::set<std::string> running;
    // Vectors, not sets, so that tests can check the order of the calls and see repeated ones.
    std::vector<std::string> started, stopped;
    // An empty answer stands for a user who cancels the browse dialog.
    std::string browseAnswer;
};
// The run operations take no context argument, so the fakes reach the current test's Programs
// through this pointer. They use it unchecked: it must be set for as long as they are installed.
Programs* gPrograms = nullptr;

Flag16 FakeIsRunning(const ToolEntry* e) {
    return gPrograms->running.count(e->path) ? 1 : 0;
}
void FakeTerminate(const ToolEntry* e) {
    gPrograms->stopped.push_back(e->path);
    gPrograms->running.erase(e->path);
}
// Reports success without looking at the file, so a missing program has to be noticed before this
// is called.
Flag16 FakeRun(const char* path) {
    gPrograms->started.push_back(path);
    gPrograms->running.insert(path);
    return 1;
}
Flag16 FakeBrowse(char* path, int size) {
    if (gPrograms->browseAnswer.empty()) return 0;
    StrCopyBounded(path, gPrograms->browseAnswer.c_str(), static_cast<std::size_t>(size));
    return 1;
}

// Creates a small file in the test's temporary directory, because the code under test tells
// existing programs from missing ones. The same name gives the same path again, and the path is
// returned even if the file could not be written.
std::string Program(const std::string& name) {
    std::string path = OrvTestTempDir() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fputs("KSX", f);
        std::fclose(f);
    }
    return path;
}

// Value-initialised, so autoload and the other fields not set here start at zero; texts are cut to
// the size of their fields.
ToolEntry Entry(const char* title, const std::string& path, const char* description = "") {
    ToolEntry e{};
    StrCopyBounded(e.title, title, sizeof e.title);
    StrCopyBounded(e.path, path.c_str(), sizeof e.path);
    StrCopyBounded(e.description, description, sizeof e.description);
    return e;
}

class Tools : public ::testing::Test {
  protected:
    void SetUp() override {
        gPrograms = &programs;
        const ToolRunOps ops = {FakeIsRunning, FakeTerminate, FakeRun, FakeBrowse};
        ToolSetRunOps(&ops);
        // Deleted before the registry is opened, so that entries left by an earlier run cannot
        // show up in the counts and title lists.
        RegStoreDeleteKey("Software\\Orvane\\Orvane\\Tools");
        ToolRegInit(nullptr);
    }
    void TearDown() override {
        // The registry is closed before its key is deleted, so whatever closing stores goes away
        // with the key. The fakes are uninstalled before gPrograms is cleared, since they would
        // dereference it.
        ToolRegUninit();
        ToolSetRunOps(nullptr);
        RegStoreDeleteKey("Software\\Orvane\\Orvane\\Tools");
        gPrograms = nullptr;
    }
    // Registers tools as a finished dialog would.
    void Register(const std::vector<ToolEntry>& entries) {
        // Each entry is copied because ToolRegItemAdd takes a pointer to a modifiable one. A
        // failed assertion leaves only this helper: the test goes on, with the registry not
        // reopened.
        for (ToolEntry e : entries) ASSERT_TRUE(ToolRegItemAdd(&e));
        // Closing and reopening makes the test start from what the store holds.
        ToolRegUninit();
        ToolRegInit(nullptr);
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> t;
        ToolEntry e{};
        // ToolRegEnum returns zero past the last index, which ends the loop. The registry must be
        // open here.
        for (int i = 0; ToolRegEnum(&e, i); ++i) t.push_back(e.title);
        return t;
    }
    Programs programs;
};

TEST_F(Tools, RegistryKeepsEntriesAcrossSessions) {
    std::string a = Program("a.ksx");
    ToolEntry e = Entry("Alpha", a, "First tool");
    e.autoload = 1;
    Register({e, Entry("Beta", Program("b.ksx"))});
    ASSERT_EQ(ToolRegCount(), 2);
    ToolEntry back{};
    ASSERT_TRUE(ToolRegEnum(&back, 0));
    EXPECT_STREQ(back.title, "Alpha");
    EXPECT_STREQ(back.description, "First tool");
    EXPECT_STREQ(back.path, a.c_str());
    EXPECT_EQ(back.autoload, 1);
    // Only the title changes; the rest of the struct is as ToolRegEnum filled it. The update must
    // still find its entry: the final list holds "Alpha 2" and no "Alpha".
    StrCopyBounded(back.title, "Alpha 2", sizeof back.title);
    ASSERT_TRUE(ToolRegItemUpdate(&back));
    ToolEntry beta{};
    ASSERT_TRUE(ToolRegEnum(&beta, 1));
    ASSERT_TRUE(ToolRegItemRemove(&beta));
    EXPECT_FALSE(ToolRegItemRemove(&beta));  // gone already
    ToolRegUninit();
    ToolRegInit(nullptr);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Alpha 2"});
}

TEST_F(Tools, ListIsSortedAndSelectionFollowsEditsAndRemovals) {
    Register({Entry("Gamma", Program("g.ksx")), Entry("Alpha", Program("a.ksx")),
              Entry("Beta", Program("b.ksx"))});
    ToolManagerModel m;
    ToolManagerBegin(&m);
    ASSERT_EQ(m.tools.size(), 3u);
    EXPECT_STREQ(m.tools[0].entry.title, "Alpha");
    EXPECT_STREQ(m.tools[2].entry.title, "Gamma");
    EXPECT_EQ(m.selected, 0);
    // Renaming Alpha to Zeta moves its row to the end and keeps it selected.
    ToolEntry e = m.tools[0].entry;
    StrCopyBounded(e.title, "Zeta", sizeof e.title);
    // The result is the row after sorting again: Alpha, Beta, Gamma becomes Beta, Gamma, Zeta, so
    // row 0 moves to row 2.
    EXPECT_EQ(ToolManagerEdit(&m, 0, e), 2);
    EXPECT_STREQ(m.tools[2].entry.title, "Zeta");
    EXPECT_EQ(m.tools[2].changed, 1);
    // Removing the last row selects the one above it; the middle one, the same place.
    EXPECT_EQ(ToolManagerRemove(&m, 2), 1);
    // Beta and Gamma are left; removing Beta moves Gamma up into row 0, which stays selected. Once
    // Gamma goes too, -1 says that no row is selected.
    EXPECT_EQ(ToolManagerRemove(&m, 0), 0);
    EXPECT_EQ(ToolManagerRemove(&m, 0), -1);
    // All three came from the registry, so each is remembered for deletion there when the dialog
    // finishes.
    EXPECT_EQ(m.removed.size(), 3u);
}

TEST_F(Tools, AddedThenRemovedLeavesTheRegistryAlone) {
    Register({Entry("Alpha", Program("a.ksx"))});
    ToolManagerModel m;
    ToolManagerBegin(&m);
    int row = ToolManagerAdd(&m, Entry("Beta", Program("b.ksx")));
    EXPECT_EQ(row, 1);
    // A new tool is set to be started on OK without a toggle.
    EXPECT_EQ(m.tools[1].loadNow, 1);
    EXPECT_STRNE(m.tools[1].entry.mark, "");
    ToolManagerRemove(&m, row);
    // Beta never reached the registry, so its removal leaves nothing to delete there, and with its
    // row gone nothing is started.
    EXPECT_TRUE(m.removed.empty());
    ToolManagerFinish(&m);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Alpha"});
    EXPECT_TRUE(programs.started.empty());
}

TEST_F(Tools, OkStopsUncheckedStartsCheckedAndWritesBack) {
    std::string a = Program("a.ksx"), b = Program("b.ksx"), c = Program("c.ksx");
    Register({Entry("Alpha", a), Entry("Beta", b), Entry("Gamma", c)});
    // Must be set before ToolManagerBegin, which takes loadNow from the programs running at that
    // moment.
    programs.running = {a, c};
    ToolManagerModel m;
    ToolManagerBegin(&m);
    EXPECT_EQ(m.tools[0].loadNow, 1);  // running when the dialog opened
    EXPECT_EQ(m.tools[1].loadNow, 0);
    // The last argument picks the box: 0 flips loadNow, 1 flips autoload. Alpha goes from 1 to 0
    // and Beta from 0 to 1.
    ASSERT_TRUE(ToolManagerToggle(&m, 0, 0));  // Alpha: stop
    ASSERT_TRUE(ToolManagerToggle(&m, 1, 0));  // Beta: start
    ASSERT_TRUE(ToolManagerToggle(&m, 1, 1));  // Beta: autoload, a change to write
    EXPECT_EQ(m.tools[1].changed, 1);
    EXPECT_TRUE(programs.stopped.empty());  // nothing happens before OK
    ToolManagerRemove(&m, 2);               // Gamma: removed while running
    ToolManagerFinish(&m);
    // The removed tool is stopped first, then the unchecked one; the comparison fixes this order.
    EXPECT_EQ(programs.stopped, (std::vector<std::string>{c, a}));
    EXPECT_EQ(programs.started, std::vector<std::string>{b});
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Alpha", "Beta"}));
    ToolEntry beta{};
    ASSERT_TRUE(ToolRegEnum(&beta, 1));
    EXPECT_EQ(beta.autoload, 1);
}

TEST_F(Tools, AMissingProgramIsReportedAndCanBeLocated) {
    std::string gone = OrvTestTempDir() + "/gone.ksx", found = Program("found.ksx");
    // Neither "gone.ksx" nor "gone.ksx2" is created, so both entries point to missing programs.
    Register({Entry("Lost", gone), Entry("Still lost", gone + "2")});
    ToolManagerModel m;
    ToolManagerBegin(&m);
    ToolManagerToggle(&m, 0, 0);
    ToolManagerToggle(&m, 1, 0);
    FrameBoxLogReset();
    programs.browseAnswer = found;
    ToolManagerFinish(&m);
    // One box for each missing program. The rows are handled in list order, so the last text names
    // the second tool.
    EXPECT_EQ(FrameBoxLog()->count, 2);
    EXPECT_NE(std::string(FrameBoxLog()->lastText).find("Still lost"), std::string::npos);
    // Both browse requests get the same answer, hence the same path twice.
    EXPECT_EQ(programs.started, (std::vector<std::string>{found, found}));
    ToolEntry e{};
    ASSERT_TRUE(ToolRegEnum(&e, 0));
    EXPECT_STREQ(e.path, found.c_str());  // the located program is kept
}

TEST_F(Tools, EntryChecksInOrder) {
    std::string ok = Program("ok.ksx");
    // The lengths sit on both sides of the limits: 128 characters of title and 256 of description
    // pass, one more is refused. The 261-character path names no file either, yet is reported as
    // too long, so length is checked before existence.
    std::string t128(128, 't'), t129(129, 't'), d256(256, 'd'), d257(257, 'd'), longPath(261, 'p');
    struct {
        std::string title, description, path;
        MessageId message;
        // The id of the entry dialog's control at fault: 5 title, 6 path, 7 description. The
        // description is checked before the path although its id is higher. Zero in message and
        // field means the entry is accepted.
        int field;
    } cases[] = {
        {"", "", ok, kMsgToolTitleEmpty, 5},
        {t129, "", ok, kMsgToolTitleTooLong, 5},
        {t128, d257, ok, kMsgToolDescriptionTooLong, 7},
        {t128, d256, "", kMsgToolPathEmpty, 6},
        {"T", "", longPath, kMsgToolPathTooLong, 6},
        {"T", "", ok + ".missing", kMsgToolPathMissing, 6},
        {t128, d256, ok, 0, 0},
    };
    for (const auto& c : cases) {
        ToolEntryProblem p = ToolEntryCheck(c.title.c_str(), c.description.c_str(), c.path.c_str());
        EXPECT_EQ(p.message, c.message) << c.title.size() << " " << c.path;
        EXPECT_EQ(p.field, c.field) << c.title.size() << " " << c.path;
    }
}

TEST_F(Tools, TerminateStatementQuotesThePath) {
    char text[300];
    ToolTerminateStatement("/tools/a b.ksx", text, sizeof text);
    EXPECT_STREQ(text, "Terminate Application \"/tools/a b.ksx\"");
}

// ---- driven dialogs ---------------------------------------------------------------------------

std::function<void(PwlWindow*)> gManager, gEntry;
// Called for each dialog that opens. The calls nest: when gManager clicks Add, the entry dialog
// opens and is driven by gEntry before that click returns. An unset function is skipped, as
// calling an empty std::function would throw.
void Drive(PwlWindow* d, void*) {
    // The entry dialog is the one with a description field.
    if (pwl_ctl_get(d, 7)) {
        if (gEntry) gEntry(d);
    } else if (gManager) {
        gManager(d);
    }
}

void SetText(PwlWindow* d, int id, const std::string& text) {
    pwl_win_set_title(pwl_ctl_get(d, id), text.c_str());
}

std::string ListText(PwlWindow* d, int row) {
    char t[300] = {};
    pwl_list_get_text(pwl_ctl_get(d, 5), row, t, sizeof t);
    return t;
}

class ToolDialogs : public Tools {
  protected:
    void SetUp() override {
        ASSERT_TRUE(run.ok);
        Tools::SetUp();
        pwl_dlg_set_test_driver(Drive, nullptr);
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        // The functions capture locals of the test by reference, and those are gone once its body
        // has ended.
        gManager = gEntry = nullptr;
        Tools::TearDown();
    }
    FrameRun run;
};

TEST_F(ToolDialogs, AddingAToolChecksTheFieldsThenRunsAndRegistersIt) {
    std::string path = Program("new.ksx");
    int entryTries = 0, boxesAfterEmpty = 0;
    std::vector<std::string> rows;
    gEntry = [&](PwlWindow* d) {
        // Counts openings of the dialog, not clicks on OK: the refused click leaves the same
        // dialog open, so the total stays 1.
        ++entryTries;
        FrameBoxLogReset();
        pwl_ctl_click(pwl_ctl_get(d, 1));  // empty title: refused, the dialog stays
        // Read at once, so that only the box of the refused click is counted.
        boxesAfterEmpty = FrameBoxLog()->count;
        SetText(d, 5, "New tool");
        SetText(d, 7, "Does new things");
        SetText(d, 6, path);
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    gManager = [&](PwlWindow* d) {
        pwl_ctl_click(pwl_ctl_get(d, 10));
        // The click on Add has returned, so the entry dialog is closed and its tool is already in
        // the list.
        for (int i = 0; i < pwl_list_count(pwl_ctl_get(d, 5)); ++i) rows.push_back(ListText(d, i));
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    ToolManagerDialog(nullptr);
    EXPECT_EQ(entryTries, 1);
    EXPECT_EQ(boxesAfterEmpty, 1);
    // The first box is loadNow, ticked for a new tool; the second is autoload, which nobody
    // ticked.
    EXPECT_EQ(rows, std::vector<std::string>{"[x] [ ] New tool"});
    EXPECT_EQ(programs.started, std::vector<std::string>{path});
    // The registry is opened again after the dialog, before its entries are read.
    ToolRegInit(nullptr);
    ASSERT_EQ(ToolRegCount(), 1);
    ToolEntry e{};
    ToolRegEnum(&e, 0);
    EXPECT_STREQ(e.title, "New tool");
    EXPECT_STREQ(e.description, "Does new things");
}

TEST_F(ToolDialogs, CancelChangesNothing) {
    std::string a = Program("a.ksx");
    Register({Entry("Alpha", a, "Aligns things")});
    programs.running = {a};
    std::string description;
    gManager = [&](PwlWindow* d) {
        char t[300] = {};
        pwl_win_get_title(pwl_ctl_get(d, 13), t, sizeof t);
        description = t;
        pwl_ctl_click(pwl_ctl_get(d, 14));  // unchecks the running tool
        pwl_ctl_click(pwl_ctl_get(d, 12));  // removes it (the question answers OK)
        pwl_ctl_click(pwl_ctl_get(d, 2));
    };
    ToolManagerDialog(nullptr);
    EXPECT_EQ(description, "Aligns things");  // the first row is selected and described
    // With OK, unchecking or removing a running tool would have stopped it; Cancel drops both.
    EXPECT_TRUE(programs.stopped.empty());
    ToolRegInit(nullptr);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Alpha"});
}

}  // namespace
