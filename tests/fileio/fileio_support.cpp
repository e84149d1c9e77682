/*
 * Runs outside scripts and program statements for the interchange tests, builds and splits the
 * text they exchange, and decodes PNG images into plain pixels. FixtureFolder goes through
 * RunChecker, so a missing tool reaches the caller as the text of a failed run. GroupedPrint
 * writes statements whose output Rows can take apart again. ReadPng fills the pixel array that the
 * counting methods of PngImage then read. The only state kept between calls is the fixture folder
 * and its failure text.
 */
#include "tests/fileio/fileio_support.h"

#include <strings.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* const kPython = "/usr/bin/python3";

}  // namespace

// The child writes to files in a folder of its own, and these are read back only after it has
// ended. A child that can't start returns early, with the reason in `why` and no output.
RunResult RunChecker(const std::string& script, const std::vector<std::string>& args) {
    std::string folder = NewRunFolder("checker");
    ChildSpec spec;
    spec.argv = {kPython, std::string(ORV_FILEIO_SCRIPTS) + "/" + script};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.outFile = folder + "/out.txt";
    spec.errFile = folder + "/err.txt";
    RunResult r;
    ChildProcess child;
    std::string why;
    r.started = child.Start(spec, &why);
    r.why = why;
    if (!r.started) return r;
    r.timedOut = !child.WaitExit(ScaledMs(120000));
    // A child still running at the limit is ended first, so the exit code, signal and output read
    // below belong to a finished process.
    if (r.timedOut) child.Kill();
    r.exitCode = child.ExitCode();
    r.signal = child.Signal();
    r.out = ReadTextFile(spec.outFile);
    r.err = ReadTextFile(spec.errFile);
    return r;
}

// The outcome of the first call is kept for the whole process, failure included, so a broken tool
// is run once and not again for each test. The returned reference is to a static string and stays
// valid.
const std::string& FixtureFolder(std::string* why) {
    static std::string folder, failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string made = NewRunFolder("fixtures");
        RunResult r = RunChecker("make_fixtures.py", {made});
        if (r.Succeeded())
            folder = made;
        else
            failure = "the fixtures could not be made (python3-ezdxf, python3-pyshp, python3-shapely): " +
                      r.Describe();
    }
    // Written on success too, where it becomes empty.
    if (why) *why = failure;
    return folder;
}

RunResult RunIn(const std::string& dir, const std::string& body, const std::string& name) {
    RunOptions o;
    o.workDir = dir;
    PrepareRunFolders(&o);
    return RunStatements(std::string(kWorkspaceHeader) + body, o, name);
}

// Empty cells are kept, so columns hold their places: "a||b" gives three cells, and a bar at the
// end of a line gives an empty last cell.
std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find('|') == std::string::npos) continue;
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (;;) {
            std::size_t bar = line.find('|', at);
            cells.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// The "groups" line holds no bar, so Rows skips it and returns the data rows alone. The number of
// rows printed is the caller's `rows`, not the number of groups found.
std::string GroupedPrint(const std::string& table, const std::string& key, int rows) {
    std::string s = "Select " + key +
                    ", Count(*), Sum(Area(obj, \"sq m\")), Sum(ObjectLen(obj, \"m\")) From " + table +
                    " Group By 1 Order By 1 Into Grouped\n";
    s += "Print \"groups \" + TableInfo(Grouped, 8)\n";
    s += "Fetch First From Grouped\n";
    for (int i = 0; i < rows; ++i)
        s += "Print Grouped.col1 + \"|\" + Grouped.col2 + \"|\" + Grouped.col3 + \"|\" + Grouped.col4\n"
             "Fetch Next From Grouped\n";
    return s;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool FileThere(const std::string& path) {
    // With the error code, a path that can't be examined counts as absent instead of throwing.
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& stem) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that can't be opened gives an empty list. The order of the names is unspecified.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        if (n.size() >= stem.size() && strncasecmp(n.c_str(), stem.c_str(), stem.size()) == 0)
            names.push_back(n);
    }
    return names;
}

std::string Quote(const std::string& path) {
    return "\"" + path + "\"";
}

// ---- PNG -----------------------------------------------------------------------------

std::uint32_t PngImage::At(int x, int y) const {
    // Pixels hold 24 bits, so this value for a point outside the image equals no real colour, and
    // CountNear may run over the edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
}

int PngImage::CountNear(int x, int y, int radius, std::uint32_t colour) const {
    int n = 0;
    // Both ends are included: a radius of 1 looks at 9 pixels.
    for (int v = y - radius; v <= y + radius; ++v)
        for (int h = x - radius; h <= x + radius; ++h) n += At(h, v) == colour;
    return n;
}

