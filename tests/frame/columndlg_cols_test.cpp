// The column list dialog installed for the table engine: the columns of a
// description come back changed, a short text column shows as text, and
// without the dialog the engine takes the columns as they are.
#include <gtest/gtest.h>

#include <cstdio>

#include "dialogs/columndlg.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

// In columndlg_test.cpp.
bool ColumnListTestBegin();
void ColumnListTestEnd();
void ColumnListTestRename(const char* name);

TEST(ColumnListInstalled, AnswersForTheTableEngine) {
    ASSERT_TRUE(ColumnListTestBegin());
    ColumnDesc* columns = ColumnDescsAlloc(2);
    ASSERT_NE(columns, nullptr);
    std::snprintf(columns[0].name, sizeof columns[0].name, "Code");
    columns[0].cell.type = kColChar25;
    std::snprintf(columns[1].name, sizeof columns[1].name, "Count");
    columns[1].cell.type = kColInteger;
    ColumnListDialogInstall(1);
    ColumnListTestRename("Place");
    EXPECT_EQ(TableColumnListBuild(columns, 2), 1);
    EXPECT_STREQ(columns[0].name, "Place");
    EXPECT_EQ(columns[0].cell.type, kColChar);
    EXPECT_EQ(columns[0].width, 25);
    EXPECT_STREQ(columns[1].name, "Count");
    EXPECT_EQ(columns[1].cell.type, kColInteger);
    ColumnListDialogInstall(0);
    ColumnListTestRename(nullptr);
    EXPECT_EQ(TableColumnListBuild(columns, 2), 1);
    EXPECT_STREQ(columns[0].name, "Place");
    ColumnDescsFree(columns, 2);
    ColumnListTestEnd();
}
