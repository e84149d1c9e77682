#pragma once
// Snapping to nodes: while a map window's snap mode is on, every mouse move
// of a tool looks for the nearest node of the objects within the snap
// threshold of the pointer. A node found is marked with a cross and stands
// in for the pointer: the conversions below hand out its exact coordinates
// instead of the converted pixel. Without one, a circle of the threshold's
// radius follows the pointer. Other tools (the select tool's node drags, the
// digitizer) take snapped points through the same plain calls.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;
struct MapWinRec;
struct MapObject;
struct LayerRec;
struct TableRec;
struct CoordTransform;
struct CoordSysRec;
struct DatumRec;
struct ObjRef;

// The snap mode of a map window (0 for other windows) and its switch: the
// status bar's snap pane follows, and on a switch on the pointer is looked
// at at once.
Flag16 WinSnapModeOn(PwlWindow* window);
void WinSetSnapMode(PwlWindow* window, int on);
// Tools 9 (text), 19 (grabber) and 28 (window drag) never snap.
Flag16 ToolUsesSnap(int tool);

// The node search for a mouse event (null for a move of the view): 1 when a
// node is snapped; `point` (window pixel, in and out) becomes the node's
// pixel then. Marks are drawn and erased as the result changes.
Flag16 SnapUpdate(PwlWindow* window, MapWinRec* view, const PwlEvent* event, IntPoint* point);
// One object of a search: 1 when it holds a node nearer the window point
// than the best so far (threshold in pixels; `rect` the pixel search square,
// narrowed as nodes are found). `first` starts a search.
Flag16 SnapTestObject(const MapObject* object, LayerRec* layer, TableRec* table, int threshold, IntRect* rect,
                      int isConstructionShape, int first, IntPoint* best, const IntPoint* windowPoint,
                      PwlWindow* window);
// The object's node nearest the point (data coordinates) inside the
// rectangle, which shrinks around the point as nearer nodes are found. The
// shape under construction never offers its last two nodes.
Flag16 SnapNearestNode(const IntPoint* point, IntRect* rect, const MapObject* object, int isConstructionShape,
                       LayerRec* layer, PwlWindow* window, const CoordTransform* transform, IntPoint* node);

// The snapped node: 0 unless snap mode is on and a node is snapped.
Flag16 SnapPointInt(PwlWindow* window, IntPoint* view);
Flag16 SnapPointDouble(PwlWindow* window, DPoint* view);
Flag16 SnapPointPixel(PwlWindow* window, IntPoint* pixel);
Flag16 SnapPointGeo(PwlWindow* window, DPoint* lonLat, DatumRec* datum);
// The node in a coordinate system: the stored node itself in its own layer's
// system, through longitude/latitude in any other.
Flag16 SnapPointCoordSys(PwlWindow* window, IntPoint* point, const CoordSysRec* system);
// The layer {layer, table} of the snapped node.
Flag16 SnapPointRef(PwlWindow* window, ObjRef* ref);
// The node in the layer's own coordinates.
Flag16 SnapPointNode(PwlWindow* window, IntPoint* node);

// The pointer in a window's own coordinates while a message is handled: the
// snapped node when there is one, else the digitizer's point over its map
// window, else the screen position translated into the window.
Flag16 WinMousePosition(PwlWindow* window, IntPoint* point);

// Window points converted through the snapped node when there is one, else
// the plain pixel: as integers and doubles of the view, into the data side of
// a transform, and into the map's coordinates.
Flag16 WindowPointToIntSnap(PwlWindow* window, const IntPoint* point, IntPoint* out);
Flag16 WindowPointToDoubleSnap(PwlWindow* window, const IntPoint* point, DPoint* out);
Flag16 XformWindowPointToDataSnap(PwlWindow* window, const IntPoint* point, IntPoint* out,
                                  const CoordTransform* transform);
Flag16 WindowPointToMapSnap(PwlWindow* window, const IntPoint* point, DPoint* out);

// The marks, drawn not-xor: a second draw erases.
void SnapCrossDraw(const IntPoint* point, PwlWindow* window);
void SnapCrossRedraw(PwlWindow* window);
Flag16 SnapCircleRect(PwlWindow* window, IntRect* rect);
void SnapCircleDraw(PwlWindow* window, const IntRect* rect);
void SnapCircleRedraw(PwlWindow* window);
// Takes the marks (and the crosshair lines) off the window and forgets them.
void SnapFeedbackErase(PwlWindow* window);
// Draws the remembered marks again.
void ToolRestoreFeedback(PwlWindow* window);
// Around drawing over a window's picture: show 0 takes the tools' marks off
// it, nonzero puts them back.
void ToolFeedbackSuspend(int show, PwlWindow* window);
Flag16 ToolFeedbackVisible();
// The window's snapped and circle flags (what is drawn).
void SnapSetSnapped(PwlWindow* window, int snapped);
Flag16 SnapCircleShown(PwlWindow* window);
void SnapSetCircleShown(PwlWindow* window, int shown);
void SnapSetGeoValid(PwlWindow* window, int valid);
// A window goes (null: every window): its snap state is forgotten.
void SnapForgetWindow(PwlWindow* window);
