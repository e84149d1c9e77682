// The list-view and tree-view helpers of dialogs: a dialog holding both that
// answers with what was chosen, columns, finding and reading the selection
// at the edges, and the readers of the notifications.
#include "dialogs/listview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/treeview.h"
#include "pwlwin/src/pwl_res.h"
#include "tests/pwlwin/bmp_support.h"
#include "tests/pwlwin/win_support.h"

namespace {

constexpr int kList = 30;
constexpr int kTree = 31;

// Two halves of different colour, so that a 16 pixel wide strip holds two distinct 8 pixel images.
uint32_t Colour(int x, int) {
    return x < 8 ? 0xff0000u : 0x0000ffu;
}

// Answers in two steps, as its caller needs: without a buffer it gives the size, with one it
// copies the bytes. Any resource other than bitmap 800, or a buffer that is too small, gives -1.
// The strip is made once and kept for later calls.
int32_t Provider(int kind, int id, const char*, void* buffer, size_t size) {
    static const std::vector<unsigned char> strip = Bmp(16, 8, Colour);
    if (kind != kPwlResBitmap || id != 800) return -1;
    if (!buffer) return static_cast<int32_t>(strip.size());
    if (size < strip.size()) return -1;
    std::memcpy(buffer, strip.data(), strip.size());
    return static_cast<int32_t>(strip.size());
}

// Setting a provider returns the one before it, which the destructor puts back, also when an
// assertion leaves the test early.
struct ProviderScope {
    PwlResProvider saved;
    ProviderScope() : saved(pwl_res_set_provider(Provider)) {}
    ~ProviderScope() { pwl_res_set_provider(saved); }
};

// The first entry is the dialog itself, so its kind decides between modal and modeless. The
// controls follow, with 1 for OK and 2 for Cancel, and an empty entry ends the list.
std::vector<PwlControlDef> Defs(int kind) {
    return {
        DialogDef(kind, 20, 20, 170, 260, "Choose", 0),
        DialogDef(kPwlCtlListView, 5, 5, 120, 120, nullptr, kList),
        DialogDef(kPwlCtlTreeView, 5, 125, 120, 235, nullptr, kTree),
        DialogDef(kPwlCtlPushButton, 125, 5, 139, 55, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 125, 60, 139, 110, "Cancel", 2),
        PwlControlDef{},
    };
}

// What the chooser's callback saw and answered.
struct Chosen {
    // Stays empty when OK is pressed with nothing selected in the list.
    std::string layer;
    PwlAttrValue place = 0;
    std::vector<int32_t> listSelections;
    std::vector<PwlAttrValue> treeSelections;
    // Set only by OK, so a cancelled dialog can be told from one confirmed without a selection.
    bool ok = false;
};
// The callback gets only the dialog and the event, so its results go through a global that the
// test resets first.
Chosen gChosen;
// Filled while the dialog is created. The driver and the tests read it afterwards, and it is stale
// once the tree is cleared.
PwlTreeItem gEurope = 0;

// Fills both views on creation, then logs each selection change as it arrives. On OK it reads the
// final selection and closes the dialog; Cancel closes it without storing anything.
std::int32_t Chooser(PwlWindow* dialog, PwlEvent* event) {
    if (event->kind == kPwlEvCreate) {
        CtlListSetColumn(dialog, kList, 0, "Layer");
        for (const char* t : {"cities", "roads", "rivers"}) CtlListAppend(dialog, kList, t, -1);
        // The parent 0 puts the item at the root. The returned handle is the parent of the next
        // two, and 100 to 102 are the data words that later come back with a selection.
        PwlTreeItem maps = CtlTreeInsert(dialog, kTree, "Maps", 100, -1, 0);
        CtlTreeInsert(dialog, kTree, "World", 101, -1, maps);
        gEurope = CtlTreeInsert(dialog, kTree, "Europe", 102, -1, maps);
        return 1;
    }
    if (event->kind != kPwlEvControl) return 1;
    int32_t index = -1;
    // The id is checked first, because the same event kind also comes from the buttons and the
    // tree.
    if (event->control.id == kList && CtlListNotifySelChange(dialog, kList, event->control.notify, &index))
        gChosen.listSelections.push_back(index);
    PwlTreeItem item = 0;
    PwlAttrValue data = 0;
    if (event->control.id == kTree && CtlTreeNotifySelChange(event->control.notify, &item, &data))
        gChosen.treeSelections.push_back(data);
    if (event->control.id == 1) {
        char text[100] = {};
        if (CtlListGetSelText(dialog, kList, text, sizeof text)) gChosen.layer = text;
        CtlTreeGetSel(dialog, kTree, &gChosen.place);
        gChosen.ok = true;
        // Must come after the reads above, since the controls go with their dialog.
        pwl_win_destroy(dialog);
    } else if (event->control.id == 2) {
        pwl_win_destroy(dialog);
    }
    return 1;
}

// The user picks "rivers" and "Europe", then presses OK.
void PickAndConfirm(PwlWindow* dialog, void*) {
    PwlWindow* list = pwl_ctl_get(dialog, kList);
    PwlWindow* tree = pwl_ctl_get(dialog, kTree);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(tree, nullptr);
    // Rows count from 0, so 2 is "rivers". The last argument 0 means the click is not on the
    // item's image.
    ASSERT_TRUE(pwl_view_double_click(list, 2, 0));
    ASSERT_TRUE(pwl_tview_select(tree, gEurope));
    // The last step, because the OK handler destroys the dialog and with it the list and the tree.
    pwl_ctl_click(pwl_ctl_get(dialog, 1));
}

class ListViews : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(layer.ok); }
    // Removes the driver even after a failed test, so that it cannot act on the dialogs of the
    // next one.
    void TearDown() override { pwl_dlg_set_test_driver(nullptr, nullptr); }
    // A modeless dialog holding both views, run through the dialog runner.
    PwlWindow* Open() {
        // Kept in the fixture so that the definitions outlive this call while the modeless dialog
        // stays open.
        defs = Defs(kPwlTypeModeless);
        PwlWindow* d = RunModelessDialog(defs.data(), 0xffffffffu, Chooser, 0);
        EXPECT_NE(d, nullptr);
        return d;
    }
    WinLayer layer;
    std::vector<PwlControlDef> defs;
};

}  // namespace

