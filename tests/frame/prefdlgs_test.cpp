// The folders preference dialog: its model's rows, search directories and
// what OK stores, the dialog driven as a user would, and its folder chooser.
#include "dialogs/prefdlgs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/alerts.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/platform.h"
#include "dialogs/prefsfile.h"
#include "frame_support.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "res/msgids.h"
#include "tests/frame/dialog_support.h"
#include "tests/support/testsupport.h"

namespace {

TEST(FolderPrefs, SixteenSearchDirectoriesFillTheList) {
    FolderPrefsModel m;
    FolderPrefsBegin(&m);
    m.search.clear();
    int sel = -1;
    for (int i = 0; i < 16; ++i) sel = SearchDirAdd(&m, sel, ("/data/" + std::to_string(i)).c_str());
    EXPECT_FALSE(SearchDirButtonStates(m, sel).add);
    EXPECT_EQ(SearchDirAdd(&m, sel, "/more"), -1);
    sel = SearchDirRemove(&m, 3);
    EXPECT_EQ(sel, 2);
    EXPECT_TRUE(SearchDirButtonStates(m, sel).add);
    EXPECT_EQ(SearchDirMove(&m, 0, -1), 0);  // not past the top
    EXPECT_EQ(SearchDirMove(&m, 0, 1), 1);
    EXPECT_EQ(m.search[1], "/data/0");
    SearchDirButtons b = SearchDirButtonStates(m, 14);
    EXPECT_TRUE(b.up);
    EXPECT_FALSE(b.down);
}

TEST(FolderPrefs, CancelStoresNothingAndOkStoresTheWholeSection) {
    PrefsCreate();
    char before[256] = "/old/tables";
    PrefsSet(before, 11, 0, 256);
    FolderPrefsModel m;
    FolderPrefsBegin(&m);
    EXPECT_EQ(FolderRowFolder(m, 1), "/old/tables");
    FolderRowModify(&m, 1, "/new/tables");
    FolderRowModify(&m, 3, "/new/workspaces");
    m.search = {"/a", "/b"};
    // Cancel: the copy is dropped.
    char now[256] = {};
    PrefsGet(now, 11, 0, 256);
    EXPECT_STREQ(now, "/old/tables");
    char kind[260] = {};
    ASSERT_TRUE(FolderPrefsApply(&m));
    PrefsGet(now, 11, 0, 256);
    EXPECT_STREQ(now, "/new/tables");
    // The next dialog of those kinds starts in the new folders; other kinds share the default.
    PrefsGetKindFolder(3, kind, sizeof kind);
    EXPECT_STREQ(kind, "/new/workspaces/");
    PrefsGetKindFolder(1, kind, sizeof kind);
    EXPECT_STREQ(kind, "/new/tables/");
    PrefsGetKindFolder(40, kind, sizeof kind);
    EXPECT_STREQ(kind, "/new/tables/");
    // A path keeps its folder part.
    PrefsSetKindFolder(76, "/data/shapes/roads.shp");
    PrefsGetKindFolder(76, kind, sizeof kind);
    EXPECT_STREQ(kind, "/data/shapes/");
    PrefsGet(now, 11, 256, 256);
    EXPECT_STREQ(now, "/new/workspaces");
    char list[16] = {};
    PrefsGet(list, 11, 768, 15);
    EXPECT_STREQ(list, "/a;/b");
    std::int16_t flag = 0;
    PrefsGet(&flag, 11, 4864, 2);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(FolderRowTable()[1].kind, 75);
}

}  // namespace

// ---- the dialog, driven as a user would, and its folder chooser -------------------------

namespace {

class FolderDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(run.ok);
        // With a display the chooser waits for a user.
        if (!pwl_app_is_headless()) {
            GTEST_SKIP() << "needs a run without a display";
        }
        PrefsCreate();
        char tables[256] = "/old/tables";
        PrefsSet(tables, 11, 0, 256);
        char list[16] = "/s1;/s2";
        PrefsSet(list, 11, 768, 16);
        pwl_dlg_set_test_driver(DriveDialog, nullptr);
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        pwl_dlg_set_test_folder(nullptr);
        gDialogAct = nullptr;
    }
    FrameRun run;
};

