// The window registry.
#include "frame/winreg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/offscreen.h"
#include "frame/placement.h"
#include "frame/statusbar.h"
#include "frame/winprint.h"
#include "frame/winwrap.h"
#include "kestrel/runstate.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "pwlwin/src/pwl_winstate.h"
#include "res/msgids.h"

namespace {

// Set by WinCreate once the layer has returned the window, so while WinCreateCallback runs it
// still holds its earlier value. It keeps pointing at the newest window until
// WinClearBeingCreated, WinUnregister of that window or WinRegistryReset empties it, and a failed
// creation leaves null.
PwlWindow* gBeingCreated = nullptr;
// Carries the failure out of WinCreateCallback, whose answer does not reach WinCreate. WinCreate
// reads it after pwl_win_create and sets it back, so the next creation starts without it.
bool gBarsFailed = false;  // a scroll bar of the window being created could not be made

// Every entry of the registry's core is a record the frame made.
WindowRec* RecordAt(int index) {
    return static_cast<WindowRec*>(WinEntryAt(index));
}

// Callers take null to mean that the window has no record.
WindowRec* FindWindowRec(PwlWindow* window) {
    return static_cast<WindowRec*>(WinEntryOf(window));
}

// Renumbering walks all records, so a record whose window is already gone is passed over here.
void SetLayerTitle(PwlWindow* window, const char* text) {
    if (pwl_win_is_valid(window)) pwl_win_set_title(window, text);
}

// The first "%s" of a resource format replaced by the text (no other directive is read).
void FormatWithText(char* out, int size, const char* format, const char* text) {
    // The text is put in by string replacement, not by printf, so a percent sign in a window title
    // is copied as it stands. A null format gives the text alone.
    std::string f = format ? format : "%s";
    std::size_t at = f.find("%s");
    if (at != std::string::npos) f.replace(at, 2, text ? text : "");
    StrCopyBounded(out, f.c_str(), static_cast<std::size_t>(size));
}

// Undoes this window's share in the dependantCount of the windows it depends on, then empties its
// lists. It has to run while the lists are still there, so before the record is overwritten or
// deleted. Windows without a record are passed over, and a count does not go below 0.
void DropListsOf(WindowRec* r) {
    for (const WinDependency& d : r->dependencies)
        if (WindowRec* dep = FindWindowRec(d.window))
            if (dep->dependantCount > 0) --dep->dependantCount;
    r->dependencies.clear();
    r->shownTables.clear();
    r->hasShownTables = false;
}

// The handler of a window while the layer creates it.
int32_t WinCreateCallback(PwlWindow* window, PwlEvent* event) {
    auto* r = reinterpret_cast<WindowRec*>(pwl_win_get_data(window));
    if (event->kind == kPwlEvCreate && r) {
        // These layer-wide settings were meant for this one window. They are put back first,
        // before the scroll bars and anything the create event sets off can make further windows
        // under them.
        pwl_attr_set(nullptr, kPwlAttrNextIconId, 0);
        pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 0);
        pwl_attr_set(nullptr, kPwlAttrMdiAsChildren, 0);
        SetLayerAttr10052(0);
        // The record must know its window before it is entered, because the title and notify steps
        // below find it by that window.
        r->window = window;
        r->id = window->serial;
        // The window's own scroll bars start out of sight; the layout places them.
        const PwlRect away{-100, -100, -50, -50};
        if (r->flags & kWinRecHBar)
            r->hScroll = pwl_ctl_create(kPwlCtlHScroll, &away, nullptr, window, 0, 0, 1);
        if (r->flags & kWinRecVBar)
            r->vScroll = pwl_ctl_create(kPwlCtlVScroll, &away, nullptr, window, 0, 0, 2);
        // This leaves before WinEntryAdd and before the handler is changed, so the registry does
        // not hold the record and the destroy event still comes to this callback.
        if (((r->flags & kWinRecHBar) && !r->hScroll) || ((r->flags & kWinRecVBar) && !r->vScroll)) {
            // WinCreate destroys the window; the destroy event frees the record.
            r->hScroll = r->vScroll = nullptr;
            gBarsFailed = true;
            return 0;
        }
        WinEntryAdd(r);
        // With an empty old title, just the windows sharing the new title are numbered. If one
        // "Roads" is open and a second is made, they become "Roads:1" and "Roads:2" in registry
        // order.
        WinMakeUniqueTitle(window, "", r->title);
        // A window opened behind the others is registered but not noted as the front one.
        if (!pwl_attr_get(nullptr, kPwlAttrMdiOpenBehind)) WinRegisteredNotify(window, r->kind);
        WinLayoutScrollBars(window, nullptr);
        WinSavePlacement(window);
        // From here on events go to the dispatch. The create event is passed on by hand, so the
        // dispatch sees it with the record registered, the title numbered and the bars laid out.
        pwl_win_set_handler(window, DispatchWindowEventHandler());
        DispatchWindowEvent(window, event);
        return 0;
    }
    if (event->kind == kPwlEvDestroy && r) {
        // The window went before its creation ended: nothing else knows the record.
        delete r;
        // The window may still get events after this one, and they must not find the freed record.
        pwl_win_set_data(window, 0);
    }
    return 0;
}

}  // namespace

