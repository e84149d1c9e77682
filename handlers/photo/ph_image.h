/*
 * Gives access to one image file and holds its tiles as objects that can be decoded and then
 * changed in depth or turned grey. The file object keeps the image header as raw bytes, and its
 * getters pick little-endian fields out of that buffer at each call, so they give zeros while
 * nothing has been stored there; Ready() tells when the header has been read. A tile is built from
 * a file and a position in it, and reports through Loaded() and the result of Decode() how far it
 * got. The two classes are friends and reach each other's private state.
 */
#pragma once
// Image files (tagged files of kind "IM": one image header tag with the
// palette, then tile tags) and their tiles, stored raw, as JPEG streams or
// as deflate streams, decoded into bitmaps.
#include <cstdint>
#include <vector>

#include "handlers/photo/ph_bitmap.h"
#include "handlers/photo/ph_tagfile.h"

namespace photo {

class TCacheEntry;
class TImageTile;

inline constexpr std::size_t kImageHeaderSize = 76;
inline constexpr std::size_t kTileHeaderSize = 12;
inline constexpr std::uint8_t kCompressRaw = 0, kCompressRetired = 1, kCompressJpeg = 3, kCompressDeflate = 4;

class TImageFile : public TTagFile {
  public:
    TImageFile(const char* path, int flags, TMap* map, const FileId* expected);
    ~TImageFile() override;

    // An open file is not enough: until headerRead_ is set, the header getters below have nothing
    // to go by.
    bool Ready() const { return IsOpen() && headerRead_; }
    std::uint32_t TransparentColour() const;
    std::uint32_t ProductCodeOf() const { return ProductCode(); }
    int SeekTile(std::uint64_t position);
    std::uint8_t Bits() const { return header_[4]; }
    std::uint8_t Compression() const { return header_[5]; }
    double PixelX() const { return LeF64(header_ + 24); }
    double PixelY() const { return LeF64(header_ + 32); }
    std::uint32_t PaletteCount() const { return LeU32(header_ + 56); }
    TMyPalette* Palette() const { return palette_; }
    const std::uint8_t* ImageHeader() const { return header_; }
    // The tile header of the current tile tag.
    std::uint32_t tileX = 0, tileY = 0;
    std::uint16_t tileWidth = 0, tileHeight = 0;

  private:
    friend class TImageTile;
    bool ReadHeader();
    // Raw header bytes; the getters index into them directly, the furthest being PaletteCount(),
    // which reads bytes 56 to 59 of the 76.
    std::uint8_t header_[kImageHeaderSize] = {};
    std::uint64_t headerTag_ = 0;
    bool headerRead_ = false;
    TMyPalette* palette_ = nullptr;
    TImageTile* tiles_ = nullptr;
};

class TImageTile {
  public:
    TImageTile(TImageFile* file, std::uint64_t position);
    ~TImageTile();
    // Not copyable, since a copy would share the raw bitmap_ pointer and the next_ link with the
    // first tile.
    TImageTile(const TImageTile&) = delete;
    TImageTile& operator=(const TImageTile&) = delete;

    bool Loaded() const { return loaded_; }
    // 0, or -1 when the tile cannot be decoded.
    int Decode();
    int ReduceDepth(int bits, TMyPalette* palette);
    int MakeGrey();
    // Both tests are needed: compression_ starts out as kCompressRaw, so a tile without a bitmap
    // would otherwise pass as decoded.
    bool Decoded() const { return bitmap_ && compression_ == kCompressRaw; }
    TMyBitmap* Bitmap() const { return bitmap_; }
    std::uint32_t Charge() const { return charge_; }
    std::uint32_t TransparentColour() const { return transparent_; }
    std::uint8_t OriginalCompression() const { return originalCompression_; }
    std::uint8_t CurrentBits() const { return bits_; }
    std::uint32_t X() const { return x_; }
    std::uint32_t Y() const { return y_; }
    std::uint16_t Width() const { return width_; }
    std::uint16_t Height() const { return height_; }
    double InvPixelX() const { return invX_; }
    double InvPixelY() const { return invY_; }
    bool expand = false;
    TCacheEntry* entry = nullptr;

  private:
    friend class TImageFile;
    bool DecodeJpeg();
    bool DecodeDeflate();
    void Recharge();

    TImageTile* next_ = nullptr;
    TImageFile* file_ = nullptr;
    TMyBitmap* bitmap_ = nullptr;
    std::vector<std::uint8_t> stored_;  // the stored bytes until decoded
    std::uint64_t position_ = 0;
    std::int32_t storedBytes_ = 0;
    std::uint32_t charge_ = 0;
    std::int32_t dataBytes_ = 0;
    std::uint32_t transparent_ = 0;
    std::uint8_t sub_ = 0;
    // The original values are kept apart from the current ones: OriginalCompression() returns the
    // first, while Decoded() and CurrentBits() look at the second.
    std::uint8_t originalCompression_ = 0, compression_ = 0;
    std::uint8_t originalBits_ = 0, bits_ = 0;
    bool loaded_ = false;
    std::uint16_t paletteCount_ = 0;
    TMyPalette* palette_ = nullptr;
    std::uint32_t x_ = 0, y_ = 0;
    std::uint16_t width_ = 0, height_ = 0;
    double invX_ = 0, invY_ = 0;
};

}  // namespace photo
