#pragma once
// The Server statements: connections and statements of the remote-database
// layer driven by number (disconnect, transactions, fetch, bind, close), and
// the fillers of that layer's hook table.
#include <cstdint>

#include "core/types.h"

struct CoordSysRec;
struct MapObject;
struct SrvConnection;

Flag16 ServerStatement();
// The open connection numbered n, checked against the session; null, with
// message 961 when there is no such connection, or the check's own report.
SrvConnection* ServerConnectionOf(std::int32_t number);
// Unlink table: a linked table becomes a plain local table.
Flag16 UnlinkStatement();
struct TableTypeOptions;
// Register Table with Type ODBC: the definition of a live server table.
Flag16 RegisterServerTable(const char* definitionPath, const TableTypeOptions& options);
// Fills the remote-database layer's calls up (statement text, Esc, style text).
void ServerStatementsStart();
// The selection's objects combined into one in its table's system, then
// carried into the system given (the search area of server tables and of
// WFS conditions); 0 for an empty selection or one without objects.
Flag16 SelectionCombinedObject(const CoordSysRec* coordSys, MapObject* out);
