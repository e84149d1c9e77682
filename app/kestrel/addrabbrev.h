#pragma once
// The address abbreviation file: cuts and replacements that normalise an
// address whose name the matcher does not find. Read once per session.
#include "core/types.h"

// Looks for the file (the program's base name with the abbreviation
// extension) in the standard folders and opens it; 0 when there is none.
FileHandle AbbrevFileOpen();
// Reads the file into the session's table (two passes, one exactly sized
// block); 1 once it is loaded.
Flag16 AbbrevTableLoad(FileHandle file);
Flag16 AbbrevTableLoaded();
// The session's file handle (0 when not found or not looked for yet).
FileHandle AbbrevFileHandle();
// Normalises the text in place (room for `size` bytes); 1 when a cut or a
// replacement applied.
Flag16 AbbrevApply(char* text, int size);
// Forgets the table and the file (the session's end).
void AbbrevSessionFree();
