// Map > Modify Thematic Map on a theme layer, driven as a user would: the
// settings dialog's Styles button opens the kind's styles dialog, a style is
// changed there, and OK runs the one Set Shade statement the statement
// window shows.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/pickers.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "frame/stmtwin.h"
#include "kestrel/runtext.h"
#include "maptools/tools.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

// What the user does in each dialog, by its number.
std::map<int, std::function<void(PwlWindow*)>> gThmAct;
std::map<int, int> gThmSeen;
void ThmStyleDriver(PwlWindow* dialog, void*) {
    const int number = DlgCurrentId();
    ++gThmSeen[number];
    auto it = gThmAct.find(number);
    if (it != gThmAct.end()) it->second(dialog);
}

// A cell chosen in a picture control's grid: the grid tells its dialog.
void ThmPickCell(PwlWindow* d, int id, int cell) {
    DialogsGetHooks().pickerSelect(d, id, cell);
    DlgDriveEvent(d, id, kPwlCtlBitmapView);
}

// A picture button pressed: the control tells its dialog.
void ThmPressPicture(PwlWindow* d, int id) {
    DlgDriveEvent(d, id, kPwlCtlBitmapView);
}

void ThmChooseLine(PwlWindow* d, int id, const std::string& text) {
    PwlWindow* list = pwl_ctl_get(d, id);
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> texts = DlgDriveListTexts(d, id);
    for (int i = 0; i < pwl_list_count(list); ++i) pwl_list_select(list, i, 0);
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) {
            pwl_list_select(list, static_cast<int>(i), 1);
            DlgDriveEvent(d, id, kPwlCtlListBox);
            return;
        }
    ADD_FAILURE() << "no line " << text;
}

bool ThmChecked(PwlWindow* d, int id) {
    PwlWindow* c = pwl_ctl_get(d, id);
    return c && pwl_ctl_is_checked(c);
}
bool ThmEnabled(PwlWindow* d, int id) {
    PwlWindow* c = pwl_ctl_get(d, id);
    return c && c->native && pwl_native_driver()->is_enabled(c->native);
}
bool ThmVisible(PwlWindow* d, int id) {
    PwlWindow* c = pwl_ctl_get(d, id);
    return c && c->native && pwl_native_driver()->is_visible(c->native);
}

bool StyleDlgHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct ThemeStyleDialogs : ::testing::Test {
    FrameRun* run = nullptr;
    std::string dir;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        MapToolsStart();
        pwl_dlg_set_test_driver(ThmStyleDriver, nullptr);
        gThmAct.clear();
        gThmSeen.clear();
        ErrClear();
        static int round = 0;
        dir = OrvTestFolder("thmstyles" + std::to_string(++round));
        ExecStatementText("Close All", 0);
        const std::string cs = " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)";
        ASSERT_TRUE(Exec("Set" + cs));
        ASSERT_TRUE(Exec("Create Table Zones (Name Char(12), V Float, A Float, B Float) File \"" + dir +
                         "/zones.tab\""));
        ASSERT_TRUE(Exec("Create Map For Zones" + cs));
        ASSERT_TRUE(Exec("Dim tz As Object"));
        const char* rows[] = {"\"Ash\", 1, 10, 5", "\"O\"\"Neil\", 2, 20, 5", "\"Bay\", 3, 30, 10",
                              "\"Cob\", 4, 40, 20"};
        for (int i = 0; i < 4; ++i) {
            const std::string x0 = std::to_string(i * 200), x1 = std::to_string(i * 200 + 150);
            ASSERT_TRUE(Exec("Create Region Into Variable tz 1 4 (" + x0 + ", 0) (" + x1 + ", 0) (" + x1 +
                             ", 150) (" + x0 + ", 150)"));
            ASSERT_TRUE(
                Exec(std::string("Insert Into Zones (Name, V, A, B, Obj) Values (") + rows[i] + ", tz)"));
        }
        // Saved, so that the table knows its objects are regions.
        ASSERT_TRUE(Exec("Commit Table Zones"));
        ASSERT_NE(StatementWindowEnsure(), nullptr);
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gThmAct.clear();
        ExecStatementText("Close All", 0);
        MapToolsStop();
        MapWinStop();
        CommandsStop();
        ErrClear();
        delete run;
    }
    static bool Exec(const std::string& text) {
        ErrClear();
        return ExecStatementText(text.c_str(), 0) != 0;
    }
    // A map of its own for each case: the front window the command works on.
    static bool MapWithTheme(const std::string& shade) { return Exec("Map From Zones") && Exec(shade); }
    // Modify Thematic Map with the settings dialog's Styles button, then OK.
    static void ModifyThroughStyles(int button = 8) {
        StatementWindowSetText("");
        gThmAct[5080] = [button](PwlWindow* d) {
            DlgDrivePress(d, button);
            DlgDrivePress(d, 1);
        };
        CommandRecord record{308, 0};
        DispatchCommand(&record);
    }
    static std::string Shade() {
        const std::string text = StatementWindowText();
        const std::size_t at = text.find("set shade");
        return at == std::string::npos ? std::string() : text.substr(at);
    }
};

