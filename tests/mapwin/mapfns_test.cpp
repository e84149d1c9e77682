// The window, map, layer, label and search functions over a map window of two
// small tables (points above regions, in metres), called as the evaluator
// calls them: attribute codes table by table, and the errors of a bad window,
// a bad attribute and a layer out of range.
#include "mapwin/mapfns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "kestrel/runstate.h"
#include "mapwin/labelstate.h"
#include "mapwin/maphost.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapupdate.h"
#include "tables/tablerec.h"
#include "tests/kestrel_lib/fntest.h"
#include "tests/support/runtext.h"

// Each test gets a fresh map window built by running statements, then calls functions by name
// through CallFn and compares the typed result, its text or the error. The fixture keeps the
// window, its record and its id, and tests pass that id as the first argument. An error text such
// as "644:2" joins the error number and the position of the refused argument, while errorId and
// errorText1 give the number and the inserted text apart. Search hits and the current label live
// on between calls, so the order of calls inside a test matters.
int MapFnsTestMakeWindow(int kind);
// Does nothing when the id no longer leads to a registered window.
void MapFnsTestDropWindow(int id);
// Must run before a test creates a pad: it clears the pads, installs the pad statements and sets
// the startup mode to 0. MapFnsTestPadsEnd clears the pads again.
void MapFnsTestPadsBegin();
void MapFnsTestPadsEnd();

namespace {

// Points into state that the map window layer holds: w and rec must not be used once the window is
// closed, whereas id may still be passed to show that it is refused.
struct MapFnsTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    int id = 0;
    std::string pts, regs;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        // The counter outlives the fixture object, so tables, files and the object variable get
        // new names in each test of a run: MfPts1, mfpts1.tab and mfo1 first, then MfPts2 and so
        // on.
        static int round = 0;
        const std::string n = std::to_string(++round);
        pts = "MfPts" + n;
        regs = "MfRegs" + n;
        // Shared by both tables and by the Set statement, so the coordinates written below are
        // read in the system in which the tables store them.
        const std::string cs = " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
        // One object variable serves three times, so each object is inserted before the next
        // Create overwrites it. The points become rows 1 and 2 of the first table and the square
        // from 200 to 400 becomes row 1 of the second. The order in Map From makes the points
        // layer 1 and the regions layer 2.
        std::string text = "Create Table " + pts + " (N Integer) File \"mfpts" + n + ".tab\"\n" +
                           "Create Map For " + pts + cs + "Create Table " + regs +
                           " (N Integer) File \"mfregs" + n + ".tab\"\n" + "Create Map For " + regs + cs +
                           "Set" + cs + "Dim mfo" + n + " As Object\n" + "Create Point Into Variable mfo" +
                           n + " (100, 100)\n" + "Insert Into " + pts + " (N, Obj) Values (1, mfo" + n +
                           ")\n" + "Create Point Into Variable mfo" + n + " (500, 500)\n" + "Insert Into " +
                           pts + " (N, Obj) Values (2, mfo" + n + ")\n" + "Create Region Into Variable mfo" +
                           n + " 1 4 (200, 200) (400, 200) (400, 400) (200, 400)\n" + "Insert Into " + regs +
                           " (N, Obj) Values (1, mfo" + n + ")\n" + "Map From " + pts + ", " + regs + "\n";
        // A failed assertion in SetUp skips the test body, so no test runs on a half-built map;
        // TearDown still runs.
        ASSERT_TRUE(RunText(text));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        // The cosmetic layer is not in this count; the functions reach it as layer 0.
        ASSERT_EQ(2, rec->content->layerCount);
        // A new map opens on its smallest layer: show them all.
        ASSERT_TRUE(MapWinZoomToLayerExtent(rec, nullptr, 0));
        id = MapWinIdOf(w);
        ASSERT_NE(0, id);
        // Empties the hit list, so that a SearchInfo before the first search of a test meets error
        // 1329 and not the hits of an earlier test.
        SearchResultsFree(nullptr, 1);
    }
    // The tables and windows are closed while the map window layer is still running, and the layer
    // stops after that. Errors are cleared last, so none raised by these steps reaches the next
    // test.
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
};

