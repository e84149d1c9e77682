#include <cstddef>

#include "frame/hooks.h"
#include "frame/menus.h"
#include "maptools/infotool.h"
#include "maptools/selclick.h"
#include "maptools/texttool.h"
#include "maptools/toolpads.h"
#include "maptools/toolpick.h"
#include "maptools/tools.h"
#include "maptools/viewtools.h"
#include "mapwin/hooks.h"
#include "mapwin/mapcmds.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"

namespace {

struct ToolRow {
    std::int16_t tool;
    std::int32_t command;
};

// In the order of the Tools commands' table; the end row answers every
// search that finds nothing.
constexpr ToolRow kTools[] = {
    {0, 1701},  {19, 1702}, {17, 1703}, {18, 1704}, {10, 1705}, {11, 1706}, {15, 1707}, {14, 1708},
    {9, 1709},  {16, 1710}, {20, 1711}, {4, 1712},  {2, 1713},  {3, 1714},  {5, 1715},  {7, 1716},
    {6, 1717},  {8, 1718},  {13, 1719}, {22, 1722}, {23, 1723}, {21, 1720}, {27, 1721}, {24, 1730},
    {26, 1733}, {28, 1734}, {29, 1735}, {45, 1736}, {46, 1737}, {12, 0},
};
constexpr std::size_t kToolRows = sizeof kTools / sizeof kTools[0];

int gCurrent = kToolIdSelect;
std::int32_t gChecked = 0;
int gAbortGuard = 0;

const ToolRow& RowOfCommand(std::int32_t command) {
    for (std::size_t i = 0; i + 1 < kToolRows; ++i)
        if (kTools[i].command == command) return kTools[i];
    return kTools[kToolRows - 1];
}

bool InView(PwlWindow* window, int h, int v) {
    int width = 0, height = 0;
    MapUiClientSize(window, &width, &height);
    return h >= 0 && v >= 0 && h < width && v < height;
}

// The hooks' forms.
int CurrentForMap() {
    return ToolGetCurrent();
}
void SelectToolForMap(int tool) {
    ToolSelect(ToolCommandOf(tool));
}
int CommandForMap(int tool) {
    return static_cast<int>(ToolCommandOf(tool));
}
std::int32_t CurrentForFrame() {
    return ToolGetCurrent();
}

}  // namespace

int ToolGetCurrent() {
    return gCurrent;
}

int ToolSetCurrent(int tool) {
    int before = gCurrent;
    gCurrent = tool;
    return before;
}

std::int32_t ToolCommandOf(int tool) {
    for (std::size_t i = 0; i + 1 < kToolRows; ++i)
        if (kTools[i].tool == tool) return kTools[i].command;
    return 0;
}

int ToolOfCommand(std::int32_t command) {
    return RowOfCommand(command).tool;
}

Flag16 ToolCmdIsTool(std::int32_t command) {
    return command != 0 && RowOfCommand(command).command == command ? 1 : 0;
}

void ToolSelect(std::int32_t command) {
    const ToolRow& row = RowOfCommand(command);
    // A drag or a measurement of the tool before ends with it.
    if (row.tool != gCurrent) {
        ViewToolsAbort(nullptr);
        TextTypingEnd(nullptr);
    }
    gCurrent = row.tool;
    // The Tools command and the pads' button of the tool show it checked.
    if (gChecked != row.command) {
        if (gChecked) MenuCheckCommand(gChecked, 0);
        gChecked = row.command;
        if (gChecked) MenuCheckCommand(gChecked, 1);
        ToolPadsClearCurrent();
    }
}

int ToolAllowedInWindow(PwlWindow* window, int tool) {
    if (MapUiWindowKind(window) == 1) {
        MapWinRec* map = MapWinFromWindow(window);
        return map && ToolAllowedInMap(map, tool) ? tool : kToolIdSelect;
    }
    return tool;
}

