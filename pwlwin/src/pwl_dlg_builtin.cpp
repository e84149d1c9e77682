// The layer's own dialog layouts (alerts, text input, about box, help
// viewer), used when the resource library has no compiled template of the
// number. Rectangles are in dialog units.
#include "pwlwin/src/pwl_ctl.h"

namespace {

// Goes into the units field of each entry that def builds, so all rectangles below are read in one
// unit.
constexpr int32_t kDu = 2;

// Rectangle sides come in the order top, left, bottom, right, the order PwlRect is filled in, not
// the x, y order of native calls. The record starts zeroed, so fields not set here stay 0. The
// control's id goes into word5.
PwlControlDef def(int32_t type, int16_t top, int16_t left, int16_t bottom, int16_t right, const char* title,
                  int32_t id, uint32_t flags = 0, int32_t icon = 0) {
    PwlControlDef d{};
    d.type = type;
    d.rect = PwlRect{top, left, bottom, right};
    // The titles are string literals, so the cast only fits the field's type: nothing may write
    // through it.
    d.title = const_cast<char*>(title);
    d.units = kDu;
    d.word5 = id;
    d.icon_id = icon;
    d.flags = static_cast<int32_t>(flags);
    return d;
}

// Takes height first, then width, and puts the box at 40, 40: dialog(72, 240) gives the rectangle
// 40, 40, 112, 280. Control rectangles count from the dialog's own corner, so an icon at 8, 8 lies
// inside it.
PwlControlDef dialog(int16_t height, int16_t width, const char* title) {
    return def(kPwlTypeModal, 40, 40, static_cast<int16_t>(40 + height), static_cast<int16_t>(40 + width),
               title, 0);
}

// Ends each layout. pwl_dlg_builtin hands out a bare pointer without a count, so a reader can find
// the end only by this zeroed entry, and a new layout needs it last.
const PwlControlDef kEnd{};

// Question boxes: icon, message and up to three buttons (ids 1, 4, 2).
const PwlControlDef kAsk3[] = {
    dialog(72, 240, "Orvane"),
    def(kPwlCtlIcon, 8, 8, 28, 28, nullptr, 0, 0, 9001),
    def(kPwlCtlText, 8, 36, 48, 232, "", 5),
    def(kPwlCtlPushButton, 52, 44, 66, 104, "Yes", 1, kPwlCtlDefault),
    def(kPwlCtlPushButton, 52, 110, 66, 170, "No", 4),
    def(kPwlCtlPushButton, 52, 176, 66, 236, "Cancel", 2),
    kEnd,
};
// Yes and No move one place to the right but keep ids 1 and 4, so an answer means the same as in
// kAsk3. No entry has id 2 here.
const PwlControlDef kAsk2[] = {
    dialog(72, 240, "Orvane"),
    def(kPwlCtlIcon, 8, 8, 28, 28, nullptr, 0, 0, 9001),
    def(kPwlCtlText, 8, 36, 48, 232, "", 5),
    def(kPwlCtlPushButton, 52, 110, 66, 170, "Yes", 1, kPwlCtlDefault),
    def(kPwlCtlPushButton, 52, 176, 66, 236, "No", 4),
    kEnd,
};
// The single button takes the rightmost place and id 1, the same id as Yes in the larger boxes.
const PwlControlDef kAsk1[] = {
    dialog(72, 240, "Orvane"),
    def(kPwlCtlIcon, 8, 8, 28, 28, nullptr, 0, 0, 9001),
    def(kPwlCtlText, 8, 36, 48, 232, "", 5),
    def(kPwlCtlPushButton, 52, 176, 66, 236, "OK", 1, kPwlCtlDefault),
    kEnd,
};
// Holds the same entries as kAsk1 but is its own array, so a change to one does not reach the
// other.
const PwlControlDef kError[] = {
    dialog(72, 240, "Orvane"),
    def(kPwlCtlIcon, 8, 8, 28, 28, nullptr, 0, 0, 9001),
    def(kPwlCtlText, 8, 36, 48, 232, "", 5),
    def(kPwlCtlPushButton, 52, 176, 66, 236, "OK", 1, kPwlCtlDefault),
    kEnd,
};
// Id 5 is the edit field here and id 4 the text above it, whereas in the question boxes 5 is the
// message and 4 the No button.
const PwlControlDef kGetText[] = {
    dialog(64, 240, "Orvane"),
    def(kPwlCtlText, 8, 8, 18, 232, "", 4),
    def(kPwlCtlEdit, 22, 8, 34, 232, "", 5),
    def(kPwlCtlPushButton, 44, 110, 58, 170, "OK", 1, kPwlCtlDefault),
    def(kPwlCtlPushButton, 44, 176, 58, 236, "Cancel", 2),
    kEnd,
};
// The default OK button has id 2 and Help has id 1, so code handling this box can't take 1 as the
// confirming answer.
const PwlControlDef kAbout[] = {
    dialog(64, 200, "About Orvane"),
    def(kPwlCtlText, 8, 8, 36, 192, "Orvane", 3, kPwlCtlCentre),
    def(kPwlCtlPushButton, 44, 64, 58, 124, "Help", 1),
    def(kPwlCtlPushButton, 44, 132, 58, 192, "OK", 2, kPwlCtlDefault),
    kEnd,
};
// Show is the default button but starts disabled, so it has to be enabled before it can be used.
const PwlControlDef kHelpTopics[] = {
    def(kPwlTypeModeless, 20, 20, 196, 220, "Help Topics", 0),
    def(kPwlCtlListBox, 6, 6, 140, 194, nullptr, 4),
    def(kPwlCtlCheckBox, 144, 6, 156, 194, "New window for each topic", 6),
    def(kPwlCtlPushButton, 160, 70, 174, 130, "Show", 1, kPwlCtlDefault | kPwlCtlDisabled),
    def(kPwlCtlPushButton, 160, 134, 174, 194, "Close", 2),
    kEnd,
};
// Shares its frame, list and button places with kHelpPage. Ids 6 and 5 step back and forward here,
// while there 5 follows the chosen line.
const PwlControlDef kHelpText[] = {
    def(kPwlTypeModeless, 30, 230, 226, 490, "Help", 0),
    def(kPwlCtlListBox, 6, 6, 160, 254, nullptr, 4, kPwlCtlReadOnly),
    def(kPwlCtlPushButton, 174, 6, 188, 66, "Topics", 1),
    def(kPwlCtlPushButton, 174, 70, 188, 130, "<< Previous", 6),
    def(kPwlCtlPushButton, 174, 134, 188, 194, "Next >>", 5),
    def(kPwlCtlPushButton, 174, 198, 188, 254, "Close", 2, kPwlCtlDefault),
    kEnd,
};

// The page window of help pages: the page's lines (4), Contents (1), Back
// (6), Go To (5, the line chosen) and Close (2).
const PwlControlDef kHelpPage[] = {
    def(kPwlTypeModeless, 30, 230, 226, 490, "Help", 0),
    def(kPwlCtlListBox, 6, 6, 160, 254, nullptr, 4),
    def(kPwlCtlPushButton, 174, 6, 188, 66, "&Contents", 1),
    def(kPwlCtlPushButton, 174, 70, 188, 130, "<< &Back", 6),
    def(kPwlCtlPushButton, 174, 134, 188, 194, "&Go To", 5, kPwlCtlDefault | kPwlCtlDisabled),
    def(kPwlCtlPushButton, 174, 198, 188, 254, "Close", 2),
    kEnd,
};

// The cancel dialog of print jobs: the title (4), the status line (5) and Cancel (2).
const PwlControlDef kPrintAbort[] = {
    def(kPwlTypeModeless, 40, 40, 112, 240, "Printing", 0),
    def(kPwlCtlText, 8, 8, 20, 192, "", 4, kPwlCtlCentre),
    def(kPwlCtlText, 24, 8, 36, 192, "", 5, kPwlCtlCentre),
    def(kPwlCtlPushButton, 46, 70, 60, 130, "Cancel", 2, kPwlCtlDefault),
    kEnd,
};

}  // namespace

// Returns a static array that ends with kEnd and that the caller must not free. Numbers without a
// layout give null, so the result needs a check before its first entry is read.
const PwlControlDef* pwl_dlg_builtin(int32_t id) {
    switch (id) {
        case 9051:
            return kAsk3;
        case 9070:
            return kAsk2;
        case 9071:
            return kAsk1;
        case 9052:
            return kError;
        case 9059:
            return kGetText;
        case 9050:
            return kAbout;
        case 9057:
            return kHelpTopics;
        case 9058:
            return kHelpText;
        case 9061:
            return kHelpPage;
        case 9055:
            return kPrintAbort;
        default:
            return nullptr;
    }
}
