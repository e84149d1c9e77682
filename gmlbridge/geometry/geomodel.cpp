// Geometry objects: creation, copies, comparison, assignment, the life of
// the payload and of the one style, and the type tests.
#include <cstring>
#include <new>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "gmlbridge/geometry/geoprims.h"
#include "res/lexids.h"

namespace {
// Holds the life cycle of a geometry object: type_ says which part of the payload u_ is in use,
// and one owned style stands beside it with its kind. The copying and tracing constructors start
// with Reset, fill the payload and end in FinishConstruction, which clears and throws on failure;
// the matching Create functions turn that into null. CopyFrom, FreeData and IsEqual each switch on
// type_, so a new payload field has to be handled in all three. The names below are indexed by the
// type's value, 0 to 14.
const char* const kGeoTypeNames[15] = {"Null",       "Point",    "Line",     "Arc",        "Pline",
                                       "Region",     "Text",     "Rect",     "RoundRect",  "Ellipse",
                                       "Windowport", "PieChart", "BarChart", "Multipoint", "Collection"};

// A heap copy of n bytes, or null.
void* CopyBytes(const void* source, std::size_t n) {
    void* p = nullptr;
    // At least one byte is requested, so null means only that memory ran out, not that n was 0.
    if (!UtilAlloc(n ? n : 1, &p, true, false)) return nullptr;
    if (n) std::memcpy(p, source, n);
    return p;
}

bool SameRect(const IntRect& a, const IntRect& b) {
    return RectsEqual(a, b);
}

bool SamePointValue(const IntPoint& a, const IntPoint& b) {
    return a.x == b.x && a.y == b.y;
}
}  // namespace

const char* GeoObjectTypeName(GeoObjectType type) {
    return type >= 0 && type <= 14 ? kGeoTypeNames[type] : "Unknown";
}

GeoObject* GeoObject::Self(GeoObjectImpl* implementation) {
    return implementation;
}

// ---- Point buffers ----

GeoPointBuffer::~GeoPointBuffer() {
    UtilFree(&points_);
}

bool GeoPointBuffer::Reserve(std::int32_t n) {
    // The limit keeps the byte count below from growing out of hand.
    if (n < 0 || n > (1 << 27)) return false;
    if (n <= capacity_) return true;
    void* p = points_;
    if (!UtilRealloc(static_cast<std::size_t>(n) * sizeof(IntPoint), &p, true)) return false;
    points_ = static_cast<IntPoint*>(p);
    // The capacity changes only after a successful reallocation. Reserve leaves count_ alone, so
    // whoever writes through Data() has to call SetCount afterwards.
    capacity_ = n;
    return true;
}

bool GeoPointBuffer::Append(const IntPoint& p) {
    // Grows only when full, by half: 0, 8, 12, 18, 27 points, so that many appends cause few
    // reallocations.
    if (count_ == capacity_ && !Reserve(capacity_ < 8 ? 8 : capacity_ + capacity_ / 2)) return false;
    points_[count_++] = p;
    return true;
}

// ---- Creation ----

GeoObject* GeoObjectImpl::CreateOfType(GeoObjectType type) {
    return new GeoObjectImpl(type);
}

GeoObject* GeoObjectImpl::CreateCopy(const GeoObject* source) {
    const auto* impl = dynamic_cast<const GeoObjectImpl*>(source);
    // The cast also gives null for a null source or another implementation of GeoObject.
    if (!impl) return nullptr;
    try {
        return new GeoObjectImpl(*impl);
    } catch (eCreateError) {
        return nullptr;
    }
}

GeoObject* GeoObjectImpl::CreateFromGeometry(const GeoObject* source, bool closed) {
    if (!source) return nullptr;
    try {
        return new GeoObjectImpl(source, closed, kGeoResolution);
    } catch (eCreateError) {
        return nullptr;
    }
}

GeoObject* GeoObjectImpl::CreateFromPath(const IntPoint* points, std::int32_t count) {
    // At least one point is needed; the constructor reads the array without testing it again.
    if (!points || count < 1) return nullptr;
    try {
        return new GeoObjectImpl(points, count);
    } catch (eCreateError) {
        return nullptr;
    }
}

GeoObjectImpl::GeoObjectImpl(GeoObjectType type) {
    Reset(type);
}

