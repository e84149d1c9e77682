#pragma once
// The commands of the map window and the state of its menus and tools.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct MapContent;
struct MapWinRec;

// Tool commands the map decides on.
enum : int {
    kToolCmdFirst = 1702,
    kToolCmdLast = 1737,
    kToolCmdSelect = 1701,
    kToolReshape = 23,
};

// For a map showing the selection in a layer: the kind of the selection's
// objects (what Copy and the object commands look at) and, in editable, the
// layer's editable flag; 0 for any other window.
int16_t MapWinSelectionScan(MapWinRec* rec, int* editable);
Flag16 MapWinUpdateMenus(MapWinRec* rec);
void MapWinUpdateToolStates(MapWinRec* rec, int vectorEditable);
Flag16 ToolAllowedInMap(MapWinRec* rec, int tool);
// 0 when the map handled the command, 1 to hand it on.
Flag16 MapWinCommand(std::int32_t command, MapWinRec* rec);
// Query > Select All: every row of the map's top selectable layer.
Flag16 MapWinSelectAll(MapWinRec* rec);
// The map has an editable layer whose table is not a raster table.
Flag16 MapWinHasVectorEditLayer(const MapWinRec* rec);

struct LayerRec;
struct TableRec;

// The table that takes a map window's new objects (its editable layer's), or null.
TableRec* WinEditableTable(const MapContent* map);
// The Set Target commands, run as statements so that they are recorded. The
// target is set only from a map that has an editable layer to take what the
// object commands make of it; 0 when nothing ran or the statement failed.
Flag16 EchoSetTargetOn(const MapContent* map);
Flag16 EchoSetTargetOff();

// Asks, then drops the cosmetic objects that were not saved; 1 when dropped.
Flag16 MapWinDiscardCosmetic(MapWinRec* rec);
// Copies every object of the layer into new rows of the table, in its
// coordinate system; then the layer's table forgets its pending objects.
Flag16 LayerCopyObjectsToTable(TableRec* table, LayerRec* layer);
// The cosmetic objects saved into a table (command 809 after its dialog).
Flag16 MapWinSaveCosmeticTo(MapWinRec* rec, TableRec* table);
// Save Cosmetic Objects: the dialog chooses the table, the objects go into it.
Flag16 MapWinSaveCosmetic(MapWinRec* rec);
// The dialog that chooses the table (empty: cancelled).
using MapCosmeticSaveDialogFn = TableRec* (*)(MapWinRec* rec, int* made);
// A new table at `path` for the cosmetic objects, mappable in the map's
// coordinate system; null when a statement failed (reported).
TableRec* MapWinNewTableForCosmetic(MapWinRec* rec, const char* path);
void MapWinSetCosmeticSaveDialog(MapCosmeticSaveDialogFn run);
