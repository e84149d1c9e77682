#pragma once
// The preferences file: the numbered sections of the preferences record as
// tagged entries (magic 0xD1D2, a count, then id, length and bytes each),
// read at start and written at the end when anything changed.
#include <cstdint>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/types.h"

constexpr int kPrefsMagic = 0xD1D2;

// The number of bytes of a section the file carries (0: not written).
int PrefsSavedSize(int section);

enum PrefsLoadResult : int { kPrefsFileMissing = 0, kPrefsFileLoaded = 1, kPrefsFileDamaged = -1 };

// The defaults, then the file of the settings folder; remembers the state so
// that PrefsChanged can tell.
void PrefsCreate();
// Overlays the record with a file. A damaged file is reported (once) and
// leaves the defaults; it is then never written over.
PrefsLoadResult PrefsLoadFrom(const char* path);
// The program's own file (PrefsFilePath) over the record.
PrefsLoadResult PrefsLoadFile();
// Writes the record: merged with what an existing file holds beyond the known
// sections, into a new file beside it that then replaces it. 0 on failure
// (reported).
Flag16 PrefsSaveTo(const char* path);
Flag16 PrefsSaveFile();
Flag16 PrefsChanged();
// Takes the current record as the unchanged state.
void PrefsMarkSaved();
// $XDG_CONFIG_HOME/orvane/orvane.prf.
std::string PrefsFilePath();
Flag16 PrefsFileWasDamaged();

// Writes the bytes into a new file beside `path` and renames it over `path`,
// so a failed write leaves the old file whole and no part file behind.
bool FileWriteReplacing(const char* path, const std::vector<uint8_t>& image);

// The folder remembered for each file kind in this run: fourteen slots, the
// first the default, the others for kinds 3, 16, 22, 60, 66, 67, 69, 70, 71,
// 75, 76, 82 and 83; filled from section 11 on first use. Setting keeps the
// folder part of the path (up to its last '/'); section 11 is not touched.
void PrefsGetKindFolder(FileKind kind, char* buffer, int size);
void PrefsSetKindFolder(FileKind kind, const char* path);
// Empties the table so that it is filled again (a new record).
void PrefsKindFoldersReset();
