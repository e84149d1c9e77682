// Geometry SQL by the storage kind of a table's catalogue row.
#include "remotedb/srvkind.h"

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/styleclause.h"
#include "geometry/stylecmp.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvtile.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"

namespace {

// Geometry functions of the spatial extension (first list) and the second
// list, used after the Oracle names.
const char* const kExtensionPlain[] = {"ADJACENT", "BUFFER",  "CONTAIN",  "CENTROID",      "GEOMETRY_UNION",
                                       "MER",      "OVERLAP", "SKELETON", "QV2_MORPH_OUT", "QV_GEOMETRY"};
// FirstStart takes the first entry that begins the item, so a short name placed before a longer
// one answers for both: JQ_AFFINE3D( is reported as JQ_AFFINE. The reported name is what
// SrvIsExtensionGeometryItem looks up in the class groups, so check those when adding or moving an
// entry. JQ_POINT is absent here because ExtensionListMatch handles it beforehand.
const char* const kExtensionJq[] = {"JQ_ADJACENT",
                                    "JQ_AFFINE",
                                    "JQ_AFFINE3D",
                                    "JQ_AGGCONVEX_HULL",
                                    "JQ_AGGINTERSECTION",
                                    "JQ_AGGSPATIAL",
                                    "JQ_AGGUNION",
                                    "JQ_AS_CURVES",
                                    "JQ_AS_PATHS",
                                    "JQ_AS_POINTS",
                                    "JQ_AS_POLYLINES",
                                    "JQ_ASSEMBLED",
                                    "JQ_BEGIN_POINT",
                                    "JQ_BOUNDARY",
                                    "JQ_BOUNDING_BOX",
                                    "JQ_BOX",
                                    "JQ_BOX_WH",
                                    "JQ_BUFFER",
                                    "JQ_CENTER_IN",
                                    "JQ_CENTER_IN_3D",
                                    "JQ_CENTER_OF_GRAV",
                                    "JQ_CENTER_POINT",
                                    "JQ_CENTROID",
                                    "JQ_CIRCLE",
                                    "JQ_CIRCULARARC",
                                    "JQ_CLEAN",
                                    "JQ_CLEAN_I",
                                    "JQ_CLEAN_S",
                                    "JQ_COMBINE",
                                    "JQ_CONNECT",
                                    "JQ_CONTAIN",
                                    "JQ_CONVEX_HULL",
                                    "JQ_CORNER",
                                    "JQ_CURVE",
                                    "JQ_DIFFERENCE",
                                    "JQ_DISSOLVE",
                                    "JQ_END_OF",
                                    "JQ_END_POINT",
                                    "JQ_END_TANGENT_P",
                                    "JQ_ENVELOPE",
                                    "JQ_ERASE",
                                    "JQ_ERASE_OUTSIDE",
                                    "JQ_EXPANDED",
                                    "JQ_EXTENT",
                                    "JQ_EXTERIOR_PATH",
                                    "JQ_EXTRACT_AT",
                                    "JQ_FILTER",
                                    "JQ_FILTER_CURVES",
                                    "JQ_FILTER_PATHS",
                                    "JQ_FILTER_POINTS",
                                    "JQ_FILTER_POLYGONS",
                                    "JQ_INTERIOR_PATH",
                                    "JQ_INTERSECT_IN",
                                    "JQ_INTERSECTION",
                                    "JQ_LL_CIRCLE",
                                    "JQ_MORPH_OUT",
                                    "JQ_NODE_INTERSECT",
                                    "JQ_OVERLAP",
                                    "JQ_PATH",
                                    "JQ_POLYGON",
                                    "JQ_POLYLINE",
                                    "JQ_QUAD",
                                    "JQ_SP2PATHIN",
                                    "JQ_SP2PNTIN",
                                    "JQ_SP2POLYIN",
                                    "JQ_SP2PSETIN",
                                    "JQ_SPATIAL",
                                    "JQ_SPLIT",
                                    "JQ_START_OF",
                                    "JQ_START_TANGENT_P",
                                    "JQ_SUBCURVE",
                                    "JQ_SYM_DIFFERENCE",
                                    "JQ_TRANSFORM",
                                    "JQ_TRANSFORMFROM",
                                    "JQ_TRANSFORMFROM3D",
                                    "JQ_TRIANGLE",
                                    "JQ_UNION"};
// Matching is by prefix here too. ST_TRANSFORM3D( is reported as ST_TRANSFORM and so falls in
// kRegionGroup with it.
const char* const kExtensionSt[] = {"ST_ADJACENT", "ST_BUFFER",  "ST_CIRCULARARC", "ST_CONTAIN",
                                    "ST_OVERLAP",  "ST_PATH",    "ST_POINT",       "ST_POLYGON",
                                    "ST_POLYLINE", "ST_SPATIAL", "ST_TRANSFORM",   "ST_TRANSFORM3D"};
// SrvIsExtensionFunctionItem asks whether some entry begins the item and drops the name found, so
// the order of this list has no effect. JQ_POINT stands here as an ordinary entry, and as a prefix
// it also covers JQ_POINTDYN, which the first list turns away.
const char* const kSecondJq[] = {"JQ_ADJACENT",
                                 "JQ_AFFINE",
                                 "JQ_AGGCONVEX_HULL",
                                 "JQ_AGGINTERSECTION",
                                 "JQ_AGGSPATIAL",
                                 "JQ_AGGUNION",
                                 "JQ_AS_CURVES",
                                 "JQ_AS_PATHS",
                                 "JQ_AS_POINTS",
                                 "JQ_AS_POLYLINES",
                                 "JQ_ASSEMBLED",
                                 "JQ_BEGIN_POINT",
                                 "JQ_BOUNDARY",
                                 "JQ_BOUNDING_BOX",
                                 "JQ_BOX",
                                 "JQ_BOX_POINTS",
                                 "JQ_BOX_WH",
                                 "JQ_BUFFER",
                                 "JQ_CENTER_IN",
                                 "JQ_CENTER_IN_3D",
                                 "JQ_CENTER_OF_GRAV",
                                 "JQ_CENTER_POINT",
                                 "JQ_CENTROID",
                                 "JQ_CIRCLE",
                                 "JQ_CIRCULARARC",
                                 "JQ_CLEAN",
                                 "JQ_COMBINE",
                                 "JQ_CONNECT",
                                 "JQ_CONTAIN",
                                 "JQ_CONVEX_HULL",
                                 "JQ_CORNER",
                                 "JQ_CSTRANSFORM",
                                 "JQ_CURVE",
                                 "JQ_DIFFERENCE",
                                 "JQ_DISSOLVE",
                                 "JQ_END_OF",
                                 "JQ_END_POINT",
                                 "JQ_END_TANGENT_P",
                                 "JQ_ENVELOPE",
                                 "JQ_ERASE",
                                 "JQ_ERASE_OUTSIDE",
                                 "JQ_EXPANDED",
                                 "JQ_EXTENT",
                                 "JQ_EXTERIOR_PATH",
                                 "JQ_EXTRACT_AT",
                                 "JQ_FILTER",
                                 "JQ_FILTER_CURVES",
                                 "JQ_FILTER_PATHS",
                                 "JQ_FILTER_POINTS",
                                 "JQ_FILTER_POLYGONS",
                                 "JQ_INTERIOR_PATH",
                                 "JQ_INTERSECT_IN",
                                 "JQ_INTERSECTION",
                                 "JQ_NODE_INTERSECT",
                                 "JQ_ORI_ROTATION",
                                 "JQ_OVERLAP",
                                 "JQ_PATH",
                                 "JQ_POINT",
                                 "JQ_POINTN",
                                 "JQ_POLYGON",
                                 "JQ_POLYLINE",
                                 "JQ_QUAD",
                                 "JQ_REPLACEPOINT",
                                 "JQ_SETSRID",
                                 "JQ_SP2PATHIN",
                                 "JQ_SP2PNTIN",
                                 "JQ_SP2POLYIN",
                                 "JQ_SP2PSETIN",
                                 "JQ_SPATIAL",
                                 "JQ_SPLIT",
                                 "JQ_START_OF",
                                 "JQ_START_TANGENT_P",
                                 "JQ_SUBCURVE",
                                 "JQ_SYM_DIFFERENCE",
                                 "JQ_TRANSFORM",
                                 "JQ_TRANSFORMFROM",
                                 "JQ_TRIANGLE",
                                 "JQ_UNION"};
// As with kSecondJq, a hit counts but the name found does not.
const char* const kSecondSt[] = {"ST_ADJACENT",   "ST_BUFFER",  "ST_CIRCULARARC", "ST_CONTAIN", "ST_OVERLAP",
                                 "ST_PATH",       "ST_POINT",   "ST_POINT3D",     "ST_POLYGON", "ST_POLYLINE",
                                 "ST_POLYLINE3D", "ST_SPATIAL", "ST_TRANSFORM"};
// These are compared with an upper-cased item, so entries must be in capitals, and the item has to
// begin with the package name as written here.
const char* const kOracleFunctions[] = {"SDO_GEOM.SDO_BUFFER",          "SDO_GEOM.SDO_CENTROID",
                                        "SDO_GEOM.SDO_CONVEXHULL",      "SDO_GEOM.SDO_DIFFERENCE",
                                        "SDO_GEOM.SDO_INTERSECTION",    "SDO_GEOM.SDO_POINTONSURFACE",
                                        "SDO_GEOM.SDO_POLY_DIFFERENCE", "SDO_GEOM.SDO_POLY_INTERSECTION",
                                        "SDO_GEOM.SDO_POLY_UNION",      "SDO_GEOM.SDO_POLY_XOR",
                                        "SDO_GEOM.SDO_UNION",           "SDO_GEOM.SDO_XOR",
                                        "SDO_GEOM.POLY_DIFFERENCE",     "SDO_GEOM.POLY_INTERSECTION",
                                        "SDO_GEOM.POLY_UNION",          "SDO_GEOM.POLY_XOR"};
// Functions from the first list that fit an entry of class digit 2; an entry with another digit is
// widened by SetAnyClass. The names are compared whole with what ExtensionListMatch returns, so a
// name added here works only if that function can return it.
const char* const kRegionGroup[] = {"BUFFER", "MER", "ST_BUFFER", "JQ_UNION", "ST_TRANSFORM", "JQ_ENVELOPE"};
// The same for class digit 1.
const char* const kLineGroup[] = {"JQ_AS_PATHS", "JQ_CONNECT"};
// The same for class digit 0.
const char* const kPointGroup[] = {"CENTROID",    "JQ_AS_POINTS", "JQ_CENTER_IN", "JQ_CENTER_IN_3D",
                                   "JQ_CENTROID", "JQ_END_OF",    "JQ_START_OF"};

// An item upper-cased and out of its identifier quotes.
std::string Plain(const SrvConnection* c, const char* item) {
    // A null item is read as an empty one, which then matches no function name.
    std::string s = item ? item : "";
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(s.begin());
    // Quotes are removed only when the connection has a quote character and the item starts with
    // it. Without a connection the text is just trimmed on the left and upper-cased.
    if (c && c->quote[0] && !s.empty() && s[0] == c->quote[0]) {
        char out[781];
        StrUnquote(out, s.c_str(), c->quote, sizeof out);
        s = out;
    }
    // Upper-casing comes after unquoting, so a quoted "Geom" and a bare geom both become GEOM and
    // compare equal. The cast to unsigned char keeps characters above 127 from reaching ChrUpper
    // as negative numbers.
    for (char& ch : s) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
    return s;
}

// Case counts, so callers pass text that Plain has upper-cased. An item shorter than the name
// compares unequal, so no length test is needed.
bool StartsWith(const std::string& s, const char* name) {
    return s.compare(0, std::strlen(name), name) == 0;
}

// Returns the list's own string rather than a copy of the item, so the result stays valid for the
// whole run and can be compared with the class groups. Null means that no entry begins the item.
template <std::size_t N>
const char* FirstStart(const std::string& s, const char* const (&names)[N]) {
    for (const char* n : names)
        if (StartsWith(s, n)) return n;
    return nullptr;
}

// Compares whole names, unlike FirstStart: BUFFER does not count as ST_BUFFER, nor the reverse.
template <std::size_t N>
bool IsIn(const char* name, const char* const (&names)[N]) {
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// Widens the entry to class digit 3, which SrvIsExtensionGeometryItem then no longer changes. The
// three fields have to agree: the mask is the bit of the digit (1 shifted by 3 is 8) and the type
// carries the digit as its tenths, so kind 13 gives 13.3.
void SetAnyClass(SrvCatalogEntry* e) {
    e->classDigit = 3;
    e->classMask = 8;
    e->spatialType = e->kind + 0.3;
}

// The first list: the function names the item begins with, and the class
// change their result makes.
const char* ExtensionListMatch(const std::string& s) {
    // The prefix picks the list, so an item starting with JQ_ is not tried against the ST_ or
    // unprefixed names when its own list has no match.
    if (StartsWith(s, "JQ_")) {
        // This test has to precede the next one, since JQ_POINT is also the beginning of
        // JQ_POINTDYN and would accept it.
        if (StartsWith(s, "JQ_POINTDYN")) return nullptr;
        if (StartsWith(s, "JQ_POINT")) return "JQ_POINT";
        return FirstStart(s, kExtensionJq);
    }
    if (StartsWith(s, "ST_")) return FirstStart(s, kExtensionSt);
    if (StartsWith(s, "ADJACENT")) return "ADJACENT";
    return FirstStart(s, kExtensionPlain);
}

// Brings a select item to the form in which the catalogue's column names are compared:
// SqlItemColumn takes the column out of the item, then Plain removes quotes and case. The
// catalogue's side must go through Plain as well.
std::string ColumnOf(const SrvConnection* c, const std::string& item) {
    return Plain(c, SqlItemColumn(c, item).c_str());
}

// Picks the test that belongs to the storage kind. The entry must not be null. Kinds without a
// case are accepted here, so refusing an unsupported kind is left to the switch in
// SrvGeometryInsertParts and SrvGeometryUpdateParts.
bool ObjectKindAccepted(const SrvCatalogEntry* e, const MapObject* o) {
    switch (e->kind) {
        case 5:
        case 11:
        case 12:
        case 14:
            return SrvObjectKindAllowed(e, o) != 0;
        case 7:
            return SrvObjectKindAllowedSqs(e, o) != 0;
        case 13:
            return SrvObjectKindFilter(e, o) != 0;
        default:
            return true;
    }
}

// Puts the object's kind into the message as readable text. The writers below call it just before
// returning 0.
void ReportKindRefused(const MapObject* o) {
    char name[64];
    ObjectKindText(o, name, sizeof name);
    ReportError(kSevError, kMsgSrvKindRefused, name);
}

}  // namespace

// Null text counts as empty. The loop stops at the terminating zero, so asking for a zero
// character gives 0. The 16-bit result holds counts up to 32767.
std::int16_t CountChar(const char* text, char ch) {
    std::int16_t n = 0;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p == ch) ++n;
    return n;
}

