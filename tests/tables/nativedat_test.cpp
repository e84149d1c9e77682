// The native data file driver: the byte layout of the .DAT file, rows written,
// read and rewritten, and the structure check against the definition.
#include "tables/nativedat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/strings.h"
#include "tables/dbflayer.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tests/support/testsupport.h"
#include "tests/tables/tables_testutil.h"
#include "values/value.h"

namespace {

// One table with its columns and file. The destructor closes the file even if the test has already
// done so, then frees the driver's structure before the columns, which that call still needs.
struct DatTable {
    BaseFileRec file{};
    ColumnDesc* cols = nullptr;
    int n = 0;
    std::string path;
    ~DatTable() {
        BaseFileClose(&file);
        BaseFileFreeStructure(&file, cols);
        ColumnDescsFree(cols, n);
    }
    // Makes an empty table; the test then opens it itself, with mode 1 where it reads, 2 where it
    // rewrites and 3 where it appends.
    void Create(const std::string& name, const std::vector<ColDef>& defs) {
        cols = MakeColumns(defs);
        n = static_cast<int>(defs.size());
        std::string p = TestPath(name);
        std::remove(p.c_str());
        ASSERT_TRUE(BaseFileCreate(0, p.c_str(), -1, 0, &file, kDriverNative, n, cols, nullptr, 0));
        // The path is taken from the handle and not from p, so the byte checks read the file the
        // driver really made.
        path = HandlePath(file.data);
    }
};

// One column for each type under test. A width of 0 stands where the type decides the width
// itself, and the third name is longer than a field name in the file can be.
const std::vector<ColDef> kSample = {
    {"Name", kColChar, 10, 0},     {"Amount", kColDecimal, 8, 2}, {"Population_2020", kColInteger, 0, 0},
    {"Small", kColSmallInt, 0, 0}, {"When", kColDate, 0, 0},      {"Ok", kColLogical, 0, 0},
    {"Ratio", kColFloat, 0, 0}};

// Each value goes into the cell member that fits the type at that position in kSample, so the two
// must be changed together.
void Fill(ColumnDesc* c, const char* text, double amount, int count, int small, DateRec d, int ok,
          double ratio) {
    SetText(c[0], text);
    c[1].cell.num = amount;
    c[2].cell.lng = count;
    c[3].cell.shrt = static_cast<std::int16_t>(small);
    c[4].cell.date = d;
    c[5].cell.logical = static_cast<std::uint8_t>(ok);
    c[6].cell.num = ratio;
}

// Reads the low byte first: bytes 01 02 give 0x0201. U32 builds on this, so C0 1D FE FF gives
// 0xFFFE1DC0, the pattern of -123456.
std::uint32_t U16(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}
std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    return U16(b, at) | (U16(b, at + 2) << 16);
}
bool AllZero(const std::vector<unsigned char>& b, std::size_t from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (b[from + i] != 0) return false;
    return true;
}

// A data file laid out by the layer itself, for structure checks.
std::string RawFile(const char* name, const std::vector<DbfFieldDesc>& fields) {
    // The file is left without records and its handle is released, so the caller opens it again by
    // path.
    std::string path = TestPath(name);
    std::remove(path.c_str());
    FileHandle h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
    EXPECT_EQ(kDbfOk, DbfLayerCreate(h, static_cast<int>(fields.size()), fields.data()));
    FileRelease(h);
    return path;
}

}  // namespace

