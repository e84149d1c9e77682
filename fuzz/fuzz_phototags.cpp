// Fuzzes the aerial-photo handler's tagged files: the input is an image file
// whose header and palette are read and whose tiles are loaded and decoded
// (raw, JPEG through libjpeg, deflate through zlib), and the same bytes as a
// map's tile file walked tag by tag.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "handlers/include/rasterhandler.h"
#include "handlers/photo/ph_cache.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_image.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_tagfile.h"
#include "tests/photo/photowriter.h"

namespace {

std::int32_t QuietTagBox(const char*, const char*, std::int32_t) {
    return 0;
}

std::string TagBytes(const phw::Bytes& b) {
    return std::string(b.begin(), b.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    static const RasterHandlerHost host{sizeof(RasterHandlerHost), &QuietTagBox, nullptr, nullptr};
    photo::SetHost(&host);
    if (!photo::ModuleInit(ORV_FUZZ_LIB_DIR "/photohandler.RHL")) std::abort();
    if (FuzzWantSeeds()) {
        phw::TileSpec tile{
            0, 0, 24, 16, [](int x, int y) { return static_cast<std::uint32_t>(x * 9 << 16 | y * 13); }, {}};
        for (phw::Store compression : {phw::Store::kRaw, phw::Store::kJpeg, phw::Store::kDeflate})
            for (int bits : {8, 24}) {
                phw::ImageSpec image;
                image.compression = compression, image.bits = bits;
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input;
    const std::string path = FuzzDir() + "/work/input.jim";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        photo::TImageFile image(path.c_str(), photo::kTagMustExist, nullptr, nullptr);
        if (image.Ready()) {
            std::vector<std::uint64_t> tiles;
            for (int type = image.NextTag(), n = 0; type >= 0 && n < 64; type = image.NextTag(), ++n)
                if (type == 1) tiles.push_back(image.TagPosition());
            for (std::uint64_t at : tiles) {
                photo::TImageTile tile(&image, at);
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
            if (tags.TagLength() > (1u << 20)) continue;
            buffer.resize(tags.TagLength());
            tags.Read(buffer.data(), tags.TagLength());
        }
    }
    photo::CacheClear();
    return 0;
}
