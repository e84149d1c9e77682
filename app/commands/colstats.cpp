// Column statistics: the choice of a table and a numeric column, the scan
// of its rows under a progress run, and the read-only results.
#include "commands/colstats.h"

#include <cmath>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "core/basics.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tables/predicates.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

namespace {

// Works out the statistics of one numeric column in a single pass. ColumnStatsCommand asks for a
// table and a column, hands them to ColumnStatsScan, and opens the results only when the scan ran
// to its end. The scan goes in slices: ColumnStatsStep gathers the count, extremes, sum and sum of
// squares, and the mean, variance and deviation are derived from those totals afterwards. A
// ColumnStatsState travels as window data through both dialogs, while the scan keeps an instance
// of its own as task data and copies its totals out.
constexpr int kColStatsChooseDialog = 3670;
constexpr int kColStatsResultDialog = 3680;
constexpr std::uint32_t kColStatsEvents = 0x48023;
// Hundredths of a second a slice of the scan may take before the progress dialog runs again.
constexpr std::uint32_t kColStatsSlice = 200;

// The value fields of the results dialog take the ids 4 to 13, so its Help button comes after them
// at 14.
enum : int { kCsTable = 4, kCsColumn = 5, kCsChooseHelp = 6, kCsResultHelp = 14 };

// The choose dialog fills in the names, column and result but leaves table null; the command looks
// the table up by name again.
struct ColumnStatsState {
    TableRec* table = nullptr;
    int column = -1;
    ColumnStats stats;
    char tableName[32] = {};
    char columnName[32] = {};
    // True until the first slice has started the fetch; later slices go on from where the last one
    // stopped.
    bool first = true;
    std::int16_t result = 0;
};

// One slice of the scan. Returns 1 when its time is used up and more rows may follow, and 0 at the
// end of the table or on a cancel; only the end sets task->done, which tells the two apart.
Flag16 ColumnStatsStep(ProgressTask* task) {
    auto* s = static_cast<ColumnStatsState*>(task->data);
    const std::uint32_t start = TickCount100();
    if (s->first) {
        FetchRow(s->table, kFetchFirst, 0, nullptr, nullptr, nullptr);
        s->first = false;
    }
    QueryColumn* column = TableColumns(s->table) + s->column;
    for (;;) {
        std::int16_t end = 0;
        // A fetch can bring neither a row nor the end; such a pass adds nothing to the totals or
        // the progress, and the loop goes on.
        const Flag16 loaded = FetchRow(s->table, kFetchNext, 0, nullptr, nullptr, &end);
        if (end) {
            task->done = 1;
            return 0;
        }
        if (loaded) {
            ValueCell value{};
            double x = 0;
            // The outcome is kept in a flag so that the cell is freed on the failing path too. A
            // value that cannot be read as a number is left out of count, so it does not pull the
            // mean towards 0.
            const bool read = QueryColumnEval(column, &value) && ValueToDouble(&value, &x);
            FreeValue(&value);
            if (read) {
                ColumnStats& st = s->stats;
                // The first value sets both extremes. Without the count test the initial 0 would
                // remain the minimum of a column holding 5 and 9.
                if (st.count == 0 || x < st.minimum) st.minimum = x;
                if (st.count == 0 || x > st.maximum) st.maximum = x;
                ++st.count;
                st.sum += x;
                st.sumSquares += x * x;
            }
            ProgressTaskAddDone(task, 1, 1);
        }
        if (ProgressTaskCancelled(task)) return 0;
        // Tested after the fetch, so even a slow table moves on by at least one fetch in each
        // slice.
        if (TickCount100() - start >= kColStatsSlice) return 1;
    }
}

// Refills the column list only when another table is chosen, so picking the same table again keeps
// the chosen column.
void ColumnStatsFillColumns(PwlWindow* w, ColumnStatsState* s) {
    std::string name = DlgListChosenText(w, kCsTable);
    if (name == s->tableName) return;
    StrCopyBounded(s->tableName, name.c_str(), sizeof s->tableName);
    TableRec* table = FindTableByName(s->tableName);
    DlgFillColumnListByType(w, kCsColumn, &table, 1, 1, 0);
}

std::int32_t ColumnStatsChooseProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<ColumnStatsState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgFillTableList(w, kCsTable, TblHasNumericColumns, 0);
        // Emptying the remembered name makes the call below see a change and fill the columns for
        // the table chosen at the start.
        s->tableName[0] = '\0';
        ColumnStatsFillColumns(w, s);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        switch (e->control.id) {
            case kCsTable:
                ColumnStatsFillColumns(w, s);
                break;
            case 1: {
                std::string column = DlgListChosenText(w, kCsColumn);
                StrCopyBounded(s->columnName, column.c_str(), sizeof s->columnName);
                TableRec* table = FindTableByName(s->tableName);
                // Without a table or a chosen column the index is -1, and OK then ends like
                // Cancel, with result 0.
                s->column = table && !column.empty() ? PickerColumnIndex(table, s->columnName) : -1;
                s->result = s->column >= 0 ? 1 : 0;
                pwl_win_destroy(w);
                break;
            }
            case 2:
                s->result = 0;
                pwl_win_destroy(w);
                break;
            case kCsChooseHelp:
                ShowHelpTopic(1, kColStatsChooseDialog);
                break;
            default:
                break;
        }
    }
    return 1;
}

