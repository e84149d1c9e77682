// Grid files: float GeoTIFF read and written through libtiff and libgeotiff.
#include "platform/grid/grid_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <geotiff/geotiffio.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {

constexpr ttag_t kTagGridInfo = 65024;  // the engine's settings
constexpr ttag_t kTagNoData = 42113;    // the no-data value as text, as other programs write it
constexpr std::uint32_t kGridRowsPerStrip = 16;

// libtiff refuses to set tags it does not know, so both are described here as text of variable
// length. The zero before each name means that the tag is set and read as a plain string, with no
// length argument.
TIFFFieldInfo gGridFields[] = {
    {kTagGridInfo, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("OrvaneGridSettings")},
    {kTagNoData, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoDataValue")},
};

// The extender installed before ours. It is still called, or libgeotiff's tags would become
// unknown.
TIFFExtendProc gGridParentExtender = nullptr;

void GridTagExtender(TIFF* tif) {
    TIFFMergeFieldInfo(tif, gGridFields, sizeof gGridFields / sizeof gGridFields[0]);
    if (gGridParentExtender) gGridParentExtender(tif);
}

// Has to run before a TIFF is opened, and only once: a second run would get GridTagExtender back
// as its own parent, and it would then call itself without end.
void GridTagsKnown() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Files are opened with TIFFOpenExt and not XTIFFOpen, so libgeotiff has to be set up by
        // hand.
        XTIFFInitialize();
        gGridParentExtender = TIFFSetTagExtender(GridTagExtender);
    });
}

// Gathers libtiff's errors in the log of the GridTiff they belong to, joined by semicolons. Once
// the log has 2048 characters further messages are dropped, so a badly broken file cannot make it
// grow without end. Returning 1 tells libtiff that the message is dealt with and keeps it from the
// global handler.
int GridKeepMessage(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* log = static_cast<std::string*>(user);
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    if (log && log->size() < 2048) {
        if (!log->empty()) *log += "; ";
        if (module && *module) *log += std::string(module) + ": ";
        *log += text;
    }
    return 1;
}

int GridIgnoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// A read-only stream over bytes in memory, which libtiff works through the callbacks below. The
// bytes are borrowed and must outlive the open TIFF.
struct GridMemory {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0, pos = 0;
};
tmsize_t GridMemRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<GridMemory*>(h);
    if (n <= 0 || m->pos >= m->size) return 0;
    // Gives what is left when more is asked for: 100 bytes wanted at position 950 of 1000 yield
    // 50.
    std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, take);
    m->pos += take;
    return static_cast<tmsize_t>(take);
}
tmsize_t GridMemWrite(thandle_t, void*, tmsize_t) {
    return -1;
}
toff_t GridMemSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<GridMemory*>(h);
    std::uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    // Only a sum that would wrap is refused. A place beyond the end is accepted, and GridMemRead
    // then returns 0 there.
    if (off > std::numeric_limits<std::uint64_t>::max() - base) return static_cast<toff_t>(-1);
    m->pos = base + off;
    return m->pos;
}
int GridMemClose(thandle_t) {
    return 0;
}
toff_t GridMemSize(thandle_t h) {
    return static_cast<GridMemory*>(h)->size;
}
// Offers no mapping, so the data goes through GridMemRead.
int GridMemMap(thandle_t, void**, toff_t*) {
    return 0;
}
void GridMemUnmap(thandle_t, void*, toff_t) {}