Flag16 SrvXYTileItemsAt(const SrvConnection* c, const ServerTableLink* link,
                        const std::vector<std::string>& items, std::size_t index) {
    // Three items must remain from index on: with 4 items index 1 is accepted (1 + 2 < 4), with 3
    // items it gives 0. A table without a catalogue row also gives 0, but the link itself must
    // exist.
    const SrvCatalogEntry* e = link->catalogEntry;
    if (!e || index + 2 >= items.size()) return 0;
    std::string x = Plain(c, e->xColumn), y = Plain(c, e->yColumn), k = Plain(c, e->spatialColumn);
    return ColumnOf(c, items[index]) == x && ColumnOf(c, items[index + 1]) == y &&
                   ColumnOf(c, items[index + 2]) == k
               ? 1
               : 0;
}

// Needs two adjacent items in the order X, Y; the same columns the other way round do not match.
// The key column is not looked at, so a run that SrvXYTileItemsAt accepts is accepted here too.
Flag16 SrvXYItemsAt(const SrvConnection* c, const ServerTableLink* link,
                    const std::vector<std::string>& items, std::size_t index) {
    const SrvCatalogEntry* e = link->catalogEntry;
    if (!e || index + 1 >= items.size()) return 0;
    return ColumnOf(c, items[index]) == Plain(c, e->xColumn) &&
                   ColumnOf(c, items[index + 1]) == Plain(c, e->yColumn)
               ? 1
               : 0;
}

