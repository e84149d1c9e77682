#pragma once
// Rendering a map: one entry draws a map's content (its record: layers,
// view, coordinate system, labels) with a view onto a target (a window, a
// memory image, a metafile) under a record of options (resolution, scale
// factor, output kind). Nothing of the map's own window is borrowed and no
// process state is set: the view and the device travel with the pass. Screen
// redraw, export, printing and the automation map generator all come here;
// so does any window kind that shows a map (docs/conventions.md).
#include <cstdint>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapContent;
struct MapWinRec;
struct LayerRec;
struct CoordTransform;
struct MapLabelState;

// Where and how much of the map a render shows: the map's system with its
// view mapping onto the target rectangle `device` (pixels of the target),
// and that rectangle's view in map coordinates.
struct MapRenderView {
    CoordSysRec sys;
    IntRect device;
    DRect view;
    std::int16_t own;  // the content's own view on its own window
};
// The content's view as its window shows it.
Flag16 MapRenderViewOfContent(const MapContent* content, MapRenderView* out);
// The content's view fitted onto a device rectangle (aspect kept: the view
// grows along one side).
Flag16 MapRenderViewFit(const MapContent* content, const IntRect* device, MapRenderView* out);
// A system given with its view mapping (print tiles, layout frames) onto a device rectangle.
Flag16 MapRenderViewOfSystem(const CoordSysRec* sys, const IntRect* device, MapRenderView* out);

enum : int { kMapTargetWindow = 0, kMapTargetImage = 1, kMapTargetMetafile = 2, kMapTargetPrinter = 3 };
struct MapRenderTarget {
    int kind;
    PwlWindow* draw;  // what the drawing calls draw on
    std::int32_t width, height;
    PwlWindow* host;  // metafile: the window the picture is recorded on
};
// A window: drawn through its off-screen picture when it keeps one, so the
// screen shows the drawing progressively and whole at the end.
MapRenderTarget MapTargetOfWindow(PwlWindow* window);
// A print job's page (its print window): drawn onto as it is, with no
// picture between, so that the printer or the PDF gets the drawing itself.
MapRenderTarget MapTargetOfPrinter(PwlWindow* page);
// A white memory image of its own; End gives its pixels (0x00RRGGBB, rows
// top-down) and frees it.
Flag16 MapTargetImageBegin(MapRenderTarget* target, std::int32_t width, std::int32_t height);
Flag16 MapTargetImageEnd(MapRenderTarget* target, std::vector<std::uint32_t>* pixels);
// A picture of the drawing calls, width x height; End gives the picture (the
// caller frees it with MapMetaDestroy) or null.
Flag16 MapTargetMetafileBegin(MapRenderTarget* target, std::int32_t width, std::int32_t height);
void* MapTargetMetafileEnd(MapRenderTarget* target);

// What a render is for. Screen: the content's window (labels kept between
// redraws, the empty-map note). Export and print: an output device (its
// resolution, the wider coordinate range, small fills, no user break, the
// caption and the overlay drawn in). Frame: a map shown inside another
// window's drawing (a layout frame, a legend).
enum : int { kMapOutputScreen = 0, kMapOutputExport = 1, kMapOutputPrint = 2, kMapOutputFrame = 3 };
// Where an output draws the legends inside the map: at their places in the
// whole picture, less the origin of the part being drawn.
struct MapRenderLegends {
    IntRect picture;
    IntPoint tileOrigin;
};
struct MapRenderOptions {
    int outputKind;
    std::int32_t resolution;   // pixels per inch (0: the screen's)
    std::int32_t scaleFactor;  // pixel widths x this (-1: the whole ratio of the resolution to the screen's)
    double styleScale;         // pens, symbols and fonts in points x this (0: 1)
    std::int16_t labels;       // draw the labels
    std::int16_t framed;       // a one-pixel black frame inside the edge
    const std::int16_t* update;       // {top, left, bottom, right} being repainted, or null: all
    const MapRenderLegends* legends;  // the legends inside the map drawn over it, or null: none
};
// Options of each kind with the defaults (resolution of the screen, labels on).
MapRenderOptions MapRenderOptionsFor(int outputKind);

// Draws the content, which it leaves as it was (MapContent::pass is set for
// the time of the drawing only). The labels it places and what it keeps for
// the window between redraws go to the window record that owns the content
// (MapContent::owner); a content of its own places its labels for this
// drawing alone. 0 when nothing was drawn or the drawing was cut short.
Flag16 MapRender(const MapContent* content, const MapRenderView* view, MapRenderTarget* target,
                 const MapRenderOptions* options);

// ---- inside a render --------------------------------------------------------
// The drawing code asks these instead of the window or the layer.

// The transform of a layer's data onto the view being drawn.
const CoordTransform* MapLayerXform(const LayerRec* layer);
// The map's system with the view mapping being drawn (the content's own outside a render).
const CoordSysRec* MapRenderSys(const MapContent* content);
// The rectangle being drawn on window w (the pass's device rectangle), or w's client area.
void MapRenderDeviceRect(const MapContent* content, PwlWindow* w, IntRect* out);
// The view being drawn in map coordinates, and whether the render is the
// content's own screen redraw.
DRect MapRenderViewRect(const MapContent* content);
Flag16 MapRenderIsOwnScreen(const MapContent* content);
// Whether the content's own screen redraw is under way (a render nests in it otherwise).
Flag16 MapRenderOwnRedrawUnderWay(const MapContent* content);
// The labels of the render under way of a content of its own, or null.
MapLabelState* MapRenderLabelState(const MapContent* content);
// The output kind being drawn (kMapOutputScreen outside a render).
int MapRenderOutputKind(const MapContent* content);
