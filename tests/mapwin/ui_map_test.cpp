// The interactive half of map windows over small tables made here: events
// through the window layer's dispatch, menu and tool states, the search at a
// point, layer lists, status texts, options and units, the ruler, reshape
// handles and the drawing recording file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "coordsys/xform.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "kestrel/runstate.h"
#include "mapwin/hooks.h"
#include "mapwin/labellists.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapcmds.h"
#include "mapwin/mapevents.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mapoptions.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/maprecord.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "mapwin/ruler.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowedit.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/mapwin/ui_map_testwin.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"
#include "winkinds/winkind.h"

namespace {

// What the hooks saw.
struct Seen {
    // The mouse and key fields count calls, while tool, digitizerMode and digitizerActive are the
    // state that the hooks report back. A test can therefore set them to steer the map as well as
    // read them to see what the map did.
    int mouse = 0, keys = 0, tool = 0, digitizerMode = 0, labels = 0;
    bool digitizerActive = false;
};
// The hook lambdas capture nothing, so what they see and answer has to live in a global. SetUp and
// TearDown both reset it, which keeps one test's counts out of the next.
Seen gSeen;

std::string PaneText(int pane) {
    return UiTestPaneText(pane);
}

// The selection a test makes: one row of a table (a point, line or region:
// it can be reshaped), two rows (it cannot), or none.
void Select(TableRec* table, bool editable) {
    // Clearing first means the result does not depend on an earlier selection, and a null table
    // simply leaves nothing selected.
    SelectionClear(nullptr);
    if (!table) return;
    // The editable argument only decides whether row 2 joins row 1. It does not touch
    // kLayerEditable, so a test that wants to reshape through the normal path must also set that
    // flag on the layer.
    SelectionUpdate(table, nullptr, 1, nullptr, 1, 0);
    if (!editable) SelectionUpdate(table, nullptr, 2, nullptr, 1, 0);
}

// Hooks that are not assigned here stay null because the record is value-initialised. Tests change
// the answers through gSeen and leave the installed hooks alone.
void InstallHooks() {
    MapWinHooks h{};
    h.toolCurrent = [] { return gSeen.tool; };
    h.toolSelect = [](int tool) { gSeen.tool = tool; };
    h.toolMouseEvent = [](PwlWindow*, PwlEvent*) { ++gSeen.mouse; };
    // The count goes up before the answer is worked out, so keys the tool refuses are counted too.
    // A refused key is free to go on to the map's own handling, which the hot key test depends on.
    h.toolKeyEvent = [](PwlWindow*, PwlEvent* e) -> Flag16 {
        ++gSeen.keys;
        return MapUiEventKey(e) == 'x';  // the tool takes x only
    };
    h.digitizerActive = []() -> Flag16 { return gSeen.digitizerActive; };
    h.digitizerModeIsOn = []() -> Flag16 { return gSeen.digitizerMode; };
    h.digitizerModeSet = [](int on) { gSeen.digitizerMode = on; };
    MapWinSetHooks(&h);
}

// Each test gets one map window over three small tables: points at layer index 0, a line at 1 and
// a region at 2. The three overlap at (100, 100), so a single place can exercise the layer order,
// while (300, 300) holds a point alone.
struct MapUi : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    // The round number ends each table, file and variable name, so one test never meets the names
    // of another. It comes from a static counter because the fixture object is made anew for each
    // test.
    std::string n;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        ASSERT_TRUE(UiTestStatusBarMake());
        MapWinStart();
        MapUiStart();
        ErrClear();
        gSeen = Seen{};
        InstallHooks();
        static int round = 0;
        n = std::to_string(++round);
        std::string cs = " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
        std::string text =
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\nDim uo" + n + " As Object\n";
        for (const char* t : {"Pts", "Lns", "Rgn"})
            text += std::string("Create Table ") + t + n + " (Name Char(10)) File \"" + t + n + ".tab\"\n" +
                    "Create Map For " + t + n + cs;
        // Rows 1 and 3 share both name and symbol, and row 2 differs in both. The recording test
        // relies on this: three points must give two style records and two names.
        text += "Create Point Into Variable uo" + n + " (100, 100) Symbol (35, 255, 12)\n";
        text += "Insert Into Pts" + n + " (Name, Obj) Values (\"a\", uo" + n + ")\n";
        text += "Create Point Into Variable uo" + n + " (300, 300) Symbol (35, 16711680, 12)\n";
        text += "Insert Into Pts" + n + " (Name, Obj) Values (\"b\", uo" + n + ")\n";
        text += "Create Point Into Variable uo" + n + " (120, 300) Symbol (35, 255, 12)\n";
        text += "Insert Into Pts" + n + " (Name, Obj) Values (\"a\", uo" + n + ")\n";
        // The line runs from x 50 to 150 at y 100, straight through the first point, and the
        // region below is a square from 80 to 120 around it. Moving any of them breaks the search
        // tests.
        text += "Insert Into Lns" + n + " (Name, Obj) Values (\"l\", CreateLine(50, 100, 150, 100))\n";
        text += "Create Region Into Variable uo" + n + " 1 4 (80, 80) (120, 80) (120, 120) (80, 120)\n";
        text += "Insert Into Rgn" + n + " (Name, Obj) Values (\"r\", uo" + n + ")\n";
        // The order of this statement fixes the layer indexes that the tests pass to Layer(), with
        // the points on top.
        text += "Map From Pts" + n + ", Lns" + n + ", Rgn" + n + "\n";
        ASSERT_TRUE(RunText(text)) << OrvTestQueuedIds();
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        ASSERT_EQ(3, rec->content->layerCount);
        // A known view of 400 by 400 map units holds all the objects. It replaces whatever view
        // the map opened with, so pixel positions and zoom checks start from the same place in
        // each test.
        DRect v{0, 0, 400, 400};
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 0));
    }
    void TearDown() override {
        // The ruler goes first, while the map it may be bound to is still open.
        RulerWindowDestroy();
        // The selection goes before its table does.
        SelectionClear(nullptr);
        // The hooks stay installed until Close All has run, so closing the map still finds them.
        // Resetting gSeen before that makes them answer with tool 0 and digitizing off.
        gSeen = Seen{};
        RunText("Close All\n");
        MapWinSetHooks(nullptr);
        MapUiStop();
        MapWinStop();
        UiTestStatusBarDrop();
        ErrClear();
    }
    // The index counts from 0 and is looked up at each call. After a layer is removed the same
    // index names another layer, so a test that needs the old one must keep the pointer.
    LayerRec* Layer(int i) { return LayerListNth(&rec->content->layers, i); }
    // Gives the small pixel rectangle around a map position, moved dh pixels to the right. The
    // position is rounded to the nearest pixel by adding one half before the cut, so 99.6 becomes
    // 100.
    IntRect Around(double x, double y, int dh = 0) {
        DPoint p{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &p, &h, &v);
        IntPoint c{static_cast<int>(h + 0.5) + dh, static_cast<int>(v + 0.5)};
        IntRect r{};
        RectAroundPoint(&r, &c, 3, 3);
        return r;
    }
    // The tables of the hits of one whole search, in order.
    std::vector<std::string> Hits(const IntRect& r, int topDown, LayerRec* only = nullptr, int mode = 0) {
        std::vector<std::string> out;
        // The two cursors carry the place of the search from one call to the next, so they must
        // outlive the loop and may not be reset inside it.
        SearchCursor cursor{}, sheet{};
        MapObject o;
        InitMapObject(&o, kObjNone);
        MapSearchHit hit{};
        // The first call starts the search and the later ones continue it. The flag is cleared
        // inside the loop for that reason.
        int restart = 1;
        while (MapWinSearchAt(&cursor, &sheet, &o, &hit, rec, &r, nullptr, only, 1, topDown, restart, mode)) {
            restart = 0;
            // Three letters of the alias are enough to tell the tables apart and drop the round
            // number, so "Pts12" row 1 is reported as "Pts:1". Text objects are reported as
            // labels, whichever table they belong to.
            std::string name = o.kind == kObjText ? "label" : std::string(hit.table->alias).substr(0, 3);
            out.push_back(name + ":" + std::to_string(o.rowId));
            // The object is reused for each hit, so the data of the last one is freed and the
            // object made empty before the next call fills it.
            ObjFreeData(&o);
            InitMapObject(&o, kObjNone);
            // A search that never ended would hang the test run. At 20 hits the expectation fails
            // and the break leaves the loop.
            EXPECT_LT(out.size(), 20u);
            if (out.size() >= 20) break;
        }
        ObjFreeData(&o);
        return out;
    }
};

// ---- Search at a point ----

TEST_F(MapUi, SearchHandsOutLayersTopDownOrBottomUp) {
    // The same rectangle is searched in both directions, so only the order may differ, not the set
    // of hits.
    IntRect r = Around(100, 100);
    EXPECT_EQ((std::vector<std::string>{"Pts:1", "Lns:1", "Rgn:1"}), Hits(r, 1));
    EXPECT_EQ((std::vector<std::string>{"Rgn:1", "Lns:1", "Pts:1"}), Hits(r, 0));
}

