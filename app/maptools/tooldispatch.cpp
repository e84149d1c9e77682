#include <cctype>
#include <cstddef>

#include "core/messages.h"
#include "dialogs/customctl.h"
#include "dialogs/events.h"
#include "frame/dispatch.h"
#include "frame/framehook.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/pads.h"
#include "frame/shortcut.h"
#include "frame/winwrap.h"
#include "maptools/areasel.h"
#include "maptools/digitizer.h"
#include "maptools/drawobj.h"
#include "maptools/drawtools.h"
#include "maptools/feedback.h"
#include "maptools/infotool.h"
#include "maptools/labeltool.h"
#include "maptools/reshape.h"
#include "maptools/rotatetool.h"
#include "maptools/scripttools.h"
#include "maptools/scrolling.h"
#include "maptools/seamlesschooser.h"
#include "maptools/selclick.h"
#include "maptools/seltool.h"
#include "maptools/snap.h"
#include "maptools/texttool.h"
#include "maptools/toolpads.h"
#include "maptools/toolpick.h"
#include "maptools/tools.h"
#include "maptools/tooltarget.h"
#include "maptools/trace.h"
#include "maptools/viewtools.h"
#include "maptools/windrag.h"
#include "mapwin/hooks.h"
#include "mapwin/mapcmds.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "winkinds/winkind.h"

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
PwlWindow* gCaptured = nullptr;  // the window a drag holds the mouse for

// The cursors of the tools: variant 0, variant 1.
int CursorOfTool(int tool, int variant) {
    switch (tool) {
        case 0:
            return variant ? 131 : 0;
        case 9:
            return 135;
        case 10:
            return 129;
        case 11:
            return 130;
        case 17:
        case 22:
        case 26:
        case 29:
            return 128;
        case 19:
            return 132;
        case 28:
            return 142;
        case 45:
            return variant ? 163 : 162;
        default:
            return 138;
    }
}

// The handler of each tool built so far.
void RunToolHandler(int tool, PwlWindow* window, PwlEvent* event) {
    MapWinRec* map = MapWinFromWindow(window);
    switch (tool) {
        case kToolIdSelect:
            // In reshape mode the select tool drags nodes.
            if (map && MapWinIsReshaping(map))
                ReshapeToolEvent(window, event);
            else
                SelectToolEvent(window, event);
            break;
        case kToolIdAddNode:
            if (map) AddNodeToolEvent(window, event);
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
        case kToolIdPolyline:
        case kToolIdPolygon:
            if (map || ToolTargetIsTable(window)) PolyToolEvent(window, event, DrawToolObjectKind(tool));
            break;
        case kToolIdLine:
        case kToolIdEllipse:
        case kToolIdRectangle:
        case kToolIdArc:
        case kToolIdRoundRect:
        case kToolIdFrame:
        case kToolIdSymbol:
            if (map || ToolTargetIsTable(window)) TwoPointToolEvent(window, event, DrawToolObjectKind(tool));
            break;
        case kToolIdScript:
            if (map) ScriptToolEvent(window, event);
            break;
        case kToolIdMarquee:
            if (map) MarqueeToolEvent(window, event);
            break;
        case kToolIdRadius:
            if (map) RadiusToolEvent(window, event);
            break;
        case kToolIdBoundary:
            if (map) BoundaryToolEvent(window, event);
            break;
        case kToolIdPolygonSelect:
            if (map) PolygonSelectToolEvent(window, event);
            break;
        case kToolIdLabel:
            if (map) LabelToolEvent(window, event);
            break;
        case kToolIdDragWindow:
            WinDragOut(window, nullptr, event);
            break;
        case kToolIdRotate:
            if (map) RotateToolEvent(window, event);
            break;
        case kToolIdControlPoint:
            if (map) ControlPointToolEvent(window, &map->content->coordSys, event);
            break;
        case kToolIdHotlink:
            // What lies under the moving pointer is shown with its cursor.
            if (map) HotlinkToolEvent(window, event);
            break;
        default:
            break;
    }
}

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
void ScrollForMap(PwlWindow* window, PwlEvent* event) {
    Flag16 scrolled = 0;
    WinHandleScroll(window, event, MapWinFromWindow(window), &scrolled);
}

