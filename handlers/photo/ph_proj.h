#pragma once
// The projection table (a projection code of a map to the host's code and
// unit), the unit kinds, the projection block a map stores, and the
// mapping between a layer's pixels and storage coordinates.
#include <cstddef>
#include <cstdint>

#include "handlers/photo/ph_util.h"

namespace photo {

inline constexpr std::uint32_t kProjTableMagic = 0x1A6A7250;
inline constexpr std::size_t kProjHeaderSize = 112, kProjGroupSize = 80, kProjEntrySize = 232;

void SetProjTableName(const char* name);
bool OpenProjTable();
void CloseProjTable();
// The group table (80-byte records) and its count, or null.
const std::uint8_t* ProjGroups(std::int32_t* count);
const std::uint8_t* ProjGroup(std::int32_t number);
const std::uint8_t* ProjEntries(std::int32_t group, std::int32_t* count);
// The 232-byte entry of a code (group x 1000 + entry), or null.
const std::uint8_t* FindProjection(std::int32_t code);
inline std::uint32_t ProjEntryUnitKind(const std::uint8_t* entry) {
    return LeU32(entry + 72);
}
inline std::uint16_t ProjEntryHostCode(const std::uint8_t* entry) {
    return LeU16(entry + 84);
}

// Unit kinds.
struct UnitKind {
    int measure;  // 0 none, 1 length, 2 area, 3 angle
    int decimals;
    const char* name;
    double factor;  // to metres, square metres or radians
};
inline constexpr int kUnitKindCount = 26;
const UnitKind* UnitKindOf(int kind);
double UnitRatio(int a, int b);
double ConvertUnits(double value, int from, int to);

// The 40-byte projection block of a map.
struct ProjBlock {
    std::uint8_t bytes[40];
    std::uint32_t Version() const { return LeU32(bytes); }
    std::uint32_t Code() const { return LeU32(bytes + 4); }
    std::uint32_t UnitKind() const { return LeU32(bytes + 8); }
};
void ProjBlockInit(ProjBlock* block);
void ProjBlockNormalize(ProjBlock* block);
bool ProjBlockEqual(const ProjBlock& a, const ProjBlock& b, bool strict);

// A layer's storage transform (80 bytes of ten doubles).
struct StorageTransform {
    double originX, originY;  // left edge of column 0, top edge of row 0
    double pixelWidth, pixelHeight;
    double pixelsAcross, pixelsDown;
    double minX, minY, maxX, maxY;
};
StorageTransform ReadStorageTransform(const std::uint8_t* p);
void PutStorageTransform(std::uint8_t* p, const StorageTransform& t);

struct PixelRect {
    std::int64_t left, top, right, bottom;
};
SRect PixelRectToStorage(const StorageTransform& t, const PixelRect& r);
void ClampPoint(const StorageTransform& t, double* x, double* y);
SRect ClampRect(const StorageTransform& t, const SRect& r);
void StorageToPixel(const StorageTransform& t, double x, double y, std::int64_t* column, std::int64_t* row);
PixelRect StorageRectToPixel(const StorageTransform& t, const SRect& r);

}  // namespace photo
