/*
 * Checks metadata statements in three settings: definition files run through RunFileByHeader,
 * statement text run on an in-memory table, and a program that saves a table to disk and opens it
 * again. A definition run leaves its metadata tree in the caller's TableDefinitionContext, and the
 * test then frees it. MetaTable goes the other way: it hangs a tree it owns on a base table, so
 * that statements reach the tree by alias. Refusals are told apart by message number, so the error
 * display mode has to be 2 while a failing statement runs and is put back afterwards.
 */
#include "kestrel/metadata_stmt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "kestrel/filerun.h"
#include "kestrel/runstate.h"
#include "kestrel_test_util.h"
#include "tables/metadata.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"
#include "tests/support/tablefactory.h"
#include "tests/support/testsupport.h"

namespace {

// Runs a definition file's text the way opening a table runs it.
Flag16 RunDefinition(const std::string& name, const std::string& text, TableDefinitionContext* ctx) {
    std::string path = OrvTestTempDir() + "/" + name;
    // The stream is a temporary, so the text is flushed and closed at the end of this statement,
    // before the file is opened again below. Binary mode keeps the line ends as the test wrote
    // them.
    std::ofstream(path, std::ios::binary) << text;
    // Callers pass an uninitialised context. After the zeroing, a metadata tree or writable flag
    // seen by the test was set by this run.
    std::memset(ctx, 0, sizeof *ctx);
    ctx->active = 1;
    ctx->file = FileNewHandleChecked(path.c_str(), 0);
    // A file that cannot be opened gives the same 0 as a refused definition. The display mode is
    // not changed yet, so there is nothing to put back.
    if (!ctx->file) return 0;
    int mode = ErrGetDisplayMode();
    ErrSetDisplayMode(2);  // keep the reports for the test to read
    Flag16 ok = RunFileByHeader(nullptr, 0, ctx, 0);
    // Putting the mode back leaves the queued reports alone, so callers can still ask
    // OrvTestQueuedIds for them after the return.
    ErrSetDisplayMode(mode);
    FileClose(ctx->file);
    // From here ctx->file must not be used; the tests read just the metadata fields of the
    // context.
    FileRelease(ctx->file);
    return ok;
}

// Goes in front of each definition text, so that a test differs from the next only in what follows
// the header.
const char* kMetadataTableHeader = "!table\n!version 300\n!charset WindowsLatin1\n\n";

// A Print in a definition file is refused, as a later test shows, yet this run gives 1. So the
// text after end_metadata is not even read as a statement.
TEST(MetadataStatements, SectionOfADefinitionFileIsReadAndEndsTheFile) {
    PrintCapture cap;
    TableDefinitionContext ctx;
    std::string text = std::string(kMetadataTableHeader) +
                       "begin_metadata\n\"\\IsReadOnly\" = \"FALSE\"\n\"\\Author\" = \"me\"\nend_metadata\n"
                       "Print \"never\"\n";
    ErrClear();
    EXPECT_EQ(RunDefinition("meta.tab", text, &ctx), 1) << OrvTestQueuedIds();
    // The context holds the tree without its type. It outlives the run and belongs to the test,
    // which frees it at the end.
    auto* tree = static_cast<TableMetadataTree*>(ctx.metadataTree);
    ASSERT_NE(tree, nullptr);
    char value[64];
    // The key was written as \Author and is asked for as \author, so the lookup does not depend on
    // case.
    EXPECT_GT(MetadataGet(tree, "\\author", value, sizeof value), 0);
    EXPECT_STREQ(value, "me");
    EXPECT_EQ(ctx.metadataWritable, 1);
    EXPECT_TRUE(PrintCapture::Lines().empty());  // nothing after the section runs
    MetadataFree(tree);
}

// The section has no \IsReadOnly key, and the flag ends as 0. A definition is writable when its
// metadata says FALSE there, as in the test before, not by default.
TEST(MetadataStatements, ReadOnlyMetadataMakesTheDefinitionReadOnly) {
    TableDefinitionContext ctx;
    std::string text =
        std::string(kMetadataTableHeader) + "begin_metadata\n\"\\Author\" = \"me\"\nend_metadata\n";
    ErrClear();
    EXPECT_EQ(RunDefinition("ro.tab", text, &ctx), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ctx.metadataWritable, 0);
    MetadataFree(static_cast<TableMetadataTree*>(ctx.metadataTree));
}

TEST(MetadataStatements, DefinitionFilesRunOnlyDefinitionStatements) {
    // Statements a definition file may not hold, including other forms of the
    // words it may begin with: each is reported and not run.
    const char* injected[] = {
        "Print \"injected\"",
        "Create Table Injected (A Char(4)) File \"injected.tab\"",
        "Open Window Message",
        "Drop Table Somewhere",
        "Kill \"victim.txt\"",
        "Run Program \"victim.txt\"",
        "Open File \"victim.txt\" For Output As #1",
        "Save Workspace As \"injected.tab\"",
    };
    // Kill, Run Program and Open For Output all name this file. Its one word is read back after
    // each statement.
    std::ofstream("victim.txt") << "kept";
    for (const char* statement : injected) {
        PrintCapture cap;
        TableDefinitionContext ctx;
        std::string text = std::string(kMetadataTableHeader) + statement + "\n";
        ErrClear();
        EXPECT_EQ(RunDefinition("bad.tab", text, &ctx), 0) << statement;
        EXPECT_TRUE(PrintCapture::Lines().empty()) << statement;
        // The number is searched for in the list, since a refused definition may queue other
        // reports beside it.
        EXPECT_NE(OrvTestQueuedIds().find("7364"), std::string::npos)
            << statement << ": " << OrvTestQueuedIds();
        EXPECT_FALSE(std::ifstream("injected.tab").good()) << statement;
        std::string kept;
        // If the file had been deleted or emptied, nothing would be read, kept would stay empty
        // and the comparison would fail.
        std::ifstream("victim.txt") >> kept;
        EXPECT_EQ(kept, "kept") << statement;
    }
}

TEST(MetadataStatements, WrongWordsAreReported) {
    const struct {
        const char* text;
        // Window is not a word that can follow Metadata, which gives 1997. The second text is well
        // formed, but 99 names no open traversal, which gives 1995.
        const char* id;
    } cases[] = {{"Metadata Window", "1997"}, {"Metadata Traverse 99 Destroy", "1995"}};
    for (const auto& c : cases) {
        ErrClear();
        ErrSetDisplayMode(2);
        EXPECT_EQ(RunStatements(c.text, 0, 0, nullptr), 0) << c.text;
        EXPECT_NE(OrvTestQueuedIds().find(c.id), std::string::npos) << c.text;
        ErrSetDisplayMode(1);
    }
}

}  // namespace

