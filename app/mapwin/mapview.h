#pragma once
// The view of a map: the view mapping inside its coordinate system, the view
// rectangle in map coordinates, the zoom (view width in distance units) and
// the scale, kept in agreement by every routine here. The view functions
// change a content for a viewport (the pixels it is seen in: a window's
// client area, the map generator's image); the map window's own ones
// (MapWin...) do that for its viewport and then bring the window along
// (scroll bars, status bar, the sheets of seamless layers, a redraw).
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapContent;
struct MapViewport;
struct MapWinRec;
struct LayerRec;
struct CoordSysRec;
struct CoordTransform;

// Zoom widths outside this range are clamped (a zoom of 0 or below is refused).
constexpr double kMapZoomMin = 1e-5;  // in metres' worth of distance units, see MapWinClampZoom
constexpr double kMapZoomMaxMiles = 1e5;

// ---- a content on a viewport ----
// The view becomes the rectangle (map coordinates), with the centre and zoom
// width (distance units), from a pixel rectangle dragged on the viewport
// (zoomOut: the viewport shrinks into it), centred at a point, panned by a
// distance north and east, zoomed to a width (with a centre, or the view's),
// to a paper scale, or back to the saved view. savePrevious keeps the view it
// leaves as the saved one. Each ends in MapViewSettle.
Flag16 MapViewSetRect(MapContent* content, const MapViewport& viewport, const DRect* rect, int savePrevious,
                      int* viewsWereEqual = nullptr);
Flag16 MapViewSetByCenter(MapContent* content, const MapViewport& viewport, const DPoint* centre,
                          double zoomWidth, int savePrevious, int* viewsWereEqual = nullptr);
Flag16 MapViewSetFromPixels(MapContent* content, const MapViewport& viewport, const IntRect* pixelRect,
                            int zoomOut);
Flag16 MapViewCenterAt(MapContent* content, const MapViewport& viewport, const DPoint* point);
Flag16 MapViewPanBy(MapContent* content, const MapViewport& viewport, double north, double east,
                    std::int16_t unit);
Flag16 MapViewSetZoom(MapContent* content, const MapViewport& viewport, double width, std::int16_t unit,
                      const DPoint* centre);
Flag16 MapViewSetZoomInUnits(MapContent* content, const MapViewport& viewport, double paperValue,
                             std::int16_t paperUnit, double mapValue, std::int16_t mapUnit);
Flag16 MapViewPrevious(MapContent* content, const MapViewport& viewport);
// After the view mapping changed: the view rectangle, the saved view (when the
// views were equal), the layer transforms, the precision and the scale.
Flag16 MapViewSettle(MapContent* content, const MapViewport& viewport, int viewsWereEqual);
// The layer transforms rebuilt for the view, then the precision and the scale.
Flag16 MapViewRebuildTransforms(MapContent* content, const MapViewport& viewport);
// The zoom from the view and the scale from the viewport's width on the screen.
void MapViewComputeScale(MapContent* content, const MapViewport& viewport);
// The decimals of the coordinate, distance and area formats: -log10 of half a
// pixel in each unit at the view's centre (no limit when a pixel has no size;
// for degrees no fewer than -1).
void MapViewRecomputePrecision(MapContent* content, const MapViewport& viewport);
// view = the viewport in map coordinates.
void MapViewSyncRect(MapContent* content, const MapViewport& viewport);
// The map takes another coordinate system: the view centre, the whole bounds
// and the saved view go over through longitude/latitude, the zoom stays.
Flag16 MapViewApplyRotation(MapContent* content, const MapViewport& viewport, const CoordSysRec* newSystem);
// The whole bounds of the layers (set as the content's unless systemBounds)
// and in *outRect the initial view; gives the number of layers that hold
// objects (0: the map opens on the whole space of its system).
std::int32_t MapViewComputeBounds(MapContent* content, DRect* outRect, int systemBounds);
// The content takes the system of its first layer's table.
void MapViewInit(MapContent* content);

