// The character-set table, the system set, and conversion between sets.
#include "core/charset.h"

#include <errno.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/collate.h"
#include "core/messages.h"
#include "core/registry.h"
#include "core/strings.h"
#include "res/msgids.h"

namespace charset_tables {
// These tables cover the upper half only: entry 0 belongs to byte 128, so a byte is looked up at b
// - 128.
extern const std::uint16_t kMacArabic[128];
extern const std::uint16_t kMacGreek[128];
extern const std::uint16_t kMacTurkish[128];
}  // namespace charset_tables

namespace {
// Marks a byte without a character. DecodeByte turns down code points from 0xF000 up, so no
// character decoded through iconv can be mistaken for it.
constexpr std::uint16_t kNoChar = 0xFFFF;

// One character set. `hasTable` says that BuildTable can give each byte a code point; the
// multi-byte sets have no such table and depend on `iconvName` or on the conversion routines
// below.
struct CharsetEntry {
    const char* name;
    bool multiByte;
    const char* terminator;
    const char* iconvName;  // null: no iconv set (own table or none)
    bool hasTable;
};

constexpr const char* kCrLf = "\r\n";
constexpr const char* kLf = "\n";
constexpr const char* kCr = "\r";

// The position of a row is its CharsetCode, and code in this file uses such positions as plain
// numbers: 10 to 16 are Windows sets, 19 is WindowsJapanese, 52 is PackedEUCJapanese. Inserting or
// moving a row would break those tests and change the meaning of number settings.
const CharsetEntry kSets[kCharsetCount] = {
    {"Neutral", false, kCrLf, nullptr, false},
    {"ISO8859_1", false, kLf, "ISO-8859-1", true},
    {"ISO8859_2", false, kLf, "ISO-8859-2", true},
    {"ISO8859_3", false, kLf, "ISO-8859-3", true},
    {"ISO8859_4", false, kLf, "ISO-8859-4", true},
    {"ISO8859_5", false, kLf, "ISO-8859-5", true},
    {"ISO8859_6", false, kLf, "ISO-8859-6", true},
    {"ISO8859_7", false, kLf, "ISO-8859-7", true},
    {"ISO8859_8", false, kLf, "ISO-8859-8", true},
    {"ISO8859_9", false, kLf, "ISO-8859-9", true},
    {"WindowsLatin1", false, kCrLf, "CP1252", true},
    {"WindowsLatin2", false, kCrLf, "CP1250", true},
    {"WindowsArabic", false, kCrLf, "CP1256", true},
    {"WindowsCyrillic", false, kCrLf, "CP1251", true},
    {"WindowsGreek", false, kCrLf, "CP1253", true},
    {"WindowsHebrew", false, kCrLf, "CP1255", true},
    {"WindowsTurkish", false, kCrLf, "CP1254", true},
    {"WindowsTradChinese", true, kCrLf, "CP950", false},
    {"WindowsSimpChinese", true, kCrLf, "CP936", false},
    {"WindowsJapanese", true, kCrLf, "CP932", false},
    {"WindowsKorean", true, kCrLf, "CP949", false},
    {"MacRoman", false, kCr, "MACINTOSH", true},
    {"MacArabic", false, kCr, nullptr, true},
    {"MacGreek", false, kCr, nullptr, true},
    {"MacHebrew", false, kCr, nullptr, false},
    {"MacCentralEuropean", false, kCr, "MAC-CENTRALEUROPE", true},
    {"MacCroatian", false, kCr, nullptr, false},
    {"MacCyrillic", false, kCr, "MACCYRILLIC", true},
    {"MacIcelandic", false, kCr, "MAC-IS", true},
    {"MacThai", false, kCr, nullptr, false},
    {"MacTurkish", false, kCr, nullptr, true},
    {"MacTradChinese", true, kCr, "BIG5", false},
    {"MacJapanese", true, kCr, "SHIFT_JIS", false},
    {"MacKorean", true, kCr, "EUC-KR", false},
    {"CodePage437", false, kCrLf, "CP437", true},
    {"CodePage850", false, kCrLf, "CP850", true},
    {"CodePage852", false, kCrLf, "CP852", true},
    {"CodePage857", false, kCrLf, "CP857", true},
    {"CodePage860", false, kCrLf, "CP860", true},
    {"CodePage861", false, kCrLf, "CP861", true},
    {"CodePage863", false, kCrLf, "CP863", true},
    {"CodePage865", false, kCrLf, "CP865", true},
    {"CodePage855", false, kCrLf, "CP855", true},
    {"CodePage864", false, kCrLf, "CP864", true},
    {"CodePage869", false, kCrLf, "CP869", true},
    {"LICS", false, kCrLf, nullptr, true},
    {"LMBCS", true, kCrLf, nullptr, false},
    {"LMBCS1", false, kCrLf, "CP850", true},
    {"LMBCS2", false, kCrLf, "CP851", true},
    {"MacSimpChinese", true, kCr, "EUC-CN", false},
    {"?PackedEUCTradChinese", true, kLf, "EUC-TW", false},
    {"?PackedEUCSimpChinese", true, kLf, "EUC-CN", false},
    {"PackedEUCJapanese", true, kLf, "EUC-JP-MS", false},
    {"?PackedEUCKorean", true, kLf, "EUC-KR", false},
    {"WindowsThai", false, kCrLf, "CP874", true},
    {"WindowsBalticRim", false, kCrLf, "CP1257", true},
    {"WindowsVietnamese", false, kCrLf, "CP1258", true},
};

CharsetCode gSysCharset = kCharsetWindowsLatin1;
CharsetCode gOemCharset = kCharsetCodePage437;
// Conversions between sets refuse to work until CsInitSystem sets this. The UTF-8 routines do not
// look at it.
bool gInit = false;
// The Japanese rules that keep a text's length (the GML library's): no
// environment switch, and a half-width katakana byte, which needs two bytes
// in packed EUC, ends a conversion with failure.
bool gJapaneseInPlace = false;

// Unicode tables, built on first use: those the conversions between sets
// use, and those of the pages as published (with the characters the pages
// gained later), which text shown or written as UTF-8 takes.
std::uint16_t gTables[kCharsetCount][256];
std::uint16_t gShown[kCharsetCount][256];
// Built means tried, ok means usable. A set whose build failed is not tried again.
bool gTableBuilt[kCharsetCount];
bool gTableOk[kCharsetCount];

// A finished byte-to-byte map for one pair of sets; -1 marks an empty slot.
struct MapSlot {
    int from = -1;
    int to = -1;
    unsigned char map[256];
};
MapSlot gMaps[10];
// The slot filled last. Slots are reused in a circle, so an eleventh pair overwrites the map built
// first.
int gLastMap = -1;

bool IsWindowsSet(CharsetCode c) {
    return (c >= 10 && c <= 16) || (c >= 54 && c <= 56);
}
bool IsIsoSet(CharsetCode c) {
    return c >= 1 && c <= 9;
}

// One byte through iconv: its code point, or kNoChar.
std::uint16_t DecodeByte(iconv_t cd, unsigned char b) {
    char in[1] = {static_cast<char>(b)};
    char out[16];
    char* ip = in;
    char* op = out;
    std::size_t il = 1, ol = sizeof out;
    // Returns the converter to its initial state, so that nothing from the byte before can join
    // with this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) return kNoChar;
    iconv(cd, nullptr, nullptr, &op, &ol);  // sets that hold back a base letter
    // One UTF-32 character is four bytes. No output, or several characters for one byte, counts as
    // no character.
    if (op - out != 4) return kNoChar;
    std::uint32_t cp = static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8) |
                       (static_cast<unsigned char>(out[2]) << 16) |
                       (static_cast<std::uint32_t>(static_cast<unsigned char>(out[3])) << 24);
    return cp >= 0xF000 ? kNoChar : static_cast<std::uint16_t>(cp);
}

