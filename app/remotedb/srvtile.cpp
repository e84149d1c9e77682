// Tile keys, key ranges and the X and Y conditions and values of point tables.
#include "remotedb/srvtile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvsql.h"
#include "res/msgids.h"

namespace {

// Turns points and windows into SQL text for tables that keep a point in X and Y columns, with or
// without a tile key. A key comes from quartering the extent again and again and spelling the
// chosen quarters as letters, so the keys of one cell's points form one alphabetical range. A
// window becomes a few cells of about its own size, each written as a key range, followed by
// comparisons on X and Y. Inserts and updates take their keys from the same descent, so stored
// keys match only while extent, limits and quarter order stay the same.
constexpr int kTileChildOrder[4] = {0, 1, 3, 2};

// A cell is divided further only while it is wider than floor and its level is below depth.
struct TileLimits {
    double floor;
    int depth;
};

TileLimits LimitsOf(const DRect& e) {
    const double two32 = 4294967296.0;
    // The longer side sets the floor, but the descent compares cell widths with it. An extent 1
    // wide and 4 high has the floor 4 / 2^32, which the width reaches after 30 halvings, so its
    // points get level 30 and not 32.
    double s = std::max((e.x2 - e.x1) / two32, (e.y2 - e.y1) / two32);
    TileLimits t{s, 32};
    if (s < 2.220446049250313e-13)
        t.depth = static_cast<int>(std::log10(8589934592.0 * s) / std::log10(2.0)) + 1;
    return t;
}

// Each byte holds four 2-bit codes, the highest bits first, and levels count from 1: level 6 gives
// n = 5, which is byte 1 shifted right by 4. Eight bytes therefore hold 32 levels.
int CodeAt(const TileCell& c, int level) {
    int n = level - 1;
    return (c.codes[n / 4] >> (6 - 2 * (n % 4))) & 3;
}

// Quarter codes: 0 is left and low Y, 1 left and high Y, 2 right and low Y, 3 right and high Y.
TileCell Child(const TileCell& c, int q) {
    TileCell k = c;
    double xm = (c.x1 + c.x2) / 2, ym = (c.y1 + c.y2) / 2;
    if (q == 0 || q == 1)
        k.x2 = xm;
    else
        k.x1 = xm;
    if (q == 0 || q == 2)
        k.y2 = ym;
    else
        k.y1 = ym;
    k.level = static_cast<std::int16_t>(c.level + 1);
    int n = k.level - 1;
    // The code is only or-ed in, so the bits of deeper levels must still be zero; Whole starts
    // them that way.
    k.codes[n / 4] = static_cast<std::uint8_t>(k.codes[n / 4] | (q << (6 - 2 * (n % 4))));
    return k;
}

// All four edges count as inside, so a point on a dividing line is held by more than one quarter.
bool Holds(const TileCell& c, const DRect& r) {
    return c.x1 <= r.x1 && c.y1 <= r.y1 && c.x2 >= r.x2 && c.y2 >= r.y2;
}

// False only when the starting cell does not hold the rectangle. If no quarter holds it whole,
// because it crosses a dividing line, the cell itself is the answer.
bool Smallest(const TileCell& c, const DRect& r, const TileLimits& lim, TileCell* out) {
    if (!Holds(c, r)) return false;
    if (c.x2 - c.x1 > lim.floor && c.level < lim.depth) {
        // The first quarter that holds the rectangle wins, so this order decides the key of a
        // point on a shared edge: the centre of a cell goes to quarter 0. Another order would no
        // longer match keys already stored.
        for (int q : kTileChildOrder)
            if (Smallest(Child(c, q), r, lim, out)) return true;
    }
    *out = c;
    return true;
}

TileCell Whole(const DRect& e) {
    TileCell c{};
    c.x1 = e.x1;
    c.y1 = e.y1;
    c.x2 = e.x2;
    c.y2 = e.y2;
    return c;
}

void Visit(const TileCell& c, const DRect& r, const TileLimits& lim, int limit, TileRangeList* list,
           std::int32_t* count) {
    // A cell that only begins where the rectangle ends is left out, while one that ends where the
    // rectangle begins is kept.
    bool overlaps = c.x1 < r.x2 && c.x2 >= r.x1 && c.y1 < r.y2 && c.y2 >= r.y1;
    if (!overlaps) return;
    bool inside = c.x1 >= r.x1 && c.y1 >= r.y1 && c.x2 <= r.x2 && c.y2 <= r.y2;
    // A cell wholly inside is taken as it is, since dividing it would only add ranges. One that is
    // partly outside is divided down to the limit and then taken whole, so the cells may cover
    // more than the rectangle.
    if (!inside && c.x2 - c.x1 > lim.floor && c.level < limit) {
        for (int q : kTileChildOrder) Visit(Child(c, q), r, lim, limit, list, count);
        return;
    }
    list->push_back({c.level, TileKeyOfCell(c)});
    ++*count;
}

// Fixed notation keeps exponents out of the SQL text; the buffer leaves 54 characters for the sign
// and the digits before the point.
std::string Fixed8(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.8f", x);
    return text;
}

// Reads the point member of the object, so the caller must have checked the kind. False, without a
// coordinate system, makes the callers write NULL.
bool PointCoords(const SrvCatalogEntry* e, const MapObject* o, double* x, double* y) {
    if (!e->coordSys) return false;
    IntPoint p{o->u.point.x, o->u.point.y};
    DPoint d{};
    CSysIntToCoords(&p, &d, e->coordSys, 1);
    *x = d.x;
    *y = d.y;
    return true;
}

// Fills the markers from the object's bounds, in the order x1, y1, x2, y2 or x1, x2, y1, y2. Every
// question mark counts, also one inside quotes, so none may stand ahead of the four meant here.
// Later ones are copied unchanged.
Flag16 SubstituteRect(const MapObject* o, std::string* text, const CoordSysRec* cs, bool xyxy) {
    DRect r{};
    CSysIntRectToCoords(&o->bounds, &r, cs);
    double values[4] = {r.x1, r.y1, r.x2, r.y2};
    if (!xyxy) {
        values[1] = r.x2;
        values[2] = r.y1;
    }
    std::string out;
    int used = 0;
    for (char ch : *text) {
        if (ch == '?' && used < 4)
            out += Fixed8(values[used++]);
        else
            out.push_back(ch);
    }
    *text = out;
    return 1;
}

}  // namespace

