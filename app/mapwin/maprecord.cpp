// The drawing recorder: layers and objects of a redraw written into one
// big-endian file with their styles and the names of their rows.
#include "mapwin/maprecord.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/stylecmp.h"
#include "mapwin/distance.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// These values go into the file as the kind byte of a style record. Global styles also rely on
// them as positions in the style list, so the numbering cannot change on its own.
enum : std::uint8_t { kStyleSymbol = 1, kStylePen = 2, kStylePenBrush = 3 };

// Which members count depends on kind: symbol for points, pen for lines and polylines, pen and
// brush for regions. The others stay zeroed and are not compared or written.
struct RecStyle {
    std::uint8_t kind;
    PenStyle pen;
    BrushStyle brush;
    SymbolStyle symbol;
};

struct RecObject {
    std::uint8_t kind;  // 1 point, 2 line, 3 polyline, 4 region
    // Number of the style in the layer's list, counted from 1; 0 means that no style could be
    // assigned.
    std::uint8_t style;
    // Number of the name in the layer's list, counted from 1 in order of first use.
    std::int32_t name;
    std::int32_t rowId;
    IntPoint a, b;  // point, or line ends; centroid in a for polylines and regions
    std::vector<std::vector<IntPoint>> sections;
};

// One recording under way. The file, the output system, the error mark and the layer count last
// for the whole recording; the rest is refilled for each layer.
struct RecState {
    // Once set it stays set, and MapRecEnd then deletes the file instead of finishing it.
    std::int16_t error = 0;
    FileHandle file = 0;
    std::string path;
    CoordSysRec out{};
    // The layer part.
    bool layerOpen = false;
    std::int16_t number = 0;
    std::string name;
    std::uint8_t flag = 0;
    IntRect bounds{};
    std::uint8_t display = 0;
    double zoomMin = 0, zoomMax = 0;
    bool globalStyles = false;
    std::vector<RecStyle> styles;
    // From the layer's coordinates to those of out; set by MapRecLayerTable and applied to each
    // object by MapRecObject.
    CoordTransform toOut{};
    // Both pointers are borrowed from the map and are dropped, not freed, when the layer part is
    // cleared.
    LayerRec* layer = nullptr;
    BaseTableRec* base = nullptr;
    std::map<std::string, std::int32_t> nameIndex;
    std::vector<std::string> names;
    std::vector<RecObject> objects;
};

// Keyed by the address of the map record, so the steps find their recording from the map alone. An
// entry exists from a successful open in MapRecBegin until MapRecEnd.
std::map<const MapWinRec*, std::unique_ptr<RecState>> gStates;

RecState* StateOf(const MapWinRec* map) {
    auto it = gStates.find(map);
    return it == gStates.end() ? nullptr : it->second.get();
}

// Reports unless errors are already pending, and marks the state.
Flag16 Fail(RecState* s, MessageId id, const char* text = nullptr) {
    // The state is null when no recording was found or the file could not be opened; then there is
    // nothing to mark and only the message remains.
    if (s) s->error = 1;
    if (ErrCount() == 0) ReportError(kSevError, id, text);
    return 0;
}