// An open TIFF with its own error log; closed with it.
struct GridTiff {
    TIFF* tif = nullptr;
    TIFFOpenOptions* options = nullptr;
    // libtiff holds the addresses of log and memory, so the object must stay where it is while the
    // TIFF is open.
    std::string log;
    GridMemory memory;
    std::uint64_t fileSize = 0;
    ~GridTiff() {
        // Closing can still report errors into log, which exists until this body has ended.
        if (tif) XTIFFClose(tif);
        if (options) TIFFOpenOptionsFree(options);
    }
    // Opens the file at path or, when path is null, the bytes in data; those are read only,
    // whatever mode says. Meant to be called once for each object.
    bool Open(const std::string* path, const std::uint8_t* data, std::size_t size, const char* mode) {
        GridTagsKnown();
        options = TIFFOpenOptionsAlloc();
        if (!options) return false;
        TIFFOpenOptionsSetErrorHandlerExtR(options, GridKeepMessage, &log);
        TIFFOpenOptionsSetWarningHandlerExtR(options, GridIgnoreWarning, nullptr);
        // A wrong size in a file cannot make libtiff take more than 1 GiB in one piece.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{1} << 30);
        if (path) {
            if (mode[0] == 'r') {
                // Keeps out folders, pipes and devices, and gives the size that StripsInside
                // measures against.
                struct stat st {};
                if (::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                    log = "the file cannot be read";
                    return false;
                }
                fileSize = static_cast<std::uint64_t>(st.st_size);
            }
            tif = TIFFOpenExt(path->c_str(), mode, options);
        } else {
            memory = GridMemory{data, size, 0};
            fileSize = size;
            tif = TIFFClientOpenExt("memory", "rm", &memory, GridMemRead, GridMemWrite, GridMemSeek,
                                    GridMemClose, GridMemSize, GridMemMap, GridMemUnmap, options);
        }
        if (!tif && log.empty()) log = "not a TIFF file";
        return tif != nullptr;
    }
};

// Checks where the page's data lies before it is read, so a file that was cut off is refused
// early. Subtracting avoids a sum that could wrap: in a file of 1000 bytes, offset 900 leaves 100,
// so a strip of 200 is refused. Empty strips are refused too.
bool StripsInside(TIFF* tif, std::uint64_t fileSize, std::string* why) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::uint64_t *offsets = nullptr, *counts = nullptr;
    if (count == 0 || !TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets ||
        !counts) {
        *why = "the strip places are missing";
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        if (counts[i] == 0 || offsets[i] > fileSize || counts[i] > fileSize - offsets[i]) {
            *why = "strip " + std::to_string(i) + " lies outside the file";
            return false;
        }
    return true;
}

