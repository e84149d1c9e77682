/*
 * Fits an affine map to control points by least squares, derives its inverse, and measures how far
 * each point lands from its target. The fit fills both halves of the record, and the residual step
 * reads just the forward half, so it has to run after a successful fit. Both steps pass source
 * points through the same clamp and write the result back into the caller's array, even when the
 * fit then fails.
 */
#include "coordsys/affine.h"

#include <algorithm>
#include <cmath>

#include "coordsys/coordsys.h"
#include "core/utils.h"
#include "geometry/rect.h"

namespace {

void ClampSource(ControlPoint* p) {
    DPoint d{p->x, p->y};
    ClampCoordPoint(&d);
    p->x = d.x;
    p->y = d.y;
}

}  // namespace

Flag16 AffineFromControlPoints(ControlPoint* points, int count, AffineRec* affine) {
    if (!points || !affine || count < 3) return 0;
    double mx = 0, my = 0;
    for (int i = 0; i < count; ++i) {
        ClampSource(&points[i]);
        mx += points[i].x;
        my += points[i].y;
    }
    const double n = count;
    mx /= n;
    my /= n;
    // The fit solves the differences between target and source, so that an
    // identity mapping comes out exact.
    double sxx = 0, syy = 0, sxy = 0, sXx = 0, sXy = 0, sYx = 0, sYy = 0, sX = 0, sY = 0;
    for (int i = 0; i < count; ++i) {
        const double dx = points[i].x - mx, dy = points[i].y - my;
        const double DX = points[i].targetX - points[i].x, DY = points[i].targetY - points[i].y;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
        sXx += DX * dx;
        sXy += DX * dy;
        sYx += DY * dx;
        sYy += DY * dy;
        sX += DX;
        sY += DY;
    }
    if (syy == 0 || sxx == 0) return 0;
    // v and z are the determinant of the normal equations divided by syy and sxx. Points (0,0),
    // (1,1), (2,2) give sxx = syy = sxy = 2, so u = 1 and v = 0: a slanted line, which the test
    // for zero spreads above lets through.
    const double u = sxy / syy, v = sxx - u * sxy;
    if (v == 0) return 0;
    const double w = sxy / sxx, z = syy - w * sxy;
    if (z == 0) return 0;
    AffineRec fit{};
    double& A = fit.forward[0];
    double& B = fit.forward[1];
    double& C = fit.forward[2];
    double& D = fit.forward[3];
    double& E = fit.forward[4];
    double& F = fit.forward[5];
    D = (sYx - u * sYy) / v;
    B = (sXy - w * sXx) / z;
    // The 1 restores the source coordinate that was subtracted from the target in the sums.
    E = 1 - u * D + sYy / syy;
    A = 1 - B * w + sXx / sxx;
    // Makes the mean source point land exactly on the mean target.
    C = sX / n + mx - A * mx - B * my;
    F = sY / n + my - E * my - D * mx;
    if (!AffineInvert(&fit)) return 0;
    *affine = fit;
    return 1;
}

Flag16 AffineInvert(AffineRec* affine) {
    return affine ? AffineInvert(affine->forward, affine->inverse) : 0;
}

void AffineApplyToControlPoint(ControlPoint* point, const AffineRec* affine, ControlPointUnits toUnits) {
    if (!point || !affine) return;
    ClampSource(point);
    const double* f = affine->forward;
    // The limit of 1e9 keeps the rounded value within 32 bits however steep the fit is.
    auto coord = [](double v) { return RoundToInt(std::clamp(v, -1e9, 1e9)); };
    const std::int32_t x = coord(f[0] * point->x + f[1] * point->y + f[2]);
    const std::int32_t y = coord(f[3] * point->x + f[4] * point->y + f[5]);
    // Widened before subtracting, since 1.5e9 - (-1e9) would overflow 32 bits.
    double dx = static_cast<double>(point->targetX) - x, dy = static_cast<double>(point->targetY) - y;
    if (toUnits) {
        const IntPoint target{point->targetX, point->targetY}, fitted{x, y};
        DPoint a{}, b{};
        toUnits(&target, &a);
        toUnits(&fitted, &b);
        dx = a.x - b.x;
        dy = a.y - b.y;
    }
    point->residual = std::sqrt(dx * dx + dy * dy);
}
