// GML coordinate lists parsed into the sections of a geometry object.
#include "gmlbridge/geometry/gmlcoords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gmlbridge/base/points.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/geometry/geoobjectimpl.h"

namespace {
std::size_t WideLength(const char16_t* text) {
    // A null text has length 0, so a null separator becomes an empty one.
    std::size_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

// A wide text in the library's code page, in a buffer of 2 x length + 2
// bytes grown as needed; false when memory runs out or it does not convert.
bool ToMultiByte(const char16_t* wide, std::size_t length, char** buffer, std::size_t* size) {
    // Two bytes for each UTF-16 unit and two spare: 3 units ask for 8 bytes. The caller's pointer
    // and size change only once the reallocation has succeeded.
    const std::size_t need = 2 * length + 2;
    if (*size < need) {
        void* p = *buffer;
        if (!UtilRealloc(need, &p, true)) return false;
        *buffer = static_cast<char*>(p);
        *size = need;
    }
    (*buffer)[0] = '\0';
    // An empty text is a success and must leave here, since a conversion result of 0 counts as
    // failure below.
    if (length == 0) return true;
    // The limit is one byte short of the buffer, which keeps room for the terminator written at n.
    const int n = UtilWideToMultiByte(wide, static_cast<int>(length), *buffer, UtilGetCodePage(), *size - 1);
    if (n <= 0) return false;
    (*buffer)[n] = '\0';
    return true;
}
}  // namespace

GmlCoordinatesText* GmlCoordinates::Create(const CoordSys* cs, const char16_t* coordinateSeparator,
                                           const char16_t* tupleSeparator, bool whitespace) {
    auto* c = new GmlCoordinates(cs);
    if (!c) return nullptr;
    std::size_t size = 0;
    bool ok =
        ToMultiByte(coordinateSeparator, WideLength(coordinateSeparator), &c->coordinateSeparator_, &size);
    // The second separator has its own buffer, still null. With the first one's size left here,
    // ToMultiByte could take it as large enough and write through the null pointer.
    size = 0;
    ok = ok && ToMultiByte(tupleSeparator, WideLength(tupleSeparator), &c->tupleSeparator_, &size);
    if (ok) c->points_ = PointBufferCreate(1, 10);
    if (c->points_)
        c->parser_ =
            CoordListParserCreate(c->points_, c->coordinateSeparator_, c->tupleSeparator_, whitespace);
    // Each step runs only if the one before it succeeded, so a null parser_ stands for a failure
    // at any of them, and the destructor frees whatever was made.
    if (!c->parser_) {
        delete c;
        return nullptr;
    }
    return c;
}

GmlCoordinates::~GmlCoordinates() {
    UtilFree(&coordinateSeparator_);
    UtilFree(&tupleSeparator_);
    UtilFree(&text_);
    // The parser was created over points_, so it goes before the buffer.
    delete parser_;
    delete points_;
}

void GmlCoordinates::SetGeometry(GeoObject* object) {
    target_ = object;
}

void GmlCoordinates::ClearSections() {
    nodes_.clear();
    counts_.clear();
    holes_.clear();
    // With no group, the first inner ring of the next object cannot be counted as a hole of a
    // section that is gone.
    group_ = -1;
}

bool GmlCoordinates::CreateGeometry(GeoObjectType type) {
    ClearSections();
    fault_ = kGmlCoordsOk;
    if (target_)
        target_->SetType(type);
    else
        target_ = GeoObjectImpl::CreateOfType(type);
    return target_ != nullptr;
}

bool GmlCoordinates::GetGeometry(GeoObject** out, bool regroup) {
    if (!out) return false;
    *out = target_;
    bool ok = true;
    // Points and boxes were already written into the target by BuildFromTuples; only objects with
    // a node block have collected sections to lay out.
    if (target_ && target_->HasNodeBlock()) {
        // The sections laid out once, in the order they came.
        const auto count = static_cast<std::int16_t>(counts_.size());
        // The counts must be set before GetSectionNodes is asked where each section's nodes go.
        ok = target_->PrepareSections(target_->GetType(), count, counts_.data());
        // Offset of the section's first node in nodes_: with counts 4 and 5, the sections start at
        // 0 and 4.
        std::size_t at = 0;
        for (std::int16_t i = 0; ok && i < count; ++i) {
            const std::int32_t n = counts_[static_cast<std::size_t>(i)];
            IntPoint* to = target_->GetSectionNodes(i);
            if (n > 0 && to)
                std::copy(nodes_.begin() + static_cast<std::ptrdiff_t>(at),
                          nodes_.begin() + static_cast<std::ptrdiff_t>(at + n), to);
            target_->SetHoleCount(i, static_cast<std::int16_t>(holes_[static_cast<std::size_t>(i)]));
            at += static_cast<std::size_t>(n);
        }
        if (!ok) fault_ = kGmlCoordsNoMemory;
    }
    // Done on failure too: the collected sections are dropped and the object is still handed out
    // through out, with false as the result.
    ClearSections();
    if (target_) target_->Recompute(true, !regroup);
    // Handed over: the next CreateGeometry makes a new object, leaving this
    // one to its new owner.
    target_ = nullptr;
    return ok;
}

bool GmlCoordinates::SetCoordinatesText(const char16_t* text, std::int32_t length, bool innerRing) {
    fault_ = kGmlCoordsOk;
    if (!text) return Fault(kGmlCoordsNotPairs);
    const std::size_t n = length < 0 ? WideLength(text) : static_cast<std::size_t>(length);
    if (!ToMultiByte(text, n, &text_, &textSize_)) return Fault(kGmlCoordsNotPairs);
    // The parser gets the length in bytes of the converted text, which can differ from the number
    // of wide units in n.
    if (!parser_->Parse(text_, static_cast<int>(std::strlen(text_)), true)) return Fault(kGmlCoordsNotPairs);
    return BuildFromTuples(innerRing);
}

bool GmlCoordinates::ConvertTuples(std::int32_t* count) {
    int n = 0;
    const DPoint* tuples = points_->Data(&n);
    *count = n;
    try {
        // The vector throws when it cannot grow; the exception is turned into a fault here so that
        // it does not reach the caller.
        converted_.resize(static_cast<std::size_t>(n));
    } catch (...) {
        return Fault(kGmlCoordsNoMemory);
    }
    for (int i = 0; i < n; ++i) {
        const DPoint& d = tuples[i];
        IntPoint& p = converted_[static_cast<std::size_t>(i)];
        if (!cs_) {
            // Written as a negated <= so that a NaN, for which every comparison is false, is
            // refused as well.
            if (!(std::fabs(d.x) <= kGeoCoordLimit && std::fabs(d.y) <= kGeoCoordLimit))
                return Fault(kGmlCoordsOutside);
            PointsDoubleToIntClamped(&d, &p, 1, -kGeoCoordLimit, kGeoCoordLimit);
            continue;
        }
        // A coordinate the system's integer range cannot hold would be held at
        // its edge, somewhere else: it is refused instead.
        DPoint internal{};
        // This result serves the range test only; the stored point is converted again from the
        // original tuple.
        cs_->CoordsToInternal(&d, &internal, 1);
        if (!(std::fabs(internal.x) <= kGeoCoordLimit && std::fabs(internal.y) <= kGeoCoordLimit))
            return Fault(kGmlCoordsOutside);
        cs_->CoordsToInt(&d, &p, 1);
    }
    return true;
}

bool GmlCoordinates::AddSection(const IntPoint* points, std::int32_t count, bool innerRing) {
    const bool region = target_->IsRegion();
    // Number of points without a region's closing one. The tuples A B C A and A B C both give 3
    // and are both stored as four nodes, A B C A; A B A gives 2 and is refused as a ring.
    std::int32_t distinct = count;
    // The ring closes itself: a closing tuple is not counted twice.
    if (region && count > 1 && points[count - 1].x == points[0].x && points[count - 1].y == points[0].y)
        --distinct;
    const std::int32_t least = region ? 3 : target_->IsPline() ? 2 : 1;
    // An empty list stops here for every type, before points[0] is read below.
    if (distinct < least) return Fault(kGmlCoordsTooFew);
    // This limit also bounds the section count that GetGeometry narrows to 16 bits.
    if (static_cast<std::int32_t>(counts_.size()) >= kGeoMaxSections) return Fault(kGmlCoordsTooMany);
    try {
        nodes_.insert(nodes_.end(), points, points + distinct);
        if (region) nodes_.push_back(points[0]);
        counts_.push_back(region ? distinct + 1 : distinct);
        // One entry for each section, in step with counts_; an inner ring keeps 0 for itself.
        holes_.push_back(0);
    } catch (...) {
        return Fault(kGmlCoordsNoMemory);
    }
    const auto section = static_cast<std::int32_t>(counts_.size()) - 1;
    // An inner ring is a hole of the last outer ring; one with none before it stands alone.
    if (region && innerRing && group_ >= 0)
        ++holes_[static_cast<std::size_t>(group_)];
    else
        group_ = section;
    return true;
}

bool GmlCoordinates::BuildFromTuples(bool innerRing) {
    // Reset here as well, because this can be called directly through the geometry interface,
    // without SetCoordinatesText.
    fault_ = kGmlCoordsOk;
    if (!target_) return false;
    std::int32_t n = 0;
    if (!ConvertTuples(&n)) return false;
    // Nothing reaches the target yet: the section waits in nodes_ until GetGeometry, so a refused
    // list leaves the target's nodes alone.
    if (target_->HasNodeBlock()) return AddSection(converted_.data(), n, innerRing);
    if (target_->IsPoint()) {
        if (n < 1) return Fault(kGmlCoordsTooFew);
        target_->SetPoint(&converted_[0]);
        return n == 1 ? true : Fault(kGmlCoordsNotPairs);
    }
    if (target_->IsRect()) {
        // A box: its two corners.
        if (n != 2) return Fault(n < 2 ? kGmlCoordsTooFew : kGmlCoordsNotPairs);
        IntRect box{};
        UtilIRect::FromTwoPoints(&box, &converted_[0], &converted_[1]);
        target_->SetFrame(&box);
        return true;
    }
    return Fault(kGmlCoordsNotPairs);
}
