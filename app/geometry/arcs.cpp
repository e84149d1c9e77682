#include "geometry/arcs.h"

#include <cmath>

#include "geometry/mapobject.h"

namespace {

int Wrap3600(int a) {
    a %= 3600;
    return a < 0 ? a + 3600 : a;
}

}  // namespace

void ArcAnglesNormalize(std::int16_t* start, std::int16_t* end, int flipX, int flipY) {
    if (!flipX && !flipY) return;
    int s = *start, e = *end;
    if (flipX) {
        // Mirrored about the vertical axis: a becomes 180 - a, and the sweep reverses.
        int ns = 1800 - e, ne = 1800 - s;
        s = ns;
        e = ne;
    }
    if (flipY) {
        int ns = -e, ne = -s;
        s = ns;
        e = ne;
    }
    *start = static_cast<std::int16_t>(Wrap3600(s));
    *end = static_cast<std::int16_t>(Wrap3600(e));
}

IntRect ArcObjComputeBounds(const MapObject* arc) {
    IntRect r = arc->u.arc.rect;
    RectNormalize(&r);
    const double cx = (static_cast<double>(r.x1) + r.x2) / 2, cy = (static_cast<double>(r.y1) + r.y2) / 2;
    const double ax = (static_cast<double>(r.x2) - r.x1) / 2, ay = (static_cast<double>(r.y2) - r.y1) / 2;
    const int s = Wrap3600(arc->u.arc.start), e = Wrap3600(arc->u.arc.end);
    int sweep = e - s;
    if (sweep <= 0) sweep += 3600;
    IntRect out;
    RectSetEmpty(&out);
    auto add = [&](int tenths) {
        const double t = tenths * M_PI / 1800.0;
        IntPoint p{ClampToCoord(cx + ax * std::cos(t)), ClampToCoord(cy + ay * std::sin(t))};
        RectExtendByPoint(&out, &p);
    };
    add(s);
    add(e);
    // Quadrant by quadrant: each axis extreme inside the sweep.
    for (int q = 0; q < 3600; q += 900) {
        int offset = q - s;
        if (offset < 0) offset += 3600;
        if (offset <= sweep) add(q);
    }
    return out;
}
