// The object information dialog in the shown program: a double click with the
// select tool on a square of an editable layer opens its region page with the
// square's corners; a new left edge typed and OK makes the square narrower on
// the map, and the committed file keeps the edited nodes. On a layer that may
// not be edited the page only shows the values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

std::string SquareWorkspace(bool editable, bool rectangle = false) {
    return std::string(kWorkspaceHeader) +
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Create Table Lots (Name Char(10)) File \"lots.tab\"\n"
           "Create Map For Lots CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Dim o As Object\n" +
           (rectangle ? "Create Rect Into Variable o (300, 300) (600, 600) "
                      : "Create Region Into Variable o 1 4 (300, 300) (600, 300) (600, 600) (300, 600) ") +
           "Brush (2, 16711935, 16711935)\n"
           "Insert Into Lots (Name, Obj) Values (\"a\", o)\n"
           "Commit Table Lots\n"
           "Map From Lots\n"
           "Set Map Center (500, 500) Zoom 1100 Units \"m\"\n" +
           (editable ? "Set Map Layer 1 Editable On\n" : "");
}

// A collection of a magenta square and a line across it, on an editable layer.
std::string CollectionWorkspace() {
    return std::string(kWorkspaceHeader) +
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Create Table Lots (Name Char(10)) File \"lots.tab\"\n"
           "Create Map For Lots CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Dim o As Object\n"
           "Set Style Brush MakeBrush(2, 16711935, 16711935)\n"
           "Create Collection Into Variable o Region 1 4 (300, 300) (600, 300) (600, 600) (300, 600) "
           "Pline 2 (300, 450) (600, 450)\n"
           "Insert Into Lots (Name, Obj) Values (\"a\", o)\n"
           "Commit Table Lots\n"
           "Map From Lots\n"
           "Set Map Center (500, 500) Zoom 1100 Units \"m\"\n"
           "Set Map Layer 1 Editable On\n";
}

struct Opened {
    XDesk desk;
    DeskProgram app;
    RunOptions o;
    WindowInfo frame;
    Rect square;
};

void OpenSquare(Opened* s, bool editable, bool collection = false, bool rectangle = false) {
    std::string why;
    ASSERT_TRUE(s->desk.Start(&why)) << why;
    PrepareRunFolders(&s->o);
    ASSERT_TRUE(WriteTextFile(s->o.workDir + "/lots.kws",
                              collection ? CollectionWorkspace() : SquareWorkspace(editable, rectangle)));
    ASSERT_TRUE(s->desk.Launch(&s->app, {"lots.kws"}, s->o, &why)) << why;
    s->frame = s->app.WaitForTitle("Orvane");
    ASSERT_NE(s->frame.id, 0u) << "no frame\n" << s->app.Err();
    s->desk.Activate(s->frame.id);
    s->desk.WaitForPicture(
        s->frame.area, [&](const Image& now) { return BoxOf(now, kMagenta, {}, 40).w > 60; },
        ScaledMs(20000));
    const Image shot = s->desk.WaitForStill(s->frame.area, 500);
    s->square = BoxOf(shot, kMagenta, {}, 40);
    ASSERT_GT(s->square.w, 60) << "no square on screen\n" << s->app.Err();
}

}  // namespace

