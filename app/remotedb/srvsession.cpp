// The server session, its connections and the connect-string routines.
#include "remotedb/srvsession.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/registry.h"
#include "core/strings.h"
#include "remotedb/hooks.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvprobe.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// The one session that the routines below share. It heads the connection and statement lists.
// SrvOpenConnection, SrvConnectNoScroll and the walk's begin step call LoadServerDrivers while it
// is null, and lookups treat null as an empty list.
ServerSession* gSession = nullptr;
std::int32_t gMinNumberRows = 20000;

// Takes the record out of the list without freeing it. The continue still runs the loop's step, so
// prev trails one record behind. A record that is not in the list changes nothing.
void Unlink(ServerSession* s, SrvConnection* c) {
    SrvConnection* prev = nullptr;
    for (SrvConnection* it = s->firstConnection; it; prev = it, it = it->next) {
        if (it != c) continue;
        if (prev)
            prev->next = it->next;
        else
            s->firstConnection = it->next;
        // When the tail goes, its predecessor becomes the tail, or null for a list of one;
        // SrvOpenConnection appends through lastConnection.
        if (s->lastConnection == it) s->lastConnection = prev;
        it->next = nullptr;
        return;
    }
}

// Compares addresses and never reads through c, so the question can be asked about a pointer whose
// record may already be gone.
bool InList(ServerSession* s, SrvConnection* c) {
    for (SrvConnection* it = s ? s->firstConnection : nullptr; it; it = it->next)
        if (it == c) return true;
    return false;
}

// Frees the coordinate system the record owns, then the record itself. The callers unlink it
// first, because the list would otherwise keep a pointer to freed memory.
void FreeConnectionRecord(SrvConnection* c) {
    MemHandle cs = c->coordSys;
    FreeHandle(&cs);
    MemHandle block = c;
    FreeHandle(&block);
}

// The record right after its first one in the list.
void InsertAfter(ServerSession* s, SrvConnection* first, SrvConnection* second) {
    // Unlinking first lets the tail come out right. With the list A, B and B moved behind A,
    // Unlink makes A the tail and the last line makes B the tail again; with A, X, B the result is
    // A, B, X and X stays the tail.
    Unlink(s, second);
    second->next = first->next;
    first->next = second;
    if (s->lastConnection == first) s->lastConnection = second;
}

// Runs at each successful connect, so a changed registry value takes effect with the next
// connection. Until then the starting value of 20000 holds, the same number that is handed to the
// registry read.
void ReadMinNumberRows() {
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 20000, "MinNumberRows", kRegReadNumber);
    gMinNumberRows = ReadRegistryValue(nullptr, 0);
}

// The set-up after every successful connect: each step acts only on its own kinds.
void ConnectionSetUp(SrvConnection* c) {
    ReadMinNumberRows();
    SrvProbeCatalog(c);
    SrvIsStratavaultOracle(c);
    SrvDetectSqs(c);
    SrvDetectOracleSdo(c);
    SrvDetectInformixSpatial(c);
    SrvDb2OpenSession(c);
    SrvDetectOracleSpatial(c);
    SrvDetectQvSqlServer(c);
}

// Null, an empty name, the default name and the ODBC name all count as the same driver; other
// names must match without regard to case.
bool DriverNameMatches(const char* a, const char* b) {
    auto canonical = [](const char* name) -> const char* {
        if (!name || !name[0] || StrEqualNoCase(name, LoadResString(kStrSrvDriverDefault)))
            return LoadResString(kStrSrvDriverDefault);
        if (StrEqualNoCase(name, LoadResString(kStrSrvDriverOdbc)))
            return LoadResString(kStrSrvDriverDefault);
        return name;
    };
    // The first name is copied out before canonical runs again, so the comparison does not depend
    // on a resource string staying valid across a second load.
    char left[64];
    StrCopyBounded(left, canonical(a), sizeof left);
    return StrEqualNoCase(left, canonical(b));
}

