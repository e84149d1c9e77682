// TIFF and GeoTIFF pictures through libtiff and libgeotiff. Everything the
// file claims (sizes, strip and tile places) is checked against the file
// before any pixel is read, so a damaged file is refused, never drawn.
#include <geotiff/geotiffio.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "platform/raster/raster_picture.h"
#include "platform/raster/worldfile.h"

namespace {

// Decodes TIFF pictures from a path or a memory block into planes. Open checks the size, the
// sample layout and the place of each strip or tile, then settles one of three modes with its kind
// and bytesPerPixel; Decode sizes the plane from those and calls that mode's routine. The native
// and float routines pull rows through ReadBand into the shared buffer band_, while the third
// leaves conversion to libtiff. Registration comes from GeoTIFF tags, or from a world file when
// they give no points. Errors libtiff reports gather in log_ and serve as failure reasons.
struct TiffMemory {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TiffMemory*>(h);
    // A position at or past the end reads as 0 bytes, and a read across the end is cut short: with
    // size 100 and pos 90, a request for 20 copies 10. The test also keeps size - pos from
    // wrapping below zero.
    if (n <= 0 || m->pos >= m->size) return 0;
    std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, take);
    m->pos += take;
    return static_cast<tmsize_t>(take);
}
tmsize_t MemWrite(thandle_t, void*, tmsize_t) {
    return -1;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TiffMemory*>(h);
    std::uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    // The sum base + off must not wrap round 64 bits. Seeking past the end is allowed and only
    // makes the next MemRead return 0.
    if (off > std::numeric_limits<std::uint64_t>::max() - base) return static_cast<toff_t>(-1);
    m->pos = base + off;
    return m->pos;
}
int MemClose(thandle_t) {
    return 0;
}
toff_t MemSize(thandle_t h) {
    return static_cast<TiffMemory*>(h)->size;
}
int MemMap(thandle_t, void**, toff_t*) {
    return 0;
}
void MemUnmap(thandle_t, void*, toff_t) {}

int KeepTiffMessage(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* log = static_cast<std::string*>(user);
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    // The length is tested before a message is added, so the log can pass 2048 by one message,
    // whose text is cut to 511 characters. A file that raises an error for each strip therefore
    // cannot grow it without bound.
    if (log->size() < 2048) {
        if (!log->empty()) *log += "; ";
        if (module && *module) *log += std::string(module) + ": ";
        *log += text;
    }
    return 1;  // handled: nothing reaches the process-wide handlers
}

int IgnoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Registers the GeoTIFF tags with libtiff once per process, whatever thread comes first. It has to
// run before a file is opened, or TIFFGetField would not know the tags that ReadGeoRegistration
// asks for.
void GeoTagsKnown() {
    static std::once_flag once;
    std::call_once(once, [] { XTIFFInitialize(); });
}

// How Decode gets its pixels: kNative unpacks integer samples of up to 16 bits, kFloatGrey
// stretches one floating-point channel to grey, and kRgba lets libtiff convert what else it can.
enum class TiffMode { kNative, kFloatGrey, kRgba };

class TiffPicture : public PictureReader {
  public:
    ~TiffPicture() override {
        // The destructor's body runs before the members are destroyed, so log_ and memory_, to
        // which libtiff was given pointers, still exist while the file closes.
        if (tif_) XTIFFClose(tif_);
        if (options_) TIFFOpenOptionsFree(options_);
    }

    bool Open(const std::string* path, const std::uint8_t* data, std::size_t size, std::int32_t* error,
              std::string* why);
    int Decode(Plane* plane, std::int32_t step, std::int32_t* error, std::string* why) override;

  private:
    bool CheckPlaces(std::uint64_t fileSize, std::string* why);
    void ReadGeoRegistration();
    int DecodeNative(Plane* plane, std::int32_t step, std::string* why);
    int DecodeFloat(Plane* plane, std::int32_t step, std::string* why);
    int DecodeRgba(Plane* plane, std::int32_t step, std::string* why);
    // Rows [first, first + count) of the picture, decoded, into band_ (a row
    // every scanline_ bytes); 0 on a read error.
    int ReadBand(std::uint32_t band, std::uint32_t* first, std::uint32_t* count);
    void ConvertRow(const std::uint8_t* row, Plane* plane, std::int32_t planeRow, std::int32_t step) const;
    std::uint32_t Sample(const std::uint8_t* row, std::uint64_t index) const;
    std::uint8_t To8(std::uint32_t v) const;

