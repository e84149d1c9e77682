// Loading the server drivers and calling them.
#include "remotedb/srvdriver.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/charset.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/strings.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "res/msgids.h"

// SrvReportConnError hands a driver's error code to ReportError as a message number without
// translating it, so a mismatch would show the wrong message. These checks stop the build instead.
static_assert(kSrvCodeServerError == kMsgSrvServerError, "the drivers' message numbers are the program's");
static_assert(kSrvCodeNoDriverMemory == kMsgSrvDriverNoMemory,
              "the drivers' message numbers are the program's");
static_assert(kSrvCodeNotConnected == kMsgSrvNotConnected, "the drivers' message numbers are the program's");
static_assert(kSrvCodeBadRequest == kMsgSrvBadRequest, "the drivers' message numbers are the program's");
static_assert(kSrvCodeUserBreak == kMsgSrvUserBreak, "the drivers' message numbers are the program's");
static_assert(kSrvCodeLoginCancelled == kMsgSrvLoginCancelled,
              "the drivers' message numbers are the program's");

namespace {

// The loaded drivers in load order, linked through next; SrvDriverNameAt counts its index along
// this list.
SrvDriverRec* gDriverFirst = nullptr;
// Set by the first ServerDriversAvailable call so that a failed load isn't repeated on each query;
// SrvShutdown clears it.
bool gDriversTried = false;

// The entry table is freed first because the pointer to it lives in the record. The module isn't
// closed here; the caller must do that before, while the record still holds its handle.
void FreeDriverRecord(SrvDriverRec* d) {
    if (!d) return;
    MemHandle entries = d->entries;
    FreeHandle(&entries);
    MemHandle block = d;
    FreeHandle(&block);
}

// A null name is looked up as an empty one. The comparison ignores case, and the first match in
// load order wins.
SrvDriverRec* DriverNamed(const char* name) {
    for (SrvDriverRec* d = gDriverFirst; d; d = d->next)
        if (StrEqualNoCase(d->name, name ? name : "")) return d;
    return nullptr;
}

// Wraps a driver call whose zero result means failure: the error is reported from the connection,
// and the result is passed on unchanged.
Flag16 Reported(SrvConnection* c, Flag16 result) {
    if (!result) SrvReportConnError(c);
    return result;
}

}  // namespace

// The texts are converted inside the connection, so calling this twice for one error would convert
// text that is already in the program's set.
void SrvReportConnError(SrvConnection* c) {
    if (!c) return;
    // The server's messages come in its own character set.
    SrvTextFromServerInPlace(c, c->errorText1, sizeof c->errorText1);
    SrvTextFromServerInPlace(c, c->errorText2, sizeof c->errorText2);
    ReportError(kSevError, c->errorCode, c->errorText1, c->errorText2);
}

namespace {

// The server's character set, when its texts need converting: 0 none,
// 1 UTF-8, 2 another set of the program's (code).
int ServerCharset(const SrvConnection* c, CharsetCode* code) {
    // The code is written for result 2 alone. An unknown name, or the program's own set, gives 0,
    // and the text then passes through unchanged.
    const char* name = c ? c->charset : "";
    if (!name || !name[0]) return 0;
    if (StrEqualNoCase(name, "UTF-8") || StrEqualNoCase(name, "UTF8")) return 1;
    const CharsetCode set = CsFromName(name);
    if (set < 0 || set == SysCharset()) return 0;
    *code = set;
    return 2;
}

}  // namespace

// Another character set is reached by way of UTF-8: from the program's set to UTF-8, then to the
// server's. The result can have more bytes than the input, so callers with fixed fields must bound
// the copy.
std::string SrvTextToServer(const SrvConnection* c, const char* text) {
    const char* t = text ? text : "";
    CharsetCode code = 0;
    switch (ServerCharset(c, &code)) {
        case 1:
            return CsSysToUtf8(t, -1);
        case 2:
            return CsTextFromUtf8(CsSysToUtf8(t, -1).c_str(), -1, code, nullptr);
        default:
            return t;
    }
}

