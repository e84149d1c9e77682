// The records of cartographic legends and their frames: the legend's map
// record and settings, the hidden backing table of each frame and its rows,
// the links back to the source map, and the legend keys of table metadata.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/apprec.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "core/utils.h"
#include "frame/winreg.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/stylerec.h"
#include "kestrel/expr.h"
#include "kestrel/runtext.h"
#include "mapwin/cartleg.h"
#include "mapwin/labellists.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapsys.h"
#include "mapwin/styleset.h"
#include "mapwin/stylesetlayer.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/objstore.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/searchcursor.h"
#include "tables/tablemaint.h"
#include "tables/tablerec.h"
#include "themes/theme.h"

namespace {

// Last number put into an LGNDnnnn table name. CartFrameTableName advances it before each try, so
// a value of 41 makes LGND0042 the next name tried.
int gCartNameCounter = 0;

// Declared width of the ObjLabel column and also the cut CartQuoted applies, so a label literal is
// never longer than its column. Both uses must change together.
constexpr int kCartLabelWidth = 256;

// The layer name stands in for the table name in Insert statements, so a frame layer must keep the
// alias of its backing table as its name.
std::string CartAliasOf(LayerRec* frame) {
    char name[64] = {};
    LayerGetName(frame, name, sizeof name);
    return name;
}

bool CartRun(const std::string& text) {
    return ExecStatementText(text.c_str(), 0) != 0;
}

// Null becomes an empty literal. The text is cut to 256 characters before quoting, not after, so
// the cut cannot lose the closing quote or split an escaped one; the wider buffer leaves room for
// the characters that quoting adds.
std::string CartQuoted(const char* text) {
    char quoted[4 * kCartLabelWidth + 8];
    char bounded[kCartLabelWidth + 1];
    StrCopyBounded(bounded, text ? text : "", sizeof bounded);
    StrQuoteDouble(quoted, bounded, sizeof quoted);
    return quoted;
}

// Points into the base table's record, so the result must not outlive the frame's table. On null,
// CartRectOf and CartFramePointOf use the coordinates unconverted, while CartLegendFramePosition
// fails.
const CoordSysRec* CartFrameSys(LayerRec* frame) {
    TableRec* t = frame ? LayerGetTable(frame) : nullptr;
    BaseTableRec* b = t ? BaseTableOf(t) : nullptr;
    return b ? &b->mapPart.coordsys : nullptr;
}

// One live row of a frame's table with its object (owned).
struct CartRow {
    std::int32_t row = 0;
    MapObject object{};
};

// Counterpart of CartRowsRead, due on every path after it. CartRow has no destructor that frees
// the object, so letting the vector go out of scope is not enough.
void CartRowsFree(std::vector<CartRow>* rows) {
    for (CartRow& r : *rows) ObjFreeData(&r.object);
    rows->clear();
}

// Every row of the frame's table that holds an object, in row order.
Flag16 CartRowsRead(LayerRec* frame, std::vector<CartRow>* rows) {
    // This drops entries without freeing their objects, so a vector that still holds rows must go
    // through CartRowsFree before it is passed in again.
    rows->clear();
    TableRec* t = frame ? LayerGetTable(frame) : nullptr;
    if (!t) return 0;
    SearchCursor c{};
    if (!SearchCursorOpen(&c, t)) {
        SearchCursorClose(&c);
        return 0;
    }
    const std::int32_t count = TableRowCount(t);
    for (std::int32_t row = 1; row <= count; ++row) {
        CartRow r;
        InitMapObject(&r.object, kObjNone);
        // Rows that cannot be fetched or hold no object are passed over, so the row ids in the
        // vector can have gaps. The object was initialised beforehand, which lets ObjFreeData run
        // on it even after a failed fetch.
        if (!SearchCursorFetch(&c, row, 1, &r.object, nullptr) || r.object.kind == kObjNone) {
            ObjFreeData(&r.object);
            continue;
        }
        r.row = row;
        // Ownership of the object's data passes to the vector's entry, which is why r is not freed
        // here.
        rows->push_back(r);
    }
    SearchCursorClose(&c);
    return 1;
}

// The row id of entry n (from 1): the n-th live row after the subtitle's.
std::int32_t CartEntryRowId(LayerRec* frame, std::int32_t n) {
    // Counting goes over live rows, not ids: with live rows 1, 2, 3, 4 and 6, entry 1 is row 4,
    // entry 2 is row 6 and entry 3 gives 0. Each call reads the whole table, so keep it out of
    // long loops.
    if (n < 1) return 0;
    std::vector<CartRow> rows;
    CartRowsRead(frame, &rows);
    std::int32_t seen = 0, id = 0;
    for (const CartRow& r : rows) {
        // Rows 1 to 3 are the border, the title and the subtitle; entries start after them.
        if (r.row <= 3) continue;
        if (++seen == n) {
            id = r.row;
            break;
        }
    }
    CartRowsFree(&rows);
    return id;
}

// The "ObjLabel" text of a row.
Flag16 CartRowText(LayerRec* frame, std::int32_t row, char* out, std::size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    TableRec* t = frame ? LayerGetTable(frame) : nullptr;
    if (!t || row <= 0 || row > TableRowCount(t)) return 0;
    // The table stays acquired while a row is fetched and an expression is evaluated against it.
    // Each path after this point must reach ReleaseTable.
    if (!AcquireTable(t)) return 0;
    std::int16_t end = 0;
    // FetchRow makes the row current, and the column expression below is then evaluated for that
    // row. The column at index 0 is ObjLabel because CartFrameCreate declares it first.
    Flag16 ok = FetchRow(t, kFetchRow, row, nullptr, nullptr, &end) && !end;
    QueryColumn* columns = TableColumns(t);
    if (ok && columns && t->columnCount > 0)
        ok = EvaluateExpressionToTextLocal(columns[0].expression, out, size);
    else
        ok = 0;
    ReleaseTable(t);
    return ok;
}

// Reads a key as optional: out is empty whenever 0 is returned, and a key with a reported size of
// 0 counts as missing. Errors raised by the lookup are cleared only if none were pending before
// it, so an earlier error of the caller survives.
Flag16 CartLegendMetadata(TableRec* table, const char* key, char* out, int size) {
    if (!table || !out || size <= 0) return 0;
    out[0] = 0;
    const int before = ErrCount();
    Flag16 found = TableMetadataValueSize(table, key) > 0 && TableMetadataGet(table, key, size, out);
    if (!found && before == 0 && ErrCount() > 0) ErrClear();
    if (!found) out[0] = 0;
    return found;
}

// A null value is stored as empty text. As in CartLegendMetadata, a failure is told by the result
// alone and its errors are dropped, unless some were already pending.
Flag16 CartLegendMetadataSet(TableRec* table, const char* key, const char* value) {
    if (!table) return 0;
    const int before = ErrCount();
    Flag16 ok = TableMetadataSetAndSave(table, key, value ? value : "");
    if (!ok && before == 0 && ErrCount() > 0) ErrClear();
    return ok ? 1 : 0;
}

// A stored font counts only if it has both a positive size and a face name. Otherwise the label
// default font is taken with the given size and style, so a zeroed preference still gives a font
// that can be drawn.
FontStyle CartUsableFont(const FontStyle& font, std::int16_t size, std::uint32_t style) {
    if (font.pointSize > 0 && font.faceName[0]) return font;
    FontStyle f = *LabelDefaultFont();
    f.pointSize = size;
    f.style = style;
    f.backColour = 0xFFFFFF;
    return f;
}

}  // namespace

