// SQL text, table references, literals and key columns.
#include "remotedb/srvsql.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvsdo.h"
#include "remotedb/srvsession.h"
#include "res/msgids.h"
#include "tables/tabledriver.h"
#include "values/value.h"

namespace {

// Splits, searches and composes the SQL text for linked server tables. The parsing rests on one
// tokenizer that writes zeros into its text, so the routines here hand it private copies. Table
// references are split by the connection's naming settings and composed again by the same
// settings, each part quoted. For a linked table, SrvLinkSetSpatialInfo sets the table name and
// drops what belonged to the old one, SrvLinkLoadTableInfo fetches the key columns,
// SrvLinkAddKeyColumns puts missing ones into the select list, and SrvKeyCondition turns a row's
// key values into a condition. That last step needs link->columns in the same order as the row.
bool SqlIsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// Maps byte for byte, so an offset found in the copy is also valid in the original text.
// SqlFindGroup, SqlFindOrder and SqlAddCondition depend on that. Null gives an empty string.
std::string SqlUpperCopy(const char* text) {
    std::string s = text ? text : "";
    for (char& ch : s) ch = static_cast<char>(ChrUpper(static_cast<unsigned char>(ch)));
    return s;
}

void TrimRight(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && SqlIsBlank(text[n - 1])) text[--n] = '\0';
}

// Copies `part` into a field of `size` bytes; false when it does not fit.
bool PutPart(char* field, std::size_t size, const char* part) {
    StrCopyBounded(field, part, size);
    return std::strlen(part) < size;
}

// Codes 1 and 4 give upper case and 2 gives lower case; any other code leaves the name as written.
// SrvNamesEqual treats 3 as case-sensitive.
void MapCase(char* name, int code) {
    if (code == 1 || code == 4)
        StrUpper(name);
    else if (code == 2)
        StrLower(name);
}

// Unquotes a name written between the connection's quotes.
std::string Unquoted(const SrvConnection* c, const char* name) {
    if (!name) return "";
    // Only the first character of the connection's quote string is compared. Without a connection
    // or a quote string the name comes back unchanged.
    if (c && c->quote[0] && name[0] == c->quote[0]) {
        char out[781];
        StrUnquote(out, name, c->quote, sizeof out);
        return out;
    }
    return name;
}

bool IsQuotedName(const SrvConnection* c, const char* name) {
    return c && c->quote[0] && name && name[0] == c->quote[0];
}

// Compared without regard to case and as whole names, so "count" matches but "MAXIMUM" does not.
const char* const kAggregateNames[] = {"AVG", "COUNT", "GUB",   "LUB",     "MAX",
                                       "MIN", "SUM",   "STDEV", "VARIANCE"};

}  // namespace

// The text itself changes: trailing blanks are cut and the delimiter found is zeroed. To go on,
// pass *cursor as the next text. "a.b" with delimiter "." gives "a" with the cursor at "b", then
// "b" with the cursor at the terminator, then null. A delimiter at the very start gives an empty
// token, not null.
char* SqlNextToken(char** cursor, char* text, const char* delimiters, int nesting) {
    char* p = text;
    while (*p && SqlIsBlank(*p)) ++p;
    TrimRight(p);
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    int depth = 0;
    char quote = 0;
    for (char* s = p; *s;) {
        char ch = *s;
        if (quote) {
            if (ch == quote) {
                // A doubled quote stands for one quote inside the quoted text, so 'O''Brien' stays
                // one token. Both characters are skipped together; otherwise the first would end
                // the quoted part.
                if (s[1] == quote) {
                    s += 2;
                    continue;
                }
                quote = 0;
            }
            s = const_cast<char*>(StrNextChar(s));
            continue;
        }
        // Any of the three quote characters opens a quoted part, and only the same character
        // closes it. Delimiters and brackets inside are not looked at.
        if (ch == '"' || ch == '\'' || ch == '`') {
            quote = ch;
            ++s;
            continue;
        }
        if (nesting) {
            if (ch == '(' || ch == '[') {
                // Round and square brackets share one counter. The check for depth above zero in
                // the closing branch keeps a stray ")" from making it negative, after which no
                // delimiter would match at depth 0.
                ++depth;
            } else if ((ch == ')' || ch == ']') && depth > 0) {
                --depth;
            }
        }
        if (depth == 0 && std::strchr(delimiters, ch)) {
            *s = '\0';
            *cursor = s + 1;
            return p;
        }
        s = const_cast<char*>(StrNextChar(s));
    }
    *cursor = p + std::strlen(p);
    return p;
}

