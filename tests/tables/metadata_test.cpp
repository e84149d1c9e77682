/*
 * Checks the metadata tree both through direct calls and through its text form. Tests set keys,
 * which are paths with backslashes, in a Tree and write the block into a Lines object; where a
 * round trip matters they parse those lines into a second tree. That parse starts at index 1,
 * because the section parser is given the lines after begin_metadata. Refusals are judged by the
 * return value and, in places, by the queued error ids, with the error queue cleared beforehand.
 */
#include "tables/metadata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "tests/support/testsupport.h"

namespace {

struct Lines {
    std::vector<std::string> lines;
    std::size_t next = 0;
    static bool Read(void* ctx, char* buffer, int size) {
        auto* self = static_cast<Lines*>(ctx);
        if (self->next >= self->lines.size()) return false;
        std::string s = self->lines[self->next++];
        // Leaves room for the terminator: with a buffer of 256 a line of 300 characters yields 255
        // and the rest is lost, since next has already moved on.
        s = s.substr(0, static_cast<std::size_t>(size - 1));
        std::copy(s.begin(), s.end(), buffer);
        buffer[s.size()] = '\0';
        return true;
    }
    static bool Write(void* ctx, const char* text) {
        static_cast<Lines*>(ctx)->lines.push_back(text);
        return true;
    }
    // The callbacks keep a pointer to this object, so it must outlive the call that uses them.
    MetadataLineIO io() { return {Read, Write, this}; }
};

struct Tree {
    TableMetadataTree* t = MetadataNew();
    ~Tree() { MetadataFree(t); }
};

// A negative length means the key does not exist, while 0 is an existing key without a value, so
// the two give different strings.
std::string Get(TableMetadataTree* t, const char* key) {
    char buf[2048];
    int n = MetadataGet(t, key, buf, sizeof buf);
    return n < 0 ? "<missing>" : std::string(buf);
}

TEST(Metadata, KeysMatchWithoutCaseAndKeepTheirSpelling) {
    Tree tree;
    // Setting the deeper key also creates its parent, which is later written as a line of its own
    // with an empty value.
    ASSERT_TRUE(MetadataSetValue(tree.t, "\\A\\B", "v"));
    EXPECT_EQ(Get(tree.t, "\\a\\b"), "v");
    EXPECT_EQ(MetadataGet(tree.t, "\\A", nullptr, 0), 0);  // exists, no value
    Lines out;
    ASSERT_TRUE(WriteMetadataBlockIO(tree.t, out.io()));
    const std::vector<std::string> expected = {"begin_metadata", "\"\\A\" = \"\"", "\"\\A\\B\" = \"v\"",
                                               "end_metadata"};
    EXPECT_EQ(out.lines, expected);
}

TEST(Metadata, LongValuesAreWrittenInPartsAndReadBackWhole) {
    Tree tree;
    // 600 characters split into 237, 237 and 126. The later parts carry the key with \+1 and \+2
    // added, and the begin and end lines bring the total to five.
    std::string value(600, 'x');
    ASSERT_TRUE(MetadataSetValue(tree.t, "\\K", value.c_str()));
    Lines out;
    ASSERT_TRUE(WriteMetadataBlockIO(tree.t, out.io()));
    ASSERT_EQ(out.lines.size(), 5u);
    EXPECT_EQ(out.lines[1], "\"\\K\" = \"" + std::string(237, 'x') + "\"");
    EXPECT_EQ(out.lines[2], "\"\\K\\+1\" = \"" + std::string(237, 'x') + "\"");
    EXPECT_EQ(out.lines[3], "\"\\K\\+2\" = \"" + std::string(126, 'x') + "\"");
    Tree back;
    Lines in{out.lines, 1};
    ASSERT_TRUE(MetadataParseSectionIO(back.t, in.io()));
    EXPECT_EQ(Get(back.t, "\\K"), value);
}

TEST(Metadata, QuotesAreDoubledAndPartsShortened) {
    Tree tree;
    // Doubling turns 300 quotes into 600 characters. Undoubled they would fit into two parts and
    // four lines, so more than four lines shows that the doubled length is what counts.
    std::string value(300, '"');
    ASSERT_TRUE(MetadataSetValue(tree.t, "\\Q", value.c_str()));
    Lines out;
    ASSERT_TRUE(WriteMetadataBlockIO(tree.t, out.io()));
    for (const std::string& line : out.lines) EXPECT_LT(line.size(), 2200u);
    EXPECT_GT(out.lines.size(), 4u);
    Tree back;
    Lines in{out.lines, 1};
    ASSERT_TRUE(MetadataParseSectionIO(back.t, in.io()));
    EXPECT_EQ(Get(back.t, "\\Q"), value);
}

TEST(Metadata, LongKeyPutsTheValueOnItsOwnLine) {
    Tree tree;
    // Key and value would be too long together, so the key line ends at the equals sign and the
    // value follows alone; the parser must join the two again.
    std::string key = "\\" + std::string(200, 'k');
    ASSERT_TRUE(MetadataSetValue(tree.t, key.c_str(), std::string(100, 'v').c_str()));
    Lines out;
    ASSERT_TRUE(WriteMetadataBlockIO(tree.t, out.io()));
    ASSERT_EQ(out.lines.size(), 4u);
    EXPECT_EQ(out.lines[1], "\"" + key + "\" =");
    Tree back;
    Lines in{out.lines, 1};
    ASSERT_TRUE(MetadataParseSectionIO(back.t, in.io()));
    EXPECT_EQ(Get(back.t, key.c_str()), std::string(100, 'v'));
}

TEST(Metadata, InvalidPathsAndValuesAreRefused) {
    Tree tree;
    // The backslash makes this 240 characters, which is refused, while the key of 201 characters
    // in the test above is accepted.
    std::string tooLong = "\\" + std::string(239, 'a');
    const char* bad[] = {"NoSlash", tooLong.c_str(), ""};
    for (const char* p : bad) {
        EXPECT_FALSE(MetadataSet(tree.t, p, "x")) << p;
        // A malformed path answers 0 here, so a result of 0 alone does not prove that the key
        // exists.
        EXPECT_EQ(MetadataGet(tree.t, p, nullptr, 0), 0) << p;
        EXPECT_EQ(MetadataFindKey(tree.t, p), nullptr) << p;
    }
    ErrClear();
    EXPECT_FALSE(MetadataSetValue(tree.t, "\\Has\"Quote", "x"));
    EXPECT_FALSE(MetadataSetValue(tree.t, "\\K", "line\nbreak"));
    EXPECT_EQ(OrvTestQueuedIds(), "1999");
    // MetadataSetValue refuses this key without queuing an error, whereas MetadataSet, used in the
    // next test, does set it.
    EXPECT_FALSE(MetadataSetValue(tree.t, "\\IsReadOnly", "TRUE"));
    EXPECT_EQ(OrvTestQueuedIds(), "");
}

TEST(Metadata, ReadOnlyAndFlagKeys) {
    Tree tree;
    EXPECT_FALSE(MetadataIsReadOnly(tree.t));  // empty: writable
    MetadataSet(tree.t, "\\Author", "me");
    EXPECT_TRUE(MetadataIsReadOnly(tree.t));  // no IsReadOnly key
    MetadataSet(tree.t, "\\IsReadOnly", "FALSE");
    EXPECT_FALSE(MetadataIsReadOnly(tree.t));
    // Suspending changes the stored value from FALSE to SUSPEND_FALSE, which then reads as
    // read-only. The writer puts plain FALSE into the file, so the suspension does not outlast the
    // tree in memory.
    EXPECT_TRUE(MetadataSuspendWrite(tree.t));
    EXPECT_TRUE(MetadataIsReadOnly(tree.t));
    Lines out;
    WriteMetadataBlockIO(tree.t, out.io());
    EXPECT_NE(std::find(out.lines.begin(), out.lines.end(), "\"\\IsReadOnly\" = \"FALSE\""), out.lines.end());
    EXPECT_EQ(Get(tree.t, "\\IsReadOnly"), "SUSPEND_FALSE");  // still suspended in memory

    const struct {
        const char* value;
        bool seamless;
    } cases[] = {{"false", false}, {"", false}, {"yes", true}, {"TRUE", true}};
    // An empty value and false mean no, while yes is accepted just as TRUE is.
    for (const auto& c : cases) {
        MetadataSet(tree.t, "\\IsSeamless", c.value);
        EXPECT_EQ(MetadataIsSeamless(tree.t) != 0, c.seamless) << c.value;
    }
}

TEST(Metadata, HierarchicalTraversalIsPostOrder) {
    Tree tree;
    MetadataSet(tree.t, "\\A", "1");
    MetadataSet(tree.t, "\\A\\B", "2");
    MetadataSet(tree.t, "\\C", "3");
    MetadataTraversal t;
    ASSERT_TRUE(MetadataTreeTraverseStart(tree.t, "\\", &t));
    std::vector<std::string> keys;
    char key[300];
    while (MetadataTraverseAdvance(&t)) {
        MetadataEnumKey(&t, sizeof key, key);
        keys.push_back(key);
    }
    // A child comes before its parent, and keys on the same level keep their order.
    EXPECT_EQ(keys, (std::vector<std::string>{"\\A\\B", "\\A", "\\C"}));

    // The flat start visits the top level only, so \A\B is left out. The same traversal record can
    // be started again.
    ASSERT_TRUE(MetadataTreeTraverseStartFlat(tree.t, "\\", &t));
    keys.clear();
    while (MetadataTraverseAdvance(&t)) {
        MetadataEnumKey(&t, sizeof key, key);
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"\\A", "\\C"}));

    // Starting at a missing key still succeeds; its absence shows only when the first advance
    // finds nothing.
    ASSERT_TRUE(MetadataTreeTraverseStart(tree.t, "\\Missing", &t));
    EXPECT_FALSE(MetadataTraverseAdvance(&t));
}

