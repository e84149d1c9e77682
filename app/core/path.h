#pragma once
// File names, interned folders, file kinds and the path helpers.
// Paths use '/'; a '\' in a path given to these helpers is taken as '/'.
#include "core/types.h"

using FolderKey = std::int32_t;
using FileKind = std::int32_t;

constexpr int kPathSize = 260;  // buffers hold 259 characters and a zero
constexpr int kFileNameSize = 256;
constexpr int kFileKindCount = 86;

struct FileName {
    FolderKey folder;
    char name[kFileNameSize];
    FileKind kind;
};

// File kinds: the default extension (empty for none) and whether it is forced.
const char* FileKindExtension(FileKind kind);
Flag16 FileKindForced(FileKind kind);

// Folders. Key 0 is the empty folder (names resolve in the current folder);
// FolderIntern answers -1 for a folder text that does not fit 259 characters.
FolderKey FolderIntern(const char* folder);
void FolderGetText(FolderKey key, char* out);
void CurrentFolderGet(char* out);
Flag16 PathIsFolder(const char* path);
Flag16 FolderCreateTree(const char* path);

// Path text (buffers of kPathSize unless said otherwise).
char* PathMakeAbsolute(char* path);
// As PathMakeAbsolute; 0 when the clean path would not fit (path left unchanged).
Flag16 PathMakeAbsoluteChecked(char* path);
char* PathSplitName(char* path, char* nameOut);
char* PathTrimName(char* path);
char* PathDropExtension(const char* path, char* out);
char* PathSetExtension(char* path, const char* extension);
char* PathSetKindExtension(char* path, FileKind kind);
char* PathCopyWithKindExt(char* out, const char* path, FileKind kind);
char* PathCompanionName(char* out, const char* path);
char* PathToAlias(const char* path, char* out);
char* PathResolveRelative(char* path, FileHandle base);
// Turns every '\' into '/', in place.
char* PathFixSeparators(char* path);

// File names.
Flag16 FileNameParse(const char* path, FileName* out, FileKind kind);
char* FileNameGetPath(const FileName* name, char* out);
Flag16 PathFileExists(const char* path, FileKind kind);

// The on-disk spelling of a path: the path itself when it exists, else the
// entry found by comparing each missing component without regard to case.
// 1 when a file or folder was found (out holds its path), else 0.
Flag16 PathFindCase(const char* path, char* out, std::size_t size);
// While one lives, PathFindCase lists each folder once and looks names up in
// that listing (an open probing the sibling files of a table).
struct PathListingScope {
    PathListingScope();
    ~PathListingScope();
    PathListingScope(const PathListingScope&) = delete;
    PathListingScope& operator=(const PathListingScope&) = delete;
};

// Path text in the system character set to and from the UTF-8 names of the
// file system. 0 when the result does not fit.
Flag16 PathToOs(const char* path, char* out, std::size_t size);
Flag16 PathFromOs(const char* osPath, char* out, std::size_t size);
// As PathFromOs, but 0 also when a character has no place in the system set
// (PathFromOs puts a stand-in for it).
Flag16 PathFromOsExact(const char* osPath, char* out, std::size_t size);