TEST_F(MapUi, SearchKeepsToTheRectangleInPixels) {
    // Ten pixels to the right of the point: the line and region are still there, the point is not.
    EXPECT_EQ((std::vector<std::string>{}), Hits(Around(100, 100, 10), 1, Layer(0)));
    // Two pixels off, the rectangle still covers the point, while ten pixels off it does not. The
    // distance is in pixels and so does not depend on the map's scale.
    EXPECT_EQ((std::vector<std::string>{"Pts:1"}), Hits(Around(100, 100, 2), 1, Layer(0)));
    // The nearest other object is the third point at (120, 300), 180 map units away, so only row 2
    // can be hit here.
    EXPECT_EQ((std::vector<std::string>{"Pts:2"}), Hits(Around(300, 300), 1));
}

TEST_F(MapUi, LayerNeitherEditableNorSelectableIsNeverSearched) {
    // Both flags go together, since the test is about a layer that has neither. The layer stays
    // visible, which shows that being drawn is not enough to be found.
    Layer(1)->flags &= ~(kLayerSelectable | kLayerEditable);
    EXPECT_EQ((std::vector<std::string>{"Pts:1", "Rgn:1"}), Hits(Around(100, 100), 1));
    // This layer keeps its flags and is only switched off, which takes it out of the search as
    // well.
    Layer(2)->displayMode = kLayerDisplayOff;
    EXPECT_EQ((std::vector<std::string>{"Pts:1"}), Hits(Around(100, 100), 1));
}

TEST_F(MapUi, PlacedLabelsComeFirstTopDownAndLastBottomUp) {
    // The points labelled on their centres: the label of row 1 lies over it.
    ASSERT_TRUE(LayerLabelSetAuto(Layer(0), 1));
    ASSERT_TRUE(LayerLabelSetPosition(Layer(0), 0));
    // The search works on labels that have been placed, so the map is redrawn before the next line
    // checks that there are some.
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    ASSERT_TRUE(MapWinHasPlacedLabels(rec, 1));
    IntRect r = Around(100, 100);
    EXPECT_EQ((std::vector<std::string>{"label:1", "Pts:1", "Lns:1", "Rgn:1"}), Hits(r, 1, nullptr, 1));
    EXPECT_EQ((std::vector<std::string>{"Rgn:1", "Lns:1", "Pts:1", "label:1"}), Hits(r, 0, nullptr, 1));
    // Mode 0 leaves them out; mode 2 without a layer searches them alone.
    EXPECT_EQ(3u, Hits(r, 1, nullptr, 0).size());
    EXPECT_EQ((std::vector<std::string>{"label:1"}), Hits(r, 1, nullptr, 2));
}

TEST_F(MapUi, EditLayerFollowsTheMapAndTheCosmeticSwitch) {
    LayerRec* layer = nullptr;
    std::int16_t cosmetic = -1;
    // The argument record holds the addresses of layer and cosmetic, so each call below writes its
    // answer into these same two variables.
    MapEditLayerArgs a{w, &layer, nullptr, &cosmetic};
    MapWinEditLayerInfo(&a);
    EXPECT_EQ(nullptr, layer);
    rec->content->editableLayer = Layer(1);
    MapWinEditLayerInfo(&a);
    EXPECT_EQ(Layer(1), layer);
    EXPECT_EQ(0, cosmetic);
    // The layer is still recorded as the map's editable one. Only its display changes, so a null
    // answer here comes from visibility and not from a missing layer.
    Layer(1)->displayMode = kLayerDisplayOff;
    MapWinGetEditLayer(&a);
    EXPECT_EQ(nullptr, layer);  // not visible at the zoom
    // The cosmetic switch wins over the map's own editable layer, which is still set here.
    CosmeticEditSet(1);
    MapWinEditLayerInfo(&a);
    EXPECT_EQ(rec->content->cosmeticLayer, layer);
    EXPECT_EQ(1, cosmetic);
    // The switch takes no map argument, so it outlives this window and must be put back for the
    // tests that follow.
    CosmeticEditSet(0);
}

TEST_F(MapUi, TableExtentIsTheBoundsOfItsObjects) {
    IntRect r{};
    ASSERT_TRUE(TableGetExtent(Layer(2)->table, &r));
    IntPoint lo{}, hi{};
    DPoint a{80, 80}, b{120, 120};
    // The corners are converted with the base table's coordinate system, so they can be compared
    // with the extent, which is in integer coordinates.
    CSysCoordsToInt(&a, &lo, &Layer(2)->baseTable->mapPart.coordsys, 1);
    CSysCoordsToInt(&b, &hi, &Layer(2)->baseTable->mapPart.coordsys, 1);
    // Taking the smaller and the larger value keeps the check right whichever way the integer axes
    // run against the map axes.
    EXPECT_EQ(std::min(lo.x, hi.x), r.x1);
    EXPECT_EQ(std::max(lo.y, hi.y), r.y2);
    // The new table can hold objects but has none. The rectangle still carries the region's bounds
    // from the first call, so the empty result below shows that a failed call clears it.
    ASSERT_TRUE(RunText("Create Table Empty" + n + " (A Integer) File \"empty" + n +
                        ".tab\"\nCreate Map For Empty" + n +
                        " CoordSys NonEarth Units \"m\" Bounds (0, 0) (10, 10)\n"));
    EXPECT_FALSE(TableGetExtent(OrvTestFindTable(("Empty" + n).c_str()), &r));
    EXPECT_TRUE(RectIsEmpty(&r));
    EXPECT_FALSE(TableGetExtent(nullptr, &r));
}

// ---- Layer lists ----

TEST_F(MapUi, LayerNamesOfThemeLayersCarryTheirNumber) {
    char buffer[32];
    LayerGetName(Layer(0), buffer, sizeof buffer);
    EXPECT_EQ("Pts" + n, buffer);
    LayerGetName(rec->content->cosmeticLayer, buffer, sizeof buffer);
    EXPECT_STREQ("Cosmetic Layer", buffer);
    // Working on a copy lets the test give the layer a theme number without changing the map. The
    // copy still points at the same table, so the alias change below reaches it too.
    LayerRec theme = *Layer(0);
    theme.themeNumber = 2;
    LayerGetName(&theme, buffer, sizeof buffer);
    EXPECT_EQ("Pts" + n + "(2)", buffer);
    std::string alias = "Pts" + n;
    TableRec* t = Layer(0)->table;
    char saved[32];
    // The alias belongs to the open table, so it is saved and put back before the table is looked
    // up by name or closed.
    std::memcpy(saved, t->alias, sizeof saved);
    std::strcpy(t->alias, "Places");
    // Nine bytes leave room for eight characters and the end mark. "Places(2)" needs nine, so the
    // name gives up a letter and the number stays whole: "Place(2)".
    LayerGetName(&theme, buffer, 9);
    EXPECT_STREQ("Place(2)", buffer);
    std::memcpy(t->alias, saved, sizeof saved);
}

TEST_F(MapUi, LayersByIndexAndByTable) {
    EXPECT_EQ(Layer(2), MapWinGetLayer(MapContentOfWindow(w), 2));
    // The valid indexes are 0 to 2. One past the end and a negative index both give null.
    EXPECT_EQ(nullptr, MapWinGetLayer(MapContentOfWindow(w), 3));
    EXPECT_EQ(nullptr, MapWinGetLayer(MapContentOfWindow(w), -1));
    EXPECT_EQ(1, MapWinLayerIndex(MapContentOfWindow(w), Layer(1)));
    EXPECT_EQ(3, MapWinLayerCount(MapContentOfWindow(w)));
    LayerTableRef ref{};
    ASSERT_TRUE(MapWinFindTableLayer(rec, Layer(1)->table, &ref, 0));
    EXPECT_EQ(Layer(1), ref.layer);
    // The cosmetic layer is found by its table although it is not one of the three counted layers
    // and has no index among them.
    ASSERT_TRUE(MapWinFindTableLayer(rec, MapWinCosmeticTable(rec), &ref, 0));
    EXPECT_EQ(rec->content->cosmeticLayer, ref.layer);
    Layer(1)->displayMode = kLayerDisplayOff;
    EXPECT_FALSE(MapWinFindTableLayer(rec, Layer(1)->table, &ref, kMatchVisible));
    // An empty record starts the walk, and each call goes on from the layer found before. Only one
    // layer shows this table, so the second call has nothing left and fails.
    LayerTableRef it{};
    ASSERT_TRUE(MapWinFindNextLayerFor(rec, Layer(2)->table, &it, 0));
    EXPECT_EQ(Layer(2), it.layer);
    EXPECT_FALSE(MapWinFindNextLayerFor(rec, Layer(2)->table, &it, 0));
}

TEST_F(MapUi, NullTableOnAMapWithoutCosmeticLayerFindsANullLayer) {
    LayerRec* cosmetic = rec->content->cosmeticLayer;
    rec->content->cosmeticLayer = nullptr;
    // The record starts with a real layer, so the null below proves that the call wrote it. A
    // caller must not take a true result for a usable layer pointer.
    LayerTableRef ref{Layer(0), nullptr};
    EXPECT_TRUE(MapWinFindTableLayer(rec, nullptr, &ref, 0));
    EXPECT_EQ(nullptr, ref.layer);
    // The map gets its layer back before TearDown closes it.
    rec->content->cosmeticLayer = cosmetic;
}

