#pragma once
// Rendering a map: one entry draws a map's content (its layers, themes,
// labels and system) with the settings of one drawing (the extent and the
// output rectangle it is mapped onto, the output kind, resolution and style
// scale, the caption and the legends) onto a target (a window, a memory
// image, a metafile, a print page), and gives the labels it placed in a
// result that the caller keeps. Nothing of a window is borrowed and no
// process state is set: what the drawing code asks besides the content
// travels down in the render's context (MapRenderCtx). Screen redraw,
// export, printing, layout frames and the automation map generator all come
// here; so does any window kind that shows a map (docs/conventions.md).
#include <cstdint>
#include <utility>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/types.h"
#include "draw/drawsurface.h"
#include "draw/surface.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapContent;
struct MapViewport;
struct LayerRec;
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
// The content's own view on its viewport (a window's own drawing).
Flag16 MapRenderViewOfContent(const MapContent* content, const MapViewport& viewport, MapRenderView* out);
// The content's view fitted onto a device rectangle (aspect kept: the view
// grows along one side).
Flag16 MapRenderViewFit(const MapContent* content, const IntRect* device, MapRenderView* out);
// A system given with its view mapping (print tiles, layout frames) onto a device rectangle.
Flag16 MapRenderViewOfSystem(const CoordSysRec* sys, const IntRect* device, MapRenderView* out);

enum : int { kMapTargetWindow = 0, kMapTargetImage = 1, kMapTargetMetafile = 2, kMapTargetPrinter = 3 };
struct MapRenderTarget {
    int kind;
    DrawSurface* draw;  // what the drawing calls draw on
    std::int32_t width, height;
    DrawSurface* host;  // metafile: the window the picture is recorded on
};
// A window: drawn through its off-screen picture when it keeps one, so the
// screen shows the drawing progressively and whole at the end.
MapRenderTarget MapTargetOfWindow(DrawSurface* window);
// A print job's page (its print window): drawn onto as it is, with no
// picture between, so that the printer or the PDF gets the drawing itself.
MapRenderTarget MapTargetOfPrinter(DrawSurface* page);
// A white memory image of its own; End gives its pixels (0x00RRGGBB, rows
// top-down) and frees it.
Flag16 MapTargetImageBegin(MapRenderTarget* target, std::int32_t width, std::int32_t height);
Flag16 MapTargetImageEnd(MapRenderTarget* target, std::vector<std::uint32_t>* pixels);
// A picture of the drawing calls, width x height; End gives the picture (the
// caller frees it with MapMetaDestroy) or null.
Flag16 MapTargetMetafileBegin(MapRenderTarget* target, std::int32_t width, std::int32_t height);
void* MapTargetMetafileEnd(MapRenderTarget* target);

// What a render is for. Screen: the content's own window (labels kept between
// redraws, the empty-map note). Export and print: an output device (its
// resolution, the wider coordinate range, small fills, no user break, the
// caption and the overlay drawn in). Frame: a map shown inside another
// window's drawing (a layout frame, a legend).
enum : int { kMapOutputScreen = 0, kMapOutputExport = 1, kMapOutputPrint = 2, kMapOutputFrame = 3 };
// Where an output draws the legends inside the map: at their places in the
// whole picture, less the origin of the part being drawn; the legends are
// those of the map window `window`.
struct MapRenderLegends {
    IntRect picture;
    IntPoint tileOrigin;
    PwlWindow* window;
};
struct MapRenderSettings {
    MapRenderView view;  // the extent and the output rectangle it is mapped onto
    int outputKind;
    std::int32_t resolution;   // pixels per inch (0: the screen's)
    std::int32_t scaleFactor;  // pixel widths x this (-1: the whole ratio of the resolution to the screen's)
    double styleScale;         // pens, symbols and fonts in points x this (0: 1)
    std::int16_t labels;       // draw the labels
    std::int16_t framed;       // a one-pixel black frame inside the edge
    const std::int16_t* update;       // {top, left, bottom, right} being repainted, or null: all
    const MapRenderLegends* legends;  // the legends inside the map drawn over it, or null: none
    const char* caption;              // an export's or print's caption, at the bottom left (null: none)
    std::int16_t emptyNote;           // the screen: the map says that its layers hold no objects
    std::uint8_t editMode;  // the screen: the map window's edit mode (the selection's nodes while reshaping)
};
// Settings of each kind with the defaults (resolution of the screen, labels
// on) over a view.
MapRenderSettings MapRenderSettingsFor(int outputKind, const MapRenderView& view);

// What a render gives back: the labels it placed. A caller that keeps labels
// between its drawings (a map window) hands its own in, and the render
// places them there; otherwise the render makes them, and the result holds
// them until MapRenderResultFree.
struct MapRenderResult {
    MapLabelState* labels;
    std::int16_t madeLabels;  // the render made `labels`
};
void MapRenderResultFree(MapRenderResult* result);

// Draws the content, which it leaves as it was. `result` may be null: the
// labels are then this drawing's alone. 0 when nothing was drawn or the
// drawing was cut short.
Flag16 MapRender(const MapContent* content, const MapRenderSettings& settings, MapRenderTarget* target,
                 MapRenderResult* result);

// ---- the context of a render ---------------------------------------------------
// What the drawing code asks besides the content, handed down from the render
// (or made for a window's own drawing outside one): the view system and its
// layer transforms, the target and the device drawn for, and the labels.
struct MapRenderCtx {
    const MapContent* content = nullptr;
    MapRenderView view{};
    DrawSurface* draw = nullptr;
    int kind = kMapOutputScreen;
    bool ownScreen = false;      // the content's own window, its own view, for the screen
    bool ownTransforms = false;  // the layers' own transforms serve
    DrawSurfaceInfo device{};
    std::vector<std::pair<const LayerRec*, CoordTransform>> transforms;
    MapLabelState* labels = nullptr;  // where the labels go (null: none are placed)
    int editMode = 0;                 // the screen: the map window's edit mode
};
// The context of a map window's own drawing on itself outside a render (a
// refresh from a layer up, the highlights): its own view, the layers' own
// transforms, its screen labels.
MapRenderCtx MapRenderCtxOwnScreen(const MapContent* content, const MapViewport& viewport,
                                   DrawSurface* window, MapLabelState* labels);

// The transform of a layer's data onto the view being drawn (rc null: the
// layer's own, onto its map's viewport).
const CoordTransform* MapLayerXform(const MapRenderCtx* rc, const LayerRec* layer);
// The map's system with the view mapping being drawn (rc null: the content's own).
const CoordSysRec* MapRenderSys(const MapRenderCtx* rc, const MapContent* content);
// The rectangle being drawn on window w (the context's device rectangle), or w's client area.
void MapRenderDeviceRect(const MapRenderCtx* rc, DrawSurface* w, IntRect* out);
// The output kind being drawn (kMapOutputScreen without a context).
int MapRenderOutputKind(const MapRenderCtx* rc);
