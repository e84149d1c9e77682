#pragma once
// The message window: the floating text window the Print statement writes
// into. It keeps at most 8191 characters, drops whole lines from the top when
// full, scrolls to its end after every write and hides instead of closing.
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "geometry/styles.h"

struct PwlWindow;
struct PwlEvent;
struct PwlRect;

constexpr std::size_t kMsgWinTextSize = 8192;

struct MessageWinRec {
    int16_t shown;
    int16_t top, left;
    int16_t contentHeight, contentWidth;
    int16_t viewHeight, viewWidth;
    FontStyle font;  // starts as the program's window font
    int32_t lineHeight;
    char text[kMsgWinTextSize];  // lines end with carriage returns
};

// The text rules alone: appends `add` to `text` (a block of kMsgWinTextSize);
// `fullRedraw` is set when lines were dropped or the text was cleared.
void MsgWinAppendText(char* text, const char* add, int flags, bool* fullRedraw);

PwlWindow* CreateWindow1003(const PwlRect* rect);
PwlWindow* MessageWindow();
MessageWinRec* MessageWindowRecord();
// Measures the text in the record's font: line height, content size, view.
void PrintWindowPage(PwlWindow* window, MessageWinRec* record);
// Draws the text lines into another window (a layout frame on screen, on
// paper or in an export), from (left, top) in that window's pixels, in the
// record's font at the device's resolution and scale.
void PrintTextBlock(PwlWindow* target, const MessageWinRec* record, int32_t left, int32_t top);
// Appends text (flags bit 0: end it with a line break).
void Window1003SetText(const char* text, int flags);
void MessageWinEventHandler(PwlWindow* window, PwlEvent* event, void* record);
void MessageWinDestroy();
// Registers the message window's table (0 takes it back).
void MessageKindInstall(int on);
// The Print statement's output while the message window exists.
void MessageWinPrint(const char* text);
