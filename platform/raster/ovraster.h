#pragma once
// The raster engine (libOVRASTER.so): reads raster images (TIFF and GeoTIFF
// through libtiff and libgeotiff, PNG, JPEG, BMP and GIF through Qt's image
// readers), gives their registration from the file's geo tags or a world file
// beside it, and draws them (and the colour pictures of grids, which the grid
// engine hands it) scaled into a drawing target with brightness, contrast,
// grey scale, a transparent colour and an opacity. Images of other formats
// it opens through the raster-handler plug-ins beside it in its folder
// (handlers/include/rasterhandler.h). The program binds it by name from its
// own library folder; nothing here knows the program.
#include <cstdint>

struct RasterHandlerHost;

// The head of the program's image record: what the engines write into it.
struct OvImageRecord {
    std::uint32_t image;  // the engine's image handle
    std::uint32_t grid;   // the grid engine's handle, 0 for a plain image
};

// A registration point: a position in the picture (pixels from the top left
// corner of pixel (0, 0), y downwards) and its world position.
struct OvControlPoint {
    double imageX, imageY;
    double worldX, worldY;
};

enum : std::int32_t {
    kOvProjectionNone = 0,
    kOvProjectionProjected = 1,   // code: an EPSG projected system
    kOvProjectionClause = 2,      // clause: a "CoordSys" clause (a raster handler's projection)
    kOvProjectionGeographic = 3,  // code: an EPSG geographic system
};

struct OvRegistration {
    std::int32_t count;
    OvControlPoint* points;
    std::int32_t projectionKind;
    std::int32_t code;
    char clause[256];
};

// A drawing target: the engine hands it rows of colour, 0xAARRGGBB with the
// alpha not premultiplied, to be laid over what the target holds. Only the
// clip box (right and bottom outside) is drawn into.
struct OvDrawTarget {
    void* context;
    int (*blend)(void* context, int x, int y, int width, int height, const std::uint32_t* pixels, int stride);
    int clipLeft, clipTop, clipRight, clipBottom;
};

// Part of a picture in pixels (right and bottom outside).
struct OvPixelRect {
    double left, top, right, bottom;
};
struct OvIntRect {
    std::int32_t left, top, right, bottom;
};

using OvBreakCheck = int (*)();

// Image kinds of GetImageInfo.
enum : std::int32_t { kOvKindPalette = 1, kOvKindGrey = 2, kOvKindColour = 3, kOvKindBilevel = 4 };

// The engine's error codes (GetLastError).
enum : std::int32_t {
    kOvErrNone = 0,
    kOvErrNotFound = 1,     // the file cannot be read
    kOvErrFormat = 2,       // not a picture the engine reads
    kOvErrDamaged = 3,      // the file is damaged or cut short
    kOvErrTooLarge = 4,     // the picture does not fit in memory
    kOvErrNoImage = 5,      // no such image handle
    kOvErrBadArgument = 6,  // a request outside the picture or without a target
    kOvErrSource = 7,       // the grid picture could not be made
};

// A picture made by someone else (the grid engine): its size, a generation
// that changes whenever its colours do, and its rows as colours (alpha 0
// where nothing is drawn).
class OvColourSource {
  public:
    virtual ~OvColourSource() = default;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    virtual std::uint32_t Generation() const = 0;
    // Rows y .. y + count - 1, every `step`-th column and row: (width + step
    // - 1) / step colours a row, `stride` colours apart. 0 on failure.
    virtual int ReadRows(std::int32_t y, std::int32_t count, std::int32_t step, std::uint32_t* out,
                         std::int32_t stride) = 0;
};

// What GetGridRasterSource gives the grid engine: images over its pictures.
class OvRasterHost {
  public:
    // A new image handle drawing the source (the host owns it from now on).
    virtual std::uint32_t AddSource(OvColourSource* source) = 0;

  protected:
    ~OvRasterHost() = default;
};

