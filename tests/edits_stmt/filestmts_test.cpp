// The file statements of programs over text and binary files, record by record.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "kestrel/variables.h"
#include "kestrel_lib/appfiles.h"
#include "tests/edits_stmt/edits_test_util.h"
#include "values/value.h"

namespace {

// Tests the statements that open, read, write, position and close files, by running statement text
// and then checking variables or the bytes on disk. SetUp declares six interactive variables that
// the statements read into and write from. Assignments go through RunText and most file statements
// through RunAsProgram, which switches to program mode for the length of one call. A file opened
// in one call stays open under its number for the next ones, until Close File or the CloseAppFiles
// in TearDown.
class FileStmts : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("filestmts");
        ErrClear();
        ASSERT_EQ(RunText("Dim s As String Dim t As String Dim n As Integer Dim k As SmallInt "
                          "Dim x As Float Dim b As Logical"),
                  1)
            << OrvTestQueuedIds();
    }
    // Files are closed first, since a test may end with some still open. The variables are
    // undimmed one statement at a time, so a failure on one does not stop the rest, and the next
    // SetUp can declare the same names again.
    void TearDown() override {
        CloseAppFiles(nullptr);
        for (const char* v : {"s", "t", "n", "k", "x", "b"}) RunText(std::string("Undim ") + v);
        ErrClear();
    }
    // Looks the name up again on each call and returns a pointer into the array of interactive
    // cells. An unknown name fails the test and gives a null pointer.
    ValueCell* Var(const char* name) {
        int i = InteractiveVarFind(name);
        EXPECT_GE(i, 0) << name;
        return i >= 0 ? &InteractiveVarCells()[i] : nullptr;
    }
    // A null text becomes an empty string, because building a std::string from a null pointer is
    // undefined.
    std::string Text(const char* name) {
        const char* t = ValueText(Var(name));
        return t ? t : "";
    }
    std::string Path(const char* name) { return dir_ + "/" + name; }
    std::string dir_;
    QueuedErrors q_;
};

TEST_F(FileStmts, OutsideProgramsEveryFileStatementButKillIsRefused) {
    const std::string path = Path("plain.txt");
    WriteFile(path, "x\n");
    // No file is open as #1 here, and still the id is 592 and not the 366 that an unopened number
    // gives in program mode: the mode is checked first.
    for (const std::string& text :
         {"Open File " + Quote(path) + " For Input As #1", std::string("Close File #1"),
          std::string("Input #1, s"), std::string("Line Input #1, s"), std::string("Print #1, \"a\""),
          std::string("Write #1, 1"), std::string("Get #1, 1, n"), std::string("Put #1, 1, n"),
          std::string("Seek #1, 1")}) {
        SCOPED_TRACE(text);
        ErrClear();
        EXPECT_EQ(RunText(text), 0);
        EXPECT_TRUE(ErrIsQueued(592)) << OrvTestQueuedIds();
    }
    ErrClear();
    EXPECT_EQ(RunText("Kill " + Quote(path)), 1) << OrvTestQueuedIds();
    EXPECT_FALSE(OrvTestFileExists(path));
}

