// Labels on a map drawn off screen: points of a small table labelled with a
// name column, the text's pixels where the position code puts them, labels
// that would overlap dropped with no-overlap on, and the label lists and
// counters of screen and output passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "kestrel/expr.h"
#include "kestrel/runstate.h"
#include "mapwin/autolabel.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/labelplace.h"
#include "mapwin/labelstate.h"
#include "mapwin/labeltext.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "tables/objstore.h"
#include "tables/searchcursor.h"
#include "tests/support/testsupport.h"

namespace {

constexpr std::uint32_t kRed = 0xFF0000;

bool RunText(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

struct Pixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    // Pixels of the colour inside [x1, x2) x [y1, y2).
    // Pixels of the colour inside [x1, x2) x [y1, y2) around a point.
    int CountAt(std::uint32_t colour, IntPoint at, int x1, int y1, int x2, int y2) const {
        return Count(colour, at.x + x1, at.y + y1, at.x + x2, at.y + y2);
    }
    int Count(std::uint32_t colour, int x1, int y1, int x2, int y2) const {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h && at(x, y) == colour) ++n;
        return n;
    }
};

struct Pt {
    int x, y;
    const char* name;
};

struct LabelMapTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    LabelState* s = nullptr;

    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    // A table of points in a planar system in metres, mapped; the view
    // (0, 0)-(400, 400) at 200 x 200 pixels is 2 metres a pixel, y up.
    void MakeMap(const std::vector<Pt>& points) {
        static int round = 0;
        std::string n = std::to_string(++round);
        std::string t =
            "Create Table LabP" + n + " (Name Char(40)) File \"p" + n + ".tab\"\n" + "Create Map For LabP" +
            n + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim lbo" + n + " As Object\n";
        for (const Pt& p : points) {
            t += "Create Point Into Variable lbo" + n + " (" + std::to_string(p.x) + ", " +
                 std::to_string(p.y) + ") Symbol (32, 0, 2)\n";
            t += "Insert Into LabP" + n + " (Name, Obj) Values (\"" + p.name + "\", lbo" + n + ")\n";
        }
        t += "Map From LabP" + n + "\n";
        ASSERT_TRUE(RunText(t));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        layer = LayerListNth(&rec->layers, 0);
        ASSERT_NE(nullptr, layer);
        s = layer->labelState;
        ASSERT_NE(nullptr, s);
        // One metre a pixel: data coordinates read as pixels (y up).
        IntRect c{};
        MapWinClientRect(w, &c);
        width = c.x2 - c.x1;
        height = c.y2 - c.y1;
        ASSERT_GT(width, 350);
        ASSERT_GT(height, 350);
        DRect v{0, 0, static_cast<double>(width), static_cast<double>(height)};
        ASSERT_TRUE(MapWinSetView(w, rec, &v, 0, 1));
        FontStyle f{};
        std::strcpy(f.faceName, "Arial");
        f.pointSize = 14;
        f.foreColour = kRed;
        ASSERT_TRUE(LayerSetLabelFont(layer, &f));
        ASSERT_TRUE(LayerLabelSetAuto(layer, 1));
        ASSERT_TRUE(LayerLabelSetOffset(layer, 0));
    }
    Pixels Render() {
        Pixels p;
        p.w = width;
        p.h = height;
        EXPECT_TRUE(MapWinRenderPixels(w, width, height, &p.px));
        return p;
    }
    // The pixel of a data point.
    IntPoint At(double x, double y) const {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec, &d, &h, &v);
        return IntPoint{static_cast<std::int32_t>(h), static_cast<std::int32_t>(v)};
    }
    int width = 0, height = 0;
    MapLabelState* Labels() const { return static_cast<MapLabelState*>(rec->labelState); }
};