GeoObjectImpl::GeoObjectImpl(const GeoObjectImpl& source) : GeoObject() {
    // CopyFrom frees the old payload and may delete the old style, so both must be in a defined,
    // empty state first.
    Reset(kGeoNull);
    bool ok = CopyFrom(&source);
    FinishConstruction(ok, false);
}

GeoObjectImpl::GeoObjectImpl(const GeoObject* source, bool closed, std::int32_t resolution) {
    Reset(kGeoNull);
    const GeoObjectType target = closed ? kGeoRegion : kGeoPline;
    bool ok = true;
    // A copy that keeps its type brings its bounds along; a converted or traced object has to have
    // them worked out again.
    bool recompute = source->GetType() != target;
    switch (source->GetType()) {
        case kGeoPline:
        case kGeoRegion:
            // The nodes are copied as they are first, and only then turned into the wanted type.
            ok = CopyFrom(source) && ConvertPlineRegion(closed);
            break;
        case kGeoLine:
        case kGeoArc:
        case kGeoText:
        case kGeoRect:
        case kGeoRoundRect:
        case kGeoEllipse:
        case kGeoWindowport: {
            GeoPointBuffer outline;
            // A closed source gives up its repeated last point when a region is wanted: a
            // rectangle's five outline points become four. For a polyline all five stay, or the
            // outline would lack its last side.
            std::int32_t n = source->GetOutlinePoints(&outline, closed && source->IsClosed(), resolution);
            // The type is set before nodes and style arrive, because type_ decides which part of
            // the payload is in use.
            type_ = target;
            ok = n > 0 && InsertNodes(0, 0, outline.Data(), n, false) && CopyStylesFrom(source);
            break;
        }
        default:
            // Types without an outline, such as points and charts, are no error: the result is a
            // valid object of type Null, with nothing to recompute.
            recompute = false;
            break;
    }
    FinishConstruction(ok, recompute);
}

GeoObjectImpl::GeoObjectImpl(const IntPoint* points, std::int32_t count) {
    Reset(kGeoRegion);
    // For the points A, B, C the nodes become A, B, C and then B, with A again as the closing
    // node: a region folded flat along the path. With one or two points the loop below adds
    // nothing.
    bool ok = InsertNodes(0, 0, points, count, false);
    // Back along the same points: the turning point and the start are not
    // repeated, the closing node gives the start.
    for (std::int32_t i = count - 2; ok && i >= 1; --i)
        ok = InsertNodes(0, GetNodeCount(0), &points[i], 1, false);
    FinishConstruction(ok, true);
}

GeoObjectImpl::~GeoObjectImpl() {
    ClearData(true);
}

// ---- Payload and style life ----

void GeoObjectImpl::Reset(GeoObjectType type) {
    type_ = type;
    // Zero bytes mean null pointers and zero counts, so a later ClearData finds nothing to free.
    // Reset itself frees nothing and may only be called on a new or cleared object; otherwise
    // payload and style would leak.
    std::memset(static_cast<void*>(&u_), 0, sizeof u_);
    style_ = nullptr;
    styleKind_ = kStyleNone;
    bounds_ = IntRect{0, 0, 0, 0};
}

void GeoObjectImpl::SetType(GeoObjectType type) {
    if (type == type_) {
        // For the same type the style and the allocated buffers are kept for reuse and only the
        // contents go. A change of type drops everything, since neither payload nor style need fit
        // the new type.
        ClearData(false);
        bounds_ = IntRect{0, 0, 0, 0};
        return;
    }
    ClearData(true);
    Reset(type);
}

bool GeoObjectImpl::ClearData(bool all) {
    // Both results are stored before they are combined, so the payload is freed even if the style
    // step were to report failure.
    bool a = FreeStyle(all);
    bool b = FreeData(all);
    return a && b;
}

bool GeoObjectImpl::FreeStyle(bool all) {
    // A partial clear keeps the style.
    if (all) DeleteStyle();
    return true;
}

void GeoObjectImpl::ForgetStyle() {
    // Drops the pointer without deleting the object; DeleteStyle calls it last so that no stale
    // pointer remains.
    style_ = nullptr;
    styleKind_ = kStyleNone;
}

void GeoObjectImpl::DeleteStyle() {
    // The style is held as an untyped pointer, and the cast back to its class makes the right
    // destructor run. styleKind_ must therefore match the object in style_.
    switch (styleKind_) {
        case kStyleArea:
            delete static_cast<cAreaStyle*>(style_);
            break;
        case kStyleLine:
            delete static_cast<cLineStyle*>(style_);
            break;
        case kStyleSymbol:
            delete static_cast<cSymbol*>(style_);
            break;
        case kStyleText:
            delete static_cast<cTextStyle*>(style_);
            break;
        default:
            break;
    }
    ForgetStyle();
}

