// Window-layer services for the layout window.
#include "docwins/layoutsys.h"

#include <algorithm>

#include "core/strings.h"
#include "docwins/layout.h"
#include "draw/text.h"
#include "frame/dispatch.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/placement.h"
#include "frame/statusbar.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "mapwin/mapsys.h"
#include "mapwin/ruler.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Thin adapters between the layout window and the window registry, toolkit, fonts and frame, so
// that layout code passes plain ints and its own rectangles. LayoutFromWindow is the common gate:
// it turns a window into its record only if the window is registered with the layout kind, and the
// lookups and lists here filter through it. Records are borrowed from the registry, not copied.
// Rectangles change form on the way to the toolkit, from x-first ints to 16-bit values with top
// before left.
PwlRect LayoutSysRect(const IntRect& r) {
    // Limits before narrowing, as a plain cast would wrap: 40000 would become -25536, but here
    // becomes 32000.
    auto c = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32000, 32000)); };
    return PwlRect{c(r.y1), c(r.x1), c(r.y2), c(r.x2)};
}

}  // namespace

void LayoutSysRelease(PwlWindow* window) {
    // The record is looked up in the registry, so this must run while the window is still
    // registered; after that LayoutClose is handed null.
    LayoutClose(window, LayoutFromWindow(window));
}

LayoutRec* LayoutFromWindow(PwlWindow* window) {
    if (!window || !WinIsRegistered(window)) return nullptr;
    std::int32_t kind = 0;
    void* data = nullptr;
    GetWindowKind(window, &kind, &data);
    // The data pointer is untyped and other kinds keep other records there, so the kind must match
    // before the cast.
    return kind == kWinKindLayout ? static_cast<LayoutRec*>(data) : nullptr;
}

PwlWindow* LayoutLastWindow() {
    PwlWindow* w = WinLastOfKind(kWinKindLayout);
    return LayoutFromWindow(w) ? w : nullptr;
}