// Looks through the base tables of both table lists, user and private. The connection field is
// compared only for tables of the server driver, and empty base slots are passed over.
bool TableUsesConnection(SrvConnection* c) {
    for (TableRec* list : {TableUserListFirst(), TablePrivateListFirst()}) {
        for (TableRec* t = list; t; t = t->next) {
            for (int i = 0; i < t->baseCount; ++i) {
                BaseTableRec* b = t->bases[i];
                if (b && b->file.driverType == kDriverServer && b->connection == c) return true;
            }
        }
    }
    return false;
}

void TextAttr(char* buffer, std::size_t size, const char* text) {
    StrCopyBounded(buffer, text, size);
}

}  // namespace

ServerSession* GetServerSession() {
    return gSession;
}

Flag16 SrvSessionCreate() {
    if (gSession) return 1;
    MemHandle h = nullptr;
    ServerSession* s = nullptr;
    if (!AllocHandle(sizeof(ServerSession), &h, &s)) return 0;
    gSession = s;
    return 1;
}

// Releases just the session block and not what its lists hold, so SrvFreeSession empties the lists
// before calling it. The global is cleared first, so nothing finds the session while it is being
// freed.
void SrvSessionDestroy() {
    MemHandle h = gSession;
    gSession = nullptr;
    FreeHandle(&h);
}

Flag16 SrvCheckConnection(ServerSession* s, SrvConnection* c) {
    if (c && InList(s, c)) return 1;
    ReportError(kSevError, kMsgSrvUnknownConnection);
    return 0;
}

// The second connection of a pair is passed over: it has a number of its own but cannot be reached
// by it.
SrvConnection* SrvConnectionById(ServerSession* s, std::int32_t number) {
    for (SrvConnection* c = s ? s->firstConnection : nullptr; c; c = c->next)
        if (c->number == number && !c->isSecond) return c;
    return nullptr;
}

// Gives the smallest positive number not in use, so numbers of closed connections come back: with
// 1 and 3 open the next is 2. Second connections count as users of their numbers too.
std::int32_t SrvNextConnectionNumber(ServerSession* s) {
    for (std::int32_t n = 1;; ++n) {
        bool used = false;
        for (SrvConnection* c = s ? s->firstConnection : nullptr; c && !used; c = c->next)
            used = c->number == n;
        if (!used) return n;
    }
}

// Operation 1 begins, 2 hands out the next connection and 3 ends; out is written by 2 alone and
// may be null for the others. Beginning can load the drivers. The walk hands out second
// connections as well, so callers that want one entry per pair must filter them.
Flag16 SrvConnectionWalk(int operation, SrvWalkCursor* cursor, SrvConnection** out) {
    switch (operation) {
        case 1:
            if (!gSession && !LoadServerDrivers()) return 0;
            cursor->next = gSession->firstConnection;
            return 1;
        case 2:
            if (!cursor->next) return 0;
            *out = cursor->next;
            // The cursor moves on before the caller sees the record, so the caller may close the
            // one it was given, but the one after it must stay alive until the next step.
            cursor->next = cursor->next->next;
            return 1;
        case 3:
            cursor->next = nullptr;
            return 1;
        default:
            return 0;
    }
}

