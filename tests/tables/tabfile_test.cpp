// Table definition files: the text the writer produces for each kind of
// table, the replace-by-rename save, and the old-format reader.
#include "tables/tabfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "tables/colindex.h"
#include "tables/metadata.h"
#include "tables/tabledef.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tests/support/faultvfs.h"
#include "tests/support/tablefactory.h"
#include "tests/support/testsupport.h"
#include "values/value.h"

namespace {

std::string Dir() {
    return OrvTestTempDir();
}

// Carriage returns are dropped, so expected text can be written with plain line feeds whatever
// line ending the writer uses. A file that cannot be opened reads as an empty string, so a
// definition that was never written shows up as a text mismatch, not as a crash.
std::string ReadText(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    // An int, so that a byte of 255 in the text stays distinct from EOF and does not cut the
    // reading short.
    int ch;
    while ((ch = std::fgetc(f)) != EOF)
        if (ch != '\r') out += static_cast<char>(ch);
    std::fclose(f);
    return out;
}

// Binary mode puts exactly the given bytes on disk. The assertion ends only this helper when the
// file cannot be made; the calling test runs on.
void WriteText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Matches whole lines only, leading spaces included. The line feed put before the text lets the
// first line match too, and the one after the wanted line rejects longer lines: "  Type QUERY" is
// not found in "  Type QUERY x". A last line without a line feed does not match.
bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// One column as a test spells it. The index field packs two facts: its size is the index number
// and its sign says whether the index is unique, so -1 means unique index 1 and 2 means plain
// index 2.
struct Col {
    const char* name;
    int type, width, decimals;
    int index;  // 0 none; negative: unique
    int readOnly;
};

// A base record over a definition file and a data file in the test folder.
struct Table {
    BaseTableRec* b = BaseTableMinNew("Roads");
    std::string defPath;
    // Removes any definition left by an earlier test, so the text read later can only come from
    // this table or from the test itself. A null data name leaves the record without a data file
    // handle, as for query and Access tables. Tests adjust the record after construction, before
    // they call Written().
    Table(const std::string& defName, const char* dataName, int driver, const std::vector<Col>& cols,
          int version = 300) {
        defPath = Dir() + "/" + defName;
        std::remove(defPath.c_str());
        b->definition = FileNewHandleAny(defPath.c_str(), kFileKindAnyName);
        b->file.driverType = static_cast<std::uint8_t>(driver);
        // Sets up the driver's own settings first; tests that need a certain delimiter, titles
        // flag or shapefile flag overwrite them afterwards.
        DriverBlockInit(driver, &b->file.block);
        if (dataName) {
            std::string data = Dir() + "/" + dataName;
            b->file.data = FileNewHandleAny(data.c_str(), kFileKindAnyName);
        }
        // All three versions start equal, which keeps the extra version lines out of the text
        // unless a test sets them apart.
        b->version = b->readEntireVersion = b->editVersion = version;
        b->columnCount = static_cast<int>(cols.size());
        b->columns = ColumnDescsAlloc(b->columnCount);
        for (std::size_t i = 0; i < cols.size(); ++i) {
            ColumnDesc& c = b->columns[i];
            StrCopyBounded(c.name, cols[i].name, sizeof c.name);
            c.cell.type = static_cast<std::uint8_t>(cols[i].type);
            c.width = static_cast<std::uint8_t>(cols[i].width);
            c.decimals = static_cast<std::uint8_t>(cols[i].decimals);
            c.readOnly = static_cast<std::int16_t>(cols[i].readOnly);
            // Only indexed columns get an index record. For "Name" with -1 the number becomes 1
            // and unique 1; for "Lanes" with 2 the number becomes 2 and unique 0.
            if (cols[i].index) {
                c.index = static_cast<IndexColumn*>(std::calloc(1, sizeof(IndexColumn)));
                c.index->number = cols[i].index < 0 ? -cols[i].index : cols[i].index;
                c.index->unique = cols[i].index < 0;
            }
        }
    }
    // The handle has room for the terminating zero as well. The table owns the text from here on,
    // and the destructor frees it.
    void Describe(const char* text) {
        void* p = nullptr;
        ASSERT_TRUE(AllocHandle(std::strlen(text) + 1, &b->description, &p));
        std::strcpy(static_cast<char*>(p), text);
    }
    // Everything hung on the base record goes before the record itself, since it is reached
    // through it. A metadata tree assigned by a test is freed here too, so such tests must not
    // free it themselves. The data handle is released only if one was made.
    ~Table() {
        if (b->metadata) MetadataFree(static_cast<TableMetadataTree*>(b->metadata));
        if (b->description) FreeHandle(&b->description);
        TableDefinitionExtrasDrop(b);
        if (b->file.data > 0) FileRelease(b->file.data);
        FileRelease(b->definition);
        BaseTableMinFree(b);
    }
    // A failed write is recorded but does not stop the test; the text returned is then whatever
    // stands at the definition path, or empty if nothing does.
    std::string Written() {
        EXPECT_TRUE(WriteTableDefinition(b, nullptr, nullptr));
        return ReadText(defPath);
    }
};

// Together the three columns cover the clauses of a field line: a width with a unique index, a
// width with decimals, and a plain index on a read-only column.
const std::vector<Col> kRoadCols = {{"Name", kColChar, 10, 0, -1, 0},
                                    {"Width", kColDecimal, 8, 2, 0, 0},
                                    {"Lanes", kColSmallInt, 2, 0, 2, 1}};

}  // namespace

