// Layer records: allocation, initialisation from a table, copies, the kind
// code and the predicates every map routine switches on.
#include "mapwin/maplayer.h"

#include <climits>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/memory.h"
#include "geometry/mapobject.h"
#include "mapwin/cartleg.h"
#include "mapwin/labelstate.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maprec.h"
#include "mapwin/seamlesslayer.h"
#include "mapwin/stylesetlayer.h"
#include "raster/rasterdisplay.h"
#include "raster/rastertable.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"
#include "themes/theme.h"
#include "themes/thmgrid.h"

namespace {

// The layer's block: a handle whose data is the record. The handle is kept
// just before the record so that a layer reached through a list can be freed.
struct LayerBlock {
    MemHandle self;
    LayerRec layer;
};

// Both outputs are nulled before the allocation, so a failed AllocHandle leaves the caller with
// null pointers and a 0 result.
Flag16 AllocBlock(MemHandle* handle, LayerRec** layer) {
    *handle = nullptr;
    *layer = nullptr;
    LayerBlock* block = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(LayerBlock)), handle, &block)) return 0;
    // The fill has to come before the handle is stored in the block, or it would wipe it.
    std::memset(block, 0, sizeof *block);
    block->self = *handle;
    // These two start at -1 rather than at the zero of the fill. LayerInit puts drawnRowHint back
    // to -1 later but leaves controlPosition alone.
    block->layer.drawnRowHint = -1;
    block->layer.controlPosition = -1;
    *layer = &block->layer;
    return 1;
}

bool IsRasterTable(const TableRec* t) {
    return t && t->tableClass == kClassRaster;
}

// Takes the styles in force at the moment LayerInit runs as the layer's global ones. LayerInit
// calls it before its table test, so a layer without a table gets them too.
void DefaultGlobals(LayerRec* l) {
    l->globalLinePen = CurrentStyles.linePen;
    l->globalBorderPen = CurrentStyles.borderPen;
    l->globalBrush = CurrentStyles.brush;
    l->globalFont = CurrentStyles.font;
    l->globalSymbol = CurrentStyles.symbol;
}

}  // namespace

Flag16 LayerAlloc(MemHandle* handle, LayerRec** layer) {
    return LayerAllocEx(handle, layer, 1, 1);
}

Flag16 LayerAllocEx(MemHandle* handle, LayerRec** layer, int withLabel, int withHotlink) {
    if (!AllocBlock(handle, layer)) return 0;
    // Label hook: the layer's label state.
    if (withLabel) (*layer)->labelState = LabelStateCreate(*layer);
    if (withHotlink) (*layer)->hotlink = HotlinkAlloc();
    // Only a hotlink that was asked for and could not be made gives 0; a missing label state is
    // not reported. The block exists by then, so handle and layer stay set even with that 0.
    return withHotlink && !(*layer)->hotlink ? 0 : 1;
}

// Gives a layer with neither label state nor hotlink. As long as it has no legend rows either,
// LayerCopyInto treats it as a target without records of its own.
Flag16 LayerAllocBare(MemHandle* handle, LayerRec** layer) {
    return AllocBlock(handle, layer);
}

MemHandle LayerHandleOf(LayerRec* layer) {
    if (!layer) return nullptr;
    // Steps back from the record to the block around it. This holds only for layers made by
    // AllocBlock; for a LayerRec standing anywhere else it would read memory that is not a block.
    auto* block = reinterpret_cast<LayerBlock*>(reinterpret_cast<char*>(layer) - offsetof(LayerBlock, layer));
    return block->self;
}

