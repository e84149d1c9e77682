// The ISO 8211 reader of the ADRG handler on files of the tests' own writer:
// descriptions, whole records, bare directories, numbers, and damaged files,
// which end in a failed read and the damage mark, never a loop or a read past
// the record.
#include "handlers/adrg/iso8211.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/iso8211writer.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

using iso8211w::Dr;
using iso8211w::FieldDesc;
using iso8211w::Units;

// Each entry is a tag, a name, the subfield labels joined by "!" and their formats. A "*" before
// the first label marks a field whose subfields repeat. I(1) and A(4) have fixed widths, a bare A
// or R runs to a unit terminator, and 4I(3) is four integers of three digits.
const std::vector<FieldDesc> kIsoDescs = {
    {"001", "RECORD_ID", "", ""},
    {"GEN", "GENERAL", "STR!PRT!LSO!ARV", "(I(1),A(4),A,R)"},
    {"COL", "COLOURS", "*CCD!NSR!NSG!NSB", "(4I(3))"},
    {"NTE", "NOTE", "", ""},
};

std::string IsoFile(const std::string& name, const std::string& bytes) {
    std::string path = OrvTestFolder("iso8211") + "/" + name;
    WriteTextFile(path, bytes);
    return path;
}

}  // namespace

TEST(Iso8211Reader, FieldsSubfieldsAndRepetitions) {
    // Three repetitions of four three-digit numbers, 12 characters each. The cut at 24 below puts
    // two repetitions in the first COL field and one in the second.
    std::string colours = "001010020030002040050060003070080090";
    std::string bytes = iso8211w::Ddr(kIsoDescs) +
                        Dr({{"001", "1"},
                            {"GEN", "3ADRG" + Units({"+0450000.00", "1234.5"})},
                            {"COL", colours.substr(0, 24)},
                            {"COL", colours.substr(24)},
                            {"ODD", "what no description names"}}) +
                        Dr({{"001", "2"}, {"GEN", "4ASRP" + Units({"x", "-2.5e1"})}});
    Iso8211File f;
    // Open reads the descriptive record, so the definitions can be asked for before any data
    // record is read.
    ASSERT_TRUE(f.Open(IsoFile("fields.gen", bytes).c_str()));
    const Iso8211FieldDef* gen = f.Ddr().FindDef("gen");
    ASSERT_NE(gen, nullptr) << "descriptions are found without regard to case";
    EXPECT_EQ(gen->name, "GENERAL");
    ASSERT_EQ(gen->subfields.size(), 4u);
    EXPECT_EQ(gen->subfields[0].type, kIsoInteger);
    EXPECT_EQ(gen->subfields[0].width, 1);
    // A width of -1 means that the format gives none and the value ends at its delimiter.
    EXPECT_EQ(gen->subfields[2].width, -1);
    EXPECT_EQ(gen->subfields[3].type, kIsoReal);
    EXPECT_TRUE(f.Ddr().FindDef("COL")->repeating);

    ASSERT_TRUE(f.ReadNextRecord());
    const Iso8211Field* g = f.Current().FindField("GEN");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(f.Current().FindField("gen"), nullptr) << "fields are found with regard to case";
    EXPECT_EQ(Iso8211Integer(g, "STR"), 3);
    EXPECT_EQ(Iso8211Text(g, "PRT"), "ADRG");
    // The text reads as a sign, 045 degrees, 00 minutes and 00.00 seconds.
    EXPECT_DOUBLE_EQ(Iso8211DegreesMinutesSeconds(Iso8211Text(g, "LSO")), 45.0);
    EXPECT_DOUBLE_EQ(Iso8211Real(g, "ARV"), 1234.5);
    // An unknown label gives null, which a caller can tell from a value that is 0 or empty.
    EXPECT_EQ(g->FindValue("NONE", 0), nullptr);

    // Two COL fields make one field of three repetitions of four subfields.
    const Iso8211Field* col = f.Current().FindField("COL");
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->repetitions, 3);
    ASSERT_EQ(col->values.size(), 12u);
    // The last argument counts repetitions from 0, so 2 is the third group, 003 070 080 090, and 1
    // is the second, 002 040 050 060.
    EXPECT_EQ(Iso8211Integer(col, "CCD", 2), 3);
    EXPECT_EQ(Iso8211Integer(col, "NSB", 2), 90);
    EXPECT_EQ(Iso8211Integer(col, "NSR", 1), 40);
    // Three repetitions end at index 2, so index 3 must find nothing.
    EXPECT_EQ(col->FindValue("CCD", 3), nullptr);

    const Iso8211Field* odd = f.Current().FindField("ODD");
    ASSERT_NE(odd, nullptr) << "kept without subfields";
    EXPECT_TRUE(odd->values.empty());

    ASSERT_TRUE(f.ReadNextRecord());
    // The field is looked up afresh because Current now holds the second record.
    EXPECT_EQ(Iso8211Text(f.Current().FindField("GEN"), "PRT"), "ASRP");
    EXPECT_DOUBLE_EQ(Iso8211Real(f.Current().FindField("GEN"), "ARV"), -25.0);
    EXPECT_FALSE(f.ReadNextRecord()) << "the end of the file";
    // The end of the file and a damaged record both make the read return false; only the damage
    // mark tells them apart.
    EXPECT_FALSE(f.Damaged());
}