// Out is initialised before anything can fail, so it can be read after either result. On 1 the
// caller owns the object and must call ObjFreeData; on 0 there is nothing to free. Out itself must
// not be null.
Flag16 CartFrameRowObject(LayerRec* frame, std::int32_t row, MapObject* out) {
    TableRec* t = frame ? LayerGetTable(frame) : nullptr;
    InitMapObject(out, kObjNone);
    if (!t || row <= 0) return 0;
    SearchCursor c{};
    Flag16 ok =
        SearchCursorOpen(&c, t) && SearchCursorFetch(&c, row, 1, out, nullptr) && out->kind != kObjNone;
    SearchCursorClose(&c);
    // A row may have been fetched in part before the failure, so its data is released and out is
    // put back to the empty state.
    if (!ok) ObjFreeData(out), InitMapObject(out, kObjNone);
    return ok;
}

// ExprItemFree takes the address of a pointer, so it is given the local parameter and the owner's
// own pointer is not touched.
void CartItemFree::operator()(ExprItem* item) const {
    ExprItemFree(&item);
}

// ---- records ------------------------------------------------------------------

MapWinRec* CartLegendRecAlloc() {
    // Builds a map window record and hangs a CartLegendRec on its content; that pointer is what
    // MapWinIsCartLegend later tests. The caller gets both or null, never a window without its
    // legend.
    MapWinRec* rec = MapWinRecAlloc();
    auto* legend = rec ? new (std::nothrow) CartLegendRec : nullptr;
    // Legend stays null when the window record itself could not be made, so this one branch
    // handles both failures.
    if (!legend) {
        if (rec) MapWinDestroy(&rec);
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return nullptr;
    }
    rec->content->cartLegend = legend;
    rec->pendingLayer = -1;
    return rec;
}

// Null for a null record and for a map window that is no cartographic legend, which is how the
// accessors below come to their default results. Content is not checked, so the record must have
// one.
CartLegendRec* CartLegendOf(const MapWinRec* legend) {
    return legend ? legend->content->cartLegend : nullptr;
}

Flag16 MapWinIsCartLegend(const MapWinRec* rec) {
    return rec && rec->content->cartLegend ? 1 : 0;
}

// The window data is untyped, so its kind must match before the cast. The second test rejects a
// window whose legend record has been removed, as after CartLegendFreeDefaults.
MapWinRec* CartLegendOfWindow(PwlWindow* window) {
    int kind = 0;
    void* data = window ? MapSysKindData(window, &kind) : nullptr;
    auto* rec = kind == kWinKindCartLegend ? static_cast<MapWinRec*>(data) : nullptr;
    return MapWinIsCartLegend(rec) ? rec : nullptr;
}

// Keeps the box and its code in step: 700 goes with a box of 40 by 15, 750 with 40 by 25.
// CartLegendStyleSizeLarge looks at the code alone, so the three fields should change only
// together.
void CartLegendSetSampleSize(CartLegendRec* legend, int large) {
    if (!legend) return;
    legend->boxWidth = 40;
    legend->sampleCode = large ? 750 : 700;
    legend->boxHeight = large ? 25 : 15;
}

// Checks everything before it writes, so a failure leaves the legend record unchanged. The
// statement is kept as a plain pointer and not copied: it must stay alive until
// CartLegendCreateFrames, and the inserting of the borders, are done with it.
Flag16 CartLegendRecInit(MapWinRec* legend, CartLegendStmt* stmt,
                         std::unique_ptr<CartDefaultFrame> defaults) {
    CartLegendRec* c = CartLegendOf(legend);
    if (!c || !stmt) return 0;
    PwlWindow* source = MapWinFromId(stmt->window);
    int kind = 0;
    if (source) MapSysKindData(source, &kind);
    // The source must be a map window with a map record; a legend cannot be built on a browser, a
    // layout or another legend.
    if (!source || kind != kWinKindMap || !MapWinFromWindow(source)) return 0;
    c->sourceWindow = source;
    c->sourceMap = MapWinFromWindow(source);
    // CartFrameCreate prints these numbers as the map bounds of each frame's table, whose units
    // are inches.
    c->bounds = IntRect{0, 0, 300, 300};
    c->orientation = stmt->orientation;
    c->scrollBarState = stmt->scrollBars;
    legend->scrollBars = stmt->scrollBars;
    c->alignWord = 2;
    c->stmt = stmt;
    c->defaults = std::move(defaults);
    int large = 0;
    // From 780 on the statement's own style size decides. At exactly 750 only a custom orientation
    // gives large samples; with any other version, say 700 with a custom orientation, they are
    // small.
    const int version = SyntaxVersion();
    if (version >= 780)
        large = stmt->styleSize ? 1 : 0;
    else
        large = version == 750 && stmt->orientation == kCartCustom ? 1 : 0;
    CartLegendSetSampleSize(c, large);
    return 1;
}

void CartLegendReleaseFrames(MapWinRec* legend) {
    if (!legend) return;
    while (legend->content->layers.first) {
        LayerRec* l = legend->content->layers.first;
        // The head is unlinked before it is freed, because CartLegendFreeFrame destroys the layer
        // along with its next pointer. The list is therefore valid each time a frame is torn down.
        legend->content->layers.first = l->next;
        if (!legend->content->layers.first) legend->content->layers.last = nullptr;
        CartLegendFreeFrame(&l);
    }
    legend->content->layers = LayerList{};
    legend->content->layerCount = 0;
}

void CartLegendRecFree(MapWinRec* legend) {
    if (!legend) return;
    // The frames go first, since MapWinDestroy takes away the record whose content holds their
    // list, and their hidden tables still have to be dropped.
    CartLegendReleaseFrames(legend);
    MapWinDestroy(&legend);
}

// Deletes the whole CartLegendRec, not just the default frame in it. From then on
// MapWinIsCartLegend gives 0 for the record and the accessors give their values for "no legend".
void CartLegendFreeDefaults(MapWinRec* legend) {
    if (!legend || !legend->content || !legend->content->cartLegend) return;
    delete legend->content->cartLegend;
    legend->content->cartLegend = nullptr;
}

// The former defaults are destroyed here, so a pointer obtained earlier from MapWinCartLegendStyle
// must not be used afterwards.
void CartLegendSetDefaults(MapWinRec* legend, std::unique_ptr<CartDefaultFrame> defaults) {
    if (CartLegendRec* c = CartLegendOf(legend)) c->defaults = std::move(defaults);
}

// ---- backing tables --------------------------------------------------------------

void CartFrameNameCounterSet(int value) {
    gCartNameCounter = value;
}

