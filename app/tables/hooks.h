#pragma once
// The table engine's calls up to the statement language: expressions of
// indexes, computed columns and row passes, definition files that run as
// statements, and query files read with the statement lexer (see core/layer.h
// for the pattern). The interpreter fills the table at start-up.
#include <cstddef>

#include "core/types.h"

struct BaseTableRec;
struct QueryDef;
struct TableRec;
struct TableDefinitionContext;
struct ValueCell;

// Compiled expression code (the interpreter owns its layout).
using ExprCode = MemHandle;

struct TablesHooks {
    // EvaluateExpression. Empty: nothing evaluates (0).
    Flag16 (*evaluate)(MemHandle code, ValueCell* result);
    // ExprCodeEqual. Empty: no two codes are equal (0).
    Flag16 (*codeEqual)(MemHandle a, MemHandle b);
    // ExprIsColumnRef. Empty: no code is a plain column (0).
    Flag16 (*isColumnRef)(MemHandle code, BaseTableRec** table, int* column);
    // ExprRefersToTable. Empty: none does (0).
    Flag16 (*refersToTable)(MemHandle code, BaseTableRec* table);
    // ExpressionToText. Empty: no text (0).
    Flag16 (*toText)(MemHandle code, int* type, int* width, char* buffer, std::size_t size);
    // FreeExprCode. Empty: the handle is freed as a plain block.
    void (*freeCode)(MemHandle* code);
    // TransformObjectValue. Empty: objects stay as they are (1).
    Flag16 (*transformObject)(ValueCell* target, const ValueCell* other);
    // RunFileByHeader for a table definition file. Empty: fails (0).
    Flag16 (*runDefinitionFile)(const char* path, int exitWhenDone, TableDefinitionContext* definition,
                                int addToRecent);
    // Reads the clause blocks of a query file's text into `def`. Empty: fails (0).
    Flag16 (*readQueryText)(QueryDef* def, const char* text);
    // LexSetRecorder: every token read is passed to `recorder` (null stops). Empty: nothing recorded.
    void (*setTokenRecorder)(void (*recorder)(const ValueCell* token));
    // TokenText. Empty: empty text.
    void (*tokenText)(const ValueCell* token, char* buffer, std::size_t size);
    // QueryResultFree: a closing query table lets go of its result. Empty: nothing to free.
    void (*freeQueryResult)(TableRec* table);
    // QueryViewRefresh: a live view finds its rows again when its tables changed. Empty: the rows stay (1).
    Flag16 (*refreshView)(TableRec* view);
    // Runs statement text without showing its errors (opening a drill-down table's components).
    // Empty: fails (0).
    Flag16 (*runStatementQuiet)(const char* text);
};

// Copies the table; null empties every hook.
void TablesSetHooks(const TablesHooks* hooks);

Flag16 TablesEvaluate(MemHandle code, ValueCell* result);
Flag16 TablesExprCodeEqual(MemHandle a, MemHandle b);
Flag16 TablesExprIsColumnRef(MemHandle code, BaseTableRec** table, int* column);
Flag16 TablesExprRefersToTable(MemHandle code, BaseTableRec* table);
Flag16 TablesExprToText(MemHandle code, int* type, int* width, char* buffer, std::size_t size);
void TablesFreeExprCode(MemHandle* code);
Flag16 TablesTransformObject(ValueCell* target, const ValueCell* other);
Flag16 TablesRunDefinitionFile(const char* path, int exitWhenDone, TableDefinitionContext* definition,
                               int addToRecent);
Flag16 TablesReadQueryText(QueryDef* def, const char* text);
void TablesSetTokenRecorder(void (*recorder)(const ValueCell* token));
void TablesTokenText(const ValueCell* token, char* buffer, std::size_t size);
void TablesFreeQueryResult(TableRec* table);
Flag16 TablesRefreshView(TableRec* view);
Flag16 TablesRunStatementQuiet(const char* text);

// Installs what the table layer gives the layers below (object values of rows).
void TablesStart();
