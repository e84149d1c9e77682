// The styles of geometry objects (their one style object, copies between
// objects and the tool settings, the clause texts), the parts of a
// Collection, the conversion between Pline and Region, and the numbered
// attributes the host reads.
#include <cstring>

#include "gmlbridge/base/points.h"
#include "gmlbridge/geometry/geoobjectimpl.h"

namespace {
// A collection's part of a type, or null.
GeoObject* PartOfType(const GeoObject* o, GeoObjectType type) {
    if (!o->IsCollection()) return nullptr;
    switch (type) {
        case kGeoRegion:
            return o->GetRegionPart();
        case kGeoPline:
            return o->GetPlinePart();
        // Any code other than Region and Pline ends up here, so callers must pass one of the three
        // part types. SetCentroid and GetCentroid take theirs from a fixed list.
        default:
            return o->GetMultipointPart();
    }
}

// Appends a clause; false when the text would pass the size.
bool AppendClause(char* buffer, std::int32_t size, std::int32_t* length, const char* clause) {
    const auto n = static_cast<std::int32_t>(std::strlen(clause));
    // The size counts characters without the closing zero, so the buffer needs size + 1 bytes.
    // With size 20 and 12 characters written, a clause of 8 still fits and one of 9 is refused,
    // since 21 > 20. A refused clause leaves the buffer untouched.
    if (*length + n > size) return false;
    // The one byte more is the closing zero. It keeps the buffer a complete string after each
    // clause, and the next clause starts by overwriting it.
    std::memcpy(buffer + *length, clause, static_cast<std::size_t>(n) + 1);
    *length += n;
    return true;
}
}  // namespace

// ---- Area, line and symbol styles ----

bool GeoObjectImpl::SetAreaStyleFromPenBrush(const cLineStyle* pen, const cBrush* brush) {
    // The Region part carries the area style of a Collection. Passing the call on before the null
    // tests loses nothing, because the part makes them itself.
    if (type_ == kGeoCollection && u_.parts.region)
        return u_.parts.region->SetAreaStyleFromPenBrush(pen, brush);
    if (!pen || !brush) return false;
    // A style of the right kind is changed in place, so a pointer handed out earlier by
    // GetAreaStyle still points to the object's style.
    if (styleKind_ == kStyleArea) return static_cast<cAreaStyle*>(style_)->SetFromPenBrush(pen, brush);
    // The new style is made before the old one is given up. If that fails, the object still has
    // its former style and tag.
    cAreaStyle* made = StyleArea::CreateFrom(pen, brush);
    if (!made) return false;
    SetStyle(made, kStyleArea);
    return true;
}

bool GeoObjectImpl::SetAreaStyle(const cAreaStyle* style) {
    if (type_ == kGeoCollection && u_.parts.region) return u_.parts.region->SetAreaStyle(style);
    if (!style) return false;
    if (styleKind_ == kStyleArea) return static_cast<cAreaStyle*>(style_)->CopyFrom(style);
    cAreaStyle* made = StyleArea::CreateCopy(style);
    if (!made) return false;
    SetStyle(made, kStyleArea);
    return true;
}

cAreaStyle* GeoObjectImpl::GetAreaStyle() const {
    // A Collection answers for its Region part alone and does not look at its own style pointer.
    if (type_ == kGeoCollection) return u_.parts.region ? u_.parts.region->GetAreaStyle() : nullptr;
    return styleKind_ == kStyleArea ? static_cast<cAreaStyle*>(style_) : nullptr;
}

bool GeoObjectImpl::SetLineStyle(const cLineStyle* style) {
    // Without a Pline part there is nothing to style, and the short-circuit makes that false.
    if (type_ == kGeoCollection) return u_.parts.pline && u_.parts.pline->SetLineStyle(style);
    if (!style) return false;
    if (styleKind_ == kStyleLine) return static_cast<cLineStyle*>(style_)->CopyFrom(style);
    cLineStyle* made = StyleLine::CreateCopy(style);
    if (!made) return false;
    SetStyle(made, kStyleLine);
    return true;
}

cLineStyle* GeoObjectImpl::GetLineStyle() const {
    if (type_ == kGeoCollection) return u_.parts.pline ? u_.parts.pline->GetLineStyle() : nullptr;
    return styleKind_ == kStyleLine ? static_cast<cLineStyle*>(style_) : nullptr;
}

