#pragma once
// The column list of an interactive import: the columns a foreign file
// suggested, shown so the user can change their names, types, widths and
// decimals before the table definition is written.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct ColumnDesc;

// 1 when the user accepted (the changes are copied into `columns`), 0 when
// cancelled or the dialog could not be shown (`columns` unchanged).
Flag16 ColumnListDialog(ColumnDesc* columns, int count);

// Installs (1) or removes (0) the dialog as the table engine's column list.
void ColumnListDialogInstall(int on);

// The dialog itself, over plain entries (the window layer and the table
// records cannot share a file).
struct ColumnListEntry {
    std::string name;
    std::uint8_t type;  // a column type of the table engine
    int width;
    int decimals;
};
struct ColumnListType {
    std::uint8_t type;
    const char* name;
    int widthMax;     // 0: the type has no width of its own
    int decimalRoom;  // decimals at most width minus this; negative: no decimals
};
// Entries are changed in place only when the user accepts (1); checkName
// reports why a name cannot be a column's and gives 0.
Flag16 ColumnListRun(std::vector<ColumnListEntry>* entries, const std::vector<ColumnListType>& types,
                     Flag16 (*checkName)(const char* name));