std::string SrvTextFromServer(const SrvConnection* c, const char* text) {
    const char* t = text ? text : "";
    CharsetCode code = 0;
    switch (ServerCharset(c, &code)) {
        case 1:
            return CsSysFromUtf8(t, -1, nullptr);
        case 2:
            return CsSysFromUtf8(CsTextToUtf8(t, -1, code).c_str(), -1, nullptr);
        default:
            return t;
    }
}

// The buffer is left untouched when no conversion is needed, so a caller can't rely on this to
// terminate it.
void SrvTextFromServerInPlace(const SrvConnection* c, char* text, std::size_t size) {
    CharsetCode code = 0;
    if (!text || size == 0 || !ServerCharset(c, &code)) return;
    // Terminated before reading, since a driver may have filled the field to its last byte.
    text[size - 1] = '\0';
    const std::string converted = SrvTextFromServer(c, text);
    StrCopyBounded(text, converted.c_str(), size);
}

// Converts the fetched row in the driver's own buffers, so it must run once per row; a second run
// would convert the text again.
void SrvRowFromServer(const SrvConnection* c, SrvStatement* st) {
    CharsetCode code = 0;
    if (!st || !st->columns || !ServerCharset(c, &code)) return;
    for (std::int32_t i = 0; i < st->columnCount; ++i) {
        SrvBoundColumn& b = st->columns[i];
        if ((b.typeCode != kSrvTypeChar && b.typeCode != kSrvTypeChar2) || b.length == -1 || !b.buffer ||
            b.bufferSize < 1)
            continue;
        auto* text = static_cast<char*>(b.buffer);
        // The search for the end stops at the buffer size, because the text may lack a terminator.
        // With a size of 11, up to 10 converted bytes are kept and the terminator goes to index 10
        // at the latest.
        const std::size_t n = strnlen(text, static_cast<std::size_t>(b.bufferSize));
        const std::string converted = SrvTextFromServer(c, std::string(text, n).c_str());
        // Never longer than the server's text in the program's single-byte sets.
        const std::size_t keep = std::min(converted.size(), static_cast<std::size_t>(b.bufferSize) - 1);
        std::memcpy(text, converted.data(), keep);
        text[keep] = '\0';
    }
}

// With alias set, a missing or empty alias falls back to the column name, and the error code is
// cleared again so that a failed alias call leaves no trace. Nothing is reported, which lets
// SrvCallColumnType use this inside its own message.
std::string SrvColumnNameText(SrvConnection* c, SrvStatement* s, std::int32_t column, int alias) {
    c->errorCode = 0;
    const char* text = alias ? c->entries->columnAlias(c, s, column) : nullptr;
    if (!text || !text[0]) {
        c->errorCode = 0;
        text = c->entries->columnName(c, s, column);
    }
    return SrvTextFromServer(c, text ? text : "");
}

