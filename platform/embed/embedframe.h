#pragma once
// The server side of embedding: the small application framework that an
// embedding server is written against (application, server document,
// server item, view, main and in-place frames, drawing contexts, message
// boxes, the wait cursor, file and list dialogs), over Qt and X11 window
// embedding, driven by the object conversation of embedbus.h. The server
// overrides the virtual operations; the base operations are the framework's
// behaviour. No Qt type appears here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbus/dbusbus.h"
#include "platform/embed/embedarchive.h"

struct EmbedSize {
    int cx = 0, cy = 0;
    bool operator==(const EmbedSize& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const EmbedSize& o) const { return !(*this == o); }
};
struct EmbedRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Aspects and verbs as containers name them.
enum : int { kEmbedAspectContent = 1 };
enum : int {
    kEmbedVerbPrimary = 0,
    kEmbedVerbOpen = 1,
    kEmbedVerbShow = -1,
    kEmbedVerbOpenWindow = -2,
    kEmbedVerbHide = -3,
    kEmbedVerbUiActivate = -4,
    kEmbedVerbInPlaceActivate = -5,
};
// Message box types and answers.
enum : unsigned {
    kEmbedMbOk = 0x0,
    kEmbedMbYesNo = 0x4,
    kEmbedMbIconQuestion = 0x20,
    kEmbedMbIconInformation = 0x40,
    kEmbedMbIconStop = 0x10,
};
enum : int { kEmbedIdOk = 1, kEmbedIdCancel = 2, kEmbedIdYes = 6, kEmbedIdNo = 7 };

// ---- the resource library ------------------------------------------------------------
// Loads a resource library by file name from the program's library folder
// (../lib beside the program's folder, or the program's own folder).
bool EmbedResLoad(const char* fileName);
bool EmbedResLoaded();
void EmbedResFree();
// A string of the library; false when it has none.
bool EmbedResString(unsigned id, std::string* out);
std::string EmbedResText(unsigned id);
// A data resource of the library (kind as its data folders: 2 bitmap, 4 menu, 10 raw).
bool EmbedResData(int kind, unsigned id, std::string* out);

// A message number of the process for a name (the same name, the same
// number); 0 when no more can be had.
unsigned EmbedRegisterMessage(const char* name);

// ---- drawing --------------------------------------------------------------------------
struct EmbedDCImpl;
class EmbedDC {
  public:
    ~EmbedDC();
    EmbedDC(const EmbedDC&) = delete;
    EmbedDC& operator=(const EmbedDC&) = delete;
    // The logical to device mapping: anisotropic with extents and origins.
    void SetAnisotropic();
    void SetWindowOrg(int x, int y);
    void SetViewportOrg(int x, int y);
    void SetWindowExt(EmbedSize s);
    void SetViewportExt(EmbedSize s);
    EmbedSize WindowExt() const;
    EmbedSize ViewportExt() const;
    int SaveDC();
    void RestoreDC(int saved);
    // Size conversions through the context's resolution.
    EmbedSize HimetricToDevice(EmbedSize s) const;
    EmbedSize DeviceToHimetric(EmbedSize s) const;
    EmbedSize LogicalToDevice(EmbedSize s) const;
    // Plays a picture (PNG, or SVG in place of a metafile) over the logical
    // rectangle of the window extent at the window origin.
    bool PlayPicture(const std::string& bytes);
    // Text: a font by face and logical height; widths in logical units.
    void SelectFont(const std::string& face, int height, int weight);
    int TextWidth(const std::string& text) const;
    // Alignment: bottom and centre; an opaque background.
    void SetTextBottomCentre(bool on);
    void SetBackgroundOpaque(bool on);
    void TextOut(int x, int y, const std::string& text);
    void FillRect(const EmbedRect& r, std::uint32_t rgb);
    bool IsPrinting() const;
    void SetPrinting(bool on);
    // The attribute context: whether sizes can be measured against a device.
    bool HasAttributes() const;
    void SetAttributesDisplay();

    EmbedDCImpl* impl() const { return impl_.get(); }
    explicit EmbedDC(std::unique_ptr<EmbedDCImpl> impl);

  private:
    std::unique_ptr<EmbedDCImpl> impl_;
};

// ---- commands --------------------------------------------------------------------------
struct EmbedCmdUI {
    unsigned id = 0;
    bool enabled = true;
    int check = 0;  // 0, 1
    bool radio = false;
    void Enable(bool on) { enabled = on; }
    void SetCheck(int on) { check = on; }
    void SetRadio(bool on) {
        radio = true;
        check = on ? 1 : 0;
    }
};

class EmbedServerDoc;
class EmbedServerItem;
class EmbedView;
struct EmbedFrameImpl;

