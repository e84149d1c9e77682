#pragma once
// Identifiers of the statement language (table, column and variable names).
#include "core/types.h"

// A name of letters, digits, '#', '_' and '~', not starting with a digit or
// '#', with an optional type mark ($ @ % ! &) at the end.
Flag16 IsValidIdentifier(const char* text);
// Makes a name valid in place: other characters become '_', and a name that
// starts with a digit, '#' or a type mark gets a leading '_' (the name then keeps
// at most 31 characters).
void MakeValidIdentifier(char* text);
