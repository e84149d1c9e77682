// The raster and grid engines: loading, the grid engine's table of entries,
// and the guarded wrappers of every engine operation the program uses.
#include "raster/rasterbind.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/registry.h"
#include "draw/drawbusy.h"
#include "handlers/include/rasterhandler.h"
#include "platform/native/native_draw.h"
#include "platform/registry/registry.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_draw.h"
#include "raster/rasterrec.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// Never released: the engines live as long as the program.
OvRasterEngine* gRasterEngine = nullptr;
// Set by the first successful GetGridEngine and kept. It is separate from the GridEngineTable
// records, which open the same library again for its plain entries and close it when released.
OvGridEngine* gGridEngine = nullptr;

constexpr char kRasterLibrary[] = "libOVRASTER.so";
constexpr char kGridLibrary[] = "libOVGRID.so";
// LoadFromProgramFolder only checks that this is not null; it plays no part in the path.
constexpr char kProgramModule[] = "orvanepro";

// A failed load or a missing entry leaves the engine null (the next use
// tries again); neither is reported where it happens.
template <typename Engine>
Engine* LoadEngine(const char* library, const char* entry) {
    void* module = nullptr;
    if (!LoadFromProgramFolder(library, kProgramModule, &module)) return nullptr;
    using Create = Engine* (*)();
    // The entry is looked up by its plain name, so the library has to export it without C++ name
    // mangling.
    auto create = reinterpret_cast<Create>(dlsym(module, entry));
    // The library stays loaded: the engine lives in it.
    return create ? create() : nullptr;
}

// What the raster-handler plug-ins may ask of the program: its boxes and its
// settings (in place of the registry); no file dialog is offered, so a
// plug-in that asks for a file goes on as if none was chosen.
std::int32_t HandlerMessageBoxOfProgram(const char* text, const char*, std::int32_t style) {
    // Style 1 asks a question, and button 0, Yes, becomes the answer 1. Other styles only show the
    // text and answer 1.
    if (style == 1) return AskUser("Yes", "No", nullptr, text ? text : "") == 0 ? 1 : 0;
    ShowWarningBox(text ? text : "");
    return 1;
}

// Returns the full stored size, or -1 when there is no such setting, even if the buffer is
// smaller: 10 stored bytes and a buffer of 4 copy 4 and return 10. A null buffer asks for the size
// alone.
std::int32_t HandlerReadSetting(const char* root, const char* key, const char* name, void* buffer,
                                std::int32_t size, std::int32_t* type) {
    if (!root || !key || !name) return -1;
    RegValue v;
    if (!RegStoreGet(std::string(root) + "\\" + key, name, &v) || v.type == kRegNone) return -1;
    if (type) *type = v.type;
    if (buffer && size > 0) std::memcpy(buffer, v.data.data(), std::min<std::size_t>(v.data.size(), size));
    return static_cast<std::int32_t>(v.data.size());
}

std::int32_t HandlerWriteSetting(const char* root, const char* key, const char* name, const void* data,
                                 std::int32_t size, std::int32_t type) {
    if (!root || !key || !*key) return 0;
    const std::string path = std::string(root) + "\\" + key;
    // A null name means the key itself: it is created if absent, and an existing one counts as
    // success.
    if (!name) return RegStoreKeyExists(path) || RegStoreCreateKey(path) ? 1 : 0;
    if ((type != kRegText && type != kRegDword) || size < 0 || (size > 0 && !data)) return 0;
    RegValue v;
    v.type = type == kRegText ? kRegText : kRegDword;
    v.data.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
    // A number setting must be exactly 4 bytes; text may have any length, zero included.
    if (v.type == kRegDword && v.data.size() != 4) return 0;
    return RegStoreSet(path, name, v) ? 1 : 0;
}

// The raster engine is handed the address of this table, so it has to stay in place as long as the
// engine does.
const RasterHandlerHost kHandlerHost = {sizeof(RasterHandlerHost), &HandlerMessageBoxOfProgram,
                                        &HandlerReadSetting, nullptr, &HandlerWriteSetting};

// For operations whose failure the user should hear about. Code that may go on quietly without an
// engine calls GetRasterEngine instead.
OvRasterEngine* RasterOrReport() {
    OvRasterEngine* e = GetRasterEngine();
    if (!e) ReportSimpleError(kMsgRasterEngineMissing);
    return e;
}

