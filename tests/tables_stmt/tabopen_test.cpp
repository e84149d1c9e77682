// Opening tables from their definition files: the definition is read, the
// data file opened through its driver and checked against the definition.
#include "tables/tabopen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "tables/colindex.h"
#include "tables/indexfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tests/support/testsupport.h"
#include "tests/tables/tables_testutil.h"

namespace {

const char* kHeader = "!table\n!version 300\n!charset WindowsLatin1\n\n";

// An earlier file of the same name is replaced. The stream is a temporary, so the text is flushed
// and closed by the end of the statement, before the table is opened.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Opens nothing: it looks up a table that is already open by its alias. Null means that no such
// table is open, which the refusal tests rely on.
TableRec* Open(const char* alias) {
    TableRec* cursor = nullptr;
    TableRec* table = nullptr;
    return FindTableByName(alias, &cursor, &table) ? table : nullptr;
}

// Has to agree with kRoadsBody column by column in order, type and width, since the open compares
// the data file with the definition.
const std::vector<ColDef> kRoads = {
    {"Name", kColChar, 10, 0}, {"Width", kColDecimal, 8, 2}, {"Lanes", kColSmallInt, 2, 0}};
// There is no File clause, so the data file is found by the definition's own name: bad.tab leads
// to bad.dat. The heading must stay the exact first line, because two tests skip it by its length.
const char* kRoadsBody =
    "Definition Table\n  Type NATIVE Charset \"WindowsLatin1\"\n  Fields 3\n    Name Char (10) ;\n"
    "    Width Decimal (8, 2) ;\n    Lanes SmallInt ;\n";

}  // namespace

TEST(TabOpen, OpensAMatchingTableOnceUnderItsAlias) {
    std::string dir = OrvTestTempDir() + "/open1";
    FolderCreateTree(dir.c_str());
    MakeNativeDataFile(dir + "/roads.dat", kRoads);
    // The pointer moves 17 characters past the body's own heading, so the heading appears once and
    // the File clause falls between it and the Type clause.
    WriteText(dir + "/roads.tab", std::string(kHeader) + "Definition Table\n  File \"roads.dat\"\n" +
                                      (kRoadsBody + std::strlen("Definition Table\n")));
    QueuedErrors q;
    ASSERT_EQ(OpenTableDefinition({.path = (dir + "/roads.tab").c_str()}), 1) << OrvTestQueuedIds();
    TableRec* t = Open("roads");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(LastOpenedTable(), t);
    ASSERT_EQ(t->baseCount, 1);
    BaseTableRec* b = t->bases[0];
    EXPECT_EQ(b->columnCount, 3);
    EXPECT_EQ(b->file.driverType, kDriverNative);
    EXPECT_EQ(b->columns[1].decimals, 2);
    // The same file again under the same alias is the same table; under another it is refused.
    EXPECT_EQ(OpenTableDefinition({.path = (dir + "/roads.tab").c_str(), .alias = "Roads"}), 1);
    // Opened as "Roads" and found as "roads": the case of an alias does not matter, and the equal
    // pointer shows that no second record took its place.
    EXPECT_EQ(Open("roads"), t);
    EXPECT_EQ(OpenTableDefinition({.path = (dir + "/roads.tab").c_str(), .alias = "Other"}), 0);
    EXPECT_TRUE(ErrIsQueued(839)) << OrvTestQueuedIds();
    EXPECT_EQ(Open("Other"), nullptr);
    EXPECT_TRUE(CloseTableByName("roads", 0));
}