std::size_t SqlFindKeyword(const char* text, const char* keyword, int nesting) {
    if (!text) return 0;
    // The tokenizer zeroes delimiters in the copy but moves nothing, so a token's distance from
    // the start is also its offset in the caller's text. In "SELECT a FROM t" the keyword FROM
    // gives 9. With nesting, a FROM inside a bracketed subquery belongs to a larger token and does
    // not match.
    std::string copy = text;
    char* base = copy.data();
    char* cursor = base;
    while (char* token = SqlNextToken(&cursor, cursor, " \t\n\r;", nesting)) {
        if (StrEqualNoCase(token, keyword)) return static_cast<std::size_t>(token - base);
    }
    return 0;
}

const char* SqlFindFrom(const char* text) {
    std::size_t at = SqlFindKeyword(text, "FROM", 1);
    // Offset 0 counts as not found, so a text that begins with the keyword gives null too.
    return at ? text + at : nullptr;
}

const char* SqlFindWhere(const char* text) {
    std::size_t at = SqlFindKeyword(text, "WHERE", 1);
    return at ? text + at : nullptr;
}

const char* SqlFindGroup(const char* text) {
    std::size_t at = SqlUpperCopy(text).find(" GROUP ");
    // The search includes the blank before the word; the added 1 steps over it, so the result
    // points at the "G".
    return at == std::string::npos ? nullptr : text + at + 1;
}

const char* SqlFindOrder(const char* text) {
    std::size_t at = SqlUpperCopy(text).find(" ORDER ");
    return at == std::string::npos ? nullptr : text + at + 1;
}

std::string SqlAddCondition(const char* query, const char* condition) {
    std::string copy = query ? query : "";
    std::string tail;
    std::string upper = SqlUpperCopy(copy.c_str());
    // GROUP is looked for first because it precedes ORDER BY in a query; cutting there moves both
    // clauses into the tail. ORDER decides the cut only when there is no GROUP.
    std::size_t cut = upper.find(" GROUP ");
    if (cut == std::string::npos) cut = upper.find(" ORDER ");
    if (cut != std::string::npos) {
        tail = copy.substr(cut + 1);
        // The blank before the tail stays at the end of the copy, and the tail begins with its
        // keyword.
        copy.erase(cut + 1);
    }
    std::string out;
    std::size_t where = SqlFindKeyword(copy.c_str(), "WHERE", 1);
    if (where) {
        // The 6 covers "WHERE" and the delimiter after it; the minimum keeps substr within range
        // when the query ends with the keyword. "SELECT a FROM t WHERE b=1 ORDER BY a" with "c=2"
        // finds WHERE at 16, keeps 22 characters and gives "SELECT a FROM t WHERE (b=1 ) AND c=2
        // ORDER BY a". The parentheses keep an OR in the old condition from binding more loosely
        // than the new AND.
        std::size_t keep = std::min(copy.size(), where + 6);
        out = copy.substr(0, keep) + "(" + copy.substr(keep) + ") AND " + (condition ? condition : "");
    } else {
        out = copy + " WHERE " + (condition ? condition : "");
    }
    if (!tail.empty()) out += " " + tail;
    return out;
}

