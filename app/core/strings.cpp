/*
 * Walks and changes zero-ended texts by character under the system character set in force at each
 * call. StrIsLeadByte and StrNextChar decide where characters begin, and the searches, spans and
 * tokenizer step with them so that a trail byte is not mistaken for a character; under a
 * single-byte set many of them go straight to the C library. Case-blind work rests on ChrLower and
 * ChrUpper, which fold one byte. The tokenizer's saved position is the one piece of state kept
 * here, so only one text can be split at a time.
 */
#include "core/strings.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "core/charset.h"
#include "core/memory.h"

namespace {
// Where StrTokenize resumes on a null text under a multi-byte set; null once the text is used up.
// Under a single-byte set strtok keeps its own position, so a run has to finish under the kind of
// set it began with.
char* gTokenSave = nullptr;

bool Latin1System() {
    CharsetCode cs = SysCharset();
    return cs == kCharsetWindowsLatin1 || cs == kCharsetNeutral || cs == 1;
}

// Case pairs of the Windows Latin 1 set beyond ASCII.
int Latin1Upper(int c) {
    // Capitals lie 0x20 below their small letters, so 0xE9 gives 0xC9. 0xF7 is the division sign,
    // not the partner of 0xD7, the multiplication sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    // Pairs outside the 0x20 rule: three lie 0x10 apart, and the capital of 0xFF is down at 0x9F.
    switch (c) {
        case 0x9A:
            return 0x8A;
        case 0x9C:
            return 0x8C;
        case 0x9E:
            return 0x8E;
        case 0xFF:
            return 0x9F;
        default:
            return c;
    }
}
int Latin1Lower(int c) {
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    switch (c) {
        case 0x8A:
            return 0x9A;
        case 0x8C:
            return 0x9C;
        case 0x8E:
            return 0x9E;
        case 0x9F:
            return 0xFF;
        default:
            return c;
    }
}
bool Latin1Alpha(int c) {
    if (c >= 0xC0 && c != 0xD7 && c != 0xF7) return true;
    switch (c) {
        case 0x83:
        case 0x8A:
        case 0x8C:
        case 0x8E:
        case 0x9A:
        case 0x9C:
        case 0x9E:
        case 0x9F:
        case 0xAA:
        case 0xB5:
        case 0xBA:
            return true;
        default:
            return false;
    }
}

// Whether the one- or two-byte character at p is in set. A two-byte character must match on both
// bytes, and a single byte never matches a trail byte in set, because set is walked by character
// too.
bool InSet(const char* p, const char* set, bool dbcs) {
    for (const char* s = set; *s; s = StrNextChar(s)) {
        if (dbcs && StrIsLeadByte(s)) {
            if (StrIsLeadByte(p) && s[0] == p[0] && s[1] == p[1]) return true;
        } else if (!StrIsLeadByte(p) && *s == *p) {
            return true;
        }
    }
    return false;
}

// Returns the difference of the first folded bytes that differ: "ab" against "AC" gives 'b' - 'c'
// = -1. A text that is the beginning of the other sorts first, as its zero is the lowest value.
int LowerCompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Equal bytes fold alike; only the end stops there.
        if (*a == *b) {
            if (!*a) return 0;
            continue;
        }
        int ca = ChrLower(static_cast<unsigned char>(*a));
        int cb = ChrLower(static_cast<unsigned char>(*b));
        if (ca != cb || !ca) return ca - cb;
    }
}
}  // namespace

Flag16 SysCharsetIsMultiByte() {
    return CharsetIsMultiByte(SysCharset());
}

// Judges the byte without its context, so p must stand at the start of a character: a trail byte
// can have a value in the lead-byte range.
Flag16 StrIsLeadByte(const char* p) {
    if (!p || !*p) return 0;
    CharsetCode cs = SysCharset();
    return CharsetIsMultiByte(cs) && CharsetIsLeadByte(cs, static_cast<unsigned char>(*p)) ? 1 : 0;
}

// A lead byte right before the terminator counts as one byte, so a step never passes the zero. At
// the end the pointer stays put, which is why loops must test *p.
const char* StrNextChar(const char* p) {
    if (!*p) return p;
    if (StrIsLeadByte(p) && p[1]) return p + 2;
    return p + 1;
}

