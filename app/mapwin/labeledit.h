#pragma once
// Changes to labels: the edit record that carries a layer's label settings or
// one label's edits from statements, tools and dialogs into the engine; the
// edited labels kept and discarded; and the queries scripts ask of labels.
#include <cstdint>

#include "core/types.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "geometry/styles.h"

struct LayerRec;
struct TableRec;
struct MapWinRec;
struct MapContent;
struct PwlWindow;
struct MapLabelState;
struct MapLabelEntry;
struct LabelState;

// Present flags of the record.
enum : std::uint32_t {
    kLabelEdPosition = 1u << 0,
    kLabelEdFont = 1u << 1,
    kLabelEdPen = 1u << 2,
    kLabelEdText = 1u << 3,
    kLabelEdAngle = 1u << 4,
    kLabelEdLabelPoint = 1u << 5,
    kLabelEdLineKind = 1u << 6,
    kLabelEdOffset = 1u << 7,
    kLabelEdParallel = 1u << 8,
    kLabelEdVisibility = 1u << 9,
    kLabelEdAuto = 1u << 10,
    kLabelEdNoOverlap = 1u << 11,
    kLabelEdNoDuplicates = 1u << 12,
    kLabelEdMax = 1u << 13,
    kLabelEdExpr = 1u << 14,
    kLabelEdZoom = 1u << 15,
    kLabelEdCallout = 1u << 16,
    kLabelEdDefault = 1u << 17,
    kLabelEdPartial = 1u << 18,
    kLabelEdAngleFromSegment = 1u << 19,
    kLabelEdRefresh = 1u << 20,
    kLabelEdSameTable = 1u << 21,
    kLabelEdSelected = 1u << 22,  // in LayerLabelInfo's edit flags only
};

struct LabelEditRec {
    FontStyle font;
    PenStyle pen;
    std::int16_t position;
    std::int16_t lineKind;
    std::int16_t offset;
    IntPoint labelPoint;
    IntPoint calloutPoint;
    IntPoint segment[2];
    std::int16_t parallel;
    std::int16_t angle;
    MemHandle text;  // owned until applied
    TableRec* table;
    LayerRec* layer;
    std::int16_t visibility;
    double zoomMin, zoomMax;
    std::int16_t noOverlap, noDuplicates, autoOn;
    std::int32_t maxLabels;
    MemHandle expr;  // owned until applied
    std::int16_t resetFont;
    std::int16_t partialSegments;
    std::int32_t row;
    std::int16_t valid;
    std::uint32_t present;
};

void ObjHeaderClear(LabelEditRec* record, std::int32_t row);
// Sets the record's text (a copy); the record owns it until applied.
Flag16 LabelEditSetText(LabelEditRec* record, const char* text);
void LabelEditRelease(LabelEditRec* record);

// Applies a layer record (row 0) or a label record to the labels m (a map
// window's); rect gets the area to redraw.
Flag16 LabelApplyStatement(MapLabelState* m, LayerRec* layer, LabelEditRec* record, IntRect* rect,
                           std::int16_t* created);
Flag16 LabelObjectPlacement(MapLabelState* m, MapObject* labelObject, MapLabelEntry* entry,
                            LabelEditRec* record, IntRect* rect);
Flag16 MapLabelCreateFromRecord(MapLabelState* m, LayerRec* layer, LabelEditRec* record, IntRect* rect,
                                int test);
void MapLabelReapplyState(MapLabelState* m, LabelState* state, LabelEditRec* record);
void MapLabelHideSelected(MapLabelState* m, PwlWindow* window);
Flag16 MapLabelDiscardAllEdits(MapWinRec* map);
Flag16 MapLabelHasEdits(const MapLabelState* m);

// One label's record applied (LabelApplyStatement) with the label's area
// before and after repainted; withLabels grows that area by the labels it touches.
Flag16 LabelEditObject(PwlWindow* window, LayerRec* layer, LabelEditRec* record, MapLabelState* m,
                       int withLabels);
// The end of a label drag: the label of the picked object's row (picked is
// the label itself or the row's map object) gets its label point from the
// drop point (window pixels): on the nearest segment of a polyline (its
// angle following it with Parallel on), on a line, on a point object's
// position, or the drop point itself.
Flag16 LabelDragEnd(MapWinRec* map, LayerRec* layer, TableRec* table, const MapObject* picked,
                    const IntPoint* dropPoint);
// The nearest point of the segment a-b to p; its squared distance.
double NearestOnSegment(const IntPoint* a, const IntPoint* b, const IntPoint* p, IntPoint* out);

// The edits of a placed label as a record (row, table and each edited property).
Flag16 LabelEntryToEditRec(const MapLabelEntry* entry, LayerRec* layer, LabelEditRec* record);
// The row joins (add) or leaves the table's edited rows; the edits-saved flag follows.
void LabelStateMarkEdited(LabelState* state, TableRec* table, std::int32_t row, int add);

// One record applied to the label of layerTable's row (layerTable given), or
// to every selected label. With several selected labels, the font and pen of
// the record are merged into each label's own (styleFlags: kMergeFont...,
// kMergePen...), so each keeps what the user did not change.
struct LayerTableRef;
Flag16 LabelApplyEdit(PwlWindow* window, MapLabelState* m, const LayerTableRef* layerTable,
                      LabelEditRec* record, std::uint32_t styleFlags);
// The labels of changed rows built again (row, or each row of rowSet; row -1
// and no set: every row of the table), their edits kept, their areas repainted.
Flag16 MapLabelRowsChanged(MapWinRec* map, TableRec* table, std::int32_t row, const MemHandle* rowSet);

// Workspace support.
Flag16 LayerHasEditedLabels(const LayerRec* layer);
Flag16 LayerLabelEditsUnsaved(const LayerRec* layer);
void LayerMarkLabelEditsSaved(LayerRec* layer);
// The next edited label of the layer as a record (cursor null starts); 0 at the end.
Flag16 LayerEditedLabelText(MapWinRec* map, LayerRec* layer, LabelEditRec* record, MapLabelEntry** cursor);

// Queries of the labels m (a map window's) of a layer.
Flag16 LayerLabelFindFirst(MapLabelState* m, LayerRec* layer, int screen);
Flag16 LayerLabelFindNext(MapLabelState* m, LayerRec* layer);
Flag16 LayerLabelFindByID(MapLabelState* m, LayerRec* layer, TableRec* table, std::int32_t row, int screen);
// object: with wantObject a copy the caller frees (FreeMapObject), else the entry's own.
Flag16 LayerLabelInfo(LayerRec* layer, int wantObject, MemHandle* object, std::uint32_t* editFlags,
                      std::int16_t* edited, TableRec** table, std::int16_t* shown);
Flag16 LabelFontForRow(MapLabelState* m, LayerRec* layer, TableRec* table, std::int32_t row, int screen,
                       FontStyle* font);

// Line helpers for callout points.
std::int32_t LineYAtX(const IntPoint* a, const IntPoint* b, std::int32_t x);
std::int32_t LineXAtY(const IntPoint* a, const IntPoint* b, std::int32_t y);
void LineProjectAxis(const IntPoint* a, const IntPoint* b, const IntPoint* p, IntPoint* out);

// The edited labels of a layer drawn in a pass into m (before its automatic labels).
Flag16 LayerEditedLabelPass(MapLabelState* m, const MapContent* map, LayerRec* layer);