void ToolMouseEvent(PwlWindow* window, PwlEvent* event) {
    if (!window || !event) return;
    const int kind = MapUiEventKind(event);
    const int tool = ToolAllowedInWindow(window, ToolGetCurrent());
    int h = 0, v = 0, shift = 0, ctrl = 0, button = 0;
    const bool mouse = kind >= kMapUiMouseDown && kind <= kMapUiMouseDouble;
    if (mouse) {
        MapUiEventMouse(event, &h, &v);
        MapUiEventButtons(event, &shift, &ctrl, &button);
    }
    if (kind == kMapUiMouseUp && button == 1) return;
    if (kind == kMapUiMouseDown || kind == kMapUiMouseDouble) {
        // The right button's menu and the middle button's pan are the window's.
        if (button != 0) return;
        if (!InView(window, h, v)) return;
    }
    MapWinRec* map = MapWinFromWindow(window);
    switch (tool) {
        case kToolIdSelect:
            // In reshape mode the select tool drags nodes; that tool is not here yet.
            if (!map || map->editMode == 0) SelectToolEvent(window, event);
            break;
        case kToolIdZoomIn:
        case kToolIdZoomOut:
            if (map) ZoomToolEvent(window, event, tool);
            break;
        case kToolIdGrabber:
            if (map) GrabberToolEvent(window, event);
            break;
        case kToolIdRuler:
            RulerTrack(window, event, tool);
            break;
        case kToolIdText:
            if (map) TextToolEvent(window, event);
            break;
        case kToolIdInfo:
            if (map) InfoToolEvent(window, event);
            break;
        case kToolIdHotlink:
            if (!map) break;
            if (kind == kMapUiMouseMove) {
                const IntPoint at{h, v};
                HotlinkToolStatus(window, &at);
            }
            HotlinkToolEvent(window, event);
            break;
        default:
            break;
    }
    if (map && mouse) MapWinStatusPosition(window, map, h, v);
}

Flag16 ToolKeyEvent(PwlWindow* window, PwlEvent* event) {
    if (!window || !event) return 0;
    if (TextTypingActive() && TextTypingWindow() == window) {
        TextTypingKey(window, MapUiEventKey(event), nullptr);
        return 1;
    }
    if (RulerTracking()) return RulerTrack(window, event, ToolAllowedInWindow(window, ToolGetCurrent()));
    return 0;
}

void ToolAbort(PwlWindow* window) {
    if (gAbortGuard) return;
    gAbortGuard = 1;
    ViewToolsAbort(window);
    TextTypingEnd(window);
    // A pick to cycle from ends with its window.
    ToolPickForget(window);
    gAbortGuard = 0;
}

void MapToolsStart() {
    gCurrent = kToolIdSelect;
    gChecked = 0;
    MapWinHooks map = *MapWinGetHooks();
    map.toolCurrent = CurrentForMap;
    map.toolSelect = SelectToolForMap;
    map.toolCommandOf = CommandForMap;
    map.toolMouseEvent = ToolMouseEvent;
    map.toolKeyEvent = ToolKeyEvent;
    map.toolAbort = ToolAbort;
    MapWinSetHooks(&map);
    FrameHooks frame = *FrameGetHooks();
    frame.currentTool = CurrentForFrame;
    FrameSetHooks(&frame);
    ToolPadsInstall(1);
}

void MapToolsStop() {
    MapWinHooks map = *MapWinGetHooks();
    map.toolCurrent = nullptr;
    map.toolSelect = nullptr;
    map.toolCommandOf = nullptr;
    map.toolMouseEvent = nullptr;
    map.toolKeyEvent = nullptr;
    map.toolAbort = nullptr;
    MapWinSetHooks(&map);
    FrameHooks frame = *FrameGetHooks();
    frame.currentTool = nullptr;
    FrameSetHooks(&frame);
    ToolPadsInstall(0);
    ViewToolsAbort(nullptr);
    TextTypingEnd(nullptr);
    ToolPickForget(nullptr);
}
