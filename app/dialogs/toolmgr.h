#pragma once
// The tool manager: compiled Kestrel programs registered as tools, listed with
// a "load now" and an "autoload" mark each. The dialog works on a copy of the
// registry's list; closing it with OK stops and starts programs and writes the
// added, changed and removed entries back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"

// The record the tool registry fills and takes back; its layout is fixed.
struct ToolEntry {
    char regBytes[33];  // the registry's own (its entry number first)
    char title[129];
    char description[257];
    char path[261];
    char mark[33];
    char gap[3];
    std::int16_t autoload;
};
static_assert(offsetof(ToolEntry, title) == 33 && offsetof(ToolEntry, description) == 162 &&
              offsetof(ToolEntry, path) == 419 && offsetof(ToolEntry, mark) == 680 &&
              offsetof(ToolEntry, autoload) == 716);

// ---- The tool registry, kept in the settings store ----
Flag16 ToolRegInit(void* context);
void ToolRegUninit();
int ToolRegCount();
Flag16 ToolRegEnum(ToolEntry* entry, int index);
// Gives the entry its registry number.
Flag16 ToolRegItemAdd(ToolEntry* entry);
Flag16 ToolRegItemUpdate(const ToolEntry* entry);
Flag16 ToolRegItemRemove(const ToolEntry* entry);

// ---- Programs ----
struct ToolRunOps {
    Flag16 (*isRunning)(const ToolEntry* entry);
    void (*terminate)(const ToolEntry* entry);
    Flag16 (*run)(const char* path);
    // The open dialog for a program (path in and out, 260); 1 when one was chosen.
    Flag16 (*browse)(char* path, int size);
};
#if ORV_TEST_HOOKS
// A test's own; null gives back the program's: the running applications, the
// Terminate Application statement, running the file, the open dialog.
void ToolSetRunOps(const ToolRunOps* ops);
#endif
Flag16 ToolIsRunning(const ToolEntry* entry);
void ToolTerminate(const ToolEntry* entry);
Flag16 ToolBrowse(char* path, int size);
// The statement that stops a tool's program.
void ToolTerminateStatement(const char* path, char* out, std::size_t size);

// ---- The dialog's list ----
struct ToolNode {
    ToolEntry entry{};
    std::int16_t loadNow = 0, wasRunning = 0, isNew = 0, changed = 0;
};
struct ToolManagerModel {
    std::vector<ToolNode> tools;  // sorted by title
    std::vector<ToolNode> removed;
    int selected = -1;
};
// Reads the registry into the list.
void ToolManagerBegin(ToolManagerModel* model);
// Each returns the row selected afterwards.
int ToolManagerAdd(ToolManagerModel* model, const ToolEntry& entry);
int ToolManagerEdit(ToolManagerModel* model, int row, const ToolEntry& entry);
int ToolManagerRemove(ToolManagerModel* model, int row);
// column 0 flips load now, 1 autoload; 1 when the row changed.
Flag16 ToolManagerToggle(ToolManagerModel* model, int row, int column);
// Closing with OK: stops, starts and writes back.
void ToolManagerFinish(ToolManagerModel* model);
// The row text of the list: the two marks and the title.
void ToolRowText(const ToolNode& node, char* out, std::size_t size);

// The entry dialog's checks, in order: the message and the field (0: all well).
struct ToolEntryProblem {
    MessageId message;
    int field;
};
ToolEntryProblem ToolEntryCheck(const char* title, const char* description, const char* path);

// ---- The dialogs ----
// Command handler of the tool manager.
void ToolManagerDialog(void* context);
// The entry dialog; 1 when closed with OK (the entry then holds the fields).
Flag16 ToolEntryDialog(ToolEntry* entry, int prefill);
