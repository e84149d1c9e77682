// Shell and policy helpers over the desktop's tools.
#include "frame/shellpolicy.h"

#include <dlfcn.h>
#include <link.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/registry.h"
#include "core/strings.h"
#include "res/msgids.h"

// Starts programs without a shell, hands documents and web addresses to xdg-open, finds module
// folders and keeps four policy flags. ShellOpenFile is the longest path: ShellOpenRefusal screens
// the name, Spawn starts the opener, ShellResultOfExit turns its exit status into a code, and
// failures are reported. Among the codes 33 is success, values up to 32 are failures, and 1000 or
// more carries an exit status. The policy getters return what the last PoliciesRead stored, and 0
// before it has run.
extern char** environ;

namespace {

Flag16 gNoRecent = 0, gNoNet = 0, gNoPlaces = 0, gNoMru = 0;

// PrepareRegistryRead describes the request that ReadRegistryValue then carries out, so the two
// calls belong together in this order. Only a result of exactly 1 turns the policy on; the text
// buffer is never looked at.
Flag16 ReadPolicy(const char* key, const char* value) {
    PrepareRegistryRead(kRegRootCurrentUser, key, nullptr, 0, value, kRegReadNumber);
    char unused[16];
    return ReadRegistryValue(unused, sizeof unused) == 1 ? 1 : 0;
}

// Words of a command line: blanks separate, double quotes group.
std::vector<std::string> SplitWords(const char* line) {
    std::vector<std::string> words;
    std::string cur;
    // The flag any records that a word has begun, even an empty one, so "" yields an empty
    // argument while a run of blanks yields none. Quotes may open inside a word: a"b c"d becomes
    // the one word ab cd. An unclosed quote runs to the end of the line.
    bool quoted = false, any = false;
    for (const char* p = line ? line : ""; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (any) words.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += *p;
            any = true;
        }
    }
    if (any) words.push_back(cur);
    return words;
}

// Returns the child's pid, which the caller has to wait for, or -1 for an empty list or a failed
// start. The argument array borrows the characters of words, so words must outlive the
// posix_spawnp call, and it needs the closing null pointer.
pid_t Spawn(const std::vector<std::string>& words) {
    if (words.empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

struct ModuleSearch {
    const char* name;
    std::string path;
};

// dl_iterate_phdr calls this for one loaded object after another until it returns nonzero, so 1
// ends the search at the first match. Only the part after the last slash is compared, in either
// letter case, so the wanted name needs its full suffix, as in libfoo.so.1.
int FindModule(struct dl_phdr_info* info, size_t, void* data) {
    auto* s = static_cast<ModuleSearch*>(data);
    if (!info->dlpi_name || !*info->dlpi_name) return 0;
    const char* base = std::strrchr(info->dlpi_name, '/');
    base = base ? base + 1 : info->dlpi_name;
    if (StrEqualNoCase(base, s->name)) {
        s->path = info->dlpi_name;
        return 1;
    }
    return 0;
}

}  // namespace

void PoliciesRead() {
    const char* explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
    const char* dialogs = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\ComDlg32";
    gNoRecent = ReadPolicy(explorer, "NoRecentDocsHistory");
    gNoNet = ReadPolicy(explorer, "NoNetConnectDisconnect");
    gNoPlaces = ReadPolicy(dialogs, "NoPlacesBar");
    gNoMru = ReadPolicy(dialogs, "NoFileMRU");
}

Flag16 PolicyNoRecentDocs() {
    return gNoRecent;
}
Flag16 PolicyNoNetButtons() {
    return gNoNet;
}
Flag16 PolicyNoPlacesBar() {
    return gNoPlaces;
}
Flag16 PolicyNoFileMru() {
    return gNoMru;
}

// The buffer out must hold kPathSize bytes. A module that is not loaded, or a failed readlink,
// leaves the path empty and "." takes its place.
void ModuleFolderGet(const char* module, char* out) {
    std::string path;
    if (!module) {
        char buf[kPathSize] = {};
        // readlink writes no terminator, so its return value is the only measure of the length.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) path.assign(buf, static_cast<std::size_t>(n));
    } else {
        ModuleSearch s{module, {}};
        dl_iterate_phdr(FindModule, &s);
        path = s.path;
    }
    // The separator itself is kept: /opt/app/x.so becomes /opt/app/.
    std::size_t cut = path.find_last_of("/\\:");
    path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    StrCopyBounded(out, path.c_str(), kPathSize);
    if (!*out) StrCopyBounded(out, ".", kPathSize);
    PathMakeAbsolute(out);
    std::size_t len = std::strlen(out);
    if (len && len + 1 < static_cast<std::size_t>(kPathSize) && out[len - 1] != '/') {
        out[len] = '/';
        out[len + 1] = '\0';
    }
}

// Returns 1 once the program has ended, whatever its exit status; a failed start, a failed wait
// and a timeout all give 0.
Flag16 RunProgramWait(const char* commandLine, std::int32_t timeoutMs) {
    pid_t pid = Spawn(SplitWords(commandLine));
    if (pid <= 0) return 0;
    struct timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        // Without a limit waitpid blocks until the child ends. With one, WNOHANG gives 0 while the
        // child still runs, and the loop polls about every 5 ms.
        pid_t r = waitpid(pid, &status, timeoutMs == 0 ? 0 : WNOHANG);
        if (r == pid) return 1;
        if (r < 0) return 0;
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative and still sums correctly: from 10.9 s to 12.1 s is
        // 2000 - 800 = 1200 ms.
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= timeoutMs) return 0;  // the program goes on running
        usleep(5000);
    }
}

