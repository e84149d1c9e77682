#pragma once
// Expressions: the compiler (token cursor to byte code), the byte code
// `ExprCode`, the evaluator over the 50-cell value stack, value arithmetic, and
// the text/result-type walker and inspectors of code blocks.
//
// ExprCode is one stored expression (tables/storedexpr.h): a heap block whose
// head names the compiler's operations (evaluation, text, the tables read),
// then the code: code bytes ending with a 0 byte, then the constants.
// Operands that designate constants hold 16-bit offsets from the start of the
// code (ExprBytes); multi-byte numbers are little-endian; table and variable
// addresses are stored at native pointer width (blocks never leave the process).
#include "core/types.h"
#include "tables/exprcode.h"
#include "tables/storedexpr.h"
#include "values/value.h"

struct TableRec;
struct BaseTableRec;
struct MapObject;

using ExprCode = MemHandle;

// Operation bytes besides the operator ids 10..37 (see lexer.h).
enum : std::uint8_t {
    kOpEnd = 0,
    kOpVarProgram1 = 225,
    kOpCallLibrary = 229,
    kOpCallProgram = 232,
    kOpVarInteractive = 240,
    kOpConstant = 241,
    kOpVarProgram2 = 242,
    kOpVarProgram3 = 243,
    kOpCallBuiltin = 245,
    kOpFiller = 255,
};

// Constant types of operation 241.
enum : std::uint8_t {
    kConstNumber = 2,
    kConstObjectColumn = 7,
    kConstString = 10,
    kConstName = 24,
    kConstDerived = 25,
    kConstColumn = 26,
    kConstSubSelect = 31,
    kConstSubSelectCorr = 32,
    kConstRowId = 35,
    kConstThird = 36,
};

constexpr int kExprCodeMax = 500;  // class byte and up to 499 code bytes
constexpr int kExprConstMax = 2200;
constexpr int kExprStackCells = 50;
constexpr int kExprPtrSize = static_cast<int>(sizeof(void*));
// Length of a variable operation: op, access byte, application record, cell array, 16-bit index.
constexpr int kExprVarOpSize = 2 + 2 * kExprPtrSize + 2;
// The table engine builds plain column references itself (tables/exprcode.h).
static_assert(kCodeOpEnd == kOpEnd && kCodeOpConstant == kOpConstant && kCodeConstColumn == kConstColumn &&
              kCodeConstDerived == kConstDerived && kCodePtrSize == kExprPtrSize);

// Class byte: what an expression depends on (rises only).
enum : std::uint8_t {
    kExprClassConstant = 0,
    kExprClassBuiltin = 1,
    kExprClassOperator = 2,
    kExprClassVariable = 3,
    kExprClassProgramCall = 4,
    kExprClassNames = 5,
    kExprClassSubSelect = 6,
};

// The work record of one compilation.
struct ExprWork {
    std::uint8_t code[kExprCodeMax];  // code[0] is the class byte
    std::uint8_t consts[kExprConstMax];
    std::int16_t codeLength;  // starts at 1
    std::int16_t constLength;
};

// Compiler globals; part of the interpreter state the runner saves.
struct ExprCompileState {
    std::int16_t depth;  // compile nesting depth
    std::int16_t subSelectDepth;
    std::int16_t subSelectSeen;
    std::int16_t subSelectAllowed;  // set by the Select statement
    std::int16_t restricted;        // additive expressions only (clause parsers)
    std::int16_t namesForbidden;    // while a column number is compiled
    ExprWork* kept;                 // the reused depth-1 work record
};
extern ExprCompileState gExprCompile;

