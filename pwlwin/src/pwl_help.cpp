// The help viewer: the help file's index and topics, shown in modeless dialogs.
#include "pwlwin/src/pwl_help.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pwlwin/src/pwl_alert.h"
#include "pwlwin/src/pwl_dir.h"
#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_str.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

constexpr uint32_t kHelpFileMagic = 27637;
constexpr int kMaxTexts = 10;
constexpr int kTitleWidth = 49;

// A page as the page window shows it: its lines and, for each, what it leads to.
struct HelpPage {
    std::string title;
    std::vector<std::string> lines;
    std::vector<std::string> links;
};

struct HelpState {
    PwlInstance* owner = nullptr;
    bool located = false;
    std::vector<int32_t> offsets;
    bool haveTable = false;
    FILE* file = nullptr;
    int current = 0;
    PwlFileSpec spec{};
    PwlWindow* topics = nullptr;
    int dialogs = 0;
    std::vector<PwlWindow*> texts;  // oldest first
    int newWindowPerTopic = 0;
    PwlWindow* page = nullptr;   // the page window
    HelpPage shown;              // what it shows
    std::vector<HelpPage> back;  // what it showed before, the latest last
    PwlHelpFollow follow = nullptr;
};

HelpState& hs() {
    static HelpState s;
    PwlInstance* inst = pwl_app_get_instance();
    if (s.owner != inst) {
        if (s.file) std::fclose(s.file);
        s = HelpState();
        s.owner = inst;
    }
    return s;
}

void* handler(int32_t (*f)(PwlWindow*, PwlEvent*)) {
    return reinterpret_cast<void*>(f);
}

uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Leading tabs become six blanks each, within the width given.
std::string expand(const char* text, size_t width) {
    std::string out;
    const char* p = text;
    while (*p == '\t') {
        out.append(6, ' ');
        ++p;
    }
    out += p;
    if (out.size() > width) out.resize(width);
    return out;
}

void pwl_help_close_file(bool keepName) {
    HelpState& s = hs();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.offsets.clear();
    s.haveTable = false;
    if (!keepName) s.spec.name[0] = 0;
}

PwlWindow* list4(PwlWindow* dlg) {
    return pwl_ctl_get(dlg, 4);
}

bool pwl_help_read_index(PwlWindow* dlg) {
    HelpState& s = hs();
    if (!s.file) {
        pwl_err_raise(60521);
        return false;
    }
    std::rewind(s.file);
    unsigned char header[8];
    if (std::fread(header, 1, 8, s.file) != 8 || le32(header) != kHelpFileMagic) {
        pwl_msg_error_v("Error reading help file.");
        pwl_help_close_file(false);
        return false;
    }
    uint32_t n = le32(header + 4);
    if (n > 100000) {
        pwl_msg_error_v("Error reading help file.");
        pwl_help_close_file(false);
        return false;
    }
    std::vector<int32_t> offsets;
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char rec[60];
        if (std::fread(rec, 1, 60, s.file) != 60) {
            pwl_msg_error_v("Error reading help file.");
            pwl_help_close_file(false);
            return false;
        }
        char title[53];
        std::memcpy(title, rec, 52);
        title[52] = 0;
        offsets.push_back(static_cast<int32_t>(le32(rec + 52) + 60 * n + 8));
        std::string shown = expand(title, kTitleWidth);
        if (!pwl_list_insert(list4(dlg), -1, shown.c_str())) pwl_err_raise(60511);
    }
    s.offsets = offsets;
    s.haveTable = true;
    return true;
}

// One line of at most 299 characters; CR and LF each end a line.
bool readLine(FILE* f, std::string* line) {
    line->clear();
    int c = std::fgetc(f);
    if (c == EOF) return false;
    while (c != EOF && c != '\n' && c != '\r') {
        if (line->size() < 299) *line += static_cast<char>(c);
        c = std::fgetc(f);
    }
    return true;
}

std::string titleOf(const std::string& line) {
    std::string t = line.substr(1);
    size_t at = t.find('@');
    if (at != std::string::npos) t[at] = ' ';
    size_t start = t.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : t.substr(start);
}

bool pwl_help_read_topic(int index, PwlWindow* dlg) {
    HelpState& s = hs();
    if (!s.file) {
        pwl_err_raise(60512);
        return false;
    }
    if (index < 0) {
        pwl_err_raise(60513);
        return false;
    }
    if (index >= static_cast<int>(s.offsets.size())) return false;
    s.current = index;
    if (std::fseek(s.file, s.offsets[index], SEEK_SET) != 0) return false;
    std::string line;
    if (!readLine(s.file, &line)) return false;
    pwl_win_set_title(dlg, titleOf(line).c_str());
    int lines = 0;
    while (readLine(s.file, &line)) {
        if (!line.empty() && line[0] == '@') break;
        ++lines;
        if (!pwl_list_insert(list4(dlg), -1, expand(line.c_str(), 299).c_str())) pwl_err_raise(60514);
    }
    if (lines == 0) pwl_list_insert(list4(dlg), -1, "No help on this topic yet.");
    return true;
}