// Besides answering, this may change the entry, so a call is not a pure test unless the entry is
// null. It uses the first list, while SrvIsExtensionFunctionItem uses the second.
Flag16 SrvIsExtensionGeometryItem(const SrvConnection* c, SrvCatalogEntry* e, const char* item) {
    std::string s = Plain(c, item);
    const char* name = ExtensionListMatch(s);
    if (!name) return 0;
    // The class widens when the function's result does not fit it. For BUFFER(...) an entry with
    // digit 2 stays as it is, while one with digit 0 becomes 3. A function in none of the groups
    // leaves the class alone, and digit 3 is already the widest.
    if (e && e->classDigit != 3) {
        if (IsIn(name, kRegionGroup) && e->classDigit != 2)
            SetAnyClass(e);
        else if (IsIn(name, kLineGroup) && e->classDigit != 1)
            SetAnyClass(e);
        else if (IsIn(name, kPointGroup) && e->classDigit != 0)
            SetAnyClass(e);
    }
    return 1;
}

// Any hit widens the entry to class 3, without the group comparison of SrvIsExtensionGeometryItem.
// Names without a JQ_ or ST_ prefix are not recognised.
Flag16 SrvIsExtensionFunctionItem(const SrvConnection* c, SrvCatalogEntry* e, const char* item) {
    std::string s = Plain(c, item);
    const char* name = nullptr;
    if (StartsWith(s, "JQ_"))
        name = FirstStart(s, kSecondJq);
    else if (StartsWith(s, "ST_"))
        name = FirstStart(s, kSecondSt);
    if (!name) return 0;
    if (e) SetAnyClass(e);
    return 1;
}

