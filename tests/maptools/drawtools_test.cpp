// The drawing tools on a map window, fed events as the window passes them
// on: the object each tool stores (kind, nodes, styles, edit code), the
// symbol made on the press and nothing on a release at the press, Shift
// and Ctrl, polygons and polylines ended by a double click or by a click on
// the first node, Backspace, shapes too small to keep, Undo, the node search
// of snapping (its ties and the square that shrinks round the nearest node),
// snapping in the window with and without a node in range, tracing round a
// ring both ways, autoscroll when a drag reaches the edge, and the tools of
// programs leaving what they drew in CommandInfo.
#include "maptools/drawtools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "frame/pads.h"
#include "geometry/arcs.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "kestrel/cmdinfo.h"
#include "maptools/drawobj.h"
#include "maptools/scrolling.h"
#include "maptools/snap.h"
#include "maptools/tools.h"
#include "maptools/trace.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "tables/rowedit.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/maptools/mapcase.h"
#include "values/value.h"

namespace {

// Row 1: a ring of six nodes round (100, 100) to (300, 300), two on each
// long side; row 2: a point far from it.
std::string DrawingRows(const std::string& table) {
    // The insertion order matters: Ring() reads the region as row 1, and the point sits at (900,
    // 900), away from the places where the tests draw. The extra nodes at x = 200 give the tracing
    // test something to pass through between two corners.
    return "Dim oDrawn As Object\n"
           "Create Region Into Variable oDrawn 1 6 (100, 100) (200, 100) (300, 100) (300, 300) (200, 300) "
           "(100, 300)\n"
           "Insert Into " +
           table + " (A, Obj) Values (1, oDrawn)\nInsert Into " + table +
           " (A, Obj) Values (2, CreatePoint(900, 900))\n";
}

// Each test gets a fresh table and map window with one editable layer. Tests aim in map units
// through Px, send events straight to the tool functions, and read results back from the table
// with Fetch. Expected values come from Data, so they are in the same integer coordinates as the
// stored objects.
struct DrawingOnMap : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        // The counter outlives the fixture objects, so each test opens a table under a new name:
        // Drawn1, Drawn2 and so on.
        static int round = 0;
        const std::string name = "Drawn" + std::to_string(++round);
        // The coordinate system is set before the rows are created, so that their numbers are read
        // as metres within 0 to 1000. The map is opened last, over a table that already holds both
        // rows.
        ASSERT_TRUE(RunMapText(SquareTableAndMap(name) +
                               "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
                               DrawingRows(name) + "Map From " + name + "\n"));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        ASSERT_TRUE(ViewSquare(rec, 1000));
        layer = LayerListNth(&rec->content->layers, 0);
        ASSERT_NE(nullptr, layer);
        // What Set Map ... Editable On does to the window's one layer.
        layer->flags |= kLayerEditable;
        // The flag on the layer and the pointer in the window's content are set together; one
        // states that the layer may be edited, the other which layer it is.
        rec->content->editableLayer = layer;
    }
    // The current tool, trace mode, current button and CommandInfo are set without naming a
    // window, so they are put back here for the next test. Snap mode is set through w and
    // therefore has to be switched off before Close All closes that window.
    void TearDown() override {
        ToolSelect(1701);
        DrawToolsAbort(nullptr);
        if (WinSnapModeOn(w)) WinSetSnapMode(w, 0);
        TraceModeSet(0);
        ButtonCurrentSet(-1);
        ClearCommandInfo();
        RunMapText("Close All\n");
        StopMapTools();
    }
    // Rounds to the nearest whole pixel, so the result can lie up to half a pixel from the map
    // point asked for. Exact comparisons therefore start from Data(Px(x, y)), not from the map
    // coordinates themselves.
    IntPoint Px(double x, double y) const {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        return IntPoint{static_cast<std::int32_t>(std::lround(h)), static_cast<std::int32_t>(std::lround(v))};
    }
    // A window pixel in the table's coordinates.
    IntPoint Data(const IntPoint& pixel) const {
        // Goes through the layer's transform as it stands at the time of the call. After the view
        // has scrolled, the same pixel gives another result, so a value wanted from before a
        // scroll has to be taken before it.
        IntPoint d{};
        XformViewToDataPoints(&layer->mapTransform, &pixel, &d, 1);
        return d;
    }
    // One map unit in the table's coordinates, and a pixel's size in them.
    double Unit() const { return std::fabs(static_cast<double>(Data(Px(1, 0)).x - Data(Px(0, 0)).x)); }
    // Measures between two neighbouring pixels in the middle of the view, along x only. The
    // absolute value keeps the size positive whichever way the axis runs.
    double PixelSize() const {
        const IntPoint c = Px(500, 500);
        return std::fabs(static_cast<double>(Data(IntPoint{c.x + 1, c.y}).x - Data(c).x));
    }
    // The event is built in a raw buffer of the size the window layer states, aligned for the cast
    // to PwlEvent. It lives only for this call.
    void Send(int kind, const IntPoint& p, int shift = 0, int ctrl = 0) {
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeMouseEvent(e, kind, p.x, p.y);
        MapUiSetEventButtons(e, shift, ctrl, 0);
        ToolMouseEvent(w, e);
    }
    void Key(int key) {
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeKeyEvent(e, key);
        ToolKeyEvent(w, e);
    }
    // Press and release fall on the same pixel with no move between them, and Shift is held for
    // both.
    void Click(const IntPoint& p, int shift = 0) {
        Send(kMapUiMouseDown, p, shift);
        Send(kMapUiMouseUp, p, shift);
    }
    // The second click of a double click.
    void Double(const IntPoint& p) {
        // This is only the second half: the tests send a Click at the same pixel first. Click(c)
        // followed by Double(c) leaves one node at c, not two.
        Send(kMapUiMouseDouble, p);
        Send(kMapUiMouseUp, p);
    }
    // Passes through the midpoint first, so the tool sees a shape in progress before the final
    // one. The halves are whole numbers: from (400, 400) to (460, 425) the first move goes to
    // (430, 412).
    void Drag(const IntPoint& a, const IntPoint& b, int shift = 0, int ctrl = 0) {
        Send(kMapUiMouseDown, a, shift, ctrl);
        Send(kMapUiMouseMove, IntPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}, shift, ctrl);
        Send(kMapUiMouseMove, b, shift, ctrl);
        Send(kMapUiMouseUp, b, shift, ctrl);
    }
    std::int32_t Rows() const { return TableRowCount(layer->table); }
    // The object of a row (the last one by default); false without one.
    bool Fetch(MapObject* o, std::int32_t row = 0) const {
        // Rows count from 1, which leaves 0 free to mean the last one. The object is initialised
        // before anything can fail, so the caller may free it even after a false result. Whatever
        // it held before is overwritten, so a caller that reuses an object must call ObjFreeData
        // first.
        SearchCursor c{};
        InitMapObject(o, kObjNone);
        const bool ok = SearchCursorOpen(&c, layer->table) &&
                        SearchCursorFetch(&c, row ? row : Rows(), 1, o, nullptr) && o->kind != kObjNone;
        SearchCursorClose(&c);
        return ok;
    }
    // Reads section 0 only, and gives an empty list when that section has no nodes.
    std::vector<IntPoint> Nodes(const MapObject& o) const {
        const std::int32_t n = ObjSectionNodeCount(&o, nullptr, 0);
        std::vector<IntPoint> nodes(static_cast<std::size_t>(n));
        if (n > 0) ObjGetNodes(&o, 0, 0, nodes.data(), n);
        return nodes;
    }
    // The ring's nodes as the table holds them.
    std::vector<IntPoint> Ring() const {
        MapObject o;
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failed fetch the list is not the ring's, which the callers catch by asserting six nodes.
        // Reading the stored nodes lets snapped points be compared with no tolerance.
        EXPECT_TRUE(Fetch(&o, 1));
        std::vector<IntPoint> nodes = Nodes(o);
        ObjFreeData(&o);
        return nodes;
    }
    // Gives 0 when the table has no base record or no edit, which cannot be mistaken for the code
    // 10 the tests look for.
    std::uint32_t EditCode() const {
        BaseTableRec* base = TableObjectBase(layer->table);
        return base && base->edit ? base->edit->tag : 0;
    }
};

