#include "platform/mdb/jetpages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jet {

namespace {

// Jet 3 has 2048-byte pages, Jet 4 has 4096-byte ones; the other numbers are offsets and entry
// sizes that the readers and writers below step by. A change here moves both directions alike, so
// files written earlier would no longer read.
const Format kJet3 = {false, 2048, 8, 43, 8, 18, 39, 20, 128};
const Format kJet4 = {true, 4096, 12, 63, 12, 25, 52, 28, 64};

// The header page's masked block: RC4 with a fixed key, from 0x18.
constexpr std::uint8_t kHeaderKey[4] = {0xc7, 0xda, 0x39, 0x6b};
// The masked bytes start behind the version number at 0x14, so ReadHeader can learn the version,
// and with it the masked length, before it unmasks anything.
constexpr int kMaskedFrom = 0x18;
// Counted from the start of the page, not of the masked block. The password has at most 40 bytes,
// 0x42 to 0x69, and so ends before the creation date at 0x72.
constexpr int kPasswordAt = 0x42;
constexpr int kCreatedAt = 0x72;

// XORs the data with a key stream that starts afresh on each call, so the same call both masks and
// unmasks, provided the data starts at the same byte both times. keyLength must not be 0, as it
// divides the index.
void Rc4(const std::uint8_t* key, int keyLength, std::uint8_t* data, int n) {
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 0xff];
    }
}

// Counted from 0x18, the block ends before offset 150 in Jet 3 and 152 in Jet 4, which takes in
// the password and the creation date in both.
int MaskedLength(bool jet4) {
    return jet4 ? 128 : 126;
}

// Windows Latin 1 from 0x80 to 0x9F (0: no character there).
const std::uint16_t kLatin1High[32] = {0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                       0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
                                       0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                       0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};

// Decodes UTF-8 to code points. A byte that starts no complete sequence becomes '?' and is passed
// alone, so decoding picks up at the next byte: 0xC3 0xA9 gives 0x03 << 6 | 0x29 = 0xE9, while
// 0xE2 0x82 at the end of the text gives two question marks.
std::vector<std::uint32_t> CodePoints(const std::string& s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // Tests the bound before it reads, so a sequence cut off by the end of the string counts
        // as malformed.
        auto more = [&](std::size_t k) {
            return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
        };
        auto bits = [&](std::size_t k) { return static_cast<std::uint32_t>(s[i + k] & 0x3f); };
        if (c < 0x80) {
            out.push_back(c);
            i += 1;
        } else if ((c & 0xe0) == 0xc0 && more(1)) {
            out.push_back(((c & 0x1fu) << 6) | bits(1));
            i += 2;
        } else if ((c & 0xf0) == 0xe0 && more(1) && more(2)) {
            out.push_back(((c & 0x0fu) << 12) | (bits(1) << 6) | bits(2));
            i += 3;
        } else if ((c & 0xf8) == 0xf0 && more(1) && more(2) && more(3)) {
            out.push_back(((c & 0x07u) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3));
            i += 4;
        } else {
            out.push_back('?');
            i += 1;
        }
    }
    return out;
}

// Picks the shortest form by the size of the code point: 0x20AC is below 0x10000 and gives the
// three bytes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// Code points 0x80 to 0x9F are not passed through, since Windows Latin 1 uses these bytes for
// other characters: 0x20AC is found at index 0 and gives 0x80, while 0x85 itself gives '?'. The 0
// entries of the table cannot match, as code point 0 has already returned.
std::uint8_t Latin1Byte(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xa0 && cp <= 0xff)) return static_cast<std::uint8_t>(cp);
    for (int i = 0; i < 32; ++i)
        if (kLatin1High[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
    return '?';
}

// The inverse of Latin1Byte, with '?' for the bytes that have no character, such as 0x81.
std::uint32_t Latin1Char(std::uint8_t b) {
    if (b >= 0x80 && b < 0xa0) return kLatin1High[b - 0x80] ? kLatin1High[b - 0x80] : '?';
    return b;
}

// The sum at + n is never formed, so a huge length read from a file cannot wrap around and pass. A
// length of 0 at the very end is inside.
bool Inside(std::size_t at, std::size_t n, std::size_t size) {
    return at <= size && n <= size - at;
}

}  // namespace

const Format& FormatOf(bool jet4) {
    return jet4 ? kJet4 : kJet3;
}

// Stores the low 16 bits, low byte first whatever the machine's own order, and drops the rest. The
// caller must have two bytes of room at p.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xffff);
    Put16(p + 2, v >> 16);
}
// The Add functions grow the buffer at its end, where the Put functions overwrite bytes that must
// already exist. Growth can move the buffer, so a pointer into it must be taken anew afterwards.
void Add8(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
}
void Add16(Bytes& b, std::uint32_t v) {
    Add8(b, v & 0xff);
    Add8(b, (v >> 8) & 0xff);
}
void Add32(Bytes& b, std::uint32_t v) {
    Add16(b, v & 0xffff);
    Add16(b, v >> 16);
}

// Counts code points, not bytes: 0xC3 0xA9 counts as 1, and so does each byte that CodePoints
// turns into '?'.
std::size_t TextLength(const std::string& utf8) {
    return CodePoints(utf8).size();
}

// Jet 3 text has one byte a character and ignores compress; a character outside Windows Latin 1 is
// lost as '?'. Jet 4 text is either compressed or UTF-16, low byte first. The result has no length
// and no end mark, so the caller must store its size.
Bytes TextToJet(const Format& f, const std::string& utf8, bool compress) {
    Bytes b;
    std::vector<std::uint32_t> cps = CodePoints(utf8);
    if (!f.jet4) {
        for (std::uint32_t cp : cps) b.push_back(Latin1Byte(cp));
        return b;
    }
    // The compressed form holds characters below 256 other than 0, and only pays when the text is longer than
    // one.
    bool narrow = compress && cps.size() > 1;
    // One unfit character rules out the short form for the whole text. Character 0 is unfit
    // because TextFromJet takes a zero byte as the switch between the two forms.
    for (std::uint32_t cp : cps) narrow = narrow && cp > 0 && cp < 0x100;
    if (narrow) {
        // The two mark bytes use up what two characters save: "Ab" takes 4 bytes either way, "Abc"
        // takes 5 instead of 6, and a single character would take 3 instead of 2.
        b = {0xff, 0xfe};
        for (std::uint32_t cp : cps) b.push_back(static_cast<std::uint8_t>(cp));
        return b;
    }
    for (std::uint32_t cp : cps) {
        if (cp > 0xffff) {
            // UTF-16 surrogates
            cp -= 0x10000;
            // The 20 bits left are split into two halves of ten: 0x1F600 becomes 0xF600, which
            // gives 0xD83D and 0xDE00.
            Add16(b, 0xd800 + (cp >> 10));
            Add16(b, 0xdc00 + (cp & 0x3ff));
        } else {
            Add16(b, cp);
        }
    }
    return b;
}

