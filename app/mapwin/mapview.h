#pragma once
// The view of a map: the view mapping inside its coordinate system, the view
// rectangle in map coordinates, the zoom (view width in distance units) and
// the scale, kept in agreement by every routine here.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapContent;
struct MapWinRec;
struct LayerRec;
struct CoordSysRec;
struct CoordTransform;

// Zoom widths outside this range are clamped (a zoom of 0 or below is refused).
constexpr double kMapZoomMin = 1e-5;  // in metres' worth of distance units, see MapWinClampZoom
constexpr double kMapZoomMaxMiles = 1e5;

Flag16 MapWinSetView(PwlWindow* window, MapWinRec* rec, const DRect* rect, int redraw, int savePrevious);
Flag16 MapWinSetViewByCenter(PwlWindow* window, MapWinRec* rec, const DPoint* centre, double zoomWidth,
                             int redraw, int savePrevious);
// Tool 11 zooms out (the client area shrinks into the rectangle); any other zooms in.
Flag16 MapWinSetViewFromTool(PwlWindow* window, MapWinRec* rec, const IntRect* pixelRect, int tool);
Flag16 MapWinCenterAt(PwlWindow* window, MapWinRec* rec, const DPoint* point, int recentre);
Flag16 MapWinPanBy(PwlWindow* window, MapWinRec* rec, double north, double east, std::int16_t unit,
                   int recentre);
Flag16 MapWinSetZoom(PwlWindow* window, MapWinRec* rec, double width, std::int16_t unit, const DPoint* centre,
                     int redraw);
Flag16 MapWinSetZoomInUnits(PwlWindow* window, MapWinRec* rec, double paperValue, std::int16_t paperUnit,
                            double mapValue, std::int16_t mapUnit, int redraw);
Flag16 MapWinPreviousView(PwlWindow* window, MapWinRec* rec);
Flag16 MapWinViewChanged(PwlWindow* window, MapWinRec* rec, int redraw, int viewsWereEqual);
Flag16 MapWinRebuildTransforms(PwlWindow* window, MapWinRec* rec);
// The transform of one layer's data onto a view system (the map's, or one a render draws).
void MapWinLayerTransform(const MapContent* rec, const LayerRec* layer, const CoordSysRec* viewSys,
                          CoordTransform* out);
// Longitude/latitude maps keep the scale true at the view centre's latitude
// (at 0 while a web-map image is drawn; unchanged with a registration
// affine). 1 when the aspect changed.
Flag16 MapWinLonLatAspect(MapWinRec* rec, std::int16_t* reinitialised, const DPoint* centre);
// Whether that aspect is not the one the map has now (the latitude it wants).
Flag16 MapWinLonLatAspectWanted(const MapWinRec* rec, const DPoint* centre, double* latitude);
Flag16 MapWinComputeScale(PwlWindow* window, MapWinRec* rec);
// The decimals of the coordinate, distance and area formats: -log10 of half a
// pixel in each unit at the view's centre (no limit when a pixel has no size;
// for degrees no fewer than -1).
void MapWinRecomputePrecision(PwlWindow* window, MapWinRec* rec);
double MapWinViewWidth(const MapWinRec* rec, const DRect* rect);
// Gives the number of layers that hold objects (0: the map opens on the
// whole space of its system).
std::int32_t MapWinComputeBounds(PwlWindow* window, MapWinRec* rec, DRect* outRect, int systemBounds);
void MapWinInitView(PwlWindow* window, MapWinRec* rec);
Flag16 MapWinViewIsSaved(const MapWinRec* rec);
// The map takes another coordinate system: the view centre, the whole bounds
// and the saved view go over through longitude/latitude, the zoom stays.
Flag16 MapWinApplyRotation(PwlWindow* window, MapWinRec* rec, const CoordSysRec* newSystem);
// view = the client area in map coordinates.
void MapWinSyncViewRect(PwlWindow* window, MapWinRec* rec);

// The client area {0, 0, width, height} in pixels.
void MapWinClientRect(PwlWindow* window, IntRect* out);
// Pixel (h right, v down) to map coordinates and back.
void MapWinPixelToMap(const MapWinRec* rec, double h, double v, DPoint* out);
void MapWinMapToPixel(const MapWinRec* rec, const DPoint* point, double* h, double* v);
// A zoom width in distance units brought into the supported range; 0 when it
// is not a number or not above 0 (then the view is left as it is).
Flag16 MapWinClampZoom(const MapWinRec* rec, double* width);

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
void WinClipToMapRect(PwlWindow* window, const IntRect* rect, const CoordTransform* transform);
