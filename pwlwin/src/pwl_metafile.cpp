// The metafile writer: every field little-endian, written one by one.
#include "pwlwin/src/pwl_metafile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns a block of 32-bit pixels into an enhanced or a placeable Windows metafile that holds one
// uncompressed 24-bit bitmap. Both writers check their arguments, build the whole file in an Out
// buffer and hand it to Save, so the disk is touched only once the bytes are complete. Fields go
// out strictly in append order, so the sizes computed ahead must match what PutDib later appends.
// Both return 1 on success and 0 on failure.
struct Out {
    std::vector<uint8_t> b;
    void u16(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v & 255));
        b.push_back(static_cast<uint8_t>((v >> 8) & 255));
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // Overwrites four bytes already in the buffer, so the range from at to at + 3 must have been
    // appended before.
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 255);
    }
};

// Bytes per bitmap row, rounded up to a multiple of four: width 5 needs 15 bytes and gets 16,
// width 4 stays at 12.
uint32_t Stride(int width) {
    return (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
}

// The 40-byte device-independent bitmap header, then the rows bottom-up, blue, green, red.
void PutDib(Out* o, const uint32_t* pixels, int width, int height, int dpi) {
    const uint32_t stride = Stride(width);
    // Pixels per metre, rounded down: 96 dpi gives 960000 / 254 = 3779.
    const int32_t ppm = static_cast<int32_t>(dpi * 10000 / 254);
    o->u32(40);
    o->i32(width);
    o->i32(height);
    o->u16(1);
    o->u16(24);
    o->u32(0);
    o->u32(stride * height);
    o->i32(ppm);
    o->i32(ppm);
    o->u32(0);
    o->u32(0);
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // The lowest byte goes first and the top byte is dropped: 0x00112233 is stored as 33
            // 22 11.
            o->b.push_back(static_cast<uint8_t>(row[x] & 255));
            o->b.push_back(static_cast<uint8_t>((row[x] >> 8) & 255));
            o->b.push_back(static_cast<uint8_t>((row[x] >> 16) & 255));
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < stride; ++pad) o->b.push_back(0);
    }
}

// Writes to a sibling ".part" file and renames it only after a complete write, so a failed write
// leaves whatever was at path untouched.
int Save(const std::vector<uint8_t>& bytes, const char* path) {
    const std::string temp = std::string(path) + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return 0;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered data may only fail to reach the disk here.
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok ? 1 : 0;
}

}  // namespace

int pwl_metafile_write_emf(const uint32_t* pixels, int width, int height, int dpi, const char* path) {
    if (!pixels || width <= 0 || height <= 0 || !path) return 0;
    if (dpi <= 0) dpi = 96;
    Out o;
    // EMR_HEADER (88 bytes).
    o.u32(1);
    o.u32(88);
    o.i32(0);
    o.i32(0);
    // Bounds include their last pixel, hence the minus one.
    o.i32(width - 1);
    o.i32(height - 1);
    o.i32(0);
    o.i32(0);
    // The frame is in hundredths of a millimetre: 960 pixels at 96 dpi give 25400, or 254 mm. The
    // 64-bit product keeps large widths from overflowing.
    o.i32(static_cast<int32_t>(static_cast<int64_t>(width) * 2540 / dpi));
    o.i32(static_cast<int32_t>(static_cast<int64_t>(height) * 2540 / dpi));
    o.u32(0x464D4520);  // " EMF"
    o.u32(0x10000);
    // Remembers where the total size belongs, since it is filled in after the last record.
    const size_t bytesAt = o.b.size();
    o.u32(0);  // total size, below
    o.u32(3);  // records
    o.u16(1);  // handles
    o.u16(0);
    o.u32(0);  // no description
    o.u32(0);
    o.u32(0);  // no palette
    // The reference device: the picture's own pixels at the resolution.
    o.i32(width);
    o.i32(height);
    o.i32(static_cast<int32_t>(static_cast<int64_t>(width) * 254 / (dpi * 10)));
    o.i32(static_cast<int32_t>(static_cast<int64_t>(height) * 254 / (dpi * 10)));
    // EMR_STRETCHDIBITS.
    const uint32_t bits = Stride(width) * static_cast<uint32_t>(height);
    o.u32(81);
    // Record size in bytes: 80 of fields, 40 of bitmap header, then the rows, whose padding keeps
    // the sum a multiple of four.
    o.u32(80 + 40 + bits);
    o.i32(0);
    o.i32(0);
    o.i32(width - 1);
    o.i32(height - 1);
    o.i32(0);  // destination x, y
    o.i32(0);
    o.i32(0);  // source x, y, width, height
    o.i32(0);
    o.i32(width);
    o.i32(height);
    o.u32(80);  // the bitmap header right after this record's fields
    o.u32(40);
    o.u32(120);
    o.u32(bits);
    o.u32(0);           // RGB colours
    o.u32(0x00CC0020);  // copy
    o.i32(width);
    o.i32(height);
    PutDib(&o, pixels, width, height, dpi);
    // EMR_EOF.
    o.u32(14);
    o.u32(20);
    o.u32(0);
    o.u32(16);
    // The end record repeats its own size as its last field.
    o.u32(20);
    o.put32(bytesAt, static_cast<uint32_t>(o.b.size()));
    return Save(o.b, path);
}

