// The sheet chooser (dialog 2203). The descriptions are taken from the
// seamless table's rows and kept in order, so that a typed text is sought
// among them as an index would seek it; the neighbours of its place are
// compared loosely, and a page of six of them is offered.
#include "maptools/seamlesschooser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/helpers.h"
#include "kestrel_lib/builtins.h"
#include "kestrel_lib/fnargs.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/seamless.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"

namespace {

// Lets the user pick one sheet of a seamless table and opens it as a table of its own.
// SeamlessSheetLookup reads the rows into a ChooserRec, runs the dialog on it and then opens the
// path of the row in found. ChooserProc hands the typed text or a selected list line to Lookup,
// which either sets found, so that the dialog closes, or shows a page of candidates. The
// GetSeamlessSheet function gives programs the same dialog and returns the alias of the sheet.
constexpr int kChooserDialog = 2203;
constexpr int kChooserPage = 6;
constexpr int kChooserTaken = 84;  // a loose score above this is the sheet

struct SheetRow {
    std::string description, path;
};

// Lives on the stack of SeamlessSheetLookup, and the dialog gets its address as window data. Both
// pageStart and found are indexes into rows, so rows must keep its order and size while the dialog
// runs. A found of -1 means no choice.
struct ChooserRec {
    TableRec* table = nullptr;
    std::vector<SheetRow> rows;  // in the order of their descriptions
    std::string typed;
    std::size_t pageStart = 0;
    int found = -1;
};

// Strips the space character alone, at both ends; a string of spaces becomes empty.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    std::size_t a = 0;
    while (a < s.size() && s[a] == ' ') ++a;
    return s.substr(a);
}

// The one order for both the sort in SheetRows and the search in Lookup. If they differed,
// lower_bound would look in the wrong place.
bool DescriptionBefore(const std::string& a, const std::string& b) {
    return StrCompareNoCase(a.c_str(), b.c_str()) < 0;
}

// The rows' paths and descriptions (columns 1 and 2), without moving the
// table's current row.
std::vector<SheetRow> SheetRows(TableRec* t) {
    std::vector<SheetRow> rows;
    QueryColumn* columns = TableColumns(t);
    // The list stays empty when the table has fewer than two columns or cannot be acquired; Lookup
    // then finds nothing.
    if (!columns || t->columnCount < 2 || !AcquireTable(t)) return rows;
    RowPosition kept{};
    RowPositionSave(&kept, t);
    const std::int32_t count = TableRowCount(t);
    for (std::int32_t row = 1; row <= count; ++row) {
        // A row that cannot be fetched or read is left out, so an index into the result is no row
        // number of the table.
        if (!FetchRow(t, kFetchRow, row, nullptr, nullptr, nullptr)) continue;
        char path[260] = {}, description[256] = {};
        if (!QueryColumnText(&columns[0], path, sizeof path) ||
            !QueryColumnText(&columns[1], description, sizeof description))
            continue;
        rows.push_back(SheetRow{Trimmed(description), Trimmed(path)});
    }
    RowPositionRestore(&kept);
    ReleaseTable(t);
    // Stable, so sheets with equal descriptions keep the order of the table, and an exact search
    // takes the first of them.
    std::stable_sort(rows.begin(), rows.end(), [](const SheetRow& a, const SheetRow& b) {
        return DescriptionBefore(a.description, b.description);
    });
    return rows;
}

void ChooserSetText(PwlWindow* w, int id, const char* text) {
    if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_set_title(c, text ? text : "");
}

// The selection counts from the top of the page, not from the start of rows; a negative one
// selects nothing.
void ShowPage(PwlWindow* w, ChooserRec* c, int select) {
    PwlWindow* list = pwl_ctl_get(w, 8);
    if (!list) return;
    pwl_list_clear(list);
    for (std::size_t i = c->pageStart; i < c->rows.size() && i < c->pageStart + kChooserPage; ++i)
        pwl_list_insert(list, -1, c->rows[i].description.c_str());
    if (select >= 0) pwl_list_select(list, select, 1);
    if (PwlWindow* b = pwl_ctl_get(w, 9)) pwl_win_enable(b, c->pageStart > 0 ? 1 : 0);
    // With 14 rows and a page starting at 6, row 12 follows and the button is on; from 12 on it is
    // off.
    if (PwlWindow* b = pwl_ctl_get(w, 10))
        pwl_win_enable(b, c->pageStart + kChooserPage < c->rows.size() ? 1 : 0);
}

