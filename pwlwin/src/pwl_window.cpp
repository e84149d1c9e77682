// Window records: the window list and its caches, the window classes, the
// creation of frames, documents and child windows, and their destruction.
#include <cstdio>
#include <cstring>
#include <vector>

#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_resfile.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// The starting state of the classes, copied into each new PwlWinState, where registerClass changes
// the copy. Rows with a 1 in the third column get one class per icon, the others a single class;
// the last row has no base name and is passed over by the search.
const PwlClassEntry kClassTable[11] = {
    {kPwlKindMdiDoc, "pwl320mdidoc", 1, {}, 0, 0},
    {kPwlKindMdiTask, "pwl320mditask", 0, {}, 0, 0},
    {kPwlKindTask, "pwl320task", 0, {}, 0, 0},
    {kPwlKindDrawTask, "pwl320drawtask", 0, {}, 0, 0},
    {kPwlKindDetDoc, "pwl320detdoc", 1, {}, 0, 0},
    {kPwlKindDoc, "pwl320doc", 1, {}, 0, 0},
    {kPwlKindChild, "pwl320child", 0, {}, 0, 0},
    {kPwlKindDialog, "pwl320dialog", 0, {}, 0, 0},
    {kPwlKindUtility, "pwl320util", 0, {}, 0, 0},
    {kPwlKindDetDocSave, "pwl320detdocsave", 1, {}, 0, 0},
    {0, nullptr, 0, {}, 0, 0},
};

// A key a control passes on is sent, not queued, so it carries no modifiers:
// the driver's (those of the key event being handled) stand in for them.
intptr_t sinkSend(PwlNwnd w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    // Other messages go straight on, and so do keys when the driver cannot report modifiers; both
    // then see s.mods as it stands.
    if ((msg != PWLM_KEYDOWN && msg != PWLM_CHAR) || !pwl_drv() || !pwl_drv()->modifiers)
        return pwl_win_proc(w, msg, wp, lp);
    PwlWinState& s = pwl_ws();
    // The earlier modifiers are put back after the call, so nested sends each leave behind what
    // they found.
    uint32_t saved = s.mods;
    s.mods = pwl_drv()->modifiers();
    intptr_t r = pwl_win_proc(w, msg, wp, lp);
    pwl_ws().mods = saved;
    return r;
}

const PwlNativeSink kSink = {sinkSend, pwl_queue_post};

// Made by the first pwl_ws call. Later resets assign over the object instead of replacing it, so
// references that callers took from pwl_ws keep pointing at the live state.
PwlWinState* gState = nullptr;

// What the class hook is shown before a class is registered.
struct PwlClassDesc {
    uint32_t style;
    int32_t extra_bytes;
    // registerClass leaves the procedure, the cursor and the menu null when it shows this to the
    // hook.
    void* procedure;
    void* instance;
    int32_t icon_id;
    void* cursor;
    int32_t background;  // 0 none, 1 application workspace, 2 window colour
    const char* menu;
    const char* name;
};

}  // namespace

PwlWinState& pwl_ws() {
    if (!gState) gState = new PwlWinState;
    PwlInstance* inst = pwl_app_get_instance();
    // The state belongs to one instance. When the current instance is another one, the driver is
    // shut down and everything starts afresh, so any call to pwl_ws can be the one that resets the
    // layer.
    if (gState->owner != inst) {
        PwlNativeDriver* drv = gState->driver_ready ? gState->drv : nullptr;
        if (drv) drv->shutdown();
        *gState = PwlWinState();
        gState->owner = inst;
        std::memcpy(gState->classes, kClassTable, sizeof kClassTable);
    }
    return *gState;
}

void pwl_help_close_all();
void pwl_dir_release();
void pwl_points_free();
void pwl_gdi_release();
void pwl_pict_release();
void pwl_clip_layer_end();
void pwl_win_state_restart();

// The end of the layer: every help dialog and file, the folder walk, the menus
// and drawing objects of the windows still standing, the point buffer, and
// then the native windows and the records themselves.
void pwl_win_layer_end() {
    // Checked directly and not through pwl_ws, which would build a state only to tear it down.
    if (!gState) return;
    pwl_help_close_all();
    pwl_dir_release();
    pwl_menu_release_all();
    // Drawing objects hang on the records, so they are let go while the list still stands; the
    // restart at the end frees the records themselves.
    for (PwlWindow* w = pwl_ws().head; w; w = w->next) pwl_gdi_window_gone(w);
    pwl_pict_release();
    pwl_clip_layer_end();
    pwl_gdi_release();
    pwl_points_free();
    pwl_win_state_restart();
}

// A new run starts from nothing, even when a new instance reuses the old one's address.
void pwl_win_state_restart() {
    PwlWinState& s = pwl_ws();
    PwlInstance* inst = s.owner;
    // The driver goes down before the records are freed, because native windows are created with
    // their record as parameter and may still refer to it.
    if (s.driver_ready && s.drv) s.drv->shutdown();
    for (PwlWindow* w = s.head; w;) {
        // The successor is read before the record is freed, since w->next is gone afterwards.
        PwlWindow* next = w->next;
        pwl_mem_free(w);
        w = next;
    }
    *gState = PwlWinState();
    gState->owner = inst;
    std::memcpy(gState->classes, kClassTable, sizeof kClassTable);
}

