// The browser's layout arithmetic and hit zones, as tables of cases over a
// record without a window: character width 8, row height 16 (header band 20,
// margin 24), columns of display widths 9, 4 and 19 (80, 40 and 160 pixels).
#include <gtest/gtest.h>

#include <vector>

#include "docwins/browser.h"
#include "tables/tablerec.h"

namespace {

struct Grid {
    std::vector<QueryColumn> columns;
    BrowserRec rec;
    explicit Grid(std::int32_t rows, std::vector<int> widths = {9, 4, 19}) {
        for (int w : widths) {
            QueryColumn c{};
            c.browserWidth = static_cast<std::uint8_t>(w);
            columns.push_back(c);
        }
        rec.columns = columns.data();
        rec.columnCount = static_cast<std::int32_t>(columns.size());
        rec.charWidth = 8;
        rec.rowHeight = 16;
        rec.rowCount = rows;
    }
    ~Grid() { rec.columns = nullptr; }
};

TEST(BrowserLayout, WhatFitsInARectangle) {
    struct Case {
        std::int32_t rows, firstRow, firstColumn;
        int right, bottom, printing;
        std::int32_t slots, lastRow, lastColumn, dataLeft, dataTop, dataRight, dataBottom;
    } cases[] = {
        // 300 - 20 = 280 = 17.5 rows: a partly shown row counts on screen.
        {1000, 1, 0, 400, 300, 0, 18, 18, 2, 24, 20, 304, 300},
        // On a page the partial row and the column that sticks out go.
        {1000, 1, 0, 250, 300, 1, 17, 17, 1, 0, 20, 120, 300},
        // An exact fit: (bottom - H) a multiple of the row height counts no extra row.
        {1000, 1, 0, 400, 276, 0, 16, 16, 2, 24, 20, 304, 276},
        // The table's last row shown: the data ends below it.
        {3, 1, 0, 400, 300, 0, 18, 3, 2, 24, 20, 304, 68},
        // No rows: the data area ends at the header.
        {0, 1, 0, 400, 300, 0, 18, 0, 2, 24, 20, 304, 20},
        // Narrower than the margin: the first column is the last and the data right the window's.
        {1000, 1, 0, 10, 300, 0, 18, 18, 0, 24, 20, 10, 300},
        // From the second column: 40 + 160 pixels.
        {1000, 990, 1, 400, 300, 0, 18, 1000, 2, 24, 20, 224, 196},
    };
    for (const Case& c : cases) {
        Grid g(c.rows);
        g.rec.firstRow = c.firstRow;
        g.rec.firstColumn = c.firstColumn;
        BrowserComputeLayout(&g.rec, 0, 0, c.right, c.bottom, c.printing);
        SCOPED_TRACE(testing::Message()
                     << "rows " << c.rows << " right " << c.right << " bottom " << c.bottom);
        EXPECT_EQ(c.slots, g.rec.rowSlotCount);
        EXPECT_EQ(c.lastRow, g.rec.lastRow);
        EXPECT_EQ(c.lastColumn, g.rec.lastColumn);
        EXPECT_EQ(c.dataLeft, g.rec.dataLeft);
        EXPECT_EQ(c.dataTop, g.rec.dataTop);
        EXPECT_EQ(c.dataRight, g.rec.dataRight);
        EXPECT_EQ(c.dataBottom, g.rec.dataBottom);
    }
}

TEST(BrowserLayout, AColumnOfWidth255IsTwoHundredFiftySixCharactersWide) {
    Grid g(10, {255});
    EXPECT_DOUBLE_EQ(256 * 8, BrowserColumnWidth(&g.rec, 0));
}

TEST(BrowserLayout, ColumnEdgesAndScrollLimits) {
    Grid g(1000);
    BrowserComputeLayout(&g.rec, 0, 0, 400, 300, 0);
    BrowserBuildColumnEdges(&g.rec, 0);
    EXPECT_EQ((std::vector<double>{24, 104, 144, 304}), g.rec.columnEdges);
    struct Case {
        int width;
        std::int32_t maxFirstColumn;
    } columns[] = {{400, 0}, {250, 1}, {100, 2}, {30, 2}};
    for (const Case& c : columns)
        EXPECT_EQ(c.maxFirstColumn, BrowserMaxFirstColumn(&g.rec, c.width)) << c.width;
    // 300 pixels show 17.5 rows: the last row may come up to the top but 17.
    EXPECT_EQ(984, BrowserMaxFirstRow(&g.rec, 300));
    EXPECT_TRUE(BrowserHasPartialRow(300, &g.rec));
    EXPECT_FALSE(BrowserHasPartialRow(276, &g.rec));
    EXPECT_TRUE(BrowserRowsFitWhole(276, &g.rec));
    Grid few(3);
    EXPECT_EQ(1, BrowserMaxFirstRow(&few.rec, 300));
}

TEST(BrowserLayout, RowsAndColumnsUnderThePointer) {
    Grid g(1000);
    g.rec.firstRow = 41;
    BrowserComputeLayout(&g.rec, 0, 0, 400, 300, 0);
    struct RowCase {
        int y;
        std::int32_t row;
    } rows[] = {{0, 0}, {19, 0}, {20, 41}, {35, 41}, {36, 42}, {299, 58}};
    for (const RowCase& c : rows) EXPECT_EQ(c.row, BrowserRowAtY(&g.rec, c.y)) << c.y;
    struct ColumnCase {
        int x;
        std::int32_t column;
    } columns[] = {{0, -1}, {23, -1}, {24, 0}, {103, 0}, {104, 1}, {144, 2}, {399, 2}};
    for (const ColumnCase& c : columns) EXPECT_EQ(c.column, BrowserColumnAtX(&g.rec, c.x)) << c.x;
    Grid end(30);
    end.rec.firstRow = 20;
    BrowserComputeLayout(&end.rec, 0, 0, 400, 300, 0);
    EXPECT_EQ(30, BrowserRowAtY(&end.rec, 299));
}

TEST(BrowserLayout, HitZonesTakeTheNarrowestZone) {
    Grid g(1000);
    BrowserComputeLayout(&g.rec, 0, 0, 400, 300, 0);
    BrowserBuildColumnEdges(&g.rec, 0);
    BrowserLayoutColumns(&g.rec);
    struct Case {
        int x, y;
        std::int32_t id;  // 0: no zone
    } cases[] = {
        {5, 100, kZoneButtons},           // the row buttons
        {60, 10, kZoneHeader},            // a header cell
        {60, 100, 0 * 256 + kZoneCells},  // the first column's cells
        {120, 100, 1 * 256 + kZoneCells},
        {250, 200, 2 * 256 + kZoneCells},
        {103, 8, 0 * 256 + kZoneResize},  // the first column's right edge in the header
        {107, 8, 0 * 256 + kZoneResize},
        {141, 2, 1 * 256 + kZoneResize},
        {350, 100, 0},  // right of the data
        {5, 10, 0},     // the corner over the buttons
    };
    for (const Case& c : cases) {
        const CursorZone* z = BrowserZoneAt(&g.rec, c.x, c.y);
        EXPECT_EQ(c.id, z ? static_cast<std::uint16_t>(z->zone) : 0) << c.x << "," << c.y;
    }
}

TEST(BrowserLayout, ScrollTargets) {
    Grid g(100000);
    g.rec.firstRow = 10;
    BrowserComputeLayout(&g.rec, 0, 0, 400, 300, 0);
    // 100,000 rows: the bar shows row numbers halved twice; position p goes to row 4p.
    EXPECT_EQ(2, BrowserScrollShift(&g.rec));
    struct Case {
        int direction, step, position;
        std::int32_t row, target;
    } cases[] = {
        {11, 1, 0, 0, 9},       {11, 2, 0, 0, 11},    {11, 4, 0, 0, 27},
        {11, 5, 1000, 0, 4000}, {11, 5, 0, 777, 777}, {11, 5, 0, 200000, 100000 - 17 + 1},
        {12, 1, 0, 0, 0},       {12, 2, 0, 0, 0},     {12, 4, 0, 0, 0},
        {12, 5, 7, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.target, BrowserScrollTarget(&g.rec, c.direction, c.step, c.position, c.row, 400, 300))
            << c.direction << "/" << c.step;
    // Page back with first row 10 and last row 25 goes to row 1, not -5.
    g.rec.lastRow = 25;
    EXPECT_EQ(1, BrowserScrollTarget(&g.rec, 11, 3, 0, 0, 400, 300));
    // Columns in a narrow window: page forward to the last one partly shown, back again.
    BrowserComputeLayout(&g.rec, 0, 0, 150, 300, 0);
    EXPECT_EQ(2, g.rec.lastColumn);
    EXPECT_EQ(2, BrowserScrollTarget(&g.rec, 12, 4, 0, 0, 150, 300));
    g.rec.firstColumn = 2;
    EXPECT_EQ(1, BrowserScrollTarget(&g.rec, 12, 3, 0, 0, 150, 300));
}

TEST(BrowserLayout, KeysMoveTheView) {
    Grid g(1000);
    g.rec.firstRow = 10;
    BrowserComputeLayout(&g.rec, 0, 0, 250, 300, 0);
    ASSERT_EQ(27, g.rec.lastRow);
    struct Case {
        int key;
        int direction, step;
        std::int32_t firstRow, firstColumn;  // the view the key leads to
    } cases[] = {
        {301, 11, 1, 9, 0},    // Up
        {302, 11, 2, 11, 0},   // Down
        {305, 11, 3, 1, 0},    // Page Up, not before row 1
        {306, 11, 4, 27, 0},   // Page Down: the last row shown at the top
        {309, 11, 5, 1, 0},    // Ctrl+Home
        {310, 11, 5, 984, 0},  // Ctrl+End: the last rows fill the window
        {304, 12, 1, 10, 0},   // Left at column 0
        {303, 12, 2, 10, 1},   // Right
        {9, 12, 2, 10, 1},     // Tab
        {313, 12, 3, 10, 0},   // Ctrl+Left
        {314, 12, 4, 10, 1},   // Ctrl+Right: to the column partly shown, no further than all fit
        {307, 12, 5, 10, 0},   // Home
        {308, 12, 5, 10, 1},   // End
        {127, -1, 0, 10, 0},   // Delete, Backspace and Clear delete rows
        {8, -1, 0, 10, 0},    {317, -1, 0, 10, 0},
        {13, 0, 0, 10, 0},  // Enter, letters and Insert leave the view
        {65, 0, 0, 10, 0},    {312, 0, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        const BrowserKeyMove m = BrowserKeyAction(&g.rec, c.key, 250, 300);
        EXPECT_EQ(c.direction, m.direction);
        EXPECT_EQ(c.step, m.step);
        std::int32_t row = g.rec.firstRow, column = g.rec.firstColumn;
        if (m.direction == 11)
            row = BrowserScrollTarget(&g.rec, 11, m.step, 0, m.step == 5 ? m.to : 0, 250, 300);
        if (m.direction == 12) column = BrowserScrollTarget(&g.rec, 12, m.step, m.to, 0, 250, 300);
        EXPECT_EQ(c.firstRow, row);
        EXPECT_EQ(c.firstColumn, column);
    }
}

TEST(BrowserLayout, DefaultSizeHoldsWholeColumnsAndAtMostTheRows) {
    struct Case {
        std::int32_t rows;
        int areaWidth, areaHeight;
        int width, height;
    } cases[] = {
        // Every column fits in half the width; 3 rows however tall the frame.
        {3, 1000, 800, 315, 114},
        {3, 1000, 3000, 315, 114},
        // Half of 200 holds the first two columns, of 100 only the first (at least one).
        {3, 200, 800, 155, 114},
        {3, 100, 800, 115, 114},
        // Half the height in whole rows.
        {1000, 1000, 800, 315, 450},
        // No rows yet: room for half the height, as for a long table.
        {0, 1000, 800, 315, 450},
    };
    for (const Case& c : cases) {
        Grid g(c.rows);
        int width = 0, height = 0;
        BrowserDefaultSize(&g.rec, c.areaWidth, c.areaHeight, 10, 30, 16, &width, &height);
        SCOPED_TRACE(testing::Message() << c.rows << " rows in " << c.areaWidth << " x " << c.areaHeight);
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
    }
}

TEST(BrowserLayout, ColumnDragLimitsAndResizeWidths) {
    Grid g(1000);
    BrowserComputeLayout(&g.rec, 0, 0, 400, 300, 0);
    BrowserBuildColumnEdges(&g.rec, 0);
    // Edges 24, 104, 144, 304: a column moves once the pointer passes the
    // place where its neighbour's far edge would stand.
    struct Case {
        std::int32_t column;
        int left, right;
    } cases[] = {{0, 24, 104}, {1, 64, 264}, {2, 144, 304}};
    for (const Case& c : cases) {
        int left = 0, right = 0;
        BrowserMoveLimits(&g.rec, c.column, 400, &left, &right);
        EXPECT_EQ(c.left, left) << c.column;
        EXPECT_EQ(c.right, right) << c.column;
    }
    // Resizing column 1 (left edge 104, 8 pixels a character).
    EXPECT_EQ(5, BrowserWidthAtX(&g.rec, 1, 104 + 8 + 5 * 8));
    EXPECT_EQ(0, BrowserWidthAtX(&g.rec, 1, 100));
    EXPECT_EQ(255, BrowserWidthAtX(&g.rec, 1, 104 + 8 * 300));
}

}  // namespace