// Tries three things in turn: the Oracle names, the second function list, and last the table's own
// geometry column. The first two widen the entry's class; the plain column leaves it as it was.
Flag16 SrvIsOracleGeometryItem(const SrvConnection* c, SrvCatalogEntry* e, const char* item) {
    std::string s = Plain(c, item);
    bool oracle = (StartsWith(s, "SDO_") && FirstStart(s, kOracleFunctions)) || StartsWith(s, "SKELETON") ||
                  StartsWith(s, "MDSYS.SDO_GEOMETRY");
    if (oracle) {
        if (e) SetAnyClass(e);
        return 1;
    }
    // The entry's class has already been set inside this call when it succeeds.
    if (SrvIsExtensionFunctionItem(c, e, item)) return 1;
    // Without an entry there is no column name to compare with, so only functions can be
    // recognised.
    if (!e) return 0;
    std::string column = SqlItemColumn(c, item ? item : "");
    std::string plain = Plain(c, column.c_str());
    return StrEqualNoCase(plain.c_str(), e->spatialColumn) ? 1 : 0;
}

// Moves the geometry to the end of the select list, as the X and Y columns and, for kind 1, the
// key. Items behind index move forward, so positions the caller noted earlier no longer hold. On 0
// the list is unchanged.
Flag16 SqlTokensMerge(const SrvConnection* c, const ServerTableLink* link, std::vector<std::string>* items,
                      int rewrite, std::size_t index) {
    const SrvCatalogEntry* e = link->catalogEntry;
    if (!e || index >= items->size()) return 0;
    bool key = e->kind == 1;
    // With rewrite set, one item stands for the whole geometry and is replaced by its columns. For
    // kind 1 and index 1, ID, OBJ, NAME becomes ID, NAME, X, Y, key.
    if (rewrite) {
        items->erase(items->begin() + static_cast<std::ptrdiff_t>(index));
        items->push_back(SqlQuoteIdentifier(c->quote, e->xColumn));
        items->push_back(SqlQuoteIdentifier(c->quote, e->yColumn));
        if (key) items->push_back(SqlQuoteIdentifier(c->quote, e->spatialColumn));
        return 1;
    }
    // Without rewrite the columns are already in the list as a run, three for kind 1 and two
    // otherwise, and keep their own wording. ID, X, Y, NAME with index 1 becomes ID, NAME, X, Y.
    // The run is not checked here to be the right columns; SrvXYTileItemsAt and SrvXYItemsAt can
    // tell that.
    std::size_t n = key ? 3 : 2;
    if (index + n > items->size()) return 0;
    // The run is copied before the erase, which destroys the originals.
    std::vector<std::string> moved(items->begin() + static_cast<std::ptrdiff_t>(index),
                                   items->begin() + static_cast<std::ptrdiff_t>(index + n));
    items->erase(items->begin() + static_cast<std::ptrdiff_t>(index),
                 items->begin() + static_cast<std::ptrdiff_t>(index + n));
    items->insert(items->end(), moved.begin(), moved.end());
    return 1;
}

