// The DBF-form layer, the dBASE driver and the driver dispatch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/charset.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/fileos.h"
#include "tables/dbase.h"
#include "tables/dbflayer.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tests/support/tablefactory.h"
#include "tests/tables/tables_testutil.h"

namespace {

// Removes what an earlier run left under this name and returns a handle without creating the file.
// The caller ends it with FileRelease.
FileHandle NewHandle(const std::string& name) {
    std::string path = TestPath(name);
    std::remove(path.c_str());
    return FileNewHandleAny(path.c_str(), kFileKindAnyName);
}

// A header with given version and record length over one C(5) field.
std::string RawHeader(unsigned char version, int recordLength) {
    std::string h(32, '\0');
    h[0] = static_cast<char>(version);
    // The header length covers the 32-byte head, one 32-byte field descriptor and the 0x0D that
    // ends the list.
    h[8] = 65;  // header length
    h[10] = static_cast<char>(recordLength);
    std::string d(32, '\0');
    std::memcpy(&d[0], "A", 1);
    d[11] = 'C';
    // A C(5) field makes records of 6 bytes, because each starts with a byte for the deletion
    // mark. Another record length contradicts the fields.
    d[16] = 5;
    return h + d + "\x0d\x1a";
}

}  // namespace

TEST(DbfLayer, CreateAppendCloseStampsHeader) {
    DateRec today{2026, 3, 4};
    // The date is set for the whole program, so the end of the test has to clear it again.
    DateSetTodayForTest(&today);
    FileHandle h = NewHandle("layer.dbf");
    DbfFieldDesc fields[] = {DbfField("NAME", 'C', 5), DbfField("N", 'n', 4, 1)};
    ASSERT_EQ(kDbfOk, DbfLayerCreate(h, 2, fields));
    std::vector<unsigned char> bytes = ReadAll(HandlePath(h));
    // The parts are the head, two field descriptors, the end of the field list and the end-of-file
    // mark, 98 bytes in all.
    ASSERT_EQ(32u + 64 + 1 + 1, bytes.size());
    EXPECT_EQ(0x03, bytes[0]);
    EXPECT_EQ(0x0D, bytes[96]);
    EXPECT_EQ(0x1A, bytes[97]);
    // The second descriptor starts at byte 64 and has its type at offset 11.
    EXPECT_EQ('N', bytes[32 + 32 + 11]);  // upper-cased
    DbfLayerHandle* l = nullptr;
    ASSERT_EQ(kDbfOk, DbfLayerOpen(h, &l, kFileAccessUpdate, nullptr));
    // Enough records for several buffer-fulls.
    for (int i = 1; i <= 300; ++i) {
        // A record is passed without its deletion mark: 5 characters for NAME and 4 for N. The
        // tenth byte takes the terminator of snprintf.
        char rec[10];
        ASSERT_EQ(9, std::snprintf(rec, sizeof rec, "r%04d%4d", i % 10000, i % 1000));
        ASSERT_EQ(kDbfOk, DbfLayerAppendRecord(l, i, rec));
    }
    std::int32_t count = 0;
    DbfLayerRecordCount(l, &count);
    EXPECT_EQ(300, count);
    char out[10];
    // Starts with the opposite of the expected answer, so the call must store the mark itself.
    int deleted = 1;
    ASSERT_EQ(kDbfOk, DbfLayerReadRecord(l, 17, out, &deleted));
    EXPECT_EQ(0, std::memcmp(out, "r0017  17", 9));
    EXPECT_EQ(0, deleted);
    // Record numbers start at 1, so 301 is just past the end.
    EXPECT_EQ(kDbfBadRecord, DbfLayerReadRecord(l, 301, out, &deleted));
    ASSERT_EQ(kDbfOk, DbfLayerClose(l));
    bytes = ReadAll(HandlePath(h));
    // On disk each record has 10 bytes, its mark included, and the file still has one end mark
    // after them: 97 + 3,000 + 1 = 3,098.
    ASSERT_EQ(97u + 300 * 10 + 1, bytes.size());
    EXPECT_EQ(0x1A, bytes.back());
    EXPECT_EQ(126, bytes[1]);  // 2026 - 1900
    EXPECT_EQ(3, bytes[2]);
    EXPECT_EQ(4, bytes[3]);
    // The count is stored low byte first: 300 is 0x2C followed by 0x01.
    EXPECT_EQ(300, bytes[4] | (bytes[5] << 8));
    DateSetTodayForTest(nullptr);
    FileRelease(h);
}

TEST(DbfLayer, VersionBytesAndRecordLength) {
    // Some versions other than plain 0x03 are accepted. The last case has a good version but a
    // record length of 7, where the single field requires 6.
    struct Case {
        unsigned char version;
        int recordLength;
        int result;
    } cases[] = {{0x03, 6, kDbfOk},      {0x30, 6, kDbfOk},      {0xF5, 6, kDbfOk},     {0x83, 6, kDbfOk},
                 {0x04, 6, kDbfBadForm}, {0x02, 6, kDbfBadForm}, {0x03, 7, kDbfBadForm}};
    for (const Case& c : cases) {
        FileHandle h = NewHandle("version.dbf");
        WriteAll(HandlePath(h), RawHeader(c.version, c.recordLength));
        DbfLayerHandle* l = nullptr;
        EXPECT_EQ(c.result, DbfLayerOpen(h, &l, kFileAccessRead, nullptr)) << int(c.version);
        // A refused open leaves the pointer null, and then there is nothing to close.
        if (l) DbfLayerClose(l);
        FileRelease(h);
    }
}