// p must not lie beyond the terminator: StrNextChar stays there, and the walk would never reach p.
// When p points at a trail byte, the result is the start of that same character.
const char* StrPrevChar(const char* start, const char* p) {
    if (p <= start) return start;
    // Walk from the start: a trail byte can look like a lead byte.
    const char* q = start;
    const char* prev = start;
    while (q < p) {
        prev = q;
        q = StrNextChar(q);
    }
    return prev;
}

const char* StrLastChar(const char* text) {
    const char* last = text;
    for (const char* p = text; *p; p = StrNextChar(p)) last = p;
    return last;
}

int StrCharCount(const char* text) {
    if (!SysCharsetIsMultiByte()) return static_cast<int>(std::strlen(text));
    int n = 0;
    for (const char* p = text; *p; p = StrNextChar(p)) ++n;
    return n;
}

void StrReverse(char* text) {
    std::size_t len = std::strlen(text);
    // The halves of each two-byte character are swapped first, so that reversing all bytes
    // restores their order: A L T becomes A T L here, then L T A below.
    if (SysCharsetIsMultiByte()) {
        for (char* p = text; *p;) {
            if (StrIsLeadByte(p) && p[1]) {
                std::swap(p[0], p[1]);
                p += 2;
            } else {
                ++p;
            }
        }
    }
    for (std::size_t i = 0, j = len ? len - 1 : 0; i < j; ++i, --j) std::swap(text[i], text[j]);
}

// Finds single-byte characters only. In the Japanese set a trail byte can equal '\', and such a
// byte is passed over.
const char* StrFindChar(const char* text, int ch) {
    if (!SysCharsetIsMultiByte()) return std::strchr(text, ch);
    char c = static_cast<char>(ch);
    const char* p = text;
    for (; *p; p = StrNextChar(p))
        if (!StrIsLeadByte(p) && *p == c) return p;
    return c == '\0' ? p : nullptr;
}

const char* StrFindLastChar(const char* text, int ch) {
    if (!SysCharsetIsMultiByte()) return std::strrchr(text, ch);
    char c = static_cast<char>(ch);
    const char* found = nullptr;
    const char* p = text;
    for (; *p; p = StrNextChar(p))
        if (!StrIsLeadByte(p) && *p == c) found = p;
    return c == '\0' ? p : found;
}

const char* StrFindAnyOf(const char* text, const char* set) {
    if (!SysCharsetIsMultiByte()) return std::strpbrk(text, set);
    for (const char* p = text; *p; p = StrNextChar(p))
        if (InSet(p, set, true)) return p;
    return nullptr;
}

std::size_t StrSpanNotIn(const char* text, const char* set) {
    if (!SysCharsetIsMultiByte()) return std::strcspn(text, set);
    const char* p = text;
    while (*p && !InSet(p, set, true)) p = StrNextChar(p);
    return static_cast<std::size_t>(p - text);
}

std::size_t StrSpanIn(const char* text, const char* set) {
    if (!SysCharsetIsMultiByte()) return std::strspn(text, set);
    const char* p = text;
    while (*p && InSet(p, set, true)) p = StrNextChar(p);
    return static_cast<std::size_t>(p - text);
}

int StrFindLastOf(const char* text, const char* set) {
    int found = -1;
    bool dbcs = SysCharsetIsMultiByte();
    for (const char* p = text; *p; p = StrNextChar(p)) {
        bool hit = dbcs ? InSet(p, set, true) : std::strchr(set, *p) != nullptr;
        if (hit) found = static_cast<int>(p - text);
    }
    return found;
}

const char* StrFindStr(const char* text, const char* pattern) {
    if (!*pattern) return text;
    if (!SysCharsetIsMultiByte()) return std::strstr(text, pattern);
    std::size_t n = std::strlen(pattern);
    for (const char* p = text; *p; p = StrNextChar(p))
        if (std::strncmp(p, pattern, n) == 0) return p;
    return nullptr;
}

