// The native driver over Qt Widgets. Qt delivers input to our widgets; every
// input becomes a message in the window layer's queue through the sink, and
// the layer decides what happens. Only this file sees Qt.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSessionManager>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/native/native.h"
#include "platform/native/native_access_qt.h"
#include "platform/native/native_draw.h"
#include "platform/native/native_filedlg_qt.h"
#include "platform/native/native_places_qt.h"
#include "platform/native/native_text.h"
#include "platform/native/native_text_qt.h"
#include "platform/native/native_views_qt.h"
#include "platform/native/native_x11_qt.h"

namespace {

const PwlNativeSink* gSink = nullptr;
int gArgc = 1;
char gArg0[] = "orvane";
char* gArgv[] = {gArg0, nullptr};
// Made once and never destroyed: tearing Qt down in the exit handlers, after
// the program's own statics, is not safe.
QApplication* gOwnApp = nullptr;

}  // namespace

class PwlClient;

struct PwlNativeMenu_ {
    struct Item {
        uint32_t id = 0;
        uint32_t flags = 0;
        std::string text;
        PwlNmenu sub = nullptr;
    };
    bool bar = false;
    std::vector<Item> items;
};

struct PwlNativeWindow_ {
    int kind = PWLN_TOPLEVEL;
    std::uintptr_t foreignId = 0;       // a window of another program: its number
    QWindow* foreignWrapper = nullptr;  // and the toolkit's stand-in for it, ours to free
    std::string cls;
    std::string title;
    uint32_t style = 0;
    PwlNwnd parent = nullptr;
    std::vector<PwlNwnd> children;
    QMainWindow* main = nullptr;   // top-level frames
    QMdiSubWindow* sub = nullptr;  // document windows inside a document area
    QMdiArea* area = nullptr;      // a document area
    PwlClient* client = nullptr;   // the client area (input goes here)
    PwlNmenu menu = nullptr;
    std::map<int, QTimer*> timers;
    PwlNwnd mdiActive = nullptr;  // document areas: the active document
    int lastW = -1, lastH = -1;
    bool dying = false;
    bool tearing = false;  // its children are being destroyed with it
    // Controls.
    QWidget* ctl = nullptr;
    int ctlKind = 0;
    int ctlId = 0;
    bool redraw = true;
    // Owner-drawn list boxes: the filter of the list's own area.
    QObject* ownerFilter = nullptr;
    PwlNwnd editPart = nullptr;    // editable drop-down list: its edit part
    PwlNwnd comboOwner = nullptr;  // edit part: its drop-down list
    // The two scroll bars of a window, kept as numbers (min, max, pos).
    int bars[2][3] = {{0, 0, 0}, {0, 0, 0}};
    // The client while it lies in another parent (Set Window ... Parent): the
    // window then is that widget alone.
    QWidget* away = nullptr;
    QWidget* outer() const {
        if (away) return away;
        if (ctl) return ctl;
        if (main) return main;
        if (sub) return sub;
        if (area) return area;
        return reinterpret_cast<QWidget*>(client);
    }
};

struct PwlNativeCursor_ {
    Qt::CursorShape shape;
    int magnifier = 0;  // the zoom tools' own cursors: 1 with a plus, -1 with a minus
    QImage picture{};   // a pointer picture of the program's, with its hot spot
    int hotX = 0, hotY = 0;
};

namespace {

std::set<PwlNwnd> gWindows;
std::set<PwlNmenu> gMenus;
PwlNwnd gFocus = nullptr;
PwlNwnd gCapture = nullptr;
bool gInFocus = false;
int gCursorCount = 0;
PwlNativeCaret gCaret{};
QPointer<QWidget> gCaretShape;
QElapsedTimer gClock;

bool live(PwlNwnd w) {
    return w && gWindows.count(w) && !w->dying;
}
bool liveMenu(PwlNmenu m) {
    return m && gMenus.count(m);
}

uint32_t modsOf(Qt::KeyboardModifiers m) {
    uint32_t r = 0;
    if (m & Qt::ShiftModifier) r |= PWLN_MOD_SHIFT;
    if (m & Qt::ControlModifier) r |= PWLN_MOD_CONTROL;
    if (m & Qt::AltModifier) r |= PWLN_MOD_ALT;
    return r;
}

void post(PwlNwnd w, uint32_t msg, uintptr_t wp, intptr_t lp, uint32_t mods) {
    if (gSink && gSink->post && live(w)) gSink->post(w, msg, wp, lp, mods);
}

// Inside a Qt event handler an exception of the layer (the orderly end of the
// application) must not cross Qt's frames: it is kept and thrown again once
// Qt has returned to the driver.
int gQtDepth = 0;
std::exception_ptr gPending;

struct QtFrame {
    QtFrame() { ++gQtDepth; }
    ~QtFrame() { --gQtDepth; }
};

intptr_t send(PwlNwnd w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    if (!gSink || !gSink->send || !live(w)) return 0;
    if (gQtDepth == 0) return gSink->send(w, msg, wp, lp);
    if (gPending) return 0;
    try {
        return gSink->send(w, msg, wp, lp);
    } catch (...) {
        gPending = std::current_exception();
        return 0;
    }
}

// Windows destroyed inside a Qt handler, kept until their widgets are gone.
std::vector<PwlNwnd> gDead;

void flushDead() {
    if (gQtDepth > 0 || gDead.empty()) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (PwlNwnd w : gDead) delete w;
    gDead.clear();
}

// Thrown again once the driver is back outside every Qt frame.
void rethrowPending() {
    flushDead();
    if (gPending && gQtDepth == 0) {
        std::exception_ptr e = gPending;
        gPending = nullptr;
        std::rethrow_exception(e);
    }
}

// While a control's key is passed on, the modifiers are those of its event:
// by then the keyboard may have let them go.
bool gKeyModsSet = false;
uint32_t gKeyMods = 0;

struct KeyModsScope {
    explicit KeyModsScope(uint32_t mods) : savedSet(gKeyModsSet), saved(gKeyMods) {
        gKeyModsSet = true;
        gKeyMods = mods;
    }
    ~KeyModsScope() {
        gKeyModsSet = savedSet;
        gKeyMods = saved;
    }
    bool savedSet;
    uint32_t saved;
};

intptr_t packPoint(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                 static_cast<uint16_t>(x));
}

uint32_t keyCode(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint32_t>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return PWLK_F1 + static_cast<uint32_t>(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace:
            return PWLK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return PWLK_TAB;
        case Qt::Key_Clear:
            return PWLK_CLEAR;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return PWLK_RETURN;
        case Qt::Key_Shift:
            return PWLK_SHIFT;
        case Qt::Key_Control:
            return PWLK_CONTROL;
        case Qt::Key_Alt:
            return PWLK_MENU;
        case Qt::Key_Escape:
            return PWLK_ESCAPE;
        case Qt::Key_Pause:
            return PWLK_PAUSE;
        case Qt::Key_Space:
            return PWLK_SPACE;
        case Qt::Key_PageUp:
            return PWLK_PRIOR;
        case Qt::Key_PageDown:
            return PWLK_NEXT;
        case Qt::Key_End:
            return PWLK_END;
        case Qt::Key_Home:
            return PWLK_HOME;
        case Qt::Key_Left:
            return PWLK_LEFT;
        case Qt::Key_Up:
            return PWLK_UP;
        case Qt::Key_Right:
            return PWLK_RIGHT;
        case Qt::Key_Down:
            return PWLK_DOWN;
        case Qt::Key_Insert:
            return PWLK_INSERT;
        case Qt::Key_Delete:
            return PWLK_DELETE;
        case Qt::Key_Help:
            return PWLK_HELP;
        default:
            return 0;
    }
}

void setFocusTo(PwlNwnd w);

enum CtlKind {
    kCtlNone = 0,
    kCtlButton,
    kCtlRadio,
    kCtlCheck,
    kCtlGroup,
    kCtlScroll,
    kCtlEdit,
    kCtlRich,
    kCtlStatic,
    kCtlIcon,
    kCtlList,
    kCtlCombo,
    kCtlPlain,
    kCtlEditPart,
    kCtlView,  // list view or tree view (native_views_qt.cpp)
};

// A repaint the program draws: its surface opened on the rectangle, the paint
// message sent, and what it drew shown on the widget.
void paintByProgram(PwlNwnd owner, QWidget* widget, const QRegion& region) {
    QtFrame frame;
    if (!live(owner)) return;
    // Drawing done outside a paint (or pixels a scroll moved) only has to be
    // shown: the program is asked for the rest alone.
    const QRect whole = region.boundingRect();
    int box[4] = {};
    if (!pwl_native_draw_show_part(owner, whole.left(), whole.top(), whole.right() + 1, whole.bottom() + 1,
                                   box)) {
        pwl_native_draw_present(owner, widget);
        return;
    }
    const QRect r(QPoint(box[0], box[1]), QPoint(box[2] - 1, box[3] - 1));
    pwl_native_draw_painting(owner, r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    int16_t rect[4] = {static_cast<int16_t>(r.top()), static_cast<int16_t>(r.left()),
                       static_cast<int16_t>(r.bottom() + 1), static_cast<int16_t>(r.right() + 1)};
    send(owner, PWLM_PAINT, 0, reinterpret_cast<intptr_t>(rect));
    if (live(owner)) {
        pwl_native_draw_painted(owner);
        pwl_native_draw_present(owner, widget);
    }
}

// A press in a document behind the others brings it to the front first.
void pressInDocument(PwlNwnd w);
void mdiFollowToolkit(PwlNwnd w);

}  // namespace

// The client area of every layer window: turns Qt input into queued messages.
class PwlClient : public QWidget {
  public:
    PwlClient(PwlNwnd owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    PwlNwnd owner_;
    // The grid it shows to assistive technology, when it draws one.
    const PwlNativeGridAccess* grid_ = nullptr;
    void* gridData_ = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        uint32_t mods = modsOf(e->modifiers());
        uint32_t vk = keyCode(e->key());
        if (vk) post(owner_, PWLM_KEYDOWN, vk, 1, mods);
        QString text = e->text();
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) text = QStringLiteral("\t");
        if (!text.isEmpty() && e->key() != Qt::Key_Delete) {
            const std::string bytes = pwl_qt_bytes(text);
            for (char ch : bytes) post(owner_, PWLM_CHAR, static_cast<unsigned char>(ch), 1, mods);
        }
    }
    void mouse(QMouseEvent* e, uint32_t base) {
        uint32_t msg = base;
        if (base != PWLM_MOUSEMOVE) {
            if (e->button() == Qt::RightButton)
                msg += 3;
            else if (e->button() == Qt::MiddleButton)
                msg += 6;
            else if (e->button() != Qt::LeftButton)
                return;
        }
        QPoint p = e->position().toPoint();
        post(owner_, msg, 0, packPoint(p.x(), p.y()), modsOf(e->modifiers()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        pressInDocument(owner_);
        if (live(owner_)) mouse(e, PWLM_LBUTTONDOWN);
    }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, PWLM_LBUTTONUP); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, PWLM_LBUTTONDBLCLK); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(e, PWLM_MOUSEMOVE); }
    void leaveEvent(QEvent*) override {
        if (live(owner_)) post(owner_, PWLM_MOUSELEAVE, 0, 0, modsOf(QGuiApplication::keyboardModifiers()));
    }
    void wheelEvent(QWheelEvent* e) override {
        // A touchpad that gives only pixels: about 15 pixels a notch.
        int delta = e->angleDelta().y();
        if (delta == 0) delta = e->pixelDelta().y() * 8;
        if (delta == 0) return;
        QPoint p = e->position().toPoint();
        post(owner_, PWLM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16,
             packPoint(p.x(), p.y()), modsOf(e->modifiers()));
        e->accept();
    }
    void resizeEvent(QResizeEvent*) override {
        QtFrame frame;
        if (!live(owner_)) return;
        if (owner_->kind == PWLN_FOREIGN) {
            // The bridge inside another program's window: our windows in it fill it.
            for (PwlNwnd child : owner_->children)
                if (QWidget* o = child->outer()) o->setGeometry(rect());
            return;
        }
        if (owner_->lastW == width() && owner_->lastH == height()) return;
        // A document area fills the client until the size event places it.
        for (PwlNwnd child : owner_->children)
            if (child->area) child->area->setGeometry(rect());
        owner_->lastW = width();
        owner_->lastH = height();
        send(owner_, PWLM_SIZE, 0, packPoint(width(), height()));
    }
    void moveEvent(QMoveEvent*) override {
        QtFrame frame;
        send(owner_, PWLM_MOVE, 0, 0);
    }
    void paintEvent(QPaintEvent* e) override {
        if (live(owner_) && owner_->kind == PWLN_FOREIGN) return;
        paintByProgram(owner_, this, e->region());
    }
};

const PwlNativeGridAccess* pwl_native_grid_of(QObject* object, void** data) {
    auto* client = dynamic_cast<PwlClient*>(object);
    if (!client || !client->grid_ || !live(client->owner_)) return nullptr;
    if (data) *data = client->gridData_;
    return client->grid_;
}

namespace {

// Frames and document windows ask the layer before they close.
class PwlMain : public QMainWindow {
  public:
    explicit PwlMain(PwlNwnd owner) : owner_(owner) {}
    PwlNwnd owner_;
    void (*dropHandler_)(PwlNwnd w, const char* const* paths, int count) = nullptr;
    // Data of one MIME type dragged from another process.
    void (*dataHandler_)(PwlNwnd w, const void* bytes, int size, int x, int y) = nullptr;
    QString dataMime_;

    // Our own data, from another process only: a drag that started here is no drop.
    bool TakesData(const QDropEvent* e) const {
        return dataHandler_ && e->mimeData() && e->source() == nullptr && e->mimeData()->hasFormat(dataMime_);
    }
    void UpdateAccept() { setAcceptDrops(dropHandler_ != nullptr || dataHandler_ != nullptr); }

    static std::vector<std::string> LocalPaths(const QMimeData* data) {
        std::vector<std::string> paths;
        if (!data || !data->hasUrls()) return paths;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) paths.push_back(url.toLocalFile().toUtf8().toStdString());
        return paths;
    }

  protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        if ((dropHandler_ && !LocalPaths(e->mimeData()).empty()) || TakesData(e))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if ((dropHandler_ && !LocalPaths(e->mimeData()).empty()) || TakesData(e))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dropEvent(QDropEvent* e) override {
        if (TakesData(e)) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
            const QByteArray bytes = e->mimeData()->data(dataMime_);
            const QPoint at = mapToGlobal(e->position().toPoint());
            // Run once the drop is over, so that the source of the drag is
            // not kept waiting on what the data does here.
            QPointer<PwlMain> self(this);
            auto handler = dataHandler_;
            QTimer::singleShot(0, [self, handler, bytes, at]() {
                if (!self) return;
                handler(self->owner_, bytes.constData(), static_cast<int>(bytes.size()), at.x(), at.y());
            });
            return;
        }
        std::vector<std::string> paths = LocalPaths(e->mimeData());
        if (!dropHandler_ || paths.empty()) {
            e->ignore();
            return;
        }
        e->acceptProposedAction();
        // The files open once the drop is over, so that the source of the
        // drag is not kept waiting on the questions opening may ask.
        QPointer<PwlMain> self(this);
        auto handler = dropHandler_;
        QTimer::singleShot(0, [self, handler, paths]() {
            if (!self) return;
            std::vector<const char*> list;
            for (const std::string& p : paths) list.push_back(p.c_str());
            handler(self->owner_, list.data(), static_cast<int>(list.size()));
        });
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        post(owner_, PWLM_CLOSE, 0, 0, 0);
    }
};

void mdiActivate(PwlNwnd child);

class PwlSub : public QMdiSubWindow {
  public:
    explicit PwlSub(PwlNwnd owner) : owner_(owner) {}
    PwlNwnd owner_;

