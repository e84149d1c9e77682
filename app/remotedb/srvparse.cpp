// Parsing the query of a server table into its link.
#include "remotedb/srvparse.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvcond.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvkind.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvsdorel.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "res/msgids.h"

namespace {

// Two functions hold to this limit in different ways: SqlSplitSelectList stores no item past the
// 250th, while SqlJoinList refuses a longer list with an error. The second check matters because
// star expansion, geometry columns and key columns can lengthen the list after it was split.
constexpr std::size_t kMaxSelectItems = 250;

// Compares with the keyword held in the string resources, without regard to case. A null token
// matches nothing, so callers may pass a token straight from the tokenizer.
bool WordIs(const char* token, MessageId word) {
    return token && StrEqualNoCase(token, LoadResString(word));
}

// The words that close a WHERE condition; SqlSplitClauses puts the word found and the text after
// it into the tail.
bool EndsWhere(const char* token) {
    for (MessageId w : {kStrSqlGroup, kStrSqlOrder, kStrSqlHaving, kStrSqlUnion, kStrSqlFor})
        if (WordIs(token, w)) return true;
    return false;
}

// The words that close a FROM list. WHERE is among them, and SqlSplitClauses then tests for it
// separately to decide whether a condition follows or the tail begins. Unlike WordIs, this needs a
// token that is not null.
bool EndsFrom(const char* token) {
    for (const char* w : {"HAVING", "GROUP", "FOR", "UNION", "ORDER", "WHERE"})
        if (StrEqualNoCase(token, w)) return true;
    return false;
}

// Brings a name to the form in which names are compared here: quotes taken off, then upper case.
// Quotes are removed just when the connection has a quote character and the text starts with it,
// so a null connection or a plain name goes directly to the case change. Null text gives an empty
// string.
std::string PlainUpper(const SrvConnection* c, const char* text) {
    std::string s = text ? text : "";
    if (c && c->quote[0] && !s.empty() && s[0] == c->quote[0]) {
        // Room for a name of 780 characters and its terminator, the same length to which
        // SrvParseLinkSql cuts the first table reference.
        char out[781];
        StrUnquote(out, s.c_str(), c->quote, sizeof out);
        s = out;
    }
    for (char& ch : s) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
    return s;
}

// Whether a select item is the object pseudo-column.
bool IsObjectItem(const SrvConnection* c, const std::string& item) {
    std::string column = PlainUpper(c, SqlItemColumn(c, item).c_str());
    std::string shortWord = LoadResString(kStrSrvObjectShort);
    std::string longWord = LoadResString(kStrSrvObjectColumn);
    for (char& ch : shortWord) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
    for (char& ch : longWord) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
    // The whole column name has to equal one of the two words, so a longer column name that merely
    // contains the short word is not taken for the object. The long word counts only if it
    // contains the short one.
    return column.find(shortWord) != std::string::npos && (column == longWord || column == shortWord);
}

// Table part and column are quoted separately so that the dot between them stays outside the
// quotes. With a null or empty table part the column stands alone.
void AppendColumnItem(const SrvConnection* c, const char* tablePart, const char* column,
                      std::vector<std::string>* items) {
    std::string item;
    if (tablePart && tablePart[0]) item = SrvQuoteIdentifier(c, tablePart) + ".";
    item += SrvQuoteIdentifier(c, column);
    items->push_back(item);
}

// One geocode column of the catalog becomes five select items, its name with each suffix added
// before quoting: ADDR gives ADDR.georesult, ADDR.match.address and so on.
void AddGeocodeColumns(const SrvConnection* c, const char* tablePart, const char* column,
                       std::vector<std::string>* items) {
    for (const char* suffix : {".georesult", ".match.address", ".match.city", ".match.st", ".match.zip"})
        AppendColumnItem(c, tablePart, (std::string(column) + suffix).c_str(), items);
}

// Replaces a lone star by the table's columns, so that later steps can find, move and count single
// items. A list with more than one item, or whose one item is not a star, is left as it is and
// counts as success. The prefix of a star such as T.* is put before the columns it yields. Returns
// 0 when there is no table, the columns cannot be read, a column kind is not handled or nothing
// remains; the star is already gone from the list by then.
Flag16 ExpandStar(SrvConnection* c, ServerTableLink* link, std::vector<std::string>* items) {
    if (items->size() != 1) return 1;
    SqlSelectItem star;
    SqlParseSelectItem(c, &star, (*items)[0].c_str());
    if (!StrEqual(star.column, "*")) return 1;
    items->clear();
    if (!link->tableName) return 0;
    SrvIterState state{};
    SrvColumnRecord record{};
    if (!SrvIterColumns(c, link, kSrvIterBegin, link->tableName, &state, &record)) return 0;
    bool ok = true;
    for (;;) {
        // Record and special kind are cleared before each read so that nothing of the previous
        // column is taken for the next one.
        std::memset(&record, 0, sizeof record);
        link->columnSpecialKind = 0;
        if (!SrvIterColumns(c, link, kSrvIterNext, link->tableName, &state, &record)) break;
        // A kind set on the link during the read goes before the one in the record. Kind 0 is an
        // ordinary column, 9 and 10 bring the geocode columns, 11 and 12 are left out, and any
        // other kind makes the expansion fail.
        std::int16_t special = link->columnSpecialKind ? link->columnSpecialKind : record.specialKind;
        if (special == 0) {
            AppendColumnItem(c, star.table, record.name, items);
        } else if (special == 9 || special == 10) {
            AddGeocodeColumns(c, star.table, record.name, items);
            link->columnSpecialKind = 0;
        } else if (special == 11 || special == 12) {
            continue;
        } else {
            ok = false;
            break;
        }
    }
    // The loop ends in the same way after the last column and after a failed read, so the
    // connection's error code has to tell the two apart.
    if (c->errorCode) ok = false;
    // Reached however the loop was left, so an iteration that began is also ended, even after a
    // column kind that is not handled.
    if (!SrvIterColumns(c, link, kSrvIterEnd, link->tableName, &state, &record)) ok = false;
    return ok && !items->empty() ? 1 : 0;
}

// Which item is the geometry: its index, and whether it is the object
// pseudo-column (whose text the editor replaces).
bool FindGeometryItem(SrvConnection* c, ServerTableLink* link, const std::vector<std::string>& items,
                      std::size_t* found, bool* pseudo, bool* failed) {
    *failed = false;
    // Without a table the catalog is asked with an empty name.
    const char* tableText = link->tableName ? link->tableName->text : "";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (IsObjectItem(c, items[i])) {
            // The pseudo-column has no meaning without a catalog row, so its absence is an error
            // here. For an ordinary item, further down, the same absence just means that the item
            // is not the geometry.
            if (!SrvLoadCatalogEntry(c, link, tableText)) {
                *failed = true;
                ReportError(kSevError, kMsgSrvNoCatalogRow, tableText);
                return false;
            }
            *found = i;
            *pseudo = true;
            return true;
        }
        if (!SrvLoadCatalogEntry(c, link, tableText)) continue;
        SrvCatalogEntry* e = link->catalogEntry;
        bool is = false;
        // How an item is recognised depends on the storage kind. Kind 1 needs three neighbouring
        // items starting at this one and kinds 4, 9 and 10 need two; the length is tested first so
        // that the checks do not read past the list. With four items, kind 1 can match at index 0
        // or 1.
        switch (e->kind) {
            case 1:
                is = i + 2 < items.size() && SrvXYTileItemsAt(c, link, items, i);
                break;
            case 4:
            case 9:
            case 10:
                is = i + 1 < items.size() && SrvXYItemsAt(c, link, items, i);
                break;
            case 5:
            case 11:
            case 12:
            case 14:
                is = SrvIsExtensionGeometryItem(c, e, items[i].c_str());
                break;
            case 7:
                is = PlainUpper(c, items[i].c_str()) == PlainUpper(c, e->spatialColumn);
                break;
            case 13:
                is = SrvIsOracleGeometryItem(c, e, items[i].c_str());
                break;
            default:
                break;
        }
        // An item its kind did not recognise may still carry the name of the catalog's spatial
        // column. Kind 1 is left out of this second test, so there nothing less than the three
        // items together will do.
        if (!is && e->kind != 1) {
            std::string column = PlainUpper(c, SqlItemColumn(c, items[i]).c_str());
            is = StrEqualNoCase(column.c_str(), e->spatialColumn) != 0;
        }
        if (is) {
            *found = i;
            *pseudo = false;
            return true;
        }
    }
    return false;
}

