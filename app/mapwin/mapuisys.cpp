// Window-layer and registry services for the map window's interactive code.
#include "mapwin/mapuisys.h"

#include <cstring>

#include "draw/scratchdc.h"
#include "frame/statusbar.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

// Lets the map window's interactive code read and build window events, and create, measure,
// invalidate and draw into windows, with plain integers. Callers know the event record only as a
// declared name and keep it in a buffer of kMapUiEventBytes, so the build stops here if the record
// outgrows that. The event builders start with MapUiMakeEvent, which clears the record; modifiers
// and buttons therefore have to be set after the builder has run. The drawing and text measuring
// calls take their device context from WindowDc and draw nothing, or return a fallback value, when
// it is null.
static_assert(sizeof(PwlEvent) <= kMapUiEventBytes, "the event record fits the caller's buffer");

// An unregistered window gives 0, the same answer as a null one, so callers can compare kinds
// without a check of their own.
int MapUiWindowKind(PwlWindow* window) {
    if (!window || !WinIsRegistered(window)) return 0;
    int32_t kind = 0;
    void* data = nullptr;
    GetWindowKind(window, &kind, &data);
    return kind;
}

PwlWindow* MapUiFrontWindow() {
    return GetFrontWindow();
}

void MapUiStatusPane(int pane, const char* text) {
    StatusBarSetPaneText(pane, text);
}

Flag16 MapUiIsValid(PwlWindow* window) {
    return window && pwl_win_is_valid(window) ? 1 : 0;
}

int MapUiEventKind(const PwlEvent* event) {
    return event ? event->kind : -1;
}

// The event's kind is not tested, here or in the other field readers; the caller has to know that
// it holds an event of the matching kind.
int MapUiEventFocusGained(const PwlEvent* event) {
    return event && event->focus.active ? 1 : 0;
}

// A null event gives 0, 0, which is also a real position, so the outputs alone do not tell the two
// apart.
void MapUiEventMouse(const PwlEvent* event, int* h, int* v) {
    *h = event ? event->mouse.h : 0;
    *v = event ? event->mouse.v : 0;
}

void MapUiEventButtons(const PwlEvent* event, int* shift, int* control, int* button) {
    *shift = event && event->mouse.shift ? 1 : 0;
    *control = event && event->mouse.control ? 1 : 0;
    *button = event ? event->mouse.button : 0;
}

// Unlike MapUiSetKeyMods this needs a non-null event. Any non-zero flag is stored as 1, while the
// button number is stored as given.
void MapUiSetEventButtons(PwlEvent* event, int shift, int control, int button) {
    event->mouse.shift = static_cast<int16_t>(shift ? 1 : 0);
    event->mouse.control = static_cast<int16_t>(control ? 1 : 0);
    event->mouse.button = static_cast<int16_t>(button);
}

int MapUiEventKey(const PwlEvent* event) {
    return event ? event->key.key : 0;
}

int MapUiCursorId(PwlWindow* window) {
    return window ? pwl_cursor_get(window) : 0;
}

// Letting go needs no window. Turning the capture on with a null window does nothing at all; it
// does not release a capture that is held.
void MapUiCaptureMouse(PwlWindow* window, int on) {
    if (on && window)
        pwl_mouse_capture(window);
    else if (!on)
        pwl_mouse_release();
}

void MapUiEventKeyMods(const PwlEvent* event, int* shift, int* control) {
    *shift = event && event->key.shift ? 1 : 0;
    *control = event && event->key.control ? 1 : 0;
}

void MapUiEventScroll(const PwlEvent* event, int* code, int* position) {
    *code = event ? event->scroll.code : 0;
    *position = event ? event->scroll.position : 0;
}

void MapUiMakeScrollEvent(PwlEvent* event, int kind, int code, int position) {
    MapUiMakeEvent(event, kind);
    event->scroll.code = code;
    // The position is cut to 16 bits: 40000 would arrive as -25536, so callers have to keep it
    // within the int16 range.
    event->scroll.position = static_cast<int16_t>(position);
}

void MapUiMakeEvent(PwlEvent* event, int kind) {
    // Clears all the fields, so nothing left in the caller's stack buffer can pass for a modifier
    // or a position.
    std::memset(event, 0, sizeof *event);
    event->kind = kind;
}

// Until MapUiSetEventButtons is called, the cleared record means the left button without Shift or
// Ctrl.
void MapUiMakeMouseEvent(PwlEvent* event, int kind, int h, int v) {
    MapUiMakeEvent(event, kind);
    event->mouse.h = static_cast<int16_t>(h);
    event->mouse.v = static_cast<int16_t>(v);
}

void MapUiMakeKeyEvent(PwlEvent* event, int key) {
    MapUiMakeEvent(event, kPwlEvChar);
    event->key.key = static_cast<int16_t>(key);
}

void MapUiSetKeyMods(PwlEvent* event, int shift, int control) {
    if (!event) return;
    event->key.shift = static_cast<int16_t>(shift ? 1 : 0);
    event->key.control = static_cast<int16_t>(control ? 1 : 0);
}

void MapUiMakeFocusEvent(PwlEvent* event, int gained) {
    MapUiMakeEvent(event, kPwlEvFocus);
    event->focus.active = static_cast<int16_t>(gained ? 1 : 0);
}

