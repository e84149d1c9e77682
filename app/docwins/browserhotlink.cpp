// The browser's hotlink: the table's stored hotlink expression is shown by
// the column of the same expression, and the hotlink tool opens a row's
// target from that column's cells.
#include <cstring>

#include "core/errors.h"
#include "docwins/browser.h"
#include "docwins/browsersys.h"
#include "maptools/tools.h"
#include "mapwin/maphotlink.h"

namespace {

// The longest target a row may name.
constexpr int kBrowserTargetSize = 260;

// The hotlink column's cell under a client point: its row position, or 0.
std::int32_t HotlinkCellAt(const BrowserRec* rec, int h, int v) {
    if (rec->hotlinkColumn < 0) return 0;
    const CursorZone* z = BrowserZoneAt(rec, h, v);
    if (!z || (z->zone & 0xFF) != kZoneCells) return 0;
    // A zone keeps the low byte of its column, among the columns in view.
    const std::int32_t column = rec->firstColumn + ((((z->zone >> 8) & 0xFF) - rec->firstColumn) & 0xFF);
    if (column != rec->hotlinkColumn) return 0;
    const std::int32_t row = BrowserRowAtY(rec, v);
    return row >= 1 && row <= rec->rowCount ? row : 0;
}

}  // namespace

void BrowserFindHotlinkColumn(BrowserRec* rec) {
    if (!rec) return;
    rec->hotlinkColumn = -1;
    HotlinkFindColumnArgs args{rec->hotlink, rec->columns, rec->columnCount, &rec->hotlinkColumn};
    HotlinkFindColumn(&args);
}

int BrowserHotlinkTarget(BrowserRec* rec, std::int32_t position, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    if (!rec || !HotlinkHasExpr(rec->hotlink) || !buffer || size <= 0) return 0;
    const int errors = ErrCount();
    if (!BrowserAcquireTable(rec)) return 0;
    int n = 0;
    if (BrowserFetchRow(rec, position, nullptr)) {
        HotlinkEvalArgs args{rec->hotlink, rec->table, buffer, size};
        n = HotlinkEvalTarget(&args);
    }
    BrowserReleaseTable(rec);
    // A row whose expression does not evaluate names no target.
    if (n <= 0 && ErrCount() > errors) ErrClear();
    return n;
}

Flag16 BrowserHotlinkToolOverCells(const BrowserRec* rec, int h, int v) {
    if (!rec || ToolGetCurrent() != kToolIdHotlink) return 0;
    const CursorZone* z = BrowserZoneAt(rec, h, v);
    return z && (z->zone & 0xFF) == kZoneCells ? 1 : 0;
}

void BrowserHotlinkCursor(PwlWindow* window, BrowserRec* rec, int h, int v) {
    char target[kBrowserTargetSize];
    const std::int32_t row = HotlinkCellAt(rec, h, v);
    const bool active = row > 0 && BrowserHotlinkTarget(rec, row, target, sizeof target) > 0;
    ToolSetCursor(window, kToolIdHotlink, active ? 1 : 0, -1);
}

void BrowserPointerCursor(PwlWindow* window, BrowserRec* rec, int h, int v) {
    if (BrowserHotlinkToolOverCells(rec, h, v))
        BrowserHotlinkCursor(window, rec, h, v);
    else
        BrowserSysZoneCursor(window, &rec->zones, h, v);
}

Flag16 BrowserHotlinkOpen(PwlWindow* window, BrowserRec* rec, int h, int v) {
    char target[kBrowserTargetSize];
    const std::int32_t row = HotlinkCellAt(rec, h, v);
    if (row <= 0 || BrowserHotlinkTarget(rec, row, target, sizeof target) <= 0) return 0;
    // A browser has no layers: the layer published is -1.
    HotlinkSetCommandInfo(window, rec->table, BrowserTableRow(rec, row), -1, target);
    return HotlinkOpenTarget(target);
}
