// The raster-handler plug-ins inside the raster engine: loading and binding
// them, and pulling an image's lines through them for a draw.
#include "platform/raster/raster_handlers.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/raster/raster_picture.h"

namespace {

// Looks a symbol up in a loaded module and casts it to the wanted function type. The result is
// null when the module does not export the name, so callers test it before calling.
template <typename Fn>
Fn BindName(void* module, const char* name) {
    return reinterpret_cast<Fn>(dlsym(module, name));
}

// Turns an ordinal into a slot of the handler's table: with base 101, ordinal 103 reads
// entries[2]. The test against base comes before the subtraction, which is unsigned and would
// wrap. The limit of 8 holds whatever count the table claims. A missing table or slot gives null,
// as an unexported name does in BindName.
template <typename Fn>
Fn BindOrdinal(const RasterHandlerOrdinalTable* table, std::uint32_t ordinal) {
    if (!table || ordinal < table->base || ordinal - table->base >= table->count ||
        ordinal - table->base >= 8)
        return nullptr;
    return reinterpret_cast<Fn>(table->entries[ordinal - table->base]);
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
    const std::size_t n = std::strlen(tail);
    // The strict comparison means a name made of nothing but the tail does not match.
    return text.size() > n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

// The extension of a path's file name, without its dot ("" when none).
std::string ExtensionOf(const char* path) {
    // The directory part is cut off first, so a dot in a folder name is not taken for the start of
    // an extension: "/maps.d/sheet" has none.
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    return dot ? std::string(dot + 1) : std::string();
}

// The least-squares affine fit world = a x + b y + c of points (x, y) -> v.
bool FitAffine(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& vs,
               double out[3]) {
    // The normal equations as an augmented matrix: the left three columns sum the products of (x,
    // y, 1) with itself, the last one the products with v.
    double m[3][4] = {};
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double row[3] = {xs[i], ys[i], 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] += row[r] * row[c];
            m[r][3] += row[r] * vs[i];
        }
    }
    // Gauss-Jordan elimination. Taking the largest remaining entry as pivot keeps the divisions
    // well conditioned, and clearing the column above and below the pivot leaves a diagonal
    // matrix, so no back substitution follows.
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
        // A vanishing pivot means the points do not fix a plane: fewer than three distinct ones,
        // or all on one line. out is left unwritten then.
        if (std::fabs(m[pivot][c]) < 1e-12) return false;
        std::swap(m[c], m[pivot]);
        for (int r = 0; r < 3; ++r) {
            if (r == c) continue;
            const double f = m[r][c] / m[c][c];
            // Starting at column c is enough, since the pivot row is already zero to the left of
            // it.
            for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
        }
    }
    for (int r = 0; r < 3; ++r) out[r] = m[r][3] / m[r][r];
    return true;
}

// The unit names of the CoordSys clause by unit code.
const char* UnitName(std::uint16_t code) {
    switch (code) {
        case 3:
            return "ft";
        case 8:
            return "survey ft";
        case 1:
            return "km";
        case 2:
            return "in";
        case 6:
            return "cm";
        case 5:
            return "mm";
        // Codes without a case of their own are written as metres.
        default:
            return "m";
    }
}

// Rows handed to the sink at a time. Draw's buffer holds this many rows of the visible width, so
// its memory does not grow with the height drawn.
constexpr int kHandlerBand = 64;

