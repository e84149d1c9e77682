#pragma once
// The labels a map window placed, kept in lists as text objects: the current
// screen list, the kept list (the source of reuse and home of edited labels
// not shown), the list of other output and the layout-frame list; with the
// overlap and duplicate rules, the label selection and the pass context.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"

struct LabelState;
struct LayerRec;
struct MapWinRec;
struct MapContent;
struct MapRenderCtx;
struct PwlWindow;
struct TableRec;
struct CoordTransform;
struct LayerTableRef;

// Entry flag bits.
enum : std::uint16_t {
    kLabelEntrySelected = 0x1,
    kLabelEntryEditMask = 0x7FE,  // bits 1..10: the edited properties
    kLabelEntryHidden = 0x800,
};

struct MapLabelList;
struct MapLabelRowIndex;

// Entries move between lists only through MapLabelListAppend and
// MapLabelListUnlink, which keep `prev`, `owner` and the list's row index.
struct MapLabelEntry {
    MapLabelEntry* next;
    MapLabelEntry* prev;
    MapLabelList* owner;  // the list that holds the entry
    TableRec* table;
    LabelState* state;
    MemHandle object;  // MapObject of kind 6, owned
    std::uint16_t flags;
};

// An entry edited by the user: any flag beside the selection.
inline bool MapLabelEntryIsEdited(const MapLabelEntry* e) {
    return (e->flags & ~kLabelEntrySelected) != 0;
}

// A list owns its row index (made on the first lookup of a long list), so a
// list is emptied with MapLabelListReset, never by assigning an empty one.
struct MapLabelList {
    MapLabelEntry* first;
    MapLabelEntry* last;
    std::int32_t count;
    std::int32_t selected;
    std::int32_t edited;
    MapLabelRowIndex* index;
};

// List types of MapLabelFindRow.
enum : int {
    kLabelListKept = 1,
    kLabelListScreen = 2,
    kLabelListFrame = 4,
    kLabelListOutput = 8,
    kLabelListCurrent = -1,
};

// Flag bits of the map label state.
enum : std::uint32_t {
    kMapLabelRecompute = 0x1,
    kMapLabelClientChanged = 0x2,
    kMapLabelReuse = 0x4,
    kMapLabelZoomChanged = 0x8,
    kMapLabelPassOn = 0x10,
    kMapLabelFrameReuse = 0x20,
    kMapLabelModeMask = 0xC0,
    kMapLabelScrolled = 0x800,
};

// Drawing modes.
enum : int { kLabelModeScreen = 0, kLabelModeFrame = 1, kLabelModeOutput = 2, kLabelModeFrameRender = 3 };

struct MapLabelState {
    MapLabelList screen;
    MapLabelList kept;
    MapLabelList output;
    MapLabelList frame;
    std::int32_t scanCount, scanIndex;
    std::int32_t selected;
    std::int32_t selectList;
    std::int16_t includeCallout;
    DrawSurface* drawWindow;
    IntRect viewRect;
    IntRect clientRect;
    double zoom, outputScale;
    DRect view;
    PwlWindow* ownWindow;
    const MapContent* map;
    std::uint32_t frameStatus;
    std::int32_t frameDiffers;
    const IntRect* currentView;
    MemHandle viewRegion;  // MapObject of kind 5
    std::uint32_t flags;
    std::int32_t units;
    // The transform of the pass (data of the layer being labelled to view).
    const CoordTransform* transform;
    // The render whose labels these are while its label pass runs, else null.
    const MapRenderCtx* render;
};

// Lifetime.
Flag16 MapLabelStateCreate(MapLabelState** state, const MapContent* map, PwlWindow* window, int units);
void MapLabelStateFree(MapLabelState** state);
void MapLabelSetUnits(MapLabelState* state, int units);

int MapLabelMode(const MapLabelState* m);
void MapLabelSetMode(MapLabelState* m, int mode);
MapLabelList* MapLabelCurrentList(MapLabelState* m);
// The label object of an entry.
MapObject* MapLabelEntryObject(const MapLabelEntry* e);
std::int32_t MapLabelEntryRow(const MapLabelEntry* e);
void MapLabelEntryFree(MapLabelEntry* e);

