// The table structure dialog: the column list of a table (or of a new one)
// in an owner-drawn list with an index mark per row, the fields of the chosen
// column, and the buttons that add, remove and reorder columns. It edits the
// caller's list only; the caller turns the list into statements.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/ownerlist.h"
#include "commands/pickers.h"
#include "commands/projchooser.h"
#include "commands/tablestruct.h"
#include "coordsys/prjlist.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// Runs the modal dialog over the caller's TableStructState. The record's edited entry is a working
// copy of the chosen row: choosing a row loads it, the field handlers change it, and
// StructStoreEntry writes it back to the column list and the list box. Box rows, columns and
// editable flags share one index, so adding, removing or moving a row must touch all three.
// TableStructDialogProc sends control events to the handlers and then lets StructApplyRules enable
// the controls; StructOk checks the list and sets the result. Edits go straight into the caller's
// list, even if the dialog is cancelled afterwards.
enum : int {
    kIdStList = 4,
    kIdStProjection = 5,
    kIdStMappable = 6,
    kIdStRemove = 8,
    kIdStDown = 9,
    kIdStName = 11,
    kIdStType = 12,
    kIdStWidthLabel = 13,
    kIdStWidth = 14,
    kIdStDecimalsLabel = 15,
    kIdStDecimals = 16,
    kIdStAdd = 17,
    kIdStUp = 19,
    kIdStHelp = 20,
    kIdStColumnsLabel = 21,
    kIdStProperties = 22,
    kIdStNameLabel = 23,
    kIdStTypeLabel = 24,
    kIdStHeadName = 25,
    kIdStHeadType = 26,
    kIdStHeadIndex = 27,
};

// The type list's items stand for these codes, in this order.
const int kStructTypeCodes[] = {1, 3, 4, 8, 2, 5, 6};

// Set when a structure dialog is cancelled, cleared when one opens: list
// events that arrive after a cancel are not taken.
bool gStructCancelled = false;
// Whether the width and decimals fields are shown.
bool gWidthShown = true, gDecimalsShown = true;
// The dialog being run and its number (help).
struct StructRun {
    TableStructState* state;
    int number;
    bool selectName = false;
};

TableStructState* StateOf(PwlWindow* w) {
    auto* r = reinterpret_cast<StructRun*>(pwl_win_get_data(w));
    return r ? r->state : nullptr;
}

PwlWindow* StructList(PwlWindow* w) {
    return pwl_ctl_get(w, kIdStList);
}

int ChosenRow(PwlWindow* w) {
    PwlWindow* list = StructList(w);
    return list ? pwl_list_first_selected(list) : -1;
}

bool RowEditable(const TableStructState* s, int row) {
    return row >= 0 && row < kStructMaxColumns && s->editable[row];
}

void Enable(PwlWindow* w, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_enable(c, on ? 1 : 0);
}

// A code that the type list lacks, such as 7, falls back to item 0, which stands for code 1; code
// 8 gives item 3.
int TypeItemOf(int type) {
    for (int i = 0; i < 7; ++i)
        if (kStructTypeCodes[i] == type) return i;
    return 0;
}

std::string TypeName(int type) {
    return LoadResString(static_cast<MessageId>(5200 + type));
}

}  // namespace

int ColumnTypeRowSize(int type, int width) {
    switch (type) {
        case 1:
        case 2:
            return width;
        case 3:
        case 7:
            return 11;
        case 4:
            return 6;
        case 5:
        case 8:
            return 8;
        case 6:
            return 1;
        default:
            return 0;
    }
}

// The types without a width field also get 254, so switching to one and back leaves a width such
// as 40 as it was.
int ColumnWidthMax(int type) {
    return type == 2 ? 20 : 254;
}

// Two characters of the width are kept back and 16 is the ceiling: width 10 allows 8 decimals, 18
// allows 16, and 19 or 20 still 16.
int ColumnDecimalsLimit(int width) {
    if (width < 2) return 0;
    if (width >= 19) return 16;
    return width - 2;
}

