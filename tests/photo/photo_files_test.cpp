// Tagged files, image files, tiles, the cache, map documents and the
// handler's exports, on the cases the rules of their layouts decide.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "handlers/photo/ph_cache.h"
#include "handlers/photo/ph_draw.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_image.h"
#include "handlers/photo/ph_map.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_tagfile.h"
#include "tests/photo/photofixture.h"

namespace photo {

namespace {

// Drives the handler's tagged files, image files, tiles, cache and map documents on files that the
// phw and photofx writers make on the spot, then calls the built module's exports. FileHost gives
// the handler a message box callback that adds each text to this list, so a failed assertion can
// print what was reported. The host, the message file, the module folder, the table name and the
// cache are shared by the whole process, so a test builds a FileHost before it opens a file. The
// last test uses no FileHost: it loads the module with dlopen and reaches it through function
// pointers.
std::vector<std::string> gFileBoxes;

// Takes the place of the host's message box: it keeps the text, drops the title and answers 1 at
// once, so a report cannot stop the run to wait for a user.
std::int32_t FileBox(const char* text, const char*, std::int32_t) {
    gFileBoxes.push_back(text);
    return 1;
}

// Puts the handler into a known state for one test and takes it down again. The host record is
// static because SetHost receives its address; a local one would be gone once the constructor
// returns. The callbacks other than the box are null.
struct FileHost {
    FileHost() {
        gFileBoxes.clear();
        static const RasterHandlerHost host{sizeof(RasterHandlerHost), &FileBox, nullptr, nullptr, nullptr};
        SetHost(&host);
        ErOpen(ORV_PHOTO_LIB_DIR "/photohandler.erm", kErrMessageStamp);
        SetModuleFolder(ORV_PHOTO_LIB_DIR "/photohandler.RHL", true);
        SetProjTableName("photohandler.prj");
    }
    // The cache outlives a test, so it is emptied here; otherwise entries left by one test would
    // count in the next one's totals.
    ~FileHost() {
        CacheClear();
        SetHost(nullptr);
    }
    std::string All() const {
        std::string s;
        for (const std::string& b : gFileBoxes) s += b + "\n";
        return s;
    }
};

// Writes into the current folder and returns the absolute path. A failed write is recorded with
// EXPECT, so the path comes back even then and the test goes on to its own open.
std::string SavedFile(const std::string& name, const phw::Bytes& bytes) {
    const std::string path = std::filesystem::absolute(name).string();
    EXPECT_TRUE(phw::SaveFile(path, bytes));
    return path;
}

}  // namespace

TEST(PhotoFiles, TagFilesOfNoTagsOneEmptyTagAnyKindAndTheFirstLayout) {
    FileHost host;
    phw::TagFileSpec spec;
    spec.kind = kTagKindMapTiles, spec.kindVersion = 0;
    phw::TagFileWriter none(spec);
    const std::string empty = SavedFile("none.004", none.Finish());
    TTagFile a(empty.c_str(), kTagMustExist | kTagReadOnly, nullptr, nullptr, kTagKindAny, 0);
    ASSERT_TRUE(a.IsOpen());
    // Without a tag the file is 232 bytes long. The same spec with one empty tag gives 244 below,
    // so a tag header in this layout takes 12 bytes.
    EXPECT_EQ(a.FileLength(), 232u);
    // -2 says that no tag is left. It has to be negative because 0 is a valid tag number, as the
    // file with one empty tag shows.
    EXPECT_EQ(a.NextTag(), -2);
    phw::TagFileWriter one(spec);
    one.Add(0, 0, {});
    const std::string single = SavedFile("one.004", one.Finish());
    TTagFile b(single.c_str(), kTagMustExist | kTagReadOnly, nullptr, nullptr, kTagKindMapTiles, 0);
    ASSERT_TRUE(b.IsOpen());
    EXPECT_EQ(b.FileLength(), 244u);
    EXPECT_EQ(b.NextTag(), 0);
    EXPECT_EQ(b.TagLength(), 0u);
    EXPECT_EQ(b.NextTag(), -2);
    // An expected identity whose first word is 0 checks nothing.
    const FileId none0{0, 1, 2};
    TTagFile c(single.c_str(), kTagMustExist | kTagReadOnly, nullptr, &none0, kTagKindMapTiles, 0);
    EXPECT_TRUE(c.IsOpen());
    // The old layout: a 28-byte header area, tags of 6-byte headers, and no identity time.
    phw::TagFileSpec oldSpec;
    oldSpec.layout = 1, oldSpec.kindVersion = 1;
    phw::TagFileWriter old(oldSpec);
    old.Add(1, 2, {9, 8, 7});
    const std::string tf = SavedFile("old.jim", old.Finish());
    TTagFile d(tf.c_str(), kTagMustExist | kTagReadOnly, nullptr, nullptr, kTagKindAny, 0);
    ASSERT_TRUE(d.IsOpen()) << host.All();
    EXPECT_EQ(d.GetIdentity().time, 0u);
    EXPECT_EQ(d.NextTag(), 1);
    // The position after NextTag is that of the tag's data, past its header: 28 + 6 = 34 for the
    // first tag.
    EXPECT_EQ(d.TagPosition(), 28u + 6u);
    std::uint8_t got[3];
    // Read answers 0 on success, not the number of bytes read.
    EXPECT_EQ(d.Read(got, 3), 0);
    EXPECT_EQ(got[2], 7);
    // A kind that differs is refused.
    TTagFile e(single.c_str(), kTagMustExist | kTagReadOnly, nullptr, nullptr, kTagKindImage, 0);
    EXPECT_FALSE(e.IsOpen());
    EXPECT_EQ(LastErrorCode(), 0x3EB0014u);
}

TEST(PhotoFiles, ImageFilesHeadersPalettesAndTiles) {
    FileHost host;
    // The first data tag a tile: refused.
    phw::TagFileWriter w{phw::TagFileSpec{}};
    w.Add(1, 0, phw::Bytes(20, 0));
    const std::string tileFirst = SavedFile("tilefirst.jim", w.Finish());
    TImageFile first(tileFirst.c_str(), kTagMustExist, nullptr, nullptr);
    // The constructor does not throw for a file it refuses; Ready tells the outcome and
    // LastErrorCode the reason.
    EXPECT_FALSE(first.Ready());
    EXPECT_EQ(LastErrorCode(), 0x30B0039u);
    // Kind version 4 with JPEG tiles: no longer supported.
    phw::ImageSpec jpeg;
    phw::TagFileSpec v4;
    v4.kindVersion = 4;
    const std::string old = SavedFile("v4.jim", phw::WriteImageFile(v4, jpeg, {}).bytes);
    TImageFile four(old.c_str(), kTagMustExist, nullptr, nullptr);
    EXPECT_FALSE(four.Ready());
    EXPECT_EQ(LastErrorCode(), 0x30B003Eu);
    // An 8-bit image: 256 entries; its JPEG tile expanded to 24 bits through them.
    phw::ImageSpec grey8;
    grey8.bits = 8;
    // The entries other than 100 and 200 stay black, so a wrong index would give a red part of 0,
    // outside the tolerance of 8 around 0x33 and 0xCC.
    grey8.palette.assign(256, 0);
    grey8.palette[200] = 0x3366CC;
    grey8.palette[100] = 0xCC6633;
    // Columns 0 to 7 hold index 200 and columns 8 to 15 index 100. The edge falls between two 8 x
    // 8 JPEG blocks, so neither block mixes the two values.
    phw::TileSpec tile{0, 0, 16, 8, [](int x, int) { return x < 8 ? 200u : 100u; }, {}};
    const phw::ImageFile img = phw::WriteImageFile(phw::TagFileSpec{}, grey8, {tile});
    const std::string path8 = SavedFile("eight.jim", img.bytes);
    TImageFile eight(path8.c_str(), kTagMustExist, nullptr, nullptr);
    ASSERT_TRUE(eight.Ready()) << host.All();
    EXPECT_EQ(eight.PaletteCount(), 256u);
    // The tile is given a pointer to its image file, so it is deleted while that file object still
    // exists.
    auto* t = new TImageTile(&eight, img.tiles[0]);
    ASSERT_TRUE(t->Loaded());
    // Asks for 24-bit output in place of palette indexes, and is therefore set before Decode
    // builds the bitmap.
    t->expand = true;
    ASSERT_EQ(t->Decode(), 0);
    EXPECT_EQ(t->Bitmap()->Bits(), 24);
    // Columns 2 and 13 lie well inside the two halves, away from the edge at column 8.
    const std::uint32_t left = t->Bitmap()->ColourAt(2, 3), right = t->Bitmap()->ColourAt(13, 3);
    EXPECT_NEAR(int(left >> 16), 0x33, 8);
    EXPECT_NEAR(int(right >> 16), 0xCC, 8);
    delete t;
    // A deflate tile whose stored bytes are exactly the raw size is read raw.
    phw::ImageSpec deflate;
    deflate.compression = phw::Store::kDeflate;
    phw::ImageSpec raw = deflate;
    raw.compression = phw::Store::kRaw;
    phw::TileSpec flat{0, 0, 256, 256, [](int, int) { return 0x102030u; }, {}};
    // The bytes are made with the raw spec but written below into a file whose header says
    // deflate. 256 x 256 pixels of 3 bytes make 196608, the size by which the reader recognises
    // them.
    flat.stored = phw::TileBytes(raw, flat);
    ASSERT_EQ(flat.stored.size(), 196608u);
    const phw::ImageFile rawSize = phw::WriteImageFile(phw::TagFileSpec{}, deflate, {flat});
    const std::string pathD = SavedFile("deflate.jim", rawSize.bytes);
    TImageFile d(pathD.c_str(), kTagMustExist, nullptr, nullptr);
    ASSERT_TRUE(d.Ready());
    TImageTile rawTile(&d, rawSize.tiles[0]);
    ASSERT_TRUE(rawTile.Loaded());
    // The tile counts as decoded without a call to Decode, and the compression it names is the one
    // found, not the one in the file's header.
    EXPECT_TRUE(rawTile.Decoded());
    EXPECT_EQ(rawTile.OriginalCompression(), kCompressRaw);
    EXPECT_EQ(rawTile.Bitmap()->ColourAt(100, 100), 0x102030u);
}

TEST(PhotoFiles, TheCacheKeepsItsEntryCountAndEvictsWhatTheViewCannotShow) {
    FileHost host;
    // 40 MiB, far above the 181 x 16 = 2896 bytes asked for below, so the limit on the number of
    // entries is the one that acts.
    CacheSetBudget(std::int64_t{40} << 20);
    CacheClear();
    std::vector<std::vector<std::uint8_t>> strokes(kCacheMaxEntries + 1, std::vector<std::uint8_t>(28, 0));
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        // The index goes into the first four bytes, so that no two of the stroke records are the
        // same.
        PutLeU32(strokes[i].data(), static_cast<std::uint32_t>(i));
        // The constructor enters the object in the cache, which is why the pointer can be dropped:
        // the count below sees it and CacheClear removes it.
        new TCacheEntry(nullptr, strokes[i].data(), 16);
    }
    // The 181st entry made room although the bytes were within the limit.
    EXPECT_EQ(CacheEntryCount(), kCacheMaxEntries);
    CacheClear();
    EXPECT_EQ(CacheEntryCount(), 0);
    EXPECT_EQ(CacheBytesInUse(), 0);
    // Of an entry of another map and one in view, the other map's goes first.
    TMap* here = reinterpret_cast<TMap*>(0x10);
    TMap* other = reinterpret_cast<TMap*>(0x20);
    std::vector<std::uint8_t> s1(28, 0), s2(28, 0);
    auto* mine = new TCacheEntry(here, s1.data(), 1 << 20);
    auto* theirs = new TCacheEntry(other, s2.data(), 1 << 20);
    TDrawView view;
    view.SetSize(1, 10, 10, 0.1, 0.1);
    view.SetOrigin(0, 0, 1, 1);
    // Marking comes before the eviction, which uses the marks to choose what goes first.
    CacheMarkForView(here, view);
    // The ids are read while both entries exist. After the eviction one pointer may be dangling,
    // so the entries are looked up by id.
    const std::uint32_t mineId = mine->Id(), theirsId = theirs->Id();
    // A limit one byte under the present use makes one entry go, and as either of them frees about
    // 1 MiB, one is enough.
    CacheEvictTo(CacheBytesInUse() - 1);
    EXPECT_EQ(CacheEntryById(theirsId), nullptr);
    EXPECT_EQ(CacheEntryById(mineId), mine);
    // A pinned entry stays even past the limit.
    mine->Pin();
    CacheEvictTo(0);
    EXPECT_EQ(CacheEntryById(mineId), mine);
    // The pin is released first, so the clearing that follows meets no pinned entry.
    mine->Unpin();
    CacheClear();
}

