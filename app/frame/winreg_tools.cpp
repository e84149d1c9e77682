// What the registry answers about map and layout windows: the maps a window
// shows, the interaction settings their tools share, and a map's view value.
#include <cstring>

#include "frame/hooks.h"
#include "frame/winreg.h"
#include "frame/winstmts.h"

namespace {

// The record of a map or layout window, else null.
WindowRec* MapOrLayout(PwlWindow* window) {
    int32_t kind = 0;
    GetWindowKind(window, &kind, nullptr);
    return kind == kWinKindMap || kind == kWinKindLayout ? WinGetRecord(window) : nullptr;
}

WindowRec* MapOnly(PwlWindow* window) {
    return IsWindowOfKind(window, kWinKindMap) ? WinGetRecord(window) : nullptr;
}

Flag16 CopyOut(const double* from, double* to, int n) {
    if (!to) return 0;
    std::memcpy(to, from, sizeof(double) * static_cast<std::size_t>(n));
    return 1;
}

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

int16_t MapLayoutGetToolFlag(PwlWindow* window) {
    WindowRec* r = MapOrLayout(window);
    return r ? r->toolFlag : 0;
}
void MapLayoutSetToolFlag(PwlWindow* window, int16_t value) {
    if (WindowRec* r = MapOrLayout(window)) r->toolFlag = value;
}
int16_t MapLayoutGetToolFlag2(PwlWindow* window) {
    WindowRec* r = MapOrLayout(window);
    return r ? r->toolFlag2 : 0;
}
void MapLayoutSetToolFlag2(PwlWindow* window, int16_t value) {
    if (WindowRec* r = MapOrLayout(window)) r->toolFlag2 = value;
}
int32_t MapLayoutGetToolFlag3(PwlWindow* window) {
    WindowRec* r = MapOrLayout(window);
    return r ? r->toolFlag3 : 0;
}
void MapLayoutSetToolFlag3(PwlWindow* window, int32_t value) {
    if (WindowRec* r = MapOrLayout(window)) r->toolFlag3 = value;
}
int32_t MapLayoutGetToolFlag4(PwlWindow* window) {
    WindowRec* r = MapOrLayout(window);
    return r ? r->toolFlag4 : 0;
}
void MapLayoutSetToolFlag4(PwlWindow* window, int32_t value) {
    if (WindowRec* r = MapOrLayout(window)) r->toolFlag4 = value;
}

Flag16 MapLayoutGetToolPoint(PwlWindow* window, double point[2]) {
    WindowRec* r = MapOrLayout(window);
    return r ? CopyOut(r->toolPoint, point, 2) : 0;
}
void MapLayoutSetToolPoint(PwlWindow* window, const double point[2]) {
    if (WindowRec* r = MapOrLayout(window); r && point) CopyOut(point, r->toolPoint, 2);
}
Flag16 MapLayoutGetToolPoint1b(PwlWindow* window, double point[2]) {
    WindowRec* r = MapOrLayout(window);
    return r ? CopyOut(r->toolPoint1b, point, 2) : 0;
}
void MapLayoutSetToolPoint1b(PwlWindow* window, const double point[2]) {
    if (WindowRec* r = MapOrLayout(window); r && point) CopyOut(point, r->toolPoint1b, 2);
}
Flag16 MapLayoutGetToolPoint2(PwlWindow* window, double point[2]) {
    WindowRec* r = MapOrLayout(window);
    return r ? CopyOut(r->toolPoint2, point, 2) : 0;
}
void MapLayoutSetToolPoint2(PwlWindow* window, const double point[2]) {
    if (WindowRec* r = MapOrLayout(window); r && point) CopyOut(point, r->toolPoint2, 2);
}
Flag16 MapLayoutGetToolRect(PwlWindow* window, double rect[4]) {
    WindowRec* r = MapOrLayout(window);
    return r ? CopyOut(r->toolRect, rect, 4) : 0;
}
void MapLayoutSetToolRect(PwlWindow* window, const double rect[4]) {
    if (WindowRec* r = MapOrLayout(window); r && rect) CopyOut(rect, r->toolRect, 4);
}
Flag16 MapLayoutCopyToolBlock(PwlWindow* window, int32_t block[18]) {
    WindowRec* r = MapOrLayout(window);
    if (!r || !block) return 0;
    std::memcpy(block, r->toolBlock, sizeof r->toolBlock);
    return 1;
}
void MapLayoutSetToolBlock(PwlWindow* window, const int32_t block[18]) {
    if (WindowRec* r = MapOrLayout(window); r && block) std::memcpy(r->toolBlock, block, sizeof r->toolBlock);
}

void WinRestoreKindDefaults(PwlWindow* window) {
    WindowRec* r = MapOrLayout(window);
    if (!r) return;
    if (const WinKindOps* ops = WinKindGetOps(r->kind); ops && ops->toolActionEnd) ops->toolActionEnd(window);
    MapLayoutSetSnapThreshold(window, -1, -1);
    r->toolFlag2 = 0;
    r->toolFlag3 = 0;
    r->toolFlag4 = 0;
}

void MapWinSetViewFlag(PwlWindow* window, int16_t flag) {
    if (WindowRec* r = MapOnly(window)) r->viewFlag = flag;
}
int16_t MapWinGetViewFlag(PwlWindow* window) {
    WindowRec* r = MapOnly(window);
    return r ? r->viewFlag : 0;
}
void MapWinSetViewValue(PwlWindow* window, double value) {
    if (WindowRec* r = MapOnly(window)) r->viewValue = value;
}
double MapWinGetViewValue(PwlWindow* window) {
    WindowRec* r = MapOnly(window);
    return r && r->viewFlag ? r->viewValue : 0;
}
