// The binary geometry codec: the current record (a 33-byte lead, version
// 100, two lengths, the type and the body) written and read, and the legacy
// record (the type in the first byte, the bounds, the angles) read. Every
// read is checked against the end of the bytes.
#include "gmlbridge/geometry/geocodec.h"

#include <cstring>

#include "core/byteorder.h"
#include "gmlbridge/base/utilstyles.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/geometry/geoobjectimpl.h"

namespace {
// Encode writes 33 zero bytes before the version, and Decode takes a first byte of 0 as the sign
// that they are there. Changing the length or that first byte breaks reading of records already
// stored.
constexpr std::int32_t kLead = 33;
// This value also splits the formats in Decode: a first byte of 100 or more is a current record
// without the lead, and 1 to 99 is the type byte of a legacy record.
constexpr std::uint8_t kVersion = 100;
// The header of a current record: version, two lengths, type, one byte.
constexpr std::int32_t kHeader = 12;

// Tells which bodies open with a 32-byte rectangle. Encoder::Body, Estimate and Decoder::Body all
// ask here, so a type moved from one answer to the other changes the stored layout. Text is absent
// because its body carries a frame of its own.
bool HasBounds(GeoObjectType t) {
    switch (t) {
        case kGeoArc:
        case kGeoPline:
        case kGeoRegion:
        case kGeoRect:
        case kGeoEllipse:
        case kGeoMultipoint:
        case kGeoCollection:
            return true;
        default:
            return false;
    }
}

// ---- Writing ----

class Writer {
  public:
    Writer(std::uint8_t* buffer, std::int32_t capacity, std::int32_t at)
        : p_(buffer), cap_(capacity), at_(at) {}
    bool ok() const { return ok_; }
    std::int32_t at() const { return at_; }
    std::uint8_t* Room(std::int32_t n) {
        // The test is written as at_ > cap_ - n because at_ + n could overflow an int32. A
        // negative n also fails, which Encoder::Text uses to fail the record on purpose.
        if (!ok_ || n < 0 || at_ > cap_ - n) {
            ok_ = false;
            return nullptr;
        }
        std::uint8_t* r = p_ + at_;
        at_ += n;
        return r;
    }
    void U8(std::uint8_t v) {
        if (std::uint8_t* r = Room(1)) r[0] = v;
    }
    void I16(std::int16_t v) {
        if (std::uint8_t* r = Room(2)) PutU16(r, static_cast<std::uint16_t>(v));
    }
    void I32(std::int32_t v) {
        if (std::uint8_t* r = Room(4)) PutU32(r, static_cast<std::uint32_t>(v));
    }
    // The bits go out as two 32-bit halves, low half first. Reader::F64 joins them in the same
    // order.
    void F64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        if (std::uint8_t* r = Room(8)) {
            PutU32(r, static_cast<std::uint32_t>(bits));
            PutU32(r + 4, static_cast<std::uint32_t>(bits >> 32));
        }
    }
    void Bytes(const void* data, std::int32_t n) {
        if (std::uint8_t* r = Room(n)) std::memcpy(r, data, static_cast<std::size_t>(n));
    }

  private:
    std::uint8_t* p_;
    std::int32_t cap_;
    std::int32_t at_;
    bool ok_ = true;
};

// Writes bits 16 to 23 first, then 8 to 15, then 0 to 7, so 0x112233 becomes 11 22 33. Whatever
// lies above bit 23 is dropped.
void Colour(Writer& w, StyleColor c) {
    w.U8(static_cast<std::uint8_t>(c >> 16));
    w.U8(static_cast<std::uint8_t>(c >> 8));
    w.U8(static_cast<std::uint8_t>(c));
}

// Eight bytes: the low style byte, a flag byte, and two colours. Style bits 8, 9 and 10 do not fit
// in the first byte and travel as flags 2, 4 and 8 beside the opaque flag 1; the size and rotation
// are not stored.
void FontRecord(Writer& w, const cFont* font) {
    w.U8(static_cast<std::uint8_t>(font->GetStyle() & 0xFF));
    w.U8(static_cast<std::uint8_t>((font->IsOpaque() ? 1 : 0) | (font->GetStyleBit8() ? 2 : 0) |
                                   (font->GetStyleBit9() ? 4 : 0) | (font->GetStyleBit10() ? 8 : 0)));
    Colour(w, *font->GetForeColor());
    Colour(w, *font->GetBackColor());
}

