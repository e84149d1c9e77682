// The help's finder: the pages of the help folder read as the help window
// reads them, searched for the words typed, and the Search Help dialog.
#include "frame/helpfind.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "core/fileos.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Runs the help search from typed words to a shown page. HelpFindDialog reads the pages once into
// a HelpFindState on its stack and passes that state to HelpFindProc as the window's data. On
// creation and on edits of the words, FindFill searches those pages again and rebuilds the list.
// Choosing a row stores its path in the state and closes the window; the dialog function then
// shows that path after the run returns.
constexpr int kFindWordsId = 5, kFindListId = 8;

// Splits at white space and drops empty pieces, so "Map  LAYER" gives "map" and "layer", and blank
// text gives no words. The space added to the text closes the last word, which would otherwise be
// lost.
std::vector<std::string> FindWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : HelpLowerCase(text) + " ") {
        // The cast matters: isspace is undefined for a negative char, which bytes above 127 can
        // be.
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The name must be longer than the extension, so "keys.HTML" passes but a bare ".html" does not.
bool FindHtmlName(const std::string& name) {
    return name.size() > 5 && HelpLowerCase(name.substr(name.size() - 5)) == ".html";
}

// Row n of the list box stands for shown[n], so the two must be refilled together. An empty chosen
// means that the dialog ended without a choice.
struct HelpFindState {
    std::vector<HelpFindPage> pages;
    std::vector<HelpTopicEntry> shown;
    std::string chosen;
};

void FindFill(PwlWindow* w, HelpFindState* f) {
    f->shown = HelpFindTopics(f->pages, DialogFieldText(w, kFindWordsId, 256));
    PwlWindow* list = pwl_ctl_get(w, kFindListId);
    if (!list) return;
    pwl_list_clear(list);
    pwl_list_suspend(list);
    for (const HelpTopicEntry& e : f->shown) pwl_list_insert(list, -1, e.title.c_str());
    pwl_list_resume(list);
    // The best match is chosen already: Return shows it.
    if (!f->shown.empty()) pwl_list_select(list, 0, 1);
    // With no match the Show button is disabled, as there is no row for it to open.
    if (PwlWindow* show = pwl_ctl_get(w, 1)) pwl_win_enable(show, !f->shown.empty());
}

std::int32_t HelpFindProc(PwlWindow* w, PwlEvent* e) {
    auto* f = reinterpret_cast<HelpFindState*>(pwl_win_get_data(w));
    if (!f) return 1;
    if (e->kind == kPwlEvCreate) {
        FindFill(w, f);
        // The words are typed first.
        if (PwlWindow* words = pwl_ctl_get(w, kFindWordsId); words && words->native)
            pwl_native_driver()->set_focus(words->native);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id == kFindWordsId && e->control.a == 0) {
        FindFill(w, f);
    } else if ((id == kFindListId && e->control.a) || id == 1) {
        PwlWindow* list = pwl_ctl_get(w, kFindListId);
        // Without a list or a selected row this is -1, which fails the range check below, and the
        // dialog stays open.
        const int at = list ? pwl_list_first_selected(list) : -1;
        if (at >= 0 && at < static_cast<int>(f->shown.size())) {
            // The path is copied into the caller's state, which outlives the window destroyed
            // next.
            f->chosen = f->shown[static_cast<std::size_t>(at)].path;
            pwl_win_destroy(w);
        }
    } else if (id == 2) {
        pwl_win_destroy(w);
    }
    return 1;
}

}  // namespace

// Every page of the help: the folder's pages (its index is the contents
// page again), or the one page a program's own help is.
std::vector<HelpFindPage> HelpFindPages() {
    std::vector<HelpFindPage> pages;
    const char* folder = HelpPagesFolder();
    if (!folder) return pages;
    std::vector<std::string> paths;
    struct stat st {};
    if (stat(folder, &st) == 0 && S_ISREG(st.st_mode)) {
        paths.push_back(folder);
    } else {
        std::vector<std::string> names;
        // The lambda captures nothing so that it can serve as a plain function pointer; the vector
        // reaches it through data.
        auto each = [](const char* name, void* data) -> int {
            static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        };
        FileOsGet()->listFolder(folder, each, &names);
        // Sorting makes the page order independent of the folder listing. HelpFindTopics keeps
        // that order for equal titles.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names)
            if (FindHtmlName(n) && n != "index.html") paths.push_back(std::string(folder) + "/" + n);
    }
    const std::string own = std::string(LoadResString(kStrHelpWindowTitle)) + ": ";
    for (const std::string& path : paths) {
        std::string title, text;
        // A page that can't be read is left out and the others are still offered.
        if (!HelpReadPage(path.c_str(), &title, &text)) continue;
        // Strips the program's own prefix: with a window title of "Help", the page title "Help:
        // Keys" is listed as "Keys".
        if (title.compare(0, own.size(), own) == 0) title.erase(0, own.size());
        if (title.empty()) continue;
        HelpFindPage p;
        // The entry keeps the title's capitals for the list; the lowered copies beside it are only
        // searched.
        p.entry = HelpTopicEntry{title, path};
        p.title = HelpLowerCase(title);
        p.text = HelpLowerCase(text);
        pages.push_back(std::move(p));
    }
    return pages;
}

// Words match as substrings, so "lay" finds "layers". For "map layer", a page titled "Map Layers"
// scores 2, one with "map" in its title and "layer" only in its text scores 1, and one lacking
// either word is dropped. No words leave every page in with score 0, sorted by title alone.
std::vector<HelpTopicEntry> HelpFindTopics(const std::vector<HelpFindPage>& pages, const std::string& words) {
    const std::vector<std::string> wanted = FindWords(words);
    std::vector<std::pair<int, HelpTopicEntry>> found;
    for (const HelpFindPage& p : pages) {
        int inTitle = 0;
        bool all = true;
        for (const std::string& w : wanted) {
            if (p.title.find(w) != std::string::npos)
                ++inTitle;
            else if (p.text.find(w) == std::string::npos)
                all = false;
        }
        if (all) found.emplace_back(inTitle, p.entry);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return StrCompareNoCase(a.second.title.c_str(), b.second.title.c_str()) < 0;
    });
    std::vector<HelpTopicEntry> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

Flag16 HelpFindDialog(const char* keyword) {
    HelpFindState f;
    f.pages = HelpFindPages();
    // Named locals keep the c_str pointers in the definitions below valid for the whole run of the
    // dialog.
    const std::string title = LoadResString(kStrHelpFindTitle), prompt = LoadResString(kStrHelpFindPrompt),
                      topics = LoadResString(kStrHelpFindTopics), show = LoadResString(kStrHelpFindShow),
                      cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 210, 250, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 200, prompt.c_str(), 4),
        DialogDef(kPwlCtlEdit, 18, 8, 30, 202, keyword ? keyword : "", kFindWordsId),
        DialogDef(kPwlCtlText, 36, 8, 46, 200, topics.c_str(), 6),
        DialogDef(kPwlCtlListBox, 48, 8, 146, 202, "", kFindListId),
        DialogDef(kPwlCtlPushButton, 152, 84, 166, 140, show.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 152, 146, 166, 202, cancel.c_str(), 2),
        PwlControlDef{},
    };
    RunModelessDialog(defs, kDlgEventMask, HelpFindProc, reinterpret_cast<PwlAttrValue>(&f));
    if (f.chosen.empty()) return 0;
    return HelpShowPage(f.chosen.c_str());
}
