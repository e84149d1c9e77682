// The save and open roads of query templates.
#include "commands/querytemplate.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/prefsfile.h"
#include "kestrel/queryfile.h"
#include "res/msgids.h"
#include "tables/querydef.h"

namespace {

// Moves a query between a dialog and a query file, while the caller's store and take functions do
// the translation to and from the dialog's fields. Saving asks for the path first, then fills a
// definition and writes it; loading reads the file into a definition and hands it over before
// freeing it, so take must copy what it keeps. Both roads share one remembered folder, kept under
// this file kind.
constexpr FileKind kTemplateFileKind = 67;

void QtRememberFolder(const char* path) {
    std::string p = path;
    std::size_t slash = p.find_last_of('/');
    // The slash stays on the folder: "/work/q/a.qry" gives "/work/q/", and a path without one
    // gives "".
    PrefsSetKindFolder(kTemplateFileKind, slash == std::string::npos ? "" : p.substr(0, slash + 1).c_str());
}

}  // namespace

void QueryTemplateSave(QueryTemplateStore store, void* data) {
    char path[kPathSize] = {};
    PrefsGetKindFolder(kTemplateFileKind, path, sizeof path);
    FileKind kind = kTemplateFileKind;
    // The path goes in as the remembered folder and comes back as the chosen file. Any answer but
    // 2 ends the call with nothing written.
    if (FileDlgSaveAs(path, LoadResString(kStrSaveTemplateTitle), 0x80000, &kind, nullptr, nullptr) != 2)
        return;
    // Zeroed so that it can be freed below also when store refuses or fills it in part.
    QueryDef query{};
    if (store(&query, data)) {
        FileHandle file = FileNewHandleChecked(path, kTemplateFileKind);
        if (file > 0) {
            // A failed write is reported, and the file is still released.
            if (!QueryDefSave(file, &query)) ReportError(kSevError, kMsgDefinitionNotWritten, path);
            FileRelease(file);
            QtRememberFolder(path);
        }
    }
    QueryDefFree(&query);
    ErrFlush(1);
}

void QueryTemplateLoad(QueryTemplateTake take, void* data) {
    char path[kPathSize] = {};
    PrefsGetKindFolder(kTemplateFileKind, path, sizeof path);
    FileKind kind = kTemplateFileKind;
    if (FileDlgOpen(path, LoadResString(kStrLoadTemplateTitle), 0x80000, &kind, nullptr) != 2) return;
    QueryDef query{};
    // A file that reads only in part fills nothing; the reader's own report,
    // or this one, says why.
    const int before = ErrCount();
    if (LoadQueryFile(&query, path))
        take(&query, data);
    else if (ErrCount() == before)
        ReportError(kSevError, kMsgQueryTemplateUnreadable, path);
    QtRememberFolder(path);
    QueryDefFree(&query);
    ErrFlush(1);
}

Flag16 QueryTemplateSetText(MemHandle* slot, const std::string& text) {
    // Room for the text and its closing zero, at least 256 bytes: 300 characters ask for 301. The
    // copy waits for the growth to succeed.
    if (!TextBufferGrow(slot, static_cast<std::uint32_t>(std::max<std::size_t>(text.size() + 1, 256))))
        return 0;
    std::memcpy(*slot, text.c_str(), text.size() + 1);
    return 1;
}

std::string QueryTemplateText(MemHandle slot) {
    return slot ? static_cast<const char*>(slot) : "";
}