// Replaces the one geometry item by two computed ones at the end of the list. With alias T and
// column GEOM, ID, OBJ at index 1 becomes ID, POINT_X(T.GEOM), POINT_Y(T.GEOM). The alias must not
// be null, as it is made into a string directly.
Flag16 SrvPointXYItems(const ServerTableLink* link, std::vector<std::string>* items, const char* alias,
                       const char* quote, std::size_t index) {
    const SrvCatalogEntry* e = link->catalogEntry;
    if (!e || index >= items->size()) return 0;
    items->erase(items->begin() + static_cast<std::ptrdiff_t>(index));
    // The column is the catalogue's: a name that is no plain identifier is quoted.
    const std::string column = std::string(alias) + "." + SqlIdentifierPlain(quote, e->spatialColumn);
    items->push_back("POINT_X(" + column + ")");
    items->push_back("POINT_Y(" + column + ")");
    return 1;
}

// Keeps the geometry as a single item and puts it last. Success means the table has a catalogue
// row: an index past the end still returns 1, and then rewrite adds the column while the other
// mode changes nothing.
Flag16 SrvOracleGeometryItem(const SrvConnection* c, const ServerTableLink* link,
                             std::vector<std::string>* items, const char* alias, int rewrite,
                             std::size_t index) {
    const SrvCatalogEntry* e = link->catalogEntry;
    if (!e) return 0;
    if (rewrite) {
        if (index < items->size()) items->erase(items->begin() + static_cast<std::ptrdiff_t>(index));
        items->push_back(std::string(alias) + "." + SqlQuoteIdentifier(c->quote, e->spatialColumn));
    } else if (index < items->size()) {
        // A copy, not a reference, because the erase on the next line would leave a reference
        // pointing at another item or past the end.
        std::string item = (*items)[index];
        items->erase(items->begin() + static_cast<std::ptrdiff_t>(index));
        items->push_back(item);
    }
    return 1;
}