// Fills the set's two tables once: from its own table, by the LICS rule, or byte by byte through
// iconv. Control characters are then struck out, the result is copied to gShown, and some later
// additions are removed from gTables alone.
bool BuildTable(CharsetCode c) {
    if (gTableBuilt[c]) return gTableOk[c];
    gTableBuilt[c] = true;
    const CharsetEntry& e = kSets[c];
    std::uint16_t* t = gTables[c];
    if (!e.hasTable) return false;
    for (int b = 0; b < 128; ++b) t[b] = static_cast<std::uint16_t>(b);
    const std::uint16_t* own = nullptr;
    if (c == 22)
        own = charset_tables::kMacArabic;
    else if (c == 23)
        own = charset_tables::kMacGreek;
    else if (c == 30)
        own = charset_tables::kMacTurkish;
    if (own) {
        for (int b = 128; b < 256; ++b) t[b] = own[b - 128];
    } else if (c == kCharsetLics) {
        // Lotus's international set: the Latin-1 letters above 0xA0; its
        // compose characters below have no single character.
        for (int b = 128; b < 256; ++b) t[b] = b < 0xA0 ? kNoChar : static_cast<std::uint16_t>(b);
    } else {
        iconv_t cd = iconv_open("UTF-32LE", e.iconvName);
        // The set stays marked as built but not ok, so callers keep getting false without another
        // attempt to open the converter.
        if (cd == reinterpret_cast<iconv_t>(-1)) return false;
        for (int b = 1; b < 256; ++b) t[b] = DecodeByte(cd, static_cast<unsigned char>(b));
        iconv_close(cd);
    }
    t[0] = 0;
    for (int b = 1; b < 256; ++b) {
        std::uint16_t u = t[b];
        // Tab, line feed and carriage return are kept. Other control characters, in either half,
        // get no character, so GetMap sends them to the replacement.
        bool control = (u < 32 && u != 9 && u != 10 && u != 13) || (u >= 0x80 && u < 0xA0);
        if (control) t[b] = kNoChar;
    }
    if (IsIsoSet(c) || IsWindowsSet(c)) t[127] = kNoChar;
    // The copy must come before the removals below. Byte 0x80 of WindowsLatin1 is the euro sign:
    // it stays in gShown and can be written as UTF-8, while a conversion to another set gives '_'.
    std::memcpy(gShown[c], t, sizeof gShown[c]);
    if (IsWindowsSet(c)) {
        for (int b = 128; b < 256; ++b)
            if (t[b] == 0x20AC) t[b] = kNoChar;  // added to the pages later
        if (c == kCharsetWindowsLatin1) t[0x8E] = t[0x9E] = kNoChar;
    }
    gTableOk[c] = true;
    return true;
}

