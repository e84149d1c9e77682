// The window-layer side of the map dialog tests.
#include "tests/mapwin/mapdlgs_testwin.h"

#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Lets a test answer dialogs in code: DlgTestBegin stores an answer and installs Driver, which
// counts a dialog and hands it to that answer. Inside the answer the other helpers look controls
// up by id, then read or operate them. Answer and count are shared by the whole file, so a second
// begin replaces the first, and DlgTestEnd must follow before anything the answer captured goes
// away.
std::function<void(PwlWindow*)> gAct;
int gOpened = 0;

void Driver(PwlWindow* dialog, void*) {
    ++gOpened;
    if (gAct) gAct(dialog);
}

void Event(PwlWindow* dialog, int id, int type) {
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<int16_t>(id);
    e.control.type = static_cast<int16_t>(type);
    pwl_win_dispatch_event(dialog, &e);
}

}  // namespace

void DlgTestBegin(std::function<void(PwlWindow*)> act) {
    gAct = std::move(act);
    // Reset here and not in DlgTestEnd, so the count can still be read after the end call.
    gOpened = 0;
    pwl_dlg_set_test_driver(Driver, nullptr);
}

void DlgTestEnd() {
    pwl_dlg_set_test_driver(nullptr, nullptr);
    gAct = nullptr;
}

int DlgTestOpened() {
    return gOpened;
}

std::string DlgField(PwlWindow* dialog, int id) {
    char text[256] = "";
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_get_title(c, text, sizeof text);
    return text;
}

void DlgType(PwlWindow* dialog, int id, const char* text) {
    pwl_win_set_title(pwl_ctl_get(dialog, id), text);
}

void DlgClick(PwlWindow* dialog, int id) {
    pwl_ctl_click(pwl_ctl_get(dialog, id));
}

void DlgCloseBox(PwlWindow* dialog) {
    PwlEvent e{};
    e.kind = kPwlEvClose;
    pwl_win_dispatch_event(dialog, &e);
}

bool DlgChecked(PwlWindow* dialog, int id) {
    PwlWindow* c = pwl_ctl_get(dialog, id);
    return c && pwl_ctl_is_checked(c);
}

int DlgListCount(PwlWindow* dialog, int id) {
    PwlWindow* c = pwl_ctl_get(dialog, id);
    // -1 marks a missing control, as an empty list could give 0.
    return c ? pwl_list_count(c) : -1;
}

std::string DlgListText(PwlWindow* dialog, int id, int index) {
    char text[128] = "";
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_list_get_text(c, index, text, sizeof text);
    return text;
}

int DlgListSelected(PwlWindow* dialog, int id) {
    PwlWindow* c = pwl_ctl_get(dialog, id);
    return c ? pwl_list_first_selected(c) : -1;
}

void DlgListPick(PwlWindow* dialog, int id, int index) {
    PwlWindow* c = pwl_ctl_get(dialog, id);
    if (!c) return;
    pwl_list_select(c, index, 1);
    // Sent after the selection, so a handler that reads the list finds the new line.
    Event(dialog, id, kPwlCtlListBox);
}
