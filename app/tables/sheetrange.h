#pragma once
// Cell references and ranges of worksheet texts, shared by the Lotus and
// Excel drivers: "B2", "R2C2", and two cells joined by ":" or "..".
#include <cstdint>

struct SheetCellRange {
    std::int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    std::int32_t firstSheet = -1, lastSheet = -1;  // -1: no sheet prefix
};

// Column letters of a 0-based column: A to Z, then AA, AB and so on.
void SheetColumnLetters(char* out, int column);
// A cell range; with sheetPrefixes each cell may begin with a sheet letter
// A, B or C and a colon. Rows and columns come back 0-based.
bool SheetParseCellRange(const char* text, bool sheetPrefixes, SheetCellRange* out);