// The length n counts bytes. Jet 4 text is first gathered as UTF-16 units and only then turned
// into UTF-8, because a surrogate pair needs two units at once. In the UTF-16 form an odd last
// byte is dropped.
std::string TextFromJet(const Format& f, const std::uint8_t* p, std::size_t n) {
    std::string out;
    if (!f.jet4) {
        for (std::size_t i = 0; i < n; ++i) AppendUtf8(out, Latin1Char(p[i]));
        return out;
    }
    std::vector<std::uint16_t> units;
    if (n >= 2 && p[0] == 0xff && p[1] == 0xfe) {
        bool compressed = true;
        // A zero byte switches between one-byte characters and two-byte units. FF FE 41 00 AC 20
        // 00 42 gives 0x41, switches, gives 0x20AC, switches back and gives 0x42.
        for (std::size_t i = 2; i < n;) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                units.push_back(p[i]);
                ++i;
            } else if (i + 1 < n) {
                units.push_back(static_cast<std::uint16_t>(Get16(p + i)));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i + 1 < n; i += 2) units.push_back(static_cast<std::uint16_t>(Get16(p + i)));
    }
    // A high surrogate followed by a low one joins into one code point, so 0xD83D 0xDE00 gives
    // 0x1F600. A half without its partner has no valid UTF-8 form and becomes '?'.
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t u = units[i];
        if (u >= 0xd800 && u < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 &&
            units[i + 1] < 0xe000) {
            u = 0x10000 + ((u - 0xd800) << 10) + (units[i + 1] - 0xdc00);
            ++i;
        } else if (u >= 0xd800 && u < 0xe000) {
            u = '?';
        }
        AppendUtf8(out, u);
    }
    return out;
}

// The length in front counts bytes, not characters, in two bytes for Jet 4 and one for Jet 3: "Id"
// becomes 04 00 49 00 64 00 or 02 49 64. Names are never compressed.
void AddName(const Format& f, Bytes& b, const std::string& name) {
    Bytes t = TextToJet(f, name, false);
    if (f.jet4)
        Add16(b, static_cast<std::uint32_t>(t.size()));
    else
        Add8(b, static_cast<std::uint32_t>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
}

// Reads what AddName writes and moves at past it. raw takes the length bytes too, so TableDefBytes
// can write the name back unchanged. On failure neither at nor the outputs are touched.
bool ReadName(const Format& f, const Bytes& b, std::size_t* at, std::string* name, Bytes* raw) {
    std::size_t lengthSize = f.jet4 ? 2 : 1;
    if (!Inside(*at, lengthSize, b.size())) return false;
    std::size_t n = f.jet4 ? Get16(b.data() + *at) : Get8(b.data() + *at);
    if (!Inside(*at + lengthSize, n, b.size())) return false;
    *name = TextFromJet(f, b.data() + *at + lengthSize, n);
    raw->assign(b.begin() + static_cast<std::ptrdiff_t>(*at),
                b.begin() + static_cast<std::ptrdiff_t>(*at + lengthSize + n));
    *at += lengthSize + n;
    return true;
}

// ---- the header page ---------------------------------------------------------------

Bytes HeaderPage(const Header& h) {
    const Format& f = FormatOf(h.jet4);
    // Bytes not set below stay zero; ReadHeader relies on that for byte 0.
    Bytes p(static_cast<std::size_t>(f.pageSize), 0);
    p[1] = 0x01;
    const char* id = "Standard Jet DB";
    std::memcpy(p.data() + 4, id, std::strlen(id));
    Put32(p.data() + 0x14, h.jet4 ? 1 : 0);
    // The general sort order and Windows Latin 1.
    Put16(p.data() + 0x3a, h.jet4 ? 0 : 0x409);
    Put16(p.data() + 0x3c, 1252);
    Put32(p.data() + 0x3e, 0);  // no page encryption
    if (h.jet4) Put32(p.data() + 0x6e, 0x409);
    // The date is a double whose 64 bits go through an integer, so that they are stored low byte
    // first.
    std::uint64_t created;
    std::memcpy(&created, &h.created, 8);
    Put32(p.data() + kCreatedAt, static_cast<std::uint32_t>(created));
    Put32(p.data() + kCreatedAt + 4, static_cast<std::uint32_t>(created >> 32));
    // Left uncompressed because ReadHeader looks for the password's end in whole characters, of
    // two bytes each in Jet 4. What exceeds the room is cut without notice: 20 bytes in Jet 3, 20
    // UTF-16 units in Jet 4.
    Bytes pw = TextToJet(f, h.password, false);
    const std::size_t room = h.jet4 ? 40 : 20;
    if (pw.size() > room) pw.resize(room);
    if (h.jet4) {
        // Jet 4 masks the password with the day of the creation date.
        auto day = static_cast<std::uint32_t>(static_cast<std::int32_t>(h.created));
        // The whole days as 32 bits, low byte first, repeat as a four-byte mask: 45000.5 gives
        // 0xAFC8 and the bytes C8 AF 00 00.
        for (std::size_t i = 0; i < pw.size(); ++i) pw[i] ^= static_cast<std::uint8_t>(day >> (8 * (i % 4)));
        // Unused room gets the bare mask, which is what a masked zero looks like, so unmasking
        // yields the zeros that end the password.
        for (std::size_t i = pw.size(); i < room; ++i)
            pw.push_back(static_cast<std::uint8_t>(day >> (8 * (i % 4))));
    }
    if (!pw.empty()) std::memcpy(p.data() + kPasswordAt, pw.data(), pw.size());
    // Must come last: a field stored from 0x18 on after this step would lie there unmasked, and
    // ReadHeader would garble it.
    Rc4(kHeaderKey, 4, p.data() + kMaskedFrom, MaskedLength(h.jet4));
    return p;
}

// Returns false when the page is too short for its version, lacks the identifying text or has a
// version above 1; h may then be partly set. The first 256 bytes are unmasked in a copy, so the
// caller's page stays as it was.
bool ReadHeader(const std::uint8_t* page, std::size_t size, Header* h) {
    if (size < 2048 || page[0] != 0 || page[1] != 1 || std::memcmp(page + 4, "Standard Jet DB", 15) != 0)
        return false;
    std::uint32_t version = Get32(page + 0x14);
    if (version > 1) return false;
    h->jet4 = version == 1;
    if (h->jet4 && size < 4096) return false;
    std::uint8_t block[0x100];
    std::memcpy(block, page, sizeof block);
    Rc4(kHeaderKey, 4, block + kMaskedFrom, MaskedLength(h->jet4));
    h->databaseKey = Get32(block + 0x3e);
    std::uint64_t created =
        Get32(block + kCreatedAt) | (static_cast<std::uint64_t>(Get32(block + kCreatedAt + 4)) << 32);
    std::memcpy(&h->created, &created, 8);
    const std::size_t room = h->jet4 ? 40 : 20;
    Bytes pw(block + kPasswordAt, block + kPasswordAt + room);
    if (h->jet4) {
        // The date may hold any bits, and converting a double outside the range of a 32-bit
        // integer is undefined, so a NaN, infinite or too large date masks as day 0.
        double day = std::isfinite(h->created) && std::fabs(h->created) < 2e9 ? h->created : 0;
        auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(day));
        for (std::size_t i = 0; i < pw.size(); ++i) pw[i] ^= static_cast<std::uint8_t>(mask >> (8 * (i % 4)));
    }
    // The password ends at its first zero character.
    std::size_t unit = h->jet4 ? 2 : 1, n = 0;
    while (n + unit <= pw.size() && (pw[n] != 0 || (unit == 2 && pw[n + 1] != 0))) n += unit;
    // Here n stands at the first whole zero character: in Jet 4 the bytes 00 01 are a character
    // and the text goes on, 00 00 ends it. A password that fills its room has no end mark, and n
    // is then the full room.
    h->password = TextFromJet(FormatOf(h->jet4), pw.data(), n);
    return true;
}