// The first caller starts the driver and hands it kSink, through which its messages come back. The
// ready flag lives in the state, so after a restart the next call initialises the driver again.
PwlNativeDriver* pwl_drv() {
    PwlWinState& s = pwl_ws();
    if (!s.driver_ready) {
        s.drv = pwl_native_driver();
        s.drv->init(&kSink);
        s.driver_ready = true;
    }
    return s.drv;
}

// ---------------------------------------------------------------------------
// Validity and the window list.

PwlFlag pwl_win_is_valid(const void* pointer) {
    if (!pointer) return 0;
    PwlWinState& s = pwl_ws();
    // The last answer is remembered, also a negative one. That holds only because listAdd and
    // listRemove drop the entry when they touch the same address.
    if (s.valid_ptr == pointer) return static_cast<PwlFlag>(s.valid_result);
    // A lookup that misses the cache sends the shared walk cursor back to the head of the list.
    pwl_win_list_reset();
    int found = 0;
    // The pointer is only compared, not followed, so a pointer to a record already freed may be
    // asked about.
    for (PwlWindow* w = s.head; w; w = w->next)
        if (w == pointer) {
            found = 1;
            break;
        }
    s.valid_ptr = pointer;
    s.valid_result = found;
    return static_cast<PwlFlag>(found);
}

PwlFlag pwl_win_check_kind(const void* pointer, uint32_t mask) {
    // Validity comes first, because the kind is read through the pointer.
    if (!pwl_win_is_valid(pointer)) return 0;
    return (static_cast<const PwlWindow*>(pointer)->kind & mask) ? 1 : 0;
}

void pwl_win_list_reset() {
    pwl_ws().cursor = pwl_ws().head;
}

PwlWindow* pwl_win_list_next(int (*predicate)(PwlWindow*, const void*), const void* argument) {
    PwlWinState& s = pwl_ws();
    while (s.cursor) {
        PwlWindow* w = s.cursor;
        // The cursor moves on before the predicate runs and before w is handed out, so the caller
        // may remove the record it just got and continue the walk. A null predicate accepts every
        // record.
        s.cursor = w->next;
        if (!predicate || predicate(w, argument)) return w;
    }
    return nullptr;
}

// New records go in at the head, so walks meet the newest window first.
static void listAdd(PwlWindow* w) {
    PwlWinState& s = pwl_ws();
    w->serial = ++s.serial;
    w->next = s.head;
    s.head = w;
    // The allocator may hand out an address that was lately found invalid; the remembered answer
    // would then reject the new record.
    if (s.valid_ptr == w) s.valid_ptr = nullptr;
}

static void listRemove(PwlWindow* w) {
    PwlWinState& s = pwl_ws();
    // Walking the links instead of the records lets the head be unlinked the same way as any other
    // record.
    PwlWindow** link = &s.head;
    while (*link && *link != w) link = &(*link)->next;
    if (!*link) {
        pwl_err_raise(kPwlErrWinListRemove);
        return;
    }
    *link = w->next;
    // A walk that was about to visit the record goes on with its successor.
    if (s.cursor == w) s.cursor = w->next;
    // Both caches must forget the record before its memory goes, or a later lookup would return a
    // freed pointer.
    if (s.cache_win == w) {
        s.cache_win = nullptr;
        s.cache_native = nullptr;
    }
    if (s.valid_ptr == w) s.valid_ptr = nullptr;
}

PwlWindow* pwl_win_from_native(PwlNwnd native) {
    if (!native) return nullptr;
    PwlWinState& s = pwl_ws();
    // Only a record that was found answers from the cache. A remembered miss is looked up again,
    // because w->native is filled in after the record joined the list and the answer may have
    // changed.
    if (s.cache_native == native && s.cache_win) return s.cache_win;
    pwl_win_list_reset();
    PwlWindow* found = nullptr;
    for (PwlWindow* w = s.head; w; w = w->next)
        if (w->native == native) {
            found = w;
            break;
        }
    s.cache_native = native;
    s.cache_win = found;
    return found;
}

PwlFlag pwl_win_is_native_known(PwlNwnd native) {
    return pwl_win_from_native(native) ? 1 : 0;
}

void* pwl_win_native_of(const void* window) {
    if (!pwl_win_is_valid(window)) return nullptr;
    return static_cast<const PwlWindow*>(window)->native;
}

PwlAttrValue* pwl_app_user_word1() {
    return &pwl_ws().user_word1;
}
PwlAttrValue* pwl_app_user_word2() {
    return &pwl_ws().user_word2;
}

// A string list's data word is 32 bits wide: it carries the record's serial,
// which pwl_win_from_word turns back into the record.
PwlWindow* pwl_win_from_word(int32_t word) {
    // Matching by serial means the word of a destroyed window finds nothing, even when its memory
    // now holds another record.
    for (PwlWindow* w = pwl_ws().head; w; w = w->next)
        if (w->serial == word) return w;
    return nullptr;
}

PwlStringList* pwl_win_list_titled() {
    PwlStringList* list = pwl_slist_create();
    if (!list) return nullptr;
    for (PwlWindow* w = pwl_ws().head; w; w = w->next) {
        // Windows of kinds outside this mask are left out of the list.
        if (!(w->kind & 0x13C)) continue;
        char title[200];
        pwl_drv()->get_title(w->native, title, sizeof title);
        // The serial goes along as the data word, so an entry can be turned back with
        // pwl_win_from_word. If an entry cannot be added the partial list is destroyed; a finished
        // list belongs to the caller.
        if (!pwl_slist_add_sorted(list, title, w->serial, 0, 0)) {
            pwl_slist_destroy(list);
            return nullptr;
        }
    }
    return list;
}

