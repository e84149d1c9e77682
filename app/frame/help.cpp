// Help over the program's HTML pages: shown by the desktop's opener, else in
// the program's own help window as plain text.
#include "frame/help.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/strings.h"
#include "frame/helpfind.h"
#include "frame/menus.h"
#include "frame/shellpolicy.h"
#include "frame/statusbar.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_help.h"
#include "res/msgids.h"
#include "winkinds/winkind.h"

// Turns a help topic number or page name into a file under the current help folder and hands that
// file to an opener. When the opener fails, the page's HTML is reduced to plain text with a
// parallel list of links and shown in the window layer's own viewer, whose links come back through
// HelpFollowLink. HelpInit must run first: until then the main folder counts as unavailable and
// only an alternative path can be found. HelpSetAltFile records such a path, and HelpSelectFile
// makes it the main one. The context-help mode at the end keeps cursor, status bar and menu mark
// in step.
extern char** environ;

namespace {

// The place pages are read from now. HelpSelectFile may overwrite it, even with the path of a
// single file; gDefaultFolder keeps HelpInit's folder to return to.
char gMainFolder[264] = {};
char gDefaultFolder[264] = {};
char gAltPath[264] = {};
// Stays 1 when the named path proved unusable and gAltPath was emptied; HelpSelectFile tells that
// case from no path named at all.
Flag16 gAltSet = 0;
Flag16 gUnavailable = 1;
Flag16 gMode = 0;
int gHelpCursorShown = 0;
constexpr int kHelpCursorId = 2;

bool Exists(const char* path, bool folder) {
    struct stat st {};
    if (stat(path, &st) != 0) return false;
    return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// The desktop's opener, spawned without a shell; nothing without a display.
Flag16 DesktopOpen(const char* path) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Checked before the display variables, since an offscreen run may still inherit a DISPLAY.
    if (platform && std::strcmp(platform, "offscreen") == 0) return 0;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return 0;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    // The path is one argument of its own, so spaces and quotes in it need no escaping. An opener
    // that can't be started gives 0, and the caller falls back.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return 0;
    // xdg-open hands the page on and ends at once.
    int status = 0;
    // Blocks until the child ends; this collects it, so no zombie stays, and yields the exit code
    // that decides whether the fallback is needed.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

HelpOpener gOpener = DesktopOpen;
bool gToldNoViewer = false;

// ---- A help page as the program's own help window shows it ----

std::string EntityText(const std::string& name) {
    if (name == "amp") return "&";
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (name == "quot") return "\"";
    if (name == "apos") return "'";
    // A plain space, so that it merges with its neighbours and is trimmed at line ends. The
    // numeric form &#160; becomes two UTF-8 bytes instead and is kept.
    if (name == "nbsp") return " ";
    if (name.size() > 1 && name[0] == '#') {
        // Example: "#xE9" is 233, which takes the two-byte branch and gives C3 A9.
        long code = name[1] == 'x' || name[1] == 'X' ? std::strtol(name.c_str() + 2, nullptr, 16)
                                                     : std::strtol(name.c_str() + 1, nullptr, 10);
        // As UTF-8, like the rest of the page.
        std::string out;
        if (code > 0 && code < 0x80) {
            out += static_cast<char>(code);
        } else if (code >= 0x80 && code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code >= 0x800 && code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        // Codes of zero, below zero or above 0xFFFF match no branch, so the reference vanishes
        // from the text.
        return out;
    }
    // An unknown name goes back as it was written, so the reader still sees it.
    return "&" + name + ";";
}

// The value of an attribute of a tag's text ("a href=\"301.html\""); empty when none.
std::string AttributeOf(const std::string& tag, const char* name) {
    // Only the search uses the lower-case copy; values are cut from the tag itself, so file names
    // keep their case. This relies on HelpLowerCase keeping the length, which makes offsets valid
    // in both.
    const std::string lower = HelpLowerCase(tag);
    const std::string key = std::string(name) + "=";
    for (std::size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
        // The name must start the tag or follow a space: "data-href=" doesn't count as "href=".
        if (at > 0 && !std::isspace(static_cast<unsigned char>(lower[at - 1]))) continue;
        std::size_t v = at + key.size();
        if (v >= tag.size()) return {};
        if (tag[v] == '"' || tag[v] == '\'') {
            std::size_t end = tag.find(tag[v], v + 1);
            return end == std::string::npos ? std::string() : tag.substr(v + 1, end - v - 1);
        }
        std::size_t end = v;
        while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end]))) ++end;
        return tag.substr(v, end - v);
    }
    return {};
}

