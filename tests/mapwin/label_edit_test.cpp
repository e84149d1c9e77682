// One label edit over the selected labels (font and pen merged attribute by
// attribute when several are selected), and labels built again when the data
// of their rows changes, edits kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "frame/notify.h"
#include "geometry/idset.h"
#include "geometry/objattr.h"
#include "geometry/stylemerge.h"
#include "kestrel/runstate.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapevents.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"
#include "values/value.h"

namespace {

FontStyle Font(const char* face, std::int16_t size, std::uint32_t fore) {
    FontStyle f{};
    std::strcpy(f.faceName, face);
    f.pointSize = size;
    f.foreColour = fore;
    return f;
}

struct LabelEditTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    LabelState* s = nullptr;
    std::string table;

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
    // Points A, B, C well apart, labelled with their names in 14-point red Arial.
    void MakeMap() {
        static int round = 0;
        std::string n = std::to_string(++round);
        table = "LabE" + n;
        std::string t =
            "Create Table " + table + " (Name Char(40)) File \"le" + n + ".tab\"\n" + "Create Map For " +
            table + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim leo" + n + " As Object\n";
        const struct {
            int x, y;
            const char* name;
        } points[] = {{100, 100, "A"}, {300, 300, "B"}, {100, 300, "C"}};
        for (const auto& p : points) {
            t += "Create Point Into Variable leo" + n + " (" + std::to_string(p.x) + ", " +
                 std::to_string(p.y) + ") Symbol (32, 0, 2)\n";
            t += "Insert Into " + table + " (Name, Obj) Values (\"" + p.name + "\", leo" + n + ")\n";
        }
        t += "Map From " + table + "\n";
        ASSERT_TRUE(RunText(t));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        layer = LayerListNth(&rec->content->layers, 0);
        ASSERT_NE(nullptr, layer);
        s = layer->labelState;
        ASSERT_NE(nullptr, s);
        IntRect c{};
        MapWinClientRect(w, &c);
        DRect v{0, 0, static_cast<double>(c.x2 - c.x1), static_cast<double>(c.y2 - c.y1)};
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
        FontStyle f = Font("Arial", 14, 0xFF0000);
        ASSERT_TRUE(LayerSetLabelFont(layer, &f));
        ASSERT_TRUE(LayerLabelSetAuto(layer, 1));
        ASSERT_TRUE(LayerLabelSetPosition(layer, 5));
        ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
        ASSERT_EQ(3, Labels()->screen.count);
    }
    // Appends a suffix to the name of every row, as a cell edit would.
    void RenameRows(const char* suffix) {
        TableRec* t = LayerGetSourceTable(layer);
        ASSERT_NE(nullptr, t);
        const char* names[] = {"A", "B", "C"};
        for (std::int32_t row = 1; row <= 3; ++row) {
            std::string name = std::string(names[row - 1]) + suffix;
            ColumnAssignment node{};
            node.column = 0;
            node.valueKind = kAssignLiteral;
            ASSERT_TRUE(MakeValue(&node.value, kValString, name.c_str()));
            EXPECT_TRUE(TableUpdateRows(t, nullptr, &node, row, 0, 0));
            FreeValue(&node.value);
        }
    }
    MapLabelState* Labels() const { return static_cast<MapLabelState*>(rec->labelState); }
    MapLabelEntry* Entry(std::int32_t row) {
        MapLabelEntry* e = nullptr;
        if (!MapLabelFindRow(Labels(), row, s, kLabelListScreen, &e))
            MapLabelFindRow(Labels(), row, s, kLabelListKept, &e);
        return e;
    }
    FontStyle FontOf(std::int32_t row) {
        FontStyle f{};
        if (MapLabelEntry* e = Entry(row)) GetObjectAttribute(MapLabelEntryObject(e), kAttrTextFont, &f);
        return f;
    }
    std::string TextOf(std::int32_t row) {
        MapLabelEntry* e = Entry(row);
        const char* t = e ? static_cast<const char*>(ObjGetDataPtr(MapLabelEntryObject(e))) : nullptr;
        return t ? t : "";
    }
    bool IsEdited(std::int32_t row) {
        MapLabelEntry* e = Entry(row);
        return e && (e->flags & ~kLabelEntrySelected) != 0;
    }
    // Gives one row's label its own font.
    void EditFont(std::int32_t row, const FontStyle& f) {
        LabelEditRec r;
        ObjHeaderClear(&r, row);
        r.table = LayerGetSourceTable(layer);
        r.valid = 1;
        r.present = kLabelEdFont;
        r.font = f;
        IntRect area{};
        std::int16_t created = 0;
        ASSERT_TRUE(
            LabelApplyStatement(static_cast<MapLabelState*>(rec->labelState), layer, &r, &area, &created));
    }
    LabelEditRec FontRecord(const FontStyle& f) {
        LabelEditRec r;
        ObjHeaderClear(&r, 0);
        r.valid = 1;
        r.present = kLabelEdFont;
        r.font = f;
        return r;
    }
};