TEST(PhotoFiles, MapDocumentsOfEachVersionAndStage) {
    FileHost host;
    const std::string folder = std::filesystem::absolute(".").string();
    struct Case {
        std::uint16_t version, stage;
        std::int16_t prerelease;
        bool opens;
    };
    // Version 3 opens as a prerelease and version 4 does not, with the same stage. The last two
    // rows keep version 5 and change the stage from 6 to 1 or 7, and both are refused.
    const Case cases[] = {
        {5, 6, 0, true}, {3, 6, 1, true}, {4, 6, 1, false}, {5, 1, 0, false}, {5, 7, 0, false}};
    for (const Case& c : cases) {
        photofx::MosaicSet set = photofx::StandardMosaic();
        set.map.version = c.version, set.map.stage = c.stage, set.map.prerelease = c.prerelease;
        ASSERT_TRUE(photofx::WriteSet(set, folder, "versions"));
        // The map lives for one round of the loop, so it is closed before the next round writes
        // the same files again.
        TMap map((folder + "/versions.map").c_str(), 0);
        EXPECT_EQ(map.Opened(), c.opens) << c.version << "/" << c.stage << "/" << c.prerelease << "\n"
                                         << host.All();
    }
    // A header whose length a pixel is 0 gets 1000 / DPI; 0.5 at 180 becomes 500.
    photofx::MosaicSet set = photofx::StandardMosaic();
    phw::Bytes files = phw::WriteMap(set.map).map;
    ASSERT_TRUE(photofx::WriteSet(set, folder, "defaults"));
    TMap map((folder + "/defaults.map").c_str(), 0);
    ASSERT_TRUE(map.Opened()) << host.All();
    std::string side;
    // A role that the set has no file for gives false; role 4 leads to the file beside the map
    // with the extension 002.
    EXPECT_FALSE(map.SideFileForRole(32, &side));
    ASSERT_TRUE(map.SideFileForRole(4, &side));
    EXPECT_EQ(side, folder + "/defaults.002");
    TMapGeoInfo geo;
    ASSERT_TRUE(map.GetGeoInfo(&geo));
    EXPECT_EQ(geo.width, 400);
    EXPECT_EQ(geo.height, 200);
    EXPECT_EQ(geo.hostCode, 32615);
    // The origin is the centre of the lower left pixel. At one unit a pixel the bottom edge is
    // kTop - 200, and half a pixel is added on both axes.
    EXPECT_DOUBLE_EQ(geo.x0, photofx::kLeft + 0.5);
    EXPECT_DOUBLE_EQ(geo.y0, photofx::kTop - 200 + 0.5);
}