// Makes a record, links it into the session and lets the driver connect. As the record is in the
// list before the connect, the failure paths after that point must unlink it before freeing it. A
// non-null connectString must have room for 1025 bytes, since the login dialog's text may be
// written back to it.
SrvConnection* SrvOpenConnection(const char* driverName, char* connectString) {
    if (!gSession && !LoadServerDrivers()) return nullptr;
    MemHandle h = nullptr;
    SrvConnection* c = nullptr;
    std::int32_t number = SrvNextConnectionNumber(gSession);
    if (!AllocHandle(sizeof(SrvConnection), &h, &c)) {
        // Drops what the failed allocation raised, so that the user gets the one message that
        // follows.
        ErrClear();
        ReportError(kSevError, kMsgSrvNoMemory);
        return nullptr;
    }
    if (gSession->lastConnection)
        gSession->lastConnection->next = c;
    else
        gSession->firstConnection = c;
    gSession->lastConnection = c;
    c->session = gSession;
    c->number = number;
    StrCopyBounded(c->connectString, connectString ? connectString : "", sizeof c->connectString);
    // A missing or default name is stored as the ODBC driver's name; DriverNameMatches treats the
    // two alike, so a later search by either name finds this connection.
    const char* name = driverName;
    if (!name || !name[0] || StrEqualNoCase(name, LoadResString(kStrSrvDriverDefault)))
        name = LoadResString(kStrSrvDriverOdbc);
    StrCopyBounded(c->driverName, name, 33);
    c->entries = SrvDriverEntries(c->driverName);
    SrvDriverCharset(c->driverName, c->charset, sizeof c->charset);
    if (!c->entries) {
        Unlink(gSession, c);
        ReportError(kSevError, kMsgSrvNoSuchDriver, driverName ? driverName : "");
        FreeConnectionRecord(c);
        return nullptr;
    }
    // The converted text is a temporary that lives until the call returns.
    Flag16 ok = c->entries->connect(c, SrvTextToServer(c, c->connectString).c_str());
    // Only the Oracle driver gets a second try, and only when the string carried no PWD. The
    // dialog starts from the parts already known; its result replaces the stored string and the
    // caller's, and the connect is tried once more.
    if (!ok && StrEqual(c->driverName, LoadResString(kStrSrvDriverOracle)) &&
        !std::strstr(c->connectString, "PWD")) {
        ErrClear();
        SrvLoginRecord login;
        ConnectStringParseLogin(&login, c->connectString);
        const RemoteDbHooks* hooks = RemoteDbGetHooks();
        if (hooks->loginDialog && hooks->loginDialog(&login) && login.result == 1) {
            if (connectString) StrCopyBounded(connectString, login.connect, 1025);
            StrCopyBounded(c->connectString, login.connect, sizeof c->connectString);
            // The login record holds the password in plain text, so it is wiped as soon as the
            // string has been copied; the other branch does the same.
            std::memset(&login, 0, sizeof login);
            ok = c->entries->connect(c, SrvTextToServer(c, c->connectString).c_str());
        } else {
            std::memset(&login, 0, sizeof login);
            // A dialog that is absent or not confirmed leaves its own code and empty texts in the
            // record, in place of the driver's first failure, for the report below.
            c->errorCode = kSrvCodeLoginCancelled;
            c->errorText1[0] = c->errorText2[0] = '\0';
        }
    }
    if (ok) {
        // What the driver filled in is the server's text.
        SrvTextFromServerInPlace(c, c->dataSource, sizeof c->dataSource);
        SrvTextFromServerInPlace(c, c->userName, sizeof c->userName);
        SrvTextFromServerInPlace(c, c->database, sizeof c->database);
        // The set-up probes run on the open connection and after the names are converted, so they
        // find the record's texts in the program's character set.
        ConnectionSetUp(c);
        TableUpdateMenus();
        return c;
    }
    // The report reads the error from the record, so it must come before the record is freed.
    SrvReportConnError(c);
    Unlink(gSession, c);
    FreeConnectionRecord(c);
    TableUpdateMenus();
    return nullptr;
}

// Adds SCROLL=NO to the string, so "DSN=a" becomes "DSN=a;SCROLL=NO", and returns a matching open
// connection unless forceNew is set. A "SQL Server QV" server gets a second connection, kept right
// behind the first; if that one fails, the first is still returned, without a partner.
SrvConnection* SrvConnectNoScroll(const char* driverName, const char* connectString, int forceNew) {
    if (!gSession && !LoadServerDrivers()) return nullptr;
    char text[1025];
    StrCopyBounded(text, connectString ? connectString : "", 1025);
    std::size_t n = std::strlen(text);
    if (n == 0 || text[n - 1] != ';') StrCopyBounded(text + n, ";", sizeof text - n);
    n = std::strlen(text);
    StrCopyBounded(text + n, "SCROLL=NO", sizeof text - n);
    const char* name = driverName && driverName[0] ? driverName : LoadResString(kStrSrvDriverDefault);
    char driver[64];
    StrCopyBounded(driver, name, sizeof driver);
    if (!forceNew) {
        if (SrvConnection* found = SrvFindConnection(text, driver)) return found;
    }
    SrvConnection* first = SrvOpenConnection(driver, text);
    if (first && SrvKindIs(first, "SQL Server QV")) {
        // The second connect starts from the string stored in the first record, in a buffer of its
        // own because SrvOpenConnection may write to it.
        char again[1025];
        StrCopyBounded(again, first->connectString, sizeof again);
        if (SrvConnection* second = SrvOpenConnection(driver, again)) {
            InsertAfter(gSession, first, second);
            first->second = second;
            second->isSecond = 1;
        }
    }
    return first;
}

