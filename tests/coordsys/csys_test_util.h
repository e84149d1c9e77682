#pragma once
// Parameter blocks the coordinate-system tests build again and again.
#include "coordsys/coordsys.h"

namespace csystest {

// An earth system on a datum, in the given units (7: metres).
inline ProjParams EarthParams(int datum, std::int16_t units = 7) {
    ProjParams p;
    CSysParamsClear(&p);
    DatumLookup(datum, &p.datum);
    p.units = units;
    return p;
}

// Transverse Mercator parameters of a UTM zone (north) on a datum (104: WGS 84).
inline ProjParams UtmParams(int zone, int datum = 104) {
    ProjParams p = EarthParams(datum);
    p.params[0] = 6 * zone - 183;
    p.params[2] = 0.9996;
    p.params[3] = 500000;
    return p;
}

// Longitude/latitude on WGS 84, in millionths of a degree.
inline CoordSysRec LonLatRec() {
    ProjParams p;
    CSysParamsDefault(&p);
    DatumLookup(104, &p.datum);
    CoordSysRec rec;
    CSysInitScaled(&rec, 1, &p, 1e6, 1e6, 0, 0);
    return rec;
}

}  // namespace csystest