// One page of single samples into doubles (NaN where `noData` says so).
bool ReadSamples(TIFF* tif, std::uint32_t w, std::uint32_t h, std::vector<double>* out, std::string* why) {
    // The no-data mark plays no part here; ReadGrid applies it to the doubles afterwards. The
    // accepted sample kinds, 32-bit integers included, fit a double exactly.
    std::uint16_t bps = 0, spp = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const bool known =
        (format == SAMPLEFORMAT_IEEEFP && (bps == 32 || bps == 64)) ||
        ((format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT) && (bps == 8 || bps == 16 || bps == 32));
    if (!known || spp < 1) {
        *why = "the cells are not numbers the grid engine reads";
        return false;
    }
    // With separate planes only the first is read, as its strips or tiles come first in the
    // numbering. Interleaved samples would put values of other channels into the cells.
    if (spp != 1 && planar != PLANARCONFIG_SEPARATE) {
        *why = "a grid has one value a cell";
        return false;
    }
    const bool tiled = TIFFIsTiled(tif) != 0;
    std::uint32_t tw = w, th = 0;
    if (tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) ||
            tw == 0 || th == 0 || tw > (1u << 16) || th > (1u << 16)) {
            *why = "the tiles have no size";
            return false;
        }
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &th);
        // A strip may claim more rows than the page has, and the default is the largest number
        // there is, so it is cut to the page height.
        if (th == 0 || th > h) th = h;
    }
    const std::uint64_t bandBytes = tiled ? static_cast<std::uint64_t>(TIFFTileSize64(tif))
                                          : static_cast<std::uint64_t>(TIFFStripSize64(tif));
    const std::uint64_t bytes = bps / 8;
    // A tile has to hold all its cells and a strip at least one row. The upper bound keeps a wrong
    // size from asking for a buffer beyond 1 GiB.
    if (bandBytes == 0 || bandBytes > (std::uint64_t{1} << 30) ||
        bandBytes < static_cast<std::uint64_t>(tiled ? tw : w) * (tiled ? th : 1) * bytes) {
        *why = "the strips have a wrong size";
        return false;
    }
    try {
        out->assign(static_cast<std::size_t>(w) * h, 0.0);
    } catch (const std::bad_alloc&) {
        *why = "the grid does not fit in memory";
        return false;
    }
    std::vector<std::uint8_t> buf(bandBytes);
    // libtiff has already put the bytes in the machine's order, so copying them into the matching
    // type is enough.
    auto value = [&](const std::uint8_t* p) -> double {
        switch (format) {
            case SAMPLEFORMAT_IEEEFP:
                if (bps == 32) {
                    float f;
                    std::memcpy(&f, p, 4);
                    return f;
                } else {
                    double d;
                    std::memcpy(&d, p, 8);
                    return d;
                }
            case SAMPLEFORMAT_INT:
                if (bps == 8) return static_cast<std::int8_t>(*p);
                if (bps == 16) {
                    std::int16_t v;
                    std::memcpy(&v, p, 2);
                    return v;
                } else {
                    std::int32_t v;
                    std::memcpy(&v, p, 4);
                    return v;
                }
            default:
                if (bps == 8) return *p;
                if (bps == 16) {
                    std::uint16_t v;
                    std::memcpy(&v, p, 2);
                    return v;
                } else {
                    std::uint32_t v;
                    std::memcpy(&v, p, 4);
                    return v;
                }
        }
    };
    if (!tiled) {
        // Rounds up: 100 rows in strips of 16 make 7 strips, the last with 100 - 96 = 4 rows.
        const std::uint32_t strips = (h + th - 1) / th;
        for (std::uint32_t s = 0; s < strips; ++s) {
            const std::uint32_t rows = std::min(th, h - s * th);
            const tmsize_t want = static_cast<tmsize_t>(static_cast<std::uint64_t>(rows) * w * bytes);
            // A strip that decodes short counts as failed; otherwise bytes left from the strip
            // before would pass for cells.
            if (TIFFReadEncodedStrip(tif, s, buf.data(), want) < want) {
                *why = "strip " + std::to_string(s) + " cannot be read";
                return false;
            }
            for (std::uint32_t r = 0; r < rows; ++r)
                for (std::uint32_t c = 0; c < w; ++c)
                    (*out)[static_cast<std::size_t>(s * th + r) * w + c] =
                        value(buf.data() + (static_cast<std::size_t>(r) * w + c) * bytes);
        }
        return true;
    }
    for (std::uint32_t y = 0; y < h; y += th)
        for (std::uint32_t x = 0; x < w; x += tw) {
            if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), buf.data(),
                                    static_cast<tmsize_t>(bandBytes)) < 0) {
                *why = "a tile cannot be read";
                return false;
            }
            // Tiles at the right and bottom edges reach past the grid and are clipped. With 300
            // columns and tiles 256 wide the second tile gives 44 columns, yet its rows still lie
            // 256 cells apart in the buffer.
            for (std::uint32_t r = 0; r < th && y + r < h; ++r)
                for (std::uint32_t c = 0; c < tw && x + c < w; ++c)
                    (*out)[static_cast<std::size_t>(y + r) * w + x + c] =
                        value(buf.data() + (static_cast<std::size_t>(r) * tw + c) * bytes);
        }
    return true;
}

