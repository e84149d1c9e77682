// The SQL Select dialog and its command.
#include "commands/sqlselect.h"

#include <cstring>

#include "commands/dlgvalues.h"
#include "commands/exprdlg.h"
#include "commands/fileopen.h"
#include "commands/pickers.h"
#include "commands/querytemplate.h"
#include "commands/updcol.h"
#include "core/errors.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "kestrel/kwids.h"
#include "kestrel/runtext.h"
#include "kestrel/selectstmt.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/predicates.h"
#include "tables/querydef.h"
#include "tables/tablerec.h"

namespace {

// Serves both as the dialog number and as the help topic.
constexpr int kSqlDialog = 3700;
constexpr std::uint32_t kSqlEvents = 0x48023;
// The six field ids must stay consecutive and in this order: loops address a field as
// kIdSqlColumns + i, where i is also its index in the fields array and in kSqlQuerySlots. Thus i =
// 2 is id 6, the condition. OK and Cancel are the plain ids 1 and 2, and the labels use 21 to 31.
enum : int {
    kIdSqlColumns = 4,
    kIdSqlTables = 5,
    kIdSqlWhere = 6,
    kIdSqlGroup = 7,
    kIdSqlOrder = 8,
    kIdSqlInto = 9,
    kIdSqlTableList = 10,
    kIdSqlColumnList = 11,
    kIdSqlOperatorList = 12,
    kIdSqlFunctionList = 13,
    kIdSqlVerify = 14,
    kIdSqlBrowse = 15,
    kIdSqlAggregateList = 16,
    kIdSqlClear = 17,
    kIdSqlHelp = 18,
    kIdSqlSaveTemplate = 19,
    kIdSqlLoadTemplate = 20,
};

// What lives for the whole run: the fields of the last built statement, the
// browse flag and the table count the join suggestion compares with.
struct SqlSelectState {
    std::string fields[6];
    bool built = false;
    Flag16 browse = 1;
    // Filled by SqlSelectParseTables. Only the first count entries are meaningful; later ones may
    // be left from a longer list. A null entry within the count stands for the selection.
    TableRec* tables[kSqlSelectMaxTables] = {};
    int count = 0;
    int valid = 0;
    int previousCount = 0;
    // The id of the field that was used last, where the lists insert their text.
    int current = kIdSqlTables;
    bool ok = false;
};
SqlSelectState gSql;

// The terminating null is not a blank, so the loops that skip blanks stop at the end of the text.
bool SqlIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Cuts control characters as well as blanks. The cast to unsigned matters: with a signed char,
// bytes above 127 would be negative and accented letters at the end would be cut too.
std::string SqlTrimmedRight(std::string text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    return text;
}

// Length is cut first and blanks second, so a cut that lands just behind a blank leaves no
// trailing blank.
std::string SqlFieldText(PwlWindow* w, int id) {
    std::string text = DlgControlText(w, id);
    if (text.size() > 254) text.resize(254);
    return SqlTrimmedRight(text);
}

// Offers the columns of the parsed tables. With no table recognized, the list is filled from a
// null table array and a count of 0.
void SqlFillColumns(PwlWindow* w, int options) {
    if (gSql.count > 0)
        DlgFillColumnList(w, kIdSqlColumnList, gSql.tables, gSql.count, nullptr, options);
    else
        DlgFillColumnList(w, kIdSqlColumnList, nullptr, 0, nullptr, 16);
}

// OK and Verify are available only while the whole tables field parses. The browse check mark is
// also set here from gSql.browse, so a click or a loaded template shows up through this one place.
void SqlEnableOkVerify(PwlWindow* w) {
    for (int id : {1, static_cast<int>(kIdSqlVerify)})
        if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_enable(c, gSql.valid ? 1 : 0);
    if (PwlWindow* box = pwl_ctl_get(w, kIdSqlBrowse)) pwl_ctl_set_checked(box, gSql.browse ? 1 : 0);
}

// A name that is empty or not a valid identifier is replaced by its position, counted from one:
// column 0 becomes COL1.
std::string SqlJoinColumn(TableRec* table, int number) {
    std::string name = PickerColumnName(table, number);
    if (name.empty() || !IsValidIdentifier(name.c_str())) name = "COL" + std::to_string(number + 1);
    return name;
}

// Proposes a condition at the moment the list reaches two tables. It never overwrites a typed
// condition, and it needs two real tables, as a null entry for the selection has nothing to match.
// If the user empties the condition while two tables remain, it is not offered again, because the
// previous count is already 2.
void SqlSelectSuggestJoin(PwlWindow* w) {
    if (gSql.count == 2 && gSql.previousCount != 2 && SqlFieldText(w, kIdSqlWhere).empty() &&
        gSql.tables[0] && gSql.tables[1]) {
        JoinRecord join;
        join.first = gSql.tables[0];
        join.second = gSql.tables[1];
        if (UpdColGuessJoin(&join, 0)) {
            std::string a = PickerTableAlias(join.first), b = PickerTableAlias(join.second);
            std::string condition;
            // Relation 1 compares two columns, while 3 and 2 compare the objects, with the first
            // table containing or lying within the second. For tables A and B, relation 3 gives
            // A.Obj Contains B.Obj. Any other value leaves the condition empty, and the field is
            // not touched.
            if (join.relation == 1)
                condition = a + "." + SqlJoinColumn(join.first, join.firstColumn) + " = " + b + "." +
                            SqlJoinColumn(join.second, join.secondColumn);
            else if (join.relation == 3)
                condition = a + ".Obj Contains " + b + ".Obj";
            else if (join.relation == 2)
                condition = a + ".Obj Within " + b + ".Obj";
            if (!condition.empty()) DlgSetItemText(w, kIdSqlWhere, condition.c_str());
        }
    }
    // Updated on every call, suggestion or not, since the test above looks for the change to two.
    gSql.previousCount = gSql.count;
}

// Reads the tables field again after an edit or an insertion. The column list is refilled and a
// join considered only if the parse reports a change, but gSql.valid is updated in either case.
void SqlParseTablesField(PwlWindow* w) {
    std::string text = DlgControlText(w, kIdSqlTables);
    if (text.size() > 255) text.resize(255);
    if (SqlSelectParseTables(text.c_str(), gSql.tables, &gSql.count, &gSql.valid)) {
        SqlFillColumns(w, 24);
        SqlSelectSuggestJoin(w);
    }
}

// The statement of the dialog's six fields; false (after the report) when
// the columns field is empty.
bool SqlSelectBuildStatement(PwlWindow* w, std::string fields[6], std::string* text) {
    for (int i = 0; i < 6; ++i) fields[i] = SqlFieldText(w, kIdSqlColumns + i);
    *text = SqlSelectBuildText(fields);
    return !text->empty();
}

// Builds and parses the statement without running it.
bool SqlSelectCheck(PwlWindow* w) {
    // Works on local copies so that a statement that fails leaves the last good fields in gSql as
    // they were.
    std::string fields[6], text;
    if (!SqlSelectBuildStatement(w, fields, &text)) return false;
    // Counted after the build, so only errors from the parser matter. If the parser fails without
    // reporting anything, the general message is added, so the user sees some reason.
    int before = ErrCount();
    if (!SelectCheckText(text.c_str())) {
        if (ErrCount() == before) ReportError(kSevError, kMsgExpressionInvalid);
        return false;
    }
    // Reached from Verify as well as OK. A verified statement is therefore what the dialog shows
    // next time, even if it is then cancelled.
    for (int i = 0; i < 6; ++i) gSql.fields[i] = fields[i];
    gSql.built = true;
    return true;
}

// Shows the last statement that passed the check. Empty columns and result name get their
// defaults, as on the first opening; the four fields between them are shown as they are, empty or
// not.
void SqlSelectLoadFields(PwlWindow* w) {
    const std::string* f = gSql.fields;
    DlgSetItemText(w, kIdSqlColumns, f[0].empty() ? LoadResString(kStrSqlColumnsDefault) : f[0].c_str());
    for (int i = 1; i < 5; ++i) DlgSetItemText(w, kIdSqlColumns + i, f[i].c_str());
    DlgSetItemText(w, kIdSqlInto, f[5].empty() ? kSelectionName : f[5].c_str());
}

// Pairs each field index with its member of QueryDef. The order must match the control ids, or
// templates would store text under the wrong clause.
MemHandle QueryDef::*const kSqlQuerySlots[6] = {&QueryDef::fields, &QueryDef::tables, &QueryDef::where,
                                                &QueryDef::group,  &QueryDef::order,  &QueryDef::into};

// The six fields, as typed, and the browse flag into a query definition;
// an empty field stays absent from it.
Flag16 SqlSelectToQueryDef(PwlWindow* w, QueryDef* def, SqlSelectState* state) {
    for (int i = 0; i < 6; ++i) {
        std::string text = SqlFieldText(w, kIdSqlColumns + i);
        if (!text.empty() && !QueryTemplateSetText(&(def->*kSqlQuerySlots[i]), text)) return 0;
    }
    def->browse = state->browse;
    return 1;
}

// The fields from a query definition; what it lacks shows as a fresh dialog
// shows it. The tables are parsed at once so that OK knows whether they hold.
void SqlSelectFromQueryDef(PwlWindow* w, const QueryDef* def, SqlSelectState* state, int* valid) {
    auto text = [&](int i) {
        std::string t = QueryTemplateText(def->*kSqlQuerySlots[i]);
        if (t.size() > 255) t.resize(255);
        return SqlTrimmedRight(t);
    };
    std::string columns = text(0), into = text(5);
    DlgSetItemText(w, kIdSqlColumns,
                   columns.empty() ? LoadResString(kStrSqlColumnsDefault) : columns.c_str());
    std::string tables = text(1);
    DlgSetItemText(w, kIdSqlTables, tables.c_str());
    // The valid flag is written even when nothing changed; only the refill of the column list
    // depends on the return value.
    if (SqlSelectParseTables(tables.c_str(), state->tables, &state->count, valid)) SqlFillColumns(w, 24);
    for (int i = 2; i < 5; ++i) DlgSetItemText(w, kIdSqlColumns + i, text(i).c_str());
    DlgSetItemText(w, kIdSqlInto, into.empty() ? kSelectionName : into.c_str());
    state->browse = def->browse ? 1 : 0;
}

// Adapter for QueryTemplateSave: the untyped pointer is the dialog window given in the save case
// of the dialog procedure.
Flag16 SqlStoreTemplate(QueryDef* def, void* w) {
    return SqlSelectToQueryDef(static_cast<PwlWindow*>(w), def, &gSql);
}

// The counterpart for loading. It passes gSql.valid, so the enabling step after the event sees
// whether the loaded tables hold.
void SqlTakeTemplate(const QueryDef* def, void* w) {
    SqlSelectFromQueryDef(static_cast<PwlWindow*>(w), def, &gSql, &gSql.valid);
}

// The text a list inserts into the current field: its caret shift, whether
// it goes in as a list entry and with blanks around it.
void SqlInsertFromList(PwlWindow* w, int list) {
    std::string text;
    int shift = 0;
    if (list == kIdSqlColumnList) {
        char column[100] = {};
        // Needs gSql.tables as last parsed, the same array the column list was filled from.
        if (!DlgGetChosenColumn(w, list, -1, gSql.tables, gSql.count, column, sizeof column)) return;
        text = column;
    } else {
        text = DlgListChosenText(w, list);
    }
    if (text.empty()) return;
    // A table name belongs only in the tables field, so choosing one moves the current field
    // there. The other lists insert wherever the user was last.
    if (list == kIdSqlTableList && gSql.current != kIdSqlTables) gSql.current = kIdSqlTables;
    bool spacing = false;
    if (list == kIdSqlFunctionList) {
        // When no argument template applies to the function, the general argument text is added
        // and the caret moves one place back from the end.
        if (!FunctionArgTemplate(&text)) {
            text += LoadResString(kStrExprArgs);
            shift = -1;
        }
    } else if (list == kIdSqlAggregateList) {
        // The count word takes its own argument text and leaves the caret at the end. The weighted
        // average moves it back two places, and the rest use the general argument text with a
        // shift of one.
        if (text == LoadResString(kStrCountWord)) {
            text += LoadResString(kStrExprCountArgs);
        } else if (StrEqualNoCase(text.c_str(), "wtavg")) {
            text += LoadResString(kStrSqlWtAvgArgs);
            shift = -2;
        } else {
            text += LoadResString(kStrExprArgs);
            shift = -1;
        }
    } else if (list == kIdSqlOperatorList) {
        // The argument text also appears as an operator entry; it gets the caret shift instead of
        // surrounding blanks, which the other operators need to stay apart from their operands.
        if (text == LoadResString(kStrExprArgs))
            shift = -1;
        else
            spacing = true;
    }
    int c = gSql.current;
    // These four fields hold lists, so an inserted name is added as a list entry. The condition
    // and result name are not lists, and an operator is never treated as an entry.
    bool listField = c == kIdSqlColumns || c == kIdSqlTables || c == kIdSqlGroup || c == kIdSqlOrder;
    bool listMode = list != kIdSqlOperatorList && listField;
    // With ten tables already taken, another name would make the parse fail and disable OK, so
    // nothing is inserted.
    if (c == kIdSqlTables && gSql.count >= kSqlSelectMaxTables) return;
    CtlEditInsertText(w, c, 255, text.c_str(), shift, listMode ? 1 : 0, spacing ? 1 : 0);
    // Parsing at once keeps the column list, the join suggestion and the OK button in step with
    // the inserted name.
    if (c == kIdSqlTables) SqlParseTablesField(w);
}

// Cases that break out of the switch end in SqlEnableOkVerify, so they need not update the buttons
// themselves. OK, Cancel and closing return directly.
std::int32_t SqlSelectDialogProc(PwlWindow* w, PwlEvent* e) {
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrSqlSelectTitle));
        CtlComboFill(w, kIdSqlOperatorList, LoadResString(kStrExprOperatorItems), 1);
        std::string functions;
        for (MessageId id : {kStrExprFunctions1, kStrExprFunctions2, kStrExprFunctions3, kStrExprFunctions4})
            functions += LoadResString(id);
        CtlComboFill(w, kIdSqlFunctionList, functions.c_str(), 1);
        CtlComboFill(w, kIdSqlAggregateList, LoadResString(kStrAggNumeric), 1);
        for (int id : {kIdSqlOperatorList, kIdSqlFunctionList, kIdSqlAggregateList}) DlgListChoose(w, id, 0);
        // The fields must be loaded before the tables text is read back and parsed below.
        SqlSelectLoadFields(w);
        std::string tables = DlgControlText(w, kIdSqlTables);
        // The result is ignored on purpose of the fill below: with the same tables as last time
        // the parse reports no change, yet this new window's column list still has to be filled.
        SqlSelectParseTables(tables.c_str(), gSql.tables, &gSql.count, &gSql.valid);
        DlgFillTableList(w, kIdSqlTableList, TblCanEditObjects, 0);
        SqlFillColumns(w, 24);
        gSql.current = kIdSqlTables;
        for (int id : {kIdSqlColumns, kIdSqlTables, kIdSqlWhere}) DlgLimitText(w, id, 255);
        SqlEnableOkVerify(w);
        return 0;
    }
    if (e->kind == kPwlEvClose) {
        // Drops pending errors so that they do not appear after the dialog is gone.
        ErrClear();
        pwl_win_destroy(w);
        return 0;
    }
    if (e->kind != kPwlEvControl) return 0;
    int id = e->control.id;
    switch (id) {
        case 1:
            // The window closes only on a statement that passed. Otherwise the collected errors
            // are shown and the dialog stays open for correction.
            if (SqlSelectCheck(w)) {
                gSql.ok = true;
                pwl_win_destroy(w);
            } else {
                ErrFlush(1);
            }
            return 0;
        case 2:
            ErrClear();
            pwl_win_destroy(w);
            return 0;
        case kIdSqlVerify:
            if (SqlSelectCheck(w)) ReportError(kSevNotice, kMsgExpressionValid);
            // Shows either the notice of success or the errors that SqlSelectCheck collected.
            ErrFlush(1);
            break;
        case kIdSqlBrowse:
            gSql.browse = gSql.browse ? 0 : 1;
            break;
        case kIdSqlClear:
            DlgSetItemText(w, kIdSqlColumns, LoadResString(kStrSqlColumnsDefault));
            for (int f = kIdSqlTables; f <= kIdSqlOrder; ++f) DlgSetItemText(w, f, "");
            DlgSetItemText(w, kIdSqlInto, kSelectionName);
            // The parse state is reset by hand to match the emptied field. With valid at 0, the
            // step after the switch disables OK and Verify until a table is entered again.
            gSql.valid = 0;
            gSql.count = 0;
            gSql.current = kIdSqlTables;
            SqlFillColumns(w, 16);
            break;
        case kIdSqlHelp:
            ShowHelpTopic(1, kSqlDialog);
            break;
        case kIdSqlSaveTemplate:
            QueryTemplateSave(SqlStoreTemplate, w);
            break;
        case kIdSqlLoadTemplate:
            QueryTemplateLoad(SqlTakeTemplate, w);
            break;
        case kIdSqlTableList:
        case kIdSqlColumnList:
        case kIdSqlOperatorList:
        case kIdSqlFunctionList:
        case kIdSqlAggregateList:
            // Only a choice the user made inserts; the list's other notifications do not.
            if (CtlComboChanged(w, id)) SqlInsertFromList(w, id);
            break;
        default:
            // Events from any of the six fields arrive here. The event's field becomes the current
            // one, and only the tables field has further work, because other fields do not affect
            // the column list or the buttons.
            if (id >= kIdSqlColumns && id <= kIdSqlInto) {
                // The field left keeps no selection: only the current field shows where a list inserts.
                if (id != gSql.current) CtlEditSelectEnd(w, gSql.current);
                gSql.current = id;
                if (id == kIdSqlTables) SqlParseTablesField(w);
            }
            break;
    }
    // A handler may have ended the window, so its controls are touched only if it still exists.
    if (pwl_win_is_valid(w)) SqlEnableOkVerify(w);
    return 0;
}

}  // namespace