// Takes the item out of its place and appends it, which keeps the geometry behind the ordinary
// columns: ID, GEOM, NAME with index 1 becomes ID, NAME, GEOM. A named column keeps the text the
// query gave it; the pseudo-column is replaced by the added text. The item is copied first because
// erasing it destroys the original.
void MoveGeometryItem(std::vector<std::string>* items, std::size_t index, bool pseudo,
                      const std::string& added) {
    std::string item = (*items)[index];
    items->erase(items->begin() + static_cast<std::ptrdiff_t>(index));
    items->push_back(pseudo ? added : item);
}

// Rewrites the select list so that the geometry comes last and records on the link how many
// trailing items belong to it. Each storage kind has its own edit and its own count. A list
// without a geometry, or one whose edit did not succeed, still returns 1 with a count of 0; the
// one failure is an object pseudo-column without a catalog row, which FindGeometryItem has
// reported.
Flag16 PlaceGeometryColumns(SrvConnection* c, ServerTableLink* link, std::vector<std::string>* items,
                            const char* firstReference) {
    link->geometryColumnCount = 0;
    std::size_t found = 0;
    bool pseudo = false, failed = false;
    if (!FindGeometryItem(c, link, *items, &found, &pseudo, &failed)) return failed ? 0 : 1;
    const char* tableText = link->tableName ? link->tableName->text : "";
    if (!SrvLoadCatalogEntry(c, link, tableText)) return 1;
    SrvCatalogEntry* e = link->catalogEntry;
    // An alias hides the table's own name in SQL, so it has to be used as the prefix when there is
    // one; otherwise the name passed by the caller serves.
    std::string correlation = link->tableName && link->tableName->alias[0]
                                  ? link->tableName->alias
                                  : (firstReference ? firstReference : "");
    Flag16 edited = 0;
    std::int16_t trailing = 0;
    switch (e->kind) {
        case 1:
        case 4:
        case 9:
        case 10:
            edited = SqlTokensMerge(c, link, items, pseudo ? 1 : 0, found);
            // Kind 1 ends in three geometry items, kinds 4, 9 and 10 in two, matching the runs
            // that FindGeometryItem looks for.
            trailing = e->kind == 1 ? 3 : 2;
            break;
        case 5:
            MoveGeometryItem(items, found, pseudo, correlation + "." + SrvQuoteIdentifier(c, "QV_GEOMETRY"));
            edited = 1;
            trailing = 1;
            break;
        case 6:
            edited = SrvPointXYItems(link, items, correlation.c_str(), c->quote, found);
            trailing = 2;
            break;
        case 7:
            MoveGeometryItem(items, found, pseudo,
                             correlation + "." + SqlIdentifierPlain(c->quote, e->spatialColumn));
            edited = 1;
            trailing = 1;
            break;
        case 11:
        case 12: {
            // The extension hands its geometry over as a transfer record; DB2
            // only when asked through its conversion function.
            const std::string column = correlation + "." + SrvQuoteIdentifier(c, e->spatialColumn);
            MoveGeometryItem(items, found, pseudo, e->kind == 12 ? "qv2_morph_out(" + column + ")" : column);
            edited = 1;
            trailing = 1;
            break;
        }
        case 8:
            // The rows of the geometry table come joined; without its ordinate
            // count the table has no objects to read.
            edited = SrvOracleOrdinateCount(c, link, tableText) &&
                     SqlSelectAddSdoColumns(c, link, items, correlation.c_str(), found);
            // Two items for each ordinate pair and three more: with 4 pairs the last 11 items are
            // the geometry's.
            trailing = static_cast<std::int16_t>(2 * link->ordinatePairs + 3);
            break;
        case 13:
            edited = SrvOracleGeometryItem(c, link, items, correlation.c_str(), pseudo ? 1 : 0, found);
            trailing = 1;
            break;
        case 14:
            MoveGeometryItem(items, found, pseudo,
                             correlation.empty()
                                 ? SrvQuoteIdentifier(c, e->spatialColumn)
                                 : correlation + "." + SrvQuoteIdentifier(c, e->spatialColumn));
            edited = 1;
            trailing = 1;
            break;
        default:
            // Storage kinds whose SQL this build does not write: no geometry.
            edited = 0;
            trailing = 0;
            break;
    }
    // Kept for the end of SrvParseLinkSql, which compares it with the result its caller expects
    // when it only parses.
    if (link->search) link->search->editResult = edited;
    // Without an edit there are no geometry items to count. The pseudo-column is then removed,
    // since the server has no real column of that name, while a named column stays in the list as
    // an ordinary item.
    if (!edited) {
        link->geometryColumnCount = 0;
        if (pseudo && found < items->size())
            items->erase(items->begin() + static_cast<std::ptrdiff_t>(found));
        return 1;
    }
    link->geometryColumnCount = trailing;
    // The rendition column has to stand directly before the geometry items, and from then on it is
    // counted with them. An item already in the list is moved there; otherwise one is added.
    if (e->renditionType == 1) {
        std::size_t first = items->size() - static_cast<std::size_t>(trailing);
        std::string rendition = PlainUpper(c, e->renditionColumn);
        bool moved = false;
        for (std::size_t i = 0; i < first; ++i) {
            if (PlainUpper(c, (*items)[i].c_str()) == rendition) {
                std::string item = (*items)[i];
                items->erase(items->begin() + static_cast<std::ptrdiff_t>(i));
                // Erasing the item moved the geometry one place forward, hence first - 1. With
                // five items, one of them geometry, first is 4: a rendition column found at 1 goes
                // to 3 and the geometry is back at 4.
                items->insert(items->begin() + static_cast<std::ptrdiff_t>(first - 1), item);
                moved = true;
                break;
            }
        }
        if (!moved) {
            std::string item = correlation + "." + SrvQuoteIdentifier(c, e->renditionColumn);
            items->insert(items->begin() + static_cast<std::ptrdiff_t>(first), item);
        }
        // The place just before the geometry, whether the column was moved or added. Five items
        // with one trailing give 3; after an insertion there are six and it is 4. This is worked
        // out before the count below grows, as it relies on the number of geometry items alone.
        link->styleColumn = static_cast<std::int16_t>(items->size() - static_cast<std::size_t>(trailing) - 1);
        ++link->geometryColumnCount;
    }
    return 1;
}

