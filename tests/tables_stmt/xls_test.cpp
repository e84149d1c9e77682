// Excel workbooks read as tables: BIFF8 workbooks written by python3-xlwt
// (tests/data/tables_stmt/make_xls.py), and BIFF2 and BIFF5 streams written
// here from the record layouts.
#include "tables/xls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "res/msgids.h"
#include "tables/tabledriver.h"
#include "tests/support/recordbytes.h"
#include "tests/support/testsupport.h"

namespace {

std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = OrvTestFolder("xls") + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct Book {
    BaseFileRec f{};
    ColumnDesc* columns = nullptr;
    explicit Book(const std::string& path, const char* range = "", int titles = 0) {
        f.driverType = kDriverExcel;
        DriverBlockInit(kDriverExcel, &f.block);
        std::strncpy(f.block.sheet.range, range, sizeof f.block.sheet.range - 1);
        f.block.sheet.titles = static_cast<std::uint8_t>(titles);
        f.data = FileNewHandleChecked(path.c_str(), kFileKindAnyName);
    }
    bool Structure() { return XlsOpenStructure(&f, &columns) != 0; }
    std::vector<std::string> Row(int row) {
        std::vector<std::string> out;
        if (!XlsDriverOpen(&f, kFileAccessRead)) return out;
        if (XlsReadRow(&f, row, columns)) {
            for (int i = 0; i < f.columnCount; ++i) {
                char text[300] = {};
                ValueToText(&columns[i].cell, text, sizeof text, -1, 0);
                out.push_back(text);
            }
        }
        XlsDriverClose(&f);
        return out;
    }
    ~Book() {
        XlsDriverFree(&f);
        if (columns) ColumnDescsFree(columns, f.columnCount);
        if (f.data > 0) FileRelease(f.data);
    }
};

// A BIFF2 sheet of cells (row, column, record type, value bytes).
std::string Biff2(int rows, int cols, const std::vector<std::string>& cells) {
    std::string s =
        LeRecord(9, LeU16(2) + LeU16(16)) + LeRecord(0, LeU16(0) + LeU16(rows) + LeU16(0) + LeU16(cols));
    for (const std::string& c : cells) s += c;
    return s + LeRecord(10, "");
}
std::string Biff2Cell(int type, int row, int col, const std::string& value) {
    return LeRecord(type, LeU16(row) + LeU16(col) + std::string(3, '\0') + value);
}

// A BIFF5 workbook stream of one sheet named "Data", with extra global records.
std::string Biff5(const std::string& globals, const std::string& cells, int rows, int cols) {
    std::string bof = LeRecord(2057, LeU16(0x0500) + LeU16(5) + LeU16(0) + LeU16(0));
    std::string sheetName = "Data";
    int sheetRecordSize = 4 + 7 + static_cast<int>(sheetName.size());
    std::string head = bof + globals;
    std::uint32_t offset = static_cast<std::uint32_t>(head.size() + sheetRecordSize + 4);
    std::string sheet = LeRecord(133, LeU32(offset) + std::string(1, '\0') + std::string(1, '\0') +
                                          std::string(1, static_cast<char>(sheetName.size())) + sheetName);
    std::string body = LeRecord(2057, LeU16(0x0500) + LeU16(0x10) + LeU16(0) + LeU16(0)) +
                       LeRecord(512, LeU16(0) + LeU16(rows) + LeU16(0) + LeU16(cols) + LeU16(0)) + cells +
                       LeRecord(10, "");
    return head + sheet + LeRecord(10, "") + body;
}
std::string Cell5(int type, int row, int col, const std::string& value) {
    return LeRecord(type, LeU16(row) + LeU16(col) + LeU16(0) + value);
}

}  // namespace

TEST(Excel, XlwtWorkbookSkipsTheEmptySheetAndReadsEveryCellKind) {
    std::string path = OrvTestData("tables_stmt/towns.xls");
    {
        QueuedErrors q;
        Book b(path);
        ASSERT_TRUE(b.Structure()) << OrvTestQueuedIds();
        EXPECT_EQ(b.f.columnCount, 6);
        EXPECT_EQ(b.f.rowCount, 6);
        auto* s = static_cast<XlsSheet*>(b.f.block.sheet.state);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->biff, 8);
        EXPECT_EQ(s->currentSheet, 2);
        EXPECT_EQ(XlsDefinitionVersion(&b.f), 450);
        EXPECT_STREQ(b.columns[0].name, "A");
    }
    QueuedErrors q;
    Book b(path, "Towns!A2:F4", 1);
    ASSERT_TRUE(b.Structure()) << OrvTestQueuedIds();
    const char* names[] = {"Name", "People", "Founded", "Coastal", "Code", "Area"};
    int types[] = {kColChar, kColFloat, kColDate, kColLogical, kColChar, kColFloat};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(b.columns[i].name, names[i]);
        EXPECT_EQ(b.columns[i].cell.type, types[i]) << names[i];
    }
    EXPECT_EQ(b.columns[0].width, 12);
    EXPECT_EQ(b.Row(1), (std::vector<std::string>{"Ashby", "12000", "19000301", "T", "00501", "12.5"}));
    EXPECT_EQ(b.Row(2),
              (std::vector<std::string>{"Bexley Heath", "61000", "19991231", "F", "123456", "3.25"}));
    EXPECT_EQ(b.Row(3), (std::vector<std::string>{"Crail", "1700", "20040229", "T", "00009", "-7"}));
    // Back to the first row: the reader rewinds to the sheet.
    EXPECT_EQ(b.Row(1)[0], "Ashby");
}