    TIFF* tif_ = nullptr;
    TIFFOpenOptions* options_ = nullptr;
    TiffMemory memory_;
    std::string log_;
    TiffMode mode_ = TiffMode::kNative;
    std::uint16_t bps_ = 1, spp_ = 1, photometric_ = PHOTOMETRIC_MINISBLACK, planar_ = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat_ = SAMPLEFORMAT_UINT;
    // Index of the alpha sample within a pixel, or -1 without one: 3 for RGB plus alpha, 1 for
    // grey plus alpha.
    int alphaSample_ = -1;
    // Whether colours are stored already multiplied by alpha; ConvertRow then divides them back.
    bool assocAlpha_ = false;
    bool tiled_ = false;
    std::uint32_t rowsPerStrip_ = 0, tileWidth_ = 0, tileHeight_ = 0;
    // Bytes of one row over the full picture width, for tiled files too.
    std::uint64_t scanline_ = 0;
    std::uint32_t colourMap_[256] = {};
    // This buffer and tile_ only grow and are reused from band to band, so bytes of an earlier
    // band may remain past the current rows.
    std::vector<std::uint8_t> band_;
    std::vector<std::uint8_t> tile_;
};

// The error code is set ahead of each group of checks and holds for a failure in that group unless
// a branch overrides it; kOvErrNone is set only at the end. A new check has to go into the group
// whose code fits it.
bool TiffPicture::Open(const std::string* path, const std::uint8_t* data, std::size_t size,
                       std::int32_t* error, std::string* why) {
    GeoTagsKnown();
    *error = kOvErrFormat;
    std::uint64_t fileSize = size;
    if (path) {
        struct stat st {};
        if (::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            *error = kOvErrNotFound;
            *why = "the file cannot be read";
            return false;
        }
        fileSize = static_cast<std::uint64_t>(st.st_size);
    }
    options_ = TIFFOpenOptionsAlloc();
    if (!options_) {
        *error = kOvErrTooLarge;
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options_, KeepTiffMessage, &log_);
    TIFFOpenOptionsSetWarningHandlerExtR(options_, IgnoreTiffWarning, nullptr);
    // Caps any single allocation inside libtiff at 256 MiB, so a false count in a tag makes the
    // open or read fail instead of claiming the memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options_, static_cast<tmsize_t>(kPictureMaxBand));
    if (path) {
        tif_ = TIFFOpenExt(path->c_str(), "r", options_);
    } else {
        memory_ = TiffMemory{data, size, 0};
        // The m in the mode turns memory mapping off, and the bytes come through the callbacks
        // with &memory_ as their handle. memory_ must keep its address while tif_ is open.
        tif_ = TIFFClientOpenExt("memory", "rm", &memory_, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                                 MemMap, MemUnmap, options_);
    }
    if (!tif_) {
        *error = log_.empty() ? kOvErrFormat : kOvErrDamaged;
        *why = log_.empty() ? "not a TIFF file" : log_;
        return false;
    }
    *error = kOvErrDamaged;
    std::uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &h) ||
        w == 0 || h == 0) {
        *why = "the picture has no size";
        return false;
    }
    if (w > static_cast<std::uint32_t>(kPictureMaxSide) || h > static_cast<std::uint32_t>(kPictureMaxSide)) {
        *error = kOvErrTooLarge;
        *why = "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
        return false;
    }
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bps_);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &spp_);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_PLANARCONFIG, &planar_);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLEFORMAT, &sampleFormat_);
    // libtiff has no default for this tag, so a missing one is filled in from the sample count:
    // three or more are taken as RGB, fewer as grey with 0 as black.
    if (!TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric_))
        photometric_ = spp_ >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (spp_ < 1 || spp_ > 16 ||
        !(bps_ == 1 || bps_ == 2 || bps_ == 4 || bps_ == 8 || bps_ == 16 || bps_ == 32 || bps_ == 64)) {
        *error = kOvErrFormat;
        *why = "samples of " + std::to_string(bps_) + " bits are not read";
        return false;
    }
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    if (TIFFGetField(tif_, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 && extraTypes &&
        extraCount <= spp_ &&
        (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA)) {
        // Extra samples come last in a pixel, so the first of them sits at spp_ - extraCount: 4
        // samples with 1 extra give index 3. Only the first extra sample is considered as alpha.
        alphaSample_ = spp_ - extraCount;
        assocAlpha_ = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    tiled_ = TIFFIsTiled(tif_) != 0;
    if (tiled_) {
        if (!TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth_) ||
            !TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tileHeight_) || tileWidth_ == 0 || tileHeight_ == 0 ||
            tileWidth_ > (1u << 16) || tileHeight_ > (1u << 16)) {
            *why = "the tiles have no size";
            return false;
        }
    } else {
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip_);
        // Without the tag libtiff gives the largest 32-bit number, meaning one strip for the whole
        // picture. Cutting it to h keeps the rounding sums that count bands from wrapping.
        if (rowsPerStrip_ == 0 || rowsPerStrip_ > h) rowsPerStrip_ = h;
    }
    if (!CheckPlaces(fileSize, why)) return false;
    scanline_ = static_cast<std::uint64_t>(TIFFScanlineSize64(tif_));
    const std::uint64_t bandBytes =
        static_cast<std::uint64_t>(tiled_ ? TIFFTileSize64(tif_) : TIFFStripSize64(tif_));
    if (scanline_ == 0 || bandBytes == 0) {
        *why = log_.empty() ? "the rows have no size" : log_;
        return false;
    }
    const std::uint64_t rowsInBand = tiled_ ? tileHeight_ : rowsPerStrip_;
    // The second product matters for tiles, since band_ holds a whole row of them. A 256 x 256 RGB
    // tile is under 200 KB, but across a picture 1048576 pixels wide the band would take 768 MiB
    // and is refused.
    if (bandBytes > kPictureMaxBand || rowsInBand * scanline_ > kPictureMaxBand) {
        *error = kOvErrTooLarge;
        *why = "a strip or tile is too large";
        return false;
    }

    *error = kOvErrFormat;
    const bool intSamples = sampleFormat_ == SAMPLEFORMAT_UINT || sampleFormat_ == SAMPLEFORMAT_VOID;
    // With one sample per pixel, separate and interleaved planes are the same bytes, so both can
    // be read natively. Separate planes of several samples go to the RGBA mode, because ReadBand
    // asks for plane 0 only.
    const bool contig = planar_ == PLANARCONFIG_CONTIG || spp_ == 1;
    if (contig && intSamples && bps_ <= 8 && photometric_ == PHOTOMETRIC_PALETTE && spp_ == 1) {
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif_, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) {
            *error = kOvErrDamaged;
            *why = "the palette is missing";
            return false;
        }
        const int n = 1 << bps_;
        // Some writers put 8-bit values in the 16-bit entries.
        bool eightBit = true;
        // One entry above 255 shows that the whole map is 16-bit. An entry of 65280 then becomes
        // 255 through the shift, while in an 8-bit map 255 stays 255.
        for (int i = 0; i < n; ++i)
            if (r[i] > 255 || g[i] > 255 || b[i] > 255) eightBit = false;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t rr = eightBit ? r[i] : r[i] >> 8, gg = eightBit ? g[i] : g[i] >> 8,
                                bb = eightBit ? b[i] : b[i] >> 8;
            colourMap_[i] = 0xFF000000u | rr << 16 | gg << 8 | bb;
        }
        mode_ = TiffMode::kNative;
        kind = bps_ == 1 ? kOvKindBilevel : kOvKindPalette;
        bytesPerPixel = 1;
    } else if (contig && intSamples && bps_ <= 16 &&
               (photometric_ == PHOTOMETRIC_MINISBLACK || photometric_ == PHOTOMETRIC_MINISWHITE) &&
               (spp_ == 1 || alphaSample_ == 1)) {
        mode_ = TiffMode::kNative;
        kind = bps_ == 1 ? kOvKindBilevel : kOvKindGrey;
        // A grey level with its own alpha does not fit a plane of 256 palette entries, so such
        // pictures take four bytes a pixel.
        bytesPerPixel = alphaSample_ == 1 ? 4 : 1;
    } else if (contig && intSamples && (bps_ == 8 || bps_ == 16) && photometric_ == PHOTOMETRIC_RGB &&
               spp_ >= 3) {
        mode_ = TiffMode::kNative;
        kind = kOvKindColour;
        bytesPerPixel = alphaSample_ >= 3 ? 4 : 3;
    } else if (sampleFormat_ == SAMPLEFORMAT_IEEEFP && (bps_ == 32 || bps_ == 64) && spp_ == 1) {
        mode_ = TiffMode::kFloatGrey;
        kind = kOvKindGrey;
        bytesPerPixel = 1;
    } else {
        char message[1024] = {};
        // What remains, such as YCbCr, CMYK or separate colour planes, is left to libtiff if it
        // accepts the layout. Asking now makes an unsupported kind fail at opening rather than at
        // the first draw.
        if (!TIFFRGBAImageOK(tif_, message)) {
            *why = message[0] ? message : "this kind of TIFF is not read";
            return false;
        }
        mode_ = TiffMode::kRgba;
        kind = kOvKindColour;
        bytesPerPixel = 4;
    }
    ReadGeoRegistration();
    // GeoTIFF tags win over a world file, which is looked for only when the picture has a path and
    // its tags gave no points.
    if (points.empty() && path) {
        double c[6];
        if (WorldFileRead(*path, c)) {
            points.resize(4);
            WorldFileControlPoints(c, width, height, points.data());
        }
    }
    *error = kOvErrNone;
    return true;
}

