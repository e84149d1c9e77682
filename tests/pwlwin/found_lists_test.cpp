// String lists and rectangles.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "pwlwin/src/pwl_rect.h"
#include "pwlwin/src/pwl_slist.h"
#include "tests/pwlwin/found_support.h"
#include "tests/support/testsupport.h"

namespace {
// Checks string lists, wildcard matching, font name collection and rectangle arithmetic. Lists are
// built through the plain or the sorted insert, then flattened into comma-separated text, so one
// comparison covers both order and contents; elements found by text serve as insert positions.
// Misuse of a list shows up as a soft state, which stays until overwritten and is therefore set to
// 0 before a call whose failure is checked. Null rectangles are instead reported as codes gathered
// by the running layer.
std::string Texts(const PwlStringList* list) {
    std::string out;
    for (PwlStringElem* e = pwl_slist_first(list); e; e = pwl_slist_next(list, e)) {
        if (!out.empty()) out += ",";
        out += pwl_slist_get(list, e, nullptr);
    }
    return out;
}

// Gives the first element whose text is exactly equal, case included, or null. Null as an insert
// position means the end of the list, so a misspelt text here would append instead of failing.
PwlStringElem* Find(PwlStringList* list, const char* text) {
    for (PwlStringElem* e = pwl_slist_first(list); e; e = pwl_slist_next(list, e))
        if (std::string(e->text) == text) return e;
    return nullptr;
}

TEST(PwlStringList, InsertOrders) {
    FoundLayer layer;
    PwlStringList* l = pwl_slist_create();
    ASSERT_EQ(pwl_slist_is_list(l), 1);
    EXPECT_EQ(pwl_slist_add(l, nullptr, "b", 1), 1);
    EXPECT_EQ(pwl_slist_add(l, nullptr, "a", 2), 1);
    EXPECT_EQ(Texts(l), "b,a");
    // With a position given, the new element goes right after it: c lands between b and a.
    EXPECT_EQ(pwl_slist_add(l, Find(l, "b"), "c", 3), 1);
    EXPECT_EQ(Texts(l), "b,c,a");
    int32_t data = 0;
    EXPECT_STREQ(pwl_slist_get_at(l, 1, &data), "c");
    EXPECT_EQ(data, 3);
    // Indexes count from 0, so with three elements 3 is the first one out of range and answers
    // null.
    EXPECT_EQ(pwl_slist_get_at(l, 3, &data), nullptr);
    EXPECT_EQ(pwl_slist_count(l), 3);
    *pwl_slist_data_ptr(Find(l, "a")) = 9;
    EXPECT_STREQ(pwl_slist_get_at(l, 2, &data), "a");
    EXPECT_EQ(data, 9);
    EXPECT_EQ(pwl_slist_remove(l, Find(l, "b")), 1);
    EXPECT_EQ(Texts(l), "c,a");
    pwl_slist_destroy(l);
    EXPECT_EQ(pwl_slist_is_list(l), 0);
    EXPECT_EQ(pwl_slist_count(nullptr), 0);
    EXPECT_EQ(pwl_slist_first(nullptr), nullptr);
    pwl_slist_destroy(nullptr);
}

// The texts are separated by commas and inserted from left to right. A case_flag of 1 tells upper
// from lower case, and unique set to 1 drops a text that is already there.
struct SortedCase {
    const char* texts;
    int case_flag;
    int unique;
    const char* expected;
};

TEST(PwlStringList, SortedInsertOrders) {
    // With case respected, capitals sort before small letters: x then X gives X,x and both stay
    // even under unique, while without case the second one is dropped.
    const SortedCase cases[] = {
        {"B,a,c", 0, 0, "a,B,c"}, {"B,a,c", 1, 0, "B,a,c"}, {"x,x", 0, 1, "x"}, {"x,X", 0, 1, "x"},
        {"x,X", 1, 1, "X,x"},     {"b,a,b", 0, 0, "a,b,b"}, {"", 0, 0, ""},
    };
    FoundLayer layer;
    for (const SortedCase& c : cases) {
        SCOPED_TRACE(c.texts);
        PwlStringList* l = pwl_slist_create();
        std::stringstream in(c.texts);
        std::string t;
        int n = 0;
        // An empty string yields no items, so that case checks an untouched list. An insert
        // dropped as a duplicate still answers 1, and thus 0 is left for errors.
        while (std::getline(in, t, ','))
            EXPECT_EQ(pwl_slist_add_sorted(l, t.c_str(), ++n, c.unique, c.case_flag), 1);
        EXPECT_EQ(Texts(l), c.expected);
        pwl_slist_destroy(l);
    }
    // Among equal texts the newest comes first.
    PwlStringList* l = pwl_slist_create();
    pwl_slist_add_sorted(l, "k", 1, 0, 1);
    pwl_slist_add_sorted(l, "k", 2, 0, 1);
    int32_t data = 0;
    pwl_slist_get_at(l, 0, &data);
    EXPECT_EQ(data, 2);
    pwl_slist_destroy(l);
}

TEST(PwlStringList, ListAsTextMovesItsElements) {
    FoundLayer layer;
    PwlStringList* a = pwl_slist_create();
    PwlStringList* b = pwl_slist_create();
    pwl_slist_add(a, nullptr, "1", 0);
    pwl_slist_add(a, nullptr, "4", 0);
    pwl_slist_add(b, nullptr, "2", 0);
    pwl_slist_add(b, nullptr, "3", 0);
    // A list may be passed in place of the text; its elements are moved, not copied, and keep
    // their order after the position: 2 and 3 go between 1 and 4. The source stays a valid, empty
    // list that its owner must still destroy.
    EXPECT_EQ(pwl_slist_add(a, Find(a, "1"), reinterpret_cast<const char*>(b), 0), 1);
    EXPECT_EQ(Texts(a), "1,2,3,4");
    EXPECT_EQ(pwl_slist_is_list(b), 1);
    EXPECT_EQ(pwl_slist_count(b), 0);
    EXPECT_EQ(pwl_slist_add(a, nullptr, reinterpret_cast<const char*>(b), 0),
              1);  // empty source adds nothing
    pwl_slist_add(b, nullptr, "z", 0);
    pwl_err_set_state(0);
    // The sorted insert takes no list as text; it refuses and leaves both lists as they were.
    EXPECT_EQ(pwl_slist_add_sorted(a, reinterpret_cast<const char*>(b), 0, 0, 0), 0);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
    EXPECT_EQ(Texts(a), "1,2,3,4");
    EXPECT_EQ(Texts(b), "z");
    // A text whose first bytes spell the magic is still a text.
    const char magicText[] = {5, 3, 'q', 0};
    EXPECT_EQ(pwl_slist_add(b, nullptr, magicText, 0), 1);
    EXPECT_EQ(pwl_slist_count(b), 2);
    pwl_slist_destroy(a);
    pwl_slist_destroy(b);
}

TEST(PwlStringList, BadArgumentsSetTheSoftState) {
    FoundLayer layer;
    PwlStringList* a = pwl_slist_create();
    PwlStringList* other = pwl_slist_create();
    pwl_slist_add(a, nullptr, "a", 0);
    // This list needs an element, because the first element of an empty one would be null, and a
    // null position is a valid request to append.
    pwl_slist_add(other, nullptr, "o", 0);
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_slist_add(nullptr, nullptr, "x", 0), 0);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_slist_add(a, nullptr, nullptr, 0), 0);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
    // A position from another list: warned, refused, both lists unchanged.
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_slist_add(a, pwl_slist_first(other), "x", 0), 0);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
    EXPECT_STREQ(pwl_app_get_instance()->last_warning, "element is not in list");
    EXPECT_EQ(Texts(a), "a");
    EXPECT_EQ(Texts(other), "o");
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_slist_remove(a, pwl_slist_first(other)), 0);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
    pwl_err_set_state(0);
    // Unlike in an insert, null has no meaning as the element to remove and is refused.
    EXPECT_EQ(pwl_slist_remove(a, nullptr), 0);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_slist_add_sorted(nullptr, "x", 0, 0, 0), 0);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
    // A pointer that is not a list is not read as one.
    char notAList[16] = {5, 3};
    // The buffer begins with the same two bytes as the magic, which alone must not make it a list.
    EXPECT_EQ(pwl_slist_is_list(notAList), 0);
    EXPECT_EQ(pwl_slist_count(reinterpret_cast<PwlStringList*>(notAList)), 0);
    EXPECT_EQ(pwl_slist_get(a, nullptr, nullptr), nullptr);
    pwl_slist_destroy(a);
    pwl_slist_destroy(other);
    // Stale list: refused after destroy.
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_slist_add(a, nullptr, "x", 0), 0);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadArg);
}

