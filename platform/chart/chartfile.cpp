// Template files (".3tf"): a graph's look, texts and sample data as lines of
// text (docs/graph-templates.md), read strictly (a file that cannot be read
// to its end leaves the graph as it was), written beside the old file and
// renamed over it; and a template's preview drawn into pixels.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/chart/chartint.h"

namespace {

// Must be the first line of a template, matched whole: ChartTemplateRead refuses a text whose
// first line differs in even one character, so changing this makes templates already saved
// unreadable.
constexpr const char* kTemplateHeader = "Orvane Chart Template 1";
// 64u << 20 is 67,108,864 bytes; Load_TIFFGraph gives up on a file once it has read more than
// that.
constexpr std::size_t kTemplateMaxBytes = 64u << 20;

// Doubles each quote and turns line breaks into spaces, since the reader cuts the text at '\n'
// before it looks at quotes and a break inside a text would split it into two bad lines. The text
// say "hi" comes out as "say ""hi""".
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        if (c == '\n' || c == '\r') c = ' ';
        out += c;
    }
    return out + "\"";
}

// The mask keeps the value within the 0xFFFFFF that Colour accepts: 0x12FF8000 is written as
// 0xFF8000, where the unmasked number would make the whole file unreadable.
std::string Hex(std::uint32_t c) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%06X", static_cast<unsigned>(c & 0xFFFFFF));
    return t;
}

