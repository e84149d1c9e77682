// Running a link's query and reading rows as map objects, and the spatial
// conditions of a link's WHERE clause. The storage kinds written here are
// the point tables (kinds 1, 4, 9 and 10) and the conditions over an
// explicit rectangle, the map window's view, the selection, an Object
// variable or a "?" parameter.
#include "remotedb/srvrun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/rect.h"
#include "geometry/spatial.h"
#include "remotedb/hooks.h"
#include "remotedb/servergeom.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvcond.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvkind.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvparse.h"
#include "remotedb/srvsdo.h"
#include "remotedb/srvsdorel.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "remotedb/srvtile.h"
#include "remotedb/srvtransfer.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"

namespace {

// The room, in characters, given to the condition writers and checked while the new WHERE clause
// is put together.
constexpr std::size_t kWhereRoom = 16384;

// A name that begins with the connection's quote is unquoted first, so the quoted and the bare
// form both match, whatever their case. Null text is compared as an empty name.
bool NamesObject(const SrvConnection* c, const char* text) {
    std::string s = text ? text : "";
    if (c && c->quote[0] && !s.empty() && s[0] == c->quote[0]) {
        char out[781];
        StrUnquote(out, s.c_str(), c->quote, sizeof out);
        s = out;
    }
    return StrEqualNoCase(s.c_str(), LoadResString(kStrSrvObjectColumn)) ||
           StrEqualNoCase(s.c_str(), LoadResString(kStrSrvObjectShort));
}

// The operator's word is searched for inside the token, ignoring case, and the first word found in
// the list's order wins. A token with none of them keeps the code of the condition before it, or 0
// at the first one.
int OperatorCode(const char* token, int previous) {
    std::string upper = token ? token : "";
    for (char& ch : upper) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
    struct {
        MessageId word;
        int code;
    } const order[] = {{kStrSqlWithin, 2}, {kStrSqlIntersects, 1}, {kStrSqlOutside, 3}, {kStrSqlContains, 4}};
    for (const auto& o : order) {
        std::string w = LoadResString(o.word);
        for (char& ch : w) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
        // An empty resource text would be found in every token, so it is passed over.
        if (!w.empty() && upper.find(w) != std::string::npos) return o.code;
    }
    return previous;
}

// Eight decimals and no exponent, so -73.5 becomes "-73.50000000". The same text goes into the
// server's condition and the display.
std::string Fixed(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.8f", x);
    return text;
}

// Where a condition's area comes from.
enum class SrvAreaKind { kRectangle, kParameter, kMapWindow, kSelection, kVariable };

// The area of a condition as a rectangle in the table's system: an explicit
// rectangle of four numbers, the most recent map window's view, the current
// selection or an Object variable (their object, in the table's system, goes
// to searchObject), or "?" (a parameter). A search geometry the link keeps
// from an earlier run stands for the map window, the selection and the
// variable, which need not exist any more. False when no server condition
// can be written.
bool AreaOf(const SrvCatalogEntry* e, const MapObject* kept, const char* area, SrvAreaKind* kind, DRect* r,
            MapObject* searchObject) {
    *kind = SrvAreaKind::kRectangle;
    std::string text = area ? area : "";
    // A parameter has no rectangle yet: r stays as the caller set it, and the caller must test the
    // kind before using it.
    if (text == "?") {
        *kind = SrvAreaKind::kParameter;
        return true;
    }
    const RemoteDbHooks* up = RemoteDbGetHooks();
    const bool window = StrEqualNoCase(text.c_str(), LoadResString(kStrSqlMapWindow)) != 0;
    // A text without a bracket can only be the map window, the selection or a variable's name.
    // Only the rectangle form carries an argument list.
    if (window || text.find('(') == std::string::npos) {
        const bool selection = StrEqualNoCase(text.c_str(), LoadResString(kStrSqlSelection)) != 0;
        *kind = window      ? SrvAreaKind::kMapWindow
                : selection ? SrvAreaKind::kSelection
                            : SrvAreaKind::kVariable;
        // The objects come in or are turned into the table's coordinates, which cannot be done
        // without its coordinate system.
        if (!e->coordSys) return false;
        bool have = false;
        // The kept geometry is tried before any hook, so a link that has one gives the same area
        // again whatever the map now shows.
        if (kept && kept->kind != kObjNone) {
            have = ObjCopy(kept, searchObject) != 0;
        } else if (window) {
            // A live window fills the rectangle alone and leaves searchObject empty.
            // SrvBuildSpatialCondition then makes the outline from r.
            return up->mapWindowArea && up->mapWindowArea(e->coordSys, r);
        } else if (selection) {
            // The selection counts only where a map window shows it.
            DRect view{};
            if (up->selectionObject && up->mapWindowArea && up->mapWindowArea(e->coordSys, &view))
                have = up->selectionObject(e->coordSys, searchObject) != 0;
        } else if (up->objectVariable) {
            have = up->objectVariable(text.c_str(), e->coordSys, searchObject) != 0;
        }
        if (!have || searchObject->kind == kObjNone) return false;
        // The bounds are held in integer map units. Turning them into the table's system can swap
        // the low and the high side, so the rectangle is put in order afterwards.
        CSysIntRectToCoords(&searchObject->bounds, r, e->coordSys);
        DRectNormalize(r);
        // The window's area goes to the server as its rectangle alone.
        if (window) {
            ObjFreeData(searchObject);
            InitMapObject(searchObject, kObjNone);
        }
        return true;
    }
    std::size_t open = text.find('(');
    if (open == std::string::npos) return false;
    std::string name = text.substr(0, open);
    if (!StrEqualNoCase(name.c_str(), LoadResString(kStrSqlRectangle))) return false;
    std::string rest = text.substr(open + 1);
    if (!rest.empty() && rest.back() == ')') rest.pop_back();
    double v[4];
    const char* p = rest.c_str();
    // Four numbers with commas between them are required. For "rectangle(10,50,2,40)" v becomes
    // 10, 50, 2, 40, and the result is x from 2 to 10 and y from 40 to 50, so the corners may be
    // given in either order.
    for (int i = 0; i < 4; ++i) {
        while (*p == ' ') ++p;
        char* end = nullptr;
        v[i] = std::strtod(p, &end);
        // strtod leaves end at its start when it finds no number, so an empty or worded argument
        // refuses the whole area.
        if (end == p) return false;
        p = end;
        while (*p == ' ') ++p;
        if (i < 3) {
            if (*p != ',') return false;
            ++p;
        }
    }
    while (*p == ' ' || *p == ')') ++p;
    // Anything but blanks and brackets after the fourth number, such as a fifth argument, makes
    // the area unusable.
    if (*p) return false;
    *r = DRect{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    return true;
}

// The search record's object replaced (taken over, or freed with none).
void SetSearchObject(SrvSearchRecord* search, MapObject* object, const CoordSysRec* cs) {
    // The record owns its object and its coordinate system. Both old ones are released before new
    // ones are taken, so pointers into them die with this call.
    if (search->object) {
        ObjFreeData(search->object);
        delete search->object;
        search->object = nullptr;
    }
    delete search->objectCoordSys;
    search->objectCoordSys = nullptr;
    if (!object) return;
    search->object = new MapObject;
    *search->object = *object;
    // The copy above is shallow, so both objects would share the same data. Resetting the caller's
    // object leaves the record as sole owner, and the caller may still free its own without harm.
    InitMapObject(object, kObjNone);
    if (cs) search->objectCoordSys = new CoordSysRec(*cs);
}

// The condition of a table whose geometry sits in a column of the server's
// own type, for a rectangle (and, on Autometric SQS and SQL Server, the
// selection's or variable's object as well, when bound is set); those
// dialects take a parameter only as a bound search object, which a rectangle
// has not.
void DialectCondition(SrvConnection* c, ServerTableLink* link, SrvCatalogEntry* e, const DRect& r,
                      bool parameter, const MapObject* bound, const SrvWindowTexts& w, std::string* display,
                      std::string* server) {
    const SrvTableName* name = link->tableName;
    const char* alias = name ? (name->alias[0] ? name->alias : name->text) : "";
    // Of the kinds handled here only 6 can write a condition for a bare parameter. For the others
    // the server text stays empty, and SrvRewriteSpatialWhere reports that no condition could be
    // made.
    if (parameter) {
        if (e->kind == 6) SrvInsideBoxFilterText(e, alias, c->quote, w, server, kWhereRoom, 1);
        return;
    }
    bool serverTextShown = true;
    switch (e->kind) {
        case 5:
            SqlCondQvInformix(alias, w, server);
            break;
        case 6:
            SrvInsideBoxFilterText(e, alias, c->quote, w, server, kWhereRoom, 0);
            // For this kind the display keeps the rectangle wording prepared by the caller. The
            // other kinds show the server's own text.
            serverTextShown = false;
            break;
        case 7:
            SqlCondSqs(e, alias, c->quote, bound, w, kWhereRoom, server);
            break;
        case 11:
            SrvIusFilterText(e, alias, c->quote, w, server);
            break;
        case 12:
            SrvDb2FilterText(e, alias, c->quote, w, server, &link->searchAreaText);
            break;
        case 13:
            SrvOracleFilterText(e, link->search, alias, r.x2 - r.x1, r.y2 - r.y1, w, c->quote, server,
                                c->version);
            break;
        case 14:
            SqlCondQvSqlServer(c, link, e, alias, bound, w, server);
            // State 2 tells SrvLinkExecutePrepared that the blob must be bound to the statement's
            // parameters. Without it the statement would run with its marks unfilled.
            if (link->searchBlob) link->prepareState = 2;
            break;
        default:
            break;
    }
    if (serverTextShown && !server->empty()) *display = *server;
}

// The server text of one condition; empty when none can be written.
void SrvBuildSpatialCondition(SrvConnection* c, ServerTableLink* link, const char* objectSide,
                              const char* area, int code, std::string* display, std::string* server) {
    // Both texts are emptied first, so each early return below means that no condition could be
    // written.
    server->clear();
    display->clear();
    if (!NamesObject(c, objectSide)) return;
    SrvCatalogEntry* e = link->catalogEntry;
    if (!e || !e->valid) return;
    SrvAreaKind kind = SrvAreaKind::kRectangle;
    DRect r{};
    MapObject searchObject;
    InitMapObject(&searchObject, kObjNone);
    if (!AreaOf(e, link->searchObject, area, &kind, &r, &searchObject)) {
        ObjFreeData(&searchObject);
        return;
    }
    const bool parameter = kind == SrvAreaKind::kParameter;
    const MapObject* bound = nullptr;
    // A borrowed search record is left as it is: neither its object nor its refine flag changes
    // here.
    if (link->search && !link->search->borrowed) {
        // Each condition sets the flag anew, so after several conditions it reflects the last one.
        // SrvRewriteSpatialWhere settles that case at its end.
        link->search->refine = 0;
        if (parameter) SetSearchObject(link->search, nullptr, nullptr);
        // The window's view is kept as its closed outline, so that the link
        // runs again over the same area; the server is asked for its
        // rectangle alone.
        if (kind == SrvAreaKind::kMapWindow && RectToRegionPoints(&searchObject, r, e->coordSys))
            SetSearchObject(link->search, &searchObject, e->coordSys);
    }
    // A map window does not come in here: AreaOf left no object for it, and SetSearchObject
    // emptied the outline when it took it over. This branch is for the selection and the variable.
    if (link->search && !link->search->borrowed && searchObject.kind != kObjNone) {
        // The selection's or the variable's object: fetched objects are tested
        // against it, where the server's condition is its rectangle alone.
        SetSearchObject(link->search, &searchObject, e->coordSys);
        // For these kinds the condition written below covers the object's rectangle alone, so rows
        // in its corners may lie outside the object. They are tested again after the fetch.
        const bool sifted = e->kind == 1 || e->kind == 4 || e->kind == 8 || e->kind == 9 || e->kind == 10;
        link->search->refine = kind == SrvAreaKind::kVariable || sifted ? 1 : 0;
        // Points into the search record, which keeps ownership. It is valid only until the next
        // SetSearchObject.
        bound = link->search->object;
        // More tiles than Oracle's index may be asked for: every row comes,
        // and the object sifts them here.
        if (e->kind == 13 && SrvOracleTooManyTiles(e, r.x2 - r.x1, r.y2 - r.y1)) {
            *server = " 1=1";
            *display = *server;
            link->search->refine = 1;
            return;
        }
        // The extensions' own geometry columns take the object itself, bound
        // when the statement runs.
        if (e->kind == 5 || e->kind == 11 || e->kind == 12 || e->kind == 13) {
            const SrvTableName* name = link->tableName;
            const char* correlation = name ? (name->alias[0] ? name->alias : name->text) : "";
            // The condition holds parameter marks in place of the geometry. An empty result ends
            // the work too, with no fallback to the plain rectangle.
            SrvBoundSearchFilterText(e, correlation, c->quote, code, server, &link->searchAreaText);
            if (!server->empty()) {
                *display = *server;
                link->prepareState = 2;
            }
            return;
        }
    }
    // The object is still held here when the link has no search record or a borrowed one. After
    // SetSearchObject it is empty and there is nothing to free.
    ObjFreeData(&searchObject);
    std::string x1 = parameter ? "" : Fixed(r.x1), y1 = parameter ? "" : Fixed(r.y1),
                x2 = parameter ? "" : Fixed(r.x2), y2 = parameter ? "" : Fixed(r.y2);
    *display = kind == SrvAreaKind::kSelection
                   ? std::string("(OBJECT within SELECTION)")
                   : std::string("(OBJECT within ") + LoadResString(kStrSqlRectangle) + "(" + x1 + "," + y1 +
                         "," + x2 + "," + y2 + "))";
    // Here the alias stays empty when the query gave none, where DialectCondition falls back to
    // the table's own text.
    std::string alias = link->tableName && link->tableName->alias[0] ? link->tableName->alias : "";
    switch (e->kind) {
        case 1:
            TileFilterText(e, alias.c_str(), r, e->coordSys, x1.c_str(), y1.c_str(), x2.c_str(), y2.c_str(),
                           c->quote, server, kWhereRoom, parameter ? 1 : 0);
            break;
        case 4:
        case 9:
        case 10:
            XYFilterText(e, alias.c_str(), x1.c_str(), y1.c_str(), x2.c_str(), y2.c_str(), c->quote, server,
                         kWhereRoom, parameter ? 1 : 0);
            break;
        case 8:
            if (!parameter) {
                SqlCondOracleSdoRect(e, link->search, r, server);
                // With state 0 nothing is bound at execution, and SrvLinkPrepareFromSql takes a
                // statement by number instead of preparing the text.
                link->prepareState = 0;
            }
            break;
        default:
            DialectCondition(c, link, e, r, parameter, bound,
                             SrvWindowTexts{x1.c_str(), y1.c_str(), x2.c_str(), y2.c_str()}, display, server);
            break;
    }
}

}  // namespace

// Columns are counted from 1. A number outside the result counts as NULL, so callers can index the
// column array once this has returned false.
bool SrvColumnIsNull(SrvStatement* st, std::int32_t column) {
    return column < 1 || column > st->columnCount || st->columns[column - 1].length == -1;
}

// There are three outcomes: a value gives true, NULL gives false alone, and an unreadable value
// gives false and sets damaged. The flag is never cleared here, so one flag can serve both
// coordinates of a row.
bool SrvColumnDouble(SrvStatement* st, std::int32_t column, double* x, bool* damaged) {
    if (SrvColumnIsNull(st, column)) return false;
    const SrvBoundColumn& b = st->columns[column - 1];
    if (b.typeCode == kSrvTypeChar || b.typeCode == kSrvTypeChar2) {
        const char* text = static_cast<const char*>(b.buffer);
        char* end = nullptr;
        *x = std::strtod(text, &end);
        while (end && end != text && (*end == ' ' || *end == '\t')) ++end;
        // Blanks and tabs after the number are accepted, so "12.5  " is read as 12.5. An empty
        // text, "12.5x" and a number that is not finite all count as damaged.
        if (end == text || (end && *end) || !std::isfinite(*x)) {
            *damaged = true;
            return false;
        }
        return true;
    }
    // A shorter value would make the copy read past the data. This also catches a negative length.
    if (b.length < static_cast<std::int32_t>(sizeof *x)) {
        *damaged = true;
        return false;
    }
    std::memcpy(x, b.buffer, sizeof *x);
    if (!std::isfinite(*x)) {
        *damaged = true;
        return false;
    }
    return true;
}

// With no search object there is nothing to test against, and every row passes.
Flag16 SrvLinkObjectMatchesSearch(ServerTableLink* link, const MapObject* o) {
    if (!link->search || !link->search->object) return 1;
    return ObjIntersects(link->search->object, o);
}

// The return value says whether the row is kept, not whether it has an object. A NULL coordinate
// gives an empty object and 1, and 0 can come only from the refining test.
Flag16 ServerXYToPoint(ServerTableLink* link, const SrvCatalogEntry* e, const CurrentStylesRec& style,
                       MapObject* o, SrvStatement* st, std::int32_t xColumn, std::int32_t yColumn,
                       int refine) {
    double x = 0, y = 0;
    bool damaged = false;
    bool read = SrvColumnDouble(st, xColumn, &x, &damaged);
    // The call stands before "&& read", so the second column is read even when the first failed.
    // Otherwise damage in y would go unnoticed when x is NULL.
    read = SrvColumnDouble(st, yColumn, &y, &damaged) && read;
    if (damaged) link->objectUnreadable = 1;
    if (!read || !e->coordSys) {
        ObjFreeData(o);
        InitMapObject(o, kObjNone);
        return 1;
    }
    DPoint d{x, y};
    IntPoint p{};
    CSysCoordsToInt(&d, &p, e->coordSys, 1);
    ObjFreeData(o);
    InitMapObject(o, kObjPoint);
    o->u.point.x = p.x;
    o->u.point.y = p.y;
    o->u.point.symbol = style.symbol;
    // A point's bounds are the point itself, with no width or height.
    o->bounds = IntRect{p.x, p.y, p.x, p.y};
    if (refine && link->search && link->search->refine) return SrvLinkObjectMatchesSearch(link, o);
    return 1;
}

namespace {

// A geometry column of Oracle's object type whose record does not say its
// dimensions takes the catalogue's (the last result column, type 90).
void SrvPatchZColumn(const SrvCatalogEntry* e, SrvStatement* st) {
    if (!e || e->kind != 13 || e->dimensions < 2 || !st || st->columnCount < 1) return;
    SrvBoundColumn& b = st->columns[st->columnCount - 1];
    if (b.typeCode != kSrvTypeServerObject || !b.buffer ||
        b.length < static_cast<std::int32_t>(sizeof(std::int32_t)))
        return;
    // The first 32-bit integer of the record holds its dimensions. A positive number is kept even
    // where the catalogue says otherwise, and only 0 or less is replaced.
    std::int32_t dims = 0;
    std::memcpy(&dims, b.buffer, sizeof dims);
    if (dims <= 0) std::memcpy(b.buffer, &e->dimensions, sizeof e->dimensions);
}

// The geometry column of an Oracle row: NULL gives no object; arrays that
// cannot be read mark the row unreadable.
Flag16 OracleRowToObject(ServerTableLink* link, SrvCatalogEntry* e, const CurrentStylesRec& style,
                         MapObject* o, SrvStatement* st, std::int32_t column, int refine) {
    // The object is emptied before any check, so each early return leaves a valid empty object and
    // nothing of the row before.
    ObjFreeData(o);
    InitMapObject(o, kObjNone);
    if (SrvColumnIsNull(st, column) || !e->coordSys) return 1;
    const SrvBoundColumn& b = st->columns[column - 1];
    if (b.typeCode != kSrvTypeServerObject || !b.buffer ||
        b.length < static_cast<std::int32_t>(sizeof(SrvSdoGeometry))) {
        link->objectUnreadable = 1;
        return 1;
    }
    // SrvPatchZColumn changes the last result column, so it applies only when the geometry is that
    // column. It must run before the record is copied below, or the copy would keep the missing
    // dimensions.
    if (column == st->columnCount) SrvPatchZColumn(e, st);
    SrvSdoGeometry g{};
    std::memcpy(&g, b.buffer, sizeof g);
    std::int16_t old = 0;
    if (!OracleOrdinatesToObject(&g, &style, e->coordSys, o, &old)) {
        link->objectUnreadable = 1;
        return 1;
    }
    // The form found while decoding is kept in the catalogue entry, and SrvOracleBindGeometry
    // later passes it on when it writes an object for this table.
    e->oracle815 = old;
    if (refine && link->search && link->search->refine && o->kind != kObjNone)
        return SrvLinkObjectMatchesSearch(link, o);
    return 1;
}

// Opening brackets less closing ones in a token.
int UnmatchedBrackets(const std::string& token) {
    // "(Object" gives 1, "rectangle(1,2,3,4)" gives 0 and "rectangle(1,2,3,4))" gives -1. The sign
    // tells which side has brackets that the token does not match itself.
    int n = 0;
    for (char ch : token) n += ch == '(' ? 1 : ch == ')' ? -1 : 0;
    return n;
}

// The geometry column of the extension's tables, a transfer record: NULL
// gives no object, a value cut short is left for the caller to read again,
// and a record that cannot be read marks the row unreadable.
Flag16 TransferRowToObject(ServerTableLink* link, SrvCatalogEntry* e, const CurrentStylesRec& style,
                           MapObject* o, SrvStatement* st, std::int32_t column, int refine) {
    ObjFreeData(o);
    InitMapObject(o, kObjNone);
    if (SrvColumnIsNull(st, column) || !e->coordSys) return 1;
    const SrvBoundColumn& b = st->columns[column - 1];
    // A length of -2 marks a value cut short. It is flagged on the statement and not as
    // unreadable, since a larger buffer can still bring it whole.
    if (b.length == -2) {
        st->truncated = 1;
        return 1;
    }
    // The length is checked against the buffer before decoding, so the decoder is never told of
    // more bytes than the buffer holds.
    if (b.typeCode != kSrvTypeBinary || !b.buffer || b.length < 1 || b.length > b.bufferSize) {
        link->objectUnreadable = 1;
        return 1;
    }
    if (!ServerGeometryToObject(static_cast<const unsigned char*>(b.buffer), b.length, &style, e->coordSys, o,
                                1)) {
        // A failed decode may have built part of the object, which is thrown away so that the
        // caller sees none.
        ObjFreeData(o);
        InitMapObject(o, kObjNone);
        link->objectUnreadable = 1;
        return 1;
    }
    if (refine && link->search && link->search->refine && o->kind != kObjNone)
        return SrvLinkObjectMatchesSearch(link, o);
    return 1;
}

// The geometry column of SQL Server's extension, its own blob, read only on
// such a server: NULL gives no object, a value cut short is left for the
// caller to read again, a blob that cannot be read marks the row; the
// object is tested against the search when the statement went through the
// query procedure (which searched by the box alone).
Flag16 QvBlobRowToObject(SrvConnection* c, ServerTableLink* link, SrvCatalogEntry* e,
                         const CurrentStylesRec& style, MapObject* o, SrvStatement* st, std::int32_t column,
                         int refine) {
    ObjFreeData(o);
    InitMapObject(o, kObjNone);
    if (!SrvKindIs(c, "SQL Server QV") || SrvColumnIsNull(st, column) || !e->coordSys) return 1;
    const SrvBoundColumn& b = st->columns[column - 1];
    if (b.length == -2) {
        st->truncated = 1;
        return 1;
    }
    // The decoder stands last in the chain, and it runs only once the type, the buffer and the
    // length have been accepted.
    if (b.typeCode != kSrvTypeBinary || !b.buffer || b.length < 1 || b.length > b.bufferSize ||
        !ServerBlobToObject(b.buffer, static_cast<std::uint32_t>(b.length), e->coordSys, o, &style)) {
        link->objectUnreadable = 1;
        return 1;
    }
    if (refine && link->viaSpatialQuery && link->search && link->search->refine && o->kind != kObjNone)
        return SrvLinkObjectMatchesSearch(link, o);
    return 1;
}

}  // namespace

// The clause is cut into tokens, and each run of three whose middle one is a spatial operator is
// replaced by the server's condition. Other tokens are copied with one blank before each. The
// results go to where and display only if a condition was written, and 0 means one was found that
// could not be.
Flag16 SrvRewriteSpatialWhere(std::string* display, SrvConnection* c, ServerTableLink* link,
                              std::string* where, const char* /*firstReference*/) {
    *display = *where;
    if (!SqlNamesObjectColumn(where->c_str())) return 1;
    const char* tableText = link->tableName ? link->tableName->text : "";
    // Without a catalogue entry the clause is left as the user wrote it, and the result is still a
    // success.
    if (!SrvLoadCatalogEntry(c, link, tableText)) return 1;
    std::vector<std::string> tokens;
    {
        // The tokenizer works through a writable cursor, so it is given a copy and the clause
        // itself stays whole.
        std::string copy = *where;
        char* cursor = copy.data();
        while (char* t = SqlNextToken(&cursor, cursor, " \t\n\r", 0)) tokens.push_back(t);
    }
    std::string newWhere, newDisplay;
    int conditions = 0;
    int code = 0;
    for (std::size_t i = 0; i < tokens.size();) {
        bool condition = false;
        if (i + 2 < tokens.size() && SqlIsObjectOperator(tokens[i + 1].c_str())) {
            // One bracket is taken off each side for this test alone, so that "(Object" is still
            // recognised. Which brackets really belong outside is decided further down.
            std::string t1 = tokens[i];
            if (!t1.empty() && t1[0] == '(') t1.erase(0, 1);
            std::string t3 = tokens[i + 2];
            if (!t3.empty() && t3.back() == ')') t3.pop_back();
            condition = SqlNamesObjectColumn(t1.c_str()) || SqlNamesObjectColumn(t3.c_str());
        }
        if (!condition) {
            newWhere += " " + tokens[i];
            newDisplay += " " + tokens[i];
            ++i;
            continue;
        }
        std::string t1 = tokens[i], t2 = tokens[i + 1], t3 = tokens[i + 2];
        // A bracket belongs outside the condition only when the token does
        // not close it itself, as the area's own "rectangle(...)" does.
        std::string open = "(", close = ")";
        // In "(Object within rectangle(1,2,3,4))" the first token has one bracket too many and the
        // third one too few. Each gives up a bracket, and the condition is put in "((" and "))".
        // Without the outer pair the third token counts 0 and keeps its own closing bracket.
        if (!t1.empty() && t1[0] == '(' && UnmatchedBrackets(t1) > 0) {
            t1.erase(0, 1);
            open = "((";
        }
        if (!t3.empty() && t3.back() == ')' && UnmatchedBrackets(t3) < 0) {
            t3.pop_back();
            close = "))";
        }
        code = OperatorCode(t2.c_str(), code);
        // Code 4 has the area on the left and the object column on the right, so the two sides
        // trade places. The condition builder always gets the column first.
        const std::string& objectSide = code == 4 ? t3 : t1;
        const std::string& area = code == 4 ? t1 : t3;
        std::string displayCondition, server;
        SrvBuildSpatialCondition(c, link, objectSide.c_str(), area.c_str(), code, &displayCondition, &server);
        if (server.empty()) {
            ReportError(kSevError, kMsgSrvNoSpatialSql);
            return 0;
        }
        if (newWhere.size() + server.size() + 4 < kWhereRoom) {
            newWhere += open + server + close;
            newDisplay += " " + displayCondition;
            ++conditions;
        }
        i += 3;
    }
    // One search object cannot stand for several conditions. With two joined by OR, a row that
    // meets only the first would be thrown out by the object of the second, so refining is
    // switched off and the object released.
    if (conditions >= 2 && link->search && link->search->refine) {
        link->search->refine = 0;
        if (link->search->object) {
            ObjFreeData(link->search->object);
            delete link->search->object;
            link->search->object = nullptr;
        }
        delete link->search->objectCoordSys;
        link->search->objectCoordSys = nullptr;
    }
    if (conditions > 0) {
        if (link->search) link->search->rewritten = 1;
        *where = newWhere;
        *display = newDisplay;
    }
    return 1;
}

// The state is reset before the parse, because writing the conditions may raise it. A statement
// that gives no result columns is closed and answered with null, since no rows could be read from
// it.
SrvStatement* SrvLinkOpenFromSql(SrvConnection* c, ServerTableLink* link, const char* query,
                                 std::string* display, int beginTransaction) {
    link->prepareState = 0;
    if (!SrvParseLinkSql(query, c, link, 0, display, nullptr, 0)) return nullptr;
    SrvStatement* st = SrvLinkOpenCursor(c, link, beginTransaction);
    if (st && SrvCallNumColumns(c, st) == 0) {
        SrvCloseStatement(c, st);
        return nullptr;
    }
    return st;
}

// State 1 asks for a prepared statement. The parse may turn it to 2, when a geometry must be
// bound, or to 0, when the text is not to be prepared at all.
SrvStatement* SrvLinkPrepareFromSql(SrvConnection* c, ServerTableLink* link, const char* query,
                                    std::string* display) {
    link->prepareState = 1;
    if (!SrvParseLinkSql(query, c, link, 0, display, nullptr, 0)) return nullptr;
    SrvStatement* st = nullptr;
    if (link->prepareState == 1 || link->prepareState == 2)
        st = SrvPrepareSql(c, link->sqlText.c_str());
    else
        st = SrvStatementByNumber(GetServerSession(), c, -1);
    // Set only after the prepare above, whose choice depends on the old value. State 3 makes
    // SrvLinkExecutePrepared put the search object into the text before it runs.
    if (SrvKindIs(c, "SQL Server QV") && link->viaSpatialQuery) link->prepareState = 3;
    return st;
}

Flag16 SrvLinkParseSqlOnly(SrvConnection* c, ServerTableLink* link, const char* query, int expectedEdit) {
    return SrvParseLinkSql(query, c, link, 1, nullptr, nullptr, expectedEdit);
}

SrvStatement* SrvLinkOpenCursor(SrvConnection* c, ServerTableLink* link, int beginTransaction) {
    SrvCatalogEntry* e = link->catalogEntry;
    // The server is told the table's coordinate system before the query runs. A failure does not
    // stop the query.
    if (e && e->valid && e->coordSys) SrvLinkSetServerProjection(c, link, e->coordSys);
    if (beginTransaction && SrvKindIs(c, "SQL Server QV") && link->searchBlob) SrvCallBeginTransaction(c);
    SrvStatement* st = nullptr;
    // A text with a parameter mark has to be prepared and given its geometry. One without runs
    // directly.
    if (link->sqlText.find('?') != std::string::npos)
        st = SrvLinkPrepareAndRun(c, link, link->sqlText.c_str());
    else
        st = SrvRunSql(c, link->sqlText.c_str());
    return st;
}

Flag16 SrvLinkPrepareSpatial(SrvConnection* c, ServerTableLink* link) {
    SrvCatalogEntry* e = link->catalogEntry;
    if (e && e->valid && e->coordSys) return SrvLinkSetServerProjection(c, link, e->coordSys);
    return 1;
}

// The connection remembers the last system it was told, and an identical one is not sent again,
// except for kind 12. Kinds 1 and 4 need no statement and succeed at once.
Flag16 SrvLinkSetServerProjection(SrvConnection* c, ServerTableLink* link, const CoordSysRec* cs) {
    SrvCatalogEntry* e = link->catalogEntry;
    if (!e) return 0;
    if (c->coordSys && e->kind != 12 && CSysIsIdentical(static_cast<const CoordSysRec*>(c->coordSys), cs))
        return 1;
    std::string format;
    switch (e->kind) {
        case 1:
        case 4:
            return 1;
        case 14:
            format = "exec sp_spatial_query 'Select JQ_SetProjection(''%s'') from orvane.orvane_mapcatalog'";
            break;
        default:
            // The projection statements of the other extensions are not written here.
            return 0;
    }
    char clause[256];
    if (!CoordSysToClause(cs, clause, sizeof clause, 1)) return 0;
    const char* text = clause;
    if (StrEqualNoCaseN(text, "CoordSys ", 9)) text += 9;
    // The clause is a literal inside a literal: its apostrophes are doubled twice.
    std::string inner;
    for (const char* p = text; *p; ++p) {
        // Three are added before the one copied below, which makes four. The outer literal reduces
        // four to two and the inner one reduces two to one, so the server sees the single
        // apostrophe of the clause.
        if (*p == '\'') inner += "'''";
        inner.push_back(*p);
    }
    std::size_t at = format.find("%s");
    std::string sql = format.substr(0, at) + inner + format.substr(at + 2);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) {
        ErrClear();
        return 0;
    }
    Flag16 fetched = SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag;
    SrvCloseStatement(c, st);
    // The connection frees the record as a handle.
    if (!c->coordSys) {
        MemHandle h = nullptr;
        void* p = nullptr;
        if (!AllocHandle(static_cast<std::uint32_t>(sizeof(CoordSysRec)), &h, &p)) return 0;
        c->coordSys = static_cast<CoordSysRec*>(p);
    }
    *static_cast<CoordSysRec*>(c->coordSys) = *cs;
    return fetched;
}

