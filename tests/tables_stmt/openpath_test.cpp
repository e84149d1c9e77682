// Resolving a table's path and alias before an open, and what a closing table
// lets go of.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "geometry/idset.h"
#include "tables/edittarget.h"
#include "tables/hooks.h"
#include "tables/observe.h"
#include "tables/opentables.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"
#include "tests/support/tablefactory.h"
#include "tests/support/testsupport.h"
#include "tests/tables/tables_testutil.h"
#include "values/value.h"

namespace {

// The table has a single string column 10 wide, and the tests check the result for null before
// using it. Whoever opens it also closes it, through MinTableClose or CloseTableByName, so that
// its alias is free again for the next test.
TableRec* OneColumnTable(const char* alias) {
    const char* names[] = {"Name"};
    const int types[] = {kValString};
    const int widths[] = {10};
    return MinTableOpen(alias, 1, names, types, widths);
}

TEST(OpenPath, APathWithoutExtensionTakesTheFirstTableKindThatExists) {
    std::string dir = OrvTestTempDir() + "/resolve1";
    FolderCreateTree(dir.c_str());
    // A lakes.tab left by an earlier run would make the first resolve add the extension, so it has
    // to go before the "nothing exists" case.
    std::remove((dir + "/lakes.tab").c_str());
    QueuedErrors q;
    TablePathResolution where;
    // Nothing exists: the path stays as it is and the alias comes from the name.
    ASSERT_TRUE(ResolveTablePathAndAlias((dir + "/lakes").c_str(), "", 0, &where));
    EXPECT_EQ(std::string(where.path), dir + "/lakes");
    EXPECT_STREQ(where.alias, "lakes");
    // Both calls get the same path without an extension, so this file is what turns the result
    // from ".../lakes" into ".../lakes.tab".
    std::ofstream(dir + "/lakes.tab") << "!table\n";
    ASSERT_TRUE(ResolveTablePathAndAlias((dir + "/lakes").c_str(), "", 0, &where));
    EXPECT_EQ(std::string(where.path), dir + "/lakes.tab");
    EXPECT_EQ(where.alreadyOpen, 0);
}

TEST(OpenPath, TakenAliasesAreRefusedOrNumbered) {
    QueuedErrors q;
    TableRec* t = OneColumnTable("lakes");
    ASSERT_NE(t, nullptr);
    // The alias derived from this path, "lakes", collides with the table just opened. With no
    // alias requested the collision is settled by numbering, giving "lakes_2" and no queued error.
    std::string path = OrvTestTempDir() + "/resolve2/lakes.tab";
    TablePathResolution where;
    ASSERT_TRUE(ResolveTablePathAndAlias(path.c_str(), "", 0, &where));
    EXPECT_STREQ(where.alias, "lakes_2");
    EXPECT_EQ(ErrCount(), 0);
    // An alias asked for by name is refused when the third argument is 0. "Lakes" clashes with
    // "lakes", so the comparison ignores case.
    EXPECT_FALSE(ResolveTablePathAndAlias(path.c_str(), "Lakes", 0, &where));
    EXPECT_TRUE(ErrIsQueued(362)) << OrvTestQueuedIds();
    ErrClear();
    // "Selection" is turned down with an error of its own, 3043, although this test opened no
    // table under that name.
    EXPECT_FALSE(ResolveTablePathAndAlias(path.c_str(), "Selection", 0, &where));
    EXPECT_TRUE(ErrIsQueued(3043)) << OrvTestQueuedIds();
    ErrClear();
    // With the third argument 1 the requested alias is numbered instead of refused, and it keeps
    // the caller's capitals: "Lakes" becomes "Lakes_2".
    ASSERT_TRUE(ResolveTablePathAndAlias(path.c_str(), "Lakes", 1, &where));
    EXPECT_STREQ(where.alias, "Lakes_2");
    MinTableClose(t);
}

// The hooks and the observer are plain function pointers made from lambdas without captures, so
// they need a static place to count in. The nesting starts at -1 to tell "not notified" from a
// notification at nesting 0.
struct ForgetLog {
    static ForgetLog& Get() {
        static ForgetLog log;
        return log;
    }
    int notified = 0;
    int lastCode = 0;
    int selection = 0;
    int baseCleared = 0;
    int nesting = -1;
};

TEST(OpenPath, AClosingTableLetsGoOfItsReferences) {
    QueuedErrors q;
    // The current hooks are copied first, so the two replaced below can be put back and the others
    // go on working during the close.
    const TablesHooks saved = *TablesGetHooks();
    TablesHooks hooks = saved;
    hooks.selectionForget = [](TableRec*) { ++ForgetLog::Get().selection; };
    hooks.clearSelectionOf = [](BaseTableRec*) { ++ForgetLog::Get().baseCleared; };
    TablesSetHooks(&hooks);
    static const TableObserverOps kGoing = {.tableGoing = [](void*, TableRec*, int code) {
        ++ForgetLog::Get().notified;
        ForgetLog::Get().lastCode = code;
        // The nesting is read inside the notification, where it is 1; after the close the test
        // expects it back at 0.
        ForgetLog::Get().nesting = TableForgetNesting();
    }};
    ScopedTableObserver going(&kGoing);
    ForgetLog::Get() = ForgetLog{};
    TableRec* t = OneColumnTable("ponds");
    ASSERT_NE(t, nullptr);
    // The table is the editing target when it closes.
    ASSERT_GT(t->baseCount, 0);
    // Row 1 makes the table the editing target. The id set can be freed straight after the call,
    // and the target is still set without it.
    IdSet ids = nullptr;
    ASSERT_TRUE(IdSetCreate(&ids) && IdSetAdd(&ids, 1));
    ASSERT_TRUE(TargetAddRows(t->bases[0], &ids));
    FreeHandle(&ids);
    ASSERT_TRUE(TargetIsSet());
    ASSERT_TRUE(CloseTableByName("ponds", 0));
    TablesSetHooks(&saved);
    EXPECT_EQ(ForgetLog::Get().notified, 1);
    EXPECT_EQ(ForgetLog::Get().lastCode, 2);
    EXPECT_EQ(ForgetLog::Get().nesting, 1);
    EXPECT_EQ(ForgetLog::Get().selection, 1);
    EXPECT_EQ(ForgetLog::Get().baseCleared, 1);
    EXPECT_FALSE(TargetIsSet());
    EXPECT_EQ(TableForgetNesting(), 0);
}

TEST(OpenPath, OnlyFilesWithColumnsARewriteLosesAreConfirmed) {
    QueuedErrors q;
    TableRec* t = OneColumnTable("wells");
    ASSERT_NE(t, nullptr);
    // Rows held in memory carry every column over.
    EXPECT_EQ(ConfirmTableWrite("wells", 505, 0), 1);
    // No table named "nowhere" was opened here, and the answer is still 1.
    EXPECT_EQ(ConfirmTableWriteNoAccess("nowhere", 505), 1);
    MinTableClose(t);
}

TEST(OpenPath, ASeamlessTableWithoutItsMemberListOpensAsAnOrdinaryTable) {
    std::string dir = OrvTestTempDir() + "/seamless";
    FolderCreateTree(dir.c_str());
    ASSERT_NO_FATAL_FAILURE(MakeNativeDataFile(dir + "/sheets.dat", {{"Tab", kColChar, 40, 0}}));
    // The metadata calls the table seamless, but its one column is Tab. The field matches the data
    // file made above, so nothing else stands in the way of opening it.
    std::ofstream(dir + "/sheets.tab")
        << "!table\n!version 450\n!charset WindowsLatin1\n\nDefinition Table\n"
           "  Type NATIVE Charset \"WindowsLatin1\"\n  Fields 1\n    Tab Char (40) ;\n"
           "begin_metadata\n\"\\IsSeamless\" = \"TRUE\"\nend_metadata\n";
    QueuedErrors q;
    OpenTableDefinition({.path = (dir + "/sheets.tab").c_str()});
    // Error 1331 is queued and the table is open all the same, with the ordinary class. That is
    // why the result is judged by the queue and by finding the table.
    EXPECT_TRUE(ErrIsQueued(1331)) << OrvTestQueuedIds();
    TableRec* t = nullptr;
    ASSERT_TRUE(FindTableByName("sheets", nullptr, &t));
    EXPECT_EQ(t->tableClass, kClassOrdinary);
    EXPECT_TRUE(CloseTableByName("sheets", 0));
}

}  // namespace