int pwl_metafile_write_wmf(const uint32_t* pixels, int width, int height, int dpi, const char* path) {
    // Width and height are stored in 16-bit fields here, hence the upper limit that the other
    // writer lacks.
    if (!pixels || width <= 0 || height <= 0 || width > 32767 || height > 32767 || !path) return 0;
    if (dpi <= 0) dpi = 96;
    Out o;
    // The placeable header: key, bounds in units of 1/dpi inch, checksum.
    o.u32(0x9AC6CDD7);
    o.u16(0);
    o.u16(0);
    o.u16(0);
    o.u16(static_cast<uint32_t>(width));
    o.u16(static_cast<uint32_t>(height));
    o.u16(static_cast<uint32_t>(dpi));
    o.u32(0);
    uint16_t sum = 0;
    // XOR of the ten 16-bit words before the checksum; indexing from 0 works because this header
    // opens the buffer.
    for (int i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(o.b[i] | (o.b[i + 1] << 8));
    o.u16(sum);
    // Sizes below exclude the placeable header, so counting starts after it.
    const size_t start = o.b.size();
    const uint32_t bits = Stride(width) * static_cast<uint32_t>(height);
    const uint32_t dibWords = (40 + bits) / 2;
    // Sizes are in 16-bit words, 14 of them for the record's own fields. A 2 by 2 picture has 16
    // bytes of rows, so 28 bitmap words, 42 here and 64 in total.
    const uint32_t stretchWords = 14 + dibWords;
    const uint32_t total = 9 + 5 + 5 + stretchWords + 3;
    // META_HEADER.
    o.u16(1);
    o.u16(9);
    o.u16(0x0300);
    o.u32(total);
    o.u16(0);
    // The largest record's size, which is always the bitmap's.
    o.u32(stretchWords);
    o.u16(0);
    // META_SETWINDOWORG, META_SETWINDOWEXT (y first).
    o.u32(5);
    o.u16(0x020B);
    o.u16(0);
    o.u16(0);
    o.u32(5);
    o.u16(0x020C);
    o.u16(static_cast<uint32_t>(height));
    o.u16(static_cast<uint32_t>(width));
    // META_STRETCHDIB: the parameters come in reverse order.
    o.u32(stretchWords);
    o.u16(0x0F43);
    o.u32(0x00CC0020);
    o.u16(0);  // RGB colours
    o.u16(static_cast<uint32_t>(height));
    o.u16(static_cast<uint32_t>(width));
    o.u16(0);
    o.u16(0);
    o.u16(static_cast<uint32_t>(height));
    o.u16(static_cast<uint32_t>(width));
    o.u16(0);
    o.u16(0);
    PutDib(&o, pixels, width, height, dpi);
    // META_EOF.
    o.u32(3);
    o.u16(0);
    // Compares the words really appended with the size declared in the header, and gives up before
    // any file is created if they differ.
    if ((o.b.size() - start) / 2 != total) return 0;
    return Save(o.b, path);
}