// Expects the bare name in lower case, without slash or attributes, as HelpPageText collects it.
bool IsBlockTag(const std::string& tag) {
    static const char* const kBlocks[] = {"p",  "br", "div", "li", "ul",    "ol",  "h1", "h2", "h3",
                                          "h4", "h5", "h6",  "tr", "table", "pre", "dt", "dd", "blockquote"};
    for (const char* b : kBlocks)
        if (tag == b) return true;
    return false;
}

}  // namespace

// Reads the page in one pass, gathering a line until a block tag ends it. Line n of links holds
// the target for line n of text and is empty where there is none, so whatever adds or removes a
// line of one must do so to the other. links may be null; the other pointers may not.
Flag16 HelpPageText(const char* html, std::string* title, std::string* text, std::string* links) {
    if (!html || !title || !text) return 0;
    title->clear();
    text->clear();
    if (links) links->clear();
    std::string out, line;
    // What the line being read leads to: its first link's target; one line of
    // them for each line of the text.
    std::string lineLink, linkLines;
    bool inTitle = false, skip = false;
    // Ends the current line. An empty one adds nothing to the output, but its link is dropped all
    // the same.
    auto endLine = [&](bool blank) {
        std::size_t start = line.find_first_not_of(' ');
        std::size_t stop = line.find_last_not_of(' ');
        std::string trimmed =
            start == std::string::npos ? std::string() : line.substr(start, stop - start + 1);
        line.clear();
        if (!trimmed.empty()) {
            out += trimmed;
            out += '\n';
            linkLines += lineLink + '\n';
        }
        lineLink.clear();
        // Adds at most one blank line: after "Title\n" the end of a heading gives "Title\n\n", and
        // a "<p>" right behind it finds the two newlines and adds none. Nothing is added at the
        // top of the page.
        if (blank && !out.empty() && out.compare(out.size() > 1 ? out.size() - 2 : 0, 2, "\n\n") != 0) {
            out += '\n';
            linkLines += '\n';
        }
    };
    for (const char* p = html; *p;) {
        if (*p == '<') {
            const char* close = std::strchr(p, '>');
            // A tag that never closes ends the reading; the text gathered so far is still
            // returned.
            if (!close) break;
            std::string tag(p + 1, static_cast<std::size_t>(close - p - 1));
            p = close + 1;
            bool ending = !tag.empty() && tag[0] == '/';
            std::string name;
            for (std::size_t i = ending ? 1 : 0;
                 i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])); ++i)
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i])));
            if (name == "title") inTitle = !ending;
            // The first target of a line wins; an anchor without href leaves the place open for
            // the next one.
            if (name == "a" && !ending && lineLink.empty()) lineLink = AttributeOf(tag, "href");
            // Style and script contents are left out up to their end tag. A head tag only switches
            // skipping off, since the title inside it must be read.
            if (name == "style" || name == "script" || name == "head") skip = !ending && name != "head";
            if (IsBlockTag(name)) {
                // Opening and closing tags both end the line. Testing for 'h' is enough for
                // headings, because no other block tag starts with it.
                endLine(name == "p" || name[0] == 'h' || name == "ul" || name == "ol" || name == "table");
                if (!ending && name == "li") line += "- ";
            }
            continue;
        }
        std::string piece;
        if (*p == '&') {
            const char* semi = std::strchr(p, ';');
            // Limits the name to 10 characters, so a bare "&" in running text isn't joined to a
            // semicolon far behind it.
            if (semi && semi - p < 12) {
                piece = EntityText(std::string(p + 1, static_cast<std::size_t>(semi - p - 1)));
                p = semi + 1;
            } else {
                piece = "&";
                ++p;
            }
        } else {
            char c = *p++;
            piece = c == '\n' || c == '\r' || c == '\t' ? " " : std::string(1, c);
        }
        if (inTitle) {
            *title += piece;
        } else if (!skip) {
            // Runs of spaces shrink to one and leading ones go, also inside "pre", whose layout is
            // therefore not kept.
            if (piece == " " && (line.empty() || line.back() == ' ')) continue;
            line += piece;
        }
    }
    // Text after the last block tag is still waiting in the line.
    endLine(false);
    // Each newline taken from the text is matched by one taken from the links, which keeps the two
    // aligned.
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
        if (!linkLines.empty()) linkLines.pop_back();
    }
    // Targets aren't converted: they name files or web addresses, not text to be drawn.
    if (links) *links = linkLines;
    // The page is UTF-8; the program's texts are in the system character set.
    std::vector<char> converted(out.size() + 1);
    // If the conversion fails, the text stays in UTF-8 rather than being lost.
    if (CsFromUtf8(out.c_str(), SysCharset(), converted.data(), converted.size()))
        *text = converted.data();
    else
        *text = out;
    std::vector<char> head(title->size() + 1);
    if (CsFromUtf8(title->c_str(), SysCharset(), head.data(), head.size())) *title = head.data();
    return 1;
}

