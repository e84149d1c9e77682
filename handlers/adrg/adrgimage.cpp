// The image file of a product: its tiles, ADRG's three colour planes and the
// run-length codes of ASRP and USRP, and the colour table of the quality file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "handlers/adrg/adrgreader.h"

namespace {

// Reads `count` bits (at most 8) at a bit position, high bits first; false
// past the end of the codes.
bool AdrgBits(const std::vector<std::uint8_t>& codes, std::int64_t* bit, int count, std::uint8_t* out) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++*bit) {
        const std::int64_t byte = *bit >> 3;
        if (byte >= static_cast<std::int64_t>(codes.size())) return false;
        v = (v << 1) | ((codes[static_cast<std::size_t>(byte)] >> (7 - (*bit & 7))) & 1u);
    }
    *out = static_cast<std::uint8_t>(v);
    return true;
}

}  // namespace

AdrgImageFile::~AdrgImageFile() {
    Close();
}

bool AdrgImageFile::Open(const std::string& path, const AdrgGenInfo& info) {
    Close();
    path_ = path;
    tileWidth = info.tileWidth;
    tileHeight = info.tileHeight;
    tileColumns = info.tileColumns;
    tileRows = info.tileRows;
    asrpLike = info.family == kAdrgFamilyAsrpLike;
    countBits = info.countBits;
    valueBits = info.valueBits;
    // The image data follows the directory of the first data record: its
    // terminator, then the pixel field at its position.
    if (!iso_.Open(path.c_str()) || !iso_.ReadNextDirectory()) return false;
    const Iso8211Field* scn = iso_.Current().FindField("SCN");
    if (!scn) return false;
    dataOffset = iso_.Position() + 1 + Iso8211Integer(scn, "POS");
    if (!Reopen()) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || dataOffset < 0 || dataOffset > st.st_size) return false;
    dataSize = st.st_size - dataOffset;
    const std::size_t tiles = static_cast<std::size_t>(tileRows) * static_cast<std::size_t>(tileColumns);
    // The tiles must fit the image data: a grid the file cannot hold is a
    // damaged product, whose tiles a draw would look for in vain.
    const std::int64_t least = LeastTileBytes();
    if (!info.tileIndexed && least > 0 && static_cast<std::int64_t>(tiles) > dataSize / least) return false;
    if (info.tileIndexed && least > 0)
        for (std::size_t t = 0; t < tiles; ++t) {
            const std::int64_t tsi = info.tileIndex[t];
            if (tsi <= 0) continue;
            // ADRG numbers its tiles from 1; ASRP gives 1 + a byte offset.
            const std::int64_t start = asrpLike ? tsi - 1 : -1;
            if (asrpLike ? start > dataSize - least : tsi > dataSize / least) return false;
        }
    indexed_ = info.tileIndexed;
    if (asrpLike) {
        index_.assign(tiles, kAdrgOffsetUnknown);
        if (info.tileIndexed) {
            for (std::size_t t = 0; t < tiles; ++t)
                index_[t] = info.tileIndex[t] > 0 ? info.tileIndex[t] - 1 : kAdrgTileAbsent;
        } else if (countBits == 0) {
            for (std::size_t t = 0; t < tiles; ++t)
                index_[t] = static_cast<std::int64_t>(t) * tileWidth * tileHeight;
        } else if (tiles > 0) {
            index_[0] = 0;
        }
    } else if (info.tileIndexed) {
        index_ = info.tileIndex;
    }
    ready = true;
    return ready;
}

std::int64_t AdrgImageFile::LeastTileBytes() const {
    const std::int64_t plane = static_cast<std::int64_t>(tileWidth) * tileHeight;
    if (!asrpLike) return 3 * plane;
    if (countBits == 0) return plane;
    if (countBits != 4 && countBits != 8) return 0;
    // Every code covers at most its largest run, so a tile takes at least
    // this many codes, each a count and, with value bits, a value.
    const std::int64_t longest = countBits == 4 ? 15 : 255;
    const std::int64_t codes = (plane + longest - 1) / longest;
    return (codes * (countBits + (valueBits ? 8 : 0)) + 7) / 8;
}

bool AdrgImageFile::Reopen() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    rows_.clear();
    return fd_ >= 0;
}

void AdrgImageFile::CloseData() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    rows_.clear();
}

void AdrgImageFile::Close() {
    CloseData();
    iso_.Close();
}

