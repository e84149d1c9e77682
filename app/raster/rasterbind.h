#pragma once
// The program's layer over the raster and grid engines: both libraries are
// loaded by name from the program's library folder on first use and kept for
// the run (a failed load is tried again at the next use), the grid engine's
// C functions are bound into a table, and every engine operation the
// program uses is wrapped so that a missing engine, a missing picture or an
// engine failure becomes a numbered message.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "platform/grid/ovgrid.h"
#include "platform/native/native_draw.h"
#include "raster/rasterrec.h"

struct PwlWindow;
struct TableRec;

// Loads `library` from the program's library folder; 1 with the handle.
Flag16 LoadFromProgramFolder(const char* library, const char* module, void** handle);
// The engines, loaded first when they are not yet; null when they cannot be.
OvRasterEngine* GetRasterEngine();
OvGridEngine* GetGridEngine();
// The cache sizes of the settings (kilobytes) handed to the raster engine.
void RasterApplyCacheSizes();

// The grid engine's C functions, bound by name; module null when the library
// or any of its entries is missing.
struct GridEngineRecord {
    void* module;
#define ORV_GRID_CELL(name) decltype(&::name) name;
    OV_GRID_ENTRIES(ORV_GRID_CELL)
#undef ORV_GRID_CELL
};
struct GridEngineTable {
    GridEngineRecord* record;
};
// Binds the entries into an empty record; 0 when it holds a library already
// or the library or one entry is missing (the library is then let go).
Flag16 LoadGridEngine(GridEngineTable* table);
// A new table for one operation: its record is made and bound. 0 when the
// record cannot be made; a record whose module is null means no grid engine.
Flag16 GridEngineTableMake(GridEngineTable* table);
void GridEngineTableRelease(GridEngineTable* table);
inline bool GridEngineTableReady(const GridEngineTable& table) {
    return table.record && table.record->module;
}

void ReportSimpleError(MessageId message);
// Whether the user pressed Esc: the raster engine's break test while it draws.
int RasterBreakCallback();
// The engine's error of a picture as message 1957 (nothing when it has none).
void RasterReportEngineError(std::uint32_t image);
// Why the last open failed, as message text (the engine's code of handle 0).
std::string RasterOpenFailureText();

// ---- wrappers ----------------------------------------------------------------
Flag16 RasterFreeRegistration(OvRegistration* registration);
Flag16 RasterReadPixel(RasterImageRec* rec, std::int32_t x, std::int32_t y, std::uint8_t rgb[3]);
Flag16 RasterGetPixelColor(RasterImageRec* rec, std::int32_t x, std::int32_t y, std::uint32_t* colour);
void RasterAttachWindow(std::uint32_t image, PwlWindow* window);
Flag16 RasterAttachTableWindow(TableRec* table, PwlWindow* window);
Flag16 RasterReleaseForTable(TableRec* table, PwlWindow* window);
Flag16 RasterWindowClosed(PwlWindow* window);
void* RasterGetPalette(PwlWindow* window);
Flag16 RasterRealizePalette(PwlWindow* window);
Flag16 RasterSetPrinting(int on);
Flag16 RasterSetPrintScale(double scale);
Flag16 GridEngineCountWriteHandlers(int kind, std::int32_t* count);
Flag16 GridEngineFindWriteHandlers(int kind, char (*names)[kGridHandlerNameSize], std::int32_t count);
// The grid engine's handlers of a kind (1: the file formats grids are
// written in): how many, and the identity record of each. 1956 when there
// is no grid engine.
Flag16 GridEngineReadHeader(int kind, std::int32_t* count);
Flag16 GridEngineReadInfo(int kind, OvGridHandlerInfo* records, std::int32_t count);
Flag16 GridEngineDefaultExtension(const char* handler, char* text, std::int32_t size);
Flag16 GridEngineDefaultWriteHandler(int kind, char* name);
Flag16 RasterEngineExtensions(std::int16_t kind, char* buffer, std::int32_t size);
Flag16 GridSetHillshadeFileName(TableRec* table, const char* name);
Flag16 GridCanAddHillshade(TableRec* table);
// Size, bits per pixel and pixel class of the picture into its record.
Flag16 RasterGetImageInfo(RasterImageRec* rec);
Flag16 RasterGetRegistration(RasterImageRec* rec, OvRegistration** registration);
Flag16 RasterSetOptionPair(RasterImageRec* rec, std::int16_t first, std::int16_t second);
Flag16 RasterSetOptionValue(RasterImageRec* rec, int value);
Flag16 RasterAdjustColour(RasterImageRec* rec, RgbBytes colour, int grey, int contrast, int brightness,
                          std::uint32_t* out);
Flag16 GridApplyInflections(RasterImageRec* rec, const InflectionBlock* inflections);
Flag16 GridShowHillshade(RasterImageRec* rec, int on);
// The inflections the grid is drawn with now, and its value range (either may be null).
Flag16 GridReadInflections(RasterImageRec* rec, InflectionBlock* inflections, double* minimum,
                           double* maximum);
// The value of one cell (column and row from the top left); 0 for a cell
// outside the grid or one that holds no value.
Flag16 GridCellValue(RasterImageRec* rec, std::int32_t column, std::int32_t row, double* value);
Flag16 GridSetNullTransparent(RasterImageRec* rec);
Flag16 GridSetNullColour(RasterImageRec* rec, std::uint32_t colour);
Flag16 RasterImageDuplicate(MemHandle* rec);
Flag16 RasterImageCommitDuplicate(MemHandle* rec);

// The transparency of a picture record (no engine call).
Flag16 RasterSetTransparency(RasterImageRec* rec, int mode, std::uint32_t colour);
Flag16 RasterSetTransparencyMode(RasterImageRec* rec, int mode);
Flag16 RasterGetTransparentColor(RasterImageRec* rec, std::uint32_t* colour);
Flag16 RasterSaveTransparency(RasterImageRec* rec);
Flag16 RasterRestoreTransparency(RasterImageRec* rec);
Flag16 GridHandleOfTable(TableRec* table, std::uint32_t* grid);

// A drawing target over a window's drawing context (its clip in logical
// units), for the raster engine's draw and colour pick.
Flag16 RasterTargetOfWindow(PwlWindow* window, OvDrawTarget* target);
Flag16 RasterTargetOfDc(PwlNdc dc, OvDrawTarget* target);
