// The walk over layers, strokes, chunks and stroke items, with links
// followed, and the zoom test of a layer.
#include "handlers/photo/ph_iterate.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "handlers/photo/ph_cache.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_map.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_tagfile.h"

namespace photo {

namespace {

// Head of the list of live iterators, linked through next_; the constructor pushes at the front
// and the destructor unlinks.
TMapIterate* gIterators = nullptr;

// Rectangles are left, top, right, bottom with all edges inclusive, so touching counts:
// {0,0,10,10} meets {10,10,20,20} but not {11,11,20,20}.
bool Meets(const std::uint32_t* a, const std::uint32_t* b) {
    return a[2] >= b[0] && a[3] >= b[1] && b[2] >= a[0] && b[3] >= a[1];
}

// Pixel coordinates are unsigned, so a clip edge outside the range is pinned to its end: -5
// becomes 0 instead of wrapping to a huge value.
std::uint32_t ToPixel(std::int64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFFFFFF));
}

// Marks the link as failed and clears flag bit 0, which LayerShownAtScale needs. A nonzero state
// also makes TryLayer pass the layer over later without trying the link again. State 1 means the
// linked map could not be used, 2 that its layer did not match.
void RejectLink(std::uint8_t* layer, std::uint8_t state) {
    layer[kLyLinkState] = state;
    PutLeU32(layer + kLyFlags, LeU32(layer + kLyFlags) & ~std::uint32_t{1});
}

}  // namespace

