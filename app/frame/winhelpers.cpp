/*
 * Wraps window-layer attributes, list controls and native style bits for the frame, with a fixed
 * answer such as null, 0 or -1 where a window turns out to be invalid. NextWindowPopup and
 * ModelessWindowCreate share one technique: they save the layer's create hook and put an intercept
 * in its place, and the intercept edits the style word of the next window made and puts the saved
 * hook back, so it acts once. If no window gets that far, the destructor or the end of
 * ModelessWindowCreate restores the hook instead. Each path keeps its saved hook in one file-level
 * variable, so it has room for one pending creation at a time.
 */
#include "frame/winhelpers.h"

#include <cstring>
#include <string>

#include "core/strings.h"
#include "frame/winreg.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

PwlWindow* FrameScreenWindow() {
    return reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord));
}

double ScreenDotsPerInch(int vertical) {
    auto dpi = static_cast<double>(pwl_attr_get(nullptr, vertical ? kPwlAttrDpiY : kPwlAttrDpiX));
    return dpi > 0 ? dpi : 96.0;
}

// The attribute's pointer is checked before it is handed out, so callers need only test for null.
PwlWindow* FrameTaskWindow() {
    auto* t = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    return pwl_win_is_valid(t) ? t : nullptr;
}

void DocWindowsEnableAll() {
    for (int i = 0; i < WinRegistryCount(); ++i)
        if (WindowRec* r = WinRegistryAt(i); r && pwl_win_is_valid(r->window)) pwl_win_enable(r->window, 1);
}

void DocWindowsEnableExcept(PwlWindow* window) {
    // An unregistered window would match no record and the loop below would disable them all,
    // leaving the user nothing to work in.
    if (!WinIsRegistered(window)) {
        DocWindowsEnableAll();
        return;
    }
    for (int i = 0; i < WinRegistryCount(); ++i)
        if (WindowRec* r = WinRegistryAt(i); r && pwl_win_is_valid(r->window))
            pwl_win_enable(r->window, r->window == window ? 1 : 0);
}

void ListBoxReplaceItem(PwlWindow* list, int32_t index, const char* text) {
    if (!pwl_win_is_valid(list) || index < 0 || index >= pwl_list_count(list)) return;
    pwl_list_suspend(list);
    // Read before the insert, which moves the old item and its selection down by one.
    bool selected = pwl_list_is_selected(list, index) != 0;
    // Inserting first puts the new text at index and the old item at index + 1. Replacing item 2
    // of 5 makes 6 items for a moment, then item 3 is deleted and 5 remain.
    pwl_list_insert(list, index, text ? text : "");
    pwl_list_delete(list, index + 1);
    if (selected) pwl_list_select(list, index, 1);
    pwl_list_resume(list);
}

void ListBoxFillFromText(PwlWindow* list, const char* text) {
    if (!pwl_win_is_valid(list) || !text) return;
    const char* p = text;
    while (true) {
        const char* end = std::strchr(p, ';');
        // The last item has no semicolon and runs to the end of the text. "A;(-;B" appends A and
        // B; an empty text appends one empty item, and so does a trailing semicolon.
        std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        std::string item(p, n < 255 ? n : 255);
        if (item.compare(0, 2, "(-") != 0) pwl_list_insert(list, -1, item.c_str());
        if (!end) break;
        // Steps past the whole item, including what was cut off beyond 255 characters.
        p = end + 1;
    }
}

int32_t ListCtlForEachSelected(PwlWindow* list, ListSelectedRoutine callback, void* data) {
    if (!pwl_win_is_valid(list) || !callback) return 1;
    int32_t answer = 1;
    pwl_list_suspend(list);
    // Counted once, so the callback must not add or remove items during the walk.
    int32_t n = pwl_list_count(list);
    for (int32_t i = 0; i < n; ++i) {
        if (!pwl_list_is_selected(list, i)) continue;
        char text[256] = {};
        pwl_list_get_text(list, i, text, sizeof text);
        answer = callback(text, i, data);
        // Leaves the loop rather than the function, so that the list is resumed on this path too.
        if (!answer) break;
    }
    pwl_list_resume(list);
    return answer;
}

int32_t ListBoxTopIndex(PwlWindow* list) {
    if (!pwl_win_is_valid(list) || !list->native) return -1;
    return static_cast<int32_t>(
        pwl_native_driver()->control_op(list->native, PWLN_CT_TOP_INDEX, 0, 0, nullptr, 0));
}

int32_t ListBoxItemHeight(PwlWindow* list, int32_t index) {
    if (!pwl_win_is_valid(list) || !list->native) return -1;
    return static_cast<int32_t>(
        pwl_native_driver()->control_op(list->native, PWLN_CT_ITEM_HEIGHT, index, 0, nullptr, 0));
}