WinCreateRequest WinScrollingDocument(const PwlRect* rect, const char* title, int32_t kind, void* kindData) {
    return {.rect = rect,
            .title = title,
            .layerType = kPwlTypeDocument,
            .resizable = 1,
            .vBar = 1,
            .hBar = 1,
            .closeBox = 1,
            .kind = kind,
            .kindData = kindData};
}

// Makes a WindowRec, hands it to the layer as the window's data and lets WinCreateCallback
// register it during pwl_win_create. Gives null when memory, the window or a scroll bar fails, and
// also when the window was told to close during its creation.
PwlWindow* WinCreate(const WinCreateRequest& request) {
    std::intptr_t mode = GetLayerAttr10052();
    if (mode == 2 || mode == 3) {
        // With 0x4000 added the mode is no longer 2 or 3, so a WinCreate reached while it is set
        // goes on below instead of handing over again.
        SetLayerAttr10052(mode + 0x4000);
        return WinCreateDocument(request);
    }
    const PwlRect* rect = request.rect;
    int32_t layerType = request.layerType;
    int resizable = request.resizable, closeBox = request.closeBox;
    const int32_t kind = request.kind;
    PwlWindow* parent = request.parent;
    // The parent is the one asked for, else the registered frame, else the layer's task window,
    // which serves while no frame is registered.
    if (!parent) parent = FrameWindow();
    if (!parent) parent = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    PwlRect childRect{};
    // The mask drops the high bits, so 0x4001 counts as mode 1 too.
    if ((mode & 0x3fff) == 1) {
        // A child of the next-document parent: a plain child window without frame options.
        pwl_attr_set(nullptr, kPwlAttrMdiAsChildren, 1);
        layerType = 7;
        resizable = 0;
        closeBox = 0;
        if (auto* foreign = reinterpret_cast<PwlNwnd>(pwl_attr_get(nullptr, kPwlAttrNativeParent))) {
            // It fills the window it is made in.
            int w = 0, h = 0;
            if (PwlNativeDriver* d = pwl_native_driver()) d->get_client_size(foreign, &w, &h);
            // A PwlRect holds 16-bit values in the order top, left, bottom, right. A client area
            // 800 wide and 600 high gives {0, 0, 600, 800}. A side that is zero or above 32767, or
            // a missing driver, gives a window 160 wide and 120 high.
            childRect = (w <= 0 || h <= 0 || w > 32767 || h > 32767)
                            ? PwlRect{0, 0, 120, 160}
                            : PwlRect{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
            rect = &childRect;
        }
    }
    auto* r = new (std::nothrow) WindowRec;
    if (!r) {
        // No window is made on this path, so WinCreateCallback will not put these back and it is
        // done here.
        pwl_attr_set(nullptr, kPwlAttrNextIconId, 0);
        pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 0);
        pwl_attr_set(nullptr, kPwlAttrMdiAsChildren, 0);
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    int icon = 0;
    switch (kind) {
        case kWinKindMap:
            icon = 129;
            break;
        case kWinKindBrowser:
            icon = 128;
            break;
        case kWinKindLayout:
            icon = 131;
            break;
        case kWinKindGraph:
            icon = 130;
            break;
        case kWinKindHelp:
            icon = 132;
            break;
        case kWinKindTextEditor:
        case kWinKindStatement:
            icon = 133;
            break;
        default:
            break;
    }
    // The icon holds for the next window made, and WinCreateCallback sets it back to 0. Kinds not
    // listed above use 0.
    pwl_attr_set(nullptr, kPwlAttrNextIconId, icon);
    if (kind == kWinKindHidden)
        pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, pwl_attr_get(nullptr, kPwlAttrMdiMode));
    r->kind = kind;
    r->kindData = request.kindData;
    const int hBar = request.hBar, vBar = request.vBar;
    if (resizable) r->flags |= kWinRecOptionA;
    // A bar request of -1 still makes the bar but marks it hidden as well, 1 makes a plain one,
    // and 0 makes none.
    if (hBar) r->flags |= kWinRecHBar | (hBar == -1 ? static_cast<std::uint32_t>(kWinRecHBarHidden) : 0u);
    if (vBar) r->flags |= kWinRecVBar | (vBar == -1 ? static_cast<std::uint32_t>(kWinRecVBarHidden) : 0u);
    r->background = request.background;
    r->closeBox = 1;
    StrCopyBounded(r->title, request.title ? request.title : "", 100);
    uint32_t flags = kPwlWinNoMenu;
    if (resizable) flags |= kPwlWinResizable;
    if (closeBox) flags |= kPwlWinCloseBox;
    if (!request.visible) flags |= kPwlWinInvisible;
    if (!request.enabled) flags |= kPwlWinDisabled;
    // The create event runs inside this call. When it returns a window, the record is either
    // registered or gBarsFailed is set.
    PwlWindow* w =
        pwl_win_create(layerType, rect, r->title, 0, parent, flags, 0xffffffffu,
                       reinterpret_cast<void*>(&WinCreateCallback), reinterpret_cast<PwlAttrValue>(r));
    gBeingCreated = w;
    if (w && gBarsFailed) {
        gBarsFailed = false;
        gBeingCreated = nullptr;
        // WinCreateCallback is still the handler here, so this call frees the record and r must
        // not be used after it.
        pwl_win_destroy(w);
        return nullptr;
    }
    if (!w) {
        // The record is either freed by the destroy event or was never attached.
        bool attached = false;
        for (int i = 0; i < WinEntryCount(); ++i)
            if (WinEntryAt(i) == r) attached = true;
        if (!attached && !pwl_win_is_valid(r->window)) delete r;
        return nullptr;
    }
    // The flag can be set while the create event is dispatched. The window then gets a close
    // event, and the caller gets null because the window may be gone.
    if (r->flags & kWinRecCloseAfterCreate) {
        PwlEvent close{};
        close.kind = kPwlEvClose;
        DispatchWindowEvent(w, &close);
        return nullptr;
    }
    return w;
}

