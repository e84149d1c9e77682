#pragma once
// The map window record (window kind 1) and its lifecycle.
//
// How the rest of the map window reaches it:
//  - the record of a window: MapWinFromWindow (window); its layers: rec->layers
//    (first = top), LayerListNth (&rec->layers, i) with 0-based indexes,
//    rec->layerCount, rec->cosmeticLayer (drawn above every layer);
//  - redraw: MapWinRedraw (window) for everything (honours redrawSuspended),
//    MapWinRefreshOrRedraw (window, rec, fromLayer) for the layers above one,
//    MapWinLayersChanged (window, rec, depth, noRedraw) after a change of the
//    layer list (mapupdate.h); drawing itself is MapRender (maprender.h);
//  - the view: MapWinSetView, MapWinSetViewByCenter, MapWinSetZoom,
//    MapWinCenterAt, MapWinPanBy, MapWinPreviousView (mapview.h); every change
//    ends in MapWinViewChanged; pixels and map coordinates: MapWinPixelToMap,
//    MapWinMapToPixel (mapview.h).
#include <cstdint>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "frame/wintoolstate.h"
#include "geometry/rect.h"
#include "geometry/styles.h"
#include "mapwin/distance.h"
#include "mapwin/maplayer.h"

struct PwlWindow;
struct MapClipRec;
struct CoordTransform;

// The scroll state of the view: the whole extent, the view origin and the
// scroll bars' reference (0..16384 range).
struct MapScrollState {
    double originX, originY;
    double width, height;
    double refX, refY;
    std::int32_t sizeX, sizeY;
    std::int16_t flag;
};

// Drawing inside a layout frame.
struct MapFrameClip {
    std::int32_t deviceRect[4];
    PwlWindow* layoutWindow;
    void* frameObject;
    const CoordTransform* layoutTransform;
    std::int16_t on;
};

// Drawing-recording state.
struct MapRecording {
    char fileName[260];
    std::int16_t counter;
    std::int32_t handle;
    std::uint8_t flag;
    std::uint8_t word[4];
    std::int32_t last;
};

// The map's content: what the map is, apart from any window showing it (its
// layers, view and coordinate system, units, zoom and scale, clipping, caption
// font, style scale). It is the leading part of its window's record, which
// owns it; renders (maprender.h), layout frames, exports and legends take it
// as it stands and never write into it.
struct MapContent {
    CoordSysRec coordSys;  // view-bound: its integer coordinates are window pixels
    DRect wholeBounds;
    DRect view;
    DRect savedView;
    UnitDisplayFormat xyUnits;  // display byte: 0 decimal degrees, 1 DMS, 2 grid reference
    UnitDisplayFormat distanceUnits;
    UnitDisplayFormat areaUnits;
    std::uint16_t distanceType;  // 0 spherical, 1 Cartesian
    std::int16_t viewFlag;
    LayerList layers;
    LayerRec* cosmeticLayer;
    // The cosmetic table's change stamp when a workspace last kept its objects (0: never).
    std::uint32_t cosmeticSavedStamp;
    std::int16_t layerCount;
    LayerRec* editableLayer;
    double zoom;  // view width in distanceUnits
    double settledZoom;
    double scale;
    FontStyle captionFont;
    MapClipRec* clip;
    LayerRec* imageLayer;
    LayerRec* overlayLayer;
    double styleScale;                 // 0 means 1
    std::int16_t moveNodesOwn;         // the map has a Move Nodes value of its own
    std::int16_t moveNodes;            // that value (else the preference holds)
    struct CartLegendRec* cartLegend;  // set: the content is a cartographic legend's (mapwin/cartleg.h)
    // The window record that owns the content and keeps what its renders
    // leave for the window: the labels placed on its screen, the empty-map
    // note, the caption of one export (null: a content of its own, whose
    // renders keep nothing).
    struct MapWinRec* owner;
    // The render under way (maprender.cpp), null between renders: where the
    // drawing code, handed a layer, finds the view and device it draws for.
    // A render sets it and puts it back; it is not part of what the map is.
    mutable struct MapRenderPass* pass;
};