// Works like strtok: later calls pass null, and delimiters are overwritten in the caller's text.
// Runs of delimiters are skipped, so "a,,b" split at ',' gives a, b, then null.
char* StrTokenize(char* text, const char* delimiters) {
    if (!SysCharsetIsMultiByte()) return std::strtok(text, delimiters);
    char* p = text ? text : gTokenSave;
    if (!p) return nullptr;
    p += StrSpanIn(p, delimiters);
    if (!*p) {
        gTokenSave = nullptr;
        return nullptr;
    }
    char* token = p;
    p += StrSpanNotIn(p, delimiters);
    if (*p) {
        // Worked out before p[0] is overwritten, as the test needs the lead byte. A two-byte
        // delimiter is zeroed and passed whole; otherwise the next token would begin at its trail
        // byte.
        bool two = StrIsLeadByte(p) && p[1];
        p[0] = '\0';
        if (two) p[1] = '\0';
        gTokenSave = p + (two ? 2 : 1);
    } else {
        gTokenSave = p;
    }
    return token;
}

// n counts bytes, and a character qualifies when its first byte lies below n. Unlike StrFindChar,
// a search for the zero gives null.
const char* StrFindCharN(const char* text, int ch, std::size_t n) {
    char c = static_cast<char>(ch);
    for (const char* p = text; *p && static_cast<std::size_t>(p - text) < n; p = StrNextChar(p))
        if (!StrIsLeadByte(p) && *p == c) return p;
    return nullptr;
}

// Only the low byte counts, so a signed char works too: -23 is taken as 0xE9.
int ChrUpper(int ch) {
    int c = ch & 0xFF;
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0x80 && Latin1System()) return Latin1Upper(c);
    return c;
}

int ChrLower(int ch) {
    int c = ch & 0xFF;
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0x80 && Latin1System()) return Latin1Lower(c);
    return c;
}

void StrUpper(char* text) {
    for (char* p = text; *p;) {
        // Two-byte characters are passed whole, because a trail byte can have the value of an
        // ASCII letter and folding it would make a different character.
        if (StrIsLeadByte(p) && p[1]) {
            p += 2;
            continue;
        }
        *p = static_cast<char>(ChrUpper(static_cast<unsigned char>(*p)));
        ++p;
    }
}

void StrLower(char* text) {
    for (char* p = text; *p;) {
        if (StrIsLeadByte(p) && p[1]) {
            p += 2;
            continue;
        }
        *p = static_cast<char>(ChrLower(static_cast<unsigned char>(*p)));
        ++p;
    }
}

Flag16 ChrIsAlpha(int ch) {
    int c = ch & 0xFF;
    if (std::isalpha(c) && c < 0x80) return 1;
    if (SysCharset() == kCharsetWindowsJapanese && c >= 0xA1 && c <= 0xDF) return 1;
    if (c >= 0x80 && Latin1System()) return Latin1Alpha(c) ? 1 : 0;
    return 0;
}

Flag16 ChrIsAlnum(int ch) {
    int c = ch & 0xFF;
    if (c >= '0' && c <= '9') return 1;
    return ChrIsAlpha(c);
}

// Upper case means a letter that lowering changes, so a letter without a partner, such as 0xDF, is
// neither upper nor lower.
Flag16 ChrIsUpper(int ch) {
    int c = ch & 0xFF;
    return ChrIsAlpha(c) && ChrLower(c) != c ? 1 : 0;
}

Flag16 ChrIsLower(int ch) {
    int c = ch & 0xFF;
    return ChrIsAlpha(c) && ChrUpper(c) != c ? 1 : 0;
}

Flag16 ChrIsPrint(int ch) {
    int c = ch & 0xFF;
    if (c >= 128) return 1;
    return std::isprint(c) ? 1 : 0;
}

int StrCompare(const char* a, const char* b) {
    return std::strcmp(a, b);
}
int StrCompareNoCase(const char* a, const char* b) {
    return LowerCompare(a, b);
}
Flag16 StrEqual(const char* a, const char* b) {
    return std::strcmp(a, b) == 0 ? 1 : 0;
}
Flag16 StrEqualNoCase(const char* a, const char* b) {
    return LowerCompare(a, b) == 0 ? 1 : 0;
}
Flag16 StrEqualN(const char* a, const char* b, std::size_t n) {
    return std::strncmp(a, b, n) == 0 ? 1 : 0;
}

