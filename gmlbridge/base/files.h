#pragma once
// The GML library's file kinds, folders, temporary names and the loading of
// a library beside a module. The path operations underneath are the core's
// (PathMakeAbsolute, PathTrimName, FolderIntern, FolderGetText): the library
// runs its own copy of that code, with its own folder list, limited to
// 65,500 bytes (a folder beyond that gets key 0, an empty folder).
#include <cstddef>

#include "core/path.h"

constexpr int kUtilFileKindCount = 72;
constexpr int kUtilFileKindXml = 69;
constexpr std::size_t kUtilFolderListLimit = 65500;

// The extension of a kind (with its point), or null outside 0..71 and for
// the kinds without one (0 and 37).
const char* UtilFileExtension(int kind);
// The kind of a name's extension (its last point on), the first that
// matches without regard to case; 0 for none.
int UtilFileExtensionIndex(const char* fileName);
// Gives the name in path (a buffer of at least 256 bytes) the extension: a
// known extension of the name is replaced, any other kept and the new one
// put behind it; blanks before it are removed. A null extension only removes
// those blanks.
void UtilSetFileExtension(char* path, const char* extension);

void UtilSetTempFolder(FolderKey folder);
FolderKey UtilGetTempFolder();
void UtilSetProgramFolder(FolderKey folder);
FolderKey UtilGetProgramFolder();
void UtilSetDataFolder(FolderKey folder);
FolderKey UtilGetDataFolder();
FolderKey UtilMakeFolderName(const char* folder);
// A name "<folder>~MAP<thread>-<counter>.TMP" (the library's temporary folder
// when folder is null) that names no existing file; the file is not made.
// out holds 260 bytes. Returns -1.
int UtilTempFileName(char* out, const char* folder);
#if ORV_TEST_HOOKS
// Test hook: the next temporary name's counter.
void UtilTempCounterSetForTest(unsigned long counter);
#endif
// Deletes a file; a missing file is no error. True when no file is left.
bool UtilDeleteFile(const char* fileName);

// The full file name of the loaded module of that name (its file name
// without folder, "libgmlbridge.so"), or of the program when none is loaded
// or the name is null; false when neither can be found.
bool UtilModuleFileName(const char* moduleName, char* out, std::size_t size);
// Loads a library from the folder of the module: a name without an
// extension is the system's library file of that name ("lib" + name + ".so").
bool UtilLoadLibraryBeside(const char* libraryName, const char* moduleName, void** module);
