// The ECW raster handler (ecwhandler.rhl): images named ".ECW" and image
// links in ".URL" files, read through views of the decoder layer, several
// side by side, one horizontal strip at a time. Its eight entries are
// reached through the ordinal table; its preferences are exported by name.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "handlers/ecw/ecwmonitor.h"
#include "handlers/ecw/ecwprefs.h"
#include "handlers/ecw/ecwsdk.h"
#include "handlers/include/rasterhandler.h"

namespace {

// The extensions listed here must agree with the two that Probe accepts.
const RasterHandlerIdentity kEcwIdentity = {1, "ecwhandler.rhl", "Native ECW Handler", 2, {"ecw", "url"}};

// The link-file reader's last error, the one text shared between calls.
std::mutex gUrlErrorLock;
// Written by SetUrlError and read by Probe, both while holding gUrlErrorLock.
std::string gUrlError;

// The state of one open image, created by EcwOpen and owned by the record's handlerState.
// EcwStartDraw fills in the drawing part: the output is divided into horizontal strips, and each
// strip is covered by views standing side by side. EcwGetLine moves the same views down from strip
// to strip, and EcwEndDraw closes them while the state itself stays for another draw.
struct EcwState {
    // StateOf compares this mark before any entry uses the state, and FreeState overwrites it.
    std::uint32_t magic = kEcwStateMagic;
    std::int32_t viewWidth = 0, stripHeight = 0, currentStrip = 0, views = 0, strips = 0;
    // The numbers of views and strips before they are rounded up; a fraction means that the last
    // one is narrower or lower.
    double viewsExact = 0, stripsExact = 0;
    NcsFileViewFileInfo fileInfo;
    std::vector<NcsFileView*> viewHandles;
    // One output line, which all views of the strip fill side by side; EcwGetLine hands out a
    // pointer to it.
    std::vector<std::uint8_t> line;
    // The row now held in the line buffer, or -1 when none has been read in this draw.
    std::int32_t lastRow = -1;
    std::int32_t stripLines = 0;  // the lines read from the current strip's views
    std::uint32_t bandCount = 0;
    std::vector<std::uint32_t> bands;
    std::int32_t sourceLeft = 0, sourceRight = 0, sourceTop = 0, sourceBottom = 0;
    std::int32_t outputHeight = 0, outputWidth = 0;
    // Source pixels covered by one view across and by one strip down, kept as fractions so that
    // rounding errors do not add up from view to view.
    double columnsPerView = 0, rowsPerStrip = 0;
    std::int32_t monitorEnable = 0, cutoff = 0, secondsToWait = 0;
    // Set when the user cancels during a wait; from then on EcwGetLine refuses to deliver lines.
    bool cancel = false;
    char fileName[512] = {};
    // The countdown of the monitor's wait, kept from strip to strip of a draw.
    std::int32_t countdown = 0;
};

bool CloseOnExit() {
    // Only the variable's presence counts, not its value.
    return std::getenv("ECW_CLOSE_ON_EXIT") != nullptr;
}

// Only the name is folded to lower case, so the extension must be given in lower case.
bool EndsWithNoCase(const std::string& name, const char* ext) {
    const std::size_t n = std::strlen(ext);
    if (name.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ext[i]) return false;
    return true;
}

void SetUrlError(const std::string& text) {
    std::lock_guard<std::mutex> lock(gUrlErrorLock);
    gUrlError = text.substr(0, 1023);
}

// The address of a link file: its whole text, trailing white space removed.
bool ReadUrlFromFile(const std::string& path, std::string* address) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        SetUrlError(EcwFormat("ReadUrlFromFile: url file '%s' does not exist (%s)", path.c_str(),
                              std::strerror(errno)));
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        SetUrlError(EcwFormat("ReadUrlFromFile: error opening url file '%s' (%s)", path.c_str(),
                              std::strerror(errno)));
        return false;
    }
    // The file is collected in pieces of up to 5119 bytes, so the address is not limited to the
    // size of the buffer.
    std::string text;
    char piece[5119];
    std::size_t n = 0;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) text.append(piece, n);
    // A failed close counts as a failed read, and *address is left unchanged.
    if (std::fclose(f) != 0) {
        SetUrlError(EcwFormat("ReadUrlFromFile: error closing url file '%s' (%s)", path.c_str(),
                              std::strerror(errno)));
        return false;
    }
    while (!text.empty() && std::strchr(" \t\r\n\f\v", text.back())) text.pop_back();
    *address = text;
    return true;
}

