/*
 * Parses the Server statements of the language and turns them into calls on the remote database
 * layer. After the leading word, a statement either goes straight to Refresh or Link, or gives a
 * number and a verb; the number names a connection for some verbs and an open statement for Fetch,
 * Bind, Close and Break. The clause parsers share one lexer cursor, so each relies on where its
 * caller left the cursor, and they collect their clauses into locals before the driver is called.
 * Connections and statements come from the one server session. The last part installs callbacks
 * through which the remote layer runs statements, reads styles and fetches map objects.
 */
#include "kestrel/serverstmt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/styleclause.h"
#include "kestrel/clauses.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel/runtext.h"
#include "kestrel/variables.h"
#include "objects/objops.h"
#include "remotedb/hooks.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvcreate.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvlinktable.h"
#include "remotedb/srvlivetable.h"
#include "remotedb/srvprobe.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvstmt.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/hooks.h"
#include "tables/rowedit.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "values/value.h"

// Finds a connection by number and has the session check it before it is handed out. An unknown
// number, or no session at all, is reported here with earlier errors cleared; when the check
// itself fails, null comes back and this function adds no message of its own.
SrvConnection* ServerConnectionOf(std::int32_t number) {
    ServerSession* session = GetServerSession();
    SrvConnection* c = session ? SrvConnectionById(session, number) : nullptr;
    if (!c || !SrvCheckConnection(session, c)) {
        if (!c) {
            ErrClear();
            ReportError(kSevError, kMsgSrvUnknownConnection);
        }
        return nullptr;
    }
    return c;
}