// Both strings are compared after stripping, so PWD, UPWD, DLG and SCROLL play no part. The order
// of the remaining items does: "DSN=a;UID=b" does not match "UID=b;DSN=a". Unconnected records and
// second connections are never returned.
SrvConnection* SrvFindConnection(const char* connectString, const char* driverName) {
    std::string wanted = ConnectStringStripped(connectString);
    for (SrvConnection* c = gSession ? gSession->firstConnection : nullptr; c; c = c->next) {
        if (!c->connected || c->isSecond) continue;
        if (!DriverNameMatches(c->driverName, driverName)) continue;
        std::string have = ConnectStringStripped(c->connectString);
        if (StrEqualNoCase(have.c_str(), wanted.c_str())) return c;
    }
    return nullptr;
}

Flag16 SrvCloseConnection(SrvConnection* c, int checkBusy) {
    if (!c || !gSession) return 0;
    // The check comes before anything is closed, so a refusal leaves the connection and its
    // statements as they were.
    if (checkBusy && TableUsesConnection(c)) {
        ReportError(kSevError, kMsgSrvConnectionBusy);
        return 0;
    }
    if (SrvKindIs(c, "DB2_US")) SrvDb2CloseSession(c);
    SrvStatement* s = gSession->firstStatement;
    while (s) {
        // The successor is taken first because SrvStatementFree may release s.
        SrvStatement* next = s->next;
        if (s->connection == c && c->entries->close(c, s, 1)) SrvStatementFree(gSession, s);
        s = next;
    }
    // If the driver refuses, the error is reported and the record stays in the list, so c is still
    // valid for the caller. After a successful close, c must not be used again.
    Flag16 ok = c->entries->disconnect(c);
    if (!ok) {
        SrvReportConnError(c);
    } else if (!InList(gSession, c)) {
        ok = 0;
    } else {
        // Clears the partner pointer in the record that names c as its second, which would
        // otherwise point to freed memory.
        for (SrvConnection* other = gSession->firstConnection; other; other = other->next)
            if (other->second == c) other->second = nullptr;
        Unlink(gSession, c);
        FreeConnectionRecord(c);
    }
    TableUpdateMenus();
    return ok;
}

// Closes a pair through its first connection; a second one is refused. The result is that of the
// first, and a failure there leaves the second open.
Flag16 SrvDisconnectAll(SrvConnection* c, int checkBusy) {
    if (!c || c->isSecond) return 0;
    SrvConnection* second = c->second;
    Flag16 ok = SrvCloseConnection(c, checkBusy);
    if (ok && second) SrvCloseConnection(second, 0);
    return ok;
}

void SrvFreeSession(ServerSession* s) {
    if (!s) return;
    SrvConnection* c = s->firstConnection;
    while (c) {
        if (c->isSecond) {
            c = c->next;
            continue;
        }
        // Read before the close, which frees c when it succeeds.
        SrvConnection* second = c->second;
        Flag16 ok = SrvCloseConnection(c, 0);
        if (ok && second) SrvCloseConnection(second, 0);
        if (!ok) Unlink(s, c);  // a connection the driver cannot close is left to the driver
        // Starts again from the head, because the round may have freed both c and the record after
        // it. The loop ends since c leaves the list in either case, closed or unlinked.
        c = s->firstConnection;
    }
    while (s->firstStatement) SrvStatementFree(s, s->firstStatement);
    if (s == gSession) SrvSessionDestroy();
}

