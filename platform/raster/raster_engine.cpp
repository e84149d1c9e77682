// The raster engine object: open pictures by handle, their decoded planes
// kept within the cache sizes (the least recently drawn given up first), and
// the scaled draw with the colour adjustments. Pictures of the raster-handler
// plug-ins are drawn from the lines their handler gives for each draw.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "platform/raster/ovraster.h"
#include "platform/raster/raster_handlers.h"
#include "platform/raster/raster_picture.h"

namespace {

// What an image handle shows: a file's picture or another engine's source.
struct Picture {
    // One of reader, source and handler is set when a picture is made, and it decides the path:
    // reader and source pictures are decoded into the plane by Ready, handler pictures skip the
    // plane and are asked anew for each draw or pixel.
    std::unique_ptr<PictureReader> reader;
    std::unique_ptr<OvColourSource> source;
    std::unique_ptr<HandlerImage> handler;
    // The full size in picture pixels. The plane may be smaller when it was decoded with a step
    // above 1, so limits are checked against these and not against the plane.
    std::int32_t width = 0, height = 0, kind = kOvKindColour;
    int bytesPerPixel = 4;
    Plane plane;
    bool decoded = false;
    std::uint32_t generation = 0;  // of the source when decoded
    // The engine's clock_ value at the last Ready, a running count and not a time; the decoded
    // picture with the smallest value gives up its plane first.
    std::uint64_t lastUse = 0;
    std::int32_t failed = 0;  // the decode's error, kept until the source changes
};

// What one handle holds: its own settings, windows and last error over a picture that may be
// shared. Duplicates point to the same Picture, so a plane is decoded once for all of them, and
// the picture goes when its last handle does.
struct Image {
    std::shared_ptr<Picture> picture;
    int option = 2;  // 2 colour, 1 grey
    std::int16_t first = 50, second = 50;
    std::int32_t lastError = kOvErrNone;
    std::set<void*> windows;
    int updating = 0;
};

// Contrast and brightness (0..100, 50 neutral) as a table over 0..255.
void BuildAdjust(int contrast, int brightness, std::uint8_t table[256]) {
    // The contrast is the slope of a line through the middle value 127.5: 50 gives tan(45 degrees)
    // = 1, 0 gives a flat line, and 100, where the tangent has no finite value, a very steep one
    // that sends 0..127 to 0 and 128..255 to 255. Brightness shifts the line: 75 adds 128, and 100
    // adds 256, which at neutral contrast makes every value 255.
    contrast = std::clamp(contrast, 0, 100);
    brightness = std::clamp(brightness, 0, 100);
    const double slope = contrast >= 100 ? 1e9 : std::tan(contrast * 3.14159265358979323846 / 200.0);
    const double offset = (brightness - 50) * 256.0 / 50.0;
    for (int g = 0; g < 256; ++g) {
        const double v = (g - 127.5) * slope + 127.5 + offset;
        table[g] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
}

// Grey comes first and the table second, so contrast and brightness act on the grey value. The
// weights add up to 100, which keeps white at 255, while pure red becomes 255 * 30 / 100 = 76. A
// null table skips the adjustment, and the alpha passes through unchanged.
std::uint32_t Adjust(std::uint32_t argb, const std::uint8_t* table, bool grey) {
    std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (grey) r = g = b = (r * 30 + g * 59 + b * 11) / 100;
    if (table) r = table[r], g = table[g], b = table[b];
    return (argb & 0xFF000000u) | r << 16 | g << 8 | b;
}

// The engine's folder, where its plug-ins lie: the program's library folder.
std::string EngineFolder() {
    Dl_info info{};
    // dladdr names the module that holds this function, so the folder is found from where the
    // library was loaded, whatever the working directory. "/opt/app/libOVRASTER.so" gives
    // "/opt/app", a name without a slash gives ".", and a failed lookup an empty string.
    if (!dladdr(reinterpret_cast<void*>(&CreateRasterEngine), &info) || !info.dli_fname) return std::string();
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// What the rows of a handler's picture go through on their way to a target.
struct HandlerRows {
    // RasterEngine::Draw fills this by position, so the order of the fields must match its
    // initialiser. The key is 0x00RRGGBB, the opacity lies in 0..255, and the table has contents
    // only when adjust is set.
    OvDrawTarget* target;
    OvDrawTarget* second;
    int x0, width;
    bool transparency, adjust, greyed;
    std::uint32_t key, opacity;
    const std::uint8_t* table;
    OvBreakCheck userBreak;
    int lastRow;
    bool failed;
};

// Receives finished rows from a handler's draw, colours them and lays them over the targets. It
// returns false both when the target refuses the rows and when the user breaks off; the failed
// flag tells Draw which of the two it was.
bool HandlerRowsSink(void* context, int y, int rows, const std::uint32_t* pixels) {
    auto* h = static_cast<HandlerRows*>(context);
    // The handler's pixels are const, so the changes are made in a copy.
    std::vector<std::uint32_t> out(pixels, pixels + static_cast<std::size_t>(rows) * h->width);
    for (std::uint32_t& c : out) {
        // A zero pixel stays zero, that is, fully transparent. Other pixels lose their own alpha
        // and get the draw's opacity instead.
        if (!c) continue;
        const std::uint32_t rgb = c & 0xFFFFFF;
        // The key is compared with the colour before any adjustment, so changed brightness or grey
        // does not alter which pixels are left out.
        if (h->transparency && rgb == h->key) {
            c = 0;
            continue;
        }
        c = (h->adjust || h->greyed ? Adjust(rgb, h->adjust ? h->table : nullptr, h->greyed) : rgb) |
            h->opacity << 24;
    }
    if (!h->target->blend(h->target->context, h->x0, y, h->width, rows, out.data(), h->width)) {
        h->failed = true;
        return false;
    }
    if (h->second && h->second != h->target && h->second->blend)
        h->second->blend(h->second->context, h->x0, y, h->width, rows, out.data(), h->width);
    // A break request ends the drawing where it stands; that is no failure.
    return !(h->userBreak && y + rows < h->lastRow && h->userBreak());
}

// Keeps a table from handles to images and serves the program's calls on it. Opening or adding a
// source only records the size and kind; the pixels are decoded by Ready when a draw or a pixel
// read first needs them, and may be dropped and decoded again later. Calls with an unknown handle
// fail or do nothing. The same object is also the host through which the grid engine adds its
// pictures.
class RasterEngine final : public OvRasterEngine, public OvRasterHost {
  public:
    int GetImageInfo(std::uint32_t image, std::int32_t* w, std::int32_t* h, std::int32_t* kind) override {
        Image* im = Find(image);
        if (!im) return 0;
        if (w) *w = im->picture->width;
        if (h) *h = im->picture->height;
        if (kind) *kind = im->picture->kind;
        return 1;
    }

    int OpenImage(const char* path, OvImageRecord* record) override {
        // Set in advance so that the return for a null path or record already has its reason; each
        // later exit puts its own result here, for GetLastError(0).
        openError_ = kOvErrBadArgument;
        openReason_.clear();
        if (!path || !record) return 0;
        std::uint8_t head[8] = {};
        std::FILE* f = std::fopen(path, "rb");
        if (!f) {
            openError_ = kOvErrNotFound;
            openReason_ = "the file cannot be read";
            return 0;
        }
        // A file shorter than eight bytes is no error here; the count read goes to the TIFF test
        // along with the bytes.
        const std::size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        std::int32_t error = kOvErrNone;
        std::string why;
        // A plug-in that claims the file reads it, given its full path.
        LoadHandlers();
        // The path is resolved only when there are plug-ins to ask. If realpath fails, the path is
        // used as given.
        char* real = handlers_.empty() ? nullptr : ::realpath(path, nullptr);
        const std::string full = real ? real : path;
        std::free(real);
        for (const auto& binding : handlers_) {
            if (!HandlerClaims(*binding, full.c_str())) continue;
            std::unique_ptr<HandlerImage> image =
                HandlerImage::Open(binding.get(), full.c_str(), &error, &why);
            // The first handler that claims the file decides: if it cannot open it, the open fails
            // with the handler's error, and neither other handlers nor the built-in readers are
            // tried.
            if (!image) {
                openError_ = error;
                openReason_ = why;
                return 0;
            }
            auto picture = std::make_shared<Picture>();
            // The size and kind are copied before the move, which leaves image null.
            picture->width = image->Width();
            picture->height = image->Height();
            picture->kind = image->Kind();
            picture->handler = std::move(image);
            record->image = Add(picture);
            openError_ = kOvErrNone;
            return 1;
        }
        std::unique_ptr<PictureReader> reader =
            LooksLikeTiff(head, n) ? OpenTiffPicture(path, &error, &why) : OpenQtPicture(path, &error, &why);
        if (!reader) {
            // A reader that gives no error code of its own counts as an unknown format, so a
            // failed open does not leave kOvErrNone behind.
            openError_ = error ? error : kOvErrFormat;
            openReason_ = why;
            return 0;
        }
        auto picture = std::make_shared<Picture>();
        picture->width = reader->width;
        picture->height = reader->height;
        picture->kind = reader->kind;
        picture->bytesPerPixel = reader->bytesPerPixel;
        picture->reader = std::move(reader);
        record->image = Add(picture);
        openError_ = kOvErrNone;
        return 1;
    }

    int CloseImage(OvImageRecord* record) override {
        if (!record || !Find(record->image)) return 0;
        // Only this handle goes; duplicates of it keep the shared picture alive.
        images_.erase(record->image);
        record->image = 0;
        return 1;
    }

    int GetPalette(void*, OvDrawTarget*, void** palette, int* use) override {
        if (palette) *palette = nullptr;
        if (use) *use = 0;
        return 1;
    }

    void WindowClosed(void* window) override {
        for (auto& [handle, im] : images_) im.windows.erase(window);
    }
    void AttachWindow(std::uint32_t image, void* window) override {
        if (Image* im = Find(image)) im->windows.insert(window);
    }
    void DetachWindow(std::uint32_t image, void* window) override {
        if (Image* im = Find(image)) im->windows.erase(window);
    }

    int ReadPixel(std::uint32_t image, std::int32_t x, std::int32_t y, std::uint8_t rgb[3]) override {
        Image* im = Find(image);
        if (!im || !rgb) return 0;
        Picture& p = *im->picture;
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) {
            im->lastError = kOvErrBadArgument;
            return 0;
        }
        // Handler pictures have no plane, so the handler is asked for the pixel itself.
        if (p.handler) {
            std::int32_t error = kOvErrNone;
            if (p.handler->ReadPixel(x, y, rgb, &error)) return 1;
            im->lastError = error;
            return 0;
        }
        if (!Ready(im)) return 0;
        // With a step above 1 this gives the kept pixel that stands for the block: at step 4, x =
        // 1001 reads plane column 250. The min holds the index inside a plane whose width was
        // rounded down. The colour is the stored one, without contrast, brightness or grey.
        const std::uint32_t c = p.plane.At(std::min(x / p.plane.step, p.plane.width - 1),
                                           std::min(y / p.plane.step, p.plane.height - 1));
        rgb[0] = static_cast<std::uint8_t>(c >> 16), rgb[1] = static_cast<std::uint8_t>(c >> 8),
        rgb[2] = static_cast<std::uint8_t>(c);
        return 1;
    }

    std::int32_t GetLastError(std::uint32_t image) override {
        // Handles start at 1, which leaves 0 free to mean the last open.
        if (image == 0) return openError_;
        Image* im = Find(image);
        return im ? im->lastError : kOvErrNoImage;
    }

    int Duplicate(std::uint32_t image, std::uint32_t* copy) override {
        Image* im = Find(image);
        if (!im || !copy) return 0;
        // The copy takes the settings and shares the picture, but starts with no windows attached
        // and no error.
        Image dup = *im;
        dup.windows.clear();
        dup.lastError = kOvErrNone;
        *copy = next_++;
        images_[*copy] = dup;
        return 1;
    }

    int CommitDuplicate(std::uint32_t image, OvImageRecord* copy) override {
        Image* im = Find(image);
        Image* dup = copy ? Find(copy->image) : nullptr;
        // An image cannot be committed to itself: the erase below would remove it.
        if (!im || !dup || im == dup) return 0;
        // Only the three settings move over. The image keeps its own windows, update count and
        // last error.
        im->option = dup->option;
        im->first = dup->first;
        im->second = dup->second;
        images_.erase(copy->image);
        copy->image = 0;
        return 1;
    }

    void SetPrintScale(double scale) override { printScale_ = scale; }
    void SetPrinting(int on) override { printing_ = on != 0; }

    void SetCacheSizes(std::int32_t total, std::int32_t image) override {
        // Kilobytes become bytes, and a value of 0 or less leaves that limit as it was. The limit
        // for one picture is then cut to the total: 1024 and 4096 give 1 MiB for both. Planes
        // already held stay until Ready next has to decode one.
        if (total > 0) totalBytes_ = static_cast<std::uint64_t>(total) << 10;
        if (image > 0) imageBytes_ = static_cast<std::uint64_t>(image) << 10;
        imageBytes_ = std::min(imageBytes_, totalBytes_);
    }

    int Draw(std::uint32_t image, const OvPixelRect* source, void*, OvDrawTarget* target,
             OvDrawTarget* second, const OvIntRect* destination, int transparency, int, std::uint32_t colour,
             OvBreakCheck userBreak, std::int32_t, std::int32_t, std::int32_t, int grey, int contrast,
             int brightness, int alpha) override;

    int SetOption(std::uint32_t image, int option) override {
        Image* im = Find(image);
        // Other values are refused and the old option stays. The option and the pair below belong
        // to the handle, while Draw takes grey, contrast and brightness as arguments.
        if (!im || (option != 1 && option != 2)) return 0;
        im->option = option;
        return 1;
    }
    int SetOptionPair(std::uint32_t image, std::int16_t first, std::int16_t second) override {
        Image* im = Find(image);
        if (!im) return 0;
        im->first = first;
        im->second = second;
        return 1;
    }

    void GetGridRasterSource(void** value) override {
        // The cast matters because the value travels as void*: the two base classes lie at
        // different addresses in the object, and the receiver takes the pointer for an
        // OvRasterHost.
        if (value) *value = static_cast<OvRasterHost*>(this);
    }
    std::uint32_t AddSource(OvColourSource* source) override {
        if (!source) return 0;
        auto picture = std::make_shared<Picture>();
        picture->width = source->Width();
        picture->height = source->Height();
        picture->kind = kOvKindColour;
        picture->bytesPerPixel = 4;
        // The picture owns the source from here and deletes it together with the last handle that
        // shows it. For a null source, 0 is returned and nothing is taken over.
        picture->source.reset(source);
        return Add(picture);
    }
    void AttachGridImage(OvImageRecord* record) override {
        if (record) Find(record->image);
    }
    void DetachGridImage(OvImageRecord* record) override {
        if (Image* im = record ? Find(record->image) : nullptr) im->windows.clear();
    }
    int Refresh(OvImageRecord* record) override {
        Image* im = record ? Find(record->image) : nullptr;
        if (!im) return 0;
        Picture& p = *im->picture;
        // The picture is read again when next drawn; a source must still give its size.
        if (p.source && (p.source->Width() != p.width || p.source->Height() != p.height)) {
            // The plane and the recorded size are left as they were, since a plane of another size
            // would not fit the width and height that callers have already been given.
            im->lastError = kOvErrSource;
            return 0;
        }
        Forget(p);
        // Clearing the kept error lets Ready try the decode again. The picture is shared, so
        // duplicates are refreshed too.
        p.failed = 0;
        return 1;
    }
    void BeginUpdate(OvImageRecord* record) override {
        if (Image* im = record ? Find(record->image) : nullptr) ++im->updating;
    }
    void EndUpdate(OvImageRecord* record) override {
        // Updates may nest; the count stops at 0 when an end comes without a beginning.
        if (Image* im = record ? Find(record->image) : nullptr) im->updating = std::max(0, im->updating - 1);
    }

    int PickColour(std::uint32_t image, const OvIntRect* area, const OvIntRect*, OvDrawTarget*,
                   std::uint8_t rgb[3]) override {
        Image* im = Find(image);
        if (!im || !area) return 0;
        // The middle is rounded down, so 10 to 13 gives 11. The clamp below moves a middle outside
        // the picture to the nearest edge pixel, where ReadPixel alone would refuse it.
        const std::int32_t x = area->left + (area->right - area->left) / 2;
        const std::int32_t y = area->top + (area->bottom - area->top) / 2;
        return ReadPixel(image, std::clamp(x, 0, im->picture->width - 1),
                         std::clamp(y, 0, im->picture->height - 1), rgb);
    }

    int AdjustColour(std::uint32_t colour, int grey, int contrast, int brightness,
                     std::uint8_t rgb[3]) override {
        if (!rgb) return 0;
        std::uint8_t table[256];
        BuildAdjust(contrast, brightness, table);
        // The table is used even for neutral values, where it maps each value to itself. The
        // colour has red in its high byte here, unlike the transparent colour of Draw.
        const std::uint32_t c = Adjust(colour, table, grey != 0);
        rgb[0] = static_cast<std::uint8_t>(c >> 16), rgb[1] = static_cast<std::uint8_t>(c >> 8),
        rgb[2] = static_cast<std::uint8_t>(c);
        return 1;
    }

    void GetExtensions(std::int16_t kind, char* buffer, std::int32_t size) override {
        if (!buffer || size <= 0) return;
        std::string list = kind == 69 ? "*.tif;*.tiff" : "*.tif;*.tiff;*.png;*.jpg;*.jpeg;*.bmp;*.gif";
        if (kind != 69) {
            // Asking for the raster patterns can be the first call that loads the plug-ins; the
            // grid patterns do not need them.
            LoadHandlers();
            for (const auto& binding : handlers_)
                for (int i = 0; i < binding->identity.extensionCount; ++i) {
                    std::string pattern = std::string(";*.") + binding->identity.extensions[i];
                    // Lower case lets the search below find a pattern that is already listed in
                    // another spelling. The cast to unsigned char is needed because tolower is
                    // undefined for negative values other than EOF.
                    for (char& c : pattern)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    if (list.find(pattern) == std::string::npos) list += pattern;
                }
        }
        // The list is cut to the buffer and zero-ended, so in a short buffer the last pattern may
        // be incomplete.
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", list.c_str());
    }

    void FreeImageHandle(std::uint32_t image) override { images_.erase(image); }

    int GetRegistration(std::uint32_t image, OvRegistration** out) override {
        Image* im = Find(image);
        if (!im || !out) return 0;
        // The record and its points are allocated here and must go back through FreeRegistration.
        // It starts zeroed, so a picture over a source, which enters neither branch, gives count 0
        // and null points, still with the answer 1.
        auto* r = new OvRegistration{};
        if (const HandlerImage* handler = im->picture->handler.get()) {
            std::vector<OvControlPoint> points;
            std::string clause;
            handler->Registration(&points, &r->projectionKind, &r->code, &clause);
            r->count = static_cast<std::int32_t>(points.size());
            if (r->count > 0) {
                r->points = new OvControlPoint[r->count];
                std::copy(points.begin(), points.end(), r->points);
            }
            // A clause longer than the field is cut and stays zero-ended.
            std::snprintf(r->clause, sizeof r->clause, "%s", clause.c_str());
        } else if (const PictureReader* reader = im->picture->reader.get()) {
            r->count = static_cast<std::int32_t>(reader->points.size());
            if (r->count > 0) {
                r->points = new OvControlPoint[r->count];
                std::copy(reader->points.begin(), reader->points.end(), r->points);
            }
            r->projectionKind = reader->projectionKind;
            r->code = reader->code;
        }
        *out = r;
        return 1;
    }
    void FreeRegistration(OvRegistration* r) override {
        if (!r) return;
        delete[] r->points;
        delete r;
    }

    void SetHandlerHost(const RasterHandlerHost* host) override {
        handlerHost_ = RasterHandlerHost{};
        // Copies no more than both sides know: a host with a smaller struct leaves the remaining
        // members zero, and what a larger one has beyond ours is ignored. The size is then set to
        // our own, as the copy has overwritten it.
        if (host) std::memcpy(&handlerHost_, host, std::min<std::size_t>(sizeof handlerHost_, host->size));
        handlerHost_.size = sizeof handlerHost_;
    }

    // Loads the plug-ins of the engine's folder once; they stay until the
    // process ends, when each may clean up.
    void LoadHandlers() {
        if (handlersLoaded_) return;
        // Set before the search, so a folder without usable plug-ins is not searched again at each
        // open.
        handlersLoaded_ = true;
        for (const std::string& file : HandlerFilesIn(EngineFolder())) {
            std::string why;
            if (auto binding = HandlerLoad(file, &handlerHost_, &why))
                handlers_.push_back(std::move(binding));
            else
                std::fprintf(stderr, "The raster handler %s is not used: %s\n", file.c_str(), why.c_str());
        }
        // Registered only when at least one plug-in was loaded, and just once because of the flag
        // above.
        if (!handlers_.empty()) std::atexit(&RasterEngine::UnloadHandlersAtExit);
    }
    static void UnloadHandlersAtExit();

    std::string openReason_;

  private:
    Image* Find(std::uint32_t handle) {
        // The pointer goes into a map node, so it stays valid while other images are added or
        // removed, until this handle is erased.
        auto it = images_.find(handle);
        return it == images_.end() ? nullptr : &it->second;
    }

    std::uint32_t Add(const std::shared_ptr<Picture>& picture) {
        const std::uint32_t handle = next_++;
        images_[handle].picture = picture;
        return handle;
    }

    void Forget(Picture& p) {
        // The size must be taken off before the plane is cleared, as it is read from the plane's
        // own bits. For a picture that is not decoded the count does not change.
        if (p.decoded) held_ -= p.plane.bits.size();
        p.plane = Plane{};
        p.decoded = false;
    }

    // The picture's plane, decoded when it is not held (or its source changed).
    bool Ready(Image* im);

    std::map<std::uint32_t, Image> images_;
    std::uint32_t next_ = 1;
    std::int32_t openError_ = kOvErrNone;
    // Bytes: 1 GiB for all pictures and 300 MiB for one, until SetCacheSizes changes them.
    std::uint64_t totalBytes_ = std::uint64_t{1048576} << 10;
    std::uint64_t imageBytes_ = std::uint64_t{307200} << 10;
    std::uint64_t held_ = 0;
    std::uint64_t clock_ = 0;
    double printScale_ = 1;
    bool printing_ = false;
    RasterHandlerHost handlerHost_{sizeof(RasterHandlerHost), nullptr, nullptr, nullptr, nullptr};
    bool handlersLoaded_ = false;
    std::vector<std::unique_ptr<HandlerBinding>> handlers_;
};

RasterEngine* gEngine = nullptr;

// Static, because atexit takes a plain function; it reaches the one engine through gEngine.
// Duplicates share a picture, so a handler image may be reset twice, which does no harm.
void RasterEngine::UnloadHandlersAtExit() {
    if (!gEngine) return;
    // The handlers' images go first: their records belong to the engine.
    for (auto& [handle, image] : gEngine->images_)
        if (image.picture) image.picture->handler.reset();
    for (auto& binding : gEngine->handlers_) {
        // The module stays mapped: code of it may still run in other exit handlers.
        if (binding->unload) binding->unload();
    }
    gEngine->handlers_.clear();
}

// Makes sure the plane is there for a reader or source picture, and on failure leaves the reason
// in the image. Handler pictures must be dealt with before this call, as they have nothing to
// decode here.
bool RasterEngine::Ready(Image* im) {
    Picture& p = *im->picture;
    p.lastUse = ++clock_;
    // A source whose generation has moved on has new colours, so the old plane is dropped and made
    // again below.
    if (p.source && p.decoded && p.source->Generation() != p.generation) Forget(p);
    if (p.decoded) return true;
    if (p.failed) {
        // A failed decode is not repeated at each redraw; the kept error is given to whichever
        // handle asks.
        im->lastError = p.failed;
        return false;
    }
    // The smallest step at which the picture fits the one-picture cache.
    std::int32_t step = 1;
    while (PlaneBytes(p.width, p.height, p.bytesPerPixel, step) > imageBytes_ && step < (1 << 14)) step *= 2;
    const std::uint64_t need = PlaneBytes(p.width, p.height, p.bytesPerPixel, step);
    // The steps tried are 1, 2, 4 and so on up to 16384. A picture too large even then is refused.
    if (need > imageBytes_) {
        im->lastError = p.failed = kOvErrTooLarge;
        return false;
    }
    // Older pictures make room.
    while (held_ + need > totalBytes_) {
        Picture* oldest = nullptr;
        for (auto& [handle, other] : images_) {
            Picture* q = other.picture.get();
            // The picture being decoded is passed over, and so are those without a plane, which
            // would free nothing.
            if (q != &p && q->decoded && (!oldest || q->lastUse < oldest->lastUse)) oldest = q;
        }
        // With no other plane left to drop, the decode goes ahead even if the total is exceeded.
        if (!oldest) break;
        Forget(*oldest);
    }
    std::int32_t error = kOvErrNone;
    std::string why;
    bool ok = false;
    if (p.reader) {
        ok = p.reader->Decode(&p.plane, step, &error, &why) != 0;
    } else if (p.source) {
        // Taken before the rows are read, so a change made during the read shows as a new
        // generation at the next call.
        p.generation = p.source->Generation();
        p.plane = Plane{};
        p.plane.format = PlaneFormat::kArgb32;
        p.plane.step = step;
        // Rounded up, as ReadRows gives its rows: 1001 columns at step 4 make 251.
        p.plane.width = (p.width + step - 1) / step;
        p.plane.height = (p.height + step - 1) / step;
        try {
            // The picture is held twice for a moment, as colours and as plane bytes; running out
            // of memory for either becomes kOvErrTooLarge instead of leaving the engine as an
            // exception.
            std::vector<std::uint32_t> rows(static_cast<std::size_t>(p.plane.width) * p.plane.height);
            ok = p.source->ReadRows(0, p.height, step, rows.data(), p.plane.width) != 0;
            if (ok) {
                p.plane.bits.resize(rows.size() * 4);
                std::uint8_t* out = p.plane.bits.data();
                // The plane's byte order is red, green, blue, alpha, which is the order Draw reads
                // back for kArgb32.
                for (std::uint32_t c : rows) {
                    *out++ = static_cast<std::uint8_t>(c >> 16);
                    *out++ = static_cast<std::uint8_t>(c >> 8);
                    *out++ = static_cast<std::uint8_t>(c);
                    *out++ = static_cast<std::uint8_t>(c >> 24);
                }
            }
        } catch (const std::bad_alloc&) {
            ok = false;
            error = kOvErrTooLarge;
        }
        if (!ok && !error) error = kOvErrSource;
        if (!ok) p.plane = Plane{};
    }
    if (!ok) {
        // The error is kept in the picture as well as in the image, so later calls fail at once,
        // through duplicates too.
        im->lastError = p.failed = error ? error : kOvErrDamaged;
        return false;
    }
    p.decoded = true;
    held_ += p.plane.bits.size();
    return true;
}

// Works back from the target: each destination pixel inside the clip box looks up the one picture
// pixel under its centre, without blending neighbours. An image of a handler takes its own way
// through HandlerRowsSink; the others are drawn from the plane in bands of rows.
int RasterEngine::Draw(std::uint32_t image, const OvPixelRect* source, void*, OvDrawTarget* target,
                       OvDrawTarget* second, const OvIntRect* destination, int transparency, int,
                       std::uint32_t colour, OvBreakCheck userBreak, std::int32_t, std::int32_t, std::int32_t,
                       int grey, int contrast, int brightness, int alpha) {
    Image* im = Find(image);
    if (!im) return 0;
    if (!source || !destination || !target || !target->blend) {
        im->lastError = kOvErrBadArgument;
        return 0;
    }
    const OvIntRect d = *destination;
    // An empty or wholly clipped destination counts as drawn, and nothing is decoded for it.
    if (d.right <= d.left || d.bottom <= d.top) return 1;
    const int x0 = std::max(d.left, target->clipLeft), x1 = std::min(d.right, target->clipRight);
    const int y0 = std::max(d.top, target->clipTop), y1 = std::min(d.bottom, target->clipBottom);
    if (x1 <= x0 || y1 <= y0) return 1;
    const double fx = (source->right - source->left) / (d.right - d.left);
    const double fy = (source->bottom - source->top) / (d.bottom - d.top);
    // Source and destination must both run left to right and top to bottom; a reversed source
    // gives a negative scale and is refused, not mirrored.
    if (!std::isfinite(fx) || !std::isfinite(fy) || fx <= 0 || fy <= 0) {
        im->lastError = kOvErrBadArgument;
        return 0;
    }
    // A reference to the shared picture, so the plane that Ready fills further down is seen
    // through it.
    const Picture& p = *im->picture;
    if (p.handler) {
        std::uint8_t handlerTable[256];
        const bool adjusted = contrast != 50 || brightness != 50;
        if (adjusted) BuildAdjust(contrast, brightness, handlerTable);
        HandlerRows rows{target,
                         second,
                         x0,
                         x1 - x0,
                         transparency != 0,
                         adjusted,
                         grey != 0,
                         ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF),
                         static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)),
                         handlerTable,
                         userBreak,
                         y1,
                         false};
        std::int32_t error = kOvErrNone;
        if (!p.handler->Draw(*source, d, x0, y0, x1, y1, &HandlerRowsSink, &rows, &error) || rows.failed) {
            // A refused blend is reported as a bad target, whatever error the handler gave for the
            // draw it had to stop.
            im->lastError = rows.failed ? kOvErrBadArgument : error;
            return 0;
        }
        return 1;
    }
    if (!Ready(im)) return 0;
    const Plane& plane = p.plane;
    const double planeScale = 1.0 / plane.step;
    // The plane column of each destination column (-1: outside the picture).
    const int w = x1 - x0;
    std::vector<std::int32_t> columns(static_cast<std::size_t>(w));
    for (int i = 0; i < w; ++i) {
        // The 0.5 takes the centre of the pixel. With 100 source columns over 50 destination
        // columns fx is 2, so the first pixel reads column 1 and the last column 99. Counting from
        // d.left and not from x0 keeps the picture in place when its left side is clipped.
        const double sx = source->left + (x0 + i + 0.5 - d.left) * fx;
        columns[i] = sx < 0 || sx >= p.width
                         ? -1
                         : std::min(plane.width - 1, static_cast<std::int32_t>(sx * planeScale));
    }
    std::uint8_t table[256];
    const bool adjust = contrast != 50 || brightness != 50;
    if (adjust) BuildAdjust(contrast, brightness, table);
    const bool greyed = grey != 0;
    const bool plain = !adjust && !greyed;
    const std::uint32_t key = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    const std::uint32_t opacity = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
    // The indexed planes adjust their palette once.
    std::uint32_t palette[256];
    if (plane.format == PlaneFormat::kIndex8)
        for (int i = 0; i < 256; ++i) {
            // The whole palette is prepared, so each pixel costs one lookup and any byte is a
            // valid index. The key is compared before the adjustment, as in the other formats.
            std::uint32_t c = plane.palette[i];
            if (transparency && (c & 0xFFFFFF) == key) c = 0;
            if (!plain && c) c = Adjust(c, adjust ? table : nullptr, greyed);
            // The entry's own alpha times the draw's opacity, rounded to nearest: 255 with 128
            // stays 128, and 128 with 128 gives (16384 + 127) / 255 = 64.
            const std::uint32_t a = ((c >> 24) * opacity + 127) / 255;
            palette[i] = (c & 0xFFFFFF) | a << 24;
        }
    // Bands limit the buffer to 64 rows however tall the draw is, and set how often the user can
    // break it off.
    constexpr int kBand = 64;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * kBand);
    for (int by = y0; by < y1; by += kBand) {
        const int rows = std::min(kBand, y1 - by);
        for (int r = 0; r < rows; ++r) {
            std::uint32_t* o = out.data() + static_cast<std::size_t>(r) * w;
            const double sy = source->top + (by + r + 0.5 - d.top) * fy;
            if (sy < 0 || sy >= p.height) {
                // The buffer is used again for each band, so rows outside the picture must be
                // cleared or they would show the previous band.
                std::fill(o, o + w, 0u);
                continue;
            }
            const std::int32_t py = std::min(plane.height - 1, static_cast<std::int32_t>(sy * planeScale));
            const std::uint8_t* rowBits =
                plane.bits.data() + static_cast<std::size_t>(py) * plane.width * plane.BytesPerPixel();
            switch (plane.format) {
                case PlaneFormat::kIndex8:
                    for (int i = 0; i < w; ++i) o[i] = columns[i] < 0 ? 0 : palette[rowBits[columns[i]]];
                    break;
                case PlaneFormat::kRgb24:
                    for (int i = 0; i < w; ++i) {
                        if (columns[i] < 0) {
                            o[i] = 0;
                            continue;
                        }
                        const std::uint8_t* q = rowBits + columns[i] * 3;
                        std::uint32_t c = (std::uint32_t{q[0]} << 16) | (std::uint32_t{q[1]} << 8) | q[2];
                        if (transparency && c == key) {
                            o[i] = 0;
                            continue;
                        }
                        if (!plain) c = Adjust(c, adjust ? table : nullptr, greyed);
                        // This format has no alpha of its own, so the opacity alone becomes the
                        // alpha.
                        o[i] = c | opacity << 24;
                    }
                    break;
                case PlaneFormat::kArgb32:
                    for (int i = 0; i < w; ++i) {
                        if (columns[i] < 0) {
                            o[i] = 0;
                            continue;
                        }
                        const std::uint8_t* q = rowBits + columns[i] * 4;
                        std::uint32_t c = (std::uint32_t{q[0]} << 16) | (std::uint32_t{q[1]} << 8) | q[2];
                        // Pixels with alpha 0 are where the source draws nothing; they are zeroed
                        // before the adjustment can give them a colour.
                        if (q[3] == 0 || (transparency && c == key)) {
                            o[i] = 0;
                            continue;
                        }
                        if (!plain) c = Adjust(c, adjust ? table : nullptr, greyed);
                        o[i] = c | ((q[3] * opacity + 127) / 255) << 24;
                    }
                    break;
            }
        }
        if (!target->blend(target->context, x0, by, w, rows, out.data(), w)) {
            im->lastError = kOvErrBadArgument;
            return 0;
        }
        // The second target gets the same rows, and its answer is not looked at: only the first
        // decides whether the draw succeeded.
        if (second && second != target && second->blend)
            second->blend(second->context, x0, by, w, rows, out.data(), w);
        // A break request ends the drawing where it stands; that is no failure.
        if (userBreak && by + kBand < y1 && userBreak()) return 1;
    }
    return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) OvRasterEngine* CreateRasterEngine() {
    // One engine serves the whole process: later calls return the same object, with its images and
    // cache, and UnloadHandlersAtExit finds it through gEngine. The C name and default visibility
    // let the program look the function up by name.
    if (!gEngine) gEngine = new RasterEngine();
    return gEngine;
}