// Compares the whole text, so order, indentation and blank line count. Quotes inside the
// description are doubled. There is no File line, because ROADS.dat differs from Roads.TAB only in
// case and extension.
TEST(TabWriter, NativeDefinitionText) {
    Table t("Roads.TAB", "ROADS.dat", kDriverNative, kRoadCols);
    t.Describe("Main \"A\" roads");
    std::string cs = CsName(SysCharset());
    EXPECT_EQ("!table\n!version 300\n!charset " + cs +
                  "\n\nDefinition Table\n"
                  "  Description \"Main \"\"A\"\" roads\"\n"
                  "  Type NATIVE Charset \"" +
                  cs +
                  "\"\n"
                  "  Fields 3\n"
                  "    Name Char (10) Index 1 Unique ;\n"
                  "    Width Decimal (8, 2) ;\n"
                  "    Lanes SmallInt Index 2 ReadOnly ;\n",
              t.Written());
}

// The read-entire line appears when that version differs from the table version, and the edit line
// when the edit version differs from the read-entire version, not from the table version. The last
// case shows it: with 450, 650, 650 the edit version is not 450, yet no edit line is written
// because 650 was already stated.
TEST(TabWriter, VersionLinesOnlyWhenTheyDiffer) {
    struct Case {
        int version, readEntire, edit;
        bool readEntireLine, editLine;
    } cases[] = {{300, 300, 300, false, false},
                 {300, 300, 650, false, true},
                 {300, 450, 650, true, true},
                 {450, 650, 650, true, false}};
    for (const Case& c : cases) {
        Table t("versions.TAB", "versions.DAT", kDriverNative, kRoadCols, c.version);
        // The constructor gave all three versions the same value, so the two others are set here,
        // before the write.
        t.b->readEntireVersion = c.readEntire;
        t.b->editVersion = c.edit;
        std::string text = t.Written();
        EXPECT_EQ(c.readEntireLine, HasLine(text, "!readentire_version " + std::to_string(c.readEntire)))
            << c.readEntire;
        EXPECT_EQ(c.editLine, HasLine(text, "!edit_version " + std::to_string(c.edit))) << c.edit;
        EXPECT_TRUE(HasLine(text, "!version " + std::to_string(c.version)));
    }
}

// The data file's name is left out when it can be derived from the definition's name: same folder
// and same base name, case ignored. The same base name in a subfolder still needs its line, with
// the path given relative to the definition's folder.
TEST(TabWriter, FileLineOnlyForAnotherName) {
    // The result is ignored, since the folder may be there from an earlier run.
    mkdir((Dir() + "/data").c_str(), 0700);
    struct Case {
        const char* data;
        const char* line;  // null: no File line
    } cases[] = {{"Parcels.DAT", nullptr},
                 {"PARCELS.dat", nullptr},
                 {"Parcel_Data.dat", "  File \"Parcel_Data.dat\""},
                 {"data/Parcels.DAT", "  File \"data/Parcels.DAT\""}};
    for (const Case& c : cases) {
        Table t("Parcels.TAB", c.data, kDriverNative, kRoadCols);
        std::string text = t.Written();
        if (c.line) {
            EXPECT_TRUE(HasLine(text, c.line)) << text;
        } else
            EXPECT_EQ(std::string::npos, text.find("File")) << text;
    }
}