// The entry must not be null. When the object's kind is refused the error is reported and both
// output strings keep their old contents, so the caller must go by the result.
Flag16 SrvGeometryInsertValues(const SrvCatalogEntry* e, const char* quote, const MapObject* o,
                               std::string* columns, std::string* values) {
    if (!ObjectKindAccepted(e, o)) {
        ReportKindRefused(o);
        return 0;
    }
    *columns = SqlQuoteIdentifier(quote, e->spatialColumn);
    // No object is written as the word NULL, with no parameter marker. In the other two cases
    // there is exactly one marker, so the caller has one geometry value to bind.
    if (!o || o->kind == kObjNone)
        *values = "NULL";
    else if (e->kind == 12)
        *values = "qv2_morph_in(CAST(? AS ST_SPATIAL_TYPE))";
    else
        *values = "?";
    return 1;
}

// The UPDATE counterpart of SrvGeometryInsertValues, with the same kind test and the same choice
// of value. The two must stay in step, or a row would be written differently on insert and on
// update. Without an object the column is set to NULL, which removes the stored geometry.
Flag16 SrvGeometryAssignment(const SrvCatalogEntry* e, const MapObject* o, const char* quote,
                             std::string* out) {
    if (!ObjectKindAccepted(e, o)) {
        ReportKindRefused(o);
        return 0;
    }
    std::string column = SqlQuoteIdentifier(quote, e->spatialColumn);
    if (!o || o->kind == kObjNone)
        *out = column + "=NULL";
    else if (e->kind == 12)
        *out = column + "=qv2_morph_in(CAST(? AS ST_SPATIAL_TYPE))";
    else
        *out = column + "=?";
    return 1;
}

// Chooses the writer by storage kind: X, Y and key columns for kind 1, X and Y for 4, 9 and 10,
// one geometry column for the group from 5 to 14. A table without a catalogue row gives 0 with no
// error reported here, whereas an unsupported kind does report one.
Flag16 SrvGeometryInsertParts(const SrvConnection* c, ServerTableLink* link, const MapObject* o,
                              std::string* columns, std::string* values) {
    SrvCatalogEntry* e = link->catalogEntry;
    if (!e) return 0;
    // The writers below receive the entry but not the connection, so the level is put into the
    // entry before any of them runs.
    e->extensionLevel = c->extensionLevel;
    switch (e->kind) {
        case 1:
            return XYTileInsertValues(e, c->quote, o, columns, values);
        case 4:
        case 9:
        case 10:
            return XYInsertValues(e, c->quote, o, columns, values);
        case 5:
        case 7:
        case 11:
        case 12:
        case 13:
        case 14:
            return SrvGeometryInsertValues(e, c->quote, o, columns, values);
        // Kind 8 succeeds with nothing to write. The caller has to expect empty strings and add no
        // comma or value for them.
        case 8:
            columns->clear();
            values->clear();
            return 1;
        default:
            ReportKindRefused(o);
            return 0;
    }
}