// Uses the same message as a missing raster engine.
OvGridEngine* GridOrReport() {
    OvGridEngine* e = GetGridEngine();
    if (!e) ReportSimpleError(kMsgRasterEngineMissing);
    return e;
}

RasterImageRec* ImageOfTable(TableRec* table) {
    return ImageOf(RasterPartOf(table));
}

// The engine calls this back through OvDrawTarget, with the device context that RasterTargetOfDc
// stored as context. It answers 0 when the driver cannot blend.
int BlendIntoDc(void* context, int x, int y, int w, int h, const std::uint32_t* pixels, int stride) {
    auto* c = static_cast<PwlNdc>(context);
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    return d && d->blend_argb ? d->blend_argb(c, x, y, w, h, pixels, stride) : 0;
}

}  // namespace

// The handle is cleared before any check, so callers find null there after every failure. On
// success they hold one reference to the library and decide whether to close it.
Flag16 LoadFromProgramFolder(const char* library, const char* module, void** handle) {
    if (handle) *handle = nullptr;
    if (!library || !*library || !module) return 0;
    // Only the program's own folder: never the search path.
    const char* slash = std::strrchr(library, '/');
    // Any folder in the given name is dropped: "sub/libOVGRID.so" loads libOVGRID.so from the
    // program's folder. No separator is added, so ProgramLibraryFolder has to end with one.
    std::string path = std::string(ProgramLibraryFolder()) + (slash ? slash + 1 : library);
    // RTLD_NOW makes a library with unresolved functions fail here and not in the middle of a
    // later call. RTLD_LOCAL keeps its symbols from satisfying other libraries.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) *handle = h;
    return h ? 1 : 0;
}

OvRasterEngine* GetRasterEngine() {
    if (!gRasterEngine) {
        gRasterEngine = LoadEngine<OvRasterEngine>(kRasterLibrary, "CreateRasterEngine");
        // The host is set once, straight after creation, so no caller gets an engine that lacks
        // it.
        if (gRasterEngine) gRasterEngine->SetHandlerHost(&kHandlerHost);
    }
    return gRasterEngine;
}

OvGridEngine* GetGridEngine() {
    if (!gGridEngine) gGridEngine = LoadEngine<OvGridEngine>(kGridLibrary, "CreateGridEngine");
    return gGridEngine;
}

// Each ReadRegistryValue call names no key and relies on the PrepareRegistryRead just before it,
// so the pairs must stay together and in order.
void RasterApplyCacheSizes() {
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 1048576, "TotalCacheSize",
                        kRegReadNumber);
    std::int32_t total = ReadRegistryValue(nullptr, 0);
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 307200, "ImageCacheSize",
                        kRegReadNumber);
    std::int32_t image = ReadRegistryValue(nullptr, 0);
    // The image cache is held to the total: with a total of 200000, an image size of 307200
    // becomes 200000.
    if (image > total) image = total;
    if (OvRasterEngine* e = GetRasterEngine()) e->SetCacheSizes(total, image);
}

// Fills a record that has no module yet and answers 0 for one already loaded, so the open library
// is not lost by overwriting its handle.
Flag16 LoadGridEngine(GridEngineTable* table) {
    if (!table || !table->record || table->record->module) return 0;
    GridEngineRecord* r = table->record;
    void* module = nullptr;
    if (!LoadFromProgramFolder(kGridLibrary, kProgramModule, &module)) return 0;
    r->module = module;
    bool all = true;
// Expands once for each name in OV_GRID_ENTRIES, which serves both as the record's field and as
// the symbol looked up. After the first missing symbol the rest are skipped.
#define ORV_GRID_BIND(name)                                                  \
    if (all) {                                                               \
        r->name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name)); \
        if (!r->name) all = false;                                           \
    }
    OV_GRID_ENTRIES(ORV_GRID_BIND)
#undef ORV_GRID_BIND
    if (!all) {
        // An incomplete library is refused as a whole. Clearing module marks the record as not
        // loaded; entries found before the gap point into the closed library and must not be
        // called.
        dlclose(module);
        r->module = nullptr;
        return 0;
    }
    return 1;
}