// Gives the map for a pair, building it if no slot has it. The pointer leads into a reused slot,
// so a caller that needs the map across further calls must copy it, as CsFromLmbcs does. Null
// before initialisation, for equal sets, and for sets without a table.
const unsigned char* GetMap(CharsetCode from, CharsetCode to) {
    if (!gInit || from < 1 || from > 56 || to < 1 || to > 56 || from == to) return nullptr;
    for (MapSlot& s : gMaps)
        if (s.from == from && s.to == to) return s.map;
    // Both tables are built before a slot is claimed, so a failure leaves the existing maps as
    // they were.
    if (!BuildTable(from) || !BuildTable(to)) return nullptr;
    gLastMap = (gLastMap + 1) % 10;
    MapSlot& s = gMaps[gLastMap];
    s.from = from;
    s.to = to;
    const std::uint16_t* src = gTables[from];
    const std::uint16_t* dst = gTables[to];
    unsigned char rep = static_cast<unsigned char>(CsReplacementChar(to));
    s.map[0] = rep;
    for (int b = 1; b < 256; ++b) {
        std::uint16_t u = src[b];
        unsigned char r = rep;
        if (u != kNoChar) {
            // Two bytes match when they stand for the same code point, and the lowest target byte
            // wins. Byte 0xE9 of WindowsLatin1 is U+00E9, which CodePage437 has at 0x82, so
            // map[0xE9] is 0x82. Without a match the replacement stays.
            for (int t = 1; t < 255; ++t) {
                if (dst[t] == u) {
                    r = static_cast<unsigned char>(t);
                    break;
                }
            }
        }
        s.map[b] = r;
    }
    return s.map;
}

// Lead bytes as the conversions here see them. This is narrower than CharsetIsLeadByte: for set 19
// the byte 0x85 is a lead there but not here. Sets that are not listed have no lead bytes, so
// their bytes are taken one by one.
bool LeadRule(CharsetCode c, unsigned b) {
    switch (c) {
        case 17:
            return (b >= 0xA1 && b <= 0xC6) || (b >= 0xC9 && b <= 0xF9);
        case 18:
            return b >= 0x81 && b <= 0xFE;
        case 19:
            return (b >= 0x81 && b <= 0x84) || (b >= 0x87 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA) ||
                   b == 0xED || b == 0xEE || (b >= 0xFA && b <= 0xFC);
        case 20:
            return (b >= 0x81 && b <= 0xC8) || (b >= 0xCA && b <= 0xFD);
        case 31:
        case 33:
            return b >= 0x90 && b <= 0xAF;
        case 32:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 52:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
        default:
            return false;
    }
}

// Writes the result over the text, cut at a character boundary to fit size.
void StoreResult(char* text, std::size_t size, const std::string& out, CharsetCode to) {
    std::size_t n = out.size();
    if (n + 1 > size) {
        n = 0;
        std::size_t limit = size ? size - 1 : 0;
        while (n < out.size()) {
            std::size_t step = 1;
            unsigned char b = static_cast<unsigned char>(out[n]);
            // In packed EUC 0x8F opens a three-byte character, and the other bytes from 0x8E up
            // open a two-byte one. Other targets are measured by the Shift-JIS lead rule.
            if (to == 52 && b == 0x8F)
                step = 3;
            else if (to == 52 && b >= 0x8E)
                step = 2;
            else if (to != 52 && LeadRule(19, b))
                step = 2;
            if (n + step > limit) break;
            n += step;
        }
    }
    std::memcpy(text, out.data(), n);
    text[n] = 0;
}

// A Shift-JIS lead byte covers two JIS rows, and the trail byte tells which: from 0x9F up it is
// the second. For 88 9F the lead gives row 0x2F, the trail moves it to 0x30, and the cell is 0x9F
// - 0x7E = 0x21, so the result is 30 21.
void SjisToJis(unsigned s1, unsigned s2, unsigned* j1, unsigned* j2) {
    // Leads from 0xE0 continue the sequence that stops at 0x9F, so the gap of 0x40 is closed
    // first.
    unsigned a = s1 >= 0xE0 ? s1 - 0x40 : s1;
    a = (a - 0x81) * 2 + 0x21;
    unsigned b = s2;
    if (b >= 0x9F) {
        a += 1;
        b -= 0x7E;
    } else {
        // 0x7F is no trail byte, so trails above it move down by one to keep the cells
        // consecutive.
        if (b >= 0x80) b -= 1;
        b -= 0x1F;
    }
    *j1 = a;
    *j2 = b;
}

// The inverse of SjisToJis: 30 21 gives 88 9F again. An odd row takes the lower trail bytes,
// stepping over 0x7F, and an even row those from 0x9F up.
void JisToSjis(unsigned j1, unsigned j2, unsigned* s1, unsigned* s2) {
    unsigned a = ((j1 - 0x21) >> 1) + 0x81;
    if (a > 0x9F) a += 0x40;
    unsigned b;
    if (j1 & 1) {
        b = j2 + 0x1F;
        if (b >= 0x7F) b += 1;
    } else {
        b = j2 + 0x7E;
    }
    *s1 = a;
    *s2 = b;
}

// True for the bytes of a two-byte EUC character. A terminator fails the test, so checking the
// next byte this way also guards the end of the text.
bool InEuc(unsigned b) {
    return b >= 0xA1 && b <= 0xFE;
}

// One character through iconv (the IBM extension characters); empty on failure.
std::string IconvChar(const char* from, const char* to, const char* in, std::size_t len) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    char buf[8];
    char* ip = const_cast<char*>(in);
    char* op = buf;
    std::size_t il = len, ol = sizeof buf;
    std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // Input left over means that the bytes were not one complete character, so the piece is
    // refused as well.
    if (r == static_cast<std::size_t>(-1) || il != 0) return std::string();
    return std::string(buf, static_cast<std::size_t>(op - buf));
}