// Big-endian writing into a record buffer.
struct Out {
    std::string b;
    void u8(std::uint32_t v) { b.push_back(static_cast<char>(v & 0xFF)); }
    // The high byte goes first: 0x1234 is stored as 12 34. Wider numbers are built from this, so
    // they keep the same order.
    void u16(std::uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(std::uint32_t v) {
        u16(v >> 16);
        u16(v);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f64(double d) {
        std::uint64_t v = 0;
        // The bits of the double are copied unchanged and then sent as two 32-bit halves, high
        // half first, which matches the byte order of the integers.
        std::memcpy(&v, &d, sizeof v);
        u32(static_cast<std::uint32_t>(v >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    // A 16-bit length and then the bytes, without a closing zero. Text past 32767 bytes is cut,
    // and the length written is that of the cut text.
    void str(const std::string& s) {
        std::size_t n = std::min<std::size_t>(s.size(), 32767);
        u16(static_cast<std::uint32_t>(n));
        b.append(s.data(), n);
    }
    // Four bytes with a leading 0xFF: 0x112233 becomes FF 11 22 33.
    void colour(std::uint32_t rgb) {
        u8(0xFF);
        u8(rgb >> 16);
        u8(rgb >> 8);
        u8(rgb);
    }
};

Flag16 Write(RecState* s, const Out& o) {
    // Each block is appended at the end of the file, so the order of the Write calls is the order
    // of the records. A short write counts as failure.
    if (FileSeek(s->file, 0, 2) < 0) return 0;
    return FileWrite(s->file, o.b.data(), static_cast<std::int32_t>(o.b.size())) ==
                   static_cast<std::int32_t>(o.b.size())
               ? 1
               : 0;
}

// Forgets the collected layer but keeps the layer number, the file and the error mark, which
// belong to the whole recording.
void FreeLayerPart(RecState* s) {
    s->layerOpen = false;
    s->styles.clear();
    s->objects.clear();
    s->names.clear();
    s->nameIndex.clear();
    s->layer = nullptr;
    s->base = nullptr;
}

bool SameStyle(const RecStyle& a, const RecStyle& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case kStyleSymbol:
            return std::memcmp(&a.symbol, &b.symbol, sizeof a.symbol) == 0;
        case kStylePen:
            return a.pen.width == b.pen.width && a.pen.pattern == b.pen.pattern &&
                   a.pen.extra == b.pen.extra && a.pen.colour == b.pen.colour;
        default:
            return a.pen.width == b.pen.width && a.pen.pattern == b.pen.pattern &&
                   a.pen.extra == b.pen.extra && a.pen.colour == b.pen.colour &&
                   a.brush.pattern == b.brush.pattern && a.brush.foreColour == b.brush.foreColour &&
                   a.brush.backColour == b.brush.backColour && a.brush.transparent == b.brush.transparent;
    }
}

std::uint8_t StyleIndex(RecState* s, const RecStyle& st) {
    // The global list is filled as symbol, pen, pen with brush, so the kind is also the number: a
    // region gets 3. The object's own style is ignored.
    if (s->globalStyles) return st.kind;
    for (std::size_t i = 0; i < s->styles.size(); ++i)
        if (SameStyle(s->styles[i], st)) return static_cast<std::uint8_t>(i + 1);
    // The limit of 255 keeps each number within the one byte an object record has for it, with 0
    // left free for no style.
    if (s->styles.size() < static_cast<std::size_t>(kRecMaxStyles)) {
        s->styles.push_back(st);
        return static_cast<std::uint8_t>(s->styles.size());
    }
    // With the list full, a new style borrows the first one of its kind. A 256th distinct style
    // that is a pen takes the number of the first pen in the list, and 0 results only if the list
    // has none of that kind.
    for (std::size_t i = 0; i < s->styles.size(); ++i)
        if (s->styles[i].kind == st.kind) return static_cast<std::uint8_t>(i + 1);
    return 0;
}

void WriteStyle(Out& o, const RecStyle& st) {
    o.u8(kRecStyle);
    o.u8(st.kind);
    if (st.kind == kStyleSymbol) {
        const SymbolStyle& y = st.symbol;
        o.u8(y.kind);
        if (y.kind == kSymbolFont) {
            // The length is bounded by the array, since a name that fills it may have no closing
            // zero.
            o.str(std::string(y.fontName, strnlen(y.fontName, sizeof y.fontName)));
            o.u16(static_cast<std::uint16_t>(y.shape));
            o.u16(static_cast<std::uint16_t>(y.size));
            // The font bits are packed into new positions, with the outline taking the bit of
            // value 2. Font flags 0x30 without an outline give 4 + 8 = 12.
            std::uint8_t flags = 0;
            if (y.fontFlags & 0x1) flags |= 1;
            if (y.whiteOutline) flags |= 2;
            if (y.fontFlags & 0x10) flags |= 4;
            if (y.fontFlags & 0x20) flags |= 8;
            o.u8(flags);
            o.colour(y.colour);
            o.colour(y.whiteOutline ? 0xFFFFFF : (y.fontFlags & 0x10) ? 0x000000 : 0);
            o.u16(static_cast<std::uint16_t>(y.rotation));
        } else if (y.kind == kSymbolBitmap) {
            o.str(std::string(y.bitmapName, strnlen(y.bitmapName, sizeof y.bitmapName)));
            o.u16(static_cast<std::uint16_t>(y.size));
            o.colour(y.colour);
            // Repacked like the font flags: a bitmap style of 0x9 is written as 1 + 4 = 5.
            std::uint8_t flags = 0;
            if (y.bitmapStyle & 0x1) flags |= 1;
            if (y.bitmapStyle & 0x2) flags |= 2;
            if (y.bitmapStyle & 0x8) flags |= 4;
            o.u8(flags);
        } else {
            o.u16(static_cast<std::uint16_t>(y.shape));
            o.u16(static_cast<std::uint16_t>(y.size));
            o.colour(y.colour);
        }
        return;
    }
    o.u8(st.pen.pattern);
    o.u16(static_cast<std::uint16_t>(st.pen.width));
    o.colour(st.pen.colour);
    if (st.kind == kStylePenBrush) {
        o.u8(st.brush.pattern);
        o.colour(st.brush.foreColour);
        o.colour(st.brush.backColour);
        o.u8(st.brush.transparent);
    }
}

// Raw map coordinates to the output system's integers.
void MapRawToOut(const MapWinRec* map, const CoordSysRec* out, DPoint* p, int n) {
    // When both systems agree, the way through longitude and latitude is skipped and only the
    // final scaling to internal units is done. Otherwise the points go through degrees on the
    // map's datum, which is passed along so that the output system can be reached from it. All
    // steps work in place on p.
    if (!CSysSameAs(&map->content->coordSys, out, 0)) {
        CSysRawUnitsToLonLat(p, p, &map->content->coordSys, static_cast<std::uint32_t>(n));
        DatumRec datum{};
        CSysDatumOf(&map->content->coordSys, &datum);
        CSysGeoToRawUnits(p, &datum, p, out, static_cast<std::uint32_t>(n));
    }
    CSysCoordsToInternalD(p, p, out, static_cast<std::uint32_t>(n));
}

// Gives the number of the row's name, taken from the table's first column, and adds the name if it
// is new: rows named A, B, A get 1, 2, 1. Without a table or with a row number below 1 the name is
// empty, and the empty name takes a number like any other. Returns -1 if the row cannot be read.
std::int32_t NameRow(RecState* s, std::int32_t row) {
    std::string name;
    if (s->base && row > 0) {
        if (!BaseTableLoadRow(s->base, row)) return Fail(s, kMsgRecNameRead), -1;
        const ValueCell* v = BaseColumnValue(s->base, 0);
        char text[256] = {};
        if (v) ValueToPlainText(v, text, sizeof text, -1);
        name = text;
    }
    auto it = s->nameIndex.find(name);
    if (it != s->nameIndex.end()) return it->second;
    s->names.push_back(name);
    std::int32_t n = static_cast<std::int32_t>(s->names.size());
    s->nameIndex.emplace(name, n);
    return n;
}

}  // namespace

void MapRecRequest(MapWinRec* map, const char* path, int mode, std::uint8_t valueA, std::int32_t valueB) {
    if (!map) return;
    StrCopyBounded(map->recording.fileName, path ? path : "", sizeof map->recording.fileName);
    map->recording.counter = 1;
    map->recording.handle = mode;
    map->recording.flag = valueA;
    map->recording.last = valueB;
}

Flag16 MapRecIsOn(MapWinRec* map) {
    return map && map->recording.counter ? 1 : 0;
}

Flag16 MapRecFailed(MapWinRec* map) {
    // Answers only while the recording lasts; after MapRecEnd the state is gone and the result is
    // 0.
    RecState* s = StateOf(map);
    return s && s->error ? 1 : 0;
}

Flag16 MapRecBegin(MapWinRec* map) {
    if (!map) return 0;
    auto owned = std::make_unique<RecState>();
    RecState* s = owned.get();
    s->path = map->recording.fileName;
    const int mode = map->recording.handle;
    if (mode == 1) {
        CSysDefaultLonLat(&s->out);
        // With these factors and no offset, a longitude of 12.5 degrees is stored as 12500000.
        s->out.scaleX = s->out.scaleY = 1e6;
        s->out.offsetX = s->out.offsetY = 0;
    } else if (map->content->layers.last) {
        // Otherwise the system the layers' tables keep their objects in (the bottom layer's).
        LayerGetCoordSys(map->content->layers.last, &s->out);
    } else {
        // Without layers there is no table to take a system from, so the map's own one serves.
        s->out = map->content->coordSys;
    }
    s->file = FileNewHandleAny(s->path.c_str(), kFileKindAnyName);
    // The state is registered only after the file is open. On failure it is dropped here with the
    // handle released and the switch cleared, so no MapRecEnd is needed.
    if (s->file <= 0 || FileOpen(s->file, kFileAccessCreate, nullptr) < 0) {
        if (s->file > 0) FileRelease(s->file);
        map->recording.counter = 0;
        return Fail(nullptr, kMsgRecOpen, s->path.c_str());
    }
    // Only the ownership moves into the map; s still points to the same state.
    gStates[map] = std::move(owned);
    Out o;
    o.u8(kRecHeader);
    o.u8(1);
    o.u8(0);
    o.u8(map->recording.flag);
    o.u16(static_cast<std::uint16_t>(mode));
    o.i32(map->recording.last);
    DPoint corners[2] = {{map->content->view.x1, map->content->view.y1},
                         {map->content->view.x2, map->content->view.y2}};
    MapRawToOut(map, &s->out, corners, 2);
    DRect d{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    // The conversion can turn an axis round, so the corners are put in order again before they are
    // written as a rectangle.
    DRectNormalize(&d);
    IntRect r{};
    DoubleRectToIntRect(&d, &r);
    o.i32(r.x1);
    o.i32(r.y1);
    o.i32(r.x2);
    o.i32(r.y2);
    o.f64(NumRoundSignificant(map->content->zoom, &map->content->distanceUnits));
    o.u8(static_cast<std::uint8_t>(map->content->distanceUnits.unit));
    if (!Write(s, o)) {
        // The mark has to come first: it makes MapRecEnd delete the unfinished file. MapRecEnd
        // also destroys the state, so s is not used after it.
        Fail(s, kMsgRecWriteHeader);
        MapRecEnd(map);
        return 0;
    }
    return 1;
}

Flag16 MapRecLayerWanted(const LayerRec* layer) {
    int kind = LayerGetKind(layer);
    return kind == kLayerKindGraphic || kind == kLayerKindVector || kind == kLayerKindVectorOther ? 1 : 0;
}

Flag16 MapRecLayerBegin(MapWinRec* map, LayerRec* layer) {
    RecState* s = StateOf(map);
    if (!s || !layer) return Fail(s, kMsgRecLayerBegin);
    // A layer still open at this point is discarded without being written.
    if (s->layerOpen) FreeLayerPart(s);
    s->layerOpen = true;
    // Counts from 1 over the recorded layers only; layers that are passed over take no number.
    ++s->number;
    s->layer = layer;
    char name[32] = {};
    StrCopyBounded(name, layer->table ? layer->table->alias : "", sizeof name);
    s->name = name;
    s->flag = LayerGetKind(layer) == kLayerKindVectorOther ? 1 : 0;
    // 0 is a layer switched off, 1 one shown at any zoom, 2 one bound to its zoom range. Off wins
    // over the zoom setting.
    s->display = layer->displayMode == kLayerDisplayOff ? 0 : (layer->flags & kLayerZoomLayering) ? 2 : 1;
    s->zoomMin = layer->zoomMin;
    s->zoomMax = layer->zoomMax;
    (void)map;
    s->globalStyles = layer->displayMode == kLayerDisplayGlobal;
    if (s->globalStyles) {
        RecStyle sym{kStyleSymbol, {}, {}, layer->globalSymbol};
        RecStyle pen{kStylePen, layer->globalLinePen, {}, {}};
        RecStyle area{kStylePenBrush, layer->globalBorderPen, layer->globalBrush, {}};
        // The order must follow the kind values 1, 2, 3, because StyleIndex returns the kind as
        // the position.
        s->styles = {sym, pen, area};
    }
    return 1;
}

// Has to run between MapRecLayerBegin and the first MapRecObject: it sets the transform for the
// coordinates and the table the names are read from.
Flag16 MapRecLayerTable(MapWinRec* map, LayerRec* layer) {
    RecState* s = StateOf(map);
    if (!s || !layer || !layer->table) return Fail(s, kMsgRecLayerTable);
    CoordSysRec cs{};
    LayerGetCoordSys(layer, &cs);
    MakeTransform(&s->toOut, &cs, &s->out);
    s->base = layer->baseTable;
    // A layer without map storage, or with an empty extent, keeps this zero rectangle in its
    // record.
    RectSet(&s->bounds, 0, 0, 0, 0);
    if (s->base && s->base->mapPart.storageKind != 0 && !RectIsEmpty(&s->base->mapPart.extent)) {
        IntRect r{};
        XformRect(&s->toOut, &s->base->mapPart.extent, &r);
        RectNormalize(&r);
        s->bounds = r;
    }
    return 1;
}

Flag16 MapRecObject(MapWinRec* map, const MapObject* object) {
    RecState* s = StateOf(map);
    if (!s || !object || !s->layerOpen) return Fail(s, kMsgRecObject);
    std::uint8_t kind = 0;
    switch (object->kind) {
        case kObjPoint:
            kind = 1;
            break;
        case kObjLine:
            kind = 2;
            break;
        case kObjPolyline:
            kind = 3;
            break;
        case kObjRegion:
            kind = 4;
            break;
        default:
            // Success is returned so that the caller's loop goes on to the next object.
            return 1;  // other kinds are not recorded
    }
    MapObject o;
    InitMapObject(&o, kObjNone);
    // The transform changes coordinates in place, so it is applied to a copy and the caller's
    // object stays as it was.
    if (!ObjCopy(object, &o)) return Fail(s, kMsgRecObjectMemory);
    XformObject(&o, &s->toOut);
    RecObject e{};
    e.kind = kind;
    e.rowId = object->rowId;
    RecStyle st{};
    if (kind == 1) {
        st.kind = kStyleSymbol;
        st.symbol = o.u.point.symbol;
        e.a = IntPoint{o.u.point.x, o.u.point.y};
    } else if (kind == 2) {
        st.kind = kStylePen;
        st.pen = o.pen;
        e.a = IntPoint{o.u.line.x1, o.u.line.y1};
        e.b = IntPoint{o.u.line.x2, o.u.line.y2};
    } else {
        st.kind = kind == 3 ? kStylePen : kStylePenBrush;
        st.pen = o.pen;
        st.brush = o.brush;
        e.a = o.u.poly.label;
        for (int sct = 0; sct < o.u.poly.sectionCount; ++sct) {
            std::int32_t n = ObjSectionNodeCount(&o, nullptr, sct);
            const IntPoint* p = ObjSectionNodes(&o, sct);
            // A section without nodes is kept as an empty one, so the section count still matches
            // the object.
            e.sections.emplace_back(p, p + (p ? n : 0));
        }
    }
    // Everything needed has been copied into e and st by now; the node pointers into o end here.
    ObjFreeData(&o);
    e.style = StyleIndex(s, st);
    e.name = NameRow(s, object->rowId);
    // NameRow has already raised its error, so with that still pending this adds no second
    // message.
    if (e.name < 0) return Fail(s, kMsgRecObject);
    s->objects.push_back(std::move(e));
    return 1;
}

// Writes the layer, its styles, its objects and its names, in that order. Nothing could be written
// earlier, because the styles stand before the objects but are known only after the last object
// has been collected. On failure the layer stays open and the error mark is set.
Flag16 MapRecLayerEnd(MapWinRec* map) {
    RecState* s = StateOf(map);
    if (!s || !s->layerOpen) return Fail(s, kMsgRecLayerEnd);
    Out l;
    l.u8(kRecLayer);
    l.u16(static_cast<std::uint16_t>(s->number));
    l.str(s->name);
    l.u8(s->flag);
    l.i32(s->bounds.x1);
    l.i32(s->bounds.y1);
    l.i32(s->bounds.x2);
    l.i32(s->bounds.y2);
    l.u8(s->display);
    l.f64(s->zoomMin);
    l.f64(s->zoomMax);
    if (!Write(s, l)) return Fail(s, kMsgRecWriteLayer);
    Out st;
    for (const RecStyle& y : s->styles) WriteStyle(st, y);
    if (!Write(s, st)) return Fail(s, kMsgRecWriteStyles);
    Out ob;
    for (const RecObject& e : s->objects) {
        ob.u8(kRecObject);
        ob.u8(e.kind);
        ob.u8(e.style);
        ob.i32(e.name);
        ob.i32(e.rowId);
        if (e.kind == 1) {
            ob.i32(e.a.x);
            ob.i32(e.a.y);
        } else if (e.kind == 2) {
            ob.i32(e.a.x);
            ob.i32(e.a.y);
            ob.i32(e.b.x);
            ob.i32(e.b.y);
        } else {
            ob.u16(static_cast<std::uint16_t>(e.sections.size()));
            ob.i32(e.a.x);
            ob.i32(e.a.y);
            for (const auto& sct : e.sections) {
                ob.u16(static_cast<std::uint16_t>(sct.size()));
                for (const IntPoint& p : sct) {
                    ob.i32(p.x);
                    ob.i32(p.y);
                }
            }
        }
    }
    if (!Write(s, ob)) return Fail(s, kMsgRecWriteObjects);
    Out nm;
    // A name record carries no number: its place in this sequence, from 1, is what the objects
    // refer to.
    for (const std::string& n : s->names) {
        nm.u8(kRecName);
        nm.str(n);
    }
    if (!Write(s, nm)) return Fail(s, kMsgRecWriteNames);
    FreeLayerPart(s);
    return 1;
}

Flag16 MapRecEnd(MapWinRec* map) {
    if (!map) return 0;
    map->recording.counter = 0;
    auto it = gStates.find(map);
    if (it == gStates.end()) return 0;
    RecState* s = it->second.get();
    Out end;
    end.u8(kRecEnd);
    // The closing record is written only if no step failed, so its presence marks a complete
    // recording.
    Flag16 ok = !s->error && Write(s, end) ? 1 : 0;
    if (ok && !FileFlush(s->file)) ok = 0;
    FileClose(s->file);
    // Deleting comes after closing and before releasing, since it still needs the handle.
    if (!ok) FileDelete(s->file);
    FileRelease(s->file);
    FreeLayerPart(s);
    // This destroys the state, so it must follow the last use of s.
    gStates.erase(it);
    return ok;
}

Flag16 MapRecRecordMap(MapWinRec* map) {
    PwlWindow* window = map ? map->window : nullptr;
    if (!map || !MapRecIsOn(map)) return 0;
    if (!MapRecBegin(map)) return 0;
    IntRect client{};
    MapWinClientRect(window, &client);
    const int count = LayerListCount(&map->content->layers);
    // The list runs from top to bottom, so counting down from its end gives the bottom layer
    // first.
    for (int i = count - 1; i >= 0; --i) {
        LayerRec* layer = LayerListNth(&map->content->layers, i);
        if (!layer || !MapRecLayerWanted(layer) || !LayerVisibleAtZoom(layer, map->content)) continue;
        // Leaving the loop still leads to MapRecEnd, which sees the error mark, deletes the file
        // and returns 0.
        if (!MapRecLayerBegin(map, layer) || !MapRecLayerTable(map, layer)) break;
        // A layer whose table holds no map objects is still recorded, with its description but no
        // objects.
        if (layer->baseTable && layer->baseTable->mapPart.storageKind != 0) {
            IntRect data{};
            // The window's area is taken back into the table's coordinates, so the search yields
            // only objects in that part of the map.
            XformViewToDataRect(&layer->mapTransform, &client, &data);
            RectNormalize(&data);
            SearchCursor cursor;
            if (SearchCursorOpenRect(&cursor, layer->table, &data, nullptr, 0, &layer->mapTransform)) {
                MapObject o;
                InitMapObject(&o, kObjNone);
                while (SearchCursorNext(&cursor, 1, &o, nullptr)) {
                    Flag16 stored = MapRecObject(map, &o);
                    // MapRecObject keeps its own copy, so the fetched object is released and reset
                    // before the cursor fills it again.
                    ObjFreeData(&o);
                    InitMapObject(&o, kObjNone);
                    if (!stored) break;
                }
                ObjFreeData(&o);
            }
            // The cursor is closed even when opening it failed; the layer is then recorded without
            // objects.
            SearchCursorClose(&cursor);
        }
        if (!MapRecLayerEnd(map)) break;
    }
    return MapRecEnd(map);
}
