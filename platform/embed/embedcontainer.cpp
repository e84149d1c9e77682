// The container side of embedding (docs/embedding.md): the site of each
// object on the bus, its storage in the document, its picture while inactive.
#include "platform/embed/embedcontainer.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/embed/embedbus.h"
#include "platform/embed/embedreg.h"
#include "platform/embed/embedstore.h"
#include "platform/embed/embedx11.h"

namespace {

// HIMETRIC units are hundredths of a millimetre, 2540 to the inch. Sizes cross the bus in them,
// while rectangles go in pixels.
constexpr int kSiteHimetricPerInch = 2540;
constexpr int kSiteScreenDpi = 96;
// Save adds this stream to a copy of the site's storage, and Open moves it out again into
// Site::picture.
const char* kPictureStream = "\002OlePres000";

// An empty `server` is the one sign that no server runs, and the methods test it before calling
// the object. `rect` is in pixels of the DocArea.
struct Site {
    int number = 0;
    std::string progId, classId;
    QRect rect;
    EmbedStorage storage;  // the object's own storage, as the document holds it
    QImage picture;
    std::string server, object;  // the running server and its object ("" when none)
    std::string temp;            // the storage file the server reads and writes
    bool inPlace = false, uiActive = false, open = false;
    int session = 0;  // counts the in-place sessions: a late request never ends a newer one
};

class Container;

class DocArea : public QWidget {
  public:
    explicit DocArea(Container* c) : container_(c) {
        // The area needs an X window of its own, because GetWindow hands its id to the server.
        setAttribute(Qt::WA_NativeWindow);
        setMinimumSize(640, 480);
        setAutoFillBackground(false);
    }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    Container* container_;
};

// The folder is made on the first call and remembered. mkdtemp writes the final name over the X's,
// hence the writable, null-terminated buffer; if it fails, the base folder itself is used.
std::string TempFolder() {
    static std::string folder;
    if (folder.empty()) {
        const char* t = std::getenv("TMPDIR");
        std::string base = t && *t ? t : "/tmp";
        std::string pattern = base + "/embedhost-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        folder = mkdtemp(buf.data()) ? buf.data() : base;
    }
    return folder;
}

// Rounds down: 384 pixels give 10160, 100 pixels give 2645 (from 2645.8).
int SitePixelsToHimetric(int px) {
    return px * kSiteHimetricPerInch / kSiteScreenDpi;
}
// Adding half the divisor rounds to the nearest pixel, which makes up for the rounding down above:
// 2645 comes back as 100, not 99.
int SiteHimetricToPixels(int hm) {
    return (hm * kSiteScreenDpi + kSiteHimetricPerInch / 2) / kSiteHimetricPerInch;
}

// Holds the window, the document's path and the sites. It drives each object through ObjectCall,
// while the object calls back through the methods set up in ServeSite, often before the
// container's own call has returned.
class Container {
  public:
    QMainWindow window;
    QWidget* toolSlot = nullptr;  // the strip where an active object's tool bar goes
    DocArea* area = nullptr;
    // Held by pointer because the served methods, timers and watches capture a Site's address,
    // which must not change when the list grows.
    std::vector<std::unique_ptr<Site>> sites;
    // Empty for an untitled document, which Save refuses to write.
    std::string path;
    // A site's number names its bus path, its temporary file and its storage in the document, so
    // it is never given out twice, even when an insertion fails.
    int nextNumber = 1;

