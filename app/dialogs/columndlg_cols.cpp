// The column list dialog over the table engine's column descriptions.
#include <cstdio>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/columndlg.h"
#include "res/msgids.h"
#include "tables/hooks.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// The types a column clause of Create Table offers, with its limits.
std::vector<ColumnListType> Types(std::vector<std::string>* names) {
    // The row order is the order of the dialog's type list, and the first row, kColChar, also
    // stands in for a type that is not listed. With Decimal's limits a width of 10 allows 8
    // decimals.
    struct Row {
        std::uint8_t type;
        MessageId text;
        int widthMax, decimalRoom;
    } rows[] = {
        {kColChar, kMsgTypeChar, 254, -1},     {kColDecimal, kMsgTypeDecimal, 20, 2},
        {kColInteger, kMsgTypeInteger, 0, -1}, {kColSmallInt, kMsgTypeSmallInt, 0, -1},
        {kColDate, kMsgTypeDate, 0, -1},       {kColLogical, kMsgTypeLogical, 0, -1},
        {kColFloat, kMsgTypeFloat, 0, -1},
    };
    names->clear();
    // All names are added before any pointer is taken, since a growing vector may move its
    // strings. The caller must keep `names` alive and unchanged as long as the types are used.
    for (const Row& r : rows) names->push_back(LoadResString(r.text));
    std::vector<ColumnListType> types;
    for (std::size_t i = 0; i < names->size(); ++i)
        types.push_back({rows[i].type, (*names)[i].c_str(), rows[i].widthMax, rows[i].decimalRoom});
    return types;
}

}  // namespace

Flag16 ColumnListDialog(ColumnDesc* columns, int count) {
    if (!columns || count <= 0) return 1;
    std::vector<ColumnListEntry> entries;
    for (int i = 0; i < count; ++i) {
        const ColumnDesc& c = columns[i];
        // A short text column is a text column to the user.
        bool shortText = c.cell.type == kColChar25;
        // A short text column without a width of its own is shown as 25 wide.
        entries.push_back({c.name, shortText ? static_cast<std::uint8_t>(kColChar) : c.cell.type,
                           shortText && c.width == 0 ? 25 : c.width, c.decimals});
    }
    std::vector<std::string> names;
    std::vector<ColumnListType> types = Types(&names);
    if (!ColumnListRun(&entries, types, CheckColumnName)) return 0;
    // The dialog neither adds, removes nor reorders entries, so an index still means the same
    // column.
    for (int i = 0; i < count; ++i) {
        const ColumnListEntry& e = entries[static_cast<std::size_t>(i)];
        ColumnDesc& c = columns[i];
        StrCopyBounded(c.name, e.name.c_str(), sizeof c.name);
        bool sized = e.type == kColChar || e.type == kColDecimal;
        // A column that keeps a type without a size is left alone, width and decimals included;
        // one changed to such a type gets 0 for both.
        if (c.cell.type != e.type || sized) {
            c.cell.type = e.type;
            c.width = static_cast<std::uint8_t>(sized ? e.width : 0);
            c.decimals = static_cast<std::uint8_t>(e.type == kColDecimal ? e.decimals : 0);
        }
    }
    return 1;
}

void ColumnListDialogInstall(int on) {
    // Starts from a copy of the current hooks so that the others stay installed.
    TablesHooks h = *TablesGetHooks();
    h.columnListBuild = on ? ColumnListDialog : nullptr;
    TablesSetHooks(&h);
}
