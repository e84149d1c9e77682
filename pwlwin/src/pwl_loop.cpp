// The event loop: the layer's queue, the pump with its window and range
// filter, and the application run.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>

#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_winstate.h"

// Carries messages from the layer's queue to the window procedures and starts the application.
// pwl_queue_post appends to the queue in pwl_ws(), and pumpQueue takes out what matches its
// filter, offering each message to the loop hook, the document keys and the accelerators before
// pwl_win_proc gets it. pwl_app_start has to succeed before any pumping in pwl_app_run, because it
// loads the accelerator table and creates the screen and task records. Handlers may post or pump
// again while a message is being delivered, so the pump keeps no position in the queue between
// messages.
PwlWindow* pwl_win_make_record(uint16_t kind, int32_t type, PwlWindow* parent, void* handler, uint32_t mask);

void pwl_queue_post(PwlNwnd native, uint32_t message, uintptr_t wparam, intptr_t lparam, uint32_t mods) {
    PwlWinState& s = pwl_ws();
    // Ticks are told apart by window and timer id: while a tick of timer 2 waits, another one for
    // it is dropped, but a tick of timer 3 of the same window still queues.
    if (message == PWLM_TIMER) {
        // One pending tick per timer, as native timers do.
        for (const auto& m : s.queue)
            if (m.hwnd == native && m.message == PWLM_TIMER && m.wparam == wparam) return;
    }
    // The driver's clock is read only once the driver is ready; messages posted earlier carry the
    // time 0.
    uint32_t now = s.driver_ready ? s.drv->tick_count() : 0;
    s.queue.push_back(PwlNativeMessage{native, message, wparam, lparam, now, mods});
}

int pwl_queue_count() {
    return static_cast<int>(pwl_ws().queue.size());
}

PwlFlag pwl_queue_holds(PwlNwnd native, uint32_t message) {
    for (const auto& m : pwl_ws().queue)
        if (m.hwnd == native && m.message == message) return 1;
    return 0;
}

// Takes out only the first match, so a caller that wants all of them gone repeats the call until
// it returns 0.
PwlFlag pwl_queue_remove(PwlNwnd native, uint32_t message) {
    auto& q = pwl_ws().queue;
    for (auto it = q.begin(); it != q.end(); ++it)
        if (it->hwnd == native && it->message == message) {
            q.erase(it);
            return 1;
        }
    return 0;
}

// Looks for a waiting key press whose modifiers include all those asked for. Further ones do not
// matter, so with mods 0 the key counts in any combination. Without a match the queue is left as
// it is.
PwlFlag pwl_queue_take_key(uint32_t key, uint32_t mods) {
    // The queue only: feeding the toolkit's input in here would deliver paints
    // into the drawing loops that ask.
    auto& q = pwl_ws().queue;
    bool found = false;
    for (const auto& m : q)
        if (m.message == PWLM_KEYDOWN && m.wparam == key && (m.mods & mods) == mods) found = true;
    if (!found) return 0;
    // The key must not reach a window afterwards: every keyboard message goes.
    for (auto it = q.begin(); it != q.end();)
        it = it->message >= PWLM_KEYDOWN && it->message <= PWLM_KEYDOWN + 8 ? q.erase(it) : it + 1;
    return 1;
}

namespace {

// Reads an accelerator table in the resource library's text form:
// "MODIFIERS KEY COMMAND" a line, MODIFIERS "-" or Shift, Ctrl, Alt joined by "+".
std::vector<PwlAccel> parseAccelerators(const char* text) {
    std::vector<PwlAccel> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string mods, key;
        long command = 0;
        // Blank lines, lines starting with #, lines with fewer than three fields and commands of 0
        // or below are passed over without stopping the parse.
        if (line.empty() || line[0] == '#' || !(words >> mods >> key >> command) || command <= 0) continue;
        PwlAccel a{0, 0, static_cast<uint32_t>(command)};
        if (mods != "-") {
            std::istringstream parts(mods);
            std::string part;
            while (std::getline(parts, part, '+')) {
                if (part == "Shift")
                    a.mods |= PWLN_MOD_SHIFT;
                else if (part == "Ctrl")
                    a.mods |= PWLN_MOD_CONTROL;
                else if (part == "Alt")
                    a.mods |= PWLN_MOD_ALT;
            }
        }
        // Function keys need a digit after the F, so a lone F falls through to the single
        // characters. F5 becomes PWLK_F1 + 4; numbers outside 1 to 24 drop the line.
        if (key.size() > 1 && (key[0] == 'F' || key[0] == 'f') &&
            std::isdigit(static_cast<unsigned char>(key[1]))) {
            int n = std::atoi(key.c_str() + 1);
            if (n < 1 || n > 24) continue;
            a.key = PWLK_F1 + static_cast<uint32_t>(n - 1);
        } else if (key.size() == 1) {
            // Letters are stored in upper case, so "s" and "S" in the table give the same key
            // code.
            a.key = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(key[0])));
        } else {
            continue;
        }
        out.push_back(a);
    }
    return out;
}