// Picks the password, user and server out of the string; keys match in any case, other items are
// ignored, and the last of a repeated key wins. Parts that are absent stay empty. The caller has
// to wipe the record after use.
void ConnectStringParseLogin(SrvLoginRecord* login, const char* connectString) {
    std::memset(login, 0, sizeof *login);
    char copy[1026];
    StrCopyBounded(copy, connectString ? connectString : "", sizeof copy);
    char* cursor = copy;
    while (char* item = SqlNextToken(&cursor, cursor, ";", 0)) {
        if (StrEqualNoCaseN(item, "PWD=", 4))
            StrCopyBounded(login->password, item + 4, sizeof login->password);
        else if (StrEqualNoCaseN(item, "UID=", 4))
            StrCopyBounded(login->user, item + 4, sizeof login->user);
        else if (StrEqualNoCaseN(item, "SRVR=", 5))
            StrCopyBounded(login->server, item + 5, sizeof login->server);
    }
    std::memset(copy, 0, sizeof copy);
}

// Rebuilds the string in place without the PWD, UPWD, DLG and SCROLL items, keeping the order of
// the rest: "DSN=x;PWD=p;UID=u;SCROLL=NO" becomes "DSN=x;UID=u".
void ConnectStringStripSecrets(char* text) {
    if (!text) return;
    std::size_t n = std::strlen(text);
    std::string copy(text, n);
    std::string out;
    char* cursor = copy.data();
    while (char* item = SqlNextToken(&cursor, cursor, ";", 0)) {
        char* rest = item;
        char* key = SqlNextToken(&rest, rest, "=", 0);
        if (!key) continue;
        if (StrEqualNoCase(key, "PWD") || StrEqualNoCase(key, "UPWD") || StrEqualNoCase(key, "DLG") ||
            StrEqualNoCase(key, "SCROLL"))
            continue;
        // The value is the rest of the item, as written.
        char* value = SqlNextToken(&rest, rest, "", 0);
        if (!out.empty()) out += ";";
        out += key;
        out += "=";
        if (value) out += value;
    }
    std::memset(copy.data(), 0, copy.size());
    // The caller's buffer is only known to hold the original text, so the copy back is bounded by
    // that length and its terminator.
    StrCopyBounded(text, out.c_str(), n + 1);
}

std::string ConnectStringStripped(const char* text) {
    std::string copy = text ? text : "";
    copy.push_back('\0');
    ConnectStringStripSecrets(copy.data());
    // Built from c_str so that the result ends at the first terminator; copy itself still has its
    // old size and leftover characters behind the shortened text.
    return std::string(copy.c_str());
}

std::string SrvConnStringForSave(const SrvConnection* c) {
    return ConnectStringStripped(c ? c->connectString : "");
}

Flag16 SrvConnDriverName(const SrvConnection* c, char* buffer, std::size_t size) {
    if (!c) return 0;
    TextAttr(buffer, size, c->driverName);
    return 1;
}

Flag16 SrvConnDbmsName(const SrvConnection* c, char* buffer, std::size_t size) {
    if (!c) return 0;
    TextAttr(buffer, size, c->serverKind);
    return 1;
}

Flag16 SrvConnAttrText3(const SrvConnection* c, char* buffer, std::size_t size) {
    if (!c) return 0;
    TextAttr(buffer, size, c->userName);
    return 1;
}

Flag16 SrvConnAttrText4(const SrvConnection* c, char* buffer, std::size_t size) {
    if (!c) return 0;
    TextAttr(buffer, size, c->dataSource);
    return 1;
}

Flag16 SrvConnQuoteChar(const SrvConnection* c, char* buffer, std::size_t size) {
    if (!c) return 0;
    TextAttr(buffer, size, c->quote);
    return 1;
}

// Joins data source and number, such as "sales:2", which tells apart two connections to the same
// source. Null gives ":0".
std::string SrvConnLabel(const SrvConnection* c) {
    char text[200];
    std::snprintf(text, sizeof text, "%s:%ld", c ? c->dataSource : "", static_cast<long>(c ? c->number : 0));
    return text;
}

bool SrvKindIs(const SrvConnection* c, const char* kind) {
    return c && StrEqual(c->serverKind, kind);
}