// A double as an integer within [lo, hi] (NaN: lo): a cast out of range is undefined.
std::int64_t Bounded(double v, std::int64_t lo, std::int64_t hi) {
    // The negated comparison is what catches NaN, for which v < lo would be false.
    if (!(v >= static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(v);
}

}  // namespace

// Fills the binding from named exports or, when the identify name is missing, from the exported
// ordinal table. The two are not mixed: a module with the identify name but lacking another fails
// without a look at its table. The module stays the caller's to close on failure, although
// out->module is already set. why may be null.
bool HandlerBind(void* module, HandlerBinding* out, std::string* why) {
    if (!module || !out) return false;
    out->module = module;
    out->identify = BindName<RH_IdentifyFn>(module, RH_NAME_IDENTIFY);
    if (out->identify) {
        out->byOrdinal = false;
        out->isFormat = BindName<RH_IsFormatFn>(module, RH_NAME_ISFORMAT);
        out->open = BindName<RH_OpenFn>(module, RH_NAME_OPEN);
        out->startDraw = BindName<RH_StartDrawFn>(module, RH_NAME_STARTDRAW);
        out->getLine = BindName<RH_GetLineFn>(module, RH_NAME_GETLINE);
        out->endDraw = BindName<RH_EndDrawFn>(module, RH_NAME_ENDDRAW);
        out->close = BindName<RH_CloseFn>(module, RH_NAME_CLOSE);
        out->getLastError = BindName<RH_GetLastErrorFn>(module, RH_NAME_GETLASTERROR);
    } else {
        const auto* table = static_cast<const RasterHandlerOrdinalTable*>(dlsym(module, RH_NAME_ORDINALS));
        if (!table) {
            if (why) *why = "it exports neither " RH_NAME_IDENTIFY " nor " RH_NAME_ORDINALS;
            return false;
        }
        out->byOrdinal = true;
        out->identify = BindOrdinal<RH_IdentifyFn>(table, kRhOrdinalIdentify);
        out->isFormat = BindOrdinal<RH_IsFormatFn>(table, kRhOrdinalIsFormat);
        out->open = BindOrdinal<RH_OpenFn>(table, kRhOrdinalOpen);
        out->startDraw = BindOrdinal<RH_StartDrawFn>(table, kRhOrdinalStartDraw);
        out->getLine = BindOrdinal<RH_GetLineFn>(table, kRhOrdinalGetLine);
        out->endDraw = BindOrdinal<RH_EndDrawFn>(table, kRhOrdinalEndDraw);
        out->close = BindOrdinal<RH_CloseFn>(table, kRhOrdinalClose);
        out->getLastError = BindOrdinal<RH_GetLastErrorFn>(table, kRhOrdinalGetLastError);
    }
    // The unload hook is looked up by name in both cases and may be missing, so it is not part of
    // the check below.
    out->unload = BindName<RH_UnloadFn>(module, RH_NAME_UNLOAD);
    // All eight are required here because the later code calls them without testing for null.
    if (!out->identify || !out->isFormat || !out->open || !out->startDraw || !out->getLine || !out->endDraw ||
        !out->close || !out->getLastError) {
        if (why)
            *why = out->byOrdinal ? "its ordinal table lacks one of ordinals 101 to 108"
                                  : "it lacks one of the eight entry points";
        return false;
    }
    return true;
}

// Loads, binds, starts and identifies a handler, in that order, and returns null with a reason in
// why (if given) when a step fails. How a failure is undone depends on whether the handler's load
// hook has already succeeded.
std::unique_ptr<HandlerBinding> HandlerLoad(const std::string& path, const RasterHandlerHost* host,
                                            std::string* why) {
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a draw. RTLD_LOCAL
    // keeps the handlers' equally named exports out of the global symbol scope.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        if (why) {
            // dlerror clears its message when read, so it is called once and the result kept.
            const char* e = dlerror();
            *why = e ? e : "it cannot be loaded";
        }
        return nullptr;
    }
    auto binding = std::make_unique<HandlerBinding>();
    binding->path = path;
    if (!HandlerBind(module, binding.get(), why)) {
        // The module is closed directly, since its unload hook should not run before its load hook
        // has.
        dlclose(module);
        return nullptr;
    }
    // The load hook is optional; a handler without one counts as started. One that returns false
    // is closed without its unload hook being called.
    if (auto load = BindName<RH_LoadFn>(module, RH_NAME_LOAD)) {
        if (!load(host)) {
            if (why) *why = "it refused to start";
            dlclose(module);
            return nullptr;
        }
    }
    RasterHandlerIdentity identity{};
    if (!binding->identify(&identity)) {
        if (why) *why = "it gave no identity";
        // From here on the handler has started, so it is undone through HandlerUnload, which runs
        // the unload hook before closing the module.
        HandlerUnload(binding.get());
        return nullptr;
    }
    // Texts the handler may have left unterminated.
    identity.fileName[sizeof identity.fileName - 1] = 0;
    identity.description[sizeof identity.description - 1] = 0;
    // The count comes from the handler; limiting it to 4 bounds the loop over extensions in
    // HandlerClaims.
    identity.extensionCount = std::min<std::uint16_t>(identity.extensionCount, 4);
    for (auto& e : identity.extensions) e[sizeof e - 1] = 0;
    binding->identity = identity;
    return binding;
}