bool GeoObjectImpl::SetSymbol(const cSymbol* symbol) {
    if (type_ == kGeoCollection) return u_.parts.multipoint && u_.parts.multipoint->SetSymbol(symbol);
    if (!symbol) return false;
    // Being a symbol is not enough to copy in place: the two must also be of the same kind.
    // Otherwise control falls through to a full copy, which replaces the present symbol and so
    // brings the right kind with it.
    if (styleKind_ == kStyleSymbol) {
        auto* own = static_cast<cSymbol*>(style_);
        if (own->GetKind() == symbol->GetKind()) return own->CopyFrom(symbol);
    }
    cSymbol* made = StyleSymbol::CreateCopy(symbol);
    if (!made) return false;
    SetStyle(made, kStyleSymbol);
    return true;
}

cSymbol* GeoObjectImpl::GetSymbol() const {
    if (type_ == kGeoCollection) return u_.parts.multipoint ? u_.parts.multipoint->GetSymbol() : nullptr;
    return styleKind_ == kStyleSymbol ? static_cast<cSymbol*>(style_) : nullptr;
}

bool GeoObjectImpl::SetFontFromValues(const cFont* font, const cLineStyle* calloutPen) {
    if (!font) return false;
    // A null callout pen reaches the text style unchanged, on this path as on the one that makes a
    // new style.
    if (styleKind_ == kStyleText) return static_cast<cTextStyle*>(style_)->SetFromFontPen(font, calloutPen);
    cTextStyle* made = StyleText::CreateFrom(font, calloutPen);
    if (!made) return false;
    SetStyle(made, kStyleText);
    return true;
}

bool GeoObjectImpl::SetFont(const cTextStyle* style) {
    if (!style) return false;
    if (styleKind_ == kStyleText) return static_cast<cTextStyle*>(style_)->CopyFrom(style);
    cTextStyle* made = StyleText::CreateCopy(style);
    if (!made) return false;
    SetStyle(made, kStyleText);
    return true;
}

cTextStyle* GeoObjectImpl::GetFont() const {
    return styleKind_ == kStyleText ? static_cast<cTextStyle*>(style_) : nullptr;
}

cAreaStyle* GeoObjectImpl::GetOrCreateAreaStyle() {
    if (type_ == kGeoCollection && u_.parts.region) return u_.parts.region->GetOrCreateAreaStyle();
    if (styleKind_ != kStyleArea) {
        cAreaStyle* made = StyleArea::Create();
        // The present style, of whatever kind, is still in place when this returns null.
        if (!made) return nullptr;
        SetStyle(made, kStyleArea);
    }
    return static_cast<cAreaStyle*>(style_);
}

cLineStyle* GeoObjectImpl::GetOrCreateLineStyle() {
    if (type_ == kGeoCollection && u_.parts.pline) return u_.parts.pline->GetOrCreateLineStyle();
    if (styleKind_ != kStyleLine) {
        cLineStyle* made = StyleLine::Create(1, 2, 0);
        if (!made) return nullptr;
        SetStyle(made, kStyleLine);
    }
    return static_cast<cLineStyle*>(style_);
}

cSymbol* GeoObjectImpl::GetOrCreateSymbol(int kind) {
    if (type_ == kGeoCollection && u_.parts.multipoint) return u_.parts.multipoint->GetOrCreateSymbol(kind);
    // The order of the two tests matters: the cast to a symbol is valid only after the tag has
    // matched, and the short-circuit keeps GetKind from being called on another kind of style or
    // on null.
    if (styleKind_ != kStyleSymbol || static_cast<cSymbol*>(style_)->GetKind() != kind) {
        cSymbol* made = StyleSymbol::Create(kind);
        if (!made) return nullptr;
        SetStyle(made, kStyleSymbol);
    }
    return static_cast<cSymbol*>(style_);
}

cTextStyle* GeoObjectImpl::GetOrCreateFont() {
    if (styleKind_ != kStyleText) {
        cTextStyle* made = StyleText::Create();
        if (!made) return nullptr;
        SetStyle(made, kStyleText);
    }
    auto* text = static_cast<cTextStyle*>(style_);
    // Runs for an existing style as well as for a new one. When the library has no default pen to
    // offer, the style stays without one and is still returned.
    if (!text->GetCalloutPen() && StyleDefaultCalloutPen()) text->SetCalloutPen(StyleDefaultCalloutPen());
    return text;
}

