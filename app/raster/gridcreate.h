#pragma once
// Create Grid: a grid interpolated from the points of a table by a plug-in,
// written by the grid engine and opened as a grid table. The points, the
// output grid and the interpolation run are parts of their own, which the
// grid themes use too.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/types.h"
#include "geometry/rect.h"
#include "platform/grid/ovgrid.h"
#include "platform/grid/ovinterp.h"
#include "raster/rasterbind.h"

struct TableRec;
struct ValueCell;
struct ProgressTask;

// The rest of the statement after "create" with "grid" current.
Flag16 CreateGridStatement();

// An interpolator plug-in of the program's library folder, found by name
// without regard to case (its library stays loaded); null when none is.
// The caller releases it with InterpolatorRelease.
InterpolatorPlugin* InterpolatorFind(const char* name);
// Releases the plug-in and clears the pointer.
void InterpolatorRelease(InterpolatorPlugin** plugin);

// 1000 equal bins over a value range, for percentiles of the written cells
// without keeping the cells.
struct ValueHistogram {
    double minimum = 0, maximum = 0;
    std::vector<std::uint64_t> bins;
    std::uint64_t total = 0;
    void Reset(double lo, double hi);
    void Add(double value);
    // The value below which `percent` of the values lie, and the share of a value.
    double Percentile(double percent) const;
    double PercentOf(double value) const;
};

// The mapping between a grid's coordinates and its cell space: cell (c, r)
// covers the c-th column from the west edge and the r-th row from the north
// edge; whole parts of cell-space positions are cell numbers.
struct GridCellXform {
    double west = 0, north = 0;
    double cellWidth = 1, cellHeight = 1;
    int toGrid = 0;  // 1: cell space to the grid's system, 0: the other way
    void Apply(double x, double y, double* outX, double* outY) const;
};
// The cell space of `rows` x `columns` cells over the world rectangle of the
// grid's system; direction 1 gives cell space to the grid's system, 0 the
// other way. 0 for an empty rectangle or no cells.
Flag16 GridCellSpace(const CoordSysRec* grid, const DRect* world, std::int32_t rows, std::int32_t columns,
                     GridCellXform* out, int direction);

// The grid being made: its geometry, the open output grid, the clip and the
// histogram of the values written.
class GridWriterObject {
  public:
    GridWriterObject();  // no grid open, no clip
    ~GridWriterObject();
    GridWriterObject(const GridWriterObject&) = delete;
    GridWriterObject& operator=(const GridWriterObject&) = delete;

    void Release();
    // Closes an open output grid; 0 when the engine could not finish it.
    Flag16 CloseOutput();
    void SetRange(double minimum, double maximum);

    // The grid's west and north edges from the source rectangle (in the
    // source system, taken into the grid's), a margin (grid units) further
    // out, its cells and their size.
    Flag16 GridWriterRasterize(const CoordSysRec* source, const CoordSysRec* grid, const DRect* rect,
                               std::int32_t rows, std::int32_t columns, double cellSize, double margin = 0);
    // Cells outside the object (a value of an area) are left without a
    // value; several calls keep a cell inside any of them. 0 when the value
    // holds no area.
    Flag16 GridWriterSetClip(const ValueCell* object);
    // Creates the output grid; 0 on any failure, with no grid left open.
    Flag16 GridWriterCreate(const char* path, const char* handler, double minimum, double maximum,
                            const OvInflectionBlock* inflections);
    // The value clamped into the range; a cell outside the clip is skipped (1).
    int WriteCell(std::int32_t column, std::int32_t row, double value);
    // Inflections given as percentages of the written cells become values,
    // rounded to the step, and go into the open grid.
    Flag16 GridWriterScaleValues(OvInflectionBlock* inflections, double step);