// Removes blanks, tabs and line ends from both ends; a text made of nothing else becomes empty,
// which the callers use as their test for a missing clause.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    std::size_t a = s.find_first_not_of(" \t\n\r");
    return a == std::string::npos ? "" : s.substr(a);
}

// Names compared by their start, without regard to case: a longer name
// that begins with a listed one counts as it.
bool StartsWithAny(const std::string& upper, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (upper.compare(0, std::strlen(n), n) == 0) return true;
    return false;
}

// Drops the double quotes wherever they stand, so a quoted function name compares like a plain
// one: "st_x"(g) becomes ST_X(G).
std::string UpperUnquoted(const std::string& text) {
    std::string out;
    for (char ch : text)
        if (ch != '"') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    return out;
}

// A select item that calls one of the extension's functions.
bool SqlIsSpatialFunction(const std::string& item) {
    std::string s = UpperUnquoted(Trimmed(item));
    // The comparison is made at the start of the trimmed item, so the call has to come first in
    // it. The prefix test spares other items the walk through the list.
    if (s.compare(0, 3, "JQ_") == 0)
        return StartsWithAny(s, {"JQ_ASTEXT",
                                 "JQ_ASBINARY",
                                 "JQ_AZIMUTH",
                                 "JQ_AZIMUTH_2PTS",
                                 "JQ_BEGIN_POINT",
                                 "JQ_CEN_X",
                                 "JQ_CEN_Y",
                                 "JQ_CENTER_POINT",
                                 "JQ_CORNER",
                                 "JQ_CSTRANSFORM",
                                 "JQ_CURVE",
                                 "JQ_DISTANCE",
                                 "JQ_END_ARC_ROT",
                                 "JQ_END_POINT",
                                 "JQ_END_TANGENT",
                                 "JQ_END_TANGENT_P",
                                 "JQ_EXPANDED",
                                 "JQ_EXTERIOR_PATH",
                                 "JQ_EXTRACT_AT",
                                 "JQ_GETSTRING",
                                 "JQ_GEOMETRYFROMBINARY",
                                 "JQ_GEOMETRYFROMTEXT",
                                 "JQ_GEOMETRYN",
                                 "JQ_HEIGHT",
                                 "JQ_INTERIOR_PATH",
                                 "JQ_LLB_X",
                                 "JQ_LLB_Y",
                                 "JQ_LIB_Z",
                                 "JQ_NCOORDS",
                                 "JQ_NCURVES",
                                 "JQ_NITEMS",
                                 "JQ_NPATHS",
                                 "JQ_NPOLYGONS",
                                 "JQ_NSUBCURVES",
                                 "JQ_ORI_ROTATION",
                                 "JQ_ORI_X",
                                 "JQ_ORI_Y",
                                 "JQ_ORI_Z",
                                 "JQ_POINT",
                                 "JQ_POINTDYN_ORI_X",
                                 "JQ_POINTDYN_ORI_Y",
                                 "JQ_POINTDYN_ORI_ROT",
                                 "JQ_POINTDYN_ORI_XSCALE",
                                 "JQ_POINTDYN_ORI_YSCALE",
                                 "JQ_POINTN",
                                 "JQ_RADIUS",
                                 "JQ_SEPERATION",
                                 "JQ_SLOPE",
                                 "JQ_SLOPE_2PTS",
                                 "JQ_SLOPE_AVG",
                                 "JQ_SLOPE_MAX",
                                 "JQ_SLOPE_MIN",
                                 "JQ_SPHERICALDIST",
                                 "JQ_START_ARC_ROT",
                                 "JQ_START_TANGENT",
                                 "JQ_START_TRANGENT_P",
                                 "JQ_SUBCURVE",
                                 "JQ_URT_X",
                                 "JQ_URT_Y",
                                 "JQ_URT_Z",
                                 "JQ_VERSION",
                                 "JQ_WIDTH"});
    if (s.compare(0, 3, "ST_") == 0)
        return StartsWithAny(s, {"ST_AREA", "ST_LENGTH", "ST_LENGTH_3D", "ST_PERIMETER", "ST_PERIMETER_3D",
                                 "ST_SPATIAL", "ST_X", "ST_Y", "ST_Z"});
    return false;
}

