#pragma once
// The program's own tooltips: armed for a rectangle of a window, shown after
// a delay while the mouse rests there, gone when it leaves or the user acts.
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;

using TooltipTextFn = int32_t (*)(char* buffer, int32_t size);

enum : int32_t { kTooltipTimer = 666, kTooltipShortDelay = 200, kTooltipLongDelay = 800, kTooltipPoll = 50 };

// What the tooltip reads of the system; tests put a fake clock and cursor here.
struct TooltipPlatform {
    uint32_t (*nowMs)();
    void (*cursorPos)(int* h, int* v);  // screen coordinates
    void (*screenSize)(int* width, int* height);
};
void TooltipSetPlatform(const TooltipPlatform* platform);  // null: the system's

Flag16 TooltipShow(PwlWindow* window, const char* text, const PwlRect* rect, int quick);
Flag16 TooltipShowDynamic(PwlWindow* window, const char* text, const PwlRect* rect, int quick,
                          TooltipTextFn textCallback);
void TooltipHide();
void TooltipSetText(const char* text);
void TooltipSetEnabled(int on);
void TooltipSetDynamicEnabled(int on);
Flag16 TooltipDynamicEnabled();
// Hides the tooltip for clicks, keys, commands and the wheel; 1 when it hid one.
Flag16 TooltipFilterMessage(uint32_t message);
// One tick of the tooltip's timer; TooltipPoll runs it when it is due.
void TooltipTimerTick();
void TooltipPoll();

// State for callers and tests.
Flag16 TooltipArmed();
Flag16 TooltipVisible();
uint32_t TooltipInterval();  // the timer's interval, 0 when off
const char* TooltipShownText();
// The tooltip's window rectangle in screen coordinates while shown.
PwlRect TooltipWindowRect();
// Lines, widest line and its width of a text split at line feeds.
int TextMaxLineWidth(PwlWindow* window, const char* text, int* widest, int* widestWidth);

// The show-tooltips setting of the toolbars dialog.
Flag16 TooltipsWanted();
void TooltipsSetWanted(int on);