// Picks a file name in the temporary folder that is not in use, and the alias that belongs to it.
// It creates no file; CartFrameCreate does that by running Create Table. The result is 0 if a
// buffer is too small or all 10000 numbers are taken.
Flag16 CartFrameTableName(char* path, std::size_t pathSize, char* alias, std::size_t aliasSize) {
    if (!path || !alias || pathSize < 260 || aliasSize < 32) return 0;
    char folder[kPathSize] = {};
    FolderGetText(TempFolderGet(), folder);
    for (int tries = 0; tries < 10001; ++tries) {
        // Numbers run from 0 to 9999 and wrap, so 9999 is followed by 0. With 10001 tries the
        // search covers each number at least once, wherever it starts.
        gCartNameCounter = gCartNameCounter >= 9999 ? 0 : gCartNameCounter + 1;
        // The format puts no separator between folder and name, so the folder text has to end with
        // one.
        std::snprintf(path, pathSize, "%sLGND%04d.TAB", folder, gCartNameCounter);
        if (!PathFileExists(path, 0)) {
            char name[kPathSize];
            PathToAlias(path, name);
            StrCopyBounded(alias, name, aliasSize);
            return 1;
        }
    }
    return 0;
}

// Makes the hidden table through statement text, then a layer over it, then the frame record. A
// failure after the table exists drops the table again. The returned layer is in no list yet; the
// caller inserts it and later frees it with CartLegendFreeFrame.
LayerRec* CartFrameCreate(MapWinRec* legend, const IntRect* bounds) {
    char path[kPathSize] = {}, alias[32] = {};
    if (!legend || !bounds || !CartFrameTableName(path, sizeof path, alias, sizeof alias)) return nullptr;
    char quotedPath[2 * kPathSize + 4];
    char text[sizeof quotedPath + 256];
    StrQuoteDouble(quotedPath, path, sizeof quotedPath);
    // The column order matters: CartRowText and CartFrameSetRowLabel take the label from the first
    // column, and CartInsertRow supplies its values in this order without naming columns.
    std::snprintf(text, sizeof text,
                  "Create Table \"%s\" (%s Char(%d), %s SmallInt) file %s TYPE NATIVE HIDE", alias,
                  "ObjLabel", kCartLabelWidth, "Marked", quotedPath);
    if (!CartRun(text)) return nullptr;
    TableRec* table = nullptr;
    if (!FindTableByNameEx(alias, nullptr, &table, 1) || !table) return nullptr;
    // NonEarth inches let the layout give positions in inches; CartRectOf and CartFramePointOf
    // convert them through this coordinate system.
    std::snprintf(text, sizeof text,
                  "Create Map For %s CoordSys NonEarth Units \"in\" Bounds (%d, %d) (%d, %d)", alias,
                  bounds->x1, bounds->y1, bounds->x2, bounds->y2);
    // Looks the alias up again instead of relying on the table pointer, so a table that is no
    // longer open is not dropped a second time.
    auto dropTable = [&] {
        if (FindTableByNameEx(alias, nullptr, &table, 1) && table) DropTable(alias);
    };
    if (!CartRun(text) || !FindTableByNameEx(alias, nullptr, &table, 1) || !table || !BaseTableOf(table)) {
        dropTable();
        return nullptr;
    }
    // The program's own hidden table: out of every list of the user's tables.
    table->hidden = 1;
    table->noSave = 1;
    // The frame's rows are inserted, updated and deleted later, so the table must accept writes
    // although it is hidden and never saved.
    table->readOnlyTable = 0;
    TableRegistryMakePrivate(table);
    MemHandle h = nullptr;
    LayerRec* layer = nullptr;
    if (!LayerAlloc(&h, &layer)) {
        dropTable();
        return nullptr;
    }
    LayerInit(layer, table);
    auto* frame = new (std::nothrow) CartFrameRec;
    if (!frame) {
        // The layer is released before the table it was initialised with.
        LayerFree(&h, layer);
        dropTable();
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return nullptr;
    }
    // From here on the layer owns the frame record, and CartLegendFreeFrame deletes it.
    layer->legendFrame = frame;
    layer->flags |= kLayerSelectable;
    layer->map = legend->content;
    // Labels are automatic, with the overlap and duplicate checks off, so two entries with the
    // same text can both show it.
    LayerLabelSetAuto(layer, 1);
    LayerLabelSetNoOverlap(layer, 0);
    LayerLabelSetNoDuplicates(layer, 0);
    LayerLabelSetLineKind(layer, 0);
    LayerLabelSetPosition(layer, 5);
    LayerLabelSetOffset(layer, 0);
    return layer;
}

void CartFrameLinkSource(MapWinRec* source, LayerRec* frame, const CartFrameStmt* stmt) {
    CartFrameRec* f = CartFrameOf(frame);
    if (!f || !source || !stmt) return;
    // A borrowed pointer to a layer of the source map; freeing the frame leaves that layer alone.
    // If the statement's number finds no layer it is null, and the frame then counts as one
    // without a theme.
    f->sourceLayer = LayerListNth(&source->content->layers, stmt->layer);
    f->flags = stmt->noRefresh ? 0u : static_cast<std::uint32_t>(kCartFrameFollows);
    if (stmt->item) {
        // A copy, so that the frame does not depend on the statement after it has been linked.
        f->item.reset(ExprItemDup(stmt->item.get()));
    } else {
        // Without a Using clause the entries are the styles the layer draws.
        auto* item = new (std::nothrow) ExprItem{};
        if (item) StyleNameKind(item, nullptr);
        f->item.reset(item);
    }
    // The frame of a theme starts out shown or hidden according to the theme's own legend setting.
    if (f->sourceLayer && LayerIsNumberedOrGrid(f->sourceLayer))
        frame->displayMode = LayerThemeLegendFlag(f->sourceLayer) ? kLayerDisplayGraphic : kLayerDisplayOff;
}

Flag16 CartLegendCreateFrames(MapWinRec* legend) {
    CartLegendRec* c = CartLegendOf(legend);
    if (!c || !c->stmt) return 0;
    bool last = false;
    for (const CartFrameStmt& fs : c->stmt->frames) {
        LayerRec* frame = CartFrameCreate(legend, &c->bounds);
        last = frame != nullptr;
        if (!frame) continue;
        CartFrameLinkSource(c->sourceMap, frame, &fs);
        LayerListInsert(&legend->content->layers, frame, 0);
    }
    // Counted from the list and not from the statement, because frames that could not be created
    // are missing from the list.
    legend->content->layerCount = static_cast<std::int16_t>(LayerListCount(&legend->content->layers));
    if (!last) return 0;
    LayerListSetMap(&legend->content->layers, legend->content);
    return 1;
}

// Undoes CartFrameCreate: the frame record, the label state, the hidden table and then the layer.
// Null, or a pointer to null, is accepted, and the caller's pointer is cleared. The layer must
// already be out of its list.
void CartLegendFreeFrame(LayerRec** layer) {
    if (!layer || !*layer) return;
    LayerRec* l = *layer;
    auto* f = static_cast<CartFrameRec*>(l->legendFrame);
    l->legendFrame = nullptr;
    delete f;
    // The table may have been closed before the frame goes. The layer's table pointer is used only
    // after this check.
    TableRec* table = LayerTableStillOpen(l) ? LayerGetTable(l) : nullptr;
    if (l->labelState) LabelStateFree(&l->labelState);
    if (table) {
        char alias[32];
        // DropTable gets a copy of the alias, since the text being copied lives in the record of
        // the very table that is dropped.
        StrCopyBounded(alias, table->alias, sizeof alias);
        const int before = ErrCount();
        // Failing to drop a table the user never saw is not reported. Errors pending from before
        // are kept.
        if (!DropTable(alias) && before == 0) ErrClear();
    }
    LayerFree(nullptr, l);
    *layer = nullptr;
}

// ---- accessors -------------------------------------------------------------------

