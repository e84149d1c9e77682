/*
 * Runs a private X server, with a window manager if asked, and drives programs on it as a user
 * would: it finds their windows, sends mouse and key input, and reads the screen back as pictures.
 * Start must succeed before the rest is of use, since nearly everything goes through the one
 * connection it opens. An XDesk and the programs launched on it point at each other, so whichever
 * goes first has to unhook itself. Pictures are plain RGB arrays with their own PNG reader and
 * writer, and the counting functions compare or summarise them.
 */
#include "tests/support/xdesk.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace {

// Windows vanish between a listing and a look at them; Xlib's default
// handler would end the test program for that.
int gLastXError = 0;
// Returning lets the failed request report through its own result, so code that looks at windows
// has to check those results and treat a failure as a window that has gone.
int QuietErrors(Display*, XErrorEvent* e) {
    gLastXError = e->error_code;
    return 0;
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Reads until a newline, the end of the pipe, an error or the time limit. Digits without their
// newline count as nothing: "1" might be the start of "12", and connecting to the wrong display
// would be worse than failing.
std::string ReadDisplayLine(int fd, int timeoutMs) {
    std::string text;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Without O_NONBLOCK a server that starts but never writes would hold read() for good, and the
    // time limit in the loop would not be looked at.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        char buffer[64];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0)
            break;
        else if (errno == EAGAIN || errno == EINTR)
            Pause(2);
        else
            break;
    }
    std::size_t nl = text.find('\n');
    return nl == std::string::npos ? std::string() : text.substr(0, nl);
}

// The environment of the desktop's own programs (server, manager): the
// test's, without its display, bus or settings.
std::vector<std::string> DeskEnvironment(const std::string& folder, const std::string& display) {
    RunOptions o;
    o.folder = folder;
    o.configHome = folder + "/config";
    o.registry = folder + "/registry.txt";
    PrepareRunFolders(&o);
    std::vector<std::string> env = ProgramEnvironment(o);
    // The platform setting of the test environment would keep a Qt program off the X display, so
    // it is dropped here. The server itself is given an empty display name, and then no DISPLAY is
    // added.
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string& e) { return e.rfind("QT_QPA_PLATFORM=", 0) == 0; }),
              env.end());
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    return env;
}

// A small, fixed configuration: no key bindings of the manager's own that
// could take a key meant for the program, and no mouse bindings on the
// client area: the passive grab openbox takes for them replays the press in a
// way Qt's menu bar misses. A click still focuses: the program asks for it.
const char kOpenboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse><focusLast>yes</focusLast>
    <underMouse>no</underMouse><focusDelay>0</focusDelay><raiseOnFocus>no</raiseOnFocus></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout><keepBorder>yes</keepBorder>
    <animateIconify>no</animateIconify></theme>
  <desktops><number>1</number><firstdesk>1</firstdesk><popupTime>0</popupTime></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard><chainQuitKey></chainQuitKey></keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold><doubleClickTime>500</doubleClickTime><screenEdgeWarpTime>0</screenEdgeWarpTime>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
  <menu><hideDelay>0</hideDelay></menu>
  <applications></applications>
</openbox_config>
)";

Atom Intern(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// The values of a 32-bit property (CARDINAL, WINDOW, ATOM); empty when absent.
std::vector<unsigned long> LongProperty(Display* d, Window w, const char* name, Atom type) {
    // Xlib hands format-32 values over as an array of unsigned long, 8 bytes apart on 64-bit
    // Linux, so they must not be read as 32-bit integers. The request is for at most 4096 values.
    // A property of another type than the one asked for comes back with a count of zero, which
    // leaves the result empty.
    std::vector<unsigned long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, Intern(d, name), 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        auto* longs = reinterpret_cast<unsigned long*>(data);
        out.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return out;
}

std::string TextProperty(Display* d, Window w, const char* name, Atom type) {
    // The length limit is in 32-bit units, so 4096 allows 16384 bytes of text. The bytes are taken
    // by count, not up to a zero byte.
    std::string out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, Intern(d, name), 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        out.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return out;
}

// ---- PNG -------------------------------------------------------------------------------------

void PutBig32(std::string* out, std::uint32_t v) {
    out->push_back(static_cast<char>(v >> 24));
    out->push_back(static_cast<char>(v >> 16));
    out->push_back(static_cast<char>(v >> 8));
    out->push_back(static_cast<char>(v));
}

// Writes a PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// checksum covers type and data, which is why those two are joined first. An empty IEND therefore
// takes 12 bytes and has length 0.
void PutChunk(std::string* out, const char* type, const std::string& data) {
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out->append(body);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    PutBig32(out, static_cast<std::uint32_t>(crc));
}

// A plus sign separates parts only when something stands before it, so the plus key itself can be
// named: "ctrl+s" gives "ctrl" and "s", "ctrl++" gives "ctrl" and "+", and "+" alone stays "+".
std::vector<std::string> SplitChord(const std::string& chord) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : chord) {
        if (c == '+' && !part.empty()) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The code points of UTF-8 text (a byte that is not UTF-8 stands for itself).
std::vector<std::uint32_t> CodePoints(const std::string& text) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow. For the euro sign, E2 82 AC, two follow: 0x02
        // from the lead, then 0x82 from adding the low six bits of 82, then 0x20AC from those of
        // AC.
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        std::uint32_t cp = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
        if (i + extra >= text.size() + (extra ? 0 : 1)) extra = 0;
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // A wrong continuation byte drops the whole guess and steps on by one byte, so the
        // characters after a stray byte are still read from their own start.
        if (!ok) {
            cp = b;
            extra = 0;
        }
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

}  // namespace

// ---- colours, rectangles, images -----------------------------------------------------------

bool Rgb::Near(const Rgb& o, int t) const {
    // Each channel is compared by itself and the limit is included: with a tolerance of 2, 100
    // matches 102 but not 103, whatever the other two channels do.
    return std::abs(r - o.r) <= t && std::abs(g - o.g) <= t && std::abs(b - o.b) <= t;
}

std::string Rgb::Hex() const {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", r, g, b);
    return s;
}

Rect Rect::Intersect(const Rect& o) const {
    int l = std::max(x, o.x), t = std::max(y, o.y);
    int r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
    // Rectangles that merely touch share no pixel. The result then has zero width and height
    // rather than negative ones, so sizes worked out from it stay valid.
    if (r <= l || b <= t) return Rect{l, t, 0, 0};
    return Rect{l, t, r - l, b - t};
}

std::string Rect::Describe() const {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
}