  protected:
    // A press on the title bar or the frame brings the document to the front
    // on the program's books too (the toolkit alone would raise it without a
    // word, and the menu bar and status bar would stay the last document's).
    void mousePressEvent(QMouseEvent* e) override {
        if (live(owner_) && owner_->parent && owner_->parent->mdiActive != owner_) mdiActivate(owner_);
        QMdiSubWindow::mousePressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (live(owner_)) {
            e->ignore();
            post(owner_, PWLM_CLOSE, 0, 0, 0);
        }
    }
};

QString fromSys(const char* s) {
    return pwl_qt_text(s ? s : "");
}

void ensureApp() {
    if (!QCoreApplication::instance()) gOwnApp = new QApplication(gArgc, gArgv);
    if (!gClock.isValid()) gClock.start();
}

// At log-off every frame is asked whether the program may end; one refusal cancels.
void connectSession() {
    static bool connected = false;
    if (connected || !gOwnApp) return;
    connected = true;
    QObject::connect(gOwnApp, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
        QtFrame frame;
        std::vector<PwlNwnd> tops;
        for (PwlNwnd w : gWindows)
            if (!w->parent && !w->dying) tops.push_back(w);
        for (PwlNwnd w : tops)
            if (live(w) && send(w, PWLM_QUERYENDSESSION, 0, 0) == 0) {
                manager.cancel();
                return;
            }
    });
}

int init(const PwlNativeSink* sink) {
    ensureApp();
    gSink = sink;
    connectSession();
    return 1;
}

void destroyWindow(PwlNwnd w);

void shutdown() {
    gSink = nullptr;  // windows still alive go without telling the layer
    std::vector<PwlNwnd> tops;
    for (PwlNwnd w : gWindows)
        if (!w->parent) tops.push_back(w);
    for (PwlNwnd w : tops) destroyWindow(w);
    std::vector<PwlNmenu> menus(gMenus.begin(), gMenus.end());
    for (PwlNmenu m : menus) delete m;
    gMenus.clear();
    gSink = nullptr;
    gFocus = gCapture = nullptr;
    gCursorCount = 0;
    if (gCaretShape) delete gCaretShape.data();
    gCaret = PwlNativeCaret{};
}

// A border the window manager does not draw: the frame's own black line
// around the client.
void drawnBorder(QMainWindow* main) {
    main->setContentsMargins(1, 1, 1, 1);
    QPalette p = main->palette();
    p.setColor(QPalette::Window, Qt::black);
    main->setPalette(p);
    main->setAutoFillBackground(true);
}

void applyStyle(PwlNwnd w) {
    if (!w->main) return;
    if (w->style & PWLN_WS_TOOLTIP) {
        // Qt gives a tooltip the tooltip window type and keeps the manager off it.
        w->main->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        w->main->setAttribute(Qt::WA_ShowWithoutActivating);
        return;
    }
    if (w->style & PWLN_WS_TOPMOST) {
        w->main->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                                Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        w->main->setAttribute(Qt::WA_ShowWithoutActivating);
        if (w->style & PWLN_WS_BORDER) drawnBorder(w->main);
        return;
    }
    Qt::WindowFlags f = Qt::Window;
    if (w->style & (PWLN_WS_CAPTION | PWLN_WS_SYSMENU)) f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (w->style & PWLN_WS_SYSMENU) f |= Qt::WindowCloseButtonHint;
    if (w->style & PWLN_WS_MINBOX) f |= Qt::WindowMinimizeButtonHint;
    if (w->style & PWLN_WS_MAXBOX) f |= Qt::WindowMaximizeButtonHint;
    if (w->kind != PWLN_DIALOG && !(w->style & (PWLN_WS_CAPTION | PWLN_WS_SYSMENU))) {
        // No caption: the window manager must not give it a title bar. A thin
        // border is the frame's own line around the client, as on a popup.
        f |= Qt::FramelessWindowHint;
        if (w->style & (PWLN_WS_BORDER | PWLN_WS_DLGFRAME | PWLN_WS_SIZEBOX)) drawnBorder(w->main);
    } else if (!(w->style & (PWLN_WS_CAPTION | PWLN_WS_BORDER | PWLN_WS_DLGFRAME | PWLN_WS_SIZEBOX)))
        f |= Qt::FramelessWindowHint;
    // Every dialog has a title bar (most get their title after they are made)
    // with a close button, and minimise and maximise only when its style asks:
    // left to itself the toolkit gives every dialog both.
    if (w->kind == PWLN_DIALOG)
        f = (f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) | Qt::Dialog |
            Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
            Qt::WindowCloseButtonHint;
    w->main->setWindowFlags(f);
}

QWidget* clientWidget(PwlNwnd w) {
    if (w->client) return w->client;
    // An owner-drawn list's client area is where its items are.
    if (w->ownerFilter)
        if (auto* l = qobject_cast<QListWidget*>(w->ctl)) return l->viewport();
    if (w->area) return w->area->viewport();
    if (w->main && w->main->centralWidget()) return w->main->centralWidget();
    return w->outer();
}

void settle(QWidget* o) {
    if (o->layout()) o->layout()->activate();
}

// A dialog without a sizing border keeps the size the program gives it: the
// window manager then offers neither a resize handle nor maximise.
bool fixedSize(PwlNwnd w) {
    return w->kind == PWLN_DIALOG && w->main && !(w->style & PWLN_WS_SIZEBOX);
}