    Container() {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        toolSlot = new QWidget;
        // GetWindowContext passes this widget's window id to the server, so it needs a native
        // window.
        toolSlot->setAttribute(Qt::WA_NativeWindow);
        toolSlot->setFixedHeight(30);
        area = new DocArea(this);
        layout->addWidget(toolSlot);
        layout->addWidget(area, 1);
        window.setCentralWidget(central);
        QMenu* file = window.menuBar()->addMenu("&File");
        Add(file, "&Save", QKeySequence("Ctrl+S"), [this]() { Save(); });
        Add(file, "&Close", QKeySequence("Ctrl+Q"), [this]() { Quit(); });
        QMenu* edit = window.menuBar()->addMenu("&Edit");
        Add(edit, "&Insert Object", QKeySequence("Ctrl+I"), [this]() { Insert(defaultProgId); });
        Add(edit, "&Edit Object", QKeySequence("Ctrl+E"), [this]() {
            if (!sites.empty()) Activate(sites.front().get(), 0);
        });
        Add(edit, "&Open Object", QKeySequence("Ctrl+O"), [this]() {
            if (!sites.empty()) Activate(sites.front().get(), 1);
        });
        Add(edit, "&Deactivate", QKeySequence("Ctrl+D"), [this]() { DeactivateAll(); });
        window.resize(900, 700);
    }

    std::string defaultProgId = "Orvane.Map";

    // The actions of Control and a letter, by the letter's keysym.
    std::map<unsigned long, QAction*> controlKeys;

    // Besides making the menu entry, this records plain Control and letter shortcuts for
    // ContainerKeys. The keysym of a small Latin letter is its character code: Ctrl+S gives 'a' +
    // 18, which is 's'. Shortcuts with further modifiers stay out of the table.
    void Add(QMenu* menu, const char* text, const QKeySequence& key, std::function<void()> f) {
        QAction* a = menu->addAction(text);
        a->setShortcut(key);
        QObject::connect(a, &QAction::triggered, f);
        const QKeyCombination k = key[0];
        if (k.keyboardModifiers() == Qt::ControlModifier && k.key() >= Qt::Key_A && k.key() <= Qt::Key_Z)
            controlKeys[static_cast<unsigned long>('a' + (k.key() - Qt::Key_A))] = a;
    }

    void Title() {
        const char* base = path.empty() ? "untitled" : path.c_str();
        window.setWindowTitle(QString("Orvane Container - %1").arg(QString::fromLocal8Bit(base)));
    }

    // Where frames overlap, the site that comes first in the list is found.
    Site* At(const QPoint& p) {
        for (auto& s : sites)
            if (s->rect.contains(p)) return s.get();
        return nullptr;
    }

    // The same path is served, handed to the server in CreateInstance and unserved, so it must
    // depend on nothing but the number.
    std::string SitePath(const Site* s) { return "/org/orvane/Embed/Site" + std::to_string(s->number); }

    // Incoming calls run while this waits. On return the server may be gone and the site's flags
    // or rectangle changed, so callers test s->server again before the next call.
    EmbedAnswer ObjectCall(Site* s, const std::string& member, const DbusValues& args = {}) {
        return EmbedCall(s->server, s->object, kEmbedObjectIface, member, args);
    }

