#pragma once
// Helpers of the projection tests: records built from a type, an ellipsoid and
// parameters, one-point forward and inverse, and PROJ as the oracle.
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "coordsys/coordsys.h"
#include "coordsys/projection.h"
#include "geometry/rect.h"

// A record of `type` on `ellipsoid` (no datum shift) with the parameters in
// order, in projection units `units` (metres by default).
inline CoordSysRec ProjTestRec(std::int16_t type, int ellipsoid, std::initializer_list<double> params,
                               std::int16_t units = 7) {
    ProjParams p;
    CSysParamsClear(&p);
    DatumRecordClear(&p.datum);
    p.datum.ellipsoid = static_cast<std::uint8_t>(ellipsoid);
    p.units = units;
    int i = 0;
    for (double v : params) {
        if (i < 6) p.params[i] = v;
        ++i;
    }
    if (type == 1) p.axis = 2;
    CoordSysRec rec;
    CSysInit(&rec, type, &p);
    return rec;
}

inline DPoint ProjFwd(const CoordSysRec& rec, double lon, double lat) {
    DPoint p{lon, lat};
    rec.forward(&p, &p, &rec, 1);
    return p;
}

inline DPoint ProjInv(const CoordSysRec& rec, double x, double y) {
    DPoint p{x, y};
    rec.inverse(&p, &p, &rec, 1);
    return p;
}

// A PROJ projection given as a "+proj=..." definition (offline).
class ProjOracle {
public:
    explicit ProjOracle(const char* definition) {
        ctx_ = proj_context_create();
        proj_context_set_enable_network(ctx_, 0);
        pj_ = proj_create(ctx_, definition);
    }
    ~ProjOracle() {
        if (pj_) proj_destroy(pj_);
        proj_context_destroy(ctx_);
    }
    ProjOracle(const ProjOracle&) = delete;
    ProjOracle& operator=(const ProjOracle&) = delete;

    bool ok() const { return pj_ != nullptr; }

    // Longitude/latitude in degrees to projected metres (or the definition's units).
    DPoint Fwd(double lon, double lat) const {
        PJ_COORD c = proj_coord(proj_torad(lon), proj_torad(lat), 0, 0);
        PJ_COORD r = proj_trans(pj_, PJ_FWD, c);
        return DPoint{r.xy.x, r.xy.y};
    }
    DPoint Inv(double x, double y) const {
        PJ_COORD c = proj_coord(x, y, 0, 0);
        PJ_COORD r = proj_trans(pj_, PJ_INV, c);
        return DPoint{proj_todeg(r.lp.lam), proj_todeg(r.lp.phi)};
    }

private:
    PJ_CONTEXT* ctx_ = nullptr;
    PJ* pj_ = nullptr;
};
