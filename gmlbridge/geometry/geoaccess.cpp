// The accessors of points, lines, frames, arcs, rounded rectangles, texts,
// windowports and charts. Each acts on its own type only: on another type a
// getter gives zero (or nothing) and a setter leaves the object alone, so
// no call can reach another type's owned payload.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "geometry/textgeom.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "gmlbridge/geometry/geoprims.h"

// ---- Points and lines ----

void GeoObjectImpl::SetPoint(const IntPoint* point) {
    // The null test comes before the dereference, so a null point leaves both the stored point and
    // the derived state as they were.
    if (type_ != kGeoPoint || !point) return;
    u_.point = *point;
    Recompute(true, false);
}

// The result is written through out, which must not be null, and the same pointer is returned so
// the call can be used inside an expression. An object of another type yields a zeroed point,
// which the caller cannot tell from a real point at the origin.
IntPoint* GeoObjectImpl::GetPoint(IntPoint* out) const {
    *out = type_ == kGeoPoint ? u_.point : IntPoint{};
    return out;
}

void GeoObjectImpl::SetLineStart(const IntPoint* point) {
    if (type_ != kGeoLine || !point) return;
    u_.line.start = *point;
    // Recompute runs after the new value is stored, as it works from the object's current fields.
    Recompute(true, false);
}

IntPoint* GeoObjectImpl::GetLineStart(IntPoint* out) const {
    *out = type_ == kGeoLine ? u_.line.start : IntPoint{};
    return out;
}

void GeoObjectImpl::SetLineEnd(const IntPoint* point) {
    if (type_ != kGeoLine || !point) return;
    u_.line.end = *point;
    Recompute(true, false);
}

IntPoint* GeoObjectImpl::GetLineEnd(IntPoint* out) const {
    *out = type_ == kGeoLine ? u_.line.end : IntPoint{};
    return out;
}

// Moves both ends with one Recompute, where SetLineStart followed by SetLineEnd would run it twice
// and pass through a line with one old and one new end.
void GeoObjectImpl::SetLineEnds(const IntPoint* start, const IntPoint* end) {
    // Both pointers are tested before either end is written, so a null argument cannot leave the
    // line half changed.
    if (type_ != kGeoLine || !start || !end) return;
    u_.line.start = *start;
    u_.line.end = *end;
    Recompute(true, false);
}

// ---- Frames, arcs and rounded rectangles ----

void GeoObjectImpl::SetFrame(const IntRect* rect) {
    // There is no type test here: bounds_ is stored whatever the object's type is. The
    // round-rectangle and ellipse setters below forward to this method and inherit that.
    if (!rect) return;
    bounds_ = *rect;
    // Normalising before Recompute means it sees the stored rectangle in its final form. GetFrame
    // then returns the normalised rectangle, which may have its corners in another order than the
    // one passed in.
    RectNormalize(&bounds_);
    Recompute(true, false);
}

IntRect* GeoObjectImpl::GetFrame(IntRect* out) const {
    *out = bounds_;
    return out;
}

void GeoObjectImpl::SetRoundRectFrame(const IntRect* rect) {
    SetFrame(rect);
}
IntRect* GeoObjectImpl::GetRoundRectFrame(IntRect* out) const {
    return GetFrame(out);
}
void GeoObjectImpl::SetEllipseFrame(const IntRect* rect) {
    SetFrame(rect);
}
IntRect* GeoObjectImpl::GetEllipseFrame(IntRect* out) const {
    return GetFrame(out);
}

void GeoObjectImpl::SetArcFrame(const IntRect* rect) {
    // An arc keeps a frame of its own beside bounds_, so this call and SetFrame write to different
    // rectangles and GetArcFrame does not answer for GetFrame.
    if (type_ != kGeoArc || !rect) return;
    u_.arc.frame = *rect;
    RectNormalize(&u_.arc.frame);
    Recompute(true, false);
}

IntRect* GeoObjectImpl::GetArcFrame(IntRect* out) const {
    *out = type_ == kGeoArc ? u_.arc.frame : IntRect{};
    return out;
}