// Loads the whole file before parsing, so a read error returns 0 with the outputs untouched. The
// page goes on as a C string: a zero byte in it ends the text.
Flag16 HelpReadPage(const char* path, std::string* title, std::string* text, std::string* links) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    std::string html;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) html.append(buffer, n);
    // Must be asked before fclose, after which the stream is no longer valid.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? 0 : HelpPageText(html.c_str(), title, text, links);
}

// Works byte by byte, so the length never changes. The cast to unsigned char matters, since
// tolower is undefined for negative values such as UTF-8 bytes in a signed char.
std::string HelpLowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

namespace {

// The page the program's own help window shows, whose links are read from its folder.
std::string gOwnWindowPage;

// Shows a page in the window layer's help viewer: the program's own help
// window, for a desktop with nothing that shows HTML.
Flag16 ShowInOwnWindow(const char* path) {
    std::string title, text, links;
    if (!HelpReadPage(path, &title, &text, &links)) return 0;
    // Set only once the page could be read, so a failed link leaves the old page as the base for
    // further links.
    gOwnWindowPage = path;
    pwl_help_set_follow(HelpFollowLink);
    return pwl_help_show_page(title.empty() ? LoadResString(kStrHelpWindowTitle) : title.c_str(),
                              text.c_str(), links.c_str());
}

const char* HelpFolderOf(int32_t kind) {
    // The alternative path is served even while the main help is unavailable; without one, that
    // kind falls through to the main folder.
    if (kind == kHelpKindAlternative && gAltSet && gAltPath[0]) return gAltPath;
    if (gUnavailable) return nullptr;
    return gMainFolder;
}

}  // namespace

Flag16 HelpInit() {
    // No separator is put between the program folder and "help"; the folder's text has to end with
    // one.
    std::snprintf(gMainFolder, sizeof gMainFolder, "%shelp", ProgramFolder());
    gUnavailable = Exists(gMainFolder, true) ? 0 : 1;
    StrCopyBounded(gDefaultFolder, gMainFolder, sizeof gDefaultFolder);
    return gUnavailable ? 0 : 1;
}

// Resets cursor and mode only; unlike HelpModeSet(0) it touches neither status bar nor menu.
void HelpShutdown() {
    if (gHelpCursorShown) HelpCursorSet(0);
    gMode = 0;
}

// Gives the number of the page file for a topic. Topic 0 and window kinds without a page lead to
// 600, and the 80 topics from 66156 share one page, so 66200 also gives 66156.
int32_t HelpMapTopic(int32_t topic) {
    if (topic == 0) return 600;
    if (topic >= 66156 && topic <= 66235) return 66156;
    // Context help of a window: 131072 + its kind shows the kind's page.
    if (topic >= 131072 && topic < 131072 + 32) {
        int32_t page = HelpTopicForKind(topic - 131072);
        return page ? page : 600;
    }
    return topic;
}

