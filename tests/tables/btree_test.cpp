// The .IND B-tree against a std::multimap model.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tests/support/testsupport.h"

namespace {

std::string TempPath(const char* name) {
    return OrvTestTempDir() + "/" + name;
}

long FileSize(const std::string& path) {
    struct stat st {};
    // A missing file gives -1, which cannot be mistaken for an empty one.
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Holds an index file open for one test and closes it at the end of the scope. The path member
// starts as the requested name and is replaced by the one the file layer really uses, which
// FileSize and Reopen need.
struct TreeFile {
    IndexFile f{};
    std::string path;
    explicit TreeFile(const char* name) : path(TempPath(name)) {
        std::remove(path.c_str());
        EXPECT_TRUE(IndexFileOpen(nullptr, path.c_str(), kIndexFileKind, 0, &f));
        EXPECT_TRUE(IndexFileOpenMode(&f, 2));
        char actual[kPathSize] = {};
        FileGetPath(f.file, actual);
        path = actual;  // the kind's extension is the file layer's
    }
    // Closing and freeing the record drops what it holds in memory, so later checks depend on what
    // reached the disk. A failed ASSERT here leaves only this method, not the calling test.
    void Reopen() {
        ASSERT_TRUE(IndexFileClose(&f));
        ASSERT_TRUE(IndexFileFree(&f));
        ASSERT_TRUE(IndexFileOpenPath(path.c_str(), 0, &f));
        ASSERT_TRUE(IndexFileOpenMode(&f, 2));
    }
    ~TreeFile() {
        // The results are ignored because a test may have closed the file already.
        IndexFileClose(&f);
        IndexFileFree(&f);
    }
};

// The encoded bytes must sort like the numbers, negative ones included, since Shape compares keys
// byte by byte.
void Key(std::int32_t k, std::uint8_t out[4]) {
    KeyEncodeInt32(k, out);
}

// Walks the whole tree forwards and backwards and compares it with the model.
void CheckAgainstModel(IndexFile* f, int tree, const std::multimap<std::int32_t, std::int32_t>& model) {
    // Pairs are compared as a multiset because the order of values under one key is not part of
    // the check; only the keys must ascend.
    std::multiset<std::pair<std::int32_t, std::int32_t>> seen;
    // IndexTreeFirst stops before the first entry, and the first IndexTreeNext delivers it.
    // IndexTreeLast and IndexTreePrev work the same way from the other end. Both positioning calls
    // must succeed on an empty tree as well.
    ASSERT_TRUE(IndexTreeFirst(f, tree));
    std::uint8_t kb[4];
    std::int32_t v = 0;
    std::int32_t previous = INT32_MIN;
    std::size_t n = 0;
    while (IndexTreeNext(f, tree, kb, &v)) {
        std::int32_t k = KeyDecodeInt32(kb);
        ASSERT_LE(previous, k) << "keys out of order";
        previous = k;
        seen.insert({k, v});
        ++n;
    }
    ASSERT_EQ(model.size(), n);
    std::multiset<std::pair<std::int32_t, std::int32_t>> expected(model.begin(), model.end());
    ASSERT_TRUE(seen == expected);
    ASSERT_TRUE(IndexTreeLast(f, tree));
    std::size_t back = 0;
    while (IndexTreePrev(f, tree, kb, &v)) ++back;
    ASSERT_EQ(model.size(), back);
}

// Checks the tree's shape on disk: every child holds keys between its separator
// and the next one, all leaves lie at the same depth, and every non-root node holds entries.
struct Shape {
    IndexFile* f;
    int kl;
    int depth;
    // Stays empty while the tree is sound. Once it is set, Walk returns through all levels without
    // looking further.
    std::string problem;
    std::vector<std::uint8_t> Block(std::int32_t at) {
        std::vector<std::uint8_t> b(512);
        // A node is addressed by its byte offset in the file, so the number is used for the seek
        // without scaling.
        FileSeek(f->file, at, 0);
        FileRead(f->file, b.data(), 512);
        return b;
    }
    static std::int32_t I32(const std::uint8_t* p) {
        // The bytes are stored lowest first. The top one is widened to unsigned before the shift,
        // because it may reach the sign bit.
        return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                         (static_cast<std::uint32_t>(p[3]) << 24));
    }
    // Returns the smallest and largest key below the node.
    void Walk(std::int32_t block, int level, std::vector<std::uint8_t>* lo, std::vector<std::uint8_t>* hi) {
        std::vector<std::uint8_t> b = Block(block);
        int count = I32(&b[0]);
        // An entry is a key followed by a four-byte value, and the entries start at byte 12 of the
        // block. With four-byte keys, entry 1 is at 12 and entry 2 at 20.
        int es = kl + 4;
        // Only the root, at level 1, may be empty, as it is in a new tree.
        if (level > 1 && count < 1) problem = "empty node";
        if (!problem.empty() || count < 1) return;
        auto key = [&](int i) {
            return std::vector<std::uint8_t>(&b[12 + (i - 1) * es], &b[12 + (i - 1) * es + kl]);
        };
        auto val = [&](int i) { return I32(&b[12 + (i - 1) * es + kl]); };
        // The level alone tells a leaf from an inner node. In a leaf the values belong to the
        // caller and must not be followed as block offsets.
        if (level == depth) {
            for (int i = 2; i <= count; ++i)
                if (key(i) < key(i - 1)) problem = "leaf out of order";
            *lo = key(1);
            *hi = key(count);
            return;
        }
        std::vector<std::uint8_t> prevHi;
        for (int i = 1; i <= count; ++i) {
            std::vector<std::uint8_t> clo, chi;
            Walk(val(i), level + 1, &clo, &chi);
            if (!problem.empty()) return;
            // Only the keys from the second entry on serve as separators. Equality is allowed on
            // both sides, since a run of equal keys may cross nodes: a left child ending in 5, a
            // separator 5 and a right child starting with 5 are in order.
            if (i >= 2 && clo < key(i)) problem = "child below its separator";
            if (i >= 2 && prevHi > key(i)) problem = "left child above the next separator";
            if (i == 1) *lo = clo;
            prevHi = chi;
        }
        *hi = prevHi;
    }
};

std::string CheckShape(IndexFile* f, int tree) {
    // Tree numbers start at 1, the slots at 0.
    const IndexSlot& s = f->slots[tree - 1];
    Shape shape{f, s.keyLength, s.depth, ""};
    std::vector<std::uint8_t> lo, hi;
    shape.Walk(s.root, 1, &lo, &hi);
    return shape.problem;
}

}  // namespace

