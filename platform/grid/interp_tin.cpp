// Triangulation: the points are joined into a Delaunay triangulation, and a
// cell inside a triangle takes the value of the plane through its corners.
// Cells outside the points' hull are left without a value.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/grid/interp_dialog.h"
#include "platform/grid/ovinterp.h"

namespace {

// Builds a surface over scattered points and writes it to a grid one row at a time. Prepare reads
// the grid size and the points, in cell units, and has Triangulate join them, with Circumcircle
// deciding which triangles each new point breaks up. Each Step then scans the triangles for one
// row and writes the cells they cover. The triangles hold indices into points_, so the two lists
// must stay in step until Finish clears them. The order is Prepare, Step until done, then Finish.
struct TinPoint {
    double x, y, value;
};

struct Triangle {
    int a, b, c;
    double cx, cy, r2;  // circumcircle
    bool dead = false;
};

// Fills in the circle through the three corners and returns false when they lie nearly on one
// line, as d is four times the signed area and is divided by. For (0,0), (2,0), (0,2), d is 8, the
// centre (1,1) and r2 2. The radius stays squared, so the test in Triangulate needs no root.
bool Circumcircle(const std::vector<TinPoint>& p, Triangle* t) {
    const TinPoint &A = p[t->a], &B = p[t->b], &C = p[t->c];
    const double d = 2 * (A.x * (B.y - C.y) + B.x * (C.y - A.y) + C.x * (A.y - B.y));
    if (std::fabs(d) < 1e-12) return false;
    const double a2 = A.x * A.x + A.y * A.y, b2 = B.x * B.x + B.y * B.y, c2 = C.x * C.x + C.y * C.y;
    t->cx = (a2 * (B.y - C.y) + b2 * (C.y - A.y) + c2 * (A.y - B.y)) / d;
    t->cy = (a2 * (C.x - B.x) + b2 * (A.x - C.x) + c2 * (B.x - A.x)) / d;
    t->r2 = (A.x - t->cx) * (A.x - t->cx) + (A.y - t->cy) * (A.y - t->cy);
    return true;
}

// Bowyer-Watson over the points, inside a triangle that holds them all.
std::vector<Triangle> Triangulate(std::vector<TinPoint>& p) {
    const int n = static_cast<int>(p.size());
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const TinPoint& q : p)
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    // The helper corners lie far outside the points, and the floor of 1.0 keeps the helper
    // triangle from shrinking to nothing. Points spanning 0 to 10 both ways give span 200 and the
    // corners (-195,-195), (205,-195) and (5,205).
    const double span = std::max({x1 - x0, y1 - y0, 1.0}) * 20;
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    p.push_back({mx - span, my - span, 0});
    p.push_back({mx + span, my - span, 0});
    p.push_back({mx, my + span, 0});
    std::vector<Triangle> tris;
    Triangle super{n, n + 1, n + 2, 0, 0, 0};
    Circumcircle(p, &super);
    tris.push_back(super);
    for (int i = 0; i < n; ++i) {
        const TinPoint& q = p[i];
        std::vector<std::pair<int, int>> edges;
        for (Triangle& t : tris) {
            if (t.dead) continue;
            const double dx = q.x - t.cx, dy = q.y - t.cy;
            // A point exactly on a circle counts as inside. Grid points often do this, such as the
            // four corners of one cell.
            if (dx * dx + dy * dy <= t.r2) {
                t.dead = true;
                edges.push_back({t.a, t.b});
                edges.push_back({t.b, t.c});
                edges.push_back({t.c, t.a});
            }
        }
        // The hole's boundary: the edges that only one removed triangle had.
        for (std::size_t e = 0; e < edges.size(); ++e) {
            // Edges are compared in both directions, since neighbouring triangles may name the
            // same edge either way round. An edge found twice lies inside the hole and must not
            // get a new triangle.
            bool shared = false;
            for (std::size_t f = 0; f < edges.size(); ++f)
                if (e != f && ((edges[e].first == edges[f].second && edges[e].second == edges[f].first) ||
                               (edges[e].first == edges[f].first && edges[e].second == edges[f].second)))
                    shared = true;
            if (shared) continue;
            Triangle t{edges[e].first, edges[e].second, i, 0, 0, 0};
            // A boundary edge in line with the new point would give a flat triangle without a
            // circle, so it is left out.
            if (Circumcircle(p, &t)) tris.push_back(t);
        }
        tris.erase(std::remove_if(tris.begin(), tris.end(), [](const Triangle& t) { return t.dead; }),
                   tris.end());
    }
    tris.erase(std::remove_if(tris.begin(), tris.end(),
                              [n](const Triangle& t) { return t.a >= n || t.b >= n || t.c >= n; }),
               tris.end());
    // The helper points go once no triangle names them, so the caller's list has its old length
    // and indices again.
    p.resize(static_cast<std::size_t>(n));
    return tris;
}