TEST(NativeDat, FreshFileHeaderFieldByField) {
    // The header holds the date of the last change, so today is pinned for the comparison and
    // released again right after the file is made. The year is stored less 1900: 2026 becomes 126.
    DateRec today{2026, 12, 16};
    DateSetTodayForTest(&today);
    DatTable t;
    t.Create("layout.dat", kSample);
    DateSetTodayForTest(nullptr);
    std::vector<unsigned char> b = ReadAll(t.path);
    // 32 bytes of fixed header, 32 for each of the seven fields and the closing 0x0D make 257. An
    // empty table adds just the end mark 0x1A.
    const std::size_t header = 32 + 32 * 7 + 1;
    ASSERT_EQ(header + 1, b.size());
    EXPECT_EQ(3, b[0]);
    EXPECT_EQ(126, b[1]);
    EXPECT_EQ(12, b[2]);
    EXPECT_EQ(16, b[3]);
    EXPECT_EQ(0u, U32(b, 4));
    EXPECT_EQ(header, U16(b, 8));
    // The leading 1 is the deletion flag in front of the fields; with the widths it makes records
    // of 38 bytes.
    EXPECT_EQ(1u + 10 + 8 + 4 + 2 + 4 + 1 + 8, U16(b, 10));
    EXPECT_TRUE(AllZero(b, 12, 20));
    // Integers, dates and floats are declared as character fields because their raw bytes are
    // stored; only the decimal is a number field in text form, and the logical has its own letter.
    struct Expect {
        const char* name;
        char letter;
        int width, decimals;
    } fields[] = {{"Name", 'C', 10, 0}, {"Amount", 'N', 8, 2}, {"Population", 'C', 4, 0},
                  {"Small", 'C', 2, 0}, {"When", 'C', 4, 0},   {"Ok", 'L', 1, 0},
                  {"Ratio", 'C', 8, 0}};
    for (int i = 0; i < 7; ++i) {
        std::size_t d = 32 + 32 * i;
        char name[12] = {};
        // 11 bytes go into a zeroed buffer of 12, so the name is terminated whatever the file
        // holds.
        std::memcpy(name, &b[d], 11);
        EXPECT_STREQ(fields[i].name, name) << i;
        EXPECT_TRUE(AllZero(b, d + std::strlen(fields[i].name), 11 - std::strlen(fields[i].name))) << i;
        EXPECT_EQ(fields[i].letter, static_cast<char>(b[d + 11])) << i;
        EXPECT_TRUE(AllZero(b, d + 12, 4)) << i;
        EXPECT_EQ(fields[i].width, b[d + 16]) << i;
        EXPECT_EQ(fields[i].decimals, b[d + 17]) << i;
        EXPECT_TRUE(AllZero(b, d + 18, 14)) << i;
    }
    EXPECT_EQ(0x0D, b[header - 1]);
    EXPECT_EQ(0x1A, b[header]);
    // The table keeps the full name; only the file's field is cut.
    EXPECT_STREQ("Population_2020", t.cols[2].name);
}

