// The native driver over Qt Widgets. Qt delivers input to our widgets; every
// input becomes a message in the window layer's queue through the sink, and
// the layer decides what happens. Only this file sees Qt.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/native/native.h"
#include "platform/native/native_draw.h"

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
    QWidget* outer() const {
        if (main) return main;
        if (sub) return sub;
        if (area) return area;
        return reinterpret_cast<QWidget*>(client);
    }
};

struct PwlNativeCursor_ {
    Qt::CursorShape shape;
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

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        uint32_t mods = modsOf(e->modifiers());
        uint32_t vk = keyCode(e->key());
        if (vk) post(owner_, PWLM_KEYDOWN, vk, 1, mods);
        QString text = e->text();
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) text = QStringLiteral("\t");
        if (!text.isEmpty() && e->key() != Qt::Key_Delete) {
            QByteArray latin = text.toLatin1();
            for (char ch : latin) post(owner_, PWLM_CHAR, static_cast<unsigned char>(ch), 1, mods);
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
    void mousePressEvent(QMouseEvent* e) override { mouse(e, PWLM_LBUTTONDOWN); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, PWLM_LBUTTONUP); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, PWLM_LBUTTONDBLCLK); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(e, PWLM_MOUSEMOVE); }
    void resizeEvent(QResizeEvent*) override {
        QtFrame frame;
        if (!live(owner_)) return;
        if (owner_->lastW == width() && owner_->lastH == height()) return;
        owner_->lastW = width();
        owner_->lastH = height();
        send(owner_, PWLM_SIZE, 0, packPoint(width(), height()));
    }
    void moveEvent(QMoveEvent*) override {
        QtFrame frame;
        send(owner_, PWLM_MOVE, 0, 0);
    }
    void paintEvent(QPaintEvent* e) override {
        QtFrame frame;
        QRect r = e->rect();
        int16_t rect[4] = {static_cast<int16_t>(r.top()), static_cast<int16_t>(r.left()),
                           static_cast<int16_t>(r.bottom() + 1), static_cast<int16_t>(r.right() + 1)};
        send(owner_, PWLM_PAINT, 0, reinterpret_cast<intptr_t>(rect));
        if (live(owner_)) pwl_native_draw_present(owner_, this);
    }
};

namespace {

// Frames and document windows ask the layer before they close.
class PwlMain : public QMainWindow {
  public:
    explicit PwlMain(PwlNwnd owner) : owner_(owner) {}
    PwlNwnd owner_;

  protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        post(owner_, PWLM_CLOSE, 0, 0, 0);
    }
};

class PwlSub : public QMdiSubWindow {
  public:
    explicit PwlSub(PwlNwnd owner) : owner_(owner) {}
    PwlNwnd owner_;

  protected:
    void closeEvent(QCloseEvent* e) override {
        if (live(owner_)) {
            e->ignore();
            post(owner_, PWLM_CLOSE, 0, 0, 0);
        }
    }
};

