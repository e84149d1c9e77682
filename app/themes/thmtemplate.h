#pragma once
// Theme templates: a theme's settings kept in a ".thm" file of the template
// folder, without the table or expressions it was made for; the program's
// list of templates with their last use ("ThemeTemplate.LST"), template
// names, and the default templates written at start-up.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "themes/theme.h"

constexpr int kThmTemplateKind = 66;  // the file kind of ".thm" files
constexpr std::uint16_t kThmTemplateSignature = 0xD4D4;

// What a template keeps besides its kind's settings.
struct TemplateSaveOptions {
    std::int16_t legendSettings;  // fonts, ascending, count
    std::int16_t legendTexts;     // title, subtitle, entries' texts
    std::int16_t rangeBounds;     // ranges themes
    std::int16_t values;          // individual-values themes
    std::int16_t entryStyles;     // ranges and individual-values themes
};

// The template folder, ending with '/' (found or made on first use).
void ThmTemplateFolder(char* buffer, std::size_t size);
Flag16 ThmTemplateFolderEnsure();
// A name that stays a file of the template folder: not empty, none of the
// nine characters no file name may hold.
Flag16 ThmTemplateNameUsable(const char* name);
Flag16 ThmTemplateFileExists(const char* name);
// 1 when the file of that name is a template; its kind through `kind`.
Flag16 ThmTemplateOpen(const char* name, FileHandle* handle, int* kind);
// A new theme from the file; 0 (and no theme) when the file is damaged.
Flag16 ThmTemplateLoad(const char* name, ThemeRec** theme);
Flag16 ThmTemplateSave(const char* name, const TemplateSaveOptions* options, const ThemeRec* theme);
// The same on bytes: a template file's image and a theme from an image.
Flag16 ThmTemplateToBytes(const TemplateSaveOptions* options, const ThemeRec* theme,
                          std::vector<unsigned char>* out);
Flag16 ThmTemplateFromBytes(const unsigned char* data, std::size_t size, ThemeRec** theme);
std::int32_t ThmTemplateSectionCount(const ThemeRec* theme, const TemplateSaveOptions* options);
Flag16 ThmCompareRanges(const ThemeRec* a, const ThemeRec* b, int withBounds);
Flag16 ThmCompareValues(const ThemeRec* a, const ThemeRec* b);

// ---- the template list -----------------------------------------------------
struct ThemeTemplateEntry {
    char name[65];
    std::uint32_t lastUse;  // seconds since 1970, 0 when never used
    std::uint8_t kind;
};
struct ThemeTemplateList {
    std::vector<ThemeTemplateEntry> entries;
    std::int32_t cursor = 0;
};

// The program's list, loaded on first use and again when the folder changed.
ThemeTemplateList* ThmTemplateListGet();
Flag16 ThmTemplateListLoad(ThemeTemplateList* list);
Flag16 ThmTemplateListSave(const ThemeTemplateList* list);
void ThmTemplateListFree();
Flag16 ThmTemplateListAdd(ThemeTemplateList* list, const char* name, int kind);
Flag16 ThmTemplateListIndex(const ThemeTemplateList* list, const char* name, std::int32_t* index);
Flag16 ThmTemplateListNext(ThemeTemplateList* list, int first, char* name, std::size_t size, int* kind);
void ThmTemplateListSort(ThemeTemplateList* list, int order);
void ThmTemplateTouch(ThemeTemplateList* list, const char* name);
Flag16 ThmTemplateRemove(ThemeTemplateList* list, const char* name, int deleteFile);
Flag16 ThmTemplateRename(ThemeTemplateList* list, const char* oldName, const char* newName, int renameFile);
// Cleans and trims a template name in place; 0 when nothing is left or the
// user declines the cleaned name.
Flag16 ThmTemplateNameCheck(char* name, std::size_t size);
// The name without the nine characters no file name may hold, trimmed.
std::string ThmTemplateNameCleaned(const char* name);
Flag16 ThmTemplateMessage(MessageId id, const char* name);
void ThmTemplateWarning(MessageId id, const char* name);
// Makes sure the template folder exists and writes the missing defaults
// (the copies beside the program when they are templates, else made anew).
Flag16 ThmTemplatesInit();
// The default templates: the name and file image of the index-th.
constexpr int kThmDefaultTemplateCount = 12;
Flag16 ThmDefaultTemplateBytes(int index, std::string* name, std::vector<unsigned char>* bytes);
