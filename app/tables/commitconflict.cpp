// The rows another session changed under a pending edit: kept as they were
// at the edit's first change of each row, compared at the commit with the
// files as they are now, and resolved by the commit-conflict handler.
#include "tables/commitconflict.h"

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "geometry/mapobject.h"
#include "res/msgids.h"
#include "tables/hooks.h"
#include "tables/mappart.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/searchcursor.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// A missing file keeps the defaults, so two missing files compare equal, while a file that
// appears, disappears, or changes size or time compares as different. The contents are not read
// for this.
struct ConflictFileState {
    bool present = false;
    long long size = 0;
    long long modified = 0;  // nanoseconds
    bool operator==(const ConflictFileState& o) const {
        return present == o.present && size == o.size && modified == o.modified;
    }
};

// The table's data, object and index files as they stood.
struct ConflictStamp {
    // The data, object (map and id together) and index files are compared separately, because a
    // change in each has a different outcome at the commit.
    ConflictFileState data, map, id, index;
};

// The cells and the object are owned here but have no destructor to free them: ConflictFreeRow
// must run before a row is erased. Empty values mean the row could not be read, and the check then
// passes over it.
struct ConflictKeptRow {
    std::vector<ValueCell> values;
    bool hasObject = false;
    MapObject object{};
};

// One stamp serves all rows of the edit. It is taken with the first row kept, so later rows are
// measured against that same moment.
struct ConflictKept {
    ConflictStamp stamp;
    std::map<std::int32_t, ConflictKeptRow> rows;
};

// Keyed by the record's address, so an entry must be dropped with CommitConflictForget before that
// address can stand for another table.
std::map<const BaseTableRec*, ConflictKept> gConflictKept;

