// The floating windows over maps and tables made here: the theme legend's
// layout arithmetic (content size, placements, the layer at a point) and its
// pixels for each theme kind; the statistics window's sums applied row by
// row against a full recomputation after every kind of selection change; the
// Info window's record mode (lines, edit boxes, scrolling, focus wrap, edits
// written into the row) and list mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "docwins/legendwin.h"
#include "docwins/specialwins.h"
#include "docwins/statswin.h"
#include "draw/text.h"
#include "frame/dispatch.h"
#include "frame/editctl.h"
#include "frame/floatwin.h"
#include "frame/placement.h"
#include "frame/winids.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "frame/winstmts.h"
#include "frame/winwrap.h"
#include "geometry/idset.h"
#include "kestrel/runstate.h"
#include "maptools/infowin.h"
#include "maptools/toolpick.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "mapwin/themelegend.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/support/testsupport.h"
#include "themes/theme.h"

namespace {

bool FloatRun(const std::string& text) {
    ErrClear();
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

struct FloatPixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    long Count(std::uint32_t rgb, int tolerance = 24) const {
        long n = 0;
        for (std::uint32_t c : px) {
            const int dr = static_cast<int>((c >> 16) & 0xFF) - static_cast<int>((rgb >> 16) & 0xFF);
            const int dg = static_cast<int>((c >> 8) & 0xFF) - static_cast<int>((rgb >> 8) & 0xFF);
            const int db = static_cast<int>(c & 0xFF) - static_cast<int>(rgb & 0xFF);
            if (std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance) ++n;
        }
        return n;
    }
};

FloatPixels FloatShot(PwlWindow* w) {
    WinUpdateNow(w);
    MapSysProcessPending();
    FloatPixels p;
    EXPECT_TRUE(MapSysScreenPixels(w, &p.w, &p.h, &p.px));
    return p;
}

// The map windows, the three floating windows and their wiring, for one test.
struct FloatWinsTest : ::testing::Test {
    static int round;
    std::string name;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        // Statements find windows by their names and the front window as the program's do.
        FrameLanguageHooksInstall();
        WinStmtsInstall(1);
        MapWinStart();
        SpecialWinsStart();
        ASSERT_NE(InfoWinCreate(nullptr), nullptr);
        ASSERT_NE(LegendWinCreate(nullptr), nullptr);
        ASSERT_NE(StatsWinCreate(nullptr), nullptr);
        name = "Fw" + std::to_string(++round);
    }
    void TearDown() override {
        SelectionClear(nullptr);
        FloatRun("Close All");
        for (PwlWindow* w : {InfoWindow(), LegendWinFloating(), StatsWinWindow()})
            if (w) CloseDocumentWindow(w);
        SpecialWinsStop();
        MapWinStop();
        WinStmtsInstall(0);
        FrameLanguageHooksRemove();
        ErrClear();
    }
    // Four squares with A 1, 5, 20, 40 and B 3, 2, 1, 4, in a map.
    std::string Squares() const {
        std::string s = "Create Table " + name + " (Name Char(8), A Float, B Integer) File \"" + name +
                        ".tab\"\nCreate Map For " + name +
                        " CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\nDim o As Object\n";
        const int a[4] = {1, 5, 20, 40}, b[4] = {3, 2, 1, 4};
        for (int i = 0; i < 4; ++i) {
            const int x = 5 + 25 * i;
            s += "Create Region Into Variable o 1 4 (" + std::to_string(x) + ", 30) (" +
                 std::to_string(x + 20) + ", 30) (" + std::to_string(x + 20) + ", 50) (" + std::to_string(x) +
                 ", 50)\n";
            s += "Insert Into " + name + " (Name, A, B, Obj) Values (\"s" + std::to_string(i) + "\", " +
                 std::to_string(a[i]) + ", " + std::to_string(b[i]) + ", o)\n";
        }
        return s + "Commit Table " + name + "\nMap From " + name + "\n";
    }
    TableRec* Table() const {
        TableRec* t = nullptr;
        FindTableByName(name.c_str(), nullptr, &t);
        return t;
    }
};
int FloatWinsTest::round = 0;

