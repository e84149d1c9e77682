// Lotus worksheets read as tables: record framing, ranges, column building,
// cell values, and damaged files refused. The files are written here from the
// record layouts, older (.WK1) and newer (.WK3) format.
#include "tables/wks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"
#include "tests/support/recordbytes.h"
#include "tests/support/testsupport.h"

namespace {

// A double as the 10-byte extended number of the newer format.
std::string Extended(double v) {
    // Ten little-endian bytes: eight of mantissa, then a word whose low 15 bits are the exponent
    // and whose top bit is the sign. Zero returns early because the general path would give it a
    // non-zero exponent with no integer bit.
    std::string s(10, '\0');
    if (v == 0) return s;
    int e = 0;
    double m = std::frexp(std::fabs(v), &e);  // v = m * 2^e, 0.5 <= m < 1
    // Scaling m from [0.5, 1) by 2^64 puts the mantissa in [2^63, 2^64), so its top bit, the
    // explicit integer bit of this format, is set. A double's 53 bits fit without rounding.
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
    // The stored mantissa reads as 1.f rather than 0.5 to 1, hence e - 1, plus the bias 16383. For
    // 1.0, frexp gives m = 0.5 and e = 1, so the exponent is 16383 (0x3FFF) and the last two bytes
    // are FF 3F.
    int exponent = e - 1 + 16383;
    for (int i = 0; i < 8; ++i) s[i] = static_cast<char>((mantissa >> (8 * i)) & 0xFF);
    int word = exponent | (v < 0 ? 0x8000 : 0);
    s[8] = static_cast<char>(word & 0xFF);
    s[9] = static_cast<char>(word >> 8);
    return s;
}

// Collects the records of one worksheet in file order. Rec returns the sheet itself so that calls
// can be chained, and End appends the closing record to a copy, leaving bytes open for more
// records.
struct Sheet {
    std::string bytes;
    Sheet& Rec(int type, const std::string& body) {
        bytes += LeRecord(type, body);
        return *this;
    }
    std::string End() const { return bytes + LeRecord(1, ""); }
};

// Older format.
Sheet Wk1(int lastCol, int lastRow, int titleRows = -1) {
    // lastCol and lastRow are zero-based and inclusive: Wk1(2, 3) declares three columns and four
    // rows. The default titleRows of -1 leaves the window record out; otherwise the count goes in
    // at offset 18 (6 + 2 + 10) of its body.
    Sheet s;
    s.Rec(0, LeU16(0x0406));
    s.Rec(6, LeU16(0) + LeU16(0) + LeU16(lastCol) + LeU16(lastRow));
    if (titleRows >= 0) s.Rec(7, std::string(6, '\0') + LeU16(9) + std::string(10, '\0') + LeU16(titleRows));
    return s;
}
std::string OldPos(int fmt, int col, int row) {
    // Five bytes: format, column word, row word. The newer format puts the row before the column,
    // so the two position helpers cannot stand in for one another.
    return std::string(1, static_cast<char>(fmt)) + LeU16(col) + LeU16(row);
}
void OldNumber(Sheet& s, int fmt, int col, int row, double v) {
    s.Rec(14, OldPos(fmt, col, row) + LeDouble(v));
}
void OldLabel(Sheet& s, int col, int row, const std::string& text) {
    // The text is stored between a leading apostrophe and a closing zero byte. Neither belongs to
    // the value, as the expected names and cells show.
    s.Rec(15, OldPos(0x7F, col, row) + "'" + text + std::string(1, '\0'));
}
void OldInteger(Sheet& s, int fmt, int col, int row, int v) {
    s.Rec(13, OldPos(fmt, col, row) + LeU16(v));
}

// Newer format: sheets first..last, the whole range of the beginning record.
Sheet Wk3(int lastSheet, int lastCol, int lastRow, int defaultFormat = -1) {
    Sheet s;
    // The fields written here take 12 bytes: first row at offset 4, first sheet and column at 6
    // and 7, last row at 8, last sheet and column at 10 and 11. The body must be padded to 26
    // bytes before byte 16 can be set.
    std::string bof = LeU16(0x1000) + LeU16(0) + LeU16(0) + std::string(1, '\0') + std::string(1, '\0') +
                      LeU16(lastRow) + std::string(1, static_cast<char>(lastSheet)) +
                      std::string(1, static_cast<char>(lastCol));
    bof += std::string(26 - bof.size(), '\0');
    bof[16] = 1;
    s.Rec(0, bof);
    // One format record is written per sheet. With the default of -1 there is none, so the next
    // record added is the second of the file, which the password case relies on.
    if (defaultFormat >= 0)
        for (int sheet = 0; sheet <= lastSheet; ++sheet)
            s.Rec(19, std::string(1, static_cast<char>(sheet)) + std::string(1, '\1') + LeU16(0) +
                          std::string(1, static_cast<char>(defaultFormat)));
    return s;
}
std::string NewPos(int sheet, int col, int row) {
    // Sheet and column are single bytes after the row word, so neither can go above 255.
    return LeU16(row) + std::string(1, static_cast<char>(sheet)) + std::string(1, static_cast<char>(col));
}

std::string WriteWksFile(const std::string& name, const std::string& bytes) {
    std::string path = OrvTestFolder("wks") + "/" + name;
    // Binary mode keeps bytes equal to a line feed from being translated on some platforms. The
    // stream is a temporary, so the file is flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A driver record on the file, with the range and titles of a definition.
struct SheetFile {
    BaseFileRec f{};
    ColumnDesc* columns = nullptr;
    // Range and titles are filled in after DriverBlockInit, so nothing it sets up can overwrite
    // them. An empty range leaves the choice of cells to the reader.
    explicit SheetFile(const std::string& path, const char* range = "", int titles = 0) {
        f.driverType = kDriverLotus;
        DriverBlockInit(kDriverLotus, &f.block);
        StrCopyBounded(f.block.sheet.range, range, sizeof f.block.sheet.range);
        f.block.sheet.titles = static_cast<std::uint8_t>(titles);
        f.data = FileNewHandleChecked(path.c_str(), kFileKindAnyName);
    }
    // Must succeed before Row is called: it fills in the columns that Row reads into and the
    // column count that it loops over.
    bool Structure() { return WksOpenStructure(&f, &columns) != 0; }
    // Opens the driver, reads one row (counted from 1) into the column cells and gives each as
    // text. A failed open or read returns an empty vector, which no expected row equals.
    std::vector<std::string> Row(int row) {
        std::vector<std::string> out;
        if (!WksDriverOpen(&f, kFileAccessRead)) return out;
        if (!WksReadRow(&f, row, columns)) return out;
        for (int i = 0; i < f.columnCount; ++i) {
            char text[300] = {};
            ValueToText(&columns[i].cell, text, sizeof text, -1, 0);
            out.push_back(text);
        }
        WksDriverClose(&f);
        return out;
    }
    // The column count lives in f and is needed to free the descriptions, so f must stay intact
    // until then. The file handle goes last, and just when one was obtained.
    ~SheetFile() {
        WksDriverFree(&f);
        if (columns) ColumnDescsFree(columns, f.columnCount);
        if (f.data > 0) FileRelease(f.data);
    }
};

}  // namespace

TEST(Lotus, TitleRowOfTheWindowStartsTheRangeAndNamesTheColumns) {
    // Columns A to C and rows 1 to 4, with one title row recorded in the window. Taking the titles
    // off leaves the three rows expected below.
    Sheet s = Wk1(2, 3, 1);
    OldLabel(s, 0, 0, "Town");
    OldLabel(s, 1, 0, "2 Area");
    OldLabel(s, 2, 0, "Founded");
    OldLabel(s, 0, 1, "Ashby");
    OldNumber(s, 0x02, 1, 1, 12.5);
    OldInteger(s, 0x72, 2, 1, 61);
    OldLabel(s, 0, 2, "Bexley Heath");
    OldNumber(s, 0x02, 1, 2, 3.25);
    OldInteger(s, 0x72, 2, 2, 1);
    OldLabel(s, 0, 3, "Crail");
    std::string path = WriteWksFile("titles.wk1", s.End());
    QueuedErrors q;
    SheetFile t(path, "", 1);
    ASSERT_TRUE(t.Structure()) << OrvTestQueuedIds();
    ASSERT_EQ(t.f.columnCount, 3);
    EXPECT_EQ(t.f.rowCount, 3);
    EXPECT_STREQ(t.columns[0].name, "Town");
    // A name cannot begin with a digit or hold a space: "2 Area" gets an underscore in front and
    // another in place of the space.
    EXPECT_STREQ(t.columns[1].name, "_2_Area");
    EXPECT_STREQ(t.columns[2].name, "Founded");
    EXPECT_EQ(t.columns[0].cell.type, kColChar);
    // The width is that of the longest cell, "Bexley Heath" with 12 characters.
    EXPECT_EQ(t.columns[0].width, 12);
    EXPECT_EQ(t.columns[1].cell.type, kColDecimal);
    EXPECT_EQ(t.columns[1].decimals, 2);
    EXPECT_EQ(t.columns[2].cell.type, kColDate);
    // The integer 61 under date format 0x72 is day 61, which reads as 1 March 1900; the 1 in the
    // next row is 1 January.
    EXPECT_EQ(t.Row(1), (std::vector<std::string>{"Ashby", "12.5", "19000301"}));
    EXPECT_EQ(t.Row(2), (std::vector<std::string>{"Bexley Heath", "3.25", "19000101"}));
    // Cells missing from a row read as empty; reading back never rewinds wrongly.
    EXPECT_EQ(t.Row(3), (std::vector<std::string>{"Crail", "0", ""}));
    // Going back from row 3 to row 1 makes the reader find an earlier cell again.
    EXPECT_EQ(t.Row(1)[0], "Ashby");
}

TEST(Lotus, ColumnTypesMergeByTheOrderOfTheirCells) {
    struct Case {
        int firstFormat, secondFormat, width, type, decimals;
    } cases[] = {
        {0x02, 0x72, 0, kColChar, 0},     // fixed then date: text
        {0x72, 0x02, 0, kColDecimal, 2},  // date then fixed: the fixed format wins
        {0x02, 0x02, 24, kColFloat, 0},   // a fixed column wider than 19 is Float
        {0x02, 0x7F, 0, kColFloat, 0},    // fixed then general
    };
    int n = 0;
    for (const Case& c : cases) {
        Sheet s = Wk1(0, 1);
        if (c.width)
            s.Rec(7, std::string(20, '\0')).Rec(8, LeU16(0) + std::string(1, static_cast<char>(c.width)));
        // Both cells lie in column A, one row apart, and are written in row order, so firstFormat
        // is met first when the column type is built.
        OldNumber(s, c.firstFormat, 0, 0, 2);
        OldNumber(s, c.secondFormat, 0, 1, 3);
        std::string path = WriteWksFile("types" + std::to_string(n++) + ".wk1", s.End());
        SheetFile t(path);
        ASSERT_TRUE(t.Structure()) << OrvTestQueuedIds();
        // n was already increased when the file was named, so the number in a failure message is
        // one more than the index of the case.
        EXPECT_EQ(t.columns[0].cell.type, c.type) << n;
    }
    // Integer cells under a date format are dates; a date then a small integer is text.
    Sheet s = Wk1(1, 1);
    // Column A gets a date, then a plain integer; column B gets plain integers twice. The same two
    // formats on number records gave Decimal above, so the record type counts as well as the
    // format.
    OldInteger(s, 0x72, 0, 0, 10);
    OldInteger(s, 0x02, 1, 0, 10);
    OldInteger(s, 0x02, 0, 1, 7);
    OldInteger(s, 0x02, 1, 1, 7);
    SheetFile t(WriteWksFile("ints.wk1", s.End()));
    ASSERT_TRUE(t.Structure());
    EXPECT_EQ(t.columns[0].cell.type, kColChar);
    EXPECT_EQ(t.columns[1].cell.type, kColSmallInt);
}

TEST(Lotus, DaySerialsCountTheLeapDayThatNeverWas) {
    Sheet s = Wk1(0, 3);
    // January and February 1900 have 31 + 28 = 59 days, so serial 59 is 28 February. Serial 60
    // stands for a 29 February that did not exist and falls back to the 28th; from 61 on the count
    // agrees with the calendar again.
    double serials[] = {59, 60, 61, 1};
    for (int i = 0; i < 4; ++i) OldNumber(s, 0x72, 0, i, serials[i]);
    SheetFile t(WriteWksFile("dates.wk1", s.End()));
    ASSERT_TRUE(t.Structure());
    const char* expected[] = {"19000228", "19000228", "19000301", "19000101"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.Row(i + 1), std::vector<std::string>{expected[i]}) << serials[i];
}

TEST(Lotus, RangeTexts) {
    // With 301 columns in the sheet, A1..IR1 (252 columns) lies inside it. Its refusal is
    // therefore about the width of the range, not about leaving the sheet.
    Sheet s = Wk1(300, 20);
    // The name fills a 16-byte field, then come first column, first row, last column and last row,
    // counted from zero. 1, 1, 2, 4 is B2..C5: two columns and four rows.
    s.Rec(11, std::string("Towns") + std::string(11, '\0') + LeU16(1) + LeU16(1) + LeU16(2) + LeU16(4));
    // A single cell is enough: the expected counts come from the range text, so B2..D10 has 3
    // columns and 9 rows although most of its cells are missing.
    OldNumber(s, 0x7F, 1, 1, 5);
    std::string path = WriteWksFile("ranges.wk1", s.End());
    struct Case {
        const char* range;
        int columns, rows;
        MessageId error;
    } cases[] = {
        {"B2..D10", 3, 9, 0},
        {"R2C2:R10C4", 3, 9, 0},
        {"b2:d10", 3, 9, 0},
        {"C3", 1, 1, 0},
        {"Towns", 2, 4, 0},
        {"A1..IR1", 0, 0, kMsgSheetRangeInvalid},
        {"D3..B3", 0, 0, kMsgSheetRangeInvalid},
        {"Nowhere", 0, 0, kMsgSheetRangeNotFound},
        {"B:A1..B:C5", 0, 0, kMsgSheetRangeNotFound},  // no sheet prefixes in the older format
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        SheetFile t(path, c.range);
        bool ok = t.Structure();
        // An error of 0 marks a range that must open; for the others the message is checked too,
        // since a text that cannot be a range and one that is not found are told apart.
        if (c.error) {
            EXPECT_FALSE(ok) << c.range;
            EXPECT_TRUE(ErrIsQueued(c.error)) << c.range << " " << OrvTestQueuedIds();
        } else {
            ASSERT_TRUE(ok) << c.range << " " << OrvTestQueuedIds();
            EXPECT_EQ(t.f.columnCount, c.columns) << c.range;
            EXPECT_EQ(t.f.rowCount, c.rows) << c.range;
        }
    }
}

TEST(Lotus, NewerFormatSheetsCompactNumbersAndMarkers) {
    Sheet s = Wk3(1, 2, 2, 0x71);  // default format: Float
    // Sheet A holds one row; sheet B three compact numbers, a number and a marker.
    s.Rec(22, NewPos(0, 0, 0) + "'first" + std::string(1, '\0'));
    // A clear low bit means a plain integer in the upper 15 bits: 0x0014 is 20, halved to 10. The
    // next two have the low bit set, so the upper 12 bits, here 1, are multiplied by a factor that
    // the bits between select: 0.05 for 0x0015 and 500 for 0x0013.
    s.Rec(24, NewPos(1, 0, 0) + LeU16(0x0014));
    s.Rec(24, NewPos(1, 1, 0) + LeU16(0x0015));
    s.Rec(24, NewPos(1, 2, 0) + LeU16(0x0013));
    s.Rec(23, NewPos(1, 0, 1) + Extended(-1234.5));
    std::string marker = Extended(1.0);
    // The exponent word becomes 0x7FFF, all exponent bits set, which is no finite number. Such a
    // cell must read as 0 instead of failing the row.
    marker[8] = '\xFF';
    marker[9] = '\x7F';
    s.Rec(23, NewPos(1, 1, 1) + marker);
    std::string path = WriteWksFile("multi.wk3", s.End());
    {
        QueuedErrors q;
        // Sheet A has a label in its first cell, so reading the wrong sheet would show up as
        // "first" in row 1.
        SheetFile t(path, "B:A1..B:C2");
        ASSERT_TRUE(t.Structure()) << OrvTestQueuedIds();
        EXPECT_EQ(t.f.columnCount, 3);
        EXPECT_EQ(t.Row(1), (std::vector<std::string>{"10", "0.05", "500"}));
        // The second 0 is the marker; the third belongs to C2, for which no record was written.
        EXPECT_EQ(t.Row(2), (std::vector<std::string>{"-1234.5", "0", "0"}));
    }
    struct Case {
        const char* range;
        MessageId error;
    } refused[] = {{"D:A1..D:B2", kMsgSheetRangeNotFound}, {"A:A1..B:B2", kMsgSheetRangeSheets}};
    // The file has sheets A and B, so D is not found, while a range from A to B names existing
    // sheets but spans two of them.
    for (const Case& c : refused) {
        QueuedErrors q;
        SheetFile t(path, c.range);
        EXPECT_FALSE(t.Structure()) << c.range;
        EXPECT_TRUE(ErrIsQueued(c.error)) << c.range << " " << OrvTestQueuedIds();
    }
    // Each sheet is offered by name, as a range of its own.
    QueuedErrors q;
    char name[64];
    // The name is built from the same resource string the reader is expected to use, so the test
    // does not depend on its wording.
    std::snprintf(name, sizeof name, "%s B", LoadResString(kStrSheetWhole));
    SheetFile t(path, name);
    ASSERT_TRUE(t.Structure()) << OrvTestQueuedIds();
    EXPECT_EQ(t.Row(1)[0], "10");
}

TEST(Lotus, ExtendedNumbers) {
    double values[] = {1.0, -2.5, 1e300, 3.141592653589793, 1e-300};
    for (double v : values) {
        std::string e = Extended(v);
        double out = 0;
        ASSERT_TRUE(ExtendedToDouble(reinterpret_cast<const std::uint8_t*>(e.data()), &out)) << v;
        // Exact equality is right here: a double widened to 64 mantissa bits and narrowed again
        // loses nothing.
        EXPECT_EQ(out, v);
    }
    std::string zero(10, '\0');
    // A tiny mantissa with a zero exponent is far below the smallest double. It is accepted and
    // gives 0; out starts at 1 so that a missing write would be noticed.
    zero[0] = '\x80';
    double out = 1;
    EXPECT_TRUE(ExtendedToDouble(reinterpret_cast<const std::uint8_t*>(zero.data()), &out));
    EXPECT_EQ(out, 0.0);
    // No integer bit, or an exponent a double cannot hold: refused.
    std::string bad = Extended(1.0);
    // The top mantissa byte of 1.0 is 0x80. Changing it to 0x40 clears the integer bit while the
    // exponent stays non-zero.
    bad[7] = 0x40;
    EXPECT_FALSE(ExtendedToDouble(reinterpret_cast<const std::uint8_t*>(bad.data()), &out));
    std::string huge = Extended(1.0);
    // Exponent 0x7FFE is the largest finite one, about 2^16383, while a double ends just below
    // 2^1024.
    huge[8] = '\xFE';
    huge[9] = '\x7F';
    EXPECT_FALSE(ExtendedToDouble(reinterpret_cast<const std::uint8_t*>(huge.data()), &out));
}

TEST(Lotus, ColumnLetters) {
    struct Case {
        int column;
        const char* name;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {255, "IV"}, {701, "ZZ"}, {702, "AAA"}};
    // Columns count from zero and the letters have no zero digit. The 26 + 676 names of one or two
    // letters cover 0 to 701, so ZZ is 701 and 702 starts the three-letter names.
    for (const Case& c : cases) {
        char out[8];
        WksColumnName(out, c.column);
        EXPECT_STREQ(out, c.name);
    }
}

TEST(Lotus, DamagedFilesAreRefusedAtEveryCut) {
    Sheet s = Wk1(1, 1);
    OldLabel(s, 0, 0, "alpha");
    OldNumber(s, 0x7F, 1, 0, 2.5);
    std::string whole = s.End();
    {
        // The complete file must open first; otherwise the refusals below would prove nothing
        // about the cuts.
        SheetFile t(WriteWksFile("whole.wk1", whole));
        ASSERT_TRUE(t.Structure());
    }
    // Runs from an empty file to one that lacks just the last byte of its end record. Cuts that
    // fall exactly between two records must fail as well, because the end record is then missing.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        QueuedErrors q;
        SheetFile t(WriteWksFile("cut.wk1", whole.substr(0, cut)));
        EXPECT_FALSE(t.Structure()) << cut;
        EXPECT_TRUE(ErrIsQueued(kMsgLotusReadFailed)) << cut << " " << OrvTestQueuedIds();
        // A failed open must leave no reader state behind in the driver block.
        EXPECT_EQ(t.f.block.sheet.state, nullptr) << cut;
    }
    // Not a worksheet; and a newer file whose second record asks for a password.
    struct Case {
        std::string bytes;
        MessageId error;
    } cases[] = {
        {std::string("PK\3\4 this is no worksheet"), kMsgLotusReadFailed},
        {Wk3(0, 1, 1).Rec(2, "secret").End(), kMsgSheetProtected},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        SheetFile t(WriteWksFile("other.wk3", c.bytes));
        EXPECT_FALSE(t.Structure());
        EXPECT_TRUE(ErrIsQueued(c.error)) << OrvTestQueuedIds();
    }
}