// Where the text lies against the point at pixel (100, 100) for each position code.
TEST_F(LabelMapTest, TextPixelsLieWherePositionSays) {
    MakeMap({{200, 200, "WWW"}});
    struct Case {
        int position;
        int x1, y1, x2, y2;      // where red must be
        int nx1, ny1, nx2, ny2;  // where no red may be
    } cases[] = {
        {5, 2, -10, 60, 10, -60, -20, -2, 20},  // Right
        {4, -60, -10, -2, 10, 2, -20, 60, 20},  // Left
        {2, -20, -40, 20, -2, -20, 2, 20, 40},  // Above
        {7, -20, 2, 20, 40, -20, -40, 20, -2},  // Below
        {0, -15, -8, 15, 8, 30, -20, 90, 20},   // Center
    };
    IntPoint at = At(200, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_TRUE(LayerLabelSetPosition(layer, c.position));
        Pixels p = Render();
        EXPECT_GT(p.CountAt(kRed, at, c.x1, c.y1, c.x2, c.y2), 10);
        EXPECT_EQ(0, p.CountAt(kRed, at, c.nx1, c.ny1, c.nx2, c.ny2));
    }
}

TEST_F(LabelMapTest, NoLabelsWithoutAuto) {
    MakeMap({{200, 200, "WWW"}});
    ASSERT_TRUE(LayerLabelSetAuto(layer, 0));
    Pixels p = Render();
    EXPECT_EQ(0, p.Count(kRed, 0, 0, width, height));
}

// Two points 10 pixels apart whose labels to the right overlap.
TEST_F(LabelMapTest, OverlappingLabelDroppedWithNoOverlap) {
    MakeMap({{100, 200, "MMMM"}, {120, 200, "MMMMMMMMMMMM"}});
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    ASSERT_TRUE(LayerLabelSetNoDuplicates(layer, 0));
    struct Case {
        int noOverlap;
        bool secondShown;
    } cases[] = {{1, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noOverlap);
        ASSERT_TRUE(LayerLabelSetNoOverlap(layer, c.noOverlap));
        Pixels p = Render();
        // The first label sits right of its point; the longer second one reaches far beyond it.
        IntPoint at = At(100, 200);
        EXPECT_GT(p.CountAt(kRed, at, 2, -10, 20, 10), 10);
        EXPECT_EQ(c.secondShown, p.CountAt(kRed, at, 100, -10, 150, 10) > 0);
    }
}

TEST_F(LabelMapTest, ScreenPassKeepsItsLabelsAndOutputPassFreesThem) {
    MakeMap({{100, 100, "A"}, {300, 300, "B"}, {100, 300, "C"}});
    ASSERT_TRUE(MapWinRedrawNow(w));
    MapLabelState* m = Labels();
    EXPECT_EQ(3, m->screen.count);
    EXPECT_EQ(3, s->placed[kLabelPassScreen]);
    Render();
    EXPECT_EQ(0, m->output.count);
    EXPECT_EQ(3, m->screen.count);  // the screen labels are untouched by an export
    EXPECT_EQ(kLabelModeScreen, MapLabelMode(m));
    // A second full redraw at the same view reuses the kept labels.
    ASSERT_TRUE(MapWinRedrawNow(w));
    EXPECT_EQ(3, m->screen.count);
    EXPECT_EQ(0, m->kept.count);
}