// Every strip or tile must lie inside the file and hold bytes.
bool TiffPicture::CheckPlaces(std::uint64_t fileSize, std::string* why) {
    const std::uint32_t count = tiled_ ? TIFFNumberOfTiles(tif_) : TIFFNumberOfStrips(tif_);
    if (count == 0) {
        *why = "the file holds no strips";
        return false;
    }
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    if (!TIFFGetField(tif_, tiled_ ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tif_, tiled_ ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets ||
        !counts) {
        *why = "the strip places are missing";
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Written as a subtraction because offset plus count could wrap round 64 bits; the offset
        // is tested first so that the subtraction cannot go below zero. In a file of 1000 bytes,
        // offset 900 passes with count 100 and fails with 101.
        if (counts[i] == 0 || offsets[i] > fileSize || counts[i] > fileSize - offsets[i]) {
            *why = "strip " + std::to_string(i) + " lies outside the file";
            return false;
        }
    }
    return true;
}

void TiffPicture::ReadGeoRegistration() {
    GTIF* gt = GTIFNew(tif_);
    if (!gt) return;
    std::uint16_t scaleCount = 0, tieCount = 0, matrixCount = 0;
    double *scale = nullptr, *ties = nullptr, *matrix = nullptr;
    const bool hasScale =
        TIFFGetField(tif_, TIFFTAG_GEOPIXELSCALE, &scaleCount, &scale) && scale && scaleCount >= 2;
    const bool hasTies = TIFFGetField(tif_, TIFFTAG_GEOTIEPOINTS, &tieCount, &ties) && ties && tieCount >= 6;
    const bool hasMatrix =
        TIFFGetField(tif_, TIFFTAG_GEOTRANSMATRIX, &matrixCount, &matrix) && matrix && matrixCount >= 16;
    unsigned short rasterType = RasterPixelIsArea;
    GTIFKeyGet(gt, GTRasterTypeGeoKey, &rasterType, 0, 1);
    // A tie point of a pixel-is-point file names the pixel's centre.
    const double half = rasterType == RasterPixelIsPoint ? 0.5 : 0.0;
    double a[6] = {};  // x = a0 i + a1 j + a2, y = a3 i + a4 j + a5 for raster (i, j)
    bool affine = false;
    // The matrix goes first, then a pixel scale with a single tie point; otherwise three or more
    // tie points become control points as they are. Without a matrix, two tie points or a scale
    // alone give no points.
    if (hasMatrix) {
        // The matrix is 4 x 4, row by row. Its third column weighs the raster's third coordinate
        // and is left out, so the offsets come from matrix[3] and matrix[7].
        a[0] = matrix[0], a[1] = matrix[1], a[2] = matrix[3];
        a[3] = matrix[4], a[4] = matrix[5], a[5] = matrix[7];
        affine = true;
    } else if (hasScale && hasTies && tieCount / 6 == 1) {
        // Solved so that the tie point maps to its own world position: (10, 20) tied to (500, 900)
        // with scale 2 gives a[2] = 480 and a[5] = 940. Rows run down while world y runs up, hence
        // the minus sign.
        a[0] = scale[0], a[1] = 0, a[2] = ties[3] - ties[0] * scale[0];
        a[3] = 0, a[4] = -scale[1], a[5] = ties[4] + ties[1] * scale[1];
        affine = true;
    } else if (hasTies && tieCount / 6 >= 3) {
        // A tie point is six numbers, raster i, j, k and world x, y, z, of which k and z are not
        // used. At most 1024 are looked at, and one with a value that is not finite is dropped by
        // itself.
        for (int i = 0; i + 6 <= tieCount && i / 6 < 1024; i += 6) {
            OvControlPoint p{ties[i] + half, ties[i + 1] + half, ties[i + 3], ties[i + 4]};
            if (std::isfinite(p.imageX) && std::isfinite(p.imageY) && std::isfinite(p.worldX) &&
                std::isfinite(p.worldY))
                points.push_back(p);
        }
    }
    if (affine) {
        // A determinant of 0 would squash the picture onto a line or a point. No points are made
        // then, and Open can still try the world file.
        const double det = a[0] * a[4] - a[1] * a[3];
        bool finite = std::isfinite(det) && std::fabs(det) > 0;
        for (double v : a) finite = finite && std::isfinite(v);
        if (finite) {
            const double corners[4][2] = {
                {0, 0}, {double(width), 0}, {0, double(height)}, {double(width), double(height)}};
            for (const auto& c : corners) {
                // Picture coordinates are whole at pixel corners, but in a pixel-is-point raster
                // they are whole at centres, so the corner is moved by half a pixel. With scale 10
                // and (0, 0) tied to (1000, 2000), the top left corner lands at (995, 2005).
                const double i = c[0] - half, j = c[1] - half;
                points.push_back({c[0], c[1], a[0] * i + a[1] * j + a[2], a[3] * i + a[4] * j + a[5]});
            }
        }
    }
    if (!points.empty()) {
        unsigned short pcs = 0, gcs = 0;
        const bool hasPcs =
            GTIFKeyGet(gt, ProjectedCSTypeGeoKey, &pcs, 0, 1) == 1 && pcs > 0 && pcs != KvUserDefined;
        const bool hasGcs =
            GTIFKeyGet(gt, GeographicTypeGeoKey, &gcs, 0, 1) == 1 && gcs > 0 && gcs != KvUserDefined;
        // A projected file often names its geographic base as well, so the projected code has to
        // be tried first.
        if (hasPcs) {
            projectionKind = kOvProjectionProjected;
            code = pcs;
        } else if (hasGcs) {
            projectionKind = kOvProjectionGeographic;
            code = gcs;
        }
    }
    GTIFFree(gt);
}

// The index counts samples from the start of the row, not pixels. Below 8 bits the first sample
// sits in the top bits of its byte: at 2 bits, index 5 starts at bit 10, so byte 1 is shifted
// right by 4 and masked with 3.
std::uint32_t TiffPicture::Sample(const std::uint8_t* row, std::uint64_t index) const {
    switch (bps_) {
        case 8:
            return row[index];
        case 16: {
            std::uint16_t v;
            std::memcpy(&v, row + index * 2, 2);  // libtiff gives samples in the machine's order
            return v;
        }
        default: {
            const std::uint64_t bit = index * bps_;
            const unsigned shift = 8 - bps_ - static_cast<unsigned>(bit & 7);
            return (row[bit >> 3] >> shift) & ((1u << bps_) - 1);
        }
    }
}

// Small samples are multiplied so that the highest becomes 255: 3 x 85 at 2 bits, 15 x 17 at 4
// bits. 16-bit samples keep their top byte. Palette indexes must not pass through here, since
// scaling would point them at other colours.
std::uint8_t TiffPicture::To8(std::uint32_t v) const {
    switch (bps_) {
        case 1:
            return static_cast<std::uint8_t>(v * 255);
        case 2:
            return static_cast<std::uint8_t>(v * 85);
        case 4:
            return static_cast<std::uint8_t>(v * 17);
        case 16:
            return static_cast<std::uint8_t>(v >> 8);
        default:
            return static_cast<std::uint8_t>(v);
    }
}

// A band is one strip, or one row of tiles stitched into full-width rows, so callers treat both
// alike. The last band is cut to the picture: with height 100 and 30 rows a strip, strip 3 gives
// first 90 and count 10.
int TiffPicture::ReadBand(std::uint32_t band, std::uint32_t* first, std::uint32_t* count) {
    const std::uint32_t h = static_cast<std::uint32_t>(height);
    if (!tiled_) {
        *first = band * rowsPerStrip_;
        *count = std::min(rowsPerStrip_, h - *first);
        const std::uint64_t want = scanline_ * *count;
        if (band_.size() < want) band_.resize(want);
        const tmsize_t got = TIFFReadEncodedStrip(tif_, band, band_.data(), static_cast<tmsize_t>(want));
        // A strip that decodes to fewer bytes than its rows need counts as a failure; otherwise
        // rows left from an earlier strip would show in the picture.
        return got >= 0 && static_cast<std::uint64_t>(got) >= want ? 1 : 0;
    }
    *first = band * tileHeight_;
    *count = std::min(tileHeight_, h - *first);
    const std::uint64_t tileBytes = static_cast<std::uint64_t>(TIFFTileSize64(tif_));
    const std::uint64_t tileRow = static_cast<std::uint64_t>(TIFFTileRowSize64(tif_));
    // The copy below takes tileRow bytes from each row of the tile, so the tile has to hold
    // tileHeight_ whole rows.
    if (tileRow == 0 || tileBytes < tileRow * tileHeight_) return 0;
    if (tile_.size() < tileBytes) tile_.resize(tileBytes);
    if (band_.size() < scanline_ * *count) band_.resize(scanline_ * *count);
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(width); x += tileWidth_) {
        const ttile_t t = TIFFComputeTile(tif_, x, *first, 0, 0);
        if (TIFFReadEncodedTile(tif_, t, tile_.data(), static_cast<tmsize_t>(tileBytes)) < 0) return 0;
        // The tile's rows go to their place in the band's rows (bits of a
        // pixel may not start on a byte: such pictures are read whole-byte
        // aligned, as libtiff pads tile rows).
        const std::uint64_t at =
            static_cast<std::uint64_t>(x) * scanline_ / static_cast<std::uint64_t>(width);
        // The last tile usually reaches past the picture's right edge. At 1000 RGB pixels of 8
        // bits a row has 3000 bytes; the tile at x = 768 starts at byte 2304, so 696 of its 768
        // bytes are taken.
        const std::uint64_t take = std::min<std::uint64_t>(tileRow, scanline_ - at);
        for (std::uint32_t r = 0; r < *count; ++r)
            std::memcpy(band_.data() + r * scanline_ + at, tile_.data() + r * tileRow, take);
    }
    return 1;
}