// Fills g from the first page and its shading from a second. The engine's own settings are read
// first, and bounds and coordinate system are sought in the GeoTIFF tags only where those left a
// gap. Tag texts belong to the current page, so they are used before TIFFReadDirectory moves on.
// After a failure g may be partly filled.
bool ReadGrid(GridTiff& t, GridData* g, std::string* why) {
    TIFF* tif = t.tif;
    std::uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) || w == 0 ||
        h == 0) {
        *why = "the grid has no size";
        return false;
    }
    // Tested in 64 bits and before memory is taken for the cells.
    if (static_cast<std::uint64_t>(w) * h > kGridMaxCells) {
        *why = "the grid has too many cells";
        return false;
    }
    // A grid written again keeps the form its file has.
    std::uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    g->compressed = compression != COMPRESSION_NONE;
    if (!StripsInside(tif, t.fileSize, why)) return false;
    g->width = static_cast<std::int32_t>(w);
    g->height = static_cast<std::int32_t>(h);
    const char* info = nullptr;
    if (TIFFGetField(tif, kTagGridInfo, &info) && info) GridInfoParse(info, std::strlen(info), g);
    // NaN equals nothing, so without a usable no-data text the comparison below matches no cell.
    double noData = std::numeric_limits<double>::quiet_NaN();
    const char* noDataText = nullptr;
    if (TIFFGetField(tif, kTagNoData, &noDataText) && noDataText) {
        const char* p = noDataText;
        while (*p == ' ') ++p;
        double v = 0;
        // from_chars does not skip spaces itself, so a text such as " -9999" would fail without
        // the loop above.
        auto r = std::from_chars(p, p + std::strlen(p), v);
        if (r.ec == std::errc()) noData = v;
    }
    std::vector<double> values;
    if (!ReadSamples(tif, w, h, &values, why)) return false;
    g->values.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        // Infinite samples become null as well, which keeps them out of the range and the colours.
        g->values[i] = !std::isfinite(v) || v == noData ? std::numeric_limits<float>::quiet_NaN()
                                                        : static_cast<float>(v);
    }
    // Where the grid lies, when the settings do not say: the tie point and scale.
    if (g->east == g->west || g->north == g->south) {
        std::uint16_t n1 = 0, n2 = 0;
        double *scale = nullptr, *ties = nullptr;
        if (TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &n1, &scale) && scale && n1 >= 2 &&
            TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &n2, &ties) && ties && n2 >= 6 &&
            std::isfinite(scale[0]) && std::isfinite(scale[1]) && std::isfinite(ties[3]) &&
            std::isfinite(ties[4])) {
            // The tie point links column ties[0] and row ties[1] to a place on the map. With
            // column 10 and row 5 at (500, 900) and cells of 2 units, west is 480 and north 910;
            // 100 columns and 50 rows then give east 680 and south 810.
            g->west = ties[3] - ties[0] * scale[0];
            g->north = ties[4] + ties[1] * scale[1];
            g->east = g->west + w * scale[0];
            g->south = g->north - h * scale[1];
        } else {
            // With no place known the grid is laid out in cell units, so its bounds still span an
            // area.
            g->west = 0, g->south = 0, g->east = w, g->north = h;
        }
    }
    if (g->clause.empty()) {
        if (GTIF* gt = GTIFNew(tif)) {
            unsigned short pcs = 0, gcs = 0;
            // The projected code is tried first, because a projected file may also name the
            // geographic system beneath it. A user-defined code stands for no EPSG entry and is
            // passed over.
            if (GTIFKeyGet(gt, ProjectedCSTypeGeoKey, &pcs, 0, 1) == 1 && pcs > 0 && pcs != KvUserDefined)
                g->clause = "EPSG:" + std::to_string(pcs);
            else if (GTIFKeyGet(gt, GeographicTypeGeoKey, &gcs, 0, 1) == 1 && gcs > 0 && gcs != KvUserDefined)
                g->clause = "EPSG:" + std::to_string(gcs);
            GTIFFree(gt);
        }
    }
    // The relief shading of the second page, when it is one.
    if (TIFFReadDirectory(tif)) {
        std::uint32_t sw = 0, sh = 0;
        std::uint16_t bps = 0, format = SAMPLEFORMAT_UINT;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &sw);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &sh);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
        std::vector<double> shades;
        std::string ignored;
        // A second page of another size or kind is not an error: the grid is then read without
        // shading and the message is dropped.
        if (sw == w && sh == h && bps == 16 && format == SAMPLEFORMAT_INT &&
            StripsInside(tif, t.fileSize, &ignored) && ReadSamples(tif, w, h, &shades, &ignored)) {
            g->shade.resize(shades.size());
            for (std::size_t i = 0; i < shades.size(); ++i)
                g->shade[i] = static_cast<std::int16_t>(std::clamp(shades[i], -255.0, 255.0));
            g->hasShade = true;
        }
    }
    g->ComputeRange();
    return true;
}

