// A raster handler of the tests' own: it reads text files "TESTRH width
// height layout" and draws pixel (x, y) as red x, green y, blue 0x80. Built
// twice: exporting the eight entries by name, and (RH_BY_ORDINAL) through
// the ordinal table only. Layout 0 registers with a projection parameter
// block, 1 with the packed layout; "refuse" as the first word of the file
// named by RH_TEST_REFUSE makes RH_Load refuse.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "handlers/include/rasterhandler.h"

#if RH_BY_ORDINAL
// Serves a toy image format whose pixels are computed from their coordinates, so a test can tell
// which source pixel it was given. RH_Open reads the header and hangs a TestState and a
// registration block on the record; RH_Close releases both. Between them RH_StartDraw fixes line
// width and pitch, RH_GetLine fills the one line buffer and steps down a row, and RH_EndDraw
// empties it, so the calls must come in that order. With RH_BY_ORDINAL the entries are hidden from
// dlsym and reached through the table at the end.
#define RH_ENTRY extern "C" __attribute__((visibility("hidden")))
#else
#define RH_ENTRY RH_EXPORT
#endif

namespace {

struct TestState {
    std::uint32_t magic;
    int layout;
    // Source pixels between neighbouring samples, the same across and down.
    double pitch;
    std::int32_t left, top, lineWidth, next;
    // Three bytes a pixel. RH_GetLine hands out a pointer into it, so a line holds until the next
    // one is fetched.
    std::vector<std::uint8_t> line;
};

const RasterHandlerIdentity kIdentity = {1, "testhandler.rhl", "Test Handler", 2, {"trh", "TRX"}};
int gLoads = 0;

// The outputs may be partly written on failure, so callers use them only after true. The 15 in the
// format leaves room for the terminator in word.
bool ReadHeader(const char* path, int* w, int* h, int* layout) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char word[16] = {};
    const bool ok =
        std::fscanf(f, "%15s %d %d %d", word, w, h, layout) == 4 && std::strcmp(word, "TESTRH") == 0;
    std::fclose(f);
    return ok && *w > 0 && *h > 0;
}

}  // namespace

// Any non-empty value of RH_TEST_REFUSE will do, but a null or undersized host is never refused.
// The count goes up even when the load is refused.
RH_EXPORT std::int32_t RH_Load(const RasterHandlerHost* host) {
    ++gLoads;
    const char* refuse = std::getenv("RH_TEST_REFUSE");
    return refuse && *refuse && host && host->size >= sizeof(RasterHandlerHost) ? 0 : 1;
}

RH_EXPORT std::int32_t RH_TestLoads() {
    return gLoads;
}

// Copies the record whole, zeroed extension slots included, so the caller must provide room for
// its full size.
RH_ENTRY std::int32_t RH_Identify(RasterHandlerIdentity* out) {
    std::memcpy(out, &kIdentity, sizeof kIdentity);
    return 1;
}

RH_ENTRY std::int32_t RH_IsFormat(const char* path) {
    int w, h, layout;
    return ReadHeader(path, &w, &h, &layout) ? 1 : 0;
}

RH_ENTRY std::int32_t RH_Open(RasterHandlerRecord* r, const char* path, std::int32_t) {
    int w, h, layout;
    if (!ReadHeader(path, &w, &h, &layout)) {
        // Nothing has been allocated yet, so a failed open leaves nothing for RH_Close to free.
        RasterSetLowByte(&r->lastError, kRasterErrOpen);
        return 0;
    }
    auto* s = new TestState{kEcwStateMagic, layout, 1, 0, 0, 0, 0, {}};
    std::snprintf(r->fileName, sizeof r->fileName, "%s", path);
    r->width = w, r->height = h;
    RasterSetLowByte(&r->pixelKind, kRasterPixelRgb24);
    if (layout == 1) {
        // Both layouts come from calloc, to match the free in RH_Close and to leave fields not set
        // here at zero.
        auto* g = static_cast<GeoRegistrationPacked*>(std::calloc(1, sizeof(GeoRegistrationPacked)));
        g->magic = kGeoRegistrationMagic, g->size = kGeoRegistrationPackedSize, g->kind = 1, g->code = 32615;
        g->pointCount = 3;
        // World position first, then pixel position, at the picture's outer corners. For a width
        // of 40 the right edge lies at 500000 + 400 = 500400.
        const double pts[3][6] = {{500000, 5000000, 0, 0, 0, 0},
                                  {500000 + 10.0 * w, 5000000 - 10.0 * h, 0, double(w), double(h), 0},
                                  {500000 + 10.0 * w, 5000000, 0, double(w), 0, 0}};
        std::memcpy(g->points, pts, sizeof pts);
        r->geoRegistration = g;
    } else {
        auto* g = static_cast<GeoRegistration*>(std::calloc(1, sizeof(GeoRegistration)));
        g->magic = kGeoRegistrationMagic, g->size = GeoRegistrationSize(4), g->kind = kGeoCoordSysParameters;
        g->coordSys.projection.projection = 9, g->coordSys.projection.unit = 7;
        const double params[6] = {-96.0, 23.5, 29.5, 45.5, 2500000.0, 0.0};
        std::memcpy(g->coordSys.projection.parameters, params, sizeof params);
        g->coordSys.projection.set = 1, g->coordSys.projection.datum = 74;
        g->pointCount = 4;
        // Pixel centres, 2 units a pixel, the top left pixel's centre at (1001, 1999).
        const double px[4][2] = {
            {0, 0}, {double(w - 1), 0}, {0, double(h - 1)}, {double(w - 1), double(h - 1)}};
        // Pixel position first here, the reverse of the packed rows. For 100 by 60 the last point
        // is pixel (99, 59) at (1199, 1881).
        for (int i = 0; i < 4; ++i)
            g->points[i] = {px[i][0], px[i][1], 0, 1001 + 2 * px[i][0], 1999 - 2 * px[i][1], 0};
        r->geoRegistration = g;
    }
    r->handlerState = s;
    RasterSetLowByte(&r->lastError, kRasterErrNone);
    return 1;
}