bool GeoObjectImpl::CopyStylesFrom(const GeoObject* source) {
    // Copying from itself is a success with nothing to do, while a null source is a failure. The
    // one comparison in the return gives both answers.
    if (!source || source == this) return source != nullptr;
    bool ok = true;
    // Both objects must take the kind of style and the source must really hold one. Each setter
    // stands to the left of ok, so it runs even after an earlier one failed: a failed area style
    // still lets the line style be copied, and the result stays false.
    if (HasAreaStyle() && source->HasAreaStyle() && source->GetAreaStyle())
        ok = SetAreaStyle(source->GetAreaStyle()) && ok;
    if (HasLineStyle() && source->HasLineStyle() && source->GetLineStyle())
        ok = SetLineStyle(source->GetLineStyle()) && ok;
    if (HasSymbol() && source->HasSymbol() && source->GetSymbol()) ok = SetSymbol(source->GetSymbol()) && ok;
    if (IsText() && source->IsText() && source->GetFont()) ok = SetFont(source->GetFont()) && ok;
    return ok;
}

void GeoObjectImpl::StylesToToolSettings(cToolSettings* settings) const {
    // All four styles are required up front, whichever one is written later, so incomplete
    // settings are left wholly unchanged.
    if (!settings || !settings->GetArea() || !settings->GetLine() || !settings->GetSymbol() ||
        !settings->GetText())
        return;
    // Up to three settings change here, one for each part that has its style. The switch below
    // then has no case for a Collection and adds nothing.
    if (type_ == kGeoCollection) {
        if (const cAreaStyle* a = u_.parts.region ? u_.parts.region->GetAreaStyle() : nullptr)
            settings->SetArea(a);
        if (const cLineStyle* l = u_.parts.pline ? u_.parts.pline->GetLineStyle() : nullptr)
            settings->SetLine(l);
        if (const cSymbol* s = u_.parts.multipoint ? u_.parts.multipoint->GetSymbol() : nullptr)
            settings->SetSymbol(s);
    }
    switch (type_) {
        case kGeoPoint:
        case kGeoMultipoint:
            if (const cSymbol* s = GetSymbol()) settings->SetSymbol(s);
            break;
        case kGeoArc:
        case kGeoBarChart:
        case kGeoLine:
        case kGeoPieChart:
        case kGeoPline:
        case kGeoWindowport:
            if (const cLineStyle* l = GetLineStyle()) settings->SetLine(l);
            break;
        case kGeoText:
            if (const cTextStyle* t = GetFont()) settings->SetText(t);
            break;
        case kGeoEllipse:
        case kGeoRect:
        case kGeoRegion:
        case kGeoRoundRect:
            if (const cAreaStyle* a = GetAreaStyle()) settings->SetArea(a);
            break;
        default:
            break;
    }
}

bool GeoObjectImpl::StylesFromToolSettings(const cToolSettings* settings) {
    if (!settings) return false;
    if (type_ == kGeoCollection) {
        GeoObject* parts[3] = {u_.parts.region, u_.parts.pline, u_.parts.multipoint};
        // Each part runs this same method and picks its setting by its own type: the Region the
        // area style, the Pline the line style, the Multipoint the symbol.
        for (GeoObject* p : parts)
            if (p) p->StylesFromToolSettings(settings);
    }
    switch (type_) {
        case kGeoPoint:
        case kGeoMultipoint:
            if (settings->GetSymbol()) SetSymbol(settings->GetSymbol());
            return false;
        case kGeoArc:
        case kGeoBarChart:
        case kGeoLine:
        case kGeoPieChart:
        case kGeoPline:
            if (settings->GetLine()) SetLineStyle(settings->GetLine());
            return false;
        case kGeoText:
            if (settings->GetText()) SetFont(settings->GetText());
            return false;
        case kGeoEllipse:
        case kGeoRect:
        case kGeoRegion:
        case kGeoRoundRect:
        case kGeoWindowport:
            return settings->GetArea() && SetAreaStyle(settings->GetArea());
        default:
            return false;
    }
}

