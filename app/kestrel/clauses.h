#pragma once
// Parsers shared by the statement handlers: style clauses, numbers, names and
// paths from expressions, On/Off, distance type, the Window clause, layers,
// column types, units, the table-type clause, procedure references and the
// CoordSys clause. Each returns 1 on success; a parser that fails has
// reported its own message unless noted, and leaves the cursor where it failed.
#include <string>

#include "core/types.h"
#include "geometry/stylegroup.h"
#include "geometry/styles.h"
#include "kestrel/kwids.h"

struct ProjParams;
struct DRect;
struct CoordSysRec;
struct TableRec;

// Style clauses, entered on the clause keyword.
Flag16 ParsePenClause(PenStyle* pen);  // "Pen" or "Line"
Flag16 ParseBrushClause(BrushStyle* brush);
Flag16 ParseSymbolClause(SymbolStyle* symbol);
Flag16 ParseFontClause(FontStyle* font);
// Any mix of Line, Pen, Brush, Symbol and Font; gives whether any was read (0
// also after a failed clause). Styles no clause names keep what was there.
Flag16 ParseStyleClauses(StyleGroup* group);
// One Pen (or Line), Brush, Symbol or Font clause into the group (a pen goes
// to its line pen): the style's value type (11, 12, 14, 15), or 0 without a
// message when no style clause follows, or after a failed clause.
int ParseStyleKind(StyleGroup* group);

// Values from expressions, entered on the expression's first token.
Flag16 ParseDoubleExpr(double* x);
Flag16 ParseIntExpr(std::int32_t* n);
Flag16 ParseSmallIntExpr(std::int16_t* n);
// A string value; the caller frees the handle.
Flag16 ParseStringExpr(MemHandle* text);
Flag16 ParseStringExprText(std::string* out);
Flag16 ParseNameExpr(char name[32]);
// A table name that must be open: the table, or null after message 311.
TableRec* ParseOpenTable(char name[32]);
Flag16 ParseQualifiedNameExpr(char name[64]);
constexpr int kClausePathSize = 260;
// A path in a new 260-byte block; the caller frees it.
Flag16 ParsePathExpr(MemHandle* path);
Flag16 ParseTablePathExpr(MemHandle* path);
Flag16 ParseReportPathExpr(MemHandle* path);
Flag16 ParseIntPair(std::int32_t* a, std::int32_t* b);
Flag16 ParsePointExpr(double* x, double* y);
Flag16 ParseTripleExpr(double* x, double* y, double* z);

// Words and clauses.
int ParseOnOff(int defaultValue);
Flag16 ParseDistanceType(std::int16_t* type);
Flag16 ParseWindowClause(std::int32_t* window, int* kind, int wantedKind);
// A layer by name or number (0 the cosmetic layer, giving index -1); a number
// outside 0 .. 2,147,483,647 is an argument out of range.
Flag16 ParseLayerRef(std::int32_t window, int* index);
// Reports a number given to a clause word that is out of its range (message 644).
void ReportNumberArgument(KeywordId word, double number);

struct ColumnTypeSpec {
    std::uint8_t type;  // 1 char, 2 decimal, 3 integer, 4 smallint, 5 date, 6 logical, 8 float; 0 none
    std::uint8_t width;
    std::uint8_t decimals;
};
// A column type word; a missing type gives type 0 and 0 without a message.
Flag16 ParseColumnType(ColumnTypeSpec* spec);
// unitKind: 0 paper, 1 distance, 2 area.
Flag16 ParseUnitsClause(int unitKind, std::int16_t* unit);

// The table-type clause of definition files, Register Table and Create Table.
struct TableTypeOptions {
    std::int16_t charset;
    char delimiter;
    std::int16_t titles;
    std::int16_t interactive;
    MemHandle rangeName;
    MemHandle databasePath;
    MemHandle tableName;
    MemHandle password;
    std::int32_t accessVersion;  // 5 for 4.0, 4 for 3.0
    // A server table: its query, connect string and driver; cache and MBR search on unless turned off.
    MemHandle serverQuery;
    MemHandle serverConnect;
    MemHandle serverToolkit;
    std::int16_t serverCache;
    std::int16_t serverMbrSearch;
    std::int32_t serverHandle;  // Connection Handle n: the live connection n; 0 none
};
struct TableTypeRec {
    std::int16_t driverType;
    TableTypeOptions options;
    std::int16_t foreignDbase;
    std::int16_t noOptions;
};
// Contexts: 0 definition files, 1 Register Table, 3 Create Table.
Flag16 ParseTableTypeClause(TableTypeRec* rec, int context, std::int16_t* linked, std::int16_t* wfs);
void TableTypeRecFree(TableTypeRec* rec);
Flag16 ParseCharsetClause(std::int16_t* charset);

// A procedure of the running program: its code offset.
Flag16 ParseProcedureRef(std::int32_t* codeOffset);

// The variable a statement stores into, entered on its name: the cell and its
// index among the statement-text variables; moves past the name. Message 580
// when the name is not a variable.
struct ValueCell;
Flag16 ParseVariableRef(ValueCell** cell, int* index);

// Reports `messageId` (severity 4, no arguments) when it is not 0; gives it back.
MessageId ReportIfError(MessageId messageId);

// The windows the Window clause and layer references read come through
// kestrel/hooks.h; without them no window exists.

// The background colour of Brush and Font clauses that give none.
std::uint32_t ClauseDefaultBackground();

// ---- CoordSys clause --------------------------------------------------------
// Entered on the first word after "CoordSys". `bounds` may be null.
Flag16 ParseCoordSysClause(std::int16_t* projType, ProjParams* params, DRect* bounds);
// The whole of `text` (with or without the leading CoordSys) as a clause; 1 when it is one.
Flag16 ParseCoordSysClauseText(const char* text, std::int16_t* type, ProjParams* params, DRect* bounds);
// Set CoordSys (entered on "coordsys"; the Set dispatcher consumed "set").
Flag16 SetCoordSysStmt();