TEST_F(MapFnsTest, CountsAndIdsNameTheMapWindow) {
    FnOutcome front = CallFn("FrontWindow", {});
    ASSERT_TRUE(front.ok) << front.error;
    EXPECT_EQ(id, front.result.lng);
    FnOutcome num = CallFn("NumWindows", {});
    ASSERT_TRUE(num.ok);
    // Only a lower bound, so the test also holds when other document windows are open.
    EXPECT_GE(num.result.shrt, 1);
    FnOutcome all = CallFn("NumAllWindows", {});
    ASSERT_TRUE(all.ok);
    EXPECT_GE(all.result.shrt, num.result.shrt);

    // 0 stands for the front window, and an id is accepted as well as a position; both give the id
    // back.
    EXPECT_EQ(std::to_string(id), CallFn("WindowID", {I(0)}).Text());
    EXPECT_EQ(std::to_string(id), CallFn("WindowID", {I(id)}).Text());
    // The window counted among the document windows gives the same id.
    bool seen = false;
    for (int i = 1; i <= num.result.shrt; ++i)
        seen = seen || CallFn("WindowID", {I(i)}).Text() == std::to_string(id);
    EXPECT_TRUE(seen);
}

TEST_F(MapFnsTest, WindowInfoAttributes) {
    struct Case {
        int attribute;
        std::string want;
    };
    // Pairs of attribute and expected text; logical results read as "T" or "F". Attribute 10 names
    // the table of the top layer, and 13 gives back the id itself.
    const std::vector<Case> cases = {
        {3, "1"}, {8, "T"}, {10, pts}, {11, "T"}, {13, std::to_string(id)}, {16, "T"}, {19, "F"},
    };
    for (const Case& c : cases) {
        FnOutcome r = CallFn("WindowInfo", {I(id), S(c.attribute)});
        ASSERT_TRUE(r.ok) << c.attribute << " " << r.error;
        EXPECT_EQ(c.want, r.Text()) << "attribute " << c.attribute;
    }
    FnOutcome title = CallFn("WindowInfo", {I(id), S(1)});
    EXPECT_NE(std::string::npos, title.Text().find(pts)) << title.Text();
    FnOutcome width = CallFn("WindowInfo", {I(id), S(4)});
    ASSERT_TRUE(width.ok);
    EXPECT_GT(width.result.num, 0.0);
    // The window's own workspace statements; a copy leaves out the position.
    FnOutcome own = CallFn("WindowInfo", {I(id), S(14)});
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_NE(std::string::npos, own.Text().find("Map From " + pts)) << own.Text();
    EXPECT_NE(std::string::npos, own.Text().find("  Position (")) << own.Text();
    FnOutcome copy = CallFn("WindowInfo", {I(id), S(15)});
    ASSERT_TRUE(copy.ok) << copy.error;
    EXPECT_EQ(std::string::npos, copy.Text().find("  Position (")) << copy.Text();
    // Printer option words answer with the keyword table's words.
    for (int a : {29, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}) {
        // Only success and the string type are checked, since the words themselves are left open.
        // These are expectations, not assertions, so one failing attribute does not hide the rest.
        FnOutcome r = CallFn("WindowInfo", {I(id), S(a)});
        EXPECT_TRUE(r.ok) << a << " " << r.error;
        EXPECT_EQ(kValString, r.result.type) << a;
    }
}

TEST_F(MapFnsTest, WindowInfoSpecialWindowsAndErrors) {
    // Numbers from 1001 up can stand for a special window in place of an id, and attribute 3 then
    // answers with the same number.
    EXPECT_EQ("1011", CallFn("WindowInfo", {I(1011), S(3)}).Text());
    EXPECT_EQ("1003", CallFn("WindowInfo", {I(1003), S(3)}).Text());
    EXPECT_EQ("1001", CallFn("WindowInfo", {I(1001), S(3)}).Text());
    EXPECT_EQ("0", CallFn("WindowInfo", {I(1001), S(4)}).Text());

    FnOutcome bad = CallFn("WindowInfo", {I(999999), S(1)});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(648, bad.errorId);
    EXPECT_EQ("999999", bad.errorText1);
    // Not every special number is accepted at this point: 1002 and 1005 fail just as an unknown id
    // does.
    EXPECT_EQ(648, CallFn("WindowInfo", {I(1002), S(1)}).errorId);
    EXPECT_EQ(648, CallFn("WindowInfo", {I(1005), S(1)}).errorId);
    // The window is good here, so the error moves to argument 2: 2 and 41 are no attributes of
    // this function, and a text in place of a number gives 305 in place of 644.
    EXPECT_EQ("644:2", CallFn("WindowInfo", {I(id), S(2)}).error);
    EXPECT_EQ("644:2", CallFn("WindowInfo", {I(id), S(41)}).error);
    EXPECT_EQ("305:2", CallFn("WindowInfo", {I(id), T("x")}).error);
}

