// The ODBC server driver: the 32 Srv entry points over unixODBC. The driver
// manager finds the data sources and database drivers through the user's (or
// the test's) odbc.ini and odbcinst.ini; this library only translates.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "platform/srv/srvabi.h"
#include "platform/srv/srvtext.h"

// Gives an entry C linkage and default visibility, so it can be looked up by its plain, unmangled
// name in the built library even when other symbols are hidden.
#define SRV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kOdbcDriverName = "ORVODBC";
// A character or binary value longer than this is cut short.
constexpr SQLLEN kOdbcValueCap = 65536;

// The one ODBC environment that the connections share. SrvInit creates it, SrvConnect allocates
// its connection handles from it, SrvSources lists through it and SrvUnloadDriver frees it.
SQLHENV gOdbcEnv = SQL_NULL_HENV;

// What DescribeResult learned about one result column. Entry i belongs with s->columns[i], which
// holds the buffer. Once columns are bound the vector must not grow or move, because ODBC holds
// the address of each entry's indicator.
struct OdbcColumn {
    std::string name;
    std::string alias;
    std::string baseTable;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT decimals = 0;
    // Stays at "unknown" when the driver gives no answer. SrvColumnEditable refuses only a plain
    // "read only", so an unknown column is judged by its base table and name.
    SQLLEN updatable = SQL_ATTR_READWRITE_UNKNOWN;
    // Written by ODBC at each fetch through the address given to SQLBindCol: the value's length in
    // bytes, SQL_NULL_DATA or SQL_NO_TOTAL. SrvFetch turns it into the length the caller sees.
    SQLLEN indicator = 0;
    std::uint8_t code = 0;
};

// Hangs on SrvConnection::driverData, which owns it. SrvConnect attaches it after a successful
// login and SrvDisconnect deletes it.
struct OdbcConn {
    SQLHDBC dbc = SQL_NULL_HDBC;
    // False when the connect string says SCROLL=NO. Statements then keep the driver's default
    // cursor type, which may allow nothing but forward fetches.
    bool scroll = true;
};

// Hangs on SrvStatement::driverData from the first SrvExecute or SrvPrepare until SrvClose with
// drop. The record and its handle are reused from one statement text to the next.
struct OdbcStmt {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    std::string traceSql;  // the statement text and rows fetched, for the trace
    long traceRows = -1;   // -1: no result open
    std::vector<OdbcColumn> columns;
    // The driver keeps the address of each parameter's length: a deque keeps
    // them where they are while later parameters are added.
    std::deque<SQLLEN> parameterLengths;
    // Keeps DescribeResult from binding again when a prepared statement runs a second time.
    // FreeColumns clears it.
    bool described = false;
    // Set after a successful run, even one that gave no columns, and cleared by SrvClose or by the
    // next SrvExecute or SrvPrepare. SrvFetch refuses to work without it.
    bool cursorOpen = false;
};

// One catalogue listing, kept in SrvIterState::driver. It has a statement handle of its own, so a
// listing can run without touching the caller's SrvStatement.
struct OdbcIter {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// With ORV_SRV_TRACE naming a file, every statement run is written there
// when its result closes, as the rows it gave, a tab and its text: a
// developer's view of what the server was asked and what it sent.
void TraceResult(OdbcStmt* os) {
    if (!os || os->traceRows < 0) return;
    long rows = os->traceRows;
    // Reset before the trace file is looked at, so a result is reported at most once: a second
    // close, or a new run after a close, finds -1 and returns.
    os->traceRows = -1;
    const char* path = std::getenv("ORV_SRV_TRACE");
    if (!path || !path[0]) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::string line = os->traceSql;
        // Keeps the record on one line. Three rows fetched from "SELECT a", a line feed and "FROM
        // t" are written as 3, a tab and "SELECT a FROM t".
        for (char& ch : line)
            if (ch == '\n' || ch == '\r') ch = ' ';
        std::fprintf(f, "%ld\t%s\n", rows, line.c_str());
        std::fclose(f);
    }
}

// Writes out the previous result before its text and count are replaced, then counts from 0. A
// null text keeps the one SrvPrepare stored, so each run of a prepared statement gets its own line
// with the same text.
void TraceStart(OdbcStmt* os, const char* sql) {
    TraceResult(os);
    if (sql) os->traceSql = sql;
    os->traceRows = 0;
}

OdbcConn* ConnOf(SrvConnection* c) {
    return c ? static_cast<OdbcConn*>(c->driverData) : nullptr;
}
OdbcStmt* StmtOf(SrvStatement* s) {
    return s ? static_cast<OdbcStmt*>(s->driverData) : nullptr;
}

// Replaces whatever error the connection held. Without a connection there is nowhere to keep the
// error and it is dropped; null texts are stored as empty ones.
void SetError(SrvConnection* c, std::int16_t code, const char* text1, const char* text2) {
    if (!c) return;
    c->errorCode = code;
    SrvTextCopy(c->errorText1, text1 ? text1 : "", sizeof c->errorText1);
    SrvTextCopy(c->errorText2, text2 ? text2 : "", sizeof c->errorText2);
}

// The first diagnostic record of a handle: the server's message and the call.
void SetDiagError(SrvConnection* c, SQLSMALLINT type, SQLHANDLE handle, const char* call) {
    SQLCHAR state[8] = {0};
    SQLCHAR text[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::string message;
    // Must run before any other ODBC call on the same handle, since such a call discards the
    // earlier diagnostics. For the same reason callers read the error first and free the handle
    // afterwards.
    if (handle && SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length))) {
        message = reinterpret_cast<const char*>(text);
        while (!message.empty() &&
               (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
    } else {
        message = "no message from the ODBC driver";
    }
    // Names the call and, when there is one, the SQLSTATE: a query on a missing table may give
    // "SQLExecDirect (42S02)". With no diagnostic record the call's name stands alone.
    std::string where =
        std::string(call) + (state[0] ? std::string(" (") + reinterpret_cast<char*>(state) + ")" : "");
    SetError(c, kSrvCodeServerError, message.c_str(), where.c_str());
}

// The guard in front of calls that use ConnOf(c)->dbc. It accepts a null connection, and on
// refusal it has already stored the error, so callers just return. Both the driver record and the
// connected flag must be present.
bool NeedConnected(SrvConnection* c) {
    OdbcConn* oc = ConnOf(c);
    if (oc && oc->dbc != SQL_NULL_HDBC && c->connected) return true;
    SetError(c, kSrvCodeNotConnected, c ? c->dataSource : "", "");
    return false;
}

// A failed query gives an empty text and no error, so an item the driver does not know cannot make
// SrvConnect fail.
std::string InfoText(SQLHDBC dbc, SQLUSMALLINT what) {
    char buffer[1024] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, what, buffer, sizeof buffer, &length))) return "";
    return buffer;
}

