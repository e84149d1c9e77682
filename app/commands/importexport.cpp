// Table > Import and Export: the kind the file dialog returns chooses the
// reader or writer; drawings go through the DXF front end, tables through
// the Import and Export statements.
#include <string>
#include <vector>

#include "commands/pickers.h"
#include "commands/tablecmds.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/prefsfile.h"
#include "frame/recent.h"
#include "interchange/dxfcommand.h"
#include "kestrel/runtext.h"
#include "res/msgids.h"
#include "tables/predicates.h"

namespace {

constexpr int kInterchangeKind = 22;
constexpr int kDxfKind = 26;
constexpr int kGmlKind = 81;
constexpr int kDelimitedKind = 4;
constexpr int kDbaseKind = 18;
constexpr int kCsvKind = 85;

int gImportKind = kInterchangeKind;
int gExportKind = kInterchangeKind;

std::string ImpExpFolderOf(const char* path) {
    std::string p = path ? path : "";
    std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

bool ImpExpExists(const char* path) {
    char found[kPathSize];
    return PathFindCase(path, found, sizeof found) != 0;
}

// A kind no reader or writer is built for is named by its extension.
void ReportKindNotAvailable(const char* what, int kind) {
    std::string name = std::string(what) + " " + FileKindExtension(kind) + " files";
    ReportError(kSevError, kMsgNotAvailable, name.c_str());
}

Flag16 ImportStatementRun(const char* source, const char* target) {
    std::string text = "Import " + QuotedPath(source) + " Into " + QuotedPath(target);
    if (ImpExpExists(target)) text += LoadResString(kStrExportOverwrite);
    return RunStatementText(text.c_str(), 1);
}

// The export statement of the table kinds: the type word, then the options
// of a delimited file (a tab needs no clause).
Flag16 ExportDelimitedRun(const char* alias, const char* path, int kind) {
    const char* word = kind == kDbaseKind ? "\"DBF\"" : kind == kCsvKind ? "\"CSV\"" : "\"ASCII\"";
    std::string text = MessageFill(LoadResString(kStrExportInto), {alias, QuotedPath(path).c_str(), word});
    if (ImpExpExists(path)) text += LoadResString(kStrExportOverwrite);
    if (kind != kDbaseKind) {
        char delimiter = kind == kCsvKind ? ',' : '\t';
        if (delimiter != '\t') text += std::string(" Delimiter \"") + delimiter + "\"";
    }
    text += std::string(" CharSet \"") + CsName(SysCharset()) + "\"";
    if (kind != kDbaseKind) text += " Titles";
    return RunStatementText(text.c_str(), 1);
}

}  // namespace

Flag16 OpenFileByKind(const char* path, int kind) {
    if (kind == kDxfKind) return DxfImportFile(path);
    if (kind == kGmlKind) {
        ReportKindNotAvailable("Import of", kind);
        return 0;
    }
    char target[kPathSize] = {};
    PathCompanionName(target, path);
    FileKind targetKind = 1;
    if (FileDlgSaveAs(target, LoadResString(kStrSaveImportedTable), 0x40060, &targetKind, nullptr, nullptr) !=
        2)
        return 0;
    Flag16 ok = ImportStatementRun(path, target);
    RecentFilesAdd(target, 1, 1, 1);
    return ok;
}

Flag16 ImportCommand() {
    char path[kPathSize] = {};
    PrefsGetKindFolder(kInterchangeKind, path, sizeof path);
    FileKind kind = gImportKind;
    if (FileDlgOpen(path, LoadResString(kStrImportTitle), 4, &kind, nullptr) != 2) return 0;
    gImportKind = kind;
    PrefsSetKindFolder(kInterchangeKind, ImpExpFolderOf(path).c_str());
    return OpenFileByKind(path, kind);
}

Flag16 ExportByKind(const char* alias, const char* path, int kind) {
    if (kind == kDelimitedKind || kind == kDbaseKind || kind == kCsvKind)
        return ExportDelimitedRun(alias, path, kind);
    if (kind == kDxfKind) return DxfExportTable(alias, path);
    ReportKindNotAvailable("Export to", kind);
    return 0;
}

Flag16 ExportCommand() {
    std::vector<std::string> names;
    if (!DlgChooseTable(2555, TblIsNotTemporary, &names, 0) || names.empty()) return 0;
    std::string alias = names[0].empty() ? std::string(kSelectionName) : names[0];
    char path[kPathSize] = {};
    StrCopyBounded(path, TableDefaultPath(names[0], gExportKind).c_str(), sizeof path);
    FileKind kind = gExportKind;
    if (FileDlgSaveEx(path, LoadResString(kStrExportTitle), 0x10, &kind, nullptr, nullptr, 0) != 2) return 0;
    gExportKind = kind;
    PrefsSetKindFolder(kInterchangeKind, ImpExpFolderOf(path).c_str());
    return ExportByKind(alias.c_str(), path, kind);
}