void LayoutSysClientSize(PwlWindow* window, int* width, int* height) {
    *width = *height = 0;
    if (!window || !pwl_win_is_valid(window)) return;
    PwlRect r{};
    WinGetClientRect(window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

PwlWindow* LayoutSysFront() {
    return GetFrontWindow();
}

void LayoutSysStatus(int pane, const char* text) {
    StatusBarSetPaneText(pane, text);
}

void LayoutSysInvalidate(PwlWindow* window, const IntRect* rect) {
    if (!window || !pwl_win_is_valid(window)) return;
    if (!rect) {
        pwl_win_invalidate_rect(window, nullptr);
        return;
    }
    // An empty or inverted rectangle repaints nothing, unlike a null one, which repaints
    // everything.
    if (rect->x2 <= rect->x1 || rect->y2 <= rect->y1) return;
    PwlRect r = LayoutSysRect(*rect);
    pwl_win_invalidate_rect(window, &r);
}

void LayoutSysFrameArea(int* width, int* height) {
    PwlRect area{};
    FrameGetClientArea(&area);
    *width = area.right - area.left;
    *height = area.bottom - area.top;
    if (*width <= 0) *width = 800;
    if (*height <= 0) *height = 600;
}

PwlWindow* LayoutSysCreate(const std::int16_t rect[4], LayoutRec* layout, int defaultPlace) {
    PwlRect r{rect[0], rect[1], rect[2], rect[3]};
    if (defaultPlace) WinDefaultDocumentPlacement(&r);
    // With both scroll bars along the page's right and bottom edges.
    return WinCreate(WinScrollingDocument(&r, "", kWinKindLayout, layout));
}

void LayoutSysSetScrollBar(PwlWindow* window, int bar, int range, int position) {
    WinSetScrollRange(window, bar, 0, range);
    WinSetScrollPos(window, bar, position);
}

void LayoutSysDestroy(PwlWindow* window) {
    if (window && pwl_win_is_valid(window)) pwl_win_destroy(window);
}

void LayoutSysShow(PwlWindow* window) {
    if (window && pwl_win_is_valid(window)) pwl_win_show(window, 1);
}

void LayoutSysMenusFront() {
    MenuFrontWindowChanged(kLayoutMenu);
}

void LayoutSysRulerMetrics(PwlWindow* window, LayoutRec* layout) {
    FontStyle f{};
    StrCopyBounded(f.faceName, FontDefaultFace(), sizeof f.faceName);
    f.pointSize = 8;
    // The font must be selected before measuring, since both the metrics and the text width below
    // are taken from the window's current font.
    FontSelect(window, &f);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(window, &leading, &ascent, &descent);
    // Without usable metrics a 14 pixel line is assumed; with no leading, the band height is then
    // 0 + 11 + 3 + 8 = 22.
    if (ascent + descent <= 0) ascent = 11, descent = 3;
    auto even = [](std::int32_t v) { return v - (v % 2); };
    layout->bandHeight = even(leading + ascent + descent + 8);
    // Wide enough for three digits plus padding, but never narrower than the band is high: height
    // 22 and digits 21 wide give 29, made even as 28.
    layout->bandWidth = even(std::max<std::int32_t>(layout->bandHeight, DrawTextWidth(window, "000", 3) + 8));
    layout->labelBaseline = leading + ascent;
}

void LayoutSysShowTable(PwlWindow* window, TableRec* table) {
    WinTableListAdd(1, window, table);
}

void LayoutSysSetTitle(PwlWindow* window) {
    WinSetKindTitle(window, kWinKindLayout, "");
}

void LayoutSysWindowClosing(PwlWindow* window) {
    RulerWindowNotify(window, 0);
}

void LayoutSysSetRecord(PwlWindow* window, LayoutRec* layout) {
    WindowRec* r = WinGetRecord(window);
    if (!r) return;
    // The registry record holds the bare pointer, so pass null here before freeing a layout whose
    // window stays registered.
    r->kindData = layout;
    WinSetToolState(window, layout ? &layout->tools : nullptr);
}

std::vector<PwlWindow*> LayoutSysWindows() {
    std::vector<PwlWindow*> out;
    for (PwlWindow* w : MapSysWindowsOfKind(kWinKindLayout))
        if (LayoutFromWindow(w)) out.push_back(w);
    return out;
}

Flag16 LayoutSysAnyOther(PwlWindow* window) {
    // With a null window, any open layout window counts as another.
    for (PwlWindow* w : LayoutSysWindows())
        if (w != window) return 1;
    return 0;
}

PwlWindow* LayoutSysFromId(std::int32_t id) {
    return id ? MapSysFromId(id) : nullptr;
}

std::int32_t LayoutSysIdOf(PwlWindow* window) {
    return window ? MapSysIdOf(window) : 0;
}

int LayoutSysKindOf(PwlWindow* window) {
    if (!window || !WinIsRegistered(window)) return 0;
    std::int32_t kind = 0;
    GetWindowKind(window, &kind, nullptr);
    return kind;
}

void LayoutSysTitle(PwlWindow* window, char* out, int size) {
    if (size > 0) out[0] = 0;
    if (WindowRec* r = window ? WinGetRecord(window) : nullptr) StrCopyBounded(out, r->title, size);
}

std::vector<PwlWindow*> LayoutSysDocumentWindows() {
    std::vector<PwlWindow*> out;
    WinCursor cursor{};
    // The first call, with 1, starts the walk; later calls, with 0, continue from the same cursor
    // until null.
    for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor))
        out.push_back(w);
    return out;
}

void LayoutSysClientExtent(PwlWindow* window, DRect* inches) {
    double origin[2] = {0, 0}, w = 0, h = 0;
    WinGetClientExtent(window, origin, &w, &h);
    *inches = DRect{origin[0], origin[1], origin[0] + w, origin[1] + h};
}

Flag16 LayoutSysIsValid(PwlWindow* window) {
    return window && pwl_win_is_valid(window) && WinIsRegistered(window) ? 1 : 0;
}
