// The aerial-photo handler's utilities, imaging, projections, error
// reporting, settings, cache and views on the cases their rules decide.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "handlers/photo/ph_bitmap.h"
#include "handlers/photo/ph_cache.h"
#include "handlers/photo/ph_draw.h"
#include "handlers/photo/ph_entry.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_iterate.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_proj.h"
#include "handlers/photo/ph_util.h"
#include "tests/photo/photowriter.h"

namespace photo {

namespace {

// Checks the handler's helpers one by one: texts, stored records, paths, error reports, bitmaps,
// projections, settings, views and the test for a map file. Tests that need a host build an
// InsideHost, whose callbacks write reports to one list and read settings from one map; a test
// fills the map, calls the handler and looks at the last report. The projection table's open
// count, the settings record and the table of resolutions belong to the process, so a test sets
// what it relies on before it reads a result.
std::vector<std::string> gInsideBoxes;
// Holds the raw bytes of each value under the name root\key\name, the form in which InsideSetting
// looks it up.
std::map<std::string, std::string> gInsideSettings;

// Joins title and text with a bar, so that one comparison covers both.
std::int32_t InsideBox(const char* text, const char* title, std::int32_t) {
    gInsideBoxes.push_back(std::string(title) + "|" + text);
    return 1;
}

// Answers from the map as a registry query would: -1 for a missing value, otherwise the full size
// of the value even if the buffer is smaller. A value of 500 bytes asked for with room for 100
// copies 100 and returns 500. A null buffer asks for the size alone.
std::int32_t InsideSetting(const char* root, const char* key, const char* name, void* buffer,
                           std::int32_t size, std::int32_t* type) {
    auto it = gInsideSettings.find(std::string(root) + "\\" + key + "\\" + name);
    if (it == gInsideSettings.end()) return -1;
    if (type) *type = 3;
    if (buffer && size > 0)
        std::memcpy(buffer, it->second.data(), std::min<std::size_t>(size, it->second.size()));
    return static_cast<std::int32_t>(it->second.size());
}

// Starts a test with no reports and no stored settings, and points the handler at the message file
// and table beside the built module.
struct InsideHost {
    InsideHost() {
        gInsideBoxes.clear();
        gInsideSettings.clear();
        static const RasterHandlerHost host{sizeof(RasterHandlerHost), &InsideBox, &InsideSetting, nullptr,
                                            nullptr};
        SetHost(&host);
        ErOpen(ORV_PHOTO_LIB_DIR "/photohandler.erm", kErrMessageStamp);
        SetModuleFolder(ORV_PHOTO_LIB_DIR "/photohandler.RHL", true);
        SetProjTableName("photohandler.prj");
    }
    // A test may point the module folder and table name at files of its own; putting them back
    // keeps the next test from opening those.
    ~InsideHost() {
        SetHost(nullptr);
        SetModuleFolder(ORV_PHOTO_LIB_DIR "/photohandler.RHL", true);
        SetProjTableName("photohandler.prj");
    }
    // Gives an empty string when nothing was reported, so a missing report fails a comparison
    // instead of reading from an empty list.
    std::string Last() const { return gInsideBoxes.empty() ? std::string() : gInsideBoxes.back(); }
};

}  // namespace

TEST(PhotoInside, TextsFieldsAndStoredRecords) {
    InsideHost host;
    char buf[16];
    EXPECT_EQ(GetField("a,\"b,c\",d", 0, buf, sizeof buf, ',', 0), 1);
    EXPECT_STREQ(buf, "a");
    // A separator inside quotes does not end the field, and the quotes are not copied, so the
    // length is 3.
    EXPECT_EQ(GetField("a,\"b,c\",d", 1, buf, sizeof buf, ',', 0), 3);
    EXPECT_STREQ(buf, "b,c");
    EXPECT_EQ(GetField("a,\"b,c\",d", 2, buf, sizeof buf, ',', 0), 1);
    EXPECT_STREQ(buf, "d");
    // Fields count from 0, so index 3 lies past the last of the three and gives -2. An unclosed
    // quote is an error of the text and throws.
    EXPECT_EQ(GetField("a,\"b,c\",d", 3, buf, sizeof buf, ',', 0), -2);
    EXPECT_THROW(GetField("a,\"b", 1, buf, sizeof buf, ',', 0), Ex);
    // A size of 1 has room for the terminator alone.
    CopyBounded(buf, "abc", 1);
    EXPECT_STREQ(buf, "");
    char eight[8] = "42";
    RightAlign(eight, sizeof eight, 5);
    EXPECT_STREQ(eight, "   42");
    std::strcpy(eight, "42");
    // The width of 20 is cut to what the array holds: 7 characters and the terminator.
    RightAlign(eight, sizeof eight, 20);
    EXPECT_EQ(std::strlen(eight), 7u);
    EXPECT_STREQ(Int64Text(std::uint64_t{1} << 32, 0), "4294967296");
    SRect r{5, 5, 5, 5};
    // A rectangle without extent is widened at its upper sides, here from 5 to 5.1.
    SRectMinSize(&r);
    EXPECT_DOUBLE_EQ(r.xmax, 5.1);
    EXPECT_DOUBLE_EQ(r.ymax, 5.1);
    EXPECT_FALSE(FileIdEqual({0, 0, 0}, {0, 0, 0}));
    // A layout of five 4-byte values, and a 10-byte value reversed.
    std::uint8_t values[20];
    for (int i = 0; i < 20; ++i) values[i] = static_cast<std::uint8_t>(i);
    // Each 5 reverses one 4-byte value and 255 ends the layout. The first value 0, 1, 2, 3 becomes
    // 3, 2, 1, 0, and the last one ends in 16.
    const std::uint8_t five[] = {5, 5, 255};
    ASSERT_TRUE(ApplyLayout(values, five, 1, 0));
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[19], 16);
    std::uint8_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::uint8_t one[] = {3, 255};
    ASSERT_TRUE(ApplyLayout(ten, one, 1, 0));
    EXPECT_EQ(ten[0], 9);
    EXPECT_EQ(ten[9], 0);
    // A stored array written big-endian is converted once.
    std::vector<std::uint8_t> rec(28, 0);
    // Seven bytes take the terminator along. The byte right after the name, at 15, is the mark
    // that says the record is big-endian.
    std::memcpy(rec.data() + 8, "ArTest", 7);
    rec[15] = 1;
    rec[19] = 2;      // version 2, big-endian
    rec[4 + 3] = 24;  // length 24, big-endian
    // 1 means that the record was converted in place. The mark is cleared with it, so the second
    // call finds the machine's own order and returns 0; without that the fields would be swapped
    // back.
    EXPECT_EQ(CheckStorable(rec.data(), rec.size(), "ArTest", 2, nullptr, 0, 0), 1);
    EXPECT_EQ(rec[15], 0);
    EXPECT_EQ(CheckStorable(rec.data(), rec.size(), "ArTest", 2, nullptr, 0, 0), 0);
    // Byte 18 is part of the version, which now differs from the 2 asked for.
    rec[18] = 3;
    EXPECT_THROW(CheckStorable(rec.data(), rec.size(), "ArTest", 2, nullptr, 0, 0), Ex);
}

