#pragma once
// Where the frame's menu bar and its titles lie on a picture of the frame's
// client area: the band of the bar's ground colour at the top, and the runs
// of ink along it, one per title.
#include <vector>

#include "tests/support/xdesk.h"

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

inline std::vector<Rect> MenuBarTitles(const Image& client, const Rect& band) {
    Rgb ground = DominantColour(client, band);
    std::vector<Rect> titles;
    int start = -1, lastInk = -100;
    for (int x = band.x; x < band.Right(); ++x) {
        bool ink = false;
        for (int y = band.y + 1; y < band.Bottom() - 1 && !ink; ++y)
            if (!client.At(x, y).Near(ground, 40)) ink = true;
        if (!ink) continue;
        if (start >= 0 && x - lastInk > 8) {
            titles.push_back(Rect{start, band.y, lastInk - start + 1, band.h});
            start = -1;
        }
        if (start < 0) start = x;
        lastInk = x;
    }
    if (start >= 0) titles.push_back(Rect{start, band.y, lastInk - start + 1, band.h});
    return titles;
}