// Six bytes: two width bytes around the pattern, then the colour. The third byte and bit 3 of the
// first tell PenFromRecord which unit the width is in.
void PenRecord(Writer& w, const cLineStyle* pen) {
    const std::int16_t code = pen->GetWidth();
    if (code < 10) {
        w.U8(static_cast<std::uint8_t>(code & 7));
        w.U8(static_cast<std::uint8_t>(pen->GetPattern() & 0xFF));
        w.U8(0);
    } else {
        const int v = pen->GetWidthInTenthPoints();
        // A width in tenth points below 256 sits whole in the third byte; a larger one puts its
        // high bits in the first byte with bit 3 set. So 25 gives 1 and 25, while 300 gives 8 + 1
        // = 9 and 300 - 256 = 44, which the reader joins as 256 * 1 + 44.
        w.U8(static_cast<std::uint8_t>(v < 256 ? 1 : 8 + ((v >> 8) & 7)));
        w.U8(static_cast<std::uint8_t>(pen->GetPattern() & 0xFF));
        w.U8(static_cast<std::uint8_t>(v & 255));
    }
    Colour(w, *pen->GetColor());
}

// Writes an object's body through the Writer, turning internal integer coordinates into doubles of
// the coordinate system. The field order here must match Decoder in its current layout, and the
// sizes must stay within Estimate.
class Encoder {
  public:
    Encoder(Writer& w, const CoordSys* cs) : w_(w), cs_(cs) {}

    void Point(const IntPoint& p) {
        DPoint d;
        cs_->IntToCoords(&p, &d, 1);
        w_.F64(d.x);
        w_.F64(d.y);
    }
    void Rect(const IntRect& r) {
        DRect d;
        cs_->IntRectToCoords(&r, &d);
        w_.F64(d.x1);
        w_.F64(d.y1);
        w_.F64(d.x2);
        w_.F64(d.y2);
    }

    // Writes the body without a type, since the header holds it. For the parts of a collection the
    // method calls itself, and there the type follows from the part's position.
    void Body(const GeoObject* o) {
        const GeoObjectType t = o->GetType();
        IntRect bounds;
        o->GetBounds(&bounds);
        if (HasBounds(t)) Rect(bounds);
        IntPoint p;
        switch (t) {
            case kGeoPoint:
                Point(*o->GetPoint(&p));
                break;
            case kGeoLine:
                Point(*o->GetLineStart(&p));
                Point(*o->GetLineEnd(&p));
                break;
            case kGeoArc:
                w_.I16(o->GetStartAngle());
                w_.I16(o->GetEndAngle());
                break;
            case kGeoPline:
            case kGeoRegion:
                Point(*o->GetCentroid(&p));
                w_.I16(o->GetSectionCount());
                for (std::int16_t s = 0; s < o->GetSectionCount(); ++s) {
                    const GeoSection* sec = o->GetSection(s);
                    // Each section is a 32-bit node count, a 16-bit hole count and 16 bytes per
                    // node. The count comes first so that a reader can step over the nodes without
                    // converting them.
                    w_.I32(sec->nodeCount);
                    w_.I16(static_cast<std::int16_t>(sec->holeCount & 0xFFFF));
                    const IntPoint* n = GeoSectionNodes(sec);
                    for (std::int32_t i = 0; i < sec->nodeCount; ++i) Point(n[i]);
                }
                break;
            case kGeoText:
                Text(o);
                break;
            case kGeoMultipoint: {
                Point(*o->GetCentroid(&p));
                const GeoSection* sec = o->GetSection(0);
                // A multipoint without a section is written as a count of 0, which the reader
                // accepts.
                const std::int32_t n = sec ? sec->nodeCount : 0;
                w_.I32(n);
                for (std::int32_t i = 0; i < n; ++i) Point(GeoSectionNodes(sec)[i]);
                break;
            }
            case kGeoCollection: {
                // The order multipoint, pline, region is part of the format: each slot has one
                // presence byte, followed by a body when it is 1. DecodeCurrent reads the slots in
                // the same order.
                const bool has[3] = {o->HasMultipointPart(), o->HasPlinePart(), o->HasRegionPart()};
                const GeoObject* parts[3] = {o->GetMultipointPart(), o->GetPlinePart(), o->GetRegionPart()};
                for (int i = 0; i < 3; ++i) {
                    w_.U8(has[i] ? 1 : 0);
                    if (has[i]) Body(parts[i]);
                }
                break;
            }
            default:
                break;
        }
    }

