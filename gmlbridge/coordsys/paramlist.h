#pragma once
// The numeric parameter list of a coordinate system (the compact form the
// EPSG and SRID tables hold and srsName texts carry after
// "orvane:coordsys "), its text forms, and the parsing of OGC srsName texts.
#include <cstdint>

#include "gmlbridge/coordsys/gmlcoordsys.h"

// The most values a list is read from.
constexpr int kCoordSysListMaxValues = 30;

// Where a parse stands in its values.
struct CoordSysNumericCursor {
    int next = 0;
};

// The next value; the parse ends as a failure (thrown inside the parser,
// caught by CoordSysParseNumericList) when none is left.
double CoordSysNumericListNext(CoordSysNumericCursor* cursor, const double* values, int count);
// The nine values of a custom datum (ellipsoid, three shifts, three
// rotations, scale, prime meridian) into the block's datum; error 301 when
// the ellipsoid is not one of the table's.
bool CoordSysParseCustomDatum(CoordSysNumericCursor* cursor, const double* values, int count,
                              CoordSysParamBlock* block);
// The values of one list into a projection type, a block and optional
// bounds; errors 301 to 304 go to the library's error list. The three last
// outputs may be null and keep their values on failure.
bool CoordSysParseNumericList(const double* values, int count, std::int32_t* type, CoordSysParamBlock* block,
                              DRect* bounds, bool* hasBounds, int* consumed);

// A list text ("8,104,7,-177,0,0.9996,500000,0"): the new system, owned by
// the caller, or null; nothing is reported beyond the parser's errors.
// With bounds: the list's, or the type's default bounds.
CoordSys* CoordSysFromNumericList(const char* text, bool withBounds);
// "coordsys" (any case) and a list.
CoordSys* CoordSysFromClauseText(const char* text, bool withBounds);
// An srsName from a server or a document: "EPSG:n", "SRID:n",
// "urn:ogc:def:crs:EPSG::n" (a version may stand between the last two
// colons), "http://www.opengis.net/gml/srs/epsg.xml#n" and the system's own
// "orvane:coordsys " with a list. Anything else, a code below 1 or a code
// no table holds gives null (nothing is reported). The codes are resolved
// through the shared registry, of which the caller holds a reference.
CoordSys* ParseSrsName(const char* srsName, bool withBounds);
