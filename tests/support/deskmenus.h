#pragma once
// The frame's menus in screenshots: the menu bar's band, the titles in it
// and the text lines of a dropped menu.
#include <functional>
#include <utility>
#include <vector>

#include "tests/support/xdesk.h"

// The menu bar: the rows from the top that share the top row's colour,
inline Rect MenuBandAndLine(const Image& client) {
    Rgb ground = DominantColour(client, Rect{0, 0, client.width, 1});
    int h = 1;
    while (h < client.height && h < 80 && DominantColour(client, Rect{0, h, client.width, 1}).Near(ground, 4))
        ++h;
    // and the line under it.
    double share = 0;
    Rgb line = DominantColour(client, Rect{0, h, client.width, 1}, &share);
    if (share > 0.99 && h + 1 < client.height &&
        !DominantColour(client, Rect{0, h + 1, client.width, 1}).Near(line, 2))
        ++h;
    return Rect{0, 0, client.width, h};
}

// Text columns in a band, as runs separated by gaps wider than 8 pixels.
inline std::vector<Rect> InkRuns(const Image& image, const Rect& band) {
    Rgb ground = DominantColour(image, band);
    std::vector<Rect> runs;
    int start = -1, last = -100;
    for (int x = band.x; x < band.Right(); ++x) {
        bool ink = false;
        for (int y = band.y + 1; y < band.Bottom() - 1 && !ink; ++y)
            if (!image.At(x, y).Near(ground, 40)) ink = true;
        if (!ink) continue;
        if (start >= 0 && x - last > 8) {
            runs.push_back(Rect{start, band.y, last - start + 1, band.h});
            start = -1;
        }
        if (start < 0) start = x;
        last = x;
    }
    if (start >= 0) runs.push_back(Rect{start, band.y, last - start + 1, band.h});
    return runs;
}

// The text lines of a dropped menu (rows of ink separated by blank rows; the
// separator's thin line is not a line of text).
inline std::vector<Rect> MenuLines(const Image& menu) {
    std::vector<int> rows = RowsWithContent(menu, Rect{4, 2, menu.width - 8, menu.height - 4}, 40);
    std::vector<Rect> lines;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        int top = rows[i] + 2, height = rows[j] - rows[i] + 1;
        if (height >= 5) lines.push_back(Rect{0, top, menu.width, height});
        i = j + 1;
    }
    return lines;
}

// Drops the frame's menu under the title of index `title` (negative: from the
// end) with a click and gives its text lines in root coordinates; empty when
// no menu dropped. `client` is a shot of the frame's area.
inline std::vector<Rect> DropFrameMenu(XDesk& desk, const WindowInfo& frame, const Image& client, int title) {
    Rect band = MenuBandAndLine(client);
    std::vector<Rect> titles = InkRuns(client, band);
    if (titles.empty()) return {};
    int i = title < 0 ? static_cast<int>(titles.size()) + title : title;
    if (i < 0 || i >= static_cast<int>(titles.size())) return {};
    desk.Click(frame.area.x + titles[i].CenterX(), frame.area.y + titles[i].CenterY());
    WindowInfo popup = desk.WaitForWindow(
        [](const WindowInfo& w) { return w.overrideRedirect && w.area.w > 40 && w.area.h > 20; }, 5000);
    if (!popup.id) return {};
    // A popup just mapped holds still before it is painted: the lines count
    // once two looks a little apart find the same ones (a frame's menus hold
    // more than one).
    std::vector<Rect> lines = MenuLines(desk.WaitForStill(popup.area, 150));
    for (int look = 0; look < 20; ++look) {
        std::vector<Rect> again = MenuLines(desk.WaitForStill(popup.area, 150));
        const bool same = again.size() == lines.size() && again.size() >= 2;
        lines = std::move(again);
        if (same) break;
    }
    for (Rect& l : lines) {
        l.x += popup.area.x;
        l.y += popup.area.y;
    }
    return lines;
}

// The dropped menus on the screen, top-most last (a tool tip is no menu).
inline std::vector<WindowInfo> DroppedMenus(XDesk& desk) {
    std::vector<WindowInfo> menus;
    for (const WindowInfo& w : desk.Popups())
        if (w.area.w > 40 && w.area.h > 20) menus.push_back(w);
    return menus;
}

// Waits until `count` menus are dropped and the top-most holds still. A menu
// seen while the keyboard walks along the bar may close as the next opens: the
// same top-most menu must be there after it held still.
inline bool WaitForMenus(XDesk& desk, std::size_t count) {
    return WaitUntil(
        [&] {
            const std::vector<WindowInfo> menus = DroppedMenus(desk);
            if (menus.size() < count) return false;
            desk.WaitForStill(menus.back().area, 200);
            const std::vector<WindowInfo> again = DroppedMenus(desk);
            return again.size() >= count && again.back().id == menus.back().id;
        },
        ScaledMs(5000));
}

// Drops a frame menu by its mnemonic once `front` has put a window in front.
// On a loaded machine the key may come before the bar holds that window's
// menus (the key then drops nothing): the click and the key are tried again,
// after an Escape that leaves the bar.
inline bool DropMenuByKey(XDesk& desk, const std::function<void()>& front, const std::string& key,
                          int attempts = 3) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt) desk.Key("Escape");
        front();
        if (!desk.Key(key)) return false;
        if (WaitUntil([&] { return !DroppedMenus(desk).empty(); }, ScaledMs(4000)) && WaitForMenus(desk, 1))
            return true;
    }
    return false;
}