// Key codes of the window layer's key events.
enum : int {
    kKeyUp = 301,
    kKeyDown = 302,
    kKeyRight = 303,
    kKeyLeft = 304,
    kKeyCtrlLeft = 313,
    kKeyCtrlRight = 314,
    kDispatchBackspace = 8,
    kDispatchDelete = 127,
    kDispatchClear = 317,
    kKeySpecial = 256
};
constexpr std::int32_t kCmdClear = 205;

bool IsArrowKey(int key) {
    return (key >= kKeyUp && key <= kKeyLeft) || key == kKeyCtrlLeft || key == kKeyCtrlRight;
}

// Ctrl with an arrow moves the selected objects of a map whose editable
// layer is known, while no tool has an entry or drag under way there.
bool NudgeApplies(PwlWindow* window, const PwlEvent* event, int tool) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !map->content->editableLayer || !map->content->editableLayer->table || MapWinIsReshaping(map))
        return false;
    int shift = 0, ctrl = 0;
    MapUiEventKeyMods(event, &shift, &ctrl);
    const int key = MapUiEventKey(event);
    if (!ctrl && key != kKeyCtrlLeft && key != kKeyCtrlRight) return false;
    return SelectionScanObjects() > 0 && !ToolInProgressOn(window, tool);
}

// The tools whose entry Backspace takes back a point of.
bool IsEntryTool(int tool) {
    return tool == 2 || tool == 3 || tool == 16 || tool == 26 || tool == 27;
}

// A hot key: the first character of its text, upper-cased, read once.
int HotKeyOf(MessageId id, int* kept) {
    if (*kept < 0) {
        const char* text = LoadResString(id);
        *kept = text && *text ? std::toupper(static_cast<unsigned char>(*text)) : 0;
    }
    return *kept;
}

int CrosshairHotKey() {
    static int key = -1;
    return HotKeyOf(kStrCrosshairHotKey, &key);
}

int SnapHotKey() {
    static int key = -1;
    return HotKeyOf(kStrSnapHotKey, &key);
}

int TraceHotKey() {
    static int key = -1;
    return HotKeyOf(kStrTraceHotKey, &key);
}

// The tool as the tests of entries see it: a program's tool is its draw mode.
int EntryToolOf(int tool) {
    if (tool != kToolIdScript) return tool;
    const int mode = ButtonCurrentDrawMode();
    return mode >= 30 && mode <= 36 ? mode : tool;
}

// The snap marks leave a window when a tool that does not snap is chosen;
// snap mode itself stays on.
void SnapMarksOff(PwlWindow* window) {
    if (window && WinSnapModeOn(window)) SnapFeedbackErase(window);
}

int16_t TraceForFrame() {
    return TraceModeOn();
}

std::int32_t PointCountForMap() {
    return ToolPointCount();
}

// An arrow key scrolls as the scroll bars' line steps do: up and left show
// what lies above and left.
bool ScrollForKey(PwlWindow* window, int key) {
    int kind = 0, code = 0;
    switch (key) {
        case kKeyUp:
            kind = 11, code = 1;
            break;
        case kKeyDown:
            kind = 11, code = 2;
            break;
        case kKeyRight:
        case kKeyCtrlRight:
            kind = 12, code = 2;
            break;
        case kKeyLeft:
        case kKeyCtrlLeft:
            kind = 12, code = 1;
            break;
        default:
            return false;
    }
    alignas(8) unsigned char bytes[kMapUiEventBytes];
    auto* e = reinterpret_cast<PwlEvent*>(bytes);
    MapUiMakeScrollEvent(e, kind, code, 0);
    ScrollForMap(window, e);
    return true;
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
    // A drag, a measurement, a shape or a text of the tool before ends with it.
    if (row.tool != gCurrent) {
        ViewToolsAbort(nullptr);
        TextTypingEnd(nullptr);
        SelectToolAbort(nullptr);
        ReshapeToolsAbort(nullptr);
        DrawToolsAbort(nullptr);
        AreaSelectAbort(nullptr);
    }
    gCurrent = row.tool;
    // The Tools command and the pads' button of the tool show it checked.
    if (gChecked != row.command) {
        if (gChecked) MenuCheckCommand(gChecked, 0);
        gChecked = row.command;
        if (gChecked) MenuCheckCommand(gChecked, 1);
        ToolPadsClearCurrent();
    }
    PwlWindow* front = MapUiFrontWindow();
    const int frontKind = front ? MapUiWindowKind(front) : 0;
    if (frontKind == kWinKindMap || frontKind == kWinKindLayout || frontKind == kWinKindCartLegend ||
        frontKind == kWinKind3D)
        ToolSetCursor(front, gCurrent, 0, -1);
    // The text, grabber and window-drag tools neither snap nor draw a crosshair.
    if (!ToolUsesSnap(gCurrent)) {
        if (front && (frontKind == kWinKindMap || frontKind == kWinKindLayout)) SnapMarksOff(front);
        if (front && WinCrosshairShown(front)) {
            ToolSetCurrent(kToolIdSelect);
            CrosshairErase(front);
            ToolSetCurrent(row.tool);
            WinSetCrosshairShown(front, 0);
        }
    }
}

