#pragma once
// The frame's side of running compiled programs: Ctrl+Break and pending
// events while a program runs, menu commands posted by programs, the
// commands and tools that programs own, and the front window they follow.
#include "core/types.h"

struct PwlWindow;
struct PwlEvent;

// Fills the interpreter's hooks the frame answers while it shows windows (install 1), or empties them.
void FrameProgramRunTimeInstall(int install);

// Run Menu Command's two roads: a command to the focused window as an
// internal command event, and a menu item (else a pad button) by its ID. An
// item that is greyed, or whose command is, runs nothing (1: the id was found).
Flag16 FramePostMenuCommand(int command);
Flag16 MenuRunItemByKey(int id);
// Whether a program is loaded; whether programs registered commands; a new
// front window (null: none) told to the loaded programs.
Flag16 FrameAppsAnyLoaded();
Flag16 FrameAppsCommandsRegistered();
void FrameAppsFrontWindow(PwlWindow* window);
// What the dispatcher asks before a window's own handler: 1 when a program
// took the event (its command, or a click of its tool).
Flag16 FrameProgramToolEvent(PwlWindow* window, PwlEvent* event);
