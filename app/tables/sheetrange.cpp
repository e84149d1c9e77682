/*
 * Turns worksheet cell text into 0-based numbers and column numbers back into letters.
 * SheetParseCellRange runs ParseCell once or twice over one moving pointer, and what remains after
 * the last cell decides whether the text is accepted. A failure can leave the output partly
 * filled.
 */
#include "tables/sheetrange.h"

#include <cctype>
#include <cstdlib>

namespace {

bool ParseCell(const char*& p, bool sheetPrefixes, std::int32_t* sheet, std::int32_t* column,
               std::int32_t* row) {
    const char* q = p;
    *sheet = -1;
    if (sheetPrefixes && std::isalpha(static_cast<unsigned char>(q[0])) && q[1] == ':') {
        int letter = std::toupper(static_cast<unsigned char>(q[0]));
        if (letter < 'A' || letter > 'C') return false;
        *sheet = letter - 'A';
        q += 2;
    }
    // R1C1 first: "R2C2" also begins like a column letter and a row.
    if ((q[0] == 'R' || q[0] == 'r') && std::isdigit(static_cast<unsigned char>(q[1]))) {
        char* t = nullptr;
        long r = std::strtol(q + 1, &t, 10);
        // Without a C and a digit here the text falls through: "R2" is read as column R, row 2.
        if ((t[0] == 'C' || t[0] == 'c') && std::isdigit(static_cast<unsigned char>(t[1]))) {
            char* u = nullptr;
            long c = std::strtol(t + 1, &u, 10);
            if (r < 1 || r > 1048576 || c < 1 || c > 16384) return false;
            *row = static_cast<std::int32_t>(r - 1);
            *column = static_cast<std::int32_t>(c - 1);
            p = u;
            return true;
        }
    }
    long col = 0;
    int letters = 0;
    while (std::isalpha(static_cast<unsigned char>(*q)) && letters < 3) {
        // Letters count from 1 to 26, so "AB" gives 1 * 26 + 2 = 28, stored as column 27.
        col = col * 26 + (std::toupper(static_cast<unsigned char>(*q)) - 'A' + 1);
        ++q;
        ++letters;
    }
    if (letters == 0 || !std::isdigit(static_cast<unsigned char>(*q))) return false;
    char* end = nullptr;
    long r = std::strtol(q, &end, 10);
    // strtol clamps an overflowing number to the limit of long, which this check also rejects.
    if (r < 1 || r > 1048576 || col > 16384) return false;
    *column = static_cast<std::int32_t>(col - 1);
    *row = static_cast<std::int32_t>(r - 1);
    p = end;
    return true;
}

}  // namespace

void SheetColumnLetters(char* out, int column) {
    char tmp[8];
    int n = 0;
    int c = column;
    do {
        tmp[n++] = static_cast<char>('A' + c % 26);
        // The - 1 lets A lead: 27 gives B, then 27 / 26 - 1 = 0 gives A, reversed below to "AB".
        c = c / 26 - 1;
    } while (c >= 0 && n < 7);
    for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    out[n] = '\0';
}

bool SheetParseCellRange(const char* text, bool sheetPrefixes, SheetCellRange* out) {
    const char* p = text;
    while (*p == ' ') ++p;
    if (!ParseCell(p, sheetPrefixes, &out->firstSheet, &out->firstColumn, &out->firstRow)) return false;
    out->lastColumn = out->firstColumn;
    out->lastRow = out->firstRow;
    out->lastSheet = out->firstSheet;
    if (*p == ':' || (p[0] == '.' && p[1] == '.')) {
        p += *p == ':' ? 1 : 2;
        // The corners are kept as written, not sorted, and "A:B2..C3" leaves lastSheet at -1.
        if (!ParseCell(p, sheetPrefixes, &out->lastSheet, &out->lastColumn, &out->lastRow)) return false;
    }
    while (*p == ' ') ++p;
    return *p == '\0';
}
