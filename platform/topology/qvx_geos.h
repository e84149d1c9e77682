#pragma once
// Inside the client library: geometry records to and from GEOS.
#include "platform/topology/qvx.h"
#include "platform/topology/qvx_geosapi.h"

GEOSContextHandle_t QvxGeos();
// A GEOS geometry of all items of g (a collection when there are several), or null.
GEOSGeometry* QvxToGeos(const JqGeometry* g);
// Appends the parts of a GEOS geometry to g as items; 0 when no memory.
int QvxFromGeos(const GEOSGeometry* geom, JqGeometry* g);
