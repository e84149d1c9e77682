#include "kestrel/serverstmt.h"

#include <cstring>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "kestrel/clauses.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "kestrel/runtext.h"
#include "remotedb/hooks.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvstmt.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// The connection numbered n, checked against the session; reports 961.
SrvConnection* ServerConnectionOf(std::int32_t number) {
    ServerSession* session = GetServerSession();
    SrvConnection* c = session ? SrvConnectionById(session, number) : nullptr;
    if (!c || !SrvCheckConnection(session, c)) {
        if (!c) {
            ErrClear();
            ReportError(kSevError, kMsgSrvUnknownConnection);
        }
        return nullptr;
    }
    return c;
}

SrvStatement* ServerStatementOf(std::int32_t number) {
    ServerSession* session = GetServerSession();
    if (!session) {
        ReportError(kSevError, kMsgSrvUnknownStatement);
        return nullptr;
    }
    SrvStatement* st = SrvStatementByNumber(session, nullptr, number);
    if (!st || !SrvCheckStatement(session, st)) return nullptr;
    return st;
}

// "Fetch" followed by a direction, a row, or Into a table.
Flag16 ServerFetchClause(SrvStatement* st) {
    std::int32_t direction = kSrvFetchNext;
    if (TestKeyword(kKwNext)) {
        AdvanceToken();
    } else if (TestKeyword(kKwPrev)) {
        direction = kSrvFetchPrev;
        AdvanceToken();
    } else if (TestKeyword(kKwFirst)) {
        direction = kSrvFetchFirst;
        AdvanceToken();
    } else if (TestKeyword(kKwLast)) {
        direction = kSrvFetchLast;
        AdvanceToken();
    } else if (TestKeyword(kKwRec)) {
        AdvanceToken();
        if (!ParseIntExpr(&direction)) return 0;
    } else if (TestKeyword(kKwInto)) {
        AdvanceToken();
        std::string table;
        if (!ParseStringExprText(&table)) return 0;
        char name[32];
        if (StrEqualNoCase(table.c_str(), "Selection")) {
            NextQueryName(name);
            table = name;
        }
        MemHandle path = nullptr;
        if (TestKeyword(kKwFile)) {
            AdvanceToken();
            if (!ParseTablePathExpr(&path)) return 0;
            const char* p = static_cast<const char*>(path);
            if (FileFindHandle(p, kFileKindAnyName) > 0) {
                ReportError(kSevError, kMsgFileAlreadyOpen, p);
                FreeHandle(&path);
                return 0;
            }
        }
        Flag16 ok = SrvSetFetchTarget(st, table.c_str(), path ? static_cast<const char*>(path) : nullptr);
        FreeHandle(&path);
        if (!ok) return 0;
        direction = 0;
    } else {
        if (!ParseIntExpr(&direction)) return 0;
    }
    return SrvFetchRow(st->connection, st, direction);
}

Flag16 ServerBindClause(SrvStatement* st) {
    AdvanceToken();  // "bind"
    if (!ExpectKeyword(kKwColumn)) return 0;
    std::int32_t column = 0;
    if (!ParseIntExpr(&column) || !ExpectKeyword(kKwTo)) return 0;
    ValueCell* value = nullptr;
    ValueCell* status = nullptr;
    int valueIndex = 0, statusIndex = 0;
    if (!ParseVariableRef(&value, &valueIndex) || !ExpectKeyword(kKwComma) ||
        !ParseVariableRef(&status, &statusIndex))
        return 0;
    return SrvCallBindColumn(st->connection, st, column, value, 0, status, 0);
}

// Reads Symbol, Pen and Brush clauses of a catalogue style text: the first
// pen is the line's, the second the region border's.
Flag16 ServerParseStyleText(CurrentStylesRec* styles, const char* text) {
    InterpreterContext saved;
    SaveInterpreterContext(&saved);
    LexBeginText(text);
    AdvanceToken();
    Flag16 any = 0;
    int pens = 0;
    while (HaveToken()) {
        Flag16 ok = 0;
        if (TestKeyword(kKwSymbol)) {
            ok = ParseSymbolClause(&styles->symbol);
        } else if (TestKeyword(kKwPen) || TestKeyword(kKwLine)) {
            ok = ParsePenClause(pens++ == 0 ? &styles->linePen : &styles->borderPen);
        } else if (TestKeyword(kKwBrush)) {
            ok = ParseBrushClause(&styles->brush);
        }
        if (!ok) break;
        any = 1;
    }
    RestoreInterpreterContext(&saved);
    return any;
}

Flag16 ServerExecText(const char* text) {
    return ExecStatementText(text, 0);
}

}  // namespace

Flag16 ServerStatement() {
    AdvanceToken();  // "server"
    std::int32_t number = 0;
    if (!ParseIntExpr(&number)) return 0;
    switch (CurrentKeyword()) {
        case kKwDisconnect: {
            AdvanceToken();
            SrvConnection* c = ServerConnectionOf(number);
            return c ? SrvDisconnectAll(c, 1) : 0;
        }
        case kKwBegin: {
            AdvanceToken();
            if (!ExpectKeyword(kKwTransaction)) return 0;
            SrvConnection* c = ServerConnectionOf(number);
            return c ? SrvCallBeginTransaction(c) : 0;
        }
        case kKwCommit: {
            AdvanceToken();
            SrvConnection* c = ServerConnectionOf(number);
            return c ? SrvCallCommit(c) : 0;
        }
        case kKwRollback: {
            AdvanceToken();
            SrvConnection* c = ServerConnectionOf(number);
            return c ? SrvCallRollback(c) : 0;
        }
        case kKwFetch: {
            AdvanceToken();
            SrvStatement* st = ServerStatementOf(number);
            return st ? ServerFetchClause(st) : 0;
        }
        case kKwBind: {
            SrvStatement* st = ServerStatementOf(number);
            return st ? ServerBindClause(st) : 0;
        }
        case kKwClose:
        case kKwBreak: {
            AdvanceToken();
            SrvStatement* st = ServerStatementOf(number);
            return st ? SrvCloseStatement(st->connection, st) : 0;
        }
        default:
            return 0;
    }
}

void ServerStatementsStart() {
    RemoteDbHooks hooks = *RemoteDbGetHooks();
    hooks.execStatement = ServerExecText;
    hooks.userBreak = KestrelUserBreak;
    hooks.parseStyleText = ServerParseStyleText;
    RemoteDbSetHooks(&hooks);
}