long PngImage::Count(std::uint32_t colour) const {
    long n = 0;
    for (std::uint32_t p : pixels) n += p == colour;
    return n;
}

namespace {

// Needs four bytes from `at`. The step through unsigned char keeps bytes above 127 from being
// sign-extended into the higher ones.
std::uint32_t BigEndian(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b. With a = 10, b = 20, c = 15
// the estimate is 15 and c wins.
int Paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

bool ReadPng(const std::string& path, PngImage* image, std::string* why) {
    std::string s = ReadTextFile(path);
    if (s.size() < 8 || s.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        *why = path + " is not a PNG file";
        return false;
    }
    std::string idat, palette;
    int depth = 0, colourType = 0, interlace = 0;
    std::size_t at = 8;
    // A chunk takes 12 bytes beside its data: length, type and a checksum, which is stepped over.
    while (at + 12 <= s.size()) {
        std::uint32_t length = BigEndian(s, at);
        std::string type = s.substr(at + 4, 4);
        if (at + 12 + length > s.size()) break;
        std::string data = s.substr(at + 8, length);
        if (type == "IHDR" && length >= 13) {
            image->width = static_cast<int>(BigEndian(data, 0));
            image->height = static_cast<int>(BigEndian(data, 4));
            depth = static_cast<unsigned char>(data[8]);
            colourType = static_cast<unsigned char>(data[9]);
            interlace = static_cast<unsigned char>(data[12]);
        } else if (type == "PLTE") {
            palette = data;
        } else if (type == "IDAT") {
            // The chunks are pieces of one zlib stream, so they are joined before inflating.
            idat += data;
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 3 ? 1 : colourType == 4 ? 2 : 4;
    // A file without a header chunk ends here too, as its depth is still 0.
    if (depth != 8 || interlace != 0 || image->width <= 0 || image->height <= 0 ||
        (colourType == 3 && palette.empty())) {
        *why = path + ": only 8-bit images without interlacing are read";
        return false;
    }
    std::size_t stride = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(channels);
    // Each row has one filter byte before its pixels: 10 RGB pixels take 30 + 1 bytes.
    std::vector<unsigned char> raw((stride + 1) * static_cast<std::size_t>(image->height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // Too much data fails the call; too little shows in `rawSize`, which zlib sets to the bytes
    // produced.
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        rawSize != raw.size()) {
        *why = path + ": the image data does not inflate to its size";
        return false;
    }
    // The filters take the row above the first one as zeros.
    std::vector<unsigned char> prev(stride, 0), row(stride);
    image->pixels.assign(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height), 0);
    for (int y = 0; y < image->height; ++y) {
        const unsigned char* line = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
        int filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            int x = line[1 + i];
            // Here a is the same channel of the pixel to the left, b the one above and c the one
            // above left, with 0 beyond the left edge.
            int a = i >= static_cast<std::size_t>(channels) ? row[i - static_cast<std::size_t>(channels)] : 0;
            int b = prev[i];
            int c =
                i >= static_cast<std::size_t>(channels) ? prev[i - static_cast<std::size_t>(channels)] : 0;
            int v = filter == 1   ? x + a
                    : filter == 2 ? x + b
                    : filter == 3 ? x + (a + b) / 2
                    : filter == 4 ? x + Paeth(a, b, c)
                                  : x;
            // Filter sums wrap at 256: 200 + 100 gives 44.
            row[i] = static_cast<unsigned char>(v & 0xFF);
        }
        for (int x = 0; x < image->width; ++x) {
            const unsigned char* p =
                row.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
            std::uint32_t r, g, b;
            if (colourType == 3) {
                // Palette entries are three bytes each, so index 2 starts at byte 6. An index past
                // the palette gives black.
                std::size_t k = static_cast<std::size_t>(p[0]) * 3;
                r = k + 2 < palette.size() ? static_cast<unsigned char>(palette[k]) : 0;
                g = k + 2 < palette.size() ? static_cast<unsigned char>(palette[k + 1]) : 0;
                b = k + 2 < palette.size() ? static_cast<unsigned char>(palette[k + 2]) : 0;
            } else if (channels <= 2) {
                // For grey with alpha, the second byte is dropped.
                r = g = b = p[0];
            } else {
                r = p[0], g = p[1], b = p[2];
            }
            image->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) +
                          static_cast<std::size_t>(x)] = r << 16 | g << 8 | b;
        }
        // The next row's filters need these decoded bytes, not the filtered ones.
        prev = row;
    }
    return true;
}