// The placement is held as two opposite corners, from which EcwOpen builds its three registration
// points.
struct EcwProbe {
    std::string path;  // the file itself, or the address its link names
    std::uint32_t width = 0, height = 0;
    double originX = 0, originY = 0, rightX = 0, bottomY = 0;
};

// Whether the file is one the handler reads, and its size and placement.
bool Probe(const char* name, EcwProbe* out) {
    const int closeFlag = CloseOnExit() ? 1 : 0;
    const std::string file = name ? name : "";
    // The extension decides first, so a file with another name is turned away without being
    // opened.
    const bool link = EndsWithNoCase(file, ".url");
    if (!link && !EndsWithNoCase(file, ".ecw")) return false;
    if (link) {
        if (!ReadUrlFromFile(file, &out->path)) {
            // SetUrlError has released the lock by the time ReadUrlFromFile returns; the mutex is
            // not recursive, so taking it here while still held would not work.
            std::lock_guard<std::mutex> lock(gUrlErrorLock);
            EcwError(gUrlError);
            return false;
        }
        // A local path in a link counts from the link's own folder.
        if (!out->path.empty() && out->path[0] != '/' && out->path.find("://") == std::string::npos) {
            // A link "/maps/a.url" that holds "b.ecw" leads to "/maps/b.ecw". Absolute paths and
            // addresses with "://" stay as they are, and so does the path when the link's name has
            // no folder.
            std::size_t slash = file.rfind('/');
            if (slash != std::string::npos) out->path = file.substr(0, slash + 1) + out->path;
        }
    } else {
        out->path = file;
    }
    NcsFileView* view = nullptr;
    NCSError e = NCScbmOpenFileView(out->path.c_str(), &view, nullptr);
    if (e != kNcsSuccess) {
        EcwError(
            EcwFormat("Error opening view into ECW file: '%s' (%s)", out->path.c_str(), NcsErrorText(e)));
        return false;
    }
    NcsFileViewFileInfo* info = nullptr;
    e = NCScbmGetViewFileInfo(view, &info);
    if (e != kNcsSuccess) {
        EcwError(
            EcwFormat("Error getting view into ECW file: '%s' (%s)", out->path.c_str(), NcsErrorText(e)));
        // Once the view is open, every way out has to close it, this failure included.
        NCScbmCloseFileViewEx(view, closeFlag);
        return false;
    }
    // The figures are copied out while the view is still open, because info was obtained from that
    // view.
    out->width = info->width;
    out->height = info->height;
    out->originX = info->originX;
    out->originY = info->originY;
    // The far corner is the origin plus one cell increment per pixel. An x origin of 1000 with
    // increment 0.5 and width 200 gives 1100; a negative y increment puts the bottom below the
    // origin.
    out->rightX = info->originX + info->cellIncrementX * info->width;
    out->bottomY = info->originY + info->cellIncrementY * info->height;
    NCScbmCloseFileViewEx(view, closeFlag);
    return true;
}

// EcwIsFormat and EcwOpen both call this before touching a file, since either may be the first
// entry used. Drawing needs no call of its own, as it depends on a state that EcwOpen made.
bool InitSdk() {
    char reason[1024] = {};
    if (NcsEcwExInit(reason)) return true;
    EcwError(EcwFormat("Error initializing NcsEcwExInit: %s", reason));
    return false;
}

// Gives null for a null record, for one without a state and for a state with the wrong mark, so
// the entries need just one test.
EcwState* StateOf(RasterHandlerRecord* r) {
    auto* s = r ? static_cast<EcwState*>(r->handlerState) : nullptr;
    return s && s->magic == kEcwStateMagic ? s : nullptr;
}