    // ---- the site's side of the conversation ----
    void ServeSite(Site* s) {
        auto method = [](const char* name, const char* in, const char* out, EmbedMethod run) {
            return EmbedMethodDef{name, in, out, std::move(run)};
        };
        std::vector<EmbedMethodDef> m;
        m.push_back(method("GetWindow", "", "i",
                           [this](const DbusValues&, DbusValues* out, std::string*, std::string*) {
                               // X window ids fit in 32 bits, so the cast loses nothing.
                               out->push_back(DbusValue::Int32(static_cast<std::int32_t>(area->winId())));
                               return true;
                           }));
        m.push_back(method("GetWindowContext", "", "iiiiii",
                           [this, s](const DbusValues&, DbusValues* out, std::string*, std::string*) {
                               *out = {DbusValue::Int32(static_cast<std::int32_t>(window.winId())),
                                       DbusValue::Int32(static_cast<std::int32_t>(toolSlot->winId())),
                                       DbusValue::Int32(s->rect.x()),
                                       DbusValue::Int32(s->rect.y()),
                                       DbusValue::Int32(s->rect.width()),
                                       DbusValue::Int32(s->rect.height())};
                               return true;
                           }));
        // Wraps a notification that has no results: it runs the handler, asks for a repaint and
        // reports success. Where the object sends an argument, inTypes is filled in afterwards,
        // which is what introspection shows.
        auto flag = [this, s, method](const char* name, std::function<void(Site*, const DbusValues&)> f) {
            return method(name, "", "",
                          [this, s, f](const DbusValues& a, DbusValues*, std::string*, std::string*) {
                              f(s, a);
                              area->update();
                              return true;
                          });
        };
        m.push_back(flag("OnInPlaceActivate", [](Site* x, const DbusValues&) {
            x->inPlace = true;
            ++x->session;
        }));
        m.push_back(flag("OnUIActivate", [this](Site* x, const DbusValues&) {
            // One object is active at a time.
            for (auto& o : sites)
                if (o.get() != x && o->inPlace) Deactivate(o.get());
            x->uiActive = true;
        }));
        // The object still waits for the reply to this call, so the deactivation is left to the
        // loop. The session number is taken now: if it was 3 and a new activation has made it 4 by
        // then, the timer does nothing.
        auto onUiDeactivate = flag("OnUIDeactivate", [this](Site* x, const DbusValues&) {
            x->uiActive = false;
            // The object gave up its interface: the container ends the in-place session.
            QTimer::singleShot(0, &window, [this, x, session = x->session]() {
                if (x->inPlace && x->session == session) Deactivate(x);
            });
        });
        onUiDeactivate.inTypes = "b";
        m.push_back(onUiDeactivate);
        m.push_back(flag("OnInPlaceDeactivate", [this](Site* x, const DbusValues&) {
            x->inPlace = false;
            x->uiActive = false;
            // Asking for the picture calls the object, which is still waiting for this reply;
            // hence the timer.
            QTimer::singleShot(0, &window, [this, x]() { RefreshPicture(x); });
        }));
        auto pos = method("OnPosRectChange", "iiii", "",
                          [this, s](const DbusValues& a, DbusValues*, std::string*, std::string*) {
                              // Returning false without an error name makes RunOne answer with its
                              // general failure error.
                              if (a.size() < 4) return false;
                              s->rect = QRect(static_cast<int>(a[0].i), static_cast<int>(a[1].i),
                                              static_cast<int>(a[2].i), static_cast<int>(a[3].i));
                              // The object learns its new rectangle only after its own call is
                              // answered. SendRects reads the rectangle when the timer fires, so
                              // several moves in a row end with the latest one.
                              QTimer::singleShot(0, &window, [this, s]() { SendRects(s); });
                              area->update();
                              return true;
                          });
        m.push_back(pos);
        // No undo takes place here; the request just ends the in-place session it came from.
        m.push_back(flag("DeactivateAndUndo", [this](Site* x, const DbusValues&) {
            QTimer::singleShot(0, &window, [this, x, session = x->session]() {
                if (x->session == session) Deactivate(x);
            });
        }));
        // The container keeps no undo state, so the object only needs an answer.
        m.push_back(flag("DiscardUndoState", [](Site*, const DbusValues&) {}));
        // Runs inside the object's own call: the server receives Save, and SaveCompleted after a
        // success, while it still waits for the reply to this one.
        m.push_back(flag("SaveObject", [this](Site* x, const DbusValues&) { SaveObject(x); }));
        // A call without its argument counts as the window being closed.
        auto show =
            flag("OnShowWindow", [](Site* x, const DbusValues& a) { x->open = !a.empty() && a[0].i; });
        show.inTypes = "b";
        m.push_back(show);
        m.push_back(flag("ShowObject", [](Site*, const DbusValues&) {}));
        auto view = flag("OnViewChange", [this](Site* x, const DbusValues&) {
            // While active in place the object shows itself; its picture is fetched when the
            // session ends.
            if (!x->inPlace) QTimer::singleShot(0, &window, [this, x]() { RefreshPicture(x); });
        });
        view.inTypes = "i";
        m.push_back(view);
        m.push_back(flag("OnSave", [](Site*, const DbusValues&) {}));
        // With `server` cleared, later calls to the object are skipped, and the next activation
        // starts a new server from the stored data.
        m.push_back(flag("OnClose", [](Site* x, const DbusValues&) {
            x->server.clear();
            x->object.clear();
            x->inPlace = x->uiActive = false;
        }));
        EmbedServe(SitePath(s), kEmbedSiteIface, std::move(m));
    }

