// Create object, Alter Object, Set Style and Set Node, run as statement text.
#include "kestrel/objstmt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objstyle.h"
#include "kestrel/clauses.h"
#include "kestrel/hooks.h"
#include "kestrel/variables.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "values/value.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

// Fresh variables and the current styles put back after each test.
struct ObjStmt : ::testing::Test {
    // Copied when the fixture is built, before a test can run Set Style, so the destructor can
    // undo whatever the test changed.
    CurrentStylesRec savedStyles = CurrentStyles;
    QueuedErrors q;
    ObjStmt() { InteractiveVarsClear(); }
    ~ObjStmt() override {
        InteractiveVarsClear();
        CurrentStyles = savedStyles;
    }
    // Runs text; gives "ok" or the queued message numbers.
    static std::string Run(const std::string& text) {
        Flag16 ok = RunStatements(text.c_str(), 0, 0, nullptr);
        std::string ids = OrvTestQueuedIds();
        // A run that succeeds but queues messages gives "ok+" and the numbers, so it cannot pass
        // for a plain "ok". A failed run gives the numbers alone.
        return ok ? (ids.empty() ? "ok" : "ok+" + ids) : ids;
    }
    // Gives the object held by a variable, or null when the name is unknown or the variable is of
    // another type. The object stays the variable's, so it must not be freed here, and it is best
    // fetched again after a statement that changes the variable.
    static const MapObject* Obj(const char* name) {
        int i = InteractiveVarFind(name);
        if (i < 0) return nullptr;
        const ValueCell& c = InteractiveVarCells()[i];
        return c.type == kValObject ? static_cast<const MapObject*>(c.ptr) : nullptr;
    }
};

// Adds up the nodes of all sections. Kinds without sections give 0, and so does a collection,
// whatever its parts hold.
std::int32_t NodeTotal(const MapObject* o) {
    if (o->kind == kObjMultipoint) return o->u.multipoint.count;
    if (!ObjIsPolyKind(o)) return 0;
    std::int32_t total = 0;
    for (int s = 0; s < o->u.poly.sectionCount; ++s) {
        std::int32_t n = 0;
        GetObjectAttribute(o, kAttrSectionNodes + s, &n);
        total += n;
    }
    return total;
}

