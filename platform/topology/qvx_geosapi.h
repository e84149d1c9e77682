#pragma once
// The GEOS functions the client library calls, reached through a table that
// the program's own library OVGEOS780 gives on the first call (so a run that
// never asks for topology never loads GEOS). A call is written
// QVX_GEOS(GEOSArea_r)(handle, geometry, &area).
#include <geos_c.h>

#define QVX_GEOS_FUNCTIONS(X)         \
    X(GEOSArea_r)                     \
    X(GEOSBoundary_r)                 \
    X(GEOSBuffer_r)                   \
    X(GEOSContains_r)                 \
    X(GEOSContext_setErrorHandler_r)  \
    X(GEOSContext_setNoticeHandler_r) \
    X(GEOSConvexHull_r)               \
    X(GEOSCoordSeq_create_r)          \
    X(GEOSCoordSeq_getSize_r)         \
    X(GEOSCoordSeq_getXY_r)           \
    X(GEOSCoordSeq_setXY_r)           \
    X(GEOSDifference_r)               \
    X(GEOSFree_r)                     \
    X(GEOSGeomGetEndPoint_r)          \
    X(GEOSGeomGetStartPoint_r)        \
    X(GEOSGeomGetX_r)                 \
    X(GEOSGeomGetY_r)                 \
    X(GEOSGeomTypeId_r)               \
    X(GEOSGeom_clone_r)               \
    X(GEOSGeom_createCollection_r)    \
    X(GEOSGeom_createLineString_r)    \
    X(GEOSGeom_createLinearRing_r)    \
    X(GEOSGeom_createPointFromXY_r)   \
    X(GEOSGeom_createPolygon_r)       \
    X(GEOSGeom_destroy_r)             \
    X(GEOSGeom_extractUniquePoints_r) \
    X(GEOSGeom_getCoordSeq_r)         \
    X(GEOSGeom_getDimensions_r)       \
    X(GEOSGeom_transformXY_r)         \
    X(GEOSGetExteriorRing_r)          \
    X(GEOSGetGeometryN_r)             \
    X(GEOSGetInteriorRingN_r)         \
    X(GEOSGetNumGeometries_r)         \
    X(GEOSGetNumInteriorRings_r)      \
    X(GEOSIntersection_r)             \
    X(GEOSIntersects_r)               \
    X(GEOSLineMerge_r)                \
    X(GEOSMakeValid_r)                \
    X(GEOSNormalize_r)                \
    X(GEOSPointOnSurface_r)           \
    X(GEOSPolygonize_r)               \
    X(GEOSPrepare_r)                  \
    X(GEOSPreparedContains_r)         \
    X(GEOSPreparedGeom_destroy_r)     \
    X(GEOSSnap_r)                     \
    X(GEOSTopologyPreserveSimplify_r) \
    X(GEOSUnaryUnion_r)               \
    X(GEOSWKBReader_create_r)         \
    X(GEOSWKBReader_destroy_r)        \
    X(GEOSWKBReader_read_r)           \
    X(GEOSWKBWriter_create_r)         \
    X(GEOSWKBWriter_destroy_r)        \
    X(GEOSWKBWriter_setByteOrder_r)   \
    X(GEOSWKBWriter_write_r)          \
    X(GEOSWKTReader_create_r)         \
    X(GEOSWKTReader_destroy_r)        \
    X(GEOSWKTReader_read_r)           \
    X(GEOSWKTWriter_create_r)         \
    X(GEOSWKTWriter_destroy_r)        \
    X(GEOSWKTWriter_setTrim_r)        \
    X(GEOSWKTWriter_write_r)          \
    X(GEOS_finish_r)                  \
    X(GEOS_init_r)                    \
    X(GEOSisEmpty_r)                  \
    X(GEOSisValid_r)

struct QvxGeosTable {
#define QVX_GEOS_SLOT(f) decltype(&::f) f;
    QVX_GEOS_FUNCTIONS(QVX_GEOS_SLOT)
#undef QVX_GEOS_SLOT
};

// The table of the library; when it cannot be opened (said once on standard
// error), every call answers as GEOS does when it fails (null, 0).
const QvxGeosTable& QvxGeosApi();
#define QVX_GEOS(f) (QvxGeosApi().f)

// The library's file, in the program's library folder, and its entry.
inline constexpr const char* kQvxGeosLibrary = "libOVGEOS780.so";
extern "C" const QvxGeosTable* OvGeosTable();