// The no-legend text in the window font: its width and line height.
void NoneTextSize(PwlWindow* w, std::int32_t* width, std::int32_t* height) {
    FontStyle f{};
    FontWindowDefault(&f);
    FontSelect(w, &f);
    std::int32_t l = 0, a = 0, d = 0;
    DrawFontMetrics(w, &l, &a, &d);
    const char* text = LoadResString(kStrLegendNoneShown);
    *width = DrawTextWidth(w, text, static_cast<std::int32_t>(std::strlen(text)));
    *height = l + a + d;
}

std::int16_t LegendHeightOf(PwlWindow* w, const ThemeRec* theme) {
    ThmLegendTheme t{};
    ThmLegendEntry* entries = nullptr;
    EXPECT_TRUE(ThmLegendThemeFromTheme(theme, &t, &entries));
    std::int16_t size[2] = {};
    ThmLegendColumns c{};
    std::int32_t width = 0;
    ThmLegendLayout(w, &t, size, &c, &width, 1.0);
    std::free(entries);
    return size[0];
}

TEST_F(FloatWinsTest, LegendLayoutStacksTheShownThemesAndFindsTheirLayers) {
    PwlWindow* legend = LegendWinFloating();
    LegendWinRecord* rec = LegendWinFloatingRecord();
    // Without a source: the no-legend text, 8 pixels wider and higher.
    LegendWinLayout(legend, rec);
    std::int32_t tw = 0, th = 0;
    NoneTextSize(legend, &tw, &th);
    EXPECT_EQ(rec->scroll.contentWidth, tw + 8);
    EXPECT_EQ(rec->scroll.contentHeight, th + 8);
    EXPECT_EQ(rec->legendCount, 0);
    EXPECT_EQ(LegendWinLayerAt(rec, 10), nullptr);

    ASSERT_TRUE(FloatRun(Squares() +
                         "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, "
                         "16711680, 16777215)\n"
                         "Shade 2 With Name Values \"s0\" Brush (2, 65280, 16777215), \"s3\" Brush (2, "
                         "65535, 16777215)\n"))
        << OrvTestQueuedIds();
    PwlWindow* map = MapWinLastWindow();
    MapWinRec* m = MapWinFromWindow(map);
    ASSERT_NE(m, nullptr);
    // The map that opened and was shaded is the window's source.
    EXPECT_EQ(rec->source, map);
    ASSERT_EQ(rec->legendCount, 2);
    std::vector<LayerRec*> themed;
    for (LayerRec* l = m->content->layers.first; l; l = l->next)
        if (l->theme) themed.push_back(l);
    ASSERT_EQ(themed.size(), 2u);
    const std::int32_t top = PointsToPixelsY(4);
    const std::int16_t h1 = LegendHeightOf(legend, themed[0]->theme),
                       h2 = LegendHeightOf(legend, themed[1]->theme);
    EXPECT_EQ(rec->placements[0].bottom, top + h1);
    EXPECT_EQ(rec->placements[1].bottom, top + h1 + h2);
    EXPECT_EQ(rec->scroll.contentHeight, top + h1 + h2);
    EXPECT_EQ(LegendWinLayerAt(rec, top + 1), themed[0]);
    EXPECT_EQ(LegendWinLayerAt(rec, top + h1 + 1), themed[1]);
    EXPECT_EQ(LegendWinLayerAt(rec, 30000), themed[1]);  // below them all: the last

    // A legend switched off has no place.
    ASSERT_TRUE(FloatRun("Set Legend Layer 1 Display Off\n")) << OrvTestQueuedIds();
    EXPECT_EQ(rec->legendCount, 1);
    EXPECT_EQ(rec->scroll.contentHeight, top + h2);
}

