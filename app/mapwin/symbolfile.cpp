/*
 * Holds one vector symbol set in memory and draws or measures its symbols. Each symbol is a run of
 * signed byte pairs that are points in percent of an extent or, where one half is -1, pen, brush
 * and end marks. The set is one shared global: drawing, measuring and counting go through
 * EnsureSet, which loads it on first use and falls back to the built-in square. Loading replaces
 * the whole set, so a data pointer from SymbolData is good only until the next load or free.
 */
#include "mapwin/symbolfile.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/byteorder.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/support.h"
#include "core/utils.h"
#include "draw/draw.h"
#include "geometry/drawsvc.h"
#include "res/msgids.h"

namespace {

constexpr FileKind kVectorSymbolKind = 13;  // ".FNT"
constexpr int kSymbolFolderSlot = 4;
constexpr int kPointBuffer = 200;

// The built-in set: symbol 32, a square of 60 % of the extent in the
// symbol's colour, outlined in black.
const std::int8_t kBuiltinData[] = {-1, 1, 0, -1, -30, -30, -30, 30, 30, 30, 30, -30, -30, -30, -1, 0};

// Offsets count from the start of image, header included. Symbol i takes the bytes from offsets[i]
// up to offsets[i + 1], which is why there is one entry more than there are symbols.
struct SymbolSet {
    std::vector<std::uint8_t> image;    // the file (or the built-in data)
    std::vector<std::int32_t> offsets;  // N + 1 entries
    std::int32_t count = 0;             // N
};

SymbolSet gSet;
bool gLoaded = false;
bool gLoadTried = false;  // the first use loads the set when start-up has not

void InstallBuiltin() {
    gSet.image.assign(reinterpret_cast<const std::uint8_t*>(kBuiltinData),
                      reinterpret_cast<const std::uint8_t*>(kBuiltinData) + sizeof kBuiltinData);
    gSet.offsets = {0, static_cast<std::int32_t>(sizeof kBuiltinData)};
    gSet.count = 1;
    gLoaded = true;
}

// Afterwards gSet has at least one symbol. gLoadTried stops a second search of the folders, and
// since StyleFileFree clears it, the first use after a free loads again.
void EnsureSet() {
    if (!gLoaded && !gLoadTried) StyleFileLoad();
    if (!gLoaded) InstallBuiltin();
}

// Reads a whole file through the file layer; 0 when it cannot be read whole.
Flag16 ReadWhole(const char* path, std::vector<std::uint8_t>* out) {
    FileHandle h = FileNewHandleChecked(path, kFileKindAnyName);
    if (h <= 0) return 0;
    Flag16 ok = 0;
    if (FileOpen(h, kFileAccessRead, nullptr) > 0) {
        std::int32_t length = FileGetLength(h);
        if (length >= 0) {
            out->resize(static_cast<std::size_t>(length));
            // An empty file counts as read whole; ParseSet then refuses it for its size.
            ok = length == 0 || FileRead(h, out->data(), length) == length;
        }
        FileClose(h);
    }
    FileRelease(h);
    return ok;
}

Flag16 Refuse(const char* path) {
    ReportError(kSevError, kMsgVectorSymbolFileBad, path);
    return 0;
}

// Byte 31 of the 32-byte header is the count, 0 meaning 95. The table follows with N + 1 entries 5
// bytes apart, of which the first 4 bytes are the offset. For 95 symbols it ends at 32 + 475 + 4 =
// 511. The set is touched only after every offset has passed, so a refused file leaves no
// half-filled state.
Flag16 ParseSet(const char* path, std::vector<std::uint8_t>&& bytes) {
    if (bytes.size() < 32) return Refuse(path);
    std::int32_t n = bytes[31];
    if (n == 0) n = 95;
    const std::size_t tableEnd = 32 + 5 * static_cast<std::size_t>(n) + 4;
    if (bytes.size() < tableEnd) return Refuse(path);
    std::vector<std::int32_t> offsets(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 0; i <= n; ++i) {
        std::int32_t off = GetI32(&bytes[32 + 5 * static_cast<std::size_t>(i)]);
        // An offset equal to the file size is allowed, because the last entry marks the end of the
        // last symbol.
        if (off < 0 || static_cast<std::size_t>(off) > bytes.size()) return Refuse(path);
        offsets[static_cast<std::size_t>(i)] = off;
    }
    gSet.image = std::move(bytes);
    gSet.offsets = std::move(offsets);
    gSet.count = n;
    gLoaded = true;
    return 1;
}

// The data of a symbol code (codes past the set draw 32); false below 32.
bool SymbolData(std::int16_t code, const std::int8_t** data, std::int32_t* pairs) {
    EnsureSet();
    if (code < 32) return false;
    std::int32_t i = code - 32;
    // With 95 symbols, code 130 gives index 98 and so falls back to index 0, which exists in every
    // loaded set.
    if (i >= gSet.count) i = 0;
    std::int32_t begin = gSet.offsets[static_cast<std::size_t>(i)];
    std::int32_t end = gSet.offsets[static_cast<std::size_t>(i) + 1];
    // The table is not checked for rising order on loading, so a reversed pair becomes an empty
    // symbol here instead of a negative length.
    if (end < begin) end = begin;
    *data = reinterpret_cast<const std::int8_t*>(gSet.image.data()) + begin;
    *pairs = (end - begin) / 2;
    return true;
}

// Percent of an extent to pixels, the half taking the offset's sign and the
// division truncating towards zero.
int Scaled(int extent, int percent) {
    // An extent of 25 at 30 percent is 750, plus 50 is 800, giving 8; at -30 percent it gives -8.
    // Both sides of the centre thus come out equally far away.
    int p = extent * percent;
    return (p + (p < 0 ? -50 : 50)) / 100;
}

// Indexed by pen or brush number. Entry 0 is not read, since number 0 means the symbol's own
// colour.
const std::uint32_t kTableColours[9] = {0,        0,        0xFFFFFF, 0xFF0000, 0x00FF00,
                                        0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};

struct Walker {
    PwlWindow* w;
    std::uint32_t colour;
    int pen = 0;     // -1: the solid black fallback pen
    int brush = -1;  // -1: none
    std::int32_t pending = 0;
    // The outline being built: one symbol's, on the caller's stack.
    PwlPoint points[kPointBuffer] = {};