// For items that ODBC defines as 32 bits wide; InfoShort is for those of 16. SQLGetInfo ignores
// the buffer size for numbers and writes the item's own width, so asking for a 32-bit item through
// InfoShort would write past its variable.
SQLUINTEGER InfoWord(SQLHDBC dbc, SQLUSMALLINT what) {
    SQLUINTEGER value = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, what, &value, sizeof value, nullptr))) return 0;
    return value;
}

SQLUSMALLINT InfoShort(SQLHDBC dbc, SQLUSMALLINT what) {
    SQLUSMALLINT value = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, what, &value, sizeof value, nullptr))) return 0;
    return value;
}

// The code chosen here decides how DescribeResult binds a column and what SrvColumnWidth reports;
// SrvIterateColumns uses it for table columns too. A type left at 0, because it could not be read,
// falls to the default and becomes text.
std::uint8_t TypeCodeOf(SQLSMALLINT type) {
    switch (type) {
        case SQL_DECIMAL:
        case SQL_NUMERIC:
        // A 64-bit integer is a decimal of its 19 digits: the program's
        // integers have 32 bits, and such a decimal becomes a float.
        case SQL_BIGINT:
            return kSrvTypeDecimal;
        case SQL_INTEGER:
            return kSrvTypeInteger;
        case SQL_SMALLINT:
        case SQL_TINYINT:
            return kSrvTypeSmallInt;
        case SQL_BIT:
            return kSrvTypeLogical;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return kSrvTypeFloat;
        case SQL_DATE:
        case SQL_TYPE_DATE:
            return kSrvTypeDate;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return kSrvTypeBinary;
        default:
            // Texts, times and every type without a number form arrive as text.
            return kSrvTypeChar;
    }
}

// The types that travel as one double. DescribeResult, SrvBindParm and SrvFetch all ask here, so
// that the bound C type, the buffer size and the reported length agree. A new number type has to
// be added here as well as in TypeCodeOf.
bool IsNumberCode(std::uint8_t code) {
    return code == kSrvTypeDecimal || code == kSrvTypeInteger || code == kSrvTypeSmallInt ||
           code == kSrvTypeLogical || code == kSrvTypeFloat;
}

std::string ColumnText(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
    char buffer[512] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(stmt, column, field, buffer, sizeof buffer, &length, nullptr)))
        return "";
    return buffer;
}

// For attributes that are numbers: ODBC returns these through the last argument, while ColumnText
// reads the ones that come back in the character buffer.
SQLLEN ColumnNumber(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLLEN fallback) {
    SQLLEN value = fallback;
    if (!SQL_SUCCEEDED(SQLColAttribute(stmt, column, field, nullptr, 0, nullptr, &value))) return fallback;
    return value;
}

// Frees the buffers and drops the indicators that SQLBindCol was given, so no fetch may follow on
// the old bindings. EnsureStatement unbinds before calling it, and SrvClose frees the handle right
// after. A partly built table is fine too: its unused entries are null, which free accepts.
void FreeColumns(SrvStatement* s) {
    if (!s) return;
    if (s->columns) {
        for (std::int32_t i = 0; i < s->columnCount; ++i) std::free(s->columns[i].buffer);
        std::free(s->columns);
    }
    s->columns = nullptr;
    s->columnCount = 0;
    if (OdbcStmt* os = StmtOf(s)) {
        os->columns.clear();
        os->described = false;
    }
}

// Describes the result columns of an executed statement and binds a buffer
// to each: texts and dates as text, numbers as one double, binary as bytes.
bool DescribeResult(SrvConnection* c, SrvStatement* s) {
    OdbcStmt* os = StmtOf(s);
    // A prepared statement that runs again keeps its bindings, so the buffer pointers in
    // s->columns stay valid from one run to the next.
    if (os->described) return true;
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(os->stmt, &n))) {
        SetDiagError(c, SQL_HANDLE_STMT, os->stmt, "SQLNumResultCols");
        return false;
    }
    FreeColumns(s);
    // Set after FreeColumns, which would otherwise clear it again.
    os->described = true;
    // A statement such as an UPDATE has no result columns. That is a success, with s->columns null
    // and a count of 0.
    if (n <= 0) return true;
    // Comes from calloc because FreeColumns releases it with free, and because zeroed entries let
    // a table that was abandoned halfway be freed by the same loop.
    auto* bound =
        static_cast<SrvBoundColumn*>(std::calloc(static_cast<std::size_t>(n), sizeof(SrvBoundColumn)));
    if (!bound) {
        SetError(c, kSrvCodeNoDriverMemory, "", "");
        return false;
    }
    // Sized in one step before the loop: each SQLBindCol below takes the address of an entry's
    // indicator, and later growth would move the entries.
    os->columns.resize(static_cast<std::size_t>(n));
    s->columns = bound;
    s->columnCount = n;
    for (SQLSMALLINT i = 0; i < n; ++i) {
        OdbcColumn& col = os->columns[static_cast<std::size_t>(i)];
        SQLCHAR name[256] = {0};
        SQLSMALLINT nameLength = 0, nullable = 0;
        SQLDescribeCol(os->stmt, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLength,
                       &col.sqlType, &col.size, &col.decimals, &nullable);
        col.alias = ColumnText(os->stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_LABEL);
        col.name = ColumnText(os->stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_BASE_COLUMN_NAME);
        // A computed column has no base column, and some drivers do not report one, so the name
        // from SQLDescribeCol stands in. A filled name therefore does not prove that the column
        // belongs to a table; baseTable tells that.
        if (col.name.empty()) col.name = reinterpret_cast<const char*>(name);
        if (col.alias.empty()) col.alias = reinterpret_cast<const char*>(name);
        col.baseTable = ColumnText(os->stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_BASE_TABLE_NAME);
        col.updatable = ColumnNumber(os->stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_UPDATABLE,
                                     SQL_ATTR_READWRITE_UNKNOWN);
        col.code = TypeCodeOf(col.sqlType);
        SrvBoundColumn& b = bound[i];
        b.typeCode = col.code;
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLLEN size = 0;
        if (IsNumberCode(col.code)) {
            // The driver converts any number type to a double, which holds about 15 significant
            // digits. A decimal or 64-bit integer with more digits is rounded on arrival.
            cType = SQL_C_DOUBLE;
            size = sizeof(double);
        } else if (col.code == kSrvTypeDate) {
            // Dates are bound as SQL_C_CHAR, and a text such as 2024-01-31 takes 10 bytes and its
            // zero, well within this.
            size = 32;
        } else if (col.code == kSrvTypeBinary) {
            cType = SQL_C_BINARY;
            // VARBINARY(20) gets 20 bytes. A size of 0, meaning unknown, or one at or above the
            // cap gets 65536.
            size = col.size > 0 && static_cast<SQLLEN>(col.size) < kOdbcValueCap
                       ? static_cast<SQLLEN>(col.size)
                       : kOdbcValueCap;
        } else {
            // VARCHAR(40) gets 40 * 4 + 1 = 161 bytes. VARCHAR(20000) would need 80001 and is held
            // to 65537, the cap plus the terminating zero; an unknown size of 0 ends there as
            // well.
            SQLLEN width = col.size > 0 && static_cast<SQLLEN>(col.size) < kOdbcValueCap
                               ? static_cast<SQLLEN>(col.size)
                               : kOdbcValueCap;
            // Multi-byte texts may need more bytes than characters.
            size = std::min<SQLLEN>(width * 4 + 1, kOdbcValueCap + 1);
        }
        b.buffer = std::calloc(1, static_cast<std::size_t>(size));
        b.bufferSize = static_cast<std::int32_t>(size);
        if (!b.buffer) {
            SetError(c, kSrvCodeNoDriverMemory, "", "");
            return false;
        }
        // ODBC keeps both addresses and writes through them at each later fetch, so the buffer and
        // the indicator must live until the column is unbound or the handle freed.
        if (!SQL_SUCCEEDED(SQLBindCol(os->stmt, static_cast<SQLUSMALLINT>(i + 1), cType, b.buffer, size,
                                      &col.indicator))) {
            SetDiagError(c, SQL_HANDLE_STMT, os->stmt, "SQLBindCol");
            return false;
        }
    }
    return true;
}

