#pragma once
// The Kestrel functions that count, identify and describe windows, map
// windows, their layers and labels, legends and 3D windows, and the map
// searches whose hits "SearchInfo" reads. The map window installs them into
// the function table at its start and takes them out at its stop.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct TableRec;
struct AppRec;

void MapFnsInstall(int on);

// One hit of a map search: the row of the layer's table and that table.
struct SearchResultItem {
    std::int32_t rowId;
    TableRec* table;
    char tableName[32];
};

// Searches the map window's layers: mode 0 round the point (x1, y1), 1 the
// rectangle (x1, y1)-(x2, y2) by centroid, 2 the ellipse inside it by
// centroid; coordinates are in the current coordinate system. The hits
// replace the result list of `app` (null: the session's own list), most
// recent first; *count gets their number. 0 after a report.
Flag16 SearchAtPosition(PwlWindow* window, const double* points, int mode, AppRec* app, std::int32_t* count);
// The n-th hit (from 0) of the list of `app`; 0 past its end.
Flag16 SearchResultAt(AppRec* app, int n, SearchResultItem* out);
int SearchResultCount(AppRec* app);
// Forgets the list of `app` (an application ending) or every list (null).
void SearchResultsFree(AppRec* app, int all);
