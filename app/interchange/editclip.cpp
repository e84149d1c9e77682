/*
 * Moves selected rows and map objects between browsers, map windows and layouts by way of the
 * clipboard. A copy puts two parallel streams there: a line of text for each readable selected
 * row, and an object entry for the same rows in the same order, followed by a block with the
 * coordinate system and screen size of what was copied. A paste inserts the lines first and
 * gathers the new row ids, then gives the object entries to those rows by position. EditCopy and
 * EditPaste open and close the clipboard around this work, and the helpers that get or put blocks
 * rely on it being open. The selection is shared state: it says what is copied, and a paste clears
 * it and then selects the rows it wrote.
 */
#include "interchange/editclip.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "core/errors.h"
#include "core/strings.h"
#include "docwins/browser.h"
#include "docwins/layout.h"
#include "draw/text.h"
#include "frame/notify.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "interchange/clipformats.h"
#include "interchange/dataobject.h"
#include "interchange/selection.h"
#include "maptools/reshape.h"
#include "maptools/texttool.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsearch.h"
#include "mapwin/textlayout.h"
#include "platform/native/native_text.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_draw.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/objstore.h"
#include "tables/predicates.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/searchcursor.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Bytes above which a buffer request shows the wait cursor: 5000 does not, 5001 does.
constexpr std::uint32_t kClipWaitSize = 5000;

// Puts bytes under a named format (text when name is null) through a put buffer.
Flag16 ClipPutBytes(const char* name, const void* data, std::size_t size) {
    // The block belongs to this function until the put succeeds, and to the clipboard layer from
    // then on. So the success path must not free it, and the failure path must.
    void* block = ClipAllocBuffer(static_cast<std::uint32_t>(size));
    if (!block) return 0;
    void* p = pwl_gmem_lock(block);
    if (p && size) std::memcpy(p, data, size);
    pwl_gmem_unlock(block);
    if (pwl_clip_put(name ? 2 : 0, name, static_cast<std::uint32_t>(size), block)) return 1;
    pwl_gmem_free(block);  // the layer frees only what it put
    return 0;
}

// The row of `table` that holds a selected base row id.
std::int32_t ClipTableRow(TableRec* table, std::int32_t id) {
    // A base table uses the selection's ids as they stand. A derived table numbers its own rows,
    // so the id has to be looked up; callers take a result of 0 or less as "no such row here".
    return table->kind == kTableBase ? id : TableFindDerivedRow(table, id, nullptr);
}

// The selected ids in order (none when the selection is not on the table's base).
std::vector<std::int32_t> ClipSelectedRows(TableRec* table) {
    std::vector<std::int32_t> rows;
    const SelectionState* s = SelectionGet();
    // The selection stores ids of a base table, so they mean nothing for a table on another base:
    // the list is then empty, not an error.
    if (!s->ids || !table || s->base != SelectionBaseOf(table)) return rows;
    IdSetIter it{};
    for (std::int32_t id = IdSetNext(&s->ids, 1, &it); id > 0; id = IdSetNext(&s->ids, 0, &it)) {
        std::int32_t row = ClipTableRow(table, id);
        // A selected base row that the derived table does not contain is dropped. The text copy
        // and the object copy both walk this list, which is what keeps their entries in step.
        if (row > 0) rows.push_back(row);
    }
    return rows;
}

// The base table when it can hold map objects, else null. A null table is accepted, so callers can
// use this as their one test before they touch mapPart.
BaseTableRec* ClipObjectBase(TableRec* table) {
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    return base && base->mapPart.storageKind != 0 ? base : nullptr;
}

// The whole front window through its data object.
Flag16 ClipCopyWindow(PwlWindow* window, int formats) {
    return window && WinCopyToClipboardOle(window, formats) ? 1 : 0;
}

// Puts the rows' text first and then the objects, the latter where the base can hold them. The
// result is 1 whatever the two parts return, so EditCopy regards the copy as handled and does not
// try its fallback.
Flag16 ClipCopySelectionOf(PwlWindow* window, TableRec* table, MapWinRec* map, LayerRec* layer, int formats) {
    ClipCopyRowsText(table, formats & (kClipCopyText | kClipCopyRows));
    if (ClipObjectBase(table))
        ClipCopyObjects(window, table, map, layer,
                        formats & (kClipCopyObjects | kClipCopyBitmap | kClipCopyMetafile));
    return 1;
}

// Frees the geometry of each object before emptying the list, since clearing the vector alone
// would not release it. The list is empty afterwards, so a second call does nothing.
void ClipFreeObjects(std::vector<MapObject>* objects) {
    for (MapObject& o : *objects) ObjFreeData(&o);
    objects->clear();
}

