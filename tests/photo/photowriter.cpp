// The tests' writer of aerial-photo map files, from the documented layouts.
#include "tests/photo/photowriter.h"

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace phw {

// Builds map files and tiled image files as byte vectors, which SaveFile puts on disk. An image
// file comes first: WriteImageFile encodes the tiles and passes them as tags to a TagFileWriter,
// and the tile positions and identity it returns go into the map's items and image records.
// WriteMap then turns a MapSpec into numbered strands of records, and WriteStore packs these into
// one file of chunks with their tables and checksums. The Put functions write low byte first into
// a buffer that must already be long enough. Checksums are computed after the bytes they cover, so
// a field added later has to be set before them.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Shifting makes the byte order independent of the host: 0x51A7E5C3 is stored as C3 E5 A7 51.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(Bytes& b, std::size_t at, std::uint64_t v) {
    Put32(b, at, static_cast<std::uint32_t>(v)), Put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}
void PutF32(Bytes& b, std::size_t at, float v) {
    std::uint32_t u;
    // Copies the bit pattern, as a cast would convert the value and a pointer cast would break the
    // aliasing rules.
    std::memcpy(&u, &v, 4);
    Put32(b, at, u);
}
void PutF64(Bytes& b, std::size_t at, double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    Put64(b, at, u);
}
// Clears the whole field, then copies at most size - 1 bytes, so a longer text is cut and the last
// byte stays zero. "Detail" in a field of 24 leaves 18 zeros. The size must be at least 1, or size
// - 1 wraps.
void PutText(Bytes& b, std::size_t at, const std::string& text, std::size_t size) {
    std::memset(b.data() + at, 0, size);
    std::memcpy(b.data() + at, text.data(), std::min(text.size(), size - 1));
}
std::uint16_t Get16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int.
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
std::uint64_t Get64(const Bytes& b, std::size_t at) {
    return std::uint64_t{Get32(b, at)} | std::uint64_t{Get32(b, at + 4)} << 32;
}
double GetF64(const Bytes& b, std::size_t at) {
    const std::uint64_t u = Get64(b, at);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// The reflected CRC-32, a byte at a time through a table. The caller gives the starting register
// and there is no final inversion here, so the three variants below can share it, and a result
// passed back as `reg` continues over more data.
std::uint32_t Crc(const std::uint8_t* data, std::size_t n, std::uint32_t reg) {
    static std::uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // One step for each bit. Entry 128 halves seven times to 1, and the eighth step turns
            // it into 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    for (std::size_t i = 0; i < n; ++i) reg = (reg >> 8) ^ table[(reg ^ data[i]) & 0xFF];
    return reg;
}

// A result of 0 becomes 1, which keeps it apart from the 0 that TagFileWriter::Add writes for data
// without a checksum.
std::uint32_t StoreCrc(const std::uint8_t* data, std::size_t n) {
    const std::uint32_t c = Crc(data, n, kStoreStart);
    return c ? c : 1;
}
std::uint32_t PlainCrc(const std::uint8_t* data, std::size_t n) {
    return Crc(data, n, kPlainStart);
}
std::uint32_t SealedCrc(const std::uint8_t* data, std::size_t n) {
    return Crc(data, n, kSealedStart) ^ kSealedMask;
}
// Adds the two halves and then the carry: 0xFFFF0002 sums to 0x10001, which folds to 2. As in
// StoreCrc, 0 becomes 1.
std::uint16_t Fold16(std::uint32_t v) {
    const std::uint32_t s = (v >> 16) + (v & 0xFFFF);
    const std::uint16_t r = static_cast<std::uint16_t>((s & 0xFFFF) + (s >> 16));
    return r ? r : 1;
}

// ---- Block containers ----

Bytes WriteStore(const StoreSpec& spec, StoreLayout* layout) {
    // Stays -1 when there are no strands, which makes the computed table size 0.
    std::int32_t maxId = -1;
    for (const StrandSpec& s : spec.strands) maxId = std::max(maxId, s.id);
    // The table grows in steps of 16, so a highest id of 21 gives 32 headers. A size given by the
    // spec must exceed the highest id, because the ids index the vectors below.
    const std::int32_t numStrands = spec.strandTable ? spec.strandTable : (maxId + 1 + 15) / 16 * 16;
    // Chunks of each strand.
    struct Chunk {
        std::int32_t strand;
        std::size_t from, len;
    };
    std::vector<Chunk> chunks;
    // -2 marks an id without a strand, -1 a strand without data; otherwise it becomes the index of
    // the strand's first chunk.
    std::vector<std::int32_t> firstChunk(static_cast<std::size_t>(numStrands), -2);
    for (const StrandSpec& s : spec.strands) {
        firstChunk[static_cast<std::size_t>(s.id)] = -1;
        if (s.data.empty()) continue;
        // Seven records at three a chunk become chunks of 3, 3 and 1; a chunkRecords of 0 keeps
        // the data in one piece.
        const std::size_t piece =
            s.chunkRecords > 0 ? static_cast<std::size_t>(s.chunkRecords) * s.recSize : s.data.size();
        // A strand's chunks lie next to each other in this vector, and the tests for a first or
        // last chunk below compare neighbours on that ground.
        for (std::size_t at = 0; at < s.data.size(); at += piece)
            chunks.push_back({s.id, at, std::min(piece, s.data.size() - at)});
    }
    // Chunk headers come in blocks of 32, so 33 chunks take 64 headers and no chunks take none.
    const std::int32_t numChunks = static_cast<std::int32_t>((chunks.size() + 31) / 32 * 32);
    Bytes file(412, ' ');
    const std::int32_t strandPos = 412;
    // A strand header has 18 bytes and a chunk header 12. With 32 of each, the chunk table starts
    // at 988 and ends at 1372, and the first data can start at 1376 after rounding up to 8.
    const std::int32_t chunkPos = strandPos + numStrands * 18;
    std::size_t end = static_cast<std::size_t>(chunkPos) + static_cast<std::size_t>(numChunks) * 12;
    end = (end + 7) / 8 * 8;
    file.resize(end, 0);
    // The chunks' bytes, then the tables.
    std::vector<std::int32_t> chunkAt(chunks.size());
    std::vector<std::int32_t> lastAlloc(static_cast<std::size_t>(numStrands), 0);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const StrandSpec* s = nullptr;
        for (const StrandSpec& k : spec.strands)
            if (k.id == chunks[i].strand) s = &k;
        // The code is a power of two: 0 packs chunks without gaps, 3 starts them at multiples of
        // 8.
        const std::size_t align = std::size_t{1} << s->alignCode;
        std::size_t pos = (file.size() + align - 1) / align * align;
        file.resize(pos, 0);
        chunkAt[i] = static_cast<std::int32_t>(pos);
        file.insert(file.end(), s->data.begin() + static_cast<std::ptrdiff_t>(chunks[i].from),
                    s->data.begin() + static_cast<std::ptrdiff_t>(chunks[i].from + chunks[i].len));
        const bool last = i + 1 == chunks.size() || chunks[i + 1].strand != chunks[i].strand;
        if (last) {
            // Spare room counts in the allocated size but not in the chunk's length: 100 bytes
            // with 20 spare are recorded as 120 here and as 100 in the chunk header.
            file.resize(file.size() + static_cast<std::size_t>(s->spare), 0);
            lastAlloc[static_cast<std::size_t>(s->id)] = static_cast<std::int32_t>(chunks[i].len) + s->spare;
        }
    }
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const std::size_t h = static_cast<std::size_t>(chunkPos) + i * 12;
        const bool last = i + 1 == chunks.size() || chunks[i + 1].strand != chunks[i].strand;
        // A chunk header holds the next chunk's index, or -1 at the end of the strand, then the
        // file position and the length.
        Put32(file, h, last ? 0xFFFFFFFF : static_cast<std::uint32_t>(i + 1));
        Put32(file, h + 4, static_cast<std::uint32_t>(chunkAt[i]));
        Put32(file, h + 8, static_cast<std::uint32_t>(chunks[i].len));
        if (i == 0 || chunks[i - 1].strand != chunks[i].strand)
            firstChunk[static_cast<std::size_t>(chunks[i].strand)] = static_cast<std::int32_t>(i);
    }
    // Unused chunk headers chain from the first.
    for (std::int32_t i = static_cast<std::int32_t>(chunks.size()); i < numChunks; ++i) {
        const std::size_t h = static_cast<std::size_t>(chunkPos) + static_cast<std::size_t>(i) * 12;
        // This list also ends with -1; its head, the first unused index, goes into the file
        // header.
        Put32(file, h, i + 1 < numChunks ? static_cast<std::uint32_t>(i + 1) : 0xFFFFFFFF);
        Put32(file, h + 4, 0), Put32(file, h + 8, 0);
    }
    std::int32_t availStrand = -1, lastAvail = -1;
    for (std::int32_t id = 0; id < numStrands; ++id) {
        const std::size_t h = static_cast<std::size_t>(strandPos) + static_cast<std::size_t>(id) * 18;
        const StrandSpec* s = nullptr;
        for (const StrandSpec& k : spec.strands)
            if (k.id == id) s = &k;
        if (!s) {
            Put32(file, h, static_cast<std::uint32_t>(-2));
            Put32(file, h + 4, 0xFFFFFFFF);
            Put32(file, h + 8, 0x7FFFFFFF);
            Put16(file, h + 12, 1), Put16(file, h + 14, 2048);
            // Unused strand headers form a list too. The first becomes its head, and each later
            // one is written into the second field of the one before it, so the list runs in
            // ascending order.
            if (lastAvail < 0)
                availStrand = id;
            else
                Put32(file,
                      static_cast<std::size_t>(strandPos) + static_cast<std::size_t>(lastAvail) * 18 + 4,
                      static_cast<std::uint32_t>(id));
            lastAvail = id;
            continue;
        }
        Put32(file, h, static_cast<std::uint32_t>(firstChunk[static_cast<std::size_t>(id)]));
        // In a used header this field is the last chunk's allocated size, while in an unused one
        // it is the link to the next.
        Put32(file, h + 4, static_cast<std::uint32_t>(lastAlloc[static_cast<std::size_t>(id)]));
        Put32(file, h + 8, 0x7FFFFFFF);
        Put16(file, h + 12, s->recSize);
        // Records that fit in 2048 bytes, at least one: 280-byte records give 7. The record size
        // must not be 0.
        Put16(file, h + 14, static_cast<std::uint16_t>(s->recSize <= 2048 ? 2048 / s->recSize : 1));
        // Four 2-bit codes share this byte, with the alignment lowest. The masks keep too large a
        // code from spilling into its neighbour.
        file[h + 16] = static_cast<std::uint8_t>((s->alignCode & 3) | (s->kind & 3) << 2 |
                                                 (s->markWidthCode & 3) << 4 | (s->markValue & 3) << 6);
        file[h + 17] = static_cast<std::uint8_t>((s->markOffset & 0x3F) | (s->byteStrand ? 0x40 : 0));
    }
    // The header: text lines, the end-of-text mark, the checksums and the tables.
    std::memset(file.data(), ' ', 412);
    // PutText leaves a zero at the end of each field, so a magic has at most 11 characters, which
    // is just what "CStore v1.1" has.
    PutText(file, 0, spec.magic, 12);
    std::memcpy(file.data() + 12, "\r\n", 2);
    PutText(file, 14, spec.type, 20);
    std::memcpy(file.data() + 34, "\r\n", 2);
    PutText(file, 36, spec.version, 20);
    std::memcpy(file.data() + 56, "\r\n", 2);
    std::size_t at = 58;
    // The comments run from 58 and must end by 314, where the end-of-text mark goes. That leaves
    // 256 bytes, counting two for each line end.
    for (const std::string& c : spec.comments) {
        std::memcpy(file.data() + at, c.data(), c.size());
        at += c.size();
        std::memcpy(file.data() + at, "\r\n", 2);
        at += 2;
    }
    file[314] = 0x1A;
    file[315] = spec.byte315;
    std::memset(file.data() + 316, 0, 96);
    const std::int32_t len = static_cast<std::int32_t>(file.size());
    // The sixth value is the first unused chunk header, or -1 when the chunks fill the table: 5
    // chunks of 32 give 5.
    const std::int32_t fields[8] = {
        strandPos,
        numStrands,
        chunkPos,
        numChunks,
        availStrand,
        chunks.size() < static_cast<std::size_t>(numChunks) ? static_cast<std::int32_t>(chunks.size()) : -1,
        -1,
        len};
    if (spec.legacyOrder) {
        // 380 AvailStrndHdr, 384 AvailChnkHdr, 388 AllocChnk, 392 StrndHdrPos,
        // 396 NumStrndHdrs, 400 ChnkHdrPos, 404 NumChnkHdrs, 408 Len.
        const int order[8] = {4, 5, 6, 0, 1, 2, 3, 7};
        // Each entry of `order` picks the field for that slot. The file length stays at 408 in
        // both orders, where SealStore reads it.
        for (int i = 0; i < 8; ++i) Put32(file, 380 + 4 * i, static_cast<std::uint32_t>(fields[order[i]]));
    } else {
        for (int i = 0; i < 8; ++i) Put32(file, 380 + 4 * i, static_cast<std::uint32_t>(fields[i]));
    }
    // Comes last, as the checksums cover the tables and the data written above.
    if (spec.checksums && spec.magic != "CStore v1.1") SealStore(file);
    if (layout) *layout = {strandPos, chunkPos, numStrands, numChunks, len};
    return file;
}