TEST(DbfLayer, CreateRefusesBadFields) {
    // The first four cases break one rule each: a width of 0, a width of 255, an unknown type and
    // no fields at all. The fifth is about the total width and gets its last field below.
    struct Case {
        std::vector<DbfFieldDesc> fields;
        int result;
    } cases[] = {
        {{DbfField("A", 'C', 0)}, kDbfFailed},
        {{DbfField("A", 'C', 255)}, kDbfFailed},
        {{DbfField("A", 'X', 5)}, kDbfFailed},
        {{}, kDbfFailed},
        {std::vector<DbfFieldDesc>(16, DbfField("A", 'C', 250)), kDbfFailed},  // 4,000 + 1 too many below
    };
    cases[4].fields.push_back(DbfField("B", 'C', 1));  // 16 x 250 + 1 = 4,001
    for (const Case& c : cases) {
        FileHandle h = NewHandle("bad.dbf");
        EXPECT_EQ(c.result, DbfLayerCreate(h, static_cast<int>(c.fields.size()), c.fields.data()));
        FileRelease(h);
    }
    FileHandle h = NewHandle("limit.dbf");
    std::vector<DbfFieldDesc> exact(16, DbfField("A", 'C', 250));
    EXPECT_EQ(kDbfOk, DbfLayerCreate(h, 16, exact.data()));  // 4,000 is allowed
    FileRelease(h);
}

TEST(DbfLayer, DeletedRecordIsCountedAndRead) {
    FileHandle h = NewHandle("del.dbf");
    DbfFieldDesc f[] = {DbfField("A", 'C', 3)};
    ASSERT_EQ(kDbfOk, DbfLayerCreate(h, 1, f));
    DbfLayerHandle* l = nullptr;
    ASSERT_EQ(kDbfOk, DbfLayerOpen(h, &l, kFileAccessUpdate, nullptr));
    ASSERT_EQ(kDbfOk, DbfLayerAppendRecord(l, 1, "abc"));
    ASSERT_EQ(kDbfOk, DbfLayerAppendRecord(l, 2, "def"));
    // An append must name the next free number. After two records that is 3, so 4 is refused and
    // nothing is added.
    EXPECT_EQ(kDbfBadRecord, DbfLayerAppendRecord(l, 4, "xyz"));
    ASSERT_EQ(kDbfOk, DbfLayerDeleteRecord(l, 1));
    ASSERT_EQ(kDbfOk, DbfLayerClose(l));
    // Reopening shows that the deletion mark was written to the file.
    ASSERT_EQ(kDbfOk, DbfLayerOpen(h, &l, kFileAccessUpdate, nullptr));
    char out[3];
    int deleted = 0;
    ASSERT_EQ(kDbfOk, DbfLayerReadRecord(l, 1, out, &deleted));
    EXPECT_EQ(1, deleted);
    // Deleting only sets the mark; the text of the record remains readable.
    EXPECT_EQ(0, std::memcmp(out, "abc", 3));
    ASSERT_EQ(kDbfOk, DbfLayerWriteRecord(l, 1, "ghi"));
    ASSERT_EQ(kDbfOk, DbfLayerReadRecord(l, 1, out, &deleted));
    // Writing a record also takes away its deletion mark.
    EXPECT_EQ(0, deleted);
    std::int32_t n = 0;
    DbfLayerRecordCount(l, &n);
    EXPECT_EQ(2, n);
    DbfLayerClose(l);
    FileRelease(h);
}

namespace {
// Counts the writes that are still to fail. It is a global because the write function has no
// parameter to receive it.
int gWritesToFail = 0;
long FailingWrite(int fd, const void* data, std::size_t size) {
    if (gWritesToFail > 0) {
        --gWritesToFail;
        // The failure looks like a full disk to the file layer.
        errno = ENOSPC;
        return -1;
    }
    return FileOsDefault()->write(fd, data, size);
}
}  // namespace