// Every entry of "OVma" read before anything is stored; entries without an
// object stay kObjNone. 0 when a block is missing or damaged (reported).
Flag16 ClipLoadObjects(std::vector<MapObject>* objects) {
    std::uint32_t size = 0;
    const auto* data = static_cast<const unsigned char*>(pwl_clip_get(2, kClipFormatObjects, &size));
    if (!data) return 0;
    std::size_t pos = 0;
    for (;;) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        // ClipReadObjectEntry moves pos past what it read. A result of 3 is the end mark, 0 is
        // damage, and other results mean an entry to keep, with or without an object.
        const int got = ClipReadObjectEntry(data, size, &pos, &o);
        if (got == 3) break;
        if (got == 0) {
            // The entry being read is not in the list yet, so it is freed by itself before the
            // list is.
            ObjFreeData(&o);
            ClipFreeObjects(objects);
            ReportError(kSevError, kMsgClipObjectsDamaged);
            return 0;
        }
        // The list takes over the object's data here; that is why the local object is not freed on
        // this path.
        objects->push_back(o);
    }
    return 1;
}

// The transform from the copied objects' system to the target's; 0 when the
// objects go in as they were stored (no usable "OVcs", reported).
// Objects of systems that do not meet go on a layout's page as they showed
// on the screen they were copied from: their box of that screen's size in
// the middle of the layout's view, not before the page's corner.
void ClipLayoutPlacement(const ClipCoordSys& cs, const CoordSysRec& source, const CoordSysRec& target,
                         PwlWindow* window, CoordTransform* t) {
    LayoutRec* layout = LayoutFromWindow(window);
    const IntRect client = LayoutViewArea(window, layout);
    // Both boxes are put in order first, as the widths, heights and corner pairings below rely on
    // x1 <= x2 and y1 <= y2.
    IntRect data = cs.data, view = cs.view;
    RectNormalize(&data);
    RectNormalize(&view);
    const std::int32_t w = view.x2 - view.x1, h = view.y2 - view.y1;
    // Centres the box in the view: a view from 0 to 800 and a box 200 wide give left = 300. A box
    // wider than the view gives a left edge before the view, for example -100 for a width of 1000;
    // the clamp below deals with that.
    std::int32_t left = client.x1 + ((client.x2 - client.x1) - w) / 2;
    std::int32_t top = client.y1 + ((client.y2 - client.y1) - h) / 2;
    // The page's corner, raw (0, 0), is taken to layout units and then to pixels, so that it can
    // be compared with the box's position on the screen.
    const DPoint rawOrigin{0, 0};
    IntPoint origin{}, originPixel{};
    CSysRawUnitsToInt(&rawOrigin, &origin, &target, 1);
    XformDataToViewPoints(&layout->display, &origin, &originPixel, 1);
    // Keeps the box from starting left of or above the page's corner. The box may still run past
    // the right or lower edge of the view.
    left = std::max(left, originPixel.x);
    top = std::max(top, originPixel.y);
    // The box's top-left and bottom-right corners as the layout's own coordinates.
    const IntPoint pixels[2] = {{left, top}, {left + w, top + h}};
    IntPoint page[2] = {};
    XformViewToDataPoints(&layout->display, pixels, page, 2);
    // The copied box's west-north and east-south corners, and the scales
    // that bring the one box onto the other.
    auto scaled = [](double a1, double a2, double b1, double b2, double* scale, double* offset) {
        *scale = a2 != a1 ? (b2 - b1) / (a2 - a1) : 1;
        *offset = b1 - a1 * *scale;
    };
    // These describe new = old * scale + offset for each axis. Taking 10..20 onto 100..300 gives
    // scale 20 and offset -100, and 10 * 20 - 100 is 100 again. A box without extent on an axis,
    // such as a single point, keeps scale 1 and is just shifted, which avoids a division by zero.
    double sx = 1, sy = 1, ox = 0, oy = 0;
    CoordSysRec replacement{};
    // A non-earth source has no way through longitude and latitude. Its stored integers are
    // instead reinterpreted as coordinates of a made-up system of the target's type, whose scale
    // and offset put them into the page box.
    if (CSysGetType(&source) == 0) {
        // The page's raw units, scaled so that the stored coordinates land in the box.
        DPoint raw[2] = {};
        CSysIntToRawUnits(page, raw, &target, 2);
        scaled(raw[0].x, raw[1].x, data.x1, data.x2, &sx, &ox);
        // The page's top edge is paired with the larger stored y, because y grows upward in the
        // stored data; the other order would turn the objects upside down.
        scaled(raw[0].y, raw[1].y, data.y2, data.y1, &sy, &oy);
        CSysInitScaled(&replacement, CSysGetType(&target), &target.params, sx, sy, ox, oy);
        MakeTransform(t, &replacement, &target);
        return;
    }
    // The view's projection, scaled so that its raw units of the copied box are the page's box.
    ProjParams params = cs.viewParams;
    if (cs.viewType == 1) params.axis = 1;
    CoordSysRec viewSys{};
    CSysInit(&viewSys, cs.viewType, &params);
    const IntPoint corners[2] = {{data.x1, data.y2}, {data.x2, data.y1}};
    DPoint geo[2] = {}, raw[2] = {};
    DatumRec datum{};
    // The copied box goes from stored integers to longitude and latitude and on to raw units of
    // the view's projection, the one it was seen in. The objects then keep the shape they had on
    // the screen.
    CSysIntToGeo(corners, geo, &datum, &source, 2);
    CSysGeoToRawUnits(geo, &datum, raw, &viewSys, 2);
    scaled(raw[0].x, raw[1].x, page[0].x, page[1].x, &sx, &ox);
    scaled(raw[0].y, raw[1].y, page[0].y, page[1].y, &sy, &oy);
    // Here the made-up system is the destination, not the source: its integers are the layout's
    // own coordinates, so transformed objects can be stored on the page directly.
    CSysInitScaled(&replacement, cs.viewType, &params, sx, sy, ox, oy);
    MakeTransform(t, &source, &replacement);
}