Rgb Image::At(int x, int y) const {
    // Points outside the picture read as a default Rgb, so callers may probe past an edge; Set
    // ignores such points in the same way.
    if (x < 0 || y < 0 || x >= width || y >= height) return Rgb{};
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

void Image::Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

Image Image::Crop(const Rect& area) const {
    // The area is in the picture's own coordinates and is cut to its bounds. The origin moves
    // along, so the screen position of a pixel is still origin plus offset: a picture taken at
    // 100,50 and cropped from 10,5 gets the origin 110,55.
    Rect r = area.Intersect(Bounds());
    Image out;
    out.width = r.w;
    out.height = r.h;
    out.originX = originX + r.x;
    out.originY = originY + r.y;
    out.rgb.resize(static_cast<std::size_t>(r.w) * std::max(r.h, 0) * 3);
    for (int y = 0; y < r.h; ++y)
        std::memcpy(&out.rgb[static_cast<std::size_t>(y) * r.w * 3],
                    &rgb[(static_cast<std::size_t>(r.y + y) * width + r.x) * 3],
                    static_cast<std::size_t>(r.w) * 3);
    return out;
}

bool Image::SavePng(const std::string& path) const {
    if (Empty()) return false;
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBig32(&header, static_cast<std::uint32_t>(width));
    PutBig32(&header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    PutChunk(&png, "IHDR", header);
    // Each row is preceded by its filter number, here 0 for unfiltered bytes. A picture 2 pixels
    // wide and 2 high thus packs 2 * (1 + 6) = 14 bytes.
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.append(reinterpret_cast<const char*>(&rgb[static_cast<std::size_t>(y) * width * 3]),
                   static_cast<std::size_t>(width) * 3);
    }
    // compressBound gives the largest size the packed data can reach; compress2 then writes the
    // real size into the same variable, and the buffer is cut to it before it becomes a chunk.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(size);
    PutChunk(&png, "IDAT", packed);
    PutChunk(&png, "IEND", "");
    return WriteTextFile(path, png);
}

namespace {
std::uint32_t Big32(const std::string& s, std::size_t at) {
    // The step through unsigned char matters: a plain char of 0x80 or more may be negative and
    // would fill the upper bits with ones.
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// PNG's predictor: of left (a), above (b) and above-left (c), the one nearest to a + b - c. Ties
// must go to a, then b, as in the encoder. With 10, 20 and 15 the sum is 15, the distances are 5,
// 5 and 0, and c is taken.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}
}  // namespace

// Reads 8-bit RGB or RGBA files without interlacing and refuses other kinds. The picture's own
// fields are set only after everything has been decoded, so a failed load leaves the old picture
// as it was.
bool Image::LoadPng(const std::string& path) {
    const std::string png = ReadTextFile(path);
    if (png.size() < 8 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return false;
    std::string packed;
    int w = 0, h = 0, channels = 0;
    // A chunk takes 12 bytes besides its data: 4 of length, 4 of type, 4 of checksum. The checksum
    // is stepped over, not compared. A length that runs past the end of the file fails the load
    // before any of the data is touched.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = Big32(png, at);
        if (at + 12 + length > png.size()) return false;
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR" && length >= 13) {
            w = static_cast<int>(Big32(png, at + 8));
            h = static_cast<int>(Big32(png, at + 12));
            const int depth = static_cast<unsigned char>(png[at + 16]),
                      colour = static_cast<unsigned char>(png[at + 17]);
            // With the data starting at offset 8 of the chunk, offsets 16, 17 and 20 hold the
            // depth, the colour type and the interlace method. Colour type 2 has three channels
            // and 6 has four.
            if (depth != 8 || png[at + 20] != 0 || (colour != 2 && colour != 6)) return false;
            channels = colour == 2 ? 3 : 4;
        } else if (type == "IDAT") {
            // The compressed stream may be split over several IDAT chunks at arbitrary places, so
            // the pieces are joined in file order and unpacked once.
            packed.append(png, at + 8, length);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    // Catches a file without a usable IHDR, as the channel count is still zero then, and sizes
    // that turn negative as int.
    if (w <= 0 || h <= 0 || !channels) return false;
    const std::size_t stride = static_cast<std::size_t>(w) * channels;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(h) * (stride + 1));
    uLongf size = static_cast<uLongf>(raw.size());
    // The unpacked size has to match the header exactly: h rows of one filter byte plus the
    // stride. Less would leave zeroed rows that pass for picture data.
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        size != raw.size())
        return false;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(h) * stride);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* out = &rows[y * stride];
        const std::uint8_t* up = y > 0 ? &rows[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // a, b and c are the same channel in the pixel to the left, above, and above-left,
            // with 0 beyond the edges. They are read from rows already restored, not from the
            // filtered input, so the rows have to be done from the top and the bytes from the
            // left.
            const int a = i >= static_cast<std::size_t>(channels) ? out[i - channels] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= static_cast<std::size_t>(channels) ? up[i - channels] : 0;
            int v = in[i];
            switch (filter) {
                case 0:
                    break;
                case 1:
                    v += a;
                    break;
                case 2:
                    v += b;
                    break;
                case 3:
                    v += (a + b) / 2;
                    break;
                case 4:
                    v += Paeth(a, b, c);
                    break;
                default:
                    return false;
            }
            // The sum is kept modulo 256, as PNG defines it: a stored 200 with a left neighbour of
            // 100 gives 300, which becomes 44.
            out[i] = static_cast<std::uint8_t>(v);
        }
    }
    width = w;
    height = h;
    // Red, green and blue are copied and a fourth channel is skipped, so transparency is lost
    // without blending: a clear pixel keeps the colour stored beneath it.
    rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
    for (std::size_t p = 0; p < static_cast<std::size_t>(w) * h; ++p)
        for (int k = 0; k < 3; ++k) rgb[p * 3 + k] = rows[p * channels + k];
    return true;
}

namespace {
Rect AreaOf(const Image& image, const Rect& area) {
    // An empty area stands for the whole picture in the functions below. An area that has a size
    // but lies outside the picture is different: it is cut to nothing, and the counts come out as
    // 0.
    return area.Empty() ? image.Bounds() : area.Intersect(image.Bounds());
}
// Packs a colour into one number, 0xRRGGBB, for use as a map key; DominantColour takes it apart
// again with the same shifts.
std::uint32_t Key(Rgb c) {
    return (static_cast<std::uint32_t>(c.r) << 16) | (c.g << 8) | c.b;
}
}  // namespace

long CountColour(const Image& image, Rgb colour, const Rect& area, int tolerance) {
    Rect r = AreaOf(image, area);
    long n = 0;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x)
            if (image.At(x, y).Near(colour, tolerance)) ++n;
    return n;
}

