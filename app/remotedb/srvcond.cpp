// Window conditions by dialect.
#include "remotedb/srvcond.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "remotedb/servergeom.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"

namespace {

// The table's column after its correlation name, written plain as the
// dialects have it (a name from the catalogue that is no plain identifier
// is quoted).
std::string ColumnAfter(const char* alias, const char* quote, const char* column) {
    // A null alias still leaves the dot, so the text becomes ".column".
    return std::string(alias ? alias : "") + "." + SqlIdentifierPlain(quote, column);
}

// The box is given by two opposite corners, minimum first. The result is a bare call with no
// comparison after it, which SrvIusFilterText uses as a whole condition.
std::string OverlapsBox(const std::string& column, const SrvWindowTexts& w) {
    return "ST_OVERLAPS(" + column + ", JQ_BOX(ST_POINT(" + w.xMin + "," + w.yMin + "),ST_POINT(" + w.xMax +
           "," + w.yMax + ")))";
}

// Past this many points a search polygon goes as its rectangle.
constexpr std::int32_t kSqsPolygonMostPoints = 650;

// Tiles of one size across a length; none when the tiles have no size.
double TilesAcross(double length, double tile) {
    // A part tile counts as a whole one: a length of 10.5 over tiles of 4 gives 3. A tile size of
    // zero or less gives 0, which also guards the division.
    return tile > 0 ? std::ceil(length / tile) : 0;
}

}  // namespace

// Appends to the text. The window goes as a ring of five points: lower left, lower right, upper
// right, upper left, and the lower left again to close it.
void SqlCondQvInformix(const char* alias, const SrvWindowTexts& w, std::string* out) {
    auto point = [](const char* x, const char* y) { return std::string("ST_POINT(") + x + "," + y + ")"; };
    *out += std::string(alias ? alias : "") +
            ".QV_GEOMETRY overlaps MER(ST_SpatialObject(ST_POLYGON(ST_POLYLINE(LIST{" +
            point(w.xMin, w.yMin) + "," + point(w.xMax, w.yMin) + "," + point(w.xMax, w.yMax) + "," +
            point(w.xMin, w.yMax) + "," + point(w.xMin, w.yMin) + "} ))))";
}

void SrvInsideBoxFilterText(const SrvCatalogEntry* e, const char* alias, const char* quote,
                            const SrvWindowTexts& w, std::string* out, std::size_t room, int parameters) {
    // An upper estimate made before anything is built: the lengths of the parts that vary plus 50
    // for the fixed words. The corner texts count even when markers take their place.
    std::size_t need = std::strlen(alias ? alias : "") + std::strlen(w.xMin) + std::strlen(w.yMin) +
                       std::strlen(w.xMax) + std::strlen(w.yMax) + std::strlen(e->spatialColumn) + 50;
    // Too little room writes nothing at all, so the caller sees an unchanged text rather than a
    // cut condition.
    if (need >= room) return;
    const std::string column = ColumnAfter(alias, quote, e->spatialColumn);
    if (parameters)
        *out += "INSIDE(" + column + ", BOX('((?,?),(?,?))'))=1";
    else
        *out += "INSIDE(" + column + ", BOX('((" + w.xMin + "," + w.yMin + "),(" + w.xMax + "," + w.yMax +
                "))'))=1";
}

// Appends either a whole polygon or a rectangle, never part of a polygon. Only a poly object with
// its data present and exactly one section is tried as a polygon; each case that fails falls
// through to the bounds at the end.
void SqsSearchObjectText(const MapObject* o, std::string* text, std::size_t room, const CoordSysRec* cs) {
    // The server reads its points, like its rectangles, with the Y value first.
    if (o && ObjIsPolyKind(o) && o->data && o->u.poly.sectionCount == 1) {
        const std::int32_t nodes = ObjSections(o)[0].nodeCount;
        // What is already in the text counts against the room. The sum is signed so that a text
        // longer than the room gives a negative number, not a huge one.
        long left = static_cast<long>(room) - static_cast<long>(text->size());
        if (nodes >= 2 && nodes <= kSqsPolygonMostPoints) {
            std::vector<DPoint> at(static_cast<std::size_t>(nodes));
            // The nodes are stored as integers and must be turned into the table's coordinates
            // before they are written.
            CSysIntToCoords(ObjSectionNodes(o, 0), at.data(), cs, static_cast<std::uint32_t>(nodes));
            std::string polygon = "polygon(";
            bool fits = true;
            // The ring's closing point is left out.
            for (std::int32_t i = 0; i + 1 < nodes; ++i) {
                // Each point is charged a flat 25 characters, and more than 26 must remain
                // afterwards. With 100 left, two points pass (75, then 50) and a third stops the
                // loop at 25.
                left -= 25;
                if (left <= 26) {
                    fits = false;
                    break;
                }
                char point[720];  // room for two doubles of any size
                std::snprintf(point, sizeof point, "%s(%.6f, %.6f)", i ? "," : "", at[i].y, at[i].x);
                polygon += point;
            }
            // The polygon was built in a string of its own, so giving up half way leaves the
            // caller's text untouched for the rectangle.
            if (fits) {
                *text += polygon + ")";
                return;
            }
        }
    }
    // A rectangle, and whatever the server could not read as one polygon
    // (several sections, too many points for the room), goes as its bounds.
    DRect r{};
    // Without an object the rectangle stays all zeros; SqlCondSqs avoids that by using the
    // window's texts when it has no search object.
    if (o) CSysIntRectToCoords(&o->bounds, &r, cs);
    DRectNormalize(&r);
    char box[720];
    // The Y values come first in both corners, as in the polygon form.
    std::snprintf(box, sizeof box, "rectangle(%.8f,%.8f,%.8f,%.8f)", r.y1, r.x1, r.y2, r.x2);
    *text += box;
}

