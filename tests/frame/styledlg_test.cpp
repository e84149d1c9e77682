// The style dialogs driven as a user would: cells chosen in their grids,
// widths typed, check boxes and radio buttons pressed. What they give back
// (the style and the changed mask), the attributes the caller allows or marks
// as mixed, the corrections of typed values, Cancel leaving the style alone,
// and the presets of programs that take the place of the dialog.
#include "dialogs/styledlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/errors.h"
#include "dialogs/colourfile.h"
#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "dialogs/stylepalette.h"
#include "kestrel/dlgpresets.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "tests/frame/dialog_support.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"
#include "values/value.h"

namespace {

// A cell of a picture control's grid chosen: the grid tells its dialog.
void Pick(PwlWindow* d, int id, int cell) {
    ASSERT_TRUE(DialogsGetHooks().pickerSelect);
    DialogsGetHooks().pickerSelect(d, id, cell);
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<std::int16_t>(id);
    pwl_win_dispatch_event(d, &e);
}
int Selected(PwlWindow* d, int id) {
    return DialogsGetHooks().pickerGetSelection ? DialogsGetHooks().pickerGetSelection(d, id) : -1;
}
void Press(PwlWindow* d, int id) {
    pwl_ctl_click(pwl_ctl_get(d, id));
}
// Typing into an edit, then (ended) leaving it.
void TypeInto(PwlWindow* d, int id, const char* text, bool ended) {
    pwl_win_set_title(pwl_ctl_get(d, id), text);
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<std::int16_t>(id);
    pwl_win_dispatch_event(d, &e);
    if (!ended) return;
    e.control.a = 1;
    e.control.b = 0;
    pwl_win_dispatch_event(d, &e);
}
bool Checked(PwlWindow* d, int id) {
    PwlWindow* c = pwl_ctl_get(d, id);
    return c && pwl_ctl_is_checked(c);
}
bool Shown(PwlWindow* d, int id) {
    PwlWindow* c = pwl_ctl_get(d, id);
    return c && c->native && pwl_native_driver()->is_visible(c->native);
}

class StyleDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        pwl_dlg_set_test_driver(DriveDialog, nullptr);
        ErrClear();
        // The colour table of the built-in palette: black, white, blue, green, red...
        ColourFileReset();
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gDialogAct = nullptr;
        ErrClear();
        delete run;
    }
    FrameRun* run = nullptr;
};

// The palette cell of a colour of the built-in table.
constexpr int kCellRed = 4;

TEST_F(StyleDialogs, LineDialogTakesPatternWidthAndColour) {
    PenStyle pen{3, 2, 0, 0x0000FF};
    int shownPattern = -1, shownWidth = -1;
    bool colourOff = false;
    gDialogAct = [&](PwlWindow* d) {
        shownPattern = Selected(d, 7);
        shownWidth = Selected(d, 8);
        Pick(d, 8, 4);  // 5 pixels
        Pick(d, 9, kCellRed);
        Pick(d, 7, 0);  // no line: the colour has nothing to colour
        colourOff = !ControlEnabled(d, 9);
        Press(d, 1);
    };
    std::uint32_t changed = 0;
    ASSERT_EQ(StyleDlgPen(&pen, &changed), 1);
    EXPECT_EQ(shownPattern, 1);  // pattern 2 is cell 1
    EXPECT_EQ(shownWidth, 2);    // 3 pixels is row 2
    EXPECT_TRUE(colourOff);
    EXPECT_EQ(pen.pattern, 1u);
    EXPECT_EQ(pen.width, 5);
    EXPECT_EQ(pen.colour, 0xFF0000u);
    EXPECT_EQ(changed, kStylePenWidth | kStylePenPattern | kStylePenColour);
    // Cancel leaves it alone.
    gDialogAct = [](PwlWindow* d) {
        Pick(d, 7, 1);
        Press(d, 2);
    };
    EXPECT_EQ(StyleDlgPen(&pen), 0);
    EXPECT_EQ(pen.pattern, 1u);
}

TEST_F(StyleDialogs, TypedPointWidthsAreCorrectedInPlace) {
    struct Case {
        const char* typed;
        std::int16_t code;
        const char* shown;
    };
    const Case cases[] = {{"0", 11, "0.1"}, {"500", 2047, "203.7"}, {"1.5", 25, "1.5"}};
    for (const Case& c : cases) {
        PenStyle pen{1, 2, 0, 0};
        std::string after;
        gDialogAct = [&](PwlWindow* d) {
            Press(d, 20);  // width in points
            TypeInto(d, 19, c.typed, true);
            after = ControlText(d, 19);
            Press(d, 1);
        };
        std::uint32_t changed = 0;
        ASSERT_EQ(StyleDlgPen(&pen, &changed), 1) << c.typed;
        EXPECT_EQ(pen.width, c.code) << c.typed;
        EXPECT_EQ(after, c.shown) << c.typed;
        EXPECT_TRUE(changed & kStylePenWidth) << c.typed;
    }
}

