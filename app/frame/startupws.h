#pragma once
// The start-up workspace: the session written at exit into the user's
// settings folder (by the start-up preferences) and opened again at the next start.
#include <string>

#include "core/types.h"

// The folder of the preferences file joined with the program's base name and
// the workspace extension.
std::string StartupWorkspacePath();
// The file name alone ("orvane.kws").
std::string StartupWorkspaceName();
// At start: runs the start-up workspace when the preferences ask to open the
// last session again and the file exists. 1 when nothing was to be done or it ran.
Flag16 StartupWorkspaceOpen();
// The exit's question, when the preferences ask for one: 0 when cancelled.
// Answering No leaves the session unwritten for this exit.
Flag16 StartupWorkspaceAsk();
// At shut-down: writes the session when the preferences say so and the exit's
// question (if any) was not answered No.
void StartupWorkspaceWrite();