// Each case pins the whole Type line. A comma delimiter is written as a quoted character, while a
// tab, a quote and a space are written as decimal codes of at least two digits: 09, 34 and 32. A
// quote inside quotes would be hard to tell from the closing one.
TEST(TabWriter, TypeClausesByDriver) {
    std::string cs = CsName(SysCharset());
    struct Case {
        int driver;
        unsigned char delimiter;
        int titles;
        const char* type;
    } cases[] = {
        {kDriverText, '\t', 0, "  Type ASCII Delimiter 09 Charset \"%s\""},
        {kDriverText, ',', 1, "  Type ASCII Delimiter \",\" Titles Charset \"%s\""},
        {kDriverText, '"', 0, "  Type ASCII Delimiter 34 Charset \"%s\""},
        {kDriverText, ' ', 0, "  Type ASCII Delimiter 32 Charset \"%s\""},
        {kDriverDbase, 0, 0, "  Type DBF Charset \"%s\""},
    };
    for (const Case& c : cases) {
        // The data file shares the definition's base name, so the later check that no File line
        // appears holds for both drivers.
        Table t("kinds.TAB", c.driver == kDriverDbase ? "kinds.DBF" : "kinds.TXT", c.driver, kRoadCols);
        if (c.driver == kDriverText) {
            t.b->file.block.text.delimiter = c.delimiter;
            t.b->file.block.text.titles = static_cast<std::uint8_t>(c.titles);
        }
        char expected[200];
        // The case's type text serves as the format, so each one must hold exactly one %s, which
        // takes the character set name.
        std::snprintf(expected, sizeof expected, c.type, cs.c_str());
        std::string text = t.Written();
        EXPECT_TRUE(HasLine(text, expected)) << text;
        EXPECT_EQ(std::string::npos, text.find("File")) << text;
    }
    {
        Table t("shape.TAB", "shape.DBF", kDriverDbase, kRoadCols);
        // The driver stays dBase; this flag alone turns the type word from DBF into SHAPEFILE.
        t.b->file.block.dbf.shapefile = 1;
        EXPECT_TRUE(HasLine(t.Written(), "  Type SHAPEFILE Charset \"" + cs + "\""));
    }
    {
        Table t("sheet.TAB", "sheet.XLS", kDriverExcel, kRoadCols);
        // Sheet settings live in the extras attached to the table, which the destructor drops. The
        // whole-line match also shows that a spreadsheet's Type line carries no character set.
        TableDefinitionExtras* x = TableDefinitionExtrasFor(t.b, 1);
        x->sheetTitles = 1;
        StrCopyBounded(x->sheetRange, "A1:C20", sizeof x->sheetRange);
        EXPECT_TRUE(HasLine(t.Written(), "  Type XLS Titles Range \"A1:C20\""));
    }
    {
        Table t("access.TAB", nullptr, kDriverAccess, kRoadCols);
        TableDefinitionExtras* x = TableDefinitionExtrasFor(t.b, 1);
        StrCopyBounded(x->accessTable, "Land \"Parcels\"", sizeof x->accessTable);
        // There is no data handle here, so the File line comes from this path. It is given in full
        // but written as plain land.mdb, because the database lies in the definition's own folder.
        StrCopyBounded(x->dataFile, (Dir() + "/land.mdb").c_str(), sizeof x->dataFile);
        std::string text = t.Written();
        EXPECT_TRUE(HasLine(text, "  File \"land.mdb\"")) << text;
        EXPECT_TRUE(HasLine(text, "  Type ACCESS Table \"Land \"\"Parcels\"\"\" Charset \"" + cs + "\""))
            << text;
    }
    {
        Table t("linked.TAB", "linked.DAT", kDriverNative, kRoadCols);
        // The linked flag outranks the driver: the table is still native, but its type is written
        // as LINKED.
        t.b->linked = 1;
        EXPECT_TRUE(HasLine(t.Written(), "  Type LINKED Charset \"" + cs + "\""));
    }
}

