// The browser in the real program on a virtual desktop: opening a table
// without a map shows its rows in a browser (grid lines and text in pixels), a click on a row button
// marks the row, and a value typed into a cell stays there once Enter ends
// the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/xdesk.h"

namespace {

const Rgb kPage{128, 128, 128};

bool Dark(const Image& im, int x, int y) {
    Rgb c = im.At(x, y);
    return c.r < 90 && c.g < 90 && c.b < 90;
}

// The browser's client area: the grey page right of and below its data
// makes the widest grey run of a row and the tallest grey run of a column.
struct Found {
    Rect client;
    std::vector<int> lines;  // the y of each horizontal grid line, top first
    std::vector<int> edges;  // the x of each vertical one, left first
};

bool FindBrowser(const Image& im, Found* f) {
    int bestLen = 0, bestY = -1, bestX = 0;
    // The page is an area, not a line of the same grey (the docked pads' edge).
    for (int y = 0; y + 1 < im.height; y += 2) {
        int run = 0;
        for (int x = 0; x < im.width; ++x) {
            run = im.At(x, y) == kPage && im.At(x, y + 1) == kPage ? run + 1 : 0;
            if (run > bestLen) bestLen = run, bestY = y, bestX = x - run + 1;
        }
    }
    if (bestLen < 150) return false;
    const int right = bestX + bestLen - 1;
    int top = bestY;
    while (top > 0 && im.At(right - 2, top - 1) == kPage) --top;
    int bottom = bestY;
    while (bottom + 1 < im.height && im.At(right - 2, bottom + 1) == kPage) ++bottom;
    f->client = Rect{bestX, top, right - bestX + 1, bottom - top + 1};
    // Grid lines: rows that are dark across most of the data's width.
    f->lines.clear();
    f->edges.clear();
    const int probeX = bestX + 40;
    for (int y = top; y < bestY; ++y) {
        int dark = 0;
        for (int x = probeX; x < probeX + 60 && x < right; ++x) dark += Dark(im, x, y) ? 1 : 0;
        if (dark >= 55 && (f->lines.empty() || y > f->lines.back() + 2)) f->lines.push_back(y);
    }
    if (f->lines.size() < 4) return false;
    // Vertical lines: columns dark all through the first row (text never is).
    const int from = f->lines[2] + 1, to = f->lines[3];
    if (to - from < 6) return false;
    for (int x = bestX; x < right; ++x) {
        int dark = 0;
        for (int y = from; y < to; ++y) dark += Dark(im, x, y) ? 1 : 0;
        if (dark == to - from && (f->edges.empty() || x > f->edges.back() + 2)) f->edges.push_back(x);
    }
    return f->edges.size() >= 3;
}

TEST(BrowserOnDesk, BrowseShowsRowsAClickSelectsAndACellEditStays) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    PrepareRunFolders(&o);
    // The table is made by a statement file; the desktop program opens it and,
    // as it has no map, shows it in a browser.
    RunResult made = RunStatements(std::string(kWorkspaceHeader) +
                                       "Create Table Towns (Name Char (12), Pop Integer) File \"towns.tab\"\n"
                                       "Insert Into Towns (Name, Pop) Values (\"Arden\", 1200)\n"
                                       "Insert Into Towns (Name, Pop) Values (\"Bree\", 800)\n"
                                       "Insert Into Towns (Name, Pop) Values (\"Carn\", 50)\n"
                                       "Commit Table Towns\n",
                                   o);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {o.workDir + "/towns.tab"}, o, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << app.Err();
    Found f;
    Image shot = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return FindBrowser(im, &f) && f.lines.size() >= 5; }, 15000);
    shot = desk.WaitForStill(frame.area);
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
    const int buttonX = f.client.x + (f.edges[0] - f.client.x) / 2, rowY = rowTop + rowHeight / 2;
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

}  // namespace