    void Text(const GeoObject* o) {
        w_.I16(o->GetTextAttr261());
        DPoint height;
        // The height is converted as the y of the point (0, height), and y alone is stored. The
        // reader sends (0, y) back through the inverse conversion, so the two sides must keep
        // using the same x.
        const IntPoint up{0, o->GetTextAttr260()};
        cs_->IntToCoords(&up, &height, 1);
        w_.F64(height.y);
        IntPoint callout;
        Point(*o->GetCalloutEnd(&callout));
        // Without a text style or callout pen, the defaults a decoder makes.
        const cTextStyle* style = o->GetFont();
        cFont* ownFont = nullptr;
        cLineStyle* ownPen = nullptr;
        const cFont* font = style ? style->GetFont() : nullptr;
        const cLineStyle* pen = style ? style->GetCalloutPen() : nullptr;
        // Font and pen are replaced separately, as a style may lack just one of them. ownFont and
        // ownPen hold only what was created here, so the deletes at the end leave the object's own
        // style alone.
        if (!font) font = ownFont = StyleFont::Create();
        if (!pen) pen = ownPen = StyleLine::Create(1, 2, 0);
        if (font && pen) {
            FontRecord(w_, font);
            PenRecord(w_, pen);
        } else {
            // Without a font or a pen the fixed-size records cannot be written, so the Writer is
            // made to fail, and Encode then returns false.
            w_.Room(-1);
        }
        IntRect frame;
        Rect(*o->GetTextFrame(&frame));
        // Four attributes share one byte: bit 0, bits 1 to 2, bits 3 to 4 and bits 5 to 7. Values
        // 1, 2, 1 and 3 in that order give 1 + 4 + 8 + 96 = 109, and Decoder::Text takes them
        // apart with the same shifts.
        w_.U8(static_cast<std::uint8_t>((o->GetTextAttr265() & 1) | ((o->GetTextAttr257() & 3) << 1) |
                                        ((o->GetTextAttr256() & 3) << 3) | ((o->GetTextAttr258() & 7) << 5)));
        const std::int16_t n = o->GetTextLength();
        w_.I16(n);
        w_.Bytes(o->GetText(), n);
        // The zero is needed even though the length was written: the reader passes over the length
        // and finds the end of the text by this byte.
        w_.U8(0);
        char name[kStyleFontNameSize] = {};
        if (font) font->GetNameBuffer(name);
        w_.Bytes(name, static_cast<std::int32_t>(std::strlen(name)) + 1);
        delete ownFont;
        delete ownPen;
    }

  private:
    Writer& w_;
    const CoordSys* cs_;
};

// Gives the name length for Estimate. With no font to ask, it returns the full name buffer size,
// an upper bound for the name of the default font that Encoder::Text will create.
std::int32_t NameLength(const GeoObject* o) {
    const cTextStyle* style = o->GetFont();
    const cFont* font = style ? style->GetFont() : nullptr;
    if (!font) return kStyleFontNameSize;
    char name[kStyleFontNameSize] = {};
    font->GetNameBuffer(name);
    return static_cast<std::int32_t>(std::strlen(name));
}

// The size estimate of one object.
std::int64_t Estimate(const GeoObject* o) {
    if (!o) return 0;
    const GeoObjectType t = o->GetType();
    std::int64_t n = HasBounds(t) ? 32 : 0;
    switch (t) {
        case kGeoPoint:
            return n + 16;
        case kGeoLine:
            return n + 32;
        case kGeoArc:
            return n + 4;
        case kGeoPline:
        case kGeoRegion:
            // 18 is the centroid, 16 bytes, plus the 16-bit section count. Each section below adds
            // 6 for its two counts and 16 per node, with one spare node for a region.
            n += 18;
            for (std::int16_t s = 0; s < o->GetSectionCount(); ++s)
                n += 16 * (static_cast<std::int64_t>(o->GetNodeCount(s)) + (t == kGeoRegion ? 1 : 0)) + 6;
            return n;
        case kGeoText:
            // 77 is the fixed part of a text: angle 2, height 8, callout 16, font 8, pen 6, frame
            // 32, flags 1, length 2 and two terminators. A field added to Encoder::Text must be
            // added here as well.
            return n + 77 + o->GetTextLength() + NameLength(o);
        case kGeoRect:
        case kGeoEllipse:
            return n;
        case kGeoMultipoint:
            return n + 20 + 16 * static_cast<std::int64_t>(o->GetNodeCount(0));
        case kGeoCollection:
            return n;
        default:
            return 33;
    }
}

