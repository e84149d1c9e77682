#pragma once
// The pieces of SQL that depend on how a server table stores its geometry
// (the storage kind of its catalogue row): recognising and writing the
// geometry select items, and the columns, values and assignments of a row
// write.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/srv/srvabi.h"

struct CurrentStylesRec;
struct MapObject;
struct ServerTableLink;
struct SrvCatalogEntry;

// Whether items index, index + 1 (and index + 2) name the X, Y (and key) columns.
Flag16 SrvXYTileItemsAt(const SrvConnection* connection, const ServerTableLink* link,
                        const std::vector<std::string>& items, std::size_t index);
Flag16 SrvXYItemsAt(const SrvConnection* connection, const ServerTableLink* link,
                    const std::vector<std::string>& items, std::size_t index);
// Geometry functions of the spatial extension; the entry's class follows the function.
Flag16 SrvIsExtensionGeometryItem(const SrvConnection* connection, SrvCatalogEntry* entry, const char* item);
Flag16 SrvIsExtensionFunctionItem(const SrvConnection* connection, SrvCatalogEntry* entry, const char* item);
Flag16 SrvIsOracleGeometryItem(const SrvConnection* connection, SrvCatalogEntry* entry, const char* item);

// Writers of the geometry items; they update the item list.
Flag16 SqlTokensMerge(const SrvConnection* connection, const ServerTableLink* link,
                      std::vector<std::string>* items, int rewrite, std::size_t index);
Flag16 SrvPointXYItems(const ServerTableLink* link, std::vector<std::string>* items, const char* alias,
                       const char* quote, std::size_t index);
Flag16 SrvOracleGeometryItem(const SrvConnection* connection, const ServerTableLink* link,
                             std::vector<std::string>* items, const char* alias, int rewrite,
                             std::size_t index);

// The geometry columns and values of an INSERT, or the assignment of an
// UPDATE, by the table's storage kind.
// The style clauses of an object by its kind: a point's or multipoint's
// symbol, a line's pen, an area's border pen and brush, a collection's parts'.
std::string SrvObjectStyleClause(const MapObject* object);
// Those clauses when the table's storage kind takes the object's kind; else
// empty and 0.
Flag16 SrvObjectStyleText(std::string* out, const MapObject* object, const ServerTableLink* link,
                          const SrvConnection* connection);
// Whether the object's style is the catalogue's default for its kind.
Flag16 SrvStyleIsDefault(const CurrentStylesRec* styles, const MapObject* object);
// A table with a per-row style column (rendition type 1): the column and the
// literal of an object's style there (NULL for the default style or no
// object); both empty for other tables.
Flag16 SrvStyleColumnParts(const SrvConnection* connection, ServerTableLink* link, const MapObject* object,
                           std::string* column, std::string* literal);
Flag16 SrvGeometryInsertParts(const SrvConnection* connection, ServerTableLink* link, const MapObject* object,
                              std::string* columns, std::string* values);
Flag16 SrvGeometryUpdateParts(const SrvConnection* connection, ServerTableLink* link, const MapObject* object,
                              std::string* assignment);
Flag16 SrvGeometryInsertValues(const SrvCatalogEntry* entry, const char* quote, const MapObject* object,
                               std::string* columns, std::string* values);
Flag16 SrvGeometryAssignment(const SrvCatalogEntry* entry, const MapObject* object, const char* quote,
                             std::string* out);
std::int16_t CountChar(const char* text, char ch);
