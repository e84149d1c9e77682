#pragma once
// The projection list (one coordinate system per line: a name and a numeric
// parameter list), the numeric list parser shared with the CoordSys clause,
// and the text forms of a coordinate system.
#include <cstddef>
#include <cstdint>

#include "core/types.h"

struct CoordSysRec;
struct DRect;
struct ProjParams;

constexpr int kCSysListColumns = 30;
constexpr int kCSysListNameSize = 301;

enum : std::int16_t { kListCellEmpty = 0, kListCellNumber = 1, kListCellText = 2 };

struct CSysListCell {
    std::int16_t kind;
    double number;
    char text[64];  // the cell as written (numbers too), cut to fit
};

// One entry: column 0 is the name, columns 1.. the numeric list. The clause
// parser fills cells 1.. from its expressions and leaves the name empty.
struct CSysListRow {
    int count;  // columns present, name included
    char name[kCSysListNameSize];
    CSysListCell cells[kCSysListColumns];
};

// Splits one comma-delimited line into a row (double quotes group a cell).
void CSysListRowFromLine(const char* line, CSysListRow* row);
void CSysListRowClear(CSysListRow* row);
void CSysListRowSetNumber(CSysListRow* row, int column, double value);
void CSysListRowSetText(CSysListRow* row, int column, const char* text);

Flag16 CSysListParseEntry(const CSysListRow* row, std::int16_t* type, ProjParams* params, DRect* bounds,
                          Flag16* hasBounds, int* nextColumn);
Flag16 CSysListParseDatum(const CSysListRow* row, ProjParams* params, int datumNumber);
Flag16 CSysListParseUnits(const CSysListCell* cell, std::int16_t* units);

struct CSysList;
// Opens the projection list found among the support files; 0 (nothing kept,
// nothing reported) when it is not found or cannot be read.
Flag16 CSysListOpen(CSysList** list);
// The same on a given file (tests, and a list the user chose).
Flag16 CSysListOpenFile(const char* path, CSysList** list);
void CSysListClose(CSysList* list);
int CSysListCount(const CSysList* list);
Flag16 CSysListEntryName(CSysList* list, int n, char* buffer, std::size_t size);
Flag16 CSysListEntryCode(CSysList* list, int n, std::int32_t* code);
Flag16 CSysListReadEntry(CSysList* list, int n, std::int16_t* type, ProjParams* params, DRect* bounds,
                         Flag16* hasBounds);
Flag16 CSysListFindName(const CoordSysRec* rec, char* buffer, std::size_t size);
// As CSysListFindName on an open list.
Flag16 CSysListFindNameIn(CSysList* list, const CoordSysRec* rec, char* buffer, std::size_t size);

// Text forms.
Flag16 CoordSysToClause(const CoordSysRec* rec, char* text, std::size_t size, Flag16 withBounds);
Flag16 ClauseToCoordSys(CoordSysRec* rec, const char* text, Flag16 withBounds);
Flag16 CoordSysToParamList(const CoordSysRec* rec, char* text, std::size_t size, Flag16 withBounds);
// The numeric list with each double written by `numberText` (CoordSysToParamList
// writes 14 significant digits); integers are written in decimal. Fails when
// the type is invalid or an item would not leave room for the terminating
// zero (what was written stays).
using CSysNumberText = void (*)(double value, char* out, std::size_t size);
Flag16 CSysWriteParamList(const CoordSysRec* rec, char* text, std::size_t size, Flag16 withBounds,
                          CSysNumberText numberText);
Flag16 CoordSysToSrsText(const CoordSysRec* rec, char* text, std::size_t unused, Flag16 withBounds);

// The default systems kept as clause text in the preferences; a clause that
// does not read gives the default longitude/latitude system (and 0).
Flag16 CSysFromPreferences(CoordSysRec* rec);
void CSysFromPreferences2(CoordSysRec* rec);