// Success means only that the record exists. The engine may still have failed to load, so check
// GridEngineTableReady before calling an entry, and pair each success with GridEngineTableRelease.
Flag16 GridEngineTableMake(GridEngineTable* table) {
    if (!table) return 0;
    // Zeroed memory matters here: LoadGridEngine refuses a record whose module is not null.
    table->record = static_cast<GridEngineRecord*>(std::calloc(1, sizeof(GridEngineRecord)));
    if (!table->record) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    LoadGridEngine(table);
    return 1;
}

// The library is closed before the record that holds its handle is freed. The loader counts
// references, so an engine kept by GetGridEngine stays loaded. A second release does nothing, as
// record is then null.
void GridEngineTableRelease(GridEngineTable* table) {
    if (!table || !table->record) return;
    if (table->record->module) dlclose(table->record->module);
    std::free(table->record);
    table->record = nullptr;
}

void ReportSimpleError(MessageId message) {
    ReportError(kSevError, message);
}

int RasterBreakCallback() {
    return UserBreakCheck() ? 1 : 0;
}

// With image 0 the general message goes out without a code. For a real image the engine's last
// code is added, and a code of 0 reports nothing.
void RasterReportEngineError(std::uint32_t image) {
    OvRasterEngine* e = GetRasterEngine();
    if (!e) return;
    if (!image) {
        ReportError(kSevError, kMsgRasterEngineError);
        return;
    }
    const std::int32_t code = e->GetLastError(image);
    if (!code) return;
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(code));
    ReportError(kSevError, kMsgRasterEngineError, text);
}

std::string RasterOpenFailureText() {
    OvRasterEngine* e = GetRasterEngine();
    // An open that failed has no image to ask about, so the code is read under image 0.
    const std::int32_t code = e ? e->GetLastError(0) : 0;
    switch (code) {
        case kOvErrNotFound:
            return LoadResString(kStrRasterWhyNotFound);
        case kOvErrFormat:
            return LoadResString(kStrRasterWhyFormat);
        case kOvErrDamaged:
            return LoadResString(kStrRasterWhyDamaged);
        case kOvErrTooLarge:
            return LoadResString(kStrRasterWhyTooLarge);
        default:
            return LoadResString(kStrRasterWhyUnknown);
    }
}

Flag16 RasterFreeRegistration(OvRegistration* registration) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    e->FreeRegistration(registration);
    return 1;
}

// A missing engine, a missing picture and an engine refusal are each reported; a null rgb just
// returns 0.
Flag16 RasterReadPixel(RasterImageRec* rec, std::int32_t x, std::int32_t y, std::uint8_t rgb[3]) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    if (!rgb) return 0;
    if (!e->ReadPixel(rec->image, x, y, rgb)) {
        RasterReportEngineError(rec->image);
        return 0;
    }
    return 1;
}

// The colour is written only when the pixel was read, so on failure the caller keeps its earlier
// value.
Flag16 RasterGetPixelColor(RasterImageRec* rec, std::int32_t x, std::int32_t y, std::uint32_t* colour) {
    std::uint8_t rgb[3] = {};
    if (!RasterReadPixel(rec, x, y, rgb)) return 0;
    if (colour) *colour = RgbFromBytes(rgb);
    return 1;
}

void RasterAttachWindow(std::uint32_t image, PwlWindow* window) {
    if (OvRasterEngine* e = GetRasterEngine()) e->AttachWindow(image, window);
}

// Answers 1 whenever the engine is present, even if nothing was attached: tables without a raster
// part or image, and those of the WMS kind, are passed over.
Flag16 RasterAttachTableWindow(TableRec* table, PwlWindow* window) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    RasterPartRec* part = RasterPartOf(table);
    if (part && part->kind != kRasterKindWms && ImageOf(part)) e->AttachWindow(ImageOf(part)->image, window);
    return 1;
}

// Applies the same tests as RasterAttachTableWindow, so a window is detached under the conditions
// in which it was attached. Change both together.
Flag16 RasterReleaseForTable(TableRec* table, PwlWindow* window) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    RasterPartRec* part = RasterPartOf(table);
    if (part && part->kind != kRasterKindWms && ImageOf(part)) e->DetachWindow(ImageOf(part)->image, window);
    return 1;
}

Flag16 RasterWindowClosed(PwlWindow* window) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    e->WindowClosed(window);
    return 1;
}