// A WHERE text with one of the extension's predicates among its tokens
// (tokens split at white space, quoted runs kept whole, leading brackets
// stepped over).
bool SqlUsesSpatialPredicate(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::strchr(" \t\n\r", text[i])) ++i;
        std::string token;
        char quote = 0;
        while (i < text.size() && (quote || !std::strchr(" \t\n\r", text[i]))) {
            char ch = text[i++];
            // A run ends at the same quote character that opened it; the other kind inside it is
            // plain text. White space within a run does not split the token, so a literal such as
            // 'st_within x' stays one token that begins with a quote and matches no predicate.
            if (quote && ch == quote)
                quote = 0;
            else if (!quote && (ch == '\'' || ch == '"'))
                quote = ch;
            token.push_back(ch);
        }
        std::size_t start = token.find_first_not_of('(');
        // Nothing is left of a token made of brackets alone, nor of the empty one that white space
        // at the end of the text produces.
        if (start == std::string::npos) continue;
        std::string s;
        for (std::size_t k = start; k < token.size(); ++k)
            s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(token[k]))));
        if (s.compare(0, 3, "JQ_") == 0 &&
            StartsWithAny(s, {"JQ_ABOVE",       "JQ_ASSEMBLED",      "JQ_AT_END_OF",  "JQ_AT_START_OF",
                              "JQ_BELOW",       "JQ_CONNECTED_TO",   "JQ_IDENTICAL",  "JQ_IS_BOX",
                              "JQ_IS_CIRCLE",   "JQ_IS_CIRCULARARC", "JQ_IS_CLOSED",  "JQ_IS_CONTIGUOUS",
                              "JQ_IS_CURVE",    "JQ_IS_EMPTY",       "JQ_IS_FORWARD", "JQ_IS_JQ_CURVE",
                              "JQ_IS_INVALID",  "JQ_IS_NULLDIR",     "JQ_IS_PATH",    "JQ_IS_POINT",
                              "JQ_IS_POLYGON",  "JQ_IS_POLYLINE",    "JQ_IS_QUAD",    "JQ_IS_REVERSE",
                              "JQ_IS_TRIANGLE", "JQ_IS_VALID",       "JQ_IS_ZNULL",   "JQ_LEVEL"}))
            return true;
        if (s.compare(0, 3, "ST_") == 0 &&
            StartsWithAny(s, {"ST_ADJACENT_TO", "ST_CONTAINED_BY", "ST_CONTAINS", "ST_EQUALS", "ST_MEETS",
                              "ST_NOT_EQUALS", "ST_OUTSIDE", "ST_OVERLAPS", "ST_WITHIN"}))
            return true;
    }
    return false;
}

