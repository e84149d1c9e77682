// GML coordinate lists parsed into the sections of a geometry object.
#include "gmlbridge/geometry/gmlcoords.h"

#include <cstring>

#include "gmlbridge/base/points.h"
#include "gmlbridge/base/text.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/geometry/geoobjectimpl.h"

namespace {
std::size_t WideLength(const char16_t* text) {
    std::size_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

// A wide text in the library's code page, in a buffer of 2 x length + 2
// bytes grown as needed; false when memory runs out or it does not convert.
bool ToMultiByte(const char16_t* wide, std::size_t length, char** buffer, std::size_t* size) {
    const std::size_t need = 2 * length + 2;
    if (*size < need) {
        void* p = *buffer;
        if (!UtilRealloc(need, &p, true)) return false;
        *buffer = static_cast<char*>(p);
        *size = need;
    }
    (*buffer)[0] = '\0';
    if (length == 0) return true;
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
    size = 0;
    ok = ok && ToMultiByte(tupleSeparator, WideLength(tupleSeparator), &c->tupleSeparator_, &size);
    if (ok) c->points_ = PointBufferCreate(1, 10);
    if (c->points_)
        c->parser_ =
            CoordListParserCreate(c->points_, c->coordinateSeparator_, c->tupleSeparator_, whitespace);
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
    delete parser_;
    delete points_;
}

void GmlCoordinates::SetGeometry(GeoObject* object) {
    target_ = object;
}

bool GmlCoordinates::CreateGeometry(GeoObjectType type) {
    if (target_)
        target_->SetType(type);
    else
        target_ = GeoObjectImpl::CreateOfType(type);
    return target_ != nullptr;
}

bool GmlCoordinates::GetGeometry(GeoObject** out, bool regroup) {
    if (!out) return false;
    *out = target_;
    if (target_) target_->Recompute(true, !regroup);
    // Handed over: the next CreateGeometry makes a new object, leaving this
    // one to its new owner.
    target_ = nullptr;
    return true;
}

bool GmlCoordinates::SetCoordinatesText(const char16_t* text, std::int32_t length, bool innerRing) {
    if (!text) return false;
    const std::size_t n = length < 0 ? WideLength(text) : static_cast<std::size_t>(length);
    if (!ToMultiByte(text, n, &text_, &textSize_)) return false;
    if (!parser_->Parse(text_, static_cast<int>(std::strlen(text_)), true)) return false;
    return BuildFromTuples(innerRing);
}

bool GmlCoordinates::BuildFromTuples(bool innerRing) {
    if (!target_) return false;
    int n = 0;
    const DPoint* tuples = points_->Data(&n);
    auto convert = [&](const DPoint& d) {
        IntPoint p{};
        if (cs_)
            cs_->CoordsToInt(&d, &p, 1);
        else
            PointsDoubleToIntClamped(&d, &p, 1, -kGeoCoordLimit, kGeoCoordLimit);
        return p;
    };
    if (target_->HasNodeBlock()) {
        std::int16_t section = 0;
        if (!target_->AddSectionsAtEnd(n, &section)) return false;
        const bool region = target_->IsRegion();
        bool ok = true;
        IntPoint first{};
        for (int i = 0; i < n && ok; ++i) {
            const IntPoint p = convert(tuples[i]);
            if (i == 0) first = p;
            // The ring closes itself: its closing tuple is not inserted.
            if (region && i == n - 1 && i > 0 && p.x == first.x && p.y == first.y) break;
            ok = target_->InsertNodes(section, i, &p, 1, false);
        }
        if (innerRing && region && section > 0) {
            bool placed = false;
            for (std::int16_t e = static_cast<std::int16_t>(section - 1); e >= 0 && !placed; --e) {
                const std::int16_t h = target_->GetHoleCount(e);
                if (h != 0 && e + h + 1 == section) {
                    target_->SetHoleCount(e, static_cast<std::int16_t>(h + 1));
                    placed = true;
                }
            }
            if (!placed) target_->SetHoleCount(static_cast<std::int16_t>(section - 1), 1);
        }
        return ok;
    }
    if (target_->IsPoint()) {
        if (n < 1) return false;
        const IntPoint p = convert(tuples[0]);
        target_->SetPoint(&p);
        return n == 1;
    }
    return false;
}
