// Alerts, the fatal error, directories and the command-line file arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "pwlwin/src/pwl_alert.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_dir.h"
#include "pwlwin/src/pwl_slist.h"
#include "tests/pwlwin/win_support.h"

namespace {

// Opens the layer's boxes without a user and checks its directory calls on real files. The driver
// look is called for a dialog, stores what it shows in gSeen, and then types or presses what the
// test has put there, so gSeen must be set afresh before each box. The directory tests make their
// files with touch in a folder of their own. The current directory belongs to the whole process,
// so each of them goes back to the parent folder at its end.
struct Seen {
    // Both start as true, so a check for a hidden button fails if the driver was never called.
    bool visible4 = true, visible2 = true;
    int dialogId = 0;
    std::string message;
    // The id of the control to press; 0 leaves the box unanswered.
    int press = 0;
    // Text to put into control 5, or null to leave it as it is.
    const char* type = nullptr;
};
Seen gSeen;

void look(PwlWindow* dlg, void*) {
    PwlWindow* c4 = pwl_ctl_get(dlg, 4);
    PwlWindow* c2 = pwl_ctl_get(dlg, 2);
    // A control that does not exist counts as hidden, just like one that is there but not shown.
    gSeen.visible4 = c4 && pwl_native_driver()->is_visible(c4->native);
    gSeen.visible2 = c2 && pwl_native_driver()->is_visible(c2->native);
    gSeen.dialogId = dlg->resource_id;
    char text[400];
    // Control 5 is the message of an alert and the field of a text box. It is read before anything
    // is typed, so message holds the first text.
    if (PwlWindow* m = pwl_ctl_get(dlg, 5)) {
        pwl_win_get_title(m, text, sizeof text);
        gSeen.message = text;
    }
    if (gSeen.type) pwl_win_set_title(pwl_ctl_get(dlg, 5), gSeen.type);
    // Pressing comes last, since the typed text must be in the field when the button ends the
    // dialog.
    if (gSeen.press) pwl_ctl_click(pwl_ctl_get(dlg, gSeen.press));
}

void touch(const std::string& path) {
    // The stream is a temporary, so the file is written and closed by the end of the statement.
    std::ofstream(path) << "x";
}

}  // namespace

TEST(Alert, QuestionBoxesChooseTheirDialogAndHideMissingButtons) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    pwl_dlg_set_test_driver(look, nullptr);
    gSeen = Seen{};
    // The result names the button and is not its control id: control 1 gives 0, control 4 gives 1
    // and control 2 gives 2. Nobody presses anything here, and the default button, control 1,
    // answers with 0.
    EXPECT_EQ(pwl_msg_ask_v("OK", nullptr, nullptr, "Only %d", 1), 0);
    EXPECT_EQ(gSeen.dialogId, 9071);
    EXPECT_FALSE(gSeen.visible4);
    EXPECT_FALSE(gSeen.visible2);
    EXPECT_EQ(gSeen.message, "Only 1");
    gSeen = Seen{};
    gSeen.press = 2;
    EXPECT_EQ(pwl_msg_ask_v("Yes", nullptr, "Cancel", "Two of three"), 2);
    EXPECT_EQ(gSeen.dialogId, 9051);
    EXPECT_FALSE(gSeen.visible4);
    EXPECT_TRUE(gSeen.visible2);
    gSeen = Seen{};
    gSeen.press = 4;
    EXPECT_EQ(pwl_msg_ask_v("Yes", "No", nullptr, "Pick"), 1);
    EXPECT_EQ(gSeen.dialogId, 9070);
    // The default button attribute is used once and set back.
    pwl_attr_set(nullptr, kPwlAttrAlertDefaultButton, 4);
    gSeen = Seen{};
    // Empties the list of codes, so the single one expected below belongs to this box.
    WinLog::takeCodes();
    EXPECT_EQ(pwl_msg_ask_v("Yes", "No", "Cancel", "Default"), 1);  // nobody pressed: the default did
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{31010}));
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrAlertDefaultButton), 1);
    // A long message is cut to the buffer.
    std::string longText(400, 'm');
    gSeen = Seen{};
    EXPECT_EQ(pwl_msg_error_v("%s", longText.c_str()), 1);
    // The cut from 400 to 299 characters is made by the layer, as the buffer in look has room for
    // 399.
    EXPECT_EQ(gSeen.message, std::string(299, 'm'));
    // The driver stays set beyond this test, so it is taken out again.
    pwl_dlg_set_test_driver(nullptr, nullptr);
}