TEST_F(FloatWinsTest, LegendPixelsForEachThemeKind) {
    const struct {
        const char* shade;
        std::vector<std::uint32_t> colours;
    } kinds[] = {
        {"Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)",
         {0x0000FF, 0xFF0000}},
        {"Shade 1 With Name Values \"s0\" Brush (2, 65280, 16777215), \"s3\" Brush (2, 16711935, 16777215)",
         {0x00FF00, 0xFF00FF}},
        {"Shade 1 With A Graduated 0.0:0 40:24 Symbol (34, 255, 24) Vary Size By \"SQRT\"", {0x0000FF}},
        {"Shade 1 With A, B Pie Angle 90 Max Size 0.5 Units \"in\" At Value 45 Vary Size By \"CONST\" Style "
         "Brush (2, 255, 16777215), Brush (2, 65280, 16777215)",
         {0x0000FF, 0x00FF00}},
        {"Shade 1 With A, B Bar Max Size 0.5 Units \"in\" At Value 40 Vary Size By \"CONST\" Width 0.2 Units "
         "\"in\" Style Brush (2, 255, 16777215), Brush (2, 65280, 16777215)",
         {0x0000FF, 0x00FF00}},
        {"Shade 1 With A Density 1 Square Width 4 Color 16711680", {0xFF0000}},
    };
    PwlWindow* legend = LegendWinFloating();
    LegendWinRecord* rec = LegendWinFloatingRecord();
    FloatWinShow(legend, 1, nullptr);
    ASSERT_TRUE(FloatRun(Squares() + "Set Window Legend Width 3 Units \"in\" Height 4 Units \"in\"\n"))
        << OrvTestQueuedIds();
    std::vector<PwlWindow*> maps;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.shade);
        // Each kind on a map of its own: the legend follows the map that opened last.
        if (!maps.empty()) {
            ASSERT_TRUE(FloatRun("Map From " + name + "\n")) << OrvTestQueuedIds();
        }
        maps.push_back(MapWinLastWindow());
        ASSERT_TRUE(FloatRun(std::string(k.shade) + "\n")) << OrvTestQueuedIds();
        EXPECT_EQ(rec->source, maps.back());
        FloatPixels p = FloatShot(legend);
        ASSERT_GT(p.w, 0);
        for (std::uint32_t c : k.colours) EXPECT_GT(p.Count(c), 8) << std::hex << c;
        EXPECT_GT(p.Count(0x000000, 90), 20) << "no text";
    }
    // Its legend switched off, the map shows none: the window says so.
    ASSERT_TRUE(FloatRun("Set Legend Layer 1 Display Off\n")) << OrvTestQueuedIds();
    EXPECT_EQ(LegendWinFloatingRecord()->legendCount, 0);
    FloatPixels none = FloatShot(legend);
    EXPECT_EQ(none.Count(0x0000FF) + none.Count(0xFF0000), 0);
    EXPECT_GT(none.Count(0x000000, 90), 20) << "no text";
    // With the last map closed, the floating legend goes out of sight.
    for (PwlWindow* m : maps) CloseDocumentWindow(m);
    EXPECT_FALSE(FloatWinIsShown(legend));
}