int ToolAllowedInWindow(PwlWindow* window, int tool) {
    // A cartographic legend takes the select tool and the grabber only.
    if (MapUiWindowKind(window) == kWinKindCartLegend) return tool == kToolIdGrabber ? tool : kToolIdSelect;
    if (MapUiWindowKind(window) == kWinKindMap) {
        MapWinRec* map = MapWinFromWindow(window);
        return map && ToolAllowedInMap(map, tool) ? tool : kToolIdSelect;
    }
    return tool;
}

void ToolMouseEvent(PwlWindow* window, PwlEvent* event) {
    if (!window || !event) return;
    // The tablet's event comes back as the mouse event its buttons made.
    if (DigitizerIsTabletEvent(event)) {
        DigitizerToolEvent(window, event);
        return;
    }
    const int kind = MapUiEventKind(event);
    const int tool = ToolAllowedInWindow(window, ToolGetCurrent());
    int h = 0, v = 0, shift = 0, ctrl = 0, button = 0;
    const bool mouse = kind >= kMapUiMouseDown && kind <= kMapUiMouseDouble;
    if (mouse) {
        MapUiEventMouse(event, &h, &v);
        MapUiEventButtons(event, &shift, &ctrl, &button);
    }
    // The snapped node stands in for the pointer for the crosshair and the status bar.
    IntPoint at{h, v};
    if (mouse) {
        SnapUpdate(window, MapWinFromWindow(window), event, &at);
        CrosshairTrack(window, &at);
        // The marks just drawn go when the pointer leaves the window.
        TrackMouseLeave(window);
    }
    if (MapWinRec* tips = MapWinFromWindow(window)) ToolObjectTips(window, tips, event);
    if (kind == kMapUiMouseUp && button == 1) return;
    if (kind == kMapUiMouseUp || kind == kMapUiMouseMove) {
        // While a drag holds the mouse the cursor stays as the drag set it.
        if (!gCaptured) {
            const bool inView = InView(window, h, v);
            // The hotlink tool tells a target under the pointer on the
            // status bar and by its pointer's second shape.
            int variant = 0;
            if (tool == kToolIdHotlink && inView && MapWinFromWindow(window)) {
                const IntPoint p{h, v};
                variant = HotlinkToolStatus(window, &p) ? 1 : 0;
            }
            ToolSetCursor(window, inView ? tool : -1, variant, -1);
        }
    }
    if (kind == kMapUiMouseDown || kind == kMapUiMouseDouble) {
        // The right button opens the window's shortcut menu; the middle
        // button's pan is the window's.
        if (button == 1) ShortcutMenuTrack(window, h, v);
        if (button != 0) return;
        if (!InView(window, h, v)) return;
    }
    RunToolHandler(tool, window, event);
    MapWinRec* map = MapWinFromWindow(window);
    if (map && mouse) ToolStatusPosition(window, map, &at);
}

