#pragma once
// Window > New Redistricting and the statement its dialog makes.
#include <string>
#include <vector>

#include "core/types.h"

struct TableRec;

// One value the districts browser can show: kind 1 the row count, 2 a sum,
// 3 a share, 4 the district column, 5 brush, 6 pen, 7 symbol.
struct RedistrictItem {
    std::string display;    // at most 31 characters
    std::string statement;  // at most 31 characters
    int kind = 1;
};

// A copy of an item put at the front (where 0) or the end (1) of a list.
void RedistrictItemCopy(const RedistrictItem& item, std::vector<RedistrictItem>* list, int where);
// The index of the item whose display text is exactly `text`; 0 when none is.
Flag16 RedistrictItemIndex(const std::vector<RedistrictItem>& list, const std::string& text, int* index);
// The sum and share of every numeric column, in column order.
void RedistrictFillAvailable(TableRec* table, std::vector<RedistrictItem>* available);
// "Create Redistricter <table> By <district> With <value>, ..." from the
// chosen items, the district column first.
std::string RedistrictStatementText(const std::string& table, const std::vector<RedistrictItem>& chosen);
// The command: warns when a session runs or there is no map window.
Flag16 RedistrictCommand();
