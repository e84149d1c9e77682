#pragma once
// The layer's help viewer: a topics dialog over the index of the help file
// "<application>.hlp", text dialogs of one topic each, and a page window for
// a text the program hands it.
#include "pwlwin/src/pwl_ctl.h"

void pwl_help_open();  // 6
// A page of text (lines separated by line feeds) in the viewer's page
// window, titled; the one page window is reused, the page it showed kept for
// its Back button. `links` (null: none) holds a line for each line of the
// text: what the line leads to, empty for a line that leads nowhere. 0 when
// it cannot be shown.
PwlFlag pwl_help_show_page(const char* title, const char* text, const char* links = nullptr);
// What the page window's links lead to: the application shows the page of a
// target (null: the contents) through pwl_help_show_page. 1 when it did.
using PwlHelpFollow = PwlFlag (*)(const char* target);
void pwl_help_set_follow(PwlHelpFollow follow);
int32_t pwl_help_page_handler(PwlWindow* window, PwlEvent* event);
int32_t pwl_help_topics_handler(PwlWindow* window, PwlEvent* event);  // 26
int32_t pwl_help_text_handler(PwlWindow* window, PwlEvent* event);    // 25

// What the viewer holds now (for tests and the frame's help entry).
struct PwlHelpInfo {
    int open;     // a help file is open
    int topics;   // the topic count
    int texts;    // text dialogs open
    int dialogs;  // help dialogs open, topics dialog included
    PwlWindow* topics_dialog;
    PwlWindow* newest_text;
    PwlWindow* page;  // the page window, or null
};
void pwl_help_info(PwlHelpInfo* out);
// Closes every help dialog and the file (the application's end).
void pwl_help_close_all();
