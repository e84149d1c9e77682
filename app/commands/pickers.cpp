// Table and column lists in dialog controls.
#include "commands/pickers.h"

#include <cstring>
#include <utility>

#include "commands/dlgvalues.h"
#include "commands/exprdlg.h"
#include "commands/fileopen.h"
#include "commands/updcol.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/winwrap.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/predicates.h"

namespace {

constexpr std::uint32_t kPickersEvents = 0x48023;
enum : int { kIdTables = 4, kIdPickersHelp = 5 };

PwlWindow* ListOf(PwlWindow* dialog, int id) {
    return dialog ? pwl_ctl_get(dialog, id) : nullptr;
}

// One ChooseData lives on the stack of DlgChooseTable and reaches the window procedure as the
// window's data. `names` is the caller's own vector, filled by Gather, and `help` carries the
// dialog number, which also serves as the help topic. `chosen` stays false after Cancel or a
// close, which makes the result 0.
struct ChooseData {
    TableFilter filter;
    std::vector<std::string>* names;
    int help;
    bool chosen = false;
};

// Copies the selected rows into the caller's vector and turns the selection's entry into an empty
// name. DlgChooseTablesRun reverses that when it writes the statement, so an empty string here
// means the selection and not a missing name.
void Gather(PwlWindow* w, ChooseData* d) {
    PwlWindow* list = ListOf(w, kIdTables);
    if (!list) return;
    ListCollectSelectedTexts(list, d->names);
    // The selection's entry stands for the selection, which has no table name.
    for (std::string& name : *d->names)
        if (StrEqualNoCase(name.c_str(), kSelectionName)) name.clear();
    d->chosen = !d->names->empty();
}

std::int32_t ChooseTableDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<ChooseData*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgFillTableListBox(w, kIdTables, d->filter);
        if (PwlWindow* list = ListOf(w, kIdTables); list && list->native) pwl_ctl_set_text_sel(list, 0, 0);
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        // An event of the list with a == 1 acts like OK. The window goes only once Gather has
        // found a name, so OK with nothing selected leaves the dialog open.
        if (id == 1 || (id == kIdTables && e->control.a == 1)) {
            Gather(w, d);
            if (d->chosen) pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == kIdPickersHelp) {
            ShowHelpTopic(1, d->help);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

}  // namespace

void DlgFillListFromItems(PwlWindow* dialog, int id, const QueryColumn* columns, int count,
                          ColumnFilter filter) {
    CtlComboSetItems(dialog, id, PickerItemNames(columns, count, filter), 0);
}

void DlgFillTableList(PwlWindow* dialog, int id, TableFilter filter, int options) {
    CtlComboSetItems(dialog, id, PickerTableNames(filter, options), 0);
}

void DlgFillTableListBox(PwlWindow* dialog, int id, TableFilter filter) {
    CtlComboSetItems(dialog, id, PickerTableNames(filter, 0), 0);
}

void DlgFillColumnList(PwlWindow* dialog, int id, TableRec* const* tables, int count, ColumnFilter filter,
                       int options) {
    CursorBeginWait();
    CtlComboSetItems(dialog, id, PickerColumnNames(tables, count, filter, options), 0);
}

void DlgFillColumnListByType(PwlWindow* dialog, int id, TableRec* const* tables, int count, int type,
                             int options) {
    // Types other than 1 and 2 pass a null filter.
    const ColumnFilter filter = type == 1 ? ColumnIsNumeric : type == 2 ? ColumnIsRangeable : nullptr;
    DlgFillColumnList(dialog, id, tables, count, filter, options);
}

void DlgListAddSeparatorItems(PwlWindow* dialog, int id, int options) {
    PwlWindow* list = ListOf(dialog, id);
    if (!list) return;
    std::vector<std::string> names(static_cast<std::size_t>(pwl_list_count(list)));
    std::vector<std::string> added;
    // The blank stands for the entries the list already holds and is never inserted. With 3
    // entries present and two extras appended, `added` is blank, X, Y and the loop starts at 1;
    // for an empty list it starts at 0.
    if (!names.empty()) added.push_back("");
    PickerAddExtras(&added, options);
    for (std::size_t i = names.empty() ? 0 : 1; i < added.size(); ++i)
        pwl_list_insert(list, -1, added[i].c_str());
}

void DlgListAddTopItem(int options, PwlWindow* dialog, int id) {
    PwlWindow* list = ListOf(dialog, id);
    if (list && (options & kPickTopEntry)) pwl_list_insert(list, 0, PickerTopEntry(options).c_str());
}

TableRec* DlgGetListTable(PwlWindow* dialog, int id, Flag16* isSelection) {
    // Only the first 31 characters of the chosen text take part in the lookup.
    return FindTableOrSelection(DlgListChosenText(dialog, id).substr(0, 31).c_str(), isSelection);
}

TableRec* DlgGetChosenTable(PwlWindow* dialog, int id, int allowSelection) {
    Flag16 selection = 0;
    TableRec* table = DlgGetListTable(dialog, id, &selection);
    // Null means either that no table was found or that the selection was chosen and the caller
    // does not accept it.
    return selection && !allowSelection ? nullptr : table;
}

// Makes a choice before it reads one: the entry of `table`, or the "none" entry for null, is
// selected, with entry 0 as the fallback. The result is read back from the list, so it can differ
// from the table passed in.
TableRec* DlgGetTableFromList(PwlWindow* dialog, int id, TableRec* table) {
    PwlWindow* list = ListOf(dialog, id);
    if (!list) return nullptr;
    std::string wanted = table ? PickerTableAlias(table) : std::string(LoadResString(kStrPickerNone));
    std::int32_t chosen = 0;
    if (!CtlComboFind(dialog, id, &chosen, wanted.c_str(), 0)) chosen = 0;
    CtlComboSetSel(dialog, id, chosen);
    return DlgGetListTable(dialog, id, nullptr);
}

Flag16 DlgGetChosenColumn(PwlWindow* dialog, int id, int skipIndex, TableRec* const* tables, int count,
                          char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::string text = DlgListChosenText(dialog, id);
    int chosen = DlgListChosenIndex(dialog, id);
    // The entry at skipIndex and the last entry are not looked up as columns; their text is copied
    // as it stands. The chosen >= 0 test matters when both indexes are -1, which must not count as
    // a match.
    if ((chosen >= 0 && chosen == skipIndex) || CtlComboIsLast(dialog, id, chosen)) {
        StrCopyBounded(buffer, text.c_str(), static_cast<std::size_t>(size));
        return 1;
    }
    return PickerColumnText(text.c_str(), tables, count, buffer, size);
}

int DlgListIndexOfName(PwlWindow* dialog, int id, TableRec* table) {
    if (!table) return -1;
    return PickerColumnIndex(table, DlgListChosenText(dialog, id).c_str());
}

int DlgSelectListIndex(PwlWindow* dialog, int id, TableRec* table, int column) {
    PwlWindow* list = ListOf(dialog, id);
    if (!list) return -1;
    if (!table) {
        if (pwl_list_count(list) > 0) pwl_list_select(list, 0, 1);
        return -1;
    }
    // A column outside the table falls back to the first: with 5 columns, 7 becomes 0. The return
    // value is read back from the list, so callers learn which column was really selected.
    if (column < 0 || column >= PickerColumnCount(table)) column = 0;
    std::string name = PickerColumnName(table, column);
    std::int32_t chosen = 0;
    if (!CtlComboFind(dialog, id, &chosen, name.c_str(), 1)) chosen = 0;
    CtlComboSetSel(dialog, id, chosen);
    return DlgListIndexOfName(dialog, id, table);
}

// Returns 1 only when the text was already an entry. 0 covers a missing list or text, but also a
// text that had to be written in as a new entry, so it does not by itself mean failure.
Flag16 DlgSelectListText(PwlWindow* dialog, int id, const char* text) {
    PwlWindow* list = ListOf(dialog, id);
    if (!list || !text) return 0;
    char wanted[80];
    StrCopyBounded(wanted, text, sizeof wanted);
    std::int32_t found = -1;
    if (CtlComboFind(dialog, id, &found, wanted, 0)) {
        CtlComboSetSel(dialog, id, found);
        return 1;
    }
    // The text stands as the list's own last entry.
    const std::int32_t n = pwl_list_count(list);
    CtlComboSetItemText(dialog, id, n, n, text);
    return 0;
}

// Needs at least two writable base tables among the listed names: one gives 0, two give 1.
Flag16 DlgColumnChooserQualifies(TableRec* table) {
    if (!table || !TblIsWritableBase(table)) return 0;
    int candidates = 0;
    for (const std::string& name : PickerTableNames(nullptr, 0))
        if (TableRec* t = FindTableOrSelection(name.c_str(), nullptr); t && TblIsWritableBase(t))
            ++candidates;
    return candidates > 1 ? 1 : 0;
}

Flag16 DlgRunColumnChooser(TableRec* table, int type, char* name) {
    if (!table || !name) return 0;
    // Emptied first, so a command that reports success without filling in a name still counts as
    // no choice.
    name[0] = '\0';
    return UpdateColumnCommand(table, type, name, kStrUpdateColumnTitle) && name[0] ? 1 : 0;
}

// Returns 1 when the chosen entry was one of the two special ones, even if its dialog was
// cancelled; the list then goes back to entry 0 and request->text stays unchanged. 0 means an
// ordinary entry or an unusable request.
Flag16 DlgComboExpressionChoice(PwlWindow* dialog, int id, DlgExpressionRequest* request) {
    if (!request || !request->text || request->size <= 0) return 0;
    const std::string entry = DlgListChosenText(dialog, id);
    if (entry == LoadResString(kStrPickerAll)) {
        char column[32] = {};
        // Without tables this is null, DlgRunColumnChooser refuses it, and the list returns to
        // entry 0.
        TableRec* table = request->count > 0 ? request->tables[0] : nullptr;
        if (DlgRunColumnChooser(table, request->type, column)) {
            // The refill must come before the select, which searches the entries then in the list.
            DlgFillColumnListByType(dialog, id, request->tables, request->count, request->type,
                                    kPickAllEntries | kPickExpression);
            DlgSelectListText(dialog, id, column);
            StrCopyBounded(request->text, column, static_cast<std::size_t>(request->size));
        } else {
            DlgListChoose(dialog, id, 0);
        }
        return 1;
    }
    if (entry != LoadResString(kStrPickerExpression)) return 0;
    std::string text = request->text;
    // The entry's own label is no expression, so editing starts with an empty text.
    if (text == LoadResString(kStrPickerExpression)) text.clear();
    std::vector<char> edited(static_cast<std::size_t>(request->size) + 1, '\0');
    StrCopyBounded(edited.data(), text.c_str(), edited.size());
    if (DlgRun3570(edited.data(), static_cast<int>(edited.size()), request->tables, request->count,
                   request->type == 1 ? kExprExpectNumeric : 0)) {
        std::string chosen = edited.data();
        const std::size_t first = chosen.find_first_not_of(" \t"), last = chosen.find_last_not_of(" \t");
        // Trims spaces and tabs: "  Pop*2 " has first 2 and last 6, giving 5 characters. An
        // all-blank text has no first position, and substr would throw on it, so it becomes empty
        // and is treated like a cancel.
        chosen = first == std::string::npos ? std::string() : chosen.substr(first, last - first + 1);
        if (!chosen.empty()) {
            DlgSelectListText(dialog, id, chosen.c_str());
            StrCopyBounded(request->text, chosen.c_str(), static_cast<std::size_t>(request->size));
            return 1;
        }
    }
    DlgListChoose(dialog, id, 0);
    return 1;
}

Flag16 DlgChooseTable(int dialogNumber, TableFilter filter, std::vector<std::string>* names, int force) {
    if (!names) return 0;
    names->clear();
    std::string only;
    // When TableCountPassing succeeds, the name it supplies is taken without a dialog; `force`
    // shows the dialog regardless.
    if (!force && TableCountPassing(filter, &only)) {
        names->push_back(only);
        return 1;
    }
    ChooseData d{filter, names, dialogNumber};
    // The control definitions hold bare pointers into these strings, so they must stay alive until
    // the dialog has run.
    std::string title = LoadResString(kStrChooseTableTitle), prompt = LoadResString(kStrChooseTablePrompt);
    std::string cancel = LoadResString(kStrCancel);
    // The ids must agree with ChooseTableDialogProc: 1 confirms, 2 cancels. The empty last element
    // ends the array, since no count is passed.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 190, 220, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 170, prompt.c_str(), 6),
        DialogDef(kPwlCtlListBox, 18, 6, 120, 174, nullptr, kIdTables, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 128, 8, 142, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 128, 64, 142, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 128, 120, 142, 170, "Help", kIdPickersHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(dialogNumber, defs, kPickersEvents, ChooseTableDialogProc,
                           reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    return d.chosen ? 1 : 0;
}

// Runs one statement per chosen table and carries on after a failure. If the second of three
// fails, the third still runs and the result is 0.
Flag16 DlgChooseTablesRun(MessageId format, int dialogNumber, TableFilter filter) {
    std::vector<std::string> names;
    if (!DlgChooseTable(dialogNumber, filter, &names, 0)) return 0;
    Flag16 ok = 1;
    for (const std::string& n : names) {
        std::string text = StatementWithName(format, n.empty() ? kSelectionName : n.c_str());
        if (text.empty() || !RunStatementText(text.c_str(), 1)) ok = 0;
    }
    return ok;
}