TEST(NativeDat, RecordBytesAppendReadRewrite) {
    DatTable t;
    t.Create("rows.dat", kSample);
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 3));
    Fill(t.cols, "abc   ", 3.14159, -123456, -32000, DateRec{2004, 2, 29}, 1, 0.125);
    std::int32_t row = 0;
    ASSERT_TRUE(BaseFileAppendRow(&t.file, t.cols, &row));
    EXPECT_EQ(1, row);
    Fill(t.cols, "Side", -9.5, 7, 3, DateRec{0, 0, 0}, 0, -2.5e10);
    ASSERT_TRUE(BaseFileAppendRow(&t.file, t.cols, &row));
    EXPECT_EQ(2, row);
    EXPECT_EQ(2, t.file.rowCount);
    ASSERT_TRUE(BaseFileClose(&t.file));

    std::vector<unsigned char> b = ReadAll(t.path);
    const std::size_t header = 257, length = 38;
    ASSERT_EQ(header + 2 * length + 1, b.size());
    EXPECT_EQ(2u, U32(b, 4));
    EXPECT_EQ(0x1A, b.back());
    // Offsets within a record follow from the widths: flag at 0, Name at 1, Amount 11,
    // Population_2020 19, Small 23, When 25, Ok 29 and Ratio 30, up to the length of 38.
    std::size_t r = header;
    EXPECT_EQ(' ', b[r]);
    EXPECT_EQ(0, std::memcmp(&b[r + 1], "abc\0\0\0\0\0\0\0", 10));  // trailing blanks cut on append
    // Decimals are rounded to the column's places and set flush right: 3.14159 fills eight
    // characters with four blanks in front.
    EXPECT_EQ(0, std::memcmp(&b[r + 11], "    3.14", 8));
    EXPECT_EQ(static_cast<std::uint32_t>(-123456), U32(b, r + 19));
    EXPECT_EQ(static_cast<std::uint16_t>(-32000), U16(b, r + 23));
    // A date takes four bytes: a two-byte year, then one byte each for month and day.
    EXPECT_EQ(2004u, U16(b, r + 25));
    EXPECT_EQ(2, b[r + 27]);
    EXPECT_EQ(29, b[r + 28]);
    EXPECT_EQ(1, b[r + 29]);
    double ratio = 0;
    // The eight bytes are put together from two low-first halves and copied as bits, so the check
    // does not depend on the byte order of the machine.
    std::uint64_t bits = U32(b, r + 30) | (static_cast<std::uint64_t>(U32(b, r + 34)) << 32);
    std::memcpy(&ratio, &bits, 8);
    EXPECT_EQ(0.125, ratio);
    EXPECT_EQ(0, b[r + length + 27]);  // the empty date keeps month 0

    // Rewrite row 1 and read both back.
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 2));
    Fill(t.cols, "Main St", 1.0, 42, 4, DateRec{1999, 12, 31}, 0, 2.5);
    ASSERT_TRUE(BaseFileWriteRow(&t.file, t.cols, 1));
    ASSERT_TRUE(BaseFileClose(&t.file));
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 1));
    // The cells still hold the values just written to row 1, so row 2 is loaded first; row 1 then
    // has to come from the file as well.
    ASSERT_TRUE(BaseFileLoadRow(&t.file, t.cols, 2));
    EXPECT_STREQ("Side", ValueText(&t.cols[0].cell));
    EXPECT_DOUBLE_EQ(-9.5, t.cols[1].cell.num);
    EXPECT_EQ(7, t.cols[2].cell.lng);
    EXPECT_EQ(3, t.cols[3].cell.shrt);
    EXPECT_EQ(0, t.cols[4].cell.date.month);
    EXPECT_EQ(0, t.cols[5].cell.logical);
    EXPECT_EQ(-2.5e10, t.cols[6].cell.num);
    ASSERT_TRUE(BaseFileLoadRow(&t.file, t.cols, 1));
    EXPECT_STREQ("Main St", ValueText(&t.cols[0].cell));
    EXPECT_DOUBLE_EQ(1.0, t.cols[1].cell.num);
    EXPECT_EQ(42, t.cols[2].cell.lng);
    EXPECT_EQ(4, t.cols[3].cell.shrt);
    EXPECT_EQ(1999, t.cols[4].cell.date.year);
    EXPECT_EQ(12, t.cols[4].cell.date.month);
    EXPECT_EQ(31, t.cols[4].cell.date.day);
    EXPECT_EQ(0, t.cols[5].cell.logical);
    EXPECT_EQ(2.5, t.cols[6].cell.num);
    EXPECT_EQ(1, t.file.currentRow);
    ASSERT_TRUE(BaseFileClose(&t.file));
    b = ReadAll(t.path);
    EXPECT_EQ(0, std::memcmp(&b[header + 1], "Main St\0\0\0", 10));
    // A rewrite replaces the record in place, so the file keeps its length and its end mark.
    EXPECT_EQ(header + 2 * length + 1, b.size());
}

