// Identifiers of the statement language: names of tables, columns and
// variables, which the core, the tables and the interpreter all check.
#include "core/identifier.h"

#include <cstring>

#include "core/strings.h"

namespace {
bool IsTypeMark(int c) {
    return c == '$' || c == '@' || c == '%' || c == '!' || c == '&';
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
}  // namespace

Flag16 IsValidIdentifier(const char* text) {
    if (!text || !text[0]) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (IsDigit(p[0]) || p[0] == '#') return 0;
    for (std::size_t i = 0; p[i]; ++i) {
        if (StrIsLeadByte(reinterpret_cast<const char*>(p + i)) && p[i + 1]) {
            ++i;
            continue;
        }
        unsigned char c = p[i];
        if (ChrIsAlnum(c) || c == '#' || c == '_' || c == '~') continue;
        if (IsTypeMark(c) && p[i + 1] == '\0') continue;
        return 0;
    }
    return 1;
}

void MakeValidIdentifier(char* text) {
    if (!text) return;
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    for (std::size_t i = 0; p[i]; ++i) {
        if (StrIsLeadByte(reinterpret_cast<const char*>(p + i)) && p[i + 1]) {
            ++i;
            continue;
        }
        unsigned char c = p[i];
        if (ChrIsAlnum(c) || c == '#' || c == '_' || c == '~') continue;
        if (IsTypeMark(c) && p[i + 1] == '\0' && i > 0) continue;
        p[i] = '_';
    }
    if (IsDigit(p[0]) || p[0] == '#' || IsTypeMark(p[0])) {
        // The mark goes in front and the name stays within 31 characters:
        // a full name of a 32-byte field loses its last one.
        std::size_t n = std::strlen(text);
        if (n > 30) n = 30;
        std::memmove(text + 1, text, n);
        text[0] = '_';
        text[n + 1] = '\0';
    }
}