// The column and operator are put in the local text first, so SqsSearchObjectText counts them
// against the room. Converting an object needs the entry's coordinate system; without one the
// window's texts are used, also Y first.
void SqlCondSqs(const SrvCatalogEntry* e, const char* alias, const char* quote, const MapObject* search,
                const SrvWindowTexts& w, std::size_t room, std::string* out) {
    std::string text = ColumnAfter(alias, quote, e->spatialColumn) + " intersect ";
    if (search && e->coordSys)
        SqsSearchObjectText(search, &text, room, e->coordSys);
    else
        text += std::string("rectangle(") + w.yMin + "," + w.xMin + "," + w.yMax + "," + w.xMax + ")";
    *out += text;
}

void SrvIusFilterText(const SrvCatalogEntry* e, const char* alias, const char* quote, const SrvWindowTexts& w,
                      std::string* out) {
    *out += OverlapsBox(ColumnAfter(alias, quote, e->spatialColumn), w);
}

// Unlike the conditions that append, this replaces the whole output. The box is also handed back
// as the area text, which SrvDb2AddRtreeTable later needs as the argument of the r-tree function.
void SrvDb2FilterText(const SrvCatalogEntry* e, const char* alias, const char* quote, const SrvWindowTexts& w,
                      std::string* out, std::string* areaText) {
    *areaText = std::string("JQ_BOX(ST_POINT(") + w.xMin + "," + w.yMin + "),ST_POINT(" + w.xMax + "," +
                w.yMax + "))";
    *out = "ST_OVERLAPS(" + ColumnAfter(alias, quote, e->spatialColumn) + ", " + *areaText + ") = QV2_TRUE()";
}

// The storage kind picks the dialect and the code picks the operator; a kind not listed leaves the
// output empty. The alias must not be null for kind 13, or for kind 5 with code 1, because those
// build a string straight from it.
void SrvBoundSearchFilterText(const SrvCatalogEntry* e, const char* alias, const char* quote, int code,
                              std::string* out, std::string* areaText) {
    out->clear();
    if (code < 1 || code > 3) return;
    const std::string column = ColumnAfter(alias, quote, e->spatialColumn);
    const int at = code - 1;  // intersects, within, outside
    switch (e->kind) {
        case 5: {
            // The first form is empty because code 1 does not use it: intersection goes through
            // the OVERLAPS operator on QV_GEOMETRY instead of a function on the spatial column.
            const char* const forms[] = {"", "ST_CONTAINED_BY(", "ST_OUTSIDE("};
            *out = code == 1 ? std::string(alias) + ".QV_GEOMETRY OVERLAPS ?" : forms[at] + column + ", ?)";
            break;
        }
        case 11: {
            const char* const forms[] = {"ST_OVERLAPS(", "ST_CONTAINED_BY(", "ST_OUTSIDE("};
            *out = forms[at] + column + ", ?::ST_SPATIAL)";
            break;
        }
        case 12: {
            const char* const forms[] = {"ST_OVERLAPS(", "ST_CONTAINED_BY(", "ST_OUTSIDE("};
            const std::string parameter = "QV2_MORPH_IN(CAST(? AS ST_SPATIAL_TYPE))";
            // The area text carries a "?" of its own. Once it is placed in the FROM list the
            // statement has two markers for the search object, the one in FROM standing before the
            // one in WHERE. When the r-tree is not usable the caller's area text is left as it
            // was.
            if (SrvRtreeUsable(e)) *areaText = parameter;
            *out = forms[at] + column + ", " + parameter + ")= qv2_true()";
            break;
        }
        case 13: {
            // Code 2, for example, gives 'mask=(INSIDE+COVEREDBY) querytype=WINDOW', so objects
            // touching the search object's edge from inside also count as within.
            const char* const masks[] = {"ANYINTERACT", "(INSIDE+COVEREDBY)", "DISJOINT"};
            *out = "mdsys.sdo_relate(" + std::string(alias) + "." +
                   SqlQuoteIdentifier(quote, e->spatialColumn) + ", ?, 'mask=" + masks[at] +
                   " querytype=WINDOW') = 'TRUE'";
            break;
        }
        default:
            break;
    }
}