// ---- table definitions ---------------------------------------------------------------

bool FixedType(int type) {
    return MdbPlainFixedType(type) || type == kMdbGuid || type == kMdbNumeric;
}

int FixedSize(int type) {
    switch (type) {
        case kMdbByte:
            return 1;
        case kMdbInteger:
            return 2;
        case kMdbLong:
        case kMdbSingle:
            return 4;
        case kMdbCurrency:
        case kMdbDouble:
        case kMdbDate:
            return 8;
        case kMdbGuid:
            return 16;
        case kMdbNumeric:
            return 17;
        default:
            return 0;
    }
}

int TableDef::FixedLength() const {
    // The furthest end of a fixed field, not the sum of the sizes, so gaps count: 4 bytes at
    // offset 0 and 8 bytes at offset 8 give 16. Without fixed fields it is 0.
    int n = 0;
    for (const Column& c : columns)
        if (c.flags & kColFixed) n = std::max(n, c.fixedOffset + c.size);
    return n;
}

namespace {

// Byte offsets of the definition's header fields. The last one, free, ends at 39 + 4 = 43 in Jet 3
// and 59 + 4 = 63 in Jet 4, where the entries begin, so the length check at the start of
// ReadTableDef covers them all.
struct HeaderOffsets {
    int rows, autoNumber, type, maxCols, varCols, numCols, numIdx, numReal, used, free;
};
const HeaderOffsets kJet3Header = {12, 16, 20, 21, 23, 25, 27, 31, 35, 39};
const HeaderOffsets kJet4Header = {16, 20, 40, 41, 43, 45, 47, 51, 55, 59};

const HeaderOffsets& HeaderOf(const Format& f) {
    return f.jet4 ? kJet4Header : kJet3Header;
}

// Takes the fields from where MakeColumnRaw puts them; the two must change together. raw must
// already hold a whole entry. The Jet 3 branch reads no miscFlags and leaves it as it was.
void ReadColumnFields(const Format& f, Column* c) {
    const std::uint8_t* e = c->raw.data();
    c->type = e[0];
    if (f.jet4) {
        c->number = static_cast<int>(Get16(e + 5));
        c->varIndex = static_cast<int>(Get16(e + 7));
        c->flags = e[15];
        c->miscFlags = e[16];
        c->fixedOffset = static_cast<int>(Get16(e + 21));
        c->size = static_cast<int>(Get16(e + 23));
    } else {
        c->number = static_cast<int>(Get16(e + 1));
        c->varIndex = static_cast<int>(Get16(e + 3));
        c->flags = e[13];
        c->fixedOffset = static_cast<int>(Get16(e + 14));
        c->size = static_cast<int>(Get16(e + 16));
    }
    // A Boolean lives in the record's mask, so whatever size its entry declares, FixedLength must
    // not count bytes for it.
    if (c->type == kMdbBoolean) c->size = 0;
}

}  // namespace