// The tolerance applies to each axis by itself, so it describes a square, not a circle; 0 asks for
// equal points. Subtracting as doubles keeps distant coordinates from overflowing.
bool Near(const IntPoint& a, const IntPoint& b, double tolerance) {
    return std::fabs(static_cast<double>(a.x) - b.x) <= tolerance &&
           std::fabs(static_cast<double>(a.y) - b.y) <= tolerance;
}

struct TwoPointCase {
    std::int32_t command;
    int kind;
};

// One drag, 200 units wide and 100 high, serves all five tools. The unequal sides make a swap of
// width and height show. Rows pile up from case to case, so the count is taken anew before each
// drag.
TEST_F(DrawingOnMap, EachDragToolStoresItsKindWithTheCurrentStylesAndEditCodeTen) {
    const TwoPointCase cases[] = {
        {1712, kObjLine}, {1716, kObjArc}, {1717, kObjRect}, {1718, kObjRoundRect}, {1715, kObjEllipse}};
    const IntPoint a = Px(500, 500), b = Px(700, 600);
    const IntPoint da = Data(a), db = Data(b);
    for (const TwoPointCase& c : cases) {
        SCOPED_TRACE(c.command);
        ToolSelect(c.command);
        const std::int32_t before = Rows();
        Drag(a, b);
        ASSERT_EQ(before + 1, Rows());
        EXPECT_EQ(10u, EditCode());
        MapObject o;
        ASSERT_TRUE(Fetch(&o));
        EXPECT_EQ(c.kind, o.kind);
        // Sorted corners, because the drag's direction in pixels need not be the direction in
        // table coordinates.
        IntRect spanned{std::min(da.x, db.x), std::min(da.y, db.y), std::max(da.x, db.x),
                        std::max(da.y, db.y)};
        switch (c.kind) {
            case kObjLine:
                // No tolerance: the ends must be exactly what the transform makes of the two
                // pixels.
                EXPECT_TRUE(Near(IntPoint{o.u.line.x1, o.u.line.y1}, da, 0));
                EXPECT_TRUE(Near(IntPoint{o.u.line.x2, o.u.line.y2}, db, 0));
                EXPECT_EQ(CurrentStyles.linePen.colour, o.pen.colour);
                break;
            case kObjArc: {
                // A quarter of the ellipse from the press to the release: its bounds are the drag's.
                IntPoint s{}, e{};
                ArcGeometry(&o.u.arc.rect, o.u.arc.start, o.u.arc.end, &s, &e);
                // The arc may be stored running from either end, so both orders pass. Two table
                // units allow for rounding when the ends are worked out from the angles.
                EXPECT_TRUE((Near(s, da, 2) && Near(e, db, 2)) || (Near(s, db, 2) && Near(e, da, 2)));
                EXPECT_TRUE(Near(IntPoint{o.bounds.x1, o.bounds.y1}, IntPoint{spanned.x1, spanned.y1}, 2));
                EXPECT_TRUE(Near(IntPoint{o.bounds.x2, o.bounds.y2}, IntPoint{spanned.x2, spanned.y2}, 2));
                break;
            }
            case kObjEllipse: {
                // An ellipse grows from its centre: the press.
                const IntPoint opposite{2 * da.x - db.x, 2 * da.y - db.y};
                // The far corner is the release mirrored through the press: with the press at 100
                // and the release at 140, it is 2 * 100 - 140 = 60, and the bounds run from 60 to
                // 140.
                EXPECT_TRUE(Near(IntPoint{o.bounds.x1, o.bounds.y1},
                                 IntPoint{std::min(opposite.x, db.x), std::min(opposite.y, db.y)},
                                 PixelSize()));
                EXPECT_TRUE(Near(IntPoint{o.bounds.x2, o.bounds.y2},
                                 IntPoint{std::max(opposite.x, db.x), std::max(opposite.y, db.y)},
                                 PixelSize()));
                EXPECT_EQ(CurrentStyles.brush.foreColour, o.brush.foreColour);
                break;
            }
            // Rectangle and rounded rectangle share this branch: both take the two drag points as
            // opposite corners, with no tolerance.
            default:
                EXPECT_TRUE(RectsEqual(spanned, o.bounds));
                EXPECT_EQ(CurrentStyles.borderPen.colour, o.pen.colour);
                if (c.kind == kObjRoundRect) {
                    // A quarter inch each way.
                    EXPECT_GT(o.u.roundRect.cornerX, 0);
                    // At 96 pixels to the inch a quarter inch is 24 pixels; two pixels of slack
                    // are allowed.
                    EXPECT_NEAR(o.u.roundRect.cornerX, 24 * PixelSize(), 2 * PixelSize());
                }
                break;
        }
        ObjFreeData(&o);
    }
}

