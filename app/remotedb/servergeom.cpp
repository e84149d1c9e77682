// Blob sizes, section output and the text record of server geometry. Every
// field is written and read byte by byte, little-endian.
#include "remotedb/servergeom.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/byteorder.h"
#include "geometry/objattr.h"
#include "geometry/objwalk.h"
#include "geometry/stylerec.h"
#include "platform/topology/qvx.h"
#include "remotedb/srvtransfer.h"
#include "toposession/topology.h"

namespace {

std::int32_t PolySize(const MapObject* p) {
    return p ? p->u.poly.dataSize : 0;
}

}  // namespace

// GeomTextToTransfer allocates its buffer from this figure, so it must never be less than what
// ObjectToServerGeometry writes for the same object. A change to a record's layout has to be
// matched here.
Flag16 ObjServerBlobSize(const MapObject* o, std::int32_t* bytes) {
    if (!o || !bytes) return 0;
    std::int32_t n = 0;
    switch (o->kind) {
        case kObjPoint:
        case kObjLine:
        case kObjArc:
        case kObjRect:
        case kObjEllipse:
            n = 71;
            break;
        case kObjPolyline:
        case kObjRegion:
            n = (ObjFitsCompactStorage(o) ? 71 : 97) + 2 * PolySize(o);
            break;
        case kObjText:
            n = ServerTextRecordSize(o->u.text.length);
            break;
        case kObjMultipoint:
            // Each point takes two 8-byte doubles: three points need 99 + 48 = 147 bytes.
            n = 99 + 16 * o->u.multipoint.count;
            break;
        case kObjCollection: {
            // Each part that is present adds its own header and data. A region with a data size of
            // 100 and a multipoint of 3 points, without a polyline, give 82 + 50 + 200 + 52 + 48 =
            // 432.
            n = 82;
            const MapObject* r = o->u.collection.region;
            const MapObject* l = o->u.collection.polyline;
            const MapObject* m = o->u.collection.multipoint;
            if (r) n += 50 + 2 * PolySize(r);
            if (l) n += 50 + 2 * PolySize(l);
            if (m) n += 52 + 16 * m->u.multipoint.count;
            break;
        }
        default:  // none, rounded rectangle, frame and the counted arrays
            n = 33;
            break;
    }
    *bytes = n;
    return 1;
}

// Writes one section and moves st->out past it, so that calls with the same state put sections one
// after another. The caller must have left room for the whole section: with the short count, 5
// nodes take 2 + 2 + 80 = 84 bytes.
Flag16 ServerSectionWriter(const SectionRec* s, void* state) {
    auto* st = static_cast<ServerSectionState*>(state);
    if (!s || !st || !st->out) return 0;
    unsigned char* p = st->out;
    if (st->longCount) {
        PutI32(p, s->nodeCount);
        p += 4;
    } else {
        // The short form holds counts up to 32767; longCount selects the four-byte form.
        PutI16(p, static_cast<std::int16_t>(s->nodeCount));
        p += 2;
    }
    PutI16(p, s->holeCount);
    p += 2;
    const IntPoint* nodes = SectionNodes(s);
    for (std::int32_t i = 0; i < s->nodeCount; ++i) {
        DPoint d;
        CSysIntToCoords(&nodes[i], &d, st->cs, 1);
        PutF64(p, d.x);
        PutF64(p + 8, d.y);
        p += 16;
    }
    st->out = p;
    return 1;
}

