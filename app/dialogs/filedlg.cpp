// File types of the file dialogs.
#include "dialogs/filedlg.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/basics.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/registry.h"
#include "core/strings.h"
#include "platform/native/native_text.h"
#include "raster/rasterbind.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// Translates between file kinds, positions in a dialog's type list, resource texts and wildcard
// patterns. The caller's flags give a dialog type, and the type gives both a list string and a
// table of kinds; FileDlgFilter joins the two by position through FilterBuild. The kinds reach
// FilterBuild through the shared array gFilterKinds, which has to be filled first because the
// routine receives only an index. The rest builds the places bar from preference folders and
// checks a name before it is saved to.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "*" and "?" against one name, without regard to case.
bool Glob(const char* p, const char* n) {
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            if (!p[1]) return true;
            // The rest of the pattern is tried from each character of the name on: "*.tab" against
            // "a.b.tab" fails at the first dot and matches at the second.
            for (const char* k = n; *k; ++k)
                if (Glob(p + 1, k)) return true;
            return Glob(p + 1, n + std::char_traits<char>::length(n));
        }
        // The name ended before the pattern; "?" needs a character too.
        if (!*n) return false;
        if (*p != '?' &&
            std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*n)))
            return false;
    }
    // Characters left over in the name are a mismatch, so "a?" takes "ab" but not "abc".
    return *n == '\0';
}

// A kind's own pattern, "*" and its extension in lower case ("*.*" without one).
std::string OwnPattern(FileKind kind) {
    const char* ext = FileKindExtension(kind);
    // The extension brings its own dot, so only the star is put before it.
    return Lower(std::string("*") + (ext && *ext ? ext : ".*"));
}

}  // namespace

int KindFilterString(FileKind kind) {
    if ((kind >= 1 && kind <= 35) || (kind >= 37 && kind <= 85)) return 3310 + kind;
    return 0;
}

std::string FilterPatternsForKind(FileKind kind) {
    std::string out;
    if (kind == 20) {
        out = LoadResString(kStrFilterSheetPatterns);
    } else if (kind == 44 || kind == 69) {
        // The engine's list names what its handlers open (a photo map's .map);
        // the fixed list serves when there is no engine. Asked quietly: a
        // missing engine is reported when an image is opened, not here.
        char list[kFilterSize] = {0};
        // The list stays empty when there is no engine or it names nothing, and the next line then
        // takes the fixed patterns.
        if (GetRasterEngine()) RasterEngineExtensions(static_cast<std::int16_t>(kind), list, kFilterSize);
        out = *list ? list : LoadResString(kind == 44 ? kStrFilterRasterPatterns : kStrFilterGridPatterns);
        char extra[kFilterSize] = {0};
        PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, "", 0,
                            kind == 44 ? "RasterExtensions" : "GridExtensions", kRegReadText);
        // Reads the value named by the call before it, so the two belong together. The buffer
        // starts zeroed, and an empty result adds nothing to the list.
        ReadRegistryValue(extra, kFilterSize);
        if (*extra) out += std::string(";") + extra;
    } else {
        const char* ext = FileKindExtension(kind);
        out = ext && *ext ? std::string("*") + ext : std::string("*.*");
    }
    // Leaves room for a closing zero byte in a buffer of kFilterSize, so the result has at most
    // 1023 characters.
    if (out.size() >= kFilterSize) out.resize(kFilterSize - 1);
    return out;
}

