#pragma once
// What the desktop tests read off the frame's pixels: the menu bar and its
// titles, the box of what changed between two shots,
// the statement window shown from the Options menu, and the Info window's edit boxes.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

// The menu bar: the rows from the top in the colour of the first row.
inline Rect MenuBarBand(const Image& client) {
    Rgb ground = DominantColour(client, Rect{0, 0, client.width, 1});
    int h = 1;
    while (h < client.height && h < 80) {
        Rgb row = DominantColour(client, Rect{0, h, client.width, 1});
        if (!row.Near(ground, 4)) break;
        ++h;
    }
    return Rect{0, 0, client.width, h};
}

// The titles of the menu bar: runs of ink with gaps wider than 8 pixels between them.
inline std::vector<Rect> MenuBarTitles(const Image& client, const Rect& band) {
    return InkRuns(client, band);
}

// The smallest rectangle holding every pixel that differs.
inline Rect Changed(const Image& a, const Image& b) {
    int left = a.width, top = a.height, right = -1, bottom = -1;
    for (int y = 0; y < a.height && y < b.height; ++y)
        for (int x = 0; x < a.width && x < b.width; ++x)
            if (!a.At(x, y).Near(b.At(x, y), 8)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// Options > Show (or Hide) Statement Window: the seventh title, then its
// mnemonic. True when the frame changed.
// `changed`, when given, gets the part of the frame that changed (the window
// shown or hidden), in the frame's pixels.
inline bool ToggleStatementWindow(XDesk* desk, const WindowInfo& frame, const std::vector<Rect>& titles,
                                  Rect* changed = nullptr) {
    if (titles.size() < 9) return false;
    Image before = desk->WaitForStill(frame.area, 300);
    const Rect& options = titles[6];
    desk->Click(frame.area.x + options.CenterX(), frame.area.y + options.CenterY());
    if (!WaitUntil([&] { return !desk->Popups().empty(); }, ScaledMs(5000))) return false;
    WaitForMenus(*desk, 1);
    // Where the dropped menu stands, in the frame's pixels: the frame may show
    // it there for a while after it went, until the frame paints the place again.
    std::vector<Rect> menus;
    for (const WindowInfo& p : desk->Popups())
        menus.push_back(Rect{p.area.x - frame.area.x, p.area.y - frame.area.y, p.area.w, p.area.h});
    auto masked = [&](Image im) {
        for (const Rect& m : menus)
            for (int y = std::max(0, m.y); y < std::min(im.height, m.Bottom()); ++y)
                for (int x = std::max(0, m.x); x < std::min(im.width, m.Right()); ++x)
                    im.Set(x, y, Rgb{0, 0, 0});
        return im;
    };
    before = masked(before);
    if (!desk->Key("w")) return false;
    if (!WaitUntil([&] { return desk->Popups().empty(); }, ScaledMs(10000))) return false;
    // The window itself, not the menu title's highlight going nor the menu:
    // on a busy machine a still picture can come before the window is shown
    // or hidden, and keys typed then go to the window in front.
    bool shown = false;
    desk->WaitForPicture(
        frame.area,
        [&](const Image& now) {
            const Rect c = Changed(before, masked(now));
            if (changed) *changed = c;
            return c.w >= 150 && c.h >= 60;
        },
        ScaledMs(10000), &shown);
    if (!shown) return false;
    desk->WaitForStill(frame.area, 300);
    return true;
}

// Types a line into the statement window that ToggleStatementWindow showed at
// `statements` (the frame's pixels) and waits to see it there: keys a busy
// program gave to another window are typed again into a click in it.
inline bool TypeIntoStatementWindow(XDesk* desk, const WindowInfo& frame, const Rect& statements,
                                    const std::string& line) {
    const Image empty = desk->WaitForStill(frame.area, 300);
    bool typed = false;
    for (int attempt = 0; attempt < 2 && !typed; ++attempt) {
        if (attempt) {
            desk->Click(frame.area.x + statements.x + 30, frame.area.y + statements.y + statements.h / 2);
            desk->WaitForStill(frame.area, 300);
        }
        if (!desk->Type(line)) return false;
        desk->WaitForPicture(
            frame.area, [&](const Image& now) { return CountDiffering(now, empty, statements, 60) > 200; },
            ScaledMs(8000), &typed);
    }
    return typed;
}

// The edit boxes of the Info window's lines: the dark top sides of its boxes,
// each at least 40 pixels long, in `area`, top first.
inline std::vector<Rect> InfoEditBoxes(const Image& im, const Rect& area) {
    std::vector<Rect> boxes;
    for (int y = area.y; y < area.Bottom(); ++y) {
        int run = 0;
        for (int x = area.x; x < area.Right(); ++x) {
            const Rgb c = im.At(x, y);
            run = c.r < 60 && c.g < 60 && c.b < 60 ? run + 1 : 0;
            const bool ends = x + 1 >= area.Right() || !(im.At(x + 1, y).r < 60 && im.At(x + 1, y).g < 60);
            if (run < 40 || !ends) continue;
            // A box's top: its left side runs down from the start of the run.
            const int left = x - run + 1;
            auto dark = [&](int px, int py) {
                const Rgb d = im.At(px, py);
                return d.r < 60 && d.g < 60 && d.b < 60;
            };
            // Closed on both sides and below within the height of a line of
            // text; the bottom is a dark row across the box (a stroke of the
            // text inside does not close it).
            auto closed = [&](int py) {
                int n = 0;
                for (int px = left; px <= x; ++px) n += dark(px, py) ? 1 : 0;
                return n * 10 >= run * 9;
            };
            int down = 0;
            for (int d = 1; d <= 40 && y + d < area.Bottom() && dark(left, y + d) && dark(x, y + d); ++d)
                if (d >= 10 && closed(y + d)) {
                    down = d;
                    break;
                }
            if (down && (boxes.empty() || y > boxes.back().y + 4))
                boxes.push_back(Rect{left, y, run, down + 1});
            run = 0;
        }
    }
    return boxes;
}
