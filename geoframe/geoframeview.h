#pragma once
// The one view of the map document: the main program's map window lives in
// it as a child window; the view restores stored maps, follows the map's
// legend and the Info tool window, and carries the map's commands.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/embed/embedframe.h"

class CGeoframeDoc;

class CGeoframeView : public EmbedView {
  public:
    CGeoframeView();
    ~CGeoframeView() override;
    CGeoframeDoc* GetDocument() const;

    // Framework overrides.
    void OnDraw(EmbedDC& dc) override;
    void OnPrepareDC(EmbedDC& dc) override;
    void OnSize(int width, int height) override;
    bool OnEraseBkgnd(EmbedDC& dc) override;
    void OnActivateView(bool activate) override;
    void OnDestroy() override;
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(EmbedCmdUI* ui) override;

    int OnMapObjectInsertion(std::uintptr_t wParam, std::intptr_t lParam);
    int SetApplicationWindow();
    void InstallMenuAndDialogs();
    int RestoreMap();
    void ResetMap();
    void SetNextDocumentParent(int style);
    void SendContainerZoom();
    void ParentInfoWindow();
    void UnparentInfoWindow();
    void CreateLegend();
    void ShowLegend(bool show);
    void CloseLegend();
    void OnMapContentsChanged(std::uint32_t windowId);
    void CheckCommand806();
    // While the view draws for the server item, the item's context; else the
    // view's own, kept in `own` until ReleaseDrawingDC.
    EmbedDC* GetDrawingDC(std::unique_ptr<EmbedDC>* own);
    void ReleaseDrawingDC(std::unique_ptr<EmbedDC>* own);

    // Drawing (the server item's and the placeholder).
    // Whether a picture was drawn (the main program may fail to give its own).
    bool DrawForItem(EmbedDC& dc);
    bool DrawMapPicture(EmbedDC& dc);
    void DrawPlaceholder(EmbedDC& dc);
    int FitMapWindow();
    // Asks the main program for a picture of the map, kept to stand in for
    // its window should that go.
    void KeepMapPicture();

    std::uint32_t MapWindowId() const { return mapWindowId_; }
    bool LegendShown() const { return legendShown_; }
    bool DrawingPlaceholder() const { return drawingPlaceholder_; }

  private:
    void OnAddLayers();
    void OnCloseTables();
    void OnCloseAll();
    void OnLeaveInPlace();
    void RunBracketed(int command);
    void SelectTool(unsigned command);
    std::string OpenOneTable(const std::string& path);
    std::vector<std::string> ChooseFiles();
    std::uint32_t mapWindowId_ = 0;
    bool command806Available_ = false;
    bool applicationWindowSet_ = false;
    bool addingLayers_ = false;
    bool restoring_ = false;
    bool mapRestored_ = false;
    bool drawingPlaceholder_ = false;
    EmbedDC* itemDC_ = nullptr;
    bool drawingForItem_ = false;
    std::uint32_t legendWindowId_ = 0;
    bool legendShown_ = false;
    bool legendWanted_ = true;
    bool infoWindowParented_ = false;
    int currentTool_ = 0;
    std::string lastPicture_;  // the map's last picture (PNG)
};

// The table list dialog: names offered, names chosen in list order.
class CTableListDlg {
  public:
    void AddName(const std::string& name) { names_.push_back(name); }
    int DoModal();
    std::string GetFirstSelected();
    std::string GetNextSelected();
    int SelectedCount() const { return static_cast<int>(selected_.size()); }

  private:
    std::vector<std::string> names_;
    std::vector<std::string> selected_;
    std::size_t position_ = 0;
};
