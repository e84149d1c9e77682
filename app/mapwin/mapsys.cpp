// Window-layer services for the map window.
#include "mapwin/mapsys.h"

#include "draw/scratchdc.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

// Answers the map window's questions about windows and passes its requests on to the window layer
// and the registry of window records. Most calls check the window first, through MapSysIsValid or
// a registry lookup, and then do nothing or give back a null or zero result; a null event gives
// kind -1, because 0 is a real kind. Drawing and pixel reading go through the device context the
// layer hands out for the window, with colours as 0x00RRGGBB. No state is kept here between calls.
int MapSysEventKind(const PwlEvent* event) {
    return event ? event->kind : -1;
}

Flag16 MapSysIsValid(PwlWindow* window) {
    return window && pwl_win_is_valid(window) ? 1 : 0;
}

// The way back from MapSysIdOf. Id 0 stands for no window, and a window the layer knows but the
// registry does not also gives null, so the result can be used for registry lookups.
PwlWindow* MapSysFromId(std::int32_t id) {
    if (id == 0) return nullptr;
    PwlWindow* w = pwl_win_from_word(id);
    return WinIsRegistered(w) ? w : nullptr;
}

// The serial is read only after the validity check; a null or dead window gives 0, which
// MapSysFromId turns into null again.
std::int32_t MapSysIdOf(PwlWindow* window) {
    return MapSysIsValid(window) ? window->serial : 0;
}

void MapSysClientSize(PwlWindow* window, int* width, int* height) {
    // Zeroed first, so an invalid window measures 0 by 0. Both outputs are written in either case
    // and must not be null.
    PwlRect r{};
    // What the window's own scroll bars leave, when they show.
    if (MapSysIsValid(window)) WinGetClientRect(window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

PwlWindow* MapSysCreateWindow(const std::int16_t* rect, void* record, int scrollBars) {
    // The four numbers are taken in the order of PwlRect's own fields: top, left, bottom, right.
    PwlRect r{rect[0], rect[1], rect[2], rect[3]};
    // Without the preference the bars are there but hidden, so that Set
    // Window ScrollBars On (and Map Options) can show them later.
    const int bars = scrollBars ? 1 : -1;
    return WinCreate({.rect = &r,
                      .title = "",
                      .layerType = kPwlTypeDocument,
                      .resizable = 1,
                      .vBar = bars,
                      .hBar = bars,
                      .closeBox = 1,
                      .kind = kWinKindMap,
                      .kindData = record});
}

void MapSysDestroy(PwlWindow* window) {
    if (MapSysIsValid(window)) pwl_win_destroy(window);
}
void MapSysShow(PwlWindow* window) {
    if (MapSysIsValid(window)) pwl_win_show(window, 1);
}
void MapSysInvalidate(PwlWindow* window) {
    if (MapSysIsValid(window)) pwl_win_invalidate_rect(window, nullptr);
}

void MapSysProcessPending() {
    pwl_app_process_pending();
}
// After a null record the window can no longer be found by its old record through
// MapSysWindowOfRecord, so call this before the record is freed.
void MapSysSetKindData(PwlWindow* window, void* record) {
    WindowRec* r = WinGetRecord(window);
    if (!r) return;
    r->kindData = record;
    // The interaction settings lived in the record that goes.
    if (!record) WinSetToolState(window, nullptr);
}
void* MapSysKindData(PwlWindow* window, int* kind) {
    *kind = 0;
    // The kind is already 0 here, so an unregistered window reports no kind along with its null
    // data.
    if (!window || !WinIsRegistered(window)) return nullptr;
    int32_t k = 0;
    void* data = nullptr;
    GetWindowKind(window, &k, &data);
    *kind = k;
    return data;
}
PwlWindow* MapSysWindowOfRecord(const void* record) {
    // A null record ends the loop at once; otherwise it would match the first window that has no
    // kind data.
    for (int i = 0; record && i < WinRegistryCount(); ++i) {
        WindowRec* r = WinRegistryAt(i);
        if (r && r->kindData == record) return r->window;
    }
    return nullptr;
}
PwlWindow* MapSysLastOfKind(int kind) {
    return WinLastOfKind(kind);
}
std::vector<PwlWindow*> MapSysWindowsOfKind(int kind) {
    std::vector<PwlWindow*> out;
    WinCursor cursor;
    // The first call, with 1, starts the walk and the calls with 0 go on from the cursor. The list
    // is a snapshot: a window destroyed later stays in it as a dangling pointer.
    for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor)) {
        WindowRec* r = WinGetRecord(w);
        if (r && r->kind == kind) out.push_back(w);
    }
    return out;
}
Flag16 MapSysHasOwnTitle(PwlWindow* window) {
    WindowRec* r = WinGetRecord(window);
    return r && r->explicitTitle ? 1 : 0;
}
void MapSysSetTitle(PwlWindow* window, const char* title) {
    if (WinGetRecord(window)) WinSetBaseTitle(window, title);
}
void MapSysSetMapTitle(PwlWindow* window, const char* layers) {
    // The layer names with the kind's word: "Roads,Cities Map".
    if (WinGetRecord(window)) WinSetKindTitle(window, kWinKindMap, layers);
}
// The flag is set for an empty list too, which keeps "shows no tables" apart from "was not told
// yet". The record holds pointers to the tables, so the list has to be registered again when
// tables go.
void MapSysSetShownTables(PwlWindow* window, const std::vector<TableRec*>& tables) {
    if (WindowRec* r = WinGetRecord(window)) {
        r->shownTables = tables;
        r->hasShownTables = true;
    }
}