TEST(IndexTree, NewFileIsOneBlock) {
    TreeFile t("new.ind");
    // The file is closed before its size is taken, so that everything has been written. The
    // record's fields can still be read afterwards.
    IndexFileClose(&t.f);
    EXPECT_EQ(512, FileSize(t.path));
    EXPECT_EQ(kIndexMagic, t.f.magic);
    EXPECT_EQ(100, t.f.version);
}

TEST(IndexTree, MaxEntriesIsOdd) {
    struct Case {
        int key, max;
    } cases[] = {{4, 61}, {8, 41}, {10, 35}, {128, 3}, {5, 55}};
    // The expected figures match the 500 bytes behind the 12-byte node head divided by the entry
    // size, lowered to an odd number. A four-byte key gives 500 / 8 = 62, hence 61; a 128-byte key
    // gives 500 / 132 = 3.
    for (const Case& c : cases) EXPECT_EQ(c.max, IndexMaxEntries(c.key)) << c.key;
}

class IndexTreeRandom : public ::testing::TestWithParam<int> {};

// Key ranges: many distinct keys, and a few keys whose runs span many leaves.
TEST_P(IndexTreeRandom, OperationsMatchMultimap) {
    const int range = GetParam();
    std::string name = "random" + std::to_string(range) + ".ind";
    TreeFile t(name.c_str());
    int tree = 0;
    ASSERT_TRUE(IndexTreeCreate(&t.f, 4, &tree));
    std::multimap<std::int32_t, std::int32_t> model;
    // The fixed seed repeats the same operations on each run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    // Values are never reused, so key and value together name exactly one entry, and -7 never
    // occurs.
    std::int32_t nextValue = 1;
    for (int round = 0; round < 6; ++round) {
        for (int op = 0; op < 4000; ++op) {
            int what = static_cast<int>(rng() % 10);
            // The keys lie around zero: a range of 600 gives -300 to 299, which also exercises the
            // order of negative keys.
            std::int32_t k = static_cast<std::int32_t>(rng() % range) - range / 2;
            std::uint8_t kb[4];
            Key(k, kb);
            // About half the operations insert, three in ten delete and the rest search, so the
            // tree gains roughly 800 entries a round. An empty model forces an insert, because
            // there would be nothing to choose for deletion.
            if (what < 5 || model.empty()) {
                std::int32_t v = nextValue++;
                ASSERT_TRUE(IndexTreeInsert(&t.f, tree, kb, v));
                model.insert({k, v});
            } else if (what < 8) {
                auto it = model.begin();
                std::advance(it, rng() % model.size());
                Key(it->first, kb);
                ASSERT_TRUE(IndexTreeDelete(&t.f, tree, kb, it->second)) << it->first << " " << it->second;
                model.erase(it);
                // An entry that is not there cannot be deleted.
                ASSERT_FALSE(IndexTreeDelete(&t.f, tree, kb, -7));
            } else {
                std::uint8_t probe[4];
                // IndexTreeFind gets a copy because it writes to the key buffer: on a miss it
                // stores the next larger key there. With keys 3 and 9, a search for 5 fails and
                // leaves 9. Past the last key the value becomes 0.
                std::memcpy(probe, kb, 4);
                std::int32_t v = 0;
                Flag16 found = IndexTreeFind(&t.f, tree, probe, &v);
                auto range = model.equal_range(k);
                if (range.first == range.second) {
                    ASSERT_FALSE(found);
                    auto up = model.upper_bound(k);
                    if (up == model.end()) {
                        ASSERT_EQ(0, v);
                    } else {
                        ASSERT_EQ(up->first, KeyDecodeInt32(probe));
                    }
                } else {
                    ASSERT_TRUE(found);
                    // From the first equal entry, the run of equal keys holds every value of the key.
                    std::multiset<std::int32_t> want, got;
                    for (auto it = range.first; it != range.second; ++it) want.insert(it->second);
                    // The search has already delivered the first entry of the run, so the walk
                    // with IndexTreeNext starts at the second.
                    got.insert(v);
                    std::uint8_t nk[4];
                    std::int32_t nv;
                    while (IndexTreeNext(&t.f, tree, nk, &nv) && KeyDecodeInt32(nk) == k) got.insert(nv);
                    ASSERT_TRUE(want == got) << "key " << k;
                    ASSERT_TRUE(IndexTreeFindLast(&t.f, tree, probe, &v));
                }
            }
        }
        CheckAgainstModel(&t.f, tree, model);
        ASSERT_EQ("", CheckShape(&t.f, tree));
        t.Reopen();
        // The same comparison after reopening shows that the slot data and the nodes were all
        // stored.
        CheckAgainstModel(&t.f, tree, model);
    }
    // Makes sure that the rounds really went beyond a single leaf.
    EXPECT_GT(t.f.slots[tree - 1].depth, 1);
    // Deleting every entry shrinks the tree back to one level.
    for (auto it = model.begin(); it != model.end(); it = model.erase(it)) {
        std::uint8_t kb[4];
        Key(it->first, kb);
        ASSERT_TRUE(IndexTreeDelete(&t.f, tree, kb, it->second));
    }
    EXPECT_EQ(1, t.f.slots[tree - 1].depth);
    // An emptied tree must still accept First and Last and then deliver nothing.
    CheckAgainstModel(&t.f, tree, model);
}