// The transform from the copied objects' system to the target's; 0 when the
// objects go in as they were stored (no usable "OVcs", reported). Into a
// layout (its window given) objects of another kind of system are placed on
// its page instead.
Flag16 ClipPasteTransform(const CoordSysRec& target, PwlWindow* layoutWindow, CoordTransform* t,
                          bool* placeable) {
    *placeable = true;
    // The result and placeable together give three cases: 1 means use the transform; 0 with
    // placeable true means store the objects unchanged; 0 with placeable false means the systems
    // do not meet and nothing may be pasted.
    std::uint32_t size = 0;
    const void* block =
        pwl_clip_has_format(2, kClipFormatCoordSys) ? pwl_clip_get(2, kClipFormatCoordSys, &size) : nullptr;
    ClipCoordSys cs;
    // A block that is absent, does not parse or has another version is treated alike: the user
    // gets a notice and the paste goes on without a transform.
    if (!block || !ClipCoordSysFromBytes(static_cast<const unsigned char*>(block), size, &cs) ||
        cs.version != kClipCoordSysVersion) {
        ReportError(kSevNotice, kMsgClipNoCoordSys);
        return 0;
    }
    CoordSysRec source{};
    CSysInitScaled(&source, cs.sourceType, &cs.source, cs.scaleX, cs.scaleY, cs.offsetX, cs.offsetY);
    const bool earthS = CSysGetType(&source) != 0, earthT = CSysGetType(&target) != 0;
    // Earth and non-earth systems cannot be converted into each other, and two non-earth systems
    // are accepted when their units agree. Metres into metres passes; metres into feet goes to the
    // layout placement or is refused.
    if (earthS != earthT || (!earthS && CSysGetUnits(&source) != CSysGetUnits(&target))) {
        if (layoutWindow && LayoutFromWindow(layoutWindow)) {
            ClipLayoutPlacement(cs, source, target, layoutWindow, t);
            return 1;
        }
        *placeable = false;
        return 0;
    }
    MakeTransform(t, &source, &target);
    return 1;
}

}  // namespace

// Returns a block that the caller owns, or null after reporting the error. A size of 0 still gets
// one byte, so that null can mean failure alone; sizes from 0x7FFFFFFF up are refused without an
// attempt.
void* ClipAllocBuffer(std::uint32_t size) {
    if (size > kClipWaitSize) CursorBeginWait();
    void* block = size < 0x7FFFFFFFu ? pwl_gmem_alloc(size ? size : 1) : nullptr;
    if (!block) ReportError(kSevError, kMsgClipNoMemory);
    return block;
}

// Builds one text from the selected rows and puts it under up to three formats. The table stays
// acquired while rows are fetched and is released before the clipboard work. A table without
// columns counts as success with nothing put.
Flag16 ClipCopyRowsText(TableRec* table, int formats) {
    if (!table || !(formats & (kClipCopyText | kClipCopyRows))) return 0;
    if (!AcquireTable(table)) return 0;
    if (table->columnCount <= 0) {
        ReleaseTable(table);
        return 1;
    }
    std::string text;
    QueryColumn* columns = TableColumns(table);
    for (std::int32_t row : ClipSelectedRows(table)) {
        std::int16_t end = 0;
        // Fetching makes the row current, and the column reads below take their values from it.
        // ClipCopyObjects skips a row on the same failed fetch, so line n of the text and object
        // entry n still belong together.
        if (!FetchRow(table, kFetchRow, row, nullptr, nullptr, &end)) {
            ErrClear();  // a row that cannot be read is skipped
            continue;
        }
        std::vector<std::string> values;
        for (int i = 0; i < table->columnCount; ++i) {
            char cell[256] = {};
            if (!QueryColumnText(&columns[i], cell, sizeof cell)) {
                // An unreadable cell becomes an empty field instead of being left out; otherwise
                // the later columns would move one place to the left when pasted.
                cell[0] = 0;
                ErrClear();
            }
            values.emplace_back(cell);
        }
        ClipAppendRowText(&text, values);
    }
    ReleaseTable(table);
    Flag16 ok = 1;
    // The text with its closing NUL.
    const std::size_t size = text.size() + 1;
    if (formats & kClipCopyRows) {
        ok = ClipPutBytes(kClipFormatRows, text.c_str(), size);
        // Other programs read the tab-separated rows as UTF-8.
        const std::string utf8 = pwl_native_text_to_utf8(text.c_str(), static_cast<int>(text.size()));
        // This format goes without the closing NUL, while the other two include it: ten bytes of
        // text are put as eleven there.
        if (ok) ok = ClipPutBytes(kClipFormatTabText, utf8.data(), utf8.size());
    }
    if (ok && (formats & kClipCopyText)) ok = ClipPutBytes(nullptr, text.c_str(), size);
    return ok;
}