long CountDiffering(const Image& a, const Image& b, const Rect& area, int tolerance) {
    // Pictures of different sizes give -1, which keeps them apart from 0 for no difference; a
    // caller that tests for more than zero would miss it.
    if (a.width != b.width || a.height != b.height) return -1;
    Rect r = AreaOf(a, area);
    long n = 0;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x)
            if (!a.At(x, y).Near(b.At(x, y), tolerance)) ++n;
    return n;
}

Rgb DominantColour(const Image& image, const Rect& area, double* share) {
    Rect r = AreaOf(image, area);
    std::unordered_map<std::uint32_t, long> counts;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x) ++counts[Key(image.At(x, y))];
    std::uint32_t best = 0;
    long bestCount = 0;
    // The map has no fixed order, so a tie goes to the smaller packed colour. With equal counts of
    // black and white the answer is black on every run.
    for (const auto& [k, n] : counts)
        if (n > bestCount || (n == bestCount && k < best)) {
            best = k;
            bestCount = n;
        }
    long total = static_cast<long>(r.w) * std::max(r.h, 0);
    // The share is the winner's part of the area, from 0 to 1: 75 of 100 pixels give 0.75. An
    // empty area gives 0 instead of a division by zero.
    if (share) *share = total > 0 ? static_cast<double>(bestCount) / total : 0;
    return Rgb{static_cast<std::uint8_t>(best >> 16), static_cast<std::uint8_t>(best >> 8),
               static_cast<std::uint8_t>(best)};
}

long DistinctColours(const Image& image, const Rect& area) {
    Rect r = AreaOf(image, area);
    std::unordered_map<std::uint32_t, long> counts;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x) ++counts[Key(image.At(x, y))];
    return static_cast<long>(counts.size());
}

Rect InkBounds(const Image& image, Rgb ground) {
    // The edges start inside out, left at the width and right at -1, so the first pixel that
    // differs sets all four. If none does, right is still -1 and the result is a default Rect. The
    // comparison is exact, without a tolerance.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) != ground) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

std::vector<int> RowsWithContent(const Image& image, const Rect& area, int tolerance) {
    Rect r = AreaOf(image, area);
    // The background is taken to be the commonest colour of the area, so the caller need not know
    // it. A crowded area, where the content covers more pixels than the ground, turns the answer
    // round.
    Rgb ground = DominantColour(image, r);
    std::vector<int> rows;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x)
            if (!image.At(x, y).Near(ground, tolerance)) {
                // Row numbers count from the top of the area after it is cut to the picture, not
                // from the top of the picture. One differing pixel is enough, and the break keeps
                // a row from being listed twice.
                rows.push_back(y - r.y);
                break;
            }
    return rows;
}

std::string KeepShot(const Image& image, const std::string& name) {
    const char* dir = std::getenv("ORV_SHOT_DIR");
    // Pictures are kept only when ORV_SHOT_DIR names a folder. An empty result means that nothing
    // was written, either for want of that or because saving failed.
    if (!dir || !*dir) return std::string();
    std::string path = std::string(dir) + "/" + name + ".png";
    return image.SavePng(path) ? path : std::string();
}

// ---- the desktop -------------------------------------------------------------------------------

bool DeskToolsPresent(std::string* why, bool windowManager) {
    if (!ToolPresent("Xvfb")) {
        if (why) *why = "Xvfb is not installed (scripts/install-deps installs xvfb)";
        return false;
    }
    if (windowManager && !ToolPresent("openbox")) {
        if (why) *why = "openbox is not installed (scripts/install-deps installs it)";
        return false;
    }
    return true;
}

XDesk::XDesk() = default;
XDesk::XDesk(const Options& options) : options_(options) {}

XDesk::~XDesk() {
    Stop();
}

