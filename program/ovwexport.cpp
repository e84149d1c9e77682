// ovwexport: writes the XML workspace document ("OVX_WorkSpace_1_0") of the
// maps a workspace makes, through the GML library's exported document writer.
//   ovwexport WORKSPACE OUTPUT.xml
// The workspace runs in "orvanepro -server" beside this program, which says
// what it made: its tables (TableInfo) and each map window's own workspace
// text (WindowInfo 15), the text the program saves a map as. That text is
// read here into data source definitions, map definitions, feature and label
// layers, themes and theme legends. Exit status 0 when the document was saved.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/charset.h"
#include "gmlbridge/document/ovwdocument.h"
#include "gmlbridge/gmlbridge.h"

namespace {

namespace fs = std::filesystem;

// Asks the program about a workspace, reads the answers into MapSpec values and writes these
// through a library loaded at run time. Ask runs a statement file and returns the lines printed
// after kMark; Statements, Tokenize and Cursor cut a window's text into pieces for the Read
// functions, which fill one MapSpec for a map. Statements have to be read in their order, because
// a Shade statement inserts into the layer list and later statements count layers in the changed
// list. The Write functions walk the finished list, and Writer counts the pieces that failed.
const char kMark[] = "@@ovwexport@@";

// For errors that leave nothing sensible to write. A single piece of the document that fails goes
// through Writer::Check instead, so the rest is still written.
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "ovwexport: %s\n", why.c_str());
    std::exit(1);
}

// The folder of the running binary with its closing slash, so names can be appended directly:
// /opt/x/bin/ovwexport gives /opt/x/bin/. If the link cannot be read the current folder is used.
std::string SelfFolder() {
    char path[PATH_MAX];
    // readlink does not terminate what it writes; one byte is held back for the zero added below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    path[n] = '\0';
    std::string p(path);
    return p.substr(0, p.rfind('/') + 1);
}

// ---- Running the workspace ----

// A Kestrel string literal of a text in the statement file's character set.
std::string Literal(const std::string& text) {
    std::string out = "\"";
    // A quote inside the text is doubled, so a"b becomes "a""b". Tokenize undoes the same doubling
    // when it reads a string.
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Runs a statement file through "orvanepro -server" and gives the lines it
// printed after the mark (what the workspace itself prints comes before).
std::vector<std::string> Ask(const std::string& program, const std::string& folder,
                             const std::string& workspace, const std::string& questions) {
    // Each call overwrites the same file and runs the workspace afresh. Table and window numbers
    // learned in one run are used in the next, so they rely on the workspace opening the same
    // things again.
    const std::string file = folder + "/ask.kws";
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) Fail("cannot write " + file);
    // The workspace argument is already a quoted literal. The mark is printed after the workspace
    // has run and before the questions, and each question must end its own line.
    std::fprintf(f, "!Workspace\n!Version 780\n!Charset WindowsLatin1\nRun Application %s\nPrint %s\n%s",
                 workspace.c_str(), Literal(kMark).c_str(), questions.c_str());
    std::fclose(f);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) Fail("cannot make a pipe");
    const pid_t child = fork();
    if (child < 0) Fail("cannot start " + program);
    if (child == 0) {
        // Only standard output goes into the pipe; the child keeps this program's standard error,
        // so its messages reach the user directly.
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl(program.c_str(), program.c_str(), "-server", file.c_str(), static_cast<char*>(nullptr));
        // Reached only when the program could not be started. _Exit leaves the parent's copied
        // stdio buffers and exit handlers alone, and 127 makes the parent report the failure.
        std::_Exit(127);
    }
    // The parent must give up its writing end, or the read loop would wait for an end of input
    // that never comes.
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    // Everything is read before the wait: a child with more output than the pipe holds would
    // block, and waiting for it first would hang both.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("the workspace did not run (see the errors above)");
    std::vector<std::string> lines;
    // The line break belongs to the search, so the longer end mark that main prints after a
    // window's text cannot be taken for this one.
    const std::size_t at = out.find(std::string(kMark) + "\n");
    if (at == std::string::npos) Fail("the workspace did not run to its end");
    std::size_t p = at + std::strlen(kMark) + 1;
    // Empty lines are kept, because main finds the answers by position and an answer may be empty.
    // A closing line break adds no extra line: "a", "", "b" with a break after each gives three.
    while (p < out.size()) {
        std::size_t e = out.find('\n', p);
        if (e == std::string::npos) e = out.size();
        lines.push_back(out.substr(p, e - p));
        p = e + 1;
    }
    return lines;
}

// ---- Tokens of the workspace text ----

struct Token {
    enum Kind { kWord, kNumber, kString, kPunct } kind = kPunct;
    std::string text;
    double number = 0;
    // Compares without regard to case and only for words, so a quoted "Pen" is not mistaken for
    // the clause name Pen.
    bool Is(const char* word) const { return kind == kWord && strcasecmp(text.c_str(), word) == 0; }
    bool IsPunct(char c) const { return kind == kPunct && text.size() == 1 && text[0] == c; }
};

// Cuts text into words, numbers, strings and single punctuation characters. Line breaks count as
// blanks, so callers that need lines must split before calling. Each pass moves forward by at
// least one character, which ends the loop on any input.
std::vector<Token> Tokenize(const std::string& text) {
    std::vector<Token> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        Token t;
        if (c == '"') {
            t.kind = Token::kString;
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"') {
                    // Two quotes in a row stand for one quote in the string; a single one closes
                    // it. A string that is not closed runs to the end of the text.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        t.text += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += text[i];
            }
        } else if (std::isdigit(c) ||
                   ((c == '-' || c == '.') && i + 1 < text.size() &&
                    (std::isdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '.'))) {
            t.kind = Token::kNumber;
            char* end = nullptr;
            t.number = std::strtod(text.c_str() + i, &end);
            // strtod may take nothing, as for a minus and a point with no digit after them. One
            // character is then taken with the number 0, so the loop still moves on.
            const std::size_t used = static_cast<std::size_t>(end - (text.c_str() + i));
            t.text = text.substr(i, used ? used : 1);
            i += used ? used : 1;
        } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
            t.kind = Token::kWord;
            // Bytes from 0x80 up count as letters, which keeps accented names whole. A dollar sign
            // may follow but not begin a word, so Proper$ is one token.
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' ||
                                       text[i] == '$' || static_cast<unsigned char>(text[i]) >= 0x80))
                t.text += text[i++];
        } else {
            t.text = std::string(1, static_cast<char>(c));
            ++i;
        }
        out.push_back(t);
    }
    return out;
}

// A reading position over tokens it owns. Reading past the end is harmless: Peek and Next then
// give an empty token that matches no word or punctuation, so parsing loops have to test Done
// themselves. References from Peek and Next stay good while the cursor lives, as its token list
// does not change.
class Cursor {
  public:
    explicit Cursor(std::vector<Token> tokens) : t_(std::move(tokens)) {}
    bool Done() const { return i_ >= t_.size(); }
    const Token& Peek(std::size_t ahead = 0) const {
        static const Token kNone;
        return i_ + ahead < t_.size() ? t_[i_ + ahead] : kNone;
    }
    const Token& Next() {
        const Token& t = Peek();
        if (!Done()) ++i_;
        return t;
    }
    // Moves on only when the word matches. The readers depend on this when they try one setting
    // after another on the same token.
    bool Take(const char* word) {
        if (!Peek().Is(word)) return false;
        ++i_;
        return true;
    }
    bool TakePunct(char c) {
        if (!Peek().IsPunct(c)) return false;
        ++i_;
        return true;
    }
    // Takes one token whatever its kind. A string such as "12" still gives 12, while an ordinary
    // word gives 0 and is used up too.
    double Number() {
        const Token& t = Next();
        return t.kind == Token::kNumber ? t.number : std::strtod(t.text.c_str(), nullptr);
    }
    std::string Text() { return Next().text; }
    // On or Off after a word; false when the word is not there.
    bool OnOff(const char* word, bool* value) {
        // Only Off gives false. On, or neither of the two, gives true, and a following word that
        // is neither stays in place for the caller.
        if (!Take(word)) return false;
        *value = Take("On") || !Take("Off");
        return true;
    }

  private:
    std::vector<Token> t_;
    std::size_t i_ = 0;
};

// ---- Units ----

// The units as the program's workspace text names them, by UnitCode.
const char* const kUnitNames[] = {
    "mi",        "km",    "in",      "ft",        "yd",    "mm",      "cm",           "m",
    "survey ft", "nmi",   "twip",    "pt",        "pica",  "degree",  "sq mi",        "sq km",
    "sq in",     "sq ft", "sq yd",   "sq mm",     "sq cm", "sq m",    "sq survey ft", "sq nmi",
    "sq twip",   "sq pt", "sq pica", "sq degree", "acre",  "hectare", "li",           "ch",
    "rd",        "sq li", "sq ch",   "sq rd",     "perch", "rood",
};

// The position in the table is the code: "mi" is 0, "in" is 2, "m" is 7. Reordering the table
// would change the units written to the document. An unknown name gives -1.
std::int16_t UnitCode(const std::string& name) {
    for (std::size_t i = 0; i < sizeof kUnitNames / sizeof kUnitNames[0]; ++i)
        if (strcasecmp(kUnitNames[i], name.c_str()) == 0) return static_cast<std::int16_t>(i);
    return -1;
}

// Metres and inches of the linear units a text gives sizes in.
double UnitMetres(const std::string& name) {
    // Looked up by exact name, so case counts. Units that are not in the table, areas and degrees
    // among them, give 0, and callers have to allow for that before they divide or scale by the
    // result.
    static const std::map<std::string, double> kMetres = {{"mi", 1609.344},
                                                          {"km", 1000},
                                                          {"in", 0.0254},
                                                          {"ft", 0.3048},
                                                          {"yd", 0.9144},
                                                          {"mm", 0.001},
                                                          {"cm", 0.01},
                                                          {"m", 1},
                                                          {"survey ft", 0.3048006096},
                                                          {"nmi", 1852},
                                                          {"pt", 0.0254 / 72},
                                                          {"pica", 0.0254 / 6},
                                                          {"twip", 0.0254 / 1440},
                                                          {"li", 0.201168},
                                                          {"ch", 20.1168},
                                                          {"rd", 5.0292}};
    auto it = kMetres.find(name);
    return it == kMetres.end() ? 0 : it->second;
}

// ---- Styles ----

