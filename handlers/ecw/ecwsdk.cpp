// The decoder layer of the ECW handler over OpenJPEG.
#include "handlers/ecw/ecwsdk.h"

#include <openjpeg.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Turns a JPEG 2000 file into lines of 8-bit RGB at the window size the caller asks for. Opening a
// view reads the header and a world file, and keeps the path, size and placement but no open file.
// Setting the view opens the file again, decodes the chosen area and samples it into a buffer in
// the view, from which the line reader then copies. So the calls go open, set, read up to
// windowHeight times, close; setting again starts over. OpenJPEG's objects live in a local
// NcsCodec for one call at a time, and failures travel as NCSError codes.
enum NcsKind { kNcsJp2, kNcsJ2k };

namespace {

// A view's window holds at most this many pixels: more is a request no
// display or page needs.
constexpr std::uint64_t kNcsMaxWindowPixels = std::uint64_t{1} << 26;

bool NcsExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A world file's six numbers: pixel width, two rotation terms, pixel height
// (negative northwards), the centre of the top left pixel.
bool NcsWorldFile(const std::string& image, double c[6]) {
    std::string base = image;
    std::size_t dot = base.rfind('.'), slash = base.rfind('/');
    // Cuts an extension only when the dot comes after the last slash, so "maps.v2/photo" keeps its
    // folder name whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
    // For "a.jp2" the candidates are a.j2w, a.jpw, a.wld and a.jp2w, in that order; the first
    // usable one wins.
    for (const std::string& name : {base + ".j2w", base + ".jpw", base + ".wld", image + "w"}) {
        std::FILE* f = std::fopen(name.c_str(), "rb");
        if (!f) continue;
        int n = 0;
        while (n < 6 && std::fscanf(f, " %lf", &c[n]) == 1) ++n;
        std::fclose(f);
        // A file with too few numbers or a zero pixel size does not end the search. c may then
        // hold leftovers, so callers read it only after a true result.
        if (n == 6 && std::isfinite(c[0]) && std::isfinite(c[3]) && c[0] != 0 && c[3] != 0) return true;
    }
    return false;
}

// Takes OpenJPEG's messages and drops them; failures show in the return values instead.
void NcsQuiet(const char*, void*) {}

// Owns the three OpenJPEG objects of one decoding pass, so every early return of the callers frees
// them. Open overwrites the pointers without freeing, so it is called once per object.
struct NcsCodec {
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    // Open can fail half way, so each pointer is tested before it is destroyed.
    ~NcsCodec() {
        if (image) opj_image_destroy(image);
        if (codec) opj_destroy_codec(codec);
        if (stream) opj_stream_destroy(stream);
    }
    bool Open(const std::string& path, NcsKind kind, int reduce) {
        stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
        if (!stream) return false;
        codec = opj_create_decompress(kind == kNcsJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
        if (!codec) return false;
        // The handlers go in before the header is read, so messages about a damaged header are
        // caught too.
        opj_set_error_handler(codec, NcsQuiet, nullptr);
        opj_set_warning_handler(codec, NcsQuiet, nullptr);
        opj_set_info_handler(codec, NcsQuiet, nullptr);
        opj_dparameters_t p;
        opj_set_default_decoder_parameters(&p);
        // Each step of reduce halves the decoded width and height: 3 gives one eighth. It has to
        // be set before opj_setup_decoder takes the parameters.
        p.cp_reduce = static_cast<OPJ_UINT32>(reduce);
        // Success means the header is read and image describes the picture; no samples are decoded
        // yet.
        return opj_setup_decoder(codec, &p) && opj_read_header(stream, codec, &image);
    }
};

}  // namespace

// The state behind a view. It holds no file handle, so the file must still be at path when a
// window is set.
struct NcsFileView {
    std::string path;
    NcsKind kind = kNcsJp2;
    int resolutions = 1;
    NcsFileViewFileInfo info;
    NcsFileViewSetInfo setInfo;
    std::uint32_t windowWidth = 0, windowHeight = 0, nextLine = 0;
    // True only after a window has been filled completely; the line reader refuses to work without
    // it.
    bool set = false;
    std::vector<std::uint8_t> window;  // windowHeight lines of windowWidth x 3
};

// Gives a constant text for listed codes. Other codes are formatted into one static buffer, which
// the next such call overwrites, so copy the text to keep it. Code 50 gives "ECW decoder error
// 50"; 94 and negative codes give the "Unknown" form.
const char* NcsErrorText(NCSError code) {
    static char unknown[64];
    switch (code) {
        case 0:
            return "No Error";
        case 1:
            return "Queue node creation failed";
        case 2:
            return "File open failed";
        case 13:
            return "Couldn't resolve address of Image Web Server";
        case 14:
            return "Couldn't connect to host";
        case 15:
            return "Receive timeout";
        case 46:
            return "Could not allocate enough memory";
        case 65:
            return "There is no open ECW file.";
        case 85:
            return "File not found";
        case 86:
            return "File is invalid or corrupt";
        case kNcsEcwNotDecodable:
            return "ECW wavelet files cannot be decoded by this version of Orvane (JPEG 2000 files can)";
        case kNcsServerNotReachable:
            return "Image server addresses cannot be opened by this version of Orvane";
        case kNcsViewNotSet:
            return "The view has no window set";
        case kNcsBadViewWindow:
            return "The view's window lies outside the file or is too large";
        case 91:
            return "File IO error";
        case 92:
            return "Max NCSError enum value!";
        case 93:
            return "";
        default:
            break;
    }
    if (code >= 0 && code < 93) {
        std::snprintf(unknown, sizeof unknown, "ECW decoder error %d", code);
        return unknown;
    }
    std::snprintf(unknown, sizeof unknown, "Unknown ECW Error: %d", code);
    return unknown;
}

int NcsEcwExInit(char* reason) {
    // OpenJPEG needs no set-up.
    if (reason) reason[0] = '\0';
    return 1;
}

// Tests the address, the file's existence, its first bytes and its header in that order, each with
// its own error code. On success the caller owns the view and gives it back through
// NCScbmCloseFileViewEx.
NCSError NCScbmOpenFileView(const char* address, NcsFileView** out, void*) {
    if (!address || !out) return kNcsFileOpenFailed;
    *out = nullptr;
    std::string path = address;
    if (path.rfind("file://", 0) == 0) path.erase(0, 7);
    if (path.find("://") != std::string::npos) return kNcsServerNotReachable;
    if (!NcsExists(path)) return kNcsFileNotFound;
    unsigned char head[12] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return kNcsFileOpenFailed;
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char kJp2[12] = {0, 0, 0, 0x0c, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
    static const unsigned char kJ2k[4] = {0xff, 0x4f, 0xff, 0x51};
    auto view = std::make_unique<NcsFileView>();
    view->path = path;
    // The leading bytes decide the kind, not the name. A file shorter than 12 bytes cannot match
    // the first signature, and n guards the second in the same way.
    if (n == 12 && std::memcmp(head, kJp2, 12) == 0) {
        view->kind = kNcsJp2;
    } else if (n >= 4 && std::memcmp(head, kJ2k, 4) == 0) {
        view->kind = kNcsJ2k;
    } else {
        // The extension matters only when neither signature matched, to choose between the two
        // refusals.
        std::size_t dot = path.rfind('.');
        std::string ext = dot == std::string::npos ? "" : path.substr(dot);
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return ext == ".ecw" ? kNcsEcwNotDecodable : kNcsFileInvalid;
    }
    NcsCodec codec;
    // Opened unreduced for the header alone. Empty extents are refused here, so an open view is at
    // least 1 by 1 cell.
    if (!codec.Open(path, view->kind, 0) || codec.image->numcomps == 0 ||
        codec.image->x1 <= codec.image->x0 || codec.image->y1 <= codec.image->y0)
        return kNcsFileInvalid;
    // Without this information resolutions stays 1, and windows are then decoded at full size.
    if (opj_codestream_info_v2_t* cs = opj_get_cstr_info(codec.codec)) {
        view->resolutions = static_cast<int>(
            cs->m_default_tile_info.tccp_info ? cs->m_default_tile_info.tccp_info[0].numresolutions : 1);
        opj_destroy_cstr_info(&cs);
    }
    NcsFileViewFileInfo& info = view->info;
    // The size is the extent on the reference grid, which can be larger than a subsampled
    // component's own size.
    info.width = codec.image->x1 - codec.image->x0;
    info.height = codec.image->y1 - codec.image->y0;
    info.bands = static_cast<std::uint16_t>(std::min<OPJ_UINT32>(codec.image->numcomps, 65535));
    double c[6];
    if (NcsWorldFile(path, c)) {
        info.cellIncrementX = c[0];
        info.cellIncrementY = c[3];
        // The world file names the centre of the first cell; the view its corner.
        info.originX = c[4] - c[0] / 2;
        // With c[3] = -2 and c[5] = 1000 the origin becomes 1001, half a cell north of the centre.
        info.originY = c[5] - c[3] / 2;
    }
    *out = view.release();
    return kNcsSuccess;
}

// Hands out a pointer into the view, not a copy; it is valid until the view is closed.
NCSError NCScbmGetViewFileInfo(NcsFileView* view, NcsFileViewFileInfo** info) {
    if (!view || !info) return kNcsNotOpen;
    *info = &view->info;
    return kNcsSuccess;
}

// Decodes and samples the whole window at once, so the work and the errors of decoding fall here
// and not in the line reader.
NCSError NCScbmSetFileView(NcsFileView* view, std::uint32_t bandCount, const std::uint32_t* bands,
                           std::uint32_t tlx, std::uint32_t tly, std::uint32_t brx, std::uint32_t bry,
                           std::uint32_t windowWidth, std::uint32_t windowHeight) {
    if (!view) return kNcsNotOpen;
    // Cleared first, so after a failure the reader reports kNcsViewNotSet instead of lines of an
    // earlier window.
    view->set = false;
    const NcsFileViewFileInfo& info = view->info;
    // The corners are inclusive, hence brx equal to the width is already outside. The product is
    // taken in 64 bits so that it cannot wrap below the limit.
    if (bandCount == 0 || !bands || tlx > brx || tly > bry || brx >= info.width || bry >= info.height ||
        windowWidth == 0 || windowHeight == 0 ||
        std::uint64_t{windowWidth} * windowHeight > kNcsMaxWindowPixels)
        return kNcsBadViewWindow;
    for (std::uint32_t i = 0; i < bandCount; ++i)
        if (bands[i] >= info.bands) return kNcsBadViewWindow;
    const std::uint32_t areaW = brx + 1 - tlx, areaH = bry + 1 - tly;
    // The coarsest resolution that still has a cell for every window pixel.
    int reduce = 0;
    // An area of 4000 by 3000 for a window of 500 by 300 gives 3: 4000 >> 3 is 500 and 3000 >> 3
    // is 375, while a fourth step would leave 250 columns.
    while (reduce + 1 < view->resolutions && (areaW >> (reduce + 1)) >= windowWidth &&
           (areaH >> (reduce + 1)) >= windowHeight)
        ++reduce;
    NcsCodec codec;
    if (!codec.Open(view->path, view->kind, reduce)) return kNcsFileInvalid;
    opj_image_t* im = codec.image;
    // The decoded area becomes the image's extent: positions count from the whole picture's origin.
    const double ox = im->x0, oy = im->y0;
    // The area is given in full-resolution grid positions whatever the reduction, with exclusive
    // ends, hence the + 1. ox and oy are taken before this call because it changes the image's
    // extent.
    if (!opj_set_decode_area(codec.codec, im, static_cast<OPJ_INT32>(im->x0 + tlx),
                             static_cast<OPJ_INT32>(im->y0 + tly), static_cast<OPJ_INT32>(im->x0 + brx + 1),
                             static_cast<OPJ_INT32>(im->y0 + bry + 1)) ||
        !opj_decode(codec.codec, codec.stream, im) || !opj_end_decompress(codec.codec, codec.stream))
        return kNcsFileIoError;
    try {
        view->window.assign(std::size_t{windowWidth} * windowHeight * 3, 0);
    } catch (const std::bad_alloc&) {
        return kNcsNoMemory;
    }
    // With one or two bands the first fills red, green and blue alike, giving grey; from three on,
    // the first three are used.
    const std::uint32_t used = std::min<std::uint32_t>(bandCount, 3);
    for (std::uint32_t b = 0; b < 3; ++b) {
        const opj_image_comp_t& comp = im->comps[bands[used == 3 ? b : 0]];
        if (!comp.data || comp.w == 0 || comp.h == 0) return kNcsFileInvalid;
        const double scaleX = static_cast<double>(comp.dx) * (1 << reduce);
        const double scaleY = static_cast<double>(comp.dy) * (1 << reduce);
        // Deeper samples keep their top 8 bits, so a 12-bit 4095 becomes 4095 >> 4 = 255.
        const int shift = comp.prec > 8 ? static_cast<int>(comp.prec) - 8 : 0;
        const int lift = comp.sgnd ? 128 : 0;
        // The column positions are the same for every line, so they are worked out once per
        // component.
        std::vector<std::uint32_t> columns(windowWidth);
        for (std::uint32_t i = 0; i < windowWidth; ++i) {
            // Samples at the middle of the window pixel: 100 cells over 4 pixels give offsets
            // 12.5, 37.5, 62.5 and 87.5.
            const double x = ox + tlx + (i + 0.5) * areaW / windowWidth;
            const double cx = std::floor(x / scaleX) - comp.x0;
            columns[i] = static_cast<std::uint32_t>(std::clamp(cx, 0.0, static_cast<double>(comp.w - 1)));
        }
        for (std::uint32_t j = 0; j < windowHeight; ++j) {
            const double y = oy + tly + (j + 0.5) * areaH / windowHeight;
            const double cy = std::floor(y / scaleY) - comp.y0;
            const std::size_t row =
                static_cast<std::size_t>(std::clamp(cy, 0.0, static_cast<double>(comp.h - 1))) * comp.w;
            // Starts at byte b of the line and steps by 3, so the three passes interleave into
            // RGB.
            std::uint8_t* out = view->window.data() + std::size_t{j} * windowWidth * 3 + b;
            for (std::uint32_t i = 0; i < windowWidth; ++i) {
                const int v = (comp.data[row + columns[i]] >> shift) + lift;
                out[std::size_t{i} * 3] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
    view->windowWidth = windowWidth;
    view->windowHeight = windowHeight;
    view->nextLine = 0;
    view->set = true;
    // A local file holds every block of the view at once.
    view->setInfo.blocksInView = 1;
    view->setInfo.blocksAvailable = 1;
    return kNcsSuccess;
}

// Copies windowWidth * 3 bytes, which rgb must have room for, and moves on one line. Past the last
// line it returns kNcsFileIoError; only setting the view again goes back to the top.
NCSError NCScbmReadViewLineRGB(NcsFileView* view, std::uint8_t* rgb) {
    if (!view) return kNcsNotOpen;
    if (!view->set || !rgb) return kNcsViewNotSet;
    if (view->nextLine >= view->windowHeight) return kNcsFileIoError;
    std::memcpy(rgb, view->window.data() + std::size_t{view->nextLine} * view->windowWidth * 3,
                std::size_t{view->windowWidth} * 3);
    ++view->nextLine;
    return kNcsSuccess;
}

NCSError NCScbmGetViewInfo(NcsFileView* view, NcsFileViewSetInfo** info) {
    if (!view || !info) return kNcsNotOpen;
    *info = &view->setInfo;
    return kNcsSuccess;
}

// Pointers obtained from the two info calls die with the view. Closing null does nothing, as
// delete accepts it.
NCSError NCScbmCloseFileViewEx(NcsFileView* view, int) {
    delete view;
    return kNcsSuccess;
}
