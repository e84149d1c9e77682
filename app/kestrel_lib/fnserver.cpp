// The Server_ functions: connect, run SQL, read result columns, and what the
// drivers and connections tell about themselves.
#include <cstring>

#include "core/dates.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/registry.h"
#include "core/strings.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvstmt.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// Lets programs use database servers through plain numbers. Connecting and running SQL return the
// number of a connection or statement, and the later functions take that number, look the object
// up in the session and check it before use. The answer then goes into the cell of argument 1, so
// the handlers read their other arguments first. Where a driver call fails, a handler returns 0
// and leaves that cell alone. The driver functions need no connection.
SrvConnection* FnServerConnection(const FnCall& call, int k) {
    std::int32_t number = 0;
    if (!FnArgInt(call, k, &number)) return nullptr;
    ServerSession* session = GetServerSession();
    SrvConnection* c = SrvConnectionById(session, number);
    if (!SrvCheckConnection(session, c)) return nullptr;
    return c;
}

// Works like FnServerConnection, with one more step: a number that matches no statement returns
// null before SrvCheckStatement is called.
SrvStatement* FnServerStatement(const FnCall& call, int k) {
    std::int32_t number = 0;
    if (!FnArgInt(call, k, &number)) return nullptr;
    ServerSession* session = GetServerSession();
    SrvStatement* st = SrvStatementByNumber(session, nullptr, number);
    if (!st || !SrvCheckStatement(session, st)) return nullptr;
    return st;
}

}  // namespace

// Opens a connection from a driver name and a connect text and returns its number, which the
// functions that take a connection expect as argument 1.
Flag16 BiServerConnect(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const char* toolkit = nullptr;
    const char* text = nullptr;
    if (!FnArgText(call, 1, &toolkit) || !FnArgText(call, 2, &text)) return 0;
    // The names are copied because the text may be extended below, and the borrowed cell text must
    // not be written to. There is room for 34 characters here and 1024 in connect.
    char driver[35];
    StrCopyBounded(driver, toolkit, sizeof driver);
    char connect[1025];
    StrCopyBounded(connect, text, sizeof connect);
    // The settings may ask for forward-only cursors where the text says nothing.
    if (!std::strstr(connect, "SCROLL=")) {
        char scroll[32];
        PrepareRegistryRead(kRegRootLocalMachine, "Software\\Orvane\\Orvane", "_Unknown", 0, "KS_SCROLL",
                            kRegReadText);
        ReadRegistryValue(scroll, sizeof scroll);
        if (StrEqual(scroll, "NO")) {
            std::size_t n = std::strlen(connect);
            // A separator is added only when needed: "A=1" becomes "A=1;SCROLL=NO", "A=1;" gets no
            // second semicolon, and an empty text becomes just "SCROLL=NO".
            const char* add = n > 0 && connect[n - 1] != ';' ? ";SCROLL=NO" : "SCROLL=NO";
            // The copy starts on the old closing zero, and the size passed is what is left from
            // there, so it can't run past the array.
            StrCopyBounded(connect + n, add, sizeof connect - n);
        }
    }
    SrvConnection* c = SrvOpenConnection(driver, connect);
    // The connect text may hold a password: wipe the copy.
    std::memset(connect, 0, sizeof connect);
    if (!c) return 0;
    return FnSetInt(call.Result(), c->number);
}

Flag16 BiServerExecute(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    SrvConnection* c = FnServerConnection(call, 1);
    if (!c) return 0;
    const char* sql = nullptr;
    if (!FnArgText(call, 2, &sql)) return 0;
    SrvStatement* st = SrvRunSql(c, sql);
    if (!st) return 0;
    // The caller gets the statement's number, not its rows. Those are reached by passing the
    // number to the column functions.
    return FnSetInt(call.Result(), st->number);
}

Flag16 BiServerNumCols(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    SrvStatement* st = FnServerStatement(call, 1);
    if (!st) return 0;
    std::int32_t n = SrvCallNumColumns(st->connection, st);
    // A negative count marks a failed driver call, while 0 is a valid answer and is returned as
    // such.
    if (n < 0) return 0;
    return FnSetSmallInt(call.Result(), static_cast<std::int16_t>(n));
}

