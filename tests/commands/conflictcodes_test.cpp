// How a row in conflict is classified column by column (saved now, read
// before, edited here) and how a table's conflict mode resolves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/conflictdlg.h"
#include "geometry/mapobject.h"
#include "tables/commitconflict.h"
#include "values/value.h"

namespace {

// One column's three values as cells, freed at the end.
struct ConflictCells {
    // The braces clear the cells before a helper fills them, so the destructor does not free
    // indeterminate contents.
    ValueCell current{}, old{}, local{};
    ~ConflictCells() {
        FreeValue(&current);
        FreeValue(&old);
        FreeValue(&local);
    }
};

// The ASSERT macros return from the function they stand in, so this helper must be void, and a
// failure here does not stop the calling test.
void ConflictNumber(ValueCell* cell, int type, double x) {
    ASSERT_TRUE(MakeNumberValue(x, type, cell));
}

void ConflictText(ValueCell* cell, const char* text) {
    ASSERT_TRUE(MakeValue(cell, kValString, text));
}

// The row borrows the addresses of the cells and of the decimals, so both must outlive it. A null
// old or local pointer stands for a row that does not exist.
CommitConflictRow ConflictOneColumn(ConflictCells* c, const std::uint8_t* decimals, bool withOld = true,
                                    bool withLocal = true) {
    CommitConflictRow row{};
    row.columnCount = 1;
    row.current = &c->current;
    row.old = withOld ? &c->old : nullptr;
    row.local = withLocal ? &c->local : nullptr;
    row.decimals = decimals;
    return row;
}

TEST(CommitConflictCodes, NumbersAndTextsAreClassifiedAsTheyCompare) {
    struct Case {
        const char* what;
        int type;
        double current, old, local;
        std::uint8_t decimals;
        std::int16_t code;
        int differing;
    };
    // The count tells whether current and local differ, whatever old holds: 5, 1, 5 counts 0 and
    // 7, 1, 1 counts 1. At two places 2.001 and 2.004 are both 2.00 while 2.009 is 2.01; for
    // floats the places are ignored.
    const Case cases[] = {
        {"nobody changed it", kValInteger, 1, 1, 1, 0, kConflictSame, 0},
        {"only the edit here changed it", kValInteger, 1, 1, 5, 0, kConflictLocalOnly, 1},
        {"both changed it, differently", kValInteger, 7, 1, 5, 0, kConflictBoth, 1},
        {"both changed it alike", kValInteger, 5, 1, 5, 0, kConflictNoOld, 0},
        {"only the other session changed it", kValInteger, 7, 1, 1, 0, kConflictBoth, 1},
        {"decimals equal at the column's places", kValDecimal, 2.001, 2.004, 2.004, 2, kConflictSame, 0},
        {"decimals differ at the column's places", kValDecimal, 2.001, 2.001, 2.009, 2, kConflictLocalOnly,
         1},
        {"floats are not rounded", kValFloat, 2.001, 2.001, 2.004, 2, kConflictLocalOnly, 1},
    };
    for (const Case& k : cases) {
        ConflictCells c;
        ConflictNumber(&c.current, k.type, k.current);
        ConflictNumber(&c.old, k.type, k.old);
        ConflictNumber(&c.local, k.type, k.local);
        const CommitConflictRow row = ConflictOneColumn(&c, &k.decimals);
        // One slot more than there are columns: the code after the last column belongs to the
        // row's object.
        std::int16_t codes[2] = {};
        EXPECT_EQ(ConflictClassifyColumns(&row, codes), k.differing) << k.what;
        EXPECT_EQ(codes[0], k.code) << k.what;
        EXPECT_EQ(codes[1], kConflictSame) << k.what << ": a row without objects";
    }
    // Texts differing only in letter case (and trailing blanks) count as equal.
    ConflictCells t;
    ConflictText(&t.current, "North Road");
    ConflictText(&t.old, "NORTH ROAD");
    ConflictText(&t.local, "north road  ");
    const std::uint8_t none = 0;
    const CommitConflictRow row = ConflictOneColumn(&t, &none);
    std::int16_t codes[2] = {};
    EXPECT_EQ(ConflictClassifyColumns(&row, codes), 0);
    EXPECT_EQ(codes[0], kConflictSame);
    // No old row: every column is as the other session left it (13) or differs (12).
    ConflictCells n;
    ConflictNumber(&n.current, kValInteger, 3);
    ConflictNumber(&n.local, kValInteger, 3);
    const CommitConflictRow noOld = ConflictOneColumn(&n, &none, false);
    EXPECT_EQ(ConflictClassifyColumns(&noOld, codes), 0);
    EXPECT_EQ(codes[0], kConflictNoOld);
    // No local row (deleted here): every column differs.
    const CommitConflictRow noLocal = ConflictOneColumn(&n, &none, true, false);
    // Filled after the row was built, which works because the row holds the cell's address and not
    // its value.
    ConflictNumber(&n.old, kValInteger, 3);
    // Current and old are both 3, yet the column counts as differing, since the deletion here is
    // the edit.
    EXPECT_EQ(ConflictClassifyColumns(&noLocal, codes), 1);
    EXPECT_EQ(codes[0], kConflictLocalOnly);
}

TEST(CommitConflictCodes, EachModeResolvesEachCode) {
    // Per code 10, 11, 12, 13: what modes 1, 3, 4 and another mode make of it.
    struct Case {
        int mode;
        std::int16_t resolved[4];
    };
    // Modes 1 and 4 differ only where both sides changed the column: 1 keeps the saved value, 4
    // writes the local one. Mode 3 writes nothing local. Mode 2 leaves codes 11 and 12 unresolved,
    // but still settles 10 and 13.
    const Case cases[] = {
        {1, {kConflictUnchanged, kConflictWriteLocal, kConflictKeepCurrent, kConflictKeepCurrent}},
        {3, {kConflictUnchanged, kConflictKeepCurrent, kConflictKeepCurrent, kConflictKeepCurrent}},
        {4, {kConflictUnchanged, kConflictWriteLocal, kConflictWriteLocal, kConflictKeepCurrent}},
        {2, {kConflictUnchanged, kConflictLocalOnly, kConflictBoth, kConflictKeepCurrent}},
    };
    for (const Case& k : cases) {
        // The codes are rewritten in place, so each mode needs a fresh set.
        std::int16_t codes[4] = {kConflictSame, kConflictLocalOnly, kConflictBoth, kConflictNoOld};
        ConflictResolveCodes(k.mode, codes, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(codes[i], k.resolved[i]) << "mode " << k.mode << " code " << 10 + i;
    }
}

TEST(CommitConflictCodes, ObjectsCompareByKindNodesAndStyle) {
    MapObject a, b;
    InitMapObject(&a, kObjPoint);
    InitMapObject(&b, kObjPoint);
    a.u.point.x = b.u.point.x = 100;
    a.u.point.y = b.u.point.y = 200;
    EXPECT_TRUE(ConflictObjectsEqual(&a, &b));
    b.u.point.y = 201;
    EXPECT_FALSE(ConflictObjectsEqual(&a, &b)) << "a point moved";
    // The point is put back first, so that the symbol's size is the only difference left for the
    // next check.
    b.u.point.y = 200;
    b.u.point.symbol.size = static_cast<std::int16_t>(a.u.point.symbol.size + 4);
    EXPECT_FALSE(ConflictObjectsEqual(&a, &b)) << "another symbol";
    EXPECT_FALSE(ConflictObjectsEqual(&a, nullptr)) << "an object against none";
    EXPECT_TRUE(ConflictObjectsEqual(nullptr, nullptr));
    MapObject line;
    InitMapObject(&line, kObjLine);
    EXPECT_FALSE(ConflictObjectsEqual(&a, &line)) << "another kind";
    // The checks above are EXPECTs, which do not return, so a failed comparison still reaches
    // these frees.
    ObjFreeData(&a);
    ObjFreeData(&b);
    ObjFreeData(&line);
}

}  // namespace
