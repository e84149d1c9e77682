#pragma once
// The file statements of compiled programs: Open File, Close File, Input #,
// Line Input, Print #, Write #, Get, Put, Seek; and Kill, which runs anywhere.
#include "core/types.h"

Flag16 OpenFileStatement();   // cursor on "file"
Flag16 CloseFileStatement();  // cursor on "file"
Flag16 InputStatement(int lineInput);
// writeFlag 1: Write # (items quoted, comma-separated); 0: Print # (one line).
Flag16 WriteStatement(int writeFlag);
Flag16 GetStatement();
Flag16 PutStatement();
Flag16 SeekStatement();
Flag16 KillStatement();
// Dispatcher entries (the statement's first keyword is current).
Flag16 InputHashStatement();
Flag16 LineInputStatement();
Flag16 WriteHashStatement();