namespace {

// Here the box is passed as quoted text inside ST_Spatial, not as a nested call as in OverlapsBox.
void QvBoxCondition(const std::string& column, const SrvWindowTexts& w, std::string* out) {
    *out += "ST_OVERLAPS(" + column + ", " + "ST_Spatial('JQ_BOX(ST_POINT(" + w.xMin + "," + w.yMin +
            "),ST_POINT(" + w.xMax + "," + w.yMax + "))'))";
}

}  // namespace

// Tries the search function first and falls back to the box. The choice is recorded in the link:
// once viaSpatialQuery is set, later conditions for the same link skip the lookup and take the box
// form too.
void SqlCondQvSqlServer(SrvConnection* c, ServerTableLink* link, SrvCatalogEntry* e, const char* alias,
                        const MapObject* search, const SrvWindowTexts& w, std::string* out) {
    const std::string q = c->quote;
    const std::string correlation = alias ? alias : "";
    const std::string column = correlation + "." + SqlQuoteIdentifier(c->quote, e->spatialColumn);
    // One search blob a statement: a later condition's replaces an earlier one's.
    bool made = false;
    if (!link->viaSpatialQuery && SrvQvFindSearchFunction('p', e, c)) {
        // The link owns its blob, so the old one is freed and the pointer and length reset before
        // a new one is made; a failed conversion then cannot leave a freed pointer behind.
        std::free(link->searchBlob);
        link->searchBlob = nullptr;
        link->searchBlobLength = 0;
        if (search) {
            // The result is ignored on purpose of the order: if there is no 's' function, the
            // names found for 'p' stay in the entry and are used.
            SrvQvFindSearchFunction('s', e, c);
            if (search->kind != kObjText)
                made =
                    ObjectToServerBlob(search, e->coordSys, &link->searchBlob, &link->searchBlobLength) != 0;
        }
        // Reached without a search object, with a text object, or when the conversion failed. The
        // ring is again closed on its first corner.
        if (!made) {
            // The client library's text of the window's box.
            const std::string box = std::string("POLYGON((") + w.xMin + " " + w.yMin + ", " + w.xMax + " " +
                                    w.yMin + ", " + w.xMax + " " + w.yMax + ", " + w.xMin + " " + w.yMax +
                                    ", " + w.xMin + " " + w.yMin + "))";
            made = GeomTextToBlob(box.c_str(), &link->searchBlob, &link->searchBlobLength) != 0;
        }
        // The lookup can succeed with empty columns, so both names are checked before a condition
        // is built on them.
        made = made && e->searchFunction[0] && e->searchIdColumn[0];
    }
    if (!made) {
        // The box, which only the query procedure reads.
        if (search && link->search) link->search->refine = 1;
        QvBoxCondition(column, w, out);
        link->viaSpatialQuery = 1;
        return;
    }
    // A name that already begins with a double quote, as a qualified one may, goes in unchanged;
    // otherwise it is wrapped in the connection's quote. The "member" column compared here belongs
    // to the function that SqlFromAddSearchFunction puts in the FROM list, so the two must be used
    // together.
    const std::string f = e->searchFunction[0] == '"' ? "" : q;
    *out += correlation + "." + SqlQuoteIdentifier(c->quote, e->searchIdColumn) + " = " + f +
            e->searchFunction + f + "." + SqlQuoteIdentifier(c->quote, "member");
}