TEST_F(MapFnsTest, NegativeNumbersCountTheToolWindowsToo) {
    // An Info window (kind 12): "NumAllWindows" counts it, "NumWindows" does not.
    const int info = MapFnsTestMakeWindow(12);
    ASSERT_NE(0, info);
    // Attribute 3 translates kind 12 to 1008, and 1008 in turn finds this window. Other kinds come
    // back as they are, such as 2 for a window made with kind 2.
    EXPECT_EQ("1008", CallFn("WindowInfo", {I(info), S(3)}).Text());
    EXPECT_EQ("1008", CallFn("WindowInfo", {I(1008), S(3)}).Text());
    EXPECT_EQ(std::to_string(info), CallFn("WindowID", {I(1008)}).Text());
    const int numWindows = CallFn("NumWindows", {}).result.shrt;
    const int numAll = CallFn("NumAllWindows", {}).result.shrt;
    EXPECT_GT(numAll, numWindows);
    // Negative positions run from -1 to -numAll. The test does not fix which of them is the Info
    // window, only that one is.
    bool infoByNegative = false;
    for (int i = 1; i <= numAll; ++i)
        infoByNegative = infoByNegative || CallFn("WindowInfo", {I(-i), S(3)}).Text() == "1008";
    EXPECT_TRUE(infoByNegative);
    // Positive positions cover just the windows that NumWindows counts, so the Info window must
    // not turn up among them.
    for (int i = 1; i <= numWindows; ++i) EXPECT_NE("1008", CallFn("WindowInfo", {I(i), S(3)}).Text()) << i;
    // One past the last position is refused and the error text repeats the number passed: with one
    // document window, 2 gives error 648 with "2".
    FnOutcome past = CallFn("WindowInfo", {I(numWindows + 1), S(3)});
    EXPECT_EQ(648, past.errorId);
    EXPECT_EQ(std::to_string(numWindows + 1), past.errorText1);
    MapFnsTestDropWindow(info);
}

TEST_F(MapFnsTest, NoFrontWindowAfterClosing) {
    // From here on w and rec are stale, so the checks below go through the functions alone.
    MapFnsTestDropWindow(id);
    ASSERT_EQ(nullptr, MapWinLastWindow());
    // With no window open, FrontWindow and WindowID answer 0 without an error, but WindowInfo has
    // nothing to describe and fails with 648.
    EXPECT_EQ("0", CallFn("FrontWindow", {}).Text());
    EXPECT_EQ("0", CallFn("WindowID", {I(0)}).Text());
    FnOutcome r = CallFn("WindowInfo", {I(0), S(3)});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(648, r.errorId);
    EXPECT_EQ("0", r.errorText1);
}

TEST_F(MapFnsTest, MapperInfoAttributes) {
    struct Case {
        int attribute;
        std::string want;
    };
    const std::vector<Case> cases = {
        {9, "2"}, {11, "m"}, {14, "T"}, {16, "0"}, {20, "1"}, {23, "0"}, {24, "off"},
    };
    for (const Case& c : cases) {
        FnOutcome r = CallFn("MapperInfo", {I(id), S(c.attribute)});
        ASSERT_TRUE(r.ok) << c.attribute << " " << r.error;
        EXPECT_EQ(c.want, r.Text()) << "attribute " << c.attribute;
    }
    // Both attributes return the coordinate system as a clause; 17 leaves out the bounds and 22
    // includes them.
    FnOutcome clause = CallFn("MapperInfo", {I(id), S(17)});
    EXPECT_NE(std::string::npos, clause.Text().find("NonEarth")) << clause.Text();
    EXPECT_EQ(std::string::npos, clause.Text().find("Bounds")) << clause.Text();
    FnOutcome bounded = CallFn("MapperInfo", {I(id), S(22)});
    EXPECT_NE(std::string::npos, bounded.Text().find("Bounds")) << bounded.Text();

    // The view holds every object; its centre lies between its corners.
    double v[9] = {};
    for (int a = 1; a <= 8; ++a) {
        FnOutcome r = CallFn("MapperInfo", {I(id), S(a)});
        ASSERT_TRUE(r.ok) << a << " " << r.error;
        v[a] = r.result.num;
    }
    EXPECT_GT(v[1], 0.0);
    EXPECT_LE(v[5], 100.0);
    EXPECT_LE(v[6], 100.0);
    EXPECT_GE(v[7], 500.0);
    EXPECT_GE(v[8], 500.0);
    // The tolerance grows with the view: a view 1000 m wide allows the centre to be 0.001 m off.
    EXPECT_NEAR((v[5] + v[7]) / 2, v[3], 1e-6 * (v[7] - v[5]));
    EXPECT_NEAR((v[6] + v[8]) / 2, v[4], 1e-6 * (v[8] - v[6]));
    // The zoom is the view width, in the current distance units (miles).
    EXPECT_NEAR(v[1], (v[7] - v[5]) / 1609.344, 0.01 * v[1]);
}