TEST_F(ObjStmt, EachKindIntoVariable) {
    // Pen, brush and symbol get different values, so the checks below can tell which current style
    // an object took.
    ASSERT_EQ(Run("Set Style Pen (3, 2, 255) Brush (2, 65280, 0) Symbol (35, 16711680, 12)"), "ok");
    struct Case {
        const char* body;
        ObjectKind kind;
        int nodes;
        double x1, y1, x2, y2;  // bounds, program coordinates
        int style;              // 1 pen, 2 brush and border pen, 3 symbol, 0 none checked
    };
    // The expected bounds have the smaller coordinate first, however the corners were typed: the
    // line from (1, 2) to (3, 0) gives 1, 0, 3, 2. The arc from 0 to 180 degrees covers the upper
    // half of its ellipse, so its y starts at 1. The region has two sections of 3 nodes, 6 in all.
    const Case cases[] = {
        {"Point (1, 2)", kObjPoint, 0, 1, 2, 1, 2, 3},
        {"Line (1, 2) (3, 0)", kObjLine, 0, 1, 0, 3, 2, 1},
        {"Pline 3 (0, 0) (1, 1) (2, 0)", kObjPolyline, 3, 0, 0, 2, 1, 1},
        {"Region 2 3 (0, 0) (4, 0) (4, 4) 3 (1, 1) (2, 1) (2, 2)", kObjRegion, 6, 0, 0, 4, 4, 2},
        {"Arc (0, 0) (2, 2) 0 180", kObjArc, 0, 0, 1, 2, 2, 1},
        {"Text \"hello\" (0, 0) (3, 1)", kObjText, 0, 0, 0, 3, 1, 0},
        {"Rect (3, 3) (0, 1)", kObjRect, 0, 0, 1, 3, 3, 2},
        {"RoundRect (0, 0) (3, 3) 1", kObjRoundRect, 0, 0, 0, 3, 3, 2},
        {"Ellipse (0, 0) (5, 2)", kObjEllipse, 0, 0, 0, 5, 2, 2},
        {"Frame (0, 0) (5, 2)", kObjFrame, 0, 0, 0, 5, 2, 2},
        {"Multipoint 3 (0, 0) (1, 5) (2, 2)", kObjMultipoint, 3, 0, 0, 2, 5, 3},
        {"Collection Multipoint 1 (9, 9) Pline 2 (0, 0) (1, 1)", kObjCollection, 0, 0, 0, 9, 9, 0},
    };
    for (const Case& c : cases) {
        std::string word(c.body, std::strcspn(c.body, " "));
        // The target goes between the object word and the rest of the body: "Point (1, 2)" becomes
        // "Create Point Into Variable o (1, 2)".
        std::string text = "Dim o As Object Create " + word + " Into Variable o" + (c.body + word.size());
        ASSERT_EQ(Run(text), "ok") << text;
        const MapObject* o = Obj("o");
        ASSERT_TRUE(o) << text;
        EXPECT_EQ(o->kind, c.kind) << text;
        EXPECT_EQ(NodeTotal(o), c.nodes) << text;
        IntRect want = Box(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(o->bounds.x1, want.x1) << text;
        EXPECT_EQ(o->bounds.y1, want.y1) << text;
        EXPECT_EQ(o->bounds.x2, want.x2) << text;
        EXPECT_EQ(o->bounds.y2, want.y2) << text;
        PenStyle pen{};
        BrushStyle brush{};
        SymbolStyle symbol{};
        if (c.style == 1) {
            ASSERT_TRUE(ObjGetPen(o, &pen)) << text;
            EXPECT_EQ(pen.colour, 255u) << text;
        } else if (c.style == 2) {
            ASSERT_TRUE(ObjGetBrush(o, &brush)) << text;
            EXPECT_EQ(brush.foreColour, 65280u) << text;
            // Filled kinds carry a border pen beside the brush. Set Style Pen sets both the line
            // pen and the border pen, so 255 is expected here as well.
            ASSERT_TRUE(ObjGetBorderPen(o, &pen)) << text;
            EXPECT_EQ(pen.colour, 255u) << text;
        } else if (c.style == 3) {
            ASSERT_TRUE(ObjGetSymbol(o, &symbol)) << text;
            EXPECT_EQ(symbol.shape, 35) << text;
        }
        // The next case declares o again, so the name has to be free by then.
        ASSERT_EQ(Run("Undim o"), "ok");
    }
}

TEST_F(ObjStmt, StylesGivenInTheStatement) {
    // A style clause in the statement wins over the current style. The second figure of Pen is the
    // pattern and the third the colour; the first figure of Symbol is the shape and the third the
    // size.
    ASSERT_EQ(Run("Dim o As Object Create Line Into Variable o (0, 0) (1, 1) Pen (2, 3, 4)"), "ok");
    EXPECT_EQ(Obj("o")->pen.colour, 4u);
    EXPECT_EQ(Obj("o")->pen.pattern, 3u);
    ASSERT_EQ(Run("Create Point Into Variable o (1, 1) Symbol (40, 7, 9)"), "ok");
    EXPECT_EQ(Obj("o")->u.point.symbol.shape, 40);
    EXPECT_EQ(Obj("o")->u.point.symbol.size, 9);
    // A second Create replaces the variable's object.
    ASSERT_EQ(Run("Create Region Into Variable o 1 3 (0, 0) (1, 0) (1, 1) Brush (2, 9, 0) Center (0.9, 0.1)"),
              "ok");
    const MapObject* r = Obj("o");
    EXPECT_EQ(r->kind, kObjRegion);
    EXPECT_EQ(r->brush.foreColour, 9u);
    // Center places the region's label point, which is compared in internal coordinates.
    EXPECT_EQ(r->u.poly.label.x, Int(0.9, 0.1).x);
}

TEST_F(ObjStmt, CreateTargets) {
    struct Case {
        const char* text;
        const char* want;
    };
    // A variable that is no object gives 684, an unknown variable 580 and an unknown window 590. A
    // target of Into Table and coordinates without brackets are both syntax errors, 615.
    const Case cases[] = {
        {"Dim s As String Create Point Into Variable s (1, 2)", "684"},
        {"Create Point Into Variable nothere (1, 2)", "580"},
        {"Create Point (1, 2)", "458"},  // no map or layout window exists
        {"Create Point Into Window 5 (1, 2)", "590"},
        {"Create Point Into Table t (1, 2)", "615"},
        {"Dim o As Object Create Point Into Variable o 1, 2", "615"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.text), c.want) << c.text;
        // Drops the variables a case declared, so that no case depends on the one before it.
        InteractiveVarsClear();
    }
}

