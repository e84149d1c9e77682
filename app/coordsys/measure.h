#pragma once
// Areas, perimeters and lengths of objects in a coordinate system and unit.
// Each measure takes (object, coordinate system, unit, mode, &planar); planar receives 1 when the last piece
// was measured in the plane. The point-in-object tests are in geometry/spatial.h.
#include "coordsys/sphericalarea.h"
#include "geometry/mapobject.h"
#include "geometry/spatial.h"

struct CoordSysRec;

double ObjArea(const MapObject* o, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar);
double ObjPerimeter(const MapObject* o, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar);
double ObjLineLength(const MapObject* o, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar);
double RegionArea(const MapObject* o, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar);
double RingsLength(const MapObject* o, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar);
// The section is a record of a table locked with addresses.
double RingArea(const SectionRec* s, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar);
double SectionLength(const SectionRec* s, const CoordSysRec* cs, int unit, int mode, std::int16_t* planar);
void MeasureCoordSysInit(CoordSysRec* rec);