// Runs the handler's unload hook while its code is still mapped, then closes the module. Clearing
// module makes a second call do nothing. The function pointers are not cleared, so images opened
// through the binding have to be destroyed first: their destructor calls close through it.
void HandlerUnload(HandlerBinding* binding) {
    if (!binding || !binding->module) return;
    if (binding->unload) binding->unload();
    dlclose(binding->module);
    binding->module = nullptr;
}

// Compares the extension, ignoring case, before asking the handler, so isFormat runs only for
// files whose extension it lists. Only a result of exactly 1 counts as a claim.
bool HandlerClaims(const HandlerBinding& binding, const char* path) {
    if (!path || !*path) return false;
    const std::string ext = ExtensionOf(path);
    bool listed = false;
    for (int i = 0; i < binding.identity.extensionCount && !listed; ++i)
        listed = strcasecmp(binding.identity.extensions[i], ext.c_str()) == 0;
    return listed && binding.isFormat(path) == 1;
}

// Lists the full paths of the ".rhl" files in a folder; one that cannot be opened gives an empty
// list.
std::vector<std::string> HandlerFilesIn(const std::string& folder) {
    std::vector<std::string> out;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (EndsWithNoCase(name, ".rhl"))
            out.push_back(folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name);
    }
    closedir(dir);
    // readdir returns names in no defined order; sorting makes the result the same from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

// Closes the record only after a successful open. Open has already closed a failed one itself,
// with open_ still false.
HandlerImage::~HandlerImage() {
    if (open_ && binding_) binding_->close(&record_);
}

// Returns an image that borrows the binding, which must outlive it, or null with error and why
// filled in. Both of those must point somewhere, as they are written without a test.
std::unique_ptr<HandlerImage> HandlerImage::Open(const HandlerBinding* binding, const char* path,
                                                 std::int32_t* error, std::string* why) {
    std::unique_ptr<HandlerImage> image(new HandlerImage());
    image->binding_ = binding;
    if (!binding->open(&image->record_, path, 0)) {
        // The code is read before the close, while the record still belongs to the failed open.
        // The low byte alone is compared and reported.
        const std::int32_t code = binding->getLastError(&image->record_) & 0xFF;
        // A failed open leaves no state: the close frees nothing twice.
        binding->close(&image->record_);
        *error = code == kRasterErrMemory ? kOvErrTooLarge
                 : code == kRasterErrOpen ? kOvErrDamaged
                                          : kOvErrFormat;
        *why = std::string(binding->identity.description) + " could not open the file (error " +
               std::to_string(code) + ")";
        return nullptr;
    }
    // Set before the picture is checked, so that a picture rejected below is still closed by the
    // destructor on return.
    image->open_ = true;
    // Only the low byte of pixelKind names the pixel layout, and the other methods mask it in the
    // same way.
    const std::uint8_t kind = image->record_.pixelKind & 0xFF;
    if (image->record_.width <= 0 || image->record_.height <= 0 || image->record_.width > kPictureMaxSide ||
        image->record_.height > kPictureMaxSide ||
        (kind != kRasterPixelRgb24 && kind != kRasterPixelIndex8)) {
        *error = kOvErrFormat;
        *why = std::string(binding->identity.description) + " gave a picture the engine cannot draw";
        return nullptr;
    }
    return image;
}

// Open admits just two layouts, so whatever is not indexed is 24-bit colour.
std::int32_t HandlerImage::Kind() const {
    return (record_.pixelKind & 0xFF) == kRasterPixelIndex8 ? kOvKindPalette : kOvKindColour;
}

std::int32_t HandlerImage::LastError() {
    return binding_->getLastError(&record_) & 0xFF;
}

// Gives a palette entry as 0xAARRGGBB with full alpha: index 3 reads bytes 9 to 11, and 255, 128,
// 0 there become 0xFFFF8000. A missing or unrecognised palette, or an index past its count, gives
// opaque black, so pixel data cannot read beyond the entries.
std::uint32_t HandlerImage::PaletteColour(std::uint8_t index) const {
    const RasterPalette* p = record_.palette;
    if (!p || p->magic != kRasterPaletteMagic || !p->entries || index >= p->count) return 0xFF000000u;
    const std::uint8_t* e = p->entries + index * 3;
    return 0xFF000000u | std::uint32_t{e[0]} << 16 | std::uint32_t{e[1]} << 8 | e[2];
}