// Makes a statement ready for new text: creates the record and handle on first use, otherwise
// strips the old result from them. SrvExecute and SrvPrepare begin with it. SrvExecutePrep must
// not, because it would lose the bound parameters.
bool EnsureStatement(SrvConnection* c, SrvStatement* s) {
    if (!NeedConnected(c)) return false;
    if (!s) {
        SetError(c, kSrvCodeBadRequest, "statement", "");
        return false;
    }
    OdbcStmt* os = StmtOf(s);
    if (!os) {
        os = new (std::nothrow) OdbcStmt;
        if (!os) {
            SetError(c, kSrvCodeNoDriverMemory, "", "");
            return false;
        }
        s->driverData = os;
    }
    if (os->stmt == SQL_NULL_HSTMT) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, ConnOf(c)->dbc, &os->stmt))) {
            SetDiagError(c, SQL_HANDLE_DBC, ConnOf(c)->dbc, "SQLAllocHandle");
            os->stmt = SQL_NULL_HSTMT;
            return false;
        }
        // Must be set before the statement runs. A static cursor is what lets SrvFetch go back, to
        // either end or to a numbered row. A driver that refuses the attribute keeps its default
        // cursor.
        if (ConnOf(c)->scroll)
            SQLSetStmtAttr(os->stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC),
                           0);
    } else {
        // The order matters: the cursor is closed, then ODBC is made to forget the column buffers
        // and parameter lengths, and only then is their memory released. Parameters bound earlier
        // are gone after this, so SrvBindParm belongs after SrvPrepare.
        SQLFreeStmt(os->stmt, SQL_CLOSE);
        SQLFreeStmt(os->stmt, SQL_UNBIND);
        SQLFreeStmt(os->stmt, SQL_RESET_PARAMS);
        os->parameterLengths.clear();
        FreeColumns(s);
    }
    os->cursorOpen = false;
    return true;
}

// Columns are numbered from 1, so column 1 is entry 0. Zero, a negative number or one past the
// last column stores an error and gives null, as does any number when the result has no columns.
// The pointer holds until the next FreeColumns.
OdbcColumn* ColumnOf(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    OdbcStmt* os = StmtOf(s);
    if (!os || column < 1 || column > static_cast<std::int32_t>(os->columns.size())) {
        SetError(c, kSrvCodeBadRequest, "column", "");
        return nullptr;
    }
    return &os->columns[static_cast<std::size_t>(column - 1)];
}

// ODBC has no call that begins a transaction: switching autocommit off does it, and switching it
// on again returns to one transaction per statement. The attribute's value itself travels in the
// pointer argument.
bool Autocommit(SrvConnection* c, bool on) {
    SQLRETURN r =
        SQLSetConnectAttr(ConnOf(c)->dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(r)) {
        SetDiagError(c, SQL_HANDLE_DBC, ConnOf(c)->dbc, "SQLSetConnectAttr");
        return false;
    }
    return true;
}

// Ends the transaction and returns the connection to autocommit, on success and on failure alike.
// The result is 1 when both steps worked, so 0 can also mean that the transaction ended but
// autocommit could not be restored; the stored error names the call.
std::int16_t EndTransaction(SrvConnection* c, SQLSMALLINT how, const char* call) {
    if (!NeedConnected(c)) return 0;
    c->errorCode = 0;
    SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, ConnOf(c)->dbc, how);
    if (!SQL_SUCCEEDED(r)) {
        SetDiagError(c, SQL_HANDLE_DBC, ConnOf(c)->dbc, call);
        Autocommit(c, true);
        return 0;
    }
    return Autocommit(c, true) ? 1 : 0;
}

OdbcIter* IterOf(SrvIterState* state) {
    return state ? static_cast<OdbcIter*>(state->driver) : nullptr;
}

void IterFree(SrvIterState* state) {
    OdbcIter* it = IterOf(state);
    if (!it) return;
    if (it->stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, it->stmt);
    delete it;
    // Cleared so that a further end, or the next begin, finds nothing left to free.
    state->driver = nullptr;
}

// Starts a catalogue listing: a statement handle in the state.
SQLHSTMT IterBegin(SrvConnection* c, SrvIterState* state) {
    // Drops a listing that was begun and not ended, so that its handle does not leak. The state's
    // driver field must therefore be null or hold a listing from here; a caller has to clear a
    // fresh state before the first begin.
    IterFree(state);
    if (!NeedConnected(c) || !state) return SQL_NULL_HSTMT;
    auto* it = new (std::nothrow) OdbcIter;
    if (!it) {
        SetError(c, kSrvCodeNoDriverMemory, "", "");
        return SQL_NULL_HSTMT;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, ConnOf(c)->dbc, &it->stmt))) {
        SetDiagError(c, SQL_HANDLE_DBC, ConnOf(c)->dbc, "SQLAllocHandle");
        delete it;
        return SQL_NULL_HSTMT;
    }
    // Stored once the handle exists, so a listing found in a state has a live statement handle.
    // IterFetch and the callers that read its columns rely on that.
    state->driver = it;
    return it->stmt;
}