TEST_F(LabelMapTest, MaximumCutsTheWalkInRowOrder) {
    MakeMap({{100, 100, "A"}, {300, 300, "B"}, {100, 300, "C"}});
    struct Case {
        std::int32_t maximum;
        int placed;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {100, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        ASSERT_TRUE(LayerLabelSetMax(layer, c.maximum));
        DRect v{0, 0, 400.0 + c.maximum, 400.0 + c.maximum};  // a new view: labels placed again
        ASSERT_TRUE(MapWinSetView(w, rec, &v, 0, 1));
        ASSERT_TRUE(MapWinRedrawNow(w));
        MapLabelState* m = Labels();
        EXPECT_EQ(c.placed, m->screen.count);
        if (c.placed > 0) EXPECT_EQ(1, MapLabelEntryRow(m->screen.first));
    }
}

TEST_F(LabelMapTest, EmptyTextsAreNotLabelledNorCounted) {
    MakeMap({{100, 100, ""}, {300, 300, "B"}, {100, 300, ""}, {300, 100, "D"}});
    ASSERT_TRUE(LayerLabelSetMax(layer, 1));
    ASSERT_TRUE(MapWinRedrawNow(w));
    MapLabelState* m = Labels();
    ASSERT_EQ(1, m->screen.count);
    EXPECT_EQ(2, MapLabelEntryRow(m->screen.first));
}

TEST_F(LabelMapTest, DuplicatesDifferingByCaseBothShown) {
    MakeMap({{100, 100, "Alba"}, {300, 300, "alba"}, {100, 300, "Alba"}});
    ASSERT_TRUE(LayerLabelSetNoDuplicates(layer, 1));
    ASSERT_TRUE(MapWinRedrawNow(w));
    MapLabelState* m = Labels();
    ASSERT_EQ(2, m->screen.count);
    EXPECT_EQ(1, MapLabelEntryRow(m->screen.first));
    EXPECT_EQ(2, MapLabelEntryRow(m->screen.first->next));
}

// A label expression that fails for one row leaves that row unlabelled, the
// others labelled, and the redraw finishes.
TEST_F(LabelMapTest, FailingExpressionLeavesOnlyItsRowUnlabelled) {
    MakeMap({{100, 100, "4"}, {300, 300, "0"}, {100, 300, "5"}});
    TableRec* table = LayerGetSourceTable(layer);
    MemHandle code = nullptr;
    std::uint8_t info = 0;
    ASSERT_TRUE(CompileExpressionText("100 / Val(Name)", &code, &info));
    ASSERT_TRUE(LayerSetLabelExpr(layer, table, code));
    ErrClear();
    ASSERT_TRUE(MapWinRedrawNow(w));
    MapLabelState* m = Labels();
    std::vector<std::int32_t> rows;
    for (MapLabelEntry* e = m->screen.first; e; e = e->next) rows.push_back(MapLabelEntryRow(e));
    EXPECT_EQ((std::vector<std::int32_t>{1, 3}), rows);
    EXPECT_LE(ErrCount(), 1);
    ErrClear();
}

// ---- edits ----------------------------------------------------------------------

TEST_F(LabelMapTest, EditedLabelMovedHiddenAndDiscarded) {
    MakeMap({{100, 100, "A"}, {300, 300, "B"}});
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    ASSERT_TRUE(MapWinRedrawNow(w));
    MapLabelState* m = Labels();
    ASSERT_EQ(2, m->screen.count);
    EXPECT_FALSE(LayerHasEditedLabels(layer));
    // Row 1's label gets another text.
    LabelEditRec r;
    ObjHeaderClear(&r, 1);
    r.table = LayerGetSourceTable(layer);
    ASSERT_TRUE(LabelEditSetText(&r, "Edited"));
    IntRect area{};
    std::int16_t created = -1;
    ASSERT_TRUE(LabelApplyStatement(layer, &r, &area, &created));
    EXPECT_EQ(0, created);
    EXPECT_TRUE(LayerHasEditedLabels(layer));
    EXPECT_TRUE(LayerLabelEditsUnsaved(layer));
    // A new view places the automatic labels again; the edited one keeps its text.
    DRect v{0, 0, static_cast<double>(width + 1), static_cast<double>(height + 1)};
    ASSERT_TRUE(MapWinSetView(w, rec, &v, 0, 1));
    ASSERT_TRUE(MapWinRedrawNow(w));
    ASSERT_TRUE(LayerLabelFindByID(layer, nullptr, 1, 1));
    MemHandle obj = nullptr;
    std::uint32_t flags = 0;
    std::int16_t edited = 0, shown = 0;
    TableRec* table = nullptr;
    ASSERT_TRUE(LayerLabelInfo(layer, 1, &obj, &flags, &edited, &table, &shown));
    EXPECT_STREQ("Edited", static_cast<const char*>(ObjGetDataPtr(static_cast<MapObject*>(obj))));
    EXPECT_TRUE(flags & kLabelEdText);
    EXPECT_EQ(1, edited);
    EXPECT_EQ(1, shown);
    FreeMapObject(&obj);
    // The workspace writer reads the edit back as a record.
    LabelEditRec back;
    MapLabelEntry* cursor = nullptr;
    ASSERT_TRUE(LayerEditedLabelText(rec, layer, &back, &cursor));
    EXPECT_EQ(1, back.row);
    EXPECT_TRUE(back.present & kLabelEdText);
    EXPECT_STREQ("Edited", static_cast<const char*>(back.text));
    LabelEditRelease(&back);
    EXPECT_FALSE(LayerEditedLabelText(rec, layer, &back, &cursor));
    // Switched off, it is never drawn.
    ObjHeaderClear(&r, 1);
    r.valid = 1;
    r.present = kLabelEdVisibility;
    r.visibility = 0;
    ASSERT_TRUE(LabelApplyStatement(layer, &r, &area, &created));
    Pixels p = Render();
    EXPECT_EQ(0, p.CountAt(kRed, At(100, 100), 2, -10, 40, 10));
    EXPECT_GT(p.CountAt(kRed, At(300, 300), 2, -10, 40, 10), 10);
    // A Default record drops the edits; edits are saved again with none left.
    ObjHeaderClear(&r, 0);
    r.valid = 1;
    r.present = kLabelEdDefault;
    ASSERT_TRUE(LabelApplyStatement(layer, &r, &area, &created));
    EXPECT_FALSE(LayerHasEditedLabels(layer));
    EXPECT_FALSE(LayerLabelEditsUnsaved(layer));
    p = Render();
    EXPECT_GT(p.CountAt(kRed, At(100, 100), 2, -10, 40, 10), 10);
}

TEST_F(LabelMapTest, RecordForALabelNotPlacedBuildsItEdited) {
    MakeMap({{100, 100, "A"}, {900, 900, "Far"}});
    ASSERT_TRUE(MapWinRedrawNow(w));
    LabelEditRec r;
    ObjHeaderClear(&r, 2);
    r.table = LayerGetSourceTable(layer);
    r.valid = 1;
    r.present = kLabelEdPosition;
    r.position = 7;
    IntRect area{};
    std::int16_t created = 0;
    ASSERT_TRUE(LabelApplyStatement(layer, &r, &area, &created));
    EXPECT_EQ(1, created);
    EXPECT_TRUE(LayerHasEditedLabels(layer));
    // Not drawn yet: only the edited label is found.
    ASSERT_TRUE(LayerLabelFindFirst(layer, 1));
    bool foundFar = false;
    do {
        MemHandle obj = nullptr;
        std::int16_t edited = 0;
        ASSERT_TRUE(LayerLabelInfo(layer, 0, &obj, nullptr, &edited, nullptr, nullptr));
        if (static_cast<MapObject*>(obj)->rowId == 2) foundFar = edited == 1;
    } while (LayerLabelFindNext(layer));
    EXPECT_TRUE(foundFar);
}

TEST_F(LabelMapTest, HidingASelectedLabelClearsTheHolder) {
    MakeMap({{100, 100, "A"}});
    ASSERT_TRUE(MapWinRedrawNow(w));
    MapLabelState* m = Labels();
    ASSERT_TRUE(MapLabelSetSelected(m, 1, s, 1));
    EXPECT_EQ(1, MapLabelSelectionSize(m));
    LabelEditRec r;
    ObjHeaderClear(&r, 1);
    r.valid = 1;
    r.present = kLabelEdVisibility;
    r.visibility = 0;
    IntRect area{};
    std::int16_t created = 0;
    ASSERT_TRUE(LabelApplyStatement(layer, &r, &area, &created));
    EXPECT_EQ(0, MapLabelSelectionSize(m));
    MapLabelState* holder = nullptr;
    EXPECT_FALSE(MapLabelSelectionOwner(&holder, nullptr));
}

TEST_F(LabelMapTest, LayerRecordStopsAtARefusedOffset) {
    MakeMap({{100, 100, "A"}});
    LabelEditRec r;
    ObjHeaderClear(&r, 0);
    r.valid = 1;
    r.present = kLabelEdPosition | kLabelEdOffset | kLabelEdAuto;
    r.position = 8;
    r.offset = 201;
    r.autoOn = 0;
    IntRect area{};
    std::int16_t created = 0;
    EXPECT_FALSE(LabelApplyStatement(layer, &r, &area, &created));
    EXPECT_EQ(8, LayerLabelGetPosition(layer));  // applied before the refusal
    EXPECT_TRUE(LayerLabelGetAuto(layer));       // not reached
}

TEST(LabelLines, CalloutLineHelpers) {
    IntPoint a{0, 0}, b{10, 20}, v1{5, 0}, v2{5, 10};
    EXPECT_EQ(10, LineYAtX(&a, &b, 5));
    EXPECT_EQ(5, LineXAtY(&a, &b, 10));
    EXPECT_EQ(5, LineXAtY(&v1, &v2, 99));  // vertical line
    IntPoint out{};
    IntPoint p{100, 4};
    LineProjectAxis(&a, &b, &p, &out);  // steep: keeps y
    EXPECT_EQ(2, out.x);
    EXPECT_EQ(4, out.y);
}

// ---- autolabel and label text objects -------------------------------------------------

int CosmeticTexts(MapWinRec* rec, std::vector<std::string>* texts = nullptr) {
    SearchCursor c;
    int n = 0;
    if (SearchCursorOpen(&c, rec->cosmeticLayer->table)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        while (SearchCursorNext(&c, 1, &o, nullptr)) {
            if (o.kind != kObjText) continue;
            ++n;
            if (texts) texts->push_back(static_cast<const char*>(ObjGetDataPtr(&o)));
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    return n;
}

// The text objects a label becomes, placed by the layer's position code in
// the cosmetic layer's coordinates; one partly outside the window is skipped.
TEST_F(LabelMapTest, LabelTextObjectsPlacedAndEdgeTextsSkipped) {
    MakeMap({{200, 200, "Right"}, {5, 200, "Edge"}});
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    // The stored points in the layer's internal coordinates.
    MapObject pt, edge;
    InitMapObject(&pt, kObjNone);
    InitMapObject(&edge, kObjNone);
    SearchCursor cur;
    ASSERT_TRUE(SearchCursorOpen(&cur, LayerGetSourceTable(layer)));
    ASSERT_TRUE(SearchCursorFetch(&cur, 1, 1, &pt, nullptr));
    ASSERT_TRUE(SearchCursorFetch(&cur, 2, 1, &edge, nullptr));
    SearchCursorClose(&cur);
    MemHandle h = nullptr;
    ASSERT_TRUE(LabelMakeTextObject(w, layer, &h, rec, "Right", &pt, nullptr));
    auto* o = static_cast<MapObject*>(h);
    IntRect box = o->u.text.box;
    IntPoint at = At(200, 200);
    // The cosmetic layer's transform carries pixels there and back.
    IntPoint probe{at.x, at.y}, cos{}, back{};
    XformViewToDataPoints(&rec->cosmeticLayer->mapTransform, &probe, &cos, 1);
    XformDataToViewPoints(&rec->cosmeticLayer->mapTransform, &cos, &back, 1);
    EXPECT_LE(std::abs(back.x - at.x), 1);
    EXPECT_LE(std::abs(back.y - at.y), 1);
    IntRect view;
    XformDataToViewRect(&rec->cosmeticLayer->mapTransform, &box, &view);
    RectNormalize(&view);
    EXPECT_GT(view.x1, at.x);                         // right of the point
    EXPECT_TRUE(view.y1 <= at.y && at.y <= view.y2);  // centred on it
    EXPECT_STREQ("Right", static_cast<const char*>(ObjGetDataPtr(o)));
    FreeMapObject(&h);
    // Left of a point at the window's edge: partly outside, skipped without a store.
    ASSERT_TRUE(LayerLabelSetPosition(layer, 4));
    LabelTextList list;
    ASSERT_TRUE(LabelTextListInit(1, 1, &list, rec, nullptr));
    IntRect client{};
    MapWinClientRect(w, &client);
    std::int32_t mode = 10;
    ErrClear();
    EXPECT_TRUE(LabelToCosmeticText(&list, "Edge", w, layer, &edge, &client, &mode, rec));
    EXPECT_EQ(10, mode);  // nothing stored
    EXPECT_EQ(0, ErrCount());
    EXPECT_EQ(0, CosmeticTexts(rec));
    // The one wholly inside is stored, and the mode drops for the next rows.
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    EXPECT_TRUE(LabelToCosmeticText(&list, "Right", w, layer, &pt, &client, &mode, rec))
        << OrvTestQueuedIds();
    EXPECT_EQ(0, mode);
    std::vector<std::string> texts;
    EXPECT_EQ(1, CosmeticTexts(rec, &texts));
    EXPECT_EQ(std::vector<std::string>{"Right"}, texts);
    LabelTextListFree(&list);
    ObjFreeData(&pt);
    ObjFreeData(&edge);
}

// With repeats and overlaps allowed every visible object gets its text.
TEST_F(LabelMapTest, AutolabelStoresEveryTextWhenRepeatsAreAllowed) {
    MakeMap({{100, 100, "Same"}, {300, 300, "Same"}, {104, 100, "Near"}});
    AutolabelSetOptions(kAutolabelOverlap | kAutolabelDuplicates);
    ErrClear();
    EXPECT_TRUE(AutolabelRun(w, rec, nullptr, 0)) << OrvTestQueuedIds();
    std::vector<std::string> texts;
    EXPECT_EQ(3, CosmeticTexts(rec, &texts));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::string>{"Near", "Same", "Same"}), texts);
    EXPECT_FALSE(ErrIsQueued(481));
    // The stored texts are drawn: the labels' colour shows even with labelling off.
    ASSERT_TRUE(LayerLabelSetAuto(layer, 0));
    Pixels p = Render();
    EXPECT_GT(p.CountAt(kRed, At(300, 300), -40, -20, 60, 20), 10);
    AutolabelSetOptions(0);
    ErrClear();
}

// Repeats refused: a text already in the cosmetic layer is not stored again,
// so a second run adds nothing.
TEST_F(LabelMapTest, AutolabelTwiceWithoutRepeatsAddsNothing) {
    MakeMap({{100, 100, "Same"}, {300, 300, "Same"}, {200, 200, "Other"}});
    AutolabelSetOptions(kAutolabelOverlap);
    ErrClear();
    EXPECT_TRUE(AutolabelRun(w, rec, nullptr, 0)) << OrvTestQueuedIds();
    std::vector<std::string> texts;
    EXPECT_EQ(2, CosmeticTexts(rec, &texts));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::string>{"Other", "Same"}), texts);
    EXPECT_TRUE(AutolabelRun(w, rec, nullptr, 0)) << OrvTestQueuedIds();
    EXPECT_EQ(2, CosmeticTexts(rec));
    AutolabelSetOptions(0);
    ErrClear();
}