// A frame: the object opened in its own window, or edited in place.
class EmbedFrame {
  public:
    virtual ~EmbedFrame();
    bool IsInPlace() const { return inPlace_; }
    EmbedView* View() const { return view_; }
    std::uint32_t WindowId() const;
    bool HasWindow() const;
    // Tool bar of command buttons (0 = separator) drawn from an SVG strip of
    // 16 by 16 pixel pictures; the status bar's message pane.
    bool CreateToolBar(const std::string& strip, const std::vector<unsigned>& buttons,
                       const std::string& title);
    bool CreateStatusBar();
    void SetMessageText(const std::string& text);
    // Menus from a menu resource of the library: the frame's menu bar, or in
    // place a bar that shows beside the tool bar in the container's strip.
    bool LoadMenu(unsigned id);
    // The tool bar's window when it floats and shows (0 otherwise), to disable.
    void EnableFloatingToolBar(bool on);
    bool ToolBarFloatsVisible() const;
    // Size changes of the frame's window (outer size, position kept).
    void SetSizeKeepPosition(int width, int height);
    EmbedSize OuterSize() const;
    void BringToFront();
    // The window that owns the program's message boxes, or clears that.
    void SetOwnerWindow(std::uint32_t xid);

    // Overrides.
    virtual int OnCreate() { return 0; }
    // In place: the container asked for the control bars.
    virtual bool OnCreateControlBars(std::uint32_t containerFrame, std::uint32_t toolBarWindow) {
        (void)containerFrame;
        (void)toolBarWindow;
        return true;
    }
    // In place, the frame asks the container for a new position (base: asks).
    virtual void OnRequestPositionChange(const EmbedRect& rect);

    EmbedFrameImpl* impl() const { return impl_.get(); }

  protected:
    explicit EmbedFrame(bool inPlace);
    // The base behaviour of OnRequestPositionChange.
    void RequestPositionChange(const EmbedRect& rect);

  private:
    friend class EmbedApp;
    friend class EmbedServerDoc;
    bool inPlace_;
    EmbedView* view_ = nullptr;
    std::unique_ptr<EmbedFrameImpl> impl_;
};

struct EmbedViewImpl;
class EmbedView {
  public:
    virtual ~EmbedView();
    EmbedServerDoc* Document() const { return doc_; }
    // The frame the view lies in now (in place or its own window), or null.
    EmbedFrame* Frame() const;
    bool HasWindow() const;
    std::uint32_t WindowId() const;
    EmbedSize ClientSize() const;
    void Invalidate(bool erase);
    void SetFocus();
    // The first native child window of the view (one of another program), 0 when none.
    std::uint32_t ChildWindow() const;
    bool MoveChild(std::uint32_t child, int x, int y, int width, int height);
    // Posts a message to the view's own handler, after the current event.
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // A drawing context of the view's window (prepared by OnPrepareDC).
    std::unique_ptr<EmbedDC> WindowDC();
    void CaptureMouse(bool on);
    bool HasCapture() const;
    bool IsMinimized() const;

    // Overrides.
    virtual void OnDraw(EmbedDC& dc) = 0;
    virtual void OnPrepareDC(EmbedDC& dc) { (void)dc; }
    virtual void OnSize(int width, int height) {
        (void)width;
        (void)height;
    }
    // True when the background was handled (not erased).
    virtual bool OnEraseBkgnd(EmbedDC& dc) {
        (void)dc;
        return false;
    }
    virtual void OnActivateView(bool activate) { (void)activate; }
    virtual void OnDestroy() {}
    virtual void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        (void)message;
        (void)wParam;
        (void)lParam;
    }
    virtual bool OnCommand(unsigned id) {
        (void)id;
        return false;
    }
    virtual bool OnUpdateCommand(EmbedCmdUI* ui) {
        (void)ui;
        return false;
    }

    EmbedViewImpl* impl() const { return impl_.get(); }

  protected:
    EmbedView();

  private:
    friend class EmbedApp;
    friend class EmbedServerDoc;
    EmbedServerDoc* doc_ = nullptr;
    EmbedFrame* frame_ = nullptr;
    std::unique_ptr<EmbedViewImpl> impl_;
};

class EmbedServerItem {
  public:
    explicit EmbedServerItem(EmbedServerDoc* doc) : doc_(doc) {}
    virtual ~EmbedServerItem() = default;
    EmbedServerDoc* Document() const { return doc_; }
    bool IsEmbeddedItem() const;