std::vector<FilterEntry> FilterBuild(const char* descriptions, FilterKindRoutine kindOf, FileKind current) {
    std::vector<FilterEntry> out;
    std::size_t room = kFilterSize - 1;  // the last empty text
    auto add = [&](std::string d, std::string p) {
        // A description that does not fit together with its zero byte drops the whole entry; a
        // shorter one after it may still get in.
        if (d.size() + 1 > room) return;
        room -= d.size() + 1;
        if (p.size() + 1 > room) p.resize(room ? room - 1 : 0);
        room -= p.size() + 1;
        out.push_back({d, p});
    };
    const std::string all = LoadResString(kStrFilterAllFiles);
    if (descriptions && kindOf) {
        std::string text = descriptions, part;
        int i = 0;
        // Runs one step past the end, so that the last description is handled as if a ";" followed
        // it.
        for (std::size_t k = 0; k <= text.size(); ++k) {
            if (k < text.size() && text[k] != ';') {
                part += text[k];
                continue;
            }
            if (!part.empty()) {
                std::string patterns = Lower(FilterPatternsForKind(kindOf(i)));
                add(part + " (" + patterns + ")", patterns);
            }
            part.clear();
            // Counts empty descriptions too, which keeps the index in step with the list position:
            // in "A;;B" the kind of B is asked with index 2.
            ++i;
        }
        // With a routine the list is complete as it stands, and no "All Files" entry is added.
        return out;
    }
    const std::string own = OwnPattern(current);
    if (descriptions) {
        add(descriptions, own);
        add(all, "*.*");
    } else if (current == 36) {
        // KindFilterString has no string for kind 36, so the pattern serves as its own
        // description.
        add(own, own);
        add(all, "*.*");
    }
    return out;
}

std::string FilterKindName(FileKind kind) {
    const int id = KindFilterString(kind);
    // A kind can have a string number without the resources holding that string, hence the second
    // test.
    if (id && ResStringExists(static_cast<MessageId>(id))) return LoadResString(static_cast<MessageId>(id));
    return OwnPattern(kind);
}

std::string FilterBytes(const std::vector<FilterEntry>& filter) {
    std::string out;
    for (const FilterEntry& e : filter) {
        out += e.description;
        out += '\0';
        out += e.patterns;
        out += '\0';
    }
    // The closing empty text. An entry "A" with "*.a" gives 7 bytes: two for the first text, four
    // for the second and this one. Zero bytes lie inside the result, so its length must come from
    // size().
    out += '\0';
    return out;
}

Flag16 FilterMatches(const char* patterns, const char* fileName) {
    if (!patterns || !fileName) return 0;
    std::string list = patterns, one;
    // As in FilterBuild, the step past the end tests the last pattern, which has no ";" after it.
    for (std::size_t k = 0; k <= list.size(); ++k) {
        if (k < list.size() && list[k] != ';') {
            one += list[k];
            continue;
        }
        // "*.*" stands for every name, with or without a dot.
        if (one == "*.*" || (!one.empty() && Glob(one.c_str(), fileName))) return 1;
        one.clear();
    }
    return 0;
}

// ---- the type lists -------------------------------------------------------------------------

namespace {

struct TypeTable {
    FileDlgType type;
    std::vector<FileKind> kinds;  // position -> kind
    FileKind otherwise;           // a position past the list
    int firstPosition;            // where a kind not in the list starts
};

// The kinds of a row must stand in the order of the descriptions in that type's list string, since
// FileDlgFilter pairs them by position alone. kFileDlgPlain has no row, so TableOf gives null for
// it.
const TypeTable kTables[] = {
    {kFileDlgOpenTables, {1, 3, 63, 21, 18, 76, 44, 69, 4, 20}, 1, 0},
    {kFileDlgImport, {22, 26, 24, 23, 25, 81, 27, 4, 85}, 22, 0},
    {kFileDlgScriptSources, {15, 37, 38, 0}, 15, 1},
    {kFileDlgScriptProjects, {42, 0}, 42, 1},
    {kFileDlgQueries, {67}, 67, 1},
    {kFileDlgReports, {70}, 70, 1},
    {kFileDlgSaveTable, {1, 2, 18, 63}, 1, 0},
    {kFileDlgExport, {22, 4, 26, 18, 85}, 22, 0},
    {kFileDlgWindowImage, {31, 35, 72, 54, 74, 64, 48, 73, 65, 47}, 31, 0},
    {kFileDlgSaveScript, {15, 42, 37, 0}, 0, 3},
    {kFileDlgSaveQueries, {67}, 67, 1},
};

const TypeTable* TableOf(FileDlgType type) {
    for (const TypeTable& t : kTables)
        if (t.type == type) return &t;
    return nullptr;
}

// Written by each FileDlgFilter call and read through FilterKindAt while FilterBuild runs; it
// holds the kinds of the latest list only.
FileKind gFilterKinds[16];
FileKind FilterKindAt(int i) {
    return i >= 0 && i < 16 ? gFilterKinds[i] : 0;
}

std::string Bounded(const char* text) {
    return text ? std::string(text) : std::string();
}

}  // namespace