// Upper size for lead, header and body, kept in 64 bits so that large node counts cannot wrap
// before Encode checks the limit.
std::int64_t RecordEstimate(const GeoObject* o) {
    if (o->IsCollection()) {
        // 80 is the 33-byte lead, the 12-byte header, the 32-byte bounds and three presence bytes.
        // The parts carry neither lead nor header, so only their bodies are added.
        std::int64_t n = 80;
        if (o->HasMultipointPart()) n += Estimate(o->GetMultipointPart());
        if (o->HasPlinePart()) n += Estimate(o->GetPlinePart());
        if (o->HasRegionPart()) n += Estimate(o->GetRegionPart());
        return n;
    }
    return Estimate(o) + 45;
}

// ---- Reading ----

class Reader {
  public:
    Reader(const std::uint8_t* bytes, std::int32_t size, std::int32_t at) : p_(bytes), end_(size), at_(at) {
        if (at_ < 0 || at_ > end_) ok_ = false;
    }
    bool ok() const { return ok_; }
    std::int32_t Left() const { return ok_ ? end_ - at_ : 0; }
    const std::uint8_t* Take(std::int32_t n) {
        // at_ stays between 0 and end_ while ok_ holds, so end_ - at_ cannot overflow, and a huge
        // n is refused without being added to anything.
        if (!ok_ || n < 0 || n > end_ - at_) {
            ok_ = false;
            return nullptr;
        }
        const std::uint8_t* r = p_ + at_;
        at_ += n;
        return r;
    }
    std::uint8_t U8() {
        const std::uint8_t* r = Take(1);
        return r ? r[0] : 0;
    }
    std::uint16_t U16() {
        const std::uint8_t* r = Take(2);
        return r ? GetU16(r) : 0;
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() {
        const std::uint8_t* r = Take(4);
        return r ? static_cast<std::int32_t>(GetU32(r)) : 0;
    }
    double F64() {
        const std::uint8_t* r = Take(8);
        if (!r) return 0.0;
        const std::uint64_t bits = GetU32(r) | (static_cast<std::uint64_t>(GetU32(r + 4)) << 32);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A text up to its terminator, which must lie within the bytes.
    const char* Text() {
        if (!ok_) return nullptr;
        const void* nul = std::memchr(p_ + at_, 0, static_cast<std::size_t>(end_ - at_));
        if (!nul) {
            ok_ = false;
            return nullptr;
        }
        const char* text = reinterpret_cast<const char*>(p_ + at_);
        at_ = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(nul) - p_) + 1;
        return text;
    }

  private:
    const std::uint8_t* p_;
    std::int32_t end_;
    std::int32_t at_;
    bool ok_ = true;
};

StyleColor ReadColour(Reader& r) {
    const std::uint32_t a = r.U8(), b = r.U8(), c = r.U8();
    return (a << 16) | (b << 8) | c;
}

// Fills an object from the Reader in either layout, legacy_ choosing the field sizes and the
// skipped bytes. What the records do not hold, such as symbols, line styles and the font size,
// comes from the tool settings. A false result can leave the object partly filled.
class Decoder {
  public:
    Decoder(Reader& r, const CoordSys* cs, const cToolSettings* settings, bool legacy)
        : r_(r), cs_(cs), ts_(settings), legacy_(legacy) {}

    IntPoint Point() {
        // Braced initialisers are evaluated from left to right, so x is read before y. Passing the
        // two reads as function arguments would not guarantee that.
        const DPoint d{r_.F64(), r_.F64()};
        IntPoint p{};
        if (r_.ok()) cs_->CoordsToInt(&d, &p, 1);
        return p;
    }
    IntRect Rect() {
        DRect d;
        d.x1 = r_.F64();
        d.y1 = r_.F64();
        d.x2 = r_.F64();
        d.y2 = r_.F64();
        IntRect out{};
        if (r_.ok()) cs_->CoordsRectToInt(&d, &out);
        return out;
    }