namespace {

// A one-column table in memory, open under the given alias as long as this object lives. Its base
// record points at a metadata tree that this struct owns, so a test can fill the tree directly and
// let statements read it.
struct MetaTable {
    TableRec* table = nullptr;
    // Made before the constructor body runs, which then has only to attach it to the base record.
    TableMetadataTree* tree = MetadataNew();
    explicit MetaTable(const char* alias) {
        const char* names[] = {"Name"};
        const int types[] = {1};
        const int widths[] = {10};
        table = MinTableOpen(alias, 1, names, types, widths);
        BaseTableRec* base = MinTableBase(table);
        base->metadata = tree;
        table->live = 1;
    }
    ~MetaTable() {
        // Detaching the tree first keeps it out of the closing of the table, so it is freed once,
        // by the call below.
        MinTableBase(table)->metadata = nullptr;
        MinTableClose(table);
        MetadataFree(tree);
    }
};

// Three keys are set and Next runs four times. The hierarchical walk gives a child before its
// parent, so \A\B=2 comes ahead of \A=1. The fourth Next is past the end: it still succeeds and
// stores two empty strings, which print as a bare equals sign.
TEST(MetadataStatements, TraversalWalksEveryKeyOnceThenGivesEmptyStrings) {
    MetaTable t("MetaWalk");
    MetadataSet(t.tree, "\\IsReadOnly", "FALSE");
    MetadataSet(t.tree, "\\A", "1");
    MetadataSet(t.tree, "\\A\\B", "2");
    PrintCapture cap;
    ErrClear();
    const char* text =
        "Dim id As Integer, k As String, v As String\n"
        "Metadata Table MetaWalk SetTraverse \"\\\" Hierarchical Into ID id\n"
        "Metadata Traverse id Next Into Key k Into Value v\nPrint k + \"=\" + v\n"
        "Metadata Traverse id Next Into Key k Into Value v\nPrint k + \"=\" + v\n"
        "Metadata Traverse id Next Into Key k Into Value v\nPrint k + \"=\" + v\n"
        "Metadata Traverse id Next Into Key k Into Value v\nPrint k + \"=\" + v\n"
        "Metadata Traverse id Destroy\n";
    EXPECT_EQ(RunStatements(text, 0, 0, nullptr), 1) << OrvTestQueuedIds();
    const std::vector<std::string> expected = {"\\IsReadOnly=FALSE", "\\A\\B=2", "\\A=1", "="};
    EXPECT_EQ(PrintCapture::Lines(), expected);
    EXPECT_EQ(MetadataTraversalCount(), 0);
    ErrSetDisplayMode(2);
    // The variable id outlives the first run and still holds the number of the destroyed
    // traversal, so Next is refused with 1995.
    EXPECT_EQ(RunStatements("Metadata Traverse id Next Into Key k Into Value v", 0, 0, nullptr), 0);
    EXPECT_NE(OrvTestQueuedIds().find("1995"), std::string::npos);
    ErrSetDisplayMode(1);
}

TEST(MetadataStatements, SetKeyThatCannotBeSavedFailsAndLongKeysAreRefused) {
    MetaTable t("MetaSet");
    ErrSetDisplayMode(2);
    ErrClear();
    // An in-memory table has no definition file to save into.
    EXPECT_EQ(RunStatements("Metadata Table MetaSet SetKey \"\\K\" To \"v\"", 0, 0, nullptr), 0);
    EXPECT_FALSE(OrvTestQueuedIds().empty());
    // The backslash and 241 letters make a key of 242 characters, which is refused with 1993.
    std::string longKey = "\\" + std::string(241, 'k');
    std::string text = "Metadata Table MetaSet SetKey \"" + longKey + "\" To \"v\"";
    EXPECT_EQ(RunStatements(text.c_str(), 0, 0, nullptr), 0);
    EXPECT_NE(OrvTestQueuedIds().find("1993"), std::string::npos);
    EXPECT_EQ(RunStatements("Metadata Table NoSuchTable SetKey \"\\K\" To \"v\"", 0, 0, nullptr), 0);
    EXPECT_NE(OrvTestQueuedIds().find("311"), std::string::npos);
    ErrSetDisplayMode(1);
}

}  // namespace