TEST(DbfLayer, FailedFlushKeepsPendingRecords) {
    FileHandle h = NewHandle("flush.dbf");
    DbfFieldDesc f[] = {DbfField("A", 'C', 4)};
    ASSERT_EQ(kDbfOk, DbfLayerCreate(h, 1, f));
    DbfLayerHandle* l = nullptr;
    ASSERT_EQ(kDbfOk, DbfLayerOpen(h, &l, kFileAccessUpdate, nullptr));
    // So few records stay in the buffer of the layer, which leaves the writing to the close below.
    for (int i = 1; i <= 20; ++i) {
        char rec[5];
        ASSERT_EQ(4, std::snprintf(rec, sizeof rec, "%04d", i));
        ASSERT_EQ(kDbfOk, DbfLayerAppendRecord(l, i, rec));
    }
    // A copy of the default functions with only the write replaced, so opening, reading and
    // seeking work as usual.
    FileOsVfs vfs = *FileOsDefault();
    vfs.write = FailingWrite;
    FileOsSet(&vfs);
    // Large enough that repeated attempts to write fail as well.
    gWritesToFail = 1000;
    bool kept = false;
    // When the close cannot write the records, it reports them as kept and the layer handle stays
    // open. The caller still owns it and has to close it again.
    EXPECT_NE(kDbfOk, DbfLayerClose(l, &kept));
    EXPECT_TRUE(kept);
    // The pending records are still there and readable.
    std::int32_t count = 0;
    ASSERT_EQ(kDbfOk, DbfLayerRecordCount(l, &count));
    EXPECT_EQ(20, count);
    gWritesToFail = 0;
    // The normal functions must be back before the second close, which writes the same pending
    // records.
    FileOsSet(nullptr);
    ErrClear();
    ASSERT_EQ(kDbfOk, DbfLayerClose(l, &kept));
    EXPECT_FALSE(kept);
    ASSERT_EQ(kDbfOk, DbfLayerOpen(h, &l, kFileAccessRead, nullptr));
    char out[4];
    int deleted = 0;
    ASSERT_EQ(kDbfOk, DbfLayerReadRecord(l, 20, out, &deleted));
    // The last record is read from the reopened file, so it really arrived there.
    EXPECT_EQ(0, std::memcmp(out, "0020", 4));
    DbfLayerRecordCount(l, &count);
    EXPECT_EQ(20, count);
    DbfLayerClose(l);
    FileRelease(h);
}

// The dBASE driver through the dispatch.
namespace {
// Owns the file record and the columns of one test table. The destructor also tidies up when an
// ASSERT ends the test early.
struct DbfTable {
    BaseFileRec file{};
    ColumnDesc* cols = nullptr;
    int n = 0;
    std::string path;
    ~DbfTable() {
        BaseFileClose(&file);
        // The structure is freed with the columns as an argument, so it has to go before the
        // columns themselves.
        BaseFileFreeStructure(&file, cols);
        ColumnDescsFree(cols, n);
    }
};

void CreateSample(DbfTable* t, const char* name) {
    // The first two names are not valid dBASE field names: one has blanks and is too long, the
    // other starts with a digit.
    t->cols = MakeColumns({{"road name 1", kColChar, 12, 0},
                           {"1st", kColDecimal, 8, 2},
                           {"Count", kColInteger, 0, 0},
                           {"Small", kColSmallInt, 0, 0},
                           {"When", kColDate, 0, 0},
                           {"Ok", kColLogical, 0, 0},
                           {"Ratio", kColFloat, 0, 0}});
    t->n = 7;
    std::string path = TestPath(name);
    std::remove(path.c_str());
    ASSERT_TRUE(BaseFileCreate(0, path.c_str(), -1, 0, &t->file, kDriverDbase, t->n, t->cols, nullptr, 0));
    // Later access by name needs the path that the file layer really uses.
    t->path = HandlePath(t->file.data);
}

// The cells are set by position and each through the member for its type, so the order has to stay
// that of CreateSample.
void FillRow(ColumnDesc* c, const char* text, double dec, int count, int small, DateRec d, int ok,
             double ratio) {
    SetText(c[0], text);
    c[1].cell.num = dec;
    c[2].cell.lng = count;
    c[3].cell.shrt = static_cast<std::int16_t>(small);
    c[4].cell.date = d;
    c[5].cell.logical = static_cast<std::uint8_t>(ok);
    c[6].cell.num = ratio;
}
}  // namespace