TEST_F(FileStmts, InputReadsQuotedItemsAndNumbersAndStopsAtTheEnd) {
    const std::string path = Path("items.txt");
    // The first line has a comma inside quotes, which must not split the item. The second has
    // blanks before the opening quote and before the comma, which are skipped, and doubled quotes,
    // each pair standing for one quote character.
    WriteFile(path, "\"Leith, docks\",12\n  \"say \"\"hi\"\"\" ,7\nlast line\n");
    ASSERT_EQ(RunAsProgram("Open File " + Quote(path) + " For Input As #1"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunAsProgram("Input #1, s, n"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Text("s"), "Leith, docks");
    EXPECT_EQ(Var("n")->lng, 12);
    ASSERT_EQ(RunAsProgram("Input #1, s, n"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Text("s"), "say \"hi\"");
    EXPECT_EQ(Var("n")->lng, 7);
    ASSERT_EQ(RunAsProgram("Line Input #1, t"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Text("t"), "last line");
    // The end is reported as soon as the last line has been read, without a further read that
    // fails.
    int eof = 0;
    ASSERT_TRUE(AppFileEof(1, &eof));
    EXPECT_EQ(eof, 1);
    // At the end the variable stays as it was.
    ASSERT_EQ(RunAsProgram("Input #1, t"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Text("t"), "last line");
    // Reading a file opened for input with Get, or writing to it, is refused.
    ErrClear();
    EXPECT_EQ(RunAsProgram("Get #1, 1, n"), 0);
    EXPECT_TRUE(ErrIsQueued(591)) << OrvTestQueuedIds();
    ErrClear();
    EXPECT_EQ(RunAsProgram("Print #1, \"x\""), 0);
    EXPECT_TRUE(ErrIsQueued(682)) << OrvTestQueuedIds();
    ErrClear();
    // The refused Get and Print left the file open under its number, so closing it still succeeds.
    EXPECT_EQ(RunAsProgram("Close File #1"), 1) << OrvTestQueuedIds();
}

TEST_F(FileStmts, WriteAndPrintWriteLinesThatInputReadsBack) {
    const std::string path = Path("written.txt");
    ASSERT_EQ(RunAsProgram("Open File " + Quote(path) +
                           " For Output As #2 "
                           "Write #2, \"a \"\"b\"\"\", 3 "
                           "Print #2, \"plain\" "
                           "Write #2 "
                           "Close File #2"),
              1)
        << OrvTestQueuedIds();
    // Write puts text in quotes, doubles the quotes inside it and separates items by commas, while
    // Print writes the text bare. Write without items gives the empty line.
    EXPECT_EQ(OrvTestReadFile(path), "\"a \"\"b\"\"\",3\nplain\n\n");
    ASSERT_EQ(RunAsProgram("Open File " + Quote(path) + " For Append As #2 Print #2, \"more\" Close File #2"),
              1)
        << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestReadFile(path), "\"a \"\"b\"\"\",3\nplain\n\nmore\n");
    // Input takes both items of the first line and its line end, so Line Input starts at the
    // second line. The file number need not be the one used for writing.
    ASSERT_EQ(RunAsProgram("Open File " + Quote(path) + " For Input As #3 Input #3, s, n Line Input #3, t"),
              1)
        << OrvTestQueuedIds();
    EXPECT_EQ(Text("s"), "a \"b\"");
    EXPECT_EQ(Var("n")->lng, 3);
    EXPECT_EQ(Text("t"), "plain");
}

TEST_F(FileStmts, RandomRecordsArePaddedAndReadBackRecordByRecord) {
    const std::string path = Path("records.bin");
    std::remove(path.c_str());
    ASSERT_EQ(RunAsProgram("Open File " + Quote(path) + " For Random As #1 Len = 8"), 1)
        << OrvTestQueuedIds();
    ASSERT_EQ(RunText("n = 1"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunAsProgram("Put #1, 3, n Close File #1"), 1) << OrvTestQueuedIds();
    std::string bytes = OrvTestReadFile(path);
    // Record 3 of 8 bytes occupies bytes 16 to 23, so one Put into a new file makes it 3 * 8 = 24
    // bytes long. The 4-byte integer comes lowest byte first and is padded with zeros to the
    // record length.
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(16), std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
    // Opening for Random again keeps the contents: record 3 is read back below.
    ASSERT_EQ(RunAsProgram("Open File " + Quote(path) + " For Random As #1 Len = 8"), 1)
        << OrvTestQueuedIds();
    ASSERT_EQ(RunText("s = \"abc\" x = 2.5"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunAsProgram("Put #1, 1, s Put #1, 2, x"), 1) << OrvTestQueuedIds();
    // Read back out of order; a record beyond the end leaves the variable alone.
    ASSERT_EQ(RunText("n = 0 x = 0 s = \"\""), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunAsProgram("Get #1, 3, n Get #1, 2, x Get #1, 1, s"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Var("n")->lng, 1);
    EXPECT_DOUBLE_EQ(Var("x")->num, 2.5);
    EXPECT_EQ(Text("s"), "abc");
    ASSERT_EQ(RunText("n = 77"), 1) << OrvTestQueuedIds();
    // Record 9 would start at byte 64 of a 24-byte file. The statement still returns 1, so a
    // program has to ask for the end of the file to notice.
    ASSERT_EQ(RunAsProgram("Get #1, 9, n"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Var("n")->lng, 77);
    int eof = 0;
    ASSERT_TRUE(AppFileEof(1, &eof));
    EXPECT_EQ(eof, 1);
    // After Seek, Get reads the next record in turn.
    ASSERT_EQ(RunText("x = 0"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunAsProgram("Seek #1, 2 Get #1, , x"), 1) << OrvTestQueuedIds();
    EXPECT_DOUBLE_EQ(Var("x")->num, 2.5);
    // A text longer than the record is refused and writes nothing.
    ErrClear();
    // Nine characters against a record length of 8.
    ASSERT_EQ(RunText("s = \"nine char\""), 1) << OrvTestQueuedIds();
    EXPECT_EQ(RunAsProgram("Put #1, 1, s"), 0);
    EXPECT_TRUE(ErrIsQueued(688)) << OrvTestQueuedIds();
    ErrClear();
    ASSERT_EQ(RunAsProgram("Close File #1"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestReadFile(path).size(), 24u);
}

TEST_F(FileStmts, BinaryHighLowReversesNumbersAndRefusesVaryingStrings) {
    const std::string path = Path("binary.bin");
    std::remove(path.c_str());
    ASSERT_EQ(RunText("n = 1 k = 258 b = 1"), 1) << OrvTestQueuedIds();
    // Positions in a binary file count bytes from 1: n takes bytes 1 to 4, k bytes 5 and 6, and
    // the Put without a position carries on with b at byte 7.
    ASSERT_EQ(RunAsProgram("Open File " + Quote(path) +
                           " For Binary As #4 ByteOrder HighLow "
                           "Put #4, 1, n Put #4, 5, k Put #4, , b Close File #4"),
              1)
        << OrvTestQueuedIds();
    // 258 is 0x0102, so highest byte first it is stored as 01 02. The length 7 is passed because
    // the literal starts with a zero byte, at which a plain C string would end.
    EXPECT_EQ(OrvTestReadFile(path), std::string("\x00\x00\x00\x01\x01\x02\x01", 7));
    ASSERT_EQ(RunText("n = 0 k = 0"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunAsProgram("Open File " + Quote(path) +
                           " For Binary Access Read As #4 ByteOrder HighLow "
                           "Get #4, 1, n Get #4, 5, k"),
              1)
        << OrvTestQueuedIds();
    EXPECT_EQ(Var("n")->lng, 1);
    EXPECT_EQ(Var("k")->shrt, 258);
    // File #4 is still open from the read above. A String variable has no fixed length to tell how
    // many bytes to move, and both directions are refused.
    for (const char* text : {"Get #4, 1, s", "Put #4, 1, s"}) {
        SCOPED_TRACE(text);
        ErrClear();
        EXPECT_EQ(RunAsProgram(text), 0);
        EXPECT_TRUE(ErrIsQueued(855)) << OrvTestQueuedIds();
    }
}

TEST_F(FileStmts, ClausesNumbersAndPositionsAreChecked) {
    const std::string path = Path("checks.txt");
    WriteFile(path, "1\n");
    const std::string open = "Open File " + Quote(path);
    struct Case {
        std::string text;
        MessageId id;
    };
    // The refusals that need no open file come first. 32768 is one more than a signed 16-bit
    // number can hold.
    const Case cases[] = {
        {open + " For Output Access Read As #1", 826},
        {open + " For Input Access Write As #1", 826},
        {open + " For Append Access Read As #1", 826},
        {open + " For Sideways As #1", 671},
        {open + " As #1", 685},
        {open + " For Input As #1 Len = 8", 673},
        {open + " For Input As #1 ByteOrder HighLow", 673},
        {open + " For Binary As #1 ByteOrder Backwards", 649},
        {open + " For Random As #1 Len = 32768", 688},
        {"Close File #9", 366},
        {"Seek #9, 1", 366},
        {"Input #9, s", 366},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ErrClear();
        EXPECT_EQ(RunAsProgram(c.text), 0);
        EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
        // Should a case open the file after all, closing it here keeps the next ones from failing
        // because #1 is taken.
        CloseAppFiles(nullptr);
    }
    ErrClear();
    ASSERT_EQ(RunAsProgram(open + " For Random As #1 Len = 4"), 1) << OrvTestQueuedIds();
    // These cases depend on #1 being open: the number cannot be opened twice, positions below 1
    // are refused, and Kill does not delete a file in use.
    const Case open1[] = {
        {open + " For Input As #1", 672}, {"Get #1, -1, n", 680},       {"Seek #1, 0", 680},
        {"Line Input #1, n", 684},        {"Kill " + Quote(path), 840},
    };
    for (const Case& c : open1) {
        SCOPED_TRACE(c.text);
        ErrClear();
        EXPECT_EQ(RunAsProgram(c.text), 0);
        EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
    }
    EXPECT_TRUE(OrvTestFileExists(path));
}

TEST_F(FileStmts, AnOutputFileThatCannotBeCreatedIsReportedAndTakesNoNumber) {
    const std::string path = Path("no/such/folder/out.txt");
    ErrClear();
    // The parent folder does not exist, so the file cannot be created. The check below asks only
    // for some error, not a particular id.
    EXPECT_EQ(RunAsProgram("Open File " + Quote(path) + " For Output As #5"), 0);
    EXPECT_GT(ErrCount(), 0);
    ErrClear();
    // The number was not taken.
    EXPECT_EQ(RunAsProgram("Close File #5"), 0);
    EXPECT_TRUE(ErrIsQueued(366)) << OrvTestQueuedIds();
}

}  // namespace