TEST(Metadata, ParserContinuationsAndFailures) {
    {
        Tree tree;
        // The \+1 line is appended to the value before it, giving ab under the plain key.
        Lines in{{"\"\\K\" = \"a\"", "\"\\K\\+1\" = \"b\"", "\"\\K\\+12345\" = \"c\"", "end_metadata"}};
        ASSERT_TRUE(MetadataParseSectionIO(tree.t, in.io()));
        EXPECT_EQ(Get(tree.t, "\\K"), "ab");
        EXPECT_EQ(Get(tree.t, "\\K\\+12345"), "c");  // five digits: a key of its own
    }
    {
        Tree tree;
        Lines in{{"\"\\K\" = \"a\""}};  // the file ends inside the section
        ErrClear();
        EXPECT_FALSE(MetadataParseSectionIO(tree.t, in.io()));
        // A section without its end line fails silently, unlike the malformed line below, which
        // queues 615.
        EXPECT_EQ(OrvTestQueuedIds(), "");
    }
    {
        Tree tree;
        Lines in{{"\"\\K\" \"a\"", "end_metadata"}};
        ErrClear();
        EXPECT_FALSE(MetadataParseSectionIO(tree.t, in.io()));
        EXPECT_EQ(OrvTestQueuedIds(), "615");
    }
}

TEST(Metadata, DetachAndChildren) {
    Tree tree;
    MetadataSet(tree.t, "\\A\\X", "1");
    MetadataSet(tree.t, "\\A\\Y", "2");
    // The pointer serves as the cursor: each MetadataChildNext copies out one child and moves on,
    // and -1 marks the end.
    MetadataNode* child = nullptr;
    ASSERT_TRUE(MetadataFirstChild(tree.t, "\\A", &child));
    char name[32], value[32];
    EXPECT_EQ(MetadataChildNext(&child, name, sizeof name, value, sizeof value), 1);
    EXPECT_STREQ(name, "X");
    EXPECT_EQ(MetadataChildNext(&child, name, sizeof name, value, sizeof value), 1);
    EXPECT_STREQ(value, "2");
    EXPECT_EQ(MetadataChildNext(&child, name, sizeof name, value, sizeof value), -1);
    // Detaching takes the whole subtree out of the tree and leaves it to the caller, so it is
    // freed separately. It was the only top-level key, hence the empty tree.
    MetadataNode* a = MetadataDetachKey(tree.t, "\\A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(MetadataIsEmpty(tree.t));
    MetadataFree(a);
}

}  // namespace