void ToolZoomKey(int zoomTool, PwlWindow* window, PwlEvent*, int atPointer) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || MapUiWindowKind(window) != kWinKindMap) return;
    int width = 0, height = 0;
    MapUiClientSize(window, &width, &height);
    // The pointer's place is known where the crosshair follows it.
    IntPoint at{width / 2, height / 2};
    if (atPointer) CrosshairPosition(window, &at);
    DPoint centre{};
    MapWinPixelToMap(map->content, at.x, at.y, &centre);
    const int before = ToolSetCurrent(zoomTool);
    const double zoom = zoomTool == 11 ? map->content->zoom * 2 : map->content->zoom / 2;
    MapWinSetZoom(map, zoom, map->content->distanceUnits.unit, &centre, 1);
    ToolSetCurrent(before);
}

void ToolReplayEvent(int tool, PwlWindow* window, PwlEvent* event) {
    if (!window || !event) return;
    const int before = ToolSetCurrent(tool);
    RunToolHandler(tool, window, event);
    ToolSetCurrent(before);
}

Flag16 ToolEntryInProgressOn(PwlWindow* window, int tool) {
    tool = EntryToolOf(tool);
    // The shape under construction of the polyline and polygon tools.
    if (tool == 2 || tool == 3 || tool == 35 || tool == 36)
        return window && DrawObjWindow() == window && ToolPointCount() > 0 ? 1 : 0;
    // The drag of the two-point drawing tools.
    if ((tool >= 4 && tool <= 8) || (tool >= 30 && tool <= 33))
        return window && TwoPointDrawWindow() == window ? 1 : 0;
    return 0;
}

Flag16 ToolInProgressOn(PwlWindow* window, int tool) {
    if (window && AreaSelectWindow() == window) return 1;
    return ToolEntryInProgressOn(window, tool);
}

void ToolAbortAndCloseWindow(PwlWindow* window) {
    if (!window) return;
    ToolAbort(window);
    WinSetSnapMode(window, 0);
    SnapForgetWindow(window);
    CrosshairForget(window);
    CloseDocumentWindow(window);
}

Flag16 ToolSetCursor(PwlWindow* window, int tool, int variant, int restore) {
    if (!window) return 0;
    int id = 0;
    if (tool == 21 || tool == kToolIdScript) {
        // A program's button may name its own cursor.
        const int own = ButtonCurrentCursor();
        const int mode = ButtonCurrentDrawMode();
        id = own != -1 ? own : mode >= 30 && mode <= 32 ? CursorOfTool(17, 0) : 0;
    } else if (tool >= 0) {
        id = CursorOfTool(tool, variant);
    }
    CursorSetWithOwner(window, id, nullptr);
    if (restore == 1) {
        MapUiCaptureMouse(window, 1);
        gCaptured = window;
    } else if (restore == 0) {
        MapUiCaptureMouse(window, 0);
        gCaptured = nullptr;
    }
    return 1;
}

Flag16 ToolKeyEvent(PwlWindow* window, PwlEvent* event) {
    if (!window || !event) return 0;
    // The text being typed and the ruler take their keys first.
    if (TextTypingActive() && TextTypingWindow() == window) {
        TextTypingKey(window, MapUiEventKey(event), nullptr);
        return 1;
    }
    if (RulerTracking() && RulerTrack(window, event, ToolAllowedInWindow(window, ToolGetCurrent()))) return 1;
    const int key = MapUiEventKey(event);
    const int tool = ToolAllowedInWindow(window, ToolGetCurrent());
    if (tool == kToolIdRotate && RotatePickActive()) {
        RunToolHandler(tool, window, event);
        return 1;
    }
    if (IsArrowKey(key) && NudgeApplies(window, event, tool)) {
        ToolReplayEvent(kToolIdSelect, window, event);
        return 1;
    }
    if (AreaSelectKey(window, key)) return 1;
    if (ScrollForKey(window, key)) return 1;
    // Backspace takes back the last point of the tools that enter points.
    if (key == kDispatchBackspace && IsEntryTool(tool)) {
        ToolReplayEvent(tool, window, event);
        return 1;
    }
    // Delete and Clear (and Backspace outside an entry) clear the selection,
    // unless a drag holds the mouse.
    if (key == kDispatchDelete || key == kDispatchClear || key == kDispatchBackspace) {
        if (!gCaptured) {
            std::int32_t command = kCmdClear;
            alignas(8) unsigned char bytes[kMapUiEventBytes] = {};
            auto* e = reinterpret_cast<PwlEvent*>(bytes);
            EventMakeCommand(e, &command);
            DispatchWindowEvent(window, e);
        }
        return 1;
    }
    if (key <= 0 || key >= kKeySpecial) return 0;
    if (SnapHotKey() && std::toupper(key) == SnapHotKey()) {
        WinSetSnapMode(window, WinSnapModeOn(window) ? 0 : 1);
        return 1;
    }
    if (TraceHotKey() && std::toupper(key) == TraceHotKey()) {
        TraceModeSet(TraceModeOn() ? 0 : 1);
        return 1;
    }
    // Plus zooms in, at the pointer while a shape is being entered; minus zooms out.
    if (key == '+') {
        const int tool = ToolGetCurrent();
        ToolZoomKey(10, window, event, ToolEntryInProgressOn(window, tool));
        return 1;
    }
    if (key == '-') {
        ToolZoomKey(11, window, event, 0);
        return 1;
    }
    if (CrosshairHotKey() && std::toupper(key) == CrosshairHotKey()) {
        CrosshairSetEnabled(CrosshairEnabled() ? 0 : 1);
        return 1;
    }
    return 0;
}

