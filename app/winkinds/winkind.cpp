/*
 * Keeps one operations table for each window kind, entered with WinKindRegister and fetched by
 * kind or through a registered window's id, and sorts the kinds into documents and document-like
 * windows.
 */
#include "winkinds/winkind.h"

#include "winkinds/registry.h"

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
    PwlWindow* w = WinIdWindow(id);
    if (window) *window = w;
    return w ? WinKindGetOps(kind) : nullptr;
}

Flag16 WinKindIsDocument(int kind) {
    return ((kind >= kWinKindMap && kind <= kWinKindGraph) || kind == kWinKindTextEditor ||
            kind == kWinKindStatement || kind == kWinKindCartLegend || kind == kWinKind3D)
               ? 1
               : 0;
}

// Unlike WinKindIsDocument this includes the help window, and WinEntryNoteFront uses it to decide
// which windows take the front.
Flag16 WinKindIsDocumentLike(int kind) {
    return ((kind >= kWinKindMap && kind <= kWinKindStatement) || kind == kWinKindCartLegend ||
            kind == kWinKind3D)
               ? 1
               : 0;
}
