// Text streams in the file's own character set, line ends, and compound-file
// streams.
#include <cstring>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "tests/files/files_test.h"
#include "tests/support/testsupport.h"

namespace {
// Checks that text streams convert between a file's character set and the program's WindowsLatin1,
// turn the line ends of the file into a single LF and back, and that named streams inside compound
// files can be read. The reading tests put raw bytes on disk with OpenText and collect the result
// with Lines; the writing tests go the other way and compare the bytes in the file. BuildCompound
// makes a compound file in memory, so the tests need no sample file and can cut one short at a
// chosen place.
class TextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = FilesTestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { ErrClear(); }
    // The character set is given before the stream is opened, so it holds from the first byte.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    FileHandle OpenText(const std::string& name, const std::string& bytes, int charset) {
        WriteBytes(dir + name, bytes);
        FileHandle h = scope.New(dir + name);
        FileSetCharset(h, charset);
        EXPECT_EQ(FileOpenStream(h, kFileAccessRead, nullptr), h);
        return h;
    }
    // size is the whole buffer with its terminator, so a piece holds at most size - 1 characters.
    // A null result ends the loop.
    std::vector<std::string> Lines(FileHandle h, int size = 256) {
        std::vector<std::string> out;
        std::vector<char> buf(static_cast<std::size_t>(size));
        while (FileStreamReadLine(buf.data(), size, h)) out.emplace_back(buf.data());
        return out;
    }
    std::string dir;
    HandleScope scope;
};

TEST_F(TextTest, LinesInThreeCharsetsWithEveryLineEnd) {
    // "café" and "naïve" in each set's own bytes; the program side is WindowsLatin1.
    struct Set {
        int charset;
        std::string e_acute, i_diaeresis;
    } sets[] = {
        {kCharsetWindowsLatin1, "\xE9", "\xEF"},
        {kCharsetMacRoman, "\x8E", "\x95"},
        {kCharsetCodePage437, "\x82", "\x8B"},
    };
    const char* ends[] = {"\r", "\n", "\r\n"};
    for (const Set& s : sets) {
        for (const char* end : ends) {
            // The doubled end makes an empty line, and "last" has no end at all, so it must come
            // back without a line feed.
            std::string bytes = "caf" + s.e_acute + end + "na" + s.i_diaeresis + "ve" + end + end + "last";
            FileHandle h = OpenText("t", bytes, s.charset);
            std::vector<std::string> lines = Lines(h);
            std::vector<std::string> want = {"caf\xE9\n", "na\xEFve\n", "\n", "last"};
            EXPECT_EQ(lines, want) << CsName(s.charset) << " end "
                                   << static_cast<int>(end[std::strlen(end) - 1]);
            // The next round writes to the same name "t", so this handle is closed and released
            // first.
            FileClose(h);
            FileCloseNow(h);
            FileRelease(h);
        }
    }
}

TEST_F(TextTest, LoneCrBeforeCrLf) {
    FileHandle h = OpenText("cr", "a\r\r\nb", kCharsetWindowsLatin1);
    // The first CR is a line end of its own, and only the second joins the LF, which leaves one
    // empty line between a and b.
    std::vector<std::string> want = {"a\n", "\n", "b"};
    EXPECT_EQ(Lines(h), want);
    FileClose(h);
}

TEST_F(TextTest, ControlZEndsTheText) {
    FileHandle h = OpenText("z", "one\ntwo\n\x1A", kCharsetWindowsLatin1);
    // Byte 0x1A is neither returned nor counted as a third line.
    std::vector<std::string> want = {"one\n", "two\n"};
    EXPECT_EQ(Lines(h), want);
    FileClose(h);
}

TEST_F(TextTest, LongLinesComeBackInPieces) {
    FileHandle h = OpenText("long", "abcdefghijklmnopqrst\n", kCharsetWindowsLatin1);
    // With a buffer of 10 the 21 characters arrive as 9, 9 and 3. Only the last piece ends in a
    // line feed, which tells the caller that the line is complete.
    std::vector<std::string> want = {"abcdefghi", "jklmnopqr", "st\n"};
    EXPECT_EQ(Lines(h, 10), want);
    FileClose(h);
    char buf[4];
    // A buffer of size 0 has no room even for a terminator, so the answer is null.
    EXPECT_EQ(FileStreamReadLine(buf, 0, h), nullptr);
    EXPECT_EQ(FileStreamReadLine(buf, 4, 5), nullptr);
}

