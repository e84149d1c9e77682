// The legend defaults dialog: its copy of section 12, the border switch, and
// the dialog driven as a user would, with OK and with Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/basics.h"
#include "dialogs/prefdlgs.h"
#include "dialogs/prefsfile.h"
#include "frame_support.h"
#include "geometry/stylerec.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"

namespace {

// Reads the border pen as it is stored, a packed record of 6 bytes at offset 192 of section 12,
// and unpacks it for comparison.
PenStyle StoredPen() {
    unsigned char raw[6] = {};
    PrefsGet(raw, 12, 192, 6);
    PenStyle p{};
    UnpackPenRecord(raw, &p);
    return p;
}

void StorePen(std::int16_t width, std::uint32_t pattern, std::uint32_t colour) {
    PenStyle p{};
    p.width = width;
    p.pattern = pattern;
    p.colour = colour;
    unsigned char raw[6] = {};
    PackPenRecord(&p, raw);
    PrefsSet(raw, 12, 192, 6);
}

// The buffer is one byte longer than the 256 read, so even a field without a terminator ends in a
// zero.
std::string StoredText(int offset) {
    char t[257] = {};
    PrefsGet(t, 12, offset, 256);
    return t;
}

TEST(LegendPrefs, BorderOnWithoutAStoredBorderIsASolidThinLine) {
    PrefsCreate();
    // Width 0 with pattern 1 is the pen for no line, so the model starts without a border.
    StorePen(0, 1, 0);
    LegendPrefsModel m;
    LegendPrefsBegin(&m);
    EXPECT_FALSE(m.border);
    LegendBorderToggle(&m);
    EXPECT_TRUE(m.border);
    PenStyle p{};
    LegendPrefsPen(m, &p);
    EXPECT_EQ(p.pattern, 2u);
    EXPECT_EQ(p.width, 1);
    // Off and on again keeps the line it had.
    LegendBorderToggle(&m);
    LegendBorderToggle(&m);
    LegendPrefsPen(m, &p);
    EXPECT_EQ(p.pattern, 2u);
}

TEST(LegendPrefs, BorderOnTakesTheStoredPenAndOffStoresNoLine) {
    PrefsCreate();
    StorePen(3, 2, 0xFF0000);
    LegendPrefsModel m;
    LegendPrefsBegin(&m);
    EXPECT_TRUE(m.border);
    PenStyle none{};
    none.width = 0;
    none.pattern = 1;
    // The model's own pen is made no line as well, so switching the border on has to fetch the
    // stored pen: width 3, pattern 2, and its colour.
    LegendPrefsSetPen(&m, none);
    m.border = false;
    LegendBorderToggle(&m);
    PenStyle p{};
    LegendPrefsPen(m, &p);
    EXPECT_EQ(p.pattern, 2u);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.colour, 0xFF0000u);
    LegendBorderToggle(&m);  // off
    // With the border off, applying writes the no-line pen over the stored one.
    ASSERT_TRUE(LegendPrefsApply(&m));
    PenStyle stored = StoredPen();
    EXPECT_EQ(stored.pattern, 1u);
    EXPECT_EQ(stored.width, 0);
}

TEST(LegendPrefs, TextsAreCutToTheirFields) {
    PrefsCreate();
    LegendPrefsModel m;
    LegendPrefsBegin(&m);
    // A text field has 256 bytes, so 255 of the 300 characters fit beside the terminator.
    std::string longText(300, 'x');
    LegendPrefsSetText(&m, 1, longText.c_str());
    LegendPrefsSetText(&m, 2, "Third");
    EXPECT_EQ(LegendPrefsText(m, 1), std::string(255, 'x'));
    EXPECT_EQ(LegendPrefsText(m, 2), "Third");  // the neighbour is untouched
    LegendPrefsSetChoice(&m, 1);
    ASSERT_TRUE(LegendPrefsApply(&m));
    // The text fields follow each other every 256 bytes: 198, 454 and 710. The choice comes right
    // after them at 966.
    EXPECT_EQ(StoredText(710), "Third");
    std::int16_t choice = 0;
    PrefsGet(&choice, 12, 966, 2);
    EXPECT_EQ(choice, 1);
}