bool SrvKindIsNoCase(const SrvConnection* c, const char* kind) {
    return c && StrEqualNoCase(c->serverKind, kind);
}

bool SrvKindStartsWith(const SrvConnection* c, const char* prefix) {
    return c && std::strncmp(c->serverKind, prefix, std::strlen(prefix)) == 0;
}

Flag16 SrvIsSpatialServer(const SrvConnection* c) {
    if (SrvKindIs(c, "SQL Server QV") || SrvKindIs(c, "IUS")) return 1;
    if (SrvKindIs(c, "Oracle_Spatial") && std::strncmp(c->version, "8.1.5", 5) > 0) return 1;
    return 0;
}

Flag16 SrvKnownServerKind(const SrvConnection* c) {
    return SrvKindIs(c, "SQL Server QV") || SrvKindIs(c, "Microsoft SQL Server") ||
                   SrvKindStartsWith(c, "Oracle") || SrvKindIs(c, "IUS") ||
                   SrvKindStartsWith(c, "Informix") || SrvKindIs(c, "ACCESS")
               ? 1
               : 0;
}

// Kinds without a code of their own, and a null connection, give 1.
std::int16_t SrvServerKindCode(const SrvConnection* c) {
    if (SrvKindIs(c, "SQL Server QV")) return 14;
    if (SrvKindIs(c, "IUS")) return 11;
    if (SrvKindIs(c, "Oracle_Spatial")) return 13;
    return 1;
}

const char* SrvStyleColumnName(const SrvConnection*) {
    return "OV_STYLE";
}

const char* SrvGeometryColumnName(const SrvConnection* c) {
    return SrvKindIs(c, "Oracle_Spatial") ? "GEOLOC" : "QV_GEOMETRY";
}

// The spatial test has to come first: an Oracle_Spatial server that SrvIsSpatialServer turns down
// gets OV_SQL_REC_NUM and not OV_PRINX.
const char* SrvKeyColumnName(const SrvConnection* c) {
    if (!SrvIsSpatialServer(c)) return "OV_SQL_REC_NUM";
    return SrvKindIs(c, "Oracle_Spatial") ? "OV_PRINX" : "QV_MEMBER";
}

std::int32_t SrvMinNumberRows() {
    return gMinNumberRows;
}

Flag16 SrvRtreeDisabled() {
    char text[64];
    PrepareRegistryRead(kRegRootLocalMachine, "Software\\Orvane\\Orvane", "_Unknown", 0, "RDB_DISABLE_RTREE",
                        kRegReadText);
    ReadRegistryValue(text, sizeof text);
    return StrEqualNoCase(text, "TRUE") ? 1 : 0;
}

// Needs both the index table and the index column in the catalogue entry; the registry switch
// overrides them, and it is read anew at each call.
Flag16 SrvRtreeUsable(const SrvCatalogEntry* e) {
    if (SrvRtreeDisabled()) return 0;
    return e && e->rtreeIndexTable[0] && e->rtreeIndexColumn[0] ? 1 : 0;
}

// Returns the number of live connections, not just a flag, and counts a pair as one.
int SrvAnyConnection() {
    SrvWalkCursor cursor{};
    if (!SrvConnectionWalk(1, &cursor, nullptr)) return 0;
    int n = 0;
    SrvConnection* c = nullptr;
    while (SrvConnectionWalk(2, &cursor, &c))
        if (c->connected && !c->isSecond) ++n;
    SrvConnectionWalk(3, &cursor, nullptr);
    return n;
}

Flag16 SrvListConnections(std::vector<SrvConnection*>* out) {
    out->clear();
    SrvWalkCursor cursor{};
    if (!SrvConnectionWalk(1, &cursor, nullptr) || ErrCount() > 0) return 0;
    SrvConnection* c = nullptr;
    while (SrvConnectionWalk(2, &cursor, &c))
        if (c->connected && !c->isSecond) out->push_back(c);
    SrvConnectionWalk(3, &cursor, nullptr);
    return 1;
}

