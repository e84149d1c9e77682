// The browser in the real program on a virtual desktop: opening a table
// without a map shows its rows in a browser (grid lines and text in pixels), a click on a row button
// marks the row, a value typed into a cell stays there once Enter ends the
// edit, and dates show and are typed in the locale's form, or in the neutral
// one after Set Format Date.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/busrun.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/hotlinkfollow.h"
#include "tests/support/testlocale.h"
#include "tests/support/xdesk.h"

namespace {

// A table Days of the given columns, one row for each list of values.
std::string DaysTable(const std::string& columns, const std::vector<std::string>& rows) {
    std::string text = "Create Table Days (" + columns + ") File \"days.tab\"\n";
    for (const std::string& values : rows) text += "Insert Into Days Values (" + values + ")\n";
    return text + "Commit Table Days\n";
}

// The table Towns of three rows (Arden 1200, Bree 800, Carn 50) made at `file`.
std::string ThreeTowns(const std::string& file) {
    return "Create Table Towns (Name Char (12), Pop Integer) File \"" + file +
           "\"\n"
           "Insert Into Towns (Name, Pop) Values (\"Arden\", 1200)\n"
           "Insert Into Towns (Name, Pop) Values (\"Bree\", 800)\n"
           "Insert Into Towns (Name, Pop) Values (\"Carn\", 50)\n"
           "Commit Table Towns\n";
}

bool Dark(const Image& im, int x, int y) {
    Rgb c = im.At(x, y);
    return c.r < 90 && c.g < 90 && c.b < 90;
}

// The browser's grid: the dark lines that run across its data (the header's
// outline, the data top and one under each row) all start at the data's left
// edge; the vertical lines are dark all through the first row. A window
// opens at the size of its rows and columns, so the grid is found by its
// lines, not by the page around them.
struct Found {
    std::vector<int> lines;  // the y of each horizontal grid line, top first
    std::vector<int> edges;  // the x of each vertical one, left first
    int buttonX = 0;         // the middle of the row buttons
};

bool FindBrowser(const Image& im, Found* f) {
    f->lines.clear();
    f->edges.clear();
    // Each row's long dark runs by their start; the browser's lines share one start.
    std::map<int, std::vector<int>> rows;
    std::map<int, int> ends;
    for (int y = 0; y < im.height; ++y) {
        int run = 0;
        for (int x = 0; x < im.width; ++x) {
            run = Dark(im, x, y) ? run + 1 : 0;
            if (run < 120 || (x + 1 < im.width && Dark(im, x + 1, y))) continue;
            const int start = x - run + 1;
            std::vector<int>& ys = rows[start];
            if (ys.empty() || y > ys.back() + 2) ys.push_back(y);
            ends[start] = x;
            run = 0;
        }
    }
    int left = -1;
    for (const auto& [start, ys] : rows)
        if (left < 0 || ys.size() > rows[left].size()) left = start;
    if (left < 0) return false;
    f->lines = rows[left];
    const int right = ends[left];
    if (f->lines.size() < 4) return false;
    // Vertical lines: columns dark all through the first row (text never is).
    const int from = f->lines[2] + 1, to = f->lines[3];
    if (to - from < 6) return false;
    for (int x = left - 2; x <= right + 2; ++x) {
        int dark = 0;
        for (int y = from; y < to; ++y) dark += Dark(im, x, y) ? 1 : 0;
        if (dark == to - from && (f->edges.empty() || x > f->edges.back() + 2)) f->edges.push_back(x);
    }
    if (f->edges.size() < 3) return false;
    // A row's button: the box left of the data, between its two dark sides.
    const int y = (f->lines[f->lines.size() - 4] + f->lines[f->lines.size() - 3]) / 2;
    int x = f->edges[0] - 1;
    while (x > 0 && !Dark(im, x, y)) --x;
    const int boxRight = x;
    while (x > 0 && Dark(im, x, y)) --x;
    while (x > 0 && !Dark(im, x, y)) --x;
    if (boxRight - x < 4) return false;
    f->buttonX = (x + boxRight) / 2;
    return true;
}

class BrowserOnDesk : public DeskCase {
  protected:
    // Makes towns.tab with the statement file `text`, opens it in the program
    // and waits until its browser shows `lines` lines at least; the frame, or
    // an id of 0 when no frame came.
    WindowInfo BrowseTowns(DeskProgram* app, const std::string& text, std::size_t lines, Found* f,
                           Image* shot, const std::string& file = "towns.tab") {
        RunResult made = RunStatements(text, options);
        EXPECT_TRUE(made.Succeeded()) << made.Describe();
        if (!made.Succeeded()) return {};
        WindowInfo frame = LaunchFrame(app, {options.workDir + "/" + file});
        if (!frame.id) return frame;
        *shot = desk.WaitForPicture(
            frame.area, [&](const Image& im) { return FindBrowser(im, f) && f->lines.size() >= lines; },
            15000);
        *shot = desk.WaitForStill(frame.area);
        return frame;
    }
    // Waits until `area` of the frame shows as in `ref` (same) or changed
    // from it, then until the frame holds still; whether it was seen.
    bool WaitForArea(const WindowInfo& frame, const Image& ref, const Rect& area, bool same) {
        bool seen = false;
        desk.WaitForPicture(
            frame.area,
            [&](const Image& im) {
                const long d = CountDiffering(im, ref, area, 40);
                return same ? d == 0 : d > 10;
            },
            ScaledMs(5000), &seen);
        desk.WaitForStill(frame.area);
        return seen;
    }
    // Writes `statements` into the statement file `name`.kws, opens it in the
    // program and waits as BrowseTowns does.
    WindowInfo OpenStatements(DeskProgram* app, const std::string& name, const std::string& statements,
                              std::size_t lines, Found* f, Image* shot) {
        const std::string path = options.workDir + "/" + name + ".kws";
        EXPECT_TRUE(WriteTextFile(path, std::string(kWorkspaceHeader) + statements));
        WindowInfo frame = LaunchFrame(app, {path});
        if (!frame.id) return frame;
        *shot = desk.WaitForPicture(
            frame.area, [&](const Image& im) { return FindBrowser(im, f) && f->lines.size() >= lines; },
            ScaledMs(15000));
        *shot = desk.WaitForStill(frame.area, 300);
        return frame;
    }
};

TEST_F(BrowserOnDesk, BrowseShowsRowsAClickSelectsAndACellEditStays) {
    // The table is made by a statement file; the desktop program opens it and,
    // as it has no map, shows it in a browser.
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame = BrowseTowns(&app,
                                   std::string(kWorkspaceHeader) +
                                       "Create Table Towns (Name Char (12), Pop Integer) File \"towns.tab\"\n"
                                       "Insert Into Towns (Name, Pop) Values (\"Arden\", 1200)\n"
                                       "Insert Into Towns (Name, Pop) Values (\"Bree\", 800)\n"
                                       "Insert Into Towns (Name, Pop) Values (\"Carn\", 50)\n"
                                       "Commit Table Towns\n",
                                   5, &f, &shot);
    ASSERT_NE(frame.id, 0u);
    KeepShot(shot, "browser");
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    // The header band's outline, the data top and three rows: five lines at least.
    ASSERT_GE(f.lines.size(), 5u);
    ASSERT_GE(f.edges.size(), 3u);
    const int rowTop = f.lines[f.lines.size() - 4], rowHeight = f.lines[f.lines.size() - 3] - rowTop;
    ASSERT_GT(rowHeight, 8);
    // Text in the first row's cells.
    long ink = 0;
    for (int y = rowTop + 2; y < rowTop + rowHeight - 1; ++y)
        for (int x = f.edges[0] + 3; x < f.edges[1] - 2; ++x) ink += Dark(shot, x, y) ? 1 : 0;
    EXPECT_GT(ink, 15);

    // A click on the first row's button marks it.
    const int buttonX = f.buttonX, rowY = rowTop + rowHeight / 2;
    EXPECT_FALSE(Dark(shot, buttonX, rowY));
    desk.Click(frame.area.x + buttonX, frame.area.y + rowY);
    Image marked = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return Dark(im, buttonX, rowY); }, 5000);
    EXPECT_TRUE(Dark(marked, buttonX, rowY));

    // The second row's Pop cell: type over it and end with Enter.
    const int cellY = rowY + rowHeight, cellX = (f.edges[1] + f.edges[2]) / 2;
    Rect cell{f.edges[1] + 2, rowTop + rowHeight + 2, f.edges[2] - f.edges[1] - 4, rowHeight - 3};
    Image before = desk.WaitForStill(frame.area);
    desk.Click(frame.area.x + cellX, frame.area.y + cellY);
    desk.WaitForStill(frame.area);
    desk.Type("98765");
    desk.Key("Return");
    // Click elsewhere as well, which also ends an edit.
    desk.Click(frame.area.x + buttonX, frame.area.y + rowY);
    Image after = desk.WaitForStill(frame.area);
    KeepShot(after, "browser-edited");
    EXPECT_GT(CountDiffering(before, after, cell, 40), 10) << "the cell shows no new value";
    // The value was not refused: no message box over the frame.
    for (const WindowInfo& w : desk.Windows()) {
        if (w.id != frame.id) {
            EXPECT_EQ(std::string::npos, w.title.find("Orvane")) << w.title;
        }
    }
}