// The result is collected in `out` because it can be longer than the text: a half-width katakana
// byte B1 becomes 8E B1. StoreResult then writes it back, cut to size. The `plain` rules do a bare
// calculation; the others check the result and put a full-width question mark for what cannot be
// converted.
Flag16 SjisToEuc(char* text, std::size_t size) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    bool plain = gJapaneseInPlace || std::getenv("QV_OFAL_TRANSLATE") != nullptr;
    const char kRep[2] = {static_cast<char>(0xA1), static_cast<char>(0xA9)};  // full-width '?'
    while (*p) {
        unsigned b = *p;
        if (plain) {
            if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) && p[1] >= 0x40 && p[1] <= 0xFC) {
                unsigned j1, j2;
                SjisToJis(b, p[1], &j1, &j2);
                out.push_back(static_cast<char>(j1 | 0x80));
                out.push_back(static_cast<char>(j2 | 0x80));
                p += 2;
            } else if (b >= 0xA1 && b <= 0xDF && gJapaneseInPlace) {
                // The katakana byte becomes one replacement byte and the rest follows unconverted,
                // so the length stays the same. The text has changed up to here even though the
                // result is 0.
                out.push_back(static_cast<char>(CsReplacementChar(52)));
                out.append(reinterpret_cast<const char*>(p + 1));
                StoreResult(text, size, out, 52);
                return 0;
            } else if (b >= 0xA1 && b <= 0xDF) {
                out.push_back(static_cast<char>(0x8E));
                out.push_back(static_cast<char>(b));
                ++p;
            } else {
                out.push_back(static_cast<char>(b));  // also a lead byte without its trail: passed over
                ++p;
            }
            continue;
        }
        if (b <= 0x80) {
            out.push_back(static_cast<char>(b));
            ++p;
            continue;
        }
        // Half-width katakana take the prefix 0x8E in packed EUC and keep their own byte value.
        if (b >= 0xA0 && b <= 0xDF) {
            out.push_back(static_cast<char>(0x8E));
            out.push_back(static_cast<char>(b));
            ++p;
            continue;
        }
        // A lead byte at the end of the text has the terminator behind it. Stepping over one byte
        // only keeps the loop from running past the end.
        if (b < 0x81 || b > 0xFC || !p[1]) {
            out.append(kRep, 2);
            ++p;
            continue;
        }
        unsigned t = p[1];
        bool goodTrail = t >= 0x40 && t <= 0xFC && t != 0x7F;
        std::string piece;
        if (goodTrail && b <= 0xEF) {
            unsigned j1, j2;
            SjisToJis(b, t, &j1, &j2);
            if (InEuc(j1 | 0x80) && InEuc(j2 | 0x80)) {
                piece.push_back(static_cast<char>(j1 | 0x80));
                piece.push_back(static_cast<char>(j2 | 0x80));
            }
        } else if (goodTrail && b >= 0xF0 && b <= 0xF9) {
            unsigned j1, j2;
            SjisToJis(0x81, t, &j1, &j2);  // the trail byte alone gives the cell
            // User-defined rows F5..FE, the upper five leads in the supplementary plane.
            j1 = (b < 0xF5 ? (b - 0xF0) : (b - 0xF5)) * 2 + 0x75 + ((t >= 0x9F) ? 1 : 0);
            // F0 40 becomes F5 A1, and F5 40 becomes 8F F5 A1: the same row and cell, told apart
            // by the prefix.
            if (b >= 0xF5) piece.push_back(static_cast<char>(0x8F));
            piece.push_back(static_cast<char>(j1 | 0x80));
            piece.push_back(static_cast<char>(j2 | 0x80));
        } else if (goodTrail) {
            // Leads FA to FC are left at this point. They follow no arithmetic rule here and are
            // looked up one character at a time.
            char in[2] = {static_cast<char>(b), static_cast<char>(t)};
            piece = IconvChar("CP932", "EUC-JP-MS", in, 2);
            if (piece.size() != 2 && piece.size() != 3) piece.clear();
        }
        // Two bytes have been used up, so one double-byte replacement stands for the whole
        // character.
        if (piece.empty()) piece.assign(kRep, 2);
        out += piece;
        p += 2;
    }
    StoreResult(text, size, out, 52);
    return 1;
}