// Adds a driver to the list only after its file was found, loaded, all its entries resolved and
// its init succeeded. Each earlier exit undoes what was done so far, in reverse order.
Flag16 LoadServerDriver(const char* path) {
    SrvDriverRec* d = nullptr;
    SrvEntryTable* entries = nullptr;
    MemHandle dh = nullptr, eh = nullptr;
    if (!AllocHandle(sizeof(SrvDriverRec), &dh, &d)) return 0;
    if (!AllocHandle(sizeof(SrvEntryTable), &eh, &entries)) {
        FreeHandle(&dh);
        return 0;
    }
    FindSearch search;
    // An absent file is passed over without a message, as a driver need not be installed; a file
    // that is there but won't load is reported.
    bool present = FindFirstMatching(path, kFindAttrNormal | kFindAttrReadOnly, &search) != 0;
    FindEnd(&search);
    if (!present) {
        FreeHandle(&eh);
        FreeHandle(&dh);
        return 0;
    }
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        ReportError(kSevError, kMsgSrvDriverLoadFailed, path);
        FreeHandle(&eh);
        FreeHandle(&dh);
        return 0;
    }
    // The entry table is filled as a plain array of pointers, so its fields must stand in the same
    // order as kSrvEntryNames and number kSrvEntryCount. A swapped pair would load without
    // complaint and call the wrong function.
    void** slots = reinterpret_cast<void**>(entries);
    for (int i = 0; i < kSrvEntryCount; ++i) {
        slots[i] = dlsym(module, kSrvEntryNames[i]);
        if (!slots[i]) {
            ReportError(kSevError, kMsgSrvDriverEntryMissing, path);
            dlclose(module);
            FreeHandle(&eh);
            FreeHandle(&dh);
            return 0;
        }
    }
    // Set before init, which receives the record and may need both.
    d->entries = entries;
    d->module = module;
    if (!entries->init(d)) {
        // The error texts live in the record, so they are reported before it is freed.
        ReportError(kSevError, d->errorCode, d->errorText1, d->errorText2);
        dlclose(module);
        FreeHandle(&eh);
        FreeHandle(&dh);
        return 0;
    }
    // Appended at the end, so that an index into the list keeps its meaning while more drivers
    // load.
    SrvDriverRec** tail = &gDriverFirst;
    while (*tail) tail = &(*tail)->next;
    *tail = d;
    return 1;
}

Flag16 LoadServerDrivers() {
    // The session is made first and destroyed again when no driver loads, so its existence tells
    // ServerDriversAvailable that drivers can be used. One driver out of two is enough.
    if (!SrvSessionCreate()) return 0;
    gDriverFirst = nullptr;
    int loaded = 0;
    for (MessageId name : {kStrSrvDriverFileOne, kStrSrvDriverFileTwo}) {
        char path[kPathSize];
        StrCopyBounded(path, ProgramLibraryFolder(), sizeof path);
        // The file name is written straight after the folder with no separator added, so one of
        // the two strings must bring it.
        std::size_t n = std::strlen(path);
        StrCopyBounded(path + n, LoadResString(name), sizeof path - n);
        loaded += LoadServerDriver(path);
    }
    if (loaded > 0) return 1;
    SrvSessionDestroy();
    return 0;
}

Flag16 ServerDriversAvailable() {
    if (!gDriversTried) {
        gDriversTried = true;
        if (!GetServerSession()) LoadServerDrivers();
    }
    return GetServerSession() ? 1 : 0;
}

// The table belongs to the driver's record, so the pointer must not be used after SrvShutdown.
const SrvEntryTable* SrvDriverEntries(const char* driverName) {
    SrvDriverRec* d = DriverNamed(driverName);
    return d ? d->entries : nullptr;
}

void SrvDriverCharset(const char* driverName, char* out, std::size_t size) {
    SrvDriverRec* d = DriverNamed(driverName);
    StrCopyBounded(out, d ? d->charset : "", size);
}

Flag16 SrvDriverLoaded(const char* driverName) {
    return DriverNamed(driverName) ? 1 : 0;
}

int SrvDriverCount() {
    int n = 0;
    for (SrvDriverRec* d = gDriverFirst; d; d = d->next) ++n;
    return n;
}

Flag16 SrvDriverNameAt(int index, char* buffer, std::size_t size) {
    SrvDriverRec* d = gDriverFirst;
    for (int i = 0; d && i < index; ++i) d = d->next;
    // A negative index skips the loop and would otherwise yield the first driver. With two
    // drivers, index 1 gives the second and index 2 runs off the list and gives 0.
    if (!d || index < 0) return 0;
    StrCopyBounded(buffer, d->name, size);
    return 1;
}