PwlWindow* CartLegendSourceWindow(const MapWinRec* legend) {
    const CartLegendRec* c = CartLegendOf(legend);
    return c ? c->sourceWindow : nullptr;
}

std::int32_t CartLegendOrientation(const MapWinRec* legend) {
    const CartLegendRec* c = CartLegendOf(legend);
    return c ? c->orientation : 0;
}

// Custom gives 3 and landscape 2; anything else gives 1, including a record that is no legend,
// whose orientation reads as 0.
std::int32_t CartLegendOrientationCode(const MapWinRec* legend) {
    const std::int32_t o = CartLegendOrientation(legend);
    return o == kCartCustom ? 3 : o == kCartLandscape ? 2 : 1;
}

// Returns the previous orientation, or -2 if there is no legend, which keeps that failure apart
// from the 0 the getter gives. The value is stored unchecked.
std::int32_t CartLegendSetOrientation(MapWinRec* legend, std::int32_t value) {
    CartLegendRec* c = CartLegendOf(legend);
    if (!c) return -2;
    const std::int32_t old = c->orientation;
    c->orientation = value;
    return old;
}

void CartLegendSetOrientationCode(MapWinRec* legend, std::int32_t code) {
    // A code other than 2 or 3 becomes portrait, so the codes from CartLegendOrientationCode
    // convert back as expected.
    CartLegendSetOrientation(legend, code == 2 ? kCartLandscape : code == 3 ? kCartCustom : kCartPortrait);
}

std::int32_t CartLegendLayoutWord(const MapWinRec* legend) {
    const CartLegendRec* c = CartLegendOf(legend);
    return c ? c->alignWord : 2;
}

std::int32_t CartLegendSetAlignWord(MapWinRec* legend, std::int32_t value) {
    CartLegendRec* c = CartLegendOf(legend);
    if (!c) return 0;
    const std::int32_t old = c->alignWord;
    c->alignWord = value;
    return old;
}

std::int32_t CartLegendSampleSize(const MapWinRec* legend) {
    const CartLegendRec* c = CartLegendOf(legend);
    return c ? c->sampleCode : 700;
}

Flag16 CartLegendStyleSizeLarge(const MapWinRec* legend) {
    return CartLegendSampleSize(legend) != 700 ? 1 : 0;
}

Flag16 CartLegendSampleBox(MapWinRec* legend, std::int32_t* width, std::int32_t* height) {
    const CartLegendRec* c = CartLegendOf(legend);
    if (!c) return 0;
    if (width) *width = c->boxWidth;
    if (height) *height = c->boxHeight;
    return 1;
}

const CartDefaultFrame* MapWinCartLegendStyle(const MapWinRec* legend) {
    const CartLegendRec* c = CartLegendOf(legend);
    return c ? c->defaults.get() : nullptr;
}

MapWinRec* WinLegendLink(const MapWinRec* legend) {
    const CartLegendRec* c = CartLegendOf(legend);
    return c ? c->sourceMap : nullptr;
}

Flag16 CartLegendBounds(const MapWinRec* legend, DRect* out) {
    const CartLegendRec* c = CartLegendOf(legend);
    if (!c || !out) return 0;
    *out = DRect{static_cast<double>(c->bounds.x1), static_cast<double>(c->bounds.y1),
                 static_cast<double>(c->bounds.x2), static_cast<double>(c->bounds.y2)};
    return 1;
}

// Null for a null layer and for one without a frame record, so ordinary map layers may be passed
// in. The cast holds only as long as legendFrame is given nothing but a CartFrameRec.
CartFrameRec* CartFrameOf(const LayerRec* frame) {
    return frame ? static_cast<CartFrameRec*>(frame->legendFrame) : nullptr;
}

LayerRec* LayerLegendFrameRef(const LayerRec* frame) {
    const CartFrameRec* f = CartFrameOf(frame);
    return f ? f->sourceLayer : nullptr;
}

// Splits frames into two kinds. A theme's frame takes its title and subtitle from the theme, and
// the functions for texts, fonts and entries refuse it; its table is used for the border row.
// Other frames keep texts and entries as rows. A frame without a source counts as the second kind.
Flag16 CartLegendFrameIsTheme(const LayerRec* frame) {
    LayerRec* source = LayerLegendFrameRef(frame);
    return source && LayerIsNumberedOrGrid(source) ? 1 : 0;
}

Flag16 CartLegendLayerIsTheme(const LayerRec* frame) {
    return CartLegendFrameIsTheme(frame);
}

Flag16 CartLegendFrameFlag(const LayerRec* frame) {
    const CartFrameRec* f = CartFrameOf(frame);
    return f && (f->flags & kCartFrameFollows) ? 1 : 0;
}

const ExprItem* CartFrameItemRec(const LayerRec* frame) {
    const CartFrameRec* f = CartFrameOf(frame);
    return f ? f->item.get() : nullptr;
}

Flag16 CartLegendFrameItemText(const LayerRec* frame, char* out, std::size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (CartLegendFrameIsTheme(frame)) return 0;
    const ExprItem* item = CartFrameItemRec(frame);
    return item ? ExprItemGetText(item, out, size) : 0;
}

// Needs more than CartLegendFrameItemText: compiled code in the item, and the source layer,
// because the expression is written out against that layer's table. Out stays empty on failure.
Flag16 CartLegendFrameItemExpr(const LayerRec* frame, char* out, std::size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (CartLegendFrameIsTheme(frame)) return 0;
    const ExprItem* item = CartFrameItemRec(frame);
    LayerRec* source = LayerLegendFrameRef(frame);
    if (!item || !item->code || !source) return 0;
    return ExprItemToText(item, LayerGetSourceTable(source), out, size);
}

// Gives the position in the source map's list counted from 0, so the first layer is 0. The stored
// pointer is only compared, so a layer that has left the map gives -1.
std::int32_t CartLegendFrameLayerIndex(const MapWinRec* legend, const LayerRec* frame) {
    const CartLegendRec* c = CartLegendOf(legend);
    LayerRec* source = LayerLegendFrameRef(frame);
    if (!c || !c->sourceMap || !source) return -1;
    int i = 0;
    for (LayerRec* l = c->sourceMap->content->layers.first; l; l = l->next, ++i)
        if (l == source) return i;
    return -1;
}

// If several frames show the same source layer, the first in the legend's list is returned. On
// failure *frame is null.
Flag16 MapWinFindLayerByFrameRef(const MapWinRec* legend, const LayerRec* source, LayerRec** frame) {
    if (frame) *frame = nullptr;
    if (!legend || !source) return 0;
    for (LayerRec* l = legend->content->layers.first; l; l = l->next)
        if (LayerLegendFrameRef(l) == source) {
            if (frame) *frame = l;
            return 1;
        }
    return 0;
}

// Points into the frame record itself, so it is valid only until CartLegendFreeFrame runs.
CartFrameLayout* CartFrameLayoutRec(LayerRec* frame) {
    CartFrameRec* f = CartFrameOf(frame);
    return f ? &f->layout : nullptr;
}

// Stricter than CartLegendFrameObjectRect: row 1 must hold a rectangle, since callers change the
// object and store it back. On 1 the caller frees it.
Flag16 CartFrameFetchBorder(LayerRec* frame, MapObject* out) {
    if (!CartFrameRowObject(frame, 1, out)) return 0;
    if (out->kind != kObjRect) {
        ObjFreeData(out);
        InitMapObject(out, kObjNone);
        return 0;
    }
    return 1;
}