void CloseViews(EcwState* s) {
    const int closeFlag = CloseOnExit() ? 1 : 0;
    // Null handles occur when EcwStartDraw fails partway, since it fills the list with nulls
    // before opening the views one by one.
    for (NcsFileView* v : s->viewHandles)
        if (v) NCScbmCloseFileViewEx(v, closeFlag);
    // An empty list tells EcwGetLine that no draw is active, and it makes a second call do
    // nothing.
    s->viewHandles.clear();
}

// Sets every view onto its part of strip `strip`.
bool SetViews(EcwState* s, std::int32_t strip) {
    // Corners are inclusive, so the far edge is held to the last source column, sourceRight - 1;
    // clampY does the same for rows.
    const auto clampX = [s](double v) {
        return static_cast<std::int32_t>(std::min<double>(v, s->sourceRight - 1));
    };
    const auto clampY = [s](double v) {
        return static_cast<std::int32_t>(std::min<double>(v, s->sourceBottom - 1));
    };
    for (std::int32_t i = 0; i < s->views; ++i) {
        // For 1000 source columns drawn 250 wide in views of 100, a view covers 400 columns. The
        // three views then span 0 to 400, 400 to 800 and 800 to 999, the last one cut from 1200.
        const std::int32_t tlx = clampX(s->sourceLeft + std::trunc(s->columnsPerView * i));
        const std::int32_t tly = clampY(s->sourceTop + std::trunc(s->rowsPerStrip * strip));
        const std::int32_t brx = clampX(s->sourceLeft + std::trunc(s->columnsPerView * (i + 1)));
        const std::int32_t bry = clampY(s->sourceTop + std::trunc(s->rowsPerStrip * (strip + 1)));
        // The last view takes what is left of the width: 250 - 2 * 100 = 50 pixels in that
        // example. The last strip's height is found in the same way.
        const std::int32_t width = i == s->views - 1 ? s->outputWidth - i * s->viewWidth : s->viewWidth;
        const std::int32_t height =
            strip == s->strips - 1 ? s->outputHeight - strip * s->stripHeight : s->stripHeight;
        NCSError e =
            NCScbmSetFileView(s->viewHandles[static_cast<std::size_t>(i)], s->bandCount, s->bands.data(),
                              static_cast<std::uint32_t>(tlx), static_cast<std::uint32_t>(tly),
                              static_cast<std::uint32_t>(brx), static_cast<std::uint32_t>(bry),
                              static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        if (e != kNcsSuccess) {
            EcwError(EcwFormat(
                "Error while setting file view to %d bands, TL[%d,%d] BR[%d,%d], Window size [%d,%d] (%s)",
                static_cast<int>(s->bandCount), tlx, tly, brx, bry, width, height, NcsErrorText(e)));
            return false;
        }
    }
    return true;
}

// Holds a strip back until its blocks are in, telling the monitor how far it got.
bool MonitorWait(EcwState* s, bool first) {
    // Adds up the blocks of all views, because a strip is complete only when each view has its
    // data. It runs again after every pause, and an error in one view fails the whole wait.
    auto counts = [s](std::uint32_t* have, std::uint32_t* total) {
        *have = *total = 0;
        for (NcsFileView* v : s->viewHandles) {
            NcsFileViewSetInfo* info = nullptr;
            NCSError e = NCScbmGetViewInfo(v, &info);
            if (e != kNcsSuccess) {
                EcwError(EcwFormat("Error while getting View info (%s)", NcsErrorText(e)));
                return false;
            }
            *have += info->blocksAvailable;
            *total += info->blocksInView;
        }
        return true;
    };
    std::uint32_t have = 0, total = 0;
    if (!counts(&have, &total)) return false;
    // Strips are counted from 0 inside and from 1 in the messages.
    const int strip = s->currentStrip + 1, strips = s->strips;
    if (s->currentStrip == 0) EcwMonitorSend(EcwFormat("Start Plot of '%s'", s->fileName));
    if (s->cancel) {
        EcwMonitorSend(EcwFormat("Job Canceled at Block %u of %u in strip. Strip %d of %d strips.", have,
                                 total, strip, strips));
        return true;
    }
    // Only the wait in EcwStartDraw loads the countdown; waits for later strips go on counting
    // down from what is left.
    if (first) s->countdown = s->secondsToWait;
    bool startedNow = false;
    while (have < total) {
        // The watcher is started only during the first strip's wait, once the countdown reaches 0
        // with blocks still missing. A setting of 3 gives three pauses of a second first, and 0
        // starts it at once.
        if (first && s->countdown == 0 && !startedNow) {
            startedNow = true;
            char folder[kEcwPrefTextSize] = {};
            EcwStartPrintWatcher(VantelGetStringPref(kEcwPrefHandlerFolder, folder) ? folder : "");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EcwMonitorSend(
                EcwFormat("Block %u of %u in strip. Strip %d of %d strips.", have, total, strip, strips));
        }
        // Each round lasts about a second, which is why the countdown can be kept in rounds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EcwMonitorSend(
            EcwFormat("Block %u of %u in strip. Strip %d of %d strips.", have, total, strip, strips));
        --s->countdown;
        // The request comes in through a preference, polled once a round. EcwStartDraw sets it to
        // 0, so that an old request does not stop a new draw.
        s->cancel = VantelGetIntPref(kEcwPrefMonitorCancel) != 0;
        // Counting again before the cancel test gives the closing message the latest numbers.
        if (!counts(&have, &total)) return false;
        if (s->cancel) break;
    }
    if (s->cancel)
        EcwMonitorSend(EcwFormat("Job Canceled at Block %u of %u in strip. Strip %d of %d strips.", have,
                                 total, strip, strips));
    else if (strip == strips)
        EcwMonitorSend(EcwFormat("Job Done at Block %u of %u in strip. Strip %d of %d strips.", have, total,
                                 strip, strips));
    // A canceled wait also returns true: false is kept for decoder errors, and the callers learn
    // of the cancel from s->cancel.
    return true;
}