// The tables array is input and output: each name is compared with the entry of the previous parse
// to detect a change. For "A, B" the count is 2 and valid is 1. For "A," or "A B" the count is 1
// and valid is 0, as a name is missing in the first and a comma in the second. Entries past the
// count are not cleared.
Flag16 SqlSelectParseTables(const char* text, TableRec* tables[kSqlSelectMaxTables], int* count, int* valid) {
    const char* p = text ? text : "";
    int n = 0;
    bool changed = false, good = false;
    for (;;) {
        while (SqlIsBlank(*p)) ++p;
        // Covers both an empty field and a trailing comma; good is still false, so the text is not
        // valid.
        if (!*p) break;  // nothing where a name belongs
        const char* start = p;
        while (*p && *p != ',' && !SqlIsBlank(*p)) ++p;
        // An eleventh name stops the parse before the array is written past its end, and the list
        // counts as not valid.
        if (n == kSqlSelectMaxTables) break;
        std::string name(start, static_cast<std::size_t>(p - start));
        TableRec* table = nullptr;
        if (StrEqualNoCase(name.c_str(), kSelectionName)) {
            TableRec* second = nullptr;
            // The selection is accepted only if it yields a table, but the entry is then set back
            // to null, the mark that stands for the selection.
            if (!SelectionGetTable(&table, &second) || !table) break;
            table = nullptr;
        } else if (!FindTableByName(name.c_str(), nullptr, &table) || !table) {
            break;
        }
        if (tables[n] != table) changed = true;
        tables[n++] = table;
        while (SqlIsBlank(*p)) ++p;
        if (!*p) {
            good = true;
            break;
        }
        if (*p != ',') break;
        ++p;
    }
    // Catches a shortened list, where the remaining entries all match and the loop sees no
    // difference.
    if (n != *count) changed = true;
    *count = n;
    *valid = good && n > 0 ? 1 : 0;
    return changed ? 1 : 0;
}

