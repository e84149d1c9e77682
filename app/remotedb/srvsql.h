#pragma once
// The SQL text routines of the remote-database layer: the tokenizer that
// keeps quotes and brackets together, keyword search, adding a condition to a
// query, table references split into their parts and composed by the
// connection's naming rules, select items, the SQL literal of a value, and
// the key columns of a linked table.
#include <cstddef>
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/srv/srvabi.h"

struct ColumnDesc;
struct ServerTableLink;
struct ValueCell;

// The next token of a writable text (Algorithms of the tokenizer): the
// token's start, its delimiter overwritten with a zero; null when the rest is
// empty after leading white space. With nesting, "(" ")" and "[" "]" keep
// their text together.
char* SqlNextToken(char** cursor, char* text, const char* delimiters, int nesting);
// Offset of the first token equal to the keyword (0: not found, also at 0).
std::size_t SqlFindKeyword(const char* text, const char* keyword, int nesting);
const char* SqlFindFrom(const char* text);
const char* SqlFindWhere(const char* text);
const char* SqlFindGroup(const char* text);
const char* SqlFindOrder(const char* text);
// The condition added before a GROUP or ORDER tail, in parentheses with an old one.
std::string SqlAddCondition(const char* query, const char* condition);

// 1 when every part fitted.
Flag16 SrvParseTableName(const SrvConnection* connection, SrvTableName* name, const char* reference);
// The quoted, qualified name (at most 780 characters) into out (781 bytes).
void SrvQualifiedName(const SrvConnection* connection, char* out, const char* qualifier, const char* owner,
                      const char* table);
std::string SrvQualifiedNameText(const SrvConnection* connection, const char* qualifier, const char* owner,
                                 const char* table);
// In place: unquoted and case-mapped by the connection's rules.
void SrvNormalizeName(char* name, const SrvConnection* connection);
Flag16 SrvNamesEqual(const SrvConnection* connection, const char* a, const char* b);
// A name SQL takes without quotes: letters and "_", then also digits, "$"
// and "#".
Flag16 SqlIsPlainIdentifier(const char* name);
// The one writer of a name into SQL text, whoever gave the name (the user, a
// file or the server's own catalogue): between the identifier quote, inner
// quotes doubled. A server that quotes nothing takes a plain name as it is
// and any other between the standard's double quotes, so no name can end
// early.
std::string SqlQuoteIdentifier(const char* quote, const char* name);
// The same with the connection's identifier quote.
std::string SrvQuoteIdentifier(const SrvConnection* connection, const char* name);
// A name that the server's dialect writes without quotes (its case rules
// then apply): a plain identifier as it is, any other quoted as above.
std::string SqlIdentifierPlain(const char* quote, const char* name);
// A text between apostrophes, inner apostrophes doubled: the one way values
// and names reach statement text as literals.
std::string SqlQuoteLiteral(const char* text);

struct SqlSelectItem {
    char table[129];
    char column[129];
    char alias[129];
    char whole[781];
};
void SqlParseSelectItem(const SrvConnection* connection, SqlSelectItem* item, const char* text);
// The column part of a select item.
std::string SqlItemColumn(const SrvConnection* connection, const std::string& item);

// The SQL literal of a value; 1 (an unknown type writes nothing).
Flag16 SqlValueLiteral(const SrvConnection* connection, char* out, const ValueCell* cell, std::size_t size,
                       int decimals);

Flag16 SrvLinkLoadTableInfo(SrvConnection* connection, ServerTableLink* link);
Flag16 SqlSelectHasAggregate(const SrvConnection* connection, ServerTableLink* link,
                             const std::vector<std::string>& items);
Flag16 SrvLinkAddKeyColumns(SrvConnection* connection, ServerTableLink* link,
                            std::vector<std::string>* items);
// The condition that picks one row by its key values: the row's columns
// follow the link's select items.
Flag16 SrvKeyCondition(const SrvConnection* connection, const ServerTableLink* link, const ColumnDesc* row,
                       std::string* out);
// Resets the link and, with a reference, parses it as the link's table.
Flag16 SrvLinkSetSpatialInfo(ServerTableLink* link, const char* reference);