// Create Legend: a window bound to the map, hidden or shown, free or inside
// the map (sized to its content, framed, kept within the map), following the
// map's themes and closing with it; a word other than Window after From, and
// a window that is no map, are refused.
TEST_F(FloatWinsTest, LegendsMadeForAMapFollowItSitInsideItAndCloseWithIt) {
    ASSERT_TRUE(FloatRun(Squares() +
                         "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, "
                         "16711680, 16777215)\n"
                         "Create Legend From Window FrontWindow() Hide\n"))
        << OrvTestQueuedIds();
    PwlWindow* map = MapWinLastWindow();
    PwlWindow* made[4] = {};
    ASSERT_EQ(LegendWinsOfSource(map, made, 4), 1);
    PwlWindow* free = made[0];
    LegendWinRecord* freeRec = LegendWinRecordOf(free);
    ASSERT_NE(freeRec, nullptr);
    EXPECT_EQ(freeRec->source, map);
    EXPECT_EQ(freeRec->attached, 0);
    EXPECT_EQ(freeRec->legendCount, 1);
    EXPECT_FALSE(FloatWinIsShown(free));
    EXPECT_EQ(pwl_win_get_parent(free), pwl_win_get_parent(map));
    char want[100], title[100];
    WinGetTitle(kWinKindLegend, map, want, sizeof want);
    pwl_win_get_title(free, title, sizeof title);
    EXPECT_STREQ(title, want);

    ASSERT_TRUE(FloatRun("Set Next Document Parent WindowInfo(FrontWindow(), 12) Style 1\nCreate Legend\n"))
        << OrvTestQueuedIds();
    ASSERT_EQ(LegendWinsOfSource(map, made, 4), 2);
    PwlWindow* inside = made[1];
    LegendWinRecord* rec = LegendWinRecordOf(inside);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->attached, 1);
    EXPECT_EQ(pwl_win_get_parent(inside), map);
    EXPECT_TRUE(FloatWinIsShown(inside));
    EXPECT_EQ(GetLayerAttr10051(), 0) << "the parent was for one document";
    PwlRect placed{};
    pwl_win_get_placed_client_rect(inside, &placed);
    EXPECT_EQ(placed.right - placed.left, rec->scroll.contentWidth);
    EXPECT_EQ(placed.bottom - placed.top, rec->scroll.contentHeight);
    FloatPixels p = FloatShot(inside);
    ASSERT_GT(p.w, 0);
    EXPECT_GT(p.Count(0x0000FF), 8);
    EXPECT_GT(p.Count(0xFF0000), 8);
    // The frame: the corner and the edges' middles are black.
    for (int at : {0, p.w / 2}) EXPECT_LT(p.px[static_cast<std::size_t>(at)] & 0xFFFFFF, 0x303030u) << at;
    EXPECT_LT(p.px[static_cast<std::size_t>((p.h / 2) * p.w)] & 0xFFFFFF, 0x303030u);

    // Another theme: both bound windows lay out again, the inner one grows with it.
    const std::int16_t before = rec->scroll.contentHeight;
    ASSERT_TRUE(FloatRun("Shade 1 With Name Values \"s0\" Brush (2, 65280, 16777215)\n"))
        << OrvTestQueuedIds();
    EXPECT_EQ(freeRec->legendCount, 2);
    EXPECT_EQ(rec->legendCount, 2);
    EXPECT_GT(rec->scroll.contentHeight, before);
    pwl_win_get_placed_client_rect(inside, &placed);
    EXPECT_EQ(placed.bottom - placed.top, rec->scroll.contentHeight);

    // Kept inside the map: pushed back over the bottom right, a larger one cut at the map's edges.
    PwlRect area{};
    pwl_win_get_client_rect(map, &area);
    const std::int16_t H = area.bottom, W = area.right;
    const auto R = [](int t, int l, int b, int r) {
        return PwlRect{static_cast<std::int16_t>(t), static_cast<std::int16_t>(l),
                       static_cast<std::int16_t>(b), static_cast<std::int16_t>(r)};
    };
    const struct {
        PwlRect in, out;
        Flag16 moved;
    } clamps[] = {
        {R(10, 20, 60, 120), R(10, 20, 60, 120), 0},
        {R(H - 10, W - 10, H + 40, W + 90), R(H - 50, W - 100, H, W), 1},
        {R(-30, -40, 20, 60), R(0, 0, 50, 100), 1},
        {R(-5, -5, H + 100, W + 100), R(0, 0, H, W), 1},
    };
    for (const auto& c : clamps) {
        PwlRect r = c.in;
        EXPECT_EQ(LegendWinClampToParent(inside, &r), c.moved) << c.in.top << "," << c.in.left;
        EXPECT_TRUE(r.top == c.out.top && r.left == c.out.left && r.bottom == c.out.bottom &&
                    r.right == c.out.right)
            << c.in.top << "," << c.in.left << " -> " << r.top << "," << r.left << "," << r.bottom << ","
            << r.right;
    }

    // At the map's bottom right, then the map made smaller: the legend is pushed back inside.
    const std::int16_t lh = placed.bottom - placed.top, lw = placed.right - placed.left;
    const PwlRect corner{static_cast<std::int16_t>(H - lh), static_cast<std::int16_t>(W - lw), H, W};
    pwl_win_move(inside, &corner);
    ASSERT_TRUE(FloatRun("Set Window " + std::to_string(map->serial) +
                         " Width 3 Units \"in\" Height 2 Units \"in\"\n"))
        << OrvTestQueuedIds();
    PwlRect smaller{};
    pwl_win_get_client_rect(map, &smaller);
    ASSERT_LT(smaller.bottom, H);
    pwl_win_get_placed_client_rect(inside, &placed);
    EXPECT_LE(placed.bottom, smaller.bottom);
    EXPECT_LE(placed.right, smaller.right);
    EXPECT_EQ(placed.bottom - placed.top, lh);
    EXPECT_EQ(placed.right - placed.left, lw);

    // Refused: From without Window, a window that is no map.
    QueuedErrors queued;
    EXPECT_FALSE(FloatRun("Create Legend From Table " + name + "\n"));
    EXPECT_EQ(OrvTestQueuedIds(), "301");
    EXPECT_FALSE(FloatRun("Create Legend From Window 1009\n"));
    EXPECT_EQ(OrvTestQueuedIds(), "313");
    EXPECT_FALSE(FloatRun("Create Legend Hide Now\n"));
    EXPECT_EQ(OrvTestQueuedIds(), "301");
    EXPECT_EQ(LegendWinsOfSource(map, made, 4), 2);

    // A double-click on a legend of a map without themes says there is nothing
    // to modify; once the window is read-only it says nothing.
    ASSERT_TRUE(FloatRun("Map From " + name + "\nCreate Legend\n")) << OrvTestQueuedIds();
    PwlWindow* plain = MapWinLastWindow();
    ASSERT_EQ(LegendWinsOfSource(plain, made, 4), 1);
    PwlWindow* empty = made[0];
    EXPECT_EQ(LegendWinRecordOf(empty)->legendCount, 0);
    PwlEvent dbl{};
    dbl.kind = kPwlEvMouseDouble;
    dbl.mouse.v = dbl.mouse.h = 10;
    FrameBoxLogReset();
    DispatchWindowEvent(empty, &dbl);
    EXPECT_EQ(FrameBoxLog()->count, 1);
    EXPECT_NE(std::strstr(FrameBoxLog()->lastText, LoadResString(kMsgLegendNothingToModify)), nullptr)
        << FrameBoxLog()->lastText;
    ASSERT_TRUE(FloatRun("Set Window " + std::to_string(empty->serial) + " ReadOnly\n"))
        << OrvTestQueuedIds();
    DispatchWindowEvent(empty, &dbl);
    DispatchWindowEvent(inside, &dbl);  // legends shown: no complaint
    EXPECT_EQ(FrameBoxLog()->count, 1);
    CloseDocumentWindow(plain);
    EXPECT_FALSE(WinIsRegistered(empty));

    // Closing one made by Create Legend closes it; the floating one only hides.
    FloatWinShow(LegendWinFloating(), 1, nullptr);
    EXPECT_TRUE(SpecialWindowRequest(kWinKindLegend, LegendWinFloating(), 0));
    EXPECT_TRUE(WinIsRegistered(LegendWinFloating()));
    EXPECT_FALSE(FloatWinIsShown(LegendWinFloating()));
    EXPECT_TRUE(SpecialWindowRequest(kWinKindLegend, free, 0));
    EXPECT_FALSE(WinIsRegistered(free));
    EXPECT_EQ(LegendWinsOfSource(map, made, 4), 1);
    // The statements' "Legend" is the floating window still.
    EXPECT_EQ(WinLastOfKind(kWinKindLegend), LegendWinFloating());

    // The map goes: the one inside goes with it.
    CloseDocumentWindow(map);
    EXPECT_EQ(LegendWinsOfSource(map, made, 4), 0);
    EXPECT_FALSE(WinIsRegistered(free));
    EXPECT_FALSE(WinIsRegistered(inside));
    QueuedErrors again;  // the box shown above ended the first
    EXPECT_FALSE(FloatRun("Create Legend\n")) << "no map left";
    EXPECT_EQ(OrvTestQueuedIds(), "313");
}

