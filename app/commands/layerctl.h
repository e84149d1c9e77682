#pragma once
// Layer Control: the dialog edits a working copy of a map's layers, and OK
// turns the difference between the copy and the map into statements, so the
// change is recorded and replayable like any typed statement.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct LayerRec;
struct LayerList;
struct MapWinRec;
struct PwlWindow;

// The statements that make the map's layers what the working list holds
// (element 0 the cosmetic copy, then the layer copies in their new order,
// each with its controlPosition and sourceLayer), in the order they run:
// nothing at all when nothing differs; otherwise a redraw-off statement
// first and redraw-on last, so the map is drawn once. The positions of the
// working list are brought up to date as the statements would move them.
std::vector<std::string> LayerControlStatements(LayerList* working, const LayerRec* mapCosmetic,
                                                const LayerList* mapLayers, const MapWinRec* map);
// Runs those statements (recorded and echoed); the working list stays the caller's.
void LayerControlApply(LayerList* working, const LayerRec* mapCosmetic, const LayerList* mapLayers,
                       const MapWinRec* map);

// Copies of every layer of `mapLayers` added to `working`, each numbered by
// its index in the map's list; 0 with `working` emptied when a copy failed.
Flag16 LayerListCopyNumbered(const LayerList* mapLayers, LayerList* working);
// Copies of the map's layers, numbered by their index, under a copy of the
// cosmetic layer; 0 after a report (nothing is left allocated then).
Flag16 LayerControlWorkingList(const MapWinRec* map, LayerList* working);

// Puts an added layer at its default place: above the first listed layer
// whose class (1 points, 2 lines, 3 regions, 5 grids, 6 images) is not
// lower than its own; gives its index.
void LayerListInsertByClass(LayerList* list, LayerRec* layer, int* index);

// Map > Layer Control for a map window.
Flag16 LayerControlCmd(PwlWindow* window, MapWinRec* map);
// The command of the menus: the front map window's Layer Control.
Flag16 LayerControlCommand(std::int32_t command);