Flag16 SrvListOwnerEntries(SrvConnection* c, std::vector<SrvOwnerEntry>* out) {
    out->clear();
    if (!c) return 0;
    // With an ownerUsage of 0 there is nothing to list, which counts as success with an empty
    // list.
    if (c->ownerUsage == 0) return 1;
    SrvIterState state{};
    char owner[129];
    if (!SrvIterOwners(c, kSrvIterBegin, &state, owner)) {
        out->clear();
        return 0;
    }
    for (;;) {
        // Emptied before each step, so a step that leaves no name is skipped and does not repeat
        // the previous owner.
        owner[0] = '\0';
        if (!SrvIterOwners(c, kSrvIterNext, &state, owner)) break;
        if (!owner[0]) continue;
        out->push_back({owner, StrEqualNoCase(owner, c->userName) != 0});
    }
    // Next returns 0 both at the end and on an error, so the error code tells them apart. It is
    // read before the End call, which could change it; a failed listing is returned empty, not cut
    // short.
    bool failed = c->errorCode != 0;
    SrvIterOwners(c, kSrvIterEnd, &state, owner);
    if (failed) {
        out->clear();
        return 0;
    }
    // PUBLIC is added by hand for the Oracle kinds other than Oracle_Spatial, and never marked as
    // the user's own.
    if (SrvKindStartsWith(c, "Oracle") && !SrvKindIs(c, "Oracle_Spatial")) out->push_back({"PUBLIC", false});
    return 1;
}

Flag16 SrvListTableNames(SrvConnection* c, const char* owner, std::int16_t tableKind, int flags,
                         std::vector<std::string>* out) {
    out->clear();
    if (!c) return 0;
    SrvTableName search{};
    StrCopyBounded(search.owner, owner ? owner : "", sizeof search.owner);
    StrCopyBounded(search.table, LoadResString(kStrSrvTablePattern), sizeof search.table);
    search.tableKind = tableKind;
    SrvIterState state{};
    SrvTableRecord record{};
    if (!SrvIterTables(c, kSrvIterBegin, &search, &state, &record)) return 0;
    for (;;) {
        if (!SrvIterTables(c, kSrvIterNext, &search, &state, &record)) break;
        // Flag 1 takes every table without a look at the catalogue. Otherwise flag 2 keeps the
        // tables the catalogue has, and without it those it lacks. The lookup uses the qualified
        // name, though the list gets the bare table name.
        if (!(flags & 1)) {
            char name[781];
            SrvQualifiedName(c, name, record.qualifier, record.owner, record.table);
            bool inCatalog = SrvCatalogRowExists(c, name) != 0;
            if ((flags & 2) ? !inCatalog : inCatalog) continue;
        }
        out->push_back(record.table);
    }
    bool failed = c->errorCode != 0;
    SrvIterTables(c, kSrvIterEnd, &search, &state, &record);
    if (failed || ErrCount() > 0) {
        out->clear();
        return 0;
    }
    return 1;
}

// Turns a driver name into a kind and its display name: 1 for the default or ODBC name, 2 for
// Oracle. For other names it returns 0 and leaves outName untouched, so the caller must check the
// result first.
int SrvDriverKind(std::size_t size, char* outName, const char* driverName) {
    if (StrEqualNoCase(driverName, LoadResString(kStrSrvDriverDefault)) ||
        StrEqualNoCase(driverName, LoadResString(kStrSrvDriverOdbc))) {
        StrCopyBounded(outName, "ODBC", size);
        return 1;
    }
    if (StrEqualNoCase(driverName, LoadResString(kStrSrvDriverOracle))) {
        StrCopyBounded(outName, "Oracle Spatial", size);
        return 2;
    }
    return 0;
}

// The way back from SrvDriverKind: kind 1 gives the default driver's name, which maps to 1 again,
// and an unknown kind gives an empty string.
void SrvDriverNameForKind(int kind, std::size_t size, char* out) {
    if (kind == 1)
        StrCopyBounded(out, LoadResString(kStrSrvDriverDefault), size);
    else if (kind == 2)
        StrCopyBounded(out, LoadResString(kStrSrvDriverOracle), size);
    else
        StrCopyBounded(out, "", size);
}
