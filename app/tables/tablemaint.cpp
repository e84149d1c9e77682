// Operations that change a table's set of files: drop, rename, create the
// files of a new table, give a table a map part, drop a column's index.
#include "tables/tablemaint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "res/msgids.h"
#include "tables/access.h"
#include "tables/colindex.h"
#include "tables/driverops.h"
#include "tables/idfile.h"
#include "tables/indexfile.h"
#include "tables/mappart.h"
#include "tables/rowedit.h"
#include "tables/storedexpr.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"

namespace {

constexpr FileKind kKindTda = 10;
constexpr FileKind kKindLda = 56;
constexpr FileKind kKindLma = 57;
constexpr FileKind kKindLin = 58;
constexpr FileKind kKindAid = 62;

constexpr int kGroupMax = 16;

TableRec* FindAnyTable(const char* alias) {
    TableRec* t = nullptr;
    if (!alias || !FindTableByNameEx(alias, nullptr, &t, 1)) return nullptr;
    return t;
}

BaseTableRec* FirstBase(const TableRec* t) {
    return t && t->baseCount > 0 ? t->bases[0] : nullptr;
}

// Data that may not be changed at all: opened ReadOnly, or a definition that
// cannot be rewritten.
bool WhollyReadOnly(const TableRec* t) {
    const BaseTableRec* b = FirstBase(t);
    return t->access == 255 || t->readOnlyBits == 255 || (b && b->readOnly == 255);
}

// Drop and rename refuse the same tables: kinds that own no files of their
// own, tables others depend on, and data that may not change at all.
bool TableMayLoseFiles(const TableRec* t) {
    int special = t->specialKind;
    if (special != 0 && special != 3 && special != 5) {
        ReportError(kSevError, kMsgNoMapObjects, t->alias);
        return false;
    }
    if (t->dependantCount > 0) {
        ReportError(kSevError, kMsgHasDependants, t->alias);
        return false;
    }
    if ((special == 0 || special == 5) && WhollyReadOnly(t)) {
        ReportError(kSevError, kMsgCannotChange, t->alias);
        return false;
    }
    return true;
}

bool DefinitionPath(const BaseTableRec* b, char* out) {
    out[0] = '\0';
    if (!b || b->definition <= 0) return false;
    FileGetPath(b->definition, out);
    return out[0] != '\0';
}

void CompanionPath(const char* defPath, FileKind kind, char* out) {
    PathCopyWithKindExt(out, defPath, kind);
}

bool Exists(const char* path) {
    return path[0] && PathFileExists(path, kFileKindAnyName);
}

// Whether a path lies directly in `folder` (no separator at its end).
bool InFolder(const char* path, const char* folder) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return false;
    std::size_t n = static_cast<std::size_t>(slash - path);
    std::size_t m = std::strlen(folder);
    while (m > 1 && folder[m - 1] == '/') --m;
    if (n == 0) n = 1;  // a file of the root folder
    return n == m && std::strncmp(path, folder, n) == 0;
}

// Files to be deleted together: either all go or none does. With a folder
// only files in it join: a table's definition may name files elsewhere, and
// dropping the table deletes only those that lie beside it.
struct FileGroup {
    FileHandle handles[kGroupMax] = {};
    bool owned[kGroupMax] = {};
    int count = 0;
    char folder[kPathSize] = {};

    FileGroup() = default;
    FileGroup(const FileGroup&) = delete;
    FileGroup& operator=(const FileGroup&) = delete;
    ~FileGroup() {
        for (int i = 0; i < count; ++i)
            if (owned[i]) FileRelease(handles[i]);
    }