// On SQL Server with the spatial extension a statement that reads the
// spatial column, calls a spatial function or tests a spatial predicate has
// to go through the extension's query procedure.
bool SrvLinkNeedsSpatialQuery(const SrvConnection* c, const std::vector<std::string>& items,
                              const std::string& where) {
    // One item is enough, whether it is the geometry itself or a call on it; the condition is
    // looked at only when no item has decided the matter.
    for (const std::string& item : items)
        if (SrvIsExtensionGeometryItem(c, nullptr, item.c_str()) || SqlIsSpatialFunction(item)) return true;
    return SqlUsesSpatialPredicate(where);
}

}  // namespace

// Looks for the operator words anywhere in the token, not for equality, so a word with a bracket
// or other text attached is still found. An empty resource word is passed over because a search
// for it would succeed in every token.
Flag16 SqlIsObjectOperator(const char* token) {
    std::string upper = token ? token : "";
    for (char& ch : upper) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
    for (MessageId w : {kStrSqlContains, kStrSqlWithin, kStrSqlIntersects}) {
        std::string word = LoadResString(w);
        for (char& ch : word) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
        if (!word.empty() && upper.find(word) != std::string::npos) return 1;
    }
    return 0;
}

// Tells whether the text contains either name of the object pseudo-column, at any place and in any
// case. Null text contains neither.
Flag16 SqlNamesObjectColumn(const char* text) {
    std::string upper = text ? text : "";
    for (char& ch : upper) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
    std::size_t at = upper.find("ST_SPATIALOBJECT");
    // The first ST_SPATIALOBJECT is blanked out so that its own letters cannot be found as one of
    // the words below. Sixteen blanks replace its sixteen characters, which keeps the text around
    // it apart.
    if (at != std::string::npos) upper.replace(at, 16, std::string(16, ' '));
    for (MessageId w : {kStrSrvObjectColumn, kStrSrvObjectShort}) {
        std::string word = LoadResString(w);
        for (char& ch : word) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
        if (!word.empty() && upper.find(word) != std::string::npos) return 1;
    }
    return 0;
}

