/*
 * Compares strings by sort weights, one per byte, taken from tables that are written as resource
 * text. Loading joins the text pieces, compiles them into 256 weights and only then replaces the
 * block held in a slot; a CRC of the block lets an index name the table it was built with. Until a
 * main table is loaded, StrCompareMapped compares the raw bytes. The three slots own their blocks,
 * so a table pointer handed out earlier is dead once its slot is reloaded or NormTablesFree has
 * run.
 */
#include "core/collate.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "res/msgids.h"

namespace {
// Main, second and third table, in that order. The handle itself is read as the address of the 256
// weights.
MemHandle gSlot[3] = {nullptr, nullptr, nullptr};
std::uint16_t gSigMain = 0, gSigPrintable = 0, gSigSecond = 0, gSigThird = 0;

// Takes bare hex digits without the 0x; on failure *out is left untouched.
bool HexValue(const char* s, long* out) {
    if (!s[0]) return false;
    long v = 0;
    for (const char* p = s; *p; ++p) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else
            return false;
        v = v * 16 + d;
        // Testing after each digit keeps v small, so a long run of digits can't overflow it.
        if (v > 0xFFFF) return false;
    }
    *out = v;
    return true;
}

// Checks the characters alone, not their order. A byte that is neither a hex digit nor x, such as
// a comma or the letter G, has to be written in hex, as 0x2C or 0x47.
bool TokenCharsValid(const char* t) {
    for (const char* p = t; *p; ++p) {
        char c = *p;
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != 'x' && c != 'X') return false;
    }
    return true;
}

void Why(char* why, std::size_t size, const std::string& text) {
    if (why && size) StrCopyBounded(why, text.c_str(), size);
}

// The program's texts; another user of the compiler (the GML library) has
// texts of its own and passes no `why`, so these are never looked up there.
std::string Msg988(const char* token) {
    const char* t = LoadResString(kMsgNormTableBadEntry);
    // A text without the ^0 placeholder still shows the token, added after a blank.
    if (!std::strstr(t, "^0")) return std::string(t) + " " + token;
    return MessageFill(t, {token});
}

Flag16 ProgramText(MessageId id, char* buffer, int size) {
    if (!ResStringExists(id)) return 0;
    StrCopyBounded(buffer, LoadResString(id), static_cast<std::size_t>(size) + 1);
    return 1;
}

const unsigned char* LoadInto(int slot, MessageId id) {
    std::string text;
    if (!NormTableText(id, ProgramText, &text)) return nullptr;
    unsigned char table[256];
    char why[512];
    if (!NormTableCompile(text.c_str(), table, why, sizeof why)) {
        ShowWarningBox(why);
        return nullptr;
    }
    void* p = nullptr;
    MemHandle h = nullptr;
    if (!AllocHandle(256, &h, &p)) {
        ErrFlush(1);
        return nullptr;
    }
    std::memcpy(p, table, 256);
    // The old block goes only after the new one is filled, so a failed load leaves the previous
    // table in use.
    if (gSlot[slot]) FreeHandle(&gSlot[slot]);
    gSlot[slot] = h;
    return static_cast<const unsigned char*>(p);
}
}  // namespace

Flag16 NormTableText(MessageId id, NormTextSource source, std::string* out) {
    char text[1024];
    // This probe tells a missing table from an empty one; the loop reads text `id` again. A first
    // text that begins with a blank gives success with an empty string, which NormTableCompile
    // then rejects.
    if (!source || !out || !source(id, text, static_cast<int>(sizeof text) - 1)) return 0;
    out->clear();
    for (MessageId i = id; source(i, text, static_cast<int>(sizeof text) - 1); ++i) {
        if (text[0] == ' ') break;
        out->append(text);
    }
    return 1;
}

Flag16 NormTableSetEntry(const char* token, unsigned char* table, int size, int* weight, int groupOpen,
                         char* why, std::size_t whySize) {
    if (!TokenCharsValid(token)) {
        if (why) Why(why, whySize, Msg988(token));
        return 0;
    }
    long value;
    // With 0x and at least one more character the token is a byte value; otherwise its first
    // character stands for itself. Both A and 0x41 enter byte 65.
    if ((token[0] == '0') && (token[1] == 'x' || token[1] == 'X') && token[2]) {
        if (!HexValue(token + 2, &value)) {
            if (why) Why(why, whySize, Msg988(token));
            return 0;
        }
    } else {
        value = static_cast<unsigned char>(token[0]);
    }
    if (value <= 0 || value >= size) {
        if (why) Why(why, whySize, Msg988(token));
        return 0;
    }
    // Zero means not yet set. A second entry still overwrites the first, but the 0 returned makes
    // the whole compile fail.
    if (table[value] != 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Normalization table error: value 0x%02lx set twice - once to 0x%02x, then to 0x%02x.",
                      value, table[value], *weight);
        table[value] = static_cast<unsigned char>(*weight);
        Why(why, whySize, text);
        return 0;
    }
    table[value] = static_cast<unsigned char>(*weight);
    // Inside a group the weight stays put, so its members compare equal. At 255 it stays as well,
    // because a weight has to fit in a byte.
    if (!groupOpen && *weight < 255) ++*weight;
    return 1;
}

