// Message boxes of the layer and the fatal error.
#include "pwlwin/src/pwl_alert.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_str.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// Passed by address as the dialog's data, so pwl_alert_handler reads the captions and writes the
// answer straight into runAlert's stack frame. The record must therefore outlive the dialog.
struct AlertRecord {
    int32_t result;
    const char* text;
    const char* caption1;
    const char* caption2;
    const char* caption3;
    int32_t icon;
};

// Shared between pwl_msg_get_text and its handler. The buffer field doubles as the answer: the
// handler sets it to null on cancel.
struct TextRecord {
    const char* prompt;
    char* buffer;
    int32_t size;
};

char gNoInstanceBuffer[300];

// Each formatted message lands in the same buffer, so a returned text holds only until the next
// call of format.
char* messageBuffer() {
    PwlInstance* inst = pwl_app_get_instance();
    return inst ? inst->message : gNoInstanceBuffer;
}

// Works on a copy of the argument list, so the caller's list stays unread. A null format gives an
// empty text, and at most 299 characters plus the terminator are kept.
const char* format(const char* fmt, va_list args) {
    char* buffer = messageBuffer();
    if (!fmt) fmt = "";
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(buffer, 300, fmt, copy);
    va_end(copy);
    return buffer;
}

// A text of the resource library; the caller's soft error state stays as it was.
std::string resString(int id, const char* fallback) {
    char buffer[256];
    int32_t state = pwl_err_get_state();
    // The std::string takes its own copy, so the result does not depend on the local buffer after
    // the return.
    std::string text = pwl_res_get_string_or(id, buffer, sizeof buffer, fallback);
    pwl_err_set_state(state);
    return text;
}

void* handlerOf(int32_t (*f)(PwlWindow*, PwlEvent*)) {
    return reinterpret_cast<void*>(f);
}

// A native box; a run without a display writes the text to standard error instead and answers OK.
int nativeBox(PwlNwnd owner, const char* text, const char* title, uint32_t style) {
    PwlNativeDriver* d = pwl_drv();
    // This test comes before any native call, so a run without a display never waits for a user;
    // owner and style are ignored there.
    if (d->is_headless()) {
        std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
        return 1;
    }
    return d->message_box(owner, text, title, style);
}

int32_t runAlert(int32_t icon, const char* c1, const char* c2, const char* c3, int32_t dialog,
                 const char* fmt, va_list args) {
    // The result starts at -1 and keeps that value unless a control reports in, which is how
    // callers can tell closing from a button press.
    AlertRecord rec{-1, format(fmt, args), c1, c2, c3, icon};
    if (!pwl_dlg_create_from_res(kPwlTypeModal, dialog, 0xffffffffu, handlerOf(pwl_alert_handler),
                                 reinterpret_cast<PwlAttrValue>(&rec)))
        pwl_err_raise(34000);
    return rec.result;
}

// A control absent from the dialog is skipped, so one handler can serve templates with different
// sets of controls. A null text clears the control.
void setControlText(PwlWindow* dlg, int id, const char* text) {
    if (PwlWindow* c = pwl_ctl_get(dlg, id)) pwl_win_set_title(c, text ? text : "");
}

}  // namespace

int32_t pwl_alert_handler(PwlWindow* w, PwlEvent* e) {
    auto* rec = reinterpret_cast<AlertRecord*>(pwl_win_get_data(w));
    // Without a record there is nothing to fill in or answer, so the event is simply reported as
    // handled.
    if (!rec) return 1;
    PwlNativeDriver* d = pwl_drv();
    switch (e->kind) {
        case kPwlEvCreate: {
            // The ids pair with the captions in the order 1, 4, 2. pwl_msg_ask relies on the same
            // order when it turns the id back into 0, 1 or 2, so change both together.
            const struct {
                int id;
                const char* caption;
            } buttons[] = {{1, rec->caption1}, {4, rec->caption2}, {2, rec->caption3}};
            for (const auto& b : buttons) {
                PwlWindow* c = pwl_ctl_get(w, b.id);
                if (!c) continue;
                // A null caption hides its button. An error box passes only "OK", so controls 4
                // and 2 are hidden if its template has them.
                if (b.caption)
                    pwl_win_set_title(c, b.caption);
                else
                    pwl_win_show(c, 0);
            }
            // The attribute holds a control id, not a button position: 4 selects the second
            // button. If the dialog has no such control, the template's own default stays.
            int32_t def = static_cast<int32_t>(pwl_attr_get_internal(nullptr, kPwlAttrAlertDefaultButton));
            if (PwlWindow* c = pwl_ctl_get(w, def)) {
                // The mark is cleared on the other buttons as well as set on the chosen one, so
                // two buttons never both show as default.
                for (int id : {1, 4, 2})
                    if (PwlWindow* o = pwl_ctl_get(w, id))
                        d->control_op(o->native, PWLN_CT_SET_DEFAULT, o == c ? 1 : 0, 0, nullptr, 0);
                d->set_focus(c->native);
            }
            // The choice of default button serves one alert only; going back to 1 here keeps it
            // from leaking into the next.
            pwl_attr_set_privileged(nullptr, kPwlAttrAlertDefaultButton, 1);
            setControlText(w, 5, rec->text);
            if (PwlWindow* icon = pwl_ctl_get(w, 9001))
                d->control_op(icon->native, PWLN_CT_SET_ICON, rec->icon, 0, nullptr, 0);
            return 1;
        }
        case kPwlEvClose:
            // The result is left untouched, so a closed box reports -1 to runAlert.
            pwl_win_destroy(w);
            return 1;
        case kPwlEvControl:
            // The id is stored before the window is destroyed, while the record is still reached
            // through a live dialog.
            rec->result = e->control.id;
            pwl_win_destroy(w);
            return 1;
        default:
            return 1;
    }
}