// One row of a listing: 1 a row, 0 the end (code left 0) or a failure.
std::int16_t IterFetch(SrvConnection* c, SrvIterState* state) {
    // The callers clear the error code first, which is how a 0 for the end can be told from a 0
    // for a failure. Neither frees the listing: that waits for kSrvIterEnd or another begin.
    OdbcIter* it = IterOf(state);
    if (!it) {
        SetError(c, kSrvCodeBadRequest, "listing", "");
        return 0;
    }
    SQLRETURN r = SQLFetch(it->stmt);
    if (r == SQL_NO_DATA) return 0;
    if (!SQL_SUCCEEDED(r)) {
        SetDiagError(c, SQL_HANDLE_STMT, it->stmt, "SQLFetch");
        return 0;
    }
    return 1;
}

// Reads one column of the current row. NULL, a failed read and a truly empty text all give "", and
// a text longer than 599 bytes is cut, since a truncated read still counts as a success.
std::string FetchedText(SQLHSTMT stmt, SQLUSMALLINT column) {
    char buffer[600] = {0};
    SQLLEN indicator = 0;
    if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator)) ||
        indicator == SQL_NULL_DATA)
        return "";
    return buffer;
}

// An empty part becomes a null pointer, which tells a catalogue call not to restrict by it. An
// empty string would instead ask for objects that have no such part. Pass it together with
// PartLength, which gives 0 for the null pointer and SQL_NTS for a text.
SQLCHAR* Part(const char* text) {
    return text && text[0] ? reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)) : nullptr;
}
SQLSMALLINT PartLength(const char* text) {
    return text && text[0] ? SQL_NTS : 0;
}

}  // namespace

// Has to succeed before SrvConnect or SrvSources can work. A repeated call fills in the driver
// record again and keeps the existing environment.
SRV_EXPORT std::int16_t SrvInit(SrvDriverRec* driver) {
    if (!driver) return 0;
    SrvTextCopy(driver->name, kOdbcDriverName, sizeof driver->name);
    // The ODBC drivers of this system exchange byte texts in the locale's
    // set, which is UTF-8 here.
    SrvTextCopy(driver->charset, "UTF-8", sizeof driver->charset);
    if (gOdbcEnv == SQL_NULL_HENV) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &gOdbcEnv))) {
            gOdbcEnv = SQL_NULL_HENV;
            driver->errorCode = kSrvCodeServerError;
            SrvTextCopy(driver->errorText1, "the ODBC driver manager could not start",
                        sizeof driver->errorText1);
            SrvTextCopy(driver->errorText2, "SQLAllocHandle", sizeof driver->errorText2);
            return 0;
        }
        // The driver manager wants the version declared before a connection handle is allocated
        // from the environment. Version 3 behaviour is also what makes SQL_NO_DATA possible after
        // an UPDATE, which SrvExecute allows for.
        SQLSetEnvAttr(gOdbcEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    return 1;
}

// Connections must be closed first, because ODBC refuses to free an environment that still has
// connection handles. With the handle null again, a later SrvInit can start afresh.
SRV_EXPORT void SrvUnloadDriver() {
    if (gOdbcEnv != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, gOdbcEnv);
    gOdbcEnv = SQL_NULL_HENV;
}

SRV_EXPORT std::int16_t SrvConnect(SrvConnection* c, const char* connectString) {
    if (!c) return 0;
    c->errorCode = 0;
    // The program's own items (SCROLL, DLG) are not the ODBC driver's.
    SrvConnectItems items(connectString ? connectString : "");
    // Scrolling is the default: a value other than NO, in upper or lower case, leaves it on.
    bool scroll = !SrvTextEqualNoCase(items.Value("SCROLL").c_str(), "NO");
    std::string odbcText = items.Without({"SCROLL", "DLG"});
    auto* oc = new (std::nothrow) OdbcConn;
    if (!oc) {
        SetError(c, kSrvCodeNoDriverMemory, "", "");
        return 0;
    }
    oc->scroll = scroll;
    // There is no connection handle yet to read a diagnostic from, so this failure gets a fixed
    // text.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, gOdbcEnv, &oc->dbc))) {
        SetError(c, kSrvCodeServerError, "the ODBC driver manager refused a connection", "SQLAllocHandle");
        delete oc;
        return 0;
    }
    // A limit of 30 seconds for the login. It has to be set before SQLDriverConnect, which is the
    // call it governs.
    SQLSetConnectAttr(oc->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(30), 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog, so a connect string that lacks
    // something needed fails here.
    SQLRETURN r =
        SQLDriverConnect(oc->dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(odbcText.c_str())),
                         SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        // The message is read while the handle still exists; freeing the handle discards its
        // diagnostics.
        SetDiagError(c, SQL_HANDLE_DBC, oc->dbc, "SQLDriverConnect");
        SQLFreeHandle(SQL_HANDLE_DBC, oc->dbc);
        delete oc;
        return 0;
    }
    // Attached after the login has succeeded, so the failure paths above can delete the record
    // without leaving a pointer to it in the connection.
    c->driverData = oc;
    SQLUINTEGER catalogUsage = InfoWord(oc->dbc, SQL_CATALOG_USAGE);
    // Tells whether the server takes a catalogue name in SELECT, INSERT, UPDATE and DELETE;
    // support in other statements alone does not count. An unanswered query reads as 0, hence no.
    // ownerUsage below applies the same test to schemas.
    c->qualifierUsage = (catalogUsage & SQL_CU_DML_STATEMENTS) ? 1 : 0;
    // 0 when the catalogue name follows the table name, 1 when it comes first. A driver that gives
    // no answer counts as 1.
    c->qualifierLocation = InfoShort(oc->dbc, SQL_CATALOG_LOCATION) == SQL_CL_END ? 0 : 1;
    c->ownerUsage = (InfoWord(oc->dbc, SQL_SCHEMA_USAGE) & SQL_SU_DML_STATEMENTS) ? 1 : 0;
    SrvTextCopy(c->qualifierSeparator, InfoText(oc->dbc, SQL_CATALOG_NAME_SEPARATOR).c_str(),
                sizeof c->qualifierSeparator);
    std::string quote = InfoText(oc->dbc, SQL_IDENTIFIER_QUOTE_CHAR);
    // ODBC reports a single blank when the server has no quoted identifiers. The caller gets an
    // empty quote for that, so a blank is not taken for a quote character.
    if (quote == " ") quote.clear();
    SrvTextCopy(c->quote, quote.c_str(), sizeof c->quote);
    c->identifierCase = static_cast<std::int16_t>(InfoShort(oc->dbc, SQL_IDENTIFIER_CASE));
    c->quotedIdentifierCase = static_cast<std::int16_t>(InfoShort(oc->dbc, SQL_QUOTED_IDENTIFIER_CASE));
    SrvTextCopy(c->dataSource, InfoText(oc->dbc, SQL_DATA_SOURCE_NAME).c_str(), sizeof c->dataSource);
    SrvTextCopy(c->userName, InfoText(oc->dbc, SQL_USER_NAME).c_str(), sizeof c->userName);
    SrvTextCopy(c->database, InfoText(oc->dbc, SQL_DATABASE_NAME).c_str(), sizeof c->database);
    SrvTextCopy(c->serverKind, InfoText(oc->dbc, SQL_DBMS_NAME).c_str(), sizeof c->serverKind);
    SrvTextCopy(c->version, InfoText(oc->dbc, SQL_DBMS_VER).c_str(), sizeof c->version);
    c->driverMode = 0;
    c->connected = 1;
    return 1;
}