std::int32_t ColumnStatsResultProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<ColumnStatsState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        const ColumnStats& st = s->stats;
        DlgSetItemText(w, 4, s->tableName);
        DlgSetItemText(w, 5, s->columnName);
        DlgSetInt(w, 6, st.count);
        DlgSetDouble(w, 7, st.minimum);
        DlgSetDouble(w, 8, st.maximum);
        DlgSetDouble(w, 9, st.maximum - st.minimum);
        DlgSetDouble(w, 10, st.sum);
        // With no values counted, the mean, variance and deviation fields stay blank, while the
        // extremes, range and sum show 0.
        if (st.count != 0) {
            DlgSetDouble(w, 11, ColumnStatsMean(st));
            DlgSetDouble(w, 12, ColumnStatsVariance(st));
            DlgSetDouble(w, 13, ColumnStatsDeviation(st));
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        if (e->control.id == 1 || e->control.id == 2)
            pwl_win_destroy(w);
        else if (e->control.id == kCsResultHelp)
            ShowHelpTopic(1, kColStatsResultDialog);
    }
    return 1;
}

// True only when OK was pressed with a usable column; closing the window leaves result at its
// initial 0.
bool ColumnStatsChoose(ColumnStatsState* s) {
    std::string title = LoadResString(kStrColStatsTitle), table = LoadResString(kStrColStatsTable),
                column = LoadResString(kStrColStatsColumn), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 110, 250, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 70, table.c_str(), 20),
        DialogDef(kPwlCtlListButton, 6, 74, 80, 204, nullptr, kCsTable),
        DialogDef(kPwlCtlText, 26, 6, 36, 70, column.c_str(), 21),
        DialogDef(kPwlCtlListButton, 24, 74, 98, 204, nullptr, kCsColumn),
        DialogDef(kPwlCtlPushButton, 48, 20, 62, 70, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 48, 78, 62, 128, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 48, 136, 62, 186, "Help", kCsChooseHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kColStatsChooseDialog, defs, kColStatsEvents, ColumnStatsChooseProc,
                      reinterpret_cast<PwlAttrValue>(s));
    return s->result == 1;
}