// The tags come before the strips, since libtiff needs the form of a page before it takes data.
// The page is left unfinished: WriteReplacing flushes it, or GridFileWrite ends it to begin
// another.
bool WriteFloatPage(TIFF* tif, const GridData& g, std::string* why) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(g.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(g.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, g.compressed ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kGridRowsPerStrip);
    // The bounds are outer edges, so 100 columns between 480 and 680 make cells of 2 units. The
    // tie point then puts the grid's top left corner at west and north.
    const double sx = (g.east - g.west) / g.width, sy = (g.north - g.south) / g.height;
    double scale[3] = {sx, sy, 0};
    double ties[6] = {0, 0, 0, g.west, g.north, 0};
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, ties);
    // Null cells are stored as NaN, and this tells other programs so.
    TIFFSetField(tif, kTagNoData, "nan");
    const std::string info = GridInfoText(g);
    TIFFSetField(tif, kTagGridInfo, info.c_str());
    if (GTIF* gt = GTIFNew(tif)) {
        // A pixel covers an area, so the tie point means the corner of the first cell and not its
        // middle.
        GTIFKeySet(gt, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
        GTIFWriteKeys(gt);
        GTIFFree(gt);
    }
    for (std::int32_t y = 0, s = 0; y < g.height; y += kGridRowsPerStrip, ++s) {
        // The last strip takes only the rows that remain; a full count there would read past the
        // end of the values.
        const std::int32_t rows = std::min<std::int32_t>(kGridRowsPerStrip, g.height - y);
        const void* p = g.values.data() + static_cast<std::size_t>(y) * g.width;
        if (TIFFWriteEncodedStrip(tif, static_cast<std::uint32_t>(s), const_cast<void*>(p),
                                  static_cast<tmsize_t>(rows) * g.width * 4) < 0) {
            *why = "the grid cannot be written";
            return false;
        }
    }
    return true;
}

// Serves both as the second page of a grid file and as a file of its own. ReadGrid recognises the
// page by its size and its signed 16-bit cells, not by the description.
bool WriteShadePage(TIFF* tif, std::int32_t w, std::int32_t h, const std::vector<std::int16_t>& shade,
                    std::string* why) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kGridRowsPerStrip);
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, "relief shading");
    for (std::int32_t y = 0, s = 0; y < h; y += kGridRowsPerStrip, ++s) {
        const std::int32_t rows = std::min<std::int32_t>(kGridRowsPerStrip, h - y);
        const void* p = shade.data() + static_cast<std::size_t>(y) * w;
        if (TIFFWriteEncodedStrip(tif, static_cast<std::uint32_t>(s), const_cast<void*>(p),
                                  static_cast<tmsize_t>(rows) * w * 2) < 0) {
            *why = "the shading cannot be written";
            return false;
        }
    }
    return true;
}

// The mask holds the text to six digits, which fit t together with the ending zero.
std::string Hex6(std::uint32_t c) {
    char t[8];
    std::snprintf(t, sizeof t, "%06X", c & 0xFFFFFF);
    return t;
}

// A save writes a file of its own beside the target ("<name>.new~" and six
// letters), locked while it is written, and renames it over the target at
// the end. One that nothing holds locked was left by a save that was cut
// short: the next read or save of the target removes it.
const char* const kGridWorkMark = ".new~";