// Splits a reference into qualifier, owner, table and alias. A part that is too long clears the
// result but parsing goes on, so the record is filled as far as possible even when 0 is returned.
// An empty reference gives an empty record and 1.
Flag16 SrvParseTableName(const SrvConnection* c, SrvTableName* rec, const char* reference) {
    // The record is cleared before the reference is read, so the reference must not point into
    // this same record.
    std::memset(rec, 0, sizeof *rec);
    const char* ref = reference ? reference : "";
    bool ok = PutPart(rec->text, sizeof rec->text, ref);
    std::string work = ref;
    while (!work.empty() && SqlIsBlank(work.back())) work.pop_back();
    char* cursor = work.data();
    // The first blank outside quotes ends the name, and everything after it is the alias. A quoted
    // name may therefore contain blanks.
    char* name = SqlNextToken(&cursor, cursor, " ", 0);
    if (!name) return ok ? 1 : 0;
    std::string alias = cursor;
    while (!alias.empty() && SqlIsBlank(alias.front())) alias.erase(alias.begin());
    while (!alias.empty() && SqlIsBlank(alias.back())) alias.pop_back();
    if (!alias.empty()) {
        // An alias that does not fit is left out altogether, while the other parts are stored cut
        // off.
        if (alias.size() > 128)
            ok = false;
        else
            StrCopyBounded(rec->alias, alias.c_str(), sizeof rec->alias);
    }
    std::string rest = name;
    bool qualifierTaken = false, tableTaken = false;
    // Works on a writable buffer because SrvNormalizeName changes its text in place.
    auto normalised = [&](const std::string& part) {
        std::string s = part;
        s.push_back('\0');
        std::vector<char> buffer(s.begin(), s.end());
        buffer.resize(buffer.size() + 8, '\0');
        SrvNormalizeName(buffer.data(), c);
        return std::string(buffer.data());
    };
    // Cuts `rest` at the first separator outside quotes. It is false when nothing follows a
    // separator, and `rest` is left for the caller to update, so a failed split loses nothing.
    // Each character of the separator string counts as a delimiter.
    auto split = [&](const char* separator, std::string* first, std::string* remainder) {
        std::string copy = rest;
        char* cur = copy.data();
        char* head = SqlNextToken(&cur, cur, separator, 0);
        *first = head ? head : "";
        *remainder = cur;
        return !remainder->empty();
    };
    const char* sep = c && c->qualifierSeparator[0] ? c->qualifierSeparator : ".";
    // A nonzero qualifierLocation means the qualifier stands before the owner. "db.own.tab" then
    // gives qualifier "db" here, owner "own" in the next step and table "tab" at the end.
    if (c && c->qualifierUsage && c->qualifierLocation) {
        std::string first, remainder;
        if (split(sep, &first, &remainder)) {
            ok = PutPart(rec->qualifier, sizeof rec->qualifier, normalised(first).c_str()) && ok;
            qualifierTaken = true;
            rest = remainder;
        }
    }
    if (c && c->ownerUsage) {
        std::string first, remainder;
        if (split(".", &first, &remainder)) {
            ok = PutPart(rec->owner, sizeof rec->owner, normalised(first).c_str()) && ok;
            rest = remainder;
        } else if (c->qualifierUsage && c->qualifierLocation && qualifierTaken) {
            // With a leading qualifier, "own.tab" has first put "own" into the qualifier. No
            // second separator followed, so that part was really the owner and is moved. The copy
            // must come before the qualifier is emptied.
            StrCopyBounded(rec->owner, rec->qualifier, sizeof rec->owner);
            rec->qualifier[0] = '\0';
        }
    }
    // The qualifier comes last here, after the owner has already been taken off. With separator
    // "@", "own.tab@db" arrives as "tab@db" and gives table "tab" and qualifier "db".
    if (c && c->qualifierUsage && !c->qualifierLocation) {
        std::string first, remainder;
        if (split(sep, &first, &remainder)) {
            ok = PutPart(rec->table, sizeof rec->table, normalised(first).c_str()) && ok;
            ok = PutPart(rec->qualifier, sizeof rec->qualifier, normalised(remainder).c_str()) && ok;
            tableTaken = true;
        }
    }
    if (!tableTaken) ok = PutPart(rec->table, sizeof rec->table, normalised(rest).c_str()) && ok;
    // PostgreSQL finds an unqualified name through its search path, whose
    // schema need not be named after the user.
    if (c && c->ownerUsage && !rec->owner[0] && !SrvKindIs(c, "IUS") && !SrvKindIsNoCase(c, "PostgreSQL"))
        StrCopyBounded(rec->owner, c->userName, sizeof rec->owner);
    TrimRight(rec->qualifier);
    TrimRight(rec->owner);
    TrimRight(rec->table);
    TrimRight(rec->alias);
    return ok ? 1 : 0;
}

