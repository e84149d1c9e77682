#pragma once
// Raster tables in statement text: the Type "RASTER" clause of a table
// definition, read and written, and Register Table of the raster kinds.
#include <string>

#include "core/types.h"

struct TableDefinitionContext;
struct TypeClauseWriter;

// The rest of Type "RASTER": control points "(x, y) (column, row) Label
// "name"", then CoordSys, Units and RasterStyle settings in any order; the
// raster record goes into the context.
// With wms: the rest of Type "WMS": CoordSys, then Charset and RasterStyle
// settings (codes 1, 2, 3 and 8).
Flag16 RasterTypeClause(TableDefinitionContext* context, int wms);
// The same clause as a definition writes it (without the word Type).
Flag16 RasterDefinitionTypeText(const TypeClauseWriter& writer, std::string* out);
// The rest of Register Table "file" Type "RASTER"|"GRID": ControlPoints,
// CoordSys, Interactive and Into clauses.
Flag16 RasterRegisterStatement(const char* source, int kind);