void RemoveLeftWork(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // For a file directly under the root the folder is "/" and not an empty text; a bare name
    // means the current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kGridWorkMark;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        const std::string left = folder + "/" + e->d_name;
        // A link is not followed, and a file that cannot be opened is left alone. The lock belongs
        // to the open file and not to the process, so a save running in this same process is
        // noticed as well.
        const int fd = ::open(left.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // A save under way holds its file locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(left.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// Writes through a file beside the target, renamed over it at the end.
template <typename Fill>
bool WriteReplacing(const std::string& path, std::string* why, Fill fill) {
    RemoveLeftWork(path);
    // Made in the target's folder, because rename replaces a file in one step only within one file
    // system. mkostemp needs the six X at the very end, to turn them into a name not yet taken.
    std::string temp = path + kGridWorkMark + "XXXXXX";
    // This descriptor keeps the lock until the rename is done. libtiff opens the same file again
    // by name, which empties it but does not replace it, so lock and permissions still apply to
    // the file being written.
    const int lock = ::mkostemp(temp.data(), O_CLOEXEC);
    if (lock < 0) {
        *why = "the file cannot be created";
        return false;
    }
    ::flock(lock, LOCK_EX);
    bool ok = false;
    {
        // This block ends before the rename so that the TIFF is closed by then. The log goes with
        // it, which is why its text is copied out inside.
        GridTiff t;
        if (!t.Open(&temp, nullptr, 0, "w")) {
            *why = t.log.empty() ? "the file cannot be created" : t.log;
            ::unlink(temp.c_str());
            ::close(lock);
            return false;
        }
        ok = fill(t.tif);
        // Closing reports no failure, so the flush is where a full disk shows while the target is
        // still untouched.
        if (ok && t.tif && !TIFFFlush(t.tif)) ok = false;
        // A reason that fill gave is kept; libtiff's messages stand in when there is none.
        if (!ok && why->empty()) *why = t.log;
    }
    // A new file gets the permissions a plain create gives, not the private ones of its work file.
    if (ok) {
        // umask tells the old mask only by setting a new one, so the old is put back at once. A
        // mask of 022 gives the file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(lock, 0666 & ~mask);
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        *why = "the file cannot be replaced";
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    ::close(lock);
    return ok;
}

}  // namespace

// Starts with lowest above highest, which the first value sets right. If that still holds at the
// end, no cell has a value and both become 0.
void GridData::ComputeRange() {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (float v : values)
        if (!std::isnan(v)) lo = std::min<double>(lo, v), hi = std::max<double>(hi, v);
    if (lo > hi) lo = hi = 0;
    minimum = lo;
    maximum = hi;
}

// Writes the settings as lines of a keyword and its values, which GridInfoParse reads back. The
// inflections need their count in front because their own lines carry no keyword. Seventeen digits
// are enough to bring a double back exactly.
std::string GridInfoText(const GridData& g) {
    std::string s = "orvane-grid 1\n";
    s += "type " + std::to_string(g.type) + "\n";
    s += "null " + Hex6(g.nullColour) + " " + (g.nullTransparent ? "1" : "0") + "\n";
    if (!g.clause.empty()) s += "coordsys " + g.clause + "\n";
    char b[160];
    std::snprintf(b, sizeof b, "bounds %.17g %.17g %.17g %.17g\n", g.west, g.south, g.east, g.north);
    s += b;
    const int n = std::clamp<int>(g.inflections.count, 0, 255);
    s += "inflections " + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) {
        const OvInflectionColour& c = g.inflections.colours[i];
        std::snprintf(b, sizeof b, "%.17g %02X%02X%02X\n", g.inflections.values[i], c.red, c.green, c.blue);
        s += b;
    }
    return s;
}

// Takes over what the text holds in good form and leaves the rest of g as it was. Lines with an
// unknown keyword, such as the heading, are passed over.
void GridInfoParse(const char* text, std::size_t size, GridData* g) {
    const char* p = text;
    const char* end = text + size;
    int inflectionsLeft = 0, inflection = 0;
    // This helper and the next move q past what they read, so calls chained on one line take its
    // items in turn. Infinite and NaN numbers are refused.
    auto number = [](const char*& q, const char* e, double* v) {
        while (q < e && *q == ' ') ++q;
        auto r = std::from_chars(q, e, *v);
        if (r.ec != std::errc()) return false;
        q = r.ptr;
        return std::isfinite(*v);
    };
    auto colour = [](const char*& q, const char* e, std::uint32_t* c) {
        while (q < e && *q == ' ') ++q;
        auto r = std::from_chars(q, e, *c, 16);
        if (r.ec != std::errc()) return false;
        q = r.ptr;
        *c &= 0xFFFFFF;
        return true;
    };
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!eol) eol = end;
        std::string line(p, eol);
        const char* q = line.c_str();
        const char* e = q + line.size();
        double v = 0;
        std::uint32_t c = 0;
        // While inflection lines are due, a line is read as one whatever it says. A bad one is
        // left out but still counted off, so the keyword line after the list is not swallowed.
        if (inflectionsLeft > 0) {
            if (number(q, e, &v) && colour(q, e, &c) && inflection < 255) {
                g->inflections.values[inflection] = v;
                // The casts keep the low 8 bits, so FF8000 splits into 255, 128 and 0.
                g->inflections.colours[inflection] = {static_cast<std::uint8_t>(c >> 16),
                                                      static_cast<std::uint8_t>(c >> 8),
                                                      static_cast<std::uint8_t>(c), 0};
                g->inflections.count = static_cast<std::int16_t>(++inflection);
            }
            --inflectionsLeft;
        } else if (line.rfind("type ", 0) == 0) {
            q += 5;
            if (number(q, e, &v) && (v == 1 || v == 2)) g->type = static_cast<std::int16_t>(v);
        } else if (line.rfind("null ", 0) == 0) {
            q += 5;
            if (colour(q, e, &c)) {
                g->nullColour = c;
                // The flag may be missing; the colour before it still counts.
                if (number(q, e, &v)) g->nullTransparent = v != 0;
            }
        } else if (line.rfind("coordsys ", 0) == 0) {
            g->clause = line.substr(9, 299);
        } else if (line.rfind("bounds ", 0) == 0) {
            q += 7;
            // The four edges are taken together or not at all, so a broken line cannot mix old and
            // new ones.
            double b[4];
            if (number(q, e, &b[0]) && number(q, e, &b[1]) && number(q, e, &b[2]) && number(q, e, &b[3]))
                g->west = b[0], g->south = b[1], g->east = b[2], g->north = b[3];
        } else if (line.rfind("inflections ", 0) == 0) {
            q += 12;
            if (number(q, e, &v)) {
                // A new count starts the list afresh and is held to the 255 entries used
                // elsewhere.
                inflectionsLeft = static_cast<int>(std::clamp(v, 0.0, 255.0));
                inflection = 0;
                g->inflections.count = 0;
            }
        }
        // The last line may lack its newline; p then stops exactly at the end.
        p = eol + (eol < end ? 1 : 0);
    }
}