TEST_F(TextTest, GetCharTurnsLineEndsIntoLf) {
    FileHandle h = OpenText("gc", "x\r\ny\rz\x8E", kCharsetMacRoman);
    std::string got;
    // c is an int so that -1 stays distinct from every byte value. 0x8E is é in Mac Roman and
    // arrives as 0xE9.
    for (int c; (c = FileStreamGetChar(h)) != -1;) got.push_back(static_cast<char>(c));
    EXPECT_EQ(got, "x\ny\nz\xE9");
    FileClose(h);
}

TEST_F(TextTest, WritingUsesTheTerminatorAndSetOfTheFile) {
    // The character set also decides the line end: CR for Mac Roman, CR LF for WindowsLatin1, and
    // LF for ISO 8859-1.
    struct Case {
        int charset;
        std::string want;
    } cases[] = {
        {kCharsetMacRoman, "x\rcaf\x8E\ry"},
        {kCharsetWindowsLatin1, "x\r\ncaf\xE9\r\ny"},
        {kCharsetIso8859_1, "x\ncaf\xE9\ny"},
    };
    for (const Case& c : cases) {
        FileHandle h = scope.New(dir + "out" + std::to_string(c.charset));
        FileSetCharset(h, c.charset);
        ASSERT_EQ(FileOpenStream(h, kFileAccessCreate, nullptr), h);
        char text[] = "x\ncaf\xE9\n";
        EXPECT_EQ(FileStreamWriteText(text, h), 0);
        EXPECT_EQ(FileStreamPutChar('y', h), 'y');
        FileClose(h);
        EXPECT_EQ(ReadBytes(dir + "out" + std::to_string(c.charset)), c.want) << c.charset;
    }
}

TEST_F(TextTest, PrintfBeyondItsBufferIsWrittenWhole) {
    FileHandle h = scope.New(dir + "p");
    ASSERT_EQ(FileOpenStream(h, kFileAccessCreate, nullptr), h);
    std::string big(700, 'q');
    // The count is taken before the line end is widened: 700 + 1 + 2 + 1 = 704, while the file
    // holds 705 bytes.
    EXPECT_EQ(FilePrintf(h, "%s|%d\n", big.c_str(), 42), 704);
    FileClose(h);
    EXPECT_EQ(ReadBytes(dir + "p"), big + "|42\r\n");
}

TEST_F(TextTest, ReadTextThroughTheCacheConverts) {
    WriteBytes(dir + "rt", "caf\x8E");
    FileHandle h = scope.New(dir + "rt");
    FileSetCharset(h, kCharsetMacRoman);
    ASSERT_EQ(FileOpen(h, kFileAccessRead, nullptr), h);
    // Four bytes and the terminator that FileReadText adds.
    char buf[5];
    EXPECT_EQ(FileReadText(h, buf, 4), 4);
    EXPECT_STREQ(buf, "caf\xE9");
    FileClose(h);
    EXPECT_EQ(FileGetCharset(5), -1);
}

TEST_F(TextTest, LineEndsInMemory) {
    // Null means there was nothing to change, so the caller keeps using its own text. Otherwise
    // the result is a new block that the caller must free.
    EXPECT_EQ(StrNormalizeLineEnds("no carriage returns\n"), nullptr);
    MemHandle h = StrNormalizeLineEnds("a\r\nb\rc\nd");
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(static_cast<const char*>(h), "a\nb\nc\nd");
    FreeHandle(&h);
    EXPECT_EQ(StrToNativeLineEnds("plain"), nullptr);
    h = StrToNativeLineEnds("a\r\nb\rc\nd");
    ASSERT_NE(h, nullptr);
    // The existing CR LF is not doubled; the lone CR and the lone LF each become a pair.
    EXPECT_STREQ(static_cast<const char*>(h), "a\r\nb\r\nc\r\nd");
    FreeHandle(&h);
}

