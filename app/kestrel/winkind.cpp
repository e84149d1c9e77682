/*
 * Keeps one operations pointer per window kind; kinds outside 1 to kWinKindSlots - 1 are ignored
 * when registered and give null when looked up.
 */
#include "kestrel/winkind.h"

namespace {
const WinKindOps* gWinKindOps[kWinKindSlots] = {};
}

void WinKindRegister(int kind, const WinKindOps* ops) {
    if (kind > 0 && kind < kWinKindSlots) gWinKindOps[kind] = ops;
}

const WinKindOps* WinKindGetOps(int kind) {
    return kind > 0 && kind < kWinKindSlots ? gWinKindOps[kind] : nullptr;
}
