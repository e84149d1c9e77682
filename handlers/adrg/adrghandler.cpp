// The ADRG and ASRP raster handler (ADRGHANDLER.rhl): ADRG products in
// three colour planes and the run-length coded ASRP and USRP, opened through
// their general information file (".gen") and drawn line by line at their
// own resolution. Its entries are reached through the ordinal table only.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "handlers/adrg/adrgreader.h"
#include "handlers/include/rasterhandler.h"

namespace {

// AdrgIdentify copies this record out byte for byte. The one extension in it is the general
// information file's, as products are opened through that file and not through the image.
const RasterHandlerIdentity kAdrgIdentity = {
    2, "ADRGHANDLER.rhl", "ADRG/ASRP Image Format Handler", 1, {"gen"}};

// Setting bit 0x20 folds ASCII capitals to small letters, so ".GEN" and ".Gen" pass as well. A
// null path counts as length 0 and is refused, as is anything shorter than four characters, so the
// step back from the end stays inside the string.
bool EndsWithGen(const char* path) {
    std::size_t n = path ? std::strlen(path) : 0;
    if (n < 4) return false;
    const char* e = path + n - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'g' && (e[2] | 0x20) == 'e' && (e[3] | 0x20) == 'n';
}

// Gives null for a null record, an empty state or a state whose magic does not match. The entries
// below rely on this one test before they touch the reader.
AdrgReader* ReaderOf(RasterHandlerRecord* r) {
    auto* reader = r ? static_cast<AdrgReader*>(r->handlerState) : nullptr;
    return reader && reader->magic == kAdrgStateMagic ? reader : nullptr;
}

// The geo-registration: the picture's corners. Pixel (0, 0) is the north-west
// corner, (width, 0) the north-east and (0, height) the south-west one: the
// positions are the pixels' edges, so the picture spans exactly its extent.
GeoRegistration* NewRegistration(const AdrgGenInfo& info, std::int32_t width, std::int32_t height) {
    // Zeroed memory leaves every field not set below at 0. The block must come from the C
    // allocator because FreeRegistration hands it to std::free; null tells AdrgOpen to give up.
    auto* g = static_cast<GeoRegistration*>(std::calloc(1, sizeof(GeoRegistration)));
    if (!g) return nullptr;
    g->magic = kGeoRegistrationMagic;
    // The size is worked out for three points and has to agree with pointCount and the points
    // filled in below.
    g->size = GeoRegistrationSize(3);
    g->kind = kGeoCoordSysCode;
    // EPSG codes: 4326 is WGS 84 in degrees, which ADRG and ASRP keep. USRP is in UTM metres: zone
    // 33 gives 32633 in the north, zone -33 gives 32700 + 33 = 32733 in the south, and a zone
    // outside 1 to 60 either way gives 0.
    std::int32_t code = 4326;
    if (info.usrp)
        code = info.zone >= 1 && info.zone <= 60     ? static_cast<std::int32_t>(32600 + info.zone)
               : info.zone >= -60 && info.zone <= -1 ? static_cast<std::int32_t>(32700 - info.zone)
                                                     : 0;
    g->coordSys.code = code;
    g->pointCount = 3;
    g->points[0] = {0, 0, 0, info.west, info.north, 0};
    g->points[1] = {static_cast<double>(width), 0, 0, info.east, info.north, 0};
    g->points[2] = {0, static_cast<double>(height), 0, info.west, info.south, 0};
    return g;
}

// Clearing the pointer makes a second call harmless, so Release can run whether or not a
// registration was made.
void FreeRegistration(RasterHandlerRecord* r) {
    if (!r->geoRegistration) return;
    static_cast<GeoRegistration*>(r->geoRegistration)->magic = kGeoRegistrationFreed;
    std::free(r->geoRegistration);
    r->geoRegistration = nullptr;
}

// Frees the reader and what the record holds of it.
void Release(RasterHandlerRecord* r, AdrgReader* reader) {
    FreeRegistration(r);
    // The palette is a member of the reader, so the record's pointer to it would dangle after the
    // delete. A pointer to something else is left alone.
    if (r->palette == &reader->palette) r->palette = nullptr;
    if (r->handlerState == reader) r->handlerState = nullptr;
    delete reader;
}

std::int32_t AdrgIdentify(RasterHandlerIdentity* out) {
    if (out) std::memcpy(out, &kAdrgIdentity, sizeof kAdrgIdentity);
    return 1;
}

// Tests from cheap to costly: the extension, then the "GIN" record, then the product name, then
// the files beside it. An exception on the way counts as "not this format" and does not reach the
// caller.
std::int32_t AdrgIsFormat(const char* path) {
    try {
        if (!EndsWithGen(path)) return 0;
        Iso8211File file;
        if (!file.Open(path) || !AdrgFindRecord(&file, "GIN")) return 0;
        const Iso8211Dr& r = file.Current();
        bool candidate = false;
        if (const Iso8211Field* dsi = r.FindField("DSI")) {
            const Iso8211Value* prt = dsi->FindValue("PRT", 0);
            if (!prt) return 0;
            const std::string product = prt->text.substr(0, 4);
            candidate = product == "ADRG" || product == "ASRP" || product == "USRP";
        }
        // BAD names the image file. Without it there is nothing to draw, whatever the product name
        // says.
        const Iso8211Value* bad = r.FindField("SPR") ? r.FindField("SPR")->FindValue("BAD", 0) : nullptr;
        if (!bad) return 0;
        if (!candidate) return 0;
        std::string name = bad->text;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (AdrgBeside(path, name).empty()) return 0;
        // The DSI field and its PRT value are known to exist here, because candidate is true only
        // after both were found.
        const std::string product = r.FindField("DSI")->FindValue("PRT", 0)->text.substr(0, 4);
        // ASRP and USRP pixels are indexes into a colour table kept in the quality file, so that
        // file is required. ADRG carries its colours in the pixels and does without.
        if (product != "ADRG" && AdrgQualityFile(path).empty()) return 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

std::int32_t AdrgOpen(RasterHandlerRecord* r, const char* path, std::int32_t) {
    if (!r) return 0;
    // Set before any work, so the early return for an unusable product already carries the error.
    RasterSetLowByte(&r->lastError, kRasterErrNoReader);
    AdrgReader* reader = nullptr;
    try {
        reader = new AdrgReader;
        reader->genPath = path ? path : "";
        reader->info = AdrgReadGenInfo(reader->genPath.c_str());
        const AdrgGenInfo& info = reader->info;
        const bool asrpLike = info.family == kAdrgFamilyAsrpLike;
        std::string imagePath = info.valid ? AdrgBeside(reader->genPath, info.imageName) : std::string();
        std::string quality = asrpLike ? AdrgQualityFile(reader->genPath) : std::string();
        if (!info.valid || imagePath.empty() || (asrpLike && quality.empty())) {
            // Nothing of the reader has been put into the record yet, so a plain delete is enough.
            // Once the registration and state are attached, failures go through Release.
            delete reader;
            return 0;
        }
        r->openValue = 0;
        r->palette = nullptr;
        r->geoRegistration = nullptr;
        std::snprintf(r->fileName, sizeof r->fileName, "%s", reader->genPath.c_str());
        // AdrgReadGenInfo limits each side to 1 << 20 pixels, so these products fit 32 bits. The
        // picture is whole tiles: 10 columns of 128 pixels make a width of 1280.
        r->width = info.tileColumns * info.tileWidth;
        r->height = info.tileRows * info.tileHeight;
        // This decides the pixel kind for ADRG only; ASRP-like products are set to indexed pixels
        // further down.
        const bool structureFits = asrpLike ? info.structure == 4 : info.structure == 3;
        r->pixelKind = structureFits ? kRasterPixelRgb24 : kRasterPixelUnknown;
        r->geoRegistration = NewRegistration(info, r->width, r->height);
        r->handlerState = reader;
        if (!r->geoRegistration || !reader->image.Open(imagePath, info)) {
            // The image file's directory could not be read: nothing to draw.
            Release(r, reader);
            RasterSetLowByte(&r->lastError, kRasterErrNoReader);
            return 0;
        }
        if (asrpLike) {
            reader->image.ReadColours(quality);
            // 256 entries of three bytes each. The colour table has codes 0 to 254 only, so entry
            // 255 stays black.
            reader->paletteEntries.assign(256 * 3, 0);
            if (info.valueBits != 0)
                for (int i = 0; i < 255; ++i)
                    std::memcpy(&reader->paletteEntries[static_cast<std::size_t>(i) * 3],
                                reader->image.colours[i], 3);
            // The palette points into paletteEntries, so that vector must not be resized while the
            // record holds the palette.
            reader->palette = RasterPalette{kRasterPaletteMagic, 256, reader->paletteEntries.data()};
            r->palette = &reader->palette;
            r->pixelKind = kRasterPixelIndex8;
        }
        RasterSetLowByte(&r->lastError, kRasterErrNone);
        return 1;
    } catch (...) {
        // The reader is still null if its own allocation threw; otherwise Release also detaches it
        // from the record.
        if (reader) Release(r, reader);
        RasterSetLowByte(&r->lastError, kRasterErrNoReader);
        return 0;
    }
}

std::int32_t AdrgStartDraw(RasterHandlerRecord* r, const RasterHandlerRect*, const RasterHandlerRect* source,
                           double, std::int32_t* lineWidth) {
    if (!r) return 0;
    AdrgReader* reader = ReaderOf(r);
    if (!reader) {
        RasterSetLowByte(&r->lastError, kRasterErrNoReader);
        return 0;
    }
    try {
        // Lines at the picture's own resolution: the output and the zoom do not matter.
        if (!source || source->left < 0 || source->top < 0 || source->right > r->width ||
            source->bottom > r->height || source->right <= source->left || source->bottom <= source->top) {
            // Kept in the reader for AdrgGetLastError, apart from the error in the record.
            reader->code = -100;
            RasterSetLowByte(&r->lastError, kRasterErrNoReader);
            return 0;
        }
        reader->source = *source;
        const std::int32_t width = source->right - source->left;
        try {
            // Three bytes a pixel for both families: a width of 200 takes 600 bytes, of which an
            // ASRP-like line fills the first 200.
            reader->line.assign(static_cast<std::size_t>(width) * 3, 0);
        } catch (const std::bad_alloc&) {
            // Without a line there is no reader for this record any more.
            Release(r, reader);
            RasterSetLowByte(&r->lastError, kRasterErrNoReader);
            return 0;
        }
        // Reopening also drops the row tables kept from an earlier draw.
        if (!reader->image.Reopen()) {
            reader->code = -100;
            RasterSetLowByte(&r->lastError, kRasterErrNoReader);
            return 0;
        }
        // The width is in pixels, not bytes.
        if (lineWidth) *lineWidth = width;
        RasterSetLowByte(&r->lastError, kRasterErrNone);
        return 1;
    } catch (...) {
        reader->code = -100;
        RasterSetLowByte(&r->lastError, kRasterErrNoReader);
        return 0;
    }
}

std::int32_t AdrgGetLine(RasterHandlerRecord* r, std::int32_t row, void** line, std::int16_t* flag) {
    if (!r) return 0;
    AdrgReader* reader = ReaderOf(r);
    if (!reader) {
        RasterSetLowByte(&r->lastError, kRasterErrNoReader);
        return 0;
    }
    try {
        AdrgImageFile& im = reader->image;
        const RasterHandlerRect& s = reader->source;
        const std::int32_t width = s.right - s.left;
        // The row counts from the picture's top, not from the source rectangle's. After
        // AdrgEndDraw the line is empty while the source keeps its width, so a late call is
        // refused here.
        if (row < 0 || row >= r->height || reader->line.size() < static_cast<std::size_t>(width) * 3) {
            reader->code = -100;
            RasterSetLowByte(&r->lastError, kRasterErrNoReader);
            return 0;
        }
        const int bytes = im.asrpLike ? 1 : 3;
        const std::int32_t tileRow = row / im.tileHeight, y = row % im.tileHeight;
        std::int32_t tile = tileRow * im.tileColumns + s.left / im.tileWidth;
        std::int32_t column = s.left % im.tileWidth;
        std::uint8_t* out = reader->line.data();
        // The first tile from the first column, whole tiles, then the last tile's part.
        for (std::int32_t left = width; left > 0; ++tile, column = 0) {
            // A part ends at the tile's edge or the line's end, whichever comes first. From column
            // 44 of a 128-pixel tile, a width of 200 splits into 84 and 116. DecodeTileLine takes
            // its last column as inclusive, hence the - 1.
            const std::int32_t n = std::min(left, im.tileWidth - column);
            im.DecodeTileLine(tile, y, column, column + n - 1, out);
            out += static_cast<std::size_t>(n) * bytes;
            left -= n;
        }
        // The buffer stays the reader's: the next line overwrites it and the end of the draw frees
        // it.
        if (line) *line = reader->line.data();
        if (flag) *flag = 0;
        RasterSetLowByte(&r->lastError, kRasterErrNone);
        return 1;
    } catch (...) {
        reader->code = -100;
        RasterSetLowByte(&r->lastError, kRasterErrNoReader);
        return 0;
    }
}

std::int32_t AdrgEndDraw(RasterHandlerRecord* r) {
    if (!r) return 0;
    AdrgReader* reader = ReaderOf(r);
    if (!reader) {
        RasterSetLowByte(&r->lastError, kRasterErrNoReader);
        return 0;
    }
    reader->image.CloseData();
    // Swapping with an empty vector gives the memory back, which clear() need not do. The palette,
    // registration and tile index stay, so another draw can start.
    std::vector<std::uint8_t>().swap(reader->line);
    RasterSetLowByte(&r->lastError, kRasterErrNone);
    return 1;
}

// Reports success even for a null record or a state that is not ours; such a state is left
// untouched.
std::int32_t AdrgClose(RasterHandlerRecord* r) {
    if (!r) return 1;
    if (AdrgReader* reader = ReaderOf(r)) Release(r, reader);
    RasterSetLowByte(&r->lastError, kRasterErrNone);
    return 1;
}

// Reading the code resets it, so a second call returns 0 until another draw call fails.
std::int32_t AdrgGetLastError(RasterHandlerRecord* r) {
    if (!r) return 0;
    AdrgReader* reader = ReaderOf(r);
    if (!reader) return kRasterErrNoReader;
    const std::int32_t code = reader->code;
    reader->code = 0;
    return code;
}

}  // namespace

RH_EXPORT_ORDINALS(AdrgIdentify, AdrgIsFormat, AdrgOpen, AdrgStartDraw, AdrgGetLine, AdrgEndDraw, AdrgClose,
                   AdrgGetLastError);
