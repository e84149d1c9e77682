// Pack Table: the words say which parts are packed; the table engine does it.
#include "kestrel/packstmt.h"

#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "tables/tablepack.h"

Flag16 PackTableStatement() {
    AdvanceToken();  // "pack"
    if (!ExpectKeyword(kKwTable)) return 0;
    char name[32];
    TableRec* table = ParseOpenTable(name);
    if (!table) return 0;
    PackRequest request{table, 0, 0};
    for (;;) {
        if (TestKeyword(kKwGraphic)) {
            AdvanceToken();
            request.objects = 1;
        } else if (TestKeyword(kKwData)) {
            AdvanceToken();
            request.data = 1;
        } else {
            break;
        }
    }
    if (!request.objects && !request.data) {
        ReportExpected(kKwData);
        return 0;
    }
    // Interactive asks nothing more here: pending edits are refused either way.
    if (TestKeyword(kKwInteractive)) AdvanceToken();
    return PackTable(&request);
}