bool GridFileRead(const std::string& path, GridData* g, std::string* why) {
    RemoveLeftWork(path);
    GridTiff t;
    if (!t.Open(&path, nullptr, 0, "r")) {
        *why = t.log;
        return false;
    }
    // Remembered because a shaded or written grid is saved back to this path.
    g->path = path;
    if (!ReadGrid(t, g, why)) {
        if (why->empty()) *why = t.log;
        return false;
    }
    return true;
}

// Reads as GridFileRead does, but leaves g->path alone. The TIFF is closed on return, so the bytes
// are needed only during the call.
bool GridFileReadMemory(const std::uint8_t* data, std::size_t size, GridData* g, std::string* why) {
    GridTiff t;
    if (!t.Open(nullptr, data, size, "r")) {
        *why = t.log;
        return false;
    }
    return ReadGrid(t, g, why);
}

// A grid whose values do not match its size is refused before the target is touched. Shading
// becomes a second page only when no side file is named for it.
bool GridFileWrite(const GridData& g, const std::string& path, std::string* why) {
    if (g.width <= 0 || g.height <= 0 || g.values.size() != g.Cells()) {
        *why = "the grid has no cells";
        return false;
    }
    return WriteReplacing(path, why, [&](TIFF* tif) {
        if (!WriteFloatPage(tif, g, why)) return false;
        if (g.hasShade && g.shadeFile.empty() && g.shade.size() == g.Cells()) {
            // Ends the first page; the tags set after this belong to the second.
            if (!TIFFWriteDirectory(tif)) return false;
            if (!WriteShadePage(tif, g.width, g.height, g.shade, why)) return false;
        }
        return true;
    });
}

// Shades are matched to cells by index, so a file of another size is refused. Other number types
// are accepted and held to -255..255. The caller's vector stays as it was when the file cannot be
// used.
bool GridShadeFileRead(const std::string& path, std::int32_t w, std::int32_t h,
                       std::vector<std::int16_t>* shade) {
    GridTiff t;
    if (!t.Open(&path, nullptr, 0, "r")) return false;
    std::uint32_t sw = 0, sh = 0;
    TIFFGetField(t.tif, TIFFTAG_IMAGEWIDTH, &sw);
    TIFFGetField(t.tif, TIFFTAG_IMAGELENGTH, &sh);
    if (static_cast<std::int32_t>(sw) != w || static_cast<std::int32_t>(sh) != h) return false;
    std::string why;
    std::vector<double> values;
    if (!StripsInside(t.tif, t.fileSize, &why) || !ReadSamples(t.tif, sw, sh, &values, &why)) return false;
    shade->resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        (*shade)[i] = static_cast<std::int16_t>(std::clamp(values[i], -255.0, 255.0));
    return true;
}

bool GridShadeFileWrite(const std::string& path, std::int32_t w, std::int32_t h,
                        const std::vector<std::int16_t>& shade, std::string* why) {
    // Tested before a work file is made, as WriteShadePage reads w * h shades without checking.
    if (shade.size() != static_cast<std::size_t>(w) * h) return false;
    return WriteReplacing(path, why, [&](TIFF* tif) { return WriteShadePage(tif, w, h, shade, why); });
}