TEST(Excel, RangeTexts) {
    std::string path = OrvTestData("tables_stmt/towns.xls");
    struct Case {
        const char* range;
        int columns, rows;
        MessageId error;
    } cases[] = {
        {"Towns!B2:D10", 3, 9, 0},
        {"Towns", 6, 6, 0},
        {"towns", 6, 6, 0},
        {"B2..C3", 2, 2, 0},
        {"R1C1:R2C3", 3, 2, 0},
        {"Nowhere!A1:B2", 0, 0, kMsgSheetRangeNotFound},
        {"Nowhere", 0, 0, kMsgSheetRangeNotFound},
        {"Notes", 0, 0, kMsgSheetRangeNotFound},  // the empty sheet is no range
        {"A1:IS1", 0, 0, kMsgSheetRangeInvalid},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        Book b(path, c.range);
        bool ok = b.Structure();
        if (c.error) {
            EXPECT_FALSE(ok) << c.range;
            EXPECT_TRUE(ErrIsQueued(c.error)) << c.range << " " << OrvTestQueuedIds();
        } else {
            ASSERT_TRUE(ok) << c.range << " " << OrvTestQueuedIds();
            EXPECT_EQ(b.f.columnCount, c.columns) << c.range;
            EXPECT_EQ(b.f.rowCount, c.rows) << c.range;
        }
    }
}

TEST(Excel, DatesInThe1904System) {
    Book b(OrvTestData("tables_stmt/days1904.xls"));
    ASSERT_TRUE(b.Structure()) << OrvTestQueuedIds();
    EXPECT_EQ(b.columns[0].cell.type, kColDate);
    EXPECT_EQ(b.Row(1), std::vector<std::string>{"19040101"});
    EXPECT_EQ(b.Row(2), std::vector<std::string>{"19050101"});
}

TEST(Excel, Biff2ColumnTypes) {
    // Column A: an integer then a label; B: an integer then a number; C: the other way round.
    std::string bytes = Biff2(2, 3,
                              {Biff2Cell(2, 0, 0, LeU16(7)), Biff2Cell(2, 0, 1, LeU16(8)),
                               Biff2Cell(3, 0, 2, LeDouble(1.5)), Biff2Cell(4, 1, 0, std::string("\3abc")),
                               Biff2Cell(3, 1, 1, LeDouble(2.25)), Biff2Cell(2, 1, 2, LeU16(9))});
    Book b(WriteFile("types.xls", bytes));
    ASSERT_TRUE(b.Structure()) << OrvTestQueuedIds();
    EXPECT_EQ(b.columns[0].cell.type, kColChar);
    EXPECT_EQ(b.columns[1].cell.type, kColFloat);
    EXPECT_EQ(b.columns[2].cell.type, kColFloat);
    EXPECT_EQ(b.Row(1), (std::vector<std::string>{"7", "8", "1.5"}));
    EXPECT_EQ(b.Row(2), (std::vector<std::string>{"abc", "2.25", "9"}));
}