// Gives the bounds in the table's internal coordinates, whatever kind of object row 1 holds.
// CartLegendFramePosition converts them to inches.
Flag16 CartLegendFrameObjectRect(LayerRec* frame, IntRect* out) {
    MapObject o;
    if (!out || !CartFrameRowObject(frame, 1, &o)) return 0;
    *out = o.bounds;
    ObjFreeData(&o);
    return 1;
}

Flag16 CartFrameBorderRect(LayerRec* frame, IntRect* out) {
    return CartLegendFrameObjectRect(frame, out);
}

Flag16 CartLegendFrameBorderPen(LayerRec* frame, PenStyle* out) {
    MapObject o;
    if (!out || !CartFrameRowObject(frame, 1, &o)) return 0;
    *out = o.pen;
    ObjFreeData(&o);
    return 1;
}

// Reverses the placement done in CartFrameInsertBorder. A border laid out at x 1, y -1 with width
// 3 and height 2 is stored as (1, -3) to (4, -1), and comes back as corner (1, -1), width 3 and
// height 2, apart from rounding. Each output may be null.
Flag16 CartLegendFramePosition(LayerRec* frame, DPoint* corner, double* width, double* height) {
    IntRect r{};
    const CoordSysRec* cs = CartFrameSys(frame);
    if (!cs || !CartLegendFrameObjectRect(frame, &r)) return 0;
    DPoint p[2] = {{static_cast<double>(r.x1), static_cast<double>(r.y1)},
                   {static_cast<double>(r.x2), static_cast<double>(r.y2)}};
    CSysInternalToRawUnits(p, p, cs, 2);
    // Converting may turn an axis round, so the corners are sorted again before the upper left one
    // is taken.
    const double x1 = std::min(p[0].x, p[1].x), x2 = std::max(p[0].x, p[1].x);
    const double y1 = std::min(p[0].y, p[1].y), y2 = std::max(p[0].y, p[1].y);
    if (corner) *corner = DPoint{x1, y2};
    if (width) *width = x2 - x1;
    if (height) *height = y2 - y1;
    return 1;
}

// A theme supplies its own title; any other frame has it as the label of row 2. Out is empty when
// 0 is returned early, so callers may show it without a test.
Flag16 CartLegendFrameTitle(LayerRec* frame, char* out, std::size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (CartLegendFrameIsTheme(frame)) {
        LayerRec* source = LayerLegendFrameRef(frame);
        return source && source->theme ? ThmLegendTitle(source->theme, out, size) : 0;
    }
    return CartRowText(frame, 2, out, size);
}

Flag16 CartLegendFrameSubtitle(LayerRec* frame, char* out, std::size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (CartLegendFrameIsTheme(frame)) {
        LayerRec* source = LayerLegendFrameRef(frame);
        return source && source->theme ? ThmLegendSubtitle(source->theme, out, size) : 0;
    }
    return CartRowText(frame, 3, out, size);
}

// Returns 0 unless a font was set through CartFrameSetTextFont, which lets the caller fall back to
// its default. The font in the record means nothing while the flag is off.
Flag16 CartLegendFrameTitleFont(LayerRec* frame, FontStyle* out) {
    CartFrameRec* f = CartFrameOf(frame);
    if (!f || !out || CartLegendFrameIsTheme(frame) || !f->titleFontOwn) return 0;
    *out = f->titleFont;
    return 1;
}

Flag16 CartLegendFrameSubtitleFont(LayerRec* frame, FontStyle* out) {
    CartFrameRec* f = CartFrameOf(frame);
    if (!f || !out || CartLegendFrameIsTheme(frame) || !f->subtitleFontOwn) return 0;
    *out = f->subtitleFont;
    return 1;
}

// The entries share the layer's label font, unlike the title and subtitle, whose fonts live in the
// frame record.
Flag16 CartLegendFrameFont(LayerRec* frame, FontStyle* out) {
    if (!frame || !out || CartLegendFrameIsTheme(frame)) return 0;
    return LayerGetLabelFont(frame, out);
}

// Counts live rows above 3 in place of subtracting 3 from the table's row count, which would
// include rows without an object. The result is thus the highest n that CartEntryRowId accepts.
std::int32_t CartLegendCountStyles(LayerRec* frame) {
    if (!frame || CartLegendFrameIsTheme(frame)) return 0;
    std::vector<CartRow> rows;
    CartRowsRead(frame, &rows);
    std::int32_t n = 0;
    for (const CartRow& r : rows)
        if (r.row > 3) ++n;
    CartRowsFree(&rows);
    return n;
}

Flag16 CartLegendFrameStyleRow(LayerRec* frame, std::int32_t n, MapObject* out) {
    if (!out) return 0;
    InitMapObject(out, kObjNone);
    if (!frame || CartLegendFrameIsTheme(frame)) return 0;
    const std::int32_t row = CartEntryRowId(frame, n);
    return row ? CartFrameRowObject(frame, row, out) : 0;
}

// The codes are the ones ExpandLegendKindText understands: 1 for areas, 2 for lines, 3 for points
// and 5 for collections. A missing entry or another kind of object, such as a text, gives 0.
std::int32_t CartLegendStyleRowKind(LayerRec* frame, std::int32_t n) {
    MapObject o;
    if (!CartLegendFrameStyleRow(frame, n, &o)) return 0;
    std::int32_t kind = 0;
    switch (o.kind) {
        case kObjRect:
        case kObjRegion:
            kind = 1;
            break;
        case kObjLine:
        case kObjPolyline:
            kind = 2;
            break;
        case kObjPoint:
            kind = 3;
            break;
        case kObjCollection:
            kind = 5;
            break;
        default:
            break;
    }
    ObjFreeData(&o);
    return kind;
}

Flag16 CartLegendFrameRowLabel(LayerRec* frame, std::int32_t n, char* out, std::size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (n < 1) return 0;
    const std::int32_t row = CartEntryRowId(frame, n);
    return row ? CartRowText(frame, row, out, size) : 0;
}

std::int32_t CartFrameRowLabelFlag(LayerRec* frame, std::int32_t row) {
    const CartFrameRec* f = CartFrameOf(frame);
    if (!f) return 0;
    if (row == 2) return f->titleFontOwn ? 1 : 0;
    if (row == 3) return f->subtitleFontOwn ? 1 : 0;
    return 0;
}

std::vector<PwlWindow*> CartLegendWindows() {
    std::vector<PwlWindow*> out;
    for (PwlWindow* w : MapSysWindowsOfKind(kWinKindCartLegend))
        if (CartLegendOfWindow(w)) out.push_back(w);
    return out;
}

// Gives the id of the first legend whose source is this map. A busy map window gives -1, while
// null or a map without a legend gives -2, so callers must test for both.
std::int32_t CartLegendFindForMap(PwlWindow* map) {
    if (!map) return -2;
    if (WinIsBusyKind(map)) return -1;
    for (PwlWindow* w : CartLegendWindows())
        if (CartLegendSourceWindow(CartLegendOfWindow(w)) == map) return MapSysIdOf(w);
    return -2;
}

// ---- row writers ----------------------------------------------------------------

