// Bitmaps, palettes, depth conversion, resampling and colour adjustment.
#include "handlers/photo/ph_bitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_util.h"

namespace photo {

namespace {

// The largest bitmap the handler makes: more is refused as out of memory.
constexpr std::size_t kMaxBitmapBytes = std::size_t{256} << 20;

// Shared by the whole handler. It may be null at any time: Clamp255 then computes the value
// instead.
std::uint8_t* gClamp = nullptr;  // 769 entries, addressed from -256
// Made on the first dither and kept until FreeErrorLimit; the middle entry, 255, stands for error
// 0.
int* gErrorLimit = nullptr;      // 511 entries, addressed from -255

// Spreads a 5-bit level over the full byte range, so 31 becomes 255 where a plain shift by 3 would
// stop at 248.
constexpr std::uint8_t kExpand5[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,
                                       90,  99,  107, 115, 123, 132, 140, 148, 156, 165, 173,
                                       181, 189, 197, 206, 214, 222, 230, 239, 247, 255};

// Packs a colour as 0xRRGGBB, the form used for colours throughout this code. The parts are not
// masked, so each must be 0 to 255 already.
std::uint32_t Rgb(int r, int g, int b) {
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}
int RedOf(std::uint32_t c) {
    return (c >> 16) & 0xFF;
}
int GreenOf(std::uint32_t c) {
    return (c >> 8) & 0xFF;
}
int BlueOf(std::uint32_t c) {
    return c & 0xFF;
}

// Drops the low 3 bits of each channel and leaves bit 15 clear: 0xFF8000 becomes 0x7E00.
std::uint16_t To555(std::uint32_t c) {
    return static_cast<std::uint16_t>((RedOf(c) >> 3) << 10 | (GreenOf(c) >> 3) << 5 | BlueOf(c) >> 3);
}
// Not an exact inverse of To555: 0x7E00 comes back as 0xFF8400, since level 16 expands to 132. Bit
// 15 is ignored.
std::uint32_t From555(std::uint32_t v) {
    return Rgb(kExpand5[(v >> 10) & 31], kExpand5[(v >> 5) & 31], kExpand5[v & 31]);
}

// The one-entry cache of NearestEntry.
const TMyPalette* gNearestPalette = nullptr;
// The generation makes the cached answer stale once the palette's entries change, even though its
// address stays the same.
std::uint32_t gNearestGeneration = 0, gNearestColour = 0;
int gNearestIndex = -1;

// ---- Readers and writers by depth ----
std::uint32_t RawRead(const std::uint8_t* row, int c, int bits) {
    // Returns the stored value as it is: an index up to 8 bits, a 5-5-5 word at 16, a colour
    // above. Neither the column nor the row is checked here.
    switch (bits) {
        case 1:
            // The leftmost pixel sits in the highest bit: column 10 is bit 5 of byte 1.
            return (row[c / 8] >> (7 - c % 8)) & 1;
        case 4:
            // Even columns use the high half of the byte, odd ones the low half.
            return c % 2 == 0 ? row[c / 2] >> 4 : row[c / 2] & 0x0F;
        case 8:
            return row[c];
        case 16:
            // Put together byte by byte, so the result does not depend on the machine's byte
            // order.
            return std::uint32_t{row[c * 2]} | std::uint32_t{row[c * 2 + 1]} << 8;
        case 24:
            // Pixels are stored blue, green, red, hence the reversed offsets.
            return Rgb(row[c * 3 + 2], row[c * 3 + 1], row[c * 3]);
        default:
            return std::uint32_t{row[c * 4]} | std::uint32_t{row[c * 4 + 1]} << 8 |
                   std::uint32_t{row[c * 4 + 2]} << 16 | std::uint32_t{row[c * 4 + 3]} << 24;
    }
}

// The counterpart of RawRead. For 1 and 4 bits it changes just the bits of its own pixel and keeps
// the neighbours sharing the byte.
void RawWrite(std::uint8_t* row, int c, int bits, std::uint32_t v) {
    switch (bits) {
        case 1: {
            const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (c % 8));
            row[c / 8] = v ? row[c / 8] | m : row[c / 8] & ~m;
            break;
        }
        case 4:
            row[c / 2] = c % 2 == 0 ? static_cast<std::uint8_t>((row[c / 2] & 0x0F) | (v & 0x0F) << 4)
                                    : static_cast<std::uint8_t>((row[c / 2] & 0xF0) | (v & 0x0F));
            break;
        case 8:
            row[c] = static_cast<std::uint8_t>(v);
            break;
        case 16:
            row[c * 2] = static_cast<std::uint8_t>(v), row[c * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            break;
        case 24:
            row[c * 3] = static_cast<std::uint8_t>(BlueOf(v)),
                    row[c * 3 + 1] = static_cast<std::uint8_t>(GreenOf(v));
            row[c * 3 + 2] = static_cast<std::uint8_t>(RedOf(v));
            break;
        default:
            for (int i = 0; i < 4; ++i) row[c * 4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
            break;
    }
}

// Gives a pixel of any depth as 0xRRGGBB, so code for mixed depths can compare and convert without
// cases.
std::uint32_t ColourRead(const TMyBitmap& b, const std::uint8_t* row, int c) {
    const std::uint32_t raw = RawRead(row, c, b.Bits());
    if (b.Bits() <= 8) {
        // An index past the end of the palette reads as black instead of reaching outside the
        // entries.
        if (const TMyPalette* p = b.Palette()) return static_cast<int>(raw) < p->Count() ? p->Colour(raw) : 0;
        // Without a palette: the grey ramp of the depth.
        const std::uint32_t g = raw * 255 / ((1u << b.Bits()) - 1);
        // The multiplication copies the level into all three channels: at 4 bits, index 5 gives 5
        // * 255 / 15 = 85, so 0x555555.
        return g * 0x010101;
    }
    if (b.Bits() == 16) return From555(raw);
    // At 32 bits the fourth byte is dropped, so it cannot upset colour comparisons.
    return raw & 0xFFFFFF;
}

// Stores the closest value the depth can hold. Indexed bitmaps search the palette for each pixel,
// where NearestEntry's cache helps on runs of one colour; without a palette index 0 is written.
void ColourWrite(const TMyBitmap& b, std::uint8_t* row, int c, std::uint32_t colour) {
    if (b.Bits() <= 8) {
        const int i = b.Palette() ? NearestEntry(b.Palette(), colour, -1) : 0;
        RawWrite(row, c, b.Bits(), b.Bits() == 1 ? (i != 0) : static_cast<std::uint32_t>(i));
    } else if (b.Bits() == 16) {
        RawWrite(row, c, 16, To555(colour));
    } else {
        RawWrite(row, c, b.Bits(), colour & 0xFFFFFF);
    }
}

}  // namespace

// ---- Shared tables ----

bool InitClampTable() {
    // Reports lack of memory by throwing, not by a false result. Later calls keep the existing
    // table.
    if (gClamp) return true;
    auto* t = new (std::nothrow) std::uint8_t[769];
    if (!t) throw Ex(kExOutOfMemory);
    // The range covers a byte plus an offset of -256 to 257, so common adjustments need no
    // comparison. The value 300 is looked up at t[556] and gives 255.
    for (int i = -256; i <= 512; ++i) t[i + 256] = static_cast<std::uint8_t>(std::clamp(i, 0, 255));
    gClamp = t;
    return true;
}

void FreeClampTable() {
    delete[] gClamp;
    // With the pointer back at null, Clamp255 falls back to computing and InitClampTable can build
    // the table anew.
    gClamp = nullptr;
}

// Returns 0 when the table is ready and -1 without memory; unlike InitClampTable it does not
// throw.
int InitErrorLimit() {
    if (gErrorLimit) return 0;
    auto* t = new (std::nothrow) int[511];
    if (!t) return -1;
    // The error limiter of the two-pass colour quantizer.
    int out = 0, in = 0;
    // Errors up to 15 pass unchanged, in both directions.
    for (; in < 16; ++in, ++out) t[255 + in] = out, t[255 - in] = -out;
    // From 16 to 47 the output rises by one for every two steps: 16 and 17 give 16, 20 gives 18,
    // 47 gives 31.
    for (; in < 48; ++in, out += (in & 1) ? 0 : 1) t[255 + in] = out, t[255 - in] = -out;
    // Larger errors stay at 32, so one badly matched pixel cannot smear a strong streak over its
    // neighbours.
    for (; in <= 255; ++in) t[255 + in] = out, t[255 - in] = -out;
    gErrorLimit = t;
    return 0;
}

void FreeErrorLimit() {
    delete[] gErrorLimit;
    gErrorLimit = nullptr;
}

// Works with or without the table; values outside its range take the computed path, so no argument
// is out of bounds.
std::uint8_t Clamp255(int v) {
    if (gClamp && v >= -256 && v <= 512) return gClamp[v + 256];
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// ---- Palettes ----

TMyPalette::TMyPalette(const std::uint8_t* entries, int count, int order) {
    // The count is brought into 1 to 256 first, so Set cannot refuse it and leave the palette
    // unfilled. The array must hold that many entries of 4 bytes.
    Set(entries, std::clamp(count, 1, 256), order);
}

TMyPalette::~TMyPalette() = default;

// Gives up one reference and clears the caller's pointer, so a second call through the same holder
// does nothing. The palette is deleted with its last reference.
void TMyPalette::Release(TMyPalette** holder) {
    if (!holder || !*holder) return;
    if (--(*holder)->refs_ <= 0) delete *holder;
    *holder = nullptr;
}

// Replaces the entries in place, for every holder of this palette. A count outside 1 to 256
// returns 0 and changes nothing.
int TMyPalette::Set(const std::uint8_t* entries, int count, int order) {
    if (count < 1 || count > 256) return 0;
    count_ = count;
    if (!entries) {
        for (int i = 0; i < count; ++i) {
            // Without entries a grey ramp is made: 16 entries step by 17 from 0 to 255. The test
            // for one entry avoids a division by zero.
            const std::uint8_t g = static_cast<std::uint8_t>(count > 1 ? i * 255 / (count - 1) : 0);
            dib_[i][0] = dib_[i][1] = dib_[i][2] = g, dib_[i][3] = 0;
        }
        Sync(true);
    } else if (order == 1) {
        // Order 1 means red first, as logical_ keeps it; other values mean blue first, as in dib_.
        // Sync then derives the other form.
        std::memcpy(logical_, entries, static_cast<std::size_t>(count) * 4);
        Sync(false);
    } else {
        std::memcpy(dib_, entries, static_cast<std::size_t>(count) * 4);
        Sync(true);
    }
    return 1;
}

// Must follow every change of the entries. It copies the changed form into the other with red and
// blue exchanged, and makes everything derived from the old entries invalid.
void TMyPalette::Sync(bool fromDib) {
    FreeInverse();
    // NearestEntry compares this number, so its cached result for the old entries is no longer
    // used.
    ++generation_;
    for (int i = 0; i < count_; ++i) {
        if (fromDib) {
            dib_[i][3] = 0;
            logical_[i][0] = dib_[i][2], logical_[i][1] = dib_[i][1], logical_[i][2] = dib_[i][0],
            logical_[i][3] = 0;
        } else {
            logical_[i][3] = 0;
            dib_[i][0] = logical_[i][2], dib_[i][1] = logical_[i][1], dib_[i][2] = logical_[i][0],
            dib_[i][3] = 0;
        }
    }
}

void TMyPalette::MakeGray(int greyOffset) {
    for (int i = 0; i < count_; ++i) {
        // The + 1 rounds the mean to the nearest whole: a sum of 62 gives 21, not 20.
        int g = (dib_[i][0] + dib_[i][1] + dib_[i][2] + 1) / 3;
        if (greyOffset) g = Clamp255(g + greyOffset);
        dib_[i][0] = dib_[i][1] = dib_[i][2] = static_cast<std::uint8_t>(g);
    }
    Sync(true);
}

void TMyPalette::Adjust(const ColorAdjust& a) {
    bool applied = false;
    // A grey palette takes only the grey offset and so stays grey; a coloured one takes only the
    // three channel offsets.
    if (IsGrayEntries(dib_, count_)) {
        if (a.grey) {
            for (int i = 0; i < count_; ++i)
                dib_[i][0] = dib_[i][1] = dib_[i][2] = Clamp255(dib_[i][0] + a.grey);
            applied = true;
        }
    } else if (a.blue || a.green || a.red) {
        for (int i = 0; i < count_; ++i) {
            dib_[i][0] = Clamp255(dib_[i][0] + a.blue);
            dib_[i][1] = Clamp255(dib_[i][1] + a.green);
            dib_[i][2] = Clamp255(dib_[i][2] + a.red);
        }
        applied = true;
    }
    // Without a change Sync is skipped, which keeps the inverse table, costly to rebuild.
    if (applied) Sync(true);
}

std::uint8_t* TMyPalette::AllocInverse() {
    // Reuses a table already there. The result is null when memory runs out, and the caller has to
    // test it.
    if (!inverse_) inverse_.reset(new (std::nothrow) std::uint8_t[65536]);
    return inverse_.get();
}

// Finds the nearest entry for each of the 65536 colours with 5 bits of red, 6 of green and 5 of
// blue. That is a full palette search per cell, which is why the result is kept.
void TMyPalette::BuildInverse() {
    std::uint8_t* map = AllocInverse();
    if (!map) throw Ex(kExOutOfMemory);
    for (int i = 0; i < 65536; ++i) {
        // Uses the middle of each cell to spread the rounding evenly: index 0 stands for red 4,
        // green 2, blue 4.
        const int b = (i & 0x1F) * 8 + 4, g = ((i >> 5) & 0x3F) * 4 + 2, r = ((i >> 11) & 0x1F) * 8 + 4;
        map[i] = static_cast<std::uint8_t>(NearestEntry(this, Rgb(r, g, b), -1));
    }
}

// Built on first use and valid until the next Sync, so do not hold the pointer across a palette
// change. Throws when BuildInverse finds no memory.
const std::uint8_t* TMyPalette::Inverse() {
    if (!inverse_) BuildInverse();
    return inverse_.get();
}

void TMyPalette::FreeInverse() {
    inverse_.reset();
}

// Compares the three colour bytes and ignores the fourth. No entries count as not grey.
bool IsGrayEntries(const std::uint8_t (*entries)[4], int count) {
    if (count <= 0) return false;
    for (int i = 0; i < count; ++i)
        if (entries[i][0] != entries[i][1] || entries[i][1] != entries[i][2]) return false;
    return true;
}

// Searches all entries for the smallest squared RGB distance; on a tie the lowest index wins. A
// negative excluded means no entry is left out.
int NearestEntry(const TMyPalette* palette, std::uint32_t colour, int excluded) {
    if (!palette || palette->Count() <= 0) return 0;
    colour &= 0xFFFFFF;
    // Searches with an excluded entry neither read nor fill the cache, since their answer may
    // differ for the same colour.
    if (excluded < 0 && gNearestPalette == palette && gNearestGeneration == palette->Generation() &&
        gNearestColour == colour)
        return gNearestIndex;
    const int r = RedOf(colour), g = GreenOf(colour), b = BlueOf(colour);
    int best = -1;
    long bestDistance = 0;
    for (int i = 0; i < palette->Count(); ++i) {
        if (i == excluded) continue;
        const std::uint32_t e = palette->Colour(i);
        const long dr = RedOf(e) - r, dg = GreenOf(e) - g, db = BlueOf(e) - b;
        const long d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    // Reached when the sole entry was excluded; the result is still a valid index.
    if (best < 0) best = 0;
    if (excluded < 0) {
        gNearestPalette = palette, gNearestGeneration = palette->Generation();
        gNearestColour = colour, gNearestIndex = best;
    }
    return best;
}

int DepthClass(int bits) {
    // 1, 4 and 8 bits give 8, 15 and 16 give 16, and 24 and 32 give 24.
    return bits <= 8 ? 8 : bits < 24 ? 16 : 24;
}

void ConvertLineForHost(std::uint8_t* line, int pixels, int bits) {
    // Exchanges blue and red in place, turning stored pixels into red, green, blue. At 32 bits the
    // fourth byte stays as it is.
    if (bits == 24 || bits == 32) {
        const int step = bits / 8;
        for (int i = 0; i < pixels; ++i) std::swap(line[i * step], line[i * step + 2]);
    } else if (bits == 16) {
        for (int i = 0; i < pixels; ++i) {
            const std::uint16_t v = static_cast<std::uint16_t>(line[i * 2] | line[i * 2 + 1] << 8);
            line[i * 2] = (v & 0x7FFF) ? 1 : 0, line[i * 2 + 1] = 0;
        }
    } else {
        // Indexed lines are refused, so callers must not send lines of 8 bits or fewer through
        // here.
        throw Ex(kExIllegalRequest);
    }
}

// ---- Bitmaps ----

TMyBitmap::~TMyBitmap() {
    Release();
}

// The pixels come from calloc and therefore go back through free. The palette may be shared, so
// only this bitmap's reference is dropped.
void TMyBitmap::Release() {
    std::free(bits8_);
    bits8_ = nullptr;
    TMyPalette::Release(&palette_);
}

// Derives the remaining fields from width, height and depth, and throws without a pixel buffer. It
// has to run again if one of the three changes.
void TMyBitmap::Refresh() {
    if (!bits8_) throw Ex(kExNullPointer);
    if (bits_ != 1 && bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32)
        throw Ex::Text("Invalid BitsPerPixel");
    bytesPerPixel_ = bits_ / 8;
    last_ = height_ - 1;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes and take 16.
    stride_ = (width_ * bits_ + 31) / 32 * 4;
    // Rows are kept bottom-up, as device-independent bitmaps are.
    topDown_ = false;
}

// Every failure ends as a null result: exceptions are caught and reported here, so callers test
// the pointer. The caller owns the bitmap.
TMyBitmap* TMyBitmap::Create(int width, int height, int bits, TMyPalette* palette) {
    std::unique_ptr<TMyBitmap> b(new (std::nothrow) TMyBitmap());
    if (!b) return nullptr;
    try {
        // 15-bit pixels occupy 16 bits, so both are kept as depth 16.
        if (bits == 15) bits = 16;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            throw Ex::Text("Invalid Pixel Format");
        // With at most 262140 pixels a side, width times depth still fits an int, which Refresh
        // relies on.
        if (width < 1 || height < 1 || width > 0xFFFF * 4 || height > 0xFFFF * 4)
            throw Ex(kExInvalidParameter);
        const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
        // 10000 by 10000 at 24 bits needs 300,000,000 bytes, which is over the limit of
        // 268,435,456 and is refused before allocating.
        if (stride * static_cast<std::size_t>(height) > kMaxBitmapBytes) throw Ex(kExOutOfMemory);
        b->width_ = width, b->height_ = height, b->bits_ = bits;
        // calloc clears the pixels, so a new bitmap is index 0 or black throughout.
        b->bits8_ = static_cast<std::uint8_t*>(std::calloc(stride * static_cast<std::size_t>(height), 1));
        if (!b->bits8_) throw Ex(kExOutOfMemory);
        // Above 8 bits the palette is ignored. Otherwise the bitmap takes its own reference, which
        // Release gives back even if a later step throws.
        if (palette && bits <= 8) {
            palette->AddRef();
            b->palette_ = palette;
        }
        b->Refresh();
    } catch (...) {
        char context[128];
        std::snprintf(context, sizeof context, "Creating TBitmap: w=%d, h=%d, b=%d, p=%p", width, height,
                      bits, static_cast<void*>(palette));
        ReportException(context);
        return nullptr;
    }
    return b.release();
}

// A width or height of 0 means the model's. The palette is shared, not copied, and the pixels
// start cleared.
TMyBitmap* TMyBitmap::CreateLike(const TMyBitmap& model, int width, int height) {
    return Create(width ? width : model.width_, height ? height : model.height_, model.bits_, model.palette_);
}

TMyBitmap* TMyBitmap::CreateWithEntries(int width, int height, int bits, const std::uint8_t* entries,
                                        int count, int order) {
    auto* palette = new (std::nothrow) TMyPalette(entries, count, order);
    if (!palette) return nullptr;
    TMyBitmap* b = Create(width, height, bits, palette);
    // Drops the reference held here. If Create took one, the palette lives on with the bitmap; if
    // it failed, the palette is freed now.
    TMyPalette::Release(&palette);
    if (b) b->paletteMadeHere_ = true;
    return b;
}

// Takes a line counted from the top, while Row counts in storage order from the bottom. x and l
// are not checked here.
std::uint32_t TMyBitmap::ColourAt(int x, int l) const {
    return ColourRead(*this, Line(l), x);
}

// Fills with the nearest value the depth can hold. Except at 24 bits whole bytes or words are
// written, so the row padding is filled as well.
void TMyBitmap::FillColor(std::uint32_t colour) {
    colour &= 0xFFFFFF;
    if (bits_ <= 8) {
        const int i = palette_ ? NearestEntry(palette_, colour, -1) : 0;
        std::uint8_t v = static_cast<std::uint8_t>(i);
        // One byte holds several pixels, so the index is repeated in it: 8 times at 1 bit, twice
        // at 4 bits, where index 5 becomes 0x55.
        if (bits_ == 1) v = i ? 0xFF : 0x00;
        if (bits_ == 4) v = static_cast<std::uint8_t>((i & 0x0F) | (i & 0x0F) << 4);
        FillBytes(v);
    } else if (bits_ == 16) {
        const std::uint32_t v = To555(colour);
        // Two 16-bit pixels fill each 32-bit word.
        FillWords(v | v << 16);
    } else if (bits_ == 24) {
        for (int r = 0; r < height_; ++r) {
            std::uint8_t* p = Row(r);
            for (int x = 0; x < width_; ++x, p += 3)
                p[0] = static_cast<std::uint8_t>(BlueOf(colour)),
                p[1] = static_cast<std::uint8_t>(GreenOf(colour)),
                p[2] = static_cast<std::uint8_t>(RedOf(colour));
        }
    } else if (bits_ == 32) {
        FillWords(colour);
    }
}

void TMyBitmap::FillBytes(std::uint8_t value) {
    std::memset(bits8_, value, BufferSize());
}

void TMyBitmap::FillWords(std::uint32_t value) {
    std::uint8_t* p = bits8_;
    for (std::size_t i = 0; i + 4 <= BufferSize(); i += 4) PutLeU32(p + i, value);
}

// Copies without scaling onto the rectangle from (left, top) up to but not including (right,
// bottom), starting at (x, y) of the source. The top byte of transparency is a kind and the lower
// 24 bits a value; 0 copies every pixel.
void TMyBitmap::Blit(int left, int top, int right, int bottom, int x, int y, const TMyBitmap& source,
                     std::uint32_t transparency) {
    // The rectangle is clipped to this bitmap first, so parts outside it cost nothing.
    const int l0 = std::max(top, 0), l1 = std::min(bottom, height_);
    const int c0 = std::max(left, 0), c1 = std::min(right, width_);
    if (l0 >= l1 || c0 >= c1) return;
    const int kind = transparency ? static_cast<int>(transparency >> 24) : 0;
    const std::uint32_t value = transparency & 0xFFFFFF;
    // Below 8 bits the key is ignored and all pixels are copied.
    const bool keyed = transparency != 0 && bits_ >= 8;
    // Path A moves 16-bit words unchanged, path B moves palette indexes, and path C goes through
    // RGB and a nearest colour search when the target is indexed.
    enum { kPathA, kPathB, kPathC } path = kPathC;
    if (bits_ > 8 && source.bits_ > 8) {
        path = bits_ == 16 && source.bits_ == 16 ? kPathA : kPathC;
    } else if (bits_ <= 8 && source.bits_ <= 8 && palette_ && source.palette_ &&
               palette_->Count() >= source.palette_->Count()) {
        // Indexes may be copied only when the source's whole palette matches the start of this
        // one; a single different entry forces path C.
        bool same = true;
        for (int i = 0; i < source.palette_->Count() && same; ++i)
            same = palette_->Colour(i) == source.palette_->Colour(i);
        if (same) path = kPathB;
    }
    for (int l = l0; l < l1; ++l) {
        const int sl = y + (l - top);
        if (sl < 0 || sl >= source.height_) continue;
        const std::uint8_t* srow = source.Line(sl);
        std::uint8_t* drow = Line(l);
        for (int c = c0; c < c1; ++c) {
            const int sc = x + (c - left);
            // Positions outside the source leave the target's pixel as it was.
            if (sc < 0 || sc >= source.width_) continue;
            if (path == kPathB) {
                const std::uint32_t index = RawRead(srow, sc, source.bits_);
                if (keyed) {
                    // Kind 2 names an index here, other kinds a colour. Both are tested on the
                    // source's index, which means the same in both palettes.
                    if (kind == 2 ? index == value : palette_->Colour(static_cast<int>(index)) == value)
                        continue;
                }
                RawWrite(drow, c, bits_, index);
            } else {
                const std::uint32_t v = path == kPathA ? RawRead(srow, sc, 16) : ColourRead(source, srow, sc);
                if (keyed) {
                    if (kind == 1) {
                        // On path A v is the raw 16-bit word, so the key must be in that form too;
                        // on path C it is 0xRRGGBB.
                        if (v == value) continue;
                    } else if (bits_ == 8 && palette_ &&
                               v == palette_->Colour(static_cast<int>(value & 0xFF))) {
                        continue;
                    }
                }
                if (path == kPathA)
                    RawWrite(drow, c, 16, v);
                else
                    ColourWrite(*this, drow, c, v);
            }
        }
    }
}

void TMyBitmap::CopyFrom(const TMyBitmap& source, std::uint32_t transparency) {
    // The sizes must agree or this throws; the depths may differ, as Blit converts.
    if (source.width_ != width_ || source.height_ != height_) throw Ex(kExIllegalRequest);
    Blit(0, 0, width_, height_, 0, 0, source, transparency);
}

// Makes a new bitmap that the caller owns and leaves this one as it is. Deep pixels are dithered
// to 8 bits and diffused to 16; other pairs go through a plain copy. A transparent of -1 means no
// colour needs to be kept apart.
TMyBitmap* TMyBitmap::ConvertDepth(int bits, TMyPalette* palette, std::int64_t transparent) {
    TMyBitmap* out = nullptr;
    if (bits == 16 && bits_ > 16) {
        out = To16();
    } else if (bits == 8 && bits_ > 8) {
        out = DitherTo8(palette);
    } else {
        if (bits <= 8 && !palette) throw Ex(kExIllegalRequest);
        out = Create(width_, height_, bits, palette);
        if (out) out->CopyFrom(*this, 0);
    }
    // The pass below compares with exact 24-bit source colours, so it runs for 24-bit sources
    // only. A null result of the conversion also leaves here.
    if (!out || transparent == -1 || bits_ != 24 || out->bits_ < 8 || out->bits_ == 32) return out;
    if (out->bits_ == 8 && !out->palette_) return out;
    const std::uint32_t key = static_cast<std::uint32_t>(transparent) & 0xFFFFFF;
    std::uint32_t tv = 0;
    // tv is the key as the new depth stores it.
    if (out->bits_ == 8) tv = static_cast<std::uint32_t>(NearestEntry(out->palette_, key, -1));
    if (out->bits_ == 16) tv = To555(key);
    if (out->bits_ == 24) tv = key;
    // Reduced depth and dithering can blur the key or turn other colours into it. This pass writes
    // tv where the source had the key and moves every other pixel off tv.
    for (int r = 0; r < out->height_; ++r) {
        const int sr = static_cast<int>((static_cast<std::int64_t>(r) * height_ * 1024 / out->height_) >> 10);
        const std::uint8_t* srow = Row(sr);
        std::uint8_t* drow = out->Row(r);
        for (int c = 0; c < out->width_; ++c) {
            const int sc =
                static_cast<int>((static_cast<std::int64_t>(c) * width_ * 1024 / out->width_) >> 10);
            if ((RawRead(srow, sc, 24) & 0xFFFFFF) == key) {
                RawWrite(drow, c, out->bits_, tv);
                continue;
            }
            const std::uint32_t v = RawRead(drow, c, out->bits_);
            if (v != tv) continue;
            if (out->bits_ == 8)
                RawWrite(drow, c, 8,
                         static_cast<std::uint32_t>(NearestEntry(out->palette_, key, static_cast<int>(tv))));
            else if (out->bits_ == 16)
                RawWrite(drow, c, 16, tv ? tv - 1 : 1);
            else
                RawWrite(drow, c, 24, BlueOf(v) ? v - 1 : (v & 0xFFFF00) | 1);
        }
    }
    return out;
}

// Rounds each channel to 5 bits and passes half the error to the next pixel, which breaks up the
// bands that plain cutting would show. Returns null unless the source has 24 or 32 bits.
TMyBitmap* TMyBitmap::To16() const {
    if (bits_ != 24 && bits_ != 32) return nullptr;
    TMyBitmap* out = Create(width_, height_, 16, nullptr);
    if (!out) return nullptr;
    // Not reset between rows, so the error of a row's last pixel goes to the first pixel of the
    // next.
    int carry[3] = {0, 0, 0};
    for (int r = 0; r < height_; ++r) {
        const std::uint8_t* srow = Row(r);
        std::uint8_t* drow = out->Row(r);
        for (int c = 0; c < width_; ++c) {
            const std::uint32_t v = RawRead(srow, c, bits_);
            const int ch[3] = {RedOf(v), GreenOf(v), BlueOf(v)};
            int field[3];
            for (int k = 0; k < 3; ++k) {
                // A flat 100 gives q = 103, level 12 and carry (100 - 96) >> 1 = 2; then q = 105,
                // level 13 and carry -2. The levels alternate around the true value.
                const int q = Clamp255(ch[k] + carry[k] + 3);
                field[k] = q >> 3;
                carry[k] = (ch[k] - (q & 0xF8)) >> 1;
            }
            RawWrite(drow, c, 16, static_cast<std::uint32_t>(field[0] << 10 | field[1] << 5 | field[2]));
        }
    }
    return out;
}

// Floyd-Steinberg dithering onto the given palette, with limited errors and alternating direction.
// Throws without a palette or below 16 bits, and returns null when memory for a table or the
// bitmap is missing.
TMyBitmap* TMyBitmap::DitherTo8(TMyPalette* palette) const {
    if (!palette || bits_ < 16) throw Ex(kExIllegalRequest);
    if (InitErrorLimit() != 0) return nullptr;
    const std::uint8_t* inverse = nullptr;
    try {
        inverse = palette->Inverse();
    } catch (const Ex&) {
        return nullptr;
    }
    TMyBitmap* out = Create(width_, height_, 8, palette);
    if (!out) return nullptr;
    // One line of errors per channel, with a spare entry at each end so that the first and last
    // pixel can spill over without a test.
    std::vector<int> errors(static_cast<std::size_t>(width_ + 2) * 3, 0);
    // Shifted to the middle so that errors from -255 to 255 index it directly.
    const int* limit = gErrorLimit + 255;
    // Storage is bottom-up, so counting down works from the top line of the picture.
    for (int r = last_; r >= 0; --r) {
        const std::uint8_t* srow = Row(r);
        std::uint8_t* drow = out->Row(r);
        const bool odd = r & 1;
        const int dir = odd ? -1 : 1;
        // Starts on the spare entry before the first pixel: entry 0 going right, entry width_ + 1
        // going left. The pixel's own error is then one step ahead, at dir * 3.
        int* errorptr = errors.data() + (odd ? (width_ + 1) * 3 : 0);
        int cur[3] = {0, 0, 0}, belowerr[3] = {0, 0, 0}, bpreverr[3] = {0, 0, 0};
        for (int i = 0; i < width_; ++i) {
            const int c = odd ? width_ - 1 - i : i;
            std::uint32_t v = RawRead(srow, c, bits_);
            int ch[3];
            if (bits_ == 16) {
                ch[0] = ((v >> 10) & 0x1F) * 8 + 3, ch[1] = ((v >> 5) & 0x1F) * 8 + 3,
                ch[2] = (v & 0x1F) * 8 + 3;
            } else {
                v &= 0xFFFFFF;
                ch[0] = RedOf(v), ch[1] = GreenOf(v), ch[2] = BlueOf(v);
            }
            for (int k = 0; k < 3; ++k) {
                // Errors are held in sixteenths; adding 8 before the shift rounds. The clamp keeps
                // the index inside the limiter's 511 entries.
                const int ahead = std::clamp((cur[k] + errorptr[dir * 3 + k] + 8) >> 4, -255, 255);
                cur[k] = Clamp255(limit[ahead] + ch[k]);
            }
            // The bit layout must match BuildInverse: blue lowest, green in the middle, red
            // highest.
            const int index = inverse[(cur[2] >> 3) | (cur[1] >> 2) << 5 | (cur[0] >> 3) << 11];
            drow[c] = static_cast<std::uint8_t>(index);
            const std::uint32_t pc = palette->Colour(index);
            const int pch[3] = {RedOf(pc), GreenOf(pc), BlueOf(pc)};
            for (int k = 0; k < 3; ++k) {
                // The error goes 7/16 to the next pixel and 3/16, 5/16 and 1/16 to the line below.
                // With e = 16, delta is 32 and e runs through 48, 80 and 112.
                int e = cur[k] - pch[k];
                const int next = e, delta = e * 2;
                e += delta;  // error x 3
                // Writes behind the current pixel, where the old value has already been used, so
                // one array serves both the line above and the line below.
                errorptr[k] = bpreverr[k] + e;
                e += delta;  // error x 5
                bpreverr[k] = belowerr[k] + e;
                belowerr[k] = next;
                e += delta;  // error x 7
                cur[k] = e;
            }
            errorptr += dir * 3;
        }
        // Stores the sum still pending for the last pixel, which the loop would write only one
        // step later.
        for (int k = 0; k < 3; ++k) errorptr[k] = bpreverr[k];
    }
    return out;
}

// The new palette is a ramp of 256 greys, so the index written is the grey level itself. Grey is
// the plain rounded mean of the three channels, as in MakeGray.
TMyBitmap* TMyBitmap::ToGray8() const {
    TMyBitmap* out = CreateWithEntries(width_, height_, 8, nullptr, 256, 0);
    if (!out) return nullptr;
    for (int r = 0; r < height_; ++r) {
        const std::uint8_t* srow = Row(r);
        std::uint8_t* drow = out->Row(r);
        for (int c = 0; c < width_; ++c) {
            const std::uint32_t v = ColourRead(*this, srow, c);
            drow[c] = static_cast<std::uint8_t>((RedOf(v) + GreenOf(v) + BlueOf(v) + 1) / 3);
        }
    }
    return out;
}

namespace {

// One pass of box averaging along lines: `lines` lines of `from` samples of
// `channels` values each, `fromStep` and `toStep` values apart.
void BoxPass(const std::vector<float>& in, std::vector<float>* out, int lines, int from, int to, int channels,
             bool across, int fromWidth, int toWidth, std::int64_t transparent, const float* key) {
    // f is how many input samples one output sample covers, g its inverse: from 5 to 2 gives 2.5
    // and 0.4.
    const double f = static_cast<double>(from) / to, g = static_cast<double>(to) / from;
    out->assign(static_cast<std::size_t>(lines) * to * channels * (across ? 1 : 1), 0.0f);
    // Across, a line is a row and i moves along it; otherwise a line is a column and i counts rows
    // of the given width.
    auto at = [&](int line, int i, int width) {
        return (across ? line * width + i : i * width + line) * channels;
    };
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < to; ++i) {
            // The last box ends exactly at from, so rounding in i * f cannot lose the final
            // sample.
            const double start = i * f, end = i + 1 == to ? from : (i + 1) * f;
            double sum[4] = {0, 0, 0, 0}, share = 0;
            for (int k = static_cast<int>(start); k < from && k < end; ++k) {
                // Counts partly covered samples by their share: from 5 to 2, the first box takes
                // samples 0 and 1 whole and half of sample 2.
                const double overlap = std::min<double>(k + 1, end) - std::max<double>(k, start);
                if (overlap <= 0) continue;
                const float* v = in.data() + at(line, k, across ? fromWidth : toWidth);
                // A sample is transparent when all its channels equal the key. It adds to share
                // but not to the sum, so the key colour does not bleed into the edges.
                bool clear = transparent != -1;
                for (int ch = 0; ch < channels && clear; ++ch) clear = v[ch] == key[ch];
                if (clear) {
                    share += overlap;
                    continue;
                }
                for (int ch = 0; ch < channels; ++ch) sum[ch] += overlap * v[ch];
            }
            float* o = out->data() + at(line, i, toWidth);
            // Mostly transparent boxes become the key. Past this test share is at most half of f,
            // so the divisor below is at least 0.5.
            if (transparent != -1 && share > f / 2) {
                for (int ch = 0; ch < channels; ++ch) o[ch] = key[ch];
                continue;
            }
            // Averages over the opaque part alone: with f 2.5 and share 1 the factor is 0.4 / 0.6,
            // which is 1 / 1.5.
            const double scale = transparent != -1 ? g / (1 - share / f) : g;
            bool same = transparent != -1;
            for (int ch = 0; ch < channels; ++ch) {
                // Rounded to whole values even between the passes, so the second pass can compare
                // with the key exactly.
                o[ch] = static_cast<float>(std::clamp(static_cast<int>(sum[ch] * scale + 0.5), 0, 255));
                same = same && o[ch] == key[ch];
            }
            // Never the transparent colour by chance: blue (or grey) moves one step.
            if (same) o[channels - 1] = o[channels - 1] < 129 ? o[channels - 1] + 1 : o[channels - 1] - 1;
        }
    }
}

}  // namespace

// Scales by box averaging in two passes, widths first and then heights. Takes 24-bit pictures or
// 8-bit ones with a grey ramp, since averaging indexes of another palette would give unrelated
// colours; others return null.
TMyBitmap* TMyBitmap::Resample(int width, int height, std::int64_t transparent) const {
    const bool grey8 = bits_ == 8 && IsGrayRamp();
    if (!(bits_ == 24 || grey8) || width < 1 || height < 1) return nullptr;
    const int channels = grey8 ? 1 : 3;
    // Values line by line from the top, red first (blue or grey last).
    std::vector<float> in(static_cast<std::size_t>(width_) * height_ * channels);
    for (int l = 0; l < height_; ++l)
        for (int c = 0; c < width_; ++c) {
            float* v = in.data() + (static_cast<std::size_t>(l) * width_ + c) * channels;
            if (grey8) {
                v[0] = Line(l)[c];
            } else {
                const std::uint8_t* p = Line(l) + c * 3;
                v[0] = p[2], v[1] = p[1], v[2] = p[0];
            }
        }
    float key[3] = {0, 0, 0};
    if (transparent != -1) {
        const std::uint32_t t = static_cast<std::uint32_t>(transparent) & 0xFFFFFF;
        // For grey pictures the key is the low byte of the transparent value; otherwise it is
        // split in the order of the samples.
        if (grey8)
            key[0] = static_cast<float>(t & 0xFF);
        else
            key[0] = static_cast<float>(RedOf(t)), key[1] = static_cast<float>(GreenOf(t)),
            key[2] = static_cast<float>(BlueOf(t));
    }
    std::vector<float> across, down;
    BoxPass(in, &across, height_, width_, width, channels, true, width_, width, transparent, key);
    // Works on the first pass's result, so its lines are the columns of the new width.
    BoxPass(across, &down, width, height_, height, channels, false, width, width, transparent, key);
    // The copy shares the palette, so a grey picture keeps the ramp its values refer to.
    TMyBitmap* out = CreateLike(*this, width, height);
    if (!out) return nullptr;
    for (int l = 0; l < height; ++l)
        for (int c = 0; c < width; ++c) {
            const float* v = down.data() + (static_cast<std::size_t>(l) * width + c) * channels;
            if (grey8) {
                out->Line(l)[c] = static_cast<std::uint8_t>(v[0]);
            } else {
                std::uint8_t* p = out->Line(l) + c * 3;
                p[2] = static_cast<std::uint8_t>(v[0]), p[1] = static_cast<std::uint8_t>(v[1]),
                p[0] = static_cast<std::uint8_t>(v[2]);
            }
        }
    return out;
}

// Adds the offsets to each pixel in place and clamps at 0 and 255. Other depths return false
// unchanged; palette bitmaps are adjusted through TMyPalette::Adjust.
bool TMyBitmap::AdjustColors(const ColorAdjust& a) {
    if (bits_ != 24) return false;
    // Made before the loop for fast lookups; this call throws when there is no memory, before a
    // pixel has changed.
    InitClampTable();
    for (int r = 0; r < height_; ++r) {
        std::uint8_t* p = Row(r);
        for (int c = 0; c < width_; ++c, p += 3) {
            p[0] = Clamp255(p[0] + a.blue);
            p[1] = Clamp255(p[1] + a.green);
            p[2] = Clamp255(p[2] + a.red);
        }
    }
    return true;
}

bool TMyBitmap::IsGrayRamp() const {
    if (!palette_) return false;
    const int n = palette_->Count();
    if (n != 2 && n != 16 && n != 256) return false;
    // 2, 16 and 256 entries give steps of 255, 17 and 1, which all divide 255 exactly, so the ramp
    // must run from black to pure white.
    const int s = 255 / (n - 1);
    for (int k = 0; k < n; ++k)
        if (palette_->Colour(k) != static_cast<std::uint32_t>(k * s) * 0x010101u) return false;
    return true;
}

// Turns the palette grey and leaves the indexes alone. A shared palette changes for every bitmap
// that holds it.
int TMyBitmap::GrayPalette() {
    if (!palette_) return -1;
    auto* e = palette_->Dib();
    for (int i = 0; i < palette_->Count(); ++i)
        e[i][0] = e[i][1] = e[i][2] = static_cast<std::uint8_t>((e[i][0] + e[i][1] + e[i][2] + 1) / 3);
    // The entries were written directly, so Sync must bring the other form, the generation and the
    // inverse table in line.
    palette_->Sync(true);
    return 0;
}

}  // namespace photo
