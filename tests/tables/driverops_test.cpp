// The table drivers' operations tables: every driver type reaches its driver
// through the registry, a new driver registers without touching the dispatch,
// and an operation a driver lacks is refused with a report.
#include "tables/driverops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "res/msgids.h"
#include "tables/tabledef.h"
#include "tables/tabledriver.h"
#include "tables/tabopen.h"

namespace {

// The types are written out one by one because the numbers have a gap: 7 is below the registrable
// test type 20, yet has no driver and must give null. The other two null checks sit just outside
// the range on either side, at -1 and at the limit itself.
TEST(DriverOps, EveryDriverTypeHasItsTable) {
    for (int type :
         {kDriverNone, kDriverDbase, kDriverLotus, kDriverText, kDriverExcel, kDriverNative, kDriverNoRows,
          kDriverAccess, kDriverQuery, kDriverServer, kDriverMemory, kDriverCsvCreate}) {
        const TableDriverOps* ops = TableDriverOpsFor(type);
        // An assert rather than an expect, because the next line reads through the pointer.
        ASSERT_NE(ops, nullptr) << type;
        EXPECT_NE(ops->name, nullptr);
    }
    EXPECT_EQ(TableDriverOpsFor(7), nullptr);
    EXPECT_EQ(TableDriverOpsFor(-1), nullptr);
    EXPECT_EQ(TableDriverOpsFor(kDriverTypeLimit), nullptr);
}

TEST(DriverOps, FileKindsMapBothWays) {
    struct Case {
        int type, kind;
    };
    // The data-file kind of each driver type.
    const Case own[] = {{kDriverDbase, 18},     {kDriverLotus, 20},  {kDriverText, 4},    {kDriverExcel, 21},
                        {kDriverNative, 17},    {kDriverNoRows, 44}, {kDriverAccess, 63}, {kDriverQuery, 67},
                        {kDriverCsvCreate, 85}, {kDriverNone, 0},    {kDriverMemory, 0},  {kDriverServer, 0}};
    for (const Case& c : own) {
        EXPECT_EQ(DriverFileKind(c.type), c.kind) << c.type;
        // Types without a data file share kind 0, so 0 cannot lead back to one of them; the loop
        // over unmapped kinds below expects kDriverNone for it.
        if (c.kind) {
            EXPECT_EQ(FileKindDriverType(c.kind), c.type) << c.kind;
        }
    }
    // Other kinds that open with a driver.
    const Case other[] = {{kDriverDbase, 76}, {kDriverNative, 1}, {kDriverNative, 2}, {kDriverNoRows, 69}};
    // These hold in one direction only. Kind 76 opens with kDriverDbase, whose own kind is 18, so
    // going from kind to type and back can give a different kind.
    for (const Case& c : other) EXPECT_EQ(FileKindDriverType(c.kind), c.type) << c.kind;
    for (int kind : {0, 3, 5, 99}) EXPECT_EQ(FileKindDriverType(kind), kDriverNone) << kind;
    EXPECT_EQ(DriverFileKind(7), 0);
}

TEST(DriverOps, BlocksStartWithTheDriversDefaults) {
    // One block goes through all four initialisations with nothing cleared between them, so each
    // has to replace what the one before left behind.
    DriverBlock block;
    DriverBlockInit(kDriverText, &block);
    EXPECT_EQ(block.text.delimiter, '\t');
    EXPECT_EQ(block.text.charset, SysCharset());
    DriverBlockInit(kDriverCsvCreate, &block);
    EXPECT_EQ(block.text.delimiter, ',');
    DriverBlockInit(kDriverNative, &block);
    EXPECT_EQ(block.dbf.charset, SysCharset());
    EXPECT_EQ(block.dbf.layer, nullptr);
    DriverBlockInit(kDriverServer, &block);  // no defaults of its own: all zero
    EXPECT_EQ(block.raw[0], 0u);
}

// A driver of the tests' own, registered under a free type.
constexpr int kTestType = 20;
// The operations are plain functions without a context argument, so they count in a global, which
// SetUp resets before each fixture test.
struct Calls {
    int read = 0, append = 0, write = 0, remove = 0, close = 0;
} gCalls;

// The current row moves even when the read fails: with two rows, asking for row 3 returns 0 and
// leaves currentRow at 3.
Flag16 TestRead(BaseFileRec* f, ColumnDesc*, std::int32_t row) {
    ++gCalls.read;
    f->currentRow = row;
    return row <= f->rowCount ? 1 : 0;
}
// Rows count from 1, so the new row is the old count plus one. The row pointer must not be null
// here.
Flag16 TestAppend(BaseFileRec* f, ColumnDesc*, std::int32_t* row) {
    ++gCalls.append;
    *row = f->rowCount + 1;
    // This function changes neither rowCount nor currentRow itself. If the count stayed put, a
    // second append would hand out row 1 again.
    DriverRowAppended(f, *row);
    return 1;
}
Flag16 TestWrite(BaseFileRec*, ColumnDesc*, std::int32_t) {
    ++gCalls.write;
    return 1;
}
Flag16 TestDelete(BaseFileRec*, std::int32_t) {
    ++gCalls.remove;
    return 0;  // the driver refuses without a report of its own
}
// Differs from the 0 that a driver without this operation yields, so a test can tell that the call
// arrived.
int TestCharset(const BaseFileRec*) {
    return 1252;
}

const TableDriverOps kTestDriver = {
    .name = "test",
    .readRow = TestRead,
    .appendRow = TestAppend,
    .writeRow = TestWrite,
    .deleteRow = TestDelete,
    .charset = TestCharset,
};
// Only rows to read: everything else is missing.
const TableDriverOps kReadOnlyDriver = {.name = "read only", .readRow = TestRead};

// Each test gets a fresh zeroed file record that reaches the test driver through its type number
// alone; no file is opened.
class DriverOpsRegistered : public ::testing::Test {
  protected:
    void SetUp() override {
        gCalls = Calls();
        ErrClear();
        ASSERT_TRUE(TableDriverRegister(kTestType, &kTestDriver));
        file.driverType = kTestType;
    }
    void TearDown() override {
        // A null table frees the type again, whichever table the test left registered, so later
        // tests find the registry as it was.
        TableDriverRegister(kTestType, nullptr);
        ErrClear();
    }
    BaseFileRec file{};
};

TEST_F(DriverOpsRegistered, RowCallsReachTheDriver) {
    std::int32_t row = 0;
    // Starting from no rows, the two appends hand out rows 1 and 2, leaving both the count and the
    // current row at 2.
    ASSERT_TRUE(BaseFileAppendRow(&file, nullptr, &row));
    ASSERT_TRUE(BaseFileAppendRow(&file, nullptr, &row));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(file.rowCount, 2);
    EXPECT_EQ(file.currentRow, 2);
    EXPECT_TRUE(BaseFileReadRow(&file, nullptr, 1, nullptr));
    EXPECT_TRUE(BaseFileWriteRow(&file, nullptr, 1));
    EXPECT_EQ(BaseFileCharset(&file), 1252);
    EXPECT_EQ(gCalls.append, 2);
    EXPECT_EQ(gCalls.read, 1);
    EXPECT_EQ(gCalls.write, 1);
    EXPECT_EQ(ErrCount(), 0);
}

TEST_F(DriverOpsRegistered, ADriverRefusalIsReported) {
    // TestDelete returns 0 and queues nothing, so the report checked below has to come from the
    // dispatch. The call count shows that the driver itself refused, not a missing operation.
    EXPECT_FALSE(BaseFileDeleteRow(&file, 1));
    EXPECT_EQ(gCalls.remove, 1);
    EXPECT_TRUE(ErrIsQueued(kMsgRowDeleteFailed));
}

TEST_F(DriverOpsRegistered, MissingOperationsAreRefusedWithAReport) {
    // Registering over a type in use replaces its table; it need not be freed first.
    TableDriverRegister(kTestType, &kReadOnlyDriver);
    struct Case {
        const char* what;
        Flag16 (*call)(BaseFileRec*);
        MessageId report;
    };
    // Lambdas without captures convert to plain function pointers, which lets calls with different
    // arguments share one table.
    const Case cases[] = {
        {"append", [](BaseFileRec* f) { return BaseFileAppendRow(f, nullptr, nullptr); }, kMsgRowWriteFailed},
        {"write", [](BaseFileRec* f) { return BaseFileWriteRow(f, nullptr, 1); }, kMsgRowWriteFailed},
        {"delete", [](BaseFileRec* f) { return BaseFileDeleteRow(f, 1); }, kMsgRowDeleteFailed},
        {"open", [](BaseFileRec* f) { return BaseFileOpen(nullptr, f, kFileAccessRead); },
         kMsgDataFileOpenFailed},
    };
    for (const Case& c : cases) {
        // Append and write expect the same code, so a report left from the append case would hide
        // a missing one in the write case.
        ErrClear();
        EXPECT_FALSE(c.call(&file)) << c.what;
        EXPECT_EQ(ErrFirstCode(), c.report) << c.what;
    }
    // The queries answer no, and closing and freeing have nothing to do.
    EXPECT_EQ(BaseFileCharset(&file), 0);
    EXPECT_FALSE(BaseFileWriteWarning(&file));
    // Stands for one open use, which closing must still count down although the driver has no
    // close operation.
    file.useCount = 1;
    EXPECT_TRUE(BaseFileClose(&file));
    EXPECT_EQ(file.useCount, 0);
    EXPECT_TRUE(BaseFileFreeStructure(&file, nullptr));
}

// Drivers read outside files: an exception that escapes one ends its
// operation with a report, never the program.
TEST_F(DriverOpsRegistered, ExceptionsOfADriverBecomeItsFailure) {
    // Static, because the table stays registered until TearDown, which runs after this body has
    // returned.
    static const TableDriverOps kThrowing = {
        .name = "throwing",
        .open = [](BaseFileRec*, int, std::uint32_t*) -> Flag16 { throw std::length_error("vector"); },
        .readRow = [](BaseFileRec*, ColumnDesc*, std::int32_t) -> Flag16 { throw std::bad_alloc(); },
        .appendRow = [](BaseFileRec*, ColumnDesc*, std::int32_t*) -> Flag16 { throw std::out_of_range("x"); },
    };
    TableDriverRegister(kTestType, &kThrowing);
    struct Case {
        const char* what;
        Flag16 (*call)(BaseFileRec*);
        MessageId report;
    };
    // Running out of memory has a report of its own, whichever operation throws it here being the
    // read; the other exceptions end in the usual failure report of their operation.
    const Case cases[] = {
        {"open", [](BaseFileRec* f) { return BaseFileOpen(nullptr, f, kFileAccessRead); },
         kMsgDataFileOpenFailed},
        {"read", [](BaseFileRec* f) { return BaseFileReadRow(f, nullptr, 1, nullptr); },
         kMsgNoMemoryForOperation},
        {"append", [](BaseFileRec* f) { return BaseFileAppendRow(f, nullptr, nullptr); }, kMsgRowWriteFailed},
    };
    for (const Case& c : cases) {
        ErrClear();
        EXPECT_FALSE(c.call(&file)) << c.what;
        EXPECT_EQ(ErrFirstCode(), c.report) << c.what;
    }
    // The failed open must not leave the file counted as in use.
    EXPECT_EQ(file.useCount, 0);
}

TEST(DriverOps, AnUnknownTypeIsRefused) {
    ErrClear();
    BaseFileRec file{};
    file.driverType = 7;
    // The first report depends on the operation: a read names the unsupported operation, while an
    // append gives its usual write failure.
    EXPECT_FALSE(BaseFileReadRow(&file, nullptr, 1, nullptr));
    EXPECT_EQ(ErrFirstCode(), kMsgOperationNotSupported);
    ErrClear();
    std::int32_t row = 0;
    EXPECT_FALSE(BaseFileAppendRow(&file, nullptr, &row));
    EXPECT_EQ(ErrFirstCode(), kMsgRowWriteFailed);
    ErrClear();
}

TEST(DriverOps, TypeZeroCountsRowsWithoutAFile) {
    ErrClear();
    BaseFileRec file{};
    file.driverType = kDriverNone;
    std::int32_t row = 0;
    ASSERT_TRUE(BaseFileAppendRow(&file, nullptr, &row));
    ASSERT_TRUE(BaseFileAppendRow(&file, nullptr, &row));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(file.rowCount, 2);
    // Appending with this type raises the count but leaves the current row alone, unlike the test
    // driver above. The write and the delete below do move it, to the row they are given.
    EXPECT_EQ(file.currentRow, 0);
    EXPECT_TRUE(BaseFileWriteRow(&file, nullptr, 1));
    EXPECT_EQ(file.currentRow, 1);
    EXPECT_TRUE(BaseFileDeleteRow(&file, 2));
    EXPECT_EQ(file.currentRow, 2);
    EXPECT_EQ(ErrCount(), 0);
}

// The query driver another layer registers reads the definition files of
// statements, opens saved queries and lets closing tables go; without it a
// view's definition does not open and a closing table has nothing to free.
std::string gReadDefinitionFile;
int gReleased = 0;

TEST(DriverOps, DefinitionsOfStatementsGoToTheQueryDriver) {
    ErrClear();
    {
        // The body after the header is a statement instead of a table structure, which is what
        // sends the definition to the query driver.
        std::FILE* f = std::fopen("view.TAB", "w");
        ASSERT_NE(f, nullptr);
        std::fputs("!table\n!version 300\n!charset WindowsLatin1\n\nOpen Table \"nowhere\" Hide\n", f);
        std::fclose(f);
    }
    EXPECT_FALSE(OpenTableDefinitionSimple("view.TAB", "", 1, 0, 0, 0));
    ErrClear();
    // Works on a copy of the registered table, so that only two operations change, and keeps the
    // original pointer to put back at the end.
    TableDriverOps query = TableDriverOpsOf(kDriverQuery);
    const TableDriverOps* engine = TableDriverOpsFor(kDriverQuery);
    query.readDefinition = [](TableDefinitionContext* definition) -> Flag16 {
        char name[kPathSize];
        FileGetName(definition->file, name);
        gReadDefinitionFile = name;
        // Returning 0 makes the open fail just as it did without the driver, so the recorded file
        // name, not the result, proves that the call arrived.
        return 0;
    };
    query.releaseTable = [](TableRec*) { ++gReleased; };
    ASSERT_TRUE(TableDriverRegister(kDriverQuery, &query));
    gReadDefinitionFile.clear();
    gReleased = 0;
    EXPECT_FALSE(OpenTableDefinitionSimple("view.TAB", "", 1, 0, 0, 0));
    EXPECT_NE(gReadDefinitionFile.find("view.TAB"), std::string::npos) << gReadDefinitionFile;
    // Null will do as the table, since the operation registered above ignores its argument.
    DriverReleaseTable(nullptr);
    EXPECT_EQ(gReleased, 1);
    // The replacement table is a local variable, so the original must be back in the registry
    // before this test returns.
    TableDriverRegister(kDriverQuery, engine);
    ErrClear();
}

// The limit is exclusive, for registering as for looking up. Nothing was registered, so there is
// nothing to undo.
TEST(DriverOps, RegistrationOutOfRangeIsRefused) {
    EXPECT_FALSE(TableDriverRegister(-1, &kTestDriver));
    EXPECT_FALSE(TableDriverRegister(kDriverTypeLimit, &kTestDriver));
}

}  // namespace
