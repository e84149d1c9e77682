// The token cursor, the scanner and the keyword table.
#include "kestrel/lexer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/keyword_table.h"
#include "kestrel/lexcache.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"

LexerState gLexer = {};

namespace {

// Null means nobody records. While it is set, LexRecording makes ExprCacheFind refuse, because a
// kept expression would jump over tokens the recorder has to see.
void (*gRecorder)(const ValueCell*) = nullptr;
// Moves the cursor in run mode 2, where tokens do not come from text.
void (*gCompiledTokenReader)() = nullptr;

// Folds one byte of a word as the keyword table spells words (ASCII lower
// case); 0 for a byte no keyword holds.
constexpr unsigned char KeywordFold(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + ('a' - 'A'));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') return c;
    return 0;
}

constexpr std::uint32_t kKeywordHashSeed = 2166136261u;
// The constructor and KeywordLookup must both use this step from the same seed; otherwise Search
// would start at the wrong slot and miss words that are in the table.
constexpr std::uint32_t KeywordHashStep(std::uint32_t h, unsigned char folded) {
    return (h ^ folded) * 16777619u;
}

struct SortedKeywords {
    // Words come first, sorted, and punctuation follows them. Both copy loops stop at 700 entries,
    // and the indexes into this array are kept as 16-bit numbers with -1 for none.
    KeywordEntry entries[700];
    int count = 0;
    int words = 0;
    // The entry of each id (-1 for none), so that every keyword token finds its
    // text and statement flag without walking the table.
    std::vector<std::int16_t> byId;
    // Open addressing over the folded words: each slot holds an entry index
    // or -1; a word is folded and hashed once, then compared once.
    std::vector<std::int16_t> slots;
    std::uint32_t slotMask = 0;
    std::size_t longestWord = 0;
    SortedKeywords() {
        int n = 0;
        for (int i = 0; i < kKeywordWordCount && n < 700; ++i) entries[n++] = kKeywordWords[i];
        std::sort(entries, entries + n, [](const KeywordEntry& a, const KeywordEntry& b) {
            return std::strcmp(a.name, b.name) < 0;
        });
        // Only the first `words` entries go into the hash slots. Punctuation is added after the
        // sort and is reached by id alone, through byId.
        words = n;
        for (int i = 0; i < kKeywordPunctuationCount && n < 700; ++i) entries[n++] = kKeywordPunctuation[i];
        count = n;
        int top = 0;
        for (int i = 0; i < count; ++i) top = std::max(top, static_cast<int>(entries[i].id));
        // One place for each id from 0 to the highest: a highest id of 2138 gives 2139 places,
        // most of them -1.
        byId.assign(static_cast<std::size_t>(top) + 1, -1);
        // The first entry of an id wins, as a walk from the start would find it.
        for (int i = count - 1; i >= 0; --i)
            if (entries[i].id >= 0)
                byId[static_cast<std::size_t>(entries[i].id)] = static_cast<std::int16_t>(i);
        // A power of two lets a mask replace the division, and four slots per word keep the table
        // at most a quarter full. For 600 words, 16 doubles until it reaches 4096, the first size
        // not below 2400. The free slots also end every probe loop.
        std::size_t size = 16;
        while (size < static_cast<std::size_t>(words) * 4) size *= 2;
        slots.assign(size, -1);
        slotMask = static_cast<std::uint32_t>(size - 1);
        for (int i = 0; i < words; ++i) {
            const char* name = entries[i].name;
            std::uint32_t h = kKeywordHashSeed;
            std::size_t len = 0;
            // Names are hashed as the table spells them, without folding. A table word with a
            // capital letter would therefore never be found, since lookups hash the folded form.
            for (; name[len]; ++len) h = KeywordHashStep(h, static_cast<unsigned char>(name[len]));
            longestWord = std::max(longestWord, len);
            std::uint32_t at = h & slotMask;
            // A word given twice keeps its first (sorted) entry, as the search did.
            bool seen = false;
            while (slots[at] >= 0 && !seen) {
                seen = std::strcmp(entries[slots[at]].name, name) == 0;
                at = (at + 1) & slotMask;
            }
            if (!seen) slots[at] = static_cast<std::int16_t>(i);
        }
    }
    const KeywordEntry* Find(int id) const {
        // Negative ids, ids past the highest and ids without an entry all give null, so callers
        // may pass any number.
        if (id < 0 || static_cast<std::size_t>(id) >= byId.size() || byId[static_cast<std::size_t>(id)] < 0)
            return nullptr;
        return &entries[byId[static_cast<std::size_t>(id)]];
    }
    // The entry index of the folded word `folded` (length `len`, hash `h`), -1 for none.
    int Search(const char* folded, std::size_t len, std::uint32_t h) const {
        // Probing goes slot by slot from the hash and stops at the first empty one. `folded` has
        // no terminating zero, so `len` bounds the comparison, and the test for the name's own end
        // rejects a longer keyword that merely starts with the word.
        for (std::uint32_t at = h & slotMask; slots[at] >= 0; at = (at + 1) & slotMask) {
            const char* name = entries[slots[at]].name;
            // strncmp stops at the end of a shorter name; memcmp may read past it.
            if (std::strncmp(name, folded, len) == 0 && name[len] == '\0') return slots[at];
        }
        return -1;
    }
};