// Writes the record of a text object at fixed offsets, with the text and the font name at the end,
// where offsets shift by the text's length n. Bytes 1 to 32 are not touched here.
// ObjFromServerGeom reads the same offsets, so the two must change together.
Flag16 ObjToServerGeom(const CoordSysRec* cs, const MapObject* o, unsigned char* rec, std::int32_t* size) {
    if (!rec || !size) return 0;
    // Anything but a text still leaves a valid short answer: a single zero byte with size 1, along
    // with the 0 result.
    if (!o || o->kind != kObjText || !cs) {
        rec[0] = 0;
        *size = 1;
        return 0;
    }
    const ObjTextVariant& t = o->u.text;
    std::int32_t n = t.length > 0 ? t.length : 0;
    std::int32_t len = ServerTextRecordSize(n);
    rec[0] = 0;
    rec[33] = 100;
    PutI32(rec + 34, len - 34);
    PutI32(rec + 38, len - 39);
    PutI16(rec + 42, kObjText);
    rec[44] = 1;
    PutI16(rec + 45, t.angle);
    // The height is converted as the point (0, height) and only y is kept. Reading turns it back
    // the same way, which needs the same coordinate system.
    IntPoint h{0, t.height};
    DPoint dh;
    CSysIntToCoords(&h, &dh, cs, 1);
    PutF64(rec + 47, dh.y);
    DPoint end;
    CSysIntToCoords(&t.lineEnd, &end, cs, 1);
    PutF64(rec + 55, end.x);
    PutF64(rec + 63, end.y);
    PackFontStyle8(&t.font, rec + 71);
    PackPenRecord(&o->pen, rec + 79);
    DRect box;
    CSysIntRectToCoords(&t.box, &box, cs);
    PutF64(rec + 85, box.x1);
    PutF64(rec + 93, box.y1);
    PutF64(rec + 101, box.x2);
    PutF64(rec + 109, box.y2);
    rec[117] = static_cast<unsigned char>(t.flags & 0xFF);
    PutI16(rec + 118, static_cast<std::int16_t>(n));
    const char* text = static_cast<const char*>(o->data);
    if (text && n > 0) std::memcpy(rec + 120, text, static_cast<std::size_t>(n));
    // From here the offsets depend on n. For n = 5 the text fills bytes 120 to 124, its terminator
    // is 125, the font name has 126 to 157 and the last byte is 158.
    rec[120 + n] = 0;
    std::memset(rec + 121 + n, 0, 32);
    // At most 31 characters go into the cleared 32-byte field, so the name always ends in a zero.
    std::memcpy(rec + 121 + n, t.font.faceName, std::min<std::size_t>(31, std::strlen(t.font.faceName)));
    // ObjFromServerGeom does not read this byte; it takes the value from its style argument when
    // there is one.
    rec[153 + n] = t.font.opaque;
    *size = len;
    return 1;
}

Flag16 ObjFromServerGeom(const unsigned char* r, const ServerTextStyle* style, const CoordSysRec* cs,
                         MapObject* o) {
    if (!r || !o || !cs) return 0;
    // Offsets below are those of the whole record; r begins at its byte 33.
    auto at = [r](int offset) { return r + (offset - 33); };
    std::int16_t kind = GetI16(at(42));
    InitObjectKind(o, static_cast<ObjectKind>(kind));
    // Other kinds succeed with a bare object of that kind, since only texts are read here.
    if (kind != kObjText) return 1;
    ObjTextVariant& t = o->u.text;
    t.angle = GetI16(at(45));
    DPoint h{0, GetF64(at(47))};
    IntPoint ih;
    CSysCoordsToInt(&h, &ih, cs, 1);
    t.height = ih.y;
    DPoint end{GetF64(at(55)), GetF64(at(63))};
    CSysCoordsToInt(&end, &t.lineEnd, cs, 1);
    // The order counts: the style's font is the base, the packed font of the record goes over it,
    // and opaque is then set from the style whatever the unpacking did.
    if (style) t.font = style->font;
    UnpackFontStyle8(at(71), &t.font);
    if (style) t.font.opaque = style->fontByte;
    UnpackPenRecord(at(79), &o->pen);
    DRect box{GetF64(at(85)), GetF64(at(93)), GetF64(at(101)), GetF64(at(109))};
    CSysCoordsRectToInt(&box, &t.box, cs);
    o->bounds = t.box;
    // The line's end may be outside the text box, so the bounds are stretched to take it in.
    o->bounds.x1 = std::min(o->bounds.x1, t.lineEnd.x);
    o->bounds.y1 = std::min(o->bounds.y1, t.lineEnd.y);
    o->bounds.x2 = std::max(o->bounds.x2, t.lineEnd.x);
    o->bounds.y2 = std::max(o->bounds.y2, t.lineEnd.y);
    // The low nine bits are cleared but the record supplies only eight, so bit 8 ends up zero and
    // the higher bits stay as they were.
    t.flags = (t.flags & ~0x1FFu) | at(117)[0];
    std::int16_t n = GetI16(at(118));
    // A negative length is refused before it can be used as a size. By now the object already has
    // its angle, pen and box.
    if (n < 0) return 0;
    const char* text = reinterpret_cast<const char*>(at(120));
    if (!ObjSetText(o, std::string(text, static_cast<std::size_t>(n)).c_str())) return 0;
    // The name is found from the stored length plus one for the terminator, not by searching for
    // the end of the text.
    const char* face = text + n + 1;
    std::size_t fl = strnlen(face, sizeof t.font.faceName - 1);
    std::memcpy(t.font.faceName, face, fl);
    t.font.faceName[fl] = 0;
    return 1;
}

