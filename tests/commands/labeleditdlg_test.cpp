// The label edit dialog driven as a user would over a placed label: what is
// typed is read on OK, only what differs reaches the label, which is then kept
// as an edited one; out-of-range numbers keep the dialog open.
#include "commands/labeleditdlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "commands/dispatch.h"
#include "core/errors.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/maptools/mapcase.h"
#include "tests/support/testsupport.h"

namespace {

// Set by a test before it opens the dialog. It captures that test's locals, so TearDown removes
// the driver first and then empties this.
std::function<void(PwlWindow*)> gLabelEditAct;
void LabelEditDriver(PwlWindow* dialog, void*) {
    if (gLabelEditAct) gLabelEditAct(dialog);
}

struct LabelEditDialog : ::testing::Test {
    FrameRun* run = nullptr;
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        ASSERT_TRUE(StartMapTools());
        CommandsStart();
        pwl_dlg_set_test_driver(LabelEditDriver, nullptr);
        // Counts across the tests of one run, giving Le1, Le2 and so on, so a test does not meet
        // the table of an earlier one.
        static int round = 0;
        const std::string name = "Le" + std::to_string(++round);
        std::string text = SquareTableAndMap(name);
        // The label shows column A, so the placed label starts out as "7", the text the first
        // cases expect back.
        text += "Insert Into " + name + " (A, Obj) Values (7, CreatePoint(300, 300))\n";
        text += "Map From " + name + "\n";
        text += "Set Map Layer 1 Label With Str$(A) Auto On\n";
        ASSERT_TRUE(RunMapText(text)) << OrvTestQueuedIds();
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        ASSERT_TRUE(ViewSquare(rec, 1000));
        layer = LayerListNth(&rec->content->layers, 0);
        ASSERT_NE(layer, nullptr);
        // Starts the test without messages left by the set-up.
        ErrClear();
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gLabelEditAct = nullptr;
        // The map and its table close while the map tools are still running.
        RunMapText("Close All\n");
        CommandsStop();
        StopMapTools();
        ErrClear();
        delete run;
    }
    // A copy of the placed label of row 1 (the caller frees it); null when none.
    MemHandle PlacedLabel() {
        MemHandle obj = nullptr;
        // The redraw comes first because labels are placed in drawing. The find must precede the
        // info call, which is given no row and reports on the label just found.
        if (!MapWinRedrawNow(MapWinFromWindow(w)) ||
            !LayerLabelFindByID(static_cast<MapLabelState*>(rec->labelState), layer, nullptr, 1, 1) ||
            !LayerLabelInfo(layer, 1, &obj, nullptr, nullptr, nullptr, nullptr))
            return nullptr;
        return obj;
    }
    bool Edited() {
        std::int16_t edited = 0;
        LayerLabelFindByID(static_cast<MapLabelState*>(rec->labelState), layer, nullptr, 1, 1);
        // Asks for no object, so there is nothing to free.
        LayerLabelInfo(layer, 0, nullptr, nullptr, &edited, nullptr, nullptr);
        return edited != 0;
    }
};

// The cases work on one label and are not reset between rounds, so their order matters: the last
// types no angle and still expects the 3600 that the third one left.
TEST_F(LabelEditDialog, TypedValuesReachTheLabelAndOnlyChangesApply) {
    struct Case {
        const char* what;
        const char* angle;
        const char* offset;
        const char* text;
        bool changed;
        std::int16_t tenths;
        const char* stored;
    };
    // A null field is not typed into. 360 differs from the 0 shown, so it counts as a change
    // though it is stored as 0; 359.96 is 3599.6 tenths and rounds to 3600, which is not turned
    // back to 0.
    const Case cases[] = {
        {"nothing changed", "0", nullptr, nullptr, false, 0, "7"},
        {"a full turn is stored as no turn", "360", nullptr, nullptr, true, 0, "7"},
        {"nearly a full turn", "359.96", nullptr, nullptr, true, 3600, "7"},
        {"two lines, their carriage returns removed", nullptr, "12", "North\r\nGate", true, 3600,
         "North\nGate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemHandle label = PlacedLabel();
        ASSERT_NE(label, nullptr);
        gLabelEditAct = [&](PwlWindow* d) {
            EXPECT_EQ(DlgDriveTitle(d), "Label Style");
            if (c.angle) DlgDriveType(d, 18, c.angle);
            if (c.offset) DlgDriveType(d, 19, c.offset);
            if (c.text) DlgDriveType(d, 20, c.text);
            DlgDrivePress(d, 1);
        };
        // The result says whether anything changed, not whether OK was pressed. The label handed
        // in is a copy that stays the test's to free, so the outcome is read from a fresh one.
        EXPECT_EQ(LabelEditDialogRun(w, layer, LayerGetTable(layer), static_cast<MapObject*>(label)) != 0,
                  c.changed);
        FreeMapObject(&label);
        MemHandle now = PlacedLabel();
        ASSERT_NE(now, nullptr);
        // -1 cannot pass for the expected 0 if the attribute is not read.
        std::int16_t tenths = -1;
        GetObjectAttribute(static_cast<MapObject*>(now), kAttrTextAngle, &tenths);
        EXPECT_EQ(tenths, c.tenths);
        EXPECT_STREQ(static_cast<const char*>(ObjGetDataPtr(static_cast<MapObject*>(now))), c.stored);
        FreeMapObject(&now);
        // OK without a change must not mark the label as edited. From the second case on it is
        // marked.
        EXPECT_EQ(Edited(), &c != &cases[0]);
    }
}

TEST_F(LabelEditDialog, AnAngleOrOffsetOutOfRangeKeepsTheDialogOpen) {
    // Control 18 takes the angle and 19 the offset; each round spoils one and leaves the other as
    // it was.
    for (const auto& field : {std::pair<int, const char*>{18, "400"}, {19, "201"}}) {
        MemHandle label = PlacedLabel();
        ASSERT_NE(label, nullptr);
        bool stayed = false;
        gLabelEditAct = [&](PwlWindow* d) {
            // The driver is also called for the message that refuses the number, during the press
            // of OK below. Without this branch the number would be typed into the message.
            if (DlgDriveTitle(d) != "Label Style") {
                DlgDrivePress(d, 1);
                return;
            }
            DlgDriveType(d, field.first, field.second);
            DlgDrivePress(d, 1);
            // Read between OK and Cancel: afterwards the dialog is gone either way.
            stayed = pwl_win_is_valid(d) != 0;
            DlgDrivePress(d, 2);
        };
        EXPECT_FALSE(LabelEditDialogRun(w, layer, LayerGetTable(layer), static_cast<MapObject*>(label)));
        FreeMapObject(&label);
        EXPECT_TRUE(stayed) << field.second;
        EXPECT_FALSE(Edited());
        // Drops anything the refusal left queued before the next field is tried.
        ErrClear();
    }
}

}  // namespace
