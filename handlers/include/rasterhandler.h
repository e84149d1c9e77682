#pragma once
// The raster-handler interface: the records and the eight entry points that
// every raster-handler plug-in (photohandler, ecwhandler, adrghandler) offers
// the raster engine, which loads the plug-ins from the program's library
// folder and pulls each image through them line by line.
//
// Binding on Linux. Windows binds a handler's entries by name or by ordinal;
// ELF has names only. A handler therefore either exports the eight entry
// points by their names (photohandler), or exports no entry names and one
// ordinal table instead, the data symbol RH_Ordinals (a
// RasterHandlerOrdinalTable): entry k of the table is ordinal base + k, so
// ordinals 101 to 108 are the eight entries in the order of the table below
// (ecwhandler, adrghandler; RH_EXPORT_ORDINALS makes the table). The engine
// looks for the names first and takes the table when RH_Identify is not
// exported by name. Every entry uses the platform's C calling convention
// (the Windows standard convention does not exist here) and returns a 32-bit
// integer.
//
// Two optional exports by name, beside the eight: RH_Load (host), which the
// engine calls once right after loading the plug-in (a result of 0 refuses
// the load and the engine unloads it again), and RH_Unload, called once
// before the plug-in is unloaded or the process ends. A plug-in that does
// not export them has nothing to set up.
//
// Records in memory: the identity and the geo-registration records keep
// their documented bytes exactly (they hold no pointers). The handler record
// and the palette record hold pointers at native width, so on a 64-bit build
// the fields from the palette pointer on lie past their 32-bit offsets; the
// fields and their order are the documented ones.
#include <cstddef>
#include <cstdint>

// ---- Identity -------------------------------------------------------------------------------

struct RasterHandlerIdentity {
    std::uint16_t kind;  // 1 or 2
    char fileName[512];  // the handler library's file name, zero-filled
    char description[512];
    std::uint16_t extensionCount;  // 0 to 4
    char extensions[4][10];        // without the dot; unused slots zero
};
static_assert(sizeof(RasterHandlerIdentity) == 1068);
static_assert(offsetof(RasterHandlerIdentity, fileName) == 2);
static_assert(offsetof(RasterHandlerIdentity, description) == 514);
static_assert(offsetof(RasterHandlerIdentity, extensionCount) == 1026);
static_assert(offsetof(RasterHandlerIdentity, extensions) == 1028);

inline constexpr std::size_t kRasterHandlerIdentitySize = 1068;

// ---- Palette and geo-registration ------------------------------------------------------------

inline constexpr std::uint32_t kRasterPaletteMagic = 0xFAFA;

struct RasterPalette {
    std::uint32_t magic;  // kRasterPaletteMagic
    std::int32_t count;
    std::uint8_t* entries;  // count x 3 bytes: red, green, blue
};

inline constexpr std::uint32_t kGeoRegistrationMagic = 0xDCBA;
// Written into the first word of a geo-registration record before it is freed.
inline constexpr std::uint32_t kGeoRegistrationFreed = 0xBAD;
inline constexpr std::uint32_t kGeoRegistrationPackedSize = 293;

// Coordinate-system kinds of a geo-registration.
inline constexpr std::uint8_t kGeoCoordSysNone = 0;
inline constexpr std::uint8_t kGeoCoordSysCode = 1;        // a numeric code
inline constexpr std::uint8_t kGeoCoordSysParameters = 2;  // a projection parameter block

// A control point of the aligned layout: image position first. In a record
// of four points (photohandler's) the engine reads the pixel position as
// naming the pixel whose centre lies at the world position; in one of three
// (adrghandler's) and in the packed layout, as the corner position.
struct GeoControlPoint {
    double pixelX, pixelY, pixelZ;  // pixelZ 0
    double worldX, worldY, worldZ;  // worldZ 0
};
static_assert(sizeof(GeoControlPoint) == 48);