// For an invalid window the target stays zeroed and the engine is still asked. Null can therefore
// mean a missing engine, a refusal, both reported, or simply that the engine named no palette.
void* RasterGetPalette(PwlWindow* window) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return nullptr;
    OvDrawTarget target{};
    RasterTargetOfWindow(window, &target);
    void* palette = nullptr;
    int use = 0;
    if (!e->GetPalette(window, &target, &palette, &use)) {
        ReportSimpleError(kMsgRasterNoPalette);
        return nullptr;
    }
    return palette;
}

Flag16 RasterRealizePalette(PwlWindow* window) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    OvDrawTarget target{};
    RasterTargetOfWindow(window, &target);
    void* palette = nullptr;
    int use = 0;
    if (!e->GetPalette(window, &target, &palette, &use)) {
        ReportSimpleError(kMsgRasterNoPalette);
        return 0;
    }
    // True-colour surfaces take every colour as it is: a palette is realised
    // only when the engine asks for one.
    return palette && use ? 1 : 0;
}

Flag16 RasterSetPrinting(int on) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    e->SetPrinting(on);
    return 1;
}

Flag16 RasterSetPrintScale(double scale) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    e->SetPrintScale(scale);
    return 1;
}

// The engine's nonzero answers are reduced to 1. Without an engine, count is left untouched.
Flag16 GridEngineCountWriteHandlers(int kind, std::int32_t* count) {
    OvGridEngine* g = GridOrReport();
    return g ? static_cast<Flag16>(g->CountWriteHandlers(kind, count) != 0) : 0;
}

Flag16 GridEngineFindWriteHandlers(int kind, char (*names)[kGridHandlerNameSize], std::int32_t count) {
    OvGridEngine* g = GridOrReport();
    return g ? static_cast<Flag16>(g->FindWriteHandlers(kind, names, count) != 0) : 0;
}

// Zeroes the count first, because GridEngineCountWriteHandlers does not write it when the engine
// is missing.
Flag16 GridEngineReadHeader(int kind, std::int32_t* count) {
    if (!count) return 0;
    *count = 0;
    return GridEngineCountWriteHandlers(kind, count);
}

// Works in two stages: the engine object lists the handler names, then the library's plain entry
// describes each one. The records array must have room for count entries.
Flag16 GridEngineReadInfo(int kind, OvGridHandlerInfo* records, std::int32_t count) {
    if (!records || count <= 0) return 0;
    // One flat block viewed as count names of fixed size, so name i starts at i *
    // kGridHandlerNameSize.
    std::vector<char> buffer(static_cast<std::size_t>(count) * kGridHandlerNameSize, '\0');
    auto* names = reinterpret_cast<char(*)[kGridHandlerNameSize]>(buffer.data());
    if (!GridEngineFindWriteHandlers(kind, names, count)) return 0;
    GridEngineTable engine{};
    if (!GridEngineTableMake(&engine)) return 0;
    // Making the table succeeds even without a loaded library, so this has to be tested before the
    // entry is called.
    Flag16 ok = GridEngineTableReady(engine) ? 1 : 0;
    if (!ok) ReportSimpleError(kMsgRasterEngineMissing);
    for (std::int32_t i = 0; ok && i < count; ++i) {
        // Ends a name that fills its whole slot, so that it can be passed on as a C string.
        names[i][kGridHandlerNameSize - 1] = '\0';
        records[i] = OvGridHandlerInfo{};
        // The first failure ends the loop. Records before it are already filled, so use the array
        // only when the result is 1.
        if (!engine.record->GE_GetHandlerInfo(kind, names[i], &records[i])) ok = 0;
    }
    GridEngineTableRelease(&engine);
    return ok;
}

Flag16 GridEngineDefaultExtension(const char* handler, char* text, std::int32_t size) {
    OvGridEngine* g = GridOrReport();
    return g ? static_cast<Flag16>(g->GetDefaultFileExtension(handler, text, size) != 0) : 0;
}

Flag16 GridEngineDefaultWriteHandler(int kind, char* name) {
    OvGridEngine* g = GridOrReport();
    return g ? static_cast<Flag16>(g->GetDefaultWriteHandler(kind, name) != 0) : 0;
}

// The result of 1 says only that the engine was there; what GetExtensions returns is not passed
// on.
Flag16 RasterEngineExtensions(std::int16_t kind, char* buffer, std::int32_t size) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    e->GetExtensions(kind, buffer, size);
    return 1;
}

