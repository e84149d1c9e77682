// Query > SQL Select on the virtual desktop: the tables and the condition
// typed into their fields, Verify finds the statement sound, and OK selects
// the rows, highlighted on the map. The fields go into a query file and come
// back from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// The dialog's size in its own units.
constexpr int kWide = 330, kHigh = 182;

class SqlSelectOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("sqlselect-"); }
    // A click at a point of the dialog, in its own units.
    void ClickAt(const WindowInfo& dialog, int x, int y) {
        desk.Click(dialog.area.x + dialog.area.w * x / kWide, dialog.area.y + dialog.area.h * y / kHigh);
    }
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
        desk.Click(dialog.area.x + dialog.area.w * 33 / kWide, dialog.area.y + dialog.area.h * 147 / kHigh);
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
    // The fields of the dialog's units: tables at 84..250 by
    // 24..36, the condition by 42..54.
    auto field = [&](int top) {
        desk.Click(dialog.area.x + dialog.area.w * 167 / kWide,
                   dialog.area.y + dialog.area.h * (top + 6) / kHigh);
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
    desk.Click(dialog.area.x + dialog.area.w * 145 / kWide, dialog.area.y + dialog.area.h * 147 / kHigh);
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
    auto at = [&](int x, int y) { ClickAt(dialog, x, y); };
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
    const Rect fields{dialog.area.x + dialog.area.w * 84 / kWide, dialog.area.y + dialog.area.h * 24 / kHigh,
                      dialog.area.w * 166 / kWide, dialog.area.h * 12 / kHigh};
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

// Save Template keeps the typed fields in a query file; after Clear, Load
// Template brings them back, and OK runs them.
TEST_F(SqlSelectOnDesk, ATemplateKeepsTheFieldsAndLoadsThemBack) {
    if (DeskNotReady()) return;
    DeskProgram app;
    WindowInfo frame, dialog;
    OpenDialog(&app, &frame, &dialog);
    if (HasFatalFailure()) return;
    auto at = [&](int x, int y) { ClickAt(dialog, x, y); };
    auto type = [&](int top, const std::string& text) {
        at(167, top + 6);
        desk.WaitForStill(dialog.area, 200);
        ASSERT_TRUE(desk.Key("a", kModCtrl));
        ASSERT_TRUE(desk.Type(text));
    };
    type(24, "Towns");
    type(42, "Population > 200000");
    if (HasFatalFailure()) return;
    // The tables and condition fields, 84..250 by 24..54, as typed.
    const Rect fields{dialog.area.w * 84 / kWide, dialog.area.h * 24 / kHigh, dialog.area.w * 166 / kWide,
                      dialog.area.h * 30 / kHigh};
    const Image typed = desk.WaitForStill(dialog.area, 200).Crop(fields);
    // A file dialog of the program's, the frame and the SQL Select dialog aside.
    auto fileDialog = [&] {
        return desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.pid == app.Pid() && w.id != frame.id && w.id != dialog.id && !w.overrideRedirect;
            },
            ScaledMs(10000));
    };
    auto answer = [&](const WindowInfo& files, const std::string& path) {
        desk.WaitForStill(files.area, 300);
        desk.Activate(files.id);
        ASSERT_TRUE(desk.Key("a", kModCtrl));
        ASSERT_TRUE(desk.Type(path));
        ASSERT_TRUE(desk.Key("Return"));
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == files.id; })) << app.Err();
    };
    const std::string path = options.workDir + "/bigtowns.qry";
    at(51, 167);  // Save Template, 8..94 by 160..174
    WindowInfo save = fileDialog();
    ASSERT_NE(save.id, 0u) << "no save dialog\n" << app.Err();
    answer(save, path);
    if (HasFatalFailure()) return;
    std::string kept;
    ASSERT_TRUE(WaitUntil(
        [&] {
            kept = std::filesystem::exists(path) ? ReadTextFile(path) : std::string();
            return kept.find("200000") != std::string::npos;
        },
        ScaledMs(10000)))
        << "no query file at " << path << "\n"
        << app.Err();
    EXPECT_NE(kept.find("Towns"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Population"), std::string::npos) << kept;
    // The ink of the texts in those fields: gone after Clear (176..226 by
    // 140..154), as much again after Load Template (100..186 by 160..174).
    auto ink = [&](const Image& im) { return CountColour(im, Rgb{0, 0, 0}, {}, 90); };
    const long typedInk = ink(typed);
    ASSERT_GT(typedInk, 40) << "no typed text seen";
    desk.Activate(dialog.id);
    at(201, 147);
    ASSERT_TRUE(
        WaitUntil([&] { return ink(desk.Shot(dialog.area).Crop(fields)) * 2 < typedInk; }, ScaledMs(8000)))
        << "Clear left the fields\n"
        << app.Err();
    at(143, 167);
    WindowInfo open = fileDialog();
    ASSERT_NE(open.id, 0u) << "no open dialog\n" << app.Err();
    answer(open, path);
    if (HasFatalFailure()) return;
    bool back = false;
    desk.WaitForPicture(
        dialog.area,
        [&](const Image& now) {
            const long n = ink(now.Crop(fields));
            return n * 10 > typedInk * 9 && n * 10 < typedInk * 11;
        },
        ScaledMs(8000), &back);
    KeepShot(desk.WaitForStill(dialog.area, 200), "sqlselect-loaded");
    ASSERT_TRUE(back) << "the template's fields did not come back: "
                      << ink(desk.Shot(dialog.area).Crop(fields)) << " ink pixels, " << typedInk << " typed\n"
                      << app.Err();
    RunAndSeeTheSelection(app, frame, dialog);
}

}  // namespace
