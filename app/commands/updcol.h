#pragma once
// Update Column: fills a column of one table with an expression over its own
// rows (an Update statement), or with values of a second table through a
// join, aggregated or not, into an existing column or a new one (an Add
// Column statement).
#include <cstdint>
#include <string>

#include "core/types.h"

struct PwlWindow;
struct TableRec;

// How two tables are related: 1 equal columns, 2 the first's objects contain
// the second's, 3 within, 4 intersects; the column numbers for relation 1.
struct JoinRecord {
    std::int32_t result = 0;  // the dialog's offered flag, then its result
    TableRec* first = nullptr;
    TableRec* second = nullptr;
    std::int32_t relation = 0;
    std::int32_t firstColumn = 0;
    std::int32_t secondColumn = 0;
};

enum : std::int16_t { kUpdColSameTable = 0, kUpdColTwoTables = 1, kUpdColFixedTarget = 2 };

struct UpdateColumnState {
    std::int16_t mode = 0;
    std::int16_t result = 0;
    std::int16_t browse = 0;
    std::int16_t valueKind = 3;
    std::int16_t sourceNumeric = 0;
    std::int16_t proportion = 0;
    std::int16_t newColumn = 0;
    TableRec* target = nullptr;
    TableRec* source = nullptr;
    char targetName[32] = {};
    char sourceName[32] = {};
    JoinRecord join;
    char column[32] = {};
    int chosenRow = 0;
    int aggregate = 0;  // the aggregate's keyword, 0 none, -1 not one of them
    char value[256] = {};
    char weight[256] = {};
    MessageId title = 0;
};

// The command: the dialog, then its statement. name (32 bytes) receives the column.
Flag16 UpdateColumnCommand(TableRec* target, int valueKind, char* name, MessageId title);

// The parts of the statements.
std::string UpdColValueText(const char* value, const char* weight, int aggregate, int proportion);
int UpdColParseAggregate(const char* text, std::int16_t* proportion);
// The ";" items of the aggregate list.
std::string UpdColAggregateItems(int countOnly, int numericSource);
// The aggregate list of a dialog filled with those items.
void UpdColFillAggregates(PwlWindow* dialog, int id, int countOnly, int numericSource);
std::string UpdColNewColumnName(TableRec* target, const char* value, int proportion, int aggregate);
Flag16 UpdColGuessJoin(JoinRecord* join, int proportion);
Flag16 UpdColSourceFilter(const TableRec* table);
void UpdColSetFixedTarget(TableRec* table);
Flag16 TableHasNumericColumns(TableRec* table);
Flag16 TableHasMapObjects(TableRec* table);
// The statement texts ("" when the value does not compile for a new column).
std::string UpdColAddColumnText(const UpdateColumnState* state);
std::string UpdColUpdateText(const UpdateColumnState* state);
Flag16 UpdColAddColumnRun(const UpdateColumnState* state);
Flag16 UpdColUpdateRun(const UpdateColumnState* state);

// The join dialog over a copy of the record; 1 (the record updated) when confirmed.
Flag16 JoinSpecifyDialog(JoinRecord* join);
// The name of a table in texts: "Selection" for null.
std::string TableNameOrSelection(TableRec* table);