TEST_F(StyleDialogs, AHatchOverEqualColoursTurnsTheForegroundBlack) {
    BrushStyle brush{2, 0xFFFFFF, 0xFFFFFF, 0};
    gDialogAct = [](PwlWindow* d) {
        Pick(d, 4, 2);  // pattern 3, a hatch
        Press(d, 1);
    };
    std::uint32_t changed = 0;
    ASSERT_EQ(StyleDlgBrush(&brush, &changed), 1);
    EXPECT_EQ(brush.pattern, 3u);
    EXPECT_EQ(brush.foreColour, 0x000000u);
    EXPECT_EQ(brush.backColour, 0xFFFFFFu);
    EXPECT_EQ(changed, kStyleBrushPattern | kStyleBrushFore);
}

TEST_F(StyleDialogs, MixedAndDisallowedAttributesStayAsTheyWere) {
    // Mixed colours: a hatch changes no colour.
    BrushStyle brush{2, 0xFFFFFF, 0xFFFFFF, 0};
    gDialogAct = [](PwlWindow* d) {
        Pick(d, 4, 2);
        Press(d, 1);
    };
    std::uint32_t changed = 0;
    ASSERT_EQ(StyleDlgBrush(&brush, &changed, 0xFFFFFFFFu, kStyleBrushFore), 1);
    EXPECT_EQ(brush.foreColour, 0xFFFFFFu);
    EXPECT_EQ(changed, kStyleBrushPattern);
    // Only the pattern allowed: the colour controls are disabled.
    bool foreOn = true, backOn = true, patternOn = false;
    gDialogAct = [&](PwlWindow* d) {
        patternOn = ControlEnabled(d, 4);
        foreOn = ControlEnabled(d, 5);
        backOn = ControlEnabled(d, 12);
        Press(d, 1);
    };
    brush = BrushStyle{5, 0xFF0000, 0x00FF00, 0};
    ASSERT_EQ(StyleDlgBrush(&brush, &changed, kStyleBrushPattern, 0), 1);
    EXPECT_TRUE(patternOn);
    EXPECT_FALSE(foreOn);
    EXPECT_FALSE(backOn);
    EXPECT_EQ(changed, 0u);
}

TEST_F(StyleDialogs, TheRegionDialogEditsTheBorderWithItsOwnBits) {
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    rec.borderPen = PenStyle{1, 2, 0, 0};
    rec.brush = BrushStyle{3, 0x0000FF, 0xFFFFFF, 0};
    gDialogAct = [](PwlWindow* d) {
        Pick(d, 8, 2);  // 3 pixels
        Pick(d, 5, kCellRed);
        Press(d, 12);  // transparent background
        Press(d, 1);
    };
    std::uint32_t changed = 0;
    ASSERT_EQ(StyleDlgRegion(&rec, &changed), 1);
    EXPECT_EQ(rec.borderPen.width, 3);
    EXPECT_EQ(rec.brush.foreColour, 0xFF0000u);
    EXPECT_EQ(rec.brush.transparent, 1);
    EXPECT_EQ(changed, kStyleBorderWidth | kStyleBrushFore | kStyleBrushBack);
}

TEST_F(StyleDialogs, APresetTakesThePlaceOfTheDialog) {
    ValueCell pen{}, brush{};
    ASSERT_TRUE(MakePenValue(&pen, 4, 5, 0x00FF00));
    bool shown = false;
    gDialogAct = [&](PwlWindow* d) {
        shown = true;
        Press(d, 2);
    };
    PenStyle p{1, 2, 0, 0};
    std::uint32_t changed = 0;
    DlgPresetSetCurrent(&pen);
    EXPECT_EQ(StyleDlgPen(&p, &changed), 1);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.pattern, 5u);
    EXPECT_EQ(changed, 0xFFFFFFFFu);
    // A value of another type: nothing shown, nothing taken.
    BrushStyle b{2, 1, 1, 0};
    EXPECT_EQ(StyleDlgBrush(&b), 0);
    EXPECT_EQ(b.foreColour, 1u);
    DlgPresetSetCurrent(nullptr);
    EXPECT_FALSE(shown);
    FreeValue(&pen);
    FreeValue(&brush);
}

