#pragma once
// The grid engine (libOVGRID.so): reads and writes grids of cell values as
// float GeoTIFF files (the cells a float each, no value as NaN, the colour
// inflections, null colour and coordinate system in a tag of its own, the
// relief shading as a second page or a file of its own), and hands open
// grids to the raster engine as colour pictures. The program binds the
// object that CreateGridEngine gives and the GE_ functions by name.
#include <cstdint>

#include "platform/raster/ovraster.h"

// The colour ramp as the engine keeps it: inflection values with their
// colours, blended linearly between (3,072 bytes).
struct OvInflectionColour {
    std::uint8_t red, green, blue, reserved;
};
struct OvInflectionBlock {
    std::int16_t count;
    std::uint8_t reserved[6];
    double values[255];
    OvInflectionColour colours[256];
};
static_assert(sizeof(OvInflectionBlock) == 3072);

constexpr std::int32_t kGridHeaderMagic = 13124;
constexpr int kGridClauseSize = 300;

// What a new grid is: its size in cells, coordinate system (the program's
// CoordSys clause text) and the world rectangle it covers.
struct OvGridHeader {
    std::int32_t magic;  // kGridHeaderMagic
    std::int32_t width, height;
    char coordSys[kGridClauseSize];
    double west, east, south, north;
};

struct OvGridHandlerInfo {
    char name[64];
    char description[128];
    char extension[16];
};

constexpr std::int32_t kGridReadValues = 1024;
constexpr int kGridHandlerNameSize = 64;
constexpr int kGridClauseOutSize = 256;

class OvGridEngine {
  public:
    virtual ~OvGridEngine() = default;
    // `rasterSource` is the raster engine's GetGridRasterSource value.
    virtual int OpenGrid(const char* path, void* rasterSource, std::uint32_t* grid) = 0;
    virtual void CloseGrid(std::uint32_t* grid) = 0;
    virtual int SetInflections(std::uint32_t grid, const OvInflectionBlock* inflections) = 0;
    virtual void GetRasterHandle(std::uint32_t grid, OvImageRecord* record) = 0;
    // The clause (kGridClauseOutSize characters; "EPSG:<code>" for a foreign
    // file that names only its code, empty when nothing is known) and bounds.
    virtual int GetCoordSysInfo(std::uint32_t grid, char* clause, double* west, double* south, double* east,
                                double* north) = 0;
    virtual int SetNullColour(std::uint32_t grid, std::uint32_t colour) = 0;
    virtual int SetNullTransparent(std::uint32_t grid) = 0;
    virtual void GetNullColour(std::uint32_t grid, int* transparent, std::uint32_t* colour) = 0;
    virtual void GetGridType(std::uint32_t grid, std::int16_t* type) = 0;
    virtual int GetDefaultWriteHandler(int kind, char* name) = 0;
    virtual int CountWriteHandlers(int kind, std::int32_t* count) = 0;
    virtual int FindWriteHandlers(int kind, char (*names)[kGridHandlerNameSize], std::int32_t count) = 0;
    virtual int GetDefaultFileExtension(const char* handler, char* text, std::int32_t size) = 0;
    virtual int OpenToAddHillshade(const char* path, std::int32_t mode, std::uint32_t* grid) = 0;
    virtual void CloseForHillshade(std::uint32_t* grid) = 0;
    virtual int ContainHillshade(std::uint32_t grid, int* contains) = 0;
    virtual int DisplayHillshade(std::uint32_t grid, int on) = 0;
    virtual int SetNameOfOptionalHillshadeFile(std::uint32_t grid, const char* name) = 0;
};

