#pragma once
// What the map window reaches above itself: the mouse tools, the digitizer,
// the theme legends and the command dispatcher. Every
// slot stands in the list below the table; an empty one answers as written
// there, so the map window runs alone in its tests.
#include <cstdint>

#include "core/hookcheck.h"
#include "core/types.h"
#include "geometry/idset.h"

struct PwlWindow;
struct PwlEvent;
struct TableRec;
struct MapObject;
struct MapWinRec;
struct LayerRec;
struct ThemeRec;
struct IntRect;

struct MapWinHooks {
    // Tools. Empty: no tool (0), events and keys not taken, nothing to abort.
    int (*toolCurrent)();
    void (*toolSelect)(int tool);
    int (*toolCommandOf)(int tool);  // empty: 1700 + tool
    void (*toolMouseEvent)(PwlWindow* window, PwlEvent* event);
    Flag16 (*toolKeyEvent)(PwlWindow* window, PwlEvent* event);  // 1 when taken
    void (*toolAbort)(PwlWindow* window);
    void (*toolFeedbackErase)(PwlWindow* window);
    void (*scroll)(PwlWindow* window, PwlEvent* event);
    // Snap mode of a map switched by a statement, with its marks and status
    // text. Empty: the mode is only stored.
    void (*snapModeSet)(PwlWindow* window, int on);
    // The digitizer. Empty: not active, mode off.
    Flag16 (*digitizerActive)();
    Flag16 (*digitizerModeIsOn)();
    void (*digitizerModeSet)(int on);
    Flag16 (*rasterWindowExists)();  // empty: 0
    // Theme legend windows of a map (LegendWinNotify). Empty: none.
    void (*legendNotify)(PwlWindow* window, int change);
    // Commands the map does not handle (DispatchCommand). Empty: dropped.
    void (*dispatchCommand)(PwlWindow* window, std::int32_t command);
};

inline constexpr HookSlot kMapWinHookSlots[] = {
    ORV_HOOK_FILLED(MapWinHooks, toolCurrent, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolSelect, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolCommandOf, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolMouseEvent, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolKeyEvent, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolAbort, "maptools"),
    ORV_HOOK_HEADLESS(MapWinHooks, toolFeedbackErase, "the tools' owner: no feedback drawn"),
    ORV_HOOK_FILLED(MapWinHooks, scroll, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, snapModeSet, "maptools"),
    ORV_HOOK_HEADLESS(MapWinHooks, digitizerActive, "the digitizer's owner: not active"),
    ORV_HOOK_HEADLESS(MapWinHooks, digitizerModeIsOn, "the digitizer's owner: the mode is off"),
    ORV_HOOK_HEADLESS(MapWinHooks, digitizerModeSet, "the digitizer's owner: the mode stays off"),
    ORV_HOOK_HEADLESS(MapWinHooks, rasterWindowExists, "the raster windows' owner: none open (0)"),
    ORV_HOOK_FILLED(MapWinHooks, legendNotify, "docwins"),
    ORV_HOOK_FILLED(MapWinHooks, dispatchCommand, "commands"),
};

// Copied; null empties every hook.
void MapWinSetHooks(const MapWinHooks* hooks);
const MapWinHooks* MapWinGetHooks();