bool GeoObjectImpl::GetStyleText(char* buffer, std::int32_t size) const {
    // A size of 0 is accepted. It leaves room for the closing zero alone, so the call succeeds
    // just when there is no clause text to add.
    if (!buffer || size < 0) return false;
    buffer[0] = '\0';
    std::int32_t length = 0;
    char clause[256];
    // The clauses follow one another without a separator, in the order symbol, line pen, area pen
    // and brush, callout pen and font. On a false result the buffer holds the clauses that did
    // fit, as a complete string.
    if (HasSymbol()) {
        if (const cSymbol* s = GetSymbol()) {
            s->GetClause(clause);
            if (!AppendClause(buffer, size, &length, clause)) return false;
        }
    }
    if (HasLineStyle()) {
        if (const cLineStyle* l = GetLineStyle()) {
            l->GetPenClause(clause);
            if (!AppendClause(buffer, size, &length, clause)) return false;
        }
    }
    if (HasAreaStyle()) {
        if (const cAreaStyle* a = GetAreaStyle()) {
            if (const cLineStyle* pen = a->GetPen()) {
                pen->GetPenClause(clause);
                if (!AppendClause(buffer, size, &length, clause)) return false;
            }
            if (const cBrush* brush = a->GetBrush()) {
                brush->GetClause(clause);
                if (!AppendClause(buffer, size, &length, clause)) return false;
            }
        }
    }
    // The callout pen comes before the font. Either may be missing, and the text is then made from
    // the other alone.
    if (IsText()) {
        if (const cTextStyle* t = GetFont()) {
            if (const cLineStyle* pen = t->GetCalloutPen()) {
                pen->GetPenClause(clause);
                if (!AppendClause(buffer, size, &length, clause)) return false;
            }
            if (const cFont* font = t->GetFont()) {
                font->GetClause(clause);
                if (!AppendClause(buffer, size, &length, clause)) return false;
            }
        }
    }
    return true;
}

// ---- Pline and Region ----

bool GeoObjectImpl::ConvertPlineRegion(bool toRegion) {
    // The other types have no line to close or ring to open. Multipoint is refused too, although
    // it uses the same node block.
    if (type_ != kGeoPline && type_ != kGeoRegion) return false;
    if (toRegion) {
        // Every open section gets its closing node.
        for (std::int16_t i = 0; i < u_.nodes.sectionCount; ++i) {
            // Fetched again on each round, because the insertion of the round before may have
            // moved the node block and changed the records.
            const GeoSection* s = &Sections()[i];
            // An empty section has no first node, and the index nodeCount - 1 below would be -1.
            if (s->nodeCount == 0) continue;
            const IntPoint* p = GeoSectionNodes(s);
            // Already closed, so no second closing node is added. A section of one node passes as
            // closed too, its first node being its last.
            if (p[0].x == p[s->nodeCount - 1].x && p[0].y == p[s->nodeCount - 1].y) continue;
            // A copy by value, since p points into the block that the insertion is about to
            // change.
            const IntPoint first = p[0];
            // The insertion runs with the type set to Pline, and the former type is put back
            // before the result is tested, so a failure leaves the type code as it was. An open
            // section (0,0), (10,0), (10,10), (0,10) gets (0,0) at index 4 and then has 5 nodes.
            // Sections closed before a failure keep their added node.
            const GeoObjectType was = type_;
            type_ = kGeoPline;
            const bool ok = InsertNodesRaw(i, s->nodeCount, &first, 1);
            type_ = was;
            if (!ok) return false;
        }
        // Has to come before type_ is set, as the test is about the object while it is still a
        // Pline. The line style becomes the pen of an area style with the default brush. If that
        // style cannot be made, the conversion goes on with the line style still held.
        if (type_ != kGeoRegion && style_ && HasLineStyle() && styleKind_ == kStyleLine) {
            if (cAreaStyle* area =
                    StyleArea::CreateFrom(static_cast<cLineStyle*>(style_), StyleDefaultBrush()))
                SetStyle(area, kStyleArea);
        }
        type_ = kGeoRegion;
    } else {
        // The way back keeps the pen and drops the brush, so turning the object into a Region
        // again gives it the default brush and not its former one. The closing nodes stay: the
        // Pline ends where it starts.
        if (type_ != kGeoPline && style_ && HasAreaStyle() && styleKind_ == kStyleArea) {
            const cLineStyle* pen = static_cast<cAreaStyle*>(style_)->GetPen();
            if (cLineStyle* line = pen ? StyleLine::CreateCopy(pen) : nullptr) SetStyle(line, kStyleLine);
        }
        type_ = kGeoPline;
    }
    // Comes last, when nodes, style and type code agree, because the values worked out from the
    // nodes belong to the former type until then.
    Recompute(true, false);
    return true;
}

