// Minimum window sizes and the answers to settings changes.
#include "frame/appearance.h"

#include <strings.h>

#include <cmath>

#include "frame/winreg.h"

void WinMinTrackSize(int32_t kind, const WinMinMetrics& m, double rowHeight, int16_t* width,
                     int16_t* height) {
    int w = 64, h = m.caption + 2 * m.frame + 64;
    if (kind == kWinKindBrowser) {
        // Both row terms are truncated separately. With caption 19, frame 4, hScroll 16 and
        // rowHeight 17.5, the height is 19 + 2 * (4 + 17) + 16 + 21 = 98.
        int row = static_cast<int>(std::trunc(rowHeight));
        h = m.caption + 2 * (m.frame + row) + m.hScroll +
            static_cast<int>(std::trunc(rowHeight + rowHeight / 4));
    }
    if (width) *width = static_cast<int16_t>(w);
    if (height) *height = static_cast<int16_t>(h);
}

// A null or empty section counts as unnamed and sets all three flags. Names match in any letter
// case: "fonts" leaves broadcast 0, and an unknown name sets only dropPrintSetup.
SettingsChange SettingsChangeFor(const char* section) {
    SettingsChange c{1, 0, 0};
    bool named = section && *section;
    bool windows = named && strcasecmp(section, "windows") == 0;
    bool fonts = named && strcasecmp(section, "fonts") == 0;
    if (named && !windows && !fonts) return c;
    c.checkPrinter = 1;
    // Only the "windows" section (or none named) concerns the windows.
    c.broadcast = !named || windows ? 1 : 0;
    return c;
}
