#pragma once
// The automatic Geocode run: every row of the geocode table is matched and
// given a point (a pending edit of the table), and its result code is
// written into the result column when one is chosen.
#include <cstdint>

#include "core/types.h"

struct GeocodeOptions;
struct MapObject;

// Runs over the whole table under the progress dialog and shows the summary
// box; 0 when the run could not start (after a report) or was stopped.
Flag16 GeocodeRunAutomatic(GeocodeOptions* options);
// The start and end of a run that another loop drives (the match dialog):
// the tables are taken, the counts cleared; the end shows the summary box
// and gives 1 when the run reached the last row.
Flag16 GeocodeRunBegin(GeocodeOptions* options);
Flag16 GeocodeRunEnd(GeocodeOptions* options);
// One row (the current row again with retry); 1 when the row is done with.
Flag16 GeocodeNextRow(GeocodeOptions* options, int retry);
// Object writing on the geocode table for a run: a table without objects
// gets a map part in the search table's coordinate system, and the table is
// taken for the run; 0 after a report.
Flag16 GeocodeBeginWrite(GeocodeOptions* options);
void GeocodeEndWrite(GeocodeOptions* options);
// Stores a point as the object of a geocode row (a pending edit of the table).
Flag16 GeocodeStoreObject(GeocodeOptions* options, MapObject* object, std::int32_t row);
// The counts line: matched, not matched and skipped.
void GeocodeProgressLine(const GeocodeOptions* options, char* buffer, int size);