// Stores a copy, so the caller keeps its own record. A window already registered has its record
// overwritten in place: pointers to it stay valid, and no front notice is sent. A new one is added
// and noted as the front window.
Flag16 WinRegister(const WindowRec* record) {
    if (!record || !record->window) return 0;
    if (WindowRec* old = FindWindowRec(record->window)) {
        // The old lists go before the copy replaces them; otherwise the windows they name would
        // keep counting this one as a dependant.
        DropListsOf(old);
        *old = *record;
        // The id comes from the window's serial, not from the caller's record, and is 0 for a
        // window that is not valid.
        old->id = pwl_win_is_valid(old->window) ? old->window->serial : 0;
        pwl_win_set_data(old->window, reinterpret_cast<PwlAttrValue>(old));
        return 1;
    }
    auto* r = new (std::nothrow) WindowRec(*record);
    if (!r) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    r->id = pwl_win_is_valid(r->window) ? r->window->serial : 0;
    pwl_win_set_data(r->window, reinterpret_cast<PwlAttrValue>(r));
    WinEntryAdd(r);
    WinRegisteredNotify(r->window, r->kind);
    return 1;
}

// Takes the window out of the registry and frees its record; gives 0 for null or a window without
// a record. The order matters: whatever looks the record up by window comes first, then the
// removal, then the renumbering and the menus, which must see the registry without it.
Flag16 WinUnregister(PwlWindow* window) {
    if (!window) return 0;
    WinEntryForget(window);
    if (gBeingCreated == window) gBeingCreated = nullptr;
    WindowRec* r = FindWindowRec(window);
    if (!r) return 0;
    WinFreePrintSetup(window);
    // The closing notice goes out while the record can still be found, and is left out when the
    // record is already marked as closing.
    if (!r->closing) {
        NotifyWindowClosing(window);
    }
    DropListsOf(r);
    WinEntryRemove(r);
    char base[100];
    // Title and kind are copied because the record is gone by the time they are last needed.
    StrCopyBounded(base, r->title, sizeof base);
    int kind = r->kind;
    // The window keeps its last title; the others are renumbered without it.
    r->title[0] = '\0';
    // When "Roads:1" closes, "Roads:2" and "Roads:3" become "Roads:1" and "Roads:2". A single one
    // left is shown as plain "Roads".
    WinMakeUniqueTitle(nullptr, base, "");
    // The data is cleared just when it still points at this record, so data set by someone else is
    // kept and no later event finds the freed one.
    if (pwl_win_is_valid(window) && pwl_win_get_data(window) == reinterpret_cast<PwlAttrValue>(r)) {
        pwl_win_set_data(window, 0);
        pwl_win_set_handler(window, DispatchWindowEventHandler());
    }
    delete r;
    if (WinKindIsDocumentLike(kind)) {
        MenuWinSpecificApply(1);
        WinUpdateDocumentMenus();
    }
    return 1;
}