TEST(PwlStringList, DumpWritesTheDebugLog) {
    FoundLayer layer;
    std::string log = OrvTestTempDir() + "/slist.log";
    // The dumps below add to one another in the same file, so a log left by an earlier run would
    // spoil the comparison.
    std::remove(log.c_str());
    pwl_attr_set(nullptr, kPwlAttrDebugLogName, reinterpret_cast<PwlAttrValue>(log.c_str()));
    PwlStringList* l = pwl_slist_create();
    pwl_slist_dump(l);
    pwl_slist_add(l, nullptr, "roads", 42);
    pwl_slist_dump(l);
    pwl_slist_dump(nullptr);
    pwl_slist_destroy(l);
    // The attribute was given the address of the string's characters, and the string, declared
    // after the layer, is destroyed before it. Clearing the attribute keeps that address from
    // outliving the text.
    pwl_attr_set(nullptr, kPwlAttrDebugLogName, 0);
    // The dump numbers elements from 1, although access by index counts from 0.
    EXPECT_EQ(OrvTestReadFile(log),
              "Empty list.\n   1: Refcon =        42   String = \"roads\"\nNULL argument.\n");
}

struct MatchCase {
    const char* text;
    const char* pattern;
    int case_flag;
    int expected;
};

TEST(PwlStringList, StrMatch) {
    // A pattern must cover the whole text: the empty pattern matches only empty text, a star also
    // matches nothing at all, and a question mark stands for one character. A null text matches a
    // null pattern but not "a".
    const MatchCase cases[] = {
        {"", "", 0, 1},      {"abc", "", 0, 0},    {"", "*", 0, 0},          {"ABC", "a*", 0, 1},
        {"ABC", "a*", 1, 0}, {"abc", "a?c", 0, 1}, {nullptr, nullptr, 0, 1}, {nullptr, "a", 0, 0},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(pwl_str_match(c.text, c.pattern, c.case_flag), c.expected)
            << (c.text ? c.text : "null") << " ~ " << (c.pattern ? c.pattern : "null");
}

TEST(PwlStringList, FontNamesOnceWithoutRegardToCase) {
    FoundLayer layer;
    PwlStringList* l = pwl_slist_create();
    EXPECT_EQ(pwl_font_name_collect("Arial", nullptr, 4, l), 1);
    // The name differs only in case, so it is dropped and the first spelling stays; the answer is
    // 1 all the same.
    EXPECT_EQ(pwl_font_name_collect("ARIAL", nullptr, 4, l), 1);
    EXPECT_EQ(pwl_font_name_collect("Courier", nullptr, 2, l), 1);
    EXPECT_EQ(Texts(l), "Arial,Courier");
    int32_t data = -1;
    pwl_slist_get_at(l, 1, &data);
    EXPECT_EQ(data, 1);  // device font
    pwl_slist_get_at(l, 0, &data);
    EXPECT_EQ(data, 0);
    pwl_slist_destroy(l);
}

// ---------------------------------------------------------------------------
// Rectangles.

PwlRect R(int top, int left, int bottom, int right) {
    // The order is top, left, bottom, right, unlike in pwl_rect_set. The casts are needed because
    // braces do not accept an int that is narrowed to 16 bits.
    return PwlRect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                   static_cast<int16_t>(right)};
}