// Sums three ranges: the data from 412 on, the 84 bytes of tables before it and the 316 bytes of
// text. None of them contains a checksum field, so it can be run again after bytes in the file
// change. The length field must be at least 412, or the subtraction wraps; one beyond the real end
// is held to the file's size.
void SealStore(Bytes& file) {
    const std::uint32_t len = Get32(file, 408);
    Put32(file, 320, StoreCrc(file.data() + 412, std::min<std::size_t>(len, file.size()) - 412));
    Put32(file, 324, StoreCrc(file.data() + 328, 84));
    Put32(file, 316, StoreCrc(file.data(), 316));
}

// ---- Tagged files ----

TagFileWriter::TagFileWriter(const TagFileSpec& spec) : spec_(spec) {
    // Layout 3 has a file area of 232 bytes and tag headers of 12; lower layouts have 28 and 6.
    area_ = spec.layout >= 3 ? 232 : 28;
    tagHeader_ = spec.layout >= 3 ? 12 : 6;
}

// Appends a tag and returns the file position of its data, past the tag's own header. The first
// tag gives 232 + 12 = 244 in layout 3 and 28 + 6 = 34 below that. Map items store these
// positions.
std::uint64_t TagFileWriter::Add(std::uint8_t type, std::uint8_t sub, const Bytes& data) {
    const std::uint64_t pos = area_ + body_.size() + tagHeader_;
    Bytes header(tagHeader_, 0);
    Bytes stored = data;
    if (spec_.layout >= 3) {
        Put32(header, 0, static_cast<std::uint32_t>(data.size()) ^ spec_.key);
        header[4] = type, header[5] = sub;
        // Covers the first six header bytes, so length, type and subtype have to be set before it.
        Put16(header, 6, Fold16(StoreCrc(header.data(), 6)));
        // Summed over `data` and not `stored`, so a reader has to undo the XOR below before it
        // checks the sum.
        Put32(header, 8, data.empty() || type == 255 ? 0 : StoreCrc(data.data(), data.size()));
        const std::uint32_t second = spec_.key ^ kScrambleConstant;
        const std::uint8_t key[8] = {
            static_cast<std::uint8_t>(spec_.key),       static_cast<std::uint8_t>(spec_.key >> 8),
            static_cast<std::uint8_t>(spec_.key >> 16), static_cast<std::uint8_t>(spec_.key >> 24),
            static_cast<std::uint8_t>(second),          static_cast<std::uint8_t>(second >> 8),
            static_cast<std::uint8_t>(second >> 16),    static_cast<std::uint8_t>(second >> 24)};
        // The eight key bytes repeat over at most the first 24 bytes and the rest stays plain. A
        // second XOR with the same key restores the data.
        for (std::size_t i = 0; i < stored.size() && i < 24; ++i) stored[i] ^= key[i % 8];
    } else {
        Put32(header, 0, static_cast<std::uint32_t>(data.size()));
        header[4] = type, header[5] = sub;
    }
    body_.insert(body_.end(), header.begin(), header.end());
    body_.insert(body_.end(), stored.begin(), stored.end());
    return pos;
}