struct PenClause {
    // Tells a clause found in the text from the defaults below. The defaults still matter: chart
    // borders and label callouts are written from them when no pen was given.
    bool given = false;
    int width = 1, pattern = 2, colour = 0;
    // Widths from 10 up are points x 10 + 10; below, pixels.
    double Width() const { return width >= 10 ? (width - 10) / 10.0 : width; }
    // Says which unit Width() is in: a width of 2 means 2 pixels, a width of 25 means 1.5 points.
    bool Pixels() const { return width < 10; }
};
// The fill is transparent when the clause names no background colour; back then stays white.
struct BrushClause {
    bool given = false;
    int pattern = 2, fore = 0, back = 0xFFFFFF;
    bool transparent = false;
};
// The kind decides which fields count. A vector symbol has shape, colour and size; a font symbol
// adds a face in name, a style and a rotation in degrees; a bitmap symbol has its file in name and
// no shape.
struct SymbolClause {
    bool given = false;
    enum { kVector, kFont, kBitmap } kind = kVector;
    int shape = 34, colour = 0, style = 0;
    double size = 12, rotation = 0;
    std::string name;
};
// back has a meaning only with hasBack set. A font without a face does not count as given.
struct FontClause {
    bool given = false;
    std::string face;
    int style = 0, fore = 0, back = 0xFFFFFF;
    double size = 0;
    bool hasBack = false;
};
// Pen and line are kept apart because they end in different places: pen is the border of areas,
// line the style of line objects.
struct StyleSet {
    PenClause pen, line;
    BrushClause brush;
    SymbolClause symbol;
    FontClause font;
    bool Any() const { return pen.given || line.given || brush.given || symbol.given || font.given; }
};

// The tokens between parentheses without their commas. Callers address arguments by position, so
// each argument has to be a single token. Without an opening parenthesis the list is empty and
// nothing is taken.
std::vector<Token> Arguments(Cursor& c) {
    std::vector<Token> args;
    if (!c.TakePunct('(')) return args;
    while (!c.Done() && !c.Peek().IsPunct(')')) {
        const Token& t = c.Next();
        if (!t.IsPunct(',')) args.push_back(t);
    }
    c.TakePunct(')');
    return args;
}

// A missing argument gives the fallback, but one that is present and not numeric gives 0.
int ArgInt(const std::vector<Token>& a, std::size_t i, int otherwise = 0) {
    return i < a.size() ? static_cast<int>(std::lround(std::strtod(a[i].text.c_str(), nullptr))) : otherwise;
}
double ArgDouble(const std::vector<Token>& a, std::size_t i, double otherwise = 0) {
    return i < a.size() ? std::strtod(a[i].text.c_str(), nullptr) : otherwise;
}

// One Pen, Line, Brush, Symbol or Font clause at the cursor into the set.
bool ParseStyle(Cursor& c, StyleSet* s) {
    // Nothing is taken from the cursor when the next word is none of the five clause names;
    // ParseStyles relies on that to find where the clauses end.
    const Token& w = c.Peek();
    if (w.Is("Pen") || w.Is("Line")) {
        const bool line = w.Is("Line");
        c.Next();
        auto a = Arguments(c);
        PenClause& p = line ? s->line : s->pen;
        p.given = true;
        p.width = ArgInt(a, 0, 1);
        p.pattern = ArgInt(a, 1, 2);
        // The colour is the third argument of three but the fourth of four or more: (1, 2, 255)
        // and (1, 2, 0, 255) both give 255.
        p.colour = ArgInt(a, a.size() >= 4 ? 3 : 2);
        return true;
    }
    if (w.Is("Brush")) {
        c.Next();
        auto a = Arguments(c);
        s->brush.given = true;
        s->brush.pattern = ArgInt(a, 0, 2);
        s->brush.fore = ArgInt(a, 1);
        s->brush.transparent = a.size() < 3;
        s->brush.back = a.size() < 3 ? 0xFFFFFF : ArgInt(a, 2);
        return true;
    }
    if (w.Is("Symbol")) {
        c.Next();
        auto a = Arguments(c);
        SymbolClause& y = s->symbol;
        y.given = true;
        // A quoted first argument is a bitmap's file name. Otherwise the count decides: (34, 255,
        // 12) is a vector symbol, while five or more arguments, as in (65, 0, 14, "Face", 1, 45),
        // make a font symbol, here turned by 45 degrees.
        if (!a.empty() && a[0].kind == Token::kString) {
            y.kind = SymbolClause::kBitmap;
            y.name = a[0].text;
            y.colour = ArgInt(a, 1);
            y.size = ArgDouble(a, 2, 12);
            y.style = ArgInt(a, 3);
        } else {
            y.kind = a.size() >= 5 ? SymbolClause::kFont : SymbolClause::kVector;
            y.shape = ArgInt(a, 0, 34);
            y.colour = ArgInt(a, 1);
            y.size = ArgDouble(a, 2, 12);
            if (a.size() >= 5) {
                y.name = a[3].text;
                y.style = ArgInt(a, 4);
                y.rotation = ArgDouble(a, 5);
            }
        }
        return true;
    }
    if (w.Is("Font")) {
        c.Next();
        auto a = Arguments(c);
        FontClause& f = s->font;
        // Size and colours are read even when the face is missing, but the clause then stays not
        // given and the style override leaves it out.
        f.given = !a.empty() && !a[0].text.empty();
        f.face = a.empty() ? "" : a[0].text;
        f.style = ArgInt(a, 1);
        f.size = ArgDouble(a, 2);
        f.fore = ArgInt(a, 3);
        f.hasBack = a.size() >= 5;
        f.back = f.hasBack ? ArgInt(a, 4) : 0xFFFFFF;
        return true;
    }
    return false;
}

// Takes clauses in any order and number up to the first token that starts none of them. A clause
// kind that is met twice keeps the later arguments.
void ParseStyles(Cursor& c, StyleSet* s) {
    while (ParseStyle(c, s)) {
    }
}

// ---- What the workspace text says of a map ----

enum ThemeKind { kRanges, kValues, kDensity, kGraduated, kPie, kBar };

// What a legend statement says of one theme. Rows stand in the order of the text, with row 0 for
// all other values, so row 1 belongs to the first bin, wedge or bar.
struct LegendSpec {
    bool given = false, display = true, count = false, ascending = true;
    std::string title, subtitle;
    FontClause titleFont, subtitleFont, rowFont;
    struct Row {
        std::string text;
        bool user = false, display = true;
    };
    std::vector<Row> rows;
};

// One range or one value of a theme. The bounds stay text as written, and quoted remembers whether
// the value was a string; the writer chooses the value type from it. A value theme leaves high
// empty.
struct Bin {
    std::string low, high;
    bool allOthers = false, quoted = false;
    StyleSet styles;
};

// One structure for the six theme kinds. ReadShade fills the fields of the kind it finds and
// leaves the others at their defaults, so look at kind before using them.
struct ThemeSpec {
    ThemeKind kind = kRanges;
    std::vector<std::string> exprs;
    int base = -1;  // the base layer's entry
    // Ranges and values.
    int apply = 15, use = 0;
    StyleSet baseStyles;
    std::vector<Bin> bins;
    int method = 0, rampMode = 0, inflectionIndex = 0;
    double round = 0;
    bool inflect = false;
    StyleSet inflection;
    std::string quantile;
    // Density.
    double dotValue = 1, dotSize = 1;
    bool square = false;
    int dotColour = 0;
    // Graduated symbols and charts.
    double sizeValue = 0, maxSize = 0, barWidth = 0;
    std::string sizeUnit = "in";
    int sizeFunction = -1;  // 0, 16, 32, -1 fixed size
    SymbolClause positive, negative;
    bool half = false, counter = false, stacked = false, frame = false;
    double angle = 0;
    PenClause border;
    BrushClause frameBrush;
    // 0 means not given, 1 left or above, 2 right or below, 3 centre. HorizontalCode and
    // VerticalCode treat 0 and 3 alike.
    int hpos = 0, vpos = 0;
    // In the order of exprs, for bars as well as pies. There may be fewer brushes than
    // expressions, so check the size before indexing.
    std::vector<BrushClause> wedgeBrushes;
    LegendSpec legend;
};

// The defaults describe a label clause that sets nothing: centred, no callout, not automatic,
// shown at every zoom and with no practical limit on their number. position is an index into the
// table in ReadLabel.
struct LabelSpec {
    bool given = false, parallel = false, autoOn = false, overlap = false, duplicates = true, partial = false;
    int line = 0, position = 0, offset = 0;
    long max = 2147483647;
    FontClause font;
    PenClause pen;
    std::string with;
    int visibility = 1;  // 0 off, 1 on, 2 zoom
    double zoomLow = 0, zoomHigh = 0;
    std::string zoomUnit;
};

// A raster layer's own display settings, as the program's defaults until given.
struct RasterLook {
    bool given = false;
    int contrast = 50, brightness = 50;  // percent
    int alpha = 255;                     // 0 clear to 255 opaque
    bool transparent = false, grey = false;
    int colour = 0;  // the transparent colour
};

// Either a plain layer or a theme standing in the list as an entry of its own, under the alias of
// the layer it shades. The unique_ptr makes it movable but not copyable.
struct LayerSpec {
    std::string alias;
    std::unique_ptr<ThemeSpec> theme;  // null for a plain layer
    int display = 1;                   // 0 off, 1 graphic, 2 global, 3 value
    StyleSet global;
    RasterLook look;
    bool grid = false;  // the layer of a grid table
    bool zoomed = false, zoomOn = false;
    double zoomLow = 0, zoomHigh = 0;
    std::string zoomUnit = "mi";
    LabelSpec label;
};

// One map window. Sizes are converted to inches on reading, while the zoom keeps its unit. The
// flags viewGiven and preserveGiven keep settings that the text never mentioned out of the
// document.
struct MapSpec {
    int window = 0;  // its number among the windows
    std::string title;
    double width = 0, height = 0;  // inches
    bool preserveZoom = true, preserveGiven = false;
    std::string coordSys;
    double centre[2] = {0, 0}, zoom = 0;
    std::string zoomUnit, distanceUnit = "mi";
    bool viewGiven = false;
    std::vector<LayerSpec> layers;  // the program's list, top first
};

// The statements of a workspace text: a line that does not start with a
// blank and the indented lines after it.
std::vector<std::string> Statements(const std::vector<std::string>& lines) {
    // Continuation lines are joined with a line break, not a blank, because ReadSetMap splits them
    // again and reads the indents. Empty lines and indented lines before the first statement are
    // dropped.
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (l.empty()) continue;
        if (l[0] != ' ' && l[0] != '\t')
            out.push_back(l);
        else if (!out.empty())
            out.back() += "\n" + l;
    }
    return out;
}

