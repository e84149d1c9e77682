#pragma once
// Small services between the program and the desktop: the folder of a loaded
// module, starting a program and waiting for it, opening a document or web
// address with its associated program (xdg-open), asking before a file is
// replaced, and the user's policies that the menus and file dialogs obey.
#include <cstdint>

#include "core/types.h"

void PoliciesRead();
Flag16 PolicyNoRecentDocs();
Flag16 PolicyNoNetButtons();
Flag16 PolicyNoPlacesBar();
Flag16 PolicyNoFileMru();

// The folder of a loaded module (the program for null), with a trailing '/'.
void ModuleFolderGet(const char* module, char* out);
// Starts a command line (words split as a shell would, but no shell runs it)
// and waits up to timeoutMs (0: without limit). 1 when it ended in time.
Flag16 RunProgramWait(const char* commandLine, std::int32_t timeoutMs);
// Whether a name from outside (table data, a script) may be handed to the
// desktop to open: 0 when it may, else the failure code ShellOpenFile gives
// (2 not found, 11 not a document: control characters, a leading '-', an
// address of another scheme than http, https, ftp or mailto, an executable
// file or a launcher).
std::int32_t ShellOpenRefusal(const char* name);
// Above 32 on success; else a failure code, reported (2 not found, 31 no
// program, 11 refused by ShellOpenRefusal, ...).
std::int32_t ShellOpenFile(const char* name);
// The failure code of an xdg-open exit status (33 when it succeeded).
std::int32_t ShellResultOfExit(int status, const char* name);
// Reports a failure code as the shell's; nothing for codes above 32.
void ShellReportResult(std::int32_t result, const char* name);
Flag16 AskReplaceFile(const char* path);