// Answers one question about one column of a statement; the attribute number picks which.
// Attribute 6 is the column's value in the current row, the others describe the column.
Flag16 BiServerColumnInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    SrvStatement* st = FnServerStatement(call, 1);
    if (!st) return 0;
    std::int32_t column = 0, attribute = 0;
    if (!FnArgInt(call, 2, &column) || !FnArgInt(call, 3, &attribute)) return 0;
    SrvConnection* c = st->connection;
    std::int32_t count = SrvCallNumColumns(c, st);
    if (count < 0) return 0;
    // Columns count from 1. The check comes before the switch, so the cases can use column and
    // column - 1 without testing again.
    if (column < 1 || column > count) {
        ReportError(kSevError, kMsgSrvColumnBeyond, "3");
        return 0;
    }
    ValueCell* out = call.Result();
    switch (attribute) {
        case 1: {
            const char* name = SrvCallColumnName(c, st, column);
            // A null name ends the call with 0 and leaves the result cell as it was.
            return name ? FnSetText(out, name) : 0;
        }
        case 2:
            return FnSetInt(out, SrvCallColumnType(c, st, column));
        case 3:
            return FnSetInt(out, SrvCallColumnWidth(c, st, column));
        case 4:
            return FnSetInt(out, SrvCallColumnPrecision(c, st, column));
        case 5:
            return FnSetInt(out, SrvCallColumnScale(c, st, column));
        case 6: {
            // The cell takes the column's own type.
            ValueCell value{};
            Flag16 made = 0;
            // The cell is given its type before SrvColumnToValue fills it. The four number types
            // share one float cell, and a type not named here is read as text.
            switch (SrvCallColumnType(c, st, column)) {
                case kSrvTypeDecimal:
                case kSrvTypeInteger:
                case kSrvTypeSmallInt:
                case kSrvTypeFloat:
                    made = MakeNumberValue(0, kValFloat, &value);
                    break;
                case kSrvTypeDate: {
                    DateRec empty{};
                    made = MakeValue(&value, kValDate, &empty);
                    break;
                }
                case kSrvTypeLogical:
                    made = MakeValue(&value, kValLogical, 0);
                    break;
                default:
                    made = MakeValue(&value, kValString, "");
                    break;
            }
            if (!made || !SrvColumnToValue(c, st, &value, column)) {
                // A made cell may already own memory when the fetch fails, so it is freed before
                // leaving.
                FreeValue(&value);
                return 0;
            }
            // The value is moved, so it must not be freed here as on the failure path.
            FnSetCell(out, &value);
            return 1;
        }
        case 7:
            // The array counts from 0, so column 1 is columns[0]. A statement without column
            // records gives 0.
            return FnSetSmallInt(out, st->columns ? st->columns[column - 1].destType : 0);
        case 8: {
            const char* alias = SrvCallColumnAlias(c, st, column);
            return alias ? FnSetText(out, alias) : 0;
        }
        default:
            return FnOutOfRange(call, 3);
    }
}

Flag16 BiServerEot(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    SrvStatement* st = FnServerStatement(call, 1);
    if (!st) return 0;
    // The flag has two valid states, 0 and 1. With another value the end is not known, and the
    // call fails instead of answering false.
    if (st->endFlag != 0 && st->endFlag != 1) {
        ReportError(kSevError, kMsgSrvBadEndFlag, LoadResString(kStrSrvEndFlag));
        return 0;
    }
    return FnSetLogical(call.Result(), st->endFlag == 1);
}

Flag16 BiServerNumDrivers(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    // Without server drivers the answer is 0 and not an error, so a program can use this function
    // to test for them.
    std::int32_t n = ServerDriversAvailable() ? SrvDriverCount() : 0;
    return FnSetInt(call.Result(), n);
}

Flag16 BiServerDriverInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int32_t driver = 0, attribute = 0;
    if (!FnArgInt(call, 1, &driver) || !FnArgInt(call, 2, &attribute)) return 0;
    ServerDriversAvailable();
    char name[64];
    // Drivers count from 1 for the program and from 0 for SrvDriverNameAt. The number 0 is refused
    // before the subtraction would make it -1.
    if (driver < 1 || !SrvDriverNameAt(driver - 1, name, sizeof name)) return FnOutOfRange(call, 2);
    if (attribute == 1) return FnSetText(call.Result(), name);
    if (attribute == 2) {
        // The buffer is longer than most texts need, so the result is taken through c_str(), which
        // ends at the first zero byte and drops the unused filler.
        std::string text(4096, '\0');
        if (!SrvDriverInfoText(name, text.data(), static_cast<std::int32_t>(text.size()))) return 0;
        return FnSetText(call.Result(), text.c_str());
    }
    return FnOutOfRange(call, 2);
}

Flag16 BiServerConnectInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    SrvConnection* c = FnServerConnection(call, 1);
    if (!c) return 0;
    std::int32_t attribute = 0;
    if (!FnArgInt(call, 2, &attribute)) return 0;
    // Sized for the largest request below, and it starts as an empty text.
    char text[130];
    text[0] = '\0';
    // Stays 0 for an unknown attribute, so that case and a failed driver call share one exit and
    // give the same message about argument 2.
    Flag16 ok = 0;
    switch (attribute) {
        case 1:
            ok = SrvConnDriverName(c, text, 32);
            break;
        case 2:
            ok = SrvConnDbmsName(c, text, 129);
            break;
        case 3:
            ok = SrvConnAttrText3(c, text, 32);
            break;
        case 4:
            ok = SrvConnAttrText4(c, text, 129);
            break;
        case 5:
            ok = SrvConnQuoteChar(c, text, sizeof text);
            break;
        default:
            break;
    }
    if (!ok) return FnOutOfRange(call, 2);
    return FnSetText(call.Result(), text);
}