TEST_F(DrawingOnMap, ASymbolComesOnThePressAndAReleaseAtThePressMakesNothing) {
    ToolSelect(1711);
    const std::int32_t before = Rows();
    const IntPoint p = Px(600, 400);
    Send(kMapUiMouseDown, p);
    ASSERT_EQ(before + 1, Rows()) << "the symbol waits for no release";
    MapObject o;
    ASSERT_TRUE(Fetch(&o));
    EXPECT_EQ(kObjPoint, o.kind);
    EXPECT_TRUE(Near(IntPoint{o.u.point.x, o.u.point.y}, Data(p), 0));
    EXPECT_EQ(CurrentStyles.symbol.shape, o.u.point.symbol.shape);
    ObjFreeData(&o);
    // The release that belongs to the symbol's press must not store a second one.
    Send(kMapUiMouseUp, p);
    EXPECT_EQ(before + 1, Rows());
    ToolSelect(1717);
    // A move that stays on the press pixel still leaves width and height at zero, so the drag ends
    // without a new row.
    Send(kMapUiMouseDown, p);
    Send(kMapUiMouseMove, p);
    Send(kMapUiMouseUp, p);
    EXPECT_EQ(before + 1, Rows()) << "a rectangle of nothing";
    // Dropping the empty shape must also end the drag, so that no window is left as the one being
    // drawn on.
    EXPECT_EQ(nullptr, TwoPointDrawWindow());
}