// Takes every step-th pixel of a row, with px counting in the plane and x in the picture. At width
// 10 and step 4 the plane is 3 wide and x takes 0, 4 and 8, so ending on px keeps x inside the
// row.
void TiffPicture::ConvertRow(const std::uint8_t* row, Plane* plane, std::int32_t planeRow,
                             std::int32_t step) const {
    std::uint8_t* out =
        plane->bits.data() + static_cast<std::size_t>(planeRow) * plane->width * plane->BytesPerPixel();
    const bool white = photometric_ == PHOTOMETRIC_MINISWHITE;
    if (photometric_ == PHOTOMETRIC_PALETTE) {
        for (std::int32_t x = 0, px = 0; px < plane->width; x += step, ++px)
            out[px] = static_cast<std::uint8_t>(Sample(row, x));
        return;
    }
    if (photometric_ == PHOTOMETRIC_MINISBLACK || white) {
        for (std::int32_t x = 0, px = 0; px < plane->width; x += step, ++px) {
            std::uint8_t g = To8(Sample(row, static_cast<std::uint64_t>(x) * spp_));
            // Files that store white as 0 are turned round here, because the grey palette
            // DecodeNative builds has 0 as black.
            if (white) g = static_cast<std::uint8_t>(255 - g);
            if (plane->format == PlaneFormat::kIndex8) {
                out[px] = g;
            } else {
                std::uint8_t a = To8(Sample(row, static_cast<std::uint64_t>(x) * spp_ + 1));
                // Undoes the multiplication by alpha: 64 at alpha 128 becomes 127. Alpha 0 is left
                // out to avoid dividing by zero, and min holds back a level stored larger than its
                // alpha.
                if (assocAlpha_ && a) g = static_cast<std::uint8_t>(std::min(255, g * 255 / a));
                out[px * 4] = out[px * 4 + 1] = out[px * 4 + 2] = g;
                out[px * 4 + 3] = a;
            }
        }
        return;
    }
    // RGB.
    if (bps_ == 8 && plane->format == PlaneFormat::kRgb24 && spp_ == 3 && step == 1) {
        std::memcpy(out, row, static_cast<std::size_t>(plane->width) * 3);
        return;
    }
    for (std::int32_t x = 0, px = 0; px < plane->width; x += step, ++px) {
        const std::uint64_t base = static_cast<std::uint64_t>(x) * spp_;
        std::uint8_t r = To8(Sample(row, base)), g = To8(Sample(row, base + 1)),
                     b = To8(Sample(row, base + 2));
        if (plane->format == PlaneFormat::kRgb24) {
            out[px * 3] = r, out[px * 3 + 1] = g, out[px * 3 + 2] = b;
        } else {
            // An RGB picture gets a four-byte plane only when Open found alphaSample_ to be 3 or
            // more, so the -1 that means no alpha cannot reach this index.
            const std::uint8_t a = To8(Sample(row, base + alphaSample_));
            if (assocAlpha_ && a) {
                r = static_cast<std::uint8_t>(std::min(255, r * 255 / a));
                g = static_cast<std::uint8_t>(std::min(255, g * 255 / a));
                b = static_cast<std::uint8_t>(std::min(255, b * 255 / a));
            }
            out[px * 4] = r, out[px * 4 + 1] = g, out[px * 4 + 2] = b, out[px * 4 + 3] = a;
        }
    }
}