// Does nothing while a document-like window is still registered, so the status bar and menus are
// set back when the last one has gone.
void WinUpdateDocumentMenus() {
    for (int i = 0; i < WinEntryCount(); ++i)
        if (WinKindIsDocumentLike(WinEntryAt(i)->kind)) return;
    StatusBarUpdateFor(nullptr);
    MenuStatesAfterClose();
}

void WinTitleFormat(char* title, int size) {
    if (!title || size <= 0) return;
    // Programs written for the old syntax read legend titles in the old form.
    std::int16_t version = PendingSyntaxVersion();
    // A version of 0 or less counts as the current syntax: 450 takes the old form, 0 and 500 the
    // new one.
    if (version > 0 && version < 500) {
        WinTitleFormatOld(title, size);
        return;
    }
    char inner[100];
    StrCopyBounded(inner, title, sizeof inner);
    FormatWithText(title, size, LoadResString(kStrLegendTitleFormat), inner);
}

void WinTitleFormatOld(char* title, int size) {
    if (!title || size <= 0) return;
    char inner[100];
    StrCopyBounded(inner, title, sizeof inner);
    FormatWithText(title, size, LoadResString(kStrLegendTitleFormatOld), inner);
}

void WinGetTitle(int kind, PwlWindow* window, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    // Emptied first, so the caller reads "" for no kind or a window that is gone.
    buffer[0] = '\0';
    if (kind == kWinKindNone || !pwl_win_is_valid(window)) return;
    pwl_win_get_title(window, buffer, size);
    // The kind asked for may differ from the window's own. Asked as a legend, a window registered
    // as another kind gets its title wrapped in the legend format, while a real legend window
    // gives its title unchanged.
    if (kind == kWinKindLegend && !IsWindowOfKind(window, kWinKindLegend)) WinTitleFormat(buffer, size);
}

// Builds the base title from the name and a word for the kind, then renumbers. The name "ROADS"
// with the own word "Plan" gives "ROADS Plan", and an empty name gives "Plan". An own word goes
// before the kind's word, and a window with an explicit title gets no word at all.
void WinSetKindTitle(PwlWindow* window, int kind, const char* name, const char* ownWord) {
    WindowRec* r = FindWindowRec(window);
    if (!r) return;
    char title[100];
    // The name is cut shorter than the buffer so that some of the word still fits behind it.
    StrCopyBounded(title, name ? name : "", 91);
    if (!r->explicitTitle) {
        int word = kind == kWinKindMap       ? kStrWsMapTitleWord
                   : kind == kWinKindBrowser ? kStrBrowserTitleWord
                   : kind == kWinKindLayout  ? kStrLayoutTitleWord
                   : kind == kWinKindGraph   ? kStrGraphTitleWord
                   : kind == kWinKind3D      ? kStrGridWindowWord
                                             : 0;
        if (word || ownWord) {
            char suffix[64];
            StrCopyBounded(suffix, ownWord ? ownWord : LoadResString(static_cast<MessageId>(word)),
                           sizeof suffix);
            std::size_t n = std::strlen(title);
            std::snprintf(title + n, sizeof title - n, "%s%s", n ? " " : "", suffix);
        }
    }
    // The old title is saved before it is overwritten, because the windows that shared it must be
    // renumbered too.
    char old[100];
    StrCopyBounded(old, r->title, sizeof old);
    StrCopyBounded(r->title, title, sizeof r->title);
    WinMakeUniqueTitle(window, old, r->title);
    if (WinKindIsDocumentLike(kind)) WinUpdateDocumentMenus();
}

