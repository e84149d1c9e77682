// Window text from outside the session, restricted to what a window's
// workspace text holds: its tables (opened read-only), queries and added
// columns, the map, browser, graph, layout and legend statements, themes,
// labels and the window settings, the variables they use, and the Run Command
// of a layout's text. Nothing that runs programs, deletes, writes or saves
// files, opens connections (a server table included) or loads code.
#include "kestrel/wintext.h"

#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/strings.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "tables/tabopen.h"

namespace {

// The statements of window text by their first word.
const char* const kWindowTextSimple[] = {"browse", "graph", "layout", "map",      "shade",
                                         "select", "dim",   "undim",  "reproject"};

// The statements of two words, by their first word, with the words that may follow it.
struct WindowTextPair {
    const char* first;
    std::vector<const char*> seconds;
};
const WindowTextPair kWindowTextPairs[] = {
    {"set",
     {"map", "window", "browse", "graph", "layout", "legend", "shade", "cartographic", "next", "coordsys",
      "style", "distance", "area", "paper", "redistricter"}},
    {"create",
     {"legend", "cartographic", "frame", "text", "region", "line", "pline", "point", "rect", "roundrect",
      "ellipse", "arc", "multipoint", "collection", "redistricter"}},
    {"add", {"map", "column", "cartographic"}},
    {"alter", {"cartographic"}},
    {"open", {"table"}},
    {"run", {"command"}},
};

// Statement words that no window's text holds anywhere, not even inside
// another statement: their presence refuses the whole text.
const char* const kWindowTextNever[] = {
    "kill",    "save",     "drop",      "delete",   "insert",         "update",    "commit", "rollback",
    "pack",    "register", "server",    "call",     "declare",        "put",       "write",  "rename",
    "unlink",  "wfs",      "reload",    "import",   "printwin",       "terminate", "menu",   "dialog",
    "include", "define",   "close",     "fetch",    "seek",           "get",       "input",  "print",
    "note",    "end",      "stop",      "exit",     "goto",           "do",        "for",    "while",
    "if",      "sub",      "function",  "metadata", "begin_metadata", "event",     "error",  "onerror",
    "resume",  "beep",     "statusbar", "ovdebug",  "progressbar",    "randomize", "find",   "autolabel",
    "remove",  "redim",
};

// Words that follow an Export inside Set Window (the export settings).
const char* const kExportSettings[] = {"truecolor", "border", "dither", "transparency"};

// A word may follow Set inside Add Column's From clause ("Set To").
constexpr const char* kSetInsideAddColumn = "to";

// Functions that reach outside the program: a server or another program.
const char* const kOutsidePrefixes[] = {"server_", "dde"};

// Functions that write files (a temporary name is made as an empty file, in
// any folder the text names), by their names without the "$".
const char* const kFileWriters[] = {"tempfilename"};

bool ReachesOutside(const std::string& lower) {
    for (const char* prefix : kOutsidePrefixes)
        if (lower.compare(0, std::strlen(prefix), prefix) == 0) return true;
    std::string bare = lower;
    if (!bare.empty() && bare.back() == '$') bare.pop_back();
    for (const char* name : kFileWriters)
        if (bare == name) return true;
    return false;
}

template <std::size_t N>
bool InList(const char* const (&list)[N], const std::string& word) {
    for (const char* w : list)
        if (word == w) return true;
    return false;
}

bool InSeconds(const std::vector<const char*>& list, const std::string& word) {
    for (const char* w : list)
        if (word == w) return true;
    return false;
}

const WindowTextPair* PairOf(const std::string& first) {
    for (const WindowTextPair& p : kWindowTextPairs)
        if (first == p.first) return &p;
    return nullptr;
}

bool WordStart(unsigned char c) {
    return (c < 128 && ChrIsAlpha(c)) || c == '_';
}

bool WordByte(unsigned char c) {
    return c >= 128 || ChrIsAlnum(c) || c == '_';
}

std::string Lower(const std::string& word) {
    std::string out = word;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The word at p (spaces skipped), as written.
std::string WordAt(const char* p) {
    if (!p) return {};
    p = SkipSpaces(p);
    std::string word;
    if (!p || !WordStart(static_cast<unsigned char>(*p))) return word;
    while (*p && WordByte(static_cast<unsigned char>(*p))) word += *p++;
    return word;
}

struct TextWord {
    std::string text;
    std::string lower;
};

// Cuts the text into its words as the scanner reads them; 0 and the line of
// the fault when a string is not closed, a bracket does not match or a byte
// that no statement holds appears.
int ScanWindowText(const std::string& text, std::vector<TextWord>* words) {
    std::vector<int> open;  // lines of the brackets not yet closed
    int line = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        ++line;
        const std::size_t begin = at;
        at = end + 1;
        // Lines that begin so are skipped by the reader (comments, directives).
        if (begin < end && (text[begin] == '!' || text[begin] == '\'')) continue;
        for (std::size_t i = begin; i < end;) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '"') {
                std::size_t j = i + 1;
                bool closed = false;
                while (j < end) {
                    if (text[j] == '"') {
                        if (j + 1 < end && text[j + 1] == '"') {
                            j += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    ++j;
                }
                if (!closed) return line;
                i = j + 1;
            } else if (c == '\'') {
                break;  // a comment to the end of the line
            } else if (c == '(') {
                open.push_back(line);
                ++i;
            } else if (c == ')') {
                if (open.empty()) return line;
                open.pop_back();
                ++i;
            } else if (WordStart(c)) {
                std::size_t j = i;
                while (j < end && WordByte(static_cast<unsigned char>(text[j]))) ++j;
                TextWord w;
                w.text = text.substr(i, j - i);
                w.lower = Lower(w.text);
                words->push_back(std::move(w));
                i = j;
            } else if ((c < ' ' && c != '\t' && c != '\r') || c == 127 || c == '`' || c == '|') {
                return line;
            } else {
                ++i;
            }
        }
    }
    if (!open.empty()) return open.back();
    return 0;
}

// The pasted text's run: its depth once it started, and whether the next run
// to start is it.
int gWindowTextDepth = -1;
bool gWindowTextPending = false;

}  // namespace

