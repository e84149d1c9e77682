#pragma once
// Temporary file names, renaming a handle's file and deleting groups of files.
#include "core/path.h"
#include "core/types.h"

// The private temporary folder of the process (created 0700 under $TMPDIR or
// /tmp when first asked for); its key is used when no folder is given.
Flag16 TempFolderInit();
FolderKey TempFolderGet();
void TempFolderSet(FolderKey key);
// Removes the private folder and what is left in it (shut-down).
void TempFolderShutdown();

// The next free name "~MAPnnnn.TMP" in the folder (or the temporary folder),
// created empty and exclusively so that no one else can take it. 1 on success.
Flag16 TempFileName(char* out, const char* folder);
// The same with "~MAPnnnn" followed by the extension ("TMP" when none).
Flag16 TempFileNameExt(char* out, const char* folder, const char* extension);
FileHandle TempFileNewHandle(const char* folder);
// Test hook: set both name counters.
void TempFileSetCounters(int value);

Flag16 FileRenameHandle(FileHandle* handle, const char* newPath, FileKind kind);
Flag16 FileDeleteGroup(const FileHandle* handles, int count);