// Puts the file area in front of the collected tags. It can't be written earlier because it holds
// the total length, and it leaves the writer unchanged.
Bytes TagFileWriter::Finish() const {
    Bytes file(area_, 0);
    if (spec_.layout >= 3) {
        Put16(file, 0, 0x5450);
        Put16(file, 2, spec_.kind);
        file[4] = 3, file[5] = spec_.kindVersion;
        Put32(file, 12, 0x55AA55AA);
        Put32(file, 16, spec_.created);
        Put32(file, 20, spec_.key);
        Put64(file, 24, area_ + body_.size());
        Put64(file, 32, ~std::uint64_t{0});
        Put32(file, 44, spec_.product);
        Put32(file, 112, spec_.writeCount);
        // Covers 12 to 231, the rest of the area, so it follows every other field there.
        Put32(file, 8, SealedCrc(file.data() + 12, 220));
    } else {
        Put16(file, 0, 0x4654);
        Put16(file, 2, spec_.kind);
        file[4] = 1, file[5] = spec_.kindVersion;
        Put32(file, 8, static_cast<std::uint32_t>(area_ + body_.size()));
    }
    file.insert(file.end(), body_.begin(), body_.end());
    return file;
}

// Creation value, key and four zero bytes. Layout 1 has no creation value in its file area, so its
// identity has 0 there.
Bytes TagFileWriter::Identity() const {
    Bytes id(12, 0);
    Put32(id, 0, spec_.layout >= 2 ? spec_.created : 0);
    Put32(id, 4, spec_.key);
    return id;
}