Flag16 LayerCommitTable(LayerRec* layer) {
    TableRec* t = layer ? LayerGetTable(layer) : nullptr;
    BaseTableRec* b = t ? BaseTableOf(t) : nullptr;
    if (!b) return 0;
    // Without an open edit there is nothing to write, and that counts as success.
    if (!b->edit) return 1;
    return TableCommit(b, 0);
}

namespace {

// A rectangle (inches, any corner order) in the frame table's coordinates.
IntRect CartRectOf(LayerRec* frame, double x1, double y1, double x2, double y2) {
    const CoordSysRec* cs = CartFrameSys(frame);
    DPoint p[2] = {{x1, y1}, {x2, y2}};
    if (cs) CSysRawUnitsToInternal(p, p, cs, 2);
    IntRect r{static_cast<std::int32_t>(std::lround(p[0].x)), static_cast<std::int32_t>(std::lround(p[0].y)),
              static_cast<std::int32_t>(std::lround(p[1].x)), static_cast<std::int32_t>(std::lround(p[1].y))};
    // Sorted after the conversion, not before, because the conversion can reverse an axis and the
    // object's bounds need x1 <= x2 and y1 <= y2.
    if (r.x1 > r.x2) std::swap(r.x1, r.x2);
    if (r.y1 > r.y2) std::swap(r.y1, r.y2);
    return r;
}

// The label must already be a quoted literal, as CartQuoted makes it, because it goes into the
// statement text as it is. The row is appended, so callers take TableRowCount as its id straight
// afterwards.
Flag16 CartInsertRow(LayerRec* frame, const char* quotedLabel) {
    const std::string alias = CartAliasOf(frame);
    return CartRun("Insert Into " + alias + " Private Values (" + quotedLabel + ", 1)");
}

}  // namespace

IntPoint CartFramePointOf(LayerRec* frame, double x, double y) {
    const CoordSysRec* cs = CartFrameSys(frame);
    DPoint p{x, y};
    if (cs) CSysRawUnitsToInternal(&p, &p, cs, 1);
    return IntPoint{static_cast<std::int32_t>(std::lround(p.x)), static_cast<std::int32_t>(std::lround(p.y))};
}

// Converts the points (0, 0) and (1, 1) and takes the difference, so an offset of the origin
// cancels out. The result is positive even if the axis is reversed, and 1 stands in where no scale
// is known, so a caller can divide by it.
double CartFrameUnitsPerInch(LayerRec* frame, int vertical) {
    const CoordSysRec* cs = CartFrameSys(frame);
    if (!cs) return 1;
    DPoint p[2] = {{0, 0}, {1, 1}};
    CSysRawUnitsToInternal(p, p, cs, 2);
    const double d = vertical ? p[1].y - p[0].y : p[1].x - p[0].x;
    return d != 0 ? std::fabs(d) : 1;
}

// On success the caller owns the object and releases it with FreeMapObject. A null pen or brush
// leaves what the new object came with. The recalculation comes last so that it sees the final
// bounds and styles.
Flag16 CartFrameMakeRect(LayerRec* frame, double x1, double y1, double x2, double y2, const PenStyle* pen,
                         const BrushStyle* brush, MemHandle* handle, MapObject** object) {
    if (!NewMapObject(handle, object, kObjRect, 0)) return 0;
    (*object)->bounds = CartRectOf(frame, x1, y1, x2, y2);
    if (pen) SetObjectAttribute(*object, kAttrPen, pen);
    if (brush) SetObjectAttribute(*object, kAttrBrush, brush);
    ObjRecalc(*object, 0);
    return 1;
}

// Must be the first insert into a fresh frame, because the border is found later as row 1. The
// layout's y is the top edge, so the rectangle reaches down from it by the height.
Flag16 CartFrameInsertBorder(const CartFrameLayout* layout, LayerRec* frame) {
    if (!layout || !frame) return 0;
    PenStyle pen = layout->stmt ? layout->stmt->border : PenStyle{0, 1, 0, 0};
    const BrushStyle hollow{1, 0, 0xFFFFFF, 0};
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!CartFrameMakeRect(frame, layout->x, layout->y - layout->height, layout->x + layout->width, layout->y,
                           &pen, &hollow, &h, &o))
        return 0;
    Flag16 ok = CartInsertRow(frame, "\"\"");
    TableRec* t = LayerGetTable(frame);
    if (ok) ok = ObjStoreInTableRow(t, TableRowCount(t), o, nullptr, nullptr, 0);
    // The object was built only to be stored and is freed whether or not the store worked.
    FreeMapObject(&h);
    if (ok) ok = LayerCommitTable(frame);
    // The only row such a frame gets has an empty label, so automatic labelling has nothing to
    // show.
    if (ok && CartLegendFrameIsTheme(frame)) LayerLabelSetAuto(frame, 0);
    return ok;
}

// Makes a point or a text object for one row. The point matters: rows without an object are
// skipped by CartRowsRead, and the subtitle must stay row 3 even when empty. The caller frees the
// handle on success.
Flag16 CartFrameMakeTitleObject(LayerRec* frame, const std::string& text, const FontStyle* font, double x,
                                double top, double width, MemHandle* handle, MapObject** object) {
    if (!frame || !handle || !object) return 0;
    if (text.empty() || !font) {
        // A frame without this text keeps the row as a bare text point.
        if (!NewMapObject(handle, object, kObjPoint, 0)) return 0;
        const IntPoint p = CartFramePointOf(frame, x, top);
        (*object)->u.point.x = p.x;
        (*object)->u.point.y = p.y;
        SymbolStyle s{};
        s.shape = 0;
        s.colour = 0xFFFFFF;
        s.size = 1;
        s.kind = kSymbolVector;
        SetObjectAttribute(*object, kAttrSymbol, &s);
        ObjRecalc(*object, 0);
        return 1;
    }
    // A text of the map, its box as high as its lines at the font's size.
    if (!NewMapObject(handle, object, kObjText, 0)) return 0;
    MapObject* o = *object;
    if (!ObjSetText(o, text.c_str())) {
        FreeMapObject(handle);
        *object = nullptr;
        return 0;
    }
    int lines = 1;
    for (char ch : text) lines += ch == '\n' ? 1 : 0;
    // There are 72 points to the inch, so two lines at 9 points are 2 * 9 / 72 = 0.25 inch high. A
    // font without a size counts as 10 points.
    const double height = lines * (font->pointSize > 0 ? font->pointSize : 10) / 72.0;
    ObjTextVariant& t = o->u.text;
    t.font = *font;
    // Y grows upwards, so the box hangs down from top. CartFrameInsertText passes a width of 0,
    // and the height is then used as width to keep the box from being empty.
    t.box = CartRectOf(frame, x, top - height, x + (width > 0 ? width : height), top);
    t.height = t.box.y2 - t.box.y1;
    t.angle = 0;
    // Clears bits 1 to 7 and leaves bit 0 and the higher bits as they were.
    t.flags &= ~0xFEu;
    // With an angle of 0 the rotated corners are simply those of the box, taken in order round it.
    // They, the bounds and the box must agree, so whoever moves the box has to set them all.
    t.rotated[0] = IntPoint{t.box.x1, t.box.y1};
    t.rotated[1] = IntPoint{t.box.x2, t.box.y1};
    t.rotated[2] = IntPoint{t.box.x2, t.box.y2};
    t.rotated[3] = IntPoint{t.box.x1, t.box.y2};
    t.lineEnd = IntPoint{(t.box.x1 + t.box.x2) / 2, (t.box.y1 + t.box.y2) / 2};
    o->bounds = t.box;
    return 1;
}

