// Table > Maintenance > Table Structure and the statements a column list
// becomes: drop map, Alter Table, the map creation and the index statements;
// and the Create Table statement of a new table with its type clause.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/fileopen.h"
#include "commands/pickers.h"
#include "commands/tablecmds.h"
#include "commands/tablestruct.h"
#include "commands/winpickers.h"
#include "coordsys/prjlist.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/runtext.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/seamless.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// Returns null for a null or empty name as well as for a failed lookup, so callers need only one
// test.
TableRec* StructTable(const char* name) {
    TableRec* t = nullptr;
    if (!name || !name[0] || !FindTableByName(name, nullptr, &t)) return nullptr;
    return t;
}

// Passes only a base table with exactly one base record that it owns itself. A null table gives
// null, which lets callers nest StructTable inside without a check between.
BaseTableRec* StructBase(TableRec* t) {
    if (!t || t->kind != kTableBase || t->baseCount != 1 || !t->bases[0] || t->bases[0]->owner != t)
        return nullptr;
    return t->bases[0];
}

// The type's statement word and its size: "Char(10)", "Decimal(8,2)", "Integer".
std::string ColumnDefinition(const ColumnEntry& e) {
    // The type word is message 6300 plus the type code, so type 2 reads message 6302. Only types 1
    // and 2 carry a size.
    std::string text = std::string(e.name) + " " + LoadResString(static_cast<MessageId>(6300 + e.type));
    if (e.type == 1)
        text += "(" + std::to_string(e.width) + ")";
    else if (e.type == 2)
        text += "(" + std::to_string(e.width) + "," + std::to_string(e.decimals) + ")";
    return text;
}

std::string Quoted(const std::string& text) {
    return QuotedPath(text);
}

std::string FillTwo(MessageId format, const std::string& a, const std::string& b) {
    return StatementFilled(format, {a, b});
}

// A group of a clause: its word, then the items each followed by ",", the last "," a space.
void AlterGroup(std::string* text, const char* word, const std::vector<std::string>& items) {
    // With no items the word is left out too. Items A and B after "drop " give "drop A,B ", the
    // final comma turned into the space that parts this group from the next.
    if (items.empty()) return;
    *text += word;
    for (const std::string& i : items) *text += i + ",";
    text->back() = ' ';
}

}  // namespace

// Appends to the list without clearing it. A name that finds no open table gives 1 with nothing
// appended, while an open table that is not a plain base table gives 0, so success alone does not
// prove that columns were read.
Flag16 TableColumnsCollect(const char* table, ColumnList* list, Flag16* hasMap) {
    if (hasMap) *hasMap = 0;
    TableRec* t = StructTable(table);
    if (!t) return 1;
    BaseTableRec* b = StructBase(t);
    if (!b || !list) return 0;
    // Acquiring opens the table's files.
    if (!AcquireTable(t)) return 0;
    ReleaseTable(t);
    // A coordinate system type of 0 means the table has no map part.
    if (hasMap) *hasMap = b->mapPart.coordsys.type != 0 ? 1 : 0;
    for (int i = 0; i < b->columnCount; ++i) {
        const ColumnDesc& c = b->columns[i];
        ColumnEntry e;
        StrCopyBounded(e.name, c.name, sizeof e.name);
        e.width = c.width;
        e.decimals = static_cast<std::int8_t>(c.decimals);
        e.type = c.cell.type;
        // The position is kept in one byte and 255 stands for a new column, so real positions must
        // stay below 255. AlterTableText finds the original column through this number, whatever
        // the entry is renamed to or wherever it moves.
        e.oldColumn = static_cast<std::uint8_t>(i);
        e.indexState = c.index ? kIndexPresent : kIndexNone;
        list->push_back(e);
    }
    return 1;
}