// ---- Image files and tiles ----

Bytes ImageHeaderTag(const ImageSpec& image) {
    // The fixed part; palette entries follow it at four bytes each, so an 8-bit header has 76 +
    // 1024 = 1100 bytes.
    Bytes h(76, 0);
    h[4] = static_cast<std::uint8_t>(image.bits);
    h[5] = static_cast<std::uint8_t>(image.compression);
    h[6] = 2;
    PutF64(h, 8, image.originX);
    PutF64(h, 16, image.originY);
    PutF64(h, 24, image.pixelX);
    PutF64(h, 32, image.pixelY);
    Put32(h, 44, image.transparent);
    Put32(h, 48, 0x5EED1234);
    // 256 entries for 8 bits and none above that. Entries past the given palette are written as
    // black.
    const std::uint32_t entries = image.bits <= 8 ? 1u << image.bits : 0;
    Put32(h, 56, entries);
    Put32(h, 60, 0xFFFFFFFF), Put32(h, 64, 0xFFFFFFFF);
    // Covers the fixed part after the checksum itself; the palette appended below is outside it.
    Put32(h, 0, PlainCrc(h.data() + 4, 72));
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t c = i < image.palette.size() ? image.palette[i] : 0;
        // Blue, green, red and a zero byte: 0xF0DC14 becomes 14 DC F0 00.
        h.push_back(static_cast<std::uint8_t>(c)), h.push_back(static_cast<std::uint8_t>(c >> 8));
        h.push_back(static_cast<std::uint8_t>(c >> 16)), h.push_back(0);
    }
    return h;
}