TEST(TabWriter, ReadOnlyLineBeforeMetadataOnlyUpToVersion300) {
    for (int version : {300, 450}) {
        Table t("meta.TAB", "meta.DAT", kDriverNative, kRoadCols, version);
        TableMetadataTree* tree = MetadataNew();
        ASSERT_TRUE(MetadataSet(tree, "\\Author", "Survey"));
        t.b->metadata = tree;
        std::string text = t.Written();
        std::size_t begin = text.find("begin_metadata\n");
        ASSERT_NE(std::string::npos, begin) << text;
        EXPECT_NE(std::string::npos, text.find("end_metadata\n"));
        EXPECT_NE(std::string::npos, text.find("Author"));
        // "ReadOnly\n" is nine characters, so this looks at exactly the line before the section.
        // The read-only column cannot be mistaken for it, as its line ends in "ReadOnly ;". The
        // header lines ensure that more than nine characters come first.
        bool readOnly = text.compare(begin - 9, 9, "ReadOnly\n") == 0;
        EXPECT_EQ(version == 300, readOnly) << text;
    }
    // An empty tree writes no section.
    Table t("nometa.TAB", "nometa.DAT", kDriverNative, kRoadCols);
    // The tree exists but holds no key. Searching for "metadata" catches both the begin and the
    // end marker.
    t.b->metadata = MetadataNew();
    EXPECT_EQ(std::string::npos, t.Written().find("metadata"));
}

// A query definition first opens its source tables, then defines itself with neither a character
// set nor a field list. Paths are quoted, with inner quotes doubled; aliases stand bare, which is
// why their content has to be checked before writing.
TEST(TabWriter, QueryTableOpensItsSourcesFirst) {
    Table t("q.TAB", nullptr, kDriverQuery, {});
    TableDefinitionExtras* x = TableDefinitionExtrasFor(t.b, 1);
    x->sourceCount = 2;
    StrCopyBounded(x->sourcePaths[0], "/maps/Cities.TAB", kPathSize);
    StrCopyBounded(x->sourceAliases[0], "Cities", 32);
    StrCopyBounded(x->sourcePaths[1], "/maps/Odd\"Name.TAB", kPathSize);
    StrCopyBounded(x->sourceAliases[1], "OddName", 32);
    EXPECT_EQ(
        "!table\n!version 300\n"
        "Open Table \"/maps/Cities.TAB\" as Cities Interactive\n"
        "Open Table \"/maps/Odd\"\"Name.TAB\" as OddName Interactive\n"
        "\nDefinition Table\n  Type QUERY\n",
        t.Written());
    // An alias that would change the statement is never written.
    std::string before = ReadText(t.defPath);
    // Written bare, the line feed in this alias would start a second statement. The writer must
    // refuse with 7360 and leave the earlier file as it was.
    StrCopyBounded(x->sourceAliases[1], "x Interactive\nClose All", 32);
    ErrClear();
    EXPECT_FALSE(WriteTableDefinition(t.b, nullptr, nullptr));
    EXPECT_TRUE(ErrIsQueued(7360));
    ErrClear();
    EXPECT_EQ(before, ReadText(t.defPath));
}

// Kinds of table with no written form are refused with 7360, a column type with no written form
// with 7363. In both cases the refusal must come before the existing file is touched.
TEST(TabWriter, UnwritableKindsLeaveTheOldFile) {
    for (int driver : {kDriverNone, kDriverNoRows, kDriverServer, kDriverMemory}) {
        Table t("keep.TAB", nullptr, driver, kRoadCols);
        // The constructor removed the definition, so the old text has to be put in place after it.
        // Clearing the error queue next ties the message to this write alone.
        WriteText(t.defPath, "old text\n");
        ErrClear();
        EXPECT_FALSE(WriteTableDefinition(t.b, nullptr, nullptr)) << driver;
        EXPECT_TRUE(ErrIsQueued(7360)) << driver;
        ErrClear();
        EXPECT_EQ("old text\n", ReadText(t.defPath)) << driver;
    }
    // A column whose type has no text.
    Table t("keep.TAB", "keep.DAT", kDriverNative, {{"Obj", kColChar25, 0, 0, 0, 0}});
    WriteText(t.defPath, "old text\n");
    ErrClear();
    EXPECT_FALSE(WriteTableDefinition(t.b, nullptr, nullptr));
    EXPECT_TRUE(ErrIsQueued(7363));
    ErrClear();
    EXPECT_EQ("old text\n", ReadText(t.defPath));
}

