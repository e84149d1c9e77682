/*
 * Declares walks that pass the pieces of a map object, or of one section, to a plain function
 * pointer, and routines that express an object as nodes or as a new object. A walker takes the
 * object or section, a callback, and a user pointer through which the caller can reach its own
 * state. The node builders hand arrays back through a MemHandle, and the conversions return one.
 */
#pragma once
// Walking object geometry through callbacks, and turning curves and boxes into nodes.
#include "geometry/mapobject.h"

using SegmentFn = Flag16 (*)(const IntPoint* a, const IntPoint* b, void* user);
using SmoothSegmentFn = Flag16 (*)(const IntPoint* a, const IntPoint* control, const IntPoint* b, void* user);
using NodeFn = Flag16 (*)(const IntPoint* p, void* user);
using SectionFn = Flag16 (*)(const SectionRec* section, void* user);
using PartFn = Flag16 (*)(MemHandle* part, void* user);

Flag16 ObjForEachSegment(const MapObject* o, SegmentFn fn, void* user);
Flag16 ObjForEachSmoothSegment(const MapObject* o, SmoothSegmentFn fn, void* user);
Flag16 ObjForEachNode(const MapObject* o, NodeFn fn, void* user);
// The section records handed out are those of a table locked with addresses.
Flag16 ObjForEachSection(MapObject* o, SectionFn fn, void* user);
// A section record names no object, so there is no base address here to turn a stored offset into
// a pointer; the record has to come from a table locked with addresses.
Flag16 SectionForEachNode(const SectionRec* s, NodeFn fn, void* user);
Flag16 SectionForEachSegment(const SectionRec* s, SegmentFn fn, void* user);
Flag16 ForEachObjectPart(const MapObject* o, int eachSection, PartFn fn, void* user);

constexpr std::int32_t kCurveResolutionMin = 2;
constexpr std::int32_t kCurveResolutionMax = 1048570;
Flag16 ObjSetCurveResolution(std::int32_t n);
std::int32_t ObjGetCurveResolution();

// Node arrays handed out through handles are freed with FreeHandle.
std::int32_t ObjCurveToNodes(const MapObject* o, std::int32_t resolution, MemHandle* handle,
                             IntPoint** nodes);
std::int32_t ObjShapeToNodes(MemHandle* handle, const MapObject* o, IntPoint** nodes, int forRegion,
                             std::int32_t resolution);
// The array bound in a parameter is not enforced by the language, so the caller must itself
// provide room for five points.
int ObjCornerRing(IntPoint out[5], const MapObject* o);

MemHandle ObjToPolylineOrRegion(const MapObject* o, int toRegion);
MemHandle ObjConvertWithResolution(const MapObject* o, int toRegion, std::int32_t resolution);
MemHandle ObjPolyRegionSwap(int toRegion, const MapObject* o);
MemHandle ObjFromNodes(const IntPoint* nodes, std::int32_t count, int asRegion);
MemHandle ObjFromNodesWithStyle(const IntPoint* nodes, std::int32_t count, const MapObject* styleSource,
                                int asRegion);