TEST_F(MapFnsTest, MapperInfoErrors) {
    FnOutcome none = CallFn("MapperInfo", {I(999999), S(1)});
    // An unknown id is error 590 here, where WindowInfo reports 648.
    EXPECT_EQ(590, none.errorId);
    EXPECT_EQ("999999", none.errorText1);
    // 25 and 0 lie just outside the attributes on either side.
    EXPECT_EQ("644:2", CallFn("MapperInfo", {I(id), S(25)}).error);
    EXPECT_EQ("644:2", CallFn("MapperInfo", {I(id), S(0)}).error);
    // A registered window of another kind is no map.
    const int otherId = MapFnsTestMakeWindow(2);
    // The helper returns 0 when the window could not be made, and these checks are then passed
    // over.
    if (otherId) {
        EXPECT_EQ(313, CallFn("MapperInfo", {I(otherId), S(1)}).errorId);
        FnOutcome search = CallFn("SearchPoint", {I(otherId), N(1), N(1)});
        EXPECT_EQ(313, search.errorId);
        // The search functions put the argument position in the error text, while MapperInfo puts
        // the id there.
        EXPECT_EQ("1", search.errorText1);
        // WindowInfo also serves windows that are no maps: the kind comes back, and attribute 10,
        // which names a table for a map, is empty.
        EXPECT_EQ("2", CallFn("WindowInfo", {I(otherId), S(3)}).Text());
        EXPECT_EQ("", CallFn("WindowInfo", {I(otherId), S(10)}).Text());
        MapFnsTestDropWindow(otherId);
    }
}

TEST_F(MapFnsTest, LayerInfoAttributes) {
    struct Case {
        int layer, attribute;
        std::string want;
    };
    // Triples of layer, attribute and expected text. Layer 0 is the cosmetic layer, which is why
    // attributes 7 and 24 answer differently for it than for layer 1.
    const std::vector<Case> cases = {
        {1, 1, pts},  {2, 1, regs}, {1, 7, "F"}, {0, 7, "T"},  {1, 3, "T"},  {1, 24, "0"},
        {0, 24, "1"}, {1, 21, "F"}, {1, 4, "F"}, {1, 25, "3"}, {1, 29, "F"}, {1, 34, ""},
    };
    for (const Case& c : cases) {
        FnOutcome r = CallFn("LayerInfo", {I(id), S(c.layer), S(c.attribute)});
        ASSERT_TRUE(r.ok) << c.layer << "/" << c.attribute << " " << r.error;
        EXPECT_EQ(c.want, r.Text()) << "layer " << c.layer << " attribute " << c.attribute;
    }
    FnOutcome cosmetic = CallFn("LayerInfo", {I(id), S(0), S(1)});
    ASSERT_TRUE(cosmetic.ok);
    // The alias of the cosmetic table is not set by the test, so the expected name is taken from
    // the map's own record.
    EXPECT_EQ(rec->content->cosmeticLayer->table->alias, cosmetic.Text());
    FnOutcome path = CallFn("LayerInfo", {I(id), S(1), S(8)});
    EXPECT_NE(std::string::npos, path.Text().find(".tab")) << path.Text();
    // Styles are compared by value type only. The brush is asked of the region layer and the
    // symbol of the point layer.
    EXPECT_EQ(kValPen, CallFn("LayerInfo", {I(id), S(1), S(10)}).result.type);
    EXPECT_EQ(kValBrush, CallFn("LayerInfo", {I(id), S(2), S(12)}).result.type);
    EXPECT_EQ(kValSymbol, CallFn("LayerInfo", {I(id), S(1), S(13)}).result.type);
    EXPECT_EQ(kValFont, CallFn("LayerInfo", {I(id), S(1), S(18)}).result.type);

    // With two layers the valid numbers are 0 to 2, so 3 and -1 fail on argument 2. A bad
    // attribute on a good layer fails on argument 3.
    EXPECT_EQ("644:2", CallFn("LayerInfo", {I(id), S(3), S(1)}).error);
    EXPECT_EQ("644:2", CallFn("LayerInfo", {I(id), S(-1), S(1)}).error);
    EXPECT_EQ("644:3", CallFn("LayerInfo", {I(id), S(1), S(37)}).error);
    EXPECT_EQ(590, CallFn("LayerInfo", {I(999999), S(1), S(1)}).errorId);
}