Flag16 SrvDriverInfoText(const char* driverName, char* buffer, std::int32_t size) {
    SrvDriverRec* d = DriverNamed(driverName);
    if (!d) {
        ReportError(kSevError, kMsgSrvNoSuchDriver, driverName ? driverName : "");
        return 0;
    }
    if (!d->entries->sources(buffer, size)) {
        // The caller's buffer serves both ways: on failure its contents become the text of the
        // message.
        ReportError(kSevError, kMsgSrvDriverText, buffer);
        return 0;
    }
    return 1;
}

void SrvShutdown() {
    // The session is freed while the drivers are still loaded, since a call through an entry table
    // after dlclose could reach code that is gone.
    if (ServerSession* s = GetServerSession()) SrvFreeSession(s);
    SrvDriverRec* d = gDriverFirst;
    gDriverFirst = nullptr;
    while (d) {
        // The next pointer is read before the record is freed, and the driver's own unload call
        // comes before its module is closed.
        SrvDriverRec* next = d->next;
        d->entries->unloadDriver();
        dlclose(d->module);
        FreeDriverRecord(d);
        d = next;
    }
    gDriversTried = false;
}

Flag16 SrvCallBeginTransaction(SrvConnection* c) {
    return Reported(c, c->entries->beginTransaction(c));
}

Flag16 SrvCallCommit(SrvConnection* c) {
    return Reported(c, c->entries->commit(c));
}

Flag16 SrvCallRollback(SrvConnection* c) {
    return Reported(c, c->entries->rollback(c));
}

// Columns count from 1, so column 3 uses columns[2]. The destination and status are kept as
// pointers and must stay valid as long as the binding is used.
Flag16 SrvCallBindColumn(SrvConnection* c, SrvStatement* s, std::int32_t column, void* destination,
                         std::int16_t destIndex, void* status, std::int16_t statusIndex) {
    if (!s->columns || column < 1 || column > s->columnCount) {
        StrCopyBounded(c->errorText1, LoadResString(kStrSrvNoResultColumns), sizeof c->errorText1);
        ReportError(kSevError, kMsgSrvDriverText, c->errorText1);
        return 0;
    }
    SrvBoundColumn* b = &s->columns[column - 1];
    b->destination = destination;
    b->destIndex = destIndex;
    b->status = status;
    b->statusIndex = statusIndex;
    // The driver reads the target from the column record, so the fields are filled before the
    // call; bound is set just when the driver accepts it.
    Flag16 ok = Reported(c, c->entries->bindColumn(c, s, b));
    if (ok) b->bound = 1;
    return ok;
}

// The result points into a static string and holds until the next call. SrvCallColumnAlias has a
// string of its own, so a name and an alias can be held side by side.
const char* SrvCallColumnName(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    static std::string gColumnNameText;
    c->errorCode = 0;
    const char* text = c->entries->columnName(c, s, column);
    if (c->errorCode) SrvReportConnError(c);
    gColumnNameText = SrvTextFromServer(c, text ? text : "");
    return gColumnNameText.c_str();
}

const char* SrvCallColumnAlias(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    static std::string gColumnAliasText;
    c->errorCode = 0;
    const char* text = c->entries->columnAlias(c, s, column);
    if (c->errorCode) SrvReportConnError(c);
    gColumnAliasText = SrvTextFromServer(c, text ? text : "");
    return gColumnAliasText.c_str();
}

std::int32_t SrvCallColumnPrecision(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    return c->entries->columnPrecision(c, s, column);
}

std::int32_t SrvCallColumnScale(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    return c->entries->columnScale(c, s, column);
}

std::int32_t SrvCallColumnWidth(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    std::int32_t w = c->entries->columnWidth(c, s, column);
    // A negative width is reported and still returned, so the caller must test for it.
    if (w < 0) SrvReportConnError(c);
    return w;
}