bool pwl_help_load(int index, PwlWindow* dlg) {
    HelpState& s = hs();
    PwlWindow* list = list4(dlg);
    pwl_list_clear(list);
    pwl_list_suspend(list);
    bool ok = index < 0 ? pwl_help_read_index(dlg) : pwl_help_read_topic(index, dlg);
    if (!ok) {
        pwl_list_resume(list);
        pwl_msg_error_v("Can't access data in help file.");
        return false;
    }
    if (index < 0) {
        pwl_list_select(list, s.current, 1);
    } else {
        pwl_win_enable(pwl_ctl_get(dlg, 5), index < static_cast<int>(s.offsets.size()) - 1);
        pwl_win_enable(pwl_ctl_get(dlg, 6), index > 0);
    }
    pwl_list_resume(list);
    return true;
}

void showCheck() {
    HelpState& s = hs();
    if (PwlWindow* c = s.topics ? pwl_ctl_get(s.topics, 6) : nullptr) {
        pwl_ctl_set_checked(c, static_cast<int16_t>(s.newWindowPerTopic));
        pwl_win_show(c, s.texts.empty() ? 0 : 1);
    }
}

void pwl_help_show_topics() {
    HelpState& s = hs();
    if (s.topics && pwl_win_is_valid(s.topics)) {
        pwl_win_set_front(s.topics);
        return;
    }
    if (!pwl_dlg_create_from_res(kPwlTypeModeless, 9057, 0xffffffffu, handler(pwl_help_topics_handler), -1)) {
        pwl_help_close_file(true);
        pwl_msg_error_v("Can't show help topics dialog.");
    }
}

void pwl_help_close_texts() {
    HelpState& s = hs();
    while (!s.texts.empty()) {
        PwlWindow* w = s.texts.back();
        s.texts.pop_back();
        if (pwl_win_is_valid(w)) {
            --s.dialogs;
            pwl_win_destroy(w);
        }
    }
}

void showTopic(int topic) {
    HelpState& s = hs();
    if (!s.newWindowPerTopic && !s.texts.empty()) {
        PwlWindow* w = s.texts.back();
        pwl_win_set_data(w, topic);
        PwlEvent ev{};
        ev.kind = kPwlEvControl;
        ev.control.id = 50;
        pwl_help_text_handler(w, &ev);
        if (pwl_win_is_valid(w)) pwl_win_set_front(w);
        return;
    }
    for (PwlWindow* w : s.texts)
        if (pwl_win_get_data(w) == topic) {
            pwl_win_set_front(w);
            return;
        }
    if (!pwl_dlg_create_from_res(kPwlTypeModeless, 9058, 0xffffffffu, handler(pwl_help_text_handler), topic))
        pwl_msg_error_v("Can't show help text dialog.");
}

// A page's lines as its list shows them: each line of the text cut at word
// breaks to the list's width, every piece leading where its line leads.
HelpPage wrapPage(const char* title, const char* text, const char* links, size_t width) {
    HelpPage out;
    out.title = title ? title : "";
    const char* p = text ? text : "";
    const char* l = links;
    for (;;) {
        const char* end = std::strchr(p, '\n');
        std::string line = end ? std::string(p, static_cast<size_t>(end - p)) : std::string(p);
        std::string link;
        if (l) {
            const char* stop = std::strchr(l, '\n');
            link = stop ? std::string(l, static_cast<size_t>(stop - l)) : std::string(l);
            l = stop ? stop + 1 : nullptr;
        }
        do {
            size_t cut = line.size();
            if (line.size() > width) {
                cut = line.rfind(' ', width);
                if (cut == std::string::npos || cut == 0) cut = width;
            }
            out.lines.push_back(line.substr(0, cut));
            out.links.push_back(link);
            size_t next = line.find_first_not_of(' ', cut);
            line = next == std::string::npos ? std::string() : line.substr(next);
        } while (!line.empty());
        if (!end) break;
        p = end + 1;
    }
    return out;
}

// What the selected line of the page window leads to; empty for none.
std::string selectedLink(PwlWindow* w) {
    HelpState& s = hs();
    int at = pwl_list_first_selected(list4(w));
    return at >= 0 && at < static_cast<int>(s.shown.links.size()) ? s.shown.links[static_cast<size_t>(at)]
                                                                  : std::string();
}

void pageButtons(PwlWindow* w) {
    HelpState& s = hs();
    if (PwlWindow* go = pwl_ctl_get(w, 5)) pwl_win_enable(go, !selectedLink(w).empty());
    if (PwlWindow* back = pwl_ctl_get(w, 6)) pwl_win_enable(back, !s.back.empty());
    if (PwlWindow* contents = pwl_ctl_get(w, 1)) pwl_win_enable(contents, s.follow != nullptr);
}