// Statements and listings should be closed before this: SQLDisconnect frees their handles, while
// their OdbcStmt and OdbcIter records would still hold them. A connection that was not open is
// simply reset, with result 1.
SRV_EXPORT std::int16_t SrvDisconnect(SrvConnection* c) {
    OdbcConn* oc = ConnOf(c);
    if (!c) return 0;
    c->errorCode = 0;
    if (oc) {
        if (oc->dbc != SQL_NULL_HDBC) {
            // ODBC frees a connection handle only after it has been disconnected.
            SQLDisconnect(oc->dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, oc->dbc);
        }
        delete oc;
    }
    c->driverData = nullptr;
    c->connected = 0;
    return 1;
}

SRV_EXPORT std::int16_t SrvExecute(SrvConnection* c, SrvStatement* s, const char* sql) {
    if (c) c->errorCode = 0;
    if (!EnsureStatement(c, s)) return 0;
    OdbcStmt* os = StmtOf(s);
    TraceStart(os, sql ? sql : "");
    SQLRETURN r =
        SQLExecDirect(os->stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql ? sql : "")), SQL_NTS);
    // SQL_NO_DATA is the answer to an UPDATE or DELETE that matched no row, which is a success.
    // DescribeResult then finds no columns.
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
        SetDiagError(c, SQL_HANDLE_STMT, os->stmt, "SQLExecDirect");
        return 0;
    }
    os->cursorOpen = true;
    return DescribeResult(c, s) ? 1 : 0;
}

SRV_EXPORT std::int16_t SrvPrepare(SrvConnection* c, SrvStatement* s, const char* sql) {
    if (c) c->errorCode = 0;
    if (!EnsureStatement(c, s)) return 0;
    OdbcStmt* os = StmtOf(s);
    // The old result is written out while its text is still stored. Preparing does not start a
    // count: traceRows stays at -1 until SrvExecutePrep, so a statement that is prepared and not
    // run leaves no line.
    TraceResult(os);
    os->traceSql = sql ? sql : "";
    if (!SQL_SUCCEEDED(
            SQLPrepare(os->stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql ? sql : "")), SQL_NTS))) {
        SetDiagError(c, SQL_HANDLE_STMT, os->stmt, "SQLPrepare");
        return 0;
    }
    return 1;
}

// Comes after SrvPrepare and before SrvExecutePrep. ODBC reads p->buffer when the statement
// executes, so the buffer must stay in place until then. Parameters are numbered from 1.
SRV_EXPORT std::int16_t SrvBindParm(SrvConnection* c, SrvStatement* s, SrvBoundColumn* p,
                                    std::int16_t number) {
    if (c) c->errorCode = 0;
    OdbcStmt* os = StmtOf(s);
    if (!os || !p || number < 1) {
        SetError(c, kSrvCodeBadRequest, "parameter", "");
        return 0;
    }
    // Parameters may be bound in any order: binding number 3 first makes three entries and uses
    // the last.
    if (os->parameterLengths.size() < static_cast<std::size_t>(number))
        os->parameterLengths.resize(number, 0);
    SQLLEN& length = os->parameterLengths[static_cast<std::size_t>(number - 1)];
    SQLSMALLINT cType = SQL_C_BINARY, sqlType = SQL_LONGVARBINARY;
    SQLULEN columnSize = p->bufferSize > 0 ? static_cast<SQLULEN>(p->bufferSize) : 1;
    // A length of -1 marks NULL, the same mark SrvFetch gives back. It is read now and not at
    // execution, so changing a parameter to or from NULL requires binding it again. New contents
    // in the same buffer do not.
    length = p->length == -1 ? SQL_NULL_DATA : p->bufferSize;
    if (IsNumberCode(p->typeCode)) {
        cType = SQL_C_DOUBLE;
        sqlType = SQL_DOUBLE;
        columnSize = 15;
        if (length != SQL_NULL_DATA) length = sizeof(double);
    } else if (p->typeCode == kSrvTypeChar || p->typeCode == kSrvTypeChar2 || p->typeCode == kSrvTypeDate) {
        cType = SQL_C_CHAR;
        sqlType = SQL_VARCHAR;
        // The text is measured up to its zero when the statement runs, so the buffer must hold a
        // terminated text. Dates are sent as text too, and the server converts them.
        if (length != SQL_NULL_DATA) length = SQL_NTS;
        // The declared width comes from the text as it stands now: "abc" gives 3. An empty or
        // missing text gives 1, so that a width of zero is not declared.
        columnSize = p->buffer ? std::max<SQLULEN>(1, std::strlen(static_cast<const char*>(p->buffer))) : 1;
    }
    if (!SQL_SUCCEEDED(SQLBindParameter(os->stmt, static_cast<SQLUSMALLINT>(number), SQL_PARAM_INPUT, cType,
                                        sqlType, columnSize, 0, p->buffer, p->bufferSize, &length))) {
        SetDiagError(c, SQL_HANDLE_STMT, os->stmt, "SQLBindParameter");
        return 0;
    }
    return 1;
}

