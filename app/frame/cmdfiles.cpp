// Command-line documents, dropped files and the start-up program.
#include "frame/cmdfiles.h"

#include <sys/stat.h>

#include <cstring>

#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/strings.h"
#include "core/utils.h"
#include "frame/appinit.h"
#include "frame/hooks.h"
#include "frame/startupws.h"
#include "frame/timers.h"
#include "frame/windrop.h"
#include "kestrel/filerun.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr const char* kSwitches[] = {"-nosplash",   "/nosplash",  "-noexec",   "/noexec",
                                     "-server",     "/server",    "-HelpDiag", "-Automation",
                                     "/Automation", "-Embedding", "/Embedding"};

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path of program text (system character set) that names a regular file.
bool ExistsAsFile(const std::string& path) {
    char os[4 * kPathSize];
    return PathToOs(path.c_str(), os, sizeof os) && Exists(os);
}

const char* NameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
    return name;
}

// A statement format of the resource library with its "%s" replaced by the quoted path.
std::string WithQuotedPath(MessageId format, const char* path) {
    char quoted[2 * kPathSize + 4];
    StrQuoteDouble(quoted, path, sizeof quoted);
    std::string text = LoadResString(format);
    std::size_t at = text.find("%s");
    if (at == std::string::npos) return "";
    text.replace(at, 2, quoted);
    return text;
}

// A kind that a library above opens (drawings): -1 when none does.
int OpenOfKind(const char* path, int kind) {
    const FrameHooks* h = FrameGetHooks();
    return kind > 0 && h && h->openFileOfKind ? h->openFileOfKind(path, kind) : -1;
}

// The other program's workspaces (.wor) hold the same statements as ours.
bool IsWorkspaceName(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && !std::strpbrk(dot, "/\\:") && StrEqualNoCase(dot, ".wor");
}

}  // namespace

int FileKindOfPath(const char* path) {
    if (!path) return 0;
    const char* dot = nullptr;
    for (const char* p = path; *p; ++p) {
        if (*p == '.') dot = p;
        if (*p == '/' || *p == '\\' || *p == ':') dot = nullptr;
    }
    if (!dot) return 0;
    for (int k = 1; k < kFileKindCount; ++k) {
        const char* ext = FileKindExtension(k);
        if (ext[0] && std::strlen(ext) > 1 && StrEqualNoCase(ext, dot)) return k;
    }
    return 0;
}

Flag16 IsStartupSwitch(const char* word) {
    if (!word) return 0;
    for (const char* s : kSwitches)
        if (StrEqualNoCase(word, s)) return 1;
    return 0;
}

std::string DroppedFileStatement(const char* path, int kind) {
    switch (kind) {
        case 1:
            return WithQuotedPath(kStrOpenTableInteractive, path);
        case 3:
        case 16:
            return WithQuotedPath(kStrRunApplication, path);
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 17:
        case 56:
        case 57:
        case 58: {
            // A companion file opens its table; without one the path names no extension.
            std::string p = path;
            std::size_t dot = p.find_last_of('.');
            std::string base = dot == std::string::npos ? p : p.substr(0, dot);
            std::string upper = base + ".TAB", lower = base + ".tab";
            std::string table = ExistsAsFile(upper) ? upper : ExistsAsFile(lower) ? lower : base;
            return WithQuotedPath(kStrOpenTableInteractive, table.c_str());
        }
        default:
            return "";
    }
}

Flag16 OpenDocumentFile(const char* path, int fromCommandLine, int* error) {
    if (error) *error = 0;
    if (!path || !path[0]) return 0;
    int kind = FileKindOfPath(path);
    if (fromCommandLine) {
        // A file that does not open is reported once, by what refused it.
        if (kind == 1) {
            // A table named at start opens in its preferred view: a map, or a browser.
            std::string text = WithQuotedPath(kStrOpenTableInteractive, path);
            if (!text.empty()) text += " View Automatic";
            if (!text.empty() && RunStatementText(text.c_str(), 1)) return 1;
            if (error) *error = 1;
            return 0;
        }
        if (kind == 3 || kind == 16 || IsWorkspaceName(path)) {
            if (RunFileByHeader(path, 0, nullptr, 1)) return 1;
            if (error) *error = 1;
            return 0;
        }
        if (int opened = OpenOfKind(path, kind); opened >= 0) return opened ? 1 : 0;
        ReportError(kSevError, kMsgCannotOpenDropped, NameOf(path));
        if (error) *error = 1;
        return 0;
    }
    if (kind == 12) return 0;
    if (int opened = OpenOfKind(path, kind); opened >= 0) return opened ? 1 : 0;
    if (kind == 59) {
        // Shell shortcuts have no counterpart here: a desktop link is not followed.
        ReportError(kSevError, kMsgCannotOpenDropped, NameOf(path));
        return 0;
    }
    std::string text = DroppedFileStatement(path, kind);
    if (text.empty()) {
        ReportError(kSevError, kMsgCannotOpenDropped, NameOf(path));
        return 0;
    }
    QueueFrameStatement(text.c_str());
    return 1;
}

void DropFilesOpen(const char* const* paths, int count) {
    for (int i = 0; paths && i < count; ++i) {
        if (!paths[i] || !paths[i][0]) continue;
        // Dropped names come in UTF-8; statements hold the system character set.
        char path[kPathSize] = {};
        if (!PathFromOsExact(paths[i], path, sizeof path)) {
            char name[kPathSize] = {};
            PathFromOs(NameOf(paths[i]), name, sizeof name);
            ReportError(kSevError, kMsgCannotOpenDropped, name);
            continue;
        }
        int error = 0;
        OpenDocumentFile(path, 0, &error);
    }
}

void FrameAcceptDrops() {
    auto* frame = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    pwl_win_accept_drops(frame, [](PwlWindow*, const char* const* paths, int count) {
        DropFilesOpen(paths, count);
        ErrFlush(1);
    });
    // Windows dragged out of another instance of the program.
    DropTargetRegister();
}

Flag16 RunStartupProgram() {
    std::string path = ProgramFolder();
    if (!path.empty() && path.back() != '/') path += '/';
    path += LoadResString(kStrStartupProgram);
    if (!Exists(path)) return 1;
    if (RunFileByHeader(path.c_str(), 0, nullptr, 0)) return 1;
    ErrFlush(0);
    return 0;
}

Flag16 OpenCommandLineFiles(const std::vector<std::string>& words) {
    FrameModes* modes = FrameModesGet();
    // The last session first, so that the files named open into it.
    if (!modes->server && !modes->automation) StartupWorkspaceOpen();
    // Each file in its order; one that does not open is reported and the
    // frame goes on with the next.
    for (const std::string& w : words) {
        if (IsStartupSwitch(w.c_str())) continue;
        int error = 0;
        OpenDocumentFile(w.c_str(), 1, &error);
        ErrFlush(0);
    }
    if (modes->server || modes->automation) return 1;
    return RunStartupProgram();
}
