#pragma once
// Raster tables in statement text: the Type "RASTER" clause of a table
// definition, made into a raster record and written, and Register Table of
// the raster kinds.
#include <string>

#include "core/types.h"

struct CoordSysRec;
struct RasterClauseRec;
struct TypeClauseWriter;

// The raster record (RasterPartRec) that a definition's Type "RASTER" or
// "WMS" clause, read by the table layer's clause reader, describes: its
// control points in the coordinate system's units and in degrees, fitted,
// and its display settings (a web map takes codes 1, 2, 3 and 8 only).
Flag16 RasterPartFromClause(const RasterClauseRec& clause, MemHandle* part);
// The same clause as a definition writes it (without the word Type).
Flag16 RasterDefinitionTypeText(const TypeClauseWriter& writer, std::string* out);
// The rest of Register Table "file" Type "RASTER"|"GRID": ControlPoints,
// CoordSys, Interactive and Into clauses.
Flag16 RasterRegisterStatement(const char* source, int kind);
// A CoordSys clause (entered on "coordsys"), with the system's default
// bounds when it gives none.
Flag16 RasterParseCoordSys(CoordSysRec* out);
