#pragma once
// What the raster area's desktop tests share: the GeoTIFF fixtures written by
// make_rasters.py, and Table > Raster > Adjust Image Styles from the frame.
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

// Writes the pictures into `dir`; false without python3-tifffile.
inline bool RasterDeskFixtures(const std::string& dir) {
    ChildSpec spec;
    spec.argv = {"/usr/bin/python3", std::string(ORV_RASTER_SCRIPTS) + "/make_rasters.py", dir};
    ChildProcess child;
    std::string why;
    return child.Start(spec, &why) && child.WaitExit(ScaledMs(60000)) && child.ExitCode() == 0;
}

// Grey pixels (equal channels, neither white nor black) in `area`.
inline long RasterDeskGreyPixels(const Image& im, const Rect& area) {
    long n = 0;
    for (int y = area.y; y < area.y + area.h && y < im.height; ++y)
        for (int x = area.x; x < area.x + area.w && x < im.width; ++x) {
            const Rgb c = im.At(x, y);
            if (c.r == c.g && c.g == c.b && c.r > 40 && c.r < 235) ++n;
        }
    return n;
}

// Table by its title (Tools, before it, shares its mnemonic), then Raster >
// Adjust Image Styles by the menus' keys; the window, or none after three tries.
inline WindowInfo RasterDeskOpenImageStyles(XDesk& desk, const WindowInfo& frame, long pid) {
    WindowInfo dialog;
    for (int attempt = 0; attempt < 3 && !dialog.id; ++attempt) {
        // Menus a missed key left open are closed first.
        desk.Activate(frame.id);
        desk.Key("Escape");
        desk.Key("Escape");
        const Image bar = desk.WaitForStill(frame.area, 300);
        const std::vector<Rect> titles = MenuBarTitles(bar, MenuBarBand(bar));
        if (titles.size() < 6) continue;
        desk.Click(frame.area.x + titles[5].CenterX(), frame.area.y + titles[5].CenterY());
        if (!WaitForMenus(desk, 1)) continue;
        desk.Key("r");
        if (!WaitForMenus(desk, 2)) continue;
        desk.Key("s");
        dialog = desk.WaitForTitle("Image Styles", pid, ScaledMs(8000));
    }
    return dialog;
}