// Seeks the typed text: an exact description, else a loose match among the
// neighbours of its place, else a page round that place (0).
bool Lookup(PwlWindow* w, ChooserRec* c) {
    const std::string& text = c->typed;
    if (text.empty() || c->rows.empty()) return false;
    // Gives the first row that does not sort before the text, or the end when all do; pos is then
    // the number of rows.
    const auto at = std::lower_bound(
        c->rows.begin(), c->rows.end(), text,
        [](const SheetRow& r, const std::string& t) { return DescriptionBefore(r.description, t); });
    const std::size_t pos = static_cast<std::size_t>(at - c->rows.begin());
    if (at != c->rows.end() && StrEqualNoCase(at->description.c_str(), text.c_str())) {
        c->found = static_cast<int>(pos);
        return true;
    }
    // Looks at up to n rows and stops at the end of the list. The score starts at -1, so even a
    // score of 0 yields a row, and on a tie the earlier row stays. With no row to look at, the
    // result is -1.
    auto best = [&](std::size_t from, std::size_t n, int* score) {
        int bestRow = -1;
        *score = -1;
        for (std::size_t i = from; i < c->rows.size() && i < from + n; ++i) {
            const int s = NamesMatchLoosely(c->rows[i].description.c_str(), text.c_str());
            if (s > *score) *score = s, bestRow = static_cast<int>(i);
        }
        return bestRow;
    };
    int score = 0;
    // Five rows before the place and three from it on: pos 10 tries rows 5 to 12, pos 2 tries rows
    // 0 to 7.
    const int near = best(pos >= 5 ? pos - 5 : 0, 8, &score);
    if (near >= 0 && score > kChooserTaken) {
        c->found = near;
        return true;
    }
    // Starts four rows before the place so that neighbours on both sides show: pos 10 gives rows 6
    // to 11. The best of them comes up selected, and OK then finds its description exactly.
    c->pageStart = pos >= 4 ? pos - 4 : 0;
    const int inPage = best(c->pageStart, kChooserPage, &score);
    ShowPage(w, c, inPage >= 0 ? inPage - static_cast<int>(c->pageStart) : -1);
    ChooserSetText(w, 11, LoadResString(kStrSheetNotFound));
    return false;
}

std::int32_t ChooserProc(PwlWindow* w, PwlEvent* e) {
    auto* c = reinterpret_cast<ChooserRec*>(pwl_win_get_data(w));
    if (!c) return 1;
    if (e->kind == kPwlEvCreate) {
        QueryColumn* columns = TableColumns(c->table);
        char name[64] = {};
        if (columns && c->table->columnCount >= 2) ColumnNameOrCol(name, sizeof name, &columns[1], 2);
        ChooserSetText(w, 4, name);
        ChooserSetText(w, 14, LoadResString(kStrSheetTypeDescription));
        ChooserSetText(w, 5, "");
        ChooserSetText(w, 11, "");
        ChooserSetText(w, 13, "");
        if (PwlWindow* b = pwl_ctl_get(w, 9)) pwl_win_enable(b, 0);
        if (PwlWindow* b = pwl_ctl_get(w, 10)) pwl_win_enable(b, 0);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        // With found at -1, SeamlessSheetLookup opens nothing after the dialog.
        c->found = -1;
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id == 5 && e->control.a == 0) {
        c->typed = Trimmed(DialogFieldText(w, 5, 256));
        // A selected line goes before the typed text on OK, so a list left from an earlier search
        // could override what was just typed.
        if (PwlWindow* list = pwl_ctl_get(w, 8)) pwl_list_clear(list);
        ChooserSetText(w, 11, "");
    } else if ((id == 8 && e->control.a) || id == 1) {
        // Without a selected line, the text last taken from the edit field is sought.
        char item[256] = {};
        if (PwlWindow* list = pwl_ctl_get(w, 8); list && pwl_list_get_selected_text(list, item, sizeof item))
            c->typed = Trimmed(item);
        // When nothing is found the dialog stays open for another try.
        if (Lookup(w, c)) pwl_win_destroy(w);
    } else if (id == 2) {
        c->found = -1;
        pwl_win_destroy(w);
    } else if (id == 9 || id == 10) {
        // Lookup can leave a start that is no multiple of six. From 4, going back stops at 0,
        // since the unsigned index would wrap below it.
        if (id == 9)
            c->pageStart = c->pageStart >= kChooserPage ? c->pageStart - kChooserPage : 0;
        else if (c->pageStart + kChooserPage < c->rows.size())
            c->pageStart += kChooserPage;
        ShowPage(w, c, -1);
    } else if (id == 12) {
        ShowHelpTopic(1, kChooserDialog);
    }
    return 1;
}