TEST_F(DrawingOnMap, ShiftMakesASquareAndCtrlDrawsAnEllipseFromItsCorner) {
    ToolSelect(1717);
    const IntPoint a = Px(400, 400);
    // The drag is 60 pixels by 25, and both sides of the result come out near 60: the longer side
    // decides.
    Drag(a, IntPoint{a.x + 60, a.y + 25}, 1);
    MapObject o;
    ASSERT_TRUE(Fetch(&o));
    EXPECT_NEAR(o.bounds.x2 - o.bounds.x1, o.bounds.y2 - o.bounds.y1, PixelSize());
    EXPECT_NEAR(o.bounds.x2 - o.bounds.x1, 60 * PixelSize(), PixelSize());
    ObjFreeData(&o);
    ToolSelect(1715);
    const IntPoint b{a.x + 50, a.y + 30};
    // With Ctrl the press and release are opposite corners of the bounds. Without it, as in the
    // test of all drag tools, the press is the centre and the same drag would give twice the width
    // and height.
    Drag(a, b, 0, 1);
    ASSERT_TRUE(Fetch(&o));
    EXPECT_EQ(kObjEllipse, o.kind);
    const IntPoint da = Data(a), db = Data(b);
    EXPECT_TRUE(RectsEqual(
        IntRect{std::min(da.x, db.x), std::min(da.y, db.y), std::max(da.x, db.x), std::max(da.y, db.y)},
        o.bounds));
    ObjFreeData(&o);
}

TEST_F(DrawingOnMap, APolygonOfClicksEndsWithADoubleClickAndUndoTakesItAway) {
    ToolSelect(1714);
    const IntPoint a = Px(500, 500), b = Px(800, 500), c = Px(650, 800);
    const std::int32_t before = Rows();
    Click(a);
    Click(b);
    EXPECT_TRUE(ToolEntryInProgressOn(w, ToolGetCurrent()));
    // A move between clicks only shifts the pointer; the count of three nodes below would show it
    // if it left a node behind.
    Send(kMapUiMouseMove, Px(700, 700));
    Click(c);
    EXPECT_EQ(before, Rows()) << "nothing before the double click";
    Double(c);
    ASSERT_EQ(before + 1, Rows());
    EXPECT_EQ(10u, EditCode());
    MapObject o;
    ASSERT_TRUE(Fetch(&o));
    EXPECT_EQ(kObjRegion, o.kind);
    const std::vector<IntPoint> nodes = Nodes(o);
    // Three clicks and a double click on the last place give three nodes, so the double click adds
    // none of its own.
    ASSERT_EQ(3u, nodes.size());
    EXPECT_TRUE(Near(nodes[0], Data(a), 0));
    EXPECT_TRUE(Near(nodes[1], Data(b), 0));
    EXPECT_TRUE(Near(nodes[2], Data(c), 0));
    EXPECT_EQ(CurrentStyles.brush.pattern, o.brush.pattern);
    ObjFreeData(&o);
    // Storing the object empties the node list and ends the entry, which leaves the tool ready for
    // a new shape.
    EXPECT_EQ(0, ToolPointCount());
    EXPECT_FALSE(ToolEntryInProgressOn(w, ToolGetCurrent()));
    // Undo takes the new object away again.
    ASSERT_TRUE(UndoRun());
    // The row is asked for by number. The default, the last row, could find an older object once
    // the new one is gone.
    EXPECT_FALSE(Fetch(&o, before + 1));
    ObjFreeData(&o);
}

