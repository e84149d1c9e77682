// The preferences file: what a file of each shape loads, what a save keeps of
// an older file, and that a damaged file is told once and never written over.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/errors.h"
#include "dialogs/prefsfile.h"
#include "tests/support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, so 0xD1D2 becomes D2 D1. Bits above the sixteenth are dropped.
void Put16(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

// Builds a preferences file: a mark and an entry count, then id, size and bytes for each entry. A
// count of 0 or more replaces the true number, which lets a test promise entries that are not
// there.
Bytes Image(const std::vector<std::pair<int, Bytes>>& entries, int count = -1) {
    Bytes b;
    Put16(b, 0xD1D2);
    Put16(b, count < 0 ? static_cast<int>(entries.size()) : count);
    for (const auto& [id, bytes] : entries) {
        Put16(b, id);
        Put16(b, static_cast<int>(bytes.size()));
        b.insert(b.end(), bytes.begin(), bytes.end());
    }
    return b;
}

std::string Write(const std::string& name, const Bytes& b) {
    std::string path = OrvTestFolder("prefs") + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return path;
}

Bytes Read(const std::string& path) {
    std::string s = OrvTestReadFile(path);
    return Bytes(s.begin(), s.end());
}

// Reads two bytes as a signed value, so a word with its top bit set comes out negative.
int16_t Word(int section, int offset) {
    int16_t v = 0;
    PrefsGet(&v, section, offset, 2);
    return v;
}

struct Entry {
    int id;
    Bytes bytes;
};
// Starts after the 4 header bytes and steps by each entry's size: 60 bytes of data move p from 4
// to 68. The header's count is not used, so tests check it separately. It expects complete
// entries.
std::vector<Entry> Entries(const Bytes& image) {
    std::vector<Entry> out;
    std::size_t p = 4;
    while (p + 4 <= image.size()) {
        int id = static_cast<int16_t>(image[p] | (image[p + 1] << 8));
        std::size_t n = image[p + 2] | (image[p + 3] << 8);
        out.push_back({id, Bytes(image.begin() + static_cast<long>(p + 4),
                                 image.begin() + static_cast<long>(p + 4 + n))});
        p += 4 + n;
    }
    return out;
}

// Preferences and errors are shared by the whole process, so both are cleared before a test and
// again after it, even when an ASSERT ends it early.
struct Fresh {
    Fresh() {
        PrefsReset();
        ErrClear();
    }
    ~Fresh() {
        PrefsReset();
        ErrClear();
    }
};

TEST(PrefsFile, ShortSectionZeroKeepsTheDefaultsBeyondIt) {
    Fresh fresh;
    int16_t before102 = Word(0, 102);
    // 60 bytes reach offset 59, so the word at 58 is the last one loaded and the word at 102 must
    // keep its default.
    Bytes s0(60, 0x11);
    std::string path = Write("short.prf", Image({{0, s0}}));
    EXPECT_EQ(PrefsLoadFrom(path.c_str()), kPrefsFileLoaded);
    EXPECT_EQ(Word(0, 58), 0x1111);
    EXPECT_EQ(Word(0, 102), before102);
    // Paper units stored as 0 read as inches.
    EXPECT_EQ(Word(0, 30), 0x1111);
}

TEST(PrefsFile, LongSectionZeroCopiesTheClipboardOption) {
    Fresh fresh;
    // 104 bytes hold the words at 100 and 102. The second is stored as 0, so the 7 read from it
    // later can only have been copied from offset 100.
    Bytes s0(104, 0);
    s0[100] = 7;
    std::string path = Write("long.prf", Image({{0, s0}}));
    EXPECT_EQ(PrefsLoadFrom(path.c_str()), kPrefsFileLoaded);
    EXPECT_EQ(Word(0, 102), 7);
    EXPECT_EQ(Word(0, 30), 2);  // a stored 0 becomes inches
}

TEST(PrefsFile, OversizedEntryLoadsItsSavedSizeAndTheNextEntryStillReads) {
    Fresh fresh;
    // Only 1054 of the 2000 bytes are kept, which makes 1052 the last loaded word. The loader must
    // still step over the other 946, or it would look for section 7 inside this data.
    Bytes s4(2000, 0x22);
    Bytes s7(256, 0);
    s7[0] = 'w';
    std::string path = Write("big.prf", Image({{4, s4}, {7, s7}}));
    EXPECT_EQ(PrefsLoadFrom(path.c_str()), kPrefsFileLoaded);
    EXPECT_EQ(Word(4, 1052), 0x2222);
    EXPECT_EQ(Word(4, 1054), 0);  // past the saved size
    char name[4] = {};
    PrefsGet(name, 7, 0, 1);
    EXPECT_EQ(name[0], 'w');
}

TEST(PrefsFile, PlainWriteHasElevenEntries) {
    Fresh fresh;
    std::string path = OrvTestFolder("prefs") + "/plain.prf";
    // A save merges with a file already there, so an old one would add to the entries counted
    // below.
    std::remove(path.c_str());
    ASSERT_TRUE(PrefsSaveTo(path.c_str()));
    Bytes image = Read(path);
    ASSERT_GE(image.size(), 4u);
    EXPECT_EQ(image[0] | (image[1] << 8), 0xD1D2);
    EXPECT_EQ(image[2] | (image[3] << 8), 11);
    std::vector<Entry> e = Entries(image);
    std::vector<int> ids;
    for (const Entry& x : e) ids.push_back(x.id);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 11, 12, 13, 14}));
    // The entries are in the order of the ids above, so index 3 is section 4.
    EXPECT_EQ(e[0].bytes.size(), 3804u);
    EXPECT_EQ(e[3].bytes.size(), 1054u);
}

