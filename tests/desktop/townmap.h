#pragma once
// The example map on the desktop (the towns over Great Britain and Ireland in
// the British National Grid) as the desktop tests see it: the sea, the land,
// the town dots, and the program started on it.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kSea{0xBE, 0xDC, 0xF5};   // the brush 12508405
const Rgb kLand{0xCC, 0xFF, 0xCC};  // the islands' brush 13434828, between the hatch lines

inline bool Dark(Rgb c) {
    return c.r < 70 && c.g < 70 && c.b < 70;
}

// The town dots: compact, nearly square blobs of dark pixels (the letters of
// the labels beside them are thinner or sparser). The blobs are found on a
// grid of 2 by 2 pixel cells, so that the thin lines of a highlight's hatch
// drawn over a dot do not cut it apart.
inline std::vector<Rect> TownDots(const Image& image, const Rect& area) {
    const int cw = area.w / 2, ch = area.h / 2;
    if (cw <= 0 || ch <= 0) return {};
    std::vector<char> dark(static_cast<std::size_t>(cw) * ch, 0), seen(dark.size(), 0);
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx)
            for (int k = 0; k < 4; ++k)
                if (Dark(image.At(area.x + 2 * cx + k % 2, area.y + 2 * cy + k / 2))) dark[cy * cw + cx] = 1;
    std::vector<Rect> dots;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            if (seen[y * cw + x] || !dark[y * cw + x]) continue;
            std::vector<std::pair<int, int>> todo{{x, y}};
            seen[y * cw + x] = 1;
            int x1 = x, y1 = y, x2 = x, y2 = y;
            long n = 0;
            while (!todo.empty()) {
                auto [px, py] = todo.back();
                todo.pop_back();
                ++n;
                x1 = std::min(x1, px), x2 = std::max(x2, px), y1 = std::min(y1, py), y2 = std::max(y2, py);
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int qx = px + dx, qy = py + dy;
                    if (qx < 0 || qy < 0 || qx >= cw || qy >= ch || seen[qy * cw + qx] || !dark[qy * cw + qx])
                        continue;
                    seen[qy * cw + qx] = 1;
                    todo.push_back({qx, qy});
                }
            }
            const int w = x2 - x1 + 1, h = y2 - y1 + 1;
            if (w >= 3 && h >= 3 && w <= 7 && h <= 7 && std::abs(w - h) <= 1 && n * 10 >= w * h * 6)
                dots.push_back(Rect{area.x + 2 * x1, area.y + 2 * y1, 2 * w, 2 * h});
        }
    return dots;
}

// Whether a blob TownDots found is a town's solid dot, dark through its
// middle: a bold label letter, whose smoothed glyph can be as compact, has
// strokes and holes there.
inline bool SolidDot(const Image& image, const Rect& dot) {
    const int cx = dot.CenterX(), cy = dot.CenterY();
    int n = 0;
    for (int y = cy - 2; y < cy + 2; ++y)
        for (int x = cx - 2; x < cx + 2; ++x) n += Dark(image.At(x, y));
    return n >= 11;
}

// The map's picture: the rows and columns in which the sea covers a long run.
inline Rect SeaBox(const Image& image) {
    int top = -1, bottom = -1, left = image.width, right = -1;
    for (int y = 0; y < image.height; ++y) {
        int n = 0, first = -1, last = -1;
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y).Near(kSea, 6)) {
                ++n;
                if (first < 0) first = x;
                last = x;
            }
        if (n < 200) continue;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return top < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

inline Rect Grown(const Rect& r, int by) {
    return Rect{r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

// The example map's towns, from the top.
struct ExampleMap {
    XDesk desk;
    RunOptions options;
    DeskProgram app;
    WindowInfo frame;
    Image shot;
    Rect map;  // where the sea is
    std::string why;

    // `extra` follows the example's own statements in the workspace.
    bool Start(const std::string& extra = "") {
        if (!desk.Start(&why)) return false;
        PrepareRunFolders(&options);
        if (!CopyFolderFiles(OrvExamplesPath("data"), options.workDir + "/data")) return false;
        if (!WriteTextFile(options.workDir + "/map.kws", ReadTextFile(OrvExamplesPath("map.kws")) + extra))
            return false;
        if (!desk.Launch(&app, {"map.kws"}, options, &why)) return false;
        frame = app.WaitForTitle("Orvane");
        if (frame.id == 0) return why = "no frame\n" + app.Err(), false;
        desk.Activate(frame.id);
        auto ready = [&](const Image& now) { return TownDots(now, SeaBox(now)).size() >= 3; };
        desk.WaitForPicture(frame.area, ready, ScaledMs(20000));
        shot = desk.WaitForStill(frame.area, 500);
        map = SeaBox(shot);
        return true;
    }
};

}  // namespace