TEST(PhotoInside, ChecksumsAndPaths) {
    EXPECT_EQ(Fold16(0x0000FFFF), 0xFFFF);
    // The halves 0x0001 and 0xFFFF add up to 0x10000, which no longer fits in 16 bits and comes
    // out as 1.
    EXPECT_EQ(Fold16(0x0001FFFF), 1);
    // A result of 0 is replaced by 1. That leaves 0 free to mean that no checksum was stored,
    // which is why CrcVerify accepts 0 below for any data.
    EXPECT_EQ(Fold16(0), 1);
    EXPECT_NO_THROW(CrcVerify("abc", 3, 0, kCrcStoreStart));
    EXPECT_THROW(CrcVerify("abc", 3, 1234, kCrcStoreStart), Ex);
    EXPECT_EQ(PathKind("C:\\x"), 1);
    EXPECT_EQ(PathKind("\\\\srv\\share\\x"), 2);
    // A drive letter without a backslash is relative to that drive's current folder, so it does
    // not count as a full path.
    EXPECT_EQ(PathKind("C:x"), 0);
    EXPECT_EQ(PathKind("x\\y"), 0);
    EXPECT_EQ(PathKind("/tmp/x"), 1);
    TStr p = "C:\\maps\\a.map";
    CutToFolder(&p);
    EXPECT_EQ(p, "C:\\maps");
    p = "C:\\a.map";
    CutToFolder(&p);
    // The root keeps its backslash, since "C:" alone would mean the drive's current folder.
    EXPECT_EQ(p, "C:\\");
    // A dot in a folder's name starts no extension. Without an extension the result is the length
    // of the whole path.
    EXPECT_EQ(ExtLength("C:\\maps.old\\a"), std::strlen("C:\\maps.old\\a"));
    EXPECT_EQ(SameFile("C:\\Maps\\A.map", "c:\\maps\\a.MAP"), 0);
    EXPECT_EQ(SameFile("x.map", "/tmp/x.map"), -1);
    // The file has to exist for the check below, where two spellings of one path are found to be
    // the same file.
    std::ofstream("same.map") << "x";
    const std::string here = std::filesystem::absolute("same.map").string();
    const std::string dotted = std::filesystem::absolute(".").string() + "/./same.map";
    EXPECT_EQ(SameFile(here.c_str(), dotted.c_str()), 1);
    // The file's own name counts as a level: a, b and c.map.
    EXPECT_EQ(PathDepth("C:\\a\\b\\c.map"), 3);
}