    void SelectPen() {
        if (pen == 9) {
            DrawSetPenValues(w, 1, 1, 0);
            return;
        }
        std::uint32_t c = 0;
        if (pen == 0)
            c = colour == 0xFFFFFFFFu ? 0 : colour;
        else if (pen > 0 && pen <= 8)
            c = kTableColours[pen];
        DrawSetPenValues(w, 1, 2, c);
    }
    // Draws the points gathered so far, filled only when a brush is set and keepBrush is true,
    // otherwise as an open line. It leaves pending as it is; a caller that goes on must reset it.
    void Flush(bool keepBrush) {
        if (pending == 0) return;
        SelectPen();
        if (brush >= 0 && keepBrush) {
            // A colour of 0xFFFFFFFF fills in grey here, while SelectPen turns it into black.
            std::uint32_t c = brush == 0 ? (colour == 0xFFFFFFFFu ? 0x808080 : colour) : kTableColours[brush];
            DrawBrushRec b{2, c, 0xFFFFFF, 1};
            DrawSetBrushRecord(w, &b);
            DrawPolygon(w, points, pending);
        } else {
            DrawOpenPolyline(w, points, pending);
        }
    }
};

}  // namespace

// Whatever the result, a usable set is installed on return.
Flag16 StyleFileLoadPath(const char* path) {
    StyleFileFree();
    gLoadTried = true;
    std::vector<std::uint8_t> bytes;
    Flag16 ok = ReadWhole(path, &bytes) ? ParseSet(path, std::move(bytes)) : Refuse(path);
    if (!ok) InstallBuiltin();
    return ok;
}