// The object that stands for the nodes selected in reshape mode: a point for one node, a piece of
// the line or ring for a range. Null when the node selection does not apply to this row or cannot
// be extracted; ClipCopyObjects then copies the whole object. The caller owns the handle and frees
// it with FreeMapObject.
MemHandle ClipNodeRangeObject(const MapObject* object, TableRec* table, std::int32_t row) {
    NodeRange range{};
    if (!object || !NodeSelGet(&range) || !table || SelectionBaseOf(table) != SelectionGet()->base ||
        !SelectionHasRow(table, row))
        return nullptr;
    std::int32_t node = 0;
    if (NodeSelSingleNode(&node)) {
        IntPoint at{};
        if (!ObjGetNodeAt(object, nullptr, range.section, node, &at)) return nullptr;
        MemHandle h = nullptr;
        MapObject* point = nullptr;
        if (!NewMapObject(&h, &point, kObjPoint, 0) || !point) return nullptr;
        point->u.point.x = at.x;
        point->u.point.y = at.y;
        point->u.point.symbol = CurrentStyles.symbol;
        // A point's bounds have no extent but still must be set, because the copy unites the
        // bounds of what it writes into the box it stores.
        point->bounds = IntRect{at.x, at.y, at.x, at.y};
        return h;
    }
    // A range of nodes has a meaning for line and region kinds alone.
    if (!ObjIsPolyKind(object)) return nullptr;
    const std::int32_t first = ObjWrapNodeIndex(object, nullptr, range.section, range.first);
    const std::int32_t last = ObjWrapNodeIndex(object, nullptr, range.section, range.last);
    // A whole ring of a region stays a region; a part of one is a polyline.
    return ObjExtractNodes(object, range.section, first, last, NodeSelActive() && ObjIsClosedKind(object));
}

// Writes an entry for each readable selected row and then the coordinate system block. Nothing is
// put when no row has an object or an entry fails to write. A result of 1 means both blocks are on
// the clipboard.
Flag16 ClipCopyObjects(PwlWindow*, TableRec* table, MapWinRec* map, LayerRec* layer, int formats) {
    BaseTableRec* base = ClipObjectBase(table);
    if (!base || !(formats & kClipCopyObjects)) return 0;
    if (!AcquireTable(table)) return 0;
    SearchCursor cursor;
    if (!SearchCursorOpen(&cursor, table)) {
        ReleaseTable(table);
        return 0;
    }
    std::vector<unsigned char> entries;
    IntRect bounds{};
    bool any = false, ok = true;
    for (std::int32_t row : ClipSelectedRows(table)) {
        std::int16_t end = 0;
        if (!FetchRow(table, kFetchRow, row, nullptr, nullptr, &end)) {
            ErrClear();
            continue;
        }
        MapObject o;
        InitMapObject(&o, kObjNone);
        bool has = SearchCursorFetch(&cursor, row, 1, &o, nullptr) && o.kind != kObjNone;
        // In reshape mode the selected nodes stand for their object.
        MemHandle nodes = has && MapWinIsReshaping(map) ? ClipNodeRangeObject(&o, table, row) : nullptr;
        // The extracted piece is copied into an object of its own because part points into the
        // handle, which is freed below. The full object's data goes before the copy takes its
        // place.
        if (const MapObject* part = static_cast<const MapObject*>(DerefHandle(nodes))) {
            MapObject copy;
            InitMapObject(&copy, kObjNone);
            has = ObjCopy(part, &copy) != 0;
            ObjFreeData(&o);
            o = copy;
            FreeMapObject(&nodes);
        }
        if (has) {
            // The first object sets the box. Uniting it with the zeroed rectangle would draw in
            // the origin: an object spanning 100..200 would give 0..200.
            if (any)
                RectUnion(&bounds, &o.bounds);
            else
                bounds = o.bounds;
            any = true;
        }
        // A row without an object still writes an entry, an empty one. Without it, later objects
        // would be pasted into the wrong rows.
        ok = ClipWriteObjectEntry(&entries, has ? &o : nullptr) > 0;
        ObjFreeData(&o);
        if (!ok) break;
    }
    SearchCursorClose(&cursor);
    ReleaseTable(table);
    if (!ok || !any) return 0;
    entries.push_back(kClipEntryEnd);
    if (!ClipPutBytes(kClipFormatObjects, entries.data(), entries.size())) return 0;

    CoordSysRec source{};
    // A copy from a map takes the layer's system, other copies that of the base table.
    if (layer)
        LayerGetCoordSys(layer, &source);
    else
        source = base->mapPart.coordsys;
    ClipCoordSys cs;
    CSysGetStorageParams(&source, &cs.sourceType, &cs.source, &cs.scaleX, &cs.scaleY, &cs.offsetX,
                         &cs.offsetY);
    cs.data = bounds;
    // Without a map view, the stored box and the source's projection also serve as the view. When
    // the layer has a transform, the box in pixels and the projection on the screen replace them,
    // which ClipLayoutPlacement uses to show the objects at the same size.
    cs.view = bounds;
    cs.viewType = cs.sourceType;
    cs.viewParams = cs.source;
    if (const CoordTransform* view = layer ? MapLayerXform(nullptr, layer) : nullptr) {
        IntRect v{};
        if (XformDataToViewRect(view, &bounds, &v)) cs.view = v;
        cs.viewType = CSysGetType(&view->first);
        CSysGetParams(&view->first, &cs.viewParams);
    }
    unsigned char bytes[kClipCoordSysSize];
    ClipCoordSysToBytes(cs, bytes);
    return ClipPutBytes(kClipFormatCoordSys, bytes, sizeof bytes);
}