// Reads only the first matching row. A column that comes back null or not as text leaves the
// entry's earlier value in place, although the result is still 1.
Flag16 SrvQvFindSearchFunction(char type, SrvCatalogEntry* e, SrvConnection* c) {
    const char letter[2] = {type, '\0'};
    const std::string sql = "select id_column, udf_name from fn_qv_udfs(" + SqlQuoteLiteral(e->ownerName) +
                            ", " + SqlQuoteLiteral(e->tableName) + ", " + SqlQuoteLiteral(e->spatialColumn) +
                            ") where udf_type = " + SqlQuoteLiteral(letter);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) {
        ErrClear();
        return 0;
    }
    Flag16 found = 0;
    if (SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag && st->columnCount >= 2) {
        found = 1;
        auto text = [](const SrvBoundColumn& b) {
            // A length of -1 marks a null value. The scan stops at the buffer's size, so a text
            // that fills it without a terminator is not read past its end.
            return b.length != -1 && b.buffer && (b.typeCode == kSrvTypeChar || b.typeCode == kSrvTypeChar2)
                       ? std::string(static_cast<const char*>(b.buffer),
                                     strnlen(static_cast<const char*>(b.buffer),
                                             static_cast<std::size_t>(b.bufferSize > 0 ? b.bufferSize : 0)))
                       : std::string();
        };
        const std::string id = text(st->columns[0]), function = text(st->columns[1]);
        if (!id.empty()) StrCopyBounded(e->searchIdColumn, id.c_str(), sizeof e->searchIdColumn);
        if (!function.empty()) {
            // The stored name has three parts, database, owner and function, each quoted
            // separately. The separator falls back to a dot when the connection has none.
            const std::string sep = c->qualifierSeparator[0] ? c->qualifierSeparator : ".";
            const std::string full = SrvQuoteIdentifier(c, c->database) + sep +
                                     SrvQuoteIdentifier(c, e->ownerName) + sep +
                                     SrvQuoteIdentifier(c, function.c_str());
            StrCopyBounded(e->searchFunction, full.c_str(), sizeof e->searchFunction);
        }
    }
    SrvCloseStatement(c, st);
    ErrClear();
    return found;
}

Flag16 SqlFromAddSearchFunction(const SrvConnection* /*connection*/, std::string* from,
                                const std::string& condition, const SrvCatalogEntry* e) {
    // The search in the FROM text keeps several conditions on one table from adding the function
    // twice. The "?" added below is the marker for the link's search blob.
    if (condition.empty() || !e->searchFunction[0] || from->find(e->searchFunction) != std::string::npos)
        return 1;
    *from += std::string(",") + e->searchFunction + "(?, 'ST_Overlaps', 1)";
    return 1;
}

bool SrvOracleTooManyTiles(const SrvCatalogEntry* e, double width, double height) {
    // A window of 100 by 50 over tiles of 10 by 10 needs 10 * 5 = 50 tiles, which is too many when
    // maxTiles is 40. The product is made in doubles, so large windows do not overflow an integer.
    return TilesAcross(width, e->tileWidth) * TilesAcross(height, e->tileHeight) > e->maxTiles;
}

void SrvOracleFilterText(const SrvCatalogEntry* e, SrvSearchRecord* search, const char* alias, double width,
                         double height, const SrvWindowTexts& w, const char* quote, std::string* out,
                         const char* version) {
    if (SrvOracleTooManyTiles(e, width, height)) {
        // Too many tiles for the server's filter: the rows are sifted here.
        *out += " 1=1";
        // The condition above lets every row through, so without this flag the window would not
        // narrow the result.
        if (search) search->refine = 1;
        return;
    }
    if (e->dimensions != 2 && e->dimensions != 3) return;
    const std::string column =
        std::string(alias ? alias : "") + "." + SqlQuoteIdentifier(quote, e->spatialColumn);
    const std::string srid = e->sridNull ? std::string("NULL") : std::to_string(e->srid);
    const bool three = e->dimensions == 3;
    // With three dimensions each corner gets NULL as its third ordinate, so the window sets no
    // limit there.
    const std::string ordinates = three ? std::string("mdsys.sdo_ordinate_array(") + w.xMin + "," + w.yMin +
                                              ",NULL," + w.xMax + "," + w.yMax + ",NULL)"
                                        : std::string("mdsys.sdo_ordinate_array(") + w.xMin + "," + w.yMin +
                                              "," + w.xMax + "," + w.yMax + ")";
    // A null version becomes an empty text, which fails the test below and leads to the plain
    // form.
    const char* v = version ? version : "";
    const bool transformed =
        e->srid > 0 && !e->sridNull && (v[0] > '8' || (v[0] == '8' && v[1] && v[2] >= '2'));
    // This form gives the window no coordinate system of its own and passes the table's srid to
    // the transform. The plain form further down writes the srid, or NULL, into the geometry
    // itself.
    if (transformed) {
        *out += "mdsys.sdo_filter(" + column + ", SDO_CS.VIEWPORT_TRANSFORM(mdsys.sdo_geometry(" +
                (three ? "3003" : "2003") + ",0,NULL, mdsys.sdo_elem_info_array(1,1003,3)," + ordinates +
                ")," + srid + "), 'querytype=WINDOW') = 'TRUE'";
        return;
    }
    *out += "mdsys.sdo_filter(" + column + ", mdsys.sdo_geometry(" + (three ? "3003" : "2003") + "," + srid +
            ",NULL, mdsys.sdo_elem_info_array(1,3,3)," + ordinates + "), 'querytype=WINDOW') = 'TRUE'";
}