TEST(PhotoFiles, TheExportsIdentifyOpenAndRegisterAMap) {
    void* module = dlopen(ORV_PHOTO_LIB_DIR "/photohandler.RHL", RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << dlerror();
    auto load = reinterpret_cast<RH_LoadFn>(dlsym(module, RH_NAME_LOAD));
    auto identify = reinterpret_cast<RH_IdentifyFn>(dlsym(module, RH_NAME_IDENTIFY));
    auto open = reinterpret_cast<RH_OpenFn>(dlsym(module, RH_NAME_OPEN));
    auto close = reinterpret_cast<RH_CloseFn>(dlsym(module, RH_NAME_CLOSE));
    auto lastError = reinterpret_cast<RH_GetLastErrorFn>(dlsym(module, RH_NAME_GETLASTERROR));
    // The pointers are checked together before the first call, since dlsym gives null for a name
    // that the module does not export.
    ASSERT_TRUE(load && identify && open && close && lastError);
    ASSERT_EQ(load(nullptr), 1);
    // Four bytes longer than the record and filled with 0xEE, so that a write past its end shows
    // in the byte after it.
    std::vector<unsigned char> id(kRasterHandlerIdentitySize + 4, 0xEE);
    EXPECT_EQ(identify(reinterpret_cast<RasterHandlerIdentity*>(id.data())), 1);
    const auto* identity = reinterpret_cast<const RasterHandlerIdentity*>(id.data());
    EXPECT_STREQ(identity->fileName, "photohandler.RHL");
    EXPECT_STREQ(identity->description, "Skyloom Map Handler for Orvane");
    EXPECT_EQ(identity->extensionCount, 1);
    EXPECT_STREQ(identity->extensions[0], "Map");
    // The buffer held 0xEE here, so a 0 was written by the call and did not come from the test.
    EXPECT_EQ(id[1028 + 10], 0);
    EXPECT_EQ(id[kRasterHandlerIdentitySize], 0xEE);
    // A failed open leaves no state, and the close after it frees nothing twice.
    RasterHandlerRecord r{};
    EXPECT_EQ(open(&r, "/no/such/file.map", 7), 0);
    EXPECT_EQ(r.handlerState, nullptr);
    // The error can be asked for on the same record after the open has failed, although there is
    // no handler state.
    EXPECT_EQ(lastError(&r), kRasterErrOpen);
    EXPECT_EQ(close(&r), 1);
    EXPECT_EQ(close(nullptr), 1);
    // The registration: code 1014 names an EPSG code; 9000 the parameter block.
    const std::string folder = std::filesystem::absolute(".").string();
    for (std::uint32_t code : {1014u, 9000u}) {
        photofx::MosaicSet set = photofx::StandardMosaic();
        set.map.projectionCode = code;
        set.map.storageUnit = code == 9000 ? 6 : 1;  // feet: the parameter block's false easting in feet
        ASSERT_TRUE(photofx::WriteSet(set, folder, "export"));
        RasterHandlerRecord rec{};
        ASSERT_EQ(open(&rec, (folder + "/export.map").c_str(), 7), 1);
        EXPECT_EQ(rec.openValue, 7u);
        EXPECT_EQ(rec.width, 400);
        // The comparison takes the low byte alone; the rest of pixelKind is left out of it.
        EXPECT_EQ(rec.pixelKind & 0xFF, kRasterPixelRgb24);
        const auto* g = static_cast<const GeoRegistration*>(rec.geoRegistration);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->magic, kGeoRegistrationMagic);
        EXPECT_EQ(g->size, 384u);
        EXPECT_EQ(g->pointCount, 4u);
        if (code == 1014) {
            EXPECT_EQ(g->kind, kGeoCoordSysCode);
            EXPECT_EQ(g->coordSys.code, 32615);
            EXPECT_DOUBLE_EQ(g->points[0].worldX, photofx::kLeft + 0.5);
            // Points refer to pixel centres: the last of 400 columns is 399, and its row's centre
            // lies half a unit above the bottom edge.
            EXPECT_DOUBLE_EQ(g->points[3].pixelX, 399);
            EXPECT_DOUBLE_EQ(g->points[3].worldY, photofx::kTop - 200 + 0.5);
        } else {
            EXPECT_EQ(g->kind, kGeoCoordSysParameters);
            EXPECT_EQ(g->coordSys.projection.projection, 9);
            EXPECT_EQ(g->coordSys.projection.unit, 3);
            EXPECT_EQ(g->coordSys.projection.datum, 74);
            // The false easting of 2500000 metres is expected in international feet of 0.3048 m,
            // about 8202099.74. The US survey foot would give about 8202083.33, far outside the
            // tolerance.
            EXPECT_NEAR(g->coordSys.projection.parameters[4], 2500000 / 0.3048, 1e-6);
            EXPECT_EQ(g->coordSys.projection.set, 1);
        }
        // Close takes away the registration that g points to, so every check on g stands before
        // it. Both pointers in the record are null afterwards.
        EXPECT_EQ(close(&rec), 1);
        EXPECT_EQ(rec.geoRegistration, nullptr);
        EXPECT_EQ(rec.handlerState, nullptr);
    }
    auto unload = reinterpret_cast<RH_UnloadFn>(dlsym(module, RH_NAME_UNLOAD));
    // Unload runs after the last record is closed and before dlclose, since the function pointers
    // lead into the module and are invalid once it is gone.
    unload();
    dlclose(module);
}

}  // namespace photo