// Seventeen significant digits are enough for a double to come back bit for bit, so 0.1 is written
// as 0.10000000000000001 and strtod gives the same value again.
std::string Num(double v) {
    char t[40];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// One line's words: plain words, and quoted texts with their quotes doubled.
bool SplitLine(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted) {
    words->clear();
    quoted->clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            std::string w;
            ++i;
            for (;;) {
                if (i >= line.size()) return false;
                if (line[i] == '"') {
                    // Two quotes in a row stand for one inside the text, so the scan goes on; a
                    // single one closes the word.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        w += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                w += line[i++];
            }
            words->push_back(w);
            quoted->push_back(true);
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        words->push_back(line.substr(i, j - i));
        quoted->push_back(false);
        i = j;
    }
    return true;
}

// Takes the whole word or nothing: trailing characters, overflow (through errno, cleared first
// because strtol does not reset it) and values outside lo to hi are refused, and *out is then left
// alone. Base 0 lets colours be written in hex, but also reads a leading zero as octal, so 010 is
// 8.
bool Long(const std::string& w, long lo, long hi, long* out) {
    if (w.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(w.c_str(), &end, 0);
    if (errno || !end || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The finite check keeps out "inf" and "nan", which strtod accepts, and numbers too large for a
// double.
bool Double(const std::string& w, double* out) {
    if (w.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    if (!end || *end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool Colour(const std::string& w, std::uint32_t* out) {
    long v = 0;
    if (!Long(w, 0, 0xFFFFFF, &v)) return false;
    *out = static_cast<std::uint32_t>(v);
    return true;
}

// Values for a preview of a template that carries none.
void SampleData(ChartGraph* g) {
    int s = 3, n = 4;
    if (g->type == 5) n = g->subtype == 17 ? 3 : 2, s = 5;
    g->series = s;
    g->groups = n;
    g->data.assign(static_cast<std::size_t>(s) * n, 0.0);
    g->seriesLabels.assign(static_cast<std::size_t>(s), "");
    g->groupLabels.assign(static_cast<std::size_t>(n), "");
    static const double kShape[5][4] = {{4, 6, 5, 8}, {3, 4, 7, 5}, {2, 5, 3, 4}, {6, 2, 4, 3}, {5, 7, 2, 6}};
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < n; ++j) g->data[static_cast<std::size_t>(i) * n + j] = kShape[i][j];
}

}  // namespace

// Writes the keys that ChartTemplateRead knows, in an order it can take: Data has to come before
// the labels and values, because reading it sets the counts they are checked against and empties
// what was there. Placed items and looks are saved; the items of the last layout are not.
std::string ChartTemplateText(const ChartGraph& g) {
    std::string t = std::string(kTemplateHeader) + "\n";
    t += "Type " + std::to_string(g.type) + " " + std::to_string(g.subtype) + "\n";
    t += "PickMode " + std::to_string(g.pickMode) + "\n";
    t += "Orientation " + std::to_string(g.orientation) + "\n";
    t += "Depth " + std::to_string(g.depth) + "\n";
    t += "Angle " + std::to_string(g.angle) + "\n";
    t += "Legend " + std::to_string(g.legend) + "\n";
    t += "Grid " + std::to_string(g.grid) + "\n";
    t +=
        g.scaleAuto ? std::string("Scale Auto\n") : "Scale " + Num(g.scaleMin) + " " + Num(g.scaleMax) + "\n";
    t += "Background " + Hex(g.background) + "\n";
    t += "PlotFill " + Hex(g.plotFill) + "\n";
    for (const auto& [s, c] : g.seriesColours) t += "SeriesColour " + std::to_string(s) + " " + Hex(c) + "\n";
    for (const auto& [obj, look] : g.looks)
        t += "Look " + std::to_string(obj) + " " + std::to_string(look.height) + " " +
             std::to_string(look.bold) + " " + Hex(look.colour) + " " + std::to_string(look.shown) + "\n";
    for (const auto& [obj, r] : g.places)
        t += "Place " + std::to_string(obj) + " " + std::to_string(r.left) + " " + std::to_string(r.top) +
             " " + std::to_string(r.right) + " " + std::to_string(r.bottom) + "\n";
    // Empty texts and labels are left out, since the reader starts with empty ones.
    for (int i = 0; i < kChartTextCount; ++i)
        if (!g.texts[i].empty()) t += "Text " + std::to_string(i) + " " + Quoted(g.texts[i]) + "\n";
    t += "Data " + std::to_string(g.series) + " " + std::to_string(g.groups) + "\n";
    for (int s = 0; s < g.series; ++s)
        if (!g.seriesLabels[static_cast<std::size_t>(s)].empty())
            t += "SeriesLabel " + std::to_string(s) + " " +
                 Quoted(g.seriesLabels[static_cast<std::size_t>(s)]) + "\n";
    for (int n = 0; n < g.groups; ++n)
        if (!g.groupLabels[static_cast<std::size_t>(n)].empty())
            t += "GroupLabel " + std::to_string(n) + " " +
                 Quoted(g.groupLabels[static_cast<std::size_t>(n)]) + "\n";
    for (int s = 0; s < g.series; ++s)
        for (int n = 0; n < g.groups; ++n) {
            const double v = ChartValue(g, s, n);
            // Zeros are left out because the Data line fills the whole table with 0.0 on reading;
            // a graph of zeros has no Value lines at all.
            if (v != 0) t += "Value " + std::to_string(s) + " " + std::to_string(n) + " " + Num(v) + "\n";
        }
    return t + "End\n";
}

// Fills a local graph and moves it to *out only after the last check, so a failure at any line
// leaves *out untouched. Keys may come in any order, except that labels and values need their Data
// line first; when a key is repeated, the later line wins.
std::int32_t ChartTemplateRead(const std::string& text, ChartGraph* out, bool texts) {
    ChartGraph g;
    // A new ChartGraph counts one series and one group but its lists are empty; these lines make
    // them match, so labels and values can be stored even without a Data line.
    g.data.assign(1, 0.0);
    g.seriesLabels.assign(1, "");
    g.groupLabels.assign(1, "");
    std::vector<std::string> w;
    std::vector<bool> q;
    std::size_t at = 0;
    bool header = false, ended = false, typed = false;
    while (at < text.size() && !ended) {
        std::size_t end = text.find('\n', at);
        // The last line may lack its '\n'; at then passes the end of the text and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Lets files with Windows line ends match the header and the keys.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!header) {
            if (line != kTemplateHeader) return kChartErrFormat;
            header = true;
            continue;
        }
        if (!SplitLine(line, &w, &q)) return kChartErrFormat;
        // Blank lines and lines starting with # are skipped. An empty quoted first word is no
        // comment: index 0 then gives the closing null character, and the word fails below as an
        // unknown key.
        if (w.empty() || (w[0][0] == '#' && !q[0])) continue;
        const std::string& k = w[0];
        const std::size_t n = w.size();
        long a = 0, b = 0, c = 0, d = 0, e = 0;
        double x = 0, y = 0;
        std::uint32_t colour = 0;
        // For keys with one small number. The field is written as soon as the range fits, before
        // any further test by the caller; that does no harm, as a refused line discards g.
        auto flag = [&](std::int16_t* field, long lo, long hi) {
            if (n != 2 || !Long(w[1], lo, hi, &a)) return false;
            *field = static_cast<std::int16_t>(a);
            return true;
        };
        // Stays false for a key that no branch knows, so an unknown word refuses the file rather
        // than being skipped.
        bool ok = false;
        if (k == "Type") {
            ok = n == 3 && Long(w[1], 0, 99, &a) && Long(w[2], 0, 99, &b) && ChartTypeKnown(a, b);
            if (ok)
                g.type = static_cast<std::int16_t>(a), g.subtype = static_cast<std::int16_t>(b), typed = true;
        } else if (k == "PickMode") {
            ok = flag(&g.pickMode, 1, 4) && g.pickMode != 3;
        } else if (k == "Orientation") {
            ok = flag(&g.orientation, 0, 1);
        } else if (k == "Depth") {
            ok = flag(&g.depth, 0, 1);
        } else if (k == "Angle") {
            ok = flag(&g.angle, 0, 60);
        } else if (k == "Legend") {
            ok = flag(&g.legend, 0, 1);
        } else if (k == "Grid") {
            ok = flag(&g.grid, 0, 3);
        } else if (k == "Scale") {
            if (n == 2 && w[1] == "Auto") {
                ok = true;
                // The strict x < y below refuses a scale with equal ends, which would have no
                // length.
                g.scaleAuto = 1;
            } else if (n == 3 && Double(w[1], &x) && Double(w[2], &y) && x < y) {
                ok = true;
                g.scaleAuto = 0, g.scaleMin = x, g.scaleMax = y;
            }
        } else if (k == "Background" || k == "PlotFill") {
            ok = n == 2 && Colour(w[1], &colour);
            if (ok) (k == "Background" ? g.background : g.plotFill) = colour;
        } else if (k == "SeriesColour") {
            ok = n == 3 && Long(w[1], 0, 32767, &a) && Colour(w[2], &colour);
            if (ok) g.seriesColours[static_cast<int>(a)] = colour;
        } else if (k == "Look") {
            ok = n == 6 && Long(w[1], 1, 32767, &a) && Long(w[2], 0, 4000, &b) && Long(w[3], -1, 1, &c) &&
                 Colour(w[4], &colour) && Long(w[5], 0, 1, &d);
            if (ok) {
                ChartTextLook look;
                look.height = static_cast<std::int32_t>(b);
                look.bold = static_cast<std::int16_t>(c);
                look.colour = colour;
                look.shown = static_cast<std::int16_t>(d);
                g.looks[static_cast<int>(a)] = look;
            }
        } else if (k == "Place") {
            // The corners must be in order and apart, so a rectangle with no width or height is
            // refused, as is an object that ChartIsBoxItem does not name.
            ok = n == 6 && Long(w[1], 1, 32767, &a) && Long(w[2], 0, kChartVirtual, &b) &&
                 Long(w[3], 0, kChartVirtual, &c) && Long(w[4], 0, kChartVirtual, &d) &&
                 Long(w[5], 0, kChartVirtual, &e) && b < d && c < e && ChartIsBoxItem(a);
            if (ok)
                g.places[static_cast<int>(a)] =
                    ChartRect{static_cast<std::int32_t>(b), static_cast<std::int32_t>(c),
                              static_cast<std::int32_t>(d), static_cast<std::int32_t>(e)};
        } else if (k == "Text") {
            // The text has to be quoted: a bare word is refused even when it is a single word.
            ok = n == 3 && q[2] && Long(w[1], 0, kChartTextCount - 1, &a);
            if (ok) g.texts[a] = w[2];
        } else if (k == "Data") {
            // Each count is capped before they are multiplied, so the product is at most 32767 *
            // 32767 = 1,073,676,289 and fits even a 32-bit long. Zero is allowed for either.
            ok = n == 3 && Long(w[1], 0, 32767, &a) && Long(w[2], 0, 32767, &b) && a * b <= kChartMaxCells;
            if (ok) {
                g.series = static_cast<std::int32_t>(a), g.groups = static_cast<std::int32_t>(b);
                g.data.assign(static_cast<std::size_t>(a * b), 0.0);
                g.seriesLabels.assign(static_cast<std::size_t>(a), "");
                g.groupLabels.assign(static_cast<std::size_t>(b), "");
            }
        } else if (k == "SeriesLabel" || k == "GroupLabel") {
            // With a count of 0 the upper limit is -1, so every index is refused and nothing is
            // written into an empty list.
            const long count = k == "SeriesLabel" ? g.series : g.groups;
            ok = n == 3 && q[2] && Long(w[1], 0, count - 1, &a);
            if (ok) (k == "SeriesLabel" ? g.seriesLabels : g.groupLabels)[static_cast<std::size_t>(a)] = w[2];
        } else if (k == "Value") {
            ok = n == 4 && Long(w[1], 0, g.series - 1, &a) && Long(w[2], 0, g.groups - 1, &b) &&
                 Double(w[3], &x);
            // Series-major: with 4 groups, series 2 and group 1 land at 2 * 4 + 1 = 9.
            if (ok) g.data[static_cast<std::size_t>(a) * g.groups + b] = x;
        } else if (k == "End") {
            ok = n == 1;
            ended = ok;
        }
        if (!ok) return kChartErrFormat;
    }
    // End shows that the file was not cut short, and without a Type line the graph would keep type
    // 0 unasked. Text after End is not looked at.
    if (!header || !ended || !typed) return kChartErrFormat;
    // Only the titles in texts are dropped; series and group labels and the values stay.
    if (!texts)
        for (std::string& t : g.texts) t.clear();
    *out = std::move(g);
    return kChartErrNone;
}

// Reads the whole file into memory, parses it into a separate graph and replaces the caller's
// graph in one move, so an error code means that graph is unchanged. With kChartLoadRestore the
// template's texts come along, with another mode they are cleared. The move also drops the items
// of the last layout, as the reader fills none.
std::int32_t Load_TIFFGraph(ChartHandle graph, std::int32_t mode, const char* path) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g) return kChartErrHandle;
    if (!path) return kChartErrOpen;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return kChartErrOpen;
    std::string text;
    char buffer[8192];
    std::size_t got = 0;
    bool failed = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, got);
        if (text.size() > kTemplateMaxBytes) {
            failed = true;
            break;
        }
    }
    // Has to be asked before fclose, after which f may not be used; fread returns 0 for a read
    // error just as for the end of the file.
    if (std::ferror(f)) failed = true;
    std::fclose(f);
    if (failed) return kChartErrOpen;
    ChartGraph loaded;
    const std::int32_t r = ChartTemplateRead(text, &loaded, mode == kChartLoadRestore);
    if (r) return r;
    *g = std::move(loaded);
    return kChartErrNone;
}

