// Routing of statements by their first keyword, and of Set statements by their
// second.
#include "kestrel/dispatch.h"

#include <cstring>

#include "core/errors.h"
#include "core/strings.h"
#include "core/utils.h"
#include "kestrel/clauses.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/commitstmt.h"
#include "kestrel/createstmt.h"
#include "kestrel/deftable.h"
#include "kestrel/insertstmt.h"
#include "kestrel/kwids.h"
#include "kestrel/metadata_stmt.h"
#include "kestrel/objstmt.h"
#include "kestrel/openclose.h"
#include "kestrel/runstate.h"
#include "kestrel/statements.h"
#include "kestrel/tablestmts.h"
#include "kestrel/variables.h"
#include "res/msgids.h"

namespace {

using Handler = Flag16 (*)();

struct Route {
    KeywordId id;
    Handler handler;       // null: refused or not available
    const char* name;      // refused: the statement name of message 1652; else the statement's name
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
    {kIdContinue, nullptr, "Continue", false},
    {kIdFind, nullptr, "Find", false},
    {kIdShade, nullptr, "Shade", false},
    {kIdAdd, nullptr, "Add Map", false},
    {kIdAlter, AlterStatement, "Alter", false},
    {kIdBrowse, nullptr, "Browse", false},
    {kIdClose, CloseStatement, "Close", false},
    {kIdCreate, CreateStatement, "Create", false},
    {kIdDrop, DropStmt, "Drop", false},
    {kIdFetch, FetchStmt, "Fetch", false},
    {kIdGraph, nullptr, "Graph", false},
    {kIdInsert, InsertStatement, "Insert", false},
    {kIdOpen, OpenStatement, "Open", false},
    {kIdRename, nullptr, "Rename Table", true},
    {kIdSelect, nullptr, "Select", false},
    {kIdSet, SetStatement, "Set", false},
    {kIdUpdate, UpdateStatement, "Update", false},
    {kIdMenu, nullptr, "Menu", false},
    {kIdNote, NoteStatement, "Note", false},
    {kIdLine, nullptr, "Line Input", false},
    {kIdDelete, nullptr, "delete", true},
    {kIdShow, nullptr, "Show", false},
    {kIdHide, nullptr, "Hide", false},
    {kIdCommit, CommitStatement, "Commit Table", false},
    {kIdRollback, RollbackStatement, "Rollback Table", false},
    {kIdAutolabel, nullptr, "Autolabel", false},
    {kIdRemove, nullptr, "Remove Map", false},
    {kIdDim, DimStatement, "Dim", false},
    {kIdMap, MapStatement, "Map", false},
    {kIdImport, nullptr, "import", true},
    {kIdDialog, nullptr, "Dialog", false},
    {kIdEnd, EndStatement, "End", false},
    {kIdEvent, EventStatement, "Event", false},
    {kIdRegister, nullptr, "Register", false},
    {kIdLayout, nullptr, "Layout", false},
    {kIdRedim, ReDimStatement, "ReDim", false},
    {kIdUndim, UndimStatement, "Undim", false},
    {kKwQuestion, QuestionStatement, "?", false},
    {kIdExport, nullptr, "export", true},
    {kIdRun, nullptr, "Run", false},
    {kIdProgressBar, nullptr, "ProgressBar", false},
    {kIdError, ErrorStatement, "Error", false},
    {kIdGet, nullptr, "Get", false},
    {kIdPut, nullptr, "Put", false},
    {kIdInput, nullptr, "Input #", false},
    {kIdStop, nullptr, "Stop", false},
    {kIdSave, nullptr, "Save", false},
    {kIdDdeExecute, nullptr, "DDEExecute", false},
    {kIdDdePoke, nullptr, "DDEPoke", false},
    {kIdDdeTerminate, nullptr, "DDETerminate", false},
    {kIdDdeTerminateAll, nullptr, "DDETerminateAll", false},
    {kIdSeek, nullptr, "Seek", false},
    {kIdPrintWin, nullptr, "PrintWin", false},
    {kIdPrint, PrintStatement, "Print", false},
    {kIdWrite, nullptr, "Write #", false},
    {kIdKill, nullptr, "Kill", false},
    {kIdRandomize, nullptr, "Randomize", false},
    {kIdServer, nullptr, "Server", false},
    {kIdTerminate, nullptr, "Terminate Application", false},
    {kIdReload, nullptr, "Reload", false},
    {kIdDefinition, DefinitionTableStmt, "Definition Table", false},
    {kIdStatusBar, nullptr, "StatusBar", false},
    {kIdOvDebug, nullptr, "OVDebug", false},
    {kIdPack, nullptr, "Pack Table", true},
    {kIdObjects, nullptr, "Objects", false},
    {kIdBeep, nullptr, "Beep", false},
    {kIdBeginMetadata, BeginMetadataStatement, "begin_metadata", false},
    {kIdUnlink, nullptr, "Unlink", false},
    {kIdMetadata, MetadataStatement, "Metadata", false},
    {kIdReproject, nullptr, "Reproject", false},
    {kIdRelief, nullptr, "Relief Shade", false},
    {kIdWfs, WfsStatement, "WFS", false},
};

const Route kSetStatements[] = {
    {kIdShade, nullptr, "Set Shade", false},
    {kIdBrowse, nullptr, "Set Browse", false},
    {kIdDate, nullptr, "Set Date Window", false},
    {kIdFile, SetFileTimeoutStmt, "Set File Timeout", false},
    {kIdGraph, nullptr, "Set Graph", false},
    {kIdNext, nullptr, "Set Next Document", false},
    {kIdTable, nullptr, "Set Table", false},
    {kIdArea, nullptr, "Set Area Units", false},
    {kIdWindow, nullptr, "Set Window", false},
    {kIdCommand, SetCommandInfoStmt, "Set Command Info", false},
    {kIdMap, nullptr, "Set Map", false},
    {kIdNode, SetNodeStmt, "Set Node", false},
    {kIdResolution, nullptr, "Set Resolution", false},
    {kIdLegend, nullptr, "Set Legend", false},
    {kIdEvent, SetEventProcessing, "Set Event Processing", false},
    {kIdLayout, nullptr, "Set Layout", false},
    {kIdApplication, nullptr, "Set Application Window", false},
    {kIdDigitizer, nullptr, "Set Digitizer", false},
    {kIdCoordSys, SetCoordSysStmt, "Set CoordSys", false},
    {kIdDistance, nullptr, "Set Distance Units", false},
    {kIdStyle, SetStyleStmt, "Set Style", false},
    {kIdPaper, nullptr, "Set Paper Units", false},
    {kIdAutopost, nullptr, "Set Autopost", false},
    {kIdProgressBars, nullptr, "Set ProgressBars", false},
    {kIdRedistricter, nullptr, "Set Redistricter", false},
    {kIdFormat, nullptr, "Set Format", false},
    {kIdTarget, nullptr, "Set Target", false},
    {kIdDrag, nullptr, "Set Drag", false},
    {kIdHandler, nullptr, "Set Handler", false},
    {kIdCartographic, nullptr, "Set Cartographic Legend", false},
    {kIdMap3D, nullptr, "Set Map3D", false},
    {kIdPrismMap, nullptr, "Set PrismMap", false},
};

const Route* FindRoute(const Route* table, std::size_t count, KeywordId id) {
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].id == id) return &table[i];
    return nullptr;
}

