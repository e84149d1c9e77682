#pragma once
// The short entry points of the open and save dialogs that the rest of the
// program calls; each passes its arguments on to OpenFileDialogRun or
// SaveFileDialogRun and gives their answer (2 chosen, 1 cancelled, 0 failed).
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/filedlg.h"

// One file. `option` (the open option of the tables dialog, may be null) is
// left as the caller set it: the dialog has no option list of its own here.
int FileDlgOpen(char* path, const char* title, std::int32_t flags, FileKind* kind, std::int32_t* option);
// Several files (flag 0x200 added): `list` receives the chosen paths and
// `count` their number; `path` holds the first.
int FileDlgOpenMulti(std::vector<std::string>* list, char* path, const char* title, std::int32_t flags,
                     FileKind* kind, std::int32_t* option, std::int32_t* count, std::intptr_t extra);
// Saving, with the caller's check of the chosen name (may be null).
int FileDlgSaveAs(char* path, const char* title, std::int32_t flags, FileKind* kind, SaveCheckRoutine hook,
                  void* hookData);
int FileDlgSaveEx(char* path, const char* title, std::int32_t flags, FileKind* kind, SaveCheckRoutine hook,
                  void* hookData, std::intptr_t extra);
// The full save dialog: the check routine is also asked (event 3) whether
// the dialog shows the projection button (1 shows it), and told (event 2)
// when the user presses it.
int FileDlgSaveFull(char* path, const char* title, std::int32_t flags, FileKind* kind, SaveCheckRoutine hook,
                    void* hookData, std::int32_t* option, std::intptr_t extra);
