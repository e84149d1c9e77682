// The browser's layout arithmetic: what fits in a rectangle, where each
// column lies, the scroll limits and targets, and the hit zones.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "docwins/browser.h"
#include "tables/tablerec.h"

// The header is a quarter taller than a row: a row height of 16 gives 20. The layout, the scroll
// limits and the hit tests share this height, so a change here moves them all together.
double BrowserHeaderHeight(const BrowserRec* rec) {
    return rec->rowHeight + rec->rowHeight / 4;
}

// Three character widths, cut to whole pixels: a character width of 7.5 gives 22.
std::int32_t BrowserMargin(const BrowserRec* rec) {
    return static_cast<std::int32_t>(std::trunc(3 * rec->charWidth));
}

// The stored width counts characters, and one more is added as padding: 10 characters at 8 pixels
// make 88. A column outside the array has width 0, so callers may sum past either end.
double BrowserColumnWidth(const BrowserRec* rec, int column) {
    if (!rec->columns || column < 0 || column >= rec->columnCount) return 0;
    return (rec->columns[column].browserWidth + 1) * rec->charWidth;
}

// Sets the slots, the last row and column, and the data rectangle from the first row and column,
// which must already be set. The edges and zones are built from these results, so this runs before
// them. Row height must not be zero, as it is a divisor.
void BrowserComputeLayout(BrowserRec* rec, int left, int top, int right, int bottom, int printing) {
    const double h = BrowserHeaderHeight(rec);
    const std::int32_t margin = printing ? 0 : BrowserMargin(rec);
    // Counts whole rows only. With a bottom of 200, a top of 0 and rows of 16, the header takes 20
    // and 180 / 16 gives 11.
    int rows = static_cast<int>(std::floor((bottom - top - h) / rec->rowHeight));
    if (!printing) {
        const int band = static_cast<int>(bottom - h), step = static_cast<int>(rec->rowHeight);
        // On screen a leftover strip gets a slot of its own, so the cut row is drawn too: 180 % 16
        // leaves 4, making 12 rows. A printed page keeps whole rows.
        if (step > 0 && band % step != 0) ++rows;
    }
    if (rows < 0) rows = 0;
    rec->rowSlots.resize(static_cast<std::size_t>(rows));
    rec->rowSlotCount = rows;
    // An empty table gets last row 0 while the first row is 1, so the count last - first + 1 used
    // for the data's bottom comes out as 0.
    rec->lastRow = std::min(rec->rowCount, rec->firstRow + rows - 1);
    rec->dataLeft = left + margin;
    rec->dataTop = static_cast<std::int32_t>(std::trunc(top + h));
    double sum = rec->dataLeft;
    int c = rec->firstColumn;
    if (rec->columnCount > 0) {
        // Adds columns until one reaches the right side or the last column is taken. On screen
        // that final column may be cut.
        for (;;) {
            sum += BrowserColumnWidth(rec, c);
            if (sum >= right || c >= rec->columnCount - 1) break;
            ++c;
        }
        // A printed column that would be cut moves to the next page, unless it is the first on
        // this one. That exception keeps printing moving: the next page starts at the last column
        // + 1, so each page has to take at least one column.
        if (printing && sum > right && c > rec->firstColumn) {
            sum -= BrowserColumnWidth(rec, c);
            --c;
        }
    }
    rec->lastColumn = std::max(c, rec->firstColumn);
    rec->dataRight = static_cast<std::int32_t>(std::min(sum, static_cast<double>(right)));
    // When rows remain below the view, the data fills down to the bottom. Otherwise it ends under
    // the table's last row.
    if (rec->lastRow != rec->rowCount)
        rec->dataBottom = bottom;
    else
        rec->dataBottom =
            static_cast<std::int32_t>(rec->dataTop + (rec->lastRow - rec->firstRow + 1) * rec->rowHeight);
}

// Leaves one more edge than there are columns in view: entry i is the left side of column
// firstColumn + i, and entry i + 1 its right side. Edges stay fractional so that rounding does not
// add up across columns. Layouts placed in another rectangle start from dataLeft instead of the
// margin.
void BrowserBuildColumnEdges(BrowserRec* rec, int fromDataLeft) {
    rec->columnEdges.clear();
    double x = fromDataLeft ? rec->dataLeft : BrowserMargin(rec);
    rec->columnEdges.push_back(x);
    for (int c = rec->firstColumn; c <= rec->lastColumn && c < rec->columnCount; ++c) {
        x += BrowserColumnWidth(rec, c);
        rec->columnEdges.push_back(x);
    }
}

