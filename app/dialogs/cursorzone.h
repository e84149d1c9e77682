#pragma once
// Cursor zones: a window's list of rectangles, each with its own mouse
// cursor, kept smallest first so that a zone nested in a larger one wins.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "core/wincoords.h"

struct PwlWindow;

struct CursorZone {
    std::int16_t zone;
    std::int16_t cursor;
    PwlRect rect;
    std::int32_t alternative;
};
using CursorZoneList = std::vector<CursorZone>;
// Smaller zones first (by the smaller of width and height).
Flag16 CursorZoneAdd(CursorZoneList* list, std::int16_t zone, std::int16_t cursor, std::int32_t alternative,
                     const PwlRect& rect);
int CursorZoneCompare(const CursorZone& a, const CursorZone& b);
// The first zone holding the point whose id is not 0; 0 when none.
std::int16_t CursorZoneHit(const CursorZoneList* list, std::int16_t h, std::int16_t v,
                           const CursorZone** zone);
Flag16 CursorZoneFind(const CursorZoneList* list, std::int16_t zone, const CursorZone** out);
// The cursor a point gives: the zone's (or its alternative), else the default.
std::int32_t CursorZoneCursorAt(const CursorZoneList* list, std::int16_t h, std::int16_t v,
                                std::int32_t defaultCursor, int alternative);
// Sets that cursor on the window.
void CursorZoneApply(const CursorZoneList* list, PwlWindow* window, PwlPoint point,
                     std::int32_t defaultCursor, int alternative);
