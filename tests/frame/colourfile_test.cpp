// The colour file: read and written byte for byte, damaged and foreign files,
// the extra white entries and where the table is saved.
#include "dialogs/colourfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/platform.h"
#include "core/support.h"
#include "res/msgids.h"
#include "tests/support/testsupport.h"

namespace {

// Returns the full path so that a test can write and load a file in one expression; the temporary
// string lives until that load returns. Reusing a name replaces the earlier file.
std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = OrvTestFolder("colours") + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// The announced count is separate from the entries really held, so a file can promise more than it
// has: Colours(20, 10) announces 20 but ends after 10. The count is stored low byte first, then
// four bytes per entry.
std::string Colours(int announced, int held) {
    std::string s = "\xCD\xCA";
    s += static_cast<char>(announced & 0xFF);
    s += static_cast<char>(announced >> 8);
    for (int i = 0; i < held; ++i) {
        s += static_cast<char>(i);
        s += static_cast<char>(0x10 + i);
        s += static_cast<char>(0x80 + i);
        s += '\0';
    }
    return s;
}

TEST(ColourFile, ReadAndWrittenByteForByte) {
    ColourFileReset();
    std::string bytes = Colours(3, 3);
    ASSERT_TRUE(ColourFileLoadFrom(Write("three.clr", bytes).c_str()));
    // Three colours read plus 15 white entries make 18, numbered from 0, so 17 is the last white
    // one and 18 is past the end and gives 0.
    EXPECT_EQ(CustomColourTotal(), 18);
    // Entry 1 is stored as 01 11 81 00, and the first byte becomes the lowest.
    EXPECT_EQ(CustomColourGet(1), 0x00811101u);
    EXPECT_EQ(CustomColourGet(17), 0xFFFFFFu);
    EXPECT_EQ(CustomColourGet(18), 0u);
    std::string out = OrvTestFolder("colours") + "/out.clr";
    ASSERT_TRUE(ColourFileSaveTo(out.c_str()));
    EXPECT_EQ(OrvTestReadFile(out), bytes);
}

TEST(ColourFile, ForeignFileGivesTheBuiltInSetQuietly) {
    ColourFileReset();
    QueuedErrors q;
    // The two leading bytes are swapped compared with those Colours writes.
    EXPECT_FALSE(ColourFileLoadFrom(Write("foreign.clr", "\xCA\xCD\x01\x00\x00\x00\x00\x00").c_str()));
    EXPECT_EQ(ErrCount(), 0);
    ColourFileLoad();  // no colour file among the support folders
    EXPECT_EQ(CustomColourTotal(), 31);
    EXPECT_EQ(CustomColourGet(2), 0x0000FFu);
    EXPECT_EQ(CustomColourGet(30), 0xFFFFFFu);
    EXPECT_EQ(CustomColourGet(31), 0u);
    // Saving writes the 16 colours, not the 31 entries.
    std::string out = OrvTestFolder("colours") + "/builtin.clr";
    ASSERT_TRUE(ColourFileSaveTo(out.c_str()));
    std::string saved = OrvTestReadFile(out);
    ASSERT_EQ(saved.size(), 4u + 16 * 4);
    // The explicit length keeps the zero high byte of the count, where a plain literal would end.
    EXPECT_EQ(saved.substr(0, 4), std::string("\xCD\xCA\x10\x00", 4));
}

TEST(ColourFile, ShortFileIsReportedAndKeepsTheTable) {
    ColourFileReset();
    ASSERT_TRUE(ColourFileLoadFrom(Write("two.clr", Colours(2, 2)).c_str()));
    QueuedErrors q;
    EXPECT_FALSE(ColourFileLoadFrom(Write("short.clr", Colours(20, 10)).c_str()));
    EXPECT_TRUE(ErrIsQueued(kMsgColourFileRead));
    // Still the 2 + 15 entries of the first load.
    EXPECT_EQ(CustomColourTotal(), 17);
    ErrClear();
}

TEST(ColourFile, FileOfTheProgramFolderIsSavedToTheUsersFolder) {
    FolderSetForSlot(2, ProgramFolder());
    std::string path = ColourFileSavePath();
    EXPECT_EQ(path.find(ProgramFolder()), std::string::npos);
    EXPECT_NE(path.find(ColourFileName()), std::string::npos);
    // A folder other than the program's is kept for saving.
    FolderSetForSlot(2, OrvTestFolder("colours").c_str());
    EXPECT_EQ(ColourFileSavePath(), OrvTestFolder("colours") + "/" + ColourFileName());
}

}  // namespace