TEST_F(MapFnsTest, SearchesKeepTheirHitsForSearchInfo) {
    // Has to come before any search in this test, as it checks the answer for an empty hit list.
    FnOutcome before = CallFn("SearchInfo", {I(1), S(1)});
    EXPECT_FALSE(before.ok);
    EXPECT_EQ(1329, before.errorId);

    // Inside the region only.
    FnOutcome inRegion = CallFn("SearchPoint", {I(id), N(300), N(300)});
    ASSERT_TRUE(inRegion.ok) << inRegion.error;
    EXPECT_EQ(1, inRegion.result.lng);
    // SearchInfo takes the hit's position, counted from 1; attribute 1 gives its table and 2 its
    // row. Each new search replaces the hits of the one before.
    EXPECT_EQ(regs, CallFn("SearchInfo", {I(1), S(1)}).Text());
    EXPECT_EQ("1", CallFn("SearchInfo", {I(1), S(2)}).Text());

    // On the second point, far from the region.
    FnOutcome onPoint = CallFn("SearchPoint", {I(id), N(500), N(500)});
    ASSERT_TRUE(onPoint.ok);
    EXPECT_EQ(1, onPoint.result.lng);
    EXPECT_EQ(pts, CallFn("SearchInfo", {I(1), S(1)}).Text());
    EXPECT_EQ("2", CallFn("SearchInfo", {I(1), S(2)}).Text());

    // Nowhere: the list is emptied.
    EXPECT_EQ("0", CallFn("SearchPoint", {I(id), N(800), N(100)}).Text());
    EXPECT_EQ(1329, CallFn("SearchInfo", {I(1), S(1)}).errorId);

    // Every centroid lies in the rectangle; the last found comes first.
    FnOutcome rect = CallFn("SearchRect", {I(id), N(0), N(0), N(1000), N(1000)});
    ASSERT_TRUE(rect.ok);
    // Two points and the region, whose centroid is (300, 300). The regions are searched after the
    // points, so their hit is item 1 and a point is item 3.
    EXPECT_EQ(3, rect.result.lng);
    EXPECT_EQ(regs, CallFn("SearchInfo", {I(1), S(1)}).Text());
    EXPECT_EQ(pts, CallFn("SearchInfo", {I(3), S(1)}).Text());
    // Three hits make 1 to 3 the valid positions, so 4 and 0 are both refused on argument 1.
    EXPECT_EQ("644:1", CallFn("SearchInfo", {I(4), S(1)}).error);
    EXPECT_EQ("644:1", CallFn("SearchInfo", {I(0), S(1)}).error);
    EXPECT_EQ("644:2", CallFn("SearchInfo", {I(1), S(3)}).error);

    // The ellipse inside the same rectangle leaves out the corner point (100, 100).
    FnOutcome radius = CallFn("SearchRadius", {I(id), N(0), N(0), N(1000), N(1000)});
    ASSERT_TRUE(radius.ok);
    EXPECT_EQ(2, radius.result.lng);
    for (int n = 1; n <= 2; ++n) {
        const std::string table = CallFn("SearchInfo", {I(n), S(1)}).Text();
        const std::string row = CallFn("SearchInfo", {I(n), S(2)}).Text();
        // Table and row are tested together, because row 1 exists in both tables and the region's
        // row 1 is a proper hit.
        EXPECT_FALSE(table == pts && row == "1") << "item " << n;
    }
    // A rectangle given corner-first the other way round finds the same.
    EXPECT_EQ("2", CallFn("SearchRadius", {I(id), N(1000), N(1000), N(0), N(0)}).Text());

    FnOutcome bad = CallFn("SearchRect", {I(999999), N(0), N(0), N(1), N(1)});
    EXPECT_EQ(590, bad.errorId);
    EXPECT_EQ("1", bad.errorText1);
    EXPECT_EQ("305:3", CallFn("SearchPoint", {I(id), N(1), T("y")}).error);
}