void GeoObjectImpl::SetStyle(void* style, StyleKind kind) {
    // Takes ownership of the style. Setting the same pointer again must return here, or the style
    // would be deleted and then kept.
    if (style == style_) return;
    DeleteStyle();
    style_ = style;
    styleKind_ = style ? kind : kStyleNone;
}

bool GeoObjectImpl::FreeData(bool all) {
    switch (type_) {
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint:
            // The counts go to zero in both cases; the block itself is freed only on a full clear
            // and otherwise stays for reuse.
            u_.nodes.sectionCount = 0;
            u_.nodes.blockSize = 0;
            if (all) UtilFree(&u_.nodes.block);
            break;
        case kGeoText:
            // A partial clear keeps the text buffer but ends it at its first byte, so text and
            // length agree.
            u_.text.length = 0;
            if (all)
                UtilFree(&u_.text.text);
            else if (u_.text.text)
                u_.text.text[0] = '\0';
            // The reference to the text object is given up even on a partial clear.
            if (u_.text.object) u_.text.object->Release();
            u_.text.object = nullptr;
            break;
        case kGeoWindowport:
            if (u_.windowport.object) u_.windowport.object->Release();
            u_.windowport.object = nullptr;
            break;
        case kGeoPieChart:
            u_.pie.count = 0;
            if (all) UtilFree(&u_.pie.entries);
            break;
        case kGeoBarChart:
            u_.bar.count = 0;
            if (all) UtilFree(&u_.bar.entries);
            break;
        case kGeoCollection:
            RemoveAllParts(all);
            break;
        default:
            break;
    }
    // Clears plain values such as point coordinates as well, and any pointer left in the payload.
    // type_ keeps its value.
    if (all) std::memset(static_cast<void*>(&u_), 0, sizeof u_);
    return true;
}

bool GeoObjectImpl::AllocPieEntries(std::int32_t count) {
    // The count is stored in one unsigned byte, hence the limit of 255.
    if (type_ != kGeoPieChart || count < 0 || count > 255) return false;
    void* p = nullptr;
    if (count && !UtilAlloc(static_cast<std::size_t>(count) * sizeof(GeoPieEntry), &p, true, true))
        return false;
    // The new array is obtained before the old one is freed, so a failed allocation leaves the
    // entries as they were. A count of 0 allocates nothing and ends with a null array.
    UtilFree(&u_.pie.entries);
    u_.pie.entries = static_cast<GeoPieEntry*>(p);
    u_.pie.count = static_cast<std::uint8_t>(count);
    return true;
}

bool GeoObjectImpl::AllocBarEntries(std::int32_t count) {
    // Same limit and same order of steps as for the pie entries: allocate first, then free the old
    // array.
    if (type_ != kGeoBarChart || count < 0 || count > 255) return false;
    void* p = nullptr;
    if (count && !UtilAlloc(static_cast<std::size_t>(count) * sizeof(GeoBarEntry), &p, true, true))
        return false;
    UtilFree(&u_.bar.entries);
    u_.bar.entries = static_cast<GeoBarEntry*>(p);
    u_.bar.count = static_cast<std::uint8_t>(count);
    return true;
}

void GeoObjectImpl::FinishConstruction(bool ok, bool recompute) {
    if (!ok) {
        // When a constructor throws, its destructor does not run, so whatever was built so far
        // must be freed here.
        ClearData(true);
        throw kCreateFailed;
    }
    if (recompute) Recompute(true, false);
}

// ---- Copies ----