DRect TileExtentOf(const CoordSysRec* cs) {
    DRect b{};
    if (cs) CSysGetBounds(cs, &b, CSysGetUnits(cs));
    return b;
}

// Two levels make one letter from A to P. The codes 2, 1, 3 give 4*2+1 = 9, J, and then 4*3+0 =
// 12, M, so the key is "AJM". A missing even level counts as 0, which TileRangeText has to allow
// for. Level 32 gives the longest key, 17 letters.
std::string TileKeyOfCell(const TileCell& c) {
    std::string key = "A";
    for (int level = 1; level <= c.level; level += 2) {
        int odd = CodeAt(c, level);
        int even = level + 1 <= c.level ? CodeAt(c, level + 1) : 0;
        key.push_back(static_cast<char>('A' + 4 * odd + even));
    }
    return key;
}

std::string TileKeyOfPoint(const DRect& extent, double x, double y) {
    // A rectangle without size fits into ever smaller cells, so the descent ends only at the
    // limits.
    DRect r{x, y, x, y};
    TileCell found{};
    if (!Smallest(Whole(extent), r, LimitsOf(extent), &found)) return "";
    return TileKeyOfCell(found);
}

Flag16 TileCellsOfRect(TileRangeList* list, std::int32_t* count, const DRect& extent, const DRect& rect) {
    list->clear();
    *count = 0;
    TileLimits lim = LimitsOf(extent);
    TileCell start{};
    // A rectangle that reaches outside the extent gives no cells and still succeeds; callers then
    // write no key condition.
    if (!Smallest(Whole(extent), rect, lim, &start)) return 1;
    // Two levels below the smallest holding cell keep the list short. In an extent of 0 to 100
    // both ways, the window 10 to 20 is held at level 2 (0 to 25); at level 4 the cells are 6.25
    // wide, and three by three of them are taken.
    int limit = std::min(lim.depth, start.level + 2);
    Visit(start, rect, lim, limit, list, count);
    return 1;
}

