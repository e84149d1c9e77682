#pragma once
// Table inputs of the fuzz targets and of the regression tests that replay
// their findings: templates made by the program's own statements, one file
// replaced by the input, the table opened, walked and closed.
#include <cstddef>
#include <cstdint>
#include <string>

void FuzzWriteFile(const std::string& path, const void* data, std::size_t size);
std::string FuzzReadFile(const std::string& path);
// Copies every file of one folder into another (not recursive).
void FuzzCopyFolder(const std::string& from, const std::string& to);
// Every open table closed (the error queue as it stands).
void FuzzCloseTables();
// After one input: every table closed, the error queue emptied (and printed
// to stderr when ORV_FUZZ_VERBOSE is set).
void FuzzEndInput();
// Runs statements as text (set-up of templates); aborts with the queued
// errors when they fail, since the target cannot run without them.
void FuzzRunOrDie(const char* text);
// Fetches every row of an open table (at most `limit`), reading each row's
// values and, when it has one, its object; then closes it.
void FuzzWalkTable(const char* alias, int limit);

// Table templates made once per process in `folder` by the
// program's own statements: "t" (native, mappable, two indexes), "d" (dBASE,
// mappable, one index) and "x" (delimited text with titles).
void FuzzMakeTableTemplates(const std::string& folder);
// The template file of a table whose name ends in ext (without regard to case).
std::string FuzzTemplateFile(const char* table, const char* ext);
// Copies the templates into the (empty) run folder, puts the input in place of
// the file of `table` ending in ext, opens the table from its definition, walks
// it and closes every table (its errors stay queued); whether the table opened.
bool FuzzTableInput(const std::string& run, const char* table, const char* ext, const std::uint8_t* data,
                    std::size_t size);