// Theme layers sit directly above their base layer.
struct ThemeList {
    // The list owns the layers and all only borrows them. Once a layer has been removed from the
    // list, its pointer in all must not be followed.
    LayerList list{};
    std::vector<LayerRec*> all;
    // Each number becomes the theme number of one layer, with 0 for a plain layer. The insertion
    // puts each layer at the end, so a position in numbers is also the index in the list.
    explicit ThemeList(const std::vector<int>& numbers) {
        for (int number : numbers) {
            MemHandle h = nullptr;
            LayerRec* l = nullptr;
            if (!LayerAlloc(&h, &l)) continue;
            l->themeNumber = static_cast<std::int16_t>(number);
            LayerListInsert(&list, l, 0);
            all.push_back(l);
        }
    }
    ~ThemeList() { LayerListFree(&list); }
    int count() const { return LayerListCount(&list); }
};

TEST_F(MapUi, RemovingABaseLayerTakesItsThemeLayersAbove) {
    // 0 plain, 1 theme, 2 theme, 3 base, 4 plain
    ThemeList t({0, 2, 1, 0, 0});
    ASSERT_EQ(5, t.count());
    // The removal starts at index 3 and goes up through 2 and 1 while it meets theme layers, then
    // stops at the plain layer 0. Five layers less three leave the first and the last.
    ASSERT_TRUE(MapWinRemoveLayer(&t.list, 3, nullptr, 0, 1));
    ASSERT_EQ(2, t.count());
    EXPECT_EQ(t.all[0], LayerListNth(&t.list, 0));
    EXPECT_EQ(t.all[4], LayerListNth(&t.list, 1));
    ThemeList u({0, 2, 1, 0});
    ASSERT_TRUE(MapWinRemoveLayer(&u.list, 1, nullptr, 0, 1));  // a theme layer goes alone
    EXPECT_EQ(3, u.count());
    // Three layers are left, so index 7 is out of range and the call fails.
    EXPECT_FALSE(MapWinRemoveLayer(&u.list, 7, nullptr, 0, 1));
}

TEST_F(MapUi, IndexWalksStepOverThemeLayers) {
    ThemeList t({1, 0, 2, 0, 0});
    // The plain layers are at 1, 3 and 4. Going back from 1 there is no plain layer left, and the
    // answer is index 0 and not a failure, so a caller cannot assume that the result is plain.
    EXPECT_EQ(0, LayerListPrevPlainIndex(&t.list, 1));  // even though layer 0 is a theme layer
    EXPECT_EQ(1, LayerListPrevPlainIndex(&t.list, 3));
    EXPECT_EQ(3, MapWinNextPlainLayerIndex(&t.list, 1));
    EXPECT_EQ(4, MapWinNextPlainLayerIndex(&t.list, 3));
    int index = -5;
    // The count starts at 1 and takes in plain layers only: the first is at index 1, the second at
    // 3. There are three of them, so asking for the fifth fails.
    ASSERT_TRUE(LayerListIndexOfNth(&t.list, 2, &index));
    EXPECT_EQ(3, index);
    EXPECT_FALSE(LayerListIndexOfNth(&t.list, 5, &index));
}

// ---- Events ----

struct DispatchedEvent {
    // The tests hold an event only as raw bytes of the right size and alignment and leave the
    // filling to the MapUiMake functions. One buffer can be refilled for several events in turn.
    alignas(8) unsigned char bytes[kMapUiEventBytes] = {};
    PwlEvent* get() { return reinterpret_cast<PwlEvent*>(bytes); }
};

TEST_F(MapUi, MouseEventsReachTheToolThroughTheDispatch) {
    DispatchedEvent e;
    MapUiMakeMouseEvent(e.get(), 6, 40, 50);
    DispatchWindowEvent(w, e.get());
    MapUiMakeMouseEvent(e.get(), 7, 41, 52);
    DispatchWindowEvent(w, e.get());
    // Both events were counted, and the position below is that of the later one.
    EXPECT_EQ(2, gSeen.mouse);
    int h = 0, v = 0;
    MapUiLastMouse(&h, &v);
    EXPECT_EQ(41, h);
    EXPECT_EQ(52, v);
    gSeen.digitizerActive = true;  // the digitizer owns the mouse
    MapUiMakeMouseEvent(e.get(), 6, 10, 10);
    DispatchWindowEvent(w, e.get());
    // The count is still 2: while the digitizer is active the event stops before the tool hook.
    EXPECT_EQ(2, gSeen.mouse);
}

TEST_F(MapUi, KeysGoToTheToolAndTheHotKeySwitchesDigitizing) {
    DispatchedEvent e;
    // The tool takes this key, so the digitizing mode does not change.
    MapUiMakeKeyEvent(e.get(), 'x');
    DispatchWindowEvent(w, e.get());
    EXPECT_EQ(0, gSeen.digitizerMode);
    // The tool refuses d, and the map then uses it as the hot key. The capital letter does the
    // same, so the second press switches the mode off again.
    MapUiMakeKeyEvent(e.get(), 'd');
    DispatchWindowEvent(w, e.get());
    EXPECT_EQ(1, gSeen.digitizerMode);
    MapUiMakeKeyEvent(e.get(), 'D');
    DispatchWindowEvent(w, e.get());
    EXPECT_EQ(0, gSeen.digitizerMode);
    // The tool was offered all three keys, including the two that became hot keys.
    EXPECT_EQ(3, gSeen.keys);
}

TEST_F(MapUi, ClosingTheTablesOfAMapRemovesLayersAndTheLastClosesIt) {
    NotifyEvent ne{};
    ne.code = kNotifyTableLeaving;
    ne.table = Layer(1)->table;
    ASSERT_TRUE(MapWinInternalEvent(&ne, rec));
    // The stored count and the real length of the list are kept separately, so both are checked
    // after a removal.
    EXPECT_EQ(2, rec->content->layerCount);
    EXPECT_EQ(2, LayerListCount(&rec->content->layers));
    ne.table = Layer(0)->table;
    MapWinInternalEvent(&ne, rec);
    ASSERT_EQ(1, LayerListCount(&rec->content->layers));
    // The table is read again because the layer now at index 0 is another one. The points have
    // gone, and the region is the last layer left.
    ne.table = Layer(0)->table;
    MapWinInternalEvent(&ne, rec);
    EXPECT_EQ(0, MapUiWindowKind(w));  // the window is gone
    // The pointer no longer names a window. TearDown uses neither w nor rec, so a test may close
    // the map itself.
    w = nullptr;
}

TEST_F(MapUi, FocusRefreshesMenusAndStatusPanes) {
    DispatchedEvent e;
    // No test code writes the panes here, so the texts must come from the focus event.
    MapUiMakeFocusEvent(e.get(), 1);
    DispatchWindowEvent(w, e.get());
    EXPECT_EQ("Editing: None", PaneText(1));
    EXPECT_EQ("Selecting: None", PaneText(2));
}

TEST_F(MapUi, NotificationsAndCommandsArriveThroughTheDispatch) {
    // Reshaping needs both a single selected row and an editable layer, so these two lines come
    // before the mode can be switched on.
    Select(Layer(0)->table, true);
    Layer(0)->flags |= kLayerEditable;
    ASSERT_TRUE(MapWinSetReshape(1, rec));
    ASSERT_EQ(1, rec->editMode);
    WinSendNotify(w, 17);  // leave reshaping
    EXPECT_EQ(0, rec->editMode);
    ASSERT_TRUE(MapWinSetReshape(1, rec));
    // The table is read from the selection before Select clears it, since the argument is
    // evaluated first.
    Select(SelectionGet()->table, false);
    WinSendNotify(w, kNotifyMenusRebuilt);  // the menus see a selection no longer editable
    EXPECT_EQ(0, rec->editMode);
}

TEST_F(MapUi, SelectionMovingToAnotherTableEndsReshaping) {
    rec->content->editableLayer = Layer(0);
    Layer(0)->flags |= kLayerEditable;
    // The mode is set straight in the record, past the checks of MapWinSetReshape, so that the
    // test covers only how it ends.
    rec->editMode = 1;
    Select(Layer(1)->table, false);
    NotifyEvent ne{};
    ne.code = kNotifySelectionChanged;
    ne.table = Layer(1)->table;
    ne.sender = w;
    MapWinInternalEvent(&ne, rec);
    EXPECT_EQ(0, rec->editMode);
    // The event still names the other table, but the selection is back on the editable layer. The
    // mode survives, so the decision rests on the current selection and not on the table in the
    // event.
    Select(Layer(0)->table, true);
    rec->editMode = 1;
    MapWinInternalEvent(&ne, rec);
    EXPECT_EQ(1, rec->editMode);
}