// An empty statement also gets a blank first; testing for empty before back() is required, since
// back() on an empty string is undefined.
void StmtAppendSpaced(std::string* statement, const char* text) {
    if (statement->empty() || statement->back() != ' ') *statement += ' ';
    *statement += text;
}

// Used twice: on the live fields for checking and on the stored fields for running. Both go
// through the same rules, so the text that runs is built just like the text that was checked.
std::string SqlSelectBuildText(const std::string fields[6]) {
    std::string columns = SqlTrimmedRight(fields[0]);
    if (columns.empty()) {
        // The result name goes into the message, and the empty string returned tells callers to
        // stop without a second report.
        ReportError(kSevError, kMsgSqlSelectNoColumns, fields[5].c_str());
        return "";
    }
    static const MessageId kWords[6] = {kMsgWordSelect,  kMsgWordFrom,    kMsgWordWhere,
                                        kMsgWordGroupBy, kMsgWordOrderBy, kMsgWordInto};
    std::string text = std::string(LoadResString(kWords[0])) + " " + columns;
    for (int i = 1; i < 6; ++i) {
        std::string field = SqlTrimmedRight(fields[i]);
        // An empty field drops its whole clause, except the tables: the From word is written even
        // without a name. Columns * and tables A with the rest empty give Select * From A.
        if (field.empty() && i != 1) continue;
        // The spaced append matters after an empty tables field, where the text already ends in a
        // blank and a second one would follow.
        StmtAppendSpaced(&text, LoadResString(kWords[i]));
        text += ' ';
        text += field;
    }
    return SqlTrimmedRight(text);
}

