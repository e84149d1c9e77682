#pragma once
// One layer of a map window: the table it draws, how it is displayed, what it
// allows, and the transform from its table's coordinate system into the map's.
#include <cstdint>

#include "coordsys/xform.h"
#include "core/types.h"
#include "geometry/styles.h"
#include "tables/predicates.h"

struct TableRec;
struct BaseTableRec;
struct MapContent;
struct MapWinRec;
struct LabelState;
struct HotlinkRec;
struct ThemeRec;
struct RasterDisplayRec;

// Layer flag bits.
enum : std::uint32_t {
    kLayerEditable = 0x1,
    kLayerSelectable = 0x2,
    kLayerZoomLayering = 0x4,
    kLayerCosmetic = 0x8,
    kLayerArrows = 0x10,
    kLayerCentroids = 0x20,
    kLayerNodes = 0x40,
    kLayerNotDrawn = 0x100,    // the drawing pipeline passes the layer over
    kLayerLabelsHere = 0x400,  // labels of it and the layers beneath are drawn right after it
};

// Display modes.
enum : std::uint8_t {
    kLayerDisplayOff = 0,
    kLayerDisplayGraphic = 1,
    kLayerDisplayGlobal = 2,
    kLayerDisplayValue = 3
};

// Layer kind codes (LayerKindCode).
enum : int {
    kLayerKindCosmetic = 0,
    kLayerKindGraphic = 1,
    kLayerKindVector = 2,
    kLayerKindChart = 3,
    kLayerKindGraduated = 4,
    kLayerKindDotDensity = 5,
    kLayerKindRanges = 6,
    kLayerKindGridContinuous = 7,
    kLayerKindGridClassified = 8,
    kLayerKindRaster = 10,
    kLayerKindVectorOther = 11,
    kLayerKindWms = 13,
};

// Hotlink settings of a layer: the expression whose value, per row, names
// the file or address a click of the hotlink tool opens (maphotlink.h).
struct HotlinkRec {
    MemHandle expr;         // compiled and bound to `table`; null when none
    TableRec* table;        // the table it is bound to
    std::int32_t mode;      // 0 labels, 1 objects, 2 labels and objects
    std::int16_t relative;  // targets that are not addresses are taken from the table's folder
    char exprText[256];     // the expression as given
};

struct LayerRec {
    LayerRec* next;
    TableRec* table;
    BaseTableRec* baseTable;
    std::uint8_t displayMode;
    std::int16_t globalChosen;
    std::uint32_t flags;
    PenStyle globalLinePen;
    PenStyle globalBorderPen;
    BrushStyle globalBrush;
    FontStyle globalFont;
    SymbolStyle globalSymbol;
    double zoomMin;
    double zoomMax;
    std::uint16_t zoomUnits;
    ThemeRec* theme;
    LabelState* labelState;
    CoordTransform mapTransform;
    std::int32_t drawnRowHint;
    std::int16_t themeNumber;
    std::int16_t themeCount;
    std::int32_t controlPosition;
    LayerRec* sourceLayer;
    MapContent* map;  // the content the layer belongs to (its owner, if any, is the window record)
    void* seamless;
    std::uint32_t tableLink;
    MemHandle legendItems;
    void* legendFrame;
    HotlinkRec* hotlink;
    RasterDisplayRec* rasterDisplay;
};

// {first, last}; first is the top layer.
struct LayerList {
    LayerRec* first;
    LayerRec* last;
};

// Allocation and lifetime. The handle is the record's block.
Flag16 LayerAlloc(MemHandle* handle, LayerRec** layer);
Flag16 LayerAllocEx(MemHandle* handle, LayerRec** layer, int withLabel, int withHotlink);
Flag16 LayerAllocBare(MemHandle* handle, LayerRec** layer);
void LayerInit(LayerRec* layer, TableRec* table);
// A grid layer entering a map takes its grid theme, the map's to free with
// the layer; 0 when the layer is no grid, has a theme or its grid gives none.
Flag16 LayerAttachGridTheme(LayerRec* layer);
Flag16 LayerFree(MemHandle* handle, LayerRec* layer);
Flag16 LayerCopyInto(const LayerRec* source, LayerRec* target, int keepSource);
Flag16 LayerNewCopy(const LayerRec* source, MemHandle* handle, LayerRec** layer);
Flag16 LayerCopySettings(LayerRec* target, const LayerRec* source);
// The record's block from the record (every layer is one block).
MemHandle LayerHandleOf(LayerRec* layer);

