// Picture controls and picture lists attached to the controls of a window:
// content, states, removal with the dialog, the drawn list and its picker grid.
#include "dialogs/piccontrol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "frame_support.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "tests/frame/picture_support.h"

namespace {

// Returns the rectangle by value, so one taken before a resize can be compared with one taken
// after it.
PwlRect OuterOf(PwlWindow* c) {
    PwlRect r{};
    pwl_win_get_outer_rect(c, &r);
    return r;
}

// Counts of the picker grid's calls, with the last parameters.
struct PickerLog {
    int creates = 0, layouts = 0, removes = 0;
    // Held as full copies, because the hooks are handed only a pointer to the parameters.
    PickerParams lastCreate, lastLayout;
    // Stands in for the grid's own selection: the select hook writes it and the get hook reads it
    // back. It is -1 until something is selected.
    int32_t selection = -1;
};
// The hook lambdas capture nothing, so they reach the running fixture's log through this pointer.
// It must be set before a hook can run, and it serves one PicRun at a time.
PickerLog* gPickerLog = nullptr;

// A frame with one window of four text controls, ids 1 to 4, and on request a counting replacement
// for the picker grid. Tests attach picture controls to these ids; an id above 4 names no control.
struct PicRun : FrameRun {
    PwlWindow* dialog = nullptr;
    PickerLog log;
    DialogsHooks saved{};
    explicit PicRun(bool withPickers = false) {
        if (!ok) return;
        gPickerLog = &log;
        saved = DialogsGetHooks();
        if (withPickers) {
            // Starts from the current hooks, so just the five picker entries below change and the
            // rest keep working.
            DialogsHooks h = saved;
            h.pickerCreate = [](const PickerParams* p) -> Flag16 {
                // Returning 1 reports the grid as created without making one.
                ++gPickerLog->creates;
                gPickerLog->lastCreate = *p;
                return 1;
            };
            h.pickerLayout = [](const PickerParams* p, uint32_t) {
                ++gPickerLog->layouts;
                gPickerLog->lastLayout = *p;
            };
            h.pickerRemove = [](PwlWindow*, int32_t) { ++gPickerLog->removes; };
            h.pickerGetSelection = [](PwlWindow*, int32_t) { return gPickerLog->selection; };
            h.pickerSelect = [](PwlWindow*, int32_t, int32_t index) { gPickerLog->selection = index; };
            DialogsSetHooks(&h);
        }
        dialog = window(kWinKindBrowser);
        // PwlRect lists top, left, bottom, right, so the controls are stacked: id 1 spans 5 to 35
        // vertically and id 4 spans 125 to 155, each 120 wide.
        for (int id = 1; id <= 4; ++id) {
            PwlRect r{static_cast<int16_t>(5 + 40 * (id - 1)), 5, static_cast<int16_t>(35 + 40 * (id - 1)),
                      125};
            pwl_ctl_create(kPwlCtlText, &r, "", dialog, 0, 0, id);
        }
    }
    // The order matters: removing the controls can still call the picker hooks, which write
    // through gPickerLog, so the hooks are restored and the pointer cleared only afterwards.
    ~PicRun() {
        if (dialog) PicCtlRemoveDialog(dialog);
        PicCtlSharedFree();
        DialogsSetHooks(&saved);
        gPickerLog = nullptr;
    }
    PwlWindow* ctl(int id) const { return pwl_ctl_get(dialog, id); }
};

TEST(PicCtl, BitmapStylesByStateAndPress) {
    struct Case {
        int state, pressed, bits;
        int image, frame, pushed;
    };
    // Each row gives state, press and colour depth, then the expected image, frame and pushed
    // flag. State 11 at rest gives 1, 3, 1, but pressed at 24 bits it gives 0, 0, 0, the same as
    // state 2 at rest. Depth matters too: state 2 pressed takes image 0 at 24 bits and image 1 at
    // 2 bits.
    const Case cases[] = {
        {2, 0, 24, 0, 0, 0},  {3, 0, 24, 0, 1, 0}, {4, 0, 24, 2, 0, 0}, {11, 0, 24, 1, 3, 1},
        {13, 0, 24, 3, 3, 1}, {2, 1, 24, 0, 1, 1}, {4, 1, 24, 0, 1, 0}, {11, 1, 24, 0, 0, 0},
        {13, 1, 24, 0, 0, 0}, {2, 1, 2, 1, 1, 1},  {3, 1, 2, 1, 2, 1},  {4, 1, 2, 0, 1, 0},
    };
    for (const Case& c : cases) {
        PicCtlSetScreenBits(c.bits);
        // No expected value is negative, so an output the call leaves unwritten fails the
        // comparison.
        int image = -1, frame = -1, pushed = -1;
        PicCtlBitmapStyle(c.state, c.pressed, &image, &frame, &pushed);
        EXPECT_EQ(image, c.image) << c.state << "/" << c.pressed << "/" << c.bits;
        EXPECT_EQ(frame, c.frame) << c.state << "/" << c.pressed << "/" << c.bits;
        EXPECT_EQ(pushed, c.pushed) << c.state << "/" << c.pressed << "/" << c.bits;
    }
    // The depth is not tied to a control or window and would outlast this test, so it is put back
    // to 24 for the ones that follow.
    PicCtlSetScreenBits(24);
}

TEST(PicCtl, StatesOfToggleAndPushButtons) {
    PicRun run;
    ASSERT_TRUE(run.ok && run.ctl(1) && run.ctl(2));
    PicCtlRec* push = PicCtlCreate(run.dialog, 1, SolidBitmap(16, 16, 0xFF0000), 0, 0, kPicFlagButton);
    PicCtlRec* toggle = PicCtlCreate(run.dialog, 2, SolidBitmap(16, 16, 0x00FF00), 0, 0, kPicFlagToggle);
    ASSERT_TRUE(push && toggle);
    EXPECT_EQ(push->type, kPicTypeButton);
    EXPECT_EQ(toggle->type, kPicTypeToggle);
    // A button is 6 larger than its image in both directions: 16 + 6 = 22.
    EXPECT_EQ(push->width, 22);
    EXPECT_EQ(push->height, 22);
    ASSERT_TRUE(push->content && push->frames);
    EXPECT_EQ(push->content->height, 64);  // four rows of the image
    EXPECT_EQ(push->frames->width, 88);    // four frames of the button's size

    PicCtlSetState(run.dialog, 1, 1);  // a push button has no latched state
    EXPECT_EQ(push->state, kPicStateNormal);
    PicCtlSetState(run.dialog, 2, 1);
    EXPECT_EQ(toggle->state, kPicStatePressed);
    // Disabling keeps the latch: a pressed toggle becomes pressed and disabled, and the native
    // control is disabled along with the record.
    PicCtlSetEnabled(run.dialog, 2, 0);
    EXPECT_EQ(toggle->state, kPicStatePressedDisabled);
    EXPECT_FALSE(pwl_native_driver()->is_enabled(run.ctl(2)->native));
    // Setting the state of a disabled toggle moves only the latch. It stays disabled, and the
    // latch set here shows once it is enabled again.
    PicCtlSetState(run.dialog, 2, 0);
    EXPECT_EQ(toggle->state, kPicStateDisabled);
    PicCtlSetState(run.dialog, 2, 1);
    PicCtlSetEnabled(run.dialog, 2, 1);
    EXPECT_EQ(toggle->state, kPicStatePressed);
    EXPECT_TRUE(pwl_native_driver()->is_enabled(run.ctl(2)->native));
    PicCtlSetEnabled(run.dialog, 1, 0);
    EXPECT_EQ(push->state, kPicStateDisabled);
}

TEST(PicCtl, ContentSizesAndResizing) {
    PicRun run;
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(PicCtlCreate(run.dialog, 1, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(PicCtlFind(run.dialog, 1), nullptr);

    PwlRect before = OuterOf(run.ctl(1));
    // With the resize flag the control takes the image size plus its offset, 30 + 4 = 34 wide and
    // 12 + 3 = 15 high, while its top left corner stays put.
    PicCtlRec* plain = PicCtlCreate(run.dialog, 1, SolidBitmap(30, 12, 0x0000FF), 4, 3, kPicFlagResize);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->type, kPicTypeBitmap);
    PwlRect after = OuterOf(run.ctl(1));
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right - after.left, 34);
    EXPECT_EQ(after.bottom - after.top, 15);

    // New content resizes the control again with the offset from creation: 10 + 4 = 14. The
    // record's own width is the image alone, 10.
    EXPECT_TRUE(PicCtlSetContent(run.dialog, 1, SolidBitmap(10, 10, 0)));
    EXPECT_EQ(plain->width, 10);
    after = OuterOf(run.ctl(1));
    EXPECT_EQ(after.right - after.left, 14);

    PicCtlRec* button =
        PicCtlCreate(run.dialog, 2, SolidBitmap(18, 16, 0xC0C0C0), 0, 0, kPicFlagButton | kPicFlagResize);
    ASSERT_TRUE(button);
    after = OuterOf(run.ctl(2));
    // A resized button includes the 6 pixel border: 18 + 6 = 24 and 16 + 6 = 22.
    EXPECT_EQ(after.right - after.left, 24);
    EXPECT_EQ(after.bottom - after.top, 22);

    int marker = 5;
    PicCtlSetData(run.dialog, 1, &marker);
    EXPECT_EQ(PicCtlGetData(run.dialog, 1), &marker);
    EXPECT_EQ(PicCtlGetData(run.dialog, 3), nullptr);
    EXPECT_FALSE(PicCtlSetContent(run.dialog, 3, nullptr));
}

TEST(PicCtl, RemovalWithTheDialogEnd) {
    PicRun run(true);
    ASSERT_TRUE(run.ok);
    // A second window whose control also has id 1, to show that records are found by window and id
    // together.
    PwlWindow* other = FrameRun::window(kWinKindBrowser);
    PwlRect r{5, 5, 35, 125};
    pwl_ctl_create(kPwlCtlText, &r, "", other, 0, 0, 1);
    ASSERT_TRUE(PicCtlCreate(run.dialog, 1, SolidBitmap(8, 8, 0), 0, 0, 0));
    ASSERT_TRUE(PicListCreate(run.dialog, 2, "choose"));
    ASSERT_TRUE(PicCtlCreate(other, 1, SolidBitmap(8, 8, 0), 0, 0, 0));
    // Three records exist by now, but only the list asks for a grid.
    EXPECT_EQ(run.log.creates, 1);
    EXPECT_TRUE(run.log.lastCreate.isList);

    PicCtlRemove(run.dialog, 1);
    EXPECT_EQ(PicCtlFind(run.dialog, 1), nullptr);
    EXPECT_TRUE(PicCtlFind(run.dialog, 2));
    DlgEndModal(run.dialog, 0);
    EXPECT_EQ(PicCtlFind(run.dialog, 2), nullptr);
    EXPECT_EQ(run.log.removes, 1);  // the list's grid went with it
    EXPECT_TRUE(PicCtlFind(other, 1));
    // The fixture clears only its own dialog, so this window's controls are removed here.
    PicCtlRemoveDialog(other);
    EXPECT_EQ(PicCtlFind(other, 1), nullptr);
}

TEST(PicList, ItemsFromSeparatedTexts) {
    PicRun run;
    ASSERT_TRUE(run.ok);
    // -1 means the control has no list, as opposed to 0 for a list without items.
    EXPECT_EQ(PicListCount(run.dialog, 1), -1);
    struct Case {
        const char* text;
        int replace;
        int32_t count;
    };
    // The cases run in order on one list, so the counts build up: "(-" is not counted, leaving 2,
    // then two more are appended for 4, and empty text appends nothing. A replace of 1 starts
    // afresh.
    const Case cases[] = {
        {"North;(-;South", 1, 2}, {"East;West", 0, 4}, {"", 0, 4}, {"One", 1, 1}, {"(-", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PicListSetItems(run.dialog, 1, c.text, c.replace), c.count) << c.text;

    std::string longItem(300, 'x');
    EXPECT_EQ(PicListSetItems(run.dialog, 1, (longItem + ";short").c_str(), 1), 2);
    char text[400];
    PicListSelect(run.dialog, 1, 0);
    PicListGetText(run.dialog, 1, 0, text, sizeof text);
    // An item keeps at most 255 characters; the rest of the 300 is cut off.
    EXPECT_EQ(std::strlen(text), 255u);
    PicListSelect(run.dialog, 1, 1);
    PicListGetText(run.dialog, 1, 1, text, sizeof text);
    EXPECT_STREQ(text, "short");
    PicListSelect(run.dialog, 1, 5);  // beyond the count: nothing changes
    PicListGetText(run.dialog, 1, 1, text, sizeof text);
    EXPECT_STREQ(text, "short");
    PicListGetText(run.dialog, 3, 0, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST(PicList, ArraysAreTakenOver) {
    PicRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(PicListCreate(run.dialog, 1, " "));
    // Room for 12 pointers with 3 in use; both numbers are passed on. The array and its strings
    // come from new[] because the list takes them over.
    char** items = new char*[12];
    const char* names[] = {"alpha", "beta", "gamma"};
    for (int i = 0; i < 3; ++i) {
        items[i] = new char[8];
        std::strcpy(items[i], names[i]);
    }
    EXPECT_TRUE(PicListSetArray(run.dialog, 1, &items, 3, 12));
    // The caller's pointer is cleared, so the array cannot be freed or used from here again.
    EXPECT_EQ(items, nullptr);
    EXPECT_EQ(PicListCount(run.dialog, 1), 3);
    PicListSelect(run.dialog, 1, 2);
    char text[16];
    PicListGetText(run.dialog, 1, 2, text, sizeof text);
    EXPECT_STREQ(text, "gamma");
}

TEST(PicList, TheDrawnListAndItsGrid) {
    PicRun run(true);
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(PicListSetItems(run.dialog, 1, "Roads;Rivers;Towns", 1), 3);
    PicCtlRec* r = PicCtlFind(run.dialog, 1);
    ASSERT_TRUE(r && r->type == kPicTypeList);
    auto* list = static_cast<PicListRec*>(r->data);
    ASSERT_TRUE(list && list->picture);
    EXPECT_EQ(r->content, list->picture);
    const int line = list->itemHeight;
    ASSERT_GT(line, 0);
    // Each row is the item height plus one pixel, with one more at the end: an item height of 12
    // would give 3 * 13 + 1 = 40.
    EXPECT_EQ(list->picture->height, 3 * (line + 1) + 1);
    EXPECT_EQ(list->picture->width, list->width);
    EXPECT_EQ(r->width, list->picture->width + PicCtlSharedWidth() + 9);
    EXPECT_EQ(r->height, list->picture->height + 10);

    // Each item's row holds dark text pixels on white.
    std::vector<uint32_t> bits(static_cast<size_t>(list->picture->width * list->picture->height));
    ASSERT_GT(pwl_native_draw_driver()->bitmap_bits(list->picture->bitmap, bits.data(),
                                                    static_cast<int>(bits.size() * 4)),
              0);
    for (int item = 0; item < 3; ++item) {
        int dark = 0;
        for (int y = item * (line + 1); y < (item + 1) * (line + 1); ++y)
            for (int x = 0; x < list->picture->width; ++x)
                if ((bits[static_cast<size_t>(y * list->picture->width + x)] & 0xFFFFFF) < 0x404040) ++dark;
        EXPECT_GT(dark, 3) << item;
    }
    EXPECT_EQ(bits[0] & 0xFFFFFF, 0xFFFFFFu);

    EXPECT_GE(run.log.layouts, 1);
    EXPECT_EQ(run.log.lastLayout.count, 3);
    EXPECT_EQ(run.log.lastLayout.visibleRows, 3);
    EXPECT_EQ(run.log.lastLayout.lastItem, 2);
    EXPECT_EQ(run.log.lastLayout.itemHeight, line);

    // The grid's selection names the text.
    PicListSelect(run.dialog, 1, 1);
    EXPECT_EQ(run.log.selection, 1);
    char text[32];
    // Index 0 alone would name "Roads"; with a grid present its selection, 1, decides instead.
    PicListGetText(run.dialog, 1, 0, text, sizeof text);
    EXPECT_STREQ(text, "Rivers");

    std::string many;
    // The text ends with a separator, which adds no empty item: the count stays 14.
    for (int i = 0; i < 14; ++i) many += "Item" + std::to_string(i) + ";";
    EXPECT_EQ(PicListSetItems(run.dialog, 1, many.c_str(), 1), 14);
    // The grid shows at most 10 rows, while the last item index still covers the whole list: 14 -
    // 1 = 13.
    EXPECT_EQ(run.log.lastLayout.visibleRows, 10);
    EXPECT_EQ(run.log.lastLayout.lastItem, 13);
}

TEST(PicCtl, TextPicturesAndRectangles) {
    PicRun run;
    ASSERT_TRUE(run.ok);
    PicCtlSharedInit();
    const int w = PicCtlSharedWidth(), h = PicCtlSharedHeight();
    ASSERT_GT(w, 6);
    ASSERT_GT(h, 6);
    PwlRect r{10, 20, 60, 220};
    RectShrinkBy6(&r);
    EXPECT_EQ(r.bottom, 54);
    EXPECT_EQ(r.right, 214);
    PwlRect t{10, 20, 60, 220};
    RectShrinkForPicText(&t);
    // The bottom loses 10, 60 - 10 = 50, unless that leaves less than the arrow's height minus 6
    // below the top.
    EXPECT_EQ(t.bottom, std::max(50, 10 + h - 6));
    EXPECT_EQ(t.right, 220 - (w + 9));
    PwlRect low{10, 20, 12, 220};  // too low for the text: the arrow's height sets it
    RectShrinkForPicText(&low);
    EXPECT_EQ(low.bottom, 10 + h - 6);

    // Text becomes a list control when the control has none, else its content.
    ASSERT_TRUE(PicCtlSetText(run.dialog, 2, "Two words"));
    PicCtlRec* rec = PicCtlFind(run.dialog, 2);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->type, kPicTypeList);
    // The text is shown as a picture and does not become an item, so the new list is empty.
    EXPECT_EQ(PicListCount(run.dialog, 2), 0);
    BitmapRec* first = rec->content;
    ASSERT_TRUE(PicCtlSetText(run.dialog, 2, "Other"));
    EXPECT_EQ(PicCtlFind(run.dialog, 2), rec);
    EXPECT_NE(rec->content, nullptr);
    (void)first;
    // The rendered bitmap belongs to the caller, who frees it with GdiRecordFree, which also
    // clears the pointer.
    BitmapRec* text = PicTextRender(run.dialog, 3, "Line");
    ASSERT_TRUE(text);
    std::vector<uint32_t> bits(static_cast<size_t>(text->width * text->height));
    pwl_native_draw_driver()->bitmap_bits(text->bitmap, bits.data(), static_cast<int>(bits.size() * 4));
    int dark = 0;
    for (uint32_t p : bits)
        if ((p & 0xFFFFFF) < 0x404040) ++dark;
    EXPECT_GT(dark, 3);
    GdiRecordFree(&text);
    EXPECT_EQ(text, nullptr);
    // The dialog has no control 9, so nothing is rendered.
    EXPECT_EQ(PicTextRender(run.dialog, 9, "x"), nullptr);
}

}  // namespace