std::int32_t SrvCallNumColumns(SrvConnection* c, SrvStatement* s) {
    std::int32_t n = c->entries->numColumns(c, s);
    if (n < 0) SrvReportConnError(c);
    return n;
}

std::uint8_t SrvCallColumnType(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    std::uint8_t type = c->entries->columnType(c, s, column);
    if (type == 0) {
        ReportError(kSevError, kMsgSrvColumnType, SrvColumnNameText(c, s, column, 0).c_str());
        return 0;
    }
    // A decimal of precision 18 stays decimal, one of 19 is handed out as float. Callers that bind
    // by this type must therefore expect a float for a wide decimal column.
    if (type == kSrvTypeDecimal && c->entries->columnPrecision(c, s, column) > 18) return kSrvTypeFloat;
    return type;
}

// A failure is returned but not reported.
Flag16 SrvCallClose(SrvConnection* c, SrvStatement* s) {
    return c->entries->close(c, s, 0);
}

Flag16 SrvCallBindParm(SrvConnection* c, SrvStatement* s, SrvBoundColumn* p, std::int16_t number) {
    return Reported(c, c->entries->bindParm(c, s, p, number) ? 1 : 0);
}

Flag16 SrvCallExecutePrep(SrvConnection* c, SrvStatement* s) {
    // A row held from the last run is no row of the next.
    SrvDropHeldRow(s);
    return Reported(c, c->entries->executePrep(c, s));
}

namespace {

// A name record for the driver: its names in the server's character set.
SrvTableName NamesToServer(const SrvConnection* c, const SrvTableName* name) {
    // Works on a copy so that the caller's names stay in the program's set and aren't converted
    // again on the next call. Text that grows past its field is cut.
    SrvTableName out = *name;
    StrCopyBounded(out.qualifier, SrvTextToServer(c, name->qualifier).c_str(), sizeof out.qualifier);
    StrCopyBounded(out.owner, SrvTextToServer(c, name->owner).c_str(), sizeof out.owner);
    StrCopyBounded(out.table, SrvTextToServer(c, name->table).c_str(), sizeof out.table);
    StrCopyBounded(out.alias, SrvTextToServer(c, name->alias).c_str(), sizeof out.alias);
    StrCopyBounded(out.text, SrvTextToServer(c, name->text).c_str(), sizeof out.text);
    return out;
}

}  // namespace

Flag16 SrvIterOwners(SrvConnection* c, std::int16_t operation, SrvIterState* state, char* owner) {
    c->errorCode = 0;
    Flag16 r = c->entries->iterateOwners(c, operation, state, owner);
    // Zero with no error code is the normal end of the list, so it is passed on without a message;
    // the code is cleared before the call to tell the two apart.
    if (!r && c->errorCode) SrvReportConnError(c);
    // The owner buffer must hold at least 129 bytes, because the conversion writes a terminator
    // into the last of them.
    if (r && owner && operation == kSrvIterNext) SrvTextFromServerInPlace(c, owner, 129);
    return r;
}

Flag16 SrvIterTables(SrvConnection* c, std::int16_t operation, SrvTableName* search, SrvIterState* state,
                     SrvTableRecord* record) {
    c->errorCode = 0;
    // The driver sees a temporary copy of the names, so whatever it writes there doesn't reach the
    // caller.
    SrvTableName names = search ? NamesToServer(c, search) : SrvTableName{};
    Flag16 r = c->entries->iterateTables(c, operation, search ? &names : nullptr, state, record);
    if (!r && c->errorCode) SrvReportConnError(c);
    if (r && record && operation == kSrvIterNext) {
        SrvTextFromServerInPlace(c, record->qualifier, sizeof record->qualifier);
        SrvTextFromServerInPlace(c, record->owner, sizeof record->owner);
        SrvTextFromServerInPlace(c, record->table, sizeof record->table);
    }
    return r;
}