class OvRasterEngine {
  public:
    virtual ~OvRasterEngine() = default;
    virtual int GetImageInfo(std::uint32_t image, std::int32_t* width, std::int32_t* height,
                             std::int32_t* kind) = 0;
    // 0 failed (GetLastError(0) says why), 1 opened and its size is known.
    virtual int OpenImage(const char* path, OvImageRecord* record) = 0;
    virtual int CloseImage(OvImageRecord* record) = 0;
    // True-colour targets need no palette: the palette is null and not to be used.
    virtual int GetPalette(void* window, OvDrawTarget* target, void** palette, int* use) = 0;
    virtual void WindowClosed(void* window) = 0;
    virtual void AttachWindow(std::uint32_t image, void* window) = 0;
    virtual void DetachWindow(std::uint32_t image, void* window) = 0;
    virtual int ReadPixel(std::uint32_t image, std::int32_t x, std::int32_t y, std::uint8_t rgb[3]) = 0;
    // The last error of an image; of the last failed open for image 0.
    virtual std::int32_t GetLastError(std::uint32_t image) = 0;
    virtual int Duplicate(std::uint32_t image, std::uint32_t* copy) = 0;
    // The copy's settings go to the image; the copy's handle is freed.
    virtual int CommitDuplicate(std::uint32_t image, OvImageRecord* copy) = 0;
    virtual void SetPrintScale(double scale) = 0;
    virtual void SetPrinting(int on) = 0;
    // Kilobytes for all pictures and for one.
    virtual void SetCacheSizes(std::int32_t total, std::int32_t image) = 0;
    // Draws the source part of the picture over the destination rectangle.
    // transparency nonzero: pixels of `colour` (red in the low byte) are not
    // drawn. grey, contrast and brightness (0..100, 50 neutral) adjust the
    // colours, alpha (255 opaque) lays them over what the target holds.
    virtual int Draw(std::uint32_t image, const OvPixelRect* source, void* window, OvDrawTarget* target,
                     OvDrawTarget* second, const OvIntRect* destination, int transparency, int extra,
                     std::uint32_t colour, OvBreakCheck userBreak, std::int32_t option0, std::int32_t option5,
                     std::int32_t option1, int grey, int contrast, int brightness, int alpha) = 0;
    // 1 grey, 2 colour: how the picture is previewed.
    virtual int SetOption(std::uint32_t image, int option) = 0;
    // The preview's contrast and brightness.
    virtual int SetOptionPair(std::uint32_t image, std::int16_t first, std::int16_t second) = 0;
    virtual void GetGridRasterSource(void** value) = 0;
    virtual void AttachGridImage(OvImageRecord* record) = 0;
    virtual void DetachGridImage(OvImageRecord* record) = 0;
    virtual int Refresh(OvImageRecord* record) = 0;
    virtual void BeginUpdate(OvImageRecord* record) = 0;
    virtual void EndUpdate(OvImageRecord* record) = 0;
    // The colour of the picture under the middle of `area` (picture pixels).
    virtual int PickColour(std::uint32_t image, const OvIntRect* area, const OvIntRect* window,
                           OvDrawTarget* target, std::uint8_t rgb[3]) = 0;
    // A colour (0x00RRGGBB) as Draw would show it with grey, contrast and brightness.
    virtual int AdjustColour(std::uint32_t colour, int grey, int contrast, int brightness,
                             std::uint8_t rgb[3]) = 0;
    // The file patterns of raster images (kind 44) or grids (69), ";"-separated.
    virtual void GetExtensions(std::int16_t kind, char* buffer, std::int32_t size) = 0;
    virtual void FreeImageHandle(std::uint32_t image) = 0;
    // The file's own registration (geo tags or world file); 0 when it has none.
    virtual int GetRegistration(std::uint32_t image, OvRegistration** registration) = 0;
    virtual void FreeRegistration(OvRegistration* registration) = 0;
    // What the raster-handler plug-ins may ask of the program (copied; set
    // before the first image is opened, as the plug-ins get it when loaded).
    virtual void SetHandlerHost(const RasterHandlerHost* host) = 0;
};

extern "C" OvRasterEngine* CreateRasterEngine();
