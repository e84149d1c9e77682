#pragma once
// The file-header runner: tells workspaces, compiled programs and table
// definition files apart by their first two lines, checks the version and
// runs the rest as statements.
#include "core/types.h"

struct TableDefinitionContext;

// The highest version of statement files this program reads.
constexpr int kProgramVersion = 780;

Flag16 RunFileByHeader(const char* path, int exitWhenDone, TableDefinitionContext* definition,
                       int addToRecent);

// Workspaces being run, nested.
std::int32_t WorkspaceLoadDepth();
Flag16 WorkspaceLoading();

// "%d.%d" of version / 100 and version % 100 (780 gives 7.80, 705 gives 7.5).
void FormatVersionText(int version, char* out, std::size_t size);

// The program's first job without windows: run each named file (as when it is
// opened from the command line) until one asks the program to end. Gives the
// process exit status: 0 when every file ran.
int RunCommandLineFiles(int count, char** paths);
