#pragma once
// The status bar across the bottom of the frame: one message across its
// width, or six panes that the front window's kind fills. Two panes of a map
// open a small list that runs a statement for the choice.
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;
struct PwlEvent;

constexpr int kStatusPaneCount = 6;

struct StatusPane {
    int16_t autoSize = 1;
    PwlRect rect{3, 0, 3, 0};
    int16_t measure = 25;  // "X" characters that size panes 0 to 2
    int16_t shown = 0;
    int16_t popup = 0;
    char text[80] = {};
};

// Creates the bar hidden (kind 16, a child of the frame). 1, or 0 without memory.
Flag16 CreateStatusBar();
// Closes the bar and forgets its state (shut-down and tests).
void StatusBarDestroy();
PwlWindow* StatusBarWindow();

void StatusBarShow(int show);
Flag16 StatusBarIsShown();
int16_t StatusBarHeight();
void StatusBarLayout();
void StatusBarSetMessage(const char* text);
// A typed or pasted text held `replaced` characters the system set cannot: the
// status bar says so, once for the text, without taking the keyboard from the
// edit (a notice when there is no status bar).
void StatusBarTextLoss(int replaced);
void StatusBarSetPaneMessage(const char* text, int32_t icon);
void StatusBarSetPaneText(int pane, const char* text);
void StatusBarRedraw(int all);
void StatusBarUpdateFor(PwlWindow* window);
// The menu help of a menu tag (the frame's tags, frame/menus.h).
void StatusBarMenuHelp(int32_t tag);
// A menu item was highlighted (flags 0x10 a submenu, 0x800 a separator) or
// the menu closed (flags 0xFFFF): its help text, or the panes again.
void StatusBarMenuSelect(int32_t item, uint32_t flags);
void StatusBarSetMode(int which, int value);
// Lays the panes out again; with measure, their widths from their texts.
void StatusBarLayoutPanes(int measure);

// What the bar holds (tests and the automation status call-back).
const StatusPane* StatusBarPane(int pane);
const char* StatusBarMessage();
Flag16 StatusBarPanesDrawn();
// The TAB-joined texts of the shown panes (at most 255 characters).
void StatusBarJoinedPanes(char* out, int size);

void StatusBarWindowEvents(PwlWindow* window, PwlEvent* event, void* record);

// ---- The popup list of panes 0 and 1 of a map ----
struct StatusPopupRec {
    PwlWindow* front;
    int32_t kind;
    int32_t pane;
};
Flag16 StatusPaneOpenPopup(int pane, PwlWindow* front, PwlWindow* bar);
PwlWindow* StatusPopupWindow();
void StatusPopupEventHandler(PwlWindow* window, PwlEvent* event, void* record);
// The popup's entries for a map and pane, with the entry to select; the
// layer of each entry (-1 for the fixed ones) goes to layers when given.
int StatusPopupEntries(PwlWindow* map, int pane, char entries[][80], int max, int32_t* layers, int* selected);
// The statement of a choice (index and text of the chosen entry); 0 when
// the choice gives none.
Flag16 StatusPopupStatement(PwlWindow* map, int pane, int index, const char* text, char* out, int size);
// The rows the popup's list shows for a number of entries (at most 10).
int StatusPopupRows(int entries);
