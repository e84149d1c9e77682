// Find Using, Find Options and Find of an address, which the address
// matcher searches for without asking.
#include "kestrel/findstmt.h"

#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "geometry/styles.h"
#include "kestrel/addrmatch.h"
#include "kestrel/clauses.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// Kept from one statement to the next. The table pointers in it are not owned and can outlive
// their tables, so FindStatement looks them up among the open tables before using them.
FindSettings gSettings{};

// "<table> ( <column> )": an open table with map objects and one of its columns.
bool ReadTableColumn(TableRec** table, int* column, bool needIndex) {
    // The outputs are written only after the closing parenthesis. needIndex is set for the table
    // to be searched and not for the refining one, which may be seamless and needs no index.
    char name[32];
    if (!ParseNameExpr(name)) return false;
    TableRec* t = nullptr;
    if (!FindTableByName(name, nullptr, &t) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return false;
    }
    if (needIndex && t->tableClass == kClassSeamless) {
        ReportError(kSevError, kMsgNoMapObjects, name);
        return false;
    }
    if (!BaseTableOf(t)) {
        ReportError(kSevError, kMsgCannotMap, name);
        return false;
    }
    if (!ExpectKeyword(kKwLParen)) return false;
    char columnName[32];
    if (!ParseNameExpr(columnName)) return false;
    int number = -1;
    // The object and row id columns can be found by name but hold no text to search, so they count
    // as missing.
    if (!TableColumnByName(t, columnName, &number) || number == kColumnObject || number == kColumnRowId) {
        ReportError(kSevError, kMsgNoSuchColumn, columnName, t->alias);
        return false;
    }
    if (needIndex) {
        BaseTableRec* base = nullptr;
        int baseColumn = -1;
        QueryColumn* columns = TableColumns(t);
        // The index belongs to a base table's column, so the column must be a plain reference to
        // one; a computed column is refused. The tests run in this order because base may still be
        // null.
        bool indexed = ExprIsColumnRef(columns[number].expression, &base, &baseColumn) && base &&
                       baseColumn < base->columnCount && base->columns[baseColumn].index;
        if (!indexed) {
            ReportError(kSevError, kMsgFindColumnNoIndex, columnName);
            return false;
        }
    }
    if (!ExpectKeyword(kKwRParen)) return false;
    *table = t;
    *column = number;
    return true;
}

bool ReadOptions(FindSettings* s) {
    // Options may come in any order, and a repeated one replaces the earlier value. The first
    // other word ends the list and stays current for the caller.
    while (HaveToken()) {
        KeywordId word = CurrentKeyword();
        if (word == kKwAbbrs || word == kKwOtherbdy || word == kKwClosestaddr || word == kKwClosestobj) {
            AdvanceToken();
            auto on = static_cast<std::int16_t>(ParseOnOff(1));
            if (word == kKwAbbrs) s->abbreviations = on;
            if (word == kKwOtherbdy) s->otherBoundary = on;
            if (word == kKwClosestaddr) s->closestAddress = on;
            if (word == kKwClosestobj) s->closestObject = on;
        } else if (word == kKwOffset) {
            AdvanceToken();
            std::int16_t n = 0, unit = 0;
            if (!ParseSmallIntExpr(&n) || !ExpectKeyword(kKwDistance) || !ParseUnitsClause(1, &unit))
                return false;
            if (n < 0) {
                ReportError(kSevError, kMsgFindNegativeDistance);
                return false;
            }
            s->offset = n;
            s->offsetUnits = unit;
        } else if (word == kKwInset) {
            AdvanceToken();
            // A unit of -1 marks the inset as a percentage; FindStatement tests for it. "Inset 10
            // percent" stores 10 and -1, while a distance stores the parsed unit.
            std::int16_t n = 0, unit = -1;
            if (!ParseSmallIntExpr(&n)) return false;
            if (TestKeyword(kKwPercent)) {
                AdvanceToken();
                if (n < 0 || n > 50) {
                    ReportError(kSevError, kMsgFindInsetPercent);
                    return false;
                }
            } else {
                if (!ExpectKeyword(kKwDistance) || !ParseUnitsClause(1, &unit)) return false;
                if (n < 0) {
                    ReportError(kSevError, kMsgFindNegativeDistance);
                    return false;
                }
            }
            s->inset = n;
            s->insetUnits = unit;
        } else if (word == kKwSymbol) {
            SymbolStyle symbol{};
            if (!ParseSymbolClause(&symbol)) return false;
        } else {
            break;
        }
    }
    return true;
}

}  // namespace

const FindSettings* FindCurrentSettings() {
    // Points at the live settings, so what the caller sees changes with the next Find Using or
    // Find Options.
    return &gSettings;
}

void FindSettingsStore(const FindSettings* settings) {
    // Null leaves the settings as they are.
    if (settings) gSettings = *settings;
}

void FindSettingsReset() {
    gSettings = FindSettings{};
}

