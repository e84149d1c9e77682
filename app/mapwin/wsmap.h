#pragma once
// The workspace statements of a map window: the Map statement over its
// layers, the Set Map blocks of the view and of every layer with its labels,
// the cosmetic objects and the clip region.
#include <cstdint>
#include <string>

#include "core/types.h"

struct PwlWindow;
struct MapWinRec;
struct LayerRec;
struct LabelEditRec;
struct CoordSysRec;

// Whether a layer is written: a listed layer whose table a workspace can
// reopen (thematic layers are rebuilt by their themes, which are not kept here).
Flag16 WsMapLayerWritten(const LayerRec* layer);
// The number a workspace gives a layer of the map (1 the top written layer), 0 when unwritten.
std::int32_t WsMapLayerNumber(const MapWinRec* rec, const LayerRec* layer);
// The map window's statements. sizeState 1 minimised, 2 maximised; a given
// preserve buffer receives the window's preserve statement (with "%s" for the
// window) instead of the Set Map block's; flags as the window texts' flags.
Flag16 WsWriteMapWindow(MapWinRec* rec, std::string* out, int sizeState, std::string* preserve, int flags);
// The cosmetic objects: the layer's coordinate system, the layer made
// editable, each object as a Create statement, and the settings put back.
Flag16 WsWriteCosmetic(std::string* out, MapWinRec* rec, int editableLayer);
// One theme's statement (its Shade, or the chart's size clause, and its
// settings), naming the layer number it shades; the theme is marked saved.
Flag16 WsWriteTheme(LayerRec* layer, int layerNumber, MapWinRec* rec, std::string* out);
// The legend clause of every written theme layer, numbered as the list is written.
Flag16 WsWriteLegendClauses(MapWinRec* rec, std::string* out);
// The labels of a layer edited one at a time, each its own Set Map statement,
// with the points in the layer's own system.
Flag16 WsWriteEditedLabels(std::string* out, LayerRec* layer, MapWinRec* rec, int layerNumber);
Flag16 WsWriteEditedLabel(const LabelEditRec& label, int layerNumber, const CoordSysRec& layerCs,
                          std::string* out);
// Marks the table of every written layer.
void WsMapMarkTables(MapWinRec* rec);
// Whether a written layer's labels allow partial segments.
Flag16 WsMapPartialSegments(const MapWinRec* rec);

// The map window's workspace writer (its kind table's workspace entry).
struct WsKindWriter;
const WsKindWriter* WsMapWriter();
