// File names, the folder list, file kinds and path text.
#include "core/path.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/fileos.h"
#include "core/identifier.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "res/msgids.h"

namespace {
// One row for each file kind. The row's position is the FileKind value, so inserting or moving a
// row renumbers the kinds after it: kFileKindMap is 5 and must find ".MAP" in the sixth row.
struct KindEntry {
    const char* extension;
    bool forced;
};

const KindEntry kKinds[kFileKindCount] = {
    {"", false},     {".TAB", false}, {".", false},    {".KWS", false}, {".TXT", false}, {".MAP", true},
    {".ID", true},   {".IND", true},  {".TMA", true},  {".TIN", true},  {".TDA", true},  {".PRF", false},
    {".HLP", false}, {".FNT", false}, {".ABB", false}, {".KS", false},  {".KSX", true},  {".DAT", false},
    {".DBF", false}, {".WK1", false}, {".WKS", false}, {".XLS", false}, {".OVF", false}, {".RUV", false},
    {".KSI", false}, {".IMG", false}, {".DXF", false}, {".PIC", false}, {".OVD", true},  {".RPT", true},
    {".TAB", false}, {".BMP", false}, {".LAY", false}, {".PEN", false}, {".PRJ", false}, {".WMF", false},
    {"", false},     {".DEF", false}, {".ERR", false}, {".EXE", false}, {".MNU", false}, {".KSO", true},
    {".KSP", false}, {".CLR", false}, {".BIL", false}, {".EPS", false}, {".RAS", false}, {".GIF", false},
    {".TIF", false}, {".TLB", false}, {".TMP", false}, {".wk3", false}, {".cpf", true},  {".PCX", false},
    {".JPG", false}, {".TGA", false}, {".LDA", true},  {".LMA", true},  {".LIN", true},  {".lnk", false},
    {".sql", false}, {".wk4", false}, {".aid", false}, {".mdb", false}, {".png", false}, {".psd", false},
    {".thm", true},  {".QRY", true},  {".mtf", false}, {".ovg", false}, {".rpt", true},  {".3tf", true},
    {".emf", true},  {".tif", false}, {".jp2", false}, {"", false},     {".shp", true},  {".shx", true},
    {".ODA", true},  {".OMA", true},  {".OIN", true},  {".gml", true},  {"", false},     {"", false},
    {".ovw", true},  {".csv", false},
};

// Folder texts by key - 1. Folders differ by case on this system, so the list
// keeps them as spelled; lookups that must ignore case compare the texts.
std::vector<std::string>& Folders() {
    // A key is the position in this list plus one, so entries are only appended, never reordered
    // or removed singly.
    static std::vector<std::string> folders;
    return folders;
}
// The bytes the list may hold (0: no limit) and the bytes it holds, each
// folder counted with its terminator.
std::size_t gFolderLimit = 0;
std::size_t gFolderBytes = 0;

// Start of the name part: after the last '/' (walking double-byte characters).
char* NamePart(char* path) {
    // The result points into the caller's buffer, so writing through it changes the path. A lead
    // byte with nothing after it ends the walk, so the terminator is not taken for its second
    // byte.
    char* name = path;
    for (char* p = path; *p; p = const_cast<char*>(StrNextChar(p))) {
        if (*p == '/' || *p == '\\') name = p + 1;
        if (StrIsLeadByte(p) && !p[1]) break;
    }
    return name;
}

// The last '.' of a name part, or null.
char* LastDot(char* name) {
    // Call it with a name part only, or a dot in a folder name could be found. "a.b.tab" gives
    // ".tab".
    char* dot = nullptr;
    for (char* p = name; *p; p = const_cast<char*>(StrNextChar(p)))
        if (*p == '.') dot = p;
    return dot;
}

Flag16 IsKnownExtension(const char* text) {
    // Rows without an extension are skipped. The table also has a bare ".", so the end of "roads."
    // counts as known and can be replaced like any other known extension.
    for (const KindEntry& k : kKinds)
        if (k.extension[0] && StrEqualNoCase(k.extension, text)) return 1;
    return 0;
}

void TrimRight(char* text) {
    // Bytes are compared as unsigned, otherwise characters above 127 would look negative and be
    // trimmed as blanks.
    std::size_t n = std::strlen(text);
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
    text[n] = 0;
}

bool OsExists(const char* path) {
    char os[kPathSize * 4];
    struct stat st;
    return PathToOs(path, os, sizeof os) && FileOsGet()->linkStat(os, &st) == 0;
}
}  // namespace