namespace {

// Lays a tile out as a Windows bitmap does, with the bottom line first and rows padded to four
// bytes. A width of 101 at 24 bits needs 303 bytes, so the stride is 304.
Bytes RawRows(const ImageSpec& image, const TileSpec& tile) {
    const std::size_t stride = (static_cast<std::size_t>(tile.width) * image.bits + 31) / 32 * 4;
    Bytes out(stride * tile.height, 0);
    for (int l = 0; l < tile.height; ++l) {
        std::uint8_t* row = out.data() + stride * static_cast<std::size_t>(tile.height - 1 - l);
        for (int x = 0; x < tile.width; ++x) {
            const std::uint32_t c = tile.pixel(x, l);
            switch (image.bits) {
                case 8:
                    row[x] = static_cast<std::uint8_t>(c);
                    break;
                case 16: {
                    // Keeps the top five bits of each channel: 0xDC1E1E has 27, 3 and 3, which
                    // pack to 0x6C63.
                    const std::uint16_t v = static_cast<std::uint16_t>(
                        ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
                    row[x * 2] = static_cast<std::uint8_t>(v),
                            row[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
                    break;
                }
                case 32:
                    row[x * 4] = static_cast<std::uint8_t>(c),
                            row[x * 4 + 1] = static_cast<std::uint8_t>(c >> 8);
                    row[x * 4 + 2] = static_cast<std::uint8_t>(c >> 16), row[x * 4 + 3] = 0;
                    break;
                // Writes three bytes a pixel, which fits the stride for 24 bits but not for depths
                // below 16 other than 8.
                default:
                    row[x * 3] = static_cast<std::uint8_t>(c),
                            row[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
                    row[x * 3 + 2] = static_cast<std::uint8_t>(c >> 16);
                    break;
            }
        }
    }
    return out;
}

// Encodes the lines from the top down, unlike RawRows. At 8 bits the pixel value is stored
// directly as a grey level, otherwise as red, green and blue.
Bytes Jpeg(const ImageSpec& image, const TileSpec& tile) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // libjpeg reports errors through this manager, even those from creating the compressor, so it
    // is set first.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output itself and leaves it to the
    // caller to free.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = tile.width;
    c.image_height = tile.height;
    const bool grey = image.bits == 8;
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set before, and they reset the
    // quality, so that is set after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, image.jpegQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    Bytes row(static_cast<std::size_t>(tile.width) * 3);
    while (c.next_scanline < c.image_height) {
        // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
        const int l = static_cast<int>(c.next_scanline);
        for (int x = 0; x < tile.width; ++x) {
            const std::uint32_t v = tile.pixel(x, l);
            if (grey) {
                row[x] = static_cast<std::uint8_t>(v);
            } else {
                row[x * 3] = static_cast<std::uint8_t>(v >> 16),
                        row[x * 3 + 1] = static_cast<std::uint8_t>(v >> 8);
                row[x * 3 + 2] = static_cast<std::uint8_t>(v);
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    // The buffer and size are final only after jpeg_finish_compress. They are copied here because
    // destroying the compressor doesn't free the buffer.
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

}  // namespace

// Given bytes win over any encoding, so a test can store data that doesn't match the declared
// compression. Stores other than JPEG and raw get zlib over the raw rows.
Bytes TileBytes(const ImageSpec& image, const TileSpec& tile) {
    if (!tile.stored.empty()) return tile.stored;
    if (image.compression == Store::kJpeg) return Jpeg(image, tile);
    Bytes raw = RawRows(image, tile);
    if (image.compression == Store::kRaw) return raw;
    // Starts as the worst-case size, and compress2 replaces it with the real one, to which the
    // buffer is then cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// A 12-byte prefix with the tile's corner in map units and its size in pixels, followed by the
// encoded bytes.
Bytes TileTag(const ImageSpec& image, const TileSpec& tile) {
    Bytes t(12, 0);
    Put32(t, 0, tile.x), Put32(t, 4, tile.y);
    Put16(t, 8, tile.width), Put16(t, 10, tile.height);
    const Bytes data = TileBytes(image, tile);
    t.insert(t.end(), data.begin(), data.end());
    return t;
}

ImageFile WriteImageFile(const TagFileSpec& tags, const ImageSpec& image,
                         const std::vector<TileSpec>& tiles) {
    TagFileWriter w(tags);
    w.Add(0, 0, ImageHeaderTag(image));
    ImageFile out;
    // Positions are collected in the order of `tiles`, on which MosaicLayer's indexing relies.
    for (const TileSpec& t : tiles) out.tiles.push_back(w.Add(1, 0, TileTag(image, t)));
    out.bytes = w.Finish();
    out.identity = w.Identity();
    out.writeCount = tags.writeCount;
    return out;
}

// ---- Map documents ----

// A layer's storage transform (ten doubles): the top left corner, the pixel
// sizes, their reciprocals and the storage rectangle the layer covers.
void PutTransform(Bytes& b, std::size_t at, const LayerSpec& layer) {
    // For the standard mosaic: 500000, 5000000, four times 1, then 500000, 4999800, 500400,
    // 5000000. The ten values take 80 bytes, and the pixel size must not be 0.
    const double v[10] = {layer.originX,
                          layer.originY,
                          layer.pixel,
                          layer.pixel,
                          1.0 / layer.pixel,
                          1.0 / layer.pixel,
                          layer.originX,
                          layer.originY - layer.heightPx * layer.pixel,
                          layer.originX + layer.widthPx * layer.pixel,
                          layer.originY};
    for (int i = 0; i < 10; ++i) PutF64(b, at + 8 * static_cast<std::size_t>(i), v[i]);
}

Bytes MapHeader(const MapSpec& spec) {
    Bytes h(kHeaderSize, 0);
    Put16(h, 4, spec.version), Put16(h, 6, spec.stage);
    Put16(h, 8, static_cast<std::uint16_t>(spec.prerelease));
    Put16(h, 10, 5);
    // An identity shorter than 12 bytes leaves zeros behind it.
    std::memcpy(h.data() + 20, spec.identity.data(), std::min<std::size_t>(12, spec.identity.size()));
    Put16(h, 40, 2);
    h[45] = spec.palette.empty() ? 0 : 1;
    for (std::size_t block : {48, 88, 128}) {
        Put32(h, block, 2);
        Put32(h, block + 4, spec.projectionCode);
        Put32(h, block + 8, spec.storageUnit);
        PutF64(h, block + 24, spec.projectionParameters[0]);
        PutF64(h, block + 32, spec.projectionParameters[1]);
    }
    Put16(h, 168, 3), Put16(h, 170, 9);
    // One more than the last serial that WriteMap hands out by itself.
    Put32(h, 172, static_cast<std::uint32_t>(spec.layers.size() + 1));
    PutF32(h, 176, 1000.0f / 96);
    PutF32(h, 180, 500.0f);
    Put32(h, 252, static_cast<std::uint32_t>(spec.maxPoints));
    Put16(h, 818, 0xFFFF);
    PutText(h, 820, spec.imageFolder, 260);
    for (int role = 0; role < 32; ++role) Put16(h, 1080 + 2 * role, 0xFFFF);
    // Slot 4 of the table just filled, so it has to come after the loop, which would overwrite it.
    Put16(h, 1080 + 2 * 4, static_cast<std::uint16_t>(spec.tileFileNumber));
    // Covers everything after itself and so comes last. Without it the field stays 0.
    if (spec.checksum) Put32(h, 0, PlainCrc(h.data() + 4, kHeaderSize - 4));
    return h;
}

// Raw bytes replace the items altogether. Otherwise an item takes at least kItemSize bytes, even
// when its length field states less.
Bytes StrokeData(const StrokeSpec& stroke) {
    if (!stroke.raw.empty()) return stroke.raw;
    Bytes data;
    for (const ItemSpec& item : stroke.items) {
        Bytes it(std::max<std::size_t>(item.length, kItemSize), 0);
        Put16(it, 0, item.length);
        it[2] = item.kind;
        // A position has 39 bits: the low 32 go to offset 4 and the next seven here, with the top
        // bit clear. 0x100000010 stores 1 here and 0x10 there.
        it[3] = static_cast<std::uint8_t>((item.position >> 32) & 0x7F);
        Put32(it, 4, static_cast<std::uint32_t>(item.position));
        for (int i = 0; i < 4; ++i) Put32(it, 8 + 4 * static_cast<std::size_t>(i), item.rect[i]);
        Put16(it, 24, item.image);
        it.resize(item.length >= kItemSize ? item.length : kItemSize);
        data.insert(data.end(), it.begin(), it.end());
    }
    return data;
}

// Fills the fixed strands 0 to 19 first, then gives each layer with strokes a strand for its
// stroke records and most strokes one for their items. WriteStore runs last, when all strands are
// known. `tiles` stays empty unless a stroke asks for the tile file.
MapFiles WriteMap(const MapSpec& spec, const TagFileSpec& tileFile) {
    // The store settings are kept, but strands given in the spec are dropped.
    StoreSpec store = spec.store;
    store.strands.clear();
    const std::uint16_t sizes[20] = {kHeaderSize, 280, kLayerSize, 8,  32,        12, 88, 58, kImageSize, 4,
                                     18,          40,  52,         96, kLinkSize, 2,  2,  2,  2,          2};
    for (std::int32_t id = 0; id < 20; ++id) store.strands.push_back({id, sizes[id]});
    // Returns a reference into the vector, which a later push_back may invalidate, so each use
    // looks the strand up again.
    auto strand = [&](std::int32_t id) -> StrandSpec& {
        for (StrandSpec& s : store.strands)
            if (s.id == id) return s;
        store.strands.push_back({id, 1});
        return store.strands.back();
    };
    strand(0).data = MapHeader(spec);
    for (const ImageRecordSpec& image : spec.images) {
        Bytes r(kImageSize, 0);
        Put32(r, 0, 1);
        PutText(r, 4, image.path, 260);
        PutF64(r, 264, image.pixel);
        std::memcpy(r.data() + 272, image.identity.data(), std::min<std::size_t>(12, image.identity.size()));
        Put32(r, 284, image.writeCount);
        strand(8).data.insert(strand(8).data.end(), r.begin(), r.end());
    }
    for (const LinkSpec& link : spec.links) {
        Bytes r(kLinkSize, 0);
        Put32(r, 0, 1);
        PutText(r, 4, link.path, 260);
        std::memcpy(r.data() + 264, link.identity.data(), std::min<std::size_t>(12, link.identity.size()));
        strand(14).data.insert(strand(14).data.end(), r.begin(), r.end());
    }
    for (std::uint32_t c : spec.palette) {
        const Bytes e = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                         static_cast<std::uint8_t>(c >> 16), 0};
        strand(9).data.insert(strand(9).data.end(), e.begin(), e.end());
    }
    TagFileWriter tiles(tileFile);
    bool anyTiles = false;
    // Ids 0 to 19 are taken. The standard mosaic's layer gets 20 for its strokes and 21 and 22 for
    // the items of its two rows.
    std::int32_t next = 20;
    std::int32_t serial = 1;
    for (const LayerSpec& layer : spec.layers) {
        Bytes r(kLayerSize, 0);
        PutText(r, 0, layer.name, 24);
        Put16(r, 154, 0xFFFF);
        PutTransform(r, 224, layer);
        r[304] = 1;
        // A serial of 0 takes the running number, which also advances past layers that bring their
        // own.
        Put32(r, 312, static_cast<std::uint32_t>(layer.serial ? layer.serial : serial));
        ++serial;
        Put16(r, 316, static_cast<std::uint16_t>(layer.link));
        Put16(r, 318, static_cast<std::uint16_t>(layer.linkedLayer));
        Put32(r, 320, static_cast<std::uint32_t>(layer.linkedSerial));
        Put16(r, 328, 0x7FFF);
        Put16(r, 330, static_cast<std::uint16_t>(layer.key));
        r[338] = layer.state;
        Put32(r, 340, layer.flags);
        // Stands for a layer without strokes and is replaced below when there are some.
        Put32(r, 348, 0xFFFFFFFF);
        PutF32(r, 352, layer.zoomLow);
        PutF32(r, 356, layer.zoomHigh);
        if (!layer.strokes.empty()) {
            const std::int32_t strokeStrand = next++;
            Put32(r, 348, static_cast<std::uint32_t>(strokeStrand));
            StrandSpec strokes{strokeStrand, kStrokeSize};
            strokes.chunkRecords = 3;  // strokes over several chunks
            for (const StrokeSpec& stroke : layer.strokes) {
                Bytes s(kStrokeSize, 0);
                const Bytes data = StrokeData(stroke);
                // -1 in place of a strand id marks the deleted stroke; its record keeps its place
                // and its rectangle.
                if (stroke.deleted) {
                    Put32(s, 0, 0xFFFFFFFF);
                } else if (stroke.inTileFile) {
                    // Here the first field is a position in the tile file instead of a strand id,
                    // and the byte at 7 tells the two apart.
                    Put32(s, 0, static_cast<std::uint32_t>(tiles.Add(0, 0, data)));
                    s[7] = 1;
                    anyTiles = true;
                } else {
                    const std::int32_t dataStrand = next++;
                    StrandSpec d{dataStrand, 1};
                    d.byteStrand = true;
                    d.alignCode = 0;
                    d.data = data;
                    // This strand's records are single bytes, so the count is in bytes, which
                    // breaks the chunks between items of the plain size.
                    if (stroke.itemsPerChunk > 0) d.chunkRecords = stroke.itemsPerChunk * kItemSize;
                    store.strands.push_back(d);
                    Put32(s, 0, static_cast<std::uint32_t>(dataStrand));
                }
                for (int i = 0; i < 4; ++i) Put32(s, 8 + 4 * static_cast<std::size_t>(i), stroke.rect[i]);
                strokes.data.insert(strokes.data.end(), s.begin(), s.end());
            }
            store.strands.push_back(strokes);
        }
        strand(2).data.insert(strand(2).data.end(), r.begin(), r.end());
    }
    MapFiles out;
    out.map = WriteStore(store);
    if (anyTiles) out.tiles = tiles.Finish();
    return out;
}

// Writes the older layout, with shorter window, layer and image records. The header holds one
// transform, taken from the first layer, so there must be at least one and the others are placed
// by it too. Image records carry no identity or write count here.
MapFiles WriteVersion3Map(const MapSpec& spec) {
    StoreSpec store = spec.store;
    store.strands.clear();
    const std::uint16_t sizes[20] = {kHeaderSize, 42, 44, 8,  32,        12, 88, 58, 268, 4,
                                     18,          40, 52, 96, kLinkSize, 2,  2,  2,  2,   2};
    for (std::int32_t id = 0; id < 20; ++id) store.strands.push_back({id, sizes[id]});
    Bytes h(kHeaderSize, 0);
    Put16(h, 4, 3), Put16(h, 6, 2);
    const LayerSpec& first = spec.layers.front();
    PutTransform(h, 8, first);
    Put32(h, 88, 7), Put32(h, 92, 9);
    // The identity is split, eight bytes here and four at 244, and must have at least 12 bytes.
    std::memcpy(h.data() + 96, spec.identity.data(), 8);
    std::memcpy(h.data() + 244, spec.identity.data() + 8, 4);
    // 104..327 become 32..255 of the current header.
    Put16(h, 112, 2);                                           // next side file (40)
    Put16(h, 114, static_cast<std::uint16_t>(spec.maxPoints));  // points a stroke (42, then 252)
    h[116] = 1;                                                 // the transform's kind
    h[117] = spec.palette.empty() ? 0 : 1;                      // palette stored (45)
    for (std::size_t block : {120, 160, 200}) {                 // projection blocks (48, 88, 128)
        Put32(h, block, 1);
        Put32(h, block + 4, spec.projectionCode);
        Put32(h, block + 8, spec.storageUnit);
    }
    PutF32(h, 248, 96.0f);  // a length per screen pixel times the screen's resolution (176)
    Put32(h, 252, 500);     // 180
    PutText(h, 820, spec.imageFolder, 260);
    for (int role = 0; role < 32; ++role) Put16(h, 1080 + 2 * role, 0xFFFF);
    Put32(h, 0, PlainCrc(h.data() + 4, kHeaderSize - 4));
    // The first 20 strands were pushed in the order of their ids, so here an index is also an id.
    store.strands[0].data = h;
    for (const ImageRecordSpec& image : spec.images) {
        Bytes r(268, 0);
        Put32(r, 0, 1);
        PutText(r, 4, image.path, 256);
        PutF64(r, 260, image.pixel);
        store.strands[8].data.insert(store.strands[8].data.end(), r.begin(), r.end());
    }
    Bytes window(42, 0);
    window[0] = 1, window[1] = 3;
    Put32(window, 2, 11), Put32(window, 6, 13);
    PutText(window, 10, "Old window", 32);
    store.strands[1].data = window;
    Bytes five(12, 0);
    Put32(five, 0, 1), Put32(five, 4, 0x00ABCDEF);
    store.strands[5].data = five;
    std::int32_t next = 20;
    for (const LayerSpec& layer : spec.layers) {
        Bytes r(44, 0);
        PutText(r, 0, layer.name, 24);
        Put32(r, 24, 0xFFFFFFFF);
        Put32(r, 28, 0), Put32(r, 32, 0);
        r[36] = 2;  // shown at every scale
        if (!layer.strokes.empty()) {
            const std::int32_t strokeStrand = next++;
            Put32(r, 24, static_cast<std::uint32_t>(strokeStrand));
            StrandSpec strokes{strokeStrand, kStrokeSize};
            // Each stroke gets its own strand; the deleted and tile file settings that WriteMap
            // follows are not looked at.
            for (const StrokeSpec& stroke : layer.strokes) {
                Bytes st(kStrokeSize, 0);
                const std::int32_t dataStrand = next++;
                StrandSpec d{dataStrand, 1};
                d.byteStrand = true;
                d.alignCode = 0;
                d.data = StrokeData(stroke);
                store.strands.push_back(d);
                Put32(st, 0, static_cast<std::uint32_t>(dataStrand));
                for (int i = 0; i < 4; ++i) Put32(st, 8 + 4 * static_cast<std::size_t>(i), stroke.rect[i]);
                strokes.data.insert(strokes.data.end(), st.begin(), st.end());
            }
            store.strands.push_back(strokes);
        }
        store.strands[2].data.insert(store.strands[2].data.end(), r.begin(), r.end());
    }
    MapFiles out;
    out.map = WriteStore(store);
    return out;
}

// Places the tiles in layer pixels, counted right and down from the top left corner. `positions`
// must hold a position for each tile, row by row, as MosaicImage returns them.
LayerSpec MosaicLayer(const Mosaic& m, std::uint16_t image, const std::vector<std::uint64_t>& positions) {
    LayerSpec layer;
    layer.originX = m.originX, layer.originY = m.originY, layer.pixel = m.pixel;
    layer.widthPx = static_cast<std::uint32_t>(m.columns * m.tile);
    layer.heightPx = static_cast<std::uint32_t>(m.rows * m.tile);
    // One stroke a row of tiles.
    for (int row = 0; row < m.rows; ++row) {
        StrokeSpec stroke;
        const std::uint32_t t = static_cast<std::uint32_t>(m.tile);
        stroke.rect[0] = 0, stroke.rect[1] = row * t, stroke.rect[2] = layer.widthPx,
        stroke.rect[3] = (row + 1) * t;
        for (int col = 0; col < m.columns; ++col) {
            ItemSpec item;
            item.image = image;
            // With four columns, row 1, column 2 takes position 6 and covers 200, 100 to 300, 200
            // at 100 pixels a tile.
            item.position = positions[static_cast<std::size_t>(row * m.columns + col)];
            item.rect[0] = col * t, item.rect[1] = row * t, item.rect[2] = (col + 1) * t,
            item.rect[3] = (row + 1) * t;
            stroke.items.push_back(item);
        }
        layer.strokes.push_back(stroke);
    }
    return layer;
}

ImageFile MosaicImage(const Mosaic& m, const TagFileSpec& tags) {
    ImageSpec image;
    image.bits = m.bits;
    image.compression = m.compression;
    image.pixelX = image.pixelY = m.pixel;
    image.originX = m.originX, image.originY = m.originY;
    std::vector<TileSpec> tiles;
    for (int row = 0; row < m.rows; ++row)
        for (int col = 0; col < m.columns; ++col) {
            // Asked once a tile and captured by value, since the pixel function is called after
            // this loop has ended.
            const std::uint32_t colour = m.colour(col, row);
            TileSpec t;
            t.x = static_cast<std::uint32_t>(m.originX + col * m.tile * m.pixel);
            // Rows run down while northings run up: row 1 of the standard mosaic has its top at
            // 4999900.
            t.y = static_cast<std::uint32_t>(m.originY - row * m.tile * m.pixel);
            t.width = t.height = static_cast<std::uint16_t>(m.tile);
            t.pixel = [colour](int, int) { return colour; };
            tiles.push_back(t);
        }
    return WriteImageFile(tags, image, tiles);
}

bool SaveFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write. It can
    // also fail itself, when buffered bytes can't be written out.
    return std::fclose(f) == 0 && ok;
}

}  // namespace phw