void ColumnStatsShow(ColumnStatsState* s) {
    // The order must match the ids that ColumnStatsResultProc fills: caption i stands beside the
    // field with id 4 + i.
    static const MessageId kCaptions[] = {kStrColStatsTable,    kStrColStatsColumn,  kStrColStatsCount,
                                          kStrColStatsMinimum,  kStrColStatsMaximum, kStrColStatsRange,
                                          kStrColStatsSum,      kStrColStatsMean,    kStrColStatsVariance,
                                          kStrColStatsDeviation};
    std::string captions[10];
    for (int i = 0; i < 10; ++i) captions[i] = LoadResString(kCaptions[i]);
    std::string title = LoadResString(kStrColStatsTitle), cancel = LoadResString(kStrCancel);
    // Exactly filled: the window, ten captions with ten fields, three buttons and the empty end
    // entry make 25. Another statistic needs two more.
    PwlControlDef defs[25];
    int n = 0;
    defs[n++] = DialogDef(kPwlTypeModal, 40, 40, 216, 250, title.c_str(), 0);
    for (int i = 0; i < 10; ++i) {
        // Lines are 14 apart: the last, i = 9, starts at 132 and ends at 142, above the buttons at
        // 150.
        const int top = 6 + i * 14;
        defs[n++] = DialogDef(kPwlCtlText, top, 6, top + 10, 90, captions[i].c_str(), 30 + i);
        defs[n++] = DialogDef(kPwlCtlText, top, 94, top + 10, 204, "", 4 + i);
    }
    defs[n++] = DialogDef(kPwlCtlPushButton, 150, 20, 164, 70, "OK", 1, kPwlCtlDefault);
    defs[n++] = DialogDef(kPwlCtlPushButton, 150, 78, 164, 128, cancel.c_str(), 2);
    defs[n++] = DialogDef(kPwlCtlPushButton, 150, 136, 164, 186, "Help", kCsResultHelp);
    defs[n] = PwlControlDef{};
    RunNumberedDialog(kColStatsResultDialog, defs, kColStatsEvents, ColumnStatsResultProc,
                      reinterpret_cast<PwlAttrValue>(s));
}

}  // namespace

double ColumnStatsMean(const ColumnStats& s) {
    return s.count ? s.sum / s.count : 0;
}

double ColumnStatsVariance(const ColumnStats& s) {
    if (!s.count) return 0;
    const double mean = ColumnStatsMean(s);
    // Mean of the squares less the square of the mean. For 2 and 4 the sum is 6 and the squares
    // add up to 20, so 20 / 2 - 3 * 3 = 1.
    const double v = s.sumSquares / s.count - mean * mean;
    // Also keeps the square root in ColumnStatsDeviation from getting a negative argument.
    return v < 0 ? 0 : v;
}

double ColumnStatsDeviation(const ColumnStats& s) {
    return std::sqrt(ColumnStatsVariance(s));
}

Flag16 ColumnStatsScan(TableRec* table, int column, ColumnStats* out) {
    // Rejected arguments return before anything is acquired, and out keeps its old contents.
    if (!table || !out || column < 0 || column >= PickerColumnCount(table)) return 0;
    ColumnStatsState s;
    s.table = table;
    s.column = column;
    ProgressTask task;
    ProgressTaskInit(&task, &s, LoadResString(kStrColStatsProgress), 1, TableRowCount(table));
    task.step = ColumnStatsStep;
    // The table is held for the whole run and released whether the scan finished or was cancelled.
    if (!AcquireTable(table)) return 0;
    const Flag16 done = ProgressRun(&task);
    ReleaseTable(table);
    *out = s.stats;
    // A cancelled scan has already copied its partial totals to out, so callers must go by this
    // result.
    return done && !task.cancelled ? 1 : 0;
}

Flag16 ColumnStatsCommand(std::int32_t) {
    ColumnStatsState s;
    if (!ColumnStatsChoose(&s)) return 0;
    // The dialog hands over a name, not a pointer, and the column index counts within the table of
    // that name.
    TableRec* table = FindTableByName(s.tableName);
    if (!table) return 0;
    if (!ColumnStatsScan(table, s.column, &s.stats)) return 0;
    ColumnStatsShow(&s);
    return 1;
}