namespace {

// Binds the same buffer to parameters 1 to count and stops at the first refusal. The buffer must
// stay alive and in place until the statement has run. With a count of 0 nothing is bound and the
// result is 1.
Flag16 BindToEvery(SrvConnection* c, SrvStatement* st, SrvBoundColumn* b, int count) {
    b->length = b->bufferSize;
    for (int i = 1; i <= count; ++i)
        if (!SrvCallBindParm(c, st, b, static_cast<std::int16_t>(i))) return 0;
    return 1;
}

// Returns 0 in every case, so that a caller can report and fail in one statement.
Flag16 ReportKindRefusedOf(const MapObject* o) {
    char name[64];
    ObjectKindText(o, name, sizeof name);
    ReportError(kSevError, kMsgSrvKindRefused, name);
    return 0;
}

}  // namespace

// The arrays are built inside param, and the bound column points into it. The caller keeps param
// until the statement has run and then frees it, as SrvLinkExecutePrepared does. A missing object
// gives 0 without a report, while a kind that Oracle's form cannot hold is reported.
Flag16 SrvOracleBindGeometry(SrvConnection* c, const SrvCatalogEntry* e, SrvStatement* st, const MapObject* o,
                             SrvGeometryParam* param, int count) {
    if (!o || o->kind == kObjNone || !e->coordSys) return 0;
    if (!ObjectToOracleOrdinates(o, e->coordSys, &param->oracle, e->oracle815, e->sridNull, e->srid))
        return ReportKindRefusedOf(o);
    SrvBoundColumn& b = param->parameter;
    b.typeCode = kSrvTypeServerObject;
    b.bufferSize = static_cast<std::int32_t>(sizeof param->oracle.geometry);
    b.buffer = &param->oracle.geometry;
    return BindToEvery(c, st, &b, count);
}

