// The label tool, object tips and the pointer's position in the status bar.
#include "maptools/labeltool.h"

#include <cstring>

#include "core/basics.h"
#include "frame/tooltip.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "maptools/toolpick.h"
#include "maptools/tools.h"
#include "mapwin/hooks.h"
#include "mapwin/labeldrag.h"
#include "mapwin/labeledit.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "pwlwin/src/pwl_window.h"
#include "winkinds/winkind.h"

namespace {

// The tips: the last point a tip was asked for, and the window and point
// its text is read at.
struct ObjectTipState {
    PwlWindow* window = nullptr;
    IntPoint point{};
    IntPoint last{-32768, -32768};
};
ObjectTipState gTips;

constexpr int kTipSlop = 7;
constexpr int kTipPrefsSection = 4, kTipPrefsOffset = 52;

bool SameRef(const ObjRef& a, const ObjRef& b, std::int32_t rowA, std::int32_t rowB) {
    return a.layer == b.layer && a.table == b.table && rowA == rowB;
}

void LabelToolBeep() {
    pwl_native_driver()->beep();
}

}  // namespace

Flag16 LabelObjectAt(PwlWindow* window, LayerRec* layer, TableRec* table, MapObject* object,
                     const IntPoint* pixel) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || MapUiWindowKind(window) != kWinKindMap || !layer || !object || !pixel) return 0;
    // The label's text is the layer's expression over the layer's own table: a
    // pick through another table of the same rows labels the layer's row.
    TableRec* own = LayerGetSourceTable(layer);
    return LabelDragEnd(map, layer, own ? own : table, object, pixel);
}

void LabelToolEvent(PwlWindow* window, PwlEvent* event) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map) return;
    int h = 0, v = 0, shift = 0, ctrl = 0, button = 0;
    MapUiEventMouse(event, &h, &v);
    // A double click on a placed label opens its edit dialog.
    if (MapUiEventKind(event) == kMapUiMouseDouble) {
        MapObject label;
        InitMapObject(&label, kObjNone);
        LayerTableRef ref{};
        if (MapLabelPickAt(map, h, v, &label, &ref)) {
            if (auto edit = MapWinGetHooks()->labelEditDialog) edit(window, ref.layer, ref.table, &label);
        }
        ObjFreeData(&label);
        return;
    }
    if (MapUiEventKind(event) != kMapUiMouseDown) return;
    MapUiEventButtons(event, &shift, &ctrl, &button);
    // A press on a placed label takes it along: the release gives its new place.
    if (MapLabelMouseEvent(map, kMapUiMouseDown, h, v)) return;
    const IntPoint pixel{h, v};
    int cycle = ctrl ? 1 : 0;
    MapObject picked;
    InitMapObject(&picked, kObjNone);
    ObjRef ref{}, firstFailed{};
    std::int32_t failedRow = 0;
    bool failedOnce = false;
    for (;;) {
        if (!ToolPickAt(window, &pixel, 0, cycle, kMapUiMouseDown, &ref, &picked)) {
            LabelToolBeep();
            break;
        }
        if (LabelObjectAt(window, ref.layer, ref.table, &picked, &pixel)) break;
        // Labelling failed: the next object under the point, until the pick comes round.
        if (!failedOnce) {
            failedOnce = true;
            firstFailed = ref;
            failedRow = picked.rowId;
            cycle = 1;
        } else if (SameRef(ref, firstFailed, picked.rowId, failedRow)) {
            LabelToolBeep();
            break;
        }
    }
    ObjFreeData(&picked);
}

void ToolObjectTips(PwlWindow* window, MapWinRec* map, PwlEvent* event) {
    if (!window || !map || !event) return;
    const int kind = MapUiEventKind(event);
    if (kind != kMapUiMouseMove && kind != kMapUiMouseUp) return;
    std::int16_t on = 0;
    PrefsGet(&on, kTipPrefsSection, kTipPrefsOffset, sizeof on);
    if (!on) return;
    const int tool = ToolAllowedInWindow(window, ToolGetCurrent());
    if (tool != kToolIdSelect && tool != kToolIdLabel && tool != 15 && tool != kToolIdHotlink) return;
    ObjectTipShow(window, event);
}

void ObjectTipShow(PwlWindow* window, PwlEvent* event) {
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    // A pointer that rests on its pixel does not arm the tip again.
    if (h == gTips.last.x && v == gTips.last.y && window == gTips.window) return;
    gTips.window = window;
    gTips.point = IntPoint{h, v};
    TooltipSetText("");
    const PwlRect around{static_cast<std::int16_t>(v - kTipSlop), static_cast<std::int16_t>(h - kTipSlop),
                         static_cast<std::int16_t>(v + kTipSlop), static_cast<std::int16_t>(h + kTipSlop)};
    if (TooltipShowDynamic(window, "dumy", &around, 0, ObjectTipText)) gTips.last = gTips.point;
}

std::int32_t ObjectTipText(char* text, std::int32_t size) {
    if (!text || size <= 0) return 0;
    text[0] = 0;
    if (!gTips.window || !pwl_win_is_valid(gTips.window) || !MapWinFromWindow(gTips.window)) return 0;
    MapObject picked;
    InitMapObject(&picked, kObjNone);
    ObjRef ref{};
    std::int32_t length = 0;
    if (ToolPickAt(gTips.window, &gTips.point, 0, 0, kMapUiMouseDown, &ref, &picked))
        length = LayerEvalAtRowOrPoint(ref.layer, ref.table, picked.rowId, nullptr, text, size);
    ObjFreeData(&picked);
    if (length <= 0) return 0;
    // Trimmed at both ends; carriage returns become line feeds.
    char* start = text;
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r') ++start;
    std::size_t n = std::strlen(start);
    while (n > 0 &&
           (start[n - 1] == ' ' || start[n - 1] == '\t' || start[n - 1] == '\n' || start[n - 1] == '\r'))
        --n;
    std::memmove(text, start, n);
    text[n] = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] == '\r') text[i] = '\n';
    return static_cast<std::int32_t>(n);
}

void ObjectTipForget(PwlWindow* window) {
    if (!window || gTips.window == window) gTips = ObjectTipState{};
}

void ToolStatusPosition(PwlWindow* window, MapWinRec* map, const IntPoint* pixel) {
    if (!window || !map || !pixel) return;
    const int kind = MapUiWindowKind(window);
    if (kind != kWinKindMap && kind != kWinKindCartLegend) return;
    MapWinStatusPosition(map, pixel->x, pixel->y);
}
