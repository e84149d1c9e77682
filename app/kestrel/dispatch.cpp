// Routing of statements by their first keyword, and of Set statements by their
// second.
#include "kestrel/dispatch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/strings.h"
#include "core/utils.h"
#include "kestrel/addcolumn.h"
#include "kestrel/clauses.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/commitstmt.h"
#include "kestrel/createstmt.h"
#include "kestrel/deftable.h"
#include "kestrel/filestmts.h"
#include "kestrel/findstmt.h"
#include "kestrel/hooks.h"
#include "kestrel/insertstmt.h"
#include "kestrel/kwids.h"
#include "kestrel/lexcache.h"
#include "kestrel/menustmt.h"
#include "kestrel/metadata_stmt.h"
#include "kestrel/objectsstmt.h"
#include "kestrel/objstmt.h"
#include "kestrel/openclose.h"
#include "kestrel/packstmt.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel/scriptdlg.h"
#include "kestrel/selectstmt.h"
#include "kestrel/serverstmt.h"
#include "kestrel/sessionstmts.h"
#include "kestrel/settable.h"
#include "kestrel/statements.h"
#include "kestrel/tablestmts.h"
#include "kestrel/tooltarget.h"
#include "kestrel/variables.h"
#include "kestrel/wintext.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

using Handler = Flag16 (*)();

struct Route {
    KeywordId id;
    Handler handler;   // null: refused or not available
    const char* name;  // refused: the statement name of message 1652; else the statement's name
    bool refused;
};

Flag16 EmptyStatement() {
    AdvanceToken();
    return 1;
}

Flag16 QuestionStatement() {
    // The mark alone has no effect; what follows it belongs to it.
    AdvanceToken();
    SkipStatement();
    return 1;
}

const Route kStatements[] = {
    {kKwEndOfStatement, EmptyStatement, "", false},
    {kKwContinue, nullptr, "Continue", false},
    {kKwFind, FindStatement, "Find", false},
    {kKwShade, nullptr, "Shade", false},
    {kKwAdd, AddStatement, "Add", false},
    {kKwAlter, AlterStatement, "Alter", false},
    {kKwBrowse, nullptr, "Browse", false},
    {kKwClose, CloseStatement, "Close", false},
    {kKwCreate, CreateStatement, "Create", false},
    {kKwDrop, DropStmt, "Drop", false},
    {kKwFetch, FetchStmt, "Fetch", false},
    {kKwGraph, nullptr, "Graph", false},
    {kKwInsert, InsertStatement, "Insert", false},
    {kKwOpen, OpenStatement, "Open", false},
    {kKwRename, RenameStmt, "Rename Table", false},
    {kKwSelect, SelectStatement, "Select", false},
    {kKwSet, SetStatement, "Set", false},
    {kKwUpdate, UpdateStatement, "Update", false},
    {kKwMenu, nullptr, "Menu", false},
    {kKwNote, NoteStatement, "Note", false},
    {kKwLine, LineInputStatement, "Line Input", false},
    {kKwDelete, nullptr, "delete", true},
    {kKwShow, nullptr, "Show", false},
    {kKwHide, nullptr, "Hide", false},
    {kKwCommit, CommitStatement, "Commit Table", false},
    {kKwRollback, RollbackStatement, "Rollback Table", false},
    {kKwAutolabel, nullptr, "Autolabel", false},
    {kKwRemove, nullptr, "Remove Map", false},
    {kKwDim, DimStatement, "Dim", false},
    {kKwMap, MapStatement, "Map", false},
    {kKwImport, nullptr, "Import", false},
    {kKwDialog, DialogStatement, "Dialog", false},
    {kKwEnd, EndStatement, "End", false},
    {kKwEvent, EventStatement, "Event", false},
    {kKwRegister, RegisterStatement, "Register", false},
    {kKwLayout, nullptr, "Layout", false},
    {kKwRedim, ReDimStatement, "ReDim", false},
    {kKwUndim, UndimStatement, "Undim", false},
    {kKwQuestion, QuestionStatement, "?", false},
    {kKwExport, nullptr, "Export", false},
    {kKwRun, RunStatement, "Run", false},
    {kKwProgressBar, nullptr, "ProgressBar", false},
    {kKwError, ErrorStatement, "Error", false},
    {kKwGet, GetStatement, "Get", false},
    {kKwPut, PutStatement, "Put", false},
    {kKwInput, InputHashStatement, "Input #", false},
    {kKwStop, nullptr, "Stop", false},
    {kKwSave, SaveStatement, "Save", false},
    {kKwDdeExecute, nullptr, "DDEExecute", false},
    {kKwDdePoke, nullptr, "DDEPoke", false},
    {kKwDdeTerminate, nullptr, "DDETerminate", false},
    {kKwDdeTerminateAll, nullptr, "DDETerminateAll", false},
    {kKwSeek, SeekStatement, "Seek", false},
    {kKwPrintWin, nullptr, "PrintWin", false},
    {kKwPrint, PrintStatement, "Print", false},
    {kKwWrite, WriteHashStatement, "Write #", false},
    {kKwKill, KillStatement, "Kill", false},
    {kKwRandomize, nullptr, "Randomize", false},
    {kKwServer, ServerStatement, "Server", false},
    {kKwTerminate, TerminateStatement, "Terminate Application", false},
    {kKwReload, nullptr, "Reload", false},
    {kKwDefinition, DefinitionTableStmt, "Definition Table", false},
    {kKwStatusBar, nullptr, "StatusBar", false},
    {kKwOvDebug, nullptr, "OVDebug", false},
    {kKwPack, PackTableStatement, "Pack Table", false},
    {kKwObjects, ObjectsStatement, "Objects", false},
    {kKwBeep, nullptr, "Beep", false},
    {kKwBegin_metadata, BeginMetadataStatement, "begin_metadata", false},
    {kKwUnlink, UnlinkStatement, "Unlink", false},
    {kKwMetadata, MetadataStatement, "Metadata", false},
    {kKwReproject, nullptr, "Reproject", false},
    {kKwRelief, nullptr, "Relief Shade", false},
    {kKwWfs, WfsStatement, "WFS", false},
};

