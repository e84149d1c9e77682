#pragma once
// The walk over a map's content: layers (filtered, in record or display
// order, following layers of linked maps), their strokes, the chunks of a
// stroke's data and the stroke items (tiles) in a chunk.
#include <cstdint>

#include "handlers/photo/ph_proj.h"
#include "handlers/photo/ph_util.h"

namespace photo {

class TMap;
class TCacheEntry;

// Iteration flags.
inline constexpr std::uint32_t kItShown = 0x01, kItNotShown = 0x02, kItLinks = 0x04, kItNoFollow = 0x08,
                               kItDisplayOrder = 0x10, kItSkipState2 = 0x20, kItSkipState3 = 0x40,
                               kItNeedBit2 = 0x80, kItEditable = 0x100, kItSkipBit4 = 0x200,
                               kItGrouped = 0x400, kItOnlyGrouped = 0x800;

bool LayerShownAtScale(const std::uint8_t* layer, std::int32_t scale, int dpiIndex);

class TMapIterate {
  public:
    TMapIterate(TMap* map, std::uint32_t flags);
    ~TMapIterate();
    TMapIterate(const TMapIterate&) = delete;
    TMapIterate& operator=(const TMapIterate&) = delete;

    void SetScale(std::int32_t scale, int dpiIndex) { scale_ = scale, dpiIndex_ = dpiIndex; }
    void SetClip(const SRect* rect);
    bool NextLayer();
    bool NextStroke();
    bool NextChunk();
    // The next item of the current chunk (its bytes), or null at the chunk's end.
    const std::uint8_t* NextItem();

    TMap* Map() const { return map_; }
    TMap* RootMap() const { return root_; }
    std::uint8_t* Layer() const { return layer_; }
    std::uint8_t* RootLayer() const { return rootLayer_; }
    std::uint16_t LayerIndex() const { return rootIndex_; }
    std::uint8_t* Stroke() const { return stroke_; }
    bool HasClip() const { return hasClip_; }
    const std::uint32_t* Clip() const { return clip_; }
    const StorageTransform& Transform() const { return transform_; }
    std::uint32_t ItemBytesLeft() const { return left_; }

  private:
    bool TryLayer(std::int32_t index);
    void ReleasePin();
    void ConvertClip();
    bool StrokeData(std::int32_t n);

    TMapIterate* next_ = nullptr;
    std::uint32_t flags_;
    std::uint32_t taken_ = 0;
    TCacheEntry* pinned_ = nullptr;
    std::int32_t dpiIndex_ = 1, scale_ = 0;
    TMap* root_;
    TMap* map_;
    std::uint8_t* rootLayer_ = nullptr;
    std::uint8_t* layer_ = nullptr;
    std::uint16_t rootIndex_ = 0, currentIndex_ = 0;
    std::int32_t layerCursor_ = -1;  // record index, or display-order position
    std::uint8_t* stroke_ = nullptr;
    std::int32_t strokeIndex_ = -1;
    std::int32_t strokeChunk_ = -1, strokeLeft_ = 0;
    std::uint8_t* strokeRecs_ = nullptr;
    std::int32_t chunk_ = -1;
    std::uint32_t left_ = 0;
    const std::uint8_t* item_ = nullptr;
    const std::uint8_t* chunkData_ = nullptr;
    std::uint32_t chunkLen_ = 0;
    bool hasClip_ = false;
    SRect clipStorage_{0, 0, 0, 0};
    std::uint32_t clip_[4] = {0, 0, 0, 0};
    StorageTransform transform_{};
};

}  // namespace photo
