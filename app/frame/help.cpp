// Help over the program's HTML pages.
#include "frame/help.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/platform.h"
#include "core/strings.h"
#include "frame/menus.h"
#include "frame/statusbar.h"
#include "res/msgids.h"

extern char** environ;

namespace {

char gMainFolder[264] = {};
char gDefaultFolder[264] = {};
char gAltPath[264] = {};
Flag16 gAltSet = 0;
Flag16 gUnavailable = 1;
Flag16 gMode = 0;

bool Exists(const char* path, bool folder) {
    struct stat st {};
    if (stat(path, &st) != 0) return false;
    return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// The desktop's opener, spawned without a shell; nothing without a display.
Flag16 DesktopOpen(const char* path) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::strcmp(platform, "offscreen") == 0) return 0;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return 0;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return 0;
    // xdg-open hands the page on and ends at once.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

HelpOpener gOpener = DesktopOpen;

const char* FolderOf(int32_t kind) {
    if (kind == kHelpKindAlternative && gAltSet && gAltPath[0]) return gAltPath;
    if (gUnavailable) return nullptr;
    return gMainFolder;
}

}  // namespace

Flag16 HelpInit() {
    std::snprintf(gMainFolder, sizeof gMainFolder, "%shelp", ProgramFolder());
    gUnavailable = Exists(gMainFolder, true) ? 0 : 1;
    StrCopyBounded(gDefaultFolder, gMainFolder, sizeof gDefaultFolder);
    return gUnavailable ? 0 : 1;
}

void HelpShutdown() {
    gMode = 0;
}

int32_t HelpMapTopic(int32_t topic) {
    if (topic == 0) return 600;
    if (topic >= 66156 && topic <= 66235) return 66156;
    // Context help of a window: 131072 + its kind shows the kind's page.
    if (topic >= 131072 && topic < 131072 + 32) {
        int32_t page = HelpTopicForKind(topic - 131072);
        return page ? page : 600;
    }
    return topic;
}

Flag16 HelpTopicPath(int32_t kind, int32_t topic, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    const char* folder = FolderOf(kind);
    if (!folder) return 0;
    if (Exists(folder, false)) {
        // A program's help may be one page.
        StrCopyBounded(out, folder, size);
        return 1;
    }
    std::snprintf(out, size, "%s/%ld.html", folder, static_cast<long>(HelpMapTopic(topic)));
    if (Exists(out, false)) return 1;
    std::snprintf(out, size, "%s/index.html", folder);
    return Exists(out, false) ? 1 : 0;
}

Flag16 ShowHelpTopic(int32_t kind, int32_t topic) {
    char path[600];
    if (!HelpTopicPath(kind, topic, path, sizeof path)) return 0;
    return gOpener ? gOpener(path) : 0;
}

Flag16 HelpContents(int32_t kind) {
    return ShowHelpTopic(kind, 0);
}

Flag16 HelpOpenPage(const char* name) {
    const char* folder = FolderOf(1);
    if (!folder || !name || !name[0] || std::strchr(name, '/')) return 0;
    char path[600];
    std::snprintf(path, sizeof path, "%s/%s", folder, name);
    if (!Exists(path, false)) return 0;
    return gOpener ? gOpener(path) : 0;
}

Flag16 HelpSearch(const char*) {
    if (gUnavailable) return 0;
    return ShowHelpTopic(1, 0);
}

Flag16 HelpSetAltFile(const char* path, int open) {
    if (!path) {
        gAltSet = 0;
        gAltPath[0] = 0;
        return 0;
    }
    gAltSet = 1;
    StrCopyBounded(gAltPath, path, sizeof gAltPath);
    if (!Exists(gAltPath, false) && !Exists(gAltPath, true)) {
        gAltPath[0] = 0;
        return 0;
    }
    if (open) {
        char page[600];
        if (!HelpTopicPath(kHelpKindAlternative, 0, page, sizeof page) || !gOpener || !gOpener(page)) {
            gAltPath[0] = 0;
            return 0;
        }
    }
    return 1;
}

void HelpSelectFile() {
    if (gAltSet) {
        StrCopyBounded(gMainFolder, gAltPath[0] ? gAltPath : gDefaultFolder, sizeof gMainFolder);
        gUnavailable = 0;
    } else {
        gUnavailable = 1;
    }
}

Flag16 HelpAvailable() {
    return gUnavailable ? 0 : 1;
}

int32_t HelpTopicForKind(int32_t kind) {
    switch (kind) {
        case 2:
            return 301;
        case 4:
            return 302;
        case 8:
            return 303;
        case 9:
            return 304;
        case 3:
        case 20:
            return 305;
        case 6:
            return 307;
        case 7:
            return 308;
        default:
            return kind >= 10 && kind <= 17 ? 306 : 0;
    }
}

Flag16 HelpIsOwnTopic(int32_t topic) {
    return topic >= 301 && topic <= 308 ? 0 : 1;
}

Flag16 WinKindHasHelp(int32_t kind) {
    return kind == 0 || kind == 17 || kind == 26 ? 0 : 1;
}

Flag16 IsSystemMenuCommand(int32_t command) {
    static const int32_t kCommands[] = {0xF000, 0xF010, 0xF020, 0xF030, 0xF040,
                                        0xF050, 0xF060, 0xF120, 0xF130};
    int32_t c = command & ~0xF;
    for (int32_t k : kCommands)
        if (c == k) return 1;
    return 0;
}

void HelpModeSet(int on) {
    gMode = gUnavailable ? 0 : static_cast<Flag16>(on ? 1 : 0);
    if (gMode)
        StatusBarSetMessage(LoadResString(kStrHelpModePrompt));
    else
        StatusBarRedraw(0);
    MenuCheckCommand(kCmdHelpContext, gMode);
}

Flag16 HelpModeGet() {
    return gMode;
}

void HelpSetOpener(HelpOpener opener) {
    gOpener = opener ? opener : DesktopOpen;
}