TEST_F(ObjStmt, GeographyRectangleSideCarriesTheOther) {
    // Attributes 1 to 4 are the left, lower, right and upper sides. Moving the left side to 10
    // takes it past the right side at 5, so the right side moves along and the width of 5 is kept:
    // 10 to 15.
    ASSERT_EQ(Run("Dim o As Object Create Rect Into Variable o (0, 0) (5, 2) "
                  "Alter Object o Geography 1, 10"),
              "ok");
    EXPECT_TRUE(SameRect(Obj("o")->bounds, Box(10, 0, 15, 2)));
    // Within the opposite side nothing else moves.
    ASSERT_EQ(Run("Alter Object o Geography 4, 1"), "ok");
    EXPECT_TRUE(SameRect(Obj("o")->bounds, Box(10, 0, 15, 1)));
    // The same the other way round: the right side at -3 lies left of the left side at 10, which
    // follows to -8.
    ASSERT_EQ(Run("Alter Object o Geography 3, -3"), "ok");
    EXPECT_TRUE(SameRect(Obj("o")->bounds, Box(-8, 0, -3, 1)));
    // The height is 1 by now, since the upper side was set to 1 before, so a lower side at 4
    // pushes the upper one to 5.
    ASSERT_EQ(Run("Alter Object o Geography 2, 4"), "ok");
    EXPECT_TRUE(SameRect(Obj("o")->bounds, Box(-8, 4, -3, 5)));
}

TEST_F(ObjStmt, GeographyByKind) {
    ASSERT_EQ(Run("Dim t As Object Create Text Into Variable t \"x\" (0, 0) (2, 1) "
                  "Alter Object t Geography 7, -30"),
              "ok");
    // Stored within one turn: -30 becomes 330 degrees, 3300 tenths.
    EXPECT_EQ(Obj("t")->u.text.angle, 3300);
    ASSERT_EQ(Run("Alter Object t Geography 7, 0"), "ok");
    EXPECT_EQ(Obj("t")->u.text.angle, 0);
    ASSERT_EQ(Run("Alter Object t Geography 3, 4"), "ok");
    EXPECT_TRUE(SameRect(Obj("t")->u.text.box, Box(0, 0, 4, 1)));
    // Moving the right side changes the width, while the stored text height stays that of the box.
    EXPECT_EQ(Obj("t")->u.text.height, Box(0, 0, 4, 1).y2 - Box(0, 0, 4, 1).y1);

    ASSERT_EQ(Run("Dim p As Object Create Point Into Variable p (1, 2) Alter Object p Geography 2, 7"), "ok");
    EXPECT_EQ(Obj("p")->u.point.y, Int(0, 7).y);
    // A point's bounds are its own position and have to move with it, or searches by bounds would
    // look in the old place.
    EXPECT_EQ(Obj("p")->bounds.y1, Int(0, 7).y);

    ASSERT_EQ(Run("Dim l As Object Create Line Into Variable l (0, 0) (1, 1) Alter Object l Geography 3, 6"),
              "ok");
    EXPECT_EQ(Obj("l")->u.line.x2, Int(6, 0).x);
    // Moving one end of the line works the bounds out again, so x now reaches from 0 to 6.
    EXPECT_TRUE(SameRect(Obj("l")->bounds, Box(0, 0, 6, 1)));

    ASSERT_EQ(
        Run("Dim a As Object Create Arc Into Variable a (0, 0) (2, 2) 0 90 Alter Object a Geography 6, -90"),
        "ok");
    // -90 is brought into one turn, 270 degrees or 2700 tenths.
    EXPECT_EQ(Obj("a")->u.arc.end, 2700);

    struct Case {
        const char* text;
        const char* want;
    };
    // A point has no attribute 3 and a text no attribute 8, which gives 832; a multipoint takes
    // none of them, 834. A region takes just its label point, attribute 5: the value must be a
    // point object (831) that lies in the region (830), and other numbers give 835.
    const Case cases[] = {
        {"Alter Object p Geography 3, 1", "832"},
        {"Alter Object t Geography 8, 1", "832"},
        {"Dim m As Object Create Multipoint Into Variable m 1 (0, 0) Alter Object m Geography 1, 1", "834"},
        {"Dim r As Object Create Region Into Variable r 1 3 (0, 0) (4, 0) (4, 4) "
         "Alter Object r Geography 5, 3",
         "831"},
        {"Alter Object r Geography 5, CreatePoint(-10, -10)", "830"},
        {"Alter Object r Geography 1, 3", "835"},
    };
    // The order matters: p and t come from the steps above, and the region r made by one case is
    // used by the cases after it.
    for (const Case& c : cases) EXPECT_EQ(Run(c.text), c.want) << c.text;
    ASSERT_EQ(Run("Alter Object r Geography 5, CreatePoint(3, 1)"), "ok");
    EXPECT_EQ(Obj("r")->u.poly.label.x, Int(3, 1).x);
}