TEST(Excel, Biff5RkValuesNamesAndR1C1Names) {
    std::uint32_t rk = (12345u * 4u) | 3u;  // an integer divided by 100
    std::string mulrk = LeU16(0) + LeU32(static_cast<std::uint32_t>(5 << 2) | 2u) + LeU16(0) +
                        LeU32(static_cast<std::uint32_t>(6 << 2) | 2u);
    std::string cells = Cell5(638, 0, 0, LeU32(rk)) + LeRecord(189, LeU16(0) + LeU16(1) + mulrk + LeU16(2)) +
                        Cell5(516, 1, 0, LeU16(3) + "Elm") + Cell5(517, 1, 1, std::string("\1\0", 2)) +
                        Cell5(517, 1, 2, std::string("\x07\1", 2)) +
                        Cell5(6, 2, 0, std::string("\2\0\x0F\0\0\0\xFF\xFF", 8) + LeU16(0) + LeU32(0));
    // A defined name over A1:B2 (an area token), and R1C1 reference style.
    std::string formula = std::string("\x25", 1) + LeU16(0) + LeU16(1) + std::string("\0\1", 2);
    std::string name =
        LeRecord(24, LeU16(0) + std::string(1, '\0') + std::string(1, '\5') +
                         LeU16(static_cast<int>(formula.size())) + std::string(8, '\0') + "Block" + formula);
    std::string globals = LeRecord(15, LeU16(0)) + name;
    std::string path = WriteFile("rk.xls", Biff5(globals, cells, 3, 3));
    {
        QueuedErrors q;
        Book b(path);
        ASSERT_TRUE(b.Structure()) << OrvTestQueuedIds();
        EXPECT_STREQ(b.columns[0].name, "C1");
        EXPECT_EQ(b.Row(1), (std::vector<std::string>{"123.45", "5", "6"}));
        // A label and a boolean; an error reads as false; an error result of a formula as empty.
        EXPECT_EQ(b.Row(2), (std::vector<std::string>{"Elm", "T", "F"}));
        EXPECT_EQ(b.Row(3)[0], "");
    }
    QueuedErrors q;
    Book b(path, "Block");
    ASSERT_TRUE(b.Structure()) << OrvTestQueuedIds();
    EXPECT_EQ(b.f.columnCount, 2);
    EXPECT_EQ(b.f.rowCount, 2);
}

TEST(Excel, ProtectedDamagedAndForeignFilesAreRefused) {
    std::string bof5 = LeRecord(2057, LeU16(0x0500) + LeU16(5) + LeU16(0) + LeU16(0));
    struct Case {
        const char* name;
        std::string bytes;
        MessageId error;
    } cases[] = {
        {"pass.xls", bof5 + LeRecord(47, LeU16(0)) + LeRecord(10, ""), kMsgSheetProtected},
        {"wpass.xls", bof5 + LeRecord(134, "") + LeRecord(47, LeU16(0)) + LeRecord(10, ""),
         kMsgSheetProtected},
        {"text.xls", "Name,People\nAshby,12000\n", kMsgExcelReadFailed},
        {"version.xls", LeRecord(2057, LeU16(0x0700) + LeU16(5) + LeU16(0) + LeU16(0)) + LeRecord(10, ""),
         kMsgExcelReadFailed},
    };
    for (const Case& c : cases) {
        QueuedErrors q;
        Book b(WriteFile(c.name, c.bytes));
        EXPECT_FALSE(b.Structure()) << c.name;
        EXPECT_TRUE(ErrIsQueued(c.error)) << c.name << " " << OrvTestQueuedIds();
    }
    // Every cut of a small BIFF2 sheet is refused with a message, never half read.
    std::string whole = Biff2(1, 2, {Biff2Cell(2, 0, 0, LeU16(7)), Biff2Cell(4, 0, 1, std::string("\2ab"))});
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        QueuedErrors q;
        Book b(WriteFile("cut.xls", whole.substr(0, cut)));
        EXPECT_FALSE(b.Structure()) << cut;
        EXPECT_GT(ErrCount(), 0) << cut;
        EXPECT_EQ(b.f.block.sheet.state, nullptr);
    }
    // And cuts of the xlwt workbook, which is a structured-storage file.
    std::string book = OrvTestReadFile(OrvTestData("tables_stmt/towns.xls"));
    ASSERT_FALSE(book.empty());
    for (std::size_t cut = 0; cut < book.size(); cut += 97) {
        QueuedErrors q;
        Book b(WriteFile("cutbook.xls", book.substr(0, cut)));
        EXPECT_FALSE(b.Structure()) << cut;
        EXPECT_GT(ErrCount(), 0) << cut;
    }
}

