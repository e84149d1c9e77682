// The connections as the database dialogs see them: the open connections
// with their labels and texts, their owners and tables, and the tests the
// table chooser makes on a typed name.
#include "remotedb/srvconn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/strings.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"

OpenServerTableRec* SrvOpenTableRecord() {
    static OpenServerTableRec record{};
    return &record;
}

void SrvConnectionSave(const OpenServerTableRec& record) {
    *SrvOpenTableRecord() = record;
}

void SrvConnectionRestore(OpenServerTableRec* record) {
    *record = *SrvOpenTableRecord();
}

Flag16 SrvListDataSources(std::vector<SrvDataSource>* out) {
    if (!out) return 0;
    out->clear();
    std::vector<SrvConnection*> connections;
    if (!SrvListConnections(&connections)) return 0;
    for (SrvConnection* c : connections) {
        if (!c->connected || c->isSecond) continue;
        SrvDataSource d;
        d.connection = c;
        d.label = SrvConnLabel(c);
        // The texts the dialogs keep never hold the connection's secrets.
        d.connectText = ConnectStringStripped(c->connectString);
        d.databaseText = c->database;
        d.driverName = c->driverName;
        out->push_back(d);
    }
    return 1;
}

Flag16 SrvListOwners(SrvConnection* connection, std::vector<SrvOwner>* out) {
    if (!out) return 0;
    out->clear();
    std::vector<SrvOwnerEntry> entries;
    if (!SrvListOwnerEntries(connection, &entries)) return 0;
    for (const SrvOwnerEntry& e : entries) out->push_back({e.name, e.isUser});
    return 1;
}

Flag16 SrvListTables(SrvConnection* connection, const char* owner, std::int32_t listing, std::int32_t option,
                     std::vector<std::string>* out) {
    // The caller's word, else the one of the filter dialog. Bit 1 lists every
    // table; without it bit 2 picks the tables of the map catalogue, and its
    // absence those without a row there. No bit at all lists every table.
    const std::int32_t word = option ? option : listing;
    const int flags = (word == 0 || (word & 1)) ? 1 : static_cast<int>(word & 2);
    const Flag16 ok = SrvListTableNames(connection, owner, 0, flags, out);
    if (!ok) ErrClear();
    if (ok && out && connection && SrvKindIs(connection, "SQL Server QV"))
        out->erase(std::remove_if(out->begin(), out->end(),
                                  [](const std::string& n) { return SrvTableNameIsHidden(n.c_str()) != 0; }),
                   out->end());
    return ok;
}

Flag16 SrvTableNameIsHidden(const char* name) {
    const char* hash = name ? std::strchr(name, '#') : nullptr;
    if (!hash) return 0;
    const char* rest = hash + 1;
    unsigned first = 0, second = 0;
    char between = 0;
    if (std::sscanf(rest, "%u%c%u", &first, &between, &second) == 3) return 1;
    int parts = 1;
    for (const char* p = rest; *p; ++p)
        if (*p == '#') ++parts;
    return parts == 4 ? 1 : 0;
}

Flag16 SrvConnIsKnownKind(SrvConnection* connection) {
    return connection ? SrvKnownServerKind(connection) : 0;
}

Flag16 SrvConnIsSpatial(SrvConnection* connection) {
    return connection ? SrvIsSpatialServer(connection) : 0;
}

Flag16 SrvTableExistsQuiet(SrvConnection* connection, const char* owner, const char* table) {
    if (!connection || !table) return 0;
    const std::string name = SrvQualifiedNameText(connection, "", owner ? owner : "", table);
    const Flag16 found = SrvTableExists(connection, name.c_str());
    ErrClear();
    return found;
}