// Must handle the same kinds as SrvGeometryInsertParts, so that a table which takes inserts takes
// updates too.
Flag16 SrvGeometryUpdateParts(const SrvConnection* c, ServerTableLink* link, const MapObject* o,
                              std::string* assignment) {
    SrvCatalogEntry* e = link->catalogEntry;
    if (!e) return 0;
    e->extensionLevel = c->extensionLevel;
    switch (e->kind) {
        case 1:
            return XYTileUpdateAssignments(e, c->quote, o, assignment);
        case 4:
        case 9:
        case 10:
            return XYUpdateAssignments(e, c->quote, o, assignment);
        case 5:
        case 7:
        case 11:
        case 12:
        case 13:
        case 14:
            return SrvGeometryAssignment(e, o, c->quote, assignment);
        // Success with an empty assignment: the caller leaves the geometry out of its SET list.
        case 8:
            assignment->clear();
            return 1;
        default:
            ReportKindRefused(o);
            return 0;
    }
}

namespace {

// A null or empty clause adds nothing, not even a space, so clauses end up separated by one space
// whichever of them are missing.
void AppendClause(std::string* out, const char* clause) {
    if (!clause || !clause[0]) return;
    if (!out->empty()) *out += " ";
    *out += clause;
}

void AppendSymbolClause(std::string* out, SymbolStyle symbol) {
    char text[kStyleClauseSize * 2];
    SymbolClauseText(symbol, text, sizeof text);
    AppendClause(out, text);
}

void AppendPenClause(std::string* out, PenStyle pen) {
    char text[kStyleClauseSize];
    PenClauseText(pen, text, sizeof text);
    AppendClause(out, text);
}

void AppendBrushClause(std::string* out, BrushStyle brush) {
    char text[kStyleClauseSize];
    BrushClauseText(brush, text, sizeof text);
    AppendClause(out, text);
}

// The same four kinds that get both a pen and a brush in SrvObjectStyleClause; a new area kind has
// to be added in both places.
bool IsAreaKind(int kind) {
    return kind == kObjRegion || kind == kObjRect || kind == kObjRoundRect || kind == kObjEllipse;
}

}  // namespace