// The dark pixels of a cell, cropped to their box: two cells that show one
// text in one font give equal pictures wherever they stand.
Image CellInk(const Image& im, const Rect& cell) {
    int x1 = cell.Right(), y1 = cell.Bottom(), x2 = -1, y2 = -1;
    for (int y = cell.y; y < cell.Bottom(); ++y)
        for (int x = cell.x; x < cell.Right(); ++x)
            if (Dark(im, x, y)) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
    return x2 < 0 ? Image{} : im.Crop(Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1});
}

bool SameText(const Image& im, const Rect& a, const Rect& b) {
    const Image ia = CellInk(im, a), ib = CellInk(im, b);
    return !ia.Empty() && CountDiffering(ia, ib, {}, 60) == 0;
}

// A Date column shows its dates as the user's locale writes them (the test
// runs in the C locale: month, day and year between slashes), drawn as the
// Char column beside it draws that text. The editor starts from that text,
// and a date typed in that form, or as eight digits, is read back in it; a
// text that is no date is refused and the cell keeps its date.
TEST_F(BrowserOnDesk, DatesShowInTheLocalesFormAndAreEditedInIt) {
    DeskProgram app;
    Found f;
    Image shot;
    // Each row: the date, its text as shown, and its text after the row's edit.
    WindowInfo frame = BrowseTowns(
        &app,
        std::string(kWorkspaceHeader) + DaysTable("Day Date, Shown Char (12), Edited Char (12)",
                                                  {"NumberToDate(20261220), \"12/20/2026\", \"12/20/2028\"",
                                                   "NumberToDate(20261220), \"12/20/2026\", \"01/02/2027\"",
                                                   "NumberToDate(20261220), \"12/20/2026\", \"03/15/2027\"",
                                                   "NumberToDate(20261220), \"12/20/2026\", \"12/20/2026\""}),
        6, &f, &shot, "days.tab");
    ASSERT_NE(frame.id, 0u);
    KeepShot(shot, "browser-dates");
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    ASSERT_GE(f.lines.size(), 6u);
    ASSERT_GE(f.edges.size(), 4u);
    const std::size_t first = f.lines.size() - 5;
    auto cell = [&](int row, int column) {
        return Rect{f.edges[column] + 2, f.lines[first + row] + 2, f.edges[column + 1] - f.edges[column] - 4,
                    f.lines[first + row + 1] - f.lines[first + row] - 3};
    };
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(SameText(shot, cell(row, 0), cell(row, 1)))
            << "row " << row + 1 << " shows no 12/20/2026";

    struct Edit {
        const char* what;
        std::vector<std::string> keys;
        std::string typed;
    };
    const Edit edits[] = {
        {"the year of the text the editor starts with, typed over",
         {"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"},
         "2028"},
        {"a month-first date typed whole", {}, "1/2/2027"},
        {"eight digits", {}, "20270315"},
    };
    for (int row = 0; row < 3; ++row) {
        const Edit& e = edits[row];
        SCOPED_TRACE(e.what);
        const Rect day = cell(row, 0);
        desk.Click(frame.area.x + day.CenterX(), frame.area.y + day.CenterY());
        desk.WaitForStill(frame.area);
        for (const std::string& k : e.keys) ASSERT_TRUE(desk.Key(k));
        ASSERT_TRUE(desk.Type(e.typed));
        ASSERT_TRUE(desk.Key("Return"));
        bool shown = false;
        Image after = desk.WaitForPicture(
            frame.area, [&](const Image& im) { return SameText(im, day, cell(row, 2)); }, 5000, &shown);
        KeepShot(after, "browser-date-edit-" + std::to_string(row + 1));
        EXPECT_TRUE(shown) << "the date of row " << row + 1 << " shows another text\n" << app.Err();
    }
    // Nothing was refused: no message box over the frame.
    for (const WindowInfo& w : desk.Windows()) {
        if (w.id != frame.id) {
            EXPECT_EQ(std::string::npos, w.title.find("Orvane")) << w.title;
        }
    }

    // The day first, as another locale writes it: no date here. The box says
    // so, and the cell keeps its date instead of losing it.
    const Rect day = cell(3, 0);
    desk.Click(frame.area.x + day.CenterX(), frame.area.y + day.CenterY());
    desk.WaitForStill(frame.area);
    ASSERT_TRUE(desk.Type("20/12/2026"));
    ASSERT_TRUE(desk.Key("Return"));
    WindowInfo box = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.pid == app.Pid() && w.id != frame.id && w.viewable; }, 10000);
    ASSERT_NE(box.id, 0u) << "the wrong date was taken without a word\n" << app.Err();
    KeepShot(desk.WaitForStill(box.area, 200), "browser-date-box");
    desk.Activate(box.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }));
    const Image kept = desk.WaitForStill(frame.area);
    KeepShot(kept, "browser-date-refused");
    EXPECT_TRUE(SameText(kept, day, cell(3, 2))) << "the refused date changed the cell";
}

// After Set Format Date "Neutral" the browser writes a date month, day and
// year between slashes although the locale of the run puts day, month and
// year between dots, and a date typed month first is read so.
TEST_F(BrowserOnDesk, DatesShowAndAreTypedInTheNeutralFormWhenAsked) {
    ASSERT_TRUE(UseDottedDates(&options));
    ASSERT_TRUE(WriteTextFile(options.workDir + "/days.kws", std::string(kWorkspaceHeader) +
                                                                 "Open Table \"days.tab\" As Days\n"
                                                                 "Set Format Date \"Neutral\"\n"
                                                                 "Browse * From Days\n"));
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame =
        BrowseTowns(&app,
                    std::string(kWorkspaceHeader) +
                        DaysTable("Day Date, Local Char (12), Neutral Char (12), Edited Char (12)",
                                  std::vector<std::string>(3,
                                                           "NumberToDate(20261220), "
                                                           "\"20.12.2026\", \"12/20/2026\", "
                                                           "\"01/02/2027\"")),
                    5, &f, &shot, "days.kws");
    ASSERT_NE(frame.id, 0u);
    KeepShot(shot, "browser-dates-neutral");
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    ASSERT_GE(f.lines.size(), 5u);
    ASSERT_GE(f.edges.size(), 5u);
    const std::size_t top = f.lines.size() - 4;
    auto cell = [&](int column) {
        return Rect{f.edges[column] + 2, f.lines[top] + 2, f.edges[column + 1] - f.edges[column] - 4,
                    f.lines[top + 1] - f.lines[top] - 3};
    };
    EXPECT_TRUE(SameText(shot, cell(0), cell(2))) << "the date shows no 12/20/2026";
    EXPECT_FALSE(SameText(shot, cell(0), cell(1))) << "the date shows the locale's form";

    const Rect day = cell(0);
    desk.Click(frame.area.x + day.CenterX(), frame.area.y + day.CenterY());
    desk.WaitForStill(frame.area);
    ASSERT_TRUE(desk.Key("ctrl+a"));
    ASSERT_TRUE(desk.Type("1/2/2027"));
    ASSERT_TRUE(desk.Key("Return"));
    bool shown = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return SameText(im, day, cell(3)); }, 5000, &shown);
    KeepShot(after, "browser-dates-neutral-edit");
    EXPECT_TRUE(shown) << "the typed date shows no 01/02/2027\n" << app.Err();
}

// Whether a menu has dropped (an override-redirect window of some size).
bool MenuShown(const WindowInfo& w) {
    return w.overrideRedirect && w.area.w > 40 && w.area.h > 20;
}