TEST(NativeDat, DeletedRowReadsFailQuietly) {
    DatTable t;
    t.Create("deleted.dat", {{"Name", kColChar, 4, 0}});
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 3));
    std::int32_t row = 0;
    for (const char* s : {"one", "two"}) {
        SetText(t.cols[0], s);
        ASSERT_TRUE(BaseFileAppendRow(&t.file, t.cols, &row));
    }
    ASSERT_TRUE(BaseFileDeleteRow(&t.file, 1));
    ASSERT_TRUE(BaseFileClose(&t.file));
    // With one field the header is 65 bytes long, so this is the flag of the first record.
    // Deleting sets it to an asterisk and leaves the record where it is.
    EXPECT_EQ('*', ReadAll(t.path)[32 + 32 + 1]);
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 1));
    ErrClear();
    EXPECT_FALSE(BaseFileLoadRow(&t.file, t.cols, 1));
    // A deleted row is an ordinary outcome for a reader going through the rows, so the load fails
    // without queuing an error.
    EXPECT_EQ(0, ErrCount());
    ASSERT_TRUE(BaseFileLoadRow(&t.file, t.cols, 2));
    EXPECT_STREQ("two", ValueText(&t.cols[0].cell));
    // Row 3 lies past the last record and fails too.
    EXPECT_FALSE(BaseFileLoadRow(&t.file, t.cols, 3));
}

TEST(NativeDat, DecimalFieldsAreClampedAndRounded) {
    // A value too large for its field becomes the largest that fits. The minus sign and the
    // decimal point take places as well: width 5 holds 99999 but only -9999, and width 10 with 2
    // decimals holds 9999999.99 but only -999999.99.
    struct Case {
        int width, decimals;
        double value;
        const char* stored;
        double readBack;
    } cases[] = {
        {5, 0, 123456, "99999", 99999},           {5, 0, -123456, "-9999", -9999},
        {8, 2, 3.14159, "    3.14", 3.14},        {10, 2, 1e12, "9999999.99", 9999999.99},
        {10, 2, -1e12, "-999999.99", -999999.99}, {6, 1, -2.5, "  -2.5", -2.5},
    };
    for (const Case& c : cases) {
        DatTable t;
        t.Create("decimal.dat", {{"D", kColDecimal, c.width, c.decimals}});
        ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 3));
        t.cols[0].cell.num = c.value;
        std::int32_t row = 0;
        ASSERT_TRUE(BaseFileAppendRow(&t.file, t.cols, &row));
        ASSERT_TRUE(BaseFileClose(&t.file));
        std::vector<unsigned char> b = ReadAll(t.path);
        ASSERT_EQ(65u + 1 + c.width + 1, b.size());
        // The text starts at byte 66, after the 65 bytes of header and the record's flag.
        EXPECT_EQ(std::string(c.stored), std::string(b.begin() + 66, b.begin() + 66 + c.width)) << c.value;
        ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 1));
        ASSERT_TRUE(BaseFileLoadRow(&t.file, t.cols, 1));
        EXPECT_DOUBLE_EQ(c.readBack, t.cols[0].cell.num) << c.value;
    }
}

TEST(NativeDat, NotANumberIsRefusedAndNothingWritten) {
    DatTable t;
    t.Create("nan.dat", {{"D", kColDecimal, 8, 2}});
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 3));
    ErrClear();
    t.cols[0].cell.num = std::nan("");
    std::int32_t row = 0;
    EXPECT_FALSE(BaseFileAppendRow(&t.file, t.cols, &row));
    EXPECT_TRUE(ErrIsQueued(7301));
    ErrClear();
    ASSERT_TRUE(BaseFileClose(&t.file));
    EXPECT_EQ(0, t.file.rowCount);
    // The count in the file must still be 0 after the close, just as in memory, so the refused row
    // was not half added.
    EXPECT_EQ(0u, U32(ReadAll(t.path), 4));
}

