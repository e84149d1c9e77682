#pragma once
// Small statements of the language core: Note, Print, WFS Refresh Table and
// Set File Timeout.
#include "core/types.h"

Flag16 NoteStatement();
Flag16 PrintStatement();
Flag16 WfsStatement();
Flag16 SetFileTimeoutStmt();

// Where Print output goes: the message window once the frame installs it;
// without a window, standard output, one line per Print.
void SetPrintOutput(void (*output)(const char* text));
// One line to where Print output goes now.
void PrintOutputText(const char* text);
