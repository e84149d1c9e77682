// The Browse and Set Browse statements, and the browser kind's start: its
// event handler, its statements and its answer to a table that closes.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "docwins/browser.h"
#include "docwins/browsersys.h"
#include "docwins/redistrict.h"
#include "frame/dispatch.h"
#include "frame/placement.h"
#include "frame/tile.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/selectstmt.h"
#include "mapwin/mapsys.h"
#include "res/msgids.h"
#include "tables/observe.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {

// Statement sizes and positions are in inches and become pixels at this fixed density: 3 inches
// make 288.
constexpr double kScreenPpi = 96;

bool AtEnd() {
    return StatementEndsHere() != 0;
}

// Reports the current token as the offending word, or an empty word when there is none.
void SyntaxError() {
    char word[64] = {};
    if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
    ReportError(kSevError, kMsgSyntax, word);
}

// Each column is released before the array that holds it. A null array is accepted.
void FreeColumnArray(MemHandle columns, std::int32_t count) {
    auto* c = static_cast<QueryColumn*>(columns);
    for (int i = 0; c && i < count; ++i) QueryColumnFree(&c[i]);
    if (columns) FreeHandle(&columns);
}

// A length in inches after an optional paper Units clause.
bool ParseLength(double* inches) {
    // The number is stored before the unit is read, so a failure may leave the caller's value
    // changed.
    if (!ParseDoubleExpr(inches)) return false;
    if (TestKeyword(kKwUnits)) {
        AdvanceToken();
        MemHandle unit = nullptr;
        if (!ParseStringExpr(&unit)) return false;
        // Unit names are compared exactly, case included. 10 with "cm" becomes about 3.94 inches;
        // a name that matches none of the three leaves the number in inches.
        const char* u = static_cast<const char*>(unit);
        if (!std::strcmp(u, "cm"))
            *inches /= 2.54;
        else if (!std::strcmp(u, "mm"))
            *inches /= 25.4;
        else if (!std::strcmp(u, "pt"))
            *inches /= 72;
        FreeHandle(&unit);
    }
    return true;
}

// Reads the select list, then its clauses in any order, and opens the window only once the whole
// statement has parsed. A repeated clause replaces the earlier value.
Flag16 BrowseStmt() {
    AdvanceToken();
    TableRec* table = nullptr;
    MemHandle columns = nullptr;
    std::int32_t count = 0;
    if (!ParseSelectListFrom(&table, &columns, &count)) return 0;
    std::int32_t row = 1, column = 0;
    double x = -1, y = -1, width = 0, height = 0;
    bool positioned = false;  // a window's outer corner may lie above or left of the area
    bool ok = true;
    // Each branch consumes its own keyword and operands, and the first failure ends the loop
    // through ok, so the columns are released in one place below.
    while (ok && !AtEnd()) {
        if (TestKeyword(kKwRow)) {
            AdvanceToken();
            ok = ParseIntExpr(&row) != 0;
        } else if (TestKeyword(kKwColumn)) {
            AdvanceToken();
            ok = ParseIntExpr(&column) != 0;
            // A column of 256 or more falls back to the first column and raises no error.
            if (column >= 256) column = 0;
        } else if (TestKeyword(kKwPosition)) {
            AdvanceToken();
            positioned = true;
            ok = ExpectKeyword(kKwLParen) && ParseDoubleExpr(&x) && ExpectKeyword(kKwComma) &&
                 ParseDoubleExpr(&y) && ExpectKeyword(kKwRParen);
            if (ok && TestKeyword(kKwUnits)) {
                // Holds the units per inch and stays 1 for an unknown name, leaving inches. A
                // position of (5.08, 2.54) in "cm" becomes (2, 1).
                double dummy = 1;
                // The Units clause after a position converts both values.
                AdvanceToken();
                MemHandle unit = nullptr;
                ok = ParseStringExpr(&unit) != 0;
                if (ok) {
                    const char* u = static_cast<const char*>(unit);
                    if (!std::strcmp(u, "cm")) dummy = 2.54;
                    if (!std::strcmp(u, "mm")) dummy = 25.4;
                    if (!std::strcmp(u, "pt")) dummy = 72;
                    x /= dummy;
                    y /= dummy;
                    FreeHandle(&unit);
                }
            }
        } else if (TestKeyword(kKwWidth)) {
            AdvanceToken();
            ok = ParseLength(&width);
        } else if (TestKeyword(kKwHeight)) {
            AdvanceToken();
            ok = ParseLength(&height);
        } else if (TestKeyword(kKwMin) || TestKeyword(kKwMax)) {
            AdvanceToken();
        } else {
            SyntaxError();
            ok = false;
        }
    }
    if (!ok) {
        // No window has taken the columns yet, so they are released here.
        FreeColumnArray(columns, count);
        return 0;
    }
    // A select list that yields no columns shows no window.
    if (count == 0) return 1;
    // The order is top, left, bottom, right.
    std::int16_t rect[4] = {};
    // Stays null when neither a position nor a size was given, which leaves the placement to
    // BrowserCreate.
    const std::int16_t* where = nullptr;
    // A missing, zero or negative size falls back to 3 inches high and 5 wide, or 288 by 480
    // pixels. Either one may be given without the other.
    const int h = static_cast<int>(std::lround((height > 0 ? height : 3) * kScreenPpi)),
              w = static_cast<int>(std::lround((width > 0 ? width : 5) * kScreenPpi));
    if (positioned) {
        // Position (1, 0.5) at the default size gives 48, 96, 336, 576 before the frame is taken
        // off.
        rect[0] = static_cast<std::int16_t>(std::lround(y * kScreenPpi));
        rect[1] = static_cast<std::int16_t>(std::lround(x * kScreenPpi));
        rect[2] = static_cast<std::int16_t>(rect[0] + h);
        rect[3] = static_cast<std::int16_t>(rect[1] + w);
        WinPositionRectToClient(rect);  // the position is the window's outer corner
        where = rect;
    } else if (width > 0 || height > 0) {
        // A size alone: the next default place at that size, not one fitted to the rows.
        WinDefaultDocumentRect(rect, h, w);
        where = rect;
    }
    if (!BrowserCreate(table, count, static_cast<QueryColumn*>(columns), row, column, where, nullptr)) {
        ReportError(kSevError, kMsgNotAvailable, "Browse");
        return 0;
    }
    return 1;
}

