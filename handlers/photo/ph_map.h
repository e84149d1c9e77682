#pragma once
// One open map document: a block container whose strands hold the header,
// the layers, the image files, the palette, the links to other map files and
// the strokes of the imagery. Opened read-only; older layouts are brought up
// to date in memory only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "handlers/photo/ph_bitmap.h"
#include "handlers/photo/ph_proj.h"
#include "handlers/photo/ph_store.h"
#include "handlers/photo/ph_util.h"

namespace photo {

class TMapTileTagFile;
class TDrawView;
class TMyBitmap;

// Strands of a map file and their record sizes.
inline constexpr std::int32_t kStrandHeader = 0, kStrandWindows = 1, kStrandLayers = 2, kStrandImages = 8,
                              kStrandPalette = 9, kStrand11 = 11, kStrandLinks = 14;
inline constexpr std::int32_t kHeaderRecSize = 1144, kWindowRecSize = 280, kLayerRecSize = 360,
                              kImageRecSize = 288, kLinkRecSize = 292, kStrokeRecSize = 28,
                              kStrokeItemSize = 26;

// Header offsets.
inline constexpr int kMhVersion = 4, kMhStage = 6, kMhPrerelease = 8, kMhLayerLevel = 10, kMhIdentity = 20,
                     kMhNextSideFile = 40, kMhPaletteStored = 45, kMhInverseWritten = 46,
                     kMhLargestDepth = 47, kMhProjBlock = 48, kMhSerial = 172, kMhMaxPoints = 252,
                     kMhImageFolder = 820, kMhRoles = 1080;
// Layer offsets.
inline constexpr int kLyGroup = 154, kLyTransform = 224, kLySerial = 312, kLyLinkIndex = 316,
                     kLyLinkedLayer = 318, kLyLinkedSerial = 320, kLyKey = 330, kLyState = 338,
                     kLyLinkState = 339, kLyFlags = 340, kLyStrokeStrand = 348, kLyZoomLow = 352,
                     kLyZoomHigh = 356;
// Link offsets.
inline constexpr int kLkPath = 4, kLkIdentity = 264, kLkMap = 276, kLkFailure = 280;

struct TMapGeoInfo {
    std::int32_t bitsPerPixel = 0;
    std::int32_t storageUnit = 1;
    std::int32_t hostCode = 0;
    std::int32_t projectionUnit = 1;
    double unitFactor = 1.0;
    double pixelSize = 0;
    double x0 = 0, y0 = 0;
    std::int32_t width = 0, height = 0, widthLess1 = 0, heightLess1 = 0;
    ProjBlock projBlock{};
};

class TMap {
  public:
    struct TLayerDisplayOrder {
        std::uint16_t layer;
        std::uint8_t* record;
    };

    // flags bit 0 reaches the container (its flags are bit 0 OR 6).
    TMap(const char* path, int flags);
    ~TMap();
    TMap(const TMap&) = delete;
    TMap& operator=(const TMap&) = delete;

    bool Opened() const { return opened_; }
    int Close();
    int ReleaseLinks();
    bool GetGeoInfo(TMapGeoInfo* info);
    double FinestPixelSize(const SRect* clip);
    double LayerPixelSize(std::int32_t layer);
    bool GetBounds(SRect* rect, std::uint32_t iterationFlags, const TDrawView* view);
    std::uint8_t* ImageFileRecord(std::int32_t index);
    bool SideFileForRole(int role, std::string* path);
    std::string SideFilePath(int number) const;
    int OpenTileTagFile();
    TMapTileTagFile* TileTagFile() const { return tileFile_.get(); }
    std::string DisplayName() const;
    bool ProjectionMatches(TMap* other, bool report);
    int BuildDisplayOrder();
    // Draws the map into a 24-bit band bitmap whose pixels the view maps.
    int Render(TMyBitmap* canvas, const TDrawView& view, std::uint32_t iterationFlags);
    // Reports a damaged stroke-data reference once per map.
    bool FirstReportOf(std::int32_t dataRef);
    SRect StrokeBounds(std::int32_t layerIndex, std::uint8_t* layer, bool* any);

    CStore& Store() { return store_; }
    std::uint8_t* Header() { return store_.PeekRecs(kStrandHeader, 0, 1); }
    const std::vector<TLayerDisplayOrder>& DisplayOrder() const { return order_; }
    TMyPalette* Palette() const { return palette_; }
    const char* Path() const { return store_.FileName(); }
    bool ReadOnly() const { return store_.ReadOnly; }
    // The map of a link record (run time), by its index.
    TMap* LinkedMap(std::int32_t linkIndex) const;
    void SetLinkedMap(std::int32_t linkIndex, TMap* map);
    std::uint32_t Handle() const { return handle_; }
    int lockCount = 0;
    TMap* next = nullptr;

  private:
    bool OpenDocument(const char* path, int flags);
    bool ConvertVersions(std::uint8_t* h);
    bool ConvertStages();
    bool PrepareLayers();
    bool Finish();
    bool LoadColourTables();
    bool CheckRecordSizes(bool current);

    std::int32_t ordinal_ = 0;
    std::uint32_t handle_ = 0;
    CStore store_;
    std::vector<TLayerDisplayOrder> order_;
    bool opened_ = false;
    int openResult_ = -1;
    TMyPalette* palette_ = nullptr;
    std::uint16_t version_ = 0, stage_ = 0;
    bool layersPrepared_ = false;
    std::int32_t mapWindows_ = 0;
    std::unique_ptr<TMapTileTagFile> tileFile_;
    std::string sideBase_;
    std::vector<TMap*> links_;
    std::vector<std::int32_t> reported_;
    std::uint8_t oldTransform_[88] = {};
    bool haveOldTransform_ = false;
};

// The list of open maps.
TMap* OpenMaps();
int OpenMapCount();
TMap* FindOpenMap(const char* path);
TMap* MapByHandle(std::uint32_t handle);
void CloseAllMaps();

}  // namespace photo