Flag16 ColumnListBuild(const ColumnDescriptor* descriptors, int count, ColumnList* list) {
    if (!list) return 0;
    for (int i = 0; descriptors && i < count; ++i) {
        ColumnEntry e;
        StrCopyBounded(e.name, descriptors[i].name, sizeof e.name);
        e.width = descriptors[i].width;
        e.decimals = descriptors[i].decimals;
        e.type = descriptors[i].type;
        // Entries are numbered as if they were columns 0, 1, 2 of a table, not marked as new. Null
        // descriptors add nothing and still give 1.
        e.oldColumn = static_cast<std::uint8_t>(i);
        e.indexState = kIndexNone;
        list->push_back(e);
    }
    return 1;
}

// Compares the list with the columns of the open table and sorts the differences into groups. With
// old columns A and B and a list of A and a new integer C, the text is: Alter Table "T" ( drop B
// add C Integer ) Interactive. A table that is not a plain base table gives an empty string.
std::string AlterTableText(const TableStructState* s) {
    TableRec* t = StructTable(s->table);
    BaseTableRec* b = StructBase(t);
    if (!b) return "";
    std::vector<bool> kept(static_cast<std::size_t>(b->columnCount), false);
    std::vector<std::string> added, renamed, modified, order;
    bool reordered = false;
    int previous = -1;
    for (const ColumnEntry& e : s->columns) {
        order.push_back(e.name);
        if (e.oldColumn == kColumnEntryNew) {
            added.push_back(ColumnDefinition(e));
            // Taking 255 as the previous position makes any old column that follows a new one
            // count as reordered: 0, new, 1 needs the order group because 1 is below 255, while 0,
            // 1, new does not.
            previous = kColumnEntryNew;
            continue;
        }
        if (e.oldColumn < previous) reordered = true;
        previous = e.oldColumn;
        // A position past the table's columns has no description to compare with; the entry then
        // appears only in the order group, if that is written.
        if (e.oldColumn >= b->columnCount) continue;
        kept[e.oldColumn] = true;
        const ColumnDesc& c = b->columns[e.oldColumn];
        // A rename is written as the old name, then the new one. A column both renamed and resized
        // lands in two groups, and the modify text uses the new name, which the rename group
        // written earlier has introduced.
        if (!StrEqual(e.name, c.name)) renamed.push_back(std::string(c.name) + " " + e.name);
        if (e.width != c.width || e.decimals != c.decimals || e.type != c.cell.type)
            modified.push_back(ColumnDefinition(e));
    }
    std::vector<std::string> dropped;
    // Columns that no entry refers to by position are the dropped ones; deleting an entry from the
    // list is all it takes.
    for (int i = 0; i < b->columnCount; ++i)
        if (!kept[static_cast<std::size_t>(i)]) dropped.push_back(b->columns[i].name);
    std::string text = "Alter Table " + Quoted(t->alias) + " ( ";
    AlterGroup(&text, "drop ", dropped);
    AlterGroup(&text, "add ", added);
    AlterGroup(&text, "rename ", renamed);
    AlterGroup(&text, "modify ", modified);
    // Once anything moved, the whole list is written under the new names, added columns included.
    if (reordered) {
        text += "order ";
        for (std::size_t i = 0; i < order.size(); ++i) text += (i ? "," : "") + order[i];
    }
    return text + ")" + " Interactive";
}

// Gives 0 without running a statement when the table is not open or no text could be built.
Flag16 AlterTableRun(const TableStructState* s) {
    if (!StructTable(s->table)) return 0;
    std::string text = AlterTableText(s);
    if (text.empty()) return 0;
    return RunStatementText(text.c_str(), 1);
}

// The coordinate system is read only when the map is being created; dropping it needs just the
// table name.
Flag16 TableSetMappable(const char* table, int flag, const CoordSysRec* coordSys) {
    return flag ? RunStatementWithCoordSysShown(table, coordSys) : DropMapStatementRun(table);
}

// The outcome is taken before the errors are cleared, so a caller can still see that the drop
// failed. TableApplyIndexChanges ignores it on purpose of going on to the next entry.
Flag16 TableIndexDropRun(const char* column, const char* table) {
    std::string text = std::string("drop index ") + table + " (" + column + ")";
    Flag16 ok = RunStatementText(text.c_str(), 0);
    // A drop that finds no index is no fault of the statements after it.
    ErrClear();
    return ok;
}