namespace {

// The library's blob into a block of our own.
Flag16 ClientGeometryToBlob(const JqGeometry* g, void** blob, std::uint32_t* length) {
    // The library's block must go back through qv_free, so the bytes are copied into a malloc
    // block that the caller owns. The library's block is freed before the copy is tested, which
    // covers both outcomes. A size of zero or less counts as failure.
    void* made = jqgeo_cast_to_blob(g);
    if (!made) return 0;
    const std::int32_t size = jqgeo_blob_get_size(made);
    void* copy = size > 0 ? std::malloc(static_cast<std::size_t>(size)) : nullptr;
    if (copy) std::memcpy(copy, made, static_cast<std::size_t>(size));
    qv_free(made);
    if (!copy) return 0;
    *blob = copy;
    *length = static_cast<std::uint32_t>(size);
    return 1;
}

// Curves and shapes go as the polylines or regions they draw.
constexpr std::int32_t kSearchBlobCurveNodes = 100;

// The client library's geometry of a search object (g freshly made; freed
// on failure); texts have none.
Flag16 SearchGeometryOfObject(const MapObject* o, const CoordSysRec* cs, JqGeometry* g) {
    qv_te_spatialobject_init(g, 0);
    if (!o || !cs || o->kind == kObjNone || o->kind == kObjText) return 0;
    const MapObject* use = o;
    // Stays null when the object itself is used, so that only a converted copy is freed at the
    // end.
    MemHandle converted = nullptr;
    if (o->kind != kObjPoint && o->kind != kObjPolyline && o->kind != kObjRegion &&
        o->kind != kObjMultipoint && o->kind != kObjCollection) {
        const bool linear = o->kind == kObjLine || o->kind == kObjArc;
        converted = ObjConvertWithResolution(o, linear ? 0 : 1, kSearchBlobCurveNodes);
        if (!converted) return 0;
        use = static_cast<const MapObject*>(converted);
    }
    // The conversion frees what it made when it fails.
    Flag16 ok = ObjectToClientGeometry(use, cs, g);
    // A conversion that succeeds but yields no items counts as a failure. The geometry is freed
    // here because callers free it only after success.
    if (ok && nlst_tally(g->items) < 1) {
        jqgeo_free_geometry(g);
        ok = 0;
    }
    if (converted) FreeMapObject(&converted);
    return ok;
}

}  // namespace

Flag16 ObjectToServerBlob(const MapObject* o, const CoordSysRec* cs, void** blob, std::uint32_t* length) {
    *blob = nullptr;
    *length = 0;
    JqGeometry g;
    if (!SearchGeometryOfObject(o, cs, &g)) return 0;
    Flag16 ok = ClientGeometryToBlob(&g, blob, length);
    jqgeo_free_geometry(&g);
    return ok;
}