extern "C" {
OvGridEngine* CreateGridEngine();

int GE_OpenGrid(const char* path, std::int32_t mode, std::uint32_t* grid);
void GE_CloseGrid(std::uint32_t* grid);
int GE_SetInflections(std::uint32_t grid, const OvInflectionBlock* inflections);
int GE_GetInflections(std::uint32_t grid, OvInflectionBlock* inflections);
int GE_GetRasterHandle(std::uint32_t grid, OvImageRecord* record);
int GE_GetCoordSysInfo(std::uint32_t grid, char* clause, double* west, double* south, double* east,
                       double* north);
// 1 when read; *isNull nonzero when the cell holds no value.
int GE_GetContinuousValue(std::uint32_t grid, std::int32_t column, std::int32_t row, double* value,
                          std::uint8_t* isNull);
int GE_GetDimensions(std::uint32_t grid, std::int32_t* width, std::int32_t* height);
int GE_GetContinuousMinMax(std::uint32_t grid, double* minimum, double* maximum);
int GE_SetNullColor(std::uint32_t grid, std::uint32_t colour);
int GE_SetNullTransparent(std::uint32_t grid);
int GE_GetNullColor(std::uint32_t grid, int* transparent, std::uint32_t* colour);
int GE_GetClassifiedValue(std::uint32_t grid, std::int32_t column, std::int32_t row, std::int32_t* value,
                          std::uint8_t* isNull);
int GE_GetGridType(std::uint32_t grid, std::int16_t* type);
int GE_StartRead(std::uint32_t grid);
int GE_EndRead(std::uint32_t grid);
int GE_GetDefaultWriteHandler(int kind, char* name);
int GE_CreateContinuousGrid(const char* handler, const char* path, const OvInflectionBlock* inflections,
                            int kind, std::uint32_t nullColour, const OvGridHeader* header, double minimum,
                            double maximum, std::uint32_t* grid);
int GE_WriteContinuousValue(std::uint32_t grid, std::int32_t column, std::int32_t row, double value);
int GE_WriteNull(std::uint32_t grid, std::int32_t column, std::int32_t row);
int GE_CloseContinuousGrid(std::uint32_t* grid);
int GE_CreateClassifiedGrid(const char* handler, const char* path, std::uint32_t nullColour,
                            const OvGridHeader* header, std::uint32_t* grid);
int GE_WriteClassifiedValue(std::uint32_t grid, std::int32_t column, std::int32_t row, std::int32_t value);
int GE_CloseClassifiedGrid(std::uint32_t* grid);
int GE_CountWriteHandlers(int kind, std::int32_t* count);
int GE_FindWriteHandlers(int kind, char (*names)[kGridHandlerNameSize], std::int32_t count);
int GE_GetHandlerInfo(int kind, const char* name, OvGridHandlerInfo* info);
int GE_GetDefaultFileExtension(const char* handler, char* text, std::int32_t size);
int GE_OpenToAddHillshade(const char* path, std::int32_t mode, std::uint32_t* grid);
void GE_CloseForHillshade(std::uint32_t* grid);
// Shade -255..255 of one cell.
int GE_SetHillshade(std::uint32_t grid, std::int32_t column, std::int32_t row, std::int32_t shade);
int GE_ContainHillshade(std::uint32_t grid, int* contains);
int GE_DisplayHillshade(std::uint32_t grid, int on);
int GE_SetNameOfOptionalHillshadeFile(std::uint32_t grid, const char* name);
int GE_GetNameOfHillshadeFile(std::uint32_t grid, char* name, std::int32_t size);
}

// The GE_ entries by name, in the order of the program's table.
#define OV_GRID_ENTRIES(X)               \
    X(GE_OpenGrid)                       \
    X(GE_CloseGrid)                      \
    X(GE_SetInflections)                 \
    X(GE_GetInflections)                 \
    X(GE_GetRasterHandle)                \
    X(GE_GetCoordSysInfo)                \
    X(GE_GetContinuousValue)             \
    X(GE_GetDimensions)                  \
    X(GE_GetContinuousMinMax)            \
    X(GE_SetNullColor)                   \
    X(GE_SetNullTransparent)             \
    X(GE_GetNullColor)                   \
    X(GE_GetClassifiedValue)             \
    X(GE_GetGridType)                    \
    X(GE_StartRead)                      \
    X(GE_EndRead)                        \
    X(GE_GetDefaultWriteHandler)         \
    X(GE_CreateContinuousGrid)           \
    X(GE_WriteContinuousValue)           \
    X(GE_WriteNull)                      \
    X(GE_CloseContinuousGrid)            \
    X(GE_CreateClassifiedGrid)           \
    X(GE_WriteClassifiedValue)           \
    X(GE_CloseClassifiedGrid)            \
    X(GE_CountWriteHandlers)             \
    X(GE_FindWriteHandlers)              \
    X(GE_GetHandlerInfo)                 \
    X(GE_GetDefaultFileExtension)        \
    X(GE_OpenToAddHillshade)             \
    X(GE_CloseForHillshade)              \
    X(GE_SetHillshade)                   \
    X(GE_ContainHillshade)               \
    X(GE_DisplayHillshade)               \
    X(GE_SetNameOfOptionalHillshadeFile) \
    X(GE_GetNameOfHillshadeFile)