TEST(PhotoInside, ErrorCodesBecomeTheirReports) {
    InsideHost host;
    ReportErrorCode(0x15A0001);
    EXPECT_TRUE(gInsideBoxes.empty());
    // The text comes from the format and its arguments, and a full stop is added at the end.
    ReportErrorCode(kErrDetail, "only %d", 7);
    EXPECT_EQ(host.Last(), "Skyloom MapHandler for Orvane Message|only 7.");
    ReportErrorCode(0x0002);
    EXPECT_EQ(host.Last(), "Skyloom MapHandler for Orvane Message|Error: [Error getting errno text].");
    // This code and the next share the digits 15A, and both reports end in "(Store open)"; the
    // lower digits differ and lead to different sentences.
    ReportErrorCode(0x15A3054);
    EXPECT_EQ(host.Last(),
              "Skyloom MapHandler for Orvane Message|The file's header is damaged (Store open).");
    ReportErrorCode(0x15A4004, "%s", "/x.map");
    EXPECT_EQ(host.Last(),
              "Skyloom MapHandler for Orvane Message|Error: File not found - /x.map (Store open).");
    try {
        // ReportException receives just a context text, so the exception has to be the one being
        // handled, and the call stands inside the catch block.
        throw Ex(kExNoMsg);
    } catch (...) {
        gInsideBoxes.clear();
        ReportException(nullptr);
        EXPECT_TRUE(gInsideBoxes.empty());
    }
    try {
        throw Ex(kExMsgDisp);
    } catch (...) {
        // This key marks an error whose message was already shown. Without a context nothing more
        // appears; with one, a single further box does.
        ReportException(nullptr);
        EXPECT_TRUE(gInsideBoxes.empty());
        ReportException("ctx");
        EXPECT_EQ(gInsideBoxes.size(), 1u);
    }
    try {
        throw Ex(kExFileRead, "a.bin");
    } catch (...) {
        // 600 characters of context do not fit the report's buffer. The whole text is then
        // replaced by the overflow notice, not cut short.
        ReportException(std::string(600, 'c').c_str());
        // Before start-up the default box titles a report with the program's name.
        EXPECT_EQ(host.Last(), HostBaseName() + " Exception (Ex)|** ex_msg_buf Overflow **");
    }
    std::uint8_t scrambled[16];
    char plain[16];
    ScrambleText("abc", scrambled, sizeof scrambled);
    // The first byte holds the length of the text, 3 for "abc".
    EXPECT_EQ(scrambled[0], 3);
    UnscrambleText(scrambled, plain, sizeof plain);
    EXPECT_STREQ(plain, "abc");
    // Three characters and the terminator need four bytes, so a buffer of 3 throws.
    EXPECT_THROW(UnscrambleText(scrambled, plain, 3), Ex);
}

