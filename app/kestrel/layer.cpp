/*
 * Connects the interpreter to its neighbours through tables of function pointers. KestrelStart
 * hands the interpreter's services to the core, coordinate system, tables and library layers,
 * which can reach them only once it has run. In the other direction, gKestrelHooks holds the
 * callbacks supplied from above, and is empty until KestrelSetHooks fills it.
 */
#include "kestrel/layer.h"

#include "coordsys/layer.h"
#include "core/layer.h"
#include "kestrel/clauses.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/expr.h"
#include "kestrel/filerun.h"
#include "kestrel/lexer.h"
#include "kestrel/query.h"
#include "kestrel/queryfile.h"
#include "kestrel/runstate.h"
#include "kestrel_lib/layer.h"
#include "tables/layer.h"

namespace {

Flag16 StatementFile(FileHandle* file, std::int32_t* line) {
    IncludeFrame* frame = CurrentIncludeFrame();
    // Without an include frame the outputs stay untouched, so a caller must check the result
    // first.
    if (!frame) return 0;
    *file = frame->file;
    *line = frame->statementLine > 0 ? frame->statementLine : frame->line;
    return 1;
}

}  // namespace

void KestrelStart() {
    // Core's current table is copied and one field replaced, which keeps its other hooks; the
    // tables below start empty.
    CoreHooks core = *CoreGetHooks();
    core.statementFile = StatementFile;
    CoreSetHooks(&core);

    CoordSysHooks coordsys{};
    coordsys.parseClause = ParseCoordSysClauseText;
    CoordSysSetHooks(&coordsys);

    TablesHooks tables{};
    tables.evaluate = EvaluateExpression;
    tables.codeEqual = ExprCodeEqual;
    tables.isColumnRef = ExprIsColumnRef;
    tables.refersToTable = ExprRefersToTable;
    tables.toText = ExpressionToText;
    tables.freeCode = FreeExprCode;
    tables.transformObject = TransformObjectValue;
    tables.runDefinitionFile = RunFileByHeader;
    tables.readQueryText = ReadQueryText;
    tables.setTokenRecorder = LexSetRecorder;
    tables.tokenText = TokenText;
    tables.freeQueryResult = QueryResultFree;
    TablesSetHooks(&tables);

    KestrelLibHooks lib{};
    lib.commandInfo = GetCommandInfo;
    KestrelLibSetHooks(&lib);
}

namespace {
KestrelHooks gKestrelHooks{};
}  // namespace

void KestrelSetHooks(const KestrelHooks* hooks) {
    gKestrelHooks = hooks ? *hooks : KestrelHooks{};
}

const KestrelHooks* KestrelGetHooks() {
    return &gKestrelHooks;
}
