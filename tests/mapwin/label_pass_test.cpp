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
#include "frame/dispatch.h"
#include "frame/notify.h"
#include "geometry/objattr.h"
#include "kestrel/expr.h"
#include "kestrel/runstate.h"
#include "mapwin/autolabel.h"
#include "mapwin/labeldrag.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/labelplace.h"
#include "mapwin/labelstate.h"
#include "mapwin/labeltext.h"
#include "mapwin/mapevents.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "selection/selection.h"
#include "tables/objstore.h"
#include "tables/searchcursor.h"
#include "tests/support/colours.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

struct LabelPixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    // LabelPixels of the colour inside [x1, x2) x [y1, y2).
    // LabelPixels of the colour inside [x1, x2) x [y1, y2) around a point.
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
        layer = LayerListNth(&rec->content->layers, 0);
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
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
        FontStyle f{};
        std::strcpy(f.faceName, "Arial");
        f.pointSize = 14;
        f.foreColour = kRed;
        ASSERT_TRUE(LayerSetLabelFont(layer, &f));
        ASSERT_TRUE(LayerLabelSetAuto(layer, 1));
        ASSERT_TRUE(LayerLabelSetOffset(layer, 0));
    }
    LabelPixels Render() {
        LabelPixels p;
        p.w = width;
        p.h = height;
        EXPECT_TRUE(MapWinRenderPixels(w, width, height, &p.px));
        return p;
    }
    // The pixel of a data point.
    IntPoint At(double x, double y) const {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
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
        LabelPixels p = Render();
        EXPECT_GT(p.CountAt(kRed, at, c.x1, c.y1, c.x2, c.y2), 10);
        EXPECT_EQ(0, p.CountAt(kRed, at, c.nx1, c.ny1, c.nx2, c.ny2));
    }
}

TEST_F(LabelMapTest, NoLabelsWithoutAuto) {
    MakeMap({{200, 200, "WWW"}});
    ASSERT_TRUE(LayerLabelSetAuto(layer, 0));
    LabelPixels p = Render();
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
        LabelPixels p = Render();
        // The first label sits right of its point; the longer second one reaches far beyond it.
        IntPoint at = At(100, 200);
        EXPECT_GT(p.CountAt(kRed, at, 2, -10, 20, 10), 10);
        EXPECT_EQ(c.secondShown, p.CountAt(kRed, at, 100, -10, 150, 10) > 0);
    }
}

TEST_F(LabelMapTest, ScreenPassKeepsItsLabelsAndOutputPassFreesThem) {
    MakeMap({{100, 100, "A"}, {300, 300, "B"}, {100, 300, "C"}});
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    MapLabelState* m = Labels();
    EXPECT_EQ(3, m->screen.count);
    EXPECT_EQ(3, s->placed[kLabelPassScreen]);
    Render();
    EXPECT_EQ(0, m->output.count);
    EXPECT_EQ(3, m->screen.count);  // the screen labels are untouched by an export
    EXPECT_EQ(kLabelModeScreen, MapLabelMode(m));
    // A second full redraw at the same view reuses the kept labels.
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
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
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
        ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
        MapLabelState* m = Labels();
        EXPECT_EQ(c.placed, m->screen.count);
        if (c.placed > 0) {
            EXPECT_EQ(1, MapLabelEntryRow(m->screen.first));
        }
    }
}

TEST_F(LabelMapTest, EmptyTextsAreNotLabelledNorCounted) {
    MakeMap({{100, 100, ""}, {300, 300, "B"}, {100, 300, ""}, {300, 100, "D"}});
    ASSERT_TRUE(LayerLabelSetMax(layer, 1));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    MapLabelState* m = Labels();
    ASSERT_EQ(1, m->screen.count);
    EXPECT_EQ(2, MapLabelEntryRow(m->screen.first));
}

