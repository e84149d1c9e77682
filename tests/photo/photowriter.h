#pragma once
// A small writer of aerial-photo map files, written from the documented byte
// layouts alone (it shares no code with the handler): block containers with
// their strand and chunk tables, map documents (header, layers, image-file
// records, links, palette, strokes and stroke items), tagged files (image
// files and map tile files, with their header checks, scrambled tag data,
// XOR'd lengths and CRCs) and tiles stored raw, as JPEG or as deflate.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace phw {

using Bytes = std::vector<std::uint8_t>;

// ---- Little-endian fields ----
void Put16(Bytes& b, std::size_t at, std::uint16_t v);
void Put32(Bytes& b, std::size_t at, std::uint32_t v);
void Put64(Bytes& b, std::size_t at, std::uint64_t v);
void PutF32(Bytes& b, std::size_t at, float v);
void PutF64(Bytes& b, std::size_t at, double v);
void PutText(Bytes& b, std::size_t at, const std::string& text, std::size_t size);
std::uint16_t Get16(const Bytes& b, std::size_t at);
std::uint32_t Get32(const Bytes& b, std::size_t at);
std::uint64_t Get64(const Bytes& b, std::size_t at);
double GetF64(const Bytes& b, std::size_t at);

// ---- Checksums ----
// The reflected CRC-32 register update (polynomial 0xEDB88320), no inversion.
std::uint32_t Crc(const std::uint8_t* data, std::size_t n, std::uint32_t reg);
constexpr std::uint32_t kStoreStart = 0xE9C317D3, kPlainStart = 0xFFFFFFFF;
// The implementation's sealed start value and final mask, and the tag-file
// scramble constant: values the handler chose, which any writer must share.
constexpr std::uint32_t kSealedStart = 0x6D2B79F5, kSealedMask = 0x5A17C3E9, kScrambleConstant = 0x2F6B4A1D;
std::uint32_t StoreCrc(const std::uint8_t* data, std::size_t n);  // a 0 result becomes 1
std::uint32_t PlainCrc(const std::uint8_t* data, std::size_t n);
std::uint32_t SealedCrc(const std::uint8_t* data, std::size_t n);
std::uint16_t Fold16(std::uint32_t v);

// ---- Block containers ----
struct StrandSpec {
    StrandSpec(std::int32_t strand, std::uint16_t size) : id(strand), recSize(size) {}
    std::int32_t id;
    std::uint16_t recSize;  // 1 for a byte strand
    bool byteStrand = false;
    int alignCode = 2;  // 4 bytes
    int kind = 0;       // 2: records carry a free mark
    int markOffset = 0, markWidthCode = 0, markValue = 0;
    Bytes data;                     // the records, concatenated
    std::int32_t chunkRecords = 0;  // records a chunk (0: one chunk)
    std::int32_t spare = 0;         // allocation beyond the last chunk's data
};

struct StoreSpec {
    std::string type = "Lumenvistas Map";
    std::string version = "Version 2.6";
    std::string magic = "CStore v1.2";
    bool checksums = true;     // the three checksums (else 0: unchecked)
    bool legacyOrder = false;  // the "Map File" layout's order of the table fields
    std::vector<std::string> comments;
    std::vector<StrandSpec> strands;
    std::int32_t strandTable = 0;  // strand headers (0: the next multiple of 16)
    std::uint8_t byte315 = 0;
};

// The file, and (for the tests' checks) where its tables and chunks went.
struct StoreLayout {
    std::int32_t strandTablePos = 0, chunkTablePos = 0, numStrands = 0, numChunks = 0, len = 0;
};
Bytes WriteStore(const StoreSpec& spec, StoreLayout* layout = nullptr);
// Recomputes the checksums of a store's header (after a test changed it).
void SealStore(Bytes& file);

// ---- Tagged files ----
struct TagFileSpec {
    std::uint16_t kind = 0x4D49;  // "IM"; 0x544D "MT"
    std::uint8_t kindVersion = 6;
    std::uint8_t layout = 3;  // 3; 1 the old "TF" layout
    std::uint32_t created = 1300000000;
    std::uint32_t key = 0x1234ABCD;
    std::uint32_t product = 0;
    std::uint32_t writeCount = 1;
};

class TagFileWriter {
  public:
    explicit TagFileWriter(const TagFileSpec& spec);
    // Appends a tag; the position of its data.
    std::uint64_t Add(std::uint8_t type, std::uint8_t sub, const Bytes& data);
    Bytes Finish() const;
    const TagFileSpec& Spec() const { return spec_; }
    // The identity {creation time, key, 0} as an image record stores it.
    Bytes Identity() const;

  private:
    TagFileSpec spec_;
    Bytes body_;
    std::uint32_t area_, tagHeader_;
};

// ---- Image files and tiles ----
enum class Store { kRaw = 0, kJpeg = 3, kDeflate = 4 };

struct ImageSpec {
    int bits = 24;
    Store compression = Store::kJpeg;
    double pixelX = 1.0, pixelY = 1.0;
    double originX = 0, originY = 0;
    std::uint32_t transparent = 0;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB, for 8 bits or fewer
    int jpegQuality = 95;
};

