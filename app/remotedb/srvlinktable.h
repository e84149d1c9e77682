#pragma once
// Tables linked to a server: a native table that holds a local copy of a
// server query's rows (and objects, for mappable tables), with what it needs
// in its metadata to read them again (Server Refresh) and to send its
// committed changes back to the server; Unlink makes it a plain table.
#include "core/types.h"

struct BaseTableRec;

struct SrvConnection;

// Server Link Table: toolkit and path may be null or empty; a live
// connection is used as it is, else one is made from the connect string.
Flag16 ServerLinkTable(const char* query, const char* connectString, const char* toolkit, const char* alias,
                       const char* path, int readOnly, SrvConnection* live = nullptr);
Flag16 ServerTableRefresh(const char* alias);
Flag16 UnlinkTable(const char* alias);
// The pending edit of a linked table sent to its server in one transaction.
// A row changed on the server since it was read: mode 0 asks through the
// commit-conflict handler, mode 1 stops the commit. A new row whose key the
// server makes gets that key in the local copy.
Flag16 ServerCommit(BaseTableRec* base, int mode);