void MapSysFill(PwlWindow* window, int l, int t, int r, int b, std::uint32_t rgb) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), window);
    if (!dc) return;
    // The brush is made for this one fill and deleted below; without that each call would leave a
    // drawing object behind.
    PwlNobj brush = d->create_brush(PWLN_BS_SOLID, 0, pwl_color_native(rgb), nullptr);
    d->fill_rect(dc, l, t, r, b, brush);
    GdiDeleteObject(brush);
}

void MapSysText(PwlWindow* window, int h, int v, const char* text, std::uint32_t rgb) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), window);
    if (!dc || !text) return;
    d->set_bk_mode(dc, 0);
    d->set_text_color(dc, pwl_color_native(rgb));
    // The driver takes a character count, so the terminating zero is looked for here. The colour
    // and background mode stay set on the device context afterwards.
    int n = 0;
    while (text[n]) ++n;
    d->text_out(dc, h, v, text, n);
}

Flag16 MapSysScreenPixels(PwlWindow* window, int* width, int* height, std::vector<std::uint32_t>* pixels) {
    if (!MapSysIsValid(window)) return 0;
    // While the override attribute is set, the context leads to the picture being drawn. It is put
    // aside just for the lookup and restored before the null check, so that the early return
    // cannot lose it.
    PwlAttrValue saved = pwl_attr_get(window, kPwlAttrDcOverride);
    if (saved) pwl_attr_set(window, kPwlAttrDcOverride, 0);
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), window);
    if (saved) pwl_attr_set(window, kPwlAttrDcOverride, saved);
    if (!dc) return 0;
    MapSysClientSize(window, width, height);
    // A window without a client area gives an empty vector and still returns 1.
    pixels->assign(static_cast<std::size_t>(*width) * *height, 0);
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    for (int v = 0; v < *height; ++v)
        for (int h = 0; h < *width; ++h) {
            std::int64_t n = d->get_pixel(dc, h, v);
            // A negative reading counts as black. The native colour has red in the low byte, so
            // the outer bytes change places: 0x332211 becomes 0x112233.
            std::uint32_t c = n < 0 ? 0 : static_cast<std::uint32_t>(n);
            (*pixels)[static_cast<std::size_t>(v) * *width + h] =
                ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
    return 1;
}