TEST(ObjectInfoOnDesk, ADoubleClickOpensTheRegionPageAndATypedEdgeReshapesTheSquare) {
    ORV_REQUIRE_DESK_TOOLS();
    Opened s;
    OpenSquare(&s, true);
    if (HasFatalFailure()) return;
    XDesk& desk = s.desk;
    const int fx = s.frame.area.x, fy = s.frame.area.y;
    const Rect start = s.square;
    desk.DoubleClick(fx + start.CenterX(), fy + start.CenterY());
    WindowInfo page = s.app.WaitForTitle("Region Object", ScaledMs(10000));
    ASSERT_NE(page.id, 0u) << "no region page\n" << s.app.Err();
    const Image shown = desk.WaitForStill(page.area, 300);
    KeepShot(shown, "objinfo-page");
    // The page is painted: dark text on the dialog's face, not one colour.
    double share = 0;
    DominantColour(shown, {}, &share);
    EXPECT_LT(share, 0.98) << "the page looks unpainted";
    // The lower left x is selected: typing replaces it; Tab carries it to the
    // centre, Return is OK.
    ASSERT_TRUE(desk.Type("400"));
    ASSERT_TRUE(desk.Key("Tab"));
    KeepShot(desk.WaitForStill(page.area, 300), "objinfo-typed");
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        WaitUntil([&] { return s.desk.FindWindow("Region Object", s.app.Pid()).id == 0; }, ScaledMs(8000)))
        << "the page stayed open\n"
        << s.app.Err();
    const double k = 300.0 / start.w;  // metres a pixel
    bool seen = false;
    Image now = desk.WaitForPicture(
        s.frame.area,
        [&](const Image& i) {
            const Rect r = BoxOf(i, kMagenta, {}, 40);
            return std::abs(r.w - static_cast<int>(std::lround(200 / k))) <= 3 &&
                   std::abs(r.Right() - start.Right()) <= 3;
        },
        ScaledMs(8000), &seen);
    KeepShot(now, "objinfo-narrower");
    EXPECT_TRUE(seen) << "the square is at " << BoxOf(now, kMagenta, {}, 40).Describe() << "\n"
                      << s.app.Err();

    // Committed from the statement window, the file keeps the new edge.
    std::vector<Rect> titles = MenuBarTitles(now, MenuBarBand(now));
    Rect statements;
    ASSERT_TRUE(ToggleStatementWindow(&desk, s.frame, titles, &statements)) << s.app.Err();
    ASSERT_TRUE(TypeIntoStatementWindow(&desk, s.frame, statements, "Commit Table Lots"))
        << "the statement window never showed the typed line\n"
        << s.app.Err();
    ASSERT_TRUE(desk.Key("Return"));
    RunResult read;
    const bool found = WaitUntil(
        [&] {
            read = RunStatements(
                std::string(kWorkspaceHeader) +
                "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\nOpen Table \"" + s.o.workDir +
                "/lots.tab\" As L\nFetch First From L\nPrint \"x \" & Round(ObjectGeography(L.Obj, "
                "1), 0.01) & \" \" & Round(ObjectGeography(L.Obj, 3), 0.01)\n");
            return read.Succeeded() && read.out.find("x 400 600") != std::string::npos;
        },
        ScaledMs(15000));
    EXPECT_TRUE(found) << read.out << read.Describe() << s.app.Err();
}