TEST(PwlRects, ContainsAndEmpty) {
    // Top and left edges belong to the rectangle, bottom and right do not: with edges 0 and 10, 9
    // is inside and 10 is outside. Points are given as h, v, while rectangles start with the
    // vertical edge.
    struct Case {
        PwlRect r;
        int h, v, inside;
    } cases[] = {
        {R(0, 0, 10, 10), 0, 0, 1}, {R(0, 0, 10, 10), 5, 10, 0},  {R(0, 0, 10, 10), 10, 5, 0},
        {R(0, 0, 10, 10), 9, 9, 1}, {R(-5, -5, 0, 0), -1, -1, 1}, {R(0, 0, 10, 10), -1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pwl_rect_contains(&c.r, pwl_point_make(c.h, c.v)), c.inside) << c.h << "," << c.v;
    // One side without extent is enough to be empty, and so is a reversed one, such as bottom 5
    // above top 10.
    struct EmptyCase {
        PwlRect r;
        int empty;
    } empties[] = {{R(0, 5, 100, 5), 1},
                   {R(10, 0, 10, 5), 1},
                   {R(10, 0, 5, 5), 1},
                   {R(0, 0, 1, 1), 0},
                   {R(0, 6, 10, 5), 1}};
    for (const EmptyCase& c : empties) EXPECT_EQ(pwl_rect_is_empty(&c.r), c.empty);
}

TEST(PwlRects, IntersectOffsetSet) {
    PwlRect a = R(0, 0, 10, 10), b = R(10, 0, 20, 10), out = R(1, 1, 1, 1);
    // The rectangles only touch at row 10, so the answer is 0, yet the output is still written:
    // the larger of the tops and lefts, the smaller of the bottoms and rights, here top 10 and
    // bottom 10.
    EXPECT_EQ(pwl_rect_intersect(&out, &a, &b), 0);
    EXPECT_EQ(out.top, 10);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.bottom, 10);
    EXPECT_EQ(out.right, 10);
    PwlRect c = R(5, 5, 15, 15);
    EXPECT_EQ(pwl_rect_intersect(&out, &a, &c), 1);
    EXPECT_EQ(out.top, 5);
    EXPECT_EQ(out.right, 10);
    // The output may be null when only the answer is wanted; a null input is an error.
    EXPECT_EQ(pwl_rect_intersect(nullptr, &a, &c), 1);
    PwlRect n = R(-20, -20, -10, -10);
    EXPECT_EQ(pwl_rect_intersect(nullptr, &a, &n), 0);

    PwlRect w = R(32760, 0, 32767, 0);
    pwl_rect_offset(&w, 3, 10);
    // Offsets wrap in 16 bits without a report: 32760 + 10 = 32770, which becomes 32770 - 65536 =
    // -32766.
    EXPECT_EQ(w.top, -32766);
    EXPECT_EQ(w.left, 3);
    pwl_rect_set(&w, 1, 2, 3, 4);  // left, top, right, bottom
    EXPECT_EQ(w.top, 2);
    EXPECT_EQ(w.left, 1);
    EXPECT_EQ(w.bottom, 4);
    EXPECT_EQ(w.right, 3);
    pwl_rect_clear(&w);
    EXPECT_EQ(w.top | w.left | w.bottom | w.right, 0);
    EXPECT_EQ(pwl_point_h(pwl_point_make(-3, 7)), -3);
    EXPECT_EQ(pwl_point_v(pwl_point_make(-3, 7)), 7);
    // Read as one 32-bit number, a point has h in the high half and v in the low half.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(pwl_point_make(1, 2)), 0x00010002u);
}

TEST(PwlRects, NullRectanglesAreReported) {
    FoundLayer layer;
    PwlRect a = R(0, 0, 1, 1);
    // Null answers 0, the same as a rectangle that is not empty, so only the reported code tells
    // them apart.
    EXPECT_EQ(pwl_rect_is_empty(nullptr), 0);
    pwl_rect_offset(nullptr, 1, 1);
    EXPECT_EQ(pwl_rect_contains(nullptr, PwlPoint{}), 0);
    EXPECT_EQ(pwl_rect_intersect(&a, nullptr, &a), 0);
    pwl_rect_set(nullptr, 1, 2, 3, 4);
    pwl_rect_clear(nullptr);
    // Each routine has its own code, and the list is compared in order, so it must follow the
    // order of the calls above.
    EXPECT_EQ(FoundLayer::take(), (std::vector<int32_t>{60000, 60001, 60002, 60003, 60004, 60005}));
    // The failed intersection had this rectangle as its output too and must not have written to
    // it.
    EXPECT_EQ(a.bottom, 1);
}
}  // namespace
