#pragma once
// Engine services that the file drivers, row fetch and indexes call until
// their own code exists (row counts, edit stamps, acquire and release,
// deferred statements, notifications). The records
// themselves and the registry are in tables/tablerec.h.
#include <cstdint>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"
#include "tables/indexkey.h"
#include "tables/indexref.h"
#include "tables/memrows.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

// Process-wide change counter, raised on every change of a table.
std::uint32_t TableChangeCounter();
std::uint32_t TableChangeCounterBump();

FileHandle BaseTableDefinitionFile(const BaseTableRec* baseTable);
std::int32_t TableRowCount(TableRec* table);
void TableSetEditStamp(BaseTableRec* baseTable, std::int32_t value);
Flag16 AcquireTable(TableRec* table);
void ReleaseTable(TableRec* table);
// Makes a column name valid and unique among the first `count` columns ("COL%d" when it cannot).
void MakeValidColumnName(ColumnDesc* columns, int count, int index);
Flag16 SaveTableDefinition(BaseTableRec* baseTable);
Flag16 FileNewer(const char* dataPath, const char* indexPath, int* newer);
Flag16 DbfFileOpen(BaseFileRec* file, int access, std::uint32_t* changed);
Flag16 DbfFileClose(BaseFileRec* file);
// A double right-aligned in exactly width characters (width + 1 bytes of buffer).
void NumberToFixedField(char* buffer, int width, int decimals, double value);
// Whether a base table may be changed (indexes made, rows written).
Flag16 BaseTableMayChange(const BaseTableRec* baseTable);

// A resource text with ^0 and ^1 replaced by the arguments.
void TableFormatMessage(char* out, std::size_t size, MessageId id, const char* a, const char* b);

// Services of other subsystems, reached through hooks until they exist.
struct TableEngineHooks {
    void (*queueStatement)(const char* text);                               // QueueDeferredStatement
    void (*notifyLayers)(TableRec* table, std::int32_t a, std::int32_t b);  // NotifyTableLayers
    Flag16 (*selectionHasRow)(TableRec* table, std::int32_t row);           // SelectionHasRow
    void (*updateMenus)();                                                  // UpdateMenuStates
    // The alias of the current selection's query table, made when needed; null without a selection.
    const char* (*selectionAlias)();  // SelectionTableByName
};
void TableEngineSetHooks(const TableEngineHooks* hooks);
void TableQueueStatement(const char* text);
// Queues "<verb> <alias>" when the alias is a plain name; a name that could
// change what the statement does is never put into statement text.
void TableQueueAliasStatement(const char* verb, const char* alias);
void TableNotifyLayers(TableRec* table, std::int32_t a, std::int32_t b);
Flag16 TableSelectionHasRow(TableRec* table, std::int32_t row);
void TableUpdateMenus();
const char* TableSelectionAlias();
// Statements queued without an installed hook (tests read them).
int TableQueuedStatementCount();
const char* TableQueuedStatement(int index);
void TableQueuedStatementsClear();


// Records for tests and tools: a base table over a data file, and a table of
// kind 1 around it. Both are zero-filled; the caller sets what it needs.
BaseTableRec* BaseTableMinNew(const char* alias);
void BaseTableMinFree(BaseTableRec* baseTable);
TableRec* TableMinNew(const char* alias, int kind);
void TableMinAddBase(TableRec* table, BaseTableRec* baseTable);
void TableMinFree(TableRec* table);
// Open tables made by TableMinNew, by alias (without regard to case).
TableRec* TableMinFind(const char* alias);
TableRec* TableMinFirst();
// Frees the expression-index cache of a table (tables/indexref.cpp).
void TableExprIndexFree(TableRec* table);