// Keeps the edges that were already there and adds or drops only those at the right. The first
// column must not have changed, since entries are counted from it.
void BrowserExtendColumnEdges(BrowserRec* rec, std::int32_t oldLast) {
    std::vector<double>& e = rec->columnEdges;
    // Columns 2 to 4 have 4 edges. If the last column becomes 6, the loop below resumes at 2 + 4 -
    // 1 = 5 and appends two; if it becomes 3, the list is cut to 3 edges.
    const std::size_t kept = static_cast<std::size_t>(std::max(0, oldLast - rec->firstColumn + 2));
    if (e.empty() || kept > e.size()) return BrowserBuildColumnEdges(rec, 0);
    e.resize(std::min(kept, static_cast<std::size_t>(std::max(0, rec->lastColumn - rec->firstColumn + 2))));
    for (int c = rec->firstColumn + static_cast<int>(e.size()) - 1;
         c <= rec->lastColumn && c < rec->columnCount; ++c)
        e.push_back(e.back() + BrowserColumnWidth(rec, c));
}

void BrowserShiftColumnEdges(BrowserRec* rec, double shift, std::int32_t oldFirst, std::int32_t oldLast) {
    // The copy is needed because the rebuild clears the list, and the old edges are read
    // afterwards.
    const std::vector<double> old = rec->columnEdges;
    BrowserBuildColumnEdges(rec, 0);
    // The edges of the columns that stayed in view moved by the shift alone.
    const std::int32_t from = std::max(rec->firstColumn, oldFirst), to = std::min(rec->lastColumn, oldLast);
    // Runs to one past the last shared column, because that column's right edge also stayed in
    // view.
    for (std::int32_t c = from; c <= to + 1; ++c) {
        const std::size_t o = static_cast<std::size_t>(c - oldFirst),
                          n = static_cast<std::size_t>(c - rec->firstColumn);
        if (o < old.size() && n < rec->columnEdges.size()) rec->columnEdges[n] = old[o] + shift;
    }
}

// The columns summed are those from the smaller index up to, but not including, the larger. Going
// from first column 2 to 5 gives minus the widths of 2, 3 and 4, the shift BrowserShiftColumnEdges
// adds to old edges.
double BrowserColumnSpan(const BrowserRec* rec, std::int32_t from, std::int32_t to) {
    double span = 0;
    for (std::int32_t c = std::min(from, to); c < std::max(from, to); ++c) span += BrowserColumnWidth(rec, c);
    // The view moved left (to earlier columns): the kept columns move right.
    return to < from ? span : -span;
}

// Walks back from the last column while whole columns still fit beside the margin. With 300 pixels
// of room and widths 100, 120, 90 and 80, the last three use 290, so the answer is 1. A last
// column too wide to fit is itself the answer.
std::int32_t BrowserMaxFirstColumn(const BrowserRec* rec, int clientWidth) {
    if (rec->columnCount <= 0) return 0;
    double room = clientWidth - BrowserMargin(rec);
    int c = rec->columnCount - 1;
    room -= BrowserColumnWidth(rec, c);
    if (room < 0) return c;
    while (c > 0 && room - BrowserColumnWidth(rec, c - 1) >= 0) {
        room -= BrowserColumnWidth(rec, c - 1);
        --c;
    }
    return c;
}

// True when the height ends inside a row and the layout has a table row at that place. It reads
// firstRow and lastRow, so the layout must be current. The 0.01 tolerance absorbs fractional row
// heights.
Flag16 BrowserHasPartialRow(int height, const BrowserRec* rec) {
    const double x = (height - BrowserHeaderHeight(rec)) / rec->rowHeight;
    return x - std::floor(x) > 0.01 && std::floor(x) < rec->lastRow - rec->firstRow + 1 ? 1 : 0;
}

// Looks at the height alone, not at how many rows the table has.
Flag16 BrowserRowsFitWhole(int height, const BrowserRec* rec) {
    const double x = (height - BrowserHeaderHeight(rec)) / rec->rowHeight;
    return x - std::floor(x) < 0.01 ? 1 : 0;
}