// Chooses what to copy from the kind of the front window, with the table of the selection as
// fallback. The result is that of closing the clipboard; it does not tell whether anything was put
// there.
Flag16 EditCopy(int formats) {
    CursorBeginWait();
    if (!pwl_clip_open(1)) {
        ReportError(kSevError, kMsgClipCannotOpen);
        return 0;
    }
    PwlWindow* front = GetFrontWindow();
    WindowRec* rec = front ? WinGetRecord(front) : nullptr;
    const int kind = rec ? rec->kind : kWinKindNone;
    // The table counts only while there are selected ids, so the fallback below cannot run with an
    // empty selection.
    TableRec* selTable = SelectionGet()->ids ? SelectionGet()->table : nullptr;
    bool done = false;
    if (kind == kWinKindMap) {
        auto* map = static_cast<MapWinRec*>(rec->kindData);
        LayerRec* layer = map ? MapWinSelectionLayer(map) : nullptr;
        if (layer) {
            // The selected nodes of the reshaped object go without its row's text.
            const int wanted = MapWinIsReshaping(map) && NodeSelGet(nullptr)
                                   ? formats & ~(kClipCopyText | kClipCopyRows)
                                   : formats;
            done = ClipCopySelectionOf(front, layer->table, map, layer, wanted) != 0;
        } else if (SelectionIsEmpty()) {
            done = ClipCopyWindow(front, formats) != 0;
        }
    } else if (kind == kWinKind3D || kind == kWinKindCartLegend) {
        done = ClipCopyWindow(front, formats) != 0;
    } else if (kind == kWinKindBrowser) {
        auto* browser = static_cast<BrowserRec*>(rec->kindData);
        TableRec* table = browser ? browser->table : nullptr;
        // Bases are compared, not the tables themselves, since the browser may show a different
        // table made from the same base as the selection.
        if (table && selTable && SelectionBaseOf(table) == SelectionGet()->base)
            done = ClipCopySelectionOf(front, table, nullptr, nullptr, formats) != 0;
    }
    // Reached, for instance, when a map has no selection layer but rows are selected elsewhere, or
    // when a browser shows another base. The selected rows are then copied through their own
    // table.
    if (!done && selTable) done = ClipCopySelectionOf(front, selTable, nullptr, nullptr, formats) != 0;
    if (done) FrontWinSendNotify(kNotifyMenusRebuilt);
    return pwl_clip_close() ? 1 : 0;
}

// ---- paste ------------------------------------------------------------------