TEST(Alert, TextInputGivesTheTextOrNull) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    pwl_dlg_set_test_driver(look, nullptr);
    char buffer[8] = "old";
    gSeen = Seen{};
    gSeen.type = "a longer text";
    gSeen.press = 1;
    EXPECT_EQ(pwl_msg_get_text("Name?", buffer, sizeof buffer), buffer);
    // Eight bytes hold seven characters and the closing zero, so "a longer text" is cut to "a
    // longe".
    EXPECT_STREQ(buffer, "a longe");
    EXPECT_EQ(gSeen.message, "old");
    gSeen = Seen{};
    gSeen.press = 2;
    // Button 2 cancels: the result is null and not the buffer.
    EXPECT_EQ(pwl_msg_get_text("Name?", buffer, sizeof buffer), nullptr);
    pwl_dlg_set_test_driver(nullptr, nullptr);
}

namespace {
int gFatalHooks = 0;
void fatalHook() {
    ++gFatalHooks;
}
}  // namespace

TEST(Alert, FatalErrorUnwindsAndASecondTakesTheShortPath) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    gFatalHooks = 0;
    // Attributes hold plain values, so the function's address is passed as one. It is set back to
    // 0 at the end, or later fatal errors would still call this hook.
    pwl_attr_set(nullptr, kPwlAttrFatalHook, reinterpret_cast<PwlAttrValue>(&fatalHook));
    int value = 0;
    try {
        pwl_msg_fatal_v("broken %s", "state");
    } catch (const PwlUnwind& u) {
        value = u.value;
    }
    EXPECT_EQ(value, 1);
    EXPECT_EQ(gFatalHooks, 1);
    EXPECT_STREQ(pwl_app_get_instance()->fatal_message, "broken state");
    // Set back to 0, so the 1 below can only come from the second unwind.
    value = 0;
    try {
        pwl_msg_fatal_v("again");
    } catch (const PwlUnwind& u) {
        value = u.value;
    }
    EXPECT_EQ(value, 1);
    EXPECT_EQ(gFatalHooks, 2);
    EXPECT_STREQ(pwl_app_get_instance()->fatal_message, "again");
    // The mark set by a fatal error stays on after the unwind, which is how the second call meets
    // it. Even then the hook runs and the message is replaced.
    EXPECT_EQ(pwl_app_get_instance()->in_fatal, 1);
    pwl_attr_set(nullptr, kPwlAttrFatalHook, 0);
}