std::size_t AdrgImageFile::ReadAt(std::int64_t offset, void* buffer, std::size_t size) {
    if (fd_ < 0 || offset < 0) return 0;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n =
            ::pread(fd_, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void AdrgImageFile::ReadColours(const std::string& qualityPath) {
    std::memset(colours, 0, sizeof colours);
    Iso8211File q;
    if (!q.Open(qualityPath.c_str()) || !AdrgFindRecord(&q, "QAL")) return;
    const Iso8211Field* col = q.Current().FindField("COL");
    for (int i = 0; col && i < col->repetitions; ++i) {
        const long long code = Iso8211Integer(col, "CCD", i);
        if (code < 0 || code > 254) continue;
        colours[code][0] = static_cast<std::uint8_t>(Iso8211Integer(col, "NSR", i));
        colours[code][1] = static_cast<std::uint8_t>(Iso8211Integer(col, "NSG", i));
        colours[code][2] = static_cast<std::uint8_t>(Iso8211Integer(col, "NSB", i));
    }
}

// ---- ASRP and USRP: run-length codes -----------------------------------------------------------

// One pass over a tile's codes: where each row starts. Runs fill rows of the
// tile's width; a run past a row's end carries into the next row, and with
// four-bit counts each row starts at a byte.
void AdrgImageFile::ScanRows(TileRows* rows) const {
    rows->starts.assign(static_cast<std::size_t>(tileHeight) + 1, RowStart{});
    RowStart at;
    const int countWidth = countBits == 4 ? 4 : 8;
    for (std::int32_t y = 0; y <= tileHeight; ++y) {
        rows->starts[static_cast<std::size_t>(y)] = at;
        if (y == tileHeight) break;
        std::int64_t col = std::min<std::int64_t>(at.carry, tileWidth);
        if (at.carry >= tileWidth) {
            at.carry -= tileWidth;
        } else {
            at.carry = 0;
            while (col < tileWidth) {
                std::uint8_t count = 0, value = at.alternate;
                if (!AdrgBits(rows->codes, &at.bit, countWidth, &count)) break;
                if (valueBits) {
                    if (!AdrgBits(rows->codes, &at.bit, 8, &value)) break;
                } else {
                    at.alternate ^= 1;
                }
                col += count;
                at.carryValue = value;
            }
            if (col > tileWidth) at.carry = static_cast<std::int32_t>(col - tileWidth);
        }
        if (countBits == 4) at.bit = (at.bit + 7) & ~std::int64_t{7};
    }
}

void AdrgImageFile::DecodeRow(const TileRows& rows, std::int32_t y, std::int32_t c0, std::int32_t c1,
                              std::uint8_t* out) const {
    RowStart at = rows.starts[static_cast<std::size_t>(y)];
    const int countWidth = countBits == 4 ? 4 : 8;
    auto put = [&](std::int64_t from, std::int64_t to, std::uint8_t value) {
        for (std::int64_t x = std::max<std::int64_t>(from, c0); x < to && x <= c1; ++x) out[x - c0] = value;
    };
    std::int64_t col = std::min<std::int64_t>(at.carry, tileWidth);
    put(0, col, at.carryValue);
    if (at.carry >= tileWidth) return;
    while (col < tileWidth && col <= c1) {
        std::uint8_t count = 0, value = at.alternate;
        if (!AdrgBits(rows.codes, &at.bit, countWidth, &count)) return;
        if (valueBits) {
            if (!AdrgBits(rows.codes, &at.bit, 8, &value)) return;
        } else {
            at.alternate ^= 1;
        }
        put(col, col + count, value);
        col += count;
    }
}

// The byte offset of an ASRP-like tile after the image data's start; the
// unknown ones are found by scanning from the nearest known tile before.
std::int64_t AdrgImageFile::TileOffset(std::int32_t tile) {
    std::int64_t known = index_[static_cast<std::size_t>(tile)];
    if (known != kAdrgOffsetUnknown) return known;
    std::int32_t from = tile;
    while (from > 0 && index_[static_cast<std::size_t>(from)] == kAdrgOffsetUnknown) --from;
    if (index_[static_cast<std::size_t>(from)] == kAdrgOffsetUnknown)
        index_[static_cast<std::size_t>(from)] = 0;
    for (std::int32_t t = from; t < tile; ++t) {
        const std::int64_t start = index_[static_cast<std::size_t>(t)];
        if (start >= dataSize || start == kAdrgTileBeyond) {
            // The data ends before this tile: neither it nor any after it
            // can be read, and none is looked for again.
            for (std::int32_t u = t + 1; u <= tile; ++u)
                if (index_[static_cast<std::size_t>(u)] == kAdrgOffsetUnknown)
                    index_[static_cast<std::size_t>(u)] = kAdrgTileBeyond;
            break;
        }
        std::int64_t length = 0;
        if (start >= 0) {
            scan_.codes.resize(static_cast<std::size_t>(tileWidth) * tileHeight * 3);
            scan_.codes.resize(ReadAt(dataOffset + start, scan_.codes.data(), scan_.codes.size()));
            ScanRows(&scan_);
            length = (scan_.starts.back().bit + 7) >> 3;
        }
        if (index_[static_cast<std::size_t>(t + 1)] == kAdrgOffsetUnknown)
            index_[static_cast<std::size_t>(t + 1)] = (start >= 0 ? start : 0) + length;
    }
    if (index_[static_cast<std::size_t>(tile)] >= dataSize)
        index_[static_cast<std::size_t>(tile)] = kAdrgTileBeyond;
    return index_[static_cast<std::size_t>(tile)];
}

AdrgImageFile::TileRows* AdrgImageFile::Rows(std::int32_t tile) {
    for (auto& [t, rows] : rows_)
        if (t == tile) return rows.get();
    // The tiles of one row of tiles are kept while a draw goes along it.
    if (rows_.size() >= static_cast<std::size_t>(tileColumns) + 1) rows_.erase(rows_.begin());
    auto rows = std::make_unique<TileRows>();
    const std::int64_t offset = TileOffset(tile);
    if (offset >= 0) {
        std::size_t want = static_cast<std::size_t>(tileWidth) * tileHeight * 2;
        const std::size_t buffer = static_cast<std::size_t>(tileWidth) * tileHeight * 3;
        if (tile + 1 < tileRows * tileColumns) {
            const std::int64_t next = index_[static_cast<std::size_t>(tile) + 1];
            if (next > offset) want = static_cast<std::size_t>(next - offset);
        }
        rows->codes.resize(std::min(want, buffer));
        rows->codes.resize(ReadAt(dataOffset + offset, rows->codes.data(), rows->codes.size()));
    }
    ScanRows(rows.get());
    rows_.emplace_back(tile, std::move(rows));
    return rows_.back().second.get();
}

void AdrgImageFile::DecodeTileLine(std::int32_t tile, std::int32_t y, std::int32_t c0, std::int32_t c1,
                                   std::uint8_t* out) {
    if (tile < 0 || tile >= tileRows * tileColumns || y < 0 || y >= tileHeight || c0 < 0 || c1 < c0 ||
        c1 >= tileWidth)
        return;
    const std::size_t n = static_cast<std::size_t>(c1 - c0 + 1);
    if (asrpLike) {
        const std::int64_t offset = index_[static_cast<std::size_t>(tile)];
        if (offset == kAdrgTileAbsent) {
            std::memset(out, 0, n);
            return;
        }
        if (countBits == 0) {
            // Uncompressed: a row of the tile's width a line.
            ReadAt(dataOffset + offset + static_cast<std::int64_t>(y) * tileWidth + c0, out, n);
            return;
        }
        if (countBits != 4 && countBits != 8) return;
        DecodeRow(*Rows(tile), y, c0, c1, out);
        return;
    }
    const std::int64_t number = indexed_ ? index_[static_cast<std::size_t>(tile)] : tile + 1;
    if (number <= 0) {
        // No tile: white.
        std::memset(out, 0xff, n * 3);
        return;
    }
    // Three planes of the tile: red, then green, then blue; only this row of each is read.
    const std::int64_t plane = static_cast<std::int64_t>(tileWidth) * tileHeight;
    const std::int64_t start =
        dataOffset + (number - 1) * 3 * plane + static_cast<std::int64_t>(y) * tileWidth + c0;
    std::vector<std::uint8_t> bands(n * 3);
    for (int b = 0; b < 3; ++b)
        if (ReadAt(start + b * plane, bands.data() + b * n, n) != n) return;
    for (std::size_t i = 0; i < n; ++i) {
        out[i * 3] = bands[i];
        out[i * 3 + 1] = bands[n + i];
        out[i * 3 + 2] = bands[2 * n + i];
    }
}