    virtual void Serialize(EmbedArchive& ar) { (void)ar; }
    virtual bool OnDraw(EmbedDC& dc, EmbedSize& size) = 0;
    // Base: tells the container that the aspect changed.
    virtual void OnUpdate(int aspect);
    // Base: keeps the size as the item's extent.
    virtual bool OnSetExtent(int aspect, EmbedSize size);
    // Base: the extent the container last set; false when none.
    virtual bool OnGetExtent(int aspect, EmbedSize& size);
    // Base: show in place (primary, show) or in a window of its own (open).
    virtual void OnDoVerb(int verb);
    // Whether a picture may be rendered now; rendering for a device given.
    virtual bool OnRenderPicture(bool forDevice) {
        (void)forDevice;
        return true;
    }
    void NotifySaved();
    // Puts the item on the clipboard (a picture and the object's storage).
    void CopyToClipboard(bool link);
    EmbedSize Extent() const { return extent_; }

  protected:
    bool BaseSetExtent(int aspect, EmbedSize size);
    bool BaseGetExtent(int aspect, EmbedSize& size);
    void BaseDoVerb(int verb);

  private:
    EmbedServerDoc* doc_;
    EmbedSize extent_;
};

// The one document of a server process.
class EmbedServerDoc {
  public:
    EmbedServerDoc();
    virtual ~EmbedServerDoc();
    EmbedView* GetFirstView() const { return view_; }
    EmbedServerItem* GetEmbeddedItem();
    EmbedFrame* InPlaceFrame() const { return inPlaceFrame_; }
    EmbedFrame* MainFrame() const { return mainFrame_; }
    bool HasClientSite() const { return !siteName_.empty(); }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool on = true) { modified_ = on; }
    void UpdateAllItems();
    // The zoom of the in-place object: the position's size over the
    // extent's size in pixels; false when there is none.
    bool GetZoomFactor(EmbedSize* numerator, EmbedSize* denominator) const;
    // The site's window, and its parent, of an in-place object.
    bool InPlaceSiteWindow(std::uint32_t* window, std::uint32_t* parent) const;
    std::uint32_t ContainerFrameWindow() const;
    void DeactivateAndUndo();
    void DiscardUndoState();
    void OnCloseDocument();
    // Drops one reference of the object; true when it was the last.
    bool ExternalRelease();

    // Overrides; each base behaviour is its Base... operation.
    virtual bool OnNewDocument() { return true; }
    virtual EmbedServerItem* OnGetEmbeddedItem() = 0;
    virtual EmbedFrame* CreateInPlaceFrame(std::uint32_t parent) { return BaseCreateInPlaceFrame(parent); }
    virtual void DestroyInPlaceFrame(EmbedFrame* frame) { BaseDestroyInPlaceFrame(frame); }
    virtual void OnDeactivate() { BaseDeactivate(); }
    virtual void OnDeactivateUI(bool undoable) { BaseDeactivateUI(undoable); }
    virtual void OnFrameWindowActivate(bool activate) { (void)activate; }
    virtual void OnDocWindowActivate(bool activate) { (void)activate; }
    virtual void OnShowControlBars(EmbedFrame* frame, bool show) { BaseShowControlBars(frame, show); }
    virtual bool OnUpdateDocument() { return BaseUpdateDocument(); }
    virtual void OnShowDocument(bool show) { BaseShowDocument(show); }
    virtual void OnSetItemRects(const EmbedRect& position, const EmbedRect& clip) {
        BaseSetItemRects(position, clip);
    }
    virtual void Serialize(EmbedArchive& ar) { (void)ar; }
    // Whether the storage of the last save or load was the object's own.
    bool SameAsLoad() const { return sameAsLoad_; }
    // Whether the document is being closed (also when its closing waits for
    // what runs now to end).
    bool IsClosing() const { return closing_ || closePending_; }

  protected:
    EmbedFrame* BaseCreateInPlaceFrame(std::uint32_t parent);
    void BaseDestroyInPlaceFrame(EmbedFrame* frame);
    void BaseDeactivate();
    void BaseDeactivateUI(bool undoable);
    void BaseShowControlBars(EmbedFrame* frame, bool show);
    bool BaseUpdateDocument();
    void BaseShowDocument(bool show);
    void BaseSetItemRects(const EmbedRect& position, const EmbedRect& clip);

  private:
    friend class EmbedApp;
    friend class EmbedServerItem;
    friend class EmbedFrame;
    struct Conversation;
    void Serve(const std::string& path);
    bool SiteCall(const std::string& member, const std::vector<DbusValue>* args = nullptr);
    EmbedView* view_ = nullptr;
    EmbedFrame* mainFrame_ = nullptr;
    EmbedFrame* inPlaceFrame_ = nullptr;
    std::unique_ptr<EmbedServerItem> item_;
    std::string siteName_, sitePath_, objectPath_;
    std::string storagePath_;
    EmbedRect position_, clip_;
    std::uint32_t siteWindow_ = 0, siteParent_ = 0, containerFrame_ = 0, toolBarWindow_ = 0;
    bool modified_ = false;
    bool sameAsLoad_ = false;
    bool uiActive_ = false;
    bool closing_ = false;
    bool closePending_ = false;
    int references_ = 0;
};

