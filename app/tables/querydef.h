#pragma once
// Query definitions: the clause texts of the Select statement that made a
// query table (recorded while it is parsed, kestrel/queryfile.h), kept in
// query files (.QRY) and built back into Select statement text.
#include <cstdint>

#include "core/types.h"

struct TableRec;

// Every text is a growable zero-terminated text; null when the clause is absent.
struct QueryDef {
    MemHandle fromPaths;  // quoted paths of the From tables, separated by "/"
    MemHandle fields;
    MemHandle tables;
    MemHandle where;
    MemHandle group;
    MemHandle order;
    MemHandle into;
    MemHandle subSelectPaths;
    MemHandle subSelectTables;  // separated by ", "
    std::int16_t browse;
};

Flag16 TextBufferGrow(MemHandle* slot, std::uint32_t n);
// Appends a text to a clause, in quotes (inner quotes doubled) when `quoted`.
Flag16 SelectAppendClause(MemHandle* slot, const char* text, int quoted);

// Writes the definition as a query file to an open file handle and closes its stream.
Flag16 QueryDefSave(FileHandle file, const QueryDef* def);
// Appends the Select statement of the definition to a growable text.
Flag16 QueryDefBuild(MemHandle* text, QueryDef* def, const TableRec* table);
// Copies the clause texts and the Browse flag of another definition (null: an empty record).
Flag16 QueryDefCopy(QueryDef* def, const QueryDef* source);
void QueryDefFree(QueryDef* def);
// The clause slot of a query file's block word (fields, tables, where, group,
// order, into), or null.
MemHandle* QueryDefClauseSlot(QueryDef* def, const char* word);
