// The aerial-photo handler's entry points: the raster engine identifies the
// plug-in, asks it about files, and opens and draws a map through the eight
// entries of the raster-handler interface, exported by name.
#include "handlers/photo/ph_entry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "handlers/include/rasterhandler.h"
#include "handlers/photo/ph_bitmap.h"
#include "handlers/photo/ph_draw.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_map.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_proj.h"

namespace photo {

namespace {

// Lets the host open a map and read it as a raster of 24-bit lines. Opening builds a state that
// hangs on the host's record, with the map, its geometry and later a band of pixels; StartDraw
// sizes the band and places the view, and GetLine hands out lines from the top down, drawing the
// next band whenever the current one is used up. EndDraw drops the band but keeps the map for
// another StartDraw, and Close releases the rest. Where exceptions are caught, they are reported
// and turned into a failing result, so the host sees return values and an error code in the
// record.
const RasterHandlerIdentity kPhotoIdentity = {
    1, "photohandler.RHL", "Skyloom Map Handler for Orvane", 1, {"Map"}};

struct THandlerState {
    // Checked by StateOf before the state is used, and overwritten when the state is freed.
    std::uint32_t magic;
    TMap* map;
    TMapGeoInfo geo;
    TMyBitmap* band;
    // Lines of the band not yet handed out, less one; below zero, the next GetLine has to draw a
    // new band.
    std::int32_t linesLeft;
    std::uint32_t background;
    double outputScale;
    TDrawView view;
    std::int32_t lineWidth, bandHeight;
};

void SetError(RasterHandlerRecord* r, std::uint8_t code) {
    RasterSetLowByte(&r->lastError, code);
}

// Null for a missing record, a record without state or a state whose magic does not match, so
// callers need a single test.
THandlerState* StateOf(RasterHandlerRecord* r) {
    auto* s = r ? static_cast<THandlerState*>(r->handlerState) : nullptr;
    return s && s->magic == kPhotoStateMagic ? s : nullptr;
}

// Can be called twice, as the record's pointer is cleared. The map is released through Close, not
// delete, and may still be null if opening stopped early. The record itself must not be null.
void FreeState(RasterHandlerRecord* r) {
    auto* s = static_cast<THandlerState*>(r->handlerState);
    if (!s) return;
    if (s->magic == kPhotoStateMagic) {
        delete s->band;
        s->band = nullptr;
        if (s->map) s->map->Close();
    }
    s->map = nullptr;
    s->magic = kRasterStateFreed;
    delete s;
    r->handlerState = nullptr;
}

// The block comes from calloc, hence free. Its first 32 bits are the magic, overwritten before the
// release.
void FreeGeoRegistration(RasterHandlerRecord* r) {
    if (!r->geoRegistration) return;
    *static_cast<std::uint32_t*>(r->geoRegistration) = kGeoRegistrationFreed;
    std::free(r->geoRegistration);
    r->geoRegistration = nullptr;
}

// Starts the module if that has not happened yet; a module already started is left as it is.
bool EnsureStarted() {
    return ModuleStarted() || ModuleInit(ModuleFilePath().c_str());
}

std::uint16_t UnitCodeOf(std::int32_t storageUnit) {
    return storageUnit == 1 ? 7 : storageUnit == 3 ? 8 : storageUnit == 6 ? 3 : 7;
}

}  // namespace

}  // namespace photo

using namespace photo;

// The host is stored before the entry point runs, so it is in place during start-up.
RH_EXPORT std::int32_t RH_Load(const RasterHandlerHost* host) {
    SetHost(host);
    return DllEntryPoint(ModuleFilePath().c_str(), kProcessAttach, nullptr);
}

RH_EXPORT void RH_Unload() {
    DllEntryPoint(nullptr, kProcessDetach, nullptr);
}

// Copies the whole structure, so out must point to room for all of it.
RH_EXPORT std::int32_t RH_Identify(RasterHandlerIdentity* out) {
    std::memcpy(out, &kPhotoIdentity, sizeof kPhotoIdentity);
    return 1;
}

// A file whose check throws counts as not being a map.
RH_EXPORT std::int32_t RH_IsFormat(const char* path) {
    try {
        return IsMapFile(path) ? 1 : 0;
    } catch (...) {
        ReportException(nullptr);
        return 0;
    }
}

