/*
 * Declares the functions that bring an object's derived values back in line with its nodes. The
 * converters in objwalk.cpp insert all nodes first and then call ObjRecalc or ObjRecalcKeepGroups,
 * passing 0 for forceLabelSearch when a label point has already been copied in.
 */
#pragma once
// Derived data of objects: bounds, section order, hole nesting and label points.
#include "geometry/mapobject.h"

Flag16 ObjRecalc(MapObject* o, int forceLabelSearch);
Flag16 ObjRecalcKeepGroups(MapObject* o, int forceLabelSearch);
Flag16 ObjRecalcWith(MapObject* o, int keepGroups, int forceLabelSearch);
Flag16 ObjUpdateBounds(MapObject* o);
Flag16 ObjSortSectionsBySize(MapObject* o, int keepGroups);
Flag16 ObjNestRegionHoles(MapObject* o);
Flag16 ObjCentroidIntoRegion(MapObject* o);
Flag16 ObjPolylineMidPoint(MapObject* o);
Flag16 ObjMultipointLabelPoint(MapObject* o);
Flag16 ObjSetCentroid(MapObject* o, const IntPoint* p, int checkInside);
Flag16 ObjGetCentroid(const MapObject* o, IntPoint* out);
Flag16 ObjGetAnchorPoint(const MapObject* o, IntPoint* out);
Flag16 ObjCentroidWithin(const MapObject* first, const MapObject* second);
Flag16 ObjMiddleSegment(const MapObject* o, IntPoint segment[2]);
Flag16 ObjLabelAnchor(const MapObject* o, IntPoint* point, IntPoint segment[2]);
