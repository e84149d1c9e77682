// The property tree: paths, typed values, iteration and merging.
#include "gmlbridge/base/proptree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gmlbridge/gmltest.h"

namespace {

// Gives each test one empty tree with one reference, held in tree_ and released in TearDown. A
// test that takes a further reference, or makes a second tree, must release that itself.
class PropertyTreeTest : public GmlBaseTest {
  protected:
    void SetUp() override {
        GmlBaseTest::SetUp();
        tree_ = PropertyTree::Create(nullptr);
        ASSERT_NE(tree_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when the ASSERT in SetUp fails, so tree_ may still be null here. The
        // tree goes before the base is torn down, the reverse of the order in SetUp.
        if (tree_) tree_->Release();
        GmlBaseTest::TearDown();
    }
    // Every (path, value) the iterator gives.
    static std::vector<std::pair<std::string, std::string>> Walk(PropertyIterator* it) {
        std::vector<std::pair<std::string, std::string>> out;
        UtilString path, value;
        while (it->Next(path, value)) out.emplace_back(path.c_str(), value.c_str());
        // Walk takes ownership of the iterator, so callers can pass the result of IterateDeep or
        // IterateChildren straight in.
        delete it;
        return out;
    }
    PropertyNode* tree_ = nullptr;
};

TEST_F(PropertyTreeTest, PathsNameNodesWithoutRegardToCaseAndRunsOfBackslashes) {
    EXPECT_TRUE(tree_->IsEmpty());
    ASSERT_TRUE(tree_->PutIntAt("\\A\\B\\C", 3));
    EXPECT_FALSE(tree_->IsEmpty());
    EXPECT_STREQ(tree_->GetTextAt("\\A"), "");
    EXPECT_STREQ(tree_->GetTextAt("\\A\\B\\C"), "3");
    PropertyNode* b = tree_->FindNode("\\A\\B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(tree_->FindNode("\\\\A\\\\B\\"), b);
    EXPECT_EQ(tree_->FindNode("\\a\\b"), b);
    EXPECT_STREQ(b->GetName(), "B");
    EXPECT_EQ(tree_->FindNode("\\"), tree_);
    // Two backslashes alone find nothing, though FindOrCreate takes the same path as the root, so
    // the two calls cannot be swapped for each other.
    EXPECT_EQ(tree_->FindNode("\\\\"), nullptr);
    EXPECT_EQ(tree_->FindOrCreate("\\\\"), tree_);
    // A path must begin with a backslash; without one the lookup fails even though a node A
    // exists.
    EXPECT_EQ(tree_->FindNode("A"), nullptr);
    EXPECT_EQ(tree_->FindNode(nullptr), nullptr);
    EXPECT_EQ(tree_->Detach("\\"), nullptr);
    // Removing a well-formed path that names no node counts as success; in the next line the path
    // is refused for lacking its leading backslash.
    EXPECT_TRUE(tree_->Remove("\\Missing"));
    EXPECT_FALSE(tree_->Remove("Missing"));
    // A Set of a missing node creates nothing; a Put does.
    EXPECT_FALSE(tree_->SetIntAt("\\X", 1));
    EXPECT_EQ(tree_->FindNode("\\X"), nullptr);
    EXPECT_EQ(tree_->GetValueLengthAt("\\A\\B\\C"), 1u);
    EXPECT_EQ(tree_->GetValueLengthAt("\\Nothing"), 0u);
}

TEST_F(PropertyTreeTest, TypedValues) {
    tree_->PutBoolAt("\\Flag", true);
    EXPECT_STREQ(tree_->GetTextAt("\\Flag"), "TRUE");
    struct BoolCase {
        const char* text;
        bool ok, value;
    } bools[] = {{"True", true, true}, {"TRUE", true, true},   {"1", true, true},  {"-5", true, true},
                 {"0", true, false},   {"FALSE", true, false}, {"1x", true, true}, {"yes", false, false}};
    for (const BoolCase& c : bools) {
        tree_->PutTextAt("\\Flag", c.text);
        // Starts as the opposite of the expected value, so a getter that reports success without
        // writing is caught. For "yes" it starts as true and must still be true after the failed
        // call.
        bool value = !c.value;
        bool untouched = value;
        EXPECT_EQ(tree_->GetBoolAt("\\Flag", value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : untouched) << c.text;
    }
    tree_->PutTextAt("\\N", "40000");
    std::int16_t s = 5;
    // 40000 is above 32767, the largest 16-bit value. Unlike GetBoolAt, a failed GetShortAt does
    // write: s goes from 5 to 0.
    EXPECT_FALSE(tree_->GetShortAt("\\N", s));
    EXPECT_EQ(s, 0);
    std::int32_t i = 0;
    EXPECT_TRUE(tree_->GetIntAt("\\N", i));
    EXPECT_EQ(i, 40000);
    std::uint32_t big = 4294967295u;
    tree_->PutULongAt("\\U", big);
    std::uint32_t u = 0;
    EXPECT_TRUE(tree_->GetULongAt("\\U", u));
    EXPECT_EQ(u, 4294967295u);
    tree_->PutShortAt("\\S", -12);
    EXPECT_STREQ(tree_->GetTextAt("\\S"), "-12");
    // Doubles: 15 significant digits, or the automatic precision.
    tree_->PutDoubleAt("\\D", 0.1, true);
    EXPECT_STREQ(tree_->GetTextAt("\\D"), "0.1");
    tree_->PutDoubleAt("\\D", 1.0 / 3.0, true);
    EXPECT_STREQ(tree_->GetTextAt("\\D"), "0.333333333333333");
    tree_->PutDoubleAt("\\D", 1.0 / 3.0, false);
    EXPECT_STREQ(tree_->GetTextAt("\\D"), "0.333333");
    double d = 0;
    EXPECT_TRUE(tree_->GetDoubleAt("\\D", d));
    EXPECT_NEAR(d, 0.333333, 1e-9);
    char buffer[4];
    // Four bytes hold three characters and the terminator, so "0.333333" is cut to "0.3", and the
    // call still reports success.
    EXPECT_TRUE(tree_->GetTextBufferAt("\\D", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "0.3");
    EXPECT_TRUE(tree_->AppendTextAt("\\S", "34"));
    EXPECT_STREQ(tree_->GetTextAt("\\S"), "-1234");
    UtilString text;
    EXPECT_TRUE(tree_->GetTextStringAt("\\S", text));
    EXPECT_EQ(text, "-1234");
    EXPECT_FALSE(tree_->GetTextStringAt("\\None", text));
}

TEST_F(PropertyTreeTest, TheDeepIteratorGivesChildrenBeforeTheirParent) {
    tree_->PutTextAt("\\A\\A1", "1");
    tree_->PutTextAt("\\A\\A2", "2");
    tree_->PutTextAt("\\A", "a");
    tree_->PutTextAt("\\B", "b");
    tree_->PutTextAt("\\C\\Empty", "");
    const auto deep = Walk(tree_->IterateDeep(nullptr));
    const std::vector<std::pair<std::string, std::string>> want = {
        {"\\\\A\\A1", "1"}, {"\\\\A\\A2", "2"}, {"\\\\A", "a"}, {"\\\\B", "b"}};
    EXPECT_EQ(deep, want);
    // Gives direct children, and leaves C out because it has no text of its own. EnumChildren
    // below does name C, since it lists nodes whether or not they hold text.
    const auto flat = Walk(tree_->IterateChildren("\\"));
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].first, "\\\\A");
    EXPECT_EQ(flat[1].first, "\\\\B");
    // From a node below: its own path first, then the names below it.
    const auto fromA = Walk(tree_->IterateDeep("\\A\\"));
    ASSERT_EQ(fromA.size(), 3u);
    EXPECT_EQ(fromA[0].first, "\\A\\A1");
    EXPECT_EQ(fromA[2].first, "\\A");
    EXPECT_TRUE(Walk(tree_->IterateDeep("\\Missing")).empty());
    PropertyChildEnum* children = tree_->EnumChildren("\\");
    char name[8], value[8];
    std::vector<std::string> names;
    while (children->Next(name, sizeof name, value, sizeof value)) names.push_back(name);
    delete children;
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(PropertyTreeTest, TheDeepIteratorGoesNineLevelsDown) {
    std::string path;
    tree_->SetText("root");
    for (int depth = 1; depth <= 11; ++depth) {
        path += "\\L" + std::to_string(depth);
        tree_->PutIntAt(path.c_str(), depth);
    }
    std::vector<std::string> values;
    for (const auto& [p, v] : Walk(tree_->IterateDeep("\\"))) values.push_back(v);
    // Level 9 is the deepest one given; the nodes at levels 10 and 11 exist but are passed over.
    // Children come first, so the values fall from 9 to 1 and the root's own text ends the list.
    const std::vector<std::string> want = {"9", "8", "7", "6", "5", "4", "3", "2", "1", "root"};
    EXPECT_EQ(values, want);
}

TEST_F(PropertyTreeTest, MergeTreePutsTheOtherTreeUnderAPrefix) {
    tree_->PutIntAt("\\Pen\\Width", 2);
    PropertyNode* other = PropertyTree::Create(nullptr);
    other->PutULongAt("\\Color", 255);
    other->PutTextAt("\\Deep\\Name", "n");
    ASSERT_TRUE(tree_->MergeTree("\\Pen", other));
    EXPECT_STREQ(tree_->GetTextAt("\\Pen\\Color"), "255");
    EXPECT_STREQ(tree_->GetTextAt("\\Pen\\Width"), "2");
    EXPECT_STREQ(tree_->GetTextAt("\\Pen\\Deep\\Name"), "n");
    // The first merge left the other tree whole, so it can be merged again, this time at the root.
    ASSERT_TRUE(tree_->MergeTree("\\", other));
    EXPECT_STREQ(tree_->GetTextAt("\\Color"), "255");
    other->Release();
    // References: one more for a second owner, freed at the last release.
    PropertyNode* again = PropertyTree::Create(tree_);
    EXPECT_EQ(again, tree_);
    EXPECT_EQ(tree_->References(), 2);
    again->Release();
    EXPECT_EQ(tree_->References(), 1);
}

TEST_F(PropertyTreeTest, DetachedNodesAreTheCallersAndLongChainsGoWithoutRecursion) {
    tree_->PutTextAt("\\A", "a");
    tree_->PutTextAt("\\B\\C", "c");
    tree_->PutTextAt("\\D", "d");
    PropertyNode* b = tree_->Detach("\\B");
    ASSERT_NE(b, nullptr);
    // Detach clears the link to D, so b stands alone with its child C, and D stays in the tree.
    EXPECT_EQ(b->GetNextSibling(), nullptr);
    EXPECT_EQ(tree_->FindNode("\\B"), nullptr);
    EXPECT_STREQ(tree_->GetTextAt("\\D"), "d");
    EXPECT_STREQ(b->GetTextAt("\\C"), "c");
    b->Release();
    PropertyNode* first = tree_->Detach("\\A");
    EXPECT_EQ(tree_->GetFirstChild()->GetName(), std::string("D"));
    // A was detached and so has no next sibling; setting it as the first child leaves D outside
    // the list and no longer found.
    tree_->SetFirstChild(first);
    EXPECT_EQ(tree_->FindNode("\\D"), nullptr);
    // A tree a hundred thousand nodes deep, with a long chain of siblings:
    // deleted in a loop, not by recursion.
    PropertyNode* chain = PropertyTree::Create(nullptr);
    PropertyNode* at = chain;
    // Paths are relative to the node the call is made on, so each step makes one N below the last
    // and goes down one level.
    for (int i = 0; i < 100000; ++i) at = at->FindOrCreate("\\N");
    for (int i = 0; i < 3000; ++i) chain->PutIntAt(("\\S" + std::to_string(i)).c_str(), i);
    chain->Release();
}

}  // namespace
