#pragma once
// Inside the grid engine: a grid's cells and settings in memory, and their
// file form. A grid file is a GeoTIFF of one float sample a cell (NaN or the
// file's no-data value where there is none), its first page placed by a tie
// point and a pixel scale; the engine's settings travel in a text tag of its
// own, and the relief shading as a second page of 16-bit shades.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/grid/ovgrid.h"

struct GridData {
    std::string path;
    std::int32_t width = 0, height = 0;
    std::int16_t type = 1;  // 1 continuous, 2 classified
    std::vector<float> values;
    std::string clause;
    double west = 0, south = 0, east = 0, north = 0;
    OvInflectionBlock inflections{};
    std::uint32_t nullColour = 0xFEFFFF;  // 0x00RRGGBB
    bool nullTransparent = false;
    std::vector<std::int16_t> shade;
    bool hasShade = false;
    bool showShade = false;
    std::string shadeFile;
    double minimum = 0, maximum = 0;
    std::uint32_t generation = 1;
    bool inflectionsChanged = false;  // taken from the grid as shown, to be written
    bool compressed = true;           // cells written deflated (the default handler) or as they are

    std::size_t Cells() const { return static_cast<std::size_t>(width) * height; }
    void ComputeRange();
};

// Cells a grid may have at most (a float each in memory).
constexpr std::uint64_t kGridMaxCells = std::uint64_t{1} << 28;

// Reads a grid file (values, settings and shading); false with a reason.
bool GridFileRead(const std::string& path, GridData* grid, std::string* why);
// The same from bytes in memory (no shading file is looked for).
bool GridFileReadMemory(const std::uint8_t* data, std::size_t size, GridData* grid, std::string* why);
// Writes the grid to `path` through a file beside it renamed over it, with
// the shading as a second page when it has one and no file of its own.
bool GridFileWrite(const GridData& grid, const std::string& path, std::string* why);
// A shading file of its own: one page of 16-bit shades the grid's size.
bool GridShadeFileRead(const std::string& path, std::int32_t width, std::int32_t height,
                       std::vector<std::int16_t>* shade);
bool GridShadeFileWrite(const std::string& path, std::int32_t width, std::int32_t height,
                        const std::vector<std::int16_t>& shade, std::string* why);

// The settings tag's text, and back (what it cannot read is left as it was).
std::string GridInfoText(const GridData& grid);
void GridInfoParse(const char* text, std::size_t size, GridData* grid);