void releaseSize(PwlNwnd w) {
    if (!fixedSize(w)) return;
    w->main->setMinimumSize(0, 0);
    w->main->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void holdSize(PwlNwnd w) {
    if (fixedSize(w)) w->main->setFixedSize(w->main->size());
}

// Places the frame so that its client area lands on the given rectangle.
void placeClient(PwlNwnd w, int x, int y, int cw, int ch) {
    QWidget* o = w->outer();
    QWidget* c = clientWidget(w);
    releaseSize(w);
    o->setGeometry(x, y, cw, ch);
    settle(o);
    if (c != o) {
        QPoint off = c->mapTo(o, QPoint(0, 0));
        int dw = o->width() - c->width(), dh = o->height() - c->height();
        o->setGeometry(x - off.x(), y - off.y(), cw + dw, ch + dh);
        settle(o);
    }
    holdSize(w);
}

// The bridge inside another program's window, shown and filling that window.
void showBridge(PwlNwnd bridge) {
    if (!bridge->client || bridge->client->isVisible()) return;
    int width = 0, height = 0;
    if (NativeX11Size(bridge->foreignId, &width, &height))
        bridge->client->setGeometry(0, 0, std::max(1, width), std::max(1, height));
    bridge->client->show();
}

int defaultW() {
    return 640;
}
int defaultH() {
    return 480;
}

PwlNwnd createWindow(const PwlNativeCreate* c) {
    if (!c) return nullptr;
    PwlNwnd parent = c->parent;
    if (c->kind != PWLN_TOPLEVEL && c->kind != PWLN_DIALOG && !live(parent)) return nullptr;
    if (c->kind == PWLN_MDICHILD && !parent->area) return nullptr;
    auto* w = new PwlNativeWindow_;
    w->kind = c->kind;
    w->cls = c->cls ? c->cls : "";
    w->title = c->title ? c->title : "";
    w->style = c->style;
    bool frame = c->kind == PWLN_TOPLEVEL || c->kind == PWLN_DIALOG;
    w->parent = frame ? (live(parent) ? parent : nullptr) : parent;
    int x = c->x == PWLN_DEFAULT ? 40 : c->x;
    int y = c->y == PWLN_DEFAULT ? 40 : c->y;
    int width = c->w == PWLN_DEFAULT ? defaultW() : std::max(0, c->w);
    int height = c->h == PWLN_DEFAULT ? defaultH() : std::max(0, c->h);
    gWindows.insert(w);
    switch (c->kind) {
        case PWLN_TOPLEVEL:
        case PWLN_DIALOG: {
            w->main = new PwlMain(w);
            w->client = new PwlClient(w, w->main);
            w->main->setCentralWidget(w->client);
            w->main->setWindowTitle(fromSys(c->title));
            applyStyle(w);
            placeClient(w, x, y, width, height);
            break;
        }
        case PWLN_CHILD: {
            w->client = new PwlClient(w, clientWidget(parent));
            w->client->setGeometry(x, y, width, height);
            break;
        }
        case PWLN_MDICLIENT: {
            w->area = new QMdiArea;
            w->area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
            if (parent->client) {
                // The document area lies in the frame's client area beside the
                // bars the program lays out around it (status bar, toolbars),
                // as the frame's size event places them.
                w->area->setParent(parent->client);
                w->area->setGeometry(parent->client->rect());
            } else {
                w->area->setParent(parent->outer());
            }
            break;
        }
        case PWLN_MDICHILD: {
            w->sub = new PwlSub(w);
            w->sub->setAttribute(Qt::WA_DeleteOnClose, false);
            w->client = new PwlClient(w, w->sub);
            w->sub->setWidget(w->client);
            w->sub->setWindowTitle(fromSys(c->title));
            if (!(c->style & PWLN_WS_VISIBLE)) w->sub->setAttribute(Qt::WA_ShowWithoutActivating);
            parent->area->addSubWindow(w->sub);
            // Hidden on purpose, so that it stays hidden when the frame is shown later.
            if (!(c->style & PWLN_WS_VISIBLE)) w->sub->hide();
            placeClient(w, x, y, width, height);
            break;
        }
        default:
            break;
    }
    if (w->parent) w->parent->children.push_back(w);
    // The bridge in another program's window shows only while windows of ours lie in it.
    if (w->parent && w->parent->kind == PWLN_FOREIGN) showBridge(w->parent);
    if (c->style & PWLN_WS_DISABLED) w->outer()->setEnabled(false);
    send(w, PWLM_CREATE, 0, c->param);
    if (!live(w)) return nullptr;
    if (w->client) {
        w->lastW = w->client->width();
        w->lastH = w->client->height();
        send(w, PWLM_SIZE, 0, packPoint(w->lastW, w->lastH));
    }
    if (live(w) && (c->style & PWLN_WS_VISIBLE)) {
        if (w->kind == PWLN_MDICHILD) {
            w->sub->show();
            PwlNwnd area = w->parent;
            PwlNwnd old = area->mdiActive;
            area->mdiActive = w;
            area->area->setActiveSubWindow(w->sub);
            if (old != w) {
                send(old, PWLM_MDIACTIVATE, reinterpret_cast<uintptr_t>(old), reinterpret_cast<intptr_t>(w));
                send(w, PWLM_MDIACTIVATE, reinterpret_cast<uintptr_t>(old), reinterpret_cast<intptr_t>(w));
            }
            setFocusTo(w);
        } else {
            w->outer()->show();
        }
    }
    rethrowPending();
    return live(w) ? w : nullptr;
}

// The document of a document area that a sub-window shows; null when none.
PwlNwnd documentOf(PwlNwnd area, const QMdiSubWindow* sub) {
    if (!sub) return nullptr;
    for (PwlNwnd c : area->children)
        if (c->kind == PWLN_MDICHILD && c->sub == sub && !c->dying) return c;
    return nullptr;
}

// The shown documents of a document area, from the back to the front.
std::vector<PwlNwnd> shownDocuments(PwlNwnd area) {
    std::vector<PwlNwnd> docs;
    if (!area->area) return docs;
    for (QMdiSubWindow* sub : area->area->subWindowList(QMdiArea::StackingOrder))
        if (PwlNwnd c = sub->isVisible() ? documentOf(area, sub) : nullptr) docs.push_back(c);
    return docs;
}

void destroyWindow(PwlNwnd w) {
    if (!live(w)) return;
    w->tearing = true;
    std::vector<PwlNwnd> kids = w->children;
    for (PwlNwnd k : kids) destroyWindow(k);
    if (gFocus == w) gFocus = nullptr;
    if (gCapture == w) gCapture = nullptr;
    if (gCaret.owner == w) {
        if (gCaretShape) delete gCaretShape.data();
        gCaret = PwlNativeCaret{};
    }
    for (auto& [id, t] : w->timers) delete t;
    w->timers.clear();
    send(w, PWLM_NCDESTROY, 0, 0);
    pwl_native_draw_forget(w);
    w->dying = true;
    // The active document going hands the activation to the front one of the
    // rest, as the desktop's document areas do, so its menus and status follow.
    PwlNwnd next = nullptr;
    if (w->parent && gWindows.count(w->parent)) {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        if (w->parent->kind == PWLN_FOREIGN && sib.empty() && w->parent->client) w->parent->client->hide();
        bool torn = false;
        for (PwlNwnd a = w->parent; a && !torn; a = live(a->parent) ? a->parent : nullptr) torn = a->tearing;
        const bool wasActive = w->parent->mdiActive == w ||
                               (w->sub && w->parent->area && w->parent->area->activeSubWindow() == w->sub);
        if (wasActive) {
            w->parent->mdiActive = nullptr;
            if (!torn) {
                const std::vector<PwlNwnd> docs = shownDocuments(w->parent);
                if (!docs.empty()) next = docs.back();
            }
        }
    }
    QWidget* o = w->outer();
    // A client that lies in another parent leaves its empty document frame behind.
    if (w->away && w->sub) w->sub->deleteLater();
    if (w->sub && w->parent && w->parent->area) w->parent->area->removeSubWindow(w->sub);
    gWindows.erase(w);
    if (next) mdiActivate(next);
    if (w->ctlKind == kCtlEditPart) {
        // The edit part's widget belongs to its drop-down list.
        if (live(w->comboOwner)) w->comboOwner->editPart = nullptr;
        if (gQtDepth > 0) {
            gDead.push_back(w);
            return;
        }
        delete w;
        return;
    }
    if (gQtDepth > 0) {
        // Inside a Qt handler the widgets may still be on the stack: they go once Qt has returned
        // (the stand-in of another program's window after the client made inside it).
        o->hide();
        o->deleteLater();
        if (w->foreignWrapper) w->foreignWrapper->deleteLater();
        gDead.push_back(w);
        return;
    }
    delete o;
    delete w->foreignWrapper;
    delete w;
}

int isWindow(PwlNwnd w) {
    return live(w) ? 1 : 0;
}

void setFocus(PwlNwnd w);

// An owned dialog stays above the window it was opened from, as the original
// platform keeps an owned window: a click on the disabled dialog under it
// does not bury it.
void keepOverOwner(PwlNwnd w) {
    if (w->kind != PWLN_DIALOG || !w->main || !live(w->parent)) return;
    QWidget* owner = w->parent->outer()->window();
    if (!owner || owner == w->main) return;
    w->main->winId();
    owner->winId();
    QWindow* h = w->main->windowHandle();
    if (h && owner->windowHandle() && h->transientParent() != owner->windowHandle())
        h->setTransientParent(owner->windowHandle());
}

void showWindow(PwlNwnd w, int how) {
    if (!live(w)) return;
    QWidget* o = w->outer();
    if (how != PWLN_SW_HIDE) keepOverOwner(w);
    switch (how) {
        case PWLN_SW_HIDE:
            o->hide();
            break;
        case PWLN_SW_SHOWNA:
            o->setAttribute(Qt::WA_ShowWithoutActivating);
            o->show();
            break;
        case PWLN_SW_SHOW_BEHIND:
        case PWLN_SW_SHOW_OVER: {
            o->setAttribute(Qt::WA_ShowWithoutActivating);
            o->show();
            // The document area activates a document as it shows: the active
            // one and the keyboard are put back where they were.
            PwlNwnd area = w->kind == PWLN_MDICHILD ? w->parent : nullptr;
            if (area && live(area) && area->area && live(area->mdiActive) && area->mdiActive != w &&
                area->area->activeSubWindow() != area->mdiActive->sub) {
                area->area->setActiveSubWindow(area->mdiActive->sub);
                if (live(gFocus)) setFocus(gFocus);
            }
            if (how == PWLN_SW_SHOW_OVER) o->raise();
            break;
        }
        case PWLN_SW_SHOW:
            o->setAttribute(Qt::WA_ShowWithoutActivating, false);
            o->show();
            break;
        case PWLN_SW_MAXIMIZE:
            o->showMaximized();
            break;
        case PWLN_SW_MINIMIZE_NA:
            o->showMinimized();
            break;
        case PWLN_SW_RESTORE:
            o->showNormal();
            break;
        default:
            break;
    }
    if (how != PWLN_SW_HIDE && how != PWLN_SW_SHOW_BEHIND && how != PWLN_SW_SHOW_OVER) mdiFollowToolkit(w);
    rethrowPending();
}

// Gives the window's own widget the rectangle; a client that changed size is told.
void setGeometryTold(PwlNwnd w, int x, int y, int width, int height) {
    QWidget* o = w->outer();
    releaseSize(w);
    o->setGeometry(x, y, std::max(0, width), std::max(0, height));
    settle(o);
    holdSize(w);
    if (w->client && (w->client->width() != w->lastW || w->client->height() != w->lastH)) {
        w->lastW = w->client->width();
        w->lastH = w->client->height();
        send(w, PWLM_SIZE, 0, packPoint(w->lastW, w->lastH));
    }
    rethrowPending();
}

void moveWindow(PwlNwnd w, int x, int y, int width, int height) {
    if (!live(w)) return;
    QWidget* o = w->outer();
    if (o->isWindow()) {
        // A frame's geometry leaves out the decoration the window manager adds.
        QRect fg = o->frameGeometry(), g = o->geometry();
        x += g.x() - fg.x();
        y += g.y() - fg.y();
        width -= fg.width() - g.width();
        height -= fg.height() - g.height();
    }
    // A drop-down list's height includes its list; only the field shows.
    if (w->ctlKind == kCtlCombo) height = std::min(height, o->sizeHint().height());
    setGeometryTold(w, x, y, width, height);
}

// A window's rectangle on the screen: a top-level's with or without the
// window manager's decoration, another's its own.
void screenRect(PwlNwnd w, bool decoration, int* x, int* y, int* width, int* height) {
    QRect r;
    if (live(w)) {
        QWidget* o = w->outer();
        r = !o->isWindow() ? QRect(o->mapToGlobal(QPoint(0, 0)), o->size())
            : decoration   ? o->frameGeometry()
                           : o->geometry();
    }
    if (x) *x = r.x();
    if (y) *y = r.y();
    if (width) *width = r.width();
    if (height) *height = r.height();
}

void getOwnRect(PwlNwnd w, int* x, int* y, int* width, int* height) {
    screenRect(w, false, x, y, width, height);
}

void setGridAccess(PwlNwnd w, const PwlNativeGridAccess* access, void* data) {
    if (!live(w) || !w->client) return;
    w->client->grid_ = access;
    w->client->gridData_ = access ? data : nullptr;
    pwl_native_grid_changed(w->client);
}

void setOwnRect(PwlNwnd w, int x, int y, int width, int height) {
    if (live(w) && w->outer()->isWindow()) setGeometryTold(w, x, y, width, height);
}

void getClientSize(PwlNwnd w, int* width, int* height) {
    int cw = 0, ch = 0;
    if (live(w)) {
        QWidget* c = clientWidget(w);
        cw = c->width();
        ch = c->height();
    }
    if (width) *width = cw;
    if (height) *height = ch;
}

void getOuterRect(PwlNwnd w, int* x, int* y, int* width, int* height) {
    screenRect(w, true, x, y, width, height);
}

void clientOrigin(PwlNwnd w, int* x, int* y) {
    QPoint p;
    if (live(w)) p = clientWidget(w)->mapToGlobal(QPoint(0, 0));
    if (x) *x = p.x();
    if (y) *y = p.y();
}

int isVisible(PwlNwnd w) {
    return live(w) && w->outer()->isVisible() ? 1 : 0;
}
int isEnabled(PwlNwnd w) {
    return live(w) && w->outer()->isEnabled() ? 1 : 0;
}
int isMinimized(PwlNwnd w) {
    return live(w) && w->outer()->isMinimized() ? 1 : 0;
}
int isMaximized(PwlNwnd w) {
    return live(w) && w->outer()->isMaximized() ? 1 : 0;
}
void enableWindow(PwlNwnd w, int on) {
    if (live(w)) w->outer()->setEnabled(on != 0);
    rethrowPending();
}

void ctlSetText(PwlNwnd w, const QString& text);
QString ctlText(PwlNwnd w);

void setTitle(PwlNwnd w, const char* text) {
    if (!live(w)) return;
    w->title = text ? text : "";
    if (w->ctl) {
        ctlSetText(w, fromSys(text));
        rethrowPending();
        return;
    }
    w->outer()->setWindowTitle(fromSys(text));
}

int getTitle(PwlNwnd w, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (!live(w)) return 0;
    if (w->ctl) w->title = pwl_qt_bytes_quiet(ctlText(w), nullptr);
    size_t n = std::min(w->title.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->title.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

void raiseWindow(PwlNwnd w) {
    if (live(w)) w->outer()->raise();
    rethrowPending();
}

void placeBehind(PwlNwnd w, PwlNwnd after) {
    if (!live(w) || !live(after)) return;
    w->outer()->stackUnder(after->outer());
}

void invalidate(PwlNwnd w) {
    if (live(w)) clientWidget(w)->update();
}

PwlNwnd getParent(PwlNwnd w) {
    return live(w) ? w->parent : nullptr;
}

PwlNwnd mdiChildOf(PwlNwnd w) {
    for (PwlNwnd p = w; live(p); p = p->parent)
        if (p->kind == PWLN_MDICHILD) return p;
    return nullptr;
}

void mdiActivate(PwlNwnd child);

void setFocusTo(PwlNwnd w) {
    if (w && !live(w)) return;
    if (gFocus == w || gInFocus) return;
    PwlNwnd doc = mdiChildOf(w);
    // A hidden document takes neither the keyboard nor the front: made
    // active, it would leave the frame with no document a person can see.
    if (doc && doc->sub && doc->sub->isHidden()) return;
    if (doc && doc->parent->mdiActive != doc) {
        mdiActivate(doc);  // activating a document focuses it
        if (doc == w || gFocus == w) return;
    }
    gInFocus = true;
    PwlNwnd old = gFocus;
    gFocus = w;
    if (old) send(old, PWLM_KILLFOCUS, reinterpret_cast<uintptr_t>(w), 0);
    if (w && gFocus == w) {
        if (w->ctl)
            w->ctl->setFocus(Qt::OtherFocusReason);
        else if (w->client)
            w->client->setFocus(Qt::OtherFocusReason);
        send(w, PWLM_SETFOCUS, reinterpret_cast<uintptr_t>(old), 0);
    }
    gInFocus = false;
}

// The layer's set-focus: also when the window has the focus on our books, the
// keyboard goes to its widget, which a toolkit dialog may have left elsewhere.
void setFocus(PwlNwnd w) {
    if (w && live(w) && gFocus == w && !gInFocus) {
        QWidget* q = w->ctl ? w->ctl : w->client;
        if (q && !q->hasFocus() && q->isEnabled() && q->isVisible()) q->setFocus(Qt::OtherFocusReason);
        return;
    }
    setFocusTo(w);
}

PwlNwnd getFocus() {
    return live(gFocus) ? gFocus : nullptr;
}

PwlNwnd mdiActive(PwlNwnd client, int* maximized) {
    PwlNwnd a = live(client) && client->area && live(client->mdiActive) ? client->mdiActive : nullptr;
    // Documents shown without activation leave the record empty while the
    // area itself has activated one of them.
    if (!a && live(client) && client->area) a = documentOf(client, client->area->activeSubWindow());
    if (maximized) *maximized = a && a->sub->isMaximized() ? 1 : 0;
    return a;
}

void mdiActivate(PwlNwnd child) {
    if (!live(child) || child->kind != PWLN_MDICHILD || (child->sub && child->sub->isHidden())) return;
    PwlNwnd area = child->parent;
    PwlNwnd old = area->mdiActive;
    if (old == child) return;
    area->mdiActive = child;
    area->area->setActiveSubWindow(child->sub);
    send(old, PWLM_MDIACTIVATE, reinterpret_cast<uintptr_t>(old), reinterpret_cast<intptr_t>(child));
    send(child, PWLM_MDIACTIVATE, reinterpret_cast<uintptr_t>(old), reinterpret_cast<intptr_t>(child));
    setFocusTo(child);
}

// The document area activates a document it shows: the books follow, so
// that the menu bar, the keyboard and a later click agree with the screen.
void mdiFollowToolkit(PwlNwnd w) {
    if (!live(w) || w->kind != PWLN_MDICHILD || !w->sub || w->sub->isHidden()) return;
    PwlNwnd area = w->parent;
    if (!area || !live(area) || !area->area || area->mdiActive == w) return;
    if (area->area->activeSubWindow() != w->sub) return;
    PwlNwnd old = area->mdiActive;
    area->mdiActive = w;
    send(old, PWLM_MDIACTIVATE, reinterpret_cast<uintptr_t>(old), reinterpret_cast<intptr_t>(w));
    send(w, PWLM_MDIACTIVATE, reinterpret_cast<uintptr_t>(old), reinterpret_cast<intptr_t>(w));
    setFocusTo(w);
}

// As on the document's title bar: the toolkit would only move the keyboard,
// and the menu bar and status bar would stay the last document's.
void pressInDocument(PwlNwnd w) {
    PwlNwnd doc = live(w) ? mdiChildOf(w) : nullptr;
    if (doc && doc->parent && doc->parent->mdiActive != doc) mdiActivate(doc);
}

// The frame is measured on a document window made for it and never shown,
// once: the style decides it, and every document window has the same.
void documentFrame(int* left, int* top, int* right, int* bottom) {
    static QMargins margins(-1, -1, -1, -1);
    if (margins.left() < 0) {
        ensureApp();
        QMdiArea area;
        auto* probe = new QMdiSubWindow;
        probe->setWidget(new QWidget);
        area.addSubWindow(probe);
        probe->resize(320, 240);
        margins = probe->contentsMargins();
    }
    if (left) *left = margins.left();
    if (top) *top = margins.top();
    if (right) *right = margins.right();
    if (bottom) *bottom = margins.bottom();
}

// The style draws the title in what its icon and buttons leave of the bar
// and cuts it short with dots where it does not fit; the width is that of
// the text (bold or not, whichever the style takes) plus what the bar keeps
// for the rest, measured on a bar of some width.
int documentTitleWidth(const char* title) {
    ensureApp();
    const QString text = fromSys(title);
    QMdiSubWindow probe;
    QStyleOptionTitleBar bar;
    bar.initFrom(&probe);
    constexpr int kProbeWidth = 400;
    bar.rect = QRect(0, 0, kProbeWidth, probe.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &probe));
    bar.text = text;
    bar.titleBarFlags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    bar.subControls = QStyle::SC_All;
    const QRect label =
        probe.style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, &probe);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    const int plain = QFontMetrics(font).horizontalAdvance(text);
    font.setBold(true);
    const int bold = QFontMetrics(font).horizontalAdvance(text);
    // The label's own margins round the text.
    constexpr int kLabelMargins = 16;
    return kProbeWidth - std::max(label.width(), 0) + std::max(plain, bold) + kLabelMargins;
}

// Cascading as the desktop's document areas do it: every window half the
// area's width and height, each one step further down and right (a frame
// and a caption down, a frame and a scroll arrow across), the front window
// last. Qt's own cascade sizes windows by their size hints, which the
// program's windows do not give, and leaves title-bar strips.
void cascadeSubWindows(QMdiArea* area) {
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::StackingOrder))
        if (s->isVisible() && !s->isMinimized()) windows.push_back(s);
    if (windows.empty()) return;
    QStyle* style = windows.front()->style();
    int frameWidth = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, windows.front());
    int caption = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front());
    int arrow = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, windows.front());
    int stepV = frameWidth + caption, stepH = frameWidth + arrow;
    QSize room = area->viewport()->size();
    int width = std::max(room.width() / 2, 1), height = std::max(room.height() / 2, 1);
    int step = 0;
    for (QMdiSubWindow* s : windows) {
        if (s->isMaximized()) s->showNormal();
        s->setGeometry(step * stepH, step * stepV, width, height);
        s->raise();
        ++step;
    }
}

void mdiArrange(PwlNwnd client, int how) {
    if (!live(client) || !client->area) return;
    if (how == 0)
        client->area->tileSubWindows();
    else if (how == 1)
        cascadeSubWindows(client->area);
}

void mdiNext(PwlNwnd client, int backwards) {
    if (!live(client) || !client->area) return;
    const std::vector<PwlNwnd> docs = shownDocuments(client);
    if (docs.size() < 2) return;
    PwlNwnd front = mdiActive(client, nullptr);
    if (!front) front = docs.back();
    if (backwards) {
        mdiActivate(docs.front());
        return;
    }
    PwlNwnd next = docs[docs.size() - 2];
    if (front != docs.back()) next = docs.back();
    mdiActivate(next);
    if (live(front) && front != next) front->sub->lower();
}

uint32_t tickCount() {
    return static_cast<uint32_t>(gClock.isValid() ? gClock.elapsed() : 0);
}

// ---- input held while a modal dialog's caller resumes ------------------------
//
// The toolkit hands a whole batch of input to its windows in one go, where
// the original platform gives the loop one message at a time: a dialog that
// ends on the batch's first click must not see the next click run in the
// window under it before the dialog's caller has its answer.

int gInputHold = 0;
struct HeldInput {
    QPointer<QWindow> to;
    std::unique_ptr<QEvent> event;
};
std::deque<HeldInput> gHeld;

bool isUserInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
    }
}

// Whether a dialog of the toolkit's own runs and blocks the window, as the
// toolkit blocks every window outside the dialog's own.
bool blockedByToolkitDialog(QWindow* to) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t->windowHandle() != to) continue;
        for (QWidget* p = t; p; p = p->parentWidget())
            if (p == modal) return false;
        return true;
    }
    return true;
}

// The kept input, oldest first, straight to its window (past the filter,
// keeping its spontaneity); a dialog that ends on one holds the rest again.
void deliverHeld() {
    if (gInputHold || gHeld.empty()) return;
    QtFrame frame;
    while (!gInputHold && !gHeld.empty() && !gPending) {
        HeldInput h = std::move(gHeld.front());
        gHeld.pop_front();
        QWindow* to = h.to.data();
        if (!to || blockedByToolkitDialog(to)) continue;
        static_cast<QObject*>(to)->event(h.event.get());
    }
}

// Kept input goes to whichever loop looks at the input next, the layer's or
// one of the toolkit's own dialogs: nothing is kept without a delivery ahead.
bool gDeliveryPosted = false;
void postDelivery() {
    if (gDeliveryPosted || gInputHold || gHeld.empty() || !QCoreApplication::instance()) return;
    gDeliveryPosted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        gDeliveryPosted = false;
        deliverHeld();
    });
}

class PwlInputHold : public QObject {
  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!gInputHold && gHeld.empty()) return false;
        if (e->type() == QEvent::ShortcutOverride) {
            // Not a shortcut now: the key itself is kept for its window.
            e->accept();
            return true;
        }
        if (!o->isWindowType() || !isUserInput(e->type())) return false;
        gHeld.push_back(
            HeldInput{QPointer<QWindow>(static_cast<QWindow*>(o)), std::unique_ptr<QEvent>(e->clone())});
        postDelivery();
        return true;
    }
};

void holdInput(int hold) {
    static PwlInputHold* filter = nullptr;
    if (!filter && QCoreApplication::instance()) {
        filter = new PwlInputHold;
        QCoreApplication::instance()->installEventFilter(filter);
    }
    if (hold)
        ++gInputHold;
    else if (gInputHold > 0 && --gInputHold == 0)
        postDelivery();
}