// Expects the definition as one run of bytes. Its parts follow one another without pointers, so at
// moves through them in file order and a wrong step in one part spoils all that come after. On
// false, t is partly filled. Long-value entries are appended, so t must arrive with that list
// empty.
bool ReadTableDef(const Format& f, const Bytes& b, TableDef* t) {
    const HeaderOffsets& h = HeaderOf(f);
    if (b.size() < static_cast<std::size_t>(f.tdefColumnsStart) || b[0] != 0x02) return false;
    t->rawHeader.assign(b.begin(), b.begin() + f.tdefColumnsStart);
    const std::uint8_t* p = b.data();
    t->rowCount = Get32(p + h.rows);
    t->autoNumber = Get32(p + h.autoNumber);
    t->tableType = p[h.type];
    t->maxCols = static_cast<int>(Get16(p + h.maxCols));
    t->varCols = static_cast<int>(Get16(p + h.varCols));
    std::uint32_t numCols = Get16(p + h.numCols);
    std::uint32_t numIdx = Get32(p + h.numIdx), numReal = Get32(p + h.numReal);
    t->usedMap = Get32(p + h.used);
    t->freeMap = Get32(p + h.free);
    // What the format allows a table.
    if (numCols > 255 || numIdx > 64 || numReal > 64 || numReal > numIdx + 32 ||
        t->maxCols < static_cast<int>(numCols) || t->maxCols > 1024 || t->varCols > t->maxCols)
        return false;
    std::size_t at = static_cast<std::size_t>(f.tdefColumnsStart);
    // The counts were bounded just above, so these lists stay small whatever numbers the bytes
    // hold.
    t->real.assign(numReal, RealIndex{});
    for (RealIndex& x : t->real) {
        if (!Inside(at, static_cast<std::size_t>(f.realIndexEntry), b.size())) return false;
        x.rawEntry.assign(b.begin() + static_cast<std::ptrdiff_t>(at),
                          b.begin() + static_cast<std::ptrdiff_t>(at) + f.realIndexEntry);
        at += static_cast<std::size_t>(f.realIndexEntry);
    }
    t->columns.assign(numCols, Column{});
    for (Column& c : t->columns) {
        if (!Inside(at, static_cast<std::size_t>(f.columnEntry), b.size())) return false;
        c.raw.assign(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at) + f.columnEntry);
        at += static_cast<std::size_t>(f.columnEntry);
        ReadColumnFields(f, &c);
        const bool fixed = (c.flags & kColFixed) != 0;
        // The column number later indexes RawRow's present, which has maxCols entries, and
        // varIndex indexes var, which has varCols. An entry pointing outside them fails the table
        // before a record is read with it.
        if (c.number >= t->maxCols || (fixed && c.fixedOffset + c.size > 0xffff) ||
            (!fixed && c.varIndex >= t->varCols))
            return false;
    }
    // The names stand together behind the last column entry, so they need a second pass in the
    // same order.
    for (Column& c : t->columns)
        if (!ReadName(f, b, &at, &c.name, &c.rawName)) return false;
    const std::size_t keysAt = f.jet4 ? 4 : 0;
    for (RealIndex& x : t->real) {
        if (!Inside(at, static_cast<std::size_t>(f.realIndexDef), b.size())) return false;
        x.raw.assign(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at) + f.realIndexDef);
        at += static_cast<std::size_t>(f.realIndexDef);
        // Each of the ten slots has a two-byte column number and one more byte; 0xffff marks a
        // free slot. The used ones keep their order.
        for (int k = 0; k < 10; ++k) {
            std::uint32_t col = Get16(x.raw.data() + keysAt + 3 * k);
            if (col != 0xffff) x.columns.push_back(static_cast<int>(col));
        }
        // Behind the 30 bytes of slots come two 4-byte numbers, in Jet 4 three, which puts the
        // flags at 38 or at 4 + 30 + 12 = 46, as MakeRealIndexRaw lays them out.
        x.flags = x.raw[keysAt + 30 + 8 + (f.jet4 ? 4 : 0)];
    }
    t->logical.assign(numIdx, LogicalIndex{});
    for (LogicalIndex& x : t->logical) {
        if (!Inside(at, static_cast<std::size_t>(f.logicalIndexDef), b.size())) return false;
        x.raw.assign(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at) + f.logicalIndexDef);
        at += static_cast<std::size_t>(f.logicalIndexDef);
        const std::uint8_t* e = x.raw.data() + (f.jet4 ? 4 : 0);
        x.realIndex = static_cast<int>(Get32(e + 4));
        // Byte 19 behind the four extra bytes of Jet 4, the place where MakeLogicalIndexRaw adds
        // the type.
        x.type = e[4 + 4 + 1 + 4 + 4 + 1 + 1];
    }
    for (LogicalIndex& x : t->logical)
        if (!ReadName(f, b, &at, &x.name, &x.rawName)) return false;
    // The long-value maps of fields, to the end mark.
    for (int guard = 0; guard < 256 && Inside(at, 2, b.size()); ++guard) {
        std::uint32_t col = Get16(b.data() + at);
        // A cut-off entry ends the list just as the mark does, without failing the table. Entries
        // have 10 bytes, and the guard stops the loop after 256 of them.
        if (col == 0xffff || !Inside(at, 10, b.size())) break;
        t->longValues.push_back({static_cast<int>(col), Get32(b.data() + at + 2), Get32(b.data() + at + 6)});
        at += 10;
    }
    return true;
}

