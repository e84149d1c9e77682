#pragma once
// The Open, Close and Map statements: opening and closing tables and windows,
// and showing tables in a new map window.
#include <cstdint>

#include "core/types.h"

struct TableRec;

Flag16 OpenStatement();
Flag16 CloseStatement();
Flag16 MapStatement();

// Raised while a Close statement with Interactive runs (the engine's close
// path may ask the user instead of failing).
Flag16 CloseInteractiveFlag();

// What the clauses of a Map statement ask for. Sizes are in inches; a value
// below 0 was not given.
struct MapStatementArgs {
    TableRec* tables[64];
    int tableCount;
    double x, y;
    double width, height;
    bool positionGiven;
    int sizeState;  // 0 normal, 1 minimised, 2 maximised
};
// Reads "from" table-list and the clauses of a Map statement (the cursor on
// "from"); 0 after a report. Stops at the first token that is no clause.
Flag16 MapStatementParse(MapStatementArgs* args);