TEST(PhotoInside, BitmapsPalettesAndColours) {
    TMyBitmap* b16 = TMyBitmap::Create(3, 2, 16, nullptr);
    ASSERT_TRUE(b16);
    EXPECT_EQ(b16->Bits(), 16);
    delete b16;
    const std::uint8_t two[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    TMyBitmap* bits1 = TMyBitmap::CreateWithEntries(9, 2, 1, two, 2, 0);
    // 0xF0F0F0 is not in the palette. White, entry 1, is the nearest, so the bits of the first
    // eight pixels are all set.
    bits1->FillColor(0xF0F0F0);
    EXPECT_EQ(bits1->Buffer()[0], 0xFF);
    delete bits1;
    std::uint8_t sixteen[16][4] = {};
    for (int i = 0; i < 16; ++i)
        sixteen[i][0] = sixteen[i][1] = sixteen[i][2] = static_cast<std::uint8_t>(i * 17);
    TMyBitmap* bits4 = TMyBitmap::CreateWithEntries(4, 2, 4, &sixteen[0][0], 16, 0);
    // The ramp climbs in steps of 17, so 0x55 = 85 is entry 5. Two pixels share a byte, which
    // gives 0x55 again.
    bits4->FillColor(0x555555);
    EXPECT_EQ(bits4->Buffer()[0], 0x55);
    EXPECT_TRUE(bits4->IsGrayRamp());
    // One changed byte in entry 3 takes it off the ramp, and the whole palette no longer counts as
    // grey.
    bits4->Palette()->Dib()[3][0] = 1;
    EXPECT_FALSE(bits4->IsGrayRamp());
    delete bits4;
    // To 16 bits: (7, 7, 7) gives fields 1, 1, 1.
    TMyBitmap* rgb = TMyBitmap::Create(2, 1, 24, nullptr);
    rgb->FillColor(0x070707);
    TMyBitmap* b555 = rgb->To16();
    ASSERT_TRUE(b555);
    // Simply dropping the low three bits of 7 would give 0, so the expected 1 holds the conversion
    // to the nearer value.
    EXPECT_EQ(LeU16(b555->Row(0)), (1u << 10) | (1u << 5) | 1u);
    delete b555;
    EXPECT_THROW(rgb->ConvertDepth(8, nullptr, -1), Ex);
    // Copying from left -5 starts at column 0 with source column 5.
    TMyBitmap* wide = TMyBitmap::Create(10, 1, 24, nullptr);
    // Each column is filled with ten times its number, so the 50 read below names source column 5.
    for (int x = 0; x < 10; ++x) std::memset(wide->Line(0) + x * 3, x * 10, 3);
    TMyBitmap* dest = TMyBitmap::Create(4, 1, 24, nullptr);
    dest->Blit(-5, 0, 4, 1, 0, 0, *wide, 0);
    EXPECT_EQ(dest->Line(0)[0], 50);
    delete dest;
    delete wide;
    delete rgb;
    // The nearest entry: the lower one of a tie; never the excluded one.
    const std::uint8_t tie[8] = {10, 10, 10, 0, 30, 30, 30, 0};
    TMyPalette palette(tie, 2, 0);
    // 0x14 is 20, ten away from both 10 and 30. With entry 0 excluded, the next check gets entry 1
    // although entry 0 matches exactly.
    EXPECT_EQ(NearestEntry(&palette, 0x141414, -1), 0);
    EXPECT_EQ(NearestEntry(&palette, 0x0A0A0A, 0), 1);
    // Resampling: more than half transparent becomes the transparent colour, half does not.
    TMyBitmap* pair = TMyBitmap::Create(4, 1, 24, nullptr);
    pair->FillColor(0x0000FF);
    std::memset(pair->Line(0), 0, 3 * 3);  // three black pixels: black is transparent
    // Four pixels become two. The first comes from two black ones; the second from one black and
    // one coloured, which is half and not more.
    TMyBitmap* out = pair->Resample(2, 1, 0x000000);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->ColourAt(0, 0), 0x000000u);
    EXPECT_NE(out->ColourAt(1, 0), 0x000000u);
    delete out;
    delete pair;
    std::uint8_t line[6] = {1, 2, 3, 4, 5, 6};
    // The first and third byte of each pixel change places: 1, 2, 3 becomes 3, 2, 1.
    ConvertLineForHost(line, 2, 24);
    EXPECT_EQ(line[0], 3);
    EXPECT_EQ(line[2], 1);
    EXPECT_THROW(ConvertLineForHost(line, 2, 8), Ex);
    const ColourBalanceRecord balance{0, {12, 0, 0, 4}, {0, 0, 0, 0}};
    // In the grey form the fourth value is added to the channels: blue 12 + 4 = 16 and red 0 + 4 =
    // 4. In the colour form blue stays at 12.
    const ColorAdjust colour = ColourOffsets(balance, false), grey = ColourOffsets(balance, true);
    EXPECT_EQ(colour.blue, 12);
    EXPECT_EQ(colour.green, 0);
    EXPECT_EQ(grey.blue, 16);
    EXPECT_EQ(grey.red, 4);
    EXPECT_EQ(grey.grey, 4);
}

