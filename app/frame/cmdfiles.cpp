// Command-line documents, dropped files and the start-up program.
#include "frame/cmdfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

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

void FileExtOf(const char* path, char* extension, int size) {
    if (!extension || size <= 0) return;
    extension[0] = '\0';
    if (!path) return;
    const char* dot = nullptr;
    for (const char* p = path; *p; ++p) {
        if (*p == '.') dot = p;
        if (*p == '/' || *p == '\\' || *p == ':') dot = nullptr;
    }
    if (dot) StrCopyBounded(extension, dot + 1, static_cast<std::size_t>(size));
}

int FileKindOfPath(const char* path) {
    char ext[kPathSize];
    FileExtOf(path, ext, sizeof ext);
    if (!ext[0]) return 0;
    for (int k = 1; k < kFileKindCount; ++k) {
        const char* known = FileKindExtension(k);
        if (known[0] == '.' && known[1] && StrEqualNoCase(known + 1, ext)) return k;
    }
    return 0;
}

Flag16 FileArgToPath(char* path, int size, const char* word, int* kind) {
    if (kind) *kind = 0;
    if (!path || size <= 0) return 0;
    path[0] = '\0';
    if (!word || !*word) return 0;
    std::string full = word;
    for (char& c : full)
        if (c == '\\') c = '/';
    if (full[0] != '/') {
        // A name given relative to the folder the program was started in.
        char here[PATH_MAX];
        char folder[kPathSize];
        if (!getcwd(here, sizeof here) || !PathFromOs(here, folder, sizeof folder)) return 0;
        std::string base = folder;
        if (base.empty() || base.back() != '/') base += '/';
        full = base + full;
    }
    if (full.size() >= static_cast<std::size_t>(size)) return 0;
    StrCopyBounded(path, full.c_str(), static_cast<std::size_t>(size));
    if (kind) *kind = FileKindOfPath(path);
    return 1;
}

namespace {

std::uint32_t LinkU32(const std::string& b, std::size_t at) {
    if (at + 4 > b.size()) return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint32_t LinkU16(const std::string& b, std::size_t at) {
    if (at + 2 > b.size()) return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// The target a Windows shortcut names relative to itself (its relative-path
// string), or else its local base path; "" when it names neither. Drive
// letters and network shares mean nothing here, so only a relative target
// can be followed; the text comes back as the shortcut stores it (UTF-8 for
// a Unicode shortcut, the system character set otherwise).
bool ShellLinkTargetText(const std::string& b, std::string* relative, std::string* local, bool* unicode) {
    static const unsigned char kLinkId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    if (b.size() < 76 || LinkU32(b, 0) != 76 || std::memcmp(b.data() + 4, kLinkId, 16) != 0) return false;
    const std::uint32_t flags = LinkU32(b, 20);
    *unicode = (flags & 0x80) != 0;
    std::size_t at = 76;
    if (flags & 0x1) at += 2 + LinkU16(b, at);  // the item list
    if (at > b.size()) return false;
    if (flags & 0x2) {
        const std::uint32_t infoSize = LinkU32(b, at);
        if (infoSize < 28 || at + infoSize > b.size()) return false;
        const std::uint32_t infoFlags = LinkU32(b, at + 8), baseOffset = LinkU32(b, at + 16);
        if ((infoFlags & 0x1) && baseOffset < infoSize) {
            std::size_t end = b.find('\0', at + baseOffset);
            if (end != std::string::npos && end < at + infoSize)
                *local = b.substr(at + baseOffset, end - at - baseOffset);
        }
        at += infoSize;
    }
    // The strings: name, then relative path, each a count of characters and the characters.
    for (std::uint32_t bit : {0x4u, 0x8u}) {
        if (!(flags & bit)) continue;
        const std::size_t count = LinkU16(b, at);
        const std::size_t bytes = count * (*unicode ? 2 : 1);
        if (at + 2 + bytes > b.size()) return false;
        if (bit == 0x8) {
            std::string text;
            for (std::size_t i = 0; i < count; ++i) {
                std::uint32_t c =
                    *unicode ? LinkU16(b, at + 2 + 2 * i) : static_cast<unsigned char>(b[at + 2 + i]);
                if (!*unicode || c < 0x80) {
                    text.push_back(static_cast<char>(c));
                } else if (c < 0x800) {
                    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
                    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                } else {
                    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
                    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                }
            }
            *relative = text;
        }
        at += 2 + bytes;
    }
    return true;
}

}  // namespace

int ShellLinkResolve(char* target, int size, const char* shortcut) {
    if (!target || size <= 0 || !shortcut || !*shortcut) return -1;
    target[0] = '\0';
    char os[4 * kPathSize];
    if (!PathToOs(shortcut, os, sizeof os)) return -1;
    struct stat st {};
    if (lstat(os, &st) != 0) return -2;
    if (S_ISLNK(st.st_mode)) {
        // A symbolic link named as a shortcut: its target.
        char* real = realpath(os, nullptr);
        if (!real) return -3;
        Flag16 ok = PathFromOsExact(real, target, static_cast<std::size_t>(size));
        std::free(real);
        return ok ? 0 : -4;
    }
    std::ifstream in(os, std::ios::binary);
    std::string bytes;
    // A shortcut is small; more than this is no shortcut.
    constexpr std::size_t kLinkMaxBytes = 1 << 20;
    if (!in || st.st_size <= 0 || static_cast<std::size_t>(st.st_size) > kLinkMaxBytes) return -5;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::string relative, local;
    bool unicode = false;
    if (!ShellLinkTargetText(bytes, &relative, &local, &unicode)) return -6;
    if (relative.empty()) return -7;
    std::string text = relative;
    if (unicode) {
        char named[kPathSize];
        if (!PathFromOsExact(relative.c_str(), named, sizeof named)) return -8;
        text = named;
    }
    for (char& c : text)
        if (c == '\\') c = '/';
    if (!text.empty() && text[0] == '/') return -7;  // a drive's root
    std::string folder = shortcut;
    std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    while (text.rfind("./", 0) == 0) text.erase(0, 2);
    std::string joined = folder + text;
    char found[kPathSize];
    if (joined.size() >= sizeof found || !PathFindCase(joined.c_str(), found, sizeof found)) return -9;
    if (std::strlen(found) >= static_cast<std::size_t>(size)) return -10;
    StrCopyBounded(target, found, static_cast<std::size_t>(size));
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
        // A shortcut opens its target as a dropped file would.
        char target[kPathSize];
        if (ShellLinkResolve(target, sizeof target, path) >= 0 && FileKindOfPath(target) != 59)
            return OpenDocumentFile(target, 0, error);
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
        char path[kPathSize];
        int kind = 0;
        if (!FileArgToPath(path, sizeof path, w.c_str(), &kind)) {
            ReportError(kSevError, kMsgOneStartupFile, NameOf(w.c_str()));
            ErrFlush(0);
            continue;
        }
        // The desktop hands over a shortcut as it stands: its target opens.
        char target[kPathSize];
        if (kind == 59 && ShellLinkResolve(target, sizeof target, path) >= 0)
            StrCopyBounded(path, target, sizeof path);
        OpenDocumentFile(path, 1, &error);
        ErrFlush(0);
    }
    if (modes->server || modes->automation) return 1;
    return RunStartupProgram();
}