int takeHeldKey(uint32_t key) {
    for (auto it = gHeld.begin(); it != gHeld.end(); ++it) {
        if (it->event->type() != QEvent::KeyPress) continue;
        const int qtKey = static_cast<QKeyEvent*>(it->event.get())->key();
        if (keyCode(qtKey) != key) continue;
        it = gHeld.erase(it);
        // Its release goes too: nothing is left of the key for its window.
        for (; it != gHeld.end(); ++it)
            if (it->event->type() == QEvent::KeyRelease &&
                static_cast<QKeyEvent*>(it->event.get())->key() == qtKey) {
                gHeld.erase(it);
                break;
            }
        return 1;
    }
    return 0;
}

void processInput() {
    if (QCoreApplication::instance()) {
        deliverHeld();
        QtFrame frame;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    rethrowPending();
}

void waitInput(int ms) {
    if (!QCoreApplication::instance()) return;
    if (!gInputHold && !gHeld.empty()) {
        // Kept input is what there is to wait for.
        deliverHeld();
        rethrowPending();
        return;
    }
    {
        QtFrame frame;
        if (ms == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } else if (ms < 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            // processEvents with a time limit never waits (it ignores
            // WaitForMoreEvents), so a loop over it spins: a timer ends the
            // toolkit's wait instead.
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(ms);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    rethrowPending();
}

uint32_t modifiers() {
    if (gKeyModsSet) return gKeyMods;
    return modsOf(QGuiApplication::queryKeyboardModifiers());
}

int setTimer(PwlNwnd w, int id, unsigned ms) {
    if (!live(w)) return 0;
    QTimer*& t = w->timers[id];
    if (!t) {
        t = new QTimer;
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout,
                         [w, id]() { post(w, PWLM_TIMER, static_cast<uintptr_t>(id), 0, 0); });
    }
    t->start(static_cast<int>(std::min<unsigned>(ms, 0x7fffffff)));
    return 1;
}

void killTimer(PwlNwnd w, int id) {
    if (!live(w)) return;
    auto it = w->timers.find(id);
    if (it == w->timers.end()) return;
    delete it->second;
    w->timers.erase(it);
}

// Menus --------------------------------------------------------------------

PwlNmenu menuCreate(int bar) {
    auto* m = new PwlNativeMenu_;
    m->bar = bar != 0;
    gMenus.insert(m);
    return m;
}

void menuDestroy(PwlNmenu m) {
    if (!liveMenu(m)) return;
    for (auto& it : m->items) menuDestroy(it.sub);
    for (PwlNwnd w : gWindows)
        if (w->menu == m) w->menu = nullptr;
    gMenus.erase(m);
    delete m;
}

void rebuildBars(PwlNmenu changed);

int menuInsert(PwlNmenu m, int pos, uint32_t flags, uint32_t id, const char* text, PwlNmenu sub) {
    if (!liveMenu(m)) return 0;
    if ((flags & PWLN_MF_POPUP) && !liveMenu(sub)) return 0;
    PwlNativeMenu_::Item it;
    it.id = (flags & PWLN_MF_POPUP) ? 0xFFFFFFFFu : id;
    it.flags = flags;
    it.text = text ? text : "";
    it.sub = (flags & PWLN_MF_POPUP) ? sub : nullptr;
    if (pos < 0 || pos > static_cast<int>(m->items.size())) pos = static_cast<int>(m->items.size());
    m->items.insert(m->items.begin() + pos, it);
    rebuildBars(m);
    return 1;
}

int menuRemove(PwlNmenu m, int pos) {
    if (!liveMenu(m) || pos < 0 || pos >= static_cast<int>(m->items.size())) return 0;
    m->items.erase(m->items.begin() + pos);
    rebuildBars(m);
    return 1;
}

int menuCount(PwlNmenu m) {
    return liveMenu(m) ? static_cast<int>(m->items.size()) : -1;
}

int menuItem(PwlNmenu m, int pos, PwlNativeMenuItem* out) {
    if (!out || !liveMenu(m) || pos < 0 || pos >= static_cast<int>(m->items.size())) return 0;
    const auto& it = m->items[pos];
    out->id = it.id;
    out->flags = it.flags;
    out->sub = it.sub;
    std::snprintf(out->text, sizeof out->text, "%s", it.text.c_str());
    return 1;
}

int menuSetFlags(PwlNmenu m, int pos, uint32_t mask, uint32_t flags) {
    if (!liveMenu(m) || pos < 0 || pos >= static_cast<int>(m->items.size())) return -1;
    auto& it = m->items[pos];
    uint32_t old = it.flags;
    mask &= ~(PWLN_MF_POPUP | PWLN_MF_SEPARATOR);
    it.flags = (it.flags & ~mask) | (flags & mask);
    rebuildBars(m);
    return static_cast<int>(old & mask);
}

int menuSetText(PwlNmenu m, int pos, const char* text) {
    if (!liveMenu(m) || pos < 0 || pos >= static_cast<int>(m->items.size())) return 0;
    m->items[pos].text = text ? text : "";
    rebuildBars(m);
    return 1;
}

bool menuHolds(PwlNmenu root, PwlNmenu m) {
    if (root == m) return true;
    for (auto& it : root->items)
        if (it.sub && menuHolds(it.sub, m)) return true;
    return false;
}

void fillQMenu(QWidget* target, PwlNwnd w, PwlNmenu m) {
    for (auto& it : m->items) {
        // A leading backspace asks for a right-aligned bar item, which Qt's bars do not have.
        QString text = fromSys(it.text.c_str() + (it.text.size() > 0 && it.text[0] == 8 ? 1 : 0));
        QAction* a = nullptr;
        if (it.flags & PWLN_MF_SEPARATOR) {
            a = new QAction(target);
            a->setSeparator(true);
        } else if (it.flags & PWLN_MF_POPUP) {
            auto* qm = new QMenu(text, target);
            fillQMenu(qm, w, it.sub);
            a = qm->menuAction();
            // The highlighted item and the menu's end reach the layer (menu help in the status bar).
            QObject::connect(qm, &QMenu::hovered, [w](QAction* h) {
                uintptr_t flags = h->menu() ? 0x10u : 0u;
                post(w, PWLM_MENUSELECT, (flags << 16) | (h->data().toUInt() & 0xffffu), 0, 0);
            });
            if (qobject_cast<QMenuBar*>(target))
                QObject::connect(qm, &QMenu::aboutToHide,
                                 [w]() { post(w, PWLM_MENUSELECT, uintptr_t{0xffffu} << 16, 0, 0); });
        } else {
            a = new QAction(text, target);
            a->setData(static_cast<uint>(it.id));
            uint32_t id = it.id;
            QObject::connect(a, &QAction::triggered, [w, id]() { post(w, PWLM_COMMAND, id, 0, 0); });
            if (it.flags & PWLN_MF_CHECKED) {
                a->setCheckable(true);
                a->setChecked(true);
            }
        }
        a->setEnabled(!(it.flags & (PWLN_MF_GRAYED | PWLN_MF_DISABLED)));
        target->addAction(a);
    }
}

int isHeadless();

void fillTrackMenu(QMenu* target, PwlNmenu m) {
    for (auto& it : m->items) {
        QString text = fromSys(it.text.c_str());
        QAction* a = nullptr;
        if (it.flags & PWLN_MF_SEPARATOR) {
            a = target->addSeparator();
        } else if (it.flags & PWLN_MF_POPUP) {
            QMenu* sub = target->addMenu(text);
            if (liveMenu(it.sub)) fillTrackMenu(sub, it.sub);
            a = sub->menuAction();
        } else {
            a = target->addAction(text);
            a->setData(static_cast<uint>(it.id));
            if (it.flags & PWLN_MF_CHECKED) {
                a->setCheckable(true);
                a->setChecked(true);
            }
        }
        a->setEnabled(!(it.flags & (PWLN_MF_GRAYED | PWLN_MF_DISABLED)));
    }
}

uint32_t windowStyle(PwlNwnd w) {
    return live(w) ? w->style : 0;
}

uint32_t menuTrack(PwlNmenu m, PwlNwnd owner, int x, int y, void (*hover)(uint32_t, void*), void* ctx) {
    if (!liveMenu(m) || isHeadless()) return 0;
    QMenu menu(live(owner) ? owner->outer() : nullptr);
    fillTrackMenu(&menu, m);
    if (hover)
        QObject::connect(&menu, &QMenu::hovered, [hover, ctx](QAction* a) {
            hover(a->isSeparator() || a->menu() ? 0u : a->data().toUInt(), ctx);
        });
    QAction* chosen = menu.exec(QPoint(x, y));
    rethrowPending();
    return chosen && !chosen->menu() ? chosen->data().toUInt() : 0;
}

// A menu closed with Escape leaves its bar holding the keyboard (menu mode),
// where Qt swallows a key with Ctrl. Such a key leaves menu mode, as a second
// Escape would, and reaches the window that had the keyboard before, whose
// accelerators take it.
class PwlBarKeys : public QObject {
  public:
    PwlBarKeys(PwlNwnd owner, QMenuBar* bar) : QObject(bar), owner_(owner), bar_(bar) {}

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !bar_->hasFocus()) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const int key = k->key();
        if (!(k->modifiers() & Qt::ControlModifier) || key == Qt::Key_Control || key == Qt::Key_Shift ||
            key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr)
            return false;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(bar_, &escape);
        QWidget* target = QApplication::focusWidget();
        if (!target || target == bar_) target = live(owner_) ? owner_->client : nullptr;
        if (!target) return true;
        QKeyEvent again(QEvent::KeyPress, key, k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(),
                        k->nativeModifiers(), k->text(), k->isAutoRepeat(), k->count());
        QCoreApplication::sendEvent(target, &again);
        return true;
    }

  private:
    PwlNwnd owner_;
    QMenuBar* bar_;
};

void realizeBar(PwlNwnd w) {
    if (!live(w) || !w->main) return;
    QMenuBar* bar = w->main->menuBar();
    if (!bar->property("pwlBarKeys").toBool()) {
        bar->installEventFilter(new PwlBarKeys(w, bar));
        bar->setProperty("pwlBarKeys", true);
    }
    bar->clear();
    if (liveMenu(w->menu)) fillQMenu(bar, w, w->menu);
    settle(w->main);
}

void rebuildBars(PwlNmenu changed) {
    for (PwlNwnd w : gWindows)
        if (!w->dying && liveMenu(w->menu) && menuHolds(w->menu, changed)) realizeBar(w);
}

void windowSetMenu(PwlNwnd w, PwlNmenu m) {
    if (!live(w)) return;
    w->menu = liveMenu(m) ? m : nullptr;
    realizeBar(w);
    rethrowPending();
}

PwlNmenu windowGetMenu(PwlNwnd w) {
    return live(w) && liveMenu(w->menu) ? w->menu : nullptr;
}

void menuRedraw(PwlNwnd w) {
    realizeBar(w);
    rethrowPending();
}

int menuLiveCount(int barsOnly) {
    int n = 0;
    for (PwlNmenu m : gMenus)
        if (!barsOnly || m->bar) ++n;
    return n;
}

bool findItem(PwlNmenu m, uint32_t id, uint32_t* flags) {
    for (auto& it : m->items) {
        if (!(it.flags & (PWLN_MF_POPUP | PWLN_MF_SEPARATOR)) && it.id == id) {
            *flags = it.flags;
            return true;
        }
        if (it.sub && findItem(it.sub, id, flags)) return true;
    }
    return false;
}

int menuActivate(PwlNwnd w, uint32_t id) {
    if (!live(w) || !liveMenu(w->menu)) return 0;
    uint32_t flags = 0;
    if (!findItem(w->menu, id, &flags) || (flags & (PWLN_MF_GRAYED | PWLN_MF_DISABLED))) return 0;
    post(w, PWLM_COMMAND, id, 0, 0);
    return 1;
}

// Cursors, capture and caret --------------------------------------------

// A magnifying glass with a plus or a minus, its hot spot in the lens.
QCursor MagnifierCursor(int sign) {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(2, 2, 13, 13);
    p.drawLine(14, 14, 21, 21);
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(2, 2, 13, 13);
    p.drawLine(14, 14, 21, 21);
    p.drawLine(5, 9, 12, 9);
    if (sign > 0) p.drawLine(9, 5, 9, 12);
    p.end();
    return QCursor(picture, 9, 9);
}

QCursor CursorOf(PwlNcursor c) {
    if (!c->picture.isNull()) return QCursor(QPixmap::fromImage(c->picture), c->hotX, c->hotY);
    return c->magnifier ? MagnifierCursor(c->magnifier) : QCursor(c->shape);
}

// The pictures are few (one a resource number) and live for the run.
std::vector<std::unique_ptr<PwlNativeCursor_>>& PictureCursors() {
    static std::vector<std::unique_ptr<PwlNativeCursor_>> all;
    return all;
}

PwlNcursor cursorFromPixels(const uint32_t* pixels, int width, int height, int hotX, int hotY) {
    if (!pixels || width <= 0 || height <= 0 || width > 64 || height > 64 || hotX < 0 || hotY < 0 ||
        hotX >= width || hotY >= height)
        return nullptr;
    auto c = std::make_unique<PwlNativeCursor_>();
    c->shape = Qt::BitmapCursor;
    c->picture = QImage(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = pixels[y * width + x] & 0xFFFFFFu;
            c->picture.setPixel(x, y, rgb == 0xC0C0C0u ? 0u : (0xFF000000u | rgb));
        }
    c->hotX = hotX;
    c->hotY = hotY;
    PictureCursors().push_back(std::move(c));
    return PictureCursors().back().get();
}

PwlNcursor cursorSystem(int id) {
    static PwlNativeCursor_ arrow{Qt::ArrowCursor}, ibeam{Qt::IBeamCursor}, cross{Qt::CrossCursor},
        wait{Qt::WaitCursor};
    // The program's tool cursors.
    static PwlNativeCursor_ area{Qt::CrossCursor}, zoomIn{Qt::CrossCursor, 1}, zoomOut{Qt::CrossCursor, -1},
        moving{Qt::SizeAllCursor}, grabber{Qt::OpenHandCursor}, text{Qt::IBeamCursor},
        drawing{Qt::CrossCursor}, dragOut{Qt::DragMoveCursor}, hotlink{Qt::ArrowCursor},
        hotlinkOver{Qt::PointingHandCursor}, columnEdge{Qt::SplitHCursor}, whatsThis{Qt::WhatsThisCursor};
    switch (id) {
        case 128:
            return &area;
        case 129:
            return &zoomIn;
        case 130:
            return &zoomOut;
        case 131:
            return &moving;
        case 132:
            return &grabber;
        case 133:
            return &columnEdge;
        case 135:
            return &text;
        case 138:
            return &drawing;
        case 142:
            return &dragOut;
        case 162:
            return &hotlink;
        case 163:
            return &hotlinkOver;
        case 0:
            return &arrow;
        case 1:
            return &ibeam;
        case 2:  // context help
            return &whatsThis;
        case 3:
            return &cross;
        case 4:
            return &wait;
        default:
            return nullptr;
    }
}

void cursorSet(PwlNwnd w, PwlNcursor c) {
    if (!c) return;
    if (live(w))
        clientWidget(w)->setCursor(CursorOf(c));
    else if (QGuiApplication::instance()) {
        // No window: the shape stands for the whole application until it is set again.
        QGuiApplication::restoreOverrideCursor();
        if (c->shape != Qt::ArrowCursor || c->magnifier || !c->picture.isNull())
            QGuiApplication::setOverrideCursor(CursorOf(c));
    }
}

int cursorShow(int show) {
    int before = gCursorCount;
    gCursorCount += show ? 1 : -1;
    if (QGuiApplication::instance()) {
        if (before >= 0 && gCursorCount < 0)
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        else if (before < 0 && gCursorCount >= 0)
            QGuiApplication::restoreOverrideCursor();
    }
    return gCursorCount;
}

// Where the pointer is on the screen while a message is handled.
void MessageCursorPos(int* x, int* y) {
    QPoint p = QCursor::pos();
    if (x) *x = p.x();
    if (y) *y = p.y();
}

PwlNwnd windowAtCursor() {
    QWidget* at = QApplication::widgetAt(QCursor::pos());
    for (; at; at = at->parentWidget())
        for (PwlNwnd w : gWindows)
            if (!w->dying && (w->client == at || w->outer() == at)) return w;
    return nullptr;
}