// The figures of a record, compared with a full pass over the same selection.
void ExpectSameFigures(const StatsWinRecord& now, const char* step) {
    StatsWinRecord fresh;
    fresh.font = now.font;
    StatsWinRecompute(&fresh, nullptr);
    SCOPED_TRACE(step);
    ASSERT_EQ(now.table, fresh.table);
    EXPECT_EQ(now.selectedRows, fresh.selectedRows);
    ASSERT_EQ(now.sums.size(), fresh.sums.size());
    for (std::size_t i = 0; i < now.sums.size(); ++i) {
        EXPECT_NEAR(now.sums[i], fresh.sums[i], 1e-9 * (1 + std::fabs(fresh.sums[i])));
        EXPECT_EQ(now.counts[i], fresh.counts[i]);
    }
}

TEST_F(FloatWinsTest, StatisticsApplyEachSelectionChangeAsAFullPassWould) {
    std::string make =
        "Create Table " + name + " (K Integer, V Float, W SmallInt, T Char(4)) File \"" + name + ".tab\"\n";
    std::mt19937 random(7);
    for (int i = 1; i <= 60; ++i)
        make += "Insert Into " + name + " (K, V, W, T) Values (" + std::to_string(i) + ", " +
                std::to_string(static_cast<double>(random() % 10000) / 7.0) + ", " +
                std::to_string(random() % 300) + ", \"t\")\n";
    ASSERT_TRUE(FloatRun(make + "Commit Table " + name + "\n")) << OrvTestQueuedIds();
    PwlWindow* w = StatsWinWindow();
    StatsWinRecord* rec = StatsWinRecordOf();
    FloatWinShow(w, 1, nullptr);
    char message[120];
    ASSERT_TRUE(StatsWinMessage(rec, message, sizeof message));
    EXPECT_STREQ(message, LoadResString(kStrStatsNoSelection));

    TableRec* t = Table();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(FloatRun("Select * From " + name + " Where K <= 20 Into Sel" + name + " NoSelect\n"))
        << OrvTestQueuedIds();
    // Row by row, added and removed.
    for (int row : {3, 7, 11, 3, 40, 7, 55}) {
        const int mode = SelectionHasRow(t, row) ? 0 : 1;
        SelectionUpdate(t, nullptr, row, nullptr, mode, 0);
        ExpectSameFigures(*rec, ("row " + std::to_string(row)).c_str());
    }
    EXPECT_EQ(rec->columns.size(), 3u) << "K, V and W are numbers, T is not";
    // A set of rows at once, added then removed.
    IdSet ids = nullptr;
    ASSERT_TRUE(IdSetCreate(&ids));
    for (int i = 20; i <= 35; ++i) IdSetAdd(&ids, i);
    SelectionUpdate(t, nullptr, 0, &ids, 1, 0);
    ExpectSameFigures(*rec, "a set added");
    SelectionUpdate(t, nullptr, 0, &ids, 0, 0);
    ExpectSameFigures(*rec, "a set removed");
    FreeHandle(&ids);
    // The selection replaced by a query, and emptied.
    ASSERT_TRUE(FloatRun("Select * From " + name + " Where W > 150\n")) << OrvTestQueuedIds();
    ExpectSameFigures(*rec, "replaced");
    EXPECT_GT(rec->selectedRows, 0);
    // Emptied: every row taken off again, and the window says nothing is selected.
    SelectionClear(nullptr);
    EXPECT_EQ(rec->selectedRows, 0);
    for (std::size_t i = 0; i < rec->counts.size(); ++i) {
        EXPECT_EQ(rec->counts[i], 0);
        EXPECT_NEAR(rec->sums[i], 0, 1e-6);
    }
    EXPECT_TRUE(StatsWinMessage(rec, message, sizeof message));
    EXPECT_STREQ(message, LoadResString(kStrStatsNoSelection));
}