TEST_F(ListViews, DialogHoldingBothViewsAnswersWithTheChoice) {
    gChosen = Chosen{};
    // Set before the dialog opens: a modal one does not return until it is closed, so nothing
    // after the call could press its buttons.
    pwl_dlg_set_test_driver(PickAndConfirm, nullptr);
    std::vector<PwlControlDef> modal = Defs(kPwlTypeModal);
    RunModelessDialog(modal.data(), 0xffffffffu, Chooser, 0);
    EXPECT_TRUE(gChosen.ok);
    EXPECT_EQ(gChosen.layer, "rivers");
    EXPECT_EQ(gChosen.place, 102);
    // Exactly one entry: the double click must report its selection once, not once for each click.
    EXPECT_EQ(gChosen.listSelections, (std::vector<int32_t>{2}));
    EXPECT_EQ(gChosen.treeSelections, (std::vector<PwlAttrValue>{102}));
    EXPECT_EQ(DlgCurrentWindow(), nullptr);
}

TEST_F(ListViews, ColumnsFindingAndTheSelectionAtTheEdges) {
    PwlWindow* d = Open();
    ASSERT_NE(d, nullptr);
    PwlWindow* list = pwl_ctl_get(d, kList);
    CtlListClear(d, kList);
    // Nothing selected: -1, and the text reader leaves the buffer alone.
    char out[8] = "keep";
    EXPECT_EQ(CtlListGetSel(d, kList), -1);
    EXPECT_FALSE(CtlListGetSelText(d, kList, out, sizeof out));
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(CtlListCount(d, kList), 0);
    EXPECT_FALSE(CtlListFind(d, kList, "roads"));

    // Column 0 was made by the creation: one pixel narrower than the list's client area.
    EXPECT_EQ(pwl_lview_column_get(list, 0, nullptr, 0), pwl_lview_client_width(list) - 1);
    // Setting an existing column renames it and leaves the count at 1. An index equal to the
    // count, as with 1 below, adds a column.
    EXPECT_TRUE(CtlListSetColumn(d, kList, 0, "Name"));
    char header[20];
    pwl_lview_column_get(list, 0, header, sizeof header);
    EXPECT_STREQ(header, "Name");
    EXPECT_EQ(pwl_lview_column_count(list), 1);
    EXPECT_TRUE(CtlListSetColumn(d, kList, 1, "Rows"));
    EXPECT_EQ(pwl_lview_column_count(list), 2);
    EXPECT_GT(pwl_lview_column_get(list, 1, nullptr, 0), 0);
    EXPECT_FALSE(CtlListSetColumn(d, kList, -1, "None"));
    EXPECT_FALSE(CtlListSetColumn(d, kList + 99, 0, "No list"));

    std::string longest(300, 'z');
    for (const char* t : {"cities", "roads", longest.c_str()}) CtlListAppend(d, kList, t, -1);
    EXPECT_EQ(CtlListCount(d, kList), 3);
    EXPECT_TRUE(CtlListSetItemText(d, kList, 1, 1, "12"));
    // The list has columns 0 and 1 and rows 0 to 2, so column 2 and row 7 are refused rather than
    // created.
    EXPECT_FALSE(CtlListSetItemText(d, kList, 1, 2, "no column"));
    EXPECT_FALSE(CtlListSetItemText(d, kList, 7, 0, "no item"));
    char cell[10];
    ASSERT_TRUE(pwl_lview_get_text(list, 1, 1, cell, sizeof cell));
    EXPECT_STREQ(cell, "12");

    // Finding ignores case and also selects the item, which the next line relies on.
    EXPECT_TRUE(CtlListFind(d, kList, "ROADS"));
    EXPECT_EQ(CtlListGetSel(d, kList), 1);
    char small[4];
    EXPECT_TRUE(CtlListGetSelText(d, kList, small, sizeof small));
    // A buffer of four bytes takes three letters and the terminator. Cutting the text still counts
    // as success.
    EXPECT_STREQ(small, "roa");
    // With no buffer the call only tells whether something is selected.
    EXPECT_TRUE(CtlListGetSelText(d, kList, nullptr, 0));
    // An item of 300 characters is read whole and cut to the caller's buffer.
    ASSERT_TRUE(CtlListSelect(d, kList, 2));
    std::vector<char> text(300, 'x');
    EXPECT_TRUE(CtlListGetSelText(d, kList, text.data(), static_cast<int>(text.size())));
    // 300 bytes hold 299 letters and the terminator. The buffer starts full of 'x', so a text that
    // was not ended properly would not compare equal.
    EXPECT_EQ(std::string(text.data()), std::string(299, 'z'));
    std::vector<char> roomy(400, 'x');
    EXPECT_TRUE(CtlListGetSelText(d, kList, roomy.data(), static_cast<int>(roomy.size())));
    EXPECT_EQ(std::string(roomy.data()), longest);
    EXPECT_FALSE(CtlListSelect(d, kList, 3));

    {
        ProviderScope provider;
        EXPECT_TRUE(CtlListSetImages(d, kList, 800, 8, 1));
        // The strip is 16 pixels wide and each image 8, which makes two.
        EXPECT_EQ(pwl_view_image_count(list), 2);
        // The provider knows only 800, so this resource cannot be loaded.
        EXPECT_FALSE(CtlListSetImages(d, kList, 801, 8, 0));
        EXPECT_TRUE(CtlTreeSetImages(d, kTree, 800, 8, 0));
        EXPECT_FALSE(CtlTreeSetImages(d, kList, 800, 8, 0));  // not a tree
    }
    CtlListUpdate(d, kList);
    EXPECT_TRUE(CtlListClear(d, kList));
    EXPECT_EQ(CtlListCount(d, kList), 0);
    EXPECT_EQ(CtlListGetSel(d, kList), -1);

    // The tree: the selection and its data word, expansion.
    EXPECT_EQ(CtlTreeGetSel(d, kTree, nullptr), 0);
    PwlWindow* tree = pwl_ctl_get(d, kTree);
    PwlTreeItem maps = pwl_tview_relative(tree, 0, kPwlTreeRoot);
    EXPECT_TRUE(CtlTreeExpand(d, kTree, maps, 1));
    EXPECT_TRUE(pwl_tview_is_expanded(tree, maps));
    pwl_tview_select(tree, gEurope);
    PwlAttrValue data = 0;
    EXPECT_EQ(CtlTreeGetSel(d, kTree, &data), gEurope);
    EXPECT_EQ(data, 102);
    CtlTreeClear(d, kTree);
    EXPECT_EQ(CtlTreeGetSel(d, kTree, &data), 0);
    // The data word held 102 before, so the reader writes 0 when nothing is selected. The list's
    // text reader differs: it leaves its buffer as it was.
    EXPECT_EQ(data, 0);
    // The handle belonged to an item that the clearing removed, and it is refused.
    EXPECT_FALSE(CtlTreeExpand(d, kTree, maps, 1));
    EXPECT_EQ(CtlTreeInsert(d, kList, "not a tree", 0, -1, 0), 0);
    pwl_win_destroy(d);
}

