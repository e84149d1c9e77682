#pragma once
// What the tests of the GML library's geometry share: objects made from
// point lists, their nodes read back, and the well-known text of a Region or
// Pline for comparisons with shapely.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gmlbridge/geometry/geoobjectimpl.h"
#include "tests/gmlbridge/gmltest.h"

struct GeoDeleter {
    void operator()(GeoObject* o) const { delete o; }
};
using GeoPtr = std::unique_ptr<GeoObject, GeoDeleter>;

inline GeoPtr MakeGeo(GeoObjectType type) {
    return GeoPtr(GeoObjectImpl::CreateOfType(type));
}

// A node object with one section per ring (rings given open; a Region closes
// them itself), recomputed unless asked not to.
inline GeoPtr MakeNodes(GeoObjectType type, const std::vector<std::vector<IntPoint>>& rings,
                        bool recompute = true) {
    GeoPtr o = MakeGeo(type);
    for (const auto& r : rings)
        EXPECT_TRUE(
            o->InsertNodes(o->GetRawSectionCount(), 0, r.data(), static_cast<std::int32_t>(r.size()), false));
    if (recompute) o->Recompute(true, false);
    return o;
}

inline std::vector<IntPoint> Square(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
}

// The stored nodes of a section.
inline std::vector<IntPoint> StoredNodes(const GeoObject* o, std::int16_t section) {
    const GeoSection* s = o->GetSection(section);
    if (!s) return {};
    const IntPoint* p = GeoSectionNodes(s);
    return std::vector<IntPoint>(p, p + s->nodeCount);
}

inline bool operator==(const IntPoint& a, const IntPoint& b) {
    return a.x == b.x && a.y == b.y;
}

inline void PrintTo(const IntPoint& p, std::ostream* os) {
    *os << "(" << p.x << "," << p.y << ")";
}

// A Region as MULTIPOLYGON (its groups), a Pline as MULTILINESTRING, in
// internal coordinates.
inline std::string GeoWkt(const GeoObject* o) {
    auto ring = [](const GeoObject* g, std::int16_t s) {
        std::string t = "(";
        std::vector<IntPoint> n = StoredNodes(g, s);
        for (std::size_t i = 0; i < n.size(); ++i)
            t += (i ? "," : "") + std::to_string(n[i].x) + " " + std::to_string(n[i].y);
        return t + ")";
    };
    std::string t;
    if (o->IsPoint()) {
        IntPoint p;
        o->GetPoint(&p);
        return "POINT(" + std::to_string(p.x) + " " + std::to_string(p.y) + ")";
    }
    const std::int16_t n = o->GetRawSectionCount();
    if (o->IsRegion()) {
        t = "MULTIPOLYGON(";
        bool first = true;
        for (std::int16_t k = 0; k < n;) {
            const std::int16_t holes = o->GetHoleCount(k);
            t += std::string(first ? "" : ",") + "(" + ring(o, k);
            for (std::int16_t h = 1; h <= holes; ++h) t += "," + ring(o, static_cast<std::int16_t>(k + h));
            t += ")";
            first = false;
            k = static_cast<std::int16_t>(k + 1 + holes);
        }
        return n ? t + ")" : "MULTIPOLYGON EMPTY";
    }
    t = "MULTILINESTRING(";
    for (std::int16_t k = 0; k < n; ++k) t += std::string(k ? "," : "") + ring(o, k);
    return n ? t + ")" : "MULTILINESTRING EMPTY";
}