QString fromUtf8(const char* s) {
    return QString::fromUtf8(s ? s : "");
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

void applyStyle(PwlNwnd w) {
    if (!w->main) return;
    Qt::WindowFlags f = Qt::Window;
    if (w->style & (PWLN_WS_CAPTION | PWLN_WS_SYSMENU)) f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (w->style & PWLN_WS_SYSMENU) f |= Qt::WindowCloseButtonHint;
    if (w->style & PWLN_WS_MINBOX) f |= Qt::WindowMinimizeButtonHint;
    if (w->style & PWLN_WS_MAXBOX) f |= Qt::WindowMaximizeButtonHint;
    if (!(w->style & (PWLN_WS_CAPTION | PWLN_WS_BORDER | PWLN_WS_DLGFRAME | PWLN_WS_SIZEBOX)))
        f |= Qt::FramelessWindowHint;
    w->main->setWindowFlags(f);
}

QWidget* clientWidget(PwlNwnd w) {
    if (w->client) return w->client;
    if (w->area) return w->area->viewport();
    if (w->main && w->main->centralWidget()) return w->main->centralWidget();
    return w->outer();
}

void settle(QWidget* o) {
    if (o->layout()) o->layout()->activate();
}

// Places the frame so that its client area lands on the given rectangle.
void placeClient(PwlNwnd w, int x, int y, int cw, int ch) {
    QWidget* o = w->outer();
    QWidget* c = clientWidget(w);
    o->setGeometry(x, y, cw, ch);
    settle(o);
    if (c == o) return;
    QPoint off = c->mapTo(o, QPoint(0, 0));
    int dw = o->width() - c->width(), dh = o->height() - c->height();
    o->setGeometry(x - off.x(), y - off.y(), cw + dw, ch + dh);
    settle(o);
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
    if (c->kind != PWLN_TOPLEVEL && !live(parent)) return nullptr;
    if (c->kind == PWLN_MDICHILD && !parent->area) return nullptr;
    auto* w = new PwlNativeWindow_;
    w->kind = c->kind;
    w->cls = c->cls ? c->cls : "";
    w->title = c->title ? c->title : "";
    w->style = c->style;
    w->parent = c->kind == PWLN_TOPLEVEL ? (live(parent) ? parent : nullptr) : parent;
    int x = c->x == PWLN_DEFAULT ? 40 : c->x;
    int y = c->y == PWLN_DEFAULT ? 40 : c->y;
    int width = c->w == PWLN_DEFAULT ? defaultW() : std::max(0, c->w);
    int height = c->h == PWLN_DEFAULT ? defaultH() : std::max(0, c->h);
    gWindows.insert(w);
    switch (c->kind) {
        case PWLN_TOPLEVEL: {
            w->main = new PwlMain(w);
            w->client = new PwlClient(w, w->main);
            w->main->setCentralWidget(w->client);
            w->main->setWindowTitle(fromUtf8(c->title));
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
            if (parent->main) {
                parent->main->setCentralWidget(w->area);  // the old client widget is deleted by Qt
                parent->client = nullptr;
                settle(parent->main);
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
            w->sub->setWindowTitle(fromUtf8(c->title));
            if (!(c->style & PWLN_WS_VISIBLE)) w->sub->setAttribute(Qt::WA_ShowWithoutActivating);
            parent->area->addSubWindow(w->sub);
            placeClient(w, x, y, width, height);
            break;
        }
        default:
            break;
    }
    if (w->parent) w->parent->children.push_back(w);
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

void destroyWindow(PwlNwnd w) {
    if (!live(w)) return;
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
    if (w->parent && gWindows.count(w->parent)) {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        if (w->parent->mdiActive == w) {
            w->parent->mdiActive = nullptr;
            for (auto it = sib.rbegin(); it != sib.rend(); ++it)
                if ((*it)->kind == PWLN_MDICHILD && (*it)->sub->isVisible()) {
                    w->parent->mdiActive = *it;
                    break;
                }
        }
    }
    QWidget* o = w->outer();
    if (w->sub && w->parent && w->parent->area) w->parent->area->removeSubWindow(w->sub);
    if (w->area && w->parent && w->parent->main) {
        // The frame gets back a plain client area.
        w->area->setParent(nullptr);
        w->parent->client = new PwlClient(w->parent, w->parent->main);
        w->parent->main->setCentralWidget(w->parent->client);
    }
    gWindows.erase(w);
    if (gQtDepth > 0) {
        // Inside a Qt handler the widgets may still be on the stack: they go once Qt has returned.
        o->hide();
        o->deleteLater();
        gDead.push_back(w);
        return;
    }
    delete o;
    delete w;
}

int isWindow(PwlNwnd w) {
    return live(w) ? 1 : 0;
}

void showWindow(PwlNwnd w, int how) {
    if (!live(w)) return;
    QWidget* o = w->outer();
    switch (how) {
        case PWLN_SW_HIDE:
            o->hide();
            break;
        case PWLN_SW_SHOWNA:
            o->setAttribute(Qt::WA_ShowWithoutActivating);
            o->show();
            break;
        case PWLN_SW_SHOW:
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
    o->setGeometry(x, y, std::max(0, width), std::max(0, height));
    settle(o);
    if (w->client && (w->client->width() != w->lastW || w->client->height() != w->lastH)) {
        w->lastW = w->client->width();
        w->lastH = w->client->height();
        send(w, PWLM_SIZE, 0, packPoint(w->lastW, w->lastH));
    }
    rethrowPending();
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
    QRect r;
    if (live(w)) {
        QWidget* o = w->outer();
        r = o->isWindow() ? o->frameGeometry() : QRect(o->mapToGlobal(QPoint(0, 0)), o->size());
    }
    if (x) *x = r.x();
    if (y) *y = r.y();
    if (width) *width = r.width();
    if (height) *height = r.height();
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

void setTitle(PwlNwnd w, const char* text) {
    if (!live(w)) return;
    w->title = text ? text : "";
    w->outer()->setWindowTitle(fromUtf8(text));
}

int getTitle(PwlNwnd w, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (!live(w)) return 0;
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
    if (doc && doc->parent->mdiActive != doc) {
        mdiActivate(doc);  // activating a document focuses it
        if (doc == w || gFocus == w) return;
    }
    gInFocus = true;
    PwlNwnd old = gFocus;
    gFocus = w;
    if (old) send(old, PWLM_KILLFOCUS, reinterpret_cast<uintptr_t>(w), 0);
    if (w && gFocus == w) {
        if (w->client) w->client->setFocus(Qt::OtherFocusReason);
        send(w, PWLM_SETFOCUS, reinterpret_cast<uintptr_t>(old), 0);
    }
    gInFocus = false;
}

PwlNwnd getFocus() {
    return live(gFocus) ? gFocus : nullptr;
}

PwlNwnd mdiActive(PwlNwnd client, int* maximized) {
    PwlNwnd a = live(client) && client->area && live(client->mdiActive) ? client->mdiActive : nullptr;
    if (maximized) *maximized = a && a->sub->isMaximized() ? 1 : 0;
    return a;
}

void mdiActivate(PwlNwnd child) {
    if (!live(child) || child->kind != PWLN_MDICHILD) return;
    PwlNwnd area = child->parent;
    PwlNwnd old = area->mdiActive;
    if (old == child) return;
    area->mdiActive = child;
    area->area->setActiveSubWindow(child->sub);
    send(old, PWLM_MDIACTIVATE, reinterpret_cast<uintptr_t>(old), reinterpret_cast<intptr_t>(child));
    send(child, PWLM_MDIACTIVATE, reinterpret_cast<uintptr_t>(old), reinterpret_cast<intptr_t>(child));
    setFocusTo(child);
}

void mdiArrange(PwlNwnd client, int how) {
    if (!live(client) || !client->area) return;
    if (how == 0)
        client->area->tileSubWindows();
    else
        client->area->cascadeSubWindows();
}

uint32_t tickCount() {
    return static_cast<uint32_t>(gClock.isValid() ? gClock.elapsed() : 0);
}

void processInput() {
    if (QCoreApplication::instance()) {
        QtFrame frame;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    rethrowPending();
}

void waitInput(int ms) {
    if (!QCoreApplication::instance()) return;
    {
        QtFrame frame;
        if (ms < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, ms);
    }
    rethrowPending();
}

uint32_t modifiers() {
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
        QString text = fromUtf8(it.text.c_str() + (it.text.size() > 0 && it.text[0] == 8 ? 1 : 0));
        QAction* a = nullptr;
        if (it.flags & PWLN_MF_SEPARATOR) {
            a = new QAction(target);
            a->setSeparator(true);
        } else if (it.flags & PWLN_MF_POPUP) {
            auto* qm = new QMenu(text, target);
            fillQMenu(qm, w, it.sub);
            a = qm->menuAction();
        } else {
            a = new QAction(text, target);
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

void realizeBar(PwlNwnd w) {
    if (!live(w) || !w->main) return;
    QMenuBar* bar = w->main->menuBar();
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

PwlNcursor cursorSystem(int id) {
    static PwlNativeCursor_ arrow{Qt::ArrowCursor}, ibeam{Qt::IBeamCursor}, cross{Qt::CrossCursor},
        wait{Qt::WaitCursor};
    switch (id) {
        case 0:
            return &arrow;
        case 1:
            return &ibeam;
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
        clientWidget(w)->setCursor(QCursor(c->shape));
    else if (QGuiApplication::instance()) {
        // No window: the shape stands for the whole application until it is set again.
        QGuiApplication::restoreOverrideCursor();
        if (c->shape != Qt::ArrowCursor) QGuiApplication::setOverrideCursor(QCursor(c->shape));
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

void cursorPos(int* x, int* y) {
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
        QByteArray name = family.toUtf8();
        each(name.constData(), QFontDatabase::isBitmapScalable(family) ? 0 : 2, ctx);
    }
}

PwlNativeDriver gDriver = {
    "qt",          init,           shutdown,      createWindow,   destroyWindow, isWindow,    showWindow,
    moveWindow,    getClientSize,  getOuterRect,  clientOrigin,   isVisible,     isEnabled,   isMinimized,
    isMaximized,   enableWindow,   setTitle,      getTitle,       raiseWindow,   placeBehind, invalidate,
    getParent,     setFocusTo,     getFocus,      mdiActive,      mdiActivate,   mdiArrange,  tickCount,
    processInput,  waitInput,      modifiers,     setTimer,       killTimer,     menuCreate,  menuDestroy,
    menuInsert,    menuRemove,     menuCount,     menuItem,       menuSetFlags,  menuSetText, windowSetMenu,
    windowGetMenu, menuRedraw,     menuLiveCount, menuActivate,   cursorSystem,  cursorSet,   cursorShow,
    cursorPos,     windowAtCursor, capture,       releaseCapture, getCapture,    caretCreate, caretDestroy,
    caretMove,     caretShow,      caretInfo,     metric,         fontFamilies,
};

}  // namespace

PwlNativeDriver* pwl_native_qt_driver() {
    return &gDriver;
}

namespace {
PwlNativeDriver* gCurrent = nullptr;
}

PwlNativeDriver* pwl_native_driver() {
    return gCurrent ? gCurrent : &gDriver;
}
void pwl_native_use_driver(PwlNativeDriver* driver) {
    gCurrent = driver;
}