TEST_F(FloatWinsTest, StatisticsOfATableWithoutNumbersSayWhatIsSelected) {
    ASSERT_TRUE(FloatRun("Create Table " + name + " (T Char(4)) File \"" + name + ".tab\"\nInsert Into " +
                         name + " (T) Values (\"a\")\nInsert Into " + name +
                         " (T) Values (\"b\")\nCommit Table " + name + "\n"))
        << OrvTestQueuedIds();
    StatsWinRecord* rec = StatsWinRecordOf();
    FloatWinShow(StatsWinWindow(), 1, nullptr);
    TableRec* t = Table();
    SelectionUpdate(t, nullptr, 1, nullptr, 1, 1);
    char message[120];
    ASSERT_TRUE(StatsWinMessage(rec, message, sizeof message));
    char shown[64];
    SelectionDisplayName(shown, sizeof shown);
    EXPECT_EQ(std::string(message), MessageFill(LoadResString(kStrStatsRowNoNumbers), {shown}));
    SelectionUpdate(t, nullptr, 2, nullptr, 1, 0);
    ASSERT_TRUE(StatsWinMessage(rec, message, sizeof message));
    EXPECT_EQ(std::string(message), MessageFill(LoadResString(kStrStatsRowsNoNumbers), {shown, "2"}));
}