Flag16 ClipPasteRowsText(TableRec* table, std::vector<std::int32_t>* rowIds, std::int16_t* editCode) {
    // The program's own row format is preferred and plain text is the substitute, so lines from
    // other programs can become rows too.
    std::uint32_t size = 0;
    const char* text = static_cast<const char*>(pwl_clip_has_format(2, kClipFormatRows)
                                                    ? pwl_clip_get(2, kClipFormatRows, &size)
                                                    : pwl_clip_get(0, nullptr, &size));
    if (!text) return 0;
    // The text is copied: the block goes at the next clipboard call.
    const std::vector<std::vector<std::string>> lines = ClipSplitRowsText(text, size);
    BaseTableRec* base = BaseTableOf(table);
    if (!base) return 0;
    Flag16 ok = 1;
    // Each line becomes one row, and its fields go to the base's columns by position. With four
    // columns, a line of two fields fills columns 0 and 1 and leaves 2 and 3 unset; fields beyond
    // the last column are ignored.
    for (const std::vector<std::string>& fields : lines) {
        ColumnAssignment* list = nullptr;
        for (int c = 0; ok && c < base->columnCount; ++c) {
            const ColumnDesc& col = base->columns[c];
            ValueCell v{};
            const std::string field = static_cast<std::size_t>(c) < fields.size() ? fields[c] : std::string();
            if (!field.empty()) {
                if (!ParseValue(field.c_str(), col.cell.type, col.width, col.decimals, 1, &v)) {
                    FreeValue(&v);
                    ErrClear();  // a field that does not read leaves its column empty
                    continue;
                }
            } else {
                continue;
            }
            auto* n = static_cast<ColumnAssignment*>(std::calloc(1, sizeof(ColumnAssignment)));
            if (!n) {
                FreeValue(&v);
                ok = 0;
                break;
            }
            // Nodes are added at the front, so the list runs from the last column to the first.
            // Each carries its column index, and it holds a copy of the value, which is why v is
            // freed right after.
            n->column = c;
            n->valueKind = kAssignLiteral;
            CopyValue(&n->value, &v);
            FreeValue(&v);
            n->next = list;
            list = n;
        }
        std::int32_t last = 0;
        // A line with no usable field still inserts a row, with an empty list, so that rowIds
        // keeps one id for each line. When memory ran out the insertion is skipped, and rows from
        // earlier lines stay in the table.
        if (ok) ok = TableInsertRows(table, list, nullptr, 0, &last);
        AssignmentListFree(&list);
        if (!ok) break;
        *editCode = 0;
        // The insertion reports a base row id, while storing objects and selecting need the row as
        // this table numbers it.
        const std::int32_t row = ClipTableRow(table, last);
        rowIds->push_back(row);
        SelectionSetRow(table, 0, row, 1);
    }
    return ok;
}

Flag16 ClipPasteObjects(TableRec* table, std::vector<MapObject>* objects, const CoordSysRec& target,
                        const std::vector<std::int32_t>* rowIds, std::int16_t* editCode,
                        PwlWindow* layoutWindow) {
    // A result of 0 means that the two systems do not meet and nothing was written. Once past that
    // test the result is 1, even when an insertion or a store ends the loop early; objects placed
    // before that stay.
    CoordTransform t{};
    bool placeable = true;
    const bool transform = ClipPasteTransform(target, layoutWindow, &t, &placeable) != 0;
    if (!placeable) return 0;
    std::size_t entry = 0;
    for (MapObject& o : *objects) {
        // Counts every entry, those skipped below included, because rowIds is indexed by entry.
        // With entries object, none, object, the third goes to rowIds[2], the row of the third
        // line.
        const std::size_t at = entry++;
        // Frames belong to layouts only.
        if (o.kind == kObjNone || (o.kind == kObjFrame && !layoutWindow)) continue;
        // Changes the caller's object in place, so the same list cannot be pasted a second time
        // with another target.
        if (transform) XformObject(&o, &t);
        std::int32_t row = rowIds && at < rowIds->size() ? (*rowIds)[at] : 0;
        // No row came with this entry: a cosmetic layer, a layout, or a copy of nodes made without
        // text. The object gets a new row with no column values.
        if (row <= 0) {
            std::int32_t last = 0;
            if (!TableInsertRows(table, nullptr, nullptr, 0, &last)) return 1;
            *editCode = 0;
            row = ClipTableRow(table, last);
        }
        if (!ObjStoreInTableRow(table, row, &o, nullptr, nullptr, 0)) return 1;
        *editCode = 0;
        SelectionSetRow(table, 0, row, 1);
    }
    return 1;
}

namespace {

// Workspace text of a copied window: the version word first; the text runs
// as a workspace file would, so its header and every rule of a workspace hold.
Flag16 ClipPasteWorkspace() {
    if (!pwl_clip_open(0)) return 0;
    std::uint32_t size = 0;
    const auto* block = static_cast<const unsigned char*>(pwl_clip_get(2, kClipFormatWorkspace, &size));
    std::string text;
    std::uint16_t version = 0;
    if (block && size >= 2) {
        // The version is stored low byte first: the bytes 0x2C 0x01 read as 300.
        version = static_cast<std::uint16_t>(block[0] | (block[1] << 8));
        const char* body = reinterpret_cast<const char*>(block + 2);
        // Copies the text while the clipboard still holds the block. It ends at the first NUL or
        // at the end of the block, so a text without a NUL is not read past its size.
        text.assign(body, strnlen(body, size - 2));
    }
    // Closed before the text runs, so that the workspace's own commands do not find the clipboard
    // held open. From here on, block is compared with null and no longer read.
    pwl_clip_close();
    if (!block || size < 2) return 1;
    if (version > kClipWorkspaceNewest) {
        char shown[16];
        std::snprintf(shown, sizeof shown, "%u", static_cast<unsigned>(version));
        ReportError(kSevError, kMsgVersionTooNew, "", shown);
        return 1;
    }
    ClipRunWorkspaceText(version, text);
    return 1;
}

}  // namespace