// Splits the text that follows SELECT into its clauses by walking the tokens once; the texts are
// put together again with single blanks. From "a FROM t WHERE x = 1 ORDER BY a" come the select
// list a, the table t, the condition x = 1 and a tail that begins with ORDER. Returns 0 with an
// error reported when FROM is missing or names nothing; the output may be partly filled by then.
Flag16 SqlSplitClauses(const char* text, SqlClauses* out) {
    *out = SqlClauses{};
    std::string copy = text ? text : "";
    char* cursor = copy.data();
    const char* delims = " \t\n\r;";
    char* token = nullptr;
    bool sawFrom = false;
    while ((token = SqlNextToken(&cursor, cursor, delims, 1))) {
        if (WordIs(token, kStrSqlFrom)) {
            sawFrom = true;
            break;
        }
        out->select += std::string(token) + " ";
    }
    if (!sawFrom) {
        ReportError(kSevError, kMsgSrvNoFrom);
        return 0;
    }
    token = SqlNextToken(&cursor, cursor, delims, 1);
    if (!token) {
        ReportError(kSevError, kMsgSrvNothingAfterFrom);
        return 0;
    }
    char* stop = nullptr;
    for (; token; token = SqlNextToken(&cursor, cursor, delims, 1)) {
        if (EndsFrom(token)) {
            stop = token;
            break;
        }
        out->from += std::string(token) + " ";
    }
    bool emptyFrom = Trimmed(out->from).empty();
    // Clearing stop separates two endings: a condition that runs to the end of the text leaves it
    // null, while a closing word sets it again and so opens the tail. When FROM was closed by
    // another word, this block is skipped and that word starts the tail.
    if (stop && WordIs(stop, kStrSqlWhere)) {
        stop = nullptr;
        while ((token = SqlNextToken(&cursor, cursor, delims, 1))) {
            if (EndsWhere(token)) {
                stop = token;
                break;
            }
            out->where += std::string(token) + " ";
        }
        while (!out->where.empty() && (out->where.back() == ' ' || out->where.back() == '\t'))
            out->where.pop_back();
    }
    if (stop) out->tail = std::string(stop) + " ";
    out->tail += std::string(cursor) + " ";
    // This catches a closing word directly after FROM, as in "a FROM WHERE x = 1", where a token
    // did follow but no table was named.
    if (emptyFrom) {
        ReportError(kSevError, kMsgSrvNoFrom);
        return 0;
    }
    return 1;
}

// Cuts the list at its commas. The walk goes on past the limit without storing more, and a list
// that yields no item returns 0.
Flag16 SqlSplitSelectList(const std::string& list, std::vector<std::string>* items) {
    items->clear();
    std::string copy = list;
    char* cursor = copy.data();
    while (char* item = SqlNextToken(&cursor, cursor, ",", 1)) {
        if (items->size() < kMaxSelectItems) items->push_back(item);
    }
    return items->empty() ? 0 : 1;
}

// Both refusals come before the output is cleared, so a failed call leaves the caller's text as it
// was.
Flag16 SqlJoinList(const std::vector<std::string>& items, std::string* out) {
    if (items.size() > kMaxSelectItems) {
        ReportError(kSevError, kMsgSrvTooManyItems);
        return 0;
    }
    if (items.empty()) {
        ReportError(kSevError, kMsgSrvBadTableRef, "");
        return 0;
    }
    out->clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) *out += ", ";
        *out += items[i];
    }
    return 1;
}

// The counterpart of SpatialQueryWrap: "exec sp_spatial_query 'select ...'" gives back the
// statement without its outer quotes. Anything that does not open with these two words returns 0
// and leaves the output untouched.
Flag16 SpatialQueryUnwrap(const char* text, std::string* inner) {
    std::string copy = text ? text : "";
    char* cursor = copy.data();
    char* exec = SqlNextToken(&cursor, cursor, " \t\n\r", 1);
    if (!exec || !StrEqualNoCase(exec, "exec")) return 0;
    char* proc = SqlNextToken(&cursor, cursor, " \t\n\r", 1);
    if (!proc || !StrEqualNoCase(proc, "sp_spatial_query")) return 0;
    char unquoted[16384];
    StrUnquote(unquoted, Trimmed(cursor).c_str(), "'", sizeof unquoted);
    *inner = unquoted;
    return 1;
}