int TiffPicture::DecodeNative(Plane* plane, std::int32_t step, std::string* why) {
    if (photometric_ == PHOTOMETRIC_PALETTE) {
        plane->format = PlaneFormat::kIndex8;
        std::memcpy(plane->palette, colourMap_, sizeof colourMap_);
    } else if (bytesPerPixel == 1) {
        plane->format = PlaneFormat::kIndex8;
        for (int i = 0; i < 256; ++i) plane->palette[i] = 0xFF000000u | i << 16 | i << 8 | i;
    } else {
        plane->format = bytesPerPixel == 4 ? PlaneFormat::kArgb32 : PlaneFormat::kRgb24;
    }
    const std::uint32_t bands =
        tiled_ ? (height + tileHeight_ - 1) / tileHeight_ : (height + rowsPerStrip_ - 1) / rowsPerStrip_;
    const std::uint32_t rowsInBand = tiled_ ? tileHeight_ : rowsPerStrip_;
    for (std::uint32_t band = 0; band < bands; ++band) {
        const std::uint32_t first = band * rowsInBand;
        // A band with no row the plane keeps is not read.
        const std::uint32_t next = (first + step - 1) / step * step;
        // With 3 rows a strip and step 8, strip 1 starts at row 3 and its next kept row is 8, past
        // its end, so it is skipped; strip 2 covers rows 6 to 8 and is read.
        if (next >= first + rowsInBand || next >= static_cast<std::uint32_t>(height)) continue;
        std::uint32_t at = 0, count = 0;
        if (!ReadBand(band, &at, &count)) {
            *why = log_.empty() ? "strip " + std::to_string(band) + " cannot be read" : log_;
            return 0;
        }
        for (std::uint32_t r = next; r < at + count; r += step)
            ConvertRow(band_.data() + (r - at) * scanline_, plane, static_cast<std::int32_t>(r / step), step);
    }
    return 1;
}