TEST_F(FloatWinsTest, InfoRecordModeScrollsItsColumnsWrapsTheFocusAndWritesEdits) {
    std::string make = "Create Table " + name + " (";
    for (int c = 1; c <= 45; ++c) make += (c > 1 ? ", C" : "C") + std::to_string(c) + " Integer";
    make += ") File \"" + name + ".tab\"\nInsert Into " + name +
            " (C1, C45) Values (11, 4545)\nCommit Table " + name + "\n";
    ASSERT_TRUE(FloatRun(make)) << OrvTestQueuedIds();
    TableRec* t = Table();
    InfoWinRec* rec = InfoWinRecord();
    PwlWindow* w = InfoWindow();
    ASSERT_TRUE(InfoWinSetRows(t, 1, 1, 0));
    ASSERT_TRUE(rec->shown);
    EXPECT_FALSE(rec->listMode);
    EXPECT_GT(rec->lines, 0);
    EXPECT_LE(rec->lines, kInfoWinMaxLines);
    char text[64];
    ASSERT_TRUE(InfoWinValueText(rec, 0, text, sizeof text));
    EXPECT_STREQ(text, "11");
    for (int n = 0; n < rec->lines; ++n) EXPECT_NE(rec->slots[n].control, nullptr) << n;

    // Tab on the last column wraps to the first, and the lines scroll back to the top.
    InfoWinScrollTo(45 - rec->lines, rec, 0);
    EXPECT_EQ(rec->firstColumn + rec->lines, 45);
    rec->focusedLine = rec->lines - 1;
    InfoWinMoveFocus(1, rec);
    EXPECT_EQ(rec->firstColumn, 0);
    EXPECT_EQ(rec->focusedLine, 0);
    // Shift+Tab from the first column wraps to the last one, scrolled so that it is the last line.
    InfoWinMoveFocus(-1, rec);
    EXPECT_EQ(rec->firstColumn + rec->focusedLine, 44);
    EXPECT_EQ(rec->focusedLine, rec->lines - 1);

    // A value typed into the last column's box is written into the row.
    EditSetLongText(rec->slots[rec->focusedLine].control, "99");
    InfoWinNoteEdit(rec);
    EXPECT_TRUE(rec->undoOffered);
    EXPECT_TRUE(InfoWinCommitEdits(rec));
    EXPECT_FALSE(rec->undoOffered);
    ASSERT_TRUE(AcquireTable(t));
    ASSERT_TRUE(FetchRow(t, kFetchRow, 1, nullptr, nullptr, nullptr));
    double v = 0;
    EXPECT_TRUE(QueryColumnEvalDouble(&TableColumns(t)[44], &v));
    ReleaseTable(t);
    EXPECT_EQ(v, 99);
    // Typing undone before it is written leaves the row as it is.
    EditSetLongText(rec->slots[rec->focusedLine].control, "123");
    EXPECT_TRUE(InfoWinUndoTyping());
    ASSERT_TRUE(InfoWinValueText(rec, 44, text, sizeof text));
    EXPECT_STREQ(text, "99");
    char box[64] = {};
    CtlGetText(rec->slots[rec->focusedLine].control, box, sizeof box);
    EXPECT_STREQ(box, "99");
    (void)w;
}

