// The tile cache: decoded tiles and tile-file stroke data within the budget.
#include "handlers/photo/ph_cache.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "handlers/photo/ph_draw.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_image.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_proj.h"

namespace photo {

namespace {

// State shared by the whole cache. Entries form a singly linked list with the newest at the head,
// and byId indexes the same entries by id. The layer key, zoom range and transform are stamped on
// each entry by Link, so they must be set before an entry is built.
struct CacheState {
    TCacheEntry* head = nullptr;
    int count = 0;
    std::int64_t used = 0;
    // The budget less the reservation. It starts at 0, so until CacheSetBudget runs, charging any
    // bytes evicts every unpinned entry.
    std::int64_t limit = 0;
    std::int64_t reservation = 0;
    std::int16_t layerKey = 0;
    std::int32_t zoomLow = 1, zoomHigh = 999999;
    SRect reference{0, 0, 0, 0};
    // The transform of the layer being drawn: entries keep their rectangle
    // in storage coordinates too, to be compared with the view's.
    StorageTransform transform{};
    bool hasTransform = false;
    std::uint32_t nextId = 1;
    std::unordered_map<std::uint32_t, TCacheEntry*> byId;
};
CacheState gCache;

constexpr std::int64_t kMb = 1 << 20;

}  // namespace

std::int64_t CacheBudgetFor(std::uint64_t physical, int platform, std::int64_t requested) {
    const bool old = platform == 1;
    // Capping at 2^50 first keeps the signed subtraction in range. With 80 MB on a platform other
    // than 1, 80 - 64 gives 16 MB; on platform 1, 80 - 32 gives 48, which is cut to 20 MB.
    std::int64_t budget =
        static_cast<std::int64_t>(std::min<std::uint64_t>(physical, std::uint64_t{1} << 50)) -
        (old ? 32 : 64) * kMb;
    budget = std::max(budget, 12 * kMb);
    budget = std::min(budget, (old ? 20 : 40) * kMb);
    // A request can only lower the budget, even below the 12 MB floor. A negative value means no
    // request.
    if (requested >= 0 && requested < budget) budget = requested;
    return budget;
}

void TCacheEntry::Link() {
    outOfView_ = false;
    pins_ = 0;
    layerKey_ = gCache.layerKey;
    if (gCache.hasTransform) {
        const SRect r = PixelRectToStorage(gCache.transform, {rect_[0], rect_[1], rect_[2], rect_[3]});
        storage_[0] = r.xmin, storage_[1] = r.ymin, storage_[2] = r.xmax, storage_[3] = r.ymax;
        hasStorage_ = true;
    }
    zoomLow_ = gCache.zoomLow, zoomHigh_ = gCache.zoomHigh;
    id_ = gCache.nextId++;
    // Id 0 is reserved for "no entry", so the counter skips it when it wraps.
    if (!gCache.nextId) gCache.nextId = 1;
    gCache.byId[id_] = this;
    next_ = gCache.head;
    gCache.head = this;
    ++gCache.count;
}

TCacheEntry::TCacheEntry(TMap* map, std::uint16_t imageIndex, std::uint64_t position,
                         const std::uint32_t rect[4], TImageTile* tile)
    : map_(map),
      keyIndex_(imageIndex),
      keyLow_(static_cast<std::uint32_t>(position)),
      keyHigh_(static_cast<std::uint32_t>(position >> 32)),
      tile_(tile),
      kind_(0) {
    std::copy(rect, rect + 4, rect_);
    // Charged before Link, so the eviction this may start cannot pick the entry still under
    // construction.
    CacheAddUsed(tile ? tile->Charge() : 0);
    if (tile) tile->entry = this;
    Link();
}

TCacheEntry::TCacheEntry(TMap* map, std::uint8_t* strokeRecord, std::uint32_t bytes)
    : map_(map),
      keyIndex_(static_cast<std::uint16_t>(bytes)),
      strokeRecord_(strokeRecord),
      bytes_(bytes),
      kind_(1) {
    keyLow_ = LeU32(strokeRecord);
    for (int i = 0; i < 4; ++i) rect_[i] = LeU32(strokeRecord + 8 + 4 * i);
    // Room is made before the buffer is allocated, so old data goes before new memory is taken.
    CacheMakeRoom(bytes);
    CacheAddUsed(bytes);
    data_ = new (std::nothrow) std::uint8_t[bytes ? bytes : 1];
    Link();
    // The record carries the id at offset 24 as a weak link to this entry. The destructor writes
    // there too, so the record must outlive the entry.
    PutLeU32(strokeRecord + 24, id_);
}

TCacheEntry::~TCacheEntry() {
    if (pins_ > 0) ReportErrorCode(0x590004C);
    // Must come before the tile is deleted, because the charge is read from the tile itself.
    gCache.used -= kind_ == 0 ? (tile_ ? tile_->Charge() : 0) : bytes_;
    if (kind_ == 1) {
        // Cleared only if the record still names this entry; a newer entry's id is left alone.
        if (strokeRecord_ && LeU32(strokeRecord_ + 24) == id_) PutLeU32(strokeRecord_ + 24, 0);
        delete[] data_;
    } else {
        delete tile_;
    }
    gCache.byId.erase(id_);
    for (TCacheEntry** at = &gCache.head; *at; at = &(*at)->next_)
        if (*at == this) {
            *at = next_;
            break;
        }
    --gCache.count;
}

TCacheEntry* CacheFindTile(TMap* map, std::uint16_t imageIndex, std::uint32_t low, std::uint32_t high) {
    for (TCacheEntry* e = gCache.head; e; e = e->next_)
        if (e->kind_ == 0 && e->map_ == map && e->keyIndex_ == imageIndex && e->keyLow_ == low &&
            e->keyHigh_ == high)
            return e;
    return nullptr;
}

TCacheEntry* CacheEntryById(std::uint32_t id) {
    if (!id) return nullptr;
    auto it = gCache.byId.find(id);
    return it == gCache.byId.end() ? nullptr : it->second;
}

void CacheEvictTo(std::int64_t limit) {
    // Evicts one entry per pass until the bytes fit and one more entry can be added below the
    // maximum count. If all entries are pinned it gives up, so usage can stay above the limit.
    while (gCache.used > limit || gCache.count >= kCacheMaxEntries) {
        TCacheEntry* first = nullptr;
        TCacheEntry* best = nullptr;
        double bestDistance = -1;
        bool outOnly = false;
        const SRect& ref = gCache.reference;
        for (TCacheEntry* e = gCache.head; e; e = e->next_) {
            if (e->pins_ > 0) continue;
            if (!first) first = e;
            // The first out-of-view entry replaces any in-view candidate, however distant, and
            // from then on in-view entries are skipped.
            if (e->outOfView_ && !outOnly) {
                outOnly = true;
                best = e, bestDistance = 0;
            }
            if (outOnly && !e->outOfView_) continue;
            // How far the entry lies beyond the view, in storage units.
            const double x1 = e->hasStorage_ ? e->storage_[0] : e->rect_[0];
            const double y1 = e->hasStorage_ ? e->storage_[1] : e->rect_[1];
            const double x2 = e->hasStorage_ ? e->storage_[2] : e->rect_[2];
            const double y2 = e->hasStorage_ ? e->storage_[3] : e->rect_[3];
            // The largest gap on any side, 0 when the rectangles touch or overlap. With a view of
            // x 0 to 100 and an entry of x 150 to 200 in the same rows, the distance is 50.
            const double d = std::max({std::max(0.0, y1 - ref.ymax), std::max(0.0, ref.ymin - y2),
                                       std::max(0.0, x1 - ref.xmax), std::max(0.0, ref.xmin - x2)});
            // On equal distances the entry nearer the head, the newer one, is chosen.
            if (d > bestDistance) best = e, bestDistance = d;
        }
        TCacheEntry* victim = best ? best : first;
        if (!victim) return;
        delete victim;
    }
}

void CacheAddUsed(std::int64_t n) {
    gCache.used += n;
    CacheEvictTo(gCache.limit);
}

// The destructor subtracts the tile's charge as it stands then, so delta must match the change in
// that charge or the total drifts. Growth can evict the entry itself unless it is pinned.
void CacheMoveCharge(TCacheEntry*, std::int64_t delta) {
    CacheAddUsed(delta);
}

void CacheSetBudget(std::int64_t requested) {
    const std::int64_t budget = CacheBudgetFor(PhysicalMemory(), Platform(), requested);
    PutLeU32(ConfigRecord() + kCfgBudget, static_cast<std::uint32_t>(budget));
    gCache.limit = budget - gCache.reservation;
    CacheEvictTo(gCache.limit);
}

void CacheSetReservation(std::int64_t n) {
    // Adding back the old reservation restores the budget. With a 40 MB budget and 8 reserved the
    // limit is 32; reserving 3 instead gives 32 + 8 - 3 = 37.
    gCache.limit = gCache.limit + gCache.reservation - n;
    gCache.reservation = n;
    CacheEvictTo(gCache.limit);
}

void CacheMakeRoom(std::int64_t n) {
    if (n > 0) CacheEvictTo(gCache.limit - n);
}

void CacheSetLayerWindow(std::int16_t layerKey, std::int32_t smallest, std::int32_t largest) {
    gCache.layerKey = layerKey;
    gCache.zoomLow = smallest, gCache.zoomHigh = largest;
}

void CacheSetLayerTransform(const StorageTransform* transform) {
    gCache.hasTransform = transform != nullptr;
    if (transform) gCache.transform = *transform;
}

// Entries of other maps, or whose zoom range (low end included, high end excluded) misses the
// view's scale, become the first to be evicted. The marks hold until the next call.
void CacheMarkForView(TMap* map, const TDrawView& view) {
    gCache.reference = view.rect;
    for (TCacheEntry* e = gCache.head; e; e = e->next_)
        e->outOfView_ =
            e->map_ != map || view.scaleValueInt < e->zoomLow_ || view.scaleValueInt >= e->zoomHigh_;
}

void CacheDropMap(TMap* map) {
    for (TCacheEntry* e = gCache.head; e;) {
        TCacheEntry* next = e->next_;
        if (e->map_ == map) {
            // Zeroed so that the destructor does not report a pinned entry; pointers held by
            // pinning code dangle afterwards.
            e->pins_ = 0;
            delete e;
        }
        e = next;
    }
}

void CacheClear() {
    // The destructor unlinks the head, which is what moves this loop on.
    while (gCache.head) {
        gCache.head->pins_ = 0;
        delete gCache.head;
    }
}

std::int64_t CacheBytesInUse() {
    return gCache.used;
}

int CacheEntryCount() {
    return gCache.count;
}

std::int64_t CacheLimit() {
    return gCache.limit;
}

}  // namespace photo