// Flag bit 0 must be set for the layer to show at all; without bit 1 it then shows at every scale.
// With bit 1 the two zoom limits, multiplied by the resolution picked by dpiIndex (0 to 2), bound
// the scale.
bool LayerShownAtScale(const std::uint8_t* layer, std::int32_t scale, int dpiIndex) {
    if (dpiIndex < 0 || dpiIndex > 2) {
        ReportErrorCode(0x2A | kErrDetail, "%d", dpiIndex);
        return false;
    }
    const std::uint32_t flags = LeU32(layer + kLyFlags);
    if (!(flags & 1)) return false;
    if (!(flags & 2)) return true;
    const double dpi = DpiTable()[dpiIndex];
    std::int64_t low =
        ClampToInt(dpi * LeF32(layer + kLyZoomLow) + 0.5, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
    const std::int64_t high =
        ClampToInt(dpi * LeF32(layer + kLyZoomHigh) + 0.5, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
    if (low == 0) low = 1;
    // The upper limit is excluded: with limits 100 and 200, scale 100 is shown and 200 is not. A
    // low limit of 0 was raised to 1, so scale 0 falls outside.
    return low <= scale && scale < high;
}

TMapIterate::TMapIterate(TMap* map, std::uint32_t flags) : flags_(flags), root_(map), map_(map) {
    // kItNoFollow has a meaning only together with kItLinks. Dropping it here makes TryLayer
    // refuse linked layers instead of returning them unfollowed.
    if (!(flags_ & kItLinks)) flags_ &= ~kItNoFollow;
    next_ = gIterators;
    gIterators = this;
}

TMapIterate::~TMapIterate() {
    ReleasePin();
    for (TMapIterate** at = &gIterators; *at; at = &(*at)->next_)
        if (*at == this) {
            *at = next_;
            break;
        }
}

// Runs before each move to another layer, stroke or chunk and on destruction, so at most one cache
// entry is pinned. Item pointers into a cached chunk must not be used after such a move.
void TMapIterate::ReleasePin() {
    if (pinned_) pinned_->Unpin();
    pinned_ = nullptr;
}

void TMapIterate::SetClip(const SRect* rect) {
    hasClip_ = rect != nullptr;
    if (rect) clipStorage_ = *rect;
    // The pixel clip depends on the layer's transform. With no current layer the conversion waits
    // until TryLayer has accepted one.
    if (layer_) ConvertClip();
}

void TMapIterate::ConvertClip() {
    if (!hasClip_) return;
    const PixelRect p = StorageRectToPixel(transform_, clipStorage_);
    clip_[0] = ToPixel(p.left), clip_[1] = ToPixel(p.top), clip_[2] = ToPixel(p.right),
    clip_[3] = ToPixel(p.bottom);
}

// Forgets the stroke, chunk and item, then tries layers from the cursor onward until one passes.
// At the end the cursor stays at the count, so further calls keep returning false.
bool TMapIterate::NextLayer() {
    ReleasePin();
    stroke_ = nullptr;
    strokeIndex_ = -1;
    chunk_ = -1;
    item_ = nullptr;
    layer_ = nullptr;
    CStore& store = root_->Store();
    if (!(flags_ & kItDisplayOrder)) {
        const std::int32_t count = store.HasStrand(kStrandLayers) ? store.RecCount(kStrandLayers) : 0;
        for (std::int32_t i = layerCursor_ + 1; i < count; ++i) {
            // Moved before the test, so the next call resumes after this layer whether or not it
            // was accepted.
            layerCursor_ = i;
            if (TryLayer(i)) return true;
        }
        layerCursor_ = count;
        return false;
    }
    const auto& order = root_->DisplayOrder();
    for (std::int32_t at = layerCursor_ + 1; at < static_cast<std::int32_t>(order.size()); ++at) {
        layerCursor_ = at;
        if (TryLayer(order[static_cast<std::size_t>(at)].layer)) return true;
    }
    layerCursor_ = static_cast<std::int32_t>(order.size());
    return false;
}

// Applies the filters to the record in the root map, then resolves a link if there is one. layer_
// stays null unless the layer is accepted; rootLayer_ is the root map's record, while layer_ may
// lie in a linked map.
bool TMapIterate::TryLayer(std::int32_t index) {
    ReleasePin();
    layer_ = nullptr;
    map_ = root_;
    std::uint8_t* layer = root_->Store().GetRecs(kStrandLayers, index, 1);
    if (!layer || !layer[0]) return false;
    const std::uint32_t flags = LeU32(layer + kLyFlags);
    // Scale 0, the initial value, turns the zoom test off.
    if ((flags_ & (kItShown | kItNotShown)) && scale_ != 0) {
        const bool shown = LayerShownAtScale(layer, scale_, dpiIndex_);
        if ((flags_ & kItShown) && shown) return false;
        if ((flags_ & kItNotShown) && !shown) return false;
    }
    if ((flags_ & kItNeedBit2) && !(flags & 4)) return false;
    if ((flags_ & kItEditable) && (root_->ReadOnly() || !(flags & 8))) return false;
    if ((flags_ & kItSkipBit4) && (flags & 16)) return false;
    if ((flags_ & kItSkipState2) && layer[kLyState] == 2) return false;
    if ((flags_ & kItSkipState3) && layer[kLyState] == 3) return false;
    const bool grouped = LeI16(layer + kLyGroup) != -1;
    if (grouped && !(flags_ & kItGrouped)) return false;
    // kItOnlyGrouped works on top of kItGrouped; alone it lets nothing through, as grouped layers
    // fail the test above and the others fail here.
    if (!grouped && (flags_ & kItOnlyGrouped)) return false;
    const std::int16_t linkIndex = LeI16(layer + kLyLinkIndex);
    rootLayer_ = layer;
    rootIndex_ = static_cast<std::uint16_t>(index);
    if (linkIndex == -1 || (flags_ & kItNoFollow)) {
        layer_ = layer;
        currentIndex_ = rootIndex_;
        transform_ = ReadStorageTransform(layer + kLyTransform);
        ConvertClip();
        return true;
    }
    if (!(flags_ & kItLinks) || (flags_ & kItEditable)) return false;
    if (!LeU32(layer + 324)) {
        ReportErrorCode(0xED0038);
        return false;
    }
    if (layer[kLyLinkState]) return false;
    std::uint8_t* link = root_->Store().PeekRecs(kStrandLinks, linkIndex, 1);
    if (!link) {
        ReportErrorCode(0xED0038);
        return false;
    }
    // The linked map is remembered per link record, so layers that share a link open it once.
    TMap* linked = root_->LinkedMap(linkIndex);
    if (!linked) {
        // A failure recorded for the link by an earlier layer rejects this one too, without going
        // to the disk again.
        if (LeU32(link + kLkFailure)) {
            RejectLink(layer, 1);
            return false;
        }
        const std::string path = FieldText(link + kLkPath, 260);
        // Failure codes: 1 not readable, 2 no such file, 3 did not open, 4 identity differs from
        // the link's, 5 projection does not match.
        std::uint32_t failure = 0;
        TMap* made = nullptr;
        if (!FileExistsAt(path.c_str())) {
            failure = 2;
        } else if (::access(SystemPath(path.c_str()).c_str(), R_OK) != 0) {
            failure = 1;
        } else {
            linked = FindOpenMap(path.c_str());
            if (!linked) linked = made = new TMap(path.c_str(), 0);
            if (!linked->Opened()) {
                failure = 3;
            } else {
                std::uint8_t* h = linked->Header();
                if (!h || !FileIdEqual(ReadFileId(h + kMhIdentity), ReadFileId(link + kLkIdentity)))
                    failure = 4;
                else if (!root_->ProjectionMatches(linked, false))
                    failure = 5;
            }
        }
        if (failure) {
            // Only a map created just above and locked by nobody is closed; one found already open
            // has other users.
            if (made && made->lockCount == 0) made->Close();
            PutLeU32(link + kLkFailure, failure);
            RejectLink(layer, 1);
            return false;
        }
        root_->SetLinkedMap(linkIndex, linked);
        // One lock per link, taken when root_ first gets the pointer; later layers find the map
        // through LinkedMap and skip this.
        ++linked->lockCount;
    }
    std::uint8_t* target = linked->Store().PeekRecs(kStrandLayers, LeU16(layer + kLyLinkedLayer), 1);
    // The index alone could point at a record that has since been reused, so the serial number
    // must agree as well.
    if (!target || !target[0] || LeU32(target + kLySerial) != LeU32(layer + kLyLinkedSerial)) {
        RejectLink(layer, 2);
        return false;
    }
    // Refreshes the first 24 bytes of the root's record from the linked layer, writing only when
    // they differ.
    if (std::memcmp(target, layer, 24) != 0) std::memcpy(layer, target, 24);
    // From here strokes are read from the linked map, until the next TryLayer sets map_ back to
    // root_.
    map_ = linked;
    layer_ = target;
    currentIndex_ = LeU16(layer + kLyLinkedLayer);
    transform_ = ReadStorageTransform(target + kLyTransform);
    ConvertClip();
    return true;
}

// Needs a layer from NextLayer. A link returned unfollowed has no strokes to walk here, so asking
// for them is reported as an error.
bool TMapIterate::NextStroke() {
    ReleasePin();
    stroke_ = nullptr;
    chunk_ = -1;
    item_ = nullptr;
    if (!layer_ || (LeI16(rootLayer_ + kLyLinkIndex) != -1 && (flags_ & kItNoFollow))) {
        if (layer_ && LeI16(rootLayer_ + kLyLinkIndex) != -1) ReportErrorCode(0xEF004C);
        return false;
    }
    CStore& store = map_->Store();
    const std::int32_t strand = static_cast<std::int32_t>(LeU32(layer_ + kLyStrokeStrand));
    // Records shorter than kStrokeRecSize are refused because the fields below are read at fixed
    // offsets.
    if (strand < 0 || !store.HasStrand(strand) || store.RecSize(strand) < kStrokeRecSize) return false;
    const std::int32_t size = store.RecSize(strand);
    // NextLayer sets strokeIndex_ to -1, which restarts the walk at the first chunk of the new
    // layer's strand.
    if (strokeIndex_ < 0) strokeChunk_ = -1, strokeLeft_ = 0, strokeRecs_ = nullptr;
    // Stroke by stroke, a chunk of the stroke strand at a time.
    for (;;) {
        // A loop rather than a test, so that chunks without records are stepped over.
        while (strokeLeft_ == 0) {
            strokeRecs_ = store.ChunkRecs(strand, ++strokeChunk_, &strokeLeft_);
            if (!strokeRecs_) return false;
        }
        ++strokeIndex_;
        std::uint8_t* s = strokeRecs_;
        // Steps by the strand's own record size, which may be larger than kStrokeRecSize.
        strokeRecs_ += size;
        --strokeLeft_;
        if (LeI32(s) == -1) continue;
        if (hasClip_) {
            const std::uint32_t r[4] = {LeU32(s + 8), LeU32(s + 12), LeU32(s + 16), LeU32(s + 20)};
            if (!Meets(r, clip_)) continue;
        }
        stroke_ = s;
        return true;
    }
}

// Bit 0 of byte 7 selects where the data lies. When clear, the first field is a strand number and
// n a chunk of it; when set, it is a position in the tile tag file, and the whole tag is the
// single chunk 0.
bool TMapIterate::StrokeData(std::int32_t n) {
    chunkData_ = nullptr;
    chunkLen_ = 0;
    if (!stroke_) return false;
    const std::int32_t ref = LeI32(stroke_);
    if (!(stroke_[7] & 1)) {
        CStore& store = map_->Store();
        if (!store.HasStrand(ref)) return false;
        std::int32_t bytes = 0;
        std::uint8_t* data = store.ChunkBytes(ref, n, &bytes);
        if (!data) return false;
        chunkData_ = data;
        chunkLen_ = static_cast<std::uint32_t>(bytes);
        return true;
    }
    if (n != 0) return false;
    TCacheEntry* entry = CacheEntryById(LeU32(stroke_ + 24));
    if (!entry) {
        if (map_->OpenTileTagFile() != 0) return false;
        TMapTileTagFile* file = map_->TileTagFile();
        const int type = file->SeekTag(static_cast<std::uint32_t>(ref));
        if (type < 0) return false;
        // Only a tag of type 0 is taken, and only below 65536 bytes: 65535 passes, 65536 is
        // reported.
        if (type != 0 || file->TagLength() >= 65536) {
            ReportErrorCode(0x174078, "%s", file->Path());
            return false;
        }
        entry = new TCacheEntry(map_, stroke_, file->TagLength());
        if (!entry->Valid() || file->Read(entry->Data(), file->TagLength()) != 0) {
            delete entry;
            ReportErrorCode(0x170033);
            return false;
        }
    }
    // The pin lasts as long as chunkData_ may point into the entry; ReleasePin gives it back.
    entry->Pin();
    pinned_ = entry;
    chunkData_ = entry->Data();
    chunkLen_ = entry->Bytes();
    return true;
}

// chunk_ starts at -1 for each stroke, so the first call asks for chunk 0. Call this after
// NextStroke and before NextItem, as it is what replaces the previous stroke's data.
bool TMapIterate::NextChunk() {
    ReleasePin();
    item_ = nullptr;
    ++chunk_;
    taken_ = 0;
    if (!StrokeData(chunk_)) return false;
    left_ = chunkLen_;
    return true;
}

const std::uint8_t* TMapIterate::NextItem() {
    for (;;) {
        if (!chunkData_) return nullptr;
        if (!item_) {
            item_ = chunkData_;
            left_ = chunkLen_;
        } else {
            // This length was checked against left_ when the item was reached, so the subtraction
            // cannot wrap, and it is never 0, so the walk moves on.
            const std::uint16_t length = LeU16(item_);
            item_ += length;
            left_ -= length;
        }
        // An item must hold its fields and lie inside the chunk; a damaged
        // one ends the chunk.
        if (left_ < kStrokeItemSize || LeU16(item_) < kStrokeItemSize || LeU16(item_) > left_) {
            // Bytes left over that hold no whole item are damage; the end of a chunk is not.
            if (left_ > 0 && map_->FirstReportOf(LeI32(stroke_)))
                ReportErrorCode(0x17405D, "%s", map_->DisplayName().c_str());
            left_ = 0;
            // With no data set, further calls return null until NextChunk loads another chunk.
            chunkData_ = nullptr;
            return nullptr;
        }
        // Offset of the item in its chunk: in a 200-byte chunk whose first item takes 80 bytes,
        // the second has left_ 120 and taken_ 80.
        taken_ = chunkLen_ - left_;
        const std::uint8_t kind = item_[2];
        // Items of kind 255 are skipped whatever the flags, but their length still counts in the
        // step to the next one.
        if (kind == 255) continue;
        if ((flags_ & kItShown) && !(kind & 0x80)) continue;
        if ((flags_ & kItNotShown) && (kind & 0x80)) continue;
        if (hasClip_) {
            const std::uint32_t r[4] = {LeU32(item_ + 8), LeU32(item_ + 12), LeU32(item_ + 16),
                                        LeU32(item_ + 20)};
            if (!Meets(r, clip_)) continue;
        }
        return item_;
    }
}

}  // namespace photo