// The projection parameter block (coordinate-system kind 2), from offset 16
// of the record. Projection and datum numbers are those of the CoordSys
// clause; the unit is a CoordSys unit code (7 metre, 8 US survey foot, 3 foot).
struct GeoProjectionParameters {
    std::uint16_t projection;  // record offset 16
    std::uint8_t reserved0[6];
    std::uint16_t unit;  // 24
    std::uint8_t reserved1[6];
    double parameters[6];  // 32 .. 72
    std::uint8_t set;      // 80: 1
    std::uint8_t reserved2[7];
    std::uint16_t datum;  // 88
    std::uint8_t reserved3[94];
};
static_assert(sizeof(GeoProjectionParameters) == 168);

// The aligned layout: 192 bytes, then the control points. photohandler
// writes 4 points (384 bytes), the centres of the picture's corner pixels;
// adrghandler 3 (336 bytes), the picture's corners (pixel (width, 0) is the
// north-east corner). The size field tells.
struct GeoRegistration {
    std::uint32_t magic;  // kGeoRegistrationMagic
    std::uint32_t size;   // GeoRegistrationSize(pointCount)
    std::uint8_t kind;    // kGeoCoordSys...
    std::uint8_t reserved0[7];
    union {
        std::int32_t code;  // kind 1
        GeoProjectionParameters projection;
        std::uint8_t bytes[168];
    } coordSys;
    std::uint32_t pointCount;
    std::uint32_t reserved1;
    GeoControlPoint points[4];
};
static_assert(sizeof(GeoRegistration) == 384);
static_assert(offsetof(GeoRegistration, coordSys) == 16);
static_assert(offsetof(GeoRegistration, pointCount) == 184);
static_assert(offsetof(GeoRegistration, points) == 192);

constexpr std::uint32_t GeoRegistrationSize(std::uint32_t points) {
    return 192 + 48 * points;
}

// The packed layout (ecwhandler): byte-aligned, 3 control points, each
// world x, world y, 0, pixel x, pixel y, 0 (world position first).
#pragma pack(push, 1)
struct GeoRegistrationPacked {
    std::uint32_t magic;  // kGeoRegistrationMagic
    std::uint32_t size;   // 293
    std::uint8_t kind;    // 1
    std::int32_t code;
    std::uint8_t reserved[132];
    std::uint32_t pointCount;  // 3
    double points[3][6];
};
#pragma pack(pop)
static_assert(sizeof(GeoRegistrationPacked) == kGeoRegistrationPackedSize);
static_assert(offsetof(GeoRegistrationPacked, pointCount) == 145);
static_assert(offsetof(GeoRegistrationPacked, points) == 149);

// ---- The handler record ----------------------------------------------------------------------

// Pixel kinds.
inline constexpr std::uint8_t kRasterPixelUnknown = 0;
inline constexpr std::uint8_t kRasterPixelIndex8 = 1;  // one byte a pixel, an index into the palette
inline constexpr std::uint8_t kRasterPixelRgb24 = 3;   // red, green, blue

// Error codes of the record's last-error field.
inline constexpr std::uint8_t kRasterErrNone = 0;
inline constexpr std::uint8_t kRasterErrOpen = 1;      // the image could not be opened
inline constexpr std::uint8_t kRasterErrLine = 2;      // a line could not be read, or the draw was cancelled
inline constexpr std::uint8_t kRasterErrMemory = 4;    // out of memory, or the draw could not be prepared
inline constexpr std::uint8_t kRasterErrNoReader = 5;  // not recognised, companions missing, no state
inline constexpr std::uint8_t kRasterErrRefused = 9;   // a kind or version the handler refuses