// Sets up a freshly allocated layer for a table. The sheet, legend row and legend frame pointers
// are overwritten, not released, so a layer that already holds any must give them up first. The
// label state and hotlink from the allocation are kept and filled in here.
void LayerInit(LayerRec* layer, TableRec* table) {
    if (!layer) return;
    layer->table = table;
    layer->baseTable = table ? BaseTableOf(table) : nullptr;
    layer->seamless = nullptr;
    layer->zoomMin = 0;
    layer->zoomMax = 100000;
    layer->zoomUnits = 0;
    // Clears the low seven flag bits; higher bits survive a second initialisation.
    layer->flags &= ~0x7Fu;
    layer->displayMode = kLayerDisplayGraphic;
    layer->drawnRowHint = -1;
    layer->legendItems = nullptr;
    layer->legendFrame = nullptr;
    DefaultGlobals(layer);
    // A layer without a table stops here: it keeps the default zoom range and styles, its hotlink
    // is not reset, and it does not become selectable.
    if (!table) return;
    // Ordinary and seamless tables carry hotlinks; images do not.
    if (table->tableClass == kClassOrdinary || table->tableClass == kClassSeamless)
        HotlinkReset(layer->hotlink, table);
    else
        HotlinkFree(&layer->hotlink);
    if (!IsRasterTable(table)) layer->flags |= kLayerSelectable;
    // Label hook: the label defaults of the table.
    if (layer->labelState) LayerLabelDefaults(layer);
    // Without a base table the zoom units stay at the 0 set above.
    const BaseTableRec* base = layer->baseTable;
    if (base) {
        const CoordSysRec& cs = base->mapPart.coordsys;
        // Earth systems count their zoom in miles; others in their own units.
        layer->zoomUnits = static_cast<std::uint16_t>(CSysGetType(&cs) >= 1 ? 0 : CSysGetUnits(&cs));
    }
    // A seamless table's layer keeps the sheets it draws.
    LayerLinkedInit(layer);
}

// Gives a grid layer its theme, once: a layer that has a theme already, or whose table is no grid,
// is refused with 0.
Flag16 LayerAttachGridTheme(LayerRec* layer) {
    if (!layer || layer->theme || !LayerIsGrid(layer)) return 0;
    ThemeRec* theme = ThmNewGrid();
    if (!theme) return 0;
    // The theme is hung on the layer only after it has taken the table, so a failure frees the
    // theme and leaves the layer as it was.
    if (!ThmGridAttachTable(theme, layer->table)) {
        ThmFreeHandle(&theme);
        return 0;
    }
    layer->theme = theme;
    return 1;
}

// Frees what the layer owns, then the block. It does not unlink the layer, so LayerListRemove must
// come first or the list would keep a pointer into freed memory.
Flag16 LayerFree(MemHandle* handle, LayerRec* layer) {
    // The caller's handle wins; without one the handle is read from the block in front of the
    // record. With neither a handle nor a layer there is nothing to free and the result is 0.
    MemHandle h = handle && *handle ? *handle : LayerHandleOf(layer);
    if (!h) return 0;
    // Label hook: the label state goes with its layer.
    if (layer && layer->labelState) LabelStateFree(&layer->labelState);
    if (layer) HotlinkFree(&layer->hotlink);
    if (layer) RasterDisplayFree(&layer->rasterDisplay);
    // A web map's picture of this layer goes with it.
    if (layer && LayerTableStillOpen(layer) && LayerIsWmsImage(layer))
        RasterWmsImageFree(RasterPartOf(layer->table), layer);
    // The legend rows built for the layer go with it, and so do the
    // cartographic legend frames that describe it.
    if (layer) LayerRecLegendItemsFree(layer);
    if (layer) LayerLinkedFree(layer);
    if (layer && !layer->legendFrame) CartLegendsLayerGoing(layer);
    // The record lies inside this block, so every step that reads the layer has to stand above
    // this line.
    FreeHandle(&h);
    if (handle) *handle = nullptr;
    return 1;
}