// For 100 rows of 16 in a height of 200, 11.25 rows fit and 101 - 11.25 is cut to 89. The partial
// row raises it to 90, from where rows 90 to 100 show whole. A table shorter than the window gives
// 1.
std::int32_t BrowserMaxFirstRow(const BrowserRec* rec, int clientHeight) {
    const double fit = std::trunc(clientHeight - BrowserHeaderHeight(rec)) / rec->rowHeight;
    std::int32_t n = static_cast<std::int32_t>(std::trunc(rec->rowCount + 1 - fit));
    // A partly shown last row may scroll into full view.
    if (BrowserHasPartialRow(clientHeight, rec)) ++n;
    return std::max(n, 1);
}

// Returns -1 in the margin left of the data. A point right of the last column in view counts as
// that column, so callers needing an exact hit must test dataRight themselves.
std::int32_t BrowserColumnAtX(const BrowserRec* rec, int x) {
    if (x < rec->dataLeft) return -1;
    double sum = rec->dataLeft;
    for (int c = rec->firstColumn;; ++c) {
        sum += std::round(BrowserColumnWidth(rec, c));
        if (x < sum || c >= rec->lastColumn) return c;
    }
}

// Returns 0 for the header. With rows of 16 and first row 5, y = 52 lies 32 below the header and
// gives row 7. Points below the data give the table's last row, which is 0 for an empty table.
std::int32_t BrowserRowAtY(const BrowserRec* rec, int y) {
    const int rh = static_cast<int>(std::trunc(rec->rowHeight));
    if (y < rh + rh / 4) return 0;
    const std::int32_t r =
        static_cast<std::int32_t>(std::trunc((y - BrowserHeaderHeight(rec)) / rec->rowHeight)) +
        rec->firstRow;
    return std::min(rec->rowCount, r);
}

namespace {

// A zone in window coordinates, cut to the 16-bit range.
PwlRect ZoneRect(double left, double top, double right, double bottom) {
    // Clamping comes before the cast because converting an out-of-range double to a 16-bit integer
    // is undefined.
    auto c = [](double x) { return static_cast<std::int16_t>(std::clamp(x, -32768.0, 32767.0)); };
    return PwlRect{c(top), c(left), c(bottom), c(right)};
}

// The zone id of a kind and a column: the column in the high byte.
std::int16_t ZoneId(int column, int kind) {
    // Only the column's low byte survives: column 300 is stored as 44. A reader has to rebuild the
    // full index from firstColumn, as HotlinkCellAt does.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(((column & 0xFF) << 8) | kind));
}

}  // namespace

// Rebuilds the zones from scratch out of the data rectangle and the column edges, so both must be
// up to date first.
void BrowserLayoutColumns(BrowserRec* rec) {
    rec->zones.clear();
    const std::int32_t d = BrowserDeviceLen(4);
    const bool editable = !rec->readOnly;
    // The Info and hotlink tools show the drawing cursor over rows and cells.
    const std::int16_t picking = 138;
    for (int c = rec->firstColumn; c <= rec->lastColumn && c < rec->columnCount; ++c) {
        const std::size_t i = static_cast<std::size_t>(c - rec->firstColumn);
        // Stops at the last column that has a right edge, in case the edge list is shorter than
        // the view.
        if (i + 1 >= rec->columnEdges.size()) break;
        const auto l = static_cast<std::int32_t>(rec->columnEdges[i]);
        const auto r = static_cast<std::int32_t>(rec->columnEdges[i + 1]);
        const std::int16_t cells = editable && rec->columns[c].editable ? 1 : 0;
        CursorZoneAdd(&rec->zones, ZoneId(c, kZoneCells), cells, picking,
                      ZoneRect(l, rec->dataTop, std::min(r, rec->dataRight), rec->dataBottom));
        // The resize strip straddles the column's right edge, within the height of one row.
        CursorZoneAdd(&rec->zones, ZoneId(c, kZoneResize), 133, 133,
                      ZoneRect(r - d, 1, r + d, rec->rowHeight));
    }
    CursorZoneAdd(&rec->zones, kZoneHeader, 132, 132,
                  ZoneRect(rec->dataLeft, 0, rec->dataRight, BrowserHeaderHeight(rec)));
    CursorZoneAdd(&rec->zones, kZoneButtons, 0, picking,
                  ZoneRect(0, rec->dataTop, rec->dataLeft, rec->dataBottom));
}