// Uses explicit ASCII ranges, so the locale has no influence and a name with any other byte is not
// plain. "_a1" passes; "1a", "a b" and the empty name do not.
Flag16 SqlIsPlainIdentifier(const char* name) {
    if (!name || !name[0]) return 0;
    for (const char* p = name; *p; ++p) {
        const char ch = *p;
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
        if (!letter && !(p != name && ((ch >= '0' && ch <= '9') || ch == '$' || ch == '#'))) return 0;
    }
    return 1;
}

std::string SqlQuoteIdentifier(const char* quote, const char* name) {
    const char* n = name ? name : "";
    const char* q = quote && quote[0] ? quote : nullptr;
    if (!q) {
        if (SqlIsPlainIdentifier(n)) return n;
        q = "\"";
    }
    std::string out = q;
    // Only the first character of the quote string is looked for and doubled: with a double quote,
    // a"b becomes "a""b".
    for (const char* p = n; *p; ++p) {
        if (*p == q[0]) out.push_back(*p);  // a quote inside the name is doubled
        out.push_back(*p);
    }
    out += q;
    return out;
}

std::string SrvQuoteIdentifier(const SrvConnection* c, const char* name) {
    return SqlQuoteIdentifier(c ? c->quote : "", name);
}

std::string SqlIdentifierPlain(const char* quote, const char* name) {
    const char* n = name ? name : "";
    return SqlIsPlainIdentifier(n) ? std::string(n) : SqlQuoteIdentifier(quote, n);
}

std::string SqlQuoteLiteral(const char* text) {
    std::string out = "'";
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\'') out.push_back('\'');
        out.push_back(*p);
    }
    out.push_back('\'');
    return out;
}

// Composes what SrvParseTableName splits, with the same settings deciding the order: "db.own.tab"
// or "own.tab@db", each part quoted. A qualifier or owner that is empty, or that the connection
// does not use, is left out with its separator.
std::string SrvQualifiedNameText(const SrvConnection* c, const char* qualifier, const char* owner,
                                 const char* table) {
    std::string out;
    const char* sep = c && c->qualifierSeparator[0] ? c->qualifierSeparator : ".";
    bool qualifierFirst = c && c->qualifierUsage && c->qualifierLocation && qualifier && qualifier[0];
    bool qualifierLast = c && c->qualifierUsage && !c->qualifierLocation && qualifier && qualifier[0];
    if (qualifierFirst) out += SrvQuoteIdentifier(c, qualifier) + sep;
    if (c && c->ownerUsage && owner && owner[0]) out += SrvQuoteIdentifier(c, owner) + ".";
    out += SrvQuoteIdentifier(c, table ? table : "");
    if (qualifierLast) out += sep + SrvQuoteIdentifier(c, qualifier);
    return out;
}

void SrvQualifiedName(const SrvConnection* c, char* out, const char* qualifier, const char* owner,
                      const char* table) {
    StrCopyBounded(out, SrvQualifiedNameText(c, qualifier, owner, table).c_str(), 781);
}

void SrvNormalizeName(char* name, const SrvConnection* c) {
    if (!name || !c) return;
    if (IsQuotedName(c, name)) {
        std::string plain = Unquoted(c, name);
        // The unquoted name is never longer than the quoted one, so the old length is a sufficient
        // bound without knowing the buffer's size. Whether the name was quoted must be tested
        // before this, since the quotes are gone afterwards and the two kinds have different case
        // rules.
        StrCopyBounded(name, plain.c_str(), std::strlen(name) + 1);
        MapCase(name, c->quotedIdentifierCase);
    } else {
        MapCase(name, c->identifierCase);
    }
}

// One quoted name is enough for both to be unquoted and compared by the quoted rule. Case counts
// only when the code that applies is 3. A null name equals nothing, not even another null.
Flag16 SrvNamesEqual(const SrvConnection* c, const char* a, const char* b) {
    if (!a || !b) return 0;
    if (IsQuotedName(c, a) || IsQuotedName(c, b)) {
        std::string ua = Unquoted(c, a), ub = Unquoted(c, b);
        if (c->quotedIdentifierCase == 3) return StrEqual(ua.c_str(), ub.c_str());
        return StrEqualNoCase(ua.c_str(), ub.c_str());
    }
    if (c && c->identifierCase == 3) return StrEqual(a, b);
    return StrEqualNoCase(a, b);
}

