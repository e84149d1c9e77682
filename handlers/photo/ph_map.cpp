// The map document: opening (with the in-memory upgrades of older layouts),
// layers, links, side files, palette, bounds and georeference.
#include "handlers/photo/ph_map.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "handlers/photo/ph_cache.h"
#include "handlers/photo/ph_draw.h"
#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_iterate.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_tagfile.h"

namespace photo {

namespace {

// Head of an intrusive singly linked list through TMap::next, newest map first. The constructor
// pushes and the destructor unlinks, so the list, the count and the handle table change together.
TMap* gMaps = nullptr;
int gMapCount = 0;
// Counts constructed maps and never goes down, so the number in an "Untitled" name is not reused
// after a close.
std::int32_t gMapOrdinal = 0;
// Incremented before use, so the first map gets handle 1 and 0 can mean "no map" in link records.
std::uint32_t gMapHandle = 0;
// Running sort key for converted layers, which keeps them in the order of conversion.
// BuildDisplayOrder later renumbers the keys from 0.
std::uint16_t gDisplayKey = 0;
std::unordered_map<std::uint32_t, TMap*> gMapsByHandle;

constexpr std::uint32_t kMapErr = 0x810000;

// A horizontal resolution of zero or less falls back to 96, so the divisions by this value in the
// converters stay defined.
double ScreenDpi() {
    return DpiTable()[0] > 0 ? DpiTable()[0] : 96;
}

// The definition of a converted strand: the old strand's alignment and
// mark with the new record size.
csStrndDef NewDefinition(CStore& store, std::int32_t id, std::uint16_t size) {
    CStore::StrandFields f{};
    store.Strand(id, &f);
    // The alignment is stored as a power of two and is halved until it divides the new size.
    // Alignment 16 with a 360-byte record leaves a remainder of 8, so it drops to 8.
    std::int32_t alignment = 1 << f.alignCode;
    while (alignment > 1 && size % alignment != 0) alignment /= 2;
    // Width code 3 stands for a four-byte mark; the other codes are the width itself.
    const int width = f.markWidthCode == 3 ? 4 : f.markWidthCode;
    return {alignment, size, f.kind, f.markOffset < 64 ? f.markOffset : 0, width, f.markValue};
}

// ---- Converters of older records ----

struct ConvertContext {
    TMap* map;
    // Set again before each strand is converted, because a converter must not write through a
    // header pointer from before the strands moved.
    std::uint8_t* header;
    // Number of windows in use converted so far; it numbers their generated names.
    std::int32_t windows;
};

// Widens an image record to 288 bytes: the path field grows to 260 bytes and the pixel size moves
// from offset 260 to 264. The path is read from rec rather than old, so the leading bytes must
// already have been carried over when this runs.
void ConvertImageRecord(const std::uint8_t* old, std::uint8_t* rec, void* context) {
    auto* c = static_cast<ConvertContext*>(context);
    std::memset(rec + 260, 0, 4);
    PutLeF64(rec + 264, LeF64(old + 260));
    std::string path = FieldText(rec + 4, 256);
    // An image file of the same name in the map's own folder wins over the stored path, so a map
    // moved together with its images still finds them.
    if (c->map->Path() && *c->map->Path()) {
        std::string folder = c->map->Path();
        CutToFolder(&folder);
        const std::string beside = JoinPathBuf(folder.c_str(), NamePart(path).c_str());
        if (FileExistsAt(beside.c_str())) {
            path = beside;
            std::memset(rec + 4, 0, 260);
            CopyBounded(reinterpret_cast<char*>(rec + 4), path.c_str(), 260);
        }
    }
    // The file identity and write count, bytes 272 to 287, stay zero when the image file is absent
    // or does not open; that does not fail the conversion.
    std::memset(rec + 272, 0, 16);
    if (!path.empty() && FileExistsAt(path.c_str())) {
        TTagFile file(path.c_str(), kTagMustExist | kTagReadOnly, nullptr, nullptr, kTagKindAny, 0);
        if (file.IsOpen()) {
            PutFileId(rec + 272, file.GetIdentity());
            PutLeU32(rec + 284, file.WriteCount());
        }
    }
}

// Spreads a 54-byte record over 88 bytes. The sign of the float at old offset 8 is dropped.
void ConvertStrand6(const std::uint8_t* old, std::uint8_t* rec, void*) {
    std::memset(rec + 8, 0, 80);
    PutLeU32(rec + 4, LeU32(old + 4));
    PutLeF32(rec + 48, std::fabs(LeF32(old + 8)));
    PutLeU16(rec + 52, LeU16(old + 16));
    PutLeU16(rec + 54, LeU16(old + 18));
    rec[46] = old[20];
    rec[47] = 0, rec[45] = 1, rec[44] = 0;
    // The source ends at old offset 54, the smallest size CheckRecordSizes accepts, and the target
    // ends at 88, the end of the new record.
    std::memcpy(rec + 56, old + 22, 32);
}

void ConvertStrand4(const std::uint8_t* old, std::uint8_t* rec, void*) {
    // All three words are taken before anything is written, since their new places differ from
    // their old ones.
    const std::uint32_t o4 = LeU32(old + 4), o8 = LeU32(old + 8), o12 = LeU32(old + 12);
    PutLeU32(rec + 4, o12);
    PutLeU32(rec + 8, 0), PutLeU32(rec + 12, 0), PutLeU16(rec + 16, 0), PutLeU16(rec + 18, 0);
    // The top byte of the old word is split from its low 24 bits: 0x05001234 gives 5 here and
    // 0x00001234 at offset 24. This must follow the line above, which zeroes bytes 16 to 19.
    rec[17] = static_cast<std::uint8_t>(o4 >> 24);
    PutLeU32(rec + 20, o8);
    PutLeU32(rec + 24, o4 & 0x00FFFFFF);
    PutLeU32(rec + 28, 0xFFFFFFFF);
}

// Turns a 44-byte layer record into the 360-byte one. Values that older layouts kept once in the
// header are copied into the layer, so the header must already be in its present layout. The
// transform and the final state are filled in afterwards by ConvertStages.
void ConvertLayer(const std::uint8_t* old, std::uint8_t* rec, void* context) {
    auto* c = static_cast<ConvertContext*>(context);
    std::uint8_t* h = c->header;
    const std::uint8_t b36 = old[36], b37 = old[37];
    const std::uint32_t strokes = LeU32(old + 24), z28 = LeU32(old + 28), z32 = LeU32(old + 32);
    std::uint8_t keep[6];
    std::memcpy(keep, old + 38, 6);
    std::memset(rec + 24, 0, 104);
    std::memcpy(rec + 156, h + 184, 68);
    // The header holds the next free serial. Taking it and storing the successor gives successive
    // layers different serials.
    const std::uint32_t serial = LeU32(h + kMhSerial);
    PutLeU32(rec + kLySerial, serial);
    PutLeU32(h + kMhSerial, serial + 1);
    // Read as a signed value this is -1, which PrepareLayers takes to mean that the layer has no
    // link.
    PutLeU16(rec + kLyLinkIndex, 0xFFFF);
    PutLeU16(rec + kLyLinkedLayer, 0x7FFF);
    PutLeU16(rec + 328, 0x7FFF);
    PutLeU32(rec + kLyLinkedSerial, 0), PutLeU32(rec + 324, 0);
    PutLeU16(rec + kLyKey, gDisplayKey++);
    std::memcpy(rec + 332, keep, 6);
    rec[kLyState] = 1, rec[kLyLinkState] = 0;
    // The old mode byte selects the two low flag bits. Bits 0x04 and 0x08 are set in each case,
    // and ConvertStages clears them again for layers whose pixel size is known.
    PutLeU32(rec + kLyFlags, b36 == 0 ? 14 : b36 == 1 ? 15 : b36 == 2 ? 13 : 12);
    PutLeU32(rec + 344, 0);
    PutLeU32(rec + kLyStrokeStrand, strokes);
    const double dpi = ScreenDpi();
    float low, high;
    // Old byte 37 tells how the zoom limits are stored: nonzero means they are floats already,
    // zero means integer pixel counts to be divided by the resolution. A count of 192 at 96 dpi
    // becomes 2.0.
    if (b37) {
        std::memcpy(&low, &z28, 4);
        std::memcpy(&high, &z32, 4);
    } else {
        low = static_cast<float>(z28 / dpi);
        high = static_cast<float>(z32 / dpi);
    }
    const float largest = std::max(low, high);
    // A larger limit of 400000 pixels or more is raised to 999999. At 96 dpi a limit near 4167
    // becomes about 10417. The finite test and the clamp keep the conversion to an integer in
    // range.
    if (std::isfinite(largest) && ClampToInt(largest * dpi + 0.5, 0, 1 << 30) >= 400000) {
        if (high >= low)
            high = static_cast<float>(999999 / dpi);
        else
            low = static_cast<float>(999999 / dpi);
    }
    PutLeF32(rec + kLyZoomLow, low);
    PutLeF32(rec + kLyZoomHigh, high);
}

void ConvertWindow(const std::uint8_t* old, std::uint8_t* rec, void* context) {
    auto* c = static_cast<ConvertContext*>(context);
    std::uint8_t was[42];
    // The old record is copied out before rec is cleared, so the result does not depend on whether
    // the two buffers overlap.
    std::memcpy(was, old, sizeof was);
    std::memset(rec, 0, kWindowRecSize);
    rec[0] = was[0];
    // An unused window stays zero apart from the two markers written at the end, and takes no
    // number, so the names of used windows run without gaps.
    if (was[0]) {
        rec[2] = 1;
        std::memcpy(rec + 16, was + 10, 32);
        char name[32];
        std::snprintf(name, sizeof name, "Map Window %d", ++c->windows);
        CopyBounded(reinterpret_cast<char*>(rec + 48), name, 32);
        rec[3] = was[1];
        PutLeU32(rec + 8, LeU32(was + 2));
        PutLeU32(rec + 12, LeU32(was + 6));
    }
    PutLeU16(rec + 4, 0xFFFF);
    PutLeU16(rec + 6, 0x7FFF);
}

// The smallest size of the old records a converter reads.
bool OldSizeAtLeast(CStore& store, std::int32_t id, std::int32_t size) {
    return !store.HasStrand(id) || store.RecSize(id) >= size;
}

}  // namespace

// Closing a map frees its list node, so a caller that closes maps while walking must not read next
// from the closed one.
TMap* OpenMaps() {
    return gMaps;
}

int OpenMapCount() {
    return gMapCount;
}

// Yields null for 0 and for the handle of a closed map, so a handle can be kept where a pointer
// might dangle. Using find avoids inserting an entry for an unknown handle.
TMap* MapByHandle(std::uint32_t handle) {
    auto it = gMapsByHandle.find(handle);
    return it == gMapsByHandle.end() ? nullptr : it->second;
}

TMap* FindOpenMap(const char* path) {
    if (!PathKind(path)) return nullptr;
    for (TMap* m = gMaps; m; m = m->next)
        if (m->Path() && SameFile(m->Path(), path) == 0) return m;
    return nullptr;
}

// The map is registered before the file is opened, since Finish stamps the handle into records. A
// failed open leaves the object registered too: the caller has to test Opened() and still close
// it.
TMap::TMap(const char* path, int flags) {
    next = gMaps;
    gMaps = this;
    ++gMapCount;
    ordinal_ = gMapOrdinal++;
    handle_ = ++gMapHandle;
    gMapsByHandle[handle_] = this;
    opened_ = OpenDocument(path, flags);
}

// The order matters: the cache drops its entries while the map still exists, and ReleaseLinks
// writes to link records, so it has to run before the store closes. Registration ends last, which
// keeps the handle valid during the teardown.
TMap::~TMap() {
    CacheDropMap(this);
    CacheSetReservation(0);
    ReleaseLinks();
    tileFile_.reset();
    store_.Close();
    TMyPalette::Release(&palette_);
    // Walking the addresses of the next pointers lets the head be removed like any other node.
    for (TMap** at = &gMaps; *at; at = &(*at)->next)
        if (*at == this) {
            *at = next;
            break;
        }
    --gMapCount;
    gMapsByHandle.erase(handle_);
}

// Deletes the object, so it must come from new and the caller's pointer is dead afterwards. A lock
// count other than zero is reported but does not stop the close.
int TMap::Close() {
    if (lockCount != 0) ShowMessageF("Map Lock Count Error");
    delete this;
    return 0;
}

TMap* TMap::LinkedMap(std::int32_t linkIndex) const {
    return linkIndex >= 0 && static_cast<std::size_t>(linkIndex) < links_.size() ? links_[linkIndex]
                                                                                 : nullptr;
}

// Keeps the pointer in links_ and the matching handle in the link record, 0 for null. The vector
// grows on demand with null slots; a negative index is ignored.
void TMap::SetLinkedMap(std::int32_t linkIndex, TMap* map) {
    if (linkIndex < 0) return;
    if (static_cast<std::size_t>(linkIndex) >= links_.size())
        links_.resize(static_cast<std::size_t>(linkIndex) + 1);
    links_[linkIndex] = map;
    if (std::uint8_t* link = store_.PeekRecs(kStrandLinks, linkIndex, 1))
        PutLeU32(link + kLkMap, map ? map->Handle() : 0);
}

// Drops one lock on each linked map and closes those that reach zero: a count of 2 falls to 1 and
// the map stays open, a count of 1 falls to 0 and it goes. The result leaves out maps closed in
// turn by those closings.
int TMap::ReleaseLinks() {
    int closed = 0;
    for (std::size_t i = 0; i < links_.size(); ++i) {
        TMap* m = links_[i];
        if (!m) continue;
        // The slot is cleared before the close, so that maps linking to each other cannot release
        // the same link twice when the close leads back here.
        SetLinkedMap(static_cast<std::int32_t>(i), nullptr);
        if (MapByHandle(m->Handle()) == m && --m->lockCount < 1) {
            m->Close();
            ++closed;
        }
    }
    return closed;
}

void CloseAllMaps() {
    // Releasing links can close other maps and unlink them from the list, so the handles are
    // collected first and each is looked up again before use.
    std::vector<std::uint32_t> handles;
    for (TMap* m = gMaps; m; m = m->next) handles.push_back(m->Handle());
    for (std::uint32_t h : handles)
        if (TMap* m = MapByHandle(h)) m->ReleaseLinks();
    while (gMaps) {
        TMap* m = gMaps;
        // Zeroing the count suppresses the lock message. Each close removes a map from the list,
        // so the loop ends.
        m->lockCount = 0;
        if (m->Close() != 0) throw Ex(kExNoMsg);
    }
}

std::string TMap::DisplayName() const {
    if (store_.FileName() && *store_.FileName()) return store_.FileName();
    char name[32];
    // The ordinal starts at 0, so the first map without a file name shows as "Untitled.1".
    std::snprintf(name, sizeof name, "Untitled.%d", ordinal_ + 1);
    return name;
}

// Checks minimum record sizes, so that later code can use fixed offsets. With current false it
// accepts the sizes of older layouts, before conversion; with true it demands the present ones.
// Larger records pass, which is why the loops step by RecSize and not by the constants.
bool TMap::CheckRecordSizes(bool current) {
    struct Need {
        std::int32_t strand, current, old;
    };
    static const Need kNeeds[] = {{kStrandHeader, kHeaderRecSize, kHeaderRecSize},
                                  {kStrandWindows, kWindowRecSize, 42},
                                  {kStrandLayers, kLayerRecSize, 44},
                                  {4, 32, 16},
                                  {5, 12, 12},
                                  {6, 88, 54},
                                  {kStrandImages, kImageRecSize, 268},
                                  {kStrandPalette, 4, 4},
                                  {kStrand11, 40, 40},
                                  {kStrandLinks, kLinkRecSize, kLinkRecSize}};
    for (const Need& n : kNeeds)
        if (!OldSizeAtLeast(store_, n.strand, current ? n.current : n.old)) {
            ReportErrorCode(kMapErr | kErrDetail | 0x33, "record size of strand %d in %s", n.strand,
                            DisplayName().c_str());
            return false;
        }
    // A missing strand passes the loop above, but a map without layers cannot be used.
    if (!store_.HasStrand(kStrandLayers)) {
        ReportErrorCode(kMapErr | kErrDetail | 0x57, "%s", DisplayName().c_str());
        return false;
    }
    return true;
}

bool TMap::OpenDocument(const char* path, int flags) {
    if (!PathKind(path)) {
        ShowMessageF("Map files can only be opened using a full path");
        return false;
    }
    // Side file names are derived from this path, so it is set before anything else can ask for
    // one.
    sideBase_ = path;
    openResult_ = store_.Open(path, "Lumenvistas Map", "Version 2.6", (flags & 1) | 6);
    if (openResult_ < 0) return false;
    // The record size is tested first because the checksum reads the full 1144 bytes.
    std::uint8_t* h =
        store_.RecSize(kStrandHeader) >= kHeaderRecSize ? store_.GetRecs(kStrandHeader, 0, 1) : nullptr;
    if (!h) {
        ReportErrorCode(kMapErr | 0x01);
        if (store_.HasStrand(kStrandHeader) && store_.RecSize(kStrandHeader) < kHeaderRecSize)
            ReportErrorCode(kMapErr | kErrDetail | 0x33, "record size of strand 0 in %s",
                            DisplayName().c_str());
        return false;
    }
    // The checksum in the first four bytes covers the rest of the header. It has to be tested
    // before the converters run, since they change the header without updating it.
    if (PlainCrc(h + 4, kHeaderRecSize - 4) != LeU32(h)) {
        ReportErrorCode(kMapErr | 0x36);
        return false;
    }
    version_ = LeU16(h + kMhVersion);
    stage_ = LeU16(h + kMhStage);
    const std::int16_t prerelease = LeI16(h + kMhPrerelease);
    // In version 3, offset 8 is the start of the transform, so the value is a prerelease mark only
    // in later versions.
    if (version_ > 3 && prerelease != 0) {
        ShowMessageF("The Map file '%s' was written with Prerelease Software and is no longer usable",
                     DisplayName().c_str());
        return false;
    }
    // Together with the next test this admits versions 3 to 5 and stages 2 to 6.
    if (version_ > 5 || stage_ >= 7) {
        ReportErrorCode(kMapErr | 0x41);
        return false;
    }
    if (version_ < 3 || stage_ < 2) {
        ShowMessageF("This old Map file format is no longer supported");
        return false;
    }
    // The header comes first: the layer converter reads the serial and a 68-byte block at their
    // present offsets.
    if (!ConvertVersions(h)) return false;
    if (store_.HasStrand(3)) store_.SetStrandLen(3, 0, 0);
    store_.TrimAll();
    // A file already at stage 6 gets no further conversion and must have the present sizes now.
    // Older ones are held to the old minimums here and to the present sizes after ConvertStages.
    if (!CheckRecordSizes(stage_ >= 6)) return false;
    if (!ConvertStages()) return false;
    if (!CheckRecordSizes(true)) return false;
    return Finish();
}

// Brings the header from version 3 to 4 and from 4 to 5, each step falling into the next, so a
// version 3 file passes through both.
bool TMap::ConvertVersions(std::uint8_t* h) {
    if (version_ == 3) {
        std::uint8_t old[kHeaderRecSize];
        // The header is rearranged in place and old and new ranges overlap, so the fields are read
        // from this copy.
        std::memcpy(old, h, sizeof old);
        // The document had one transform, which now belongs to the layers. It is kept here until
        // ConvertStages copies it into each layer in use.
        std::memcpy(oldTransform_, old + 8, 80);
        oldTransform_[80] = old[116];
        oldTransform_[81] = 8;
        oldTransform_[82] = old[116] == 8 ? 1 : 0;
        oldTransform_[83] = 1;
        PutLeU32(oldTransform_ + 84, 0);
        haveOldTransform_ = true;
        // Clears the prerelease mark and the layer level. Level 0 later makes PrepareLayers
        // translate the older "no layer" markers.
        PutLeU16(h + 8, 0), PutLeU16(h + 10, 0);
        PutLeU32(h + 12, LeU32(old + 88));
        PutLeU32(h + 16, LeU32(old + 92));
        PutLeU32(h + 20, LeU32(old + 96)), PutLeU32(h + 24, LeU32(old + 100)),
            PutLeU32(h + 28, LeU32(old + 244));
        std::memcpy(h + 32, old + 104, 224);
        // Offsets 44, 172, 176 and 180 lie within the 224 bytes just copied to 32 to 255, so they
        // have to be written after that copy.
        PutLeU32(h + 172, 1);
        h[44] = 0;
        PutLeF32(h + 176, static_cast<float>(LeF32(old + 248) / ScreenDpi()));
        PutLeU32(h + 180, LeU32(old + 252));
        std::memset(h + 256, 0, 562);
        PutLeU16(h + 818, 0xFFFF);
        version_ = 4;
    }
    if (version_ == 4) {
        // The point limit widens from 16 bits at offset 42 to 32 bits at its new place, and must
        // be read before the old field is cleared.
        PutLeU32(h + kMhMaxPoints, LeU16(h + 42));
        PutLeU16(h + 42, 0);
        version_ = 5;
    }
    PutLeU16(h + kMhVersion, version_);
    return true;
}

// Runs the conversions from the file's stage up to 6. Each block ends by raising the stage, which
// lets the next one run; a failure returns at once and the open fails.
bool TMap::ConvertStages() {
    ConvertContext context{this, nullptr, 0};
    auto convert = [&](std::int32_t id, std::uint16_t size, CStore::RecConverter fn) {
        if (!store_.HasStrand(id)) return true;
        // The header may move while the strands do: fetch it afresh for every converter.
        context.header = Header();
        return store_.ConvertStrand(id, NewDefinition(store_, id, size), fn, &context) == 0;
    };
    // The member and the header are kept in step, because PrepareLayers decides by the member.
    auto setStage = [&](std::uint16_t stage) {
        stage_ = stage;
        if (std::uint8_t* h = Header()) PutLeU16(h + kMhStage, stage);
    };
    if (stage_ == 2) {
        if (!convert(kStrandImages, kImageRecSize, &ConvertImageRecord) || !convert(6, 88, &ConvertStrand6) ||
            !convert(12, 52, nullptr) || !convert(13, 96, nullptr))
            return false;
        setStage(3);
    }
    if (stage_ == 3) {
        if (!convert(kStrandLinks, kLinkRecSize, nullptr) || !convert(4, 32, &ConvertStrand4) ||
            !convert(kStrandLayers, kLayerRecSize, &ConvertLayer))
            return false;
        // LayerPixelSize walks the layers below, so the links and the display order have to exist
        // by then.
        if (!PrepareLayers()) return false;
        const std::int32_t layers = store_.RecCount(kStrandLayers);
        for (std::int32_t i = 0; i < layers; ++i) {
            std::uint8_t* layer = store_.PeekRecs(kStrandLayers, i, 1);
            if (!layer || !layer[0]) continue;
            if (haveOldTransform_) std::memcpy(layer + kLyTransform, oldTransform_, 88);
            std::uint32_t flags = LeU32(layer + kLyFlags);
            // Layers with a known pixel size get state 2 and lose flags 0x04 and 0x08, so 14
            // becomes 2. The others get state 3, which FinestPixelSize and GetGeoInfo skip.
            if (LayerPixelSize(i) > 0.0) {
                layer[kLyState] = 2;
                flags &= ~std::uint32_t{0x0C};
            } else {
                layer[kLyState] = 3;
            }
            PutLeU32(layer + kLyFlags, flags);
        }
        // The display order holds raw pointers to layer records, and converting the windows may
        // still move strands, so Finish has to prepare the layers again.
        layersPrepared_ = false;
        setStage(4);
    }
    if (stage_ == 4) {
        if (!convert(kStrandWindows, kWindowRecSize, &ConvertWindow)) return false;
        setStage(5);
    }
    if (stage_ == 5) {
        // These records keep their 12-byte size and are changed in place.
        if (store_.HasStrand(5))
            for (std::int32_t n = 0;; ++n) {
                std::int32_t count = 0;
                std::uint8_t* recs = store_.ChunkRecs(5, n, &count);
                if (!recs) break;
                const std::int32_t size = store_.RecSize(5);
                for (std::int32_t i = 0; i < count; ++i) {
                    std::uint8_t* r = recs + std::int64_t{i} * size;
                    if (!LeU32(r)) continue;
                    // Bits 24 to 26 move to the third word and the top byte is filled with ones:
                    // 0x05001234 becomes 0xFF001234 and 0x05000000. The word is saved first
                    // because it is overwritten.
                    const std::uint32_t second = LeU32(r + 4);
                    PutLeU32(r + 4, second | 0xFF000000u);
                    PutLeU32(r + 8, second & 0x07000000u);
                }
            }
        setStage(6);
    }
    return true;
}

// Resets the run-time fields of links, layers and strokes, then builds the display order. Repeated
// calls return at once until ConvertStages clears layersPrepared_.
bool TMap::PrepareLayers() {
    if (layersPrepared_) return true;
    const std::int32_t links = store_.HasStrand(kStrandLinks) ? store_.RecCount(kStrandLinks) : 0;
    links_.assign(static_cast<std::size_t>(std::max(links, 0)), nullptr);
    // Handles are valid only within one session, so whatever the file holds here is cleared.
    for (std::int32_t i = 0; i < links; ++i)
        if (std::uint8_t* link = store_.PeekRecs(kStrandLinks, i, 1)) PutLeU32(link + kLkMap, 0);
    std::uint8_t* h = Header();
    if (!h) return false;
    const std::uint16_t level = LeU16(h + kMhLayerLevel);
    const std::int32_t layers = store_.RecCount(kStrandLayers);
    for (std::int32_t i = 0; i < layers; ++i) {
        std::uint8_t* layer = store_.PeekRecs(kStrandLayers, i, 1);
        if (!layer || !layer[0]) continue;
        if (stage_ < 5) PutLeU16(layer + kLyGroup, 0xFFFF);
        if (level < 5) {
            // At layer levels below 5 the value 1023 marked "no layer"; it becomes the present
            // marker 0x7FFF.
            if (LeU16(layer + kLyLinkedLayer) == 1023) PutLeU16(layer + kLyLinkedLayer, 0x7FFF);
            if (LeU16(layer + 328) == 1023) PutLeU16(layer + 328, 0x7FFF);
        }
        const std::int16_t linkIndex = LeI16(layer + kLyLinkIndex);
        if (linkIndex != -1) {
            std::uint8_t* link = store_.PeekRecs(kStrandLinks, linkIndex, 1);
            // A layer that points to a missing or unused link record fails the whole open.
            if (!link || !LeU32(link)) {
                ReportErrorCode(0xED0038);
                return false;
            }
            // Stored one higher, so that link 0 becomes 1 and zero still means "not linked". A
            // linked layer skips the stroke work below.
            PutLeU32(layer + 324, static_cast<std::uint32_t>(linkIndex) + 1);
            continue;
        }
        const std::int32_t strokes = static_cast<std::int32_t>(LeU32(layer + kLyStrokeStrand));
        // A layer without a stroke strand is empty, which is no error.
        if (strokes < 0 || !store_.HasStrand(strokes)) continue;
        // The loop below writes bytes 24 to 27 of each stroke, so shorter records must be refused.
        if (store_.RecSize(strokes) < kStrokeRecSize) {
            ReportErrorCode(kMapErr | kErrDetail | 0x33, "record size of strand %d in %s", strokes,
                            DisplayName().c_str());
            return false;
        }
        std::uint32_t flags = LeU32(layer + kLyFlags);
        for (std::int32_t n = 0;; ++n) {
            std::int32_t count = 0;
            std::uint8_t* recs = store_.ChunkRecs(strokes, n, &count);
            if (!recs) break;
            const std::int32_t size = store_.RecSize(strokes);
            for (std::int32_t k = 0; k < count; ++k) {
                std::uint8_t* stroke = recs + std::int64_t{k} * size;
                PutLeU32(stroke + 24, 0);
                // One stroke with this bit set is enough to take flag 0x08 from the whole layer.
                if (stroke[7] & 1) flags &= ~std::uint32_t{0x08};
            }
        }
        PutLeU32(layer + kLyFlags, flags);
    }
    if (BuildDisplayOrder() != 0) return false;
    layersPrepared_ = true;
    return true;
}

// Sorts the layers by their signed 16-bit key and renumbers them from 0. Keys 7, 3, 7 on layers 0,
// 1, 2 give the order 1, 0, 2: equal keys keep the iterator's order because the sort is stable.
// The entries point into the layer records and must be rebuilt if those move.
int TMap::BuildDisplayOrder() {
    order_.clear();
    TMapIterate it(this, kItLinks | kItNoFollow);
    while (it.NextLayer()) order_.push_back({it.LayerIndex(), it.RootLayer()});
    std::stable_sort(order_.begin(), order_.end(),
                     [](const TLayerDisplayOrder& a, const TLayerDisplayOrder& b) {
                         return LeI16(a.record + kLyKey) < LeI16(b.record + kLyKey);
                     });
    for (std::size_t i = 0; i < order_.size(); ++i)
        PutLeU16(order_[i].record + kLyKey, static_cast<std::uint16_t>(i));
    return 0;
}

// Takes the palette from the map or from default.pdt and then tries to load the matching inverse
// table. Without 1 to 256 colours it fails; without an inverse table it still succeeds.
bool TMap::LoadColourTables() {
    std::uint8_t* h = Header();
    std::vector<std::uint8_t> entries;
    TFileMapping pdt;
    if (h[kMhPaletteStored]) {
        const std::int32_t n = store_.HasStrand(kStrandPalette) ? store_.RecCount(kStrandPalette) : 0;
        // A count outside 1 to 256 skips the loop, leaves no entries and so fails at the count
        // test below.
        for (std::int32_t chunk = 0; n > 0 && n <= 256; ++chunk) {
            std::int32_t count = 0;
            std::uint8_t* recs = store_.ChunkRecs(kStrandPalette, chunk, &count);
            if (!recs) break;
            const std::int32_t size = store_.RecSize(kStrandPalette);
            for (std::int32_t i = 0; i < count; ++i)
                entries.insert(entries.end(), recs + i * size, recs + i * size + 4);
        }
    } else {
        const TStr path = ModulePath("default.pdt");
        const auto* data =
            static_cast<const std::uint8_t*>(pdt.Open(path.c_str(), false, 1, kOpenExisting, 0, 0));
        // The file must have exactly this size: two tables of 0x10000 bytes, then 0x400 bytes that
        // hold 256 entries of four bytes.
        if (data && pdt.Size() == 0x20400) entries.assign(data + 0x20000, data + 0x20400);
    }
    // An inverse table fits one set of colours, so the old one goes before the palette changes.
    if (palette_) palette_->FreeInverse();
    const int count = static_cast<int>(entries.size() / 4);
    if (count < 1 || count > 256) return false;
    if (palette_) {
        if (!palette_->Set(entries.data(), count, 0)) return false;
    } else {
        palette_ = new (std::nothrow) TMyPalette(entries.data(), count, 0);
        if (!palette_) return false;
    }
    std::string source;
    // A map whose own inverse table has been written keeps it in the side file of role 1.
    if (h[kMhPaletteStored] && h[kMhInverseWritten] == 1)
        SideFileForRole(1, &source);
    else
        source = ModulePath("default.pdt");
    std::uint64_t at = 0;
    if (GreyScaleMode()) {
        palette_->MakeGray(0);
        // The table for grey display follows the colour table in the same file.
        at = 0x10000;
    }
    if (FileExistsAt(source.c_str())) {
        std::uint8_t* map = palette_->AllocInverse();
        // A table that cannot be read in full is dropped, so a partly filled one is not used.
        if (map && !ReadFilePart(source.c_str(), map, at, 0x10000)) palette_->FreeInverse();
    }
    return true;
}

// Last step of opening, once all strands have their present layout: resets run-time fields,
// replaces unusable header values with defaults and loads the palette. The changes are made to the
// records in memory.
bool TMap::Finish() {
    if (!PrepareLayers()) return false;
    std::uint8_t* h = Header();
    if (store_.HasStrand(kStrand11))
        for (std::int32_t n = 0;; ++n) {
            std::int32_t count = 0;
            std::uint8_t* recs = store_.ChunkRecs(kStrand11, n, &count);
            if (!recs) break;
            const std::int32_t size = store_.RecSize(kStrand11);
            for (std::int32_t i = 0; i < count; ++i) {
                std::uint8_t* r = recs + std::int64_t{i} * size;
                if (!LeU16(r)) continue;
                PutLeU32(r + 32, handle_);
                PutLeU32(r + 28, 0), PutLeU32(r + 36, 0);
            }
        }
    const double dpi = ScreenDpi();
    // The negated comparison also catches NaN. At 96 dpi the default is about 10.42.
    if (!(dpi * LeF32(h + 176) > 1.0)) PutLeF32(h + 176, static_cast<float>(1000.0 / dpi));
    if (!(LeF32(h + 180) > 1.0)) PutLeF32(h + 180, 500.0f);
    // Three adjacent 40-byte projection blocks, at offsets 48, 88 and 128, are normalised through
    // a local copy.
    for (int at : {kMhProjBlock, 88, 128}) {
        ProjBlock block;
        std::memcpy(block.bytes, h + at, 40);
        ProjBlockNormalize(&block);
        std::memcpy(h + at, block.bytes, 40);
    }
    if (!GrowPointBuffer(LeI32(h + kMhMaxPoints))) {
        ReportErrorCode(kMapErr | 0x01);
        return false;
    }
    if (LeI16(h + 168) == 0) PutLeU16(h + 168, 3);
    if (LeI16(h + 170) == 0) PutLeU16(h + 170, 9);
    if (!LoadColourTables()) {
        ReportErrorCode(kMapErr | kErrDetail | 0x57, "no palette for %s", DisplayName().c_str());
        return false;
    }
    // With a stored palette but no written inverse table, the table just loaded came from
    // default.pdt and belongs to other colours, so it is discarded.
    if (h[kMhPaletteStored] && h[kMhInverseWritten] != 1) {
        palette_->FreeInverse();
        h[kMhInverseWritten] = 0;
    }
    // Opens the maps that the layers link to, recording what fails.
    FinestPixelSize(nullptr);
    return true;
}

// An index without a record and a record marked unused are both reported and give null. The
// pointer leads into the store and is not the caller's to free.
std::uint8_t* TMap::ImageFileRecord(std::int32_t index) {
    std::uint8_t* rec = store_.GetRecs(kStrandImages, index, 1);
    if (!rec || !LeU32(rec)) {
        ReportErrorCode(0x9F006C);
        return nullptr;
    }
    return rec;
}

// Returns the smallest pixel size among the layers, or DBL_MAX if none has a usable one, so
// callers must test for that. One image item stands for its whole layer: the search stops at the
// first one, even if its record is unusable.
double TMap::FinestPixelSize(const SRect* clip) {
    double finest = DBL_MAX;
    TMapIterate it(this, kItLinks | kItSkipState3);
    it.SetClip(clip);
    while (it.NextLayer()) {
        bool found = false;
        while (!found && it.NextStroke())
            while (!found && it.NextChunk())
                while (const std::uint8_t* item = it.NextItem()) {
                    if ((item[2] & 0x3F) != 0) continue;
                    // A linked layer's images are listed in the linked map, so the record comes
                    // from the iterator's map and not from this one.
                    if (std::uint8_t* rec = it.Map()->Store().PeekRecs(kStrandImages, LeU16(item + 24), 1)) {
                        const double px = LeF64(rec + 264);
                        if (LeU32(rec) && px > 0 && std::isfinite(px) && px < finest) finest = px;
                    }
                    found = true;
                    break;
                }
    }
    return finest;
}

// Reads the first image item of one layer without following links, so this map's own store is the
// right one. The result is 0.0 when the layer, an item or its record is missing.
double TMap::LayerPixelSize(std::int32_t layer) {
    TMapIterate it(this, kItLinks | kItNoFollow | kItGrouped);
    while (it.NextLayer()) {
        if (it.LayerIndex() != layer) continue;
        while (it.NextStroke())
            while (it.NextChunk())
                while (const std::uint8_t* item = it.NextItem()) {
                    if ((item[2] & 0x3F) != 0) continue;
                    std::uint8_t* rec = store_.PeekRecs(kStrandImages, LeU16(item + 24), 1);
                    return rec && LeU32(rec) ? LeF64(rec + 264) : 0.0;
                }
        return 0.0;
    }
    return 0.0;
}

// Unites the stroke boxes in pixels for each layer and converts the result once with that layer's
// transform. Boxes (0, 0, 100, 50) and (100, 0, 200, 80) give (0, 0, 200, 80). False means that
// nothing was found.
bool TMap::GetBounds(SRect* rect, std::uint32_t iterationFlags, const TDrawView* view) {
    SRectSetEmpty(rect);
    TMapIterate it(this, iterationFlags);
    if (view) it.SetScale(view->scaleValueInt, view->dpiIndex);
    while (it.NextLayer()) {
        bool any = false;
        // Starts inverted, so the first stroke sets all four sides. A layer without strokes must
        // be skipped, or this inverted box would be converted.
        std::uint32_t box[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0, 0};
        while (it.NextStroke()) {
            const std::uint8_t* s = it.Stroke();
            box[0] = std::min(box[0], LeU32(s + 8)), box[1] = std::min(box[1], LeU32(s + 12));
            box[2] = std::max(box[2], LeU32(s + 16)), box[3] = std::max(box[3], LeU32(s + 20));
            any = true;
        }
        if (!any) continue;
        SRectAddRect(rect, PixelRectToStorage(it.Transform(), {box[0], box[1], box[2], box[3]}));
    }
    return !SRectIsEmpty(*rect);
}

// Converts each stroke's box separately and unites them in storage units. The any flag tells a
// layer without strokes from one whose rectangle is empty.
SRect TMap::StrokeBounds(std::int32_t layerIndex, std::uint8_t*, bool* any) {
    SRect r;
    SRectSetEmpty(&r);
    *any = false;
    TMapIterate it(this, kItLinks | kItGrouped);
    while (it.NextLayer()) {
        if (it.LayerIndex() != layerIndex) continue;
        while (it.NextStroke()) {
            const std::uint8_t* s = it.Stroke();
            SRectAddRect(&r, PixelRectToStorage(it.Transform(),
                                                {LeU32(s + 8), LeU32(s + 12), LeU32(s + 16), LeU32(s + 20)}));
            *any = true;
        }
        break;
    }
    return r;
}

// Describes the map as one raster grid at its finest pixel size. On false, info may be partly
// filled; bitsPerPixel is not set here.
bool TMap::GetGeoInfo(TMapGeoInfo* info) {
    std::uint8_t* h = Header();
    if (!h) return false;
    std::memcpy(info->projBlock.bytes, h + kMhProjBlock, 40);
    info->storageUnit = static_cast<std::int32_t>(info->projBlock.UnitKind());
    if (!OpenProjTable()) return false;
    const std::uint8_t* entry = FindProjection(static_cast<std::int32_t>(info->projBlock.Code()));
    if (!entry) {
        CloseProjTable();
        return false;
    }
    // The entry is read before the table is closed, and the failure path above closes it too.
    info->hostCode = ProjEntryHostCode(entry);
    info->projectionUnit = ProjEntryUnitKind(entry) == 3 ? 3 : 1;
    info->unitFactor = UnitRatio(info->storageUnit, info->projectionUnit);
    CloseProjTable();
    info->pixelSize = FinestPixelSize(nullptr);
    if (!(info->pixelSize < DBL_MAX)) return false;
    SRect bounds;
    if (!GetBounds(&bounds, kItLinks | kItSkipState3, nullptr)) return false;
    // The origin is the centre of the first pixel, not its edge: a minimum of 100 with a pixel
    // size of 2 gives 101.
    info->x0 = bounds.xmin + info->pixelSize / 2;
    info->y0 = bounds.ymin + info->pixelSize / 2;
    const double w = (bounds.xmax - bounds.xmin) / info->pixelSize,
                 hgt = (bounds.ymax - bounds.ymin) / info->pixelSize;
    // Tested before the casts, since converting a double outside the integer range is undefined.
    // The negated form also rejects NaN.
    if (!(w >= 1 && hgt >= 1 && w < 0x7FFFFFFF && hgt < 0x7FFFFFFF)) return false;
    info->width = static_cast<std::int32_t>(w);
    info->height = static_cast<std::int32_t>(hgt);
    info->widthLess1 = info->width - 1;
    info->heightLess1 = info->height - 1;
    return true;
}

// Replaces the extension with at least three digits: number 7 turns "town.map" into "town.007".
std::string TMap::SideFilePath(int number) const {
    std::string base = sideBase_;
    const std::size_t ext = ExtPos(base.c_str());
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    return base.substr(0, ext) + suffix;
}

// Finds the path for a role and allots a number on first use. True means that a path was formed,
// not that the file exists; only the .obx choice for role 0 tests for that.
bool TMap::SideFileForRole(int role, std::string* path) {
    path->clear();
    // The header holds 32 two-byte numbers from offset 1080, which end exactly at its size of
    // 1144.
    if (role < 0 || role > 31) {
        ReportErrorCode(kMapErr | kErrDetail | 0x1E, "side file role %d", role);
        return false;
    }
    if (role == 0) {
        const std::string obx = sideBase_.substr(0, ExtPos(sideBase_.c_str())) + ".obx";
        if (FileExistsAt(obx.c_str())) {
            *path = obx;
            return true;
        }
    }
    std::uint8_t* h = Header();
    if (!h) return false;
    std::int16_t number = LeI16(h + kMhRoles + 2 * role);
    // Negative means no number yet. With 12 as the next free number, the role gets 12 and the
    // header moves on to 13, so later calls return the same path.
    if (number < 0) {
        number = static_cast<std::int16_t>(LeU16(h + kMhNextSideFile));
        PutLeU16(h + kMhNextSideFile, static_cast<std::uint16_t>(number + 1));
        PutLeU16(h + kMhRoles + 2 * role, static_cast<std::uint16_t>(number));
    }
    *path = SideFilePath(number);
    return true;
}

// Opens the file of role 4 once and reuses it while it is open. On failure the pointer is reset,
// so TileTagFile() does not return an unopened file. Zero means success.
int TMap::OpenTileTagFile() {
    if (tileFile_ && tileFile_->IsOpen()) return 0;
    std::string path;
    if (!SideFileForRole(4, &path)) return -1;
    tileFile_ = std::make_unique<TMapTileTagFile>(path.c_str(), kTagMustExist | kTagReadOnly, nullptr,
                                                  nullptr, kTagKindMapTiles, 0);
    if (!tileFile_->IsOpen()) {
        tileFile_.reset();
        return -1;
    }
    if (tileFile_->KindVersion() != 0) {
        ReportErrorCode(0x40);
        tileFile_.reset();
        return -1;
    }
    return 0;
}

bool TMap::ProjectionMatches(TMap* other, bool report) {
    std::uint8_t* a = Header();
    std::uint8_t* b = other ? other->Header() : nullptr;
    bool same = false;
    if (a && b) {
        ProjBlock mine, theirs;
        std::memcpy(mine.bytes, a + kMhProjBlock, 40);
        std::memcpy(theirs.bytes, b + kMhProjBlock, 40);
        // Equal blocks are not enough: a projection code below 1000 also counts as no match.
        same = ProjBlockEqual(theirs, mine, true) && mine.Code() >= 1000;
    }
    // A null other gives false without a message, since there is no name to show.
    if (!same && report && other)
        ShowMessageF("The storage projection of \"%s\" does not match this Map file.",
                     other->DisplayName().c_str());
    return same;
}

}  // namespace photo