TEST(TabWriter, FailedWriteLeavesTheOldFile) {
    Table t("blocked.TAB", "blocked.DAT", kDriverNative, kRoadCols);
    WriteText(t.defPath, "old text\n");
    // The new file cannot be made beside the old one.
    std::string blocker = t.defPath + "~new";
    // A folder takes the name the writer needs for its new file. The file put inside keeps it from
    // being removed as an empty folder would be.
    mkdir(blocker.c_str(), 0700);
    WriteText(blocker + "/inside", "x");
    ErrClear();
    EXPECT_FALSE(WriteTableDefinition(t.b, nullptr, nullptr));
    EXPECT_TRUE(ErrIsQueued(7361));
    ErrClear();
    EXPECT_EQ("old text\n", ReadText(t.defPath));
    // The inner file has to go first, because rmdir removes only empty folders.
    std::remove((blocker + "/inside").c_str());
    rmdir(blocker.c_str());
    // Once it can, the file is replaced and nothing is left beside it.
    EXPECT_TRUE(WriteTableDefinition(t.b, nullptr, nullptr));
    EXPECT_TRUE(HasLine(ReadText(t.defPath), "Definition Table"));
    struct stat st {};
    // A failing stat means nothing has that name any more: the new file was moved over the old
    // one, not copied.
    EXPECT_NE(0, stat(blocker.c_str(), &st));
}

// Every write of a definition save, failed in each way in turn: the file read
// back is the old one or the new one, a failure is reported, and nothing is
// left beside it.
TEST(TabWriter, SaveUnderWriteFaultsLeavesOldOrNew) {
    static std::vector<std::string> names;
    std::vector<Col> cols;
    // All names are built before any pointer to them is taken. The vector moves its strings as it
    // grows, and a pointer to a short string held inside the string object would then be left
    // dangling. The 150 column lines come to about 5,000 characters of text.
    for (int i = 0; i < 150; ++i) names.push_back("Column_number_" + std::to_string(i));
    for (int i = 0; i < 150; ++i) cols.push_back({names[i].c_str(), kColChar, 20, 0, 0, 0});
    Table t("faults.TAB", "faults.DAT", kDriverNative, cols);
    const std::string old = "!table\nold text\n";
    WriteText(t.defPath, old);
    int points = 0;
    {
        // A run without a fault counts the writes of one save, and its result is the new text to
        // compare with. The count is copied out before the scope ends.
        FaultVfsScope count(WriteFault::None, 0);
        ASSERT_TRUE(WriteTableDefinition(t.b, nullptr, nullptr));
        points = count.Writes();
    }
    const std::string fresh = ReadText(t.defPath);
    ASSERT_TRUE(HasLine(fresh, "Definition Table"));
    // Write-back joins neighbouring blocks, so the new file may reach the disk
    // in one write; every fault mode still meets each write there is.
    ASSERT_GE(points, 1);
    RecordProperty("write_points", points);
    for (WriteFault fault : {WriteFault::Eio, WriteFault::Enospc, WriteFault::Short, WriteFault::Stop}) {
        // Fault positions count from 1, so with three writes each fault would be tried at writes
        // 1, 2 and 3.
        for (int at = 1; at <= points; ++at) {
            SCOPED_TRACE(FaultCaseName(fault, at));
            // Put back for every case, since a save that succeeded in the case before has replaced
            // it.
            WriteText(t.defPath, old);
            ErrClear();
            Flag16 ok = 0;
            {
                // The scope covers only the save, so reading the file back and checking for
                // leftovers run without faults.
                FaultVfsScope scope(fault, at);
                ok = WriteTableDefinition(t.b, nullptr, nullptr);
            }
            std::string now = ReadText(t.defPath);
            // The result must agree with the file: success goes with the complete new text and
            // failure with the complete old text. This catches a half-written file, and also a
            // save that reports the wrong outcome.
            EXPECT_EQ(now, ok ? fresh : old);
            if (!ok) {
                EXPECT_TRUE(ErrIsQueued(7361)) << OrvTestQueuedIds();
            }
            struct stat st {};
            EXPECT_NE(0, stat((t.defPath + "~new").c_str(), &st));
            ErrClear();
        }
    }
}