void SqlParseSelectItem(const SrvConnection*, SqlSelectItem* item, const char* text) {
    // Cleared before the text is read, so the text must not lie inside this item.
    std::memset(item, 0, sizeof *item);
    StrCopyBounded(item->whole, text ? text : "", sizeof item->whole);
    std::string copy = text ? text : "";
    std::string rest = copy;
    std::string table;
    // Each pass takes off one leading part, so "own.tab.col" ends with table "tab" and column
    // "col"; the owner is not kept. A fresh copy per pass leaves `rest` whole when the loop
    // breaks: "SUM(t.a) total" has its "." inside brackets and stays intact, giving column
    // "SUM(t.a)" and alias "total".
    while (rest.find('.') != std::string::npos) {
        std::string work = rest;
        char* cursor = work.data();
        char* head = SqlNextToken(&cursor, cursor, ".", 1);
        if (!head || !*cursor) break;  // the "." lies inside quotes or brackets
        table = head;
        rest = cursor;
    }
    StrCopyBounded(item->table, table.c_str(), sizeof item->table);
    std::string work = rest;
    char* cursor = work.data();
    char* column = SqlNextToken(&cursor, cursor, " \t\n\r", 1);
    if (!column) return;
    StrCopyBounded(item->column, column, sizeof item->column);
    char* alias = SqlNextToken(&cursor, cursor, " \t\n\r", 1);
    // The word AS is optional: "area AS a" and "area a" both give the alias "a".
    if (alias && StrEqualNoCase(alias, "AS")) alias = SqlNextToken(&cursor, cursor, " \t\n\r", 1);
    if (alias) StrCopyBounded(item->alias, alias, sizeof item->alias);
}

std::string SqlItemColumn(const SrvConnection* c, const std::string& item) {
    SqlSelectItem parsed;
    SqlParseSelectItem(c, &parsed, item.c_str());
    return parsed.column;
}

// Null cells and types without a case leave `out` empty, yet the result is still 1. An SQL null is
// written as the bare word NULL, which SrvKeyCondition looks for.
Flag16 SqlValueLiteral(const SrvConnection* c, char* out, const ValueCell* cell, std::size_t size,
                       int decimals) {
    if (!out || size == 0) return 1;
    out[0] = '\0';
    if (!cell) return 1;
    char text[1024];
    switch (cell->type) {
        case kValString:
        case kValChar:
        case kValStringLit:
        case kValMemo: {
            ValueToPlainText(cell, text, sizeof text, 0);
            TrimRight(text);
            // Text that is empty or only blanks becomes NULL, not a pair of apostrophes. A text
            // reading NULL is written as 'NULL' and so stays distinct from it.
            if (!text[0]) {
                StrCopyBounded(out, "NULL", size);
                return 1;
            }
            StrCopyBounded(out, SqlQuoteLiteral(text).c_str(), size);
            return 1;
        }
        case kValDecimal:
            // A negative number of decimals counts as 0.
            std::snprintf(out, size, "%.*f", decimals < 0 ? 0 : decimals, cell->num);
            return 1;
        case kValInteger:
            std::snprintf(out, size, "%ld", static_cast<long>(cell->lng));
            return 1;
        case kValSmallInt:
            std::snprintf(out, size, "%d", static_cast<int>(cell->shrt));
            return 1;
        case kValFloat:
            std::snprintf(out, size, "%.16g", cell->num);
            return 1;
        case kValDate:
            // A zero month or day marks a date without a value. Other dates use the ODBC escape
            // form, such as {d '2001-02-03'}, which the driver translates for its server.
            if (cell->date.month == 0 || cell->date.day == 0) {
                StrCopyBounded(out, "NULL", size);
            } else {
                std::snprintf(out, size, "{d '%04d-%02d-%02d'}", static_cast<int>(cell->date.year),
                              static_cast<int>(cell->date.month), static_cast<int>(cell->date.day));
            }
            return 1;
        case kValLogical:
            if (SrvKindIsNoCase(c, "IUS"))
                StrCopyBounded(out, cell->logical ? "\"T\"" : "\"F\"", size);
            else
                StrCopyBounded(out, cell->logical ? "1" : "0", size);
            return 1;
        default:
            return 1;
    }
}