// ---- interactive variables (the statement window's list) --------------
// The compiler asks the variable layer to resolve names; the layer installs
// these. Without them no name is a variable.
struct ExprVariableHooks {
    // Finds a variable: its cell array, the index and the application record
    // (null for interactive variables). Case-insensitive.
    Flag16 (*resolve)(const char* name, ValueCell** cells, int* index, void** app);
    // Whether the application record is still loaded / the running one.
    Flag16 (*appLoaded)(void* app);
    void* (*runningApp)();
};
void ExprSetVariableHooks(const ExprVariableHooks* hooks);
const ExprVariableHooks* ExprGetVariableHooks();

// Sub-selects (compiled by the Select statement in its sub-select form).
struct ExprSubSelectHooks {
    // Runs the sub-select at the cursor; gives the query table or null.
    TableRec* (*compile)();
    int (*columnCount)(TableRec* query);
    std::int32_t (*rowCount)(TableRec* query);
    // Evaluates the first column of row `row` (from 1) into `out`; 0 past the end.
    Flag16 (*rowValue)(TableRec* query, std::int32_t row, int correlated, ValueCell* out);
    // Whether the query reads this base table (correlation test).
    Flag16 (*readsBase)(TableRec* query, BaseTableRec* base);
    int (*firstColumnType)(TableRec* query);
    // Closes a sub-select's query that the compiler refused (not one column, not one row).
    void (*discard)(TableRec* query);
};
void ExprSetSubSelectHooks(const ExprSubSelectHooks* hooks);
const ExprSubSelectHooks* ExprGetSubSelectHooks();

// While a compiled program runs, its expressions are read from the program
// (the program loader installs the reader; it fills the work record).
void ExprSetCompiledReader(Flag16 (*read)(ExprWork* work));
// Compiles the expression at the token cursor from statement text into the
// work record (what the compiler does outside compiled programs).
Flag16 ExprCompileFromText(ExprWork* work);

// Calls of program procedures and declared library functions inside
// expressions (the program run time installs it). `payload` is the call's
// constant payload; the hook takes over the `count` argument cells and gives
// the result. Without it such calls fail as not available.
using ExprProgramCallHook = Flag16 (*)(int op, const std::uint8_t* payload, int count, ValueCell* args,
                                       ValueCell* result);
void ExprSetProgramCallHook(ExprProgramCallHook hook);

// ---- code blocks -----------------------------------------------------------
// A new block for `size` code bytes (at least 10), its head naming the
// compiler's operations; message 965 past what offsets reach.
Flag16 ExprCodeAlloc(int size, ExprCode* code, std::uint8_t** bytes);
// The code of a block (null for none) and how many bytes it holds.
inline std::uint8_t* ExprBytes(ExprCode code) {
    return StoredExprBytes(code);
}
inline int ExprByteSize(ExprCode code) {
    return static_cast<int>(StoredExprSize(code));
}
// The operations every compiled block carries.
extern const StoredExprOps kExprCodeOps;

// ---- compiler --------------------------------------------------------------
Flag16 CompileExpression(ExprCode* code, std::uint8_t* info);
// The code CompileExpression gives for a lone number (kValDecimal) or string
// token of that value, without a token cursor.
Flag16 CompileLiteralExpression(const ValueCell* literal, ExprCode* code);
Flag16 EvaluateExpressionText(ValueCell* cell, int noBind);
// The current token when it is a name that an expression read in name mode
// would give as it stands (no variable, call or operator): copied and passed;
// otherwise 0 and nothing is read.
Flag16 TakePlainName(char* out, std::size_t size);
// Whether a variable goes by the name now (an expression then reads its value).
bool ExprNameIsVariable(const char* name);
Flag16 BindExpressionNames(int tableCount, TableRec** tables, ExprCode* code);
void FreeExprCode(ExprCode* code);
// Compiles a whole text (the expression must use all of it); none on failure.
Flag16 CompileExpressionText(const char* text, ExprCode* code, std::uint8_t* info);
// The same without leaving an error queued (the queue is cleared whatever
// happened); none on failure.
ExprCode CompileExpressionTextQuiet(const char* text);

