#pragma once
// Names of the character sets, as statements and file headers write them.
#include "core/charset.h"

// The code of a name, without regard to case; "ANSI" is the system set; -1
// when the name is unknown.
CharsetCode CsFromName(const char* name);
// The name of a code 0..56; "" for other codes.
const char* CsName(CharsetCode code);
