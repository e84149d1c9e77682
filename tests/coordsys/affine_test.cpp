// Control-point fits against numpy's least squares (the cases are written by
// tests/geometry/kernel_cases.py): the forward and inverse halves, residuals,
// and the fits that cannot be made.
#include "coordsys/affine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "geometry/rect.h"

namespace {

#include "tests/coordsys/affine_cases.inc"

TEST(Affine, FitsAgreeWithNumpyLeastSquares) {
    for (const AffineCase& c : kAffineCases) {
        std::vector<ControlPoint> points;
        for (const auto& p : c.points)
            points.push_back(ControlPoint{-1, p[0], p[1], static_cast<std::int32_t>(p[2]),
                                          static_cast<std::int32_t>(p[3])});
        AffineRec fit{};
        fit.forward[0] = 42;  // a failed fit leaves the record alone
        Flag16 ok = AffineFromControlPoints(points.data(), static_cast<int>(points.size()), &fit);
        ASSERT_EQ(ok, c.ok) << points.size() << " points";
        if (!ok) {
            EXPECT_EQ(fit.forward[0], 42);
            continue;
        }
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(fit.forward[i], c.forward[i], 1e-7 * std::max(1.0, std::fabs(c.forward[i]))) << i;
        // The inverse takes targets back to sources.
        const double* f = fit.forward;
        const double* v = fit.inverse;
        const double X = f[0] * 3 + f[1] * 7 + f[2], Y = f[3] * 3 + f[4] * 7 + f[5];
        EXPECT_NEAR(v[0] * X + v[1] * Y + v[2], 3, 1e-6);
        EXPECT_NEAR(v[3] * X + v[4] * Y + v[5], 7, 1e-6);
        for (ControlPoint& p : points) {
            AffineApplyToControlPoint(&p, &fit);
            EXPECT_GE(p.residual, 0);
            EXPECT_LT(p.residual, 20);
        }
    }
    // Points that land on themselves: the identity, and nothing left over.
    ControlPoint same[3] = {{0, 0, 0, 0, 0}, {0, 10, 0, 10, 0}, {0, 0, 10, 0, 10}};
    AffineRec id{};
    ASSERT_TRUE(AffineFromControlPoints(same, 3, &id));
    EXPECT_DOUBLE_EQ(id.forward[0], 1);
    EXPECT_DOUBLE_EQ(id.forward[4], 1);
    EXPECT_DOUBLE_EQ(id.forward[1], 0);
    for (ControlPoint& p : same) {
        AffineApplyToControlPoint(&p, &id);
        EXPECT_EQ(p.residual, 0);
    }
    AffineRec singular{};
    EXPECT_FALSE(AffineInvert(&singular));
}

// A tablet of 1000 counts an inch across and 2000 down: a residual in paper
// units turns both points into inches before it measures, so a miss of 500
// counts down is a quarter inch, and across half an inch.
void TabletInches(const IntPoint* p, DPoint* out) {
    out->x = p->x / 1000.0;
    out->y = p->y / 2000.0;
}

TEST(Affine, ResidualsInPaperUnitsTakeEachAxisAtItsOwnScale) {
    AffineRec id{};
    id.forward[0] = id.forward[4] = id.inverse[0] = id.inverse[4] = 1;
    const struct {
        std::int32_t targetX, targetY;
        double plain, units;
    } cases[] = {{0, 500, 500, 0.25}, {500, 0, 500, 0.5}, {300, 400, 500, std::hypot(0.3, 0.2)}};
    for (const auto& c : cases) {
        ControlPoint p{-1, 0, 0, c.targetX, c.targetY};
        AffineApplyToControlPoint(&p, &id);
        EXPECT_DOUBLE_EQ(p.residual, c.plain);
        AffineApplyToControlPoint(&p, &id, TabletInches);
        EXPECT_DOUBLE_EQ(p.residual, c.units);
    }
}

}  // namespace