// Brings up the server, the connection and then the manager, each waiting for the one before. It
// stops whatever ran earlier, so it can be called again on the same object, and a failure past the
// server's start goes through Stop so that no process is left behind.
bool XDesk::Start(std::string* why) {
    Stop();
    if (!DeskToolsPresent(why, options_.windowManager)) return false;
    folder_ = NewRunFolder("desk");
    int fds[2];
    // O_CLOEXEC keeps the pipe out of other child processes. The server gets its writing end
    // through keepFds; a copy held elsewhere would keep the pipe open after the server died.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (why) *why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    std::string screen = std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x" +
                         std::to_string(options_.depth);
    ChildSpec server;
    // -displayfd picks a free display and says which once it accepts
    // connections; only the local socket, no screen saver, no cursor in the pictures.
    server.argv = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                   "-nolisten", "tcp",        "-noreset",
                   "-nocursor", "-s",         "0",
                   "-dpi",      "96",         "-screen",
                   "0",         screen};
    server.env = DeskEnvironment(folder_, "");
    server.dir = folder_;
    server.keepFds = {fds[1]};
    server.errFile = folder_ + "/xvfb.log";
    bool started = xvfb_.Start(server, why);
    // Our copy of the writing end must go before the read. Otherwise a server that dies early
    // never shows as the end of the pipe, and the whole time limit passes.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }
    std::string number = ReadDisplayLine(fds[0], ScaledMs(15000));
    close(fds[0]);
    if (number.empty()) {
        if (why) *why = "Xvfb gave no display number: " + ReadTextFile(folder_ + "/xvfb.log");
        Stop();
        return false;
    }
    display_ = ":" + number;
    // The handler is process-wide in Xlib, so it also applies to other connections of the test
    // program and stays in place after Stop.
    XSetErrorHandler(QuietErrors);
    x_ = XOpenDisplay(display_.c_str());
    if (!x_) {
        if (why) *why = "cannot connect to Xvfb at " + display_;
        Stop();
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // Mouse and key input is sent through XTEST, so a server without it is refused here rather
    // than at the first click.
    if (!XTestQueryExtension(x_, &event, &error, &major, &minor)) {
        if (why) *why = "Xvfb offers no XTEST extension";
        Stop();
        return false;
    }
    if (options_.windowManager) {
        std::string config = folder_ + "/openbox-rc.xml";
        WriteTextFile(config, kOpenboxConfig);
        ChildSpec wm;
        wm.argv = {"openbox", "--sm-disable", "--config-file", config};
        wm.env = DeskEnvironment(folder_, display_);
        wm.dir = folder_;
        wm.outFile = folder_ + "/wm.log";
        wm.errFile = folder_ + "/wm.log";
        if (!wm_.Start(wm, why)) {
            Stop();
            return false;
        }
        // The manager is ready once it owns the screen's manager selection
        // and has said so on the root (_NET_SUPPORTING_WM_CHECK).
        Atom selection = Intern(x_, "WM_S0");
        bool up = WaitUntil(
            [&] {
                // A manager that has ended also stops the wait, so a failed start is reported at
                // once. That is why Running is asked again below before the start counts as good.
                if (!wm_.Running()) return true;
                if (XGetSelectionOwner(x_, selection) == 0) return false;
                return !LongProperty(x_, DefaultRootWindow(x_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
                            .empty();
            },
            15000);
        if (!up || !wm_.Running() || !ManagerServes()) {
            if (why) *why = "the window manager did not start: " + ReadTextFile(folder_ + "/wm.log");
            Stop();
            return false;
        }
    }
    return true;
}

// Openbox says it is there before it has entered its loop, and a window
// mapped in between may wait unmanaged until the next event wakes it. A
// window of our own that it frames (woken as needed) shows that it serves.
bool XDesk::ManagerServes() {
    Window root = DefaultRootWindow(x_);
    // The probe is a small ordinary window, not an override-redirect one, which the manager would
    // leave alone and never list.
    Window probe = XCreateSimpleWindow(x_, root, 0, 0, 8, 8, 0, 0, 0);
    XMapWindow(x_, probe);
    XSync(x_, False);
    auto listed = [&] {
        for (unsigned long id : LongProperty(x_, root, "_NET_CLIENT_LIST", XA_WINDOW))
            if (id == probe) return true;
        return false;
    };
    bool managed = WaitUntil(
        [&] {
            // The list is read first; if the probe is missing, a message is sent to wake the
            // manager and the next round looks again. The message asks for desktop 0, the zeroed
            // data field, and as the configuration has a single desktop, nothing else changes.
            if (listed()) return true;
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = root;
            e.xclient.message_type = Intern(x_, "_NET_CURRENT_DESKTOP");
            e.xclient.format = 32;
            XSendEvent(x_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
            XSync(x_, False);
            return false;
        },
        15000);
    XDestroyWindow(x_, probe);
    XSync(x_, False);
    // Waits until the probe has left the list as well, or the first look at the windows could find
    // it among those of the program under test.
    return managed && WaitUntil([&] { return !listed(); }, 5000);
}

// Takes a program off the list, so that Stop no longer reaches for it. DeskProgram's destructor
// and a launch on another desk depend on this; for a program not on the list it does nothing.
void XDesk::Forget(DeskProgram* program) {
    programs_.erase(std::remove(programs_.begin(), programs_.end(), program), programs_.end());
}

// The order is programs, connection, manager, server. Programs go first, because Close asks their
// windows to close over the connection and needs a live server. Calling it twice, or before Start,
// finds nothing to end.
void XDesk::Stop() {
    // Programs still running on this desktop end with it.
    for (DeskProgram* p : programs_) {
        if (!p->finished_ && p->program_.Pid() > 0) p->Close(3000);
        // Clears the back pointer so that a program that outlives the desk does not call Forget on
        // it from its destructor.
        p->desk_ = nullptr;
    }
    programs_.clear();
    if (x_) {
        XCloseDisplay(x_);
        x_ = nullptr;
    }
    wm_.Stop(ScaledMs(2000));
    xvfb_.Stop(ScaledMs(3000));
    display_.clear();
    // Lent key codes belong to this server's keyboard; a new server starts with its own mapping,
    // and old entries would have KeycodeFor take over keys it never lent.
    lentKeycodes_.clear();
}

bool XDesk::Launch(DeskProgram* program, const std::vector<std::string>& args, RunOptions options,
                   std::string* why) {
    if (!Ready()) {
        if (why) *why = "the virtual desktop is not running";
        return false;
    }
    options.display = display_;
    // A program object can be launched again, also on another desk. The old desk has to drop it
    // first, or both would try to end it. On the same desk it is listed once, however often it is
    // launched.
    if (program->desk_ && program->desk_ != this) program->desk_->Forget(program);
    program->desk_ = this;
    if (std::find(programs_.begin(), programs_.end(), program) == programs_.end())
        programs_.push_back(program);
    // Cleared before the start, so that the destructor and Stop know there is a run to end once
    // the program has a process id.
    program->finished_ = false;
    return program->program_.Start(args, options, why);
}

// ---- windows ------------------------------------------------------------------------------------

std::vector<unsigned long> XDesk::ClientList() {
    std::vector<unsigned long> ids;
    if (!x_) return ids;
    Window root = DefaultRootWindow(x_);
    // With a manager its list is used, because the manager may wrap client windows in frames and
    // the root's children are then not the clients. Without one, the root's own children are
    // taken, leaving out override-redirect windows such as menus and tooltips.
    if (options_.windowManager) return LongProperty(x_, root, "_NET_CLIENT_LIST", XA_WINDOW);
    Window parent = 0, rootBack = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x_, root, &rootBack, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x_, children[i], &a) && !a.override_redirect) ids.push_back(children[i]);
        }
    }
    if (children) XFree(children);
    return ids;
}

std::vector<unsigned long> XDesk::Property32(unsigned long id, const std::string& name) {
    if (!x_) return {};
    return LongProperty(x_, id, name.c_str(), AnyPropertyType);
}

std::vector<std::string> XDesk::AtomNames(unsigned long id, const std::string& name) {
    std::vector<std::string> out;
    if (!x_) return out;
    for (unsigned long atom : LongProperty(x_, id, name.c_str(), XA_ATOM)) {
        char* text = XGetAtomName(x_, static_cast<Atom>(atom));
        // An atom the server cannot name is left out, so positions in the result need not match
        // those in the property.
        if (!text) continue;
        out.push_back(text);
        XFree(text);
    }
    return out;
}

// Lists the windows below id, without id itself, each parent ahead of its children. It walks with
// a stack instead of recursion, and a window that vanishes meanwhile is skipped together with what
// was below it.
std::vector<WindowInfo> XDesk::Descendants(unsigned long id) {
    std::vector<WindowInfo> out;
    if (!x_ || !id) return out;
    std::vector<unsigned long> todo{id};
    while (!todo.empty()) {
        const unsigned long w = todo.back();
        todo.pop_back();
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x_, w, &root, &parent, &kids, &count)) continue;
        // Top-most last in the tree's order: walked first to last, depth first.
        for (unsigned int i = count; i-- > 0;) todo.push_back(kids[i]);
        if (kids) XFree(kids);
        if (w == id) continue;
        WindowInfo info = Info(w);
        if (info.id) out.push_back(info);
    }
    return out;
}