    // The body of an object whose type is set (the bounds read before it
    // for the legacy layout).
    bool Body(GeoObject* o, std::int16_t legacyStart = 0, std::int16_t legacyEnd = 0) {
        const GeoObjectType t = o->GetType();
        // Legacy has already read and set the bounds by the time it calls here, so reading them
        // again would shift each later field by 32 bytes.
        if (!legacy_ && HasBounds(t)) {
            const IntRect bounds = Rect();
            if (!r_.ok()) return false;
            o->SetBounds(&bounds);
        }
        switch (t) {
            case kGeoPoint: {
                const IntPoint p = Point();
                if (!r_.ok()) return false;
                o->SetPoint(&p);
                if (ts_->GetSymbol()) o->SetSymbol(ts_->GetSymbol());
                return true;
            }
            case kGeoLine: {
                if (ts_->GetLine()) o->SetLineStyle(ts_->GetLine());
                const IntPoint a = Point();
                const IntPoint b = Point();
                if (!r_.ok()) return false;
                o->SetLineEnds(&a, &b);
                return true;
            }
            case kGeoArc:
                return Arc(o, legacyStart, legacyEnd);
            case kGeoPline:
            case kGeoRegion:
                return Nodes(o);
            case kGeoText:
                return Text(o);
            case kGeoRect:
            case kGeoEllipse:
                if (ts_->GetBorderPen() && ts_->GetAreaBrush())
                    o->SetAreaStyleFromPenBrush(ts_->GetBorderPen(), ts_->GetAreaBrush());
                return true;
            case kGeoMultipoint:
                return legacy_ || Multipoint(o);
            default:
                return true;
        }
    }

    // Expects the object's bounds to be set already, by Body in the current layout and by Legacy
    // in the old one, as the frame is taken from them.
    bool Arc(GeoObject* o, std::int16_t legacyStart, std::int16_t legacyEnd) {
        std::int16_t start = legacyStart, end = legacyEnd;
        if (!legacy_) {
            start = r_.I16();
            end = r_.I16();
            if (!r_.ok()) return false;
        }
        // The record keeps no frame: the arc's bounds stand for it.
        IntRect bounds;
        o->GetBounds(&bounds);
        o->SetArcFrame(&bounds);
        o->SetStartAngle(start);
        o->SetEndAngle(end);
        // Setting the bounds again last makes the record's values stand, whatever the frame and
        // angle calls did to them.
        o->SetBounds(&bounds);
        if (ts_->GetLine()) o->SetLineStyle(ts_->GetLine());
        return true;
    }

    bool Nodes(GeoObject* o) {
        const GeoObjectType t = o->GetType();
        if (t == kGeoPline) {
            // The record has no field for smoothing, so a pline is read back as plain segments.
            o->SetSmooth(false);
            if (ts_->GetLine()) o->SetLineStyle(ts_->GetLine());
        } else if (ts_->GetBorderPen() && ts_->GetAreaBrush()) {
            o->SetAreaStyleFromPenBrush(ts_->GetBorderPen(), ts_->GetAreaBrush());
        }
        const IntPoint centroid = Point();
        // The legacy record has 16 bytes here that nothing reads.
        if (legacy_) r_.Take(16);
        const std::int16_t count = r_.I16();
        if (!r_.ok() || count < 0) return false;
        o->SetCentroid(&centroid, false);
        // The node counts, read by walking the section records first: each
        // must fit in what is left of the record.
        Reader walk = r_;
        void* room = nullptr;
        if (count > 0 &&
            !UtilAlloc(static_cast<std::size_t>(count) * sizeof(std::int32_t), &room, true, true))
            return false;
        auto* counts = static_cast<std::int32_t*>(room);
        bool ok = true;
        for (std::int16_t s = 0; s < count && ok; ++s) {
            // Section node counts are 16 bits wide in the legacy record and 32 in the current one.
            // The second pass below must skip the same width.
            const std::int32_t n = legacy_ ? walk.I16() : walk.I32();
            walk.U16();
            // Dividing what is left by 16 bounds n before 16 * n is computed, so the product
            // cannot overflow and no section is prepared for nodes the bytes cannot hold. With 40
            // bytes left, a count of 3 fails because 40 / 16 is 2.
            ok = walk.ok() && n >= 0 && n <= walk.Left() / 16 && walk.Take(16 * n);
            if (ok) counts[s] = n;
        }
        if (ok) ok = o->PrepareSections(t, count, counts);
        for (std::int16_t s = 0; s < count && ok; ++s) {
            if (legacy_)
                r_.I16();
            else
                r_.I32();
            // Clearing the top bit keeps the hole count from becoming negative in the int16.
            o->SetHoleCount(s, static_cast<std::int16_t>(r_.U16() & 0x7FFF));
            IntPoint* nodes = o->GetSectionNodes(s);
            for (std::int32_t i = 0; i < counts[s]; ++i) nodes[i] = Point();
            ok = r_.ok();
        }
        // Reached on success and failure alike, so the loops above end through ok instead of
        // returning and leaking the counts.
        UtilFree(&room);
        if (!ok) return false;
        // A ring a foreign writer left open is closed, as every ring is.
        if (t == kGeoRegion && !RingsClosed(o)) o->ConvertPlineRegion(true);
        // The bounds from the record were set before there were nodes; now that the nodes and any
        // closing points are in place they are worked out again.
        o->RecomputeBounds();
        return true;
    }

