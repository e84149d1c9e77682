#pragma once
// What the map function handlers share: map and layer arguments, and
// coordinates as the current session settings want them.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"
#include "mapwin/mapfnswin.h"

struct FnCall;
struct MapWinRec;
struct LayerRec;

// The map window of argument k: registered (590) and a map (313), both
// reported with the id, or with the argument number when `byArgNumber`.
Flag16 MapFnsMapArg(const FnCall& call, int k, PwlWindow** window, MapWinRec** rec, bool byArgNumber = false);
// A layer of the map by its number (0 the cosmetic layer); 644 otherwise.
Flag16 MapFnsLayerArg(const FnCall& call, int k, MapWinRec* rec, LayerRec** layer);

// Points in the map's coordinates to the current coordinate system and back.
void MapFnsMapToCurrent(const MapWinRec* rec, DPoint* points, int count);
void MapFnsCurrentToMap(const MapWinRec* rec, DPoint* points, int count);
// The session coordinate-system index of a layer's table (the current one when it cannot be kept).
std::uint8_t MapFnsLayerCsysIndex(const LayerRec* layer);