PwlStringList* pwl_win_list_enabled(PwlNwnd skip) {
    PwlStringList* list = pwl_slist_create();
    if (!list) return nullptr;
    PwlNativeDriver* d = pwl_drv();
    for (PwlWindow* w = pwl_ws().head; w; w = w->next) {
        // A modal dialog under the one starting counts too: left enabled, it
        // took clicks and keys meant for nobody while its own dialog ran.
        bool kind = (w->kind & 0x0F) ||
                    (w->kind == kPwlKindDialog && (w->type == kPwlTypeModeless || w->type == kPwlTypeModal));
        // Windows that are already disabled stay out, so that enabling the list again later does
        // not switch on a window the program had disabled itself.
        if (!kind || !w->native || w->native == skip || !d->is_enabled(w->native)) continue;
        if (!pwl_slist_add(list, nullptr, "", w->serial)) {
            pwl_slist_destroy(list);
            return nullptr;
        }
    }
    return list;
}

void pwl_win_list_enable(PwlStringList* list, int flag) {
    if (!pwl_slist_is_list(list)) {
        pwl_err_set_state(kPwlSoftBadArg);
        return;
    }
    // A window destroyed since the list was made yields null for its serial and is skipped.
    for (PwlStringElem* e = pwl_slist_first(list); e; e = pwl_slist_next(list, e))
        if (PwlWindow* w = pwl_win_from_word(e->data)) pwl_win_enable(w, flag);
}

PwlModalRun pwl_win_modal_begin(PwlNwnd skip) {
    PwlModalRun run;
    // The focus is noted before anything is disabled, since disabling the window that has it can
    // move it.
    run.focus = pwl_drv()->get_focus();
    // If the list cannot be made, the pointer stays null: nothing is disabled, and
    // pwl_win_modal_end has only the focus to restore.
    run.disabled = pwl_win_list_enabled(skip);
    if (run.disabled) pwl_win_list_enable(run.disabled, 0);
    return run;
}

void pwl_win_modal_end(PwlModalRun* run) {
    if (!run) return;
    if (run->disabled) {
        // Enabling comes before the focus is returned, because pwl_win_focus_return passes over a
        // window that is still disabled.
        pwl_win_list_enable(run->disabled, 1);
        pwl_slist_destroy(run->disabled);
        run->disabled = nullptr;
    }
    pwl_win_focus_return(run->focus);
}

void pwl_win_focus_return(PwlNwnd prior) {
    PwlNativeDriver* d = pwl_drv();
    // Setting it again even when it is ours on paper: the toolkit's dialog
    // may have left the keyboard with another widget.
    if (prior && !d->is_headless() && pwl_win_is_native_known(prior) && d->is_enabled(prior))
        d->set_focus(prior);
}

// ---------------------------------------------------------------------------
// Classes.

static PwlFlag registerClass(uint16_t kind, int icon_id, char* name, size_t size) {
    PwlWinState& s = pwl_ws();
    // The attribute works once: it turns the next detached document into the saving class and is
    // cleared here, so the one after it gets the ordinary class.
    if (kind == kPwlKindDetDoc && pwl_attr_get_internal(nullptr, kPwlAttrNextDocSaveClass)) {
        kind = kPwlKindDetDocSave;
        pwl_attr_set_privileged(nullptr, kPwlAttrNextDocSaveClass, 0);
    }
    PwlClassEntry* e = nullptr;
    for (auto& c : s.classes)
        if (c.base && c.kind == kind) e = &c;
    if (!e) {
        pwl_err_raise(kPwlErrClassNoEntry);
        return 0;
    }
    bool needed = true;
    if (e->keyed) {
        // A keyed class is needed once per icon. The first document with icon 7 adds 7 to the
        // list; the second finds it there and skips the registration.
        for (int i = 0; i < e->icon_count; ++i)
            if (e->icon_ids[i] == icon_id) needed = false;
        if (needed) {
            // Only 20 icons are remembered for a class. One more raises the error but still gets
            // its name and goes through the steps below, again each time it is used.
            if (e->icon_count < 20)
                e->icon_ids[e->icon_count++] = icon_id;
            else
                pwl_err_raise(kPwlErrClassIconsFull);
        }
    } else {
        // Classes without icon keys share number 100, whatever icon was asked for, and are
        // registered once.
        icon_id = 100;
        needed = !e->registered;
        e->registered = 1;
    }
    // The name is written before the early return, as the caller needs it in either case. Base
    // pwl320doc with icon 7 gives pwl320doc7.
    std::snprintf(name, size, "%s%d", e->base, icon_id);
    if (!needed) return 1;
    // A missing icon is reported but does not stop the registration; number 100 is not looked up.
    if (icon_id != 100 && pwl_res_size(kPwlResIcon, icon_id, nullptr) < 0)
        pwl_err_raise(kPwlErrClassIconLoad);
    PwlClassDesc desc{};
    desc.style = kind == kPwlKindUtility ? 0 : 0x8;  // double clicks
    desc.extra_bytes = (kind == kPwlKindDetDoc || kind == kPwlKindDetDocSave) ? 30 : 0;
    desc.instance = s.owner ? s.owner->instance : nullptr;
    desc.icon_id = icon_id;
    desc.background =
        (kind == kPwlKindTask || kind == kPwlKindMdiTask)
            ? 1
            : (kind == kPwlKindDrawTask && pwl_attr_get_internal(nullptr, kPwlAttrDrawTaskBrush) ? 2 : 0);
    desc.name = name;
    void* hook = reinterpret_cast<void*>(pwl_attr_get_internal(nullptr, kPwlAttrClassHook));
    if (hook && s.owner && s.owner->call_class_hook)
        s.owner->call_class_hook(hook, reinterpret_cast<intptr_t>(&desc));
    return 1;
}