// Lays out the parts in the order ReadTableDef takes them. Columns and indexes are written from
// their raw bytes, so a change to a parsed field takes effect only once the matching Make function
// has rebuilt them. The counts come from the lists themselves.
Bytes TableDefBytes(const Format& f, const TableDef& t) {
    const HeaderOffsets& h = HeaderOf(f);
    // Starting from the header as it was read keeps the bytes that have no field in TableDef. An
    // empty copy is filled up with zeros.
    Bytes b = t.rawHeader;
    b.resize(static_cast<std::size_t>(f.tdefColumnsStart), 0);
    b[0] = 0x02;
    b[1] = 0x01;
    Put32(b.data() + h.rows, t.rowCount);
    Put32(b.data() + h.autoNumber, t.autoNumber);
    if (f.jet4) b[24] = 1;
    b[h.type] = t.tableType;
    Put16(b.data() + h.maxCols, static_cast<std::uint32_t>(t.maxCols));
    Put16(b.data() + h.varCols, static_cast<std::uint32_t>(t.varCols));
    Put16(b.data() + h.numCols, static_cast<std::uint32_t>(t.columns.size()));
    Put32(b.data() + h.numIdx, static_cast<std::uint32_t>(t.logical.size()));
    Put32(b.data() + h.numReal, static_cast<std::uint32_t>(t.real.size()));
    Put32(b.data() + h.used, t.usedMap);
    Put32(b.data() + h.free, t.freeMap);
    for (const RealIndex& x : t.real) {
        Bytes e = x.rawEntry;
        e.resize(static_cast<std::size_t>(f.realIndexEntry), 0);
        // Each of these entries repeats the table's record count, so it is brought up to date here
        // together with the header's.
        Put32(e.data() + 4, t.rowCount);
        b.insert(b.end(), e.begin(), e.end());
    }
    for (const Column& c : t.columns) b.insert(b.end(), c.raw.begin(), c.raw.end());
    for (const Column& c : t.columns) b.insert(b.end(), c.rawName.begin(), c.rawName.end());
    for (const RealIndex& x : t.real) b.insert(b.end(), x.raw.begin(), x.raw.end());
    for (const LogicalIndex& x : t.logical) b.insert(b.end(), x.raw.begin(), x.raw.end());
    for (const LogicalIndex& x : t.logical) b.insert(b.end(), x.rawName.begin(), x.rawName.end());
    for (const LongValueMaps& m : t.longValues) {
        Add16(b, static_cast<std::uint32_t>(m.column));
        Add32(b, m.used);
        Add32(b, m.free);
    }
    Add16(b, 0xffff);
    // The length is known only now. It leaves out the first 8 bytes, so a definition of 500 bytes
    // stores 492.
    Put32(b.data() + 8, static_cast<std::uint32_t>(b.size() - 8));
    return b;
}

// Rebuilds raw and rawName from the parsed fields, so type, number, places, size, flags and name
// must be final before the call. Bytes without a field are written as zero, not carried over from
// an earlier raw.
void MakeColumnRaw(const Format& f, Column* c, int id) {
    Bytes e(static_cast<std::size_t>(f.columnEntry), 0);
    const bool text = c->type == kMdbText || c->type == kMdbMemo;
    e[0] = static_cast<std::uint8_t>(c->type);
    if (f.jet4) {
        Put32(e.data() + 1, 0);
        Put16(e.data() + 5, static_cast<std::uint32_t>(c->number));
        Put16(e.data() + 7, static_cast<std::uint32_t>(c->varIndex));
        Put16(e.data() + 9, static_cast<std::uint32_t>(id));
        if (text) Put16(e.data() + 11, 0x409);
        e[15] = c->flags;
        e[16] = c->miscFlags;
        Put16(e.data() + 21, static_cast<std::uint32_t>(c->fixedOffset));
        Put16(e.data() + 23, static_cast<std::uint32_t>(c->size));
    } else {
        Put16(e.data() + 1, static_cast<std::uint32_t>(c->number));
        Put16(e.data() + 3, static_cast<std::uint32_t>(c->varIndex));
        Put16(e.data() + 5, static_cast<std::uint32_t>(id));
        if (text) {
            Put16(e.data() + 9, 0x409);
            Put16(e.data() + 11, 1252);
        }
        e[13] = c->flags;
        Put16(e.data() + 14, static_cast<std::uint32_t>(c->fixedOffset));
        Put16(e.data() + 16, static_cast<std::uint32_t>(c->size));
    }
    c->raw = e;
    c->rawName.clear();
    AddName(f, c->rawName, c->name);
}

// Rebuilds both byte copies of the index. Columns past the tenth are not stored, and free slots
// get 0xffff, which ReadTableDef skips.
void MakeRealIndexRaw(const Format& f, RealIndex* x, std::uint32_t rows) {
    Bytes e;
    if (f.jet4) Add32(e, 1923);
    for (std::size_t k = 0; k < 10; ++k) {
        Add16(e, k < x->columns.size() ? static_cast<std::uint32_t>(x->columns[k]) : 0xffff);
        Add8(e, k < x->columns.size() ? 1 : 0);
    }
    Add32(e, 0);  // the usage map of its pages
    Add32(e, 0);  // its first page: the engine builds the index when it compacts
    if (f.jet4) Add32(e, 0);
    Add8(e, x->flags);
    // The fields so far take 39 bytes in Jet 3 and 47 in Jet 4; zeros fill up the entry.
    e.resize(static_cast<std::size_t>(f.realIndexDef), 0);
    x->raw = e;
    x->rawEntry.assign(static_cast<std::size_t>(f.realIndexEntry), 0);
    Put32(x->rawEntry.data() + 4, rows);
}

// Writes the real index at byte 4 and the type at byte 19, behind the four extra bytes of Jet 4,
// where ReadTableDef looks for them. The stored name is rebuilt too, so a renamed index needs this
// call.
void MakeLogicalIndexRaw(const Format& f, LogicalIndex* x, int number) {
    Bytes e;
    if (f.jet4) Add32(e, 1625);
    Add32(e, static_cast<std::uint32_t>(number));
    Add32(e, static_cast<std::uint32_t>(x->realIndex));
    Add8(e, 0);
    Add32(e, 0xffffffffu);
    Add32(e, 0);
    Add8(e, 0);
    Add8(e, 0);
    Add8(e, static_cast<std::uint32_t>(x->type));
    e.resize(static_cast<std::size_t>(f.logicalIndexDef), 0);
    x->raw = e;
    x->rawName.clear();
    AddName(f, x->rawName, x->name);
}

// ---- values -----------------------------------------------------------------------

std::int64_t IntegerOf(const MdbValue& v) {
    switch (v.kind) {
        case MdbValue::kInteger:
        case MdbValue::kBoolean:
            return v.integer;
        case MdbValue::kCurrency:
            // Currency counts ten-thousandths. The division drops the fraction toward zero: 19999
            // gives 1 and -19999 gives -1.
            return v.integer / 10000;
        case MdbValue::kDouble:
        case MdbValue::kDate:
            // Halves round away from zero, 2.5 to 3. The clamp keeps the number within 64 bits,
            // beyond which llround has no defined result; NaN and infinity give 0.
            return std::isfinite(v.number)
                       ? static_cast<std::int64_t>(std::llround(std::clamp(v.number, -9e18, 9e18)))
                       : 0;
        case MdbValue::kText:
            // Takes the number the text begins with: "12abc" gives 12, and a text that begins with
            // none gives 0.
            return std::strtoll(v.text.c_str(), nullptr, 10);
        default:
            return 0;
    }
}

