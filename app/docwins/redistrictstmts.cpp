// Create Redistricter starts a session over a table of a map window; Set
// Redistricter adds, removes and restyles districts, chooses the target
// district, assigns the selection and sets the district order.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "docwins/redistrict.h"
#include "docwins/redistrict_int.h"
#include "kestrel/clauses.h"
#include "kestrel/createstmt.h"
#include "kestrel/dispatch.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/wsave.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {

// Whether the districts browser shows the unassigned district: kept from one
// session to the next, like the order.
bool gRedistShowUnassigned = true;

// Reports a syntax error naming the token the parser stands on. When the text has run out, the
// word stays empty and the message goes out without one.
void RedistSyntaxHere() {
    char word[64] = {};
    if (HaveToken()) CurrentTokenText(word, sizeof word);
    ReportError(kSevError, kMsgSyntax, word);
}

// True when no token is left or the current one ends the statement; both count as the end, so
// callers need no separate test.
bool RedistAtEnd() {
    return !HaveToken() || StatementEndsHere();
}

// The text of an expression up to its closing parenthesis, token by token.
bool RedistParenText(std::string* out) {
    if (!ExpectKeyword(kKwLParen)) return false;
    // The opening parenthesis is already consumed, so the count starts at 1. Inner pairs are kept
    // in the text and only the parenthesis that brings the count to 0 ends it: Sum(a * (b + c))
    // gives "a * ( b + c )".
    int depth = 1;
    out->clear();
    while (HaveToken() && !StatementEndsHere()) {
        if (TestKeyword(kKwLParen)) ++depth;
        if (TestKeyword(kKwRParen) && --depth == 0) {
            AdvanceToken();
            return !out->empty();
        }
        char word[256] = {};
        CurrentTokenText(word, sizeof word);
        if (!out->empty()) *out += " ";
        *out += word;
        AdvanceToken();
    }
    // Reached only when the statement ran out before the parentheses balanced.
    ReportExpected(kKwRParen);
    return false;
}

// An order text: 0, 1 or 2, or -1 for a text that names none.
int RedistOrderOf(const std::string& text) {
    // The position in this array is the order number the session stores, so the three entries must
    // stay in this sequence. The texts come from the resources and are compared ignoring case.
    const int ids[3] = {kStrRedistOrderMru, kStrRedistOrderAlpha, kStrRedistOrderUnordered};
    for (int i = 0; i < 3; ++i)
        if (StrEqualNoCase(text.c_str(), LoadResString(ids[i]))) return i;
    return -1;
}

// A length in inches, with an optional Units clause.
bool RedistLength(double* inches) {
    if (!ParseDoubleExpr(inches)) return false;
    if (!TestKeyword(kKwUnits)) return true;
    AdvanceToken();
    std::string unit;
    if (!ParseStringExprText(&unit)) return false;
    // The divisors are units per inch, so 5.08 with "cm" becomes 2. The unit is compared exactly,
    // and a text other than these three leaves the number in inches.
    if (unit == "cm") *inches /= 2.54;
    if (unit == "mm") *inches /= 25.4;
    if (unit == "pt") *inches /= 72;
    return true;
}

// Reads a district's name in the form the session keeps it, as text. A column of type 1 takes a
// string expression; the other types take a numeric one, which is turned into text.
bool RedistDistrictName(const RedistrictSession* s, std::string* out) {
    if (s->type == 1) return ParseStringExprText(out) != 0;
    double x = 0;
    if (!ParseDoubleExpr(&x)) return false;
    char text[40];
    // RedistrictFindDistrict matches texts exactly, so a number must give one spelling however it
    // was written: 12 and 12.0 both become "12", and 0.1 + 0.2 becomes "0.3".
    std::snprintf(text, sizeof text, "%.15g", x);
    *out = text;
    return true;
}

