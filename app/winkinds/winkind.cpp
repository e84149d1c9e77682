#include "kestrel/winkind.h"

#include "kestrel/hooks.h"

namespace {
const WinKindOps* gWinKindOps[kWinKindSlots] = {};
}

void WinKindRegister(int kind, const WinKindOps* ops) {
    if (kind > 0 && kind < kWinKindSlots) gWinKindOps[kind] = ops;
}

const WinKindOps* WinKindGetOps(int kind) {
    return kind > 0 && kind < kWinKindSlots ? gWinKindOps[kind] : nullptr;
}

const WinKindOps* WinKindOpsOfId(std::int32_t id, int kind, PwlWindow** window) {
    const KestrelHooks* hooks = KestrelGetHooks();
    PwlWindow* w = id && hooks->windowOf ? hooks->windowOf(id) : nullptr;
    if (window) *window = w;
    return w ? WinKindGetOps(kind) : nullptr;
}