// Runs the dialog, then the statement, then a browse of the result if asked for. It returns 0 on
// cancel or when the statement fails. Once the statement has run, finding nothing still returns 1,
// and otherwise a browse decides the result.
Flag16 SqlSelectCommand() {
    // gSql outlives the dialog, so an OK from an earlier run must be cleared or a cancel now would
    // run the old statement again.
    gSql.ok = false;
    std::string cancel = LoadResString(kStrCancel);
    std::string labels[] = {LoadResString(kStrSqlLabelColumns), LoadResString(kStrSqlLabelTables),
                            LoadResString(kStrSqlLabelWhere),   LoadResString(kStrSqlLabelGroup),
                            LoadResString(kStrSqlLabelOrder),   LoadResString(kStrSqlLabelInto)};
    std::string lists[] = {LoadResString(kStrSqlListTables), LoadResString(kStrExprColumns),
                           LoadResString(kStrExprOperators), LoadResString(kStrExprFunctions),
                           LoadResString(kStrSqlListAggregates)};
    std::string verify = LoadResString(kStrExprVerify), browse = LoadResString(kStrSelectBrowseLabel);
    std::string clear = LoadResString(kStrUpdColClear);
    std::string saveTemplate = LoadResString(kStrSelectSaveTemplate),
                loadTemplate = LoadResString(kStrSelectLoadTemplate);
    // The definitions keep pointers into the strings above, so those strings must live until the
    // dialog has ended.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 212, 360, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 80, labels[0].c_str(), 21),
        DialogDef(kPwlCtlEdit, 6, 84, 18, 250, "", kIdSqlColumns),
        DialogDef(kPwlCtlText, 26, 8, 36, 80, labels[1].c_str(), 22),
        DialogDef(kPwlCtlEdit, 24, 84, 36, 250, "", kIdSqlTables),
        DialogDef(kPwlCtlText, 44, 8, 54, 80, labels[2].c_str(), 23),
        DialogDef(kPwlCtlEdit, 42, 84, 54, 250, "", kIdSqlWhere),
        DialogDef(kPwlCtlText, 62, 8, 72, 80, labels[3].c_str(), 24),
        DialogDef(kPwlCtlEdit, 60, 84, 72, 250, "", kIdSqlGroup),
        DialogDef(kPwlCtlText, 80, 8, 90, 80, labels[4].c_str(), 25),
        DialogDef(kPwlCtlEdit, 78, 84, 90, 250, "", kIdSqlOrder),
        DialogDef(kPwlCtlText, 98, 8, 108, 80, labels[5].c_str(), 26),
        DialogDef(kPwlCtlEdit, 96, 84, 108, 250, "", kIdSqlInto),
        DialogDef(kPwlCtlText, 6, 258, 16, 350, lists[0].c_str(), 27),
        DialogDef(kPwlCtlListButton, 16, 258, 90, 350, nullptr, kIdSqlTableList),
        DialogDef(kPwlCtlText, 30, 258, 40, 350, lists[1].c_str(), 28),
        DialogDef(kPwlCtlListButton, 40, 258, 114, 350, nullptr, kIdSqlColumnList),
        DialogDef(kPwlCtlText, 54, 258, 64, 350, lists[2].c_str(), 29),
        DialogDef(kPwlCtlListButton, 64, 258, 138, 350, nullptr, kIdSqlOperatorList),
        DialogDef(kPwlCtlText, 78, 258, 88, 350, lists[3].c_str(), 30),
        DialogDef(kPwlCtlListButton, 88, 258, 162, 350, nullptr, kIdSqlFunctionList),
        DialogDef(kPwlCtlText, 102, 258, 112, 350, lists[4].c_str(), 31),
        DialogDef(kPwlCtlListButton, 112, 258, 186, 350, nullptr, kIdSqlAggregateList),
        DialogDef(kPwlCtlCheckBox, 118, 8, 128, 120, browse.c_str(), kIdSqlBrowse),
        DialogDef(kPwlCtlPushButton, 140, 8, 154, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 140, 64, 154, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 140, 120, 154, 170, verify.c_str(), kIdSqlVerify),
        DialogDef(kPwlCtlPushButton, 140, 176, 154, 226, clear.c_str(), kIdSqlClear),
        DialogDef(kPwlCtlPushButton, 140, 232, 154, 282, "Help", kIdSqlHelp),
        DialogDef(kPwlCtlPushButton, 160, 8, 174, 94, saveTemplate.c_str(), kIdSqlSaveTemplate),
        DialogDef(kPwlCtlPushButton, 160, 100, 174, 186, loadTemplate.c_str(), kIdSqlLoadTemplate),
        PwlControlDef{},
    };
    // The dialog's return value alone does not tell OK from Cancel; the ok flag is set only after
    // a successful check.
    if (!RunNumberedDialog(kSqlDialog, defs, kSqlEvents, SqlSelectDialogProc, 0) || !gSql.ok) return 0;
    // The window is gone by now, so the text comes from the fields that SqlSelectCheck stored.
    std::string text = SqlSelectBuildText(gSql.fields);
    if (text.empty() || !RunStatementText(text.c_str(), 1)) return 0;
    if (!gSql.browse) return 1;
    // Nothing to browse is reported as an error.
    if (SelectionIsEmpty()) {
        ReportError(kSevError, kMsgSelectFoundNothing);
        return 1;
    }
    TableRec* last = LastOpenedTable();
    if (!last) return 1;
    // A result table without an alias is browsed under the selection's name.
    std::string alias = last->alias[0] ? last->alias : kSelectionName;
    return RunStatementText(StatementWithName(kStrStmtBrowse, alias.c_str()).c_str(), 1);
}