// The double click repeats the last node's place and does not help to reach the minimum: the
// polygon still has two nodes and the first polyline one. The last entry shows that two are enough
// for a polyline.
TEST_F(DrawingOnMap, TooFewNodesStoreNothing) {
    const std::int32_t before = Rows();
    ToolSelect(1714);
    Click(Px(500, 500));
    Click(Px(800, 500));
    Double(Px(800, 500));
    EXPECT_EQ(before, Rows()) << "a polygon of two nodes";
    ToolSelect(1713);
    Click(Px(500, 500));
    Double(Px(500, 500));
    EXPECT_EQ(before, Rows()) << "a polyline of one node";
    Click(Px(500, 500));
    Click(Px(600, 700));
    Double(Px(600, 700));
    ASSERT_EQ(before + 1, Rows());
    MapObject o;
    ASSERT_TRUE(Fetch(&o));
    EXPECT_EQ(kObjPolyline, o.kind);
    // Exactly two also shows that nothing was carried over from the entries dropped before.
    EXPECT_EQ(2u, Nodes(o).size());
    EXPECT_EQ(CurrentStyles.linePen.colour, o.pen.colour);
    ObjFreeData(&o);
}

TEST_F(DrawingOnMap, AClickOnTheFirstNodeClosesAPolygonOfMoreThanThreeNodes) {
    ToolSelect(1714);
    const std::int32_t before = Rows();
    const IntPoint a = Px(500, 500), b = Px(800, 500), c = Px(800, 800), d = Px(500, 800);
    // After two nodes the click near the first one is a third node.
    Click(a);
    Click(b);
    // One pixel from the first node, yet with only two nodes placed there is nothing to close, so
    // the click counts as an ordinary node.
    Click(IntPoint{a.x + 1, a.y + 1});
    EXPECT_EQ(3, ToolPointCount());
    EXPECT_EQ(before, Rows());
    // Clears the three nodes, so that the second polygon starts from an empty entry.
    ToolAbort(w);
    EXPECT_EQ(0, ToolPointCount());
    EXPECT_EQ(before, Rows()) << "an aborted entry stores nothing";
    Click(a);
    Click(b);
    Click(c);
    Click(d);
    // Now four nodes are placed and the same kind of near miss ends the polygon without a double
    // click. The closing click is stored too, which makes 4 + 1 = 5 nodes.
    Click(IntPoint{a.x + 1, a.y - 1});
    ASSERT_EQ(before + 1, Rows());
    MapObject o;
    ASSERT_TRUE(Fetch(&o));
    EXPECT_EQ(5u, Nodes(o).size());
    ObjFreeData(&o);
    EXPECT_EQ(0, ToolPointCount());
}

TEST_F(DrawingOnMap, BackspaceTakesNodesBackDownToTheFirst) {
    ToolSelect(1713);
    const IntPoint a = Px(500, 500), d = Px(900, 600);
    Click(a);
    Click(Px(600, 500));
    Click(Px(700, 600));
    // Key 8 is Backspace. Three nodes and four presses: the count goes 3, 2, 1 and then stays at
    // 1, so the first node survives and the entry goes on from it.
    for (int i = 0; i < 4; ++i) Key(8);
    EXPECT_EQ(1, ToolPointCount());
    Click(d);
    Double(d);
    MapObject o;
    ASSERT_TRUE(Fetch(&o));
    const std::vector<IntPoint> nodes = Nodes(o);
    ASSERT_EQ(2u, nodes.size());
    EXPECT_TRUE(Near(nodes[0], Data(a), 0));
    EXPECT_TRUE(Near(nodes[1], Data(d), 0));
    ObjFreeData(&o);
}

// A polyline as the node search sees it.
MemHandle SearchedLine(const std::vector<IntPoint>& nodes) {
    // The caller owns the handle and releases it with FreeMapObject; null means the object could
    // not be made.
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kObjPolyline, 0)) return nullptr;
    ObjInsertNodes(o, 0, 0, nodes.data(), static_cast<std::int32_t>(nodes.size()));
    ObjRecalc(o, 0);
    return h;
}

// One search round the point (100, 100): the nodes on offer, the square searched and what has to
// come out. The node is compared only when one is expected.
struct NearestCase {
    const char* what;
    std::vector<IntPoint> nodes;
    IntRect rect;
    // Passed as 1 for the shape still being drawn. Its last two nodes are then left out; in the
    // case below they lie on the pointer itself and would otherwise win at distance 0.
    int construction;
    bool found;
    IntPoint node;
    IntRect after;  // the rectangle the search leaves
};