// Copies a layer's settings over an existing one while the target keeps its place in the list and
// the records it owns. The result tells whether hotlink settings were copied, so 0 can also follow
// a completed copy.
Flag16 LayerCopyInto(const LayerRec* source, LayerRec* target, int keepSource) {
    if (!source || !target) return 0;
    if (target->flags & kLayerCosmetic) {
        // A cosmetic target takes only the editable and selectable bits from the source. Its other
        // flags, its table and its styles stay its own.
        target->flags = (target->flags & ~(kLayerEditable | kLayerSelectable)) |
                        (source->flags & (kLayerEditable | kLayerSelectable));
        target->labelState = nullptr;
        target->hotlink = nullptr;
        return 0;
    }
    // These pointers are saved because the assignment of the whole record below overwrites them
    // with the source's. Left that way, two layers would own the same records and LayerFree would
    // release them twice.
    LabelState* label = target->labelState;
    HotlinkRec* hot = target->hotlink;
    MemHandle legend = target->legendItems;
    bool subRecords = label || hot || legend;
    LayerRec* next = target->next;
    Flag16 copied = 0;
    // The hotlink's contents are copied into the target's own record; the pointer to that record
    // is put back after the assignment.
    if (hot && source->hotlink) copied = HotlinkCopy(hot, source->hotlink);
    // The display record of an image layer stays with the layer that made it.
    RasterDisplayRec* display = target->rasterDisplay;
    // So do the sheets a seamless layer draws.
    void* sheets = target->seamless;
    *target = *source;
    // Without this the target would continue with the source's successors, and its own list would
    // be cut.
    target->next = next;
    target->rasterDisplay = display;
    target->seamless = sheets;
    if (subRecords) {
        target->labelState = label;
        target->hotlink = hot;
        target->legendItems = legend;
        // With keepSource the target ends up with the source's sourceLayer, since the assignment
        // has replaced its own value.
        if (!keepSource) target->sourceLayer = nullptr;
        return copied;
    } else {
        // The target owned none of these, so the pointers the assignment brought in belong to the
        // source and must not stay here.
        target->labelState = nullptr;
        target->legendItems = nullptr;
        target->hotlink = nullptr;
    }
    return 0;
}

// Makes a new, unlinked layer in a block of its own. Records owned by the source are not shared:
// their pointers are nulled after the assignment. The row hint and control position come from the
// source, replacing the -1 from AllocBlock.
Flag16 LayerNewCopy(const LayerRec* source, MemHandle* handle, LayerRec** layer) {
    if (!source) return 0;
    if (!AllocBlock(handle, layer)) return 0;
    **layer = *source;
    (*layer)->next = nullptr;
    (*layer)->labelState = nullptr;
    (*layer)->hotlink = nullptr;
    (*layer)->legendItems = nullptr;
    (*layer)->rasterDisplay = nullptr;
    (*layer)->seamless = nullptr;
    // Needs the sheet pointer already cleared, so that the copy does not work on the source's
    // sheets.
    LayerLinkedInit(*layer);
    return 1;
}

Flag16 LayerCopySettings(LayerRec* target, const LayerRec* source) {
    // The arguments swap places here: this function takes the target first, LayerCopyInto the
    // source. A null target is passed on and refused there.
    return LayerCopyInto(source, target, target && target->sourceLayer);
}

TableRec* LayerGetTable(const LayerRec* layer) {
    return layer ? layer->table : nullptr;
}
BaseTableRec* LayerGetMapData(const LayerRec* layer) {
    return layer ? layer->baseTable : nullptr;
}
TableRec* LayerGetSourceTable(const LayerRec* layer) {
    return layer ? layer->table : nullptr;
}
Flag16 LayerTableIsWritable(const LayerRec* layer) {
    if (!layer || !layer->table) return 0;
    return layer->table->readOnlyTable || layer->table->readOnlyOpen ? 0 : 1;
}
void LayerSetMap(LayerRec* layer, MapContent* map) {
    if (layer) layer->map = map;
}
void LayerSetDisplayMode(LayerRec* layer, int on) {
    if (!layer) return;
    // Off comes first; then a theme layer or grid shows by value, whatever globalChosen says; only
    // the remaining layers choose between global and graphic style.
    if (!on)
        layer->displayMode = kLayerDisplayOff;
    else if (layer->themeNumber || LayerIsGrid(layer))
        layer->displayMode = kLayerDisplayValue;
    else
        layer->displayMode = layer->globalChosen ? kLayerDisplayGlobal : kLayerDisplayGraphic;
}

