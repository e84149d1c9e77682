#pragma once
// File names, interned folders, file kinds and the path helpers.
// Paths use '/'; a '\' in a path given to these helpers is taken as '/'.
#include "core/types.h"

using FolderKey = std::int32_t;
using FileKind = std::int32_t;

constexpr int kPathSize = 260;  // buffers hold 259 characters and a zero
constexpr int kFileNameSize = 256;
constexpr int kFileKindCount = 86;
// The kinds of a table's own files: definition (.TAB), objects (.MAP), their
// index (.ID) and the column indexes (.IND).
constexpr FileKind kFileKindTab = 1;
constexpr FileKind kFileKindMap = 5;
constexpr FileKind kFileKindId = 6;
constexpr FileKind kFileKindInd = 7;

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
// A limit on the bytes of the folder list (each folder with its terminator;
// 0, the program's, none): a folder that would pass it is not entered and
// gets key 0. FolderListClear empties the list (a second user's shut-down).
void FolderListSetLimit(std::size_t bytes);
void FolderListClear();
void CurrentFolderGet(char* out);
Flag16 PathIsFolder(const char* path);
Flag16 FolderCreateTree(const char* path);

// Path text (buffers of kPathSize unless said otherwise).
char* PathMakeAbsolute(char* path);
// As PathMakeAbsolute; 0 when the clean path would not fit (path left unchanged).
Flag16 PathMakeAbsoluteChecked(char* path);
char* PathSplitName(char* path, char* nameOut);
char* PathTrimName(char* path);
// Blanks at the end of the name's stem go, the extension (whatever it is)
// moving up to close the gap: "roads .tab" is "roads.tab", "roads " "roads".
char* PathTrimStemBlanks(char* path);
char* PathDropExtension(const char* path, char* out);
char* PathSetExtension(char* path, const char* extension);
// The same with the caller's test of a known extension (given the text from
// the name's last point) and buffer size: a known extension is replaced, any
// other kept, blanks before it removed; a null extension removes only those
// blanks.
char* PathSetExtensionIn(char* path, const char* extension, Flag16 (*isKnown)(const char* dotText),
                         std::size_t bufferSize);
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
// A path that is given (not null or empty) and names an existing file as it stands.
bool PathGivenAndExists(const char* path);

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