void fillPage(PwlWindow* w) {
    HelpState& s = hs();
    pwl_win_set_title(w, s.shown.title.c_str());
    PwlWindow* list = list4(w);
    pwl_list_clear(list);
    pwl_list_suspend(list);
    for (const std::string& line : s.shown.lines) pwl_list_insert(list, -1, line.c_str());
    pwl_list_resume(list);
    pageButtons(w);
}

void followFrom(PwlWindow* w, const std::string& target, bool contents) {
    HelpState& s = hs();
    if (!s.follow || (!contents && target.empty())) return;
    s.follow(contents ? nullptr : target.c_str());
    if (pwl_win_is_valid(w)) pageButtons(w);
}

}  // namespace

void pwl_help_set_follow(PwlHelpFollow follow) {
    hs().follow = follow;
}

PwlFlag pwl_help_show_page(const char* title, const char* text, const char* links) {
    HelpState& s = hs();
    constexpr size_t kPageWidth = 56;
    constexpr size_t kBackPages = 30;
    HelpPage page = wrapPage(title, text, links, kPageWidth);
    if (s.page && pwl_win_is_valid(s.page)) {
        s.back.push_back(std::move(s.shown));
        if (s.back.size() > kBackPages) s.back.erase(s.back.begin());
        s.shown = std::move(page);
        fillPage(s.page);
        pwl_win_set_front(s.page);
        return 1;
    }
    s.page = nullptr;
    s.back.clear();
    s.shown = std::move(page);
    return pwl_dlg_create_from_res(kPwlTypeModeless, 9061, 0xffffffffu, handler(pwl_help_page_handler), -1) &&
                   s.page
               ? 1
               : 0;
}

int32_t pwl_help_page_handler(PwlWindow* w, PwlEvent* e) {
    HelpState& s = hs();
    switch (e->kind) {
        case kPwlEvCreate:
            s.page = w;
            fillPage(w);
            return 1;
        case kPwlEvDestroy:
            if (s.page == w) s.page = nullptr;
            return 1;
        case kPwlEvClose:
            break;
        case kPwlEvControl:
            switch (e->control.id) {
                case 2:
                    break;
                case 4:
                    // A double click on a line that leads somewhere follows it.
                    if (e->control.a == 1)
                        followFrom(w, selectedLink(w), false);
                    else
                        pageButtons(w);
                    return 1;
                case 5:
                    followFrom(w, selectedLink(w), false);
                    return 1;
                case 1:
                    followFrom(w, std::string(), true);
                    return 1;
                case 6:
                    if (!s.back.empty()) {
                        s.shown = std::move(s.back.back());
                        s.back.pop_back();
                        fillPage(w);
                    }
                    return 1;
                default:
                    return 1;
            }
            break;
        default:
            return 1;
    }
    if (s.page == w) s.page = nullptr;
    pwl_win_destroy(w);
    return 1;
}

void pwl_help_open() {
    HelpState& s = hs();
    pwl_dir_save();
    if (s.file) {
        pwl_dir_restore();
        pwl_help_show_topics();
        return;
    }
    for (int attempt = 0; !s.file; ++attempt) {
        if (!s.located) {
            pwl_dir_startup();
            if (!pwl_dir_get_current(s.spec.directory)) {
                pwl_msg_error_v("Can't get current directory.");
                break;
            }
        } else if (!pwl_dir_change(s.spec.directory)) {
            pwl_msg_error_v("Can't change to help directory.");
            s.located = false;
            break;
        }
        if (!s.spec.name[0]) {
            auto* config =
                reinterpret_cast<const PwlAppConfig*>(pwl_attr_get_internal(nullptr, kPwlAttrAppConfig));
            const char* app = config && config->app_name ? config->app_name : "orvane";
            std::snprintf(s.spec.name, sizeof s.spec.name, "%s.hlp", app);
        }
        std::string path = std::string(s.spec.directory) + "/" + s.spec.name;
        s.file = std::fopen(s.spec.name[0] == '/' ? s.spec.name : path.c_str(), "rb");
        if (s.file) break;
        if (attempt >= 1) pwl_msg_error_v("Can't open \"%s\"", s.spec.name);
        s.spec.name[0] = 0;
        char type[6];
        if (!pwl_res_get_string(40000, type, sizeof type)) type[0] = 0;
        std::snprintf(s.spec.type, sizeof s.spec.type, "%s", type);
        int16_t r = 0;
        do {
            r = pwl_dlg_open_file(&s.spec, "Please locate the help file");
            if (r != 0 && r != 1 && r != 2) pwl_err_raise(60519);
        } while (r == 0 && !pwl_drv()->is_headless());
        if (r != 2) {
            s.located = false;
            break;
        }
        s.located = true;
    }
    pwl_dir_restore();
    if (s.file) pwl_help_show_topics();
}