// A node replaces the best so far only if it is strictly nearer: (100, 96) ties with (104, 100) at
// distance 4 and loses, although it lies inside the final square. The expected square reaches a
// little past the distance found: 5 each way for 4, 2 for 1 or 1.41. It does not grow: a node at
// distance 10 leaves the 10 given.
TEST(SnapSearch, TheNearestNodeTiesAndTheSquareThatShrinks) {
    const IntPoint at{100, 100};
    const NearestCase cases[] = {
        {"nothing in the square",
         {{120, 100}, {100, 80}},
         {90, 90, 110, 110},
         0,
         false,
         {},
         {90, 90, 110, 110}},
        {"a node on the square's edge counts",
         {{110, 100}},
         {90, 90, 110, 110},
         0,
         true,
         {110, 100},
         {90, 90, 110, 110}},
        {"the first of two at one distance",
         {{104, 100}, {100, 96}},
         {90, 90, 110, 110},
         0,
         true,
         {104, 100},
         {95, 95, 105, 105}},
        {"a nearer node later wins and shrinks the square",
         {{108, 100}, {103, 104}, {101, 101}},
         {90, 90, 110, 110},
         0,
         true,
         {101, 101},
         {98, 98, 102, 102}},
        {"the shape being drawn offers all but its last two nodes",
         {{100, 101}, {105, 100}, {100, 100}, {100, 100}},
         {90, 90, 110, 110},
         1,
         true,
         {100, 101},
         {98, 98, 102, 102}},
    };
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemHandle h = SearchedLine(c.nodes);
        ASSERT_NE(nullptr, h);
        // The search writes to its square, so it gets a copy and the case keeps the original.
        IntRect rect = c.rect;
        // A start value that none of the cases expects, so a node left unwritten would fail the
        // comparison.
        IntPoint node{-1, -1};
        const Flag16 found = SnapNearestNode(&at, &rect, static_cast<MapObject*>(h), c.construction, nullptr,
                                             nullptr, nullptr, &node);
        EXPECT_EQ(c.found ? 1 : 0, found);
        if (c.found) {
            EXPECT_TRUE(Near(node, c.node, 0)) << node.x << "," << node.y;
        }
        EXPECT_TRUE(RectsEqual(c.after, rect))
            << rect.x1 << "," << rect.y1 << " " << rect.x2 << "," << rect.y2;
        FreeMapObject(&h);
    }
}

TEST(SnapSearch, ARegionOfALayerThatShowsCentroidsOffersItsCentroid) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &o, kObjRegion, 0));
    // The corners lie outside the searched square of 50 to 150, so only the label point at (100,
    // 100) can be found.
    const IntPoint ring[] = {{0, 0}, {200, 0}, {200, 200}, {0, 200}};
    ObjInsertNodes(o, 0, 0, ring, 4);
    o->u.poly.label = IntPoint{100, 100};
    LayerRec plain{};
    LayerRec centroids{};
    centroids.flags = kLayerCentroids;
    const IntPoint at{103, 98};
    IntRect rect{50, 50, 150, 150};
    IntPoint node{};
    EXPECT_EQ(0, SnapNearestNode(&at, &rect, o, 0, &plain, nullptr, nullptr, &node));
    // Set afresh, since a search may have narrowed it.
    rect = IntRect{50, 50, 150, 150};
    ASSERT_EQ(1, SnapNearestNode(&at, &rect, o, 0, &centroids, nullptr, nullptr, &node));
    EXPECT_TRUE(Near(node, IntPoint{100, 100}, 0));
    FreeMapObject(&h);
}

// An offset in pixels from the ring's first node, and whether the pointer there should be pulled
// onto it.
struct ThresholdCase {
    int dx, dy;
    bool snaps;
};