// With several labels selected only the chosen attributes reach each label;
// the rest of each label's own font stays, and a merge that changes nothing
// does not make a label edited.
TEST_F(LabelEditTest, SeveralSelectedLabelsMergeOnlyTheChosenFontAttributes) {
    struct Case {
        std::uint32_t flags;
        std::int16_t size1, size2;
        std::uint32_t colour1, colour2;
        bool secondEdited;
    } cases[] = {
        {kMergeFontForeColour, 10, 14, 0x0000FF, 0x0000FF, true},
        {kMergeFontSize, 20, 20, 0x00FF00, 0xFF0000, true},
        {kMergeFontBold, 10, 14, 0x00FF00, 0xFF0000, false},  // neither font has bold to change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        MakeMap();
        EditFont(1, Font("Courier", 10, 0x00FF00));
        MapLabelState* m = Labels();
        ASSERT_TRUE(MapLabelSetSelected(m, 1, s, 1));
        ASSERT_TRUE(MapLabelSetSelected(m, 2, s, 1));
        LabelEditRec r = FontRecord(Font("Times", 20, 0x0000FF));
        ASSERT_TRUE(LabelApplyEdit(w, m, nullptr, &r, c.flags));
        EXPECT_STREQ("Courier", FontOf(1).faceName);
        EXPECT_STREQ("Arial", FontOf(2).faceName);
        EXPECT_EQ(c.size1, FontOf(1).pointSize);
        EXPECT_EQ(c.size2, FontOf(2).pointSize);
        EXPECT_EQ(c.colour1, FontOf(1).foreColour);
        EXPECT_EQ(c.colour2, FontOf(2).foreColour);
        EXPECT_TRUE(IsEdited(1));
        EXPECT_EQ(c.secondEdited, IsEdited(2));
        EXPECT_FALSE(IsEdited(3));  // not selected
        EXPECT_EQ(0xFF0000u, FontOf(3).foreColour);
        EXPECT_EQ(2, MapLabelSelectionSize(m));
        RunText("Close All\n");
    }
}

// The callout pen merges the same way: a colour alone keeps each label's width.
TEST_F(LabelEditTest, SeveralSelectedLabelsMergeOnlyTheChosenPenAttributes) {
    MakeMap();
    MapLabelState* m = Labels();
    ASSERT_TRUE(MapLabelSetSelected(m, 1, s, 1));
    ASSERT_TRUE(MapLabelSetSelected(m, 3, s, 1));
    const PenStyle before1 = MapLabelEntryObject(Entry(1))->pen;
    LabelEditRec r;
    ObjHeaderClear(&r, 0);
    r.valid = 1;
    r.present = kLabelEdPen;
    r.pen.width = before1.width + 4;
    r.pen.pattern = 2;
    r.pen.colour = 0x00FF00;
    ASSERT_TRUE(LabelApplyEdit(w, m, nullptr, &r, kMergePenColour | kMergeFontAll));
    for (std::int32_t row : {1, 3}) {
        SCOPED_TRACE(row);
        const PenStyle& pen = MapLabelEntryObject(Entry(row))->pen;
        EXPECT_EQ(0x00FF00u, pen.colour);
        EXPECT_EQ(before1.width, pen.width);
        EXPECT_TRUE(IsEdited(row));
    }
    EXPECT_FALSE(IsEdited(2));
}

// One selected label, or the label named by layer and table, takes the
// record's font whole whatever the attribute flags say.
TEST_F(LabelEditTest, OneLabelTakesTheWholeFont) {
    MakeMap();
    MapLabelState* m = Labels();
    ASSERT_TRUE(MapLabelSetSelected(m, 2, s, 1));
    LabelEditRec r = FontRecord(Font("Times", 20, 0x0000FF));
    ASSERT_TRUE(LabelApplyEdit(w, m, nullptr, &r, kMergeFontForeColour));
    EXPECT_STREQ("Times", FontOf(2).faceName);
    EXPECT_EQ(20, FontOf(2).pointSize);
    // Named by its row (record row 3), a label that is not selected.
    LabelEditRec named = FontRecord(Font("Courier", 8, 0x00FF00));
    named.row = 3;
    LayerTableRef lt{layer, LayerGetSourceTable(layer)};
    ASSERT_TRUE(LabelApplyEdit(w, m, &lt, &named, kMergeFontForeColour));
    EXPECT_STREQ("Courier", FontOf(3).faceName);
    EXPECT_EQ(8, FontOf(3).pointSize);
    EXPECT_STREQ("Arial", FontOf(1).faceName);
    // Named without a row, the record is refused rather than taken for the layer's settings.
    LabelEditRec noRow = FontRecord(Font("Times", 30, 0x0000FF));
    EXPECT_FALSE(LabelApplyEdit(w, m, &lt, &noRow, 0));
    FontStyle layerFont{};
    ASSERT_TRUE(LayerGetLabelFont(layer, &layerFont));
    EXPECT_EQ(14, layerFont.pointSize);
}

