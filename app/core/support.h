#pragma once
// Support files: the standard folders they are looked for in, the folder
// slots that remember where each was found, and the search-directory list.
#include "core/path.h"
#include "core/types.h"

enum : int {
    kFolderProgram = 0,
    kFolderUserProduct,     // $XDG_CONFIG_HOME/orvane/ (created)
    kFolderRoamingEdition,  // $XDG_CONFIG_HOME/orvane/Glasswing/780/ when it exists
    kFolderLocalEdition,    // $XDG_DATA_HOME/orvane/Glasswing/780/ when it exists
    kFolderCommonEdition,   // <first of $XDG_DATA_DIRS>/orvane/Glasswing/780/ when it exists
    kFolderExtra,           // never set
    kStdFolderCount
};

// Sets the standard folders (start-up, before any support file is used);
// runs the per-user set-up step on the way.
Flag16 StandardFoldersInit();
// The per-user set-up: when the machine's set-up number ("Registered" under
// the edition's key of the machine's settings) is newer than the user's, the
// user's edition folder is made and the number recorded for the user, so the
// step runs once per set-up. 1 when the user is up to date or was set up.
Flag16 PerUserSetupRun();
// Whether this run set the user up (the frame then runs "AddUser").
Flag16 PerUserSetupDone();
FolderKey SupportFolderGet(int which);
void SupportFolderSet(int which, FolderKey key);

// The open-file dialog and the folder chooser of the frame; without them (no
// windows) nothing is asked. A dialog answers 2 when a file was chosen.
using SupportOpenDialog = int (*)(char* path, const char* title, FileKind kind);
using SupportFolderDialog = int (*)(char* path, int flags);
void SupportSetDialogs(SupportOpenDialog open, SupportFolderDialog chooseFolder);

Flag16 FindSupportFile(char* name, FileKind kind, int ask);
void FolderSetForSlot(int slot, const char* path);
void FolderGetForSlot(int slot, char* out, int size);
int FolderChoose(char* path, int flags);

struct SearchPathRec {
    char list[1024];  // folders separated by ';'
    std::int16_t on;
};
SearchPathRec* SearchPathLoad();
void SearchPathFree(SearchPathRec* record);
Flag16 SearchPathFind(const SearchPathRec* record, const char* name, FileKind kind, char* out, int size);
Flag16 FindFileInTree(const char* folder, const char* name, FileKind kind, char* out, int size);
