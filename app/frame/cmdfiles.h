#pragma once
// Files named on the command line and files dropped on the frame: opened by
// their kind (a table is opened, a workspace run); a dropped file becomes a
// queued statement whose path is quoted by the one quoting helper.
#include <string>
#include <vector>

#include "core/types.h"

// The kind of a file by its extension (the file-kind table, without regard
// to case), 0 when none.
int FileKindOfPath(const char* path);
// The extension of a path without its dot (the text after the last "." that
// no "/", "\\" or ":" follows), or "".
void FileExtOf(const char* path, char* extension, int size);
// The full path of a command-line word (a relative one from the current
// folder, '\\' turned into '/') and its kind; 0 when it does not fit.
Flag16 FileArgToPath(char* path, int size, const char* word, int* kind);
// The target of a shortcut: a symbolic link's target, or the file a Windows
// shortcut names relative to itself (found without regard to case). 0 and
// the path in target, negative when it cannot be followed.
int ShellLinkResolve(char* target, int size, const char* shortcut);
// Whether a command-line word is one of the start-up switches.
Flag16 IsStartupSwitch(const char* word);

// Opens one file. From the command line: a table is opened, a workspace
// (.kws, .wor) or compiled program run; a file that does not open, or of
// another kind, is reported once and sets *error. Dropped: the statement is
// queued.
Flag16 OpenDocumentFile(const char* path, int fromCommandLine, int* error);
// The statement a dropped file queues ("" when the kind opens nothing).
std::string DroppedFileStatement(const char* path, int kind);
void DropFilesOpen(const char* const* paths, int count);
// Files dropped on the frame open as DropFilesOpen opens them.
void FrameAcceptDrops();
// Opens each file named on the command line in its order (one that does not
// open is reported and the others still open), then runs the start-up
// program of the program's folder (not in server or automation mode). 0 when
// the program must end (the start-up program failed).
Flag16 OpenCommandLineFiles(const std::vector<std::string>& words);
// Runs the start-up program when it exists; 1 when it is absent or ran.
Flag16 RunStartupProgram();