TEST_F(MapUi, WorldSizedAreaRepaintsWithoutConverting) {
    NotifyEvent ne{};
    ne.code = kNotifyTableData;
    ne.table = Layer(0)->table;
    // These values are degrees for the whole world, while the map is in plain metres. The event
    // must succeed without passing them through the map's coordinate system.
    double world[4] = {-360, -90, 360, 90};
    std::memcpy(ne.area, world, sizeof world);
    EXPECT_TRUE(MapWinInternalEvent(&ne, rec));
    // Both corners are the same, so the area is a single point at (100, 100), well inside the view
    // of 0 to 400.
    double place[4] = {100, 100, 100, 100};
    std::memcpy(ne.area, place, sizeof place);
    ne.code = 7;  // show a place: a point inside the view leaves it as it is
    DRect before = rec->content->view;
    EXPECT_TRUE(MapWinInternalEvent(&ne, rec));
    EXPECT_EQ(before.x1, rec->content->view.x1);
    EXPECT_EQ(3, rec->content->layerCount);
}

TEST_F(MapUi, EditFilterDropsNotificationsForOtherEditModes) {
    NotifyEvent ne{};
    ne.code = kNotifyTableLeaving;
    ne.table = Layer(1)->table;
    // The map is not reshaping, so the event is refused before it is acted on. The same event
    // without this value does remove the layer, as the test that closes the tables shows.
    ne.subcode = 2;  // only while reshaping
    EXPECT_FALSE(MapWinInternalEvent(&ne, rec));
    EXPECT_EQ(3, rec->content->layerCount);
}

TEST_F(MapUi, SelectionLayerPrefersTheEditableLayerOfTheTable) {
    // With nothing selected there is no selection layer, even though the map has selectable ones.
    EXPECT_EQ(nullptr, MapWinSelectionLayer(rec));
    Select(Layer(1)->table, false);
    EXPECT_EQ(Layer(1), MapWinSelectionLayer(rec));
    Select(MapWinCosmeticTable(rec), false);
    EXPECT_EQ(rec->content->cosmeticLayer, MapWinSelectionLayer(rec));
    EXPECT_TRUE(LayerSameBaseTable(Layer(1), Layer(1)));
    EXPECT_FALSE(LayerSameBaseTable(Layer(1), Layer(2)));
    EXPECT_FALSE(LayerSameBaseTable(nullptr, Layer(2)));
}

TEST_F(MapUi, RowOfALayerUnderAVisibleLayerIsNotDrawnInPlace) {
    NotifyEvent ne{};
    ne.code = kNotifyObjectStored;
    ne.table = Layer(2)->table;
    // The points and the line lie above the region. Drawing a region's row by itself would paint
    // over them, so no layer is given.
    EXPECT_EQ(nullptr, MapWinLayerForRowRedraw(rec, &ne));
    ne.table = Layer(0)->table;
    EXPECT_EQ(Layer(0), MapWinLayerForRowRedraw(rec, &ne));
    Layer(0)->displayMode = kLayerDisplayOff;
    Layer(1)->displayMode = kLayerDisplayOff;
    ne.table = Layer(2)->table;
    // With both upper layers switched off nothing can be covered, and the same row may now be
    // drawn in place.
    EXPECT_EQ(Layer(2), MapWinLayerForRowRedraw(rec, &ne));
    Select(Layer(0)->table, false);  // a map with a selection layer draws no row in place
    Layer(0)->displayMode = kLayerDisplayGraphic;
    EXPECT_EQ(nullptr, MapWinLayerForRowRedraw(rec, &ne));
}

// ---- Menu and tool states ----

TEST_F(MapUi, DrawingToolsNeedAnEditableLayer) {
    ASSERT_EQ(w, MapUiFrontWindow());
    gSeen.tool = 11;  // a drawing tool is current
    // Refreshing the menus has a side effect: if the current tool is no longer allowed, it is
    // replaced through the toolSelect hook, which is how gSeen.tool changes.
    ASSERT_TRUE(MapWinUpdateMenus(rec));
    EXPECT_FALSE(CommandIsEnabled(1711));
    EXPECT_FALSE(CommandIsEnabled(1709));
    EXPECT_EQ(0, gSeen.tool);  // the select tool (0) took over
    EXPECT_FALSE(ToolAllowedInMap(rec, 11));
    // Naming the layer as the map's editable one is enough to allow the drawing tools. Its
    // kLayerEditable flag is not set here.
    rec->content->editableLayer = Layer(0);
    ASSERT_TRUE(MapWinUpdateMenus(rec));
    EXPECT_TRUE(CommandIsEnabled(1711));
    EXPECT_TRUE(ToolAllowedInMap(rec, 11));
    EXPECT_FALSE(CommandIsEnabled(1719));
    EXPECT_FALSE(CommandIsEnabled(1723));  // the reshape tool only while reshaping
    EXPECT_TRUE(CommandIsEnabled(1703));   // a selectable layer exists
    EXPECT_FALSE(ToolAllowedInMap(rec, kToolReshape));
}

TEST_F(MapUi, MenusEndReshapingWhenTheSelectionIsNoLongerEditable) {
    rec->content->editableLayer = Layer(0);
    Layer(0)->flags |= kLayerEditable;
    rec->editMode = 1;
    // Two rows are selected while the mode is forced on, so the refresh has to leave reshaping
    // itself before it sets the state of the commands.
    Select(Layer(0)->table, false);
    ASSERT_TRUE(MapWinUpdateMenus(rec));
    EXPECT_EQ(0, rec->editMode);
    EXPECT_FALSE(CommandIsEnabled(1601));
    EXPECT_TRUE(CommandIsEnabled(206));  // the selection's layer may be edited
    Select(nullptr, false);
    ASSERT_TRUE(MapWinUpdateMenus(rec));
    EXPECT_FALSE(CommandIsEnabled(206));
    EXPECT_TRUE(CommandIsEnabled(809));  // cosmetic objects can be saved
}

TEST_F(MapUi, PreviousViewFollowsTheSavedView) {
    // With the saved view equal to the current one there is nothing to go back to. A shift of 10
    // in one edge is enough to enable the command, so it is the views themselves that are
    // compared.
    rec->content->savedView = rec->content->view;
    ASSERT_TRUE(MapWinUpdateMenus(rec));
    EXPECT_FALSE(CommandIsEnabled(806));
    rec->content->savedView.x1 -= 10;
    ASSERT_TRUE(MapWinUpdateMenus(rec));
    EXPECT_TRUE(CommandIsEnabled(806));
}

TEST_F(MapUi, ReshapeCommandSwitchesAndOtherCommandsPassOn) {
    Select(Layer(0)->table, true);
    Layer(0)->flags |= kLayerEditable;
    // The result 0 means that the map dealt with the command, and 1 that it passes it on. The same
    // command switches reshaping on and, sent again, off.
    EXPECT_EQ(0, MapWinCommand(1601, rec));
    EXPECT_EQ(1, rec->editMode);
    EXPECT_EQ(0, MapWinCommand(1601, rec));
    EXPECT_EQ(0, rec->editMode);
    EXPECT_EQ(1, MapWinCommand(102, rec));
}