// The way back from packed EUC, with the same two sets of rules. Each branch tests for the
// terminator before it takes a second or third byte, so a character cut off at the end is replaced
// and the loop still stops there.
Flag16 EucToSjis(char* text, std::size_t size, CharsetCode to) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    bool plain = gJapaneseInPlace || std::getenv("QV_OFAL_TRANSLATE") != nullptr;
    const char kRep[2] = {static_cast<char>(0x81), static_cast<char>(0x48)};  // full-width '?'
    char rep1 = static_cast<char>(CsReplacementChar(to));
    while (*p) {
        unsigned b = *p;
        if (b == 0x8E) {
            if (!p[1]) {
                out.push_back(plain ? rep1 : kRep[0]);
                if (!plain) out.push_back(kRep[1]);
                ++p;
                continue;
            }
            if (plain || (p[1] >= 0xA0 && p[1] <= 0xDF))
                out.push_back(static_cast<char>(p[1]));
            else
                out.append(kRep, 2);
            p += 2;
            continue;
        }
        if (b == 0x8F) {
            // Counts the bytes really present, so that a sequence cut short does not carry `p`
            // beyond the terminator.
            int len = !p[1] ? 1 : !p[2] ? 2 : 3;
            if (plain) {
                out.push_back(rep1);
            } else if (len == 3 && p[1] >= 0xF5 && p[1] <= 0xFE && InEuc(p[2])) {
                unsigned s1, s2;
                JisToSjis(p[1] & 0x7F, p[2] & 0x7F, &s1, &s2);
                // JisToSjis is called for the trail byte; its lead does not fit these rows and is
                // overwritten. 8F F5 A1 gives F5 40, the reverse of the step in SjisToEuc.
                s1 = 0xF5 + (p[1] - 0xF5) / 2;
                out.push_back(static_cast<char>(s1));
                out.push_back(static_cast<char>(s2));
            } else {
                std::string piece;
                if (len == 3) piece = IconvChar("EUC-JP-MS", "CP932", reinterpret_cast<const char*>(p), 3);
                if (piece.size() == 2)
                    out += piece;
                else
                    out.append(kRep, 2);
            }
            p += len;
            continue;
        }
        if (InEuc(b)) {
            if (InEuc(p[1])) {
                unsigned s1, s2;
                if (!plain && b >= 0xF5) {
                    JisToSjis(b & 0x7F, p[1] & 0x7F, &s1, &s2);
                    // Rows F5 to FE without the prefix go to leads F0 to F4, two rows to a lead:
                    // F5 A1 gives F0 40.
                    s1 = 0xF0 + (b - 0xF5) / 2;
                } else {
                    JisToSjis(b & 0x7F, p[1] & 0x7F, &s1, &s2);
                }
                out.push_back(static_cast<char>(s1));
                out.push_back(static_cast<char>(s2));
                p += 2;
            } else {
                // A lone EUC byte: one replacement, the next byte is read on its own.
                if (gJapaneseInPlace)
                    out.push_back(static_cast<char>(b));
                else if (plain)
                    out.push_back(rep1);
                else
                    out.append(kRep, 2);
                ++p;
            }
            continue;
        }
        if (b < 0x80 || plain)
            out.push_back(static_cast<char>(b));
        else
            out.append(kRep, 2);
        ++p;
    }
    StoreResult(text, size, out, to);
    return 1;
}

// The system set from the settings: a set name or a code number.
CharsetCode SettingCharset() {
    char text[64];
    PrepareRegistryRead(kRegRootCurrentUser, kRegCommonKey, "", 0, "SystemCharset", kRegReadText);
    ReadRegistryValue(text, sizeof text);
    if (!text[0]) return kCharsetWindowsLatin1;
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    // The whole text must be a number in range, so "13" selects row 13. A text such as "13x" goes
    // on to be looked up as a name.
    if (end && *end == 0 && n >= 0 && n < kCharsetCount) return static_cast<CharsetCode>(n);
    CharsetCode c = CsFromName(text);
    // "ANSI" is set aside because CsFromName answers it with the current system set, which is what
    // is being determined here. Unknown names fall back to WindowsLatin1 too.
    return c >= 0 && !StrEqualNoCase(text, "ANSI") ? c : kCharsetWindowsLatin1;
}

// Pairs a system set with its OEM code page: WindowsLatin2 with CodePage852, WindowsTurkish with
// CodePage857. The Thai, Chinese, Japanese and Korean Windows sets serve as their own, and the
// rest get CodePage437.
CharsetCode OemFor(CharsetCode sys) {
    switch (sys) {
        case 11:
            return 36;
        case 16:
            return 37;
        case 54:
        case 17:
        case 18:
        case 19:
        case 20:
            return sys;
        default:
            return kCharsetCodePage437;
    }
}
}  // namespace

CharsetCode SysCharset() {
    return gSysCharset;
}
// Changes the system set alone. The OEM set and the initialised state stay as they are, unlike in
// CsInitSystem, and a code outside the table is ignored.
void SetSysCharset(CharsetCode code) {
    if (code >= 0 && code < kCharsetCount) gSysCharset = code;
}

Flag16 CharsetIsMultiByte(CharsetCode code) {
    return code >= 0 && code < kCharsetCount && kSets[code].multiByte;
}

// Knows the four double-byte Windows sets. For other sets it gives 0, even for those
// CharsetIsMultiByte calls multi-byte, such as MacJapanese.
Flag16 CharsetIsLeadByte(CharsetCode code, unsigned char b) {
    switch (code) {
        case kCharsetWindowsJapanese:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case kCharsetWindowsSimpChinese:
        case kCharsetWindowsKorean:
        case kCharsetWindowsTradChinese:
            return b >= 0x81 && b <= 0xFE;
        default:
            return 0;
    }
}

// The system set has to be in place before NormTablesInit, which is given that set and whose
// result is passed on.
Flag16 CsInit() {
    CharsetCode set = SettingCharset();
    if (ResStringExists(kStrSystemCharset)) {
        const char* t = LoadResString(kStrSystemCharset);
        char* end = nullptr;
        long n = std::strtol(t, &end, 10);
        // The string resource overrides the setting, but only as a complete number from 10 to 20,
        // which are Windows sets. Anything else leaves the setting's choice.
        if (end != t && *end == 0 && n >= 10 && n <= 20) set = static_cast<CharsetCode>(n);
    }
    CsInitSystem(set, 0);
    return NormTablesInit(gSysCharset);
}

CharsetCode CsSettingCharset() {
    return SettingCharset();
}

