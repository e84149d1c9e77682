#pragma once
// Shared set-up of the fuzz targets: the runtime started as the program starts
// it, settings and every file the target writes kept in a private folder.
#include <cstddef>
#include <cstdint>
#include <string>

// Once per process (from LLVMFuzzerInitialize): a private folder,
// ORVANE_REGISTRY and XDG_CONFIG_HOME inside it, the runtime started and
// errors queued instead of shown.
void FuzzStart();
// The private folder (removed at exit).
const std::string& FuzzDir();
// <private folder>/<name>, emptied and created afresh.
std::string FuzzFreshFolder(const char* name);
void FuzzWriteFile(const std::string& path, const void* data, std::size_t size);
std::string FuzzReadFile(const std::string& path);
// Copies every file of one folder into another (not recursive).
void FuzzCopyFolder(const std::string& from, const std::string& to);
// Whether the input names no file outside the current folder: no path
// separator, drive colon or home mark. Inputs that run statements or name data
// files are skipped otherwise, so a mutation never reaches the rest of the disk.
bool FuzzLocalOnly(const std::uint8_t* data, std::size_t size);
// After one input: every table closed, the error queue emptied (and printed
// to stderr when ORV_FUZZ_VERBOSE is set).
void FuzzEndInput();
// For the life of one input: the current folder is <private folder>/work (so
// relative names stay private; libFuzzer's own paths keep the caller's
// folder), and FuzzEndInput runs at the end.
struct FuzzInput {
    char saved[4096];
    FuzzInput();
    ~FuzzInput();
    FuzzInput(const FuzzInput&) = delete;
    FuzzInput& operator=(const FuzzInput&) = delete;
};
// When ORV_FUZZ_SEEDS names a folder, the target writes its generated seeds
// there (name, bytes) and the caller exits after its set-up.
bool FuzzWantSeeds();
void FuzzWriteSeed(const char* name, const std::string& bytes);
// Runs statements as text (set-up of templates); aborts with the queued
// errors when they fail, since the target cannot run without them.
void FuzzRunOrDie(const char* text);
// Fetches every row of an open table (at most `limit`), reading each row's
// values and, when it has one, its object; then closes it.
void FuzzWalkTable(const char* alias, int limit);

// Table templates made once per process in <private folder>/tmpl by the
// program's own statements: "t" (native, mappable, two indexes), "d" (dBASE,
// mappable, one index) and "x" (delimited text with titles).
void FuzzMakeTableTemplates();
// The template file of a table whose name ends in ext (without regard to case).
std::string FuzzTemplateFile(const char* table, const char* ext);
// Copies the templates into a fresh run folder, puts the input in place of
// the file of `table` ending in ext, opens the table from its definition, walks
// it and closes everything.
void FuzzTableInput(const char* table, const char* ext, const std::uint8_t* data, std::size_t size);
