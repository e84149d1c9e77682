#pragma once
// What closing a map window would lose that only a workspace keeps: themes,
// labels edited one at a time and cosmetic objects, each asked about as the
// preferences say (section 4, words 50, 48 and 46).
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct MapWinRec;
struct LayerRec;
struct TableRec;
struct ThemeRec;

// Whether the map's cosmetic layer holds objects no workspace has kept since
// they changed; with a table, only when that table's layers are the last
// that keep the window (closing the table closes the window).
Flag16 CosmeticNeedsSave(TableRec* table, MapWinRec* rec);
// What the layer would lose: an unsaved theme over its table (and the
// theme's place in the layer list, from 1), edited labels not saved, and, for
// the map's last layer, the cosmetic objects. 1 when any.
Flag16 MapLayerSaveNeeds(MapWinRec* rec, LayerRec* layer, ThemeRec** theme, int* themeIndex, int* labels,
                         int* cosmetic);
// What the map window would lose, for the layers of `table` (null: every
// layer and the cosmetic objects): its kind table's saveNeeds entry.
int MapWinSaveNeeds(PwlWindow* map, TableRec* table, int themes, int labels, int cosmetic);
// The workspace being written keeps the map's cosmetic objects as they are now.
void MapWinMarkCosmeticSaved(MapWinRec* rec);