// To be called after the border, for the title first and then for the subtitle, because the row
// number follows from the order of inserts. An empty text still takes up its row.
Flag16 CartFrameInsertText(LayerRec* frame, const std::string& text, const FontStyle* font, double x,
                           double y) {
    if (!frame || CartLegendFrameIsTheme(frame)) return 0;
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!CartFrameMakeTitleObject(frame, text, font, x, y, 0, &h, &o)) return 0;
    Flag16 ok = CartInsertRow(frame, CartQuoted(text.c_str()).c_str());
    TableRec* t = LayerGetTable(frame);
    const std::int32_t row = TableRowCount(t);
    if (ok) ok = ObjStoreInTableRow(t, row, o, nullptr, nullptr, 0);
    FreeMapObject(&h);
    // Keeps the font in the frame record for rows 2 and 3. For another row the call refuses, and
    // that does not change the result here.
    if (ok && !text.empty() && font) CartFrameSetTextFont(frame, row, font);
    return ok;
}

// Expects the border, title and subtitle rows to exist; a row inserted sooner would take one of
// their numbers and not count as an entry. The object remains the caller's to free, and nothing is
// committed here.
Flag16 CartFrameInsertStyleRow(LayerRec* frame, MapObject* object, const char* label) {
    if (!frame || !object || CartLegendFrameIsTheme(frame)) return 0;
    if (!CartInsertRow(frame, CartQuoted(label).c_str())) return 0;
    TableRec* t = LayerGetTable(frame);
    return ObjStoreInTableRow(t, TableRowCount(t), object, nullptr, nullptr, 0);
}

Flag16 CartFrameSetRowLabel(LayerRec* frame, std::int32_t row, const char* text) {
    if (!frame || row <= 0 || CartLegendFrameIsTheme(frame)) return 0;
    // The label column of one row, written straight into the hidden table.
    TableRec* t = LayerGetTable(frame);
    QueryColumn* columns = t ? TableColumns(t) : nullptr;
    BaseTableRec* base = nullptr;
    int column = -1;
    // The first column must be a plain column reference, since the update needs the base table and
    // the column number behind it.
    if (!columns || t->columnCount < 1 || !ExprIsColumnRef(columns[0].expression, &base, &column) || !base)
        return 0;
    ExprCode code = nullptr;
    // The text is compiled as a quoted literal, so its content becomes data and is not read as an
    // expression.
    if (!CompileExpressionText(CartQuoted(text).c_str(), &code, nullptr)) return 0;
    ColumnAssignment* list = nullptr;
    // Until the append succeeds the compiled code belongs to this function and must be freed here.
    // Afterwards the list holds it, and AssignmentListFree is the one release.
    if (!AssignmentListAppend(&list, column, code)) {
        FreeExprCode(&code);
        return 0;
    }
    Flag16 ok = TableUpdateRows(t, base, list, row, 0, 0);
    AssignmentListFree(&list);
    return ok;
}

Flag16 CartFrameSetTitleText(LayerRec* frame, const char* text) {
    return CartFrameSetRowLabel(frame, 2, text);
}

Flag16 CartFrameSetSubtitleText(LayerRec* frame, const char* text) {
    return CartFrameSetRowLabel(frame, 3, text);
}

Flag16 CartFrameSetStyleText(LayerRec* frame, std::int32_t n, const char* text) {
    if (n < 1) return 0;
    const std::int32_t row = CartEntryRowId(frame, n);
    return row ? CartFrameSetRowLabel(frame, row, text) : 0;
}

// Only the title and subtitle rows can have a font of their own. Setting the flag is what makes
// CartLegendFrameTitleFont or CartLegendFrameSubtitleFont report it.
Flag16 CartFrameSetTextFont(LayerRec* frame, std::int32_t row, const FontStyle* font) {
    CartFrameRec* f = CartFrameOf(frame);
    if (!f || !font || (row != 2 && row != 3) || CartLegendFrameIsTheme(frame)) return 0;
    if (row == 2) {
        f->titleFont = *font;
        f->titleFontOwn = true;
    } else {
        f->subtitleFont = *font;
        f->subtitleFontOwn = true;
    }
    // The row's text takes the font when the rows are placed again.
    return 1;
}

Flag16 CartFrameSetTitleFont(LayerRec* frame, const FontStyle* font) {
    return CartFrameSetTextFont(frame, 2, font);
}

Flag16 CartFrameSetSubtitleFont(LayerRec* frame, const FontStyle* font) {
    return CartFrameSetTextFont(frame, 3, font);
}

// Sets the layer's label font, so it changes all entries of the frame at once, not a single one.
Flag16 CartFrameSetStyleFont(LayerRec* frame, const FontStyle* font) {
    if (!frame || !font || CartLegendFrameIsTheme(frame)) return 0;
    return LayerSetLabelFont(frame, font);
}

// Unlike the entry functions this accepts the frame of a theme, because its border is stored this
// way too. The row must exist, the caller keeps the object, and committing is left to the caller.
Flag16 CartFrameStoreRow(LayerRec* frame, MapObject* object, std::int32_t row) {
    TableRec* t = frame ? LayerGetTable(frame) : nullptr;
    if (!t || !object || row <= 0) return 0;
    return ObjStoreInTableRow(t, row, object, nullptr, nullptr, 0);
}

Flag16 CartFrameStoreBorder(LayerRec* frame, MapObject* object) {
    return CartFrameStoreRow(frame, object, 1);
}

Flag16 CartFrameStoreStyleRow(LayerRec* frame, MapObject* object, std::int32_t n) {
    if (CartLegendFrameIsTheme(frame)) return 0;
    const std::int32_t row = CartEntryRowId(frame, n);
    return row ? CartFrameStoreRow(frame, object, row) : 0;
}

// Fetches the border, changes its pen, stores it and commits. If row 1 holds no rectangle nothing
// is written, and if the store fails there is no commit.
Flag16 CartFrameSetBorderPen(LayerRec* frame, const PenStyle* pen) {
    MapObject o;
    if (!pen || !CartFrameFetchBorder(frame, &o)) return 0;
    SetObjectAttribute(&o, kAttrPen, pen);
    Flag16 ok = CartFrameStoreBorder(frame, &o);
    ObjFreeData(&o);
    return ok && LayerCommitTable(frame);
}

// Entries are numbered over live rows, so a deletion moves the later ones up: with entries in rows
// 4, 5 and 6, deleting row 5 makes row 6 entry 2. Row numbers found before are still ids, but an n
// found before may now mean another entry.
Flag16 CartFrameDeleteRow(LayerRec* frame, std::int32_t row) {
    TableRec* t = frame ? LayerGetTable(frame) : nullptr;
    if (!t || row <= 0) return 0;
    return TableDeleteRow(t, row, 0, 0);
}

// ---- metadata --------------------------------------------------------------------