void ColumnRowText(char* buffer, int size, const ColumnEntry* entry, int viewOnly) {
    if (!buffer || size <= 0 || !entry) return;
    char text[128];
    std::string type = TypeName(entry->type);
    if (entry->type == 1)
        type += "(" + std::to_string(entry->width) + ")";
    else if (entry->type == 2)
        type += "(" + std::to_string(entry->width) + "," + std::to_string(entry->decimals) + ")";
    std::snprintf(text, sizeof text, "%-17s\t%s", entry->name, type.c_str());
    OwnerListCell cell;
    OwnerListCellsInit(&cell, 1);
    OwnerListCellSetEnabled(&cell, viewOnly ? 0 : 1);
    // States 1 and 3 show the mark: an index that will be made, and one that stays. One to be
    // dropped shows none, though the table still has it.
    OwnerListCellSetChecked(&cell, entry->indexState == kIndexToCreate || entry->indexState == kIndexPresent);
    OwnerListItemText(buffer, size, &cell, 1, text);
}

void ColumnListFill(PwlWindow* dialog, int id, const ColumnList& list, int viewOnly) {
    PwlWindow* box = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!box) return;
    pwl_list_suspend(box);
    pwl_list_clear(box);
    for (const ColumnEntry& e : list) {
        char row[160];
        ColumnRowText(row, sizeof row, &e, viewOnly);
        pwl_list_insert(box, -1, row);
    }
    pwl_list_resume(box);
}

void ColumnTypeShowFields(PwlWindow* dialog, int type) {
    if (!dialog) {
        // A null dialog only resets the two flags to what a new dialog starts with, both fields
        // shown. Without this, flags left by an earlier dialog that ended on type 5 would match a
        // first column of type 5, and the fields would stay visible.
        gWidthShown = gDecimalsShown = true;
        return;
    }
    const bool width = type == 1 || type == 2, decimals = type == 2;
    if (width != gWidthShown) {
        DlgShowControl(dialog, kIdStWidthLabel, width);
        DlgShowControl(dialog, kIdStWidth, width);
        gWidthShown = width;
    }
    if (decimals != gDecimalsShown) {
        DlgShowControl(dialog, kIdStDecimalsLabel, decimals);
        DlgShowControl(dialog, kIdStDecimals, decimals);
        gDecimalsShown = decimals;
    }
}

// Stops at the first fault, selects its row in the box and returns 0. Of two equal names, compared
// without regard to case, the later row is the one selected. An empty list passes.
Flag16 ColumnListValidate(PwlWindow* dialog, int id, const ColumnList& list) {
    PwlWindow* box = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    auto fault = [&](int row) {
        ErrFlush(1);
        if (box) pwl_list_select(box, row, 1);
        return Flag16{0};
    };
    int width = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ColumnEntry& e = list[i];
        if (!DlgCheckColumnName(nullptr, 0, e.name)) return fault(static_cast<int>(i));
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (StrEqualNoCase(list[j].name, e.name)) {
                ShowWarningBox(MessageFill(LoadResString(kMsgColumnNameTwice), {e.name}).c_str());
                return fault(static_cast<int>(j));
            }
        width += ColumnTypeRowSize(e.type, e.width);
        // The limit itself is allowed: 16 columns of type 1 and width 250 make 4000 and pass, and
        // one more of type 6 makes 4001 and fails.
        if (width > kStructMaxRowWidth) {
            ReportError(kSevError, kMsgRowTooWide, std::to_string(kStructMaxRowWidth).c_str());
            return fault(static_cast<int>(i));
        }
    }
    return 1;
}

// Compares position by position, so a moved column counts as changed through its oldColumn. Index
// states are not compared: a list with nothing but new index marks still gives 1, and the record's
// changed flag then stays 0, so a caller has to look at those marks itself.
Flag16 ColumnListUnchanged(const char* table, ColumnList* list) {
    TableRec* t = nullptr;
    if (!table || !table[0] || !FindTableByName(table, nullptr, &t) || !t || t->kind != kTableBase ||
        !t->bases[0])
        return 0;
    const BaseTableRec* b = t->bases[0];
    std::size_t i = 0;
    for (; i < list->size(); ++i) {
        ColumnEntry& e = (*list)[i];
        if (static_cast<int>(i) >= b->columnCount) break;
        const ColumnDesc& c = b->columns[i];
        const bool same = StrEqual(e.name, c.name) && e.width == c.width && e.decimals == c.decimals &&
                          e.type == c.cell.type && e.oldColumn == i;
        if (!same) {
            // The loop returns at the first difference, so at most this one entry gets state 4 and
            // the later ones keep theirs.
            if (e.indexState == kIndexPresent) e.indexState = kIndexPresentChanged;
            return 0;
        }
    }
    return i == list->size() && static_cast<int>(i) == b->columnCount ? 1 : 0;
}

