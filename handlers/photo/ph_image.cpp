// Image files and tiles: the image header and palette, the tiles' stored
// bytes, and their decoding through libjpeg and zlib.
#include "handlers/photo/ph_image.h"

#include <jerror.h>
#include <jpeglib.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "handlers/photo/ph_cache.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_module.h"

namespace photo {

namespace {

constexpr std::uint32_t kImageErr = 0x30B0000, kTileErr = 0x3490000;

// Bytes of an uncompressed tile, each line padded to a multiple of 4 bytes. A line of 5 pixels at
// 24 bits has 120 bits, which makes (120 + 31) / 32 = 4 words or 16 bytes. The result is 64 bits
// wide because 65535 lines of 65535 pixels exceed 32 bits.
std::int64_t RawTileBytes(int width, int height, int bits) {
    return (static_cast<std::int64_t>(width) * bits + 31) / 32 * 4 * height;
}

// ---- libjpeg: the memory source and the error exit ----

constexpr std::size_t kJpegPiece = 32768;

// A libjpeg source that reads straight from a block in memory without copying it, so the block
// must outlive the decoding. The pub member must stay first, since the callbacks cast the
// library's pointer back to this type. The consumed count covers bytes handed to the library, not
// bytes it has decoded.
struct TileSource {
    jpeg_source_mgr pub;
    const std::uint8_t* block;
    std::size_t count;
    std::size_t consumed;
    bool locked;
};

void TileInitSource(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<TileSource*>(cinfo->src);
    src->consumed = 0;
}

// Hands over the next piece of at most 32768 bytes: a block of 70000 goes out as 32768, 32768 and
// 4464. Asking for more after that is an error, so a stream that is cut short fails the tile.
// ERREXIT does not return, as it ends in TileJpegExit.
boolean TileFillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<TileSource*>(cinfo->src);
    if (!src->locked) src->locked = true;
    if (src->consumed >= src->count) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    const std::size_t n = std::min(kJpegPiece, src->count - src->consumed);
    src->pub.next_input_byte = src->block + src->consumed;
    src->pub.bytes_in_buffer = n;
    src->consumed += n;
    return TRUE;
}

void TileSkipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<TileSource*>(cinfo->src);
    if (count <= 0) return;
    // A skip may reach past the current piece. With 10000 bytes left and 40000 to skip, 30000
    // remain after the refill and the new piece is entered at that offset. Skipping beyond the
    // block's end raises the error in TileFillInput.
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        TileFillInput(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TileTermSource(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<TileSource*>(cinfo->src);
    src->locked = false;
}

// The jump buffer travels behind the library's error manager, which must stay the first member for
// the cast in TileJpegExit.
struct TileJpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void TileJpegMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    HostMessageBox(text, "JPEG Error", 0);
}

// libjpeg requires that its error exit does not return. The message is shown first, then control
// goes back to the setjmp in RunJpeg, which destroys the decompressor.
[[noreturn]] void TileJpegExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<TileJpegError*>(cinfo->err)->jump, 1);
}

