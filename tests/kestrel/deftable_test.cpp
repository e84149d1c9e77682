// The Definition Table statement: what a definition file's body puts into the
// base record of the table being opened.
#include "kestrel/deftable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/filerun.h"
#include "kestrel/runstate.h"
#include "kestrel_test_util.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tests/support/tablefactory.h"
#include "tests/support/testsupport.h"

namespace {

// Writes small definition files into the test's temporary folder, runs each against a fresh base
// record and checks what the Definition Table statement left in that record and its context. A
// Definition owns both for a single run, and such runs go through its RunFile. WriteDefinition
// goes the opposite way, from a record to a file, so that the first test can read back what the
// program itself wrote. Hand-written bodies get this header in front, since the statement is
// accepted only inside a definition file.
const char* kHeader = "!table\n!version 300\n!charset WindowsLatin1\n\n";

// A fresh base record with the context that opening a table runs its definition with.
struct Definition {
    // Use a new Definition for each run: RunFile zeroes this context, so a data file name left by
    // an earlier run would be out of the destructor's reach.
    TableDefinitionContext ctx{};
    BaseTableRec* b = BaseTableMinNew("Roads");
    std::string path;
    // Frees what a run may have hung on the context and the record. The record goes last because
    // the description and the columns are reached through it.
    ~Definition() {
        FreeHandle(&ctx.dataFileName);
        if (b->description) FreeHandle(&b->description);
        // The null test covers a record that got no column array. Each index pointer is cleared
        // once freed, so the two calls below find nothing dangling.
        for (int i = 0; b->columns && i < b->columnCount; ++i) {
            std::free(b->columns[i].index);
            b->columns[i].index = nullptr;
        }
        TableDefinitionExtrasDrop(b);
        BaseTableMinFree(b);
    }
    // Returns the result of the run, or 0 when no file handle could be made, which looks the same
    // as a refused statement. Stage and data file name stay in the context for the test to read;
    // the file handle is closed, released and zeroed.
    Flag16 RunFile(const std::string& file, std::int16_t quietIndex = 0) {
        path = file;
        std::memset(&ctx, 0, sizeof ctx);
        ctx.active = 1;
        ctx.table = b;
        ctx.quietIndex = quietIndex;
        ctx.file = FileNewHandleChecked(path.c_str(), 0);
        if (!ctx.file) return 0;
        Flag16 ok = RunFileByHeader(nullptr, 0, &ctx, 0);
        FileClose(ctx.file);
        FileRelease(ctx.file);
        ctx.file = 0;
        return ok;
    }
    Flag16 Run(const std::string& name, const std::string& body, std::int16_t quietIndex = 0) {
        std::string file = OrvTestTempDir() + "/" + name;
        // The stream is a temporary, so it is closed at the end of this statement, before RunFile
        // opens the same path. Binary mode keeps each line end a single byte.
        std::ofstream(file, std::ios::binary) << kHeader << body;
        return RunFile(file, quietIndex);
    }
    std::string DataFile() const {
        return ctx.dataFileName ? static_cast<const char*>(ctx.dataFileName) : "";
    }
};

// The numbers are plain ints for easy listing. Type, width and decimals are narrowed to one byte
// when a record is filled, so they must lie between 0 and 255.
struct Col {
    const char* name;
    int type, width, decimals, readOnly;
};

// A base record of the given driver written out as a definition file.
std::string WriteDefinition(const std::string& name, int driver, const char* dataName,
                            const char* description, const std::vector<Col>& cols,
                            void (*setup)(BaseFileRec*)) {
    std::string defPath = OrvTestTempDir() + "/" + name;
    // Removes the file of an earlier run, so that the read back cannot succeed on stale content if
    // nothing is written now.
    std::remove(defPath.c_str());
    BaseTableRec* b = BaseTableMinNew("Roads");
    b->definition = FileNewHandleAny(defPath.c_str(), kFileKindAnyName);
    b->file.driverType = static_cast<std::uint8_t>(driver);
    DriverBlockInit(driver, &b->file.block);
    // Runs after DriverBlockInit, so that the values it sets are the ones in the block when the
    // definition is written.
    if (setup) setup(&b->file);
    std::string data = OrvTestTempDir() + "/" + dataName;
    b->file.data = FileNewHandleAny(data.c_str(), kFileKindAnyName);
    b->version = b->readEntireVersion = b->editVersion = 300;
    if (description) {
        void* p = nullptr;
        EXPECT_TRUE(AllocHandle(std::strlen(description) + 1, &b->description, &p));
        std::strcpy(static_cast<char*>(p), description);
    }
    b->columnCount = static_cast<int>(cols.size());
    b->columns = ColumnDescsAlloc(b->columnCount);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        ColumnDesc& c = b->columns[i];
        StrCopyBounded(c.name, cols[i].name, sizeof c.name);
        c.cell.type = static_cast<std::uint8_t>(cols[i].type);
        c.width = static_cast<std::uint8_t>(cols[i].width);
        c.decimals = static_cast<std::uint8_t>(cols[i].decimals);
        c.readOnly = static_cast<std::int16_t>(cols[i].readOnly);
    }
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function
    // returning a string does not allow. The clean-up below therefore also runs after a failure.
    EXPECT_TRUE(WriteTableDefinition(b, nullptr, nullptr));
    if (b->description) FreeHandle(&b->description);
    FileRelease(b->file.data);
    FileRelease(b->definition);
    BaseTableMinFree(b);
    return defPath;
}

