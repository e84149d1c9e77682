/*
 * Builds a projection record from a type, an ellipsoid number and a parameter list, and wraps one
 * PROJ operation, so that a test can send the same point through both and compare the results. The
 * geographic side is in degrees for both.
 */
#pragma once
// Shared helpers of the projection tests: records built from a type and
// parameters, and PROJ as the independent oracle.
#include <proj.h>

#include <cstring>
#include <initializer_list>

#include "coordsys/coordsys.h"
#include "geometry/rect.h"

// Parameters not listed keep the value CSysParamsClear gives them. The list must not be longer
// than the params array, since nothing checks the index.
inline CoordSysRec ProjTestRec(std::int16_t type, int ellipsoid, std::initializer_list<double> params,
                               std::int16_t units = 7) {
    ProjParams p;
    CSysParamsClear(&p);
    p.datum.ellipsoid = static_cast<std::uint8_t>(ellipsoid);
    p.units = units;
    int i = 0;
    for (double v : params) p.params[i++] = v;
    CoordSysRec rec;
    CSysInit(&rec, type, &p);
    return rec;
}

inline DPoint ProjFwd(const CoordSysRec& rec, double lon, double lat) {
    DPoint p = {lon, lat};
    rec.forward(&p, &p, &rec, 1);
    return p;
}

inline DPoint ProjInv(const CoordSysRec& rec, double x, double y) {
    DPoint p = {x, y};
    rec.inverse(&p, &p, &rec, 1);
    return p;
}

// One PROJ operation from a proj-string; degrees in and out.
class ProjOracle {
  public:
    explicit ProjOracle(const char* def) : pj_(proj_create(PJ_DEFAULT_CTX, def)) {}
    ~ProjOracle() {
        if (pj_) proj_destroy(pj_);
    }
    // The class owns the handle; a copy would make two destructors destroy the same one.
    ProjOracle(const ProjOracle&) = delete;
    ProjOracle& operator=(const ProjOracle&) = delete;
    bool ok() const { return pj_ != nullptr; }
    DPoint Fwd(double lon, double lat) const {
        // PROJ wants radians here, so degrees are converted on the way in and, in Inv, on the way
        // out.
        PJ_COORD r = proj_trans(pj_, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
        return DPoint{r.xy.x, r.xy.y};
    }
    DPoint Inv(double x, double y) const {
        PJ_COORD r = proj_trans(pj_, PJ_INV, proj_coord(x, y, 0, 0));
        return DPoint{proj_todeg(r.lp.lam), proj_todeg(r.lp.phi)};
    }

  private:
    PJ* pj_;
};
