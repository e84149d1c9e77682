// The GML library's character sets and text operations.
#include "gmlbridge/base/utiltext.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/basics.h"
#include "core/charset.h"
#include "core/collate.h"
#include "core/strings.h"
#include "gmlbridge/base/errorlist.h"
#include "res/lexids.h"

namespace {
// Turned on before the sort table is read, and off again when no table loads or UtilCharsetTerm
// runs.
bool gCharsetReady = false;

// Callback through which NormTableLoadFrom reads its texts. The caller's size leaves out the
// terminator, so the bound passed on is one larger; 0 tells that there is no source or no such
// text.
Flag16 LexibankText(MessageId id, char* buffer, int size) {
    cResourceDLL* source = UtilGetTextSource();
    char text[256];
    if (!source || !source->Load(static_cast<unsigned>(id), text)) return 0;
    StrCopyBounded(buffer, text, static_cast<std::size_t>(size) + 1);
    return 1;
}

struct CodePageOf {
    int code;
    int page;
};
// Searched from the top by UtilCodePageOfCharset. Pages 0 and 1, for codes 0 and 34, are markers
// for the system's own pages, not page numbers.
const CodePageOf kCodePages[] = {
    {0, 0},    {10, 1252}, {11, 1250}, {12, 1256}, {13, 1251}, {14, 1253}, {15, 1255}, {16, 1254},
    {17, 950}, {18, 936},  {19, 932},  {20, 949},  {34, 1},    {54, 874},  {55, 1257}, {56, 1258},
};

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(const char16_t* wide, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t c = wide[i];
        // A high half joins the low half behind it: D83D DE00 gives 0x3D << 10 = 0xF400, plus
        // 0x200, plus 0x10000, which is U+1F600. The test on i + 1 keeps a high half at the very
        // end from reading past the text.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        CsPutUtf8(c, &out);
    }
    return out;
}

// UTF-8 to UTF-16; a broken sequence becomes U+FFFD.
std::u16string Utf8ToWide(const std::string& text) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t cp;
        // The loop moves on by what CsUtf8Step reports, so it relies on at least one byte being
        // used up per step.
        i += static_cast<std::size_t>(CsUtf8Step(p + i, text.size() - i, &cp));
        // No surrogate pair can express a value above 0x10FFFF, so it is replaced before the split
        // below.
        if (cp > 0x10FFFF) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // The reverse of the joining in WideToUtf8: U+1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Whether this system converts the set: it has a table or an iconv name.
bool SetConvertible(int code) {
    // The range is checked before the code reaches the core's lookups. Code 0 is refused here
    // although the page table has a row for it.
    if (code <= 0 || code >= kCharsetCount || UtilCodePageOfCharset(code) < 0) return false;
    std::uint16_t table[256];
    return CsIconvName(code) != nullptr || CsUnicodeTable(code, table);
}
}  // namespace

// ---- Character sets ----

bool UtilCharsetInit() {
    CharsetCode set = CsSettingCharset();
    char text[256];
    cResourceDLL* source = UtilGetTextSource();
    if (source && source->Load(kLexCharsetOverride, text)) {
        char* end = nullptr;
        long n = std::strtol(text, &end, 10);
        // The whole text must be a number from 10 to 20. "12" replaces the set; "12x" leaves end
        // on the x and "9" is out of range, so both keep the setting's set.
        if (end != text && *end == 0 && n >= 10 && n <= 20) set = static_cast<CharsetCode>(n);
    }
    // The Japanese conversions keep a text's length: they work in place.
    CsInitSystem(set, 1);
    gCharsetReady = true;
    // The sort table follows the set chosen above: set 12 starts at kLexSortTableAny + 1200. The
    // general table is the second choice.
    const unsigned char* table = NormTableLoadFrom(kLexSortTableAny + 100 * set, LexibankText);
    if (!table) table = NormTableLoadFrom(kLexSortTableAny, LexibankText);
    if (!table) {
        gCharsetReady = false;
        return false;
    }
    return true;
}

void UtilCharsetTerm() {
    NormTablesFree();
    gCharsetReady = false;
}

bool UtilCharsetReady() {
    return gCharsetReady;
}

// Gives a set code such as 10, not a Windows page such as 1252; UtilCodePageOfCharset leads from
// one to the other.
int UtilGetCodePage() {
    return SysCharset();
}

int UtilGetOemCharset() {
    return CsOemCharset();
}

bool UtilCharsetIsMultiByte(int code) {
    return CharsetIsMultiByte(code) != 0;
}

int UtilCodePageOfCharset(int code) {
    for (const CodePageOf& c : kCodePages)
        if (c.code == code) return c.page;
    return -1;
}

char* UtilStrCopyN(char* out, const char* text, std::size_t size) {
    return StrCopyBounded(out, text, size);
}

std::size_t UtilTrimTrailingSpace(char* text) {
    if (!text) return 0;
    StrTrimRight(text);
    return std::strlen(text);
}

// True means equal, the opposite sense of strcmp's 0.
bool UtilStrCompareBytes(const char* a, const char* b) {
    return StrEqual(a, b) != 0;
}

int UtilCharUpper(int ch) {
    return ChrUpper(ch);
}

void UtilStrMapBytes(char* text, const unsigned char* table) {
    StrMapBytes(text, table);
}

// Null counts as an empty text, so null and "" are passed on as the same.
int UtilStrCollate(const char* a, const char* b) {
    return StrCompareMapped(a ? a : "", b ? b : "");
}

// Converts in place. The target comes first here but the source comes first in CsConvert, so the
// two codes change places.
bool UtilConvertCharset(int targetCode, int sourceCode, char* text) {
    return CsConvert(text, sourceCode, targetCode) != 0;
}