void SrvDb2LoadRtreeIndex(SrvConnection* c, SrvCatalogEntry* e) {
    // Trailing blanks are cut from the entry itself, so the catalogue call, the query below and
    // SrvDb2AddRtreeTable all see the same owner name.
    std::size_t n = std::strlen(e->ownerName);
    while (n > 0 && e->ownerName[n - 1] == ' ') e->ownerName[--n] = '\0';
    SrvTableName none{};
    char keys[kSrvKeyEntries * kSrvKeyEntrySize];
    std::memset(keys, 0, sizeof keys);
    SrvKeyInfo info{};
    c->errorCode = 0;
    // The r-tree is joined on a single column, so a table with no key or a key of several columns
    // is left without one.
    if (!SrvCallTableInfo(c, &none, e->ownerName, e->tableName, keys, &info) || info.count != 1) {
        ErrClear();
        return;
    }
    // The first key entry starts the buffer and holds the column's name. It is stored before the
    // query because the query looks for it, and it stays set even when no index row is found.
    StrCopyBounded(e->rtreeIndexColumn, keys, sizeof e->rtreeIndexColumn);
    const std::string sql =
        "SELECT INDEX_TABLE FROM QV2SCH.QV2_RTREE WHERE INDEX_SCHEMA = " + SqlQuoteLiteral(e->ownerName) +
        " AND BASE_TABLE = " + SqlQuoteLiteral(e->tableName) +
        " AND INDEX_COLUMN = " + SqlQuoteLiteral(e->rtreeIndexColumn) +
        " AND GEOMETRY_COLUMN = " + SqlQuoteLiteral(e->spatialColumn);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) {
        ErrClear();
        return;
    }
    if (SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag && st->columnCount >= 1) {
        const SrvBoundColumn& b = st->columns[0];
        if (b.length != -1 && b.buffer && (b.typeCode == kSrvTypeChar || b.typeCode == kSrvTypeChar2))
            StrCopyBounded(e->rtreeIndexTable, static_cast<const char*>(b.buffer), sizeof e->rtreeIndexTable);
    }
    SrvCloseStatement(c, st);
    ErrClear();
}

void SrvDb2AddRtreeTable(const SrvConnection* c, const SrvCatalogEntry* e, const std::string& area,
                         std::string* from) {
    // The area text comes from SrvDb2FilterText or SrvBoundSearchFilterText, so one of them must
    // run first.
    if (!SrvRtreeUsable(e) || area.empty()) return;
    // A table ROADS gets the alias ROADS_RTREE. SrvDb2AddRtreeJoin builds the same name in the
    // same way; a change to one must be made in both.
    const std::string alias = SqlIdentifierPlain(c->quote, (std::string(e->tableName) + "_RTREE").c_str());
    if (from->find(alias) != std::string::npos) return;
    *from += ",table(qv2_rtree(" + SqlQuoteLiteral(e->ownerName) + ", " +
             SqlQuoteLiteral(e->rtreeIndexTable) + ", " + area + ")) as " + alias;
}

void SrvDb2AddRtreeJoin(const SrvConnection* c, const SrvCatalogEntry* e, std::string* where) {
    // Only the r-tree is tested here, not the area text, and a second call would add the join
    // again. Call it once, and only when SrvDb2AddRtreeTable has put the alias in the FROM list.
    if (!SrvRtreeUsable(e)) return;
    std::string join = SrvQuoteIdentifier(c, e->tableName) + "." +
                       SrvQuoteIdentifier(c, e->rtreeIndexColumn) + " = " +
                       SqlIdentifierPlain(c->quote, (std::string(e->tableName) + "_RTREE").c_str()) + ".ID";
    // Leading blanks are dropped, and a clause that is empty or all blanks becomes the join alone,
    // with no AND left hanging.
    std::size_t start = where->find_first_not_of(' ');
    if (start != std::string::npos) join += " AND " + where->substr(start);
    *where = join;
}