// Gathers what the server knows of one window in several requests. A window that is gone when its
// attributes are asked for returns with id 0, which is what callers test. It may also vanish later
// on; the fields read after that point then stay empty.
WindowInfo XDesk::Info(unsigned long id) {
    WindowInfo info;
    info.id = id;
    if (!x_ || !id) return info;
    XSync(x_, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_, id, &a)) {
        info.id = 0;
        return info;
    }
    info.viewable = a.map_state == IsViewable;
    info.overrideRedirect = a.override_redirect;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x_, id, &root, &parent, &kids, &count)) info.parent = parent;
    if (kids) XFree(kids);
    int rx = 0, ry = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which may be the manager's frame,
    // so the window's corner is translated to root coordinates to match the pictures and the
    // mouse.
    XTranslateCoordinates(x_, id, DefaultRootWindow(x_), 0, 0, &rx, &ry, &child);
    info.area = Rect{rx, ry, a.width, a.height};
    info.frame = info.area;
    std::vector<unsigned long> ext = LongProperty(x_, id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // The extents come as left, right, top, bottom. A client area of 400x300 at 100,120 with
    // extents 1, 1, 20, 5 has its frame at 99,100 with the size 402x325. Without the property,
    // frame and client area are the same.
    if (ext.size() == 4) {
        int l = static_cast<int>(ext[0]), r = static_cast<int>(ext[1]);
        int t = static_cast<int>(ext[2]), b = static_cast<int>(ext[3]);
        info.frame = Rect{rx - l, ry - t, a.width + l + r, a.height + t + b};
    }
    info.title = TextProperty(x_, id, "_NET_WM_NAME", Intern(x_, "UTF8_STRING"));
    // Programs that do not set the UTF-8 title may still have the older WM_NAME, which XFetchName
    // reads.
    if (info.title.empty()) {
        char* name = nullptr;
        if (XFetchName(x_, id, &name) && name) info.title = name;
        if (name) XFree(name);
    }
    XClassHint hint{};
    if (XGetClassHint(x_, id, &hint)) {
        if (hint.res_name) info.instance = hint.res_name;
        if (hint.res_class) info.className = hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    std::vector<unsigned long> pid = LongProperty(x_, id, "_NET_WM_PID", XA_CARDINAL);
    // The process id is what the program wrote on its own window. A window without the property
    // keeps the default pid and is missed by searches for a certain program.
    if (!pid.empty()) info.pid = static_cast<long>(pid[0]);
    return info;
}

std::vector<WindowInfo> XDesk::Windows(bool withPopups) {
    std::vector<WindowInfo> out;
    for (unsigned long id : ClientList()) {
        WindowInfo w = Info(id);
        if (w.id) out.push_back(w);
    }
    if (withPopups)
        for (const WindowInfo& p : Popups()) out.push_back(p);
    return out;
}

std::vector<WindowInfo> XDesk::Popups() {
    std::vector<WindowInfo> out;
    if (!x_) return out;
    Window parent = 0, rootBack = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x_, DefaultRootWindow(x_), &rootBack, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x_, children[i], &a)) continue;
            // Menus, lists and tooltips bypass the manager and so are not in its list. They are
            // recognised as direct children of the root that are mapped and marked
            // override-redirect.
            if (!a.override_redirect || a.map_state != IsViewable) continue;
            // The window manager keeps a tiny popup of its own mapped off the
            // screen: no one sees it, so it is no popup of the desktop's.
            if (a.x + a.width <= 0 || a.y + a.height <= 0 || a.x >= WidthOfScreen(a.screen) ||
                a.y >= HeightOfScreen(a.screen))
                continue;
            WindowInfo w = Info(children[i]);
            if (w.id) out.push_back(w);
        }
    }
    if (children) XFree(children);
    return out;
}

WindowInfo XDesk::FindWindow(const std::string& title, long pid) {
    // The title needs to match only in part, and an empty one matches any window. A pid of zero or
    // less means any program. The first match in listing order wins, and a result with id 0 means
    // that none was found.
    for (const WindowInfo& w : Windows())
        if (w.viewable && w.title.find(title) != std::string::npos && (pid <= 0 || w.pid == pid)) return w;
    return WindowInfo{};
}

WindowInfo XDesk::FindWindowByClass(const std::string& name, long pid) {
    for (const WindowInfo& w : Windows())
        if (w.viewable && (w.instance == name || w.className == name) && (pid <= 0 || w.pid == pid)) return w;
    return WindowInfo{};
}