const char* UtilNextChar(const char* p) {
    return StrNextChar(p);
}

const char* UtilPrevChar(const char* start, const char* p) {
    return StrPrevChar(start, p);
}

bool UtilIsLeadByte(const char* p) {
    return StrIsLeadByte(p) != 0;
}

std::size_t UtilStrSpanNotIn(const char* text, const char* set) {
    return StrSpanNotIn(text, set);
}

int UtilStrFindLastOf(const char* text, const char* set) {
    return StrFindLastOf(text, set);
}

// A null is unequal to everything, even to another null.
bool UtilStrEqualNoCase(const char* a, const char* b) {
    return a && b && strcasecmp(a, b) == 0;
}

bool UtilStrEqualNoCaseN(const char* a, const char* b, std::size_t n) {
    return a && b && strncasecmp(a, b, n) == 0;
}

const char* UtilStrFindChar(const char* text, int ch, std::size_t n) {
    if (!text) return nullptr;
    // Stepping by whole characters keeps the second byte of a double-byte character from matching.
    // In Japanese text such a byte can be 0x5C, the backslash. A search for 0 gives null, as the
    // loop stops at the terminator.
    for (const char* p = text; *p && static_cast<std::size_t>(p - text) < n; p = StrNextChar(p)) {
        if (!StrIsLeadByte(p) && static_cast<unsigned char>(*p) == static_cast<unsigned char>(ch)) return p;
    }
    return nullptr;
}

bool UtilStrCopyConvert(const char* source, std::size_t length, int sourceCode, char* out, std::size_t size) {
    if (!source || !*source || size == 0 || !out) return false;
    // Equality is refused too, because the terminator needs a byte: a length of 10 needs a size of
    // at least 11.
    if (length >= size) {
        std::memcpy(out, source, size);
        return false;
    }
    std::memcpy(out, source, length);
    out[length] = '\0';
    // True tells that the text fitted; the conversion's own result is not passed on.
    UtilConvertCharset(UtilGetCodePage(), sourceCode, out);
    return true;
}

bool UtilStrCopyConvert2(const char* source, char* out, int targetCode, std::size_t size,
                         bool allowExactFit) {
    if (!source || !out || size == 0) return false;
    std::size_t n = std::strlen(source);
    // With size 10, nine bytes and their terminator fit; ten bytes go on to the exact-fit case
    // below.
    if (n < size) {
        std::memcpy(out, source, n + 1);
        UtilConvertCharset(targetCode, UtilGetCodePage(), out);
        return true;
    }
    std::memcpy(out, source, size);
    if (n != size || !allowExactFit) return false;
    // Converted over its length: through a terminated copy.
    std::string copy(source, size);
    UtilConvertCharset(targetCode, UtilGetCodePage(), copy.data());
    std::memcpy(out, copy.data(), std::strlen(copy.c_str()) < size ? std::strlen(copy.c_str()) : size);
    return true;
}

int UtilWideToMultiByte(const char16_t* wide, int wideLength, char* out, int code, std::size_t size) {
    if (!wide || !out || size == 0 || wideLength < 0) return 0;
    // A length of 0 means that the text ends at its own terminator, which is then written and
    // counted: u"ab" gives 3 with length 0 but 2 with length 2.
    const bool terminated = wideLength == 0;
    std::size_t length = static_cast<std::size_t>(wideLength);
    if (terminated)
        while (wide[length]) ++length;
    // A set this system cannot convert: the library's own set instead.
    int set = SetConvertible(code) ? code : UtilGetCodePage();
    std::string text = CsTextFromUtf8(WideToUtf8(wide, length).c_str(), -1, set, nullptr);
    if (text.size() + (terminated ? 1 : 0) > size) return 0;
    std::memcpy(out, text.data(), text.size());
    std::size_t n = text.size();
    if (terminated) {
        out[n++] = '\0';
    } else if (n < size) {
        // A text of given length gets a terminator if there is room, but it is left out of the
        // count.
        out[n] = '\0';
    }
    return static_cast<int>(n);
}

int UtilWideToAnsi(const char16_t* wide, int wideLength, char* out, int code, std::size_t size) {
    return UtilWideToMultiByte(wide, wideLength, out, code, size);
}

int UtilMultiByteToWide(const char* text, int length, int code, char16_t* out, std::size_t size,
                        bool noTerminator) {
    if (!text || !out || size == 0) return 0;
    // Here a negative length asks for strlen, unlike UtilWideToMultiByte, where 0 does; 0 here is
    // an empty text.
    std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    // Worked on as a copy, since the conversion below writes in place and the caller's text is
    // const.
    std::string source(text, n);
    int set = code;
    if (!SetConvertible(code)) {
        // Through the library's set: its conversion from the other set first.
        if (n > size) return 0;
        UtilConvertCharset(UtilGetCodePage(), code, source.data());
        // The conversion can change the length, so the end is found again.
        source.resize(std::strlen(source.c_str()));
        set = UtilGetCodePage();
    }
    std::u16string wide =
        Utf8ToWide(CsTextToUtf8(source.data(), static_cast<std::ptrdiff_t>(source.size()), set));
    if (wide.size() > size) return 0;
    std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
    // The terminator is not counted and is left out when the text fills out exactly, so callers
    // must go by the returned count.
    if (!noTerminator && wide.size() < size) out[wide.size()] = u'\0';
    return wide.empty() && n ? 0 : static_cast<int>(wide.size());
}

int UtilAnsiToWide(const char* text, char16_t* out, std::size_t size, bool noTerminator) {
    return UtilMultiByteToWide(text, -1, UtilGetCodePage(), out, size, noTerminator);
}
