#pragma once
// The drawing tools: symbol, line, arc, rectangle, rounded rectangle,
// ellipse and layout frame are dragged from the press to the release;
// polylines and polygons take a node per click and end with a double click
// (a polygon also with a click on its first node). Each new object takes the
// current styles and becomes a new row of the window's editable layer. The
// same two entries serve the tools of programs, which hand the drawn shape
// to the program instead.
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;
struct MapObject;
struct CoordTransform;

enum : int {
    kToolIdPolyline = 2,
    kToolIdPolygon = 3,
    kToolIdLine = 4,
    kToolIdEllipse = 5,
    kToolIdRectangle = 6,
    kToolIdArc = 7,
    kToolIdRoundRect = 8,
    kToolIdFrame = 13,
    kToolIdSymbol = 20,
};

// How one entry behaves: the object kind it draws (its rubber band and its
// shape) and, for a program's tool, the draw mode (30 to 36) and whether
// Shift and Ctrl shape the drawing.
struct DrawEntryRules {
    int objectKind;
    int drawMode;   // 0: a drawing tool of the editable layer
    int modifiers;  // program tools only
};

// The object kind a drawing tool makes (0 for other tools).
int DrawToolObjectKind(int tool);

// The two handlers of the drawing tools (object kinds 1, 2, 3, 7, 8, 9, 10;
// 4 and 5).
Flag16 TwoPointToolEvent(PwlWindow* window, PwlEvent* event, int objectKind);
Flag16 PolyToolEvent(PwlWindow* window, PwlEvent* event, int objectKind);
// The entries behind them, which the programs' tools share.
Flag16 TwoPointEntryEvent(PwlWindow* window, PwlEvent* event, const DrawEntryRules& rules);
Flag16 PolyEntryEvent(PwlWindow* window, PwlEvent* event, const DrawEntryRules& rules);

// Fills a new object of the kind from two points of the target's coordinates
// with the current styles (kinds 4 and 5 take only the styles: their nodes
// are the caller's).
Flag16 ToolBuildObject(PwlWindow* window, MapObject* object, int kind, const IntPoint* p1, const IntPoint* p2,
                       const CoordTransform* transform);

// The window a two-point drag runs in, or null.
PwlWindow* TwoPointDrawWindow();
// Whether an entry of the tools runs on the window.
Flag16 DrawToolsInProgressOn(PwlWindow* window);
// Ends the entry on the window (null: any) as the abort event does.
void DrawToolsAbort(PwlWindow* window);
// The rubber bands off the window while it is drawn over, and back after.
void DrawToolsFeedbackHide(PwlWindow* window);
void DrawToolsFeedbackShow(PwlWindow* window);