// A null table is reported, while a table without a grid image returns 0 silently.
Flag16 GridSetHillshadeFileName(TableRec* table, const char* name) {
    OvGridEngine* g = GridOrReport();
    if (!g) return 0;
    if (!table) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    RasterImageRec* rec = ImageOfTable(table);
    if (!rec || !rec->grid) return 0;
    return g->SetNameOfOptionalHillshadeFile(rec->grid, name ? name : "") ? 1 : 0;
}

// Finds out by trying: the grid file is opened for adding a hillshade and closed again at once.
// With a null table the answer tells only whether the grid engine is available.
Flag16 GridCanAddHillshade(TableRec* table) {
    OvGridEngine* g = GridOrReport();
    if (!g) return 0;
    if (!table) return 1;
    RasterPartRec* part = RasterPartOf(table);
    if (!part || !part->path[0]) return 0;
    std::uint32_t handle = 0;
    if (!g->OpenToAddHillshade(part->path, 0, &handle) || !handle) return 0;
    g->CloseForHillshade(&handle);
    return 1;
}

// The record changes only after the engine has answered, so a failure keeps the earlier size and
// pixel format.
Flag16 RasterGetImageInfo(RasterImageRec* rec) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    std::int32_t w = 0, h = 0, kind = 0;
    if (!e->GetImageInfo(rec->image, &w, &h, &kind)) {
        RasterReportEngineError(rec->image);
        return 0;
    }
    rec->width = w;
    rec->height = h;
    switch (kind) {
        case kOvKindPalette:
            rec->bitsPerPixel = 8, rec->pixelClass = 2;
            break;
        case kOvKindGrey:
            rec->bitsPerPixel = 8, rec->pixelClass = 1;
            break;
        case kOvKindBilevel:
            rec->bitsPerPixel = 1, rec->pixelClass = 0;
            break;
        // Any other kind is treated as 24 bits with class 3.
        default:
            rec->bitsPerPixel = 24, rec->pixelClass = 3;
            break;
    }
    return 1;
}

Flag16 RasterGetRegistration(RasterImageRec* rec, OvRegistration** registration) {
    OvRasterEngine* e = RasterOrReport();
    if (!e) return 0;
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    if (!e->GetRegistration(rec->image, registration)) {
        RasterReportEngineError(rec->image);
        return 0;
    }
    return 1;
}

Flag16 RasterSetOptionPair(RasterImageRec* rec, std::int16_t first, std::int16_t second) {
    OvRasterEngine* e = GetRasterEngine();
    if (!e || !rec) return 0;
    return e->SetOptionPair(rec->image, first, second) ? 1 : 0;
}

// Only 0 and 1 are accepted, and the engine numbers them differently: 0 is sent as 2, and 1 as 1.
Flag16 RasterSetOptionValue(RasterImageRec* rec, int value) {
    OvRasterEngine* e = GetRasterEngine();
    if (!e || !rec || (value != 0 && value != 1)) return 0;
    return e->SetOption(rec->image, value == 0 ? 2 : 1) ? 1 : 0;
}

// The result goes to out even when the engine answers 0. The bytes start as the given colour, so
// the call adjusts them in place.
Flag16 RasterAdjustColour(RasterImageRec*, RgbBytes colour, int grey, int contrast, int brightness,
                          std::uint32_t* out) {
    OvRasterEngine* e = GetRasterEngine();
    if (!e) return 0;
    std::uint8_t rgb[3] = {colour.red, colour.green, colour.blue};
    const int ok = e->AdjustColour(RgbFromColourRecord(colour), grey, contrast, brightness, rgb);
    if (out) *out = RgbFromBytes(rgb);
    return ok ? 1 : 0;
}

// Answers 0 for a null cell as well as for a failure, and value is then untouched. Each call
// builds and releases an engine table, which is costly in a loop over many cells.
Flag16 GridCellValue(RasterImageRec* rec, std::int32_t column, std::int32_t row, double* value) {
    if (!rec || !rec->grid || column < 0 || row < 0) return 0;
    GridEngineTable t{};
    if (!GridEngineTableMake(&t)) return 0;
    Flag16 ok = 0;
    if (GridEngineTableReady(t)) {
        double v = 0;
        // Starts as null, so a cell counts as having a value only if the engine clears the flag.
        std::uint8_t isNull = 1;
        if (t.record->GE_GetContinuousValue(rec->grid, column, row, &v, &isNull) && !isNull) {
            if (value) *value = v;
            ok = 1;
        }
    }
    GridEngineTableRelease(&t);
    return ok;
}