TEST(PhotoInside, ProjectionTableUnitsAndTransforms) {
    InsideHost host;
    SetProjTableName("photohandler.prj");
    ASSERT_TRUE(OpenProjTable());
    // Opening is counted. Two opens need two closes, and the third close throws because no open is
    // left to match it.
    ASSERT_TRUE(OpenProjTable());
    const std::uint8_t* zone15 = FindProjection(1014);
    ASSERT_TRUE(zone15);
    EXPECT_EQ(ProjEntryHostCode(zone15), 32615);
    EXPECT_FALSE(FindProjection(999));
    EXPECT_FALSE(FindProjection(1060));
    EXPECT_TRUE(FindProjection(9000));
    CloseProjTable();
    CloseProjTable();
    EXPECT_THROW(CloseProjTable(), Ex);
    // A table of version 2 is refused.
    phw::Bytes table(112, 0);
    phw::Put32(table, 0, kProjTableMagic), phw::Put32(table, 4, 2);
    const std::string old = std::filesystem::absolute("old.prj").string();
    ASSERT_TRUE(phw::SaveFile(old, table));
    // The table is looked for in the folder of the module's path, so the last part, here x, need
    // not exist.
    SetModuleFolder((std::filesystem::absolute(".").string() + "/x").c_str(), true);
    SetProjTableName("old.prj");
    EXPECT_FALSE(OpenProjTable());
    EXPECT_NE(host.Last().find("|Version Mismatch ("), std::string::npos) << host.Last();
    EXPECT_NE(host.Last().find("old.prj)"), std::string::npos) << host.Last();
    // Unit 3 is the US survey foot of 1200/3937 m: 2500000 x 3937 / 1200 = 8202083.33. The
    // international foot would give about 16 more.
    EXPECT_NEAR(ConvertUnits(2500000, 1, 3), 8202083.333333339, 1e-6);
    ProjBlock block;
    ProjBlockInit(&block);
    // The block starts with its version, its code and its unit. Normalising raises version 1 to 2
    // and sets the unit to 3 for code 1014, whatever the block said.
    PutLeU32(block.bytes, 1), PutLeU32(block.bytes + 4, 1014), PutLeU32(block.bytes + 8, 7);
    ProjBlockNormalize(&block);
    EXPECT_EQ(block.UnitKind(), 3u);
    EXPECT_EQ(block.Version(), 2u);
    PutLeU32(block.bytes + 4, 500);
    // Code 500 does not survive normalising and becomes 0.
    ProjBlockNormalize(&block);
    EXPECT_EQ(block.Code(), 0u);
    const StorageTransform t{100, 200, 2, 2, 0.5, 0.5, 100, 100, 300, 200};
    std::int64_t col, row;
    // x = 50 lies left of the edge at 100, so the column is held at 0 instead of going negative. y
    // = 150 lies 50 units below the top at 200, which at half a pixel a unit is row 25.
    StorageToPixel(t, 50, 150, &col, &row);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 25);
}

