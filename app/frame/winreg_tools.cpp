// What the registry answers about map and layout windows: the maps a window
// shows and where their kinds keep the interaction settings their tools share.
#include "frame/hooks.h"
#include "frame/winreg.h"

namespace {

bool MapOrLayoutKind(int32_t kind) {
    return kind == kWinKindMap || kind == kWinKindLayout;
}

// Serves both public walks, which differ in `legends` alone: 1 also takes a cartographic legend
// window and is handed on to the layout's hook. The callback's value is returned unchanged; 0 also
// results from a null callback, another kind of window, or a layout without its hook.
int32_t ForEachMap(PwlWindow* window, MapRecordRoutine callback, void* data, int legends) {
    if (!callback) return 0;
    int32_t kind = 0;
    void* record = nullptr;
    GetWindowKind(window, &kind, &record);
    if (kind == kWinKindMap || (legends && kind == kWinKindCartLegend)) return callback(record, data);
    if (kind == kWinKindLayout && FrameGetHooks()->layoutForEachMap)
        return FrameGetHooks()->layoutForEachMap(window, legends, callback, data);
    return 0;
}

}  // namespace

Flag16 AnyGraphWithLegend() {
    if (!FrameGetHooks()->graphShowsLegend) return 0;
    for (int i = 0; i < WinRegistryCount(); ++i) {
        WindowRec* r = WinRegistryAt(i);
        if (r && r->kind == kWinKindGraph && FrameGetHooks()->graphShowsLegend(r->kindData)) return 1;
    }
    return 0;
}

int32_t ForEachMapOfWindow(PwlWindow* window, MapRecordRoutine callback, void* data) {
    return ForEachMap(window, callback, data, 0);
}

int32_t ForEachMapOfWindow2(PwlWindow* window, MapRecordRoutine callback, void* data) {
    return ForEachMap(window, callback, data, 1);
}

MapLayoutToolState* WinToolStateOf(PwlWindow* window) {
    WindowRec* r = WinGetRecord(window);
    return r && MapOrLayoutKind(r->kind) ? r->toolState : nullptr;
}

void WinSetToolState(PwlWindow* window, MapLayoutToolState* state) {
    WindowRec* r = WinGetRecord(window);
    // A null state is accepted whatever kind the record has, so a pointer can be cleared; a real
    // one is stored for map and layout windows alone, matching the test in WinToolStateOf.
    if (r && (MapOrLayoutKind(r->kind) || !state)) r->toolState = state;
}