SRV_EXPORT std::int16_t SrvExecutePrep(SrvConnection* c, SrvStatement* s) {
    if (c) c->errorCode = 0;
    OdbcStmt* os = StmtOf(s);
    if (!NeedConnected(c) || !os || os->stmt == SQL_NULL_HSTMT) {
        // NeedConnected may have stored the more exact error already; it is kept.
        if (c && c->errorCode == 0) SetError(c, kSrvCodeBadRequest, "statement", "");
        return 0;
    }
    // A cursor left open from the last run would make SQLExecute fail. Closing it leaves the
    // preparation, the parameters and the column bindings in place for this run.
    SQLFreeStmt(os->stmt, SQL_CLOSE);
    TraceStart(os, nullptr);
    SQLRETURN r = SQLExecute(os->stmt);
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
        SetDiagError(c, SQL_HANDLE_STMT, os->stmt, "SQLExecute");
        return 0;
    }
    os->cursorOpen = true;
    return DescribeResult(c, s) ? 1 : 0;
}

// DescribeResult has already bound the columns, so this just checks that the pointer lies within
// the statement's own table. With no result the count is 0 and any pointer is refused.
SRV_EXPORT std::int16_t SrvBindColumn(SrvConnection* c, SrvStatement* s, SrvBoundColumn* column) {
    if (c) c->errorCode = 0;
    if (!s || !column || column < s->columns || column >= s->columns + s->columnCount) {
        SetError(c, kSrvCodeBadRequest, "column", "");
        return 0;
    }
    return 1;
}

SRV_EXPORT std::int16_t SrvFetch(SrvConnection* c, SrvStatement* s, SrvBoundColumn* columns,
                                 std::int32_t direction) {
    if (c) c->errorCode = 0;
    OdbcStmt* os = StmtOf(s);
    if (!NeedConnected(c) || !os || os->stmt == SQL_NULL_HSTMT || !os->cursorOpen) {
        if (c && c->errorCode == 0) SetError(c, kSrvCodeBadRequest, "statement", "");
        return 0;
    }
    SQLRETURN r;
    if (direction == kSrvFetchNext) {
        r = SQLFetch(os->stmt);
    } else {
        // A direction that is none of the named constants is taken as a row number, so 5, if it is
        // not one of them, goes to the fifth row. Moves other than next need a cursor that can
        // scroll.
        SQLSMALLINT orientation = SQL_FETCH_ABSOLUTE;
        SQLLEN offset = 0;
        if (direction == kSrvFetchPrev)
            orientation = SQL_FETCH_PRIOR;
        else if (direction == kSrvFetchFirst)
            orientation = SQL_FETCH_FIRST;
        else if (direction == kSrvFetchLast)
            orientation = SQL_FETCH_LAST;
        else
            offset = direction;
        r = SQLFetchScroll(os->stmt, orientation, offset);
    }
    if (r == SQL_NO_DATA) {
        // The end of the rows has a code of its own, so the caller can tell it from a failure,
        // which also returns 0.
        c->errorCode = kSrvCodeNoMoreRows;
        return 0;
    }
    if (!SQL_SUCCEEDED(r)) {
        SetDiagError(c, SQL_HANDLE_STMT, os->stmt, "SQLFetch");
        return 0;
    }
    // Counts successful fetches, not distinct rows: going back and reading a row again adds to the
    // trace's number.
    if (os->traceRows >= 0) ++os->traceRows;
    // The values land in the buffers DescribeResult bound, whichever array is passed. A caller's
    // own array receives the lengths, worked out from its typeCode and bufferSize, and must have
    // at least as many entries as the result has columns.
    SrvBoundColumn* out = columns ? columns : s->columns;
    for (std::size_t i = 0; out && i < os->columns.size(); ++i) {
        // The length of the whole value, even when the buffer could not take it. For a text buffer
        // of 161 bytes, 40 is passed on as 40, while 161 or 200 gives 160, the bytes that fit
        // before the zero.
        SQLLEN ind = os->columns[i].indicator;
        SrvBoundColumn& b = out[i];
        if (ind == SQL_NULL_DATA) {
            b.length = -1;
        } else if (IsNumberCode(b.typeCode)) {
            b.length = sizeof(double);
        } else if (ind == SQL_NO_TOTAL || ind >= b.bufferSize) {
            // Cut short at the buffer; a text keeps its terminating zero.
            b.length = b.typeCode == kSrvTypeBinary ? b.bufferSize : b.bufferSize - 1;
            if (b.typeCode == kSrvTypeBinary && ind != SQL_NO_TOTAL && ind < 0x7fffffff)
                b.length = static_cast<std::int32_t>(ind);
        } else {
            b.length = static_cast<std::int32_t>(ind);
        }
    }
    return 1;
}

SRV_EXPORT std::int16_t SrvClose(SrvConnection* c, SrvStatement* s, std::int16_t drop) {
    if (c) c->errorCode = 0;
    OdbcStmt* os = StmtOf(s);
    if (!s) return 0;
    TraceResult(os);
    // Without drop just the cursor goes: the handle, preparation, parameters and column buffers
    // remain, so SrvExecutePrep can run the statement again.
    if (!drop) {
        if (os && os->stmt != SQL_NULL_HSTMT) SQLFreeStmt(os->stmt, SQL_CLOSE);
        if (os) os->cursorOpen = false;
        return 1;
    }
    // Has to come before the record is deleted, since it reaches the record through s->driverData
    // to clear its columns.
    FreeColumns(s);
    if (os) {
        if (os->stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, os->stmt);
        delete os;
    }
    s->driverData = nullptr;
    return 1;
}

// Gives -1 for a missing statement and 0 for one without a result, so the two can be told apart
// without the error code.
SRV_EXPORT std::int32_t SrvNumColumns(SrvConnection* c, SrvStatement* s) {
    if (c) c->errorCode = 0;
    if (!s) {
        SetError(c, kSrvCodeBadRequest, "statement", "");
        return -1;
    }
    return s->columnCount;
}

// The name of the underlying column, where SrvColumnAlias gives the label: "SELECT qty AS n" has
// name qty and alias n if the driver reports base names. Both pointers belong to the statement and
// end with its next SrvExecute, SrvPrepare or dropping close.
SRV_EXPORT const char* SrvColumnName(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    OdbcColumn* col = ColumnOf(c, s, column);
    return col ? col->name.c_str() : "";
}

SRV_EXPORT const char* SrvColumnAlias(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    OdbcColumn* col = ColumnOf(c, s, column);
    return col ? col->alias.c_str() : "";
}

SRV_EXPORT std::int16_t SrvColumnEditable(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    OdbcColumn* col = ColumnOf(c, s, column);
    if (!col) return 0;
    // A column is written back only when it stands for a column of a table.
    if (col->updatable == SQL_ATTR_READONLY) return 0;
    // An expression such as COUNT(*) reports no base table and so is not editable.
    return !col->baseTable.empty() && !col->name.empty() ? 1 : 0;
}

SRV_EXPORT std::uint8_t SrvColumnType(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    OdbcColumn* col = ColumnOf(c, s, column);
    return col ? col->code : 0;
}