Flag16 SrvBindGeometryBlob(SrvConnection* c, ServerTableLink* link, SrvStatement* st, const MapObject* o,
                           SrvGeometryParam* param, int count) {
    const SrvCatalogEntry* e = link->catalogEntry;
    SrvBoundColumn& b = param->parameter;
    b.typeCode = kSrvTypeBinary;
    // For this kind the object passed in is not used: the blob stored on the link is bound, and
    // without one nothing can run.
    if (e->kind == 14) {
        // SQL Server's search function takes the blob the condition made.
        if (!link->searchBlob) return 0;
        b.bufferSize = static_cast<std::int32_t>(link->searchBlobLength);
        b.buffer = link->searchBlob;
        return BindToEvery(c, st, &b, count);
    }
    std::int32_t room = 0, length = 0;
    if (!o || o->kind == kObjNone || !e->coordSys || !ObjServerBlobSize(o, &room) || room < 1) return 0;
    // One byte more than the room reported to the writer, filled with zeros.
    param->record.assign(static_cast<std::size_t>(room) + 1, 0);
    if (!ObjectToServerGeometry(o, e->coordSys, param->record.data(), room, &length))
        return ReportKindRefusedOf(o);
    // The reported length counts the zero after the record.
    b.bufferSize = length > 1 ? length - 1 : length;
    b.buffer = param->record.data();
    return BindToEvery(c, st, &b, count);
}