RH_EXPORT std::int32_t RH_Open(RasterHandlerRecord* r, const char* path, std::int32_t value) {
    if (!r) return 0;
    try {
        if (!EnsureStarted()) {
            SetError(r, kRasterErrOpen);
            return 0;
        }
        r->openValue = static_cast<std::uint32_t>(value);
        auto* s = new (std::nothrow) THandlerState{};
        if (!s) {
            SetError(r, kRasterErrMemory);
            return 0;
        }
        s->magic = kPhotoStateMagic;
        // Attached to the record before the map is opened, so that both fail and the catch block
        // can find and release it.
        r->handlerState = s;
        // Releases what has been built so far, then sets the code and yields the 0 to return.
        auto fail = [&](std::uint8_t code) {
            FreeGeoRegistration(r);
            FreeState(r);
            SetError(r, code);
            return 0;
        };
        s->map = new TMap(path, 0);
        if (!s->map->Opened()) return fail(kRasterErrOpen);
        if (!s->map->GetGeoInfo(&s->geo)) return fail(kRasterErrRefused);
        s->geo.bitsPerPixel = 24;
        CopyBounded(r->fileName, path, sizeof r->fileName);
        r->width = s->geo.width, r->height = s->geo.height;
        r->geoRegistration = nullptr;
        if (s->geo.bitsPerPixel != 24) return fail(kRasterErrRefused);
        RasterSetLowByte(&r->pixelKind, kRasterPixelRgb24);
        // The zeroed block means that a map matching neither case below leaves its coordinate
        // system at zero.
        auto* g = static_cast<GeoRegistration*>(std::calloc(1, sizeof(GeoRegistration)));
        if (!g) return fail(kRasterErrMemory);
        g->magic = kGeoRegistrationMagic;
        g->size = GeoRegistrationSize(4);
        r->geoRegistration = g;
        // A code known to the host takes precedence; the explicit parameters are used only for
        // projection code 9000 without one.
        if (s->geo.hostCode != 0) {
            g->kind = kGeoCoordSysCode;
            g->coordSys.code = s->geo.hostCode;
        } else if (s->geo.projBlock.Code() == 9000) {
            g->kind = kGeoCoordSysParameters;
            GeoProjectionParameters& p = g->coordSys.projection;
            p.projection = 9;
            p.unit = UnitCodeOf(s->geo.storageUnit);
            p.parameters[0] = -96.0, p.parameters[1] = 23.5, p.parameters[2] = 29.5, p.parameters[3] = 45.5;
            // Converted from unit 1 to the map's storage unit.
            p.parameters[4] = ConvertUnits(2500000.0, 1, s->geo.storageUnit);
            p.parameters[5] = 0.0;
            p.set = 1;
            p.datum = 74;
        }
        const double W = s->geo.width, H = s->geo.height, S = s->geo.pixelSize;
        const double x0 = s->geo.x0, y0 = s->geo.y0, xN = x0 + (W - 1) * S, yN = y0 + (H - 1) * S;
        const double pts[4][4] = {
            {0, 0, x0, yN}, {W - 1, 0, xN, yN}, {0, H - 1, x0, y0}, {W - 1, H - 1, xN, y0}};
        const double f = s->geo.unitFactor;
        for (int i = 0; i < 4; ++i)
            g->points[i] = {pts[i][0],
                            pts[i][1],
                            0,
                            f != 1.0 ? pts[i][2] * f : pts[i][2],
                            f != 1.0 ? pts[i][3] * f : pts[i][3],
                            0};
        g->pointCount = 4;
        SetError(r, kRasterErrNone);
        return 1;
    } catch (...) {
        ReportException(nullptr);
        FreeGeoRegistration(r);
        FreeState(r);
        SetError(r, kRasterErrOpen);
        return 0;
    }
}