const SortedKeywords& Keywords() {
    // Built on the first call and then shared, so pointers into it stay good until the program
    // exits.
    static const SortedKeywords table;
    return table;
}

bool IsTypeMark(int c) {
    return c == '$' || c == '@' || c == '%' || c == '!' || c == '&';
}

// Characters that end a word (besides control characters and blank).
struct WordDelimiters {
    bool table[256] = {};
    constexpr WordDelimiters() {
        for (int c = 0; c <= ' '; ++c) table[c] = true;
        table[127] = true;
        // '#' and '_' are not in this list, nor are bytes from 128 up, so they stay inside a word:
        // a#1 is one word, and '#' is a token of its own only where a token starts.
        for (const char* p = "$@%!&\"'()*+,-./:;<=>?[\\]^`{|}"; *p; ++p)
            table[static_cast<unsigned char>(*p)] = true;
    }
};
constexpr WordDelimiters kWordDelimiters{};

bool IsWordDelimiter(unsigned char c) {
    return kWordDelimiters.table[c];
}

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(int c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The token points into gLexer.buffer and owns no text. The next scan overwrites it, so a caller
// that needs the text later must copy it before advancing.
void SetTextToken(int type) {
    gLexer.token.type = static_cast<std::uint8_t>(type);
    gLexer.token.ptr = gLexer.buffer;
    gLexer.token.extra = 0;
    gLexer.cursor = &gLexer.token;
}

}  // namespace

// The first *wordCount entries are the sorted words and the rest up to *count are punctuation.
// Either pointer may be null.
const KeywordEntry* KeywordTable(int* count, int* wordCount) {
    const SortedKeywords& k = Keywords();
    if (count) *count = k.count;
    if (wordCount) *wordCount = k.words;
    return k.entries;
}

void LexSetRecorder(void (*record)(const ValueCell*)) {
    gRecorder = record;
}
void LexSetCompiledReader(void (*next)()) {
    gCompiledTokenReader = next;
}

// The text is not copied: scan points into it, so it must outlive the reading. No token is current
// yet, and the caller has to advance once to get the first.
void LexBeginText(const char* text) {
    gLexer.scan = text;
    gLexer.fileReading = 0;
    gLexer.cursor = nullptr;
    gLexer.keywordIndex = -1;
    LexCacheAttach(text, false);
}

bool LexRecording() {
    return gRecorder != nullptr;
}

// ---------------------------------------------------------------------------
// Scanner

const char* SkipSpaces(const char* text) {
    if (!text) return nullptr;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\f' || *text == '\r') ++text;
    // The end of the text is reported as null, not as a pointer to the terminating zero. Null also
    // passes straight through, so scan can be handed in again after the end.
    return *text ? text : nullptr;
}