// ---------------------------------------------------------------------------
// Creation.

// The class's icon from the resource library, as the icon controls draw it;
// a missing one leaves the window with the program's.
static void applyIcon(PwlNwnd native, int icon_id, bool application) {
    std::vector<uint32_t> bits(kPwlIconSide * kPwlIconSide);
    // set_icon is an optional entry of the driver, so it is tested before the icon is loaded.
    if (pwl_drv()->set_icon && pwl_res_load_icon(icon_id, bits.data()))
        pwl_drv()->set_icon(native, bits.data(), kPwlIconSide, kPwlIconSide, application ? 1 : 0);
}

// The parent decides the kind; the type counts only under the screen. 0 means that the parent is
// invalid or cannot have windows, and pwl_win_create_tree then gives up.
static uint16_t kindFor(PwlWindow* parent, int32_t type) {
    if (!pwl_win_is_valid(parent)) return 0;
    uint16_t pk = parent->kind;
    if (pk & (kPwlKindTask | kPwlKindDrawTask)) return kPwlKindDoc;
    if (pk & kPwlKindMdiTask) {
        // Popups are asked for first, so they win when both attributes are set.
        if (pwl_attr_get_internal(nullptr, kPwlAttrMdiAsPopups)) return kPwlKindDetDoc;
        if (pwl_attr_get_internal(nullptr, kPwlAttrMdiAsChildren)) return kPwlKindChild;
        return kPwlKindMdiDoc;
    }
    if (pk & (kPwlKindDetDoc | kPwlKindDoc | kPwlKindMdiDoc | kPwlKindChild)) return kPwlKindChild;
    if (pk & kPwlKindScreen) {
        if (type != kPwlTypeTask) return kPwlKindDetDoc;
        // The drawing task takes precedence over the MDI task when both modes are on.
        if (pwl_attr_get_internal(nullptr, kPwlAttrDrawTaskMode)) return kPwlKindDrawTask;
        if (pwl_attr_get_internal(nullptr, kPwlAttrMdiMode)) return kPwlKindMdiTask;
        return kPwlKindTask;
    }
    if (pk & kPwlKindTaskNoWindow) return kPwlKindDetDoc;
    return 0;
}

// Raises errors for combinations of parent, type and flags that do not go together. It returns no
// verdict, so it does not itself cancel the creation, and one call can raise more than one error.
static void creationChecks(PwlWindow* parent, int32_t type, uint32_t flags) {
    if (!pwl_win_is_valid(parent)) return;
    uint16_t pk = parent->kind;
    const uint32_t frameFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x80 | 0x100 | 0x1000;
    if (pk & (kPwlKindTask | kPwlKindDrawTask | kPwlKindScreen)) {
        if (type != 1 && type != 2 && type != 3 && type != 5 && type != 7) pwl_err_raise(34518);
        if ((type == 2 || type == 3) && (flags & frameFlags)) pwl_err_raise(34519);
    }
    // This applies only while documents are real MDI children; as popups or plain children they
    // may have these types.
    if ((pk & kPwlKindMdiTask) && !pwl_attr_get_internal(nullptr, kPwlAttrMdiAsPopups) &&
        !pwl_attr_get_internal(nullptr, kPwlAttrMdiAsChildren) && (type == 2 || type == 3 || type == 7))
        pwl_err_raise(34523);
    if (pk & (kPwlKindDoc | kPwlKindDetDoc | kPwlKindMdiDoc | kPwlKindChild)) {
        if (type != 2 && type != 7) pwl_err_raise(34520);
        if (type == 2 && (flags & (0x1 | 0x2 | 0x80 | 0x100 | 0x1000))) pwl_err_raise(34521);
        if (type == 7 && (flags & (0x1 | 0x2 | 0x4 | 0x8 | 0x80 | 0x100 | 0x1000))) pwl_err_raise(34522);
    }
}

