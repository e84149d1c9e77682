#pragma once
// Create Points: every row of a table gets a point at the position held in
// two of its columns, each multiplied by a factor and read in a chosen
// coordinate system. The points are pending edits of the table.
#include <cstdint>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/styles.h"

struct TableRec;
struct MapObject;

struct CreatePointsSettings {
    TableRec* table = nullptr;
    std::int32_t xColumn = 0, yColumn = 1;
    double xFactor = 1.0, yFactor = 1.0;
    SymbolStyle symbol{};
    std::int32_t created = 0, skipped = 0;
    CoordSysRec coordSys{};
    std::uint16_t replaceObjects = 0;
};

// Object writing on a table for a run that gives its rows points: a table
// without objects is made mappable in the coordinate system given (Create
// Map For), and the table is taken for the run; 0 after a report.
Flag16 TableBeginPointRun(TableRec* table, const CoordSysRec* coordsys);
// Writing begins on the settings' table (in the chosen coordinate system
// when it has no objects yet) and ends with the run.
Flag16 CreatePointsBeginWrite(CreatePointsSettings* settings);
void CreatePointsEndWrite(CreatePointsSettings* settings);
// Whether the table has at least two numeric columns.
Flag16 CreatePointsHasNumericColumns(const TableRec* table);
// Stores a point as the object of a row, in place of the object the row had;
// 0 when the table refused it.
Flag16 CreatePointsStore(CreatePointsSettings* settings, MapObject* point, std::int32_t row);
// The whole run under the progress dialog; 0 when it could not start or a
// store failed (the rows done keep their points).
Flag16 CreatePointsRun(CreatePointsSettings* settings);