Flag16 WinHasScrollStyle(PwlWindow* window) {
    if (!pwl_win_is_valid(window) || !window->native) return 0;
    return (pwl_native_driver()->window_style(window->native) & (PWLN_WS_HSCROLL | PWLN_WS_VSCROLL)) ? 1 : 0;
}

namespace {
// The hook ModelessIntercept replaced; the intercept puts it back, or ModelessWindowCreate does
// when the intercept never ran.
PwlAttrValue gSavedHook = 0;

// Only the window being made: a caption with its close box and a dialog's
// frame; the window manager's own menu offers moving and closing.
int32_t ModelessIntercept(void*, void*, void*, void* style, void*, void*, void*, void*, void*, void*, void*,
                          void*) {
    if (auto* s = static_cast<uint32_t*>(style)) {
        *s |= PWLN_WS_CAPTION | PWLN_WS_SYSMENU | PWLN_WS_DLGFRAME;
        *s &= ~(PWLN_WS_MINBOX | PWLN_WS_MAXBOX | PWLN_WS_SIZEBOX);
    }
    // Put back even when no style was passed; otherwise the next window made, a child control for
    // instance, would get the caption too.
    pwl_attr_set(nullptr, kPwlAttrCreateHook, gSavedHook);
    return 0;
}
// The style a NextWindowPopup adds and the hook it stands in front of.
uint32_t gNextStyleAdd = 0;
PwlAttrValue gNextStyleSavedHook = 0;
int32_t NextStyleIntercept(void*, void*, void*, void* style, void*, void*, void*, void*, void*, void*, void*,
                           void*) {
    constexpr uint32_t kNotOnPopups = PWLN_WS_CAPTION | PWLN_WS_SYSMENU | PWLN_WS_SIZEBOX | PWLN_WS_MINBOX |
                                      PWLN_WS_MAXBOX | PWLN_WS_DLGFRAME | PWLN_WS_HSCROLL | PWLN_WS_VSCROLL;
    // Clears first and adds afterwards, so the added bits win: with PWLN_WS_VSCROLL as the
    // addition, the popup has a vertical scroll bar although the mask removes it.
    if (auto* s = static_cast<uint32_t*>(style)) *s = (*s & ~kNotOnPopups) | gNextStyleAdd;
    pwl_attr_set(nullptr, kPwlAttrCreateHook, gNextStyleSavedHook);
    return 0;
}
using NextStyleHook = int32_t (*)(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                                  void*);
}  // namespace

NextWindowPopup::NextWindowPopup(uint32_t add) {
    gNextStyleAdd = add;
    gNextStyleSavedHook = pwl_attr_get(nullptr, kPwlAttrCreateHook);
    NextStyleHook hook = NextStyleIntercept;
    pwl_attr_set(nullptr, kPwlAttrCreateHook, reinterpret_cast<PwlAttrValue>(hook));
}

NextWindowPopup::~NextWindowPopup() {
    // Nothing was made: the hook that stood before comes back.
    NextStyleHook hook = NextStyleIntercept;
    // If the intercept has run, the hook is no longer ours, and whatever stands there now must be
    // left alone.
    if (pwl_attr_get(nullptr, kPwlAttrCreateHook) == reinterpret_cast<PwlAttrValue>(hook))
        pwl_attr_set(nullptr, kPwlAttrCreateHook, gNextStyleSavedHook);
}

PwlWindow* ModelessWindowCreate(const PwlRect* rect, const char* title, uint32_t flags, void* handler,
                                std::intptr_t data) {
    auto* frame = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    // Without a valid frame the window is still made, only with no owner passed.
    if (!pwl_win_is_valid(frame)) frame = nullptr;
    gSavedHook = pwl_attr_get(nullptr, kPwlAttrCreateHook);
    int32_t (*intercept)(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*) =
        ModelessIntercept;
    pwl_attr_set(nullptr, kPwlAttrCreateHook, reinterpret_cast<PwlAttrValue>(intercept));
    pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 1);
    // An outside window that owns the program's dialogs owns this one too.
    const PwlAttrValue owner = pwl_attr_get(nullptr, kPwlAttrModalOwner);
    const PwlAttrValue savedParent = pwl_attr_get(nullptr, kPwlAttrNativeParent);
    if (owner) pwl_attr_set(nullptr, kPwlAttrNativeParent, owner);
    PwlWindow* w = pwl_win_create(kPwlTypeModeless, rect, title ? title : "", 0, frame, flags, 0xffffffffu,
                                  handler, static_cast<PwlAttrValue>(data));
    // The native parent and the popup mode apply to every later creation, so both are set back as
    // soon as this window exists or has failed.
    if (owner) pwl_attr_set(nullptr, kPwlAttrNativeParent, savedParent);
    pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 0);
    if (pwl_attr_get(nullptr, kPwlAttrCreateHook) == reinterpret_cast<PwlAttrValue>(intercept))
        pwl_attr_set(nullptr, kPwlAttrCreateHook, gSavedHook);
    return w;
}