// The width of the value's type, not of the bound buffer: an integer reports 4 though it arrives
// in a double of 8 bytes. Decimals, texts and binaries give the size the driver described, so
// DECIMAL(10,2) gives 10. An unknown or huge size gives 0x7fffffff, a bad column -1.
SRV_EXPORT std::int32_t SrvColumnWidth(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    OdbcColumn* col = ColumnOf(c, s, column);
    if (!col) return -1;
    switch (col->code) {
        case kSrvTypeInteger:
            return 4;
        case kSrvTypeSmallInt:
            return 2;
        case kSrvTypeLogical:
            return 1;
        case kSrvTypeFloat:
            return 8;
        case kSrvTypeDate:
            return 4;
        default:
            return col->size > 0 && col->size < 0x7fffffff ? static_cast<std::int32_t>(col->size)
                                                           : 0x7fffffff;
    }
}

SRV_EXPORT std::int32_t SrvColumnPrecision(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    OdbcColumn* col = ColumnOf(c, s, column);
    if (!col) return 0;
    if (col->code == kSrvTypeFloat) return 15;
    // A 64-bit integer is presented as a decimal and needs room for its 19 digits, so a smaller or
    // missing size is raised to 19. A larger one is kept.
    if (col->sqlType == SQL_BIGINT)
        return col->size > 19 && col->size < 0x7fffffff ? static_cast<std::int32_t>(col->size) : 19;
    return col->size > 0 && col->size < 0x7fffffff ? static_cast<std::int32_t>(col->size) : 0;
}

SRV_EXPORT std::int32_t SrvColumnScale(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    if (c) c->errorCode = 0;
    OdbcColumn* col = ColumnOf(c, s, column);
    return col ? col->decimals : 0;
}

SRV_EXPORT std::int16_t SrvBeginTransaction(SrvConnection* c) {
    // Checked before the error code is cleared, because the connection may be null and this check
    // rejects that.
    if (!NeedConnected(c)) return 0;
    c->errorCode = 0;
    return Autocommit(c, false) ? 1 : 0;
}

SRV_EXPORT std::int16_t SrvCommit(SrvConnection* c) {
    return EndTransaction(c, SQL_COMMIT, "SQLEndTran");
}

SRV_EXPORT std::int16_t SrvRollback(SrvConnection* c) {
    return EndTransaction(c, SQL_ROLLBACK, "SQLEndTran");
}

// Builds one text of names with semicolons between them, such as "sales;stock". There is no
// connection here to hold an error, so on a 0 the buffer carries the message instead, provided
// there is a buffer to write to.
SRV_EXPORT std::int16_t SrvSources(char* buffer, std::int32_t size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (gOdbcEnv == SQL_NULL_HENV) {
        SrvTextCopy(buffer, "the ODBC driver manager is not running", static_cast<std::size_t>(size));
        return 0;
    }
    std::string list;
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[256];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(gOdbcEnv, direction, name, sizeof name, &nameLength, description,
                                        sizeof description, &descriptionLength))) {
        if (!list.empty()) list += ";";
        list += reinterpret_cast<const char*>(name);
        // The first request starts the enumeration from the top, also after an earlier call;
        // repeating it would return the first name without end.
        direction = SQL_FETCH_NEXT;
    }
    SrvTextCopy(buffer, list.c_str(), static_cast<std::size_t>(size));
    return 1;
}

SRV_EXPORT std::int16_t SrvIterateOwners(SrvConnection* c, std::int16_t op, SrvIterState* state,
                                         char* owner) {
    if (c) c->errorCode = 0;
    if (op == kSrvIterBegin) {
        SQLHSTMT h = IterBegin(c, state);
        if (h == SQL_NULL_HSTMT) return 0;
        SQLCHAR empty[] = "";
        // An ODBC special case: "%" for the schema with an empty catalogue and table lists the
        // schemas alone. The empty strings are needed here; null pointers, as Part gives, would
        // list tables instead.
        SQLCHAR all[] = SQL_ALL_SCHEMAS;
        if (!SQL_SUCCEEDED(SQLTables(h, empty, 0, all, SQL_NTS, empty, 0, empty, 0))) {
            SetDiagError(c, SQL_HANDLE_STMT, h, "SQLTables");
            IterFree(state);
            return 0;
        }
        return 1;
    }
    if (op == kSrvIterEnd) {
        IterFree(state);
        return 1;
    }
    if (op != kSrvIterNext || !owner) {
        SetError(c, kSrvCodeBadRequest, "listing", "");
        return 0;
    }
    if (!IterFetch(c, state)) return 0;
    // Column 2 of the SQLTables result is the schema. The owner buffer has no size argument and
    // must hold 129 bytes.
    SrvTextCopy(owner, FetchedText(IterOf(state)->stmt, 2).c_str(), 129);
    return 1;
}

SRV_EXPORT std::int16_t SrvIterateTables(SrvConnection* c, std::int16_t op, SrvTableName* search,
                                         SrvIterState* state, SrvTableRecord* record) {
    if (c) c->errorCode = 0;
    if (op == kSrvIterBegin) {
        SQLHSTMT h = IterBegin(c, state);
        if (h == SQL_NULL_HSTMT || !search) return 0;
        // The comma-separated list SQLTables expects. A tableKind of 1 or 2 narrows it to tables
        // or views; other values list both. The owner and table passed below are search patterns
        // to ODBC, in which % and _ are wildcards.
        const char* types = "TABLE,VIEW";
        if (search->tableKind == 1) types = "TABLE";
        if (search->tableKind == 2) types = "VIEW";
        if (!SQL_SUCCEEDED(SQLTables(h, nullptr, 0, Part(search->owner), PartLength(search->owner),
                                     Part(search->table), PartLength(search->table),
                                     reinterpret_cast<SQLCHAR*>(const_cast<char*>(types)), SQL_NTS))) {
            SetDiagError(c, SQL_HANDLE_STMT, h, "SQLTables");
            IterFree(state);
            return 0;
        }
        return 1;
    }
    if (op == kSrvIterEnd) {
        IterFree(state);
        return 1;
    }
    if (op != kSrvIterNext || !record) {
        SetError(c, kSrvCodeBadRequest, "listing", "");
        return 0;
    }
    if (!IterFetch(c, state)) return 0;
    SQLHSTMT h = IterOf(state)->stmt;
    // Clears the fields that are not filled below, so nothing is left in them from the previous
    // row.
    std::memset(record, 0, sizeof *record);
    SrvTextCopy(record->qualifier, FetchedText(h, 1).c_str(), sizeof record->qualifier);
    SrvTextCopy(record->owner, FetchedText(h, 2).c_str(), sizeof record->owner);
    SrvTextCopy(record->table, FetchedText(h, 3).c_str(), sizeof record->table);
    return 1;
}

