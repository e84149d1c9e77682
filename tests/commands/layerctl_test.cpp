// Layer Control's OK: a working list edited as the dialog would edit it
// gives the statements that make the map so, and running them does.
#include "commands/layerctl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "frame/winids.h"
#include "kestrel/runstate.h"
#include "mapwin/labelstate.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapview.h"
#include "tables/opentables.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

// A map of regions over points; a third table stands ready to be added.
struct LayerCtlDiff : ::testing::Test {
    // Table names for this test, set in SetUp: regions becomes layer 1 of the map, points layer 2,
    // and extra is a mappable table left off the map until an edit adds it.
    std::string regions, points, extra;
    MapWinRec* map = nullptr;
    // Row 0 is the cosmetic layer and row i is map layer i. The rows are records separate from the
    // map's own, so an edit here leaves the map untouched until the statements run. Whatever is
    // linked here at the end is freed by TearDown.
    LayerList working{};
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        FrameLanguageHooksInstall();
        ErrClear();
        // The counter outlives each fixture, so every test in the process gets its own table, file
        // and variable names: the first uses LcR1, LcP1, LcX1 and lco1.
        static int round = 0;
        const std::string n = std::to_string(++round);
        regions = "LcR" + n;
        points = "LcP" + n;
        extra = "LcX" + n;
        const std::string cs = " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
        std::string text = "Set" + cs;
        for (const std::string& t : {regions, points, extra})
            text += "Create Table " + t + " (Name Char(10)) File \"" + t + ".tab\"\nCreate Map For " + t + cs;
        text += "Dim lco" + n + " As Object\nCreate Region Into Variable lco" + n +
                " 1 4 (100, 100) (300, 100) (300, 300) (100, 300)\nInsert Into " + regions +
                " (Name, Obj) Values (\"north\", lco" + n + ")\nInsert Into " + points +
                " (Name, Obj) Values (\"a\", CreatePoint(150, 150))\nInsert Into " + extra +
                " (Name, Obj) Values (\"b\", CreatePoint(250, 250))\nMap From " + regions + ", " + points +
                "\n";
        ASSERT_TRUE(RunText(text)) << OrvTestQueuedIds();
        map = MapWinFromWindow(MapWinLastWindow());
        ASSERT_NE(nullptr, map);
        // Taken after Map From has run, so the list starts out equal to the map and each later
        // difference comes from the test's edit.
        ASSERT_TRUE(LayerControlWorkingList(map, &working));
    }
    void TearDown() override {
        // The rows are freed while the tables they refer to are still open.
        LayerListFree(&working);
        RunText("Close All\n");
        FrameLanguageHooksRemove();
        MapWinStop();
        ErrClear();
    }
    std::vector<LayerRec*> Rows() {
        std::vector<LayerRec*> v;
        for (LayerRec* l = working.first; l; l = l->next) v.push_back(l);
        return v;
    }
    // The rows in a new order (indexes of the present rows, row 0 first).
    void Reorder(const std::vector<int>& order) {
        // The pointers are collected before any row is relinked, since inserting changes the links
        // that Rows() walks. With rows cosmetic, regions, points, the order {0, 2, 1} gives
        // cosmetic, points, regions. The order must name each row once: a row left out would
        // belong to no list and not be freed.
        std::vector<LayerRec*> rows = Rows();
        LayerList list{};
        for (int i : order) LayerListInsert(&list, rows[static_cast<std::size_t>(i)], 0);
        working = list;
    }
    std::vector<std::string> Names(const LayerList* list) {
        std::vector<std::string> v;
        for (LayerRec* l = list->first; l; l = l->next) {
            char name[64] = {};
            LayerGetName(l, name, sizeof name);
            v.push_back(name);
        }
        return v;
    }
};

struct LcDiffCase {
    const char* what;
    std::function<void(LayerCtlDiff*)> edit;
    // Each expected statement is matched exactly, or as a prefix when it ends in "*".
    std::vector<std::string> statements;
};

