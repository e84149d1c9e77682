#pragma once
// The program's drawing primitives over the window layer. Each takes the
// target window first and 16-bit window coordinates, sets its own pen (the
// pen's width is a width code, turned into device pixels here), draws, and
// puts the window's pen and brush back; DrawArrow alone leaves its head pen
// and brush set. No single window-layer call receives more than 599 points
// for a line or outline, or more than 8,191 for a filled polygon (299 while an
// output device is active); larger fills are cut into quadrants of the clip
// rectangle. Shapes are built in a point buffer of the window drawn on, which
// also keeps the primitive's pens, its fill limit and its pattern phase.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"
#include "geometry/styles.h"

// The point-count limits of one window-layer call.
constexpr std::int32_t kDrawFillLimitScreen = 8191;
constexpr std::int32_t kDrawFillLimitOutput = 299;
constexpr std::int32_t kDrawPolyLimit = 599;
constexpr std::int32_t kDrawPointBufferSize = 8191;

void DrawMoveTo(DrawSurface* w, PwlPoint p);
void DrawLineTo(DrawSurface* w, PwlPoint p);
void DrawOpenPolyline(DrawSurface* w, const PwlPoint* points, std::int32_t count);
// A smoothed open line through the points (always through the pattern drawer).
void DrawCurve(DrawSurface* w, const PwlPoint* points, std::int32_t count);
// Filled with outline; the outline is closed only when the caller repeats the first point.
void DrawPolygon(DrawSurface* w, const PwlPoint* points, std::int32_t count);
void DrawRectangle(DrawSurface* w, const PwlRect* rect);
void DrawOval(DrawSurface* w, const PwlRect* rect);
// The elliptic arc of the rectangle's ellipse, counter-clockwise from the
// direction of the start point to the direction of the end point.
void DrawArc(DrawSurface* w, const PwlRect* rect, int startH, int startV, int endH, int endV);
void DrawRoundedRect(DrawSurface* w, const PwlRect* rect, int cornerWidth, int cornerHeight);
// A line from the current position with arrow heads.
void DrawArrow(DrawSurface* w, PwlPoint end, int startHead, int endHead);
// Lifts w's fill limit until DrawStateRestore (while a path is being built).
void DrawStateSave(DrawSurface* w);
void DrawStateRestore(DrawSurface* w);

struct DrawSurfaceInfo;
// The device extent of a pen including its pattern's decoration, on the
// device of the window, or on a device.
std::int32_t PenDeviceWidth(DrawSurface* w, const PenStyle* pen);
std::int32_t PenDeviceWidthOn(const DrawSurfaceInfo& device, const PenStyle* pen);

// Pens and brushes of the window's draw context from the program's style blocks.
struct DrawBrushRec {
    std::uint32_t pattern;
    std::uint32_t fore;
    std::uint32_t back;
    std::uint8_t mode;  // nonzero: the pattern's background is left unpainted
};
DrawBrushRec DrawBrushRecOf(const BrushStyle* brush);
void DrawSetPen(DrawSurface* w, const PenStyle* pen);
void DrawSetPenValues(DrawSurface* w, std::int32_t width, std::int32_t pattern, std::uint32_t colour);
void DrawSetBrush(DrawSurface* w, const BrushStyle* brush);
// The brush, its background colour and the background mode (read back by GetLayerAttr105).
void DrawSetBrushRecord(DrawSurface* w, const DrawBrushRec* brush);
std::int32_t GetLayerAttr105();
// The hollow pen {0, 1, 0, 0}: fills without an outline.
void DrawSetHollowPen(DrawSurface* w);

// The pen position DrawMoveTo left on w.
PwlPoint DrawCurrentPoint(DrawSurface* w);
// The limit of one fill call on w's device.
std::int32_t DrawFillLimit(DrawSurface* w);

// ---- patterned pen lines ----
// Loads the pen pattern table from the file (the little-endian layout of the
// pattern file); without one, three patterns and a built-in solid record.
// Always 1: a missing or damaged file only leaves the built-in record.
Flag16 PenPatternsLoad();
Flag16 PenPatternsLoadFile(const char* path);
void PenPatternsFree();
std::int32_t PenPatternCount();
std::int32_t PenPatternInfo(std::uint32_t pattern);
Flag16 PenPatternIsScalable(std::uint32_t pattern);
// Only sub-line `pass` of an interleaved pattern is drawn on w (-1: all).
void PenPatternSetPhase(DrawSurface* w, std::int32_t pass);
// Draws a window-point line in the current pen's pattern (the pen the
// primitive saved: width code, pattern, colour).
void PatternLineDraw(DrawSurface* w, const PenStyle* pen, const PwlPoint* points, std::int32_t count,
                     int curve, double minimumSegment);
// The pattern record of a pattern number: width code and flag byte (0 when none).
Flag16 PenPatternRecord(std::uint32_t pattern, std::int32_t* widthCode, std::int32_t* flags);
