// The style commands driven as a user would: the dialog shows what the
// selected objects share (and which attributes they do not), a script of
// choices in the dialog gives one exact Set Style statement in the statement
// window, and the selected objects take only the attributes the user changed.
#include "commands/stylecmds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "commands/dispatch.h"
#include "core/errors.h"
#include "dialogs/colourfile.h"
#include "dialogs/hooks.h"
#include "dialogs/styledlg.h"
#include "frame/stmtwin.h"
#include "geometry/objstyle.h"
#include "kestrel/runtext.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tables/opentables.h"
#include "tables/searchcursor.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

std::function<void(PwlWindow*)> gStyleAct;
void StyleDriver(PwlWindow* dialog, void*) {
    if (gStyleAct) gStyleAct(dialog);
}

// A cell chosen in a picture control's grid: the grid tells its dialog.
void StylePick(PwlWindow* d, int id, int cell) {
    DialogsGetHooks().pickerSelect(d, id, cell);
    DlgDriveEvent(d, id, kPwlCtlBitmapView);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct StyleCommands : ::testing::Test {
    FrameRun* run = nullptr;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        CommandsStart();
        pwl_dlg_set_test_driver(StyleDriver, nullptr);
        ErrClear();
        ColourFileReset();
        const std::string dir = OrvTestFolder("stylecmds");
        ExecStatementText("Close All", 0);
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Parcels (Name Char(10)) File \"" + dir + "/Parcels.tab\"").c_str(), 0));
        ASSERT_TRUE(ExecStatementText(
            "Create Map For Parcels CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)", 0));
        // Three regions, the first two hatched with pattern 5 and the third solid.
        const char* brushes[3] = {"Brush (5, 255, 16777215)", "Brush (5, 65280, 16777215)",
                                  "Brush (2, 65280, 16777215)"};
        for (int i = 0; i < 3; ++i) {
            const std::string x = std::to_string(10 + 25 * i);
            ASSERT_TRUE(ExecStatementText(("Set Style " + std::string(brushes[i])).c_str(), 0));
            ASSERT_TRUE(ExecStatementText(("Insert Into Parcels (Name, Obj) Values (\"p" + std::to_string(i) +
                                           "\", CreateCircle(" + x + ", 50, 5))")
                                              .c_str(),
                                          0));
        }
        ASSERT_TRUE(ExecStatementText("Set Style Brush (2, 16777215, 16777215) Pen (1, 2, 0)", 0));
        ASSERT_NE(StatementWindowEnsure(), nullptr);
        StatementWindowSetText("");
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gStyleAct = nullptr;
        ExecStatementText("Close All", 0);
        CommandsStop();
        MapWinStop();
        ErrClear();
        delete run;
    }
    // Each region's brush as "pattern/foreground", in row order.
    static std::string Brushes() {
        std::string out;
        TableRec* t = FindTableByName("Parcels");
        if (!t) return "no table";
        SearchCursor c{};
        if (!SearchCursorOpen(&c, t)) {
            SearchCursorClose(&c);
            return "no cursor";
        }
        MapObject o;
        InitMapObject(&o, kObjNone);
        for (std::int32_t row = 1; row <= 3; ++row) {
            BrushStyle b{};
            if (SearchCursorFetch(&c, row, 1, &o, nullptr) && ObjGetBrush(&o, &b))
                out += std::to_string(b.pattern) + "/" + std::to_string(b.foreColour) + " ";
        }
        ObjFreeData(&o);
        SearchCursorClose(&c);
        return out;
    }
};

TEST_F(StyleCommands, RegionStyleShowsWhatTheSelectionSharesAndChangesOnlyTheForeground) {
    ASSERT_TRUE(ExecStatementText("Select * From Parcels", 0));
    std::int32_t patternCell = -1;
    gStyleAct = [&](PwlWindow* d) {
        patternCell = DialogsGetHooks().pickerGetSelection(d, 4);
        StylePick(d, 5, 4);  // red, from the built-in palette
        DlgDrivePress(d, 1);
    };
    ASSERT_TRUE(RegionStyleCommand());
    // The first region's brush is shown (pattern 5 is cell 4), and the patterns are mixed.
    EXPECT_EQ(patternCell, 4);
    const std::string text = StatementWindowText();
    EXPECT_TRUE(Has(text, "Set Style BorderPen (1,2,0) Brush (5,16711680,16777215)")) << text;
    // Every region is red now and keeps its own pattern.
    EXPECT_EQ(Brushes(), "5/16711680 5/16711680 2/16711680 ");
    // The current brush is the dialog's: red over the first region's pattern.
    EXPECT_EQ(CurrentStyles.brush.pattern, 5u);
    EXPECT_EQ(CurrentStyles.brush.foreColour, 16711680u);
}

TEST_F(StyleCommands, LineStyleOffersTheInterleaveOnlyOverAMapAndCancelRunsNothing) {
    bool interleaveShown = true;
    gStyleAct = [&](PwlWindow* d) {
        PwlWindow* c = pwl_ctl_get(d, 18);
        interleaveShown = c && pwl_native_driver()->is_visible(c->native);
        StylePick(d, 8, 3);  // 4 pixels
        DlgDrivePress(d, 1);
    };
    ASSERT_TRUE(LineStyleCommand());
    EXPECT_FALSE(interleaveShown);
    EXPECT_TRUE(Has(StatementWindowText(), "Set Style LinePen (4,2,0)")) << StatementWindowText();
    ASSERT_TRUE(ExecStatementText("Map From Parcels", 0));
    StatementWindowSetText("");
    gStyleAct = [&](PwlWindow* d) {
        PwlWindow* c = pwl_ctl_get(d, 18);
        interleaveShown = c && pwl_native_driver()->is_visible(c->native);
        StylePick(d, 8, 0);
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(LineStyleCommand());
    EXPECT_TRUE(interleaveShown);
    EXPECT_FALSE(Has(StatementWindowText(), "Set Style")) << StatementWindowText();
    EXPECT_EQ(CurrentStyles.linePen.width, 4);
}

TEST_F(StyleCommands, SymbolAndTextStylesGiveTheirClauses) {
    gStyleAct = [](PwlWindow* d) {
        DlgDriveType(d, 4, "18");
        StylePick(d, 5, 4);  // red
        DlgDrivePress(d, 1);
    };
    ASSERT_TRUE(SymbolStyleCommand());
    EXPECT_TRUE(Has(StatementWindowText(),
                    "Set Style Symbol (" + std::to_string(CurrentStyles.symbol.shape) + ",16711680,18)"))
        << StatementWindowText();
    gStyleAct = [](PwlWindow* d) {
        DlgDriveType(d, 5, "24");
        DlgDrivePress(d, 6);  // bold
        DlgDrivePress(d, 1);
    };
    ASSERT_TRUE(TextStyleCommand());
    EXPECT_EQ(CurrentStyles.font.pointSize, 24);
    EXPECT_EQ(CurrentStyles.font.style & 1u, 1u);
    EXPECT_TRUE(Has(StatementWindowText(), "Set Style Font (")) << StatementWindowText();
    EXPECT_TRUE(Has(StatementWindowText(), ",24,")) << StatementWindowText();
}

}  // namespace