Flag16 StyleFileLoad() {
    StyleFileFree();
    gLoadTried = true;
    char name[kPathSize] = {};
    PathCopyWithKindExt(name, LoadResString(kStrProgramBaseName), kVectorSymbolKind);
    std::string found;
    char search[kPathSize];
    // The search works on its own copy so that name keeps the bare file name for the candidates
    // below.
    std::snprintf(search, sizeof search, "%s", name);
    if (FindSupportFile(search, kVectorSymbolKind, 0)) {
        found = search;
    } else {
        // The installed share folder, then the source tree (development builds).
        std::string candidates[2] = {std::string("/usr/share/orvane/symbols/") + name, std::string()};
#ifdef ORV_SOURCE_DIR
        candidates[1] = std::string(ORV_SOURCE_DIR "/res/symbols/") + name;
#endif
        for (const std::string& c : candidates) {
            struct stat st {};
            if (!c.empty() && ::stat(c.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                found = c;
                break;
            }
        }
    }
    // Finding no file is not an error: nothing is reported and the result is 1. A file that is
    // found but refused gives 0.
    if (found.empty()) {
        InstallBuiltin();
        return 1;
    }
    if (!StyleFileLoadPath(found.c_str())) return 0;
    // The folder keeps its final slash, and is recorded only after the file has loaded.
    std::string folder = found.substr(0, found.find_last_of('/') + 1);
    FolderSetForSlot(kSymbolFolderSlot, folder.c_str());
    return 1;
}

void StyleFileFree() {
    gSet = SymbolSet{};
    gLoaded = false;
    gLoadTried = false;
}

std::int32_t StyleFileFlag() {
    EnsureSet();
    return gSet.count;
}

void VectorSymbolExtent(std::int16_t size, std::int16_t* first, std::int16_t* second, double scale,
                        std::int32_t resolution) {
    // Size 0 stands for 12 points, and others are held to 1 to 240. At 96 pixels per inch and
    // scale 1, 12 points give 96 * 12 / 72 = 16 pixels. The cap below keeps the result within 16
    // bits.
    int s = size == 0 ? 12 : size;
    if (s < 1) s = 1;
    if (s > 240) s = 240;
    const double res = resolution;
    std::int32_t e = RoundToInt(res * s * scale / 72.0);
    if (e > 32767) e = 32767;
    if (first) *first = static_cast<std::int16_t>(e);
    if (second) *second = static_cast<std::int16_t>(e);
}

Flag16 VectorSymbolDraw(PwlWindow* w, std::int16_t code, std::uint32_t colour, PwlPoint centre,
                        PwlPoint extent) {
    const std::int8_t* data = nullptr;
    std::int32_t pairs = 0;
    if (!SymbolData(code, &data, &pairs)) return 0;
    Walker k{w, colour};
    for (std::int32_t i = 0; i < pairs; ++i) {
        const int a = data[2 * i], b = data[2 * i + 1];
        // Before any point this pair chooses the pen. After points it ends the figure, ignores b
        // and resets pen and brush, so the next figure needs its own marks. It is tested before
        // the brush mark, so a pair of two -1 values lands here.
        if (a == -1) {
            if (k.pending == 0) {
                k.pen = b >= 0 && b <= 9 ? b : -1;
            } else {
                k.Flush(true);
                k.pending = 0;
                k.brush = -1;
                k.pen = 0;
            }
            continue;
        }
        if (b == -1) {
            k.brush = a >= 0 && a <= 8 ? a : -1;
            continue;
        }
        // A figure longer than the buffer is drawn in pieces. The last point starts the next piece
        // so the line has no gap, and the fill is dropped because a piece is not the whole
        // polygon.
        if (k.pending == kPointBuffer) {
            k.Flush(false);
            k.points[0] = k.points[kPointBuffer - 1];
            k.pending = 1;
            k.brush = -1;
        }
        // Symbol data has y upwards and the window has v downwards, hence the minus for v.
        int hv = centre.h + Scaled(extent.h, a);
        int vv = centre.v - Scaled(extent.v, b);
        k.points[k.pending++] = PwlPoint{static_cast<std::int16_t>(vv), static_cast<std::int16_t>(hv)};
    }
    // Draws a last figure that has no end mark.
    k.Flush(true);
    return 1;
}

void VectorSymbolBounds(std::int16_t code, PwlRect* rect, PwlPoint extent) {
    *rect = PwlRect{0, 0, 0, 0};
    const std::int8_t* data = nullptr;
    std::int32_t pairs = 0;
    if (!SymbolData(code, &data, &pairs)) return;
    bool any = false;
    for (std::int32_t i = 0; i < pairs; ++i) {
        const int a = data[2 * i], b = data[2 * i + 1];
        // Marks are not points and must not widen the box. A symbol without points, or a code
        // below 32, leaves the rectangle all zero.
        if (a == -1 || b == -1) continue;
        const int x = (extent.h * a + 50) / 100, y = (extent.v * b + 50) / 100;
        if (!any) {
            *rect = PwlRect{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x),
                            static_cast<std::int16_t>(y), static_cast<std::int16_t>(x)};
            any = true;
            continue;
        }
        if (x < rect->left) rect->left = static_cast<std::int16_t>(x);
        if (x > rect->right) rect->right = static_cast<std::int16_t>(x);
        if (y > rect->top) rect->top = static_cast<std::int16_t>(y);
        if (y < rect->bottom) rect->bottom = static_cast<std::int16_t>(y);
    }
}
