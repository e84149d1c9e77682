#pragma once
// The Kestrel functions that count, identify and describe windows, map
// windows, their layers and labels, legends and 3D windows, and the map
// searches whose hits "SearchInfo" reads. The map window installs them into
// the function table at its start and takes them out at its stop.
#include <cstdint>
#include <vector>

#include "core/types.h"

struct PwlWindow;
struct TableRec;
struct AppRec;
struct LayerRec;
struct MapContent;
struct MapLabelState;
struct MapWinRec;

void MapFnsInstall(int on);

// One hit of a map search: the row of the layer's table and that table.
struct SearchResultItem {
    std::int32_t rowId;
    TableRec* table;
    char tableName[32];
};

// One object found by MapWinSearchPixels: its layer, the table the search
// read it from and its row there.
struct MapPixelHit {
    LayerRec* layer;
    TableRec* table;
    std::int32_t row;
};
// The objects of the window's searchable layers, in search order, in the
// map's pixel coordinates: mode 0 under the point (x1, y1), a closed object
// holding it or one whose outline comes within `tolerancePixels`; 1 with the
// centroid in the rectangle, 2 in the ellipse inside it. `seamless` also
// searches the sheets of seamless tables.
Flag16 MapWinSearchPixels(MapWinRec* rec, int mode, double x1, double y1, double x2, double y2,
                          double tolerancePixels, int seamless, std::vector<MapPixelHit>* hits);
// The same over a content and the labels placed on it (null: none), in the
// pixels of the viewport its view was last set for.
Flag16 MapContentSearchPixels(const MapContent* map, MapLabelState* labels, int mode, double x1, double y1,
                              double x2, double y2, double tolerancePixels, int seamless,
                              std::vector<MapPixelHit>* hits);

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