bool GeoObjectImpl::CopyFrom(const GeoObject* source) {
    const auto* src = dynamic_cast<const GeoObjectImpl*>(source);
    // A null source or another implementation is refused before anything in this object has
    // changed.
    if (!src) return false;
    if (src == this) return true;
    // A style of the old type may not suit the new one. With equal types it is left for
    // CopyStylesFrom to deal with.
    if (src->type_ != type_) FreeStyle(true);
    FreeData(true);
    // type_ may change only after FreeData, which uses the old type to decide what to free.
    type_ = src->type_;
    bounds_ = src->bounds_;
    rowId_ = src->rowId_;
    bool ok = true;
    switch (type_) {
        case kGeoPoint:
            u_.point = src->u_.point;
            break;
        case kGeoLine:
            u_.line = src->u_.line;
            break;
        case kGeoArc:
            u_.arc = src->u_.arc;
            break;
        case kGeoRoundRect:
            u_.corner = src->u_.corner;
            break;
        case kGeoRect:
        case kGeoEllipse:
            u_.extra = src->u_.extra;
            break;
        case kGeoWindowport:
            u_.windowport = src->u_.windowport;
            // The assignment copied the pointer only; the extra reference balances the Release in
            // FreeData.
            if (u_.windowport.object) u_.windowport.object->AddReference();
            break;
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint: {
            const NodePart& s = src->u_.nodes;
            u_.nodes.centroid = s.centroid;
            u_.nodes.flags = s.flags;
            // For a source without nodes the block and counts stay at the zeros FreeData left.
            if (s.block && s.blockSize > 0) {
                void* p = CopyBytes(s.block, static_cast<std::size_t>(s.blockSize));
                if (!p) {
                    ok = false;
                    break;
                }
                u_.nodes.block = static_cast<char*>(p);
                // The counts are set once the block exists, so a failed copy never leaves sections
                // without memory behind them.
                u_.nodes.sectionCount = s.sectionCount;
                u_.nodes.blockSize = s.blockSize;
                // The block was copied byte for byte; the source's old address is passed so that
                // what refers to places inside that block can be moved to the new one.
                Rebase(s.block);
            }
            break;
        }
        case kGeoText: {
            const TextPart& s = src->u_.text;
            u_.text = s;
            // The struct copy brought the source's pointers along. They are nulled at once, so
            // that a failure below cannot make ClearData free the source's text or release its
            // object.
            u_.text.text = nullptr;
            u_.text.object = nullptr;
            // The extra byte is for the terminator. A null text is copied as an empty string, so a
            // copy always has a buffer.
            void* p = CopyBytes(s.text ? s.text : "", static_cast<std::size_t>(s.text ? s.length : 0) + 1);
            if (!p) {
                u_.text.length = 0;
                ok = false;
                break;
            }
            u_.text.text = static_cast<char*>(p);
            u_.text.text[s.text ? s.length : 0] = '\0';
            if (!s.text) u_.text.length = 0;
            // The object is shared by reference, not duplicated, and only for flagged text; other
            // texts are copied without it.
            if (src->IsFlaggedText() && s.object) {
                u_.text.object = s.object;
                u_.text.object->AddReference();
            }
            break;
        }
        case kGeoPieChart:
            u_.pie = src->u_.pie;
            // Nulled before the allocation, so the source's array is never freed through this
            // object.
            u_.pie.entries = nullptr;
            if (src->u_.pie.count && src->u_.pie.entries) {
                void* p = CopyBytes(src->u_.pie.entries, src->u_.pie.count * sizeof(GeoPieEntry));
                if (!p) {
                    u_.pie.count = 0;
                    ok = false;
                    break;
                }
                u_.pie.entries = static_cast<GeoPieEntry*>(p);
            } else {
                // A count without an array is brought to 0, so that loops over count never touch a
                // null pointer.
                u_.pie.count = 0;
            }
            break;
        case kGeoBarChart:
            u_.bar = src->u_.bar;
            u_.bar.entries = nullptr;
            if (src->u_.bar.count && src->u_.bar.entries) {
                void* p = CopyBytes(src->u_.bar.entries, src->u_.bar.count * sizeof(GeoBarEntry));
                if (!p) {
                    u_.bar.count = 0;
                    ok = false;
                    break;
                }
                u_.bar.entries = static_cast<GeoBarEntry*>(p);
            } else {
                // As with the pie, the copy keeps count and array in agreement.
                u_.bar.count = 0;
            }
            break;
        case kGeoCollection: {
            const GeoObject* parts[3] = {src->u_.parts.region, src->u_.parts.pline, src->u_.parts.multipoint};
            GeoObject** slots[3] = {&u_.parts.region, &u_.parts.pline, &u_.parts.multipoint};
            for (int i = 0; i < 3 && ok; ++i) {
                // Slots of absent parts stay null from FreeData. The loop stops at the first part
                // that fails, and the clearing below removes those already copied.
                if (!parts[i]) continue;
                *slots[i] = CreateCopy(parts[i]);
                ok = *slots[i] != nullptr;
            }
            break;
        }
        default:
            break;
    }
    // The style comes last, when the payload is complete and type_ is set.
    if (ok) ok = CopyStylesFrom(source);
    // A failed copy leaves an empty object of the source's type, not its former contents.
    if (!ok) ClearData(true);
    return ok;
}