const Route kSetStatements[] = {
    {kKwShade, nullptr, "Set Shade", false},
    {kKwBrowse, nullptr, "Set Browse", false},
    {kKwDate, SetDateWindowStatement, "Set Date Window", false},
    {kKwFile, SetFileTimeoutStmt, "Set File Timeout", false},
    {kKwGraph, nullptr, "Set Graph", false},
    {kKwNext, nullptr, "Set Next Document", false},
    {kKwTable, SetTableStatement, "Set Table", false},
    {kKwArea, nullptr, "Set Area Units", false},
    {kKwWindow, nullptr, "Set Window", false},
    {kKwCommand, SetCommandInfoStmt, "Set Command Info", false},
    {kKwMap, nullptr, "Set Map", false},
    {kKwNode, SetNodeStmt, "Set Node", false},
    {kKwResolution, SetResolutionStatement, "Set Resolution", false},
    {kKwLegend, nullptr, "Set Legend", false},
    {kKwEvent, SetEventProcessing, "Set Event Processing", false},
    {kKwLayout, nullptr, "Set Layout", false},
    {kKwApplication, nullptr, "Set Application Window", false},
    {kKwDigitizer, nullptr, "Set Digitizer", false},
    {kKwCoordSys, SetCoordSysStmt, "Set CoordSys", false},
    {kKwDistance, nullptr, "Set Distance Units", false},
    {kKwStyle, SetStyleStmt, "Set Style", false},
    {kKwPaper, nullptr, "Set Paper Units", false},
    {kKwAutopost, SetAutopostStatement, "Set Autopost", false},
    {kKwProgressBars, nullptr, "Set ProgressBars", false},
    {kKwRedistricter, nullptr, "Set Redistricter", false},
    {kKwFormat, SetFormatStatement, "Set Format", false},
    {kKwTarget, SetTargetStatement, "Set Target", false},
    {kKwDrag, SetDragStatement, "Set Drag", false},
    {kKwHandler, SetHandlerStatement, "Set Handler", false},
    {kKwCartographic, nullptr, "Set Cartographic Legend", false},
    {kKwMap3D, nullptr, "Set Map3D", false},
    {kKwPrismMap, nullptr, "Set PrismMap", false},
};

constexpr std::size_t kStatementCount = sizeof kStatements / sizeof kStatements[0];
constexpr std::size_t kSetCount = sizeof kSetStatements / sizeof kSetStatements[0];
// Handlers installed by the layers above over the routes they own.
Handler gInstalledStatements[kStatementCount];
Handler gInstalledSet[kSetCount];
// The statements of two words other than Set and Create that a layer above
// owns, each with the word after its first, and their installed handlers.
constexpr KeywordId kOwnedPairs[][2] = {
    {kKwAdd, kKwMap},    {kKwSave, kKwWindow},     {kKwAlter, kKwCartographic}, {kKwAdd, kKwCartographic},
    {kKwAlter, kKwMenu}, {kKwAlter, kKwButtonPad}, {kKwAlter, kKwButton},
};
constexpr std::size_t kOwnedPairCount = sizeof kOwnedPairs / sizeof kOwnedPairs[0];
Handler gInstalledPairs[kOwnedPairCount];
// The index of the pair, or kOwnedPairCount when no layer may own it.
std::size_t OwnedPairIndex(KeywordId first, KeywordId second) {
    std::size_t i = 0;
    while (i < kOwnedPairCount && (kOwnedPairs[i][0] != first || kOwnedPairs[i][1] != second)) ++i;
    return i;
}