// The engine's record of one open image: the engine allocates it (zeroed),
// owns it and passes it to every call from RH_Open to RH_Close. Handlers
// touch only the named fields; the engine's own words are left alone.
struct RasterHandlerRecord {
    std::uint32_t engine0;    // 0
    std::uint32_t openValue;  // 4: photohandler keeps RH_Open's value; the others 0
    char fileName[512];       // 8: the image's path as the handler resolved it
    std::int32_t width;       // 520
    std::int32_t height;      // 524
    std::uint32_t engine528;
    std::uint32_t pixelKind;  // 532: only the low byte counts
    RasterPalette* palette;   // or null
    std::uint32_t engine540;
    void* geoRegistration;    // a GeoRegistration or a GeoRegistrationPacked, or null
    std::uint32_t lastError;  // only the low byte counts
    std::uint32_t engine552;
    void* handlerState;  // the handler's private state, null when none
};
static_assert(offsetof(RasterHandlerRecord, fileName) == 8);
static_assert(offsetof(RasterHandlerRecord, width) == 520);
static_assert(offsetof(RasterHandlerRecord, pixelKind) == 532);
static_assert(offsetof(RasterHandlerRecord, palette) == 536);

// The low byte of a 32-bit field, as photohandler writes the pixel kind and
// the error code (the rest of the word is left as it was).
inline void RasterSetLowByte(std::uint32_t* field, std::uint8_t value) {
    *field = (*field & ~std::uint32_t{0xFF}) | value;
}

// Magics that start each handler's private state.
inline constexpr std::uint32_t kPhotoStateMagic = 0x2C9DABB0;
inline constexpr std::uint32_t kEcwStateMagic = 0x0CCCCCCC;
inline constexpr std::uint32_t kAdrgStateMagic = 0x0CACACAC;
// Written over the magic of photohandler's and ecwhandler's state when freed.
inline constexpr std::uint32_t kRasterStateFreed = 0x0DEADEAD;

// A Win32 RECT: right and bottom exclusive.
struct RasterHandlerRect {
    std::int32_t left, top, right, bottom;
};

// ---- The host --------------------------------------------------------------------------------

// What the program offers a handler through the engine (RH_Load). Any entry
// may be null; the handler then behaves as it would without a user: a box's
// text goes to standard error and a question answers no, no setting exists,
// and no file is chosen.
struct RasterHandlerHost {
    std::uint32_t size;  // sizeof(RasterHandlerHost): entries beyond it are missing
    // A message box: the text and its title; style 0 a warning with OK, 1 a
    // question with Yes and No. Returns 1 for OK or Yes, 0 for No.
    std::int32_t (*messageBox)(const char* text, const char* title, std::int32_t style);
    // A value of the program's settings (in place of the registry): root as
    // "HKEY_CURRENT_USER", the key path with backslashes, the value's name.
    // Copies at most size bytes of the value into buffer and returns the
    // value's whole length, -1 when there is none; type gets 1 text, 3
    // bytes, 4 a 32-bit number.
    std::int32_t (*readSetting)(const char* root, const char* key, const char* name, void* buffer,
                                std::int32_t size, std::int32_t* type);
    // Lets the user choose an existing file: the dialog's title, a filter of
    // "description|pattern" pairs, the name to start with and the chosen one
    // (at most size bytes with its zero). 1 when a file was chosen.
    std::int32_t (*askOpenFile)(const char* title, const char* filter, char* name, std::int32_t size);
    // Writes a value into the program's settings (type 1 text of size bytes,
    // 4 a 32-bit number), its key made when missing; a null name only makes
    // the key. 1 when done, 0 when the settings could not be written.
    std::int32_t (*writeSetting)(const char* root, const char* key, const char* name, const void* data,
                                 std::int32_t size, std::int32_t type);
};

// ---- Entry points ----------------------------------------------------------------------------

using RH_IdentifyFn = std::int32_t (*)(RasterHandlerIdentity* out);
using RH_IsFormatFn = std::int32_t (*)(const char* path);
using RH_OpenFn = std::int32_t (*)(RasterHandlerRecord* record, const char* path, std::int32_t value);
using RH_StartDrawFn = std::int32_t (*)(RasterHandlerRecord* record, const RasterHandlerRect* output,
                                        const RasterHandlerRect* source, double zoom,
                                        std::int32_t* lineWidth);