bool StartsWithWords(const std::string& text, const char* a, const char* b = nullptr) {
    // The first 64 bytes are enough for two opening words and spare cutting up a long statement
    // just to learn its kind.
    Cursor c(Tokenize(text.substr(0, 64)));
    return c.Take(a) && (!b || c.Take(b));
}

// Draw order of a theme layer among the themes of its base (the program's:
// ranges and values below dot density below charts and graduated symbols).
int DrawOrder(const LayerSpec& l) {
    // A plain layer ranks above every theme, so the upward search in ReadShade stops at the next
    // plain layer and a theme stays with its own base.
    if (!l.theme) return INT_MAX;
    switch (l.theme->kind) {
        case kRanges:
            return 10;
        case kDensity:
            return 20;
        case kPie:
        case kBar:
        case kGraduated:
            return 30;
        default:
            return 15;
    }
}

// Fills the layer list from the names, in the order of the text, and the window size from what
// follows. It has to run before the other readers, which address layers by their place in this
// list.
void ReadMapFrom(const std::string& text, MapSpec* map) {
    Cursor c(Tokenize(text));
    c.Take("Map");
    c.Take("From");
    while (!c.Done() && !c.Peek().Is("Width") && !c.Peek().Is("Position") && !c.Peek().Is("Height")) {
        const Token& t = c.Next();
        if (t.IsPunct(',')) continue;
        LayerSpec l;
        l.alias = t.text;
        map->layers.push_back(std::move(l));
    }
    while (!c.Done()) {
        if (c.Peek().Is("Width") || c.Peek().Is("Height")) {
            const bool width = c.Next().Is("Width");
            double v = c.Number();
            std::string unit = "in";
            if (c.Take("Units")) unit = c.Text();
            // Without a unit the size is in inches, and an unknown unit is taken as inches as
            // well. A width of 10 cm becomes 10 x 0.01 / 0.0254, about 3.94.
            const double inches = UnitMetres(unit) / 0.0254;
            (width ? map->width : map->height) = v * (inches > 0 ? inches : 1);
        } else {
            c.Next();
        }
    }
}

// Reads the label clause at line *i together with its continuation lines and leaves *i on the last
// line used, so the caller's loop goes on with the next one.
void ReadLabel(const std::vector<std::string>& lines, std::size_t* i, LabelSpec* label) {
    std::string text;
    // The label lines: "Label ..." and the more indented lines after it.
    const std::size_t indent = (*i < lines.size()) ? lines[*i].find_first_not_of(' ') : 0;
    text = lines[*i];
    while (*i + 1 < lines.size() && lines[*i + 1].find_first_not_of(' ') > indent) text += " " + lines[++*i];
    Cursor c(Tokenize(text));
    c.Take("Label");
    label->given = true;
    // The index is the position code: 0 centre, then left to right and top to bottom around the
    // point. WriteLabelSource has its direction tables in the same order, so the three must change
    // together.
    static const char* const kPositions[9][2] = {{"Center", nullptr}, {"Above", "Left"},  {"Above", nullptr},
                                                 {"Above", "Right"},  {"Left", nullptr},  {"Right", nullptr},
                                                 {"Below", "Left"},   {"Below", nullptr}, {"Below", "Right"}};
    while (!c.Done()) {
        if (c.Take("Line")) {
            label->line = c.Take("Arrow") ? 2 : c.Take("Simple") ? 1 : (c.Take("None"), 0);
        } else if (c.Take("Position")) {
            std::string first = c.Peek().text, second;
            c.Next();
            // Above and Below may be followed by a side. "Above" alone is code 2, "Above Left"
            // code 1; an entry without a second word matches only when none was read.
            if ((strcasecmp(first.c_str(), "Above") == 0 || strcasecmp(first.c_str(), "Below") == 0) &&
                (c.Peek().Is("Left") || c.Peek().Is("Right")))
                second = c.Text();
            for (int p = 0; p < 9; ++p)
                if (strcasecmp(kPositions[p][0], first.c_str()) == 0 &&
                    (kPositions[p][1] ? strcasecmp(kPositions[p][1], second.c_str()) == 0 : second.empty()))
                    label->position = p;
        } else if (c.Peek().Is("Font")) {
            StyleSet s;
            ParseStyle(c, &s);
            label->font = s.font;
        } else if (c.Peek().Is("Pen")) {
            StyleSet s;
            ParseStyle(c, &s);
            label->pen = s.pen;
        } else if (c.Take("With")) {
            // The expression runs to the next setting word.
            while (!c.Done() && !c.Peek().Is("Parallel") && !c.Peek().Is("Auto") && !c.Peek().Is("Overlap") &&
                   !c.Peek().Is("Duplicates") && !c.Peek().Is("Visibility") && !c.Peek().Is("Offset")) {
                // The expression is put together again from tokens. Blanks go before words,
                // numbers and strings except at the start or after an opening parenthesis, and
                // strings get their quotes back, so Proper$(Name) comes out unchanged.
                const Token& t = c.Next();
                if (!label->with.empty() && t.kind != Token::kPunct && !label->with.empty() &&
                    label->with.back() != '(')
                    label->with += " ";
                label->with += t.kind == Token::kString ? Literal(t.text) : t.text;
            }
        } else if (c.OnOff("Parallel", &label->parallel) || c.OnOff("Auto", &label->autoOn) ||
                   c.OnOff("Overlap", &label->overlap) || c.OnOff("Duplicates", &label->duplicates) ||
                   c.OnOff("PartialSegments", &label->partial)) {
        } else if (c.Take("Offset")) {
            label->offset = static_cast<int>(c.Number());
        } else if (c.Take("Max")) {
            label->max = static_cast<long>(c.Number());
        } else if (c.Take("Visibility")) {
            // Zoom brings a range in parentheses and perhaps a unit. Off gives 0; On, or no word
            // at all, gives 1.
            if (c.Take("Zoom")) {
                label->visibility = 2;
                c.TakePunct('(');
                label->zoomLow = c.Number();
                c.TakePunct(',');
                label->zoomHigh = c.Number();
                c.TakePunct(')');
                if (c.Take("Units")) label->zoomUnit = c.Text();
            } else {
                label->visibility = c.Take("Off") ? 0 : (c.Take("On"), 1);
            }
        } else {
            // An unknown word is stepped over, which keeps the loop moving and lets the settings
            // after it be read.
            c.Next();
        }
    }
}

// One item of a raster layer's display settings, a line each in the window text.
bool ReadRasterLook(Cursor& c, RasterLook* look) {
    // Reads one setting per call and answers false without taking a token when the line is
    // something else. Only a setting that was found marks the look as given, and that is what
    // makes the writer produce a raster style.
    if (c.Take("Contrast")) {
        look->contrast = static_cast<int>(c.Number());
    } else if (c.Take("Brightness")) {
        look->brightness = static_cast<int>(c.Number());
    } else if (c.Take("Alpha")) {
        look->alpha = static_cast<int>(c.Number());
    } else if (c.Take("Color")) {
        look->colour = static_cast<int>(c.Number());
    } else if (!c.OnOff("Transparency", &look->transparent) && !c.OnOff("Grayscale", &look->grey)) {
        return false;
    }
    look->given = true;
    return true;
}

// Applies a Set Map statement line by line. byNumber holds the layers, themes included, in list
// order at this moment; number 1 is its first entry.
void ReadSetMap(const std::string& text, MapSpec* map, const std::vector<LayerSpec*>& byNumber) {
    std::vector<std::string> lines;
    for (std::size_t p = 0; p <= text.size();) {
        std::size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(p, e - p));
        p = e + 1;
    }
    // The layer that the current lines describe, null up to the first Layer line. This is how a
    // Zoom line is understood: before it sets the map's zoom, after it the zoom range of a layer.
    LayerSpec* layer = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Cursor c(Tokenize(lines[i]));
        // The first line may carry a setting right after Set Map; the later lines start with the
        // setting itself.
        if (c.Take("Set")) c.Take("Map");
        if (c.Done()) continue;
        if (c.Peek().Is("CoordSys")) {
            // The clause is kept as the text has it, without the indent and the Set Map before it,
            // since the library takes the coordinate system as text.
            std::string clause = lines[i].substr(lines[i].find_first_not_of(' '));
            if (clause.rfind("Set Map", 0) == 0) clause = clause.substr(clause.find("CoordSys"));
            map->coordSys = clause;
        } else if (c.Take("Center")) {
            c.TakePunct('(');
            map->centre[0] = c.Number();
            c.TakePunct(',');
            map->centre[1] = c.Number();
            // Only a centre makes the view complete: without one WriteMap writes neither zoom nor
            // centre.
            map->viewGiven = true;
        } else if (!layer && c.Take("Zoom")) {
            map->zoom = c.Number();
            if (c.Take("Units")) map->zoomUnit = c.Text();
        } else if (c.Take("Preserve")) {
            map->preserveGiven = true;
            // Preserve followed by anything but Zoom means that the zoom is not kept when the
            // window changes size.
            map->preserveZoom = c.Take("Zoom");
        } else if (c.Take("Distance")) {
            if (c.Take("Units")) map->distanceUnit = c.Text();
        } else if (c.Take("Layer")) {
            // Numbers start at 1 and count theme entries too. A number outside the list gives no
            // layer.
            const int n = static_cast<int>(c.Number());
            layer = n >= 1 && n <= static_cast<int>(byNumber.size())
                        ? byNumber[static_cast<std::size_t>(n - 1)]
                        : nullptr;
        } else if (layer && c.Take("Display")) {
            // Off is 0, Global 2 and Value 3; any other word, or none, is 1.
            layer->display = c.Take("Off") ? 0 : c.Take("Global") ? 2 : c.Take("Value") ? 3 : 1;
        } else if (layer && c.Take("Global")) {
            ParseStyles(c, &layer->global);
        } else if (layer && c.Peek().Is("Zoom")) {
            c.Next();
            // zoomed says that a range was written, zoomOn that it is in force. A range ending in
            // Off is therefore kept and passed on as switched off.
            layer->zoomed = true;
            c.TakePunct('(');
            layer->zoomLow = c.Number();
            c.TakePunct(',');
            layer->zoomHigh = c.Number();
            c.TakePunct(')');
            if (c.Take("Units")) layer->zoomUnit = c.Text();
            layer->zoomOn = !c.Take("Off");
        } else if (layer && c.Peek().Is("Label")) {
            // May read several lines and moves i past them.
            ReadLabel(lines, &i, &layer->label);
        } else if (layer && ReadRasterLook(c, &layer->look)) {
        }
    }
}