// Overlaps refused: of two texts on the same spot only one is stored.
TEST_F(LabelMapTest, AutolabelWithoutOverlapKeepsOneOfTwoTextsOnOneSpot) {
    MakeMap({{200, 200, "First"}, {202, 200, "Second"}});
    AutolabelSetOptions(kAutolabelDuplicates);
    ErrClear();
    EXPECT_TRUE(AutolabelRun(w, rec, nullptr, 0)) << OrvTestQueuedIds();
    EXPECT_EQ(1, CosmeticTexts(rec));
    AutolabelSetOptions(0);
    ErrClear();
}

TEST_F(LabelMapTest, AutolabelOfTheSelectionNeedsASelectionLayer) {
    MakeMap({{100, 100, "A"}});
    ErrClear();
    EXPECT_FALSE(AutolabelRun(w, rec, nullptr, 1));
    EXPECT_TRUE(ErrIsQueued(334));
    EXPECT_EQ(0, CosmeticTexts(rec));
    ErrClear();
}

TEST(LabelTextListTest, RecordsTextsAndRectangles) {
    LabelTextList l;
    ASSERT_TRUE(LabelTextListInit(0, 0, &l, nullptr, nullptr));
    IntRect a{10, 10, 20, 20};
    ASSERT_TRUE(LabelTextListAdd(&l, "Alpha", &a));
    EXPECT_TRUE(LabelTextListHasText(&l, "Alpha"));
    EXPECT_FALSE(LabelTextListHasText(&l, "alpha"));
    IntRect touching{20, 5, 30, 9}, apart{21, 21, 30, 30}, flipped{25, 15, 15, 12};
    EXPECT_FALSE(LabelTextListOverlaps(&l, &touching));
    EXPECT_FALSE(LabelTextListOverlaps(&l, &apart));
    EXPECT_TRUE(LabelTextListOverlaps(&l, &flipped));  // normalised first
    // Many records grow the buffer in steps; a long text is recorded cut.
    std::string longText(400, 'x');
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(LabelTextListAdd(&l, longText.c_str(), &apart));
    EXPECT_EQ(0, l.capacity % 2048);
    EXPECT_TRUE(LabelTextListHasText(&l, longText.c_str()));
    LabelTextListFree(&l);
}

