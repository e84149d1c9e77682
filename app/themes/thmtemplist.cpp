// The program's list of theme templates: the template folder, the list file
// "ThemeTemplate.LST" that remembers when each was last used, cleaning,
// renaming and deleting template names, and the default templates.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "core/basics.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/strings.h"
#include "core/support.h"
#include "dialogs/prefsfile.h"
#include "geometry/styledefaults.h"
#include "res/msgids.h"
#include "themes/thmgrid.h"
#include "themes/thmtemplate.h"

namespace {

// TplNameHasBad and ThmTemplateNameCleaned both read this one set, so a name that passes the test
// has nothing for the cleaning to strip.
constexpr const char* kTplBadChars = "/\\:*?\"<>|";
constexpr const char* kTplListFile = "ThemeTemplate.LST";
constexpr const char* kTplShippedFolder = "ThemeDefaults/";  // beside the program, read only

// The cached list and the folder it was loaded from change together: ThmTemplateListGet compares
// the folder to decide whether the cache still holds, and ThmTemplateListFree empties both.
std::unique_ptr<ThemeTemplateList> gTplList;
std::string gTplListFolder;

// A null name counts as having no bad character, so callers must test for null themselves.
bool TplNameHasBad(const char* name) {
    return name && std::strpbrk(name, kTplBadChars) != nullptr;
}

// The folder from the preferences when it is one, else found or made now.
bool TplFolderFromPrefs(std::string* out) {
    char folder[260] = {};
    PrefsGetKindFolder(kThmTemplateKind, folder, sizeof folder);
    if (!folder[0] || !PathIsFolder(folder)) return false;
    *out = folder;
    // Paths are built by plain joining, folder + name + ".thm", so the folder text has to end in a
    // slash.
    if (out->back() != '/') *out += '/';
    return true;
}

// Tries folder + the template folder's name: 1 when it is (or became) a folder.
bool TplTryMake(const std::string& base) {
    if (base.empty()) return false;
    std::string path = base;
    if (path.back() != '/') path += '/';
    path += LoadResString(kStrTplFolderName);
    // The folder tree is created only when nothing is there yet; the preference is written only
    // after one of the two tests has succeeded, so it never records a folder that could not be
    // made.
    if (!PathIsFolder(path.c_str()) && !FolderCreateTree(path.c_str())) return false;
    if (path.back() != '/') path += '/';
    PrefsSetKindFolder(kThmTemplateKind, path.c_str());
    return true;
}

// Four places are tried in order: the folder in the preferences, a support folder of the right
// name, the user's product folder and last the program folder. Only the last two may create a
// folder. Each success after the first is stored in the preferences, so the next call ends at the
// first test.
bool TplEnsureFolder() {
    std::string folder;
    if (TplFolderFromPrefs(&folder)) return true;
    char name[260] = {};
    StrCopyBounded(name, LoadResString(kStrTplFolderName), sizeof name);
    // The buffer is both question and answer: it goes in as the bare folder name and is then
    // tested as the path that was found.
    if (FindSupportFile(name, 0, 0) && PathIsFolder(name)) {
        std::string found = name;
        if (found.back() != '/') found += '/';
        PrefsSetKindFolder(kThmTemplateKind, found.c_str());
        return true;
    }
    char user[260] = {};
    FolderGetText(SupportFolderGet(kFolderUserProduct), user);
    if (TplTryMake(user)) return true;
    return TplTryMake(ProgramFolder());
}

// An empty result means there is no template folder; ThmTemplateListLoad and ThmTemplateListSave
// both take it as failure and touch no file.
std::string TplListPath() {
    char folder[260] = {};
    ThmTemplateFolder(folder, sizeof folder);
    return folder[0] ? std::string(folder) + kTplListFile : std::string();
}

// ---- the default templates ---------------------------------------------------------------

constexpr std::uint32_t kTplGrey = 0xC0C0C0, kTplRed = 0xFF0000, kTplWhite = 0xFFFFFF;

// The order matters: ThmDefaultTemplateBytes casts index - 1 and index - 7 to this type, so it
// must match the regions, lines, points order in kTplDefaultNames.
enum TplStyleKind { kTplRegions, kTplLines, kTplPoints };

// Gives entry i one colour in the form that suits the kind: a brush with a border for regions, a
// line pen for lines, a symbol for points. The size matters for points only. The symbol starts as
// a copy of the theme's base symbol, so fields not set here come from there.
void TplRangesStyle(ThemeRec* t, int i, TplStyleKind k, std::uint32_t colour, int size) {
    const BrushStyle brush{2, colour, kTplWhite, 0};
    const PenStyle border{1, 2, 0, 0};
    const PenStyle line{1, 2, 0, colour};
    SymbolStyle symbol = t->s.baseSymbol;
    symbol.shape = 35;
    symbol.colour = colour;
    symbol.size = static_cast<decltype(symbol.size)>(size);
    if (k == kTplRegions) ThmEntrySetStyleSet(t, i, nullptr, nullptr, &brush, &border, nullptr);
    if (k == kTplLines) ThmEntrySetStyleSet(t, i, nullptr, &line, nullptr, nullptr, nullptr);
    if (k == kTplPoints) ThmEntrySetStyleSet(t, i, &symbol, nullptr, nullptr, nullptr, nullptr);
}

// Builds a ranges theme of four classes plus entry 0, the default entry. Class 1 is grey, classes
// 2 to 4 are red and entry 0 is white; as points their sizes are 9, 24 and 4. The caller owns the
// result and frees it with ThmFreeHandle; null means that a step failed and nothing is left
// allocated.
ThemeRec* TplDefaultRanges(TplStyleKind k) {
    ThemeRec* t = ThmNewRanges();
    if (!t) return nullptr;
    if (!ThmResizeEntries(t, 4)) {
        ThmFreeHandle(&t);
        return nullptr;
    }
    ThmRangesDefaults(t);
    ThmSetLegendCount(t, 1);
    // The entry styles are set after ThmRangesDefaults, so these colours and sizes have the last
    // word over whatever the defaults put there.
    TplRangesStyle(t, 1, k, kTplGrey, 9);
    for (int i = 2; i <= 4; ++i) TplRangesStyle(t, i, k, kTplRed, 24);
    TplRangesStyle(t, 0, k, kTplWhite, 4);
    // Base and inflection styles are taken from entries 2 and 0, so the entries must be styled
    // before this point. Both pointers lead into the theme's own entries and are good only while
    // those stay where they are.
    const ThemeEntry* red = ThmEntryAt(t, 2);
    const ThemeEntry* white = ThmEntryAt(t, 0);
    if (k == kTplRegions) {
        ThmSetBaseStyles(t, nullptr, nullptr, &red->styles.brush);
        ThmSetInflectionStyle(t, nullptr, nullptr, &white->styles.brush, nullptr, nullptr);
    } else if (k == kTplLines) {
        ThmSetBaseStyles(t, nullptr, &red->styles.linePen, nullptr);
        ThmSetInflectionStyle(t, nullptr, &white->styles.linePen, nullptr, nullptr, nullptr);
    } else {
        ThmSetBaseStyles(t, &red->styles.symbol, nullptr, nullptr);
        ThmSetInflectionStyle(t, &white->styles.symbol, nullptr, nullptr, nullptr, nullptr);
    }
    ThmSetStyleVariation(t, 1, 0, 0, 2);
    return t;
}

// Builds a values theme with a ready style for as many as 1,600 values, so that a theme made from
// the template has a style waiting for each of them. Ownership is as in TplDefaultRanges.
ThemeRec* TplDefaultValues(TplStyleKind k) {
    ThemeRec* t = ThmNewValues();
    if (!t) return nullptr;
    if (!ThmEntriesRealloc(t, 1600)) {
        ThmFreeHandle(&t);
        return nullptr;
    }
    ThmValuesDefaults(t);
    ThmSetLegendCount(t, 1);
    // Both ends are included: entry 0 is the default entry and 1 to 1600 are the values, 1,601
    // styles in all.
    for (int i = 0; i <= 1600; ++i) {
        PenStyle line{}, border{};
        BrushStyle brush{};
        FontStyle font{};
        // StyleDefaultForIndex gets the address of this copy, so each round starts again from the
        // base symbol and carries nothing over from the entry before.
        SymbolStyle symbol = t->s.baseSymbol;
        StyleDefaultForIndex(i, DefaultStyleSet{&line, &border, &brush, &font, &symbol}, 1);
        if (k == kTplRegions) ThmEntrySetStyleSet(t, i, nullptr, nullptr, &brush, &border, nullptr);
        if (k == kTplLines) ThmEntrySetStyleSet(t, i, nullptr, &line, nullptr, nullptr, nullptr);
        if (k == kTplPoints) ThmEntrySetStyleSet(t, i, &symbol, nullptr, nullptr, nullptr, nullptr);
    }
    return t;
}

// Takes over the theme it is given: it hands the same one back or frees it and returns null. A
// null theme passes straight through, which lets the caller nest the ThmNew call in the argument.
// The eight series are made first so that the defaults work on a theme that already has them.
ThemeRec* TplWithSeries(ThemeRec* t, void (*defaults)(ThemeRec*)) {
    if (!t) return nullptr;
    if (!ThmSetSeriesCount(t, 8)) {
        ThmFreeHandle(&t);
        return nullptr;
    }
    defaults(t);
    return t;
}

// The two grid defaults: five inflections spread by percentage, drawn grey
// or through the colours of the spectrum.
ThemeRec* TplDefaultGrid(bool colours) {
    ThemeRec* t = ThmNewGrid();
    if (!t) return nullptr;
    ThmDefaultLegendFonts(t);
    ThmSetLegendAscending(t, 0);
    ThmGridIdwDefaults(t);
    ThmGridSetBrightness(t, 50);
    ThmGridSetContrast(t, 50);
    ThmGridSetAlpha(t, 255);
    ThmGridSetGrayscale(t, 0);
    // Inflections 0 to 4 run from white to black, or from blue through cyan, green and yellow to
    // red.
    static constexpr std::uint32_t kGrey[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    static constexpr std::uint32_t kSpectrum[5] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000};
    ThmGridSetSpreadMethod(t, kGridSpreadPercent);
    // The five inflections must exist before their colours can be set, so the raw count comes
    // first; ThmGridSetInflectionCount follows once the colours are in place.
    if (!ThmGridSetInflectionCountRaw(t, 5)) {
        ThmFreeHandle(&t);
        return nullptr;
    }
    for (int i = 0; i < 5; ++i) ThmGridSetInflectionColor(t, i, colours ? kSpectrum[i] : kGrey[i]);
    ThmGridSetInflectionCount(t, 5);
    ReliefSetHorizontalAngle(t, 135);
    ReliefSetVerticalAngle(t, 45);
    ReliefSetVerticalScale(t, 50);
    ThmSetLegendAscending(t, 0);
    return t;
}

// Appends the whole file to the vector in blocks of 8,192 bytes. A missing file and an empty one
// both give false; since bytes are added to what is already there, the caller passes an empty
// vector.
bool TplReadShipped(const std::string& path, std::vector<unsigned char>* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[8192];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        out->insert(out->end(), buffer, buffer + n);
    std::fclose(f);
    return !out->empty();
}

}  // namespace