// Seven columns of seven different types. Only Width has decimals, and only Lanes and Length are
// read only, so a value that slips to a neighbouring column shows up in the comparison.
const std::vector<Col> kCols = {{"Name", kColChar, 10, 0, 0},     {"Width", kColDecimal, 8, 2, 0},
                                {"Lanes", kColSmallInt, 2, 0, 1}, {"Id", kColInteger, 4, 0, 0},
                                {"Built", kColDate, 4, 0, 0},     {"Open", kColLogical, 1, 0, 0},
                                {"Length", kColFloat, 8, 0, 1}};

// The charset sits in a different member of the block for text files. The native and dBASE cases
// both set theirs through the dbf member, so any other driver is read from there.
int CharsetOfFile(const BaseFileRec& f) {
    if (f.driverType == kDriverText) return f.block.text.charset;
    return f.block.dbf.charset;
}

}  // namespace

TEST(DefinitionTable, WrittenDefinitionReadsBackIntoAnEqualRecord) {
    struct Case {
        const char* def;
        int driver;
        const char* data;
        void (*setup)(BaseFileRec*);
    };
    // The native case has a data name whose stem differs from the definition's, other_data against
    // rt_native, so the name has to be written and read back. The other two share their stem with
    // the definition, and the context must stay without a name.
    const Case cases[] = {
        {"rt_native.tab", kDriverNative, "other_data.dat",
         [](BaseFileRec* f) { f->block.dbf.charset = CsFromName("WindowsLatin1"); }},
        {"rt_dbase.tab", kDriverDbase, "rt_dbase.dbf",
         [](BaseFileRec* f) { f->block.dbf.charset = CsFromName("CodePage437"); }},
        {"rt_text.tab", kDriverText, "rt_text.txt",
         [](BaseFileRec* f) {
             f->block.text.delimiter = ',';
             f->block.text.titles = 1;
             f->block.text.charset = CsFromName("WindowsLatin1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.def);
        // The quotes inside the description test that quoting on writing and unquoting on reading
        // cancel out.
        std::string path = WriteDefinition(c.def, c.driver, c.data, "Main \"A\" roads", kCols, c.setup);
        BaseTableRec expected{};
        expected.file.driverType = static_cast<std::uint8_t>(c.driver);
        c.setup(&expected.file);
        QueuedErrors q;
        Definition d;
        ASSERT_EQ(d.RunFile(path), 1) << OrvTestQueuedIds();
        EXPECT_EQ(d.ctx.stage, 1);
        EXPECT_EQ(d.b->file.driverType, c.driver);
        EXPECT_EQ(CharsetOfFile(d.b->file), CharsetOfFile(expected.file));
        if (c.driver == kDriverText) {
            EXPECT_EQ(d.b->file.block.text.delimiter, ',');
            EXPECT_EQ(d.b->file.block.text.titles, 1);
        }
        ASSERT_NE(d.b->description, nullptr);
        EXPECT_STREQ(static_cast<const char*>(d.b->description), "Main \"A\" roads");
        // Only a data file other than the default one is named, relative to the definition.
        if (c.driver == kDriverNative) {
            EXPECT_EQ(d.DataFile(), "other_data.dat");
        } else
            EXPECT_EQ(d.DataFile(), "");
        ASSERT_EQ(d.b->columnCount, static_cast<int>(kCols.size()));
        EXPECT_EQ(d.b->file.columnCount, d.b->columnCount);
        for (std::size_t i = 0; i < kCols.size(); ++i) {
            const ColumnDesc& got = d.b->columns[i];
            EXPECT_STREQ(got.name, kCols[i].name);
            EXPECT_EQ(got.cell.type, kCols[i].type) << got.name;
            EXPECT_EQ(got.width, kCols[i].width) << got.name;
            EXPECT_EQ(got.decimals, kCols[i].decimals) << got.name;
            EXPECT_EQ(got.readOnly, kCols[i].readOnly) << got.name;
            EXPECT_EQ(got.index, nullptr);
        }
        EXPECT_EQ(d.b->readOnly, 0);
    }
}

TEST(DefinitionTable, FieldLinesMustMatchTheirCount) {
    struct Case {
        const char* body;
        bool ok;
        // Expected on the record after the run. It is 0 for the failing bodies even where the
        // first field line is good, as with A Char (5) followed by B Nonsense.
        int columns;
    };
    const Case cases[] = {
        // Fewer lines than announced: the statement fails and defines nothing.
        {"Definition Table\n  Type NATIVE Charset \"WindowsLatin1\"\n  Fields 3\n    A Char (5) ;\n"
         "    B Integer ;\n",
         false, 0},
        // Words after the type and before ";" are passed over.
        {"Definition Table\n  Type NATIVE\n  Fields 2\n    A Char (5) Index 1 Unique Extra 12 \"x\" ;\n"
         "    B Integer ReadOnly Later Words ;\n",
         true, 2},
        // A bad type word on a line ends the statement.
        {"Definition Table\n  Type NATIVE\n  Fields 2\n    A Char (5) ;\n    B Nonsense ;\n", false, 0},
        {"Definition Table\n  Type NATIVE\n  Fields 0\n", false, 0},
        {"Definition Table\n  Type NATIVE\n  Fields many\n    A Char (5) ;\n", false, 0},
        // Column names that are also words of the statement.
        {"Definition Table\n  Type NATIVE\n  Fields 4\n    Type Char (5) ;\n    Index Integer ;\n"
         "    File Date ;\n    Description Logical ;\n",
         true, 4},
        // A table-level ReadOnly and an unknown word are both fine.
        {"Definition Table\n  Type NATIVE\n  Fields 1\n    A Char (5) ;\n  ReadOnly\n  Unheard\n", true, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        QueuedErrors q;
        FrameBoxLogReset();
        Definition d;
        // The counter gives each body a file of its own, fields0.tab to fields6.tab. The last
        // argument sets quietIndex, which the body with Index 1 needs to keep the box log empty.
        EXPECT_EQ(d.Run("fields" + std::to_string(n++) + ".tab", c.body, 1), c.ok ? 1 : 0)
            << OrvTestQueuedIds();
        EXPECT_EQ(d.b->columnCount, c.columns);
        EXPECT_EQ(FrameBoxLog()->count, 0);  // the index warning is suppressed here
    }
    QueuedErrors q;
    Definition d;
    ASSERT_EQ(d.Run("extra.tab",
                    "Definition Table\n  Type NATIVE\n  Fields 2\n    A Char (5) Extra 12 ;\n"
                    "    B Integer ReadOnly Later Words ;\n  ReadOnly\n"),
              1)
        << OrvTestQueuedIds();
    // The width is the 5 in parentheses, not the 12 that follows Extra.
    EXPECT_EQ(d.b->columns[0].width, 5);
    EXPECT_EQ(d.b->columns[0].readOnly, 0);
    EXPECT_EQ(d.b->columns[1].cell.type, kColInteger);
    // ReadOnly counts wherever it stands among the words before the semicolon; the words after it
    // do not undo it.
    EXPECT_EQ(d.b->columns[1].readOnly, 1);
    // The table's own flag is stored as 255 while a column's is 1, so code that tests it must
    // compare with zero, not with 1.
    EXPECT_EQ(d.b->readOnly, 255);
}

// The quiet flag changes only the warning. In both passes the statement succeeds and the column is
// defined, so a missing index is not an error.
TEST(DefinitionTable, IndexWithoutIndexFileWarnsUnlessQuiet) {
    for (std::int16_t quiet : {0, 1}) {
        QueuedErrors q;
        FrameBoxLogReset();
        Definition d;
        ASSERT_EQ(d.Run("noind.tab",
                        "Definition Table\n Type NATIVE\n Fields 1\n  Name Char (10) Index 1 ;\n", quiet),
                  1)
            << OrvTestQueuedIds();
        ASSERT_EQ(d.b->columnCount, 1);
        EXPECT_STREQ(d.b->columns[0].name, "Name");
        EXPECT_EQ(FrameBoxLog()->count, quiet ? 0 : 1);
        if (!quiet) {
            EXPECT_NE(std::strstr(FrameBoxLog()->lastText, "Name"), nullptr) << FrameBoxLog()->lastText;
            EXPECT_NE(std::strstr(FrameBoxLog()->lastText, "Roads"), nullptr) << FrameBoxLog()->lastText;
        }
    }
}

TEST(DefinitionTable, FileClauseFindsTheDataFileBesideTheDefinition) {
    std::string dir = OrvTestTempDir() + "/beside";
    FolderCreateTree(dir.c_str());
    std::ofstream(dir + "/parcels.dat", std::ios::binary) << "x";
    std::string def = dir + "/parcels.tab";
    std::ofstream(def, std::ios::binary) << kHeader
                                         << "Definition Table\n  File \"/no/such/folder/parcels.dat\"\n  "
                                            "Type NATIVE\n  Fields 1\n    A Char (5) ;\n";
    {
        QueuedErrors q;
        Definition d;
        ASSERT_EQ(d.RunFile(def), 1) << OrvTestQueuedIds();
        EXPECT_EQ(d.DataFile(), dir + "/parcels.dat");
    }
    // Found nowhere: the name stays as given.
    std::ofstream(def, std::ios::binary) << kHeader
                                         << "Definition Table\n  File \"/no/such/folder/missing.dat\"\n  "
                                            "Type NATIVE\n  Fields 1\n    A Char (5) ;\n";
    QueuedErrors q;
    Definition d;
    ASSERT_EQ(d.RunFile(def), 1) << OrvTestQueuedIds();
    // The run still returned 1, so a data file that cannot be found does not make the statement
    // fail.
    EXPECT_EQ(d.DataFile(), "/no/such/folder/missing.dat");
}

TEST(DefinitionTable, RefusedClausesAndPlaces) {
    struct Case {
        const char* body;
        // A 0 means that only the failed result is checked, not which message was queued.
        MessageId id;
    };
    const Case cases[] = {
        {"Definition Table\n  Type\n", 714},
        {"Definition Table\n  Type RASTER\n", 9600},
        {"Definition Table\n  Type \"WMS\"\n", 9600},
        // A server table's clause without the query its Table names.
        {"Definition Table\n  Type ODBC Table\n", 0},
        {"Definition Table\n  Fields 1\n    1abc Char (5) ;\n", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        QueuedErrors q;
        Definition d;
        EXPECT_EQ(d.Run("refused" + std::to_string(n++) + ".tab", c.body), 0);
        if (c.id) {
            EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
        }
        EXPECT_EQ(d.b->columnCount, 0);
    }
    // Outside a definition file the statement is a syntax error.
    QueuedErrors q;
    EXPECT_EQ(RunStatements("Definition Table Type NATIVE", 0, 0, nullptr), 0);
    EXPECT_TRUE(ErrIsQueued(301)) << OrvTestQueuedIds();
}