// Keeps the fraction that IntegerOf drops, so currency 15000 gives 1.5. NaN and infinity pass
// through unchanged.
double NumberOf(const MdbValue& v) {
    switch (v.kind) {
        case MdbValue::kInteger:
        case MdbValue::kBoolean:
            return static_cast<double>(v.integer);
        case MdbValue::kCurrency:
            return static_cast<double>(v.integer) / 10000.0;
        case MdbValue::kDouble:
        case MdbValue::kDate:
            return v.number;
        case MdbValue::kText:
            return std::strtod(v.text.c_str(), nullptr);
        default:
            return 0;
    }
}

// A date comes out as its plain number, not as a calendar date, and currency has four decimals:
// 15000 gives "1.5000". Null gives an empty text.
std::string TextOf(const MdbValue& v) {
    char buffer[64];
    switch (v.kind) {
        case MdbValue::kText:
            return v.text;
        case MdbValue::kInteger:
        case MdbValue::kBoolean:
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v.integer));
            return buffer;
        case MdbValue::kDouble:
        case MdbValue::kDate:
            std::snprintf(buffer, sizeof buffer, "%.15g", v.number);
            return buffer;
        case MdbValue::kCurrency:
            std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(v.integer) / 10000.0);
            return buffer;
        default:
            return "";
    }
}

// Here n may be at most 8, since a shift by 64 bits is undefined.
void PutLe(std::uint8_t* p, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Builds the number from the highest byte down. With n above 8, as for the types of 16 and 17
// bytes, the upper bytes are shifted out and the low eight remain.
std::uint64_t GetLe(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Reads one field out of a split record. A field that is null, out of the row's bounds or of a
// type not handled here comes back as a freshly constructed MdbValue.
MdbValue FieldValue(const Format& f, const Column& c, const RawRow& r) {
    MdbValue v;
    const bool present = static_cast<std::size_t>(c.number) < r.present.size() && r.present[c.number];
    // A Boolean's value is its presence bit, so it is never null and must be dealt with before the
    // test for null.
    if (c.type == kMdbBoolean) {
        v.kind = MdbValue::kBoolean;
        v.integer = present ? 1 : 0;
        return v;
    }
    if (!present) return v;
    if (c.flags & kColFixed) {
        const int size = FixedSize(c.type);
        if (size <= 0 || static_cast<std::size_t>(c.fixedOffset + size) > r.fixed.size()) return v;
        std::uint64_t u = GetLe(r.fixed.data() + c.fixedOffset, size);
        switch (c.type) {
            case kMdbByte:
                v.kind = MdbValue::kInteger;
                v.integer = static_cast<std::int64_t>(u);
                break;
            case kMdbInteger:
                v.kind = MdbValue::kInteger;
                // The cast to the signed width restores the sign: FF FF gives -1, whereas FF in a
                // Byte field gives 255.
                v.integer = static_cast<std::int16_t>(u);
                break;
            case kMdbLong:
                v.kind = MdbValue::kInteger;
                v.integer = static_cast<std::int32_t>(u);
                break;
            case kMdbCurrency:
                v.kind = MdbValue::kCurrency;
                v.integer = static_cast<std::int64_t>(u);
                break;
            case kMdbSingle: {
                // The four bytes are the bit pattern of a float; memcpy takes them over without
                // converting the number, and only then is it widened.
                auto bits = static_cast<std::uint32_t>(u);
                float s;
                std::memcpy(&s, &bits, 4);
                v.kind = MdbValue::kDouble;
                v.number = s;
                break;
            }
            case kMdbDouble:
            case kMdbDate:
                v.kind = c.type == kMdbDate ? MdbValue::kDate : MdbValue::kDouble;
                std::memcpy(&v.number, &u, 8);
                break;
            default:
                break;
        }
        return v;
    }
    if (static_cast<std::size_t>(c.varIndex) >= r.var.size()) return v;
    const Bytes& bytes = r.var[static_cast<std::size_t>(c.varIndex)];
    if (c.type == kMdbText) {
        v.kind = MdbValue::kText;
        v.text = TextFromJet(f, bytes.data(), bytes.size());
    } else if (c.type == kMdbMemo && bytes.size() >= 12 && (Get32(bytes.data()) & kLongInline)) {
        // The low 30 bits give the length behind the 12-byte field. It is capped by the bytes
        // really there, so an overstated length cannot read past them.
        const std::size_t n = std::min<std::size_t>(Get32(bytes.data()) & 0x3fffffffu, bytes.size() - 12);
        v.kind = MdbValue::kText;
        v.text = TextFromJet(f, bytes.data() + 12, n);
    }
    return v;
}

// Converts the value to the column's type and stores it in the row. The row must be sized for its
// table, as EmptyRow does it: a column number beyond its mask is ignored.
void PutFieldValue(const Format& f, const Column& c, const MdbValue& v, RawRow* r) {
    const std::size_t bit = static_cast<std::size_t>(c.number);
    if (bit >= r->present.size()) return;
    if (c.type == kMdbBoolean) {
        // Null and zero both clear the bit, so a null stored in a Boolean field reads back as
        // false.
        r->present[bit] = v.kind != MdbValue::kNull && IntegerOf(v) != 0;
        return;
    }
    // The bytes of a fixed field keep their old content, which FieldValue does not look at once
    // the bit is clear; variable bytes are dropped.
    if (v.kind == MdbValue::kNull) {
        r->present[bit] = false;
        if (!(c.flags & kColFixed) && static_cast<std::size_t>(c.varIndex) < r->var.size())
            r->var[static_cast<std::size_t>(c.varIndex)].clear();
        return;
    }
    r->present[bit] = true;
    if (c.flags & kColFixed) {
        const int size = FixedSize(c.type);
        if (size <= 0 || static_cast<std::size_t>(c.fixedOffset + size) > r->fixed.size()) return;
        std::uint8_t* p = r->fixed.data() + c.fixedOffset;
        switch (c.type) {
            case kMdbByte:
            case kMdbInteger:
            case kMdbLong:
                // Only the low bytes are kept: 70000 in a two-byte field reads back as 70000 -
                // 65536 = 4464.
                PutLe(p, static_cast<std::uint64_t>(IntegerOf(v)), size);
                break;
            case kMdbCurrency: {
                // A currency value goes over unscaled, as a detour through double could lose
                // digits. Other kinds are scaled, so 1.5 becomes 15000.
                std::int64_t units = v.kind == MdbValue::kCurrency
                                         ? v.integer
                                         : static_cast<std::int64_t>(
                                               std::llround(std::clamp(NumberOf(v) * 10000.0, -9e18, 9e18)));
                PutLe(p, static_cast<std::uint64_t>(units), 8);
                break;
            }
            case kMdbSingle: {
                float s = static_cast<float>(NumberOf(v));
                std::uint32_t bits;
                std::memcpy(&bits, &s, 4);
                PutLe(p, bits, 4);
                break;
            }
            case kMdbDouble:
            case kMdbDate: {
                double d = NumberOf(v);
                std::uint64_t bits;
                std::memcpy(&bits, &d, 8);
                PutLe(p, bits, 8);
                break;
            }
            default:
                break;
        }
        return;
    }
    if (static_cast<std::size_t>(c.varIndex) >= r->var.size()) return;
    Bytes& out = r->var[static_cast<std::size_t>(c.varIndex)];
    const bool compress = (c.miscFlags & 0x01) != 0;
    if (c.type == kMdbText) {
        // A text longer than its field is cut to the field's characters.
        std::string text = TextOf(v);
        // Jet 4 declares the size in bytes at two a character, so a size of 100 gives 50 here; in
        // Jet 3 it gives 100.
        const std::size_t most = static_cast<std::size_t>(f.jet4 ? c.size / 2 : c.size);
        while (TextLength(text) > most && !text.empty()) {
            text.pop_back();
            while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xc0) == 0x80) text.pop_back();
        }
        out = TextToJet(f, text, compress);
    } else if (c.type == kMdbMemo || c.type == kMdbLongBinary) {
        // Kept in the record, after its 12-byte field.
        Bytes data =
            c.type == kMdbMemo ? TextToJet(f, TextOf(v), compress) : Bytes(v.text.begin(), v.text.end());
        // The first four bytes hold the length with the inline mark, the other eight stay zero.
        // FieldValue tests that mark and skips the 12 bytes.
        out.assign(12, 0);
        Put32(out.data(), static_cast<std::uint32_t>(data.size()) | kLongInline);
        out.insert(out.end(), data.begin(), data.end());
    } else {
        r->present[bit] = false;  // other variable types are written null
    }
}