int32_t pwl_msg_ask(const char* c1, const char* c2, const char* c3, const char* fmt, va_list args) {
    // The template follows the last caption given: two captions and a null third choose 9070, a
    // single one 9071, and any third caption 9051.
    int32_t dialog = c3 ? 9051 : c2 ? 9070 : 9071;
    int32_t r = runAlert(32514, c1, c2, c3, dialog, fmt, args);
    switch (r) {
        case 1:
            return 0;
        case 4:
            return 1;
        case 2:
            return 2;
        // Closing the box leaves -1, which ends up here and counts as the first button.
        default:
            return 0;
    }
}

int32_t pwl_msg_ask_v(const char* c1, const char* c2, const char* c3, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int32_t r = pwl_msg_ask(c1, c2, c3, fmt, args);
    va_end(args);
    return r;
}

int32_t pwl_msg_error(const char* fmt, va_list args) {
    // Numbers 31001 and 31004 of the resource library are the texts of the
    // layer's own error codes, so the button caption and the about-box text
    // below are built in.
    return runAlert(32513, "OK", nullptr, nullptr, 9052, fmt, args);
}

int32_t pwl_msg_error_v(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int32_t r = pwl_msg_error(fmt, args);
    va_end(args);
    return r;
}

int32_t pwl_msg_alert(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const char* text = format(fmt, args);
    va_end(args);
    // The title is fetched through resString's own buffer, so the text already formatted in the
    // message buffer is not disturbed.
    std::string title = resString(31026, "Alert");
    return nativeBox(pwl_drv()->get_focus(), text, title.c_str(), PWLN_MB_ICONWARNING);
}

int32_t pwl_msg_warning(const char* fmt, va_list args) {
    const char* text = format(fmt, args);
    PwlInstance* inst = pwl_app_get_instance();
    // Keeps a separate copy, because the shared message buffer is overwritten by the next message.
    if (inst) std::snprintf(inst->last_warning, sizeof inst->last_warning, "%s", text);
    std::string title = resString(9100, "Orvane");
    return nativeBox(pwl_win_get_modal_owner(kPwlTypeModal), text, title.c_str(), PWLN_MB_ICONWARNING);
}

int32_t pwl_msg_warning_v(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int32_t r = pwl_msg_warning(fmt, args);
    va_end(args);
    return r;
}

// The order matters: record the text, run the hook, log, show the box, tidy up, then unwind.
// Nothing after pwl_app_unwind runs, so any new cleanup belongs before it.
void pwl_msg_fatal(const char* fmt, va_list args) {
    const char* text = format(fmt, args);
    PwlInstance* inst = pwl_app_get_instance();
    if (inst) std::snprintf(inst->fatal_message, sizeof inst->fatal_message, "%s", text);
    if (inst && inst->attr_store) {
        auto hook = reinterpret_cast<void (*)()>(pwl_attr_get_internal(nullptr, kPwlAttrFatalHook));
        if (hook) hook();
    }
    // A fatal error raised while an earlier one is being handled gets no second box, just a log
    // line and beeps before the unwind.
    if (inst && inst->in_fatal) {
        pwl_debug_printf("RECURSIVE FATAL");
        for (int i = 0; i < 6; ++i) pwl_beep();
        pwl_app_unwind(1);
    }
    // Set before the log and the box, since either may lead to code that fails again.
    if (inst) inst->in_fatal = 1;
    pwl_debug_printf("FATAL: %s", text);
    std::string title = resString(31019, "System Error");
    nativeBox(pwl_drv()->get_focus(), text, title.c_str(), PWLN_MB_ICONWARNING | PWLN_MB_SYSTEMMODAL);
    pwl_cursor_unobscure();
    pwl_menu_release_all();
    if (inst) inst->app_ending = 1;
    pwl_app_unwind(1);
}

void pwl_msg_fatal_v(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // pwl_msg_fatal does not return, so no va_end can follow it.
    pwl_msg_fatal(fmt, args);
}

