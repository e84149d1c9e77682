// The Voronoi diagram from VTK's vtkVoronoi2D. The filter gives one convex
// tile per point, bounded by the points' padded bounding box; the caller
// wants the diagram's edges inside a box of its own. Four guard points far
// outside that box make the tiles of the real points reach past it, and the
// edges of those tiles come back as two-point segments.
// This file is the library OVVTK780, which the program opens when a Voronoi
// diagram is first asked for, so that a run without one never loads VTK.
#include "objects/voronoi_vtk.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSMPTools.h>
#include <vtkVoronoi2D.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

bool DiagramEdges(const double* xy, vtkIdType n, const double box[4], void* out,
                  void (*add)(void* out, const double* segment)) {
    if (n < 3) return false;
    double cx = (box[0] + box[1]) / 2, cy = (box[2] + box[3]) / 2;
    double size = std::max({box[1] - box[0], box[3] - box[2], 1e-9});
    for (vtkIdType i = 0; i < n; ++i) {
        size = std::max(size, std::fabs(xy[2 * i] - cx) * 2);
        size = std::max(size, std::fabs(xy[2 * i + 1] - cy) * 2);
    }
    double far = size * 8;
    // The program runs on one thread; VTK's threaded loops run in it too.
    static const bool sequential = vtkSMPTools::SetBackend("Sequential");
    (void)sequential;
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    for (vtkIdType i = 0; i < n; ++i) points->InsertNextPoint(xy[2 * i], xy[2 * i + 1], 0);
    const double guards[4][2] = {{-far, -far}, {far, -far}, {far, far}, {-far, far}};
    for (const auto& g : guards) points->InsertNextPoint(cx + g[0], cy + g[1], 0);
    vtkNew<vtkPolyData> input;
    input->SetPoints(points);
    vtkNew<vtkVoronoi2D> voronoi;
    voronoi->SetInputData(input);
    voronoi->SetGenerateScalarsToPointIds();
    voronoi->Update();
    vtkPolyData* tiles = voronoi->GetOutput();
    if (!tiles || !tiles->GetPolys()) return false;
    vtkDataArray* ids = tiles->GetCellData() ? tiles->GetCellData()->GetScalars() : nullptr;
    vtkPoints* pts = tiles->GetPoints();
    if (!pts) return false;
    vtkNew<vtkIdList> cell;
    vtkIdType cells = tiles->GetNumberOfCells();
    std::size_t added = 0;
    for (vtkIdType c = 0; c < cells; ++c) {
        // The tiles of the guard points are not the caller's.
        if (ids && ids->GetTuple1(c) >= n) continue;
        tiles->GetCellPoints(c, cell);
        vtkIdType k = cell->GetNumberOfIds();
        for (vtkIdType i = 0; i < k; ++i) {
            double a[3], b[3];
            pts->GetPoint(cell->GetId(i), a);
            pts->GetPoint(cell->GetId((i + 1) % k), b);
            if (a[0] == b[0] && a[1] == b[1]) continue;
            const double segment[4] = {a[0], a[1], b[0], b[1]};
            add(out, segment);
            ++added;
        }
    }
    return added > 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int OvVoronoiEdges(const double* xy, std::size_t points,
                                                                     const double* box, void* out,
                                                                     VoronoiAddSegment add) {
    // Nothing thrown leaves the library.
    try {
        return DiagramEdges(xy, static_cast<vtkIdType>(points), box, out, add) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
