// The delimited-text driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/textdriver.h"
#include "tests/support/tablefactory.h"
#include "tests/tables/tables_testutil.h"

namespace {

// TextSplitField takes the buffer on the first call and null afterwards, carrying its place in s.
// It works on a writable, zero-terminated copy, and each field is copied out before the next call.
std::vector<std::string> Split(const std::string& line, char delimiter) {
    TextSplitState s;
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    std::vector<std::string> out;
    for (const char* f = TextSplitField(&s, buf.data(), delimiter); f;
         f = TextSplitField(&s, nullptr, delimiter))
        out.push_back(f);
    return out;
}

// A text table opened the way a definition opens it: its columns found by the scan.
struct TextTable {
    BaseTableRec* b = nullptr;
    std::string path;
    // The driver block has to be filled before Scan, which has no other source for the delimiter
    // and for whether the first line holds titles.
    TextTable(const std::string& name, const std::string& bytes, char delimiter, bool titles) {
        path = TestPath(name);
        WriteAll(path, bytes);
        b = BaseTableMinNew("Text");
        b->file.driverType = kDriverText;
        DriverBlockInit(kDriverText, &b->file.block);
        b->file.block.text.delimiter = static_cast<std::uint8_t>(delimiter);
        b->file.block.text.titles = titles;
    }
    bool Scan() { return BaseFileReadStructure(path.c_str(), b) != 0; }
    // Call after Scan: it passes on the columns and the count that the scan left in b. A handle
    // already held in b->file is released first, because the open is given the same record to
    // fill.
    bool Open() {
        if (b->file.data > 0) FileRelease(b->file.data);
        b->file.data = 0;
        int n = b->columnCount;
        return TableDriverOpen(path.c_str(), 0, &b->file, kDriverText, &n, &b->columns) != 0;
    }
    // The structure is freed first because both of its arguments are reached through b.
    ~TextTable() {
        BaseFileFreeStructure(&b->file, b->columns);
        BaseTableMinFree(b);
    }
};

}  // namespace

// The cases fix the splitter's rules: a trailing delimiter yields one more empty field, and an
// empty line yields one field. Leading spaces go but trailing ones stay, a tab inside a field
// becomes a space, and quotes are kept for a later step to strip. Text between a closing quote and
// the next delimiter is dropped, so "a,b"junk gives "a,b" with its quotes.
TEST(TextDriver, SplittingFields) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,,b,", {"a", "", "b", ""}},
        {"  x , y", {"x ", "y"}},
        {"\"he said \"\"hi\"\"\",2", {"\"he said \"\"hi\"\"\"", "2"}},
        {"\"a,b\"junk,c", {"\"a,b\"", "c"}},
        {"", {""}},
        {"tab\there,z", {"tab here", "z"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fields, Split(c.line, ',')) << c.line;
}

