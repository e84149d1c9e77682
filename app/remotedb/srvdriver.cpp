// Loading the server drivers and calling them.
#include "remotedb/srvdriver.h"

#include <dlfcn.h>

#include <cstring>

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
#include "res/msgids.h"

static_assert(kSrvCodeServerError == kMsgSrvServerError, "the drivers' message numbers are the program's");
static_assert(kSrvCodeNoDriverMemory == kMsgSrvDriverNoMemory,
              "the drivers' message numbers are the program's");
static_assert(kSrvCodeNotConnected == kMsgSrvNotConnected, "the drivers' message numbers are the program's");
static_assert(kSrvCodeBadRequest == kMsgSrvBadRequest, "the drivers' message numbers are the program's");
static_assert(kSrvCodeUserBreak == kMsgSrvUserBreak, "the drivers' message numbers are the program's");
static_assert(kSrvCodeLoginCancelled == kMsgSrvLoginCancelled,
              "the drivers' message numbers are the program's");

namespace {

SrvDriverRec* gDriverFirst = nullptr;
bool gDriversTried = false;

void FreeDriverRecord(SrvDriverRec* d) {
    if (!d) return;
    MemHandle entries = d->entries;
    FreeHandle(&entries);
    MemHandle block = d;
    FreeHandle(&block);
}

SrvDriverRec* DriverNamed(const char* name) {
    for (SrvDriverRec* d = gDriverFirst; d; d = d->next)
        if (StrEqualNoCase(d->name, name ? name : "")) return d;
    return nullptr;
}

Flag16 Reported(SrvConnection* c, Flag16 result) {
    if (!result) SrvReportConnError(c);
    return result;
}

}  // namespace

void SrvReportConnError(SrvConnection* c) {
    if (!c) return;
    ReportError(kSevError, c->errorCode, c->errorText1, c->errorText2);
}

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
    d->entries = entries;
    d->module = module;
    if (!entries->init(d)) {
        ReportError(kSevError, d->errorCode, d->errorText1, d->errorText2);
        dlclose(module);
        FreeHandle(&eh);
        FreeHandle(&dh);
        return 0;
    }
    SrvDriverRec** tail = &gDriverFirst;
    while (*tail) tail = &(*tail)->next;
    *tail = d;
    return 1;
}

Flag16 LoadServerDrivers() {
    if (!SrvSessionCreate()) return 0;
    gDriverFirst = nullptr;
    int loaded = 0;
    for (MessageId name : {kStrSrvDriverFileOne, kStrSrvDriverFileTwo}) {
        char path[kPathSize];
        StrCopyBounded(path, ProgramLibraryFolder(), sizeof path);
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

const SrvEntryTable* SrvDriverEntries(const char* driverName) {
    SrvDriverRec* d = DriverNamed(driverName);
    return d ? d->entries : nullptr;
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
        ReportError(kSevError, kMsgSrvDriverText, buffer);
        return 0;
    }
    return 1;
}

void SrvShutdown() {
    if (ServerSession* s = GetServerSession()) SrvFreeSession(s);
    SrvDriverRec* d = gDriverFirst;
    gDriverFirst = nullptr;
    while (d) {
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
    Flag16 ok = Reported(c, c->entries->bindColumn(c, s, b));
    if (ok) b->bound = 1;
    return ok;
}

const char* SrvCallColumnName(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    const char* text = c->entries->columnName(c, s, column);
    if (c->errorCode) SrvReportConnError(c);
    return text ? text : "";
}

const char* SrvCallColumnAlias(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    const char* text = c->entries->columnAlias(c, s, column);
    if (c->errorCode) SrvReportConnError(c);
    return text ? text : "";
}

std::int32_t SrvCallColumnPrecision(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    return c->entries->columnPrecision(c, s, column);
}

std::int32_t SrvCallColumnScale(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    return c->entries->columnScale(c, s, column);
}

std::int32_t SrvCallColumnWidth(SrvConnection* c, SrvStatement* s, std::int32_t column) {
    std::int32_t w = c->entries->columnWidth(c, s, column);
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
        ReportError(kSevError, kMsgSrvColumnType, c->entries->columnName(c, s, column));
        return 0;
    }
    if (type == kSrvTypeDecimal && c->entries->columnPrecision(c, s, column) > 18) return kSrvTypeFloat;
    return type;
}

Flag16 SrvCallClose(SrvConnection* c, SrvStatement* s) {
    return c->entries->close(c, s, 0);
}

Flag16 SrvCallBindParm(SrvConnection* c, SrvStatement* s, SrvBoundColumn* p, std::int16_t number) {
    return Reported(c, c->entries->bindParm(c, s, p, number) ? 1 : 0);
}

Flag16 SrvCallExecutePrep(SrvConnection* c, SrvStatement* s) {
    return Reported(c, c->entries->executePrep(c, s));
}

Flag16 SrvIterOwners(SrvConnection* c, std::int16_t operation, SrvIterState* state, char* owner) {
    c->errorCode = 0;
    Flag16 r = c->entries->iterateOwners(c, operation, state, owner);
    if (!r && c->errorCode) SrvReportConnError(c);
    return r;
}

Flag16 SrvIterTables(SrvConnection* c, std::int16_t operation, SrvTableName* search, SrvIterState* state,
                     SrvTableRecord* record) {
    c->errorCode = 0;
    Flag16 r = c->entries->iterateTables(c, operation, search, state, record);
    if (!r && c->errorCode) SrvReportConnError(c);
    return r;
}

Flag16 SrvIterColumns(SrvConnection* c, ServerTableLink* link, std::int16_t operation, SrvTableName* name,
                      SrvIterState* state, SrvColumnRecord* record) {
    c->errorCode = 0;
    if (operation == kSrvIterBegin) {
        SrvQualifiedName(c, name->text, name->qualifier, name->owner, name->table);
        state->extraColumn = 0;
        state->spatial = link && SrvLoadCatalogEntry(c, link, name->text) ? 1 : 0;
        Flag16 r = c->entries->iterateColumns(c, operation, name, state, record);
        if (!r && c->errorCode) SrvReportConnError(c);
        return r;
    }
    if (operation != kSrvIterNext || !state->spatial) {
        Flag16 r = c->entries->iterateColumns(c, operation, name, state, record);
        if (r && link && record && record->specialKind) link->columnSpecialKind = record->specialKind;
        if (!r && c->errorCode) SrvReportConnError(c);
        return r;
    }
    if (state->extraColumn) return 0;
    const SrvCatalogEntry* e = SrvLinkCatalogEntry(link);
    for (;;) {
        c->errorCode = 0;
        Flag16 r = c->entries->iterateColumns(c, operation, name, state, record);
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
        if (record->specialKind) link->columnSpecialKind = record->specialKind;
        if (e && (StrEqualNoCase(record->name, e->spatialColumn) ||
                  StrEqualNoCase(record->name, e->xColumn) || StrEqualNoCase(record->name, e->yColumn)))
            continue;
        return 1;
    }
}
