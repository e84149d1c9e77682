#pragma once
// Opening a table from its definition file (.TAB): the definition's clauses
// are read into a fresh base record (tables/tabread.h), then the data file is
// opened through its driver and checked against the definition's columns.
#include <cstdint>

#include "core/types.h"

// What an Open Table asks for. Zero-initialised it opens the file shown, under
// the alias of its file name, read and write as its files allow.
struct OpenTableRequest {
    const char* path = nullptr;
    const char* alias = nullptr;     // null or empty: taken from the file name
    std::int16_t hide = 0;           // not in the table lists
    std::int16_t interactive = 0;    // a clashing alias or a missing file may be asked about
    std::int16_t readOnly = 0;       // opened read-only whatever the files allow
    std::int16_t counted = 0;        // an open that a matching close takes back (layers, sheets)
    std::int16_t noSave = 0;         // the table is never saved (kept on the table record)
    const char* password = nullptr;  // an Access database's password
    // Text from outside opens it: a table linked to a server or read live
    // from one is refused, and every table its open opens in turn (a view's
    // or a saved query's own Open Table lines, a drill-down's components)
    // opens read-only and local-only too.
    std::int16_t localOnly = 0;
};

// 1 when the table is open (newly or already); 0 after a report. The table
// becomes the last-opened table.
Flag16 OpenTableDefinition(const OpenTableRequest& request);
// Whether an open for text from outside (localOnly) is running: what runs
// inside it (a definition's statements, their expressions) is restricted too.
bool TableOpenLocalOnlyRunning();
// The same with no further options: the reopens and copies inside the program.
Flag16 OpenTableDefinitionSimple(const char* path, const char* alias, int hide, int interactive, int readOnly,
                                 int counted);