// A theme decides before anything else, then the cosmetic flag, then the image test, and last the
// display mode. Unthemed grids and web map images have no test of their own here. Null counts as a
// vector layer.
int LayerKindCode(const LayerRec* layer) {
    if (!layer) return kLayerKindVector;
    if (layer->theme) {
        switch (ThmGetKind(layer->theme)) {
            case kThmRanges:
            case kThmValues:
                return kLayerKindRanges;
            case kThmBars:
            case kThmPies:
                return kLayerKindChart;
            case kThmGraduated:
                return kLayerKindGraduated;
            case kThmDotDensity:
                return kLayerKindDotDensity;
            case kThmGrid:
                return kLayerKindGridContinuous;
            // A theme of another kind does not decide; the layer is judged by the tests below as
            // if it had none.
            default:
                break;
        }
    }
    if (layer->flags & kLayerCosmetic) return kLayerKindCosmetic;
    if (LayerIsRaster(layer)) return kLayerKindRaster;
    return layer->displayMode == kLayerDisplayGraphic ? kLayerKindGraphic : kLayerKindVector;
}
int LayerGetKind(const LayerRec* layer) {
    return LayerKindCode(layer);
}
int LayerKindClass(const LayerRec* layer) {
    int k = LayerKindCode(layer);
    // These are raw values of the kind codes, so renumbering the kLayerKind constants would
    // silently change this set.
    return k == 0 || k == 1 || k == 2 || k == 7 || k == 11 ? 1 : 0;
}

std::int32_t LayerThemeDrawOrder(const LayerRec* layer) {
    // Layers without a theme number get the largest value, so they compare above all themes.
    if (!layer || layer->themeNumber == 0) return INT_MAX;
    // Ranges and values below dot density below charts and graduated symbols.
    switch (LayerKindCode(layer)) {
        case kLayerKindRanges:
            return 10;
        case kLayerKindDotDensity:
            return 20;
        case kLayerKindChart:
        case kLayerKindGraduated:
            return 30;
        default:
            // Other numbered layers, such as one with a grid theme, fall between ranges at 10 and
            // dot density at 20.
            return 15;
    }
}