Flag16 ThmTemplateFolderEnsure() {
    return TplEnsureFolder() ? 1 : 0;
}

// The default templates in the order they are written.
constexpr MessageId kTplDefaultNames[kThmDefaultTemplateCount] = {
    kStrTplDotDensity, kStrTplRegionRanges, kStrTplLineRanges, kStrTplPointRanges,
    kStrTplGraduated,  kStrTplPie,          kStrTplBar,        kStrTplRegionValues,
    kStrTplLineValues, kStrTplPointValues,  kStrTplGridGrey,   kStrTplGridColours,
};

// Builds default template number index in memory, turns it into file bytes and frees the theme
// again, so only the bytes go back to the caller. The name may be null when it isn't wanted. An
// index outside the table or a theme that can't be built gives 0.
Flag16 ThmDefaultTemplateBytes(int index, std::string* name, std::vector<unsigned char>* bytes) {
    if (index < 0 || index >= kThmDefaultTemplateCount) return 0;
    if (name) *name = LoadResString(kTplDefaultNames[index]);
    ThemeRec* t = nullptr;
    bool styles = false;
    switch (index) {
        case 0:
            if ((t = ThmNewDensity()) != nullptr) {
                ThmDensityDefaults(t);
                ThmSetLegendCount(t, 0);
            }
            break;
        case 1:
        case 2:
        case 3:
            // Indexes 1, 2 and 3 become regions, lines and points: index 2 gives 2 - 1 = 1,
            // kTplLines.
            t = TplDefaultRanges(static_cast<TplStyleKind>(index - 1));
            styles = true;
            break;
        case 4:
            if ((t = ThmNewGraduated()) != nullptr) ThmGraduatedDefaults(t);
            break;
        case 5:
            t = TplWithSeries(ThmNewPie(), ThmPieDefaults);
            break;
        case 6:
            t = TplWithSeries(ThmNewBar(), ThmBarDefaults);
            break;
        case 10:
        case 11:
            t = TplDefaultGrid(index == 11);
            break;
        // The range test above leaves only 7, 8 and 9 for this branch: index 9 gives 9 - 7 = 2,
        // kTplPoints. A new default template needs its own case, or it would land here with a kind
        // that doesn't exist.
        default:
            t = TplDefaultValues(static_cast<TplStyleKind>(index - 7));
            styles = true;
            break;
    }
    if (!t) return 0;
    // Only the ranges and values templates set the last option, as they are the ones whose entries
    // were styled one by one here.
    const TemplateSaveOptions o{1, 0, 0, 0, static_cast<std::int16_t>(styles ? 1 : 0)};
    const Flag16 ok = ThmTemplateToBytes(&o, t, bytes);
    ThmFreeHandle(&t);
    return ok;
}