Flag16 BiGetSeamlessSheet(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const char* name = nullptr;
    if (!FnArgText(call, 1, &name)) return 0;
    TableRec* t = nullptr;
    if (!FindTableByName(name, nullptr, &t) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return 0;
    }
    if (!TableSeamless(t)) {
        ReportError(kSevError, kMsgNotSeamless, name);
        return 0;
    }
    TableRec* sheet = SeamlessSheetLookup(t);
    // Leaving the dialog without a choice, or a sheet that does not open, is no error here: the
    // result is an empty text.
    return FnSetText(call.Result(), sheet ? sheet->alias : "");
}

}  // namespace

TableRec* SeamlessSheetLookup(TableRec* seamless) {
    // Held until the sheet has been opened; SheetRows takes and releases a hold of its own in
    // between.
    if (!TableSeamless(seamless) || !AcquireTable(seamless)) return nullptr;
    ChooserRec c;
    c.table = seamless;
    c.rows = SheetRows(seamless);
    // Named strings, because the definitions below take pointers into them that must stay valid
    // while the dialog runs.
    const std::string title = LoadResString(kStrSheetChooserTitle), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 200, 260, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 210, "", 14),
        DialogDef(kPwlCtlText, 22, 8, 32, 70, "", 4),
        DialogDef(kPwlCtlEdit, 20, 74, 32, 210, "", 5),
        DialogDef(kPwlCtlListBox, 38, 8, 112, 170, "", 8),
        DialogDef(kPwlCtlPushButton, 38, 176, 52, 210, "<<", 9),
        DialogDef(kPwlCtlPushButton, 56, 176, 70, 210, ">>", 10),
        DialogDef(kPwlCtlText, 116, 8, 126, 210, "", 11),
        DialogDef(kPwlCtlText, 128, 8, 138, 210, "", 13),
        DialogDef(kPwlCtlPushButton, 140, 8, 154, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 140, 64, 154, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 140, 120, 154, 170, "Help", 12),
        PwlControlDef{},
    };
    RunNumberedDialog(kChooserDialog, defs, kDlgEventMask, ChooserProc, reinterpret_cast<PwlAttrValue>(&c));
    TableRec* sheet = nullptr;
    if (c.found >= 0) {
        // The chosen sheet opens as a table of its own, found from the seamless table's folder.
        char path[kPathSize];
        StrCopyBounded(path, c.rows[static_cast<std::size_t>(c.found)].path.c_str(), sizeof path);
        BaseTableRec* own = seamless->baseCount > 0 ? seamless->bases[0] : nullptr;
        // A relative path is resolved against the definition of the first base table; without one
        // it is used as the row gives it.
        if (own && own->definition > 0) PathResolveRelative(path, own->definition);
        // LastOpenedTable is asked straight after the open, before another open can change its
        // answer.
        if (OpenTableDefinitionSimple(path, "", 0, 0, 0, 0)) sheet = LastOpenedTable();
    }
    ReleaseTable(seamless);
    return sheet;
}

void SeamlessChooserInstall(int on) {
    BuiltinInstall("GetSeamlessSheet", on ? BiGetSeamlessSheet : nullptr);
}