void GeoObjectImpl::Assign(const GeoObject* source) {
    // Must come before the clearing, which would otherwise destroy the source itself.
    if (source == this) return;
    ClearData(true);
    // A null source counts as a failure. The old contents are already gone by now, so after the
    // exception the object is empty.
    bool ok = source && CopyFrom(source);
    try {
        FinishConstruction(ok, false);
    } catch (eCreateError) {
        // FinishConstruction reports a failed creation; callers of an assignment get the
        // assignment's own error value instead.
        throw kAssignmentFailed;
    }
}

GeoObject* GeoObjectImpl::AssignAndReturn(const GeoObject* source) {
    Assign(source);
    return this;
}

// ---- Comparison ----

bool GeoObjectImpl::IsEqual(const GeoObject* other) const {
    const auto* o = dynamic_cast<const GeoObjectImpl*>(other);
    if (!o) return false;
    if (o == this) return true;
    // Type and bounds settle most differences cheaply. Style and row id take no part, so objects
    // that differ only in these are equal.
    if (o->type_ != type_ || !SameRect(o->bounds_, bounds_)) return false;
    switch (type_) {
        // These have nothing beyond the bounds to compare; u_.extra is copied for rectangles and
        // ellipses but does not count here.
        case kGeoNull:
        case kGeoRect:
        case kGeoEllipse:
            return true;
        case kGeoPoint:
            return SamePointValue(u_.point, o->u_.point);
        case kGeoRoundRect:
            return u_.corner.width == o->u_.corner.width && u_.corner.height == o->u_.corner.height;
        case kGeoWindowport:
            return u_.windowport.value512 == o->u_.windowport.value512 &&
                   u_.windowport.value513 == o->u_.windowport.value513;
        case kGeoLine:
            return SamePointValue(u_.line.start, o->u_.line.start) &&
                   SamePointValue(u_.line.end, o->u_.line.end);
        case kGeoArc:
            return SameRect(u_.arc.frame, o->u_.arc.frame) && u_.arc.start == o->u_.arc.start &&
                   u_.arc.end == o->u_.arc.end;
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint: {
            const NodePart& a = u_.nodes;
            const NodePart& b = o->u_.nodes;
            // The section counts must agree before the loop, which uses one index for both
            // objects.
            if (a.sectionCount != b.sectionCount || !SamePointValue(a.centroid, b.centroid) ||
                a.flags != b.flags)
                return false;
            for (std::int16_t i = 0; i < a.sectionCount; ++i) {
                const GeoSection* s = GetSection(i);
                const GeoSection* t = o->GetSection(i);
                // Equal node counts are needed before the comparison below, which reads the same
                // number of bytes from both arrays.
                if (s->nodeCount != t->nodeCount || s->holeCount != t->holeCount ||
                    !SameRect(s->bounds, t->bounds))
                    return false;
                if (std::memcmp(GeoSectionNodes(s), GeoSectionNodes(t),
                                static_cast<std::size_t>(s->nodeCount) * sizeof(IntPoint)) != 0)
                    return false;
            }
            return true;
        }
        case kGeoText: {
            const TextPart& a = u_.text;
            const TextPart& b = o->u_.text;
            // Equal lengths come first because the text comparison reads a.length bytes from both
            // strings. The attached text object is not compared.
            if (a.length != b.length || a.height != b.height || !SameRect(a.frame, b.frame) ||
                !SamePointValue(a.callout, b.callout) || a.angle != b.angle || a.a265 != b.a265 ||
                a.a257 != b.a257 || a.a256 != b.a256 || a.a258 != b.a258 || a.a272 != b.a272 ||
                a.a273 != b.a273 || a.a274 != b.a274)
                return false;
            for (int i = 0; i < 4; ++i)
                if (!SamePointValue(a.corners[i], b.corners[i])) return false;
            // A null text is compared as an empty string, which relies on its length being 0.
            const char* ta = a.text ? a.text : "";
            const char* tb = b.text ? b.text : "";
            return std::memcmp(ta, tb, static_cast<std::size_t>(a.length)) == 0;
        }
        case kGeoPieChart: {
            const PiePart& a = u_.pie;
            const PiePart& b = o->u_.pie;
            // With the counts equal, one index can walk both entry arrays.
            if (a.count != b.count || !SamePointValue(a.anchor, b.anchor) || a.flags != b.flags) return false;
            for (int i = 0; i < a.count; ++i)
                for (int k = 0; k < 6; ++k)
                    if (a.entries[i].value[k] != b.entries[i].value[k]) return false;
            return true;
        }
        case kGeoBarChart: {
            const BarPart& a = u_.bar;
            const BarPart& b = o->u_.bar;
            if (a.count != b.count || !SamePointValue(a.anchor, b.anchor) || a.value != b.value ||
                a.flags != b.flags)
                return false;
            for (int i = 0; i < a.count; ++i)
                if (a.entries[i].number != b.entries[i].number || a.entries[i].value != b.entries[i].value ||
                    a.entries[i].flag != b.entries[i].flag)
                    return false;
            return true;
        }
        case kGeoCollection: {
            const GeoObject* pa[3] = {u_.parts.region, u_.parts.pline, u_.parts.multipoint};
            const GeoObject* pb[3] = {o->u_.parts.region, o->u_.parts.pline, o->u_.parts.multipoint};
            for (int i = 0; i < 3; ++i) {
                // A part present on one side only makes the collections differ; two absent parts
                // are equal, and two present ones are compared in full.
                if ((pa[i] == nullptr) != (pb[i] == nullptr)) return false;
                if (pa[i] && !pa[i]->IsEqual(pb[i])) return false;
            }
            return true;
        }
        default:
            // A type value outside the known ones is judged by type and bounds alone.
            return true;
    }
}

