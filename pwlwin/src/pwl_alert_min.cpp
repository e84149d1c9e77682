/*
 * Answers alerts without any dialog by writing them to standard error. Warnings and fatal errors
 * also leave their text in the instance, when there is one, and a fatal error then runs the
 * program's hook and unwinds the application. The debug log is separate: it appends to a file
 * named by an attribute and needs the attribute store.
 */
#include "pwlwin/src/pwl_alert_min.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
void Record(char* slot, size_t size, const char* text) {
    if (!slot) return;
    std::snprintf(slot, size, "%s", text ? text : "");
}
}  // namespace

int pwl_alert_box(void* /*owner*/, const char* text, const char* caption, int /*icon*/) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return 1;
}

void pwl_alert_warning(const char* text) {
    PwlInstance* inst = pwl_app_get_instance();
    if (inst) Record(inst->last_warning, sizeof inst->last_warning, text);
    std::fprintf(stderr, "Warning: %s\n", text ? text : "");
}

[[noreturn]] void pwl_alert_fatal(const char* text) {
    PwlInstance* inst = pwl_app_get_instance();
    if (inst) {
        // Recorded before the hook runs, so the hook can already read the message.
        Record(inst->fatal_message, sizeof inst->fatal_message, text);
        // The fatal hook is the one hook called directly.
        if (inst->attr_store) {
            auto hook = reinterpret_cast<void (*)()>(pwl_attr_get_internal(nullptr, kPwlAttrFatalHook));
            if (hook) hook();
        }
        // Set before the unwind, as nothing after that call runs.
        inst->app_ending = 1;
    }
    std::fprintf(stderr, "Fatal error: %s\n", text ? text : "");
    pwl_app_unwind(1);
}

void pwl_debug_printf(const char* format, ...) {
    PwlInstance* inst = pwl_app_get_instance();
    if (!inst || !inst->attr_store || !format) return;
    auto name = reinterpret_cast<const char*>(pwl_attr_get_internal(nullptr, kPwlAttrDebugLogName));
    if (!name || !*name) return;
    FILE* f = std::fopen(name, "a");
    if (!f) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}