Flag16 ClipPasteText(PwlWindow* window, int windowKind, void*) {
    std::uint32_t size = 0;
    // The caller has the clipboard open and closes it afterwards. A clipboard without text is no
    // error: nothing happens and the result is 1.
    const char* clip =
        pwl_clip_has_format(0, nullptr) ? static_cast<const char*>(pwl_clip_get(0, nullptr, &size)) : nullptr;
    if (!clip) return 1;
    const bool typing = TextTypingActive() && TextTypingWindow() == window;
    // Text already being typed uses up part of the limit, and the loop stops one character short
    // of what remains.
    const int limit = kTypingMax - (typing ? TextTypingLength() : 0);
    // Line ends become line feeds; what cannot be shown is left out.
    std::string text;
    for (std::uint32_t i = 0; i < size && clip[i] && static_cast<int>(text.size()) < limit - 1; ++i) {
        const unsigned char c = static_cast<unsigned char>(clip[i]);
        if (c == '\r') {
            text.push_back('\n');
            // Steps over the line feed of a CR LF pair, so "a\r\nb" becomes "a\nb" with one line
            // end, not two.
            if (i + 1 < size && clip[i + 1] == '\n') ++i;
        } else if (c == '\n' || c >= 0x80 || ChrIsPrint(c)) {
            text.push_back(static_cast<char>(c));
        }
    }
    if (typing) {
        // The text is fed in as keystrokes, with 13 (Enter) for a line end, so it joins the text
        // being typed.
        for (char c : text) TextTypingKey(window, c == '\n' ? 13 : static_cast<unsigned char>(c), nullptr);
        return 1;
    }
    if (text.empty()) return 1;
    if (windowKind == kWinKindLayout) {
        // In the middle of the layout's view, in the current text font.
        LayoutRec* layout = LayoutFromWindow(window);
        if (!layout) return 1;
        const IntRect area = LayoutViewArea(window, layout);
        DPoint centre{};
        LayoutPixelToInches(layout, (area.x1 + area.x2) / 2.0, (area.y1 + area.y2) / 2.0, &centre);
        LayoutCreateTextAt(window, centre, text, 1);
        return 1;
    }
    if (windowKind != kWinKindMap) return 1;
    // Centred in the window, in the current text font at the map's zoom.
    PwlRect client{};
    WinGetClientRect(window, &client);
    FontStyle font = CurrentStyles.font;
    if (font.pointSize <= 0) font.pointSize = 12;
    font.angle = 0;
    // The font is scaled to the map and selected before measuring; the widths and line heights
    // below depend on it.
    TextSampleFontAtScale(window, &font);
    FontSelectEx(window, &font, 0);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(window, &leading, &ascent, &descent);
    std::int32_t width = 0, lines = 0;
    // The condition includes from == text.size(), but a pass there adds no line: "a\n" counts as
    // one line, while "a\n\nb" counts as three because its empty middle line ends before the text
    // does.
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        if (end > from || end < text.size()) ++lines;
        width = std::max(width,
                         DrawTextWidth(window, text.c_str() + from, static_cast<std::int32_t>(end - from)));
        from = end + 1;
    }
    const std::int32_t height = lines * (ascent + descent + leading);
    // The top-left corner of the text block: a window 600 wide and a text 200 wide put it at 200.
    const IntPoint anchor{client.left + (client.right - width) / 2,
                          client.top + (client.bottom - height) / 2};
    TextTypingCreateObject(window, text.c_str(), static_cast<int>(text.size()), &anchor);
    return 1;
}

// Tells from the front window's kind and the formats present whether a paste may be offered.
// Whether the table can be edited is not looked at here; EditPaste tests that itself. A workspace
// needs no window at all, and a layout does not take the row format.
Flag16 ClipPasteAllowed() {
    if (pwl_clip_has_format(2, kClipFormatWorkspace)) return 1;
    PwlWindow* front = GetFrontWindow();
    WindowRec* rec = front ? WinGetRecord(front) : nullptr;
    if (!rec) return 0;
    if (rec->kind == kWinKindLayout)
        return pwl_clip_has_format(2, kClipFormatObjects) || pwl_clip_has_format(0, nullptr) ? 1 : 0;
    if (rec->kind != kWinKindMap && rec->kind != kWinKindBrowser) return 0;
    return pwl_clip_has_format(2, kClipFormatObjects) || pwl_clip_has_format(2, kClipFormatRows) ||
                   pwl_clip_has_format(0, nullptr)
               ? 1
               : 0;
}

