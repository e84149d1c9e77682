#pragma once
// The dialogs of the DXF import command and of the DXF export options.
#include "core/types.h"

struct DxfReader;
struct ExportOptions;

// The warning dialog of the reader: 1 go on, 2 stop, 4 go on and pass over
// further warnings; anything else stops. Without a display the warning is
// shown as a box and the answer is to go on.
int DxfWarningDialog(const char* text);