    // Finds the class, gets an object from its server, hands it the storage file and settles the
    // size. A server that already runs is kept as it is. `fresh` chooses InitNew over Load and
    // lets the object decide its size.
    bool StartServer(Site* s, bool fresh) {
        if (!s->server.empty()) return true;
        EmbedClassEntry entry;
        // The class id stored in the document comes first; the program id serves when there is
        // none or it is not registered. Both are then rewritten from the entry found.
        if (!EmbedFindClass(s->classId.empty() ? s->progId : s->classId, &entry) &&
            !EmbedFindClass(s->progId, &entry)) {
            std::fprintf(stderr, "embedhost: %s is not registered\n", s->progId.c_str());
            return false;
        }
        s->progId = entry.progId;
        s->classId = entry.classId;
        std::string why;
        // A server process may have given its object away already, so a refusal is followed by
        // another activation, five attempts in all. The factory call goes to the unique name, and
        // so to the very process that was found.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Empty also when the server that answered gave its name up at once.
            const std::string server = EmbedActivate(entry.busName, &why);
            if (server.empty()) continue;
            EmbedAnswer made =
                EmbedCall(server, EmbedFactoryPath(entry.busName), EmbedFactoryIface(entry.busName),
                          kEmbedFactoryMember, {DbusValue::Path(SitePath(s))});
            if (!made.ok) {
                // That process has handed its object out already: the next call starts another.
                why = made.errorText;
                continue;
            }
            s->server = server;
            s->object = made.Text();
            break;
        }
        if (s->server.empty()) {
            std::fprintf(stderr, "embedhost: %s cannot be started: %s\n", s->progId.c_str(), why.c_str());
            return false;
        }
        // Covers a server that leaves the bus without sending OnClose: the site falls back to its
        // picture.
        EmbedWatchGone(s->server, [this, s]() {
            s->server.clear();
            s->object.clear();
            s->inPlace = s->uiActive = false;
            area->update();
        });
        s->temp = TempFolder() + "/object" + std::to_string(s->number) + ".stg";
        EmbedStorage st = s->storage;
        std::string err;
        // Written before InitNew or Load, because the object is given only the file's path.
        EmbedStorageSave(s->temp, st, &err);
        if (fresh)
            ObjectCall(s, "InitNew", {DbusValue::Text(s->temp)});
        else
            ObjectCall(s, "Load", {DbusValue::Text(s->temp)});
        // The server may have gone while it was loading.
        if (s->server.empty()) return false;
        // The object's size: its own, else the one the container gives it.
        EmbedAnswer ext = ObjectCall(s, "GetExtent", {DbusValue::Int32(1)});
        if (ext.ok && ext.Int(0) && ext.Int(1) > 0 && ext.Int(2) > 0 && fresh)
            s->rect.setSize(QSize(SiteHimetricToPixels(static_cast<int>(ext.Int(1))),
                                  SiteHimetricToPixels(static_cast<int>(ext.Int(2)))));
        ObjectCall(s, "SetExtent",
                   {DbusValue::Int32(1), DbusValue::Int32(SitePixelsToHimetric(s->rect.width())),
                    DbusValue::Int32(SitePixelsToHimetric(s->rect.height()))});
        return !s->server.empty();
    }

    void Activate(Site* s, int verb) {
        // A storage without the "Contents" stream has never been saved by an object, so the server
        // starts an empty one instead of loading.
        const bool fresh = s->storage.streams.find("Contents") == s->storage.streams.end();
        if (!StartServer(s, fresh)) return;
        ObjectCall(s, "DoVerb",
                   {DbusValue::Int32(verb), DbusValue::Int32(s->rect.x()), DbusValue::Int32(s->rect.y()),
                    DbusValue::Int32(s->rect.width()), DbusValue::Int32(s->rect.height())});
        area->update();
    }