TEST(DbaseDriver, WrittenAndReadBack) {
    DbfTable t;
    CreateSample(&t, "sample.dbf");
    // The tests here open with 3 where rows are written and with 1 where they are only read.
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 3));
    FillRow(t.cols, "Main Street", 3.14159, -123456, -32000, DateRec{2004, 2, 29}, 1, 0.125);
    std::int32_t row = 0;
    ASSERT_TRUE(BaseFileAppendRow(&t.file, t.cols, &row));
    EXPECT_EQ(1, row);
    // The last value fills its field exactly: -99999999.500000000 has 19 characters. The zero date
    // stands for an empty one.
    FillRow(t.cols, "Side", -9.5, 7, 3, DateRec{0, 0, 0}, 0, -99999999.5);
    ASSERT_TRUE(BaseFileAppendRow(&t.file, t.cols, &row));
    EXPECT_EQ(2, row);
    // Rewrite row 1.
    FillRow(t.cols, "Main St", 1.0, 42, 4, DateRec{1999, 12, 31}, 0, 2.5);
    ASSERT_TRUE(BaseFileWriteRow(&t.file, t.cols, 1));
    ASSERT_TRUE(BaseFileClose(&t.file));

    ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 1));
    // Row 2 is loaded first, to show that rewriting row 1 did not disturb it.
    ASSERT_TRUE(BaseFileLoadRow(&t.file, t.cols, 2));
    EXPECT_STREQ("Side", ValueText(&t.cols[0].cell));
    EXPECT_DOUBLE_EQ(-9.5, t.cols[1].cell.num);
    EXPECT_EQ(7, t.cols[2].cell.lng);
    EXPECT_EQ(3, t.cols[3].cell.shrt);
    // An empty date field comes back with month 0.
    EXPECT_EQ(0, t.cols[4].cell.date.month);
    EXPECT_EQ(0, t.cols[5].cell.logical);
    EXPECT_DOUBLE_EQ(-99999999.5, t.cols[6].cell.num);
    ASSERT_TRUE(BaseFileLoadRow(&t.file, t.cols, 1));
    EXPECT_STREQ("Main St", ValueText(&t.cols[0].cell));
    EXPECT_EQ(42, t.cols[2].cell.lng);
    EXPECT_EQ(1999, t.cols[4].cell.date.year);
    EXPECT_EQ(12, t.cols[4].cell.date.month);
    EXPECT_DOUBLE_EQ(2.5, t.cols[6].cell.num);
    ASSERT_TRUE(BaseFileClose(&t.file));

    // Field names follow the dBASE rules.
    DbfLayerHandle* l = nullptr;
    ASSERT_EQ(kDbfOk, DbfLayerOpen(t.file.data, &l, kFileAccessRead, nullptr));
    // The blanks become underscores, the letters capitals, and the eleventh character is cut off.
    EXPECT_STREQ("ROAD_NAME_", l->fields[0].name);
    EXPECT_STREQ("A1ST", l->fields[1].name);  // the column name was made valid first: _1st
    // The widths leave room for the longest values: -2147483648 has 11 characters and -32768 has
    // 6.
    EXPECT_EQ(11, l->fields[2].width);
    EXPECT_EQ(6, l->fields[3].width);
    EXPECT_EQ(19, l->fields[6].width);
    EXPECT_EQ(9, l->fields[6].decimals);
    DbfLayerClose(l);
}

TEST(DbaseDriver, FieldNamesUnchangedWhenAsked) {
    char field[11];
    // With the flag set, the name keeps its case and blanks and is merely cut to 10 characters,
    // which with the terminator fill the buffer.
    DbfFieldName("road name 1", field, 1, SysCharset());
    EXPECT_STREQ("road name ", field);
    // Here the leading digit itself is replaced by A. In the test before, the digit survived
    // because an underscore stood in front of it.
    DbfFieldName("1st", field, 0, SysCharset());
    EXPECT_STREQ("AST", field);
}

TEST(DbaseDriver, NumberTooWideForItsFieldIsReported) {
    DbfTable t;
    CreateSample(&t, "wide.dbf");
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 3));
    ErrClear();
    FillRow(t.cols, "x", 123456.0, 1, 1, DateRec{2000, 1, 1}, 1, 1.0);  // decimal(8,2) shows at most 99999.99
    std::int32_t row = 0;
    EXPECT_FALSE(BaseFileAppendRow(&t.file, t.cols, &row));
    EXPECT_TRUE(ErrIsQueued(7301));
    ErrClear();
    FillRow(t.cols, "x", 99999.99, 1, 1, DateRec{2000, 1, 1}, 1, 1.0);
    EXPECT_TRUE(BaseFileAppendRow(&t.file, t.cols, &row));
    // Row number 1 shows that the refused append left no row behind.
    EXPECT_EQ(1, row);
}

TEST(DbaseDriver, IntegerOverNarrowCharFieldIsReportedNotCut) {
    FileHandle h = NewHandle("narrow.dbf");
    DbfFieldDesc f[] = {DbfField("CODE", 'C', 3)};
    ASSERT_EQ(kDbfOk, DbfLayerCreate(h, 1, f));
    std::string path = HandlePath(h);
    // The layer handle is given up before the driver opens the same file by its path.
    FileRelease(h);
    BaseFileRec file{};
    int n = 1;
    ColumnDesc* cols = MakeColumns({{"Code", kColInteger, 0, 0}});
    // An integer column may lie over a character field, so the narrow width matters only when a
    // value is written.
    ASSERT_TRUE(TableDriverOpen(path.c_str(), 0, &file, kDriverDbase, &n, &cols));
    ASSERT_TRUE(BaseFileOpen(nullptr, &file, 3));
    ErrClear();
    // Five digits do not fit in three characters. Cutting them would store 123, a different number
    // that looks valid.
    cols[0].cell.lng = 12345;
    std::int32_t row = 0;
    EXPECT_FALSE(BaseFileAppendRow(&file, cols, &row));
    EXPECT_TRUE(ErrIsQueued(7301));
    ErrClear();
    cols[0].cell.lng = 123;
    EXPECT_TRUE(BaseFileAppendRow(&file, cols, &row));
    ASSERT_TRUE(BaseFileClose(&file));
    ASSERT_TRUE(BaseFileOpen(nullptr, &file, 1));
    // Clears the cell, so that the 123 below must come from the file.
    cols[0].cell.lng = 0;
    ASSERT_TRUE(BaseFileLoadRow(&file, cols, 1));
    EXPECT_EQ(123, cols[0].cell.lng);
    BaseFileClose(&file);
    BaseFileFreeStructure(&file, cols);
    ColumnDescsFree(cols, 1);
}

