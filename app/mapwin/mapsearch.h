#pragma once
// The objects of a map window under a point or in a rectangle, layer by layer
// in a fixed order, handed out one by one; the layers that take part, the
// layer the editing tools work on, the display name of a layer and the extent
// of a table.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapWinRec;
struct LayerRec;
struct TableRec;
struct MapObject;
struct SearchCursor;
struct CoordSysRec;

// Where a search hit lies: its layer (null for a label) and table.
struct MapSearchHit {
    LayerRec* layer;
    TableRec* table;
};

// Search positions besides the layer indexes (0 = top).
enum : int { kSearchPosCosmetic = -1, kSearchPosLabels = -2 };

// One object of the search into `object` (1), or 0 at the end. rect is in the
// coordinates of rectSys (null: the map's own system, whose integers are
// window pixels). The position is kept between calls and shared by every
// caller; each sequence starts with restart. Without `object` the position
// only moves on by one.
Flag16 MapWinSearchAt(SearchCursor* cursor, SearchCursor* sheetCursor, MapObject* object, MapSearchHit* out,
                      MapWinRec* map, const IntRect* rect, const CoordSysRec* rectSys, LayerRec* onlyLayer,
                      int withCosmetic, int topDown, int restart, int mode);
// The same over a content and the labels placed on it (a map window's, or
// none: a content that no window shows).
struct MapContent;
struct MapLabelState;
Flag16 MapContentSearchAt(SearchCursor* cursor, SearchCursor* sheetCursor, MapObject* object,
                          MapSearchHit* out, const MapContent* map, MapLabelState* labels,
                          const IntRect* rect, const CoordSysRec* rectSys, LayerRec* onlyLayer,
                          int withCosmetic, int topDown, int restart, int mode);
// The position the search stands at (for tests and the hotlink search).
int MapWinSearchPosition();

// The object under a window point that opens a hotlink of the layer.
Flag16 HotlinkSearchAt(MapWinRec* map, LayerRec* layer, const IntPoint* point, int scope, int restart,
                       MapObject* object, MapSearchHit* out);

Flag16 LayerIsSelectableAtZoom(const MapContent* map, const LayerRec* layer);
LayerRec* MapWinTopSelectableLayer(MapWinRec* map);

// The tools edit the cosmetic layer instead of the editable layer.
void CosmeticEditSet(int flag);
Flag16 CosmeticEditIsSet();

struct MapEditLayerArgs {
    PwlWindow* window;
    LayerRec** layer;
    IdSet** ids;               // may be null
    std::int16_t* isCosmetic;  // may be null
};
void MapWinEditLayerInfo(const MapEditLayerArgs* args);
// The same, the editable layer only when it is visible at the zoom.
void MapWinGetEditLayer(const MapEditLayerArgs* args);

// Display name: the cosmetic layer's title, the table's alias, or the theme
// table's alias followed by "(n)".
void LayerGetName(const LayerRec* layer, char* buffer, int size);

// Bounds of the table's objects in its integer coordinates; 0 (and an empty
// rectangle) when it has none.
Flag16 TableGetExtent(TableRec* table, IntRect* rect);
