#pragma once
// The Voronoi diagram of a point set as line segments (the one place that
// calls VTK).
#include <array>
#include <vector>

// points: x, y pairs (distinct). box: minimum x, maximum x, minimum y,
// maximum y; every Voronoi cell is complete inside it. Each segment is
// x1, y1, x2, y2. False when the diagram could not be made.
bool VoronoiDiagramEdges(const std::vector<double>& points, const double box[4],
                         std::vector<std::array<double, 4>>* segments);