// Three layers build the style in a fixed order: the caller's flags, then what the kind adds or
// forbids, then the type. The type must come last, since it takes away the caption the kind has
// just added.
static uint32_t styleFor(uint16_t kind, int32_t type, uint32_t flags) {
    uint32_t st = 0;
    if (flags & kPwlWinResizable) st |= PWLN_WS_SIZEBOX | PWLN_WS_MAXBOX;
    if (flags & kPwlWinCloseBox) st |= PWLN_WS_SYSMENU;
    if (flags & kPwlWinHScroll) st |= PWLN_WS_HSCROLL;
    if (flags & kPwlWinVScroll) st |= PWLN_WS_VSCROLL;
    // Visibility is the default and the flag takes it away, so flags of 0 give a visible window.
    if (!(flags & kPwlWinInvisible)) st |= PWLN_WS_VISIBLE;
    if (flags & kPwlWinDisabled) st |= PWLN_WS_DISABLED;
    if (flags & kPwlWinIconizable) st |= PWLN_WS_MINBOX;
    if (flags & kPwlWinIconized) st |= PWLN_WS_MINIMIZE;
    if (flags & kPwlWinMaximized) st |= PWLN_WS_MAXIMIZE;
    switch (kind) {
        case kPwlKindMdiDoc:
        case kPwlKindDoc:
            st |= PWLN_WS_CHILD | PWLN_WS_CAPTION;
            break;
        case kPwlKindChild:
            st |= PWLN_WS_CHILD;
            break;
        case kPwlKindDrawTask:
        case kPwlKindDetDoc:
            st |= PWLN_WS_CAPTION;
            break;
        case kPwlKindMdiTask:
            st = (st | PWLN_WS_CAPTION) & ~(PWLN_WS_HSCROLL | PWLN_WS_VSCROLL);
            break;
        case kPwlKindTask:
            st &= ~(PWLN_WS_CAPTION | PWLN_WS_HSCROLL | PWLN_WS_VSCROLL);
            break;
        default:
            break;
    }
    // A caption is a border and a dialog frame together, so the types that
    // take the frame away take the caption with it.
    const uint32_t frame = PWLN_WS_CAPTION | PWLN_WS_BORDER | PWLN_WS_DLGFRAME | PWLN_WS_HSCROLL |
                           PWLN_WS_VSCROLL | PWLN_WS_SIZEBOX | PWLN_WS_MINBOX | PWLN_WS_MAXBOX;
    // A kPwlTypeDouble document under a task first gets its caption from the kind, then loses it
    // here and ends with the dialog frame alone. The plain type differs from the other two: it
    // keeps its scroll bars but gives up the system menu and the minimised and maximised states.
    if (type == kPwlTypeNoBorder)
        st &= ~frame;
    else if (type == kPwlTypeDouble)
        st = (st & ~frame) | PWLN_WS_DLGFRAME;
    else if (type == kPwlTypePlain)
        st = (st & ~(PWLN_WS_CAPTION | PWLN_WS_BORDER | PWLN_WS_DLGFRAME | PWLN_WS_SYSMENU | PWLN_WS_SIZEBOX |
                     PWLN_WS_MINBOX | PWLN_WS_MAXBOX | PWLN_WS_MINIMIZE | PWLN_WS_MAXIMIZE)) |
             PWLN_WS_BORDER;
    return st;
}

PwlWindow* pwl_task_window() {
    PwlWindow* t = reinterpret_cast<PwlWindow*>(pwl_attr_get_internal(nullptr, kPwlAttrTaskWindow));
    // The attribute holds a bare pointer, so it is checked against the window list before anyone
    // uses it.
    return pwl_win_is_valid(t) ? t : nullptr;
}

// Client rectangle to native position and size; the driver adds its frame.
static void geometry(PwlWindow* w, const PwlRect* rect, int* x, int* y, int* cw, int* ch) {
    PwlNativeDriver* d = pwl_drv();
    PwlInstance* inst = pwl_ws().owner;
    PwlWindow* task = pwl_task_window();
    *x = *y = *cw = *ch = PWLN_DEFAULT;
    auto fillTask = [&]() {
        // Without a task window the four values keep PWLN_DEFAULT.
        if (task && task->native) {
            *x = *y = 0;
            d->get_client_size(task->native, cw, ch);
        }
    };
    if (w->kind == kPwlKindDoc && pwl_attr_get_internal(nullptr, kPwlAttrFirstDocFills) && inst &&
        inst->first_document == 1) {
        // Only the first document fills the task window, even if a rectangle was given; the mark
        // is cleared so that later ones follow their rectangles.
        inst->first_document = 0;
        fillTask();
        return;
    }
    if (rect) {
        PwlRect r = *rect;
        // Left alone stands for the position and right alone for the size; default marks in top or
        // bottom are not looked at.
        bool defPos = r.left == kPwlDefaultCoord, defSize = r.right == kPwlDefaultCoord;
        if (defPos && defSize) return;
        // With the position left open, right and bottom are read as width and height: a right of
        // 300 and a bottom of 200 give a client area of 300 by 200 at a place the platform picks.
        if (defPos) {
            r.top = 0;
            r.left = 0;
        } else if (defSize) {
            r.bottom = 100;
            r.right = 100;
        }
        if (!defPos) {
            *x = r.left;
            *y = r.top;
        }
        if (!defSize) {
            *cw = r.right - r.left;
            *ch = r.bottom - r.top;
        }
        return;
    }
    // Task windows and detached documents without a rectangle leave everything to the platform;
    // other kinds cover the task's client area.
    if (pwl_kind_is_task(w->kind) || w->kind == kPwlKindDetDoc) return;
    fillTask();
}