// With some 4,800 entries at the end, 600 keys have about 8 entries each, while 20 keys have about
// 240 each, far more than the 61 a leaf can hold.
INSTANTIATE_TEST_SUITE_P(KeyRanges, IndexTreeRandom, ::testing::Values(600, 20));

TEST(IndexTree, FindBeyondLastKeyGivesZero) {
    TreeFile t("beyond.ind");
    int tree = 0;
    ASSERT_TRUE(IndexTreeCreate(&t.f, 4, &tree));
    for (int i = 0; i < 500; ++i) {
        std::uint8_t kb[4];
        Key(i, kb);
        ASSERT_TRUE(IndexTreeInsert(&t.f, tree, kb, i + 1));
    }
    std::uint8_t kb[4];
    Key(100000, kb);
    std::int32_t v = 99;
    EXPECT_FALSE(IndexTreeFind(&t.f, tree, kb, &v));
    EXPECT_EQ(0, v);
    std::uint8_t nk[4];
    // The failed search leaves the position behind the last entry, so there is nothing to step to.
    EXPECT_FALSE(IndexTreeNext(&t.f, tree, nk, &v));
}

TEST(IndexTree, SlotsAndDrop) {
    TreeFile t("slots.ind");
    int numbers[29];
    for (int i = 0; i < 29; ++i) ASSERT_TRUE(IndexTreeCreate(&t.f, 8, &numbers[i])) << i;
    int extra = 0;
    EXPECT_FALSE(IndexTreeCreate(&t.f, 8, &extra));  // the thirtieth index
    // Fill one tree, drop it: its blocks go to the free chain and are reused.
    for (int i = 0; i < 2000; ++i) {
        std::uint8_t kb[8] = {};
        KeyEncodeDouble(i * 0.5, kb);
        ASSERT_TRUE(IndexTreeInsert(&t.f, numbers[3], kb, i));
    }
    ASSERT_TRUE(IndexTreeDrop(&t.f, numbers[3]));
    // The other indexes are still in the file, so the freed blocks are chained for reuse.
    EXPECT_NE(0, t.f.freeHead);
    int reused = 0;
    ASSERT_TRUE(IndexTreeCreate(&t.f, 8, &reused));
    // The slot of the dropped index is given out again, although all 29 were taken.
    EXPECT_EQ(numbers[3], reused);
    for (int i = 0; i < 2000; ++i) {
        std::uint8_t kb[8] = {};
        // These keys descend, so inserts go to the left end, where the first filling went to the
        // right.
        KeyEncodeDouble(-i * 1.0, kb);
        ASSERT_TRUE(IndexTreeInsert(&t.f, reused, kb, i));
    }
    std::int32_t count = 0;
    IndexTreeFirst(&t.f, reused);
    std::uint8_t kb[8];
    std::int32_t v;
    while (IndexTreeNext(&t.f, reused, kb, &v)) ++count;
    // Entries of the dropped tree that survived in reused blocks would change this count.
    EXPECT_EQ(2000, count);
}

