// The redistricting session: its districts table, theme and browser, the
// district list, and the moves of rows with their totals.
#include "docwins/redistrict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "core/utils.h"
#include "dialogs/dlgrun.h"
#include "dialogs/styledlg.h"
#include "docwins/browser.h"
#include "docwins/browsersys.h"
#include "docwins/redistrict_int.h"
#include "frame/winwrap.h"
#include "frame/wsdocs.h"
#include "frame/wssave.h"
#include "geometry/idset.h"
#include "geometry/styleclause.h"
#include "kestrel/expr.h"
#include "kestrel/runtext.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "themes/theme.h"
#include "values/value.h"

// The browser lays itself out again (browser.cpp).
void BrowserRelayout(PwlWindow* window, BrowserRec* rec);

namespace {

// The one session of the program. Entry points that take no session work on it and first look at
// its `running` flag, so nearly all of them do nothing while no session runs. It keeps the names
// of its source and districts tables, not pointers to them, and they are looked up at each use.
RedistrictSession gDistricting;
// The order preferred for the district list, kept apart from the session's own `order` so that it
// outlasts a session. 0 is most recently used, 1 alphabetical, 2 as made.
int gDistrictOrder = 0;

// Tells whether a grouped column's type can carry sums; RedistrictStart refuses a sum or
// percentage whose column fails this.
bool RedistNumericType(int type) {
    return type == 2 || type == 3 || type == 4 || type == 8;
}

// Finds an open table by name, null when there is none. Looking it up each time means a table
// closed in between is noticed instead of being reached through an old pointer.
TableRec* RedistTable(const std::string& name) {
    TableRec* t = nullptr;
    TableRec* cursor = nullptr;
    if (!FindTableByNameEx(name.c_str(), &cursor, &t, 1)) return nullptr;
    return t;
}

// A table taken for reading its rows while the guard lives.
struct RedistReading {
    TableRec* table;
    bool taken;
    // A null table or a refused one leaves `taken` false, and the destructor then releases
    // nothing. Users must check `taken` before fetching.
    explicit RedistReading(TableRec* t) : table(t), taken(t && AcquireTable(t)) {}
    ~RedistReading() {
        if (taken) ReleaseTable(table);
    }
    // A copy would release the same table twice.
    RedistReading(const RedistReading&) = delete;
    RedistReading& operator=(const RedistReading&) = delete;
};

// Reads one cell as text. Columns count from 0 here, while the COLn names in statements count from
// 1. On failure `out` is left untouched, so a caller must look at the result.
bool RedistCellText(TableRec* t, std::int32_t row, int column, std::string* out) {
    std::int16_t end = 0;
    if (!t || column < 0 || column >= t->columnCount) return false;
    RedistReading reading(t);
    if (!reading.taken || !FetchRow(t, kFetchRow, row, nullptr, nullptr, &end) || end) return false;
    char text[260] = {};
    // A cell that cannot be evaluated raises an error the user need not see. It is cleared only
    // when the count has grown, so that a failure without an error of its own does not wipe an
    // earlier one.
    const int before = ErrCount();
    if (!QueryColumnText(&TableColumns(t)[column], text, sizeof text)) {
        if (ErrCount() > before) ErrClear();
        return false;
    }
    *out = text;
    return true;
}

// The numeric twin of RedistCellText, with the difference that `out` is 0 after a failure. The
// callers that add up groups rely on this and do not check the result.
bool RedistCellDouble(TableRec* t, std::int32_t row, int column, double* out) {
    std::int16_t end = 0;
    *out = 0;
    if (!t || column < 0 || column >= t->columnCount) return false;
    RedistReading reading(t);
    if (!reading.taken || !FetchRow(t, kFetchRow, row, nullptr, nullptr, &end) || end) return false;
    const int before = ErrCount();
    if (!QueryColumnEvalDouble(&TableColumns(t)[column], out)) {
        if (ErrCount() > before) ErrClear();
        *out = 0;
        return false;
    }
    return true;
}

// Runs statements, one or more separated by line breaks, without the busy flag. It serves the
// selections made for the user; statements that change the session's tables go through
// RedistRunBusy.
bool RedistRun(const std::string& text) {
    return ExecStatementText(text.c_str(), 0) != 0;
}

// Runs the session's own statements with the busy flag set.
bool RedistRunBusy(RedistrictSession* s, const std::string& text) {
    // The former flag is put back rather than cleared, so a call made while the session is already
    // busy does not unlock it early. While the flag is set, RedistrictSourceChanged,
    // RedistrictSettle and RedistrictTableGoing return at once, which keeps the session from
    // reacting to its own changes.
    const Flag16 was = RedistrictIsLocked(s);
    RedistrictSetBusy(s, 1);
    const bool ok = RedistRun(text);
    RedistrictSetBusy(s, was);
    return ok;
}

std::string RedistNumber(double v) {
    // Fifteen significant digits, without trailing zeros: 100 / 3 is written 33.3333333333333 and
    // 0.5 stays 0.5.
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// The value columns' numbers in the districts table that carry a sum.
bool RedistIsSum(const RedistrictValue& v) {
    // Kind 2 is a sum and kind 3 a percentage. A percentage's column holds the plain sum too; the
    // share is worked out from it when shown.
    return v.kind == 2 || v.kind == 3;
}

// "update Districts set COLa = COLa - v, ..., COLc = COLc-n where RowID=r"
std::string RedistTotalsUpdate(const RedistrictSession* s, const std::vector<double>& sums, std::int32_t rows,
                               std::int32_t districtRow, char sign) {
    std::string text = "Update " + s->table + " Set ";
    // `sums` holds one number per sum or percentage, in the order of the session's values, and a
    // missing one counts as 0. For a table T with a sum in column 2, the count in column 3, sums
    // of 120.5, one row, district row 4 and a minus sign, the text is "Update T Set COL2 = COL2 -
    // 120.5, COL3 = COL3-1 Where RowID=4".
    std::size_t k = 0;
    for (const RedistrictValue& v : s->values) {
        if (!RedistIsSum(v)) continue;
        const double x = k < sums.size() ? sums[k] : 0;
        ++k;
        // The spaces around the sign keep a negative sum apart from it: taking away -5 gives "COL2
        // - -5".
        text += "COL" + std::to_string(v.column) + " = COL" + std::to_string(v.column) + " " + sign + " " +
                RedistNumber(x) + ", ";
    }
    if (s->countColumn > 0) {
        text += "COL" + std::to_string(s->countColumn) + " = COL" + std::to_string(s->countColumn) + sign +
                std::to_string(rows);
    } else {
        // With neither count nor sums there is nothing to update, and an empty text can be
        // appended by the caller without harm. Otherwise the last comma and space are cut off.
        if (k == 0) return "";
        text.resize(text.size() - 2);
    }
    // The line break ends the statement, so that callers can join several of these and run them as
    // one text.
    return text + " Where RowID=" + std::to_string(districtRow) + "\n";
}

// The share of a percentage's whole: none when the whole rounds to 0.00.
double RedistPercentFactor(double total) {
    // A whole of 250 gives the factor 0.4, so a district with a sum of 50 shows 20 percent. The
    // test also keeps a zero whole out of the division.
    return std::fabs(total) < 0.005 ? 0 : 100 / total;
}

// ", COLf = factor" for every percentage column (a new district's row
// takes the factors the others have).
std::string RedistFactorSet(const RedistrictSession* s) {
    // The text begins with a comma and a space when it is not empty; callers that put it first in
    // a Set clause drop those two characters.
    std::string text;
    for (const RedistrictValue& v : s->values)
        if (v.kind == 3 && v.factorColumn > 0)
            text +=
                ", COL" + std::to_string(v.factorColumn) + " = " + RedistNumber(RedistPercentFactor(v.total));
    return text;
}

// The beginning shared by the statements that change the session's theme. It names the theme by
// its layer name, so `layerName` must be known, and ends where Add, Modify or Delete follows.
std::string RedistShadeText(const RedistrictSession* s) {
    char name[80] = {};
    StrQuoteDouble(name, s->layerName.c_str(), sizeof name);
    return "Set Shade Window " + std::to_string(s->mapWindow) + " " + name + " With " + s->column +
           " Values ";
}

void RedistUpdateTitle(RedistrictSession* s) {
    if (!s->browser || s->current < 0 || s->current >= static_cast<int>(s->districts.size())) return;
    const RedistrictDistrict& d = s->districts[static_cast<std::size_t>(s->current)];
    // The unassigned district's own text is empty or "0", so the title shows a word for it
    // instead.
    const std::string shown = d.unassigned ? LoadResString(kStrRedistUnassigned) : d.text;
    const std::string title = MessageFill(LoadResString(kStrRedistBrowserTitle), {shown.c_str()});
    BrowserSysSetTitle(s->browser, title.c_str());
}

// Whether the browser has a row for a district: the unassigned one only
// while the session shows it.
bool RedistShown(const RedistrictSession* s, const RedistrictDistrict& d) {
    return s->showUnassigned || !d.unassigned;
}

// A district's position among the browser's rows (from 1; 0 when it has none).
std::int32_t RedistPosition(const RedistrictSession* s, int index) {
    if (index < 0 || index >= static_cast<int>(s->districts.size())) return 0;
    if (!RedistShown(s, s->districts[static_cast<std::size_t>(index)])) return 0;
    // Counts the shown districts up to and including this one. With districts A, unassigned and B
    // and the unassigned one hidden, B has index 2 but position 2 counted from 1, and the
    // unassigned one has position 0.
    std::int32_t position = 0;
    for (int i = 0; i <= index; ++i)
        if (RedistShown(s, s->districts[static_cast<std::size_t>(i)])) ++position;
    return position;
}

// The district shown at a browser position, or -1.
int RedistIndexAt(const RedistrictSession* s, std::int32_t position) {
    // The inverse of RedistPosition. As the count is raised before it is compared, a position of 0
    // or below matches nothing.
    std::int32_t seen = 0;
    for (std::size_t i = 0; i < s->districts.size(); ++i)
        if (RedistShown(s, s->districts[i]) && ++seen == position) return static_cast<int>(i);
    return -1;
}

// The session's changes are committed as they are made: its table is its
// own, so closing it or the program never asks about them.
void RedistRefreshBrowser(RedistrictSession* s) {
    // A failed commit is dropped, and the map and browser are still brought up to date.
    if (!RedistRunBusy(s, "Commit Table " + s->table)) ErrClear();
    // The district theme changed with the districts: the map is drawn again.
    if (PwlWindow* map = MapSysFromId(s->mapWindow)) MapWinInvalidate(MapWinFromWindow(map));
    if (!s->browser) return;
    BrowserRec* rec = BrowserFromWindow(s->browser);
    TableRec* t = RedistTable(s->table);
    if (rec && t) {
        // The browser shows the districts in the session's order, one
        // position a district, whatever their rows in the table.
        rec->rowOrder.clear();
        // The rows are put in before the count is taken from them and before the browser is laid
        // out, since the layout must see the new order and count together.
        for (const RedistrictDistrict& d : s->districts)
            if (RedistShown(s, d)) rec->rowOrder.push_back(d.row);
        rec->rowCount = static_cast<std::int32_t>(rec->rowOrder.size());
        // The slots keep their number but are blanked, because what they held belonged to the old
        // order of rows.
        rec->rowSlots.assign(rec->rowSlots.size(), BrowserRowSlot{});
        BrowserRelayout(s->browser, rec);
        // Fewer districts: the view keeps no empty rows below the last.
        BrowserSetScroll(s->browser, rec, rec->firstColumn, rec->firstRow);
        BrowserUpdateStatusText(s->browser, rec);
    }
    WinInvalidateRect(s->browser, nullptr);
}

// The browser scrolls until a district's row is in view.
void RedistScrollTo(RedistrictSession* s, int index) {
    BrowserRec* rec = s->browser ? BrowserFromWindow(s->browser) : nullptr;
    const std::int32_t position = RedistPosition(s, index);
    if (!rec || position < 1) return;
    // A row already in view does not move the browser, unless the view runs past the last row.
    if (position >= rec->firstRow && position <= rec->lastRow && rec->lastRow <= rec->rowCount) return;
    // A row above the view becomes the first one; a row below becomes the last of those counted as
    // shown. With rows 1 to 10 in view and position 15 wanted, 9 rows count as shown and the first
    // becomes 15 - 9 + 1 = 7, which makes row 15 the ninth from the top.
    const std::int32_t shown = std::max<std::int32_t>(1, rec->lastRow - rec->firstRow);
    const std::int32_t first = position < rec->firstRow ? position : position - shown + 1;
    BrowserSetScroll(s->browser, rec, rec->firstColumn, std::max<std::int32_t>(1, first));
}

// Whether a district's position lies in the browser's rows in view.
bool RedistrictRowVisible(const RedistrictSession* s, int index) {
    // Without a browser no row counts as visible.
    BrowserRec* rec = s->browser ? BrowserFromWindow(s->browser) : nullptr;
    const std::int32_t position = RedistPosition(s, index);
    if (!rec || position < 1) return false;
    return position >= rec->firstRow && position <= rec->lastRow;
}

// Puts the district list in the session's order: alphabetical (1), as made
// (2); the most recently used order (0) is kept as the moves leave it. The
// target stays the same district.
void RedistrictBuildDistrictList(RedistrictSession* s) {
    if (s->order == 0 || s->districts.empty()) return;
    const int current = s->current;
    // The target is remembered by its text, because sorting changes what its index points to.
    const std::string target = current >= 0 && current < static_cast<int>(s->districts.size())
                                   ? s->districts[static_cast<std::size_t>(current)].text
                                   : std::string();
    if (s->order == 1) {
        std::stable_sort(s->districts.begin(), s->districts.end(),
                         [](const RedistrictDistrict& a, const RedistrictDistrict& b) {
                             return StrCompare(a.text.c_str(), b.text.c_str()) < 0;
                         });
    } else {
        // Rows are added at the end of the districts table, so the row number gives the order in
        // which districts were made.
        std::stable_sort(
            s->districts.begin(), s->districts.end(),
            [](const RedistrictDistrict& a, const RedistrictDistrict& b) { return a.row < b.row; });
    }
    // The target's new index is found by the text saved above. No target (below 0) stays no
    // target.
    if (current >= 0) s->current = std::max(0, RedistrictFindDistrict(s, target));
}

// In the most recently used order a district that rows leave comes next to
// the target when it is out of view.
void RedistBringNearTarget(RedistrictSession* s, int index) {
    const int count = static_cast<int>(s->districts.size());
    if (s->order != 0 || index < 0 || index >= count || index == s->current || RedistrictRowVisible(s, index))
        return;
    // A copy, since erasing the element would leave a reference to it pointing elsewhere.
    const RedistrictDistrict moved = s->districts[static_cast<std::size_t>(index)];
    s->districts.erase(s->districts.begin() + index);
    // Taking out a district before the target moves the target one down, and the insertion moves
    // it up again. From A, B, T, D with target T at 2, moving A gives B, A, T, D and the target is
    // 2 again; moving D gives A, B, D, T and the target is 3.
    if (index < s->current) --s->current;
    s->districts.insert(s->districts.begin() + s->current, moved);
    ++s->current;
}

}  // namespace

// The pointer is valid whether or not a session runs, so callers have to test `running`
// themselves.
RedistrictSession* RedistrictState() {
    return &gDistricting;
}

// Writes a district's text as it must stand in a statement: quoted for a character column (type
// 1), bare for other types, where an empty text becomes 0.
std::string RedistrictTypedValue(const RedistrictSession* s, const std::string& text) {
    if (s->type == 1) {
        char quoted[600] = {};
        StrQuoteDouble(quoted, text.c_str(), sizeof quoted);
        return quoted;
    }
    if (text.empty()) return "0";
    return text;
}

// The comparison is exact, case included. Texts identify districts wherever an index could go
// stale, so no two districts may share one.
int RedistrictFindDistrict(const RedistrictSession* s, const std::string& text) {
    for (std::size_t i = 0; i < s->districts.size(); ++i)
        if (s->districts[i].text == text) return static_cast<int>(i);
    return -1;
}

// The value that marks a row as belonging to no district: empty in a character column, "0" in
// others. RedistrictStart searches the grouped districts for this text.
std::string RedistrictUnassignedValue(const RedistrictSession* s) {
    return s->type == 1 ? std::string() : std::string("0");
}

// Inserts a row in the districts table and appends the district to the list. The result is its
// index at the end of the list, or -1 when the table is gone, the name is taken or the insert
// fails. It neither sorts the list nor touches the theme; that is left to the caller.
int RedistrictAddDistrict(RedistrictSession* s, const std::string& given, bool unassigned) {
    TableRec* t = RedistTable(s->table);
    if (!t) return -1;
    const std::int32_t count = TableRowCount(t);
    std::string text;
    if (unassigned) {
        text = RedistrictUnassignedValue(s);
    } else if (!given.empty()) {
        text = given;
    } else {
        // A generated name: the district word cut to leave room for a number.
        std::string stem;
        if (s->type == 1) {
            stem = LoadResString(kStrRedistNewDistrict);
            // Three characters are kept for the number. In a column 10 wide an 8-letter word is
            // cut to 7, and at least one letter stays. Columns of other types have no word and
            // take the bare number.
            const int room = std::max(1, std::min<int>(static_cast<int>(stem.size()), s->width - 3));
            stem.resize(static_cast<std::size_t>(room));
        }
        // The number starts after the rows the table has, and goes on until no district has that
        // text. With 12 rows the first one tried is 13.
        for (int n = count + 1; n <= 999; ++n) {
            text = stem + std::to_string(n);
            if (RedistrictFindDistrict(s, text) < 0) break;
        }
    }
    // The cut to the column's width comes before the search for a double, so the text compared is
    // the one the column will hold.
    if (s->type == 1 && s->width > 0 && static_cast<int>(text.size()) > s->width)
        text.resize(static_cast<std::size_t>(s->width));
    if (RedistrictFindDistrict(s, text) >= 0 && !unassigned) {
        ReportError(kSevError, kMsgRedistNameUsed, text.c_str());
        return -1;
    }
    std::string columns = "COL" + std::to_string(s->districtColumn);
    std::string values = RedistrictTypedValue(s, text);
    // The row gets the percentage factors along with its text, because the browser multiplies the
    // sum by the factor found in the same row.
    for (const RedistrictValue& v : s->values) {
        if (v.kind != 3 || v.factorColumn <= 0) continue;
        columns += ", COL" + std::to_string(v.factorColumn);
        values += ", " + RedistNumber(RedistPercentFactor(v.total));
    }
    std::string insert = "Insert Into " + s->table + " (" + columns + ") Values (" + values + ")";
    if (!RedistRunBusy(s, insert)) return -1;
    RedistrictDistrict d;
    d.text = text;
    // The row was added last, so its number is the table's row count after the insert.
    d.row = TableRowCount(t);
    d.unassigned = unassigned;
    d.added = true;
    s->districts.push_back(d);
    (void)count;
    return static_cast<int>(s->districts.size()) - 1;
}

Flag16 RedistrictNewDistrict(RedistrictSession* s, const std::string& given) {
    const int at = RedistrictAddDistrict(s, given, false);
    if (at < 0) return 0;
    // The text is taken from the list, as it may have been generated or cut to the column's width.
    const std::string text = s->districts[static_cast<std::size_t>(at)].text;
    // Redrawing is off around the theme change, so the map is not drawn for it here;
    // RedistRefreshBrowser asks for that later.
    const bool ok = RedistRunBusy(s, "Set Map Redraw Off\n" + RedistShadeText(s) + "Add " +
                                         RedistrictTypedValue(s, text) + "\nSet Map Redraw On");
    // The order matters: the list is sorted first, the browser then takes its rows from it, and
    // only then does the district have a position to scroll to.
    RedistrictBuildDistrictList(s);
    RedistRefreshBrowser(s);
    // The new district is brought into view.
    RedistScrollTo(s, RedistrictFindDistrict(s, text));
    return ok ? 1 : 0;
}

// Makes a district the target of later moves. An index outside the list is ignored and the old
// target stays.
void RedistrictSetCurrentDistrict(RedistrictSession* s, int index) {
    if (index < 0 || index >= static_cast<int>(s->districts.size())) return;
    s->current = index;
    RedistUpdateTitle(s);
    if (s->browser) WinInvalidateRect(s->browser, nullptr);
}

// Appends one value of kind 1 to 7 to the list and gives it its header. The expression "Pop" gets
// the header "Sum(Pop)" as kind 2 and "Pct(Pop)" as kind 3. Kinds 5 to 7 are the style columns,
// whose headers matter later: RedistStyleValue finds the clicked column by them.
Flag16 RedistrictValuesResize(std::vector<RedistrictValue>* values, int kind, const std::string& expression) {
    if (!values || kind < 1 || kind > 7) return 0;
    RedistrictValue v;
    v.kind = kind;
    switch (kind) {
        case 1:
            v.header = "Count";
            break;
        case 2:
        case 3:
            v.expression = expression;
            v.header = (kind == 2 ? "Sum(" : "Pct(") + expression + ")";
            break;
        case 4:
            v.expression = expression;
            v.header = expression;
            break;
        case 5:
            v.header = LoadResString(kStrRedistBrush);
            break;
        case 6:
            v.header = LoadResString(kStrRedistPen);
            break;
        default:
            v.header = LoadResString(kStrRedistSymbol);
            break;
    }
    values->push_back(v);
    return 1;
}

// A missing session counts as not locked.
Flag16 RedistrictIsLocked(const RedistrictSession* s) {
    return s && s->busy ? 1 : 0;
}

void RedistrictSetBusy(RedistrictSession* s, int busy) {
    if (s) s->busy = busy != 0;
}

// The source layer's index from 0, as it would be without the session's theme. When the map, the
// table or the layer cannot be found, the index given at the start is returned.
int RedistrictLayerIndex(const RedistrictSession* s) {
    PwlWindow* map = MapSysFromId(s->mapWindow);
    MapWinRec* rec = map ? MapWinFromWindow(map) : nullptr;
    TableRec* source = RedistTable(s->source);
    if (!rec || !source) return s->layerIndex;
    // Layers added or moved since the start shift the source layer.
    LayerTableRef ref{};
    if (!MapWinFindTableLayer(rec, source, &ref, kMatchNoTheme) || !ref.layer) return s->layerIndex;
    const int at = MapWinLayerIndex(MapContentOfWindow(map), ref.layer);
    if (at < 0) return s->layerIndex;
    // The session's theme above it is left aside: the statement that starts
    // the session again counts the layers without it.
    int position = 0;
    // Counts the layers before the source layer, leaving out redistricting themes. If such a theme
    // is layer 0 and the source layer 1, the result is 0.
    for (int i = 0; i < at; ++i) {
        ThemeRec* t = MapWinLayerTheme(MapContentOfWindow(map), i);
        if (!t || !ThmRedistricterFlag(t)) ++position;
    }
    return position;
}

// Reads a source row's district. A value that names no district still succeeds, with `index` -1
// and the text in `value`; 0 means the cell could not be read. Callers have to tell the two apart.
Flag16 RedistrictDistrictValue(const RedistrictSession* s, std::int32_t row, int* index, std::string* value) {
    std::string text;
    *index = -1;
    if (!RedistCellText(RedistTable(s->source), row, s->columnNumber, &text)) return 0;
    *index = RedistrictFindDistrict(s, text);
    if (value) *value = text;
    return 1;
}

void RedistrictCurrentDistrictName(const RedistrictSession* s, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    // Emptied first, so the buffer holds a proper text also when there is no target.
    buffer[0] = 0;
    if (s->current < 0 || s->current >= static_cast<int>(s->districts.size())) return;
    StrCopyBounded(buffer, s->districts[static_cast<std::size_t>(s->current)].text.c_str(),
                   static_cast<std::size_t>(size));
}

// Makes the district of a source row the target. A row number of 0 or below, or an unreadable
// cell, fails silently; a value that names no district is told to the user.
Flag16 RedistrictSelectDistrict(RedistrictSession* s, std::int32_t row) {
    int d = -1;
    std::string value;
    if (row <= 0 || !RedistrictDistrictValue(s, row, &d, &value)) return 0;
    if (d < 0) {
        ShowWarningBox(MessageFill(LoadResString(kMsgRedistNoDistrict), {value.c_str()}).c_str());
        return 0;
    }
    RedistrictSetCurrentDistrict(s, d);
    return 1;
}

Flag16 RedistrictReadRowTotals(const RedistrictSession* s, std::int32_t row, RedistrictRowTotals* totals) {
    TableRec* source = RedistTable(s->source);
    if (!source) return 0;
    int d = -1;
    if (!RedistrictDistrictValue(s, row, &d, &totals->district)) return 0;
    totals->sums.clear();
    // The source stays taken for the whole loop, not just for one fetch.
    RedistReading reading(source);
    bool ok = reading.taken;
    const int before = ErrCount();
    for (const RedistrictValue& v : s->values) {
        if (!ok) break;
        if (!RedistIsSum(v)) continue;
        double x = 0;
        ExprCode code = CompileExpressionTextQuiet(v.expression.c_str());
        ValueCell cell;
        // Cleared before the chain below, because the cell is freed even when a step fails before
        // it was filled.
        std::memset(&cell, 0, sizeof cell);
        std::int16_t end = 0;
        // Each step needs the one before it: the names are bound to the source, then the row is
        // fetched, and only then is the expression evaluated on it. The first failure stops the
        // chain.
        ok = code && BindExpressionNames(1, &source, &code) &&
             FetchRow(source, kFetchRow, row, nullptr, nullptr, &end) && !end &&
             EvaluateExpression(code, &cell) && ValueToDouble(&cell, &x);
        FreeValue(&cell);
        if (code) FreeExprCode(&code);
        if (!ok) break;
        // The numbers are stored in the order of the sum and percentage values, which
        // RedistTotalsUpdate expects.
        totals->sums.push_back(x);
    }
    // A value that cannot be read is no error of the user's: the move is not made.
    if (!ok && ErrCount() > before) ErrClear();
    return ok ? 1 : 0;
}

// Moves one row's totals between its district and the target, without changing the source row. The
// update statements are appended to `statement` for the caller to run, while the row counts in the
// list change at once. With `toTarget` the row's district gives to the target, without it the
// target gives to the row's district.
Flag16 RedistrictMoveRow(RedistrictSession* s, std::int32_t row, int toTarget, std::string* statement) {
    int d = -1;
    if (!RedistrictDistrictValue(s, row, &d, nullptr)) return 0;
    // A row already in the target moves nothing and counts as done.
    if (d == s->current) return 1;
    RedistrictRowTotals totals;
    if (!RedistrictReadRowTotals(s, row, &totals)) return 0;
    const int from = toTarget ? d : s->current, to = toTarget ? s->current : d;
    // A row whose value names no district was counted nowhere: it only adds.
    if (from >= 0) {
        RedistrictDistrict& f = s->districts[static_cast<std::size_t>(from)];
        *statement += RedistTotalsUpdate(s, totals.sums, 1, f.row, '-');
        --f.rows;
    }
    if (to >= 0) {
        RedistrictDistrict& t = s->districts[static_cast<std::size_t>(to)];
        *statement += RedistTotalsUpdate(s, totals.sums, 1, t.row, '+');
        ++t.rows;
    }
    // This comes after the counts are changed, as it may reorder the list; an index the caller
    // held before may then point to another district.
    if (toTarget) RedistBringNearTarget(s, d);
    return 1;
}

// The selection (narrowed to rows whose district is `from` when one is given)
// goes to the target district: the totals of each district the rows leave
// are moved to the target in one update pair per district, then the source
// rows take the target's value.
Flag16 RedistrictAssignFromBrowser(RedistrictSession* s, const std::string* from) {
    TableRec* source = RedistTable(s->source);
    TableRec* selTable = nullptr;
    BaseTableRec* selBase = nullptr;
    // The selection must be of the source itself or rest on the same base table; another one, or
    // none, is answered with a warning.
    SelectionGetTables(&selTable, &selBase, 0);
    if (!source || !selTable || SelectionIsEmpty() ||
        (selTable != source && SelectionBaseOf(selTable) != SelectionBaseOf(source))) {
        ShowWarningBox(LoadResString(kMsgRedistNotSource));
        return 0;
    }
    if (s->current < 0 || s->current >= static_cast<int>(s->districts.size())) return 0;
    // A copy, because the list may be reordered below while the target's text and row number are
    // still needed.
    const RedistrictDistrict target = s->districts[static_cast<std::size_t>(s->current)];
    // Narrowing replaces the user's selection with the rows of the one district.
    if (from &&
        !RedistRun("Select * From Selection Where " + s->column + " = " + RedistrictTypedValue(s, *from))) {
        return 0;
    }
    if (SelectionIsEmpty()) return 1;
    // One row moves with its own totals, without a grouping.
    const IdSet* ids = SelectionIds();
    IdSetIter it{};
    // Holds the row's number when exactly one row is selected, else 0, which leads to the grouping
    // below.
    const std::int32_t only = ids && IdSetCount(ids) == 1 ? IdSetNext(ids, 1, &it) : 0;
    // The selection holds base rows: they are the source's rows when it is its base's own table.
    if (only > 0 && source->baseCount == 1 && source->bases[0] == selBase &&
        TableBaseRowOf(source, only, nullptr) == only) {
        const std::int32_t row = only;
        int d = -1;
        if (!RedistrictDistrictValue(s, row, &d, nullptr)) return 0;
        if (d == s->current) return 1;
        std::string text;
        // The row's totals are read before anything runs, so they are those of the row as it
        // stands in its old district. The totals updates and the change of the row go out as one
        // text.
        if (!RedistrictMoveRow(s, row, 1, &text)) return 0;
        text += "Update Selection Set " + s->column + " = " + RedistrictTypedValue(s, target.text);
        if (!RedistRunBusy(s, text)) return 0;
        RedistRefreshBrowser(s);
        return 1;
    }
    // One grouping of the selected rows gives the totals each district loses.
    std::string group = "Select " + s->column + ", Count(*)";
    for (const RedistrictValue& v : s->values)
        if (RedistIsSum(v)) group += ", Sum(" + v.expression + ")";
    // Noselect leaves the selection as it is; the last statement of the move, "Update Selection",
    // depends on that. In the result, column 0 is the district, column 1 the count, and the sums
    // follow from column 2.
    group += " From Selection Group By 1 Into RedistrictMoves Noselect";
    if (!RedistRunBusy(s, group)) return 0;
    TableRec* moves = RedistTable("RedistrictMoves");
    std::string text;
    std::vector<double> toTarget;
    std::int32_t rowsToTarget = 0;
    std::vector<std::string> left;  // the districts rows leave, in order
    const std::int32_t groups = moves ? TableRowCount(moves) : 0;
    // Each group gives up its totals and the target gathers them. If A loses 3 rows with a sum of
    // 30 and B loses 2 with a sum of 12, the text takes 30 and 3 from A, 12 and 2 from B, and adds
    // 42 and 5 to the target.
    for (std::int32_t g = 1; g <= groups; ++g) {
        std::string value;
        if (!RedistCellText(moves, g, 0, &value)) continue;
        const int d = RedistrictFindDistrict(s, value);
        // Rows already in the target change no totals. They are still in the selection and simply
        // get the same value again.
        if (d == s->current) continue;
        double n = 0;
        RedistCellDouble(moves, g, 1, &n);
        std::vector<double> sums;
        for (int c = 2; c < moves->columnCount; ++c) {
            double x = 0;
            RedistCellDouble(moves, g, c, &x);
            sums.push_back(x);
        }
        // Grown at the first group that has sums, with zeros to add to.
        if (toTarget.size() < sums.size()) toTarget.resize(sums.size(), 0);
        for (std::size_t i = 0; i < sums.size(); ++i) toTarget[i] += sums[i];
        const auto count = static_cast<std::int32_t>(std::lround(n));
        rowsToTarget += count;
        // Rows whose value names no district were counted nowhere: they only add.
        if (d >= 0) {
            text += RedistTotalsUpdate(s, sums, count, s->districts[static_cast<std::size_t>(d)].row, '-');
            s->districts[static_cast<std::size_t>(d)].rows -= count;
            // Kept as texts, not indexes, since the list changes order as these districts are
            // brought near the target one after another.
            left.push_back(value);
        }
    }
    RedistRunBusy(s, "Close Table RedistrictMoves");
    // The gathered totals are added in one update, and left out when no row comes from elsewhere.
    if (rowsToTarget > 0) text += RedistTotalsUpdate(s, toTarget, rowsToTarget, target.row, '+');
    text += "Update Selection Set " + s->column + " = " + RedistrictTypedValue(s, target.text);
    if (!RedistRunBusy(s, text)) return 0;
    // The target is still at its old index here, as the list is not reordered until the next line.
    s->districts[static_cast<std::size_t>(s->current)].rows += rowsToTarget;
    for (const std::string& name : left) RedistBringNearTarget(s, RedistrictFindDistrict(s, name));
    RedistRefreshBrowser(s);
    return 1;
}

// Deletes a district after moving its rows to the unassigned one. The unassigned district itself
// cannot be deleted, because it is where those rows go. With `ask` the user has to confirm first.
Flag16 RedistrictDeleteDistrict(RedistrictSession* s, int index, bool ask) {
    if (index < 0 || index >= static_cast<int>(s->districts.size())) return 0;
    if (ask && AskQuestion(LoadResString(kStrDelete), LoadResString(kStrCancel), nullptr,
                           LoadResString(kMsgRedistDeleteAsk)) != 1)
        return 0;
    // A copy, since the district's text and row number are needed after the list has changed.
    const RedistrictDistrict gone = s->districts[static_cast<std::size_t>(index)];
    if (gone.unassigned) {
        ShowWarningBox(LoadResString(kMsgRedistKeepUnassigned));
        return 0;
    }
    int unassigned = -1;
    for (std::size_t i = 0; i < s->districts.size(); ++i)
        if (s->districts[i].unassigned) unassigned = static_cast<int>(i);
    if (unassigned < 0) return 0;
    // Its rows become unassigned first, with their totals.
    SelectionClear(nullptr);
    // RedistrictAssignFromBrowser moves the selection to the target, so the unassigned district is
    // made the target first.
    s->current = unassigned;
    if (!RedistRun("Select * From " + s->source + " Where " + s->column + " = " +
                   RedistrictTypedValue(s, gone.text)))
        return 0;
    // A district without rows skips the move, which would answer an empty selection with a
    // warning.
    const bool hadRows = !SelectionIsEmpty();
    if (hadRows && !RedistrictAssignFromBrowser(s, nullptr)) return 0;
    SelectionClear(nullptr);
    // The row is marked deleted, so the other districts keep their row ids.
    TableRec* districts = RedistTable(s->table);
    if (!districts) return 0;
    // The session's own change: no edit of the districts table to take.
    const Flag16 was = RedistrictIsLocked(s);
    // The row is deleted by a direct call and not by a statement, so the busy flag has to be set
    // by hand here.
    RedistrictSetBusy(s, 1);
    const Flag16 deleted = TableDeleteRow(districts, gone.row, 0, 0);
    RedistrictSetBusy(s, was);
    if (!deleted) return 0;
    // By now the district's row is gone, so a failure to take its entry out of the theme is
    // dropped and the list is still updated.
    if (!RedistRunBusy(s, RedistShadeText(s) + "Delete " + RedistrictTypedValue(s, gone.text))) ErrClear();
    // Moving its rows may have put the list in another order.
    index = RedistrictFindDistrict(s, gone.text);
    if (index >= 0) s->districts.erase(s->districts.begin() + index);
    // Erasing may have shifted the unassigned district, so the target's index is looked up again.
    for (std::size_t i = 0; i < s->districts.size(); ++i)
        if (s->districts[i].unassigned) s->current = static_cast<int>(i);
    RedistUpdateTitle(s);
    RedistRefreshBrowser(s);
    return 1;
}

// Gives a district another text in the source rows, the districts table and the theme, then in the
// list. The same text again succeeds without doing anything; the unassigned district and a text
// already in use are refused.
Flag16 RedistrictRenameDistrict(RedistrictSession* s, int index, const std::string& text) {
    if (index < 0 || index >= static_cast<int>(s->districts.size())) return 0;
    RedistrictDistrict& d = s->districts[static_cast<std::size_t>(index)];
    if (d.unassigned) return 0;
    if (text == d.text) return 1;
    if (RedistrictFindDistrict(s, text) >= 0) {
        ReportError(kSevError, kMsgRedistNameUsed, text.c_str());
        return 0;
    }
    std::string value = text;
    if (s->type == 1 && s->width > 0 && static_cast<int>(value.size()) > s->width)
        value.resize(static_cast<std::size_t>(s->width));
    const std::string from = RedistrictTypedValue(s, d.text), to = RedistrictTypedValue(s, value);
    // The district's rows are found by a query of the session's own, so the
    // user's selection stays as it was.
    const std::string rows = "RedistrictRenamed";
    if (!RedistRunBusy(s, "Select * From " + s->source + " Where " + s->column + " = " + from + " Into " +
                              rows + " Noselect"))
        return 0;
    TableRec* query = RedistTable(rows);
    std::string statement;
    // The update of the source rows is left out for a district without rows; its row in the table
    // and its theme entry are still changed.
    if (query && TableRowCount(query) > 0)
        statement = "Update " + rows + " Set " + s->column + " = " + to + "\n";
    // The district's row is found by its row number, not by its old text. From "North" to "N1",
    // the theme part reads Modify "North" To "N1", so the entry is changed in place and not added
    // anew.
    statement += "Update " + s->table + " Set COL" + std::to_string(s->districtColumn) + " = " + to +
                 " Where RowID = " + std::to_string(d.row) + "\nSet Map Redraw Off\n" + RedistShadeText(s) +
                 "Modify " + from + " To " + to + "\nSet Map Redraw On";
    const bool ok = RedistRunBusy(s, statement);
    // The query is closed whether or not the statements succeeded, so that its name is free for
    // the next rename.
    RedistRunBusy(s, "Close Table " + rows);
    if (!ok) return 0;
    // The list takes the new text only after the statements succeeded, and before it is sorted,
    // because the sort finds the target again by its text.
    d.text = value;
    RedistrictBuildDistrictList(s);
    RedistUpdateTitle(s);
    RedistRefreshBrowser(s);
    return 1;
}

Flag16 RedistrictSetDistrictStyle(RedistrictSession* s, const std::string& district,
                                  const std::string& clauses) {
    // No clauses mean no change, which counts as success.
    if (clauses.empty()) return 1;
    const int d = RedistrictFindDistrict(s, district);
    if (d < 0) return 0;
    const bool unassigned = s->districts[static_cast<std::size_t>(d)].unassigned;
    const std::string value = RedistrictTypedValue(s, district);
    // A district's entry is modified from its value to the same value, so that just the style
    // changes. The unassigned district has no entry of its own and is reached as Default.
    const std::string text = RedistShadeText(s) + "Modify " +
                             (unassigned ? std::string("Default") : value + " To " + value) + " " + clauses;
    return RedistRunBusy(s, text) ? 1 : 0;
}

namespace {
// A district's styles in the session's theme: the Default entry's for the
// unassigned district, else its value's entry.
bool RedistDistrictStyles(const RedistrictSession* s, const RedistrictDistrict& d, ThemeStyleSet* set) {
    PwlWindow* map = MapSysFromId(s->mapWindow);
    if (!map) return false;
    for (int i = 0; i < MapWinLayerCount(MapContentOfWindow(map)); ++i) {
        char name[64] = {};
        MapWinLayerName(MapContentOfWindow(map), i, name, sizeof name);
        ThemeRec* t = MapWinLayerTheme(MapContentOfWindow(map), i);
        // Both the redistricting flag and the layer name must match, so another theme on the map
        // is not taken for the session's.
        if (!t || !ThmRedistricterFlag(t) || !StrEqualNoCase(name, s->layerName.c_str())) continue;
        int entry = 0;
        // Entries are searched from 1 by their value as text; entry 0 is the Default one. The
        // unassigned district skips the search and keeps 0.
        for (int e = 1; !d.unassigned && e <= ThmEntryCountRaw(t) && entry == 0; ++e) {
            const ThemeEntry* te = ThmEntryAt(t, e);
            char text[512] = {};
            if (te && ValueToPlainText(&te->low, text, sizeof text, -1) && d.text == text) entry = e;
        }
        // A district missing from the theme reports failure, so it is not given the Default style
        // by mistake.
        if (!d.unassigned && entry == 0) return false;
        ThmEntryStylesGet(t, entry, set);
        return true;
    }
    return false;
}
}  // namespace

// Opens the style dialog that belongs to a style column and applies its result to the district's
// theme entry. Both numbers are indexes from 0, into the list and into the values. A dialog that
// is cancelled, or a column that holds no style, returns 0 with nothing changed.
Flag16 RedistrictBrowserEdit(RedistrictSession* s, int district, int value) {
    if (district < 0 || district >= static_cast<int>(s->districts.size()) || value < 0 ||
        value >= static_cast<int>(s->values.size()))
        return 0;
    const RedistrictDistrict& d = s->districts[static_cast<std::size_t>(district)];
    // Filled with the district's present styles, so the dialog opens with these.
    ThemeStyleSet set{};
    if (!RedistDistrictStyles(s, d, &set)) return 0;
    char clause[kStyleClauseSize] = {};
    switch (s->values[static_cast<std::size_t>(value)].kind) {
        case 5:
            if (!StyleDlgBrush(&set.brush)) return 0;
            BrushClauseText(set.brush, clause, sizeof clause);
            break;
        case 6:
            if (!StyleDlgPen(&set.borderPen)) return 0;
            PenClauseText(set.borderPen, clause, sizeof clause);
            break;
        case 7:
            if (!StyleDlgSymbol(&set.symbol)) return 0;
            SymbolClauseText(set.symbol, clause, sizeof clause);
            break;
        default:
            return 0;
    }
    const std::string text = d.text;
    if (!RedistrictSetDistrictStyle(s, text, clause)) return 0;
    RedistRefreshBrowser(s);
    return 1;
}

// Builds the whole session: the source is grouped by district, the groups are copied into the
// districts table, the list is read from it, and then come the percentage factors, the theme and
// the browser. Each part needs the ones before it. `running` is set near the end, so a failure on
// the way leaves no running session behind.
Flag16 RedistrictStart(RedistrictSession* s) {
    TableRec* source = RedistTable(s->source);
    if (!source) {
        ReportError(kSevError, kMsgEngineTableNotOpen, s->source.c_str());
        return 0;
    }
    s->table = LoadResString(kStrRedistTable);
    // A districts table still open under this name is closed, as the new one takes the same name.
    if (TableRec* old = RedistTable(s->table)) CloseTable(old);
    // The districts table: one grouped Select over the source.
    std::string items;
    int column = 0;
    for (RedistrictValue& v : s->values) {
        // Columns are numbered from 1 in the order of the values, and the statements below reach
        // them as COLn by these numbers.
        v.column = ++column;
        if (!items.empty()) items += ", ";
        switch (v.kind) {
            case 1:
                items += "Count(*)";
                s->countColumn = v.column;
                break;
            case 2:
                items += "Sum(" + v.expression + ")";
                break;
            case 3:
                // A percentage is grouped as a plain sum under a name of its own, such as Pct_3
                // for column 3. The factor comes later, once the whole is known.
                items += "Sum(" + v.expression + ") \"Pct_" + std::to_string(v.column) + "\"";
                break;
            case 4:
                items += s->column;
                s->districtColumn = v.column;
                break;
            case 5:
                // The style columns hold only blanks. What they show comes from the theme, through
                // RedistrictRowValues.
                items += std::string("\"     \" \"") + LoadResString(kStrRedistBrush) + "\"";
                break;
            case 6:
                items += std::string("\"       \" \"") + LoadResString(kStrRedistPen) + "\"";
                break;
            default:
                items += std::string("\"    \" \"") + LoadResString(kStrRedistSymbol) + "\"";
                break;
        }
    }
    // The grouping is a query, which cannot be changed: its rows are copied
    // into a table of the session's own in the private temporary folder.
    const std::string groups = "RedistrictGroups";
    // Group By takes the position of the district column among the selected items, not its name.
    if (!RedistRunBusy(s, "Select " + items + " From " + s->source + " Group By " +
                              std::to_string(s->districtColumn) + " Into " + groups + " Noselect"))
        return 0;
    TableRec* grouped = RedistTable(groups);
    // The columns must match the values one for one, as the next loop reaches them by column
    // number less 1.
    if (!grouped || grouped->columnCount != static_cast<int>(s->values.size())) return 0;
    std::string columns, list;
    for (const RedistrictValue& v : s->values) {
        const QueryColumn& c = TableColumns(grouped)[v.column - 1];
        // Summing needs a number. The type is checked on the grouped result, where the type of the
        // whole expression is known.
        if (RedistIsSum(v) && !RedistNumericType(c.type)) {
            ReportError(kSevError, kMsgBadType);
            RedistRunBusy(s, "Close Table " + groups);
            return 0;
        }
        char type[64] = {};
        // The district column mostly keeps the type, width and decimals it has in the source, so
        // its values compare equal there. Counts become integers, style columns short texts, and
        // the rest floating numbers.
        if (v.kind == 4 && c.type != 2)
            ColumnTypeClauseText(c.type, c.displayWidth, c.decimals, type, sizeof type);
        else if (v.kind == 1)
            std::snprintf(type, sizeof type, "Integer");
        else if (v.kind >= 5)
            std::snprintf(type, sizeof type, "Char (8)");
        else
            std::snprintf(type, sizeof type, "Float");
        if (!columns.empty()) columns += ", ";
        columns += "Value" + std::to_string(v.column) + " " + type;
        list += (list.empty() ? "COL" : ", COL") + std::to_string(v.column);
    }
    // Behind the value columns, the factor of each percentage.
    int factorColumn = static_cast<int>(s->values.size());
    for (RedistrictValue& v : s->values) {
        if (v.kind != 3) continue;
        v.factorColumn = ++factorColumn;
        columns += ", Factor" + std::to_string(v.factorColumn) + " Float";
        list += ", 0";
    }
    char folder[kPathSize] = {};
    FolderGetText(TempFolderGet(), folder);
    // Counts up for the life of the program, so a later session gets a new file name:
    // districts1.TAB, then districts2.TAB.
    static int sessionNumber = 0;
    char file[kPathSize + 64] = {};
    std::snprintf(file, sizeof file, "%s/districts%d.TAB", folder, ++sessionNumber);
    char quoted[2 * sizeof file + 4] = {};
    StrQuoteDouble(quoted, file, sizeof quoted);
    // The insert runs only if the table was made. The grouping is closed either way.
    const bool made = RedistRunBusy(s, "Create Table " + s->table + " (" + columns + ") File " + quoted) &&
                      RedistRunBusy(s, "Insert Into " + s->table + " Select " + list + " From " + groups);
    RedistRunBusy(s, "Close Table " + groups);
    TableRec* districts = made ? RedistTable(s->table) : nullptr;
    if (!districts) return 0;
    const std::int32_t rows = TableRowCount(districts);
    // Checked before the list is read, and the table is closed again when there are too many
    // districts.
    if (rows > kRedistrictMaxDistricts) {
        ReportError(kSevError, kMsgRedistTooMany, std::to_string(rows).c_str(),
                    std::to_string(kRedistrictMaxDistricts).c_str());
        CloseTable(districts);
        return 0;
    }
    s->districts.clear();
    for (std::int32_t r = 1; r <= rows; ++r) {
        RedistrictDistrict d;
        RedistCellText(districts, r, s->districtColumn - 1, &d.text);
        // Without a count column a district is taken to hold one row, since a group exists only if
        // some row is in it.
        double n = 1;
        if (s->countColumn > 0) RedistCellDouble(districts, r, s->countColumn - 1, &n);
        d.rows = static_cast<std::int32_t>(std::lround(n));
        d.row = r;
        s->districts.push_back(d);
    }
    const std::string none = RedistrictUnassignedValue(s);
    // The source may already have rows without a district, whose group then is the unassigned one.
    // Otherwise an empty one is added, as later steps need a place for rows that leave a district.
    const int found = RedistrictFindDistrict(s, none);
    if (found >= 0)
        s->districts[static_cast<std::size_t>(found)].unassigned = true;
    else if (RedistrictAddDistrict(s, "", true) < 0) {
        CloseTable(districts);
        return 0;
    }
    // A percentage is a share of its expression's total over the whole source.
    for (RedistrictValue& v : s->values) {
        v.total = 0;
        if (v.kind != 3) continue;
        // The whole is the sum over the districts table, the unassigned district included. Sums of
        // 120, 60 and 20 give a whole of 200 and a factor of 0.5, so the shares are 60, 30 and 10.
        for (std::int32_t r = 1; r <= TableRowCount(districts); ++r) {
            double x = 0;
            RedistCellDouble(districts, r, v.column - 1, &x);
            v.total += x;
        }
    }
    const std::string factors = RedistFactorSet(s);
    // The update has no Where, so each row gets the same factors. Dropping two characters removes
    // the leading comma and space.
    if (!factors.empty() && !RedistRunBusy(s, "Update " + s->table + " Set " + factors.substr(2))) {
        CloseTable(districts);
        return 0;
    }
    // The theme: one value per district but the unassigned one.
    PwlWindow* map = MapSysFromId(s->mapWindow);
    std::string shade = "Shade Window " + std::to_string(s->mapWindow) + " " +
                        std::to_string(s->layerIndex + 1) + " With " + s->column + " Values Redistricter ";
    int listed = 0;
    for (const RedistrictDistrict& d : s->districts) {
        // The unassigned district is covered by the theme's Default style given at the end of the
        // statement.
        if (d.unassigned) continue;
        shade += RedistrictTypedValue(s, d.text) + ", ";
        ++listed;
    }
    // With no district or just one to list, a filler value goes into the theme as well, so the
    // list of values is not empty and its trailing comma can be cut below.
    if (listed <= 1) shade += (s->type == 1 ? std::string("\"9999\"") : std::string("9999")) + ", ";
    shade.resize(shade.size() - 2);
    shade += " Default Brush (2, 16777215, 16777215)";
    if (!map || !RedistRunBusy(s, shade)) {
        CloseTable(districts);
        return 0;
    }
    // The new theme's layer name is read back from the map. From here on RedistShadeText names the
    // theme by it.
    s->layerName.clear();
    for (int i = 0; i < MapWinLayerCount(MapContentOfWindow(map)) && s->layerName.empty(); ++i) {
        ThemeRec* t = MapWinLayerTheme(MapContentOfWindow(map), i);
        char name[64] = {};
        MapWinLayerName(MapContentOfWindow(map), i, name, sizeof name);
        if (t && ThmRedistricterFlag(t)) s->layerName = name;
    }
    // The browser: the district, the count and the sums; a percentage is
    // shown of the source's whole total.
    std::string browse;
    for (const RedistrictValue& v : s->values) {
        const std::string col = "COL" + std::to_string(v.column);
        std::string header = v.header;
        // Room for a header in which each character is doubled, plus two quotes and the closing
        // zero. It is cut to its real length after quoting.
        std::string quotedHeader(header.size() * 2 + 3, '\0');
        StrQuoteDouble(&quotedHeader[0], header.c_str(), quotedHeader.size());
        quotedHeader.resize(std::strlen(quotedHeader.c_str()));
        // A percentage is browsed as its sum times its factor, so it follows when either column
        // changes. A sum of 120 with the factor 0.5 shows 60.
        if (v.kind != 3)
            browse += col + " " + quotedHeader + ", ";
        else if (v.kind == 3)
            browse += col + " * COL" + std::to_string(v.factorColumn) + " " + quotedHeader + ", ";
    }
    browse.resize(browse.size() - 2);
    if (!RedistRunBusy(s, "Browse " + browse + " From " + s->table + s->browserPlace)) {
        CloseTable(districts);
        return 0;
    }
    // The browser just opened is the last of its kind, so it has to be taken before another one
    // can be made.
    s->browser = MapSysLastOfKind(kBrowserKind);
    s->running = true;
    // The unassigned district is the first target. It is set before the list is sorted, because
    // the sort keeps the target on the same district.
    s->current = 0;
    for (std::size_t i = 0; i < s->districts.size(); ++i)
        if (s->districts[i].unassigned) s->current = static_cast<int>(i);
    RedistrictBuildDistrictList(s);
    RedistUpdateTitle(s);
    RedistRefreshBrowser(s);
    BrowserSysMenusFront();
    BrowserUpdateMenus(s->browser, BrowserFromWindow(s->browser));
    return 1;
}

void RedistrictSessionFree() {
    RedistrictSession* s = &gDistricting;
    if (!s->running) return;
    const std::string table = s->table;
    // Cleared before the table is closed, so that calls caused by the closing find no session
    // running and do not come back in here.
    s->running = false;
    s->browser = nullptr;
    s->districts.clear();
    s->values.clear();
    s->layerName = " ";
    if (TableRec* t = RedistTable(table)) CloseTable(t);
}

namespace {

// Whether a changed table is (a view of) the session's source table.
bool RedistIsOfSource(TableRec* changed, TableRec* source) {
    // True when one of the changed table's base tables is the first base of the other, so a change
    // made through a query or a joined view is recognised too.
    if (!changed || !source || changed->baseCount < 1 || source->baseCount < 1) return false;
    for (int i = 0; i < changed->baseCount; ++i)
        if (changed->bases[i] == source->bases[0]) return true;
    return false;
}

// The totals taken again from the source rows: one grouping of the source
// gives every district's count and sums, which replace the districts
// table's. A value that names no district yet becomes one.
bool RedistRecount(RedistrictSession* s) {
    std::string group = "Select " + s->column + ", Count(*)";
    for (const RedistrictValue& v : s->values)
        if (RedistIsSum(v)) group += ", Sum(" + v.expression + ")";
    const std::string name = "RedistrictRecount";
    group += " From " + s->source + " Group By 1 Into " + name + " Noselect";
    if (!RedistRunBusy(s, group)) return false;
    TableRec* counts = RedistTable(name);
    struct Totals {
        std::string text;
        std::int32_t rows = 0;
        std::vector<double> sums;
    };
    std::vector<Totals> found;
    const std::int32_t groups = counts ? TableRowCount(counts) : 0;
    for (std::int32_t g = 1; g <= groups; ++g) {
        Totals t;
        // A group whose district cannot be read is passed over, and its rows count nowhere.
        if (!RedistCellText(counts, g, 0, &t.text)) continue;
        double n = 0;
        RedistCellDouble(counts, g, 1, &n);
        t.rows = static_cast<std::int32_t>(std::lround(n));
        for (int c = 2; c < counts->columnCount; ++c) {
            double x = 0;
            RedistCellDouble(counts, g, c, &x);
            t.sums.push_back(x);
        }
        found.push_back(t);
    }
    RedistRunBusy(s, "Close Table " + name);
    // Values that name no district are added before the updates are written, so that they get
    // their totals below like the others. RedistrictNewDistrict also puts them in the theme.
    for (const Totals& t : found)
        if (t.rows > 0 && RedistrictFindDistrict(s, t.text) < 0 && !RedistrictNewDistrict(s, t.text))
            return false;
    std::string text;
    // Edits may change a percentage's whole: its factor follows.
    bool wholeChanged = false;
    std::size_t sumIndex = 0;
    for (RedistrictValue& v : s->values) {
        if (!RedistIsSum(v)) continue;
        // The number of this value among the sums, not among all values. With a count, a sum and a
        // percentage, the percentage is sum 1, counted from 0.
        const std::size_t k = sumIndex++;
        if (v.kind != 3) continue;
        double whole = 0;
        for (const Totals& f : found)
            if (k < f.sums.size()) whole += f.sums[k];
        if (whole != v.total) wholeChanged = true;
        v.total = whole;
    }
    const std::string factors = RedistFactorSet(s);
    // When a whole has changed, the new factors go to all rows in one update, which also corrects
    // districts added just above with the old factor.
    if (wholeChanged && !factors.empty()) text += "Update " + s->table + " Set " + factors.substr(2) + "\n";
    for (RedistrictDistrict& d : s->districts) {
        const Totals* t = nullptr;
        // A district without a group has lost its last row: its sums and count are set to 0
        // instead of being left as they were.
        for (const Totals& f : found)
            if (f.text == d.text) t = &f;
        std::string set;
        std::size_t k = 0;
        for (const RedistrictValue& v : s->values) {
            if (!RedistIsSum(v)) continue;
            const double x = t && k < t->sums.size() ? t->sums[k] : 0;
            ++k;
            set += (set.empty() ? "COL" : ", COL") + std::to_string(v.column) + " = " + RedistNumber(x);
        }
        d.rows = t ? t->rows : 0;
        if (s->countColumn > 0)
            set += (set.empty() ? "COL" : ", COL") + std::to_string(s->countColumn) + " = " +
                   std::to_string(d.rows);
        if (!set.empty())
            text += "Update " + s->table + " Set " + set + " Where RowID=" + std::to_string(d.row) + "\n";
    }
    // The updates run as one text under the busy flag, so they do not bring about another recount.
    if (!text.empty() && !RedistRunBusy(s, text)) return false;
    RedistRefreshBrowser(s);
    return true;
}

// The districts table edited outside the session (a cell of its browser, an
// Update): a district text that changed renames the district, or goes back
// when it cannot; counts and sums are taken again from the source.
void RedistTakeDistrictEdits(RedistrictSession* s) {
    // Compares the text in each district's row with the one in the list, so it needs the list as
    // it was before the edit.
    TableRec* districts = RedistTable(s->table);
    if (!districts) return;
    // The changes are read first: a rename may put the list in another order.
    std::vector<std::pair<RedistrictDistrict, std::string>> changed;
    for (const RedistrictDistrict& d : s->districts) {
        std::string now;
        if (RedistCellText(districts, d.row, s->districtColumn - 1, &now) && now != d.text)
            changed.emplace_back(d, now);
    }
    for (const auto& [d, now] : changed) {
        // The index is looked up by the old text for each change, as the rename before it may have
        // sorted the list.
        if (RedistrictRenameDistrict(s, RedistrictFindDistrict(s, d.text), now)) continue;
        ErrFlush(0);
        // A refused rename puts the old text back in the table. If "North" was overtyped with
        // "South" and South exists, the row reads "North" again and agrees with the list.
        RedistRunBusy(s, "Update " + s->table + " Set COL" + std::to_string(s->districtColumn) + " = " +
                             RedistrictTypedValue(s, d.text) + " Where RowID = " + std::to_string(d.row));
    }
    // Set whether or not a text changed, since the edit may have been to a count or a sum.
    s->recountDue = true;
}

}  // namespace

// Told of a changed table, it sets a flag and runs no statement; RedistrictSettle does the work
// later.
void RedistrictSourceChanged(TableRec* table, std::int32_t, std::int32_t) {
    RedistrictSession* s = &gDistricting;
    // The session's own statements move the totals themselves.
    if (!s->running || RedistrictIsLocked(s) || !table) return;
    // The districts table is tested first. An edit there is kept apart from one in the source,
    // because its texts have to be compared with the list before the recount.
    if (RedistIsOfSource(table, RedistTable(s->table))) {
        s->districtsEdited = true;
        return;
    }
    TableRec* source = RedistTable(s->source);
    if (!RedistIsOfSource(table, source)) return;
    // A change made elsewhere (an Update, a browser cell, an undo) may have
    // moved rows between districts or changed the values summed; the old
    // values are gone, so the totals are taken again from the rows once the
    // change is over (statements cannot run in the middle of another's pass).
    s->recountDue = true;
}

// Does what RedistrictSourceChanged noted. While the session is busy the flags stay set, so
// nothing is lost and a later call takes them up.
void RedistrictSettle() {
    RedistrictSession* s = &gDistricting;
    if (!s->running || RedistrictIsLocked(s)) return;
    // Taken first, because these edits set `recountDue` themselves and are then settled by the
    // same call.
    if (s->districtsEdited) {
        s->districtsEdited = false;
        RedistTakeDistrictEdits(s);
    }
    if (!s->recountDue) return;
    // Cleared before the recount, so a recount that fails is not tried again at each call.
    s->recountDue = false;
    if (!RedistRecount(s)) ErrClear();
}

int RedistrictOrderGet() {
    return gDistrictOrder;
}

void RedistrictOrderSet(int order) {
    if (order >= 0 && order <= 2) gDistrictOrder = order;
}

// Sets the preference also when no session runs. In a running session order 0 leaves the list as
// it stands, and later moves shape it; 1 and 2 sort it at once.
void RedistrictSessionOrderSet(int order) {
    if (order < 0 || order > 2) return;
    RedistrictOrderSet(order);
    RedistrictSession* s = &gDistricting;
    if (!s->running) return;
    s->order = order;
    RedistrictBuildDistrictList(s);
    RedistRefreshBrowser(s);
}

Flag16 RedistrictRunning() {
    return gDistricting.running ? 1 : 0;
}

// Null when no session runs.
PwlWindow* RedistrictGetWindow() {
    return gDistricting.running ? gDistricting.browser : nullptr;
}

TableRec* RedistrictGetBaseTable() {
    return gDistricting.running ? RedistTable(gDistricting.source) : nullptr;
}

// The pointer belongs to the session's own string and must not be kept across the start of another
// session.
const char* RedistrictTableName() {
    return gDistricting.table.c_str();
}

// Compares with the source table's name, not that of the districts table, without regard to case.
Flag16 RedistrictMatchesName(const char* name) {
    return gDistricting.running && name && StrEqualNoCase(name, gDistricting.source.c_str()) ? 1 : 0;
}

void RedistrictBrowserClosing(PwlWindow* window) {
    // The session ends with its browser. The pointer is dropped first, since the window is already
    // closing.
    if (gDistricting.running && gDistricting.browser == window) {
        gDistricting.browser = nullptr;
        RedistrictSessionFree();
    }
}

void RedistrictTableGoing(TableRec* table) {
    RedistrictSession* s = &gDistricting;
    if (!s->running || !table || RedistrictIsLocked(s)) return;
    // When the source table goes, the session is ended by closing its browser. Tables the session
    // closes itself are passed over through the busy flag.
    if (RedistrictMatchesName(table->alias) && s->browser) BrowserClose(s->browser);
}

namespace {
// The value column a browser column shows, found by its title (the user may
// have moved it); -1 when it shows none of the style columns.
int RedistStyleValue(const RedistrictSession* s, const BrowserRec* rec, std::int32_t column) {
    if (!rec || column < 0 || column >= rec->columnCount) return -1;
    // Only kinds 5 to 7 are compared, so a click on a count, a sum or the district gives -1.
    for (std::size_t i = 0; i < s->values.size(); ++i)
        if (s->values[i].kind >= 5 && StrEqualNoCase(rec->columns[column].name, s->values[i].header.c_str()))
            return static_cast<int>(i);
    return -1;
}
}  // namespace

// Gives the browser the styles to draw in a style column's cell. The result is the kind of the
// column, 5 to 7, with `styles` filled, or 0 when the cell is not a style cell of this session's
// browser. `row` is the position in the browser, from 1.
int RedistrictRowValues(PwlWindow* window, std::int32_t row, std::int32_t column, StyleGroup* styles) {
    RedistrictSession* s = &gDistricting;
    if (!s->running || s->browser != window || !styles) return 0;
    const int value = RedistStyleValue(s, BrowserFromWindow(window), column);
    const int index = value < 0 ? -1 : RedistIndexAt(s, row);
    if (index < 0 || !RedistDistrictStyles(s, s->districts[static_cast<std::size_t>(index)], styles))
        return 0;
    return s->values[static_cast<std::size_t>(value)].kind;
}

void RedistrictBrowserRowChosen(PwlWindow* window, std::int32_t row, std::int32_t column) {
    RedistrictSession* s = &gDistricting;
    if (!s->running || s->browser != window) return;
    // The browser shows the districts in the list's order, but for a hidden
    // unassigned district.
    const int index = RedistIndexAt(s, row);
    if (index < 0) return;
    // A click makes the row's district the target in any column. In a style column it then opens
    // the matching style dialog as well.
    RedistrictSetCurrentDistrict(s, index);
    const int value = RedistStyleValue(s, BrowserFromWindow(window), column);
    if (value >= 0) RedistrictBrowserEdit(s, index, value);
}

Flag16 RedistrictMenuCommand(int command) {
    RedistrictSession* s = &gDistricting;
    if (!s->running) {
        ShowWarningBox(LoadResString(kMsgRedistNoSession));
        return 0;
    }
    switch (command) {
        case 705:
            return RedistrictAssignFromBrowser(s, nullptr);
        case 706: {
            const IdSet* ids = SelectionIds();
            if (!ids) return 0;
            IdSetIter it{};
            // The first selected row decides the target.
            return RedistrictSelectDistrict(s, IdSetNext(ids, 1, &it));
        }
        case 707: {
            // The new district is the one of the list that was added last.
            std::vector<std::string> before;
            // The texts are remembered because sorting may put the new district anywhere in the
            // list, so its index cannot be foretold.
            for (const RedistrictDistrict& d : s->districts) before.push_back(d.text);
            if (!RedistrictNewDistrict(s, "")) return 0;
            for (std::size_t i = 0; i < s->districts.size(); ++i)
                if (std::find(before.begin(), before.end(), s->districts[i].text) == before.end())
                    RedistrictSetCurrentDistrict(s, static_cast<int>(i));
            return 1;
        }
        case 708:
            return RedistrictDeleteDistrict(s, s->current, true);
        default:
            return 0;
    }
}

Flag16 RedistrictWorkspaceText(PwlWindow* browser, int sizeState, std::string* out) {
    RedistrictSession* s = &gDistricting;
    // No session means nothing to write, which is no failure.
    if (!s->running) return 1;
    WsRedistricterRec r;
    r.target = s->source;
    r.column = s->column;
    for (const RedistrictValue& v : s->values) {
        // The district column is left out of the statistics, as `column` already names it.
        if (v.kind == 4) continue;
        r.statistics.push_back(WsRedistrictStat{v.kind, v.expression});
    }
    // The statement counts layers from 1, the index from 0.
    r.layer = RedistrictLayerIndex(s) + 1;
    WsWindowPlacement(browser, &r.placement.left, &r.placement.top, &r.placement.width, &r.placement.height);
    r.placement.sizeState = sizeState;
    if (!WsWriteRedistricter(r, out)) return 0;
    // Districts that hold no row yet, and the target.
    const std::string head = "Set Redistricter " + s->table + " ";
    for (const RedistrictDistrict& d : s->districts) {
        // Districts that hold rows come back through the grouping at the start, and so does the
        // unassigned one. An empty district stands in no source row and would be lost without its
        // own statement.
        if (d.unassigned || d.rows > 0) continue;
        *out += head + "Add " + RedistrictTypedValue(s, d.text) + "\n";
    }
    char target[260] = {};
    RedistrictCurrentDistrictName(s, target, sizeof target);
    // The index is tested, not the name, because the unassigned district in a character column has
    // an empty name and is still a target to write.
    if (s->current >= 0 && s->current < static_cast<int>(s->districts.size()))
        *out += head + "Target " + RedistrictTypedValue(s, target) + "\n";
    return 1;
}