    // Compares the first and last node of each section after conversion to integers. One open ring
    // is enough for false; an empty section or one of a single node counts as closed.
    static bool RingsClosed(const GeoObject* o) {
        for (std::int16_t s = 0; s < o->GetRawSectionCount(); ++s) {
            const GeoSection* sec = o->GetSection(s);
            const IntPoint* n = GeoSectionNodes(sec);
            if (sec->nodeCount > 0 &&
                (n[0].x != n[sec->nodeCount - 1].x || n[0].y != n[sec->nodeCount - 1].y))
                return false;
        }
        return true;
    }

    bool Multipoint(GeoObject* o) {
        if (ts_->GetSymbol()) o->SetSymbol(ts_->GetSymbol());
        const IntPoint centroid = Point();
        const std::int32_t n = r_.I32();
        // The same check as for sections: a count is accepted only when 16 bytes per point are
        // still there, before any room is made for the points.
        if (!r_.ok() || n < 0 || n > r_.Left() / 16) return false;
        o->SetCentroid(&centroid, false);
        if (!o->PrepareSections(kGeoMultipoint, 1, &n)) return false;
        IntPoint* nodes = o->GetSectionNodes(0);
        for (std::int32_t i = 0; i < n; ++i) nodes[i] = Point();
        if (!r_.ok()) return false;
        IntRect bounds;
        o->GetBounds(&bounds);
        // The single section covers the whole object, so it takes the bounds that Body set from
        // the record.
        o->SetSectionBoundsAt(0, &bounds);
        return true;
    }

    // Undoes FontRecord. The size comes from the text style of the tool settings, or stays 0 when
    // there is none, and the name is set later by Text, because it follows the text in the record.
    void FontFromRecord(cFont* font) {
        const std::uint8_t style = r_.U8();
        const std::uint8_t flags = r_.U8();
        const StyleColor fore = ReadColour(r_);
        const StyleColor back = ReadColour(r_);
        font->SetStyle(style | ((flags & 2u) ? 0x100u : 0) | ((flags & 4u) ? 0x200u : 0) |
                       ((flags & 8u) ? 0x400u : 0));
        font->SetOpaque((flags & 1u) != 0);
        font->SetForeColor(fore);
        font->SetBackColor(back);
        font->SetSize(0);
        font->SetRotation(0.0);
        const cTextStyle* text = ts_->GetText();
        if (text && text->GetFont()) font->SetSize(text->GetFont()->GetSize());
    }

    void PenFromRecord(cLineStyle* pen) {
        const std::uint8_t b0 = r_.U8(), b1 = r_.U8(), b2 = r_.U8();
        const StyleColor colour = ReadColour(r_);
        // A zero third byte without bit 3 in the first means a small width code in unit 0;
        // otherwise the width is in unit 1. The bit is needed for multiples of 256: 512 is stored
        // as 10 and 0, and is read as 256 * 2 + 0.
        if (b2 == 0 && !(b0 & 8u))
            pen->SetWidthInUnit(static_cast<std::int16_t>(b0 & 7), 0);
        else
            pen->SetWidthInUnit(static_cast<std::int16_t>(b2 + ((b0 & 8u) ? 256 * (b0 & 7) : 0)), 1);
        pen->SetPattern(b1);
        pen->SetColor(colour);
    }