TEST(LabelTextListTest, OffsetByPosition) {
    struct Case {
        int position;
        double dx, dy;
    } cases[] = {{0, 0, 0},  {1, -13, -8}, {2, 0, -8}, {3, 13, -8}, {4, -13, 0},
                 {5, 13, 0}, {6, -13, 8},  {7, 0, 8},  {8, 13, 8},  {9, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        DPoint a{100, 100}, size{20, 10};
        LabelOffsetByPosition(&a, &size, c.position);
        EXPECT_EQ(100 + c.dx, a.x);
        EXPECT_EQ(100 + c.dy, a.y);
    }
}

// A long line leaving the view: with partial segments its label sits in the
// middle of the visible part; without, at the middle of the whole line.
TEST_F(LabelMapTest, PartialSegmentsLabelTheVisiblePart) {
    MakeMap({{900, 900, "x"}});
    ASSERT_TRUE(
        RunText("Dim lline As Object\nCreate Line Into Variable lline (0, 200) (1000, 200)\n"
                "Insert Into " +
                std::string(LayerGetSourceTable(layer)->alias) + " (Name, Obj) Values (\"Road\", lline)\n"));
    ASSERT_TRUE(LayerLabelSetPosition(layer, 0));
    // The view from x = 600: the line's middle (500) is outside, its visible part's (800) inside.
    DRect v{600, 0, 600.0 + width, static_cast<double>(height)};
    ASSERT_TRUE(MapWinSetView(w, rec, &v, 0, 1));
    ASSERT_LT(width, 800);
    struct Case {
        int partial;
        bool visible;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partial);
        ASSERT_TRUE(LayerLabelSetPartialSegments(layer, c.partial));
        Pixels p = Render();
        EXPECT_EQ(c.visible, p.CountAt(kRed, At(800, 200), -30, -12, 30, 12) > 10);
    }
}

}  // namespace