// The whole statement becomes one string argument of the procedure, so quotes within it have to go
// through the literal quoting.
std::string SpatialQueryWrap(const std::string& text) {
    return "exec sp_spatial_query " + SqlQuoteLiteral(text.c_str());
}

// Puts the clauses together in SQL order, leaving out WHERE when the condition is blank. Wrapping
// comes last because the procedure takes the finished statement as its argument.
Flag16 SrvLinkBuildSelect(std::string* out, const std::string& select, const std::string& from,
                          const std::string& where, const std::string& tail, int wrap) {
    std::string text = std::string(LoadResString(kStrSqlSelect)) + " " + select + " " +
                       LoadResString(kStrSqlFrom) + " " + from + " ";
    if (!Trimmed(where).empty()) text += std::string(LoadResString(kStrSqlWhere)) + " " + where + " ";
    text += tail;
    text = Trimmed(text);
    if (wrap) text = SpatialQueryWrap(text);
    *out = text;
    return 1;
}

// Adds what the server needs besides the query's own tables, chosen by server and storage kind.
// Without a valid catalog entry nothing is added and the call succeeds. It has to run after the
// conditions were rewritten, since the search area and search geometry it tests belong to them.
// The Oracle and DB2 joins are left out when only parsing.
Flag16 SrvLinkAddServerJoins(SrvConnection* c, ServerTableLink* link, std::string* from, std::string* where,
                             std::string* tail, int parseOnly) {
    const SrvCatalogEntry* entry = link->catalogEntry;
    if (!entry || !entry->valid) return 1;
    // Oracle's relational model reads the geometry table's rows, one
    // geometry's together; a grouped query cannot give them.
    if (!parseOnly && SrvKindIs(c, "Oracle SDO Server") && entry->kind == 8 &&
        link->geometryColumnCount > 0 && !SrvSdoAddJoins(c, link, from, where, tail)) {
        ReportError(kSevError, kMsgSrvSdoGrouped, entry->tableName);
        return 0;
    }
    // DB2 searches its r-tree for the condition's area and joins it on the key.
    if (!parseOnly && SrvKindIs(c, "DB2_US") && entry->kind == 12 && !link->searchAreaText.empty()) {
        SrvDb2AddRtreeTable(c, entry, link->searchAreaText, from);
        SrvDb2AddRtreeJoin(c, entry, where);
    }
    // SQL Server searches through the table's function, joined on its id.
    if (SrvIsQvSqlServer(c) && entry->kind == 14 && link->searchBlob)
        SqlFromAddSearchFunction(c, from, *where, entry);
    return 1;
}