Flag16 WindowTextCheck(const std::string& text) {
    std::vector<TextWord> words;
    if (int bad = ScanWindowText(text, &words)) {
        ReportError(kSevError, kMsgPasteUnreadable, std::to_string(bad).c_str());
        return 0;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i].lower;
        const std::string next = i + 1 < words.size() ? words[i + 1].lower : std::string();
        bool refused = InList(kWindowTextNever, w) || ReachesOutside(w);
        if (const WindowTextPair* pair = PairOf(w))
            refused = !InSeconds(pair->seconds, next) && !(w == "set" && next == kSetInsideAddColumn);
        if (w == "export") refused = !InList(kExportSettings, next);
        if (!refused) continue;
        std::string name = words[i].text;
        if ((PairOf(w) || w == "export") && i + 1 < words.size()) name += " " + words[i + 1].text;
        ReportError(kSevError, kMsgPasteHoldsRefused, name.c_str());
        return 0;
    }
    return 1;
}

WindowTextRun::WindowTextRun() {
    gWindowTextPending = true;
    gWindowTextDepth = -1;
}

WindowTextRun::~WindowTextRun() {
    gWindowTextPending = false;
    gWindowTextDepth = -1;
}

void WindowTextRunStarts(int depth) {
    if (!gWindowTextPending) return;
    gWindowTextPending = false;
    gWindowTextDepth = depth;
}

void WindowTextRunEnds(int depth) {
    if (gWindowTextDepth == depth) gWindowTextDepth = -1;
}

bool WindowTextRestricted() {
    // Runs nested in the pasted text's (a table's definition file, what a
    // statement runs for itself) are the program's own statements; the
    // tables and functions of a definition file that the text opens are
    // still held (WindowTextFunctionsRestricted, OpenTableRequest.localOnly).
    return gWindowTextDepth >= 0 && gWindowTextDepth == RunNestingDepth();
}

bool WindowTextFunctionsRestricted() {
    return WindowTextRestricted() || TableOpenLocalOnlyRunning();
}

Flag16 WindowTextAllowsStatement(KeywordId first, const char* name) {
    if (!first || first == kKwEndOfStatement) return 1;  // an assignment, or nothing
    const std::string word = KeywordText(first);
    if (InList(kWindowTextSimple, word)) return 1;
    std::string shown = name && name[0] ? name : word;
    if (const WindowTextPair* pair = PairOf(word)) {
        const std::string second = WordAt(gLexer.scan);
        if (InSeconds(pair->seconds, Lower(second))) return 1;
        if (!second.empty()) shown += " " + second;
    }
    ReportError(kSevError, kMsgPasteStatementRefused, shown.c_str());
    return 0;
}

Flag16 WindowTextAllowsFunction(const char* name) {
    if (!ReachesOutside(Lower(name ? name : ""))) return 1;
    ReportError(kSevError, kMsgPasteFunctionRefused, name);
    return 0;
}

WindowTextCarry::WindowTextCarry() : saved_(gWindowTextDepth) {
    if (WindowTextRestricted()) gWindowTextPending = true;
}

WindowTextCarry::~WindowTextCarry() {
    gWindowTextPending = false;
    gWindowTextDepth = saved_;
}
