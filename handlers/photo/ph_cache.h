#pragma once
// The module-wide cache of decoded tiles and of stroke data read from a
// map's tile file, within a budget derived from the physical memory and at
// most 180 entries; what the current view cannot show goes first.
#include <cstdint>

#include "handlers/photo/ph_util.h"

namespace photo {

class TMap;
class TImageTile;
class TDrawView;

inline constexpr int kCacheMaxEntries = 180;

class TCacheEntry {
  public:
    // A tile entry: owns the tile.
    TCacheEntry(TMap* map, std::uint16_t imageIndex, std::uint64_t position, const std::uint32_t rect[4],
                TImageTile* tile);
    // A stroke-data entry of `bytes` bytes for the stroke record (whose
    // cache field then names it).
    TCacheEntry(TMap* map, std::uint8_t* strokeRecord, std::uint32_t bytes);
    ~TCacheEntry();
    TCacheEntry(const TCacheEntry&) = delete;
    TCacheEntry& operator=(const TCacheEntry&) = delete;

    void Pin() { ++pins_; }
    void Unpin() {
        if (pins_ > 0) --pins_;
    }
    bool Pinned() const { return pins_ > 0; }
    std::uint8_t* Data() const { return data_; }
    std::uint32_t Bytes() const { return bytes_; }
    bool Valid() const { return kind_ == 0 || data_ != nullptr; }
    TImageTile* Tile() const { return tile_; }
    TMap* Map() const { return map_; }
    std::uint32_t Id() const { return id_; }

  private:
    friend TCacheEntry* CacheFindTile(TMap*, std::uint16_t, std::uint32_t, std::uint32_t);
    friend void CacheMarkForView(TMap*, const TDrawView&);
    friend void CacheEvictTo(std::int64_t);
    friend void CacheDropMap(TMap*);
    friend void CacheClear();
    friend void CacheMoveCharge(TCacheEntry*, std::int64_t);
    void Link();
    TCacheEntry* next_ = nullptr;
    TMap* map_ = nullptr;
    std::int16_t layerKey_ = 0;
    std::uint16_t keyIndex_ = 0;  // image index; data byte count for stroke data
    std::uint32_t keyLow_ = 0, keyHigh_ = 0;
    std::int32_t zoomLow_ = 1, zoomHigh_ = 999999;
    std::uint32_t rect_[4] = {0, 0, 0, 0};
    bool outOfView_ = false;
    double storage_[4] = {0, 0, 0, 0};  // the rectangle in storage coordinates
    bool hasStorage_ = false;
    std::int16_t pins_ = 0;
    std::uint8_t* data_ = nullptr;
    std::uint8_t* strokeRecord_ = nullptr;
    TImageTile* tile_ = nullptr;
    std::uint32_t bytes_ = 0;  // stroke data; a tile's charge is its own
    std::uint8_t kind_ = 0;    // 0 tile, 1 stroke data
    std::uint32_t id_ = 0;
};

TCacheEntry* CacheFindTile(TMap* map, std::uint16_t imageIndex, std::uint32_t low, std::uint32_t high);
// The entry a stroke record's cache field names, or null.
TCacheEntry* CacheEntryById(std::uint32_t id);
void CacheAddUsed(std::int64_t n);
// Moves an entry's share of the bytes in use (a tile's changed charge).
void CacheMoveCharge(TCacheEntry* entry, std::int64_t delta);
void CacheSetBudget(std::int64_t requested);
void CacheSetReservation(std::int64_t n);
void CacheMakeRoom(std::int64_t n);
void CacheSetLayerWindow(std::int16_t layerKey, std::int32_t smallest, std::int32_t largest);
void CacheMarkForView(TMap* map, const TDrawView& view);
// The transform of the layer whose entries are made now (null: none).
void CacheSetLayerTransform(const struct StorageTransform* transform);
void CacheDropMap(TMap* map);
void CacheClear();
void CacheEvictTo(std::int64_t limit);
// The budget for a physical memory and a requested budget (-1: none).
std::int64_t CacheBudgetFor(std::uint64_t physical, int platform, std::int64_t requested);
std::int64_t CacheBytesInUse();
int CacheEntryCount();
std::int64_t CacheLimit();

}  // namespace photo
