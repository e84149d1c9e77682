#pragma once
// The folders preference dialog's work on its copy of preferences section 11:
// the initial folder of each listed file kind and the search directories.
// Nothing reaches the preferences before the copy is stored on OK.
#include <cstdint>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/types.h"

constexpr int kFolderRows = 14;
constexpr int kSearchDirMax = 16;
constexpr int kFolderSectionSize = 7938;

struct FolderRowDef {
    int offset;
    int label;
    FileKind kind;
};
const FolderRowDef* FolderRowTable();

struct FolderPrefsModel {
    std::vector<std::uint8_t> section;
    std::vector<std::string> search;
    bool changed[kFolderRows] = {};
};

// Copies section 11 and splits the search directories.
void FolderPrefsBegin(FolderPrefsModel* model);
std::string FolderRowFolder(const FolderPrefsModel& model, int row);
void FolderRowModify(FolderPrefsModel* model, int row, const char* folder);
// The new entry's index, or -1 when the list is full.
int SearchDirAdd(FolderPrefsModel* model, int selected, const char* folder);
// The entry selected afterwards (-1: none left).
int SearchDirRemove(FolderPrefsModel* model, int selected);
// The entry's new index (direction -1 up, 1 down; not past the ends).
int SearchDirMove(FolderPrefsModel* model, int selected, int direction);
void SearchDirModify(FolderPrefsModel* model, int selected, const char* folder);

struct SearchDirButtons {
    bool add, remove, change, up, down;
};
SearchDirButtons SearchDirButtonStates(const FolderPrefsModel& model, int selected);
// OK: the search list joined by ";" (at most 4,096 characters) with its flag
// word, and the whole copy stored with one PrefsSet.
Flag16 FolderPrefsApply(FolderPrefsModel* model);