// The frame is titled directly and needs no record. For other windows the explicit mark is
// dropped, and the kinds with a fixed title get it; the rest keep their present title until
// another call sets one.
void WinSetTitleByKind(PwlWindow* window, int kind) {
    if (kind == kWinKindFrame) {
        if (pwl_win_is_valid(window)) pwl_win_set_title(window, LoadResString(kStrFrameTitle));
        return;
    }
    WindowRec* r = FindWindowRec(window);
    if (!r) return;
    r->explicitTitle = 0;
    int fixed = kind == kWinKindStatement    ? kStrStatementWindowTitle
                : kind == kWinKindMessage    ? kStrMessageWindowTitle
                : kind == kWinKindRuler      ? kStrRulerTitle
                : kind == kWinKindInfo       ? kStrInfoTitle
                : kind == kWinKindStatistics ? kStrStatisticsTitle
                                             : 0;
    if (fixed) {
        char text[100];
        StrCopyBounded(text, LoadResString(static_cast<MessageId>(fixed)), sizeof text);
        WinSetBaseTitle(window, text);
    }
}

void WinFlushPendingInvalidations() {
    for (int i = 0; i < WinEntryCount(); ++i) {
        WindowRec* r = RecordAt(i);
        if (!(r->flags & kWinRecRepaintOwed)) continue;
        // The mark goes before the window is invalidated, so one set again meanwhile stays for the
        // next flush. A record whose window is gone loses it too.
        r->flags &= ~kWinRecRepaintOwed;
        if (!pwl_win_is_valid(r->window)) continue;
        // A window with a buffer is painted again from it (the buffer keeps
        // what it still owes); one without is drawn again whole.
        if (WinOffscreenHasBuffer(r->window))
            WinInvalidateRectRaw(r->window, nullptr);
        else
            WinInvalidateRect(r->window, nullptr);
    }
}

// One number other than 0 is enough: {0, 0, 0, 5} and {5, 5, 5, 5} both give 1, while four zeros
// or null give 0.
Flag16 RectHasExtent(const double rect[4]) {
    if (!rect) return 0;
    for (int i = 0; i < 4; ++i)
        if (rect[i] != 0.0) return 1;
    return 0;
}

// Both answers are optional. The frame is recognised by its pointer, without the registry, and has
// no kind data. A null, invalid or unregistered window, or one of a layer type not tested for
// below, gives kind 0 and null data.
void GetWindowKind(PwlWindow* window, int32_t* kind, void** kindData) {
    int32_t k = 0;
    void* data = nullptr;
    PwlWindow* frame = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    if (window && window == frame) {
        k = kWinKindFrame;
    } else if (pwl_win_is_valid(window)) {
        int32_t type = window->type;
        if (type == kPwlTypeDocument || type == kPwlTypePlain || type == kPwlTypeNoBorder) {
            if (WindowRec* r = FindWindowRec(window)) {
                k = r->kind;
                data = r->kindData;
            }
        }
    }
    if (kind) *kind = k;
    if (kindData) *kindData = data;
}

WindowRec* WinGetRecord(PwlWindow* window) {
    return FindWindowRec(window);
}

void WinPlaceAsPlacedWhileHidden(PwlWindow* window) {
    WindowRec* r = WinGetRecord(window);
    if (!r || !r->hasPlaceOnShow) return;
    // Cleared before the move, so the stored place is used once and events set off by the move do
    // not place the window again.
    r->hasPlaceOnShow = 0;
    if (pwl_win_is_valid(window)) pwl_win_move(window, &r->placeOnShow);
}

// Kind 0 is also the answer for a null or unregistered window, so asking for kind 0 gives 1 for
// those.
Flag16 IsWindowOfKind(PwlWindow* window, int32_t kind) {
    int32_t k = 0;
    GetWindowKind(window, &k, nullptr);
    return k == kind ? 1 : 0;
}