int CountObjects(TableRec* table) {
    SearchCursor c;
    int count = 0;
    if (SearchCursorOpen(&c, table)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        while (SearchCursorNext(&c, 0, &o, nullptr)) {
            ++count;
            // Each object is freed and made empty before the cursor fills it again. The free after
            // the loop covers what the last, failed call may have left.
            ObjFreeData(&o);
            InitMapObject(&o, kObjNone);
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    return count;
}

// Three points drawn into the map's own cosmetic layer.
TableRec* CosmeticWithPoints(MapWinRec* rec) {
    // Gives the cosmetic table, or null as soon as one insert fails, so callers assert on the
    // result before they count anything.
    TableRec* cosmetic = rec->content->cosmeticLayer->table;
    std::string alias = cosmetic->alias;
    for (const char* p : {"100, 100", "300, 300", "120, 300"})
        if (!RunText("Insert Into " + alias + " (Obj) Values (CreatePoint(" + p + "))\n")) return nullptr;
    return cosmetic;
}

TEST_F(MapUi, DiscardingCosmeticObjectsAsksFirst) {
    TableRec* cosmetic = CosmeticWithPoints(rec);
    ASSERT_NE(nullptr, cosmetic) << OrvTestQueuedIds();
    ASSERT_EQ(3, CountObjects(cosmetic));
    // The answer has to be set before the command runs, because the question is asked inside it. A
    // cancelled command still returns 0: it was handled, only without effect.
    FrameSetQuestionAnswer(1);  // Cancel
    EXPECT_EQ(0, MapWinCommand(810, rec));
    EXPECT_EQ(3, CountObjects(cosmetic));
    FrameSetQuestionAnswer(0);  // Discard
    EXPECT_EQ(0, MapWinCommand(810, rec));
    EXPECT_EQ(0, CountObjects(cosmetic));
}

TEST_F(MapUi, SavingCosmeticObjectsCopiesThemIntoTheTable) {
    TableRec* cosmetic = CosmeticWithPoints(rec);
    ASSERT_NE(nullptr, cosmetic) << OrvTestQueuedIds();
    TableRec* target = Layer(1)->table;
    ASSERT_EQ(1, CountObjects(target));
    ASSERT_TRUE(MapWinSaveCosmeticTo(rec, target)) << OrvTestQueuedIds();
    // The line that was there and the three points make four. The cosmetic layer is empty
    // afterwards, so the objects are moved and not just copied.
    EXPECT_EQ(4, CountObjects(target));
    EXPECT_EQ(0, CountObjects(cosmetic));
    // The points keep their place on the map in the table's own system.
    int found = 0;
    SearchCursor c;
    if (SearchCursorOpen(&c, target)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        while (SearchCursorNext(&c, 1, &o, nullptr)) {
            // The table also holds its own line, which has no point coordinates to read.
            if (o.kind != kObjPoint) continue;
            IntPoint ip{o.u.point.x, o.u.point.y};
            DPoint d{};
            // The stored integers are turned back into map coordinates with the target's own
            // system. The tolerance of 0.01 allows for rounding to integers, and only one of the
            // three points may match.
            CSysIntToCoords(&ip, &d, &TableObjectBase(target)->mapPart.coordsys, 1);
            if (std::abs(d.x - 300) < 0.01 && std::abs(d.y - 300) < 0.01) ++found;
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    EXPECT_EQ(1, found);
    EXPECT_FALSE(MapWinSaveCosmeticTo(rec, nullptr));
}

// ---- Status texts ----

TEST_F(MapUi, StatusTextByStatusMode) {
    // The third value gives four significant digits: 1234.56 is shown as 1235, 2.5 as 2.500 and
    // 0.012345 as 0.01235. The coordinates have room for ten digits but are held to two decimals,
    // so 123.5 becomes 123.50.
    rec->content->distanceUnits = UnitDisplayFormat{kUnitKilometre, kNoDecimalLimit, 4, 0};
    rec->content->xyUnits = UnitDisplayFormat{kUnitMetre, 2, 10, 0};
    rec->content->zoom = 1234.56;
    rec->content->scale = 2.5;
    rec->measuredDistance = 0.012345;
    rec->cursorPos = DPoint{123.5, 456.25};
    // The ratio follows from the same scale. At 2.5 km to the inch, 2.5 divided by 0.0000254 is
    // about 98425, shown with four digits as 98430. A mode without a text of its own gives an
    // empty string.
    struct Case {
        int mode;
        int ratio;
        const char* text;
    } cases[] = {
        {0, 0, "1 in = 2.500 km"},    {0, 1, "Scale 1:98430"},        {1, 0, "Zoom: 1235 km"},
        {2, 0, "123.50 m, 456.25 m"}, {3, 0, "Distance: 0.01235 km"}, {7, 0, ""},
    };
    for (const Case& c : cases) {
        rec->statusMode = static_cast<std::uint8_t>(c.mode);
        MapWinSetScaleAsRatio(c.ratio);
        char text[128];
        MapWinStatusViewText(rec, text, sizeof text);
        EXPECT_STREQ(c.text, text) << "mode " << c.mode;
    }
    // The ratio setting takes no map argument, so it is put back for later tests.
    MapWinSetScaleAsRatio(0);
    // The measured distance stays while the cursor moves.
    rec->statusMode = 3;
    rec->cursorPos = DPoint{1, 1};
    char text[128];
    MapWinStatusViewText(rec, text, sizeof text);
    EXPECT_STREQ("Distance: 0.01235 km", text);
}

TEST_F(MapUi, PositionsAreShownToThePixel) {
    // A view change sets the decimals from half a pixel at the view's centre.
    rec->content->xyUnits.unit = kUnitMetre;
    DRect wide{0, 0, 400, 400};
    ASSERT_TRUE(MapWinSetView(rec, &wide, 0, 0));
    const int metres = rec->content->xyUnits.maxDecimals;
    // This makes sure that a real limit has been set. Otherwise the comparisons below would only
    // be adding to the value for no limit.
    EXPECT_LT(metres, kNoDecimalLimit);
    DRect close{0, 0, 4, 4};
    ASSERT_TRUE(MapWinSetView(rec, &close, 0, 0));
    // The view is 100 times narrower, so a pixel covers a hundredth of the distance and two more
    // decimals are needed. A kilometre is 1000 metres, which adds the other three below.
    EXPECT_EQ(metres + 2, rec->content->xyUnits.maxDecimals);
    // So does a change of units: a kilometre takes three places more.
    MapWinSetCoordUnits(rec, kUnitKilometre);
    EXPECT_EQ(metres + 5, rec->content->xyUnits.maxDecimals);
    MapWinSetCoordUnits(rec, kUnitMetre);
    // The wide view comes back because the half pixel below is worked out from its 400 units.
    ASSERT_TRUE(MapWinSetView(rec, &wide, 0, 0));
    // Half a pixel's worth of digits, not ten.
    IntRect client{};
    MapWinClientRect(w, &client);
    // The longer side of the window decides the scale. At 800 pixels, for example, half a pixel is
    // 0.25, and the step of the last decimal must then lie between 0.025 and 2.5.
    double halfPixel = 0.5 * 400.0 / std::max(client.x2 - client.x1, client.y2 - client.y1);
    EXPECT_GE(std::pow(10.0, -rec->content->xyUnits.maxDecimals), halfPixel / 10);
    EXPECT_LE(std::pow(10.0, -rec->content->xyUnits.maxDecimals), halfPixel * 10);
    rec->cursorPos = DPoint{123.456789, 456.25};
    rec->statusMode = 2;
    char text[128];
    MapWinStatusViewText(rec, text, sizeof text);
    // Six decimals are far finer than a pixel of this view, so the full number must not appear.
    EXPECT_EQ(std::string(text).find("123.456789"), std::string::npos) << text;
}

TEST_F(MapUi, StatusPanesNameTheEditableLayerAndTheSelection) {
    rec->content->editableLayer = Layer(1);
    Select(Layer(2)->table, false);
    MapWinStatusLayerText(rec);
    EXPECT_EQ("Editing: Lns" + n, PaneText(1));
    EXPECT_EQ("Selecting: Rgn" + n, PaneText(2));
    EXPECT_EQ("", PaneText(3));
    gSeen.digitizerMode = 1;
    Select(nullptr, false);
    // The editable layer and the selection are both cleared, so the layer panes fall back to None
    // while the third pane follows the digitizing mode alone.
    rec->content->editableLayer = nullptr;
    MapWinStatusLayerText(rec);
    EXPECT_EQ("Editing: None", PaneText(1));
    EXPECT_EQ("Selecting: None", PaneText(2));
    EXPECT_EQ("DIGITIZING", PaneText(3));
}

// ---- Options and units ----

TEST_F(MapUi, OptionChangesBecomeStatements) {
    MapOptionsState before{};
    MapOptionsFill(rec, &before);
    // The fields that the cases change are fixed first, so the expected statements do not depend
    // on the defaults of a new map.
    before.coordUnits = kUnitMetre;
    before.distanceUnits = kUnitMile;
    before.areaUnits = kUnitSquareMile;
    before.coordDisplay = 0;
    before.statusMode = 0;
    before.resizeMode = 1;
    before.distanceType = 0;
    before.clipMethod = 0;
    std::vector<std::string> out;
    // Comparing a state with itself must give no statement at all.
    MapOptionsStatements(&before, &before, &out);
    EXPECT_TRUE(out.empty());
    // Each case changes a copy of the same state. Two changed units share one statement, and the
    // scroll bars, whose starting value is not fixed above, are flipped and their text chosen to
    // match.
    struct Case {
        void (*change)(MapOptionsState*);
        std::vector<std::string> text;
    } cases[] = {
        {[](MapOptionsState* s) { s->coordDisplay = 1; }, {"Set Map XY Units \"m\" Display Decimal Off "}},
        {[](MapOptionsState* s) { s->distanceUnits = kUnitKilometre; }, {"Set Map Distance Units \"km\" "}},
        {[](MapOptionsState* s) {
             s->coordUnits = kUnitFoot;
             s->areaUnits = kUnitSquareMetre;
         },
         {"Set Map XY Units \"ft\" Area Units \"sq m\" "}},
        {[](MapOptionsState* s) { s->statusMode = 1; }, {"Set Map Display Zoom "}},
        {[](MapOptionsState* s) { s->resizeMode = 0; }, {"Set Map Preserve Scale "}},
        {[](MapOptionsState* s) { s->scrollBars = !s->scrollBars; },
         {std::string("Set Window FrontWindow() ScrollBars ") + (before.scrollBars ? "Off " : "On ")}},
        {[](MapOptionsState* s) { s->distanceType = 1; }, {"Set Map Distance Type Cartesian "}},
        {[](MapOptionsState* s) { s->clipMethod = 2; }, {"Set Map Clipping using Overlay"}},
    };
    for (const Case& c : cases) {
        MapOptionsState after = before;
        c.change(&after);
        // The same vector is used for each case without being cleared here, so the call itself
        // must start the list anew.
        MapOptionsStatements(&before, &after, &out);
        EXPECT_EQ(c.text, out);
    }
}

// The dialog is a plain function without captures, so it leaves a copy of the state it was given
// here.
MapOptionsState gDialogSaw{};

TEST_F(MapUi, OptionsCommandRunsTheDialogOnTheMapsState) {
    rec->statusMode = 2;
    MapOptionsSetDialog([](MapOptionsState* s) -> Flag16 {
        gDialogSaw = *s;
        s->result = 0;  // cancelled: nothing runs
        return 1;
    });
    EXPECT_EQ(0, MapWinCommand(802, rec));
    // The dialog is not tied to this map, so it is taken out again before the other tests run.
    MapOptionsSetDialog(nullptr);
    EXPECT_EQ(2, gDialogSaw.statusMode);
    EXPECT_EQ(rec->content->distanceUnits.unit, gDialogSaw.distanceUnits);
    EXPECT_EQ(2, rec->statusMode);
}

TEST_F(MapUi, ProjectionOfAnImageMapOnlyWarns) {
    MapOptionsState s{};
    MapOptionsFill(rec, &s);
    EXPECT_TRUE(MapOptionsProjectionAllowed(&s));
    FrameBoxLogReset();
    // A layer pointer in this field is what makes the difference. The rest of the state is the one
    // that was allowed above.
    s.imageLayer = Layer(0);
    EXPECT_FALSE(MapOptionsProjectionAllowed(&s));
    EXPECT_EQ(1, FrameBoxLog()->count);
}

TEST_F(MapUi, DistanceUnitChangeConvertsTheRulerAndTheZoom) {
    // The ruler must exist before it can be bound to a map. The unit and the distance type are set
    // before the binding as well, so the points are measured in miles from the start.
    ASSERT_NE(nullptr, RulerWindowCreate(0));
    rec->content->distanceUnits.unit = kUnitMile;
    rec->content->distanceType = 1;
    RulerSetWindow(w, 0);
    // With Cartesian distance the legs of 3000 and 4000 make 5000 metres, which is about 3.107
    // miles.
    DPoint a{0, 0}, b{3000, 4000};
    RulerAddPoint(&a);
    RulerAddPoint(&b);
    RulerRec* r = RulerRecord();
    double miles = r->pathLength;
    EXPECT_NEAR(5000 / 1609.344, miles, 1e-9);
    double zoom = rec->content->settledZoom;
    MapRulerUnitsArgs args{w, rec, kUnitKilometre};
    MapWinSetRulerUnits(&args);
    EXPECT_EQ(kUnitKilometre, MapWinDistanceUnits(rec));
    EXPECT_NEAR(5.0, r->pathLength, 1e-9);
    // The zoom is a width in distance units, so going from miles to kilometres multiplies its
    // number by 1.609344 while the map shows the same area. The tolerance grows with the zoom.
    EXPECT_NEAR(zoom * 1.609344, rec->content->settledZoom, 1e-6 * (1 + zoom));
}

TEST_F(MapUi, CoordinateUnitChangeConvertsTheCursorPosition) {
    rec->content->xyUnits.unit = kUnitMetre;
    rec->cursorPos = DPoint{1000, 2000};
    MapWinSetCoordUnits(rec, kUnitKilometre);
    EXPECT_EQ(kUnitKilometre, rec->content->xyUnits.unit);
    // The position is converted along with the unit, so 1000 metres become 1 kilometre and the
    // cursor stays at the same place.
    EXPECT_NEAR(1.0, rec->cursorPos.x, 1e-9);
    EXPECT_NEAR(2.0, rec->cursorPos.y, 1e-9);
    MapWinSetAreaUnits(rec, kUnitSquareMetre);
    EXPECT_EQ(kUnitSquareMetre, rec->content->areaUnits.unit);
}

// ---- The ruler ----

TEST_F(MapUi, RulerShowsSegmentAndPathTotal) {
    ASSERT_NE(nullptr, RulerWindowCreate(0));
    rec->content->distanceUnits = UnitDisplayFormat{kUnitKilometre, kNoDecimalLimit, 4, 0};
    rec->content->distanceType = 1;
    RulerSetWindow(w, 0);
    RulerRec* r = RulerRecord();
    ASSERT_EQ(w, r->boundWindow);
    DPoint a{0, 0}, b{3000, 4000};
    RulerAddPoint(&a);
    RulerAddPoint(&b);
    // The count is of points put down, not of the lines between them, so one point alone already
    // gives 1.
    EXPECT_EQ(2, RulerSegmentCount());
    // The cursor is 1000 metres beyond the last point. The open segment is therefore 1 km, and the
    // total is the 5 km already put down plus that one.
    DPoint cursor{3000, 5000};
    RulerSetCursorPoint(&cursor);
    // The lengths shown follow the cursor only after an update, so it is done before the lines are
    // read. The spaces at the end belong to the text.
    RulerWindowUpdate(RulerWindow(), r, 1);
    char line[128];
    RulerLineText(r, 0, line, sizeof line);
    EXPECT_EQ("= 1.000 km Cartesian" + std::string(16, ' '), line);
    RulerLineText(r, 1, line, sizeof line);
    EXPECT_EQ("= 6.000 km Cartesian" + std::string(17, ' '), line);
    IntPoint last{};
    RulerRemoveLastPoint(&last);
    EXPECT_EQ(1, RulerSegmentCount());
    EXPECT_NEAR(0, r->pathLength, 1e-9);
    RulerRemoveLastPoint(&last);  // fewer than two points: nothing
    EXPECT_EQ(1, RulerSegmentCount());
    // The notification about the bound map both unbinds the ruler and drops its points.
    RulerWindowNotify(w, 0);
    EXPECT_EQ(nullptr, r->boundWindow);
    EXPECT_EQ(0, RulerSegmentCount());
}

TEST_F(MapUi, ClosingTheRulerOnlyHidesItAndZeroesTheLengths) {
    PwlWindow* ruler = RulerWindowCreate(0);
    ASSERT_NE(nullptr, ruler);
    EXPECT_EQ(ruler, RulerWindowCreate(0));  // one ruler for the program
    RulerRec* r = RulerRecord();
    // The lengths are written by hand, so that the zeros below can only come from the closing
    // event.
    r->pathLength = 5;
    r->segmentLength = 2;
    DispatchedEvent e;
    MapUiMakeEvent(e.get(), 5);
    DispatchWindowEvent(ruler, e.get());
    EXPECT_EQ(0, r->pathLength);
    EXPECT_EQ(0, r->segmentLength);
    EXPECT_EQ(11, MapUiWindowKind(ruler));  // still there
    RulerSetWindow(nullptr, 0);
    EXPECT_EQ(nullptr, r->boundWindow);
    // The second argument ends up in the drawing field of the ruler's record.
    RulerSetWindow(w, 1);
    EXPECT_EQ(w, r->boundWindow);
    EXPECT_EQ(1, r->drawing);
}

// ---- Reshaping ----

TEST_F(MapUi, HandleSquaresAroundANode) {
    IntPoint p{100, 100};
    IntRect r{};
    // The identity transform makes map units and pixels the same. A size of 5 starts 5 / 2 = 2
    // before the node and ends at 98 + 5 = 103. A size of 6 starts 3 before it and so reaches one
    // pixel further back than forward.
    HandleRectAtMapPoint(&p, XformIdentity(), &r, 5);
    EXPECT_EQ((std::vector<int>{98, 98, 103, 103}), (std::vector<int>{r.x1, r.y1, r.x2, r.y2}));
    HandleRectAtMapPoint(&p, XformIdentity(), &r, 6);
    EXPECT_EQ((std::vector<int>{97, 97, 103, 103}), (std::vector<int>{r.x1, r.y1, r.x2, r.y2}));
    EXPECT_GE(HandleSizePixels(), 5);
}

TEST_F(MapUi, ReshapeNeedsAnEditableSelectionAndSwitchesOnce) {
    FrameBoxLogReset();
    Select(Layer(0)->table, false);  // two rows cannot be reshaped
    EXPECT_FALSE(MapWinSetReshape(1, rec));
    EXPECT_EQ(0, rec->editMode);
    // The refusal is told to the user in exactly one box, and the mode stays off.
    EXPECT_EQ(1, FrameBoxLog()->count);
    Select(Layer(0)->table, true);
    Layer(0)->flags |= kLayerEditable;
    EXPECT_TRUE(MapWinSetReshape(1, rec));
    EXPECT_EQ(1, rec->editMode);
    // Asking for the mode that is already on succeeds and changes nothing. Command 1601, in
    // contrast, switches to the other state.
    EXPECT_TRUE(MapWinSetReshape(1, rec));
    EXPECT_EQ(1, rec->editMode);
    NotifyEvent ne{};
    ne.code = 17;  // leave reshaping
    MapWinInternalEvent(&ne, rec);
    EXPECT_EQ(0, rec->editMode);
}

TEST_F(MapUi, MovingNodesRepaintsTheirNeighbourhood) {
    MapObject o;
    InitMapObject(&o, kObjLine);
    o.u.line = {0, 0, 100, 0};
    // The range names a section and its first and last node, counted from 0. Here it is the second
    // end of the line alone, so the first end must stay where it is.
    NodeRange range{0, 1, 1};
    IntRect area{};
    ASSERT_TRUE(ReshapeMoveNodes(&o, &range, 5, 7, &area));
    EXPECT_EQ(105, o.u.line.x2);
    EXPECT_EQ(7, o.u.line.y2);
    EXPECT_EQ(0, o.u.line.x1);
    // The area joins the old and the new line, from (0, 0) to (105, 7). A smaller one would leave
    // part of the old line on the screen.
    EXPECT_EQ((std::vector<int>{0, 0, 105, 7}), (std::vector<int>{area.x1, area.y1, area.x2, area.y2}));
    // A line has nodes 0 and 1 only, so a range that runs to 4 is refused.
    NodeRange bad{0, 1, 4};
    EXPECT_FALSE(ReshapeMoveNodes(&o, &bad, 1, 1, &area));
    MapObject pt;
    InitMapObject(&pt, kObjPoint);
    NodeRange one{0, 0, 0};
    ASSERT_TRUE(ReshapeMoveNodes(&pt, &one, 3, 4, &area));
    EXPECT_TRUE(RectIsEmpty(&area));  // a point repaints its own handles only
}

TEST_F(MapUi, AddingANodeToALineMakesATwoSegmentPolyline) {
    MapObject line;
    InitMapObject(&line, kObjLine);
    line.u.line = {0, 0, 100, 0};
    line.rowId = 4;
    IntPoint p{50, 10};
    MemHandle h = nullptr;
    IntRect area{};
    // A line has no room for a third node, so the result is a new object behind h, which the
    // caller has to free. It takes over the row id and so still belongs to the same row.
    ASSERT_TRUE(ReshapeAddNode(&line, 0, 1, &p, 0, &h, &area));
    auto* o = static_cast<MapObject*>(DerefHandle(h));
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(kObjPolyline, o->kind);
    EXPECT_EQ(4, o->rowId);
    ASSERT_EQ(3, ObjSectionNodeCount(o, nullptr, 0));
    IntPoint mid{};
    ASSERT_TRUE(ObjGetNodeAt(o, nullptr, 0, 1, &mid));
    EXPECT_EQ(50, mid.x);
    EXPECT_EQ(10, mid.y);
    EXPECT_EQ((std::vector<int>{0, 0, 100, 10}), (std::vector<int>{area.x1, area.y1, area.x2, area.y2}));
    FreeMapObject(&h);
}

TEST_F(MapUi, DeletingEveryNodeOfARegionAsksAndAPointGoesAtOnce) {
    ASSERT_TRUE(RunText("Create Region Into Variable uo" + n + " 1 4 (0, 0) (10, 0) (10, 10) (0, 10)"));
    SearchCursor c;
    MapObject region;
    InitMapObject(&region, kObjNone);
    ASSERT_TRUE(SearchCursorOpen(&c, Layer(2)->table));
    ASSERT_TRUE(SearchCursorNext(&c, 1, &region, nullptr));
    SearchCursorClose(&c);
    std::int32_t nodes = ObjSectionNodeCount(&region, nullptr, 0);
    // The number of nodes is read from the object, so the test does not depend on whether the ring
    // repeats its first corner at the end.
    ASSERT_GE(nodes, 4);
    NodeRange all{0, 0, nodes - 1};
    IntRect area{};
    FrameBoxLogReset();
    FrameSetQuestionAnswer(1);  // Cancel
    EXPECT_EQ(kReshapeCancelled, ReshapeDeleteNodes(&region, &all, &area));
    EXPECT_EQ(nodes, ObjSectionNodeCount(&region, nullptr, 0));
    FrameSetQuestionAnswer(0);  // Delete
    // The result only tells the caller to delete the row. The object keeps its nodes, which is why
    // a single node can still be deleted from it below.
    EXPECT_EQ(kReshapeDeleteRow, ReshapeDeleteNodes(&region, &all, &area));
    NodeRange one{0, 1, 1};
    EXPECT_EQ(kReshapeNodesDeleted, ReshapeDeleteNodes(&region, &one, &area));
    EXPECT_EQ(nodes - 1, ObjSectionNodeCount(&region, nullptr, 0));
    ObjFreeData(&region);
    MapObject pt;
    InitMapObject(&pt, kObjPoint);
    NodeRange first{0, 0, 0};
    // The answer is set to cancel, yet the point is still reported for deletion, which shows that
    // no question was asked.
    FrameSetQuestionAnswer(1);
    EXPECT_EQ(kReshapeDeleteRow, ReshapeDeleteNodes(&pt, &first, &area));
    FrameSetQuestionAnswer(0);
}

TEST_F(MapUi, MovingACentroidKeepsItInsideTheRegion) {
    ASSERT_TRUE(RunText("Create Region Into Variable uo" + n + " 1 4 (0, 0) (10, 0) (10, 10) (0, 10)"));
    SearchCursor c;
    MapObject region;
    InitMapObject(&region, kObjNone);
    ASSERT_TRUE(SearchCursorOpen(&c, Layer(2)->table));
    ASSERT_TRUE(SearchCursorNext(&c, 1, &region, nullptr));
    SearchCursorClose(&c);
    ASSERT_EQ(kObjRegion, region.kind);
    IntPoint old{};
    ASSERT_TRUE(ObjGetCentroid(&region, &old));
    // Inside: moved, and the old and new places repaint.
    IntPoint inside{region.bounds.x1 + 1, region.bounds.y1 + 1};
    IntRect area{};
    ASSERT_TRUE(ReshapeMoveCentroid(&region, &inside, &area));
    IntPoint now{};
    ASSERT_TRUE(ObjGetCentroid(&region, &now));
    EXPECT_EQ(inside.x, now.x);
    EXPECT_EQ(inside.y, now.y);
    // The area has to reach from the old place to the new one, so both are repainted.
    EXPECT_EQ(std::min(old.x, inside.x), area.x1);
    EXPECT_EQ(std::max(old.y, inside.y), area.y2);
    // Outside: a warning, and the centroid stays.
    FrameBoxLogReset();
    // The point lies far outside the bounds, so it cannot be in the region whatever its shape.
    IntPoint outside{region.bounds.x2 + 1000, region.bounds.y2 + 1000};
    EXPECT_FALSE(ReshapeMoveCentroid(&region, &outside, &area));
    EXPECT_EQ(1, FrameBoxLog()->count);
    EXPECT_STREQ(LoadResString(kMsgCentroidOutside), FrameBoxLog()->lastText);
    ASSERT_TRUE(ObjGetCentroid(&region, &now));
    // The centroid is read again after the refusal and must still be the one from the successful
    // move.
    EXPECT_EQ(inside.x, now.x);
    // Other kinds have no centroid to move.
    MapObject line;
    InitMapObject(&line, kObjLine);
    EXPECT_FALSE(ReshapeMoveCentroid(&line, &inside, &area));
    ObjFreeData(&region);
}

// ---- The drawing recording file ----

// Reads a recording back record by record and writes it again.
struct RecordingReader {
    // The bytes of the whole file, with at as the next one to read. The ok flag turns false on a
    // short read or an unknown record and is never set back to true, so it is enough to check it
    // after Read.
    std::string b;
    std::size_t at = 0;
    bool ok = true;
    std::vector<int> types;
    std::vector<int> styleIndexes;
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> points;
    int styleRecords = 0;
    // Reads up to four bytes with the most significant first, so 1 followed by 2 gives 258. At the
    // end of the data it clears ok and returns 0.
    std::uint32_t u(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (at >= b.size()) {
                ok = false;
                return 0;
            }
            v = (v << 8) | static_cast<unsigned char>(b[at++]);
        }
        return v;
    }
    std::string s() {
        // A text is a length of two bytes followed by that many characters, without an end mark.
        // The length is checked before the characters are taken.
        std::uint32_t n = u(2);
        if (at + n > b.size()) {
            ok = false;
            return "";
        }
        std::string t = b.substr(at, n);
        at += n;
        return t;
    }
    void Read() {
        for (;;) {
            int type = static_cast<int>(u(1));
            if (!ok) return;
            types.push_back(type);
            switch (type) {
                case 0:
                    // The closing record must also be the last byte of the file, so anything
                    // written after it counts as an error.
                    ok = ok && at == b.size();
                    return;
                case 1:
                    // Most fields are read only to get past them. Their sizes must match the file
                    // exactly, since one wrong size would make the next field be taken for a
                    // record type.
                    u(1), u(1), u(1), u(2), u(4), u(4), u(4), u(4), u(4), u(4), u(4), u(1);
                    break;
                case 2:
                    u(2), s(), u(1), u(4), u(4), u(4), u(4), u(1), u(4), u(4), u(4), u(4);
                    break;
                case 3: {
                    ++styleRecords;
                    // The kind decides the layout that follows. Kind 1 has a further byte that
                    // selects one of three symbol layouts, and kind 3 has the fields of the
                    // remaining kinds and four more.
                    int kind = static_cast<int>(u(1));
                    if (kind == 1) {
                        int sym = static_cast<int>(u(1));
                        if (sym == 0) u(2), u(2), u(4);
                        if (sym == 1) s(), u(2), u(2), u(1), u(4), u(4), u(2);
                        if (sym == 2) s(), u(2), u(4), u(1);
                    } else {
                        u(1), u(2), u(4);
                        if (kind == 3) u(1), u(4), u(4), u(1);
                    }
                    break;
                }
                case 4: {
                    int kind = static_cast<int>(u(1));
                    // The style index is kept for the tests, followed by two values that are
                    // skipped. Kind 1 then holds one position, kind 2 four values, and the others
                    // a number of sections with their node counts.
                    styleIndexes.push_back(static_cast<int>(u(1)));
                    u(4), u(4);
                    if (kind == 1) {
                        int x = static_cast<int>(u(4)), y = static_cast<int>(u(4));
                        points.push_back({x, y});
                    } else if (kind == 2) {
                        u(4), u(4), u(4), u(4);
                    } else {
                        int sections = static_cast<int>(u(2));
                        u(4), u(4);
                        for (int i = 0; i < sections && ok; ++i) {
                            int nodes = static_cast<int>(u(2));
                            // Testing ok in the loops ends them as soon as the data runs out, even
                            // if a damaged count asks for many more nodes.
                            for (int j = 0; j < nodes && ok; ++j) u(4), u(4);
                        }
                    }
                    break;
                }
                case 5:
                    names.push_back(s());
                    break;
                default:
                    // The length of an unknown record is not known either, so reading cannot go on
                    // after it.
                    ok = false;
                    return;
            }
        }
    }
};

TEST_F(MapUi, RecordingOfAPointLayerWithTwoStyles) {
    // Only the point layer is drawn.
    Layer(1)->displayMode = kLayerDisplayOff;
    Layer(2)->displayMode = kLayerDisplayOff;
    std::string path = OrvTestTempDir() + "/points" + n + ".rec";
    MapRecRequest(rec, path.c_str(), 0, 9, 0x01020304);
    ASSERT_TRUE(MapRecIsOn(MapWinFromWindow(w)));
    ASSERT_TRUE(MapRecRecordMap(MapWinFromWindow(w))) << OrvTestQueuedIds();
    // A request is good for one recording and is over once the map has been recorded.
    EXPECT_FALSE(MapRecIsOn(MapWinFromWindow(w)));
    RecordingReader r;
    r.b = OrvTestReadFile(path);
    ASSERT_GT(r.b.size(), 40u);
    EXPECT_EQ(1, r.b[0]);
    EXPECT_EQ(1, r.b[1]);
    EXPECT_EQ(0, r.b[2]);
    EXPECT_EQ(9, r.b[3]);
    // The length is given because the text begins with zero bytes, which would otherwise end it.
    // The last four bytes are the number from the request, with the most significant first.
    EXPECT_EQ(std::string("\x00\x00\x01\x02\x03\x04", 6), r.b.substr(4, 6));
    r.Read();
    ASSERT_TRUE(r.ok);
    // There is one header, one layer, two styles, three objects, two names and the end. The styles
    // come before the objects that refer to them, and the name used twice is written once.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3, 4, 4, 4, 5, 5, 0}), r.types);
    EXPECT_EQ(2, r.styleRecords);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), r.names);
    ASSERT_EQ(3u, r.styleIndexes.size());
    // Rows 1 and 3 have the same symbol and share a style, while row 2 has its own.
    EXPECT_EQ(r.styleIndexes[0], r.styleIndexes[2]);
    EXPECT_NE(r.styleIndexes[0], r.styleIndexes[1]);
    // The points in the table's own integer coordinates.
    IntPoint p{};
    DPoint d{100, 100};
    CSysCoordsToInt(&d, &p, &Layer(0)->baseTable->mapPart.coordsys, 1);
    EXPECT_EQ(std::make_pair(p.x, p.y), r.points[0]);
}

TEST_F(MapUi, GlobalStylesGiveThreeStyleRecordsAndRegionsAreRecorded) {
    Layer(0)->displayMode = kLayerDisplayOff;
    Layer(2)->displayMode = kLayerDisplayGlobal;
    std::string path = OrvTestTempDir() + "/global" + n + ".rec";
    MapRecRequest(rec, path.c_str(), 1, 0, 0);
    ASSERT_TRUE(MapRecRecordMap(MapWinFromWindow(w))) << OrvTestQueuedIds();
    RecordingReader r;
    r.b = OrvTestReadFile(path);
    r.Read();
    ASSERT_TRUE(r.ok);
    // Bottom-up as drawn: the region layer (three global styles), then the line layer (its own).
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3, 3, 4, 5, 2, 3, 4, 5, 0}), r.types);
    // The region uses the third of its layer's three styles. The line has index 1 again, so the
    // numbering starts anew with each layer.
    EXPECT_EQ((std::vector<int>{3, 1}), r.styleIndexes);
}