// No object, or a kind without a case here, gives an empty string. SrvStyleColumnParts turns that
// into NULL.
std::string SrvObjectStyleClause(const MapObject* o) {
    std::string out;
    if (!o) return out;
    switch (o->kind) {
        case kObjPoint:
            AppendSymbolClause(&out, o->u.point.symbol);
            break;
        case kObjMultipoint:
            AppendSymbolClause(&out, o->u.multipoint.symbol);
            break;
        case kObjLine:
        case kObjPolyline:
        case kObjArc:
            AppendPenClause(&out, o->pen);
            break;
        case kObjRegion:
        case kObjRect:
        case kObjRoundRect:
        case kObjEllipse:
            AppendPenClause(&out, o->pen);
            AppendBrushClause(&out, o->brush);
            break;
        // Each part of a collection may be absent. The order is fixed as symbol, line pen, border
        // pen, brush, so a collection with a line and a region yields two pen clauses, the line's
        // first.
        case kObjCollection:
            if (const MapObject* m = o->u.collection.multipoint)
                AppendSymbolClause(&out, m->u.multipoint.symbol);
            if (const MapObject* l = o->u.collection.polyline) AppendPenClause(&out, l->pen);
            if (const MapObject* r = o->u.collection.region) {
                AppendPenClause(&out, r->pen);
                AppendBrushClause(&out, r->brush);
            }
            break;
        default:
            break;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The output is cleared first, so it is empty whenever the result is 0. A refused kind is not
// reported as an error here, unlike in the geometry writers.
Flag16 SrvObjectStyleText(std::string* out, const MapObject* o, const ServerTableLink* link,
                          const SrvConnection* c) {
    out->clear();
    SrvCatalogEntry* e = link ? link->catalogEntry : nullptr;
    if (!e || !o) return 0;
    // Set before the kind tests below, which get only the entry and the object. Without a
    // connection the level is 0. This changes the shared catalogue entry although the link is
    // const.
    e->extensionLevel = c ? c->extensionLevel : 0;
    bool accepted = false;
    switch (e->kind) {
        // These kinds keep a position in plain number columns, so a point is the one object they
        // accept.
        case 1:
        case 4:
        case 9:
        case 10:
            accepted = o->kind == kObjPoint;
            break;
        case 5:
        case 11:
        case 12:
        case 14:
            accepted = SrvObjectKindAllowed(e, o) != 0;
            break;
        case 7:
            accepted = SrvObjectKindAllowedSqs(e, o) != 0;
            break;
        case 13:
            accepted = SrvObjectKindFilter(e, o) != 0;
            break;
        // Other kinds stay refused, among them kind 8. This differs from ObjectKindAccepted, where
        // a kind without a case is accepted.
        default:
            break;
    }
    if (!accepted) return 0;
    *out = SrvObjectStyleClause(o);
    return 1;
}

// Each object kind is compared with its own default: lines with linePen, areas with borderPen and
// brush. The same pen can therefore be the default on a line and not on a region.
Flag16 SrvStyleIsDefault(const CurrentStylesRec* styles, const MapObject* o) {
    if (!styles || !o) return 0;
    switch (o->kind) {
        case kObjPoint:
            return SymbolEqual(&o->u.point.symbol, &styles->symbol);
        case kObjMultipoint:
            return SymbolEqual(&o->u.multipoint.symbol, &styles->symbol);
        case kObjLine:
        case kObjPolyline:
        case kObjArc:
            return PenEqual(&o->pen, &styles->linePen);
        // A missing part counts as default, so a collection is default when all the parts it has
        // are, and one with no parts at all gives 1.
        case kObjCollection: {
            const MapObject* m = o->u.collection.multipoint;
            const MapObject* l = o->u.collection.polyline;
            const MapObject* r = o->u.collection.region;
            return (!m || SymbolEqual(&m->u.multipoint.symbol, &styles->symbol)) &&
                           (!l || PenEqual(&l->pen, &styles->linePen)) &&
                           (!r ||
                            (PenEqual(&r->pen, &styles->borderPen) && BrushEqual(&r->brush, &styles->brush)))
                       ? 1
                       : 0;
        }
        // Kinds that are neither handled above nor areas fail IsAreaKind first and give 0, before
        // their pen or brush is looked at.
        default:
            return IsAreaKind(o->kind) && PenEqual(&o->pen, &styles->borderPen) &&
                           BrushEqual(&o->brush, &styles->brush)
                       ? 1
                       : 0;
    }
}

// The result is 1 on every path, so it says nothing about whether there is a style to write. The
// caller must test for an empty column instead.
Flag16 SrvStyleColumnParts(const SrvConnection* c, ServerTableLink* link, const MapObject* o,
                           std::string* column, std::string* literal) {
    column->clear();
    literal->clear();
    const SrvCatalogEntry* e = link ? link->catalogEntry : nullptr;
    // All the conditions must hold: rendition type 1, a named style column, and a styleColumn
    // index that is not negative. Otherwise both strings stay empty from the clears above.
    if (!e || e->renditionType != 1 || !e->renditionColumn[0] || link->styleColumn < 0) return 1;
    *column = SrvQuoteIdentifier(c, e->renditionColumn);
    std::string clauses;
    // The order matters: SrvObjectStyleText fills clauses, so the test for empty has to follow it.
    // NULL also covers an object kind the table does not take and one that has no clauses. Other
    // text is cut to its first 511 characters before quoting, so the quotes come on top of that
    // length.
    if (!o || o->kind == kObjNone || SrvStyleIsDefault(&e->style, o) ||
        !SrvObjectStyleText(&clauses, o, link, c) || clauses.empty())
        *literal = "NULL";
    else
        *literal = SqlQuoteLiteral(clauses.substr(0, 511).c_str());
    return 1;
}
