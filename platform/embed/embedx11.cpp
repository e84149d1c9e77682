/*
 * Reaches the X server through Qt's own display connection and wraps the window calls so that a
 * vanished window gives a failed result instead of ending the program. Most functions pass a
 * lambda to Guarded, which swaps in an error handler, runs the lambda and reports whether it and
 * its requests succeeded. Results leave the lambdas through captured variables that start at zero
 * or empty. Without an X11 display the calls do nothing and return false, 0 or an empty list.
 */
#include "platform/embed/embedx11.h"

// Qt first: Xlib's macros (Bool, Status) must not reach its headers.
// clang-format off
#include <QGuiApplication>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>
// clang-format on

namespace {

Display* Dpy() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Shared by the handler and Guarded, because an Xlib error handler gets no caller data. Guarded
// calls must not nest: the inner one would clear an error noted for the outer.
int gX11Error = 0;
int NoteError(Display*, XErrorEvent*) {
    gX11Error = 1;
    return 0;
}

// Runs X calls on a window that may be gone meanwhile: errors are noted, not fatal.
template <class F>
bool Guarded(F f) {
    Display* d = Dpy();
    if (!d) return false;
    // Errors arrive asynchronously. This sync delivers those of earlier requests to the previous
    // handler; the one after f brings f's own errors in before that handler returns.
    XSync(d, False);
    gX11Error = 0;
    auto old = XSetErrorHandler(NoteError);
    bool ok = f(d);
    XSync(d, False);
    XSetErrorHandler(old);
    return ok && !gX11Error;
}

}  // namespace

bool EmbedX11Present() {
    return Dpy() != nullptr;
}

std::uint32_t EmbedX11Parent(std::uint32_t window) {
    std::uint32_t parent = 0;
    Guarded([&](Display* d) {
        Window root = 0, p = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, window, &root, &p, &kids, &n)) return false;
        if (kids) XFree(kids);
        // 0 stands for a child of the root as well as for a failed query.
        parent = p == root ? 0 : static_cast<std::uint32_t>(p);
        return true;
    });
    return parent;
}

std::vector<std::uint32_t> EmbedX11Children(std::uint32_t window) {
    std::vector<std::uint32_t> out;
    Guarded([&](Display* d) {
        Window root = 0, p = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, window, &root, &p, &kids, &n)) return false;
        for (unsigned i = 0; i < n; ++i) out.push_back(static_cast<std::uint32_t>(kids[i]));
        if (kids) XFree(kids);
        return true;
    });
    return out;
}

bool EmbedX11Move(std::uint32_t window, int x, int y, int width, int height) {
    // X refuses a zero size, and a negative one would turn huge in the unsigned casts.
    if (width <= 0 || height <= 0) return false;
    return Guarded([&](Display* d) {
        XMoveResizeWindow(d, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        return true;
    });
}

bool EmbedX11Geometry(std::uint32_t window, int* x, int* y, int* width, int* height) {
    return Guarded([&](Display* d) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, window, &a)) return false;
        if (x) *x = a.x;
        if (y) *y = a.y;
        if (width) *width = a.width;
        if (height) *height = a.height;
        return true;
    });
}

bool EmbedX11Exists(std::uint32_t window) {
    return window && EmbedX11Geometry(window, nullptr, nullptr, nullptr, nullptr);
}

std::uint32_t EmbedX11TopLevel(std::uint32_t window) {
    std::uint32_t found = 0;
    Guarded([&](Display* d) {
        const Atom state = XInternAtom(d, "WM_STATE", False);
        Window w = window;
        while (w) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // Asks for zero bytes, since only the type matters: it stays None when the window
            // lacks the property.
            if (XGetWindowProperty(d, w, state, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                                   &data) == Success &&
                data)
                XFree(data);
            if (type != None) {
                found = static_cast<std::uint32_t>(w);
                return true;
            }
            Window root = 0, parent = 0, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return false;
            if (kids) XFree(kids);
            if (parent == root || !parent) {
                found = static_cast<std::uint32_t>(w);
                return true;
            }
            w = parent;
        }
        return false;
    });
    return found;
}

void EmbedX11MarkProcess(std::uint32_t window) {
    Guarded([&](Display* d) {
        Atom pid = XInternAtom(d, "_NET_WM_PID", False);
        // Xlib takes format 32 data as an array of longs, even where a long has 64 bits.
        unsigned long value = static_cast<unsigned long>(getpid());
        XChangeProperty(d, window, pid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
        return true;
    });
}

void EmbedX11Flush() {
    if (Display* d = Dpy()) XFlush(d);
}

bool EmbedX11GrabControlKeys(std::uint32_t window, const std::vector<unsigned long>& keysyms) {
    return Guarded([&](Display* d) {
        // A grab matches its modifiers exactly, so each key is grabbed once per lock combination:
        // two keysyms make eight grabs. One refused grab makes the result false, but the others
        // stay.
        const unsigned extras[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
        for (unsigned long sym : keysyms) {
            const KeyCode code = XKeysymToKeycode(d, static_cast<KeySym>(sym));
            if (!code) continue;
            for (unsigned extra : extras)
                XGrabKey(d, code, ControlMask | extra, window, True, GrabModeAsync, GrabModeAsync);
        }
        return true;
    });
}

unsigned long EmbedX11KeysymOf(unsigned keycode) {
    Display* d = Dpy();
    if (!d) return 0;
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(keycode), 1, &per);
    if (!syms) return 0;
    // Index 0 is the key's unshifted symbol.
    const unsigned long sym = per > 0 ? static_cast<unsigned long>(syms[0]) : 0;
    XFree(syms);
    return sym;
}
