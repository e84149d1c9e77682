/*
 * Reads and changes single properties of a map object by numeric code, copying values as raw bytes
 * through untyped pointers. GetObjectAttribute and SetObjectAttribute first handle the codes
 * shared by the kinds, then switch on the object's kind; text objects go on to TextGet and
 * TextSet. A result of 0 means the code does not apply or the value cannot be given or stored. A
 * null output pointer turns a read into a test of whether the attribute exists, while a null input
 * is refused. Apart from a change of kind, setters here do not recompute derived data such as
 * bounds.
 */
#include "geometry/objattr.h"

#include <cstring>

#include "core/memory.h"
#include "geometry/spatial.h"

namespace {
// The type of v decides how many bytes are written, which is why call sites cast flag values to
// int16 first. The caller's buffer must have room for that type but needs no special alignment.
template <class T>
Flag16 Get(void* out, const T& v) {
    if (out) std::memcpy(out, &v, sizeof v);
    return 1;
}
// Copies sizeof(T) bytes from the caller, so value must not be null and must lead to at least a
// whole T.
template <class T>
T Val(const void* value) {
    T v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

// The range test counts on the enumerators from kObjRect to kObjFrame being consecutive; a kind
// inserted between them would take a brush at once.
bool TakesBrush(ObjectKind k) {
    return k == kObjRegion || (k >= kObjRect && k <= kObjFrame);
}

// The first present, non-empty part of a collection.
MapObject* FirstPart(const MapObject* o) {
    // The array order is the priority: a region answers before a polyline, and a polyline before a
    // multipoint.
    const MapObject* parts[3] = {o->u.collection.region, o->u.collection.polyline,
                                 o->u.collection.multipoint};
    // The const is dropped on return so that SetObjectAttribute can write to the part it gets.
    for (const MapObject* p : parts)
        if (p && !ObjIsEmpty(p)) return const_cast<MapObject*>(p);
    return nullptr;
}

// Bits outside the mask survive, and value bits outside it are dropped, so a large value cannot
// spill into a neighbouring field. Word 0x1F with mask 0x18 and bits 0x08 gives 0x0F.
std::uint32_t SetBits(std::uint32_t word, std::uint32_t mask, std::uint32_t bits) {
    return (word & ~mask) | (bits & mask);
}

// The data block holds the section records and the nodes, at 8 bytes a node. Two sections with 80
// bytes beyond their records make 10 nodes.
std::int32_t NodeTotal(const MapObject* o) {
    return (o->u.poly.dataSize - kSectionRecSize * o->u.poly.sectionCount) / 8;
}

// Several settings share t.flags: bit 0, justify in bits 1-2, spacing in 3-4, label line in 5-7,
// bit 8, and placement in 9-12. The shifts here must agree with the masks in TextSet. Flags of
// 0x2A read as 1 for justify, spacing and label line alike.
Flag16 TextGet(const MapObject* o, int code, void* out) {
    const ObjTextVariant& t = o->u.text;
    switch (code) {
        case kAttrTextSpacing:
            return Get(out, static_cast<std::int16_t>((t.flags >> 3) & 3));
        case kAttrTextJustify:
            return Get(out, static_cast<std::int16_t>((t.flags >> 1) & 3));
        case kAttrTextLabelLine:
            return Get(out, static_cast<std::int16_t>((t.flags >> 5) & 7));
        case kAttrTextFont:
            return Get(out, t.font);
        case kAttrTextHeight:
            return Get(out, t.height);
        case kAttrTextAngle:
            return Get(out, t.angle);
        case kAttrTextString:
            if (!o->data) return 0;
            if (out) {
                // The caller must provide t.length + 1 bytes. The end of the string is set from
                // t.length, not from a zero in the data.
                std::memcpy(out, o->data, static_cast<std::size_t>(t.length));
                static_cast<char*>(out)[t.length] = 0;
            }
            return 1;
        case kAttrTextBox:
            return Get(out, t.box);
        case kAttrTextLineEnd:
            return Get(out, t.lineEnd);
        case kAttrTextFlag0:
            return Get(out, static_cast<std::int16_t>(t.flags & 1));
        case kAttrTextFlag8:
            return Get(out, static_cast<std::int16_t>((t.flags >> 8) & 1));
        case kAttrTextPlacement:
            return Get(out, static_cast<std::int16_t>((t.flags >> 9) & 15));
        case kAttrTextLabelOffset:
            return Get(out, t.labelOffset);
        case kAttrTextRotatedBox:
            if (out) std::memcpy(out, t.rotated, sizeof t.rotated);
            return 1;
        case kAttrTextAnchor:
            // The anchor is not stored by itself; it is the x1, y1 corner of the text box.
            return Get(out, IntPoint{t.box.x1, t.box.y1});
        case kAttrTextRotatedBounds: {
            IntRect r;
            // Worked out on each read from the four rotated corners, so it follows any change to
            // them.
            RectOfPoints(&r, t.rotated, 4);
            return Get(out, r);
        }
        case kAttrTextVariant:
            return Get(out, t);
        default:
            return 0;
    }
}

Flag16 TextSet(MapObject* o, int code, const void* v) {
    ObjTextVariant& t = o->u.text;
    switch (code) {
        case kAttrTextSpacing:
            // Times 8 moves the value to bits 3 and 4, and the mask keeps its low two bits: 5
            // becomes 0x28, is cut to 0x08 and reads back as 1.
            t.flags = SetBits(t.flags, 0x18, static_cast<std::uint32_t>(Val<std::int16_t>(v)) * 8);
            return 1;
        case kAttrTextJustify: {
            std::int16_t j = Val<std::int16_t>(v);
            // A value outside 0 to 3 leaves the flags alone and still returns 1, where the other
            // packed fields cut the value down to their bits.
            if (j >= 0 && j <= 3) t.flags = SetBits(t.flags, 0x6, static_cast<std::uint32_t>(j) << 1);
            return 1;
        }
        case kAttrTextLabelLine:
            // Three bits hold 0 to 7; 9 * 32 is 0x120, which the mask cuts to 0x20, stored as 1.
            t.flags = SetBits(t.flags, 0xE0, static_cast<std::uint32_t>(Val<std::int16_t>(v)) * 32);
            return 1;
        case kAttrTextFont:
            t.font = Val<FontStyle>(v);
            return 1;
        case kAttrTextHeight:
            t.height = Val<std::int32_t>(v);
            return 1;
        case kAttrTextAngle:
            t.angle = Val<std::int16_t>(v);
            return 1;
        case kAttrTextString:
            // The string may need a larger block, so this case can fail and passes on the result
            // of ObjSetText.
            return ObjSetText(o, static_cast<const char*>(v));
        case kAttrTextBox:
            t.box = Val<IntRect>(v);
            return 1;
        case kAttrTextLineEnd:
            t.lineEnd = Val<IntPoint>(v);
            return 1;
        case kAttrTextFlag0:
            t.flags = SetBits(t.flags, 1, Val<std::int16_t>(v) & 1);
            return 1;
        case kAttrTextFlag8:
            t.flags = SetBits(t.flags, 0x100, static_cast<std::uint32_t>(Val<std::int16_t>(v) & 1) << 8);
            return 1;
        case kAttrTextPlacement:
            // Four bits hold 0 to 15; a placement of 3 is stored as 0x600.
            t.flags = SetBits(t.flags, 0x1E00, static_cast<std::uint32_t>(Val<std::int16_t>(v)) << 9);
            return 1;
        case kAttrTextLabelOffset:
            t.labelOffset = Val<std::int16_t>(v);
            return 1;
        case kAttrTextRotatedBox:
            std::memcpy(t.rotated, v, sizeof t.rotated);
            return 1;
        case kAttrTextAnchor: {
            IntPoint p = Val<IntPoint>(v);
            // Collapses the box to a single point, so its former width and height are gone. The
            // rotated corners keep their values.
            t.box = IntRect{p.x, p.y, p.x, p.y};
            return 1;
        }
        case kAttrTextVariant: {
            // The length describes the data block, which this code does not replace.
            std::int16_t length = t.length;
            t = Val<ObjTextVariant>(v);
            t.length = length;
            return 1;
        }
        default:
            return 0;
    }
}
}  // namespace

Flag16 ObjSetText(MapObject* o, const char* text) {
    if (o->kind != kObjText || !text) return 0;
    std::size_t len = std::strlen(text);
    // The length is stored in an int16, so 32767 characters is the limit. A longer text is refused
    // before the object is touched.
    if (len > 32767) return 0;
    std::uint32_t need = static_cast<std::uint32_t>(len + 1);
    // A block that is already large enough is reused, so the block size can exceed the text length
    // plus one and must not be used to find the length.
    if (!o->data || GetHandleSize(&o->data) < need) {
        // Only an existing block needs leave to grow; an object without data goes straight to the
        // allocation.
        if (o->data && !ObjBlockMayGrow(o)) return 0;
        void* p = nullptr;
        if (!ObjDataAlloc(need, &o->data, &p, 1)) return 0;
    }
    std::memcpy(o->data, text, len + 1);
    // Set after the allocation and copy, so a refused text leaves the old length in place.
    o->u.text.length = static_cast<std::int16_t>(len);
    return 1;
}

Flag16 GetObjectAttribute(const MapObject* o, int code, void* out) {
    switch (code) {
        case kAttrKind:
            return Get(out, o->kind);
        case kAttrPen:
            if (o->kind == kObjPoint) return 0;
            return Get(out, o->pen);
        case kAttrBrush:
            if (!TakesBrush(o->kind)) return 0;
            return Get(out, o->brush);
        case kAttrRowId:
            return Get(out, o->rowId);
        case kAttrBounds:
            return Get(out, o->bounds);
        case kAttrNotEmpty:
            return Get(out, static_cast<std::int16_t>(!ObjIsEmpty(o)));
        default:
            break;
    }
    switch (o->kind) {
        case kObjPoint:
            if (code == kAttrSymbol) return Get(out, o->u.point.symbol);
            if (code == kAttrPointPos) return Get(out, IntPoint{o->u.point.x, o->u.point.y});
            return 0;
        case kObjLine:
            if (code == kAttrLineEnds) {
                IntPoint e[2] = {{o->u.line.x1, o->u.line.y1}, {o->u.line.x2, o->u.line.y2}};
                if (out) std::memcpy(out, e, sizeof e);
                return 1;
            }
            return 0;
        case kObjPolyline:
        case kObjRegion: {
            if (code == kAttrPolySmooth) {
                if (o->kind != kObjPolyline) return 0;
                return Get(out, static_cast<std::int16_t>(o->u.poly.flags & kPolySmooth));
            }
            if (code == kAttrSectionCount) return Get(out, o->u.poly.sectionCount);
            // One node per section is taken off, for both kinds: two sections of 5 nodes give 10 -
            // 2 = 8.
            if (code == kAttrRealNodeTotal) return Get(out, NodeTotal(o) - o->u.poly.sectionCount);
            if (code == kAttrLabelPoint) return Get(out, o->u.poly.label);
            if (code == kAttrNodeTotal) return Get(out, NodeTotal(o));
            // The section index is part of the code: with 3 sections, 1024 to 1026 are valid and
            // 1027 returns 0.
            if (code >= kAttrSectionNodes && code < kAttrSectionNodes + o->u.poly.sectionCount) {
                const SectionRec* t = ObjSections(o);
                if (!t) return 0;
                std::int32_t n = t[code - kAttrSectionNodes].nodeCount;
                // A region ring is reported without its closing node, so 5 stored nodes read as 4;
                // an empty ring stays at 0.
                if (o->kind == kObjRegion && n > 0) n -= 1;
                return Get(out, n);
            }
            return 0;
        }
        case kObjMultipoint:
            if (code == kAttrSymbol) return Get(out, o->u.multipoint.symbol);
            if (code == kAttrLabelPoint) return Get(out, o->u.multipoint.label);
            if (code == kAttrNodeTotal) return Get(out, o->u.multipoint.count);
            return 0;
        case kObjCollection:
            if (code == kAttrLabelPoint) {
                MapObject* p = FirstPart(o);
                // A collection has no label of its own and asks its first non-empty part. Without
                // one the result is 1 but out is left untouched, so callers should give it a value
                // beforehand.
                return p ? GetObjectAttribute(p, code, out) : 1;
            }
            return 0;
        case kObjText:
            return TextGet(o, code, out);
        case kObjFrame:
            if (code == kAttrFrameWindow) return Get(out, o->u.frame.window);
            if (code == kAttrFrameTitle) return Get(out, o->u.frame.title);
            if (code == kAttrFrameFlag) return Get(out, static_cast<std::int16_t>(o->u.frame.flags & 1));
            return 0;
        default:
            return 0;
    }
}

Flag16 SetObjectAttribute(MapObject* o, int code, const void* v) {
    // Checked once here, because Val and the memcpy calls below read through v without a test.
    if (!v) return 0;
    switch (code) {
        case kAttrKind:
            return ObjSetKind(o, Val<ObjectKind>(v), 1);
        case kAttrPen:
            if (o->kind == kObjPoint) return 0;
            o->pen = Val<PenStyle>(v);
            return 1;
        case kAttrBrush:
            if (!TakesBrush(o->kind)) return 0;
            o->brush = Val<BrushStyle>(v);
            return 1;
        case kAttrRowId:
            o->rowId = Val<std::int32_t>(v);
            return 1;
        case kAttrBounds:
            // Stored as given. For polylines, regions, multipoints and collections the next
            // ObjUpdateBounds replaces it.
            o->bounds = Val<IntRect>(v);
            return 1;
        case kAttrNotEmpty:
            // Emptiness is derived from the object's contents, so it can be read but not set.
            return 0;
        default:
            break;
    }
    switch (o->kind) {
        case kObjPoint:
            if (code == kAttrSymbol) {
                o->u.point.symbol = Val<SymbolStyle>(v);
                return 1;
            }
            if (code == kAttrPointPos) {
                IntPoint p = Val<IntPoint>(v);
                o->u.point.x = p.x;
                o->u.point.y = p.y;
                return 1;
            }
            return 0;
        case kObjLine:
            if (code == kAttrLineEnds) {
                IntPoint e[2];
                std::memcpy(e, v, sizeof e);
                o->u.line.x1 = e[0].x;
                o->u.line.y1 = e[0].y;
                o->u.line.x2 = e[1].x;
                o->u.line.y2 = e[1].y;
                return 1;
            }
            return 0;
        case kObjPolyline:
        case kObjRegion:
            if (code == kAttrPolySmooth) {
                if (o->kind != kObjPolyline) return 0;
                o->u.poly.flags = SetBits(o->u.poly.flags, kPolySmooth, Val<std::int16_t>(v) & 1);
                return 1;
            }
            if (code == kAttrLabelPoint) {
                // The point is not tested against the shape here; ObjSetCentroid offers that test
                // for regions.
                o->u.poly.label = Val<IntPoint>(v);
                return 1;
            }
            return 0;
        case kObjMultipoint:
            if (code == kAttrSymbol) {
                o->u.multipoint.symbol = Val<SymbolStyle>(v);
                return 1;
            }
            if (code == kAttrLabelPoint) {
                o->u.multipoint.label = Val<IntPoint>(v);
                return 1;
            }
            return 0;
        case kObjCollection:
            if (code == kAttrLabelPoint) {
                MapObject* p = FirstPart(o);
                // Writes the label of the same part the getter reads. With no non-empty part
                // nothing is stored, yet the result is 1.
                return p ? SetObjectAttribute(p, code, v) : 1;
            }
            return 0;
        case kObjText:
            return TextSet(o, code, v);
        case kObjFrame:
            if (code == kAttrFrameWindow) {
                o->u.frame.window = Val<std::int32_t>(v);
                return 1;
            }
            if (code == kAttrFrameTitle) {
                o->u.frame.title = Val<std::int32_t>(v);
                return 1;
            }
            if (code == kAttrFrameFlag) {
                o->u.frame.flags =
                    static_cast<std::uint8_t>((o->u.frame.flags & ~1u) | (Val<std::int16_t>(v) & 1));
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

std::int16_t ObjTextFlagBit0(const MapObject* o) {
    return o->kind == kObjText ? static_cast<std::int16_t>(o->u.text.flags & 1) : 0;
}

bool ObjTextHasLabelLine(const MapObject* o) {
    // 0xE0 covers the three label line bits, so each value from 1 to 7 counts.
    return o->kind == kObjText && (o->u.text.flags & 0xE0) != 0;
}

bool ObjTextBoxContains(const MapObject* o, const IntPoint* p) {
    IntPoint box[4];
    // Kinds other than text return 0 for this code, so box is not read before it is filled.
    if (!GetObjectAttribute(o, kAttrTextRotatedBox, box)) return false;
    return PointInPointRing(p, box, 4) != 0;
}
