#pragma once
// Message boxes of the layer: the question, error and text-input dialogs, the
// about box, the two warning boxes and the fatal error. Texts are formatted
// into the instance's 300-character message buffer; longer ones are cut.
// A run without a display answers each box with its default button and tells
// the program so through the error callback (code 31010).
#include <cstdarg>

#include "pwlwin/src/pwl.h"

struct PwlWindow;
struct PwlEvent;

enum PwlBoxIcon : int { kPwlBoxNone = 0, kPwlBoxStop = 1, kPwlBoxWarning = 2, kPwlBoxInfo = 3 };

// Question with up to three buttons: 0, 1 or 2, the button pressed counted from 0; closing gives 0.
int32_t pwl_msg_ask(const char* caption1, const char* caption2, const char* caption3, const char* format,
                    va_list args);  // 611
int32_t pwl_msg_ask_v(const char* caption1, const char* caption2, const char* caption3, const char* format,
                      ...) __attribute__((format(printf, 4, 5)));
// Error box: 1 when its button was pressed, -1 when it was closed.
int32_t pwl_msg_error(const char* format, va_list args);  // 612
int32_t pwl_msg_error_v(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Native boxes with an OK button.
int32_t pwl_msg_alert(const char* format, ...) __attribute__((format(printf, 1, 2)));  // 230
int32_t pwl_msg_warning(const char* format, va_list args);                             // 614
int32_t pwl_msg_warning_v(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the fatal box and ends the application (PwlUnwind with value 1).
[[noreturn]] void pwl_msg_fatal(const char* format, va_list args);  // 613
[[noreturn]] void pwl_msg_fatal_v(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One-line text input: the buffer with the text typed, or null when cancelled.
char* pwl_msg_get_text(const char* prompt, char* buffer, int32_t size);  // 225
void pwl_msg_about();                                                    // 224

int32_t pwl_alert_handler(PwlWindow* window, PwlEvent* event);     // 233
int32_t pwl_about_handler(PwlWindow* window, PwlEvent* event);     // 232
int32_t pwl_get_text_handler(PwlWindow* window, PwlEvent* event);  // 234

// A message box with an OK button; answers 1.
int pwl_alert_box(void* owner, const char* text, const char* caption, int icon);
// Writes one line to the debug log (the file named by attribute 700) when one is set.
int pwl_debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));  // 227