RH_ENTRY std::int32_t RH_StartDraw(RasterHandlerRecord* r, const RasterHandlerRect* output,
                                   const RasterHandlerRect* source, double zoom, std::int32_t* lineWidth) {
    auto* s = static_cast<TestState*>(r->handlerState);
    if (!s) return 0;
    const std::int32_t wo = output->right - output->left, wi = source->right - source->left;
    // A line is never wider than the source part. Source 100 onto output 50 gives 50 pixels spaced
    // by the zoom; source 50 onto output 200 gives 50 pixels at pitch 1, which the caller has to
    // enlarge.
    s->lineWidth = wi < wo ? wi : wo;
    s->pitch = wi < wo ? 1.0 : zoom;
    s->left = source->left, s->top = source->top, s->next = 0;
    s->line.assign(static_cast<std::size_t>(s->lineWidth) * 3, 0);
    *lineWidth = s->lineWidth;
    return 1;
}

RH_ENTRY std::int32_t RH_GetLine(RasterHandlerRecord* r, std::int32_t, void** line, std::int16_t* flag) {
    auto* s = static_cast<TestState*>(r->handlerState);
    if (!s) return 0;
    // Rounds to the nearest source row, halves upward; floor keeps that true below zero, where a
    // plain cast would round towards zero.
    const int y = static_cast<int>(std::floor(s->top + s->next * s->pitch + 0.5));
    for (int k = 0; k < s->lineWidth; ++k) {
        const int x = static_cast<int>(std::floor(s->left + k * s->pitch + 0.5));
        // The casts wrap, so column 300 is drawn as red 44.
        s->line[k * 3] = static_cast<std::uint8_t>(x), s->line[k * 3 + 1] = static_cast<std::uint8_t>(y);
        s->line[k * 3 + 2] = 0x80;
    }
    ++s->next;
    *line = s->line.data();
    *flag = 0;
    return 1;
}

RH_ENTRY std::int32_t RH_EndDraw(RasterHandlerRecord* r) {
    // The state itself stays, so an open image can be drawn again.
    if (auto* s = static_cast<TestState*>(r->handlerState)) s->line.clear();
    return 1;
}

RH_ENTRY std::int32_t RH_Close(RasterHandlerRecord* r) {
    if (!r) return 1;
    delete static_cast<TestState*>(r->handlerState);
    r->handlerState = nullptr;
    // Clearing both pointers makes a second close of the same record harmless.
    if (r->geoRegistration) {
        *static_cast<std::uint32_t*>(r->geoRegistration) = kGeoRegistrationFreed;
        std::free(r->geoRegistration);
        r->geoRegistration = nullptr;
    }
    return 1;
}

RH_ENTRY std::int32_t RH_GetLastError(RasterHandlerRecord* r) {
    return r ? static_cast<std::int32_t>(r->lastError & 0xFF) : 0;
}

#if RH_BY_ORDINAL
// Addresses taken inside the module work in spite of the hidden visibility. The entries are told
// apart by position, so their order must stay.
RH_EXPORT_ORDINALS(RH_Identify, RH_IsFormat, RH_Open, RH_StartDraw, RH_GetLine, RH_EndDraw, RH_Close,
                   RH_GetLastError);
#endif