    void SendRects(Site* s) {
        if (s->server.empty()) return;
        const QRect r = s->rect;
        ObjectCall(s, "SetObjectRects",
                   {DbusValue::Int32(r.x()), DbusValue::Int32(r.y()), DbusValue::Int32(r.width()),
                    DbusValue::Int32(r.height()), DbusValue::Int32(r.x()), DbusValue::Int32(r.y()),
                    DbusValue::Int32(r.width()), DbusValue::Int32(r.height())});
    }

    // Does nothing unless the site is in place, so it may be asked for twice. The flags are
    // cleared here even if the object sent no notice, and timers it set off meanwhile then find
    // inPlace false.
    void Deactivate(Site* s) {
        if (s->server.empty() || !s->inPlace) return;
        ObjectCall(s, "UIDeactivate");
        // The server may have gone during UIDeactivate.
        if (!s->server.empty()) ObjectCall(s, "InPlaceDeactivate");
        s->inPlace = s->uiActive = false;
        RefreshPicture(s);
    }

    void DeactivateAll() {
        for (auto& s : sites) Deactivate(s.get());
    }

    void RefreshPicture(Site* s) {
        if (s->server.empty()) return;
        EmbedAnswer p = ObjectCall(s, "GetPicture",
                                   {DbusValue::Int32(1), DbusValue::Int32(s->rect.width()),
                                    DbusValue::Int32(s->rect.height()), DbusValue::Bool(false)});
        // The answer holds a flag, then the PNG as base64. It is decoded into a separate image so
        // that unreadable data leaves the last good picture in place.
        if (p.ok && p.Int(0)) {
            const std::string png = EmbedUnbase64(p.Text(1));
            QImage image;
            if (image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()),
                                   "PNG"))
                s->picture = image;
        }
        area->update();
    }

    // The object writes its temporary file and the container reads it back into s->storage.
    // Without a server there is nothing newer to fetch, and the stored data stays. SaveCompleted
    // is sent only after the file has been read.
    void SaveObject(Site* s) {
        if (s->server.empty()) return;
        EmbedAnswer saved = ObjectCall(s, "Save", {DbusValue::Text(s->temp), DbusValue::Bool(true)});
        if (saved.ok) {
            EmbedStorage st;
            std::string why;
            // A storage without the object's stream never replaces the last one.
            if (EmbedStorageLoad(s->temp, &st, &why) && st.streams.count("Contents")) s->storage = st;
            ObjectCall(s, "SaveCompleted", {DbusValue::Text(s->temp)});
        } else {
            std::fprintf(stderr, "embedhost: Object %d was not saved: %s\n", s->number,
                         saved.errorText.c_str());
        }
    }

    void Insert(const std::string& progId) {
        auto s = std::make_unique<Site>();
        s->number = nextNumber++;
        s->progId = progId;
        // Side by side, two to a row.
        const int slot = static_cast<int>(sites.size());
        // 424 is the width 384 plus a gap of 40, and 328 the height 288 plus 40. The fourth object
        // (slot 3) lands at 464, 368.
        s->rect = QRect(40 + 424 * (slot % 2), 40 + 328 * (slot / 2), 384, 288);
        Site* raw = s.get();
        // Listed before the server starts, so that handlers that walk the sites during the start
        // find it.
        sites.push_back(std::move(s));
        ServeSite(raw);
        if (!StartServer(raw, true)) {
            // Nothing was made: no empty frame stays in the document.
            EmbedUnserve(SitePath(raw));
            sites.pop_back();
            area->update();
            return;
        }
        Activate(raw, 0);
    }

    // Asks each running object to save, then writes the whole document at once: one storage for
    // each object, and a "Document" stream that lists them in order.
    bool Save() {
        if (path.empty()) return false;
        EmbedStorage doc;
        std::ostringstream list;
        for (auto& s : sites) {
            SaveObject(s.get());
            // The picture goes with the object as it stands, also while it is active.
            if (!s->server.empty()) RefreshPicture(s.get());
            // The picture goes into a copy, so s->storage stays what the object itself wrote.
            EmbedStorage st = s->storage;
            if (!s->picture.isNull()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                s->picture.save(&buffer, "PNG");
                st.streams[kPictureStream] = png.toStdString();
            }
            const std::string name = "Object " + std::to_string(s->number);
            doc.storages[name] = st;
            // One line for each object, split by tabs. Open reads the fields back in this order,
            // so both must change together.
            list << name << "\t" << s->progId << "\t" << s->rect.x() << "\t" << s->rect.y() << "\t"
                 << s->rect.width() << "\t" << s->rect.height() << "\n";
        }
        doc.streams["Document"] = list.str();
        std::string why;
        if (!EmbedStorageSave(path, doc, &why)) {
            std::fprintf(stderr, "embedhost: %s\n", why.c_str());
            return false;
        }
        std::printf("saved %s\n", path.c_str());
        std::fflush(stdout);
        return true;
    }

    // Objects come back inactive: no server is started, and the stored picture stands for each
    // until it is activated.
    bool Open() {
        EmbedStorage doc;
        std::string why;
        // A path with no file is a new document, which Save creates there.
        if (access(path.c_str(), F_OK) != 0) return true;
        if (!EmbedStorageLoad(path, &doc, &why)) {
            std::fprintf(stderr, "embedhost: %s\n", why.c_str());
            return false;
        }
        std::istringstream in(doc.streams["Document"]);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string name, progId, rest;
            // Split at tabs because the names contain a space, as in "Object 3".
            std::getline(f, name, '\t');
            std::getline(f, progId, '\t');
            int x = 0, y = 0, w = 0, h = 0;
            f >> x >> y >> w >> h;
            auto it = doc.storages.find(name);
            // A listed object without its storage is left out.
            if (it == doc.storages.end()) continue;
            auto s = std::make_unique<Site>();
            // Skips the seven characters of "Object ": "Object 12" gives 12, and nextNumber
            // becomes at least 13.
            s->number = std::atoi(name.c_str() + 7);
            nextNumber = std::max(nextNumber, s->number + 1);
            s->progId = progId;
            s->classId = it->second.classId;
            s->rect = QRect(x, y, w, h);
            s->storage = it->second;
            auto pic = s->storage.streams.find(kPictureStream);
            if (pic != s->storage.streams.end()) {
                s->picture.loadFromData(reinterpret_cast<const uchar*>(pic->second.data()),
                                        static_cast<int>(pic->second.size()), "PNG");
                // The picture now lives in s->picture; Save writes it back from there.
                s->storage.streams.erase(pic);
            }
            ServeSite(s.get());
            sites.push_back(std::move(s));
        }
        return true;
    }

    // Tells every running server to close and waits for each answer before the loop ends. It
    // writes no document file itself; that takes Save.
    void Quit() {
        for (auto& s : sites)
            if (!s->server.empty()) {
                ObjectCall(s.get(), "Close", {DbusValue::Int32(1)});
                s->server.clear();
            }
        QCoreApplication::exit(0);
    }
};

