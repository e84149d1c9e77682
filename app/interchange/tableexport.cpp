// The Export statement's dBASE kind: an open table's rows written as a dBASE
// file, beside the destination first and renamed over it once complete.
//   DBF: [Overwrite] [CharSet "name"]
#include <string>

#include "core/charset.h"
#include "core/errors.h"
#include "core/path.h"
#include "interchange/filestmts.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/savecopy.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

Flag16 DbfExportClauses(const std::string& alias, const std::string& path) {
    bool overwrite = false;
    std::int16_t charset = -1;
    for (;;) {
        KeywordId id = HaveToken() ? CurrentKeyword() : 0;
        if (id == kKwOverwrite) {
            AdvanceToken();
            overwrite = true;
        } else if (id == kKwCharset) {
            if (!ParseCharsetClause(&charset)) return 0;
        } else {
            break;
        }
    }
    TableRec* t = nullptr;
    if (!FindTableByName(alias.c_str(), nullptr, &t) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, alias.c_str());
        return 0;
    }
    char found[kPathSize];
    if (!overwrite && PathFindCase(path.c_str(), found, sizeof found)) {
        ReportError(kSevError, kMsgExportFileExists, path.c_str());
        return 0;
    }
    DriverBlock block;
    DriverBlockInit(kDriverDbase, &block);
    block.dbf.charset = charset >= 0 ? charset : SysCharset();
    return SaveTableCopy(t, path.c_str(), kDriverDbase, &block, 1, nullptr, -1, nullptr);
}