void ToolAbort(PwlWindow* window) {
    if (gAbortGuard) return;
    gAbortGuard = 1;
    if (gCaptured == window) {
        MapUiCaptureMouse(window, 0);
        gCaptured = nullptr;
    }
    ViewToolsAbort(window);
    TextTypingEnd(window);
    SelectToolAbort(window);
    ReshapeToolsAbort(window);
    DrawToolsAbort(window);
    AreaSelectAbort(window);
    // A pick to cycle from ends with its window, and so do its tips.
    ToolPickForget(window);
    ObjectTipForget(window);
    gAbortGuard = 0;
}

void MapToolsStart() {
    gCurrent = kToolIdSelect;
    gChecked = 0;
    MapWinHooks map = *MapWinGetHooks();
    map.toolCurrent = CurrentForMap;
    map.toolPointCount = PointCountForMap;
    map.toolSelect = SelectToolForMap;
    map.toolCommandOf = CommandForMap;
    map.toolMouseEvent = ToolMouseEvent;
    map.toolKeyEvent = ToolKeyEvent;
    map.toolAbort = ToolAbort;
    map.scroll = ScrollForMap;
    map.snapModeSet = WinSetSnapMode;
    MapWinSetHooks(&map);
    FrameHooks frame = *FrameGetHooks();
    frame.currentTool = CurrentForFrame;
    frame.traceModeOn = TraceForFrame;
    frame.toolFeedbackSuspend = ToolFeedbackSuspend;
    frame.toolFeedbackErase = SnapFeedbackErase;
    FrameSetHooks(&frame);
    ToolPadsInstall(1);
    DigitizerStart();
    SeamlessChooserInstall(1);
}

void MapToolsStop() {
    SeamlessChooserInstall(0);
    DigitizerStop();
    MapWinHooks map = *MapWinGetHooks();
    map.toolCurrent = nullptr;
    map.toolPointCount = nullptr;
    map.toolSelect = nullptr;
    map.toolCommandOf = nullptr;
    map.toolMouseEvent = nullptr;
    map.toolKeyEvent = nullptr;
    map.toolAbort = nullptr;
    map.scroll = nullptr;
    map.snapModeSet = nullptr;
    MapWinSetHooks(&map);
    FrameHooks frame = *FrameGetHooks();
    frame.currentTool = nullptr;
    frame.traceModeOn = nullptr;
    frame.toolFeedbackSuspend = nullptr;
    frame.toolFeedbackErase = nullptr;
    FrameSetHooks(&frame);
    ToolPadsInstall(0);
    ViewToolsAbort(nullptr);
    TextTypingEnd(nullptr);
    SelectToolAbort(nullptr);
    ReshapeToolsAbort(nullptr);
    DrawToolsAbort(nullptr);
    SnapForget();
    SnapForgetWindow(nullptr);
    TraceModeSet(0);
    AreaSelectAbort(nullptr);
    ToolPickForget(nullptr);
    CrosshairForget(nullptr);
    CrosshairSetEnabled(0);
}