Flag16 TableIndexAddRun(const char* column, const char* table) {
    // The format takes the table first and the column second, the reverse of this function's
    // parameters.
    return RunStatementText(FillTwo(kStrStmtCreateIndex, table, column).c_str(), 1);
}

// Entries marked to create are always handled, whatever the flags; dropFlag admits those marked to
// drop and rebuildFlag those already present. State 4 is skipped, so a caller that wants such an
// index rebuilt must first set it to 3. The first failed creation ends the loop, and changes made
// before it stay.
Flag16 TableApplyIndexChanges(const char* table, const ColumnList& list, int dropFlag, int rebuildFlag) {
    if (!StructBase(StructTable(table))) return 0;
    Flag16 result = 1;
    for (const ColumnEntry& e : list) {
        if (dropFlag && e.indexState == kIndexToDrop) {
            TableIndexDropRun(e.name, table);
        } else if (rebuildFlag && e.indexState == kIndexPresent) {
            TableIndexDropRun(e.name, table);
            result = TableIndexAddRun(e.name, table);
            if (!result) return 0;
        } else if (e.indexState == kIndexToCreate) {
            result = TableIndexAddRun(e.name, table);
            if (!result) return 0;
        }
    }
    return result;
}

// The return value says whether the base table has an edit record; *ask says whether its pending
// flag is set too. Tables that are not plain base tables give 0 for both.
Flag16 TableHasUnsavedEdits(const char* table, Flag16* ask) {
    if (ask) *ask = 0;
    BaseTableRec* b = StructBase(StructTable(table));
    if (!b || !b->edit) return 0;
    if (ask) *ask = TblBaseHasPendingFlag(StructTable(table)) ? 1 : 0;
    return 1;
}

// A result of 1 means the caller may go on: there was no edit, or the commit or rollback
// succeeded. Cancelling gives 0, just like a failed statement.
Flag16 TableSaveOrDiscard(const char* table, const char* prompt) {
    char text[80];
    StrCopyBounded(text, prompt ? prompt : "", sizeof text);
    Flag16 ask = 0;
    if (!TableHasUnsavedEdits(table, &ask)) return 1;
    // An edit record without the pending flag is committed without asking the user.
    if (!ask) return RunStatementText(StatementWithName(kStrStmtCommitTable, table).c_str(), 0);
    const std::string question = MessageFill(text, {table});
    switch (AskUser(LoadResString(kStrSave), LoadResString(kStrDiscard), LoadResString(kStrCancel),
                    question.c_str())) {
        case 1:
            return TableCommitRun(table);
        case 2:
            return RunStatementText(StatementWithName(kStrStmtRollbackTable, table).c_str(), 0);
        default:
            return 0;
    }
}

