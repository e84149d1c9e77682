#pragma once
// Platform flags, library loading and directory search, over Linux.
#include "core/types.h"

// Platform flags, set once at start-up.
void OsVersionInit();
Flag16 OsIsNtClass();
Flag16 OsFlag3();
Flag16 OsNewShell();
Flag16 OsVersion5OrLater();

// Raises the process's descriptor limit to at least `count` (start-up, before
// any file is opened); 1 when the limit allows that many.
Flag16 SetHandleCount(int count);

// Loads a library by its file name from the program's own library folder only
// (any folder in `file` is ignored); null after message 1335, 1337 or 1334.
void* LoadLibraryQuiet(const char* file);

// Directory search. Attributes of an entry: a folder, read-only (no write
// permission), hidden (a name starting with '.'); an entry with none of them
// counts as normal.
enum : std::uint32_t {
    kFindAttrReadOnly = 0x01,
    kFindAttrHidden = 0x02,
    kFindAttrDirectory = 0x10,
    kFindAttrNormal = 0x80,
};
struct FindSearch {
    std::uint32_t mask;
    char name[260];
    void* dir;          // the open folder listing
    char folder[260];   // in the file system's spelling, with a trailing '/'
    char pattern[260];  // name pattern ('*' and '?'), compared without regard to case
};
// `pattern` is a folder and a name pattern ("/data/*.tab"); 1 and the first
// entry's name when one meets the mask.
Flag16 FindFirstMatching(const char* pattern, std::uint32_t mask, FindSearch* search);
Flag16 FindNextMatching(FindSearch* search);
void FindEnd(FindSearch* search);

// The folder of the running program (with a trailing '/') and its library
// folder: <program folder>/../lib/.
const char* ProgramFolder();
const char* ProgramLibraryFolder();