// The tests run in order and the first hit wins: when saving, 0x80000 with 0x10 gives
// kFileDlgSaveQueries and not kFileDlgExport. Without a known flag, saving gives kFileDlgPlain and
// opening gives kFileDlgOpenTables.
FileDlgType FileDlgTypeForFlags(int save, std::int32_t flags) {
    if (save) {
        if (flags & 0x80000) return kFileDlgSaveQueries;
        if (flags & (0x8 | 0x40000)) return kFileDlgSaveTable;
        if (flags & 0x10) return kFileDlgExport;
        if (flags & 0x400) return kFileDlgWindowImage;
        if (flags & 0x4000) return kFileDlgSaveScript;
        return kFileDlgPlain;
    }
    if (flags & 0x80000) return kFileDlgQueries;
    if (flags & 0x100000) return kFileDlgReports;
    if (flags & (0x2 | 0x2000)) return kFileDlgScriptProjects;
    if (flags & 0x4) return kFileDlgImport;
    if (flags & (0x800 | 0x8000)) return kFileDlgScriptSources;
    return kFileDlgOpenTables;
}

int FileDlgListString(FileDlgType type, std::int32_t flags) {
    switch (type) {
        case kFileDlgOpenTables:
            return 2021;
        case kFileDlgImport:
            return 2032;
        case kFileDlgScriptSources:
            return 2050;
        case kFileDlgScriptProjects:
            return 2051;
        case kFileDlgQueries:
        case kFileDlgSaveQueries:
            return 2026;
        case kFileDlgReports:
            return 2027;
        case kFileDlgSaveTable:
            // Either flag changes only the descriptions; the kinds still come from the one
            // kFileDlgSaveTable row.
            return (flags & (0x200000 | 0x40000)) ? 2065 : 2020;
        case kFileDlgExport:
            return 2033;
        case kFileDlgWindowImage:
            return 2225;
        case kFileDlgSaveScript:
            return 2060;
        default:
            return 0;
    }
}

FileKind FileDlgKindOfPosition(FileDlgType type, int position) {
    const TypeTable* t = TableOf(type);
    if (!t) return 0;
    if (type == kFileDlgScriptProjects) return position == 1 ? 0 : 42;
    if (type == kFileDlgQueries || type == kFileDlgSaveQueries) return 67;
    if (type == kFileDlgReports) return 70;
    // A position outside the list is no error but gives the row's fallback: position 7 of
    // kFileDlgExport, which has five kinds, gives 22.
    if (position < 0 || position >= static_cast<int>(t->kinds.size())) return t->otherwise;
    return t->kinds[static_cast<std::size_t>(position)];
}