// The expressions of a Shade statement: the text between "with" and the
// theme's kind word, split at its top-level commas.
bool IsKindWord(const Token& t) {
    // Besides the six kinds this knows ignore, half and stacked, which stand before the kind word
    // and therefore end the expressions as well.
    for (const char* w :
         {"ranges", "values", "density", "graduated", "pie", "bar", "half", "stacked", "ignore"})
        if (t.Is(w)) return true;
    return false;
}

std::string ValueText(const Token& t) {
    return t.kind == Token::kString ? t.text : t.text;
}

// Reads bins up to the settings mark # or the end. A range is "low : high" and a value a single
// token, each followed by its styles.
void ReadBins(Cursor& c, ThemeSpec* t, bool ranges) {
    while (!c.Done() && !c.Peek().IsPunct('#')) {
        Bin b;
        if (c.Take("default")) {
            b.allOthers = true;
        } else {
            const Token& low = c.Next();
            b.low = ValueText(low);
            b.quoted = low.kind == Token::kString;
            if (ranges) {
                c.TakePunct(':');
                b.high = ValueText(c.Next());
            }
        }
        ParseStyles(c, &b.styles);
        c.TakePunct(',');
        t->bins.push_back(b);
        // The default entry closes the list, so an all-others bin is the last one. BinRowOverrides
        // looks for it there.
        if (b.allOthers) break;
    }
}

void ReadSettings(Cursor& c, ThemeSpec* t) {
    // Settings stand between two # marks. Without the first mark nothing is taken and the theme
    // keeps its defaults.
    if (!c.TakePunct('#')) return;
    while (!c.Done() && !c.Peek().IsPunct('#')) {
        if (c.Take("use")) {
            t->method = static_cast<int>(c.Number());
        } else if (c.Take("quantile")) {
            while (!c.Done() && !c.Peek().Is("round")) t->quantile += c.Text();
        } else if (c.Take("round")) {
            t->round = c.Number();
        } else if (c.OnOff("inflect", &t->inflect)) {
            // The styles after the switch belong to the inflection. StyleColour later takes one
            // colour out of them.
            ParseStyles(c, &t->inflection);
        } else if (c.Take("at")) {
            t->inflectionIndex = static_cast<int>(c.Number());
        } else if (c.Take("by")) {
            t->rampMode = static_cast<int>(c.Number());
        } else {
            c.Next();
        }
    }
    c.TakePunct('#');
}

// 1 for colour, 2 for size, 15 for all parts. With none of these words the answer is 15 too and
// nothing is taken.
int ApplyCode(Cursor& c) {
    return c.Take("color") ? 1 : c.Take("size") ? 2 : (c.Take("all"), 15);
}

// No vary clause gives -1, which the chart writers take as a fixed size. CONST gives 16, LOG 32
// and any other name 0.
int SizeFunction(Cursor& c) {
    if (!c.Take("vary")) return -1;
    c.Take("size");
    c.Take("by");
    const std::string f = c.Text();
    return strcasecmp(f.c_str(), "CONST") == 0 ? 16 : strcasecmp(f.c_str(), "LOG") == 0 ? 32 : 0;
}

// One Shade statement: the theme, and the layer list as it is after it runs.
void ReadShade(const std::string& text, MapSpec* map) {
    const std::vector<Token> tokens = Tokenize(text);
    Cursor c(tokens);
    c.Take("shade");
    const int number = static_cast<int>(c.Number());
    // Statements without expressions leave the layer list as it was.
    if (!c.Take("with")) return;
    auto theme = std::make_unique<ThemeSpec>();
    // The expressions, as the text writes them.
    {
        std::string expr;
        int depth = 0;
        // A kind word inside parentheses belongs to the expression, so only one at depth 0 ends
        // the list. Commas follow the same rule: Sum(a, b), c gives the two expressions Sum(a, b)
        // and c.
        while (!c.Done() && !(depth == 0 && IsKindWord(c.Peek()))) {
            const Token& t = c.Next();
            if (t.IsPunct('(')) ++depth;
            if (t.IsPunct(')')) --depth;
            if (depth == 0 && t.IsPunct(',')) {
                theme->exprs.push_back(expr);
                expr.clear();
                continue;
            }
            // No blank goes after an opening parenthesis or a point, so T.Col, which is three
            // tokens, is joined again as T.Col.
            if (!expr.empty() && t.kind != Token::kPunct && expr.back() != '(' && expr.back() != '.')
                expr += " ";
            expr += t.kind == Token::kString ? Literal(t.text) : t.text;
        }
        if (!expr.empty()) theme->exprs.push_back(expr);
    }
    // The value to be ignored follows the word and is stepped over with it.
    if (c.Take("ignore")) c.Next();
    // These two words stand before the kind word, so they have to be taken before the kind is
    // tested.
    theme->half = c.Take("half");
    theme->stacked = c.Take("stacked");
    if (c.Take("ranges")) {
        theme->kind = kRanges;
        if (c.Take("apply")) theme->apply = ApplyCode(c);
        if (c.Take("use")) theme->use = ApplyCode(c);
        ParseStyles(c, &theme->baseStyles);
        ReadBins(c, theme.get(), true);
        ReadSettings(c, theme.get());
    } else if (c.Take("values")) {
        theme->kind = kValues;
        if (c.Take("apply")) theme->apply = ApplyCode(c);
        ReadBins(c, theme.get(), false);
    } else if (c.Take("density")) {
        theme->kind = kDensity;
        theme->dotValue = c.Number();
        theme->square = c.Take("square");
        c.Take("circle");
        if (c.Take("width")) theme->dotSize = c.Number();
        if (c.Take("color")) theme->dotColour = static_cast<int>(c.Number());
    } else if (c.Take("graduated")) {
        theme->kind = kGraduated;
        // Two "value : size" pairs follow. Only the value of the second is kept; the size comes
        // from the Symbol clause after them.
        c.Number();
        c.TakePunct(':');
        c.Number();
        theme->sizeValue = c.Number();
        c.TakePunct(':');
        c.Number();
        StyleSet s;
        ParseStyle(c, &s);
        theme->positive = s.symbol;
        // A second symbol is for negative values. Without it negative stays not given and
        // PutSymbol writes nothing for it.
        if (c.Take("inflect")) {
            StyleSet n;
            ParseStyle(c, &n);
            theme->negative = n.symbol;
        }
        theme->sizeFunction = SizeFunction(c);
    } else if (c.Peek().Is("pie") || c.Peek().Is("bar")) {
        theme->kind = c.Next().Is("pie") ? kPie : kBar;
        // Chart settings are accepted in any order up to the # mark, and unknown words are stepped
        // over.
        while (!c.Done() && !c.Peek().IsPunct('#')) {
            if (c.Take("Angle")) {
                theme->angle = c.Number();
            } else if (c.Take("counter")) {
                theme->counter = true;
            } else if (c.Take("Max")) {
                c.Take("Size");
                theme->maxSize = c.Number();
                if (c.Take("Units")) theme->sizeUnit = c.Text();
            } else if (c.Take("At")) {
                c.Take("Value");
                theme->sizeValue = c.Number();
            } else if (c.Peek().Is("vary")) {
                theme->sizeFunction = SizeFunction(c);
            } else if (c.Take("border")) {
                StyleSet s;
                ParseStyle(c, &s);
                theme->border = s.pen;
            } else if (c.Take("frame")) {
                StyleSet s;
                ParseStyle(c, &s);
                theme->frame = true;
                theme->frameBrush = s.brush;
            } else if (c.Take("Width")) {
                theme->barWidth = c.Number();
                if (c.Take("Units")) c.Next();
            } else if (c.Take("position")) {
                // Two words, one for each axis. Center names no axis, so its place decides:
                // "center above" gives hpos 3 and vpos 1, "left center" gives hpos 1 and vpos 3.
                for (int k = 0; k < 2; ++k) {
                    if (c.Take("left"))
                        theme->hpos = 1;
                    else if (c.Take("right"))
                        theme->hpos = 2;
                    else if (c.Take("above"))
                        theme->vpos = 1;
                    else if (c.Take("below"))
                        theme->vpos = 2;
                    else if (c.Take("center"))
                        (k == 0 ? theme->hpos : theme->vpos) = 3;
                }
            } else if (c.Take("style")) {
                // One brush for each wedge or bar, in the order of the expressions.
                while (c.Peek().Is("Brush")) {
                    StyleSet s;
                    ParseStyle(c, &s);
                    theme->wedgeBrushes.push_back(s.brush);
                    c.TakePunct(',');
                }
            } else {
                c.Next();
            }
        }
    } else {
        return;
    }
    // Where the program puts the theme: the layer it names, or the first
    // layer after it that is no theme, is the base; the theme goes above
    // it, below the nearest layer above of a later draw order.
    int index = number - 1;
    // Steps down past theme entries to the first plain layer, so a number that names a theme puts
    // the new one on the same base.
    while (index >= 0 && index < static_cast<int>(map->layers.size()) &&
           map->layers[static_cast<std::size_t>(index)].theme)
        ++index;
    if (index < 0 || index >= static_cast<int>(map->layers.size())) return;
    // The entry takes over the alias of its base, which the chart and symbol writers later use as
    // the data source reference.
    LayerSpec entry;
    entry.alias = map->layers[static_cast<std::size_t>(index)].alias;
    entry.display = 3;
    entry.theme = std::move(theme);
    const int order = DrawOrder(entry);
    // Looks upward from the base for the first entry with a higher draw order and goes right below
    // it, or to the top if there is none. With a pie theme over Roads, a range theme on Roads (10
    // against 30) gets position 1, between the two.
    int position = 0;
    for (int j = index - 1; j >= 0; --j)
        if (DrawOrder(map->layers[static_cast<std::size_t>(j)]) > order) {
            position = j + 1;
            break;
        }
    // Every entry from this position on moves down by one number, and pointers into the list are
    // no longer good. main collects its layer pointers anew for each Set Map statement for this
    // reason.
    map->layers.insert(map->layers.begin() + position, std::move(entry));
}