void GeoObjectImpl::SetStartAngle(std::int16_t tenths) {
    if (type_ != kGeoArc) return;
    // The angle is stored as given, with no wrapping or ordering against the end angle at this
    // point.
    u_.arc.start = tenths;
    Recompute(true, false);
}

std::int16_t GeoObjectImpl::GetStartAngle() const {
    return type_ == kGeoArc ? u_.arc.start : 0;
}

void GeoObjectImpl::SetEndAngle(std::int16_t tenths) {
    if (type_ != kGeoArc) return;
    u_.arc.end = tenths;
    Recompute(true, false);
}

std::int16_t GeoObjectImpl::GetEndAngle() const {
    return type_ == kGeoArc ? u_.arc.end : 0;
}

void GeoObjectImpl::SetCornerWidth(std::int32_t width) {
    if (type_ != kGeoRoundRect) return;
    u_.corner.width = width;
    Recompute(true, false);
}

std::int32_t GeoObjectImpl::GetCornerWidth() const {
    return type_ == kGeoRoundRect ? u_.corner.width : 0;
}

void GeoObjectImpl::SetCornerHeight(std::int32_t height) {
    if (type_ != kGeoRoundRect) return;
    u_.corner.height = height;
    Recompute(true, false);
}

std::int32_t GeoObjectImpl::GetCornerHeight() const {
    return type_ == kGeoRoundRect ? u_.corner.height : 0;
}

// ---- Text ----

bool GeoObjectImpl::SetText(const char* text) {
    // Returns false both for an object without text and for a failed allocation; in either case
    // the stored pointer and length are not replaced.
    if (!IsTextObject()) return false;
    // Null is swapped for a valid string first, because strlen below would dereference it.
    if (!text) text = "";
    std::size_t n = std::strlen(text);
    // Longer text is cut here, before the size is worked out, so the allocation, the copy, the
    // terminator and the stored length agree on one n.
    if (n > static_cast<std::size_t>(kGeoMaxTextLength)) n = kGeoMaxTextLength;
    // The reallocation works on a local copy of the pointer, and the member is overwritten after
    // it has succeeded.
    void* p = u_.text.text;
    // One byte more than the text leaves room for the terminator: five characters request 6 bytes,
    // put the zero at index 5 and store length 5.
    if (!UtilRealloc(n + 1, &p, false)) return false;
    u_.text.text = static_cast<char*>(p);
    std::memmove(u_.text.text, text, n);
    u_.text.text[n] = '\0';
    u_.text.length = static_cast<std::int16_t>(n);
    return true;
}

// Returns the object's own buffer or a literal, so the result is not null and must not be freed. A
// later SetText may move the buffer, after which the pointer is stale.
const char* GeoObjectImpl::GetText() const {
    return IsTextObject() && u_.text.text ? u_.text.text : "";
}

// Hands the caller a separate copy that it owns and must free. A return of 0 means either no
// characters or a failure; *out tells them apart, being null when the allocation failed.
std::int32_t GeoObjectImpl::CopyText(char** out, bool* multiLine) const {
    if (!out) return 0;
    *out = nullptr;
    const char* text = GetText();
    // For an object without text n is 0, and the call still succeeds with a one-byte buffer
    // holding the terminator.
    const std::int32_t n = IsTextObject() ? u_.text.length : 0;
    void* p = nullptr;
    if (!UtilAlloc(static_cast<std::size_t>(n) + 1, &p, true, false)) return 0;
    std::memcpy(p, text, static_cast<std::size_t>(n));
    static_cast<char*>(p)[n] = '\0';
    *out = static_cast<char*>(p);
    // The search covers the n characters and not the terminator. The flag is written on success
    // alone, so a caller should not read it after a failed call.
    if (multiLine) *multiLine = std::memchr(text, '\n', static_cast<std::size_t>(n)) != nullptr;
    return n;
}

std::int16_t GeoObjectImpl::GetTextLength() const {
    return IsTextObject() ? u_.text.length : 0;
}