// ---- Collections ----

GeoObject** GeoObjectImpl::PartSlot(GeoObjectType type) {
    // On other types the same bytes hold different data, so no address is given out. Callers that
    // have tested the type themselves, such as AddPart, can use the result without a null test for
    // the three part types.
    if (type_ != kGeoCollection) return nullptr;
    switch (type) {
        case kGeoRegion:
            return &u_.parts.region;
        case kGeoPline:
            return &u_.parts.pline;
        case kGeoMultipoint:
            return &u_.parts.multipoint;
        default:
            return nullptr;
    }
}

bool GeoObjectImpl::HasRegionPart() const {
    // The type test must stand first, as it makes reading the part pointer valid.
    return type_ == kGeoCollection && u_.parts.region && !u_.parts.region->IsEmpty();
}
bool GeoObjectImpl::HasPlinePart() const {
    return type_ == kGeoCollection && u_.parts.pline && !u_.parts.pline->IsEmpty();
}
bool GeoObjectImpl::HasMultipointPart() const {
    return type_ == kGeoCollection && u_.parts.multipoint && !u_.parts.multipoint->IsEmpty();
}
GeoObject* GeoObjectImpl::GetRegionPart() const {
    return type_ == kGeoCollection ? u_.parts.region : nullptr;
}
GeoObject* GeoObjectImpl::GetPlinePart() const {
    return type_ == kGeoCollection ? u_.parts.pline : nullptr;
}
GeoObject* GeoObjectImpl::GetMultipointPart() const {
    return type_ == kGeoCollection ? u_.parts.multipoint : nullptr;
}

bool GeoObjectImpl::GetPartMask(std::int32_t* mask) const {
    // The mask is left unwritten on failure, so the caller cannot read it as "no parts".
    if (type_ != kGeoCollection || !mask) return false;
    *mask = (HasRegionPart() ? 1 : 0) | (HasPlinePart() ? 2 : 0) | (HasMultipointPart() ? 4 : 0);
    return true;
}

bool GeoObjectImpl::AddPart(const GeoObject* object, bool replace) {
    if (type_ != kGeoCollection || !object) return false;
    GeoObjectType slotType;
    // Groups the types by the slot that can hold their shape: points, open lines and closed
    // shapes. An Arc goes to the Pline slot and an Ellipse to the Region slot.
    switch (object->GetType()) {
        case kGeoPoint:
        case kGeoMultipoint:
            slotType = kGeoMultipoint;
            break;
        case kGeoLine:
        case kGeoArc:
        case kGeoPline:
            slotType = kGeoPline;
            break;
        case kGeoRegion:
        case kGeoRect:
        case kGeoRoundRect:
        case kGeoEllipse:
            slotType = kGeoRegion;
            break;
        // Types with no matching slot, such as Text, are passed over: the Collection stays as it
        // is and the caller gets true.
        default:
            return true;
    }
    GeoObject** slot = PartSlot(slotType);
    // A part that is there but empty also counts as taken, since the pointer alone is tested.
    if (*slot && !replace) return false;
    GeoObject* made = nullptr;
    // A Point needs its own path, because CreateFromGeometry makes a Pline or a Region and neither
    // suits it. It becomes a Multipoint with one section of one node.
    if (object->GetType() == kGeoPoint) {
        made = CreateOfType(kGeoMultipoint);
        IntPoint p;
        object->GetPoint(&p);
        // The node must go in, and a symbol must be copied if the Point has one; a Point without a
        // symbol is fine. If either step fails, the half-made part is deleted and the null below
        // reports it.
        if (made && (!made->InsertNodes(0, 0, &p, 1, true) ||
                     (object->GetSymbol() && !made->SetSymbol(object->GetSymbol())))) {
            delete made;
            made = nullptr;
        }
    } else if (object->GetType() == kGeoMultipoint) {
        made = CreateCopy(object);
    } else {
        // The flag asks for a closed outline just for the Region slot. A Rect thus becomes a
        // Region, a Line a Pline.
        made = CreateFromGeometry(object, slotType == kGeoRegion);
    }
    // Tested before the old part is deleted, so a failure leaves the Collection unchanged. The
    // same order lets the object passed in be the very part that is replaced, as its copy exists
    // by the time it goes.
    if (!made) return false;
    delete *slot;
    *slot = made;
    RecomputeBounds();
    return true;
}