ConflictFileState ConflictStateOf(const char* definition, FileKind kind) {
    ConflictFileState s;
    char path[kPathSize] = {}, found[kPathSize] = {};
    PathCopyWithKindExt(path, definition, kind);
    struct stat st {};
    if (!PathFindCase(path, found, sizeof found) || PathStat(found, &st) != 0) return s;
    s.present = true;
    s.size = static_cast<long long>(st.st_size);
    // Seconds and nanoseconds are joined in one number: 5 s and 20 ns give 5000000020. The LL
    // factor keeps the product in 64 bits.
    s.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

// Only tables over native or dBASE files of their own are watched.
bool ConflictWatched(const BaseTableRec* b, char definition[kPathSize]) {
    // On true, definition holds a path that is not empty, which the stamps are then built from.
    if (!b || b->definition <= 0 || b->linked) return false;
    if (b->file.driverType != kDriverNative && b->file.driverType != kDriverDbase) return false;
    return FileGetPath(b->definition, definition) && definition[0];
}

ConflictStamp ConflictStampOf(const char* definition, int driver) {
    ConflictStamp s;
    s.data = ConflictStateOf(definition, driver == kDriverDbase ? 18 : 17);
    s.map = ConflictStateOf(definition, kFileKindMap);
    s.id = ConflictStateOf(definition, kFileKindId);
    s.index = ConflictStateOf(definition, kFileKindInd);
    return s;
}

// Clearing hasObject and the values makes a second call on the same row harmless.
void ConflictFreeRow(ConflictKeptRow* row) {
    for (ValueCell& v : row->values) FreeValue(&v);
    row->values.clear();
    if (row->hasObject) ObjFreeData(&row->object);
    row->hasObject = false;
}

void ConflictDropCaches(BaseTableRec* b) {
    CacheDropFile(b->file.data);
    if (b->mapPart.idFile > 0) CacheDropFile(b->mapPart.idFile);
    if (b->mapPart.storageKind == kStorageMapFile)
        if (MapPartStorage* st = MapPartStorageOf(&b->mapPart)) CacheDropFile(st->map.file);
}

// The data file opened afresh for reading (what another session wrote is
// seen): an idle descriptor the file layer kept may still name the file that
// another session's save replaced. The use count it had is given back by
// ConflictReadEnd.
bool ConflictReadBegin(BaseTableRec* b, std::uint8_t* held) {
    *held = b->file.useCount;
    // False leaves nothing for the caller to undo, so ConflictReadEnd is called only after true.
    if (*held == kUseCountBroken) return false;
    if (*held > 0) {
        // With the count forced to 1, a single close is the last one however many users there
        // were. With 3 users, the count goes to 1, the file is closed and opened again, and
        // ConflictReadEnd puts the 3 back.
        b->file.useCount = 1;
        BaseFileClose(&b->file);
    }
    CacheDropFile(b->file.data);
    // The descriptor is closed only when nobody else has it open.
    if (FileGetOpenCount(b->file.data) == 0) FileCloseIfOpen(b->file.data);
    if (BaseFileOpen(b, &b->file, 1)) return true;
    if (*held > 0 && BaseFileOpen(b, &b->file, 1)) b->file.useCount = *held;
    return false;
}

void ConflictReadEnd(BaseTableRec* b, std::uint8_t held) {
    // With earlier users the new opening stays and stands in for theirs. With none, it was made
    // only for this reading and is closed.
    if (held > 0)
        b->file.useCount = held;
    else
        BaseFileClose(&b->file);
}

// The row's values in the base's row buffers copied out.
void ConflictCopyCells(const BaseTableRec* b, std::vector<ValueCell>* out) {
    // The cells start zeroed before CopyValue fills them. Old cells in the vector would be
    // overwritten without being freed, so callers pass an empty one.
    out->assign(static_cast<std::size_t>(b->columnCount), ValueCell{});
    for (int i = 0; i < b->columnCount; ++i)
        CopyValue(&(*out)[static_cast<std::size_t>(i)], &b->columns[i].cell);
}

void ConflictFreeCells(std::vector<ValueCell>* cells) {
    for (ValueCell& v : *cells) FreeValue(&v);
    cells->clear();
}

// Cells are compared by their plain text, so two that print alike count as the same whatever their
// stored form.
bool ConflictSame(const ValueCell& a, const ValueCell& b) {
    char x[512] = {}, y[512] = {};
    ValueToPlainText(&a, x, sizeof x, -1);
    ValueToPlainText(&b, y, sizeof y, -1);
    return std::strcmp(x, y) == 0;
}

}  // namespace

void CommitConflictKeepRow(BaseTableRec* b, std::int32_t row) {
    // A new row has nothing committed to keep: it returns before the path is looked up.
    if (!b || !b->edit || row <= 0 || row > b->edit->committedRows) return;
    char definition[kPathSize] = {};
    if (!ConflictWatched(b, definition)) return;
    ConflictKept& kept = gConflictKept[b];
    // Only the first change of a row counts. A second one must not replace the values from before
    // the edit with later ones.
    if (kept.rows.count(row)) return;
    const bool first = kept.rows.empty();
    if (first) {
        // The files as this session reads them from now on.
        ConflictDropCaches(b);
        // Stamped before the row is read: if another session writes in between, the commit sees a
        // changed file instead of missing it.
        kept.stamp = ConflictStampOf(definition, b->file.driverType);
    }
    // The entry is made even if the reads below fail, so the row is not tried again on its next
    // change.
    ConflictKeptRow& k = kept.rows[row];
    const bool acquired = b->owner && AcquireTable(b->owner);
    std::uint8_t held = 0;
    // Only the first row opens the file afresh. If that fails, the row is still read through the
    // file as it stands, and ConflictReadEnd is skipped.
    const bool fresh = first && ConflictReadBegin(b, &held);
    if (b->columnCount > 0 && BaseFileLoadRow(&b->file, b->columns, row)) ConflictCopyCells(b, &k.values);
    if (fresh) ConflictReadEnd(b, held);
    if (b->mapPart.storageKind == kStorageMapFile) {
        MapPartScan scan{};
        // Initialised before the scan opens, so that the object can be freed below even when
        // nothing was fetched into it.
        InitMapObject(&k.object, kObjNone);
        if (MapPartScanOpen(&scan, &b->mapPart)) {
            k.hasObject = MapPartScanFetch(&scan, row, 1, &k.object) != 0;
            MapPartScanClose(&scan);
        }
        if (!k.hasObject) ObjFreeData(&k.object);
    }
    if (acquired) ReleaseTable(b->owner);
}