// Whether a message went to the frame, its document area or a window inside
// one of its documents (not a dialog or a floating window).
bool inDocumentArea(const PwlNativeMessage& m) {
    // The handle may have no record. The document area is therefore compared by its native handle,
    // and r is tested before each use.
    PwlWindow* r = pwl_win_from_native(m.hwnd);
    PwlWindow* t = r ? r->top : nullptr;
    return m.hwnd == pwl_ws().mdi_client || (pwl_win_is_valid(t) && t->kind == kPwlKindMdiDoc) ||
           (r && r->kind == kPwlKindMdiTask);
}

// The accelerators turn a key into a command of the message's top-level window.
bool translateAccelerator(const PwlNativeMessage& m) {
    PwlWinState& s = pwl_ws();
    if (m.message != PWLM_KEYDOWN || s.accelerators.empty()) return false;
    if (!pwl_attr_get_internal(nullptr, kPwlAttrAccelerators))
        return false;  // the program took the table away
    PwlWindow* r = pwl_win_from_native(m.hwnd);
    PwlWindow* t = r ? r->top : nullptr;
    // In MDI mode a key pressed inside a document runs the command of the task window instead of
    // the document's own top window.
    if (pwl_attr_get_internal(nullptr, kPwlAttrMdiMode) && inDocumentArea(m))
        t = reinterpret_cast<PwlWindow*>(pwl_attr_get_internal(nullptr, kPwlAttrTaskWindow));
    if (!pwl_win_is_valid(t) || !t->native) return false;
    // Other modifier bits are masked off, and the rest must match exactly: Ctrl+Shift+S does not
    // trigger an entry for Ctrl+S.
    uint32_t mods = m.mods & (PWLN_MOD_SHIFT | PWLN_MOD_CONTROL | PWLN_MOD_ALT);
    for (const PwlAccel& a : s.accelerators)
        if (a.key == m.wparam && a.mods == mods) {
            // A high word of 1 marks the command as coming from an accelerator, and the low word
            // holds its number: command 120 is sent as 0x10078. The call is direct, so the command
            // has run before the next message is taken.
            pwl_win_proc(t->native, PWLM_COMMAND, (1u << 16) | (a.command & 0xffff), 0);
            return true;
        }
    return false;
}

// The document area's own keys: Ctrl+F4 closes the active document, Ctrl+F6
// and Ctrl+Tab go to the next one, with Shift to the one before.
bool translateDocumentKeys(const PwlNativeMessage& m) {
    PwlWinState& s = pwl_ws();
    if (m.message != PWLM_KEYDOWN || !s.mdi_client) return false;
    const uint32_t mods = m.mods & (PWLN_MOD_SHIFT | PWLN_MOD_CONTROL | PWLN_MOD_ALT);
    // With Shift taken out exactly Ctrl must remain, so Ctrl and Ctrl+Shift pass while Ctrl+Alt
    // does not.
    if ((mods & ~PWLN_MOD_SHIFT) != PWLN_MOD_CONTROL) return false;
    // PWLK_F1 + 3 is F4 and PWLK_F1 + 5 is F6. Ctrl+Shift+F4 is neither a close nor a step, so it
    // returns false and stays available to the accelerators.
    const bool close = m.wparam == PWLK_F1 + 3 && !(mods & PWLN_MOD_SHIFT);
    if (!close && m.wparam != PWLK_F1 + 5 && m.wparam != PWLK_TAB) return false;
    // Keys that reach the frame itself count too: the active document is theirs.
    if (!inDocumentArea(m)) return false;
    PwlNativeDriver* d = pwl_drv();
    PwlNwnd active = d->mdi_active(s.mdi_client, nullptr);
    // Without an active document the key is not used up and goes on to the accelerators.
    if (!active) return false;
    if (close)
        pwl_win_proc(active, PWLM_CLOSE, 0, 0);
    else
        d->mdi_next(s.mdi_client, (mods & PWLN_MOD_SHIFT) ? 1 : 0);
    return true;
}

struct PumpFilter {
    uint32_t first, last;
    PwlNwnd window;
};

// A null window and a range of 0 to 0 set no limit; otherwise both ends of the range are included.
bool matches(const PwlNativeMessage& m, const PumpFilter& f) {
    if (f.window && m.hwnd != f.window) return false;
    if ((f.first || f.last) && (m.message < f.first || m.message > f.last)) return false;
    return true;
}