// Any of Pen, Brush and Symbol clauses as their clause texts.
bool RedistStyleClauses(std::string* out) {
    // Each clause is parsed into a style and written out again as clause text, so what callers
    // pass on is in one uniform form. Clauses may come in any order, and the first token that
    // starts none of them ends the run successfully. An empty result therefore means that no style
    // was given, which the plain restyling item of Set Redistricter tests for.
    out->clear();
    for (;;) {
        if (TestKeyword(kKwPen) || TestKeyword(kKwLine)) {
            PenStyle pen{};
            if (!ParsePenClause(&pen)) return false;
            *out += WsPenClause(pen) + " ";
        } else if (TestKeyword(kKwBrush)) {
            BrushStyle brush{};
            if (!ParseBrushClause(&brush)) return false;
            *out += WsBrushClause(brush) + " ";
        } else if (TestKeyword(kKwSymbol)) {
            SymbolStyle symbol{};
            if (!ParseSymbolClause(&symbol)) return false;
            *out += WsSymbolClause(symbol) + " ";
        } else {
            return true;
        }
    }
}

// Tells both the Create statement's clause loop and the loop below whether a placement clause
// starts here. A keyword added to this list needs its own branch below, or it is skipped as Min
// and Max are.
bool RedistAtWindowClause() {
    return TestKeyword(kKwPosition) || TestKeyword(kKwWidth) || TestKeyword(kKwHeight) ||
           TestKeyword(kKwMin) || TestKeyword(kKwMax);
}

// The Position, Width, Height, Min and Max clauses of the browser window, as
// the Map statement reads them, kept as the browser's placement text.
bool RedistrictWindowClauses(std::string* place) {
    while (RedistAtWindowClause()) {
        if (TestKeyword(kKwPosition)) {
            AdvanceToken();
            double x = 0, y = 0;
            if (!ExpectKeyword(kKwLParen) || !ParseDoubleExpr(&x) || !ExpectKeyword(kKwComma) ||
                !ParseDoubleExpr(&y) || !ExpectKeyword(kKwRParen))
                return false;
            // One Units clause after the closing parenthesis covers both coordinates, so they are
            // converted only once it has been read: (2.54, 5.08) Units "cm" is kept as (1, 2).
            double unit = 1;
            if (TestKeyword(kKwUnits)) {
                AdvanceToken();
                std::string u;
                if (!ParseStringExprText(&u)) return false;
                unit = u == "cm" ? 2.54 : u == "mm" ? 25.4 : u == "pt" ? 72 : 1;
            }
            *place += " Position (" + WsNumber(x / unit) + ", " + WsNumber(y / unit) + ")";
        } else if (TestKeyword(kKwWidth) || TestKeyword(kKwHeight)) {
            // Noted before the token is passed, because the keyword can no longer be tested once
            // the length has been read.
            const bool isWidth = TestKeyword(kKwWidth) != 0;
            AdvanceToken();
            double inches = 0;
            if (!RedistLength(&inches)) return false;
            *place += std::string(isWidth ? " Width " : " Height ") + WsNumber(inches);
        } else {
            AdvanceToken();  // Min and Max: the browser opens in its usual state
        }
    }
    return true;
}

