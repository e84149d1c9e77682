/*
 * Asks Qt's X11 connection for the size of a window by its id, and for the process id stored on
 * that window or on one of its ancestors. Both calls put in an error handler that just sets a flag
 * while they ask, because Xlib's default handler ends the process on an error such as a window
 * that has just gone. They share that flag and restore the previous handler before they return.
 */
#include "platform/native/native_x11_qt.h"

// Qt first: Xlib's macros (Bool, Status) must not reach its headers.
// clang-format off
#include <QGuiApplication>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace {

Display* X11Display() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

int gNativeX11Failed = 0;
int NativeX11Error(Display*, XErrorEvent*) {
    gNativeX11Failed = 1;
    return 0;
}

}  // namespace

bool NativeX11Size(std::uintptr_t id, int* width, int* height) {
    Display* d = X11Display();
    if (!d || !id) return false;
    // Errors of earlier requests arrive here, while the old handler is still set, so they do not
    // count as ours.
    XSync(d, False);
    gNativeX11Failed = 0;
    auto old = XSetErrorHandler(NativeX11Error);
    XWindowAttributes a{};
    const bool ok = XGetWindowAttributes(d, static_cast<Window>(id), &a) != 0;
    XSync(d, False);
    XSetErrorHandler(old);
    if (!ok || gNativeX11Failed) return false;
    if (width) *width = a.width;
    if (height) *height = a.height;
    return true;
}

long NativeX11OwnerPid(std::uintptr_t id) {
    Display* d = X11Display();
    if (!d || !id) return 0;
    XSync(d, False);
    gNativeX11Failed = 0;
    auto old = XSetErrorHandler(NativeX11Error);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    long pid = 0;
    Window w = static_cast<Window>(id);
    for (int depth = 0; depth < 64 && w && !gNativeX11Failed && pid == 0; ++depth) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
                Success &&
            data) {
            // Xlib hands over format 32 items as longs, 64 bits wide on LP64 systems, hence the
            // cast.
            if (type == XA_CARDINAL && format == 32 && n == 1)
                pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        if (pid) break;
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &root, &parent, &kids, &count)) break;
        if (kids) XFree(kids);
        // The root belongs to no program, so the walk ends below it.
        w = parent == root ? 0 : parent;
    }
    XSync(d, False);
    XSetErrorHandler(old);
    return gNativeX11Failed ? 0 : pid;
}