// Decodes the stream into the bitmap's lines from the top; false on any
// library error (the decompressor is destroyed then). Only plain data lives
// here, as the error exit jumps over it.
bool RunJpeg(const std::uint8_t* data, std::size_t count, TMyBitmap* bitmap, int width, int height,
             const TMyPalette* expandThrough) {
    jpeg_decompress_struct cinfo;
    TileJpegError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.output_message = &TileJpegMessage;
    err.pub.error_exit = &TileJpegExit;
    // Set before the first library call, since an error in any of them jumps here.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Memory from the permanent pool belongs to the decompressor, so jpeg_destroy_decompress frees
    // the source on each way out.
    auto* src = static_cast<TileSource*>((*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                                   JPOOL_PERMANENT, sizeof(TileSource)));
    src->pub.init_source = &TileInitSource;
    src->pub.fill_input_buffer = &TileFillInput;
    src->pub.skip_input_data = &TileSkipInput;
    src->pub.resync_to_restart = &jpeg_resync_to_restart;
    src->pub.term_source = &TileTermSource;
    // An empty buffer makes the library call TileFillInput for its first byte.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->block = data, src->count = count, src->consumed = 0, src->locked = false;
    cinfo.src = &src->pub;
    jpeg_read_header(&cinfo, TRUE);
    // With a palette to expand through, the grey samples are palette indexes, so the stream must
    // have one component although the bitmap has 24 bits.
    const bool wantsGrey = bitmap->Bits() == 8 || expandThrough;
    // The stream must be the tile the header says.
    if (static_cast<int>(cinfo.image_width) != width || static_cast<int>(cinfo.image_height) != height ||
        (wantsGrey ? cinfo.num_components != 1 : cinfo.num_components != 3)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.out_color_space = wantsGrey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int l = static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = bitmap->Line(l);
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (expandThrough) {
            // From the last pixel backwards: index i becomes its entry's blue, green, red.
            const auto* dib = expandThrough->Dib();
            // The indexes sit in the first width bytes of the same line that receives the colours.
            // Going forwards, pixel 0 would overwrite the indexes of pixels 1 and 2 before they
            // were read; pixel i writes at 3 * i and above, which leaves the lower indexes intact.
            // An index beyond the palette takes entry 0.
            for (int i = width - 1; i >= 0; --i) {
                const std::uint8_t index = row[i];
                const int n = index < expandThrough->Count() ? index : 0;
                row[i * 3] = dib[n][0], row[i * 3 + 1] = dib[n][1], row[i * 3 + 2] = dib[n][2];
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

// A header that is refused closes the file again; ReadHeader has reported the reason by then.
TImageFile::TImageFile(const char* path, int flags, TMap* map, const FileId* expected)
    : TTagFile(path, flags | kTagReadOnly, map, expected, kTagKindImage, 6) {
    if (IsOpen() && !ReadHeader()) Close();
}

// Tiles may outlive their file. Clearing their back pointer keeps their destructors from walking
// the list of a file that is gone; the palette stays with them through their own references.
TImageFile::~TImageFile() {
    for (TImageTile* t = tiles_; t; t = t->next_) t->file_ = nullptr;
    TMyPalette::Release(&palette_);
}

// Reads the header tag and brings older versions up to version 6 in memory, one step after
// another, so that a version 1 header runs through each later step. The checksum is tested before
// the steps from version 2 on, because they change the header without renewing it.
bool TImageFile::ReadHeader() {
    if (KindVersion() >= 7) {
        ReportErrorCode(kImageErr | 0x41);
        return false;
    }
    const int type = NextTag();
    if (type == -2) {
        ReportErrorCode(kImageErr | 0x4C);
        return false;
    }
    if (type < 0) {
        ReportErrorCode(kImageErr | 0x01);
        return false;
    }
    if (type != 0) {
        ReportErrorCode(kImageErr | 0x39);
        return false;
    }
    headerTag_ = TagPosition();
    if (TagLength() < kImageHeaderSize || Read(header_, kImageHeaderSize) != 0) {
        ReportErrorCode(kImageErr | 0x01);
        return false;
    }
    int version = KindVersion();
    if (version == 1) {
        // The old bytes are taken out first because the new checksum overwrites the first four
        // bytes of the header. It is computed over the rearranged fields so that the common test
        // below accepts them.
        const std::uint8_t old0 = header_[0], old1 = header_[1], old3 = header_[3];
        header_[5] = old0 == 0 ? 1 : 0;
        header_[4] = old1;
        header_[7] = old3;
        PutLeU32(header_, PlainCrc(header_ + 4, kImageHeaderSize - 4));
        version = 2;
    }
    if (PlainCrc(header_ + 4, kImageHeaderSize - 4) != LeU32(header_)) {
        ReportErrorCode(kImageErr | 0x39);
        return false;
    }
    if (version == 2) {
        const std::uint32_t seconds = static_cast<std::uint32_t>(std::time(nullptr));
        PutLeU32(header_ + 48, (seconds >> 1) ^ (TickCount() << 6) ^ 0xB28CDA0D);
        PutLeU32(header_ + 44, 0);
        version = 3;
    }
    if (version == 3) {
        PutLeU32(header_ + 44, 0);
        version = 4;
    }
    if (version == 4) {
        if (Compression() > 1) {
            ReportErrorCode(kImageErr | 0x3E);
            return false;
        }
        // The palette's entry count follows from the depth: 16 at 4 bits, 256 at 8 bits, 0 above
        // that.
        PutLeU32(header_ + 56, Bits() <= 8 ? 1u << Bits() : 0);
        version = 5;
    }
    if (version == 5) {
        // Headers raised from version 4 pass here too, so compression 1, which the step before
        // lets through, is turned away at this point.
        if (Compression() == 1) {
            ReportErrorCode(kImageErr | 0x3E);
            return false;
        }
        PutLeU32(header_ + 44, 0);
        PutLeU32(header_ + 60, 0xFFFFFFFF), PutLeU32(header_ + 64, 0xFFFFFFFF);
        PutLeU32(header_ + 68, 0), PutLeU32(header_ + 72, 0);
        header_[6] = 2;
        version = 6;
    }
    // Left as all ones, the value would be taken by TransparentColour for the colour 0xFFFFFF.
    if (LeU32(header_ + 44) == 0xFFFFFFFF) PutLeU32(header_ + 44, 0);
    // What the tiles are drawn with must make sense before any is read.
    const int bits = Bits();
    const std::uint32_t entries = PaletteCount();
    // The comparisons are written as !(x > 0) so that a NaN fails as well. A 4-bit image may have
    // at most 16 entries, and the limit of 256 also bounds the table read below.
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) || entries > 256 ||
        (bits <= 8 && entries > (1u << bits)) || !(PixelX() > 0) || !(PixelY() > 0) ||
        !std::isfinite(PixelX()) || !std::isfinite(PixelY())) {
        ReportErrorCode(kImageErr | 0x54);
        return false;
    }
    if (entries) {
        std::vector<std::uint8_t> table;
        try {
            table.resize(entries * 4);
        } catch (const std::bad_alloc&) {
            ReportErrorCode(kImageErr | 0x28);
            return false;
        }
        // The table follows the header in the same tag, so this read goes on where the header's
        // ended. The tag must hold both: 256 entries need 1024 bytes after the header.
        if (TagLength() < kImageHeaderSize + entries * 4 || Read(table.data(), entries * 4) != 0) {
            ReportErrorCode(kImageErr | 0x01);
            return false;
        }
        palette_ = new (std::nothrow) TMyPalette(table.data(), static_cast<int>(entries), 0);
        if (!palette_) {
            ReportErrorCode(kImageErr | 0x28);
            return false;
        }
    }
    headerRead_ = true;
    return true;
}

// A top byte of 2 marks a palette index in the lowest byte: 0x02000005 gives the colour of entry
// 5. Other values are the colour itself in the low 24 bits. An index without a matching palette
// entry throws, so callers must catch.
std::uint32_t TImageFile::TransparentColour() const {
    const std::uint32_t v = LeU32(header_ + 44);
    if ((v >> 24) == 2) {
        const int index = static_cast<int>(v & 0xFF);
        if (!palette_ || index >= palette_->Count()) throw Ex(kExIllegalRequest);
        return palette_->Colour(index);
    }
    return v & 0xFFFFFF;
}

// Returns the tag's type, or a negative value on failure. For a tile (type 1) the place and size
// go into the file's own fields, which the next call overwrites, and the read position is left at
// the first stored byte behind the tile's header.
int TImageFile::SeekTile(std::uint64_t position) {
    const int type = SeekTag(position);
    if (type >= 2 && type <= 253) {
        ReportErrorCode(0x3080078);
        return type;
    }
    if (type == 1) {
        std::uint8_t h[kTileHeaderSize];
        if (TagLength() < kTileHeaderSize || Read(h, kTileHeaderSize) != 0) {
            ReportErrorCode(0x3080001);
            return -1;
        }
        tileX = LeU32(h), tileY = LeU32(h + 4), tileWidth = LeU16(h + 8), tileHeight = LeU16(h + 10);
    }
    return type;
}

// Loads the tile's stored bytes but decodes nothing; compressed data waits for Decode. Each
// failure returns early, after which loaded_ has not been set, so a caller must check the tile
// before using it.
TImageTile::TImageTile(TImageFile* file, std::uint64_t position) : file_(file) {
    if (!file || !file->Ready()) return;
    bits_ = originalBits_ = file->Bits();
    compression_ = originalCompression_ = file->Compression();
    paletteCount_ = static_cast<std::uint16_t>(file->PaletteCount());
    try {
        transparent_ = file->TransparentColour();
    } catch (...) {
        ReportException(file->Path());
        return;
    }
    next_ = file->tiles_;
    file->tiles_ = this;
    if (file->palette_) {
        palette_ = file->palette_;
        palette_->AddRef();
    }
    // Position 0 stands for the tag the file is at now.
    if (position == 0) {
        if (!file->HasCurrentTag()) {
            ReportErrorCode(kTileErr | 0x7B);
            return;
        }
        position = file->TagPosition();
    }
    const int type = file->SeekTile(position);
    if (type < 0) {
        ReportErrorCode(kTileErr | 0x01);
        return;
    }
    if (type != 1) {
        ReportErrorCode(kTileErr | 0x79);
        return;
    }
    position_ = position;
    sub_ = file->TagSub();
    x_ = file->tileX, y_ = file->tileY, width_ = file->tileWidth, height_ = file->tileHeight;
    // ReadHeader has refused pixel sizes that are not above zero, so neither division is by zero.
    invX_ = 1.0 / file->PixelX(), invY_ = 1.0 / file->PixelY();
    // Keeps the length within the signed 32-bit storedBytes_. SeekTile has made sure that the tag
    // is no shorter than the tile header, so the subtraction cannot go below zero.
    if (file->TagLength() > 0x7FFFFFFFu) {
        ReportErrorCode(kTileErr | 0x79);
        return;
    }
    storedBytes_ = static_cast<std::int32_t>(file->TagLength() - kTileHeaderSize);
    // The cache charge is data, palette and a fixed 93: 1000 stored bytes with 256 entries make
    // 1000 + 1024 + 93 = 2117. Room is made before the data is allocated.
    charge_ = static_cast<std::uint32_t>(storedBytes_) + 4u * paletteCount_ + 93;
    CacheMakeRoom(charge_);
    if (width_ == 0 || height_ == 0) {
        ReportErrorCode(kTileErr | 0x79);
        return;
    }
    const std::int64_t raw = RawTileBytes(width_, height_, bits_);
    // A deflate tile whose stored size equals the uncompressed size is taken as raw. At 256 by 256
    // pixels and 24 bits that is 768 * 256 = 196608 bytes.
    if (compression_ == kCompressDeflate && storedBytes_ == raw)
        compression_ = originalCompression_ = kCompressRaw;
    if (compression_ == kCompressRaw) {
        if (storedBytes_ != raw) {
            ReportErrorCode(kTileErr | 0x01);
            return;
        }
        bitmap_ = TMyBitmap::Create(width_, height_, bits_, palette_);
        if (!bitmap_) {
            ReportErrorCode(kTileErr | 0x34);
            return;
        }
        if (file->Read(bitmap_->Buffer(), static_cast<std::uint32_t>(raw)) != 0) {
            ReportErrorCode(kTileErr | 0x01);
            return;
        }
    } else if (compression_ == kCompressRetired || compression_ == kCompressJpeg ||
               compression_ == kCompressDeflate) {
        try {
            stored_.resize(static_cast<std::size_t>(storedBytes_) +
                           (compression_ == kCompressRetired ? 100 : 0));
        } catch (const std::bad_alloc&) {
            ReportErrorCode(kTileErr | 0x28);
            return;
        }
        if (file->Read(stored_.data(), static_cast<std::uint32_t>(storedBytes_)) != 0) {
            ReportErrorCode(kTileErr | 0x0E);
            return;
        }
    } else {
        ReportErrorCode(kTileErr | 0x8A);
        return;
    }
    Recharge();
    loaded_ = true;
}

TImageTile::~TImageTile() {
    delete bitmap_;
    TMyPalette::Release(&palette_);
    if (file_) {
        // Walking the links rather than the tiles lets the first tile be unhooked like the others.
        for (TImageTile** at = &file_->tiles_; *at; at = &(*at)->next_)
            if (*at == this) {
                *at = next_;
                break;
            }
    }
}

// Must run after each change of the bitmap or the compression, as the charge is worked out from
// both. The cache is given only the signed difference: a tile going from 20093 to 196701 moves its
// charge by 176608, and a shrinking tile gives a negative amount.
void TImageTile::Recharge() {
    std::int32_t data = storedBytes_;
    if (bitmap_ && compression_ == kCompressRaw) data = static_cast<std::int32_t>(bitmap_->BufferSize());
    const std::uint32_t charge = static_cast<std::uint32_t>(data) + 4u * paletteCount_ + 93;
    dataBytes_ = data;
    if (entry) {
        entry->Pin();
        CacheMoveCharge(entry, static_cast<std::int64_t>(charge) - charge_);
        charge_ = charge;
        entry->Unpin();
    } else {
        charge_ = charge;
    }
}

// Decodes at most once; a decoded tile returns 0 at once. A failure returns -1 with the stored
// bytes and the compression unchanged. The retired compression has no decoder and ends there too.
int TImageTile::Decode() {
    if (Decoded()) return 0;
    bool ok = false;
    if (compression_ == kCompressJpeg)
        ok = DecodeJpeg();
    else if (compression_ == kCompressDeflate)
        ok = DecodeDeflate();
    if (!ok) return -1;
    // Set before Recharge, which would otherwise go on counting the stored bytes instead of the
    // bitmap.
    compression_ = kCompressRaw;
    stored_.clear();
    stored_.shrink_to_fit();
    Recharge();
    return 0;
}

bool TImageTile::DecodeJpeg() {
    // An 8-bit tile with a palette can be expanded to 24 bits while decoding; bits_ then becomes
    // 24 and originalBits_ keeps the file's depth. Other depths than 8 and 24 cannot come out of
    // the JPEG decoder here.
    const bool expandIt = expand && bits_ == 8 && palette_;
    const int outBits = expandIt ? 24 : bits_;
    if (outBits != 8 && outBits != 24) {
        LogLine("Error decompressing jim image tile");
        return false;
    }
    TMyBitmap* out = TMyBitmap::Create(width_, height_, outBits, expandIt ? nullptr : palette_);
    if (!out) return false;
    if (!RunJpeg(stored_.data(), static_cast<std::size_t>(storedBytes_), out, width_, height_,
                 expandIt ? palette_ : nullptr)) {
        delete out;
        LogLine("Error decompressing jim image tile");
        return false;
    }
    delete bitmap_;
    bitmap_ = out;
    bits_ = static_cast<std::uint8_t>(outBits);
    return true;
}

bool TImageTile::DecodeDeflate() {
    TMyBitmap* out = TMyBitmap::Create(width_, height_, bits_, palette_);
    if (!out) return false;
    z_stream z{};
    bool ok = inflateInit(&z) == Z_OK;
    if (ok) {
        z.next_in = stored_.data();
        z.avail_in = static_cast<uInt>(storedBytes_);
        z.next_out = out->Buffer();
        z.avail_out = static_cast<uInt>(out->BufferSize());
        // The whole output is offered in one call, so a stream that does not reach its end within
        // the bitmap's buffer counts as an error.
        ok = inflate(&z, Z_NO_FLUSH) == Z_STREAM_END;
        // inflateEnd stands first in the condition so that it runs, and frees zlib's state, even
        // after a failed inflate.
        ok = inflateEnd(&z) == Z_OK && ok;
    }
    if (!ok) {
        delete out;
        LogLine("Error decompressing zim image tile");
        return false;
    }
    delete bitmap_;
    bitmap_ = out;
    return true;
}

// Works on decoded tiles only. The old bitmap is replaced once the conversion has succeeded, so a
// failure leaves the tile as it was.
int TImageTile::ReduceDepth(int bits, TMyPalette* palette) {
    if (!Decoded()) return ReportErrorCode(0x370004C), -1;
    TMyBitmap* out = nullptr;
    try {
        out = bitmap_->ConvertDepth(bits, palette, -1);
    } catch (...) {
        ReportException(nullptr);
        return -1;
    }
    if (!out) return -1;
    // The converted bitmap is a new object, so the flag is saved before the old one is deleted and
    // then carried over.
    const bool transparent = bitmap_->transparent;
    delete bitmap_;
    bitmap_ = out;
    bitmap_->transparent = transparent;
    bits_ = static_cast<std::uint8_t>(bits);
    Recharge();
    return 0;
}

int TImageTile::MakeGrey() {
    if (!Decoded()) return ReportErrorCode(0x372004C), -1;
    // Deeper bitmaps are converted to a new 8-bit one; at 8 bits or less the pixels and the depth
    // stay and only the bitmap's palette is turned grey.
    if (bitmap_->Bits() > 8) {
        TMyBitmap* grey = bitmap_->ToGray8();
        if (!grey) return -1;
        grey->transparent = bitmap_->transparent;
        delete bitmap_;
        bitmap_ = grey;
        bits_ = 8;
    } else {
        bitmap_->GrayPalette();
    }
    Recharge();
    return 0;
}

}  // namespace photo
