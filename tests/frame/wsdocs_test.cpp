// Workspace statements of the windows other than maps, written from their
// records.
#include "frame/wsdocs.h"

#include <gtest/gtest.h>

#include <string>

#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "frame/wssave.h"
#include "kestrel/runtext.h"
#include "kestrel/wsave.h"
#include "tables/opentables.h"
#include "tests/support/testsupport.h"

namespace {

// Gives each test an open table named Docs in a folder of its own, and starts it with the version
// mark reset, so that a mark read later comes from what the test itself wrote.
struct WsDocsTest : ::testing::Test {
    TableRec* table = nullptr;
    void SetUp() override {
        // Counts the setups of this run, so that no two tests create docs.tab in the same folder.
        static int round = 0;
        std::string dir = OrvTestFolder("wsdocs" + std::to_string(++round));
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Docs (Name Char(10), N Integer) File \"" + dir + "/docs.tab\"").c_str(), 0))
            << OrvTestQueuedIds();
        table = FindTableByName("Docs");
        ASSERT_NE(nullptr, table);
        WsResetVersion();
    }
    void TearDown() override {
        // Closing the table frees the name Docs for the next setup, and clearing the errors keeps
        // them out of its messages.
        ExecStatementText("Close All", 0);
        ErrClear();
    }
};

// The placement shared by the tests. Its fractions are exact in binary, so they appear in the text
// as 0.5 and 3.25 without rounding digits.
WsPlacement At(int state = 0) {
    WsPlacement p;
    p.left = 1;
    p.top = 0.5;
    p.width = 4;
    p.height = 3.25;
    p.sizeState = state;
    return p;
}

TEST_F(WsDocsTest, BrowsersOfAllColumnsAreOneLineAndOthersListTheirColumns) {
    WsBrowserRec b;
    b.table = table;
    b.placement = At();
    std::string out;
    ASSERT_TRUE(WsWriteBrowser(b, &out));
    EXPECT_EQ(out,
              "Browse * From Docs\n  Position (1,0.5) Units \"in\"\n  Width 4 Units \"in\" Height 3.25 Units "
              "\"in\" \n");
    // From here the column list is written out instead of the star.
    b.tableColumnsInOrder = false;
    // The title holds both a quote and a line break, the two characters that could break a
    // statement if copied as they are.
    b.columns = {{"N", ""}, {"Name", "Town \"name\"\nSet"}};
    b.firstRow = 7;
    b.gridOff = true;
    // Emptied before the next write, so that a match at offset 0 means the start of the new
    // statement.
    out.clear();
    ASSERT_TRUE(WsWriteBrowser(b, &out));
    EXPECT_EQ(out.find("Browse \n  N,\n  Name " + WsQuote("Town \"name\"\nSet") + " \nFrom Docs\n"), 0u)
        << out;
    EXPECT_NE(out.find("  Row 7 Column 0\n"), std::string::npos);
    EXPECT_NE(out.find("Set Browse Grid Off\n"), std::string::npos);
    EXPECT_EQ(out.find("\nSet\n"), std::string::npos) << out;
}

TEST_F(WsDocsTest, AMinimisedGraphSaysMin) {
    WsGraphRec g;
    g.table = table;
    g.expressions = {"Name", "N"};
    // State 1 adds Min at the end of the size clause; with the default 0 the browser text above
    // has no such word.
    g.placement = At(1);
    std::string out;
    ASSERT_TRUE(WsWriteGraph(g, &out));
    EXPECT_EQ(out,
              "Graph Name,\n  N \n  From Docs\n  Position (1,0.5) Units \"in\"\n"
              "  Width 4 Units \"in\" Height 3.25 Units \"in\" Min\n");
}

