// LIKE pattern matching for the operator and the "Like" built-in.
#include "kestrel_lib/like.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/collate.h"
#include "core/errors.h"
#include "core/strings.h"
#include "kestrel/value.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "res/msgids.h"

namespace {

enum TokKind : std::uint8_t { kTokEnd, kTokAny, kTokOne, kTokLiteral };

struct Tok {
    TokKind kind;
    unsigned char c1, c2;  // c2 nonzero only for a double-byte character
};

// One character of text at p: its bytes and the next position.
const char* CharAt(const char* p, unsigned char* c1, unsigned char* c2) {
    *c1 = static_cast<unsigned char>(p[0]);
    *c2 = 0;
    const char* next = StrNextChar(p);
    if (next - p >= 2) *c2 = static_cast<unsigned char>(p[1]);
    return next;
}

// Decodes the whole pattern first, so a bad escape is reported whatever the
// text is.
Flag16 Tokenize(const char* pattern, const char* escape, const unsigned char* table, std::vector<Tok>* out) {
    auto map = [table](unsigned char c1, unsigned char c2) { return (table && c2 == 0) ? table[c1] : c1; };
    unsigned char e1 = 0, e2 = 0;
    bool hasEscape = escape && *escape;
    if (hasEscape) CharAt(escape, &e1, &e2);
    const char* p = pattern;
    while (*p) {
        unsigned char c1, c2;
        const char* next = CharAt(p, &c1, &c2);
        if (hasEscape && c1 == e1 && c2 == e2) {
            if (!*next) {
                ReportError(kSevError, kMsgLikeBadEscape, pattern);
                return 0;
            }
            unsigned char d1, d2;
            const char* after = CharAt(next, &d1, &d2);
            bool ok = (d2 == 0 && (d1 == '%' || d1 == '_')) || (d1 == e1 && d2 == e2);
            if (!ok) {
                ReportError(kSevError, kMsgLikeBadEscape, pattern);
                return 0;
            }
            out->push_back({kTokLiteral, map(d1, d2), d2});
            p = after;
            continue;
        }
        if (c2 == 0 && c1 == '%')
            out->push_back({kTokAny, 0, 0});
        else if (c2 == 0 && c1 == '_')
            out->push_back({kTokOne, 0, 0});
        else
            out->push_back({kTokLiteral, map(c1, c2), c2});
        p = next;
    }
    out->push_back({kTokEnd, 0, 0});
    return 1;
}

bool Match(const char* text, const std::vector<Tok>& toks, const unsigned char* table) {
    const char* t = text;
    std::size_t p = 0;
    std::size_t starP = 0;
    const char* starT = nullptr;  // null: no '%' seen yet
    for (;;) {
        const Tok& tok = toks[p];
        if (tok.kind == kTokAny) {
            while (toks[p].kind == kTokAny) ++p;
            if (toks[p].kind == kTokEnd) return true;
            starP = p;
            starT = t;
            continue;
        }
        bool stepOk = false;
        if (tok.kind == kTokEnd) {
            if (!*t) return true;
        } else if (*t) {
            unsigned char c1, c2;
            const char* next = CharAt(t, &c1, &c2);
            if (table && c2 == 0) c1 = table[c1];
            if (tok.kind == kTokOne || (tok.c1 == c1 && tok.c2 == c2)) {
                t = next;
                ++p;
                stepOk = true;
            }
        } else {
            // The text is used up and the pattern still wants a character:
            // giving the last '%' more text cannot help.
            return false;
        }
        if (stepOk) continue;
        // Let the last '%' take one more character and retry after it.
        if (!starT || !*starT) return false;
        starT = StrNextChar(starT);
        t = starT;
        p = starP;
    }
}

}  // namespace

namespace {

// Wildcards and the escape are recognised in the pattern as written; only
// the characters compared go through the table.
Flag16 LikeMatchMapped(const char* text, const char* pattern, const char* escape, const unsigned char* table,
                       bool* matched) {
    *matched = false;
    std::vector<Tok> toks;
    toks.reserve(std::strlen(pattern) + 1);
    if (!Tokenize(pattern, escape, table, &toks)) return 0;
    *matched = Match(text, toks, table);
    return 1;
}

}  // namespace

Flag16 LikeMatch(const char* text, const char* pattern, const char* escape, bool* matched) {
    return LikeMatchMapped(text, pattern, escape, nullptr, matched);
}

namespace {

// The session's sort table; without one, case is folded.
const unsigned char* SortTable() {
    static unsigned char upper[256];
    const unsigned char* table = NormTableMain();
    if (table) return table;
    for (int c = 0; c < 256; ++c) upper[c] = static_cast<unsigned char>(ChrUpper(c));
    return upper;
}

}  // namespace

Flag16 LikeMatchEscape(const ValueCell* text, const ValueCell* pattern, const ValueCell* escape,
                       ValueCell* result) {
    const char* e = nullptr;
    if (escape && ValueIsStringFamily(escape->type)) ValueStringPtr(escape, &e);
    if (!e) e = "";
    if (StrCharCount(e) >= 2) {
        ReportError(kSevError, kMsgLikeEscapeTooLong, e);
        FnSetLogical(result, false);
        return 0;
    }
    const char* t = nullptr;
    const char* p = nullptr;
    if (!text || !pattern || !ValueIsStringFamily(text->type) || !ValueIsStringFamily(pattern->type) ||
        !ValueStringPtr(text, &t) || !ValueStringPtr(pattern, &p) || !t || !p) {
        ReportError(kSevError, kMsgNotComparable);
        FnSetLogical(result, false);
        return 0;
    }
    // The result cell may be one of the inputs: match on copies.
    std::string tt(t), pp(p), ee(e);
    bool matched = false;
    Flag16 ok = LikeMatchMapped(tt.c_str(), pp.c_str(), ee.c_str(), SortTable(), &matched);
    FnSetLogical(result, ok && matched);
    return ok;
}

Flag16 BiLike(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const char *text = nullptr, *pattern = nullptr, *escape = nullptr;
    if (!FnArgText(call, 1, &text) || !FnArgText(call, 2, &pattern) || !FnArgText(call, 3, &escape)) return 0;
    if (StrCharCount(escape) >= 2) {
        ReportError(kSevError, kMsgLikeEscapeTooLong, escape);
        return 0;
    }
    bool matched = false;
    if (!LikeMatch(text, pattern, escape, &matched)) return 0;
    return FnSetLogical(call.Result(), matched);
}
