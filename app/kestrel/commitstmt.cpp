// Commit Table, Commit Table ... As and Rollback Table.
#include "kestrel/commitstmt.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "kestrel/clauses.h"
#include "kestrel/deftable.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/runtext.h"
#include "kestrel/serverstmt.h"
#include "remotedb/srvsavecopy.h"
#include "remotedb/srvsession.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tables/savecopy.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// The base table of an open table whose edits are meant, or null after a report.
BaseTableRec* EditedBase(TableRec* table, const char* name) {
    // Only a table over one file of its own holds edits.
    if ((table->kind != kTableBase && table->kind != kTableFourth) || table->baseCount != 1 ||
        !table->bases[0]) {
        ReportError(kSevError, kMsgCannotChange, name);
        return nullptr;
    }
    return table->bases[0];
}

// "Table <alias>": the base table whose edits are meant, or null after a report.
BaseTableRec* ReadEditedTable() {
    AdvanceToken();  // "commit" or "rollback"
    if (!ExpectKeyword(kKwTable)) return nullptr;
    char name[32];
    TableRec* table = ParseOpenTable(name);
    return table ? EditedBase(table, name) : nullptr;
}

// Whether the type word is ODBC.
bool ServerCopyTypeHere() {
    if (!HaveToken() || !(TestKeyword(kWantString) || TestKeyword(kWantName))) return false;
    const char* text = ValueText(CurrentToken());
    return text && StrEqualNoCase(text, LoadResString(kStrTypeOdbc));
}

// "ODBC Connection [Handle] <n> Table <name>", entered on ODBC.
Flag16 ParseServerCopyType(std::int32_t* connection, std::string* table) {
    AdvanceToken();  // "odbc"
    for (;;) {
        if (TestKeyword(kKwConnection)) {
            AdvanceToken();
            if (TestKeyword(kKwHandle)) AdvanceToken();
            if (!ParseIntExpr(connection)) return 0;
        } else if (TestKeyword(kKwTable)) {
            AdvanceToken();
            if (!ParseStringExprText(table)) return 0;
        } else {
            break;
        }
    }
    if (table->empty()) {
        ReportExpected(kKwTable);
        return 0;
    }
    if (*connection <= 0) {
        ReportExpected(kKwConnection);
        return 0;
    }
    return 1;
}

// The copy made on the server, then its table file beside the user's tables:
// a live link to the new server table, as Register Table writes it.
Flag16 SaveServerCopy(TableRec* table, const char* path, std::int32_t number, const std::string& serverTable,
                      const CoordSysRec* coordSys) {
    SrvConnection* c = ServerConnectionOf(number);
    if (!c) return 0;
    SrvCopyResult copy;
    if (!SrvSaveTableCopy(table, c, serverTable.c_str(), coordSys, &copy)) return 0;
    char alias[40] = "";
    PathToAlias(path, alias);
    std::vector<char> quotedAlias(std::strlen(alias) * 2 + 3), quotedPath(std::strlen(path) * 2 + 3);
    const std::string query = "select * from " + copy.tableRef;
    std::vector<char> quotedQuery(query.size() * 2 + 3);
    StrQuoteDouble(quotedAlias.data(), alias, quotedAlias.size());
    StrQuoteDouble(quotedPath.data(), path, quotedPath.size());
    StrQuoteDouble(quotedQuery.data(), query.c_str(), quotedQuery.size());
    const std::string text = std::string("Register Table ") + quotedAlias.data() + " Type ODBC Table " +
                             quotedQuery.data() + " Connection Handle " + std::to_string(number) + " Into " +
                             quotedPath.data();
    return RunStatementText(text.c_str(), 0);
}