void ReadLegend(const std::string& text, MapSpec* map) {
    Cursor c(Tokenize(text));
    c.Take("set");
    c.Take("legend");
    if (!c.Take("layer")) return;
    // Counts in the list as the statements so far have left it. A number out of range or one of a
    // plain layer is ignored, as only themes have legends.
    const int n = static_cast<int>(c.Number());
    if (n < 1 || n > static_cast<int>(map->layers.size())) return;
    ThemeSpec* t = map->layers[static_cast<std::size_t>(n - 1)].theme.get();
    if (!t) return;
    LegendSpec& l = t->legend;
    l.given = true;
    // Takes the values of switches that are read past but have no place in the document.
    bool unused = false;
    while (!c.Done()) {
        if (c.OnOff("display", &l.display) || c.OnOff("shades", &unused) || c.OnOff("symbols", &unused) ||
            c.OnOff("lines", &unused) || c.OnOff("count", &l.count) || c.OnOff("ascending", &l.ascending)) {
        } else if (c.Peek().Is("title") || c.Peek().Is("subtitle")) {
            const bool title = c.Next().Is("title");
            std::string& into = title ? l.title : l.subtitle;
            // After auto the text stays empty and WriteLegend puts the theme's name in the title.
            // A font may follow in both cases.
            if (!c.Take("auto")) into = c.Text();
            StyleSet s;
            ParseStyle(c, &s);
            (title ? l.titleFont : l.subtitleFont) = s.font;
        } else if (c.Take("ranges")) {
            StyleSet s;
            ParseStyle(c, &s);
            l.rowFont = s.font;
            // Each row is auto or a text of the user's, perhaps with display on or off; the first
            // row without a comma after it is the last.
            while (!c.Done()) {
                LegendSpec::Row row;
                if (!c.Take("auto")) {
                    row.user = true;
                    row.text = c.Text();
                }
                c.OnOff("display", &row.display);
                l.rows.push_back(row);
                if (!c.TakePunct(',')) break;
            }
        } else {
            c.Next();
        }
    }
}

// ---- Writing the document ----

bool IsColumnName(const std::string& expr) {
    // Tells a bare column from an expression, which the library wants to know. Pop_1990 is a name;
    // Pop/Area and T.Pop are not, because of the slash and the point.
    if (expr.empty() || !(std::isalpha(static_cast<unsigned char>(expr[0])) || expr[0] == '_')) return false;
    return std::all_of(expr.begin(), expr.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' ||
               static_cast<unsigned char>(ch) >= 0x80;
    });
}

// Left and right change places: the reader's 1 becomes 2 and its 2 becomes 1. Centre and not given
// both become 3.
int HorizontalCode(int hpos) {
    return hpos == 1 ? 2 : hpos == 2 ? 1 : 3;
}
// The same exchange for above and below.
int VerticalCode(int vpos) {
    return vpos == 1 ? 2 : vpos == 2 ? 1 : 3;
}

// The fallback covers missing and unknown names, 0 for miles or 2 for inches in the calls below.
// Area units have codes too and are not sorted out here; main catches the library's error for a
// unit that is no length.
std::int16_t LengthUnitOf(const std::string& name, std::int16_t otherwise) {
    const std::int16_t code = UnitCode(name);
    return code >= 0 ? code : otherwise;
}

// The font clause's arguments of the style writer: style bits 1 bold,
// 2 italic, 4 underline, 8 strike-out, 32 shadow, 256 halo, 512 capitals,
// 1024 expanded; a background without a halo is a box.
struct FontArgs {
    // Points into the FontClause it is made from, so the clause has to outlive this object.
    const char* face;
    double size;
    int fore, back;
    bool italic, bold, box, halo, caps, underline, strikeout, shadow, expanded;
    // Style is a sum of bits: 257 is 1 + 256, bold with a halo. A background then counts as the
    // halo's and box stays false.
    explicit FontArgs(const FontClause& f)
        : face(f.face.c_str()),
          size(f.size),
          fore(f.fore),
          back(f.back),
          italic(f.style & 2),
          bold(f.style & 1),
          box(f.hasBack && !(f.style & 256)),
          halo(f.style & 256),
          caps(f.style & 512),
          underline(f.style & 4),
          strikeout(f.style & 8),
          shadow(f.style & 32),
          expanded(f.style & 1024) {}
};

// Symbols through one of the three writer operations of a theme.
template <class Font, class Bitmap, class Vector>
bool PutSymbol(const SymbolClause& s, Font&& font, Bitmap&& bitmap, Vector&& vector) {
    // A symbol that was not given counts as success, so callers can pass the result to Check
    // without testing first.
    if (!s.given) return true;
    switch (s.kind) {
        case SymbolClause::kFont:
            // The rotation goes over in tenths of a degree: 45 becomes 450.
            return font(s.name.c_str(), s.shape, s.colour, s.size, (s.style & 1) != 0, (s.style & 16) != 0,
                        (s.style & 256) != 0, 0xFFFFFF, (s.style & 32) != 0,
                        static_cast<std::int16_t>(std::lround(s.rotation * 10)));
        case SymbolClause::kBitmap:
            return bitmap(s.name.c_str(), s.colour, s.size, (s.style & 1) != 0, (s.style & 2) != 0,
                          (s.style & 4) != 0);
        default:
            return vector(s.shape, s.colour, s.size);
    }
}

// The first clause given decides, in the order brush, symbol, line. With none of them it is the
// pen's colour, 0 by default.
int StyleColour(const StyleSet& s) {
    if (s.brush.given) return s.brush.fore;
    if (s.symbol.given) return s.symbol.colour;
    if (s.line.given) return s.line.colour;
    return s.pen.colour;
}

// Carried through the whole writing. Check reports a failed piece and lets the work go on; main
// turns a nonzero count into exit status 1. key is the identity the next theme registers under, so
// it must be set before a theme is written.
struct Writer {
    OVWDocument* doc;
    int failures = 0;
    int key = 0;
    void Check(bool ok, const char* what) {
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "ovwexport: could not write %s\n", what);
        }
    }
};

template <class Theme>
void BinStyles(Writer& w, Theme* t, const StyleSet& s) {
    // None of these calls names a bin, so the function has to run right after the AddBin it
    // belongs to. Clauses that were not given are left to the library.
    if (s.brush.given)
        w.Check(t->SetBinAreaInterior(s.brush.pattern, s.brush.fore, s.brush.back, s.brush.transparent),
                "a fill");
    if (s.pen.given)
        w.Check(t->SetBinAreaBorder(s.pen.Width(), s.pen.pattern, s.pen.colour, s.pen.Pixels()), "a border");
    if (s.line.given)
        w.Check(t->SetBinLineStyle(s.line.Width(), s.line.pattern, s.line.colour, s.line.Pixels()), "a line");
    w.Check(PutSymbol(
                s.symbol, [&](auto... a) { return t->SetBinFontSymbol(a...); },
                [&](auto... a) { return t->SetBinBitmapSymbol(a...); },
                [&](auto... a) { return t->SetBinCompatibleSymbol(a...); }),
            "a symbol");
}

template <class Theme>
void ThemeVisibility(Writer& w, Theme* t, const LayerSpec& l) {
    // With a zoom range the display switch and the range go in one call, otherwise the switch
    // alone. Display modes 1 to 3 all count as visible. Feature layers use this too.
    if (l.zoomed) {
        const double range[2] = {l.zoomLow, l.zoomHigh};
        w.Check(
            t->SetVisibilityRange(l.display != 0, l.zoomOn, range, LengthUnitOf(l.zoomUnit, 0), true, true),
            "a zoom range");
    } else {
        w.Check(t->SetVisible(l.display != 0), "a visibility");
    }
}

// The legend rows of the bins: row 0 the all-others style, then the bins in order.
template <class Theme>
void BinRowOverrides(Writer& w, Theme* t, const ThemeSpec& spec) {
    const int bins = static_cast<int>(spec.bins.size());
    for (std::size_t r = 0; r < spec.legend.rows.size(); ++r) {
        const LegendSpec::Row& row = spec.legend.rows[r];
        // A row with automatic text that is shown needs no override.
        if (!row.user && row.display) continue;
        // Row 0 is the all-others bin at the end of the list, row r the bin r - 1. With three
        // bins, the last for all others, row 0 goes to bin 2, row 1 to bin 0 and row 2 to bin 1.
        // The tests below drop rows without a bin of their own.
        int bin = r == 0 ? bins - 1 : static_cast<int>(r) - 1;
        if (r == 0 && (bins == 0 || !spec.bins.back().allOthers)) continue;
        if (r > 0 && bins > 0 && spec.bins.back().allOthers && bin >= bins - 1) continue;
        if (bin < 0 || bin >= bins) continue;
        w.Check(t->AddBinLegendRowOverride(bin, row.user ? row.text.c_str() : nullptr, row.display),
                "a legend row");
    }
}

std::string ThemeName(const ThemeSpec& t) {
    // Indexed by ThemeKind, so both lists must keep the same order. A pie theme of two columns is
    // named "Pies by A, B".
    static const char* const kWords[] = {"Ranges", "Values", "Dots", "Sizes", "Pies", "Bars"};
    std::string exprs;
    for (const std::string& e : t.exprs) exprs += (exprs.empty() ? "" : ", ") + e;
    return std::string(kWords[t.kind]) + " by " + exprs;
}