// Two conditions have to hold together. (4, 4) lies inside the square but is about 5.7 pixels
// away, and (5, 0) is exactly 5, so neither snaps; (3, -2), at about 3.6, does. Each case checks
// the snap point after the move, then draws a line and looks at where it starts.
TEST_F(DrawingOnMap, SnapModeTakesTheNodeWithinTheThresholdExactly) {
    Key('s');
    ASSERT_TRUE(WinSnapModeOn(w)) << "the S key";
    const std::vector<IntPoint> ring = Ring();
    ASSERT_EQ(6u, ring.size());
    IntPoint corner{};
    XformDataToViewPoints(&layer->mapTransform, &ring[0], &corner, 1);
    ToolSelect(1712);
    // The threshold is 5 pixels: inside the square, and nearer than 5.
    const ThresholdCase cases[] = {{0, 0, true},  {3, -2, true}, {4, 0, true},
                                   {5, 0, false}, {4, 4, false}, {0, 6, false}};
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        IntPoint p{corner.x + c.dx, corner.y + c.dy};
        // The move comes before the press because the snap point and the circle are checked while
        // the pointer only hovers.
        Send(kMapUiMouseMove, p);
        IntPoint snapped{};
        EXPECT_EQ(c.snaps ? 1 : 0, SnapPointPixel(w, &snapped));
        EXPECT_EQ(c.snaps ? 0 : 1, SnapCircleShown(w)) << "the circle stands for no node";
        const std::int32_t before = Rows();
        // The release is far from the nodes of both rows, so only the start of the line can be
        // affected by snapping.
        const IntPoint far = Px(700, 700);
        Send(kMapUiMouseDown, p);
        Send(kMapUiMouseMove, far);
        Send(kMapUiMouseUp, far);
        ASSERT_EQ(before + 1, Rows());
        MapObject o;
        ASSERT_TRUE(Fetch(&o));
        ASSERT_EQ(kObjLine, o.kind);
        const IntPoint start{o.u.line.x1, o.u.line.y1};
        if (c.snaps)
            EXPECT_TRUE(Near(start, ring[0], 0)) << "the node itself, not its pixel";
        else
            EXPECT_TRUE(Near(start, Data(p), 0)) << "the plain pixel";
        ObjFreeData(&o);
        // The line goes again, so that its ends offer no nodes to the next case.
        ASSERT_TRUE(UndoRun());
    }
    // The capital letter works the same switch as the small one and turns the mode off again.
    Key('S');
    EXPECT_FALSE(WinSnapModeOn(w));
    IntPoint none{};
    EXPECT_EQ(0, SnapPointPixel(w, &none));
}

// Two ring nodes to click in turn, and the ring indexes the stored polyline must pass through,
// both ends included.
struct TraceCase {
    const char* what;
    int from, to;  // ring node indexes
    // Held for the move and click at the second node only.
    int shift;
    bool trace;
    std::vector<int> path;
};

// The ring's indexes follow the order in DrawingRows. From 0 to 2 the way over 1 is 200 long, and
// the way over 5, 4 and 3 is 600. From 4 to 0 the short way passes 5 and wraps past the last
// index. In each of these traced cases the shorter way also has fewer nodes.
TEST_F(DrawingOnMap, TracingFollowsTheRingTheShortWayAndWithShiftTheLongWay) {
    const std::vector<IntPoint> ring = Ring();
    ASSERT_EQ(6u, ring.size());
    // Off the node by one pixel each way, about 1.4 in all and within the threshold of 5. The
    // stored nodes can then equal the ring's only if the clicks were snapped.
    auto pixel = [&](int i) {
        IntPoint p{};
        XformDataToViewPoints(&layer->mapTransform, &ring[static_cast<std::size_t>(i)], &p, 1);
        return IntPoint{p.x + 1, p.y - 1};  // near the node, snapped onto it
    };
    WinSetSnapMode(w, 1);
    const TraceCase cases[] = {
        {"the short way", 0, 2, 0, true, {0, 1, 2}},
        {"the long way", 0, 2, 1, true, {0, 5, 4, 3, 2}},
        {"against the node order, in the order of the clicks", 3, 1, 0, true, {3, 2, 1}},
        {"the short way over the ring's end", 4, 0, 0, true, {4, 5, 0}},
        {"no tracing: a straight segment", 0, 2, 0, false, {0, 2}},
    };
    ToolSelect(1713);
    // The polylines stay in the table, so later cases have to give their paths although earlier
    // shapes have nodes in the same places.
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.what);
        TraceModeSet(c.trace ? 1 : 0);
        // As in the threshold test, a move precedes each first click on a node, so that the snap
        // point is already known at the press.
        Send(kMapUiMouseMove, pixel(c.from));
        Click(pixel(c.from));
        Send(kMapUiMouseMove, pixel(c.to), c.shift);
        Click(pixel(c.to), c.shift);
        // Ends the polyline where it stands; the path must not gain a node from it.
        Double(pixel(c.to));
        MapObject o;
        ASSERT_TRUE(Fetch(&o));
        ASSERT_EQ(kObjPolyline, o.kind);
        const std::vector<IntPoint> nodes = Nodes(o);
        // Has to stop the test on a mismatch, because the loop below indexes the path by the
        // number of stored nodes.
        ASSERT_EQ(c.path.size(), nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i)
            EXPECT_TRUE(Near(nodes[i], ring[static_cast<std::size_t>(c.path[i])], 0)) << i;
        ObjFreeData(&o);
    }
}