// Translates the handler's registration block into control points and a projection. It returns
// false when there is no block or its magic or size does not fit. True means the block was
// understood, not that it held points or a projection.
bool HandlerImage::Registration(std::vector<OvControlPoint>* points, std::int32_t* projectionKind,
                                std::int32_t* code, std::string* clause) const {
    points->clear();
    *projectionKind = kOvProjectionNone;
    *code = 0;
    clause->clear();
    const auto* bytes = static_cast<const std::uint8_t*>(record_.geoRegistration);
    if (!bytes) return false;
    std::uint32_t magic = 0, size = 0;
    // Both layouts begin with these two words. They are copied out because the block may be
    // unaligned, and the size then decides which structure the rest is read as.
    std::memcpy(&magic, bytes, 4);
    std::memcpy(&size, bytes + 4, 4);
    if (magic != kGeoRegistrationMagic) return false;
    // Pixel positions: the aligned layout of four points (photohandler's)
    // names the pixel whose centre lies at the world position; that of three
    // (adrghandler's) and the packed one give the picture's corners.
    std::vector<double> px, py, wx, wy;
    std::uint8_t kind = 0;
    std::int32_t value = 0;
    if (size == kGeoRegistrationPackedSize) {
        const auto* r = static_cast<const GeoRegistrationPacked*>(record_.geoRegistration);
        kind = r->kind;
        value = r->code;
        // The packed record's fields lie unaligned: read by value.
        const std::uint32_t count = r->pointCount;
        // At most three points are read from the packed record, whatever its count says.
        const std::uint32_t n = std::min<std::uint32_t>(count, 3);
        for (std::uint32_t i = 0; i < n; ++i) {
            double p[6];
            std::memcpy(p, r->points[i], sizeof p);
            // Each packed point is six doubles: world x and y at 0 and 1, pixel x and y at 3 and
            // 4. The values at 2 and 5 are not used.
            wx.push_back(p[0]), wy.push_back(p[1]), px.push_back(p[3]), py.push_back(p[4]);
        }
    } else {
        const auto* r = static_cast<const GeoRegistration*>(record_.geoRegistration);
        // The count is limited before it is used for the size and the loop, and the stated size
        // must match that count exactly.
        if (r->pointCount > 4 || size != GeoRegistrationSize(r->pointCount)) return false;
        kind = r->kind;
        // Half a pixel turns centre positions into corner-based ones: the centre of pixel (0, 0)
        // lies at (0.5, 0.5).
        const double centre = r->pointCount == 4 ? 0.5 : 0.0;
        for (std::uint32_t i = 0; i < r->pointCount; ++i) {
            const GeoControlPoint& p = r->points[i];
            px.push_back(p.pixelX + centre), py.push_back(p.pixelY + centre), wx.push_back(p.worldX),
                wy.push_back(p.worldY);
        }
        if (kind == kGeoCoordSysCode) value = r->coordSys.code;
        if (kind == kGeoCoordSysParameters) {
            const GeoProjectionParameters& q = r->coordSys.projection;
            char text[256];
            // Seventeen significant digits let each double be read back unchanged.
            std::snprintf(
                text, sizeof text,
                "CoordSys Earth Projection %u, %u, \"%s\", %.17g, %.17g, %.17g, %.17g, %.17g, %.17g",
                q.projection, q.datum, UnitName(q.unit), q.parameters[0], q.parameters[1], q.parameters[2],
                q.parameters[3], q.parameters[4], q.parameters[5]);
            *clause = text;
            *projectionKind = kOvProjectionClause;
        }
    }
    // Codes from 4000 to 4999 are reported as geographic and other positive ones as projected:
    // 4326 is the former, 32633 the latter. Zero or a negative value leaves the projection at
    // none.
    if (kind == kGeoCoordSysCode && value > 0) {
        *code = value;
        *projectionKind = value >= 4000 && value < 5000 ? kOvProjectionGeographic : kOvProjectionProjected;
    }
    double ax[3], ay[3];
    // With a usable fit, the given points are replaced by the picture's four corners, from the top
    // left round by the right. If the fit gives world x = 2x + 100, a picture 50 wide has its top
    // right corner at 200. Too few points, or points on one line, are passed on as they are.
    if (px.size() >= 3 && FitAffine(px, py, wx, ax) && FitAffine(px, py, wy, ay)) {
        const double w = record_.width, h = record_.height;
        const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        for (const auto& c : corners)
            points->push_back(
                {c[0], c[1], ax[0] * c[0] + ax[1] * c[1] + ax[2], ay[0] * c[0] + ay[1] * c[1] + ay[2]});
    } else {
        for (std::size_t i = 0; i < px.size(); ++i) points->push_back({px[i], py[i], wx[i], wy[i]});
    }
    return true;
}