Flag16 TableLegendTitle(TableRec* t, char* out, int size) {
    return CartLegendMetadata(t, "\\Legend\\Title", out, size);
}
Flag16 TableLegendSubtitle(TableRec* t, char* out, int size) {
    return CartLegendMetadata(t, "\\Legend\\Subtitle", out, size);
}
Flag16 TableLegendColumn(TableRec* t, char* out, int size) {
    return CartLegendMetadata(t, "\\Legend\\Column", out, size);
}
Flag16 TableLegendLabel(TableRec* t, char* out, int size) {
    return CartLegendMetadata(t, "\\Legend\\Label", out, size);
}
Flag16 TableLegendAllPoints(TableRec* t, char* out, int size) {
    return CartLegendMetadata(t, "\\Legend\\AllPoints", out, size);
}
Flag16 TableLegendAllLines(TableRec* t, char* out, int size) {
    return CartLegendMetadata(t, "\\Legend\\AllLines", out, size);
}
Flag16 TableLegendAllRegions(TableRec* t, char* out, int size) {
    return CartLegendMetadata(t, "\\Legend\\AllRegions", out, size);
}
Flag16 TableSetLegendTitle(TableRec* t, const char* value) {
    return CartLegendMetadataSet(t, "\\Legend\\Title", value);
}
Flag16 TableSetLegendSubtitle(TableRec* t, const char* value) {
    return CartLegendMetadataSet(t, "\\Legend\\Subtitle", value);
}
Flag16 TableSetLegendColumn(TableRec* t, const char* value) {
    return CartLegendMetadataSet(t, "\\Legend\\Column", value);
}
Flag16 TableSetLegendLabel(TableRec* t, const char* value) {
    return CartLegendMetadataSet(t, "\\Legend\\Label", value);
}

// Asks only for the size and copies no value. As in CartLegendMetadata, errors from a failed
// lookup are dropped unless some were pending already.
Flag16 TableHasMetadataKey(TableRec* table, const char* key) {
    char value[2] = {};
    if (!table || !key) return 0;
    const int before = ErrCount();
    Flag16 found = TableMetadataValueSize(table, key) > 0;
    if (!found && before == 0 && ErrCount() > 0) ErrClear();
    (void)value;
    return found;
}

// The key is looked up in the source layer's table, not in the frame's hidden one. A frame without
// a source has no key.
Flag16 CartFrameHasTitleKey(LayerRec* frame) {
    LayerRec* s = LayerLegendFrameRef(frame);
    return s ? TableHasMetadataKey(LayerGetSourceTable(s), "\\Legend\\Title") : 0;
}

Flag16 CartFrameHasSubtitleKey(LayerRec* frame) {
    LayerRec* s = LayerLegendFrameRef(frame);
    return s ? TableHasMetadataKey(LayerGetSourceTable(s), "\\Legend\\Subtitle") : 0;
}

// ---- layer questions and texts -------------------------------------------------------

Flag16 LayerThemeLegendFlag(const LayerRec* layer) {
    if (!layer || layer->displayMode == kLayerDisplayOff) return 0;
    if (layer->theme) return ThmLegendOnFlag(layer->theme);
    return 1;
}

Flag16 LayerHasVisibleLines(const LayerRec* layer) {
    // Only a layer that draws its own global styles can hide its objects that way.
    return layer && layer->displayMode == kLayerDisplayGlobal && !LayerRecGlobalStylesShown(layer) ? 1 : 0;
}

// Puts value in place of each pattern; a backslash before a pattern keeps it as plain text and is
// itself removed. With the pattern # and the value Roads, the text "# or \#" becomes "Roads or #".
// Inserted values are not searched again, so a value that contains the pattern is harmless.
std::string ExpandPatternText(const std::string& text, const std::string& pattern, const std::string& value) {
    // An empty pattern would match at every position without moving i forward, and the loop would
    // not end.
    if (pattern.empty()) return text;
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // At the last character i + 1 equals the text's size, which compare still accepts as a
        // start, so a backslash at the end needs no test of its own.
        if (text[i] == '\\' && text.compare(i + 1, pattern.size(), pattern) == 0) {
            out += pattern;
            i += 1 + pattern.size();
        } else if (text.compare(i, pattern.size(), pattern) == 0) {
            out += value;
            i += pattern.size();
        } else {
            out += text[i++];
        }
    }
    if (out.size() > 256) out.resize(256);
    return out;
}

// If the layer is not found the name stays empty, and the pattern then disappears from the text.
std::string ExpandLegendTitle(const std::string& text, std::int32_t layer, const MapContent* map) {
    LayerRec* l = map ? LayerListNth(&map->layers, layer) : nullptr;
    char name[128] = {};
    if (l) LayerGetName(l, name, sizeof name);
    return ExpandPatternText(text, LoadResString(kStrLegendTitlePattern), name);
}

std::string ExpandLegendKindText(std::int32_t type, const std::string& text) {
    // Takes the codes of CartLegendStyleRowKind. For any other type, 0 included, the pattern is
    // replaced by nothing.
    MessageId word = type == 1   ? kStrShapefileRegions
                     : type == 2 ? kStrLegendKindLines
                     : type == 3 ? kStrShapefilePoints
                     : type == 5 ? kStrLegendKindCollections
                                 : 0;
    return ExpandPatternText(text, LoadResString(kStrLegendKindPattern), word ? LoadResString(word) : "");
}

std::string LegendFrameText(const std::string& text, std::int32_t layer, PwlWindow* legend) {
    MapWinRec* rec = CartLegendOfWindow(legend);
    // A layer number refers to the source map, so a legend window is exchanged for its source
    // first. A window that is no cartographic legend is taken to be the map itself.
    PwlWindow* source = rec ? CartLegendSourceWindow(rec) : legend;
    return ExpandLegendTitle(text, layer, MapContentOfWindow(source));
}

// Reads the stored parts by offset: three fonts of 64 bytes from 0, the pen at 192, and three
// texts of 256 bytes at 198, 454 and 710. They end at 966, where CartLegendPrefsStyleSize reads,
// so no part can grow without moving those after it.
void CartLegendPrefsDefaults(CartDefaultFrame* out) {
    if (!out) return;
    *out = CartDefaultFrame{};
    FontStyle fonts[3]{};
    // The stored bytes go straight into a FontStyle, so its layout must stay the same as that of
    // the stored font.
    for (int i = 0; i < 3; ++i) PrefsGet(&fonts[i], 12, i * 64, 64);
    out->titleFont = CartUsableFont(fonts[0], 10, 1);
    out->subtitleFont = CartUsableFont(fonts[1], 9, 2);
    out->styleFont = CartUsableFont(fonts[2], 8, 0);
    unsigned char pen[kStoredPenSize] = {};
    PrefsGet(pen, 12, 192, kStoredPenSize);
    PenStyle p{};
    UnpackPenRecord(pen, &p);
    // The buffer starts as zeros, so a pattern of 0 also covers a missing preference. The
    // replacement is the pen CartFrameInsertBorder uses when it has no statement.
    out->border = p.pattern == 0 ? PenStyle{0, 1, 0, 0} : p;
    char text[257];
    const int at[3] = {198, 454, 710};
    std::string* texts[3] = {&out->title, &out->subtitle, &out->style};
    for (int i = 0; i < 3; ++i) {
        // Cleared on each pass, so nothing of the previous text remains behind a shorter one. The
        // 257th byte is never read into and keeps a full text of 256 characters terminated.
        std::memset(text, 0, sizeof text);
        PrefsGet(text, 12, at[i], 256);
        *texts[i] = text;
    }
}

std::int16_t CartLegendPrefsStyleSize() {
    std::int16_t large = 0;
    PrefsGet(&large, 12, 966, 2);
    return large ? 1 : 0;
}