// Turns the query into the statement the server runs, in link->sqlText, and fills the link with
// its table, columns and search data. The order matters: the star is expanded before the geometry
// is looked for, the geometry is placed before keys are added, and conditions are rewritten before
// joins are built. Text that cannot be split as a SELECT is kept as it is and succeeds. On a
// return of 0 the link may already be partly filled.
Flag16 SrvParseLinkSql(const char* query, SrvConnection* c, ServerTableLink* link, int parseOnly,
                       std::string* display, std::string* finalSelect, int expectedEdit) {
    std::string text = query ? query : "";
    std::string copy = text;
    char* cursor = copy.data();
    char* token = SqlNextToken(&cursor, cursor, " \t\n\r", 1);
    std::string rest = cursor;
    std::string inner;
    // A statement already wrapped in the query procedure is opened first, so that the SELECT
    // inside is parsed like any other; whether the result is wrapped again is decided anew below.
    if (token && SrvKindIsNoCase(c, "SQL Server QV") && StrEqualNoCase(token, "exec") &&
        SpatialQueryUnwrap(text.c_str(), &inner)) {
        copy = inner;
        cursor = copy.data();
        token = SqlNextToken(&cursor, cursor, " \t\n\r", 1);
        rest = cursor;
        text = inner;
    }
    bool keep = !token || !WordIs(token, kStrSqlSelect);
    SqlClauses clauses;
    if (!keep) {
        int before = ErrCount();
        // Failing to split is no error for the caller: the messages are cleared and the query goes
        // to the server unedited.
        if (!SqlSplitClauses(rest.c_str(), &clauses)) {
            if (ErrCount() > before || ErrCount() > 0) ErrClear();
            keep = true;
        }
    }
    if (keep) {
        // The text as the caller gave it, including the procedure call if it had one, not the
        // unwrapped statement.
        link->sqlText = query ? query : "";
        if (display) *display = link->sqlText;
        return 1;
    }
    std::vector<std::string> items;
    if (!SqlSplitSelectList(clauses.select, &items)) {
        ReportError(kSevError, kMsgSrvBadSelectList, clauses.from.c_str());
        return 0;
    }
    // The first table of the FROM list is the link's table.
    std::string fromCopy = clauses.from;
    char* fromCursor = fromCopy.data();
    char* first = SqlNextToken(&fromCursor, fromCursor, ",", 1);
    std::string firstReference = first ? first : "";
    if (firstReference.size() > 780) firstReference.resize(780);
    bool onlyTable = Trimmed(fromCursor).empty();
    bool sdoGeometryTable = std::strstr(fromCursor, "_SDOGEOM") != nullptr;
    if (!SrvLinkSetSpatialInfo(link, firstReference.c_str())) {
        ReportError(kSevError, kMsgSrvBadTableRef, firstReference.c_str());
        return 0;
    }
    // With several tables the catalog row is not fetched at this point, unless the rest of the
    // list names a geometry table of Oracle's relational model. The search for the geometry and
    // the check after its placement load it later.
    if (onlyTable || sdoGeometryTable) SrvLoadCatalogEntry(c, link, link->tableName->text);
    if (!ExpandStar(c, link, &items)) {
        ReportError(kSevError, kMsgSrvBadSelectList, clauses.from.c_str());
        return 0;
    }
    std::string displaySelect;
    // Taken after the star is expanded but before the geometry is moved and keys are added, so the
    // displayed list keeps the order of the query.
    if (display && !SqlJoinList(items, &displaySelect)) return 0;
    std::string firstName = link->tableName->text;
    {
        // The correlation name without an alias is the reference's name part.
        std::string work = firstName;
        char* wc = work.data();
        char* namePart = SqlNextToken(&wc, wc, " ", 0);
        if (namePart) firstName = namePart;
    }
    if (!PlaceGeometryColumns(c, link, &items, firstName.c_str())) return 0;
    if (!link->catalogEntry) SrvLoadCatalogEntry(c, link, link->tableName->text);
    SqlSelectHasAggregate(c, link, items);
    // A table whose information cannot be loaded simply gets no key columns; failing to add them
    // once it is loaded ends the parse.
    if (SrvLinkLoadTableInfo(c, link) && !SrvLinkAddKeyColumns(c, link, &items)) return 0;
    // At least one item must remain besides the geometry. A list of one geometry item has a count
    // of 1 and a size of 1 and is refused, unless a key column has joined it by now.
    if (link->geometryColumnCount > 0 &&
        static_cast<std::size_t>(link->geometryColumnCount) >= items.size()) {
        ReportError(kSevError, kMsgSrvNoOrdinaryColumn);
        return 0;
    }
    link->columns = items;
    std::string select;
    if (!SqlJoinList(items, &select)) return 0;
    if (finalSelect) *finalSelect = select;
    // Reset before the conditions are rewritten, so that the test after the rewriting sees this
    // query's state and not that of an earlier parse.
    link->viaSpatialQuery = 0;
    std::string where = clauses.where;
    std::string displayWhere;
    link->searchAreaText.clear();
    // The link owns this buffer. The pointer is cleared at once because the steps below can return
    // early, and the next parse of the same link would otherwise free it a second time.
    std::free(link->searchBlob);
    link->searchBlob = nullptr;
    link->searchBlobLength = 0;
    // The search geometry kept from an earlier run stands for the area it was
    // made of; the conditions below find it on the link.
    if (!link->searchText.empty() && !SrvLinkSetSearchGeometry(c, link->searchText.c_str(), link)) return 0;
    // Two versions of the condition result: where is changed in place for the server, and
    // displayWhere receives the one for display.
    if (!SrvRewriteSpatialWhere(&displayWhere, c, link, &where, firstName.c_str())) return 0;
    if (SrvIsQvSqlServer(c) && !link->viaSpatialQuery && SrvLinkNeedsSpatialQuery(c, items, where))
        link->viaSpatialQuery = 1;
    std::string from = Trimmed(clauses.from);
    std::string tail = clauses.tail;
    if (!SrvLinkAddServerJoins(c, link, &from, &where, &tail, parseOnly)) return 0;
    if (display) {
        SrvLinkBuildSelect(display, displaySelect, from, displayWhere, clauses.tail, link->viaSpatialQuery);
    }
    // The server's statement takes the edited select list, condition and tail, while the display
    // above is built from the list before the edit and the tail as the query had it.
    SrvLinkBuildSelect(&link->sqlText, select, from, where, tail, link->viaSpatialQuery);
    // When only parsing, the caller states which edit result it expects. A different one returns 0
    // without a message, although the link is filled by then; a link without search data is not
    // compared.
    if (parseOnly && link->search && link->search->editResult != expectedEdit) return 0;
    return 1;
}