// The statement is built as a string in a variable, executed with Run Command and the variable
// then removed. The checks follow that order: Dim and assignment, the settings, Run Command,
// Undim.
TEST_F(WsDocsTest, ALayoutRunsItsSetStatementThroughAVariable) {
    WsLayoutRec l;
    l.placement = At();
    ASSERT_TRUE(GetCurrentCoordSys(&l.coordSys));
    l.ruler = true;
    l.frameContents = 1;
    // Kept as a factor but written as a percentage: 0.5 becomes Zoom 50.
    l.zoom = 0.5;
    l.centre = DPoint{4.25, 5.5};
    l.snapMode = true;
    l.threshold = 8;
    std::string out;
    ASSERT_TRUE(WsWriteLayout(l, &out)) << OrvTestQueuedIds();
    EXPECT_EQ(out.find("Layout\n  Position (1,0.5) Units \"in\"\n"), 0u) << out;
    EXPECT_NE(out.find("  Dim uniqueStringName As String\n  uniqueStringName = \"Set \" + SessionInfo(1)\n"),
              std::string::npos);
    EXPECT_NE(
        out.find("  Set Layout Ruler On Pagebreaks Off Frame Contents Active\n  Zoom 50 Center (4.25,5.5) "
                 "Extents To Fit\n  Set Window FrontWindow() Autoscroll On Snap Mode On Threshold 8\n"
                 "  Run Command uniqueStringName\n  Undim uniqueStringName\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(WsVersionMark(), 700);
}

TEST_F(WsDocsTest, ACustomLegendPlacesEveryFrameAndQuotesItsTexts) {
    WsCartographicLegendRec c;
    c.placement = At();
    c.title = "Legend \"A\"";
    c.orientation = -1;
    c.defaultBorder.pattern = 1;  // none: no border line
    WsLegendFrame f;
    f.layer = 2;
    f.placement = At();
    f.title = "Roads";
    WsLegendRow row;
    row.label = "major\nroads";
    row.kind = 2;
    f.rows.push_back(row);
    // The frame is copied twice, so its rows must be complete by now. Two equal frames show that
    // none is dropped as a duplicate.
    c.frames = {f, f};
    std::string out;
    ASSERT_TRUE(WsWriteCartographicLegend(c, 0, &out));
    EXPECT_EQ(out.find("Create Cartographic Legend\n  Position ("), 0u) << out;
    EXPECT_NE(out.find("  Window Title " + WsQuote("Legend \"A\"") + "\n  Custom\n  Style Size Small\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Default Frame Border"), std::string::npos);
    std::size_t frames = 0;
    // Each search starts one character after the last match, so the loop moves on and ends when no
    // frame is left.
    for (std::size_t at = out.find("  Frame From Layer 2    Position ("); at != std::string::npos;
         at = out.find("  Frame From Layer 2    Position (", at + 1))
        ++frames;
    EXPECT_EQ(frames, 2u) << out;
    // Row kind 2 gets a line pen as its symbol, and the line break in its label is quoted like
    // other texts.
    EXPECT_NE(out.find("      Text " + WsQuote("major\nroads") + " Line Pen ("), std::string::npos) << out;
    EXPECT_EQ(WsVersionMark(), 780);
}

// With 0 both legends are written, with 1 only docked ones, so a floating legend alone gives an
// empty text and still succeeds.
TEST_F(WsDocsTest, ThemeLegendsOfAWindowTextAreOnlyTheDockedOnes) {
    WsThemeLegendRec docked, floating;
    docked.docked = true;
    docked.placement = At();
    floating.placement = At();
    floating.shown = false;
    std::string full, single;
    ASSERT_TRUE(WsWriteCartLegends({docked, floating}, 0, &full));
    ASSERT_TRUE(WsWriteCartLegends({floating}, 1, &single));
    EXPECT_EQ(single, "");
    // The map or graph is stored in a variable before any legend is created, because FrontWindow()
    // could name the new legend afterwards.
    EXPECT_EQ(full.find("Dim _current_map_or_graph As Integer\n_current_map_or_graph = FrontWindow()\n"
                        "Set Next Document Parent WindowInfo(_current_map_or_graph,12) Style 1\n"),
              0u)
        << full;
    // The docked legend ends with Show and the floating one follows directly, so the order of the
    // list is kept. The variable is removed only after the last legend.
    EXPECT_NE(full.find("Show\nCreate Legend From Window"), std::string::npos) << full;
    EXPECT_NE(full.find("Height 3.25 Units \"in\" Hide\nUndim _current_map_or_graph\n"), std::string::npos)
        << full;
}

TEST_F(WsDocsTest, PrinterRedistricterExportAndDigitizerTexts) {
    WsPrinterRec p;
    p.hasPrinter = true;
    p.device = "Office \"2\"";
    p.orientation = 2;
    p.copies = 3;
    std::string out;
    ASSERT_TRUE(WsWritePrinter(p, &out));
    EXPECT_EQ(out, "Set Window FrontWindow() Printer\n Name " + WsQuote("Office \"2\"") +
                       " Orientation Landscape Copies 3\n");
    EXPECT_EQ(WsVersionMark(), 550);
    // Without a printer nothing is written, and that counts as success.
    WsPrinterRec none;
    out.clear();
    ASSERT_TRUE(WsWritePrinter(none, &out));
    EXPECT_EQ(out, "");

    WsRedistricterRec r;
    r.target = "Docs";
    r.column = "Name";
    // The codes become Count, Sum and Brush; only the sum names a column.
    r.statistics = {{1, ""}, {2, "N"}, {5, ""}};
    r.layer = 2;
    r.placement = At();
    r.shade = "Shade 2 With Name";
    r.legend = "Set Legend Layer 2";
    out.clear();
    ASSERT_TRUE(WsWriteRedistricter(r, &out));
    EXPECT_EQ(out.find("Create Redistricter Docs By Name With Count, Sum(N), Brush\n    Layer 2 \n"), 0u)
        << out;

    WsExportSettingsRec e;
    e.rasterRop = true;
    out.clear();
    // Drops the 550 left by the printer, so that the 700 below comes from the export statement.
    WsResetVersion();
    ASSERT_TRUE(WsWriteExportSettings(e, &out));
    EXPECT_EQ(out,
              "Set Window FrontWindow() Export\n TrueColor off Border off Dither halftone\n"
              " Transparency Raster rop Vector device\n");
    EXPECT_EQ(WsVersionMark(), 700);

    WsDigitizerRec d;
    out.clear();
    ASSERT_TRUE(WsWriteDigitizer(d, &out));
    EXPECT_EQ(out, "");
    // Each point pairs a map position with a tablet position and a label. A comma follows every
    // point but the last.
    d.points = {{DPoint{1.5, 2}, 100, 200, "a"}, {DPoint{3, 4.25}, 300, 400, "b\"c"}};
    // This clause is copied as it stands, while the units below are put in quotes by the writer.
    d.coordSysClause = "CoordSys Earth Projection 1, 104";
    d.units = "degree";
    d.mode = true;
    ASSERT_TRUE(WsWriteDigitizer(d, &out));
    EXPECT_EQ(out, "Set Digitizer\n  (1.5,2) (100,200) Label \"a\",\n  (3,4.25) (300,400) Label " +
                       WsQuote("b\"c") +
                       "\n  CoordSys Earth Projection 1, 104\n  Units \"degree\"\n  Width 0 Height 0\n"
                       "  Resolution 0, 0\n  Button 0, 0\n  Mode On\n");
}

}  // namespace