// Null pointers mark what the caller does not want, and the engine is not asked for it. One failed
// part does not stop the other, so on a result of 0 some outputs may still be filled.
Flag16 GridReadInflections(RasterImageRec* rec, InflectionBlock* inflections, double* minimum,
                           double* maximum) {
    if (!rec || !rec->grid) return 0;
    GridEngineTable t{};
    if (!GridEngineTableMake(&t)) return 0;
    Flag16 ok = 0;
    if (GridEngineTableReady(t)) {
        ok = 1;
        if (inflections && !t.record->GE_GetInflections(rec->grid, inflections)) ok = 0;
        double lo = 0, hi = 0;
        if ((minimum || maximum) && !t.record->GE_GetContinuousMinMax(rec->grid, &lo, &hi)) ok = 0;
        if (minimum) *minimum = lo;
        if (maximum) *maximum = hi;
    }
    GridEngineTableRelease(&t);
    return ok;
}

// The new inflections and the refresh run between BeginUpdate and EndUpdate on the same image.
// Each path after BeginUpdate has to reach EndUpdate, the refused one included.
Flag16 GridApplyInflections(RasterImageRec* rec, const InflectionBlock* inflections) {
    OvRasterEngine* e = GetRasterEngine();
    OvGridEngine* g = GetGridEngine();
    if (!e || !g || !rec) return 0;
    e->BeginUpdate(EngineRecord(rec));
    if (!g->SetInflections(rec->grid, inflections)) {
        ReportError(kSevError, kMsgRasterEngineError);
        e->EndUpdate(EngineRecord(rec));
        return 0;
    }
    const int refreshed = e->Refresh(EngineRecord(rec));
    e->EndUpdate(EngineRecord(rec));
    return refreshed ? 1 : 0;
}

Flag16 GridShowHillshade(RasterImageRec* rec, int on) {
    OvGridEngine* g = GetGridEngine();
    if (!g || !rec || !rec->grid) return 0;
    int contains = 0;
    // A grid without a hillshade answers 0 here, whether it was to be shown or hidden.
    if (!g->ContainHillshade(rec->grid, &contains) || !contains) return 0;
    return g->DisplayHillshade(rec->grid, on) ? 1 : 0;
}

// The grid engine holds the setting but the raster engine draws the picture, so a refresh follows.
// If only the refresh fails, 0 is returned although the setting was made.
Flag16 GridSetNullTransparent(RasterImageRec* rec) {
    OvRasterEngine* e = GetRasterEngine();
    OvGridEngine* g = GetGridEngine();
    if (!e || !g || !rec) return 0;
    if (!g->SetNullTransparent(rec->grid)) return 0;
    return e->Refresh(EngineRecord(rec)) ? 1 : 0;
}

Flag16 GridSetNullColour(RasterImageRec* rec, std::uint32_t colour) {
    OvRasterEngine* e = GetRasterEngine();
    OvGridEngine* g = GetGridEngine();
    if (!e || !g || !rec) return 0;
    if (!g->SetNullColour(rec->grid, colour)) return 0;
    return e->Refresh(EngineRecord(rec)) ? 1 : 0;
}

// Swaps the caller's handle for a working copy with its own engine image. The original then hangs
// on duplicateOf, and RasterImageCommitDuplicate brings it back. On failure the caller's handle is
// unchanged.
Flag16 RasterImageDuplicate(MemHandle* handle) {
    OvRasterEngine* e = GetRasterEngine();
    if (!e || !handle || !*handle) return 0;
    auto* old = static_cast<RasterImageRec*>(*handle);
    std::uint32_t copy = 0;
    if (!e->Duplicate(old->image, &copy)) return 0;
    MemHandle h = nullptr;
    RasterImageRec* rec = nullptr;
    if (!AllocHandle(sizeof(RasterImageRec), &h, &rec)) {
        // The engine's copy already exists at this point and would leak without this.
        e->FreeImageHandle(copy);
        return 0;
    }
    *rec = *old;
    // These two fields must be set after the whole record is copied, which carried over the
    // original's image. The other fields, the grid handle among them, keep the original's values.
    rec->image = copy;
    rec->duplicateOf = *handle;
    *handle = h;
    return 1;
}