TEST_F(BrowserOnDesk, KeysScrollTheRowsAndTheMenusReachTheBrowser) {
    std::string make = std::string(kWorkspaceHeader) +
                       "Create Table Towns (Name Char (12), Pop Integer) File \"towns.tab\"\n";
    for (int i = 1; i <= 200; ++i)
        make += "Insert Into Towns (Name, Pop) Values (\"T" + std::to_string(i * 7919 % 1000) + "\", " +
                std::to_string(i) + ")\n";
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame = BrowseTowns(&app, make + "Commit Table Towns\n", 8, &f, &shot);
    ASSERT_NE(frame.id, 0u);
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    // The first row's cells, where each scroll shows other text.
    const int rowTop = f.lines[2], rowHeight = f.lines[3] - f.lines[2];
    const Rect firstRow{f.edges[0] + 2, rowTop + 2, f.edges[2] - f.edges[0] - 4, rowHeight - 3};
    auto X = [&](int x) { return frame.area.x + x; };
    auto Y = [&](int y) { return frame.area.y + y; };
    // A click on the header band gives the browser the keyboard without opening a cell.
    desk.Click(X((f.edges[0] + f.edges[1]) / 2), Y((f.lines[0] + f.lines[1]) / 2));
    const Image top = desk.WaitForStill(frame.area);
    auto changes = [&](const std::string& key, bool toTop) {
        desk.Key(key);
        bool seen = false;
        Image now = desk.WaitForPicture(
            frame.area,
            [&](const Image& im) {
                const long d = CountDiffering(im, top, firstRow, 40);
                return toTop ? d == 0 : d > 10;
            },
            5000, &seen);
        desk.WaitForStill(frame.area);
        return seen;
    };
    EXPECT_TRUE(changes("ctrl+End", false)) << "Ctrl+End did not scroll to the last rows";
    KeepShot(desk.Shot(), "browser-ctrl-end");
    EXPECT_TRUE(changes("ctrl+Home", true)) << "Ctrl+Home did not come back to row 1";
    EXPECT_TRUE(changes("Next", false)) << "Page Down did not scroll";
    EXPECT_TRUE(changes("Prior", true)) << "Page Up did not come back";
    EXPECT_TRUE(changes("Down", false)) << "Down did not scroll a row";
    EXPECT_TRUE(changes("Up", true)) << "Up did not come back";

    // The shortcut menu of the browser: Cut, Copy, Paste, Clear, New Row, Pick Fields, Options.
    desk.Click(X((f.edges[1] + f.edges[2]) / 2), Y(rowTop + rowHeight / 2), 3);
    WindowInfo popup = desk.WaitForWindow(MenuShown, 5000);
    ASSERT_NE(popup.id, 0u) << "no shortcut menu\n" << app.Err();
    Image menu = desk.WaitForStill(popup.area, 150);
    KeepShot(menu, "browser-shortcut");
    EXPECT_EQ(7u, MenuLines(menu).size());
    desk.Key("Escape");
    ASSERT_TRUE(desk.WaitForNoWindow(MenuShown));

    // The bar holds the browser's own menu before Window and Help: Pick
    // Fields, New Row and Options. New Row adds a row and opens its first cell.
    Image client = desk.WaitForStill(frame.area);
    std::vector<Rect> browse = DropFrameMenu(desk, frame, client, -3);
    ASSERT_EQ(3u, browse.size()) << "no Browse menu in the bar";
    desk.Click(browse[1].CenterX(), browse[1].CenterY());
    ASSERT_TRUE(desk.WaitForNoWindow(MenuShown));
    desk.WaitForStill(frame.area);
    desk.Type("Zed");
    desk.Key("Return");
    Image added = desk.WaitForStill(frame.area);
    KeepShot(added, "browser-new-row");
    // The new row stands at the bottom of the view, below the old last row.
    EXPECT_GT(CountDiffering(added, top, firstRow, 40), 10) << "the view did not move to the new row";

    // Window > New Browser Window (its first item): with one table open no
    // chooser is needed, and the window list names one browser more.
    client = desk.WaitForStill(frame.area);
    std::vector<Rect> before = DropFrameMenu(desk, frame, client, -2);
    ASSERT_GE(before.size(), 8u) << "the window menu did not drop";
    desk.Click(before[0].CenterX(), before[0].CenterY());
    const bool closed = desk.WaitForNoWindow(MenuShown);
    KeepShot(desk.Shot(), "browser-new-window");
    ASSERT_TRUE(closed) << app.Err();
    client = desk.WaitForStill(frame.area);
    std::vector<Rect> after = DropFrameMenu(desk, frame, client, -2);
    KeepShot(desk.Shot(), "browser-window-menu");
    EXPECT_EQ(before.size() + 1, after.size()) << app.Err();
    desk.Key("Escape");
    EXPECT_TRUE(desk.WaitForNoWindow(MenuShown));
}

TEST_F(BrowserOnDesk, ThePointerTakesTheShapeOfTheZoneUnderIt) {
    // Editable cells show the text cursor, the header band the hand that
    // drags a column, a column's edge in the header the sizing cursor, and
    // the row buttons the arrow; each as soon as the pointer rests there.
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame = BrowseTowns(&app,
                                   std::string(kWorkspaceHeader) +
                                       "Create Table Towns (Name Char (12), Pop Integer) File \"towns.tab\"\n"
                                       "Insert Into Towns (Name, Pop) Values (\"Arden\", 1200)\n"
                                       "Insert Into Towns (Name, Pop) Values (\"Bree\", 800)\n"
                                       "Insert Into Towns (Name, Pop) Values (\"Carn\", 50)\n"
                                       "Commit Table Towns\n",
                                   5, &f, &shot);
    ASSERT_NE(frame.id, 0u);
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    ASSERT_NE(desk.PointerPicture(), 0u) << "the server shows no pointer picture";
    const int rowTop = f.lines[f.lines.size() - 4], rowHeight = f.lines[f.lines.size() - 3] - rowTop;
    const int headerY = (f.lines[0] + f.lines[1]) / 2, rowY = rowTop + rowHeight / 2;
    struct Spot {
        const char* what;
        int x, y;
    };
    const Spot spots[] = {
        {"a Name cell", (f.edges[0] + f.edges[1]) / 2, rowY},
        {"the header band", (f.edges[0] + f.edges[1]) / 2, headerY},
        {"the Name column's edge", f.edges[1], headerY},
        {"a row button", f.buttonX, rowY},
    };
    std::vector<unsigned long> seen;
    unsigned long last = desk.PointerPicture();
    for (const Spot& s : spots) {
        desk.MouseMove(frame.area.x + s.x, frame.area.y + s.y);
        unsigned long now = last;
        EXPECT_TRUE(WaitUntil(
            [&] {
                now = desk.PointerPicture();
                return now != last;
            },
            5000))
            << "the pointer kept its picture over " << s.what << "\n"
            << app.Err();
        for (unsigned long before : seen) EXPECT_NE(before, now) << s.what << " shows a picture seen before";
        seen.push_back(now);
        last = now;
    }
    // Back over a cell, the text cursor again.
    desk.MouseMove(frame.area.x + spots[0].x, frame.area.y + rowY + rowHeight);
    EXPECT_TRUE(WaitUntil([&] { return desk.PointerPicture() == seen[0]; }, 5000)) << app.Err();
}

// The document area's grey, a title bar in front (blue) and one behind it.
bool BrowserDeskAreaGrey(const Rgb& p) {
    return p.Near(Rgb{159, 159, 159}, 6);
}

bool BrowserDeskActiveTitle(const Rgb& p) {
    return p.b > 150 && p.b > p.r + 60;
}

// Where the two browsers stand along one column of the frame's picture: the
// document area's first row, the first row of a window below it, and the
// first row of the title bar in front (-1 for what is not found).
struct TitleBands {
    int areaTop = -1, windowTop = -1, frontTitle = -1;
};

TitleBands FindTitleBands(const Image& im, int x) {
    TitleBands b;
    for (int y = 0; y < im.height / 2 && b.areaTop < 0; ++y)
        if (BrowserDeskAreaGrey(im.At(im.width - 30, y)) && BrowserDeskAreaGrey(im.At(x, y))) b.areaTop = y;
    if (b.areaTop < 0) return b;
    for (int y = b.areaTop; y < im.height / 2 && b.windowTop < 0; ++y)
        if (!BrowserDeskAreaGrey(im.At(x, y))) b.windowTop = y;
    for (int y = std::max(b.windowTop, 0); b.windowTop >= 0 && y < im.height / 2 && b.frontTitle < 0; ++y)
        if (BrowserDeskActiveTitle(im.At(x, y))) b.frontTitle = y;
    return b;
}