// Collects the twelve creation parameters, lets the creation hook change them,
// then makes the native window.
static PwlNwnd nativeCreate(PwlWindow* w, int nkind, const char* cls, const char* title, uint32_t style,
                            int x, int y, int cw, int ch, PwlNwnd parent) {
    PwlWinState& s = pwl_ws();
    uint32_t exstyle = 0;
    void* menu = nullptr;
    void* instance = s.owner ? s.owner->instance : nullptr;
    void* param = w;
    void* hook = reinterpret_cast<void*>(pwl_attr_get_internal(nullptr, kPwlAttrCreateHook));
    // The hook receives addresses, so what it writes into the class, title, style, position, size,
    // parent or parameter takes effect in the creation record built below.
    if (hook && s.owner && s.owner->call_create_hook)
        s.owner->call_create_hook(hook, &exstyle, &cls, &title, &style, &x, &y, &cw, &ch, &parent, &menu,
                                  &instance, &param);
    PwlNativeCreate c{nkind, cls, title, style, x, y, cw, ch, parent, reinterpret_cast<intptr_t>(param)};
    return pwl_drv()->create_window(&c);
}

static PwlWindow* allocRecord() {
    auto* w = static_cast<PwlWindow*>(pwl_mem_alloc_zeroed(sizeof(PwlWindow)));
    return w;
}

// The order matters: the draw state goes through its own release function, the drawing layer is
// told while the record is still listed, and unlinking clears the caches before the memory is
// freed.
static void freeRecord(PwlWindow* w) {
    if (w->draw_state && w->draw_state_free) w->draw_state_free(w->draw_state);
    w->draw_state = nullptr;
    pwl_gdi_window_gone(w);
    listRemove(w);
    pwl_mem_free(w);
}

PwlWindow* pwl_win_create_tree(int32_t type, const PwlRect* rect, const char* title, int32_t menu_id,
                               const PwlMenuItem* tree, PwlWindow* parent, uint32_t flags,
                               uint32_t event_mask, void* handler, PwlAttrValue data) {
    PwlWinState& s = pwl_ws();
    PwlNativeDriver* d = pwl_drv();
    creationChecks(parent, type, flags);
    uint16_t kind = kindFor(parent, type);
    if (!kind) {
        pwl_err_raise(34525);
        return nullptr;
    }
    PwlWindow* w = allocRecord();
    if (!w) return nullptr;
    // The record joins the list before its native window exists, so that calls made while the
    // window is being created already find it valid.
    listAdd(w);
    w->type = type;
    w->parent = parent;
    w->data = data;
    w->handler = handler;
    w->event_mask = event_mask;
    w->creating = 1;
    w->kind = kind;
    // A child belongs to the top window of its parent, however deep it is nested; every other kind
    // is its own top.
    w->top = (kind == kPwlKindChild) ? parent->top : w;
    w->has_hscroll = (flags & kPwlWinHScroll) ? 1 : 0;
    w->has_vscroll = (flags & kPwlWinVScroll) ? 1 : 0;
    w->cursor_id = 0;

    int icon = static_cast<int>(pwl_attr_get_internal(nullptr, kPwlAttrNextIconId));
    if (icon == 0) icon = 100;
    char cls[48];
    PwlFlag registered = registerClass(kind, icon, cls, sizeof cls);
    // The icon number serves one window. It is cleared before the result is tested, so a failed
    // creation does not pass it on to the next window.
    pwl_attr_set_privileged(nullptr, kPwlAttrNextIconId, 0);
    if (!registered) {
        freeRecord(w);
        return nullptr;
    }

    uint32_t style = styleFor(kind, type, flags);
    int x, y, cw, ch;
    geometry(w, rect, &x, &y, &cw, &ch);
    PwlNwnd natParent = nullptr;
    PwlNwnd attrParent = reinterpret_cast<PwlNwnd>(pwl_attr_get_internal(nullptr, kPwlAttrNativeParent));
    bool wantMenu = !(flags & kPwlWinNoMenu) && (menu_id != 0 || tree);
    PwlNwnd native = nullptr;
    bool behind = false;
    PwlNwnd active = nullptr;

    if (pwl_kind_is_task(kind)) {
        native = nativeCreate(w, PWLN_TOPLEVEL, cls, title, style, x, y, cw, ch, nullptr);
    } else if (kind == kPwlKindDetDoc || kind == kPwlKindDoc) {
        natParent = attrParent ? attrParent : parent->native;
        PwlWindow* task = pwl_task_window();
        // In this mode a detached document becomes a popup without a minimise box, provided there
        // is a task window for it to belong to.
        if (kind == kPwlKindDetDoc && pwl_attr_get_internal(nullptr, kPwlAttrMdiAsPopups) && task &&
            pwl_kind_is_task(task->kind))
            style = (style & ~PWLN_WS_MINBOX) | PWLN_WS_POPUP;
        bool top = kind == kPwlKindDetDoc;
        native = nativeCreate(w, top ? PWLN_TOPLEVEL : PWLN_CHILD, cls, title, style, x, y, cw, ch,
                              top ? natParent : natParent);
    } else if (kind == kPwlKindMdiDoc) {
        PwlNwnd client = attrParent ? attrParent : s.mdi_client;
        int maximized = 0;
        // With a parent set by attribute the MDI client is not asked, so neither the maximised
        // state nor opening behind applies.
        if (!attrParent) {
            active = d->mdi_active(client, &maximized);
            behind = active && pwl_attr_get_internal(nullptr, kPwlAttrMdiOpenBehind);
        }
        style |= PWLN_WS_MINBOX;
        // A new document takes over the maximised state of the active one, unless it is to open
        // behind it. In that case it starts hidden and is shown further down, once it has its
        // place.
        if (maximized && !behind) style |= PWLN_WS_MAXIMIZE;
        if (behind) style &= ~PWLN_WS_VISIBLE;
        native = nativeCreate(w, PWLN_MDICHILD, cls, title, style, x, y, cw, ch, client);
    } else if (kind == kPwlKindChild) {
        natParent = attrParent ? attrParent : parent->native;
        native = nativeCreate(w, PWLN_CHILD, cls, nullptr, style, x, y, cw, ch, natParent);
    }
    // Creating the native window can run program code that destroys it again, so w may be gone
    // even when a handle came back. It is freed here only if it is still listed.
    if (!native || !pwl_win_is_valid(w)) {
        if (pwl_win_is_valid(w)) freeRecord(w);
        return nullptr;
    }
    w->native = native;
    if (kind != kPwlKindChild) applyIcon(native, icon, pwl_kind_is_task(kind));
    if (wantMenu && kind != kPwlKindChild) {
        // A menu tree wins over a menu number. If the menu fails, only detached and ordinary
        // documents are given up; other kinds stay without one.
        if (!pwl_menu_attach(w, tree ? 0 : menu_id, tree) &&
            (kind == kPwlKindDetDoc || kind == kPwlKindDoc)) {
            // A document whose menu cannot be made is not made either.
            w->event_mask = 0;
            d->destroy_window(native);
            // Destroying the native window may already have released the record, hence the second
            // look at the list.
            if (pwl_win_is_valid(w)) freeRecord(w);
            return nullptr;
        }
    }
    pwl_menu_after_create(w);
    if (kind != kPwlKindChild) pwl_menu_show(w);
    if (behind && active) {
        // It is put beneath the active window before it is shown, so it does not appear on top
        // first.
        d->place_behind(native, active);
        d->show_window(native, PWLN_SW_SHOW_BEHIND);
        pwl_queue_post(active, 2027, 0, 0, s.mods);
    } else {
        PwlNwnd np = d->get_parent(native);
        // A window whose parent is hidden is not shown or given the focus here; having no parent
        // counts as having a visible one.
        bool parentShown = !np || d->is_visible(np);
        if (parentShown && !(flags & kPwlWinInvisible) && kind != kPwlKindMdiDoc) {
            d->show_window(native, PWLN_SW_SHOW);
            if (!(flags & kPwlWinDisabled)) {
                d->set_focus(native);
                d->raise_window(native);
            }
        }
    }
    pwl_err_report_if(!pwl_win_check_kind(w, kPwlMaskCreated), 34525);
    // Showing and focusing can call the program's handler, which may destroy the window; the
    // record must not be touched before this test.
    if (!pwl_win_is_valid(w)) return nullptr;
    w->creating = 0;
    pwl_app_pump(2025, 2036, native);
    // The pump may have run handlers too, so the caller gets either a record that is still listed
    // or null.
    return pwl_win_is_valid(w) ? w : nullptr;
}