// Settles pending edits, runs the dialog over a copy of the columns, then turns the differences
// into statements. Cancelling at any stage gives 1, since nothing failed; 0 is left for unreadable
// columns or a failed statement.
Flag16 TableStructureCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2560, TblIsEditableBase, &names, 0) || names.empty()) return 1;
    TableStructState s;
    StrCopyBounded(s.table, names[0].c_str(), sizeof s.table);
    TableRec* t = StructTable(s.table);
    Flag16 hasMap = 0;
    // StructBase is tested first because TableColumnsCollect also reports success for a table that
    // is not open.
    if (!StructBase(t) || !TableColumnsCollect(s.table, &s.columns, &hasMap)) {
        ShowWarningBox(MessageFill(LoadResString(kMsgColumnsUnreadable), {s.table}).c_str());
        return 0;
    }
    BaseTableRec* b = StructBase(t);
    s.count = static_cast<int>(s.columns.size());
    // A seamless table's sheet shares its structure with the other sheets.
    s.mode = t->lockFlag || t->readOnlyBits == 255 || TableIsLinkedMember(t) ? 255 : 0;
    if (hasMap)
        s.coordSys = b->mapPart.coordsys;
    else
        CSysFromPreferences(&s.coordSys);
    // hadMap keeps the starting state while mappable can change in the dialog; comparing the two
    // later decides whether the map is dropped, created or left alone.
    s.hadMap = s.mappable = hasMap;
    if (!TableSaveOrDiscard(s.table, LoadResString(kMsgAskSaveBeforeStructure))) return 1;
    int number = 2600;
    // The link flag is tested first, so a linked table gets the limited dialog and mode 3 even if
    // the mode was set to 255 above.
    if (TblHasLinkFlag(t)) {
        s.mode = 3;
        number = 2650;
    } else if (b->file.driverType == kDriverServer || s.mode == 255) {
        s.mode = 255;
        number = 2660;
    } else if (s.mode != 0) {
        number = 2650;
    }
    // For an Access table the columns can be neither reordered nor edited through these flags.
    const bool access = b->file.driverType == kDriverAccess;
    s.reorderAllowed = access ? 0 : 1;
    for (int i = 0; i < kStructMaxColumns; ++i) s.editable[i] = access ? 0 : 1;
    if (!TableStructDialogRun(number, &s) || !s.result) return 1;
    Flag16 result = 1;
    // Without column changes no Alter Table runs. The map is settled first, and indexes already
    // present are left as they are because the rebuild flag is 0.
    if (!s.changed) {
        if (s.mappable != s.hadMap) result = TableSetMappable(s.table, s.mappable, &s.coordSys);
        if (result) result = TableApplyIndexChanges(s.table, s.columns, 1, 0);
    } else {
        // The order matters: an unwanted map goes before the columns are altered, and a new one is
        // created only after the altered structure is in place. Each step runs only if the one
        // before succeeded.
        if (s.hadMap && !s.mappable) result = DropMapStatementRun(s.table);
        if (result) result = AlterTableRun(&s);
        if (result && !s.hadMap && s.mappable) result = RunStatementWithCoordSysShown(s.table, &s.coordSys);
        if (result) {
            // Recodes the states so that only changed indexes are rebuilt: 3, 4, 1 become 0, 3, 1,
            // and the call below then skips the first, drops and recreates the second and creates
            // the third. The else keeps a 4 just turned into 3 from being reset to 0.
            for (ColumnEntry& e : s.columns) {
                if (e.indexState == kIndexPresent)
                    e.indexState = kIndexNone;
                else if (e.indexState == kIndexPresentChanged)
                    e.indexState = kIndexPresent;
            }
            result = TableApplyIndexChanges(s.table, s.columns, 1, 1);
        }
    }
    ErrClear();
    return result;
}

// ---- Create Table ----