bool GeoObjectImpl::IsNotEqual(const GeoObject* other) const {
    return !IsEqual(other);
}

// ---- Identity ----

const char* GeoObjectImpl::GetTypeName() const {
    return GeoObjectTypeName(type_);
}

GeoObjectType GeoObjectImpl::GetType() const {
    return type_;
}

void GeoObjectImpl::SetRowId(std::int32_t id) {
    rowId_ = id;
}

std::int32_t GeoObjectImpl::GetRowId() const {
    return rowId_;
}

IntRect* GeoObjectImpl::GetBounds(IntRect* out) const {
    *out = bounds_;
    return out;
}

void GeoObjectImpl::SetBounds(const IntRect* rect) {
    // Only bounds_ changes; nodes, frames and other payload coordinates do not follow. Swapped
    // corners are accepted and put in order.
    bounds_ = *rect;
    RectNormalize(&bounds_);
}

// ---- Type tests ----

bool GeoObjectImpl::IsArc() const {
    return type_ == kGeoArc;
}
bool GeoObjectImpl::IsBarChart() const {
    return type_ == kGeoBarChart;
}
bool GeoObjectImpl::IsEllipse() const {
    return type_ == kGeoEllipse;
}
bool GeoObjectImpl::IsLine() const {
    return type_ == kGeoLine;
}
bool GeoObjectImpl::IsNull() const {
    return type_ == kGeoNull;
}
bool GeoObjectImpl::IsPline() const {
    return type_ == kGeoPline;
}
bool GeoObjectImpl::IsPieChart() const {
    return type_ == kGeoPieChart;
}
bool GeoObjectImpl::IsPoint() const {
    return type_ == kGeoPoint;
}
bool GeoObjectImpl::IsRect() const {
    return type_ == kGeoRect;
}
bool GeoObjectImpl::IsRegion() const {
    return type_ == kGeoRegion;
}
bool GeoObjectImpl::IsRoundRect() const {
    return type_ == kGeoRoundRect;
}
bool GeoObjectImpl::IsText() const {
    return type_ == kGeoText;
}
bool GeoObjectImpl::IsWindowport() const {
    return type_ == kGeoWindowport;
}
bool GeoObjectImpl::IsMultipoint() const {
    return type_ == kGeoMultipoint;
}
bool GeoObjectImpl::IsCollection() const {
    return type_ == kGeoCollection;
}
bool GeoObjectImpl::IsMultiPart() const {
    return type_ == kGeoCollection || type_ == kGeoMultipoint;
}
// Only node objects and collections can be empty besides Null. A text without characters is not
// empty by this test.
bool GeoObjectImpl::IsEmpty() const {
    switch (type_) {
        case kGeoNull:
            return true;
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint:
            return u_.nodes.sectionCount == 0;
        case kGeoCollection:
            return !u_.parts.region && !u_.parts.pline && !u_.parts.multipoint;
        default:
            return false;
    }
}
// Texts and windowports count as closed because their outline is the frame. GetOutlinePoints
// relies on this when it drops the closing point.
bool GeoObjectImpl::IsClosed() const {
    switch (type_) {
        case kGeoRegion:
        case kGeoRect:
        case kGeoRoundRect:
        case kGeoEllipse:
        case kGeoText:
        case kGeoWindowport:
            return true;
        default:
            return false;
    }
}
bool GeoObjectImpl::IsLinear() const {
    return type_ == kGeoLine || type_ == kGeoPline || type_ == kGeoArc;
}
bool GeoObjectImpl::IsLinearOrHasPline() const {
    return IsLinear() || HasPlinePart();
}
bool GeoObjectImpl::CanHaveSymbol() const {
    return HasSymbol();
}
bool GeoObjectImpl::HasNodeBlock() const {
    return IsNodeObject();
}
bool GeoObjectImpl::IsFrameBased() const {
    return type_ == kGeoRect || type_ == kGeoRoundRect || type_ == kGeoText || type_ == kGeoWindowport;
}
bool GeoObjectImpl::IsClosedShape() const {
    return IsClosed();
}
// Excludes just three types, so Null, charts, multipoints and collections pass.
bool GeoObjectImpl::IsShapeType() const {
    return type_ != kGeoPoint && type_ != kGeoText && type_ != kGeoWindowport;
}
bool GeoObjectImpl::IsFlaggedText() const {
    // Both flags are needed. CopyFrom uses this test to decide whether the text object is carried
    // over.
    return type_ == kGeoText && u_.text.a272 != 0 && u_.text.a265 != 0;
}
bool GeoObjectImpl::HasTextObject() const {
    return IsFlaggedText() && u_.text.object != nullptr;
}
bool GeoObjectImpl::HasCallout() const {
    return type_ == kGeoText && u_.text.a258 != 0;
}
bool GeoObjectImpl::IsPointType() const {
    return type_ == kGeoPoint || type_ == kGeoMultipoint;
}
// For a collection the answer depends on whether it has a region part; HasLineStyle and HasSymbol
// treat the polyline and multipoint parts the same way.
bool GeoObjectImpl::HasAreaStyle() const {
    switch (type_) {
        case kGeoEllipse:
        case kGeoRect:
        case kGeoRegion:
        case kGeoRoundRect:
            return true;
        default:
            return HasRegionPart();
    }
}
// Charts and windowports carry a line style here, while boxes and ellipses count under the area
// style.
bool GeoObjectImpl::HasLineStyle() const {
    switch (type_) {
        case kGeoArc:
        case kGeoBarChart:
        case kGeoLine:
        case kGeoPieChart:
        case kGeoPline:
        case kGeoWindowport:
            return true;
        default:
            return HasPlinePart();
    }
}
bool GeoObjectImpl::HasSymbol() const {
    return type_ == kGeoPoint || type_ == kGeoMultipoint || HasMultipointPart();
}
bool GeoObjectImpl::IsTextType() const {
    return IsText();
}
bool GeoObjectImpl::HasPenOutline() const {
    if (type_ == kGeoPoint) return false;
    // A text draws with a pen only for its callout.
    if (type_ == kGeoText) return HasCallout();
    return true;
}
// Differs from HasAreaStyle by the windowport, which is an area here but has a line style.
bool GeoObjectImpl::IsAreaType() const {
    switch (type_) {
        case kGeoRegion:
        case kGeoRect:
        case kGeoRoundRect:
        case kGeoEllipse:
        case kGeoWindowport:
            return true;
        default:
            return HasRegionPart();
    }
}
bool GeoObjectImpl::IsNodeType() const {
    return HasNodeBlock();
}
bool GeoObjectImpl::IsLineOrPline() const {
    return type_ == kGeoLine || type_ == kGeoPline;
}
// Wider than HasNodeBlock: lines and points keep their coordinates in the payload itself but can
// still be edited.
bool GeoObjectImpl::HasEditableNodes() const {
    switch (type_) {
        case kGeoRegion:
        case kGeoPline:
        case kGeoLine:
        case kGeoPoint:
        case kGeoMultipoint:
            return true;
        default:
            return false;
    }
}
bool GeoObjectImpl::HasSegments() const {
    return type_ == kGeoRegion || type_ == kGeoPline || type_ == kGeoLine;
}
bool GeoObjectImpl::IsMeasurableType() const {
    switch (type_) {
        case kGeoRegion:
        case kGeoRect:
        case kGeoRoundRect:
        case kGeoEllipse:
        case kGeoPoint:
        case kGeoMultipoint:
        case kGeoLine:
        case kGeoPline:
        case kGeoArc:
            return true;
        default:
            return false;
    }
}