TEST_F(StyleDialogs, SymbolSizeShapeAndTheKindsOwnFields) {
    SymbolStyle s{};
    s.shape = 35;
    s.colour = 0;
    s.size = 12;
    s.kind = kSymbolVector;
    std::string sizeShown;
    gDialogAct = [&](PwlWindow* d) {
        sizeShown = ControlText(d, 4);
        TypeInto(d, 4, "500", false);
        Pick(d, 6, 3);
        Press(d, 1);
    };
    std::uint32_t changed = 0;
    ASSERT_EQ(StyleDlgSymbol(&s, &changed), 1);
    EXPECT_EQ(sizeShown, "12");
    EXPECT_EQ(s.size, 240);
    EXPECT_EQ(s.shape, 34);  // base 31 and cell 3
    EXPECT_EQ(changed, kStyleSymbolSize | kStyleSymbolShape);
    // A font symbol switched to bitmap symbols and back keeps its font data.
    SymbolStyle f{};
    f.kind = kSymbolFont;
    f.shape = 40;
    f.size = 12;
    f.fontFlags = 0x21;
    std::strcpy(f.fontName, "Orvane Symbols");
    bool boldShown = false, boldAgain = false;
    gDialogAct = [&](PwlWindow* d) {
        boldShown = Checked(d, 17);
        std::vector<std::string> names;
        PwlWindow* list = pwl_ctl_get(d, 13);
        for (int i = 0; list && i < pwl_list_count(list); ++i) {
            char item[64] = "";
            pwl_list_get_text(list, i, item, sizeof item);
            names.push_back(item);
        }
        auto choose = [&](const std::string& want) {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == want) pwl_list_select(list, static_cast<int>(i), 1);
            PwlEvent e{};
            e.kind = kPwlEvControl;
            e.control.id = 13;
            pwl_win_dispatch_event(d, &e);
        };
        choose("Custom Bitmap Symbols");
        EXPECT_TRUE(Shown(d, 25));
        choose("Orvane Symbols");
        boldAgain = Checked(d, 17);
        Press(d, 1);
    };
    ASSERT_EQ(StyleDlgSymbol(&f, &changed), 1);
    EXPECT_TRUE(boldShown);
    EXPECT_TRUE(boldAgain);
    EXPECT_EQ(f.kind, kSymbolFont);
    EXPECT_STREQ(f.fontName, "Orvane Symbols");
    EXPECT_EQ(f.fontFlags, 0x21u);
}

TEST_F(StyleDialogs, FontSizeIsCorrectedAndTheBackgroundKindsMarkTheirBits) {
    FontStyle font{};
    std::strcpy(font.faceName, "Arial");
    font.pointSize = 9;
    font.opaque = 1;
    struct Case {
        const char* typed;
        std::int16_t size;
        const char* shown;
    };
    const Case cases[] = {{"0", 1, "1"}, {"5000", 999, "999"}, {"abc", 9, "9"}, {"14", 14, "14"}};
    for (const Case& c : cases) {
        FontStyle f = font;
        std::string after;
        gDialogAct = [&](PwlWindow* d) {
            TypeInto(d, 5, c.typed, false);
            after = ControlText(d, 5);
            Press(d, 1);
        };
        ASSERT_EQ(FontStyleDialog(&f, nullptr), 1) << c.typed;
        EXPECT_EQ(f.pointSize, c.size) << c.typed;
        EXPECT_EQ(after, c.shown) << c.typed;
    }
    // The halo over a box: the box goes and both background bits are changed.
    FontStyle f = font;
    gDialogAct = [](PwlWindow* d) {
        Press(d, 22);
        Press(d, 1);
    };
    std::uint32_t changed = 0;
    ASSERT_EQ(FontStyleDialog(&f, &changed), 1);
    EXPECT_EQ(f.halo, 1);
    EXPECT_EQ(f.opaque, 0);
    EXPECT_EQ(changed, kFontPartHalo | kFontPartBackground);
    // Nothing enabled: the size is hidden and the background kinds disabled; a mixed size opens empty.
    bool sizeShown = true, haloOn = true;
    std::string sizeText = "x";
    gDialogAct = [&](PwlWindow* d) {
        sizeShown = Shown(d, 5);
        haloOn = ControlEnabled(d, 22);
        Press(d, 2);
    };
    EXPECT_EQ(FontStyleDialog(&f, &changed, 0, 0), 0);
    EXPECT_FALSE(sizeShown);
    EXPECT_FALSE(haloOn);
    gDialogAct = [&](PwlWindow* d) {
        sizeText = ControlText(d, 5);
        Press(d, 6);  // bold
        Press(d, 1);
    };
    ASSERT_EQ(FontStyleDialog(&f, &changed, kFontPartsAll, kFontPartSize), 1);
    EXPECT_EQ(sizeText, "");
    EXPECT_EQ(changed, kFontPartBold);
    // The two-argument form gives the chosen font apart.
    FontStyle result{};
    gDialogAct = [](PwlWindow* d) {
        Press(d, 7);  // italic
        Press(d, 1);
    };
    ASSERT_EQ(FontStyleDialog(&font, &result), 1);
    EXPECT_EQ(result.style & 2u, 2u);
    EXPECT_EQ(font.style & 2u, 0u);
}

}  // namespace