TEST_F(LabelMapTest, DuplicatesDifferingByCaseBothShown) {
    MakeMap({{100, 100, "Alba"}, {300, 300, "alba"}, {100, 300, "Alba"}});
    ASSERT_TRUE(LayerLabelSetNoDuplicates(layer, 1));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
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
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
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
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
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
    ASSERT_TRUE(LabelApplyStatement(Labels(), layer, &r, &area, &created));
    EXPECT_EQ(0, created);
    EXPECT_TRUE(LayerHasEditedLabels(layer));
    EXPECT_TRUE(LayerLabelEditsUnsaved(layer));
    // A new view places the automatic labels again; the edited one keeps its text.
    DRect v{0, 0, static_cast<double>(width + 1), static_cast<double>(height + 1)};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    ASSERT_TRUE(LayerLabelFindByID(Labels(), layer, nullptr, 1, 1));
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
    ASSERT_TRUE(LabelApplyStatement(Labels(), layer, &r, &area, &created));
    LabelPixels p = Render();
    EXPECT_EQ(0, p.CountAt(kRed, At(100, 100), 2, -10, 40, 10));
    EXPECT_GT(p.CountAt(kRed, At(300, 300), 2, -10, 40, 10), 10);
    // A Default record drops the edits; edits are saved again with none left.
    ObjHeaderClear(&r, 0);
    r.valid = 1;
    r.present = kLabelEdDefault;
    ASSERT_TRUE(LabelApplyStatement(Labels(), layer, &r, &area, &created));
    EXPECT_FALSE(LayerHasEditedLabels(layer));
    EXPECT_FALSE(LayerLabelEditsUnsaved(layer));
    p = Render();
    EXPECT_GT(p.CountAt(kRed, At(100, 100), 2, -10, 40, 10), 10);
}

TEST_F(LabelMapTest, RecordForALabelNotPlacedBuildsItEdited) {
    MakeMap({{100, 100, "A"}, {900, 900, "Far"}});
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    LabelEditRec r;
    ObjHeaderClear(&r, 2);
    r.table = LayerGetSourceTable(layer);
    r.valid = 1;
    r.present = kLabelEdPosition;
    r.position = 7;
    IntRect area{};
    std::int16_t created = 0;
    ASSERT_TRUE(LabelApplyStatement(Labels(), layer, &r, &area, &created));
    EXPECT_EQ(1, created);
    EXPECT_TRUE(LayerHasEditedLabels(layer));
    // Not drawn yet: only the edited label is found.
    ASSERT_TRUE(LayerLabelFindFirst(Labels(), layer, 1));
    bool foundFar = false;
    do {
        MemHandle obj = nullptr;
        std::int16_t edited = 0;
        ASSERT_TRUE(LayerLabelInfo(layer, 0, &obj, nullptr, &edited, nullptr, nullptr));
        if (static_cast<MapObject*>(obj)->rowId == 2) foundFar = edited == 1;
    } while (LayerLabelFindNext(Labels(), layer));
    EXPECT_TRUE(foundFar);
}

TEST_F(LabelMapTest, HidingASelectedLabelClearsTheHolder) {
    MakeMap({{100, 100, "A"}});
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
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
    ASSERT_TRUE(LabelApplyStatement(Labels(), layer, &r, &area, &created));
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
    EXPECT_FALSE(LabelApplyStatement(Labels(), layer, &r, &area, &created));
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
    if (SearchCursorOpen(&c, rec->content->cosmeticLayer->table)) {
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
    ASSERT_TRUE(LabelMakeTextObject(layer, &h, rec, "Right", &pt, nullptr));
    auto* o = static_cast<MapObject*>(h);
    IntRect box = o->u.text.box;
    IntPoint at = At(200, 200);
    // The cosmetic layer's transform carries pixels there and back.
    IntPoint probe{at.x, at.y}, cos{}, back{};
    XformViewToDataPoints(&rec->content->cosmeticLayer->mapTransform, &probe, &cos, 1);
    XformDataToViewPoints(&rec->content->cosmeticLayer->mapTransform, &cos, &back, 1);
    EXPECT_LE(std::abs(back.x - at.x), 1);
    EXPECT_LE(std::abs(back.y - at.y), 1);
    IntRect view;
    XformDataToViewRect(&rec->content->cosmeticLayer->mapTransform, &box, &view);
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
    EXPECT_TRUE(LabelToCosmeticText(&list, "Edge", layer, &edge, &client, &mode, rec));
    EXPECT_EQ(10, mode);  // nothing stored
    EXPECT_EQ(0, ErrCount());
    EXPECT_EQ(0, CosmeticTexts(rec));
    // The one wholly inside is stored, and the mode drops for the next rows.
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    EXPECT_TRUE(LabelToCosmeticText(&list, "Right", layer, &pt, &client, &mode, rec)) << OrvTestQueuedIds();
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
    EXPECT_TRUE(AutolabelRun(rec, nullptr, 0)) << OrvTestQueuedIds();
    std::vector<std::string> texts;
    EXPECT_EQ(3, CosmeticTexts(rec, &texts));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::string>{"Near", "Same", "Same"}), texts);
    EXPECT_FALSE(ErrIsQueued(481));
    // The stored texts are drawn: the labels' colour shows even with labelling off.
    ASSERT_TRUE(LayerLabelSetAuto(layer, 0));
    LabelPixels p = Render();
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
    EXPECT_TRUE(AutolabelRun(rec, nullptr, 0)) << OrvTestQueuedIds();
    std::vector<std::string> texts;
    EXPECT_EQ(2, CosmeticTexts(rec, &texts));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::string>{"Other", "Same"}), texts);
    EXPECT_TRUE(AutolabelRun(rec, nullptr, 0)) << OrvTestQueuedIds();
    EXPECT_EQ(2, CosmeticTexts(rec));
    AutolabelSetOptions(0);
    ErrClear();
}

