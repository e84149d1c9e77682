#pragma once
// The program's start-up mode, its initialisation on the frame's creation,
// its exit and its shut-down.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PwlWindow;

// Set only by ParseCommandLineSwitches.
struct FrameModes {
    Flag16 splash = 1;
    Flag16 noExec = 0;
    Flag16 server = 0;
    Flag16 automation = 0;
    Flag16 helpDiag = 0;
    Flag16 registration = 0;         // -RegServer / -UnregServer given
    Flag16 registerLast = 1;         // 1 when the last of the two was -RegServer
    Flag16 windowless = 0;           // the run shows no window (no display, statement files, server)
    Flag16 automationWindows = 0;    // an -Automation run under a display: its frame starts hidden
    std::vector<std::string> words;  // the command-line words after the program name
};
FrameModes* FrameModesGet();
void FrameModesReset();

// Brings the whole program up; runs on the frame's creation event (or, for a
// run without windows, from the program entry). 0: the caller ends the program.
Flag16 InitApplication();
// Releases what the initialisation started; a second call does nothing more.
void ShutdownApplication();
// Leaves the program: shut-down, then the frame closes (which ends the loop).
void FrameAppExit(int ask);
// The end of an exit the questions allowed: shut-down, then the frame window closes.
void FrameShutdownAndClose();
Flag16 AppExitInProgress();
void FrameCloseAfterFailedStart(PwlWindow* frame);
// The commands the frame handles itself when nothing above it does.
void FrameOwnCommand(PwlWindow* window, int32_t command);

// A run without windows: initialisation, the files run in turn as statements
// (Print and errors to the terminal), the start-up program, the shut-down.
// Gives the process exit status.
int FrameRunWithoutWindows(const std::vector<std::string>& files);
// A run that serves automation clients: the same initialisation without
// windows, then `serve` until it returns its exit status, then the shut-down.
int FrameRunServing(int (*serve)());
// Whether the service loop runs beside the frame's windows (an -Automation
// run under a display, whose frame starts hidden).
Flag16 FrameServesWithWindows();
// Runs `step` between the windows' events, waiting at most `waitMs` for
// either, until it gives 0 or the frame goes.
void FrameServeWithWindows(Flag16 (*step)(), int waitMs);
// Whether the frame is on the screen (0 without one); shows or hides it with
// its floating windows.
Flag16 FrameIsShown();
void FrameShowWithFloats(int show);

// The floating windows the frame makes at start: the message window (shown:
// Print writes into it), then, hidden, the Info, theme legend and statistics
// windows of their owner (FrameHooks::specialWindowsCreate).
void SpecialWindowsCreate();

// Tests: start the frame in an already begun window layer.
void FrameTestReset();

// The frame's title and the common settings that steer drawing from the
// start ("OffscreenBitmap", "ThinNodes").
void ReadStartupSettings();
// The preferences read at start: the screen resolution of paper
// conversions and the default styles of new objects.
void ApplyStartupPreferences();

// Button captions: each of the sixteen built-in captions (string numbers
// 5000 to 5014 and 5018) is replaced by its string when that is not empty.
void ButtonTextsLoad();
// The caption of a button string (kStrButtonOk ...); another number gives "".
const char* ButtonCaption(int stringId);
