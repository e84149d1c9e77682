// The placement rules without a window: segment angles, anchors, the overlap
// and duplicate test of placed labels, candidates (text objects never
// labelled), the carry-over of lists and the process-wide label selection.
#include <gtest/gtest.h>

#include <cstring>

#include "coordsys/xform.h"
#include "core/memory.h"
#include "geometry/idset.h"
#include "geometry/objattr.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/labelplace.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"

namespace {

TEST(LabelAngle, SegmentAnglesReadLeftToRight) {
    struct Case {
        IntPoint a, b;
        int angle;
    } cases[] = {
        {{0, 0}, {100, 0}, 0},       // horizontal
        {{100, 0}, {0, 0}, 0},       // drawn right to left: still 0
        {{0, 0}, {0, 100}, 2700},    // vertical
        {{0, 100}, {0, 0}, 2700},    // either direction
        {{0, 0}, {100, -100}, 450},  // device y grows down: rising to the right
        {{0, 0}, {100, 100}, 3150},  // falling to the right
        {{100, 100}, {0, 0}, 3150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        IntPoint seg[2] = {c.a, c.b};
        EXPECT_EQ(c.angle, LabelSegmentAngle(seg, nullptr));
    }
}

// A map label state over a bare layer, and labels with given boxes.
struct LabelListsTest : ::testing::Test {
    MapContent content{};
    MapWinRec map{};
    LayerRec layer{};
    LabelState* s = nullptr;
    MapLabelState* m = nullptr;
    void SetUp() override {
        map.content = &content;  // a window record holds its content
        ASSERT_TRUE(MapLabelStateCreate(&m, &content, nullptr, 0));
        map.labelState = m;
        layer.map = &content;
        s = LabelStateCreate(&layer);
        layer.labelState = s;
    }
    void TearDown() override {
        LabelStateFree(&layer.labelState);
        MapLabelStateFree(&m);
    }
    // A label of row `row` with text and an axis-parallel box (device coordinates).
    MemHandle Label(std::int32_t row, const char* text, IntRect r, std::int16_t angle = 0) {
        IntPoint box[4] = {{r.x1, r.y1}, {r.x2, r.y1}, {r.x2, r.y2}, {r.x1, r.y2}};
        return Label(row, text, box, angle);
    }
    MemHandle Label(std::int32_t row, const char* text, const IntPoint box[4], std::int16_t angle) {
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        EXPECT_TRUE(NewMapObject(&h, &o, kObjText, 0));
        SetObjectAttribute(o, kAttrRowId, &row);
        SetObjectAttribute(o, kAttrTextString, text);
        SetObjectAttribute(o, kAttrTextRotatedBox, box);
        SetObjectAttribute(o, kAttrTextAngle, &angle);
        return h;
    }
    bool Fits(const char* text, IntRect r, std::int16_t angle = 0) {
        MemHandle h = Label(99, text, r, angle);
        bool fits = LabelStateFitsAmongPlaced(m, s, static_cast<MapObject*>(h)) != 0;
        FreeMapObject(&h);
        return fits;
    }
};

TEST_F(LabelListsTest, OverlapAndDuplicateRules) {
    ASSERT_EQ(1, LabelStateAddPlaced(m, s, Label(1, "Alba", {10, 10, 50, 20}), nullptr));
    struct Case {
        const char* what;
        const char* text;
        IntRect box;
        std::int16_t angle;
        int noOverlap, noDup;
        bool fits;
    } cases[] = {
        {"apart", "Other", {100, 100, 140, 110}, 0, 1, 1, true},
        {"touching edges overlap", "Other", {50, 10, 90, 20}, 0, 1, 1, false},
        {"one pixel apart", "Other", {51, 10, 90, 20}, 0, 1, 1, true},
        {"overlapping, rule off", "Other", {20, 12, 60, 18}, 0, 0, 1, true},
        {"same text far away", "Alba", {100, 100, 140, 110}, 0, 1, 1, false},
        {"text differing by case", "alba", {100, 100, 140, 110}, 0, 1, 1, true},
        {"same text, rule off", "Alba", {100, 100, 140, 110}, 0, 1, 0, true},
        {"rotated and crossing", "Other", {20, 0, 30, 40}, 900, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelStateSetNoOverlap(s, c.noOverlap);
        LabelStateSetNoDuplicates(s, c.noDup);
        EXPECT_EQ(c.fits, Fits(c.text, c.box, c.angle));
    }
    // A turned label whose bounding rectangle meets the placed one's, while the boxes stay apart.
    LabelStateSetNoOverlap(s, 1);
    IntPoint diamond[4] = {{48, 28}, {58, 18}, {68, 28}, {58, 38}};
    MemHandle h = Label(99, "Other", diamond, 450);
    EXPECT_TRUE(LabelStateFitsAmongPlaced(m, s, static_cast<MapObject*>(h)));
    FreeMapObject(&h);
}

TEST_F(LabelListsTest, CarryOverKeepsEditedLabelsAndMovesTheScreenList) {
    LabelStateAddPlaced(m, s, Label(1, "a", {0, 0, 1, 1}), nullptr);
    LabelStateAddPlaced(m, s, Label(2, "b", {0, 0, 1, 1}), nullptr);
    MapLabelCarryOver(m);
    EXPECT_EQ(0, m->screen.count);
    ASSERT_EQ(2, m->kept.count);
    m->kept.first->flags |= 0x2;  // an edited position
    m->kept.edited = 1;
    LabelStateAddPlaced(m, s, Label(3, "c", {0, 0, 1, 1}), nullptr);
    MapLabelCarryOver(m);
    // The unedited kept label went; the edited one stays, after the last screen list.
    ASSERT_EQ(2, m->kept.count);
    EXPECT_EQ(3, MapLabelEntryRow(m->kept.first));
    EXPECT_EQ(1, MapLabelEntryRow(m->kept.last));
}

TEST_F(LabelListsTest, SelectionHolderClearedByLastDeselectionAndByFree) {
    LabelStateAddPlaced(m, s, Label(1, "a", {0, 0, 1, 1}), nullptr);
    LabelStateAddPlaced(m, s, Label(2, "b", {5, 5, 6, 6}), nullptr);
    MapLabelState* holder = nullptr;
    EXPECT_FALSE(MapLabelSelectionOwner(&holder, nullptr));
    EXPECT_EQ(0, MapLabelSelectionSize(m));
    ASSERT_TRUE(MapLabelSetSelected(m, 1, s, 1));
    EXPECT_FALSE(MapLabelSetSelected(m, 1, s, 1));  // no change
    EXPECT_TRUE(MapLabelSelectionOwner(&holder, nullptr));
    EXPECT_EQ(m, holder);
    EXPECT_EQ(1, MapLabelSelectionSize(m));
    EXPECT_TRUE(LabelIsSelected(m, 1, s));
    ASSERT_TRUE(MapLabelSetSelected(m, 2, s, 1));
    EXPECT_EQ(2, MapLabelSelectionSize(m));
    ASSERT_TRUE(MapLabelSetSelected(m, 1, s, 0));
    ASSERT_TRUE(MapLabelSetSelected(m, 2, s, 0));
    EXPECT_EQ(0, MapLabelSelectionSize(m));
    EXPECT_FALSE(MapLabelSelectionOwner(&holder, nullptr));
    // A freed map that held the selection leaves no holder behind.
    ASSERT_TRUE(MapLabelSetSelected(m, 2, s, 1));
    LabelStateFree(&layer.labelState);
    MapLabelStateFree(&m);
    EXPECT_FALSE(MapLabelSelectionOwner(&holder, nullptr));
    EXPECT_EQ(nullptr, holder);
}

TEST_F(LabelListsTest, ForgetStateRemovesOnlyItsLabels) {
    LayerRec other{};
    other.map = &content;
    other.labelState = LabelStateCreate(&other);
    LabelStateAddPlaced(m, s, Label(1, "a", {0, 0, 1, 1}), nullptr);
    LabelStateAddPlaced(m, other.labelState, Label(1, "b", {0, 0, 1, 1}), nullptr);
    LabelStateAddPlaced(m, s, Label(2, "c", {0, 0, 1, 1}), nullptr);
    LabelStateFree(&other.labelState);
    ASSERT_EQ(2, m->screen.count);
    EXPECT_EQ(m->screen.last, m->screen.first->next);
    EXPECT_EQ(s, m->screen.first->state);
    EXPECT_EQ(s, m->screen.last->state);
}

// Candidates collected during drawing: text objects never, edited rows never,
// linear objects tagged for their nodes; nothing with Auto off.
TEST_F(LabelListsTest, CandidatesCollectedFromDrawnObjects) {
    m->flags |= kMapLabelPassOn;
    map.content->zoom = 10;
    TableRec* table = reinterpret_cast<TableRec*>(&map);  // only compared, never read
    struct Obj {
        ObjectKind kind;
        std::int32_t row;
    } drawn[] = {{kObjPoint, 4}, {kObjText, 5}, {kObjPolyline, 6}, {kObjRegion, 2}, {kObjLine, 9}};
    for (int autoOn : {0, 1}) {
        SCOPED_TRACE(autoOn);
        LabelStateSetAuto(s, autoOn);
        LabelStateSkipPass(s);
        ASSERT_TRUE(LabelStateBeginPass(m, s));
        LabelTableEntry* e = LabelStateFindEntry(s, table, 1);
        ASSERT_NE(nullptr, e);
        if (!e->editedRows) IdSetCreate(&e->editedRows);
        IdSetAdd(&e->editedRows, 9);
        for (const Obj& d : drawn) {
            MapObject o;
            InitMapObject(&o, d.kind);
            o.rowId = d.row;
            LabelStateCollectObject(m, s, &o, table, nullptr);
        }
        IdSet* set = &LabelStateFindEntry(s, table, 0)->candidates[kLabelPassScreen];
        if (!autoOn) {
            EXPECT_EQ(0, IdSetCount(set));
            EXPECT_FALSE(LabelStateVisible(s, 1, m));
            continue;
        }
        EXPECT_TRUE(LabelStateVisible(s, 1, m));
        EXPECT_EQ(3, IdSetCount(set));
        EXPECT_TRUE(IdSetContains(set, 4));
        EXPECT_TRUE(IdSetContains(set, 2));
        EXPECT_TRUE(IdSetContains(set, 6 | kLabelTagNodes));
        EXPECT_FALSE(IdSetContains(set, 5));
        // Walked in ascending tag order, stopping at the maximum.
        LabelStateSetMax(s, 2);
        std::int32_t rows[3] = {0, 0, 0};
        int n = 0;
        std::int32_t row = 0;
        MapObject* kept = nullptr;
        int withNodes = 0;
        while (n < 3 && LabelStateNextRowToLabel(m, s, table, &row, &kept, &withNodes, nullptr)) {
            rows[n++] = row;
            ++*s->placedCurrent;  // as a label placed
        }
        EXPECT_EQ(2, n);
        EXPECT_EQ(2, rows[0]);
        EXPECT_EQ(4, rows[1]);
        EXPECT_TRUE(s->status & kLabelStRetest);  // the maximum with the tests on
    }
}

TEST_F(LabelListsTest, ZoomOutsideRangeCollectsNothing) {
    m->flags |= kMapLabelPassOn;
    map.content->zoom = 500;
    LabelStateSetAuto(s, 1);
    ASSERT_TRUE(LabelStateSetVisibility(s, 0, 1, 100));
    EXPECT_FALSE(LabelStateBeginPass(m, s));
    EXPECT_FALSE(s->status & kLabelStCollecting);
    EXPECT_FALSE(LabelStateVisible(s, 1, m));
}

}  // namespace

namespace {

// Whether a screen pass reuses the labels placed before.
TEST_F(LabelListsTest, ScreenPassReuseRules) {
    IntRect client{0, 0, 600, 400}, part{10, 10, 50, 50};
    DRect view{0, 0, 600, 400};
    struct Case {
        const char* what;
        double zoom;
        IntRect update;
        int fullRedraw;
        bool reuse;
    } cases[] = {
        {"first pass", 5, client, 1, false},
        {"same zoom, whole window", 5, client, 1, false},
        {"same zoom, part of the window", 5, part, 1, true},
        {"some layers only", 5, client, 0, true},
        {"zoom changed, part of the window", 6, part, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapLabelBeginDraw(m, &client, &c.update, nullptr, c.zoom, &view, 1.0, 1, c.fullRedraw);
        EXPECT_EQ(c.reuse, (m->flags & kMapLabelReuse) != 0);
        MapLabelEndPass(m, 0);
    }
    // A scroll shifts the boxes; a small one keeps the labels for the next pass.
    LabelStateAddPlaced(m, s, Label(1, "a", {10, 10, 20, 20}), nullptr);
    struct Scroll {
        int dx, dy;
        bool kept;
    } scrolls[] = {{5, 0, true}, {700, 500, false}};
    for (const Scroll& sc : scrolls) {
        SCOPED_TRACE(sc.dx);
        m->flags &= ~kMapLabelScrolled;
        IntPoint before[4], after[4];
        GetObjectAttribute(MapLabelEntryObject(m->screen.first), kAttrTextRotatedBox, before);
        EXPECT_FALSE(MapLabelScroll(m, sc.dx, sc.dy));
        GetObjectAttribute(MapLabelEntryObject(m->screen.first), kAttrTextRotatedBox, after);
        EXPECT_EQ(before[0].x + sc.dx, after[0].x);
        EXPECT_EQ(before[0].y + sc.dy, after[0].y);
        EXPECT_EQ(sc.kept, (m->flags & kMapLabelScrolled) != 0);
    }
    // Labels of a layer with partial segments are not shifted: the window is drawn again.
    LabelStateSetPartialSegments(s, 1);
    EXPECT_TRUE(MapLabelScroll(m, 5, 0));
}

// A pass for other output keeps its labels apart and frees them at its end.
TEST_F(LabelListsTest, OutputPassLeavesScreenLabelsAlone) {
    LabelStateAddPlaced(m, s, Label(1, "a", {10, 10, 20, 20}), nullptr);
    IntRect client{0, 0, 200, 200};
    DRect view{0, 0, 1, 1};
    MapLabelBeginDraw(m, &client, &client, nullptr, 5, &view, 1.0, 0, 1);
    EXPECT_EQ(kLabelModeOutput, MapLabelMode(m));
    LabelStateAddPlaced(m, s, Label(2, "b", {10, 10, 20, 20}), nullptr);
    EXPECT_EQ(1, m->output.count);
    MapLabelEndPass(m, 0);
    EXPECT_EQ(0, m->output.count);
    EXPECT_EQ(1, m->screen.count);
    EXPECT_EQ(kLabelModeScreen, MapLabelMode(m));
}

}  // namespace