const CursorZone* BrowserZoneAt(const BrowserRec* rec, int x, int y) {
    // Zones hold 16-bit coordinates, so a point outside that range is a miss; cast as it stands,
    // 70000 would wrap to 4464 and could hit a zone.
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return nullptr;
    const CursorZone* z = nullptr;
    CursorZoneHit(&rec->zones, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), &z);
    return z;
}

// Counts the halvings that bring the row count within 32767: 100000 needs two. BrowserScrollTarget
// shifts a scroll position left by the same count to get a row.
int BrowserScrollShift(const BrowserRec* rec) {
    int s = 0;
    for (std::int32_t n = rec->rowCount; n > 32767; n >>= 1) ++s;
    return s;
}

// Direction 11 scrolls rows and any other value columns. Steps 1 and 2 move by one, 3 and 4 by a
// view, and 5 to a given place. Only the new first row or column is returned; the record is not
// changed.
std::int32_t BrowserScrollTarget(const BrowserRec* rec, int direction, int step, int position,
                                 std::int32_t row, int clientWidth, int clientHeight) {
    if (direction == 11) {
        const std::int32_t most = BrowserMaxFirstRow(rec, clientHeight);
        std::int32_t f = rec->firstRow;
        switch (step) {
            case 1:
                f = f - 1;
                break;
            case 2:
                f = std::min(f + 1, most);
                break;
            case 3:
                // Pages back so that the old first row becomes the last: a view of 20 to 30 goes
                // to 10. A view of one row steps back by one, since the formula would not move it.
                f = rec->lastRow == f ? f - 1 : 2 * f - rec->lastRow;
                break;
            case 4:
                f = std::min(rec->lastRow, most);
                break;
            case 5:
                // A row of 1 or more is used exactly. A scroll position loses its low bits to the
                // shift: with 100000 rows, position 20000 means row 80000.
                f = row >= 1 ? row : static_cast<std::int32_t>(position) << BrowserScrollShift(rec);
                f = std::min(f, most);
                break;
            default:
                break;
        }
        return std::max(f, 1);
    }
    const std::int32_t most = BrowserMaxFirstColumn(rec, clientWidth);
    std::int32_t f = rec->firstColumn;
    switch (step) {
        case 1:
            f = f - 1;
            break;
        case 2:
            f = std::min(f + 1, most);
            break;
        case 3:
            if (rec->lastColumn == f) {
                f = f - 1;
            } else {
                double room = clientWidth - BrowserColumnWidth(rec, f);
                // Takes earlier columns until no more than the margin is left. The last one taken
                // may use more than the room, which can push the old first column partly out at
                // the right.
                while (room > 3 * rec->charWidth && f > 0) {
                    --f;
                    room -= BrowserColumnWidth(rec, f);
                }
            }
            break;
        case 4:
            // The last column in view may be cut, so it becomes the first. If it already is, the
            // view moves on by one.
            f = std::min(rec->lastColumn == f ? f + 1 : rec->lastColumn, most);
            break;
        case 5:
            f = std::min(position, most);
            break;
        default:
            break;
    }
    return std::max(f, 0);
}

// A positive d moves the slots towards the end and blanks the first d; a negative one does the
// reverse. With 5 slots and d = 2, slots 0 to 2 go to 2 to 4, and 0 and 1 are blanked for new
// rows.
void BrowserShiftRowSlots(BrowserRec* rec, std::int32_t d) {
    std::vector<BrowserRowSlot>& s = rec->rowSlots;
    const std::int32_t n = static_cast<std::int32_t>(s.size());
    if (d == 0) return;
    // Nothing stays in view, and the iterator ranges below need d smaller than the slot count.
    if (std::abs(d) >= n) {
        std::fill(s.begin(), s.end(), BrowserRowSlot{});
    } else if (d > 0) {
        std::move_backward(s.begin(), s.end() - d, s.end());
        std::fill(s.begin(), s.begin() + d, BrowserRowSlot{});
    } else {
        std::move(s.begin() - d, s.end(), s.begin());
        std::fill(s.end() + d, s.end(), BrowserRowSlot{});
    }
}

