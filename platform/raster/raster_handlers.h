#pragma once
// Inside the raster engine: the raster-handler plug-ins. The engine loads
// every plug-in of its own library folder (files ending ".rhl" in any case),
// binds its eight entry points by name or through its ordinal table, learns
// its identity and asks it about each file it opens before its own readers.
// An image opened through a handler is drawn by pulling lines from it for
// each draw (RH_StartDraw, RH_GetLine, RH_EndDraw).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "platform/raster/ovraster.h"

struct HandlerBinding {
    void* module = nullptr;
    std::string path;
    bool byOrdinal = false;  // bound through RH_Ordinals
    RasterHandlerIdentity identity{};
    RH_IdentifyFn identify = nullptr;
    RH_IsFormatFn isFormat = nullptr;
    RH_OpenFn open = nullptr;
    RH_StartDrawFn startDraw = nullptr;
    RH_GetLineFn getLine = nullptr;
    RH_EndDrawFn endDraw = nullptr;
    RH_CloseFn close = nullptr;
    RH_GetLastErrorFn getLastError = nullptr;
    RH_UnloadFn unload = nullptr;
};

// Binds the entries of a loaded module: by name, else through its ordinal
// table. False with a reason when an entry is missing.
bool HandlerBind(void* module, HandlerBinding* out, std::string* why);
// Loads one plug-in file: binds it, lets it set itself up (RH_Load with the
// host) and takes its identity. Null with a reason when it cannot serve.
std::unique_ptr<HandlerBinding> HandlerLoad(const std::string& path, const RasterHandlerHost* host,
                                            std::string* why);
// Lets the plug-in clean up (RH_Unload) and unloads it.
void HandlerUnload(HandlerBinding* binding);
// Whether the file's extension is one of the handler's and the handler says
// it reads the file.
bool HandlerClaims(const HandlerBinding& binding, const char* path);
// The plug-in files of a folder (ending ".rhl" in any case), sorted by name.
std::vector<std::string> HandlerFilesIn(const std::string& folder);

// One image open through a handler: the handler's record and what the
// engine reads of it.
class HandlerImage {
  public:
    ~HandlerImage();
    // Opens the file; null with the engine's error code and a reason.
    static std::unique_ptr<HandlerImage> Open(const HandlerBinding* binding, const char* path,
                                              std::int32_t* error, std::string* why);
    std::int32_t Width() const { return record_.width; }
    std::int32_t Height() const { return record_.height; }
    // The engine's image kind (kOvKindColour or kOvKindPalette).
    std::int32_t Kind() const;
    // The image's registration as the engine gives it: the handler's control
    // points (each the centre of its pixel) as an affine fit through the
    // picture's corners, and its coordinate system. False when it has none.
    bool Registration(std::vector<OvControlPoint>* points, std::int32_t* projectionKind, std::int32_t* code,
                      std::string* clause) const;
    // The colours (0xFFRRGGBB, 0 outside the picture) that a draw of the
    // source rectangle (picture pixels) over the destination rectangle puts
    // at destination pixels x0..x1-1 of rows y0..y1-1, row by row into
    // `out` (x1 - x0 colours a row). Rows come through `sink` in bands; the
    // sink returns false to stop (not a failure). 0 with the handler's error
    // code when a line could not be had.
    using RowSink = bool (*)(void* context, int y, int rows, const std::uint32_t* pixels);
    int Draw(const OvPixelRect& source, const OvIntRect& destination, int x0, int y0, int x1, int y1,
             RowSink sink, void* context, std::int32_t* error);
    // One pixel's colour, red first.
    int ReadPixel(std::int32_t x, std::int32_t y, std::uint8_t rgb[3], std::int32_t* error);
    // The handler's last error code.
    std::int32_t LastError();

  private:
    HandlerImage() = default;
    std::uint32_t PaletteColour(std::uint8_t index) const;
    const HandlerBinding* binding_ = nullptr;
    RasterHandlerRecord record_{};
    bool open_ = false;
};