// ---------------------------------------------------------------------------
// Text input.

int32_t pwl_get_text_handler(PwlWindow* w, PwlEvent* e) {
    auto* rec = reinterpret_cast<TextRecord*>(pwl_win_get_data(w));
    if (!rec) return 1;
    switch (e->kind) {
        case kPwlEvCreate:
            setControlText(w, 4, rec->prompt);
            setControlText(w, 5, rec->buffer);
            // Selects the whole starting text, so that typing replaces it.
            if (PwlWindow* c = pwl_ctl_get(w, 5)) pwl_ctl_set_text_sel(c, 0, 32767);
            return 1;
        case kPwlEvControl:
            if (e->control.id == 1) {
                // The text must be read before the dialog is destroyed, because the control goes
                // with it.
                if (PwlWindow* c = pwl_ctl_get(w, 5)) pwl_win_get_title(c, rec->buffer, rec->size);
                pwl_win_destroy(w);
            } else if (e->control.id == 2) {
                // Only the pointer in the record is cleared; the caller's characters stay as they
                // were.
                rec->buffer = nullptr;
                pwl_win_destroy(w);
            }
            return 1;
        case kPwlEvClose:
            pwl_win_destroy(w);
            return 1;
        default:
            return 1;
    }
}

char* pwl_msg_get_text(const char* prompt, char* buffer, int32_t size) {
    // The buffer is input as well as output: its contents appear as the starting text, so it must
    // hold a terminated string on entry.
    if (!buffer || size <= 0) return nullptr;
    TextRecord rec{prompt, buffer, size};
    if (!pwl_dlg_create_from_res(kPwlTypeModal, 9059, 0xffffffffu, handlerOf(pwl_get_text_handler),
                                 reinterpret_cast<PwlAttrValue>(&rec)))
        pwl_err_raise(34006);
    return rec.buffer;
}

// ---------------------------------------------------------------------------
// About box.

int32_t pwl_about_handler(PwlWindow* w, PwlEvent* e) {
    auto* result = reinterpret_cast<int32_t*>(pwl_win_get_data(w));
    if (!result) return 1;
    switch (e->kind) {
        case kPwlEvDestroy:
            // Destroying a dialog that gave no answer turns -1 into 0. A remaining -1 thus tells
            // pwl_msg_about that no dialog ever came up.
            if (*result == -1) *result = 0;
            return 1;
        case kPwlEvClose:
            *result = 0;
            pwl_win_destroy(w);
            return 1;
        case kPwlEvControl:
            *result = e->control.id;
            pwl_win_destroy(w);
            return 1;
        default:
            return 1;
    }
}

void pwl_msg_about() {
    int32_t id = 9050;
    auto* config = reinterpret_cast<const PwlAppConfig*>(pwl_attr_get_internal(nullptr, kPwlAttrAppConfig));
    // The program can supply its own dialog id; zero keeps the built-in 9050.
    if (config && config->about_box) id = config->about_box;
    int32_t result = -1;
    pwl_dlg_create_from_res(kPwlTypeModal, id, 0xffffffffu, handlerOf(pwl_about_handler),
                            reinterpret_cast<PwlAttrValue>(&result));
    if (result == -1) {
        pwl_msg_alert("%s", "Can't show the about box");
    } else if (result == 1) {
        // Control 1 of the about box asks for help, which is passed on only if the program
        // installed a callback.
        PwlInstance* inst = pwl_app_get_instance();
        if (inst && inst->help_request) inst->help_request();
    }
}

// ---------------------------------------------------------------------------
// The layer's own boxes and the debug log.

int pwl_alert_box(void* owner, const char* text, const char* caption, int icon) {
    return nativeBox(static_cast<PwlNwnd>(owner), text, caption,
                     icon == kPwlBoxStop ? PWLN_MB_ICONSTOP : PWLN_MB_ICONWARNING);
}

void pwl_alert_warning(const char* text) {
    // The text goes through "%s" so that a percent sign in it, as in "50% full", is not read as a
    // format.
    pwl_msg_warning_v("%s", text ? text : "");
}

void pwl_alert_fatal(const char* text) {
    pwl_msg_fatal_v("%s", text ? text : "");
}

// Opens, appends and closes for each line, so a line is in the file even if the program ends right
// afterwards. It formats directly into the file and leaves the message buffer alone, which lets
// pwl_msg_fatal pass text from there. The result is 0 in every case.
int pwl_debug_printf(const char* fmt, ...) {
    PwlInstance* inst = pwl_app_get_instance();
    if (!inst || !inst->attr_store || !fmt) return 0;
    auto name = reinterpret_cast<const char*>(pwl_attr_get_internal(nullptr, kPwlAttrDebugLogName));
    if (!name || !*name) return 0;
    FILE* f = std::fopen(name, "a");
    if (!f) return 0;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(f, fmt, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
    return 0;
}