TEST_F(FloatWinsTest, InfoShowsNoEditBoxesWhereTheRowCannotBeEdited) {
    ASSERT_TRUE(FloatRun(Squares() + "Select Name, A + B From " + name + " Into Calc" + name + " NoSelect\n"))
        << OrvTestQueuedIds();
    TableRec* calc = nullptr;
    FindTableByName(("Calc" + name).c_str(), nullptr, &calc);
    ASSERT_NE(calc, nullptr);
    InfoWinRec* rec = InfoWinRecord();
    ASSERT_TRUE(InfoWinSetRows(calc, 2, 1, 0));
    ASSERT_GE(rec->lines, 2);
    // The computed column has no box; the Info window read-only by statement has none at all.
    EXPECT_EQ(rec->slots[1].control, nullptr);
    ASSERT_TRUE(FloatRun("Set Window Info ReadOnly\n")) << OrvTestQueuedIds();
    ASSERT_TRUE(InfoWinSetRows(Table(), 1, 1, 0));
    for (int n = 0; n < rec->lines; ++n) EXPECT_EQ(rec->slots[n].control, nullptr) << n;
    ASSERT_TRUE(FloatRun("Set Window Info Default Access\n")) << OrvTestQueuedIds();
    ASSERT_TRUE(InfoWinSetRows(Table(), 2, 1, 0));
    EXPECT_NE(rec->slots[0].control, nullptr);
}

TEST_F(FloatWinsTest, InfoListsTheHitsOfEachLayerAndShowsAChosenOne) {
    ASSERT_TRUE(FloatRun(Squares() + "Add Map Layer " + name + "\n")) << OrvTestQueuedIds();
    PwlWindow* map = MapWinLastWindow();
    MapWinRec* m = MapWinFromWindow(map);
    ASSERT_NE(m, nullptr);
    LayerRec* first = m->content->layers.first;
    ASSERT_NE(first, nullptr);
    LayerRec* second = first->next ? first->next : first;
    // Three hits: two of one layer, then one of another.
    std::vector<ToolHit> hits = {
        {1, first, Table(), 3, 0}, {2, first, Table(), 3, 0}, {4, second, Table(), 3, 0}};
    InfoWinShowHits(map, hits);
    InfoWinRec* rec = InfoWinRecord();
    ASSERT_TRUE(rec->listMode);
    EXPECT_EQ(rec->hits.size(), 3u);
    EXPECT_EQ(rec->hitLayers, second == first ? 1 : 2);
    EXPECT_STREQ(rec->hits[2].value, "s3");
    // The third hit's row, with the list kept for the buttons.
    rec->currentHit = 2;
    ASSERT_TRUE(InfoWinSetRows(Table(), 4, 1, 1));
    EXPECT_FALSE(rec->listMode);
    EXPECT_EQ(rec->hits.size(), 3u);
    // Closing the map the hits came from empties the list.
    CloseDocumentWindow(map);
    EXPECT_TRUE(rec->hits.empty());
    // One hit shows its row at once.
    ASSERT_TRUE(FloatRun("Map From " + name + "\n")) << OrvTestQueuedIds();
    map = MapWinLastWindow();
    InfoWinShowHits(map, {{3, MapWinFromWindow(map)->content->layers.first, Table(), 3, 0}});
    EXPECT_FALSE(rec->listMode);
    EXPECT_EQ(rec->source, Table());
    EXPECT_EQ(rec->row, 3);
}

}  // namespace