// The queue's messages that match the filter, in order; with `until`, the
// pump stops as soon as that window is gone, leaving the rest queued.
PwlFlag pumpQueue(uint32_t first, uint32_t last, PwlNwnd window, PwlWindow* until) {
    PwlWinState& s = pwl_ws();
    PwlInstance* inst = s.owner;
    PwlNativeDriver* d = pwl_drv();
    PumpFilter filter{first, last, window};
    bool filtered = first || last || window;
    // Only an unfiltered pump asks the driver for new input; a filtered one works with what is
    // already queued.
    if (!filtered) d->process_input();
    bool caretHidden = false;
    uint32_t savedMods = s.mods;
    for (;;) {
        // The search starts at the front each time, because handlers may have posted or removed
        // messages and made any older iterator invalid.
        auto it = s.queue.begin();
        while (it != s.queue.end() && !matches(*it, filter)) ++it;
        if (it == s.queue.end()) break;
        // The message is copied and erased before delivery, so a nested pump cannot deliver it
        // again.
        PwlNativeMessage msg = *it;
        s.queue.erase(it);
        // The hook is read anew for each message, so a handler that sets or removes it affects the
        // very next one.
        void* hook =
            inst ? reinterpret_cast<void*>(pwl_attr_get_internal(nullptr, kPwlAttrLoopHook)) : nullptr;
        // A result whose low 16 bits are not zero swallows the message. This comes before the test
        // for PWLM_QUIT, so the hook can hold back a quit too. It gets the addresses of the local
        // copy and the filter, and what it changes there applies to the steps below.
        if (hook && inst->call_loop_hook &&
            static_cast<int16_t>(inst->call_loop_hook(hook, reinterpret_cast<intptr_t>(&msg),
                                                      reinterpret_cast<intptr_t>(&filter))))
            continue;
        if (msg.message == PWLM_QUIT) {
            s.mods = savedMods;
            return 0;
        }
        // The caret is hidden once per pump, at the first message for its owner that could draw
        // over it. Mouse moves and blinks do not count.
        if (!caretHidden && s.caret_owner && msg.hwnd == s.caret_owner && msg.message != PWLM_MOUSEMOVE &&
            msg.message != PWLM_CARETBLINK) {
            d->caret_show(0);
            caretHidden = true;
        }
        // While a message is handled, the shared modifiers are those it was posted with, not those
        // of the moment.
        s.mods = msg.mods;
        // The document keys come first, so an accelerator on Ctrl+F6 cannot take over the step
        // between documents.
        if (translateDocumentKeys(msg) || translateAccelerator(msg)) continue;
        pwl_win_proc(msg.hwnd, msg.message, msg.wparam, msg.lparam);
        if (until && !pwl_win_is_valid(until)) break;
    }
    // A handler that pumped from inside its own message gets that message's modifiers back.
    s.mods = savedMods;
    if (s.caret_owner) {
        if (caretHidden) d->caret_show(1);
        pwl_caret_refresh(0);
    }
    return 1;
}

}  // namespace

// Answers 0 only when a quit message was taken; an empty queue gives 1.
PwlFlag pwl_app_pump(uint32_t first, uint32_t last, PwlNwnd window) {
    return pumpQueue(first, last, window, nullptr);
}

PwlFlag pwl_app_pump_while(PwlWindow* window) {
    return pumpQueue(0, 0, nullptr, window);
}

void pwl_app_wait_input(int32_t milliseconds) {
    if (pwl_ws().queue.empty()) pwl_drv()->wait_input(milliseconds);
}

PwlFlag pwl_app_process_pending() {
    return pwl_app_pump(0, 0, nullptr);
}

void pwl_app_accept_quit() {
    pwl_ws().quit_accepted = 1;
}

void pwl_win_state_restart();

