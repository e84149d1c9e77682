#pragma once
// What the map window reaches above itself: the mouse tools, the status bar
// panes, the theme legends, the labels and the command dispatcher. A hook
// left empty answers as written beside it, so the map window runs alone in
// its tests.
#include <cstdint>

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
    // The digitizer. Empty: not active, mode off.
    Flag16 (*digitizerActive)();
    Flag16 (*digitizerModeIsOn)();
    void (*digitizerModeSet)(int on);
    Flag16 (*rasterWindowExists)();  // empty: 0
    // Status bar panes. Empty: the frame's status bar.
    void (*statusPaneText)(int pane, const char* text);
    // Theme legend windows of a map (LegendWinNotify). Empty: none.
    void (*legendNotify)(PwlWindow* window, int change);
    // The table a theme is drawn from. Empty: the layer's own.
    TableRec* (*themeTable)(const ThemeRec* theme);
    // Placed labels of a map. Empty: none placed.
    Flag16 (*labelsPlaced)(MapWinRec* map);
    Flag16 (*labelScanBegin)(MapWinRec* map, const IntRect* mapRect);
    Flag16 (*labelNextHit)(MapWinRec* map, MapObject* object, TableRec** table);
    // Commands the map does not handle (DispatchCommand). Empty: dropped.
    void (*dispatchCommand)(PwlWindow* window, std::int32_t command);
};

// Copied; null empties every hook.
void MapWinSetHooks(const MapWinHooks* hooks);
const MapWinHooks* MapWinGetHooks();
