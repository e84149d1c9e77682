// The label lists: entries found by row whether the list is short (searched in
// order) or long (through its row index), after moves between lists, unlinks,
// carry-over and clearing, and the first entry in list order when a row has two.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/mapobject.h"
#include "mapwin/labellists.h"
#include "mapwin/labelstate.h"

namespace {

MapLabelEntry* NewEntry(LabelState* state, std::int32_t row) {
    auto* e = new MapLabelEntry{};
    MapObject* o = nullptr;
    EXPECT_TRUE(NewMapObject(&e->object, &o, kObjText, 0));
    o->rowId = row;
    e->state = state;
    return e;
}

MapLabelEntry* Find(MapLabelState* m, std::int32_t row, const LabelState* s, int list) {
    MapLabelEntry* e = nullptr;
    MapLabelFindRow(m, row, s, list, &e);
    return e;
}

}  // namespace

TEST(LabelLists, RowsFoundInShortAndLongListsThroughMovesAndUnlinks) {
    for (int count : {5, 300}) {
        MapLabelState* m = nullptr;
        ASSERT_TRUE(MapLabelStateCreate(&m, nullptr, nullptr, 0));
        LabelState a{}, b{};
        std::vector<MapLabelEntry*> entries;
        for (int i = 1; i <= count; ++i) {
            MapLabelEntry* e = NewEntry(i % 2 ? &a : &b, i);
            entries.push_back(e);
            ASSERT_TRUE(MapLabelListAppend(&m->screen, e));
        }
        EXPECT_EQ(m->screen.count, count);
        // Each row under its own state only.
        EXPECT_EQ(Find(m, 3, &a, kLabelListScreen), entries[2]) << count;
        EXPECT_EQ(Find(m, 3, &b, kLabelListScreen), nullptr) << count;
        EXPECT_EQ(Find(m, 4, &b, kLabelListScreen), entries[3]) << count;
        // Unlinked from the screen list, appended to the kept one.
        ASSERT_TRUE(MapLabelListUnlink(&m->screen, entries[2]));
        EXPECT_FALSE(MapLabelListUnlink(&m->screen, entries[2])) << "not in the list any more";
        ASSERT_TRUE(MapLabelListAppend(&m->kept, entries[2]));
        EXPECT_EQ(Find(m, 3, &a, kLabelListScreen), nullptr) << count;
        EXPECT_EQ(Find(m, 3, &a, kLabelListKept), entries[2]) << count;
        // The first and last entries unlinked keep the chain whole.
        ASSERT_TRUE(MapLabelListUnlink(&m->screen, entries.front()));
        ASSERT_TRUE(MapLabelListUnlink(&m->screen, entries.back()));
        MapLabelEntryFree(entries.front());
        MapLabelEntryFree(entries.back());
        int walked = 0;
        for (MapLabelEntry* e = m->screen.first; e; e = e->next) ++walked;
        EXPECT_EQ(walked, count - 3);
        EXPECT_EQ(m->screen.count, count - 3);
        EXPECT_EQ(m->screen.last, entries[count - 2]);
        // A second label of row 4 under the same state: the first in order wins.
        MapLabelEntry* twin = NewEntry(&b, 4);
        ASSERT_TRUE(MapLabelListAppend(&m->screen, twin));
        EXPECT_EQ(Find(m, 4, &b, kLabelListScreen), entries[3]) << count;
        ASSERT_TRUE(MapLabelListUnlink(&m->screen, entries[3]));
        EXPECT_EQ(Find(m, 4, &b, kLabelListScreen), twin) << count;
        MapLabelEntryFree(entries[3]);
        // Carry-over: the screen labels become the kept ones (unedited kept
        // ones are dropped), and each is found there and unlinkable from there.
        MapLabelCarryOver(m);
        EXPECT_EQ(m->screen.count, 0);
        EXPECT_EQ(Find(m, 3, &a, kLabelListKept), nullptr) << "unedited kept label dropped";
        EXPECT_EQ(Find(m, 4, &b, kLabelListKept), twin) << count;
        EXPECT_TRUE(MapLabelListUnlink(&m->kept, twin));
        MapLabelEntryFree(twin);
        EXPECT_EQ(Find(m, 4, &b, kLabelListKept), nullptr);
        MapLabelListClear(m, &m->kept);
        EXPECT_EQ(Find(m, 5, &a, kLabelListKept), nullptr);
        MapLabelStateFree(&m);
    }
}
