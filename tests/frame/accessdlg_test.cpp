// The Access dialogs driven as a user would: choosing tables, naming a new
// table in a new or an existing database.
#include "dialogs/accessdlg.h"

#include <functional>
#include <string>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/frame/dialog_support.h"
#include "tests/pwlwin/win_support.h"
#include "tests/support/jetwriter.h"
#include "tests/support/testsupport.h"

namespace {

// Drives the Access table dialogs from opening to closing without a person at the screen. The
// fixture writes a database of four small tables and installs DriveDialog as the toolkit's test
// driver. A test stores its clicks and typing in gDialogAct before it calls a dialog, because
// control comes back only when the dialog has ended. What the closure sees inside the dialog is
// checked there or kept in captured locals, and the results handed back are checked after the
// call.
JetTable Named(const std::string& name) {
    JetTable t;
    t.name = name;
    t.columns = {{"K", kJetLong, 0, true}};
    t.rows = {{JetNumber(1)}};
    return t;
}

class AccessDialogs : public ::testing::Test {
  protected:
    // The tables are written out of alphabetical order, so a sorted chooser list can be told from
    // one in file order. A failed ASSERT here keeps the test body from running on a missing
    // database.
    void SetUp() override {
        ASSERT_TRUE(layer.ok);
        pwl_dlg_set_test_driver(DriveDialog, nullptr);
        dir_ = OrvTestFolder("accessdlg");
        db_ = dir_ + "/four.mdb";
        ASSERT_TRUE(
            JetWriteDatabase(db_, 4, {Named("Roads"), Named("Rivers"), Named("Towns"), Named("Parks")}));
    }
    // The driver and gDialogAct are globals, and the closures hold references to locals of the
    // test that set them. Clearing both keeps a later dialog from calling into a stack frame that
    // is gone. TearDown also runs after an ASSERT has ended the body early.
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gDialogAct = nullptr;
        ErrClear();
    }
    WinLayer layer;
    std::string dir_, db_;
    QueuedErrors q_;
};

std::string Title(PwlWindow* d, int id) {
    char text[300] = {};
    pwl_win_get_title(pwl_ctl_get(d, id), text, sizeof text);
    return text;
}