// Placement support.
std::int32_t LabelStateAddPlaced(MapLabelState* m, LabelState* state, MemHandle labelObject, TableRec* table);
Flag16 MapLabelListAppend(MapLabelList* list, MapLabelEntry* e);
Flag16 MapLabelListUnlink(MapLabelList* list, MapLabelEntry* e);
// Forgets the entries (already moved or freed) and frees the row index.
void MapLabelListReset(MapLabelList* list);
// Moves every entry of `from` to the empty list `to`; `from` is left empty.
void MapLabelListMove(MapLabelList* to, MapLabelList* from);
Flag16 LabelStateFitsAmongPlaced(MapLabelState* m, LabelState* state, const MapObject* label);
Flag16 MapLabelFitsAmongPlaced(MapLabelState* m, LabelState* state, const MapObject* label,
                               const MapLabelEntry* except);
void MapLabelCarryOver(MapLabelState* m);
void MapLabelListClear(MapLabelState* m, MapLabelList* list);

// Lookup and selection.
Flag16 MapLabelFindRow(MapLabelState* m, std::int32_t row, const LabelState* state, int listType,
                       MapLabelEntry** entry);
Flag16 MapLabelFindPlaced(MapLabelState* m, std::int32_t row, const LabelState* state, int* listFound,
                          MapLabelEntry** entry);
Flag16 MapLabelObjectOfRow(MapLabelState* m, std::int32_t row, const LabelState* state, MapObject** label);
Flag16 LabelIsSelected(MapLabelState* m, std::int32_t row, const LabelState* state);
Flag16 MapLabelSetSelected(MapLabelState* m, std::int32_t row, const LabelState* state, int on);
int MapLabelSelectionSize(const MapLabelState* m);
Flag16 MapLabelSelectionOwner(MapLabelState** m, PwlWindow** window);
Flag16 MapLabelAnyPlaced(const MapLabelState* m, int screen);
Flag16 MapWinHasPlacedLabels(const MapWinRec* map, int screen);
// A layer's label settings go: every label state alive forgets their labels.
void MapLabelForgetState(LabelState* state);
// Clears the process-wide selection holder when it names this state.
void MapLabelClearHolder(MapLabelState* m);
// The extent of a label in view coordinates (the callout point added when asked).
void MapLabelEntryExtent(MapLabelState* m, const MapObject* label, IntRect* out, int includeCallout);

// The selected labels one by one, those of the current screen list first,
// then those of the kept list (laid out again); `cursor` null starts. Gives
// the label, its layer and table and (rect given) its extent. deselect
// clears each label reached; screenOnly leaves the kept list out, except
// that with deselect its labels are deselected without being returned.
Flag16 MapLabelNextSelected(MapLabelState* m, int deselect, int screenOnly, MapObject** label,
                            LayerTableRef* layerTable, MapLabelEntry** cursor, IntRect* rect,
                            int includeCallout);
Flag16 MapLabelNextSelectedLabel(MapLabelState* m, MapObject** label, LayerTableRef* layerTable,
                                 MapLabelEntry** cursor, IntRect* rect);
Flag16 MapLabelNextSelectedAt(MapLabelState* m, int deselect, int screenOnly, MapObject** label,
                              LayerTableRef* layerTable, MapLabelEntry** cursor);

// Rectangle scans of the current screen list (window pixels): the labels
// whose extent overlaps the rectangle are moved to the front, in their
// order, and counted; hidden labels are passed over.
std::int32_t MapLabelBeginScan(MapLabelState* m, const IntRect* rect, int includeCallout);
// The next label of the scan: its extent; 0 at the end.
Flag16 MapLabelNextInScan(MapLabelState* m, IntRect* rect, int includeCallout);
// The next label of the scan as a copy the caller frees (ObjFreeData), with
// its layer and table; 0 at the end.
Flag16 MapLabelNextHit(MapLabelState* m, MapObject* copy, LayerTableRef* layerTable);
// The entry the last MapLabelNextHit or MapLabelNextInScan gave.
MapLabelEntry* MapLabelScanEntry(const MapLabelState* m);

// Repaints a part of the window; withLabels grows it first by every label
// overlapping it. The front window's menus and the window's dependants are told.
void MapLabelInvalidateRect(PwlWindow* window, MapLabelState* m, const IntRect* rect, int withLabels);
// How far a selected label's drawing reaches beyond its box (handles, the
// rotation handle), in pixels.
int MapLabelSelectedReach();