constexpr const char* kValuesTheme =
    "Shade 1 With Name Values \"Ash\" Brush (2, 65280, 16777215), \"O\"\"Neil\" Brush (2, 65535, 16777215), "
    "\"Bay\" Brush (2, 255, 16777215), \"Cob\" Brush (2, 8421504, 16777215)";

// One value's brush changed in the values dialog; the values that need quoting keep it.
TEST_F(ThemeStyleDialogs, AValueTakesTheBrushPickedForIt) {
    struct Case {
        const char* value;
        const char* clause;  // the value as the statement writes it, with its new brush
    } cases[] = {
        {"Ash", "\"Ash\" Brush (2,16711680,16777215)"},
        {"O\"Neil", "\"O\"\"Neil\" Brush (2,16711680,16777215)"},
        {"Cob", "\"Cob\" Brush (2,16711680,16777215)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(MapWithTheme(kValuesTheme));
        std::vector<std::string> lines;
        gThmAct[6580] = [&](PwlWindow* d) {
            lines = DlgDriveListTexts(d, 4);
            ThmChooseLine(d, 4, c.value);
            ThmPressPicture(d, 5);
            DlgDrivePress(d, 1);
        };
        gThmAct[3300] = [](PwlWindow* d) {
            ThmPickCell(d, 5, 4);  // red
            DlgDrivePress(d, 1);
        };
        ModifyThroughStyles();
        EXPECT_EQ(lines, (std::vector<std::string>{"Ash", "Bay", "Cob", "O\"Neil"}));
        const std::string shade = Shade();
        EXPECT_TRUE(StyleDlgHas(shade, c.clause)) << StatementWindowText();
        EXPECT_TRUE(StyleDlgHas(shade, "Brush (2,65535,16777215)") || std::string(c.value) == "O\"Neil")
            << shade;
    }
}

// The coloured defaults switched off and on again: the brush picked in colour comes back.
TEST_F(ThemeStyleDialogs, TheColouredDefaultsComeBackWithTheBrushPicked) {
    ASSERT_TRUE(MapWithTheme(kValuesTheme));
    bool colouredAtFirst = false, greyBetween = true;
    gThmAct[6580] = [&](PwlWindow* d) {
        colouredAtFirst = ThmChecked(d, 6);
        ThmChooseLine(d, 4, "Bay");
        ThmPressPicture(d, 5);
        DlgDrivePress(d, 6);
        greyBetween = ThmChecked(d, 6);
        DlgDrivePress(d, 6);
        DlgDrivePress(d, 1);
    };
    gThmAct[3300] = [](PwlWindow* d) {
        ThmPickCell(d, 5, 4);  // red
        DlgDrivePress(d, 1);
    };
    ModifyThroughStyles();
    EXPECT_TRUE(colouredAtFirst);
    EXPECT_FALSE(greyBetween);
    EXPECT_TRUE(StyleDlgHas(Shade(), "\"Bay\" Brush (2,16711680,16777215)")) << StatementWindowText();
}

// Cancel in the values dialog changes nothing: no statement runs.
TEST_F(ThemeStyleDialogs, CancelInTheValuesDialogRunsNothing) {
    ASSERT_TRUE(MapWithTheme(kValuesTheme));
    gThmAct[6580] = [](PwlWindow* d) {
        ThmChooseLine(d, 4, "Ash");
        DlgDrivePress(d, 8);  // colour only
        DlgDrivePress(d, 2);
    };
    ModifyThroughStyles();
    EXPECT_EQ(gThmSeen[6580], 1);
    EXPECT_EQ(Shade(), "") << StatementWindowText();
}

constexpr const char* kRangesTheme =
    "Shade 1 With V Ranges Apply All Use Color Brush (2, 16777215, 16777215) 0.5 : 1.5 Brush (2, 65280, "
    "16777215), 1.5 : 2.5 Brush (2, 65280, 16777215), 2.5 : 3.5 Brush (2, 65280, 16777215), 3.5 : 4.5 "
    "Brush (2, 255, 16777215) Default Brush (1, 0, 0)";

// A range's own style in the ranges dialog: a middle range leaves the ramp,
// the last one keeps it; the ramp section offers the inflection for a colour ramp only.
TEST_F(ThemeStyleDialogs, ARangeStyleKeepsOrEndsTheRamp) {
    // The legend runs from the highest range down: row 1 is the third range, row 3 the first.
    struct Case {
        int sample;          // the picture button of the legend row
        const char* use;     // how the statement spreads the styles afterwards
        const char* picked;  // the range that took the red
        const char* second;  // the second range afterwards
    } cases[] = {
        {12, "use all", "2.5 : 3.5 Brush (2,16711680,16777215)", "1.5 : 2.5 Brush (2,65280,16777215)"},
        {14, "use color", "0.5 : 1.5 Brush (2,16711680,16777215)", "1.5 : 2.5 Brush (2,11534416,16777215)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        ASSERT_TRUE(MapWithTheme(kRangesTheme)) << OrvTestQueuedIds();
        bool inflectionOffered = false, inflectionWithoutRamp = true;
        std::vector<std::string> inflections;
        gThmAct[6500] = [&](PwlWindow* d) {
            DlgDrivePress(d, 27);  // the ramp section
            inflections = DlgDriveListTexts(d, 34);
            inflectionOffered = ThmVisible(d, 34) && ThmEnabled(d, 34);
            ThmPressPicture(d, c.sample);
            inflectionWithoutRamp = ThmEnabled(d, 34);
            DlgDrivePress(d, 27);
            DlgDrivePress(d, 1);
        };
        gThmAct[3300] = [](PwlWindow* d) {
            ThmPickCell(d, 5, 4);  // red
            DlgDrivePress(d, 1);
        };
        ModifyThroughStyles();
        EXPECT_EQ(gThmSeen[3300], 1);
        EXPECT_EQ(inflections, (std::vector<std::string>{"(None)", "2", "3"}));
        EXPECT_TRUE(inflectionOffered);
        const std::string shade = Shade();
        EXPECT_TRUE(StyleDlgHas(shade, c.use)) << shade;
        EXPECT_EQ(inflectionWithoutRamp, std::string(c.use) == "use color");
        EXPECT_TRUE(StyleDlgHas(shade, c.picked)) << shade;
        EXPECT_TRUE(StyleDlgHas(shade, c.second)) << shade;
        gThmSeen.clear();
    }
}

// The pie dialog: a series brush, the position and the maximum size; a size
// out of range keeps the dialog open; a half pie has no start angle.
TEST_F(ThemeStyleDialogs, PieStylesChangeTheChartStatement) {
    ASSERT_TRUE(
        MapWithTheme("Shade 1 With A, B Pie Angle 90 Fixed Max Size 0.5 Units \"in\" Position Left "
                     "Above Style Brush (2, 255, 16777215), Brush (2, 65280, 16777215)"));
    StatementWindowSetText("");
    std::vector<std::string> series;
    bool angleWithHalf = true, stayedOpen = false;
    gThmAct[6590] = [&](PwlWindow* d) {
        series = DlgDriveListTexts(d, 5);
        DlgDrivePress(d, 15);
        DlgDrivePress(d, 9);  // half pie
        angleWithHalf = ThmEnabled(d, 26);
        DlgDrivePress(d, 9);
        ThmPressPicture(d, 25);  // the last button: right of the object and below it
        ThmChooseLine(d, 5, "B");
        ThmPressPicture(d, 7);
        DlgDriveType(d, 10, "0.05");
        DlgDrivePress(d, 1);
        stayedOpen = pwl_win_is_valid(d) != 0;
        DlgDriveType(d, 10, "1.5");
        DlgDrivePress(d, 1);
    };
    gThmAct[6170] = [](PwlWindow* d) {
        ThmPickCell(d, 5, 4);  // red
        DlgDrivePress(d, 1);
    };
    ModifyThroughStyles();
    EXPECT_EQ(series, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(angleWithHalf);
    EXPECT_TRUE(stayedOpen);
    const std::string shade = Shade();
    EXPECT_TRUE(StyleDlgHas(shade, "Max Size 1.5 Units \"in\"")) << shade;
    EXPECT_TRUE(StyleDlgHas(shade, "position right below")) << shade;
    EXPECT_TRUE(StyleDlgHas(shade, "style Brush (2,255,16777215) ,Brush (2,16711680,16777215)")) << shade;
}

// The bar dialog: side-by-side normalized bars turned stacked become fixed
// stacked bars; a bar width above 4 inches is refused.
TEST_F(ThemeStyleDialogs, BarStylesChangeTheChartStatement) {
    ASSERT_TRUE(
        MapWithTheme("Shade 1 With A, B Bar Normalized Max Size 0.5 Units \"in\" Width 0.2 Units "
                     "\"in\" Style Brush (2, 255, 16777215), Brush (2, 65280, 16777215)"));
    bool normalized = false, stackedFixed = false, widthRefused = false;
    gThmAct[6060] = [&](PwlWindow* d) {
        normalized = ThmChecked(d, 11) && ThmChecked(d, 9);
        DlgDrivePress(d, 8);  // stacked
        stackedFixed = !ThmChecked(d, 10) && ThmEnabled(d, 10) && !ThmEnabled(d, 11);
        DlgDriveType(d, 15, "4.5");
        DlgDrivePress(d, 1);
        widthRefused = pwl_win_is_valid(d) != 0;
        DlgDriveType(d, 15, "0.3");
        DlgDrivePress(d, 1);
    };
    ModifyThroughStyles();
    EXPECT_TRUE(normalized);
    EXPECT_TRUE(stackedFixed);
    EXPECT_TRUE(widthRefused);
    const std::string shade = Shade();
    EXPECT_TRUE(StyleDlgHas(shade, "stacked bar fixed")) << shade;
    EXPECT_TRUE(StyleDlgHas(shade, "Width 0.3")) << shade;
}

}  // namespace
namespace {

// With two theme layers the layer is chosen first; the grey defaults replace the values' colours.
TEST_F(ThemeStyleDialogs, TheChosenLayersThemeTakesTheGreyDefaults) {
    ASSERT_TRUE(
        MapWithTheme("Shade 1 With A, B Pie Angle 0 Fixed Max Size 1.2 Units \"in\" Position Center "
                     "Center Style Brush (2, 255, 16777215), Brush (2, 255, 16777215)"));
    ASSERT_TRUE(Exec("Shade 2 With Name Values \"Ash\" Brush (2, 65280, 16777215)"));
    std::vector<std::string> layers;
    gThmAct[6630] = [&](PwlWindow* d) {
        layers = DlgDriveListTexts(d, 4);
        DlgListChoose(d, 4, 1);
        DlgDrivePress(d, 1);
    };
    gThmAct[6580] = [](PwlWindow* d) {
        DlgDrivePress(d, 6);
        DlgDrivePress(d, 1);
    };
    ModifyThroughStyles();
    EXPECT_EQ(layers.size(), 2u);
    const std::string shade = Shade();
    EXPECT_TRUE(StyleDlgHas(shade, " 2 values  \"Ash\" Brush (11,0,16777215)")) << shade;
}

// The graduated symbol options: a negative symbol switches negative values
// on, the size function and the value of full size go into the statement; a
// value of 0 is refused and keeps the dialog open.
TEST_F(ThemeStyleDialogs, GraduatedOptionsChangeTheStatement) {
    ASSERT_TRUE(
        MapWithTheme("Shade 1 With V Graduated 0.0:0 4:24 Symbol (34, 255, 24) Vary Size By \"SQRT\""));
    bool refused = false;
    gThmAct[6540] = [&](PwlWindow* d) {
        // The extra settings stay open from one opening to the next.
        PwlWindow* constant = pwl_ctl_get(d, 11);
        if (!constant || !pwl_native_driver()->is_visible(constant->native)) DlgDrivePress(d, 6);
        ThmPressPicture(d, 9);
        DlgDrivePress(d, 11);
        DlgDriveType(d, 5, "0");
        DlgDrivePress(d, 1);
        refused = pwl_win_is_valid(d) != 0;
        DlgDriveType(d, 5, "8");
        DlgDrivePress(d, 1);
    };
    gThmAct[3310] = [](PwlWindow* d) {
        ThmPickCell(d, 5, 4);  // red
        DlgDrivePress(d, 1);
    };
    ModifyThroughStyles();
    EXPECT_TRUE(refused);
    const std::string shade = Shade();
    EXPECT_TRUE(StyleDlgHas(shade, "8:24")) << shade;
    EXPECT_TRUE(StyleDlgHas(shade, "\"CONST\"")) << shade;
    EXPECT_TRUE(StyleDlgHas(shade, "16711680,24)")) << shade;
}

// The theme legend: a title that needs quoting and a row's own text reach the Set Legend statement.
TEST_F(ThemeStyleDialogs, TheLegendDialogSetsTitleAndRowTexts) {
    ASSERT_TRUE(MapWithTheme(kRangesTheme));
    std::vector<std::string> rows;
    gThmAct[6030] = [&](PwlWindow* d) {
        rows = DlgDriveListTexts(d, 12);
        DlgDriveType(d, 5, "Zones \"by\" V");
        ThmChooseLine(d, 12, rows.size() > 1 ? rows[1] : "");
        DlgDriveType(d, 13, "Middle");
        DlgDrivePress(d, 1);
    };
    ModifyThroughStyles(9);
    EXPECT_EQ(rows.size(), 5u);
    const std::string text = StatementWindowText();
    EXPECT_TRUE(StyleDlgHas(text, "title \"Zones \"\"by\"\" V\"")) << text;
    EXPECT_TRUE(StyleDlgHas(text, "\"Middle\"")) << text;
}

// The dot-density settings: round dots cannot be one pixel; the value, size and colour reach the statement.
TEST_F(ThemeStyleDialogs, DotDensitySettingsChangeTheStatement) {
    ASSERT_TRUE(MapWithTheme("Shade 1 With A Density 1 Square Width 1 Color 65280"));
    std::vector<std::string> roundSizes;
    gThmAct[6560] = [&](PwlWindow* d) {
        DlgDrivePress(d, 7);  // round dots
        roundSizes = DlgDriveListTexts(d, 10);
        DlgDrivePress(d, 6);   // square again
        ThmPickCell(d, 8, 4);  // red
        DlgDriveChoose(d, 10, "3");
        DlgDriveType(d, 5, "2.5");
        DlgDrivePress(d, 1);
    };
    ModifyThroughStyles(7);
    ASSERT_FALSE(roundSizes.empty());
    EXPECT_EQ(roundSizes.front(), "2");
    const std::string shade = Shade();
    EXPECT_TRUE(StyleDlgHas(shade, "2.5")) << shade;
    EXPECT_TRUE(StyleDlgHas(shade, "16711680")) << shade;
}

// A row of a list box chosen as a click gives it.
void ThmChooseRow(PwlWindow* d, int id, int row) {
    PwlWindow* list = pwl_ctl_get(d, id);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < pwl_list_count(list); ++i) pwl_list_select(list, i, 0);
    pwl_list_select(list, row, 1);
    DlgDriveEvent(d, id, kPwlCtlListBox);
}

std::string ThmControlText(PwlWindow* d, int id) {
    char text[256] = "";
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_get_title(c, text, sizeof text);
    return text;
}

// The ranges dialog from the settings dialog's first button: a change marks a
// recalculation (the first button reads Recalc), which runs and keeps the
// dialog open; the next press puts the ranges into the Set Shade statement.
TEST_F(ThemeStyleDialogs, TheRangesDialogRecalculatesThenApplies) {
    struct Case {
        const char* name;
        std::function<void(PwlWindow*)> change;
        std::size_t rows;                 // the ranges listed after the recalculation
        std::vector<std::string> shown;   // in the statement
        std::vector<std::string> absent;  // not in it
    } cases[] = {
        {"three ranges", [](PwlWindow* d) { DlgDriveChoose(d, 6, "3"); }, 3, {"2.5 : 3.5"}, {"3.5 : 4.5"}},
        {"six ranges, the two new ones past the last",
         [](PwlWindow* d) { DlgDriveChoose(d, 6, "6"); },
         6,
         // The colour ramp keeps its blue end on the new last range.
         {"3.5 : 4.5", "4.5 : 5.5", "5.5 : 6.5 Brush (2,255,16777215)"},
         {}},
        {"the second range's bounds typed",
         [](PwlWindow* d) {
             ThmChooseRow(d, 11, 1);
             DlgDriveType(d, 14, "1.2");
             DlgDriveType(d, 16, "2.8");
         },
         4,
         {"1.2 : 2.8"},
         {"1.5 : 2.5"}},
        {"two equal ranges",
         [](PwlWindow* d) {
             DlgDriveChoose(d, 5, "Equal Ranges");
             DlgDriveChoose(d, 6, "2");
         },
         2,
         {" 1 : 3 Brush", ",3 : 4 Brush (2,255,16777215)"},
         {"0.5 : 1.5", "3.5 : 4.5"}},
        {"two equal ranges rounded by a half",
         [](PwlWindow* d) {
             DlgDriveChoose(d, 5, "Equal Ranges");
             DlgDriveChoose(d, 6, "2");
             DlgDriveType(d, 7, "0.5");
         },
         2,
         {" 1 : 2.5 Brush", ",2.5 : 4 Brush"},
         {" 1 : 3 Brush"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MapWithTheme(kRangesTheme)) << OrvTestQueuedIds();
        std::string methodShown, firstTitle, pendingTitle, afterTitle;
        std::vector<std::string> rows;
        bool openAfterRecalc = false;
        gThmAct[5090] = [&](PwlWindow* d) {
            methodShown = DlgListChosenText(d, 5);
            firstTitle = ThmControlText(d, 1);
            c.change(d);
            pendingTitle = ThmControlText(d, 1);
            DlgDrivePress(d, 1);
            openAfterRecalc = pwl_win_is_valid(d) != 0;
            if (!openAfterRecalc) return;
            afterTitle = ThmControlText(d, 1);
            rows = DlgDriveListTexts(d, 11);
            DlgDrivePress(d, 1);
        };
        ModifyThroughStyles(7);
        EXPECT_EQ(gThmSeen[5090], 1);
        EXPECT_EQ(methodShown, "Custom");
        EXPECT_EQ(firstTitle, "OK");
        EXPECT_EQ(pendingTitle, "&Recalc");
        EXPECT_TRUE(openAfterRecalc);
        EXPECT_EQ(afterTitle, "OK");
        EXPECT_EQ(rows.size(), c.rows);
        const std::string shade = Shade();
        EXPECT_FALSE(shade.empty());
        for (const std::string& part : c.shown) EXPECT_TRUE(Has(shade, part)) << part << "\n" << shade;
        for (const std::string& part : c.absent) EXPECT_FALSE(Has(shade, part)) << part << "\n" << shade;
        gThmSeen.clear();
    }
}

// Custom bounds that are no values, or that run backwards, are refused with a
// message; the dialog stays open and nothing reaches the map.
TEST_F(ThemeStyleDialogs, CustomBoundsOutOfOrderOrNotNumbersAreRefused) {
    struct Case {
        const char* low;
        const char* high;
        const char* message;  // a piece of the refusal
    } cases[] = {
        {"abc", "2.5", "\"abc\" is not a value"},
        {"1.5", "--2", "\"--2\" is not a value"},
        {"3", "1", "from 3 down to 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low + std::string(" ") + c.high);
        ASSERT_TRUE(MapWithTheme(kRangesTheme)) << OrvTestQueuedIds();
        FrameBoxLogReset();
        bool stayed = false;
        std::string title;
        gThmAct[5090] = [&](PwlWindow* d) {
            ThmChooseRow(d, 11, 1);
            DlgDriveType(d, 14, c.low);
            DlgDriveType(d, 16, c.high);
            DlgDrivePress(d, 1);
            stayed = pwl_win_is_valid(d) != 0;
            if (!stayed) return;
            title = ThmControlText(d, 1);
            DlgDrivePress(d, 2);
        };
        ModifyThroughStyles(7);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(title, "&Recalc");
        EXPECT_EQ(FrameBoxLog()->count, 1);
        EXPECT_TRUE(Has(FrameBoxLog()->lastText, c.message)) << FrameBoxLog()->lastText;
        EXPECT_TRUE(Shade().empty()) << Shade();
    }
}

// Two theme layers: Modify Thematic Map asks which, and lists each by its
// table, kind and expression; Layer Control shows the same descriptions.
TEST_F(ThemeStyleDialogs, ThemeLayersAreListedByTheirDescriptions) {
    ASSERT_TRUE(MapWithTheme(kRangesTheme));
    ASSERT_TRUE(Exec("Shade 2 With A, B Pie"));
    std::vector<std::string> chooser, control;
    gThmAct[6630] = [&](PwlWindow* d) {
        chooser = DlgDriveListTexts(d, 4);
        DlgDrivePress(d, 2);
    };
    CommandRecord modify{308, 0};
    DispatchCommand(&modify);
    EXPECT_EQ(chooser, (std::vector<std::string>{"Zones (Pie Charts A, B)", "Zones (Ranges V)"}));
    gThmAct[1800] = [&](PwlWindow* d) {
        control = DlgDriveListTexts(d, 4);
        DlgDrivePress(d, 2);
    };
    CommandRecord layers{801, 0};
    DispatchCommand(&layers);
    int described = 0;
    for (const std::string& row : control)
        if (Has(row, "  Zones (Pie Charts A, B)") || Has(row, "  Zones (Ranges V)")) ++described;
    EXPECT_EQ(described, 2) << ::testing::PrintToString(control);
}

}  // namespace