    // In the legacy layout the angle precedes the body and is handed in by Legacy; in the current
    // one it is the first field and replaces the argument.
    bool Text(GeoObject* o, std::int16_t legacyAngle = 0) {
        if (!legacy_) legacyAngle = r_.I16();
        o->SetTextAttr261(legacyAngle);
        DPoint up{0.0, 0.0};
        if (legacy_) {
            up.x = r_.F64();
            up.y = r_.F64();
        } else {
            up.y = r_.F64();
        }
        IntPoint height{};
        if (r_.ok()) cs_->CoordsToInt(&up, &height, 1);
        o->SetTextAttr260(height.y);
        const IntPoint callout = Point();
        if (legacy_) r_.Take(2);
        if (!r_.ok()) return false;
        o->SetCalloutEnd(&callout);
        if (ts_->GetTextFont()) o->SetFontFromValues(ts_->GetTextFont(), nullptr);
        // Font and pen are working objects of this method and are deleted at its end on success
        // and failure; deleting a null one does nothing.
        cFont* font = StyleFont::Create();
        cLineStyle* pen = StyleLine::Create(1, 2, 0);
        bool ok = font && pen;
        if (ok) {
            FontFromRecord(font);
            PenFromRecord(pen);
            const IntRect frame = Rect();
            const std::uint8_t flags = r_.U8();
            ok = r_.ok();
            if (ok) {
                o->SetTextFrame(&frame);
                // A current text record has no bounds of its own, so the frame serves as them. A
                // legacy one had its bounds set from the record already.
                if (!legacy_) o->SetBounds(&frame);
                o->SetTextAttr265(flags & 1u);
                o->SetTextAttr257((flags >> 1) & 3);
                o->SetTextAttr256((flags >> 3) & 3);
                o->SetTextAttr258((flags >> 5) & 7);
            }
            // The stored length is passed over without being used; Reader::Text looks for the
            // terminator and fails if the bytes end first.
            if (ok && !legacy_) r_.I16();
            const char* text = ok ? r_.Text() : nullptr;
            ok = text && o->SetText(text);
            // The font name follows the text only in the current layout. It must be set before
            // SetFontFromValues hands the font to the object.
            if (ok && !legacy_) {
                const char* name = r_.Text();
                ok = name != nullptr;
                if (ok) font->SetName(name);
            }
            if (ok) ok = o->SetFontFromValues(font, pen);
        }
        delete font;
        delete pen;
        return ok;
    }

    // The legacy order is a type byte, the bounds, two 16-bit angles and then the body. Rectangles
    // and ellipses end with the bounds, so nothing more is taken for them.
    bool Legacy(GeoObject* o) {
        o->SetType(r_.U8());
        const IntRect bounds = Rect();
        if (!r_.ok()) return false;
        o->SetBounds(&bounds);
        const GeoObjectType t = o->GetType();
        switch (t) {
            case kGeoRect:
            case kGeoEllipse:
                return Body(o);
            case kGeoPoint:
            case kGeoLine:
            case kGeoPline:
            case kGeoRegion:
                // The body follows the four bytes of the angles, unread here.
                return r_.Take(4) && Body(o);
            case kGeoArc:
            case kGeoText: {
                // An arc uses both values as its start and end angle. A text uses the first as its
                // angle, but the second must still be read to reach the body.
                const std::int16_t first = r_.I16();
                const std::int16_t second = r_.I16();
                if (!r_.ok()) return false;
                return t == kGeoArc ? Arc(o, first, second) : Text(o, first);
            }
            default:
                // Every other type: its type and bounds only.
                return true;
        }
    }

  private:
    Reader& r_;
    const CoordSys* cs_;
    const cToolSettings* ts_;
    bool legacy_;
};

// Holds one buffer that is either its own, grown by Reserve and filled by Encode, or foreign bytes
// lent through Attach. The coordinate system and settings are kept as pointers and not freed here,
// so they must outlive their use by the codec.
class GeoBinaryCodecImpl final : public GeoBinaryCodec {
  public:
    GeoBinaryCodecImpl(const CoordSys* cs, const cToolSettings* settings) : cs_(cs), settings_(settings) {}
    ~GeoBinaryCodecImpl() override {
        if (owns_) UtilFree(&buffer_);
    }
    GeoBinaryCodecImpl(const GeoBinaryCodecImpl&) = delete;
    GeoBinaryCodecImpl& operator=(const GeoBinaryCodecImpl&) = delete;

    std::int32_t GetSize() const override { return used_; }

    std::uint8_t* Reserve(std::int32_t size) override {
        // Once foreign bytes are attached this gives null, so Encode cannot write over them.
        if (!owns_ || size < 0) return nullptr;
        // A block that is large enough is reused and keeps its capacity; only used_ shrinks.
        // Pointers from earlier calls can go stale when the block has to grow.
        if (buffer_ && capacity_ >= size) {
            used_ = size;
            return buffer_;
        }
        void* p = buffer_;
        const bool ok = p ? UtilResize(static_cast<std::size_t>(size), &p)
                          : UtilAlloc(static_cast<std::size_t>(size), &p, true, true);
        if (!ok) {
            // On failure the old block is released and both sizes drop to 0, so the earlier
            // contents are lost as well.
            UtilFree(&buffer_);
            capacity_ = used_ = 0;
            return nullptr;
        }
        buffer_ = static_cast<std::uint8_t*>(p);
        capacity_ = used_ = size;
        return buffer_;
    }

    std::uint8_t* GetBuffer(std::int32_t* size) const override {
        if (size) *size = used_;
        return buffer_;
    }

    bool SetCoordSys(const CoordSys* cs) override {
        if (!cs) return false;
        cs_ = cs;
        return true;
    }