void MapUiClientSize(PwlWindow* window, int* width, int* height) {
    PwlRect r{};
    // What the window's own scroll bars leave, when they show.
    if (MapUiIsValid(window)) WinGetClientRect(window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

void MapUiInvalidate(PwlWindow* window) {
    if (!MapUiIsValid(window)) return;
    WinInvalidateRect(window, nullptr);
}

void MapUiInvalidateRect(PwlWindow* window, int l, int t, int r, int b, int raw) {
    if (!MapUiIsValid(window)) return;
    // The arguments come as left, top, right, bottom but PwlRect wants top, left, bottom, right:
    // (10, 20, 110, 70) becomes {20, 10, 70, 110}. Swapping them would still compile.
    PwlRect rect{static_cast<int16_t>(t), static_cast<int16_t>(l), static_cast<int16_t>(b),
                 static_cast<int16_t>(r)};
    if (raw)
        WinInvalidateRectRaw(window, &rect);
    else
        WinInvalidateRect(window, &rect);
}

// No scroll bars are asked for, unlike in MapSysCreateWindow, and a null title becomes an empty
// one.
PwlWindow* MapUiCreateWindow(int kind, int top, int left, int bottom, int right, const char* title,
                             void* record) {
    PwlRect r{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
              static_cast<int16_t>(right)};
    return WinCreate({.rect = &r,
                      .title = title ? title : "",
                      .layerType = kPwlTypeDocument,
                      .resizable = 1,
                      .closeBox = 1,
                      .kind = kind,
                      .kindData = record});
}

void MapUiShow(PwlWindow* window, int show) {
    if (MapUiIsValid(window)) pwl_win_show(window, show ? 1 : 0);
}

namespace {
// The validity check comes before the layer is asked for a context, so the callers below need only
// test the result for null.
PwlNdc WindowDc(PwlWindow* window) {
    return MapUiIsValid(window) ? pwl_gdi_get_window_dc(pwl_app_get_instance(), window) : nullptr;
}
}  // namespace

void MapUiSetClip(PwlWindow* window, const std::int16_t* r) {
    if (!pwl_win_is_valid(window)) return;
    if (!r) {
        pwl_win_set_clip(window, nullptr);
        return;
    }
    // Same order as in PwlRect, so the array is copied straight across, not rearranged as in
    // MapUiInvalidateRect.
    PwlRect clip{r[0], r[1], r[2], r[3]};
    pwl_win_set_clip(window, &clip);
}

void MapUiFillRect(PwlWindow* window, int l, int t, int r, int b, std::uint32_t rgb) {
    PwlNdc dc = WindowDc(window);
    if (!dc) return;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNobj brush = d->create_brush(PWLN_BS_SOLID, 0, pwl_color_native(rgb), nullptr);
    d->fill_rect(dc, l, t, r, b, brush);
    // Each call owns its brush and must delete it after the fill.
    GdiDeleteObject(brush);
}

void MapUiInvertRect(PwlWindow* window, int l, int t, int r, int b) {
    PwlNdc dc = WindowDc(window);
    if (dc) pwl_gdi_drv()->invert_rect(dc, l, t, r, b);
}

void MapUiText(PwlWindow* window, int h, int v, const char* text, std::uint32_t rgb) {
    PwlNdc dc = WindowDc(window);
    if (!dc || !text) return;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    d->set_bk_mode(dc, 0);
    d->set_text_color(dc, pwl_color_native(rgb));
    d->text_out(dc, h, v, text, static_cast<int>(std::strlen(text)));
}

// Measured with whatever font the context has at that moment, so the width holds only for text
// drawn with the same font. The height is thrown away.
int MapUiTextWidth(PwlWindow* window, const char* text) {
    PwlNdc dc = WindowDc(window);
    if (!dc || !text) return 0;
    int w = 0, h = 0;
    pwl_gdi_drv()->text_extent(dc, text, static_cast<int>(std::strlen(text)), &w, &h);
    return w;
}

int MapUiLineHeight(PwlWindow* window) {
    PwlNdc dc = WindowDc(window);
    if (!dc) return 16;
    PwlNativeTextMetrics m{};
    pwl_gdi_drv()->text_metrics(dc, &m);
    // Ascent 14, descent 4 and external leading 1 give 19. A missing context or an empty result
    // falls back to 16, so code that steps or divides by the height always gets a positive number.
    int h = m.ascent + m.descent + m.external_leading;
    return h > 0 ? h : 16;
}

void MapUiDestroyWindow(PwlWindow* window) {
    if (!MapUiIsValid(window)) return;
    // Taken out of the registry while the pointer is still good, so that registry lookups no
    // longer find the window when it is destroyed.
    WinUnregister(window);
    pwl_win_destroy(window);
}

Flag16 MapUiKindExists(int kind, PwlWindow* except) {
    for (int i = 0; i < WinRegistryCount(); ++i) {
        WindowRec* r = WinRegistryAt(i);
        // With a null `except`, any registered window of the kind with a window pointer counts.
        if (r && r->kind == kind && r->window != except) return 1;
    }
    return 0;
}