const Route* FindStatementRoute(KeywordId id) {
    // Show and Hide were statements of their own only in old sources.
    if ((id == kIdShow || id == kIdHide) && SyntaxVersion() >= 200) return nullptr;
    return FindRoute(kStatements, sizeof kStatements / sizeof kStatements[0], id);
}

// A statement word whose handler this build does not have: reported, consumed,
// and the statement fails, so nothing is ignored in silence.
Flag16 ReportNotAvailable(const char* name) {
    ReportError(kSevError, kMsgNotAvailable, name);
    if (HaveToken()) AdvanceToken();
    return 0;
}

// Whether the token after the current one is "=", looked at in the text
// without moving the cursor (so that a report names the word's own place).
bool NextTokenIsEquals() {
    const char* p = gLexer.scan ? SkipSpaces(gLexer.scan) : nullptr;
    if (!p || *p != '=') return false;
    int length = 0;
    return LexScanToken(p, &length) == kKwEq;
}

Flag16 NonKeywordPath() {
    char word[33];
    word[0] = '\0';
    ValueCell* token = CurrentToken();
    if (token) TokenText(token, word, sizeof word);
    bool isKeyword = token && token->type == kValKeyword;
    if (GetRunMode() == kRunText && token && !isKeyword) {
        int index = InteractiveVarFind(word);
        if (index >= 0) return AssignStatement(index);
        // "name =" is an assignment to a variable that does not exist.
        if (NextTokenIsEquals()) {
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
    const Route* r = afterSet ? FindRoute(kSetStatements, sizeof kSetStatements / sizeof kSetStatements[0], id)
                              : FindStatementRoute(id);
    if (!r) return {StatementRoute::kNone, nullptr};
    if (r->refused) return {StatementRoute::kRefused, r->name};
    if (r->id == kKwEndOfStatement) return {StatementRoute::kEmpty, r->name};
    if (!r->handler) return {StatementRoute::kNotAvailable, r->name};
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
    constexpr int kWordTable = 1089, kWordView = 1092;
    switch (id) {
        case kIdDefinition:
        case kIdSelect:
        case kIdBeginMetadata:
            return true;
        case kIdOpen:
            return NextKeywordInText() == kWordTable;
        case kIdCreate:
            return NextKeywordInText() == kWordView;
        default:
            return false;
    }
}

Flag16 DispatchStatement() {
    LocForceNumericC();
    Flag16 result = 0;
    KeywordId id = CurrentKeyword();
    const Route* route = id ? FindStatementRoute(id) : nullptr;
    TableDefinitionContext* definition = CurrentDefinitionContext();
    if (definition && definition->active && !AllowedInDefinitionFile(id)) {
        char word[32];
        word[0] = '\0';
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        ReportError(kSevError, kMsgDefinitionStatementRefused, word);
        result = 0;
    } else if (route) {
        if (route->refused) {
            ReportError(kSevError, kMsgRefused, route->name);
            AdvanceToken();
            result = 0;
        } else if (!route->handler) {
            result = ReportNotAvailable(route->name);
        } else {
            result = route->handler();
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

Flag16 SetStatement() {
    AdvanceToken();
    KeywordId id = CurrentKeyword();
    const Route* route = id ? FindRoute(kSetStatements, sizeof kSetStatements / sizeof kSetStatements[0], id) : nullptr;
    if (!route) {
        char word[32];
        word[0] = '\0';
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        ReportError(kSevError, kMsgWordAfterKeyword, word, KeywordText(kIdSet));
        return 0;
    }
    if (!route->handler) return ReportNotAvailable(route->name);
    return route->handler();
}