TEST(Iso8211Reader, ABareDirectoryLeavesTheFileAtItsTerminator) {
    std::string ddr = iso8211w::Ddr({{"001", "RECORD_ID", "", ""}, {"SCN", "PIXELS", "", ""}});
    std::string dr = Dr({{"001", "1"}, {"SCN", std::string(300, 'p')}});
    Iso8211File f;
    ASSERT_TRUE(f.Open(IsoFile("image.img", ddr + dr).c_str()));
    // Only the leader and directory are read here, so a large image field need not be loaded. The
    // fields then carry the directory's numbers as the values LEN and POS instead of the field's
    // contents.
    ASSERT_TRUE(f.ReadNextDirectory());
    const Iso8211Field* scn = f.Current().FindField("SCN");
    ASSERT_NE(scn, nullptr);
    // The 300 bytes of pixels and the field terminator after them.
    EXPECT_EQ(Iso8211Integer(scn, "LEN"), 301);
    EXPECT_EQ(Iso8211Integer(scn, "POS"), 2);  // after the record identifier's "1" and its terminator
    // The first terminator in the record is the one that ends the directory, as the leader and the
    // entries before it hold none.
    long long terminator = static_cast<long long>(ddr.size() + dr.find(iso8211w::kFt));
    EXPECT_EQ(f.Position(), terminator);
    // The field area starts one byte after the directory's terminator, and POS counts from there;
    // skipping the record identifier's two bytes lands on the first pixel.
    EXPECT_EQ((ddr + dr)[static_cast<std::size_t>(f.Position() + 1 + Iso8211Integer(scn, "POS"))], 'p');
}

TEST(Iso8211Reader, DegreesMinutesAndSecondsAndNumbers) {
    struct Case {
        const char* text;
        double degrees;
    } cases[] = {
        {"+0450000.00", 45.0},
        {"-0453000.00", -45.5},
        {"+0003000.00", 0.5},
        {"+450000.00", 45.0},
        {"-1793000", -179.5},
        {"12345", 0.0},
        {"", 0.0},
    };
    // Minutes and seconds are the last two pairs of whole digits and the degrees are what stands
    // before them, so two or three digits of degrees both work. -0453000.00 is 45 + 30 / 60 =
    // 45.5, negated at the end. Five digits or an empty text give 0.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Iso8211DegreesMinutesSeconds(c.text), c.degrees) << c.text;
    EXPECT_EQ(Iso8211TextInteger("  -42"), -42);
    // A text over the limit gives 0 and is not cut to its first digits; the real number of 31
    // characters below is treated likewise.
    EXPECT_EQ(Iso8211TextInteger("123456789012345"), 0) << "longer than 14 characters";
    EXPECT_DOUBLE_EQ(Iso8211TextReal("+1.5e2"), 150.0);
    EXPECT_DOUBLE_EQ(Iso8211TextReal(std::string(31, '1')), 0.0);
}