TEST_F(ObjStmt, InfoByKind) {
    ASSERT_EQ(Run("Dim l As Object, t As Object, f As Object, q As Object, c As Object, r As Object "
                  "Create Line Into Variable l (0, 0) (1, 1) "
                  "Create Text Into Variable t \"x\" (0, 0) (2, 1) "
                  "Create Frame Into Variable f (0, 0) (2, 1) "
                  "Create Pline Into Variable q 2 (0, 0) (1, 1) "
                  "Create Collection Into Variable c Multipoint 1 (5, 5) "
                  "Create Region Into Variable r 1 3 (0, 0) (1, 0) (1, 1)"),
              "ok");
    struct Case {
        const char* text;
        const char* want;
    };
    // 828 means that this kind of object does not have the attribute, and 827 that the value is of
    // the wrong type, such as a brush for a pen. 829 is a frame value that is refused, for
    // instance the title of a window that does not exist.
    const Case cases[] = {
        {"Alter Object l Info 3, MakeBrush(2, 255, 0)", "828"},
        {"Alter Object l Info 2, MakeBrush(2, 255, 0)", "827"},
        {"Alter Object l Info 2, MakePen(4, 2, 99)", "ok"},
        {"Alter Object t Info 3, \"changed\"", "ok"},
        {"Alter Object t Info 3, 12", "827"},
        {"Alter Object t Info 5, 2", "ok"},
        {"Alter Object t Info 9, 2", "828"},
        {"Alter Object q Info 4, 1 < 2", "ok"},
        {"Alter Object f Info 4, 7", "829"},
        {"Alter Object f Info 6, \"No such window\"", "829"},
        {"Alter Object c Info 8, r", "ok"},
        {"Alter Object c Info 9, r", "827"},
        {"Alter Object r Info 3, MakeBrush(2, 77, 0)", "ok"},
    };
    // The objects keep their changes from case to case and a refused case alters nothing, so the
    // checks below see what the accepted cases left behind.
    for (const Case& c : cases) EXPECT_EQ(Run(c.text), c.want) << c.text;
    EXPECT_EQ(Obj("l")->pen.colour, 99u);
    EXPECT_STREQ(static_cast<const char*>(Obj("t")->data), "changed");
    // Bits 1 and 2 hold the justification, here set to 2 through attribute 5.
    EXPECT_EQ((Obj("t")->u.text.flags >> 1) & 3u, 2u);
    EXPECT_EQ(Obj("q")->u.poly.flags & kPolySmooth, 1u);
    EXPECT_TRUE(ObjCollHasRegion(Obj("c")));
    // Putting a region into the collection leaves the multipoint it already had in place.
    EXPECT_TRUE(ObjCollHasMultipoint(Obj("c")));
    EXPECT_EQ(Obj("r")->brush.foreColour, 77u);
}

TEST_F(ObjStmt, Nodes) {
    ASSERT_EQ(Run("Dim r As Object Create Region Into Variable r 1 4 (0, 0) (4, 0) (4, 4) (0, 4)"), "ok");
    ASSERT_EQ(NodeTotal(Obj("r")), 4);
    struct Case {
        const char* text;
        const char* want;
        int nodes;  // afterwards
    };
    // The cases change one region in turn, so the node count carries over: Add takes it from 4 to
    // 5 and Remove back to 4. Position gives the polygon and then the node. Node 99 and polygon 2
    // do not exist (847), Move is not a known action (971), and Set needs a Position (615).
    const Case cases[] = {
        {"Alter Object r Node Remove Position 1, 99", "847", 4},
        {"Alter Object r Node Remove Position 2, 1", "847", 4},
        {"Alter Object r Node Set Position 1, 2 (5, 0)", "ok", 4},
        {"Alter Object r Node Add Position 1, 2 (2, -1)", "ok", 5},
        {"Alter Object r Node Remove Position 1, 5", "ok", 4},
        {"Alter Object r Node Move Position 1, 1", "971", 4},
        {"Alter Object r Node Set (1, 1)", "615", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.text), c.want) << c.text;
        EXPECT_EQ(NodeTotal(Obj("r")), c.nodes) << c.text;
    }
    // Setting node 2 to (5, 0) widened the region to x 5, and the added node (2, -1) lowered it to
    // y -1. The node removed afterwards is (0, 4), but (4, 4) still holds the upper edge.
    EXPECT_TRUE(SameRect(Obj("r")->bounds, Box(0, -1, 5, 4)));

    // A multipoint has no polygons to choose from, so Add works without a Position.
    ASSERT_EQ(Run("Dim m As Object Create Multipoint Into Variable m 1 (0, 0) "
                  "Alter Object m Node Add (3, 3)"),
              "ok");
    EXPECT_EQ(NodeTotal(Obj("m")), 2);
    EXPECT_TRUE(SameRect(Obj("m")->bounds, Box(0, 0, 3, 3)));
}