std::int32_t ShellResultOfExit(int status, const char* name) {
    switch (status) {
        case 0:
            return 33;
        case 2: {
            // Status 2 is settled by a second look at the file: if it exists the code is 5, access
            // denied, else 2, not found.
            struct stat st {};
            return stat(name, &st) == 0 ? 5 : 2;
        }
        case 3:
            return 31;  // no program for it
        default:
            // Shifted past 1000 so that a raw status cannot be mistaken for a shell code: status 4
            // gives 1004, not 4.
            return 1000 + status;
    }
}

void ShellReportResult(std::int32_t result, const char* name) {
    if (result > 32) return;
    char code[24];
    std::snprintf(code, sizeof code, "%ld", static_cast<long>(result));
    switch (result) {
        case 0:
        case 8:
            ReportError(kSevError, kMsgOpenOutOfMemory, name);
            break;
        case 2:
            ReportError(kSevError, kMsgOpenNotFound, name);
            break;
        case 3:
            ReportError(kSevError, kMsgOpenPathNotFound, name);
            break;
        case 5:
            ReportError(kSevError, kMsgOpenAccessDenied, name);
            break;
        case 11:
            ReportError(kSevError, kMsgOpenBadFormat, name);
            break;
        case 26:
            ReportError(kSevError, kMsgOpenSharing, name);
            break;
        case 27:
            ReportError(kSevError, kMsgOpenAssociationIncomplete, name);
            break;
        case 28:
        case 29:
        case 30:
            ReportError(kSevError, kMsgOpenProgramBusy, name, code);
            break;
        case 31:
            ReportError(kSevError, kMsgOpenNoProgram, name);
            break;
        case 32:
            ReportError(kSevError, kMsgOpenLibraryMissing, name);
            break;
        default:
            ReportError(kSevError, kMsgOpenFailed, name, code);
            break;
    }
}

std::int32_t ShellOpenRefusal(const char* name) {
    if (!name || !*name) return 2;
    // Read as unsigned bytes, since a UTF-8 byte above 0x7F would be negative in a signed char and
    // count as a control character.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return 11;
    // A leading '-' would reach the opener as one of its options.
    if (name[0] == '-') return 11;
    // An address: letters, digits, '+', '-', '.' before a ':' (two at least, so
    // no drive letter), and only the schemes a browser or mail program takes.
    const char* p = name;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.') ++p;
    // C:\x has its colon at offset 1 and goes on to the file checks; https: has it at 5. A file
    // called notes:old is taken for an address too and gives 11.
    if (*p == ':' && p - name >= 2 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        std::string scheme(name, static_cast<std::size_t>(p - name));
        for (const char* ok : {"http", "https", "ftp", "mailto"})
            if (StrEqualNoCase(scheme.c_str(), ok)) return 0;
        return 11;
    }
    // stat follows links, so the type and mode tested below are those of the target.
    struct stat st {};
    if (stat(name, &st) != 0) return 2;
    if (S_ISDIR(st.st_mode)) return 0;
    if (!S_ISREG(st.st_mode)) return 11;
    // Programs and launchers would run rather than open.
    if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return 11;
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '/');
    // A dot before the last slash belongs to a folder, so /a.sh/readme is not judged by .sh.
    if (dot && (!slash || dot > slash)) {
        for (const char* bad : {".desktop", ".sh", ".bash", ".csh", ".run", ".bin", ".appimage", ".jar",
                                ".exe", ".com", ".bat", ".cmd", ".msi", ".py", ".pl", ".rb", ".deb", ".rpm"})
            if (StrEqualNoCase(dot, bad)) return 11;
    }
    return 0;
}

std::int32_t ShellOpenFile(const char* name) {
    if (!name || !*name) return 2;
    if (std::int32_t refused = ShellOpenRefusal(name)) {
        ShellReportResult(refused, name);
        return refused;
    }
    // The name goes in as a ready word, not through SplitWords, so blanks and quotes in it stay
    // part of one argument.
    pid_t pid = Spawn({"xdg-open", name});
    std::int32_t result = 0;
    if (pid <= 0) {
        result = 31;
    } else {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            result = 1000;
        else
            result = ShellResultOfExit(WEXITSTATUS(status), name);
    }
    if (result > 32 && result < 1000) return result;
    // ShellReportResult is silent above 32, so these codes are reported here with the 1000 taken
    // off: 1004 shows as 4, and an opener ended by a signal shows as 0.
    if (result >= 1000) {
        char code[24];
        std::snprintf(code, sizeof code, "%ld", static_cast<long>(result - 1000));
        ReportError(kSevError, kMsgOpenFailed, name, code);
        return result;
    }
    // The desktop has no open-with chooser to fall back on: no program is told.
    ShellReportResult(result, name);
    return result;
}

Flag16 AskReplaceFile(const char* path) {
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    const char* name = slash ? slash + 1 : (path ? path : "");
    char text[512];
    MessageFill(text, sizeof text, LoadResString(kMsgAskReplaceFile), {name});
    // Answer 0 stands for the first button, OK; any other answer keeps the file.
    return AskUser("OK", "Cancel", nullptr, text) == 0 ? 1 : 0;
}