// Each old column needs an entry that came from it with the same type and no less width, and for
// type 2 no fewer decimals; a removed column has none. Going from (10,2) to (12,1) counts as a
// loss, and so does any change of type.
Flag16 ColumnListLossy(const char* table, const ColumnList& list) {
    TableRec* t = nullptr;
    if (!table || !table[0] || !FindTableByName(table, nullptr, &t) || !t || t->kind != kTableBase ||
        !t->bases[0])
        return 0;
    const BaseTableRec* b = t->bases[0];
    for (int c = 0; c < b->columnCount; ++c) {
        const ColumnDesc& old = b->columns[c];
        bool kept = false;
        for (const ColumnEntry& e : list)
            if (e.oldColumn == c && e.type == old.cell.type && e.width >= old.width &&
                (e.type != 2 || e.decimals >= old.decimals))
                kept = true;
        if (!kept) return 1;
    }
    return 0;
}

namespace {

void StructShowEntry(PwlWindow* w, TableStructState* s) {
    const ColumnEntry& e = s->edited;
    DlgSetItemText(w, kIdStName, e.name);
    DlgSetInt(w, kIdStWidth, e.width);
    DlgSetInt(w, kIdStDecimals, e.decimals);
    DlgListChoose(w, kIdStType, TypeItemOf(e.type));
    ColumnTypeShowFields(w, e.type);
}

void StructLoadEntry(PwlWindow* w, TableStructState* s) {
    const int row = ChosenRow(w);
    if (row >= 0 && row < static_cast<int>(s->columns.size())) {
        s->edited = s->columns[static_cast<std::size_t>(row)];
    } else {
        // With no row chosen the entry starts as a new one, type 1 and width 10; the first change
        // to it then appends a row.
        s->edited = ColumnEntry{};
    }
    // The error flags belong to the entry that was being edited and must not block the next one.
    s->widthError = s->decimalsError = 0;
}

void StructStoreEntry(PwlWindow* w, TableStructState* s) {
    PwlWindow* list = StructList(w);
    const int row = ChosenRow(w);
    char text[160];
    ColumnRowText(text, sizeof text, &s->edited, s->mode == 255);
    // With no row chosen the entry becomes a new row, which is how typing a name into an empty
    // list creates a column. The row is selected at once, so the next change replaces it and does
    // not append another.
    if (row < 0 || row >= static_cast<int>(s->columns.size())) {
        s->columns.push_back(s->edited);
        s->count = static_cast<int>(s->columns.size());
        if (s->count - 1 < kStructMaxColumns) s->editable[s->count - 1] = 1;
        pwl_list_insert(list, -1, text);
        pwl_list_select(list, s->count - 1, 1);
    } else {
        s->columns[static_cast<std::size_t>(row)] = s->edited;
        OwnerListRedrawItem(list, row, text);
    }
}

void StructToggleIndex(PwlWindow* w, TableStructState* s) {
    // A reference into the edited entry, so the store below writes the new state. Two clicks lead
    // back to the start, 0 to 1 to 0 and 3 to 2 to 3, so an undone click leaves nothing to do for
    // the index. State 4 stays as it is.
    std::uint8_t& state = s->edited.indexState;
    if (state == kIndexNone)
        state = kIndexToCreate;
    else if (state == kIndexToCreate)
        state = kIndexNone;
    else if (state == kIndexPresent)
        state = kIndexToDrop;
    else if (state == kIndexToDrop)
        state = kIndexPresent;
    StructStoreEntry(w, s);
}

void ShowRangeError(PwlWindow* w, MessageId message, int limit, int field) {
    ShowWarningBox(MessageFill(LoadResString(message), {std::to_string(limit).c_str()}).c_str());
    // A value that was too small is replaced by the upper limit as well: width 0 for type 2 puts
    // 20 in the field. The record itself is not changed here.
    DlgSetInt(w, field, limit);
    if (PwlWindow* c = pwl_ctl_get(w, field)) pwl_ctl_set_text_sel(c, 0, 32767);
}

// False means an empty field, which the callers leave alone, so a number can be cleared and
// retyped without a warning. Text such as 12x and negative numbers give -1, and huge ones become
// 100000; both lie outside the width and decimals ranges, so the callers need just their range
// test.
bool ReadNumber(PwlWindow* w, int id, std::string* text, std::int32_t* value) {
    *text = DlgControlText(w, id);
    std::string t = *text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    *text = t;
    if (t.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (!end || *end != '\0') {
        *value = -1;
        return true;
    }
    *value = static_cast<std::int32_t>(std::clamp<long>(v, -1, 100000));
    return true;
}

void EditName(PwlWindow* w, TableStructState* s) {
    // Cut to the 31 characters the record holds. Validity and uniqueness wait for
    // ColumnListValidate at OK, so half-typed names raise no message.
    std::string name = DlgControlText(w, kIdStName).substr(0, 31);
    if (name == s->edited.name) return;
    StrCopyBounded(s->edited.name, name.c_str(), sizeof s->edited.name);
    StructStoreEntry(w, s);
}

void EditType(PwlWindow* w, TableStructState* s) {
    const int item = DlgListChosenIndex(w, kIdStType);
    if (item < 0 || item >= 7 || kStructTypeCodes[item] == s->edited.type) return;
    ColumnEntry& e = s->edited;
    e.type = static_cast<std::uint8_t>(kStructTypeCodes[item]);
    ColumnTypeShowFields(w, e.type);
    // The new type must be set first, since the limit depends on it: width 100 of type 1 becomes
    // 20 on a change to type 2.
    e.width = static_cast<std::uint8_t>(std::clamp<int>(e.width, 1, ColumnWidthMax(e.type)));
    // Follows the width, from which its limit comes. The inner max keeps the bounds in order: at
    // width 1 the upper one would be -1, below the lower, which std::clamp does not allow.
    e.decimals = static_cast<std::int8_t>(std::clamp<int>(e.decimals, 0, std::max(0, e.width - 2)));
    s->widthError = s->decimalsError = 0;
    DlgSetInt(w, kIdStWidth, e.width);
    DlgSetInt(w, kIdStDecimals, e.decimals);
    StructStoreEntry(w, s);
}

void EditWidth(PwlWindow* w, TableStructState* s) {
    std::string text;
    std::int32_t v = 0;
    if (!ReadNumber(w, kIdStWidth, &text, &v)) return;
    ColumnEntry& e = s->edited;
    const int max = ColumnWidthMax(e.type);
    if (v >= 1 && v <= max) {
        if (v == e.width) return;
        e.width = static_cast<std::uint8_t>(v);
        s->widthError = s->decimalsError = 0;
        // A narrower column takes its decimals down with it: (10,8) set to width 5 becomes (5,3).
        e.decimals = static_cast<std::int8_t>(std::clamp<int>(e.decimals, 0, std::max(0, e.width - 2)));
        DlgSetInt(w, kIdStDecimals, e.decimals);
        StructStoreEntry(w, s);
    } else if (!s->widthError) {
        // Set before the box opens, so that further bad values in this field do not open a second
        // one; StructOk looks at the flag too.
        s->widthError = 1;
        ShowRangeError(w, kMsgWidthOutOfRange, max, kIdStWidth);
    }
}

void EditDecimals(PwlWindow* w, TableStructState* s, int firstWord) {
    std::string text;
    std::int32_t v = 0;
    if (!ReadNumber(w, kIdStDecimals, &text, &v)) return;
    ColumnEntry& e = s->edited;
    const int limit = ColumnDecimalsLimit(e.width);
    if (v >= 0 && v <= limit) {
        s->decimalsError = 0;
        if (v == e.decimals) return;
        e.decimals = static_cast<std::int8_t>(v);
        StructStoreEntry(w, s);
    } else if (firstWord == 0) {
        // Reached only when the event's first word is 0; with another value an out-of-range number
        // is passed over in silence and the entry keeps its decimals.
        s->decimalsError = 1;
        ShowRangeError(w, kMsgDecimalsOutOfRange, limit, kIdStDecimals);
    }
}

void AddColumn(PwlWindow* w, StructRun* r) {
    TableStructState* s = r->state;
    if (static_cast<int>(s->columns.size()) >= kStructMaxColumns) {
        ShowWarningBox(
            MessageFill(LoadResString(kMsgTooManyColumnsAdd), {std::to_string(kStructMaxColumns).c_str()})
                .c_str());
        return;
    }
    // With a row chosen the edited entry is still that row's copy, so the new column takes over
    // its type, width and decimals; without one it gets type 1 and width 10.
    if (ChosenRow(w) < 0) {
        s->edited.type = 1;
        s->edited.width = 10;
        s->edited.decimals = 0;
    }
    char name[32];
    std::snprintf(name, sizeof name, LoadResString(kStrStructNewColumnName),
                  static_cast<int>(s->columns.size()) + 1);
    StrCopyBounded(s->edited.name, name, sizeof s->edited.name);
    // Needed because the entry may be a copy of an existing column: with the old number or index
    // state left in, the new column would pass for that one.
    s->edited.oldColumn = kColumnEntryNew;
    s->edited.indexState = kIndexNone;
    // Appended as a new row whatever row was chosen.
    if (PwlWindow* list = StructList(w)) pwl_list_select(list, -1, 0);
    StructStoreEntry(w, s);
    StructShowEntry(w, s);
    r->selectName = true;
}

void RemoveColumn(PwlWindow* w, TableStructState* s) {
    const int row = ChosenRow(w);
    if (row < 0 || row >= static_cast<int>(s->columns.size())) return;
    const ColumnEntry& e = s->columns[static_cast<std::size_t>(row)];
    if (e.oldColumn != kColumnEntryNew) {
        int old = 0;
        for (const ColumnEntry& c : s->columns) old += c.oldColumn != kColumnEntryNew;
        if (old == 1) {
            ShowWarningBox(LoadResString(kMsgLastOldColumn));
            return;
        }
    }
    s->columns.erase(s->columns.begin() + row);
    // Shifts the flags in step with the rows: after row 2 goes, the flag of row 3 belongs to row
    // 2.
    for (int i = row; i + 1 < kStructMaxColumns; ++i) s->editable[i] = s->editable[i + 1];
    s->rowsRemoved = 1;
    PwlWindow* list = StructList(w);
    pwl_list_delete(list, row);
    s->count = static_cast<int>(s->columns.size());
    // Chooses the row that moved into the gap, or the new last one: removing row 4 of rows 0 to 4
    // selects row 3.
    if (s->count > 0) pwl_list_select(list, std::min(row, s->count - 1), 1);
    StructLoadEntry(w, s);
    StructShowEntry(w, s);
}

void MoveColumn(PwlWindow* w, TableStructState* s, int step) {
    const int row = ChosenRow(w), to = row + step;
    // The chosen row is tested on its own because -1 with step 1 would give target 0, which looks
    // valid.
    if (row < 0 || to < 0 || to >= static_cast<int>(s->columns.size())) return;
    std::swap(s->columns[static_cast<std::size_t>(row)], s->columns[static_cast<std::size_t>(to)]);
    std::swap(s->editable[row], s->editable[to]);
    // The refill drops the selection, so the moved row is selected again. Its oldColumn moves
    // along, and that is how ColumnListUnchanged sees the new order.
    ColumnListFill(w, kIdStList, s->columns, s->mode == 255);
    pwl_list_select(StructList(w), to, 1);
}

void ProjectionButton(PwlWindow* w, TableStructState* s) {
    if (s->hadMap) {
        char name[256] = {};
        if (CSysListFindName(&s->coordSys, name, sizeof name))
            ShowWarningBox(MessageFill(LoadResString(kMsgTableProjectionIs), {name}).c_str());
        else
            ShowWarningBox(LoadResString(kMsgTableProjectionUnlisted));
        return;
    }
    ProjChooseForSystem(&s->coordSys, 0, nullptr);
    (void)w;
}

bool StructOk(PwlWindow* w, TableStructState* s) {
    if (!ColumnListValidate(w, kIdStList, s->columns)) {
        StructLoadEntry(w, s);
        StructShowEntry(w, s);
        return false;
    }
    // An out-of-range number never reached the list, so the list passes without it; this flag
    // keeps OK from silently using the old width.
    if (s->widthError) {
        ShowRangeError(w, kMsgWidthOutOfRange, ColumnWidthMax(s->edited.type), kIdStWidth);
        return false;
    }
    if (s->decimalsError) {
        ShowRangeError(w, kMsgDecimalsOutOfRange, ColumnDecimalsLimit(s->edited.width), kIdStDecimals);
        return false;
    }
    const std::string ok = "OK", cancel = LoadResString(kStrCancel);
    // Clearing the box on a table with a map part means dropping that part, so the user is asked
    // first; a refusal puts back both the flag and the check mark.
    if (!s->mappable && s->hadMap) {
        if (AskUser(ok.c_str(), cancel.c_str(), nullptr, LoadResString(kMsgAskDropMapPart)) != 1) {
            s->mappable = 1;
            if (PwlWindow* box = pwl_ctl_get(w, kIdStMappable)) pwl_ctl_set_checked(box, 1);
            return false;
        }
    }
    if (ColumnListLossy(s->table, s->columns) &&
        AskUser(ok.c_str(), cancel.c_str(), nullptr, LoadResString(kMsgAskColumnsLoseData)) != 1)
        return false;
    const bool unchanged = ColumnListUnchanged(s->table, &s->columns) != 0;
    s->changed = unchanged ? 0 : 1;
    // Write access is asked for only when an existing table's columns change; a new table has an
    // empty name and needs none.
    if (unchanged || !s->table[0] || ConfirmTableWriteAccess(s->table, kMsgConfirmStructureWrite)) {
        s->result = 1;
        return true;
    }
    return false;
}

// Which controls may be used now.
void StructApplyRules(PwlWindow* w, StructRun* r) {
    TableStructState* s = r->state;
    const int row = ChosenRow(w), rows = static_cast<int>(s->columns.size());
    // In the other modes these controls stay as StructCreate disabled them.
    if (s->mode == 0) {
        const bool reorder = rows > 1 && s->reorderAllowed;
        Enable(w, kIdStUp, row > 0 && reorder);
        Enable(w, kIdStDown, row >= 0 && row < rows - 1 && reorder);
        Enable(w, kIdStType, RowEditable(s, row));
        // Name and width stay open with no row chosen because typing there starts a new column;
        // type and decimals need a row.
        Enable(w, kIdStName, row < 0 || RowEditable(s, row));
        Enable(w, kIdStWidth, row < 0 || RowEditable(s, row));
        Enable(w, kIdStDecimals, RowEditable(s, row) && s->edited.width > 2);
        Enable(w, kIdStRemove, row >= 0);
    }
    if (s->mode != 255) Enable(w, 1, rows > 0);
    DlgShowControl(w, kIdStProjection, s->mappable ? 1 : 0);
    if (r->selectName) {
        r->selectName = false;
        if (PwlWindow* c = pwl_ctl_get(w, kIdStName)) pwl_ctl_set_text_sel(c, 0, 32767);
    }
}

void StructCreate(PwlWindow* w, StructRun* r) {
    TableStructState* s = r->state;
    gStructCancelled = false;
    ColumnTypeShowFields(nullptr, 0);
    PwlWindow* list = StructList(w);
    int cells[2] = {142, 24};
    OwnerListWidthsFromString(kStrStructListCells, cells, 2);
    // Attached before the rows go in; each of the three ways out, OK, Cancel and close, detaches
    // it before the window is destroyed.
    OwnerListAttach(list, cells[0], cells[1], 0);
    DlgSetTabStops(w, kIdStList, kStrStructListTabs);
    pwl_win_set_title(w, LoadResString(s->mode == 255 ? kStrStructTitleView
                                       : s->table[0]  ? kStrStructTitleModify
                                                      : kStrStructTitleNew));
    if (!s->table[0])
        if (PwlWindow* ok = pwl_ctl_get(w, 1)) pwl_win_set_title(ok, LoadResString(kStrStructCreate));
    ColumnListFill(w, kIdStList, s->columns, s->mode == 255);
    if (!s->columns.empty()) pwl_list_select(list, 0, 1);
    if (PwlWindow* box = pwl_ctl_get(w, kIdStMappable)) {
        pwl_ctl_set_checked(box, s->mappable ? 1 : 0);
        // Mode 255 has bit 2 set as well, so the box is locked in view mode without a test of its
        // own; mode 1 leaves it free unless mapLocked is set.
        pwl_win_enable(box, s->mapLocked || (s->mode & 2) ? 0 : 1);
    }
    std::vector<std::string> types;
    const std::string choices = LoadResString(kStrStructTypeChoices);
    // Splits the resource text at semicolons. The items have to stand in the order of
    // kStructTypeCodes, since only their position leads back to a code.
    for (std::size_t from = 0; from <= choices.size();) {
        std::size_t semi = choices.find(';', from);
        types.push_back(choices.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
        if (semi == std::string::npos) break;
        from = semi + 1;
    }
    if (s->mode == 0) {
        DlgLimitText(w, kIdStName, 31);
        CtlComboSetItems(w, kIdStType, types, 0);
    } else {
        // Limited editing and viewing show the fields but change nothing.
        CtlComboSetItems(w, kIdStType, types, 0);
        for (int id :
             {kIdStName, kIdStType, kIdStWidth, kIdStDecimals, kIdStAdd, kIdStRemove, kIdStUp, kIdStDown})
            Enable(w, id, false);
    }
    StructLoadEntry(w, s);
    StructShowEntry(w, s);
    StructApplyRules(w, r);
}

}  // namespace

std::int32_t TableStructDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<StructRun*>(pwl_win_get_data(w));
    TableStructState* s = StateOf(w);
    if (!r || !s) return 1;
    switch (e->kind) {
        case kPwlEvCreate:
            StructCreate(w, r);
            return 1;
        case kPwlEvProgram:
            if (e->program.code == kPwlProgramDrawItem) return OwnerListDrawItem(e);
            return 1;
        case kPwlEvClose:
            gStructCancelled = true;
            OwnerListDetach(StructList(w));
            pwl_win_destroy(w);
            return 1;
        case kPwlEvControl:
            break;
        default:
            return 1;
    }
    const int id = e->control.id;
    const bool focusWords = e->control.a != 0 && e->control.b != 0;
    switch (id) {
        case 1:
        case 10:
            // A refusal leaves the dialog open and goes on to the rules below, since StructOk may
            // have chosen another row.
            if (!StructOk(w, s)) break;
            OwnerListDetach(StructList(w));
            pwl_win_destroy(w);
            // Returns at once: the window is gone, and StructApplyRules would still use it.
            return 1;
        case 2:
            gStructCancelled = true;
            OwnerListDetach(StructList(w));
            pwl_win_destroy(w);
            return 1;
        case kIdStList: {
            if (gStructCancelled) return 1;
            StructLoadEntry(w, s);
            StructShowEntry(w, s);
            std::int32_t hit[5] = {};
            // A hit counts only on cell 0, the index mark, and on the chosen row. Limited editing
            // may toggle the mark too; only mode 255 may not.
            if (s->mode != 255 && OwnerListGetHit(StructList(w), hit) && hit[2] == 0 &&
                hit[1] == ChosenRow(w))
                StructToggleIndex(w, s);
            break;
        }
        case kIdStName:
            if (!focusWords && (s->mode == 0)) EditName(w, s);
            break;
        case kIdStType:
            if (s->mode == 0) EditType(w, s);
            break;
        case kIdStWidth:
            if (!focusWords && s->mode == 0) EditWidth(w, s);
            break;
        case kIdStDecimals:
            if (!focusWords && s->mode == 0) EditDecimals(w, s, e->control.a);
            break;
        case kIdStAdd:
            // No mode test here or in the three cases below: in the limited and view modes
            // StructCreate has disabled these buttons.
            AddColumn(w, r);
            break;
        case kIdStRemove:
            RemoveColumn(w, s);
            break;
        case kIdStDown:
            MoveColumn(w, s, 1);
            break;
        case kIdStUp:
            MoveColumn(w, s, -1);
            break;
        case kIdStMappable:
            s->mappable = s->mappable ? 0 : 1;
            if (PwlWindow* box = pwl_ctl_get(w, kIdStMappable)) pwl_ctl_set_checked(box, s->mappable ? 1 : 0);
            break;
        case kIdStProjection:
            ProjectionButton(w, s);
            break;
        case kIdStHelp:
            ShowHelpTopic(1, r->number);
            break;
        default:
            return 1;
    }
    StructApplyRules(w, r);
    return 1;
}

Flag16 TableStructDialogRun(int number, TableStructState* state) {
    if (!state) return 0;
    // The window holds a pointer to this local record, so the dialog may live only as long as this
    // call.
    StructRun run{state, number};
    state->result = 0;
    state->count = static_cast<int>(state->columns.size());
    // The definitions below hold pointers into these strings, so the strings must outlive the run.
    const std::string cancel = LoadResString(kStrCancel), columns = LoadResString(kStrStructColumns),
                      name = LoadResString(kStrStructName), type = LoadResString(kStrStructType),
                      width = LoadResString(kStrStructWidth), decimals = LoadResString(kStrStructDecimals),
                      add = LoadResString(kStrStructAdd), remove = LoadResString(kStrStructRemove),
                      up = LoadResString(kStrStructUp), down = LoadResString(kStrStructDown),
                      mappable = LoadResString(kStrStructMappable),
                      projection = LoadResString(kStrStructProjection),
                      properties = LoadResString(kStrStructProperties),
                      indexed = LoadResString(kStrStructIndexed),
                      headName = LoadResString(kStrStructHeadName),
                      headType = LoadResString(kStrStructHeadType);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 262, 300, "", 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 80, columns.c_str(), kIdStColumnsLabel),
        DialogDef(kPwlCtlText, 18, 10, 28, 80, headName.c_str(), kIdStHeadName),
        DialogDef(kPwlCtlText, 18, 84, 28, 140, headType.c_str(), kIdStHeadType),
        DialogDef(kPwlCtlText, 18, 142, 28, 180, indexed.c_str(), kIdStHeadIndex),
        DialogDef(kPwlCtlListBox, 30, 6, 124, 180, nullptr, kIdStList, kPwlCtlOwnerDraw),
        DialogDef(kPwlCtlPushButton, 30, 188, 44, 262, add.c_str(), kIdStAdd),
        DialogDef(kPwlCtlPushButton, 48, 188, 62, 262, remove.c_str(), kIdStRemove),
        DialogDef(kPwlCtlPushButton, 72, 188, 86, 262, up.c_str(), kIdStUp),
        DialogDef(kPwlCtlPushButton, 90, 188, 104, 262, down.c_str(), kIdStDown),
        DialogDef(kPwlCtlGroupBox, 128, 6, 176, 262, properties.c_str(), kIdStProperties),
        DialogDef(kPwlCtlText, 142, 12, 152, 46, name.c_str(), kIdStNameLabel),
        DialogDef(kPwlCtlEdit, 140, 48, 152, 150, "", kIdStName),
        DialogDef(kPwlCtlText, 142, 156, 152, 180, type.c_str(), kIdStTypeLabel),
        DialogDef(kPwlCtlListButton, 140, 182, 220, 256, nullptr, kIdStType),
        DialogDef(kPwlCtlText, 158, 12, 168, 46, width.c_str(), kIdStWidthLabel),
        DialogDef(kPwlCtlEdit, 156, 48, 168, 80, "", kIdStWidth),
        DialogDef(kPwlCtlText, 158, 92, 168, 130, decimals.c_str(), kIdStDecimalsLabel),
        DialogDef(kPwlCtlEdit, 156, 132, 168, 160, "", kIdStDecimals),
        DialogDef(kPwlCtlCheckBox, 184, 6, 196, 120, mappable.c_str(), kIdStMappable),
        DialogDef(kPwlCtlPushButton, 182, 124, 196, 184, projection.c_str(), kIdStProjection),
        DialogDef(kPwlCtlPushButton, 210, 76, 224, 126, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 210, 132, 224, 182, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 210, 188, 224, 238, "Help", kIdStHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(number, defs, 0x48023, TableStructDialogProc,
                           reinterpret_cast<PwlAttrValue>(&run)))
        return 0;
    return state->result;
}