TEST_F(MapFnsTest, LabelFunctionsWithoutLabels) {
    FnOutcome first = CallFn("LabelFindFirst", {I(id), S(1), L(true)});
    ASSERT_TRUE(first.ok) << first.error;
    // Finding no label is an answer, not an error; only LabelInfo, which needs a current label,
    // fails, and it names the layer's table.
    EXPECT_EQ("F", first.Text());
    EXPECT_EQ("F", CallFn("LabelFindNext", {I(id), S(1)}).Text());
    FnOutcome info = CallFn("LabelInfo", {I(id), S(1), S(6)});
    EXPECT_FALSE(info.ok);
    EXPECT_EQ(1344, info.errorId);
    EXPECT_EQ(pts, info.errorText1);

    // Row 0 is refused with an error of its own, while a row without a label, as two calls below,
    // simply gives "F".
    FnOutcome zero = CallFn("LabelFindByID", {I(id), S(1), I(0), T(""), L(false)});
    EXPECT_EQ(1345, zero.errorId);
    EXPECT_EQ("0", zero.errorText1);
    EXPECT_EQ("305:4", CallFn("LabelFindByID", {I(id), S(1), I(1), T("NoSuchTable"), L(false)}).error);
    EXPECT_EQ("F", CallFn("LabelFindByID", {I(id), S(1), I(1), T(pts.c_str()), L(false)}).Text());
    EXPECT_EQ("644:2", CallFn("LabelFindFirst", {I(id), S(5), L(true)}).error);
}

TEST_F(MapFnsTest, LabelCursorWalksThePlacedLabels) {
    // LayerListNth counts from 0, so this is the points' layer, which the functions call layer 1.
    LayerRec* layer = LayerListNth(&rec->content->layers, 0);
    // Labelling is switched on and the map redrawn before the first search. Without these two
    // steps the cursor finds nothing, as the test above shows.
    ASSERT_TRUE(LayerLabelSetAuto(layer, 1));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    std::vector<std::string> rows;
    // LabelFindFirst sets the current label, LabelInfo reads it and LabelFindNext moves on until
    // it answers "F". The limit of 5 ends the loop should the cursor never run out; the comparison
    // of rows after the loop then fails.
    for (bool more = CallFn("LabelFindFirst", {I(id), S(1), L(true)}).Text() == "T"; more && rows.size() < 5;
         more = CallFn("LabelFindNext", {I(id), S(1)}).Text() == "T") {
        rows.push_back(CallFn("LabelInfo", {I(id), S(1), S(6)}).Text());
        EXPECT_EQ(pts, CallFn("LabelInfo", {I(id), S(1), S(7)}).Text());
        EXPECT_EQ("F", CallFn("LabelInfo", {I(id), S(1), S(8)}).Text());
        EXPECT_EQ("T", CallFn("LabelInfo", {I(id), S(1), S(20)}).Text());
        FnOutcome object = CallFn("LabelInfo", {I(id), S(1), S(1)});
        ASSERT_TRUE(object.ok) << object.error;
        EXPECT_EQ(kValObject, object.result.type);
        // Stops the test before the pointer is read on the next line.
        ASSERT_NE(nullptr, object.result.ptr);
        EXPECT_EQ(kObjText, static_cast<const MapObject*>(object.result.ptr)->kind);
        // A point label is attached to its point (100, 100) or (500, 500).
        const double x = CallFn("LabelInfo", {I(id), S(1), S(3)}).result.num;
        const double y = CallFn("LabelInfo", {I(id), S(1), S(4)}).result.num;
        // Both points have equal coordinates, so one number serves for x and y: row 1 expects 100,
        // row 2 expects 500.
        const double px = rows.back() == "1" ? 100 : 500;
        EXPECT_NEAR(px, x, 0.01) << rows.back();
        EXPECT_NEAR(px, y, 0.01) << rows.back();
        EXPECT_EQ("644:3", CallFn("LabelInfo", {I(id), S(1), S(21)}).error);
    }
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), rows);
    // After the last label no label is current.
    EXPECT_EQ(1344, CallFn("LabelInfo", {I(id), S(1), S(6)}).errorId);

    // A find by row makes its label current whatever the cursor's position: row 2 is read first,
    // then row 1.
    FnOutcome byId = CallFn("LabelFindByID", {I(id), S(1), I(2), T(""), L(true)});
    ASSERT_TRUE(byId.ok) << byId.error;
    EXPECT_EQ("T", byId.Text());
    EXPECT_EQ("2", CallFn("LabelInfo", {I(id), S(1), S(6)}).Text());
    EXPECT_EQ("T", CallFn("LabelFindByID", {I(id), S(1), I(1), T(pts.c_str()), L(false)}).Text());
    EXPECT_EQ("1", CallFn("LabelInfo", {I(id), S(1), S(6)}).Text());
    // The table has two rows, so row 3 has no label; the answer is "F" and not error 1345.
    EXPECT_EQ("F", CallFn("LabelFindByID", {I(id), S(1), I(3), T(""), L(true)}).Text());
    // The regions' layer shows no labels.
    EXPECT_EQ("F", CallFn("LabelFindFirst", {I(id), S(2), L(false)}).Text());
}

