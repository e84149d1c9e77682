// The window registry's core.
#include "winkinds/registry.h"

#include <cstddef>
#include <vector>

#include "winkinds/winkind.h"

namespace {

// Holds pointers to entries the callers own, so an entry must be taken out before it is freed.
std::vector<WinEntry*> gWinEntries;
PwlWindow* gFront = nullptr;
PwlWindow* gLastDocument = nullptr;
PwlWindow* gLastOfKind[kWinKindSlots] = {};
// Set and cleared together with gMadeOver; one without the other means nothing.
PwlWindow* gMadeOverFront = nullptr;
PwlWindow* gMadeOver = nullptr;  // the front window it was made over

// Text editor and statement windows count as documents in WinKindIsDocument but do not become the
// last document window.
bool IsLastDocumentKind(int kind) {
    return (kind >= kWinKindMap && kind <= kWinKindGraph) || kind == kWinKindCartLegend || kind == kWinKind3D;
}

}  // namespace

void WinEntryAdd(WinEntry* entry) {
    if (!entry) return;
    gWinEntries.push_back(entry);
    // The program has one message window: special window 1003 from its start.
    if (entry->kind == kWinKindMessage) gLastOfKind[kWinKindMessage] = entry->window;
}

// Reads the window from the entry, so the entry must still be alive here. Erasing keeps the order
// of the others but moves the later ones down one index for WinEntryAt.
void WinEntryRemove(WinEntry* entry) {
    if (!entry) return;
    WinEntryForget(entry->window);
    for (std::size_t i = 0; i < gWinEntries.size(); ++i)
        if (gWinEntries[i] == entry) {
            gWinEntries.erase(gWinEntries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Clears only the remembered pointers: WinEntryOf still finds the window until its entry is
// removed. No older window moves up, so a cleared slot stays null until another window is noted.
void WinEntryForget(PwlWindow* window) {
    if (!window) return;
    if (gFront == window) gFront = nullptr;
    if (gLastDocument == window) gLastDocument = nullptr;
    if (gMadeOverFront == window || gMadeOver == window) gMadeOverFront = gMadeOver = nullptr;
    for (PwlWindow*& slot : gLastOfKind)
        if (slot == window) slot = nullptr;
}

WinEntry* WinEntryOf(PwlWindow* window) {
    if (!window) return nullptr;
    for (WinEntry* e : gWinEntries)
        if (e->window == window) return e;
    return nullptr;
}

// Id 0 means no window, and an entry whose window is null is passed over.
WinEntry* WinEntryOfId(std::int32_t id) {
    if (id == 0) return nullptr;
    for (WinEntry* e : gWinEntries)
        if (e->id == id && e->window) return e;
    return nullptr;
}

int WinEntryCount() {
    return static_cast<int>(gWinEntries.size());
}

WinEntry* WinEntryAt(int index) {
    return index >= 0 && index < static_cast<int>(gWinEntries.size()) ? gWinEntries[index] : nullptr;
}

void WinEntriesClear() {
    gWinEntries.clear();
    gFront = gLastDocument = gMadeOverFront = gMadeOver = nullptr;
    for (PwlWindow*& slot : gLastOfKind) slot = nullptr;
}

Flag16 WinEntryNoteFront(PwlWindow* window, int kind) {
    // The message window is missing from the list below because WinEntryAdd has already recorded
    // it.
    if (!WinKindIsDocumentLike(kind)) {
        // The floating windows are found by their kind.
        if (kind == kWinKindInfo || kind == kWinKindLegend || kind == kWinKindStatistics ||
            kind == kWinKindRuler)
            gLastOfKind[kind] = window;
        return 0;
    }
    Flag16 changed = 0;
    if (gFront != window) {
        gFront = window;
        // The help window takes the front but not this slot: after a map and then help, gFront is
        // the help window and gLastDocument is still the map.
        if (IsLastDocumentKind(kind)) gLastDocument = window;
        changed = 1;
    }
    // Stands outside the test above, so the slot is refreshed even when the front window is the
    // same.
    if (kind >= 0 && kind < kWinKindSlots) gLastOfKind[kind] = window;
    return changed;
}

// The last document window and the slots by kind are kept, so WinIdLastOfKind can still answer.
void WinEntryNoFront() {
    gFront = nullptr;
}

PwlWindow* GetFrontWindow() {
    return gFront;
}

PwlWindow* GetLastDocumentWindow() {
    return gLastDocument;
}

PwlWindow* WinLastOfKind(int kind) {
    return kind >= 0 && kind < kWinKindSlots ? gLastOfKind[kind] : nullptr;
}

// Pairs the window with the current gFront, so the front window must be noted before this call.
void WinSetMadeOverFront(PwlWindow* window) {
    gMadeOverFront = window;
    gMadeOver = window ? gFront : nullptr;
}

// With no front window the answer is null but the pair is kept, so the window is named again once
// the one it was made over is back in front.
PwlWindow* WinMadeOverFront() {
    // The toolkit's focus may leave the front window and give it back; only
    // another front window ends it.
    return gMadeOverFront && gFront && gFront == gMadeOver ? gMadeOverFront : nullptr;
}

Flag16 WinIsRegistered(PwlWindow* window) {
    return WinEntryOf(window) ? 1 : 0;
}

Flag16 WinKindExists(int kind) {
    for (WinEntry* e : gWinEntries)
        if (e->kind == kind) return 1;
    return 0;
}

// A help window does not count, though it can be the front window.
Flag16 AnyDocumentWindow() {
    for (WinEntry* e : gWinEntries)
        if (WinKindIsDocument(e->kind)) return 1;
    return 0;
}

void WinEnableCloseBox(PwlWindow* window, int enable) {
    if (WinEntry* e = WinEntryOf(window)) e->closeBox = enable ? 1 : 0;
}

Flag16 WinCloseBoxState(PwlWindow* window) {
    WinEntry* e = WinEntryOf(window);
    return e ? e->closeBox : 1;
}

Flag16 WinIdIsRegistered(std::int32_t id) {
    return WinEntryOfId(id) ? 1 : 0;
}

PwlWindow* WinIdWindow(std::int32_t id) {
    WinEntry* e = WinEntryOfId(id);
    return e ? e->window : nullptr;
}

std::int32_t WinIdOf(PwlWindow* window) {
    WinEntry* e = WinEntryOf(window);
    return e ? e->id : 0;
}

// An unknown id already answers 0, so a registered entry of kind 0 has to answer with another
// kind.
int WinIdKind(std::int32_t id) {
    WinEntry* e = WinEntryOfId(id);
    if (!e) return kWinKindNone;
    // The frame's own record is the frame window.
    return e->kind == kWinKindNone ? kWinKindFrame : e->kind;
}

// A remembered window without an entry gives 0, since WinIdOf looks it up in the list.
std::int32_t WinIdLastOfKind(int kind) {
    return WinIdOf(kind == kWinKindNone ? gLastDocument : WinLastOfKind(kind));
}

std::int32_t WinIdSpecial(int number) {
    // A closed special window is only hidden: Open Window shows it again.
    switch (number) {
        case 1003:
            return WinIdOf(WinLastOfKind(kWinKindMessage));
        case 1007:
            return WinIdOf(WinLastOfKind(kWinKindRuler));
        case 1008:
            return WinIdOf(WinLastOfKind(kWinKindInfo));
        case 1009:
            return WinIdOf(WinLastOfKind(kWinKindLegend));
        case 1010:
            return WinIdOf(WinLastOfKind(kWinKindStatistics));
        default:
            return 0;
    }
}

void WinIdEnableCloseBox(std::int32_t id, int enable) {
    if (WinEntry* e = WinEntryOfId(id)) e->closeBox = enable ? 1 : 0;
}