TEST(NativeDat, ObjectColumnBecomesText) {
    DatTable t;
    t.Create("object.dat", {{"Obj", kColChar25, 0, 0}});
    // The create call changes the caller's column: the special type turns into plain text of width
    // 25, and the file shows the same.
    EXPECT_EQ(kColChar, t.cols[0].cell.type);
    EXPECT_EQ(25, t.cols[0].width);
    std::vector<unsigned char> b = ReadAll(t.path);
    EXPECT_EQ('C', b[32 + 11]);
    EXPECT_EQ(25, b[32 + 16]);
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.file, 3));
    SetText(t.cols[0], "Region");
    std::int32_t row = 0;
    ASSERT_TRUE(BaseFileAppendRow(&t.file, t.cols, &row));
    // Emptied so that the load has to bring the text back. The row is read in the session that
    // appended it, without a close between.
    SetText(t.cols[0], "");
    ASSERT_TRUE(BaseFileLoadRow(&t.file, t.cols, 1));
    EXPECT_STREQ("Region", ValueText(&t.cols[0].cell));
}

TEST(NativeDat, TooManyColumnsWritesNoFile) {
    std::vector<ColDef> defs;
    // The column definitions hold pointers to these names, so the array has to outlive the loop.
    // The longest name, C250, fits easily into eight bytes.
    static char names[251][8];
    for (int i = 0; i < 251; ++i) {
        ASSERT_LT(std::snprintf(names[i], sizeof names[i], "C%d", i), 8);
        defs.push_back({names[i], kColSmallInt, 0, 0});
    }
    ColumnDesc* cols = MakeColumns(defs);
    std::string path = TestPath("wide.dat");
    std::remove(path.c_str());
    BaseFileRec file{};
    ErrClear();
    EXPECT_FALSE(BaseFileCreate(0, path.c_str(), -1, 0, &file, kDriverNative, 251, cols, nullptr, 0));
    EXPECT_TRUE(ErrIsQueued(877));
    ErrClear();
    EXPECT_TRUE(ReadAll(path).empty());
    // An empty read could also come from an empty file, so opening it shows that no file exists at
    // all.
    EXPECT_EQ(nullptr, std::fopen(path.c_str(), "rb"));
    ColumnDescsFree(cols, 251);
}

TEST(NativeDat, StructureCheckAgainstTheDefinition) {
    // Binary columns need a character field of exactly their own width, 2 for a small integer and
    // 4 for an integer. A float also accepts a number field, and a text column accepts another
    // width and takes it over. A different field count or letter is refused.
    struct Case {
        const char* what;
        std::vector<DbfFieldDesc> fields;
        std::vector<ColDef> columns;
        bool opens;
    } cases[] = {
        {"matching",
         {DbfField("A", 'C', 6), DbfField("B", 'C', 2), DbfField("C", 'N', 7, 2)},
         {{"A", kColChar, 6, 0}, {"B", kColSmallInt, 0, 0}, {"C", kColDecimal, 7, 2}},
         true},
        {"one field fewer",
         {DbfField("A", 'C', 6)},
         {{"A", kColChar, 6, 0}, {"B", kColSmallInt, 0, 0}},
         false},
        {"small integer 4 wide", {DbfField("B", 'C', 4)}, {{"B", kColSmallInt, 0, 0}}, false},
        {"integer 2 wide", {DbfField("B", 'C', 2)}, {{"B", kColInteger, 0, 0}}, false},
        {"date over a number", {DbfField("B", 'N', 8)}, {{"B", kColDate, 0, 0}}, false},
        {"logical over char", {DbfField("B", 'C', 1)}, {{"B", kColLogical, 0, 0}}, false},
        {"float as a number field", {DbfField("F", 'N', 19, 9)}, {{"F", kColFloat, 0, 0}}, true},
        {"memo field", {DbfField("M", 'M', 10)}, {{"M", 9, 10, 0}}, false},
        {"char takes the file's width", {DbfField("A", 'C', 12)}, {{"A", kColChar, 6, 0}}, true},
    };
    for (Case& c : cases) {
        std::string path = RawFile("check.dat", c.fields);
        BaseFileRec file{};
        DriverBlockInit(kDriverNative, &file.block);
        int n = static_cast<int>(c.columns.size());
        ColumnDesc* cols = MakeColumns(c.columns);
        ErrClear();
        // The column count and the columns go in by address, and the values left there are the
        // ones freed at the end.
        EXPECT_EQ(c.opens, TableDriverOpen(path.c_str(), 0, &file, kDriverNative, &n, &cols) != 0) << c.what;
        if (c.opens) {
            // Holds for each case that opens: the column ends up as wide as the file's field, so
            // the float over a number field becomes 19 wide and the text declared as 6 becomes 12.
            EXPECT_EQ(c.fields[0].width, cols[0].width) << c.what;
            BaseFileFreeStructure(&file, cols);
        } else {
            EXPECT_TRUE(ErrIsQueued(386)) << c.what;
        }
        ErrClear();
        ColumnDescsFree(cols, n);
    }
}

