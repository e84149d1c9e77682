#include "tables/sparetable.h"

#include <cstdio>

#include "core/errors.h"
#include "core/file.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/mappart.h"
#include "tables/rowedit.h"
#include "tables/tabledriver.h"
#include "tables/tablemaint.h"
#include "tables/tablerec.h"

namespace {

// The spare stem beside the requested definition: no file of the set is there.
bool SpareStem(const char* definition, char* out) {
    char stem[kPathSize];
    PathDropExtension(definition, stem);
    for (int n = 0; n < 100; ++n) {
        char candidate[kPathSize];
        int written = std::snprintf(candidate, sizeof candidate, "%s~copy%d", stem, n);
        if (written < 0 || written >= static_cast<int>(sizeof candidate) - 5) return false;
        bool taken = false;
        for (FileKind kind : {kFileKindTab, kFileKindMap, kFileKindId, kFileKindInd,
                              static_cast<FileKind>(17), static_cast<FileKind>(18)}) {
            char path[kPathSize], found[kPathSize];
            PathCopyWithKindExt(path, candidate, kind);
            if (PathFindCase(path, found, sizeof found)) taken = true;
        }
        if (!taken) {
            StrCopyBounded(out, candidate, kPathSize);
            return true;
        }
    }
    return false;
}

// The files of a table set at a stem, in the order definition, data, map, id, index.
void SetPaths(const char* stem, int driverType, char paths[kTableSetFiles][kPathSize]) {
    PathCopyWithKindExt(paths[0], stem, kFileKindTab);
    PathCopyWithKindExt(paths[1], paths[0], DriverFileKind(driverType));
    PathCopyWithKindExt(paths[2], paths[0], kFileKindMap);
    PathCopyWithKindExt(paths[3], paths[0], kFileKindId);
    PathCopyWithKindExt(paths[4], paths[0], kFileKindInd);
}

void RemoveSet(char paths[kTableSetFiles][kPathSize]) {
    for (int i = 0; i < kTableSetFiles; ++i) {
        char found[kPathSize];
        if (PathFindCase(paths[i], found, sizeof found)) PathRemove(found);
    }
}

}  // namespace

SpareTable::~SpareTable() {
    if (open) {
        TableRec* t = nullptr;
        if (FindTableByName(alias, nullptr, &t) && t && t->bases[0]) TableRollback(t->bases[0]);
        CloseTableByName(alias, 0);
    }
    if (made) RemoveSet(spare);
}

namespace {

Flag16 SpareBegin(SpareTable* t, const char* definition, int driverType, int dataOnly, const char* aliasFrom,
                  bool inPlace) {
    char tab[kPathSize];
    PathCopyWithKindExt(tab, definition, kFileKindTab);
    SetPaths(tab, driverType, t->finals);
    if (dataOnly) StrCopyBounded(t->finals[1], definition, kPathSize);
    const bool shared = (TableDriverOpsOf(driverType).flags & kDriverOpsSharedData) != 0;
    if (shared) t->finals[1][0] = '\0';
    // No file of the destination may be held open: that covers a copy onto the source itself.
    for (int i = 0; i < kTableSetFiles && !inPlace; ++i) {
        if (dataOnly && i != 1) continue;
        char found[kPathSize];
        const char* real = PathFindCase(t->finals[i], found, sizeof found) ? found : t->finals[i];
        if (FileFindHandle(real, kFileKindAnyName) > 0) {
            ReportError(kSevError, kMsgFileAlreadyOpen, real);
            return 0;
        }
    }
    char stem[kPathSize];
    if (!SpareStem(tab, stem)) {
        ReportError(kSevError, kMsgCreateFailed);
        return 0;
    }
    SetPaths(stem, driverType, t->spare);
    // A database other tables share is no file of the set: the copy's table
    // goes into it, and nothing of the set replaces or removes it.
    if (shared) t->spare[1][0] = '\0';
    MakeUniqueTableName(aliasFrom, t->alias);
    return 1;
}

}  // namespace

Flag16 SpareTableBegin(SpareTable* t, const char* definition, int driverType, int dataOnly,
                       const char* aliasFrom) {
    return SpareBegin(t, definition, driverType, dataOnly, aliasFrom, false);
}

Flag16 SpareTableBeginInPlace(SpareTable* t, const char* definition, int driverType, const char* aliasFrom) {
    return SpareBegin(t, definition, driverType, 0, aliasFrom, true);
}