using RH_GetLineFn = std::int32_t (*)(RasterHandlerRecord* record, std::int32_t row, void** line,
                                      std::int16_t* flag);
using RH_EndDrawFn = std::int32_t (*)(RasterHandlerRecord* record);
using RH_CloseFn = std::int32_t (*)(RasterHandlerRecord* record);
using RH_GetLastErrorFn = std::int32_t (*)(RasterHandlerRecord* record);
using RH_LoadFn = std::int32_t (*)(const RasterHandlerHost* host);
using RH_UnloadFn = void (*)();

// The exported names.
#define RH_NAME_IDENTIFY "RH_Identify"
#define RH_NAME_ISFORMAT "RH_IsFormat"
#define RH_NAME_OPEN "RH_Open"
#define RH_NAME_STARTDRAW "RH_StartDraw"
#define RH_NAME_GETLINE "RH_GetLine"
#define RH_NAME_ENDDRAW "RH_EndDraw"
#define RH_NAME_CLOSE "RH_Close"
#define RH_NAME_GETLASTERROR "RH_GetLastError"
#define RH_NAME_LOAD "RH_Load"
#define RH_NAME_UNLOAD "RH_Unload"
#define RH_NAME_ORDINALS "RH_Ordinals"

// Ordinals of the eight entries.
inline constexpr std::uint32_t kRhOrdinalIdentify = 101;
inline constexpr std::uint32_t kRhOrdinalIsFormat = 102;
inline constexpr std::uint32_t kRhOrdinalOpen = 103;
inline constexpr std::uint32_t kRhOrdinalStartDraw = 104;
inline constexpr std::uint32_t kRhOrdinalGetLine = 105;
inline constexpr std::uint32_t kRhOrdinalEndDraw = 106;
inline constexpr std::uint32_t kRhOrdinalClose = 107;
inline constexpr std::uint32_t kRhOrdinalGetLastError = 108;

// The ordinal table of a handler that exports no entry names: entries[k] is
// ordinal base + k, as a function of the type its ordinal names.
using RasterHandlerEntry = void (*)();
struct RasterHandlerOrdinalTable {
    std::uint32_t base;   // 101
    std::uint32_t count;  // 8
    RasterHandlerEntry entries[8];
};

// Defines the exported ordinal table RH_Ordinals of a handler from its eight
// functions (which it keeps hidden), in ordinal order.
#define RH_EXPORT_ORDINALS(identify, isFormat, open, startDraw, getLine, endDraw, close, getLastError) \
    extern "C" __attribute__((visibility("default"))) const RasterHandlerOrdinalTable RH_Ordinals = {  \
        101,                                                                                           \
        8,                                                                                             \
        {reinterpret_cast<RasterHandlerEntry>(static_cast<RH_IdentifyFn>(identify)),                   \
         reinterpret_cast<RasterHandlerEntry>(static_cast<RH_IsFormatFn>(isFormat)),                   \
         reinterpret_cast<RasterHandlerEntry>(static_cast<RH_OpenFn>(open)),                           \
         reinterpret_cast<RasterHandlerEntry>(static_cast<RH_StartDrawFn>(startDraw)),                 \
         reinterpret_cast<RasterHandlerEntry>(static_cast<RH_GetLineFn>(getLine)),                     \
         reinterpret_cast<RasterHandlerEntry>(static_cast<RH_EndDrawFn>(endDraw)),                     \
         reinterpret_cast<RasterHandlerEntry>(static_cast<RH_CloseFn>(close)),                         \
         reinterpret_cast<RasterHandlerEntry>(static_cast<RH_GetLastErrorFn>(getLastError))}}

// Marks a handler's exported function.
#define RH_EXPORT extern "C" __attribute__((visibility("default")))
