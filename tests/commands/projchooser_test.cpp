// The projection chooser: categories made from the list file's headers,
// a coordinate system chosen from the list, and bounds typed in any order.
#include "commands/projchooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "core/errors.h"
#include "core/messages.h"
#include "mapwin/distance.h"
#include "mapwin/mapstatus.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "res/msgids.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "themes/theme.h"
#include "themes/thmdlgvalues.h"
#include "values/value.h"

namespace {

TEST(ProjectionCategories, HeadersShowTheBareName) {
    // Dashes and blanks are stripped from the two ends only. The slash and the inner blanks of
    // "Longitude / Latitude" stay, and a header made of nothing else, as "- -", gives an empty
    // name.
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

// Elements 0 and 2 belong to one axis, 1 and 3 to the other, and each pair is sorted by itself: 10
// and 0 become 0 and 10, 5 and -5 become -5 and 5.
TEST(ProjectionBounds, OrderedCorners) {
    double b[4] = {10, 5, 0, -5};
    ProjBoundsOrder(b);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], -5);
    EXPECT_EQ(b[2], 10);
    EXPECT_EQ(b[3], 5);
}

// The test driver is a plain function and cannot carry captures, so each test puts its lambda
// here. It must be set before the dialog is opened, because the driver calls it from inside that
// call.
std::function<void(PwlWindow*)> gAct;
void Driver(PwlWindow* dialog, void*) {
    if (gAct) gAct(dialog);
}

// The frame is made in SetUp and not in a constructor, so that a failed start ends the test
// through ASSERT_TRUE. TearDown runs even then.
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
        // The lambda refers to locals of a test body that has already returned, so it must not
        // outlive the test.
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
        // Read before the list is touched, since the choice made below is what enables OK.
        okGreyed = ok && ok->native && !pwl_native_driver()->is_enabled(ok->native);
        PwlWindow* list = pwl_ctl_get(d, 5);
        ASSERT_GT(pwl_list_count(list), 0);
        pwl_list_select(list, 0, 1);
        // The event tells the dialog about the new selection, as a click in the list would. It is
        // zeroed first so that the fields not set here hold no stray values.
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
    // Cleared so that the check after the second dialog sees only what that dialog does; the copy
    // still carries the true value of the first run.
    again.changed = 0;
    // The lookup now starts from the chosen system, so category must come back as a real index and
    // not as the -1 of the empty system.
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
        // Controls 4 to 7 take the bounds in the order of rec.bounds, so the corners are typed
        // here with the larger one first.
        for (int i = 0; i < 4; ++i) pwl_win_set_title(pwl_ctl_get(d, 4 + i), typed[i]);
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    EXPECT_TRUE(ProjectionBoundsDialog(&rec));
    EXPECT_TRUE(rec.boundsChanged);
    EXPECT_EQ(rec.bounds[0], 0);
    EXPECT_EQ(rec.bounds[1], -5);
    EXPECT_EQ(rec.bounds[2], 10);
    EXPECT_EQ(rec.bounds[3], 5);
    // Button 2 cancels: the call returns false. The flag for the bounds is separate from changed,
    // which is still false after both dialogs.
    gAct = [&](PwlWindow* d) { pwl_ctl_click(pwl_ctl_get(d, 2)); };
    EXPECT_FALSE(ProjectionBoundsDialog(&rec));
    EXPECT_FALSE(rec.changed);
}