TEST(Dir, ListsFiltersAndChecks) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    mkdir("listing", 0755);
    ASSERT_TRUE(pwl_dir_set("listing"));
    touch("a.tab");
    touch("b.TAB");
    touch("c.tab.bak");
    touch("D.txt");
    mkdir("sub", 0755);
    PwlStringList* l = pwl_dir_list("tab", nullptr, 0);
    // The type is compared without regard to case, and only the part after the last dot counts, so
    // c.tab.bak is left out.
    EXPECT_EQ(texts(l), (std::vector<std::string>{"a.tab", "b.TAB"}));
    pwl_slist_destroy(l);
    l = pwl_dir_list("", "*.t?t", 0);
    // The pattern wants a t at both ends of the type: txt fits, tab does not.
    EXPECT_EQ(texts(l), (std::vector<std::string>{"D.txt"}));
    pwl_slist_destroy(l);
    l = pwl_dir_list("", nullptr, 1);
    // The last argument adds folders and "..". The order ignores case; by byte value D.txt would
    // come before a.tab.
    EXPECT_EQ(texts(l), (std::vector<std::string>{"..", "a.tab", "b.TAB", "c.tab.bak", "D.txt", "sub"}));
    pwl_slist_destroy(l);
    l = pwl_dir_list(kPwlDirOnlyMarker, nullptr, 0);
    // Nothing to list gives an empty list, not null, and it must be destroyed like the others.
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(pwl_slist_count(l), 0);
    pwl_slist_destroy(l);
    l = pwl_dir_list(kPwlDirOnlyMarker, nullptr, 1);
    EXPECT_EQ(texts(l), (std::vector<std::string>{"..", "sub"}));
    pwl_slist_destroy(l);
    EXPECT_EQ(pwl_dir_check("/no/such/place"), 0);
    // 0 is a folder that exists, 1 one whose last part alone is missing, 3 one whose parent is
    // missing too, and 2 a name with a wildcard.
    EXPECT_EQ(pwl_dir_check("sub"), 0);
    EXPECT_EQ(pwl_dir_check("missing"), 1);
    EXPECT_EQ(pwl_dir_check("gone/sub"), 3);
    EXPECT_EQ(pwl_dir_check("s*"), 2);
    // Full paths leave the current directory as it was.
    char before[261], full[261];
    ASSERT_TRUE(pwl_dir_get_current(before));
    EXPECT_TRUE(pwl_dir_get_full_path("sub", full, sizeof full));
    EXPECT_EQ(std::string(full), std::string(before) + "/sub");
    // Four bytes cannot hold the path, and the call fails instead of cutting it.
    EXPECT_FALSE(pwl_dir_get_full_path("..", full, 4));
    char after[261];
    pwl_dir_get_current(after);
    EXPECT_STREQ(before, after);
    EXPECT_TRUE(pwl_dir_resolve("sub\\", full));
    EXPECT_EQ(std::string(full), std::string(before) + "/sub");
    // Save and restore.
    pwl_dir_save();
    pwl_dir_set("sub");
    pwl_dir_restore();
    pwl_dir_get_current(after);
    EXPECT_STREQ(before, after);
    WinLog::takeCodes();
    // The saved directory was used up by the first restore, so this one has nothing to go back to
    // and reports 31601.
    pwl_dir_restore();
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{31601}));
    pwl_dir_set("..");
}

TEST(Dir, CommandLineFilesExpandWildcards) {
    mkdir("args", 0755);
    ASSERT_EQ(chdir("args"), 0);
    touch("one.tab");
    touch("two words.tab");
    touch("x.txt");
    touch("y.txt");
    char cwd[261];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    WinLayer layer([] {});
    ASSERT_TRUE(layer.ok);
    // Quotes keep a name with a space together, and *.txt becomes one entry for each match. A
    // pattern without a match is still handed out, with its text as the name and no directory or
    // type.
    pwl_attr_set_privileged(nullptr, kPwlAttrCommandLine,
                            reinterpret_cast<PwlAttrValue>("one.tab \"two words.tab\" *.txt nothing*.zz"));
    std::vector<std::string> got;
    // Five entries are expected. The limit ends the loop even if the null that closes the list
    // never comes.
    for (int i = 0; i < 10; ++i) {
        PwlFileSpec* f = pwl_app_next_file_arg();
        if (!f) break;
        got.push_back(std::string(f->directory) + "|" + f->name + "|" + f->type);
    }
    std::string d = cwd;
    EXPECT_EQ(got, (std::vector<std::string>{d + "|one.tab|tab", d + "|two words.tab|tab", d + "|x.txt|txt",
                                             d + "|y.txt|txt", "|nothing*.zz|"}));
    ASSERT_EQ(chdir(".."), 0);
}