int TiffPicture::DecodeFloat(Plane* plane, std::int32_t step, std::string* why) {
    plane->format = PlaneFormat::kIndex8;
    plane->palette[0] = 0;  // no value: not drawn
    for (int i = 1; i < 256; ++i) plane->palette[i] = 0xFF000000u | i << 16 | i << 8 | i;
    const std::uint32_t bands =
        tiled_ ? (height + tileHeight_ - 1) / tileHeight_ : (height + rowsPerStrip_ - 1) / rowsPerStrip_;
    auto value = [&](const std::uint8_t* row, std::int32_t x) {
        if (bps_ == 32) {
            float f;
            std::memcpy(&f, row + static_cast<std::size_t>(x) * 4, 4);
            return static_cast<double>(f);
        }
        double d;
        std::memcpy(&d, row + static_cast<std::size_t>(x) * 8, 8);
        return d;
    };
    // The first pass finds the range of the finite values among the pixels the plane keeps, and
    // the second writes them. The bounds start reversed, so any finite value replaces both; with
    // none, each pixel comes out as 0.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t band = 0; band < bands; ++band) {
            std::uint32_t at = 0, count = 0;
            if (!ReadBand(band, &at, &count)) {
                *why = log_.empty() ? "strip " + std::to_string(band) + " cannot be read" : log_;
                return 0;
            }
            for (std::uint32_t r = (at + step - 1) / step * step; r < at + count; r += step) {
                const std::uint8_t* row = band_.data() + (r - at) * scanline_;
                std::uint8_t* out = plane->bits.data() + static_cast<std::size_t>(r / step) * plane->width;
                for (std::int32_t x = 0, px = 0; px < plane->width; x += step, ++px) {
                    const double v = value(row, x);
                    if (pass == 0) {
                        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
                    } else {
                        // Values spread over 1 to 255, since 0 is kept for no value: with lo 0 and
                        // hi 100, 50 gives 1 + 127 = 128. A picture of one single value would
                        // divide by zero and gets 128 instead.
                        out[px] = !std::isfinite(v) ? 0
                                  : hi > lo ? static_cast<std::uint8_t>(1 + (v - lo) * 254 / (hi - lo))
                                            : 128;
                    }
                }
            }
        }
    }
    return 1;
}