// Starts the conversions with a given system set and can be called again to change it. The byte
// maps are dropped and built again on demand; the Unicode tables are kept, since they do not
// depend on the system set.
void CsInitSystem(CharsetCode set, int japaneseInPlace) {
    gSysCharset = set >= 0 && set < kCharsetCount ? set : kCharsetWindowsLatin1;
    gOemCharset = OemFor(gSysCharset);
    gJapaneseInPlace = japaneseInPlace != 0;
    gInit = true;
    for (MapSlot& s : gMaps) s.from = s.to = -1;
    gLastMap = -1;
}

Flag16 CsIsInitialised() {
    return gInit ? 1 : 0;
}
CharsetCode CsOemCharset() {
    return gOemCharset;
}

const char* CsName(CharsetCode code) {
    return code >= 0 && code < kCharsetCount ? kSets[code].name : "";
}

// Not a full inverse of CsFromName. WindowsCyrillic gives "ANSI", and that name leads back to the
// system set, whatever it is at the time.
const char* CsFamilyName(CharsetCode code) {
    switch (code) {
        case 21:
            return "MAC";
        case 34:
            return "XASCII";
        case 45:
            return "LICS";
        default:
            return "ANSI";
    }
}

// The family names are tried before the table, and "ANSI" depends on the current system set. -1
// means null or unknown, so callers must test the result before using it as an index.
CharsetCode CsFromName(const char* name) {
    if (!name) return -1;
    if (StrEqualNoCase(name, "ANSI")) return gSysCharset;
    if (StrEqualNoCase(name, "MAC")) return 21;
    if (StrEqualNoCase(name, "XASCII")) return 34;
    if (StrEqualNoCase(name, "LICS")) return 45;
    for (int c = 0; c < kCharsetCount; ++c)
        if (StrEqualNoCase(name, kSets[c].name)) return c;
    return -1;
}

const char* CsLineTerminator(CharsetCode code) {
    return code >= 0 && code < kCharsetCount ? kSets[code].terminator : kCrLf;
}

// One ASCII byte for every set. The conversions that work in place rely on this, because a
// replacement then takes no more room than the byte it stands for.
int CsReplacementChar(CharsetCode) {
    return '_';
}

Flag16 CsConvert(char* text, CharsetCode from, CharsetCode to) {
    if (!text) return 0;
    // The room is taken to be the text itself with its terminator, so a result that would grow is
    // cut at a character boundary. A caller with a larger buffer uses CsConvertN.
    return CsConvertN(text, std::strlen(text) + 1, from, to);
}

// Converts in place and picks the method by the kind of the two sets: arithmetic between Japanese
// sets, replacement of what lies outside ASCII when one side is multi-byte, and a byte map between
// single-byte sets. Equal sets, codes outside 1 to 56 and a missing initialisation give 0 with the
// text unchanged.
Flag16 CsConvertN(char* text, std::size_t size, CharsetCode from, CharsetCode to) {
    if (!text || !gInit || from < 1 || from > 56 || to < 1 || to > 56 || from == to) return 0;
    if (from == kCharsetLmbcs) return 0;
    bool mbFrom = CharsetIsMultiByte(from), mbTo = CharsetIsMultiByte(to);
    if (mbFrom && mbTo) {
        if ((from == 19 || from == 32) && to == 52) return SjisToEuc(text, size);
        if (from == 52 && (to == 19 || to == 32)) return EucToSjis(text, size, to);
        return 0;
    }
    unsigned char rep = static_cast<unsigned char>(CsReplacementChar(to));
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    if (mbFrom) {
        unsigned char* w = p;
        while (*p) {
            // A two-byte character shrinks to one replacement byte, so the write position never
            // overtakes the read position. Testing p[1] keeps a lone lead byte at the end from
            // skipping the terminator.
            if (LeadRule(from, *p) && p[1]) {
                *w++ = rep;
                p += 2;
            } else {
                *w++ = *p >= 128 ? rep : *p;
                ++p;
            }
        }
        *w = 0;
        return 1;
    }
    if (mbTo) {
        for (; *p; ++p)
            if (*p >= 128) *p = rep;
        return 1;
    }
    const unsigned char* map = GetMap(from, to);
    if (!map) return 0;
    for (; *p; ++p) *p = map[*p];
    return 1;
}

int CsConvertByte(int byte, CharsetCode from, CharsetCode to) {
    // Zero stays zero, since it ends a text, and values outside a byte come back unchanged. So
    // does a byte for which no conversion exists.
    if (byte <= 0 || byte > 255) return byte;
    if (CharsetIsMultiByte(from) || CharsetIsMultiByte(to)) {
        if (CharsetIsMultiByte(from) && CharsetIsMultiByte(to)) return byte;
        return byte >= 128 && gInit && from != to && from >= 1 && to >= 1 ? CsReplacementChar(to) : byte;
    }
    const unsigned char* map = GetMap(from, to);
    return map ? map[byte] : byte;
}

