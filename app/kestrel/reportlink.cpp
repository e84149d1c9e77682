// The report designer is started as a program of its own with the report path as
// its single argument: no shell reads the path, so blanks, quotes or ';' in it
// cannot change what runs.
#include "kestrel/reportlink.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/registry.h"
#include "res/msgids.h"

extern char** environ;

namespace {

constexpr const char* kDesignerKey = "Software\\Report Designer\\Reports";

std::string gDesignerPath;
bool gLocated = false;
bool gTried = false;

std::string JoinPath(std::string folder, const char* name) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

bool Exists(const std::string& path) {
    return !path.empty() && PathAccess(path.c_str(), 0) == 0;
}

// The folder the designer's own installation names in the settings.
Flag16 ReportDesignerFromRegistry() {
    char folder[261] = "";
    PrepareRegistryRead(kRegRootLocalMachine, kDesignerKey, "", 0, "Path", kRegReadText);
    ReadRegistryValue(folder, sizeof folder);
    if (!folder[0]) return 0;
    std::string path = JoinPath(folder, LoadResString(kStrReportDesignerProgram));
    if (!Exists(path)) return 0;
    gDesignerPath = path;
    return 1;
}

MessageId StartFailureMessage(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return kMsgReportStartNotFound;
        case EACCES:
        case EPERM:
            return kMsgReportStartDenied;
        default:
            return kMsgReportStartFailed;
    }
}

}  // namespace

Flag16 ReportDesignerLocate() {
    if (gLocated) return 1;
    if (gTried) return 0;
    gTried = true;
    std::string base = JoinPath(ProgramFolder(), LoadResString(kStrReportDesignerFolder));
    std::string path = JoinPath(base, LoadResString(kStrReportDesignerProgram));
    if (Exists(path)) {
        gDesignerPath = path;
        gLocated = true;
    } else {
        gLocated = ReportDesignerFromRegistry() != 0;
    }
    return gLocated ? 1 : 0;
}

namespace {

Flag16 StartDesigner(const char* reportPath, const char* dataPath) {
    if (!ReportDesignerLocate()) {
        ReportError(kSevError, kMsgReportDesignerNotFound);
        return 0;
    }
    std::string report = reportPath ? reportPath : "";
    std::string data = dataPath ? dataPath : "";
    // A new report's data file goes when the designer ends without the report
    // saved, also after this program has ended: a fixed shell script does
    // that after the designer, the paths its arguments (never read as code).
    static char kShell[] = "/bin/sh", kDash[] = "-c";
    static char kCleanUp[] = "\"$0\" \"$1\"; s=$?; [ -e \"$1\" ] || rm -f -- \"$2\"; exit $s";
    char* plain[] = {gDesignerPath.data(), report.data(), nullptr};
    char* wrapped[] = {kShell, kDash, kCleanUp, gDesignerPath.data(), report.data(), data.data(), nullptr};
    if (!data.empty() && access(gDesignerPath.c_str(), X_OK) != 0) {
        ReportError(kSevError, kMsgReportDesignerNotStarted, LoadResString(StartFailureMessage(errno)));
        return 0;
    }
    char** argv = data.empty() ? plain : wrapped;
    pid_t pid = 0;
    // The designer is a program of its own: in a process group of its own, the
    // end of ours (or a signal to our group) does not take it down with us.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    int error = posix_spawn(&pid, argv[0], nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        ReportError(kSevError, kMsgReportDesignerNotStarted, LoadResString(StartFailureMessage(error)));
        return 0;
    }
    // The designer outlives the call; its end is collected so no zombie stays behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return 1;
}

}  // namespace

Flag16 ReportDesignerRun(const char* reportPath) {
    return StartDesigner(reportPath, nullptr);
}

Flag16 ReportDesignerRunNew(const char* reportPath, const char* dataPath) {
    return StartDesigner(reportPath, dataPath);
}