TEST(PhotoInside, SettingsRecordIniAndCacheBudget) {
    InsideHost host;
    // A record that checks and is shorter than the built-in one.
    std::string record(500, '\0');
    record[0] = 'M', record[1] = 'C';
    PutLeU16(&record[2], 500);
    PutLeF64(&record[40], 55.0);
    // The checksum covers the 492 bytes after the 8-byte head, so the value at 40 has to be
    // written before it is taken.
    PutLeU32(&record[4], PlainCrc(record.data() + 8, 492));
    gInsideSettings["HKEY_CURRENT_USER\\Software\\Lumenvistas\\Config"] = record;
    LoadSettings();
    EXPECT_EQ(LeF64(ConfigRecord() + 40), 55.0);
    EXPECT_EQ(LeF64(ConfigRecord() + 944), 8.0);  // the rest kept as built in
    // The record in use keeps the built-in length of 996, not the 500 of the stored one laid over
    // it.
    EXPECT_EQ(LeU16(ConfigRecord() + 2), 996u);
    EXPECT_EQ(LeF64(ConfigRecord() + 8), 12.7);  // a width of 0 inches is measured again
    // One whose checksum fails is not taken.
    PutLeF64(&record[40], 77.0);
    gInsideSettings["HKEY_CURRENT_USER\\Software\\Lumenvistas\\Config"] = record;
    LoadSettings();
    // 10.0 is the built-in value. The 55.0 of the earlier load is gone as well, so a load starts
    // from the built-in record and not from the last one.
    EXPECT_EQ(LeF64(ConfigRecord() + 40), 10.0);
    // The cache budget from the physical memory.
    const std::int64_t mb = 1 << 20;
    // The budget grows with memory up to 40 MiB, and a third argument that is not -1 can lower it.
    // 64 GiB does not fit in 32 bits, so that case also checks that the size is not cut off.
    EXPECT_EQ(CacheBudgetFor(64 * mb, 2, -1), 12 * mb);
    EXPECT_EQ(CacheBudgetFor(512 * mb, 2, -1), 40 * mb);
    EXPECT_EQ(CacheBudgetFor(512 * mb, 2, 16 * mb), 16 * mb);
    EXPECT_EQ(CacheBudgetFor(std::uint64_t{64} << 30, 2, -1), 40 * mb);
    // An INI file that names itself.
    const std::string ini = std::filesystem::absolute("self.ini").string();
    std::ofstream(ini) << "; comment\n[Global]\nUseIni = " << ini << "\n";
    std::vector<std::string> reading;
    // The list holds the files being read, and a name met again there throws; otherwise a file
    // that names itself would be read without end.
    EXPECT_THROW(ReadIniFile(ini, &reading), Ex);
    std::ofstream(ini) << "[Global]\nMapsAlwaysReadOnly\nBogus line\n";
    // The list is emptied because the read that threw may have left its name in it, and the same
    // file is read again.
    reading.clear();
    try {
        ReadIniFile(ini, &reading);
        ADD_FAILURE() << "an invalid line must end the reading";
    } catch (const Ex& e) {
        // The reader has already shown its message when it throws, so the key tells callers not to
        // report the error twice.
        EXPECT_EQ(e.Key(), kExMsgDisp);
    }
    EXPECT_NE(host.Last().find("Invalid photohandler.INI line 3 \"Bogus line\""), std::string::npos)
        << host.Last();
}

