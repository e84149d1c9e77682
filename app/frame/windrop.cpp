// Windows dropped on the frame from another instance of the program.
#include "frame/windrop.h"

#include <cstring>
#include <vector>

#include "core/basics.h"
#include "core/byteorder.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/tempfile.h"
#include "frame/winhelpers.h"
#include "frame/winreg.h"
#include "kestrel/filerun.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr int kDropPrefsLastWorkspace = 7;

// The registered windows now, to tell the window a drop makes from the others.
std::vector<PwlWindow*> DropWindowsNow() {
    std::vector<PwlWindow*> out;
    for (int i = 0; i < WinRegistryCount(); ++i)
        if (WindowRec* r = WinRegistryAt(i); r && r->window) out.push_back(r->window);
    return out;
}

// The first document window made since, moved so that its client area's
// top-left corner lies at the screen point.
void DropPlaceNewWindow(const std::vector<PwlWindow*>& before, int x, int y) {
    for (PwlWindow* w : DropWindowsNow()) {
        bool old = false;
        for (PwlWindow* b : before) old = old || b == w;
        if (old || !pwl_win_is_valid(w) || !w->native) continue;
        WindowRec* r = WinGetRecord(w);
        if (!r || !WinKindIsDocument(r->kind)) continue;
        int cx = 0, cy = 0;
        pwl_native_driver()->client_origin(w->native, &cx, &cy);
        PwlRect outer{};
        pwl_win_get_outer_rect(w, &outer);
        const int dx = x - cx, dy = y - cy;
        outer.left = static_cast<std::int16_t>(outer.left + dx);
        outer.right = static_cast<std::int16_t>(outer.right + dx);
        outer.top = static_cast<std::int16_t>(outer.top + dy);
        outer.bottom = static_cast<std::int16_t>(outer.bottom + dy);
        pwl_win_move(w, &outer);
        return;
    }
}

void DropArrived(PwlWindow*, const void* bytes, int size, int x, int y) {
    WindowWorkspaceDropped(bytes, size, x, y);
    ErrFlush(1);
}

}  // namespace

std::string WindowWorkspaceData(const std::string& text) {
    std::string data(2, '\0');
    PutU16(reinterpret_cast<unsigned char*>(data.data()), kWindowWorkspaceVersion);
    data += text;
    data.push_back('\0');
    return data;
}

void DropTargetRegister() {
    if (PwlWindow* frame = FrameTaskWindow())
        pwl_win_accept_data_drops(frame, kWindowWorkspaceMime, DropArrived);
}

void DropTargetRevoke() {
    if (PwlWindow* frame = FrameTaskWindow()) pwl_win_accept_data_drops(frame, kWindowWorkspaceMime, nullptr);
}

Flag16 WindowWorkspaceDropped(const void* bytes, int size, int screenX, int screenY) {
    if (!bytes || size < 2) return 0;
    const auto* b = static_cast<const unsigned char*>(bytes);
    const std::uint16_t version = GetU16(b);
    if (version > kProgramVersion) {
        char versionText[24];
        FormatVersionText(version, versionText, sizeof versionText);
        ReportError(kSevError, kMsgVersionTooNew, LoadResString(kStrDroppedWindow), versionText);
        return 0;
    }
    std::size_t length = static_cast<std::size_t>(size) - 2;
    const char* text = reinterpret_cast<const char*>(b + 2);
    while (length > 0 && text[length - 1] == '\0') --length;
    // The text runs as a workspace file does, header and version checked: it
    // goes into a private temporary file that no one else can have made.
    char path[kPathSize] = {};
    if (!TempFileName(path, nullptr)) return 0;
    FileHandle file = FileNewHandleChecked(path, kFileKindAnyName);
    bool ok = file > 0 && FileOpen(file, kFileAccessCreate, nullptr) >= 0;
    if (ok)
        ok = FileWrite(file, text, static_cast<std::int32_t>(length)) == static_cast<std::int32_t>(length) &&
             FileSetLength(file, static_cast<std::int32_t>(length)) >= 0 && FileFlush(file);
    if (file > 0) {
        FileClose(file);
        FileRelease(file);
    }
    if (!ok) {
        PathRemove(path);
        return 0;
    }
    // A dropped window is no workspace the user would open again by name.
    char last[kPathSize] = {};
    PrefsGet(last, kDropPrefsLastWorkspace, 0, kPathSize);
    const std::vector<PwlWindow*> before = DropWindowsNow();
    const Flag16 ran = RunFileByHeader(path, 0, nullptr, 0);
    PrefsSet(last, kDropPrefsLastWorkspace, 0, kPathSize);
    PathRemove(path);
    if (ran) DropPlaceNewWindow(before, screenX, screenY);
    return ran;
}
