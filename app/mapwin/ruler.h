#pragma once
// The ruler window (window kind 11): the length of the segment being measured
// and the running total of the measured path in a map or layout window.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"
#include "geometry/styles.h"

struct PwlWindow;
struct PwlEvent;

struct RulerPoint {
    RulerPoint* next;
    double x, y;
};

struct RulerRec {
    std::int16_t shown;  // first: the floating window's shown flag
    FontStyle font;
    std::uint32_t textColour;
    std::uint32_t backColour;
    DPoint cursorPoint;
    double segmentLength;
    double pathLength;
    std::int32_t valueColumn;
    RulerPoint* first;
    RulerPoint* last;
    PwlWindow* boundWindow;
    std::int32_t lineHeight;
    std::int16_t drawing;
};

// Creates the one ruler window (hidden); null on failure.
PwlWindow* RulerWindowCreate(int placement);
void RulerWindowDestroy();
PwlWindow* RulerWindow();
RulerRec* RulerRecord();
void RulerWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record);
// Registers the ruler window's table (0 takes it back).
void RulerKindInstall(int on);
void RulerWindowUpdate(PwlWindow* window, RulerRec* rec, int full);
// The two text lines as RulerWindowUpdate draws them.
void RulerLineText(const RulerRec* rec, int line, char* buffer, int size);
void RulerSetWindow(PwlWindow* window, int drawing);
void RulerAddPoint(const DPoint* point);
void RulerRemoveLastPoint(IntPoint* intPoint);
int RulerSegmentCount();
void RulerWindowRedraw(PwlWindow* window);
void RulerClear();
// code 1: the window became active; 0: it is closing.
void RulerWindowNotify(PwlWindow* window, int code);
// The segment from the last fixed point to the cursor point, in the bound map.
void RulerSetCursorPoint(const DPoint* point);