PwlWindow* WinBeingCreated() {
    return gBeingCreated;
}
void WinClearBeingCreated() {
    gBeingCreated = nullptr;
}
// Walks all registered windows, whatever their kind, and allows windows to be closed between
// calls. With A, B, C and A just given, removing A puts B at position 0, and B comes next. If B
// was just given and A goes, position 1 now holds C, which comes next. The first call must
// restart. The last record is compared by address and not read, so it may already be freed.
PwlWindow* NextDocumentWindow(int restart, WinCursor* cursor) {
    if (!cursor) return nullptr;
    if (restart) {
        cursor->position = 0;
        cursor->last = nullptr;
    } else if (cursor->last) {
        // Still in its place: move past it; removed: the next one took its place.
        if (cursor->position < WinEntryCount() && RecordAt(cursor->position) == cursor->last)
            ++cursor->position;
    }
    if (cursor->position >= WinEntryCount()) {
        cursor->last = nullptr;
        return nullptr;
    }
    cursor->last = RecordAt(cursor->position);
    return cursor->last->window;
}

int WinRegistryCount() {
    return WinEntryCount();
}
WindowRec* WinRegistryAt(int index) {
    return RecordAt(index);
}

// Listed are windows of a document kind that have a native window and are visible at the moment.
Flag16 WinInWindowList(PwlWindow* window) {
    int32_t kind = 0;
    if (!pwl_win_is_valid(window) || !window->native) return 0;
    GetWindowKind(window, &kind, nullptr);
    return WinKindIsDocument(kind) && WinIsShown(window) ? 1 : 0;
}
Flag16 WinIsShown(PwlWindow* window) {
    return pwl_win_is_valid(window) && window->native && pwl_native_driver()->is_visible(window->native) ? 1
                                                                                                         : 0;
}
void WinRegisteredNotify(PwlWindow* window, int kind) {
    // The status bar and menus are updated just when the registry's core accepts the window as the
    // front one.
    if (!WinEntryNoteFront(window, kind)) return;
    StatusBarUpdateFor(window);
    MenuWinSpecificApply(1);
}

// Makes the window the front one and shows its menu. For null or a window that is gone, no window
// is in front, and the task window's menu is shown if there is one.
void WinKeepFront(PwlWindow* window) {
    if (window && pwl_win_is_valid(window)) {
        int32_t kind = 0;
        GetWindowKind(window, &kind, nullptr);
        WinRegisteredNotify(window, kind);
        pwl_menu_show(window);
        return;
    }
    WinEntryNoFront();
    StatusBarUpdateFor(nullptr);
    MenuWinSpecificApply(1);
    if (PwlWindow* task = pwl_task_window()) pwl_menu_show(task);
}

// Tests and sets in one call: the first call with a mark gives 0 and sets the guard, and later
// ones give 1. Without a mark it just asks. A window without a record gives 0.
Flag16 WinTestSetClosing(PwlWindow* window, int mark) {
    WindowRec* r = FindWindowRec(window);
    if (!r) return 0;
    if (r->closingGuard) return 1;
    if (mark) r->closingGuard = 1;
    return 0;
}

// Removes the first colon and the digits right after it, and keeps what follows: "Roads:2" becomes
// "Roads", and "A:12b" becomes "Ab". The colon goes even when no digit follows.
void WinStripTitleNumber(char* title) {
    if (!title) return;
    char* colon = std::strchr(title, ':');
    if (!colon) return;
    char* end = colon + 1;
    while (*end >= '0' && *end <= '9') ++end;
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(colon, end, std::strlen(end) + 1);
}

