// The colour editor offscreen: fields follow each other, out-of-range entries
// go back to their limit at once, the hue bar wraps and the others stop, and
// only OK with a changed colour hands it back.
#include "dialogs/colouredit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "tests/pwlwin/win_support.h"

namespace {

std::function<void(PwlWindow*)> gAct;

void Driver(PwlWindow* dialog, void*) {
    if (gAct) gAct(dialog);
}

std::string Field(PwlWindow* dialog, int id) {
    char text[32] = "";
    pwl_win_get_title(pwl_ctl_get(dialog, id), text, sizeof text);
    return text;
}

// Text entered in a field, with the change event typing gives.
void Typed(PwlWindow* dialog, int id, const char* text) {
    pwl_win_set_title(pwl_ctl_get(dialog, id), text);
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<int16_t>(id);
    e.control.type = kPwlCtlEdit;
    pwl_win_dispatch_event(dialog, &e);
}

void Scroll(PwlWindow* dialog, int id, int code) {
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<int16_t>(id);
    e.control.a = code;
    pwl_win_dispatch_event(dialog, &e);
}

class ColourEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(layer.ok);
        pwl_dlg_set_test_driver(Driver, nullptr);
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gAct = nullptr;
    }
    WinLayer layer;
};

}  // namespace

TEST_F(ColourEditor, FieldsFollowEachOtherAndOkHandsTheColourBack) {
    std::uint32_t colour = 0xFF0000;
    std::string hsv, clamped;
    gAct = [&](PwlWindow* d) {
        hsv = Field(d, 7) + " " + Field(d, 8) + " " + Field(d, 9);
        Typed(d, 5, "300");  // green out of range
        clamped = Field(d, 5);
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    EXPECT_EQ(DlgRun1750(&colour), 1);
    EXPECT_EQ(hsv, "0 240 240") << "pure red";
    EXPECT_EQ(clamped, "255");
    EXPECT_EQ(colour, 0xFFFF00u);
    EXPECT_EQ(ColourDialogCurrentRgb(), 0xFFFF00u);
}

TEST_F(ColourEditor, HueWrapsAndTheOtherBarsStop) {
    std::uint32_t colour = 0x0000FF;
    std::string hueAfter, satAfter, redAfter;
    gAct = [&](PwlWindow* d) {
        Typed(d, 7, "239");
        Scroll(d, 13, 1);  // one step on: past 239 to 0
        hueAfter = Field(d, 7);
        Scroll(d, 14, 1);  // saturation 240 stays 240
        satAfter = Field(d, 8);
        Scroll(d, 10, 1);  // red grows by one from the colour shown
        redAfter = Field(d, 4);
        pwl_ctl_click(pwl_ctl_get(d, 2));
    };
    EXPECT_EQ(DlgRun1750(&colour), 0) << "cancelled";
    EXPECT_EQ(colour, 0x0000FFu);
    EXPECT_EQ(hueAfter, "0");
    EXPECT_EQ(satAfter, "240");
    EXPECT_NE(redAfter, "");
}

TEST_F(ColourEditor, OkWithoutAChangeAndAnEmptiedField) {
    std::uint32_t colour = 0x336699;
    gAct = [](PwlWindow* d) { pwl_ctl_click(pwl_ctl_get(d, 1)); };
    EXPECT_EQ(DlgRun1750(&colour), 0);
    EXPECT_EQ(colour, 0x336699u);
    // An emptied field is unreadable: it shows its limit at once.
    std::string red;
    gAct = [&](PwlWindow* d) {
        Typed(d, 4, "");
        red = Field(d, 4);
        pwl_ctl_click(pwl_ctl_get(d, 2));
    };
    EXPECT_EQ(DlgRun1750(&colour), 0);
    EXPECT_EQ(red, "255");
    EXPECT_EQ(colour, 0x336699u);
}
