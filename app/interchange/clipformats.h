#pragma once
// The byte layouts of what Edit Copy puts on the clipboard and Edit Paste
// reads back: rows as tab-separated text, map objects one entry a row, and the
// coordinate systems that place the objects again. Everything is written
// field by field, little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"

struct MapObject;

// The private format names (the window layer makes MIME types of them).
inline constexpr const char* kClipFormatObjects = "OVma";
inline constexpr const char* kClipFormatCoordSys = "OVcs";
inline constexpr const char* kClipFormatRows = "OVte";
inline constexpr const char* kClipFormatWorkspace = "Orvane Window Workspace";
// Rows also travel as the text type spreadsheets read.
inline constexpr const char* kClipFormatTabText = "text/tab-separated-values";

// "Orvane Window Workspace": a 16-bit version word, the statements, a NUL.
inline constexpr std::uint16_t kClipWorkspaceVersion = 450;
inline constexpr std::uint16_t kClipWorkspaceNewest = 780;
std::vector<unsigned char> ClipWorkspaceBlock(const std::string& text);

// Entries of "OVma".
enum : unsigned char { kClipEntryNoObject = 0, kClipEntryObject = 1, kClipEntryEnd = 2 };

// Appends one entry (a row without an object when `object` is null) to `out`,
// or only measures it when `out` is null; gives its size, 0 when the object
// cannot be written (a report was made).
std::int32_t ClipWriteObjectEntry(std::vector<unsigned char>* out, const MapObject* object);
// Reads the entry at *pos: 1 with the object in `object` (which must be
// initialised; it is replaced), 2 for a row without an object, 3 at the end
// mark or the end of the block, 0 for a damaged entry.
int ClipReadObjectEntry(const unsigned char* data, std::size_t size, std::size_t* pos, MapObject* object);

// "OVcs", 536 bytes.
inline constexpr std::uint16_t kClipCoordSysVersion = 500;
inline constexpr std::size_t kClipCoordSysSize = 536;
struct ClipCoordSys {
    std::uint16_t version = kClipCoordSysVersion;
    std::int16_t sourceType = 0;
    std::int16_t viewType = 0;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    IntRect data{};  // the objects' bounds in the source system's integer coordinates
    IntRect view{};  // the same carried to the view side
    ProjParams source{};
    ProjParams viewParams{};
};
void ClipCoordSysToBytes(const ClipCoordSys& cs, unsigned char out[kClipCoordSysSize]);
// 0 when the block is too short.
Flag16 ClipCoordSysFromBytes(const unsigned char* in, std::size_t size, ClipCoordSys* cs);

// One row's values as text, TAB between them, CR LF after the row.
void ClipAppendRowText(std::string* out, const std::vector<std::string>& values);
// The fields of each line of the text (lines end with CR LF; a lone LF does not
// end one); a field keeps at most 254 bytes, a double-byte character whole.
std::vector<std::vector<std::string>> ClipSplitRowsText(const char* text, std::size_t size);