// Defines a setter and getter pair; code is pasted into the method names, field picks the member
// and T is the type used on both sides. T{} gives the zero returned for objects without text.
#define ORV_GEO_TEXT_ATTR(code, field, T)            \
    void GeoObjectImpl::SetTextAttr##code(T value) { \
        if (!IsTextObject()) return;                 \
        u_.text.field = value;                       \
        Recompute(true, false);                      \
    }                                                \
    T GeoObjectImpl::GetTextAttr##code() const {     \
        return IsTextObject() ? u_.text.field : T{}; \
    }
// As examples, SetTextAttr260 writes height and GetTextAttr261 returns angle. T should match the
// member's width, or values would be narrowed when stored.
ORV_GEO_TEXT_ATTR(256, a256, std::int32_t)
ORV_GEO_TEXT_ATTR(257, a257, std::int32_t)
ORV_GEO_TEXT_ATTR(258, a258, std::int32_t)
ORV_GEO_TEXT_ATTR(260, height, std::int32_t)
ORV_GEO_TEXT_ATTR(261, angle, std::int16_t)
ORV_GEO_TEXT_ATTR(265, a265, std::uint8_t)
ORV_GEO_TEXT_ATTR(272, a272, std::uint8_t)
ORV_GEO_TEXT_ATTR(273, a273, std::int32_t)
ORV_GEO_TEXT_ATTR(274, a274, std::int16_t)
#undef ORV_GEO_TEXT_ATTR

void GeoObjectImpl::SetTextFrame(const IntRect* rect) {
    if (!IsTextObject() || !rect) return;
    u_.text.frame = *rect;
    RectNormalize(&u_.text.frame);
    Recompute(true, false);
}

IntRect* GeoObjectImpl::GetTextFrame(IntRect* out) const {
    *out = IsTextObject() ? u_.text.frame : IntRect{};
    return out;
}

void GeoObjectImpl::SetCalloutEnd(const IntPoint* point) {
    if (!IsTextObject() || !point) return;
    u_.text.callout = *point;
    Recompute(true, false);
}

IntPoint* GeoObjectImpl::GetCalloutEnd(IntPoint* out) const {
    *out = IsTextObject() ? u_.text.callout : IntPoint{};
    return out;
}

void GeoObjectImpl::GetTextCorners(IntPoint out[4]) const {
    // The type is tested inside the loop so that the four output entries are filled in either
    // case.
    for (int i = 0; i < 4; ++i) out[i] = IsTextObject() ? u_.text.corners[i] : IntPoint{};
}

void GeoObjectImpl::SetTextCorners(const IntPoint corners[4]) {
    if (!IsTextObject() || !corners) return;
    // The corners are stored as given and no Recompute follows, unlike in SetTextFrame and
    // SetCalloutEnd. TextFrameContainsPoint tests against these four points.
    for (int i = 0; i < 4; ++i) u_.text.corners[i] = corners[i];
}

// Excludes IsFlag272And265: with a272 set, a265 decides which of the two is true, and with a272
// clear both are false.
bool GeoObjectImpl::IsFlag272Only() const {
    return IsTextObject() && u_.text.a272 != 0 && u_.text.a265 == 0;
}

bool GeoObjectImpl::IsFlag272And265() const {
    return IsTextObject() && u_.text.a272 != 0 && u_.text.a265 != 0;
}

std::int32_t GeoObjectImpl::MapJustification(std::int32_t code) const {
    // The range test must precede the cast, which would fold large codes onto small ones: 65541
    // would become 5 and be looked up as placement 5. Codes outside 16 bits give 1 instead.
    return code < -32768 || code > 32767 ? 1 : PlacementToJustification(static_cast<std::int16_t>(code));
}

bool GeoObjectImpl::TextFrameContainsPoint(const IntPoint* point) const {
    // The corner ring is used only while HasTextObject says no; otherwise the answer is false
    // wherever the point lies.
    if (!IsTextObject() || !point || HasTextObject()) return false;
    return PointInRing(point, u_.text.corners, 4);
}

GeoAttachedObject* GeoObjectImpl::GetTextObject() const {
    // The pointer is lent without an added reference; a caller that wants to keep it beyond the
    // object's own hold must take its own.
    return IsTextObject() ? u_.text.object : nullptr;
}

