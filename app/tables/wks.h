#pragma once
// Lotus worksheet files (.WKS, .WK1 and the multi-sheet .WK3, .WK4) read as
// tables: one range of one sheet, one row a table row.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "tables/tabledriver.h"

// One sheet of a multi-sheet file, offered as a range by its name.
struct WksSheetName {
    char name[40];
    std::int16_t firstRow, firstColumn, lastRow, lastColumn;
    std::uint8_t sheet;
    std::int16_t sheetEntry;
};

// A cell position in file order.
struct WksCellPos {
    std::int32_t sheet = -1, row = -1, column = -1;
};

constexpr int kWksBodySize = 2070;

// The reading state of one open worksheet file.
struct WksSheet {
    FileHandle file = 0;
    char mode = 'r';
    std::int16_t error = 0;
    // The current record; the next record's header is read ahead with its body.
    std::uint16_t type = 0, length = 0;
    std::uint8_t body[kWksBodySize] = {};
    std::uint16_t nextType = 0, nextLength = 0;
    bool haveNext = false;
    std::int32_t nextOffset = 0;  // where the next record's body starts
    WksCellPos previous;          // the cell record read before the current one
    std::uint8_t newer = 0;       // 0 the older format, 1 the newer one
    int charset = 0;              // 45 LICS, or 46 LMBCS with its group
    int lmbcsGroup = 1;
    std::vector<WksSheetName> sheets;
    // Row formats of the newer format: runs of (format, count), a run index per row.
    std::vector<std::uint8_t> runs;
    std::vector<std::int32_t> rowRuns;
    std::uint8_t defaultFormat = 0x7F;
    // The table's range.
    std::int16_t firstColumn = 0, firstRow = 0, lastColumn = -1, lastRow = -1;
    std::uint8_t currentSheet = 0;
    std::int16_t defaultWidth = 9;
    std::int16_t titleRows = 0;
};

// Decoded kinds of a cell value.
enum : char { kWksInteger = 'i', kWksNumber = 'd', kWksLabel = 's', kWksFormula = 'f', kWksString = 'g' };

// Worksheet reading. WksOpen gives null with the error in `error`.
WksSheet* WksOpen(FileHandle file, int access, std::int16_t* error);
void WksClose(WksSheet* sheet);
int WksReadRecord(WksSheet* sheet);
int WksNextCell(WksSheet* sheet);
Flag16 WksSeekCell(WksSheet* sheet, int column, int row);
// The current cell: kind (0 for none), integer, number and text (system set).
Flag16 WksCellValue(WksSheet* sheet, char* kind, std::int32_t* integer, double* number, char* text,
                    int textSize);
// 0 and the range when found, -1 when not.
int WksFindNamedRange(WksSheet* sheet, const char* name, std::int16_t* firstColumn, std::int16_t* firstRow,
                      std::int16_t* lastColumn, std::int16_t* lastRow, std::int16_t* firstSheet,
                      std::int16_t* lastSheet);
void WksColumnName(char* out, int column);
Flag16 ExtendedToDouble(const std::uint8_t* bytes, double* out);
void WksReportError(FileHandle file, const WksSheet* sheet, std::int16_t error);

// The driver's operations.
Flag16 WksOpenStructure(BaseFileRec* file, ColumnDesc** columns);
Flag16 WksCheckStructure(BaseFileRec* file, ColumnDesc* columns);
Flag16 WksDriverOpen(BaseFileRec* file, int access);
Flag16 WksReadRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 WksDriverClose(BaseFileRec* file);
Flag16 WksDriverFree(BaseFileRec* file);