Flag16 SrvSearchObjectText(const MapObject* o, std::string* text, const CoordSysRec* cs, std::size_t limit) {
    text->clear();
    JqGeometry g;
    // A kind the library's record cannot hold has no text, and is no failure.
    if (!SearchGeometryOfObject(o, cs, &g)) return 1;
    char* written = jqgeo_output_geometry(&g);
    jqgeo_free_geometry(&g);
    if (!written) return 0;
    const std::size_t n = std::strlen(written);
    // A limit of 0 means none. Otherwise the text and its terminator must come to less than the
    // limit: with 100, at most 98 characters pass. A longer text leaves the result empty and still
    // returns 1.
    if (limit == 0 || n + 1 < limit) *text = written;
    qv_free(written);
    return 1;
}

Flag16 GeomTextToTransfer(const char* text, const CoordSysRec* cs, std::vector<unsigned char>* record,
                          std::int32_t* length) {
    // No text is a success that leaves record and length as the caller set them.
    if (!text || !*text) return 1;
    if (!cs) return 0;
    JqGeometry g;
    if (!jqgeo_parse_geometry(text, &g)) return 0;
    MapObject o;
    InitMapObject(&o, kObjNone);
    // What the transfer record can carry is what the program's objects can.
    Flag16 ok = jqgeo_prepare_geometry(&g) == 1 && ClientGeometryToObject(&g, cs, &o) && o.kind != kObjNone;
    jqgeo_free_geometry(&g);
    std::int32_t room = 0;
    if (ok) ok = ObjServerBlobSize(&o, &room) && room > 0;
    if (ok) {
        std::vector<unsigned char> made(static_cast<std::size_t>(room) + 1, 0);
        std::int32_t written = 0;
        // A record of one byte is the empty one, as ObjToServerGeom writes it, and so does not
        // count as a geometry.
        ok = ObjectToServerGeometry(&o, cs, made.data(), room, &written) && written > 1;
        // The outputs change only on success. The vector keeps its full size of room + 1, so
        // length tells how many of its bytes are in use.
        if (ok) {
            *record = std::move(made);
            *length = written;
        }
    }
    ObjFreeData(&o);
    return ok;
}

// Takes no coordinate system: the parsed geometry goes straight into the blob. On success the
// caller owns the malloc block.
Flag16 GeomTextToBlob(const char* text, void** blob, std::uint32_t* length) {
    *blob = nullptr;
    *length = 0;
    JqGeometry g;
    if (!text || !jqgeo_parse_geometry(text, &g)) return 0;
    Flag16 ok = ClientGeometryToBlob(&g, blob, length);
    jqgeo_free_geometry(&g);
    return ok;
}

// The object must be initialised on entry, as its old data is freed first. After a failure it is
// an empty object of kind kObjNone.
Flag16 ServerBlobToObject(const void* blob, std::uint32_t length, const CoordSysRec* cs, MapObject* o,
                          const CurrentStylesRec* styles) {
    ObjFreeData(o);
    InitMapObject(o, kObjNone);
    // The blob tells its own size first: one that runs past the value is damaged.
    if (!blob || !cs || length < 4) return 0;
    const std::int32_t size = jqgeo_blob_get_size(blob);
    // Checked before the library reads the blob by that size. In a value of 100 bytes, a stated
    // size of 120 is refused. Negative sizes fail the first test, so the cast to unsigned sees
    // only positive ones.
    if (size < 5 || static_cast<std::uint32_t>(size) > length) return 0;
    JqGeometry g;
    if (jqgeo_cast_from_blob(blob, &g) != 1) return 0;
    Flag16 ok = jqgeo_prepare_geometry(&g) == 1 && ClientGeometryToObject(&g, cs, o);
    jqgeo_free_geometry(&g);
    if (!ok) {
        // The conversion may have filled part of the object before it failed.
        ObjFreeData(o);
        InitMapObject(o, kObjNone);
        return 0;
    }
    if (styles) ApplyStyleBlock(o, styles);
    return 1;
}
