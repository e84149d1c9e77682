// The rows of docked pads kept by the frame until a toolbar manager takes them.
#include "frame/padsbar.h"

#include <algorithm>
#include <vector>

#include "frame/chrome.h"
#include "frame/pads.h"
#include "frame/toolbarmgr.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// A null pointer in this table means that the matching function below falls back to the rows kept
// here. Each pointer is tested by itself, so a table filled in part mixes both sources.
PadBarOps gPadBarOps{};
// The outer index is the row, the inner one the column. The bar borrows the pads and frees none of
// them.
std::vector<std::vector<ButtonPadRec*>> gRows;

int RowHeightOwn() {
    return PadMetricsGet().cellH + 8;
}

int FrameWidth() {
    PwlWindow* f = PadHostWindow();
    if (!f) return 800;
    PwlRect r{};
    pwl_win_get_client_rect(f, &r);
    return r.right - r.left;
}

// The bar lies under the toolbars' rows.
int BarTop() {
    int rows = ToolbarManagerRowCount();
    return rows > 0 ? ToolbarHeightFor(rows) : 0;
}

// Neighbouring rows share their 2-pixel edge.
int BarHeight() {
    // With cells 22 high a row is 30, so two rows give 2 * 30 + 2 = 62; the last 2 are the lower
    // edge that no further row shares.
    return gRows.empty() ? 0 : static_cast<int>(gRows.size()) * RowHeightOwn() + 2;
}

void Forget(ButtonPadRec* pad) {
    // Empty rows are cut from the end alone: cutting one in the middle would shift the numbers of
    // the rows after it.
    for (auto& row : gRows) row.erase(std::remove(row.begin(), row.end(), pad), row.end());
    while (!gRows.empty() && gRows.back().empty()) gRows.pop_back();
}

// Places every docked window at its row and column; the document area
// follows the bar's height.
void Arrange() {
    int rh = RowHeightOwn(), top = BarTop();
    for (std::size_t r = 0; r < gRows.size(); ++r) {
        int x = 0;
        for (std::size_t c = 0; c < gRows[r].size(); ++c) {
            ButtonPadRec* p = gRows[r][c];
            p->dockRow = static_cast<std::int16_t>(r);
            p->dockCol = static_cast<std::int16_t>(c);
            // The width is taken from the pad's last rectangle, while position and height are
            // worked out anew; a width of zero or less falls back to one cell.
            int w = p->dockRect.right - p->dockRect.left;
            if (w <= 0) w = PadMetricsGet().cellW;
            int y = top + static_cast<int>(r) * rh;
            p->dockRect = PwlRect{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x),
                                  static_cast<std::int16_t>(y + rh + 2), static_cast<std::int16_t>(x + w)};
            if (p->docked) {
                pwl_win_move(p->docked, &p->dockRect);
                pwl_win_show(p->docked, 1);
            }
            x += w;
        }
    }
    FrameChromeLayout();
}

Flag16 Place(ButtonPadRec* pad, int row, int col) {
    // Taking the pad out first keeps it from standing in the bar twice, so the limits below see
    // the rows without it.
    Forget(pad);
    if (row < 0) row = 0;
    if (row >= kPadBarMaxRows) row = kPadBarMaxRows - 1;
    // A row past the end becomes the next new one: row 5 on a bar of two rows turns into row 2.
    if (row > static_cast<int>(gRows.size())) row = static_cast<int>(gRows.size());
    if (row == static_cast<int>(gRows.size())) gRows.emplace_back();
    auto& r = gRows[static_cast<std::size_t>(row)];
    if (static_cast<int>(r.size()) >= kPadBarMaxCols) return 0;
    if (col < 0 || col > static_cast<int>(r.size())) col = static_cast<int>(r.size());
    r.insert(r.begin() + col, pad);
    Arrange();
    return 1;
}

Flag16 OwnOp(int op, ButtonPadRec* pad, PwlPoint at) {
    switch (op) {
        case kPadBarShow:
        case kPadBarMove:
            return Place(pad, pad->dockRow, pad->dockCol);
        case kPadBarInsert: {
            int rh = RowHeightOwn();
            // With rows 30 high and the bar's top at 40, a point at 105 gives 65 / 30 = row 2; a
            // point above the bar counts as row 0.
            int row = std::max(0, pwl_point_v(at) - BarTop()) / rh, col = 0;
            if (row < static_cast<int>(gRows.size())) {
                for (ButtonPadRec* p : gRows[static_cast<std::size_t>(row)]) {
                    if (p == pad) continue;
                    if ((p->dockRect.left + p->dockRect.right) / 2 < pwl_point_h(at)) ++col;
                }
            }
            return Place(pad, row, col);
        }
        case kPadBarHide:
        case kPadBarTakeOut:
            Forget(pad);
            if (pad->docked) pwl_win_show(pad->docked, 0);
            Arrange();
            return 1;
        default:
            return 0;
    }
}

}  // namespace

void PadBarSetOps(const PadBarOps* ops) {
    // The table is copied, so the caller's own need not outlive the call.
    gPadBarOps = ops ? *ops : PadBarOps{};
}

Flag16 PadBarOp(int op, ButtonPadRec* pad, PwlPoint at) {
    if (gPadBarOps.op) return gPadBarOps.op(op, pad, at);
    return OwnOp(op, pad, at);
}

PwlRect PadBarRect() {
    if (gPadBarOps.rect) return gPadBarOps.rect();
    return PwlRect{static_cast<std::int16_t>(BarTop()), 0, static_cast<std::int16_t>(BarTop() + BarHeight()),
                   static_cast<std::int16_t>(FrameWidth())};
}

int PadBarRows() {
    return gPadBarOps.rows ? gPadBarOps.rows() : static_cast<int>(gRows.size());
}

int PadBarRowHeight() {
    return gPadBarOps.rowHeight ? gPadBarOps.rowHeight() : RowHeightOwn();
}

PwlWindow* PadBarWindow() {
    return gPadBarOps.window ? gPadBarOps.window() : nullptr;
}

Flag16 PadBarHolds(const ButtonPadRec* pad) {
    for (const auto& row : gRows)
        for (const ButtonPadRec* p : row)
            if (p == pad) return 1;
    return 0;
}

void PadBarReset() {
    // Drops the pointers alone: no window is hidden, and the pads keep their stored rows and
    // columns.
    gRows.clear();
}