// Turns LMBCS text into the system set in place; each sequence becomes one byte, so the text can
// only keep its length or shrink. It also gives 1 when there is no text or no initialisation, and
// 0 when one of the two maps cannot be had, for instance under a multi-byte system set.
Flag16 CsFromLmbcs(int mode, char* text) {
    if (!gInit || !text) return 1;
    const unsigned char* g1 = GetMap(kCharsetLmbcs1, gSysCharset);
    const unsigned char* g2 = GetMap(kCharsetLmbcs2, gSysCharset);
    if (!g1 || !g2) return 0;
    // The second map may have reused the first's slot only with ten sets in play.
    unsigned char m1[256], m2[256];
    std::memcpy(m1, g1, 256);
    std::memcpy(m2, g2, 256);
    unsigned char rep = static_cast<unsigned char>(CsReplacementChar(gSysCharset));
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    unsigned char* w = p;
    while (*p) {
        unsigned b = *p;
        // Prefix 1 or 2 names the set of the byte behind it, LMBCS1 or LMBCS2. A prefix at the
        // very end is dropped and ends the text.
        if (b == 1 || b == 2) {
            if (!p[1]) break;
            *w++ = b == 1 ? m1[p[1]] : m2[p[1]];
            p += 2;
        } else if (b >= 16 && b <= 23) {
            // Prefixes 16 to 23 are followed by two bytes. All three are consumed for one
            // replacement, and a shorter rest is dropped.
            if (!p[1] || !p[2]) break;
            *w++ = rep;
            p += 3;
        } else if (b >= 32 && b <= 127) {
            *w++ = static_cast<unsigned char>(b);
            ++p;
        } else if (b >= 128) {
            *w++ = mode == 1 ? m1[b] : mode == 2 ? m2[b] : rep;
            ++p;
        } else {
            if (!p[1]) break;
            *w++ = rep;
            p += 2;
        }
    }
    *w = 0;
    return 1;
}

// Copies 256 entries, so out256 must have that much room. It gives the table used between sets,
// not the shown one: under WindowsLatin1 entry 0x80 is 0xFFFF instead of the euro sign. Sets
// without a table give 0.
Flag16 CsUnicodeTable(CharsetCode code, std::uint16_t* out256) {
    if (code < 0 || code >= kCharsetCount || !BuildTable(code)) return 0;
    std::memcpy(out256, gTables[code], 256 * sizeof(std::uint16_t));
    return 1;
}

const char* CsIconvName(CharsetCode code) {
    return code >= 0 && code < kCharsetCount ? kSets[code].iconvName : nullptr;
}

namespace {
bool AllAscii(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 128) return false;
    return true;
}

}  // namespace

// Takes the shortest form for the code point and adds it to the text already in `out`. U+20AC
// needs three bytes: E2 82 AC.
void CsPutUtf8(std::uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Reads one character and tells how far to move. `left` must be at least 1. The result is at least
// 1 even for bad input, which is reported as 0xFFFFFFFF in *cp, so a loop that adds it makes
// progress.
int CsUtf8Step(const unsigned char* p, std::size_t left, std::uint32_t* cp) {
    unsigned char b = p[0];
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || static_cast<std::size_t>(len) > left) {
        *cp = 0xFFFFFFFF;
        return 1;
    }
    std::uint32_t v = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *cp = 0xFFFFFFFF;
            // Stops in front of the byte that does not belong: for E2 82 41 the step is 2, and 41
            // is read next as a character of its own.
            return i;
        }
        v = (v << 6) | (p[i] & 0x3Fu);
    }
    *cp = v;
    return len;
}

namespace {
// Copies the whole string or nothing. Unlike StoreResult it does not cut, and `out` stays
// untouched when the room is too small.
bool CopyOut(const std::string& s, char* out, std::size_t size) {
    if (s.size() + 1 > size) return false;
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = 0;
    return true;
}

// Whole text through iconv; a byte sequence the target cannot hold becomes `rep`
// once for the character (all of a UTF-8 sequence), counted in *lost.
bool IconvAll(const char* from, const char* to, const char* text, std::size_t length, char rep,
              std::string* result, int* lost) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    const bool fromUtf8 = std::strcmp(from, "UTF-8") == 0;
    char* ip = const_cast<char*>(text);
    std::size_t il = length;
    char buf[256];
    while (il > 0) {
        char* op = buf;
        std::size_t ol = sizeof buf;
        std::size_t r = iconv(cd, &ip, &il, &op, &ol);
        result->append(buf, static_cast<std::size_t>(op - buf));
        if (r == static_cast<std::size_t>(-1)) {
            // The buffer is full and its content already appended, so the loop goes on with the
            // rest. Nothing is lost and nothing is counted.
            if (errno == E2BIG) continue;
            result->push_back(rep);  // a character that is not in the other set
            // The count is added to, not reset, so the caller sets it to 0 first.
            if (lost) ++*lost;
            std::size_t skip = 1;
            if (fromUtf8) {
                std::uint32_t cp;
                skip =
                    static_cast<std::size_t>(CsUtf8Step(reinterpret_cast<const unsigned char*>(ip), il, &cp));
            }
            ip += skip;
            il -= skip;
            // The converter may have been left in the middle of a sequence, so it is reset before
            // the text behind the skipped part is read.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* op = buf;
    std::size_t ol = sizeof buf;
    // Gets out what the converter still holds back, such as a base letter waiting for an accent.
    // Without this call the last character could be missing.
    iconv(cd, nullptr, nullptr, &op, &ol);
    result->append(buf, static_cast<std::size_t>(op - buf));
    iconv_close(cd);
    return true;
}

std::size_t TextLength(const char* text, std::ptrdiff_t length) {
    return length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
}

// UTF-8 text with each control character of U+0080..U+009F (bytes C2 80 to
// C2 9F) made the replacement character.
std::string WithoutUpperControls(std::string s, char rep) {
    // Packs the string inside itself: `to` never passes `i`, as two bytes become one. C2 is a lead
    // byte in UTF-8 and does not occur inside another character, so the test cannot match in the
    // wrong place.
    std::size_t to = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
            s[to++] = rep;
            ++i;
        } else {
            s[to++] = s[i];
        }
    }
    s.resize(to);
    return s;
}
}  // namespace