// Draws the part x0..x1, y0..y1 of the destination d onto which source is mapped. It starts a draw
// in the handler, pulls lines from top to bottom, picks the nearest sample for each pixel and
// passes bands of rows to the sink. It returns 1 on success, also when the sink stops early, and 0
// with error set otherwise.
int HandlerImage::Draw(const OvPixelRect& source, const OvIntRect& d, int x0, int y0, int x1, int y1,
                       RowSink sink, void* context, std::int32_t* error) {
    *error = kOvErrNone;
    const int w = x1 - x0;
    if (w <= 0 || y1 <= y0) return 1;
    // Source pixels per destination pixel: 1000 source columns shown on 250 give 4.
    const double fx = (source.right - source.left) / (d.right - d.left);
    const double fy = (source.bottom - source.top) / (d.bottom - d.top);
    // Empty or mirrored rectangles are refused here, before the handler has been started. The line
    // reading below relies on fy being positive.
    if (!std::isfinite(fx) || !std::isfinite(fy) || fx <= 0 || fy <= 0) {
        *error = kOvErrBadArgument;
        return 0;
    }
    const std::int32_t W = record_.width, H = record_.height;
    // The part of the picture that the visible destination shows.
    const double sxa = source.left + (x0 - d.left) * fx, sxb = source.left + (x1 - d.left) * fx;
    const double sya = source.top + (y0 - d.top) * fy, syb = source.top + (y1 - d.top) * fy;
    // Rounding outwards includes pixels that are partly shown, then the range is held to the
    // picture: 10.3 to 20.2 becomes columns 10 up to, not including, 21.
    const std::int32_t il = static_cast<std::int32_t>(Bounded(std::floor(sxa), 0, W));
    const std::int32_t ir = static_cast<std::int32_t>(Bounded(std::ceil(sxb), 0, W));
    const std::int32_t it = static_cast<std::int32_t>(Bounded(std::floor(sya), 0, H));
    const std::int32_t ib = static_cast<std::int32_t>(Bounded(std::ceil(syb), 0, H));
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * kHandlerBand, 0u);
    // Nothing of the picture is visible: the sink still gets its rows, all transparent, and the
    // handler is not involved.
    if (ir <= il || ib <= it) {
        for (int by = y0; by < y1; by += kHandlerBand)
            if (!sink(context, by, std::min(kHandlerBand, y1 - by), out.data())) break;
        return 1;
    }
    // The handler takes a single zoom, so the horizontal one serves both directions. A different
    // vertical scale is met below by repeating or skipping lines.
    const double zoom = fx;
    const std::int32_t wi = ir - il, hi = ib - it;
    const RasterHandlerRect output{0, 0,
                                   static_cast<std::int32_t>(Bounded(std::round(wi / zoom), 1, 1 << 30)),
                                   static_cast<std::int32_t>(Bounded(std::round(hi / zoom), 1, 1 << 30))};
    const RasterHandlerRect src{il, it, ir, ib};
    std::int32_t lineWidth = 0;
    if (!binding_->startDraw(&record_, &output, &src, zoom, &lineWidth) || lineWidth <= 0) {
        *error = kOvErrDamaged;
        // endDraw is called even after a failed start, as in ReadPixel.
        binding_->endDraw(&record_);
        return 0;
    }
    // Lines of the source width are at the picture's own pixels; others at
    // the zoom's.
    const double pitch = lineWidth == wi ? 1.0 : zoom;
    const bool indexed = (record_.pixelKind & 0xFF) == kRasterPixelIndex8;
    // The sample for each destination column, worked out once because it is the same for every
    // row; -1 marks columns outside the picture. With fx and pitch 4 and all origins 0, column 2
    // has its centre at source 10, and floor(9.5 / 4 + 0.5) picks sample 2.
    std::vector<std::int32_t> columns(static_cast<std::size_t>(w));
    for (int i = 0; i < w; ++i) {
        const double sx = source.left + (x0 + i + 0.5 - d.left) * fx;
        columns[i] = sx < 0 || sx >= W ? -1
                                       : static_cast<std::int32_t>(Bounded(
                                             std::floor((sx - il - 0.5) / pitch + 0.5), 0, lineWidth - 1));
    }
    const std::int64_t lastLine = Bounded(std::ceil(hi / pitch), 0, std::int64_t{1} << 32) + 1;
    // The index of the line now held, -1 before the first. As the smallest wanted index is 0, a
    // line has been fetched before any pixel is read.
    std::int64_t current = -1;
    const std::uint8_t* line = nullptr;
    int result = 1;
    for (int by = y0; by < y1 && result; by += kHandlerBand) {
        const int rows = std::min(kHandlerBand, y1 - by);
        for (int r = 0; r < rows; ++r) {
            std::uint32_t* o = out.data() + static_cast<std::size_t>(r) * w;
            const double sy = source.top + (by + r + 0.5 - d.top) * fy;
            if (sy < 0 || sy >= H) {
                // The buffer still holds the previous band, so rows outside the picture have to be
                // cleared.
                std::fill(o, o + w, 0u);
                continue;
            }
            const std::int64_t want = Bounded(std::floor((sy - it - 0.5) / pitch + 0.5), 0, lastLine);
            // Lines are pulled strictly forward, including those a reduced picture skips. Since fy
            // is positive, the wanted index does not decrease from row to row; when it stays the
            // same, as in enlargements, the held line is used again.
            while (current < want) {
                void* next = nullptr;
                std::int16_t flag = 0;
                const std::int32_t row =
                    it + static_cast<std::int32_t>(Bounded(std::floor((current + 1) * pitch), 0, H));
                if (!binding_->getLine(&record_, row, &next, &flag) || !next) {
                    *error = kOvErrDamaged;
                    result = 0;
                    break;
                }
                // The line is not copied, so the handler's buffer must stay valid until the next
                // getLine or the end of the draw.
                line = static_cast<const std::uint8_t*>(next);
                ++current;
            }
            // The break above leaves only the fetching loop. This one leaves the band, which is
            // then not passed to the sink because result is 0.
            if (!result) break;
            for (int i = 0; i < w; ++i) {
                const std::int32_t k = columns[i];
                if (k < 0) {
                    o[i] = 0;
                } else if (indexed) {
                    o[i] = PaletteColour(line[k]);
                } else {
                    // Colour lines hold three bytes per pixel, packed into the same 0xAARRGGBB
                    // form that PaletteColour returns.
                    const std::uint8_t* q = line + static_cast<std::size_t>(k) * 3;
                    o[i] = 0xFF000000u | std::uint32_t{q[0]} << 16 | std::uint32_t{q[1]} << 8 | q[2];
                }
            }
        }
        // A sink that returns false ends the draw without an error, and result stays 1.
        if (result && !sink(context, by, rows, out.data())) break;
    }
    binding_->endDraw(&record_);
    return result;
}