    bool Holds(FileHandle h) const {
        for (int i = 0; i < count; ++i)
            if (handles[i] == h) return true;
        return false;
    }
    // A handle someone keeps; only a file that exists joins.
    void AddHandle(FileHandle h) {
        if (h <= 0 || count >= kGroupMax || Holds(h)) return;
        char path[kPathSize];
        FileGetPath(h, path);
        if (!Exists(path) || (folder[0] && !InFolder(path, folder))) return;
        handles[count] = h;
        owned[count++] = false;
    }
    // A file by path; a handle is made for it when no one holds one.
    void AddPath(const char* path) {
        if (count >= kGroupMax || !Exists(path) || (folder[0] && !InFolder(path, folder))) return;
        FileHandle h = FileFindHandle(path, kFileKindAnyName);
        if (h > 0) {
            AddHandle(h);
            return;
        }
        h = FileNewHandleAny(path, kFileKindAnyName);
        if (h <= 0) return;
        handles[count] = h;
        owned[count++] = true;
    }
    Flag16 Delete() { return FileDeleteGroup(handles, count); }
};

// Closes the data file whatever its use count, so that nothing buffered is
// written into it after its files went.
void CloseDataFully(BaseFileRec* f) {
    BaseFileStreamClose(f);
    if (f->useCount == kUseCountBroken) return;
    while (f->useCount > 0)
        if (!BaseFileClose(f)) break;
}

bool MapPartAttached(const MapPartRec* part) {
    return part->coordsys.type != 0 || part->storage != nullptr;
}

// Closes a map part that someone opened; a part left closed after its set-up is not closed again.
void CloseMapPartIfOpen(MapPartRec* part) {
    const MapPartStorage* st = MapPartStorageOf(part);
    bool open = (st && st->map.file > 0 && FileGetOpenCount(st->map.file) > 0) ||
                (part->idFile > 0 && FileGetOpenCount(part->idFile) > 0);
    if (open) MapPartClose(part);
}

// The map part's files: its own handles when attached, else the files of
// that name beside the definition.
void AddMapFiles(FileGroup* g, BaseTableRec* b, const char* defPath) {
    MapPartRec* part = &b->mapPart;
    MapPartStorage* st = MapPartStorageOf(part);
    if (part->storageKind == kStorageMapFile && st) {
        g->AddHandle(st->map.file);
        g->AddHandle(part->idFile);
        return;
    }
    if (part->storageKind != 0 && part->storageKind != kStorageMapFile) return;
    char path[kPathSize];
    CompanionPath(defPath, kFileKindMap, path);
    g->AddPath(path);
    CompanionPath(defPath, kFileKindId, path);
    g->AddPath(path);
}

// Drops the object storage of a pending edit (its .TMA is a temporary file);
// the record stays the edit's, reset.
void DropEditMapPart(BaseTableRec* b) {
    PendingEdit* e = b->edit;
    if (!e || !e->mapPart || !MapPartAttached(e->mapPart)) return;
    CloseMapPartIfOpen(e->mapPart);
    e->mapPart->flags |= kMapPartDeleteFiles;
    MapPartTeardown(e->mapPart);
}

bool ColumnsHaveIndex(const BaseTableRec* b) {
    for (int i = 0; b->columns && i < b->columnCount; ++i)
        if (b->columns[i].index) return true;
    return false;
}

// Whether a file of the new table's name may be replaced: not held by anyone.
bool FileFree(const char* path) {
    if (FileFindHandle(path, kFileKindAnyName) > 0) {
        ReportError(kSevError, kMsgFileAlreadyOpen, path);
        return false;
    }
    return true;
}

// A pending edit of another user keeps its .TDA or .LDA unreadable to us.
bool PendingEditElsewhere(const char* path) {
    return Exists(path) && PathAccess(path, 4) != 0;
}

void RemoveIfExists(const char* path) {
    if (Exists(path)) PathRemove(path);
}

bool RenamePath(const char* from, const char* to) {
    return PathRename(from, to) == 0;
}

// Files found at a rename's destination (in any case), renamed to a free
// name beside them until the rename is done: then they go; when it fails
// they come back.
struct AsideFiles {
    char original[kGroupMax][kPathSize] = {};
    char aside[kGroupMax][kPathSize] = {};
    int count = 0;

