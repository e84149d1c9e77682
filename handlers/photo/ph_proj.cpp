// The projection table, unit kinds, projection blocks and storage transforms.
#include "handlers/photo/ph_proj.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"

namespace photo {

namespace {

// Looks up projections in a table file and does the arithmetic between units, pixels and storage
// coordinates. OpenProjTable checks the header and counts its users; the group table and each
// group's entries are read when first asked for and kept in gProj. Pointers from the lookup
// functions point into those buffers and die when the last CloseProjTable resets it. The unit,
// block and transform functions need no open table.
char gProjName[32] = "Projection.bin";

// An empty vector marks what is not loaded yet, so a failed read has to leave its vector empty.
// "entries" gets its size along with the group table.
struct ProjTable {
    int opens = 0;
    std::FILE* file = nullptr;
    std::uint64_t fileSize = 0;
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> groups;  // empty: not loaded
    std::int32_t groupCount = 0;
    std::vector<std::vector<std::uint8_t>> entries;  // per group, empty: not loaded
};
ProjTable gProj;

// Reads `length` bytes at `position`: false when the file does not hold them.
bool ReadProjBytes(std::uint64_t position, std::size_t length, std::vector<std::uint8_t>* out) {
    // Subtracting avoids a sum that could wrap: in a file of 1000 bytes, 20 bytes at 990 fail
    // because 20 > 10.
    if (position > gProj.fileSize || length > gProj.fileSize - position) return false;
    out->assign(length, 0);
    return std::fseek(gProj.file, static_cast<long>(position), SEEK_SET) == 0 &&
           std::fread(out->data(), 1, length, gProj.file) == length;
}

// The index is the unit kind that projection blocks and table entries store, so rows may not be
// moved or inserted. Factors lead to metres, square metres or radians.
const UnitKind kUnits[kUnitKindCount] = {
    {0, 1, "Undefined", 1.0},
    {1, 2, "Meters", 1.0},
    {1, 4, "Kilometers", 1000.0},
    {1, 1, "US Survey Feet", 0.304800609601219},
    {1, 2, "US Survey Yards", 0.914401828803658},
    {1, 4, "US Survey Miles", 1609.347218694437},
    {1, 1, "Feet", 0.3048},
    {1, 2, "Yards", 0.9144},
    {1, 4, "Miles", 1609.344},
    {2, 4, "Acres", 4046.86},
    {2, 2, "Sq Meters", 1.0},
    {2, 4, "Sq Kilometers", 1000000.0},
    {2, 1, "Sq US Survey Feet", 0.09290341161327473},
    {2, 2, "Sq US Survey Yards", 0.8361307045194741},
    {2, 4, "Sq US Survey Miles", 2589998.47031952},
    {2, 1, "Sq Feet", 0.09290304},
    {2, 2, "Sq Yards", 0.83612736},
    {2, 4, "Sq Miles", 2589988.110336},
    {3, 6, "Decimal degrees", 0.017453292519943295},
    {3, 4, "D\xB0M'   (Degrees Minutes)", 0.017453292519943295},
    {3, 2, "D\xB0M'S\"  (Degrees Minutes Seconds)", 0.017453292519943295},
    {3, 6, "Radians", 1.0},
    {1, 2, "US Survey Inches", 0.025400050800101603},
    {1, 2, "Inches", 0.0254},
    {2, 2, "Sq US Survey Inches", 0.0006451625806477421},
    {2, 2, "Sq Inches", 0.00064516},
};

}  // namespace

// Read only when the file is really opened; a table already open stays as it is.
void SetProjTableName(const char* name) {
    CopyBounded(gProjName, name, sizeof gProjName);
}

// Each true needs one CloseProjTable. A failure is reported here, and the count stays at zero.
bool OpenProjTable() {
    if (gProj.opens > 0) {
        ++gProj.opens;
        return true;
    }
    const TStr path = ModulePath(gProjName);
    try {
        std::FILE* f =
            IsRegularFile(path.c_str()) ? std::fopen(SystemPath(path.c_str()).c_str(), "rb") : nullptr;
        if (!f) throw Ex(kExCantOpenFile, path.c_str());
        gProj.file = f;
        struct stat st {};
        // If the size cannot be had it counts as 0, and the header read below then fails cleanly
        // with kExFileRead.
        gProj.fileSize = ::fstat(::fileno(f), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        if (!ReadProjBytes(0, kProjHeaderSize, &gProj.header)) throw Ex(kExFileRead, path.c_str());
        if (LeU32(gProj.header.data()) != kProjTableMagic || LeU32(gProj.header.data() + 4) != 3)
            throw Ex(kExVersionMismatch, path.c_str());
    } catch (...) {
        // The file is closed before the reset, which would otherwise drop the only pointer to it.
        if (gProj.file) std::fclose(gProj.file);
        gProj = ProjTable{};
        ReportException(nullptr);
        return false;
    }
    gProj.opens = 1;
    return true;
}

void CloseProjTable() {
    // A close without an open breaks the count and is thrown, not ignored.
    if (gProj.opens <= 0) throw Ex(kExUnexpected);
    if (--gProj.opens > 0) return;
    if (gProj.file) std::fclose(gProj.file);
    gProj = ProjTable{};
}

const std::uint8_t* ProjGroups(std::int32_t* count) {
    if (count) *count = 0;
    if (gProj.opens <= 0) return nullptr;
    if (gProj.groups.empty()) {
        const std::int32_t n = LeI32(gProj.header.data() + 16);
        if (n <= 0 ||
            !ReadProjBytes(LeU32(gProj.header.data() + 20), std::size_t(n) * kProjGroupSize, &gProj.groups)) {
            // A read that fails part-way leaves the vector sized, and the next call would take it
            // for loaded.
            gProj.groups.clear();
            return nullptr;
        }
        gProj.groupCount = n;
        gProj.entries.assign(static_cast<std::size_t>(n), {});
    }
    if (count) *count = gProj.groupCount;
    return gProj.groups.data();
}

const std::uint8_t* ProjGroup(std::int32_t number) {
    std::int32_t count = 0;
    const std::uint8_t* groups = ProjGroups(&count);
    // Group 0 is refused, as codes begin at 1000 and so name group 1 or higher.
    if (!groups || number <= 0 || number >= count) return nullptr;
    return groups + std::size_t(number) * kProjGroupSize;
}

const std::uint8_t* ProjEntries(std::int32_t group, std::int32_t* count) {
    if (count) *count = 0;
    const std::uint8_t* g = ProjGroup(group);
    if (!g) return nullptr;
    const std::int32_t n = LeI32(g + 68);
    if (n <= 0) return nullptr;
    std::vector<std::uint8_t>& e = gProj.entries[static_cast<std::size_t>(group)];
    // The group's count stands at 68 and the file position of its entries at 72. ProjGroup has
    // checked the number, so the index into "entries" holds.
    if (e.empty() && !ReadProjBytes(LeU32(g + 72), std::size_t(n) * kProjEntrySize, &e)) {
        e.clear();
        return nullptr;
    }
    if (count) *count = n;
    return e.data();
}

// Code 2005 is entry 5 of group 2. On failure the count stays 0 and the pointer null, so nothing
// outside the entries is addressed.
const std::uint8_t* FindProjection(std::int32_t code) {
    if (code < 1000) return nullptr;
    std::int32_t count = 0;
    const std::uint8_t* entries = ProjEntries(code / 1000, &count);
    const std::int32_t entry = code % 1000;
    return entries && entry < count ? entries + std::size_t(entry) * kProjEntrySize : nullptr;
}

const UnitKind* UnitKindOf(int kind) {
    return kind >= 0 && kind < kUnitKindCount ? &kUnits[kind] : nullptr;
}

// Both factors lead to the same base unit, so yards to feet is 0.9144 / 0.3048 = 3. The measures
// are not compared: the caller must pass two of the same kind. An unknown kind gives 1.0 and
// leaves values unchanged.
double UnitRatio(int a, int b) {
    const UnitKind* ua = UnitKindOf(a);
    const UnitKind* ub = UnitKindOf(b);
    if (!ua || !ub || ub->factor == 0) return 1.0;
    return ua->factor / ub->factor;
}

double ConvertUnits(double value, int from, int to) {
    return from == to ? value : value * UnitRatio(from, to);
}

void ProjBlockInit(ProjBlock* block) {
    std::memset(block->bytes, 0, sizeof block->bytes);
    PutLeU32(block->bytes, 2);
}

// Version 1 blocks hold 7 where version 2 holds 3. Raising the version in the same step keeps a
// second call from changing a genuine 7. A code below 1000 names no projection and resets the
// whole block.
void ProjBlockNormalize(ProjBlock* block) {
    if (block->Version() == 1) {
        if (block->UnitKind() == 7) PutLeU32(block->bytes + 8, 3);
        PutLeU32(block->bytes, 2);
    }
    if (block->Code() < 1000) ProjBlockInit(block);
}

bool ProjBlockEqual(const ProjBlock& a, const ProjBlock& b, bool strict) {
    // Strict also wants the two doubles at 24 and 32 to be exactly equal, without tolerance.
    if (strict && (LeF64(a.bytes + 24) != LeF64(b.bytes + 24) || LeF64(a.bytes + 32) != LeF64(b.bytes + 32)))
        return false;
    return a.Code() == b.Code() && a.UnitKind() == b.UnitKind();
}

StorageTransform ReadStorageTransform(const std::uint8_t* p) {
    StorageTransform t;
    // Walks the struct as an array of ten doubles, so the order of its members is the order in the
    // file.
    double* v = &t.originX;
    for (int i = 0; i < 10; ++i) v[i] = LeF64(p + 8 * i);
    return t;
}

void PutStorageTransform(std::uint8_t* p, const StorageTransform& t) {
    const double* v = &t.originX;
    for (int i = 0; i < 10; ++i) PutLeF64(p + 8 * i, v[i]);
}

// Rows count downwards while y grows upwards, so the top row gives ymax: with originY 500 and
// pixelHeight 2, row 10 lies at 480.
SRect PixelRectToStorage(const StorageTransform& t, const PixelRect& r) {
    SRect s;
    s.xmin = t.originX + static_cast<double>(r.left) * t.pixelWidth;
    s.ymax = t.originY - static_cast<double>(r.top) * t.pixelHeight;
    s.xmax = t.originX + static_cast<double>(r.right) * t.pixelWidth;
    s.ymin = t.originY - static_cast<double>(r.bottom) * t.pixelHeight;
    return s;
}

// A NaN passes through unchanged, as all four comparisons fail; StorageToPixel catches it later.
void ClampPoint(const StorageTransform& t, double* x, double* y) {
    if (*x < t.minX) *x = t.minX;
    if (*x > t.maxX) *x = t.maxX;
    if (*y < t.minY) *y = t.minY;
    if (*y > t.maxY) *y = t.maxY;
}

SRect ClampRect(const StorageTransform& t, const SRect& r) {
    SRect out = r;
    ClampPoint(t, &out.xmin, &out.ymin);
    ClampPoint(t, &out.xmax, &out.ymax);
    return out;
}

void StorageToPixel(const StorageTransform& t, double x, double y, std::int64_t* column, std::int64_t* row) {
    ClampPoint(t, &x, &y);
    // Adding 0.5 before the cast rounds to the nearest pixel: 7.6 becomes 8.1 and then 8. The
    // clamp before it puts points outside the layer on its edge.
    const double c = (x - t.originX) * t.pixelsAcross + 0.5, r = (t.originY - y) * t.pixelsDown + 0.5;
    // A transform of a damaged file may give anything: keep to what a pixel number can be.
    *column = std::isfinite(c) ? static_cast<std::int64_t>(std::clamp(c, -4e18, 4e18)) : 0;
    *row = std::isfinite(r) ? static_cast<std::int64_t>(std::clamp(r, -4e18, 4e18)) : 0;
}

// The smaller y belongs to the bottom row, hence the pairing of ymin with p.bottom.
PixelRect StorageRectToPixel(const StorageTransform& t, const SRect& r) {
    PixelRect p;
    StorageToPixel(t, r.xmin, r.ymin, &p.left, &p.bottom);
    StorageToPixel(t, r.xmax, r.ymax, &p.right, &p.top);
    return p;
}

}  // namespace photo