// A query's browser, opened without a place, stands a cascade step down and
// right of its table's browser: the first browser stands at the document
// area's corner with its title bar in view above the second's, and a click
// on that title bar brings it to the front.
TEST_F(BrowserOnDesk, AQuerysBrowserLeavesTheTablesBrowserTitleBarInView) {
    const std::string path = options.workDir + "/query.kws";
    ASSERT_TRUE(WriteTextFile(path, std::string(kWorkspaceHeader) +
                                        "Create Table Towns (Name Char (12), Pop Integer) File \"" +
                                        options.workDir +
                                        "/towns.tab\"\n"
                                        "Insert Into Towns (Name, Pop) Values (\"Arden\", 1200)\n"
                                        "Insert Into Towns (Name, Pop) Values (\"Bree\", 800)\n"
                                        "Insert Into Towns (Name, Pop) Values (\"Carn\", 50)\n"
                                        "Commit Table Towns\n"
                                        "Browse * From Towns\n"
                                        "Select * From Towns Where Pop > 100 Into Large\n"
                                        "Browse * From Large\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {path});
    ASSERT_NE(frame.id, 0u);
    // A column through both browsers, right of the first one's icon.
    constexpr int kColumn = 60;
    TitleBands b;
    Image shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            b = FindTitleBands(im, kColumn);
            return b.frontTitle >= 0 && b.frontTitle > b.windowTop + 12;
        },
        ScaledMs(15000));
    shot = desk.WaitForStill(frame.area, 300);
    KeepShot(shot, "browser-query-over-table");
    b = FindTitleBands(shot, kColumn);
    ASSERT_GE(b.areaTop, 0) << "no document area\n" << app.Err();
    ASSERT_GE(b.windowTop, 0) << "no browser\n" << app.Err();
    ASSERT_GE(b.frontTitle, 0) << "no title bar in front\n" << app.Err();
    // The table's browser stands a few pixels below the area's top, not
    // lower by the pads' height.
    EXPECT_NEAR(b.windowTop - b.areaTop, 5, 3);
    // Above the query's title bar a band of the first one's, with its title.
    EXPECT_GT(b.frontTitle - b.windowTop, 12) << "the query's browser covers the table's title bar";
    long ink = 0;
    for (int y = b.windowTop + 2; y < b.frontTitle - 1; ++y)
        for (int x = 0; x < shot.width / 2; ++x) ink += shot.At(x, y).Near(Rgb{0, 0, 0}, 100) ? 1 : 0;
    EXPECT_GT(ink, 20) << "nothing of the first browser's title bar shows";
    // A click on it: the table's browser comes to the front, its title bar blue.
    const int band = (b.windowTop + b.frontTitle) / 2;
    desk.Click(frame.area.x + kColumn, frame.area.y + band);
    bool raised = false;
    const Image front = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return BrowserDeskActiveTitle(im.At(kColumn, band)); },
        ScaledMs(5000), &raised);
    KeepShot(front, "browser-table-raised");
    EXPECT_TRUE(raised) << "the table's browser did not come to the front";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A selection browsed: every row is one of the selected, so each row's button
// is marked, though the rows stand in another order than in their table.
TEST_F(BrowserOnDesk, EveryRowOfASelectionsBrowserIsMarked) {
    const std::string path = options.workDir + "/selected.kws";
    ASSERT_TRUE(WriteTextFile(path, std::string(kWorkspaceHeader) +
                                        "Create Table Towns (Name Char (12), Pop Integer) File \"" +
                                        options.workDir +
                                        "/towns.tab\"\n"
                                        "Insert Into Towns (Name, Pop) Values (\"Arden\", 1200)\n"
                                        "Insert Into Towns (Name, Pop) Values (\"Bree\", 800)\n"
                                        "Insert Into Towns (Name, Pop) Values (\"Carn\", 50)\n"
                                        "Insert Into Towns (Name, Pop) Values (\"Dale\", 300)\n"
                                        "Commit Table Towns\n"
                                        "Select * From Towns Where Pop < 1000 Order By Pop\n"
                                        "Browse * From Selection\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {path});
    ASSERT_NE(frame.id, 0u);
    Found f;
    Image shot = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return FindBrowser(im, &f) && f.lines.size() >= 6; },
        ScaledMs(15000));
    shot = desk.WaitForStill(frame.area, 300);
    KeepShot(shot, "browser-selection");
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    // The header's outline, the data top and the three rows (Carn, Dale, Bree).
    ASSERT_GE(f.lines.size(), 6u);
    const std::size_t n = f.lines.size();
    for (std::size_t row = 0; row < 3; ++row) {
        const int y = (f.lines[n - 4 + row] + f.lines[n - 3 + row]) / 2;
        EXPECT_TRUE(Dark(shot, f.buttonX, y)) << "row " << row + 1 << " of the selection is not marked";
    }
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A title of one letter over a column one character wide shows whole, as the
// same letter over a wide column does, and the header's and cells' text is
// drawn smoothed, as the desktop draws its text: its glyphs' edges blend
// into the cell in shades of grey.
TEST_F(BrowserOnDesk, AOneLetterTitleShowsWholeAndTheTextIsSmoothed) {
    // The title's ink over a column of `width` characters, and the picture.
    auto titleInk = [&](int width, Image* shot, Found* f) {
        const std::string name = "codes" + std::to_string(width);
        const std::string path = options.workDir + "/" + name + ".kws";
        EXPECT_TRUE(WriteTextFile(
            path, std::string(kWorkspaceHeader) + "Create Table Codes (D Char (" + std::to_string(width) +
                      "), N Integer, Name Char (16)) File \"" + options.workDir + "/" + name +
                      ".tab\"\n"
                      "Insert Into Codes (D, N, Name) Values (\"x\", 1030, \"Oak 100\")\n"
                      "Insert Into Codes (D, N, Name) Values (\"y\", 2007, \"Elm 2007\")\n"
                      "Insert Into Codes (D, N, Name) Values (\"z\", 90500, \"Ash 30\")\n"
                      "Commit Table Codes\n"
                      "Browse * From Codes\n"));
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {path});
        if (!frame.id) return Image{};
        *shot = desk.WaitForPicture(
            frame.area, [&](const Image& im) { return FindBrowser(im, f) && f->lines.size() >= 5; },
            ScaledMs(15000));
        *shot = desk.WaitForStill(frame.area, 300);
        KeepShot(*shot, "browser-title-" + std::to_string(width));
        EXPECT_TRUE(app.Running()) << app.Err();
        if (!FindBrowser(*shot, f) || f->lines.size() < 5 || f->edges.size() < 3) {
            ADD_FAILURE() << "no browser grid\n" << app.Err();
            return Image{};
        }
        const Rect title{f->edges[0] + 1, f->lines[0] + 1, f->edges[1] - f->edges[0] - 1,
                         f->lines[1] - f->lines[0] - 1};
        return CellInk(*shot, title);
    };
    Image wideShot, narrowShot;
    Found wide, narrow;
    const Image whole = titleInk(20, &wideShot, &wide);
    const Image shown = titleInk(1, &narrowShot, &narrow);
    ASSERT_FALSE(whole.Empty());
    ASSERT_FALSE(shown.Empty()) << "no title over the narrow column";
    EXPECT_TRUE(shown.width == whole.width && CountDiffering(shown, whole, {}, 60) == 0)
        << "the one-letter title over the narrow column is cut: " << shown.width << " pixels wide, "
        << whole.width << " over a wide one";
    // Shades between the cells' white and the text's black, inside the grid.
    const Rect grid{wide.edges[0] + 1, wide.lines[0] + 1, wide.edges.back() - wide.edges[0] - 1,
                    wide.lines.back() - wide.lines[0] - 1};
    long shades = 0;
    for (int y = grid.y; y < grid.Bottom(); ++y)
        for (int x = grid.x; x < grid.Right(); ++x) {
            const Rgb p = wideShot.At(x, y);
            const int v = (p.r + p.g + p.b) / 3;
            if (v > 40 && v < 215) ++shades;
        }
    EXPECT_GT(shades, 40) << "the browser's text is drawn in black and white only, unsmoothed";
}