namespace {

// A hook that runs a reader on each notification of the list while it is handled.
struct Reading {
    PwlWindow* dialog = nullptr;
    // One line for each reader that accepted a notification, in order of arrival.
    std::vector<std::string> log;
};
Reading gReading;

// Offers every notification of the list to the readers in turn. Each must accept only its own
// kind, so a reader that took a foreign one would add an unexpected line to the log.
std::int32_t Reader(PwlWindow* dialog, PwlEvent* event) {
    if (event->kind != kPwlEvControl || event->control.id != kList || !event->control.notify) return 1;
    PwlNotify* n = event->control.notify;
    int32_t index = -1;
    if (CtlListNotifySelChange(dialog, kList, n, &index))
        gReading.log.push_back("selected " + std::to_string(index));
    // The buffer and the index are set afresh for each notification, so "old" and -1 in the log
    // show that the reader wrote nothing.
    char out[8] = "old";
    index = -1;
    if (n->code == PWLN_LVN_ENDLABELEDIT) {
        Flag16 taken = CtlListNotifyEndEdit(dialog, kList, n, out, sizeof out, &index);
        gReading.log.push_back("edit " + std::to_string(taken) + " [" + out + "] " + std::to_string(index));
    }
    if (CtlListNotifyDelete(dialog, kList, n)) gReading.log.push_back("delete");
    Flag16 hit = -1;
    if (CtlListNotifyDblClick(dialog, kList, n, &hit))
        gReading.log.push_back("double " + std::to_string(hit));
    return 1;
}

}  // namespace