namespace {

// Runs the old-format reader over a file, after its two header lines.
Flag16 ReadLegacy(const std::string& path, BaseTableRec* b, TableDefinitionContext* ctx) {
    FileHandle h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
    EXPECT_GT(FileOpenStream(h, kFileAccessRead, nullptr), 0);
    char line[300];
    // The reader expects to start after "!table" and the version line, so both are consumed here.
    FileStreamReadLine(line, sizeof line, h);
    FileStreamReadLine(line, sizeof line, h);
    // Callers pass a zeroed context and get their results in it. What the reader stores there or
    // in the table, such as the description, the data file name or the metadata tree, is theirs to
    // free.
    ctx->table = b;
    Flag16 ok = ReadLegacyTableHeader(ctx, h);
    FileClose(h);
    FileRelease(h);
    return ok;
}

}  // namespace

// At version 100 the writer uses the old layout: keywords with colons, no semicolons, no character
// set line in the header, and a fixed ANSI in the format line. The read-only mark of Lanes is not
// written at all. The text is then read into a fresh record, so what is found there came from the
// file.
TEST(TabLegacy, WrittenOldDefinitionReadsBack) {
    Table t("Old.TAB", "old_rows.txt", kDriverText, kRoadCols, 100);
    t.b->file.block.text.delimiter = ',';
    t.b->file.block.text.titles = 1;
    t.Describe("Old \"roads\"");
    std::string text = t.Written();
    EXPECT_EQ(
        "!table\n!version 100\n"
        "DESCRIPTION: \"Old \"\"roads\"\"\"\n"
        "FILE: \"old_rows.txt\"\n"
        "FORMAT: ASCII Delimiter \",\" Titles Charset ANSI\n"
        "FIELDS: 3\n"
        "    Name Char (10) Index 1 UNIQUE\n"
        "    Width Decimal (8, 2)\n"
        "    Lanes SmallInt Index 2\n",
        text);

    BaseTableRec* b = BaseTableMinNew("Old");
    TableDefinitionContext ctx{};
    ASSERT_TRUE(ReadLegacy(t.defPath, b, &ctx));
    // A successful read leaves the stage at 1; the failing cases further down expect 0.
    EXPECT_EQ(1, ctx.stage);
    // The doubled quotes in the file have become single ones again.
    EXPECT_STREQ("Old \"roads\"", static_cast<const char*>(b->description));
    EXPECT_STREQ("old_rows.txt", static_cast<const char*>(ctx.dataFileName));
    EXPECT_EQ(kDriverText, b->file.driverType);
    EXPECT_EQ(',', b->file.block.text.delimiter);
    EXPECT_EQ(1, b->file.block.text.titles);
    ASSERT_EQ(3, b->columnCount);
    EXPECT_STREQ("Name", b->columns[0].name);
    EXPECT_EQ(kColChar, b->columns[0].cell.type);
    EXPECT_EQ(10, b->columns[0].width);
    ASSERT_NE(nullptr, b->columns[0].index);
    EXPECT_EQ(1, b->columns[0].index->number);
    EXPECT_EQ(1, b->columns[0].index->unique);
    EXPECT_EQ(kColDecimal, b->columns[1].cell.type);
    EXPECT_EQ(8, b->columns[1].width);
    EXPECT_EQ(2, b->columns[1].decimals);
    EXPECT_EQ(kColSmallInt, b->columns[2].cell.type);
    EXPECT_EQ(0, b->columns[2].index->unique);
    FreeHandle(&b->description);
    FreeHandle(&ctx.dataFileName);
    BaseTableMinFree(b);
}