int KeywordLookup(const char* text, int* length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const bool multiByte = SysCharsetIsMultiByte() != 0;
    std::size_t n = 0;
    while (p[n] && !IsWordDelimiter(p[n])) {
        // The second byte of a two-byte character can have the value of a delimiter such as a
        // backslash, so both bytes are passed together. The check on p[n + 1] keeps the step from
        // jumping over the terminating zero.
        if (multiByte && StrIsLeadByte(reinterpret_cast<const char*>(p + n)) && p[n + 1])
            n += 2;
        else
            n += 1;
    }
    // A type mark ends the word but belongs to it: total$ stops at n = 5 and becomes the six
    // characters total$. The same holds for '&', so a&b gives the name a& and then b, while a & b
    // gives a concatenation.
    if (IsTypeMark(p[n])) ++n;
    if (length) *length = static_cast<int>(n);
    // Only the buffer is cut for a long word. *length already holds the full n, so scanning
    // resumes after the word and not in its middle.
    std::size_t keep = n < static_cast<std::size_t>(kNameTokenMax) ? n : kNameTokenMax;
    std::memcpy(gLexer.buffer, text, keep);
    gLexer.buffer[keep] = '\0';
    // The kept text is folded and hashed in one pass; a byte that no keyword
    // holds (a type mark, a letter outside ASCII) ends the search at once.
    const SortedKeywords& k = Keywords();
    int index = -1;
    // A word longer than every keyword is a name without any hashing.
    if (keep <= k.longestWord) {
        char folded[kNameTokenMax + 1];
        std::uint32_t h = kKeywordHashSeed;
        std::size_t i = 0;
        for (; i < keep; ++i) {
            unsigned char f = KeywordFold(p[i]);
            if (!f) break;
            folded[i] = static_cast<char>(f);
            h = KeywordHashStep(h, f);
        }
        if (i == keep) index = k.Search(folded, keep, h);
    }
    gLexer.keywordIndex = static_cast<std::int16_t>(index);
    if (index < 0) return kWantName;
    return k.entries[index].id;
}