Flag16 LayerIsListed(const LayerRec* l) {
    return l && !(l->flags & kLayerCosmetic);
}
Flag16 LayerIsSeamless(const LayerRec* l) {
    return l && l->seamless;
}
Flag16 LayerIsRaster(const LayerRec* l) {
    return l && TblIsImageRaster(l->table);
}
Flag16 LayerIsGrid(const LayerRec* l) {
    return l && TblIsGridRaster(l->table);
}
Flag16 LayerIsWmsImage(const LayerRec* l) {
    return l && TblIsWmsRaster(l->table);
}
Flag16 LayerIsPlainVector(const LayerRec* l) {
    return l && !(l->flags & kLayerCosmetic) && !LayerIsRaster(l) && !LayerIsWmsImage(l) && !LayerIsGrid(l);
}
Flag16 LayerIsSelectableVector(const LayerRec* l) {
    return LayerIsPlainVector(l) && l->themeNumber == 0;
}
Flag16 LayerIsNumbered(const LayerRec* l) {
    return l && !(l->flags & kLayerCosmetic) && l->themeNumber != 0;
}
Flag16 LayerIsEditable(const LayerRec* l) {
    if (!l) return 0;
    // The cosmetic layer is settled before the table tests, so neither a read-only table nor the
    // user edit switch affects it.
    if (l->flags & kLayerCosmetic) return 1;
    if (LayerIsNumbered(l) || LayerIsImageLike(l) || LayerIsSeamless(l)) return 0;
    // Set Table User Edit Off takes editing away from the user.
    if (l->table && l->table->userOff[kUserEdit]) return 0;
    return LayerTableIsWritable(l);
}
Flag16 LayerIsEditableAndShown(const LayerRec* l) {
    if (!LayerIsEditable(l)) return 0;
    // The cosmetic layer counts as shown whatever its display mode.
    return (l->flags & kLayerCosmetic) || l->displayMode != 0;
}
Flag16 LayerIsPlainUnlinked(const LayerRec* l) {
    return l && l->themeNumber == 0 && LayerIsPlainVector(l) && !LayerIsSeamless(l);
}
Flag16 LayerIsImageOrGrid(const LayerRec* l) {
    return LayerIsRaster(l) || LayerIsGrid(l);
}
Flag16 LayerIsImageLike(const LayerRec* l) {
    return LayerIsRaster(l) || LayerIsWmsImage(l) || LayerIsGrid(l);
}
Flag16 LayerHasThemeNumber(const LayerRec* l) {
    return LayerIsNumbered(l);
}
// Judges by table kind and theme number only; the kLayerSelectable flag is not looked at.
Flag16 LayerIsSelectable(const LayerRec* l) {
    return LayerIsSelectableVector(l);
}
Flag16 LayerIsRasterImage(const LayerRec* l) {
    return LayerIsRaster(l);
}
Flag16 LayerIsWms(const LayerRec* l) {
    return LayerIsWmsImage(l);
}
Flag16 LayerIsContinuousGrid(const LayerRec* l) {
    return l && TblIsGridPlain(l->table);
}
Flag16 LayerIsGridClassified(const LayerRec* l) {
    return l && TblIsGridFlagged(l->table);
}
namespace {
// The layer's own image settings are in force once a Set Map Layer gave it some.
const RasterDisplayRec* OwnDisplay(const LayerRec* l) {
    return l->rasterDisplay;
}
}  // namespace
Flag16 LayerImageIsTransparent(const LayerRec* l) {
    if (!l) return 0;
    // Grids answer before the layer's own settings are read, so a display record cannot make them
    // opaque here.
    if (LayerIsGrid(l)) return 1;
    if (!LayerIsRaster(l) && !LayerIsWmsImage(l)) return 0;
    if (const RasterDisplayRec* d = OwnDisplay(l)) return d->transparent != 0;
    return TblRasterHasOption(l->table);
}
Flag16 LayerImageIsTranslucent(const LayerRec* l) {
    if (!l) return 0;
    // An alpha of 254 is translucent, 255 is not. For images the layer's own record overrides the
    // table's setting; grids go to the table below.
    if ((LayerIsRaster(l) || LayerIsWmsImage(l)) && OwnDisplay(l)) return OwnDisplay(l)->alpha <= 254;
    if (LayerIsRaster(l) || LayerIsWmsImage(l) || LayerIsGrid(l)) return TblRasterIsTranslucent(l->table);
    return 0;
}
Flag16 LayerIsBaseTableVector(const LayerRec* l) {
    if (!LayerIsPlainVector(l) || l->themeNumber != 0 || LayerIsSeamless(l)) return 0;
    const TableRec* source = LayerGetSourceTable(l);
    return source && source->kind == kTableBase;
}
Flag16 LayerHasLegend(const LayerRec* l) {
    return LayerIsNumbered(l) || (l && TblIsGridPlain(LayerGetSourceTable(l)));
}
Flag16 LayerControlRowShown(const LayerRec* l) {
    if (!l) return 0;
    // The switch that hides a table from the user does not hide the cosmetic row or theme rows
    // built on that table.
    if ((l->flags & kLayerCosmetic) || LayerIsNumbered(l)) return 1;
    return !l->table || l->table->userOff[kUserDisplayMap] == 0;
}
Flag16 LayerCanThemeObjects(const LayerRec* l) {
    if (!l || LayerIsNumbered(l)) return 0;
    const TableRec* source = LayerGetSourceTable(l);
    const BaseTableRec* base = source ? BaseTableOf(source) : nullptr;
    if (!base) return 0;
    // Regions are the third object counter, counted also in pending edits.
    if (base->mapPart.counterC > 0) return 1;
    // A table with no saved regions still qualifies when its unsaved edits have added one.
    return base->edit && base->edit->mapPart && base->edit->mapPart->counterC > 0;
}
Flag16 LayerIsNumberedOrGrid(const LayerRec* l) {
    return LayerIsNumbered(l) || LayerIsContinuousGrid(l);
}
Flag16 LayerIsPlainLabelLayer(const LayerRec* l) {
    const int code = LayerKindCode(l);
    // LayerKindCode answers a null layer with the vector code, so null needs its own test here
    // before the layer is used.
    if (!l || (code != kLayerKindGraphic && code != kLayerKindVector && code != kLayerKindVectorOther))
        return 0;
    LegendLayerRec legend{};
    LegendLayerFromLayer(l, &legend, nullptr);
    return LayerHasObjects(&legend) && !LayerHasShields(&legend);
}
Flag16 LayerIsGridTable(const LayerRec* l) {
    return l && TblIsGridRaster(l->table);
}
Flag16 LayerTableIsContinuousGrid(const LayerRec* l) {
    return l && TblIsGridPlain(l->table);
}

