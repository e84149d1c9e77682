// The recently used files.
#include "frame/recent.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "kestrel/filerun.h"
#include "kestrel/runtext.h"
#include "res/msgids.h"

namespace {

// The position in gRecentList is the order in the menu. The command follows from the position and
// is set by Renumber after each change; the kind decides how RecentFileOpen opens the file.
struct RecentEntry {
    std::string path;
    int32_t command;
    int kind;
};
std::vector<RecentEntry> gRecentList;
Flag16 gForced = 0;

// Paths lie in fixed fields of 260 bytes from offset 1176 and the kinds from 3776, two bytes each.
// The gap of 2600 bytes holds ten paths, so a larger kRecentMax would run into the kinds.
constexpr int kPrefsPaths = 1176;
constexpr int kPrefsKinds = 3776;
constexpr int kPathField = 260;

// Files are recorded only when a menu has a place for the list or the caller has forced it.
bool Active() {
    return gForced || MenuFilesListMenuId() != 0;
}

void Renumber() {
    for (std::size_t i = 0; i < gRecentList.size(); ++i)
        gRecentList[i].command = 150 + static_cast<int32_t>(i);
}

// Compares without regard to case, so two spellings of a path share one entry.
int FindRecent(const char* path) {
    for (std::size_t i = 0; i < gRecentList.size(); ++i)
        if (StrEqualNoCase(gRecentList[i].path.c_str(), path)) return static_cast<int>(i);
    return -1;
}

}  // namespace

void RecentFilesForceActive(Flag16 active) {
    gForced = active;
}

// Puts the file at the head or, without first, at the end. The path must not point into the list
// itself, as the matching entry is erased before the path is copied.
Flag16 RecentFilesAdd(const char* path, int first, int refreshMenu, int kind) {
    if (!Active() || !path || !path[0]) return 0;
    int at = FindRecent(path);
    // Removing the old entry before the size test keeps a full list from losing another file when
    // one it already holds is added again.
    if (at >= 0) gRecentList.erase(gRecentList.begin() + at);
    if (static_cast<int>(gRecentList.size()) >= kRecentMax) gRecentList.pop_back();
    // Cut to 259 characters, which leaves room for the terminator in the stored field.
    RecentEntry e{std::string(path).substr(0, kPathField - 1), 0, kind};
    if (first)
        gRecentList.insert(gRecentList.begin(), e);
    else
        gRecentList.push_back(e);
    Renumber();
    if (refreshMenu) {
        RecentFilesMenuRefresh();
        RecentFilesSave();
    }
    return 1;
}

// Does not save the list, even when it refreshes the menu.
Flag16 RecentFilesRemove(const char* path, int refreshMenu) {
    int at = path ? FindRecent(path) : -1;
    if (at < 0) return 0;
    gRecentList.erase(gRecentList.begin() + at);
    Renumber();
    if (refreshMenu) RecentFilesMenuRefresh();
    return 1;
}

Flag16 RecentFileGet(int index, char* path, int size, int* kind) {
    if (index < 0 || index >= static_cast<int>(gRecentList.size())) return 0;
    if (path) StrCopyBounded(path, gRecentList[index].path.c_str(), static_cast<std::size_t>(size));
    if (kind) *kind = gRecentList[index].kind;
    return 1;
}

int RecentFileCount() {
    return static_cast<int>(gRecentList.size());
}

void RecentFilesClear() {
    gRecentList.clear();
}

void RecentFilesLoad() {
    // Stored entries are read only into an empty list, so a second load cannot double them.
    if (!gRecentList.empty()) return;
    for (int n = 0; n < kRecentMax; ++n) {
        char path[kPathField];
        int16_t kind = 0;
        PrefsGet(path, 0, kPrefsPaths + kPathField * n, kPathField);
        PrefsGet(&kind, 0, kPrefsKinds + 2 * n, 2);
        // Ensures an end even if the stored field is filled to its last byte.
        path[kPathField - 1] = '\0';
        // Empty fields are skipped, so the entries close up and positions may differ from the
        // stored ones.
        if (path[0]) gRecentList.push_back({path, 0, kind});
    }
    Renumber();
}

void RecentFilesSave() {
    // Writes every field, blank ones too; otherwise a removed file would come back with the next
    // load.
    for (int n = 0; n < kRecentMax; ++n) {
        char path[kPathField] = {};
        int16_t kind = 0;
        if (n < static_cast<int>(gRecentList.size())) {
            StrCopyBounded(path, gRecentList[n].path.c_str(), sizeof path);
            kind = static_cast<int16_t>(gRecentList[n].kind);
        }
        PrefsSet(path, 0, kPrefsPaths + kPathField * n, kPathField);
        PrefsSet(&kind, 0, kPrefsKinds + 2 * n, 2);
    }
}