    // False when the file is there and cannot be moved.
    bool MoveAside(const char* path, const char (*own)[kPathSize], int ownCount) {
        char real[kPathSize];
        if (!PathFindCase(path, real, sizeof real)) return true;
        // A table renamed to its own name in another case finds its own files.
        for (int i = 0; i < ownCount; ++i)
            if (own[i][0] && StrEqual(own[i], real)) return true;
        for (int i = 0; i < count; ++i)
            if (StrEqual(original[i], real)) return true;
        if (count >= kGroupMax) return false;
        char spare[kPathSize];
        for (int n = 0;; ++n) {
            if (n >= 100) return false;
            int written = std::snprintf(spare, sizeof spare, "%s~ren%d", real, n);
            if (written < 0 || written >= static_cast<int>(sizeof spare)) return false;
            char found[kPathSize];
            if (!PathFindCase(spare, found, sizeof found)) break;
        }
        if (!RenamePath(real, spare)) return false;
        StrCopyBounded(original[count], real, kPathSize);
        StrCopyBounded(aside[count], spare, kPathSize);
        ++count;
        return true;
    }
    void Restore() {
        for (int i = count - 1; i >= 0; --i) RenamePath(aside[i], original[i]);
        count = 0;
    }
    void Discard() {
        for (int i = 0; i < count; ++i) PathRemove(aside[i]);
        count = 0;
    }
};

}  // namespace

Flag16 DropTable(const char* alias) {
    const char* name = alias ? alias : "";
    if (StrEqualNoCase(name, "Selection")) {
        const char* selection = TableSelectionAlias();
        return CloseTableByName(selection && selection[0] ? selection : name, 0);
    }
    TableRec* t = FindAnyTable(name);
    if (!t) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return 0;
    }
    if (!TableMayLoseFiles(t)) return 0;
    int special = t->specialKind;
    bool own = special == 0 || special == 5;
    BaseTableRec* b = FirstBase(t);
    if ((own && t->kind != kTableBase) || !b || b->owner != t) return CloseTableByName(t->alias, 0);

    char defPath[kPathSize];
    if (!DefinitionPath(b, defPath)) return CloseTableByName(t->alias, 0);
    if (b->edit) TableRollback(b);
    CloseDataFully(&b->file);

    FileGroup group;
    FileGetFolder(b->definition, group.folder);
    group.AddHandle(b->definition);
    int driver = b->file.driverType;
    if (special != 3 && !(TableDriverOpsOf(driver).flags & kDriverOpsDataNotOwned)) {
        if (b->file.data > 0) {
            group.AddHandle(b->file.data);
        } else if (int kind = DriverFileKind(driver); kind != 0) {
            char dataPath[kPathSize];
            CompanionPath(defPath, kind, dataPath);
            group.AddPath(dataPath);
        }
    }
    // A temporary index goes by itself when it is freed.
    if (b->indexFile && b->indexFile->file > 0 && !b->indexFile->deleteOnClose) {
        if (b->indexFile->openMode) IndexFileClose(b->indexFile);
        group.AddHandle(b->indexFile->file);
    }
    AddMapFiles(&group, b, defPath);
    // An Access table's row keys go with its definition; the database stays.
    if (driver == kDriverAccess) {
        char aid[kPathSize];
        CompanionPath(defPath, kKindAid, aid);
        group.AddPath(aid);
    }
    if (!group.Delete()) {
        ReportError(kSevError, kMsgCannotChange, t->alias);
        return 0;
    }
    if (b->mapPart.storage || b->mapPart.idFile > 0) MapPartTeardown(&b->mapPart);
    CloseTable(t);
    return 1;
}

Flag16 DropMapPart(const char* alias) {
    TableRec* t = FindAnyTable(alias);
    if (!t) {
        ReportError(kSevError, kMsgTableNotOpen, alias ? alias : "");
        return 0;
    }
    BaseTableRec* b = FirstBase(t);
    if (t->kind != kTableBase || t->specialKind != 0 || !b) {
        ReportError(kSevError, kMsgNoMapObjects, t->alias);
        return 0;
    }
    if (WhollyReadOnly(t)) {
        ReportError(kSevError, kMsgCannotChange, t->alias);
        return 0;
    }
    MapPartRec* part = &b->mapPart;
    if (!MapPartAttached(part)) return 1;
    if (part->storageKind != kStorageMapFile && part->storageKind != 0) {
        ReportError(kSevError, kMsgCannotChange, t->alias);
        return 0;
    }
    char defPath[kPathSize];
    DefinitionPath(b, defPath);
    FileGroup group;
    FileGetFolder(b->definition, group.folder);
    AddMapFiles(&group, b, defPath);
    if (!group.Delete()) {
        ReportError(kSevError, kMsgCannotChange, t->alias);
        return 0;
    }
    TableSetObjectBase(b, 0);
    MapPartTeardown(part);
    EditRecDropObjects(b);  // its object changes go with the objects
    TableUpdateMenus();
    return 1;
}

