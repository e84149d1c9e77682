/*
 * Finds where a server list file belongs and gives the service dialogs access to their controls by
 * id. The control helpers look the window up through OgcCtl first; when the dialog has no such
 * control they do nothing, or give -1 or an empty text, so both dialogs can pass ids of controls
 * they may lack. No state is kept between calls.
 */
#include "interchange/ogcdlg.h"

#include "core/path.h"
#include "core/strings.h"
#include "core/support.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

namespace {
// Id 0 is every static text's: no control is meant by it.
PwlWindow* OgcCtl(PwlWindow* dialog, int id) {
    return id > 0 ? pwl_ctl_get(dialog, id) : nullptr;
}
}  // namespace

Flag16 OgcServerListPath(const char* fileName, char* path) {
    StrCopyBounded(path, fileName, kPathSize);
    if (FindSupportFile(path, kFileKindAnyName, 0)) return 1;
    char folder[kPathSize];
    FolderGetText(SupportFolderGet(kFolderUserProduct), folder);
    // Without a user folder the result is 0 although path has already been written, so callers
    // must go by the result.
    if (!folder[0]) return 0;
    StrCopyBounded(path, (std::string(folder) + fileName).c_str(), kPathSize);
    return 1;
}

Flag16 OgcUrlIndex(const std::vector<std::string>& urls, const char* url, std::int32_t* index) {
    // A null url ends the loop before its first pass: not found, with index left untouched.
    for (std::size_t i = 0; url && i < urls.size(); ++i)
        if (strcasecmp(urls[i].c_str(), url) == 0) {
            if (index) *index = static_cast<std::int32_t>(i);
            return 1;
        }
    return 0;
}

void OgcEnable(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = OgcCtl(dialog, id)) pwl_win_enable(c, on ? 1 : 0);
}

void OgcSetText(PwlWindow* dialog, int id, const char* text) {
    if (PwlWindow* c = OgcCtl(dialog, id)) pwl_win_set_title(c, text ? text : "");
}

std::int32_t OgcSelected(PwlWindow* dialog, int id) {
    PwlWindow* c = OgcCtl(dialog, id);
    return c ? pwl_list_first_selected(c) : -1;
}

std::string OgcListText(PwlWindow* dialog, int id, std::int32_t index) {
    char text[1024] = {};
    PwlWindow* c = OgcCtl(dialog, id);
    if (c && index >= 0) pwl_list_get_text(c, index, text, sizeof text);
    return text;
}

void OgcListFill(PwlWindow* dialog, int id, const std::vector<std::string>& items, std::int32_t selected) {
    PwlWindow* c = OgcCtl(dialog, id);
    if (!c) return;
    pwl_list_clear(c);
    for (const std::string& item : items) pwl_list_insert(c, -1, item.c_str());
    // -1, or an index past the items, fills the list without selecting an entry.
    if (selected >= 0 && selected < static_cast<std::int32_t>(items.size())) pwl_list_select(c, selected, 1);
}
