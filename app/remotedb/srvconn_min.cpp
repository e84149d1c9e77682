// No database server driver is built: there are no connections, so every list
// is empty and no connection can be opened.
#include "remotedb/srvconn.h"

OpenServerTableRec* SrvOpenTableRecord() {
    static OpenServerTableRec record{};
    return &record;
}

Flag16 SrvListDataSources(std::vector<SrvDataSource>* out) {
    if (out) out->clear();
    return 1;
}

Flag16 SrvListOwners(SrvConnection*, std::vector<SrvOwner>* out) {
    if (out) out->clear();
    return 1;
}

Flag16 SrvListTables(SrvConnection*, const char*, std::int32_t, std::int32_t, std::vector<std::string>* out) {
    if (out) out->clear();
    return 1;
}

Flag16 SrvConnIsKnownKind(SrvConnection*) {
    return 0;
}
Flag16 SrvConnIsSpatial(SrvConnection*) {
    return 0;
}
Flag16 SrvTableExistsQuiet(SrvConnection*, const char*, const char*) {
    return 0;
}
Flag16 CmdServerConnect125() {
    return 0;
}
Flag16 DbmsRefreshDialog(std::int32_t*) {
    return 0;
}