TEST_F(ObjStmt, AlterObjectErrorsLeaveTheObject) {
    ASSERT_EQ(Run("Dim r As Object, s As String, e As Object "
                  "Create Rect Into Variable r (0, 0) (5, 2)"),
              "ok");
    struct Case {
        const char* text;
        const char* want;
    };
    // A variable that is no object gives 684, while an object variable that holds nothing yet
    // gives 974.
    const Case cases[] = {
        {"Alter Object s Geography 1, 1", "684"},
        {"Alter Object e Geography 1, 1", "974"},
        {"Alter Object nothere Geography 1, 1", "580"},
        // The first clause works, the second fails: neither is kept.
        {"Alter Object r Geography 1, 1 Geography 9, 1", "832"},
        {"Alter Table x (Add y Integer)", "311"},
        {"Alter Cartographic Frame", "9600"},
        // Alter Menu is the frame's statement (tests/programs/menu_test.cpp):
        // the interpreter alone does not have it.
        {"Alter Menu \"x\" Add \"y\"", "9600"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.text), c.want) << c.text;
    // Had the first of the two clauses been kept, the left side would now be at 1. A statement
    // takes effect as a whole or not at all.
    EXPECT_TRUE(SameRect(Obj("r")->bounds, Box(0, 0, 5, 2)));
}

TEST_F(ObjStmt, SetStyle) {
    // Pen sets the line pen and the border pen together. LinePen and BorderPen each change one and
    // leave the other, which is why both colours are checked after each step.
    ASSERT_EQ(Run("Set Style Pen MakePen(1, 2, 0)"), "ok");
    EXPECT_EQ(CurrentStyles.linePen.colour, 0u);
    EXPECT_EQ(CurrentStyles.borderPen.colour, 0u);
    ASSERT_EQ(Run("Set Style LinePen MakePen(2, 2, 255)"), "ok");
    EXPECT_EQ(CurrentStyles.linePen.colour, 255u);
    EXPECT_EQ(CurrentStyles.borderPen.colour, 0u);
    ASSERT_EQ(Run("Set Style BorderPen MakePen(2, 2, 7) Font (\"Arial\", 1, 9, 0) Brush (3, 5, 6)"), "ok");
    EXPECT_EQ(CurrentStyles.borderPen.colour, 7u);
    EXPECT_EQ(CurrentStyles.linePen.colour, 255u);
    EXPECT_STREQ(CurrentStyles.font.faceName, "Arial");
    EXPECT_EQ(CurrentStyles.brush.pattern, 3u);

    CurrentStylesRec before = CurrentStyles;
    // At least one style clause is required.
    EXPECT_EQ(Run("Set Style"), "800");
    // A failing clause leaves every style as it was.
    EXPECT_EQ(Run("Set Style LinePen MakePen(1, 2, 1) Brush 12"), "805");
    // The LinePen clause was valid by itself, but the plain number after Brush is refused with
    // 805. The pen is compared byte for byte to show that it was not taken over.
    EXPECT_EQ(std::memcmp(&before.linePen, &CurrentStyles.linePen, sizeof before.linePen), 0);

    // New objects take the current styles.
    ASSERT_EQ(Run("Dim o As Object Create Pline Into Variable o 2 (0, 0) (1, 1)"), "ok");
    // 255 is the line pen from before the failed statement, not the colour 1 that it asked for.
    EXPECT_EQ(Obj("o")->pen.colour, 255u);
}

