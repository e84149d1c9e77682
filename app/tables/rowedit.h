#pragma once
// Pending edits of a base table: changes are held in an edit record until they
// are committed into the table's own files or rolled back.
#include "core/types.h"

struct BaseTableRec;

Flag16 TableCommit(BaseTableRec* baseTable, int serverOption);
Flag16 TableRollback(BaseTableRec* baseTable);