Flag16 EditPaste() {
    // Comes before any look at the windows, as a workspace needs no target. ClipPasteWorkspace
    // opens and closes the clipboard itself.
    if (pwl_clip_has_format(2, kClipFormatWorkspace)) return ClipPasteWorkspace();
    PwlWindow* front = GetFrontWindow();
    WindowRec* rec = front ? WinGetRecord(front) : nullptr;
    if (!rec) return 0;
    TableRec* table = nullptr;
    CoordSysRec target{};
    bool cosmetic = false;
    if (rec->kind == kWinKindBrowser) {
        auto* browser = static_cast<BrowserRec*>(rec->kindData);
        table = browser ? browser->table : nullptr;
        // A table that cannot hold objects leaves target zeroed. That does no harm, since the same
        // test keeps objects from being loaded further down.
        if (BaseTableRec* base = ClipObjectBase(table)) target = base->mapPart.coordsys;
    } else if (rec->kind == kWinKindLayout) {
        LayoutRec* layout = LayoutFromWindow(front);
        if (!layout || !layout->table || !pwl_clip_open(0)) return 0;
        // A layout takes copied objects onto its page, else the clipboard's text as a text of it.
        Flag16 pasted = 0;
        std::vector<MapObject> objects;
        // The old selection is cleared after the objects have loaded, so a damaged block leaves it
        // as it was.
        if (pwl_clip_has_format(2, kClipFormatObjects) && layout->base && ClipLoadObjects(&objects) &&
            !objects.empty()) {
            SelectionClear(nullptr);
            CursorBeginWait();
            std::int16_t editCode = 6;
            pasted = ClipPasteObjects(layout->table, &objects, layout->base->mapPart.coordsys, nullptr,
                                      &editCode, front);
            ClipFreeObjects(&objects);
        }
        // Runs when there were no objects, they did not load, or they could not be placed on the
        // page.
        if (!pasted) ClipPasteText(front, rec->kind, rec->kindData);
        pwl_clip_close();
        LayoutInvalidate(front);
        FrontWinSendNotify(kNotifyMenusRebuilt);
        return 1;
    } else if (rec->kind == kWinKindMap) {
        LayerRec* layer = nullptr;
        std::int16_t isCosmetic = 0;
        MapEditLayerArgs args{front, &layer, nullptr, &isCosmetic};
        // Fills layer and isCosmetic through the pointers in args. A map without an editable layer
        // takes no paste.
        MapWinGetEditLayer(&args);
        if (!layer) return 0;
        table = layer->table;
        cosmetic = isCosmetic != 0;
        LayerGetCoordSys(layer, &target);
    }
    if (!table) return 0;
    if (!pwl_clip_open(0)) return 0;
    // The clipboard is open from here on, so each return below has to close it.
    if (!TblIsEditableBase(table) || table->kind == kTableQuery) {
        pwl_clip_close();
        ReportError(kSevError, kMsgReadOnly);
        return 0;
    }
    const bool hasObjects = pwl_clip_has_format(2, kClipFormatObjects) != 0;
    if (rec->kind == kWinKindMap && !hasObjects) {
        // Plain text in a map becomes a text (or goes on with the text being typed).
        ClipPasteText(front, rec->kind, rec->kindData);
        pwl_clip_close();
        return 1;
    }
    // Damaged objects stop the paste before anything is written.
    std::vector<MapObject> objects;
    // For a table that cannot hold objects the list stays empty, and the rows' text is pasted
    // alone.
    if (hasObjects && ClipObjectBase(table) && !ClipLoadObjects(&objects)) {
        pwl_clip_close();
        return 0;
    }
    SelectionClear(nullptr);
    CursorBeginWait();
    std::int16_t editCode = 6;
    std::vector<std::int32_t> rowIds;
    Flag16 pasted = 0;
    if (cosmetic) {
        // A cosmetic layer takes the objects without the copied row text, so each object gets a
        // fresh row.
        pasted = ClipPasteObjects(table, &objects, target, nullptr, &editCode);
    } else {
        // The rows must go in first: they fill rowIds, which tells the next step where each object
        // belongs. Objects that outnumber the lines get rows of their own.
        pasted = ClipPasteRowsText(table, &rowIds, &editCode);
        if (!objects.empty()) {
            Flag16 placed = ClipPasteObjects(table, &objects, target, &rowIds, &editCode);
            // Either part is enough for success, for example objects copied without any text.
            pasted = pasted || placed;
        }
    }
    ClipFreeObjects(&objects);
    pwl_clip_close();
    if (pasted) FrontWinSendNotify(kNotifyMenusRebuilt);
    return pasted;
}