TEST_F(MapFnsTest, LegendAnd3DFunctionsNameTheWrongWindow) {
    // The window exists but is of the wrong kind, so the legend functions give 4112 and the other
    // two 1422; an id that leads to no window still gives 590.
    EXPECT_EQ(4112, CallFn("LegendInfo", {I(id), S(1)}).errorId);
    EXPECT_EQ(4112, CallFn("LegendFrameInfo", {I(id), S(1), S(1)}).errorId);
    EXPECT_EQ(4112, CallFn("LegendStyleInfo", {I(id), S(1), S(1), S(1)}).errorId);
    EXPECT_EQ(590, CallFn("LegendInfo", {I(999999), S(1)}).errorId);
    EXPECT_EQ(1422, CallFn("Map3DInfo", {I(id), S(1)}).errorId);
    EXPECT_EQ(1422, CallFn("PrismVuvUrir", {I(id), S(1)}).errorId);
}

TEST_F(MapFnsTest, ButtonPadInfoOfAFloatingPad) {
    FnOutcome none = CallFn("ButtonPadInfo", {T("NoSuchPad"), S(1)});
    EXPECT_EQ(654, none.errorId);
    EXPECT_EQ("NoSuchPad", none.errorText1);
    MapFnsTestPadsBegin();
    ASSERT_TRUE(
        RunText("Create ButtonPad \"FnPad\" As PushButton Calling 102 Separator PushButton Calling 103 "
                "PushButton Calling 104 Width 3\n"));
    EXPECT_EQ("T", CallFn("ButtonPadInfo", {T("FnPad"), S(1)}).Text());
    // The pad is found by name without regard to case.
    EXPECT_EQ("3", CallFn("ButtonPadInfo", {T("fnpad"), S(3)}).Text());
    FnOutcome width = CallFn("ButtonPadInfo", {T("FnPad"), S(2)});
    ASSERT_TRUE(width.ok) << width.error;
    // The pad was created with a width of 3, which is the upper bound for attribute 2.
    EXPECT_GE(width.result.shrt, 1);
    EXPECT_LE(width.result.shrt, 3);
    EXPECT_TRUE(CallFn("ButtonPadInfo", {T("FnPad"), S(6)}).ok);
    EXPECT_TRUE(CallFn("ButtonPadInfo", {T("FnPad"), S(4)}).ok);
    EXPECT_EQ("644:2", CallFn("ButtonPadInfo", {T("FnPad"), S(7)}).error);
    MapFnsTestPadsEnd();
}

TEST_F(MapFnsTest, StopRestoresTheRows) {
    MapWinStop();
    // While the layer is stopped the functions fail, even for an id that was good before.
    EXPECT_FALSE(CallFn("WindowInfo", {I(id), S(3)}).ok);
    EXPECT_FALSE(CallFn("SearchInfo", {I(1), S(1)}).ok);
    // Starting again brings the functions back. A special window is asked for here because it
    // needs no open map.
    MapWinStart();
    EXPECT_EQ("1001", CallFn("WindowInfo", {I(1001), S(3)}).Text());
}

}  // namespace