TEST(ObjectInfoOnDesk, OnALayerThatMayNotBeEditedThePageOnlyShows) {
    ORV_REQUIRE_DESK_TOOLS();
    Opened s;
    OpenSquare(&s, false);
    if (HasFatalFailure()) return;
    XDesk& desk = s.desk;
    const int fx = s.frame.area.x, fy = s.frame.area.y;
    desk.DoubleClick(fx + s.square.CenterX(), fy + s.square.CenterY());
    WindowInfo page = s.app.WaitForTitle("Region Object", ScaledMs(10000));
    ASSERT_NE(page.id, 0u) << "no region page\n" << s.app.Err();
    desk.WaitForStill(page.area, 300);
    ASSERT_TRUE(desk.Type("400"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        WaitUntil([&] { return s.desk.FindWindow("Region Object", s.app.Pid()).id == 0; }, ScaledMs(8000)))
        << s.app.Err();
    const Image now = desk.WaitForStill(s.frame.area, 500);
    const Rect r = BoxOf(now, kMagenta, {}, 40);
    EXPECT_LE(std::abs(r.w - s.square.w), 2) << r.Describe();
    EXPECT_LE(std::abs(r.x - s.square.x), 2) << r.Describe();
}

// A collection opens its own page, with its parts' measures and style buttons.
TEST(ObjectInfoOnDesk, ADoubleClickOnACollectionOpensItsPage) {
    ORV_REQUIRE_DESK_TOOLS();
    Opened s;
    OpenSquare(&s, true, true);
    if (HasFatalFailure()) return;
    XDesk& desk = s.desk;
    const int fx = s.frame.area.x, fy = s.frame.area.y;
    desk.DoubleClick(fx + s.square.CenterX(), fy + s.square.y + s.square.h / 4);
    WindowInfo page = s.app.WaitForTitle("Collection Object", ScaledMs(10000));
    ASSERT_NE(page.id, 0u) << "no collection page\n" << s.app.Err();
    const Image shown = desk.WaitForStill(page.area, 300);
    KeepShot(shown, "objinfo-collection");
    double share = 0;
    DominantColour(shown, {}, &share);
    EXPECT_LT(share, 0.98) << "the page looks unpainted";
    // Taller than a region's page: the three part groups are below the rectangle.
    EXPECT_GT(page.area.h, page.area.w / 2) << page.area.Describe();
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(WaitUntil([&] { return s.desk.FindWindow("Collection Object", s.app.Pid()).id == 0; },
                          ScaledMs(8000)))
        << s.app.Err();
}

namespace {

// The rows of a page's edit boxes, top to bottom: bands of rows that hold a
// white run at least 30 pixels wide, with the white runs of each band's top row.
struct EditRow {
    int top = 0, bottom = 0;
    std::vector<std::pair<int, int>> boxes;  // [left, right) of each white run
};

bool White(Rgb c) {
    return c.r >= 250 && c.g >= 250 && c.b >= 250;
}

std::vector<std::pair<int, int>> WhiteRuns(const Image& img, int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < img.width;) {
        if (!White(img.At(x, y))) {
            ++x;
            continue;
        }
        int end = x;
        while (end < img.width && White(img.At(end, y))) ++end;
        if (end - x >= 30) runs.push_back({x, end});
        x = end;
    }
    return runs;
}

std::vector<EditRow> EditRows(const Image& img) {
    std::vector<EditRow> rows;
    bool inside = false;
    for (int y = 0; y < img.height; ++y) {
        const auto runs = WhiteRuns(img, y);
        if (!runs.empty() && !inside) {
            rows.push_back(EditRow{y, y, runs});
            inside = true;
        } else if (!runs.empty()) {
            rows.back().bottom = y;
        } else {
            inside = false;
        }
    }
    return rows;
}

// How wide the dark text is between two columns of a row (0 when none).
int InkWidth(const Image& img, const EditRow& row, int from, int to) {
    int left = to, right = from - 1;
    for (int x = from; x < to; ++x)
        for (int y = row.top; y <= row.bottom; ++y) {
            const Rgb c = img.At(x, y);
            if (c.r < 110 && c.g < 110 && c.b < 110) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right >= left ? right - left + 1 : 0;
}

// Only the rows whose first box stands where the first row's does: the edit column.
std::vector<EditRow> EditColumnRows(const Image& img) {
    std::vector<EditRow> rows = EditRows(img), kept;
    for (const EditRow& r : rows)
        if (!kept.empty() || r.boxes.size() >= 2) {
            if (kept.empty() || std::abs(r.boxes[0].first - kept[0].boxes[0].first) <= 3) kept.push_back(r);
        }
    return kept;
}

}  // namespace

// A rectangle's page shows its width and height with the unit and the way
// they were measured: on a plane map "metres Cartesian", beside corners
// labelled with their unit alone, so those labels are much wider.
TEST(ObjectInfoOnDesk, TheRectanglePageSaysHowItsWidthAndHeightWereMeasured) {
    ORV_REQUIRE_DESK_TOOLS();
    Opened s;
    OpenSquare(&s, true, false, true);
    if (HasFatalFailure()) return;
    XDesk& desk = s.desk;
    const int fx = s.frame.area.x, fy = s.frame.area.y;
    desk.DoubleClick(fx + s.square.CenterX(), fy + s.square.CenterY());
    WindowInfo page = s.app.WaitForTitle("Rectangle Object", ScaledMs(10000));
    ASSERT_NE(page.id, 0u) << "no rectangle page\n" << s.app.Err();
    // The labels are written once the page is up: wait until the width row's
    // label has ink.
    std::vector<EditRow> rows;
    const Image shown = desk.WaitForPicture(
        page.area,
        [&](const Image& i) {
            rows = EditColumnRows(i);
            return rows.size() == 5 && rows[3].boxes.size() == 1 &&
                   InkWidth(i, rows[3], rows[3].boxes[0].second + 3, i.width) > 0;
        },
        ScaledMs(10000));
    KeepShot(shown, "objinfo-rectangle");
    // Lower left, upper right, centre, width, height.
    ASSERT_EQ(rows.size(), 5u) << "edit rows of the page";
    const EditRow& corner = rows[0];
    ASSERT_EQ(corner.boxes.size(), 2u);
    const int cornerLabel = InkWidth(shown, corner, corner.boxes[0].second + 3, corner.boxes[1].first - 3);
    ASSERT_GT(cornerLabel, 0) << "the corner's unit label has no ink";
    for (int r : {3, 4}) {
        ASSERT_EQ(rows[r].boxes.size(), 1u) << "row " << r;
        const int label = InkWidth(shown, rows[r], rows[r].boxes[0].second + 3, shown.width);
        EXPECT_GT(label, cornerLabel * 2) << "row " << r << ": " << label << " against " << cornerLabel;
    }
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(
        WaitUntil([&] { return s.desk.FindWindow("Rectangle Object", s.app.Pid()).id == 0; }, ScaledMs(8000)))
        << s.app.Err();
}
