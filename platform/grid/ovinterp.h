#pragma once
// Interpolator plug-ins: shared objects named "*.ovi" in the program's
// library folder, each with the C entry CreateInterpolator. The program hands
// a plug-in its named parameters and the points of a table aggregated into
// grid cells; the plug-in writes the value of every cell it can estimate.
#include <cstdint>

// Named numbers, names without regard to case (kept upper-cased).
class NamedParamListBase {
  public:
    virtual void Release() = 0;
    virtual void Set(const char* name, double value) = 0;
    virtual int Get(const char* name, double* value) = 0;
    // restart nonzero: the first name, else the next; 0 at the end.
    virtual int Enumerate(int restart, char* name, int size, double* value) = 0;
    virtual int Count() = 0;
    virtual int Remove(const char* name) = 0;

  protected:
    ~NamedParamListBase() = default;
};

struct GridPoint {
    std::int32_t column;
    std::int32_t row;
    double value;
};

// The points, one a cell, and the cells to write (column 0 west, row 0 north).
class GridPointSourceBase {
  public:
    virtual void Release() = 0;
    virtual int Count() = 0;
    virtual int GetPoint(int index, GridPoint* point) = 0;
    virtual int WriteCell(std::int32_t column, std::int32_t row, double value) = 0;

  protected:
    ~GridPointSourceBase() = default;
};

// What a settings dialog may ask of the program.
class GridDialogSettingsBase {
  public:
    virtual void Release() = 0;
    virtual void UnitName(char* text, int size) = 0;
    virtual int GetLimits(const char* name, double* lower, double* upper) = 0;
    virtual void CellCounts(double cellSize, std::int32_t* rows, std::int32_t* columns) = 0;

  protected:
    ~GridDialogSettingsBase() = default;
};

class InterpolatorPlugin {
  public:
    virtual ~InterpolatorPlugin() = default;
    virtual void GetName(char* text, int size) = 0;
    // The plug-in's settings dialog over the parameters; nonzero when accepted.
    virtual int EditSettings(void* parent, NamedParamListBase* params, GridDialogSettingsBase* settings) = 0;
    virtual int Prepare(NamedParamListBase* params, GridPointSourceBase* points) = 0;
    virtual std::int32_t StepCount() = 0;
    // 0 on failure; *done turns nonzero after the last step.
    virtual int Step(int* done) = 0;
    virtual void Finish() = 0;
    virtual void Release() = 0;
};

extern "C" InterpolatorPlugin* CreateInterpolator();