TEST(DbaseDriver, FixtureFromAnotherTool) {
    BaseTableRec* b = BaseTableMinNew("Towns");
    // The driver type and its block have to be set first, because BaseFileReadStructure receives
    // nothing else that tells it how to read the file.
    b->file.driverType = kDriverDbase;
    DriverBlockInit(kDriverDbase, &b->file.block);
    std::string path = OrvTestData("tables/towns.dbf");
    ASSERT_TRUE(BaseFileReadStructure(path.c_str(), b));
    ASSERT_EQ(5, b->columnCount);  // the memo field has no column
    EXPECT_STREQ("Name", b->columns[0].name);
    EXPECT_STREQ("Pop", b->columns[1].name);
    EXPECT_EQ(kColDecimal, b->columns[2].cell.type);
    EXPECT_EQ(2, b->columns[2].decimals);
    EXPECT_EQ(kColDate, b->columns[3].cell.type);
    EXPECT_EQ(kColLogical, b->columns[4].cell.type);
    // Open it with those columns, as a definition would.
    FileRelease(b->file.data);
    int n = b->columnCount;
    ASSERT_TRUE(TableDriverOpen(path.c_str(), 0, &b->file, kDriverDbase, &n, &b->columns));
    // The count includes the deleted third row, so a row number within the count can still fail to
    // load.
    EXPECT_EQ(4, b->file.rowCount);
    ASSERT_TRUE(BaseFileOpen(nullptr, &b->file, 1));
    ASSERT_TRUE(BaseFileLoadRow(&b->file, b->columns, 2));
    EXPECT_STREQ("Oslo", ValueText(&b->columns[0].cell));
    EXPECT_DOUBLE_EQ(709000, b->columns[1].cell.num);
    EXPECT_DOUBLE_EQ(454.12, b->columns[2].cell.num);
    EXPECT_EQ(1048, b->columns[3].cell.date.year);
    EXPECT_EQ(1, b->columns[4].cell.logical);
    EXPECT_FALSE(BaseFileLoadRow(&b->file, b->columns, 3));  // marked deleted
    ASSERT_TRUE(BaseFileLoadRow(&b->file, b->columns, 4));
    EXPECT_EQ(2004, b->columns[3].cell.date.year);  // 30 February is taken as it stands
    EXPECT_EQ(2, b->columns[3].cell.date.month);
    EXPECT_EQ(30, b->columns[3].cell.date.day);
    BaseFileClose(&b->file);
    BaseFileFreeStructure(&b->file, b->columns);
    BaseTableMinFree(b);
}

TEST(DbaseDriver, RewriteKeepsMemoFieldBytes) {
    std::string src = OrvTestData("tables/towns.dbf");
    std::vector<unsigned char> bytes = ReadAll(src);
    std::string copy = TestPath("memo.dbf");
    // The test writes to a copy, so the shared fixture keeps its contents.
    WriteAll(copy, std::string(bytes.begin(), bytes.end()));
    BaseFileRec file{};
    ColumnDesc* cols = MakeColumns({{"Name", kColChar, 10, 0},
                                    {"Pop", kColInteger, 0, 0},
                                    {"Area", kColDecimal, 10, 2},
                                    {"Founded", kColDate, 0, 0},
                                    {"Capital", kColLogical, 0, 0}});
    int n = 5;
    // Pop is N(8,0): not an integer field of width 11, so the definition does not match.
    EXPECT_FALSE(TableDriverOpen(copy.c_str(), 0, &file, kDriverDbase, &n, &cols));
    ErrClear();
    // A decimal column of width 8 agrees with the field, and the same open now succeeds.
    cols[1].cell.type = kColDecimal;
    cols[1].width = 8;
    ASSERT_TRUE(TableDriverOpen(copy.c_str(), 0, &file, kDriverDbase, &n, &cols));
    EXPECT_TRUE(BaseFileWriteWarning(&file));  // memo fields
    ASSERT_TRUE(BaseFileOpen(nullptr, &file, 3));
    // The row is loaded before one cell is changed, so the other columns are written back with
    // their own values.
    ASSERT_TRUE(BaseFileLoadRow(&file, cols, 1));
    SetText(cols[0], "Bjorgvin");
    ASSERT_TRUE(BaseFileWriteRow(&file, cols, 1));
    ASSERT_TRUE(BaseFileClose(&file));
    std::vector<unsigned char> after = ReadAll(copy);
    // A rewrite happens in place and must not change the length of the file.
    ASSERT_EQ(bytes.size(), after.size());
    // Six descriptors, the memo field's included, give 32 + 6 * 32 + 1 = 225.
    const std::size_t rec1 = 225;  // header length
    EXPECT_EQ(0, std::memcmp(&after[rec1 + 1], "Bjorgvin  ", 10));
    // The memo field lies behind the mark and the five other fields, whose widths are 10 + 8 + 10
    // + 8 + 1 = 37. It has no column, so its bytes must pass through the rewrite unchanged.
    EXPECT_EQ(0, std::memcmp(&after[rec1 + 1 + 37], "         1", 10));  // the memo pointer
    BaseFileFreeStructure(&file, cols);
    ColumnDescsFree(cols, n);
}

