// Fuzzes the aerial-photo handler's tagged files: the input is an image file
// whose header and palette are read and whose tiles are loaded and decoded
// (raw, JPEG through libjpeg, deflate through zlib), the same bytes as a
// map's tile file walked tag by tag, and a copy of them opened for writing
// (the first layout brought to the current header, tags freed and added,
// the deleted-tag list written) and read back.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "handlers/include/rasterhandler.h"
#include "handlers/photo/ph_cache.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_image.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_tagfile.h"
#include "handlers/photo/ph_util.h"
#include "tests/photo/photowriter.h"

namespace {

// Saves the input under a fixed name and takes it through three stages: as an image file whose
// tiles are decoded, as a map's tile file read tag by tag, and as a fresh copy that is changed and
// then reopened. Each stage sits in its own block, so its file object is destroyed before the next
// stage opens anything. The host has to be set before the module is started, and the tile cache is
// emptied after the last stage.
std::int32_t QuietTagBox(const char*, const char*, std::int32_t) {
    return 0;
}

std::string TagBytes(const phw::Bytes& b) {
    return std::string(b.begin(), b.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    // Static because SetHost is given its address and the host has to outlive this call.
    static const RasterHandlerHost host{sizeof(RasterHandlerHost), &QuietTagBox, nullptr, nullptr, nullptr};
    photo::SetHost(&host);
    if (!photo::ModuleInit(ORV_FUZZ_LIB_DIR "/photohandler.RHL")) std::abort();
    if (FuzzWantSeeds()) {
        phw::TileSpec tile{
            0, 0, 24, 16, [](int x, int y) { return static_cast<std::uint32_t>(x * 9 << 16 | y * 13); }, {}};
        // Three ways of storing by two depths give six image seeds, each holding the same tile
        // twice.
        for (phw::Store compression : {phw::Store::kRaw, phw::Store::kJpeg, phw::Store::kDeflate})
            for (int bits : {8, 24}) {
                phw::ImageSpec image;
                image.compression = compression, image.bits = bits;
                // An 8-bit pixel is an index, so these images need a palette of 256 entries;
                // 24-bit ones go without.
                if (bits == 8) image.palette.assign(256, 0x808080);
                FuzzWriteSeed(
                    ("image" + std::to_string(int(compression)) + "_" + std::to_string(bits)).c_str(),
                    TagBytes(phw::WriteImageFile(phw::TagFileSpec{}, image, {tile, tile}).bytes));
            }
        phw::TagFileSpec old;
        old.layout = 1, old.kindVersion = 1;
        phw::TagFileWriter w(old);
        w.Add(0, 0, phw::Bytes(76, 1));
        FuzzWriteSeed("firstlayout", TagBytes(w.Finish()));
        std::exit(0);
    }
    return 0;
}

// Half the inputs (those of odd length) get their checks made to fit, so
// that mutations reach the tiles' decoders: the file header's sealed
// checksum, each tag header's check and data CRC, and an image header
// tag's own checksum.
void ResealTags(std::vector<std::uint8_t>* bytes) {
    std::vector<std::uint8_t>& b = *bytes;
    // The fixed offsets used below reach up to byte 232, so shorter inputs are left as they are,
    // as are those with other leading bytes.
    if (b.size() < 232 || b[0] != 'P' || b[1] != 'T' || b[4] != 3) return;
    // The key comes from the input itself and undoes the XOR on each tag's length and on the first
    // 24 bytes of its data.
    const std::uint32_t key = photo::LeU32(b.data() + 20);
    std::uint8_t scramble[8];
    photo::PutLeU32(scramble, key);
    photo::PutLeU32(scramble + 4, key ^ photo::kTagScrambleConstant);
    // pos marks a tag's data and its 12-byte header lies just before it: the first header is at
    // 232, its data at 244. While pos is within the size, the whole header is too.
    std::uint64_t pos = 232 + 12;
    for (int n = 0; n < 4096 && pos <= b.size(); ++n) {
        std::uint8_t* h = b.data() + pos - 12;
        const std::uint32_t len = photo::LeU32(h) ^ key;
        // pos has 64 bits, so adding a 32-bit length cannot wrap round and slip past this test.
        if (pos + len > b.size()) break;
        // The check covers the six bytes before it, with the length still in its scrambled form.
        photo::PutLeU16(h + 6, photo::CrcFold16(h, 6, photo::kCrcStoreStart));
        std::vector<std::uint8_t> plain(b.begin() + static_cast<std::ptrdiff_t>(pos),
                                        b.begin() + static_cast<std::ptrdiff_t>(pos + len));
        // The data CRC is taken over plain bytes, so the scrambling comes off a copy first.
        for (std::size_t i = 0; i < plain.size() && i < 24; ++i) plain[i] ^= scramble[i % 8];
        // This has to come before the data CRC, which also covers the four bytes written here.
        if (h[4] == 0 && n == 0 && plain.size() >= 76)
            photo::PutLeU32(plain.data(), photo::PlainCrc(plain.data() + 4, 72));
        photo::PutLeU32(h + 8,
                        len ? photo::CrcNonZero(plain.data(), plain.size(), photo::kCrcStoreStart) : 0);
        // Bytes from 24 on were neither scrambled nor changed, so copying back the first 24 is
        // enough.
        for (std::size_t i = 0; i < plain.size() && i < 24; ++i) b[pos + i] = plain[i] ^ scramble[i % 8];
        // Steps over this data and the next header: a first tag of 76 bytes moves pos from 244 to
        // 332, with the next header at 320.
        pos += len + 12;
    }
    photo::PutLeU64(b.data() + 24, std::max<std::uint64_t>(photo::LeU64(b.data() + 24), 232));
    // Sealed last, since the range it covers, bytes 12 to 231, includes the field at 24 just
    // raised to at least 232.
    photo::PutLeU32(b.data() + 8, photo::SealedCrc(b.data() + 12, 220));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input;
    const std::string path = FuzzDir() + "/work/input.jim";
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size % 2 == 1) ResealTags(&bytes);
    if (!phw::SaveFile(path, bytes)) return 0;
    {
        photo::TImageFile image(path.c_str(), photo::kTagMustExist, nullptr, nullptr);
        if (image.Ready()) {
            std::vector<std::uint64_t> tiles;
            // Positions are gathered before a tile is loaded, so loading cannot disturb the walk;
            // it stops after 64 tags.
            for (int type = image.NextTag(), n = 0; type >= 0 && n < 64; type = image.NextTag(), ++n)
                if (type == 1) tiles.push_back(image.TagPosition());
            for (std::uint64_t at : tiles) {
                photo::TImageTile tile(&image, at);
                // The low bit of the position picks the mode, so the same input always decodes a
                // tile the same way.
                tile.expand = (at & 1) != 0;
                if (tile.Loaded()) tile.Decode();
            }
        }
    }
    {
        photo::TMapTileTagFile tags(path.c_str(), photo::kTagMustExist | photo::kTagReadOnly, nullptr,
                                    nullptr, photo::kTagKindAny, 0);
        std::vector<std::uint8_t> buffer;
        for (int type = tags.NextTag(), n = 0; type >= 0 && n < 256; type = tags.NextTag(), ++n) {
            // Tags longer than 1 MiB are passed over to keep a claimed length from growing the
            // buffer without limit.
            if (tags.TagLength() > (1u << 20)) continue;
            buffer.resize(tags.TagLength());
            tags.Read(buffer.data(), tags.TagLength());
        }
    }
    {
        const std::string copy = FuzzDir() + "/work/writable.004";
        // Written from the bytes in memory, so this stage starts from the input whatever the
        // stages above did to their file.
        if (!phw::SaveFile(copy, bytes)) return 0;
        {
            photo::TTagFile tags(copy.c_str(), photo::kTagMustExist, nullptr, nullptr, photo::kTagKindAny, 0);
            int n = 0;
            for (int type = tags.NextTag(); type >= 0 && n < 64; type = tags.NextTag(), ++n)
                if (n % 3 == 1) tags.DeleteTag();
            if (tags.NewTag(1, 2) >= 0) {
                const std::uint8_t data[40] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
                tags.Write(data, sizeof data);
                // Going back to 30 and writing 20 bytes replaces the last 10 of the 40 and runs 10
                // past them, to 50.
                tags.SetDataOffset(30);
                tags.Write(data, 20);
            }
        }
        // The writing object is gone by now, so this reads what it left on disk.
        photo::TTagFile back(copy.c_str(), photo::kTagMustExist | photo::kTagReadOnly, nullptr, nullptr,
                             photo::kTagKindAny, 0);
        std::vector<std::uint8_t> buffer;
        for (int type = back.NextTag(), n = 0; type >= 0 && n < 256; type = back.NextTag(), ++n) {
            if (back.TagLength() > (1u << 20)) continue;
            buffer.resize(back.TagLength());
            back.Read(buffer.data(), back.TagLength());
        }
    }
    // The next input has the same path, so tiles cached from this one must not answer for it.
    photo::CacheClear();
    return 0;
}
