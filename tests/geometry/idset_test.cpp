/*
 * Checks the id set both through its calls and through the words it stores. Word 0 holds the
 * number of words that follow; after it, a lone id is one word marked with the S bit, and a range
 * is two unmarked words, first and last. The table tests build a starting set with Build, apply
 * one edit and compare the raw words, so a result with the right ids in the wrong form still
 * fails. The random test runs the same edits on a std::set and compares the two.
 */
#include "geometry/idset.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "core/memory.h"

namespace {
struct SetPtr {
    IdSet s = nullptr;
    SetPtr() { EXPECT_TRUE(IdSetCreate(&s)); }
    ~SetPtr() { FreeHandle(&s); }
};

std::vector<std::uint32_t> Words(const IdSet& s) {
    auto* w = static_cast<const std::uint32_t*>(s);
    // Copies the count word too, and leaves out any slack behind the used words.
    return std::vector<std::uint32_t>(w, w + w[0] + 1);
}

constexpr std::uint32_t S = kIdSetSingle;

// The stored words must be sorted, non-overlapping, non-touching entries.
void ExpectWellFormed(const IdSet& s) {
    auto w = Words(s);
    // Lets id 0 pass the gap check below, which asks for f > prevLast + 1: 0 > -1 holds, while a
    // start of -1 would reject it.
    std::int64_t prevLast = -2;
    for (std::size_t i = 1; i < w.size();) {
        std::int64_t f, l;
        if (w[i] & S) {
            f = l = w[i] & ~S;
            i += 1;
        } else {
            ASSERT_LT(i + 1, w.size()) << "range cut short";
            f = w[i];
            l = w[i + 1];
            // A range of one id must be stored as a single, so equal ends are an error too.
            ASSERT_LT(f, l) << "range with first >= last";
            ASSERT_EQ(w[i + 1] & S, 0u);
            i += 2;
        }
        // Touching entries should have been merged: after a range ending at 3, an entry may start
        // at 5 but not at 4.
        ASSERT_GT(f, prevLast + 1) << "entries overlap or touch";
        prevLast = l;
    }
}

// Words are given without the leading count. A failed ASSERT here leaves only this helper, not the
// calling test.
void Build(SetPtr& s, std::initializer_list<std::uint32_t> words) {
    // Builds the set by adding the ids the words describe.
    std::vector<std::uint32_t> w(words);
    for (std::size_t i = 0; i < w.size();) {
        if (w[i] & S) {
            ASSERT_TRUE(IdSetAdd(&s.s, static_cast<std::int32_t>(w[i] & ~S)));
            i += 1;
        } else {
            ASSERT_TRUE(
                IdSetAddRange(&s.s, static_cast<std::int32_t>(w[i]), static_cast<std::int32_t>(w[i + 1])));
            i += 2;
        }
    }
}
}  // namespace

TEST(IdSet, DocumentedLayout) {
    SetPtr s;
    for (int id : {3, 7, 8, 9, 10, 15}) ASSERT_TRUE(IdSetAdd(&s.s, id));
    // 7 to 10 were added one by one and collapse into one range, so six ids take four words.
    EXPECT_EQ(Words(s.s), (std::vector<std::uint32_t>{4, 3 | S, 7, 10, 15 | S}));
}

