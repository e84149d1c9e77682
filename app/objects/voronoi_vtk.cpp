// The Voronoi diagram from VTK's vtkVoronoi2D. The filter gives one convex
// tile per point, bounded by the points' padded bounding box; the caller
// wants the diagram's edges inside a box of its own. Four guard points far
// outside that box make the tiles of the real points reach past it, and the
// edges of those tiles come back as two-point segments.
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

bool VoronoiDiagramEdges(const std::vector<double>& xy, const double box[4],
                         std::vector<std::array<double, 4>>* segments) {
    segments->clear();
    vtkIdType n = static_cast<vtkIdType>(xy.size() / 2);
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
    vtkPolyData* out = voronoi->GetOutput();
    if (!out || !out->GetPolys()) return false;
    vtkDataArray* ids = out->GetCellData() ? out->GetCellData()->GetScalars() : nullptr;
    vtkPoints* pts = out->GetPoints();
    if (!pts) return false;
    vtkNew<vtkIdList> cell;
    vtkIdType cells = out->GetNumberOfCells();
    for (vtkIdType c = 0; c < cells; ++c) {
        // The tiles of the guard points are not the caller's.
        if (ids && ids->GetTuple1(c) >= n) continue;
        out->GetCellPoints(c, cell);
        vtkIdType k = cell->GetNumberOfIds();
        for (vtkIdType i = 0; i < k; ++i) {
            double a[3], b[3];
            pts->GetPoint(cell->GetId(i), a);
            pts->GetPoint(cell->GetId((i + 1) % k), b);
            if (a[0] == b[0] && a[1] == b[1]) continue;
            segments->push_back({a[0], a[1], b[0], b[1]});
        }
    }
    return !segments->empty();
}