Flag16 SrvBindGeometryParam(SrvConnection* c, ServerTableLink* link, SrvStatement* st, const MapObject* o,
                            SrvGeometryParam* param, int count) {
    const SrvCatalogEntry* e = link->catalogEntry;
    if (!e) return 1;
    // The search geometry the link keeps goes as it was read from its text.
    const bool kept = o && link->searchObject && link->search && o == link->search->object;
    if (kept && e->kind == 13 && link->oracleSearch) {
        SrvBoundColumn& b = param->parameter;
        b.typeCode = kSrvTypeServerObject;
        b.bufferSize = static_cast<std::int32_t>(sizeof link->oracleSearch->geometry);
        b.buffer = &link->oracleSearch->geometry;
        return BindToEvery(c, st, &b, count);
    }
    // Kind 13 is left out because its form is arrays and not a blob. Kind 14 binds the same blob
    // through SrvBindGeometryBlob below.
    if (kept && e->kind != 14 && e->kind != 13 && link->searchBlob) {
        SrvBoundColumn& b = param->parameter;
        b.typeCode = kSrvTypeBinary;
        b.bufferSize = static_cast<std::int32_t>(link->searchBlobLength);
        b.buffer = link->searchBlob;
        return BindToEvery(c, st, &b, count);
    }
    switch (e->kind) {
        case 13:
            return SrvOracleBindGeometry(c, e, st, o, param, count);
        case 5:
        case 7:
        case 11:
        case 12:
        case 14:
            return SrvBindGeometryBlob(c, link, st, o, param, count);
        // The remaining kinds bind no geometry, which counts as success.
        default:
            return 1;
    }
}