// Tokens are separated by semicolons and blanks are dropped, even inside a token. Parentheses give
// several bytes one weight and @ sets the next weight: (A;a);B;@0x40;C gives A and a 1, B 2 and C
// 64.
Flag16 NormTableCompile(const char* text, unsigned char* table, char* why, std::size_t whySize) {
    std::memset(table, 0, 256);
    int weight = 1;
    bool group = false;
    bool atPending = false;
    const char* p = text;
    while (*p) {
        std::string token;
        while (*p && *p != ';') {
            if (*p != ' ') token.push_back(*p);
            ++p;
        }
        if (*p == ';') ++p;
        if (token.empty()) continue;
        if (token == "@") {
            atPending = true;  // the weight follows as the next token
            continue;
        }
        if (token[0] == '@' || atPending) {
            std::string v = token[0] == '@' ? token.substr(1) : token;
            atPending = false;
            long n;
            if (v.size() < 3 || v[0] != '0' || (v[1] != 'x' && v[1] != 'X') || !HexValue(v.c_str() + 2, &n) ||
                n > 256) {
                if (why) Why(why, whySize, Msg988(token.c_str()));
                return 0;
            }
            // 0x100 is accepted too and becomes 255.
            weight = static_cast<int>(n > 255 ? 255 : n);
            continue;
        }
        bool opens = token[0] == '(';
        if (opens) {
            token.erase(0, 1);
            group = true;
        }
        bool closes = !token.empty() && token.back() == ')';
        if (closes) token.pop_back();
        // A parenthesis standing alone leaves an empty token, which only opens or closes the
        // group.
        if (!token.empty() && !NormTableSetEntry(token.c_str(), table, 256, &weight, group, why, whySize))
            return 0;
        if (closes) {
            group = false;
            // The weight the group shared is used up here, since NormTableSetEntry didn't advance
            // it while the group was open.
            if (weight < 255) ++weight;
        }
    }
    // StrMapBytes writes weights back into a string, where a zero would cut it short, so each byte
    // except the terminator needs a nonzero one.
    for (int b = 1; b < 256; ++b) {
        if (table[b] == 0) {
            char t[96];
            std::snprintf(t, sizeof t, "Normalization table error: value for 0x%02x never set.", b);
            Why(why, whySize, t);
            return 0;
        }
    }
    return 1;
}

const unsigned char* NormTableLoad(MessageId id) {
    return LoadInto(0, id);
}

// Sets the main and printable signatures itself, which NormTableLoad leaves to NormTablesInit.
// After a failure the old table and its signatures remain.
const unsigned char* NormTableLoadFrom(MessageId id, NormTextSource source) {
    std::string text;
    unsigned char table[256];
    if (!NormTableText(id, source, &text) || !NormTableCompile(text.c_str(), table, nullptr, 0))
        return nullptr;
    void* p = nullptr;
    MemHandle h = nullptr;
    if (!AllocHandle(256, &h, &p)) return nullptr;
    std::memcpy(p, table, 256);
    if (gSlot[0]) FreeHandle(&gSlot[0]);
    gSlot[0] = h;
    gSigMain = Crc16(p, 256);
    gSigPrintable = Crc16(static_cast<const unsigned char*>(p) + 32, 95);
    return static_cast<const unsigned char*>(p);
}

void NormTablesFree() {
    for (MemHandle& slot : gSlot) FreeHandle(&slot);
    gSigMain = gSigPrintable = gSigSecond = gSigThird = 0;
}
const unsigned char* NormTableLoad2(MessageId id) {
    return LoadInto(1, id);
}
const unsigned char* NormTableLoad3(MessageId id) {
    return LoadInto(2, id);
}

