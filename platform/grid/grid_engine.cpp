// The grid engine: open grids by handle (read, being written, or taking relief
// shading), the GE_ functions and the engine object over them, and the colour
// picture of a grid that the raster engine draws.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "platform/grid/grid_file.h"
#include "platform/grid/ovgrid.h"

// Plain C names, kept visible so that they can be looked up in the shared library.
#define GRID_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// What a handle was opened for. Writing cells needs kWrite and setting shades needs kShade;
// reading values and changing colours are not checked against it.
enum class GridUse { kRead, kWrite, kShade };

// One open handle. Its data is shared with the colour sources that GE_GetRasterHandle gives out,
// so a picture can outlive the handle it came from.
struct OpenGrid {
    std::shared_ptr<GridData> data;
    GridUse use = GridUse::kRead;
    // Borrowed, and set only for grids opened through the engine object.
    OvRasterHost* host = nullptr;
    int reading = 0;
};

// Built on first use. A map keeps its entries in place, so a pointer from FindGrid stays good
// while other grids open and close, until its own handle is erased.
std::map<std::uint32_t, OpenGrid>& Grids() {
    static std::map<std::uint32_t, OpenGrid> grids;
    return grids;
}
// Starts at 1, which leaves 0 to mean no grid: failed opens and closed handles are set to 0.
std::uint32_t gNextGrid = 1;

OpenGrid* FindGrid(std::uint32_t h) {
    auto it = Grids().find(h);
    return it == Grids().end() ? nullptr : &it->second;
}

std::uint32_t AddGrid(std::shared_ptr<GridData> data, GridUse use) {
    const std::uint32_t h = gNextGrid++;
    OpenGrid& g = Grids()[h];
    g.data = std::move(data);
    g.use = use;
    return h;
}

// Cells are indexed as r * width + c only after this test. In a grid 10 wide, column 10 of row 0
// would otherwise land on column 0 of row 1.
bool InGrid(const GridData& g, std::int32_t c, std::int32_t r) {
    return c >= 0 && r >= 0 && c < g.width && r < g.height;
}

// The file forms grids are written in: GeoTIFF of float cells, deflated
// (the default) or as they are, for readers without deflate.
struct GridHandler {
    // Kept in upper case, since HandlerNamed raises only the caller's letters before it compares.
    const char* name;
    const char* description;
    bool compressed;
};
// The first entry is the default that GE_GetDefaultWriteHandler names, so the order matters.
constexpr GridHandler kGridHandlers[] = {
    {"GTIFF", "GeoTIFF grid of float cells", true},
    {"GTIFF-RAW", "GeoTIFF grid of float cells, uncompressed", false},
};
constexpr int kGridHandlerCount = static_cast<int>(sizeof kGridHandlers / sizeof kGridHandlers[0]);
const char* const kHandlerName = kGridHandlers[0].name;

// Compares just the entries in use; leftovers beyond count and the fourth byte of a colour make no
// difference.
bool SameInflections(const OvInflectionBlock& a, const OvInflectionBlock& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < std::clamp<int>(a.count, 0, 255); ++i) {
        const OvInflectionColour &x = a.colours[i], &y = b.colours[i];
        if (a.values[i] != b.values[i] || x.red != y.red || x.green != y.green || x.blue != y.blue)
            return false;
    }
    return true;
}

// Two spellings of one path, such as a symbolic link and its target, count as the same file. If
// either cannot be resolved, they count as different.
bool SameGridFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ea, eb;
    const auto ca = std::filesystem::weakly_canonical(a, ea), cb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

