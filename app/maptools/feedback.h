#pragma once
// What the tools draw while they drag: rubber bands, rectangles, circles and
// the crosshair lines across the view. Everything is drawn not-xor with the
// picture, each call by itself, so that the same call again takes it away.
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct CoordTransform;
struct MapObject;

// A line between two window pixels with the grey pen.
void DrawRulerSegment(PwlWindow* window, const IntPoint* p, const IntPoint* q);
// The dotted rectangle spanned by two window pixels.
void DrawFeedbackRect(PwlWindow* window, const IntPoint* p, const IntPoint* q);
// A 5 by 5 hollow box centred on a pixel.
void DrawRulerPointBox(PwlWindow* window, const IntPoint* p);
// The outline of an object in window pixels, grey (or dotted): a point as
// its symbol, a layout frame as its rectangle, others hollow.
void ToolDrawObjectOutline(PwlWindow* window, const MapObject* object, int dotted);
// What a drag of shapes shows: the object's outline when one is given, and a
// line for each pair of points (count points).
void ToolDrawMoveFeedback(const IntPoint* pairs, const MapObject* object, PwlWindow* window, int count);
// The snap marks: a cross through the point with arms of the half lengths
// given, dashed black, and the circle inscribed in a rectangle, solid black.
void DrawSnapCross(PwlWindow* window, const IntPoint* at, int halfWidth, int halfHeight);
void DrawSnapCircle(PwlWindow* window, const IntRect* rect);
// The bounding rectangle of the circle about `centre` through `edge`, round
// on a screen whose pixels are not square.
void CircleRectFromCentre(IntRect* out, const IntPoint* centre, const IntPoint* edge);
// That circle, dotted.
void DrawFeedbackCircle(PwlWindow* window, const IntPoint* centre, const IntPoint* edge);
// The rubber band of a two-point drawing tool for an object kind (1 point,
// 2/4/5 lines, 3 arc, 6/7/10 rectangles, 8 rounded rectangle, 9 ellipse).
void ToolRubberBand(int objectKind, const IntPoint* p, const IntPoint* q, PwlWindow* window);
// The same for the draw modes of program-defined tools (26/33 line, 30/31
// ellipse, 32 rectangle, 34 point).
void ScriptToolRubberBand(int drawMode, const IntPoint* p, const IntPoint* q, PwlWindow* window);
// The corner radii of a new rounded rectangle, a quarter inch each way, in
// the units the transform maps pixels to.
void RoundRectCornerSize(const CoordTransform* toView, double* xRadius, double* yRadius);
// Shift held while drawing: lines snap to the horizontal, the diagonal or
// the vertical; other shapes become squares and circles.
IntPoint ToolConstrainPoint(int objectKind, const IntPoint* start, const IntPoint* point);

// The crosshair lines: a switch for the whole program (off at start) and,
// per map or layout window, whether the lines are shown and where.
void CrosshairSetEnabled(int on);
Flag16 CrosshairEnabled();
// Follows the mouse: erases the lines where they were, draws them at the point.
void CrosshairTrack(PwlWindow* window, const IntPoint* point);
// Draws (or, drawn again, erases) the lines through the point: across the
// whole view, the horizontal one between the end points when given.
void CrosshairDraw(PwlWindow* window, const IntPoint* point, const IntPoint* ends);
Flag16 CrosshairPosition(PwlWindow* window, IntPoint* point);
void CrosshairErase(PwlWindow* window);
// Takes the lines off every window (or puts them on the one under the mouse).
void CrosshairRefreshAll();
Flag16 WinCrosshairShown(PwlWindow* window);
void WinSetCrosshairShown(PwlWindow* window, int shown);
// The window goes: its crosshair state is forgotten.
void CrosshairForget(PwlWindow* window);