TEST(IndexTree, DroppingTheOnlyIndexCutsTheFile) {
    TreeFile t("only.ind");
    int tree = 0;
    ASSERT_TRUE(IndexTreeCreate(&t.f, 4, &tree));
    for (int i = 0; i < 3000; ++i) {
        std::uint8_t kb[4];
        // Since 7 and 1000 share no factor, the 3,000 inserts visit each key from 0 to 999 three
        // times in scattered order.
        Key(i * 7 % 1000, kb);
        ASSERT_TRUE(IndexTreeInsert(&t.f, tree, kb, i));
    }
    ASSERT_TRUE(IndexTreeDrop(&t.f, tree));
    IndexFileClose(&t.f);
    // With no index left, just the header block remains.
    EXPECT_EQ(512, FileSize(t.path));
}

TEST(IndexTree, Version200IsReadButGetsNoNewIndex) {
    std::string path;
    {
        // The inner scope closes the index file before its bytes are changed through a separate
        // stream.
        TreeFile t("v200.ind");
        path = t.path;
        int tree = 0;
        ASSERT_TRUE(IndexTreeCreate(&t.f, 4, &tree));
        std::uint8_t kb[4];
        Key(42, kb);
        ASSERT_TRUE(IndexTreeInsert(&t.f, tree, kb, 7));
    }
    // Stamp the version word as 200.
    FILE* fp = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(nullptr, fp);
    std::fseek(fp, 4, SEEK_SET);
    // The version is two bytes at offset 4, low byte first.
    unsigned char v200[2] = {200, 0};
    std::fwrite(v200, 1, 2, fp);
    std::fclose(fp);
    IndexFile f{};
    ASSERT_TRUE(IndexFileOpenPath(path.c_str(), 0, &f));
    ASSERT_TRUE(IndexFileOpenMode(&f, 2));
    std::uint8_t kb[4];
    Key(42, kb);
    std::int32_t v = 0;
    EXPECT_TRUE(IndexTreeFind(&f, 1, kb, &v));
    EXPECT_EQ(7, v);
    Key(43, kb);
    // An existing index of such a file still takes entries; only creating another one is refused.
    EXPECT_TRUE(IndexTreeInsert(&f, 1, kb, 8));
    int extra = 0;
    EXPECT_FALSE(IndexTreeCreate(&f, 4, &extra));
    IndexFileClose(&f);
    IndexFileFree(&f);
}

