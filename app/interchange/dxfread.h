#pragma once
// The DXF group reader: one DXF file, ASCII or binary, read pair by pair
// (group code and value) after the published AutoCAD DXF format, with the
// steps that learn a drawing's version, extents and layer names before the
// import asks the user anything, and the status that every failure leaves.
#include <cstdint>
#include <string>

#include "coordsys/coordsys.h"
#include "core/path.h"
#include "core/types.h"
#include "geometry/rect.h"
#include "interchange/dxfforms.h"

// The file kind of a DXF file (its .DXF extension).
constexpr FileKind kFileKindDxf = 26;

enum DxfValueKind : std::int32_t {
    kDxfText = 1,
    kDxfInt16 = 2,
    kDxfDouble = 3,
    kDxfComment = 5,
    kDxfInt8 = 6,
    kDxfInt32 = 7,
    kDxfHandle = 8,
    kDxfReference = 9,
    kDxfUnknown = 10,
    // Kinds of the later versions' codes.
    kDxfInt64 = 11,
    kDxfBool = 12,
    kDxfBinary = 13,  // a chunk of bytes: hexadecimal text in ASCII files
};

struct DxfGroupPair {
    std::int32_t code;
    std::int32_t kind;
    char text[256];  // text kinds; also the value as read for every kind
    std::int16_t i16;
    std::int8_t i8;
    std::int32_t i32;
    std::int64_t i64;
    double real;
};

// The coordinate transform of the DXF dialogs: two rectangles, the bounds of
// the default coordinate system and the system chosen.
struct DxfTransform {
    DRect source;
    DRect target;
    DRect bounds;
    CoordSysRec* coordSys;
    std::int16_t coordSysChosen;
};

struct DxfReader {
    std::int32_t versionClass;  // 0 unknown, 10, 12 or 13
    std::int32_t codeWidth;     // binary: 1 or 2 bytes per group code
    FileHandle file;
    char outputPath[260];
    char* sourcePath;
    std::int16_t ascii;
    std::int16_t pushBack;
    std::int16_t headerSeen;
    std::int16_t tablesSeen;
    std::int32_t status;
    std::int32_t statusLine;
    long statusByte;  // binary files: the byte where the status arose
    std::int16_t group5IsText;
    DxfGroupPair last;
    std::int32_t lineCounter;
    std::int32_t sectionState;
    DRect extents;
    std::int32_t layerCount;
    DxfLayer* layers;

    // The import settings (dialogs of the import command).
    DxfImportSettings settings;
    DxfTransform transform;
};

// Status codes (0 none; 1..99 warnings; 100..999 fatal; 1000 and above end).
enum : std::int32_t {
    kDxfNoHeader = 7,
    kDxfNoTables = 8,
    kDxfReadFailed = 101,
    kDxfBadTables = 105,
    kDxfNoMemory = 106,
    kDxfStopped = 107,
    kDxfBadCode = 109,
    kDxfUnknownCode = 110,
    kDxfValueTooLong = 111,
    kDxfBadInteger = 112,
    kDxfBadDouble = 113,
    kDxfNoHandle = 116,
    kDxfNotOpened = 117,
    kDxfBadSections = 118,
    kDxfEndOfFile = 1000,
    kDxfReported = 1002,
};

DxfReader* DxfReaderOpen(const char* path);
void DxfReaderClose(DxfReader* reader);
Flag16 DxfReadPair(DxfGroupPair* pair, DxfReader* reader);
int DxfGroupValueKind(std::int32_t code, const DxfReader* reader);
int DxfKeywordOf(const DxfGroupPair* pair);
Flag16 DxfReadHeader(DxfReader* reader);
Flag16 DxfSkipClasses(DxfReader* reader);
Flag16 DxfReadTables(DxfReader* reader);
// Sets the status at the place the reader stands.
void DxfSetStatus(DxfReader* reader, std::int32_t status);
// The reader's status as a warning the user may pass over or an error; 1 go on, 0 stop.
Flag16 DxfReportStatus(DxfReader* reader, const char* text);
// The message of a fatal status, filled with the file and the line.
std::string DxfStatusText(const DxfReader* reader);

// The header variables after "0 SECTION / 2 HEADER", up to ENDSEC; `each`
// (may be null) sees every value with the name of its variable.
using DxfHeaderVisitor = void (*)(void* data, const char* variable, const DxfGroupPair& pair);
Flag16 DxfReadHeaderBody(DxfReader* reader, DxfHeaderVisitor each = nullptr, void* data = nullptr);
// Reads pairs up to and including (0, "ENDSEC"); 0 when the file ends first.
Flag16 DxfSkipSection(DxfReader* reader);
// Whether the pair is (code, keyword) and its text, without case.
bool DxfPairIs(const DxfGroupPair& pair, int code, const char* text);
// Fills the layer list's last step: the default layer when it is empty or has one.
void DxfCompleteLayers(DxfReader* reader);