// The colour of a value from the inflections, blended between them; a grey
// ramp over the grid's range when it has none.
std::uint32_t RampColour(const GridData& g, double v) {
    const OvInflectionBlock& b = g.inflections;
    const int n = std::clamp<int>(b.count, 0, 255);
    auto pack = [](const OvInflectionColour& c) {
        return std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
    };
    if (n == 0) {
        // In a range of 0 to 100 the value 25 gives 0.25 * 255, cut to 63. A grid with one single
        // value has no span to divide by and becomes mid grey, 128.
        const double span = g.maximum - g.minimum;
        const int level =
            span > 0 ? static_cast<int>(std::clamp((v - g.minimum) / span, 0.0, 1.0) * 255) : 128;
        // The product repeats the level in the red, green and blue bytes: 3F becomes 3F3F3F.
        return static_cast<std::uint32_t>(level) * 0x010101u;
    }
    // Values outside the inflections take the colour of the nearer end; nothing is extrapolated.
    if (n == 1 || v <= b.values[0]) return pack(b.colours[0]);
    if (v >= b.values[n - 1]) return pack(b.colours[n - 1]);
    // Takes the first segment whose upper end reaches v, which relies on rising values. With red 0
    // at value 0 and red 200 at value 10, v = 2.5 gives t = 0.25 and red 50.
    for (int i = 0; i + 1 < n; ++i) {
        if (v > b.values[i + 1]) continue;
        const double span = b.values[i + 1] - b.values[i];
        const double t = span > 0 ? (v - b.values[i]) / span : 0;
        const OvInflectionColour &a = b.colours[i], &z = b.colours[i + 1];
        auto mix = [t](int x, int y) { return static_cast<std::uint32_t>(x + t * (y - x)); };
        return mix(a.red, z.red) << 16 | mix(a.green, z.green) << 8 | mix(a.blue, z.blue);
    }
    return pack(b.colours[n - 1]);
}

// Turns cells into ARGB pixels at the moment they are asked for, so later changes of inflections,
// null colour or shading show without a new source. It holds a share of the data, not the handle.
class GridColours final : public OvColourSource {
  public:
    explicit GridColours(std::shared_ptr<GridData> data) : data_(std::move(data)) {}
    std::int32_t Width() const override { return data_->width; }
    std::int32_t Height() const override { return data_->height; }
    std::uint32_t Generation() const override { return data_->generation; }
    // Takes one cell for every step cells in both directions, without averaging. Ten rows at step
    // 4 read rows y, y + 4 and y + 8, so out needs room for three rows. The stride counts pixels,
    // not bytes.
    int ReadRows(std::int32_t y, std::int32_t count, std::int32_t step, std::uint32_t* out,
                 std::int32_t stride) override {
        const GridData& g = *data_;
        // A grid whose values do not match its size is refused, because the index k below would
        // run past them.
        if (step < 1 || y < 0 || count < 0 || y + count > g.height || g.values.size() != g.Cells()) return 0;
        const bool shaded = g.showShade && g.hasShade && g.shade.size() == g.Cells();
        // Transparent nulls are zero in all four bytes; otherwise alpha is full, as it is for
        // cells with a value.
        const std::uint32_t nullArgb = g.nullTransparent ? 0 : 0xFF000000u | g.nullColour;
        for (std::int32_t r = y, o = 0; r < y + count; r += step, ++o) {
            std::uint32_t* row = out + static_cast<std::size_t>(o) * stride;
            for (std::int32_t c = 0, i = 0; c < g.width; c += step, ++i) {
                const std::size_t k = static_cast<std::size_t>(r) * g.width + c;
                const float v = g.values[k];
                if (std::isnan(v)) {
                    row[i] = nullArgb;
                    continue;
                }
                std::uint32_t colour = RampColour(g, v);
                if (shaded) {
                    // Lit slopes brighten, slopes away from the light darken.
                    const double f = std::clamp(0.5 + g.shade[k] / 255.0, 0.0, 1.5);
                    // A shade of 0 halves the colour and 255 raises it by half: a channel of 200
                    // becomes 100, or 300 cut to 255. From -128 down the factor is 0 and the cell
                    // turns black.
                    auto lit = [f](std::uint32_t x) {
                        return static_cast<std::uint32_t>(std::min(255.0, x * f));
                    };
                    colour =
                        lit(colour >> 16 & 0xFF) << 16 | lit(colour >> 8 & 0xFF) << 8 | lit(colour & 0xFF);
                }
                row[i] = 0xFF000000u | colour;
            }
        }
        return 1;
    }

  private:
    std::shared_ptr<GridData> data_;
};