// Returns 1 when the key list is loaded and the link has no aggregate; a row of an aggregate query
// stands for a group, so no key could pick it. The list may be empty even then. A successful load
// is remembered until SrvLinkSetSpatialInfo resets it, and a failed one is tried again on the next
// call.
Flag16 SrvLinkLoadTableInfo(SrvConnection* c, ServerTableLink* link) {
    if (link->tableInfoLoaded) return !link->hasAggregate && link->keyInfo ? 1 : 0;
    if (c->driverMode == 1 && SrvKindIs(c, "ACCESS")) return 0;
    delete link->keyInfo;
    link->keyInfo = nullptr;
    if (link->tableName) {
        auto* keys = new SrvLinkKeys;
        char buffer[kSrvKeyEntries * kSrvKeyEntrySize];
        std::memset(buffer, 0, sizeof buffer);
        SrvKeyInfo info{};
        // Cleared first so that a code left by an earlier call is not reported as this one's
        // error.
        c->errorCode = 0;
        Flag16 ok = SrvCallTableInfo(c, link->tableName, link->tableName->owner, link->tableName->table,
                                     buffer, &info);
        if (ok) {
            // The count comes from the driver and is held between 0 and the number of entries the
            // buffer has room for. Names lie at a fixed distance of kSrvKeyEntrySize bytes.
            int n = info.count < 0 ? 0 : (info.count > kSrvKeyEntries ? kSrvKeyEntries : info.count);
            for (int i = 0; i < n; ++i) {
                char name[130];
                StrCopyBounded(name, buffer + i * kSrvKeyEntrySize, 130);
                keys->columns.push_back(name);
            }
            link->keyInfo = keys;
            link->tableInfoLoaded = 1;
        } else {
            if (c->errorCode) SrvReportConnError(c);
            delete keys;
            link->tableInfoLoaded = 0;
        }
    }
    if (!link->keyInfo) return 0;
    if (link->hasAggregate) return 0;
    return 1;
}

// Looks at the text before the first "(" in each item's column part, so "count(*)" is tested as
// "count". It only ever sets the link's flag and does not clear one set earlier.
Flag16 SqlSelectHasAggregate(const SrvConnection* c, ServerTableLink* link,
                             const std::vector<std::string>& items) {
    Flag16 found = 0;
    for (const std::string& item : items) {
        SqlSelectItem parsed;
        SqlParseSelectItem(c, &parsed, item.c_str());
        const char* open = std::strchr(parsed.column, '(');
        if (!open) continue;
        std::string name(parsed.column, static_cast<std::size_t>(open - parsed.column));
        while (!name.empty() && SqlIsBlank(name.back())) name.pop_back();
        for (const char* a : kAggregateNames)
            if (StrEqualNoCase(name.c_str(), a)) found = 1;
    }
    if (found && link) link->hasAggregate = 1;
    return found;
}

// Call it after SrvLinkLoadTableInfo; without key information it adds nothing and returns 1. It
// returns 0 when a key is still missing and the list already has 250 items, and keys inserted
// before that stay in the list.
Flag16 SrvLinkAddKeyColumns(SrvConnection* c, ServerTableLink* link, std::vector<std::string>* items) {
    link->addedKeyColumns = 0;
    if (!link->keyInfo) return 1;
    const SrvCatalogEntry* entry = link->catalogEntry;
    for (const std::string& key : link->keyInfo->columns) {
        bool present = false;
        for (const std::string& item : *items) {
            SqlSelectItem parsed;
            SqlParseSelectItem(c, &parsed, item.c_str());
            // A "*" already brings every column, so no key needs adding.
            if (StrEqual(parsed.column, "*") || SrvNamesEqual(c, parsed.column, key.c_str())) present = true;
        }
        // On this server the spatial column counts as present even when the list lacks it; without
        // a catalogue entry its name is taken as SDO_GID.
        if (!present && SrvKindIs(c, "Oracle SDO Server")) {
            const char* spatial = entry ? entry->spatialColumn : "SDO_GID";
            if (StrEqualNoCase(key.c_str(), spatial)) present = true;
        }
        if (present) continue;
        if (items->size() >= 250) return 0;
        std::string item;
        const SrvTableName* t = link->tableName;
        // Once a table has an alias, SQL expects its columns to be named through that alias, so it
        // takes precedence over the table's own name.
        if (t && t->alias[0])
            item = SrvQuoteIdentifier(c, t->alias) + "." + SrvQuoteIdentifier(c, key.c_str());
        else if (SrvKindIs(c, "ACCESS"))
            item = SrvQuoteIdentifier(c, t ? t->table : "") + "." + SrvQuoteIdentifier(c, key.c_str());
        else
            item = std::string(t ? t->text : "") + "." + SrvQuoteIdentifier(c, key.c_str());
        // Keys go in before the geometry columns, which stay last: with 5 items and 2 geometry
        // columns the insertion is at index 3. The geometry count must not exceed the number of
        // items.
        std::size_t at = items->size() - static_cast<std::size_t>(link->geometryColumnCount);
        items->insert(items->begin() + static_cast<std::ptrdiff_t>(at), item);
        ++link->addedKeyColumns;
        // Each insertion moves the style column one place along, so its stored index moves too.
        if (entry && entry->renditionType == 1) ++link->styleColumn;
    }
    return 1;
}