// Overlaps refused: of two texts on the same spot only one is stored.
TEST_F(LabelMapTest, AutolabelWithoutOverlapKeepsOneOfTwoTextsOnOneSpot) {
    MakeMap({{200, 200, "First"}, {202, 200, "Second"}});
    AutolabelSetOptions(kAutolabelDuplicates);
    ErrClear();
    EXPECT_TRUE(AutolabelRun(rec, nullptr, 0)) << OrvTestQueuedIds();
    EXPECT_EQ(1, CosmeticTexts(rec));
    AutolabelSetOptions(0);
    ErrClear();
}

TEST_F(LabelMapTest, AutolabelOfTheSelectionNeedsASelectionLayer) {
    MakeMap({{100, 100, "A"}});
    ErrClear();
    EXPECT_FALSE(AutolabelRun(rec, nullptr, 1));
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
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    ASSERT_LT(width, 800);
    struct Case {
        int partial;
        bool visible;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partial);
        ASSERT_TRUE(LayerLabelSetPartialSegments(layer, c.partial));
        LabelPixels p = Render();
        EXPECT_EQ(c.visible, p.CountAt(kRed, At(800, 200), -30, -12, 30, 12) > 10);
    }
}

// ---- Selected labels, rectangle scans and drags ----

struct MouseEvent {
    alignas(8) unsigned char bytes[kMapUiEventBytes] = {};
    PwlEvent* get() { return reinterpret_cast<PwlEvent*>(bytes); }
};

void Mouse(PwlWindow* w, int kind, IntPoint at, int shift = 0) {
    MouseEvent e;
    MapUiMakeMouseEvent(e.get(), kind, at.x, at.y);
    MapUiSetEventButtons(e.get(), shift, 0, 1);
    DispatchWindowEvent(w, e.get());
}

LabelPixels ScreenOf(PwlWindow* w) {
    LabelPixels p;
    EXPECT_TRUE(MapSysScreenPixels(w, &p.w, &p.h, &p.px));
    for (std::uint32_t& c : p.px) c &= 0xFFFFFF;
    return p;
}