TEST(TabOpen, DataFileBesideTheDefinitionWhenTheNamedPathIsMissing) {
    std::string dir = OrvTestTempDir() + "/open2";
    FolderCreateTree(dir.c_str());
    MakeNativeDataFile(dir + "/streets_data.dat", kRoads);
    // The data file is called streets_data.dat, not streets.dat, so only the last part of the File
    // path can lead to it, not the definition's name.
    WriteText(dir + "/streets.tab", std::string(kHeader) +
                                        "Definition Table\n  File \"/no/such/folder/streets_data.dat\"\n" +
                                        (kRoadsBody + std::strlen("Definition Table\n")));
    QueuedErrors q;
    ASSERT_EQ(OpenTableDefinition({.path = (dir + "/streets.tab").c_str()}), 1) << OrvTestQueuedIds();
    ASSERT_NE(Open("streets"), nullptr);
    EXPECT_TRUE(CloseTableByName("streets", 0));
}

TEST(TabOpen, RefusesADataFileThatDisagreesWithTheDefinition) {
    struct Case {
        const char* what;
        // Empty means that no data file is made for the case.
        std::vector<ColDef> data;
        const char* body;
        // A message expected in addition to 505, or 0 where 505 alone is checked.
        MessageId id;
    };
    // The first two cases change the data file under a good definition, and the last two keep good
    // data under a faulty definition. The broken field list promises three fields and ends after
    // one.
    const Case cases[] = {
        {"one column fewer", {{"Name", kColChar, 10, 0}, {"Width", kColDecimal, 8, 2}}, kRoadsBody, 386},
        {"logical where the definition has a number",
         {{"Name", kColChar, 10, 0}, {"Width", kColLogical, 1, 0}, {"Lanes", kColSmallInt, 2, 0}},
         kRoadsBody,
         386},
        {"no data file", {}, kRoadsBody, 0},
        {"no columns defined", kRoads, "Definition Table\n  Type NATIVE\n", 7381},
        {"broken field list", kRoads, "Definition Table\n  Type NATIVE\n  Fields 3\n    Name Char (10) ;\n",
         0},
    };
    std::string dir = OrvTestTempDir() + "/open3";
    FolderCreateTree(dir.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file name. Without this, "no data file" would find the bad.dat
        // written by the case before it.
        std::remove((dir + "/bad.dat").c_str());
        if (!c.data.empty()) MakeNativeDataFile(dir + "/bad.dat", c.data);
        WriteText(dir + "/bad.tab", std::string(kHeader) + c.body);
        QueuedErrors q;
        EXPECT_EQ(OpenTableDefinition({.path = (dir + "/bad.tab").c_str()}), 0);
        EXPECT_TRUE(ErrIsQueued(505)) << OrvTestQueuedIds();
        if (c.id) {
            EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
        }
        EXPECT_EQ(Open("bad"), nullptr);
    }
    // The refused file is not held: a good data file in its place opens.
    MakeNativeDataFile(dir + "/bad.dat", kRoads);
    WriteText(dir + "/bad.tab", std::string(kHeader) + kRoadsBody);
    QueuedErrors q;
    ASSERT_EQ(OpenTableDefinition({.path = (dir + "/bad.tab").c_str()}), 1) << OrvTestQueuedIds();
    EXPECT_TRUE(CloseTableByName("bad", 0));
}

