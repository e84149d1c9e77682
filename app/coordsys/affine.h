#pragma once
// Registering one plane onto another through control points: the least
// squares affine fit of three or more points, its inverse and the residual
// of each point. The digitizer's calibration and the registration of images
// and grids share it.
#include <cstdint>

#include "core/types.h"

// Target to source (the inverse) first, then source to target:
// x = a X + b Y + c, y = d X + e Y + f; X = A x + B y + C, Y = D x + E y + F.
struct AffineRec {
    double inverse[6];
    double forward[6];
};

// One control point: its residual (written by AffineApplyToControlPoint),
// its source point and the target it should land on.
struct ControlPoint {
    double residual;
    double x, y;
    std::int32_t targetX, targetY;
};

// 1 with both halves filled; 0 (the affine untouched) for fewer than three
// points or points that fix no plane (all on one line).
Flag16 AffineFromControlPoints(ControlPoint* points, int count, AffineRec* affine);
// The inverse half from the forward half; 0 when the forward one is singular.
Flag16 AffineInvert(AffineRec* affine);
struct DPoint;
struct IntPoint;
// Turns a target-plane point into the units a residual is shown in.
using ControlPointUnits = void (*)(const IntPoint* point, DPoint* out);

// The distance between the point's target and its source taken through the
// fit (rounded to integers in the coordinate range): as plain coordinates,
// or with `toUnits` between both points turned into its units (a tablet's
// counts into paper units, whose scale may differ along x and y).
void AffineApplyToControlPoint(ControlPoint* point, const AffineRec* affine,
                               ControlPointUnits toUnits = nullptr);