// The views must be closed before the state that lists them is deleted. The registration belongs
// to the record and is left for EcwClose.
void FreeState(RasterHandlerRecord* r, EcwState* s) {
    CloseViews(s);
    s->magic = kRasterStateFreed;
    delete s;
    r->handlerState = nullptr;
}

std::int32_t EcwIdentify(RasterHandlerIdentity* out) {
    // The caller gets its own copy of the whole structure, so it has to provide room for all of
    // it; with a null pointer only the result is returned.
    if (out) std::memcpy(out, &kEcwIdentity, sizeof kEcwIdentity);
    return 1;
}

std::int32_t EcwIsFormat(const char* path) {
    // No exception may leave an entry, since the caller knows only its integer result; the other
    // entries that can throw are wrapped for the same reason.
    try {
        if (!InitSdk()) return 0;
        EcwProbe probe;
        // The answer rests on the decoder opening the file and describing it, and not on the
        // extension alone.
        return Probe(path, &probe) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

std::int32_t EcwOpen(RasterHandlerRecord* r, const char* path, std::int32_t) {
    if (!r) return 0;
    try {
        if (!InitSdk()) return 0;
        r->openValue = 0;
        auto* s = new (std::nothrow) EcwState;
        if (!s) {
            RasterSetLowByte(&r->lastError, kRasterErrMemory);
            return 0;
        }
        // The state goes into the record before the probe runs, so that the catch block can find
        // it through StateOf and free it.
        r->handlerState = s;
        EcwProbe probe;
        // The decoder's sizes are unsigned, while the record's are signed 32-bit numbers; a larger
        // image is refused just like one that cannot be read.
        if (!Probe(path, &probe) || probe.width > 0x7fffffffu || probe.height > 0x7fffffffu) {
            FreeState(r, s);
            RasterSetLowByte(&r->lastError, kRasterErrNoReader);
            return 0;
        }
        // For a link this is the address it names, so EcwStartDraw opens the image directly
        // without reading the link again.
        std::snprintf(r->fileName, sizeof r->fileName, "%s", probe.path.c_str());
        r->width = static_cast<std::int32_t>(probe.width);
        r->height = static_cast<std::int32_t>(probe.height);
        r->pixelKind = kRasterPixelRgb24;
        // Allocated with calloc because EcwClose releases it with std::free; fields not set below
        // stay zero.
        auto* g = static_cast<GeoRegistrationPacked*>(std::calloc(1, sizeof(GeoRegistrationPacked)));
        if (!g) {
            FreeState(r, s);
            RasterSetLowByte(&r->lastError, kRasterErrMemory);
            return 0;
        }
        g->magic = kGeoRegistrationMagic;
        g->size = kGeoRegistrationPackedSize;
        g->kind = kGeoCoordSysCode;
        g->code = 1;
        g->pointCount = 3;
        // Each row pairs a ground position with a pixel position: pixel (0, 0) with the origin,
        // (width, height) with the far corner and (width, 0) with the corner above it. Three
        // points that are not in line fix the scale and direction of both axes.
        const double points[3][6] = {{probe.originX, probe.originY, 0, 0, 0, 0},
                                     {probe.rightX, probe.bottomY, 0, double(r->width), double(r->height), 0},
                                     {probe.rightX, probe.originY, 0, double(r->width), 0, 0}};
        std::memcpy(g->points, points, sizeof points);
        r->geoRegistration = g;
        RasterSetLowByte(&r->lastError, kRasterErrNone);
        return 1;
    } catch (...) {
        // After an earlier FreeState the record holds no state, so nothing is freed twice.
        if (EcwState* s = StateOf(r)) FreeState(r, s);
        RasterSetLowByte(&r->lastError, kRasterErrMemory);
        return 0;
    }
}

// Prepares a draw in a fixed order: settings, checks of the rectangles, the grid of views and
// strips, opening the views, placing them on strip 0, the optional wait and finally the line
// buffer. The grid must exist before SetViews uses it, and a failure after views were opened
// closes them again.
std::int32_t EcwStartDraw(RasterHandlerRecord* r, const RasterHandlerRect* output,
                          const RasterHandlerRect* source, double zoom, std::int32_t* lineWidth) {
    EcwState* s = StateOf(r);
    if (!s || !output || !source) return 0;
    try {
        s->monitorEnable = VantelGetIntPref(kEcwPrefMonitorEnable);
        s->cutoff = VantelGetIntPref(kEcwPrefMonitorCutoff);
        s->secondsToWait = VantelGetIntPref(kEcwPrefMonitorWait);
        VantelSetIntPref(kEcwPrefMonitorCancel, 0);
        s->sourceLeft = source->left, s->sourceRight = source->right;
        s->sourceTop = source->top, s->sourceBottom = source->bottom;
        s->currentStrip = 0;
        s->lastRow = -1;
        s->stripLines = 0;
        // Holds the cutoff between 500 and 4000. The comparison is unsigned, so a negative setting
        // counts as very large and becomes 4000, not 500.
        if (static_cast<std::uint32_t>(s->cutoff) < 500) s->cutoff = 500;
        if (static_cast<std::uint32_t>(s->cutoff) > 4000) s->cutoff = 4000;
        const std::int32_t sourceWidth = source->right - source->left,
                           sourceHeight = source->bottom - source->top;
        // The source must be a non-empty rectangle inside the image; the divisions and the
        // clamping in SetViews depend on that.
        if (sourceWidth <= 0 || sourceHeight <= 0 || source->left < 0 || source->top < 0 ||
            source->right > r->width || source->bottom > r->height)
            return 0;
        if (zoom == 1.0) {
            s->outputHeight = sourceHeight;
            s->outputWidth = sourceWidth;
        } else {
            // The output is never larger than the source. A source 1000 wide is drawn 250 wide
            // into a 250 wide rectangle, but only 1000 wide into one of 3000.
            s->outputHeight = std::min(output->bottom - output->top, sourceHeight);
            s->outputWidth = std::min(output->right - output->left, sourceWidth);
        }
        if (s->outputWidth <= 0 || s->outputHeight <= 0) return 0;
        const bool monitored = s->monitorEnable != 0;
        // With the monitor on, the output is cut into tiles of 100 by 100 so that progress can be
        // reported strip by strip; otherwise one view covers everything in a single strip.
        s->viewWidth = monitored ? 100 : s->outputWidth;
        s->stripHeight = monitored ? 100 : s->outputHeight;
        // For 1000 source columns and an output of 250 this gives 100 * 1000 / 250 = 400 columns a
        // view; viewsExact is then 2.5, rounded up to 3 views.
        s->columnsPerView = static_cast<double>(s->viewWidth) * sourceWidth / s->outputWidth;
        s->rowsPerStrip = static_cast<double>(s->stripHeight) * sourceHeight / s->outputHeight;
        s->viewsExact = static_cast<double>(s->outputWidth) / s->viewWidth;
        s->stripsExact = static_cast<double>(s->outputHeight) / s->stripHeight;
        s->views = static_cast<std::int32_t>(std::ceil(s->viewsExact));
        s->strips = static_cast<std::int32_t>(std::ceil(s->stripsExact));
        std::snprintf(s->fileName, sizeof s->fileName, "%s", r->fileName);
        // Nulls mark the views not yet opened, so CloseViews can clean up after a failure at any
        // of them.
        s->viewHandles.assign(static_cast<std::size_t>(s->views), nullptr);
        for (std::int32_t i = 0; i < s->views; ++i) {
            NCSError e =
                NCScbmOpenFileView(s->fileName, &s->viewHandles[static_cast<std::size_t>(i)], nullptr);
            if (e != kNcsSuccess) {
                EcwError(
                    EcwFormat("ERROR opening view into ECW file: '%s' (%s)", s->fileName, NcsErrorText(e)));
                CloseViews(s);
                return 0;
            }
            // All views show the same file, so the first one's description serves for all.
            if (i == 0) {
                NcsFileViewFileInfo* info = nullptr;
                e = NCScbmGetViewFileInfo(s->viewHandles[0], &info);
                if (e != kNcsSuccess) {
                    EcwError(EcwFormat("Error getting view into ECW file: '%s' (%s)", s->fileName,
                                       NcsErrorText(e)));
                    CloseViews(s);
                    return 0;
                }
                s->fileInfo = *info;
                // At most three bands are requested, starting from band 0, as the lines are read
                // as RGB.
                s->bandCount = std::min<std::uint32_t>(info->bands, 3);
                s->bands.clear();
                for (std::uint32_t b = 0; b < s->bandCount; ++b) s->bands.push_back(b);
            }
        }
        if (!SetViews(s, 0)) {
            CloseViews(s);
            return 0;
        }
        // Narrow outputs skip the wait even when monitored; EcwGetLine repeats this test for the
        // later strips.
        if (monitored && s->outputWidth > s->cutoff) {
            s->cancel = false;
            // True also covers a canceled wait. The draw then starts normally, and the first
            // EcwGetLine reports the failure.
            if (!MonitorWait(s, true)) {
                CloseViews(s);
                return 0;
            }
        }
        try {
            // EcwGetLine writes three bytes a pixel. This reserves four for a single band and
            // eight for three bands.
            s->line.assign(static_cast<std::size_t>(s->outputWidth) * (s->bandCount + 1) * 2, 0);
        } catch (const std::bad_alloc&) {
            EcwError("Malloc error for output buffers");
            CloseViews(s);
            return 0;
        }
        if (lineWidth) *lineWidth = s->outputWidth;
        RasterSetLowByte(&r->lastError, kRasterErrNone);
        return 1;
    } catch (...) {
        CloseViews(s);
        return 0;
    }
}

// Delivers the output line by line from the top. The row number serves to recognise a repeated
// request and does not position the views, so rows must be requested in order.
std::int32_t EcwGetLine(RasterHandlerRecord* r, std::int32_t row, void** line, std::int16_t* flag) {
    EcwState* s = StateOf(r);
    if (!s) {
        if (r) RasterSetLowByte(&r->lastError, kRasterErrNoReader);
        return 0;
    }
    try {
        // The list is empty before EcwStartDraw and after EcwEndDraw, so a call outside a draw
        // fails here.
        if (s->cancel || s->viewHandles.empty()) {
            RasterSetLowByte(&r->lastError, kRasterErrLine);
            return 0;
        }
        // The caller gets the state's own buffer: the next new row overwrites it and EcwEndDraw
        // releases it.
        if (line) *line = s->line.data();
        // Reading moves each view on by a line, so a repeated row must be answered from the
        // buffer, or the image would slip by one.
        if (row != s->lastRow) {
            // A strip's views give its lines, as many as it is high: the next
            // line comes from the next strip once they are read (the rows of
            // a strip, a fraction of the source's, would round a line early
            // or late at some sizes and read past a view's end).
            if (s->stripLines >= s->stripHeight && s->currentStrip + 1 < s->strips) {
                // With 250 output rows and strips of 100, this step runs before the 101st and the
                // 201st line; in the last strip the strip number no longer grows.
                ++s->currentStrip;
                s->stripLines = 0;
                if (!SetViews(s, s->currentStrip)) {
                    RasterSetLowByte(&r->lastError, kRasterErrLine);
                    return 0;
                }
                // This is not the first wait, so it neither reloads the countdown nor starts the
                // watcher. If the user cancels here, this line is still read and the next call
                // fails.
                if (s->monitorEnable && s->outputWidth > s->cutoff && !MonitorWait(s, false)) {
                    RasterSetLowByte(&r->lastError, kRasterErrLine);
                    return 0;
                }
            }
            for (std::size_t i = 0; i < s->viewHandles.size(); ++i) {
                // Each view writes its part at its own offset: with views 100 pixels wide, the
                // third starts at byte 2 * 100 * 3 = 600.
                NCSError e = NCScbmReadViewLineRGB(s->viewHandles[i], s->line.data() + i * s->viewWidth * 3);
                if (e != kNcsSuccess) {
                    EcwError(EcwFormat("Error reading line from ECW file (%s)", NcsErrorText(e)));
                    RasterSetLowByte(&r->lastError, kRasterErrLine);
                    return 0;
                }
            }
            // Counted only after every view has delivered its part, because this count decides
            // when the strip changes.
            ++s->stripLines;
            s->lastRow = row;
        }
        if (flag) *flag = 0;
        RasterSetLowByte(&r->lastError, kRasterErrNone);
        return 1;
    } catch (...) {
        RasterSetLowByte(&r->lastError, kRasterErrLine);
        return 0;
    }
}

std::int32_t EcwEndDraw(RasterHandlerRecord* r) {
    EcwState* s = StateOf(r);
    if (!s) return 0;
    CloseViews(s);
    s->bands.clear();
    // Swapping with an empty vector gives the memory back, whereas clear() would keep it reserved
    // while the image stays open.
    std::vector<std::uint8_t>().swap(s->line);
    RasterSetLowByte(&r->lastError, kRasterErrNone);
    return 1;
}

std::int32_t EcwClose(RasterHandlerRecord* r) {
    // Closing also succeeds for a null record or one whose opening failed, so the caller need not
    // tell these cases apart.
    if (!r) return 1;
    if (EcwState* s = StateOf(r)) FreeState(r, s);
    r->palette = nullptr;
    if (r->geoRegistration) {
        // The mark is overwritten before the memory is released, as FreeState does for the state.
        static_cast<GeoRegistrationPacked*>(r->geoRegistration)->magic = kGeoRegistrationFreed;
        std::free(r->geoRegistration);
        r->geoRegistration = nullptr;
    }
    RasterSetLowByte(&r->lastError, kRasterErrNone);
    return 1;
}

std::int32_t EcwGetLastError(RasterHandlerRecord* r) {
    return r ? static_cast<std::int32_t>(r->lastError) : 0;
}

}  // namespace

RH_EXPORT std::int32_t RH_Load(const RasterHandlerHost* host) {
    EcwSetHost(host);
    return 1;
}

RH_EXPORT void RH_Unload() {
    // Undoes RH_Load by withdrawing the host it was given.
    EcwSetHost(nullptr);
}

// These entries are reached by ordinal, so their order in this list has to be kept.
RH_EXPORT_ORDINALS(EcwIdentify, EcwIsFormat, EcwOpen, EcwStartDraw, EcwGetLine, EcwEndDraw, EcwClose,
                   EcwGetLastError);