TEST(TabOpen, IndexClausesBindToTheIndexFileBesideTheDefinition) {
    std::string dir = OrvTestTempDir() + "/open4";
    FolderCreateTree(dir.c_str());
    MakeNativeDataFile(dir + "/towns.dat", kRoads);
    {
        // An index file with one tree of the Name column's keys (ten bytes).
        std::string path = dir + "/towns.ind";
        // An index file left by an earlier run could already hold a tree, and the new one would
        // then not get number 1. The file may be absent, so the result is ignored.
        std::remove(path.c_str());
        IndexFile index{};
        ASSERT_TRUE(IndexFileOpen(nullptr, path.c_str(), kIndexFileKind, 0, &index));
        ASSERT_TRUE(IndexFileOpenMode(&index, 2));
        int number = 0;
        // The key length is the width of Name, Char (10). The number handed back is what the
        // definition's "Index 1" refers to.
        ASSERT_TRUE(IndexTreeCreate(&index, 10, &number));
        ASSERT_EQ(number, 1);
        IndexFileClose(&index);
        IndexFileFree(&index);
    }
    struct Case {
        const char* index;
        bool opens;
    };
    // The file holds tree 1 only, so "Index 2" names a tree that does not exist and the whole
    // table is refused, not just the index.
    const Case cases[] = {{"Index 1 Unique", true}, {"Index 2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The clause goes between the column's type and its semicolon, giving "Name Char (10)
        // Index 1 Unique ;" in the first case.
        WriteText(dir + "/towns.tab", std::string(kHeader) +
                                          "Definition Table\n  Type NATIVE\n  Fields 3\n    Name Char (10) " +
                                          c.index + " ;\n    Width Decimal (8, 2) ;\n    Lanes SmallInt ;\n");
        QueuedErrors q;
        FrameBoxLogReset();
        ASSERT_EQ(OpenTableDefinition({.path = (dir + "/towns.tab").c_str()}), c.opens ? 1 : 0)
            << OrvTestQueuedIds();
        // The log was reset just before the open, so zero covers this case alone: even the refused
        // open reports through the error queue and not through a box.
        EXPECT_EQ(FrameBoxLog()->count, 0);
        if (!c.opens) {
            EXPECT_TRUE(ErrIsQueued(501)) << OrvTestQueuedIds();
            EXPECT_EQ(Open("towns"), nullptr);
            continue;
        }
        TableRec* t = Open("towns");
        ASSERT_NE(t, nullptr);
        // A reference into the open table's record, so it may be used only until the table is
        // closed below.
        const ColumnDesc& name = t->bases[0]->columns[0];
        ASSERT_NE(name.index, nullptr);
        EXPECT_EQ(name.index->number, 1);
        EXPECT_EQ(name.index->unique, 1);
        EXPECT_EQ(t->bases[0]->columns[1].index, nullptr);
        // Needed before the next case, which expects no table called towns; one left open here
        // would still be found.
        EXPECT_TRUE(CloseTableByName("towns", 0));
    }
}

// Asking for read-only in the open always wins. Otherwise an \IsReadOnly entry of "FALSE" in the
// metadata overrides the ReadOnly clause, and the clause stands when the metadata does not mention
// it.
TEST(TabOpen, ReadOnlyFromTheDefinitionTheMetadataAndTheOpen) {
    std::string dir = OrvTestTempDir() + "/open5";
    FolderCreateTree(dir.c_str());
    struct Case {
        const char* tail;
        int readOnlyOpen;
        // The stored flag is compared exactly: 255 for a read-only table, 0 for a writable one.
        int expected;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, 255},
        {"ReadOnly\n", 0, 255},
        {"ReadOnly\nbegin_metadata\n\"\\IsReadOnly\" = \"FALSE\"\nend_metadata\n", 0, 0},
        {"ReadOnly\nbegin_metadata\n\"\\IsReadOnly\" = \"FALSE\"\nend_metadata\n", 1, 255},
        {"ReadOnly\nbegin_metadata\n\"\\Author\" = \"me\"\nend_metadata\n", 0, 255},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tail) + (c.readOnlyOpen ? " (ReadOnly open)" : ""));
        // Gives ro0, ro1 and so on, so no case meets the files or the alias of another.
        std::string alias = "ro" + std::to_string(n++);
        MakeNativeDataFile(dir + "/" + alias + ".dat", kRoads);
        WriteText(dir + "/" + alias + ".tab", std::string(kHeader) + kRoadsBody + c.tail);
        QueuedErrors q;
        // The cast is required: narrowing an int variable to 16 bits inside braces does not
        // compile.
        ASSERT_EQ(OpenTableDefinition({.path = (dir + "/" + alias + ".tab").c_str(),
                                       .readOnly = static_cast<std::int16_t>(c.readOnlyOpen)}),
                  1)
            << OrvTestQueuedIds();
        TableRec* t = Open(alias.c_str());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->bases[0]->readOnly, c.expected);
        EXPECT_TRUE(CloseTableByName(alias.c_str(), 0));
    }
}