PwlFlag pwl_app_start(void* kept, void* task_handler, PwlAppConfig* config) {
    pwl_win_state_restart();
    PwlWinState& s = pwl_ws();
    PwlInstance* inst = s.owner;
    if (!inst) return 0;
    PwlNativeDriver* d = pwl_drv();
    inst->app_run_arg = kept;
    s.config = config;
    pwl_attr_set_privileged(nullptr, kPwlAttrAppConfig, reinterpret_cast<PwlAttrValue>(config));
    // A debug mode of 2 is undecided: it turns to 1 if a file PWLDEBUG exists in the current
    // directory and to 0 otherwise.
    if (inst->debug_mode == 2) inst->debug_mode = access("PWLDEBUG", F_OK) == 0 ? 1 : 0;
    if (!pwl_res_get_string(30399, inst->short_title, sizeof inst->short_title)) {
        inst->short_title[0] = 0;
        pwl_err_raise(kPwlErrShortTitleMissing);
    }
    // The config receives a pointer to the instance's buffer, not a copy, and only if it brought
    // no title of its own.
    if (config && !config->short_title) config->short_title = inst->short_title;
    int32_t accelSize = pwl_res_size(kPwlResAccelerators, 9001, nullptr);
    if (accelSize < 0) {
        pwl_err_raise(kPwlErrAcceleratorsMissing);
    } else {
        // The extra zero byte ends the text for the parser, which takes a C string.
        std::string text(static_cast<size_t>(accelSize) + 1, '\0');
        if (pwl_res_load(kPwlResAccelerators, 9001, nullptr, text.data(), static_cast<size_t>(accelSize)) >=
            0)
            s.accelerators = parseAccelerators(text.c_str());
        // translateAccelerator works only while this attribute is non-zero, so clearing it
        // switches the table off.
        pwl_attr_set_privileged(nullptr, kPwlAttrAccelerators, 9001);
    }
    // The window menu is loaded before the task window is created, so that it is there when menu
    // bars are built.
    if (pwl_attr_get_internal(nullptr, kPwlAttrMdiMode)) {
        extern PwlNmenu pwl_menu_load_window_menu(char* title, int size);
        s.window_menu = pwl_menu_load_window_menu(s.window_menu_title, sizeof s.window_menu_title);
    }
    PwlNativeCreate util{PWLN_TOPLEVEL, "pwl320util100", "", PWLN_WS_DISABLED, 0, 0, 100, 100, nullptr, 0};
    s.utility = d->create_window(&util);

    // The screen record comes first because the task is created as its child.
    s.screen = pwl_win_make_record(kPwlKindScreen, kPwlTypeScreen, nullptr, nullptr, 0);
    if (!s.screen) return 0;
    pwl_attr_set_privileged(nullptr, kPwlAttrScreenRecord, reinterpret_cast<PwlAttrValue>(s.screen));
    if (pwl_attr_get_internal(nullptr, kPwlAttrNoTaskWindow)) {
        PwlWindow* t =
            pwl_win_make_record(kPwlKindTaskNoWindow, kPwlTypeTask, s.screen, task_handler, 0xffffffffu);
        if (!t) return 0;
        s.task = t;
        pwl_attr_set_privileged(nullptr, kPwlAttrTaskWindow, reinterpret_cast<PwlAttrValue>(t));
        // This task has no native window that could report its creation and size, so both events
        // are made here, with the screen's dimensions as the size.
        PwlEvent ev{};
        ev.kind = kPwlEvCreate;
        pwl_win_dispatch_event(t, &ev);
        ev = PwlEvent{};
        ev.kind = kPwlEvSize;
        ev.size.height = static_cast<int16_t>(pwl_attr_get_internal(nullptr, kPwlAttrScreenHeight));
        ev.size.width = static_cast<int16_t>(pwl_attr_get_internal(nullptr, kPwlAttrScreenWidth));
        pwl_win_dispatch_event(t, &ev);
    } else {
        // An event mask of 0 means that none was chosen, and the task then receives every event.
        uint32_t mask = static_cast<uint32_t>(pwl_attr_get_internal(nullptr, kPwlAttrTaskEventMask));
        s.task = pwl_win_create(
            kPwlTypeTask, reinterpret_cast<const PwlRect*>(pwl_attr_get_internal(nullptr, kPwlAttrTaskRect)),
            config ? config->task_title : "", config ? config->menu_bar : 0, s.screen,
            static_cast<uint32_t>(pwl_attr_get_internal(nullptr, kPwlAttrTaskFlags)),
            mask ? mask : 0xffffffffu, task_handler, pwl_attr_get_internal(nullptr, kPwlAttrTaskData));
        if (!s.task) return 0;
    }
    return 1;
}

// Pumps until a quit message is taken. The idle hook runs after each emptied queue, and because it
// may post messages itself, the loop waits for input only if the queue is still empty. The result
// is 0 after a failed start as well as after a normal end.
int16_t pwl_app_run(void* kept, void* task_handler, PwlAppConfig* config) {
    PwlWinState& s = pwl_ws();
    PwlInstance* inst = s.owner;
    if (!pwl_app_start(kept, task_handler, config)) return 0;
    PwlNativeDriver* d = pwl_drv();
    while (pwl_app_pump(0, 0, nullptr)) {
        void* hook = reinterpret_cast<void*>(pwl_attr_get_internal(nullptr, kPwlAttrNativeHook));
        if (hook && inst->call_native_hook) {
            int32_t result = 0;
            inst->call_native_hook(hook, 0, PWLM_ENTERIDLE, 0, 0, reinterpret_cast<intptr_t>(&result));
        }
        if (s.queue.empty()) d->wait_input(-1);
    }
    return 0;
}