// Damaged files: each read fails, the damage mark is set, and the reader never
// goes past the record, loops or reads what the record does not hold.
TEST(Iso8211Reader, DamagedRecordsFailTheirRead) {
    std::string ddr = iso8211w::Ddr(kIsoDescs);
    std::string dr = Dr({{"001", "1"}, {"GEN", "3ADRG" + Units({"+0450000.00", "1"})}});
    auto with = [](std::string s, std::size_t at, const std::string& put) {
        // The text is overwritten in place and its length stays the same, so each case damages one
        // thing and leaves the other offsets true.
        return s.replace(at, put.size(), put);
    };
    // An entry starts with three characters of tag and three of length, so + 3 reaches the length
    // and + 6 the position.
    std::size_t dirPos = ddr.size() + 24;  // the record's first directory entry: tag, length, position
    // ddrRead says whether Open itself should succeed: damage in the descriptive record shows
    // there, damage in the data record only at the first read.
    struct Case {
        const char* what;
        std::string bytes;
        bool ddrRead;
    } cases[] = {
        {"a record longer than the file", ddr + with(dr, 0, "09999"), true},
        {"a record shorter than its leader", ddr + with(dr, 0, "00012"), true},
        {"a field past the field area", with(ddr + dr, dirPos + 3 + 3, "9000"), true},
        {"a field longer than the field area", with(ddr + dr, dirPos + 3, "999"), true},
        {"a directory without its terminator", with(ddr + dr, ddr.size() + dr.find(iso8211w::kFt), "0"),
         true},
        {"letters in a directory number", with(ddr + dr, dirPos + 3, "0x1"), true},
        {"entry sizes of nothing (a directory that never moves on)", ddr + with(dr, 20, "00"), true},
        {"a damaged descriptive record", with(ddr, 24 + 3, "9999"), false},
        {"a descriptive record cut short", ddr.substr(0, ddr.size() / 2), false},
    };
    for (const Case& c : cases) {
        Iso8211File f;
        bool opened = f.Open(IsoFile("damaged.gen", c.bytes).c_str());
        // The file counts as open even when its descriptive record is refused, so IsOpen alone
        // does not mean that records can be read.
        EXPECT_TRUE(f.IsOpen()) << c.what;
        EXPECT_EQ(opened, c.ddrRead) << c.what;
        EXPECT_FALSE(f.ReadNextRecord()) << c.what;
        EXPECT_TRUE(f.Damaged()) << c.what;
        EXPECT_FALSE(f.ReadNextRecord()) << c.what << ": a damaged file reads no further";
    }
    // A directory-only read meets no terminator within the longest directory a leader can give.
    std::string endless = ddr + with(dr.substr(0, 24), 20, "11") + "001" + std::string(300000, '1');
    Iso8211File f;
    ASSERT_TRUE(f.Open(IsoFile("endless.img", endless).c_str()));
    EXPECT_FALSE(f.ReadNextDirectory());
    EXPECT_TRUE(f.Damaged());
    // The reader may go no further than a leader plus what five digits can express, far short of
    // the 300000 bytes offered.
    EXPECT_LE(f.Position(), static_cast<long long>(ddr.size() + 24 + 100000));
}

TEST(Iso8211Reader, AMissingFileIsNeverRead) {
    Iso8211File f;
    // Unlike a damaged file, a missing one leaves the reader closed, and both kinds of read must
    // then fail without touching a file.
    EXPECT_FALSE(f.Open((OrvTestFolder("iso8211") + "/missing.gen").c_str()));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.ReadNextRecord());
    EXPECT_FALSE(f.ReadNextDirectory());
}