void RecentFilesMenuRefresh() {
    MenuRec* sub = MenuFilesSubmenu();
    if (!sub) return;
    sub->items.clear();
    const char* help = LoadResString(kStrRecentFileHelp);
    for (std::size_t i = 0; i < gRecentList.size(); ++i) {
        MenuItemRec it;
        it.flags = kMenuItemEnabled;
        RecentFileMenuLabel(gRecentList[i].path.c_str(), static_cast<int>(i) + 1, 1, it.text1,
                            sizeof it.text1);
        StrCopyBounded(it.help, help, sizeof it.help);
        it.command = 150 + static_cast<int32_t>(i);
        it.listKind = 0;
        sub->items.push_back(it);
    }
    // The item that carries the list is greyed while there are no files.
    if (MenuRec* holder = MenuFind(MenuFilesListMenuId()))
        for (MenuItemRec& it : holder->items)
            if (it.listKind == kMenuListFiles) {
                if (gRecentList.empty())
                    it.flags &= ~kMenuItemEnabled;
                else
                    it.flags |= kMenuItemEnabled;
            }
    MenuMarkChanged();
    if (MenuBarInstalled()) MenuBarApply(1);
}

Flag16 RecentFileOpen(int32_t command) {
    int index = command - 150;
    char path[kPathField];
    int kind = 0;
    if (!RecentFileGet(index, path, sizeof path, &kind)) return 0;
    // The path is already copied to the local buffer, so removing the entry does not affect it.
    // The entry goes before the open is tried, and an open that fails does not bring it back here.
    RecentFilesRemove(path, 1);
    if (kind == 1) {
        // The open puts the table back at the head of the list.
        if (const auto open = FrameGetHooks()->openTableFile) return open(path);
        // Leaves room for each character doubled, the quotes around them and the terminator.
        char quoted[2 * kPathField + 4];
        StrQuoteDouble(quoted, path, sizeof quoted);
        std::string text = LoadResString(kStrOpenTableInteractive);
        std::size_t at = text.find("%s");
        if (at == std::string::npos) return 0;
        text.replace(at, 2, quoted);
        return RunStatementText(text.c_str(), 1);
    }
    if (kind == 3 || kind == 16) return RunFileByHeader(path, 0, nullptr, 1);
    return 0;
}

void RecentFileMenuLabel(const char* path, int n, int numbered, char* buffer, int size) {
    char shortPath[64];
    PathShorten(path ? path : "", 40, 1, shortPath, sizeof shortPath);
    std::string s;
    if (numbered) {
        // The ampersand marks the access key: entry 3 begins with "&3. " and entry 10 with "1&0.
        // ", so that its key is 0. Later entries get no number.
        if (n >= 1 && n <= 9)
            s = "&" + std::to_string(n) + ". ";
        else if (n == 10)
            s = "1&0. ";
    }
    for (const char* p = shortPath; *p; ++p) {
        s += *p;
        // An ampersand in the path is doubled, or the menu would take it as an access key mark.
        if (*p == '&') s += '&';
    }
    StrCopyBounded(buffer, s.c_str(), static_cast<std::size_t>(size));
}

// Drops folders from the middle and keeps the first folder and the file name. With a maximum of
// 24, "/data/projects/maps/2020/roads.tab" becomes "/data/.../2020/roads.tab", exactly 24
// characters.
void PathShorten(const char* path, int maximum, int keepName, char* buffer, int size) {
    std::string p = path ? path : "";
    auto put = [&](const std::string& s) {
        StrCopyBounded(buffer, s.c_str(), static_cast<std::size_t>(size));
    };
    if (static_cast<int>(p.size()) <= maximum) {
        put(p);
        return;
    }
    std::size_t slash = p.find_last_of('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash);  // with its "/"
    if (static_cast<int>(name.size()) - 1 > maximum) {
        put(keepName ? name.substr(1) : "/...");
        return;
    }
    // The root: the first folder of an absolute path.
    std::size_t rootEnd = p.find('/', p[0] == '/' ? 1 : 0);
    std::string root = rootEnd == std::string::npos || rootEnd >= slash ? "" : p.substr(0, rootEnd);
    if (static_cast<int>(root.size() + name.size()) + 5 > maximum) {
        put(name.substr(1));
        return;
    }
    std::string rest = p.substr(root.size());
    // The 4 stands for the "/..." put in between. Each turn removes the leading folder of the
    // rest, and the loop ends at the latest when only the name is left.
    while (static_cast<int>(root.size() + rest.size()) + 4 > maximum) {
        std::size_t next = rest.find('/', 1);
        if (next == std::string::npos) break;
        rest = rest.substr(next);
    }
    put(root + "/..." + rest);
}
