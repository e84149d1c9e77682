#pragma once
// The drawing recorder: while a map window's recording switch is on, what a
// redraw would draw of its vector layers is written into one file instead
// (header with the view, then per layer its description, distinct styles,
// objects with integer coordinates and the distinct names of their rows).
// Numbers in the file are big-endian.
//
// The request lives in the map record's `recording` part: fileName the
// output file, counter the switch (nonzero on), handle the mode (1: a
// longitude/latitude system of a million units a degree), flag the 8-bit and
// last the 32-bit value copied into the header. The recorder clears the
// switch when it ends.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct MapWinRec;
struct LayerRec;
struct MapObject;

// Record types of the file.
enum : std::uint8_t {
    kRecEnd = 0,
    kRecHeader = 1,
    kRecLayer = 2,
    kRecStyle = 3,
    kRecObject = 4,
    kRecName = 5,
};
constexpr int kRecMaxStyles = 255;

Flag16 MapRecIsOn(MapWinRec* map);
Flag16 MapRecBegin(MapWinRec* map);
Flag16 MapRecLayerWanted(const LayerRec* layer);
Flag16 MapRecLayerBegin(MapWinRec* map, LayerRec* layer);
Flag16 MapRecLayerTable(MapWinRec* map, LayerRec* layer);
Flag16 MapRecObject(MapWinRec* map, const MapObject* object);
Flag16 MapRecLayerEnd(MapWinRec* map);
Flag16 MapRecEnd(MapWinRec* map);
// Whether a step of the recording under way failed.
Flag16 MapRecFailed(MapWinRec* map);

// Sets up a request on a map record.
void MapRecRequest(MapWinRec* map, const char* path, int mode, std::uint8_t valueA, std::int32_t valueB);
// A whole recording of the map as a redraw passes it: every wanted layer that
// is visible at the zoom, bottom-up, with the objects in the view.
Flag16 MapRecRecordMap(MapWinRec* map);