// Writes a theme that changes how a layer's own objects look: dot density, ranges or individual
// values. It is made on the feature layer, so it needs no data source of its own. w.key must
// already hold the theme's key.
void WriteModifierTheme(Writer& w, OVWFeatureLayer* layer, LayerSpec& entry) {
    ThemeSpec& t = *entry.theme;
    const std::string name = ThemeName(t);
    const std::string expr = t.exprs.empty() ? "" : t.exprs[0];
    if (t.kind == kDensity) {
        OVWDensityTheme* d = nullptr;
        // Check returns nothing, so this form reports the failure and leaves in one step. The
        // other writers use it too.
        if (!layer->CreateDensityTheme(&d, name.c_str()) || !d) return w.Check(false, "a dot density theme");
        d->RegisterId(w.key);
        w.Check(d->SetValueExpression("Dots by ", expr.c_str(), IsColumnName(expr), false, 0),
                "an expression");
        w.Check(d->SetValuePerDot(t.dotValue), "the value per dot");
        w.Check(d->SetDotStyle(t.square ? 32 : 34, t.dotColour, t.dotSize), "the dot style");
        ThemeVisibility(w, d, entry);
        d->Release();
        return;
    }
    const bool ranges = t.kind == kRanges;
    // The first bin decides for the whole theme whether its values are strings (type 0) or numbers
    // (type 1).
    const bool strings = !t.bins.empty() && t.bins.front().quoted;
    // The steps that range and value themes share; a generic lambda, as the two are different
    // types.
    auto common = [&](auto* theme) {
        theme->RegisterId(w.key);
        w.Check(theme->SetValueExpression(ranges ? "Ranges by " : "Values by ", expr.c_str(), strings ? 0 : 1,
                                          IsColumnName(expr), false, 0),
                "an expression");
        w.Check(theme->SetBaseStyle(t.apply), "the base style part");
        ThemeVisibility(w, theme, entry);
    };
    if (ranges) {
        OVWRangesTheme* r = nullptr;
        if (!layer->CreateRangesTheme(&r, name.c_str()) || !r) return w.Check(false, "a range theme");
        common(r);
        const StyleSet& b = t.baseStyles;
        if (b.brush.given)
            w.Check(r->SetBaseArea(b.brush.pattern, b.brush.fore, b.brush.back, b.brush.transparent),
                    "a fill");
        if (b.line.given)
            w.Check(r->SetBaseLineStyle(b.line.Width(), b.line.pattern, b.line.colour, b.line.Pixels()),
                    "a line");
        w.Check(PutSymbol(
                    b.symbol, [&](auto... a) { return r->SetBaseFontSymbol(a...); },
                    [&](auto... a) { return r->SetBaseBitmapSymbol(a...); },
                    [&](auto... a) { return r->SetBaseCompatibleSymbol(a...); }),
                "a symbol");
        for (const Bin& bin : t.bins) {
            // The bin comes first and its styles directly after it, because the style calls work
            // on the bin just added.
            w.Check(r->AddBin(bin.low.c_str(), bin.high.c_str(), bin.allOthers), "a range");
            BinStyles(w, r, bin.styles);
        }
        BinRowOverrides(w, r, t);
        // Only methods 1 to 5 are passed on. Method 5 goes by quantiles and takes an expression of
        // its own as well.
        if (t.method >= 1 && t.method <= 5) {
            w.Check(r->SetRangeSpread(t.method, t.round, false), "the range spread");
            if (t.method == 5 && !t.quantile.empty())
                w.Check(r->SetQuantileExpression(t.quantile.c_str(), 1, IsColumnName(t.quantile)),
                        "the quantiles");
        }
        // The "use" part of the statement: 1 spreads colours, 2 sizes, and everything else, 15 for
        // all included, spreads nothing. Ramp and inflection are written for colours only.
        const int spread = t.use == 1 ? 1 : t.use == 2 ? 2 : 0;
        w.Check(r->SetStyleSpread(spread), "the style spread");
        if (spread == 1) {
            w.Check(r->SetColorSpreadMethod(t.rampMode == 1 || t.rampMode == 64 ? 1 : 0),
                    "the colour spread");
            if (t.inflect)
                w.Check(r->AddColorInflection(t.inflectionIndex, StyleColour(t.inflection)), "an inflection");
        }
        r->Release();
    } else {
        OVWUniqueValueTheme* v = nullptr;
        if (!layer->CreateUniqueValueTheme(&v, name.c_str()) || !v)
            return w.Check(false, "an individual value theme");
        common(v);
        for (const Bin& bin : t.bins) {
            w.Check(v->AddBin(bin.low.c_str(), bin.allOthers), "a value");
            BinStyles(w, v, bin.styles);
        }
        BinRowOverrides(w, v, t);
        v->Release();
    }
}

// Writes a theme that draws objects of its own, symbols, pies or bars. It is made on the map and
// not on a layer, and therefore names its data source itself. mapScale is the scale at which the
// given size holds.
void WriteObjectTheme(Writer& w, OVWMapDefinition* map, LayerSpec& entry, double mapScale) {
    ThemeSpec& t = *entry.theme;
    const std::string name = ThemeName(t);
    const int n = static_cast<int>(t.exprs.size());
    // True when the statement had a vary clause; otherwise charts have a fixed size and get
    // neither a scale nor a graduation.
    const bool graduated = t.sizeFunction >= 0;
    if (t.kind == kGraduated) {
        OVWGraduatedSymbolTheme* g = nullptr;
        if (!map->CreateGraduatedSymbolTheme(&g, name.c_str()) || !g)
            return w.Check(false, "a graduated symbol theme");
        w.Check(g->SetDataSourceRef(entry.alias.c_str()), "a data source reference");
        g->RegisterId(w.key);
        w.Check(g->SetSizeAt(mapScale, t.sizeValue), "the size");
        // Both symbols take the same path, and the address tells which one is at hand. A negative
        // symbol that was not given passes through without a call.
        for (const SymbolClause* s : {&t.positive, &t.negative}) {
            const bool positive = s == &t.positive;
            w.Check(PutSymbol(
                        *s, [&](auto... a) { return g->AddSymbol(positive, a...); },
                        [&](auto... a) { return g->AddSymbol(positive, a...); },
                        [&](int ch, int colour, double size) {
                            return g->AddSymbol(positive, ch, colour, size);
                        }),
                    "a symbol");
        }
        w.Check(g->SetGraduation(graduated ? t.sizeFunction : 0), "the graduation");
        const std::string expr = t.exprs.empty() ? "" : t.exprs[0];
        w.Check(g->SetValueExpression(expr.c_str(), IsColumnName(expr), false, 0), "an expression");
        ThemeVisibility(w, g, entry);
        g->Release();
        return;
    }
    // The same unit serves the pie's diameter and the bar's size, with inches as the fallback.
    const std::int16_t unit = LengthUnitOf(t.sizeUnit, 2);
    if (t.kind == kPie) {
        OVWPieTheme* p = nullptr;
        if (!map->CreatePieTheme(&p, n, name.c_str()) || !p) return w.Check(false, "a pie chart theme");
        w.Check(p->SetDataSourceRef(entry.alias.c_str()), "a data source reference");
        p->RegisterId(w.key);
        if (graduated) {
            w.Check(p->SetSizeAt(mapScale, t.sizeValue), "the size");
            w.Check(p->SetGraduation(t.sizeFunction), "the graduation");
        }
        w.Check(p->SetDiameter(t.maxSize, unit), "the diameter");
        w.Check(p->SetPieLayout(graduated, t.half, !t.counter, t.angle, HorizontalCode(t.hpos),
                                VerticalCode(t.vpos)),
                "the pie layout");
        for (int i = 0; i < n; ++i) {
            const std::string& e = t.exprs[static_cast<std::size_t>(i)];
            w.Check(p->SetWedgeExpression(i, e.c_str(), IsColumnName(e), false, 0), "a wedge");
            // Expressions beyond the last brush get no style call. The border pen is shared by all
            // wedges.
            if (static_cast<std::size_t>(i) < t.wedgeBrushes.size()) {
                const BrushClause& b = t.wedgeBrushes[static_cast<std::size_t>(i)];
                w.Check(p->SetWedgeStyle(i, b.pattern, b.fore, b.back, b.transparent, t.border.Width(),
                                         t.border.pattern, t.border.colour, t.border.Pixels()),
                        "a wedge style");
            }
            // Row 0 is not a wedge's, so wedge i takes row i + 1: the first wedge has row 1. Only
            // rows with a text of their own or hidden ones are written.
            if (static_cast<std::size_t>(i + 1) < t.legend.rows.size()) {
                const LegendSpec::Row& row = t.legend.rows[static_cast<std::size_t>(i + 1)];
                if (row.user || !row.display)
                    w.Check(
                        p->AddWedgeLegendRowOverride(i, row.user ? row.text.c_str() : nullptr, row.display),
                        "a legend row");
            }
        }
        ThemeVisibility(w, p, entry);
        p->Release();
        return;
    }
    // Symbol and pie themes have returned by now, so bars are left.
    OVWBarTheme* b = nullptr;
    if (!map->CreateBarTheme(&b, n, name.c_str()) || !b) return w.Check(false, "a bar chart theme");
    w.Check(b->SetDataSourceRef(entry.alias.c_str()), "a data source reference");
    b->RegisterId(w.key);
    if (graduated) {
        w.Check(b->SetSizeAt(mapScale, t.sizeValue), "the size");
        w.Check(b->SetGraduation(t.sizeFunction), "the graduation");
    }
    w.Check(b->SetBarSize(t.maxSize, t.barWidth, unit), "the bar size");
    w.Check(b->SetBarLayout(t.stacked, graduated, false, HorizontalCode(t.hpos), VerticalCode(t.vpos)),
            "the bar layout");
    w.Check(b->SetFramePen(t.border.Width(), t.border.pattern, t.border.colour, t.border.Pixels()),
            "the frame pen");
    if (t.frame)
        w.Check(b->SetFrameFill(true, t.frameBrush.pattern, t.frameBrush.fore, t.frameBrush.back,
                                t.frameBrush.transparent),
                "the frame");
    for (int i = 0; i < n; ++i) {
        const std::string& e = t.exprs[static_cast<std::size_t>(i)];
        w.Check(b->SetBarExpression(i, e.c_str(), IsColumnName(e), false, 0), "a bar");
        if (static_cast<std::size_t>(i) < t.wedgeBrushes.size()) {
            const BrushClause& s = t.wedgeBrushes[static_cast<std::size_t>(i)];
            w.Check(b->SetBarStyle(i, s.pattern, s.fore, s.back, s.transparent), "a bar style");
        }
        // The same shift as for wedges: bar 0 takes legend row 1.
        if (static_cast<std::size_t>(i + 1) < t.legend.rows.size()) {
            const LegendSpec::Row& row = t.legend.rows[static_cast<std::size_t>(i + 1)];
            if (row.user || !row.display)
                w.Check(b->AddBarLegendRowOverride(i, row.user ? row.text.c_str() : nullptr, row.display),
                        "a legend row");
        }
    }
    ThemeVisibility(w, b, entry);
    b->Release();
}

// key has to be the one the theme was registered with, since the legend finds its theme by it.
// Theme kinds made on the map and those made on a layer have legends of different sorts.
void WriteLegend(Writer& w, OVWMapDefinition* map, const ThemeSpec& t, int key) {
    const bool object = t.kind == kGraduated || t.kind == kPie || t.kind == kBar;
    OVWThemeLegend* l = nullptr;
    if (!(object ? map->CreateObjectThemeLegend(&l) : map->CreateModifierThemeLegend(&l)) || !l)
        return w.Check(false, "a theme legend");
    const LegendSpec& s = t.legend;
    l->SetProperties(key, s.display, false, s.ascending, false);
    l->SetCounts(s.count, false);
    // An automatic title is empty here and becomes the theme's name, such as "Ranges by Pop".
    const std::string title = s.title.empty() ? ThemeName(t) : s.title;
    const FontArgs tf(s.titleFont), sf(s.subtitleFont), rf(s.rowFont);
    w.Check(l->SetTitle(title.c_str(), tf.face, tf.size, tf.fore, tf.back, tf.italic, tf.bold, tf.box,
                        tf.halo, tf.caps, tf.underline, tf.strikeout, tf.shadow, tf.expanded),
            "a legend title");
    if (!s.subtitle.empty())
        w.Check(l->SetSubTitle(s.subtitle.c_str(), sf.face, sf.size, sf.fore, sf.back, sf.italic, sf.bold,
                               sf.box, sf.halo, sf.caps, sf.underline, sf.strikeout, sf.shadow, sf.expanded),
                "a legend subtitle");
    w.Check(l->SetRowStyle(rf.face, rf.size, rf.fore, rf.back, rf.italic, rf.bold, rf.box, rf.halo, rf.caps,
                           rf.underline, rf.strikeout, rf.shadow, rf.expanded),
            "a legend row style");
    l->Release();
}

