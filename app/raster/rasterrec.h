#pragma once
// The records of raster images and grids open as tables: the program's
// record of one open picture, the registration of a raster table (control
// points and a coordinate system), its display settings, and the raster part
// that a raster table's base record holds.
#include <cstddef>
#include <cstdint>

#include "coordsys/coordsys.h"
#include "core/path.h"
#include "core/types.h"
#include "platform/grid/ovgrid.h"

using InflectionBlock = OvInflectionBlock;

// One open picture: the engines' handles first (as the engines write them),
// then what the program keeps of it.
struct WmsLayerList;

struct RasterImageRec {
    std::uint32_t image;    // the raster engine's handle
    std::uint32_t grid;     // the grid engine's handle, 0 for a plain image
    MemHandle duplicateOf;  // the record this one is a working copy of
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;
    std::int32_t pixelClass;  // 0 bilevel, 1 grey, 2 palette, 3 colour
    std::int16_t transparency;
    std::uint8_t colour[3];  // red first
    std::int16_t savedTransparency;
    std::uint8_t savedColour[3];
};
static_assert(offsetof(RasterImageRec, image) == offsetof(OvImageRecord, image));
static_assert(offsetof(RasterImageRec, grid) == offsetof(OvImageRecord, grid));

inline OvImageRecord* EngineRecord(RasterImageRec* rec) {
    return reinterpret_cast<OvImageRecord*>(rec);
}

// How a raster table or layer is shown.
struct RasterDisplayRec {
    std::int32_t brightness;  // 0..100, 50 neutral
    std::int32_t contrast;    // 0..100, 50 neutral
    std::int16_t greyScale;
    std::int16_t transparent;   // the transparent colour is not drawn
    std::int16_t pixelPending;  // the colour is taken from pendingPixel at the next open
    std::int32_t pendingPixel;  // x in the low half, y in the high half
    std::int16_t colourKnown;
    std::uint32_t transparentColour;  // 0x00RRGGBB
    std::int32_t alpha;               // 255 opaque
};

// A registration point of a picture.
struct RasterControlPoint {
    double worldX, worldY;        // in the coordinate system's units
    double displayX, displayY;    // the same in the raster image window's display unit (degrees by default)
    std::int32_t imageX, imageY;  // pixels from the top left corner
    char name[32];
};

enum : std::uint16_t {
    kRasterDefFitted = 1u << 2,   // the control points give a valid affine fit
    kRasterDefDegrees = 1u << 3,  // the points are shown in degrees
};

// The registration part of a raster table's definition.
struct RasterDefRec {
    std::uint16_t flags;
    std::int16_t count;
    RasterControlPoint* points;  // malloc'd, count of them
    CoordSysRec coordSys;        // the world's coordinate system
    // While flag bit 2 is set: the affine from pixels to the world, then back
    // (the coordinate system's registration affine of the map part).
    double registration[12];
};

enum : std::int16_t { kRasterKindImage = 0, kRasterKindGrid = 1, kRasterKindWms = 2 };

// The raster part of a raster table's base record.
struct RasterPartRec {
    RasterDefRec def;
    MemHandle image;  // the RasterImageRec while the picture is open
    std::int32_t width, height, bitsPerPixel;
    RasterDisplayRec display;
    RasterDisplayRec savedDisplay;
    std::int16_t kind;
    std::int16_t gridType2;    // the grid engine reported grid type 2
    std::int16_t reliefShown;  // a grid shows its relief shading
    std::int16_t drawFailed;   // a drawing failed and was reported: the picture is not drawn again
    char path[kPathSize];      // the picture's file
    std::int32_t wmsValue;     // a WMS table's value given at its opening
    WmsLayerList* wmsList;     // a WMS table's layer list (ogc/wmslayers.h)
};

inline RasterImageRec* ImageOf(RasterPartRec* part) {
    return part && part->image ? static_cast<RasterImageRec*>(part->image) : nullptr;
}

// Colours that cross to and from the engines are 0x00RRGGBB.
inline std::uint32_t RgbPack(int red, int green, int blue) {
    return (static_cast<std::uint32_t>(red & 0xFF) << 16) | (static_cast<std::uint32_t>(green & 0xFF) << 8) |
           static_cast<std::uint32_t>(blue & 0xFF);
}
inline std::uint32_t RgbFromBytes(const std::uint8_t* rgb) {
    return RgbPack(rgb[0], rgb[1], rgb[2]);
}
struct RgbBytes {
    std::uint8_t red, green, blue;
};
inline std::uint32_t RgbFromColourRecord(RgbBytes c) {
    return RgbPack(c.red, c.green, c.blue);
}
// Red and blue exchanged (0x00RRGGBB to red in the low byte and back).
inline std::uint32_t ColourRgbSwap(std::uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

struct BaseTableRec;
struct TableRec;
// The raster part of a table's first base table, or null.
RasterPartRec* RasterPartOfBase(const BaseTableRec* base);
RasterPartRec* RasterPartOf(const TableRec* table);