TEST(Dispatch, DriverKindsAndTypes) {
    // The types 10 and 11 have no file kind, which shows as 0.
    struct Case {
        int type, kind;
    } cases[] = {{1, 18}, {2, 20}, {3, 4},  {4, 21}, {5, 17}, {6, 44},
                 {8, 63}, {9, 67}, {10, 0}, {11, 0}, {12, 85}};
    for (const Case& c : cases) EXPECT_EQ(c.kind, DriverFileKind(c.type)) << c.type;
    // The way back is not a plain inverse, because several kinds can belong to one type: 1, 2 and
    // 17 all give 5. A kind without a driver gives 0.
    struct Back {
        int kind, type;
    } back[] = {{18, 1}, {76, 1}, {1, 5}, {2, 5}, {17, 5}, {4, 3}, {85, 12}, {69, 6}, {63, 8}, {3, 0}};
    for (const Back& b : back) EXPECT_EQ(b.type, FileKindDriverType(b.kind)) << b.kind;
    DriverBlock blk;
    // Setting up the block also chooses the delimiter, a comma for the one driver and a tab for
    // the other.
    DriverBlockInit(kDriverCsvCreate, &blk);
    EXPECT_EQ(',', blk.text.delimiter);
    DriverBlockInit(kDriverText, &blk);
    EXPECT_EQ('\t', blk.text.delimiter);
}

TEST(Dispatch, UseCountAndTypeZero) {
    BaseFileRec f{};
    // This driver needs neither a path nor columns; its rows are merely counted.
    ASSERT_TRUE(BaseFileCreate(0, nullptr, -1, 0, &f, kDriverNone, 0, nullptr, nullptr, 0));
    for (int i = 1; i <= 3; ++i) {
        std::int32_t row = 0;
        ASSERT_TRUE(BaseFileAppendRow(&f, nullptr, &row));
        EXPECT_EQ(i, row);
    }
    ASSERT_TRUE(BaseFileOpen(nullptr, &f, 1));
    ASSERT_TRUE(BaseFileOpen(nullptr, &f, 1));
    // Opening an open file only raises the use count, and each open needs a close of its own.
    EXPECT_EQ(2, f.useCount);
    ASSERT_TRUE(BaseFileClose(&f));
    EXPECT_EQ(1, f.useCount);
    ASSERT_TRUE(BaseFileClose(&f));
    EXPECT_EQ(0, f.useCount);
}

TEST(Dispatch, ColumnMatchRules) {
    BaseTableRec* b = BaseTableMinNew("T");
    b->columns = MakeColumns({{"A", kColInteger, 0, 0}, {"B", kColSmallInt, 0, 0}, {"C", kColFloat, 0, 0}});
    b->columnCount = 3;
    struct Case {
        // The width and decimals that the file reports for column A. An integer matches only 11
        // and 0, the form in which the driver creates it, so a wider field or a decimal place is
        // refused.
        int width0, dec0;
        bool match;
    } cases[] = {{11, 0, true}, {12, 0, false}, {11, 1, false}};
    for (const Case& c : cases) {
        ColumnDesc* f = MakeColumns(
            {{"A", kColDecimal, c.width0, c.dec0}, {"B", kColDecimal, 6, 0}, {"C", kColDecimal, 19, 9}});
        EXPECT_EQ(c.match, ColumnDescsMatch(b, f, 3) != 0) << c.width0;
        ColumnDescsFree(f, 3);
    }
    ColumnDesc* shorter = MakeColumns({{"A", kColInteger, 0, 0}});
    // A different number of columns is enough to fail, although the one column present is equal.
    EXPECT_FALSE(ColumnDescsMatch(b, shorter, 1));
    ColumnDescsFree(shorter, 1);
    BaseTableMinFree(b);
}

TEST(Dispatch, ChangedFileThatNoLongerMatchesIsRefused) {
    DbfTable t;
    CreateSample(&t, "changed.dbf");
    BaseTableRec* b = BaseTableMinNew("Changed");
    // The table only borrows the columns, which still belong to t. They are detached before the
    // table is freed, or they would be freed twice.
    b->columns = t.cols;
    b->columnCount = t.n;
    // Open and close once so the file layer knows its time, then rewrite it with other fields.
    ASSERT_TRUE(BaseFileOpen(b, &t.file, 1));
    ASSERT_TRUE(BaseFileClose(&t.file));
    FileCloseIdle();
    // Waits until the file time has moved on, even where it is kept in whole seconds.
    sleep(1);
    FileHandle other = FileNewHandleAny(t.path.c_str(), kFileKindAnyName);
    DbfFieldDesc f[] = {DbfField("X", 'C', 2)};
    ASSERT_EQ(kDbfOk, DbfLayerCreate(other, 1, f));
    FileRelease(other);
    ErrClear();
    TableQueuedStatementsClear();
    EXPECT_FALSE(BaseFileOpen(b, &t.file, 1));
    EXPECT_TRUE(ErrIsQueued(966));
    // The use count is set to a special value that marks the file as unusable, and a statement to
    // close the table is queued.
    EXPECT_EQ(kUseCountBroken, t.file.useCount);
    ASSERT_EQ(1, TableQueuedStatementCount());
    EXPECT_STREQ("Close Table Changed", TableQueuedStatement(0));
    ErrClear();
    EXPECT_FALSE(BaseFileOpen(b, &t.file, 1));  // refused at once, without a message
    EXPECT_EQ(0, ErrCount());
    // Takes the mark away so that the destructor of t finds an ordinary closed file.
    t.file.useCount = 0;
    b->columns = nullptr;
    b->columnCount = 0;
    BaseTableMinFree(b);
    TableQueuedStatementsClear();
}