std::int32_t GeoObjectImpl::ReservedZero(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                         std::int32_t) const {
    return 0;
}

// ---- Outline points ----

std::int32_t GeoObjectImpl::GetFrameCorners(IntPoint out[5]) const {
    // Runs along x1 first and repeats the start: bounds 0, 0, 10, 5 give (0,0), (0,5), (10,5),
    // (10,0), (0,0).
    out[0] = {bounds_.x1, bounds_.y1};
    out[1] = {bounds_.x1, bounds_.y2};
    out[2] = {bounds_.x2, bounds_.y2};
    out[3] = {bounds_.x2, bounds_.y1};
    out[4] = out[0];
    return 5;
}

std::int32_t GeoObjectImpl::GetFrameAsPoints(IntPoint** out) const {
    void* p = nullptr;
    // The new array passes to the caller. On failure the result is 0 and out is not written.
    if (!out || !UtilAlloc(5 * sizeof(IntPoint), &p, true, false)) return 0;
    *out = static_cast<IntPoint*>(p);
    return GetFrameCorners(*out);
}

std::int32_t GeoObjectImpl::GetLineEndsAsPoints(IntPoint** out) const {
    void* p = nullptr;
    // The type is not tested, so this may be called on a line only; another type's payload would
    // be read as end points.
    if (!out || !UtilAlloc(2 * sizeof(IntPoint), &p, true, false)) return 0;
    *out = static_cast<IntPoint*>(p);
    (*out)[0] = u_.line.start;
    (*out)[1] = u_.line.end;
    return 2;
}