TEST_F(FolderDialog, ChosenFoldersReplaceRowsAndJoinTheSearchList) {
    std::string first, rowAfter, workspaces;
    bool upAtTop = true, downAtTop = false;
    int searchShown = 0;
    gDialogAct = [&](PwlWindow* d) {
        PwlWindow* rows = pwl_ctl_get(d, 4);
        EXPECT_EQ(pwl_list_count(rows), kFolderRows);
        first = ListLine(rows, 0);
        workspaces = ListLine(rows, 2);
        searchShown = pwl_list_count(pwl_ctl_get(d, 6));
        upAtTop = ControlEnabled(d, 10);
        downAtTop = ControlEnabled(d, 11);
        pwl_dlg_set_test_folder("/new/tables");
        pwl_list_select(rows, 0, 1);
        pwl_ctl_click(pwl_ctl_get(d, 5));
        rowAfter = ListLine(rows, 0);
        // Added after the selected first entry, then moved down past /s2.
        pwl_dlg_set_test_folder("/added");
        pwl_list_select(pwl_ctl_get(d, 6), 0, 1);
        pwl_ctl_click(pwl_ctl_get(d, 7));
        pwl_ctl_click(pwl_ctl_get(d, 11));
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    EXPECT_TRUE(FolderPrefsDialog());
    EXPECT_EQ(first, "Tables: /old/tables");
    EXPECT_EQ(workspaces.rfind("Workspaces: ", 0), 0u) << workspaces;
    EXPECT_EQ(rowAfter, "Tables: /new/tables");
    EXPECT_EQ(searchShown, 2);
    EXPECT_FALSE(upAtTop);
    EXPECT_TRUE(downAtTop);
    char now[256] = {};
    PrefsGet(now, 11, 0, 256);
    EXPECT_STREQ(now, "/new/tables");
    char list[32] = {};
    PrefsGet(list, 11, 768, 31);
    EXPECT_STREQ(list, "/s1;/s2;/added");
}

TEST_F(FolderDialog, CancelAndAnUnchosenFolderStoreNothing) {
    gDialogAct = [&](PwlWindow* d) {
        // Headless without an answer: the chooser is cancelled and nothing changes.
        pwl_list_select(pwl_ctl_get(d, 4), 0, 1);
        pwl_ctl_click(pwl_ctl_get(d, 5));
        EXPECT_EQ(ListLine(pwl_ctl_get(d, 4), 0), "Tables: /old/tables");
        pwl_dlg_set_test_folder("/new/tables");
        pwl_ctl_click(pwl_ctl_get(d, 5));
        pwl_list_select(pwl_ctl_get(d, 6), 1, 1);
        pwl_ctl_click(pwl_ctl_get(d, 8));
        EXPECT_EQ(pwl_list_count(pwl_ctl_get(d, 6)), 1);
        pwl_ctl_click(pwl_ctl_get(d, 2));
    };
    EXPECT_FALSE(FolderPrefsDialog());
    char now[256] = {};
    PrefsGet(now, 11, 0, 256);
    EXPECT_STREQ(now, "/old/tables");
    char list[16] = {};
    PrefsGet(list, 11, 768, 15);
    EXPECT_STREQ(list, "/s1;/s2");
}

TEST_F(FolderDialog, AChosenFolderIsStoredInTheSystemSetAndOneItCannotHoldIsRefused) {
    gDialogAct = [&](PwlWindow* d) {
        // The chooser answers in UTF-8: "/St\u00e4dte" is stored in WindowsLatin1.
        pwl_dlg_set_test_folder(
            "/St\xC3\xA4"
            "dte");
        pwl_list_select(pwl_ctl_get(d, 4), 0, 1);
        pwl_ctl_click(pwl_ctl_get(d, 5));
        // Two Japanese characters have no place in it: refused, the row kept
        // (what is stored at OK is still the first choice).
        QueuedErrors q;
        pwl_dlg_set_test_folder("/\xE6\x9D\xB1\xE4\xBA\xAC");
        pwl_ctl_click(pwl_ctl_get(d, 5));
        EXPECT_EQ(OrvTestQueuedIds(), std::to_string(kMsgFileNameNotInCharset));
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    EXPECT_TRUE(FolderPrefsDialog());
    char now[256] = {};
    PrefsGet(now, 11, 0, 256);
    EXPECT_STREQ(now,
                 "/St\xE4"
                 "dte");
}

std::string gGoTo;
int gAnswer = 2;
int ChooseAs(void* dialog, void*) {
    if (!gGoTo.empty()) pwl_native_fdlg_go_to(dialog, gGoTo.c_str());
    return gAnswer;
}

TEST(FolderChooser, TheQtDialogGivesTheFolderTheUserWentTo) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    char buffer[4096];
    std::string start = realpath(OrvTestFolder("chooser_a").c_str(), buffer);
    std::string target = realpath(OrvTestFolder("chooser_b").c_str(), buffer);
    pwl_native_file_dialog_set_driver(ChooseAs, nullptr);
    char folder[256] = {};
    std::snprintf(folder, sizeof folder, "%s", start.c_str());
    gGoTo = target;
    gAnswer = 2;
    EXPECT_EQ(pwl_native_choose_folder(nullptr, "Folder", folder, sizeof folder), 2);
    EXPECT_EQ(std::string(realpath(folder, buffer)), target);
    // Cancelled: the buffer keeps the starting folder.
    std::snprintf(folder, sizeof folder, "%s", start.c_str());
    gAnswer = 1;
    EXPECT_EQ(pwl_native_choose_folder(nullptr, "Folder", folder, sizeof folder), 1);
    EXPECT_EQ(std::string(folder), start);
    // A choice longer than the buffer is refused, not cut.
    char small[4] = {};
    gAnswer = 2;
    EXPECT_EQ(pwl_native_choose_folder(nullptr, "Folder", small, sizeof small), 0);
    pwl_native_file_dialog_set_driver(nullptr, nullptr);
    // Through the window layer a headless run cancels.
    if (!pwl_app_is_headless()) return;
    std::snprintf(folder, sizeof folder, "%s", start.c_str());
    EXPECT_EQ(pwl_dlg_choose_folder(folder, sizeof folder, nullptr), 1);
    EXPECT_FALSE(ChooseFolderForPath(folder, sizeof folder));
}

TEST(FolderChooser, GivesTheFolderWithItsSeparatorAndIsRefusedWhileAlertsAreOff) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    if (!pwl_app_is_headless()) return;
    char path[64] = {};
    // Chosen: the folder ends in its separator; the preferences' form has none.
    pwl_dlg_set_test_folder("/data/Towns");
    EXPECT_TRUE(ChooseFolderDialog(path, sizeof path));
    EXPECT_STREQ(path, "/data/Towns/");
    std::snprintf(path, sizeof path, "%s", "/start/");
    EXPECT_TRUE(ChooseFolderForPath(path, sizeof path));
    EXPECT_STREQ(path, "/data/Towns");
    // No room for the separator: refused, the buffer as it was.
    char small[12] = "/x";
    EXPECT_FALSE(ChooseFolderDialog(small, sizeof small));
    EXPECT_STREQ(small, "/x");
    // While alerts are off no chooser comes up: message 1540.
    QueuedErrors queued;
    SetSuppressAlerts(1);
    EXPECT_FALSE(ChooseFolderDialog(path, sizeof path));
    SetSuppressAlerts(0);
    EXPECT_EQ(OrvTestQueuedIds(), std::to_string(kMsgDialogWhileSuppressed));
    ErrClear();
    pwl_dlg_set_test_folder(nullptr);
}

}  // namespace