int FileDlgPositionOfKind(FileDlgType type, FileKind kind) {
    const TypeTable* t = TableOf(type);
    if (!t) return 0;
    switch (type) {
        case kFileDlgScriptSources:
        case kFileDlgScriptProjects:
        case kFileDlgQueries:
        case kFileDlgReports:
        case kFileDlgSaveQueries:
            return 1;
        case kFileDlgSaveScript:
            return kind == 15 ? 1 : kind == 42 ? 2 : 3;
        case kFileDlgSaveTable:
            return kind == 2 ? 1 : kind == 18 ? 2 : 0;
        default:
            break;
    }
    // Position 0 needs no test, as it is also the answer for a kind not in the list. For
    // kFileDlgExport, kind 26 gives 2, while 22 and an unlisted kind both give 0.
    for (std::size_t i = 1; i < t->kinds.size(); ++i)
        if (t->kinds[i] == kind) return static_cast<int>(i);
    return 0;
}

int FileDlgFamilyItem(int family) {
    static const int kItems[] = {515, 518, 520, 519};
    return family >= 0 && family <= 3 ? kItems[family] : 0;
}

std::vector<FilterEntry> FileDlgFilter(FileDlgType type, std::int32_t flags) {
    int list = FileDlgListString(type, flags);
    if (!list) return {};
    std::string text = Bounded(LoadResString(static_cast<MessageId>(list)));
    // One description more than there are semicolons.
    int n = 1;
    for (char c : text) n += c == ';';
    // Positions past the last description are set to 0, because FileDlgKindOfPosition would answer
    // with the fallback kind there and an earlier list could have left its own kinds behind.
    for (int i = 0; i < 16; ++i) gFilterKinds[i] = i < n ? FileDlgKindOfPosition(type, i) : 0;
    return FilterBuild(text.c_str(), FilterKindAt, 0);
}

// ---- the places bar -----------------------------------------------------------------------------