// Each column's type must fit all three rows. The single 3.5 makes the first column Float, the
// leading zero of 01234 makes the second Char, and 40000 is too large for 16 bits, so the third is
// Integer. A column with no values becomes Char of width 1, and the 300 characters of the last are
// capped at 254.
TEST(TextDriver, ScanFindsTypesAndWidths) {
    std::string long300(300, 'w');
    std::string text = "1,01234,40000,,a\n2,7,1,," + long300 + "\n3.5,9,2,,b\n";
    TextTable t("scan.txt", text, ',', false);
    ASSERT_TRUE(t.Scan());
    ASSERT_EQ(5, t.b->columnCount);
    EXPECT_EQ(3, t.b->file.rowCount);
    struct Want {
        int type, width;
        const char* name;
    } want[] = {{kColFloat, 0, "_COL1"},
                {kColChar, 5, "_COL2"},
                {kColInteger, 0, "_COL3"},
                {kColChar, 1, "_COL4"},
                {kColChar, 254, "_COL5"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(want[i].type, t.b->columns[i].cell.type) << i;
        // Width is compared for Char columns only; the zeros in the table for the other types are
        // placeholders.
        if (want[i].type == kColChar) {
            EXPECT_EQ(want[i].width, t.b->columns[i].width) << i;
        }
        EXPECT_STREQ(want[i].name, t.b->columns[i].name);
    }
}

// The two tabs in a row make an empty second title. Quotes are stripped from titles, a space
// becomes an underscore, and the title line is not counted as a row.
TEST(TextDriver, TitlesNameTheColumns) {
    TextTable t("titles.txt", "\"Name\"\t\t\"Pop count\"\nOslo\t1\t709000\n", '\t', true);
    ASSERT_TRUE(t.Scan());
    ASSERT_EQ(3, t.b->columnCount);
    EXPECT_STREQ("Name", t.b->columns[0].name);
    EXPECT_STREQ("_COL2", t.b->columns[1].name);  // an empty title keeps the generated name
    EXPECT_STREQ("Pop_count", t.b->columns[2].name);
    EXPECT_EQ(1, t.b->file.rowCount);
}

TEST(TextDriver, TitlesWithoutDataCannotBeOpened) {
    TextTable t("empty.txt", "A,B\n", ',', true);
    EXPECT_FALSE(t.Scan());
    // Empties the error queue after the expected failure, so that nothing from it reaches a later
    // test.
    ErrClear();
}

// Generated names and titles that spell a reserved name are written so that
// the definition made of them reads back.
TEST(TextDriver, ColumnNamesAreNeverReserved) {
    // A reserved title gains a leading underscore, and the empty fourth title takes its number
    // from its position. col9x stays as it is because the letter after the digit keeps it from
    // matching the COL-plus-number form.
    TextTable t("reserved.txt", "COL2,Obj,RowID,,col9x\n1,2,3,4,5\n", ',', true);
    ASSERT_TRUE(t.Scan());
    ASSERT_EQ(5, t.b->columnCount);
    const char* want[] = {"_COL2", "_Obj", "_RowID", "_COL4", "col9x"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(want[i], t.b->columns[i].name) << i;
        EXPECT_EQ(CheckColumnName(t.b->columns[i].name), 1) << i;
    }
}

// A line of any length is read whole: the fields after a long one keep their
// values, and the lines after it their numbers.
TEST(TextDriver, LinesLongerThanTheBufferAreReadWhole) {
    std::string longField(3 * kTextLineSize, 'x');
    std::string text = "a," + longField + ",tail\nb,short,end\n";
    TextTable t("long.txt", text, ',', false);
    ASSERT_TRUE(t.Scan());
    ASSERT_EQ(3, t.b->columnCount);
    EXPECT_EQ(2, t.b->file.rowCount);
    EXPECT_EQ(254, t.b->columns[1].width);
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.b->file, 1));
    // Going back to row 1 after row 2 checks that the reader can return past the long line, not
    // just move forward through it.
    for (int row : {1, 2, 1}) {
        ASSERT_TRUE(BaseFileLoadRow(&t.b->file, t.b->columns, row)) << row;
        EXPECT_STREQ(row == 1 ? "a" : "b", ValueText(&t.b->columns[0].cell));
        EXPECT_EQ(row == 1 ? std::string(254, 'x') : std::string("short"), ValueText(&t.b->columns[1].cell));
        EXPECT_STREQ(row == 1 ? "tail" : "end", ValueText(&t.b->columns[2].cell));
    }
    EXPECT_FALSE(BaseFileLoadRow(&t.b->file, t.b->columns, 3));
    BaseFileClose(&t.b->file);
}

// A Char column reads no more than its width, whatever its buffer holds.
TEST(TextDriver, CharValuesAreCutToTheColumnWidth) {
    TextTable t("cut.txt", "Twenty-three characters,x\n", ',', false);
    ASSERT_TRUE(t.Scan());
    // The first value has 23 characters. Narrowing the column between Scan and Open makes the
    // later load work with 10, which leaves "Twenty-thr".
    t.b->columns[0].width = 10;
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.b->file, 1));
    ASSERT_TRUE(BaseFileLoadRow(&t.b->file, t.b->columns, 1));
    EXPECT_STREQ("Twenty-thr", ValueText(&t.b->columns[0].cell));
    BaseFileClose(&t.b->file);
}

// The parameter is the line end that separates the rows of the test file.
class TextLineEnds : public ::testing::TestWithParam<const char*> {};

// The file has a title line and three rows, including a quoted delimiter and doubled quotes, which
// must load as plain text without the outer quotes.
TEST_P(TextLineEnds, RowsReadTheSame) {
    std::string eol = GetParam();
    std::string text = "Town,Pop" + eol + "\"Oslo, the capital\",709000" + eol + "\"Say \"\"hi\"\"\",3" +
                       eol + "Bergen,285000" + eol;
    TextTable t("eol.txt", text, ',', true);
    ASSERT_TRUE(t.Scan());
    ASSERT_EQ(2, t.b->columnCount);
    EXPECT_EQ(3, t.b->file.rowCount);
    ASSERT_TRUE(t.Open());
    // Opening must arrive at the same row count as the scan, again without the title line.
    EXPECT_EQ(3, t.b->file.rowCount);
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.b->file, 1));
    struct Row {
        int row;
        const char* town;
        // The order covers a skip forward, a step back, a jump over a row and a repeat of the
        // current row, so loading can't depend on sequential reading.
        std::int32_t pop;
    } rows[] = {
        {2, "Say \"hi\"", 3}, {1, "Oslo, the capital", 709000}, {3, "Bergen", 285000}, {3, "Bergen", 285000}};
    for (const Row& r : rows) {
        ASSERT_TRUE(BaseFileLoadRow(&t.b->file, t.b->columns, r.row)) << r.row;
        EXPECT_STREQ(r.town, ValueText(&t.b->columns[0].cell));
        EXPECT_EQ(r.pop, t.b->columns[1].cell.lng);
    }
    EXPECT_FALSE(BaseFileLoadRow(&t.b->file, t.b->columns, 4));
    BaseFileClose(&t.b->file);
}

INSTANTIATE_TEST_SUITE_P(Styles, TextLineEnds, ::testing::Values("\r\n", "\n", "\r"));

