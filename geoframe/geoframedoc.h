#pragma once
// The server document of the embeddable map: its connection to the main
// program, the activation and error states, the table list, the stored form
// and the extent and zoom bookkeeping.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/embed/embedframe.h"

class CGeoframeView;

// One table of the map as the server knows it.
class COVTableInfo {
  public:
    std::string path;
    std::string alias;
    std::int32_t kindFlags = 0;
    void Serialize(EmbedArchive& ar);
};

class CGeoframeDoc : public EmbedServerDoc {
  public:
    CGeoframeDoc();
    ~CGeoframeDoc() override;
    static CGeoframeDoc* Active();

    // Framework overrides.
    bool OnNewDocument() override;
    EmbedServerItem* OnGetEmbeddedItem() override;
    EmbedFrame* CreateInPlaceFrame(std::uint32_t parent) override;
    void DestroyInPlaceFrame(EmbedFrame* frame) override;
    void OnDeactivate() override;
    void OnDeactivateUI(bool undoable) override;
    void OnFrameWindowActivate(bool activate) override;
    void OnDocWindowActivate(bool activate) override;
    void OnShowControlBars(EmbedFrame* frame, bool show) override;
    bool OnUpdateDocument() override;
    void OnShowDocument(bool show) override;
    void OnSetItemRects(const EmbedRect& position, const EmbedRect& clip) override;
    void Serialize(EmbedArchive& ar) override;

    // Callbacks of the main program.
    int SetStatusText(const std::string& text);
    int WindowContentsChanged(std::int32_t windowId);

    void Connect();
    void ReportError();
    void MarkChanged(int kind);
    void LoadTables();
    int AddTable(const std::string& path, const std::string& alias);
    void RemoveTable(const std::string& alias);
    void ClearTables();
    std::int32_t ClassifyTable(const std::string& alias);
    int TableCount() const { return static_cast<int>(tables_.size()); }
    const COVTableInfo* TableAt(int i) const {
        return i >= 0 && i < TableCount() ? tables_[static_cast<std::size_t>(i)].get() : nullptr;
    }
    int MappableTableCount() const { return mappableCount_; }
    int ColumnFlagTableCount() const { return columnFlagCount_; }
    CGeoframeView* View() const;
    void ClearWorkspaceText();

    // Stored form, extent and zoom.
    void SetExtent(EmbedSize size);
    bool GetZoom(EmbedSize* numerator, EmbedSize* denominator);
    bool ComputeZoom();
    double ZoomRatio() const;
    void ViewSized(CGeoframeView* view, int width, int height);
    bool GetWindowExtent(EmbedSize* out) const;
    bool GetViewportExtent(EmbedSize* out) const;
    bool GetNaturalExtent(EmbedSize* out) const;
    int PointsToUnits(int points) const;

    // State that the other classes read and set.
    int ErrorState() const { return errorState_; }
    void SetErrorState(int state) { errorState_ = state; }
    int InPlaceState() const { return inPlaceState_; }
    bool mapPresent = false;
    bool connected = false;
    std::string workspaceText;
    std::int32_t storedTextLength = 0;
    bool storedTextPresent = false;
    bool extentSet = false;
    bool needsUpdate = false;
    bool legendAvailable = false;
    bool ownPositionRequest = false;
    bool zoomValid = false;
    bool zoomRecompute = false;

  private:
    void ComputeUnitsPerInch();
    void ServeCallbacks();
    std::vector<std::unique_ptr<COVTableInfo>> tables_;
    EmbedSize windowExtent_;
    EmbedSize naturalExtent_;
    EmbedSize viewportExtent_;
    EmbedSize zoomDenominator_{1, 1};
    EmbedSize zoomNumerator_{1, 1};
    int unitsPerInchX_ = 0, unitsPerInchY_ = 0;
    int errorState_ = 0;
    int inPlaceState_ = 0;
    int mappableCount_ = 0;
    int columnFlagCount_ = 0;
    std::string callbackPath_;
};

// The path of the document's callback object on the bus.
constexpr const char* kGeoframeCallbackPath = "/org/orvane/Map/Callback";