// The used range is a claim of the file: rows and columns beyond what a
// sheet holds are refused, never taken as a table of that many rows.
TEST(Excel, UsedRangesNoSheetHoldsAreRefused) {
    for (const char* name : {"hugerows.xls", "negrows.xls"}) {
        QueuedErrors q;
        Book b(OrvTestData(std::string("tables_stmt/run/") + name));
        EXPECT_FALSE(b.Structure()) << name;
        EXPECT_TRUE(ErrIsQueued(kMsgExcelReadFailed)) << name << " " << OrvTestQueuedIds();
        EXPECT_EQ(b.f.block.sheet.state, nullptr) << name;
    }
    // BIFF5: 257 columns, and a first row past the last of 65,536.
    for (int cols : {257, 0xFFFF}) {
        QueuedErrors q;
        Book b(WriteFile("wide.xls", Biff5("", Cell5(516, 0, 0, LeU16(1) + "a"), 1, cols)));
        EXPECT_FALSE(b.Structure()) << cols;
        EXPECT_TRUE(ErrIsQueued(kMsgExcelReadFailed)) << cols << " " << OrvTestQueuedIds();
    }
    QueuedErrors q;
    Book b(WriteFile("full.xls", Biff5("", Cell5(516, 0, 0, LeU16(1) + "a"), 65535, 250)));
    ASSERT_TRUE(b.Structure()) << OrvTestQueuedIds();
    EXPECT_EQ(b.f.rowCount, 65535);
}

// A formula's cached text is the next string record of the cell, after the
// shared-formula record that may stand between them.
TEST(Excel, FormulaTextAfterItsSharedFormula) {
    QueuedErrors q;
    Book b(OrvTestData("tables_stmt/run/shared.xls"), "A2:B3", 1);
    ASSERT_TRUE(b.Structure()) << OrvTestQueuedIds();
    EXPECT_STREQ(b.columns[0].name, "Town");
    EXPECT_EQ(b.columns[0].cell.type, kColChar);
    EXPECT_EQ(b.columns[0].width, 6);
    EXPECT_EQ(b.Row(1), (std::vector<std::string>{"Dunbar", "2"}));
    EXPECT_EQ(b.Row(2), (std::vector<std::string>{"Leith", "3"}));
    EXPECT_EQ(b.Row(1), (std::vector<std::string>{"Dunbar", "2"}));
}

// Inputs the sheet fuzz target found (tests/data/tables_stmt/fuzz/), read
// as the target reads them, as a whole sheet and through a range. Sheet
// records whose offset lies far past the stream (the sheet was read from the
// start again and again, for ever) are refused. A record that claims more
// than the stream holds ends the reads: the row reads after it took its
// claimed length for the body's and read past the buffer.
TEST(Excel, FuzzFindingsAreRefusedOrReadToTheEnd) {
    for (const char* name : {"sheet_offset_far.xls", "sheet_offset_far_2.xls", "sheet_offset_far_rows.xls"}) {
        for (const char* range : {"", "A1..C20"}) {
            QueuedErrors q;
            Book b(OrvTestData(std::string("tables_stmt/fuzz/") + name), range, 1);
            EXPECT_FALSE(b.Structure()) << name << " " << range;
            EXPECT_EQ(OrvTestQueuedIds(), std::to_string(kMsgExcelReadFailed)) << name << " " << range;
        }
    }
    QueuedErrors q;
    {
        Book whole(OrvTestData("tables_stmt/fuzz/record_too_long.xls"), "", 1);
        EXPECT_FALSE(whole.Structure());
        EXPECT_EQ(OrvTestQueuedIds(), std::to_string(kMsgSheetRangeInvalid));
    }
    // Through a range the sheet opens; its rows hold nothing and read empty.
    Book part(OrvTestData("tables_stmt/fuzz/record_too_long.xls"), "A1..C20", 1);
    ASSERT_TRUE(part.Structure()) << OrvTestQueuedIds();
    ASSERT_EQ(part.f.rowCount, 20);
    for (int row = 1; row <= part.f.rowCount; ++row) {
        EXPECT_EQ(part.Row(row), (std::vector<std::string>{"", "", ""})) << row;
        EXPECT_EQ(OrvTestQueuedIds(), "") << row;
    }
}

// Reading a row past the sheet's last cell stops at its end record: what
// follows the sheet is never read as the sheet's, and no error arises.
TEST(Excel, RowsAfterTheLastCellEndAtTheSheetsEnd) {
    QueuedErrors q;
    std::string cells = Cell5(516, 0, 0, LeU16(1) + "a") + Cell5(516, 1, 0, LeU16(1) + "b");
    Book b(WriteFile("short.xls", Biff5("", cells, 3, 3)));
    ASSERT_TRUE(b.Structure()) << OrvTestQueuedIds();
    ASSERT_TRUE(XlsDriverOpen(&b.f, kFileAccessRead));
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 1; row <= 3; ++row) {
            EXPECT_TRUE(XlsReadRow(&b.f, row, b.columns)) << row;
            char text[8] = {};
            ValueToText(&b.columns[0].cell, text, sizeof text, -1, 0);
            EXPECT_STREQ(text, row == 1 ? "a" : row == 2 ? "b" : "") << row;
        }
    }
    EXPECT_EQ(OrvTestQueuedIds(), "");
    XlsDriverClose(&b.f);
}
