#pragma once
// The file types of the file dialogs: filters (pairs of a description and a
// pattern list, ended by an empty text) built from the file kinds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/types.h"

constexpr std::size_t kFilterSize = 1024;

struct FilterEntry {
    std::string description;
    std::string patterns;
};

// String 3310 + kind for kinds 1 to 35 and 37 to 85; 0 for the others.
int KindFilterString(FileKind kind);
// The name of a kind's entry in a type list: its description (string
// KindFilterString) when the resources hold one, else its own pattern.
std::string FilterKindName(FileKind kind);
// The pattern list of one kind ("*.tab"; "*.*" for a kind without an extension).
std::string FilterPatternsForKind(FileKind kind);
// A filter from a description text (";" between descriptions) and a routine
// giving the kind of the i-th description; without a routine one entry for
// the current kind and "All Files". Bounded by the filter size.
using FilterKindRoutine = FileKind (*)(int index);
std::vector<FilterEntry> FilterBuild(const char* descriptions, FilterKindRoutine kindOf, FileKind current);
// The filter as the dialogs hold it: each text ended by a zero byte, and a last empty text.
std::string FilterBytes(const std::vector<FilterEntry>& filter);
// Whether a file name matches a pattern list ("*.tab;*.wor"), without regard to case.
Flag16 FilterMatches(const char* patterns, const char* fileName);

// ---- The type lists of the dialogs and their file kinds ----
enum FileDlgType : int {
    kFileDlgOpenTables,
    kFileDlgImport,
    kFileDlgScriptSources,
    kFileDlgScriptProjects,
    kFileDlgQueries,
    kFileDlgReports,
    kFileDlgSaveTable,
    kFileDlgExport,
    kFileDlgWindowImage,
    kFileDlgSaveScript,
    kFileDlgSaveQueries,
    kFileDlgPlain,
};
// The dialog type chosen by the caller's flags.
FileDlgType FileDlgTypeForFlags(int save, std::int32_t flags);
// The resource string listing the types (0: none).
int FileDlgListString(FileDlgType type, std::int32_t flags);
// The kind of a 0-based list position, and the 0-based position of a kind.
FileKind FileDlgKindOfPosition(FileDlgType type, int position);
int FileDlgPositionOfKind(FileDlgType type, FileKind kind);
// The child item of a file-type family (0..3): 515, 518, 520, 519; else 0.
int FileDlgFamilyItem(int family);
// The type list as a filter: each description with its kind's patterns.
std::vector<FilterEntry> FileDlgFilter(FileDlgType type, std::int32_t flags);

// ---- The places bar ----
struct PlaceEntry {
    std::string label;
    std::string folder;
};
struct PlacesRecord {
    std::vector<PlaceEntry> places;
};
// 0 when the label or folder is missing or empty, or the folder does not exist.
Flag16 PlacesAdd(PlacesRecord* record, const char* label, const char* folder);
// The folders of the preferences (section 11), else the default data folder.
Flag16 PlacesBuild(PlacesRecord* record);
void PlacesFree(PlacesRecord* record);
// The index of the place of a folder (-1: none), last first.
int PlacesFind(const PlacesRecord* record, const char* folder);
// A caption without its last three characters, a blank and string 4344.
std::string PlaceLabel(int captionString);
// The places as the file dialogs take them: label and folder of each, in
// UTF-8, each text ended by a zero byte, and a last empty text.
std::string PlacesBytes(const PlacesRecord* record);
// The places bytes of the preferences' folders, made afresh for each dialog.
const char* FileDlgPlacesBytes();

// ---- The dialogs ----
// The folder a dialog starts in: the folder of the caller's path when it names
// one that exists, else the folder remembered for the kind, else the default
// folder (that of tables), else the current folder.
std::string FileDlgStartFolder(const char* path, FileKind kind);
// 2 a file was chosen (path gets it, kind the chosen type's kind), 1 cancelled
// (also without a display), 0 a failure.
int OpenFileDialogRun(char* path, const char* title, std::int32_t flags, FileKind* kind);
// The check routine: (step 1, kind, path, data), 0 rejects the name.
using SaveCheckRoutine = Flag16 (*)(int step, FileKind kind, const char* path, void* data);
int SaveFileDialogRun(char* path, const char* title, std::int32_t flags, FileKind* kind,
                      SaveCheckRoutine check, void* data);
// Whether a name may be saved to (flag 0x40: a table's name; 0x20: a new table alias).
Flag16 SaveNameCheck(char* path, std::int32_t flags, FileKind kind);