void LayerCoordsFromCurrentSys(const LayerRec* layer, const DPoint* point, IntPoint* out) {
    if (!out) return;
    *out = IntPoint{0, 0};
    if (!layer || !point) return;
    CoordSysRec current{}, table{};
    if (!GetCurrentCoordSys(&current)) return;
    LayerGetCoordSys(layer, &table);
    if (CSysSameDatumAs(&current, &table, 0)) {
        CSysCoordsToInt(point, out, &table, 1);
        return;
    }
    DPoint geo{};
    DatumRec datum{};
    // With differing datums the point goes through geographic coordinates: out of the current
    // system, then into the table's integers, carrying the datum found on the way.
    CSysCoordsToGeo(point, &geo, &datum, &current, 1);
    CSysGeoToInt(&geo, &datum, out, &table, 1);
}

Flag16 LayerTableStillOpen(const LayerRec* layer) {
    if (!layer || !layer->table) return 0;
    // The table pointer is only compared with the open tables, not followed, so the test also
    // works when the table has been closed and its record freed. LayerFree relies on this before
    // it touches the table.
    for (TableRec* t = TableUserListFirst(); t; t = t->next)
        if (t == layer->table) return 1;
    for (TableRec* t = TablePrivateListFirst(); t; t = t->next)
        if (t == layer->table) return 1;
    return 0;
}

Flag16 LayerVisibleAtZoom(const LayerRec* layer, const MapContent* map) {
    if (!layer || layer->displayMode == kLayerDisplayOff) return 0;
    // The zoom range counts only with the layering flag set and a map to measure; otherwise a
    // layer that is not off is visible.
    if (!(layer->flags & kLayerZoomLayering) || !map) return 1;
    double z = 0;
    // The map's zoom is brought into the layer's units before comparing. Both ends are included:
    // with the default range of 0 to 100000, a converted zoom of exactly 100000 still shows the
    // layer.
    UnitsConvert(&z, layer->zoomUnits, map->settledZoom, map->distanceUnits.unit);
    return z >= layer->zoomMin && z <= layer->zoomMax;
}

LayerRec* LayerListNth(const LayerList* list, int index) {
    // Index 0 is the first layer. An index past the end gives null: with two layers, index 2 walks
    // off the list.
    if (!list || index < 0) return nullptr;
    LayerRec* l = list->first;
    while (l && index-- > 0) l = l->next;
    return l;
}
int LayerListCount(const LayerList* list) {
    int n = 0;
    for (LayerRec* l = list ? list->first : nullptr; l; l = l->next) ++n;
    return n;
}
void LayerListSetMap(LayerList* list, MapContent* map) {
    for (LayerRec* l = list ? list->first : nullptr; l; l = l->next) l->map = map;
}
// The layer must not be in a list already, as its next pointer is overwritten. Its map is not set
// here; LayerListSetMap does that.
void LayerListInsert(LayerList* list, LayerRec* layer, int atTop) {
    if (!list || !layer) return;
    if (atTop) {
        layer->next = list->first;
        list->first = layer;
        // The end changes only when the list was empty and the new layer is both first and last.
        if (!list->last) list->last = layer;
    } else {
        layer->next = nullptr;
        if (list->last)
            list->last->next = layer;
        else
            list->first = layer;
        list->last = layer;
    }
}
// Unlinks the layer without freeing it; a layer that is not in the list gives 0 and changes
// nothing.
Flag16 LayerListRemove(LayerList* list, LayerRec* layer) {
    if (!list || !layer) return 0;
    LayerRec* prev = nullptr;
    for (LayerRec* l = list->first; l; prev = l, l = l->next) {
        if (l != layer) continue;
        (prev ? prev->next : list->first) = l->next;
        // Removing the only layer leaves prev null, so first and last both become null and the
        // next insert finds an empty list.
        if (list->last == l) list->last = prev;
        l->next = nullptr;
        return 1;
    }
    return 0;
}