// Each selected label gets its own copy of the record's text; a record that
// is not valid, or no selection, is a failure that changes nothing.
TEST_F(LabelEditTest, TextReachesEverySelectedLabelAndBadRecordsFail) {
    MakeMap();
    MapLabelState* m = Labels();
    LabelEditRec r;
    ObjHeaderClear(&r, 0);
    ASSERT_TRUE(LabelEditSetText(&r, "Both"));
    EXPECT_FALSE(LabelApplyEdit(w, m, nullptr, &r, 0));  // nothing selected
    EXPECT_EQ(nullptr, r.text);                          // released all the same
    ASSERT_TRUE(MapLabelSetSelected(m, 1, s, 1));
    ASSERT_TRUE(MapLabelSetSelected(m, 3, s, 1));
    LabelEditRec invalid;
    ObjHeaderClear(&invalid, 0);
    invalid.present = kLabelEdFont;
    EXPECT_FALSE(LabelApplyEdit(w, m, nullptr, &invalid, kMergeFontAll));
    EXPECT_FALSE(IsEdited(1));
    ObjHeaderClear(&r, 0);
    ASSERT_TRUE(LabelEditSetText(&r, "Both"));
    ASSERT_TRUE(LabelApplyEdit(w, m, nullptr, &r, 0));
    EXPECT_EQ("Both", TextOf(1));
    EXPECT_EQ("B", TextOf(2));
    EXPECT_EQ("Both", TextOf(3));
    EXPECT_TRUE(LayerLabelEditsUnsaved(layer));
}

// A changed row (notification 9) gets its label built from the new data; an
// edited label keeps its edits and the saved state of the edits stays.
TEST_F(LabelEditTest, ChangedRowsGetNewLabelsAndKeepTheirEdits) {
    MakeMap();
    EditFont(1, Font("Courier", 10, 0x00FF00));
    LayerMarkLabelEditsSaved(layer);
    RenameRows("x");
    EXPECT_EQ("A", TextOf(1));  // not told yet
    struct Case {
        std::int32_t row;
        const char* text1;
        const char* text2;
    } cases[] = {{1, "Ax", "B"}, {2, "Ax", "Bx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        NotifyEvent ne{};
        ne.code = 9;
        ne.table = layer->table;
        ne.row = c.row;
        ASSERT_TRUE(MapWinInternalEvent(&ne, rec));
        EXPECT_EQ(c.text1, TextOf(1));
        EXPECT_EQ(c.text2, TextOf(2));
        EXPECT_STREQ("Courier", FontOf(1).faceName);
        EXPECT_TRUE(IsEdited(1));
        EXPECT_FALSE(IsEdited(2));
        EXPECT_TRUE(LayerHasEditedLabels(layer));
        EXPECT_FALSE(LayerLabelEditsUnsaved(layer));
    }
    EXPECT_EQ(3, Labels()->screen.count);
}

// A set of rows: each of them is built again, the others stay as they were.
TEST_F(LabelEditTest, ChangedRowSetRebuildsEachOfItsRows) {
    MakeMap();
    RenameRows("z");
    MemHandle rows = nullptr;
    ASSERT_TRUE(IdSetCreate(&rows));
    ASSERT_TRUE(IdSetAdd(&rows, 1));
    ASSERT_TRUE(IdSetAdd(&rows, 3));
    EXPECT_TRUE(MapLabelRowsChanged(rec, layer->table, 0, &rows));
    EXPECT_EQ("Az", TextOf(1));
    EXPECT_EQ("B", TextOf(2));
    EXPECT_EQ("Cz", TextOf(3));
    EXPECT_EQ(3, Labels()->screen.count);
    FreeHandle(&rows);
}

// The whole table changed: the edited label is built again with its edits,
// the others are placed afresh by the next redraw.
TEST_F(LabelEditTest, WholeTableChangeKeepsEditsAndPlacesTheRestAgain) {
    MakeMap();
    EditFont(2, Font("Courier", 10, 0x00FF00));
    RenameRows("y");
    ASSERT_TRUE(MapLabelRowsChanged(rec, layer->table, -1, nullptr));
    EXPECT_TRUE(IsEdited(2));
    EXPECT_EQ("By", TextOf(2));
    EXPECT_STREQ("Courier", FontOf(2).faceName);
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    EXPECT_EQ("Ay", TextOf(1));
    EXPECT_EQ("By", TextOf(2));
    EXPECT_EQ("Cy", TextOf(3));
    EXPECT_TRUE(IsEdited(2));
    EXPECT_FALSE(IsEdited(1));
}

}  // namespace
