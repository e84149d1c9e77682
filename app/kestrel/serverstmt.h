#pragma once
// The Server statements: connections and statements of the remote-database
// layer driven by number (disconnect, transactions, fetch, bind, close), and
// the fillers of that layer's hook table.
#include <cstdint>

#include "core/types.h"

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