SRV_EXPORT std::int16_t SrvIterateColumns(SrvConnection* c, std::int16_t op, SrvTableName* name,
                                          SrvIterState* state, SrvColumnRecord* record) {
    if (c) c->errorCode = 0;
    if (op == kSrvIterBegin) {
        SQLHSTMT h = IterBegin(c, state);
        if (h == SQL_NULL_HSTMT || !name) return 0;
        // The null column name at the end asks for all columns of the table.
        if (!SQL_SUCCEEDED(SQLColumns(h, Part(name->qualifier), PartLength(name->qualifier),
                                      Part(name->owner), PartLength(name->owner), Part(name->table),
                                      PartLength(name->table), nullptr, 0))) {
            SetDiagError(c, SQL_HANDLE_STMT, h, "SQLColumns");
            IterFree(state);
            return 0;
        }
        return 1;
    }
    if (op == kSrvIterEnd) {
        IterFree(state);
        return 1;
    }
    if (op != kSrvIterNext || !record) {
        SetError(c, kSrvCodeBadRequest, "listing", "");
        return 0;
    }
    if (!IterFetch(c, state)) return 0;
    SQLHSTMT h = IterOf(state)->stmt;
    std::memset(record, 0, sizeof *record);
    SrvTextCopy(record->name, FetchedText(h, 4).c_str(), sizeof record->name);
    SQLSMALLINT type = 0;
    SQLLEN indicator = 0;
    // The column's SQL type code. It is read after column 4, in the ascending order that many
    // drivers demand of SQLGetData. The type starts at 0, so one that cannot be read is reported
    // as text.
    SQLGetData(h, 5, SQL_C_SSHORT, &type, sizeof type, &indicator);
    record->typeCode = TypeCodeOf(type);
    record->specialKind = 0;
    return 1;
}

// Finds the columns that identify a row: those of the primary key or, if none is reported, of a
// unique index. A table with neither still returns 1, with a count of 0. The name argument
// supplies just the qualifier; owner and table come from their own arguments.
SRV_EXPORT std::int16_t SrvTableInfo(SrvConnection* c, SrvTableName* name, const char* owner,
                                     const char* table, char* keyBuffer, SrvKeyInfo* keys) {
    if (c) c->errorCode = 0;
    if (!NeedConnected(c) || !keyBuffer || !keys) {
        if (c && c->errorCode == 0) SetError(c, kSrvCodeBadRequest, "table", "");
        return 0;
    }
    // Count and buffer are cleared before the first ODBC call, so a failure after this point
    // leaves an empty key and not an old one.
    keys->count = 0;
    std::memset(keyBuffer, 0, kSrvKeyEntries * kSrvKeyEntrySize);
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, ConnOf(c)->dbc, &h))) {
        SetDiagError(c, SQL_HANDLE_DBC, ConnOf(c)->dbc, "SQLAllocHandle");
        return 0;
    }
    const char* qualifier = name ? name->qualifier : "";
    std::vector<std::pair<int, std::string>> found;
    if (SQL_SUCCEEDED(SQLPrimaryKeys(h, Part(qualifier), PartLength(qualifier), Part(owner),
                                     PartLength(owner), Part(table), PartLength(table)))) {
        while (SQL_SUCCEEDED(SQLFetch(h))) {
            SQLSMALLINT seq = 0;
            SQLLEN indicator = 0;
            SQLGetData(h, 5, SQL_C_SSHORT, &seq, sizeof seq, &indicator);
            found.emplace_back(seq, FetchedText(h, 4));
        }
    }
    // Closes the primary key listing so that the same handle can run SQLStatistics.
    SQLFreeStmt(h, SQL_CLOSE);
    if (found.empty() &&
        SQL_SUCCEEDED(SQLStatistics(h, Part(qualifier), PartLength(qualifier), Part(owner), PartLength(owner),
                                    Part(table), PartLength(table), SQL_INDEX_UNIQUE, SQL_QUICK))) {
        // The columns of the first unique index.
        std::string firstIndex;
        while (SQL_SUCCEEDED(SQLFetch(h))) {
            std::string index = FetchedText(h, 6);
            std::string column = FetchedText(h, 9);
            // SQLStatistics may also return a row about the table itself, which names no column.
            if (column.empty()) continue;
            if (firstIndex.empty()) firstIndex = index;
            // Rows come grouped by index, so another name means the first index is complete. With
            // ux_a on id and site followed by ux_b on code, the loop keeps id and site.
            if (index != firstIndex) break;
            SQLSMALLINT seq = 0;
            SQLLEN indicator = 0;
            SQLGetData(h, 8, SQL_C_SSHORT, &seq, sizeof seq, &indicator);
            found.emplace_back(seq, column);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    // Puts the columns in key order whatever order the driver sent: (2, b), (1, a) becomes a, b.
    // Equal numbers keep the order in which they arrived.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    int n = 0;
    for (const auto& f : found) {
        // The buffer has kSrvKeyEntries slots of fixed size, with column n starting at n *
        // kSrvKeyEntrySize. Further key columns are dropped, and the count tells how many were
        // stored.
        if (n >= kSrvKeyEntries) break;
        SrvTextCopy(keyBuffer + n * kSrvKeyEntrySize, f.second.c_str(), 129);
        ++n;
    }
    keys->count = static_cast<std::int16_t>(n);
    return 1;
}

// Entries the program binds but never calls.
SRV_EXPORT std::int16_t SrvColumnValue(SrvConnection* c, SrvStatement*, std::int32_t) {
    SetError(c, kSrvCodeBadRequest, "SrvColumnValue", "");
    return 0;
}
SRV_EXPORT std::int16_t SrvGetConnectOption(SrvConnection* c, std::int32_t, void*) {
    SetError(c, kSrvCodeBadRequest, "SrvGetConnectOption", "");
    return 0;
}
SRV_EXPORT std::int16_t SrvSetConnectOption(SrvConnection* c, std::int32_t, void*) {
    SetError(c, kSrvCodeBadRequest, "SrvSetConnectOption", "");
    return 0;
}
// Returns the code of the last call without clearing it, so asking twice gives the same answer.
SRV_EXPORT std::int16_t SrvDBError(SrvConnection* c) {
    return c ? c->errorCode : 0;
}
SRV_EXPORT std::int16_t SrvIterateQualifiers(SrvConnection* c, std::int16_t, void*, char*) {
    SetError(c, kSrvCodeBadRequest, "SrvIterateQualifiers", "");
    return 0;
}
