// The framework of an embedding server over Qt: the application and its
// loop, the document's object conversation, the item, the view and the two
// frames (docs/embedding.md says what a container does on the other side).
#include "platform/embed/embedframe.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/embed/embedbus.h"
#include "platform/embed/embeddc_impl.h"
#include "platform/embed/embedframe_impl.h"
#include "platform/embed/embedreg.h"
#include "platform/embed/embedstore.h"
#include "platform/embed/embedx11.h"

namespace {

// Runs an embedding server as a Qt program: the container's calls arrive over the session bus, and
// one document at a time answers them. RegisterAll publishes a factory whose call makes the
// document and has it serve its own object path; from there the container drives it by verbs,
// extents, pictures and saves. The document moves its single view between an in-place frame inside
// the container's window and a main frame of its own. Calls back to the container go through the
// recorded site name and path, and may let other calls in while they wait. Closing and deleting
// are therefore put off while a box or such a call is under way, and the process ends after its
// document.
EmbedApp* gEmbedApp = nullptr;

// ---- the resource library -----------------------------------------------------------------
void* gResLibrary = nullptr;
using ResStringFn = int (*)(unsigned, char*, int);
using ResDataFn = int (*)(int, unsigned, const char*, const char**, unsigned*);
// Points into gResLibrary, so it is set after the library opens and cleared when it closes.
// EmbedResString treats null as having no strings at all.
ResStringFn gResString = nullptr;
// May stay null after a successful load, because EmbedResLoad insists on the string function
// alone. EmbedResData then reports every resource as absent.
ResDataFn gResData = nullptr;

// Folder of the running program, without a trailing slash: /opt/map/bin/server gives /opt/map/bin.
// A program in the root folder gives an empty string, which still works because callers append a
// slash first.
std::string SelfFolder() {
    char path[4096] = {};
    // readlink writes no terminating zero and returns the length, so the string below is built
    // from n. Zero or a negative result falls back to the current folder.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string p(path, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/'));
}

// Reads the bytes as Latin-1, one byte to a character, and stops at the first zero byte because it
// goes through c_str().
QString FromLatin(const std::string& s) {
    return QString::fromLatin1(s.c_str());
}

// The way back to one byte per character. Text outside Latin-1 does not survive it, which matters
// for file names picked in a dialog.
std::string ToLatin(const QString& s) {
    return s.toLatin1().toStdString();
}

// A fixed scale, not the screen's own: GetZoomFactor and CopyToClipboard must turn the same extent
// into the same number of pixels.
constexpr int kPixelsPerInch = 96;

// Extents come in hundredths of a millimetre, 2540 to the inch. Adding 1270, half the divisor,
// rounds a positive value to the nearest pixel: 10160 gives 384 and 7620 gives 288. The product is
// taken in long long because it would pass the range of int from about 22 million units on.
int FrameHimetricToPixels(int v) {
    return static_cast<int>((static_cast<long long>(v) * kPixelsPerInch + 1270) / 2540);
}

// Wraps a window known by its X id alone. Zero gives null, which the callers hand on to Qt as "no
// parent" or "no owner".
QWindow* ForeignWindow(std::uint32_t xid) {
    return xid ? QWindow::fromWinId(static_cast<WId>(xid)) : nullptr;
}

// The window manager keeps a window in front of its owner only when the
// owner is a top-level window: a window inside another is owned by the top-level it lies in.
QWindow* OwnerWindow(std::uint32_t xid) {
    return ForeignWindow(xid ? EmbedX11TopLevel(xid) : 0);
}

// Counts a box's or dialog's own loop for the life of the guard. A box that
// shows takes the mouse: a window that holds it for the wait cursor lets it
// go meanwhile and takes it back afterwards.
struct ModalLoop {
    // Borrowed from the application, where Busy() reads it. While it is above zero, closing and
    // deleting the document are put off, so the guard must live for the whole of exec().
    int* count;
    // A QPointer, because the widget may be deleted while the box runs its loop. The destructor
    // then finds null and leaves the mouse alone.
    QPointer<QWidget> grabber;
    explicit ModalLoop(int* c) : count(c), grabber(QWidget::mouseGrabber()) {
        ++*count;
        if (grabber) grabber->releaseMouse();
    }
    ~ModalLoop() {
        --*count;
        // The mouse is taken back just when a wait is still counted. If the wait ended while the
        // box was up, grabbing again would hold the mouse with nobody due to release it.
        if (grabber && EmbedApp::Get() && EmbedApp::Get()->WaitCount() > 0) grabber->grabMouse();
    }
    // A copy would lower the count a second time on its way out, and Busy() would report false
    // with a box still open.
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;
};

// A box or dialog of the program belongs to the frame the object shows in:
// in place, the container's window.
void OwnDialog(QWidget* dialog) {
    EmbedApp* app = EmbedApp::Get();
    EmbedFrame* owner = app ? app->MainWindow() : nullptr;
    // Asking for the id makes Qt create the native window. Without it windowHandle() would be null
    // before the dialog is first shown, and no owner could be set.
    dialog->winId();
    if (owner && dialog->windowHandle() && owner->HasWindow())
        dialog->windowHandle()->setTransientParent(OwnerWindow(owner->WindowId()));
}

// A native top-level widget put inside a window of another program (or of
// ours) by the window system.
void PlaceInsideWindow(QWidget* w, QWindow* parent, int x, int y, int width, int height);

// Takes the parent as an X id, for windows that belong to another program. A parent of ours goes
// through PlaceInsideWidget instead.
void PlaceInside(QWidget* w, std::uint32_t parent, int x, int y, int width, int height) {
    PlaceInsideWindow(w, ForeignWindow(parent), x, y, width, height);
}

// Inside a window of ours: its own handle, never a second one of the same window.
void PlaceInsideWidget(QWidget* w, QWidget* parent, int x, int y, int width, int height) {
    // Creates the parent's native window if it has none yet, so that windowHandle() below returns
    // a handle and the child does not end up as a top-level window.
    parent->winId();
    PlaceInsideWindow(w, parent->windowHandle(), x, y, width, height);
}

// The order matters: the widget needs a native window before it has a handle, and the handle gets
// its parent before the geometry is set, so that x and y count from the parent's corner. A null
// parent leaves the widget top-level.
void PlaceInsideWindow(QWidget* w, QWindow* parent, int x, int y, int width, int height) {
    w->setAttribute(Qt::WA_NativeWindow);
    w->winId();
    QWindow* handle = w->windowHandle();
    if (!handle) return;
    handle->setParent(parent);
    // A size of zero or less is raised to one pixel, as a window cannot have an empty area.
    w->setGeometry(x, y, std::max(1, width), std::max(1, height));
    w->show();
    // Lays the children out now and not at the next pass of the event loop, so they have their
    // sizes before they are asked to repaint.
    if (w->layout()) w->layout()->activate();
    w->update();
    for (QWidget* child : w->findChildren<QWidget*>()) child->update();
    // Sends the queued window requests at once. The caller may go on to wait for an answer from
    // the container before the event loop runs again.
    EmbedX11Flush();
}

// The tool bar strip: 16 by 16 pictures side by side.
QIcon StripIcon(QSvgRenderer& strip, int index) {
    // Draws the whole strip at its own size, shifted left until the wanted picture lies over the
    // 16 by 16 image. Index 3 shifts by 48 pixels, so columns 48 to 63 remain visible and the rest
    // is cut off.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QSize whole = strip.defaultSize();
    strip.render(&p, QRectF(-16.0 * index, 0, whole.width(), whole.height()));
    // The painter has to let go of the image before the image is turned into a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

// Menu resources: "popup TEXT" ... "end", "item ID TEXT", "separator".
void ParseMenu(const std::string& text, QMenuBar* bar, EmbedFrameImpl* frame) {
    // Builds the bar line by line. The stack holds the popups still open, the innermost last; new
    // entries go into that one, and a popup met with an empty stack becomes a menu of the bar
    // itself.
    std::istringstream in(text);
    std::string line;
    std::vector<QMenu*> stack;
    // Takes the text between the first and the last quote, so quotes inside it are kept. Without a
    // pair of quotes the argument comes back whole.
    auto unquote = [](std::string s) {
        std::size_t a = s.find('"'), b = s.rfind('"');
        return a != std::string::npos && b > a ? s.substr(a + 1, b - a - 1) : s;
    };
    while (std::getline(in, line)) {
        std::size_t first = line.find_first_not_of(" \t");
        // Blank lines and lines that start with # after their indent are skipped.
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first);
        if (line.rfind("popup", 0) == 0) {
            QString title = FromLatin(unquote(line.substr(5)));
            QMenu* m = stack.empty() ? bar->addMenu(title) : stack.back()->addMenu(title);
            // The rules decide afresh as a menu opens.
            QObject::connect(m, &QMenu::aboutToShow, [frame]() { EmbedUpdateActions(frame); });
            stack.push_back(m);
        } else if (line.rfind("end", 0) == 0) {
            // A surplus "end" is ignored, so it cannot pop an empty stack.
            if (!stack.empty()) stack.pop_back();
        } else if (line.rfind("separator", 0) == 0) {
            // Separators and items outside a popup are dropped, since there is no menu to put them
            // in.
            if (!stack.empty()) stack.back()->addSeparator();
        } else if (line.rfind("item", 0) == 0 && !stack.empty()) {
            // Reading starts after the four letters of "item". strtoul skips the blanks and stops
            // at the first character that is no digit, so in 'item 120 "&Open"' it yields 120.
            unsigned id = static_cast<unsigned>(std::strtoul(line.c_str() + 4, nullptr, 10));
            QAction* a = stack.back()->addAction(FromLatin(unquote(line)));
            QObject::connect(a, &QAction::triggered, [id]() { EmbedRunCommand(id); });
            // Recorded under its command id, so that EmbedUpdateActions can enable and check it
            // later.
            frame->actions.emplace(id, a);
        }
    }
}

// The grey square in the corner of an in-place frame. Dragging it resizes nothing by itself: on
// release it works out the rectangle wanted and hands it to the frame, which asks the container.
// The new size arrives through SetObjectRects, if the container agrees.
class GripWidget : public QWidget {
  public:
    explicit GripWidget(EmbedFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
        setCursor(Qt::SizeFDiagCursor);
        setFixedSize(10, 10);
        setAutoFillBackground(true);
        setAttribute(Qt::WA_NativeWindow);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    }
    // Positions are taken on the screen, so the distance does not depend on where the grip or its
    // frame lies.
    void mousePressEvent(QMouseEvent* e) override { start_ = e->globalPosition().toPoint(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPoint d = e->globalPosition().toPoint() - start_;
        EmbedServerDoc* doc = EmbedApp::Get()->ActiveDocument();
        // A click without movement asks for nothing.
        if (!doc || (d.x() == 0 && d.y() == 0)) return;
        QWidget* w = frame_->impl()->window;
        // The frame's rectangle in its parent's coordinates, with the right and bottom edges moved
        // by the drag. A frame at 10,20 of 200 by 100 dragged by 30,-5 gives the edges 10, 20, 240
        // and 115.
        EmbedRect r{w->x(), w->y(), w->x() + w->width() + d.x(), w->y() + w->height() + d.y()};
        // A request under 20 pixels either way is dropped. It keeps the object large enough for
        // its 10 pixel grip to be caught again.
        if (r.Width() < 20 || r.Height() < 20) return;
        frame_->OnRequestPositionChange(r);
    }

  private:
    EmbedFrame* frame_;
    QPoint start_;
};

}  // namespace

// ---- resources ----------------------------------------------------------------------------

bool EmbedResLoad(const char* fileName) {
    // The library in use is released first, so a load that fails leaves no resources at all and
    // not the former ones.
    EmbedResFree();
    const std::string self = SelfFolder();
    // The lib folder next to the program's own folder comes first, then the program's own. A file
    // that is readable but will not open as a library does not end the search.
    for (const std::string& folder : {self + "/../lib", self}) {
        const std::string path = folder + "/" + fileName;
        if (access(path.c_str(), R_OK) != 0) continue;
        gResLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (gResLibrary) break;
    }
    if (!gResLibrary) return false;
    gResString = reinterpret_cast<ResStringFn>(dlsym(gResLibrary, "GfresGetString"));
    gResData = reinterpret_cast<ResDataFn>(dlsym(gResLibrary, "GfresGetResource"));
    // A library without the string function is of no use and is closed again. One without
    // GfresGetResource is accepted.
    if (!gResString) {
        EmbedResFree();
        return false;
    }
    return true;
}

bool EmbedResLoaded() {
    return gResLibrary != nullptr;
}

// The function pointers are cleared along with the handle because they point into code that is no
// longer mapped. Strings and data handed out earlier stay valid, as they were copied.
void EmbedResFree() {
    if (gResLibrary) dlclose(gResLibrary);
    gResLibrary = nullptr;
    gResString = nullptr;
    gResData = nullptr;
}

// Asks twice: a call without a buffer returns the length, a second one fills it. For five
// characters the buffer has six bytes, and the resize then drops the terminating zero. A negative
// length means there is no such string; out may be null when the caller merely wants to know that.
bool EmbedResString(unsigned id, std::string* out) {
    if (!gResString) return false;
    int n = gResString(id, nullptr, 0);
    if (n < 0) return false;
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    gResString(id, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    if (out) *out = text;
    return true;
}

// An unknown id gives empty text, the same as a string that is empty. Call EmbedResString where
// the difference counts.
std::string EmbedResText(unsigned id) {
    std::string s;
    EmbedResString(id, &s);
    return s;
}

// The bytes belong to the resource library, so they are copied before the caller sees them and
// outlive EmbedResFree. On failure out is left as it was.
bool EmbedResData(int kind, unsigned id, std::string* out) {
    if (!gResData) return false;
    const char* bytes = nullptr;
    unsigned length = 0;
    if (!gResData(kind, id, "", &bytes, &length) || !bytes) return false;
    if (out) out->assign(bytes, length);
    return true;
}

// Gives a name the same number on every call: the first name gets 0xC000, the next 0xC001, up to
// 0xFFFE, after which 0 is returned. A null or empty name gives 0 too. The numbers follow the
// order of registration in this process and mean nothing in another.
unsigned EmbedRegisterMessage(const char* name) {
    static std::map<std::string, unsigned> registered;
    if (!name || !*name) return 0;
    auto it = registered.find(name);
    if (it != registered.end()) return it->second;
    if (registered.size() >= 0x3FFF) return 0;
    const unsigned number = 0xC000u + static_cast<unsigned>(registered.size());
    registered[name] = number;
    return number;
}

// ---- commands -----------------------------------------------------------------------------

void EmbedRunCommand(unsigned id) {
    EmbedApp* app = EmbedApp::Get();
    EmbedServerDoc* doc = app ? app->ActiveDocument() : nullptr;
    EmbedView* view = doc ? doc->GetFirstView() : nullptr;
    EmbedCmdUI ui;
    ui.id = id;
    // A command runs only while its rule enables it, as a menu would refuse it.
    if (view && view->OnUpdateCommand(&ui) && !ui.enabled) return;
    // The view has the first say; what it does not handle goes to the application, which also
    // takes commands while there is no document or view.
    if (view && view->OnCommand(id)) return;
    if (app) app->OnAppCommand(id);
}

// Runs as a menu opens and from the tool bar's timer. Every action starts from a fresh EmbedCmdUI;
// the view's rule is asked first and the application's when the view has none, so nothing carries
// over from one command to the next.
void EmbedUpdateActions(EmbedFrameImpl* frame) {
    EmbedApp* app = EmbedApp::Get();
    EmbedServerDoc* doc = app ? app->ActiveDocument() : nullptr;
    EmbedView* view = doc ? doc->GetFirstView() : nullptr;
    for (auto& [id, action] : frame->actions) {
        EmbedCmdUI ui;
        ui.id = id;
        bool handled = view && view->OnUpdateCommand(&ui);
        if (!handled && app) handled = app->OnUpdateAppCommand(&ui);
        action->setEnabled(ui.enabled);
        if (ui.radio || ui.check) {
            // Qt ignores setChecked on an action that is not checkable, so this comes first.
            action->setCheckable(true);
            action->setChecked(ui.check != 0);
        } else if (action->isCheckable()) {
            // The action stays checkable once it has been made so; when the rule no longer asks
            // for a mark, the mark is taken off.
            action->setChecked(false);
        }
    }
}

// ---- the view -----------------------------------------------------------------------------

EmbedViewWidget::EmbedViewWidget(EmbedView* v) : view(v) {
    setAttribute(Qt::WA_NativeWindow);
    // Tells Qt not to clear the widget before painting, which avoids flicker. paintEvent must then
    // cover the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void EmbedViewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Equal window and viewport extents make one logical unit one pixel, until the view sets
    // another mapping. The painter lives on this stack frame, so the context must not be kept
    // after the call.
    auto impl = std::make_unique<EmbedDCImpl>();
    impl->painter = &p;
    impl->vpExt = EmbedSize{width(), height()};
    impl->winExt = impl->vpExt;
    EmbedDC dc(std::move(impl));
    // A view that does not paint its own background gets white. Without this, old pixels would
    // remain, as Qt clears nothing here.
    if (!view->OnEraseBkgnd(dc)) p.fillRect(rect(), Qt::white);
    view->OnDraw(dc);
}

void EmbedViewWidget::resizeEvent(QResizeEvent*) {
    view->OnSize(width(), height());
}

void EmbedViewWidget::focusInEvent(QFocusEvent*) {
    view->OnActivateView(true);
}

// Two widgets make up a view: the one that is drawn on and a borderless holder around it. The
// holder is what gets moved from frame to frame, so the inner widget keeps its parent throughout.
EmbedView::EmbedView() : impl_(std::make_unique<EmbedViewImpl>()) {
    impl_->holder = new QWidget(nullptr, Qt::FramelessWindowHint);
    impl_->holder->setAttribute(Qt::WA_NativeWindow);
    impl_->holder->setAutoFillBackground(true);
    impl_->widget = new EmbedViewWidget(this);
    impl_->widget->setParent(impl_->holder);
    auto* layout = new QVBoxLayout(impl_->holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(impl_->widget);
    // Both native windows are forced into being here, since the call below needs a real window id.
    impl_->holder->winId();
    impl_->widget->winId();
    EmbedX11MarkProcess(static_cast<std::uint32_t>(impl_->widget->winId()));
}

EmbedView::~EmbedView() {
    // The drawing widget and the layout are children of the holder and go with it.
    delete impl_->holder;
}

// The frame in the container wins over the document's own window. Null until CreateDocument has
// tied the view to its document.
EmbedFrame* EmbedView::Frame() const {
    if (!doc_) return nullptr;
    return doc_->InPlaceFrame() ? doc_->InPlaceFrame() : doc_->MainFrame();
}

bool EmbedView::HasWindow() const {
    return impl_->widget != nullptr;
}

std::uint32_t EmbedView::WindowId() const {
    return static_cast<std::uint32_t>(impl_->widget->winId());
}

EmbedSize EmbedView::ClientSize() const {
    return EmbedSize{impl_->widget->width(), impl_->widget->height()};
}

void EmbedView::Invalidate(bool) {
    impl_->widget->update();
}

void EmbedView::SetFocus() {
    impl_->widget->setFocus();
}

std::uint32_t EmbedView::ChildWindow() const {
    std::vector<std::uint32_t> kids = EmbedX11Children(WindowId());
    return kids.empty() ? 0 : kids.front();
}

bool EmbedView::MoveChild(std::uint32_t child, int x, int y, int width, int height) {
    return EmbedX11Move(child, x, y, width, height);
}

// Queues the message on the event loop, so OnMessage runs after the present handler has returned.
// The widget is the timer's context and is guarded as well: if the view goes first, the message is
// dropped.
void EmbedView::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    QPointer<QWidget> alive(impl_->widget);
    QTimer::singleShot(0, impl_->widget, [this, alive, message, wParam, lParam]() {
        if (alive) OnMessage(message, wParam, lParam);
    });
}

// A context with no painter, for measuring and converting coordinates and not for drawing.
// OnPrepareDC gives it the view's mapping, so its results agree with what the view draws.
std::unique_ptr<EmbedDC> EmbedView::WindowDC() {
    auto impl = std::make_unique<EmbedDCImpl>();
    impl->vpExt = ClientSize();
    impl->winExt = impl->vpExt;
    auto dc = std::make_unique<EmbedDC>(std::move(impl));
    OnPrepareDC(*dc);
    return dc;
}

void EmbedView::CaptureMouse(bool on) {
    if (on)
        impl_->widget->grabMouse();
    else
        impl_->widget->releaseMouse();
}

bool EmbedView::HasCapture() const {
    return QWidget::mouseGrabber() == impl_->widget;
}

bool EmbedView::IsMinimized() const {
    QWidget* top = impl_->holder;
    return top && top->isMinimized();
}

// ---- frames ---------------------------------------------------------------------------------

EmbedFrame::EmbedFrame(bool inPlace) : inPlace_(inPlace), impl_(std::make_unique<EmbedFrameImpl>()) {
    // In place, one borderless widget serves as window and client, and main stays null. Otherwise
    // a QMainWindow holds a separate native client widget. Later code tells the two kinds apart by
    // testing main.
    if (inPlace) {
        impl_->window = new QWidget(nullptr, Qt::FramelessWindowHint);
        impl_->client = impl_->window;
    } else {
        impl_->main = new QMainWindow;
        impl_->window = impl_->main;
        impl_->client = new QWidget;
        impl_->client->setAttribute(Qt::WA_NativeWindow);
        impl_->main->setCentralWidget(impl_->client);
    }
    impl_->window->setAttribute(Qt::WA_NativeWindow);
}

EmbedFrame::~EmbedFrame() {
    // The in-place menu bar lies in the tool bar's host once that is made.
    if (impl_->menuBar && !impl_->menuBar->parent()) delete impl_->menuBar;
    if (impl_->toolBar && !impl_->toolBar->parent()) delete impl_->toolBar;
    // Comes after the two parent checks: deleting the host deletes the bars laid out in it, and
    // their pointers may not be read after that.
    delete impl_->toolBarHost;
    delete impl_->window;
}

std::uint32_t EmbedFrame::WindowId() const {
    return impl_->window ? static_cast<std::uint32_t>(impl_->window->winId()) : 0;
}

bool EmbedFrame::HasWindow() const {
    return impl_->window != nullptr;
}

// Makes one button per id with the pictures in strip order; an id of 0 is a separator and uses up
// no picture. With the ids 101, 0, 102 the buttons get pictures 0 and 1.
bool EmbedFrame::CreateToolBar(const std::string& strip, const std::vector<unsigned>& buttons,
                               const std::string& title) {
    QToolBar* bar = new QToolBar(FromLatin(title));
    bar->setIconSize(QSize(16, 16));
    // A strip that is not valid SVG still gives a working bar, with buttons that have no picture.
    QSvgRenderer svg(QByteArray(strip.data(), static_cast<int>(strip.size())));
    int picture = 0;
    for (unsigned id : buttons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        std::string tip;
        EmbedResString(id, &tip);
        // The tip is the text after the new line of the command's string.
        std::size_t nl = tip.find('\n');
        // For a string such as "Opens a file\nOpen" the button gets "Open". A string without a new
        // line is used whole.
        QAction* a = bar->addAction(svg.isValid() ? StripIcon(svg, picture) : QIcon(),
                                    FromLatin(nl == std::string::npos ? tip : tip.substr(nl + 1)));
        a->setData(id);
        a->setObjectName(QString("command%1").arg(id));
        QObject::connect(a, &QAction::triggered, [id]() { EmbedRunCommand(id); });
        impl_->actions.emplace(id, a);
        ++picture;
    }
    impl_->toolBar = bar;
    // An in-place frame has nowhere to put the bar yet. It stays without a parent until
    // BaseShowControlBars makes the host in the container's strip.
    if (impl_->main) {
        impl_->main->addToolBar(Qt::TopToolBarArea, bar);
    }
    // A tool bar has no moment of opening at which its buttons could be refreshed, so they are
    // checked five times a second. The timer is a child of the bar, and the frame's destructor
    // removes the bar before impl_ goes, so self stays valid.
    auto* timer = new QTimer(bar);
    EmbedFrameImpl* self = impl_.get();
    QObject::connect(timer, &QTimer::timeout, [self]() { EmbedUpdateActions(self); });
    timer->start(200);
    return true;
}

// An in-place frame has no status bar and returns false; SetMessageText then does nothing.
bool EmbedFrame::CreateStatusBar() {
    if (!impl_->main) return false;
    impl_->statusBar = impl_->main->statusBar();
    return true;
}

void EmbedFrame::SetMessageText(const std::string& text) {
    if (impl_->statusBar) impl_->statusBar->showMessage(FromLatin(text));
}

bool EmbedFrame::LoadMenu(unsigned id) {
    std::string text;
    // Kind 4 is the menu text that ParseMenu reads. An id of 0 stands for no menu and returns
    // false, as does an id the library does not know.
    if (!id || !EmbedResData(4, id, &text)) return false;
    QMenuBar* bar = nullptr;
    if (impl_->main) {
        bar = impl_->main->menuBar();
    } else {
        if (!impl_->menuBar) {
            impl_->menuBar = new QMenuBar;
            // Keeps the bar an ordinary widget. A desktop that shows menus in a global bar would
            // otherwise take it, and it could not be laid into the container's strip.
            impl_->menuBar->setNativeMenuBar(false);
        }
        bar = impl_->menuBar;
    }
    bar->clear();
    ParseMenu(text, bar, impl_.get());
    return true;
}

void EmbedFrame::EnableFloatingToolBar(bool on) {
    if (impl_->toolBar && impl_->toolBar->isFloating()) impl_->toolBar->setEnabled(on);
}

bool EmbedFrame::ToolBarFloatsVisible() const {
    return impl_->toolBar && impl_->toolBar->isFloating() && impl_->toolBar->isVisible();
}

void EmbedFrame::SetSizeKeepPosition(int width, int height) {
    if (impl_->window) impl_->window->resize(width, height);
}

EmbedSize EmbedFrame::OuterSize() const {
    return impl_->window ? EmbedSize{impl_->window->width(), impl_->window->height()} : EmbedSize{};
}

void EmbedFrame::BringToFront() {
    if (impl_->window) {
        impl_->window->raise();
        impl_->window->activateWindow();
    }
}

// Zero takes the owner away. Any other id is first raised to the top-level window it lies in.
// Without a native window of its own yet, the frame ignores the call.
void EmbedFrame::SetOwnerWindow(std::uint32_t xid) {
    if (impl_->window && impl_->window->windowHandle())
        impl_->window->windowHandle()->setTransientParent(xid ? OwnerWindow(xid) : nullptr);
}

void EmbedFrame::OnRequestPositionChange(const EmbedRect& rect) {
    RequestPositionChange(rect);
}

// Sends left, top, width and height, not the right and bottom edges: the rectangle 10, 20, 240,
// 115 goes out as 10, 20, 230, 95. Nothing is sent without a container.
void EmbedFrame::RequestPositionChange(const EmbedRect& rect) {
    EmbedServerDoc* doc = EmbedApp::Get()->ActiveDocument();
    if (!doc || !doc->HasClientSite()) return;
    DbusValues args{DbusValue::Int32(rect.left), DbusValue::Int32(rect.top), DbusValue::Int32(rect.Width()),
                    DbusValue::Int32(rect.Height())};
    doc->SiteCall("OnPosRectChange", &args);
}

// ---- the item -------------------------------------------------------------------------------

bool EmbedServerItem::IsEmbeddedItem() const {
    // True for the one item the document itself owns, and false for an item without a document.
    return doc_ && doc_->item_.get() == this;
}

void EmbedServerItem::OnUpdate(int aspect) {
    if (!doc_ || !doc_->HasClientSite()) return;
    // Sent without waiting for an answer, so a change in the object does not stall on a container
    // that is slow to redraw.
    EmbedCallNoWait(doc_->siteName_, doc_->sitePath_, kEmbedSiteIface, "OnViewChange",
                    {DbusValue::Int32(aspect)});
}

bool EmbedServerItem::OnSetExtent(int aspect, EmbedSize size) {
    return BaseSetExtent(aspect, size);
}

bool EmbedServerItem::BaseSetExtent(int aspect, EmbedSize size) {
    // One extent is kept, that of the content. Other aspects are refused and leave it unchanged.
    if (aspect != kEmbedAspectContent) return false;
    extent_ = size;
    return true;
}

bool EmbedServerItem::OnGetExtent(int aspect, EmbedSize& size) {
    return BaseGetExtent(aspect, size);
}

bool EmbedServerItem::BaseGetExtent(int aspect, EmbedSize& size) {
    if (aspect != kEmbedAspectContent) return false;
    size = extent_;
    // False while no extent has been set. size has been overwritten with zeros by then, so a
    // caller must put its own default in after the call, as CopyToClipboard does.
    return size.cx != 0 || size.cy != 0;
}

void EmbedServerItem::OnDoVerb(int verb) {
    BaseDoVerb(verb);
}

// Hide and open are settled at once; any other verb tries to activate the object in place. Where a
// step of that fails, the object opens in its own window, so the user gets to edit it either way.
void EmbedServerItem::BaseDoVerb(int verb) {
    EmbedServerDoc* doc = doc_;
    if (!doc) return;
    switch (verb) {
        case kEmbedVerbHide:
            if (doc->inPlaceFrame_) {
                // The menus and bars are taken back before the frame goes, since withdrawing them
                // still needs the frame.
                doc->OnDeactivateUI(false);
                doc->OnDeactivate();
            } else {
                doc->OnShowDocument(false);
            }
            return;
        case kEmbedVerbOpen:
        case kEmbedVerbOpenWindow:
            doc->OnShowDocument(true);
            return;
        default:
            break;
    }
    // Already active in place: a second activation would build a second frame, so the present one
    // just comes to the front.
    if (doc->inPlaceFrame_) {
        doc->inPlaceFrame_->BringToFront();
        return;
    }
    // The container may refuse in-place activation, and a document without a container cannot have
    // it. Both open a window of their own.
    if (!doc->HasClientSite() || !doc->SiteCall("OnInPlaceActivate")) {
        doc->OnShowDocument(true);
        return;
    }
    EmbedAnswer window = EmbedCall(doc->siteName_, doc->sitePath_, kEmbedSiteIface, "GetWindow");
    EmbedAnswer context = EmbedCall(doc->siteName_, doc->sitePath_, kEmbedSiteIface, "GetWindowContext");
    // The context must hold six numbers: frame window, tool bar window, left, top, width and
    // height. Checking the count first keeps the reads below within the answer.
    if (!window.ok || !context.ok || context.values.size() < 6) {
        doc->OnShowDocument(true);
        return;
    }
    doc->siteWindow_ = static_cast<std::uint32_t>(window.Int());
    doc->siteParent_ = EmbedX11Parent(doc->siteWindow_);
    doc->containerFrame_ = static_cast<std::uint32_t>(context.Int(0));
    doc->toolBarWindow_ = static_cast<std::uint32_t>(context.Int(1));
    // Width and height become right and bottom edges: 10, 20, 200, 100 turns into 10, 20, 210,
    // 120. This has to be set before CreateInPlaceFrame, which places the frame by position_.
    doc->position_ = EmbedRect{static_cast<int>(context.Int(2)), static_cast<int>(context.Int(3)),
                               static_cast<int>(context.Int(2) + context.Int(4)),
                               static_cast<int>(context.Int(3) + context.Int(5))};
    doc->clip_ = doc->position_;
    EmbedFrame* frame = doc->CreateInPlaceFrame(doc->siteWindow_);
    if (!frame) {
        // The container has already agreed to the activation, so it is told that it is over before
        // the object opens elsewhere.
        doc->SiteCall("OnInPlaceDeactivate");
        doc->OnShowDocument(true);
        return;
    }
    doc->SiteCall("OnUIActivate");
    // Set before the bars are shown. BaseDeactivateUI does nothing while this is false, so the
    // bars could not be withdrawn without it.
    doc->uiActive_ = true;
    doc->OnShowControlBars(frame, true);
    doc->OnDocWindowActivate(true);
    doc->OnFrameWindowActivate(true);
    if (EmbedView* v = doc->GetFirstView()) v->SetFocus();
}

void EmbedServerItem::NotifySaved() {
    if (doc_ && doc_->HasClientSite())
        EmbedCallNoWait(doc_->siteName_, doc_->sitePath_, kEmbedSiteIface, "OnSave");
}

// Puts a bitmap and the object's stored form on the clipboard together, so a program that knows
// nothing of the object can still paste its picture.
void EmbedServerItem::CopyToClipboard(bool) {
    EmbedSize size;
    // An object without a usable extent is drawn at 10160 by 7620 units, four by three inches,
    // which gives 384 by 288 pixels.
    if (!OnGetExtent(kEmbedAspectContent, size) || size.cx <= 0) size = EmbedSize{10160, 7620};
    const int w = FrameHimetricToPixels(size.cx), h = FrameHimetricToPixels(size.cy);
    QImage image(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn on it.
    image.fill(Qt::white);
    QPainter p(&image);
    auto impl = std::make_unique<EmbedDCImpl>();
    impl->painter = &p;
    impl->vpExt = EmbedSize{w, h};
    impl->winExt = impl->vpExt;
    EmbedDC dc(std::move(impl));
    OnDraw(dc, size);
    p.end();
    // The object's storage goes with the picture, as "Embed Source" would.
    EmbedArchive ar = EmbedArchive::ForStoring();
    Serialize(ar);
    auto* data = new QMimeData;
    data->setImageData(image);
    data->setData("application/x-orvane-embed-source",
                  QByteArray(ar.Bytes().data(), static_cast<int>(ar.Bytes().size())));
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

// ---- the document ---------------------------------------------------------------------------

EmbedServerDoc::EmbedServerDoc() = default;

EmbedServerDoc::~EmbedServerDoc() {
    // The view goes before the frames, because its holder's window may lie inside one of them. The
    // pointer is cleared so that nothing run by the frames' destructors finds a deleted view.
    delete view_;
    view_ = nullptr;
    delete inPlaceFrame_;
    delete mainFrame_;
}

// The item is made on first use and owned by the document from then on. Should OnGetEmbeddedItem
// return null, the next call tries again.
EmbedServerItem* EmbedServerDoc::GetEmbeddedItem() {
    if (!item_) item_.reset(OnGetEmbeddedItem());
    return item_.get();
}

void EmbedServerDoc::UpdateAllItems() {
    if (EmbedServerItem* item = GetEmbeddedItem()) item->OnUpdate(kEmbedAspectContent);
}

// Compares the size shown with the object's natural size, both in pixels. An extent of 10160 by
// 7620 shown in 768 by 576 gives 768/384 and 576/288, twice the size, and returns true. Outside
// in-place editing the factor is 1/1 and the result false.
bool EmbedServerDoc::GetZoomFactor(EmbedSize* numerator, EmbedSize* denominator) const {
    EmbedSize num{1, 1}, den{1, 1};
    if (inPlaceFrame_) {
        num = EmbedSize{position_.Width(), position_.Height()};
        EmbedSize extent = item_ ? item_->Extent() : EmbedSize{};
        den = EmbedSize{FrameHimetricToPixels(extent.cx), FrameHimetricToPixels(extent.cy)};
        // Without an extent there is nothing to compare with; using the same numbers on both sides
        // gives a factor of one and spares the callers a division by zero.
        if (den.cx == 0 || den.cy == 0) den = num;
    }
    if (numerator) *numerator = num;
    if (denominator) *denominator = den;
    return num != den;
}

bool EmbedServerDoc::InPlaceSiteWindow(std::uint32_t* window, std::uint32_t* parent) const {
    // The ids recorded at activation may outlive it, so they are given out solely while an
    // in-place frame exists.
    if (!inPlaceFrame_ || !siteWindow_) return false;
    if (window) *window = siteWindow_;
    if (parent) *parent = siteParent_;
    return true;
}

std::uint32_t EmbedServerDoc::ContainerFrameWindow() const {
    return containerFrame_;
}

// Waits for the container's answer, and its calls to us can be served in the meantime. Set any
// state such a call may look at before calling this. False means there is no container or the call
// failed.
bool EmbedServerDoc::SiteCall(const std::string& member, const std::vector<DbusValue>* args) {
    if (siteName_.empty()) return false;
    return EmbedCall(siteName_, sitePath_, kEmbedSiteIface, member, args ? *args : DbusValues{}).ok;
}

void EmbedServerDoc::DeactivateAndUndo() {
    SiteCall("DeactivateAndUndo");
}

void EmbedServerDoc::DiscardUndoState() {
    SiteCall("DiscardUndoState");
}

EmbedFrame* EmbedServerDoc::BaseCreateInPlaceFrame(std::uint32_t parent) {
    EmbedApp* app = EmbedApp::Get();
    EmbedFrame* frame = app->template_.inPlaceFrame ? app->template_.inPlaceFrame() : nullptr;
    if (!frame) return nullptr;
    // Recorded before OnCreate, so that code run from there finds the frame through the document.
    // If OnCreate reports failure with a nonzero value, it is taken back and the frame deleted.
    inPlaceFrame_ = frame;
    frame->view_ = view_;
    if (frame->OnCreate() != 0) {
        inPlaceFrame_ = nullptr;
        delete frame;
        return nullptr;
    }
    frame->LoadMenu(app->template_.inPlaceMenu);
    PlaceInside(frame->impl_->window, parent, position_.left, position_.top, position_.Width(),
                position_.Height());
    // The resize bar the user drags.
    frame->impl_->grip = new GripWidget(frame, frame->impl_->window);
    if (view_) {
        // The same holder may have been in the main frame before. It is moved here and fills the
        // frame from its top left corner.
        QWidget* holder = view_->impl()->holder;
        PlaceInsideWidget(holder, frame->impl_->window, 0, 0, position_.Width(), position_.Height());
    }
    // The grip is 10 pixels square, so this puts it into the bottom right corner. It is raised
    // last, or the view's holder placed just before would cover it.
    frame->impl_->grip->move(position_.Width() - 10, position_.Height() - 10);
    frame->impl_->grip->show();
    frame->impl_->grip->raise();
    frame->OnCreateControlBars(containerFrame_, toolBarWindow_);
    return frame;
}

void EmbedServerDoc::BaseDestroyInPlaceFrame(EmbedFrame* frame) {
    if (!frame) return;
    if (view_) {
        // Out of the frame (the window system keeps it and what lies in it).
        QWidget* holder = view_->impl()->holder;
        // Deleting the frame while the holder's window still lies inside it would take that window
        // along, and the view has to serve again after this.
        holder->hide();
        if (holder->windowHandle()) holder->windowHandle()->setParent(nullptr);
    }
    // Cleared before the delete, so the document does not point at a frame that is being
    // destroyed.
    if (frame == inPlaceFrame_) inPlaceFrame_ = nullptr;
    delete frame;
    EmbedX11Flush();
}

// The frame is gone before the container hears of the end, so the container can draw over the
// place. The update that follows tells it the picture may have changed during editing.
void EmbedServerDoc::BaseDeactivate() {
    if (inPlaceFrame_) DestroyInPlaceFrame(inPlaceFrame_);
    SiteCall("OnInPlaceDeactivate");
    UpdateAllItems();
}

void EmbedServerDoc::BaseDeactivateUI(bool undoable) {
    if (!uiActive_) return;
    // Cleared before the site is called: a UIDeactivate that arrives while that call waits finds
    // nothing left to do.
    uiActive_ = false;
    if (inPlaceFrame_) OnShowControlBars(inPlaceFrame_, false);
    std::vector<DbusValue> args{DbusValue::Bool(undoable)};
    SiteCall("OnUIDeactivate", &args);
}

void EmbedServerDoc::BaseShowControlBars(EmbedFrame* frame, bool show) {
    if (!frame || !frame->impl_->toolBar) return;
    EmbedFrameImpl* f = frame->impl_.get();
    // The host is made the first time the bars are shown and kept for later; after that, showing
    // and hiding is enough. Without a tool bar window from the container the bar has no host.
    if (frame->inPlace_ && toolBarWindow_ && !f->toolBarHost) {
        int w = 0, h = 0;
        EmbedX11Geometry(toolBarWindow_, nullptr, nullptr, &w, &h);
        f->toolBarHost = new QWidget(nullptr, Qt::FramelessWindowHint);
        f->toolBarHost->setAutoFillBackground(true);
        // The object's menus join the container's strip ahead of its tool bar.
        auto* layout = new QHBoxLayout(f->toolBarHost);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        if (f->menuBar) layout->addWidget(f->menuBar);
        // Laying the bars out gives them the host as parent, so they are deleted with it. The
        // stretch of 1 hands the tool bar all the width the menu leaves.
        layout->addWidget(f->toolBar, 1);
        // The host fills the container's strip. If its size cannot be read, 300 by 28 pixels are
        // used.
        PlaceInside(f->toolBarHost, toolBarWindow_, 0, 0, w > 0 ? w : 300, h > 0 ? h : 28);
    }
    if (f->toolBarHost) f->toolBarHost->setVisible(show);
    f->toolBar->setVisible(show);
}

// Writes nothing itself: it asks the container to save, and the storing is done when the container
// calls Save on this object.
bool EmbedServerDoc::BaseUpdateDocument() {
    return SiteCall("SaveObject");
}

void EmbedServerDoc::BaseShowDocument(bool show) {
    EmbedApp* app = EmbedApp::Get();
    if (!show) {
        // Hidden and not deleted, so the next show finds the frame as it was left.
        if (mainFrame_) mainFrame_->impl_->window->hide();
        std::vector<DbusValue> args{DbusValue::Bool(false)};
        SiteCall("OnShowWindow", &args);
        return;
    }
    // Made on the first show. If there is no template or OnCreate fails, the method returns
    // without telling the container of a window.
    if (!mainFrame_) {
        mainFrame_ = app->template_.mainFrame ? app->template_.mainFrame() : nullptr;
        if (!mainFrame_) return;
        mainFrame_->view_ = view_;
        if (mainFrame_->OnCreate() != 0) {
            delete mainFrame_;
            mainFrame_ = nullptr;
            return;
        }
        // An object inside a container gets the menu for embedded editing, a document on its own
        // the full one. The choice is made once, when the frame is made.
        mainFrame_->LoadMenu(HasClientSite() ? app->template_.embeddedMenu : app->template_.menu);
        mainFrame_->impl_->main->resize(640, 480);
        mainFrame_->impl_->main->setWindowTitle(FromLatin(app->AppName()));
    }
    mainFrame_->impl_->main->show();
    mainFrame_->impl_->client->winId();
    if (view_) {
        QWidget* client = mainFrame_->impl_->client;
        // Comes after show(), when the client area has its real size and not the one from before
        // layout.
        PlaceInsideWidget(view_->impl()->holder, client, 0, 0, client->width(), client->height());
        QWidget* holder = view_->impl()->holder;
        // The view follows the frame's client area.
        struct Follow : QObject {
            QWidget* holder;
            explicit Follow(QWidget* h, QObject* parent) : QObject(parent), holder(h) {}
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Resize) holder->resize(static_cast<QWidget*>(o)->size());
                // Returning false lets the client widget handle the event as well.
                return false;
            }
        };
        client->installEventFilter(new Follow(holder, client));
    }
    std::vector<DbusValue> args{DbusValue::Bool(true)};
    SiteCall("OnShowWindow", &args);
}

void EmbedServerDoc::BaseSetItemRects(const EmbedRect& position, const EmbedRect& clip) {
    // Kept even without an in-place frame. GetZoomFactor reads position_, so it must always be the
    // rectangle last given.
    position_ = position;
    clip_ = clip;
    if (!inPlaceFrame_) return;
    QWidget* w = inPlaceFrame_->impl_->window;
    w->setGeometry(position.left, position.top, std::max(1, position.Width()),
                   std::max(1, position.Height()));
    // The holder lies inside the frame, so it starts at 0,0 and takes just the frame's size.
    if (view_) view_->impl()->holder->setGeometry(0, 0, w->width(), w->height());
    if (QWidget* g = inPlaceFrame_->impl_->grip) {
        // The grip does not follow the frame on its own; it is put back into the corner and above
        // the view after each change of size.
        g->move(w->width() - 10, w->height() - 10);
        g->raise();
    }
}

// Takes the document apart in a fixed order: view, frames, bus object, then the word to the
// container. The document itself survives the call and is deleted later through DocumentGone.
void EmbedServerDoc::OnCloseDocument() {
    // Taking the parts down can lead back here; the second entry leaves the work to the first.
    if (closing_) return;
    EmbedApp* app = EmbedApp::Get();
    if (app->Busy()) {
        // A call served while one of ours waits (the container's Close, its
        // leaving the bus) or a box: the view and the frames may be on the
        // way of what waits, so they go once it has ended.
        if (!closePending_) {
            closePending_ = true;
            QTimer::singleShot(50, [app, this]() {
                // Compares addresses and touches no member first, because the document may have
                // been deleted during the 50 milliseconds.
                if (app->ActiveDocument() != this) return;
                closePending_ = false;
                OnCloseDocument();
            });
        }
        return;
    }
    // From here on BaseMessageBox writes its text out instead of opening a box, so nothing run
    // below can stop the close for an answer.
    closing_ = true;
    if (view_) {
        // Called while the view and its window still exist, so it can let go of what depends on
        // them.
        view_->OnDestroy();
        delete view_;
        view_ = nullptr;
    }
    if (inPlaceFrame_) {
        delete inPlaceFrame_;
        inPlaceFrame_ = nullptr;
    }
    if (mainFrame_) {
        delete mainFrame_;
        mainFrame_ = nullptr;
    }
    // The handlers hold a pointer to this document, so the path has to be withdrawn before the
    // document can be deleted.
    if (!objectPath_.empty()) EmbedUnserve(objectPath_);
    if (HasClientSite()) EmbedCallNoWait(siteName_, sitePath_, kEmbedSiteIface, "OnClose");
    EmbedApp::Get()->DocumentGone(this);
}

// Serve starts the count at one, and it does not go below zero. A further release returns true
// again; OnCloseDocument takes no harm from being called twice.
bool EmbedServerDoc::ExternalRelease() {
    if (references_ > 0) --references_;
    return references_ == 0;
}

namespace {

// Fills in the error a bus method replies with. It returns false so that a handler can refuse with
// a single return statement.
bool Fail(std::string* name, std::string* text, const std::string& why) {
    *name = "org.orvane.Embed.Error.Failed";
    *text = why;
    return false;
}

// An argument that was not sent reads as 0, so a handler need not check the count. Booleans arrive
// in the same field.
int IntArg(const DbusValues& a, std::size_t i) {
    return i < a.size() ? static_cast<int>(a[i].i) : 0;
}

std::string TextArg(const DbusValues& a, std::size_t i) {
    return i < a.size() ? a[i].s : std::string();
}

}  // namespace

// Publishes the document's methods under one path. Each entry gives the D-Bus signature of its
// arguments and results, so "iiib" is three numbers and a boolean. A handler returns true with its
// results in out, or false with an error name and text.
void EmbedServerDoc::Serve(const std::string& path) {
    objectPath_ = path;
    references_ = 1;
    auto method = [](const char* name, const char* in, const char* out, EmbedMethod run) {
        return EmbedMethodDef{name, in, out, std::move(run)};
    };
    std::vector<EmbedMethodDef> m;
    m.push_back(method("SetClientSite", "o", "",
                       [this](const DbusValues& a, DbusValues*, std::string*, std::string*) {
                           // The container's bus name is taken from the call itself and just the
                           // path from the argument; SiteCall needs both.
                           siteName_ = EmbedCallSender();
                           sitePath_ = TextArg(a, 0);
                           EmbedWatchGone(siteName_, [this]() {
                               // The container has gone: nothing is left to show the object in.
                               siteName_.clear();
                               OnCloseDocument();
                           });
                           return true;
                       }));
    m.push_back(
        method("InitNew", "s", "b", [this](const DbusValues& a, DbusValues* out, std::string*, std::string*) {
            storagePath_ = TextArg(a, 0);
            out->push_back(DbusValue::Bool(OnNewDocument()));
            return true;
        }));
    m.push_back(
        method("Load", "s", "", [this](const DbusValues& a, DbusValues*, std::string* n, std::string* t) {
            // Remembered before reading, so it names this storage even when the load fails.
            storagePath_ = TextArg(a, 0);
            EmbedStorage s;
            std::string why;
            if (!EmbedStorageLoad(storagePath_, &s, &why)) return Fail(n, t, why);
            auto it = s.streams.find("Contents");
            if (it == s.streams.end()) return Fail(n, t, "the storage holds no \"Contents\" stream");
            EmbedArchive ar = EmbedArchive::ForLoading(it->second);
            sameAsLoad_ = true;
            if (EmbedServerItem* item = GetEmbeddedItem()) item->Serialize(ar);
            return true;
        }));
    m.push_back(
        method("Save", "sb", "", [this](const DbusValues& a, DbusValues*, std::string* n, std::string* t) {
            const std::string path = TextArg(a, 0);
            // Says whether the target is the storage the object was loaded from. A missing second
            // argument counts as no.
            sameAsLoad_ = a.size() > 1 && a[1].i != 0;
            EmbedArchive ar = EmbedArchive::ForStoring();
            if (EmbedServerItem* item = GetEmbeddedItem()) item->Serialize(ar);
            // An object that could not make its stored form leaves the last one as it is.
            if (ar.Bytes().empty())
                return Fail(n, t, "The object could not be stored; its last stored form stays.");
            EmbedStorage s;
            std::string why;
            // Reads what the storage holds already, so that streams other than "Contents" are
            // written back with it. The result is not checked, as a storage being made for the
            // first time has nothing to read.
            EmbedStorageLoad(path, &s, &why);
            s.classId = EmbedApp::Get()->classId_;
            s.streams["Contents"] = ar.Bytes();
            if (!EmbedStorageSave(path, s, &why)) return Fail(n, t, why);
            // Saving a copy elsewhere does not make that place the object's own storage.
            if (sameAsLoad_) storagePath_ = path;
            return true;
        }));
    m.push_back(method("SaveCompleted", "s", "",
                       [](const DbusValues&, DbusValues*, std::string*, std::string*) { return true; }));
    m.push_back(method("GetExtent", "i", "bii",
                       [this](const DbusValues& a, DbusValues* out, std::string*, std::string*) {
                           EmbedSize size;
                           EmbedServerItem* item = GetEmbeddedItem();
                           // Having no extent is an answer and no error: the first result is false
                           // and the call itself succeeds.
                           bool ok = item && item->OnGetExtent(IntArg(a, 0), size);
                           *out = {DbusValue::Bool(ok), DbusValue::Int32(size.cx), DbusValue::Int32(size.cy)};
                           return true;
                       }));
    m.push_back(
        method("SetExtent", "iii", "", [this](const DbusValues& a, DbusValues*, std::string*, std::string*) {
            if (EmbedServerItem* item = GetEmbeddedItem())
                item->OnSetExtent(IntArg(a, 0), EmbedSize{IntArg(a, 1), IntArg(a, 2)});
            return true;
        }));
    m.push_back(
        method("DoVerb", "iiiii", "", [this](const DbusValues& a, DbusValues*, std::string*, std::string*) {
            // The arguments are left, top, width and height. They are stored before the verb runs;
            // an activation in place replaces them with what the container's window context says.
            position_ = EmbedRect{IntArg(a, 1), IntArg(a, 2), IntArg(a, 1) + IntArg(a, 3),
                                  IntArg(a, 2) + IntArg(a, 4)};
            clip_ = position_;
            if (EmbedServerItem* item = GetEmbeddedItem()) item->OnDoVerb(IntArg(a, 0));
            return true;
        }));
    m.push_back(method("SetObjectRects", "iiiiiiii", "",
                       [this](const DbusValues& a, DbusValues*, std::string*, std::string*) {
                           EmbedRect pos{IntArg(a, 0), IntArg(a, 1), IntArg(a, 0) + IntArg(a, 2),
                                         IntArg(a, 1) + IntArg(a, 3)};
                           EmbedRect clip{IntArg(a, 4), IntArg(a, 5), IntArg(a, 4) + IntArg(a, 6),
                                          IntArg(a, 5) + IntArg(a, 7)};
                           OnSetItemRects(pos, clip);
                           return true;
                       }));
    m.push_back(
        method("UIDeactivate", "", "", [this](const DbusValues&, DbusValues*, std::string*, std::string*) {
            OnDeactivateUI(false);
            return true;
        }));
    m.push_back(method("InPlaceDeactivate", "", "",
                       [this](const DbusValues&, DbusValues*, std::string*, std::string*) {
                           // Undoes just the layers that are up, the bars before the frame, so the
                           // call does no harm when the object is not active.
                           if (uiActive_) OnDeactivateUI(false);
                           if (inPlaceFrame_) OnDeactivate();
                           return true;
                       }));
    m.push_back(method(
        "GetPicture", "iiib", "bs", [this](const DbusValues& a, DbusValues* out, std::string*, std::string*) {
            EmbedServerItem* item = GetEmbeddedItem();
            const int w = IntArg(a, 1), h = IntArg(a, 2);
            const bool device = a.size() > 3 && a[3].i != 0;
            // A size outside 1 to 8192, or an item that will not draw, gets a false result and
            // empty text, not an error. The upper limit holds one image to 256 MB, at four bytes a
            // pixel.
            if (!item || w <= 0 || h <= 0 || w > 8192 || h > 8192 || !item->OnRenderPicture(device)) {
                *out = {DbusValue::Bool(false), DbusValue::Text("")};
                return true;
            }
            QImage image(w, h, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            auto impl = std::make_unique<EmbedDCImpl>();
            impl->painter = &p;
            impl->attributes = false;
            impl->vpExt = EmbedSize{w, h};
            impl->winExt = impl->vpExt;
            EmbedDC dc(std::move(impl));
            EmbedSize size{w, h};
            const bool drawn = item->OnDraw(dc, size);
            // Painting must have ended before the image is written out below.
            p.end();
            if (!drawn) {
                // The container keeps the picture it has.
                *out = {DbusValue::Bool(false), DbusValue::Text("")};
                return true;
            }
            // The PNG is made in memory and sent as Base64, because a D-Bus string has to be valid
            // UTF-8 without zero bytes.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            *out = {DbusValue::Bool(true), DbusValue::Text(EmbedBase64(png.toStdString()))};
            return true;
        }));
    m.push_back(
        method("Close", "i", "", [this](const DbusValues& a, DbusValues*, std::string*, std::string*) {
            // Option 0 saves a changed document first; any other value closes without saving. The
            // save has to come first, since the container calls Save on this object and closing
            // withdraws its path.
            if (IntArg(a, 0) == 0 && IsModified()) SiteCall("SaveObject");
            OnCloseDocument();
            return true;
        }));
    m.push_back(method("Release", "", "", [this](const DbusValues&, DbusValues*, std::string*, std::string*) {
        if (ExternalRelease()) OnCloseDocument();
        return true;
    }));
    EmbedServe(path, kEmbedObjectIface, std::move(m));
}

// ---- the application ----------------------------------------------------------------------

EmbedApp::EmbedApp() {
    gEmbedApp = this;
}

EmbedApp::~EmbedApp() {
    // Clears the pointer just when it still names this object, so a later application is not
    // unhooked by an earlier one going.
    if (gEmbedApp == this) gEmbedApp = nullptr;
}

EmbedApp* EmbedApp::Get() {
    return gEmbedApp;
}

std::string EmbedApp::ProgramPath() const {
    char path[4096] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// The frame the user is working in: the one in the container while the object is active there,
// otherwise the document's own, which may be null.
EmbedFrame* EmbedApp::MainWindow() const {
    if (!doc_) return nullptr;
    return doc_->inPlaceFrame_ ? doc_->inPlaceFrame_ : doc_->mainFrame_;
}

bool EmbedApp::MainWindowVisible() const {
    EmbedFrame* f = MainWindow();
    return f && f->impl()->window && f->impl()->window->isVisible();
}

void EmbedApp::SetMainWindowOwner(std::uint32_t xid) {
    if (EmbedFrame* f = doc_ ? doc_->mainFrame_ : nullptr) f->SetOwnerWindow(xid);
}

void EmbedApp::PostQuit(int code) {
    // Set at once, while the exit itself is queued. It stops the bus pump from asking for a second
    // exit with status 0. Queuing matters too, as Qt ignores an exit asked for before its loop
    // runs.
    quitting_ = true;
    QTimer::singleShot(0, [code]() { QCoreApplication::exit(code); });
}

void EmbedApp::Unlock() {
    if (locks_ > 0) --locks_;
}

// Just notes the names; RegisterAll uses them to open the factory, so this must be called before
// it. An empty bus name returns false.
bool EmbedApp::ConnectTemplate(const std::string& classId, const std::string& busName,
                               bool multipleInstances) {
    classId_ = classId;
    busName_ = busName;
    multiple_ = multipleInstances;
    return !busName.empty();
}

EmbedServerDoc* EmbedApp::CreateDocument() {
    if (!template_.document) return nullptr;
    EmbedServerDoc* doc = template_.document();
    if (!doc) return nullptr;
    doc_ = doc;
    // Tells documents apart when a new one lands at the address of a deleted one.
    ++docSerial_;
    if (template_.view) {
        doc->view_ = template_.view();
        if (doc->view_) doc->view_->doc_ = doc;
    }
    return doc;
}

// True while a box is open or a call of ours waits for its answer. Code further up the stack may
// then still use the document, its view or its frames.
bool EmbedApp::Busy() const {
    return modalLoops_ > 0 || EmbedCallsWaiting() > 0;
}

void EmbedApp::DocumentGone(EmbedServerDoc* doc) {
    if (doc != doc_) return;
    // The call comes from inside the document's own OnCloseDocument, so the delete waits until the
    // event loop is back in charge.
    QTimer::singleShot(0, [this, doc]() {
        if (doc_ != doc) return;
        if (Busy()) {
            // Deleted once what runs from it has ended.
            QTimer::singleShot(50, [this, doc]() { DocumentGone(doc); });
            return;
        }
        // Cleared before the delete, so code run by the destructors finds no active document. The
        // process then ends, as its one object is gone.
        doc_ = nullptr;
        delete doc;
        PostQuit(0);
    });
}

bool EmbedApp::RegisterAll(std::string* why) {
    if (!EmbedBusOpen(why)) return false;
    const std::string path = EmbedFactoryPath(busName_);
    std::vector<EmbedMethodDef> m;
    m.push_back(EmbedMethodDef{kEmbedFactoryMember, "o", "o",
                               [this](const DbusValues& a, DbusValues* out, std::string* n, std::string* t) {
                                   // With one object to a process, a second request is refused.
                                   // Without that rule, later callers are given the document that
                                   // exists already.
                                   if (handedOut_ && multiple_)
                                       return Fail(n, t, "The object has been handed out.");
                                   EmbedServerDoc* doc = doc_ ? doc_ : CreateDocument();
                                   if (!doc) return Fail(n, t, "No document could be made.");
                                   handedOut_ = true;
                                   // One object a process: the next one starts another.
                                   if (multiple_) EmbedBusRelease(busName_);
                                   const std::string objectPath = EmbedFactoryPath(busName_) + "/Object";
                                   doc->Serve(objectPath);
                                   // The path "/" stands for no site: the caller will name one
                                   // later through SetClientSite.
                                   if (!a.empty() && a[0].s != "/") {
                                       doc->siteName_ = EmbedCallSender();
                                       doc->sitePath_ = a[0].s;
                                       // The document may be deleted before its container leaves.
                                       EmbedWatchGone(doc->siteName_, [this, doc, serial = docSerial_]() {
                                           if (doc_ != doc || docSerial_ != serial) return;
                                           doc->siteName_.clear();
                                           doc->OnCloseDocument();
                                       });
                                   }
                                   out->push_back(DbusValue::Path(objectPath));
                                   return true;
                               }});
    // The factory is served before the name is claimed, so whoever sees the name appear finds an
    // object there to answer.
    EmbedServe(path, EmbedFactoryIface(busName_), std::move(m));
    if (!EmbedBusClaim(busName_, why)) return false;
    return true;
}

int EmbedApp::BaseMessageBox(const std::string& text, unsigned type) {
    // Also for whoever reads the server's standard error (the session bus's log).
    const std::string program =
        args_.empty() ? std::string("server") : args_[0].substr(args_[0].rfind('/') + 1);
    // The program is named without its folder. With no slash in it, rfind gives npos, adding one
    // wraps to zero, and the whole name is kept.
    std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
    std::fflush(stderr);
    // Nobody is left to answer a box of a document being closed (its
    // container closed it or went away): it is only written out.
    if (doc_ && doc_->IsClosing()) return (type & 0xF) == kEmbedMbYesNo ? kEmbedIdNo : kEmbedIdOk;
    QMessageBox box;
    box.setText(FromLatin(text));
    box.setWindowTitle(FromLatin(appName_.empty() ? std::string("Orvane Map") : appName_));
    if (type & kEmbedMbIconQuestion)
        box.setIcon(QMessageBox::Question);
    else if (type & kEmbedMbIconInformation)
        box.setIcon(QMessageBox::Information);
    else if (type & kEmbedMbIconStop)
        box.setIcon(QMessageBox::Critical);
    // The low four bits of type choose the buttons and the bits above them the icon, so the two
    // are tested separately.
    if ((type & 0xF) == kEmbedMbYesNo)
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    else
        box.setStandardButtons(QMessageBox::Ok);
    OwnDialog(&box);
    // Counts from before exec() until the return, so a close that the container asks for meanwhile
    // waits until the box has been answered.
    ModalLoop loop(&modalLoops_);
    const int r = box.exec();
    if (r == QMessageBox::Yes) return kEmbedIdYes;
    if (r == QMessageBox::No) return kEmbedIdNo;
    return kEmbedIdOk;
}

// Counts nested waits and touches the cursor when the count leaves or reaches zero. With steps 1,
// 1, -1, -1 it is set at the first and restored at the last. Qt stacks override cursors, so each
// set needs exactly one restore.
void EmbedApp::BaseDoWaitCursor(int step) {
    const int before = waitCount_;
    if (step == 0) {
        // A step of 0 changes no count; it puts the wait cursor back where something else has
        // changed it in the meantime.
        if (waitCount_ > 0) QApplication::changeOverrideCursor(Qt::WaitCursor);
        return;
    }
    waitCount_ += step;
    // An end without a beginning is held at zero, so the next wait still shows its cursor.
    if (waitCount_ < 0) waitCount_ = 0;
    if (before == 0 && waitCount_ > 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (before > 0 && waitCount_ == 0) QApplication::restoreOverrideCursor();
    // Shown at once: what the cursor stands for may block the loop a while.
    EmbedX11Flush();
}

void EmbedApp::RunIdleOnce() {
    // Idle work that leads to idle work again is cut off here; IdleLoop shares the same flag.
    if (inIdle_) return;
    inIdle_ = true;
    OnIdle(0);
    inIdle_ = false;
}

void EmbedApp::IdleLoop() {
    // A modal box or dialog runs a loop of its own, without the program's
    // idle handling (which may report an error and end the program).
    if (inIdle_ || QApplication::activeModalWidget()) return;
    inIdle_ = true;
    // OnIdle returns true while it has more to do and is told how often it has run in this round.
    // The limit keeps a handler that never finishes from holding up the event loop for good.
    for (long count = 0; count < 100000 && OnIdle(count); ++count) {
    }
    inIdle_ = false;
}

std::vector<std::string> EmbedApp::OpenFilesDialog(const std::string& title, const std::string& filter,
                                                   const std::string& defaultExt, std::size_t capacity,
                                                   bool* tooSmall, std::function<void()> help) {
    (void)defaultExt;
    if (tooSmall) *tooSmall = false;
    // "Name|*.tab|Other|*.*|" becomes Qt's "Name (*.tab);;Other (*.*)".
    QStringList parts = FromLatin(filter).split('|');
    QStringList filters;
    // Takes the parts in pairs of name and pattern; the empty part after a closing bar has no
    // partner and is left out. Qt separates patterns by blanks, so "*.tab;*.dat" becomes "*.tab
    // *.dat".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty()) filters << parts[i] + " (" + parts[i + 1].replace(';', ' ') + ")";
    QFileDialog dialog;
    // Qt's own dialog has child widgets, which the search for the button box below relies on; a
    // system dialog has none.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowTitle(FromLatin(title));
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (help) {
        if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
            QPushButton* b = box->addButton(QDialogButtonBox::Help);
            QObject::connect(b, &QPushButton::clicked, [help]() { help(); });
        }
    }
    OwnDialog(&dialog);
    ModalLoop loop(&modalLoops_);
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::string> out;
    std::size_t used = 0;
    for (const QString& f : dialog.selectedFiles()) {
        std::string path = ToLatin(f);
        // Counts every path with one byte for its terminator: two paths of 20 characters need 42.
        // If they do not fit, none is returned and tooSmall is set, which tells this case from a
        // cancelled dialog.
        used += path.size() + 1;
        if (used > capacity) {
            if (tooSmall) *tooSmall = true;
            return {};
        }
        out.push_back(path);
    }
    return out;
}

bool EmbedApp::ListDialog(const std::string& title, const std::vector<std::string>& names,
                          std::vector<std::string>* chosen, std::function<void()> help) {
    QDialog dialog;
    dialog.setWindowTitle(FromLatin(title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget;
    // Each click turns one entry on or off without clearing the others.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const std::string& n : names) list->addItem(FromLatin(n));
    if (list->count() > 0) list->item(0)->setSelected(true);
    layout->addWidget(list);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (help) QObject::connect(buttons, &QDialogButtonBox::helpRequested, [help]() { help(); });
    OwnDialog(&dialog);
    ModalLoop loop(&modalLoops_);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Reached after the dialog was accepted, so a cancelled one leaves the caller's list alone.
    // The names come in the order of the list, not in that of the clicks.
    chosen->clear();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) chosen->push_back(ToLatin(list->item(i)->text()));
    return true;
}

int EmbedApp::Run(int argc, char** argv) {
    // Copied before QApplication is made, which removes the options it knows from argc and argv.
    for (int i = 0; i < argc; ++i) args_.push_back(argv[i]);
    // Registration runs without a display too.
    const char* display = std::getenv("DISPLAY");
    // The last argument of 0 keeps a platform the user has set already.
    if ((!display || !*display) && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    // The server outlives its windows: the main frame may be closed while the container still
    // holds the object. The end comes through PostQuit.
    QApplication::setQuitOnLastWindowClosed(false);
    // False means there is nothing to run a loop for, and the program ends with status 0.
    if (!InitInstance()) {
        ExitInstance();
        EmbedBusClose();
        return 0;
    }
    std::unique_ptr<QSocketNotifier> notifier;
    if (EmbedBusRaw()) {
        notifier = std::make_unique<QSocketNotifier>(DbusFd(EmbedBusRaw()), QSocketNotifier::Read);
        // Runs the bus whenever data arrives. A pump that returns false means the connection is
        // done for, and the server quits unless it is quitting already.
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this]() {
            if (!EmbedBusPump() && !quitting_) PostQuit(0);
        });
    }
    // Pumps ten times a second as well, so that messages are handled even when no new data makes
    // the socket readable.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [this]() {
        if (!EmbedBusPump() && !quitting_) PostQuit(0);
    });
    pump.start(100);
    // Idle work runs each time Qt has emptied its queue and is about to sleep.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [this]() { IdleLoop(); });
    const int status = QApplication::exec();
    // The notifier watches the bus's descriptor, so it goes before EmbedBusClose ends the
    // connection.
    notifier.reset();
    if (doc_) {
        EmbedServerDoc* doc = doc_;
        // Cleared first, so that DocumentGone, called from the close below, does not match the
        // document and leaves it alone. The delete here is then the only one.
        doc_ = nullptr;
        doc->OnCloseDocument();
        delete doc;
    }
    // Runs while the bus is still open, so the application can use it for its last calls. A status
    // from the loop other than 0 wins over this one.
    const int exitStatus = ExitInstance();
    EmbedBusClose();
    return status ? status : exitStatus;
}
