// Character sets: names, conversions checked against iconv, the Japanese
// pairs and LMBCS.
#include "core/charset.h"

#include <iconv.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "core/collate.h"
#include "core/registry.h"
#include "tests/files/files_test.h"

namespace {
// The Unicode character of one byte by iconv, or -1.
long IconvByte(const char* set, unsigned char b) {
    iconv_t cd = iconv_open("UTF-32LE", set);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
    char in[1] = {static_cast<char>(b)};
    unsigned char out[16];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = 1, ol = sizeof out;
    std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv(cd, nullptr, nullptr, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || op - reinterpret_cast<char*>(out) != 4) return -1;
    return out[0] | (out[1] << 8) | (out[2] << 16);
}

TEST(Charset, NamesAndCodes) {
    EXPECT_STREQ(CsName(10), "WindowsLatin1");
    EXPECT_STREQ(CsName(57), "");
    EXPECT_EQ(CsFromName("windowslatin1"), 10);
    EXPECT_EQ(CsFromName("ansi"), SysCharset());
    EXPECT_EQ(CsFromName("MAC"), 21);
    EXPECT_EQ(CsFromName("XASCII"), 34);
    EXPECT_EQ(CsFromName("PackedEUCKorean"), -1);
    EXPECT_EQ(CsFromName("?PackedEUCKorean"), 53);
    EXPECT_STREQ(CsFamilyName(21), "MAC");
    EXPECT_STREQ(CsFamilyName(10), "ANSI");
    EXPECT_STREQ(CsLineTerminator(21), "\r");
    EXPECT_STREQ(CsLineTerminator(1), "\n");
    EXPECT_STREQ(CsLineTerminator(10), "\r\n");
    EXPECT_STREQ(CsLineTerminator(52), "\n");
    for (int c = 0; c < kCharsetCount; ++c) EXPECT_EQ(CsFromName(CsName(c)), c == 10 || c == 45 ? c : c) << c;
}

TEST(Charset, LeftAloneWhenThereIsNothingToDo) {
    char text[] = "caf\xE9";
    EXPECT_EQ(CsConvert(text, 10, 10), 0);
    EXPECT_EQ(CsConvert(text, 0, 21), 0);
    EXPECT_EQ(CsConvert(text, 10, 57), 0);
    EXPECT_EQ(CsConvert(text, 17, 18), 0);  // two multi-byte sets that are not the Japanese pair
    EXPECT_STREQ(text, "caf\xE9");
}

TEST(Charset, SingleByteMapsFollowIconv) {
    // Every byte of a set converted to another single-byte set either lands on
    // the byte of the same character (by iconv) or is the replacement "_".
    const int sets[] = {1, 2, 5, 7, 9, 10, 11, 13, 14, 16, 21, 25, 27, 28, 34, 35, 36, 37, 42, 44, 54, 55};
    for (int from : sets) {
        for (int to : {10, 21, 35, 2}) {
            if (from == to) continue;
            for (int b = 32; b < 256; ++b) {
                char text[2] = {static_cast<char>(b), 0};
                ASSERT_EQ(CsConvert(text, from, to), 1);
                unsigned char r = static_cast<unsigned char>(text[0]);
                long u = IconvByte(CsIconvName(from), static_cast<unsigned char>(b));
                if (r == '_' && b != '_') continue;
                ASSERT_GE(u, 0) << from << "->" << to << " byte " << b;
                EXPECT_EQ(IconvByte(CsIconvName(to), r), u) << from << "->" << to << " byte " << b;
            }
        }
    }
}

TEST(Charset, RoundTripThroughAnotherSetKeepsSharedCharacters) {
    // Latin-1 letters survive a trip through MacRoman and back (but 0xFF: byte
    // 255 of a target is never chosen).
    std::string latin;
    for (int b = 0xC0; b < 0xFF; ++b)
        if (b != 0xD7 && b != 0xF7 && b != 0xD0 && b != 0xF0 && b != 0xDD && b != 0xFD && b != 0xDE &&
            b != 0xFE)
            latin.push_back(static_cast<char>(b));
    std::string text = latin;
    ASSERT_EQ(CsConvert(text.data(), 10, 21), 1);
    EXPECT_EQ(text.find('_'), std::string::npos);
    ASSERT_EQ(CsConvert(text.data(), 21, 10), 1);
    EXPECT_EQ(text, latin);
}

TEST(Charset, DocumentedSingleByteCases) {
    char a[] = "\xE9";
    CsConvert(a, 10, 21);
    EXPECT_EQ(static_cast<unsigned char>(a[0]), 0x8E);
    char b[] = "\xFF";  // MacRoman's breve has no WindowsLatin1 byte
    CsConvert(b, 21, 10);
    EXPECT_STREQ(b, "_");
    char euro[] = "\x80";  // added to the Windows pages later
    CsConvert(euro, 10, 21);
    EXPECT_STREQ(euro, "_");
    char y[] =
        "\xFF";  // WindowsLatin1 0xFF is the only byte for it in ISO8859_1 too, and 255 is never chosen
    CsConvert(y, 10, 1);
    EXPECT_STREQ(y, "_");
    char ctl[] = "a\x01\tb";
    CsConvert(ctl, 10, 21);
    EXPECT_STREQ(ctl, "a_\tb");
}

TEST(Charset, OwnTablesForSetsIconvLacks) {
    std::uint16_t t[256];
    ASSERT_EQ(CsUnicodeTable(30, t), 1);  // MacTurkish
    EXPECT_EQ(t[0xDA], 0x011E);
    ASSERT_EQ(CsUnicodeTable(23, t), 1);  // MacGreek
    EXPECT_EQ(CsUnicodeTable(26, t), 0);  // MacCroatian has none
    EXPECT_EQ(CsUnicodeTable(19, t), 0);
    char s[] = "\xDA";
    EXPECT_EQ(CsConvert(s, 30, 16), 1);  // Ğ in WindowsTurkish
    EXPECT_EQ(static_cast<unsigned char>(s[0]), 0xD0);
}

TEST(Charset, MultiByteToSingleByteUsesTheReplacement) {
    char text[] = "a\x82\xA0z\xB1";  // hiragana a, then a half-width katakana byte
    EXPECT_EQ(CsConvert(text, 19, 10), 1);
    EXPECT_STREQ(text, "a_z_");
    char other[] = "ok\xE9";
    EXPECT_EQ(CsConvert(other, 10, 19), 1);
    EXPECT_STREQ(other, "ok_");
}

TEST(Charset, ShiftJisAndPackedEuc) {
    unsetenv("QV_OFAL_TRANSLATE");
    // "日本" and two half-width katakana.
    std::string sjis = "\x93\xFA\x96\x7B\xB1\xB2x";
    std::string euc = "\xC6\xFC\xCB\xDC\x8E\xB1\x8E\xB2x";
    char buf[64];
    std::strcpy(buf, sjis.c_str());
    ASSERT_EQ(CsConvertN(buf, sizeof buf, 19, 52), 1);
    EXPECT_EQ(std::string(buf), euc);  // grows by one byte per katakana
    ASSERT_EQ(CsConvertN(buf, sizeof buf, 52, 19), 1);
    EXPECT_EQ(std::string(buf), sjis);
    // The in-place form never writes past the text it was given.
    std::strcpy(buf, sjis.c_str());
    ASSERT_EQ(CsConvert(buf, 19, 52), 1);
    EXPECT_LE(std::strlen(buf), sjis.size());
    EXPECT_EQ(std::string(buf), euc.substr(0, 6));
    // IBM extension characters through the supplementary table.
    std::strcpy(buf, "\xFA\x40");  // small roman numeral one
    ASSERT_EQ(CsConvertN(buf, sizeof buf, 19, 52), 1);
    std::string ext = buf;
    ASSERT_GE(ext.size(), 2u);
    ASSERT_EQ(CsConvertN(buf, sizeof buf, 52, 19), 1);
    EXPECT_EQ(std::string(buf), "\xFA\x40");
    // The plain conversion.
    setenv("QV_OFAL_TRANSLATE", "1", 1);
    std::strcpy(buf, "\x93\xFA\xB1");
    ASSERT_EQ(CsConvertN(buf, sizeof buf, 19, 52), 1);
    EXPECT_EQ(std::string(buf), "\xC6\xFC\x8E\xB1");
    ASSERT_EQ(CsConvertN(buf, sizeof buf, 52, 19), 1);
    EXPECT_EQ(std::string(buf), "\x93\xFA\xB1");
    std::strcpy(buf, "\x93");  // a lead byte at the end is passed over
    ASSERT_EQ(CsConvertN(buf, sizeof buf, 19, 52), 1);
    unsetenv("QV_OFAL_TRANSLATE");
}

TEST(Charset, ShiftJisAgainstIconv) {
    // Every standard two-byte character converts as iconv's EUC-JP-MS does.
    int checked = 0;
    for (unsigned lead = 0x81; lead <= 0xEF; ++lead) {
        // Row 13 (lead 0x87) holds duplicates that iconv folds onto their
        // standard twins; the arithmetic keeps the row.
        if ((lead >= 0xA0 && lead < 0xE0) || lead == 0x87) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; trail += 3) {
            if (trail == 0x7F) continue;
            char in[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
            iconv_t cd = iconv_open("EUC-JP-MS", "CP932");
            char out[8];
            char* ip = in;
            char* op = out;
            std::size_t il = 2, ol = sizeof out;
            std::size_t r = iconv(cd, &ip, &il, &op, &ol);
            iconv_close(cd);
            if (r == static_cast<std::size_t>(-1) || op - out != 2) continue;
            char buf[16];
            std::strcpy(buf, in);
            CsConvertN(buf, sizeof buf, 19, 52);
            ASSERT_EQ(std::string(buf), std::string(out, 2)) << std::hex << lead << " " << trail;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(Charset, Lmbcs) {
    char text[] =
        "a\x01\x82"
        "b\x10\x41\x42"
        "c\x85";  // group-1 é, a double-byte code, a high byte
    EXPECT_EQ(CsFromLmbcs(1, text), 1);
    EXPECT_STREQ(text,
                 "a\xE9"
                 "b_c\xE0");
    char other[] = "x\x85";
    CsFromLmbcs(0, other);
    EXPECT_STREQ(other, "x_");
}

TEST(Charset, ElevenPairsReuseTheOldestMapSlot) {
    // Conversions stay right however many pairs are in use.
    const int targets[] = {21, 1, 2, 3, 4, 9, 34, 35, 36, 37, 38, 21};
    for (int to : targets) {
        char t[] = "A\xE9";
        ASSERT_EQ(CsConvert(t, 10, to), 1) << to;
        EXPECT_EQ(t[0], 'A');
        char back[2] = {t[1], 0};
        CsConvert(back, to, 10);
        if (t[1] != '_') {
            EXPECT_EQ(static_cast<unsigned char>(back[0]), 0xE9) << to;
        }
    }
}

TEST(Charset, Utf8Bridge) {
    char out[64], back[64];
    ASSERT_EQ(CsToUtf8("caf\xE9", 10, out, sizeof out), 1);
    EXPECT_STREQ(out, "caf\xC3\xA9");
    ASSERT_EQ(CsFromUtf8(out, 10, back, sizeof back), 1);
    EXPECT_STREQ(back, "caf\xE9");
    // What leaves the program carries no control character of the upper half:
    // a byte of the page's own character is that character (the euro sign
    // in WindowsLatin1, which comes back as its byte), any other the
    // replacement character.
    ASSERT_EQ(CsToUtf8("x\x80\x8E", 10, out, sizeof out), 1);
    EXPECT_STREQ(out, "x\xE2\x82\xAC\xC5\xBD");
    ASSERT_EQ(CsFromUtf8(out, 10, back, sizeof back), 1);
    EXPECT_STREQ(back, "x\x80\x8E");
    ASSERT_EQ(CsToUtf8("x\x81\x9D", 10, out, sizeof out), 1);
    EXPECT_STREQ(out, "x__");
    ASSERT_EQ(CsToUtf8("x\x85\x90", kCharsetIso8859_1, out, sizeof out), 1);
    EXPECT_STREQ(out, "x__");
    // Coming in, such a control character is no character of the set either.
    ASSERT_EQ(CsFromUtf8("x\xC2\x81", 10, back, sizeof back), 1);
    EXPECT_STREQ(back, "x_");
    ASSERT_EQ(CsToUtf8("\x93\xFA", 19, out, sizeof out), 1);
    EXPECT_STREQ(out, "\xE6\x97\xA5");
    EXPECT_EQ(CsToUtf8("caf\xE9", 10, out, 4), 0);  // does not fit
}
// Text taken in: a character the set cannot hold becomes one replacement
// character and is counted, whatever its UTF-8 length; the rest round trips.
TEST(Charset, Utf8IntoASetReplacesAndCounts) {
    struct Case {
        int set;
        const char* utf8;
        const char* bytes;
        int replaced;
    };
    const Case cases[] = {
        {10, "caf\xC3\xA9", "caf\xE9", 0},
        {10,
         "a\xC4\xA7"
         "b",
         "a_b", 1},  // a two-byte character Latin-1 lacks
        {10,
         "a\xF0\x9F\x98\x80"
         "b",
         "a_b", 1},                                    // four bytes, one character
        {13, "\xD0\x96\xC3\xA9", "\xC6_", 1},          // Cyrillic holds Zhe, not e-acute
        {19, "\xE6\x9D\xB1\xC4\xA7", "\x93\x8C_", 1},  // Shift-JIS through iconv
        {19, "\xF0\x9F\x98\x80x", "_x", 1},
    };
    for (const Case& c : cases) {
        int replaced = -1;
        EXPECT_EQ(CsTextFromUtf8(c.utf8, -1, c.set, &replaced), c.bytes) << c.set << " " << c.utf8;
        EXPECT_EQ(replaced, c.replaced) << c.set << " " << c.utf8;
        if (c.replaced == 0) {
            EXPECT_EQ(CsTextToUtf8(c.bytes, -1, c.set), c.utf8);
        }
    }
    // A byte count, not a zero, ends the text.
    EXPECT_EQ(CsTextToUtf8("\xE9\0\xE9", 3, 10), std::string("\xC3\xA9\0\xC3\xA9", 5));
}

TEST(Charset, SystemSetIsASetting) {
    auto set = [](const char* name) {
        PrepareRegistryWrite(kRegRootCurrentUser, kRegCommonKey, name, 0, "SystemCharset", 0);
        ASSERT_EQ(WriteRegistrySettings(), 1);
        ASSERT_EQ(CsInit(), 1);
    };
    set("WindowsLatin2");
    EXPECT_EQ(SysCharset(), 11);
    EXPECT_EQ(CsOemCharset(), 36);
    EXPECT_NE(NormTableMain(), nullptr);  // the table of any set
    set("13");
    EXPECT_EQ(SysCharset(), 13);
    set("no such set");
    EXPECT_EQ(SysCharset(), kCharsetWindowsLatin1);
    set("WindowsLatin1");
    EXPECT_EQ(SysCharset(), kCharsetWindowsLatin1);
}
}  // namespace