// ---- the grid through the accessibility tree ----
// The program's accessible objects as a screen reader reaches them: the
// toolkit asks the session bus's org.a11y.Bus for the accessibility bus and
// serves its objects there. Both buses are private ones; the test answers
// for org.a11y.Bus itself and reads the objects with gdbus.
class BrowserA11yBus {
  public:
    explicit BrowserA11yBus(std::string address) : address_(std::move(address)) {}
    // What a method answered, as gdbus prints it ("" on a failed call).
    std::string Call(const std::string& dest, const std::string& path, const std::string& method,
                     const std::vector<std::string>& args = {}) const {
        std::vector<std::string> argv = {"gdbus", "call",          "--address", address_,   "--dest",
                                         dest,    "--object-path", path,        "--method", method};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = RunTool(argv, NewRunFolder("gdbus"), 10000);
        return r.Succeeded() ? r.out : std::string();
    }
    std::string Property(const std::string& dest, const std::string& path, const std::string& iface,
                         const std::string& name) const {
        return Call(dest, path, "org.freedesktop.DBus.Properties.Get", {iface, name});
    }
    // The (bus name, path) pairs an answer names (gdbus marks the type of the
    // first of an array only).
    static std::vector<std::pair<std::string, std::string>> Refs(const std::string& answer) {
        std::vector<std::pair<std::string, std::string>> refs;
        static const std::regex ref("\\('([^']*)', (?:objectpath )?'([^']*)'\\)");
        for (auto it = std::sregex_iterator(answer.begin(), answer.end(), ref); it != std::sregex_iterator();
             ++it)
            refs.emplace_back((*it)[1], (*it)[2]);
        return refs;
    }
    // The one text or number an answer holds.
    static std::string Single(const std::string& answer) {
        std::smatch m;
        static const std::regex text("'((?:[^'\\\\]|\\\\.)*)'");
        if (std::regex_search(answer, m, text)) return m[1];
        static const std::regex number("<(?:uint32 |int32 )?(-?[0-9]+)>");
        if (std::regex_search(answer, m, number)) return m[1];
        return "";
    }
    // The first object of role "table" under the accessible root of any
    // program on the bus, or an empty pair.
    std::pair<std::string, std::string> FindTable() const {
        const std::string names =
            Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames");
        static const std::regex unique("':[0-9.]+'");
        for (auto it = std::sregex_iterator(names.begin(), names.end(), unique); it != std::sregex_iterator();
             ++it) {
            const std::string name = it->str().substr(1, it->str().size() - 2);
            std::vector<std::pair<std::string, std::string>> todo = {
                {name, "/org/a11y/atspi/accessible/root"}};
            std::set<std::string> seen;
            while (!todo.empty() && seen.size() < 400) {
                const auto node = todo.back();
                todo.pop_back();
                if (!seen.insert(node.second).second) continue;
                const std::string role =
                    Single(Call(node.first, node.second, "org.a11y.atspi.Accessible.GetRoleName"));
                if (role == "table") return node;
                for (const auto& child :
                     Refs(Call(node.first, node.second, "org.a11y.atspi.Accessible.GetChildren")))
                    todo.push_back(child);
            }
        }
        return {};
    }

  private:
    std::string address_;
};