Flag16 SrvKeyCondition(const SrvConnection* c, const ServerTableLink* link, const ColumnDesc* row,
                       std::string* out) {
    out->clear();
    if (!link->keyInfo) return 1;
    for (const std::string& key : link->keyInfo->columns) {
        int found = -1;
        // Declared outside the search loop because its column text, as written in the matching
        // item, goes into the condition below.
        SqlSelectItem parsed;
        for (std::size_t i = 0; i < link->columns.size(); ++i) {
            SqlParseSelectItem(c, &parsed, link->columns[i].c_str());
            if (SrvNamesEqual(c, parsed.column, key.c_str())) {
                found = static_cast<int>(i);
                break;
            }
        }
        // A key that is not among the link's columns is left out. If none is found, `out` stays
        // empty and the result is still 1.
        if (found < 0) continue;
        char literal[512];
        SqlValueLiteral(c, literal, &row[found].cell, sizeof literal, row[found].decimals);
        if (!out->empty()) *out += " AND ";
        *out += parsed.column;
        // In SQL a comparison "=NULL" is never true, so a null key needs IS NULL. Keys ID with 7
        // and D without a date give "ID=7 AND D IS NULL".
        if (StrEqual(literal, "NULL"))
            *out += std::string(" IS ") + "NULL";
        else
            *out += std::string("=") + literal;
    }
    return 1;
}

Flag16 SrvLinkSetSpatialInfo(ServerTableLink* link, const char* reference) {
    if (reference) {
        bool fresh = !link->tableName;
        if (fresh) link->tableName = new SrvTableName;
        // The existing record is reused and cleared by the parse, so the reference must not point
        // into link->tableName. If a part does not fit, the link loses its table name and 0 is
        // returned before anything below is reset.
        if (!SrvParseTableName(link->connection, link->tableName, reference)) {
            delete link->tableName;
            link->tableName = nullptr;
            return 0;
        }
    } else {
        delete link->tableName;
        link->tableName = nullptr;
    }
    // The key columns belong to the previous table; clearing the flag makes SrvLinkLoadTableInfo
    // ask the server again.
    link->tableInfoLoaded = 0;
    delete link->keyInfo;
    link->keyInfo = nullptr;
    // A borrowed entry is not this link's to free, so only the pointer is dropped below. With an
    // entry of its own the link also gives up its search buffers.
    if (link->catalogEntry && !link->catalogEntry->borrowed) {
        SrvCatalogEntryFree(link->catalogEntry);
        std::free(link->searchBlob);
        link->searchBlob = nullptr;
        link->searchBlobLength = 0;
        SdoBuffersFree(&link->oracleSearch);
    }
    link->catalogEntry = nullptr;
    link->columns.clear();
    link->sqlText.clear();
    // The same ownership rule holds for the search. Its object's data goes first, then the object
    // and the coordinate system, and the search that holds their pointers last.
    if (link->search && !link->search->borrowed) {
        if (link->search->object) {
            ObjFreeData(link->search->object);
            delete link->search->object;
        }
        delete link->search->objectCoordSys;
        delete link->search;
    }
    link->search = nullptr;
    return 1;
}