namespace {
// Bounded copies of both texts on the stack up to 256 bytes, else in handles.
template <class Fn>
int WithBoundedCopies(const char* a, const char* b, std::size_t n, Fn fn, int fallback) {
    char sa[257], sb[257];
    char* pa = sa;
    char* pb = sb;
    MemHandle ha = nullptr, hb = nullptr;
    // fn may change its arguments, so it gets copies cut at n bytes. The arrays hold 256 bytes and
    // a zero: n = 256 still fits, n = 257 goes to handles.
    if (n > 256) {
        void* p = nullptr;
        void* q = nullptr;
        if (!AllocHandle(static_cast<std::uint32_t>(n + 1), &ha, &p) ||
            !AllocHandle(static_cast<std::uint32_t>(n + 1), &hb, &q)) {
            FreeHandle(&ha);
            FreeHandle(&hb);
            return fallback;
        }
        pa = static_cast<char*>(p);
        pb = static_cast<char*>(q);
    }
    std::strncpy(pa, a, n);
    pa[n] = '\0';
    std::strncpy(pb, b, n);
    pb[n] = '\0';
    int r = fn(pa, pb);
    FreeHandle(&ha);
    FreeHandle(&hb);
    return r;
}

int NoCaseN(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        int ca = ChrLower(static_cast<unsigned char>(a[i]));
        int cb = ChrLower(static_cast<unsigned char>(b[i]));
        if (ca != cb || !ca) return ca - cb;
    }
    return 0;
}
}  // namespace

// The sign is that of strcmp over the lowered copies. The NoCaseN argument is evaluated before the
// call, so an answer is ready even when the copies cannot be allocated.
int StrCompareNoCaseN(const char* a, const char* b, std::size_t n) {
    return WithBoundedCopies(
        a, b, n,
        [](char* x, char* y) {
            StrLower(x);
            StrLower(y);
            return std::strcmp(x, y);
        },
        NoCaseN(a, b, n));
}

// Comparing in place stops where the bounded copies would end: at the first
// difference, a zero or the n-th byte.
Flag16 StrEqualNoCaseN(const char* a, const char* b, std::size_t n) {
    return NoCaseN(a, b, n) == 0 ? 1 : 0;
}

// Works on copies because StrUpper changes text in place. An empty pattern is found in any text. 0
// also comes back when memory runs out, so it does not prove that the pattern is absent.
Flag16 StrContainsNoCase(const char* text, const char* pattern) {
    std::size_t lt = std::strlen(text), lp = std::strlen(pattern);
    MemHandle ht = nullptr, hp = nullptr;
    char* ct = nullptr;
    char* cp = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(lt + 1), &ht, &ct)) return 0;
    if (!AllocHandle(static_cast<std::uint32_t>(lp + 1), &hp, &cp)) {
        FreeHandle(&ht);
        return 0;
    }
    std::memcpy(ct, text, lt + 1);
    std::memcpy(cp, pattern, lp + 1);
    StrUpper(ct);
    StrUpper(cp);
    Flag16 r = StrFindStr(ct, cp) ? 1 : 0;
    FreeHandle(&ht);
    FreeHandle(&hp);
    return r;
}

char* StrCopyBounded(char* dst, const char* src, std::size_t size) {
    if (!dst || size == 0) return dst;
    std::size_t n = src ? std::strlen(src) : 0;
    if (n > size - 1) {
        n = size - 1;
        // A cut text ends before a double-byte character that does not fit whole.
        if (SysCharsetIsMultiByte()) {
            // With size 6 there is room for 5 bytes. Three two-byte characters take keep to 2 and
            // 4; the third would need 6, so 4 bytes are copied and two zeros follow.
            std::size_t keep = 0;
            while (keep < size - 1) {
                std::size_t step = StrIsLeadByte(src + keep) && src[keep + 1] ? 2 : 1;
                if (keep + step > size - 1) break;
                keep += step;
            }
            n = keep;
        }
    }
    if (n) std::memcpy(dst, src, n);
    std::memset(dst + n, 0, size - n);
    return dst;
}
