/*
 * Registers the Import and Export statement handlers, or withdraws them by passing null.
 */
#include "interchange/filestmts.h"

#include "kestrel/dispatch.h"
#include "kestrel/kwids.h"

void InterchangeStatementsInstall(int on) {
    StatementInstall(kKwImport, 0, on ? ImportStatement : nullptr);
    StatementInstall(kKwExport, 0, on ? ExportStatement : nullptr);
}