// Expects text already past blanks and not empty, as SkipSpaces leaves it; a terminating zero
// would read as a stray character of length 1. It moves neither scan nor cursor, but words,
// numbers and strings overwrite gLexer.buffer, so looking ahead with it can destroy the current
// token's text.
int LexScanToken(const char* text, int* length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    unsigned char c = p[0];
    *length = 0;
    if (ChrIsAlpha(c) && c < 128) return KeywordLookup(text, length);
    if (IsDigit(c) || (c == '.' && IsDigit(p[1]))) {
        // Digits, an optional fraction and an optional exponent (decimal only).
        std::size_t n = 0;
        while (IsDigit(p[n])) ++n;
        if (p[n] == '.') {
            ++n;
            while (IsDigit(p[n])) ++n;
        }
        if (p[n] == 'e' || p[n] == 'E') {
            std::size_t e = n + 1;
            if (p[e] == '+' || p[e] == '-') ++e;
            // The exponent counts only when a digit follows. 1.5e-3 is one number of six
            // characters, while 2e+x gives the number 2 and leaves e to be read as a word.
            if (IsDigit(p[e])) {
                while (IsDigit(p[e])) ++e;
                n = e;
            }
        }
        std::size_t keep = n < static_cast<std::size_t>(kTokenBufferSize - 1) ? n : kTokenBufferSize - 1;
        std::memcpy(gLexer.buffer, text, keep);
        gLexer.buffer[keep] = '\0';
        *length = static_cast<int>(n);
        return kWantNumber;
    }
    // Without a hex digit after the H, the '&' falls through to the switch below and is a
    // concatenation.
    if (c == '&' && (p[1] == 'H' || p[1] == 'h') && IsHexDigit(p[2])) {
        std::size_t n = 2;
        unsigned long value = 0;
        while (IsHexDigit(p[n])) {
            int d = IsDigit(p[n]) ? p[n] - '0' : (ChrLower(p[n]) - 'a' + 10);
            // Only the low 32 bits are kept, so extra leading digits drop out instead of
            // overflowing.
            value = (value * 16 + static_cast<unsigned long>(d)) & 0xFFFFFFFFul;
            ++n;
        }
        // The value is written back as signed decimal text, so later code parses it like any other
        // number: &H1F becomes 31 and &HFFFFFFFF becomes -1.
        std::snprintf(gLexer.buffer, kTokenBufferSize, "%ld",
                      static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value))));
        *length = static_cast<int>(n);
        return kWantNumber;
    }
    if (c == '"') {
        std::size_t in = 1, out = 0;
        bool closed = false;
        const std::size_t limit = kTokenBufferSize - 1;
        // Only a multi-byte character set has lead bytes.
        const bool multiByte = SysCharsetIsMultiByte() != 0;
        while (p[in]) {
            if (p[in] == '"') {
                // A doubled quote stands for one quote in the text: "a""b" takes six characters of
                // input and leaves a"b in the buffer. StringCloses in lexcache.cpp follows the
                // same rule, so the two must change together.
                if (p[in + 1] == '"') {
                    if (out >= limit) break;
                    gLexer.buffer[out++] = '"';
                    in += 2;
                    continue;
                }
                closed = true;
                ++in;
                break;
            }
            if (!multiByte) {
                // The characters up to the next quote at once, as far as the buffer holds them.
                std::size_t run = 1;
                while (p[in + run] && p[in + run] != '"') ++run;
                const bool fits = out + run <= limit;
                // out never exceeds limit, so this cannot go below zero. The part that fits is
                // copied and the loop is left with closed still false, which sends a string too
                // long for the buffer down the same path as an open one.
                if (!fits) run = limit - out;
                std::memcpy(gLexer.buffer + out, p + in, run);
                out += run;
                in += run;
                if (!fits) break;
                continue;
            }
            bool lead = multiByte && StrIsLeadByte(reinterpret_cast<const char*>(p + in)) && p[in + 1];
            std::size_t w = lead ? 2 : 1;
            // Stopping before a character that does not fit whole keeps half of a two-byte
            // character out of the buffer.
            if (out + w > limit) break;
            std::memcpy(gLexer.buffer + out, p + in, w);
            out += w;
            in += w;
        }
        gLexer.buffer[out] = '\0';
        if (!closed) {
            // The error goes out at once, yet a string token with the text read so far is still
            // returned, and *length covers just the input consumed.
            ReportError(kSevError, kMsgStringNotClosed, gLexer.buffer, nullptr);
            ErrFlush(1);
        }
        *length = static_cast<int>(in);
        return kWantString;
    }
    switch (c) {
        case '#':
            *length = 1;
            return kKwHash;
        case '&':
            *length = 1;
            return kKwConcat;
        case '(':
            *length = 1;
            return kKwLParen;
        case ')':
            *length = 1;
            return kKwRParen;
        case '*':
            *length = 1;
            return kKwTimes;
        case '+':
            *length = 1;
            return kKwPlus;
        case ',':
            *length = 1;
            return kKwComma;
        case '-':
            *length = 1;
            return kKwMinus;
        case '.':
            *length = 1;
            return kKwDot;
        case '/':
            *length = 1;
            return kKwDivide;
        case ':':
            *length = 1;
            return kKwColon;
        case ';':
            *length = 1;
            return kKwSemicolon;
        case '=':
            *length = 1;
            return kKwEq;
        case '?':
            *length = 1;
            return kKwQuestion;
        case '[':
            *length = 1;
            return kKwLBracket;
        case '\\':
            *length = 1;
            return kKwIntDiv;
        case ']':
            *length = 1;
            return kKwRBracket;
        case '^':
            *length = 1;
            return kKwPower;
        case '{':
            *length = 1;
            return kKwLBrace;
        case '}':
            *length = 1;
            return kKwRBrace;
        // Only the quote mark is consumed. Skipping the rest of the comment is left to the caller,
        // as LexAhead does by searching for the line end.
        case '\'':
            *length = 1;
            return kKwComment;
        // The length is set for the two-character operators first and put back to 1 when neither
        // matches.
        case '<':
            *length = 2;
            if (p[1] == '>') return kKwNe;
            if (p[1] == '=') return kKwLe;
            *length = 1;
            return kKwLt;
        case '>':
            *length = 2;
            if (p[1] == '=') return kKwGe;
            *length = 1;
            return kKwGt;
        default:
            break;
    }
    // Byte 26 ends the reading like the end of the text: the result is -1 and the length stays 0.
    if (c == 26) return -1;
    // A character that starts no token still becomes one, with length 1, so the scan moves on and
    // the parser can report it.
    if (c <= ' ' || c == 127 || c == '$' || c == '@' || c == '%' || c == '!' || c == '`' || c == '|') {
        *length = 1;
        return kKwStrayChar;
    }
    // Every delimiter was handled above, so the word found here has at least one character and the
    // scan cannot stand still.
    return KeywordLookup(text, length);
}

// ---------------------------------------------------------------------------
// Cursor

Flag16 HaveToken() {
    return gLexer.cursor ? 1 : 0;
}
ValueCell* CurrentToken() {
    return gLexer.cursor;
}

KeywordId CurrentKeyword() {
    // 0 serves as "not a keyword", so strings, names and numbers never match an id.
    if (!gLexer.cursor || gLexer.cursor->type != kValKeyword) return 0;
    return static_cast<KeywordId>(gLexer.cursor->keyword);
}

