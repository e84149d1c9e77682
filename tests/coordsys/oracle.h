#pragma once
// PROJ as an independent oracle for the coordinate tests (offline only).
#include <proj.h>

#include <cmath>
#include <string>

namespace csystest {

class GeoOracle {
  public:
    GeoOracle() {
        ctx_ = proj_context_create();
        proj_context_set_enable_network(ctx_, 0);
    }
    ~GeoOracle() {
        if (pj_) proj_destroy(pj_);
        proj_context_destroy(ctx_);
    }
    GeoOracle(const GeoOracle&) = delete;
    GeoOracle& operator=(const GeoOracle&) = delete;

    // A pipeline or CRS-to-CRS operation; longitude first, degrees.
    bool Pipeline(const std::string& text) {
        Reset();
        pj_ = proj_create(ctx_, text.c_str());
        return pj_ != nullptr;
    }
    bool CrsToCrs(const std::string& from, const std::string& to) {
        Reset();
        PJ* raw = proj_create_crs_to_crs(ctx_, from.c_str(), to.c_str(), nullptr);
        if (raw == nullptr) return false;
        pj_ = proj_normalize_for_visualization(ctx_, raw);
        proj_destroy(raw);
        return pj_ != nullptr;
    }
    // Forward transform of (x, y); false when PROJ reports an error.
    bool Trans(double x, double y, double* ox, double* oy) const {
        PJ_COORD c = proj_coord(x, y, 0, 0);
        PJ_COORD r = proj_trans(pj_, PJ_FWD, c);
        if (r.xy.x == HUGE_VAL) return false;
        *ox = r.xy.x;
        *oy = r.xy.y;
        return true;
    }
    PJ* Get() const { return pj_; }
    PJ_CONTEXT* Context() const { return ctx_; }

  private:
    void Reset() {
        if (pj_) proj_destroy(pj_);
        pj_ = nullptr;
    }
    PJ_CONTEXT* ctx_ = nullptr;
    PJ* pj_ = nullptr;
};

}  // namespace csystest