Flag16 SrvCallTableInfo(SrvConnection* c, SrvTableName* name, const char* owner, const char* table,
                        char* keyBuffer, SrvKeyInfo* keys) {
    c->errorCode = 0;
    SrvTableName names = name ? NamesToServer(c, name) : SrvTableName{};
    const std::string o = SrvTextToServer(c, owner), t = SrvTextToServer(c, table);
    // A failure isn't reported here; the error code stays in the connection for the caller.
    const Flag16 r = c->entries->tableInfo(c, name ? &names : nullptr, o.c_str(), t.c_str(), keyBuffer, keys);
    // The key names lie in fixed slots, key i at i * kSrvKeyEntrySize. The loop also stops at
    // kSrvKeyEntries, so a larger count can't lead past the buffer's slots.
    if (r && keyBuffer && keys)
        for (int i = 0; i < keys->count && i < kSrvKeyEntries; ++i)
            SrvTextFromServerInPlace(c, keyBuffer + i * kSrvKeyEntrySize, kSrvKeyEntrySize);
    return r;
}

Flag16 SrvIterColumns(SrvConnection* c, ServerTableLink* link, std::int16_t operation, SrvTableName* name,
                      SrvIterState* state, SrvColumnRecord* record) {
    c->errorCode = 0;
    // Begin settles how the later calls behave: it builds the qualified name, looks the table up
    // in the catalogue by it, and records in the state whether the object column has to be put in
    // place of the coordinate columns.
    if (operation == kSrvIterBegin) {
        SrvQualifiedName(c, name->text, name->qualifier, name->owner, name->table);
        state->extraColumn = 0;
        state->spatial = link && SrvLoadCatalogEntry(c, link, name->text) ? 1 : 0;
        SrvTableName names = NamesToServer(c, name);
        Flag16 r = c->entries->iterateColumns(c, operation, &names, state, record);
        if (!r && c->errorCode) SrvReportConnError(c);
        return r;
    }
    // A table without a catalogue entry, and any operation other than next, goes straight to the
    // driver.
    if (operation != kSrvIterNext || !state->spatial) {
        SrvTableName names = NamesToServer(c, name);
        Flag16 r = c->entries->iterateColumns(c, operation, &names, state, record);
        if (r && record && operation == kSrvIterNext)
            SrvTextFromServerInPlace(c, record->name, sizeof record->name);
        if (r && link && record && record->specialKind) link->columnSpecialKind = record->specialKind;
        if (!r && c->errorCode) SrvReportConnError(c);
        return r;
    }
    // The object column has been given out, so the list is at its end and the driver isn't asked
    // again.
    if (state->extraColumn) return 0;
    const SrvCatalogEntry* e = SrvLinkCatalogEntry(link);
    // Reads on until a column may be shown. With columns ID, X, Y and NAME, where the catalogue
    // names X and Y as coordinates, the calls give ID, NAME, the object column and then 0.
    for (;;) {
        c->errorCode = 0;
        SrvTableName names = NamesToServer(c, name);
        Flag16 r = c->entries->iterateColumns(c, operation, &names, state, record);
        if (r) SrvTextFromServerInPlace(c, record->name, sizeof record->name);
        if (!r) {
            if (c->errorCode) {
                SrvReportConnError(c);
                return 0;
            }
            // After the table's own columns comes the object column.
            std::memset(record, 0, sizeof *record);
            StrCopyBounded(record->name, LoadResString(kStrSrvObjectColumn), sizeof record->name);
            StrUpper(record->name);
            record->typeCode = kSrvTypeObject;
            state->extraColumn = 1;
            return 1;
        }
        // Noted before the test below, so that a hidden column's kind reaches the link too.
        if (record->specialKind) link->columnSpecialKind = record->specialKind;
        if (e && (StrEqualNoCase(record->name, e->spatialColumn) ||
                  StrEqualNoCase(record->name, e->xColumn) || StrEqualNoCase(record->name, e->yColumn)))
            continue;
        return 1;
    }
}