Flag16 DropColumnIndex(TableRec* table, int column) {
    if (!table) return 0;
    if (WhollyReadOnly(table)) {
        ReportError(kSevError, kMsgCannotChange, table->alias);
        return 0;
    }
    if (table->specialKind != 0) {
        ReportError(kSevError, kMsgNoMapObjects, table->alias);
        return 0;
    }
    if (!AcquireTable(table)) return 0;
    ReleaseTable(table);
    QueryColumn* cols = TableColumns(table);
    BaseTableRec* b = nullptr;
    int n = -1;
    bool plain = cols && column >= 0 && column < table->columnCount &&
                 StoredExprColumnRef(cols[column].expression, &b, &n) && b && n >= 0 && n < b->columnCount;
    if (plain) {
        plain = false;
        for (int i = 0; i < table->baseCount && i < kMaxBaseTables; ++i)
            if (table->bases[i] == b) plain = true;
    }
    if (!plain) {
        ReportError(kSevError, kMsgNoIndexToDrop,
                    cols && column >= 0 && column < table->columnCount ? cols[column].name : "");
        return 0;
    }
    if (b->edit) {
        ReportError(kSevError, kMsgIndexPendingEdit, table->alias);
        return 0;
    }
    ColumnDesc& c = b->columns[n];
    if (!c.index) return 1;
    IndexFile* index = b->indexFile;
    bool wasOpen = index && index->openMode != 0;
    if (wasOpen) IndexFileClose(index);
    if (!index || !IndexFileOpenMode(index, 2)) {
        if (wasOpen && index) IndexFileOpenMode(index, 1);
        ReportError(kSevError, kMsgCannotChange, table->alias);
        return 0;
    }
    IndexColumnDropAndRelease(index, c.index);
    std::free(c.index);
    c.index = nullptr;
    IndexFileClose(index);
    if (!ColumnsHaveIndex(b)) {
        // The last index is gone: so is the file.
        index->deleteOnClose = 1;
        IndexFileFree(index);
        std::free(index);
        b->indexFile = nullptr;
        b->indexOpenedByAcquire = 0;
    } else if (wasOpen) {
        IndexFileOpenMode(index, 1);
    }
    Flag16 ok = SaveTableDefinition(b);
    TableUpdateMenus();
    return ok;
}

