#pragma once
// Small helpers other subsystems call: where two segments meet, and the
// packed 16-bit offsets of the map file.
#include <cstdint>

#include "core/namescore.h"
#include "core/types.h"

struct IntPoint;
struct IntRect;

// Whether segment p1-p2 meets segment q1-q2, and where (collinear overlaps
// meet at the first end that lies within the other segment).
Flag16 QuadEdgeOrder(const IntPoint* p1, const IntPoint* p2, const IntPoint* q1, const IntPoint* q2,
                     IntPoint* point);

// A packed point: low 16 bits the signed x offset, high 16 bits the y offset.
void PackedPointOffset(const uint32_t* packed, IntPoint* point, const IntPoint* origin);
void PackPointRelative(const IntPoint* point, uint32_t* packed, const IntPoint* origin);
void PackedRectOffset(const uint32_t packed[2], IntRect* rect, const IntPoint* origin);
void PackRectRelative(const IntRect* rect, uint32_t packed[2], const IntPoint* origin);

struct MapObject;
// Whether some segment of object A crosses some segment of object B; the
// first crossing found goes to `point`.
Flag16 WinEdgeWalk(const MapObject* a, const MapObject* b, IntPoint* point);

// Do-nothing callbacks.
void* ReturnSelf(void* object);
std::int32_t ReturnZeroCallback();