void TileRangeText(const SrvCatalogEntry* e, TileRangeList* list, std::int32_t count, const char* quote,
                   std::string* out, std::size_t room) {
    std::size_t quoteLength = quote ? std::strlen(quote) : 0;
    // Without room for all ranges nothing is written and the list stays as it was; otherwise the
    // list is emptied.
    if (count <= 0 ||
        static_cast<std::size_t>(count) * (quoteLength + std::strlen(e->spatialColumn) + 63) >= room)
        return;
    bool first = true;
    std::string column = SqlQuoteIdentifier(quote, e->spatialColumn);
    while (!list->empty()) {
        TileRange range = list->front();
        list->pop_front();
        std::string upper = range.key;
        // At an odd level the last letter has 0 for its even half, so the cell's points may carry
        // any of four letters there. "AJM" at level 3 must reach up to "AJP".
        if (range.level % 2 == 1 && !upper.empty()) {
            char& last = upper.back();
            if (last == 'A')
                last = 'D';
            else if (last == 'E')
                last = 'H';
            else if (last == 'I')
                last = 'L';
            else if (last == 'M')
                last = 'P';
        }
        while (upper.size() < 17) upper.push_back('P');
        *out += (first ? "" : " OR ") + std::string("(") + column + " between '" + range.key + "' and '" +
                upper + "')";
        first = false;
    }
}

void XYFilterText(const SrvCatalogEntry* e, const char* alias, const char* xMin, const char* yMin,
                  const char* xMax, const char* yMax, const char* quote, std::string* out, std::size_t room,
                  int parameters) {
    std::size_t need = std::strlen(xMin) + std::strlen(yMin) + std::strlen(xMax) + std::strlen(yMax) +
                       4 * std::strlen(alias ? alias : "") + 8 * std::strlen(quote ? quote : "") +
                       16 * std::strlen(e->xColumn) + 2 * std::strlen(e->yColumn) + 35;
    // If the condition may not fit, nothing is added and the caller is not told.
    if (need >= room) return;
    std::string x = SqlQuoteIdentifier(quote, e->xColumn), y = SqlQuoteIdentifier(quote, e->yColumn);
    // The order is both X limits and then both Y limits, unlike the argument order; parameters
    // must be bound that way. The comparisons are strict, so points on the window's edge are not
    // selected.
    const char* v[4] = {xMin, xMax, yMin, yMax};
    if (parameters) v[0] = v[1] = v[2] = v[3] = "?";
    *out += x + " > " + v[0] + " AND " + x + " < " + v[1] + " AND " + y + " > " + v[2] + " AND " + y + " < " +
            v[3];
}

void TileFilterText(const SrvCatalogEntry* e, const char* alias, const DRect& window, const CoordSysRec* cs,
                    const char* xMin, const char* yMin, const char* xMax, const char* yMax, const char* quote,
                    std::string* out, std::size_t room, int parameters) {
    // The text closes a bracket it did not open and leaves one open, so the caller must put the
    // whole in brackets. In the parameter form the first marker stands for the key condition.
    if (parameters) {
        *out += "?) and (";
    } else {
        TileRangeList list;
        std::int32_t count = 0;
        TileCellsOfRect(&list, &count, TileExtentOf(cs), window);
        if (count > 0) {
            std::size_t before = out->size();
            TileRangeText(e, &list, count, quote, out, room);
            // Without ranges the bracket pair is left out too, and the X and Y comparisons alone
            // select the rows.
            if (out->size() > before) {
                *out += ") and (";
                room = room > 7 ? room - 7 : 0;
            }
        }
    }
    XYFilterText(e, alias, xMin, yMin, xMax, yMax, quote, out, room, parameters);
}

// Gives key ranges only, from the object's bounds, so it also selects points that lie near the
// object but not in it. It returns 1 even when no range was written.
Flag16 TileRangesForObject(const SrvCatalogEntry* e, const MapObject* o, std::string* out, std::size_t room,
                           const char* quote) {
    if (!e->coordSys) return 0;
    DRect r{};
    CSysIntRectToCoords(&o->bounds, &r, e->coordSys);
    // The keys were written over the coordinate system's bounds: the search
    // takes the same extent, whatever the catalogue's bounds say.
    TileRangeList list;
    std::int32_t count = 0;
    TileCellsOfRect(&list, &count, TileExtentOf(e->coordSys), r);
    TileRangeText(e, &list, count, quote, out, room);
    return 1;
}