TEST_F(MapUi, TheStyleAfterTheLastIsTheFirstOfItsKind) {
    std::string path = OrvTestTempDir() + "/styles" + n + ".rec";
    MapRecRequest(rec, path.c_str(), 0, 0, 0);
    // The recording is driven step by step here and must follow this order: begin, layer, table,
    // objects, end of layer, end. That way objects can be recorded that are in no table.
    ASSERT_TRUE(MapRecBegin(MapWinFromWindow(w)));
    ASSERT_TRUE(MapRecLayerBegin(MapWinFromWindow(w), Layer(0)));
    ASSERT_TRUE(MapRecLayerTable(MapWinFromWindow(w), Layer(0)));
    MapObject o;
    InitMapObject(&o, kObjText);
    EXPECT_TRUE(MapRecObject(MapWinFromWindow(w), &o));  // passed over
    // Each point has a colour of its own, so each one asks for a new style. The index is a single
    // byte counted from 1, which leaves room for 255.
    for (int i = 0; i < 256; ++i) {
        InitMapObject(&o, kObjPoint);
        o.u.point.symbol.shape = 35;
        o.u.point.symbol.colour = static_cast<std::uint32_t>(i);
        ASSERT_TRUE(MapRecObject(MapWinFromWindow(w), &o));
    }
    ASSERT_TRUE(MapRecLayerEnd(MapWinFromWindow(w)));
    ASSERT_TRUE(MapRecEnd(MapWinFromWindow(w)));
    RecordingReader r;
    r.b = OrvTestReadFile(path);
    r.Read();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(255, r.styleRecords);
    ASSERT_EQ(256u, r.styleIndexes.size());
    // The 255th point still gets a style of its own. The 256th finds no free index and falls back
    // to 1, without a further style record.
    EXPECT_EQ(255, r.styleIndexes[254]);
    EXPECT_EQ(1, r.styleIndexes[255]);
}