void CommitConflictForget(BaseTableRec* b) {
    auto it = gConflictKept.find(b);
    if (it == gConflictKept.end()) return;
    for (auto& [row, k] : it->second.rows) ConflictFreeRow(&k);
    gConflictKept.erase(it);
}

// Returns 1 when the commit may go on and 0 when it must stop. Differences the handler settles are
// written back into the pending edit as ordinary row changes, so the commit itself needs no
// special case for them.
Flag16 CommitConflictCheck(BaseTableRec* b, int mode) {
    auto it = gConflictKept.find(b);
    char definition[kPathSize] = {};
    if (it == gConflictKept.end() || it->second.rows.empty() || !ConflictWatched(b, definition)) return 1;
    ConflictKept& kept = it->second;
    const ConflictStamp now = ConflictStampOf(definition, b->file.driverType);
    const bool dataChanged = !(now.data == kept.stamp.data);
    const bool objectsChanged = !(now.map == kept.stamp.map) || !(now.id == kept.stamp.id);
    const bool indexChanged = !(now.index == kept.stamp.index);
    if (!dataChanged && !objectsChanged && !indexChanged) return 1;
    const char* alias = b->owner ? b->owner->alias : b->alias;
    std::vector<std::int32_t> changed;
    EditChangedRows(b, &changed);
    bool objectEdits = false;
    for (std::int32_t r : changed)
        if (EditRecordRowState(b->edit, r) != 0) objectEdits = true;
    // Files this session would write from a state it no longer knows: refused
    // rather than written over.
    if ((objectsChanged && objectEdits) || (indexChanged && b->indexFile)) {
        ReportError(kSevError, kMsgCommitFilesChangedElsewhere, alias);
        return 0;
    }
    // Blocks cached before the other session wrote would otherwise be read as the current rows.
    ConflictDropCaches(b);
    const auto ask = TablesUp().commitConflict;
    // Without a changed data file or a handler there is nothing to ask, and the commit goes on
    // with this session's edit as it is.
    if (!dataChanged || !ask || b->columnCount <= 0 || !b->owner) return 1;
    if (!AcquireTable(b->owner)) return 0;
    std::uint8_t held = 0;
    if (!ConflictReadBegin(b, &held)) {
        ReleaseTable(b->owner);
        return 0;
    }
    // The undo of the last change does not cover what the commit merges in.
    if (b->edit) b->edit->undoRowsLeft = -1;
    std::vector<std::uint8_t> decimals(static_cast<std::size_t>(b->columnCount));
    for (int i = 0; i < b->columnCount; ++i) decimals[static_cast<std::size_t>(i)] = b->columns[i].decimals;
    // An answer for all rows becomes the standing mode given to the handler with each later row.
    // The handler is still called for those rows, as its codes are needed each time.
    int standing = mode;
    Flag16 result = 1;
    for (std::int32_t row : changed) {
        auto k = kept.rows.find(row);
        // New rows end here, since CommitConflictKeepRow records none for them.
        if (k == kept.rows.end() || k->second.values.empty()) continue;
        std::vector<ValueCell> current, local;
        // This load and the FetchRow below fill the same row buffers, so the file's row is copied
        // out before this session's row replaces it.
        const bool haveCurrent = BaseFileLoadRow(&b->file, b->columns, row) != 0;
        if (haveCurrent) ConflictCopyCells(b, &current);
        std::int16_t end = 0;
        if (FetchRow(b->owner, kFetchRow, row, nullptr, nullptr, &end) && !end) ConflictCopyCells(b, &local);
        // A row that either side can't supply is left as the edit has it, without a question.
        if (!haveCurrent || local.empty()) {
            ConflictFreeCells(&current);
            ConflictFreeCells(&local);
            continue;
        }
        // The objects: the files' own is the one kept, as they did not change.
        const bool objectRow = EditRecordRowState(b->edit, row) != 0;
        MapObject localObject;
        InitMapObject(&localObject, kObjNone);
        if (objectRow) {
            SearchCursor cursor;
            if (SearchCursorOpen(&cursor, b->owner))
                SearchCursorFetch(&cursor, row, 1, &localObject, nullptr);
            SearchCursorClose(&cursor);
        }
        const MapObject* keptObject = k->second.hasObject ? &k->second.object : nullptr;
        CommitConflictRow c{b->owner,
                            row,
                            b->columnCount,
                            current.data(),
                            k->second.values.data(),
                            local.data(),
                            decimals.data(),
                            objectRow ? 1 : 0,
                            keptObject,
                            keptObject,
                            localObject.kind != kObjNone ? &localObject : nullptr,
                            &b->mapPart.coordsys,
                            0};
        // One code per column and a last one for the object: with 4 columns, codes 0 to 3 are the
        // columns and code 4 the object. Entries the handler leaves alone count as unchanged.
        std::vector<std::int16_t> codes(static_cast<std::size_t>(b->columnCount) + 1, kConflictUnchanged);
        const int answer = ask(&c, standing, codes.data());
        if (answer == kConflictKeepAll || answer == kConflictWriteAll) standing = answer;
        bool merged = true;
        // Any other answer cancels the commit. Rows merged earlier in the loop stay merged in the
        // pending edit.
        if (answer != kConflictApply && answer != kConflictKeepAll && answer != kConflictWriteAll) {
            ReportError(kSevError, kMsgCommitCancelled, alias);
            result = 0;
        } else {
            // Only a kept value that differs from the local one calls for rewriting the row.
            bool keepAny = false;
            for (int i = 0; i < b->columnCount; ++i)
                if (codes[static_cast<std::size_t>(i)] == kConflictKeepCurrent &&
                    !ConflictSame(current[static_cast<std::size_t>(i)], local[static_cast<std::size_t>(i)]))
                    keepAny = true;
            if (keepAny && EditColumnsClear(b)) {
                for (int i = 0; merged && i < b->columnCount; ++i) {
                    const auto at = static_cast<std::size_t>(i);
                    // The edit's columns were just cleared, so every one is filled again. If only
                    // column 0 is to be kept, it comes from the file and the rest from the local
                    // row.
                    const ValueCell& v = codes[at] == kConflictKeepCurrent ? current[at] : local[at];
                    merged = ColumnAssignValue(&b->edit->columns[i], &v) != 0;
                }
                merged = merged && TableWriteRow(b, row, kWriteUpdate);
            }
            // The object kept as the files hold it.
            if (merged && objectRow &&
                codes[static_cast<std::size_t>(b->columnCount)] == kConflictKeepCurrent) {
                MapObject* slot = PendingEditObjectSlot(b);
                if (keptObject && slot) {
                    // The slot's old object is freed first, as the copy takes its place.
                    ObjFreeData(slot);
                    merged = ObjCopy(keptObject, slot) && TableWriteRow(b, row, kWriteObject);
                } else {
                    // When the row had no object in the files, keeping that state means deleting
                    // the one this session gave it.
                    merged = TableWriteRow(b, row, kWriteObjectDelete) != 0;
                }
            }
            if (!merged) result = 0;
        }
        // Freed on success, failure and cancel alike, before the loop can break.
        ObjFreeData(&localObject);
        ConflictFreeCells(&current);
        ConflictFreeCells(&local);
        if (!result) break;
    }
    // Reached after a break too, so the use count and the table are given back whatever the
    // result.
    ConflictReadEnd(b, held);
    ReleaseTable(b->owner);
    return result;
}