void capture(PwlNwnd w) {
    if (!live(w)) return;
    gCapture = w;
    if (clientWidget(w)->isVisible()) clientWidget(w)->grabMouse();
}

void releaseCapture() {
    if (live(gCapture) && clientWidget(gCapture)->isVisible()) clientWidget(gCapture)->releaseMouse();
    gCapture = nullptr;
}

PwlNwnd getCapture() {
    return live(gCapture) ? gCapture : nullptr;
}

int caretCreate(PwlNwnd w, int width, int height) {
    if (!live(w)) return 0;
    if (gCaretShape) delete gCaretShape.data();
    gCaret = PwlNativeCaret{w, 0, 0, std::max(1, width), std::max(1, height), 0};
    auto* shape = new QWidget(clientWidget(w));
    shape->setAutoFillBackground(true);
    QPalette pal = shape->palette();
    pal.setColor(QPalette::Window, Qt::black);
    shape->setPalette(pal);
    shape->setGeometry(0, 0, gCaret.w, gCaret.h);
    shape->hide();
    gCaretShape = shape;
    return 1;
}

void caretDestroy() {
    if (gCaretShape) delete gCaretShape.data();
    gCaret = PwlNativeCaret{};
}

void caretMove(int x, int y) {
    if (!live(gCaret.owner)) return;
    gCaret.x = x;
    gCaret.y = y;
    if (gCaretShape) gCaretShape->move(x, y);
}

void caretShow(int show) {
    if (!live(gCaret.owner)) return;
    gCaret.visible = show ? 1 : 0;
    if (gCaretShape) gCaretShape->setVisible(show != 0);
}

void caretInfo(PwlNativeCaret* out) {
    if (!out) return;
    *out = live(gCaret.owner) ? gCaret : PwlNativeCaret{};
}

int metric(int index) {
    ensureApp();
    QStyle* st = QApplication::instance() ? QApplication::style() : nullptr;
    QScreen* screen = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    switch (index) {
        case PWLN_SM_CXSCREEN:
            return screen ? screen->geometry().width() : 0;
        case PWLN_SM_CYSCREEN:
            return screen ? screen->geometry().height() : 0;
        case PWLN_SM_CXVSCROLL:
        case PWLN_SM_CYHSCROLL:
        case PWLN_SM_CXHSCROLL:
            return st ? st->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
        case PWLN_SM_CYCAPTION:
            return st ? st->pixelMetric(QStyle::PM_TitleBarHeight) : 20;
        case PWLN_SM_CXBORDER:
        case PWLN_SM_CYBORDER:
            return 1;
        case PWLN_SM_CXDLGFRAME:
        case PWLN_SM_CYDLGFRAME:
            return st ? st->pixelMetric(QStyle::PM_DefaultFrameWidth) + 1 : 3;
        case PWLN_SM_CXICON:
        case PWLN_SM_CYICON:
            return st ? st->pixelMetric(QStyle::PM_LargeIconSize) : 32;
        case PWLN_SM_CYMENU:
            return st ? st->pixelMetric(QStyle::PM_MenuBarItemSpacing) + 20 : 20;
        case PWLN_SM_MOUSEPRESENT:
            return 1;
        case PWLN_SM_CXFRAME:
        case PWLN_SM_CYFRAME:
            return st ? st->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) : 4;
        default:
            return 0;
    }
}

void fontFamilies(void (*each)(const char*, int, void*), void* ctx) {
    ensureApp();
    if (!each) return;
    for (const QString& family : QFontDatabase::families()) {
        const std::string name = pwl_qt_bytes_quiet(family, nullptr);
        each(name.c_str(), QFontDatabase::isBitmapScalable(family) ? 0 : 2, ctx);
    }
}

// Controls ---------------------------------------------------------------

// What was typed or pasted into an edit stays within the system set: a
// character the set cannot hold becomes its replacement character at once,
// in the field, and is reported once for the edit.
void keepLineEditInSet(QLineEdit* e) {
    int lost = 0;
    const QString text = e->text();
    const std::string bytes = pwl_qt_bytes_quiet(text, &lost);
    if (lost == 0) return;
    const int cursor = static_cast<int>(
        pwl_qt_text(pwl_qt_bytes_quiet(text.left(e->cursorPosition()), nullptr).c_str()).size());
    e->setText(pwl_qt_text(bytes.c_str()));
    e->setCursorPosition(cursor);
    pwl_native_text_loss(lost);
}

void keepPlainEditInSet(QPlainTextEdit* e) {
    int lost = 0;
    const QString text = e->toPlainText();
    const std::string bytes = pwl_qt_bytes_quiet(text, &lost);
    if (lost == 0) return;
    QTextCursor c = e->textCursor();
    const int cursor =
        static_cast<int>(pwl_qt_text(pwl_qt_bytes_quiet(text.left(c.position()), nullptr).c_str()).size());
    e->setPlainText(pwl_qt_text(bytes.c_str()));
    c = e->textCursor();
    c.setPosition(std::min(cursor, static_cast<int>(e->toPlainText().size())));
    e->setTextCursor(c);
    pwl_native_text_loss(lost);
}

void notify(PwlNwnd w, uint32_t code) {
    if (!live(w)) return;
    PwlNwnd target = w;
    if (w->ctlKind == kCtlEditPart) target = w->comboOwner;
    if (!live(target) || !live(target->parent)) return;
    QtFrame frame;
    send(target->parent, PWLM_COMMAND, (code << 16) | (static_cast<uint32_t>(target->ctlId) & 0xffff),
         reinterpret_cast<intptr_t>(target));
}

// A button's mnemonic clicks it at once, in the order of the keys typed: the
// toolkit's own shows the press and clicks after a timer, so an Enter typed
// soon after closed the dialog first and the click was lost.
template <class Base>
class PwlMnemonicButton : public Base {
  public:
    using Base::Base;

  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Shortcut) {
            auto* se = static_cast<QShortcutEvent*>(e);
            if (!se->isAmbiguous() && Base::isEnabled()) {
                if (Base::focusPolicy() != Qt::NoFocus) Base::setFocus(Qt::ShortcutFocusReason);
                Base::click();
                return true;
            }
        }
        return Base::event(e);
    }
};

// Buttons whose check state only the program changes (the plain radio and
// check styles), and those that change it themselves (the automatic styles).
template <class Base>
class PwlCheckButton : public PwlMnemonicButton<Base> {
  public:
    PwlCheckButton(bool automatic, QWidget* parent) : PwlMnemonicButton<Base>(parent), automatic_(automatic) {
        Base::setCheckable(true);
        if constexpr (std::is_same_v<Base, QRadioButton>) Base::setAutoExclusive(automatic);
    }

  protected:
    void nextCheckState() override {
        if (automatic_) Base::nextCheckState();
    }

  private:
    bool automatic_;
};

class PwlCombo : public QComboBox {
  public:
    PwlCombo(PwlNwnd owner, QWidget* parent) : QComboBox(parent), owner_(owner) {}
    void showPopup() override {
        notify(owner_, PWLN_CBN_DROPDOWN);
        if (live(owner_)) QComboBox::showPopup();
    }
    PwlNwnd owner_;
};

// A control of a class the toolkit has none of: the program paints it
// through its window's drawing surface and sees the mouse while a button is
// held (the press comes through the control filter).
class PwlPlainCtl : public QWidget {
  public:
    PwlPlainCtl(PwlNwnd owner, QWidget* parent) : QWidget(parent), owner_(owner) {}
    PwlNwnd owner_;

  protected:
    void paintEvent(QPaintEvent* e) override { paintByProgram(owner_, this, e->region()); }
    void mouseMoveEvent(QMouseEvent* e) override {
        QtFrame frame;
        QPoint p = e->position().toPoint();
        if (live(owner_)) send(owner_, PWLM_MOUSEMOVE, 0, packPoint(p.x(), p.y()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        QtFrame frame;
        QPoint p = e->position().toPoint();
        if (live(owner_)) send(owner_, PWLM_LBUTTONUP, 0, packPoint(p.x(), p.y()));
    }
};

// Every control's input passes the layer first: a nonzero answer to a key,
// character or button message means the layer took it.
class PwlCtlFilter : public QObject {
  public:
    PwlCtlFilter(PwlNwnd owner, QObject* parent) : QObject(parent), owner_(owner) {}
    PwlNwnd owner_;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (!live(owner_)) return false;
        QtFrame frame;
        switch (e->type()) {
            case QEvent::KeyPress: {
                auto* k = static_cast<QKeyEvent*>(e);
                KeyModsScope mods(modsOf(k->modifiers()));
                uint32_t vk = keyCode(k->key());
                if (vk && send(owner_, PWLM_KEYDOWN, vk, 1)) return true;
                int ch = 0;
                if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) ch = 9;
                if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) ch = 13;
                if (k->key() == Qt::Key_Escape) ch = 27;
                if (ch && live(owner_) && send(owner_, PWLM_CHAR, static_cast<uintptr_t>(ch), 1)) return true;
                return false;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                auto* m = static_cast<QMouseEvent*>(e);
                uint32_t msg = e->type() == QEvent::MouseButtonPress ? PWLM_LBUTTONDOWN : PWLM_LBUTTONDBLCLK;
                if (m->button() == Qt::RightButton)
                    msg += 3;
                else if (m->button() == Qt::MiddleButton)
                    msg += 6;
                QPoint p = m->position().toPoint();
                return send(owner_, msg, 0, packPoint(p.x(), p.y())) != 0;
            }
            case QEvent::FocusIn:
                if (gFocus != owner_) setFocusTo(owner_);
                if (owner_->ctlKind == kCtlEdit || owner_->ctlKind == kCtlRich)
                    notify(owner_, PWLN_EN_SETFOCUS);
                if (owner_->ctlKind == kCtlEditPart) notify(owner_, PWLN_CBN_SETFOCUS);
                return false;
            case QEvent::FocusOut:
                if (owner_->ctlKind == kCtlEdit || owner_->ctlKind == kCtlRich)
                    notify(owner_, PWLN_EN_KILLFOCUS);
                if (owner_->ctlKind == kCtlEditPart) notify(owner_, PWLN_CBN_KILLFOCUS);
                return false;
            default:
                return false;
        }
    }
};

// Owner-drawn list boxes (style 0x10): each item is drawn by the list's
// parent into the list's image and copied onto the screen; the mouse in the
// list reaches the layer first, which may keep it from the list (a nonzero
// answer), and may hand it back to the list itself (PWLN_CT_NATIVE_INPUT).
class PwlOwnerDelegate : public QStyledItemDelegate {
  public:
    PwlOwnerDelegate(PwlNwnd owner, QListWidget* list)
        : QStyledItemDelegate(list), owner_(owner), list_(list) {}
    PwlNwnd owner_;
    QListWidget* list_;

    int rowHeight() const { return std::max(16, list_->fontMetrics().height() + 2); }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(list_->viewport()->width(), rowHeight());
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
        QtFrame frame;
        if (!live(owner_) || !live(owner_->parent)) return;
        const QRect r = o.rect;
        PwlNativeDrawItem item{};
        item.from = owner_;
        item.id = owner_->ctlId;
        item.item = index.row();
        item.state = ((o.state & QStyle::State_Selected) ? PWLN_DI_SELECTED : 0u) |
                     ((o.state & QStyle::State_HasFocus) ? PWLN_DI_FOCUS : 0u) |
                     (list_->isEnabled() ? 0u : PWLN_DI_DISABLED);
        item.x = r.x();
        item.y = r.y();
        item.w = r.width();
        item.h = r.height();
        // Drawn inside this paint: nothing more is scheduled for the list.
        pwl_native_draw_painting(owner_, r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        const intptr_t drawn = send(owner_->parent, PWLM_DRAWITEM, static_cast<uintptr_t>(owner_->ctlId),
                                    reinterpret_cast<intptr_t>(&item));
        if (!live(owner_)) return;
        pwl_native_draw_painted(owner_);
        if (drawn)
            pwl_native_draw_copy_part(owner_, painter, r.x(), r.y(), r.width(), r.height());
        else
            QStyledItemDelegate::paint(painter, o, index);
    }
};

class PwlOwnerListFilter : public QObject {
  public:
    PwlOwnerListFilter(PwlNwnd owner, QObject* parent) : QObject(parent), owner_(owner) {}
    PwlNwnd owner_;
    // A press, move or release handed back to the list passes untouched.
    bool passing_ = false;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (passing_ || !live(owner_)) return false;
        uint32_t msg = 0;
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                msg = PWLM_LBUTTONDOWN;
                break;
            case QEvent::MouseButtonDblClick:
                msg = PWLM_LBUTTONDBLCLK;
                break;
            case QEvent::MouseButtonRelease:
                msg = PWLM_LBUTTONUP;
                break;
            case QEvent::MouseMove:
                msg = PWLM_MOUSEMOVE;
                break;
            default:
                return false;
        }
        auto* m = static_cast<QMouseEvent*>(e);
        if (msg != PWLM_MOUSEMOVE && m->button() != Qt::LeftButton) return false;
        QtFrame frame;
        KeyModsScope mods(modsOf(m->modifiers()));
        const QPoint p = m->position().toPoint();
        return send(owner_, msg, 0, packPoint(p.x(), p.y())) != 0;
    }
};

// The mouse message given back to an owner-drawn list, delivered past its filter.
intptr_t ownerListNativeInput(PwlNwnd w, uint32_t msg, uint32_t mods, intptr_t lp) {
    auto* l = qobject_cast<QListWidget*>(w->ctl);
    auto* filter = static_cast<PwlOwnerListFilter*>(w->ownerFilter);
    if (!l || !filter) return -1;
    const QPoint at(static_cast<int16_t>(lp & 0xFFFF), static_cast<int16_t>((lp >> 16) & 0xFFFF));
    QEvent::Type type = msg == PWLM_LBUTTONDOWN     ? QEvent::MouseButtonPress
                        : msg == PWLM_LBUTTONUP     ? QEvent::MouseButtonRelease
                        : msg == PWLM_MOUSEMOVE     ? QEvent::MouseMove
                        : msg == PWLM_LBUTTONDBLCLK ? QEvent::MouseButtonDblClick
                                                    : QEvent::None;
    if (type == QEvent::None) return -1;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    Qt::KeyboardModifiers keys = Qt::NoModifier;
    if (mods & PWLN_MOD_SHIFT) keys |= Qt::ShiftModifier;
    if (mods & PWLN_MOD_CONTROL) keys |= Qt::ControlModifier;
    QWidget* vp = l->viewport();
    QMouseEvent event(type, QPointF(at), QPointF(vp->mapToGlobal(at)), button, held, keys);
    filter->passing_ = true;
    QCoreApplication::sendEvent(vp, &event);
    filter->passing_ = false;
    return 1;
}

QString lower(const char* s) {
    return QString::fromUtf8(s ? s : "").toLower();
}

