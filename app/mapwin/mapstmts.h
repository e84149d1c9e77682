#pragma once
// The statements that change map windows: Set Map (view, units, clipping,
// layer order, redraw), its Layer clause, Set Map3D / Set PrismMap, and Add
// Map / Remove Map. Each reads all its clauses into working values first and
// changes the window only when every clause was accepted.
#include <cstdint>

#include "core/types.h"
#include "mapwin/labeledit.h"

struct PwlWindow;
struct MapWinRec;
struct LayerRec;
struct MapLabelState;
struct TableRec;

// Installs (1) or removes (0) the statement handlers and the layer questions
// of the Window clause; called by the map window's start and stop.
void MapStmtsInstall(int on);

// Handlers, entered with the word that chose them current ("map" of Set Map
// and Add Map, "map3d"/"prismmap", "remove").
Flag16 SetMapStmt();
Flag16 SetMap3DStmt();
Flag16 AddMapStatement();
Flag16 RemoveMapStatement();
// One Layer clause of Set Map, entered on "layer", read and applied at once.
Flag16 SetMapLayerClause(std::int32_t window);

// One Label clause of a Set Map Layer statement.
struct LabelChange {
    LabelEditRec settings;
    LabelChange* next;
};
struct LabelChangeList {
    LabelChange* first;
    LabelChange* last;
};
// A zero-filled change appended to the list; its settings in *settings.
Flag16 LabelChangeNew(LabelChangeList* list, LabelEditRec** settings);
void LabelChangeListFree(LabelChangeList* list);
// Reads the clauses after "Label" (and after "Object <row> [Table <name>]"
// when objectsAllowed and the word is there) for a layer of a map window.
Flag16 ParseLabelClause(TableRec* tableRef, LabelEditRec* change, MapWinRec* map, LayerRec* layer,
                        int objectsAllowed, int layerWide);
// Copies the working layer's settings into the layer, then applies the label
// changes in order; *changed is raised when any took effect. Frees the list.
Flag16 LabelChangesApply(MapLabelState* m, LayerRec* workLayer, LayerRec* layer, LabelChangeList* list,
                         std::int16_t* changed);
// "Position" words: vertical 1 above, 2 below; horizontal 1 left, 2 right; 3 centre.
Flag16 ParsePositionWords(std::int16_t* horizontal, std::int16_t* vertical);

// The first layer whose earth system has a datum: its 72 datum bytes into out.
Flag16 MapWinLayersCoordSysCheck(const MapWinRec* map, unsigned char out[72]);