// Called for a layer with a style of its own or with raster settings; the two are tested
// separately here, as either may be missing.
void WriteStyleOverride(Writer& w, OVWFeatureLayer* layer, const LayerSpec& l) {
    OVWStyleOverride* o = nullptr;
    if (!layer->CreateStyleOverrideTheme(&o, l.alias.c_str()) || !o)
        return w.Check(false, "a style override");
    if (l.look.given) {
        const RasterLook& r = l.look;
        w.Check(l.grid
                    ? o->SetGridStyle(r.grey, r.alpha, r.contrast, r.brightness)
                    : o->SetRasterStyle(r.grey, r.transparent, r.colour, r.alpha, r.contrast, r.brightness),
                "the raster display");
    }
    // A style of the layer's own only where the layer shows it.
    static const StyleSet kNoStyle;
    // The text may hold global styles for a layer that does not use them. Only display mode 2 lets
    // them through; the empty set makes the calls below write nothing.
    const StyleSet& s = l.display == 2 ? l.global : kNoStyle;
    if (s.line.given)
        w.Check(o->SetLineStyle(s.line.Width(), s.line.pattern, s.line.colour, s.line.Pixels()), "a line");
    if (s.brush.given)
        w.Check(o->SetAreaInterior(s.brush.pattern, s.brush.fore, s.brush.back, s.brush.transparent),
                "a fill");
    if (s.pen.given)
        w.Check(o->SetAreaBorder(s.pen.Width(), s.pen.pattern, s.pen.colour, s.pen.Pixels()), "a border");
    w.Check(PutSymbol(
                s.symbol, [&](auto... a) { return o->SetFontSymbol(a...); },
                [&](auto... a) { return o->SetBitmapSymbol(a...); },
                [&](auto... a) { return o->SetCompatibleSymbol(a...); }),
            "a symbol");
    if (s.font.given) {
        const FontArgs f(s.font);
        w.Check(o->SetTextFont(f.face, f.size, f.fore, f.back, f.italic, f.bold, f.box, f.halo, f.caps,
                               f.underline, f.strikeout, f.shadow, f.expanded),
                "a text font");
    }
    o->Release();
}

// Adds one layer's labels to the shared label layer. The calls after AddLabelSource name no
// source, so they have to follow it before the next source is added.
void WriteLabelSource(Writer& w, OVWLabelLayer* labels, const LayerSpec& l, const MapSpec& map) {
    const LabelSpec& s = l.label;
    w.Check(labels->AddLabelSource(l.alias.c_str(), s.max), "a label source");
    const double range[2] = {s.zoomLow, s.zoomHigh};
    // The range is in the label's own unit if it has one, else in the map's distance unit.
    const std::string unit = s.visibility == 2 && !s.zoomUnit.empty() ? s.zoomUnit : map.distanceUnit;
    // Labels shown at every zoom need no visibility of their own.
    if (s.visibility != 1)
        w.Check(labels->SetSourceVisibilityRange(s.visibility != 0, s.visibility == 2, range,
                                                 LengthUnitOf(unit, 0), true, true),
                "a label visibility");
    w.Check(labels->SetDataSourceRef(l.alias.c_str()), "a label data source");
    w.Check(labels->SetLabelVisibility(s.autoOn && s.visibility != 0, s.overlap, s.duplicates, s.partial),
            "the label visibility");
    const FontArgs f(s.font);
    w.Check(labels->SetLabelText(f.face, f.size, f.fore, f.back, f.italic, f.bold, f.box, f.halo, f.caps,
                                 f.underline, f.strikeout, f.shadow, f.expanded,
                                 s.with.empty() ? nullptr : s.with.c_str(), nullptr),
            "the label text");
    // A simple line (1) turns the callout on with the end "none", an arrow line (2) with "arrow";
    // 0 turns it off.
    w.Check(labels->SetLabelCallout(s.line != 0, s.line == 2 ? "arrow" : "none", s.pen.Width(), s.pen.pattern,
                                    s.pen.colour, s.pen.Pixels(), nullptr),
            "the label callout");
    // The offset runs away from the point in the position's direction (y grows downwards).
    static const int kDx[9] = {0, -1, 0, 1, -1, 1, -1, 0, 1}, kDy[9] = {0, -1, -1, -1, 0, 0, 1, 1, 1};
    // Keeps the index inside the two tables. Position 3, above right, with an offset of 4 gives 4
    // across and -4 down, that is up and to the right.
    const int p = s.position >= 0 && s.position <= 8 ? s.position : 0;
    w.Check(labels->SetLabelLayout(p, 0, s.offset * kDx[p], s.offset * kDy[p], s.parallel, 0, nullptr),
            "the label layout");
}

// Writes one map: window and view, labels, layers with their themes, and the legends last.
// mapNumber starts at 1 and goes into the theme keys, which keeps the maps' themes apart.
void WriteMap(Writer& w, OVWMapDefinition* map, MapSpec& spec, int mapNumber) {
    if (spec.width > 0 && spec.height > 0)
        w.Check(map->SetMapSize(static_cast<int>(std::lround(spec.width * 96)),
                                static_cast<int>(std::lround(spec.height * 96))),
                "the map size");
    if (spec.preserveGiven) w.Check(map->SetResizeMethod(spec.preserveZoom), "the resize method");
    if (!spec.coordSys.empty())
        w.Check(map->SetDisplayCoordSys(spec.coordSys.c_str()), "the coordinate system");
    if (spec.viewGiven) {
        const std::int16_t unit = LengthUnitOf(spec.zoomUnit, 0);
        w.Check(map->SetZoomAndCenter(unit, spec.coordSys.c_str(), spec.zoom, spec.centre),
                "the zoom and centre");
    }
    // The map's scale 1 : n, from its zoom across the window's width.
    double scale = 0;
    // Zoom and window width are brought to metres and divided: 10 miles across 5 inches is
    // 16093.44 / 0.127, or 1 : 126720. Without a width, or with an unknown unit, the scale is 0.
    if (spec.width > 0) scale = spec.zoom * UnitMetres(spec.zoomUnit) / (spec.width * 0.0254);
    // The labels of every layer, above the layers.
    OVWLabelLayer* labels = nullptr;
    const bool anyLabels = std::any_of(spec.layers.begin(), spec.layers.end(),
                                       [](const LayerSpec& l) { return !l.theme && l.label.given; });
    if (anyLabels && (!map->CreateLabelLayer(&labels, "Labels") || !labels))
        w.Check(false, "the label layer");
    // Goes from the bottom layer to the top one. If the label layer could not be made the loop
    // does not run, and the rest of the map is still written.
    for (auto it = spec.layers.rbegin(); labels && it != spec.layers.rend(); ++it)
        if (!it->theme && it->label.given) WriteLabelSource(w, labels, *it, spec);
    if (labels) labels->Release();
    // The keys the theme legends find their themes by: map and position.
    auto keyOf = [&](std::size_t position) { return mapNumber * 10000 + static_cast<int>(position) + 1; };
    // Symbols and charts are written where they stand in the list. Modifier themes are passed over
    // here and written under their base layer further down.
    for (std::size_t i = 0; i < spec.layers.size(); ++i) {
        LayerSpec& l = spec.layers[i];
        if (l.theme) {
            if (l.theme->kind == kGraduated || l.theme->kind == kPie || l.theme->kind == kBar) {
                // The key comes from the place in the list, so the legends below find the same
                // one: the first entry of map 2 has 20001. Keys stay distinct while a map has
                // fewer than 10000 entries.
                w.key = keyOf(i);
                WriteObjectTheme(w, map, l, scale);
            }
            continue;
        }
        OVWFeatureLayer* layer = nullptr;
        if (!map->CreateFeatureLayer(&layer, l.alias.c_str()) || !layer) {
            w.Check(false, "a feature layer");
            // The modifier themes on this layer are left out with it, as there is nothing to make
            // them on.
            continue;
        }
        w.Check(layer->SetDataSourceRef(l.alias.c_str()), "a data source reference");
        ThemeVisibility(w, layer, l);
        if (l.display == 2 || l.look.given) WriteStyleOverride(w, layer, l);
        // The modifier themes on this layer, as they lie above it.
        for (std::size_t j = 0; j < i; ++j) {
            LayerSpec& t = spec.layers[j];
            if (!t.theme || t.theme->kind == kGraduated || t.theme->kind == kPie || t.theme->kind == kBar)
                continue;
            // A theme shades the first plain layer below it.
            std::size_t base = j;
            while (base < spec.layers.size() && spec.layers[base].theme) ++base;
            // With two plain layers above each other, each takes only the themes directly over it;
            // the others belong to a plain layer higher up.
            if (base != i) continue;
            w.key = keyOf(j);
            WriteModifierTheme(w, layer, t);
        }
        layer->Release();
    }
    const bool anyLegend = std::any_of(spec.layers.begin(), spec.layers.end(),
                                       [](const LayerSpec& l) { return l.theme && l.theme->legend.given; });
    if (anyLegend) {
        // The map's legend comes before the theme legends, which are written in list order for the
        // themes that had a legend statement.
        w.Check(map->AddMapLegend(), "the map legend");
        for (std::size_t i = 0; i < spec.layers.size(); ++i)
            if (spec.layers[i].theme && spec.layers[i].theme->legend.given)
                WriteLegend(w, map, *spec.layers[i].theme, keyOf(i));
    }
}

// One table as main reads it from four answers in a row; the fields stand in the order of the
// questions.
struct TableInfoRow {
    std::string alias, path;
    bool readOnly = false;
    int type = 0;
};

// Handed to the library, which calls it with the text of its errors.
void PrintErrorText(const char* text) {
    std::fprintf(stderr, "ovwexport: %s\n", text);
}

}  // namespace