PwlWindow* pwl_win_create(int32_t type, const PwlRect* rect, const char* title, int32_t menu_id,
                          PwlWindow* parent, uint32_t flags, uint32_t event_mask, void* handler,
                          PwlAttrValue data) {
    return pwl_win_create_tree(type, rect, title, menu_id, nullptr, parent, flags, event_mask, handler, data);
}

// The screen record, and the task record of a run without a task window.
PwlWindow* pwl_win_make_record(uint16_t kind, int32_t type, PwlWindow* parent, void* handler, uint32_t mask) {
    // No native window is made and no kind is derived from the parent: the record is listed with
    // what the caller gives and is its own top.
    PwlWindow* w = allocRecord();
    if (!w) return nullptr;
    listAdd(w);
    w->kind = kind;
    w->type = type;
    w->parent = parent;
    w->handler = handler;
    w->event_mask = mask;
    w->top = w;
    return w;
}

// ---------------------------------------------------------------------------
// Destruction.

void pwl_win_forget_focus(PwlWindow* w) {
    // Focus kept on w passes to its parent. The parent's own record gets null instead, as it would
    // otherwise name itself.
    for (PwlWindow* o = pwl_ws().head; o; o = o->next)
        if (o->focus == w) o->focus = (w->parent && w->parent != o) ? w->parent : nullptr;
}

void pwl_win_release(PwlWindow* w) {
    if (!pwl_win_is_valid(w)) return;
    pwl_menu_detach(w);
    PwlWinState& s = pwl_ws();
    // The state's pointers to the task and the screen are cleared before the record is freed, so
    // that nothing reaches it through them.
    if (s.task == w) s.task = nullptr;
    if (s.screen == w) s.screen = nullptr;
    freeRecord(w);
}