// Works on the window named by the Window clause, or else on the last browser. Grid is applied as
// soon as it is read, while Row and Column are collected and applied in a single scroll at the
// end.
Flag16 SetBrowseStmt() {
    AdvanceToken();
    std::int32_t id = 0;
    PwlWindow* window = nullptr;
    if (TestKeyword(kKwWindow)) {
        int kind = 0;
        if (!ParseWindowClause(&id, &kind, kWinKindBrowser)) return 0;
        window = MapSysFromId(id);
    } else {
        window = MapSysLastOfKind(kBrowserKind);
    }
    BrowserRec* rec = BrowserFromWindow(window);
    // Covers a window that has no browser record, so the code below can rely on one.
    if (!rec) {
        ReportError(kSevError, kMsgNotBrowser);
        return 0;
    }
    // Starting from the current view lets a statement that gives only Row keep the column, and the
    // reverse.
    std::int32_t row = rec->firstRow, column = rec->firstColumn;
    bool scroll = false;
    while (!AtEnd()) {
        if (TestKeyword(kKwGrid)) {
            AdvanceToken();
            if (TestKeyword(kKwOn) || TestKeyword(kKwOff)) {
                const int on = TestKeyword(kKwOn) ? 1 : 0;
                AdvanceToken();
                BrowserSetGrid(window, rec, on);
            } else {
                SyntaxError();
                return 0;
            }
        } else if (TestKeyword(kKwRow)) {
            AdvanceToken();
            if (!ParseIntExpr(&row)) return 0;
            scroll = true;
        } else if (TestKeyword(kKwColumn)) {
            AdvanceToken();
            if (!ParseIntExpr(&column)) return 0;
            if (column >= 256) column = 0;
            scroll = true;
        } else {
            SyntaxError();
            return 0;
        }
    }
    // A statement with only Grid clauses leaves the scroll position alone.
    if (scroll) BrowserSetScroll(window, rec, column, row);
    return 1;
}

// A table goes: its browsers close with it.
void TableGoing(void*, TableRec* table, int) {
    RedistrictTableGoing(table);
    // All matching windows are found before the first one closes, so the search does not run while
    // windows are going away.
    std::vector<PwlWindow*> going;
    for (PwlWindow* w : MapSysWindowsOfKind(kBrowserKind)) {
        BrowserRec* rec = BrowserFromWindow(w);
        if (rec && rec->table == table) going.push_back(w);
    }
    for (PwlWindow* w : going) BrowserClose(w);
}

// Rows of a table changed: a redistricting session's totals follow its source.
void TableRowsChanged(void*, TableRec* table, std::int32_t row, std::int32_t column) {
    RedistrictSourceChanged(table, row, column);
}

// BrowserStart and BrowserStop pass this same object, with the same null context, to add and
// remove the observer.
const TableObserverOps kBrowserTableObserver = {.tableGoing = TableGoing, .rowsChanged = TableRowsChanged};

}  // namespace

// Each registration here has its counterpart in BrowserStop, so an addition to one needs a
// matching addition to the other.
void BrowserStart() {
    BrowserKindInstall(1);
    StatementInstall(kKwBrowse, 0, &BrowseStmt);
    StatementInstall(kKwSet, kKwBrowse, &SetBrowseStmt);
    RedistrictStatementsInstall(1);
    TableObserve(&kBrowserTableObserver, nullptr);
    // The hooks are copied, changed in one field and set again, which keeps the other hooks as
    // they were.
    KestrelHooks k = *KestrelGetHooks();
    k.statementDone = &RedistrictSettle;
    KestrelSetHooks(&k);
}

// Windows close first, while the browser kind's operations are still registered; after that the
// statements, observer and hook are withdrawn.
void BrowserStop() {
    for (PwlWindow* w : MapSysWindowsOfKind(kBrowserKind)) BrowserClose(w);
    BrowserKindInstall(0);
    StatementInstall(kKwBrowse, 0, nullptr);
    StatementInstall(kKwSet, kKwBrowse, nullptr);
    RedistrictStatementsInstall(0);
    TableUnobserve(&kBrowserTableObserver, nullptr);
    KestrelHooks k = *KestrelGetHooks();
    // Cleared only if it is still this one, so a hook that replaced it stays in place.
    if (k.statementDone == &RedistrictSettle) k.statementDone = nullptr;
    KestrelSetHooks(&k);
}