BrowserKeyMove BrowserKeyAction(const BrowserRec* rec, int key, int clientWidth, int clientHeight) {
    BrowserKeyMove m;
    auto set = [&m](int direction, int step, std::int32_t to) {
        m.direction = direction;
        m.step = step;
        m.to = to;
    };
    switch (key) {
        case 301:
            set(11, 1, 0);
            break;
        case 302:
            set(11, 2, 0);
            break;
        case 305:
            set(11, 3, 0);
            break;
        case 306:
            set(11, 4, 0);
            break;
        case 309:
            set(11, 5, 1);
            break;
        case 310:
            set(11, 5, BrowserMaxFirstRow(rec, clientHeight));
            break;
        case 304:
            set(12, 1, 0);
            break;
        case 303:
        case 9:
            set(12, 2, 0);
            break;
        case 313:
            set(12, 3, 0);
            break;
        case 314:
            set(12, 4, 0);
            break;
        case 307:
            set(12, 5, 0);
            break;
        case 308:
            set(12, 5, BrowserMaxFirstColumn(rec, clientWidth));
            break;
        case 127:
        case 8:
        case 317:
            set(-1, 0, 0);
            break;
        default:
            break;
    }
    return m;
}

// Aims at about half the area each way. With a width of 800 and characters of 8, the target is
// (800 - 24) / 16 = 48 characters. Whole columns are added until that is reached, so the result
// may pass it, and the first column is taken however wide it is.
void BrowserDefaultSize(const BrowserRec* rec, int areaWidth, int areaHeight, int extraWidth, int extraHeight,
                        int scrollBarHeight, int* width, int* height) {
    const double h = BrowserHeaderHeight(rec), cw = rec->charWidth;
    const auto target = static_cast<std::int32_t>(std::trunc((areaWidth - 3 * cw) / (2 * cw)));
    auto rows = static_cast<std::int32_t>(std::trunc((areaHeight - h) / (2 * rec->rowHeight)));
    // A table of no rows (a new one, most often) is about to be filled: it
    // gets room for rows, not a window of its header alone.
    if (rec->rowCount > 0) rows = std::min(rows, rec->rowCount);
    rows = std::max(0, rows);
    std::int32_t sum = 0;
    for (int c = 0; c < rec->columnCount && (c == 0 || sum < target); ++c)
        sum += rec->columns[c].browserWidth + 1;
    *width = static_cast<int>(std::trunc(sum * cw + extraWidth + 3 * cw)) + 1;
    *height = static_cast<int>(std::trunc(scrollBarHeight - 1 + extraHeight + h + rows * rec->rowHeight)) + 1;
}

// Gives the span in which a dragged column keeps its place. A column not in view gets the whole
// data area.
void BrowserMoveLimits(const BrowserRec* rec, std::int32_t column, int clientWidth, int* left, int* right) {
    const auto& e = rec->columnEdges;
    const std::size_t i = static_cast<std::size_t>(column - rec->firstColumn);
    *left = rec->dataLeft;
    *right = rec->dataRight;
    if (column < rec->firstColumn || i + 1 >= e.size()) return;
    const double w = BrowserColumnWidth(rec, column);
    double l = e[i], r = std::min<double>(e[i + 1], rec->dataRight);
    // e[i - 1] + w is where the column's right side would lie after trading places with its left
    // neighbour. With edges 0, 200, 250 and 400, the middle column is 50 wide and its limits
    // become 50 and 350.
    if (i > 0) l = std::min(l, e[i - 1] + w);
    if (i + 2 < e.size()) r = std::max(r, e[i + 2] - w);
    *left = static_cast<int>(std::trunc(l));
    *right = static_cast<int>(std::trunc(std::min<double>(r, clientWidth)));
}

// Inverts BrowserColumnWidth, taking off the padding character: a left edge of 100, characters of
// 8 and x = 190 give 82 / 8, so 10. A column out of view keeps its width, and its index must be
// valid, as it is not checked here.
int BrowserWidthAtX(const BrowserRec* rec, std::int32_t column, int x) {
    const std::size_t i = static_cast<std::size_t>(column - rec->firstColumn);
    if (column < rec->firstColumn || i >= rec->columnEdges.size()) return rec->columns[column].browserWidth;
    const double w = std::trunc((x - rec->columnEdges[i] - rec->charWidth) / rec->charWidth);
    return static_cast<int>(std::clamp(w, 0.0, 255.0));
}
