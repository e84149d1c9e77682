// The label tool and the object tips on a map of a square: a click on an
// object without a label gives it one of its own, kept as an edited label; a
// click on empty map labels nothing; the tip text is the label expression's
// value for the object under the pointer, trimmed.
#include "maptools/labeltool.h"

#include <gtest/gtest.h>

#include <string>

#include "core/basics.h"
#include "frame/winids.h"
#include "frame/winstmts.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mapuisys.h"
#include "tests/maptools/mapcase.h"
#include "tests/support/testsupport.h"

namespace {

struct LabelToolMap : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    std::string name;
    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        static int round = 0;
        name = "Lt" + std::to_string(++round);
        std::string text =
            SquareTableAndMap(name) + "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
        text += "Insert Into " + name + " (A, Obj) Values (7, CreatePoint(300, 300))\n";
        text += "Insert Into " + name + " (A, Obj) Values (8, CreatePoint(700, 700))\n";
        text += "Map From " + name + "\n";
        ASSERT_TRUE(RunMapText(text)) << OrvTestQueuedIds();
        // The map statements find the window as the program's statements do.
        FrameLanguageHooksInstall();
        WinStmtsInstall(1);
        ASSERT_TRUE(RunMapText("Set Map Layer 1 Label With \"  tip \" + Str$(A) + \"  \" Auto Off\n"))
            << OrvTestQueuedIds();
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        ASSERT_TRUE(ViewSquare(rec, 1000));
        ToolSelect(1708);
    }
    void TearDown() override {
        RunMapText("Close All\n");
        WinStmtsInstall(0);
        FrameLanguageHooksRemove();
        StopMapTools();
    }
    void Event(int kind, double x, double y) {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeMouseEvent(e, kind, static_cast<int>(h), static_cast<int>(v));
        ToolMouseEvent(w, e);
    }
    // Whether row `row` has a label: "none", "placed" or "edited".
    std::string LabelOf(int row) {
        LayerRec* layer = LayerListNth(&rec->content->layers, 0);
        if (!layer || !LayerLabelFindByID(static_cast<MapLabelState*>(rec->labelState), layer,
                                          LayerGetTable(layer), row, 1))
            return "none";
        std::int16_t edited = 0;
        LayerLabelInfo(layer, 0, nullptr, nullptr, &edited, nullptr, nullptr);
        return edited ? "edited" : "placed";
    }
};

TEST_F(LabelToolMap, AClickLabelsTheObjectUnderIt) {
    ASSERT_EQ(ToolGetCurrent(), kToolIdLabel);
    EXPECT_EQ(LabelOf(1), "none");
    // A click beside both points labels nothing.
    Event(kMapUiMouseDown, 500, 100);
    Event(kMapUiMouseUp, 500, 100);
    EXPECT_EQ(LabelOf(1), "none");
    EXPECT_EQ(LabelOf(2), "none");
    // A click on the first point gives it a label of its own.
    Event(kMapUiMouseDown, 300, 300);
    Event(kMapUiMouseUp, 300, 300);
    EXPECT_EQ(LabelOf(1), "edited");
    EXPECT_EQ(LabelOf(2), "none");
}

TEST_F(LabelToolMap, TheTipIsTheLabelTextOfTheObjectUnderThePointer) {
    PrefsReset();
    std::int16_t on = 1;
    PrefsSet(&on, 4, 52, sizeof on);
    Event(kMapUiMouseMove, 700, 700);
    char text[64] = "";
    EXPECT_EQ(ObjectTipText(text, sizeof text), 5);
    EXPECT_STREQ(text, "tip 8");
    // Over empty map there is no tip.
    Event(kMapUiMouseMove, 500, 100);
    EXPECT_EQ(ObjectTipText(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    on = 0;
    PrefsSet(&on, 4, 52, sizeof on);
}

}  // namespace