namespace {

// Statement numbers are looked up in the whole session, with no connection given, because the
// language names a statement by its number alone. Callers then take the connection from the
// statement found.
SrvStatement* ServerStatementOf(std::int32_t number) {
    ServerSession* session = GetServerSession();
    if (!session) {
        ReportError(kSevError, kMsgSrvUnknownStatement);
        return nullptr;
    }
    SrvStatement* st = SrvStatementByNumber(session, nullptr, number);
    if (!st || !SrvCheckStatement(session, st)) return nullptr;
    return st;
}

// "Fetch" followed by a direction, a row, or Into a table.
Flag16 ServerFetchClause(SrvStatement* st) {
    std::int32_t direction = kSrvFetchNext;
    if (TestKeyword(kKwNext)) {
        AdvanceToken();
    } else if (TestKeyword(kKwPrev)) {
        direction = kSrvFetchPrev;
        AdvanceToken();
    } else if (TestKeyword(kKwFirst)) {
        direction = kSrvFetchFirst;
        AdvanceToken();
    } else if (TestKeyword(kKwLast)) {
        direction = kSrvFetchLast;
        AdvanceToken();
    } else if (TestKeyword(kKwRec)) {
        // Rec followed by a number and a bare number end the same way: the row number itself is
        // passed as the direction, so "Fetch Rec 12" and "Fetch 12" both send 12.
        AdvanceToken();
        if (!ParseIntExpr(&direction)) return 0;
    } else if (TestKeyword(kKwInto)) {
        AdvanceToken();
        std::string table;
        if (!ParseStringExprText(&table)) return 0;
        char name[32];
        // The name Selection is not used as a table name; it is replaced by the next free query
        // name, so the rows land in a query table.
        if (StrEqualNoCase(table.c_str(), "Selection")) {
            NextQueryName(name);
            table = name;
        }
        MemHandle path = nullptr;
        if (TestKeyword(kKwFile)) {
            AdvanceToken();
            if (!ParseTablePathExpr(&path)) return 0;
            const char* p = static_cast<const char*>(path);
            // A file that is already open must not become the target of the fetch. The path block
            // has to be freed on this exit too, since the common release further down is not
            // reached.
            if (FileFindHandle(p, kFileKindAnyName) > 0) {
                ReportError(kSevError, kMsgFileAlreadyOpen, p);
                FreeHandle(&path);
                return 0;
            }
        }
        Flag16 ok = SrvSetFetchTarget(st, table.c_str(), path ? static_cast<const char*>(path) : nullptr);
        FreeHandle(&path);
        if (!ok) return 0;
        // With a target table set on the statement, no row or direction applies, and 0 is sent
        // instead.
        direction = 0;
    } else {
        if (!ParseIntExpr(&direction)) return 0;
    }
    return SrvFetchRow(st->connection, st, direction);
}

// The cursor still stands on Bind here, unlike the Fetch and Close branches of the dispatcher,
// which step past their verb first. Moving that step into the dispatcher without removing it here
// would skip the word Column.
Flag16 ServerBindClause(SrvStatement* st) {
    AdvanceToken();  // "bind"
    if (!ExpectKeyword(kKwColumn)) return 0;
    std::int32_t column = 0;
    if (!ParseIntExpr(&column) || !ExpectKeyword(kKwTo)) return 0;
    ValueCell* value = nullptr;
    ValueCell* status = nullptr;
    int valueIndex = 0, statusIndex = 0;
    if (!ParseVariableRef(&value, &valueIndex) || !ExpectKeyword(kKwComma) ||
        !ParseVariableRef(&status, &statusIndex))
        return 0;
    // The cells of the two variables are handed over by address, not their present values: the
    // first is for the column's value, the second for its status.
    return SrvCallBindColumn(st->connection, st, column, value, 0, status, 0);
}

// Reads Symbol, Pen and Brush clauses of a catalogue style text: the first
// pen is the line's, the second the region border's.
Flag16 ServerParseStyleText(CurrentStylesRec* styles, const char* text) {
    // The text is read with the same lexer that may be in the middle of a running statement, so
    // its state is put aside first. The loop below leaves only by falling through or by break,
    // never by return, so that the restore is reached.
    InterpreterContext saved;
    SaveInterpreterContext(&saved);
    LexBeginText(text);
    AdvanceToken();
    Flag16 any = 0;
    int pens = 0;
    while (HaveToken()) {
        Flag16 ok = 0;
        if (TestKeyword(kKwSymbol)) {
            ok = ParseSymbolClause(&styles->symbol);
        } else if (TestKeyword(kKwPen) || TestKeyword(kKwLine)) {
            // The counter moves on with each pen clause: pen 0 goes to the line style, and pens 1,
            // 2 and later go to the border, the last one winning.
            ok = ParsePenClause(pens++ == 0 ? &styles->linePen : &styles->borderPen);
        } else if (TestKeyword(kKwBrush)) {
            ok = ParseBrushClause(&styles->brush);
        }
        // An unknown word or a clause that fails ends the reading, but the styles read before it
        // stay in the record. The result is 1 when at least one clause was taken.
        if (!ok) break;
        any = 1;
    }
    RestoreInterpreterContext(&saved);
    return any;
}

// The clauses of Create Map and Set Map that give the catalogue's style.
struct ServerMapStyle {
    // Starts as a copy of the current styles, so clauses that are left out fall back on them, and
    // parsing does not alter the current styles themselves.
    CurrentStylesRec styles = CurrentStyles;
    double fraction = 0;  // ObjectType: 0 points, .1 lines, .2 regions, .3 all
    // Set once a Style Type clause has been read. Set Map passes it on, so that the catalogue call
    // can tell "no clause" from "a clause without a column"; Create Map does not use it.
    bool styleType = false;
    std::string renditionColumn;
};

// One style clause at the cursor; -1 when the cursor is on no such clause.
int ServerMapStyleClause(ServerMapStyle* m) {
    // Three results matter to the callers: 1 means a clause was consumed and the loop goes on, 0
    // means a failed parse that ends the statement, and -1 means the cursor was not moved and
    // another kind of clause may be tried.
    if (TestKeyword(kKwSymbol)) return ParseSymbolClause(&m->styles.symbol);
    if (TestKeyword(kKwStyle)) {
        AdvanceToken();
        if (!ExpectKeyword(kKwType)) return 0;
        std::int32_t n = 0;
        if (!ParseIntExpr(&n)) return 0;
        m->styleType = true;
        // Clearing the column lets a later clause override an earlier one: Style Type 1 Column "x"
        // followed by Style Type 0 leaves no column. Only type 1 reads a column name.
        m->renditionColumn.clear();
        if (n == 1) {
            if (!ExpectKeyword(kKwColumn)) return 0;
            if (!ParseStringExprText(&m->renditionColumn)) return 0;
        }
        return 1;
    }
    if (TestKeyword(kKwLinestyle)) {
        AdvanceToken();
        return ParsePenClause(&m->styles.linePen);
    }
    if (TestKeyword(kKwRegionstyle)) {
        AdvanceToken();
        // Regionstyle takes a pen and then a brush, both required and in that order, because a
        // region has a border and a fill.
        if (!ParsePenClause(&m->styles.borderPen)) return 0;
        return ParseBrushClause(&m->styles.brush);
    }
    if (TestKeyword(kKwObjecttype)) {
        AdvanceToken();
        char word[32];
        // The object types are compared as plain token text, without regard to case, and the
        // cursor moves on only after a match, so a syntax report points at the offending word.
        CurrentTokenText(word, sizeof word);
        if (StrEqualNoCase(word, "All"))
            m->fraction = 0.3;
        else if (StrEqualNoCase(word, "Line"))
            m->fraction = 0.1;
        else if (StrEqualNoCase(word, "Region"))
            m->fraction = 0.2;
        else if (StrEqualNoCase(word, "Point"))
            m->fraction = 0;
        else
            return ReportSyntaxHere();
        AdvanceToken();
        return 1;
    }
    return -1;
}

// The style text of the catalogue for the object type.
std::string ServerMapStyleText(const ServerMapStyle& m) {
    char symbol[kStyleClauseSize * 2], line[kStyleClauseSize], border[kStyleClauseSize],
        brush[kStyleClauseSize];
    SymbolClauseText(m.styles.symbol, symbol, sizeof symbol);
    PenClauseText(m.styles.linePen, line, sizeof line);
    PenClauseText(m.styles.borderPen, border, sizeof border);
    BrushClauseText(m.styles.brush, brush, sizeof brush);
    // The fraction is a decimal that binary doubles can't hold exactly, so it is rounded to a
    // whole kind before comparing: 0.2 times 10 gives 2, which yields the border pen and the
    // brush. Kind 0 falls through to the symbol alone.
    int kind = static_cast<int>(std::lround(m.fraction * 10));
    if (kind == 1) return line;
    if (kind == 2) return std::string(border) + " " + brush;
    if (kind == 3) return std::string(symbol) + " " + line + " " + border + " " + brush;
    return symbol;
}

// A column string, then "(" x string "," y string ")" as the type words ask.
Flag16 ServerXYPair(std::string* x, std::string* y) {
    // The chain stops at the first part that fails, so x may already be filled when the result is
    // 0.
    return ExpectKeyword(kKwLParen) && ParseStringExprText(x) && ExpectKeyword(kKwComma) &&
           ParseStringExprText(y) && ExpectKeyword(kKwRParen);
}

// Reads the full set of clauses first, and only then looks up the connection and checks the
// server's abilities, so a syntax error is reported without the server being involved. The cursor
// must stand on Map at entry.
Flag16 ServerCreateMap(std::int32_t number) {
    AdvanceToken();  // "map"
    if (!ExpectKeyword(kKwFor)) return 0;
    std::string table;
    if (!ParseStringExprText(&table) || !ExpectKeyword(kKwType)) return 0;
    char word[32];
    CurrentTokenText(word, sizeof word);
    AdvanceToken();
    struct TypeWord {
        const char* word;
        int code;
    };
    // The code becomes the whole part of the number sent to the catalogue, and the object type its
    // tenth: "sdo" with ObjectType Region gives 8 + 0.2 = 8.2. Changing a code here therefore
    // changes what is stored for the table.
    static const TypeWord kTypeWords[] = {{"ovcode", 1},      {"hhcode", 2},    {"xyindex", 4},
                                          {"stratavault", 5}, {"ingres", 6},    {"sqs", 7},
                                          {"sdo", 8},         {"ius_mm_qv", 9}, {"ius_mm_xy", 10},
                                          {"ius_qv", 11},     {"db2_qv", 12},   {"ora_sp", 13}};
    int code = 0;
    for (const TypeWord& t : kTypeWords)
        if (StrEqualNoCase(word, t.word)) code = t.code;
    std::string column, x, y;
    Flag16 ok = 1;
    char formatted[200];
    switch (code) {
        // Code 0 is reserved for a word not found in the table, so no entry may use it.
        case 0:
            ReportError(kSevError, kMsgExpected, word, "sdo");
            return 0;
        case 1:
            ok = ParseStringExprText(&column) && ServerXYPair(&x, &y);
            break;
        case 4:
            ok = ServerXYPair(&x, &y);
            break;
        case 5:
            // When CoordSys follows the type word directly, no column was given and a fixed name
            // is used. The keyword is left unread, because the shared CoordSys parsing below needs
            // it.
            if (TestKeyword(kKwCoordSys))
                column = "QV_GEOMETRY";
            else
                ok = ParseStringExprText(&column);
            break;
        case 9:
        // These two kinds take a bare name and build the x and y expressions from it. For the name
        // geom, code 9 gives st_x(geom.pnt), st_y(geom.pnt) and the column geom.pnt, while code 10
        // gives ovp_x(geom), ovp_y(geom) and leaves the column empty.
        case 10: {
            char name[32];
            ok = ParseNameExpr(name);
            if (!ok) break;
            std::snprintf(formatted, sizeof formatted, code == 9 ? "st_x(%s.pnt)" : "ovp_x(%s)", name);
            x = formatted;
            std::snprintf(formatted, sizeof formatted, code == 9 ? "st_y(%s.pnt)" : "ovp_y(%s)", name);
            y = formatted;
            if (code == 9) column = std::string(name) + ".pnt";
            break;
        }
        // The remaining codes, 2, 6, 7, 8, 11, 12 and 13, each take one column string and leave x
        // and y empty.
        default:
            ok = ParseStringExprText(&column);
            break;
    }
    if (!ok) return 0;
    CoordSysRec cs{};
    bool haveCs = false;
    if (TestKeyword(kKwCoordSys)) {
        AdvanceToken();
        std::int16_t type = 0;
        ProjParams params;
        CSysParamsClear(&params);
        DRect bounds{0, 0, 0, 0};
        if (!ParseCoordSysClause(&type, &params, &bounds)) return 0;
        CSysInitWithBounds(&cs, type, &params, &bounds);
        haveCs = true;
    }
    ServerMapStyle style;
    int boundsMode = 0;
    DRect given{0, 0, 0, 0};
    // Style clauses and Mapbounds may come in any order and may repeat, the later one replacing
    // the earlier. The loop ends at the first word that is neither, and a clause that fails ends
    // the whole statement.
    for (;;) {
        int r = ServerMapStyleClause(&style);
        if (r == 0) return 0;
        if (r == 1) continue;
        if (!TestKeyword(kKwMapbounds)) break;
        AdvanceToken();
        if (TestKeyword(kKwData)) {
            boundsMode = kSrvBoundsFromData;
            AdvanceToken();
        } else if (TestKeyword(kKwCoordSys)) {
            boundsMode = kSrvBoundsOfCoordSys;
            AdvanceToken();
        } else if (TestKeyword(kKwValues)) {
            AdvanceToken();
            // Values needs two points with a comma between them. Whatever the point parser
            // reported is cleared, so that the user sees one message about the bounds.
            if (!ParsePointExpr(&given.x1, &given.y1) || !ExpectKeyword(kKwComma) ||
                !ParsePointExpr(&given.x2, &given.y2)) {
                ErrClear();
                ReportError(kSevError, kMsgSrvBadBoundsValues);
                return 0;
            }
            boundsMode = kSrvBoundsGiven;
        } else {
            ReportError(kSevError, kMsgSrvBadMapBounds);
            return 0;
        }
    }
    // The point kinds keep the point style whatever the object type.
    if (code == 1 || code == 4 || code == 9 || code == 10) style.fraction = 0;
    SrvConnection* c = ServerConnectionOf(number);
    if (!c) return 0;
    // On Informix with the extension those kinds read a column of the
    // extension's own type: a table without one is refused before anything is
    // written to the catalogue.
    if ((code == 9 || code == 10 || code == 11) && SrvIsIus(c)) {
        Flag16 (*const has)(SrvConnection*, const char*) = code == 9    ? SrvHasExtensionColumn9
                                                           : code == 10 ? SrvHasExtensionColumn10
                                                                        : SrvHasExtensionColumn11;
        if (!has(c, table.c_str())) {
            ReportError(kSevError, kMsgSrvNoExtensionColumn, table.c_str(), word);
            return 0;
        }
    }
    // A style column can be used only where this connection's catalogue has a rendition column to
    // record it; otherwise the statement stops before anything is written.
    if (!style.renditionColumn.empty() && !c->catalogRendition) {
        ReportError(kSevError, kMsgSrvNoStyleColumn);
        return 0;
    }
    std::string styleText = ServerMapStyleText(style);
    // The coordinate system and the given bounds are passed as null unless their clauses were
    // read, which keeps the zero-filled locals from being taken for real values. The bounds mode
    // stays 0 without a Mapbounds clause.
    return SrvMakeTableMappable(c, table.c_str(), code + style.fraction, column.c_str(), x.c_str(), y.c_str(),
                                haveCs ? &cs : nullptr, styleText.c_str(), style.renditionColumn.c_str(),
                                boundsMode, boundsMode == kSrvBoundsGiven ? &given : nullptr);
}

// Server n Create Table name (column type, ...) [KeyColumn name]
// [ObjectColumn name] [StyleColumn name] [CoordSys ...]; the cursor stands
// on "Table".
Flag16 ServerCreateTable(std::int32_t number) {
    AdvanceToken();  // "table"
    char table[32];
    if (!ParseNameExpr(table)) return 0;
    if (!ExpectKeyword(kKwLParen)) return 0;
    std::vector<SrvColumnDef> columns;
    // Looks through the columns gathered so far, ignoring case, so "Name" and then "NAME" is
    // refused. It reports the duplicate itself, and since the key, object and style columns go
    // into the same vector, they are checked against the ordinary ones as well.
    auto known = [&columns](const char* name) {
        for (const SrvColumnDef& col : columns)
            if (StrEqualNoCase(col.name.c_str(), name)) {
                ReportError(kSevError, kMsgBadColumnName, name);
                return true;
            }
        return false;
    };
    for (;;) {
        char name[32];
        if (!ParseNameExpr(name) || !CheckColumnName(name) || known(name)) return 0;
        ColumnTypeSpec spec{};
        if (!ParseColumnType(&spec)) {
            // A type still at 0 means no type word was recognised, and the report about an
            // expected type is added here. With any other type no message is added.
            if (spec.type == 0) ReportExpected(kKwChar);
            return 0;
        }
        columns.push_back(SrvColumnDef{name, spec.type, spec.width, spec.decimals});
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    if (!ExpectKeyword(kKwRParen)) return 0;
    // The lookup is done step by step rather than through ServerConnectionOf, so that a missing
    // session, an unknown number and a failed check each get their own message.
    ServerSession* session = GetServerSession();
    SrvConnection* c = session ? SrvConnectionById(session, number) : nullptr;
    if (!session) {
        ErrClear();
        ReportError(kSevError, kMsgSrvLinkNoSession);
        return 0;
    }
    if (!c) {
        ErrClear();
        ReportError(kSevError, kMsgSrvLinkNoConnection);
        return 0;
    }
    if (!SrvCheckConnection(session, c)) {
        ErrClear();
        ReportError(kSevError, kMsgSrvUnknownConnection);
        return 0;
    }
    const bool spatial = SrvIsSpatialServer(c) != 0;
    const bool oracleSpatial = SrvKindStartsWith(c, "Oracle_Spatial");
    bool haveObject = false;
    CoordSysRec cs{};
    bool haveCs = false;
    // The special columns and CoordSys are accepted in any sequence, but the sequence matters for
    // Oracle: CoordSys counts only once ObjectColumn has been read.
    for (;;) {
        std::uint8_t kind = 0;
        if (TestKeyword(kKwKeycolumn))
            kind = kSrvColumnKey;
        else if (TestKeyword(kKwObjectcolumn))
            kind = kSrvColumnObject;
        else if (TestKeyword(kKwStylecolumn))
            kind = kSrvColumnStyle;
        if (kind) {
            AdvanceToken();
            char name[32];
            if (!ParseNameExpr(name) || !CheckColumnName(name) || known(name)) return 0;
            // An object column is refused on a server that is not spatial, before the column is
            // added to the list.
            if (kind == kSrvColumnObject && !spatial) {
                ErrClear();
                ReportError(kSevError, kMsgSrvNoObjectColumn);
                return 0;
            }
            if (kind == kSrvColumnObject) haveObject = true;
            // The special kind takes the place of a column type in the definition, and width and
            // decimals are 0 because they have no meaning for it.
            columns.push_back(SrvColumnDef{name, kind, 0, 0});
            continue;
        }
        if (!TestKeyword(kKwCoordSys)) break;
        AdvanceToken();
        std::int16_t type = 0;
        ProjParams params;
        CSysParamsClear(&params);
        DRect bounds{0, 0, 0, 0};
        bool parsed = ParseCoordSysClause(&type, &params, &bounds) != 0;
        // Only Oracle's metadata takes the coordinate system; elsewhere the
        // clause is read and has no effect.
        if (parsed && oracleSpatial && haveObject) {
            CSysInitWithBounds(&cs, type, &params, &bounds);
            haveCs = true;
        } else if (!parsed) {
            ErrClear();
        }
    }
    // Nothing is created until the text has been read to its end; a stray word after the last
    // clause stops the statement here.
    if (!StatementEndsHere()) return ReportSyntaxHere();
    // An Oracle Spatial table with an object column can't be made without a coordinate system, so
    // the absence is reported before the create call.
    if (oracleSpatial && haveObject && !haveCs) {
        ErrClear();
        ReportError(kSevError, kMsgSrvNoCoordSys);
        return 0;
    }
    return SrvCreateTable(c, table, columns, haveCs ? &cs : nullptr, 1);
}

// Accepts the same style clauses as Create Map but no bounds, type or coordinate system, since it
// changes only the style of a table already in the catalogue.
Flag16 ServerSetMap(std::int32_t number) {
    AdvanceToken();  // "map"
    std::string table;
    if (!ParseStringExprText(&table)) return 0;
    ServerMapStyle style;
    for (;;) {
        int r = ServerMapStyleClause(&style);
        if (r == 0) return 0;
        if (r < 0) break;
    }
    SrvConnection* c = ServerConnectionOf(number);
    if (!c) return 0;
    if (!style.renditionColumn.empty() && !c->catalogRendition) {
        ReportError(kSevError, kMsgSrvNoStyleColumn);
        return 0;
    }
    std::string styleText = ServerMapStyleText(style);
    // ObjectType decides which of the parsed styles reach the text. With ObjectType Line only the
    // line pen is sent, and without the clause the kind is 0 and only the symbol is sent.
    return SrvCatalogSetStyle(c, table.c_str(), styleText.c_str(), style.renditionColumn.c_str(),
                              style.styleType ? 1 : 0);
}

// Gives the statement runner the one-argument form that the execStatement hook expects.
Flag16 ServerExecText(const char* text) {
    return ExecStatementText(text, 0);
}

// Server [n] Link Table query [Using connect] [Toolkit name] Into table
// [File path] [ReadOnly]; the cursor stands after "Link" "Table".
Flag16 ServerLinkClause(SrvConnection* connection) {
    // One parser serves both forms of Link. A null connection makes Using with a connect string
    // required; with a connection given, Using is not accepted and the connect text stays empty.
    std::string query;
    if (!ParseStringExprText(&query)) return 0;
    std::string connect;
    if (!connection) {
        if (!ExpectKeyword(kKwUsing)) return 0;
        if (!ParseStringExprText(&connect)) return 0;
    }
    std::string toolkit;
    if (TestKeyword(kKwToolkit)) {
        AdvanceToken();
        if (!ParseStringExprText(&toolkit)) return 0;
    }
    if (!ExpectKeyword(kKwInto)) return 0;
    char alias[32];
    if (!ParseNameExpr(alias)) return 0;
    std::string path;
    if (TestKeyword(kKwFile)) {
        AdvanceToken();
        MemHandle block = nullptr;
        if (!ParseTablePathExpr(&block)) return 0;
        const char* text = static_cast<const char*>(block);
        // The block is copied into a string and released at once, so the later exits have nothing
        // to free. A null block counts as no path.
        path = text ? text : "";
        FreeHandle(&block);
    }
    int readOnly = 0;
    if (TestKeyword(kKwReadOnly)) {
        AdvanceToken();
        readOnly = 1;
    }
    // The empty query is tested only after the whole clause has been read, so a syntax error
    // further on is reported in preference to it.
    if (query.empty()) {
        ErrClear();
        ReportError(kSevError, kMsgSrvLinkNoQueryText);
        return 0;
    }
    return ServerLinkTable(query.c_str(), connect.c_str(), toolkit.c_str(), alias, path.c_str(), readOnly,
                           connection);
}

// The connection numbered n of the server session: no session and no such
// connection each reported apart.
SrvConnection* SrvConnectionNumbered(std::int32_t number, ServerSession** sessionOut) {
    // Looks the number up without checking that the connection still works; callers that need a
    // live one add that check. The session is written out only on success, and callers that don't
    // need it pass null.
    ServerSession* session = GetServerSession();
    if (!session) {
        ErrClear();
        ReportError(kSevError, kMsgSrvLinkNoSession);
        return nullptr;
    }
    SrvConnection* c = SrvConnectionById(session, number);
    if (!c) {
        ErrClear();
        ReportError(kSevError, kMsgSrvLinkNoConnection);
        return nullptr;
    }
    if (sessionOut) *sessionOut = session;
    return c;
}

// The connection numbered n for Server n Link, checked as live.
SrvConnection* SrvConnectionCheckedById(std::int32_t number) {
    ServerSession* session = nullptr;
    SrvConnection* c = SrvConnectionNumbered(number, &session);
    // The check needs the session that the lookup has just filled in. The && guarantees that it is
    // used only when a connection was found.
    return c && SrvCheckConnection(session, c) ? c : nullptr;
}

// Connection n's connect string as a definition file keeps it (no secrets).
Flag16 SrvConnStringById(std::int32_t number, std::string* out) {
    SrvConnection* c = SrvConnectionNumbered(number, nullptr);
    if (!c) return 0;
    *out = SrvConnStringForSave(c);
    return 1;
}

// Connection n's driver name.
Flag16 SrvDriverNameById(std::int32_t number, std::string* out) {
    SrvConnection* c = SrvConnectionNumbered(number, nullptr);
    char name[32] = {};  // a driver name is at most 31 characters
    // The driver name is copied out only when both the lookup and the query succeed, so the
    // caller's string is untouched on failure.
    if (!c || !SrvConnDriverName(c, name, sizeof name)) return 0;
    *out = name;
    return 1;
}

}  // namespace

// Fills a registration request from the table options, whose source is either a live connection
// number or a connect string. A nonzero handle wins: its connection supplies the connect text,
// replacing one given in the options.
Flag16 RegisterServerTable(const char* definitionPath, const TableTypeOptions& o) {
    ServerRegisterRequest request;
    // An option that was not given is a null handle and becomes an empty string, which the tests
    // below treat as absent.
    auto text = [](MemHandle h) { return h ? std::string(static_cast<const char*>(h)) : std::string(); };
    request.query = text(o.serverQuery);
    request.connect = text(o.serverConnect);
    request.toolkit = text(o.serverToolkit);
    request.cache = o.serverCache;
    request.mbrSearch = o.serverMbrSearch;
    if (o.serverHandle) {
        request.live = SrvConnectionCheckedById(o.serverHandle);
        // The connection must pass the live check before its connect string is asked for; a
        // failure of either stops the registration.
        if (!request.live || !SrvConnStringById(o.serverHandle, &request.connect)) return 0;
        // The definition names the live connection's driver unless a Toolkit was given.
        if (request.toolkit.empty() && !SrvDriverNameById(o.serverHandle, &request.toolkit)) return 0;
    } else if (request.connect.empty()) {
        ReportError(kSevError, kMsgSrvLinkNoConnect, definitionPath);
        return 0;
    }
    return ServerRegisterTable(definitionPath, request);
}

// Refresh and Link are tested before the number is parsed, since in those forms no number follows
// the word Server. Past that point the number is read first and the keyword after it selects the
// branch.
Flag16 ServerStatement() {
    AdvanceToken();  // "server"
    if (TestKeyword(kKwRefresh)) {
        AdvanceToken();
        char name[32];
        if (!ParseNameExpr(name)) return 0;
        return ServerTableRefresh(name);
    }
    if (TestKeyword(kKwLink)) {
        AdvanceToken();
        if (!ExpectKeyword(kKwTable)) return 0;
        return ServerLinkClause(nullptr);
    }
    std::int32_t number = 0;
    if (!ParseIntExpr(&number)) return 0;
    switch (CurrentKeyword()) {
        case kKwLink: {
            AdvanceToken();
            if (!ExpectKeyword(kKwTable)) return 0;
            // This lookup, unlike the one the other connection verbs use, tells a missing session
            // from an unknown connection in its messages.
            SrvConnection* c = SrvConnectionCheckedById(number);
            return c ? ServerLinkClause(c) : 0;
        }
        case kKwDisconnect: {
            AdvanceToken();
            SrvConnection* c = ServerConnectionOf(number);
            return c ? SrvDisconnectAll(c, 1) : 0;
        }
        case kKwBegin: {
            AdvanceToken();
            if (!ExpectKeyword(kKwTransaction)) return 0;
            SrvConnection* c = ServerConnectionOf(number);
            return c ? SrvCallBeginTransaction(c) : 0;
        }
        case kKwCommit: {
            AdvanceToken();
            SrvConnection* c = ServerConnectionOf(number);
            return c ? SrvCallCommit(c) : 0;
        }
        case kKwRollback: {
            AdvanceToken();
            SrvConnection* c = ServerConnectionOf(number);
            return c ? SrvCallRollback(c) : 0;
        }
        case kKwCreate: {
            AdvanceToken();
            // Table and Map are only looked at here, not consumed; the function called steps over
            // the word itself.
            if (TestKeyword(kKwTable)) return ServerCreateTable(number);
            if (!TestKeyword(kKwMap)) return ReportSyntaxHere();
            return ServerCreateMap(number);
        }
        case kKwSet: {
            AdvanceToken();
            if (!TestKeyword(kKwMap)) return ReportSyntaxHere();
            return ServerSetMap(number);
        }
        case kKwFetch: {
            AdvanceToken();
            SrvStatement* st = ServerStatementOf(number);
            return st ? ServerFetchClause(st) : 0;
        }
        case kKwBind: {
            SrvStatement* st = ServerStatementOf(number);
            return st ? ServerBindClause(st) : 0;
        }
        case kKwClose:
        // Close and Break do the same thing: the statement is closed through the connection it
        // belongs to.
        case kKwBreak: {
            AdvanceToken();
            SrvStatement* st = ServerStatementOf(number);
            return st ? SrvCloseStatement(st->connection, st) : 0;
        }
        default:
            return 0;
    }
}

namespace {

// An object moved from one coordinate system into another, in place.
bool ServerAreaMove(MapObject* o, const CoordSysRec* from, const CoordSysRec* to) {
    // Builds the transform for this one call and reports failure as false, so callers can join it
    // with the copy that comes before it.
    CoordTransform t;
    MakeTransform(&t, from, to);
    return XformObject(o, &t) != 0;
}

}  // namespace

// Joins the objects of the selected rows into one and delivers it in the caller's coordinate
// system. Combining is done in the table's own system and the result is converted once at the end,
// so the single objects need no conversion. Returns 0 when nothing is selected, the table has no
// objects, or a step fails.
Flag16 SelectionCombinedObject(const CoordSysRec* coordSys, MapObject* out) {
    TableRec* table = nullptr;
    TableRec* second = nullptr;
    const IdSet* ids = SelectionIds();
    if (SelectionIsEmpty() || !ids || !SelectionGetTable(&table, &second) || !table) return 0;
    BaseTableRec* objects = TableObjectBase(table);
    if (!objects) return 0;
    const CoordSysRec cs = objects->mapPart.coordsys;
    MemHandle combined = nullptr;
    bool ok = true;
    SearchCursor cursor;
    if (!SearchCursorOpen(&cursor, table)) return 0;
    IdSetIter at{};
    // The argument 1 starts the walk through the row ids and 0 continues it from the iterator; a
    // row number of 0 or less ends it, as does a failed combine.
    for (std::int32_t row = IdSetNext(ids, 1, &at); ok && row > 0; row = IdSetNext(ids, 0, &at)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        if (SearchCursorFetch(&cursor, row, 1, &o, nullptr) && o.kind != kObjNone) {
            // The first object found is cloned and later ones are combined with the result so far.
            // With rows 3, 5 and 9 selected and no object in row 5, row 3 is cloned, row 5 is
            // skipped and row 9 is joined to the clone.
            MemHandle joined =
                combined ? ObjCombine(static_cast<MapObject*>(combined), &o, &cs) : ObjClone(&o);
            ok = joined != nullptr;
            // The previous result is released only after the new one has been built from it. If
            // combining failed, the null that replaces it leaves nothing to free twice.
            if (combined) FreeMapObject(&combined);
            combined = joined;
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&cursor);
    // Both a failed combine and a selection whose rows hold no objects at all end here with 0.
    if (!ok || !combined) {
        if (combined) FreeMapObject(&combined);
        return 0;
    }
    // The caller receives its own copy, which is then converted, so the working object can be
    // freed whatever the outcome.
    ok = ObjCopy(static_cast<MapObject*>(combined), out) && ServerAreaMove(out, &cs, coordSys);
    FreeMapObject(&combined);
    return ok ? 1 : 0;
}

namespace {

// An Object variable of the statements, carried into the server table's system.
Flag16 ServerAreaVariable(const char* name, const CoordSysRec* coordSys, MapObject* out) {
    ValueCell* cells = nullptr;
    int index = -1;
    // The lookup yields an array of cells and an index into it, so an element of an array variable
    // is reached the same way as a plain variable.
    if (!CompiledVarRefForQuery(nullptr, name, &cells, &index)) return 0;
    const ValueCell& v = cells[index];
    if (v.type != kValObject || !v.ptr) return 0;
    // The low byte of the cell's extra field holds the index of the object's coordinate system:
    // 0x0105 gives 5. The special "current" index is resolved at the time of this call, not when
    // the object was stored.
    std::uint8_t from = static_cast<std::uint8_t>(v.extra & 0xff);
    if (from == kCoordSysCurrentIndex) from = CurrentCoordSysIndex();
    CoordSysRec source;
    if (!CoordSysTableGet(from, &source)) return 0;
    return ObjCopy(static_cast<const MapObject*>(v.ptr), out) && ServerAreaMove(out, &source, coordSys) ? 1
                                                                                                        : 0;
}

}  // namespace

void ServerStatementsStart() {
    // Works on a copy of the hooks already installed and puts it back whole, so entries not named
    // here keep their values. Building a fresh record instead would wipe them.
    RemoteDbHooks hooks = *RemoteDbGetHooks();
    hooks.execStatement = ServerExecText;
    hooks.userBreak = KestrelUserBreak;
    hooks.parseStyleText = ServerParseStyleText;
    hooks.selectionObject = SelectionCombinedObject;
    hooks.objectVariable = ServerAreaVariable;
    RemoteDbSetHooks(&hooks);
    // Live server tables and the commits of tables linked to a server: the server driver.
    ServerLiveTablesStart();
}

Flag16 UnlinkStatement() {
    AdvanceToken();  // "unlink"
    char name[32];
    // The name is parsed before the unlink is attempted, so a bad name leaves the table as it was.
    if (!ParseNameExpr(name)) return 0;
    return UnlinkTable(name);
}
