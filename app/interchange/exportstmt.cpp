// The Export statement: Export <table> Into <file> [Type <kind>] <the kind's clauses>.
// DXF: [Overwrite] [Preserve MultiPolygonRgns As Blocks] [Preserve AttributeData]
//   [ASCII [DecimalPlaces n] | Binary] [Version 12|13]
//   [Transform (x1, y1) (x2, y2) (x3, y3) (x4, y4)]  (the drawing's rectangle, then the table's)
// DBF: [Overwrite] [CharSet "name"]
// ASCII, CSV: [Overwrite] [Delimiter "c"|code] [CharSet "name"] [Titles]
#include <string>

#include "core/errors.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "interchange/filestmts.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"

namespace {

// The kinds this build writes; the others are refused by name.
// The interchange kind is known by its word and extension, but no writer of
// its files is built: it is refused as that kind, and nothing is written.
Flag16 InterchangeExportRefused(const std::string&, const std::string&) {
    ReportError(kSevError, kMsgNotAvailable, "Export to OVF interchange files");
    return 0;
}

const ExportKind kExportKinds[] = {
    {"OVF", ".ovf", InterchangeExportRefused}, {"DXF", ".dxf", DxfExportClauses},
    {"DBF", ".dbf", DbfExportClauses},         {"ASCII", ".txt", TextExportClauses},
    {"CSV", ".csv", CsvExportClauses},
};

}  // namespace

Flag16 ExportStatement() {
    AdvanceToken();  // "export"
    char alias[32];
    if (!ParseNameExpr(alias)) return 0;
    if (!ExpectKeyword(kKwInto)) return 0;
    MemHandle h = nullptr;
    if (!ParsePathExpr(&h)) return 0;
    std::string path = h ? static_cast<const char*>(h) : "";
    FreeHandle(&h);
    PathFixSeparators(path.data());
    std::string word;
    if (TestKeyword(kKwType)) {
        AdvanceToken();
        if (!ParseTypeWord(&word)) return 0;
    }
    std::size_t dot = path.rfind('.'), slash = path.find_last_of("/\\");
    std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
    for (const ExportKind& k : kExportKinds) {
        bool chosen = word.empty() ? StrEqualNoCase(extension.c_str(), k.extension)
                                   : StrEqualNoCase(word.c_str(), k.word);
        if (chosen) return k.run(alias, path);
    }
    std::string name = "Export to " + (word.empty() ? extension : word) + " files";
    ReportError(kSevError, kMsgNotAvailable, name.c_str());
    return 0;
}