bool GeoObjectImpl::RemovePart(GeoObjectType type, bool destroy) {
    GeoObject** slot = PartSlot(type);
    if (!slot) return false;
    if (*slot) {
        // Setting the slot to null after the delete matters: the recompute below and the part
        // accessors read it again.
        if (destroy) {
            delete *slot;
            *slot = nullptr;
        } else {
            (*slot)->SetType(type);
        }
    }
    // Done for an empty slot as well, which also counts as success.
    RecomputeBounds();
    return true;
}

bool GeoObjectImpl::RemoveAllParts(bool destroy) {
    if (type_ != kGeoCollection) return false;
    // The type test above ensures that all three slots exist, so the results need no look. The
    // bounds are recomputed after each removal and are final after the third.
    RemovePart(kGeoRegion, destroy);
    RemovePart(kGeoPline, destroy);
    RemovePart(kGeoMultipoint, destroy);
    return true;
}

GeoObject* GeoObjectImpl::GetOrCreateRegionPart() {
    GeoObject** slot = PartSlot(kGeoRegion);
    // An existing part is returned as it is, empty or not. The bounds need no recompute, since a
    // new part has nothing in it yet.
    if (slot && !*slot) *slot = CreateOfType(kGeoRegion);
    return slot ? *slot : nullptr;
}

GeoObject* GeoObjectImpl::GetOrCreatePlinePart() {
    GeoObject** slot = PartSlot(kGeoPline);
    if (slot && !*slot) *slot = CreateOfType(kGeoPline);
    return slot ? *slot : nullptr;
}

GeoObject* GeoObjectImpl::GetOrCreateMultipointPart() {
    GeoObject** slot = PartSlot(kGeoMultipoint);
    if (slot && !*slot) *slot = CreateOfType(kGeoMultipoint);
    return slot ? *slot : nullptr;
}

// ---- Centroids ----

bool GeoObjectImpl::SetCentroid(const IntPoint* point, bool check) {
    if (!point) return false;
    if (type_ == kGeoCollection) {
        // The centroid goes to the first part that exists, in this order, and the others are not
        // touched. With a Pline and a Multipoint but no Region, the Pline gets it.
        const GeoObjectType order[3] = {kGeoRegion, kGeoPline, kGeoMultipoint};
        for (GeoObjectType t : order)
            if (GeoObject* part = PartOfType(this, t)) return part->SetCentroid(point, check);
        return false;
    }
    // The remaining types have no field for a centroid; writing one would overwrite other payload
    // data.
    if (!IsNodeObject()) return false;
    if (check && !IsCentroidInside(point)) return false;
    u_.nodes.centroid = *point;
    return true;
}

IntPoint* GeoObjectImpl::GetCentroid(IntPoint* out) const {
    switch (type_) {
        case kGeoPoint:
            *out = u_.point;
            break;
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint:
            *out = u_.nodes.centroid;
            break;
        // Uses the text's own frame and not the bounds of the object, which are stored separately.
        case kGeoText:
            RectCenter(&u_.text.frame, out);
            break;
        case kGeoCollection: {
            // The same order as in SetCentroid, so that a centroid set on a Collection is read
            // back from the same part.
            const GeoObjectType order[3] = {kGeoRegion, kGeoPline, kGeoMultipoint};
            for (GeoObjectType t : order)
                if (const GeoObject* part = PartOfType(this, t)) return part->GetCentroid(out);
            // Reached just by a Collection without parts.
            RectCenter(&bounds_, out);
            break;
        }
        default:
            RectCenter(&bounds_, out);
            break;
    }
    return out;
}

// ---- Attributes ----