namespace {

// Keys set on a table are written to its definition file and read back when
// it opens again, and the table stays editable as its metadata says.
TEST(MetadataStatements, KeysComeBackAfterCloseAndOpen) {
    QueuedErrors errors;
    std::string dir = OrvTestFolder("metadata_round_trip");
    // Removes the files of an earlier run, with the extension in both cases because some file
    // systems tell them apart, so that Create Table starts afresh.
    for (const char* ext : {".tab", ".dat", ".TAB", ".DAT"}) std::remove((dir + "/kept" + ext).c_str());
    PrintCapture print;
    // The table is opened three times in one program. The first Print shows that a key set before
    // Close is read back from disk. The second shows that a key added after reopening joins the
    // first and does not replace it. The last Insert and Commit show that saving metadata left the
    // table editable.
    const std::string program = "Create Table Kept (Name Char(20)) File \"" + dir +
                                "/kept\"\n"
                                "Insert Into Kept Values (\"a\")\n"
                                "Commit Table Kept\n"
                                "Metadata Table Kept SetKey \"\\Owner\\Name\" To \"Ann\"\n"
                                "Close Table Kept\n"
                                "Open Table \"" +
                                dir +
                                "/kept\"\n"
                                "Print GetMetadata$(Kept, \"\\Owner\\Name\")\n"
                                "Metadata Table Kept SetKey \"\\Owner\\Town\" To \"Alby\"\n"
                                "Close Table Kept\n"
                                "Open Table \"" +
                                dir +
                                "/kept\"\n"
                                "Print GetMetadata$(Kept, \"\\Owner\\Name\") + \"/\" + GetMetadata$(Kept, "
                                "\"\\Owner\\Town\")\n"
                                "Insert Into Kept Values (\"b\")\n"
                                "Commit Table Kept\n"
                                "Print TableInfo(Kept, 8)\n"
                                "Close Table Kept\n";
    ASSERT_EQ(RunStatements(program.c_str(), 0, 0, nullptr), 1) << OrvTestQueuedIds();
    ASSERT_EQ(PrintCapture::Lines().size(), 3u);
    EXPECT_EQ(PrintCapture::Lines()[0], "Ann");
    EXPECT_EQ(PrintCapture::Lines()[1], "Ann/Alby");
    // Row a from the first opening and row b from the last make 2.
    EXPECT_EQ(PrintCapture::Lines()[2], "2");
}

}  // namespace