// Plain ASCII, set 0 and unknown codes come back as they are. Single-byte sets go through the
// shown table and the others through iconv; when iconv has no converter the bytes are taken over
// unchanged. A negative length means that the text ends at its terminator, otherwise zero bytes
// inside it are kept.
std::string CsTextToUtf8(const char* text, std::ptrdiff_t length, CharsetCode code) {
    if (!text) return std::string();
    std::size_t n = TextLength(text, length);
    if (AllAscii(text, n) || code <= 0 || code >= kCharsetCount) return std::string(text, n);
    std::string s;
    const char rep = static_cast<char>(CsReplacementChar(code));
    if (!kSets[code].multiByte && BuildTable(code)) {
        // A byte the page gives no character becomes the set's replacement
        // character: no control character of the upper half leaves the program.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        for (std::size_t i = 0; i < n; ++i) {
            // Byte 0x80 of WindowsLatin1 gives E2 82 AC. A byte below 0x80 without a character,
            // such as 0x01, passes unchanged, while an upper one is replaced.
            std::uint16_t u = gShown[code][p[i]];
            if (u != kNoChar)
                CsPutUtf8(u, &s);
            else if (p[i] < 0x80)
                s.push_back(static_cast<char>(p[i]));
            else
                s.push_back(rep);
        }
    } else if (!kSets[code].iconvName ||
               !IconvAll(kSets[code].iconvName, "UTF-8", text, n, rep, &s, nullptr)) {
        s.assign(text, n);
    }
    return WithoutUpperControls(std::move(s), rep);
}

bool CsTextNamedToUtf8(const char* name, const char* text, std::size_t length, std::string* out) {
    out->clear();
    if (!name || !*name || !text) return false;
    // The set is given by its iconv name and need not be in the table. A name iconv does not know
    // gives false with `out` empty, and bytes it cannot read become '?'.
    return IconvAll(name, "UTF-8", text, length, '?', out, nullptr);
}

// An empty text counts as UTF-8, and so does plain ASCII.
bool CsIsUtf8(const char* text, std::size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length;) {
        std::uint32_t cp;
        const int step = CsUtf8Step(p + i, length - i, &cp);
        if (cp == 0xFFFFFFFF) return false;
        i += static_cast<std::size_t>(step);
    }
    return true;
}

// The counterpart of CsTextToUtf8, using the same shown table in the other direction. A character
// the set does not have becomes one replacement byte, however many bytes it took in UTF-8, and is
// counted in *replaced.
std::string CsTextFromUtf8(const char* text, std::ptrdiff_t length, CharsetCode code, int* replaced) {
    if (replaced) *replaced = 0;
    if (!text) return std::string();
    std::size_t n = TextLength(text, length);
    if (AllAscii(text, n) || code <= 0 || code >= kCharsetCount) return std::string(text, n);
    const char rep = static_cast<char>(CsReplacementChar(code));
    std::string s;
    int lost = 0;
    if (!kSets[code].multiByte && BuildTable(code)) {
        const std::uint16_t* t = gShown[code];
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        std::size_t i = 0;
        while (i < n) {
            std::uint32_t cp;
            i += static_cast<std::size_t>(CsUtf8Step(p + i, n - i, &cp));
            int byte = -1;
            if (cp < 0x80) byte = static_cast<int>(cp);
            // A broken sequence has the value 0xFFFFFFFF, and the limit at kNoChar keeps it, and
            // U+FFFF too, from matching a byte without a character. ASCII is settled above, so the
            // search covers the upper half only.
            for (int b = 128; byte < 0 && b < 256 && cp < kNoChar; ++b)
                if (t[b] == cp) byte = b;
            if (byte < 0) ++lost;
            s.push_back(byte < 0 ? rep : static_cast<char>(byte));
        }
    } else if (!kSets[code].iconvName || !IconvAll("UTF-8", kSets[code].iconvName, text, n, rep, &s, &lost)) {
        s.assign(text, n);
    }
    if (replaced) *replaced = lost;
    return s;
}

Flag16 CsToUtf8(const char* text, CharsetCode code, char* out, std::size_t size) {
    // A null text is treated as empty. If the result does not fit, the answer is 0 and `out` keeps
    // its content.
    return CopyOut(CsTextToUtf8(text ? text : "", -1, code), out, size) ? 1 : 0;
}

Flag16 CsFromUtf8(const char* text, CharsetCode code, char* out, std::size_t size) {
    return CopyOut(CsTextFromUtf8(text ? text : "", -1, code, nullptr), out, size) ? 1 : 0;
}

std::string CsSysToUtf8(const char* text, std::ptrdiff_t length) {
    return CsTextToUtf8(text, length, gSysCharset);
}

// Uses the system set as it is at the time of the call, so texts converted before and after
// SetSysCharset can come out differently.
std::string CsSysFromUtf8(const char* text, std::ptrdiff_t length, int* replaced) {
    return CsTextFromUtf8(text, length, gSysCharset, replaced);
}

// Text inside the program is in the system set, so it is converted on its way out. No line end is
// added, and a failed write is not reported.
void CsWriteTerminal(std::FILE* stream, const char* text) {
    if (!stream || !text) return;
    const std::string utf8 = CsSysToUtf8(text, -1);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}