// Tries, in order, the single-page help, the window's own context page, the mapped topic and
// index.html. Topic 0 thus looks for 600.html, then index.html. On failure out may still hold the
// last path tried, so go by the result.
Flag16 HelpTopicPath(int32_t kind, int32_t topic, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    const char* folder = HelpFolderOf(kind);
    if (!folder) return 0;
    if (Exists(folder, false)) {
        // A program's help may be one page.
        StrCopyBounded(out, folder, size);
        return 1;
    }
    // A window kind without a topic of the table may have a page of its
    // context-help number (a map window's is 131073.html).
    if (topic >= 131072 && topic < 131072 + 32 && !HelpTopicForKind(topic - 131072)) {
        std::snprintf(out, size, "%s/%ld.html", folder, static_cast<long>(topic));
        if (Exists(out, false)) return 1;
    }
    std::snprintf(out, size, "%s/%ld.html", folder, static_cast<long>(HelpMapTopic(topic)));
    if (Exists(out, false)) return 1;
    std::snprintf(out, size, "%s/index.html", folder);
    return Exists(out, false) ? 1 : 0;
}

Flag16 HelpShowPage(const char* path) {
    if (!path || !path[0]) return 0;
    if (gOpener && gOpener(path)) return 1;
    char name[600];
    // This form is for the messages only; the file is opened by the unconverted path.
    PathFromOs(path, name, sizeof name);
    if (!gToldNoViewer) {
        // Said once a run: from then on every page opens in the help window.
        gToldNoViewer = true;
        ReportError(kSevNotice, kMsgHelpNoViewer, name);
    }
    if (ShowInOwnWindow(path)) return 1;
    ReportError(kSevError, kMsgHelpPageUnreadable, name);
    return 0;
}

// Returns 0 without a message when no page is found, whereas HelpOpenPage reports it.
Flag16 ShowHelpTopic(int32_t kind, int32_t topic) {
    char path[600];
    if (!HelpTopicPath(kind, topic, path, sizeof path)) return 0;
    return HelpShowPage(path);
}

void HelpQuit() {
    pwl_help_close_all();
}

Flag16 HelpContents(int32_t kind) {
    // The viewer's own help: how the help is used.
    if (kind == kHelpKindViewer) return HelpOpenPage(kHelpViewerPage);
    return ShowHelpTopic(kind, 0);
}

const char* HelpPagesFolder() {
    return HelpFolderOf(1);
}

Flag16 HelpPagePath(const char* name, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    const char* folder = HelpFolderOf(1);
    // Takes a plain file name only; one with a slash, or "..", would lead out of the help folder.
    if (!folder || !name || !name[0] || std::strchr(name, '/') || std::strcmp(name, "..") == 0) return 0;
    std::snprintf(out, size, "%s/%s", folder, name);
    return Exists(out, false) ? 1 : 0;
}

Flag16 HelpOpenPage(const char* name) {
    char path[600];
    if (!HelpPagePath(name, path, sizeof path)) {
        ReportError(kSevError, kMsgHelpPageUnreadable, name ? name : "");
        return 0;
    }
    return HelpShowPage(path);
}

// Called by the help viewer. A null target asks for the contents, shown in the same window without
// trying the opener. Web and mail links go to ShellOpenFile, where a result above 32 counts as
// success.
Flag16 HelpFollowLink(const char* target) {
    if (!target) {
        char contents[600];
        return HelpTopicPath(1, 0, contents, sizeof contents) && ShowInOwnWindow(contents) ? 1 : 0;
    }
    std::string page = target;
    // "301.html#top" opens 301.html from its start; "#top" alone leaves nothing and is ignored.
    page = page.substr(0, page.find('#'));
    if (page.empty()) return 0;
    // Pages of the web are the desktop's to show.
    if (page.find("://") != std::string::npos || page.rfind("mailto:", 0) == 0)
        return ShellOpenFile(page.c_str()) > 32 ? 1 : 0;
    // Other links name pages beside the one shown.
    std::size_t slash = gOwnWindowPage.rfind('/');
    // Without a slash in the remembered path, as before any page was shown, there is no folder to
    // resolve the link in.
    if (page.find('/') != std::string::npos || page == ".." || slash == std::string::npos) return 0;
    std::string path = gOwnWindowPage.substr(0, slash + 1) + page;
    if (Exists(path.c_str(), false) && ShowInOwnWindow(path.c_str())) return 1;
    char name[600];
    PathFromOs(path.c_str(), name, sizeof name);
    ReportError(kSevError, kMsgHelpPageUnreadable, name);
    return 0;
}

Flag16 HelpSearch(const char* keyword) {
    if (gUnavailable) return 0;
    return HelpFindDialog(keyword);
}