// Accessors.
TableRec* LayerGetTable(const LayerRec* layer);
BaseTableRec* LayerGetMapData(const LayerRec* layer);
TableRec* LayerGetSourceTable(const LayerRec* layer);
Flag16 LayerTableIsWritable(const LayerRec* layer);
void LayerSetMap(LayerRec* layer, MapContent* map);
void LayerSetDisplayMode(LayerRec* layer, int on);

// Kinds.
int LayerKindCode(const LayerRec* layer);
int LayerGetKind(const LayerRec* layer);
int LayerKindClass(const LayerRec* layer);
std::int32_t LayerThemeDrawOrder(const LayerRec* layer);

// Predicates.
Flag16 LayerIsListed(const LayerRec* layer);
Flag16 LayerIsSeamless(const LayerRec* layer);
Flag16 LayerIsRaster(const LayerRec* layer);
Flag16 LayerIsGrid(const LayerRec* layer);
Flag16 LayerIsWmsImage(const LayerRec* layer);
Flag16 LayerIsPlainVector(const LayerRec* layer);
Flag16 LayerIsSelectableVector(const LayerRec* layer);
Flag16 LayerIsNumbered(const LayerRec* layer);
Flag16 LayerIsEditable(const LayerRec* layer);
Flag16 LayerIsEditableAndShown(const LayerRec* layer);
Flag16 LayerIsPlainUnlinked(const LayerRec* layer);
Flag16 LayerIsImageOrGrid(const LayerRec* layer);
Flag16 LayerIsImageLike(const LayerRec* layer);
Flag16 LayerHasThemeNumber(const LayerRec* layer);
Flag16 LayerIsSelectable(const LayerRec* layer);
Flag16 LayerIsRasterImage(const LayerRec* layer);
Flag16 LayerIsWms(const LayerRec* layer);
Flag16 LayerIsContinuousGrid(const LayerRec* layer);
Flag16 LayerIsGridClassified(const LayerRec* layer);
// Whether an image layer lets what lies below show through: a transparent
// colour, or an alpha below 255 (the layer's own display settings when it
// chose them, else its table's).
Flag16 LayerImageIsTransparent(const LayerRec* layer);
Flag16 LayerImageIsTranslucent(const LayerRec* layer);
Flag16 LayerIsBaseTableVector(const LayerRec* layer);
Flag16 LayerHasLegend(const LayerRec* layer);
// Whether the layer control lists the layer (Set Table User Display Map Off hides it).
Flag16 LayerControlRowShown(const LayerRec* layer);
// Whether a theme of the layer can shade regions: its base table has some.
Flag16 LayerCanThemeObjects(const LayerRec* layer);
Flag16 LayerIsNumberedOrGrid(const LayerRec* layer);
// A vector layer whose table holds objects and no shield labels.
Flag16 LayerIsPlainLabelLayer(const LayerRec* layer);
Flag16 LayerIsGridTable(const LayerRec* layer);
Flag16 LayerTableIsContinuousGrid(const LayerRec* layer);
struct DPoint;
// A point of the program's current coordinate system in the integer
// coordinates of the layer's table.
void LayerCoordsFromCurrentSys(const LayerRec* layer, const DPoint* point, IntPoint* out);

// Whether the layer's table is still open (a closed table's record is gone).
Flag16 LayerTableStillOpen(const LayerRec* layer);

// Whether the layer is drawn at the map's settled zoom (display on, and inside
// its zoom range when zoom layering is on).
Flag16 LayerVisibleAtZoom(const LayerRec* layer, const MapContent* map);

// The list routines the map needs: the n-th layer from the top (0-based) or
// null; the number of layers; every layer's owning map.
LayerRec* LayerListNth(const LayerList* list, int index);
int LayerListCount(const LayerList* list);
void LayerListSetMap(LayerList* list, MapContent* map);
// Appends at the bottom (atTop 0) or puts on top.
void LayerListInsert(LayerList* list, LayerRec* layer, int atTop);
Flag16 LayerListRemove(LayerList* list, LayerRec* layer);