TEST_F(AccessDialogs, ChooserGivesTheSelectedTablesAndGreysOkWithoutOne) {
    // The value -1 stands for a driver that never ran; starting at 0 would let that pass as a
    // greyed OK button.
    int okEnabledBefore = -1, listed = 0;
    std::string shown;
    gDialogAct = [&](PwlWindow* d) {
        PwlWindow* list = pwl_ctl_get(d, 5);
        listed = pwl_list_count(list);
        shown = Title(d, 4);
        okEnabledBefore = pwl_native_driver()->is_enabled(pwl_ctl_get(d, 1)->native) ? 1 : 0;
        // Sorted by name: Parks, Rivers, Roads, Towns.
        pwl_list_select(list, 0, 1);
        pwl_list_select(list, 2, 1);
        pwl_list_select(list, 3, 1);
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    AccessChooserData data{};
    int chosen = 0;
    ASSERT_EQ(AccessTableDialog(db_.c_str(), nullptr, &data, &chosen), 1) << OrvTestQueuedIds();
    EXPECT_EQ(listed, 4);
    EXPECT_EQ(shown, "four.mdb");
    EXPECT_EQ(okEnabledBefore, 0);
    ASSERT_EQ(chosen, 3);
    char name[64];
    std::string names;
    // Rows 0, 2 and 3 of the sorted list were selected, so Rivers at row 1 must be absent and the
    // rest must keep the list's order.
    for (int i = 0; i < chosen; ++i) {
        ASSERT_EQ(KeyListGetNth(data.chosen, i, name, sizeof name, nullptr, 0), 1);
        names += std::string(name) + ";";
    }
    EXPECT_EQ(names, "Parks;Roads;Towns;");
    // A successful dialog leaves the chosen list to its caller, so it is released before data is
    // passed in again.
    FreeHandle(&data.chosen);
    // A database that cannot be listed fails the dialog.
    gDialogAct = nullptr;
    std::string missing = dir_ + "/none.mdb";
    EXPECT_EQ(AccessTableDialog(missing.c_str(), nullptr, &data, &chosen), 0);
    EXPECT_EQ(chosen, 0);
    EXPECT_GT(ErrCount(), 0);
}

TEST_F(AccessDialogs, NewTableInANewDatabaseOffersTheFormats) {
    std::string formats;
    bool versionHidden = false;
    gDialogAct = [&](PwlWindow* d) {
        PwlWindow* list = pwl_ctl_get(d, 10);
        char text[64];
        for (int i = 0; i < pwl_list_count(list); ++i) {
            pwl_list_get_text(list, i, text, sizeof text);
            formats += std::string(text) + ";";
        }
        versionHidden = Title(d, 9).empty();
        EXPECT_EQ(Title(d, 5), "fresh");  // proposed from the file's name
        // Control 6 lists the tables already in the database: none for a file that does not exist
        // yet, four for four.mdb in the next test.
        EXPECT_EQ(pwl_list_count(pwl_ctl_get(d, 6)), 0);
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    char path[kPathSize];
    std::string p = dir_ + "/fresh.mdb";
    StrCopyBounded(path, p.c_str(), sizeof path);
    // The table name comes back in this array, which holds the longest name and its terminator.
    char table[kAccessTableNameMax + 1] = {}, password[kAccessPasswordMax + 1] = {};
    int version = -1, accepted = 0;
    ASSERT_EQ(AccessNewTableDialog(path, table, password, &version, &accepted), 1) << OrvTestQueuedIds();
    EXPECT_EQ(formats, "Microsoft Access 2000;Microsoft Access '95/'97;");
    EXPECT_TRUE(versionHidden);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(version, 5);
    EXPECT_STREQ(table, "fresh");
}

TEST_F(AccessDialogs, ANameTakenInTheDatabaseAsksAndCancelStays) {
    int boxesBefore = 0;
    bool stayed = false;
    std::string versionName;
    // OK is clicked three times in one pass: with no name, with a taken name and with a free one.
    // Only the last may close the dialog, since each earlier step needs the controls again.
    gDialogAct = [&](PwlWindow* d) {
        versionName = Title(d, 9);
        EXPECT_EQ(pwl_list_count(pwl_ctl_get(d, 6)), 4);
        // No name: a warning, the dialog stays.
        pwl_win_set_title(pwl_ctl_get(d, 5), "");
        boxesBefore = FrameBoxLog()->count;
        pwl_ctl_click(pwl_ctl_get(d, 1));
        EXPECT_EQ(FrameBoxLog()->count, boxesBefore + 1);
        // A taken name, answered with Cancel (the second button): still open.
        pwl_win_set_title(pwl_ctl_get(d, 5), "Roads");
        FrameSetQuestionAnswer(2);
        pwl_ctl_click(pwl_ctl_get(d, 1));
        stayed = pwl_ctl_get(d, 5) != nullptr;
        // A free name goes through.
        pwl_win_set_title(pwl_ctl_get(d, 5), "Lakes");
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    FrameBoxLogReset();
    char path[kPathSize];
    StrCopyBounded(path, db_.c_str(), sizeof path);
    char table[kAccessTableNameMax + 1] = {}, password[kAccessPasswordMax + 1] = {};
    // An existing database is expected to give 0, so version starts at -1 to prove that the dialog
    // wrote it.
    int version = -1, accepted = 0;
    ASSERT_EQ(AccessNewTableDialog(path, table, password, &version, &accepted), 1) << OrvTestQueuedIds();
    // The answer prepared inside the driver is still set after the dialog ends, so it goes back to
    // 0 for whatever asks next.
    FrameSetQuestionAnswer(0);
    EXPECT_EQ(versionName, "Microsoft Access 2000");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(version, 0);  // an existing database keeps its format
    EXPECT_STREQ(table, "Lakes");
    // The check gives the description of what was confirmed.
    gDialogAct = [](PwlWindow* d) {
        pwl_win_set_title(pwl_ctl_get(d, 5), "Wells");
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    AccessTableDesc desc{};
    // The base name has no extension; the description must come back with the full path ending in
    // .mdb.
    std::string base = dir_ + "/four";
    ASSERT_EQ(AccessNewTableCheck(base.c_str(), &desc), 1);
    EXPECT_STREQ(static_cast<const char*>(desc.databasePath), db_.c_str());
    EXPECT_STREQ(static_cast<const char*>(desc.tableName), "Wells");
    EXPECT_EQ(desc.password, nullptr);
    AccessTableDescFree(&desc);
}

// The check returns 1 for an existing file and for a missing one; the version tells them apart, 5
// against 0. The second call starts with version still at 5, so the 0 must come from that call.
TEST_F(AccessDialogs, AnExistingDatabaseNeedsNoPassword) {
    char password[kAccessPasswordMax + 1] = {};
    int version = -1;
    EXPECT_EQ(AccessFileCheck(db_.c_str(), password, &version), 1);
    EXPECT_EQ(version, 5);
    std::string missing = dir_ + "/later.mdb";
    EXPECT_EQ(AccessFileCheck(missing.c_str(), password, &version), 1);
    EXPECT_EQ(version, 0);
}

TEST_F(AccessDialogs, PasswordDialogStaysUntilADatabaseTakesThePassword) {
    // The database opens: the password typed is given back with the version.
    uint32_t style = 0;
    gDialogAct = [&style](PwlWindow* d) {
        // The field is a password field: the toolkit shows bullets, not the text.
        char cls[32] = {};
        int id = 0;
        pwl_native_driver()->control_info(pwl_ctl_get(d, 5)->native, cls, sizeof cls, &style, &id);
        pwl_win_set_title(pwl_ctl_get(d, 5), "secret");
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    char password[kAccessPasswordMax + 1] = {};
    int version = 0;
    ASSERT_EQ(AccessPasswordDialog(db_.c_str(), password, &version), 1) << OrvTestQueuedIds();
    EXPECT_TRUE(style & 0x20u) << std::hex << style;
    EXPECT_STREQ(password, "secret");
    EXPECT_EQ(version, 5);
    // A database that does not open: the warning, the dialog stays, Cancel ends it.
    int boxes = -1;
    bool open = false;
    gDialogAct = [&](PwlWindow* d) {
        // Emptying the log just before the click makes the count belong to this click alone.
        FrameBoxLogReset();
        pwl_ctl_click(pwl_ctl_get(d, 1));
        boxes = FrameBoxLog()->count;
        open = pwl_ctl_get(d, 5) != nullptr;
        pwl_ctl_click(pwl_ctl_get(d, 2));
    };
    std::string missing = dir_ + "/gone.mdb";
    EXPECT_EQ(AccessPasswordDialog(missing.c_str(), password, &version), 0);
    EXPECT_GE(boxes, 1);
    EXPECT_TRUE(open);
    // The failed dialog must leave the caller's buffer as the successful one filled it.
    EXPECT_STREQ(password, "secret");
}

}  // namespace