Flag16 RenameTableFiles(const char* alias, const char* newPath, const char* newAlias) {
    if (!newPath || !newPath[0]) {
        ReportError(kSevError, kMsgFileRemoveFailed, "");
        return 0;
    }
    char target[kPathSize];
    StrCopyBounded(target, newPath, sizeof target);
    PathFixSeparators(target);
    PathMakeAbsolute(target);
    char name[32];
    if (newAlias && newAlias[0])
        StrCopyBounded(name, newAlias, sizeof name);
    else
        PathToAlias(target, name);
    if (!IsValidIdentifier(name)) {
        ReportError(kSevError, kMsgNotAName);
        return 0;
    }
    TableRec* t = FindAnyTable(alias);
    // A table that moves keeps its own alias; any other taken alias is refused.
    bool ownAlias = t && StrEqualNoCase(t->alias, name) && !StrEqualNoCase(name, "Selection");
    if (!ownAlias && CheckNewTableName(name, 1)) return 0;

    if (!t) {
        ReportError(kSevError, kMsgOpenTableFailed, alias ? alias : "");
        return 0;
    }
    if (!TableMayLoseFiles(t)) return 0;
    int special = t->specialKind;
    bool own = special == 0 || special == 5;
    BaseTableRec* b = FirstBase(t);
    if ((own && t->kind != kTableBase) || !b || b->owner != t) {
        ReportError(kSevError, kMsgNoMapObjects, t->alias);
        return 0;
    }
    if (b->edit) {
        ReportError(kSevError, kMsgRenamePendingEdit, t->alias);
        return 0;
    }
    // The driver of an open data file keeps its handle: the files move only while no one reads them.
    if (b->file.useCount > 0 && b->file.useCount != kUseCountBroken) {
        ReportError(kSevError, kMsgCannotChange, t->alias);
        return 0;
    }
    char oldDef[kPathSize];
    if (!DefinitionPath(b, oldDef)) {
        ReportError(kSevError, kMsgNoMapObjects, t->alias);
        return 0;
    }
    int driver = b->file.driverType;
    const bool remote = (TableDriverOpsOf(driver).flags & kDriverOpsRemote) != 0;
    int dataKind = DriverFileKind(driver);
    char newDef[kPathSize], newMap[kPathSize], newId[kPathSize], newInd[kPathSize], newData[kPathSize];
    CompanionPath(target, kFileKindTab, newDef);
    CompanionPath(newDef, kFileKindMap, newMap);
    CompanionPath(newDef, kFileKindId, newId);
    CompanionPath(newDef, kFileKindInd, newInd);
    // An Access table is renamed in its database too, before any file moves.
    if (driver == kDriverAccess) {
        char newAid[kPathSize];
        CompanionPath(newDef, kKindAid, newAid);
        if (!AccessRenameTableFiles(&b->file, name, newAid)) return 0;
    }
    newData[0] = '\0';
    // Only a data file named after the definition moves; one the definition
    // names by its own path stays where it is.
    bool moveData = false;
    char oldData[kPathSize] = {};
    if (special != 3 && !remote && b->file.data > 0 && dataKind != 0) {
        char defaultData[kPathSize];
        FileGetPath(b->file.data, oldData);
        CompanionPath(oldDef, dataKind, defaultData);
        moveData = StrEqual(oldData, defaultData) != 0;
        if (moveData) CompanionPath(newDef, dataKind, newData);
    }
    // The destination must be none of this table's own files nor a file that
    // another open table holds. What lies there is moved aside, and goes only
    // once this table's files are in place; a rename that fails brings it back.
    const char* destinations[] = {newDef, newMap, newId, newInd, newData};
    for (const char* d : destinations) {
        if (d[0] && FileFindHandle(d, kFileKindAnyName) > 0) {
            ReportError(kSevError, kMsgFileAlreadyOpen, d);
            return 0;
        }
    }
    char ownFiles[5][kPathSize] = {};
    StrCopyBounded(ownFiles[0], oldDef, kPathSize);
    if (b->indexFile && b->indexFile->file > 0) FileGetPath(b->indexFile->file, ownFiles[1]);
    StrCopyBounded(ownFiles[2], oldData, kPathSize);
    CompanionPath(oldDef, kFileKindMap, ownFiles[3]);
    CompanionPath(oldDef, kFileKindId, ownFiles[4]);
    AsideFiles aside;
    for (const char* d : destinations) {
        if (!d[0]) continue;
        if (!aside.MoveAside(d, ownFiles, 5)) {
            aside.Restore();
            ReportError(kSevError, kMsgFileRemoveFailed, target);
            return 0;
        }
    }
    // Every way out before the end puts the destination's files back.
    struct RestoreAside {
        AsideFiles* files;
        bool done = false;
        ~RestoreAside() {
            if (!done) files->Restore();
        }
    } restoreAside{&aside};

    if (!FileRenameHandle(&b->definition, newDef, kFileKindTab)) return 0;
    auto undoDefinition = [&]() { FileRenameHandle(&b->definition, oldDef, kFileKindTab); };
    char oldInd[kPathSize] = {};
    IndexFile* index = b->indexFile;
    bool movedIndex = false;
    if (index && index->file > 0 && !index->deleteOnClose) {
        FileGetPath(index->file, oldInd);
        int mode = index->openMode;
        if (mode) IndexFileClose(index);
        if (!FileRenameHandle(&index->file, newInd, kFileKindInd)) {
            if (mode) IndexFileOpenMode(index, mode);
            undoDefinition();
            return 0;
        }
        if (mode) IndexFileOpenMode(index, mode);
        movedIndex = true;
    }
    auto undoIndex = [&]() {
        if (movedIndex) FileRenameHandle(&index->file, oldInd, kFileKindInd);
    };
    bool movedData = false;
    if (moveData) {
        BaseFileStreamClose(&b->file);
        bool ok = FileRenameHandle(&b->file.data, newData, kFileKindAnyName) != 0;
        BaseFileStreamReopen(&b->file);
        if (!ok) {
            undoIndex();
            undoDefinition();
            return 0;
        }
        movedData = true;
    }
    if (!remote) {
        MapPartRec* part = &b->mapPart;
        bool ok = true;
        if (part->storageKind == kStorageMapFile && MapPartStorageOf(part)) {
            CloseMapPartIfOpen(part);
            ok = MapPartRename(part, newDef) != 0;
        } else if (part->storageKind == 0) {
            // Map files of an unattached part move by name.
            char oldMap[kPathSize], oldId[kPathSize];
            CompanionPath(oldDef, kFileKindMap, oldMap);
            CompanionPath(oldDef, kFileKindId, oldId);
            // The files may be spelt in another case than the definition.
            char realMap[kPathSize], realId[kPathSize];
            bool haveId = PathFindCase(oldId, realId, sizeof realId) != 0;
            bool haveMap = PathFindCase(oldMap, realMap, sizeof realMap) != 0;
            bool idMoved = false;
            if (haveId) ok = idMoved = RenamePath(realId, newId);
            if (ok && haveMap && !RenamePath(realMap, newMap)) {
                if (idMoved) RenamePath(newId, realId);
                ok = false;
            }
        }
        if (!ok) {
            if (movedData) {
                BaseFileStreamClose(&b->file);
                FileRenameHandle(&b->file.data, oldData, kFileKindAnyName);
                BaseFileStreamReopen(&b->file);
            }
            undoIndex();
            undoDefinition();
            ReportError(kSevError, kMsgCannotChange, t->alias);
            return 0;
        }
    }
    restoreAside.done = true;
    aside.Discard();
    StrCopyBounded(t->alias, name, sizeof t->alias);
    StrCopyBounded(b->alias, name, sizeof b->alias);
    Flag16 saved = SaveTableDefinition(b);
    TableNotifyLayers(t, -1, -1);
    TableUpdateMenus();
    return saved;
}

