// Query > SQL Select on the virtual desktop: the tables and the condition
// typed into their fields, Verify finds the statement sound, and OK selects
// the rows, highlighted on the map.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class SqlSelectOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("sqlselect-"); }
};

TEST_F(SqlSelectOnDesk, TheFieldsMakeASelectThatVerifiesAndRuns) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteExampleWorkspace("towns.kws", "Open Table \"towns.tab\" As Towns\nMap From Towns\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"towns.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Image before = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+q"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Query menu";
    ASSERT_TRUE(desk.Key("q"));  // SQL Select
    WindowInfo dialog = desk.WaitForTitle("SQL Select", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no SQL Select dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    desk.Activate(dialog.id);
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
    // OK runs it: the rows are selected and browsed in a window over the map.
    desk.Activate(dialog.id);
    desk.Click(dialog.area.x + dialog.area.w * 33 / 330, dialog.area.y + dialog.area.h * 147 / 170);
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; })) << app.Err();
    // The towns above 200,000 are selected: highlighted on the map.
    bool selected = false;
    desk.WaitForPicture(
        frame.area,
        [&](const Image& now) {
            return CountColour(now, Rgb{0, 255, 255}, {}, 60) > 20;
        },
        10000, &selected);
    KeepShot(desk.WaitForStill(frame.area, 300), "sqlselect-selected");
    EXPECT_TRUE(selected) << "no rows selected\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
