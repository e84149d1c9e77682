// The Export and Import statements' delimited-text kinds: an open table's
// rows written as a text file of delimited fields (ASCII, tab by default;
// CSV, comma by default), and such a file read into a new native table.
// Both write beside the destination and rename over it once complete.
//   Export ... ASCII|CSV: [Overwrite] [Delimiter "c"|code] [CharSet "name"] [Titles]
//   Import ... ASCII|CSV: [Delimiter "c"|code] [Titles] [CharSet "name"] [Into "table"] [Overwrite]
#include <string>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "interchange/filestmts.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/register.h"
#include "tables/savecopy.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"
#include "values/value.h"

namespace {

// What the clauses gave. The delimiter has no default here, so it must be set before TextClauses
// runs; charset -1 means not given and becomes the system's, and an empty into means the table's
// path is derived from the source.
struct TextFileClauses {
    int delimiter;
    int titles = 0;
    std::int16_t charset = -1;
    bool overwrite = false;
    std::string into;
};

// Entered on "Delimiter": a character in a string, or its code.
Flag16 TextDelimiterClause(int* delimiter) {
    AdvanceToken();
    // A string literal is sorted out first, so a quoted digit is taken as a character and not as a
    // code.
    if (HaveToken() && CurrentToken()->type != kValStringLit && TestKeyword(kWantNumber)) {
        std::int32_t code = 0;
        // Only the low byte counts: 300 becomes 44, the comma.
        if (!ParseIntExpr(&code)) return 0;
        *delimiter = code & 0xFF;
    } else {
        MemHandle h = nullptr;
        if (!ParseStringExpr(&h)) return 0;
        // An empty string stands for a tab.
        const char* text = h ? static_cast<const char*>(h) : "";
        *delimiter = text[0] ? static_cast<unsigned char>(text[0]) : '\t';
        FreeHandle(&h);
    }
    // Tested after both forms, so a code such as 256, whose low byte is 0, is refused too.
    if (*delimiter == 0 || *delimiter == '"' || *delimiter == '\n' || *delimiter == '\r') {
        ReportError(kSevError, kMsgPlainText, LoadResString(kMsgTextDelimiterRefused));
        return 0;
    }
    return 1;
}

// Takes the clauses in any order, a repeated one replacing the earlier value. The first word that
// is no clause ends the loop with success and is left for the caller; in an export that includes
// Into.
Flag16 TextClauses(TextFileClauses* c, bool import) {
    for (;;) {
        KeywordId id = HaveToken() ? CurrentKeyword() : 0;
        if (id == kKwOverwrite) {
            AdvanceToken();
            c->overwrite = true;
        } else if (id == kKwDelimiter) {
            if (!TextDelimiterClause(&c->delimiter)) return 0;
        } else if (id == kKwTitles) {
            AdvanceToken();
            c->titles = 1;
        } else if (id == kKwCharset) {
            if (!ParseCharsetClause(&c->charset)) return 0;
        } else if (id == kKwInto && import) {
            AdvanceToken();
            MemHandle h = nullptr;
            if (!ParseTablePathExpr(&h)) return 0;
            c->into = h ? static_cast<const char*>(h) : "";
            FreeHandle(&h);
            PathFixSeparators(c->into.data());
        } else {
            return 1;
        }
    }
}

Flag16 TextExport(const std::string& alias, const std::string& path, int delimiter) {
    TextFileClauses c;
    c.delimiter = delimiter;
    if (!TextClauses(&c, false)) return 0;
    TableRec* t = nullptr;
    if (!FindTableByName(alias.c_str(), nullptr, &t) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, alias.c_str());
        return 0;
    }
    char found[kPathSize];
    // Checked only after all clauses are read, since Overwrite may stand last.
    if (!c.overwrite && PathFindCase(path.c_str(), found, sizeof found)) {
        ReportError(kSevError, kMsgExportFileExists, path.c_str());
        return 0;
    }
    DriverBlock block;
    DriverBlockInit(kDriverText, &block);
    block.text.delimiter = static_cast<std::uint8_t>(c.delimiter);
    block.text.titles = static_cast<std::uint8_t>(c.titles);
    block.text.charset = c.charset >= 0 ? c.charset : SysCharset();
    return SaveTableCopy(t, path.c_str(), kDriverText, &block, 1, nullptr, -1, nullptr);
}

// The text file is read through a definition of its own in the private
// temporary folder, and its rows saved as the new table.
Flag16 TextImport(const std::string& source, int delimiter) {
    TextFileClauses c;
    c.delimiter = delimiter;
    if (!TextClauses(&c, true)) return 0;
    std::string target = c.into;
    if (target.empty()) {
        // Without Into the table takes the source's path with the table extension in place of its
        // own.
        char tab[kPathSize];
        PathCopyWithKindExt(tab, source.c_str(), kFileKindTab);
        target = tab;
    }
    char found[kPathSize];
    if (!c.overwrite && PathFindCase(target.c_str(), found, sizeof found)) {
        ReportError(kSevError, kMsgExportFileExists, target.c_str());
        return 0;
    }
    char sourcePath[kPathSize];
    StrCopyBounded(sourcePath, source.c_str(), sizeof sourcePath);
    // The definition lies in the temporary folder, so a relative source path written into it would
    // no longer be relative to the place the user meant.
    PathMakeAbsolute(sourcePath);
    char definition[kPathSize];
    if (!TempFileNameExt(definition, nullptr, "TAB")) {
        ReportError(kSevError, kMsgCreateFailed);
        return 0;
    }
    // Removes the definition on every return from here on. It runs after the table opened from it
    // has been closed.
    struct RemoveDefinition {
        const char* path;
        ~RemoveDefinition() { PathRemove(path); }
    } removeDefinition{definition};
    DriverTypeOptions options{};
    options.charset = c.charset >= 0 ? c.charset : SysCharset();
    options.delimiter = c.delimiter;
    options.titles = c.titles;
    if (!RegisterTableWrite(definition, sourcePath, kDriverText, options)) return 0;
    char alias[32];
    // A unique alias keeps the lookup and the close below from reaching a table the user has open.
    MakeUniqueTableName("Imported", alias);
    if (!OpenTableDefinitionSimple(definition, alias, 1, 0, 1, 0)) return 0;
    TableRec* t = nullptr;
    Flag16 ok = FindTableByName(alias, nullptr, &t) && t;
    if (ok) ok = SaveTableCopy(t, target.c_str(), kDriverNative, nullptr, 0, nullptr, -1, nullptr);
    // Reached after a failed save as well, so the temporary table does not stay open.
    CloseTableByName(alias, 0);
    return ok;
}

}  // namespace

Flag16 TextExportClauses(const std::string& table, const std::string& path) {
    return TextExport(table, path, '\t');
}

Flag16 CsvExportClauses(const std::string& table, const std::string& path) {
    return TextExport(table, path, ',');
}

Flag16 TextImportClauses(const std::string& source) {
    return TextImport(source, '\t');
}

Flag16 CsvImportClauses(const std::string& source) {
    return TextImport(source, ',');
}