// Hands the copy's state to the original image, then drops the copy. The caller's handle returns
// to the original even when the engine refuses; only the result tells the difference.
Flag16 RasterImageCommitDuplicate(MemHandle* handle) {
    OvRasterEngine* e = GetRasterEngine();
    if (!e || !handle || !*handle) return 0;
    auto* copy = static_cast<RasterImageRec*>(*handle);
    if (!copy->duplicateOf) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    // Read before the copy is freed, since the copy holds the only link back.
    MemHandle original = copy->duplicateOf;
    const int ok = e->CommitDuplicate(static_cast<RasterImageRec*>(original)->image, EngineRecord(copy));
    FreeHandle(handle);
    *handle = original;
    return ok ? 1 : 0;
}

// Changes the record only, without calling the engine. The colour is stored from its third byte
// down: 0x112233 becomes 0x11, 0x22, 0x33, and the top byte is dropped.
Flag16 RasterSetTransparency(RasterImageRec* rec, int mode, std::uint32_t colour) {
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    rec->transparency = static_cast<std::int16_t>(mode);
    rec->colour[0] = static_cast<std::uint8_t>(colour >> 16);
    rec->colour[1] = static_cast<std::uint8_t>(colour >> 8);
    rec->colour[2] = static_cast<std::uint8_t>(colour);
    return 1;
}

// Leaves the stored colour alone, so turning the mode off and on again brings the same colour
// back.
Flag16 RasterSetTransparencyMode(RasterImageRec* rec, int mode) {
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    rec->transparency = static_cast<std::int16_t>(mode);
    return 1;
}

// With transparency off the result is still 1 but colour is not written, so callers should set it
// beforehand.
Flag16 RasterGetTransparentColor(RasterImageRec* rec, std::uint32_t* colour) {
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    if (rec->transparency && colour) *colour = RgbFromBytes(rec->colour);
    return 1;
}

// There is one saved state per record: a second save replaces the first, and
// RasterRestoreTransparency can be repeated.
Flag16 RasterSaveTransparency(RasterImageRec* rec) {
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    rec->savedTransparency = rec->transparency;
    std::memcpy(rec->savedColour, rec->colour, 3);
    return 1;
}

Flag16 RasterRestoreTransparency(RasterImageRec* rec) {
    if (!rec) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    rec->transparency = rec->savedTransparency;
    std::memcpy(rec->colour, rec->savedColour, 3);
    return 1;
}

Flag16 GridHandleOfTable(TableRec* table, std::uint32_t* grid) {
    if (!table) {
        ReportSimpleError(kMsgRasterNoPicture);
        return 0;
    }
    RasterImageRec* rec = ImageOfTable(table);
    if (!rec) return 0;
    if (grid) *grid = rec->grid;
    return 1;
}

// Clears the target first, so a failure leaves no context or callback from an earlier use.
Flag16 RasterTargetOfDc(PwlNdc dc, OvDrawTarget* target) {
    if (!target) return 0;
    *target = OvDrawTarget{};
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    if (!dc || !d || !d->is_dc(dc)) return 0;
    int l = 0, t = 0, r = 0, b = 0;
    const int clip = d->get_clip_box(dc, &l, &t, &r, &b);
    if (clip == PWLN_CLIP_ERROR) return 0;
    int w = 0, h = 0;
    // Without a clip the surface's size is asked for only to learn whether it has one. If it has
    // none, the bounds are opened to the full 16-bit range.
    if (clip == PWLN_CLIP_NONE && !d->surface_size(dc, &w, &h)) {
        // A recording keeps whatever is drawn on it.
        l = t = -32768;
        r = b = 32767;
    }
    // Context and callback belong together: BlendIntoDc casts this pointer back to a device
    // context.
    target->context = dc;
    target->blend = BlendIntoDc;
    target->clipLeft = l, target->clipTop = t, target->clipRight = r, target->clipBottom = b;
    return 1;
}

// An invalid window leaves the target zeroed. Otherwise the target wraps the window's device
// context and is clipped as RasterTargetOfDc describes.
Flag16 RasterTargetOfWindow(PwlWindow* window, OvDrawTarget* target) {
    if (!target) return 0;
    *target = OvDrawTarget{};
    if (!pwl_win_is_valid(window)) return 0;
    return RasterTargetOfDc(pwl_gdi_get_window_dc(pwl_app_get_instance(), window), target);
}