TEST_F(ObjStmt, SetNodeReadsAndChangesNothing) {
    CurrentStylesRec before = CurrentStyles;
    // The clauses are checked for their form and have no effect: each may stand alone, and no
    // window 3 has to exist. An unknown word after Snap is still an error, 851.
    EXPECT_EQ(Run("Set Node Within 5 * 2 Window 3 Layer All Snap Same"), "ok");
    EXPECT_EQ(Run("Set Node Window 3"), "ok");
    EXPECT_EQ(Run("Set Node Layer None"), "ok");
    EXPECT_EQ(Run("Set Node Snap Often"), "851");
    EXPECT_EQ(std::memcmp(&before, &CurrentStyles, sizeof before), 0);
}

// Window 7 is a map window (with a coordinate system when gWindowCs is set),
// window 8 a browser.
bool gWindowCs = false;
// Two bytes whose addresses stand for the windows, the first for window 7 and the second for
// window 8. Any other number gives a null window.
char gObjFakeWindows[2];
PwlWindow* ObjFakeWindowOf(std::int32_t w) {
    return w == 7 || w == 8 ? reinterpret_cast<PwlWindow*>(&gObjFakeWindows[w - 7]) : nullptr;
}
// A result of 0 means that the window has no coordinate system: so for the browser, and for the
// map until gWindowCs is set. After that the map uses the session's current system.
std::int16_t FakeCoordSys(PwlWindow* w, CoordSysRec* out, DRect*) {
    if (w != ObjFakeWindowOf(7) || !gWindowCs) return 0;
    return GetCurrentCoordSys(out);
}
// Hooks other than coordSys stay null, so the fake map kind can answer for its coordinate system
// and nothing else.
const WinKindOps kObjFakeMapKind = [] {
    WinKindOps ops{};
    ops.coordSys = FakeCoordSys;
    return ops;
}();
// The two windows in the registry, the browser made last.
struct ObjFakeWindows {
    // Members are set before the constructor body, so this holds the real map kind before the fake
    // one is registered, and the destructor can put it back.
    const WinKindOps* const savedMap = WinKindGetOps(kWinKindMap);
    WinEntry map{ObjFakeWindowOf(7), 7, kWinKindMap};
    WinEntry browser{ObjFakeWindowOf(8), 8, kWinKindBrowser};
    ObjFakeWindows() {
        for (WinEntry* e : {&map, &browser}) {
            WinEntryAdd(e);
            // Each window is noted as the front one in turn, so the browser, which comes last,
            // ends up in front.
            WinEntryNoteFront(e->window, e->kind);
        }
        WinKindRegister(kWinKindMap, &kObjFakeMapKind);
    }
    ~ObjFakeWindows() {
        // The entries are members of this object, so they have to leave the registry before they
        // are destroyed with it.
        WinEntryRemove(&browser);
        WinEntryRemove(&map);
        WinKindRegister(kWinKindMap, savedMap);
        gWindowCs = false;
    }
};
TEST_F(ObjStmt, CreateIntoWindow) {
    ObjFakeWindows w;
    // The front window is a browser.
    EXPECT_EQ(Run("Create Point (1, 2)"), "458");
    // Naming the browser outright gives the same 458 as finding it in front, while a map without a
    // coordinate system gets as far as 814.
    EXPECT_EQ(Run("Create Point Window 8 (1, 2)"), "458");
    EXPECT_EQ(Run("Create Point Into Window 7 (1, 2)"), "814");
    // With a coordinate system the object reaches the editing target, which
    // this build does not have yet.
    gWindowCs = true;
    EXPECT_EQ(Run("Create Point Into Window 7 (1, 2)"), "9600");
}

TEST_F(ObjStmt, CollectionWithAnEmptyPart) {
    // A region with 0 sections is accepted as a part but adds no region to the collection, and
    // reading goes on with the polyline.
    ASSERT_EQ(Run("Dim c As Object Create Collection Into Variable c Region 0 Pline 2 (0, 0) (1, 1)"), "ok");
    EXPECT_FALSE(ObjCollHasRegion(Obj("c")));
    EXPECT_TRUE(ObjCollHasPolyline(Obj("c")));
    // Two parts asked for, the third word starts the next statement.
    EXPECT_EQ(Run("Create Collection Into Variable c 1 Pline 2 (0, 0) (1, 1) Region 0"), "599");
    EXPECT_TRUE(ObjCollHasPolyline(Obj("c")));
}

}  // namespace