// Checks a case in three stages: the text of the statements, the state of the map after running
// them, and that a fresh comparison then finds no difference. It returns void because the ASSERT
// macros leave the function with a plain return.
void LcRunCase(LayerCtlDiff* f, const LcDiffCase& c) {
    SCOPED_TRACE(c.what);
    c.edit(f);
    const std::vector<std::string>& expected = c.statements;
    // The cosmetic layer is passed apart from the map's layers because the map's list does not
    // hold it, whereas the working list has it as row 0.
    std::vector<std::string> got =
        LayerControlStatements(&f->working, f->map->content->cosmeticLayer, &f->map->content->layers, f->map);
    // The counts must agree before the loop below indexes both vectors. On a mismatch the message
    // lists all statements that were built.
    ASSERT_EQ(expected.size(), got.size()) << [&] {
        std::string all;
        for (const std::string& s : got) all += "[" + s + "]\n";
        return all;
    }();
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::string e = expected[i];
        // The cases are built once and cannot know the numbered table name, so they write @X for
        // it; in round 7 it becomes LcX7.
        std::size_t at;
        while ((at = e.find("@X")) != std::string::npos) e.replace(at, 2, f->extra);
        if (!e.empty() && e.back() == '*') {
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means the statement begins with the text before the star.
            EXPECT_EQ(0u, got[i].rfind(e.substr(0, e.size() - 1), 0)) << got[i];
        } else {
            EXPECT_EQ(e, got[i]);
        }
    }
    // Run, the map holds what the working list held.
    std::string text;
    for (const std::string& s : got) text += s + "\n";
    if (!text.empty()) {
        ASSERT_TRUE(RunText(text)) << OrvTestQueuedIds() << "\n" << text;
    }
    EXPECT_EQ(f->Names(&f->map->content->layers), [&] {
        std::vector<std::string> n = f->Names(&f->working);
        // Drops the cosmetic row, which has no counterpart in the map's layer list.
        n.erase(n.begin());
        return n;
    }());
    LayerRec* m = f->map->content->layers.first;
    // The working list starts at its second row to pair with the map's first layer. Stopping at
    // the shorter list matters because the name check above does not end the test when it fails.
    for (LayerRec* w = f->working.first->next; w && m; w = w->next, m = m->next) {
        // Compares only shown against hidden, so two different modes that both display count as
        // equal.
        EXPECT_EQ(w->displayMode != kLayerDisplayOff, m->displayMode != kLayerDisplayOff);
        EXPECT_EQ(w->flags & (kLayerEditable | kLayerSelectable),
                  m->flags & (kLayerEditable | kLayerSelectable));
    }
    EXPECT_EQ(f->working.first->flags & (kLayerEditable | kLayerSelectable),
              f->map->content->cosmeticLayer->flags & (kLayerEditable | kLayerSelectable));
    // Nothing differs any more.
    LayerList again{};
    // This list is built from the changed map and has its own rows, hence its own free below.
    ASSERT_TRUE(LayerControlWorkingList(f->map, &again));
    EXPECT_TRUE(
        LayerControlStatements(&again, f->map->content->cosmeticLayer, &f->map->content->layers, f->map)
            .empty());
    LayerListFree(&again);
}

// Walks the list afresh on each call, so the index means the present order, even after a row was
// added or moved.
LayerRec* LcRow(LayerCtlDiff* f, int i) {
    return f->Rows()[static_cast<std::size_t>(i)];
}

void LcAddExtra(LayerCtlDiff* f) {
    MemHandle h = nullptr;
    LayerRec* l = nullptr;
    ASSERT_TRUE(LayerAlloc(&h, &l));
    TableRec* table = FindTableByName(f->extra.c_str());
    ASSERT_NE(nullptr, table);
    LayerInit(l, table);
    l->controlPosition = -1;
    l->map = f->map->content;
    int index = 0;
    // The position follows from the layer's class, not from the caller: the table holds a point,
    // so its layer lands in row 1, above the regions. The index handed back is not needed.
    LayerListInsertByClass(&f->working, l, &index);
}