// Renumbers the shown titles after a base title changed from old to new. The record must already
// hold the new title, or on a close be out of the registry. When "Towns" is renamed to "Roads"
// beside another "Roads", the two become "Roads:1" and "Roads:2", and a single "Towns" left behind
// loses its number. Titles that differ just in case count as the same.
void WinMakeUniqueTitle(PwlWindow* window, const char* oldTitle, const char* newTitle) {
    const char* o = oldTitle ? oldTitle : "";
    const char* n = newTitle ? newTitle : "";
    if (StrEqualNoCase(o, n)) return;
    int othersOld = 0, othersNew = 0;
    for (int i = 0; i < WinEntryCount(); ++i) {
        WindowRec* r = RecordAt(i);
        // The window itself is left out of the counts. One other window with the new title
        // therefore already means two in all, while the old title needs two others to keep its
        // numbers.
        if (r->window == window) continue;
        if (o[0] && StrEqualNoCase(r->title, o)) ++othersOld;
        if (n[0] && StrEqualNoCase(r->title, n)) ++othersNew;
    }
    unsigned first = 1, second = 1;
    // Larger than a base title, to leave room for the colon and the number.
    char text[128];
    for (int i = 0; i < WinEntryCount(); ++i) {
        WindowRec* r = RecordAt(i);
        if (o[0] && StrEqualNoCase(r->title, o)) {
            // Each window keeps the letters of its own base title.
            if (othersOld > 1) {
                std::snprintf(text, sizeof text, "%s:%u", r->title, first++);
                SetLayerTitle(r->window, text);
            } else {
                SetLayerTitle(r->window, r->title);
            }
        } else if (n[0] && StrEqualNoCase(r->title, n)) {
            if (othersNew >= 1) {
                std::snprintf(text, sizeof text, "%s:%u", r->title, second++);
                SetLayerTitle(r->window, text);
            } else {
                SetLayerTitle(r->window, r->title);
            }
        }
    }
}

void WinSetBaseTitle(PwlWindow* window, const char* title) {
    WindowRec* r = FindWindowRec(window);
    if (!r) return;
    char old[100];
    // Kept for the renumbering and for the comparison below, which is case-sensitive, unlike the
    // one in WinMakeUniqueTitle.
    StrCopyBounded(old, r->title, sizeof old);
    StrCopyBounded(r->title, title ? title : "", sizeof r->title);
    WinMakeUniqueTitle(window, old, r->title);
    // The window list names the window by its title: a window titled after
    // it was listed (a new map names its layers last) is listed again.
    if (std::strcmp(old, r->title) != 0 && WinKindIsDocumentLike(r->kind)) MenuWinSpecificApply(1);
}

// Looks for the title as shown first, then without numbers on both sides, ignoring case. With
// "Roads:1" and "Roads:2" open, "Roads:2" finds the second in the first pass, while "Roads" finds
// the first in the second pass. Without a match the outputs are left untouched.
Flag16 WinFindByTitle(const char* title, int32_t* kind, PwlWindow** window) {
    if (!title || !title[0]) return 0;
    std::size_t n = std::strlen(title);
    for (int pass = 0; pass < 2; ++pass) {
        char sought[101];
        StrCopyBounded(sought, title, sizeof sought);
        if (pass == 1) WinStripTitleNumber(sought);
        // The first pass compares with the length of the whole title, so one too long for the
        // buffer cannot match there by its cut form.
        std::size_t len = pass == 1 ? std::strlen(sought) : n;
        for (int i = 0; i < WinEntryCount(); ++i) {
            WindowRec* r = RecordAt(i);
            if (r->kind < 0 || r->kind >= kWinKindSlots || !pwl_win_is_valid(r->window)) continue;
            char shown[101];
            pwl_win_get_title(r->window, shown, sizeof shown);
            if (pass == 1) WinStripTitleNumber(shown);
            if (std::strlen(shown) == len && StrEqualNoCaseN(shown, sought, len)) {
                if (kind) *kind = r->kind;
                if (window) *window = r->window;
                return 1;
            }
        }
    }
    return 0;
}

// The frame is the first record of kind kWinKindNone; null until one is registered.
PwlWindow* FrameWindow() {
    for (int i = 0; i < WinEntryCount(); ++i)
        if (WinEntryAt(i)->kind == kWinKindNone) return WinEntryAt(i)->window;
    return nullptr;
}

// Frees the records without closing the windows or sending closing notices. Windows that still
// point at their record lose that pointer first.
void WinRegistryReset() {
    WinPrintOptionsReset();
    for (int i = 0; i < WinEntryCount(); ++i) {
        WindowRec* r = RecordAt(i);
        if (pwl_win_is_valid(r->window) && pwl_win_get_data(r->window) == reinterpret_cast<PwlAttrValue>(r))
            pwl_win_set_data(r->window, 0);
        delete r;
    }
    // The entries point at freed records from the loop until this call, so nothing may look up a
    // window in between.
    WinEntriesClear();
    gBeingCreated = nullptr;
}