class TinInterpolator final : public InterpolatorPlugin {
  public:
    void GetName(char* text, int size) override {
        if (text && size > 0) std::snprintf(text, static_cast<std::size_t>(size), "TIN");
    }

    int EditSettings(void* parent, NamedParamListBase* params, GridDialogSettingsBase* settings) override {
        const std::vector<InterpField> fields = {
            {"CELL SIZE", "Cell size", 1, 0, 1e12, 4},
            {"BORDER", "Border", 0, 0, 1e12, 4},
        };
        return InterpSettingsDialog(parent, "Triangulation", params, settings, fields);
    }

    int Prepare(NamedParamListBase* params, GridPointSourceBase* points) override {
        if (!params || !points) return 0;
        columns_ = static_cast<std::int32_t>(InterpParam(params, "Grid Width", 0));
        rows_ = static_cast<std::int32_t>(InterpParam(params, "Grid Height", 0));
        if (columns_ <= 0 || rows_ <= 0) return 0;
        points_.clear();
        for (int i = 0, n = points->Count(); i < n; ++i) {
            GridPoint p{};
            // Columns become x and rows y, so the triangles share the units of the cells that Step
            // writes. A point that cannot be read is skipped.
            if (points->GetPoint(i, &p)) points_.push_back({double(p.column), double(p.row), p.value});
        }
        // Three points not on one line make the least triangulation.
        if (points_.size() < 3) return 0;
        triangles_ = Triangulate(points_);
        // The count above cannot tell points on one line. Their triangles all fail in
        // Circumcircle, so the list comes back empty here.
        if (triangles_.empty()) return 0;
        // Only the pointer is kept, so the source must live until Finish.
        out_ = points;
        row_ = 0;
        return 1;
    }

    std::int32_t StepCount() override { return rows_; }

    int Step(int* done) override {
        // Past the last row this reports done and success; without a Prepare, or after Finish, it
        // reports done and failure.
        if (!out_ || row_ >= rows_) {
            if (done) *done = 1;
            return out_ != nullptr;
        }
        const double y = row_;
        for (const Triangle& t : triangles_) {
            const TinPoint &A = points_[t.a], &B = points_[t.b], &C = points_[t.c];
            if (y < std::min({A.y, B.y, C.y}) || y > std::max({A.y, B.y, C.y})) continue;
            const double det = (B.y - C.y) * (A.x - C.x) + (C.x - B.x) * (A.y - C.y);
            if (std::fabs(det) < 1e-12) continue;
            const std::int32_t c0 =
                std::max(0, static_cast<std::int32_t>(std::ceil(std::min({A.x, B.x, C.x}))));
            const std::int32_t c1 =
                std::min(columns_ - 1, static_cast<std::int32_t>(std::floor(std::max({A.x, B.x, C.x}))));
            for (std::int32_t c = c0; c <= c1; ++c) {
                // l1, l2 and l3 are the corners' weights and sum to 1. With corners (0,0), (4,0),
                // (0,4) valued 10, 30, 50, cell (1,1) has det 16 and weights 0.5, 0.25, 0.25,
                // which gives 25.
                const double l1 = ((B.y - C.y) * (c - C.x) + (C.x - B.x) * (y - C.y)) / det;
                const double l2 = ((C.y - A.y) * (c - C.x) + (A.x - C.x) * (y - C.y)) / det;
                const double l3 = 1 - l1 - l2;
                constexpr double kEdge = -1e-9;
                // The small tolerance keeps rounding from leaving gaps along shared edges. A cell
                // on such an edge may be written twice, but both planes agree there.
                if (l1 < kEdge || l2 < kEdge || l3 < kEdge) continue;
                if (!out_->WriteCell(c, row_, l1 * A.value + l2 * B.value + l3 * C.value)) return 0;
            }
        }
        ++row_;
        if (done) *done = row_ >= rows_ ? 1 : 0;
        return 1;
    }

    void Finish() override {
        points_.clear();
        triangles_.clear();
        out_ = nullptr;
    }

    void Release() override { delete this; }

  private:
    std::vector<TinPoint> points_;
    std::vector<Triangle> triangles_;
    GridPointSourceBase* out_ = nullptr;
    std::int32_t columns_ = 0, rows_ = 0, row_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) InterpolatorPlugin* CreateInterpolator() {
    return new TinInterpolator();
}
