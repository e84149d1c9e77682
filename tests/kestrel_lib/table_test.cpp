// The built-in function table: size, order-dependent rows, lookup rules.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kestrel_lib/builtins.h"
#include "res/msgids.h"
#include "tests/kestrel_lib/fntest.h"

TEST(BuiltinTable, HasAllRowsWithValidCodes) {
    const BuiltinFunctionRec* t = BuiltinTable();
    ASSERT_NE(t, nullptr);
    // The count is pinned, so adding or removing a row makes this test fail and the fixed
    // positions below need to be looked at again.
    EXPECT_EQ(kBuiltinCount, 198);
    for (int i = 0; i < kBuiltinCount; ++i) {
        EXPECT_NE(t[i].name, nullptr) << i;
        EXPECT_NE(t[i].handler, nullptr) << t[i].name;
        EXPECT_LE(BuiltinArgCount(&t[i]), 7) << t[i].name;
        int type = BuiltinResultType(&t[i]);
        // These are the result codes a row may declare. A new code has to be added here before a
        // row can use it.
        std::set<int> allowed = {0, 1, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15};
        EXPECT_TRUE(allowed.count(type)) << t[i].name;
    }
    // Valid indexes run from 0 to 197. One step outside at either end gives null, which also makes
    // a failed lookup of -1 harmless to pass on.
    EXPECT_EQ(BuiltinAt(kBuiltinCount), nullptr);
    EXPECT_EQ(BuiltinAt(-1), nullptr);
}

TEST(BuiltinTable, FixedRowsAndSharedIds) {
    struct Row {
        int index;
        const char* name;
        int argc, type, id;
    };
    // Positions matter as well as contents. Ids are not unique: MakeSymbol and MakeFontSymbol both
    // carry 2051, and NumberToDate stands in two equal rows, so an id or a name alone does not
    // identify a row.
    const Row rows[] = {
        {0, "Abs", 1, 8, 1},
        {8, "Rnd", 1, 8, 9},
        {16, "Round", 2, 8, 18},
        {29, "CurDate", 0, 5, 257},
        {43, "Format$", 2, 1, 779},
        {130, "Like", 3, 6, 790},
        {134, "NumberToDate", 1, 5, 263},
        {139, "NumberToDate", 1, 5, 263},
        {74, "MakeSymbol", 3, 14, 2051},
        {138, "MakeFontSymbol", 6, 14, 2051},
        {152, "LabelFindNext", 2, 6, 1059},
        {153, "LabelFindByID", 5, 6, 1059},
        {179, "Map3DInfo", 2, 0, 3117},
        {181, "PrismVuvUrir", 2, 0, 3117},
        {116, "SetHooverInfo", 2, 6, 2824},
        {197, "MGRSToPoint", 1, 13, 3125},
    };
    for (const Row& r : rows) {
        const BuiltinFunctionRec* row = BuiltinAt(r.index);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, r.name);
        EXPECT_EQ(BuiltinArgCount(row), r.argc) << r.name;
        EXPECT_EQ(BuiltinResultType(row), r.type) << r.name;
        EXPECT_EQ(BuiltinFunctionId(row), r.id) << r.name;
    }
}

TEST(BuiltinTable, Lookup) {
    struct Case {
        const char* name;
        int version;
        int index;
    };
    // Lookup ignores case and depends on the version. Up to 199 the old names apply: Area means
    // row 98 and Upper finds row 34. From 200 on Area means row 49, and ArcCos, found at 100, is
    // gone.
    const Case cases[] = {
        {"NumberToDate", 9999, 134},  // the first of the two equal rows wins
        {"left$", 9999, 40},
        {"LEFT$", 300, 40},
        {"Area", 199, 98},  // old name: AreaV1 with one argument
        {"Area", 200, 49},
        {"Perimeter", 150, 99},
        {"ArcCos", 100, 4},
        {"ArcCos", 200, -1},
        {"Length", 199, 100},
        {"Upper", 199, 34},
        {"Lower", 199, 35},
        {"Proper", 199, 38},
        {"NoSuchFunction", 9999, -1},
        {"", 9999, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuiltinLookup(c.name, c.version), c.index) << c.name << " " << c.version;
    // The version changes the number of arguments too, so a caller must count them from the row
    // that the lookup returned.
    EXPECT_EQ(BuiltinArgCount(BuiltinAt(BuiltinLookup("Area", 199))), 1);
    EXPECT_EQ(BuiltinArgCount(BuiltinAt(BuiltinLookup("Area", 200))), 2);
}

TEST(BuiltinTable, NoArgumentCallLeavesOneNewCell) {
    // With no argument cell to take over, the call has to add one for its result. The value 0
    // means that no error is queued.
    FnOutcome r = CallFn("Err", {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.result.type, kValSmallInt);
    EXPECT_EQ(r.result.shrt, 0);
}

TEST(BuiltinTable, MissingSubsystemReportsNotAvailable) {
    const char* names[] = {"WindowInfo", "DDEInitiate", "Server_GetODBCHConn",
                           "Map3DInfo",  "SearchPoint", "LegendInfo"};
    for (const char* name : names) {
        int index = BuiltinLookup(name, 9999);
        // The argument count is taken from the row, so every function gets a full list and the
        // failure comes from its missing subsystem.
        int n = BuiltinArgCount(BuiltinAt(index));
        std::vector<ValueCell> args;
        for (int i = 0; i < n; ++i) args.push_back(I(1));
        FnOutcome r = CallFn(name, std::move(args));
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.errorId, kMsgNotAvailable) << name;
        EXPECT_EQ(r.errorText1, name);
    }
}

TEST(BuiltinTable, QueryEngineHandlesAlwaysFail) {
    // These two report 657 instead of the general "not available" message, so they are kept apart
    // from the list above.
    for (const char* name : {"Server_GetQEHConn", "Server_GetQEHStmt"}) {
        FnOutcome r = CallFn(name, {I(1)});
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.errorId, 657) << name;
    }
}