TEST(PrefsFile, MergeKeepsWhatALaterVersionStored) {
    Fresh fresh;
    Bytes s4(1100, 0);
    // The 46 bytes past the saved size each carry the low byte of their own offset, from 30 at
    // 1054 to 75 at 1099, so a shifted or partly copied tail would show.
    for (int i = 1054; i < 1100; ++i) s4[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i & 0xff);
    // Section 20 is not among the eleven that a plain save writes, so it can only survive by being
    // carried over from the file.
    Bytes s20 = {1, 2, 3, 4, 5};
    std::string path = Write("merge.prf", Image({{4, s4}, {20, s20}}));
    ASSERT_EQ(PrefsLoadFrom(path.c_str()), kPrefsFileLoaded);
    int16_t mark = 0x4D4D;
    PrefsSet(&mark, 4, 0, 2);
    ASSERT_TRUE(PrefsSaveTo(path.c_str()));
    std::vector<Entry> e = Entries(Read(path));
    const Entry* four = nullptr;
    const Entry* twenty = nullptr;
    for (const Entry& x : e) {
        if (x.id == 4) four = &x;
        if (x.id == 20) twenty = &x;
    }
    ASSERT_NE(four, nullptr);
    // The saved entry keeps its length of 1100: the first 1054 bytes come from memory, as the mark
    // at offset 0 shows, and the rest from the old file.
    ASSERT_EQ(four->bytes.size(), 1100u);
    EXPECT_EQ(four->bytes[0], 0x4D);
    for (int i = 1054; i < 1100; ++i) EXPECT_EQ(four->bytes[static_cast<std::size_t>(i)], i & 0xff);
    ASSERT_NE(twenty, nullptr);
    EXPECT_EQ(twenty->bytes, s20);
    Bytes image = Read(path);
    // The eleven usual entries and section 20 make 12.
    EXPECT_EQ(image[2] | (image[3] << 8), 12);
}

TEST(PrefsFile, DamagedFileIsToldOnceAndNeverWrittenOver) {
    Fresh fresh;
    struct Case {
        const char* name;
        Bytes image;
    };
    Bytes cut = Image({{0, Bytes(100, 1)}});
    // The entry still promises 100 bytes, but only 90 are left.
    cut.resize(cut.size() - 10);
    Bytes badMagic = Image({{0, Bytes(10, 1)}});
    badMagic[0] = 0;
    const Case cases[] = {
        {"cut.prf", cut}, {"magic.prf", badMagic}, {"count.prf", Image({{0, Bytes(10, 1)}}, 5)}};
    for (const Case& c : cases) {
        // Each case starts without memory of the one before, so its first load must report the
        // damage anew.
        PrefsReset();
        ErrClear();
        std::string path = Write(c.name, c.image);
        EXPECT_EQ(PrefsLoadFrom(path.c_str()), kPrefsFileDamaged) << c.name;
        EXPECT_EQ(ErrCount(), 1) << c.name;
        EXPECT_EQ(PrefsLoadFrom(path.c_str()), kPrefsFileDamaged) << c.name;
        EXPECT_EQ(ErrCount(), 1) << c.name << ": told once";
        EXPECT_EQ(Word(0, 30), 2) << c.name << ": the defaults stand";
        // A real change gives the save something to write. It must refuse all the same and leave
        // the file byte for byte as it was.
        int16_t change = 9;
        PrefsSet(&change, 0, 24, 2);
        EXPECT_FALSE(PrefsSaveTo(path.c_str())) << c.name;
        EXPECT_EQ(Read(path), c.image) << c.name;
    }
    ErrClear();
}

TEST(PrefsFile, ChangedOnlyWhenABytesDiffers) {
    Fresh fresh;
    // Makes the present contents the state that later changes are compared with.
    PrefsMarkSaved();
    int16_t same = Word(0, 30);
    PrefsSet(&same, 0, 30, 2);
    EXPECT_FALSE(PrefsChanged());
    int16_t other = static_cast<int16_t>(same + 1);
    PrefsSet(&other, 0, 30, 2);
    EXPECT_TRUE(PrefsChanged());
}

TEST(PrefsFile, TheFileLivesInTheSettingsFolder) {
    std::string path = PrefsFilePath();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    // A match at position 0 means the path starts with the settings folder. The test run has to
    // set XDG_CONFIG_HOME.
    EXPECT_EQ(path.rfind(std::string(config) + "/orvane/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".prf");
}

}  // namespace

TEST(PrefsFile, EverySavedSectionRoundTripsToItsLastByte) {
    Fresh fresh;
    // The last byte of the longest section (the folders), and one far into it.
    const std::pair<int, int> spots[] = {{11, 7937}, {11, 6914}, {0, 3803}, {12, 967}};
    std::uint8_t mark = 0x5A;
    // The offsets sit at or near the ends of their sections: section 0 is saved with 3804 bytes,
    // so 3803 is its last. A size that is too small anywhere on the way would lose a mark.
    for (const auto& [section, offset] : spots) ASSERT_TRUE(PrefsSet(&mark, section, offset, 1)) << section;
    std::string path = OrvTestFolder("prefs") + "/long.prf";
    std::remove(path.c_str());
    ASSERT_TRUE(PrefsSaveTo(path.c_str()));
    // Puts the defaults back, so marks found after loading must have come from the file.
    PrefsReset();
    ASSERT_EQ(PrefsLoadFrom(path.c_str()), kPrefsFileLoaded);
    for (const auto& [section, offset] : spots) {
        std::uint8_t got = 0;
        ASSERT_TRUE(PrefsGet(&got, section, offset, 1));
        EXPECT_EQ(got, mark) << section << ":" << offset;
    }
}