    bool SetToolSettings(const cToolSettings* settings) override {
        if (!settings) return false;
        settings_ = settings;
        return true;
    }

    bool Attach(const std::uint8_t* bytes, std::int32_t size) override {
        // Refused while a buffer is held, which would otherwise leak or be replaced unnoticed. The
        // bytes are not copied, so the caller must keep them for as long as the codec reads them.
        if (buffer_ || !bytes || size < 0) return false;
        buffer_ = const_cast<std::uint8_t*>(bytes);
        capacity_ = used_ = size;
        owns_ = false;
        return true;
    }

    bool Encode(const GeoObject* object) override {
        if (!object || !cs_) return false;
        const std::int64_t estimate = RecordEstimate(object) + 20;
        // The limit keeps the estimate within int32 before the cast for Reserve.
        if (estimate > 0x7FFFFFF0) return false;
        std::uint8_t* b = Reserve(static_cast<std::int32_t>(estimate));
        if (!b) return false;
        Writer w(b, capacity_, 0);
        w.U8(0);
        if (std::uint8_t* lead = w.Room(kLead - 1)) std::memset(lead, 0, kLead - 1);
        w.U8(kVersion);
        // Both lengths are written as 0 to hold their place, since the body size is known only
        // after the body has been written.
        w.I32(0);
        w.I32(0);
        w.I16(static_cast<std::int16_t>(object->GetType()));
        w.U8(1);
        Encoder(w, cs_).Body(object);
        if (!w.ok()) return false;
        const std::int32_t length = w.at() - kLead;
        PutU32(b + kLead + 1, static_cast<std::uint32_t>(length));
        // The first length runs from the version to the end of the body, the second leaves out the
        // version and the first length itself. A line has 12 + 32 = 44 and 39, and used_ becomes
        // 33 + 44 + 1 = 78.
        PutU32(b + kLead + 5, static_cast<std::uint32_t>(length - 5));
        used_ = kLead + length + 1;
        return true;
    }

    bool Decode(GeoObject* target) override {
        if (!target || !buffer_ || !settings_ || !cs_ || used_ < 1) return false;
        const std::uint8_t first = buffer_[0];
        if (first >= kVersion) return DecodeCurrent(target, 0);
        if (first == 0) {
            // Nothing follows the lead, so this counts as a null object and a success, not as a
            // damaged record.
            if (used_ <= kLead) {
                target->SetType(kGeoNull);
                return true;
            }
            return DecodeCurrent(target, kLead);
        }
        Reader r(buffer_, used_, 0);
        return Decoder(r, cs_, settings_, true).Legacy(target);
    }

  private:
    bool DecodeCurrent(GeoObject* target, std::int32_t at) {
        Reader r(buffer_, used_, at);
        // Passes over the version and both lengths. The lengths are not compared with anything;
        // the limit for every read is used_.
        if (!r.Take(9)) return false;
        const GeoObjectType type = r.U16();
        r.U8();
        if (!r.ok()) return false;
        target->SetType(type);
        Decoder d(r, cs_, settings_, false);
        // Collections are handled here because Decoder::Body would read their bounds and stop
        // without touching the parts.
        if (type != kGeoCollection) return d.Body(target);
        const IntRect bounds = d.Rect();
        if (!r.ok()) return false;
        target->SetBounds(&bounds);
        bool ok = true;
        for (int part = 0; part < 3; ++part) {
            const std::uint8_t present = r.U8();
            if (!r.ok()) return false;
            if (!present) continue;
            // The part's type comes from its slot, as the record stores none. Body then reads the
            // part's own bounds first, just as Encoder::Body wrote them.
            GeoObject* p = part == 0   ? target->GetOrCreateMultipointPart()
                           : part == 1 ? target->GetOrCreatePlinePart()
                                       : target->GetOrCreateRegionPart();
            if (!p) return false;
            ok = d.Body(p);
            if (!ok) return false;
        }
        return ok;
    }

    std::uint8_t* buffer_ = nullptr;
    std::int32_t capacity_ = 0;
    std::int32_t used_ = 0;
    // Starts true so that Reserve may allocate; Attach sets it to false and nothing sets it back.
    bool owns_ = true;
    const CoordSys* cs_;
    const cToolSettings* settings_;
};
}  // namespace

// Either pointer may be null at this point: Encode checks the coordinate system and Decode checks
// both, and the setters can supply them later.
GeoBinaryCodec* GeoBinaryCodec::Create(const CoordSys* cs, const cToolSettings* settings) {
    return new GeoBinaryCodecImpl(cs, settings);
}