TEST_F(DrawingOnMap, ADragToTheEdgeScrollsTheViewAndTheShapeKeepsItsPress) {
    WinSetAutoscroll(w, 1);
    // A view inside the table's bounds, which the drag may leave.
    DRect middle{300, 300, 700, 700};
    ASSERT_TRUE(MapWinSetView(rec, &middle, 0, 1));
    ToolSelect(1717);
    // A copy taken before the drag, as the content's own view changes when the map scrolls.
    const DRect start = rec->content->view;
    const IntPoint a = Px(500, 500);
    // Worked out before the drag: afterwards pixel a stands for another place on the map.
    const IntPoint pressed = Data(a);
    int width = 0, height = 0;
    MapUiClientSize(w, &width, &height);
    Send(kMapUiMouseDown, a);
    // The middle of the window is away from every edge, so this move must not scroll.
    Send(kMapUiMouseMove, IntPoint{width / 2, height / 2});
    EXPECT_DOUBLE_EQ(start.x1, rec->content->view.x1) << "2 pixels in, the view stays";
    // One pixel from the left edge, at the height of the press.
    Send(kMapUiMouseMove, IntPoint{1, a.y});
    EXPECT_LT(rec->content->view.x1, start.x1) << "the map comes toward the pointer at the left edge";
    const IntPoint edge{1, a.y};
    Send(kMapUiMouseUp, edge);
    MapObject o;
    ASSERT_TRUE(Fetch(&o));
    EXPECT_EQ(kObjRect, o.kind);
    // The drag ran to the left, so the press is the right side. It must match exactly, although
    // the transform has changed since the press.
    EXPECT_EQ(pressed.x, o.bounds.x2) << "the press keeps its place on the map";
    // Px and Data both use the scrolled view here, so together they still give the first view's
    // left edge in table coordinates.
    EXPECT_LT(o.bounds.x1, Data(Px(start.x1, 500)).x) << "the rectangle reaches beyond the first view";
    ObjFreeData(&o);
    // The previous view is the one before the drag.
    EXPECT_DOUBLE_EQ(start.x1, rec->content->savedView.x1);
}

TEST_F(DrawingOnMap, AProgramsLineToolLeavesItsTwoPointsInCommandInfo) {
    ButtonRec button;
    button.kind = 2;
    button.command = 32001;
    button.id = 5;
    button.drawMode = 33;
    ToolSelect(1721);
    // The button is handed over after the tool is selected; the current tool then reads as the
    // script tool, which is the state the drag below needs.
    ButtonCurrentCopy(&button);
    ASSERT_EQ(kToolIdScript, ToolGetCurrent());
    const IntPoint a = Px(200, 600), b = Px(700, 400);
    const std::int32_t before = Rows();
    // Shift is held so that the flag in slot 3 has something to report.
    Drag(a, b, 1, 0);
    EXPECT_EQ(before, Rows()) << "a program's tool stores nothing itself";
    ValueCell v{};
    // Slots 1 and 2 hold the press, 5 and 6 the release, each as x and then y in map units.
    const int slots[] = {1, 2, 5, 6};
    const double want[] = {200, 600, 700, 400};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(1, GetCommandInfo(&v, slots[i])) << slots[i];
        // The tolerance is 2.5 map units, for the rounding of the points to whole pixels.
        EXPECT_NEAR(want[i], v.num, 1000.0 / 400) << slots[i];
        FreeValue(&v);
    }
    ASSERT_EQ(1, GetCommandInfo(&v, 3));
    EXPECT_EQ(1, ValueIsTrue(&v)) << "Shift";
    FreeValue(&v);
    ASSERT_EQ(1, GetCommandInfo(&v, 7));
    // The id given to the button above.
    EXPECT_EQ(5, v.shrt);
    FreeValue(&v);
    // A polygon tool hands over the object it drew.
    button.drawMode = 35;
    // The mode was changed in the local record, so the record is handed over again.
    ButtonCurrentCopy(&button);
    // Slot 1 still holds the line's x; without this it could be taken for the result of the
    // polygon.
    ClearCommandInfo();
    Click(Px(500, 500));
    Click(Px(800, 500));
    Click(Px(650, 800));
    Double(Px(650, 800));
    ASSERT_EQ(1, GetCommandInfo(&v, 1));
    // The slot that held a number for the line holds an object now, so the type is checked before
    // the cast. The object is reached through the value, and has to be looked at before FreeValue.
    ASSERT_EQ(kValObject, v.type);
    EXPECT_EQ(kObjRegion, static_cast<MapObject*>(v.ptr)->kind);
    EXPECT_EQ(3, ObjSectionNodeCount(static_cast<MapObject*>(v.ptr), nullptr, 0));
    FreeValue(&v);
    // Compared with the count from before the first drag, so it covers both tools.
    EXPECT_EQ(before, Rows());
}

}  // namespace