Handler RouteHandler(const Route* r) {
    if (r >= kStatements && r < kStatements + kStatementCount) {
        Handler h = gInstalledStatements[r - kStatements];
        if (h) return h;
    } else if (r >= kSetStatements && r < kSetStatements + kSetCount) {
        Handler h = gInstalledSet[r - kSetStatements];
        if (h) return h;
    }
    return r->handler;
}

const Route* FindRoute(const Route* table, std::size_t count, KeywordId id) {
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].id == id) return &table[i];
    return nullptr;
}

const Route* FindStatementRoute(KeywordId id) {
    // Show and Hide were statements of their own only in old sources.
    if ((id == kKwShow || id == kKwHide) && SyntaxVersion() >= 200) return nullptr;
    // Asked for every statement run: the table is indexed by word once (the
    // first route of a word is the one found, as in the table's order).
    static const std::vector<std::int16_t> index = [] {
        std::size_t top = 0;
        for (const Route& r : kStatements)
            if (r.id > 0) top = std::max(top, static_cast<std::size_t>(r.id));
        std::vector<std::int16_t> v(top + 1, -1);
        for (std::size_t i = kStatementCount; i-- > 0;)
            if (kStatements[i].id > 0)
                v[static_cast<std::size_t>(kStatements[i].id)] = static_cast<std::int16_t>(i);
        return v;
    }();
    const auto at = static_cast<std::size_t>(id);
    if (at >= index.size() || index[at] < 0) return nullptr;
    return &kStatements[index[at]];
}

// A statement word whose handler this build does not have: reported, consumed,
// and the statement fails, so nothing is ignored in silence.
Flag16 ReportNotAvailable(const char* name) {
    ReportError(kSevError, kMsgNotAvailable, name);
    if (HaveToken()) AdvanceToken();
    return 0;
}

// An assignment of a line met before: the variable it found then.
struct KeptAssignment {
    int index;
};
constexpr int kKeptAssignment = 2;

Flag16 NonKeywordPath() {
    char word[33];
    word[0] = '\0';
    ValueCell* token = CurrentToken();
    bool isKeyword = token && token->type == kValKeyword;
    LexStatementSlot slot{};
    const bool keep = GetRunMode() == kRunText && token && !isKeyword && LexStatementSlotTake(&slot);
    if (keep) {
        // The name and "=" as they were; the value is read as usual.
        KeptAssignment kept{};
        if (LexKeptStatementFind(&slot, kKeptAssignment, &kept, sizeof kept, 2))
            return AssignStatementValue(kept.index);
    }
    if (token) TokenText(token, word, sizeof word);
    if (GetRunMode() == kRunText && token && !isKeyword) {
        int index = InteractiveVarFind(word);
        if (index >= 0) {
            const Flag16 ok = AssignStatement(index);
            if (ok && keep && ErrCount() == 0) {
                const KeptAssignment kept{index};
                LexKeptStatementStore(&slot, kKeptAssignment, &kept, sizeof kept);
            }
            return ok;
        }
        // "name =" is an assignment to a variable that does not exist (looked
        // at in the text, so that the report names the word's own place).
        if (LexAssignmentAhead()) {
            ReportError(kSevError, kMsgNoSuchVariableAssign, word);
            return 0;
        }
    }
    ReportError(kSevError, kMsgNoSuchStatement, word);
    // A statement keyword is consumed, so that the skip does not stop at it.
    if (isKeyword && KeywordFlag(token)) AdvanceToken();
    return 0;
}

}  // namespace

StatementRouteInfo StatementRouteOf(KeywordId id, int afterSet) {
    const Route* r = afterSet
                         ? FindRoute(kSetStatements, sizeof kSetStatements / sizeof kSetStatements[0], id)
                         : FindStatementRoute(id);
    if (!r) return {StatementRoute::kNone, nullptr};
    if (r->refused) return {StatementRoute::kRefused, r->name};
    if (r->id == kKwEndOfStatement) return {StatementRoute::kEmpty, r->name};
    if (!RouteHandler(r)) return {StatementRoute::kNotAvailable, r->name};
    return {StatementRoute::kHandler, r->name};
}

// The keyword after the current token, read from the text without moving the cursor.
static int NextKeywordInText() {
    const char* p = gLexer.scan ? SkipSpaces(gLexer.scan) : nullptr;
    int length = 0;
    return p && *p ? LexScanToken(p, &length) : 0;
}