int TiffPicture::DecodeRgba(Plane* plane, std::int32_t step, std::string* why) {
    plane->format = PlaneFormat::kArgb32;
    TIFFRGBAImage img;
    char message[1024] = {};
    if (!TIFFRGBAImageBegin(&img, tif_, 0, message)) {
        *why = message[0] ? message : "the picture cannot be read";
        return 0;
    }
    // Asks for the top row first. libtiff's default puts the bottom row first, and the picture
    // would come out upside down.
    img.req_orientation = ORIENTATION_TOPLEFT;
    constexpr std::uint32_t kRows = 64;
    // Working in blocks of 64 rows keeps this buffer to 256 MiB even at the widest picture Open
    // accepts.
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(width) * kRows);
    int ok = 1;
    for (std::uint32_t y = 0; ok && y < static_cast<std::uint32_t>(height); y += kRows) {
        const std::uint32_t n = std::min<std::uint32_t>(kRows, height - y);
        img.row_offset = static_cast<int>(y);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, rgba.data(), static_cast<std::uint32_t>(width), n)) {
            *why = log_.empty() ? "the picture cannot be read" : log_;
            ok = 0;
            break;
        }
        // Starts at the first multiple of step at or after y: block 64 with step 10 starts at row
        // 70, which is plane row 7. With a step above 64 some blocks give no row at all.
        for (std::uint32_t r = (y + step - 1) / step * step; r < y + n; r += step) {
            const std::uint32_t* in = rgba.data() + static_cast<std::size_t>(r - y) * width;
            std::uint8_t* out = plane->bits.data() + static_cast<std::size_t>(r / step) * plane->width * 4;
            for (std::int32_t x = 0, px = 0; px < plane->width; x += step, ++px) {
                const std::uint32_t p = in[x];  // A B G R from the top byte down
                out[px * 4] = static_cast<std::uint8_t>(TIFFGetR(p));
                out[px * 4 + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
                out[px * 4 + 2] = static_cast<std::uint8_t>(TIFFGetB(p));
                out[px * 4 + 3] = static_cast<std::uint8_t>(TIFFGetA(p));
            }
        }
    }
    // The loop leaves by break on failure, so this call frees what TIFFRGBAImageBegin set up in
    // either case.
    TIFFRGBAImageEnd(&img);
    return ok;
}