TEST(DbaseDriver, TextIsConvertedFromTheTablesCharset) {
    // Other tests in the same process may have set up the character sets already.
    if (!CsIsInitialised()) CsInit();  // part of the program's start-up
    ColumnDesc* cols = MakeColumns({{"Name", kColChar, 8, 0}});
    BaseFileRec f{};
    DriverBlock blk;
    DriverBlockInit(kDriverDbase, &blk);
    blk.dbf.charset = CsFromName("CodePage850");
    // A name that is not known would give no positive number, and the test would then prove
    // nothing about conversion.
    ASSERT_GT(blk.dbf.charset, 0);
    std::string path = TestPath("cp850.dbf");
    std::remove(path.c_str());
    ASSERT_TRUE(BaseFileCreate(0, path.c_str(), -1, 0, &f, kDriverDbase, 1, cols, &blk, 0));
    ASSERT_TRUE(BaseFileOpen(nullptr, &f, 3));
    SetText(cols[0], "caf\xE9");  // e acute in WindowsLatin1
    std::int32_t row = 0;
    ASSERT_TRUE(BaseFileAppendRow(&f, cols, &row));
    ASSERT_TRUE(BaseFileClose(&f));
    std::vector<unsigned char> bytes = ReadAll(HandlePath(f.data));
    const std::size_t rec = 32 + 32 + 1;
    // The record starts after the 65-byte header. One byte for the mark and three for "caf" come
    // before the converted letter.
    EXPECT_EQ(0x82, bytes[rec + 1 + 3]);  // e acute in code page 850
    // Empties the cell, so the text compared below must have been loaded and converted back.
    SetText(cols[0], "");
    ASSERT_TRUE(BaseFileOpen(nullptr, &f, 1));
    ASSERT_TRUE(BaseFileLoadRow(&f, cols, 1));
    EXPECT_STREQ("caf\xE9", ValueText(&cols[0].cell));
    BaseFileClose(&f);
    BaseFileFreeStructure(&f, cols);
    ColumnDescsFree(cols, 1);
}

TEST(DbaseDriver, NumberToFixedField) {
    // A value that is too wide becomes the nearest one the field can show. The sign takes a place,
    // so a field of 8 with 2 decimals runs from -9999.99 to 99999.99. The driver itself reports
    // such values instead of storing the limit.
    struct Case {
        int width, decimals;
        double value;
        const char* text;
    } cases[] = {
        {8, 2, 3.14159, "    3.14"},
        {8, 2, 123456.0, "99999.99"},
        {8, 2, -20000.0, "-9999.99"},
        {6, 0, 42.4, "    42"},
        {6, 0, 2e6, "999999"},
        {6, 0, -2e6, "-99999"},
        {11, 0, -2147483648.0, "-2147483648"},
    };
    for (const Case& c : cases) {
        char out[64];
        NumberToFixedField(out, c.width, c.decimals, c.value);
        EXPECT_STREQ(c.text, out) << c.value;
    }
}

// The alias becomes part of the statement's text, so a semicolon, blank or quote in it would
// change what the statement says. Such an alias is dropped and nothing is queued for it.
TEST(Dispatch, StatementsNeverCarryAnOddAlias) {
    TableQueuedStatementsClear();
    TableQueueAliasStatement("Close Table", "Towns_2");
    TableQueueAliasStatement("Close Table", "x; Drop Table y");
    TableQueueAliasStatement("Close Table", "a\"b");
    ASSERT_EQ(1, TableQueuedStatementCount());
    EXPECT_STREQ("Close Table Towns_2", TableQueuedStatement(0));
    TableQueuedStatementsClear();
}