Flag16 CreateTableFiles(BaseTableRec* b, int openFlags) {
    if (!b || b->definition <= 0) return 0;
    char defPath[kPathSize];
    DefinitionPath(b, defPath);
    auto releaseDefinition = [&]() {
        FileRelease(b->definition);
        b->definition = 0;
    };
    char path[kPathSize];
    CompanionPath(defPath, kKindTda, path);
    if (PendingEditElsewhere(path)) {
        releaseDefinition();
        ReportError(kSevError, kMsgCreateFailed);
        return 0;
    }
    CompanionPath(defPath, kKindLda, path);
    if (PendingEditElsewhere(path)) {
        releaseDefinition();
        ReportError(kSevError, kMsgCreateFailed);
        return 0;
    }
    // Companion files of an older table of that name go, unless someone holds them.
    static const FileKind kStale[] = {kKindLda,    kKindLma, kKindLin,    kFileKindMap,
                                      kFileKindId, kKindAid, kFileKindInd};
    for (FileKind kind : kStale) {
        CompanionPath(defPath, kind, path);
        if (!FileFree(path)) {
            releaseDefinition();
            return 0;
        }
    }
    for (FileKind kind : kStale) {
        CompanionPath(defPath, kind, path);
        RemoveIfExists(path);
    }
    int driver = b->file.driverType;
    DriverBlock block = b->file.block;
    Flag16 ok = BaseFileCreate(b->definition, nullptr, DriverFileKind(driver), 0, &b->file, driver,
                               b->columnCount, b->columns, &block, 0);
    if (ok) {
        BaseFileClose(&b->file);
        b->file.columnCount = b->columnCount;
        ok = SaveTableDefinition(b);
        if (!ok && b->file.data > 0) FileDelete(b->file.data);
        BaseFileFreeStructure(&b->file, b->columns);
        if (b->file.data > 0) FileRelease(b->file.data);
        b->file.data = 0;
    }
    releaseDefinition();
    if (!ok) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgCreateFailed);
        return 0;
    }
    // A new Access table's database password goes on to its open.
    const char* password =
        driver == kDriverAccess && block.access.password[0] ? block.access.password : nullptr;
    return OpenTableDefinition({.path = defPath,
                                .alias = b->alias,
                                .hide = static_cast<std::int16_t>(openFlags ? 1 : 0),
                                .password = password});
}

