/*
 * Reopens a saved session at start and writes one back at exit, steered by preference words that
 * are read anew at each step. The opening arms the module, the exit's question may record a No,
 * and the write needs the first without the second. The calls therefore go open, ask, write; a run
 * that did not reach the opening writes nothing.
 */
#include "frame/startupws.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "core/basics.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/support.h"
#include "dialogs/exitprompt_ui.h"
#include "kestrel/filerun.h"
#include "kestrel/wsave.h"
#include "res/msgids.h"

namespace {

constexpr int kWorkspaceKind = 3;
// Section 0 word 6: bit 0 writes the session at exit, bit 4 asks first.
constexpr std::int16_t kSaveAtExit = 0x1, kAskFirst = 0x10;

// Set when the exit's question was answered No.
bool gStartupDeclined = false;
// Set once the program started as the user runs it (not a failed start).
bool gStartupArmed = false;

// The value starts at 0, so a read that stores nothing counts as a preference that is off.
std::int16_t PrefWord16(int section, int offset) {
    std::int16_t v = 0;
    PrefsGet(&v, section, offset, 2);
    return v;
}

}  // namespace

std::string StartupWorkspaceName() {
    std::string name = LoadResString(kStrProgramBaseName);
    for (const char* p = FileKindExtension(kWorkspaceKind); *p; ++p)
        name += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    return name;
}

std::string StartupWorkspacePath() {
    char folder[kPathSize] = {};
    FolderGetText(SupportFolderGet(kFolderUserProduct), folder);
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + StartupWorkspaceName();
}

// Both flags are set ahead of the early returns, so a start with nothing to open is armed for
// writing too.
Flag16 StartupWorkspaceOpen() {
    gStartupDeclined = false;
    gStartupArmed = true;
    if (!PrefWord16(1, 2)) return 1;
    const std::string path = StartupWorkspacePath();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 1;
    if (RunFileByHeader(path.c_str(), 0, nullptr, 0)) return 1;
    ErrFlush(0);
    return 0;
}

Flag16 StartupWorkspaceAsk() {
    // Flags 0x11 lead to the question; 0x01 writes without it, and 0x10 alone neither asks nor
    // writes.
    const std::int16_t flags = PrefWord16(0, 6);
    // Opening the last session again writes it without asking.
    if (!(flags & kSaveAtExit) || !(flags & kAskFirst) || PrefWord16(1, 2)) return 1;
    if (ExitNoUser()) return 1;
    const std::string name = StartupWorkspaceName();
    const std::string text = MessageFill(LoadResString(kStrStartupAskSaveQuestion), {name.c_str()});
    const int answer = ExitAskYesNoCancel(text.c_str());
    if (answer == kAskCancel) return 0;
    gStartupDeclined = answer != kAskYes;
    return 1;
}

void StartupWorkspaceWrite() {
    if (!gStartupArmed || !(PrefWord16(0, 6) & kSaveAtExit) || gStartupDeclined) return;
    // Disarmed before saving, so a second call writes nothing.
    gStartupArmed = false;
    const std::string path = StartupWorkspacePath();
    SaveWorkspace(path.c_str());
    ErrFlush(0);
}
