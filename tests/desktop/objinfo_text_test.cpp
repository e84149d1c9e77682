// The text page of the object information dialog in the shown program: a
// double click with the select tool on a text of an editable layer opens its
// page with the text selected in a multi-line edit; two typed lines (Return
// breaks the line) and Ctrl+Return for OK make the map show the text in two
// lines as high as before, and the committed file keeps the new string.
// The page shows the text it edits (kept as a picture for a person to see).
// A turned text is picked by a click inside its turned box only.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

constexpr Rgb kTextRed{255, 0, 0}, kTextBlue{0, 0, 255};

// The rows holding red ink inside `area`, as runs top to bottom.
int RedBands(const Image& im, const Rect& area) {
    int bands = 0;
    bool in = false;
    for (int y = area.y; y < area.y + area.h; ++y) {
        bool ink = false;
        for (int x = area.x; x < area.x + area.w && !ink; ++x) ink = im.At(x, y).Near(kTextRed, 90);
        if (ink && !in) ++bands;
        in = ink;
    }
    return bands;
}

}  // namespace

TEST(ObjectInfoTextOnDesk, ADoubleClickedTextIsRetypedOnItsPageAndTheMapShowsTheNewLines) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    DeskProgram app;
    RunOptions o;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    PrepareRunFolders(&o);
    ASSERT_TRUE(
        WriteTextFile(o.workDir + "/words.kws",
                      std::string(kWorkspaceHeader) +
                          "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                          "Create Table Words (Name Char(10)) File \"words.tab\"\n"
                          "Create Map For Words CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                          "Dim o As Object\n"
                          "Create Text Into Variable o \"Harbour\" (300, 450) (700, 550) "
                          "Font (\"Arial\", 0, 12, 16711680)\n"
                          "Insert Into Words (Name, Obj) Values (\"a\", o)\n"
                          "Create Text Into Variable o \"Turned\" (80, 180) (330, 230) "
                          "Font (\"Arial\", 0, 12, 255) Angle 45\n"
                          "Insert Into Words (Name, Obj) Values (\"b\", o)\n"
                          "Commit Table Words\n"
                          "Map From Words\n"
                          "Set Map Center (500, 500) Zoom 1100 Units \"m\"\n"
                          "Set Map Layer 1 Editable On\n"));
    ASSERT_TRUE(desk.Launch(&app, {"words.kws"}, o, &why)) << why;
    const WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
    desk.Activate(frame.id);
    desk.WaitForPicture(
        frame.area, [&](const Image& now) { return BoxOf(now, kTextRed, {}, 90).w > 40; }, ScaledMs(20000));
    const Image before = desk.WaitForStill(frame.area, 500);
    const Rect text = BoxOf(before, kTextRed, {}, 90);
    ASSERT_GT(text.w, 40) << "no text on screen\n" << app.Err();
    const int fx = frame.area.x, fy = frame.area.y;

    desk.DoubleClick(fx + text.CenterX(), fy + text.CenterY());
    WindowInfo page = app.WaitForTitle("Text Object", ScaledMs(10000));
    ASSERT_NE(page.id, 0u) << "no text page\n" << app.Err();
    const Image shown = desk.WaitForStill(page.area, 300);
    KeepShot(shown, "objinfo-text-page");
    double share = 0;
    DominantColour(shown, {}, &share);
    EXPECT_LT(share, 0.98) << "the page looks unpainted";
    // The text is selected in its edit: typing replaces it, Return breaks the
    // line, Ctrl+Return is OK.
    ASSERT_TRUE(desk.Type("Quay"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.Type("Side"));
    KeepShot(desk.WaitForStill(page.area, 300), "objinfo-text-typed");
    ASSERT_NE(desk.FindWindow("Text Object", app.Pid()).id, 0u) << "Return ended the page";
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(WaitUntil([&] { return desk.FindWindow("Text Object", app.Pid()).id == 0; }, ScaledMs(8000)))
        << "the page stayed open\n"
        << app.Err();

    // With the selection cleared by a click on empty map, the map shows two
    // lines, each as high as the one line was, from the same top left corner.
    desk.Click(fx + text.x - 150, fy + text.y + 100);
    bool seen = false;
    const Image now = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            const Rect r = BoxOf(i, kTextRed, {}, 90);
            return r.w > 0 && RedBands(i, Rect{r.x, r.y, r.w, r.h}) == 2;
        },
        ScaledMs(8000), &seen);
    KeepShot(now, "objinfo-text-map");
    const Rect after = BoxOf(now, kTextRed, {}, 90);
    ASSERT_TRUE(seen) << "the text is at " << after.Describe() << " was " << text.Describe() << "\n"
                      << app.Err();
    EXPECT_NEAR(after.x, text.x, 6) << after.Describe();
    EXPECT_GT(after.h, text.h * 3 / 2) << after.Describe() << " was " << text.Describe();
    EXPECT_LT(after.h, text.h * 4) << after.Describe() << " was " << text.Describe();

    // A turned text is picked inside its turned box, away from its middle,
    // and not in a corner of its upright bounds: its highlight shows and goes.
    // It lies left of and below the first text's top left corner.
    const Rect turned = BoxOf(now, kTextBlue, Rect{0, text.y, text.x, 320}, 90);
    ASSERT_GT(turned.w, 40) << turned.Describe();
    desk.Click(fx + turned.x + turned.w / 4, fy + turned.y + turned.h * 3 / 4);
    const Rect around{turned.x - 10, turned.y - 10, turned.w + 20, turned.h + 20};
    bool lit = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& i) { return CountColour(i, kTextRed, around, 90) > 200; },
        ScaledMs(8000), &lit);
    EXPECT_TRUE(lit) << "the turned text was not picked\n" << app.Err();
    desk.Click(fx + turned.x + 4, fy + turned.y + 4);
    bool dark = false;
    const Image cleared = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return CountColour(i, kTextRed, around, 90) < 20; }, ScaledMs(8000),
        &dark);
    KeepShot(cleared, "objinfo-text-turned");
    EXPECT_TRUE(dark) << "a click in the corner of the upright bounds picked the turned text";

    // Committed from the statement window, the file keeps the two lines.
    std::vector<Rect> titles = MenuBarTitles(now, MenuBarBand(now));
    Rect statements;
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles, &statements)) << app.Err();
    ASSERT_TRUE(TypeIntoStatementWindow(&desk, frame, statements, "Commit Table Words"))
        << "the statement window never showed the typed line\n"
        << app.Err();
    ASSERT_TRUE(desk.Key("Return"));
    RunResult read;
    const bool found = WaitUntil(
        [&] {
            read = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + o.workDir +
                                 "/words.tab\" As W\nFetch First From W\n"
                                 "Print \"[\" & ObjectInfo(W.Obj, 3) & \"]\"\n");
            return read.Succeeded() && read.out.find("[Quay\nSide]") != std::string::npos;
        },
        ScaledMs(15000));
    EXPECT_TRUE(found) << read.out << read.Describe() << app.Err();
}
