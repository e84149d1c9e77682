#pragma once
// Inside the ADRG handler: what it keeps of a product's general information
// file, the image reader over its tiles, and the reader that is the handler
// state of an open image.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "handlers/adrg/iso8211.h"
#include "handlers/include/rasterhandler.h"

enum AdrgFamily : int { kAdrgFamilyAdrg = 0, kAdrgFamilyAsrpLike = 1 };

struct AdrgGenInfo {
    bool valid = false;
    int family = kAdrgFamilyAdrg;
    bool usrp = false;
    long long structure = 0;
    double west = 0, south = 0, north = 0, east = 0;  // degrees, or metres for USRP
    std::int32_t tileRows = 0, tileColumns = 0;       // NFL, NFC
    std::int32_t tileWidth = 0, tileHeight = 0;       // PNC, PNL
    long long zone = 0;
    std::string imageName;  // BAD
    bool tileIndexed = false;
    int countBits = 0, valueBits = 0;     // PCB, PVB
    std::vector<std::int64_t> tileIndex;  // TSI, one a tile in row-major order
};

// Reads the first "GIN" record of a general information file; the info's
// valid flag says whether it could be read and makes sense.
AdrgGenInfo AdrgReadGenInfo(const char* path);
// The first record of a file whose "001" field has this record type; false
// when there is none or the file is damaged.
bool AdrgFindRecord(Iso8211File* file, const char* type);

// A file beside `path` (same folder): `name` itself when it exists, else the
// folder's entry of that name in any case; empty when there is none.
std::string AdrgBeside(const std::string& path, const std::string& name);
// The quality file of a product: the general information file's base name
// with ".qal" in any case; empty when there is none.
std::string AdrgQualityFile(const std::string& genPath);

// Tile offsets of an ASRP-like product: known, unknown (to be found by
// scanning) or an absent tile.
inline constexpr std::int64_t kAdrgOffsetUnknown = -1;
inline constexpr std::int64_t kAdrgTileAbsent = -2;
// A tile that would start past the end of the image data: it cannot be read.
inline constexpr std::int64_t kAdrgTileBeyond = -3;

class AdrgImageFile {
  public:
    ~AdrgImageFile();
    // Opens the image file, reads its first data record's directory and
    // takes the image data's offset; sets up the tiles from the info. A tile
    // grid the image data cannot hold is refused.
    bool Open(const std::string& path, const AdrgGenInfo& info);
    // The fewest bytes of image data that one tile takes.
    std::int64_t LeastTileBytes() const;
    // The pixels' file is open from Open, opened again at each draw's start
    // and closed at its end.
    bool Reopen();
    void CloseData();
    void Close();
    // Reads the colour table of the quality file (ASRP-like products).
    void ReadColours(const std::string& qualityPath);
    // Decodes columns c0..c1 of line y of tile t into out (1 byte a pixel
    // for ASRP-like products, 3 for ADRG); a tile that cannot be read
    // leaves its part as it was.
    void DecodeTileLine(std::int32_t tile, std::int32_t y, std::int32_t c0, std::int32_t c1,
                        std::uint8_t* out);

    std::int32_t tileWidth = 0, tileHeight = 0, tileColumns = 0, tileRows = 0;
    bool asrpLike = false;
    int countBits = 0, valueBits = 0;
    std::int64_t dataOffset = 0;
    std::int64_t dataSize = 0;  // bytes of image data from dataOffset to the end of the file
    std::uint8_t colours[255][4] = {};
    int colourCount = 255;
    bool ready = false;

  private:
    // Where each row of an ASRP-like tile starts in its codes, found by one
    // scan of the tile (kept for the tiles of the current draw).
    struct RowStart {
        std::int64_t bit = 0;
        std::int32_t carry = 0;
        std::uint8_t carryValue = 0, alternate = 0;
    };
    struct TileRows {
        std::vector<std::uint8_t> codes;
        std::vector<RowStart> starts;  // tileHeight + 1: the last is the end of the tile
    };
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t size);
    std::int64_t TileOffset(std::int32_t tile);
    TileRows* Rows(std::int32_t tile);
    void ScanRows(TileRows* rows) const;
    void DecodeRow(const TileRows& rows, std::int32_t y, std::int32_t c0, std::int32_t c1,
                   std::uint8_t* out) const;

    std::string path_;
    Iso8211File iso_;
    int fd_ = -1;
    std::vector<std::int64_t> index_;  // ADRG: tile numbers; ASRP-like: byte offsets
    bool indexed_ = false;
    std::vector<std::pair<std::int32_t, std::unique_ptr<TileRows>>> rows_;
    TileRows scan_;  // the codes of a tile whose length a scan finds
};

class AdrgReader {
  public:
    std::uint32_t magic = kAdrgStateMagic;
    std::string genPath;
    std::vector<std::uint8_t> line;
    AdrgGenInfo info;
    AdrgImageFile image;
    RasterPalette palette{};
    std::vector<std::uint8_t> paletteEntries;
    RasterHandlerRect source{};
    std::int32_t code = 0;  // 0, -1 (no memory for a draw) or -100 (a draw failed)
};
