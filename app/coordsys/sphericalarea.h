#pragma once
// Areas on the sphere: the one computation that the program's measures and
// the GML library's geometry share.
#include <cstdint>

#include "geometry/rect.h"

// The area of a ring on the sphere of radius 6,370,997 metres, fed its
// nodes as longitude/latitude (degrees) one at a time: the spherical
// triangles (centre, previous node, node) by L'Huilier's theorem, each
// signed by its turn about the centre.
class SphericalRingSum {
  public:
    explicit SphericalRingSum(const DPoint& centre);
    void Add(const DPoint& lonLat);
    // The absolute area in square metres.
    double SquareMetres() const;

  private:
    DPoint ref_{};
    DPoint prev_{};
    double prevC_ = 0.0;
    double sum_ = 0.0;
    std::int32_t count_ = 0;
};