// The bound column is reset with the data it points to, so no pointer to released memory stays
// behind.
void SrvFreeGeometryParam(SrvGeometryParam* param) {
    param->oracle = SdoBuffers{};
    param->record.clear();
    param->parameter = SrvBoundColumn{};
}

// Three ways lead to the run: in state 3 the object is first written into the text, in state 2 the
// geometry is bound for the kinds that take one, and otherwise the statement runs as it was
// prepared. A searchBlob is enough to enter the block without an object.
Flag16 SrvLinkExecutePrepared(SrvConnection* c, ServerTableLink* link, SrvStatement* st,
                              MapObject* searchObject) {
    bool marks = link->sqlText.find('?') != std::string::npos;
    if (marks && (searchObject || link->searchBlob) && link->prepareState > 0) {
        if (link->prepareState == 3) {
            int r = SrvLinkSubstituteSearchObject(link, c, st, searchObject);
            // Only 0, a failed prepare, stops here. With -1 nothing was put into the text, and the
            // statement runs as it stands.
            if (r == 0) return 0;
        }
        SrvCatalogEntry* e = link->catalogEntry;
        // One geometry, bound to every parameter of the statement.
        SrvGeometryParam param;
        const std::int16_t count = CountChar(link->sqlText.c_str(), '?');
        const bool bind =
            link->prepareState == 2 && e &&
            ((e->kind == 14 && link->searchBlob) ||
             (searchObject && (e->kind == 5 || e->kind == 11 || e->kind == 12 || e->kind == 13)));
        if (bind) {
            const Flag16 bound = SrvBindGeometryParam(c, link, st, searchObject, &param, count);
            // The statement does not run when binding failed. Its result is taken before param is
            // freed, because the driver reads the bound buffers during the run.
            const Flag16 ran = bound && SrvCallExecutePrep(c, st);
            SrvFreeGeometryParam(&param);
            return ran;
        }
    }
    return SrvCallExecutePrep(c, st);
}