bool GeoObjectImpl::GetAttribute(std::int32_t code, void* out) const {
    if (!out) return false;
    // These helpers copy bytes, so out may have any alignment. Each writes exactly the size of its
    // value and out carries no length: the caller must know from the code how much room is needed,
    // 4 bytes for a 32-bit value and 1 for a flag.
    auto put32 = [out](std::int32_t v) { std::memcpy(out, &v, sizeof v); };
    auto put16 = [out](std::int16_t v) { std::memcpy(out, &v, sizeof v); };
    auto put8 = [out](std::uint8_t v) { std::memcpy(out, &v, sizeof v); };
    auto putPoint = [out](const IntPoint& p) { std::memcpy(out, &p, sizeof p); };
    auto putRect = [out](const IntRect& r) { std::memcpy(out, &r, sizeof r); };
    // These three codes hold for every type and are settled before the payload is looked at.
    switch (code) {
        case 1:
            put32(type_);
            return true;
        case 5:
            put32(rowId_);
            return true;
        case 6:
            putRect(bounds_);
            return true;
        default:
            break;
    }
    // From here on a code is valid for certain types only. One that does not fit gives false and
    // leaves out unwritten.
    switch (type_) {
        case kGeoPoint:
            if (code != 80) return false;
            putPoint(u_.point);
            return true;
        case kGeoLine:
            if (code != 96) return false;
            putPoint(u_.line.start);
            // The end point follows the start point directly, so the caller needs room for two
            // points.
            std::memcpy(static_cast<char*>(out) + sizeof(IntPoint), &u_.line.end, sizeof(IntPoint));
            return true;
        case kGeoText: {
            const TextPart& t = u_.text;
            switch (code) {
                case 256:
                    put32(t.a256);
                    return true;
                case 257:
                    put32(t.a257);
                    return true;
                case 258:
                    put32(t.a258);
                    return true;
                case 260:
                    put32(t.height);
                    return true;
                case 273:
                    put32(t.a273);
                    return true;
                case 261:
                    put16(t.angle);
                    return true;
                case 274:
                    put16(t.a274);
                    return true;
                case 262:
                    if (!t.text) return false;
                    // The closing zero is copied too, so out needs one byte more than the text
                    // length.
                    std::memcpy(out, t.text, static_cast<std::size_t>(t.length) + 1);
                    return true;
                case 263:
                    putRect(t.frame);
                    return true;
                case 264:
                    putPoint(t.callout);
                    return true;
                case 265:
                    put8(t.a265);
                    return true;
                case 272:
                    put8(t.a272);
                    return true;
                case 276:
                    // One corner of the frame as a point, so a caller who needs just that does not
                    // have to take the whole rectangle of code 263.
                    putPoint(IntPoint{t.frame.x1, t.frame.y1});
                    return true;
                case 277: {
                    IntRect r;
                    UtilIRect::Bounds(&r, t.corners, 4);
                    putRect(r);
                    return true;
                }
                default:
                    return false;
            }
        }
        case kGeoWindowport:
            if (code == 512) {
                put32(u_.windowport.value512);
                return true;
            }
            if (code == 513) {
                put32(u_.windowport.value513);
                return true;
            }
            if (code == 514) {
                // A constant, not read from the object.
                put8(1);
                return true;
            }
            return false;
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint: {
            const std::int16_t n = u_.nodes.sectionCount;
            std::int32_t sum = 0;
            // Added up ahead of the switch because both 770 and 772 need it. The sum has 32 bits,
            // as many sections together can pass the range of the 16-bit section count.
            for (std::int16_t i = 0; i < n; ++i) sum += GetNodeCount(i);
            switch (code) {
                case 768:
                    put8(IsSmooth() ? 1 : 0);
                    return true;
                case 769:
                    put16(n);
                    return true;
                case 770:
                    // One less than the node count for each section, which for open lines is the
                    // number of segments. Sections of 5 and 4 nodes give 9 - 2 = 7.
                    put32(sum - n);
                    return true;
                case 771:
                    putPoint(u_.nodes.centroid);
                    return true;
                case 772:
                    put32(sum);
                    return true;
                default:
                    break;
            }
            // Refuses the codes between 772 and 1024 and keeps the section number below from going
            // negative.
            if (code < 1024) return false;
            // The count of section n as the host's record keeps it: a ring
            // without its closing node.
            const std::int32_t section = code - 1024;
            // Code 1026 asks for section 2, which needs at least 3 sections. Passing this test
            // also makes the cast to 16 bits lossless, because n itself has 16 bits.
            if (section >= n) return false;
            put32(GetNodeCount(static_cast<std::int16_t>(section)));
            return true;
        }
        case kGeoCollection:
            // The one code a Collection answers besides the common three. It has no centroid
            // field, so GetCentroid finds the value in a part or in the bounds.
            if (code != 771) return false;
            {
                IntPoint c;
                GetCentroid(&c);
                putPoint(c);
            }
            return true;
        default:
            return false;
    }
}
