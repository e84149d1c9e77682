/*
 * Keeps the bitmap files of one folder as a list sorted by name and draws the entry a symbol style
 * points to. A style finds its entry by shape code or, when the shape is 0, by file name; drawing
 * then takes the decoded image from the cache, computes the box in pixels and stretches the image
 * into it. The list and the cache are shared by all functions here, and the first lookup loads the
 * list if nothing has tried to before. Shape codes are positions in the sorted list, so they hold
 * only for the folder contents last loaded, while names outlast a reload. Loading adds to the list
 * it finds, which is why a reload frees everything first.
 */
#include "mapwin/bmpsymbol.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/byteorder.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/support.h"
#include "core/utils.h"
#include "draw/drawdev.h"
#include "draw/drawsurface.h"
#include "geometry/drawsvc.h"
#include "mapwin/objdraw.h"
#include "res/msgids.h"

namespace {

constexpr int kCustomSymbolSlot = 8;
constexpr std::int32_t kMaxEntries = 32767;
constexpr std::int32_t kLargeFileBytes = 131072;
constexpr int kCacheSlots = 16;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A listed file, checked but not decoded. LoadDib guarantees that `pixels` holds `height` full
// rows and that the colour table starts at byte 40 of `header`, and Decode relies on both.
struct Entry {
    char name[32] = {};
    std::uint8_t kind = 0;             // 0 small bitmap, 3 large image
    std::vector<std::uint8_t> header;  // 40-byte information header, then the colour table (BGRA)
    std::vector<std::uint8_t> pixels;  // rows as stored in the file
    std::int32_t height = 0, width = 0;
    std::int16_t bitCount = 0;
    bool topDown = false;
    std::int32_t colours = 0;
};

// A decoded slot: the image as 0x00RRGGBB rows top-down and its mask (1 where pure white).
struct Slot {
    // Set only after a successful decode, so that a lookup cannot match a half-filled slot.
    bool used = false;
    char name[32] = {};
    std::uint8_t kind = 0;
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> image;
    std::vector<std::uint8_t> mask;
};

std::vector<Entry> gList;
bool gListLoaded = false;
std::vector<Slot> gCache;
std::int16_t gNextSlot = 0;
// Starts at 1, so the first SymbolBitmapsChangedTake reports a change even without a reload.
std::int16_t gChanged = 1;
std::set<std::string> gReported;  // files already reported this run

// The key joins message and name, so one file can be reported once for each message. The set
// outlives SymbolBitmapsFree, and a reload does not repeat old reports.
void ReportOnce(MessageId id, const char* name) {
    std::string key = std::to_string(id) + ":" + name;
    if (!gReported.insert(key).second) return;
    ReportError(kSevNotice, id, name);
}

Flag16 ReadWhole(const char* path, std::vector<std::uint8_t>* out) {
    FileHandle h = FileNewHandleChecked(path, kFileKindAnyName);
    if (h <= 0) return 0;
    Flag16 ok = 0;
    if (FileOpen(h, kFileAccessRead, nullptr) > 0) {
        std::int32_t length = FileGetLength(h);
        if (length >= 0 && length <= kBmpMaxFileBytes) {
            out->resize(static_cast<std::size_t>(length));
            // An empty file counts as read; LoadDib then turns it down by its size.
            ok = length == 0 || FileRead(h, out->data(), length) == length;
        }
        FileClose(h);
    }
    FileRelease(h);
    return ok;
}

// The header checks and the reading of one file; false leaves it out of the list.
bool LoadDib(const char* path, const char* name, Entry* e) {
    std::vector<std::uint8_t> f;
    if (!ReadWhole(path, &f)) return false;
    // 54 bytes are the 14-byte file header plus the 40-byte information header, so the fixed
    // offsets read below lie inside the buffer.
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return false;
    const std::uint32_t offBits = GetU32(&f[10]);
    const std::uint32_t infoSize = GetU32(&f[14]);
    const std::int32_t width = static_cast<std::int32_t>(GetU32(&f[18]));
    std::int32_t height = static_cast<std::int32_t>(GetU32(&f[22]));
    const std::int16_t bits = static_cast<std::int16_t>(GetU16(&f[28]));
    const std::uint32_t compression = GetU32(&f[30]);
    const std::uint32_t clrUsed = GetU32(&f[46]);
    if (infoSize < 40 || 14 + static_cast<std::size_t>(infoSize) > f.size()) return false;
    std::int32_t colours = 0;
    // The kind follows the size of the file, not of the image: from 131072 bytes on it is large.
    // Files of 16 or 24 bits are made large below whatever their size.
    e->kind = f.size() >= static_cast<std::size_t>(kLargeFileBytes) ? 3 : 0;
    switch (bits) {
        case 1:
        case 4:
        case 8:
            // A colour count of 0, or one that reaches the full table, means the full table: at 8
            // bits, 16 gives 16 colours, while 0 or 300 gives 256.
            colours = clrUsed > 0 && clrUsed < (1u << bits) ? static_cast<std::int32_t>(clrUsed) : 1 << bits;
            break;
        case 16:
        case 24:
            e->kind = 3;
            break;
        default:
            return false;
    }
    // INT32_MIN is refused because it has no positive counterpart for the negation below.
    if (compression != 0 || width <= 0 || height == 0 || height == INT32_MIN) return false;
    e->topDown = height < 0;
    if (height < 0) height = -height;
    if (width > kBmpMaxSide || height > kBmpMaxSide) return false;
    const std::size_t tableAt = 14 + infoSize;
    const std::size_t tableEnd = tableAt + 4 * static_cast<std::size_t>(colours);
    if (tableEnd > f.size()) return false;
    // The stored offset is used only when it lies behind the colour table and inside the file;
    // otherwise the pixels are taken to follow the table directly.
    std::size_t pixelsAt = offBits >= tableEnd && offBits < f.size() ? offBits : tableEnd;
    // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
    // so 32 bytes for 30 bytes of colour.
    const std::size_t row = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // pixelsAt is at most the file size here, so the subtraction cannot wrap. A file too short for
    // all its rows is refused, which keeps Decode inside the pixel buffer.
    if (f.size() - pixelsAt < row * static_cast<std::size_t>(height)) return false;
    // Only the first 40 header bytes are kept, even from a longer header, so that the colour table
    // lands at a fixed place.
    e->header.assign(f.begin() + 14, f.begin() + 54);
    e->header.insert(e->header.end(), f.begin() + static_cast<std::ptrdiff_t>(tableAt),
                     f.begin() + static_cast<std::ptrdiff_t>(tableEnd));
    e->pixels.assign(
        f.begin() + static_cast<std::ptrdiff_t>(pixelsAt),
        f.begin() + static_cast<std::ptrdiff_t>(pixelsAt + row * static_cast<std::size_t>(height)));
    e->width = width;
    e->height = height;
    e->bitCount = bits;
    e->colours = colours;
    std::snprintf(e->name, sizeof e->name, "%.*s", static_cast<int>(sizeof e->name - 1), name);
    return true;
}

// The order has to match the comparison in FindByName, or its binary search would miss entries.
bool NameLess(const Entry& a, const Entry& b) {
    return strcasecmp(a.name, b.name) < 0;
}

// Binary search without regard to case, over a key cut to 31 characters as the listed names are.
// The pointer returned leads into gList and is good only until the list is changed.
Entry* FindByName(const char* name, std::int32_t* index) {
    if (!name || !*name || gList.empty()) return nullptr;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", name);
    std::size_t lo = 0, hi = gList.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        int c = strcasecmp(gList[mid].name, key);
        if (c == 0) {
            if (index) *index = static_cast<std::int32_t>(mid);
            return &gList[mid];
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

void SymbolBitmapsLoad(const char* folder);
// Set when a load begins and left set by SymbolBitmapsFree, so after a plain free the list stays
// empty until SymbolBitmapsInit or SymbolBitmapsReload fills it.
bool gLoadTried = false;

// The first use loads the list when start-up has not.
void EnsureList() {
    if (!gListLoaded && !gLoadTried) SymbolBitmapsLoad(nullptr);
}

Entry* SymbolBitmapFind(const SymbolStyle* s, std::int32_t* index) {
    if (!s) return nullptr;
    EnsureList();
    // A shape other than 0 wins over the name: 35 is index 3. Code 31, which
    // SymbolBitmapShapeOfName gives for an unknown name, becomes -1 and finds nothing.
    if (s->shape != 0) {
        std::int32_t i = s->shape - 32;
        if (i < 0 || i >= static_cast<std::int32_t>(gList.size())) return nullptr;
        if (index) *index = i;
        return &gList[static_cast<std::size_t>(i)];
    }
    return FindByName(s->bitmapName, index);
}

bool DirExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// Takes the first support folder in this order that holds the symbol folder. When none does, the
// path under the program folder is returned even if it does not exist.
std::string DefaultFolder() {
    const char* name = LoadResString(kStrCustomSymbolFolder);
    const int order[] = {kFolderRoamingEdition, kFolderLocalEdition, kFolderUserProduct, kFolderCommonEdition,
                         kFolderProgram};
    for (int which : order) {
        FolderKey key = SupportFolderGet(which);
        if (!key) continue;
        char text[kPathSize] = {};
        FolderGetText(key, text);
        std::string candidate = WithSlash(text) + name;
        if (DirExists(candidate)) return WithSlash(candidate);
    }
    std::string program = WithSlash(ProgramFolder()) + name;
#ifdef ORV_SOURCE_DIR
    // Development builds take the symbols of the source tree.
    if (!DirExists(program) && DirExists(ORV_SOURCE_DIR "/res/symbols"))
        return ORV_SOURCE_DIR "/res/symbols/";
#endif
    return WithSlash(program);
}

void SymbolBitmapsLoad(const char* folder) {
    gLoadTried = true;
    std::string dir = folder && *folder ? WithSlash(folder) : DefaultFolder();
    FolderSetForSlot(kCustomSymbolSlot, dir.c_str());
    gList.reserve(256);
    FindSearch search{};
    std::string pattern = dir + "*.BMP";
    if (FindFirstMatching(pattern.c_str(), kFindAttrReadOnly | kFindAttrNormal, &search)) {
        do {
            if (static_cast<std::int32_t>(gList.size()) >= kMaxEntries) break;
            // A name already listed, in whatever case, is passed over, so each name stands for one
            // entry.
            if (FindByName(search.name, nullptr)) continue;
            std::string path = dir + search.name;
            Entry e;
            // The length is tested before the file is read, because an entry's name field holds 31
            // characters and the closing zero.
            if (std::strlen(search.name) > 31 || !LoadDib(path.c_str(), search.name, &e)) {
                ReportOnce(kMsgBitmapSymbolUnreadable, search.name);
                continue;
            }
            gList.push_back(std::move(e));
            // Sorting after each addition keeps the list ready for the FindByName call on the next
            // file.
            std::sort(gList.begin(), gList.end(), NameLess);
        } while (FindNextMatching(&search));
        FindEnd(&search);
    }
    if (gCache.empty()) {
        gCache.assign(kCacheSlots, Slot{});
        gNextSlot = 0;
    }
    // Set even when no file was found, so an empty folder is not searched again at every lookup.
    gListLoaded = true;
}

std::uint32_t TableColour(const Entry& e, std::uint32_t index) {
    // An image may use more indexes than its table has colours: with 10 colours at 4 bits, index
    // 12 gives black.
    if (index >= static_cast<std::uint32_t>(e.colours)) return 0;
    const std::uint8_t* c = &e.header[40 + 4 * index];
    return static_cast<std::uint32_t>(c[2]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[0];
}

// Decodes the entry into a slot: pixels top-down, and the mask of pure white.
bool Decode(const Entry& e, Slot* s) {
    // The same row length as in LoadDib; the two have to agree for the row offsets to fit.
    const std::size_t row = ((static_cast<std::size_t>(e.width) * e.bitCount + 31) / 32) * 4;
    s->image.assign(static_cast<std::size_t>(e.width) * e.height, 0);
    s->mask.assign(s->image.size(), 0);
    for (std::int32_t y = 0; y < e.height; ++y) {
        // Files usually store the bottom row first: with a height of 4, image row 0 is file row 3.
        const std::int32_t fileRow = e.topDown ? y : e.height - 1 - y;
        const std::uint8_t* p = &e.pixels[static_cast<std::size_t>(fileRow) * row];
        for (std::int32_t x = 0; x < e.width; ++x) {
            std::uint32_t c = 0;
            switch (e.bitCount) {
                case 1:
                    // The leftmost pixel sits in the highest bit, so x = 0 shifts by 7 and x = 7
                    // by 0.
                    c = TableColour(e, (p[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4:
                    // Even columns are the high half of the byte, odd columns the low half.
                    c = TableColour(e, (p[x / 2] >> (x % 2 ? 0 : 4)) & 15);
                    break;
                case 8:
                    c = TableColour(e, p[x]);
                    break;
                case 16: {
                    const std::uint16_t v = GetU16(p + 2 * x);
                    const std::uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                    // Each 5-bit part is spread over 0 to 255: 16 becomes 131 and 31 becomes 255,
                    // so full white reaches 0xFFFFFF and enters the mask.
                    c = (r * 255 / 31) << 16 | (g * 255 / 31) << 8 | (b * 255 / 31);
                    break;
                }
                default: {
                    const std::uint8_t* q = p + 3 * x;
                    c = static_cast<std::uint32_t>(q[2]) << 16 | static_cast<std::uint32_t>(q[1]) << 8 | q[0];
                }
            }
            const std::size_t i = static_cast<std::size_t>(y) * e.width + x;
            s->image[i] = c;
            s->mask[i] = c == kWhite ? 1 : 0;
        }
    }
    s->width = e.width;
    s->height = e.height;
    return true;
}

// Finds the decoded image by name or decodes it into the next slot in turn, so a 17th file
// replaces the first. The pointer holds until its slot is reused or the cache is freed.
Slot* SymbolBitmapCacheGet(const Entry& e) {
    if (gCache.empty()) gCache.assign(kCacheSlots, Slot{});
    for (Slot& s : gCache)
        if (s.used && std::strcmp(s.name, e.name) == 0) return &s;
    Slot& s = gCache[static_cast<std::size_t>(gNextSlot)];
    s = Slot{};
    std::memcpy(s.name, e.name, 32);
    s.kind = e.kind;
    if (!Decode(e, &s)) {
        // A failed decode empties the slot and leaves gNextSlot where it was, so the next file
        // takes the same slot.
        s = Slot{};
        return nullptr;
    }
    s.used = true;
    gNextSlot = static_cast<std::int16_t>((gNextSlot + 1) % kCacheSlots);
    return &s;
}

std::int32_t PointsToPixels(const DrawSurfaceInfo& device, double points) {
    return DrawPointsToPixels(device, points);
}

std::int32_t Clamp(std::int32_t v, std::int32_t hi) {
    return v < 0 ? 0 : (v > hi ? hi : v);
}

}  // namespace

Flag16 SymbolBitmapsInit() {
    SymbolBitmapsLoad(nullptr);
    return 1;
}

Flag16 SymbolBitmapsReload(const char* folder) {
    // Without freeing first, names already listed would be skipped and the cache, which is matched
    // by name alone, would go on serving the old images.
    SymbolBitmapsFree();
    SymbolBitmapsLoad(folder);
    gChanged = 1;
    return 1;
}

void SymbolBitmapsFree() {
    gList.clear();
    gList.shrink_to_fit();
    gCache.clear();
    gNextSlot = 0;
    gListLoaded = false;
}

Flag16 SymbolBitmapsChangedTake() {
    Flag16 c = gChanged;
    gChanged = 0;
    return c;
}

std::int32_t SymbolBitmapCount() {
    EnsureList();
    return static_cast<std::int32_t>(gList.size());
}

Flag16 SymbolBitmapListName(std::int32_t index, char out[32]) {
    // SymbolBitmapCount loads the list if needed, so this also works as the first call.
    if (index < 0 || index >= SymbolBitmapCount()) return 0;
    std::memcpy(out, gList[static_cast<std::size_t>(index)].name, 32);
    return 1;
}

// Turns a shape code into a file name, after which the style no longer depends on positions in the
// list. A code outside the list leaves the name empty.
void SymbolBitmapNameOfShape(SymbolStyle* symbol) {
    std::memset(symbol->bitmapName, 0, sizeof symbol->bitmapName);
    const std::int32_t i = symbol->shape - 32;
    if (i >= 0 && i < SymbolBitmapCount())
        std::memcpy(symbol->bitmapName, gList[static_cast<std::size_t>(i)].name, 32);
    symbol->shape = 0;
}

void SymbolBitmapShapeOfName(SymbolStyle* symbol) {
    std::int32_t index = 0;
    EnsureList();
    // Index 3 gives 35; 31, one below the first valid code, marks a name that is not listed.
    symbol->shape = FindByName(symbol->bitmapName, &index) ? static_cast<std::int16_t>(32 + index) : 31;
}

// Brings the large-image bit in line with the listed file and returns it; a symbol without an
// entry has the bit cleared.
Flag16 SymbolBitmapPrepare(SymbolStyle* symbol) {
    if (!symbol) return 0;
    const Entry* e = SymbolBitmapFind(symbol, nullptr);
    if (e && e->kind == 3)
        symbol->bitmapStyle |= kBmpLargeImage;
    else
        symbol->bitmapStyle &= ~kBmpLargeImage;
    return (symbol->bitmapStyle & kBmpLargeImage) ? 1 : 0;
}

Flag16 SymbolBitmapNeedsTransparency(SymbolStyle* symbol) {
    // SymbolBitmapPrepare comes first because it refreshes the style word. Small bitmaps answer 0
    // even when their white is not shown.
    return SymbolBitmapPrepare(symbol) && !(symbol->bitmapStyle & kBmpShowBackground) ? 1 : 0;
}

void SymbolSetBitmapStyle(SymbolStyle* symbol, std::int16_t value) {
    // Clears only the background, colour and native-size bits, keeping the large-image and
    // explicit-size bits. The third value bit moves to 0x08, so a value of 5 gives 0x09.
    std::uint32_t w = symbol->bitmapStyle & ~0x0Bu;
    w |= (value & 1) ? 1u : 0u;
    w |= (value & 2) ? 2u : 0u;
    w |= (value & 4) ? 8u : 0u;
    symbol->bitmapStyle = w;
}

void SymbolSetBitmapName(SymbolStyle* symbol, const char* name) {
    std::memset(symbol->bitmapName, 0, sizeof symbol->bitmapName);
    // At most 31 bytes are copied into the zeroed field, so the name stays terminated; the shape
    // is then set to 0 so that the name decides.
    if (name) std::memcpy(symbol->bitmapName, name, strnlen(name, 31));
    symbol->shape = 0;
}

void SymbolGetBitmapName(const SymbolStyle* symbol, char out[32]) {
    std::memcpy(out, symbol->bitmapName, 32);
}

// The first rule that fits decides: explicit size for large images, then native size, then the
// point size. Only the point size is limited to 240 points.
void SymbolBitmapPixelExtent(PwlWindow* w, const SymbolStyle* symbol, double scale, std::int32_t* height,
                             std::int32_t* width) {
    const DrawSurfaceInfo device = DrawSurfaceOf(w);
    const std::int32_t factor = device.scaleFactor;
    const double k = factor != 0 ? factor : 1;
    const Entry* e = SymbolBitmapFind(symbol, nullptr);
    const std::int32_t maxSide = PointsToPixels(device, 240);
    const std::int32_t h = Clamp(RoundToInt(PointsToPixels(device, symbol->size) * scale), maxSide);
    // A symbol without a listed file still gets a square of its point size, so callers have an
    // extent to work with.
    if (!e) {
        if (height) *height = h;
        if (width) *width = Clamp(RoundToInt(PointsToPixels(device, symbol->size) * scale), maxSide);
        return;
    }
    if ((symbol->bitmapStyle & kBmpExplicitSize) && e->kind == 3) {
        if (width) *width = RoundToInt(symbol->bitmapWidth * k * scale);
        if (height) *height = RoundToInt(symbol->bitmapHeight * k * scale);
        return;
    }
    if (symbol->bitmapStyle & kBmpNativeSize) {
        // A native width of 32 with a device factor of 2 and a scale of 1.5 gives 96 pixels.
        if (width) *width = RoundToInt(e->width * k * scale);
        if (height) *height = RoundToInt(e->height * k * scale);
        return;
    }
    if (height) *height = h;
    // Small bitmaps fill a square. Large images keep their proportions from the height: a file 200
    // wide and 100 high drawn 24 high becomes 48 wide.
    if (e->kind == 0) {
        if (width) *width = Clamp(RoundToInt(PointsToPixels(device, symbol->size) * scale), maxSide);
    } else if (width) {
        *width = e->height > 0
                     ? static_cast<std::int32_t>(static_cast<std::int64_t>(e->width) * h / e->height)
                     : 0;
    }
}

Flag16 SymbolBitmapDraw(PwlWindow* w, const SymbolStyle* symbol, PwlPoint point) {
    const Entry* e = SymbolBitmapFind(symbol, nullptr);
    if (!e) {
        // A symbol chosen by shape code may carry no name, so a question mark stands in for it.
        ReportOnce(kMsgBitmapSymbolNotListed, symbol->bitmapName[0] ? symbol->bitmapName : "?");
        return 0;
    }
    Slot* s = SymbolBitmapCacheGet(*e);
    if (!s) {
        ReportOnce(kMsgBitmapSymbolUnreadable, e->name);
        return 0;
    }
    std::int32_t boxH = 0, boxW = 0;
    SymbolBitmapPixelExtent(w, symbol, ObjStyleScale(w), &boxH, &boxW);
    if (boxW <= 0 || boxH <= 0) return 0;
    // The box is limited before the buffers below are sized from it.
    if (boxW > 32767 || boxH > 32767) return 0;
    // Half the box is rounded up: a box 5 wide at h = 100 covers 97 to 101.
    const int left = point.h - (boxW + 1) / 2, top = point.v - (boxH + 1) / 2;
    const bool showBackground = (symbol->bitmapStyle & kBmpShowBackground) != 0;
    // Large images keep their own colours; small ones may take the symbol's.
    const bool applyColour = s->kind == 0 && (symbol->bitmapStyle & kBmpApplyColour) != 0;
    const std::uint32_t colour = symbol->colour & 0xFFFFFF;
    // The image stretched to the box (nearest pixel), with its transparency.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(boxW) * boxH);
    std::vector<std::uint8_t> clear(out.size());
    for (std::int32_t y = 0; y < boxH; ++y) {
        // Dividing by the box height keeps the source row below the image height: with 16 rows in
        // a box of 32, y = 31 reads row 15.
        const std::int32_t sy = static_cast<std::int32_t>(static_cast<std::int64_t>(y) * s->height / boxH);
        for (std::int32_t x = 0; x < boxW; ++x) {
            const std::int32_t sx = static_cast<std::int32_t>(static_cast<std::int64_t>(x) * s->width / boxW);
            const std::size_t si = static_cast<std::size_t>(sy) * s->width + sx;
            const std::size_t di = static_cast<std::size_t>(y) * boxW + x;
            const bool white = s->mask[si] != 0;
            // White stays white under an applied colour; only the other pixels take the symbol's
            // colour.
            out[di] = white ? kWhite : (applyColour ? colour : s->image[si]);
            clear[di] = white && !showBackground;
        }
    }
    const DrawDevice* d = DrawDev();
    if (!d->stretchPixels) return 0;
    int ok = 1;
    // With no transparent pixel the whole box goes out in one call instead of run by run.
    if (std::find(clear.begin(), clear.end(), 1) == clear.end())
        return d->stretchPixels(w, left, top, boxW, boxH, out.data(), boxW, boxH, 0, 0, boxW, boxH) ? 1 : 0;
    // Opaque runs of each row; transparent pixels leave the window as it was.
    for (std::int32_t y = 0; y < boxH && ok; ++y) {
        std::int32_t x = 0;
        while (x < boxW) {
            while (x < boxW && clear[static_cast<std::size_t>(y) * boxW + x]) ++x;
            // A row whose clear flags are 1,0,0,1,0 gives two runs: two pixels from column 1 and
            // one from column 4.
            const std::int32_t start = x;
            while (x < boxW && !clear[static_cast<std::size_t>(y) * boxW + x]) ++x;
            if (x > start) {
                const std::uint32_t* run = out.data() + static_cast<std::size_t>(y) * boxW + start;
                // The device call stands before `&& ok`, so the remaining runs of a row are still
                // drawn after a failure, which stays recorded and ends the loop at the next row.
                ok = d->stretchPixels(w, left + start, top + y, x - start, 1, run, x - start, 1, 0, 0,
                                      x - start, 1) &&
                     ok;
            }
        }
    }
    return ok ? 1 : 0;
}