void AdvanceToken() {
    // The recorder must run before the move, because the text scanner reuses the single
    // gLexer.token for the next token.
    if (gRecorder && gLexer.cursor) gRecorder(gLexer.cursor);
    if (GetRunMode() == 2) {
        if (gCompiledTokenReader)
            gCompiledTokenReader();
        else
            gLexer.cursor = nullptr;
        return;
    }
    NextTextToken();
}

const char* KeywordText(int id) {
    const KeywordEntry* e = Keywords().Find(id);
    // An unknown id gives an empty text and not null, so callers can test the first character
    // directly.
    return e ? e->name : "";
}

Flag16 KeywordFlag(const ValueCell* token) {
    if (!token || token->type != kValKeyword || token->keyword == 0) return 0;
    const KeywordEntry* e = Keywords().Find(token->keyword);
    return e && e->statementFlag ? 1 : 0;
}

// Whether the text at p, right after a name, goes on as an assignment: "=",
// or an element's index in parentheses and then "=". Read by characters, so
// the token buffer (the current token's text) stays as it is.
static bool LexAssignmentFollows(const char* p) {
    // Line ends count as blanks here, so an "=" on the following line of the text still makes an
    // assignment.
    p = SkipSpaces(p);
    if (p && *p == '(') {
        // Depth finds the parenthesis that closes the index: in a(b(1), 2) = 3 it goes 1, 2, 1, 0
        // and stops at the last one. Parentheses inside string literals are jumped over and do not
        // count.
        int depth = 0;
        for (; *p; ++p) {
            if (*p == '"') {
                const char* close = std::strchr(p + 1, '"');
                if (!close) return false;
                p = close;  // a doubled quote reads as two literals: the same skip
            } else if (*p == '\'' || *p == '\n') {
                return false;
            } else if (*p == '(') {
                ++depth;
            } else if (*p == ')' && --depth == 0) {
                break;
            }
        }
        if (!*p) return false;
        p = SkipSpaces(p + 1);
    }
    if (!p || *p != '=') return false;
    int length = 0;
    return LexScanToken(p, &length) == kKwEq;
}

Flag16 LexAssignmentAhead() {
    const ValueCell* t = gLexer.cursor;
    if (!t || (t->type != kValNameLit && t->type != kValName)) return 0;
    // A compiled program marks its statement ends; only text is read ahead.
    if (GetRunMode() != kRunText || !gLexer.scan) return 0;
    // scan stands just behind the current token, which is where the "=" or the index would begin.
    return LexAssignmentFollows(gLexer.scan) ? 1 : 0;
}

Flag16 StatementEndsHere() {
    const ValueCell* t = gLexer.cursor;
    if (!t) return 1;
    // A keyword ends the statement by its flag or as the end mark; a name does so only when it
    // starts an assignment. In Print x y = 2 the statement ends at y.
    if (t->type == kValKeyword) return KeywordFlag(t) || t->keyword == kKwEndOfStatement ? 1 : 0;
    return LexAssignmentAhead();
}

// A successful test can change the token. Asking for a string turns a name into one, and asking
// for a name or string turns a keyword into text, after which a test for the earlier kind fails.
// Callers must therefore test for specific keywords first, then names, and strings last.
Flag16 TestKeyword(int what) {
    ValueCell* t = gLexer.cursor;
    if (!t) return 0;
    switch (t->type) {
        case kValStringLit:
            return what == kWantString ? 1 : 0;
        case kValDecimal:
        case kValInteger:
        case kValSmallInt:
        case kValFloat:
            return what == kWantNumber ? 1 : 0;
        case kValName:
        case kValNameLit:
            if (what == kWantName) return 1;
            if (what == kWantString) {
                t->type = t->type == kValName ? kValString : kValStringLit;
                if (t->type == kValString) t->extra = -1;
                return 1;
            }
            return 0;
        case kValKeyword: {
            if (t->keyword == what) return 1;
            if (what != kWantName && what != kWantString) return 0;
            // In run mode 2 a keyword stays a keyword and is never turned into text.
            if (GetRunMode() == 2) return 0;
            const char* word = KeywordText(t->keyword);
            // Punctuation has no letter at its start and so cannot stand in for a name.
            if (!ChrIsAlpha(static_cast<unsigned char>(word[0]))) return 0;
            // With the guard on, a statement word is not taken as a name, so a clause cannot
            // swallow the start of the next statement.
            if (gLexer.statementGuard && KeywordFlag(t)) return 0;
            // The word itself, as the text the caller asked for. The buffer
            // still holds the scanned word unless a later scan replaced it.
            if (!StrEqualNoCase(gLexer.buffer, word))
                StrCopyBounded(gLexer.buffer, word, sizeof gLexer.buffer);
            SetTextToken(what == kWantName ? kValNameLit : kValStringLit);
            return 1;
        }
        default:
            return 0;
    }
}