TEST_F(ListViews, NotificationReaders) {
    ProviderScope provider;
    std::vector<PwlControlDef> d0 = Defs(kPwlTypeModeless);
    PwlWindow* d = RunModelessDialog(d0.data(), 0xffffffffu, Reader, 0);
    ASSERT_NE(d, nullptr);
    PwlWindow* list = pwl_ctl_get(d, kList);
    CtlListSetColumn(d, kList, 0, "Layer");
    // The items get image 0 of this strip, so that the double clicks at the end have an image to
    // hit.
    ASSERT_TRUE(CtlListSetImages(d, kList, 800, 8, 0));
    for (const char* t : {"cities", "roads"}) CtlListAppend(d, kList, t, 0);
    // Drops whatever the set-up logged, so the comparison below sees only the two selections.
    gReading.log.clear();

    CtlListSelect(d, kList, 1);
    CtlListSelect(d, kList, 0);  // the deselection of 1 is no selection
    EXPECT_EQ(gReading.log, (std::vector<std::string>{"selected 1", "selected 0"}));

    // The typed text is trimmed before it is taken. A blank text counts as no edit, just like a
    // cancelled one, and leaves the buffer and the index alone. "Motorways" has nine letters, of
    // which seven fit beside the terminator in the eight bytes.
    struct Edit {
        const char* typed;
        std::string want;
    } edits[] = {
        {"  Rail  ", "edit 1 [Rail] 1"},
        {"   ", "edit 0 [old] -1"},
        {"Motorways", "edit 1 [Motorwa] 1"},  // cut to the caller's buffer
        {nullptr, "edit 0 [old] -1"},         // cancelled
    };
    for (const Edit& e : edits) {
        gReading.log.clear();
        CtlListEditLabel(d, kList, 1);
        ASSERT_TRUE(pwl_view_end_edit(list, e.typed));
        // Exactly one line: an edit must not also be read as a selection, a deletion or a double
        // click.
        ASSERT_EQ(gReading.log.size(), 1u) << (e.typed ? e.typed : "null");
        EXPECT_EQ(gReading.log[0], e.want);
    }

    gReading.log.clear();
    // The keys go straight to the native control, so the notification takes the path of a real key
    // press. Delete gives one line and Escape none.
    pwl_native_driver()->control_op(list->native, PWLN_CT_KEY, PWLK_DELETE, 0, nullptr, 0);
    pwl_native_driver()->control_op(list->native, PWLN_CT_KEY, PWLK_ESCAPE, 0, nullptr, 0);
    EXPECT_EQ(gReading.log, (std::vector<std::string>{"delete"}));

    for (int onImage : {1, 0}) {
        gReading.log.clear();
        ASSERT_TRUE(pwl_view_double_click(list, 0, onImage));
        ASSERT_FALSE(gReading.log.empty());
        // Only the last line is compared, so a selection logged before the double click does not
        // matter. The number tells whether the image was hit.
        EXPECT_EQ(gReading.log.back(), std::string("double ") + (onImage ? "1" : "0"));
    }
    pwl_win_destroy(d);
}
