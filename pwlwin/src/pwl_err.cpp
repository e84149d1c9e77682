// The error path: numbered reports to the program, the soft error state and
// assertions.
#include <cstdio>

#include "pwlwin/src/pwl.h"

namespace {
// Texts the layer is asked for before any instance exists keep their status here.
int32_t gSoftErrorNoInstance = 0;
}  // namespace

void pwl_err_raise(int32_t code) {
    PwlInstance* inst = pwl_app_get_instance();
    if (inst && inst->error_callback) inst->error_callback(code);
}

void pwl_err_report_if(int condition, int32_t code) {
    if (condition) pwl_err_raise(code);
}

int32_t pwl_err_get_state() {
    PwlInstance* inst = pwl_app_get_instance();
    return inst ? inst->soft_error : gSoftErrorNoInstance;
}

void pwl_err_set_state(int32_t value) {
    PwlInstance* inst = pwl_app_get_instance();
    if (inst)
        inst->soft_error = value;
    else
        gSoftErrorNoInstance = value;
}

void pwl_assert(int condition, const char* file, int line) {
    if (condition) return;
    char text[512];
    std::snprintf(text, sizeof text, "Assertion failed: file %s, line %d", file ? file : "", line);
    pwl_alert_fatal(text);
}

void pwl_assert_text(const char* message, int condition, const char* file, int line) {
    if (condition) return;
    char text[512];
    std::snprintf(text, sizeof text, "Assertion failed: file %s, line %d, %s", file ? file : "", line,
                  message ? message : "");
    pwl_alert_fatal(text);
}