Flag16 PlacesAdd(PlacesRecord* record, const char* label, const char* folder) {
    if (!record || !label || !*label || !folder || !*folder) return 0;
    struct stat st {};
    // A plain file is refused as well as a missing path, and the record is left unchanged.
    if (PathStat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    record->places.push_back({label, folder});
    return 1;
}

std::string PlaceLabel(int captionString) {
    std::string caption = Bounded(LoadResString(static_cast<MessageId>(captionString)));
    // Three characters off the end, a multibyte character counting as one.
    for (int k = 0; k < 3 && !caption.empty(); ++k) {
        std::size_t cut = caption.size() - 1;
        // The last byte is a trail byte when the one before it is a lead byte, and then both go.
        if (cut > 0 && StrIsLeadByte(caption.c_str() + cut - 1)) --cut;
        caption.resize(cut);
    }
    return caption + " " + Bounded(LoadResString(kStrPlaceFolderWord));
}

Flag16 PlacesBuild(PlacesRecord* record) {
    if (!record) return 0;
    struct Source {
        int offset, caption;
    };
    static const Source kSources[] = {{0, 3791}, {6914, 4320}, {5122, 3794}, {256, 3792}};
    // Turns 0 when one of the folders is refused, but the loop goes on to the others. A preference
    // that cannot be read is skipped and does not count as a refusal.
    Flag16 all = 1;
    for (const Source& s : kSources) {
        char folder[kPathSize] = {};
        if (!PrefsGet(folder, 11, s.offset, kPathSize - 1)) continue;
        folder[kPathSize - 1] = '\0';
        if (!PlacesAdd(record, PlaceLabel(s.caption).c_str(), folder)) all = 0;
    }
    // With no folder accepted, the home folder (or "/" when HOME is unset or empty) becomes the
    // only place, and its own result replaces the one gathered so far.
    if (record->places.empty()) {
        const char* home = std::getenv("HOME");
        all = PlacesAdd(record, PlaceLabel(3791).c_str(), home && *home ? home : "/");
    }
    return all;
}

void PlacesFree(PlacesRecord* record) {
    if (record) record->places.clear();
}

int PlacesFind(const PlacesRecord* record, const char* folder) {
    if (!record || !folder) return -1;
    // Trailing slashes are ignored on both sides, so "/data/" finds "/data"; the size test keeps
    // the root "/" from becoming empty.
    std::string want = folder;
    while (want.size() > 1 && want.back() == '/') want.pop_back();
    for (int i = static_cast<int>(record->places.size()) - 1; i >= 0; --i) {
        std::string have = record->places[static_cast<std::size_t>(i)].folder;
        while (have.size() > 1 && have.back() == '/') have.pop_back();
        if (have == want) return i;
    }
    return -1;
}

// ---- the check of a name to be saved ------------------------------------------------------------

namespace {
bool IsOpenFile(const char* path, FileKind kind) {
    return FileFindHandle(path, kind) != 0;
}
}  // namespace

// May rewrite path in place, so the caller's buffer must hold kPathSize bytes. The name is
// completed first, then checked against open files, and last as a table alias; a refusal after the
// first step leaves the completed name in path.
Flag16 SaveNameCheck(char* path, std::int32_t flags, FileKind kind) {
    const bool table = (flags & 0x40) != 0;
    // A table's name is checked against its data file too, but the name the
    // caller gets back stays the table's own (a ".TAB" never becomes ".DAT").
    const FileKind nameKind = kind;
    if (table && (kind == 1 || kind == 2)) kind = 17;
    char name[kPathSize];
    StrCopyBounded(name, path, sizeof name);
    bool refused = false;
    if (!table) {
        refused = IsOpenFile(name, kind);
    } else {
        char withExt[kPathSize];
        StrCopyBounded(withExt, name, sizeof withExt);
        PathSetKindExtension(withExt, nameKind);
        // When the extension of the name's own kind changes nothing, that of kind 1 is put on
        // instead, so a table's name comes back with the latter.
        if (std::strcmp(withExt, name) == 0 && nameKind != 1) PathSetKindExtension(withExt, 1);
        if (std::strcmp(withExt, name) != 0) {
            ReportError(kSevNotice, kMsgSaveNameChanged, withExt, name);
            // Has to come before the two copies below, which check the name the caller will get
            // and not the one typed.
            StrCopyBounded(path, withExt, kPathSize);
        }
        char tab[kPathSize];
        StrCopyBounded(tab, path, sizeof tab);
        PathSetKindExtension(tab, 1);
        char own[kPathSize];
        StrCopyBounded(own, path, sizeof own);
        PathSetKindExtension(own, kind);
        // Either file being open refuses the name: the one with the extension of kind 1, or the
        // one of the kind itself, which is 17 for kinds 1 and 2.
        refused = IsOpenFile(tab, 1) || IsOpenFile(own, kind);
    }
    if (refused) {
        ReportError(kSevNotice, kMsgSaveNameInUse, path);
        return 0;
    }
    if (flags & 0x20) {
        const char* slash = std::strrchr(path, '/');
        std::string base = slash ? slash + 1 : path;
        // Only the last extension goes: "/a/roads.new.tab" is checked as "roads.new".
        std::size_t dot = base.rfind('.');
        if (dot != std::string::npos) base.resize(dot);
        // CheckNewTableName answers 1 for a name already taken.
        if (CheckNewTableName(base.c_str(), 1)) {
            ErrFlush(1);
            return 0;
        }
    }
    return 1;
}

std::string PlacesBytes(const PlacesRecord* record) {
    std::string out;
    // A null record gives the same single zero byte as a record without places.
    if (!record) return std::string(1, '\0');
    for (const PlaceEntry& p : record->places) {
        for (const std::string* t : {&p.label, &p.folder}) {
            out += pwl_native_text_to_utf8(t->c_str()).c_str();
            out += '\0';
        }
    }
    out += '\0';
    return out;
}

const char* FileDlgPlacesBytes() {
    // Static so that the pointer outlives the call; it holds until the next call builds the bytes
    // again. Readers must go on past the zero bytes to the empty text at the end.
    static std::string bytes;
    PlacesRecord record;
    PlacesBuild(&record);
    bytes = PlacesBytes(&record);
    PlacesFree(&record);
    return bytes.c_str();
}
