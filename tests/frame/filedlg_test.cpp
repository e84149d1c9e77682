// The file dialogs' file types: filters from kinds, pattern lists and matching.
#include "frame/filedlg.h"

#include <gtest/gtest.h>

namespace {

FileKind TableThenWorkspace(int i) {
    return i == 0 ? 1 : 3;
}

TEST(FileFilters, KindRoutineGivesOneEntryPerDescription) {
    std::vector<FilterEntry> f = FilterBuild("Tables;Workspaces", TableThenWorkspace, 1);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].description, "Tables (*.tab)");
    EXPECT_EQ(f[0].patterns, "*.tab");
    EXPECT_EQ(f[1].description, "Workspaces (*.kws)");
    EXPECT_EQ(f[1].patterns, "*.kws");
    EXPECT_EQ(FilterBytes(f), std::string("Tables (*.tab)\0*.tab\0Workspaces (*.kws)\0*.kws\0\0", 47));
}

TEST(FileFilters, DescriptionAloneAddsAllFiles) {
    std::vector<FilterEntry> f = FilterBuild("Tables", nullptr, 1);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].patterns, "*.tab");
    EXPECT_EQ(f[1].description, "All Files");
    EXPECT_EQ(f[1].patterns, "*.*");
    // A kind without an extension.
    f = FilterBuild("Anything", nullptr, 0);
    EXPECT_EQ(f[0].patterns, "*.*");
    // Neither: only kind 36 has a filter.
    EXPECT_TRUE(FilterBuild(nullptr, nullptr, 1).empty());
}

TEST(FileFilters, PatternsAndStringsOfKinds) {
    EXPECT_EQ(FilterPatternsForKind(1), "*.TAB");
    EXPECT_EQ(FilterPatternsForKind(0), "*.*");
    EXPECT_EQ(FilterPatternsForKind(20), "*.xls");
    EXPECT_NE(FilterPatternsForKind(44).find("*.png"), std::string::npos);
    EXPECT_EQ(KindFilterString(1), 3311);
    EXPECT_EQ(KindFilterString(36), 0);
    EXPECT_EQ(KindFilterString(85), 3395);
    EXPECT_EQ(KindFilterString(86), 0);
}

TEST(FileFilters, MatchingIgnoresCase) {
    EXPECT_TRUE(FilterMatches("*.tab;*.kws", "PARCELS.TAB"));
    EXPECT_TRUE(FilterMatches("*.tab;*.kws", "start.Kws"));
    EXPECT_FALSE(FilterMatches("*.tab;*.kws", "parcels.dat"));
    EXPECT_TRUE(FilterMatches("*.*", "README"));
}

}  // namespace