TEST_F(ChooserRun, BoundsShowUnderTheirFormatAndAnUntouchedOkChangesNothing) {
    ProjChooserRec rec;
    rec.boundsUnits = 7;  // metres
    // The first bound has more than six decimals on purpose, so that its shown form, 0.123457,
    // differs from the stored one.
    rec.bounds[0] = 0.1234567891, rec.bounds[1] = -20, rec.bounds[2] = 1e5, rec.bounds[3] = 2.5;
    std::string shown;
    gAct = [&](PwlWindow* d) {
        shown = DlgControlText(d, 4);
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    EXPECT_TRUE(ProjectionBoundsDialog(&rec));
    // Six decimals at most, the unit's name after the number; the record
    // keeps the bounds as they were shown, so OK alone changed nothing.
    EXPECT_EQ(shown.rfind("0.123457", 0), 0u) << shown;
    EXPECT_NE(shown.find(UnitLongName(7)), std::string::npos) << shown;
    EXPECT_FALSE(rec.changed);
    EXPECT_DOUBLE_EQ(rec.bounds[0], 0.123457);
}

TEST_F(ChooserRun, CoordinatesAndTheRoundingListInRealControls) {
    ProjChooserRec rec;
    // The theme belongs to this test and is released through ThmFreeHandle, which takes the
    // address of the pointer.
    ThemeRec* theme = ThmNewValues();
    ASSERT_NE(theme, nullptr);
    ASSERT_TRUE(ThmResizeEntries(theme, 2));
    for (int i = 1; i <= 2; ++i) {
        // Entries are counted from 1. Their low values, 0 and 5000, give the list its range, for
        // which it offers steps up to 1000.
        ThemeEntry* e = ThmEntryAt(theme, i);
        e->low.type = kValInteger;
        e->low.lng = i == 1 ? 0 : 5000;
    }
    theme->s.roundStep = 100;
    std::vector<std::string> items;
    int chosen = -1;
    // The chooser dialog serves only as a host of real controls: its list, control 4, is refilled
    // with the rounding steps, read back, and the dialog cancelled.
    gAct = [&](PwlWindow* d) {
        DlgFillRoundingList(d, 4, theme);
        items = DlgDriveListTexts(d, 4);
        chosen = pwl_list_first_selected(pwl_ctl_get(d, 4));
        pwl_ctl_click(pwl_ctl_get(d, 2));
    };
    ProjectionChooserDialog(&rec);
    char thousand[32] = {};
    // The largest step is compared in the form this formatter gives it, so the expected text is
    // not written out as a literal.
    FormatNumberAuto(1000, thousand, sizeof thousand, 1);
    EXPECT_EQ(items, (std::vector<std::string>{LoadResString(kStrPickerNone), "10", "100", thousand}));
    // Rows count from 0: none, 10, 100. The step of 100 set in the theme is therefore row 2.
    EXPECT_EQ(chosen, 2);
    ThmFreeHandle(&theme);

    // Degrees, minutes and seconds shown and read back; a plain number read only when it changed.
    ProjChooserRec bounds;
    gAct = [&](PwlWindow* d) {
        const UnitDisplayFormat dms{kUnitDegree, kNoDecimalLimit, 6, 1}, plain{7, 2, 10, 0};
        EXPECT_NEAR(DlgSetDistanceText(d, 4, 0, -12.5, &dms), -12.5, 1e-9);
        double v = -12.5;
        EXPECT_TRUE(DlgGetCoordValue(d, 4, &dms, &v));  // the same value still reads
        EXPECT_NEAR(v, -12.5, 1e-9);
        // 45 degrees, 15 minutes and 36 seconds are 45 + 15/60 + 36/3600 = 45 + 0.25 + 0.01 =
        // 45.26.
        DlgSetItemText(d, 4, "45 15 36");
        EXPECT_TRUE(DlgGetCoordValue(d, 4, &dms, &v));
        EXPECT_NEAR(v, 45.26, 1e-9);
        DlgSetItemText(d, 4, "");
        // Text that gives no value returns false and leaves v alone, so it still holds 45.26 from
        // the line before.
        EXPECT_FALSE(DlgGetCoordValue(d, 4, &dms, &v));
        EXPECT_NEAR(v, 45.26, 1e-9);
        // The value returned is the one shown, rounded to the two decimals of this format, and not
        // the 3.14159 passed in.
        EXPECT_DOUBLE_EQ(DlgSetDistanceText(d, 5, 0, 3.14159, &plain), 3.14);
        double p = 3.14;
        // In the plain format an unchanged value is reported as false, whereas the degree format
        // above returned true for the same value read again.
        EXPECT_FALSE(DlgGetCoordValue(d, 5, &plain, &p));
        DlgSetItemText(d, 5, "2.5");
        EXPECT_TRUE(DlgGetCoordValue(d, 5, &plain, &p));
        EXPECT_DOUBLE_EQ(p, 2.5);
        pwl_ctl_click(pwl_ctl_get(d, 2));
    };
    ProjectionBoundsDialog(&bounds);
}

}  // namespace