TEST_F(MapUi, RecordingThatCannotOpenItsFileLeavesNone) {
    QueuedErrors q;
    std::string path = OrvTestTempDir() + "/no/such/folder/x.rec";
    MapRecRequest(rec, path.c_str(), 0, 0, 0);
    EXPECT_FALSE(MapRecRecordMap(MapWinFromWindow(w)));
    // A failed recording also ends the request, so the map is not left waiting to record.
    EXPECT_FALSE(MapRecIsOn(MapWinFromWindow(w)));
    EXPECT_FALSE(OrvTestFileExists(path));
}

// The frame's wheel, pan and status bar reach the map through its kind's table.
TEST_F(MapUi, FrameHooksZoomPanAndListTheLayers) {
    const WinKindOps* k = WinKindGetOps(kWinKindMap);
    ASSERT_NE(k, nullptr);
    ASSERT_NE(k->wheel, nullptr);
    double zoom = rec->content->zoom;
    ASSERT_GT(zoom, 0);
    // One notch of 120 halves the zoom and a notch the other way doubles it, so the two together
    // bring back the first value.
    k->wheel(w, rec, 120, 0, 0);
    EXPECT_NEAR(rec->content->zoom, zoom / 2, zoom * 1e-9);
    k->wheel(w, rec, -120, 0, 0);
    EXPECT_NEAR(rec->content->zoom, zoom, zoom * 1e-9);
    // A wheel notch zooms about the pointer: the place under it stays there.
    DPoint before{};
    // The place under the pixel is taken before and after the zoom. The two must agree closely,
    // although the scale has changed by a factor of two.
    MapWinPixelToMap(rec->content, 10, 10, &before);
    k->wheel(w, rec, 120, 10, 10);
    DPoint after{};
    MapWinPixelToMap(rec->content, 10, 10, &after);
    EXPECT_NEAR(after.x, before.x, zoom * 1e-6);
    EXPECT_NEAR(after.y, before.y, zoom * 1e-6);
    // Panning north and east by a tenth of the view width.
    double width = k->viewWidth(w, nullptr);
    EXPECT_DOUBLE_EQ(width, rec->content->zoom);
    double cx = (rec->content->view.x1 + rec->content->view.x2) / 2,
           cy = (rec->content->view.y1 + rec->content->view.y2) / 2;
    // Positive amounts move the centre of the view towards larger x and y, by the distance given
    // and not by a share of the view.
    k->panBy(w, nullptr, width * 0.1, width * 0.1);
    EXPECT_NEAR((rec->content->view.x1 + rec->content->view.x2) / 2 - cx, width * 0.1, width * 1e-6);
    EXPECT_NEAR((rec->content->view.y1 + rec->content->view.y2) / 2 - cy, width * 0.1, width * 1e-6);
    EXPECT_EQ(k->layerRefCount(w), 3);
    char first[64];
    ASSERT_TRUE(k->layerRefName(w, 0, first, sizeof first));
    EXPECT_STREQ(first, ("Pts" + n).c_str());
    // With no editable layer the answer is -1, since 0 would name the topmost layer.
    EXPECT_EQ(k->editableLayer(w), -1);
    EXPECT_EQ(k->saveNeeds(w, nullptr, 0, 0, 1), 0) << "nothing unsaved in the cosmetic layer";
}

}  // namespace