void GeoObjectImpl::SetTextObject(GeoAttachedObject* object) {
    // Setting the object already held changes no counts. Null is accepted and drops the current
    // object.
    if (!IsTextObject() || object == u_.text.object) return;
    // The new reference is taken before the old one is released, so a new object that lives only
    // through the old one survives the exchange.
    if (object) object->AddReference();
    if (u_.text.object) u_.text.object->Release();
    u_.text.object = object;
}

// ---- Windowport ----

void GeoObjectImpl::SetWindowportValue512(std::int32_t value) {
    if (type_ == kGeoWindowport) u_.windowport.value512 = value;
}
std::int32_t GeoObjectImpl::GetWindowportValue512() const {
    return type_ == kGeoWindowport ? u_.windowport.value512 : 0;
}
void GeoObjectImpl::SetWindowportValue513(std::int32_t value) {
    if (type_ == kGeoWindowport) u_.windowport.value513 = value;
}
std::int32_t GeoObjectImpl::GetWindowportValue513() const {
    return type_ == kGeoWindowport ? u_.windowport.value513 : 0;
}

GeoAttachedObject* GeoObjectImpl::GetWindowportObject() const {
    return type_ == kGeoWindowport ? u_.windowport.object : nullptr;
}

void GeoObjectImpl::SetWindowportObject(GeoAttachedObject* object) {
    // Unlike SetTextObject, a null is ignored here, so the held object can be replaced but not
    // cleared through this call.
    if (type_ != kGeoWindowport || !object || object == u_.windowport.object) return;
    object->AddReference();
    if (u_.windowport.object) u_.windowport.object->Release();
    u_.windowport.object = object;
}

// ---- Charts ----

namespace {
// Grows or shrinks a heap array of entries, new ones zeroed.
template <class Entry>
bool ResizeEntries(Entry** entries, std::uint8_t* count, std::uint8_t n) {
    if (n == *count) return true;
    // Pointer and count are written together at the end, so a failed reallocation leaves both
    // describing the old array.
    void* p = *entries;
    if (n == 0) {
        UtilFree(&p);
    } else if (!UtilRealloc(static_cast<std::size_t>(n) * sizeof(Entry), &p, false)) {
        return false;
    } else if (n > *count) {
        // Reallocated memory has no defined content past the old entries. Growing from 2 to 5
        // clears three entries starting at index 2; shrinking clears nothing.
        std::memset(static_cast<Entry*>(p) + *count, 0, static_cast<std::size_t>(n - *count) * sizeof(Entry));
    }
    *entries = static_cast<Entry*>(p);
    *count = n;
    return true;
}
}  // namespace

void GeoObjectImpl::SetPieEntryCount(std::uint8_t count) {
    // A failed resize is not reported by this call; GetPieEntryCount then still gives the old
    // count.
    if (type_ == kGeoPieChart) ResizeEntries(&u_.pie.entries, &u_.pie.count, count);
}
std::uint8_t GeoObjectImpl::GetPieEntryCount() const {
    return type_ == kGeoPieChart ? u_.pie.count : 0;
}
void GeoObjectImpl::SetPieAnchor(const IntPoint* point) {
    if (type_ == kGeoPieChart && point) u_.pie.anchor = *point;
}
IntPoint* GeoObjectImpl::GetPieAnchor(IntPoint* out) const {
    *out = type_ == kGeoPieChart ? u_.pie.anchor : IntPoint{};
    return out;
}
void GeoObjectImpl::SetPieFlag(bool on) {
    // Only bit 0 is changed, and the other bits of flags are carried over.
    if (type_ == kGeoPieChart) u_.pie.flags = on ? (u_.pie.flags | 1u) : (u_.pie.flags & ~1u);
}
bool GeoObjectImpl::GetPieFlag() const {
    return type_ == kGeoPieChart && (u_.pie.flags & 1u) != 0;
}