// Makes sure that the folder and each default template exist, without touching a file that is
// already there. The first failure ends the loop through ok, and templates written before it stay
// on disk.
Flag16 ThmTemplatesInit() {
    const int before = ErrCount();
    Flag16 ok = TplEnsureFolder() ? 1 : 0;
    char folder[260] = {};
    if (ok) ThmTemplateFolder(folder, sizeof folder);
    for (int i = 0; ok && i < kThmDefaultTemplateCount; ++i) {
        const char* name = LoadResString(kTplDefaultNames[i]);
        if (ThmTemplateFileExists(name)) continue;  // kept, whatever it holds
        // The copy that ships beside the program, when it is a template; else made here.
        std::vector<unsigned char> bytes;
        const std::string shipped = std::string(ProgramFolder()) + kTplShippedFolder + name + ".thm";
        ThemeRec* check = nullptr;
        // The shipped bytes are parsed only to prove that they are a template; the file is then
        // written from the bytes themselves, not from the parsed theme, which is freed below.
        if (!TplReadShipped(shipped, &bytes) || !ThmTemplateFromBytes(bytes.data(), bytes.size(), &check)) {
            bytes.clear();
            if (!ThmDefaultTemplateBytes(i, nullptr, &bytes)) {
                ok = 0;
                continue;
            }
        }
        ThmFreeHandle(&check);
        const std::string path = std::string(folder) + name + ".thm";
        if (!FileWriteReplacing(path.c_str(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) ok = 0;
    }
    // Errors raised on the way are dropped, but only when there were none at the start, so that an
    // earlier caller's error is not lost.
    if (before == 0 && ErrCount() > 0) ErrClear();
    return ok;
}

// ---- the list ----------------------------------------------------------------------------

Flag16 ThmTemplateListAdd(ThemeTemplateList* list, const char* name, int kind) {
    std::int32_t index = 0;
    // The lookup keeps names unique without regard to case: with "Roads" in the list, adding
    // "roads" returns 0 and changes nothing.
    if (!list || !name || ThmTemplateListIndex(list, name, &index)) return 0;
    ThemeTemplateEntry e{};
    StrCopyBounded(e.name, name, sizeof e.name);
    e.kind = static_cast<std::uint8_t>(kind);
    list->entries.push_back(e);
    return 1;
}

// Searches from the front, ignoring case. The index may be null when only the presence matters,
// and it is left untouched when the name isn't found.
Flag16 ThmTemplateListIndex(const ThemeTemplateList* list, const char* name, std::int32_t* index) {
    if (!list || !name) return 0;
    for (std::size_t i = 0; i < list->entries.size(); ++i)
        if (strcasecmp(list->entries[i].name, name) == 0) {
            if (index) *index = static_cast<std::int32_t>(i);
            return 1;
        }
    return 0;
}

// Walks the list one entry a call: a nonzero first starts over, and 0 means the end. The cursor is
// a position kept in the list itself, so two walks over one list disturb each other, and sorting
// or removing entries in between shifts what comes next.
Flag16 ThmTemplateListNext(ThemeTemplateList* list, int first, char* name, std::size_t size, int* kind) {
    if (!list) return 0;
    if (first) list->cursor = 0;
    if (list->cursor < 0 || list->cursor >= static_cast<std::int32_t>(list->entries.size())) return 0;
    const ThemeTemplateEntry& e = list->entries[static_cast<std::size_t>(list->cursor++)];
    StrCopyBounded(name, e.name, size);
    if (kind) *kind = e.kind;
    return 1;
}

// Order 0 sorts by name without regard to case, and any other value puts the latest use first. The
// sort is stable, so entries with equal times keep the order they had before.
void ThmTemplateListSort(ThemeTemplateList* list, int order) {
    if (!list) return;
    if (order == 0)
        std::stable_sort(list->entries.begin(), list->entries.end(),
                         [](const ThemeTemplateEntry& a, const ThemeTemplateEntry& b) {
                             return strcasecmp(a.name, b.name) < 0;
                         });
    else
        std::stable_sort(
            list->entries.begin(), list->entries.end(),
            [](const ThemeTemplateEntry& a, const ThemeTemplateEntry& b) { return a.lastUse > b.lastUse; });
}

void ThmTemplateTouch(ThemeTemplateList* list, const char* name) {
    std::int32_t i = 0;
    if (ThmTemplateListIndex(list, name, &i))
        list->entries[static_cast<std::size_t>(i)].lastUse = static_cast<std::uint32_t>(std::time(nullptr));
}

// Fills the list in two passes: first the list file, which supplies the times, then the folder,
// which supplies templates the file doesn't know. A missing list file is no failure; the folder
// alone then makes the list.
Flag16 ThmTemplateListLoad(ThemeTemplateList* list) {
    if (!list) return 0;
    list->entries.clear();
    list->cursor = 0;
    const std::string listPath = TplListPath();
    if (listPath.empty()) return 0;
    if (std::FILE* f = std::fopen(listPath.c_str(), "r")) {
        char line[129];
        while (std::fgets(line, sizeof line, f)) {
            char* tab = std::strchr(line, '\t');
            if (!tab) continue;
            *tab = 0;
            // The digits after the tab are read up to the first other character, so "Roads", a tab
            // and "1700000000" give that number, and a line with no digits gives 0, which sorts as
            // the oldest.
            std::uint32_t when = 0;
            for (const char* p = tab + 1; *p >= '0' && *p <= '9'; ++p)
                when = when * 10 + static_cast<std::uint32_t>(*p - '0');
            int kind = 0;
            // A name whose template no longer opens is dropped here, so it also disappears from
            // the file at the next save.
            if (!ThmTemplateOpen(line, nullptr, &kind)) continue;
            ThmTemplateListAdd(list, line, kind);
            std::int32_t i = 0;
            // The entry is looked up again because the add refuses a repeated name; the last line
            // for a name therefore sets its time and kind.
            if (ThmTemplateListIndex(list, line, &i)) {
                list->entries[static_cast<std::size_t>(i)].lastUse = when;
                list->entries[static_cast<std::size_t>(i)].kind = static_cast<std::uint8_t>(kind);
            }
        }
        std::fclose(f);
    }
    char folder[260] = {};
    ThmTemplateFolder(folder, sizeof folder);
    const std::string pattern = std::string(folder) + "*.thm";
    FindSearch search{};
    for (Flag16 more = FindFirstMatching(pattern.c_str(), kFindAttrNormal | kFindAttrReadOnly, &search); more;
         more = FindNextMatching(&search)) {
        std::string name = search.name;
        // Cuts off the four characters of ".thm".
        if (name.size() > 4) name.resize(name.size() - 4);
        if (name.size() > 64) name.resize(64);
        int kind = 0;
        std::int32_t index = 0;
        if (ThmTemplateListIndex(list, name.c_str(), &index) ||
            !ThmTemplateOpen(name.c_str(), nullptr, &kind))
            continue;
        ThmTemplateListAdd(list, name.c_str(), kind);
        // A template new to the list counts as used just now, so it comes to the front when sorted
        // by use.
        ThmTemplateTouch(list, name.c_str());
    }
    FindEnd(&search);
    return 1;
}

Flag16 ThmTemplateListSave(const ThemeTemplateList* list) {
    if (!list) return 0;
    const std::string path = TplListPath();
    if (path.empty()) return 0;
    std::string text;
    for (const ThemeTemplateEntry& e : list->entries) {
        char line[128];
        // With a name of at most 64 characters the line takes 64 + 1 + 10 + 1 = 76 characters,
        // well within the buffer here and in ThmTemplateListLoad.
        std::snprintf(line, sizeof line, "%s\t%u\n", e.name, e.lastUse);
        text += line;
    }
    return FileWriteReplacing(path.c_str(), std::vector<std::uint8_t>(text.begin(), text.end())) ? 1 : 0;
}

// The list stays owned by this file. A pointer from here dies when ThmTemplateListFree runs, or
// when a later call finds another template folder and loads anew; changes not saved by then are
// gone.
ThemeTemplateList* ThmTemplateListGet() {
    if (!TplEnsureFolder()) return nullptr;
    char folder[260] = {};
    ThmTemplateFolder(folder, sizeof folder);
    if (gTplList && strcasecmp(gTplListFolder.c_str(), folder) == 0) return gTplList.get();
    gTplList = std::make_unique<ThemeTemplateList>();
    ThmTemplateListLoad(gTplList.get());
    gTplListFolder = folder;
    return gTplList.get();
}

void ThmTemplateListFree() {
    gTplList.reset();
    gTplListFolder.clear();
}

// ---- names --------------------------------------------------------------------------------

std::string ThmTemplateNameCleaned(const char* name) {
    std::string out;
    // The limit of 64 counts the characters kept, before blanks are trimmed: " a/b:c " becomes "
    // abc " and then "abc". A null name or one with only bad characters and blanks gives an empty
    // string.
    for (const char* p = name ? name : ""; *p && out.size() < 64; ++p)
        if (!std::strchr(kTplBadChars, *p)) out += *p;
    std::size_t a = out.find_first_not_of(" \t\r\n"), b = out.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : out.substr(a, b - a + 1);
}

Flag16 ThmTemplateMessage(MessageId id, const char* name) {
    const std::string text = name ? MessageFill(LoadResString(id), {name}) : std::string(LoadResString(id));
    // Answer 0 from the box is the consent and becomes 1, so callers can test the result directly.
    return AskUser("OK", "Cancel", nullptr, text.c_str()) == 0 ? 1 : 0;
}

void ThmTemplateWarning(MessageId id, const char* name) {
    const std::string text = name ? MessageFill(LoadResString(id), {name}) : std::string(LoadResString(id));
    ShowWarningBox(text.c_str());
}

// Edits the name in place. Blanks at the ends go without a question, but dropping bad characters
// needs the user's consent to the cleaned name; a refusal leaves the name as it was and returns 0.
Flag16 ThmTemplateNameCheck(char* name, std::size_t size) {
    if (!name) return 0;
    if (!TplNameHasBad(name)) {
        StrTrimLeft(name);
        StrTrimRight(name);
        return name[0] ? 1 : 0;
    }
    const std::string cleaned = ThmTemplateNameCleaned(name);
    if (cleaned.empty() || !ThmTemplateMessage(kStrTplNameCleaned, cleaned.c_str())) return 0;
    StrCopyBounded(name, cleaned.c_str(), size);
    return 1;
}

Flag16 ThmTemplateRemove(ThemeTemplateList* list, const char* name, int deleteFile) {
    std::int32_t i = 0;
    if (!ThmTemplateNameUsable(name) || !ThmTemplateListIndex(list, name, &i)) return 0;
    if (deleteFile && ThmTemplateFileExists(name)) {
        // The file must open as a template before it is deleted, so another kind of file under
        // that name is left alone. A failure from here on returns before the entry is erased,
        // which keeps list and folder in step.
        if (!ThmTemplateOpen(name, nullptr, nullptr)) return 0;
        char folder[260] = {};
        ThmTemplateFolder(folder, sizeof folder);
        const std::string path = std::string(folder) + name + ".thm";
        if (PathRemove(path.c_str()) != 0) return 0;
    }
    list->entries.erase(list->entries.begin() + i);
    return 1;
}

Flag16 ThmTemplateRename(ThemeTemplateList* list, const char* oldName, const char* newName, int renameFile) {
    std::int32_t i = 0;
    if (!ThmTemplateNameUsable(oldName) || !ThmTemplateListIndex(list, oldName, &i)) return 0;
    char cleaned[65] = {};
    StrCopyBounded(cleaned, newName, sizeof cleaned);
    if (!ThmTemplateNameCheck(cleaned, sizeof cleaned)) return 0;
    if (renameFile && ThmTemplateFileExists(oldName)) {
        if (!ThmTemplateOpen(oldName, nullptr, nullptr)) return 0;
        // A change of case alone, "roads" to "Roads", skips this test, since the old file itself
        // could otherwise be found as the one in the way.
        if (strcasecmp(oldName, cleaned) != 0 && ThmTemplateFileExists(cleaned)) {
            ThmTemplateWarning(kStrTplRenameTaken, cleaned);
            return 0;
        }
        char folder[260] = {};
        ThmTemplateFolder(folder, sizeof folder);
        const std::string from = std::string(folder) + oldName + ".thm",
                          to = std::string(folder) + cleaned + ".thm";
        if (PathRename(from.c_str(), to.c_str()) != 0) {
            ThmTemplateWarning(kStrTplRenameFailed, cleaned);
            return 0;
        }
    }
    // The entry takes its new name last, after the file has been renamed, so a failed rename
    // leaves the list unchanged. Time of last use and kind stay with the entry.
    StrCopyBounded(list->entries[static_cast<std::size_t>(i)].name, cleaned, 65);
    return 1;
}