struct LabelSelectTest : LabelMapTest {
    // The map window's own event handler, as the program installs it.
    void SetUp() override {
        LabelMapTest::SetUp();
        MapUiStart();
    }
    void TearDown() override {
        MapUiStop();
        LabelMapTest::TearDown();
    }
    // The screen-list entry of a row's label and its box in window pixels.
    MapLabelEntry* Entry(std::int32_t row) {
        MapLabelEntry* e = nullptr;
        EXPECT_TRUE(MapLabelFindRow(Labels(), row, s, kLabelListScreen, &e));
        return e;
    }
    IntRect Box(std::int32_t row) {
        IntRect r{};
        if (MapLabelEntry* e = Entry(row)) MapLabelEntryExtent(Labels(), MapLabelEntryObject(e), &r, 0);
        return r;
    }
    IntPoint Middle(std::int32_t row) {
        IntRect r = Box(row);
        return IntPoint{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
    }
    std::vector<std::int32_t> ScreenRows() {
        std::vector<std::int32_t> rows;
        for (MapLabelEntry* e = Labels()->screen.first; e; e = e->next) rows.push_back(MapLabelEntryRow(e));
        return rows;
    }
};

TEST_F(LabelSelectTest, RectangleScanPutsTheLabelsItMeetsFirstInTheirOrder) {
    MakeMap({{100, 100, "A"}, {300, 300, "B"}, {100, 300, "C"}});
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    MapLabelState* m = Labels();
    ASSERT_EQ((std::vector<std::int32_t>{1, 2, 3}), ScreenRows());
    // A rectangle over C and A (y runs down in pixels: C is above A).
    IntRect a = Box(1), c = Box(3);
    IntRect both{std::min(a.x1, c.x1), std::min(a.y1, c.y1), std::max(a.x2, c.x2), std::max(a.y2, c.y2)};
    ASSERT_EQ(2, MapLabelBeginScan(m, &both, 0));
    EXPECT_EQ((std::vector<std::int32_t>{1, 3, 2}), ScreenRows());
    IntRect ext{};
    ASSERT_TRUE(MapLabelNextInScan(m, &ext, 0));
    EXPECT_EQ(a.x1, ext.x1);
    EXPECT_EQ(a.y2, ext.y2);
    ASSERT_TRUE(MapLabelNextInScan(m, &ext, 0));
    EXPECT_EQ(c.y1, ext.y1);
    EXPECT_FALSE(MapLabelNextInScan(m, &ext, 0));
    // One label: a copy handed out with its layer and table.
    IntRect onB{Middle(2).x, Middle(2).y, Middle(2).x + 1, Middle(2).y + 1};
    ASSERT_EQ(1, MapLabelBeginScan(m, &onB, 0));
    EXPECT_EQ(2, ScreenRows().front());
    MapObject copy;
    InitMapObject(&copy, kObjNone);
    LayerTableRef lt{};
    ASSERT_TRUE(MapLabelNextHit(m, &copy, &lt));
    EXPECT_EQ(2, copy.rowId);
    EXPECT_EQ(kObjText, copy.kind);
    EXPECT_STREQ("B", static_cast<const char*>(ObjGetDataPtr(&copy)));
    EXPECT_NE(MapLabelEntryObject(Entry(2)), &copy);
    EXPECT_EQ(layer, lt.layer);
    EXPECT_EQ(LayerGetSourceTable(layer), lt.table);
    EXPECT_FALSE(MapLabelNextHit(m, &copy, &lt));
    ObjFreeData(&copy);
    // Nowhere near a label: nothing, and the order stays.
    IntRect empty{5, 5, 8, 8};
    EXPECT_EQ(0, MapLabelBeginScan(m, &empty, 0));
    EXPECT_FALSE(MapLabelNextInScan(m, &ext, 0));
    // A hidden label is passed over once the map has edited labels.
    LabelEditRec r;
    ObjHeaderClear(&r, 2);
    r.valid = 1;
    r.present = kLabelEdVisibility;
    r.visibility = 0;
    IntRect area{};
    std::int16_t created = 0;
    ASSERT_TRUE(LabelApplyStatement(Labels(), layer, &r, &area, &created));
    EXPECT_EQ(0, MapLabelBeginScan(m, &onB, 0));
}

TEST_F(LabelSelectTest, MapSearchFindsPlacedLabelsBeforeTheLayers) {
    MakeMap({{100, 100, "A"}});
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    IntPoint p = Middle(1);
    IntRect r{p.x - 1, p.y - 1, p.x + 1, p.y + 1};
    SearchCursor cursor{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    MapSearchHit hit{};
    // Objects and labels: the label under the point comes first.
    ASSERT_TRUE(MapWinSearchAt(&cursor, nullptr, &o, &hit, rec, &r, nullptr, nullptr, 1, 1, 1, 1));
    EXPECT_EQ(kObjText, o.kind);
    EXPECT_EQ(1, o.rowId);
    EXPECT_EQ(layer, hit.layer);
    while (MapWinSearchAt(&cursor, nullptr, &o, &hit, rec, &r, nullptr, nullptr, 1, 1, 0, 1)) {
    }
    // Objects only: no label.
    bool label = false;
    for (int restart = 1;
         MapWinSearchAt(&cursor, nullptr, &o, &hit, rec, &r, nullptr, nullptr, 1, 1, restart, 0); restart = 0)
        label = label || o.kind == kObjText;
    EXPECT_FALSE(label);
    ObjFreeData(&o);
}

TEST_F(LabelSelectTest, SelectedLabelsWalkedAndDeselectedOnTheWay) {
    MakeMap({{100, 100, "A"}, {300, 300, "B"}, {100, 300, "C"}});
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    MapLabelState* m = Labels();
    ASSERT_TRUE(MapLabelSetSelected(m, 1, s, 1));
    ASSERT_TRUE(MapLabelSetSelected(m, 3, s, 1));
    std::vector<std::int32_t> rows;
    MapObject* label = nullptr;
    LayerTableRef lt{};
    MapLabelEntry* cursor = nullptr;
    IntRect ext{};
    while (MapLabelNextSelectedLabel(m, &label, &lt, &cursor, &ext)) {
        rows.push_back(label->rowId);
        EXPECT_EQ(layer, lt.layer);
        EXPECT_EQ(Box(label->rowId).x1, ext.x1);
    }
    EXPECT_EQ((std::vector<std::int32_t>{1, 3}), rows);
    EXPECT_EQ(2, MapLabelSelectionSize(m));
    // Walking with deselect leaves no selection and no holder.
    rows.clear();
    cursor = nullptr;
    while (MapLabelNextSelectedAt(m, 1, 1, &label, &lt, &cursor)) rows.push_back(label->rowId);
    EXPECT_EQ((std::vector<std::int32_t>{1, 3}), rows);
    EXPECT_EQ(0, MapLabelSelectionSize(m));
    EXPECT_EQ(0, m->screen.selected);
    EXPECT_FALSE(MapLabelSelectionOwner(nullptr, nullptr));
}

TEST_F(LabelSelectTest, SelectedLabelIsDrawnInvertedAndTakenAwayAgain) {
    MakeMap({{100, 100, "A"}});
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    LabelPixels plain = ScreenOf(w);
    IntRect box = Box(1);
    MapLabelState* m = Labels();
    ASSERT_TRUE(MapLabelSetSelected(m, 1, s, 1));
    // A redraw shows the selected label: its box inverted, with black handles at the corners.
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    LabelPixels shown = ScreenOf(w);
    int changed = 0;
    for (std::size_t i = 0; i < plain.px.size(); ++i) changed += plain.px[i] != shown.px[i];
    EXPECT_GT(changed, (box.x2 - box.x1) * (box.y2 - box.y1) / 2);
    // The corner handle reaches past the box, where it inverts the white to black.
    EXPECT_EQ(0x000000u, shown.at(box.x1 - 1, box.y1 - 1));
    EXPECT_EQ(0xFFFFFFu, plain.at(box.x1 - 1, box.y1 - 1));
    // Away from the label nothing changed.
    EXPECT_EQ(plain.Count(kRed, 0, box.y2 + 20, plain.w, plain.h),
              shown.Count(kRed, 0, box.y2 + 20, shown.w, shown.h));
    // The object selection changing takes the labels away: the same drawing once more.
    LabelSelectionChanged();
    EXPECT_EQ(0, MapLabelSelectionSize(m));
    LabelPixels after = ScreenOf(w);
    EXPECT_EQ(plain.px, after.px);
}

// Clicks on labels, plain and with Shift, and what is selected after each;
// the highlight on the screen always shows exactly the selected labels.
TEST_F(LabelSelectTest, ShiftAddsAndTakesAwayLabelsAndAPlainClickSelectsOneAlone) {
    MakeMap({{100, 100, "A"}, {300, 300, "B"}, {100, 300, "C"}});
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    MapLabelState* m = Labels();
    const LabelPixels plain = ScreenOf(w);
    struct Step {
        std::int32_t row;  // 0: empty map, away from every label
        int shift;
        std::vector<std::int32_t> selected;
    };
    // A plain click on a selected label keeps the labels selected (for a drag).
    const Step steps[] = {
        {1, 0, {1}}, {2, 1, {1, 2}}, {3, 1, {1, 2, 3}}, {2, 1, {1, 3}}, {3, 0, {1, 3}},
        {2, 0, {2}}, {2, 1, {}},     {1, 1, {1}},       {0, 1, {1}},    {0, 0, {}},
    };
    int n = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE(++n);
        // A press and a release in place: a click, no drag.
        if (st.row == 0) {
            LabelClickSelect(nullptr, 0, w, st.shift);
        } else {
            const IntPoint at = Middle(st.row);
            Mouse(w, 6, at, st.shift);
            Mouse(w, 7, at, st.shift);
        }
        std::vector<std::int32_t> selected;
        for (std::int32_t row = 1; row <= 3; ++row)
            if (LabelIsSelected(m, row, s)) selected.push_back(row);
        EXPECT_EQ(selected, st.selected);
        EXPECT_EQ(MapLabelSelectionSize(m), std::min<int>(2, static_cast<int>(st.selected.size())));
        if (st.selected.empty()) {
            EXPECT_EQ(ScreenOf(w).px, plain.px) << "a highlight stays";
        }
    }
    EXPECT_FALSE(LayerHasEditedLabels(layer));
}

TEST_F(LabelSelectTest, DraggingALabelMovesItsLabelPointByTheDrag) {
    MakeMap({{100, 100, "A"}, {300, 300, "B"}});
    ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    MapLabelState* m = Labels();
    IntPoint start = Middle(1);
    IntRect before = Box(1);
    // A click selects the label and moves nothing.
    Mouse(w, 6, start);
    Mouse(w, 7, IntPoint{start.x + 1, start.y});
    EXPECT_EQ(1, MapLabelSelectionSize(m));
    EXPECT_TRUE(LabelIsSelected(m, 1, s));
    EXPECT_FALSE(LayerHasEditedLabels(layer));
    // A drag 60 pixels right and 40 down.
    Mouse(w, 6, start);
    Mouse(w, 8, IntPoint{start.x + 30, start.y + 20});
    EXPECT_TRUE(MapLabelDragActive(w));
    Mouse(w, 8, IntPoint{start.x + 60, start.y + 40});
    Mouse(w, 7, IntPoint{start.x + 60, start.y + 40});
    EXPECT_FALSE(MapLabelDragActive(w));
    EXPECT_TRUE(LayerHasEditedLabels(layer));
    MapLabelEntry* e = Entry(1);
    ASSERT_NE(nullptr, e);
    IntPoint anchor{};
    GetObjectAttribute(MapLabelEntryObject(e), kAttrTextAnchor, &anchor);
    IntPoint view{};
    XformDataToViewPoints(&layer->mapTransform, &anchor, &view, 1);
    IntPoint was = At(100, 100);
    EXPECT_NEAR(was.x + 60, view.x, 1);
    EXPECT_NEAR(was.y + 40, view.y, 1);
    // The text is drawn where it was dropped, and no longer where it was.
    ASSERT_TRUE(MapLabelSetSelected(m, 1, s, 0));
    LabelPixels p = Render();
    IntRect after = Box(1);
    EXPECT_NEAR(before.x1 + 60, after.x1, 1);
    EXPECT_GT(p.Count(kRed, after.x1, after.y1, after.x2, after.y2), 10);
    EXPECT_EQ(0, p.Count(kRed, before.x1, before.y1, before.x2, before.y2));
    // The other label stayed.
    EXPECT_GT(p.CountAt(kRed, At(300, 300), 2, -10, 40, 10), 10);
}

TEST_F(LabelSelectTest, SelectingRowsDeselectsTheLabels) {
    MakeMap({{100, 100, "A"}});
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    ASSERT_TRUE(MapLabelSetSelected(Labels(), 1, s, 1));
    ASSERT_EQ(1, MapLabelSelectionSize(Labels()));
    // The window told that rows were selected (an empty selection changes nothing).
    WinSendNotify(w, kNotifySelectionChanged);
    EXPECT_EQ(1, MapLabelSelectionSize(Labels()));
    ASSERT_TRUE(RunText("Select * From " + std::string(LayerGetSourceTable(layer)->alias) + "\n"));
    WinSendNotify(w, kNotifySelectionChanged);
    EXPECT_EQ(0, MapLabelSelectionSize(Labels()));
    EXPECT_FALSE(MapLabelSelectionOwner(nullptr, nullptr));
    SelectionClear(nullptr);
}

TEST_F(LabelSelectTest, NewLayerSettingsDropTheSelectionWithTheLabels) {
    MakeMap({{100, 100, "A"}});
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    ASSERT_TRUE(MapLabelSetSelected(Labels(), 1, s, 1));
    LabelEditRec r;
    ObjHeaderClear(&r, 0);
    r.valid = 1;
    r.present = kLabelEdPosition;
    r.position = 7;
    IntRect area{};
    std::int16_t created = 0;
    ASSERT_TRUE(LabelApplyStatement(Labels(), layer, &r, &area, &created));
    // The labels are placed again: none is selected, and no map holds a selection.
    EXPECT_EQ(0, MapLabelSelectionSize(Labels()));
    EXPECT_FALSE(MapLabelSelectionOwner(nullptr, nullptr));
}

TEST_F(LabelSelectTest, PressAwayFromLabelsIsLeftToTheTool) {
    MakeMap({{100, 100, "A"}});
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    Mouse(w, 6, IntPoint{5, 5});
    EXPECT_FALSE(MapLabelDragActive(w));
    Mouse(w, 7, IntPoint{60, 60});
    EXPECT_EQ(0, MapLabelSelectionSize(Labels()));
    EXPECT_FALSE(LayerHasEditedLabels(layer));
}

TEST_F(LabelSelectTest, DropOnAPickedObjectTakesItsLabelPointFromIt) {
    MakeMap({{100, 100, "A"}});
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    TableRec* table = LayerGetSourceTable(layer);
    IntPoint drop = At(150, 120);
    IntPoint dropData{};
    XformViewToDataPoints(&layer->mapTransform, &drop, &dropData, 1);
    IntPoint pointPos{};
    {
        IntPoint v = At(100, 100);
        XformViewToDataPoints(&layer->mapTransform, &v, &pointPos, 1);
    }
    MapObject point;
    InitMapObject(&point, kObjPoint);
    point.rowId = 1;
    point.u.point.x = pointPos.x;
    point.u.point.y = pointPos.y;
    MapObject line;
    InitMapObject(&line, kObjLine);
    line.rowId = 1;
    line.u.line.x1 = dropData.x - 1000;
    line.u.line.y1 = dropData.y + 500;
    line.u.line.x2 = dropData.x + 1000;
    line.u.line.y2 = dropData.y + 500;
    MapObject region;
    InitMapObject(&region, kObjRegion);
    region.rowId = 1;
    struct Case {
        const char* what;
        const MapObject* picked;
        IntPoint want;
    } cases[] = {
        {"point: its own position", &point, pointPos},
        {"line: the nearest point of it", &line, IntPoint{dropData.x, dropData.y + 500}},
        {"region: the drop point", &region, dropData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LabelDragEnd(rec, layer, table, c.picked, &drop));
        MapObject* label = nullptr;
        ASSERT_TRUE(MapLabelObjectOfRow(Labels(), 1, s, &label));
        IntPoint anchor{};
        GetObjectAttribute(label, kAttrTextAnchor, &anchor);
        EXPECT_EQ(c.want.x, anchor.x);
        EXPECT_EQ(c.want.y, anchor.y);
    }
    ObjFreeData(&region);
}

TEST(LabelDrop, NearestPointOfASegment) {
    struct Case {
        IntPoint a, b, p, want;
        double d2;
    } cases[] = {
        {{0, 0}, {10, 0}, {4, 3}, {4, 0}, 9},      // inside
        {{0, 0}, {10, 0}, {-5, 1}, {0, 0}, 26},    // before the start
        {{0, 0}, {10, 0}, {14, -3}, {10, 0}, 25},  // past the end
        {{0, 0}, {10, 10}, {0, 10}, {5, 5}, 50},   // diagonal
        {{3, 3}, {3, 3}, {0, 7}, {3, 3}, 25},      // a segment of one point
    };
    for (const Case& c : cases) {
        IntPoint out{};
        EXPECT_DOUBLE_EQ(c.d2, NearestOnSegment(&c.a, &c.b, &c.p, &out));
        EXPECT_EQ(c.want.x, out.x);
        EXPECT_EQ(c.want.y, out.y);
    }
}

}  // namespace
