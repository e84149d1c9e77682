/*
 * Holds the one table of calls the remote-database layer makes upwards, wraps two of them so that
 * an empty hook gives 0, and passes the program's end on to the driver layer.
 */
#include "remotedb/hooks.h"

#include "remotedb/srvdriver.h"

namespace {
RemoteDbHooks gRemoteDbHooks{};
}  // namespace

ORV_HOOK_TABLE(RemoteDbHooks, gRemoteDbHooks, kRemoteDbHookSlots);

void RemoteDbSetHooks(const RemoteDbHooks* hooks) {
    gRemoteDbHooks = hooks ? *hooks : RemoteDbHooks{};
}

const RemoteDbHooks* RemoteDbGetHooks() {
    return &gRemoteDbHooks;
}

Flag16 RemoteDbExecStatement(const char* text) {
    return gRemoteDbHooks.execStatement ? gRemoteDbHooks.execStatement(text) : 0;
}

Flag16 RemoteDbUserBreak() {
    return gRemoteDbHooks.userBreak ? gRemoteDbHooks.userBreak() : 0;
}

void RemoteDbStop() {
    SrvShutdown();
}
