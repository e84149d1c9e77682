// Pack Table: the rows copied without the deleted ones into files beside the
// table's, placed over them once complete; the map file packed in place.
#include "tables/tablepack.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "res/msgids.h"
#include "tables/mappart.h"
#include "tables/rowedit.h"
#include "tables/savecopy.h"
#include "tables/tabledriver.h"
#include "tables/tablemaint.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"

namespace {

// A table's own files, the definition last so that it is placed last.
constexpr FileKind kPackKinds[] = {17, 18, kFileKindMap, kFileKindId, kFileKindInd, kFileKindTab};
constexpr int kPackKindCount = static_cast<int>(sizeof kPackKinds / sizeof kPackKinds[0]);

std::string PackFound(const char* definition, FileKind kind) {
    char path[kPathSize] = {}, found[kPathSize] = {};
    PathCopyWithKindExt(path, definition, kind);
    return PathFindCase(path, found, sizeof found) ? std::string(found) : std::string();
}

void PackRemoveFiles(const char* definition) {
    for (FileKind kind : kPackKinds) {
        std::string f = PackFound(definition, kind);
        if (!f.empty()) PathRemove(f.c_str());
    }
}

bool PackTableOpen(const char* alias) {
    TableRec* t = nullptr;
    return FindTableByNameEx(alias, nullptr, &t, 1) && t;
}

// Only a table over a native or dBASE file of its own can be rewritten.
bool PackableData(const TableRec* t) {
    if (t->kind != kTableBase || t->baseCount != 1 || !t->bases[0]) return false;
    const int driver = t->bases[0]->file.driverType;
    return driver == kDriverNative || driver == kDriverDbase;
}

// Opens the table again. Its definition runs as statements, which a queued
// report would fail: the reports of the pack wait aside meanwhile.
Flag16 PackReopen(const char* definition, const char* alias) {
    struct Held {
        int severity;
        MessageId id;
        std::string text1, text2;
        bool has1, has2;
    };
    std::vector<Held> held;
    for (int i = 0; i < ErrCount(); ++i) {
        ErrEntryView e{};
        if (!ErrGetEntry(i, &e)) continue;
        held.push_back({e.severity, e.messageId, e.text1 ? e.text1 : "", e.text2 ? e.text2 : "",
                        e.text1 != nullptr, e.text2 != nullptr});
    }
    ErrClear();
    const Flag16 opened = OpenTableDefinitionSimple(definition, alias, 0, 0, 0, 0);
    std::vector<Held> later;
    for (int i = 0; i < ErrCount(); ++i) {
        ErrEntryView e{};
        if (!ErrGetEntry(i, &e)) continue;
        later.push_back({e.severity, e.messageId, e.text1 ? e.text1 : "", e.text2 ? e.text2 : "",
                         e.text1 != nullptr, e.text2 != nullptr});
    }
    ErrClear();
    for (const std::vector<Held>* list : {&held, &later})
        for (const Held& h : *list)
            ReportError(h.severity, h.id, h.has1 ? h.text1.c_str() : nullptr,
                        h.has2 ? h.text2.c_str() : nullptr);
    return opened;
}

}  // namespace

Flag16 TableRebuildData(const char* alias, const PackRequest* request) {
    TableRec* t = request ? request->table : nullptr;
    if (!t || !alias) return 0;
    BaseTableRec* b = t->bases[0];
    char definition[kPathSize] = {};
    if (!b || b->definition <= 0 || !FileGetPath(b->definition, definition) || !definition[0] ||
        !PackableData(t)) {
        ReportError(kSevError, kMsgCannotChange, alias);
        return 0;
    }
    char folder[kPathSize] = {};
    StrCopyBounded(folder, definition, sizeof folder);
    if (char* slash = std::strrchr(folder, '/'))
        slash[1] = '\0';
    else
        folder[0] = '\0';
    char copy[kPathSize] = {};
    if (!TempFileNameExt(copy, folder, ".TAB")) return 0;
    // The copy's driver takes its own options: the table's block holds its open file.
    DriverBlock options;
    DriverBlockInit(b->file.driverType, &options);
    // A copy that needed a report is not trusted with the table's place.
    const int errorsBefore = ErrCount();
    if (!SaveTableCopy(t, copy, b->file.driverType, &options, 0, nullptr, -1, nullptr) ||
        ErrCount() > errorsBefore) {
        PackRemoveFiles(copy);
        return 0;
    }
    // The copy's files and the table's own that take their places.
    std::vector<std::string> from, to, stale;
    for (FileKind kind : kPackKinds) {
        std::string made = PackFound(copy, kind), own = PackFound(definition, kind);
        if (made.empty()) {
            if (!own.empty()) stale.push_back(own);
            continue;
        }
        if (own.empty()) {
            char path[kPathSize] = {};
            PathCopyWithKindExt(path, definition, kind);
            own = path;
        }
        from.push_back(made);
        to.push_back(own);
    }
    std::string keptAlias = alias;
    // The table goes while its files are exchanged; its windows hear of it.
    for (int i = 0; i < 64 && PackTableOpen(keptAlias.c_str()); ++i)
        if (!CloseTableByName(keptAlias.c_str(), 0)) break;
    if (PackTableOpen(keptAlias.c_str())) {
        PackRemoveFiles(copy);
        ReportError(kSevError, kMsgCannotChange, keptAlias.c_str());
        return 0;
    }
    std::vector<const char*> fromPtrs, toPtrs;
    for (std::size_t i = 0; i < from.size(); ++i) {
        fromPtrs.push_back(from[i].c_str());
        toPtrs.push_back(to[i].c_str());
    }
    const Flag16 placed =
        TableFilesPlace(fromPtrs.data(), toPtrs.data(), static_cast<int>(from.size()), definition);
    if (placed) {
        for (const std::string& s : stale) PathRemove(s.c_str());
    } else {
        PackRemoveFiles(copy);
    }
    PathRemove(copy);
    // The table opens again from whichever files are in place.
    const Flag16 reopened = PackReopen(definition, keptAlias.c_str());
    return placed && reopened ? 1 : 0;
}

Flag16 PackTable(const PackRequest* request) {
    TableRec* t = request ? request->table : nullptr;
    if (!t || t->baseCount < 1 || !t->bases[0]) return 0;
    BaseTableRec* b = t->bases[0];
    if (b->edit) {
        ReportError(kSevError, kMsgIndexPendingEdit, t->alias);
        return 0;
    }
    if (t->readOnlyBits || t->readOnlyTable || b->readOnly) {
        ReportError(kSevError, kMsgReadOnly);
        return 0;
    }
    // Rewriting the rows rewrites their objects too.
    if (request->data) {
        std::string alias = t->alias;
        return TableRebuildData(alias.c_str(), request);
    }
    if (!request->objects) return 1;
    return MapPartPack(&b->mapPart);
}