// Pixels of a tile, top line first: 0x00RRGGBB each (an index for 8 bits).
using PixelFn = std::function<std::uint32_t(int x, int y)>;

struct TileSpec {
    std::uint32_t x, y;  // storage coordinates of the left and top edges
    std::uint16_t width, height;
    PixelFn pixel;
    Bytes stored;  // when not empty: these bytes as they are
};

Bytes ImageHeaderTag(const ImageSpec& image);
// The stored bytes of a tile (raw rows bottom first, padded to 4 bytes).
Bytes TileBytes(const ImageSpec& image, const TileSpec& tile);
Bytes TileTag(const ImageSpec& image, const TileSpec& tile);

// An image file of tiles: the bytes and each tile's tag position.
struct ImageFile {
    Bytes bytes;
    std::vector<std::uint64_t> tiles;
    Bytes identity;  // 12 bytes
    std::uint32_t writeCount = 1;
};
ImageFile WriteImageFile(const TagFileSpec& tags, const ImageSpec& image, const std::vector<TileSpec>& tiles);

// ---- Map documents ----
constexpr std::int32_t kHeaderSize = 1144, kLayerSize = 360, kImageSize = 288, kLinkSize = 292,
                       kStrokeSize = 28, kItemSize = 26;

struct ItemSpec {
    std::uint16_t image;     // the image-file record
    std::uint64_t position;  // of the tile tag in the image file
    std::uint32_t rect[4];   // in the layer's pixels
    std::uint8_t kind = 0;
    std::uint16_t length = kItemSize;
};

struct StrokeSpec {
    std::uint32_t rect[4];
    std::vector<ItemSpec> items;
    bool inTileFile = false;  // the data is a tag of the tile file
    bool deleted = false;
    std::int32_t itemsPerChunk = 0;  // container data: items a chunk (0: one chunk)
    Bytes raw;                       // when not empty: the stroke data as it is
};

struct LayerSpec {
    std::string name = "Layer";
    double originX = 0, originY = 0, pixel = 1.0;  // the storage transform
    std::uint32_t widthPx = 0, heightPx = 0;       // the covered pixels
    std::uint32_t flags = 1;                       // bit 0 shown, bit 1 zoom limits apply
    float zoomLow = 0, zoomHigh = 0;
    std::int16_t key = 0;
    std::uint8_t state = 2;
    std::vector<StrokeSpec> strokes;
    // A linked layer: the link record's index, the layer's index and
    // serial in the linked map.
    std::int16_t link = -1;
    std::int16_t linkedLayer = 0x7FFF;
    std::int32_t linkedSerial = 0;
    std::int32_t serial = 0;
};

struct ImageRecordSpec {
    std::string path;
    double pixel = 1.0;
    Bytes identity;  // 12 bytes
    std::uint32_t writeCount = 1;
};

struct LinkSpec {
    std::string path;
    Bytes identity;  // the linked map's header identity
};

struct MapSpec {
    std::uint16_t version = 5, stage = 6;
    std::int16_t prerelease = 0;
    std::uint32_t projectionCode = 1014;  // group 1 entry 14: UTM zone 15 north
    std::uint32_t storageUnit = 1;
    double projectionParameters[2] = {0, 0};
    Bytes identity = Bytes(12, 0);  // the map's identity (20..31)
    std::vector<LayerSpec> layers;
    std::vector<ImageRecordSpec> images;
    std::vector<LinkSpec> links;
    std::vector<std::uint32_t> palette;  // stored in the map (strand 9) when not empty
    std::int32_t maxPoints = 64;
    std::string imageFolder;
    std::int16_t tileFileNumber = -1;  // side-file role 4
    StoreSpec store;                   // the container's own settings
    bool checksum = true;
};

// The map file, and the tile file's bytes when strokes keep their data there.
struct MapFiles {
    Bytes map;
    Bytes tiles;
};
MapFiles WriteMap(const MapSpec& spec, const TagFileSpec& tileFile = TagFileSpec{0x544D, 0});
// The same map in the layout of format version 3 at conversion stage 2: the
// version-3 header (one storage transform for every layer, at 8..87), and
// the old records of the image files (268 bytes), layers (44 bytes) and map
// windows (42 bytes, one window), with one record in strand 5.
MapFiles WriteVersion3Map(const MapSpec& spec);
// The header of a map document, for tests that change it.
Bytes MapHeader(const MapSpec& spec);
// The stroke data of a stroke (items one after another).
Bytes StrokeData(const StrokeSpec& stroke);

// A mosaic of flat-coloured tiles: columns x rows tiles of `tile` pixels, the
// top left corner at (originX, originY) in storage units.
struct Mosaic {
    int columns = 2, rows = 2, tile = 64;
    double originX = 500000, originY = 5000000, pixel = 1.0;
    std::function<std::uint32_t(int column, int row)> colour;
    Store compression = Store::kJpeg;
    int bits = 24;
};
// The layer of a mosaic (image record `image`), and its image file.
LayerSpec MosaicLayer(const Mosaic& m, std::uint16_t image, const std::vector<std::uint64_t>& positions);
ImageFile MosaicImage(const Mosaic& m, const TagFileSpec& tags);

bool SaveFile(const std::string& path, const Bytes& bytes);

}  // namespace phw