TEST(DbfLayer, ChangesInsideAndOutsideTheBuffer) {
    FileHandle h = NewHandle("mixed.dbf");
    DbfFieldDesc f[] = {DbfField("A", 'C', 2)};
    ASSERT_EQ(kDbfOk, DbfLayerCreate(h, 1, f));
    DbfLayerHandle* l = nullptr;
    ASSERT_EQ(kDbfOk, DbfLayerOpen(h, &l, kFileAccessUpdate, nullptr));
    const char* texts[] = {"aa", "bb", "cc", "dd", "ee"};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(kDbfOk, DbfLayerAppendRecord(l, i + 1, texts[i]));
    ASSERT_EQ(kDbfOk, DbfLayerWriteRecord(l, 3, "CC"));  // inside the buffer of appends
    // The flush writes the first five records, so that record 6 starts a new buffer and record 1
    // lies outside it.
    ASSERT_EQ(kDbfOk, DbfLayerFlush(l));
    ASSERT_EQ(kDbfOk, DbfLayerAppendRecord(l, 6, "ff"));
    ASSERT_EQ(kDbfOk, DbfLayerDeleteRecord(l, 1));  // outside: the appends are written first
    // Records come back without a terminator, so they are compared by length.
    char out[2];
    int deleted = 0;
    ASSERT_EQ(kDbfOk, DbfLayerReadRecord(l, 6, out, &deleted));
    EXPECT_EQ(0, std::memcmp(out, "ff", 2));
    ASSERT_EQ(kDbfOk, DbfLayerClose(l));
    ASSERT_EQ(kDbfOk, DbfLayerOpen(h, &l, kFileAccessRead, nullptr));
    // The four records cover a deletion outside the buffer, a change inside it, and the last
    // record written by each of the two flushes.
    struct Want {
        int record;
        const char* text;
        int deleted;
    } want[] = {{1, "aa", 1}, {3, "CC", 0}, {5, "ee", 0}, {6, "ff", 0}};
    for (const Want& w : want) {
        ASSERT_EQ(kDbfOk, DbfLayerReadRecord(l, w.record, out, &deleted));
        EXPECT_EQ(0, std::memcmp(out, w.text, 2)) << w.record;
        EXPECT_EQ(w.deleted, deleted) << w.record;
    }
    std::int32_t n = 0;
    DbfLayerRecordCount(l, &n);
    EXPECT_EQ(6, n);
    DbfLayerClose(l);
    FileRelease(h);
}

namespace {
// A layer file of `rows` records of one C(4) field whose header then claims `claimed`.
std::string FileClaiming(const char* name, int rows, std::uint32_t claimed) {
    FileHandle h = NewHandle(name);
    DbfFieldDesc f[] = {DbfField("A", 'C', 4)};
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(kDbfOk, DbfLayerCreate(h, 1, f));
    DbfLayerHandle* l = nullptr;
    EXPECT_EQ(kDbfOk, DbfLayerOpen(h, &l, kFileAccessUpdate, nullptr));
    for (int i = 1; i <= rows; ++i) EXPECT_EQ(kDbfOk, DbfLayerAppendRecord(l, i, "abcd"));
    EXPECT_EQ(kDbfOk, DbfLayerClose(l));
    std::string path = HandlePath(h);
    FileRelease(h);
    std::vector<unsigned char> b = ReadAll(path);
    // Closing has stamped the true count, so the false one is put in afterwards, at byte 4 with
    // the low byte first.
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(claimed >> (8 * i));
    WriteAll(path, std::string(b.begin(), b.end()));
    return path;
}
}  // namespace

// Six records of 5 bytes are in the file. A header may claim fewer, but from 7 on the claim
// exceeds the data. The last two values would be negative as signed numbers and are refused too.
TEST(DbfLayer, RecordCountMustFitTheFile) {
    struct Case {
        std::uint32_t claimed;
        int result;
    } cases[] = {{6, kDbfOk},
                 {5, kDbfOk},
                 {0, kDbfOk},
                 {7, kDbfBadForm},
                 {1u << 20, kDbfBadForm},
                 {0x7FFFFFFF, kDbfBadForm},
                 {0x80000000u, kDbfBadForm},
                 {0xFFFFFFFFu, kDbfBadForm}};
    for (const Case& c : cases) {
        std::string path = FileClaiming("claims.dbf", 6, c.claimed);
        std::vector<unsigned char> before = ReadAll(path);
        FileHandle h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
        DbfLayerHandle* l = nullptr;
        EXPECT_EQ(c.result, DbfLayerOpen(h, &l, kFileAccessUpdate, nullptr)) << c.claimed;
        if (l) {
            std::int32_t count = -1;
            DbfLayerRecordCount(l, &count);
            // The header decides within that limit: a claim of 5 gives 5 records, although a sixth
            // is stored.
            EXPECT_EQ(static_cast<std::int32_t>(c.claimed), count);
            DbfLayerClose(l);
        } else {
            EXPECT_EQ(before, ReadAll(path)) << "a refused file is left as it was: " << c.claimed;
        }
        FileRelease(h);
    }
}

TEST(DbaseDriver, TableClaimingMissingRowsIsRefused) {
    std::string path = FileClaiming("phantom.dbf", 6, 1000006);
    std::vector<unsigned char> before = ReadAll(path);
    BaseFileRec file{};
    DriverBlockInit(kDriverDbase, &file.block);
    int n = 1;
    ColumnDesc* cols = MakeColumns({{"A", kColChar, 4, 0}});
    ErrClear();
    EXPECT_FALSE(TableDriverOpen(path.c_str(), 0, &file, kDriverDbase, &n, &cols));
    // At the driver level the refused layer file shows up as report 386.
    EXPECT_TRUE(ErrIsQueued(386));
    ErrClear();
    // The failed open leaves the columns with the caller.
    ColumnDescsFree(cols, n);
    EXPECT_EQ(before, ReadAll(path));
}