// Shows what the reader tolerates: keywords in mixed case, indented lines, Type without a colon,
// blanks around an unquoted description, and an empty line among the columns that does not count
// towards the four. Without a file line the context gets no data file name.
TEST(TabLegacy, LinesAndTypes) {
    std::string path = Dir() + "/legacy.TAB";
    WriteText(path,
              "!table\n!version 200\n"
              "  Description:   plain words  \n"
              "Type DBF\n"
              "Fields: 4\n"
              "  road_name Char(12)\n"
              "  when Date\n"
              "\n"
              "  Code Integer\n"
              "  ratio Float\n");
    BaseTableRec* b = BaseTableMinNew("Legacy");
    TableDefinitionContext ctx{};
    ASSERT_TRUE(ReadLegacy(path, b, &ctx));
    EXPECT_STREQ("plain words", static_cast<const char*>(b->description));
    EXPECT_EQ(nullptr, ctx.dataFileName);
    EXPECT_EQ(kDriverDbase, b->file.driverType);
    // The format line names no character set, so this default applies.
    EXPECT_EQ(CsFromName("CodePage437"), b->file.block.dbf.charset);
    ASSERT_EQ(4, b->columnCount);
    EXPECT_STREQ("road_name", b->columns[0].name);
    EXPECT_EQ(12, b->columns[0].width);
    EXPECT_EQ(kColDate, b->columns[1].cell.type);
    EXPECT_EQ(kColInteger, b->columns[2].cell.type);
    // Types written without a width get their storage size: 4 for an integer, 8 for a float.
    EXPECT_EQ(4, b->columns[2].width);
    EXPECT_EQ(kColFloat, b->columns[3].cell.type);
    EXPECT_EQ(8, b->columns[3].width);
    FreeHandle(&b->description);
    BaseTableMinFree(b);
}

// Each body breaks one rule and must queue its own message. Decimals must be strictly below the
// width, so (4, 4) fails. The over-long line has 313 characters.
TEST(TabLegacy, BadDefinitionsAreReportedAndNotLoaded) {
    struct Case {
        const char* what;
        std::string body;
        int message;
    } cases[] = {
        {"no columns", "Description: x\n", 321},
        {"cut off in the columns", "Fields: 3\n  a Char (4)\n  b Integer\n", 7362},
        {"unknown type", "Fields: 1\n  a Text (4)\n", 7362},
        {"char without width", "Fields: 1\n  a Char\n", 7362},
        {"decimals not below width", "Fields: 1\n  a Decimal (4, 4)\n", 7362},
        {"unknown keyword", "Fields: 1\n  a Char (4)\nColour: red\n", 7362},
        {"unknown character set", "Format: DBF Charset Klingon\nFields: 1\n  a Char (4)\n", 1283},
        {"over-long line", "Description: " + std::string(300, 'x') + "\nFields: 1\n  a Char (4)\n", 7362},
    };
    for (const Case& c : cases) {
        std::string path = Dir() + "/bad.TAB";
        WriteText(path, "!table\n!version 100\n" + c.body);
        BaseTableRec* b = BaseTableMinNew("Bad");
        TableDefinitionContext ctx{};
        ErrClear();
        EXPECT_FALSE(ReadLegacy(path, b, &ctx)) << c.what;
        EXPECT_TRUE(ErrIsQueued(c.message)) << c.what;
        ErrClear();
        // Nothing read before the error may remain. The unknown keyword comes after a complete
        // column, and the case without columns has already given its description, yet both must
        // end with an empty table.
        EXPECT_EQ(0, b->columnCount) << c.what;
        EXPECT_EQ(nullptr, b->columns) << c.what;
        EXPECT_EQ(nullptr, b->description) << c.what;
        EXPECT_EQ(0, ctx.stage) << c.what;
        TableDefinitionExtrasDrop(b);
        BaseTableMinFree(b);
    }
}

// Each projection type or ellipsoid calls for a minimum version, and each input is raised to it
// but never lowered. Type 26 needs 452, so 300 and 450 both become 452; type 1 with ellipsoid 0
// leaves 300 and 450 alone. The function returns nonzero when something was raised.
TEST(TabDefinition, CoordSysVersionLevels) {
    struct Case {
        int type, ellipsoid, level;
    } cases[] = {{26, 0, 452}, {27, 0, 550}, {28, 0, 600}, {29, 0, 650}, {30, 0, 650}, {31, 0, 700},
                 {1, 49, 550}, {8, 50, 600}, {8, 51, 600}, {8, 52, 700}, {1, 0, 300}};
    for (const Case& c : cases) {
        CoordSysRec cs{};
        cs.type = static_cast<std::int16_t>(c.type);
        cs.params.datum.ellipsoid = static_cast<std::uint8_t>(c.ellipsoid);
        std::int32_t in[3] = {300, 300, 450}, out[3];
        Flag16 raised = CoordSysVersions(in, out, &cs);
        EXPECT_EQ(c.level > 300, raised != 0) << c.type << "/" << c.ellipsoid;
        EXPECT_EQ(std::max(300, c.level), out[0]);
        EXPECT_EQ(std::max(450, c.level), out[2]);
    }
}

