#pragma once
// Opening a table from its definition file (.TAB): the definition is run into
// a fresh base record, then the data file is opened through its driver and
// checked against the definition's columns.
#include "core/types.h"

// 1 when the table is open (newly or already); 0 after a report. noSave is
// kept on the table record; the password, noIndex and denyWrite belong to the
// Access driver and wfsOptions to WFS tables, which this build does not open.
Flag16 OpenTableDefinition(const char* path, const char* alias, int hide, int interactive, int readOnly,
                           int counted, const char* password, int noSave, int noIndex, int denyWrite,
                           const void* wfsOptions);
// 1 when the table is open (newly or already); 0 after a report. An empty
// alias is taken from the file name. The table becomes the last-opened table.
Flag16 OpenTableDefinitionSimple(const char* path, const char* alias, int hide, int interactive, int readOnly,
                                 int counted);
