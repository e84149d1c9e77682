// The hotlink chooser: when one click finds several targets, a small list
// at the pointer lets the user pick the one to open.
#include <new>
#include <vector>

#include "core/strings.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maphotlinkwin.h"

namespace {

struct Popup {
    PwlWindow* window = nullptr;
    std::vector<HotlinkTarget> targets;
};
Popup* gPopup = nullptr;

void OnChoose(int index) {
    FileListPopupChoose(index);
}

void OnClose() {
    FileListPopupClose();
}

void OnHover(int index) {
    FileListPopupHover(index);
}

}  // namespace

Flag16 FileListPopup(PwlWindow* window, const IntPoint* point, std::vector<HotlinkTarget>* targets) {
    if (!window || !point || !targets || targets->size() < 2) return 0;
    FileListPopupClose();
    auto* p = new (std::nothrow) Popup;
    if (!p) return 0;
    p->targets.swap(*targets);
    std::vector<const char*> texts;
    for (const HotlinkTarget& t : p->targets) texts.push_back(t.text);
    gPopup = p;
    static const HotlinkListCallbacks callbacks{&OnChoose, &OnClose, &OnHover};
    p->window = HotlinkListCreate(window, point->x, point->y, texts.data(), static_cast<int>(texts.size()),
                                  &callbacks);
    if (!p->window) {
        gPopup = nullptr;
        targets->swap(p->targets);
        delete p;
        return 0;
    }
    return 1;
}

PwlWindow* FileListPopupWindow() {
    return gPopup ? gPopup->window : nullptr;
}

int FileListPopupCount() {
    return gPopup ? HotlinkListCount(gPopup->window) : 0;
}

Flag16 FileListPopupChoose(int index) {
    if (!gPopup || index < 0 || index >= static_cast<int>(gPopup->targets.size())) return 0;
    // The path is copied first: closing frees the list it lives in.
    const HotlinkTarget& t = gPopup->targets[static_cast<std::size_t>(index)];
    char path[sizeof(HotlinkTarget::path)];
    StrCopyBounded(path, t.path, sizeof path);
    HotlinkSetCommandInfo(t.window, t.table, t.row, t.position, t.path);
    FileListPopupClose();
    return HotlinkOpenTarget(path);
}

void FileListPopupHover(int index) {
    if (!gPopup || index < 0 || index >= static_cast<int>(gPopup->targets.size())) return;
    HotlinkStatusMessage(gPopup->targets[static_cast<std::size_t>(index)].path);
}

void FileListPopupClose() {
    Popup* p = gPopup;
    if (!p) return;
    gPopup = nullptr;
    HotlinkListDestroy(p->window);
    delete p;
    // The path of the line last pointed at leaves with the list.
    HotlinkStatusMessage("");
}