Flag16 ExprAppendBytes(int toCode, ExprWork* work, int* at, const void* bytes, int count);
Flag16 ExprEmitByte(ExprWork* work, int byte);
Flag16 ExprCompileOperand(ExprWork* work, int type, const void* data, int dataSize);
// The sub-select at the cursor (on "select") into the code, and the check
// that a sub-select used as a value (not after Any, All or In) gives one row
// (refused: reported and the query closed).
Flag16 ExprCompileSubSelect(ExprWork* work, TableRec** query);
Flag16 ExprSubSelectOneRow(TableRec* query);

// ---- evaluator -------------------------------------------------------------
Flag16 EvaluateExpression(ExprCode code, ValueCell* result);
Flag16 EvaluateExpressionToText(ExprCode code, char* buffer, std::size_t size, int localise);
Flag16 EvaluateExpressionToTextLocal(ExprCode code, char* buffer, std::size_t size);
Flag16 ExprApplyOperator(ValueCell** top, int op, int count, int comparison);
Flag16 ExprResolveOperand(ValueCell* cell);
Flag16 ValueBinaryArith(ValueCell* result, int op, const ValueCell* left, const ValueCell* right);
Flag16 ValueUnaryArith(ValueCell* result, const ValueCell* operand);
Flag16 ValueUsable(const ValueCell* cell);
Flag16 SpatialOperator(const ValueCell* a, const ValueCell* b, int op);
Flag16 InSubSelect();
// Depth of evaluations in progress (for tests).
int ExprEvalDepth();

// Spatial predicates and object-of-row access come from the geometry and
// table layers.
struct ExprSpatialHooks {
    Flag16 (*centroidWithin)(const MapObject* a, const MapObject* b);
    Flag16 (*intersects)(const MapObject* a, const MapObject* b);
    Flag16 (*entirelyWithin)(const MapObject* a, const MapObject* b);
    Flag16 (*isEmpty)(const MapObject* object);
};
void ExprSetSpatialHooks(const ExprSpatialHooks* hooks);

// ---- text, result type and inspectors --------------------------------------
Flag16 ExpressionToText(ExprCode code, int* type, int* width, char* buffer, std::size_t size);
// One operation; gives the op byte (0 at the end) and advances past it.
// For 241: type = constant type, operand = offset. Variables: type of the
// variable's cell. 27/28: type = count, operand = comparison. Calls: type =
// argument count, operand = the 16-bit operand.
int ExprNextOp(const std::uint8_t** p, int* type, int* operand);
Flag16 ExprIsColumnRef(ExprCode code, BaseTableRec** table, int* column);
Flag16 ExprFirstColumnRef(ExprCode code, BaseTableRec** table, int* entry, int exact);
Flag16 ExprFirstRef36(ExprCode code, BaseTableRec** table, int* entry, int exact);
Flag16 ExprUsesObjectColumn(ExprCode code);
Flag16 ExprMarkCorrelated(ExprCode code, int offset, TableRec* query);
Flag16 ExprIsEmpty(ExprCode code);
Flag16 ExprMakeColumnRef(ExprCode* code, BaseTableRec* table, int column);
Flag16 ExprRefersToColumn(ExprCode code, BaseTableRec* table, int column);
Flag16 ExprRefersToTable(ExprCode code, BaseTableRec* table);
// Whether the code reads a variable or calls a program's or a library's
// function: what only the running session can answer.
Flag16 ExprReadsSession(ExprCode code);
Flag16 ExprCodeEqual(ExprCode a, ExprCode b);
// One code true when both are: a's operations, b's, `and` and the end byte,
// then a's constants and b's, every constant offset rebased (message 965
// when it grows too long).
Flag16 ExprCodeAnd(ExprCode a, ExprCode b, ExprCode* out);

// Reading native-width pointers and 16-bit numbers out of code.
inline void* ExprReadPtr(const std::uint8_t* p) {
    void* v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline int ExprRead16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