TEST(NativeDat, FloatInNumberFieldReadAndWrittenAsText) {
    std::string path = RawFile("floattext.dat", {DbfField("F", 'N', 12, 3)});
    BaseFileRec file{};
    DriverBlockInit(kDriverNative, &file.block);
    int n = 1;
    ColumnDesc* cols = MakeColumns({{"F", kColFloat, 0, 0}});
    ASSERT_TRUE(TableDriverOpen(path.c_str(), 0, &file, kDriverNative, &n, &cols));
    ASSERT_TRUE(BaseFileOpen(nullptr, &file, 3));
    // Three decimals and width 12 turn this into -12.346 with five blanks in front. The file keeps
    // no more digits, so the rounded value is what comes back.
    cols[0].cell.num = -12.3456;
    std::int32_t row = 0;
    ASSERT_TRUE(BaseFileAppendRow(&file, cols, &row));
    ASSERT_TRUE(BaseFileClose(&file));
    std::vector<unsigned char> b = ReadAll(path);
    EXPECT_EQ("     -12.346", std::string(b.begin() + 66, b.begin() + 78));
    ASSERT_TRUE(BaseFileOpen(nullptr, &file, 1));
    // Cleared so that the value can only come from the file.
    cols[0].cell.num = 0;
    ASSERT_TRUE(BaseFileLoadRow(&file, cols, 1));
    EXPECT_DOUBLE_EQ(-12.346, cols[0].cell.num);
    BaseFileClose(&file);
    BaseFileFreeStructure(&file, cols);
    ColumnDescsFree(cols, 1);
}

TEST(NativeDat, TextIsKeptInTheTablesCharacterSet) {
    BaseFileRec file{};
    DriverBlockInit(kDriverNative, &file.block);
    file.block.dbf.charset = CsFromName("CodePage437");
    ASSERT_GE(file.block.dbf.charset, 0);
    ColumnDesc* cols = MakeColumns({{"Town", kColChar, 8, 0}});
    std::string path = TestPath("charset.dat");
    std::remove(path.c_str());
    // The settings are passed as a separate copy, so they do not alias the block inside the record
    // that the same call fills.
    DriverBlock block = file.block;
    ASSERT_TRUE(BaseFileCreate(0, path.c_str(), -1, 0, &file, kDriverNative, 1, cols, &block, 0));
    ASSERT_TRUE(BaseFileOpen(nullptr, &file, 3));
    // The hex escape ends at the r, which is not a hex digit, so the string needs no split.
    SetText(cols[0], "Z\xFCrich");  // u-umlaut in WindowsLatin1
    std::int32_t row = 0;
    ASSERT_TRUE(BaseFileAppendRow(&file, cols, &row));
    ASSERT_TRUE(BaseFileClose(&file));
    std::vector<unsigned char> b = ReadAll(HandlePath(file.data));
    // Byte 65 is the flag, 66 the Z and 67 the converted letter. Loading converts it back, so the
    // cell compares equal to the original text.
    EXPECT_EQ(0x81, b[32 + 32 + 1 + 2]);  // the same letter in code page 437
    ASSERT_TRUE(BaseFileOpen(nullptr, &file, 1));
    SetText(cols[0], "");
    ASSERT_TRUE(BaseFileLoadRow(&file, cols, 1));
    EXPECT_STREQ("Z\xFCrich", ValueText(&cols[0].cell));
    BaseFileClose(&file);
    BaseFileFreeStructure(&file, cols);
    ColumnDescsFree(cols, 1);
}