// Checks the arguments, asks the program in two or three runs, then loads the library and writes.
// Wrong usage gives 2, and errors on the way give 1 even when a document was saved.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ovwexport WORKSPACE OUTPUT.xml\n");
        return 2;
    }
    std::error_code ec;
    const fs::path workspacePath = fs::absolute(argv[1], ec);
    if (ec || !fs::is_regular_file(workspacePath)) Fail(std::string("no workspace ") + argv[1]);
    const std::string output = fs::absolute(argv[2], ec).string();
    const std::string self = SelfFolder();
    const std::string program = self + "orvanepro";
    if (access(program.c_str(), X_OK) != 0) Fail("cannot find " + program);
    // The statement files are in the system character set the program reads them in.
    int lost = 0;
    const std::string workspace =
        Literal(CsTextFromUtf8(workspacePath.string().c_str(), -1, CsFromName("WindowsLatin1"), &lost));
    // A character missing from the statement file's character set would change the path, and the
    // program would look for another file.
    if (lost) Fail("the workspace's path has characters a statement file cannot hold");
    const char* temp = std::getenv("TMPDIR");
    std::string templ = std::string(temp && *temp ? temp : "/tmp") + "/ovwexport.XXXXXX";
    // mkdtemp writes the final name into its argument, so it needs a buffer that can be changed
    // and ends in a zero.
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    const char* folder = mkdtemp(buffer.data());
    if (!folder) Fail("cannot make a temporary folder");
    // Deletes the temporary folder with the statement file when main returns.
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code e;
            fs::remove_all(path, e);
        }
    } removeFolder{folder};

    // What the workspace opened: the counts, then the tables and windows.
    const auto counts =
        Ask(program, folder, workspace, "Print NumTables()\nPrint NumWindows()\nPrint SystemInfo(5)\n");
    if (counts.size() < 3) Fail("the program did not answer");
    // The three answers are the number of tables, the number of windows and the name of the
    // program's character set.
    const int tableCount = std::atoi(counts[0].c_str()), windowCount = std::atoi(counts[1].c_str());
    const CharsetCode charset = CsFromName(counts[2].c_str());
    std::string questions;
    // Four questions a table, in the order alias, path, read-only, type. The loop that fills
    // TableInfoRow depends on this order and on one line for each answer.
    for (int i = 1; i <= tableCount; ++i)
        for (int a : {1, 19, 6, 3})
            questions += "Print TableInfo(" + std::to_string(i) + ", " + std::to_string(a) + ")\n";
    // Type and title take a line each, but the text has any number of lines. The end mark after it
    // shows where the next window starts.
    for (int i = 1; i <= windowCount; ++i) {
        const std::string id = "WindowID(" + std::to_string(i) + ")";
        questions += "Print WindowInfo(" + id + ", 3)\nPrint WindowInfo(" + id + ", 1)\nPrint WindowInfo(" +
                     id + ", 15)\nPrint " + Literal(std::string(kMark) + "end") + "\n";
    }
    std::vector<std::string> answers = Ask(program, folder, workspace, questions);
    // Texts reach the library in its own character set (the program's).
    for (std::string& line : answers) line = CsTextFromUtf8(line.c_str(), -1, charset, nullptr);
    std::vector<TableInfoRow> tables;
    std::size_t at = 0;
    // Stops early when the answers run out, so a cut-off output does not lead past the end of the
    // list.
    for (int i = 0; i < tableCount && at + 4 <= answers.size(); ++i, at += 4)
        tables.push_back(
            {answers[at], answers[at + 1], answers[at + 2] == "T", std::atoi(answers[at + 3].c_str())});
    std::vector<MapSpec> maps;
    for (int i = 0; i < windowCount && at + 2 <= answers.size(); ++i) {
        const int type = std::atoi(answers[at].c_str());
        MapSpec map;
        map.window = i + 1;
        map.title = answers[at + 1];
        std::vector<std::string> text;
        for (at += 2; at < answers.size() && answers[at] != std::string(kMark) + "end"; ++at)
            text.push_back(answers[at]);
        ++at;
        // Only type 1, a map window, is used. The test comes after the text has been read, as the
        // position must reach the next window in any case.
        if (type != 1) continue;
        // The order of the text matters: a shade statement changes the layer numbers that the
        // statements after it use.
        for (const std::string& s : Statements(text)) {
            if (StartsWithWords(s, "Map", "From")) {
                ReadMapFrom(s, &map);
            } else if (StartsWithWords(s, "shade")) {
                ReadShade(s, &map);
            } else if (StartsWithWords(s, "set", "legend")) {
                ReadLegend(s, &map);
            } else if (StartsWithWords(s, "Set", "Map")) {
                // Built anew for each statement, since a shade statement in between may have moved
                // the layers in memory.
                std::vector<LayerSpec*> byNumber;
                for (LayerSpec& l : map.layers) byNumber.push_back(&l);
                ReadSetMap(s, &map, byNumber);
            }
        }
        maps.push_back(std::move(map));
    }
    // A raster table's layer says whether it shows an image, a grid or a web map.
    std::map<std::string, int> layerTypes;
    {
        std::string q;
        std::vector<std::string> names;
        for (const MapSpec& map : maps)
            for (std::size_t j = 0; j < map.layers.size(); ++j) {
                const LayerSpec& l = map.layers[j];
                const bool raster = std::any_of(tables.begin(), tables.end(), [&](const TableInfoRow& t) {
                    return t.type == 4 && strcasecmp(t.alias.c_str(), l.alias.c_str()) == 0;
                });
                // Asks once for each alias, and only for plain layers of raster tables. The layer
                // number j + 1 comes from the finished list, themes included.
                if (l.theme || !raster || layerTypes.count(l.alias)) continue;
                // 2, a plain image, stands until the answer arrives and remains if none does. The
                // entry also keeps the alias from being asked for twice.
                layerTypes[l.alias] = 2;
                names.push_back(l.alias);
                q += "Print LayerInfo(WindowID(" + std::to_string(map.window) + "), " +
                     std::to_string(j + 1) + ", 24)\n";
            }
        // The third run of the workspace is spared when there is nothing to ask.
        if (!names.empty()) {
            const auto kinds = Ask(program, folder, workspace, q);
            for (std::size_t k = 0; k < names.size() && k < kinds.size(); ++k)
                layerTypes[names[k]] = std::atoi(kinds[k].c_str());
        }
        for (MapSpec& map : maps)
            for (LayerSpec& l : map.layers) {
                auto it = layerTypes.find(l.alias);
                l.grid = !l.theme && it != layerTypes.end() && it->second == 4;
            }
    }

    // The library, from the program's library folder, started as its host starts it.
    const std::string libraryPath = self + "../lib/" + kGmlBridgeLibrary;
    // Loaded while running, with its symbols kept local; what is needed from it is fetched by
    // name. All names must resolve before the first call.
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) Fail("cannot load " + libraryPath + ": " + dlerror());
    auto init = reinterpret_cast<GmlInitUtilitiesFn>(dlsym(library, kGmlInitUtilitiesName));
    auto term = reinterpret_cast<GmlUtilTermFn>(dlsym(library, kGmlUtilTermName));
    auto create = reinterpret_cast<OvwCreateFn>(dlsym(library, kOvwCreateName));
    auto destroy = reinterpret_cast<OvwDestroyFn>(dlsym(library, kOvwDestroyName));
    auto report = reinterpret_cast<OvwReportErrorsFn>(dlsym(library, kOvwReportErrorsName));
    if (!init || !term || !create || !destroy || !report) Fail(libraryPath + " lacks the workspace document");
    // The library has to be started before a document can be created, and is ended only after the
    // document is destroyed.
    if (!init(kGmlBridgeLibrary, false, nullptr)) Fail("the GML library did not start");
    int status = 0;
    {
        const std::string narrowOutput = CsTextFromUtf8(output.c_str(), -1, charset, nullptr);
        OVWDocument* doc = create(narrowOutput.c_str());
        if (!doc) {
            // The errors are fetched before term, while the library is still up.
            report(&PrintErrorText);
            term();
            Fail("the document could not be made");
        }
        Writer w{doc};
        // Counts the data sources that were really added; the default map's identifier is worked
        // out from it.
        int ids = 0;
        for (const TableInfoRow& t : tables) {
            // Query results and views are no data sources of their own.
            if (t.type == 2 || t.type == 3 || t.path.empty()) continue;
            int kind = kOvwSourceTable;
            if (t.type == 4) {
                auto it = layerTypes.find(t.alias);
                // A raster table that no map shows has no layer type and counts as an image.
                const int layerType = it == layerTypes.end() ? 2 : it->second;
                kind = layerType == 4 ? kOvwSourceGrid : layerType == 5 ? kOvwSourceWms : kOvwSourceRaster;
            }
            if (doc->AddDataSourceDefinition(t.path.c_str(), t.alias.c_str(), t.readOnly, kind))
                ++ids;
            else
                w.Check(false, "a data source");
        }
        try {
            for (std::size_t m = 0; m < maps.size(); ++m) {
                OVWMapDefinition* def = nullptr;
                if (!doc->CreateMapDefinition(&def, maps[m].title.c_str(), maps[m].title.c_str()) || !def) {
                    w.Check(false, "a map definition");
                    continue;
                }
                // The identifiers run in call order: the first map takes the one after the data sources'.
                if (m == 0)
                    w.Check(doc->SelectDefaultMapDefinition(("id" + std::to_string(ids + 1)).c_str()),
                            "the default map");
                WriteMap(w, def, maps[m], static_cast<int>(m) + 1);
                def->Release();
            }
        } catch (CodespaceFactory::eCodespaceError e) {
            std::fprintf(stderr, "ovwexport: a unit that is no length (codespace error %d)\n",
                         static_cast<int>(e));
            // The maps not yet written are given up, but what exists is still saved, with exit
            // status 1.
            w.failures++;
        }
        // Saves even after failed pieces. Failures are then shown by the exit status, not by a
        // missing file.
        if (!doc->Save()) {
            report(&PrintErrorText);
            status = 1;
        }
        // The order is fixed: the document goes first, then the library's own end, then the
        // unloading, because the first two still run the library's code.
        destroy(doc);
        if (w.failures) status = 1;
    }
    term();
    dlclose(library);
    // Only a notice: the document with its data sources has been saved and the status stays as it
    // is.
    if (maps.empty()) std::fprintf(stderr, "ovwexport: the workspace makes no map\n");
    return status;
}
