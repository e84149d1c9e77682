// Inverse distance weighting: the value of a cell is the mean of the point
// values within the search radius (cells; 0 takes every point), each weighed
// by one over its distance raised to the exponent; a point on the cell gives
// its value. A cell with no point in reach is left without a value.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/grid/interp_dialog.h"
#include "platform/grid/ovinterp.h"

namespace {

// Fills a grid row by row with distance-weighted means of scattered points. Prepare must succeed
// first: it copies the points, sorts them into buckets when there is a radius, and keeps the point
// source as the place to write cells. Each Step then runs Estimate over one row, and Finish drops
// the points and the source, after which Step returns 0. Release destroys the object, so it must
// be the last call.
class IdwInterpolator final : public InterpolatorPlugin {
  public:
    void GetName(char* text, int size) override {
        if (text && size > 0) std::snprintf(text, static_cast<std::size_t>(size), "IDW");
    }

    int EditSettings(void* parent, NamedParamListBase* params, GridDialogSettingsBase* settings) override {
        const std::vector<InterpField> fields = {
            {"CELL SIZE", "Cell size", 1, 0, 1e12, 4},
            {"SEARCH RADIUS", "Search radius", 0, 0, 1e12, 4},
            {"BORDER", "Border", 0, 0, 1e12, 4},
            {"Exponent", "Exponent", 2, 0.1, 10, 2},
        };
        return InterpSettingsDialog(parent, "Inverse distance weighting", params, settings, fields);
    }

    int Prepare(NamedParamListBase* params, GridPointSourceBase* points) override {
        if (!params || !points) return 0;
        columns_ = static_cast<std::int32_t>(InterpParam(params, "Grid Width", 0));
        rows_ = static_cast<std::int32_t>(InterpParam(params, "Grid Height", 0));
        exponent_ = InterpParam(params, "Exponent", 2);
        radius_ = InterpParam(params, "Search Radius", 0);
        // The negated comparisons also turn away NaN, which a plain "<= 0" test would let through.
        if (columns_ <= 0 || rows_ <= 0 || !(exponent_ > 0) || !(radius_ >= 0)) return 0;
        points_.clear();
        const int n = points->Count();
        if (n <= 0) return 0;
        for (int i = 0; i < n; ++i) {
            GridPoint p{};
            // Points the source fails to give are skipped; Prepare fails only if none remain.
            if (points->GetPoint(i, &p)) points_.push_back(p);
        }
        if (points_.empty()) return 0;
        out_ = points;
        row_ = 0;
        // With a radius, the points go into buckets of that size.
        bucket_ = radius_ > 0 ? std::max(1.0, radius_) : 0;
        // Buckets are at least one cell wide, so a radius of 0.5 does not multiply them. With 100
        // columns and a radius of 30, 100 / 30 gives 3, plus 1 makes 4 bucket columns.
        if (bucket_ > 0) {
            bucketColumns_ = static_cast<std::int32_t>(columns_ / bucket_) + 1;
            bucketRows_ = static_cast<std::int32_t>(rows_ / bucket_) + 1;
            buckets_.assign(static_cast<std::size_t>(bucketColumns_) * bucketRows_, {});
            for (std::size_t i = 0; i < points_.size(); ++i) {
                // Points outside the grid are clamped into the edge buckets, where cells near that
                // edge still find them.
                const std::int32_t bc =
                    std::clamp(static_cast<std::int32_t>(points_[i].column / bucket_), 0, bucketColumns_ - 1);
                const std::int32_t br =
                    std::clamp(static_cast<std::int32_t>(points_[i].row / bucket_), 0, bucketRows_ - 1);
                buckets_[static_cast<std::size_t>(br) * bucketColumns_ + bc].push_back(static_cast<int>(i));
            }
        }
        return 1;
    }

    std::int32_t StepCount() override { return rows_; }

    int Step(int* done) override {
        // Stepping past the last row is harmless: it reports done and still succeeds while a
        // source is held.
        if (!out_ || row_ >= rows_) {
            if (done) *done = 1;
            return out_ != nullptr;
        }
        for (std::int32_t c = 0; c < columns_; ++c) {
            double value = 0;
            // A cell with no estimate is not written at all. A failed write ends the step before
            // the row advances.
            if (Estimate(c, row_, &value) && !out_->WriteCell(c, row_, value)) return 0;
        }
        ++row_;
        if (done) *done = row_ >= rows_ ? 1 : 0;
        return 1;
    }

    void Finish() override {
        points_.clear();
        buckets_.clear();
        out_ = nullptr;
    }

    void Release() override { delete this; }

  private:
    // Returns false when no point is in reach. With exponent 2, a value of 10 at distance 1 and 20
    // at distance 2 weigh 1 and 0.25, giving 15 / 1.25 = 12.
    bool Estimate(std::int32_t c, std::int32_t r, double* value) const {
        double sum = 0, weights = 0;
        bool any = false;
        // Returns true only for a point exactly on the cell, which ends the search and avoids
        // dividing by zero.
        auto take = [&](const GridPoint& p) {
            const double dx = p.column - c, dy = p.row - r;
            const double d2 = dx * dx + dy * dy;
            if (radius_ > 0 && d2 > radius_ * radius_) return false;
            if (d2 == 0) {
                *value = p.value;
                return true;
            }
            // The distance is still squared here, so halving the exponent saves a square root.
            const double w = 1.0 / std::pow(d2, exponent_ / 2);
            sum += w * p.value;
            weights += w;
            any = true;
            return false;
        };
        if (bucket_ > 0) {
            // A bucket is no narrower than the radius, so the cell's own bucket and its eight
            // neighbours hold every point in reach.
            const std::int32_t bc = static_cast<std::int32_t>(c / bucket_),
                               br = static_cast<std::int32_t>(r / bucket_);
            for (std::int32_t y = std::max(0, br - 1); y <= std::min(bucketRows_ - 1, br + 1); ++y)
                for (std::int32_t x = std::max(0, bc - 1); x <= std::min(bucketColumns_ - 1, bc + 1); ++x)
                    for (int i : buckets_[static_cast<std::size_t>(y) * bucketColumns_ + x])
                        if (take(points_[i])) return true;
        } else {
            for (const GridPoint& p : points_)
                if (take(p)) return true;
        }
        // Weights can underflow to zero at great distances, so the sum is checked before dividing.
        if (!any || !(weights > 0)) return false;
        *value = sum / weights;
        return true;
    }

    std::vector<GridPoint> points_;
    std::vector<std::vector<int>> buckets_;
    // Borrowed from the caller of Prepare, so it must stay alive until Finish; null means there is
    // nothing to step.
    GridPointSourceBase* out_ = nullptr;
    std::int32_t columns_ = 0, rows_ = 0, row_ = 0;
    std::int32_t bucketColumns_ = 0, bucketRows_ = 0;
    double exponent_ = 2, radius_ = 0, bucket_ = 0;
};

}  // namespace

// The caller owns the object and gives it back through Release, which matches this new with its
// delete.
extern "C" __attribute__((visibility("default"))) InterpolatorPlugin* CreateInterpolator() {
    return new IdwInterpolator();
}