SrvStatement* SrvLinkPrepareAndRun(SrvConnection* c, ServerTableLink* link, const char* text) {
    SrvStatement* st = SrvPrepareSql(c, text);
    if (!st) return nullptr;
    // State 2 is set for this one run, so that the geometry is bound whatever the link's own state
    // is. The old value is put back on success and on failure alike.
    std::int16_t kept = link->prepareState;
    link->prepareState = 2;
    Flag16 ok = SrvLinkExecutePrepared(c, link, st, link->search ? link->search->object : nullptr);
    link->prepareState = kept;
    if (!ok) {
        SrvCloseStatement(c, st);
        return nullptr;
    }
    return st;
}

// Returns 1 when the statement was prepared again or has no mark, 0 when the server refused the
// new text, and -1 when the object or the kind does not allow it. The work is done on a copy, so
// the link's text keeps its marks for the next object.
int SrvLinkSubstituteSearchObject(ServerTableLink* link, SrvConnection* c, SrvStatement* st, MapObject* o) {
    std::string text = link->sqlText;
    std::size_t at = text.find('?');
    if (at == std::string::npos) return 1;
    SrvCatalogEntry* e = link->catalogEntry;
    if (!e || !o) return -1;
    std::string kept = text.substr(at + 1);
    switch (e->kind) {
        case 1: {
            std::string ranges;
            text.erase(at);
            if (!TileRangesForObject(e, o, &ranges, kWhereRoom, c->quote)) return -1;
            // With no ranges, the character before the mark and the text up to the next bracket
            // are blanked. "a and (" followed by " and (x > ?" becomes "a and " and "(x > ?" with
            // blanks between, so no empty list stays in the statement.
            if (ranges.empty()) {
                if (!text.empty()) text.back() = ' ';
                std::size_t open = kept.find('(');
                for (std::size_t i = 0; i < open && i < kept.size(); ++i) kept[i] = ' ';
            }
            text += ranges + kept;
            // Marks left after the first one stand for the object's rectangle and are filled from
            // it.
            if (text.find('?') != std::string::npos && !SubstituteRectXXYY(o, &text, e->coordSys)) return -1;
            break;
        }
        case 4:
        case 9:
        case 10:
            if (!SubstituteRectXXYY(o, &text, e->coordSys)) return -1;
            break;
        case 6:
            if (!SubstituteRectXYXY(o, &text, e->coordSys)) return -1;
            break;
        case 7:
            text.erase(at);
            if (!e->coordSys) return -1;
            SqsSearchObjectText(o, &text, kWhereRoom, e->coordSys);
            text += kept;
            break;
        default:
            return -1;
    }
    // The same statement is prepared again, so marks of its last run must go. A leftover endFlag
    // would make the first fetch look like the end of the rows.
    st->endFlag = 0;
    c->errorCode = 0;
    Flag16 r = c->entries->prepare(c, st, SrvTextToServer(c, text.c_str()).c_str());
    if (!r) SrvReportConnError(c);
    return r ? 1 : 0;
}

