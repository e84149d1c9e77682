#pragma once
// Tracing along an object: while a polyline or region is drawn with snap
// mode on, a click on one node of an existing object and then on another
// node of the same object appends the object's nodes between the two, the
// shorter way round a ring unless the long way is asked for.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapObject;
struct CoordSysRec;
struct ObjRef;

// The snapped node of the last placed point, for the next click.
void SnapRemember(PwlWindow* window);
void SnapForget();
// The trace mode (its hot key switches it; the status bar shows it).
void TraceModeSet(int on);
std::int16_t TraceModeOn();

// The nodes from the remembered snapped node to the one snapped now, along
// the object that holds both, as a new polyline in that object's
// coordinates (the caller frees it); `ref` receives the object's layer.
// Runs when force, long way or the trace mode asks for it.
Flag16 SnapTraceBetween(PwlWindow* window, int force, int longWay, MemHandle* path, ObjRef* ref);
// The section of a polyline or region (of a collection: its region part,
// else its polyline part, given in `part`) that holds both points as nodes.
Flag16 ObjFindNodePair(const MapObject* object, const IntPoint* p1, const IntPoint* p2, int* section,
                       std::int32_t* nodeCount, std::int32_t* index1, std::int32_t* index2,
                       const MapObject** part);
// Reverses the node order of every section of a polyline or region.
Flag16 ObjReverseNodes(MapObject* object);
// Points of one coordinate system in another: copied when the two are the
// same, else through longitude/latitude.
void PointsConvertCSys(const IntPoint* source, IntPoint* destination, const CoordSysRec* from,
                       const CoordSysRec* to, std::int32_t count);