void CreateTableClauseText(std::string* buffer, int kind, const TableTypeSpec* spec) {
    // Each part begins with its own space, so the clause can follow the file path directly. A null
    // spec gives the type word alone, or with kind 2 the version as well.
    if (!buffer) return;
    std::string& out = *buffer;
    auto charset = [&](int code) {
        out += std::string(" ") + LoadResString(kMsgWordCharset) + " " + Quoted(CsName(code));
    };
    switch (kind) {
        case 1:
        case 2:
        case 17:
            out += " TYPE NATIVE";
            if (spec) charset(spec->charset);
            if (kind == 2) out += " Version 100";
            break;
        case 18:
        case 76:
            out += std::string(" TYPE ") +
                   LoadResString(spec && spec->dbaseVariant ? kStrTypeShapefile : kStrTypeDbase);
            if (spec) charset(spec->charset);
            break;
        case 4:
            out += std::string(" TYPE ") + LoadResString(kStrTypeDelimited);
            if (spec) {
                // The delimiter is written as its character code, not as the character: a tab
                // becomes 9.
                char delimiter[64];
                std::snprintf(delimiter, sizeof delimiter, " %s %d", LoadResString(kMsgWordDelimiter),
                              static_cast<int>(static_cast<signed char>(spec->delimiter)));
                out += delimiter;
                if (spec->titles) out += std::string(" ") + LoadResString(kMsgWordTitles);
                charset(spec->charset);
            }
            break;
        case 20:
        case 21:
            out += std::string(" TYPE ") + LoadResString(kind == 20 ? kStrTypeLotus : kStrTypeExcel);
            if (spec) {
                if (spec->titles) out += std::string(" ") + LoadResString(kMsgWordTitles) + " ";
                if (!spec->tableName.empty())
                    out += std::string(" ") + LoadResString(kMsgWordRange) + " " + Quoted(spec->tableName);
                if (kind == 21 && spec->sheetOption)
                    out += std::string(" ") + LoadResString(kStrLcInteractive);
            }
            break;
        case 63:
            out += " Type ACCESS";
            if (spec) {
                if (!spec->databasePath.empty()) out += " Database " + Quoted(spec->databasePath);
                // Zero leaves the version out, 4 gives "3.0" and any other value "4.0".
                if (spec->accessVersion)
                    out += std::string(" Version ") + (spec->accessVersion == 4 ? "3.0" : "4.0");
                if (!spec->tableName.empty()) out += " Table " + Quoted(spec->tableName);
                if (!spec->password.empty()) out += " Password " + Quoted(spec->password);
            }
            break;
        // An unlisted kind adds nothing, so the statement then has no type clause.
        default:
            break;
    }
}

void ColumnListText(std::string* buffer, const ColumnList& list) {
    if (!buffer) return;
    // The opening bracket must already be in the buffer. Two columns give "A Char(10),B Integer)";
    // an empty list gives just the closing bracket.
    for (std::size_t i = 0; i < list.size(); ++i) *buffer += (i ? "," : "") + ColumnDefinition(list[i]);
    *buffer += ")";
}

Flag16 CreateTableRun(const CreateTableRequest& r) {
    // With no columns there is nothing to create, and this counts as success; a result of 1
    // therefore does not prove that a table exists.
    if (r.columns.empty()) return 1;
    std::string text = StatementWithName(kStrStmtCreateTable, r.alias.c_str());
    if (text.empty()) return 0;
    ColumnListText(&text, r.columns);
    text += " file " + Quoted(r.path);
    CreateTableClauseText(&text, r.fileKind, r.spec);
    // -1 means no version is asked for, and the word is left out.
    if (r.version != -1) text += " Version " + std::to_string(r.version);
    return RunStatementText(text.c_str(), 0);
}

// Gives the kind numbers that CreateTableClauseText takes. Kind 1, native, also covers unlisted
// drivers and tables that are not open or not plain base tables.
int TableFileKind(const char* table) {
    BaseTableRec* b = StructBase(StructTable(table));
    if (!b) return 1;
    switch (b->file.driverType) {
        case kDriverDbase:
            return 18;
        case kDriverLotus:
            return 20;
        case kDriverText:
            return 4;
        case kDriverExcel:
            return 21;
        case kDriverAccess:
            return 63;
        default:
            return 1;
    }
}

int TableDefVersion(const char* table) {
    TableRec* t = StructTable(table);
    if (!t) return 100;
    int version = 100;
    // The highest version among the base tables wins, with 100 as the floor: 300 and 450 give 450.
    // Unlike its neighbours this accepts tables with several bases.
    for (int i = 0; i < t->baseCount && i < kMaxBaseTables; ++i)
        if (t->bases[i] && t->bases[i]->version > version) version = t->bases[i]->version;
    return version;
}

Flag16 TableFilePath(const char* table, std::string* path) {
    BaseTableRec* b = StructBase(StructTable(table));
    if (!b || b->definition <= 0 || !path) return 0;
    // The buffer starts zeroed, so if no path is filled in, the caller gets an empty string and 0.
    char p[kPathSize] = {};
    FileGetPath(b->definition, p);
    *path = p;
    return p[0] ? 1 : 0;
}