// Must succeed before GetLine, and may be called again for a new area on the same open map. The
// rectangles are exclusive at right and bottom, and the width the host has to expect is returned
// through lineWidth.
RH_EXPORT std::int32_t RH_StartDraw(RasterHandlerRecord* r, const RasterHandlerRect* output,
                                    const RasterHandlerRect* source, double zoom, std::int32_t* lineWidth) {
    try {
        THandlerState* s = StateOf(r);
        if (!s || !output || !source || !lineWidth) {
            if (r) SetError(r, kRasterErrMemory);
            return 0;
        }
        const std::int32_t wo = output->right - output->left, ho = output->bottom - output->top;
        const std::int32_t wi = source->right - source->left;
        // Written as !(zoom > 0) so that a NaN is refused too.
        if (wo < 1 || ho < 1 || wi < 1 || !(zoom > 0) || !std::isfinite(zoom)) {
            SetError(r, kRasterErrMemory);
            return 0;
        }
        std::int32_t width;
        double scale;
        // A source narrower than the output is delivered at its own resolution and zoom is not
        // used: 200 pixels for an output of 400 give lines of 200. Otherwise the lines have the
        // output's width: 1000 source pixels for 500 at zoom 2 are read at twice the pixel size.
        if (wi < wo) {
            width = wi;
            scale = s->geo.pixelSize;
        } else {
            width = wo;
            scale = s->geo.pixelSize * zoom;
        }
        *lineWidth = width;
        const std::int32_t band = static_cast<std::int32_t>(StartDrawBandHeight(width, ho));
        s->background = 0xFFFFFF;
        DpiTable()[1] = 100;
        s->view = TDrawView{};
        // The physical size is the pixel count over 100, matching the table entry just set, so
        // both densities are 100 and the aspect is 1.
        s->view.SetSize(1, width, band, width / 100.0, band / 100.0);
        delete s->band;
        s->band = TMyBitmap::Create(width, band, 24, s->map->Palette());
        if (!s->band) {
            SetError(r, kRasterErrMemory);
            return 0;
        }
        const double px = s->geo.pixelSize;
        // This puts the view one band above the first lines wanted, because GetLine moves it down
        // before drawing. With height 1000, top 0, pixel size 1, y0 0 and a band of 100, ymin
        // starts at 1000; the first shift makes it 900 and ymax 999, the centre of the top line.
        s->view.SetOrigin(source->left * px + s->geo.x0, (s->geo.height - source->top) * px + s->geo.y0,
                          scale, scale);
        s->outputScale = scale;
        s->lineWidth = width, s->bandHeight = band;
        s->linesLeft = -1;
        SetError(r, kRasterErrNone);
        return 1;
    } catch (...) {
        ReportException(nullptr);
        if (r) SetError(r, kRasterErrMemory);
        return 0;
    }
}

// Lines come strictly in sequence; the line number passed in is ignored. The returned pointer
// leads into the band, so the host must use the line before the band is redrawn or freed.
RH_EXPORT std::int32_t RH_GetLine(RasterHandlerRecord* r, std::int32_t, void** line, std::int16_t* flag) {
    try {
        THandlerState* s = StateOf(r);
        if (!s || !s->band || !line) {
            if (r) SetError(r, kRasterErrMemory);
            return 0;
        }
        if (s->linesLeft < 0) {
            // A negative dy moves the view down by one band. The fill must come before Render,
            // which leaves pixels without a tile, and white ones of transparent tiles, as they
            // were.
            s->view.Shift(0, -s->bandHeight);
            s->linesLeft = s->bandHeight - 1;
            s->band->FillColor(s->background);
            s->map->Render(s->band, s->view, 64);
        }
        const std::int32_t n = s->linesLeft--;
        std::uint8_t* out = s->band->Line(s->bandHeight - 1 - n);
        // Converts in place, which works because a line is handed out once between two redraws.
        ConvertLineForHost(out, s->lineWidth, 24);
        *line = out;
        if (flag) *flag = 0;
        SetError(r, kRasterErrNone);
        return 1;
    } catch (...) {
        ReportException(nullptr);
        return 0;
    }
}

// After this GetLine fails until StartDraw makes a new band. Calling it without a state still
// succeeds.
RH_EXPORT std::int32_t RH_EndDraw(RasterHandlerRecord* r) {
    try {
        if (THandlerState* s = StateOf(r)) {
            delete s->band;
            s->band = nullptr;
        }
        if (r) SetError(r, kRasterErrNone);
        return 1;
    } catch (...) {
        ReportException(nullptr);
        return 0;
    }
}

// Also frees a band left by a drawing that was not ended. A second call finds both pointers
// cleared and does nothing more than reset the error.
RH_EXPORT std::int32_t RH_Close(RasterHandlerRecord* r) {
    if (!r) return 1;
    try {
        FreeState(r);
        FreeGeoRegistration(r);
        SetError(r, kRasterErrNone);
        return 1;
    } catch (...) {
        ReportException(nullptr);
        return 0;
    }
}

RH_EXPORT std::int32_t RH_GetLastError(RasterHandlerRecord* r) {
    return r ? static_cast<std::int32_t>(r->lastError & 0xFF) : 0;
}