// Rows and columns are 16-bit words of the file: those that read as negative
// belong to no sheet, and the file is refused with a message (no exception,
// no table of a negative or huge row count).
TEST(Lotus, CountsNoSheetHoldsAreRefused) {
    // Wk3 fixes the first row at 0, so this builds its own beginning record to set both rows.
    // 0xFFF0 to 0xFFFF would be -16 to -1 as signed words, a plausible-looking span of 16 rows.
    auto wk3 = [](int firstRow, int lastRow) {
        std::string bof = LeU16(0x1000) + LeU16(0) + LeU16(firstRow) + std::string(2, '\0') + LeU16(lastRow) +
                          std::string(2, '\0');
        return LeRecord(0, bof + std::string(26 - bof.size(), '\0')) + LeRecord(1, "");
    };
    // The sheet's own range is valid here and just the named block has bad rows, so the check has
    // to be made when the name is looked up.
    auto namedRange = [](int firstRow, int lastRow) {
        Sheet s = Wk1(1, 1);
        s.Rec(11, std::string("Block") + std::string(11, '\0') + LeU16(0) + LeU16(firstRow) + LeU16(1) +
                      LeU16(lastRow));
        OldLabel(s, 0, 0, "a");
        return s.End();
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* range;
        MessageId error;
    } cases[] = {
        {"negrows.wk3", OrvTestReadFile(OrvTestData("tables_stmt/run/negrows.wk3")), "", kMsgLotusReadFailed},
        {"neg2.wk3", wk3(0xFFF0, 0xFFFF), "", kMsgLotusReadFailed},
        {"negcol.wk1", Wk1(0xFFFF, 1).End(), "", kMsgLotusReadFailed},
        {"negname.wk1", namedRange(0xFFFE, 0xFFFF), "Block", kMsgLotusReadFailed},
        {"rows.wk1", Wk1(1, 1).End(), "A1..B40000", kMsgSheetRangeNotFound},
    };
    // The last case is a sound file with a range text that asks for row 40000, more than a signed
    // 16-bit word holds. That is a range not found, not a damaged file.
    for (const Case& c : cases) {
        QueuedErrors q;
        SheetFile t(WriteWksFile(c.name, c.bytes), c.range);
        EXPECT_FALSE(t.Structure()) << c.name;
        EXPECT_TRUE(ErrIsQueued(c.error)) << c.name << " " << OrvTestQueuedIds();
        EXPECT_EQ(t.f.block.sheet.state, nullptr) << c.name;
    }
}