// Asks the test about visible windows, popups included, until one matches. The window is copied
// out of the loop, so a time-out gives back a default WindowInfo.
WindowInfo XDesk::WaitForWindow(const std::function<bool(const WindowInfo&)>& match, int timeoutMs) {
    WindowInfo found;
    WaitUntil(
        [&] {
            for (const WindowInfo& w : Windows(true))
                if (w.viewable && match(w)) {
                    found = w;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

WindowInfo XDesk::WaitForTitle(const std::string& title, long pid, int timeoutMs) {
    return WaitForWindow(
        [&](const WindowInfo& w) {
            // Leaves override-redirect windows out, so a tooltip or menu that carries the same
            // text is not taken for the program's window.
            return !w.overrideRedirect && w.title.find(title) != std::string::npos &&
                   (pid <= 0 || w.pid == pid);
        },
        timeoutMs);
}

// Succeeds as soon as one look finds no visible match, so a window that has not appeared yet
// counts as gone. Wait for it to appear before waiting for it to leave.
bool XDesk::WaitForNoWindow(const std::function<bool(const WindowInfo&)>& match, int timeoutMs) {
    return WaitUntil(
        [&] {
            for (const WindowInfo& w : Windows(true))
                if (w.viewable && match(w)) return false;
            return true;
        },
        timeoutMs);
}

unsigned long XDesk::FocusWindow() {
    if (!x_) return 0;
    Window w = 0;
    int revert = 0;
    XGetInputFocus(x_, &w, &revert);
    // The server may answer with None (0) or PointerRoot (1) in place of a window; both come back
    // as 0.
    return w > PointerRoot ? w : 0;
}

// Sends the request a title bar's close button would cause, so the program may clean up, ask a
// question or refuse. It returns once the server has the message, not when the window is gone.
void XDesk::CloseWindow(unsigned long id) {
    if (!x_ || !id) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = Intern(x_, "WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(Intern(x_, "WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, id, False, NoEventMask, &e);
    Sync();
}

void XDesk::Activate(unsigned long id) {
    if (!x_ || !id) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = Intern(x_, "_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager: the manager does as asked
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, DefaultRootWindow(x_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    Sync();
    // The manager hands the focus over when it gets to it: keys sent at once
    // could still reach the window before. Wait a moment for it (a window
    // that takes no focus just costs the wait).
    const int until = ScaledMs(1000);
    for (int waited = 0; waited < until; waited += 10) {
        // The focus may sit on a child of the window asked for, so the walk goes up from the
        // focused window until it meets id or reaches a child of the root. If the focus never gets
        // there, the function returns after the wait without telling the caller.
        for (Window w = FocusWindow(); w > PointerRoot;) {
            if (w == id) return;
            Window root = 0, parent = 0, *kids = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x_, w, &root, &parent, &kids, &count)) break;
            if (kids) XFree(kids);
            if (parent == root) break;
            w = parent;
        }
        Pause(10);
    }
}

void XDesk::Maximize(unsigned long id, bool on) {
    if (!x_ || !id) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = Intern(x_, "_NET_WM_STATE");
    e.xclient.format = 32;
    // Both directions travel in one message, so the window is not first made tall and then wide.
    // The size changes when the manager acts on it, so callers have to wait for the new area.
    e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    e.xclient.data.l[1] = static_cast<long>(Intern(x_, "_NET_WM_STATE_MAXIMIZED_VERT"));
    e.xclient.data.l[2] = static_cast<long>(Intern(x_, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    e.xclient.data.l[3] = 2;
    XSendEvent(x_, DefaultRootWindow(x_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    Sync();
}

// ---- input ------------------------------------------------------------------------------------------

void XDesk::Sync() {
    if (x_) XSync(x_, False);
}

// Common path for input. XSync returns once the server has worked through the events, so they keep
// their order across calls. Whether the program has handled them is another matter, and a test has
// to wait for their effect.
void XDesk::Fake(const std::function<void()>& send) {
    if (!x_) return;
    send();
    XSync(x_, False);
}

void XDesk::MouseMove(int x, int y) {
    // Coordinates are those of the root window, as in WindowInfo areas; -1 means the screen the
    // pointer is on.
    Fake([&] { XTestFakeMotionEvent(x_, -1, x, y, CurrentTime); });
}

void XDesk::ButtonDown(int button) {
    Fake([&] { XTestFakeButtonEvent(x_, static_cast<unsigned>(button), True, CurrentTime); });
}

void XDesk::ButtonUp(int button) {
    Fake([&] { XTestFakeButtonEvent(x_, static_cast<unsigned>(button), False, CurrentTime); });
}

// Sums up the look of the pointer in one number, so tests can tell that it changed shape. Its
// position is left out: moving the same arrow gives the same number.
unsigned long XDesk::PointerPicture() {
    if (!x_) return 0;
    int event = 0, error = 0;
    if (!XFixesQueryExtension(x_, &event, &error)) return 0;
    XFixesCursorImage* c = XFixesGetCursorImage(x_);
    if (!c) return 0;
    // FNV-1a over the fields a person sees.
    unsigned long h = 1469598103934665603ul;
    auto mix = [&h](unsigned long v) { h = (h ^ v) * 1099511628211ul; };
    mix(c->width);
    mix(c->height);
    mix(c->xhot);
    mix(c->yhot);
    const std::size_t n = static_cast<std::size_t>(c->width) * c->height;
    // Each pixel is in an unsigned long, of which the low 32 bits carry the colour; the mask keeps
    // the rest out of the number.
    for (std::size_t i = 0; i < n; ++i) mix(c->pixels[i] & 0xFFFFFFFFul);
    XFree(c);
    // 0 is kept for a pointer that could not be read, so a real picture that comes to 0 is
    // reported as 1.
    return h ? h : 1;
}

void XDesk::Click(int x, int y, int button) {
    MouseMove(x, y);
    ButtonDown(button);
    ButtonUp(button);
}

void XDesk::DoubleClick(int x, int y, int button) {
    // The pointer stays put between the two clicks, and no pause separates them, so they fall well
    // inside a usual double-click time.
    Click(x, y, button);
    ButtonDown(button);
    ButtonUp(button);
}

void XDesk::Wheel(int x, int y, int clicks) {
    MouseMove(x, y);
    // X reports the wheel as buttons: 4 for up, 5 for down, with a press and a release for each
    // notch. A count of 3 is three notches up, -2 is two down, and 0 just moves the pointer.
    int button = clicks > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(clicks); ++i) {
        ButtonDown(button);
        ButtonUp(button);
    }
}

void XDesk::Drag(int fromX, int fromY, int toX, int toY, int button, int steps) {
    MouseMove(fromX, fromY);
    ButtonDown(button);
    // At least one step, so that the pointer reaches the end point and the division below has a
    // divisor.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target. From x 10 to
        // 25 in 4 steps the pointer goes to 13, 17, 21 and 25.
        MouseMove(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        // Programs coalesce motion; a pause between steps lets each one be seen.
        Pause(5);
    }
    ButtonUp(button);
}

// Finds the key that produces a symbol, first among plain keys and then among shifted ones,
// setting shift for the latter. Failing that, it changes the server's keyboard mapping. A return
// of 0 means that no key could be had; it is no valid key code.
int XDesk::KeycodeFor(unsigned long keysym, bool* shift) {
    *shift = false;
    int min = 0, max = 0;
    XDisplayKeycodes(x_, &min, &max);
    for (int code = min; code <= max; ++code)
        if (XkbKeycodeToKeysym(x_, static_cast<KeyCode>(code), 0, 0) == keysym) return code;
    for (int code = min; code <= max; ++code) {
        if (XkbKeycodeToKeysym(x_, static_cast<KeyCode>(code), 0, 1) == keysym) {
            *shift = true;
            return code;
        }
    }
    // Not on the keyboard: lend it a key that has no symbol, a new one for
    // every symbol while there are any. Mapping one key again and again lets
    // a busy client read a key with the symbol it had a moment before.
    int code = 0;
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(x_, static_cast<KeyCode>(min), max - min + 1, &perCode);
    // Searches from the highest code down for a key whose every column is empty, so a key that
    // carries a symbol in a rarer column is not taken.
    for (int c = max; c >= min && map && !code; --c) {
        bool empty = true;
        for (int k = 0; k < perCode; ++k)
            if (map[(c - min) * perCode + k] != NoSymbol) empty = false;
        if (empty) code = c;
    }
    if (map) XFree(map);
    if (!code) {
        // With no empty key left, the one lent longest ago is mapped anew and moves to the end of
        // the queue. Its earlier symbol is gone from the keyboard and has to be lent again when
        // next needed.
        if (lentKeycodes_.empty()) return 0;
        code = lentKeycodes_.front();
        lentKeycodes_.erase(lentKeycodes_.begin());
    }
    lentKeycodes_.push_back(code);
    // The symbol goes on both levels, so a lent key gives it with or without Shift, and shift can
    // stay false.
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(x_, code, 2, syms, 1);
    XSync(x_, False);
    // Clients take the new mapping when its notice arrives; give them a moment.
    Pause(ScaledMs(40));
    return code;
}

// Sends one half of a key stroke, and every press needs its release or the key stays down on the
// server. Shift is not added here, so for a symbol on the shifted level the caller holds it.
bool XDesk::KeyEvent(unsigned long keysym, bool press) {
    if (!x_) return false;
    bool shift = false;
    int code = KeycodeFor(keysym, &shift);
    if (!code) return false;
    Fake([&] { XTestFakeKeyEvent(x_, static_cast<unsigned>(code), press ? True : False, CurrentTime); });
    return true;
}

namespace {
unsigned long KeysymOf(const std::string& name) {
    static const std::map<std::string, std::string> aliases = {
        {"ctrl", "Control_L"}, {"control", "Control_L"}, {"shift", "Shift_L"},      {"alt", "Alt_L"},
        {"super", "Super_L"},  {"esc", "Escape"},        {"enter", "Return"},       {"del", "Delete"},
        {"space", "space"},    {"tab", "Tab"},           {"backspace", "BackSpace"}};
    // The short names work in either case; others must be spelled as X spells them, such as "F5"
    // or "Page_Up".
    auto a = aliases.find(Lower(name));
    KeySym s = XStringToKeysym(a != aliases.end() ? a->second.c_str() : name.c_str());
    // A single character X has no name for stands for its own code, as Latin-1 symbols do: "/"
    // becomes 0x2F although its name is "slash".
    if (s == NoSymbol && name.size() == 1) s = static_cast<unsigned char>(name[0]);
    return s;
}
}  // namespace

bool XDesk::KeyDown(const std::string& key) {
    unsigned long s = KeysymOf(key);
    return s != NoSymbol && KeyEvent(s, true);
}

bool XDesk::KeyUp(const std::string& key) {
    unsigned long s = KeysymOf(key);
    return s != NoSymbol && KeyEvent(s, false);
}

// Sends a chord such as "ctrl+shift+s": the last part is the key, and the parts before it must be
// modifiers and add to those in mods. Names and key code are settled before any key is pressed, so
// a chord that fails leaves nothing held down.
bool XDesk::Key(const std::string& chord, unsigned mods) {
    if (!x_) return false;
    std::vector<std::string> parts = SplitChord(chord);
    if (parts.empty()) return false;
    std::string key = parts.back();
    parts.pop_back();
    for (const std::string& p : parts) {
        std::string m = Lower(p);
        if (m == "ctrl" || m == "control")
            mods |= kModCtrl;
        else if (m == "shift")
            mods |= kModShift;
        else if (m == "alt")
            mods |= kModAlt;
        else if (m == "super")
            mods |= kModSuper;
        else
            return false;
    }
    unsigned long sym = KeysymOf(key);
    if (sym == NoSymbol) return false;
    bool shift = false;
    int code = KeycodeFor(sym, &shift);
    if (!code) return false;
    // A capital or other shifted symbol brings its own Shift: "ctrl+A" is sent with both Control
    // and Shift down.
    if (shift) mods |= kModShift;
    std::vector<unsigned long> held;
    if (mods & kModCtrl) held.push_back(XK_Control_L);
    if (mods & kModShift) held.push_back(XK_Shift_L);
    if (mods & kModAlt) held.push_back(XK_Alt_L);
    if (mods & kModSuper) held.push_back(XK_Super_L);
    for (unsigned long m : held) KeyEvent(m, true);
    Fake([&] {
        XTestFakeKeyEvent(x_, static_cast<unsigned>(code), True, CurrentTime);
        XTestFakeKeyEvent(x_, static_cast<unsigned>(code), False, CurrentTime);
    });
    // Modifiers are let go in the reverse order of pressing, as a hand would, and after the key
    // itself, so the program sees them held for the whole stroke.
    for (auto m = held.rbegin(); m != held.rend(); ++m) KeyEvent(*m, false);
    return true;
}

// Types text one character at a time into whatever has the focus. A character without a key is
// skipped and the rest still typed, so false means incomplete text, not none.
bool XDesk::Type(const std::string& text) {
    bool ok = true;
    for (std::uint32_t cp : CodePoints(text)) {
        unsigned long sym;
        // Newline, tab and backspace are sent as their keys. Characters from 0x100 up use X's
        // Unicode range, the code point with 0x01000000 added: the euro sign, 0x20AC, becomes
        // 0x010020AC.
        if (cp == '\n')
            sym = XK_Return;
        else if (cp == '\t')
            sym = XK_Tab;
        else if (cp == 8)
            sym = XK_BackSpace;
        else if (cp < 0x100)
            sym = cp;  // Latin-1 letters are their own key symbols
        else
            sym = 0x01000000 | cp;
        bool shift = false;
        int code = KeycodeFor(sym, &shift);
        if (!code) {
            ok = false;
            continue;
        }
        if (shift) KeyEvent(XK_Shift_L, true);
        Fake([&] {
            XTestFakeKeyEvent(x_, static_cast<unsigned>(code), True, CurrentTime);
            XTestFakeKeyEvent(x_, static_cast<unsigned>(code), False, CurrentTime);
        });
        if (shift) KeyEvent(XK_Shift_L, false);
    }
    return ok;
}

// ---- pictures ----------------------------------------------------------------------------------------

Image XDesk::Shot(const Rect& area) {
    Image out;
    if (!x_) return out;
    Rect r = area.Empty() ? Screen() : area.Intersect(Screen());
    if (r.Empty()) return out;
    XSync(x_, False);
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), r.x, r.y, static_cast<unsigned>(r.w),
                              static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
    if (!image) return out;
    out.width = r.w;
    out.height = r.h;
    out.originX = r.x;
    out.originY = r.y;
    out.rgb.resize(static_cast<std::size_t>(r.w) * r.h * 3);
    // Counts the zero bits below a colour mask, the distance its value has to be shifted down: 16
    // for 0xff0000, 8 for 0xff00, 0 for 0xff.
    auto shift = [](unsigned long mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    int rs = shift(image->red_mask), gs = shift(image->green_mask), bs = shift(image->blue_mask);
    // In this common layout the bytes of a pixel lie as blue, green, red and one unused, so they
    // can be copied straight from memory. Other layouts go through XGetPixel, which makes a call
    // for each pixel.
    bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                  image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int y = 0; y < r.h; ++y) {
        std::uint8_t* dst = &out.rgb[static_cast<std::size_t>(y) * r.w * 3];
        if (direct) {
            // Rows are found through bytes_per_line, since the server may pad them beyond the
            // width.
            const auto* src = reinterpret_cast<const std::uint8_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < r.w; ++x) {
                dst[x * 3 + 0] = src[x * 4 + 2];
                dst[x * 3 + 1] = src[x * 4 + 1];
                dst[x * 3 + 2] = src[x * 4 + 0];
            }
        } else {
            for (int x = 0; x < r.w; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                dst[x * 3 + 0] = static_cast<std::uint8_t>((p & image->red_mask) >> rs);
                dst[x * 3 + 1] = static_cast<std::uint8_t>((p & image->green_mask) >> gs);
                dst[x * 3 + 2] = static_cast<std::uint8_t>((p & image->blue_mask) >> bs);
            }
        }
    }
    XDestroyImage(image);
    return out;
}

Image XDesk::CursorShot(int* hotX, int* hotY) {
    Image out;
    int event = 0, error = 0;
    if (!x_ || !XFixesQueryExtension(x_, &event, &error)) return out;
    XSync(x_, False);
    XFixesCursorImage* c = XFixesGetCursorImage(x_);
    if (!c) return out;
    out.width = c->width;
    out.height = c->height;
    // The reported position is that of the hot spot, so the picture's corner lies up and left of
    // it: a pointer at 300,200 with its hot spot at 4,2 starts at 296,198.
    out.originX = c->x - c->xhot;
    out.originY = c->y - c->yhot;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    for (int i = 0; i < out.width * out.height; ++i) {
        // Premultiplied ARGB in the low 32 bits of each long.
        const unsigned long p = c->pixels[i];
        // Alpha is dropped and the premultiplication left in, so fully clear pixels come out black
        // and soft edges darker than the pointer's own colour.
        out.rgb[static_cast<std::size_t>(i) * 3 + 0] = static_cast<std::uint8_t>((p >> 16) & 0xFF);
        out.rgb[static_cast<std::size_t>(i) * 3 + 1] = static_cast<std::uint8_t>((p >> 8) & 0xFF);
        out.rgb[static_cast<std::size_t>(i) * 3 + 2] = static_cast<std::uint8_t>(p & 0xFF);
    }
    if (hotX) *hotX = c->xhot;
    if (hotY) *hotY = c->yhot;
    XFree(c);
    return out;
}

// Copies what the screen shows at the window's client area, without the frame. A window lying on
// top is in the picture too, so raise the one wanted first.
Image XDesk::ShotWindow(unsigned long id) {
    WindowInfo w = Info(id);
    if (!w.id || !w.viewable) return Image{};
    return Shot(w.area);
}

Image XDesk::WaitForStill(const Rect& area, int quietMs, int timeoutMs) {
    Image last = Shot(area);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(timeoutMs));
    // A slower build paints more slowly: the quiet time grows with the limits.
    int quiet = std::max(ScaledMs(quietMs), quietMs);
    for (;;) {
        Pause(quiet);
        Image now = Shot(area);
        // Compares each picture with the one just before it, not with the first, so slow changes
        // restart the wait. At the time limit the latest picture is returned although the area may
        // still be changing, and the result does not tell the two cases apart.
        bool same = CountDiffering(last, now) == 0;
        last = std::move(now);
        if (same || std::chrono::steady_clock::now() >= end) return last;
    }
}

Image XDesk::WaitForPicture(const Rect& area, const std::function<bool(const Image&)>& test, int timeoutMs,
                            bool* held) {
    Image last;
    bool ok = WaitUntil(
        [&] {
            // The last picture tested is the one returned, also after a time-out, so a failing
            // test can save what it saw; held tells whether the test passed.
            last = Shot(area);
            return test(last);
        },
        timeoutMs);
    if (held) *held = ok;
    return last;
}

// ---- programs on the desktop -----------------------------------------------------------------------

DeskProgram::~DeskProgram() {
    // Close must come before Forget, as it still uses the desk to reach the windows. After a Stop
    // the desk pointer is null and the run already finished, so neither step is taken twice.
    if (!finished_ && program_.Pid() > 0) Close(3000);
    if (desk_) desk_->Forget(this);
}

WindowInfo DeskProgram::WaitForTitle(const std::string& title, int timeoutMs) {
    WindowInfo found;
    if (!desk_) return found;
    // A program that ended shows no window: stop waiting then.
    WaitUntil(
        [&] {
            // Ending the wait this way leaves found at its default, so callers see the same id 0
            // as after a time-out, only sooner.
            if (!program_.Running()) return true;
            for (const WindowInfo& w : Windows())
                if (w.viewable && w.title.find(title) != std::string::npos) {
                    found = w;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

WindowInfo DeskProgram::WaitForWindow(int timeoutMs) {
    // An empty title is part of every title, so the first visible window of this program will do.
    return WaitForTitle("", timeoutMs);
}

std::vector<WindowInfo> DeskProgram::Windows() {
    std::vector<WindowInfo> out;
    if (!desk_) return out;
    for (const WindowInfo& w : desk_->Windows())
        if (w.pid == Pid()) out.push_back(w);
    return out;
}

RunResult DeskProgram::Close(int timeoutMs) {
    // Set before anything else, so that neither the destructor nor Stop closes this run again.
    // Without a desk or a running program, what is left is to collect the result.
    finished_ = true;
    if (!desk_ || !desk_->Ready() || !program_.Running()) return program_.Finish(timeoutMs);
    // The windows open now are remembered by id; one that shows up later and is not among them is
    // taken for a question.
    const std::vector<WindowInfo> closed = Windows();
    for (const WindowInfo& w : closed) desk_->CloseWindow(w.id);
    // A question the close raised (unsaved changes) keeps the program waiting
    // for an answer nobody here gives. Once it sits idle on a window it did not
    // have, it is ended as the time limit would end it, without waiting the
    // limit out (four times longer under the sanitizers).
    auto asks = [&] {
        for (const WindowInfo& w : Windows()) {
            if (!w.viewable) continue;
            bool had = false;
            for (const WindowInfo& c : closed) had = had || c.id == w.id;
            if (!had) return true;
        }
        return false;
    };
    using Clock = std::chrono::steady_clock;
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(ScaledMs(timeoutMs));
    const std::chrono::milliseconds idleLimit(ScaledMs(500));
    long idleCpu = -1;
    Clock::time_point idleSince = Clock::now();
    while (program_.Running() && Clock::now() < limit) {
        // Processor time counts only while a question is open; -1 stands for none, and a reading
        // that fails with a negative value resets the measurement as well.
        long cpu = asks() ? CpuTimeMs() : -1;
        if (cpu < 0) {
            idleCpu = -1;
        } else if (idleCpu < 0 || cpu > idleCpu + 10) {
            idleCpu = cpu;
            idleSince = Clock::now();
        } else if (Clock::now() - idleSince >= idleLimit) {
            break;
        }
        Pause(25);
    }
    // The waiting is over at this point, whether the program ended, sat idle on a question or ran
    // into the limit, so Finish is given no further time.
    return program_.Finish(0);
}

// Waits for a program that is expected to end by itself; unlike Close, it does not ask any window
// to close.
RunResult DeskProgram::Finish(int timeoutMs) {
    finished_ = true;
    return program_.Finish(timeoutMs);
}