Flag16 FindStatement() {
    AdvanceToken();  // "find"
    // The clauses work on a copy that is stored only when all of them parsed, so a mistake leaves
    // the earlier settings whole.
    FindSettings s = gSettings;
    if (TestKeyword(kKwUsing)) {
        AdvanceToken();
        if (!ReadTableColumn(&s.table, &s.column, true)) return 0;
        // A new Find Using drops the old refining table, but the options carry over unless they
        // are given again.
        s.refineTable = nullptr;
        s.refineColumn = 0;
        if (TestKeyword(kKwRefine)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwUsing) || !ReadTableColumn(&s.refineTable, &s.refineColumn, false))
                return 0;
        }
        if (TestKeyword(kKwOptions)) {
            AdvanceToken();
            if (!ReadOptions(&s)) return 0;
        }
        gSettings = s;
        return 1;
    }
    if (TestKeyword(kKwOptions)) {
        AdvanceToken();
        if (!ReadOptions(&s)) return 0;
        gSettings = s;
        return 1;
    }
    std::string addressText, regionText;
    Flag16 ok = ParseStringExprText(&addressText);
    if (ok && TestKeyword(kKwComma)) {
        AdvanceToken();
        ok = ParseStringExprText(&regionText);
    }
    bool interactive = false;
    if (ok && TestKeyword(kKwInteractive)) {
        AdvanceToken();
        interactive = true;
    }
    if (!ok) return 0;
    // The table may have closed since Find Using named it.
    TableRec* t = nullptr;
    bool open = false;
    // Only the pointers are compared. The remembered record must not be read before it is found in
    // the list, as its table may be gone.
    for (t = TableUserListFirst(); t; t = t->next)
        if (t == gSettings.table) open = true;
    if (!open) {
        // Forgotten at once, so that a table opened later at the same address is not taken for
        // this one.
        gSettings.table = nullptr;
        ReportError(kSevError, kMsgFindNoTable);
        return 0;
    }
    GeocodeOptions o;
    o.mode = 0;
    o.interaction = kAddrAutomatic;
    o.statementMode = 1;
    o.searchTable = gSettings.table;
    o.searchColumn = gSettings.column;
    // A refining table that has closed is no error: the search goes on without it.
    if (gSettings.refineTable) {
        bool refineOpen = false;
        for (t = TableUserListFirst(); t; t = t->next)
            if (t == gSettings.refineTable) refineOpen = true;
        if (refineOpen) {
            o.refineTable = gSettings.refineTable;
            o.refineColumn = gSettings.refineColumn;
        }
    }
    o.abbrs = gSettings.abbreviations;
    o.otherBdy = gSettings.otherBoundary;
    o.closestAddr = gSettings.closestAddress;
    o.closestObj = gSettings.closestObject;
    o.offset = gSettings.offset;
    o.offsetUnits = static_cast<std::uint16_t>(gSettings.offsetUnits);
    // The sign of the unit tells the two kinds of inset apart, as ReadOptions stored them.
    if (gSettings.insetUnits < 0) {
        o.insetPercent = gSettings.inset;
    } else {
        o.insetAsDistance = 1;
        o.insetDistance = gSettings.inset;
        o.insetUnits = static_cast<std::uint16_t>(gSettings.insetUnits);
    }
    StrCopyBounded(o.address, addressText.c_str(), sizeof o.address);
    // Taken from the bounded copy, so both fields hold the same text even when a long address was
    // cut.
    StrCopyBounded(o.addressEntered, o.address, sizeof o.addressEntered);
    StrCopyBounded(o.refineText, regionText.c_str(), sizeof o.refineText);
    if (!AddrMatchBegin(&o)) return 0;
    o.interactiveFallback = interactive ? 1 : 0;
    Flag16 found = AddrMatch(&o);
    // With Interactive, a failed match goes on in the match dialog.
    if (!found && interactive && KestrelGetHooks()->addrMatchDialog) {
        // The dialog works on the same options, so its result lands in the fields read below and
        // takes the place of the failed one.
        o.statementMode = 2;
        o.interaction = kAddrInteractive;
        found = KestrelGetHooks()->addrMatchDialog(&o);
    }
    // The point, result code and row are read from the options after this call, so it has to leave
    // them in place.
    AddrMatchEnd(&o);
    // Stays at 0, 0 when nothing was found or there is no current coordinate system.
    DPoint xy{0.0, 0.0};
    CoordSysRec current{};
    if (found && o.resultCode >= 1 && GetCurrentCoordSys(&current))
        CSysGeoToGridUnits(&o.point, &o.datum, &xy, &current, 1);
    // Cleared first so that no value of an earlier statement is left among the new ones.
    ClearCommandInfo();
    SetCommandInfo(3, kValInteger, static_cast<std::int32_t>(o.resultCode));
    SetCommandInfo(1, kValFloat, xy.x);
    SetCommandInfo(2, kValFloat, xy.y);
    // The row is 0 without a match, while the result code above is passed on either way.
    SetCommandInfo(4, kValInteger, static_cast<std::int32_t>(found ? o.matchedRow : 0));
    SetCommandInfo(0, kValInteger, static_cast<std::int32_t>(0));
    // An address that is not found still counts as a statement that ran; the program learns the
    // outcome from the command info.
    return 1;
}