int32_t pwl_help_topics_handler(PwlWindow* w, PwlEvent* e) {
    HelpState& s = hs();
    switch (e->kind) {
        case kPwlEvCreate:
            if (!pwl_help_load(-1, w)) {
                pwl_win_destroy(w);
                return 1;
            }
            ++s.dialogs;
            s.topics = w;
            showCheck();
            return 1;
        case kPwlEvClose:
            break;
        case kPwlEvControl:
            if (e->control.id != 2) {
                if (e->control.id == 4) {
                    bool any = pwl_list_first_selected(list4(w)) >= 0;
                    pwl_win_enable(pwl_ctl_get(w, 1), any);
                    if (!(any && e->control.a == 1)) {
                        showCheck();
                        return 1;
                    }
                }
                if (e->control.id == 4 || e->control.id == 1) {
                    int topic = pwl_list_first_selected(list4(w));
                    if (topic >= 0) showTopic(topic);
                } else if (e->control.id == 6) {
                    s.newWindowPerTopic = !s.newWindowPerTopic;
                }
                showCheck();
                return 1;
            }
            break;
        default:
            return 1;
    }
    // Close: every text dialog, then the topics dialog; the file goes with the last dialog.
    pwl_help_close_texts();
    s.topics = nullptr;
    --s.dialogs;
    pwl_win_destroy(w);
    if (s.dialogs <= 0) {
        s.dialogs = 0;
        pwl_help_close_file(true);
    }
    return 1;
}

int32_t pwl_help_text_handler(PwlWindow* w, PwlEvent* e) {
    HelpState& s = hs();
    int topic = static_cast<int>(pwl_win_get_data(w));
    switch (e->kind) {
        case kPwlEvCreate:
            if (!pwl_help_load(topic, w)) return 1;
            if (static_cast<int>(s.texts.size()) >= kMaxTexts) {
                PwlWindow* oldest = s.texts.front();
                s.texts.erase(s.texts.begin());
                --s.dialogs;
                pwl_win_destroy(oldest);
            }
            if (static_cast<int>(s.texts.size()) >= kMaxTexts) {
                pwl_err_raise(60520);
                return 1;
            }
            s.texts.push_back(w);
            ++s.dialogs;
            showCheck();
            return 1;
        case kPwlEvDestroy:
            for (auto it = s.texts.begin(); it != s.texts.end(); ++it)
                if (*it == w) {
                    s.texts.erase(it);
                    break;
                }
            return 1;
        case kPwlEvClose:
            break;
        case kPwlEvControl: {
            int id = e->control.id;
            if (id == 2) break;
            if (id == 1) {
                pwl_help_show_topics();
                return 1;
            }
            int next = topic;
            if (id == 5) {
                if (topic + 1 >= static_cast<int>(s.offsets.size())) {
                    pwl_err_raise(60517);
                    return 1;
                }
                next = topic + 1;
            } else if (id == 6) {
                if (topic <= 0) {
                    pwl_err_raise(60518);
                    return 1;
                }
                next = topic - 1;
            } else if (id != 50) {
                return 1;
            }
            if (pwl_help_load(next, w)) pwl_win_set_data(w, next);
            return 1;
        }
        default:
            return 1;
    }
    --s.dialogs;
    pwl_win_destroy(w);
    if (s.topics && pwl_win_is_valid(s.topics)) {
        PwlEvent ev{};
        ev.kind = kPwlEvControl;
        ev.control.id = 1001;
        pwl_help_topics_handler(s.topics, &ev);
    }
    if (s.dialogs <= 0 && !s.topics) pwl_help_close_file(true);
    return 1;
}

void pwl_help_info(PwlHelpInfo* out) {
    if (!out) return;
    HelpState& s = hs();
    out->open = s.file ? 1 : 0;
    out->topics = static_cast<int>(s.offsets.size());
    out->texts = static_cast<int>(s.texts.size());
    out->dialogs = s.dialogs;
    out->topics_dialog = s.topics;
    out->newest_text = s.texts.empty() ? nullptr : s.texts.back();
    out->page = s.page && pwl_win_is_valid(s.page) ? s.page : nullptr;
}

void pwl_help_close_all() {
    HelpState& s = hs();
    pwl_help_close_texts();
    if (s.page && pwl_win_is_valid(s.page)) pwl_win_destroy(s.page);
    s.page = nullptr;
    s.back.clear();
    if (s.topics && pwl_win_is_valid(s.topics)) pwl_win_destroy(s.topics);
    s.topics = nullptr;
    s.dialogs = 0;
    pwl_help_close_file(true);
}