// A definition or query file is run as statements; it may hold only the
// statements that define or query a table (Definition Table, Open Table,
// Create View, Select and the metadata section), never anything else.
static bool AllowedInDefinitionFile(KeywordId id) {
    switch (id) {
        case kKwDefinition:
        case kKwSelect:
        case kKwBegin_metadata:
            return true;
        case kKwOpen:
            return NextKeywordInText() == kKwTable;
        case kKwCreate:
            return NextKeywordInText() == kKwView;
        default:
            return false;
    }
}

// Statements that only read tables and variables: what their expressions
// bind to stays as it is, and the tables they read may stay open for the
// next one. Every other statement may change both.
bool StatementOnlyReads(KeywordId id, const Route* route) {
    if (!route) return CurrentToken() && CurrentToken()->type != kValKeyword;  // an assignment
    return id == kKwFetch || id == kKwPrint || id == kKwEndOfStatement;
}

namespace {

Flag16 DispatchOneStatement() {
    LocForceNumericC();
    Flag16 result = 0;
    KeywordId id = CurrentKeyword();
    const Route* route = id ? FindStatementRoute(id) : nullptr;
    TableDefinitionContext* definition = CurrentDefinitionContext();
    const bool reads = StatementOnlyReads(id, route) && !(definition && definition->active);
    const bool allowed = ExprCacheAllowed();
    if (!reads) {
        ExprCacheInvalidate();
        // An Insert after an Insert finds the table's files still open.
        if (id == kKwInsert)
            TableHeldCloseAllButInserts();
        else
            TableHeldCloseAll();
    }
    ExprCacheAllow(reads);
    struct AllowRestore {
        bool allowed, reads;
        ~AllowRestore() {
            ExprCacheAllow(allowed);
            if (!reads) ExprCacheInvalidate();
        }
    } restore{allowed, reads};
    if (definition && definition->active && !AllowedInDefinitionFile(id)) {
        char word[32];
        word[0] = '\0';
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        ReportError(kSevError, kMsgDefinitionStatementRefused, word);
        result = 0;
    } else if (WindowTextRestricted() && !WindowTextAllowsStatement(id, route ? route->name : nullptr)) {
        result = 0;
    } else if (route) {
        if (route->refused) {
            ReportError(kSevError, kMsgRefused, route->name);
            AdvanceToken();
            result = 0;
        } else if (Handler handler = RouteHandler(route)) {
            result = handler();
        } else {
            result = ReportNotAvailable(route->name);
        }
    } else {
        result = NonKeywordPath();
    }
    if (result && ErrCount() == 0) return result;

    SkipStatement();
    if (ErrCount() == 0) ReportError(kSevError, kMsgStatementFailed);
    if (ErrFirstCode() == kMsgSilentStop) return 0;
    return ErrFlush(0);
}

}  // namespace

Flag16 DispatchStatement() {
    const Flag16 result = DispatchOneStatement();
    if (const KestrelHooks* h = KestrelGetHooks(); h && h->statementDone) h->statementDone();
    return result;
}

Flag16 SetStatement() {
    AdvanceToken();
    KeywordId id = CurrentKeyword();
    const Route* route =
        id ? FindRoute(kSetStatements, sizeof kSetStatements / sizeof kSetStatements[0], id) : nullptr;
    if (!route) {
        char word[32];
        word[0] = '\0';
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        ReportError(kSevError, kMsgWordAfterKeyword, word, KeywordText(kKwSet));
        return 0;
    }
    Handler handler = RouteHandler(route);
    if (!handler) return ReportNotAvailable(route->name);
    return handler();
}

Flag16 StatementInstall(KeywordId first, KeywordId second, StatementHandler handler) {
    if (first == kKwCreate) return CreateStatementInstall(second, handler);
    if (first != kKwSet && second) {
        const std::size_t i = OwnedPairIndex(first, second);
        if (i == kOwnedPairCount) return 0;
        gInstalledPairs[i] = handler;
        return 1;
    }
    const bool afterSet = first == kKwSet;
    const Route* table = afterSet ? kSetStatements : kStatements;
    std::size_t count = afterSet ? kSetCount : kStatementCount;
    Handler* installed = afterSet ? gInstalledSet : gInstalledStatements;
    const Route* r = FindRoute(table, count, afterSet ? second : first);
    if (!r || r->refused) return 0;
    installed[r - table] = handler;
    return 1;
}

StatementHandler InstalledAddMapStatement() {
    return InstalledStatementPair(kKwAdd, kKwMap);
}

StatementHandler InstalledSaveWindowStatement() {
    return InstalledStatementPair(kKwSave, kKwWindow);
}

StatementHandler InstalledStatementPair(KeywordId first, KeywordId second) {
    const std::size_t i = OwnedPairIndex(first, second);
    return i < kOwnedPairCount ? gInstalledPairs[i] : nullptr;
}
