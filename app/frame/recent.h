#pragma once
// The recently used files: ten paths, most recent first, offered as commands
// 150 to 159 and kept in the preferences between runs.
#include <cstdint>

#include "core/types.h"

constexpr int kRecentMax = 10;

// Records a file; 0 when no menu holds the files list (the feature is off).
Flag16 RecentFilesAdd(const char* path, int first, int refreshMenu, int kind);
Flag16 RecentFilesRemove(const char* path, int refreshMenu);
Flag16 RecentFileGet(int index, char* path, int size, int* kind);
int RecentFileCount();
void RecentFilesLoad();
void RecentFilesSave();
void RecentFilesClear();
// Refills the files submenu from the list.
void RecentFilesMenuRefresh();
// Opens entry command - 150 (a table, workspace or compiled program).
Flag16 RecentFileOpen(int32_t command);
// The menu label of entry n (from 1): "&n. " and the shortened path with its
// "&" doubled.
void RecentFileMenuLabel(const char* path, int n, int numbered, char* buffer, int size);
// Shortens a path for display: the root, "/...", and as many trailing parts as fit.
void PathShorten(const char* path, int maximum, int keepName, char* buffer, int size);
// Tests: the feature on without a menu.
void RecentFilesForceActive(Flag16 active);