// The application of a server process.
class EmbedApp {
  public:
    EmbedApp();
    virtual ~EmbedApp();
    static EmbedApp* Get();
    // Runs the program: the toolkit, InitInstance, the loop, ExitInstance.
    int Run(int argc, char** argv);
    const std::vector<std::string>& Args() const { return args_; }
    std::string ProgramPath() const;

    // Overrides.
    virtual bool InitInstance() = 0;
    virtual int ExitInstance() { return 0; }
    virtual int DoMessageBox(const std::string& text, unsigned type) { return BaseMessageBox(text, type); }
    virtual bool OnIdle(long count) {
        (void)count;
        return false;
    }
    virtual void BeginWaitCursor() { DoWaitCursor(1); }
    virtual void EndWaitCursor() { DoWaitCursor(-1); }
    virtual void DoWaitCursor(int step) { BaseDoWaitCursor(step); }
    // Commands of the application (after the view's).
    virtual bool OnAppCommand(unsigned id) {
        (void)id;
        return false;
    }
    virtual bool OnUpdateAppCommand(EmbedCmdUI* ui) {
        (void)ui;
        return false;
    }

    int MessageBox(const std::string& text, unsigned type) { return DoMessageBox(text, type); }
    // Whether the program is inside a box, a dialog or a call that waits for
    // its answer: what those were started from is still on the way, so the
    // document is closed and deleted only once they have ended.
    bool Busy() const;
    void PostQuit(int code = 0);
    void Lock() { ++locks_; }
    void Unlock();
    EmbedServerDoc* ActiveDocument() const { return doc_; }
    EmbedFrame* MainWindow() const;
    int WaitCount() const { return waitCount_; }
    std::string AppName() const { return appName_; }
    void SetAppName(const std::string& name) { appName_ = name; }
    // The window of another program that owns the main window, or 0.
    void SetMainWindowOwner(std::uint32_t xid);
    bool MainWindowVisible() const;
    // One turn of the idle handling (command states refresh); the loop runs
    // the turns whenever the program waits for input.
    void RunIdleOnce();

    // The document template: what makes the document, its view and frames.
    struct Template {
        std::function<EmbedServerDoc*()> document;
        std::function<EmbedView*()> view;
        std::function<EmbedFrame*()> mainFrame;
        std::function<EmbedFrame*()> inPlaceFrame;
        // Menu resources: of the program on its own, of the object opened in
        // a window of its own, and of the object in place (which joins the
        // container's tool bar strip).
        unsigned menu = 0, embeddedMenu = 0, inPlaceMenu = 0;
    };
    void AddTemplate(Template t) { template_ = std::move(t); }
    // The class factory on the bus: the class's well-known name; with
    // multiple instances the name is given up once an object is handed out,
    // so that the next object starts a process of its own.
    bool ConnectTemplate(const std::string& classId, const std::string& busName, bool multipleInstances);
    bool RegisterAll(std::string* why);

    // Dialogs. Paths chosen, empty on cancel; `tooSmall` is set when more
    // were chosen than `capacity` bytes of names hold.
    std::vector<std::string> OpenFilesDialog(const std::string& title, const std::string& filter,
                                             const std::string& defaultExt, std::size_t capacity,
                                             bool* tooSmall, std::function<void()> help);
    // A list of names to pick several from; the chosen ones in list order.
    bool ListDialog(const std::string& title, const std::vector<std::string>& names,
                    std::vector<std::string>* chosen, std::function<void()> help);

  protected:
    int BaseMessageBox(const std::string& text, unsigned type);
    void BaseDoWaitCursor(int step);

  private:
    friend class EmbedServerDoc;
    friend class EmbedFrame;
    EmbedServerDoc* CreateDocument();
    void DocumentGone(EmbedServerDoc* doc);
    void IdleLoop();
    std::vector<std::string> args_;
    Template template_;
    std::string classId_, busName_;
    bool multiple_ = true;
    bool handedOut_ = false;
    EmbedServerDoc* doc_ = nullptr;
    // Counts the documents made, so that a watch of a container that outlives
    // its document finds it gone (a later one may take its address).
    std::uint64_t docSerial_ = 0;
    int locks_ = 0;
    int waitCount_ = 0;
    int modalLoops_ = 0;  // boxes and dialogs running their own loops
    bool quitting_ = false;
    bool inIdle_ = false;
    std::string appName_;
};
