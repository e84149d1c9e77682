#pragma once
// Table and column lists of the dialogs: filled through the names the table
// side gives (tablefacts.h), read back to a table or a column's statement
// text, and the one-table chooser.
#include <string>
#include <vector>

#include "commands/tablefacts.h"
#include "core/types.h"
#include "frame/dlgtext.h"

struct PwlWindow;

// Each fill empties the list, keeps it hidden while it is filled and
// chooses the first entry.
void DlgFillTableList(PwlWindow* dialog, int id, TableFilter filter, int options);
void DlgFillTableListBox(PwlWindow* dialog, int id, TableFilter filter);
void DlgFillColumnList(PwlWindow* dialog, int id, TableRec* const* tables, int count, ColumnFilter filter,
                       int options);
// The same by the kind of column: 1 numeric, 2 numeric and dates, any other all.
void DlgFillColumnListByType(PwlWindow* dialog, int id, TableRec* const* tables, int count, int type,
                             int options);
// A plain list of the names of the column records that pass the filter.
void DlgFillListFromItems(PwlWindow* dialog, int id, const QueryColumn* columns, int count,
                          ColumnFilter filter);
void DlgListAddSeparatorItems(PwlWindow* dialog, int id, int options);
void DlgListAddTopItem(int options, PwlWindow* dialog, int id);

TableRec* DlgGetListTable(PwlWindow* dialog, int id, Flag16* isSelection);
TableRec* DlgGetChosenTable(PwlWindow* dialog, int id, int allowSelection);
TableRec* DlgGetTableFromList(PwlWindow* dialog, int id, TableRec* table);
// The chosen column as statement text; skipIndex: an entry given back as it stands.
Flag16 DlgGetChosenColumn(PwlWindow* dialog, int id, int skipIndex, TableRec* const* tables, int count,
                          char* buffer, int size);
int DlgListIndexOfName(PwlWindow* dialog, int id, TableRec* table);
int DlgSelectListIndex(PwlWindow* dialog, int id, TableRec* table, int column);
// Chooses the entry equal to text (1); otherwise the text is added as the
// list's last entry and chosen (0).
Flag16 DlgSelectListText(PwlWindow* dialog, int id, const char* text);

// What a column list's "Expression..." entry asks for: the tables the
// expression may name, the caller's expression (in and out, `size` bytes)
// and its type (1: a number).
struct DlgExpressionRequest {
    TableRec* const* tables;
    int count;
    char* text;
    int size;
    int type;
};
// When the list's chosen entry is "Expression...": the expression dialog on
// the caller's expression; on OK the expression (trimmed) is chosen in the
// list and written back, on Cancel the first entry is chosen. When it is
// "(All)": the column chooser for the first table; a column it made is
// chosen in the list, filled again, and written back, else the first entry
// is chosen. 1 when either entry was chosen (whatever the dialog's answer),
// 0 for any other entry.
Flag16 DlgComboExpressionChoice(PwlWindow* dialog, int id, DlgExpressionRequest* request);

// Whether a table's column lists offer "(All)": a column taken from another
// open table needs a table it may be added to and one to take it from.
Flag16 DlgColumnChooserQualifies(TableRec* table);
// The column chooser (the Update Column dialog with the table as its fixed
// target, `type` 1 for a number): the name of the column it added into
// `name` (32 bytes); nonzero when one was added.
Flag16 DlgRunColumnChooser(TableRec* table, int type, char* name);

// Chooses tables: without a dialog when exactly one passes (unless forced).
// The chosen names in `names`; 1 when confirmed.
Flag16 DlgChooseTable(int dialogNumber, TableFilter filter, std::vector<std::string>* names, int force);
// Runs the statement of `format` ("%s" the name) for each table chosen.
Flag16 DlgChooseTablesRun(MessageId format, int dialogNumber, TableFilter filter);