// Reads the whole file into memory and registers it. *handle stays 0 until that has worked, and
// running out of memory during the read becomes a plain failure instead of an exception leaving
// through the C functions.
int OpenForUse(const char* path, GridUse use, std::uint32_t* handle) {
    if (!path || !handle) return 0;
    *handle = 0;
    auto data = std::make_shared<GridData>();
    std::string why;
    try {
        if (!GridFileRead(path, data.get(), &why)) return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    *handle = AddGrid(std::move(data), use);
    return 1;
}

// The GE_ functions as a C++ interface. Each method passes on to its twin, so a handle from one
// side works on the other; OpenGrid alone adds something, the raster host.
class GridEngine final : public OvGridEngine {
  public:
    int OpenGrid(const char* path, void* rasterSource, std::uint32_t* grid) override {
        if (!GE_OpenGrid(path, kGridReadValues, grid)) return 0;
        // GE_GetRasterHandle needs this host to add its source to. The cast is unchecked, so the
        // caller has to pass a pointer to an OvRasterHost, or null for a grid that will not be
        // drawn.
        FindGrid(*grid)->host = static_cast<OvRasterHost*>(rasterSource);
        return 1;
    }
    void CloseGrid(std::uint32_t* grid) override { GE_CloseGrid(grid); }
    int SetInflections(std::uint32_t grid, const OvInflectionBlock* b) override {
        return GE_SetInflections(grid, b);
    }
    void GetRasterHandle(std::uint32_t grid, OvImageRecord* record) override {
        GE_GetRasterHandle(grid, record);
    }
    int GetCoordSysInfo(std::uint32_t grid, char* clause, double* w, double* s, double* e,
                        double* n) override {
        return GE_GetCoordSysInfo(grid, clause, w, s, e, n);
    }
    int SetNullColour(std::uint32_t grid, std::uint32_t colour) override {
        return GE_SetNullColor(grid, colour);
    }
    int SetNullTransparent(std::uint32_t grid) override { return GE_SetNullTransparent(grid); }
    void GetNullColour(std::uint32_t grid, int* transparent, std::uint32_t* colour) override {
        GE_GetNullColor(grid, transparent, colour);
    }
    void GetGridType(std::uint32_t grid, std::int16_t* type) override { GE_GetGridType(grid, type); }
    int GetDefaultWriteHandler(int kind, char* name) override {
        return GE_GetDefaultWriteHandler(kind, name);
    }
    int CountWriteHandlers(int kind, std::int32_t* count) override {
        return GE_CountWriteHandlers(kind, count);
    }
    int FindWriteHandlers(int kind, char (*names)[kGridHandlerNameSize], std::int32_t count) override {
        return GE_FindWriteHandlers(kind, names, count);
    }
    int GetDefaultFileExtension(const char* handler, char* text, std::int32_t size) override {
        return GE_GetDefaultFileExtension(handler, text, size);
    }
    int OpenToAddHillshade(const char* path, std::int32_t mode, std::uint32_t* grid) override {
        return GE_OpenToAddHillshade(path, mode, grid);
    }
    void CloseForHillshade(std::uint32_t* grid) override { GE_CloseForHillshade(grid); }
    int ContainHillshade(std::uint32_t grid, int* contains) override {
        return GE_ContainHillshade(grid, contains);
    }
    int DisplayHillshade(std::uint32_t grid, int on) override { return GE_DisplayHillshade(grid, on); }
    int SetNameOfOptionalHillshadeFile(std::uint32_t grid, const char* name) override {
        return GE_SetNameOfOptionalHillshadeFile(grid, name);
    }
};

// The handler of that name (letter case ignored); null for none.
const GridHandler* HandlerNamed(const char* name) {
    if (!name) return nullptr;
    for (const GridHandler& h : kGridHandlers) {
        std::size_t i = 0;
        for (; h.name[i] && name[i]; ++i)
            if (std::toupper(static_cast<unsigned char>(name[i])) != h.name[i]) break;
        // Both names must end together. GTIFF-RAW is not taken for GTIFF: after five letters one
        // name has ended while the other goes on with a dash.
        if (!h.name[i] && !name[i]) return &h;
    }
    return nullptr;
}

bool SameHandler(const char* name) {
    return HandlerNamed(name) != nullptr;
}

// Sets up the grid in memory only; the file is made when CloseWritten saves it. Cells begin as
// null, so a caller can leave out those without a value. Type is 1 for continuous and 2 for
// classified cells.
int CreateGrid(const char* handler, const char* path, const OvInflectionBlock* inflections, std::int16_t type,
               std::uint32_t nullColour, const OvGridHeader* header, std::uint32_t* grid) {
    if (!grid) return 0;
    *grid = 0;
    if (!path || !*path || !header || header->magic != kGridHeaderMagic || !SameHandler(handler)) return 0;
    // Multiplied in 64 bits: 70000 by 70000 is 4.9 billion, which 32 bits would wrap to about 605
    // million.
    if (header->width <= 0 || header->height <= 0 ||
        static_cast<std::uint64_t>(header->width) * static_cast<std::uint64_t>(header->height) >
            kGridMaxCells)
        return 0;
    auto data = std::make_shared<GridData>();
    data->path = path;
    data->compressed = HandlerNamed(handler)->compressed;
    data->width = header->width;
    data->height = header->height;
    data->type = type;
    // The header's field may be full to its last byte with no ending zero; the extra byte here
    // supplies one.
    char clause[kGridClauseSize + 1] = {};
    std::memcpy(clause, header->coordSys, kGridClauseSize);
    data->clause = clause;
    data->west = header->west, data->east = header->east, data->south = header->south,
    data->north = header->north;
    if (inflections) data->inflections = *inflections;
    data->inflections.count = std::clamp<std::int16_t>(data->inflections.count, 0, 255);
    // Kept as 0xRRGGBB; alpha is added when the cells are drawn.
    data->nullColour = nullColour & 0xFFFFFF;
    try {
        data->values.assign(data->Cells(), std::numeric_limits<float>::quiet_NaN());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    *grid = AddGrid(std::move(data), GridUse::kWrite);
    return 1;
}

// Saves and closes in one step. The handle is gone even when the save fails, so the cells cannot
// be saved a second time. A handle opened for another use is refused and stays open.
int CloseWritten(std::uint32_t* grid) {
    if (!grid) return 0;
    OpenGrid* g = FindGrid(*grid);
    if (!g || g->use != GridUse::kWrite) return 0;
    g->data->ComputeRange();
    std::string why;
    const int ok = GridFileWrite(*g->data, g->data->path, &why) ? 1 : 0;
    Grids().erase(*grid);
    *grid = 0;
    return ok;
}

}  // namespace

GRID_EXPORT OvGridEngine* CreateGridEngine() {
    // Made once and never deleted; callers share this one object and must not delete it.
    static GridEngine* engine = new GridEngine();
    return engine;
}

GRID_EXPORT int GE_OpenGrid(const char* path, std::int32_t, std::uint32_t* grid) {
    // Both modes read the values; only GE_OpenToAddHillshade takes shading.
    return OpenForUse(path, GridUse::kRead, grid);
}

// Drops the handle without saving, whatever it was opened for. Cells written to a new grid are
// kept only by GE_CloseContinuousGrid or GE_CloseClassifiedGrid. An unknown handle is simply set
// to 0.
GRID_EXPORT void GE_CloseGrid(std::uint32_t* grid) {
    if (!grid) return;
    Grids().erase(*grid);
    *grid = 0;
}

GRID_EXPORT int GE_SetInflections(std::uint32_t grid, const OvInflectionBlock* b) {
    OpenGrid* g = FindGrid(grid);
    if (!g || !b) return 0;
    g->data->inflections = *b;
    g->data->inflections.count = std::clamp<std::int16_t>(b->count, 0, 255);
    // Colour sources share this data, so their Generation() moves with it and shows that pixels
    // read earlier are out of date.
    ++g->data->generation;
    return 1;
}

GRID_EXPORT int GE_GetInflections(std::uint32_t grid, OvInflectionBlock* b) {
    OpenGrid* g = FindGrid(grid);
    if (!g || !b) return 0;
    *b = g->data->inflections;
    return 1;
}

// Fails for a grid opened through GE_OpenGrid, which has no host. Each successful call adds
// another source, and the grid may be closed afterwards because the source holds its own share of
// the data.
GRID_EXPORT int GE_GetRasterHandle(std::uint32_t grid, OvImageRecord* record) {
    OpenGrid* g = FindGrid(grid);
    if (!g || !record || !g->host) return 0;
    record->image = g->host->AddSource(new GridColours(g->data));
    record->grid = grid;
    return record->image != 0;
}

// Outputs that are not wanted may be null. The clause buffer needs kGridClauseOutSize bytes; a
// longer text is cut to fit and still ends in a zero.
GRID_EXPORT int GE_GetCoordSysInfo(std::uint32_t grid, char* clause, double* w, double* s, double* e,
                                   double* n) {
    OpenGrid* g = FindGrid(grid);
    if (!g) return 0;
    if (clause) std::snprintf(clause, kGridClauseOutSize, "%s", g->data->clause.c_str());
    if (w) *w = g->data->west;
    if (s) *s = g->data->south;
    if (e) *e = g->data->east;
    if (n) *n = g->data->north;
    return 1;
}

// A null cell is a success too, with value 0 and isNull 1, so isNull alone tells it from a true 0.
// Failure means an unknown handle or a cell outside the grid.
GRID_EXPORT int GE_GetContinuousValue(std::uint32_t grid, std::int32_t c, std::int32_t r, double* value,
                                      std::uint8_t* isNull) {
    OpenGrid* g = FindGrid(grid);
    if (!g || !InGrid(*g->data, c, r)) return 0;
    const float v = g->data->values[static_cast<std::size_t>(r) * g->data->width + c];
    if (isNull) *isNull = std::isnan(v) ? 1 : 0;
    if (value) *value = std::isnan(v) ? 0 : v;
    return 1;
}

GRID_EXPORT int GE_GetDimensions(std::uint32_t grid, std::int32_t* w, std::int32_t* h) {
    OpenGrid* g = FindGrid(grid);
    if (!g) return 0;
    if (w) *w = g->data->width;
    if (h) *h = g->data->height;
    return 1;
}

// The range is worked out when a grid is read and when a written one is closed; single writes do
// not move it.
GRID_EXPORT int GE_GetContinuousMinMax(std::uint32_t grid, double* lo, double* hi) {
    OpenGrid* g = FindGrid(grid);
    if (!g) return 0;
    if (lo) *lo = g->data->minimum;
    if (hi) *hi = g->data->maximum;
    return 1;
}

GRID_EXPORT int GE_SetNullColor(std::uint32_t grid, std::uint32_t colour) {
    OpenGrid* g = FindGrid(grid);
    if (!g) return 0;
    g->data->nullColour = colour & 0xFFFFFF;
    // Choosing a colour ends transparency, while GE_SetNullTransparent leaves the colour in place,
    // so the later of the two calls decides.
    g->data->nullTransparent = false;
    ++g->data->generation;
    return 1;
}

GRID_EXPORT int GE_SetNullTransparent(std::uint32_t grid) {
    OpenGrid* g = FindGrid(grid);
    if (!g) return 0;
    g->data->nullTransparent = true;
    ++g->data->generation;
    return 1;
}

GRID_EXPORT int GE_GetNullColor(std::uint32_t grid, int* transparent, std::uint32_t* colour) {
    OpenGrid* g = FindGrid(grid);
    if (!g) return 0;
    if (transparent) *transparent = g->data->nullTransparent ? 1 : 0;
    if (colour) *colour = g->data->nullColour;
    return 1;
}

GRID_EXPORT int GE_GetClassifiedValue(std::uint32_t grid, std::int32_t c, std::int32_t r, std::int32_t* value,
                                      std::uint8_t* isNull) {
    OpenGrid* g = FindGrid(grid);
    // Both grid types hold their cells as floats, so the type is checked here and the class number
    // cast back below.
    if (!g || g->data->type != 2 || !InGrid(*g->data, c, r)) return 0;
    const float v = g->data->values[static_cast<std::size_t>(r) * g->data->width + c];
    if (isNull) *isNull = std::isnan(v) ? 1 : 0;
    if (value) *value = std::isnan(v) ? 0 : static_cast<std::int32_t>(v);
    return 1;
}

GRID_EXPORT int GE_GetGridType(std::uint32_t grid, std::int16_t* type) {
    OpenGrid* g = FindGrid(grid);
    if (!g || !type) return 0;
    *type = g->data->type;
    return 1;
}

GRID_EXPORT int GE_StartRead(std::uint32_t grid) {
    OpenGrid* g = FindGrid(grid);
    if (!g) return 0;
    ++g->reading;
    return 1;
}

// Refuses when no read is open, so the count cannot fall below zero.
GRID_EXPORT int GE_EndRead(std::uint32_t grid) {
    OpenGrid* g = FindGrid(grid);
    if (!g || g->reading == 0) return 0;
    --g->reading;
    return 1;
}

// Kind 1 is the one kind that has handlers; GE_CountWriteHandlers reports 0 for others.
GRID_EXPORT int GE_GetDefaultWriteHandler(int kind, char* name) {
    if (kind != 1 || !name) return 0;
    std::snprintf(name, kGridHandlerNameSize, "%s", kHandlerName);
    return 1;
}

GRID_EXPORT int GE_CreateContinuousGrid(const char* handler, const char* path,
                                        const OvInflectionBlock* inflections, int, std::uint32_t nullColour,
                                        const OvGridHeader* header, double, double, std::uint32_t* grid) {
    return CreateGrid(handler, path, inflections, 1, nullColour, header, grid);
}

// Infinite and NaN input is refused, because NaN in a cell means null; GE_WriteNull is the way to
// set that.
GRID_EXPORT int GE_WriteContinuousValue(std::uint32_t grid, std::int32_t c, std::int32_t r, double value) {
    OpenGrid* g = FindGrid(grid);
    if (!g || g->use != GridUse::kWrite || !InGrid(*g->data, c, r) || !std::isfinite(value)) return 0;
    g->data->values[static_cast<std::size_t>(r) * g->data->width + c] = static_cast<float>(value);
    return 1;
}

GRID_EXPORT int GE_WriteNull(std::uint32_t grid, std::int32_t c, std::int32_t r) {
    OpenGrid* g = FindGrid(grid);
    if (!g || g->use != GridUse::kWrite || !InGrid(*g->data, c, r)) return 0;
    g->data->values[static_cast<std::size_t>(r) * g->data->width + c] =
        std::numeric_limits<float>::quiet_NaN();
    return 1;
}

GRID_EXPORT int GE_CloseContinuousGrid(std::uint32_t* grid) {
    return CloseWritten(grid);
}

GRID_EXPORT int GE_CreateClassifiedGrid(const char* handler, const char* path, std::uint32_t nullColour,
                                        const OvGridHeader* header, std::uint32_t* grid) {
    return CreateGrid(handler, path, nullptr, 2, nullColour, header, grid);
}

GRID_EXPORT int GE_WriteClassifiedValue(std::uint32_t grid, std::int32_t c, std::int32_t r,
                                        std::int32_t value) {
    OpenGrid* g = FindGrid(grid);
    if (!g || g->data->type != 2) return 0;
    // This call tests the use and the place of the cell, so only the type had to be tested above.
    return GE_WriteContinuousValue(grid, c, r, value);
}

GRID_EXPORT int GE_CloseClassifiedGrid(std::uint32_t* grid) {
    return CloseWritten(grid);
}

GRID_EXPORT int GE_CountWriteHandlers(int kind, std::int32_t* count) {
    if (!count) return 0;
    *count = kind == 1 ? kGridHandlerCount : 0;
    return 1;
}

// Entries have a fixed size. With a count of 1 only the default is given; a count beyond the table
// leaves the remaining entries untouched.
GRID_EXPORT int GE_FindWriteHandlers(int kind, char (*names)[kGridHandlerNameSize], std::int32_t count) {
    if (kind != 1 || !names || count < 1) return 0;
    for (int i = 0; i < kGridHandlerCount && i < count; ++i)
        std::snprintf(names[i], kGridHandlerNameSize, "%s", kGridHandlers[i].name);
    return 1;
}

// info may be null, to ask only whether the handler exists.
GRID_EXPORT int GE_GetHandlerInfo(int kind, const char* name, OvGridHandlerInfo* info) {
    const GridHandler* h = kind == 1 ? HandlerNamed(name) : nullptr;
    if (!h) return 0;
    if (info) {
        std::snprintf(info->name, sizeof info->name, "%s", h->name);
        std::snprintf(info->description, sizeof info->description, "%s", h->description);
        std::snprintf(info->extension, sizeof info->extension, "tif");
    }
    return 1;
}

// The extension comes without a dot, and is cut if the buffer is too small.
GRID_EXPORT int GE_GetDefaultFileExtension(const char* handler, char* text, std::int32_t size) {
    if (!SameHandler(handler) || !text || size <= 0) return 0;
    std::snprintf(text, static_cast<std::size_t>(size), "tif");
    return 1;
}

// Reads a copy of its own, apart from read handles on the same file, for GE_SetHillshade to fill.
// Shades the file already holds are the starting point; without them cells begin at 0.
// GE_CloseForHillshade saves the result.
GRID_EXPORT int GE_OpenToAddHillshade(const char* path, std::int32_t, std::uint32_t* grid) {
    if (!OpenForUse(path, GridUse::kShade, grid)) return 0;
    GridData& g = *FindGrid(*grid)->data;
    // The colours a layer gave the grid since it was read are what the user
    // sees: the shaded file keeps them, not the ones it was read with.
    for (const auto& [handle, open] : Grids())
        if (handle != *grid && open.use == GridUse::kRead && SameGridFile(open.data->path, g.path) &&
            !SameInflections(open.data->inflections, g.inflections)) {
            g.inflections = open.data->inflections;
            // Makes the close rewrite the grid file even when the shades go to a file of their
            // own.
            g.inflectionsChanged = true;
        }
    try {
        if (g.shade.size() != g.Cells()) g.shade.assign(g.Cells(), 0);
    } catch (const std::bad_alloc&) {
        GE_CloseGrid(grid);
        return 0;
    }
    return 1;
}

// Saves the shades to the side file when one is named, else into the grid file as a second page,
// and closes the handle. A handle opened for another use is closed without saving.
GRID_EXPORT void GE_CloseForHillshade(std::uint32_t* grid) {
    if (!grid) return;
    OpenGrid* g = FindGrid(*grid);
    if (g && g->use == GridUse::kShade) {
        GridData& d = *g->data;
        // Has to come before the write, since GridFileWrite adds the shading page only when this
        // is set.
        d.hasShade = true;
        std::string why;
        if (!d.shadeFile.empty()) GridShadeFileWrite(d.shadeFile, d.width, d.height, d.shade, &why);
        if (d.shadeFile.empty() || d.inflectionsChanged) GridFileWrite(d, d.path, &why);
    }
    GE_CloseGrid(grid);
}

GRID_EXPORT int GE_SetHillshade(std::uint32_t grid, std::int32_t c, std::int32_t r, std::int32_t shade) {
    OpenGrid* g = FindGrid(grid);
    if (!g || g->use != GridUse::kShade || !InGrid(*g->data, c, r) ||
        g->data->shade.size() != g->data->Cells())
        return 0;
    // Held to the range that ReadRows expects: 400 is stored as 255.
    g->data->shade[static_cast<std::size_t>(r) * g->data->width + c] =
        static_cast<std::int16_t>(std::clamp(shade, -255, 255));
    return 1;
}

GRID_EXPORT int GE_ContainHillshade(std::uint32_t grid, int* contains) {
    OpenGrid* g = FindGrid(grid);
    if (!g || !contains) return 0;
    *contains = g->data->hasShade ? 1 : 0;
    return 1;
}

// Fails on a grid without shading. Repeating the present setting leaves the generation alone, so
// pixels already read do not appear outdated.
GRID_EXPORT int GE_DisplayHillshade(std::uint32_t grid, int on) {
    OpenGrid* g = FindGrid(grid);
    if (!g || !g->data->hasShade) return 0;
    if (g->data->showShade != (on != 0)) {
        g->data->showShade = on != 0;
        ++g->data->generation;
    }
    return 1;
}

// Names the side file and, when it already holds shading of this grid's size, loads it at once. A
// file that is missing or does not fit still counts as success, because the name is also where
// GE_CloseForHillshade will write. An empty name puts later shading back inside the grid file.
GRID_EXPORT int GE_SetNameOfOptionalHillshadeFile(std::uint32_t grid, const char* name) {
    OpenGrid* g = FindGrid(grid);
    if (!g || !name) return 0;
    GridData& d = *g->data;
    d.shadeFile = name;
    std::vector<std::int16_t> shade;
    if (!d.shadeFile.empty() && GridShadeFileRead(d.shadeFile, d.width, d.height, &shade)) {
        d.shade = std::move(shade);
        d.hasShade = true;
        ++d.generation;
    }
    return 1;
}

// Without a side file the shading lies in the grid file, so the grid's own path is given.
GRID_EXPORT int GE_GetNameOfHillshadeFile(std::uint32_t grid, char* name, std::int32_t size) {
    OpenGrid* g = FindGrid(grid);
    if (!g || !name || size <= 0 || !g->data->hasShade) return 0;
    std::snprintf(name, static_cast<std::size_t>(size), "%s",
                  g->data->shadeFile.empty() ? g->data->path.c_str() : g->data->shadeFile.c_str());
    return 1;
}
