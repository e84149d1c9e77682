// Variable names of statement text found without regard to case, in their
// first 32 characters.
#include "mapwin/varref.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(VarRef, FindByNameIgnoringCaseAndPast32Characters) {
    VarListNode c{nullptr, {}}, b{&c, {}}, a{&b, {}};
    std::strcpy(a.name, "Alpha");
    std::strcpy(b.name, "beta");
    std::memcpy(c.name, "abcdefghijklmnopqrstuvwxyz012345", 32);  // 32 characters, no terminator
    std::int32_t i = -1;
    EXPECT_EQ(&b, VarListFind(&a, "BETA", &i));
    EXPECT_EQ(1, i);
    EXPECT_EQ(&c, VarListFind(&a, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345_and_more", &i));
    EXPECT_EQ(2, i);
    EXPECT_EQ(nullptr, VarListFind(&a, "gamma", &i));
    EXPECT_EQ(2, i);
    EXPECT_EQ(nullptr, VarListFind(nullptr, "x", &i));
    EXPECT_EQ(-1, i);
}

}  // namespace
