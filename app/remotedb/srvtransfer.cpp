// The transfer record, written and read field by field. The reader checks
// every field against the record's length before it touches it.
#include "remotedb/srvtransfer.h"

#include <cstring>
#include <string>
#include <vector>

#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/objwalk.h"
#include "geometry/stylerec.h"
#include "remotedb/servergeom.h"

namespace {

// Converts map objects to and from byte records with little-endian numbers and coordinates as
// doubles of a given coordinate system. A compact record starts with the object kind and the
// bounds; an extended one starts with 33 zero bytes and this marker, and carries multipoints,
// collections and the polylines and regions that do not fit the compact form. Writing picks the
// form from the object, reading from the first byte and the marker, and both sides must keep the
// same offsets. Apart from texts the records carry no styles; the caller's style record supplies
// them on reading.
constexpr unsigned char kExtendedMarker = 100;

// An output that refuses to run past its room.
struct TransferOut {
    unsigned char* base;
    std::int32_t room;
    std::int32_t at;
    // Once false it stays false and later writes do nothing, so a caller can write many fields and
    // test once at the end.
    bool ok;
    bool Fits(std::int32_t n) {
        // Comparing with room - n avoids the overflow that at + n could have.
        if (!ok || n < 0 || at > room - n) ok = false;
        return ok;
    }
    void Byte(unsigned char v) {
        if (Fits(1)) base[at++] = v;
    }
    void U16(std::uint16_t v) {
        // A field is written whole or not at all, so a failure leaves no half number behind.
        if (!Fits(2)) return;
        base[at++] = static_cast<unsigned char>(v & 0xFF);
        base[at++] = static_cast<unsigned char>(v >> 8);
    }
    void U32(std::uint32_t v) {
        if (!Fits(4)) return;
        for (int i = 0; i < 4; ++i) base[at++] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    }
    void Double(double v) {
        if (!Fits(8)) return;
        std::uint64_t u = 0;
        // The bits are copied into an integer and sent lowest byte first, which makes the record
        // independent of the machine's byte order.
        std::memcpy(&u, &v, sizeof u);
        for (int i = 0; i < 8; ++i) base[at++] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
    }
    void Point(const DPoint& p) {
        Double(p.x);
        Double(p.y);
    }
    void Rect(const DRect& r) {
        Double(r.x1);
        Double(r.y1);
        Double(r.x2);
        Double(r.y2);
    }
    // Gaps are set to zero, so the record does not carry whatever the buffer held before.
    void Skip(std::int32_t n) {
        if (!Fits(n)) return;
        std::memset(base + at, 0, static_cast<std::size_t>(n));
        at += n;
    }
};

// An input that never reads past the record's length.
struct TransferIn {
    const unsigned char* base;
    std::int32_t length;
    std::int32_t at;
    // As on the writing side the first failure sticks. Reads then give 0, which is also a valid
    // value, so ok must be tested before a result is relied on.
    bool ok;
    bool Has(std::int32_t n) {
        if (!ok || n < 0 || at > length - n) ok = false;
        return ok;
    }
    unsigned char Byte() { return Has(1) ? base[at++] : 0; }
    std::uint16_t U16() {
        if (!Has(2)) return 0;
        auto v = static_cast<std::uint16_t>(base[at] | (base[at + 1] << 8));
        at += 2;
        return v;
    }
    std::uint32_t U32() {
        if (!Has(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(base[at + i]) << (8 * i);
        at += 4;
        return v;
    }
    double Double() {
        if (!Has(8)) return 0;
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(base[at + i]) << (8 * i);
        at += 8;
        double v = 0;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    DPoint Point() {
        // X has to be taken before Y, since each call moves the position on.
        double x = Double();
        return DPoint{x, Double()};
    }
    DRect Rect() {
        DRect r{};
        r.x1 = Double();
        r.y1 = Double();
        r.x2 = Double();
        r.y2 = Double();
        return r;
    }
};

DRect BoundsIn(const MapObject* o, const CoordSysRec* cs) {
    DRect r{};
    CSysIntRectToCoords(&o->bounds, &r, cs);
    return r;
}

DPoint PointIn(const IntPoint& p, const CoordSysRec* cs) {
    DPoint d{};
    CSysIntToCoords(&p, &d, cs, 1);
    return d;
}

IntPoint PointOf(const DPoint& d, const CoordSysRec* cs) {
    IntPoint p{};
    CSysCoordsToInt(&d, &p, cs, 1);
    return p;
}

// The sections of a polyline or region: node count (16 or 32 bits), hole
// groups, then the nodes.
bool WriteSections(TransferOut* out, const MapObject* o, const CoordSysRec* cs, bool longCounts) {
    const std::int32_t count = ObjSectionCount(o);
    // The section count has 16 bits in both forms; longCounts widens only the node counts.
    out->U16(static_cast<std::uint16_t>(count));
    const SectionRec* table = ObjSections(o);
    for (std::int32_t s = 0; s < count && out->ok; ++s) {
        const SectionRec& r = table[s];
        if (longCounts)
            out->U32(static_cast<std::uint32_t>(r.nodeCount));
        else
            out->U16(static_cast<std::uint16_t>(r.nodeCount));
        out->U16(static_cast<std::uint16_t>(r.holeCount));
        const IntPoint* nodes = ObjSectionNodes(o, static_cast<int>(s));
        // The test of ok ends the loop early once the room is used up.
        for (std::int32_t i = 0; i < r.nodeCount && out->ok; ++i) out->Point(PointIn(nodes[i], cs));
    }
    return out->ok;
}

// Writes the part after the kind: bounds, label, then sections or points. Only polylines, regions
// and multipoints are known here; another kind makes the whole write fail.
bool WriteBody(TransferOut* out, const MapObject* o, const CoordSysRec* cs) {
    switch (o->kind) {
        case kObjPolyline:
        case kObjRegion: {
            out->Rect(BoundsIn(o, cs));
            out->Point(PointIn(o->u.poly.label, cs));
            return WriteSections(out, o, cs, true);
        }
        case kObjMultipoint: {
            out->Rect(BoundsIn(o, cs));
            out->Point(PointIn(o->u.multipoint.label, cs));
            const std::int32_t n = o->u.multipoint.count;
            // A negative count is written as 0, and then no points follow.
            out->U32(static_cast<std::uint32_t>(n > 0 ? n : 0));
            if (n > 0) {
                // The nodes are fetched in one call into a copy and then converted one by one.
                std::vector<IntPoint> points(static_cast<std::size_t>(n));
                if (!ObjGetNodes(o, 0, 0, points.data(), n)) return false;
                for (const IntPoint& p : points) out->Point(PointIn(p, cs));
            }
            return out->ok;
        }
        default:
            return false;
    }
}

void FinishExtended(TransferOut* out, std::int32_t* length) {
    const std::int32_t written = out->at;
    // A second output over the same buffer goes back to offset 34, leaving the main position
    // alone. Both lengths can be known only now: the first counts from the marker at 33, the
    // second from its own field at 38. A multipoint of two points takes 45 + 32 + 16 + 4 + 32 =
    // 129 bytes, so they are 96 and 91, and the length reported to the caller is 130.
    TransferOut lengths{out->base, out->room, 34, true};
    lengths.U32(static_cast<std::uint32_t>(written - 33));
    lengths.U32(static_cast<std::uint32_t>(written - 38));
    *length = written + 1;
}

// Returns true in every case so that it can end a condition; without a style the pen stays as it
// is.
bool ApplyLineStyle(MapObject* o, const CurrentStylesRec* style) {
    if (style) o->pen = style->linePen;
    return true;
}

// Areas take the border pen, not the line pen, and the brush.
void ApplyAreaStyle(MapObject* o, const CurrentStylesRec* style) {
    if (!style) return;
    o->pen = style->borderPen;
    o->brush = style->brush;
}

// Polyline and region sections; compact records count nodes in 16 bits and
// compare a ring's closing node before conversion, extended ones after.
bool ReadSections(TransferIn* in, MapObject* o, const CoordSysRec* cs, bool longCounts) {
    o->u.poly.flags &= ~kPolySmooth;
    // The count is read as signed, so a value above 32767 turns negative and is refused.
    const std::int32_t count = static_cast<std::int16_t>(in->U16());
    if (!in->ok || count < 0) return false;
    // Sections of the current ring group still to be read. With hole counts 2, 0, 0, 0 the first
    // section opens a group of three, the next two belong to it, and the fourth opens a group of
    // its own.
    std::int32_t groupLeft = 0;
    int index = 0;
    for (std::int32_t s = 0; s < count; ++s) {
        // The 32-bit count is held in 64 bits, so a very large one stays positive and fails the
        // size test below instead of passing as negative.
        std::int64_t nodes = longCounts ? static_cast<std::int64_t>(in->U32())
                                        : static_cast<std::int64_t>(static_cast<std::int16_t>(in->U16()));
        const std::int32_t holes = static_cast<std::int16_t>(in->U16());
        // Each node takes 16 bytes: a count beyond what is left is damage.
        if (!in->ok || nodes < 0 || holes < 0 || nodes > (in->length - in->at) / 16) return false;
        // A ring group cannot hold more holes than sections follow it.
        if (groupLeft == 0 && holes > count - s - 1) return false;
        if (groupLeft == 0) {
            // The ring and its holes are added in one call, and index receives the place of the
            // first; the holes then only step it on.
            if (!ObjAddSections(o, holes + 1, 0, &index)) return false;
            groupLeft = holes + 1;
        } else {
            ++index;
        }
        --groupLeft;
        // The memory is taken after the count was checked against the bytes left, so a damaged
        // count cannot ask for more than the record could fill.
        std::vector<DPoint> pts(static_cast<std::size_t>(nodes));
        for (DPoint& p : pts) p = in->Point();
        if (!in->ok) return false;
        std::vector<IntPoint> ints(pts.size());
        if (!pts.empty())
            CSysCoordsToInt(pts.data(), ints.data(), cs, static_cast<std::uint32_t>(pts.size()));
        // Rings are kept without a repeated closing node. In the extended form two nodes that
        // differ as doubles but become the same integer point also count as closed; in the compact
        // form only equal doubles do.
        if (o->kind == kObjRegion && ints.size() > 1) {
            const bool closed = longCounts
                                    ? (ints.front().x == ints.back().x && ints.front().y == ints.back().y)
                                    : (pts.front().x == pts.back().x && pts.front().y == pts.back().y);
            if (closed) ints.pop_back();
        }
        // An empty section keeps its place, so index still matches the sections that follow.
        if (!ints.empty() &&
            !ObjInsertNodes(o, index, 0, ints.data(), static_cast<std::int32_t>(ints.size())))
            return false;
    }
    return true;
}

// Reads one object of the kind already set in o, which the caller must have initialised. Points
// and lines have no bounds rectangle in front and are handled first; the others begin with one.
bool ReadBody(TransferIn* in, const CurrentStylesRec* style, const CoordSysRec* cs, MapObject* o) {
    const ObjectKind kind = o->kind;
    switch (kind) {
        case kObjPoint: {
            IntPoint p = PointOf(in->Point(), cs);
            // The conversion above may have run on zeros, so the object is changed only after this
            // test.
            if (!in->ok) return false;
            InitObjectKind(o, kObjPoint);
            ObjSetPointAndSymbol(o, &p, style ? &style->symbol : nullptr);
            o->bounds = IntRect{p.x, p.y, p.x, p.y};
            return true;
        }
        case kObjLine: {
            IntPoint a = PointOf(in->Point(), cs);
            IntPoint b = PointOf(in->Point(), cs);
            if (!in->ok) return false;
            ApplyLineStyle(o, style);
            o->u.line = {a.x, a.y, b.x, b.y};
            // The record has no bounds for a line here, so they are made from its two ends, which
            // may come in either order.
            o->bounds =
                IntRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            return true;
        }
        default:
            break;
    }
    DRect bounds = in->Rect();
    if (!in->ok) return false;
    CSysCoordsRectToInt(&bounds, &o->bounds, cs);
    switch (kind) {
        case kObjArc:
            o->u.arc.start = static_cast<std::int16_t>(in->U16());
            o->u.arc.end = static_cast<std::int16_t>(in->U16());
            o->u.arc.rect = o->bounds;
            return in->ok && ApplyLineStyle(o, style);
        case kObjPolyline:
        case kObjRegion: {
            IntPoint label = PointOf(in->Point(), cs);
            if (!in->ok || !ReadSections(in, o, cs, true)) return false;
            ObjRecalcKeepGroups(o, 0);
            // Set after the recalculation, so the label from the record is the one that stays.
            o->u.poly.label = label;
            if (kind == kObjPolyline)
                ApplyLineStyle(o, style);
            else
                ApplyAreaStyle(o, style);
            return true;
        }
        case kObjRect:
        case kObjEllipse:
            ApplyAreaStyle(o, style);
            return true;
        case kObjMultipoint: {
            IntPoint label = PointOf(in->Point(), cs);
            const std::uint32_t n = in->U32();
            // Each point takes 16 bytes, so a count that the rest of the record cannot hold is
            // refused before the loop starts.
            if (!in->ok || n > static_cast<std::uint32_t>((in->length - in->at) / 16)) return false;
            if (style) o->u.multipoint.symbol = style->symbol;
            for (std::uint32_t i = 0; i < n; ++i) {
                IntPoint p = PointOf(in->Point(), cs);
                if (!in->ok || !ObjMultipointAppend(o, 1, &p)) return false;
            }
            ObjRecalc(o, 0);
            // As with polylines, the stored label is put in after the recalculation.
            o->u.multipoint.label = label;
            return true;
        }
        default:
            return false;
    }
}

bool ReadCompactText(TransferIn* in, const CurrentStylesRec* style, const CoordSysRec* cs, MapObject* o,
                     int setText) {
    // The fields have fixed places: angle at 33, height at 45, line end at 53, text length at 69,
    // and the text itself from 118. The bytes from 35 to 44 are passed over.
    in->at = 33;
    ObjTextVariant& t = o->u.text;
    t.angle = static_cast<std::int16_t>(in->U16());
    in->at = 45;
    // The height is stored as a distance in Y; converting it as the point (0, height) gives it in
    // integer coordinates.
    DPoint h{0, in->Double()};
    t.height = PointOf(h, cs).y;
    t.lineEnd = PointOf(in->Point(), cs);
    const std::int32_t n = static_cast<std::int16_t>(in->U16());
    // Font, pen, box and flags take 47 bytes together. They are checked at once because the two
    // unpack calls work on bare pointers without a length; an earlier failed read also ends here.
    if (!in->Has(8 + 6 + 32 + 1) || n < 0) return false;
    // The point size is put aside and restored after unpacking, so it comes from the style or the
    // object and not from the record.
    const int size = style ? style->font.pointSize : t.font.pointSize;
    if (style) t.font = style->font;
    UnpackFontStyle8(in->base + in->at, &t.font);
    t.font.pointSize = size;
    in->at += 8;
    UnpackPenRecord(in->base + in->at, &o->pen);
    in->at += 6;
    DRect box = in->Rect();
    CSysCoordsRectToInt(&box, &t.box, cs);
    // Only the low eight flag bits come from the record; the higher ones keep their values.
    t.flags = (t.flags & ~0xFFu) | in->Byte();
    if (!in->Has(n)) return false;
    // A text longer than 255 bytes is shown without rotation.
    if (n > 255) t.angle = 0;
    // The string takes exactly n bytes and adds the closing zero, so no terminator is needed in
    // the record. With setText 0 everything but the text itself has been set.
    if (setText && !ObjSetText(o, std::string(reinterpret_cast<const char*>(in->base + in->at),
                                              static_cast<std::size_t>(n))
                                      .c_str()))
        return false;
    return true;
}

}  // namespace

// Fails for kinds WriteBody does not know, and length is set only on success. The buffer may be
// partly filled after a failure.
Flag16 TransferWriteExtended(const CoordSysRec* cs, const MapObject* o, unsigned char* buffer,
                             std::int32_t room, std::int32_t* length) {
    if (!o || !cs || !buffer || !length) return 0;
    TransferOut out{buffer, room, 0, true};
    out.Skip(33);
    out.Byte(kExtendedMarker);
    out.Skip(8);  // the two lengths, filled at the end
    // The kind stands at 42, followed by one byte, so every body begins at 45, where
    // TransferReadExtended takes it up.
    out.U16(static_cast<std::uint16_t>(o->kind));
    out.Byte(1);
    if (o->kind == kObjCollection) {
        out.Rect(BoundsIn(o, cs));
        // The order is part of the format: the record does not name the parts, it has only a byte
        // for present or absent before each. The reader uses the same order.
        const MapObject* parts[3] = {ObjCollHasMultipoint(o) ? o->u.collection.multipoint : nullptr,
                                     ObjCollHasPolyline(o) ? o->u.collection.polyline : nullptr,
                                     ObjCollHasRegion(o) ? o->u.collection.region : nullptr};
        for (const MapObject* part : parts) {
            out.Byte(part ? 1 : 0);
            if (part && !WriteBody(&out, part, cs)) return 0;
        }
    } else if (!WriteBody(&out, o, cs)) {
        return 0;
    }
    if (!out.ok) return 0;
    FinishExtended(&out, length);
    return 1;
}

// Chooses the record form and checks the room. Kinds without a form of their own become a single
// zero byte, which reads back as an empty object, and this counts as success.
Flag16 ObjectToServerGeometry(const MapObject* o, const CoordSysRec* cs, unsigned char* buffer,
                              std::int32_t room, std::int32_t* length) {
    if (!o || !cs || !buffer || !length || room < 1) return 0;
    const bool poly = o->kind == kObjPolyline || o->kind == kObjRegion;
    if ((poly && !ObjFitsCompactStorage(o)) || o->kind == kObjMultipoint || o->kind == kObjCollection)
        return TransferWriteExtended(cs, o, buffer, room, length);
    if (o->kind == kObjText) {
        // The size is tested here because the text writer is given no room.
        if (room < ServerTextRecordSize(o->u.text.length)) return 0;
        return ObjToServerGeom(cs, o, buffer, length);
    }
    switch (o->kind) {
        case kObjPoint:
        case kObjLine:
        case kObjArc:
        case kObjPolyline:
        case kObjRegion:
        case kObjRect:
        case kObjEllipse:
            break;
        default:
            buffer[0] = 0;
            *length = 1;
            return 1;
    }
    TransferOut out{buffer, room, 0, true};
    out.Byte(static_cast<unsigned char>(o->kind));
    out.Rect(BoundsIn(o, cs));
    switch (o->kind) {
        case kObjPoint: {
            // The position is taken from the object's bounds, so these must be up to date before a
            // point is written. The record is 33 + 4 + 16 = 53 bytes, reported as 54.
            DRect r = BoundsIn(o, cs);
            out.Skip(4);
            out.Point(DPoint{r.x1, r.y1});
            break;
        }
        case kObjLine:
            out.Skip(4);
            out.Point(PointIn(IntPoint{o->u.line.x1, o->u.line.y1}, cs));
            out.Point(PointIn(IntPoint{o->u.line.x2, o->u.line.y2}, cs));
            break;
        // The angles follow the bounds directly at 33, without the gap of four bytes that points,
        // lines and polylines have.
        case kObjArc:
            out.U16(static_cast<std::uint16_t>(o->u.arc.start));
            out.U16(static_cast<std::uint16_t>(o->u.arc.end));
            break;
        case kObjPolyline:
        case kObjRegion:
            out.Skip(4);
            out.Point(PointIn(o->u.poly.label, cs));
            // Brings the sections to offset 69 (33 + 4 + 16 + 16), where the compact reader looks
            // for them.
            out.Skip(16);
            WriteSections(&out, o, cs, false);
            break;
        default:
            break;
    }
    if (!out.ok) return 0;
    *length = out.at + 1;
    return 1;
}

// Expects a record whose marker was already found, and does not test its pointers.
Flag16 TransferReadExtended(const unsigned char* record, std::int32_t length, MapObject* o,
                            const CurrentStylesRec* style, const CoordSysRec* cs) {
    TransferIn in{record, length, 42, true};
    const std::uint16_t wide = in.U16();
    in.at = 45;
    // The kind has two bytes in the record, but values above 255 are refused.
    if (!in.ok || wide > 0xFF) return 0;
    const auto kind = static_cast<ObjectKind>(wide);
    InitObjectKind(o, kind);
    if (kind == kObjText) {
        // The record must be long enough for an empty text before the count at 118 is read, and
        // then for a text of that count, since the call below gets no length.
        if (length < ServerTextRecordSize(0)) return 0;
        const std::int32_t n = static_cast<std::int16_t>(record[118] | (record[119] << 8));
        if (n < 0 || length < ServerTextRecordSize(n)) return 0;
        ServerTextStyle text{};
        if (style) {
            text.font = style->font;
            text.fontByte = style->font.opaque;
        }
        return ObjFromServerGeom(record + 33, style ? &text : nullptr, cs, o);
    }
    if (kind == kObjCollection) {
        DRect bounds = in.Rect();
        if (!in.ok) return 0;
        CSysCoordsRectToInt(&bounds, &o->bounds, cs);
        const ObjectKind kinds[3] = {kObjMultipoint, kObjPolyline, kObjRegion};
        for (ObjectKind partKind : kinds) {
            const unsigned char present = in.Byte();
            if (!in.ok) return 0;
            // An absent part has no body, so the next byte already belongs to the part after it.
            if (!present) continue;
            MemHandle h = nullptr;
            MapObject* part = nullptr;
            if (!NewMapObject(&h, &part, partKind, 0)) return 0;
            // The part is added only if it was read whole.
            bool ok = ReadBody(&in, style, cs, part) && ObjCollAddObject(o, part, 1);
            // Freed before the result is looked at, so a damaged part does not leave its handle
            // behind.
            FreeMapObject(&h);
            if (!ok) return 0;
        }
        return 1;
    }
    return ReadBody(&in, style, cs, o) ? 1 : 0;
}

// Reads either form. The old content of the object is released first, so it is gone even when
// reading fails, and a failure may leave the object partly filled.
Flag16 ServerGeometryToObject(const unsigned char* record, std::int32_t length, const CurrentStylesRec* style,
                              const CoordSysRec* cs, MapObject* o, int setText) {
    if (!record || length < 1 || !cs || !o) return 0;
    ObjFreeData(o);
    if (record[0] == 0) {
        // The length is tested before the marker is touched, since an empty object may be a single
        // byte.
        if (length > 33 && record[33] == kExtendedMarker)
            return TransferReadExtended(record, length, o, style, cs);
        InitObjectKind(o, kObjNone);
        return 1;
    }
    TransferIn in{record, length, 0, true};
    const auto kind = static_cast<ObjectKind>(in.Byte());
    DRect bounds = in.Rect();
    if (!in.ok) return 0;
    InitObjectKind(o, kind);
    CSysCoordsRectToInt(&bounds, &o->bounds, cs);
    switch (kind) {
        case kObjPoint: {
            // Skips the four bytes between the bounds, which end at 33, and the coordinates.
            in.at = 37;
            IntPoint p = PointOf(in.Point(), cs);
            if (!in.ok) return 0;
            return ObjSetPointAndSymbol(o, &p, style ? &style->symbol : nullptr);
        }
        case kObjLine: {
            in.at = 37;
            IntPoint a = PointOf(in.Point(), cs);
            IntPoint b = PointOf(in.Point(), cs);
            if (!in.ok) return 0;
            ApplyLineStyle(o, style);
            o->u.line = {a.x, a.y, b.x, b.y};
            // A rectangle with both X values zero is taken as not filled in, and the bounds are
            // made from the ends instead.
            if (bounds.x1 == 0 && bounds.x2 == 0)
                o->bounds =
                    IntRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            return 1;
        }
        case kObjArc:
            in.at = 33;
            o->u.arc.start = static_cast<std::int16_t>(in.U16());
            o->u.arc.end = static_cast<std::int16_t>(in.U16());
            o->u.arc.rect = o->bounds;
            ApplyLineStyle(o, style);
            // A record cut short is noticed only here, after the angles were set.
            return in.ok ? 1 : 0;
        case kObjPolyline:
        case kObjRegion: {
            // The label written at 37 is not read in this form.
            in.at = 69;
            if (!ReadSections(&in, o, cs, false)) return 0;
            ObjRecalcKeepGroups(o, 1);
            if (kind == kObjPolyline)
                ApplyLineStyle(o, style);
            else
                ApplyAreaStyle(o, style);
            return 1;
        }
        case kObjText:
            return ReadCompactText(&in, style, cs, o, setText) ? 1 : 0;
        // The bounds read above are the whole shape; only the style is missing.
        case kObjRect:
        case kObjEllipse:
            ApplyAreaStyle(o, style);
            return 1;
        default:
            return 0;
    }
}