    // How the grid was made, into the metadata of the new grid's table (found
    // by the alias of its file); 0 at the first key that cannot be written.
    Flag16 GridWriterWriteParams(const std::vector<std::pair<std::string, double>>& params, const char* name,
                                 const char* version) const;
    Flag16 GridWriterWriteMetadata(TableRec* source, MemHandle expr, const double* ignore,
                                   const char* gridType) const;
    Flag16 GridWriterWriteClipTable(TableRec* clip) const;
    Flag16 GridWriterSetCoordSys(const CoordSysRec* cs) const;
    Flag16 GridWriterWriteInflections(std::int32_t spread, double step) const;

    // From source coordinates to cell space.
    void SourceToCells(double x, double y, double* column, double* row) const;
    bool Rasterized() const { return rows_ > 0 && columns_ > 0; }
    std::int32_t Rows() const { return rows_; }
    std::int32_t Columns() const { return columns_; }
    const CoordSysRec& GridCoordSys() const { return grid_; }
    const DRect& Rect() const { return rect_; }  // west, south, east, north
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    GridEngineRecord* Engine() const { return engine_.record; }

  private:
    struct ClipArea {
        MemHandle region;
        CoordTransform fromGrid;
    };
    bool Inside(std::int32_t column, std::int32_t row) const;
    TableRec* GridTable() const;
    Flag16 WriteKeys(const std::vector<std::pair<std::string, std::string>>& keys) const;

    char path_[kPathSize] = {};
    std::uint32_t grid_handle_ = 0;
    GridEngineTable engine_{};
    CoordTransform sourceToGrid_{};
    bool sameSystem_ = true;
    GridCellXform gridToCells_{}, cellsToGrid_{};
    CoordSysRec source_{}, grid_{};
    DRect rect_{};
    std::int32_t rows_ = 0, columns_ = 0;
    double minimum_ = 0, maximum_ = 0;
    ValueHistogram histogram_;
    std::vector<ClipArea> clip_;
};

// The points handed to a plug-in: each row's object centroid with the value
// of an expression, aggregated into cells.
class GridPointSource final : public GridPointSourceBase {
  public:
    void Release() override;
    int Count() override;
    int GetPoint(int index, GridPoint* point) override;
    int WriteCell(std::int32_t column, std::int32_t row, double value) override;

    // Reads the rows (once) and aggregates their points by the method:
    // 0 mean, 1 count, 2 least, 3 greatest, any other the sum. Cells are
    // those of the writer; without one, the centroids' own positions. 0 when
    // the table cannot be read or gives no point.
    Flag16 GridPointsLoad(int method);
    // The rows' centroids and values, read once; 0 when the table cannot be read.
    Flag16 GridPointsRead();
    // The box of the centroids read, in the table's system; false for none.
    bool Bounds(DRect* box) const;

    TableRec* table = nullptr;
    MemHandle expr = nullptr;  // the compiled value expression, the caller's
    GridWriterObject* writer = nullptr;
    bool ignore = false;
    double ignored = 0;
    std::vector<GridPoint> points;
    double minimum = 0, maximum = 0;  // of the aggregated values

  private:
    struct Centroid {
        DPoint at;
        IntPoint internal;
        double value;
    };
    std::vector<Centroid> read_;
    bool wasRead_ = false;
};
// A source with no points yet, without a writer (cells are the centroids'
// positions) and with one. `ignore` null: every value counts.
void GridPointSourceInit(GridPointSource* source, TableRec* table, MemHandle expr, const double* ignore);
void GridPointSourceInitEx(GridPointSource* source, TableRec* table, MemHandle expr, GridWriterObject* writer,
                           const double* ignore);

// The union of every object of the table, as an object value in the table's
// system; 0 when the table gives none.
Flag16 GridClipUnion(TableRec* table, ValueCell* value);

// The interpolation under a progress dialog: 1 when it ran to its end, 0 when
// it was cancelled or the plug-in could not prepare or failed a step.
Flag16 GridCreateRun(NamedParamListBase* params, GridPointSource* points, InterpolatorPlugin* plugin);
// The step of that run: steps of the plug-in for at most 2 seconds.
Flag16 GridCreateStep(ProgressTask* task);
