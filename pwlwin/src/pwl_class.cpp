/*
 * Keeps a process-wide table of class names and procedures and ties native controls to them as
 * they are made. pwl_class_create_control looks up the class once and stores its procedure under
 * the native handle in class_windows. Later lookups by window read that map and not the table, so
 * unregistering a class does not disturb its windows. pwl_class_deliver drops the entry when the
 * window ends.
 */
#include "pwlwin/src/pwl_class.h"

#include <strings.h>

#include <string>
#include <vector>

#include "pwlwin/src/pwl_winstate.h"

namespace {

struct ClassEntry {
    std::string name;
    PwlClassProc proc;
};

// Registered once a process, like native classes; a handful at most.
std::vector<ClassEntry>& Classes() {
    static std::vector<ClassEntry> classes;
    return classes;
}
constexpr std::size_t kMaxClasses = 32;

// The result points into the vector, so a later registration or removal can invalidate it; use it
// at once.
ClassEntry* Find(const char* name) {
    if (!name) return nullptr;
    for (ClassEntry& e : Classes())
        if (strcasecmp(e.name.c_str(), name) == 0) return &e;
    return nullptr;
}

}  // namespace

PwlFlag pwl_class_register(const char* name, PwlClassProc proc) {
    if (!name || !*name || !proc) return 0;
    if (ClassEntry* e = Find(name)) return e->proc == proc ? 1 : 0;
    if (Classes().size() >= kMaxClasses) return 0;
    Classes().push_back({name, proc});
    return 1;
}

PwlFlag pwl_class_unregister(const char* name) {
    auto& list = Classes();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (name && strcasecmp(it->name.c_str(), name) == 0) {
            list.erase(it);
            return 1;
        }
    return 0;
}

PwlClassProc pwl_class_find(const char* name) {
    ClassEntry* e = Find(name);
    return e ? e->proc : nullptr;
}

PwlNwnd pwl_class_create_control(const PwlNativeControl* c) {
    if (!c) return nullptr;
    PwlNativeDriver* d = pwl_drv();
    PwlNwnd native = d->create_control(c);
    if (!native) return nullptr;
    PwlClassProc proc = pwl_class_find(c->cls);
    if (!proc) return native;
    // Stored before PWLM_CREATE goes out, so a lookup made while the procedure handles it already
    // finds the window.
    pwl_ws().class_windows[native] = proc;
    if (proc(native, PWLM_CREATE, 0, 0) == -1) {
        // A failed creation leaves no window behind, and nothing for the procedure to end.
        pwl_ws().class_windows.erase(native);
        d->destroy_window(native);
        return nullptr;
    }
    return native;
}

PwlClassProc pwl_class_window_proc(PwlNwnd native) {
    if (!native) return nullptr;
    auto& map = pwl_ws().class_windows;
    if (map.empty()) return nullptr;
    auto it = map.find(native);
    return it == map.end() ? nullptr : it->second;
}

intptr_t pwl_class_deliver(PwlNwnd native, PwlClassProc proc, uint32_t msg, uintptr_t wp, intptr_t lp) {
    if (msg != PWLM_NCDESTROY) return proc(native, msg, wp, lp);
    proc(native, kPwlClassMsgDestroy, 0, 0);
    intptr_t r = proc(native, msg, wp, lp);
    // Erased last, so the procedure can still be found by handle during both calls above.
    pwl_ws().class_windows.erase(native);
    return r;
}