static void endApplication(PwlWindow* w, int unwind) {
    PwlWinState& s = pwl_ws();
    PwlInstance* inst = s.owner;
    // Destroying windows can lead back here through their handlers; the mark makes the second
    // entry return at once.
    if (!inst || inst->app_ending) return;
    inst->app_ending = 1;
    PwlNativeDriver* d = pwl_drv();
    // Showing the cursor raises a counter, and the cursor is visible from 0 up: hidden three times
    // it stands at -3 and takes three calls.
    while (d->cursor_show(1) < 0) {
    }
    s.obscured = 0;
    // Every top-level window without a native parent goes first, then the utility window.
    for (bool again = true; again;) {
        // Each destruction can remove several records, so o->next is not followed afterwards; the
        // search starts again from the head until a pass finds nothing.
        again = false;
        for (PwlWindow* o = s.head; o; o = o->next) {
            if (o == w || pwl_kind_is_task(o->kind) || (o->kind & (kPwlKindScreen | kPwlKindTaskNoWindow)))
                continue;
            // Children and windows with a native parent are passed over here, since they go
            // together with that parent.
            if (o->top != o || !o->native || d->get_parent(o->native)) continue;
            d->destroy_window(o->native);
            again = true;
            break;
        }
    }
    if (s.utility) {
        d->destroy_window(s.utility);
        s.utility = nullptr;
    }
    // A task without a window has no native window whose end could be reported, so the destroy
    // event is made and delivered here, while the record is still valid, and the record is
    // released after it.
    if (w->kind == kPwlKindTaskNoWindow) {
        w->flags |= kPwlWinFlagDestroyed;
        PwlEvent ev{};
        ev.kind = kPwlEvDestroy;
        pwl_win_dispatch_event(w, &ev);
        pwl_win_release(w);
    } else if (w->native) {
        d->destroy_window(w->native);
    }
    pwl_menu_release_all();
    // The screen record is freed after the windows, which may name it as their parent; the pointer
    // is cleared first so that it does not outlast the record.
    if (PwlWindow* screen = s.screen) {
        s.screen = nullptr;
        freeRecord(screen);
    }
    // With unwind the application is unwound from here; without it control returns to the caller.
    if (unwind) pwl_app_unwind(1);
}

static void destroyInternal(PwlWindow* w, int unwind) {
    if (!pwl_win_check_kind(w, kPwlMaskDestroy)) {
        pwl_err_raise(kPwlErrWinDestroy);
        return;
    }
    PwlNativeDriver* d = pwl_drv();
    // Destroying the task window, or the record that stands for it, ends the whole application.
    if (pwl_kind_is_task(w->kind) || w->kind == kPwlKindTaskNoWindow) {
        endApplication(w, unwind);
        return;
    }
    // The innermost modal dialog ending: the input after the one that ended it
    // waits until the dialog's caller resumes.
    PwlWinState& s = pwl_ws();
    // The held mark makes sure that input is held once for a dialog, even if it is destroyed again
    // before its loop ends. Drivers without hold_input skip this.
    if (!s.modal_loops.empty() && s.modal_loops.back().dialog == w && !s.modal_loops.back().held &&
        d->hold_input) {
        s.modal_loops.back().held = true;
        d->hold_input(1);
    }
    d->destroy_window(w->native);
    // A record whose native window is already gone goes at once.
    if (pwl_win_is_valid(w) && !d->is_window(w->native)) pwl_win_release(w);
}

void pwl_win_destroy(PwlWindow* window) {
    destroyInternal(window, 1);
}

// Ends the application the same way but comes back (the print records' code 4001).
void pwl_win_destroy_task_no_unwind(PwlWindow* window) {
    destroyInternal(window, 0);
}

// ---------------------------------------------------------------------------
// Windows from definition lists.

PwlWindow* pwl_win_create_from_def(const PwlControlDef* defs, PwlWindow* parent, uint32_t event_mask,
                                   void* handler, PwlAttrValue data) {
    if (!defs) {
        pwl_err_raise(34526);
        return nullptr;
    }
    PwlRect r = defs[0].rect;
    // The conversion works on a copy of the rectangle, corner by corner, so the definition list
    // stays as it was and can be used again.
    if (defs[0].units != 0) {
        pwl_units_convert(&r.left, &r.top, defs[0].units, 0);
        pwl_units_convert(&r.right, &r.bottom, defs[0].units, 0);
    }
    const PwlMenuItem* tree = defs[0].menu;
    // A menu tree in the definition takes precedence; its menu number counts only when there is no
    // tree.
    int32_t menu_id = tree ? 0 : defs[0].word5;
    PwlWindow* w = pwl_win_create_tree(defs[0].type, &r, defs[0].title, menu_id, tree, parent,
                                       static_cast<uint32_t>(defs[0].flags), event_mask, handler, data);
    if (!w) return nullptr;
    // Entry 0 is the window itself and a type of 0 ends the list. Testing entry 0 first keeps
    // entry 1 from being read when the list has already ended.
    if (defs[0].type != 0 && defs[1].type != 0) {
        // Controls are made by the control layer; a list that asks for them is refused whole,
        // and the program sees no event of the half-made window.
        w->event_mask = 0;
        pwl_win_destroy(w);
        return nullptr;
    }
    return w;
}

PwlWindow* pwl_win_create_from_res(int32_t window_id, PwlWindow* parent, uint32_t event_mask, void* handler,
                                   PwlAttrValue data) {
    PwlControlDef* defs = pwl_res_get_win_defs(window_id);
    if (!defs) {
        pwl_err_raise(34526);
        return nullptr;
    }
    PwlWindow* w = pwl_win_create_from_def(defs, parent, event_mask, handler, data);
    // The definitions are freed whether or not the window was made; they belong to this call and
    // not to the window.
    pwl_res_free_defs(defs);
    return w;
}