// ---- questions of a content ----
// The transform of one layer's data onto a view system (the map's, or one a render draws).
void MapWinLayerTransform(const MapContent* content, const LayerRec* layer, const CoordSysRec* viewSys,
                          CoordTransform* out);
// Longitude/latitude maps keep the scale true at the view centre's latitude
// (at 0 while a web-map image is drawn; unchanged with a registration
// affine). 1 when the aspect changed.
Flag16 MapWinLonLatAspect(MapContent* content, std::int16_t* reinitialised, const DPoint* centre);
// Whether that aspect is not the one the map has now (the latitude it wants).
Flag16 MapWinLonLatAspectWanted(const MapContent* content, const DPoint* centre, double* latitude);
double MapWinViewWidth(const MapContent* content, const DRect* rect);
Flag16 MapWinViewIsSaved(const MapContent* content);
// Pixel (h right, v down) to map coordinates and back, on the viewport the view was last set for.
void MapWinPixelToMap(const MapContent* content, double h, double v, DPoint* out);
void MapWinMapToPixel(const MapContent* content, const DPoint* point, double* h, double* v);
// A zoom width in distance units brought into the supported range; 0 when it
// is not a number or not above 0 (then the view is left as it is).
Flag16 MapWinClampZoom(const MapContent* content, double* width);

// ---- the map window ----
// The content's view functions on the window's viewport; redraw: the
// window's picture is owed (a window whose redraws are suspended draws when
// they resume). Tool 11 zooms out.
Flag16 MapWinSetView(MapWinRec* rec, const DRect* rect, int redraw, int savePrevious);
Flag16 MapWinSetViewByCenter(MapWinRec* rec, const DPoint* centre, double zoomWidth, int redraw,
                             int savePrevious);
Flag16 MapWinSetViewFromTool(MapWinRec* rec, const IntRect* pixelRect, int tool);
Flag16 MapWinCenterAt(MapWinRec* rec, const DPoint* point, int recentre);
Flag16 MapWinPanBy(MapWinRec* rec, double north, double east, std::int16_t unit, int recentre);
Flag16 MapWinSetZoom(MapWinRec* rec, double width, std::int16_t unit, const DPoint* centre, int redraw);
Flag16 MapWinSetZoomInUnits(MapWinRec* rec, double paperValue, std::int16_t paperUnit, double mapValue,
                            std::int16_t mapUnit, int redraw);
Flag16 MapWinPreviousView(MapWinRec* rec);
// The content settled on the window's viewport, then the window brought along.
Flag16 MapWinViewChanged(MapWinRec* rec, int redraw, int viewsWereEqual);
// The window's part of a change of view: scroll bars, status bar, the sheets
// of seamless layers and the redraw.
void MapWinViewShown(MapWinRec* rec, int redraw);
Flag16 MapWinRebuildTransforms(MapWinRec* rec);
Flag16 MapWinComputeScale(MapWinRec* rec);
// The bounds as MapViewComputeBounds, and whether the window says that it has nothing to show.
std::int32_t MapWinComputeBounds(MapWinRec* rec, DRect* outRect, int systemBounds);
Flag16 MapWinApplyRotation(MapWinRec* rec, const CoordSysRec* newSystem);

// The client area {0, 0, width, height} in pixels (at least 1 x 1).
void MapWinClientRect(DrawSurface* window, IntRect* out);

struct TableRec;
// The text a layer shows for a row (its label expression's value there), as
// the info tool, legends and the hotlink chooser give it; the row is the
// table's base row. Grid layers have no cell reader yet and give nothing.
// The text's length, 0 when none could be made.
int LayerEvalAtRowOrPoint(LayerRec* layer, TableRec* table, std::int32_t row, const DPoint* point, char* out,
                          int size);

struct CoordTransform;
// Clips the window's drawing to a rectangle of integer map coordinates seen
// through the transform; a null rectangle removes the clip. Browsers, legends
// and layouts use it too.
void WinClipToMapRect(DrawSurface* window, const IntRect* rect, const CoordTransform* transform);
