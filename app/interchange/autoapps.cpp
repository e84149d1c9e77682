/*
 * Answers automation calls about the running applications and their global variables. Each Member
 * method receives a position in its interface's member table and turns it into calls through the
 * run time's function pointers. Application and global objects are shared through gCaches, one per
 * application and one per index; the cache holds no references, so the destructors take their
 * objects out of it. The two collections have no life of their own and pass their counting on to
 * their owner. When an application ends, AppFreeAutomationObjects clears the app pointers, and
 * objects that clients still hold answer with empty values.
 */
#include "interchange/autoapps.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

#include "core/strings.h"
#include "interchange/automation.h"
#include "interchange/services.h"

namespace {

// A row's position is the number that Member switches on, so rows and case labels must change
// together. Each row holds the name, the dispatch number, the kind of access, the argument letters
// and the result letter.
const AutoMember kKestrelAppMembers[] = {
    {"Application", 0x60010000, kAutoGet, "", 'o'},
    {"Parent", 0x60010001, kAutoGet, "", 'o'},
    {"Name", 0, kAutoGet, "", 's'},
    {"FullName", 0x60010003, kAutoGet, "", 's'},
    {"KSGlobals", 0x60010004, kAutoGet, "", 'o'},
    {"Do", 0x60010005, kAutoMethod, "s", 0},
    {"Eval", 0x60010006, kAutoMethod, "s", 's'},
};
// Value has two rows, one to read and one to write, which arrive in Member as cases 4 and 5.
const AutoMember kGlobalMembers[] = {
    {"Application", 0x60010000, kAutoGet, "", 'o'},
    {"Parent", 0x60010001, kAutoGet, "", 'o'},
    {"Name", 0x60010002, kAutoGet, "", 's'},
    {"Type", 0x60010003, kAutoGet, "", 's'},
    {"Value", 0, kAutoGet, "", 's'},
    {"Value", 0, kAutoPut, "s", 0},
};
// The last number is the count of rows in the member table and has to follow it when a row is
// added.
const AutoInterface kIKSApplications = {"IKSApplications", kAutoCollectionMembers, 5};
const AutoInterface kIKestrelApplication = {"IKestrelApplication", kKestrelAppMembers, 7};
const AutoInterface kIKSGlobals = {"IKSGlobals", kAutoCollectionMembers, 5};
const AutoInterface kIKSGlobal = {"IKSGlobal", kGlobalMembers, 6};

// Handler slots of the run time that automation uses.
constexpr int kHandlerRemoteMsg = 2;
constexpr int kHandlerRemoteQuery = 11;

// What the application's record keeps for automation: its object (not a
// reference) and the cache of global objects, in the order they were made.
struct AppAutoCache {
    AutoKestrelApplication* object = nullptr;
    // Plain pointers without a reference. An entry stays valid because AutoKSGlobal's destructor
    // removes it.
    std::vector<std::pair<std::int16_t, AutoKSGlobal*>> globals;
};
// Keyed by the application's address. A record outlives the objects in it and goes only when
// AppFreeAutomationObjects runs, so that call must come before the address can serve another
// application.
std::map<void*, AppAutoCache> gCaches;

// Compares addresses along the run time's list and does not look inside app, so a pointer to an
// application that has ended can be tested too.
bool AppRuns(void* app) {
    const AutoAppRunTime& rt = InterchangeAppRunTime();
    if (!app || !rt.first || !rt.next) return false;
    for (void* a = rt.first(); a; a = rt.next(a))
        if (a == app) return true;
    return false;
}

std::int32_t AppCount() {
    const AutoAppRunTime& rt = InterchangeAppRunTime();
    std::int32_t n = 0;
    if (rt.first && rt.next)
        for (void* a = rt.first(); a; a = rt.next(a)) ++n;
    return n;
}

// Positions count from 0. Past the end of the list the walk stops with null, which AppItem passes
// on as a null object.
void* AppAt(std::int32_t position) {
    const AutoAppRunTime& rt = InterchangeAppRunTime();
    if (position < 0 || !rt.first || !rt.next) return nullptr;
    void* a = rt.first();
    for (std::int32_t i = 0; a && i < position; ++i) a = rt.next(a);
    return a;
}

AutoObject* AppItem(AutoObject*, std::int32_t position) {
    return AppAutomationObject(AppAt(position));
}

AutoObject* GlobalItem(AutoObject* context, std::int32_t position) {
    // The context is the object given to AutoEnumVariantNew. Only AutoKSGlobals::Member pairs it
    // with GlobalItem, which makes this cast valid.
    auto* globals = static_cast<AutoKSGlobals*>(context);
    return AppGlobalObject(globals->owner->app, position, nullptr);
}

// "/maps/tools/grid.app" gives "grid.app"; a path without a slash is returned whole, and null
// gives empty text.
std::string FileNameOf(const char* path) {
    if (!path) return std::string();
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

// Several codes share a text, so the text cannot be turned back into a code: 1, 9, 10 and 16 are
// all "String". A global made without a globalType callback has type 0 and reads "unknown".
const char* AutoGlobalTypeText(int type) {
    switch (type) {
        case 1:
        case 9:
        case 10:
        case 16:
            return "String";
        case 2:
        case 8:
            return "Float";
        case 3:
            return "Integer";
        case 4:
            return "SmallInt";
        case 5:
            return "Date";
        case 6:
            return "Logical";
        case 7:
        case 13:
            return "Object";
        case 11:
            return "Pen";
        case 12:
            return "Brush";
        case 14:
            return "Symbol";
        case 15:
            return "Font";
        case 21:
        case 24:
            return "Alias";
        case 28:
            return "Array";
        case 29:
            return "Structure";
        default:
            return "unknown";
    }
}

// ---- KSApplications -----------------------------------------------------------------

AutoKSApplications::AutoKSApplications(AutoApplication* owner) : owner_(owner) {}

// The count belongs to the owner, so a client that holds only this collection keeps the whole
// application object alive.
std::int32_t AutoKSApplications::AddRef() {
    return owner_->AddRef();
}
std::int32_t AutoKSApplications::Release() {
    return owner_->Release();
}
const AutoInterface& AutoKSApplications::Interface() const {
    return kIKSApplications;
}

int AutoKSApplications::Member(int member, AutoArgs& args, AutoVariant* result) {
    switch (member) {
        case 0:
        case 1:
            *result = AutoServerObjectValue();
            return kAutoOk;
        case 2:
            *result = AutoVariant::Int32(AppCount());
            return kAutoOk;
        case 3: {
            const AutoVariant& index = args[0];
            void* app = nullptr;
            if (index.IsInteger()) {
                // Clients count from 1 and AppAt from 0. An index out of range leaves app null,
                // and the client gets a null object with kAutoOk rather than an error.
                if (index.n >= 1 && index.n <= AppCount()) app = AppAt(index.n - 1);
            } else if (index.kind == AutoVariant::kText) {
                const AutoAppRunTime& rt = InterchangeAppRunTime();
                const char* name = BstrToAnsi(index.text);
                // An own copy, so the search does not depend on how long the converted text stays
                // valid while the callbacks run.
                std::string own = name ? name : "";
                if (rt.first && rt.next && rt.nameMatches)
                    for (void* a = rt.first(); a; a = rt.next(a))
                        if (rt.nameMatches(a, own.c_str())) {
                            app = a;
                            break;
                        }
            }
            *result = AutoVariant::Object(AppAutomationObject(app));
            return kAutoOk;
        }
        case 4:
            *result = AutoVariant::Object(AutoEnumVariantNew(this, AppItem));
            return kAutoOk;
    }
    return kAutoMemberNotFound;
}

// ---- KestrelApplication ------------------------------------------------------------

AutoKestrelApplication::AutoKestrelApplication(void* a) : app(a) {
    // The object takes its first reference itself; AppAutomationObject passes that one to its
    // caller and must not add another.
    AddRef();
    globals = new AutoKSGlobals(this);
}

AutoKestrelApplication::~AutoKestrelApplication() {
    if (app) {
        // The slot is cleared only if it still points here, so a later lookup makes a new object
        // instead of returning a dead one. A detached object has no record left to clean.
        auto it = gCaches.find(app);
        if (it != gCaches.end() && it->second.object == this) it->second.object = nullptr;
    }
    // Deleted directly, since Release on the collection would count down this object instead.
    delete globals;
}

const AutoInterface& AutoKestrelApplication::Interface() const {
    return kIKestrelApplication;
}

int AutoKestrelApplication::Member(int member, AutoArgs& args, AutoVariant* result) {
    const AutoAppRunTime& rt = InterchangeAppRunTime();
    switch (member) {
        case 0:
        case 1:
            *result = AutoServerObjectValue();
            return kAutoOk;
        case 2:
            *result = AutoVariant::Text(app && rt.path ? AnsiToBstr(FileNameOf(rt.path(app)).c_str()) : "");
            return kAutoOk;
        case 3:
            *result = AutoVariant::Text(app && rt.path ? AnsiToBstr(rt.path(app)) : "");
            return kAutoOk;
        case 4:
            // Adds a reference to this application object, which the client gives back by
            // releasing the collection.
            globals->AddRef();
            *result = AutoVariant::Object(globals);
            return kAutoOk;
        case 5:
            // The command is queued, not run, during the call. With the application gone or no
            // text given nothing is queued, and the client still gets kAutoOk.
            if (app && rt.queueDeferred) {
                const char* t = BstrToAnsi(args[0].text);
                if (t) {
                    std::string own = t;
                    rt.queueDeferred(app, own.c_str());
                }
            }
            return kAutoOk;
        case 6: {
            std::string text;
            if (app && rt.runHandler) {
                const char* t = BstrToAnsi(args[0].text);
                std::string own = t ? t : "";
                // Unlike Do, this runs the handler at once and needs its answer. The handler is
                // told the buffer's size; when it does not run, the result is empty text.
                char out[512] = {};
                if (rt.runHandler(app, kHandlerRemoteQuery, own.c_str(), out, sizeof out))
                    text = AnsiToBstr(out);
            }
            *result = AutoVariant::Text(text);
            return kAutoOk;
        }
    }
    (void)kHandlerRemoteMsg;
    return kAutoMemberNotFound;
}

AutoKestrelApplication* AppAutomationObject(void* app) {
    if (!app) return nullptr;
    AppAutoCache& cache = gCaches[app];
    if (cache.object) {
        // A living object is shared, so all clients of one application work with the same object,
        // each with its own reference.
        cache.object->AddRef();
        return cache.object;
    }
    auto* object = new (std::nothrow) AutoKestrelApplication(app);
    if (!object) return nullptr;
    cache.object = object;
    // The creation reference becomes the caller's; the record holds none.
    return object;
}

// ---- KSGlobals --------------------------------------------------------------------

AutoKSGlobals::AutoKSGlobals(AutoKestrelApplication* o) : owner(o) {}

std::int32_t AutoKSGlobals::AddRef() {
    return owner->AddRef();
}
std::int32_t AutoKSGlobals::Release() {
    return owner->Release();
}
const AutoInterface& AutoKSGlobals::Interface() const {
    return kIKSGlobals;
}

int AutoKSGlobals::Member(int member, AutoArgs& args, AutoVariant* result) {
    const AutoAppRunTime& rt = InterchangeAppRunTime();
    void* app = owner->app;
    switch (member) {
        case 0:
            *result = AutoServerObjectValue();
            return kAutoOk;
        case 1:
            // The result carries a reference to the owner, which the client must release like any
            // other.
            owner->AddRef();
            *result = AutoVariant::Object(owner);
            return kAutoOk;
        case 2:
            *result = AutoVariant::Int32(app && rt.globalCount ? rt.globalCount(app) : 0);
            return kAutoOk;
        case 3: {
            const AutoVariant& index = args[0];
            AutoKSGlobal* g = nullptr;
            if (app && index.IsInteger()) {
                // Index 1 becomes position 0. An index of 0 becomes -1, which AppGlobalObject
                // answers with null.
                g = AppGlobalObject(app, index.n - 1, nullptr);
            } else if (app && index.kind == AutoVariant::kText && rt.globalCount && rt.globalName) {
                const char* t = BstrToAnsi(index.text);
                std::string own = t ? t : "";
                int n = rt.globalCount(app);
                for (int i = 0; i < n; ++i) {
                    const char* name = rt.globalName(app, i);
                    if (name && StrEqualNoCase(name, own.c_str())) {
                        // The client's spelling is passed on as the name of a new object: asking
                        // for "TOTAL" when "Total" is declared makes Name answer "TOTAL". An
                        // object already in the cache keeps the name it was made with.
                        g = AppGlobalObject(app, i, own.c_str());
                        break;
                    }
                }
            }
            *result = AutoVariant::Object(g);
            return kAutoOk;
        }
        case 4:
            *result = AutoVariant::Object(AutoEnumVariantNew(this, GlobalItem));
            return kAutoOk;
    }
    return kAutoMemberNotFound;
}

// ---- KSGlobal ---------------------------------------------------------------------

AutoKSGlobal::AutoKSGlobal(void* a, int i, int t, const char* n)
    : app(a), index(static_cast<std::int16_t>(i)), type(static_cast<std::uint8_t>(t)) {
    // The name is bounded by the 32-byte field, terminating zero included.
    StrCopyBounded(name, n ? n : "", sizeof name);
}

AutoKSGlobal::~AutoKSGlobal() {
    // A detached object is no longer in any record. Otherwise it must leave the list here, or
    // AppGlobalObject would hand out a deleted object.
    if (!app) return;
    auto it = gCaches.find(app);
    if (it == gCaches.end()) return;
    auto& list = it->second.globals;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].second == this) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

const AutoInterface& AutoKSGlobal::Interface() const {
    return kIKSGlobal;
}

int AutoKSGlobal::Member(int member, AutoArgs& args, AutoVariant* result) {
    const AutoAppRunTime& rt = InterchangeAppRunTime();
    switch (member) {
        case 0:
            *result = AutoServerObjectValue();
            return kAutoOk;
        case 1:
            *result = AutoVariant::Object(AppAutomationObject(app));
            return kAutoOk;
        case 2:
            *result = AutoVariant::Text(AnsiToBstr(name));
            return kAutoOk;
        case 3:
            *result = AutoVariant::Text(AutoGlobalTypeText(type));
            return kAutoOk;
        case 4: {
            char out[512] = {};
            // The value is fetched from the run time on each read, so it is the current one. A
            // failure or an ended application reads as empty text.
            bool ok = app && rt.globalText && rt.globalText(app, index, out, sizeof out);
            *result = AutoVariant::Text(ok ? AnsiToBstr(out) : "");
            return kAutoOk;
        }
        case 5:
            // Writing to a detached global, or writing no text, changes nothing and is still
            // reported as kAutoOk.
            if (app && rt.globalSetText) {
                const char* t = BstrToAnsi(args[0].text);
                if (t) {
                    std::string own = t;
                    rt.globalSetText(app, index, own.c_str());
                }
            }
            return kAutoOk;
    }
    return kAutoMemberNotFound;
}

AutoKSGlobal* AppGlobalObject(void* app, int index, const char* name) {
    const AutoAppRunTime& rt = InterchangeAppRunTime();
    // Tested before the map is touched, because indexing gCaches would make a new record for an
    // application that has already ended.
    if (!AppRuns(app)) return nullptr;
    AppAutoCache& cache = gCaches[app];
    for (auto& entry : cache.globals)
        if (entry.first == index) {
            entry.second->AddRef();
            return entry.second;
        }
    int count = rt.globalCount ? rt.globalCount(app) : 0;
    if (index < 0 || index >= count) return nullptr;
    const char* declared = rt.globalName ? rt.globalName(app, index) : nullptr;
    int type = rt.globalType ? rt.globalType(app, index) : 0;
    auto* g = new (std::nothrow) AutoKSGlobal(app, index, type, name ? name : declared);
    if (!g) return nullptr;
    // This reference is the caller's; the list entry added next does not count as one.
    g->AddRef();
    cache.globals.emplace_back(static_cast<std::int16_t>(index), g);
    return g;
}

void AppFreeAutomationObjects(void* app) {
    auto it = gCaches.find(app);
    if (it == gCaches.end()) return;
    // The record leaves the map before the objects are detached. They are not deleted here, since
    // clients may hold references; with app null their destructors keep away from gCaches.
    AppAutoCache cache = std::move(it->second);
    gCaches.erase(it);
    if (cache.object) cache.object->app = nullptr;
    for (auto& entry : cache.globals) entry.second->app = nullptr;
}