// Each kind finds its geometry by counting back from the last result column, because the parsed
// query puts the geometry items at the end. Changing the order of the select list breaks this.
// Unreadable data is told through objectUnreadable and not through the result.
Flag16 ServerRowToObject(SrvConnection* c, ServerTableLink* link, SrvStatement* st, MapObject* o, int refine,
                         int /*convert*/) {
    link->objectUnreadable = 0;
    if (!o) return 1;
    SrvCatalogEntry* e = link->catalogEntry;
    if (!e || !e->valid) return 1;
    CurrentStylesRec style = e->style;
    // styleColumn counts from 0 and SrvColumnIsNull from 1, hence the added one. A negative
    // styleColumn means that the row brings no style.
    if (e->renditionType == 1 && link->styleColumn >= 0 && link->styleColumn < st->columnCount &&
        !SrvColumnIsNull(st, link->styleColumn + 1)) {
        const SrvBoundColumn& b = st->columns[link->styleColumn];
        if (b.typeCode == kSrvTypeChar || b.typeCode == kSrvTypeChar2) {
            CurrentStylesRec row{};
            // The text is parsed into a record of its own, so a style that cannot be read leaves
            // the table's style in force.
            if (SrvParseStyleText(&row, static_cast<const char*>(b.buffer))) style = row;
        }
    }
    std::int32_t n = st->columnCount;
    switch (e->kind) {
        case 1:
            // Kind 1 has one more column after its coordinates. With five columns x is the third
            // and y the fourth, where the next group takes the fourth and the fifth.
            return ServerXYToPoint(link, e, style, o, st, n - 2, n - 1, refine);
        case 4:
        case 6:
        case 9:
        case 10:
            return ServerXYToPoint(link, e, style, o, st, n - 1, n, refine);
        case 5:
        case 7:
        case 11:
        case 12:
            return TransferRowToObject(link, e, style, o, st, n, refine);
        case 8:
            return SdoRowsToObject(c, link, st, o, style, refine);
        case 13:
            return OracleRowToObject(link, e, style, o, st, n, refine);
        case 14:
            return QvBlobRowToObject(c, link, e, style, o, st, n, refine);
        default:
            return 1;
    }
}