TEST(IdSet, MergeAndSplitCases) {
    struct Case {
        const char* what;
        std::initializer_list<std::uint32_t> start;
        int op;  // 0 add, 1 add range, 2 remove
        // b is used by op 1 alone. expect includes the leading count word, start does not.
        int a, b;
        std::vector<std::uint32_t> expect;
    };
    // Neighbours merge as well as overlaps: adding 3..9 to 1..2, 5..6 and 9..10 touches the first,
    // covers the second and overlaps the third, leaving 1..10. Removal can lengthen the set:
    // taking 5 out of 1..9 turns two words into four, 1, 4, 6, 9.
    const Case cases[] = {
        {"5 joins 4", {4 | S}, 0, 5, 0, {2, 4, 5}},
        {"4 joins 3 and 5", {3 | S, 5 | S}, 0, 4, 0, {2, 3, 5}},
        {"6 joins two ranges", {1, 5, 7, 9}, 0, 6, 0, {2, 1, 9}},
        {"3 before 5", {5 | S}, 0, 3, 0, {2, 3 | S, 5 | S}},
        {"range ends grow", {5, 7}, 0, 8, 0, {2, 5, 8}},
        {"range then single", {5, 7, 9 | S}, 0, 8, 0, {2, 5, 9}},
        {"present id", {5, 7}, 0, 6, 0, {2, 5, 7}},
        {"4..8 swallows 3 and 9", {3 | S, 9 | S}, 1, 4, 8, {2, 3, 9}},
        {"4..8 between 2 and 10", {2 | S, 10 | S}, 1, 4, 8, {4, 2 | S, 4, 8, 10 | S}},
        {"reversed bounds", {}, 1, 8, 4, {2, 4, 8}},
        {"range over ranges", {1, 2, 5, 6, 9, 10, 20 | S}, 1, 3, 9, {3, 1, 10, 20 | S}},
        {"range into empty", {}, 1, 0, 1, {2, 0, 1}},
        {"equal bounds", {}, 1, 7, 7, {1, 7 | S}},
        {"split 4..6 at 5", {4, 6}, 2, 5, 0, {2, 4 | S, 6 | S}},
        {"remove 4 of 4..5", {4, 5}, 2, 4, 0, {1, 5 | S}},
        {"remove 5 of 4..5", {4, 5}, 2, 5, 0, {1, 4 | S}},
        {"split 1..9 at 5", {1, 9}, 2, 5, 0, {4, 1, 4, 6, 9}},
        {"remove single", {3 | S, 8 | S}, 2, 3, 0, {1, 8 | S}},
        {"remove absent", {3 | S, 8 | S}, 2, 5, 0, {2, 3 | S, 8 | S}},
        // Past the last id, as a scan adds its rows.
        {"past a single, touching", {2 | S, 5 | S}, 0, 6, 0, {3, 2 | S, 5, 6}},
        {"past a range, touching", {2 | S, 5, 6}, 0, 7, 0, {3, 2 | S, 5, 7}},
        {"past a range, apart", {5, 6}, 0, 9, 0, {3, 5, 6, 9 | S}},
        {"range past a single, touching", {5 | S}, 1, 6, 9, {2, 5, 9}},
        {"range past a range, touching", {1, 5}, 1, 6, 9, {2, 1, 9}},
        {"range past a range, apart", {1, 5}, 1, 8, 9, {4, 1, 5, 8, 9}},
        {"single range past the end", {1, 5}, 1, 8, 8, {3, 1, 5, 8 | S}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPtr s;
        Build(s, c.start);
        Flag16 ok = c.op == 0   ? IdSetAdd(&s.s, c.a)
                    : c.op == 1 ? IdSetAddRange(&s.s, c.a, c.b)
                                : IdSetRemove(&s.s, c.a);
        // Edits that change nothing, such as adding a present id or removing an absent one, also
        // report success.
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(Words(s.s), c.expect);
    }
}

TEST(IdSet, RefusesBadInput) {
    // A null handle is refused by the edits and counts as empty in the queries.
    IdSet none = nullptr;
    EXPECT_EQ(IdSetAdd(&none, 1), 0);
    EXPECT_EQ(IdSetAddRange(&none, 1, 2), 0);
    EXPECT_EQ(IdSetRemove(&none, 1), 0);
    EXPECT_EQ(IdSetContains(&none, 1), 0);
    EXPECT_EQ(IdSetCount(&none), 0);
    EXPECT_EQ(IdSetRunCount(&none), 0);
    IdSetIter it;
    EXPECT_EQ(IdSetNext(&none, 1, &it), -1);
    SetPtr s;
    EXPECT_EQ(IdSetAdd(&s.s, -1), 0);
    EXPECT_EQ(IdSetAddRange(&s.s, -3, 4), 0);
    // An empty set has no first or last id, so the call reports failure.
    EXPECT_EQ(IdSetFirstLast(&s.s, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Words(s.s), (std::vector<std::uint32_t>{0}));
}

TEST(IdSet, QueriesAndIteration) {
    SetPtr s;
    Build(s, {2 | S, 5, 7});
    IdSetIter it;
    std::vector<int> seen;
    // The second argument is 1 to start and 0 to continue from the state in it. The end is -1,
    // which cannot be an id because negative ids are refused.
    for (int id = IdSetNext(&s.s, 1, &it); id >= 0; id = IdSetNext(&s.s, 0, &it)) seen.push_back(id);
    EXPECT_EQ(seen, (std::vector<int>{2, 5, 6, 7}));
    EXPECT_EQ(IdSetNext(&s.s, 0, &it), -1);
    EXPECT_EQ(IdSetCount(&s.s), 4);

    std::int32_t f = 0, l = 0;
    std::int16_t one = -1;
    ASSERT_TRUE(IdSetFirstLast(&s.s, &f, &l, &one));
    EXPECT_EQ(f, 2);
    EXPECT_EQ(l, 7);
    // The flag is 1 only if a single run holds the whole set; here 2 stands apart from 5..7.
    EXPECT_EQ(one, 0);

    SetPtr r;
    Build(r, {5, 7});
    ASSERT_TRUE(IdSetFirstLast(&r.s, &f, &l, &one));
    EXPECT_EQ(one, 1);
    EXPECT_EQ(IdSetRunCount(&r.s), 1);

    SetPtr five;
    Build(five, {1 | S, 3 | S, 5 | S, 7 | S, 9 | S});
    // Not the number of entries: five singles take five words and give 2, while one range takes
    // two words and gives 1. Both equal the word count halved and rounded down.
    EXPECT_EQ(IdSetRunCount(&five.s), 2);
}

TEST(IdSet, MatchesModelUnderRandomEdits) {
    // A fixed seed, so a failure can be repeated.
    std::mt19937 rng(20261216);
    for (int round = 0; round < 20; ++round) {
        SetPtr s;
        std::set<int> model;
        // The small span crowds the ids, so merges and splits are frequent; the large one leaves
        // more separate entries and a longer block.
        int span = round < 10 ? 64 : 2000;
        for (int step = 0; step < 3000; ++step) {
            // Two in five steps add an id, one adds a range, two remove.
            int op = static_cast<int>(rng() % 5);
            int a = static_cast<int>(rng() % span), b = static_cast<int>(rng() % span);
            if (op <= 1) {
                ASSERT_TRUE(IdSetAdd(&s.s, a));
                model.insert(a);
            } else if (op == 2) {
                // Adds one to nine ids. The range may end up to 7 past the last id of the span,
                // which is why the membership check below runs to span + 10.
                ASSERT_TRUE(IdSetAddRange(&s.s, a, a + static_cast<int>(b % 9)));
                for (int i = a; i <= a + b % 9; ++i) model.insert(i);
            } else {
                ASSERT_TRUE(IdSetRemove(&s.s, a));
                model.erase(a);
            }
            // The full comparison is slow, so it runs on every 97th step, and the membership loop
            // samples every third id.
            if (step % 97 == 0) {
                ExpectWellFormed(s.s);
                ASSERT_EQ(IdSetCount(&s.s), static_cast<std::int32_t>(model.size()));
                for (int id = 0; id < span + 10; id += 3)
                    ASSERT_EQ(IdSetContains(&s.s, id) != 0, model.count(id) == 1);
            }
        }
        ExpectWellFormed(s.s);
        std::vector<int> seen;
        IdSetIter it;
        for (int id = IdSetNext(&s.s, 1, &it); id >= 0; id = IdSetNext(&s.s, 0, &it)) seen.push_back(id);
        // std::set iterates in ascending order, so this checks the order of the ids as well as
        // their presence.
        EXPECT_EQ(seen, std::vector<int>(model.begin(), model.end()));
        // The block always holds all its words.
        std::uint32_t words = static_cast<const std::uint32_t*>(s.s)[0] + 1;
        EXPECT_GE(GetHandleSize(&s.s), words * 4);
    }
}