// ---- records ---------------------------------------------------------------------

RawRow EmptyRow(const TableDef& t) {
    // Every field starts as null. The lists are sized by maxCols and varCols, not by the number of
    // columns, because they are indexed by column number and variable place, which may have gaps.
    RawRow r;
    r.present.assign(static_cast<std::size_t>(t.maxCols), false);
    r.fixed.assign(static_cast<std::size_t>(t.FixedLength()), 0);
    r.var.assign(static_cast<std::size_t>(t.varCols), Bytes{});
    r.varPresent.assign(static_cast<std::size_t>(t.varCols), false);
    return r;
}

// A record is its field count, the fixed part, the variable data, the variable offsets with their
// count, and the mask of present fields. Only the front has known places, so the rest is found
// from the end backwards. On false, row may be partly filled.
bool ReadRow(const Format& f, const TableDef& t, const std::uint8_t* p, std::size_t n, RawRow* row) {
    *row = EmptyRow(t);
    const std::size_t countSize = f.jet4 ? 2 : 1;
    if (n < countSize + 1) return false;
    std::size_t cols = f.jet4 ? Get16(p) : Get8(p);
    if (cols == 0 || cols > 1024) return false;
    std::size_t maskSize = (cols + 7) / 8;
    const std::size_t fixedLength = row->fixed.size();
    if (n < countSize + maskSize) return false;
    // Field i is bit i % 8 of byte i / 8, set when it is not null: field 10 is bit 2 of byte 1.
    const std::uint8_t* mask = p + n - maskSize;
    for (std::size_t i = 0; i < cols && i < row->present.size(); ++i)
        row->present[i] = (mask[i / 8] >> (i % 8)) & 1;
    // A field the record does not reach is null; so is one past the record's fields.
    if (countSize + fixedLength > n - maskSize) {
        for (const Column& c : t.columns)
            if ((c.flags & kColFixed) && c.type != kMdbBoolean &&
                countSize + c.fixedOffset + c.size > n - maskSize)
                if (static_cast<std::size_t>(c.number) < row->present.size()) row->present[c.number] = false;
        // What there is of the fixed part is still copied; the rest stays zero and the variable
        // fields stay empty.
        std::size_t have = n - maskSize > countSize ? n - maskSize - countSize : 0;
        if (fixedLength > 0 && have > 0)
            std::memcpy(row->fixed.data(), p + countSize, std::min(have, fixedLength));
        return true;
    }
    if (fixedLength > 0) std::memcpy(row->fixed.data(), p + countSize, fixedLength);
    if (t.varCols == 0) return true;
    // The variable part: its count before the mask, then the offsets (from
    // the last field's to the first's), the end of the data furthest back.
    std::size_t end = n - maskSize;  // the trailer ends here
    std::vector<std::size_t> offsets;
    std::size_t varCount = 0;
    if (f.jet4) {
        if (end < countSize + 2) return false;
        varCount = Get16(p + end - 2);
        if (varCount > static_cast<std::size_t>(t.varCols) + 256 || end < 2 + 2 * (varCount + 1))
            return false;
        // The first field's offset stands next to the count and later ones lie further forward.
        // There is one offset more than fields: the last is the end of the data, so each field
        // ends where the next begins.
        for (std::size_t i = 0; i <= varCount; ++i) offsets.push_back(Get16(p + end - 2 - 2 * (i + 1)));
    } else {
        if (end < countSize + 1) return false;
        varCount = Get8(p + end - 1);
        std::size_t jumps = (n - 1) / 256;
        if (end < 1 + jumps + varCount + 1) return false;
        std::size_t colPtr = end - 1 - jumps - 1;  // the first field's offset
        if (colPtr < varCount) return false;
        if ((colPtr - varCount) / 256 < jumps) --jumps;
        colPtr = end - 1 - jumps - 1;
        if (colPtr < varCount) return false;
        std::size_t used = 0;
        // Offsets have one byte here, and a jump entry names the field from which 256 more is
        // added. Stored bytes 20, 30 and 44 with a jump at 2 give 20, 30 and 44 + 256 = 300.
        // Several jumps may name the same field.
        for (std::size_t i = 0; i <= varCount; ++i) {
            while (used < jumps && i == p[end - 2 - used]) ++used;
            offsets.push_back(p[colPtr - i] + 256 * used);
        }
    }
    const std::size_t trailer = offsets.back();
    if (trailer > end || trailer < countSize + fixedLength) return false;
    for (std::size_t i = 0; i < varCount; ++i) {
        std::size_t from = offsets[i], to = offsets[i + 1];
        // The offsets must rise or stay level between the fixed part and the end of the data;
        // otherwise the copy below could run outside the record.
        if (from < countSize + fixedLength || from > to || to > trailer) return false;
        // Fields beyond the table's varCols are checked like the others but not kept.
        if (i < row->var.size()) {
            row->var[i].assign(p + from, p + to);
            row->varPresent[i] = true;
        }
    }
    // Presence of a variable field is its bit in the mask.
    for (const Column& c : t.columns)
        if (!(c.flags & kColFixed) && static_cast<std::size_t>(c.varIndex) < row->var.size() &&
            static_cast<std::size_t>(c.number) < row->present.size() && !row->present[c.number])
            row->var[c.varIndex].clear();
    return true;
}

