// Query > SQL Select on the virtual desktop: the tables and the condition
// typed into their fields, Verify finds the statement sound, and OK selects
// the rows, highlighted on the map.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class SqlSelectOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("sqlselect-"); }
    // The towns on a map, and Query > SQL Select opened over them.
    void OpenDialog(DeskProgram* app, WindowInfo* frame, WindowInfo* dialog) {
        ASSERT_TRUE(
            WriteExampleWorkspace("towns.kws", "Open Table \"towns.tab\" As Towns\nMap From Towns\n"));
        *frame = LaunchFrame(app, {"towns.kws"});
        ASSERT_NE(frame->id, 0u);
        desk.Activate(frame->id);
        desk.WaitForStill(frame->area, 300);
        ASSERT_TRUE(desk.Key("alt+q"));
        ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Query menu";
        ASSERT_TRUE(desk.Key("q"));  // SQL Select
        *dialog = desk.WaitForTitle("SQL Select", app->Pid());
        ASSERT_NE(dialog->id, 0u) << "no SQL Select dialog\n" << app->Err();
        desk.WaitForStill(dialog->area, 300);
        desk.Activate(dialog->id);
    }
    // OK (8..58 by 140..154) runs the statement: the rows are highlighted on the map.
    void RunAndSeeTheSelection(DeskProgram& app, const WindowInfo& frame, const WindowInfo& dialog) {
        desk.Activate(dialog.id);
        desk.Click(dialog.area.x + dialog.area.w * 33 / 330, dialog.area.y + dialog.area.h * 147 / 170);
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }))
            << app.Err();
        bool selected = false;
        desk.WaitForPicture(
            frame.area,
            [&](const Image& now) {
                return CountColour(now, Rgb{0, 255, 255}, {}, 60) > 20;
            },
            ScaledMs(10000), &selected);
        KeepShot(desk.WaitForStill(frame.area, 300), "sqlselect-selected");
        EXPECT_TRUE(selected) << "no rows selected\n" << app.Err();
        EXPECT_TRUE(app.Running()) << app.Err();
    }
};

TEST_F(SqlSelectOnDesk, TheFieldsMakeASelectThatVerifiesAndRuns) {
    if (DeskNotReady()) return;
    DeskProgram app;
    WindowInfo frame, dialog;
    OpenDialog(&app, &frame, &dialog);
    if (HasFatalFailure()) return;
    // The fields of the dialog's 330 by 170 units: tables at 84..250 by
    // 24..36, the condition by 42..54.
    auto field = [&](int top) {
        desk.Click(dialog.area.x + dialog.area.w * 167 / 330,
                   dialog.area.y + dialog.area.h * (top + 6) / 170);
    };
    field(24);
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("Towns"));
    field(42);
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("Population > 200000"));
    KeepShot(desk.WaitForStill(dialog.area, 200), "sqlselect-filled");
    // Verify (120..170 by 140..154): the statement is sound, a notice says so.
    desk.Click(dialog.area.x + dialog.area.w * 145 / 330, dialog.area.y + dialog.area.h * 147 / 170);
    WindowInfo notice = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == app.Pid() && w.id != frame.id && w.id != dialog.id && !w.overrideRedirect;
        },
        ScaledMs(10000));
    ASSERT_NE(notice.id, 0u) << "Verify said nothing\n" << app.Err();
    KeepShot(desk.WaitForStill(notice.area, 200), "sqlselect-verified");
    desk.Activate(notice.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == notice.id; }));
    EXPECT_TRUE(app.Err().find("rror") == std::string::npos) << app.Err();
    RunAndSeeTheSelection(app, frame, dialog);
}

// A table chosen from the Tables list goes into the emptied tables field.
TEST_F(SqlSelectOnDesk, ATableChosenFromItsListFillsTheTablesField) {
    if (DeskNotReady()) return;
    DeskProgram app;
    WindowInfo frame, dialog;
    OpenDialog(&app, &frame, &dialog);
    if (HasFatalFailure()) return;
    auto at = [&](int x, int y) {
        desk.Click(dialog.area.x + dialog.area.w * x / 330, dialog.area.y + dialog.area.h * y / 170);
    };
    at(167, 30);  // the tables field, 84..250 by 24..36
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Key("Delete"));
    const Image emptied = desk.WaitForStill(dialog.area, 200);
    // The Tables list (258..350 from 16): opened, its one table chosen.
    std::set<unsigned long> shown;
    for (const WindowInfo& w : desk.Windows(true)) shown.insert(w.id);
    at(304, 21);
    const WindowInfo popup = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.overrideRedirect && !shown.count(w.id); }, ScaledMs(8000));
    ASSERT_NE(popup.id, 0u) << "the Tables list did not open\n" << app.Err();
    desk.WaitForStill(popup.area, 150);
    ASSERT_TRUE(desk.Key("Down"));
    ASSERT_TRUE(desk.Key("Return"));
    // The field shows the name: the dialog's picture changes left of the lists.
    const Rect fields{dialog.area.x + dialog.area.w * 84 / 330, dialog.area.y + dialog.area.h * 24 / 170,
                      dialog.area.w * 166 / 330, dialog.area.h * 12 / 170};
    bool filled = false;
    desk.WaitForPicture(
        fields,
        [&](const Image& now) {
            return CountDiffering(now,
                                  emptied.Crop(Rect{fields.x - dialog.area.x, fields.y - dialog.area.y,
                                                    fields.w, fields.h}),
                                  {}, 40) > 20;
        },
        ScaledMs(8000), &filled);
    KeepShot(desk.WaitForStill(dialog.area, 200), "sqlselect-chosen");
    ASSERT_TRUE(filled) << "the tables field stayed empty\n" << app.Err();
    at(167, 48);  // the condition, 42..54
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("Population > 200000"));
    desk.WaitForStill(dialog.area, 200);
    RunAndSeeTheSelection(app, frame, dialog);
}

}  // namespace
