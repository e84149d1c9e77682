#pragma once
// The folders preference dialog's work on its copy of preferences section 11:
// the initial folder of each listed file kind and the search directories.
// Nothing reaches the preferences before the copy is stored on OK.
#include <cstdint>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/types.h"
#include "geometry/styles.h"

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

// ---- The legend defaults dialog: its copy of preferences section 12 ----
// Three 64-byte font records (title, subtitle, a third text style), the
// border pen at 192, three default texts (256 bytes each) at 198, 454 and
// 710 and the choice word at 966.
constexpr int kLegendSectionSize = 968;
constexpr int kLegendFontSize = 64;
struct PenStyle;

struct LegendPrefsModel {
    std::vector<std::uint8_t> section;
    std::int16_t penWidth = 1;
    std::uint32_t penPattern = 1, penColour = 0;
    bool border = false;
};
void LegendPrefsBegin(LegendPrefsModel* model);
std::string LegendPrefsText(const LegendPrefsModel& model, int which);
void LegendPrefsSetText(LegendPrefsModel* model, int which, const char* text);
int LegendPrefsChoice(const LegendPrefsModel& model);
void LegendPrefsSetChoice(LegendPrefsModel* model, int choice);
std::uint8_t* LegendPrefsFont(LegendPrefsModel* model, int which);
void LegendPrefsPen(const LegendPrefsModel& model, PenStyle* pen);
void LegendPrefsSetPen(LegendPrefsModel* model, const PenStyle& pen);
// Border on: a pen of no line takes the stored one, or a solid line of width 1.
void LegendBorderToggle(LegendPrefsModel* model);
// OK: without a border the pen is no line of width 0; the whole copy stored with one PrefsSet.
Flag16 LegendPrefsApply(LegendPrefsModel* model);

// The style dialogs the legend dialog opens, filled by their owner (empty: the
// buttons change nothing). Each answers 1 on OK.
struct LegendStyleDialogs {
    Flag16 (*font)(std::uint8_t record[kLegendFontSize]);
    Flag16 (*pen)(PenStyle* pen);
};
void LegendSetStyleDialogs(const LegendStyleDialogs* dialogs);
// Runs the legend defaults dialog; 1 when closed with OK.
Flag16 LegendPrefsDialog();

// The folder chooser on a path buffer of size bytes (the starting folder in,
// the program's folder when empty); 1 and the chosen folder, ending in '/',
// when the user chose one. While alerts are suppressed no chooser is shown
// (message 1540) and the answer is 0.
Flag16 ChooseFolderDialog(char* path, int size);
// The same for the folder preferences: the chosen folder without its last '/'.
Flag16 ChooseFolderForPath(char* path, int size);
// Runs the folders dialog; 1 when closed with OK (the section stored).
Flag16 FolderPrefsDialog();

// ---- The default styles dialog: its copy of preferences section 4 ----
// The packed style block at 340 (the styles new objects take), the
// selection's pen and brushes at 38, 8 and 322, and the editing target's
// at 24, 30 and 330.
constexpr int kMapPrefsSectionSize = 1056;
constexpr int kPrefsStyleBlockAt = 340;

struct StylePrefsModel {
    std::vector<std::uint8_t> section;
};
struct StyleGroup;
// Copies section 4; a style block never stored takes the styles in force, so
// the dialog starts from what new objects get now.
void StylePrefsBegin(StylePrefsModel* model);
void StylePrefsBlock(const StylePrefsModel& model, StyleGroup* group);
void StylePrefsSetBlock(StylePrefsModel* model, const StyleGroup& group);
// A pen or brush of the section (offset as stored); an unset one gives the
// program's own default for that place.
PenStyle StylePrefsPen(const StylePrefsModel& model, int offset);
void StylePrefsSetPen(StylePrefsModel* model, int offset, const PenStyle& pen);
struct BrushStyle;
BrushStyle StylePrefsBrush(const StylePrefsModel& model, int offset);
void StylePrefsSetBrush(StylePrefsModel* model, int offset, const BrushStyle& brush);
// OK: stores the section and makes the block's styles the current ones.
Flag16 StylePrefsApply(StylePrefsModel* model);
// At start: the stored style block (when there is one) becomes the current styles.
void PrefsApplyDefaultStyles();
// Runs the default styles dialog; 1 when closed with OK.
Flag16 StylePrefsDialog();
