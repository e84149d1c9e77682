// Create Report From Table: the table copied into an Access database beside
// the new report, which the report designer starts on. The designer lays
// the report out itself: the component that the program would drive to lay
// it out without the designer's window does not exist here, so a report made
// without Interactive is refused with the message that says so.
#include "docwins/reportcreate.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "dialogs/prefsfile.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/reportlink.h"
#include "res/msgids.h"
#include "tables/savecopy.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

constexpr FileKind kReportKind = 70;         // .rpt
constexpr FileKind kReportDataKind = 63;     // .mdb
constexpr FileKind kReportRowKeysKind = 62;  // .aid

bool ReportFileExists(const std::string& path) {
    return PathAccess(path.c_str(), 0) == 0;
}

std::string ReportWithKind(const std::string& path, FileKind kind) {
    char out[kPathSize];
    PathCopyWithKindExt(out, path.c_str(), kind);
    return out;
}

// The name the report and its data take from the table: its file's name without extension.
std::string TableBaseName(TableRec* t) {
    char path[kPathSize] = "";
    if (t->baseCount > 0 && t->bases[0] && t->bases[0]->definition > 0)
        FileGetPath(t->bases[0]->definition, path);
    std::string name = path[0] ? path : t->alias;
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// A new report's folder: the one remembered for reports, else that of
// tables, else the current one; it is remembered for reports.
std::string ReportFolder() {
    char folder[kPathSize] = "";
    PrefsGetKindFolder(kReportKind, folder, sizeof folder);
    if (!folder[0] || !PathIsFolder(folder)) {
        PrefsGetKindFolder(1, folder, sizeof folder);
        if (!folder[0] || !PathIsFolder(folder)) CurrentFolderGet(folder);
        PrefsSetKindFolder(kReportKind, folder);
    }
    std::string f = folder;
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

// The table copied into the data file, as a table named after the report;
// the definition the copy made goes with its row keys (the report reads the
// database itself, and a definition without its row keys would not open).
Flag16 ReportPrepareData(TableRec* table, const std::string& dataPath, const std::string& reportBase) {
    // Beside the database: rows are written only into a database beside its definition.
    const std::string folder = dataPath.substr(0, dataPath.rfind('/') + 1);
    char definition[kPathSize];
    if (!TempFileNameExt(definition, folder.c_str(), ".TAB")) {
        ReportError(kSevError, kMsgCreateFailed);
        return 0;
    }
    BaseTableRec named{};
    named.file.driverType = kDriverAccess;
    DriverBlockInit(kDriverAccess, &named.file.block);
    named.file.block.access.owner = &named;
    TableDefinitionExtras* x = TableDefinitionExtrasFor(&named, 1);
    Flag16 ok = x != nullptr;
    if (ok) {
        StrCopyBounded(x->accessTable, reportBase.c_str(), sizeof x->accessTable);
        StrCopyBounded(x->dataFile, dataPath.c_str(), sizeof x->dataFile);
        ok = SaveTableCopy(table, definition, kDriverAccess, &named.file.block, 0, nullptr, -1, nullptr);
    }
    TableDefinitionExtrasDrop(&named);
    PathRemove(definition);
    PathRemove(ReportWithKind(definition, kReportRowKeysKind).c_str());
    return ok;
}

}  // namespace

Flag16 CreateReport(std::string* reportPath, const char* alias, int interactive) {
    if (!ReportDesignerLocate() || !interactive) {
        ReportError(kSevError, kMsgReportDesignerMissing);
        return 0;
    }
    TableRec* table = nullptr;
    if (!FindTableByName(alias, nullptr, &table) || !table) {
        ReportError(kSevError, kMsgTableNotOpen, alias);
        return 0;
    }
    std::string report, data;
    if (!reportPath->empty()) {
        report = *reportPath;
        data = ReportWithKind(report, kReportDataKind);
    } else {
        const std::string first = ReportFolder() + TableBaseName(table) + " Report";
        std::string name = first;
        for (unsigned n = 1; n < 1000; ++n) {
            if (!ReportFileExists(ReportWithKind(name, kReportKind)) &&
                !ReportFileExists(ReportWithKind(name, kReportDataKind)))
                break;
            char numbered[kPathSize];
            std::snprintf(numbered, sizeof numbered, "%s %u", first.c_str(), n);
            name = numbered;
        }
        report = ReportWithKind(name, kReportKind);
        data = ReportWithKind(name, kReportDataKind);
        *reportPath = report;
    }
    // The report's base name: its file name cut at the first '.'.
    std::string base = report.substr(report.rfind('/') == std::string::npos ? 0 : report.rfind('/') + 1);
    if (base.find('.') != std::string::npos) base.resize(base.find('.'));
    if (!ReportPrepareData(table, data, base)) return 0;
    return ReportDesignerRunNew(report.c_str(), data.c_str());
}

Flag16 CreateReportStatement() {
    AdvanceToken();  // "report"
    if (!ExpectKeyword(kKwFrom) || !ExpectKeyword(kKwTable)) return 0;
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    std::string path;
    bool into = false, interactive = false;
    while (HaveToken() && !StatementEndsHere()) {
        if (TestKeyword(kKwInto)) {
            AdvanceToken();
            MemHandle h = nullptr;
            if (!ParseReportPathExpr(&h)) return 0;
            path = h ? static_cast<const char*>(h) : "";
            FreeHandle(&h);
            into = true;
        } else if (TestKeyword(kKwInteractive)) {
            AdvanceToken();
            interactive = true;
        } else {
            char text[32] = {};
            CurrentTokenText(text, sizeof text);
            ReportError(kSevError, kMsgSyntax, text);
            return 0;
        }
    }
    // Without a file the report is made interactively.
    if (!into) interactive = true;
    if (!path.empty()) {
        char buffer[kPathSize];
        StrCopyBounded(buffer, path.c_str(), sizeof buffer);
        PathFixSeparators(buffer);
        if (!PathMakeAbsoluteChecked(buffer)) {
            ReportError(kSevError, kMsgFileNameTooLong, "260");
            return 0;
        }
        path = buffer;
    }
    return CreateReport(&path, name, interactive ? 1 : 0);
}
