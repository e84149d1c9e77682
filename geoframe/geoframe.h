#pragma once
// The embedded map server's application and its two frames.
#include <cstdint>
#include <string>

#include "platform/embed/embedframe.h"

class CGeoframeApp : public EmbedApp {
  public:
    static CGeoframeApp* App();
    static unsigned MapObjectInsertion();

    bool InitInstance() override;
    int ExitInstance() override;
    int DoMessageBox(const std::string& text, unsigned type) override;
    bool OnIdle(long count) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void DoWaitCursor(int step) override;
    bool OnAppCommand(unsigned id) override;
    bool OnUpdateAppCommand(EmbedCmdUI* ui) override;

    // The modal bracket around message boxes and the main program's dialogs.
    EmbedFrame* BeginModal();
    void EndModal(EmbedFrame* focus);
    bool Modal() const { return modal_; }
    // The wait cursor that never captures the mouse.
    void BeginWaitCursorPlain();
    void EndWaitCursorPlain();
    const std::string& HelpFile() const { return helpFile_; }
    void ShowHelp(long topic);

  private:
    bool WriteRegistration();
    bool modal_ = false;
    bool captureAllowed_ = true;
    std::string helpFile_;
    std::string settingsKey_;
};

class CMainFrame : public EmbedFrame {
  public:
    CMainFrame() : EmbedFrame(false) {}
    int OnCreate() override;
};

class CInPlaceFrame : public EmbedFrame {
  public:
    CInPlaceFrame() : EmbedFrame(true) {}
    int OnCreate() override;
    bool OnCreateControlBars(std::uint32_t containerFrame, std::uint32_t toolBarWindow) override;
    void OnRequestPositionChange(const EmbedRect& rect) override;
};

// The class of the embeddable map object.
constexpr const char* kGeoframeClassId = "{1D42EC71-7B28-11CE-B83D-00AA002C4F58}";
constexpr const char* kGeoframeBusName = "org.orvane.Map";