const char* FileKindExtension(FileKind kind) {
    // A kind out of range gives an empty text rather than null, so callers can read the result
    // without a test.
    return kind >= 0 && kind < kFileKindCount ? kKinds[kind].extension : "";
}

Flag16 FileKindForced(FileKind kind) {
    return kind >= 0 && kind < kFileKindCount && kKinds[kind].forced ? 1 : 0;
}

char* PathFixSeparators(char* path) {
    if (!path) return path;
    for (char* p = path; *p; ++p) {
        if (StrIsLeadByte(p) && p[1]) {
            ++p;  // a trail byte may be 0x5C
            continue;
        }
        if (*p == '\\') *p = '/';
    }
    return path;
}

// Keys start at 1. Null, empty text and a folder refused by the limit all give 0, while a text
// that is too long gives -1 after an error box.
FolderKey FolderIntern(const char* folder) {
    if (!folder || !*folder) return 0;
    std::string text = folder;
    for (char& c : text)
        if (c == '\\') c = '/';
    // The closing slash makes "/data" and "/data/" share one key, and lets FileNameGetPath append
    // a name directly.
    if (text.back() != '/') text.push_back('/');
    if (text.size() >= static_cast<std::size_t>(kPathSize)) {
        ReportError(kSevError, kMsgPathTooLong, folder, nullptr);
        return -1;
    }
    std::vector<std::string>& list = Folders();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) return static_cast<FolderKey>(i + 1);
    // The limit is tested after the search, so a folder already in the list keeps its key even
    // when the list is full.
    if (gFolderLimit && gFolderBytes + text.size() + 1 > gFolderLimit) return 0;
    list.push_back(text);
    gFolderBytes += text.size() + 1;
    return static_cast<FolderKey>(list.size());
}

void FolderListSetLimit(std::size_t bytes) {
    // Lowering the limit removes nothing; it only stops new folders from being entered.
    gFolderLimit = bytes;
}

void FolderListClear() {
    // Swapping with an empty vector also releases the storage, which clear() need not do. Keys
    // given out before this no longer stand for their folders and may later name different ones.
    std::vector<std::string>().swap(Folders());
    gFolderBytes = 0;
}

void FolderGetText(FolderKey key, char* out) {
    const std::vector<std::string>& list = Folders();
    // Key 0 and keys past the end give an empty text. out must hold kPathSize bytes.
    if (key <= 0 || static_cast<std::size_t>(key) > list.size()) {
        out[0] = 0;
        return;
    }
    StrCopyBounded(out, list[static_cast<std::size_t>(key - 1)].c_str(), kPathSize);
}

void CurrentFolderGet(char* out) {
    char os[4096];
    out[0] = 0;
    if (FileOsGet()->currentFolder(os, sizeof os) != 0) return;
    // One byte of the buffer is held back for the slash that may be added below. When the folder
    // cannot be read or converted, out stays empty.
    if (!PathFromOs(os, out, kPathSize - 1)) {
        out[0] = 0;
        return;
    }
    std::size_t n = std::strlen(out);
    if (n == 0 || out[n - 1] != '/') {
        out[n] = '/';
        out[n + 1] = 0;
    }
}