// The object is allocated with new and belongs to the caller.
MapObject* ServerDefaultObject(const IntRect& r) {
    auto* o = new MapObject;
    InitMapObject(o, kObjRect);
    o->bounds = r;
    return o;
}

Flag16 RectToRegionPoints(MapObject* o, const DRect& r, const CoordSysRec* cs) {
    ObjFreeData(o);
    InitMapObject(o, kObjNone);
    if (!cs) return 0;
    // The corners go round the rectangle: for x from 0 to 2 and y from 0 to 1 they are (0,0),
    // (2,0), (2,1), (0,1). In another order the sides would cross.
    const std::vector<DPoint> corners = {{r.x1, r.y1}, {r.x2, r.y1}, {r.x2, r.y2}, {r.x1, r.y2}};
    if (!ObjSetKind(o, kObjRegion, 0) || !SdoAddSectionPoints(o, corners, cs)) {
        ObjFreeData(o);
        InitMapObject(o, kObjNone);
        return 0;
    }
    ObjRecalc(o, 1);
    return 1;
}

Flag16 SrvLinkSetSearchGeometry(SrvConnection* c, const char* text, ServerTableLink* link) {
    // Made again at every parse, from the text alone.
    if (link->searchObject) {
        // Every form of the old geometry goes first: the object, the blob and Oracle's arrays. A
        // failed or empty text then cannot leave the last search in place.
        ObjFreeData(link->searchObject);
        delete link->searchObject;
        link->searchObject = nullptr;
    }
    std::free(link->searchBlob);
    link->searchBlob = nullptr;
    link->searchBlobLength = 0;
    SdoBuffersFree(&link->oracleSearch);
    SrvCatalogEntry* e = link->catalogEntry;
    // The catalogue entry is needed even when the text is empty, so this check stands before the
    // one for an empty text.
    if (!e || !e->valid || !e->coordSys) {
        ReportError(kSevError, kMsgSrvSearchTextBad);
        return 0;
    }
    if (!text || !*text) return 1;
    // The servers that are told the table's coordinate system are told it
    // before its geometry. The geometry is in the table's coordinates all the
    // same: one that cannot be told is said so, and the search goes on.
    if ((e->kind == 1 || e->kind == 4 || e->kind == 14) &&
        !SrvLinkSetServerProjection(c, link, e->coordSys)) {
        ReportError(kSevNotice, kMsgSrvSearchProjection);
        ErrFlush(1);
    }
    MapObject made;
    InitMapObject(&made, kObjNone);
    bool ok = false;
    if (e->kind == 13) {
        std::int16_t old = 0;
        // The text is first turned into the server's form, and the object is then read back from
        // that form. What refines the rows here is thus the same geometry the server searches
        // with.
        ok = GeomTextToSdo(text, link, e->oracle815) &&
             OracleOrdinatesToObject(&link->oracleSearch->geometry, &e->style, e->coordSys, &made, &old);
    } else if (e->kind == 14) {
        // SQL Server's extension is handed its own blob.
        ok = GeomTextToBlob(text, &link->searchBlob, &link->searchBlobLength) &&
             ServerBlobToObject(link->searchBlob, link->searchBlobLength, e->coordSys, &made, &e->style);
    } else {
        std::vector<unsigned char> record;
        std::int32_t length = 0;
        ok = GeomTextToTransfer(text, e->coordSys, &record, &length) && length > 1 &&
             ServerGeometryToObject(record.data(), length, &e->style, e->coordSys, &made, 1);
        // The record as the extensions' tables bind it, without the zero after it.
        if (ok && (link->searchBlob = std::malloc(static_cast<std::size_t>(length - 1))) != nullptr) {
            // The stored length leaves out the closing zero. If the allocation failed, searchBlob
            // stays null and SrvBindGeometryParam converts the object when it binds.
            std::memcpy(link->searchBlob, record.data(), static_cast<std::size_t>(length - 1));
            link->searchBlobLength = static_cast<std::uint32_t>(length - 1);
        }
    }
    // A form may have been stored before a later step failed, so all are released together. A text
    // that gives an empty object is refused in the same way.
    if (!ok || made.kind == kObjNone) {
        ObjFreeData(&made);
        std::free(link->searchBlob);
        link->searchBlob = nullptr;
        link->searchBlobLength = 0;
        SdoBuffersFree(&link->oracleSearch);
        ReportError(kSevError, kMsgSrvSearchTextBad);
        return 0;
    }
    // Two objects are needed: this copy stays on the link, where AreaOf finds it as the kept
    // geometry, while the search record takes over the first and may replace it with each
    // condition.
    link->searchObject = new MapObject;
    InitMapObject(link->searchObject, kObjNone);
    if (!ObjCopy(&made, link->searchObject)) {
        ObjFreeData(&made);
        return 0;
    }
    // Rows are refined by it even where no condition names its area.
    if (link->search && !link->search->borrowed) {
        SetSearchObject(link->search, &made, e->coordSys);
        link->search->refine = 1;
    }
    // Empty by now if the search record took the object over. Otherwise this releases it.
    ObjFreeData(&made);
    return 1;
}

// The text is left empty, with success, when there is no search object to write. For kinds 9 and
// 10 the marks in the link's own sqlText are replaced by the object's rectangle, so after this
// call they are gone from it.
Flag16 SrvBindSpatialParams(ServerTableLink* link, std::string* text) {
    text->clear();
    const SrvCatalogEntry* e = link->catalogEntry;
    const MapObject* o = link->search ? link->search->object : nullptr;
    if (!e || !e->coordSys || !o || o->kind == kObjNone) return 1;
    if ((e->kind == 9 || e->kind == 10) && link->sqlText.find('?') != std::string::npos &&
        !SubstituteRectXXYY(o, &link->sqlText, e->coordSys))
        return 0;
    return SrvSearchObjectText(o, text, e->coordSys, 0);
}
