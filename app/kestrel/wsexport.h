#pragma once
// The Export statement of a table, built from the options the user chose and
// run like every other user action.
#include <string>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"

struct TableRec;

struct ExportOptions {
    std::int16_t asciiOn;        // set: the ASCII clause with its decimal places; clear: Binary
    std::int32_t decimalPlaces;  // of the ASCII clause
    std::int16_t preserveData;   // keep the attribute data
    std::int16_t preserveRegions;
    std::int32_t version;
    std::int16_t ok;        // the dialog's OK
    DRect bounds;           // the table's map bounds in its coordinate system
    DRect target;           // where the transform puts them (a copy at start)
    CoordSysRec* coordSys;  // a copy of the table's coordinate system (freed once the statement is built)
    std::int16_t transform;
};

// Clears the record and fills the defaults from the table: 0 after message
// 311 (no such table) or 380 (no map objects, not a base table, no rows).
Flag16 ExportDefaults(const char* table, ExportOptions* options);
// The statement text; the coordinate-system copy is freed here.
Flag16 ExportStatementText(const char* table, const char* path, ExportOptions* options, std::string* out);
Flag16 ExportStatementTextSimple(const char* table, const char* path, std::string* out);
// Builds the statement and runs it with errors shown.
Flag16 BuildExportStatement(const char* table, const char* path, ExportOptions* options);
Flag16 BuildExportStatementSimple(const char* table, const char* path);
// Frees the coordinate-system copy of the options.
void ExportOptionsFree(ExportOptions* options);