std::function<void(PwlWindow*)> gAct;
// Runs the current test's steps on the open dialog, and does nothing when none are set.
void Drive(PwlWindow* d, void*) {
    if (gAct) gAct(d);
}

// Leaves the pattern alone, so the one chosen by switching the border on must survive into what is
// stored.
Flag16 WidePen(PenStyle* p) {
    p->width = 4;
    p->colour = 0x0000FF;
    return 1;
}

Flag16 BoldFont(std::uint8_t record[kLegendFontSize]) {
    record[0] = 0x5A;
    return 1;
}

// Each test starts with no border and a known title. The steps in gAct capture the test's locals
// by reference, so TearDown clears them once those locals are gone.
class LegendDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(run.ok);
        pwl_dlg_set_test_driver(Drive, nullptr);
        const LegendStyleDialogs dialogs = {BoldFont, WidePen};
        LegendSetStyleDialogs(&dialogs);
        StorePen(0, 1, 0);
        char title[256] = "Legend";
        PrefsSet(title, 12, 198, 256);
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        LegendSetStyleDialogs(nullptr);
        gAct = nullptr;
    }
    FrameRun run;
};

TEST_F(LegendDialog, OkStoresWhatTheControlsShow) {
    std::string shown;
    bool penEnabledBefore = true;
    // These steps run inside LegendPrefsDialog below. What they see is kept in locals and checked
    // after it returns.
    gAct = [&](PwlWindow* d) {
        char t[257] = {};
        pwl_win_get_title(pwl_ctl_get(d, 4), t, sizeof t);
        shown = t;
        penEnabledBefore =
            pwl_ctl_get(d, 11)->native && pwl_native_driver()->is_enabled(pwl_ctl_get(d, 11)->native);
        pwl_win_set_title(pwl_ctl_get(d, 6), "Roads and rivers");
        // The border has to come first, because the line button, control 11, is disabled without
        // one.
        pwl_ctl_click(pwl_ctl_get(d, 10));  // border on
        pwl_ctl_click(pwl_ctl_get(d, 11));  // the line dialog widens it
        pwl_ctl_click(pwl_ctl_get(d, 7));   // the subtitle's font
        pwl_ctl_click(pwl_ctl_get(d, 14));
        // Control 1 is OK and control 2 is Cancel.
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    EXPECT_TRUE(LegendPrefsDialog());
    EXPECT_EQ(shown, "Legend");
    EXPECT_FALSE(penEnabledBefore);
    EXPECT_EQ(StoredText(454), "Roads and rivers");
    PenStyle p = StoredPen();
    // Pattern 2 comes from switching the border on, width and colour from WidePen, so both steps
    // must have reached the store.
    EXPECT_EQ(p.pattern, 2u);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.colour, 0x0000FFu);
    std::uint8_t font[2] = {};
    PrefsGet(font, 12, 64, 2);
    EXPECT_EQ(font[0], 0x5A);
    std::int16_t choice = 0;
    PrefsGet(&choice, 12, 966, 2);
    EXPECT_EQ(choice, 1);
}

TEST_F(LegendDialog, CancelStoresNothing) {
    gAct = [&](PwlWindow* d) {
        pwl_win_set_title(pwl_ctl_get(d, 4), "Changed");
        pwl_ctl_click(pwl_ctl_get(d, 10));
        pwl_ctl_click(pwl_ctl_get(d, 2));
    };
    EXPECT_FALSE(LegendPrefsDialog());
    EXPECT_EQ(StoredText(198), "Legend");
    EXPECT_EQ(StoredPen().pattern, 1u);
}

}  // namespace