TEST(IndexTree, BadMagicIsReported) {
    std::string path = TempPath("bad.ind");
    FILE* fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, fp);
    // The file has the length of a full block, so its size is no reason to refuse it.
    unsigned char junk[512] = {1, 2, 3, 4};
    std::fwrite(junk, 1, sizeof junk, fp);
    std::fclose(fp);
    ErrClear();
    IndexFile f{};
    EXPECT_FALSE(IndexFileOpenPath(path.c_str(), 0, &f));
    EXPECT_TRUE(ErrIsQueued(972));
    ErrClear();
}

// Long keys leave three entries a node: every insert and delete splits, merges
// or moves entries somewhere, and the tree grows many levels deep.
class IndexTreeNarrow : public ::testing::TestWithParam<unsigned> {};

TEST_P(IndexTreeNarrow, NodesStayConsistent) {
    std::string name = "narrow" + std::to_string(GetParam()) + ".ind";
    TreeFile t(name.c_str());
    int tree = 0;
    ASSERT_TRUE(IndexTreeCreate(&t.f, 128, &tree));
    EXPECT_EQ(3, t.f.slots[tree - 1].maxEntries);
    std::multimap<std::int32_t, std::int32_t> model;
    std::mt19937 rng(GetParam());
    // Odd seeds spread the keys; even ones pile up a few keys across many leaves.
    const unsigned range = GetParam() % 2 ? 200 : 6;
    auto key = [](std::int32_t k, std::uint8_t* out) {
        // Only the first four bytes differ between keys. The constant filling leaves the order to
        // the number, and KeyDecodeInt32 can read it back from the front.
        std::memset(out, 0xAB, 128);
        KeyEncodeInt32(k, out);
    };
    std::int32_t value = 1;
    for (int round = 0; round < 3; ++round) {
        for (int op = 0; op < 1500; ++op) {
            std::uint8_t kb[128];
            // Two of three operations insert, which adds about 500 entries a round. An empty model
            // must insert, as above.
            if (rng() % 3 != 0 || model.empty()) {
                std::int32_t k = static_cast<std::int32_t>(rng() % range);
                key(k, kb);
                ASSERT_TRUE(IndexTreeInsert(&t.f, tree, kb, value));
                // The value is advanced only after the tree and the model have both received it.
                model.insert({k, value++});
            } else {
                auto it = model.begin();
                std::advance(it, rng() % model.size());
                key(it->first, kb);
                ASSERT_TRUE(IndexTreeDelete(&t.f, tree, kb, it->second)) << "op " << op;
                model.erase(it);
            }
            // The shape check reads every node of the tree, so it runs at intervals instead of
            // after each operation.
            if (op % 50 == 0) {
                ASSERT_EQ("", CheckShape(&t.f, tree)) << "round " << round << " op " << op;
            }
        }
        std::uint8_t kb[128];
        std::int32_t v = 0;
        ASSERT_TRUE(IndexTreeFirst(&t.f, tree));
        std::multiset<std::pair<std::int32_t, std::int32_t>> seen;
        while (IndexTreeNext(&t.f, tree, kb, &v)) seen.insert({KeyDecodeInt32(kb), v});
        std::multiset<std::pair<std::int32_t, std::int32_t>> expected(model.begin(), model.end());
        ASSERT_TRUE(seen == expected);
        t.Reopen();
    }
    // With three entries a node, four levels hold at most 81 entries, far fewer than the roughly
    // 1,500 stored here.
    EXPECT_GT(t.f.slots[tree - 1].depth, 4);
    while (!model.empty()) {
        std::uint8_t kb[128];
        // The tree is emptied from its smallest key upwards, so nodes run dry at the left edge,
        // unlike in the random deletes before.
        key(model.begin()->first, kb);
        ASSERT_TRUE(IndexTreeDelete(&t.f, tree, kb, model.begin()->second));
        model.erase(model.begin());
    }
    EXPECT_EQ(1, t.f.slots[tree - 1].depth);
}

INSTANTIATE_TEST_SUITE_P(Seeds, IndexTreeNarrow, ::testing::Values(99u, 7u, 2024u, 31337u));
