// The style dialogs driven as a user would: what they show of a style, the
// attributes the caller allows or marks as mixed, the changed mask, wrong
// fields keeping the dialog open, and Cancel leaving the style alone.
#include "dialogs/styledlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/errors.h"
#include "geometry/styles.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "tests/pwlwin/win_support.h"
#include "tests/support/testsupport.h"

namespace {

std::function<void(PwlWindow*)> gAct;
void Driver(PwlWindow* dialog, void*) {
    if (gAct) gAct(dialog);
}

// Fields are ids 10, 11, ... from the top.
std::string Field(PwlWindow* d, int n) {
    char text[64] = "";
    pwl_win_get_title(pwl_ctl_get(d, 10 + n), text, sizeof text);
    return text;
}
void Type(PwlWindow* d, int n, const char* text) {
    pwl_win_set_title(pwl_ctl_get(d, 10 + n), text);
}
bool Enabled(PwlWindow* d, int n) {
    return pwl_native_driver()->is_enabled(pwl_ctl_get(d, 10 + n)->native) != 0;
}
void Press(PwlWindow* d, int id) {
    pwl_ctl_click(pwl_ctl_get(d, id));
}

class StyleDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(layer.ok);
        pwl_dlg_set_test_driver(Driver, nullptr);
        ErrClear();
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gAct = nullptr;
        ErrClear();
    }
    WinLayer layer;
};

}  // namespace

TEST_F(StyleDialogs, PenTakesItsFieldsAndAZeroWidthBecomesTheSolidPen) {
    PenStyle pen{3, 2, 0, 0x0000FF};
    std::string shown;
    gAct = [&](PwlWindow* d) {
        shown = Field(d, 0) + "/" + Field(d, 1) + "/" + Field(d, 2);
        Type(d, 0, "0");
        Type(d, 2, "255");  // a plain number is a colour too
        Press(d, 1);
    };
    std::uint32_t changed = 0;
    ASSERT_EQ(StyleDlgPen(&pen, &changed), 1);
    EXPECT_EQ(shown, "3/2/#0000FF");
    EXPECT_EQ(pen.width, 1);
    EXPECT_EQ(pen.pattern, 2u);
    EXPECT_EQ(pen.colour, 255u);
    // The colour was typed differently but is the same.
    EXPECT_EQ(changed, kStylePenWidth);
}

TEST_F(StyleDialogs, CancelLeavesThePenAlone) {
    PenStyle pen{3, 2, 0, 7};
    gAct = [](PwlWindow* d) {
        Type(d, 0, "9");
        Press(d, 2);
    };
    EXPECT_EQ(StyleDlgPen(&pen), 0);
    EXPECT_EQ(pen.width, 3);
}

TEST_F(StyleDialogs, BrushBackgroundMinusOneIsTransparent) {
    BrushStyle brush{5, 0xFF0000, 0xFFFFFF, 1};
    std::string shown;
    gAct = [&](PwlWindow* d) {
        shown = Field(d, 2);
        Type(d, 2, "#00FF00");
        Press(d, 1);
    };
    std::uint32_t changed = 0;
    ASSERT_EQ(StyleDlgBrush(&brush, &changed), 1);
    EXPECT_EQ(shown, "-1");
    EXPECT_EQ(brush.transparent, 0);
    EXPECT_EQ(brush.backColour, 0x00FF00u);
    EXPECT_EQ(changed, kStyleBrushBack);
    gAct = [](PwlWindow* d) {
        Type(d, 2, "-1");
        Press(d, 1);
    };
    ASSERT_EQ(StyleDlgBrush(&brush), 1);
    EXPECT_EQ(brush.transparent, 1);
    EXPECT_EQ(brush.backColour, 0xFFFFFFu);
}

TEST_F(StyleDialogs, SymbolKeepsWhatIsNotAllowedAndAMixedFieldLeftEmpty) {
    SymbolStyle symbol{};
    symbol.shape = 35;
    symbol.colour = 0x123456;
    symbol.size = 12;
    std::string shown;
    bool sizeEnabled = true;
    gAct = [&](PwlWindow* d) {
        shown = Field(d, 0) + "/" + Field(d, 1) + "/" + Field(d, 2);
        sizeEnabled = Enabled(d, 2);
        Type(d, 0, "40");
        Type(d, 2, "99");  // disabled: not read
        Press(d, 1);
    };
    std::uint32_t changed = 0;
    ASSERT_EQ(StyleDlgSymbol(&symbol, &changed, kStyleSymbolShape | kStyleSymbolColour, kStyleSymbolColour),
              1);
    EXPECT_EQ(shown, "35//12");
    EXPECT_FALSE(sizeEnabled);
    EXPECT_EQ(symbol.shape, 40);
    EXPECT_EQ(symbol.colour, 0x123456u);
    EXPECT_EQ(symbol.size, 12);
    EXPECT_EQ(changed, kStyleSymbolShape);
}

TEST_F(StyleDialogs, WrongFieldsKeepTheDialogOpenAndTakeNothing) {
    struct Case {
        int field;
        const char* text;
    };
    // Symbol: shape 0..32767, colour 0..#FFFFFF, size 1..240.
    const Case cases[] = {{0, "-1"}, {0, "abc"}, {1, "#GG"}, {1, "16777216"}, {2, "0"}, {2, "241"}, {2, ""}};
    for (const Case& c : cases) {
        SymbolStyle symbol{};
        symbol.shape = 35;
        symbol.size = 12;
        int presses = 0;
        bool openAfterWrong = false;
        gAct = [&](PwlWindow* d) {
            Type(d, 0, "50");
            Type(d, c.field, c.text);
            Press(d, 1);
            ++presses;
            openAfterWrong = pwl_win_is_valid(d) != 0;
            if (openAfterWrong) Press(d, 2);
        };
        QueuedErrors queued;
        EXPECT_EQ(StyleDlgSymbol(&symbol), 0) << c.text;
        EXPECT_TRUE(openAfterWrong) << c.text;
        EXPECT_EQ(symbol.shape, 35) << c.text;
        EXPECT_NE(OrvTestQueuedIds().find("869"), std::string::npos) << c.text;
    }
}

TEST_F(StyleDialogs, FontNameSizeStyleAndColour) {
    FontStyle font{};
    std::strcpy(font.faceName, "Arial");
    font.pointSize = 9;
    font.style = 1;
    font.backColour = 0xFFFFFF;
    std::string shown;
    bool tooLongRefused = false;
    gAct = [&](PwlWindow* d) {
        shown = Field(d, 0) + "/" + Field(d, 1) + "/" + Field(d, 2) + "/" + Field(d, 3);
        Type(d, 0, "A name of thirty-two characters.");
        Press(d, 1);
        tooLongRefused = pwl_win_is_valid(d) != 0;
        Type(d, 0, "Courier New");
        Type(d, 1, "14");
        Type(d, 2, "258");  // italic and halo
        Type(d, 3, "#FF0000");
        Press(d, 1);
    };
    FontStyle result{};
    QueuedErrors queued;
    ASSERT_EQ(FontStyleDialog(&font, &result), 1);
    EXPECT_EQ(shown, "Arial/9/1/#000000");
    EXPECT_TRUE(tooLongRefused);
    EXPECT_STREQ(result.faceName, "Courier New");
    EXPECT_EQ(result.pointSize, 14);
    EXPECT_EQ(result.style, 2u);
    EXPECT_EQ(result.halo, 1);
    EXPECT_EQ(result.foreColour, 0xFF0000u);
    EXPECT_EQ(result.backColour, 0xFFFFFFu);
}
