// Text between the program's bytes and the toolkit, through the core's
// character-set code (the toolkit's library reaches these through its host).
#include "platform/native/native_text.h"

#include <string>

#include "core/charset.h"

namespace {
void (*gTextLossReport)(int replaced) = nullptr;
}  // namespace

std::string pwl_native_text_to_utf8(const char* text, int length) {
    return CsSysToUtf8(text ? text : "", length);
}

std::string pwl_native_text_from_utf8_quiet(const char* utf8, int length, int* replaced) {
    int lost = 0;
    std::string out = CsSysFromUtf8(utf8 ? utf8 : "", length, &lost);
    if (replaced) *replaced = lost;
    return out;
}

std::string pwl_native_text_from_utf8(const char* utf8, int length) {
    int lost = 0;
    std::string out = pwl_native_text_from_utf8_quiet(utf8, length, &lost);
    pwl_native_text_loss(lost);
    return out;
}

void pwl_native_text_loss(int replaced) {
    if (replaced > 0 && gTextLossReport) gTextLossReport(replaced);
}

void pwl_native_set_text_loss_report(void (*report)(int replaced)) {
    gTextLossReport = report;
}