Flag16 PathIsFolder(const char* path) {
    struct stat st;
    return path && PathStat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

// Creates missing parents first by calling itself on the path without its last part. For "/a/b/c"
// with only "/a" present, the call for "/a/b" finds "/a" and creates "/a/b", then the outer call
// creates "/a/b/c". Folders already made stay when a later one fails.
Flag16 FolderCreateTree(const char* path) {
    if (!path) return 0;
    char buf[kPathSize];
    if (std::strlen(path) >= sizeof buf) return 0;
    std::strcpy(buf, path);
    PathFixSeparators(buf);
    std::size_t n = std::strlen(buf);
    while (n > 1 && buf[n - 1] == '/') buf[--n] = 0;
    if (n == 0 || std::strcmp(buf, "/") == 0 || PathIsFolder(buf)) return 1;
    char parent[kPathSize];
    std::strcpy(parent, buf);
    char* slash = std::strrchr(parent, '/');
    if (slash) {
        *slash = 0;
        // The parent is empty for a path such as "/a", which needs no call for the root.
        if (parent[0] && !FolderCreateTree(parent)) return 0;
    }
    char os[kPathSize * 4];
    if (!PathToOs(buf, os, sizeof os)) return 0;
    // The folder may have appeared since the test above, for instance through another process;
    // that counts as success as long as it really is a folder.
    return FileOsGet()->makeFolder(os, 0777) == 0 || (errno == EEXIST && PathIsFolder(buf)) ? 1 : 0;
}

// Works on a copy and writes path only at the end, so a failure leaves it unchanged. With current
// folder "/work/", "../maps/./a.tab" goes from "/work/" to "/" to "/maps/" and ends as
// "/maps/a.tab".
Flag16 PathMakeAbsoluteChecked(char* path) {
    char src[kPathSize];
    if (std::strlen(path) >= sizeof src) return 0;
    std::strcpy(src, path);
    PathFixSeparators(src);
    const char* p = src;
    // A drive from another system names no place here: the rest counts from the root.
    if (std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && !StrIsLeadByte(p)) p += 2;
    std::string result;
    if (*p == '/') {
        result = "/";
    } else {
        char cwd[kPathSize];
        CurrentFolderGet(cwd);
        // From here on result begins and ends with '/'. The steps for ".." and for ordinary parts
        // both rely on that.
        result = cwd[0] ? cwd : "/";
    }
    while (*p) {
        while (*p == '/') ++p;
        if (!*p) break;
        const char* end = p;
        while (*end && *end != '/') end = StrNextChar(end);
        std::size_t len = static_cast<std::size_t>(end - p);
        if (len == 1 && p[0] == '.') {
        } else if (len == 2 && p[0] == '.' && p[1] == '.') {
            // At the root ".." has no effect. Otherwise the closing slash goes first, so that
            // rfind meets the slash before the last part: "/a/b/" becomes "/a/".
            if (result.size() > 1) {
                result.pop_back();
                std::size_t slash = result.rfind('/');
                result.erase(slash + 1);
            }
        } else {
            result.append(p, len);
            result.push_back('/');
        }
        p = end;
    }
    // The closing slash goes, except for the root itself, so "maps/" and "maps" give the same
    // path.
    if (result.size() > 1) result.pop_back();
    if (result.size() >= static_cast<std::size_t>(kPathSize)) return 0;
    std::strcpy(path, result.c_str());
    return 1;
}

char* PathMakeAbsolute(char* path) {
    // When the path is too long the caller gets its text back unchanged after an error box; use
    // the checked form to learn of the failure.
    if (path && !PathMakeAbsoluteChecked(path)) ReportError(kSevError, kMsgPathTooLong, path, nullptr);
    return path;
}

// Cuts path down to its folder, closing slash included, and copies the name out: "/maps/roads.tab"
// leaves "/maps/" and gives "roads.tab". nameOut may be null, otherwise it needs 256 bytes. The
// name is copied before the cut because both share one buffer.
char* PathSplitName(char* path, char* nameOut) {
    TrimRight(path);
    char* name = NamePart(path);
    if (nameOut) {
        char* dot = LastDot(name);
        std::size_t stem = dot ? static_cast<std::size_t>(dot - name) : std::strlen(name);
        // The stem has first claim on the 255 bytes and the extension takes what is left: a stem
        // of 253 bytes keeps only ".t" of ".tab".
        if (stem > 255) stem = 255;
        std::memcpy(nameOut, name, stem);
        std::size_t n = stem;
        if (dot) {
            std::size_t ext = std::strlen(dot);
            if (n + ext > 255) ext = 255 - n;
            std::memcpy(nameOut + n, dot, ext);
            n += ext;
        }
        nameOut[n] = 0;
    }
    *name = 0;
    return path;
}

// Removes blanks in front of the name, not of the whole path, and cuts the name to 254 bytes:
// "/maps/  roads.tab" becomes "/maps/roads.tab".
char* PathTrimName(char* path) {
    char* name = NamePart(path);
    char* p = name;
    while (*p == ' ') ++p;
    if (p != name) std::memmove(name, p, std::strlen(p) + 1);
    if (std::strlen(name) > 254) name[254] = 0;
    return path;
}

char* PathTrimStemBlanks(char* path) {
    char* name = NamePart(path);
    char* dot = LastDot(name);
    char* stemEnd = dot ? dot : name + std::strlen(name);
    char* trim = stemEnd;
    while (trim > name && trim[-1] == ' ') --trim;
    // The ranges overlap, so this must be memmove; the extra byte carries the terminator along.
    if (trim != stemEnd) std::memmove(trim, stemEnd, std::strlen(stemEnd) + 1);
    return path;
}

char* PathDropExtension(const char* path, char* out) {
    StrCopyBounded(out, path, kPathSize);
    // Any extension goes here, known or not, but only from the name part: "/v1.2/roads" keeps its
    // dot. Only the last one is dropped, so "a.b.tab" gives "a.b".
    char* dot = LastDot(NamePart(out));
    if (dot) *dot = 0;
    return out;
}

char* PathSetExtension(char* path, const char* extension) {
    // Null is turned into an empty text here, which removes a known extension; passed on as null
    // it would only remove blanks. "roads.tab" becomes "roads", while "roads.v2" stays whole
    // because ".v2" is not in the table.
    return PathSetExtensionIn(path, extension ? extension : "", IsKnownExtension, kPathSize);
}

// With the extension ".map", "roads .tab" becomes "roads.map", since ".tab" is known and the blank
// before it goes too. "roads.v2" becomes "roads.v2.map", because an unknown extension counts as
// part of the stem.
char* PathSetExtensionIn(char* path, const char* extension, Flag16 (*isKnown)(const char* dotText),
                         std::size_t bufferSize) {
    if (extension && *extension) PathTrimName(path);
    char* name = NamePart(path);
    char* dot = LastDot(name);
    char* point = dot && isKnown(dot) ? dot : name + std::strlen(name);
    char* blanks = point;
    while (blanks > name && blanks[-1] == ' ') --blanks;
    if (!extension) {
        // Only the blanks go; the extension stays.
        std::memmove(blanks, point, std::strlen(point) + 1);
        return path;
    }
    point = blanks;
    std::size_t ext = std::strlen(extension);
    std::size_t stem = static_cast<std::size_t>(point - name);
    if (stem + ext >= 255) ext = ext ? ext - 1 : 0;
    std::size_t used = static_cast<std::size_t>(point - path);
    // room leaves one byte for the terminator, so an extension that does not fit is cut instead of
    // running past the buffer.
    std::size_t room = bufferSize > used ? bufferSize - 1 - used : 0;
    if (ext > room) ext = room;
    std::memmove(point, extension, ext);
    point[ext] = 0;
    return path;
}

char* PathSetKindExtension(char* path, FileKind kind) {
    const char* ext = FileKindExtension(kind);
    if (!*ext) return path;
    // File names are case-sensitive here: a name whose extension is written in
    // lower case ("parcels.tab") gets its companions in lower case too.
    const char* old = LastDot(NamePart(path));
    // Lower case is chosen only when the old extension has a lower-case letter and no capital.
    // With kind 5, "parcels.tab" becomes "parcels.map", but "parcels.Tab" and a name without an
    // extension get ".MAP" as the table spells it.
    bool lower = false;
    if (old) {
        for (const char* c = old + 1; *c; ++c) {
            if (*c >= 'A' && *c <= 'Z') {
                lower = false;
                break;
            }
            if (*c >= 'a' && *c <= 'z') lower = true;
        }
    }
    if (!lower) {
        PathSetExtension(path, ext);
        return path;
    }
    char low[16];
    std::size_t n = 0;
    for (; ext[n] && n + 1 < sizeof low; ++n)
        low[n] = (ext[n] >= 'A' && ext[n] <= 'Z') ? ext[n] + 32 : ext[n];
    low[n] = 0;
    PathSetExtension(path, low);
    return path;
}

char* PathCopyWithKindExt(char* out, const char* path, FileKind kind) {
    StrCopyBounded(out, path, kPathSize);
    PathFixSeparators(out);
    PathTrimName(out);
    return PathSetKindExtension(out, kind);
}

// Gives the name of a ".TAB" file beside path, which must not come out as path itself. "roads.txt"
// gives "roads.TAB"; "roads.tab" would give the same name apart from case, so it gets a bare dot
// and becomes "roads.".
char* PathCompanionName(char* out, const char* path) {
    StrCopyBounded(out, path, kPathSize);
    PathFixSeparators(out);
    PathTrimName(out);
    PathSetExtension(out, ".TAB");
    char original[kPathSize];
    StrCopyBounded(original, path, kPathSize);
    PathFixSeparators(original);
    if (StrEqualNoCase(out, original)) PathSetExtension(out, ".");
    return out;
}

// Makes a table name from a file name: "/maps/2020 roads.tab" is cut to "2020 roads" and then made
// valid as "_2020_roads".
char* PathToAlias(const char* path, char* out) {
    char buf[kPathSize];
    StrCopyBounded(buf, path, sizeof buf);
    PathFixSeparators(buf);
    char* name = NamePart(buf);
    char* dot = LastDot(name);
    if (dot) *dot = 0;
    // The copy is bounded to 31 because MakeValidIdentifier may still put a '_' in front.
    StrCopyBounded(out, name, 31);
    char* rest = LastDot(out);
    // A second extension goes only when it is known: "roads.tab.bak" ends as "roads", but
    // "roads.v2.tab" keeps its middle part and ends as "roads_v2".
    if (rest && IsKnownExtension(rest)) *rest = 0;
    MakeValidIdentifier(out);
    return out;
}

// Takes a relative path from the folder of base instead of the current folder, then cleans it
// through FileNameParse. path must be a buffer of kPathSize bytes.
char* PathResolveRelative(char* path, FileHandle base) {
    PathFixSeparators(path);
    if (path[0] != '/') {
        char folder[kPathSize];
        FileGetFolder(base, folder);
        std::string joined = std::string(folder) + path;
        if (joined.size() >= static_cast<std::size_t>(kPathSize)) {
            ReportError(kSevError, kMsgPathTooLong, path, nullptr);
            return path;
        }
        std::strcpy(path, joined.c_str());
    }
    FileName parsed;
    if (FileNameParse(path, &parsed, 0)) FileNameGetPath(&parsed, path);
    return path;
}

// Makes the path absolute, splits it and interns the folder. out is filled only when all steps
// succeed, so on 0 it holds whatever it held before.
Flag16 FileNameParse(const char* path, FileName* out, FileKind kind) {
    if (!path) path = "";
    char buf[kPathSize];
    if (std::strlen(path) >= sizeof buf) {
        ReportError(kSevError, kMsgPathTooLong, path, nullptr);
        return 0;
    }
    std::strcpy(buf, path);
    if (!PathMakeAbsoluteChecked(buf)) {
        ReportError(kSevError, kMsgPathTooLong, path, nullptr);
        return 0;
    }
    char name[kPathSize];
    PathSplitName(buf, name);
    // A forced kind overrides the extension given: "roads.tab" parsed as kFileKindMap is stored as
    // "roads.map". The length test has to come after this, since the name may have grown.
    if (FileKindForced(kind)) PathSetKindExtension(name, kind);
    if (std::strlen(buf) + std::strlen(name) >= static_cast<std::size_t>(kPathSize)) {
        ReportError(kSevError, kMsgPathTooLong, path, nullptr);
        return 0;
    }
    FolderKey key = FolderIntern(buf);
    if (key < 0) return 0;
    out->folder = key;
    StrCopyBounded(out->name, name, sizeof out->name);
    out->kind = kind;
    return 1;
}

char* FileNameGetPath(const FileName* name, char* out) {
    char folder[kPathSize];
    FolderGetText(name->folder, folder);
    // A folder text from the list ends in '/', so the two parts simply join; key 0 gives the bare
    // name.
    std::string full = std::string(folder) + name->name;
    StrCopyBounded(out, full.c_str(), kPathSize);
    return out;
}

bool PathGivenAndExists(const char* path) {
    return path && path[0] && PathFileExists(path, kFileKindAnyName);
}

// For a forced kind this looks for the file with that kind's extension, not the one in path.
// Parsing also enters the folder in the folder list, even when the file does not exist, and shows
// an error box for a path that is too long.
Flag16 PathFileExists(const char* path, FileKind kind) {
    FileName parsed;
    if (!FileNameParse(path, &parsed, kind)) return 0;
    char full[kPathSize];
    FileNameGetPath(&parsed, full);
    return PathAccess(full, 0) == 0 ? 1 : 0;
}

namespace {
// Counts the living PathListingScope objects; gListings is filled and read only while it is above
// 0.
int gListingDepth = 0;
std::map<std::string, std::vector<std::string>> gListings;
// Holds the latest listing made outside a scope. The next such call replaces it, so a pointer from
// FolderListing must not be kept across calls.
std::vector<std::string> gListingNow;

// The entries of a folder in the system character set; null when it cannot be read.
const std::vector<std::string>* FolderListing(const std::string& folder) {
    if (gListingDepth > 0) {
        auto it = gListings.find(folder);
        if (it != gListings.end()) return &it->second;
    }
    char osDir[kPathSize * 4];
    if (!PathToOs(folder.c_str(), osDir, sizeof osDir)) return nullptr;
    std::vector<std::string> names;
    auto each = [](const char* osName, void* data) -> int {
        char entName[kPathSize];
        // Entries whose names cannot be converted are left out and so can never be matched.
        if (PathFromOs(osName, entName, sizeof entName))
            static_cast<std::vector<std::string>*>(data)->emplace_back(entName);
        return 0;
    };
    if (FileOsGet()->listFolder(osDir, each, &names) != 0) return nullptr;
    // Elements of a std::map stay in place when others are added, so this pointer lasts until the
    // outermost scope ends.
    if (gListingDepth > 0) return &(gListings[folder] = std::move(names));
    gListingNow = std::move(names);
    return &gListingNow;
}
}  // namespace

PathListingScope::PathListingScope() {
    ++gListingDepth;
}

PathListingScope::~PathListingScope() {
    // Scopes may nest; only the end of the outermost one drops the listings, so an inner scope
    // does not empty them for the outer.
    if (--gListingDepth == 0) gListings.clear();
}

// Finds "/data/roads.tab" when asked for "/Data/Roads.TAB": "/" is listed to match "data", then
// "/data/" to match "roads.tab". out is written only on success and receives the spelling on disk.
Flag16 PathFindCase(const char* path, char* out, std::size_t size) {
    if (!path || !*path) return 0;
    if (OsExists(path)) {
        if (std::strlen(path) >= size) return 0;
        std::strcpy(out, path);
        return 1;
    }
    // A relative path is found only as spelled; the search by case needs a start at the root.
    if (path[0] != '/') return 0;
    std::string cur = "/";
    const char* p = path;
    // Most names asked for are missing or differ in the last part only: when
    // the folder holding it is there as spelled, only that folder is listed.
    if (const char* slash = std::strrchr(path, '/');
        slash && slash != path && slash[1] && !std::strstr(path, "//")) {
        std::string parent(path, static_cast<std::size_t>(slash - path));
        if (OsExists(parent.c_str())) {
            cur = parent + '/';
            p = slash + 1;
        }
    }
    while (*p) {
        while (*p == '/') ++p;
        if (!*p) break;
        const char* end = p;
        while (*end && *end != '/') end = StrNextChar(end);
        std::string comp(p, static_cast<std::size_t>(end - p));
        std::string candidate = cur + comp;
        // The exact spelling is tried first, which saves a listing and decides between entries
        // that differ only in case. Without an exact match the first fitting entry of the listing
        // wins.
        if (!OsExists(candidate.c_str())) {
            const std::vector<std::string>* names = FolderListing(cur);
            if (!names) return 0;
            bool found = false;
            for (const std::string& entName : *names) {
                if (StrEqualNoCase(entName.c_str(), comp.c_str())) {
                    candidate = cur + entName;
                    found = true;
                    break;
                }
            }
            // A listing kept for a while may name an entry removed since.
            if (found && gListingDepth > 0 && !OsExists(candidate.c_str())) found = false;
            if (!found) return 0;
        }
        cur = candidate;
        p = end;
        // The slash is added only when more text follows, so cur is a folder prefix for the next
        // part but ends without a slash after the last name.
        if (*p) cur.push_back('/');
    }
    if (cur.size() >= size) return 0;
    std::strcpy(out, cur.c_str());
    return 1;
}

Flag16 PathToOs(const char* path, char* out, std::size_t size) {
    return CsToUtf8(path, SysCharset(), out, size);
}

Flag16 PathFromOs(const char* osPath, char* out, std::size_t size) {
    return CsFromUtf8(osPath, SysCharset(), out, size);
}

Flag16 PathFromOsExact(const char* osPath, char* out, std::size_t size) {
    if (!osPath || !out || size == 0) return 0;
    // Going back to UTF-8 shows whether anything was lost.
    std::string back(std::strlen(osPath) * 3 + 4, '\0');
    if (!PathFromOs(osPath, out, size) || !PathToOs(out, back.data(), back.size())) return 0;
    return std::strcmp(back.c_str(), osPath) == 0 ? 1 : 0;
}