Flag16 XYInsertValues(const SrvCatalogEntry* e, const char* quote, const MapObject* o, std::string* columns,
                      std::string* values) {
    // A null object is treated like an empty one and gives NULLs; other kinds than points are
    // refused before the outputs are touched.
    int kind = o ? static_cast<int>(o->kind) : static_cast<int>(kObjNone);
    if (kind != kObjNone && kind != kObjPoint) return 0;
    *columns = SqlQuoteIdentifier(quote, e->xColumn) + ", " + SqlQuoteIdentifier(quote, e->yColumn);
    double x = 0, y = 0;
    if (kind == kObjNone || !PointCoords(e, o, &x, &y))
        *values = "NULL, NULL";
    else
        *values = Fixed8(x) + ", " + Fixed8(y);
    return 1;
}

Flag16 XYTileInsertValues(const SrvCatalogEntry* e, const char* quote, const MapObject* o,
                          std::string* columns, std::string* values) {
    int kind = o ? static_cast<int>(o->kind) : static_cast<int>(kObjNone);
    if (kind != kObjNone && kind != kObjPoint) {
        ReportError(kSevError, kMsgSrvPointsOnly);
        return 0;
    }
    *columns = SqlQuoteIdentifier(quote, e->xColumn) + ", " + SqlQuoteIdentifier(quote, e->yColumn) + ", " +
               SqlQuoteIdentifier(quote, e->spatialColumn);
    double x = 0, y = 0;
    if (kind == kObjNone || !PointCoords(e, o, &x, &y)) {
        *values = "NULL, NULL, NULL";
    } else {
        // The key must come from the extent that the searches use, or key ranges would miss the
        // row.
        std::string key = TileKeyOfPoint(TileExtentOf(e->coordSys), x, y);
        *values = Fixed8(x) + ", " + Fixed8(y) + ", '" + key + "'";
    }
    return 1;
}

Flag16 XYUpdateAssignments(const SrvCatalogEntry* e, const char* quote, const MapObject* o,
                           std::string* out) {
    int kind = o ? static_cast<int>(o->kind) : static_cast<int>(kObjNone);
    if (kind != kObjNone && kind != kObjPoint) return 0;
    std::string x = SqlQuoteIdentifier(quote, e->xColumn), y = SqlQuoteIdentifier(quote, e->yColumn);
    double px = 0, py = 0;
    if (kind == kObjNone || !PointCoords(e, o, &px, &py))
        *out = x + "=NULL, " + y + "=NULL";
    else
        *out = x + "=" + Fixed8(px) + ", " + y + "=" + Fixed8(py);
    return 1;
}

// The key is set together with X and Y, since a moved point with its old key would be missed at
// its new place. Unlike the insert, a wrong kind is refused without a message.
Flag16 XYTileUpdateAssignments(const SrvCatalogEntry* e, const char* quote, const MapObject* o,
                               std::string* out) {
    int kind = o ? static_cast<int>(o->kind) : static_cast<int>(kObjNone);
    if (kind != kObjNone && kind != kObjPoint) return 0;
    std::string x = SqlQuoteIdentifier(quote, e->xColumn), y = SqlQuoteIdentifier(quote, e->yColumn),
                k = SqlQuoteIdentifier(quote, e->spatialColumn);
    double px = 0, py = 0;
    if (kind == kObjNone || !PointCoords(e, o, &px, &py)) {
        *out = x + "=NULL, " + y + "=NULL, " + k + "=NULL";
    } else {
        std::string key = TileKeyOfPoint(TileExtentOf(e->coordSys), px, py);
        *out = x + "=" + Fixed8(px) + ", " + y + "=" + Fixed8(py) + ", " + k + "='" + key + "'";
    }
    return 1;
}

Flag16 SubstituteRectXYXY(const MapObject* o, std::string* text, const CoordSysRec* cs) {
    return SubstituteRect(o, text, cs, true);
}

Flag16 SubstituteRectXXYY(const MapObject* o, std::string* text, const CoordSysRec* cs) {
    return SubstituteRect(o, text, cs, false);
}