// The append has to end the unfinished second line first, or the new row would run on from it;
// loading row 2 later shows that it stayed whole. The long second value also makes the column wide
// enough for the appended text.
TEST(TextDriver, AppendedRowsReadBack) {
    TextTable t("append.txt", "1,x\n2,yyyyyyyyyyyy", ',', false);  // the last line has no line end
    ASSERT_TRUE(t.Scan());
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.b->file, 3));
    ColumnDesc* c = t.b->columns;
    // The values 1 and 2 fit 16 bits, so the scanned column keeps its number in shrt, unlike the
    // Integer columns read through lng.
    c[0].cell.shrt = 3;
    SetText(c[1], "a, \"b\"");
    std::int32_t row = 0;
    ASSERT_TRUE(BaseFileAppendRow(&t.b->file, c, &row)) << OrvTestQueuedIds();
    EXPECT_EQ(3, row);
    ASSERT_TRUE(BaseFileClose(&t.b->file));
    // Rows cannot be rewritten or deleted.
    ErrClear();
    // The queue is cleared around each refused call, so each check sees only the error of its own
    // call.
    EXPECT_FALSE(BaseFileWriteRow(&t.b->file, c, 1));
    EXPECT_TRUE(ErrIsQueued(881));
    ErrClear();
    EXPECT_FALSE(BaseFileDeleteRow(&t.b->file, 1));
    EXPECT_TRUE(ErrIsQueued(882));
    ErrClear();
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.b->file, 1));
    // Loading row 2 overwrites the cells still holding the appended values, so what is compared
    // for row 3 must come from the file.
    ASSERT_TRUE(BaseFileLoadRow(&t.b->file, c, 2));
    EXPECT_STREQ("yyyyyyyyyyyy", ValueText(&c[1].cell));
    ASSERT_TRUE(BaseFileLoadRow(&t.b->file, c, 3));
    EXPECT_EQ(3, c[0].cell.shrt);
    EXPECT_STREQ("a, \"b\"", ValueText(&c[1].cell));
    BaseFileClose(&t.b->file);
}

// An end-of-text mark at the end of the file is dropped before a row is
// appended: a row written after it would never be read back.
TEST(TextDriver, RowAppendedAfterEndOfTextMarkReadsBack) {
    TextTable t("ctrlz.txt", std::string("1,x\n2,y\n") + '\x1a', ',', false);
    ASSERT_TRUE(t.Scan());
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.b->file, 3));
    ColumnDesc* c = t.b->columns;
    c[0].cell.shrt = 3;
    SetText(c[1], "z");
    std::int32_t row = 0;
    ASSERT_TRUE(BaseFileAppendRow(&t.b->file, c, &row)) << OrvTestQueuedIds();
    ASSERT_TRUE(BaseFileClose(&t.b->file));
    std::vector<unsigned char> bytes = ReadAll(t.path);
    // The exact bytes show that the mark is gone, that text is written in quotes and numbers bare,
    // and that the new row ends in CR LF although the earlier lines end in LF.
    EXPECT_EQ("1,x\n2,y\n3,\"z\"\r\n", std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(BaseFileOpen(nullptr, &t.b->file, 1));
    ASSERT_TRUE(BaseFileLoadRow(&t.b->file, c, 3));
    EXPECT_EQ(3, c[0].cell.shrt);
    EXPECT_STREQ("z", ValueText(&c[1].cell));
    BaseFileClose(&t.b->file);
}

TEST(TextDriver, CommaFileIsCreatedAsCsvAndReadAsText) {
    ColumnDesc* cols = MakeColumns({{"Name", kColChar, 10, 0}, {"N", kColInteger, 0, 0}});
    BaseFileRec f{};
    DriverBlock blk;
    DriverBlockInit(kDriverCsvCreate, &blk);
    blk.text.titles = 1;
    std::string path = TestPath("made.csv");
    ASSERT_TRUE(BaseFileCreate(0, path.c_str(), -1, 0, &f, kDriverCsvCreate, 2, cols, &blk, 0));
    // The path is asked of the open handle, so the bytes come from the file that was really
    // created.
    std::string real = HandlePath(f.data);
    std::vector<unsigned char> bytes = ReadAll(real);
    // With titles on, creation alone already writes the title line, before any row exists.
    EXPECT_EQ("\"Name\",\"N\"\r\n", std::string(bytes.begin(), bytes.end()));
    // As type 12 it can be neither opened nor read.
    ErrClear();
    EXPECT_FALSE(BaseFileOpen(nullptr, &f, 1));
    ErrClear();
    BaseFileFreeStructure(&f, cols);
    ColumnDescsFree(cols, 2);
    // The same name is written again with the created title line plus one row, then scanned as
    // ordinary text. The titles written by the create driver must therefore come back as column
    // names, leaving one data row.
    TextTable t("made.csv", std::string(bytes.begin(), bytes.end()) + "Oslo,5\r\n", ',', true);
    ASSERT_TRUE(t.Scan());
    EXPECT_EQ(1, t.b->file.rowCount);
    EXPECT_STREQ("Name", t.b->columns[0].name);
}