// A small structured-storage file: 512-byte sectors; the FAT in sector 0, the
// directory in sector 1, the mini FAT in sector 2, the mini stream and the big
// stream after them.
std::string BuildCompound(const std::string& bigName, const std::string& big, const std::string& smallName,
                          const std::string& small) {
    // Numbers in this format are stored with the low byte first, whatever the machine's own order.
    auto put16 = [](std::string& s, std::size_t at, unsigned v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [](std::string& s, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
    // Rounds up to whole sectors: 80 bytes take 1 sector, and 5000 bytes take (5000 + 511) / 512 =
    // 10.
    std::size_t miniSectors = (small.size() + 511) / 512;  // sectors holding the mini stream
    std::size_t bigSectors = (big.size() + 511) / 512;
    // The first three sectors are fixed, so with one mini stream sector the big stream starts at
    // sector 4.
    std::uint32_t miniStart = 3, bigStart = static_cast<std::uint32_t>(3 + miniSectors);
    std::size_t total = 3 + miniSectors + bigSectors;
    // The header fills 512 bytes ahead of sector 0, so sector n begins at 512 + n * 512. The one
    // FAT sector has 128 entries, which limits the file to 128 sectors.
    std::string f(512 + total * 512, '\0');
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(f.data(), sig, 8);
    put16(f, 0x18, 0x3E);
    put16(f, 0x1A, 3);
    put16(f, 0x1C, 0xFFFE);
    // Sector sizes are stored as powers of two: 9 gives 512 bytes, and 6 below gives mini sectors
    // of 64.
    put16(f, 0x1E, 9);
    put16(f, 0x20, 6);
    put32(f, 0x2C, 1);
    put32(f, 0x30, 1);
    // Streams shorter than this live in the mini stream, so big must have at least 4096 bytes and
    // small must have fewer.
    put32(f, 0x38, 4096);
    put32(f, 0x3C, 2);
    put32(f, 0x40, 1);
    put32(f, 0x44, kEnd);
    put32(f, 0x48, 0);
    // The header's list of FAT sectors: the first entry names sector 0, and the others are unused.
    for (int i = 0; i < 109; ++i) put32(f, 0x4C + 4 * i, i == 0 ? 0 : kFree);
    std::size_t fat = 512;
    // All entries start as free, and the used ones are filled in afterwards.
    for (std::size_t i = 0; i < 128; ++i) put32(f, fat + 4 * i, kFree);
    put32(f, fat + 0, 0xFFFFFFFD);  // the FAT sector itself
    put32(f, fat + 4, kEnd);        // directory
    put32(f, fat + 8, kEnd);        // mini FAT
    for (std::size_t i = 0; i < miniSectors; ++i)
        put32(f, fat + 4 * (miniStart + i),
              i + 1 < miniSectors ? miniStart + static_cast<std::uint32_t>(i) + 1 : kEnd);
    // Each entry names the next sector of its chain. With 10 sectors from 4 on, 4 points to 5 and
    // so on until 13 holds the end mark.
    for (std::size_t i = 0; i < bigSectors; ++i)
        put32(f, fat + 4 * (bigStart + i),
              i + 1 < bigSectors ? bigStart + static_cast<std::uint32_t>(i) + 1 : kEnd);
    std::size_t dirAt = 512 + 512;
    auto entry = [&](int index, const std::string& name, int type, std::uint32_t start, std::uint32_t size,
                     std::uint32_t left, std::uint32_t right, std::uint32_t child) {
        std::size_t e = dirAt + static_cast<std::size_t>(index) * 128;
        // Names are stored as 16-bit characters. The cast to unsigned char keeps bytes above 0x7F
        // from being sign-extended.
        for (std::size_t i = 0; i < name.size(); ++i)
            put16(f, e + 2 * i, static_cast<unsigned char>(name[i]));
        // The length is in bytes and includes the terminator: "Workbook" gives (8 + 1) * 2 = 18.
        put16(f, e + 0x40, static_cast<unsigned>((name.size() + 1) * 2));
        f[e + 0x42] = static_cast<char>(type);
        put32(f, e + 0x44, left);
        put32(f, e + 0x48, right);
        put32(f, e + 0x4C, child);
        put32(f, e + 0x74, start);
        put32(f, e + 0x78, size);
    };
    // The root entry owns the mini stream, so its start and size describe that stream. Its child
    // link leads to entry 1.
    entry(0, "Root Entry", 5, small.empty() ? kEnd : miniStart, static_cast<std::uint32_t>(miniSectors * 512),
          kFree, kFree, 1);
    // The second stream is reached only through the right link of this entry, so the link is set
    // only when entry 2 exists.
    entry(1, bigName, 2, bigStart, static_cast<std::uint32_t>(big.size()), kFree, small.empty() ? kFree : 2,
          kFree);
    // The start 0 is a mini sector number, counted inside the mini stream and not in the file.
    if (!small.empty())
        entry(2, smallName, 2, 0, static_cast<std::uint32_t>(small.size()), kFree, kFree, kFree);
    std::size_t miniFat = 512 + 2 * 512;
    for (std::size_t i = 0; i < 128; ++i) put32(f, miniFat + 4 * i, kFree);
    std::size_t miniCount = (small.size() + 63) / 64;
    // The same kind of chain in units of 64 bytes: 80 bytes need 2 mini sectors, so 0 points to 1
    // and 1 holds the end mark.
    for (std::size_t i = 0; i < miniCount; ++i)
        put32(f, miniFat + 4 * i, i + 1 < miniCount ? static_cast<std::uint32_t>(i + 1) : kEnd);
    std::memcpy(f.data() + 512 + miniStart * 512, small.data(), small.size());
    std::memcpy(f.data() + 512 + bigStart * 512, big.data(), big.size());
    return f;
}

TEST_F(TextTest, CompoundStreamsAreReadByName) {
    std::string big(5000, '\0');
    // The pattern repeats every 251 bytes, which does not divide 512, so sectors read in the wrong
    // order would show.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    std::string small = "a small stream of text, in the mini stream, longer than one 64-byte mini sector.";
    WriteBytes(dir + "book.xls", BuildCompound("Workbook", big, "Summary", small));
    FileHandle h = scope.New(dir + "book.xls");

    // "Book" falls back to "Workbook".
    ASSERT_EQ(FileOpenCompound(h, kFileAccessRead, nullptr, "Book"), h);
    std::string got(6000, '\0');
    // More is asked for than the stream holds, and the result is the real length, without the
    // padding of the last sector.
    EXPECT_EQ(FileReadCompound(h, got.data(), 6000), 5000);
    EXPECT_EQ(got.substr(0, 5000), big);
    // Mode 2 counts from the end: 5000 - 10 = 4990.
    EXPECT_EQ(FileSeekCompound(h, -10, 2), 4990);
    char tail[10];
    EXPECT_EQ(FileReadCompound(h, tail, 10), 10);
    EXPECT_EQ(std::string(tail, 10), big.substr(4990));
    // A second open shares the record and starts again at 0.
    ASSERT_EQ(FileOpenCompound(h, kFileAccessRead, nullptr, "Book"), h);
    EXPECT_EQ(FileReadCompound(h, tail, 3), 3);
    EXPECT_EQ(std::string(tail, 3), big.substr(0, 3));
    // The file was opened twice, so it is closed twice.
    EXPECT_EQ(FileCloseCompound(h), 0);
    EXPECT_EQ(FileCloseCompound(h), 0);

    // Stream names match in any case. The 80 bytes cross from one mini sector into the next, so
    // the mini chain is followed.
    ASSERT_EQ(FileOpenCompound(h, kFileAccessRead, nullptr, "summary"), h);
    std::string s(200, '\0');
    EXPECT_EQ(FileReadCompound(h, s.data(), 200), static_cast<std::int32_t>(small.size()));
    EXPECT_EQ(s.substr(0, small.size()), small);
    FileCloseCompound(h);

    EXPECT_EQ(FileOpenCompound(h, kFileAccessRead, nullptr, "Missing"), -1);
    EXPECT_EQ(FileReadCompound(999, tail, 1), -1);
    EXPECT_EQ(OrvTestQueuedIds(), "367");
}

TEST_F(TextTest, PlainFileOpensThroughTheFileLayer) {
    WriteBytes(dir + "plain.xls", "not a compound file");
    FileHandle h = scope.New(dir + "plain.xls");
    // The file has no compound signature, so it is opened as ordinary bytes and the stream name
    // plays no part.
    ASSERT_EQ(FileOpenCompound(h, kFileAccessRead, nullptr, "Book"), h);
    char buf[3];
    // Mode 0 counts from the start, and offset 4 is the "a" after "not ".
    EXPECT_EQ(FileSeekCompound(h, 4, 0), 4);
    EXPECT_EQ(FileReadCompound(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "a c");
    EXPECT_EQ(FileCloseCompound(h), 0);
}

TEST_F(TextTest, DamagedCompoundFileIsReported) {
    std::string f = BuildCompound("Workbook", std::string(5000, 'w'), "", "");
    // Without a small stream the big one starts at sector 3, so the cut leaves the header, FAT,
    // directory and mini FAT whole and removes just the data.
    f.resize(512 + 3 * 512);  // the stream's sectors are cut off
    WriteBytes(dir + "cut.xls", f);
    FileHandle h = scope.New(dir + "cut.xls");
    // The directory still lists the stream, so the open itself has to notice that its sectors lie
    // beyond the end of the file.
    EXPECT_EQ(FileOpenCompound(h, kFileAccessRead, nullptr, "Workbook"), -1);
    EXPECT_EQ(OrvTestQueuedIds(), "19708");
}
}  // namespace
