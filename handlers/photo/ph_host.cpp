// The handler's surroundings: the engine's host and the system.
#include "handlers/photo/ph_host.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "handlers/include/rasterhandler.h"

namespace photo {

namespace {
RasterHandlerHost gHost{};
bool gHasHost = false;

// The screen the handler measures when the program tells none: what the
// original platform gave without a display device.
constexpr int kScreenWidthPx = 1024, kScreenHeightPx = 768;
}  // namespace

// No more bytes are copied than the host's own size field states, so a host with a shorter
// structure leaves the later members null, and callers here test a callback before using it.
// Clearing gHost first keeps nothing of an earlier host.
void SetHost(const RasterHandlerHost* host) {
    gHost = RasterHandlerHost{};
    gHasHost = host != nullptr;
    if (host) std::memcpy(&gHost, host, std::min<std::size_t>(sizeof gHost, host->size));
}

int HostMessageBox(const char* text, const char* title, int style) {
    if (gHasHost && gHost.messageBox) return gHost.messageBox(text ? text : "", title ? title : "", style);
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    return style == 1 ? 0 : 1;
}

// Asks twice: a call without a buffer yields the length, a second fills a buffer of that length.
// If the value shrinks in between, the smaller count is taken; if it grows, the result is cut to
// the first length. On failure data and type stay untouched.
bool HostReadSetting(const char* root, const char* key, const char* name, std::string* data, int* type) {
    if (!gHasHost || !gHost.readSetting) return false;
    std::int32_t t = 0;
    const std::int32_t n = gHost.readSetting(root, key, name, nullptr, 0, &t);
    if (n < 0) return false;
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1, 0);
    const std::int32_t again = gHost.readSetting(root, key, name, buffer.data(), n, &t);
    if (again < 0) return false;
    data->assign(buffer.data(), static_cast<std::size_t>(std::min(n, again)));
    if (type) *type = t;
    return true;
}

bool HostAskOpenFile(const char* title, const char* filter, char* name, int size) {
    if (!gHasHost || !gHost.askOpenFile || size <= 0) return false;
    return gHost.askOpenFile(title, filter, name, size) == 1;
}

std::string UserConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, because the folder would then depend on the current
    // directory.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    ::mkdir(base.c_str(), 0700);
    const std::string folder = base + "/orvane";
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

// The address of a function in this library lets dladdr name the library itself rather than the
// program that loaded it. If the path cannot be resolved, the name is returned as the loader knows
// it.
std::string ModuleFilePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SetHost), &info) && info.dli_fname) {
        char real[4096];
        if (::realpath(info.dli_fname, real)) return real;
        return info.dli_fname;
    }
    return std::string();
}

std::string HostExecutablePath() {
    char path[4096];
    // readlink writes no terminating zero, so one byte is kept back for it.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = 0;
    return path;
}

std::string UserName() {
    if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name ? pw->pw_name : "";
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string ComputerName() {
    // gethostname may leave a cut name without its end; the zeroed buffer, filled to one byte
    // less, still ends it.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

std::uint64_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for an unknown value, which counts as 0 bytes here. Both factors are
    // widened before multiplying.
    return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
}

void ScreenMetrics(int* widthPx, int* heightPx, int* widthMm, int* heightMm) {
    *widthPx = kScreenWidthPx, *heightPx = kScreenHeightPx;
    // No screen device to ask: the size in inches falls back to its default.
    *widthMm = 0, *heightMm = 0;
}

}  // namespace photo