TEST(PhotoInside, ViewsZoomLimitsAndBands) {
    InsideHost host;
    LoadSettings();
    // Limits 0.5 and 2.0 at 100 dots an inch: shown from 50 to 199.
    std::vector<std::uint8_t> layer(360, 0);
    PutLeU32(layer.data() + 340, 3);
    PutLeF32(layer.data() + 352, 0.5f);
    PutLeF32(layer.data() + 356, 2.0f);
    // Entry 1 is the one the calls below name in their last argument. With 100 there, the limits
    // become 0.5 x 100 = 50, still shown, and 2.0 x 100 = 200, no longer shown.
    DpiTable()[1] = 100;
    EXPECT_FALSE(LayerShownAtScale(layer.data(), 49, 1));
    EXPECT_TRUE(LayerShownAtScale(layer.data(), 50, 1));
    EXPECT_TRUE(LayerShownAtScale(layer.data(), 199, 1));
    EXPECT_FALSE(LayerShownAtScale(layer.data(), 200, 1));
    // With 2 in place of 3 in this field the layer is hidden even at 100, which lies within its
    // limits.
    PutLeU32(layer.data() + 340, 2);
    EXPECT_FALSE(LayerShownAtScale(layer.data(), 100, 1));
    // Bands of about one screen (1024 x 768 here).
    EXPECT_EQ(StartDrawBandHeight(1000, 2000), 784u);
    EXPECT_EQ(StartDrawBandHeight(1000, 300), 300u);
    EXPECT_EQ(StartDrawBandHeight(100000, 2000), 16u);
    EXPECT_EQ(StartDrawBandHeight(1024, 768), 768u);
    TDrawView view;
    view.SetSize(1, 200, 100, 2.0, 1.0);
    view.SetOrigin(1000, 2000, 0.5, 0.5);
    // The right edge is that of the last pixel, so 200 columns span 199 steps of 0.5.
    EXPECT_DOUBLE_EQ(view.rect.xmax, 1000 + 199 * 0.5);
    EXPECT_EQ(view.scaleValueInt, 50);
    // The shift is given in pixels: -100 at 0.5 units a pixel moves the view by -50 units, and the
    // scale stays as it was.
    view.Shift(0, -100);
    EXPECT_DOUBLE_EQ(view.rect.ymin, 2000 - 50);
    EXPECT_DOUBLE_EQ(view.xScale, 0.5);
}

TEST(PhotoInside, MapFilesAreKnownByTheirFirstBytes) {
    phw::StoreSpec spec;
    spec.strands.push_back({0, 4});
    const std::string good = std::filesystem::absolute("good.map").string();
    ASSERT_TRUE(phw::SaveFile(good, phw::WriteStore(spec)));
    EXPECT_TRUE(IsMapFile(good.c_str()));
    phw::Bytes file = phw::WriteStore(spec);
    // The type text starts at byte 14 and is 15 characters long, so this is the byte right behind
    // it, which has to be zero for the name to match as a whole.
    file[14 + 15] = 'x';  // a non-zero byte after "Lumenvistas Map"
    const std::string bad = std::filesystem::absolute("bad.map").string();
    ASSERT_TRUE(phw::SaveFile(bad, file));
    EXPECT_FALSE(IsMapFile(bad.c_str()));
    file.resize(315);
    ASSERT_TRUE(phw::SaveFile(bad, file));
    EXPECT_FALSE(IsMapFile(bad.c_str()));
    // The legacy layout names itself by its own type and version, which the
    // container brings up to date at open; a mixture of the two is neither.
    const struct {
        const char *type, *version;
        bool map;
    } names[] = {{"Map File", "Version 1.34", true},
                 {"Map File", "Version 2.6", false},
                 {"Lumenvistas Map", "Version 1.34", false},
                 {"Map Files", "Version 1.34", false}};
    for (const auto& n : names) {
        phw::StoreSpec legacy = spec;
        // Type, version, field order and magic are set together, so the cases differ in just the
        // two names. "Map Files" shows that a longer name with the right beginning is refused.
        legacy.type = n.type, legacy.version = n.version, legacy.legacyOrder = true;
        legacy.magic = "CStore v1.1";
        ASSERT_TRUE(phw::SaveFile(bad, phw::WriteStore(legacy)));
        EXPECT_EQ(IsMapFile(bad.c_str()), n.map) << n.type << " / " << n.version;
    }
}

}  // namespace photo
