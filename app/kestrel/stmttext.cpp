// Statement-text builders over one bounded heap buffer.
#include "kestrel/stmttext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "core/utils.h"
#include "kestrel/lexer.h"
#include "kestrel/value.h"
#include "res/msgids.h"

namespace {

// Each buffer keeps its own capacity, so a large buffer's limit never lets an
// ordinary one overflow (and an ordinary one never shrinks a large one).
struct BufferSlot {
    const char* text;
    std::uint32_t limit;
};
constexpr int kSlots = 64;
BufferSlot gBuffers[kSlots];

void Remember(const char* text, std::uint32_t limit) {
    for (BufferSlot& s : gBuffers) {
        if (s.text == text) {
            s.limit = limit;
            return;
        }
    }
    for (BufferSlot& s : gBuffers) {
        if (!s.text) {
            s.text = text;
            s.limit = limit;
            return;
        }
    }
    // All slots used: the oldest entry gives way.
    std::memmove(&gBuffers[0], &gBuffers[1], sizeof(BufferSlot) * (kSlots - 1));
    gBuffers[kSlots - 1] = BufferSlot{text, limit};
}

Flag16 AllocWithLimit(std::uint32_t limit, MemHandle* handle, char** text) {
    *text = nullptr;
    if (!AllocHandle(limit + 1, handle, text)) return 0;
    Remember(*text, limit);
    return 1;
}

}  // namespace

Flag16 StmtTextAlloc(MemHandle* handle, char** text) { return AllocWithLimit(kStmtTextLimit, handle, text); }

Flag16 StmtTextAllocLarge(MemHandle* handle, char** text) {
    return AllocWithLimit(kStmtTextLargeLimit, handle, text);
}

std::uint32_t StmtTextCapacity(const char* text) {
    // Never more than the block holds, whatever an old entry says.
    MemHandle h = const_cast<char*>(text);
    std::uint32_t size = GetHandleSize(&h);
    std::uint32_t held = size ? size - 1 : 0;
    for (const BufferSlot& s : gBuffers)
        if (s.text == text) return s.limit < held ? s.limit : held;
    return held;
}

Flag16 StmtTextAppend(char* text, const char* piece) {
    if (!text || !piece) return 0;
    std::size_t len = std::strlen(text);
    std::size_t add = std::strlen(piece);
    if (len + add >= StmtTextCapacity(text)) {
        ReportError(kSevError, kMsgStatementTooLong);
        return 0;
    }
    std::memcpy(text + len, piece, add + 1);
    return 1;
}

Flag16 StmtTextAppendInt(char* text, int n) {
    char piece[24];
    std::snprintf(piece, sizeof piece, "%d ", n);
    return StmtTextAppend(text, piece);
}

Flag16 StmtTextAppendLong(char* text, long n) {
    char piece[32];
    std::snprintf(piece, sizeof piece, "%ld ", n);
    return StmtTextAppend(text, piece);
}

Flag16 StmtTextAppendNumber(char* text, double x) {
    // The whole number is written: a number cut to a fixed width would read
    // back as another value.
    char piece[40];
    FormatNumber(x, piece, sizeof piece - 1);
    std::strcat(piece, " ");
    return StmtTextAppend(text, piece);
}

Flag16 StmtTextAppendKeyword(char* text, int keywordId) {
    const char* word = KeywordText(keywordId);
    if (!word || !word[0]) return 0;
    char piece[64];
    std::snprintf(piece, sizeof piece, "%s ", word);
    return StmtTextAppend(text, piece);
}

Flag16 StmtTextAppendBlanks(char* text, int count, int flag) {
    if (!flag || count <= 0) return 1;
    char piece[256];
    if (count > 255) count = 255;
    std::memset(piece, ' ', static_cast<std::size_t>(count));
    piece[count] = '\0';
    return StmtTextAppend(text, piece);
}

Flag16 StmtTextAppendOnOff(char* text, int keywordId, int on, int indent, int newLine) {
    const char* word = KeywordText(keywordId);
    if (!word || !word[0]) return 0;
    char piece[320];
    int pad = newLine ? (indent < 0 ? 0 : (indent > 255 ? 255 : indent)) : 0;
    std::snprintf(piece, sizeof piece, "%*s%s %s %s", pad, "", word,
                  on ? KeywordText(kKwOn) : KeywordText(kKwOff), newLine ? "\n" : "");
    return StmtTextAppend(text, piece);
}

Flag16 StmtTextAppendTyped(char* text, const char* valueText, int type) {
    const char* v = valueText ? valueText : "";
    Flag16 ok = 1;
    switch (type) {
    case kValString: {
        // Quotes are doubled so no value can end the string early; a value too
        // long for the quoted form is refused, not cut.
        char quoted[520];
        if (std::strlen(v) > 255) {
            ReportError(kSevError, kMsgStatementTooLong);
            return 0;
        }
        StrQuoteDouble(quoted, v, sizeof quoted);
        ok = StmtTextAppend(text, quoted);
        break;
    }
    case kValDecimal:
    case kValFloat:
        ok = StmtTextAppendNumber(text, std::strtod(v, nullptr));
        break;
    case kValInteger:
    case kValSmallInt:
        ok = StmtTextAppendLong(text, std::strtol(v, nullptr, 10));
        break;
    default:
        break;
    }
    if (!ok) return 0;
    return StmtTextAppend(text, " ");
}

char* StmtTextCutAtLastComma(char* text) {
    if (!text) return nullptr;
    char* comma = std::strrchr(text, ',');
    if (comma) *comma = '\0';
    return comma;
}