// Parses the whole statement into a local session record and copies it to the shared one only when
// the table, column, map and layer are all known. A statement that fails while being parsed thus
// leaves the shared record as it was. RedistrictStart then does the actual work on the shared
// record.
Flag16 CreateRedistricterStatement() {
    AdvanceToken();  // "redistricter"
    RedistrictSession* s = RedistrictState();
    // There is one session record, so a second session is refused while one runs, and the rest of
    // the statement is skipped unread.
    if (s->running) {
        ReportError(kSevError, kMsgRedistRunning);
        SkipStatement();
        return 0;
    }
    char tableName[32] = {};
    if (!ParseNameExpr(tableName)) return 0;
    TableRec* table = nullptr;
    TableRec* cursor = nullptr;
    if (!FindTableByName(tableName, &cursor, &table) || !table) {
        ReportError(kSevError, kMsgEngineTableNotOpen, tableName);
        return 0;
    }
    if (!ExpectKeyword(kKwBy)) return 0;
    char columnName[32] = {};
    if (!ParseNameExpr(columnName)) return 0;
    int number = -1;
    if (!TableColumnByName(table, columnName, &number) || number < 0) {
        ReportError(kSevError, kMsgRedistBadColumn, columnName);
        return 0;
    }
    const QueryColumn& col = TableColumns(table)[number];
    // A column of another type cannot serve as the district column and gets the same message as an
    // unknown name.
    if (col.type != 1 && col.type != 2 && col.type != 3 && col.type != 4 && col.type != 8) {
        ReportError(kSevError, kMsgRedistBadColumn, columnName);
        return 0;
    }
    RedistrictSession next;
    next.source = table->alias;
    next.column = col.name;
    next.columnNumber = number;
    next.type = col.type;
    next.width = col.displayWidth;
    // The district column goes in ahead of the With list, so it is the first value: With Count,
    // Sum(x), Brush gives the kinds 4, 1, 2, 5.
    RedistrictValuesResize(&next.values, 4, col.name);
    if (!ExpectKeyword(kKwWith)) return 0;
    // At least one value is required, since the list is tested for a comma only after a value has
    // been read.
    for (;;) {
        int valueKind = 0;
        std::string expression;
        const KeywordId word = HaveToken() ? CurrentKeyword() : 0;
        if (word == kKwCount) {
            AdvanceToken();
            valueKind = 1;
        } else if (word == kKwSum || word == kKwPercent) {
            AdvanceToken();
            valueKind = word == kKwSum ? 2 : 3;
            if (!RedistParenText(&expression)) return 0;
        } else if (word == kKwBrush || word == kKwPen || word == kKwSymbol) {
            AdvanceToken();
            valueKind = word == kKwBrush ? 5 : word == kKwPen ? 6 : 7;
        } else {
            RedistSyntaxHere();
            return 0;
        }
        RedistrictValuesResize(&next.values, valueKind, expression);
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    std::int32_t window = 0;
    int kind = 0;
    if (!ParseWindowClause(&window, &kind, kWinKindMap)) return 0;
    // Stays -1 when no Layer clause is given, which makes the code after the loop look the layer
    // up from the table.
    int layer = -1;
    std::string place;
    // The order and the showing of the unassigned district start from the kept settings; the
    // Order, Show and Hide clauses below override them for this session.
    next.order = RedistrictOrderGet();
    next.showUnassigned = gRedistShowUnassigned;
    while (!RedistAtEnd()) {
        if (TestKeyword(kKwLayer)) {
            AdvanceToken();
            // A layer can only be resolved within a map window. Without one the loop is left, and
            // the missing map is reported below.
            if (!window) break;
            if (!ParseLayerRef(window, &layer)) return 0;
        } else if (RedistAtWindowClause()) {
            // Placement clauses may be spread among the others; each run is appended to the same
            // text.
            if (!RedistrictWindowClauses(&place)) return 0;
        } else if (TestKeyword(kKwShow) || TestKeyword(kKwHide)) {
            next.showUnassigned = TestKeyword(kKwShow) != 0;
            AdvanceToken();
            if (!ExpectKeyword(kKwUnassigned)) return 0;
        } else if (TestKeyword(kKwOrder)) {
            AdvanceToken();
            std::string text;
            if (!ParseStringExprText(&text)) return 0;
            next.order = RedistOrderOf(text);
            if (next.order < 0) return 0;
        } else {
            RedistSyntaxHere();
            return 0;
        }
    }
    PwlWindow* map = window ? MapSysFromId(window) : nullptr;
    MapWinRec* rec = map ? MapWinFromWindow(map) : nullptr;
    if (!rec) {
        ReportError(kSevError, kMsgRedistNoMap);
        return 0;
    }
    if (layer < 0) {
        LayerTableRef ref{};
        if (MapWinFindTableLayer(rec, table, &ref, kMatchNoTheme) && ref.layer)
            layer = MapWinLayerIndex(MapContentOfWindow(map), ref.layer);
    }
    // Still negative when the map has no matching layer for the table, so there is nothing to
    // build the theme on.
    if (layer < 0) {
        ReportError(kSevError, kMsgRedistNoLayer, tableName);
        return 0;
    }
    next.mapWindow = window;
    next.layerIndex = layer;
    next.browserPlace = place;
    *s = next;
    // RedistrictStart works on the shared record, so it is filled first. If the start fails, the
    // record is emptied again and no half-made session stays behind.
    if (!RedistrictStart(s)) {
        *s = RedistrictSession{};
        return 0;
    }
    // The settings are kept for later sessions only after a successful start, so a failed
    // statement does not change them.
    RedistrictOrderSet(s->order);
    gRedistShowUnassigned = s->showUnassigned;
    return 1;
}

// Carries out a comma-separated list of changes on the running session. Each item is applied as
// soon as it is read, so a later one can build on an earlier one, as in Add "North", Target
// "North". Items already applied stay in force when a later one fails.
Flag16 SetRedistricterStatement() {
    AdvanceToken();  // "redistricter"
    RedistrictSession* s = RedistrictState();
    if (!s->running) {
        ReportError(kSevError, kMsgRedistNoSession);
        SkipStatement();
        return 0;
    }
    char name[32] = {};
    if (!ParseNameExpr(name)) return 0;
    // The statement must name the session's districts table, not the source table it was created
    // over.
    if (!StrEqualNoCase(name, s->table.c_str())) {
        ReportError(kSevError, kMsgRedistNotDistricts, name);
        return 0;
    }
    if (TestKeyword(kKwOrder)) {
        AdvanceToken();
        std::string text;
        if (!ParseStringExprText(&text)) return 0;
        const int order = RedistOrderOf(text);
        if (order < 0) return 0;
        RedistrictSessionOrderSet(order);
        return 1;
    }
    for (;;) {
        std::string district, styles;
        bool ok = true;
        if (TestKeyword(kKwAdd)) {
            AdvanceToken();
            if (!RedistDistrictName(s, &district) || !RedistStyleClauses(&styles)) return 0;
            // A name in use gets its own message and returns here, because the shared report at
            // the end of the loop says that a district does not exist.
            if (RedistrictFindDistrict(s, district) >= 0) {
                ReportError(kSevError, kMsgRedistNameUsed, district.c_str());
                return 0;
            }
            ok = RedistrictNewDistrict(s, district) && RedistrictSetDistrictStyle(s, district, styles);
        } else if (TestKeyword(kKwRemove)) {
            AdvanceToken();
            if (!RedistDistrictName(s, &district)) return 0;
            const int at = RedistrictFindDistrict(s, district);
            // The unassigned district cannot be removed. The index is tested first, as -1 must not
            // reach the vector.
            ok = at >= 0 && !s->districts[static_cast<std::size_t>(at)].unassigned;
            if (ok) {
                RedistrictSetCurrentDistrict(s, at);
                ok = RedistrictDeleteDistrict(s, at, false) != 0;
            }
        } else if (TestKeyword(kKwChange)) {
            AdvanceToken();
            std::string to;
            if (!RedistDistrictName(s, &district) || !ExpectKeyword(kKwTo) || !RedistDistrictName(s, &to) ||
                !RedistStyleClauses(&styles))
                return 0;
            // The source district is checked before the destination is created, so a mistyped
            // source name does not leave a new empty district behind.
            ok = RedistrictFindDistrict(s, district) >= 0;
            if (ok && RedistrictFindDistrict(s, to) < 0) ok = RedistrictNewDistrict(s, to) != 0;
            if (ok) {
                // The assignment takes no destination: it moves rows to the target, so the
                // destination has to become the target first. It is looked up again because it may
                // only just have been added.
                RedistrictSetCurrentDistrict(s, RedistrictFindDistrict(s, to));
                ok = RedistrictAssignFromBrowser(s, &district) && RedistrictSetDistrictStyle(s, to, styles);
            }
            if (!ok) district = to;
        } else if (TestKeyword(kKwTarget)) {
            AdvanceToken();
            if (!RedistDistrictName(s, &district)) return 0;
            const int at = RedistrictFindDistrict(s, district);
            ok = at >= 0;
            if (ok) RedistrictSetCurrentDistrict(s, at);
        } else {
            if (!RedistDistrictName(s, &district) || !RedistStyleClauses(&styles)) return 0;
            // An item without a leading keyword restyles an existing district and needs at least
            // one style clause.
            ok = !styles.empty() && RedistrictFindDistrict(s, district) >= 0 &&
                 RedistrictSetDistrictStyle(s, district, styles);
        }
        if (!ok) {
            ReportError(kSevError, kMsgRedistNoSuchDistrict, district.c_str());
            return 0;
        }
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    if (!RedistAtEnd()) {
        RedistSyntaxHere();
        return 0;
    }
    return 1;
}

}  // namespace

// Installs or removes both statements together. Removing them also ends a running session, which
// could otherwise no longer be changed through Set Redistricter.
void RedistrictStatementsInstall(int on) {
    CreateStatementInstall(kKwRedistricter, on ? &CreateRedistricterStatement : nullptr);
    StatementInstall(kKwSet, kKwRedistricter, on ? &SetRedistricterStatement : nullptr);
    if (!on) RedistrictSessionFree();
}
