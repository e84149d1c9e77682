/*
 * Joins the interpreter to the layers around it. At start-up it hands the core, coordinate system,
 * selection and function library layers pointers to functions they can call without knowing who
 * provides them. In the other direction, gHooks holds the calls the interpreter makes upward; the
 * layers above fill it through the setter, and while an entry is empty the break and cancel checks
 * answer 0.
 */
#include "kestrel/hooks.h"

#include "coordsys/hooks.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "kestrel/apphandlers.h"
#include "kestrel/clauses.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/dde.h"
#include "kestrel/expr.h"
#include "kestrel/filerun.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "kestrel/query.h"
#include "kestrel/querydriver.h"
#include "kestrel/runstate.h"
#include "kestrel/scriptdlg.h"
#include "kestrel/selectstmt.h"
#include "kestrel/serverstmt.h"
#include "kestrel_lib/hooks.h"
#include "selection/hooks.h"
#include "selection/selection.h"
#include "tables/tablerec.h"

namespace {

KestrelHooks gHooks{};
ORV_HOOK_TABLE(KestrelHooks, gHooks, kKestrelHookSlots);

void AppsSelectionChanged(int kind, std::int32_t row) {
    NotifyAppsSelection(kind, row);
}

// Prefers statementLine to the line reached so far: 12 with line at 14 gives 12, while a
// statementLine of 0 gives 14. Without an include frame it gives 0 and leaves both outputs
// untouched.
Flag16 StatementFile(FileHandle* file, std::int32_t* line) {
    IncludeFrame* frame = CurrentIncludeFrame();
    if (!frame) return 0;
    *file = frame->file;
    *line = frame->statementLine > 0 ? frame->statementLine : frame->line;
    return 1;
}

}  // namespace

void KestrelSetHooks(const KestrelHooks* hooks) {
    gHooks = hooks ? *hooks : KestrelHooks{};
}
const KestrelHooks* KestrelGetHooks() {
    return &gHooks;
}

void KestrelStart() {
    ProgramStart();
    // The current table is copied, changed in one entry and set again, so core hooks that others
    // have filled stay in place.
    CoreHooks core = *CoreGetHooks();
    core.statementFile = StatementFile;
    CoreSetHooks(&core);

    CoordSysHooks coordsys{};
    coordsys.parseClause = ParseCoordSysClauseText;
    CoordSysSetHooks(&coordsys);

    // Views, saved queries and query results: the query driver's part.
    QueryDriverStart();

    SelectInstallSubSelectHooks();

    // The selection: "Selection" names the table of the selected rows, which
    // the query engine makes when needed; programs hear of every change.
    SelectionHooks selection = *SelectionGetHooks();
    selection.rebuild = SelectionRebuild;
    selection.appsNotify = AppsSelectionChanged;
    SelectionSetHooks(&selection);

    KestrelLibHooks lib{};
    lib.commandInfo = GetCommandInfo;
    lib.readControlValue = ScriptDialogReadValue;
    lib.triggerControl = ScriptDialogTrigger;
    KestrelLibSetHooks(&lib);

    // Programs open DDE conversations through the two functions.
    DdeFunctionsInstall(1);
    ServerStatementsStart();
}

Flag16 KestrelUserBreak() {
    return gHooks.userBreak ? gHooks.userBreak() : 0;
}

Flag16 KestrelUserCancel() {
    return gHooks.userCancel ? gHooks.userCancel() : 0;
}

void KestrelSelectTable(TableRec* table) {
    SelectionUpdate(table, nullptr, -1, nullptr, 1, 0);
}

void KestrelClearSelection() {
    SelectionUpdate(nullptr, nullptr, -1, nullptr, 0, 0);
}
