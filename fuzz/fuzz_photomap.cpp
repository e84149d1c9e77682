// Fuzzes the aerial-photo handler's block container and map document: the
// input is a map file, opened read-only (checked, its older layouts brought
// up to date in memory, its layers prepared and its links followed), its
// georeference taken and a band of it drawn.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "handlers/include/rasterhandler.h"
#include "handlers/photo/ph_bitmap.h"
#include "handlers/photo/ph_cache.h"
#include "handlers/photo/ph_draw.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_map.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_store.h"
#include "handlers/photo/ph_util.h"
#include "tests/photo/photowriter.h"

namespace {

std::int32_t QuietBox(const char*, const char*, std::int32_t) {
    return 0;
}

std::string Bytes(const phw::Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A mosaic of 2 x 2 tiles of 32 pixels, its image file beside it in the
// fuzzer's folder as the map's record names it.
phw::MapSpec SeedMosaic() {
    phw::Mosaic m;
    m.tile = 32;
    m.colour = [](int c, int r) { return static_cast<std::uint32_t>(0x203040 + 0x400000 * c + 0x4000 * r); };
    const phw::ImageFile image = phw::MosaicImage(m, phw::TagFileSpec{});
    phw::SaveFile(FuzzDir() + "/work/detail.jim", image.bytes);
    phw::MapSpec spec;
    spec.identity = phw::Bytes(12, 3);
    spec.images.push_back({"detail.jim", 1.0, image.identity, image.writeCount});
    spec.layers.push_back(phw::MosaicLayer(m, 0, image.tiles));
    return spec;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    static const RasterHandlerHost host{sizeof(RasterHandlerHost), &QuietBox, nullptr, nullptr, nullptr};
    photo::SetHost(&host);
    if (!photo::ModuleInit(ORV_FUZZ_LIB_DIR "/photohandler.RHL")) std::abort();
    // The image file the mutated maps name.
    SeedMosaic();
    if (FuzzWantSeeds()) {
        phw::MapSpec spec = SeedMosaic();
        FuzzWriteSeed("mosaic", Bytes(phw::WriteMap(spec).map));
        FuzzWriteSeed("version3", Bytes(phw::WriteVersion3Map(spec).map));
        phw::MapSpec legacy = spec;
        legacy.store.type = "Map File", legacy.store.version = "Version 1.34";
        legacy.store.legacyOrder = true, legacy.store.magic = "CStore v1.1";
        FuzzWriteSeed("legacy", Bytes(phw::WriteMap(legacy).map));
        spec.layers[0].strokes[0].inTileFile = true;
        spec.tileFileNumber = 4;
        FuzzWriteSeed("tilefile", Bytes(phw::WriteMap(spec).map));
        std::exit(0);
    }
    return 0;
}

// Half the inputs (those of odd length) get their checksums made to fit, so
// that mutations reach past them: the store's three are cleared (0 checks
// nothing) and the map header's is computed again where the store has it.
void Reseal(const std::string& path, std::vector<std::uint8_t>* bytes) {
    if (bytes->size() < 412) return;
    std::memset(bytes->data() + 316, 0, 12);
    phw::SaveFile(path, *bytes);
    photo::CStore store;
    if (store.Open(path.c_str(), nullptr, nullptr, 6) != 0) return;
    const std::uint8_t* header = store.RecSize(0) >= 1144 ? store.PeekRecs(0, 0, 1) : nullptr;
    if (!header) return;
    const std::size_t at = static_cast<std::size_t>(header - store.HeaderBytes());
    if (at + 1144 > bytes->size()) return;
    photo::PutLeU32(bytes->data() + at, photo::PlainCrc(bytes->data() + at + 4, 1140));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input;
    const std::string path = FuzzDir() + "/work/input.map";
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size % 2 == 1) Reseal(path, &bytes);
    if (!phw::SaveFile(path, bytes)) return 0;
    auto* map = new photo::TMap(path.c_str(), 0);
    if (map->Opened()) {
        photo::TMapGeoInfo geo;
        if (map->GetGeoInfo(&geo)) {
            photo::TMyBitmap* band = photo::TMyBitmap::Create(64, 16, 24, map->Palette());
            if (band) {
                photo::TDrawView view;
                view.SetSize(1, 64, 16, 0.64, 0.16);
                view.SetOrigin(geo.x0, geo.y0 + (geo.height - 16) * geo.pixelSize, geo.pixelSize * 4,
                               geo.pixelSize * 4);
                map->Render(band, view, 64);
                delete band;
            }
        }
    }
    map->Close();
    photo::CloseAllMaps();
    photo::CacheClear();
    return 0;
}