PwlNwnd createControl(const PwlNativeControl* c) {
    if (!c || !live(c->parent)) return nullptr;
    PwlNwnd parent = c->parent;
    QWidget* host = clientWidget(parent);
    auto* w = new PwlNativeWindow_;
    w->kind = PWLN_CHILD;
    w->cls = c->cls ? c->cls : "";
    w->title = c->text ? c->text : "";
    w->style = c->style;
    w->parent = parent;
    w->ctlId = c->id;
    QString cls = lower(c->cls);
    QString text = fromSys(c->text);
    uint32_t low = c->style & 0xffff;
    QWidget* widget = nullptr;
    if (cls == "button") {
        switch (low & 15) {
            case 2:
            case 3:
                w->ctlKind = kCtlCheck;
                widget = new PwlCheckButton<QCheckBox>((low & 15) == 3, host);
                static_cast<QAbstractButton*>(widget)->setText(text);
                break;
            case 4:
            case 9:
                w->ctlKind = kCtlRadio;
                widget = new PwlCheckButton<QRadioButton>((low & 15) == 9, host);
                static_cast<QAbstractButton*>(widget)->setText(text);
                break;
            case 7:
                w->ctlKind = kCtlGroup;
                widget = new QGroupBox(text, host);
                widget->setAttribute(Qt::WA_TransparentForMouseEvents);
                break;
            default: {
                w->ctlKind = kCtlButton;
                auto* b = new PwlMnemonicButton<QPushButton>(text, host);
                b->setAutoDefault(false);
                b->setDefault((low & 15) == 1);
                widget = b;
                break;
            }
        }
        if (w->ctlKind != kCtlGroup)
            QObject::connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked,
                             [w]() { notify(w, PWLN_BN_CLICKED); });
    } else if (cls == "scrollbar") {
        w->ctlKind = kCtlScroll;
        auto* sb = new QScrollBar((low & 1) ? Qt::Vertical : Qt::Horizontal, host);
        sb->setRange(0, 0);
        bool vertical = (low & 1) != 0;
        QObject::connect(sb, &QAbstractSlider::actionTriggered, [w, sb, vertical](int action) {
            int code = -1;
            switch (action) {
                case QAbstractSlider::SliderSingleStepSub:
                    code = 0;
                    break;
                case QAbstractSlider::SliderSingleStepAdd:
                    code = 1;
                    break;
                case QAbstractSlider::SliderPageStepSub:
                    code = 2;
                    break;
                case QAbstractSlider::SliderPageStepAdd:
                    code = 3;
                    break;
                case QAbstractSlider::SliderMove:
                    code = 5;
                    break;
                case QAbstractSlider::SliderToMinimum:
                    code = 6;
                    break;
                case QAbstractSlider::SliderToMaximum:
                    code = 7;
                    break;
                default:
                    break;
            }
            if (code < 0 || !live(w) || !live(w->parent)) return;
            uint32_t pos = static_cast<uint16_t>(sb->sliderPosition());
            QtFrame frame;
            send(w->parent, vertical ? PWLM_VSCROLL : PWLM_HSCROLL, static_cast<uint32_t>(code) | (pos << 16),
                 reinterpret_cast<intptr_t>(w));
        });
        QObject::connect(sb, &QAbstractSlider::sliderReleased, [w, sb, vertical]() {
            if (!live(w) || !live(w->parent)) return;
            uint32_t pos = static_cast<uint16_t>(sb->sliderPosition());
            QtFrame frame;
            send(w->parent, vertical ? PWLM_VSCROLL : PWLM_HSCROLL, 4u | (pos << 16),
                 reinterpret_cast<intptr_t>(w));
        });
        widget = sb;
    } else if (cls == "edit" || cls == "richedit") {
        bool multi = (low & 0x4) != 0;
        bool readOnly = (low & 0x800) != 0;
        if (multi || cls == "richedit") {
            w->ctlKind = kCtlRich;
            auto* e = new QPlainTextEdit(host);
            e->setPlainText(text);
            e->setReadOnly(readOnly);
            QObject::connect(e, &QPlainTextEdit::textChanged, [w, e]() {
                keepPlainEditInSet(e);
                notify(w, PWLN_EN_CHANGE);
            });
            widget = e;
        } else {
            w->ctlKind = kCtlEdit;
            auto* e = new QLineEdit(text, host);
            e->setReadOnly(readOnly);
            if (low & 0x20) e->setEchoMode(QLineEdit::Password);
            QObject::connect(e, &QLineEdit::textEdited, [e]() { keepLineEditInSet(e); });
            QObject::connect(e, &QLineEdit::textChanged, [w]() { notify(w, PWLN_EN_CHANGE); });
            widget = e;
        }
    } else if (cls == "static") {
        auto* l = new QLabel(host);
        if ((low & 15) == 3) {
            w->ctlKind = kCtlIcon;
        } else {
            w->ctlKind = kCtlStatic;
            l->setText(text);
            l->setTextFormat(Qt::PlainText);
            int align = low & 3;
            l->setAlignment((align == 1   ? Qt::AlignHCenter
                             : align == 2 ? Qt::AlignRight
                                          : Qt::AlignLeft) |
                            Qt::AlignTop);
            l->setWordWrap(true);
        }
        widget = l;
    } else if (cls == "listbox") {
        w->ctlKind = kCtlList;
        auto* l = new QListWidget(host);
        if (low & 0x10) {
            // Owner-drawn: the parent draws the items; rows of one height,
            // scrolled a row at a time so that the top row can be set.
            l->setItemDelegate(new PwlOwnerDelegate(w, l));
            l->setUniformItemSizes(true);
            l->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
            l->viewport()->setMouseTracking(true);
            w->ownerFilter = new PwlOwnerListFilter(w, l->viewport());
            l->viewport()->installEventFilter(w->ownerFilter);
        }
        if (low & 0x800)
            l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        else if (low & 0x8)
            l->setSelectionMode(QAbstractItemView::MultiSelection);
        bool notifies = (low & 1) != 0;
        if (notifies) {
            QObject::connect(l, &QListWidget::itemSelectionChanged, [w]() { notify(w, PWLN_LBN_SELCHANGE); });
            QObject::connect(l, &QListWidget::itemDoubleClicked,
                             [w](QListWidgetItem*) { notify(w, PWLN_LBN_DBLCLK); });
        }
        widget = l;
    } else if (cls == "combobox") {
        w->ctlKind = kCtlCombo;
        auto* cb = new PwlCombo(w, host);
        cb->setEditable((low & 3) == 2);
        cb->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(cb, QOverload<int>::of(&QComboBox::activated),
                         [w](int) { notify(w, PWLN_LBN_SELCHANGE); });
        if (cb->lineEdit()) {
            cb->lineEdit()->setText(text);
            QLineEdit* e = cb->lineEdit();
            QObject::connect(e, &QLineEdit::textEdited, [w, e]() {
                keepLineEditInSet(e);
                notify(w, PWLN_CBN_EDITCHANGE);
            });
        }
        widget = cb;
    } else if (QWidget* view = pwlViewCreate(w, host, c->cls, c->style)) {
        w->ctlKind = kCtlView;
        widget = view;
    } else {
        w->ctlKind = kCtlPlain;
        widget = new PwlPlainCtl(w, host);
    }
    w->ctl = widget;
    // A label's mnemonic moves to the control made after it, as dialog labels do.
    if (!parent->children.empty() && w->ctlKind != kCtlStatic && w->ctlKind != kCtlGroup) {
        PwlNwnd before = parent->children.back();
        if (live(before) && before->ctlKind == kCtlStatic)
            if (auto* label = qobject_cast<QLabel*>(before->ctl))
                if (!label->buddy() && label->text().contains(QLatin1Char('&'))) label->setBuddy(widget);
    }
    widget->installEventFilter(new PwlCtlFilter(w, widget));
    int height = c->h;
    if (w->ctlKind == kCtlCombo) height = std::min(height, widget->sizeHint().height());
    widget->setGeometry(c->x, c->y, std::max(0, c->w), std::max(0, height));
    if (w->ctlKind == kCtlGroup) widget->lower();
    if (c->style & PWLN_CS_DISABLED) widget->setEnabled(false);
    gWindows.insert(w);
    parent->children.push_back(w);
    if (c->style & PWLN_CS_VISIBLE) widget->show();
    rethrowPending();
    return live(w) ? w : nullptr;
}

void ctlSetText(PwlNwnd w, const QString& text) {
    switch (w->ctlKind) {
        case kCtlButton:
        case kCtlRadio:
        case kCtlCheck:
            static_cast<QAbstractButton*>(w->ctl)->setText(text);
            break;
        case kCtlGroup:
            static_cast<QGroupBox*>(w->ctl)->setTitle(text);
            break;
        case kCtlEdit:
            static_cast<QLineEdit*>(w->ctl)->setText(text);
            break;
        case kCtlEditPart:
            static_cast<QLineEdit*>(w->ctl)->setText(text);
            break;
        case kCtlRich: {
            // Line breaks come as CR-LF pairs, as such edits keep them; one break each.
            QString lines = text;
            lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            static_cast<QPlainTextEdit*>(w->ctl)->setPlainText(lines);
            break;
        }
        case kCtlStatic:
            static_cast<QLabel*>(w->ctl)->setText(text);
            break;
        case kCtlCombo: {
            auto* cb = static_cast<QComboBox*>(w->ctl);
            if (cb->isEditable()) cb->setEditText(text);
            break;
        }
        default:
            break;
    }
}

QString ctlText(PwlNwnd w) {
    switch (w->ctlKind) {
        case kCtlButton:
        case kCtlRadio:
        case kCtlCheck:
            return static_cast<QAbstractButton*>(w->ctl)->text();
        case kCtlGroup:
            return static_cast<QGroupBox*>(w->ctl)->title();
        case kCtlEdit:
        case kCtlEditPart:
            return static_cast<QLineEdit*>(w->ctl)->text();
        case kCtlRich:
            return static_cast<QPlainTextEdit*>(w->ctl)->toPlainText();
        case kCtlStatic:
            return static_cast<QLabel*>(w->ctl)->text();
        case kCtlCombo:
            return static_cast<QComboBox*>(w->ctl)->currentText();
        default:
            return fromSys(w->title.c_str());
    }
}

// Positions in edit controls count bytes of the system character set, as the
// program's texts do; the toolkit counts UTF-16 units. A double-byte set or a
// character outside the first plane makes the two differ.
int unitsToSysBytes(const QString& text, int units) {
    units = std::clamp(units, 0, static_cast<int>(text.size()));
    return static_cast<int>(pwl_qt_bytes_quiet(text.left(units), nullptr).size());
}

int sysBytesToUnits(const QString& text, intptr_t bytes) {
    if (bytes <= 0) return 0;
    // One byte a unit, the common case: the positions are the same.
    if (pwl_qt_bytes_quiet(text, nullptr).size() == static_cast<std::size_t>(text.size()))
        return static_cast<int>(std::min<intptr_t>(bytes, text.size()));
    intptr_t used = 0;
    for (int i = 0; i < text.size();) {
        const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        used += static_cast<intptr_t>(pwl_qt_bytes_quiet(text.mid(i, n), nullptr).size());
        // A position inside a character's bytes falls before the character.
        if (used > bytes) return i;
        i += n;
        if (used == bytes) return i;
    }
    return static_cast<int>(text.size());
}