// The container's keys reach the container while an object is active in
// place, as they do when its own windows have the keyboard: they are taken
// for its top-level window (the object's windows lie inside it).
class ContainerKeys : public QAbstractNativeEventFilter {
  public:
    explicit ContainerKeys(Container* c) : container_(c) {}
    // To be called before the filter is installed, once the menus have filled controlKeys. While
    // top_ is 0 the filter lets everything pass.
    void Start() {
        top_ = static_cast<std::uint32_t>(container_->window.winId());
        std::vector<unsigned long> syms;
        for (const auto& [sym, action] : container_->controlKeys) syms.push_back(sym);
        EmbedX11GrabControlKeys(top_, syms);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !top_) return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        if ((ev->response_type & 0x7F) != XCB_KEY_PRESS) return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
        // Only presses reported for the top-level window count. Shift and Alt combinations pass
        // through, while lock keys are not looked at, so the shortcuts also work with Caps Lock or
        // Num Lock on.
        if (key->event != top_ || !(key->state & XCB_MOD_MASK_CONTROL) ||
            (key->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1)))
            return false;
        auto it = container_->controlKeys.find(EmbedX11KeysymOf(key->detail));
        if (it == container_->controlKeys.end()) return false;
        QAction* action = it->second;
        // Run from the loop: the action may call the object, which may call back.
        QTimer::singleShot(0, action, [action]() { action->trigger(); });
        // Qt must not see the press again, or its own shortcut would trigger the action a second
        // time.
        return true;
    }

  private:
    Container* container_;
    std::uint32_t top_ = 0;
};

void DocArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
    for (auto& s : container_->sites) {
        // An object active in place has its own window over this spot.
        if (s->inPlace) continue;
        if (!s->picture.isNull())
            p.drawImage(s->rect, s->picture);
        else
            p.fillRect(s->rect, Qt::white);
        p.setPen(QColor(0x60, 0x60, 0x60));
        // Moves the top left corner out by one pixel, so the line runs just around the picture and
        // covers none of it.
        p.drawRect(s->rect.adjusted(-1, -1, 0, 0));
    }
}

void DocArea::mousePressEvent(QMouseEvent* e) {
    // A click beside the active object ends its in-place session.
    Site* hit = container_->At(e->position().toPoint());
    for (auto& s : container_->sites)
        if (s.get() != hit && s->inPlace) container_->Deactivate(s.get());
}

void DocArea::mouseDoubleClickEvent(QMouseEvent* e) {
    // The first press of the double click has already ended the sessions of the other objects.
    if (Site* s = container_->At(e->position().toPoint())) container_->Activate(s, 0);
}

}  // namespace

int EmbedContainerMain(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string why;
    if (!EmbedBusOpen(&why)) {
        std::fprintf(stderr, "embedhost: %s\n", why.c_str());
        return 1;
    }
    Container c;
    std::vector<std::string> inserts;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An "--insert" without a value and unknown options are ignored; of several plain
        // arguments the last becomes the path.
        if (a == "--insert" && i + 1 < argc)
            inserts.push_back(argv[++i]);
        else if (!a.empty() && a[0] != '-')
            c.path = a;
    }
    // Made absolute so that the document's path no longer depends on the working directory.
    if (!c.path.empty() && c.path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) c.path = std::string(cwd) + "/" + c.path;
    }
    if (!c.Open()) return 1;
    c.Title();
    c.window.show();
    ContainerKeys keys(&c);
    keys.Start();
    app.installNativeEventFilter(&keys);
    QSocketNotifier notifier(DbusFd(EmbedBusRaw()), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, []() { EmbedBusPump(); });
    // Backs up the notifier: messages may already have been read from the descriptor during an
    // EmbedCall, and it does not become readable again for those.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, []() { EmbedBusPump(); });
    pump.start(100);
    // Left to the loop, because an insertion waits for servers that call back. The list is copied
    // into the timer's function.
    if (!inserts.empty())
        QTimer::singleShot(0, [&c, inserts]() {
            for (const std::string& progId : inserts) c.Insert(progId);
        });
    struct CloseWatch : QObject {
        Container* c;
        explicit CloseWatch(Container* x) : c(x) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Close) {
                c->Quit();
                // The event is swallowed so that the window outlives the calls made in Quit; the
                // program ends through exit instead.
                return true;
            }
            return false;
        }
    } watch(&c);
    c.window.installEventFilter(&watch);
    const int status = QApplication::exec();
    // Closed while the Container still exists, because the served methods hold pointers to it and
    // its sites. This drops them first.
    EmbedBusClose();
    return status;
}