// "As <path> [Type <type>] [CoordSys <clause>] [Version <n>]", entered on
// "As": a copy of the table, its pending edits included, as a new table.
// The source keeps its edits.
Flag16 SaveCopyAs(TableRec* table) {
    AdvanceToken();  // "as"
    MemHandle h = nullptr;
    if (!ParseTablePathExpr(&h)) return 0;
    char path[kPathSize];
    StrCopyBounded(path, static_cast<const char*>(h), sizeof path);
    FreeHandle(&h);
    PathFixSeparators(path);
    // The Type clause's driver settings; what the clause attached goes on every way out.
    struct Scratch {
        BaseTableRec b{};
        ~Scratch() { TableDefinitionExtrasDrop(&b); }
    } held;
    BaseTableRec& scratch = held.b;
    scratch.file.driverType = kDriverNative;
    DriverBlockInit(kDriverNative, &scratch.file.block);
    CoordSysRec coordsys{};
    bool haveCoordsys = false;
    std::int32_t version = -1;
    // Type ODBC Connection [Handle] n Table "name": the copy goes on that server.
    std::int32_t serverConnection = 0;
    std::string serverTable;
    for (bool more = true; more && HaveToken();) {
        if (TestKeyword(kKwType)) {
            AdvanceToken();
            if (ServerCopyTypeHere()) {
                if (!ParseServerCopyType(&serverConnection, &serverTable)) return 0;
                continue;
            }
            TableTypeRec rec;
            std::memset(&rec, 0, sizeof rec);
            std::int16_t linked = 0, wfs = 0;
            Flag16 ok = ParseTableTypeClause(&rec, 3, &linked, &wfs);
            if (ok && (linked || wfs || rec.foreignDbase)) {
                ReportError(kSevError, kMsgNotAvailable, "Save Copy of this type");
                ok = 0;
            }
            // Type QUERY saves the Select that made the table, not its rows.
            if (ok && rec.noOptions)
                scratch.file.driverType = kDriverQuery;
            else if (ok)
                ok = ApplyTableType(&scratch, rec, linked);
            TableTypeRecFree(&rec);
            if (!ok) return 0;
        } else if (TestKeyword(kKwCoordSys)) {
            AdvanceToken();
            std::int16_t type = 0;
            ProjParams params;
            CSysParamsClear(&params);
            DRect bounds{0, 0, 0, 0};
            if (!ParseCoordSysClause(&type, &params, &bounds)) return 0;
            CSysInitWithBounds(&coordsys, type, &params, &bounds);
            haveCoordsys = true;
        } else if (TestKeyword(kKwVersion)) {
            AdvanceToken();
            if (!ParseIntExpr(&version)) return 0;
            if (version < 100 || version > 9999) {
                char text[16];
                std::snprintf(text, sizeof text, "%d", static_cast<int>(version));
                ReportError(kSevError, kMsgCannotConvert, text);
                return 0;
            }
        } else {
            more = false;
        }
    }
    if (!serverTable.empty())
        return SaveServerCopy(table, path, serverConnection, serverTable, haveCoordsys ? &coordsys : nullptr);
    return SaveTableCopy(table, path, scratch.file.driverType, &scratch.file.block, 0,
                         haveCoordsys ? &coordsys : nullptr, version, nullptr);
}

}  // namespace

Flag16 CommitStatement() {
    AdvanceToken();  // "commit"
    if (!ExpectKeyword(kKwTable)) return 0;
    char name[32];
    TableRec* table = ParseOpenTable(name);
    if (!table) return 0;
    if (TestKeyword(kKwAs)) return SaveCopyAs(table);
    BaseTableRec* base = EditedBase(table, name);
    if (!base) return 0;
    int interactive = 0;
    if (TestKeyword(kKwInteractive)) {
        AdvanceToken();
        interactive = 1;
    }
    // Server tables ask about conflicts only when interactive.
    return TableCommit(base, interactive ? 0 : 1);
}

Flag16 RollbackStatement() {
    BaseTableRec* base = ReadEditedTable();
    if (!base) return 0;
    // A table without edits has nothing to throw away; that is no failure.
    TableRollback(base);
    return 1;
}