intptr_t listOp(PwlNwnd w, int op, intptr_t a, intptr_t b, char* text, int size) {
    auto* l = static_cast<QListWidget*>(w->ctl);
    int n = l->count();
    switch (op) {
        case PWLN_CT_INSERT: {
            int at = (a < 0 || a > n) ? n : static_cast<int>(a);
            if (a > n) return -1;
            l->insertItem(at, fromSys(text));
            return at;
        }
        case PWLN_CT_DELETE:
            if (a < 0 || a >= n) return -1;
            delete l->takeItem(static_cast<int>(a));
            return l->count();
        case PWLN_CT_COUNT:
            return n;
        case PWLN_CT_RESET:
            l->clear();
            return 0;
        case PWLN_CT_TEXT_LEN:
            if (a < 0 || a >= n) return -1;
            return static_cast<int>(pwl_qt_bytes_quiet(l->item(static_cast<int>(a))->text(), nullptr).size());
        case PWLN_CT_TEXT:
            if (a < 0 || a >= n) return -1;
            return pwlNativeCopyText(l->item(static_cast<int>(a))->text(), text, size);
        case PWLN_CT_GET_SEL:
            if (a < 0 || a >= n) return -1;
            return l->item(static_cast<int>(a))->isSelected() ? 1 : 0;
        case PWLN_CT_SET_SEL:
            if (a < 0) {
                for (int i = 0; i < n; ++i) l->item(i)->setSelected(b != 0);
                return 0;
            }
            if (a >= n) return -1;
            l->item(static_cast<int>(a))->setSelected(b != 0);
            return 0;
        case PWLN_CT_CUR_SEL: {
            auto sel = l->selectedItems();
            return sel.isEmpty() ? -1 : l->row(sel.first());
        }
        case PWLN_CT_SET_CUR_SEL:
            if (a < 0 || a >= n) {
                l->clearSelection();
                l->setCurrentRow(-1);
                return a < 0 ? 0 : -1;
            }
            l->setCurrentRow(static_cast<int>(a), QItemSelectionModel::ClearAndSelect);
            return a;
        case PWLN_CT_SET_REDRAW:
            w->redraw = a != 0;
            l->setUpdatesEnabled(a != 0);
            if (a) l->viewport()->update();
            return 0;
        case PWLN_CT_DOUBLE_CLICK:
            if (a < 0 || a >= n) return -1;
            l->setCurrentRow(static_cast<int>(a), QItemSelectionModel::ClearAndSelect);
            Q_EMIT l->itemDoubleClicked(l->item(static_cast<int>(a)));
            return 1;
        case PWLN_CT_TOP_INDEX: {
            if (n == 0) return -1;
            // A list never laid out shows its first item at the top.
            QModelIndex top = l->indexAt(QPoint(1, 1));
            return top.isValid() ? top.row() : 0;
        }
        case PWLN_CT_SET_TOP_INDEX:
            if (a < 0 || a >= n) return -1;
            l->scrollToItem(l->item(static_cast<int>(a)), QAbstractItemView::PositionAtTop);
            if (l->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
                l->verticalScrollBar()->setValue(static_cast<int>(a));
            return 1;
        case PWLN_CT_SET_ITEM_TEXT:
            if (a < 0 || a >= n) return -1;
            l->item(static_cast<int>(a))->setText(fromSys(text));
            return 1;
        case PWLN_CT_REDRAW_ITEM:
            if (a < 0 || a >= n) return -1;
            l->viewport()->update(l->visualItemRect(l->item(static_cast<int>(a))));
            return 1;
        case PWLN_CT_NATIVE_INPUT:
            return ownerListNativeInput(w, static_cast<uint32_t>(a) & 0xFFFF, static_cast<uint32_t>(a) >> 16,
                                        b);
        case PWLN_CT_ITEM_HEIGHT: {
            if (a < 0 || a >= n) return -1;
            int h = l->visualItemRect(l->item(static_cast<int>(a))).height();
            if (h <= 0) h = l->sizeHintForRow(static_cast<int>(a));
            return h > 0 ? h : l->fontMetrics().height();
        }
        default:
            return -1;
    }
}

// The program's lists mark the line before their fixed entries with the item
// "(-": the drop-down draws it as a bare line that cannot be chosen, as its
// own separators are, and the program still reads the item's text as "(-".
constexpr const char* kSeparatorItem = "(-";

void markSeparator(QComboBox* cb, int at) {
    auto* model = qobject_cast<QStandardItemModel*>(cb->model());
    QStandardItem* item = model ? model->item(at) : nullptr;
    if (!item) return;
    item->setText(QString());
    item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    item->setData(QStringLiteral("separator"), Qt::AccessibleDescriptionRole);
}

QString comboItemText(const QComboBox* cb, int at) {
    if (cb->itemData(at, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator"))
        return QString::fromLatin1(kSeparatorItem);
    return cb->itemText(at);
}

intptr_t comboOp(PwlNwnd w, int op, intptr_t a, intptr_t b, char* text, int size) {
    auto* cb = static_cast<QComboBox*>(w->ctl);
    int n = cb->count();
    switch (op) {
        case PWLN_CT_INSERT: {
            if (a > n) return -1;
            int at = a < 0 ? n : static_cast<int>(a);
            int cur = cb->currentIndex();
            QString edit = cb->isEditable() ? cb->currentText() : QString();
            cb->insertItem(at, fromSys(text));
            if (text && std::strcmp(text, kSeparatorItem) == 0) markSeparator(cb, at);
            // A native drop-down list shows no item until one is chosen.
            if (cur < 0) cb->setCurrentIndex(-1);
            if (cb->isEditable() && cur < 0) cb->setEditText(edit);
            return at;
        }
        case PWLN_CT_DELETE:
            if (a < 0 || a >= n) return -1;
            cb->removeItem(static_cast<int>(a));
            return cb->count();
        case PWLN_CT_COUNT:
            return n;
        case PWLN_CT_RESET:
            cb->clear();
            if (cb->isEditable()) cb->setEditText(QString());
            return 0;
        case PWLN_CT_TEXT_LEN:
            if (a < 0 || a >= n) return -1;
            return static_cast<int>(
                pwl_qt_bytes_quiet(comboItemText(cb, static_cast<int>(a)), nullptr).size());
        case PWLN_CT_TEXT:
            if (a < 0 || a >= n) return -1;
            return pwlNativeCopyText(comboItemText(cb, static_cast<int>(a)), text, size);
        case PWLN_CT_CUR_SEL:
            return cb->currentIndex();
        case PWLN_CT_SET_CUR_SEL:
            if (a >= n) return -1;
            cb->setCurrentIndex(a < 0 ? -1 : static_cast<int>(a));
            return a;
        case PWLN_CT_TEXT_SELECT:
            if (cb->lineEdit() && a < 0) {
                cb->lineEdit()->deselect();
            } else if (cb->lineEdit()) {
                const QString all = cb->lineEdit()->text();
                int first = sysBytesToUnits(all, a);
                int last = b < 0 ? static_cast<int>(all.size()) : sysBytesToUnits(all, b);
                cb->lineEdit()->setSelection(first, std::max(0, last - first));
            }
            return 0;
        case PWLN_CT_DOUBLE_CLICK:
            if (a < 0 || a >= n) return -1;
            cb->setCurrentIndex(static_cast<int>(a));
            Q_EMIT cb->activated(static_cast<int>(a));
            return 1;
        case PWLN_CT_DROP_DOWN:
            cb->showPopup();
            return 1;
        default:
            (void)size;
            return -1;
    }
}

// The selection, the undo and the typed replacement of edit controls
// (single-line, multi-line and the edit part of a drop-down list).
intptr_t editOp(PwlNwnd w, int op, intptr_t a, intptr_t b, char* text, int size) {
    QLineEdit* e = qobject_cast<QLineEdit*>(w->ctl);
    if (auto* cb = qobject_cast<QComboBox*>(w->ctl); cb && !e) e = cb->lineEdit();
    auto* pe = qobject_cast<QPlainTextEdit*>(w->ctl);
    if (!e && !pe) return -1;
    switch (op) {
        case PWLN_CT_SEL_GET: {
            int first = 0, last = 0;
            QString all;
            if (e) {
                first = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
                last = e->hasSelectedText() ? e->selectionEnd() : first;
                all = e->text();
            } else {
                QTextCursor c = pe->textCursor();
                first = c.selectionStart();
                last = c.selectionEnd();
                all = pe->toPlainText();
            }
            if (a) *reinterpret_cast<int*>(a) = unitsToSysBytes(all, first);
            if (b) *reinterpret_cast<int*>(b) = unitsToSysBytes(all, last);
            return 0;
        }
        case PWLN_CT_SEL_TEXT:
            // The multi-line control's paragraph separator reads as a line feed.
            return pwlNativeCopyText(
                e ? e->selectedText() : pe->textCursor().selectedText().replace(QChar(0x2029), QChar('\n')),
                text, size);
        case PWLN_CT_SEL_REPLACE:
            if (e) {
                if (e->isReadOnly()) return -1;
                e->insert(fromSys(text));
            } else {
                if (pe->isReadOnly()) return -1;
                pe->textCursor().insertText(fromSys(text));
            }
            return 0;
        case PWLN_CT_CAN_UNDO:
            if (e) return e->isUndoAvailable() && !e->isReadOnly() ? 1 : 0;
            return pe->document()->isUndoAvailable() && !pe->isReadOnly() ? 1 : 0;
        case PWLN_CT_UNDO:
            if (e) {
                if (!e->isUndoAvailable() || e->isReadOnly()) return 0;
                e->undo();
            } else {
                if (!pe->document()->isUndoAvailable() || pe->isReadOnly()) return 0;
                pe->undo();
            }
            return 1;
        case PWLN_CT_SET_FONT: {
            const auto* lf = reinterpret_cast<const PwlNativeLogFont*>(a);
            if (!lf) return -1;
            QWidget* target = e ? static_cast<QWidget*>(e) : static_cast<QWidget*>(pe);
            QFont f = target->font();
            if (lf->face[0])
                f.setFamily(pwl_qt_text(lf->face, static_cast<qsizetype>(strnlen(lf->face, 32))));
            int h = lf->height < 0 ? -lf->height : (lf->height > 0 ? lf->height * 7 / 8 : 13);
            f.setPixelSize(std::max(1, h));
            f.setWeight(lf->weight >= 600 ? QFont::Bold : QFont::Normal);
            f.setItalic(lf->italic != 0);
            f.setUnderline(lf->underline != 0);
            f.setStrikeOut(lf->strike_out != 0);
            // The multi-line control keeps the user's selection across the change.
            if (pe) {
                QTextCursor keep = pe->textCursor();
                pe->setFont(f);
                pe->setTextCursor(keep);
            } else {
                e->setFont(f);
                if (b >= 0)
                    e->setTextMargins(static_cast<int>(b & 0xFFFF), 0, static_cast<int>((b >> 16) & 0xFFFF),
                                      0);
            }
            return 0;
        }
        case PWLN_CT_GET_FONT: {
            auto* lf = reinterpret_cast<PwlNativeLogFont*>(a);
            if (!lf) return -1;
            QFont f = (e ? static_cast<QWidget*>(e) : static_cast<QWidget*>(pe))->font();
            *lf = PwlNativeLogFont{};
            lf->height = -(f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize());
            lf->weight = f.weight() >= QFont::DemiBold ? 700 : 400;
            lf->italic = f.italic() ? 1 : 0;
            lf->underline = f.underline() ? 1 : 0;
            const std::string face = pwl_qt_bytes_quiet(f.family(), nullptr);
            std::snprintf(lf->face, sizeof lf->face, "%s", face.c_str());
            return 0;
        }
        case PWLN_CT_LIMIT_TEXT:
            if (e)
                e->setMaxLength(a > 0 && a < std::numeric_limits<int>::max()
                                    ? static_cast<int>(a)
                                    : std::numeric_limits<int>::max());
            return 0;
        default:
            (void)size;
            return -1;
    }
}

intptr_t controlOp(PwlNwnd w, int op, intptr_t a, intptr_t b, char* text, int size) {
    if (!live(w) || !w->ctl) return -1;
    intptr_t r = -1;
    {
        QtFrame frame;
        switch (w->ctlKind) {
            case kCtlList:
                r = listOp(w, op, a, b, text, size);
                break;
            case kCtlCombo:
                r = comboOp(w, op, a, b, text, size);
                break;
            case kCtlView:
                if (op != PWLN_CT_KEY) r = pwlViewOp(w->ctl, op, a);
                break;
            default:
                break;
        }
        if (w->ctlKind != kCtlList && w->ctlKind != kCtlCombo && w->ctlKind != kCtlView) {
            auto* btn = qobject_cast<QAbstractButton*>(w->ctl);
            switch (op) {
                case PWLN_CT_CHECK_GET:
                    r = btn && btn->isChecked() ? 1 : 0;
                    break;
                case PWLN_CT_CHECK_SET:
                    if (btn) btn->setChecked(a != 0);
                    r = 0;
                    break;
                case PWLN_CT_CLICK:
                    if (btn && btn->isEnabled()) btn->click();
                    r = btn ? 1 : 0;
                    break;
                case PWLN_CT_SET_DEFAULT:
                    if (auto* pb = qobject_cast<QPushButton*>(w->ctl)) {
                        pb->setDefault(a != 0);
                        w->style = (w->style & ~15u) | (a ? 1u : 0u);
                    }
                    r = 0;
                    break;
                case PWLN_CT_TEXT_SELECT:
                    // A negative first character removes the selection; the caret stays.
                    if (a < 0) {
                        if (auto* e = qobject_cast<QLineEdit*>(w->ctl)) {
                            e->deselect();
                        } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w->ctl)) {
                            QTextCursor c = pe->textCursor();
                            c.clearSelection();
                            pe->setTextCursor(c);
                        }
                    } else if (auto* e = qobject_cast<QLineEdit*>(w->ctl)) {
                        const QString all = e->text();
                        int first = sysBytesToUnits(all, a);
                        int last = b < 0 ? static_cast<int>(all.size()) : sysBytesToUnits(all, b);
                        e->setSelection(first, std::max(0, last - first));
                    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w->ctl)) {
                        QTextCursor c = pe->textCursor();
                        const QString all = pe->toPlainText();
                        c.setPosition(sysBytesToUnits(all, a));
                        c.setPosition(b < 0 ? static_cast<int>(all.size()) : sysBytesToUnits(all, b),
                                      QTextCursor::KeepAnchor);
                        pe->setTextCursor(c);
                    }
                    r = 0;
                    break;
                case PWLN_CT_SEL_GET:
                case PWLN_CT_SEL_TEXT:
                case PWLN_CT_SEL_REPLACE:
                case PWLN_CT_CAN_UNDO:
                case PWLN_CT_UNDO:
                case PWLN_CT_SET_FONT:
                case PWLN_CT_GET_FONT:
                case PWLN_CT_LIMIT_TEXT:
                    r = editOp(w, op, a, b, text, size);
                    break;
                case PWLN_CT_SET_ICON:
                    if (auto* l = qobject_cast<QLabel*>(w->ctl)) {
                        QStyle::StandardPixmap sp = a == 32513   ? QStyle::SP_MessageBoxCritical
                                                    : a == 32514 ? QStyle::SP_MessageBoxQuestion
                                                    : a == 32515 ? QStyle::SP_MessageBoxWarning
                                                                 : QStyle::SP_MessageBoxInformation;
                        int ext = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
                        l->setPixmap(QApplication::style()->standardIcon(sp).pixmap(ext, ext));
                    }
                    r = 0;
                    break;
                case PWLN_CT_SET_REDRAW:
                    w->redraw = a != 0;
                    w->ctl->setUpdatesEnabled(a != 0);
                    if (a) w->ctl->update();
                    r = 0;
                    break;
                default:
                    break;
            }
        }
        if (op == PWLN_CT_KEY) {
            int key = 0;
            switch (static_cast<uint32_t>(a)) {
                case PWLK_ESCAPE:
                    key = Qt::Key_Escape;
                    break;
                case PWLK_RETURN:
                    key = Qt::Key_Return;
                    break;
                case PWLK_TAB:
                    key = Qt::Key_Tab;
                    break;
                case PWLK_DOWN:
                    key = Qt::Key_Down;
                    break;
                case PWLK_UP:
                    key = Qt::Key_Up;
                    break;
                case PWLK_LEFT:
                    key = Qt::Key_Left;
                    break;
                case PWLK_RIGHT:
                    key = Qt::Key_Right;
                    break;
                case PWLK_DELETE:
                    key = Qt::Key_Delete;
                    break;
                default:
                    key = (a >= PWLK_F1 && a <= PWLK_F15) ? Qt::Key_F1 + static_cast<int>(a - PWLK_F1)
                                                          : static_cast<int>(a);
                    break;
            }
            QString t = b ? QString(QChar(static_cast<char16_t>(b))) : QString();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
            QWidget* target = w->ctl;
            if (auto* cb = qobject_cast<QComboBox*>(w->ctl); cb && cb->lineEdit()) target = cb->lineEdit();
            QCoreApplication::sendEvent(target, &press);
            r = 1;
        }
    }
    rethrowPending();
    return r;
}

int controlInfo(PwlNwnd w, char* cls, int size, uint32_t* style, int* id) {
    if (!live(w) || !w->ctl) return 0;
    if (cls && size > 0) std::snprintf(cls, static_cast<size_t>(size), "%s", w->cls.c_str());
    if (style) *style = w->style;
    if (id) *id = w->ctlId;
    return 1;
}

PwlNwnd controlEditPart(PwlNwnd combo) {
    if (!live(combo) || combo->ctlKind != kCtlCombo) return nullptr;
    if (live(combo->editPart)) return combo->editPart;
    auto* cb = static_cast<QComboBox*>(combo->ctl);
    if (!cb->lineEdit()) return nullptr;
    auto* w = new PwlNativeWindow_;
    w->kind = PWLN_CHILD;
    w->cls = "Edit";
    w->parent = combo;
    w->ctl = cb->lineEdit();
    w->ctlKind = kCtlEditPart;
    w->comboOwner = combo;
    w->ctl->installEventFilter(new PwlCtlFilter(w, w->ctl));
    gWindows.insert(w);
    combo->children.push_back(w);
    combo->editPart = w;
    return w;
}

int childrenOf(PwlNwnd w, PwlNwnd* out, int max) {
    if (!live(w)) return 0;
    int n = 0;
    for (PwlNwnd c : w->children) {
        if (c->dying) continue;
        if (out && n < max) out[n] = c;
        ++n;
    }
    return n;
}

void scrollSetRange(PwlNwnd w, int bar, int min, int max, int redraw) {
    if (!live(w)) return;
    if (bar == 2) {
        if (auto* sb = qobject_cast<QScrollBar*>(w->ctl)) {
            QtFrame frame;
            sb->setRange(min, std::max(min, max));
            if (redraw) sb->update();
        }
    } else if (bar == 0 || bar == 1) {
        w->bars[bar][0] = min;
        w->bars[bar][1] = std::max(min, max);
        w->bars[bar][2] = std::clamp(w->bars[bar][2], min, std::max(min, max));
    }
    rethrowPending();
}

void scrollSetPos(PwlNwnd w, int bar, int pos, int redraw) {
    if (!live(w)) return;
    if (bar == 2) {
        if (auto* sb = qobject_cast<QScrollBar*>(w->ctl)) {
            QtFrame frame;
            sb->setValue(pos);
            if (redraw) sb->update();
        }
    } else if (bar == 0 || bar == 1) {
        w->bars[bar][2] = std::clamp(pos, w->bars[bar][0], w->bars[bar][1]);
    }
    rethrowPending();
}

int scrollGetPos(PwlNwnd w, int bar) {
    if (!live(w)) return 0;
    if (bar == 2) {
        auto* sb = qobject_cast<QScrollBar*>(w->ctl);
        return sb ? sb->value() : 0;
    }
    return (bar == 0 || bar == 1) ? w->bars[bar][2] : 0;
}

void scrollGetRange(PwlNwnd w, int bar, int* min, int* max) {
    int lo = 0, hi = 0;
    if (live(w)) {
        if (bar == 2) {
            if (auto* sb = qobject_cast<QScrollBar*>(w->ctl)) lo = sb->minimum(), hi = sb->maximum();
        } else if (bar == 0 || bar == 1) {
            lo = w->bars[bar][0], hi = w->bars[bar][1];
        }
    }
    if (min) *min = lo;
    if (max) *max = hi;
}

int isHeadless() {
    ensureApp();
    QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal") ? 1 : 0;
}

#if ORV_TEST_HOOKS
PwlNativeFileDialogDriver gFileDialogDriver = nullptr;
void* gFileDialogContext = nullptr;
#endif

// The answer of a file dialog whose server entry was chosen, and of one
// whose caller's button was pressed.
constexpr int kFileDialogServerAnswer = 3;
constexpr int kFileDialogExtraAnswer = 4;

// A dialog of the toolkit's own, run to its end: the input that came after
// what ended it waits until its caller has the answer, as after the layer's
// modal dialogs.
int execHeld(QDialog& dlg) {
    bool held = false;
    QObject::connect(&dlg, &QDialog::finished, [&held] {
        if (held) return;
        held = true;
        holdInput(1);
    });
    int answer = 0;
    {
        QtFrame frame;
        answer = dlg.exec();
    }
    if (held) holdInput(0);
    return answer;
}

