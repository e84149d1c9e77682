// The projection chooser: categories made from the list file's headers,
// a coordinate system chosen from the list, and bounds typed in any order.
#include "commands/projchooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "core/errors.h"
#include "core/messages.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "res/msgids.h"
#include "tests/frame/frame_support.h"

namespace {

TEST(ProjectionCategories, HeadersShowTheBareName) {
    EXPECT_EQ(ProjCategoryName("--- Longitude / Latitude ---"), "Longitude / Latitude");
    EXPECT_EQ(ProjCategoryName("-UTM"), "UTM");
    EXPECT_EQ(ProjCategoryName("- -"), "");
}

TEST(ProjectionCategories, EntriesBeforeTheFirstHeaderHaveACategoryOfTheirOwn) {
    std::vector<ProjCategory> c;
    ProjCategoriesAdd(&c, "Plain Earth", 0);
    ProjCategoriesAdd(&c, "--- Grids ---", 1);
    ProjCategoriesAdd(&c, "\xff\xffGrid A", 2);
    ProjCategoriesAdd(&c, "", 3);
    ProjCategoriesAdd(&c, "Grid B", 4);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].name, LoadResString(kStrPickerNone));
    ASSERT_EQ(c[0].names.size(), 1u);
    EXPECT_EQ(c[0].entries[0], 0);
    EXPECT_EQ(c[1].name, "Grids");
    ASSERT_EQ(c[1].names.size(), 2u);
    EXPECT_EQ(c[1].names[0], "Grid A");
    EXPECT_EQ(c[1].entries[0], 2);
    EXPECT_EQ(c[1].entries[1], 4);
}

TEST(ProjectionBounds, OrderedCorners) {
    double b[4] = {10, 5, 0, -5};
    ProjBoundsOrder(b);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], -5);
    EXPECT_EQ(b[2], 10);
    EXPECT_EQ(b[3], 5);
}

std::function<void(PwlWindow*)> gAct;
void Driver(PwlWindow* dialog, void*) {
    if (gAct) gAct(dialog);
}

struct ChooserRun : ::testing::Test {
    FrameRun* run = nullptr;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        pwl_dlg_set_test_driver(Driver, nullptr);
        ErrClear();
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gAct = nullptr;
        ErrClear();
        delete run;
    }
};

TEST_F(ChooserRun, AProjectionChosenFromTheList) {
    ProjChooserRec rec;
    std::vector<ProjCategory> categories;
    int category = 0, position = 0;
    if (!ProjListLoad(&rec, &categories, &category, &position) || categories.empty())
        GTEST_SKIP() << "no projection list among the support files";
    // The empty system is in no category: OK waits for a choice.
    EXPECT_EQ(category, -1);
    bool okGreyed = false;
    gAct = [&](PwlWindow* d) {
        PwlWindow* ok = pwl_ctl_get(d, 1);
        okGreyed = ok && ok->native && !pwl_native_driver()->is_enabled(ok->native);
        PwlWindow* list = pwl_ctl_get(d, 5);
        ASSERT_GT(pwl_list_count(list), 0);
        pwl_list_select(list, 0, 1);
        PwlEvent e{};
        e.kind = kPwlEvControl;
        e.control.id = 5;
        e.control.type = kPwlCtlListBox;
        pwl_win_dispatch_event(d, &e);
        pwl_ctl_click(ok);
    };
    EXPECT_TRUE(ProjectionChooserDialog(&rec));
    EXPECT_TRUE(okGreyed);
    EXPECT_TRUE(rec.changed);
    // Chosen again, the same system is found in the list and changes nothing.
    ProjChooserRec again = rec;
    again.changed = 0;
    ASSERT_TRUE(ProjListLoad(&again, &categories, &category, &position));
    EXPECT_GE(category, 0);
    gAct = [&](PwlWindow* d) { pwl_ctl_click(pwl_ctl_get(d, 1)); };
    EXPECT_TRUE(ProjectionChooserDialog(&again));
    EXPECT_FALSE(again.changed);
}

TEST_F(ChooserRun, BoundsTypedInAnyOrderAreStoredOrdered) {
    ProjChooserRec rec;
    gAct = [&](PwlWindow* d) {
        const char* typed[4] = {"10", "5", "0", "-5"};
        for (int i = 0; i < 4; ++i) pwl_win_set_title(pwl_ctl_get(d, 4 + i), typed[i]);
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    EXPECT_TRUE(ProjectionBoundsDialog(&rec));
    EXPECT_TRUE(rec.boundsChanged);
    EXPECT_EQ(rec.bounds[0], 0);
    EXPECT_EQ(rec.bounds[1], -5);
    EXPECT_EQ(rec.bounds[2], 10);
    EXPECT_EQ(rec.bounds[3], 5);
    gAct = [&](PwlWindow* d) { pwl_ctl_click(pwl_ctl_get(d, 2)); };
    EXPECT_FALSE(ProjectionBoundsDialog(&rec));
    EXPECT_FALSE(rec.changed);
}

}  // namespace
