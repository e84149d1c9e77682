#pragma once
// The automatic Geocode run: every row of the geocode table is matched and
// given a point (a pending edit of the table), and its result code is
// written into the result column when one is chosen.
#include "core/types.h"

struct GeocodeOptions;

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
// The counts line: matched, not matched and skipped.
void GeocodeProgressLine(const GeocodeOptions* options, char* buffer, int size);
