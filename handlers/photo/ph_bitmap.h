#pragma once
// The handler's imaging: device-independent bitmaps of 1 to 32 bits a pixel
// (rows numbered from the bottom, as Windows keeps them), reference-counted
// palettes with their inverse colour maps, copies between depths, error
// diffusion, area resampling, colour adjustment and the line handed to the
// raster engine. Colours are 0x00RRGGBB, which is blue, green, red in the
// memory of a 24-bit pixel.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace photo {

struct ColorAdjust {
    std::int8_t blue, green, red, grey;
};

// Transparency values of a copy: high byte 1 a colour, 2 a palette index.
inline constexpr std::uint32_t kTransColour = 0x01000000, kTransIndex = 0x02000000;

class TMyPalette {
  public:
    // Entries in order 1 (red, green, blue, flags) or otherwise (blue, green,
    // red, 0); none: the grey ramp of the count.
    TMyPalette(const std::uint8_t* entries, int count, int order);
    ~TMyPalette();
    void AddRef() { ++refs_; }
    // Counts down, deleting at 0; clears the holder's pointer.
    static void Release(TMyPalette** holder);
    int Set(const std::uint8_t* entries, int count, int order);
    void MakeGray(int greyOffset);
    void Adjust(const ColorAdjust& adjust);
    const std::uint8_t* Inverse();
    std::uint8_t* AllocInverse();
    void BuildInverse();
    void FreeInverse();
    void Sync(bool fromDib);
    int Count() const { return count_; }
    // Entry i as 0x00RRGGBB.
    std::uint32_t Colour(int i) const {
        return std::uint32_t{dib_[i][2]} << 16 | std::uint32_t{dib_[i][1]} << 8 | dib_[i][0];
    }
    const std::uint8_t (*Dib() const)[4] { return dib_; }
    std::uint8_t (*Dib())[4] { return dib_; }
    std::uint32_t Generation() const { return generation_; }
    bool HasInverse() const { return inverse_ != nullptr; }

  private:
    std::unique_ptr<std::uint8_t[]> inverse_;
    std::uint8_t dib_[256][4] = {};      // blue, green, red, 0
    std::uint8_t logical_[256][4] = {};  // red, green, blue, flags
    int count_ = 0;
    int refs_ = 1;
    std::uint32_t generation_ = 0;
};

bool IsGrayEntries(const std::uint8_t (*entries)[4], int count);
int NearestEntry(const TMyPalette* palette, std::uint32_t colour, int excluded);
int DepthClass(int bits);
// One line in place for the engine: 24 and 32 bits blue, green, red become
// red, green, blue; 16 bits become 1 where any colour bit is set.
void ConvertLineForHost(std::uint8_t* line, int pixels, int bits);

// The module's shared tables.
bool InitClampTable();
void FreeClampTable();
int InitErrorLimit();
void FreeErrorLimit();
// Clamp of -256..512 to 0..255 (the table once built, else arithmetic).
std::uint8_t Clamp255(int v);

class TMyBitmap {
  public:
    ~TMyBitmap();
    static TMyBitmap* Create(int width, int height, int bits, TMyPalette* palette);
    static TMyBitmap* CreateLike(const TMyBitmap& model, int width, int height);
    static TMyBitmap* CreateWithEntries(int width, int height, int bits, const std::uint8_t* entries,
                                        int count, int order);
    void Release();
    void Refresh();
    void FillColor(std::uint32_t colour);
    void FillBytes(std::uint8_t value);
    void FillWords(std::uint32_t value);
    int RowBytes() const { return (width_ * bits_ + 7) / 8; }
    // Destination image lines top..bottom-1, columns left..right-1, from
    // source image line y, column x on.
    void Blit(int left, int top, int right, int bottom, int x, int y, const TMyBitmap& source,
              std::uint32_t transparency);
    void CopyFrom(const TMyBitmap& source, std::uint32_t transparency);
    TMyBitmap* ConvertDepth(int bits, TMyPalette* palette, std::int64_t transparent);
    TMyBitmap* To16() const;
    TMyBitmap* DitherTo8(TMyPalette* palette) const;
    TMyBitmap* ToGray8() const;
    TMyBitmap* Resample(int width, int height, std::int64_t transparent) const;
    bool AdjustColors(const ColorAdjust& adjust);
    bool IsGrayRamp() const;
    int GrayPalette();

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Bits() const { return bits_; }
    int Stride() const { return stride_; }
    TMyPalette* Palette() const { return palette_; }
    // Row r counts from the bottom (image line height - 1 - r).
    std::uint8_t* Row(int r) const {
        return bits8_ + static_cast<std::ptrdiff_t>(topDown_ ? last_ - r : r) * stride_;
    }
    // Image line l counts from the top.
    std::uint8_t* Line(int l) const { return Row(last_ - l); }
    std::uint8_t* Buffer() const { return bits8_; }
    std::size_t BufferSize() const { return static_cast<std::size_t>(stride_) * height_; }
    // The colour of a pixel (image line l from the top).
    std::uint32_t ColourAt(int x, int l) const;
    // Whether the bitmap is drawn with white left out, as the tiles of a
    // transparent image are.
    bool transparent = false;

  private:
    TMyBitmap() = default;
    int width_ = 0, height_ = 0, bits_ = 0, bytesPerPixel_ = 0, last_ = 0, stride_ = 0;
    bool topDown_ = false;
    bool paletteMadeHere_ = false;
    TMyPalette* palette_ = nullptr;
    std::uint8_t* bits8_ = nullptr;
};

}  // namespace photo