// Writes to path plus ".new" and renames that over path, so until the rename the old template
// stays whole. The three numbers after the handle are ignored.
std::int32_t Save_TIFFGraph(ChartHandle graph, std::int32_t, std::int32_t, std::int32_t, const char* path) {
    ChartGraph* g = ChartGraphOf(graph);
    if (!g) return kChartErrHandle;
    if (!path || !*path) return kChartErrOpen;
    const std::string text = ChartTemplateText(*g);
    const std::string fresh = std::string(path) + ".new";
    // The x makes fopen fail when the name already exists instead of writing into what stands
    // there.
    std::FILE* f = std::fopen(fresh.c_str(), "wxb");
    if (!f && errno == EEXIST) {
        // A file left by a save that died half way.
        std::remove(fresh.c_str());
        f = std::fopen(fresh.c_str(), "wxb");
    }
    if (!f) return kChartErrOpen;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close is checked too: buffered bytes may reach the disk only here, and a full disk would
    // otherwise go unnoticed and the cut file replace the good one.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(fresh.c_str(), path) != 0) {
        std::remove(fresh.c_str());
        return kChartErrOpen;
    }
    return kChartErrNone;
}

// Loads the template into a temporary graph, lays it out and draws it into a raster of its own,
// then copies the pixels out. When loading fails, picture is left as it was and the code is
// returned; the temporary graph is freed either way.
std::int32_t ThumbWIN_LoadThumbnail(const char* path, ChartPicture* picture) {
    if (!picture) return kChartErrHandle;
    const ChartHandle h = AllocGraphPtr();
    std::int32_t r = Load_TIFFGraph(h, kChartLoadRestore, path);
    ChartGraph* g = ChartGraphOf(h);
    if (r == 0 && g) {
        // A template whose values are all zero, or that has no cells, would show an empty chart,
        // so it gets the sample shape; one nonzero value is enough to keep its own data.
        bool any = false;
        for (double v : g->data) any = any || v != 0;
        if (!any) SampleData(g);
        ChartRaster raster;
        raster.width = kChartThumbWidth;
        raster.height = kChartThumbHeight;
        raster.pixels.assign(static_cast<std::size_t>(kChartThumbWidth * kChartThumbHeight), 0xFFFFFF);
        const ChartPort port = ChartRasterPort(&raster);
        ChartEnv env;
        env.port = port;
        env.hasPort = true;
        env.mode = 3;
        env.dest = ChartRect{0, 0, kChartThumbWidth, kChartThumbHeight};
        // The layout has to come before the drawing, which goes through the items it leaves in the
        // graph; a freshly loaded graph has none.
        ChartLayout(g, &env);
        ChartDrawItems(*g, &env);
        picture->width = kChartThumbWidth;
        picture->height = kChartThumbHeight;
        std::copy(raster.pixels.begin(), raster.pixels.end(), picture->pixels);
    }
    FreeGraphPtr(h);
    return r;
}
