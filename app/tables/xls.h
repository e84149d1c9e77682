#pragma once
// Excel workbooks (BIFF2 to BIFF4 sheets, BIFF5 and BIFF8 workbooks in a
// structured-storage file) read as tables: one range of one worksheet.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "tables/tabledriver.h"

struct XlsName {
    std::string name;
    std::string formula;
    int kind = 0;  // 0 not yet evaluated, 1 one cell, 2 an area, -1 invalid
    int sheet = 0;
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    int ordinal = 0;  // the count of defined-name records up to this one
    bool sheetEntry = false;
};

struct XlsSheetEntry {
    std::string name;
    int number = 0;           // from 1, in the order of the sheet records
    std::int64_t offset = 0;  // of its beginning-of-file record in the stream
};

constexpr int kXlsBodySize = 8228;

struct XlsSheet {
    FileHandle file = 0;
    std::int16_t error = 0;
    std::uint16_t type = 0, length = 0;
    std::vector<std::uint8_t> body = std::vector<std::uint8_t>(kXlsBodySize);
    std::uint16_t nextType = 0, nextLength = 0;
    bool haveNext = false;
    std::int64_t nextOffset = 0;
    std::int64_t streamLength = 0;  // of the workbook stream; no record starts past it
    std::int32_t previousRow = -1, previousColumn = -1;
    int biff = 0;  // 2, 3, 4, 5 or 8
    int charset = 0;
    bool date1904 = false;
    bool r1c1 = false;
    std::vector<std::uint8_t> numberFormatClass;  // by number-format index
    std::vector<std::uint8_t> cellFormatClass;    // by cell-format index (BIFF3 and later)
    std::vector<XlsName> names;
    std::vector<XlsSheetEntry> sheets;
    std::vector<std::uint16_t> externSheets;  // BIFF8: first sheet of each reference, 0xFFFF for another book
    std::vector<std::string> strings;         // the shared strings, in the system set
    int currentSheet = 0;
    std::int64_t sheetOffset = 0;
    // The table's range.
    std::int32_t firstColumn = 0, firstRow = 0, lastColumn = -1, lastRow = -1;
};

// Workbook reading; XlsOpen gives null with the error in `error`.
XlsSheet* XlsOpen(FileHandle file, int access, std::int16_t* error);
void XlsClose(XlsSheet* sheet);
Flag16 XlsReadWorkbook(XlsSheet* sheet, std::int32_t* firstColumn, std::int32_t* firstRow,
                       std::int32_t* lastColumn, std::int32_t* lastRow);
void XlsEvalNames(XlsSheet* sheet);
int XlsParseRange(XlsSheet* sheet, const char* text, int* sheetNumber, std::int32_t* firstColumn,
                  std::int32_t* firstRow, std::int32_t* lastColumn, std::int32_t* lastRow);
Flag16 XlsSheetName(const XlsSheet* sheet, int number, char* out, int size);
void XlsCellName(const XlsSheet* sheet, char* out, int row, int column);
void XlsColumnName(const XlsSheet* sheet, char* out, int column);
void XlsReportError(FileHandle file, const XlsSheet* sheet, std::int16_t error);
int XlsDefinitionVersion(const BaseFileRec* file);

// The driver's operations.
Flag16 XlsOpenStructure(BaseFileRec* file, ColumnDesc** columns);
Flag16 XlsCheckStructure(BaseFileRec* file, ColumnDesc* columns);
Flag16 XlsDriverOpen(BaseFileRec* file, int access);
Flag16 XlsReadRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 XlsDriverClose(BaseFileRec* file);
Flag16 XlsDriverFree(BaseFileRec* file);