Flag16 NormTablesInit(int c) {
    // The texts of set c start 100 * c ids after those of set 0, so set 10 is 1000 further on. Set
    // 0 is the fallback, and only its failure fails the call; a second or third table that doesn't
    // load is tolerated.
    const unsigned char* main = NormTableLoad(kStrCollationAny0 + 100 * c);
    if (!main) main = NormTableLoad(kStrCollationAny0);
    if (!main) {
        ShowWarningBox(LoadResString(kMsgResourcesMissing));
        return 0;
    }
    gSigSecond = gSigThird = 0;
    if (c == 1) {
        NormTableLoad2(kStrCollationIsoLatin1Second);
        NormTableLoad3(kStrCollationIsoLatin1Third);
    } else if (c == 10) {
        NormTableLoad2(kStrCollationWinLatin1Second);
        NormTableLoad3(kStrCollationWinLatin1Third);
    }
    gSigMain = Crc16(main, 256);
    // Entries 32 to 126, the printable ASCII characters.
    gSigPrintable = Crc16(main + 32, 95);
    if ((c == 1 || c == 10) && gSlot[1]) gSigSecond = Crc16(gSlot[1], 256);
    if ((c == 1 || c == 10) && gSlot[2]) gSigThird = Crc16(gSlot[2], 256);
    // Indexes of one older table store its signature under a second value.
    if (c == 10) {
        // At most one signature is swapped, the main one first. This has to come after the CRCs
        // are taken, or they would overwrite it.
        if (gSigMain == 0xAD7E)
            gSigMain = 0x15E7;
        else if (gSigSecond == 0xAD7E)
            gSigSecond = 0x15E7;
        else if (gSigThird == 0xAD7E)
            gSigThird = 0x15E7;
    }
    return 1;
}

const unsigned char* NormTableMain() {
    return static_cast<const unsigned char*>(gSlot[0]);
}
const unsigned char* NormTableSecond() {
    return static_cast<const unsigned char*>(gSlot[1]);
}
const unsigned char* NormTableThird() {
    return static_cast<const unsigned char*>(gSlot[2]);
}
std::uint16_t NormSignatureMain() {
    return gSigMain;
}
std::uint16_t NormSignaturePrintable() {
    return gSigPrintable;
}
std::uint16_t NormSignatureSecond() {
    return gSigSecond;
}
std::uint16_t NormSignatureThird() {
    return gSigThird;
}

const unsigned char* NormTableForSignature(std::uint16_t signature) {
    if (signature == gSigMain) return NormTableMain();
    // The slot test keeps a signature of 0 from matching a table that isn't loaded, whose
    // signature is 0 as well.
    if (gSlot[1] && signature == gSigSecond) return NormTableSecond();
    if (gSlot[2] && signature == gSigThird) return NormTableThird();
    return NormTableMain();
}

void StrMapBytes(char* text, const unsigned char* table) {
    if (!text || !table) return;
    bool mb = CharsetIsMultiByte(SysCharset());
    for (char* p = text; *p; ++p) {
        // Both bytes of a double-byte character are kept as they are. A lead byte right before the
        // terminator has no partner and is mapped like a single byte, so the scan can't step over
        // the end.
        if (mb && StrIsLeadByte(p) && p[1]) {
            ++p;
            continue;
        }
        *p = static_cast<char>(table[static_cast<unsigned char>(*p)]);
    }
}

int StrCompareMapped(const char* a, const char* b) {
    const unsigned char* table = NormTableMain();
    std::size_t la = std::strlen(a), lb = std::strlen(b);
    char stackBuf[514];
    MemHandle h = nullptr;
    char* ca = nullptr;
    // Both copies share one buffer, b starting at la + 1. Lengths of 300 and 212 just fit: 512
    // characters and two terminators make 514.
    if (la + lb <= 512) {
        ca = stackBuf;
    } else {
        void* p = nullptr;
        if (AllocHandle(static_cast<std::uint32_t>(la + lb + 2), &h, &p)) ca = static_cast<char*>(p);
    }
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    // Without a table or memory the comparison still gives an answer, on the unmapped bytes.
    if (ca && table) {
        char* cb = ca + la + 1;
        std::memcpy(ca, a, la + 1);
        std::memcpy(cb, b, lb + 1);
        StrMapBytes(ca, table);
        StrMapBytes(cb, table);
        x = reinterpret_cast<const unsigned char*>(ca);
        y = reinterpret_cast<const unsigned char*>(cb);
    }
    int r = 0;
    for (std::size_t i = 0;; ++i) {
        // The bytes are unsigned, so those from 0x80 up sort after the lower ones, and a string
        // that is a prefix of the other meets its terminator first and sorts before it.
        if (x[i] != y[i]) {
            r = x[i] < y[i] ? -1 : 1;
            break;
        }
        if (!x[i]) break;
    }
    if (h) FreeHandle(&h);
    return r;
}

// The reflected CRC-16 with polynomial 0xA001 and a start value of 0. Empty data gives 0 and the
// single byte 1 gives 0xC0C1. Stored index signatures depend on it, so its results must not
// change.
std::uint16_t Crc16(const void* data, std::size_t length) {
    static std::uint16_t table[256];
    static bool built = false;
    if (!built) {
        for (int n = 0; n < 256; ++n) {
            std::uint16_t c = static_cast<std::uint16_t>(n);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(c >> 1);
            table[n] = c;
        }
        built = true;
    }
    std::uint16_t crc = 0;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
    return crc;
}