// Runs a file or folder dialog, or hands it to the tests' driver when one is set.
int execFileDialog(QFileDialog& dlg) {
    int answer = 0;
#if ORV_TEST_HOOKS
    if (gFileDialogDriver) {
        dlg.show();
        answer = gFileDialogDriver(&dlg, gFileDialogContext) == 2 ? QDialog::Accepted : QDialog::Rejected;
        if (dlg.result() == kFileDialogServerAnswer || dlg.result() == kFileDialogExtraAnswer)
            answer = dlg.result();
        dlg.hide();
    } else
#endif
        answer = execHeld(dlg);
    rethrowPending();
    return answer;
}

int fileDialog(PwlNativeFileDialog* fd) {
    if (!fd) return 0;
    ensureApp();
    QWidget* owner = live(fd->owner) ? fd->owner->outer() : nullptr;
    QFileDialog dlg(owner);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(fd->save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(fd->save         ? QFileDialog::AnyFile
                    : fd->add_chosen ? QFileDialog::ExistingFiles
                                     : QFileDialog::ExistingFile);
    if (!fd->confirm_overwrite) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    // Extensions match whatever their case.
    dlg.setOption(QFileDialog::DontResolveSymlinks, false);
    QStringList filters;
    for (const char* f = fd->filter; f && *f;) {
        QString name = pwl_qt_text(f);
        f += std::strlen(f) + 1;
        QString pats = QString::fromUtf8(f);
        if (*f) f += std::strlen(f) + 1;
        QStringList parts = pats.split(';', Qt::SkipEmptyParts);
        QStringList any;
        for (const QString& p : parts) {
            // "*.tab" also matches "*.TAB": each letter becomes a class of both cases.
            QString q;
            for (QChar ch : p)
                q += ch.isLetter() ? QString("[%1%2]").arg(ch.toLower()).arg(ch.toUpper()) : QString(ch);
            any << (p == "*.*" ? QString("*") : q);
        }
        filters << QString("%1 (%2)").arg(name, any.join(' '));
    }
    if (!filters.isEmpty()) dlg.setNameFilters(filters);
    // The type list shows the names ("Orvane table (*.tab)"), not the
    // both-cases patterns made above.
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    if (fd->filter_index > 0 && fd->filter_index <= filters.size())
        dlg.selectNameFilter(filters[fd->filter_index - 1]);
    if (fd->directory && *fd->directory) dlg.setDirectory(QString::fromUtf8(fd->directory));
    if (fd->title && *fd->title) dlg.setWindowTitle(pwl_qt_text(fd->title));
    if (fd->default_ext && *fd->default_ext) dlg.setDefaultSuffix(QString::fromUtf8(fd->default_ext));
    if (fd->file[0]) dlg.selectFile(QString::fromUtf8(fd->file));
    PlacesBarInit(&dlg, fd->places);
    FileDialogFit(&dlg);
    if (fd->server_entry > 0 && fd->server_entry <= filters.size()) {
        // The dialog's own type list: choosing the server entry ends the dialog.
        if (auto* types = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            const int server = fd->server_entry - 1;
            QObject::connect(types, &QComboBox::activated, &dlg, [&dlg, server](int index) {
                // done() is public on the dialog base only.
                if (index == server) static_cast<QDialog&>(dlg).done(kFileDialogServerAnswer);
            });
        }
    }
    if (fd->extra_button) {
        // The caller's button below the type list.
        auto* grid = qobject_cast<QGridLayout*>(dlg.layout());
        auto* button = new QPushButton(fromSys(fd->extra_button), &dlg);
        button->setObjectName(QStringLiteral("orvaneExtraButton"));
        button->setAutoDefault(false);
        if (grid)
            grid->addWidget(button, grid->rowCount(), 0);
        else if (dlg.layout())
            dlg.layout()->addWidget(button);
        // The dialog ends for the press, keeping what was typed; the caller
        // shows it again after its own dialog, which no modal dialog then blocks.
        QObject::connect(button, &QPushButton::clicked, &dlg, [&dlg] {
            auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            const QString typed = name ? name->text() : QString();
            const QString path = typed.isEmpty()                 ? dlg.directory().absolutePath() + "/"
                                 : QFileInfo(typed).isAbsolute() ? typed
                                                                 : dlg.directory().absoluteFilePath(typed);
            dlg.setProperty("orvaneExtraPath", path);
            static_cast<QDialog&>(dlg).done(kFileDialogExtraAnswer);
        });
    }
    int answer = execFileDialog(dlg);
    if (answer == kFileDialogServerAnswer) return kFileDialogServerAnswer;
    if (answer == kFileDialogExtraAnswer) {
        QByteArray path = dlg.property("orvaneExtraPath").toString().toUtf8();
        if (path.size() >= static_cast<int>(sizeof fd->file)) return 1;
        std::memcpy(fd->file, path.constData(), static_cast<size_t>(path.size()) + 1);
        return kFileDialogExtraAnswer;
    }
    if (answer != QDialog::Accepted) return 1;
    QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return 1;
    QByteArray path = files.first().toUtf8();
    if (path.size() >= static_cast<int>(sizeof fd->file)) return 0;
    std::memcpy(fd->file, path.constData(), static_cast<size_t>(path.size()) + 1);
    if (!fd->save && fd->add_chosen)
        for (const QString& f : files) fd->add_chosen(fd->chosen_context, f.toUtf8().constData());
    return 2;
}

// The folder chooser: Qt's dialog in directory mode, driven by the file
// dialogs' test driver when one is set.
int folderDialog(PwlNwnd owner, const char* title, char* folder, int size) {
    if (!folder || size <= 0) return 0;
    ensureApp();
    QFileDialog dlg(live(owner) ? owner->outer() : nullptr);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (title && *title) dlg.setWindowTitle(pwl_qt_text(title));
    if (folder[0]) dlg.setDirectory(QString::fromUtf8(folder));
    FileDialogFit(&dlg);
    int answer = execFileDialog(dlg);
    if (answer != QDialog::Accepted) return 1;
    QStringList chosen = dlg.selectedFiles();
    QByteArray path = chosen.isEmpty() ? dlg.directory().absolutePath().toUtf8() : chosen.first().toUtf8();
    if (path.isEmpty()) return 1;
    if (path.size() >= size) return 0;
    std::memcpy(folder, path.constData(), static_cast<size_t>(path.size()) + 1);
    return 2;
}

int messageBox(PwlNwnd owner, const char* text, const char* title, uint32_t style) {
    ensureApp();
    QMessageBox box(live(owner) ? owner->outer() : nullptr);
    box.setText(fromSys(text));
    box.setWindowTitle(fromSys(title));
    box.setIcon((style & 0xf0) == PWLN_MB_ICONSTOP ? QMessageBox::Critical : QMessageBox::Warning);
    if (style & PWLN_MB_SYSTEMMODAL) box.setWindowModality(Qt::ApplicationModal);
    execHeld(box);
    rethrowPending();
    return 1;
}

void setIcon(PwlNwnd w, const uint32_t* pixels, int width, int height, int application) {
    if (!pixels || width <= 0 || height <= 0 || width > 256 || height > 256) return;
    ensureApp();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = pixels[y * width + x] & 0xFFFFFFu;
            image.setPixel(x, y, rgb == 0xC0C0C0u ? 0u : (0xFF000000u | rgb));
        }
    const QIcon icon(QPixmap::fromImage(image));
    if (application) QApplication::setWindowIcon(icon);
    if (live(w)) w->outer()->setWindowIcon(icon);
}

void beep() {
    ensureApp();
    QApplication::beep();
}

void acceptDrops(PwlNwnd w, void (*handler)(PwlNwnd w, const char* const* paths, int count)) {
    if (!live(w) || !w->main) return;
    auto* m = static_cast<PwlMain*>(w->main);
    m->dropHandler_ = handler;
    m->UpdateAccept();
}

void acceptDataDrops(PwlNwnd w, const char* mime,
                     void (*handler)(PwlNwnd w, const void* bytes, int size, int x, int y)) {
    if (!live(w) || !w->main) return;
    auto* m = static_cast<PwlMain*>(w->main);
    m->dataHandler_ = handler;
    m->dataMime_ = QString::fromUtf8(mime ? mime : "");
    m->UpdateAccept();
}

int dragData(PwlNwnd source, const char* mime, const void* bytes, int size) {
    if (!live(source) || !mime || !bytes || size < 0) return 0;
    ensureApp();
    QWidget* from = clientWidget(source);
    // The drag owns the data and goes with its source widget.
    auto* drag = new QDrag(from);
    auto* data = new QMimeData;
    data->setData(QString::fromUtf8(mime), QByteArray(static_cast<const char*>(bytes), size));
    drag->setMimeData(data);
    Qt::DropAction done = Qt::IgnoreAction;
    {
        QtFrame frame;
        // The source's capture would keep the pointer from the drop targets.
        if (live(gCapture)) releaseCapture();
        done = drag->exec(Qt::CopyAction);
    }
    drag->deleteLater();
    rethrowPending();
    return done == Qt::CopyAction ? 1 : 0;
}

// A window of another program: a native widget of ours lies inside it as
// the bridge in which our windows are made. It stays hidden until a window
// of ours is made in it (showBridge), so that a window that only owns our
// dialogs (Set Application Window) is never covered by it.
PwlNwnd foreignWindow(std::uintptr_t id) {
    for (PwlNwnd w : gWindows)
        if (w->kind == PWLN_FOREIGN && w->foreignId == id && !w->dying) return w;
    int width = 0, height = 0;
    if (!NativeX11Size(id, &width, &height)) return nullptr;
    QWindow* outside = QWindow::fromWinId(static_cast<WId>(id));
    if (!outside) return nullptr;
    auto* w = new PwlNativeWindow_;
    w->kind = PWLN_FOREIGN;
    w->foreignId = id;
    w->foreignWrapper = outside;
    w->client = new PwlClient(w, nullptr);
    w->client->setAttribute(Qt::WA_NativeWindow);
    w->client->setWindowFlags(Qt::FramelessWindowHint);
    w->client->winId();
    gWindows.insert(w);
    if (QWindow* handle = w->client->windowHandle()) handle->setParent(outside);
    w->client->setGeometry(0, 0, std::max(1, width), std::max(1, height));
    return w;
}

long windowOwnerPid(std::uintptr_t id) {
    return NativeX11OwnerPid(id);
}

int setParent(PwlNwnd w, PwlNwnd parent, std::uintptr_t foreignId) {
    if (!live(w) || (w->kind != PWLN_CHILD && w->kind != PWLN_MDICHILD) || !w->client) return 0;
    QWidget* o = w->outer();
    const bool shown = o->isVisible();
    const QPoint at = o->pos();
    QWidget* into = live(parent) ? clientWidget(parent) : nullptr;
    QWindow* outside = nullptr;
    int width = 0, height = 0;
    if (foreignId) {
        if (!NativeX11Size(foreignId, &width, &height)) return 0;
        // The wrappers of other programs' windows stay for the life of the program
        // (the table too: destroyed at exit, it would leave them unreachable).
        static auto* wrappers = new std::map<std::uintptr_t, QWindow*>;
        QWindow*& wrapper = (*wrappers)[foreignId];
        if (!wrapper) wrapper = QWindow::fromWinId(static_cast<WId>(foreignId));
        outside = wrapper;
    } else if (into) {
        width = into->width();
        height = into->height();
    }
    QWidget* c = w->client;
    if (c->windowHandle() && !c->parentWidget()) c->windowHandle()->setParent(nullptr);
    if (!outside && !into) {
        // Back where it was made.
        if (!w->away) return 1;
        w->away = nullptr;
        if (w->sub) {
            w->sub->setWidget(c);
        } else if (live(w->parent)) {
            c->setParent(clientWidget(w->parent));
            c->move(at);
        }
        if (shown) w->outer()->show();
        return 1;
    }
    if (w->sub) {
        // The document frame lets its client go (it keeps it otherwise, and refuses it back).
        w->sub->setWidget(nullptr);
        w->sub->hide();
    }
    w->away = c;
    if (outside) {
        c->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        c->setAttribute(Qt::WA_NativeWindow);
        c->winId();
        if (c->windowHandle()) c->windowHandle()->setParent(outside);
    } else {
        c->setParent(into);
    }
    // Kept inside the new parent.
    c->move(std::clamp(at.x(), 0, std::max(0, width - c->width())),
            std::clamp(at.y(), 0, std::max(0, height - c->height())));
    if (shown) c->show();
    return 1;
}

PwlNativeDriver gDriver = {
    "qt",
    init,
    shutdown,
    createWindow,
    destroyWindow,
    isWindow,
    showWindow,
    moveWindow,
    getClientSize,
    getOuterRect,
    clientOrigin,
    isVisible,
    isEnabled,
    isMinimized,
    isMaximized,
    enableWindow,
    setTitle,
    getTitle,
    raiseWindow,
    placeBehind,
    invalidate,
    getParent,
    setFocus,
    getFocus,
    mdiActive,
    mdiActivate,
    mdiArrange,
    mdiNext,
    tickCount,
    processInput,
    waitInput,
    modifiers,
    setTimer,
    killTimer,
    menuCreate,
    menuDestroy,
    menuInsert,
    menuRemove,
    menuCount,
    menuItem,
    menuSetFlags,
    menuSetText,
    windowSetMenu,
    windowGetMenu,
    menuRedraw,
    menuLiveCount,
    menuActivate,
    cursorSystem,
    cursorSet,
    cursorShow,
    MessageCursorPos,
    windowAtCursor,
    capture,
    releaseCapture,
    getCapture,
    caretCreate,
    caretDestroy,
    caretMove,
    caretShow,
    caretInfo,
    metric,
    fontFamilies,
    isHeadless,
    createControl,
    controlOp,
    controlInfo,
    controlEditPart,
    childrenOf,
    scrollSetRange,
    scrollSetPos,
    scrollGetPos,
    scrollGetRange,
    fileDialog,
    messageBox,
    beep,
    menuTrack,
    windowStyle,
    acceptDrops,
    dragData,
    acceptDataDrops,
    setIcon,
    cursorFromPixels,
    documentFrame,
    documentTitleWidth,
    foreignWindow,
    windowOwnerPid,
    setParent,
    getOwnRect,
    setOwnRect,
    setGridAccess,
    holdInput,
    takeHeldKey,
};

}  // namespace

int pwlNativeCopyText(const QString& text, char* out, int size) {
    const std::string b = pwl_qt_bytes_quiet(text, nullptr);
    if (out && size > 0) {
        int n = std::min(static_cast<int>(b.size()), size - 1);
        std::memcpy(out, b.data(), static_cast<size_t>(n));
        out[n] = 0;
    }
    return static_cast<int>(b.size());
}

bool pwlNativeLive(PwlNwnd w) {
    return live(w);
}

intptr_t pwlNativeNotifyParent(PwlNwnd control, PwlNativeNotify* n) {
    if (!n || !live(control) || !live(control->parent)) return 0;
    n->from = control;
    n->id = control->ctlId;
    QtFrame frame;
    return send(control->parent, PWLM_NOTIFY, static_cast<uintptr_t>(control->ctlId),
                reinterpret_cast<intptr_t>(n));
}

uint32_t pwlNativeKeyCode(int qtKey) {
    return keyCode(qtKey);
}

PwlNativeDriver* pwl_native_qt_driver() {
    return &gDriver;
}

namespace {
PwlNativeDriver* gDriverInUse = nullptr;
}

#if ORV_TEST_HOOKS
void pwl_native_file_dialog_set_driver(PwlNativeFileDialogDriver driver, void* context) {
    gFileDialogDriver = driver;
    gFileDialogContext = context;
}
#endif

void* pwl_native_toolkit_widget(PwlNwnd window) {
    if (!window || window->dying) return nullptr;
    QWidget* w = window->outer();
    return w ? w->window() : nullptr;
}

int pwl_native_choose_folder(PwlNwnd owner, const char* title, char* folder, int size) {
    return folderDialog(owner, title, folder, size);
}

PwlNativeDriver* pwl_native_driver() {
    return gDriverInUse ? gDriverInUse : &gDriver;
}
void pwl_native_use_driver(PwlNativeDriver* driver) {
    gDriverInUse = driver;
}