// The number in the method name counts from 1 and the entry index from 0, so SetPieEntryValue5(0,
// v) writes value[4] of the first entry. An index outside the current count is ignored by the
// setter and reads as 0.
#define ORV_GEO_PIE_VALUE(n)                                                          \
    void GeoObjectImpl::SetPieEntryValue##n(std::int32_t entry, std::int16_t value) { \
        if (type_ == kGeoPieChart && entry >= 0 && entry < u_.pie.count)              \
            u_.pie.entries[entry].value[n - 1] = value;                               \
    }                                                                                 \
    std::int16_t GeoObjectImpl::GetPieEntryValue##n(std::int32_t entry) const {       \
        return type_ == kGeoPieChart && entry >= 0 && entry < u_.pie.count            \
                   ? u_.pie.entries[entry].value[n - 1]                               \
                   : 0;                                                               \
    }
ORV_GEO_PIE_VALUE(1)
ORV_GEO_PIE_VALUE(2)
ORV_GEO_PIE_VALUE(3)
ORV_GEO_PIE_VALUE(4)
ORV_GEO_PIE_VALUE(5)
ORV_GEO_PIE_VALUE(6)
#undef ORV_GEO_PIE_VALUE

void GeoObjectImpl::SortPieEntries() {
    if (type_ != kGeoPieChart || !u_.pie.entries) return;
    // Sorts in ascending order of the magnitude of value[4], the one SetPieEntryValue5 writes: 20,
    // -30, 10 becomes 10, 20, -30. Being stable, it keeps entries of equal magnitude in their
    // previous order. Entry indices held by callers may refer to other entries afterwards.
    std::stable_sort(
        u_.pie.entries, u_.pie.entries + u_.pie.count, [](const GeoPieEntry& a, const GeoPieEntry& b) {
            // Widening to int first lets -32768 have a magnitude, 32768, that 16 bits could not
            // hold.
            return std::abs(static_cast<int>(a.value[4])) < std::abs(static_cast<int>(b.value[4]));
        });
}

void GeoObjectImpl::SetBarEntryCount(std::uint8_t count) {
    if (type_ == kGeoBarChart) ResizeEntries(&u_.bar.entries, &u_.bar.count, count);
}
std::uint8_t GeoObjectImpl::GetBarEntryCount() const {
    return type_ == kGeoBarChart ? u_.bar.count : 0;
}
void GeoObjectImpl::SetBarAnchor(const IntPoint* point) {
    if (type_ == kGeoBarChart && point) u_.bar.anchor = *point;
}
IntPoint* GeoObjectImpl::GetBarAnchor(IntPoint* out) const {
    *out = type_ == kGeoBarChart ? u_.bar.anchor : IntPoint{};
    return out;
}
void GeoObjectImpl::SetBarValue(std::int32_t value) {
    if (type_ == kGeoBarChart) u_.bar.value = value;
}
std::int32_t GeoObjectImpl::GetBarValue() const {
    return type_ == kGeoBarChart ? u_.bar.value : 0;
}
void GeoObjectImpl::SetBarFlag(bool on) {
    if (type_ == kGeoBarChart) u_.bar.flags = on ? (u_.bar.flags | 1u) : (u_.bar.flags & ~1u);
}
bool GeoObjectImpl::GetBarFlag() const {
    return type_ == kGeoBarChart && (u_.bar.flags & 1u) != 0;
}

// Follows the pie accessors, but each pair reaches a named member with its own type instead of a
// slot in an array of values.
#define ORV_GEO_BAR_FIELD(name, field, T)                                                                \
    void GeoObjectImpl::SetBarEntry##name(std::int32_t entry, T value) {                                 \
        if (type_ == kGeoBarChart && entry >= 0 && entry < u_.bar.count)                                 \
            u_.bar.entries[entry].field = value;                                                         \
    }                                                                                                    \
    T GeoObjectImpl::GetBarEntry##name(std::int32_t entry) const {                                       \
        return type_ == kGeoBarChart && entry >= 0 && entry < u_.bar.count ? u_.bar.entries[entry].field \
                                                                           : T{};                        \
    }
ORV_GEO_BAR_FIELD(Int, number, std::int32_t)
ORV_GEO_BAR_FIELD(Double, value, double)
ORV_GEO_BAR_FIELD(Byte, flag, std::uint8_t)
#undef ORV_GEO_BAR_FIELD
