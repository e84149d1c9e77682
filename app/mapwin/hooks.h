#pragma once
// What the map window reaches above itself: the mouse tools, the digitizer,
// the theme legends and the command dispatcher. Every
// slot stands in the list below the table; an empty one answers as written
// there, so the map window runs alone in its tests.
#include <cstdint>
#include <string>

#include "core/hookcheck.h"
#include "core/types.h"
#include "draw/surface.h"
#include "geometry/idset.h"

struct PwlWindow;
struct PwlEvent;
struct TableRec;
struct MapObject;
struct MapWinRec;
struct LayerRec;
struct ThemeRec;
struct IntRect;
struct IntPoint;
struct DPoint;
struct CoordSysRec;
struct ValueCell;

struct MapWinHooks {
    // Tools. Empty: no tool (0), events and keys not taken, nothing to abort.
    int (*toolCurrent)();
    // The points the current tool has entered. Empty: none.
    std::int32_t (*toolPointCount)();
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
    // A map window came to the front (gained 1) or left it; the tablet follows. Empty: nothing.
    void (*digitizerFocus)(PwlWindow* window, int gained);
    Flag16 (*rasterWindowExists)();  // empty: 0
    // A map point picked for the raster image window's control point (in the
    // given coordinate system). Empty: dropped.
    Flag16 (*rasterPointPicked)(const DPoint* point, const CoordSysRec* coordSys);
    // Theme legend windows of a map (LegendWinNotify). Empty: none.
    void (*legendNotify)(PwlWindow* window, int change);
    // The legends inside map `key` drawn into its export on `target` over
    // targetRect, less a print tile's origin (LegendWinsRenderForKey); their
    // number, only counted when target is null. Empty: none (0).
    Flag16 (*legendsRender)(const IntPoint* tileOrigin, PwlWindow* key, DrawSurface* target,
                            const IntRect* targetRect);
    // A map's workspace statements for its theme legend windows
    // (LegendWinsWriteOfSource); 0 when a write failed. Empty: none written.
    Flag16 (*legendWindowsWrite)(PwlWindow* map, int flags, std::string* out);
    // The property dialogs of a theme layer of a map (ThemePropsFromWindow, not
    // from a cartographic legend). Empty: no dialog (0).
    Flag16 (*themeProperties)(PwlWindow* map, LayerRec* layer);
    // Commands the map does not handle (DispatchCommand). Empty: dropped.
    void (*dispatchCommand)(PwlWindow* window, std::int32_t command);
    // The information dialog of one object (ObjectInfoDialog): 1 when it was
    // changed (and stored). Empty: no dialog (0).
    Flag16 (*objectInfoDialog)(PwlWindow* window, LayerRec* layer, TableRec* table, MapObject* object,
                               int editable, int store);
    // Map3DInfo of window `window`: 1 with the value in *cell, 0 when it is
    // not a 3D or prism map window, -1 for an attribute it does not have, 2
    // when the value failed after its own report. Empty: no 3D windows (0).
    int (*map3DInfo)(std::int32_t window, std::int32_t attribute, ValueCell* cell);
    // The edit dialog of one placed label (a copy of it, of the layer's
    // table): 1 when the label changed. Empty: no dialog (0).
    Flag16 (*labelEditDialog)(PwlWindow* window, LayerRec* layer, TableRec* table, const MapObject* label);
    // The projection chooser on a copy of a map's system (Map Options'
    // Projection button): 1 when another system was chosen. Empty: none (0).
    Flag16 (*chooseCoordSys)(CoordSysRec* rec);
};

inline constexpr HookSlot kMapWinHookSlots[] = {
    ORV_HOOK_FILLED(MapWinHooks, toolCurrent, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolPointCount, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolSelect, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolCommandOf, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolMouseEvent, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolKeyEvent, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, toolAbort, "maptools"),
    ORV_HOOK_HEADLESS(MapWinHooks, toolFeedbackErase, "the tools' owner: no feedback drawn"),
    ORV_HOOK_FILLED(MapWinHooks, scroll, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, snapModeSet, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, digitizerActive, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, digitizerModeIsOn, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, digitizerModeSet, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, digitizerFocus, "maptools"),
    ORV_HOOK_FILLED(MapWinHooks, rasterWindowExists, "commands"),
    ORV_HOOK_FILLED(MapWinHooks, rasterPointPicked, "commands"),
    ORV_HOOK_FILLED(MapWinHooks, legendNotify, "docwins"),
    ORV_HOOK_FILLED(MapWinHooks, legendsRender, "docwins"),
    ORV_HOOK_FILLED(MapWinHooks, legendWindowsWrite, "docwins"),
    ORV_HOOK_FILLED(MapWinHooks, themeProperties, "commands"),
    ORV_HOOK_FILLED(MapWinHooks, dispatchCommand, "commands"),
    ORV_HOOK_FILLED(MapWinHooks, objectInfoDialog, "commands"),
    ORV_HOOK_FILLED(MapWinHooks, map3DInfo, "docwins"),
    ORV_HOOK_FILLED(MapWinHooks, labelEditDialog, "commands"),
    ORV_HOOK_FILLED(MapWinHooks, chooseCoordSys, "commands"),
};

// Copied; null empties every hook.
void MapWinSetHooks(const MapWinHooks* hooks);
const MapWinHooks* MapWinGetHooks();