void CurrentTokenText(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    if (HaveToken()) TokenText(CurrentToken(), buffer, size);
}

Flag16 ReportSyntaxHere() {
    char word[64];
    CurrentTokenText(word, sizeof word);
    ReportError(kSevError, kMsgSyntax, word);
    return 0;
}

void TokenText(const ValueCell* token, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    if (!token) return;
    if (token->type == kValKeyword) {
        // The keyword table's spelling is not used for a stray character; a message text describes
        // it instead.
        if (token->keyword == kKwStrayChar)
            StrCopyBounded(buffer, LoadResString(kMsgWordUnknownCharacter), size);
        else
            StrCopyBounded(buffer, KeywordText(token->keyword), size);
        return;
    }
    ValueToPlainText(token, buffer, size, -1);
}

void ReportExpected(int what) {
    char found[256];
    TokenText(gLexer.cursor, found, sizeof found);
    // At the end of the statement there is no token to name.
    if (!gLexer.cursor || !found[0]) StrCopyBounded(found, LoadResString(kMsgWordEndOfLine), sizeof found);
    const char* expected = nullptr;
    char expectedBuf[256];
    if (what == kWantName)
        expected = LoadResString(kMsgWordName);
    else if (what == kWantString)
        expected = LoadResString(kMsgWordString);
    else if (what == kWantNumber)
        expected = LoadResString(kMsgWordNumber);
    else {
        expected = KeywordText(what);
        // An id without a spelling has nothing to show, so the message names the end of the line.
        if (!expected[0]) expected = LoadResString(kMsgWordEndOfLine);
    }
    StrCopyBounded(expectedBuf, expected, sizeof expectedBuf);
    ReportError(kSevError, kMsgExpected, found, expectedBuf);
    // Skipping comes last, since it moves the cursor off the token that the message names.
    SkipStatement();
}

// Steps past the token on success, which suits punctuation and fixed words. Where the token's text
// or value is still needed, RequireKeyword makes the same test and stays on it.
Flag16 ExpectKeyword(int what) {
    if (TestKeyword(what)) {
        AdvanceToken();
        return 1;
    }
    ReportExpected(what);
    return 0;
}

Flag16 RequireKeyword(int what) {
    if (TestKeyword(what)) return 1;
    ReportExpected(what);
    return 0;
}

void SkipStatement() {
    while (gLexer.cursor) {
        if (gLexer.cursor->type == kValKeyword) {
            // The statement word itself is left as the current token, so the next statement can
            // start from it. If the cursor already stands on one, nothing is skipped.
            if (KeywordFlag(gLexer.cursor)) return;
            if (GetRunMode() == 2 && gLexer.cursor->keyword == kKwEndOfStatement) return;
        }
        AdvanceToken();
    }
}

// ---------------------------------------------------------------------------
// Identifiers

Flag16 HandlerNameIndex(const char* name, int* index) {
    if (!name) return 0;
    for (int i = 0; i <= 12; ++i) {
        // The names lie in two runs of message ids: 0 to 9 count from kMsgHandlerMain and 10 to 12
        // from kMsgHandlerSaveClose, so index 11 reads kMsgHandlerSaveClose + 1. Each run must
        // stay consecutive. Without a match *index is left as it was.
        int id = i <= 9 ? kMsgHandlerMain + i : kMsgHandlerSaveClose + (i - 10);
        if (StrEqualNoCase(name, LoadResString(id))) {
            if (index) *index = i;
            return 1;
        }
    }
    return 0;
}

NamedListNode* ListFindByName(const char* name, NamedListNode* list) {
    // Case is ignored and the first match wins, so a node nearer the head hides a later one of the
    // same name. An empty list gives null.
    for (NamedListNode* n = list; n; n = n->next)
        if (StrEqualNoCase(n->name, name)) return n;
    return nullptr;
}