// The three versions are raised separately, each to the object's own minimum. A collection at 450,
// 450, 450 changes only the last, to 650, and a multipoint already at 452, 452, 650 changes
// nothing and reports no raise. A pen width of 25 counts as points and needs 450, while 2 counts
// as pixels and needs nothing.
TEST(TabDefinition, VersionsForObjects) {
    struct Case {
        const char* what;
        int kind, penWidth;
        std::int32_t in[3], out[3];
        bool raised;
    } cases[] = {
        {"multipoint", kObjMultipoint, 1, {100, 100, 100}, {300, 300, 650}, true},
        {"collection at 450", kObjCollection, 1, {450, 450, 450}, {450, 450, 650}, true},
        {"new enough already", kObjMultipoint, 1, {452, 452, 650}, {452, 452, 650}, false},
        {"pen in points", kObjLine, 25, {300, 300, 300}, {450, 450, 450}, true},
        {"pen in pixels", kObjLine, 2, {300, 300, 300}, {300, 300, 300}, false},
        {"array object", kObjArray12, 1, {100, 100, 100}, {300, 300, 300}, true},
        {"point", kObjPoint, 0, {100, 100, 100}, {100, 100, 100}, false},
    };
    BaseTableRec* b = BaseTableMinNew("V");
    for (const Case& c : cases) {
        MapObject o{};
        o.kind = static_cast<ObjectKind>(c.kind);
        o.pen.width = static_cast<std::int16_t>(c.penWidth);
        std::int32_t out[3];
        EXPECT_EQ(c.raised, VersionsForObject(c.in, out, &o, b) != 0) << c.what;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.out[i], out[i]) << c.what << " " << i;
    }
    // The coordinate system decides first.
    b->mapPart.coordsys.type = 31;
    // A point by itself raises nothing, as the table above shows, so the 700 expected here can
    // come only from coordinate system type 31.
    MapObject o{};
    o.kind = kObjPoint;
    std::int32_t in[3] = {300, 300, 300}, out[3];
    EXPECT_TRUE(VersionsForObject(in, out, &o, b));
    EXPECT_EQ(700, out[0]);
    EXPECT_EQ(700, out[2]);
    BaseTableMinFree(b);
}

// Two trees are in play: the one written belongs to the table and goes with it, while the one read
// back belongs to the context and is freed by the test.
TEST(TabLegacy, MetadataAndReadOnlyReadBack) {
    Table t("OldMeta.TAB", "OldMeta.DAT", kDriverNative, kRoadCols, 100);
    TableMetadataTree* tree = MetadataNew();
    ASSERT_TRUE(MetadataSet(tree, "\\Survey\\Author", "A. Smith"));
    t.b->metadata = tree;
    std::string text = t.Written();
    EXPECT_NE(std::string::npos, text.find("FORMAT: NATIVE Charset ANSI\n")) << text;
    EXPECT_NE(std::string::npos, text.find("ReadOnly\nbegin_metadata\n")) << text;

    BaseTableRec* b = BaseTableMinNew("OldMeta");
    TableDefinitionContext ctx{};
    ASSERT_TRUE(ReadLegacy(t.defPath, b, &ctx));
    EXPECT_EQ(kDriverNative, b->file.driverType);
    // The ReadOnly line that the writer placed before the metadata marks the whole table as
    // read-only.
    EXPECT_EQ(255, b->readOnly);
    // The section is handed on through the context, which the opened table
    // takes it from (with its editability), as for the statement form.
    EXPECT_EQ(nullptr, b->metadata);
    ASSERT_NE(nullptr, ctx.metadataTree);
    // Without "\\IsReadOnly" = "FALSE" the metadata does not make the table editable.
    EXPECT_EQ(0, ctx.metadataWritable);
    // Zeroed, so that a key that is not found compares as empty text and not as stray bytes.
    char value[64] = {};
    MetadataGet(static_cast<TableMetadataTree*>(ctx.metadataTree), "\\Survey\\Author", value, sizeof value);
    EXPECT_STREQ("A. Smith", value);
    EXPECT_EQ(3, b->columnCount);
    MetadataFree(static_cast<TableMetadataTree*>(ctx.metadataTree));
    BaseTableMinFree(b);
}