// Reads one pixel as a draw of its own, one pixel large at zoom 1. It uses the same record as
// Draw, so calling it from a sink would start a second draw inside the first. On failure rgb is
// left unwritten.
int HandlerImage::ReadPixel(std::int32_t x, std::int32_t y, std::uint8_t rgb[3], std::int32_t* error) {
    *error = kOvErrNone;
    if (x < 0 || y < 0 || x >= record_.width || y >= record_.height) {
        *error = kOvErrBadArgument;
        return 0;
    }
    // Right and bottom are exclusive, so x + 1 and y + 1 enclose a single pixel.
    const RasterHandlerRect output{0, 0, 1, 1}, src{x, y, x + 1, y + 1};
    std::int32_t lineWidth = 0;
    void* line = nullptr;
    std::int16_t flag = 0;
    // The chain stops at the first failure, so no line is requested from a draw that did not
    // start; endDraw below runs in either case.
    const bool ok = binding_->startDraw(&record_, &output, &src, 1.0, &lineWidth) && lineWidth >= 1 &&
                    binding_->getLine(&record_, y, &line, &flag) && line;
    if (ok) {
        const auto* q = static_cast<const std::uint8_t*>(line);
        if ((record_.pixelKind & 0xFF) == kRasterPixelIndex8) {
            // An index the palette does not cover reads as black here, just as it is drawn; the
            // alpha byte is dropped.
            const std::uint32_t c = PaletteColour(q[0]);
            rgb[0] = static_cast<std::uint8_t>(c >> 16), rgb[1] = static_cast<std::uint8_t>(c >> 8),
            rgb[2] = static_cast<std::uint8_t>(c);
        } else {
            rgb[0] = q[0], rgb[1] = q[1], rgb[2] = q[2];
        }
    }
    binding_->endDraw(&record_);
    if (!ok) *error = kOvErrDamaged;
    return ok ? 1 : 0;
}