std::int32_t GeoObjectImpl::GetOutlinePoints(GeoPointBuffer* buffer, bool dropClosing,
                                             std::int32_t resolution) const {
    if (!buffer) return 0;
    std::int32_t n = 0;
    switch (type_) {
        case kGeoLine:
            // Room is reserved before the direct writes through Data(), which do no checking of
            // their own.
            if (!buffer->Reserve(2)) return 0;
            buffer->Data()[0] = u_.line.start;
            buffer->Data()[1] = u_.line.end;
            n = 2;
            break;
        case kGeoArc:
        case kGeoEllipse:
            // Only this branch uses the resolution, as it is the only one to trace a curve.
            n = GetArcPoints(buffer, resolution);
            break;
        case kGeoText:
        case kGeoRect:
        case kGeoRoundRect:
        case kGeoWindowport:
            if (!buffer->Reserve(5)) return 0;
            // The corners of bounds_ stand for each of these types, so a round rectangle's outline
            // has square corners.
            n = GetFrameCorners(buffer->Data());
            break;
        default:
            return 0;
    }
    // Turns a frame's 5 points into 4. Lines and arcs are not closed and keep all their points
    // even when the flag is set.
    if (dropClosing && IsClosed() && n > 1) --n;
    // The points were written past Append, so the buffer has to be told its count.
    buffer->SetCount(n);
    return n;
}

bool GeoObjectImpl::SetFromPoints(const IntPoint* points, std::int32_t count, bool closed) {
    // Existing sections are cleared first, which may free the node block; points must therefore
    // not lie inside this object's own nodes. A node object without sections skips this and just
    // changes its type on the next line.
    if (!IsNodeObject() || u_.nodes.sectionCount) SetType(closed ? kGeoRegion : kGeoPline);
    type_ = closed ? kGeoRegion : kGeoPline;
    return InsertNodes(0, 0, points, count, false);
}

void GeoObjectImpl::ReportGrowthFailure() const {
    // Anything that is not a region, a multipoint included, is reported with the polyline message.
    if (type_ == kGeoRegion)
        UtilErrorFromResource(4, 403, kLexRegionNoMemory, nullptr, nullptr);
    else
        UtilErrorFromResource(4, 402, kLexPlineNoMemory, nullptr, nullptr);
}
