#pragma once
// The options dialog of a browser window: its grid lines (applied by a Set
// Browse statement, so that it is recorded) and, for the browser of a
// redistricting session, the district mode, which can be saved as the default.
#include <cstdint>
#include <string>

#include "core/types.h"

struct BrowserRec;
struct PwlWindow;

// What the dialog works on: the browser's window number and grid flag, and
// the session's mode when the browser belongs to a redistricting session.
struct BrowserOptionsTarget {
    std::int32_t window = 0;
    std::int16_t* grid = nullptr;
    std::int16_t* sessionMode = nullptr;
    // Rebuilds the session's district list (mode 1 newly chosen).
    void (*rebuildDistricts)() = nullptr;
};

struct BrowserOptionsState {
    std::int16_t mode = 0;
    std::int16_t grid = 0;
    std::int16_t saveDefault = 0;
    std::int16_t result = 0;
};

// The program-wide district mode of redistricting browsers.
std::int16_t RedistrictBrowseModeGet();
void RedistrictBrowseModeSet(std::int16_t mode);

Flag16 BrowserOptionsDialog(const BrowserOptionsTarget* target);
// What OK applies (the statements run, the preferences written).
void BrowserOptionsApply(const BrowserOptionsTarget* target, const BrowserOptionsState* state);
std::string BrowserGridStatement(std::int32_t window, int on);

// The grid dialog of a browser: a Set Browse statement applies a changed box.
Flag16 BrowserGridDialog(BrowserRec* rec, PwlWindow* window);

// Browse > Pick Fields: the columns of the front browser.
Flag16 BrowserFieldsDialog();