// The map window's record: its content, then what belongs to the window
// alone (scroll state, status and tool settings, paint and redraw state,
// the labels placed on its screen, export and recording).
struct MapWinRec : MapContent {
    MapScrollState scroll;
    std::uint8_t statusMode;  // 0 scale, 1 zoom, 2 cursor, 3 distance
    std::uint8_t resizeKeepsZoom;
    std::uint8_t editMode;
    std::uint8_t autoscroll;
    std::uint8_t smartPan;
    double measuredDistance;
    DPoint cursorPos;
    char* captionText;  // one-shot caption of the next window export (malloc'd)
    std::int16_t redrawSuspended;
    std::int16_t pendingRedraw;
    std::int32_t pendingLayer;
    std::int16_t scrollBars;
    void* labelState;  // the labels placed by the renders (screen labels kept between redraws)
    std::int16_t closing;
    MapFrameClip frameClip;
    MapRecording recording;
    std::int16_t nothingToShow;        // no layer holds objects: the window says so on screen
    double containerZoom;              // zoom of the window shown in a container (0: none)
    std::int16_t redrawOwed;           // the window's picture is out of date: its next paint draws
    std::int16_t paintHeld;            // while the window opens: its paints draw nothing yet
    std::uint32_t changeSerial;        // counts the invalidations of the window
    struct MapExportKeep* exportKeep;  // the last whole export (mapexport.cpp), or null
    MapLayoutToolState tools;  // snap mode and threshold, given to the registry (frame/wintoolstate.h)
};

// The map record of a map window (kind 1) or a cartographic legend window
// (kind 27); null for any other window.
MapWinRec* MapWinFromWindow(PwlWindow* window);
// The window a map record belongs to, or null.
PwlWindow* MapWinWindowOf(const MapWinRec* rec);

// The system statements give a map window's coordinates in (Set CoordSys
// Window, Create ... Into Window): the map's projection at the precision of its
// cosmetic table; the display system keeps coordinates only to the pixel.
const CoordSysRec* MapWinStatementCoordSys(const MapWinRec* rec);
// A window by its language id (0: none), and the id of a window.
PwlWindow* MapWinFromId(std::int32_t id);
std::int32_t MapWinIdOf(PwlWindow* window);

// The most recently made map window, or null.
PwlWindow* MapWinLastWindow();

// A zero-filled record of its own block (freed by MapWinDestroy), or null.
MapWinRec* MapWinRecAlloc();

// Opens a map window over the layers (the list is taken over: on failure the
// layers are freed). initialRect {top, left, bottom, right} or null. The new
// window is given in *window when that is not null.
Flag16 MapWinCreate(LayerList* layerList, const std::int16_t* initialRect, PwlWindow** window = nullptr);
Flag16 MapWinOnCreate(PwlWindow* window, MapWinRec* rec);
LayerRec* MapWinCreateCosmeticLayer(PwlWindow* window, MapWinRec* rec);
void MapWinSetCoordSysFromTable(PwlWindow* window, MapWinRec* rec, CoordSysRec* out);
void LayerGetCoordSys(const LayerRec* layer, CoordSysRec* out);
// Frees the record and everything it owns; a second call does nothing.
Flag16 MapWinDestroy(PwlWindow* window, MapWinRec** rec);
Flag16 MapWinFreeLayer(PwlWindow* window, LayerRec** layer);
// Frees the window's map record and its off-screen picture ahead of the
// window itself: every path that destroys a map window goes through here.
void MapWinReleaseRecord(PwlWindow* window);
// Closes every map window with its record (at the end of a run).
void MapWinCloseAll();

// Sets the one-shot caption of the next window export.
void MapWinSetCaption(MapWinRec* rec, const char* text);

// The style scale in force (1 when the field holds 0); setting 1.0 stores 0.
double MapWinStyleScale(const MapWinRec* rec);
void MapWinSetStyleScale(MapWinRec* rec, double scale);

// Builds the layers of a Map statement over the tables and opens the window.
Flag16 MapWinOpenTables(TableRec* const* tables, int count, const std::int16_t* initialRect,
                        PwlWindow** window);

// Start-up of the map window: fills the hooks of the layers below that open
// and reach map windows.
void MapWinStart();
void MapWinStop();
// Registers (1) or takes back (0) the kind operations of map windows and of
// cartographic legends.
void MapKindInstall(int on);