// Null forgets the alternative help. Otherwise the path may be a folder or a single page; if it
// doesn't exist, or open is set and its first page can't be shown, the path is emptied while
// gAltSet stays 1.
Flag16 HelpSetAltFile(const char* path, int open) {
    if (!path) {
        gAltSet = 0;
        gAltPath[0] = 0;
        return 0;
    }
    gAltSet = 1;
    StrCopyBounded(gAltPath, path, sizeof gAltPath);
    if (!Exists(gAltPath, false) && !Exists(gAltPath, true)) {
        gAltPath[0] = 0;
        return 0;
    }
    if (open) {
        char page[600];
        if (!HelpTopicPath(kHelpKindAlternative, 0, page, sizeof page) || !HelpShowPage(page)) {
            gAltPath[0] = 0;
            return 0;
        }
    }
    return 1;
}

// Three outcomes: a usable alternative becomes the main help, one that was named but dropped
// brings back the default folder, and none named switches help off.
void HelpSelectFile() {
    if (gAltSet) {
        StrCopyBounded(gMainFolder, gAltPath[0] ? gAltPath : gDefaultFolder, sizeof gMainFolder);
        gUnavailable = 0;
    } else {
        gUnavailable = 1;
    }
}

Flag16 HelpAvailable() {
    return gUnavailable ? 0 : 1;
}

// Returns 0 for a kind without a page, which callers use as a test.
int32_t HelpTopicForKind(int32_t kind) {
    switch (kind) {
        case kWinKindBrowser:
            return 301;
        case kWinKindGraph:
            return 302;
        case kWinKindMessage:
            return 303;
        case kWinKindToolPicker:
            return 304;
        case kWinKindLayout:
        case kWinKindGridPicker:
            return 305;
        case kWinKindTextEditor:
            return 307;
        case kWinKindStatement:
            return 308;
        default:
            // The range follows the numeric order of the kinds, so renumbering them changes who
            // gets 306. Kinds with a case above keep their own page even if they lie inside it.
            return kind >= kWinKindStylePicker && kind <= kWinKindFrame ? 306 : 0;
    }
}

// Answers 0 for 301 to 308, the span that holds every page HelpTopicForKind gives, and 1 for
// anything else.
Flag16 HelpIsOwnTopic(int32_t topic) {
    return topic >= 301 && topic <= 308 ? 0 : 1;
}

Flag16 WinKindHasHelp(int32_t kind) {
    return kind == kWinKindNone || kind == kWinKindFrame || kind == kWinKindToolbarManager ? 0 : 1;
}

Flag16 IsSystemMenuCommand(int32_t command) {
    static const int32_t kCommands[] = {0xF000, 0xF010, 0xF020, 0xF030, 0xF040,
                                        0xF050, 0xF060, 0xF120, 0xF130};
    // The low four bits of a system command are used by Windows itself and must be masked off:
    // 0xF012 becomes 0xF010 and matches.
    int32_t c = command & ~0xF;
    for (int32_t k : kCommands)
        if (c == k) return 1;
    return 0;
}

void HelpCursorSet(int on) {
    // The context-help cursor stands for the whole program while the mode lasts.
    PwlNativeDriver* d = pwl_native_driver();
    // A repeated call with the same state does nothing, which works only if on is 0 or 1. If the
    // driver can't set cursors, the flag stays as it was.
    if (!d || !d->cursor_set || !d->cursor_system || on == gHelpCursorShown) return;
    d->cursor_set(nullptr, d->cursor_system(on ? kHelpCursorId : 0));
    gHelpCursorShown = on ? 1 : 0;
}

void HelpModeSet(int on) {
    // With no help available the mode can't be entered. Everything below follows gMode rather than
    // on, so cursor, prompt and menu mark agree with the real state.
    gMode = gUnavailable ? 0 : static_cast<Flag16>(on ? 1 : 0);
    HelpCursorSet(gMode);
    if (gMode)
        StatusBarSetMessage(LoadResString(kStrHelpModePrompt));
    else
        StatusBarRedraw(0);
    MenuCheckCommand(kCmdHelpContext, gMode);
}

Flag16 HelpModeGet() {
    return gMode;
}

void HelpSetOpener(HelpOpener opener) {
    // Null brings back the desktop's opener. A new opener may succeed where the last failed, so
    // the notice may be given once more.
    gOpener = opener ? opener : DesktopOpen;
    gToldNoViewer = false;
}