Flag16 CreateMapForTable(TableRec* table, const CoordSysRec* coordsys) {
    if (!table || !coordsys) return 0;
    BaseTableRec* b = FirstBase(table);
    if (table->baseCount != 1 || !b || table->specialKind != 0 || table->readOnlyOpen) {
        ReportError(kSevError, kMsgNoMapObjects, table->alias);
        return 0;
    }
    if (b->linked) {
        ReportError(kSevError, kMsgServerLinked, table->alias);
        return 0;
    }
    if (MapPartAttached(&b->mapPart) && !DropMapPart(table->alias)) return 0;
    if (!MapPartInit(&b->mapPart, kStorageMapFile, b, -1, coordsys, 0, 1)) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgCannotChange, table->alias);
        return 0;
    }
    if (b->edit) {
        bool ok;
        if (b->bypassEdit) {
            ok = MapPartOpen(&b->mapPart, kFileAccessUpdate) != 0;
        } else {
            // The edit keeps its changed objects in a part of its own, in memory like its other objects.
            DropEditMapPart(b);
            bool fresh = b->edit->mapPart == nullptr;
            MapPartRec* part = fresh ? new (std::nothrow) MapPartRec{} : b->edit->mapPart;
            ok = part && MapPartInit(part, kStorageList, b, -1, coordsys, 1, 0);
            if (ok) {
                b->edit->mapPart = part;
            } else if (part) {
                MapPartTeardown(part);
                if (fresh) delete part;
            }
        }
        if (!ok) {
            CloseMapPartIfOpen(&b->mapPart);
            b->mapPart.flags |= kMapPartDeleteFiles;
            MapPartTeardown(&b->mapPart);
            if (ErrCount() == 0) ReportError(kSevError, kMsgCannotChange, table->alias);
            return 0;
        }
    }
    TableSetObjectBase(b, 1);
    TableUpdateMenus();
    return 1;
}

Flag16 CreateMapForTableByName(const char* alias, const CoordSysRec* coordsys) {
    TableRec* t = FindAnyTable(alias);
    if (!t) {
        ReportError(kSevError, kMsgTableNotOpen, alias ? alias : "");
        return 0;
    }
    if (t->kind != kTableBase || t->specialKind != 0) {
        ReportError(kSevError, kMsgNoMapObjects, t->alias);
        return 0;
    }
    if (WhollyReadOnly(t)) {
        ReportError(kSevError, kMsgCannotChange, t->alias);
        return 0;
    }
    return CreateMapForTable(t, coordsys);
}

Flag16 TableFilesPlace(const char* const* from, const char* const* to, int count, const char* failPath) {
    AsideFiles aside;
    for (int i = 0; i < count; ++i) {
        if (!from[i][0]) continue;
        if (!aside.MoveAside(to[i], nullptr, 0)) {
            aside.Restore();
            ReportError(kSevError, kMsgFileRemoveFailed, failPath);
            return 0;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!from[i][0] || RenamePath(from[i], to[i])) continue;
        for (int j = i - 1; j >= 0; --j)
            if (from[j][0]) RenamePath(to[j], from[j]);
        aside.Restore();
        ReportError(kSevError, kMsgFileRemoveFailed, failPath);
        return 0;
    }
    aside.Discard();
    return 1;
}