int TiffPicture::Decode(Plane* plane, std::int32_t step, std::int32_t* error, std::string* why) {
    *plane = Plane{};
    plane->step = step;
    plane->width = (width + step - 1) / step;
    plane->height = (height + step - 1) / step;
    try {
        // The size comes from bytesPerPixel, while the routines write by the plane's format. Open
        // and the routines must agree on the pair, or rows would land outside bits: 1 with
        // kIndex8, 3 with kRgb24, 4 with kArgb32.
        plane->bits.assign(PlaneBytes(width, height, bytesPerPixel, step), 0);
    } catch (const std::bad_alloc&) {
        *plane = Plane{};
        *error = kOvErrTooLarge;
        *why = "the picture does not fit in memory";
        return 0;
    }
    // Otherwise a message from Open or an earlier decode could be given as the reason for this
    // failure.
    log_.clear();
    int ok = mode_ == TiffMode::kNative      ? DecodeNative(plane, step, why)
             : mode_ == TiffMode::kFloatGrey ? DecodeFloat(plane, step, why)
                                             : DecodeRgba(plane, step, why);
    // Rows converted before the failure are dropped too, so a caller does not get half a picture.
    if (!ok) {
        *plane = Plane{};
        *error = kOvErrDamaged;
    }
    return ok;
}

}  // namespace

// II marks little-endian and MM big-endian files, which decides on which side the zero byte of the
// version stands. 42 is classic TIFF and 43 is BigTIFF.
bool LooksLikeTiff(const std::uint8_t* h, std::size_t n) {
    if (n < 4) return false;
    return (h[0] == 'I' && h[1] == 'I' && (h[2] == 42 || h[2] == 43) && h[3] == 0) ||
           (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43));
}

std::unique_ptr<PictureReader> OpenTiffPicture(const std::string& path, std::int32_t* error,
                                               std::string* why) {
    auto picture = std::make_unique<TiffPicture>();
    // On failure the half-opened picture goes out of scope here, and its destructor closes the
    // file and frees the options, whichever check refused it.
    if (!picture->Open(&path, nullptr, 0, error, why)) return nullptr;
    return picture;
}

std::unique_ptr<PictureReader> OpenTiffPictureMemory(const std::uint8_t* data, std::size_t size,
                                                     std::int32_t* error, std::string* why) {
    auto picture = std::make_unique<TiffPicture>();
    // The block's size takes the place of the file's length in CheckPlaces, and without a path no
    // world file is looked for.
    if (!picture->Open(nullptr, data, size, error, why)) return nullptr;
    return picture;
}
