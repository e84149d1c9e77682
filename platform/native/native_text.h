#pragma once
// The one pair of text conversions between the program's bytes (the system
// character set) and the toolkit's UTF-8. Every text that enters or leaves the
// toolkit passes through it: titles, control texts, menus, drawn text, boxes,
// the clipboard and dialog templates. File names cross as the file system's
// names (UTF-8), converted by the core's path code, and stay so in the driver.
#include <string>

// Program bytes (length -1: up to the zero) as UTF-8.
std::string pwl_native_text_to_utf8(const char* text, int length = -1);
// UTF-8 as program bytes. A character the system set cannot hold becomes its
// replacement character; a text that held any is reported once, through the
// reporter the program registered (below).
std::string pwl_native_text_from_utf8(const char* utf8, int length = -1);
// The same without a report, for a text that is only compared or measured;
// *replaced counts the characters the set could not hold.
std::string pwl_native_text_from_utf8_quiet(const char* utf8, int length, int* replaced);

// Reports a text taken in that held `replaced` characters the set could not.
void pwl_native_text_loss(int replaced);
// Called with the count of replaced characters, once for each text taken in
// that the set could not hold; null: no report.
void pwl_native_set_text_loss_report(void (*report)(int replaced));
