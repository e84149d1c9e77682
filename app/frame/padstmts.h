#pragma once
// Button-pad statements: Create ButtonPad, Create ButtonPads As Default, Alter
// ButtonPad and Alter Button. They read the statement into a settings record
// and an array of button definitions (kestrel/paddefs.h) and hand them to the
// pad layer; a run without one (no windows) reads the statements and changes
// nothing. The frame installs them at its start in every mode.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "kestrel/paddefs.h"

ButtonDef InitButtonDef(int kind);
Flag16 ParseButtonKind(std::int16_t* kind);
// Appends buttons; the new count, or -1 on failure.
int ParseButtonList(std::vector<ButtonDef>* buttons);
// mode 1 Create, 2 Alter.
Flag16 ParsePadOption(int mode, PadSettings* settings);

// Installs the statements (off restores the interpreter's "not available").
void PadStatementsInstall(int on);
// The statements reach the pad layer (while the frame shows its pads) or
// are read and change nothing.
void PadStatementsUsePads(int on);