// A screen reader finds the browser's grid as a table: its rows and columns
// counted as the browser shows them, each column's title its name, and each
// cell's text the value drawn there.
TEST_F(BrowserOnDesk, TheGridReadsAsATableThroughTheAccessibilityBus) {
    ORV_REQUIRE_BUS_TOOLS();
    if (!ToolPresent("gdbus")) {
        if (OrvToolsRequired()) FAIL() << "gdbus is missing";
        GTEST_SKIP() << "no gdbus";
    }
    PrivateBus session, a11y;
    std::string why;
    ASSERT_TRUE(session.Start(&why)) << why;
    ASSERT_TRUE(a11y.Start(&why)) << why;
    DbusBus* launcher = session.Connect(&why);
    ASSERT_NE(launcher, nullptr) << why;
    ASSERT_EQ(DbusRequestName(launcher, "org.a11y.Bus", &why), 1) << why;
    struct Answer {
        std::string address;
        int asked = 0;
    } answer{a11y.Address()};
    DbusAddFallback(
        launcher, "/org/a11y/bus",
        [](void* context, DbusCall* call) {
            auto* a = static_cast<Answer*>(context);
            const std::string member = DbusCallMember(call);
            if (member == "GetAddress") {
                ++a->asked;
                return DbusReply(call, {DbusValue::Text(a->address)});
            }
            if (member == "Get") return DbusReply(call, {DbusValue::Bool(true).AsVariant()});
            return DbusReplyError(call, "org.freedesktop.DBus.Error.UnknownMethod", member.c_str());
        },
        &answer);
    options.busAddress = session.Address();
    options.env.push_back({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"});
    const std::string path = options.workDir + "/read.kws";
    ASSERT_TRUE(WriteTextFile(path, std::string(kWorkspaceHeader) +
                                        "Create Table Towns (Name Char (12), Pop Integer) File \"" +
                                        options.workDir +
                                        "/towns.tab\"\n"
                                        "Insert Into Towns (Name, Pop) Values (\"Arden\", 1200)\n"
                                        "Insert Into Towns (Name, Pop) Values (\"Bree\", 800)\n"
                                        "Insert Into Towns (Name, Pop) Values (\"Carn\", 50)\n"
                                        "Commit Table Towns\n"
                                        "Browse * From Towns\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {path});
    ASSERT_NE(frame.id, 0u);
    BrowserA11yBus bus(a11y.Address());
    std::pair<std::string, std::string> table;
    ASSERT_TRUE(WaitUntil(
        [&] {
            DbusProcess(launcher, 200000);
            if (!answer.asked) return false;
            table = bus.FindTable();
            return !table.first.empty();
        },
        ScaledMs(20000)))
        << "no table in the accessibility tree (the accessibility bus asked for " << answer.asked
        << " times)\n"
        << app.Err() << a11y.Log();
    const auto& [name, object] = table;
    EXPECT_EQ(BrowserA11yBus::Single(bus.Property(name, object, "org.a11y.atspi.Table", "NRows")), "3");
    EXPECT_EQ(BrowserA11yBus::Single(bus.Property(name, object, "org.a11y.atspi.Table", "NColumns")), "2");
    auto nameOf = [&](const std::string& answer) {
        const auto refs = BrowserA11yBus::Refs(answer);
        if (refs.empty()) return std::string("(none)");
        return BrowserA11yBus::Single(
            bus.Property(refs[0].first, refs[0].second, "org.a11y.atspi.Accessible", "Name"));
    };
    EXPECT_EQ(nameOf(bus.Call(name, object, "org.a11y.atspi.Table.GetColumnHeader", {"0"})), "Name");
    EXPECT_EQ(nameOf(bus.Call(name, object, "org.a11y.atspi.Table.GetColumnHeader", {"1"})), "Pop");
    const char* cells[3][2] = {{"Arden", "1200"}, {"Bree", "800"}, {"Carn", "50"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(nameOf(bus.Call(name, object, "org.a11y.atspi.Table.GetAccessibleAt",
                                      {std::to_string(r), std::to_string(c)})),
                      cells[r][c])
                << "row " << r + 1 << " column " << c + 1;
    EXPECT_TRUE(app.Running()) << app.Err();
    DbusClose(launcher);
}

// Edit > Undo while a cell is typed over takes the typing back first: Enter
// then writes nothing. Once a typed value is written, Undo takes back that
// table edit.
TEST_F(BrowserOnDesk, UndoTakesBackTheTypingFirstAndThenTheTableEdit) {
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame =
        BrowseTowns(&app, std::string(kWorkspaceHeader) + ThreeTowns("towns.tab"), 5, &f, &shot);
    ASSERT_NE(frame.id, 0u);
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    ASSERT_GE(f.lines.size(), 5u);
    ASSERT_GE(f.edges.size(), 3u);
    const std::size_t n = f.lines.size();
    const int rowTop = f.lines[n - 4], rowHeight = f.lines[n - 3] - rowTop;
    // The first row's Pop cell.
    const Rect cell{f.edges[1] + 2, rowTop + 2, f.edges[2] - f.edges[1] - 4, rowHeight - 3};
    const int cellX = frame.area.x + cell.CenterX(), cellY = frame.area.y + cell.CenterY();
    const Image before = desk.WaitForStill(frame.area);
    auto shows = [&](bool original, const char* what) {
        EXPECT_TRUE(WaitForArea(frame, before, cell, original)) << what << "\n" << app.Err();
        return desk.WaitForStill(frame.area);
    };
    auto undo = [&]() {
        const Image client = desk.WaitForStill(frame.area);
        std::vector<Rect> edit = DropFrameMenu(desk, frame, client, 1);
        ASSERT_GE(edit.size(), 2u) << "the Edit menu did not drop";
        desk.Click(edit[0].CenterX(), edit[0].CenterY());
        ASSERT_TRUE(desk.WaitForNoWindow(MenuShown));
    };

    desk.Click(cellX, cellY);
    desk.WaitForStill(frame.area);
    desk.Type("98765");
    shows(false, "the typing does not show");
    undo();
    desk.Key("Return");
    KeepShot(shows(true, "Undo did not take the typing back before Enter"), "browser-undo-typing");

    desk.Click(cellX, cellY);
    desk.WaitForStill(frame.area);
    desk.Type("555");
    desk.Key("Return");
    shows(false, "the typed value was not written");
    undo();
    KeepShot(shows(true, "Undo did not take the table edit back"), "browser-undo-edit");
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Set Window ... ReadOnly: a click on a cell opens no editor, and what is
// typed then changes no value.
TEST_F(BrowserOnDesk, AReadOnlyWindowTakesNoTyping) {
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame = OpenStatements(&app, "readonly",
                                      ThreeTowns(options.workDir + "/towns.tab") +
                                          "Browse * From Towns\nSet Window FrontWindow() ReadOnly\n",
                                      5, &f, &shot);
    ASSERT_NE(frame.id, 0u);
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    const std::size_t n = f.lines.size();
    const int rowTop = f.lines[n - 4], rowHeight = f.lines[n - 3] - rowTop;
    const Rect cell{f.edges[1] + 2, rowTop + 2, f.edges[2] - f.edges[1] - 4, rowHeight - 3};
    desk.Click(frame.area.x + cell.CenterX(), frame.area.y + cell.CenterY());
    const Image clicked = desk.WaitForStill(frame.area);
    // No editor and no cursor frame over the cell.
    EXPECT_EQ(0, CountDiffering(clicked, shot, cell, 40)) << "the cell opened for typing";
    desk.Type("777");
    desk.Key("Return");
    const Image after = desk.WaitForStill(frame.area);
    KeepShot(after, "browser-read-only");
    EXPECT_EQ(0, CountDiffering(after, shot, cell, 40)) << "a read-only window took a value";
    // Browse > New Row adds no row to it: its item is off, the rows stay as they were.
    std::vector<Rect> browse = DropFrameMenu(desk, frame, after, -3);
    ASSERT_EQ(3u, browse.size()) << "no Browse menu in the bar";
    desk.Click(browse[1].CenterX(), browse[1].CenterY());
    desk.WaitForStill(frame.area);
    if (!desk.WaitForNoWindow(MenuShown, ScaledMs(1000))) desk.Key("Escape");
    ASSERT_TRUE(desk.WaitForNoWindow(MenuShown));
    const Image rows = desk.WaitForStill(frame.area);
    Found g;
    ASSERT_TRUE(FindBrowser(rows, &g)) << app.Err();
    EXPECT_EQ(f.lines.size(), g.lines.size()) << "a row was added to a read-only window";
    const Rect data{f.edges.front(), f.lines[1], f.edges.back() - f.edges.front(),
                    f.lines.back() - f.lines[1]};
    EXPECT_EQ(0, CountDiffering(rows, shot, data, 40)) << "the rows moved for a new row";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The column keys move the view through the columns of a table wider than its
// window (End to the last ones, Home back, Right one on, Left one back), and
// Browse > Options... turns the grid lines off with its box.
TEST_F(BrowserOnDesk, ColumnKeysMoveAcrossAndTheOptionsDialogTurnsTheGridOff) {
    std::string columns, values;
    for (int c = 1; c <= 12; ++c) {
        columns += std::string(c > 1 ? ", " : "") + "C" + std::to_string(c) + " Char (10)";
        values += std::string(c > 1 ? ", " : "") + "\"v" + std::to_string(c * 37 % 100) + "\"";
    }
    std::string make =
        std::string(kWorkspaceHeader) + "Create Table Towns (" + columns + ") File \"towns.tab\"\n";
    for (int r = 0; r < 3; ++r) make += "Insert Into Towns Values (" + values + ")\n";
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame = BrowseTowns(&app, make + "Commit Table Towns\n", 5, &f, &shot);
    ASSERT_NE(frame.id, 0u);
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    // The first column's title, which each move of the columns changes.
    const Rect title{f.edges[0] + 2, f.lines[0] + 2, f.edges[1] - f.edges[0] - 4,
                     f.lines[1] - f.lines[0] - 3};
    desk.Click(frame.area.x + (f.edges[1] + f.edges[2]) / 2, frame.area.y + (f.lines[0] + f.lines[1]) / 2);
    const Image first = desk.WaitForStill(frame.area);
    auto moves = [&](const std::string& key, bool back) {
        desk.Key(key);
        return WaitForArea(frame, first, title, back);
    };
    EXPECT_TRUE(moves("End", false)) << "End did not move to the last columns";
    EXPECT_TRUE(moves("Home", true)) << "Home did not come back to the first column";
    EXPECT_TRUE(moves("Right", false)) << "Right did not move a column on";
    EXPECT_TRUE(moves("Left", true)) << "Left did not come back";

    // A horizontal grid line under the first row, well inside the data.
    const int lineY = f.lines[3];
    auto lineInk = [&](const Image& im) {
        long ink = 0;
        for (int x = f.edges[0] + 4; x < f.edges[2] - 4; ++x) ink += Dark(im, x, lineY) ? 1 : 0;
        return ink;
    };
    ASSERT_GT(lineInk(first), (f.edges[2] - f.edges[0]) / 2);
    Image client = desk.WaitForStill(frame.area);
    std::vector<Rect> browse = DropFrameMenu(desk, frame, client, -3);
    ASSERT_EQ(3u, browse.size()) << "no Browse menu in the bar";
    desk.Click(browse[2].CenterX(), browse[2].CenterY());
    WindowInfo dialog = desk.WaitForTitle("Browser Options", app.Pid(), ScaledMs(5000));
    ASSERT_NE(dialog.id, 0u) << "no options dialog\n" << app.Err();
    Image box = desk.WaitForStill(dialog.area, 150);
    KeepShot(box, "browser-options");
    // The check box is the dialog's first control: its square at the left of the first line.
    int boxX = -1, boxY = -1;
    for (int y = 2; y < box.height / 2 && boxX < 0; ++y)
        for (int x = 2; x < box.width / 3 && boxX < 0; ++x)
            if (Dark(box, x, y) && Dark(box, x + 6, y) && Dark(box, x, y + 6)) boxX = x + 4, boxY = y + 4;
    ASSERT_GE(boxX, 0) << "no check box in the dialog";
    desk.Click(dialog.area.x + boxX, dialog.area.y + boxY);
    desk.WaitForStill(dialog.area, 150);
    desk.Key("Return");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    bool off = false;
    const Image plain = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return lineInk(im) < 5; }, ScaledMs(5000), &off);
    KeepShot(plain, "browser-grid-off");
    EXPECT_TRUE(off) << "the grid lines stayed\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A value still being typed into a cell when a program commits the table is
// written with the commit: the browser ends the edit first.
TEST_F(BrowserOnDesk, ACommitWritesTheValueStillBeingTypedInACell) {
    ORV_REQUIRE_BUS_TOOLS();
    ASSERT_TRUE(RunStatements(std::string(kWorkspaceHeader) + ThreeTowns("towns.tab"), options).Succeeded());
    RunOptions o = options;
    o.display = desk.Display();
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    ASSERT_TRUE(s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
    WindowInfo frame = desk.WaitForTitle("Orvane", s.Program().Pid());
    ASSERT_NE(frame.id, 0u) << s.Program().Err();
    ASSERT_TRUE(s.Do("Open Table \"" + options.workDir + "/towns.tab\"").ok) << s.Program().Err();
    ASSERT_TRUE(s.Do("Browse * From Towns").ok) << s.Program().Err();
    Found f;
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return FindBrowser(im, &f) && f.lines.size() >= 5; },
        ScaledMs(15000), &shown);
    ASSERT_TRUE(shown) << "no browser\n" << s.Program().Err();
    const Image before = desk.WaitForStill(frame.area);
    ASSERT_TRUE(FindBrowser(before, &f));
    // The second row's Pop cell, typed over and left open.
    const int rowTop = f.lines[f.lines.size() - 4], rowHeight = f.lines[f.lines.size() - 3] - rowTop;
    const Rect cell{f.edges[1] + 2, rowTop + rowHeight + 2, f.edges[2] - f.edges[1] - 4, rowHeight - 3};
    desk.Click(frame.area.x + cell.CenterX(), frame.area.y + cell.CenterY());
    desk.WaitForStill(frame.area);
    desk.Type("98765");
    ASSERT_TRUE(WaitForArea(frame, before, cell, false)) << "the typing does not show";
    ASSERT_TRUE(s.Do("Commit Table Towns").ok) << s.Program().Err();
    RunResult read =
        RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + options.workDir +
                      "/towns.tab\" As Back\nFetch Rec 2 From Back\nPrint \"pop \" & Back.Pop\n");
    ASSERT_TRUE(read.Succeeded()) << read.Describe();
    EXPECT_NE(read.out.find("pop 98765"), std::string::npos) << read.Describe();
    s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(false));
    s.Finish();
}

// Query > Find with a browser in front: the row found comes into view.
TEST_F(BrowserOnDesk, FindBringsTheRowFoundIntoView) {
    std::string make =
        "Create Table Places (Name Char (10), Code Integer) File \"places.tab\"\n"
        "Create Map For Places CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
    for (int i = 1; i <= 300; ++i)
        make += "Insert Into Places (Name, Code, Obj) Values (\"P" + std::to_string(i) + "\", " +
                std::to_string(i) + ", CreatePoint(" + std::to_string(i * 3) + ", 500))\n";
    // Find is offered as soon as the browser shows the indexed table.
    make +=
        "Commit Table Places\nCreate Index On Places (Name)\nFind Using Places (Name)\nBrowse * From "
        "Places\n";
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame = OpenStatements(&app, "find", make, 5, &f, &shot);
    ASSERT_NE(frame.id, 0u) << app.Err();
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    // The first row's name cell, which shows another name once the view moved.
    const int rowTop = f.lines[2];
    const Rect cell{f.edges[0] + 2, rowTop + 2, f.edges[1] - f.edges[0] - 4, f.lines[3] - rowTop - 3};
    const Image before = desk.WaitForStill(frame.area);
    // Query > Find, the browser in front.
    ASSERT_TRUE(DropMenuByKey(
        desk,
        [&] {
            desk.Click(frame.area.x + f.buttonX, frame.area.y + (f.lines[0] + f.lines[1]) / 2);
            desk.WaitForStill(frame.area, 200);
        },
        "alt+q"))
        << "no Query menu";
    ASSERT_TRUE(desk.Key("f"));
    WindowInfo match = desk.WaitForTitle("Find", app.Pid(), ScaledMs(10000));
    ASSERT_NE(match.id, 0u) << "no Find dialog\n" << app.Err();
    desk.WaitForStill(match.area);
    desk.Activate(match.id);
    ASSERT_TRUE(desk.Type("P250"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == match.id; }, ScaledMs(10000)))
        << "P250 was not found\n"
        << app.Err();
    EXPECT_TRUE(WaitForArea(frame, before, cell, false)) << "the browser did not move to the row found\n"
                                                         << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Every cell of these columns shows a new random number each time it is
// drawn, so what a scroll kept on the screen is told apart from what it drew
// again: a move of one column sideways moves the columns that stay in view
// as they were, and draws only the one that came in.
TEST_F(BrowserOnDesk, ASidewaysScrollMovesThePixelsAndDrawsOnlyTheNewColumn) {
    std::string columns;
    for (int c = 1; c <= 20; ++c) columns += std::string(c > 1 ? ", " : "") + "Rnd(1) + " + std::to_string(c);
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame = OpenStatements(&app, "sideways",
                                      "Create Table Towns (Name Char (10)) File \"towns.tab\"\n"
                                      "Insert Into Towns Values (\"Arden\")\n"
                                      "Insert Into Towns Values (\"Bree\")\n"
                                      "Insert Into Towns Values (\"Carn\")\n"
                                      "Commit Table Towns\n"
                                      "Browse " +
                                          columns + " From Towns\n",
                                      5, &f, &shot);
    ASSERT_NE(frame.id, 0u) << app.Err();
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    ASSERT_GE(f.edges.size(), 4u);
    const int width = f.edges[1] - f.edges[0], top = f.lines[0], bottom = f.lines.back() + 1;
    // The first column's title, which a move of the columns changes.
    const Rect title{f.edges[0] + 2, f.lines[0] + 2, width - 4, f.lines[1] - f.lines[0] - 3};
    desk.Click(frame.area.x + (f.edges[1] + f.edges[2]) / 2, frame.area.y + (f.lines[0] + f.lines[1]) / 2);
    const Image before = desk.WaitForStill(frame.area);
    // Two pictures of the same columns: the cells differ once they were drawn again.
    ASSERT_TRUE(FindBrowser(before, &f));
    // Up to the last column in view, which may be cut at the data's right.
    const int kept = f.edges[f.edges.size() - 2] - f.edges[1];
    ASSERT_GT(kept, 0);
    desk.Key("Right");
    ASSERT_TRUE(WaitForArea(frame, before, title, false)) << "Right did not move a column on\n" << app.Err();
    const Image after = desk.WaitForStill(frame.area);
    KeepShot(after, "browser-sideways");
    const Image was = before.Crop(Rect{f.edges[1], top, kept, bottom - top});
    const Image now = after.Crop(Rect{f.edges[0], top, kept, bottom - top});
    EXPECT_EQ(0, CountDiffering(was, now, {}, 40)) << "the columns kept in view were drawn again";
    // The column that came into view at the right was drawn.
    Found moved;
    ASSERT_TRUE(FindBrowser(after, &moved));
    long ink = 0;
    const int lastLeft = moved.edges[moved.edges.size() - 2];
    for (int y = moved.lines[2] + 2; y < moved.lines[3] - 1; ++y)
        for (int x = lastLeft + 2; x < moved.edges.back() - 1; ++x) ink += Dark(after, x, y) ? 1 : 0;
    EXPECT_GT(ink, 10) << "the column that came into view is empty";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The Info window, shown beside a browser: many pixels of the frame changed
// outside the browser's grid, or a window of its title.
bool InfoShown(XDesk& desk, const WindowInfo& frame, const Image& before, const Found& f, long pid) {
    for (const WindowInfo& w : desk.Windows())
        if (w.pid == pid && w.title.find("Info") != std::string::npos) return true;
    const Image now = desk.Shot(frame.area);
    long changed = 0;
    for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x) {
            if (x <= f.edges.back() + 30 && y <= f.lines.back() + 30) continue;
            changed += now.At(x, y).Near(before.At(x, y), 40) ? 0 : 1;
        }
    return changed > 2000;
}

// A double click on a row's button shows the row in the Info window (and
// selects it); with the Info tool, a click on a row's cell shows the row
// and opens no editor.
TEST_F(BrowserOnDesk, ADoubleClickOnARowButtonOrAnInfoClickShowsTheRow) {
    for (const bool tool : {false, true}) {
        SCOPED_TRACE(tool ? "the Info tool" : "a double click");
        const std::string name = tool ? "info" : "double";
        DeskProgram app;
        Found f;
        Image shot;
        WindowInfo frame =
            OpenStatements(&app, name,
                           ThreeTowns(options.workDir + "/" + name + ".tab") + "Browse * From Towns\n" +
                               (tool ? "Run Menu Command 1707\n" : ""),
                           5, &f, &shot);
        ASSERT_NE(frame.id, 0u);
        ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
        const std::size_t n = f.lines.size();
        const int rowTop = f.lines[n - 4], rowHeight = f.lines[n - 3] - rowTop;
        const int rowY = rowTop + rowHeight / 2;
        const Rect cell{f.edges[1] + 2, rowTop + 2, f.edges[2] - f.edges[1] - 4, rowHeight - 3};
        if (tool) {
            desk.Click(frame.area.x + cell.CenterX(), frame.area.y + cell.CenterY());
        } else {
            desk.Click(frame.area.x + f.buttonX, frame.area.y + rowY);
            desk.Click(frame.area.x + f.buttonX, frame.area.y + rowY);
        }
        EXPECT_TRUE(WaitUntil([&] { return InfoShown(desk, frame, shot, f, app.Pid()); }, ScaledMs(5000)))
            << "the Info window did not show the row\n"
            << app.Err();
        const Image after = desk.WaitForStill(frame.area);
        KeepShot(after, tool ? "browser-info-tool" : "browser-info-double");
        if (tool)
            EXPECT_EQ(0, CountDiffering(after, shot, cell, 40)) << "the Info tool opened the cell for typing";
        else
            EXPECT_TRUE(Dark(after, f.buttonX, rowY)) << "the double click did not select the row";
        EXPECT_TRUE(app.Running()) << app.Err();
    }
}

// A cell typed over is written when the keyboard goes to another window: a
// second browser of the table shows the new value.
TEST_F(BrowserOnDesk, TypingIsWrittenWhenAnotherWindowTakesTheKeyboard) {
    DeskProgram app;
    Found f;
    Image shot;
    // Two browsers of the table, the second one (in front) to the right of the first.
    WindowInfo frame = OpenStatements(&app, "twice",
                                      ThreeTowns(options.workDir + "/towns.tab") +
                                          "Browse * From Towns\nBrowse * From Towns\n"
                                          "Set Window FrontWindow() Position (4, 0.2) Units \"in\"\n",
                                      5, &f, &shot);
    ASSERT_NE(frame.id, 0u);
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    // The first row's Pop cell of a browser found at `left` in the frame.
    auto popCell = [](const Found& g, int left) {
        const std::size_t n = g.lines.size();
        const int top = g.lines[n - 4], height = g.lines[n - 3] - top;
        return Rect{left + g.edges[1] + 2, top + 2, g.edges[2] - g.edges[1] - 4, height - 3};
    };
    const int secondLeft = f.edges.back() + 30;
    Found g;
    ASSERT_TRUE(FindBrowser(shot.Crop(Rect{secondLeft, 0, shot.width - secondLeft, shot.height}), &g))
        << "no second browser\n"
        << app.Err();
    const Rect first = popCell(f, 0), second = popCell(g, secondLeft);
    auto X = [&](int x) { return frame.area.x + x; };
    auto Y = [&](int y) { return frame.area.y + y; };
    desk.Click(X(first.CenterX()), Y(first.CenterY()));
    desk.WaitForStill(frame.area);
    desk.Type("4321");
    ASSERT_TRUE(WaitForArea(frame, shot, first, false)) << "the typing does not show\n" << app.Err();
    EXPECT_EQ(0, CountDiffering(desk.Shot(frame.area), shot, second, 40)) << "written before the edit ended";
    // The other browser's header band takes the keyboard; its cell shows what was typed.
    desk.Click(X(secondLeft + (g.edges[0] + g.edges[1]) / 2), Y((g.lines[0] + g.lines[1]) / 2));
    EXPECT_TRUE(WaitForArea(frame, shot, second, false)) << "the typing was not written\n" << app.Err();
    KeepShot(desk.Shot(frame.area), "browser-focus-commit");
    EXPECT_TRUE(app.Running()) << app.Err();
}

// With a browser in front, of the mouse tools only those a browser serves
// are on: Tools > Mouse Tools shows Info in black and Zoom In greyed.
TEST_F(BrowserOnDesk, ABrowserInFrontOffersOnlyTheToolsItServes) {
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame = OpenStatements(
        &app, "tools", ThreeTowns(options.workDir + "/towns.tab") + "Browse * From Towns\n", 5, &f, &shot);
    ASSERT_NE(frame.id, 0u);
    std::vector<Rect> tools = DropFrameMenu(desk, frame, shot, 2);
    ASSERT_GE(tools.size(), 2u) << "the Tools menu did not drop";
    // Its second line opens the Mouse Tools.
    desk.Click(tools[1].CenterX(), tools[1].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 2)) << "no Mouse Tools menu";
    const WindowInfo sub = DroppedMenus(desk).back();
    const Image menu = desk.WaitForStill(sub.area, 150);
    KeepShot(menu, "browser-mouse-tools");
    const std::vector<Rect> lines = MenuLines(menu);
    // Select, four selections, Zoom In, Zoom Out, Grabber, Info, ...
    ASSERT_GE(lines.size(), 9u);
    auto black = [&](const Rect& line) {
        long ink = 0;
        for (int y = line.y; y < line.Bottom(); ++y)
            for (int x = line.x; x < line.Right(); ++x) ink += Dark(menu, x, y) ? 1 : 0;
        return ink;
    };
    EXPECT_GT(black(lines[8]), 10) << "Info is not offered";
    EXPECT_LT(black(lines[5]), 3) << "Zoom In is offered in a browser";
    desk.Key("Escape");
    desk.Key("Escape");
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The longest run of dark pixels along one line of a rectangle: an
// underline runs under a whole text, a letter's strokes are short.
int BrowserDeskLongestRun(const Image& im, const Rect& r) {
    int longest = 0;
    for (int y = r.y; y < r.Bottom(); ++y) {
        int run = 0;
        for (int x = r.x; x < r.Right(); ++x) {
            run = Dark(im, x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// A table whose stored hotlink is its Link column: that column is
// underlined, the hotlink tool takes its pointer's active shape over a cell
// that names a target, a press there opens the target (here a workspace
// beside the table, which keeps what the program was told of the hotlink)
// and a press on another column opens nothing; a dragged Link column keeps
// its underlining.
TEST_F(BrowserOnDesk, TheHotlinkColumnIsUnderlinedAndItsCellsOpenTheirTargets) {
    const std::string wd = options.workDir;
    ASSERT_TRUE(WriteHotlinkFollowWorkspace(wd));
    DeskProgram app;
    Found f;
    Image shot;
    WindowInfo frame = OpenStatements(
        &app, "hot",
        HotlinkPickedTable(wd) + "Create Table Links (Name Char (12), Link Char (40)) File \"" + wd +
            "/links.tab\"\n"
            "Insert Into Links (Name, Link) Values (\"Arden\", \"missing.kws\")\n"
            "Insert Into Links (Name, Link) Values (\"Bree\", \"follow.kws\")\n"
            "Insert Into Links (Name, Link) Values (\"Carn\", \"\")\n"
            "Commit Table Links\n"
            "Metadata Table Links SetKey \"\\ActiveObject\\Expr\" To \"Link\"\n"
            "Browse * From Links\n"
            "Run Menu Command 1736\n",
        5, &f, &shot);
    ASSERT_NE(frame.id, 0u);
    ASSERT_TRUE(FindBrowser(shot, &f)) << app.Err();
    KeepShot(shot, "browser-hotlink");
    // Row k (from 1) lies between lines k + 1 and k + 2 (the header's two
    // lines and the data's top come first); column c between edges c and c + 1.
    auto cell = [&](const Found& g, int row, int column) {
        return Rect{g.edges[column] + 2, g.lines[row + 1] + 2, g.edges[column + 1] - g.edges[column] - 4,
                    g.lines[row + 2] - g.lines[row + 1] - 3};
    };
    const std::string before = ReadTextFile(wd + "/picked.dat");
    EXPECT_GE(BrowserDeskLongestRun(shot, cell(f, 2, 1)), 20) << "the Link column is not underlined";
    EXPECT_LT(BrowserDeskLongestRun(shot, cell(f, 2, 0)), 12) << "the Name column is underlined";
    auto X = [&](int x) { return frame.area.x + x; };
    auto Y = [&](int y) { return frame.area.y + y; };
    // The pointer: active over a Link cell naming a target, plain over one
    // naming nothing and over a Name cell. Each move waits for the picture
    // to change from the one before.
    ASSERT_NE(desk.PointerPicture(), 0u) << "the server shows no pointer picture";
    unsigned long last = desk.PointerPicture();
    auto pointerAt = [&](const Rect& r) {
        desk.MouseMove(X(r.CenterX()), Y(r.CenterY()));
        WaitUntil([&] { return desk.PointerPicture() != last; }, ScaledMs(3000));
        last = desk.PointerPicture();
        return last;
    };
    const unsigned long active = pointerAt(cell(f, 2, 1));
    const unsigned long empty = pointerAt(cell(f, 3, 1));
    EXPECT_NE(active, empty) << "the pointer does not tell a target from none";
    EXPECT_EQ(active, pointerAt(cell(f, 2, 1)));
    EXPECT_EQ(empty, pointerAt(cell(f, 2, 0))) << "the pointer shows a hotlink over the Name column";
    // A press on Bree's Name opens nothing; one on its Link opens follow.kws.
    desk.Click(X(cell(f, 2, 0).CenterX()), Y(cell(f, 2, 0).CenterY()));
    desk.WaitForStill(frame.area);
    desk.Click(X(cell(f, 2, 1).CenterX()), Y(cell(f, 2, 1).CenterY()));
    ASSERT_TRUE(WaitUntil([&] { return ReadTextFile(wd + "/picked.dat") != before; }, ScaledMs(15000)))
        << "the target was not opened\n"
        << app.Err();
    // The Link column dragged by its title in front of Name keeps its underlining.
    const Image still = desk.WaitForStill(frame.area);
    const int headerY = (f.lines[0] + f.lines[1]) / 2;
    desk.Drag(X((f.edges[1] + f.edges[2]) / 2), Y(headerY), X(f.edges[0] + 3), Y(headerY), 1, 12);
    EXPECT_TRUE(WaitForArea(frame, still, cell(f, 1, 0), false)) << "the columns did not move\n" << app.Err();
    const Image moved = desk.WaitForStill(frame.area);
    KeepShot(moved, "browser-hotlink-moved");
    Found g;
    ASSERT_TRUE(FindBrowser(moved, &g)) << app.Err();
    EXPECT_GE(BrowserDeskLongestRun(moved, cell(g, 2, 0)), 20) << "the underlining stayed behind";
    EXPECT_LT(BrowserDeskLongestRun(moved, cell(g, 2, 1)), 12) << "the Name column took the underlining";
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
    // What the program was told: the target from the table's folder, the
    // row, the table and no layer; once.
    RunResult r = HotlinkPickedRows(wd, options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ("1\n" + wd + "/follow.kws|2|Links|-1\n", r.out);
}
}  // namespace