TEST(Lotus, CellsOutOfOrderReadAsEmpty) {
    Sheet s = Wk1(1, 1);
    OldNumber(s, 0x7F, 0, 1, 4);
    OldNumber(s, 0x7F, 0, 0, 3);  // before the cell above in file order
    OldNumber(s, 0x7F, 1, 1, 5);
    SheetFile t(WriteWksFile("order.wk1", s.End()));
    ASSERT_TRUE(t.Structure());
    // Row 2 yields the 4, but the 5 in B2 stands after the cell that steps back to row 1 and is
    // not reached, so its column reads as empty.
    EXPECT_EQ(t.Row(2), (std::vector<std::string>{"4", ""}));
}

TEST(Lotus, OpensThroughItsDefinitionAndChecksTheColumnCount) {
    Sheet s = Wk1(1, 2);
    OldLabel(s, 0, 0, "Name");
    OldLabel(s, 1, 0, "Size");
    OldLabel(s, 0, 1, "Oak");
    OldNumber(s, 0x7F, 1, 1, 7.5);
    OldLabel(s, 0, 2, "Elm");
    OldNumber(s, 0x7F, 1, 2, 2);
    std::string dir = OrvTestFolder("wksdef");
    std::ofstream(dir + "/trees.wk1", std::ios::binary) << s.End();
    const char* header =
        "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"trees.wk1\"\n";
    // The range starts at the second row and still counts two rows: with an explicit range, the
    // title row lies above it and is not taken from it.
    std::ofstream(dir + "/trees.tab", std::ios::binary)
        << header
        << "  Type WKS Titles Range \"A2..B3\"\n  Fields 2\n    Name Char (10) ;\n    Size Float ;\n";
    // A2..A3 is one column wide against two declared fields, which must stop the open.
    std::ofstream(dir + "/bad.tab", std::ios::binary)
        << "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"trees.wk1\"\n"
        << "  Type WKS Range \"A2..A3\"\n  Fields 2\n    Name Char (10) ;\n    Size Float ;\n";
    QueuedErrors q;
    ASSERT_TRUE(OpenTableDefinition({.path = (dir + "/trees.tab").c_str()})) << OrvTestQueuedIds();
    TableRec* t = OrvTestFindTable("trees");
    ASSERT_NE(t, nullptr);
    BaseTableRec* b = t->bases[0];
    EXPECT_EQ(b->file.rowCount, 2);
    ASSERT_TRUE(BaseFileOpen(b, &b->file, 1));
    int deleted = 0;
    // Rows count from the start of the range, so row 2 is the third row of the sheet.
    ASSERT_TRUE(BaseFileReadRow(&b->file, b->columns, 2, &deleted));
    char text[64];
    ValueToText(&b->columns[0].cell, text, sizeof text, -1, 0);
    EXPECT_STREQ(text, "Elm");
    ValueToText(&b->columns[1].cell, text, sizeof text, -1, 0);
    EXPECT_STREQ(text, "2");
    BaseFileClose(&b->file);
    EXPECT_TRUE(CloseTableByName("trees", 0));

    EXPECT_FALSE(OpenTableDefinition({.path = (dir + "/bad.tab").c_str()}));
    EXPECT_TRUE(ErrIsQueued(kMsgSheetColumnCount)) << OrvTestQueuedIds();
    // The refused definition must not leave a half-opened table in the list.
    EXPECT_EQ(OrvTestFindTable("bad"), nullptr);
}