TEST(NativeDat, WiderTextInTheFileIsReadWhole) {
    std::string path = RawFile("wider.dat", {DbfField("A", 'C', 12)});
    FileHandle h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
    DbfLayerHandle* l = nullptr;
    // The row is written through the layer itself, because a table declared with width 6 could not
    // be trusted to put twelve characters into the file.
    ASSERT_EQ(kDbfOk, DbfLayerOpen(h, &l, kFileAccessUpdate, nullptr));
    ASSERT_EQ(kDbfOk, DbfLayerAppendRecord(l, 1, "twelve chars"));
    ASSERT_EQ(kDbfOk, DbfLayerClose(l));
    FileRelease(h);
    BaseFileRec file{};
    DriverBlockInit(kDriverNative, &file.block);
    int n = 1;
    ColumnDesc* cols = MakeColumns({{"A", kColChar, 6, 0}});
    ASSERT_TRUE(TableDriverOpen(path.c_str(), 0, &file, kDriverNative, &n, &cols));
    // The definition says 6, but the open widens the column to the file's 12, which is what lets
    // the load return the whole text.
    EXPECT_EQ(12, cols[0].width);
    ASSERT_TRUE(BaseFileOpen(nullptr, &file, 2));
    ASSERT_TRUE(BaseFileLoadRow(&file, cols, 1));
    EXPECT_STREQ("twelve chars", ValueText(&cols[0].cell));
    // Writing the loaded row straight back must not cut it to the declared width, or a mere
    // rewrite would lose data.
    ASSERT_TRUE(BaseFileWriteRow(&file, cols, 1));
    ASSERT_TRUE(BaseFileClose(&file));
    std::vector<unsigned char> b = ReadAll(path);
    EXPECT_EQ("twelve chars", std::string(b.begin() + 66, b.begin() + 78));
    BaseFileFreeStructure(&file, cols);
    ColumnDescsFree(cols, 1);
}

TEST(NativeDat, DataFileClaimingMissingRowsIsRefused) {
    std::string path = RawFile("phantom.dat", {DbfField("A", 'C', 4)});
    FileHandle h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
    DbfLayerHandle* l = nullptr;
    ASSERT_EQ(kDbfOk, DbfLayerOpen(h, &l, kFileAccessUpdate, nullptr));
    for (int i = 1; i <= 6; ++i) ASSERT_EQ(kDbfOk, DbfLayerAppendRecord(l, i, "abcd"));
    ASSERT_EQ(kDbfOk, DbfLayerClose(l));
    FileRelease(h);
    // Six records of 5 bytes follow a header of 65, so a claim of 7 is one record too many. The
    // second claim is the largest signed 32-bit number; times 5 it no longer fits into 32 bits, so
    // the size check must not wrap.
    for (std::uint32_t claimed : {7u, 0x7FFFFFFFu}) {
        std::vector<unsigned char> b = ReadAll(path);
        // Bytes 4 to 7 hold the record count, low byte first: 7 becomes 07 00 00 00.
        for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(claimed >> (8 * i));
        WriteAll(path, std::string(b.begin(), b.end()));
        BaseFileRec file{};
        DriverBlockInit(kDriverNative, &file.block);
        int n = 1;
        ColumnDesc* cols = MakeColumns({{"A", kColChar, 4, 0}});
        ErrClear();
        EXPECT_FALSE(TableDriverOpen(path.c_str(), 0, &file, kDriverNative, &n, &cols)) << claimed;
        EXPECT_TRUE(ErrIsQueued(386)) << claimed;
        ErrClear();
        ColumnDescsFree(cols, n);
        // The refused file must keep even its wrong count; the open may not correct it on the way
        // out.
        EXPECT_EQ(b, ReadAll(path)) << "nothing is written to a refused file";
    }
}