const std::vector<LcDiffCase>& LcCases() {
    // Built on first use, when no particular fixture is at hand, which is why each edit receives
    // the fixture as an argument.
    static const std::vector<LcDiffCase> cases = {
        {"no change runs nothing, not even the redraw pair", [](LayerCtlDiff*) {}, {}},
        {"hiding a layer",
         [](LayerCtlDiff* f) { LayerSetDisplayMode(LcRow(f, 2), 0); },
         {"set map redraw off", "Set Map Layer 2 Display Off", "set map redraw on"}},
        {"a layer moved alone gives only the order",
         [](LayerCtlDiff* f) {
             // The numbers in the expected order are the old layer numbers, listed from the new
             // top down.
             f->Reorder({0, 2, 1});
         },
         {"set map redraw off", "Set Map Order 2,1 ", "set map redraw on"}},
        {"an editable layer whose selectable bit was clear is written selectable",
         [](LayerCtlDiff* f) {
             // Both bits change in one edit. The expected text has no Selectable Off, and the
             // flags of row and map layer must still agree after the run.
             LcRow(f, 1)->flags = (LcRow(f, 1)->flags & ~kLayerSelectable) | kLayerEditable;
         },
         {"set map redraw off", "Set Map Layer 1 Editable On", "set map redraw on"}},
        {"the cosmetic layer made editable",
         [](LayerCtlDiff* f) { LcRow(f, 0)->flags |= kLayerEditable; },
         {"set map redraw off", "Set Map Layer 0 Editable On Selectable On ", "set map redraw on"}},
        {"a zoom range entered backwards is written smaller first",
         [](LayerCtlDiff* f) {
             LcRow(f, 1)->zoomMin = 5000;
             LcRow(f, 1)->zoomMax = 100;
             LcRow(f, 1)->flags |= kLayerZoomLayering;
         },
         {"set map redraw off", "Set Map Layer 1 Zoom (100, 5000) Units \"m\" On", "set map redraw on"}},
        {"adding a table and removing the old second layer is one batch",
         [](LayerCtlDiff* f) {
             // After the insertion the rows are cosmetic, extra, regions, points. The old points
             // layer is therefore row 3, and the statement removes layer 3 rather than 2 because
             // the added layer has already pushed it down.
             LcAddExtra(f);
             std::vector<LayerRec*> rows = f->Rows();
             // The points layer goes; the new points layer sits above the regions.
             LayerRec* old = rows[3];
             LayerList kept{};
             for (LayerRec* l : rows)
                 if (l != old) LayerListInsert(&kept, l, 0);
             // Once left out of the kept list, the row is reachable only through this pointer, so
             // it has to be freed here.
             LayerFree(nullptr, old);
             f->working = kept;
         },
         {"set map redraw off", "Add Map Layer @X Remove Map Layer 3 Interactive ",
          "Set Map Layer 1 Display*", "set map redraw on"}},
        {"automatic labels switched on",
         [](LayerCtlDiff* f) { LayerLabelSetAuto(LcRow(f, 2), 1); },
         {"set map redraw off", "Set Map Layer 2 Label Auto On", "set map redraw on"}},
    };
    return cases;
}

// The parameter is an index into LcCases(); the case's own description reaches a failure message
// through the trace in LcRunCase.
struct LayerCtlDiffCase : LayerCtlDiff, ::testing::WithParamInterface<std::size_t> {};

TEST_P(LayerCtlDiffCase, GivesTheStatementsThatMakeTheMapSo) {
    LcRunCase(this, LcCases()[GetParam()]);
}

// The range excludes its end, so eight cases give 0 to 7, and a case added to the table is picked
// up by itself.
INSTANTIATE_TEST_SUITE_P(Edits, LayerCtlDiffCase, ::testing::Range<std::size_t>(0, LcCases().size()));

}  // namespace
