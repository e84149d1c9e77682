#pragma once
// Oracle's older relational spatial model (storage kind 8): the business
// table's spatial column holds a geometry id; beside it the geometry table
// (the table's name and "_SDOGEOM") holds one row per piece of each geometry
// (SDO_GID, the element SDO_ESEQ, its type SDO_ETYPE, the row's place
// SDO_SEQ and a fixed number of coordinate pairs SDO_X1, SDO_Y1, ...), and
// the layer table ("_SDOLAYER") says how many ordinates a row holds. A query
// gets the geometry table, its join and an ordering that keeps the rows of
// one geometry together; the reader makes one object of them.
#include <cstddef>
#include <string>
#include <vector>

#include "core/types.h"
#include "geometry/rect.h"

struct CurrentStylesRec;
struct MapObject;
struct ServerTableLink;
struct SrvCatalogEntry;
struct SrvConnection;
struct SrvSearchRecord;
struct SrvStatement;

// On "Oracle SDO Server": whether the table's layer table gives the
// ordinates a row holds; with a link, its ordinatePairs become half of them.
// What the probe raises is cleared.
Flag16 SrvOracleOrdinateCount(SrvConnection* connection, ServerTableLink* link, const char* tableText);

// The geometry items of a kind-8 query in place of the item at index: the
// geometry id (which stays an ordinary column), the element type, element
// and row numbers, and the coordinate pairs. 0 without a catalogue entry.
Flag16 SqlSelectAddSdoColumns(const SrvConnection* connection, ServerTableLink* link,
                              std::vector<std::string>* items, const char* correlation, std::size_t index);
// The pieces the joins step adds, with the table as the join names it and
// the geometry table: the geometry table in the FROM list (once), the join
// on the geometry id after the WHERE clause, and the ordering keys after the
// query's own (0 for a grouped query, which cannot be read as geometry rows).
Flag16 SqlFromAddSdoGeomTable(const SrvConnection* connection, std::string* from,
                              const std::string& geometryTable);
Flag16 SqlWhereAddSdoJoin(const SrvConnection* connection, const ServerTableLink* link, std::string* where,
                          const std::string& table, const std::string& geometryTable);
Flag16 SqlAddSdoOrder(const SrvConnection* connection, const ServerTableLink* link, std::string* tail,
                      const std::string& table, const std::string& geometryTable);
// All three for the link's table, when its ordinate count can be read.
Flag16 SrvSdoAddJoins(SrvConnection* connection, ServerTableLink* link, std::string* from, std::string* where,
                      std::string* tail);

// The keys after a row's own that keep the rows of one geometry together in
// their order (", " and the geometry table's element and row numbers); empty
// for other tables.
std::string SrvSdoRowOrder(const SrvConnection* connection, const ServerTableLink* link);

// The server condition of a rectangle (of the table's coordinates): every
// row comes ("1=1") and the objects are sifted here, by the search object
// already set or else by the rectangle, which becomes it.
void SqlCondOracleSdoRect(const SrvCatalogEntry* entry, SrvSearchRecord* search, const DRect& rect,
                          std::string* out);

// The rows of one geometry, from the current row on, as one object: a point,
// a polyline of one section per element or a region of one ring per element.
// The row after them stays for the next fetch; the statement stands on the
// geometry's first row again. With refine set, 0 for an object outside the
// search (the row is left out).
Flag16 SdoRowsToObject(SrvConnection* connection, ServerTableLink* link, SrvStatement* statement,
                       MapObject* object, const CurrentStylesRec& style, int refine);
