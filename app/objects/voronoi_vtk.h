#pragma once
// The Voronoi diagram of a point set as line segments. VTK computes it, in a
// library of the program's own (OVVTK780) opened on the first diagram.
#include <array>
#include <cstddef>
#include <vector>

// points: x, y pairs (distinct). box: minimum x, maximum x, minimum y,
// maximum y; every Voronoi cell is complete inside it. Each segment is
// x1, y1, x2, y2. False when the diagram could not be made (a library that
// cannot be opened is reported).
bool VoronoiDiagramEdges(const std::vector<double>& points, const double box[4],
                         std::vector<std::array<double, 4>>* segments);

// The library's entry: calls add with each segment (x1, y1, x2, y2) of the
// diagram of `points` x, y pairs; 1 when the diagram was made.
using VoronoiAddSegment = void (*)(void* out, const double* segment);
extern "C" int OvVoronoiEdges(const double* xy, std::size_t points, const double* box, void* out,
                              VoronoiAddSegment add);
// The library's file, in the program's library folder.
inline constexpr const char* kVoronoiLibrary = "libOVVTK780.so";