// Writes the layout that ReadRow takes apart. It returns false when the record cannot be stored,
// and out must then not be used. row.fixed is copied whole, so its length must be the table's
// FixedLength.
bool RowBytes(const Format& f, const TableDef& t, const RawRow& row, Bytes* out) {
    Bytes& b = *out;
    b.clear();
    const std::size_t cols = static_cast<std::size_t>(t.maxCols);
    if (f.jet4)
        Add16(b, static_cast<std::uint32_t>(cols));
    else
        Add8(b, static_cast<std::uint32_t>(cols));
    b.insert(b.end(), row.fixed.begin(), row.fixed.end());
    Bytes mask((cols + 7) / 8, 0);
    for (std::size_t i = 0; i < cols && i < row.present.size(); ++i)
        if (row.present[i]) mask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    if (t.varCols > 0) {
        // The variable fields by their place, a null one taking no bytes.
        std::vector<const Bytes*> values(static_cast<std::size_t>(t.varCols), nullptr);
        // The pointers lead into row, so no data is copied yet. A place that no present column
        // uses stays null.
        for (const Column& c : t.columns) {
            if ((c.flags & kColFixed) || static_cast<std::size_t>(c.varIndex) >= values.size()) continue;
            if (static_cast<std::size_t>(c.number) < row.present.size() && row.present[c.number] &&
                static_cast<std::size_t>(c.varIndex) < row.var.size())
                values[c.varIndex] = &row.var[c.varIndex];
        }
        std::vector<std::size_t> offsets;
        // An empty place repeats the offset of the next one. With 6 bytes in front and fields of
        // 3, 0 and 2 bytes the offsets are 6, 9, 9 and, as the end, 11.
        for (const Bytes* v : values) {
            offsets.push_back(b.size());
            if (v) b.insert(b.end(), v->begin(), v->end());
        }
        offsets.push_back(b.size());  // the end of the data
        const std::size_t varCount = values.size();
        if (f.jet4) {
            for (std::size_t i = offsets.size(); i-- > 0;) Add16(b, static_cast<std::uint32_t>(offsets[i]));
            Add16(b, static_cast<std::uint32_t>(varCount));
        } else {
            // One-byte offsets: a jump entry for each 256 bytes of record,
            // naming the first field at or past it.
            const std::size_t base = b.size() + offsets.size() + 1 + mask.size();
            // The jump entries add to the length that decides their own number, so the count is
            // repeated until it agrees: a base of 300 asks for 1, and (300 + 1 - 1) / 256 is still
            // 1.
            std::size_t jumps = 0;
            while ((base + jumps - 1) / 256 != jumps) jumps = (base + jumps - 1) / 256;
            if (jumps > 0 && (base + jumps - 1) / 256 != jumps) return false;
            const std::size_t dataEnd = offsets.back();
            const std::size_t needed = dataEnd / 256;
            // A jump entry of 0xff stands for no field, so a place must never reach 255; the end
            // of the data counts as place varCount.
            if (needed > jumps || varCount >= 255) return false;
            for (std::size_t i = offsets.size(); i-- > 0;) Add8(b, offsets[i] & 0xff);
            Bytes table;
            // With offsets 20, 30 and 300 the entry for 256 is 2, the first place whose offset is
            // at least that. Entries that no offset reaches are 0xff.
            for (std::size_t k = 1; k <= jumps; ++k) {
                std::size_t first = 0xff;
                if (k <= needed)
                    for (std::size_t i = 0; i < offsets.size(); ++i)
                        if (offsets[i] >= 256 * k) {
                            first = i;
                            break;
                        }
                table.push_back(static_cast<std::uint8_t>(first));
            }
            // Written backwards so that the entry for 256 stands next to the count, where ReadRow
            // begins.
            for (std::size_t k = table.size(); k-- > 0;) b.push_back(table[k]);
            Add8(b, static_cast<std::uint32_t>(varCount));
        }
    }
    b.insert(b.end(), mask.begin(), mask.end());
    // A record must fit one page beside the bytes before the row count and four more: 2048 - 8 - 4
    // = 2036 bytes in Jet 3 and 4096 - 12 - 4 = 4080 in Jet 4.
    const std::size_t most = static_cast<std::size_t>(f.pageSize - f.rowCountOffset - 4);
    return b.size() <= most;
}

}  // namespace jet
