#pragma once
// The map window record (window kind 1) and its lifecycle.
//
// How the rest of the map window reaches it:
//  - the record of a window: MapWinFromWindow (window); its window: rec->window;
//    what it shows: rec->content (mapcontent.h), with the layers
//    rec->content->layers (first = top), LayerListNth (&content->layers, i)
//    with 0-based indexes, content->layerCount, content->cosmeticLayer (drawn
//    above every layer); where it shows it: MapWinViewport (rec);
//  - redraw: MapWinRedraw (MapWinFromWindow(window)) for everything (honours redrawSuspended),
//    MapWinRefreshOrRedraw (rec, fromLayer) for the layers above one,
//    MapWinLayersChanged (rec, depth, noRedraw) after a change of the
//    layer list (mapupdate.h); drawing itself is MapRender (maprender.h);
//  - the view: MapWinSetView, MapWinSetViewByCenter, MapWinSetZoom,
//    MapWinCenterAt, MapWinPanBy, MapWinPreviousView (mapview.h), each the
//    content's own view function on the window's viewport, then the window
//    brought along; pixels and map coordinates: MapWinPixelToMap,
//    MapWinMapToPixel (mapview.h).
#include <cstdint>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "frame/wintoolstate.h"
#include "geometry/rect.h"
#include "geometry/styles.h"
#include "mapwin/distance.h"
#include "mapwin/mapcontent.h"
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

// The map window's record: the window, the content it shows and the
// viewport it shows it in, then what belongs to the window alone (scroll
// state, status and tool settings, paint and redraw state, the labels placed
// on its screen, export and recording).
struct MapWinRec {
    PwlWindow* window;     // set as the window is made
    MapContent* content;   // held by the record, freed with it (mapcontent.h)
    MapViewport viewport;  // the client area (MapWinViewport keeps it current)
    MapScrollState scroll;
    std::uint8_t statusMode;  // 0 scale, 1 zoom, 2 cursor, 3 distance
    std::uint8_t resizeKeepsZoom;
    std::uint8_t editMode;
    std::uint8_t autoscroll;
    std::uint8_t smartPan;
    double measuredDistance;
    DPoint cursorPos;
    char*
        captionText;  // one-shot caption of the next window export (malloc'd): the export's, not the render's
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
    std::int16_t redrawing;            // the window's own redraw is under way (MapWinRedrawNow)
    struct MapExportKeep* exportKeep;  // the last whole export (mapexport.cpp), or null
    MapLayoutToolState tools;  // snap mode and threshold, given to the registry (frame/wintoolstate.h)
};

// The window's viewport (its client area, brought up to date first).
const MapViewport& MapWinViewport(MapWinRec* rec);

// The map record of a map window (kind 1) or a cartographic legend window
// (kind 27); null for any other window. MapContentOfWindow: the content it shows.
MapWinRec* MapWinFromWindow(PwlWindow* window);
MapContent* MapContentOfWindow(PwlWindow* window);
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
LayerRec* MapWinCreateCosmeticLayer(MapWinRec* rec);
// The cosmetic table's system: the map's, bounded by the layers' extent when planar.
void MapWinSetCoordSysFromTable(MapContent* content, CoordSysRec* out);
void LayerGetCoordSys(const LayerRec* layer, CoordSysRec* out);
// Frees the record and everything it owns; a second call does nothing.
Flag16 MapWinDestroy(MapWinRec** rec);
// Frees the window's map record and its off-screen picture ahead of the
// window itself: every path that destroys a map window goes through here.
void MapWinReleaseRecord(PwlWindow* window);
// Closes every map window with its record (at the end of a run).
void MapWinCloseAll();

// Sets the one-shot caption of the next window export.
void MapWinSetCaption(MapWinRec* rec, const char* text);

// The style scale in force (1 when the field holds 0); setting 1.0 stores 0 (MapContentStyleScale).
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