TableRec* SpareTableCreate(SpareTable* t, BaseTableRec* b) {
    StrCopyBounded(b->alias, t->alias, sizeof b->alias);
    b->file.columnCount = b->columnCount;
    b->definition = FileNewHandleChecked(t->spare[0], kFileKindTab);
    Flag16 ok = b->definition > 0;
    t->made = true;
    // The definition handle goes in every case; on success the table is open, hidden.
    if (ok) ok = CreateTableFiles(b, 1);
    if (b->definition > 0) FileRelease(b->definition);
    b->definition = 0;
    if (!ok) return nullptr;
    t->open = true;
    TableRec* table = nullptr;
    if (!FindTableByName(t->alias, nullptr, &table) || !table || !table->bases[0]) return nullptr;
    return table;
}

Flag16 SpareTablePlace(SpareTable* t, int dataOnly, const char* target) {
    if (t->open) {
        t->open = false;
        if (!CloseTableByName(t->alias, 0)) return 0;
    }
    // Complete and closed: the files take their names.
    const char* from[kTableSetFiles];
    const char* to[kTableSetFiles];
    char present[kTableSetFiles][kPathSize] = {};
    for (int i = 0; i < kTableSetFiles; ++i) {
        if ((!dataOnly || i == 1) && !PathFindCase(t->spare[i], present[i], kPathSize)) present[i][0] = '\0';
        from[i] = present[i];
        to[i] = t->finals[i];
    }
    if (!TableFilesPlace(from, to, kTableSetFiles, target)) return 0;
    // A file the old table had and the new one has not would be taken for the new one's.
    for (int i = 0; i < kTableSetFiles && !dataOnly; ++i) {
        char found[kPathSize];
        if (!present[i][0] && PathFindCase(t->finals[i], found, sizeof found)) PathRemove(found);
    }
    return 1;
}

Flag16 SpareTablePlaceUnder(SpareTable* t, BaseTableRec* b) {
    if (t->open) {
        t->open = false;
        if (!CloseTableByName(t->alias, 0)) return 0;
    }
    MapPartStorage* st = b->mapPart.storageKind == kStorageMapFile ? MapPartStorageOf(&b->mapPart) : nullptr;
    // The data, map and id files the table reads, each with the spare's of its kind.
    const FileHandle own[3] = {b->file.data, st ? st->map.file : 0, st ? b->mapPart.idFile : 0};
    char present[3][kPathSize] = {}, target[3][kPathSize] = {};
    const char* from[3];
    const char* to[3];
    // Its index would name the old rows.
    bool ok = b->file.useCount == 0 && !b->indexFile;
    for (int i = 0; i < 3 && ok; ++i) {
        const bool spare = PathFindCase(t->spare[i + 1], present[i], kPathSize) != 0;
        const bool held = own[i] > 0 && FileGetPath(own[i], target[i]) && target[i][0];
        // A file held open (a scan, a link) would go on reading the old one.
        ok = spare == held && (!held || FileGetOpenCount(own[i]) == 0);
        if (!spare) present[i][0] = '\0';
        from[i] = present[i];
        to[i] = target[i];
    }
    // What the table wrote or read of its files goes with them.
    for (int i = 0; i < 3 && ok; ++i)
        if (own[i] > 0) ok = CacheDropFile(own[i]) && FileCloseIfOpen(own[i]) >= 0;
    if (!ok) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgCannotChange, b->alias);
        return 0;
    }
    char definition[kPathSize] = {};
    if (b->definition > 0) FileGetPath(b->definition, definition);
    if (!TableFilesPlace(from, to, 3, definition[0] ? definition : b->alias)) return 0;
    // The new files read as an opening reads them: the row count, the map's header.
    if (!BaseFileOpen(b, &b->file, kFileAccessRead)) return 0;
    BaseFileClose(&b->file);
    if (st) {
        const auto temporary = static_cast<std::uint16_t>(b->mapPart.flags & kMapPartDeleteFiles);
        b->mapPart.flags &= ~kMapPartDeleteFiles;
        MapPartTeardown(&b->mapPart);
        if (!MapPartInitOpen(&b->mapPart, kStorageMapFile, b, 1)) {
            if (ErrCount() == 0) ReportError(kSevError, kMsgCannotChange, b->alias);
            return 0;
        }
        b->mapPart.flags |= temporary;
    }
    return 1;
}
