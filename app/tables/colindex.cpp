// Column indexes of a table.
#include "tables/colindex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/progress.h"
#include "core/utils.h"
#include "res/msgids.h"
#include "tables/indexfile.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

// Makes, fills, searches and walks the key tree behind a table column. An IndexColumn holds the
// number of its tree in the IndexFile and one key, which is both the buffer for conversions and
// the current position. Row 0 in that key means there is no current entry, and a step that fails
// puts it back to 0. A new index goes from TableOpenColumnIndex through TableCreateColumnIndex to
// IndexColumnBuild, which creates the tree and passes the table's rows to IndexAddEntry in time
// slices.
int ColumnKeyType(int columnType) {
    switch (columnType) {
        case kColChar:
        case kColChar25:
            return kValString;
        case kColDecimal:
            return kValDecimal;
        case kColInteger:
            return kValInteger;
        case kColSmallInt:
            return kValSmallInt;
        case kColDate:
            return kValDate;
        case kColLogical:
            return kValLogical;
        case kColFloat:
            return kValFloat;
        // A type not listed goes on unchanged, and the result of IndexKeyInit then decides whether
        // the column can have a key.
        default:
            return columnType;
    }
}

// Attaches a descriptor to a tree that is already in the file, where IndexColumnCreate makes a new
// one. IndexNumberParse has to come first: it proves that slots[number - 1] exists. That slot is
// read after the parse has closed the file again.
Flag16 IndexColumnDefine(const char* text, IndexFile* file, IndexColumn* column, int type, int width,
                         int unique) {
    if (!IndexNumberParse(text, file, column)) return 0;
    column->unique = static_cast<std::uint8_t>(unique != 0);
    if (!IndexKeyInit(&column->key, ColumnKeyType(type), width)) return 0;
    // The tree's keys must be as long as the column's: a file that says
    // otherwise would have its keys copied past the column's key.
    if (file->slots[column->number - 1].keyLength != column->key.width) {
        IndexKeyClear(&column->key);
        return 0;
    }
    return 1;
}

// Accepts numbers from 1 to slotCount, since callers index the slots with number - 1. With 4
// slots, "4" passes while "0", "5" and "x" are refused. Text after the digits is ignored, so "3 a"
// gives 3.
Flag16 IndexNumberParse(const char* text, IndexFile* file, IndexColumn* column) {
    if (!text || !file || !column) return 0;
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (end == text || n < 1) return 0;
    if (!IndexFileOpenMode(file, 1)) return 0;
    // Compared as a long, before the cast to 32 bits, so a huge number is refused rather than cut
    // down to one that seems valid.
    bool ok = n <= file->slotCount;
    IndexFileClose(file);
    if (!ok) return 0;
    column->number = static_cast<std::int32_t>(n);
    return 1;
}

// The key is set up before the tree because the tree takes its key length from column->key.width,
// the width IndexKeyInit settled on, and not from the width argument. The number is stored only
// once the tree exists.
Flag16 IndexColumnCreate(IndexFile* file, IndexColumn* column, int type, int width, int unique) {
    if (!IndexKeyInit(&column->key, ColumnKeyType(type), width)) return 0;
    column->unique = static_cast<std::uint8_t>(unique != 0);
    int number = 0;
    if (!IndexTreeCreate(file, column->key.width, &number)) {
        IndexKeyClear(&column->key);
        return 0;
    }
    column->number = number;
    return 1;
}

void IndexColumnKeyFree(IndexColumn* column) {
    if (column) IndexKeyClear(&column->key);
}

// The key is cleared even when the tree could not be dropped, so the descriptor cannot be used for
// searches afterwards. The descriptor itself stays with the caller.
Flag16 IndexColumnDrop(IndexFile* file, IndexColumn* column) {
    Flag16 ok = IndexTreeDrop(file, column->number);
    IndexKeyClear(&column->key);
    return ok;
}

Flag16 IndexColumnRelease(IndexColumn* column) {
    // Joins that read through this index cannot go on: each is closed later.
    for (TableRec* t = TableMinFirst(); t; t = t->next) {
        // A table already marked as closing is passed over, so its close statement is not queued
        // twice.
        if (t->closing || !t->joinSteps) continue;
        // Joining n base tables takes n - 1 steps: with baseCount 3, only steps 0 and 1 are read.
        for (int i = 0; i + 1 < t->baseCount; ++i) {
            const JoinStep& s = t->joinSteps[i];
            if (s.kind != 20 || (s.refA.column != column && s.refB.column != column)) continue;
            t->closing = 1;
            TableQueueAliasStatement("close table", t->alias);
            break;
        }
    }
    IndexColumnKeyFree(column);
    return 1;
}

Flag16 IndexColumnDropAndRelease(IndexFile* file, IndexColumn* column) {
    Flag16 ok = IndexTreeDrop(file, column->number);
    IndexColumnRelease(column);
    return ok;
}

// Adds key->row under the encoded key. In a unique index a key that is already present is refused,
// whatever its row. The key may be the column's own, as it is in BuildStep; a refusal then sets
// that key's row to 0 too.
Flag16 IndexAddEntry(IndexFile* file, IndexColumn* column, IndexKey* key) {
    if (!IndexKeyEncode(key, nullptr)) return 0;
    std::uint8_t* bytes = static_cast<std::uint8_t*>(key->bytes);
    if (column->unique) {
        std::uint8_t probe[kIndexMaxKey];
        // The search gets a copy, so the bytes inserted below stay as they were encoded, whatever
        // the search does to its buffer. The key's width must not exceed kIndexMaxKey.
        std::memcpy(probe, bytes, key->width);
        std::int32_t v = 0;
        if (IndexTreeSearch(file, column->number, probe, kIndexSearchInsertPoint, &v)) {
            column->key.row = 0;
            return 0;
        }
    }
    if (!IndexTreeInsert(file, column->number, bytes, key->row)) {
        column->key.row = 0;
        return 0;
    }
    return 1;
}

Flag16 IndexRemoveEntry(IndexFile* file, IndexColumn* column, IndexKey* key) {
    if (!IndexKeyEncode(key, nullptr)) return 0;
    // The row goes along with the key because equal keys may stand for several rows, and only this
    // row's entry is to go.
    if (!IndexTreeDelete(file, column->number, static_cast<std::uint8_t*>(key->bytes), key->row)) return 0;
    // If the position stood on the removed row, it is given up, so IndexCurrentKey does not return
    // a key that has left the index.
    if (column->key.row == key->row) column->key.row = 0;
    return 1;
}

namespace {

// Converts the caller's key to the index's type in the column's own key, then searches with the
// encoded bytes. A hit therefore also becomes the current position, and the caller's key receives
// only the row.
Flag16 FindCommon(IndexFile* file, IndexColumn* column, IndexKey* key, int kind) {
    int truncated = 0;
    if (!IndexKeyFromField(&column->key, key, &truncated)) return 0;
    // A key cut to fit could match an entry it does not equal: at width 5, "Londoner" would become
    // "Londo" and find a stored "Londo".
    if (truncated) {
        column->key.row = 0;
        return 0;
    }
    if (!IndexKeyEncode(&column->key, nullptr)) return 0;
    std::int32_t row = 0;
    std::uint8_t* bytes = static_cast<std::uint8_t*>(column->key.bytes);
    Flag16 found = IndexTreeSearch(file, column->number, bytes, kind, &row);
    // Done whether or not the search succeeded, so that the key's cell agrees with its bytes
    // again.
    IndexKeyDecode(&column->key);
    column->key.row = row;
    if (!found) return 0;
    key->row = row;
    return 1;
}

// Moves one entry along the tree. The tree works directly on the column key's bytes, and decoding
// then brings the cell up to date before it is converted for outKey. At either end the row becomes
// 0 and outKey is left alone.
Flag16 Step(IndexFile* file, IndexColumn* column, IndexKey* outKey, bool forward) {
    std::int32_t row = 0;
    std::uint8_t* bytes = static_cast<std::uint8_t*>(column->key.bytes);
    Flag16 ok = forward ? IndexTreeNext(file, column->number, bytes, &row)
                        : IndexTreePrev(file, column->number, bytes, &row);
    if (!ok) {
        column->key.row = 0;
        return 0;
    }
    column->key.row = row;
    IndexKeyDecode(&column->key);
    if (outKey) IndexKeyFromField(outKey, &column->key, nullptr);
    return 1;
}

// Steps until the encoded key differs from the one it started at. From the first A in A A A B,
// going forward takes three steps and stops at B. If the entries run out first, it fails with no
// current position.
Flag16 StepDistinct(IndexFile* file, IndexColumn* column, IndexKey* outKey, bool forward) {
    // With no current entry there is no key to move away from, so the first entry reached counts
    // as distinct.
    if (column->key.row == 0) return Step(file, column, outKey, forward);
    std::uint8_t start[kIndexMaxKey];
    std::memcpy(start, column->key.bytes, column->key.width);
    for (;;) {
        if (!Step(file, column, nullptr, forward)) return 0;
        if (std::memcmp(start, column->key.bytes, column->key.width) != 0) break;
    }
    if (outKey) IndexKeyFromField(outKey, &column->key, nullptr);
    return 1;
}

// Whether the descriptor's current key equals a given key (converted to the index's type).
bool CurrentEquals(IndexColumn* column, const IndexKey* key) {
    IndexKey probe{};
    if (!IndexKeyInit(&probe, column->key.cell.type, column->key.width)) return false;
    int truncated = 0;
    // Both sides are compared in encoded form, so a key of another type can match once converted.
    // A key that has to be cut never counts as equal.
    bool ok = IndexKeyFromField(&probe, key, &truncated) && !truncated && IndexKeyEncode(&probe, nullptr) &&
              std::memcmp(probe.bytes, column->key.bytes, column->key.width) == 0;
    IndexKeyClear(&probe);
    return ok;
}

}  // namespace

Flag16 IndexFindEntry(IndexFile* file, IndexColumn* column, IndexKey* key) {
    return FindCommon(file, column, key, kIndexSearchFind);
}

Flag16 IndexFindLastEntry(IndexFile* file, IndexColumn* column, IndexKey* key) {
    return FindCommon(file, column, key, kIndexSearchInsertPoint);
}

Flag16 IndexNextEntry(IndexFile* file, IndexColumn* column, IndexKey* outKey) {
    return Step(file, column, outKey, true);
}
Flag16 IndexPrevEntry(IndexFile* file, IndexColumn* column, IndexKey* outKey) {
    return Step(file, column, outKey, false);
}
Flag16 IndexNextDistinct(IndexFile* file, IndexColumn* column, IndexKey* outKey) {
    return StepDistinct(file, column, outKey, true);
}
Flag16 IndexPrevDistinct(IndexFile* file, IndexColumn* column, IndexKey* outKey) {
    return StepDistinct(file, column, outKey, false);
}

// Puts the tree before its first entry without reading one; the next forward step returns that
// entry. IndexFirstEntry is this call followed by such a step.
Flag16 IndexRewind(IndexFile* file, IndexColumn* column) {
    column->key.row = 0;
    return IndexTreeFirst(file, column->number);
}

Flag16 IndexWind(IndexFile* file, IndexColumn* column) {
    column->key.row = 0;
    return IndexTreeLast(file, column->number);
}

Flag16 IndexFirstEntry(IndexFile* file, IndexColumn* column, IndexKey* outKey) {
    if (!IndexRewind(file, column)) return 0;
    return Step(file, column, outKey, true);
}

Flag16 IndexLastEntry(IndexFile* file, IndexColumn* column, IndexKey* outKey) {
    if (!IndexWind(file, column)) return 0;
    return Step(file, column, outKey, false);
}

// Answers from the descriptor alone, without touching the file.
Flag16 IndexCurrentKey(IndexColumn* column, IndexKey* out) {
    if (column->key.row == 0) return 0;
    return IndexKeyFromField(out, &column->key, nullptr);
}

Flag16 IndexSeek(IndexFile* file, IndexColumn* column, IndexKey* outKey, int mode, IndexKey* key) {
    switch (mode) {
        case kSeekFind:
        case kSeekFindLast: {
            if (!key) return 0;
            Flag16 ok =
                mode == kSeekFind ? IndexFindEntry(file, column, key) : IndexFindLastEntry(file, column, key);
            // Here a failed conversion makes the whole call fail, although the position has
            // already moved to the entry found. The step modes ignore the result of that
            // conversion.
            if (ok && outKey) ok = IndexKeyFromField(outKey, &column->key, nullptr);
            return ok;
        }
        case kSeekNext:
            return Step(file, column, outKey, true);
        case kSeekNextDistinct:
            return StepDistinct(file, column, outKey, true);
        case kSeekPrev:
            return Step(file, column, outKey, false);
        case kSeekPrevDistinct:
            return StepDistinct(file, column, outKey, false);
        case kSeekNextEqual:
        case kSeekPrevEqual: {
            bool forward = mode == kSeekNextEqual;
            // Without a key to compare, the equal modes act as plain next and previous.
            if (!key) return Step(file, column, outKey, forward);
            if (!Step(file, column, nullptr, forward)) return 0;
            // The step has already been taken, so on a mismatch the position stays on the
            // differing entry and outKey is not filled.
            if (!CurrentEquals(column, key)) return 0;
            if (outKey) IndexKeyFromField(outKey, &column->key, nullptr);
            return 1;
        }
        case kSeekFirst:
            return IndexFirstEntry(file, column, outKey);
        case kSeekLast:
            return IndexLastEntry(file, column, outKey);
        case kSeekRewind:
            return IndexRewind(file, column);
        case kSeekWind:
            return IndexWind(file, column);
        default:
            return 0;
    }
}

Flag16 TableIndexOf(BaseTableRec* b, int column, IndexFile** outFile, IndexColumn** outColumn) {
    if (!b || column < 0 || column >= b->columnCount) return 0;
    IndexFile* file = b->indexFile;
    IndexColumn* desc = b->columns[column].index;
    // While a table is being edited, its edit copy has its own index file and descriptors, and
    // these replace the base table's unless bypassEdit is set.
    if (b->edit && !b->bypassEdit && b->edit->columns && column < b->edit->columnCount) {
        file = b->edit->index;
        desc = b->edit->columns[column].index;
    }
    // Both results are written even when one is null and the call returns 0. Only a bad table or
    // column number leaves them untouched.
    if (outFile) *outFile = file;
    if (outColumn) *outColumn = desc;
    return file && desc ? 1 : 0;
}

Flag16 TableOpenColumnIndex(BaseTableRec* b, int column, int unique, IndexFile** outFile,
                            IndexColumn** outColumn) {
    if (!b || column < 0 || column >= b->columnCount) return 0;
    if (b->owner) {
        if (!AcquireTable(b->owner)) return 0;
        ReleaseTable(b->owner);
    }
    ColumnDesc& c = b->columns[column];
    if (c.index) {
        // Both sides are reduced to true or false first, so any two nonzero values count as the
        // same request.
        if ((c.index->unique != 0) != (unique != 0)) {
            ReportError(kSevError, kMsgIndexUniquenessDiffers, c.name);
            return 0;
        }
        return TableIndexOf(b, column, outFile, outColumn);
    }
    // An existing index can be opened during an edit, as handled above, but a new one cannot be
    // made until the edit has ended.
    if (b->edit) {
        ReportError(kSevError, kMsgIndexUnsavedEdits);
        return 0;
    }
    if (!BaseTableMayChange(b)) {
        ReportError(kSevError, kMsgCannotChange, b->alias);
        return 0;
    }
    ColumnIndexRequest request{};
    request.unique = static_cast<std::uint8_t>(unique != 0);
    request.baseTable = b;
    request.column = column;
    if (!TableCreateColumnIndex(&request)) {
        ReportError(kSevError, kMsgIndexMakeFailed);
        return 0;
    }
    if (outFile) *outFile = request.outFile;
    if (outColumn) *outColumn = request.outColumn;
    return 1;
}

Flag16 TableCreateColumnIndex(ColumnIndexRequest* request) {
    BaseTableRec* b = request->baseTable;
    if (!b || request->column < 0 || request->column >= b->columnCount) return 0;
    // An index on a server-direct table is temporary: it is not opened as kIndexFileKind, and the
    // table definition is not saved after the build.
    bool temporary = b->owner && TableIsServerDirect(b->owner);
    bool fresh = false;
    if (!b->indexFile) {
        IndexFile* f = static_cast<IndexFile*>(std::calloc(1, sizeof(IndexFile)));
        if (!f) {
            ReportError(kSevError, kMsgNoMemoryForOperation);
            return 0;
        }
        f->owner = b;
        bool beside = !temporary && b->definition > 0;
        if (!IndexFileOpen(b, nullptr, beside ? kIndexFileKind : 0, beside ? 0 : 1, f)) {
            std::free(f);
            return 0;
        }
        b->indexFile = f;
        fresh = true;
        if (b->holdsFilesOpen && !IndexFileOpenMode(f, 2)) {
            // Both calls are needed, since the IndexFile itself came from calloc. Clearing
            // b->indexFile lets the next request start with a new file.
            IndexFileFree(f);
            std::free(f);
            b->indexFile = nullptr;
            return 0;
        }
    } else if (b->holdsFilesOpen) {
        IndexFileClose(b->indexFile);
    }
    (void)fresh;
    IndexColumn* desc = static_cast<IndexColumn*>(std::calloc(1, sizeof(IndexColumn)));
    if (!desc) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    ColumnDesc& c = b->columns[request->column];
    c.index = desc;
    Flag16 ok = IndexColumnBuild(b->indexFile, b, request->column, desc, request->unique);
    if (ok) {
        if (!temporary) SaveTableDefinition(b);
        TableUpdateMenus();
    } else {
        // The column must let go of the descriptor before it is freed. The key may still be all
        // zero or already cleared by the build, so IndexKeyClear has to accept both.
        c.index = nullptr;
        IndexKeyClear(&desc->key);
        std::free(desc);
        desc = nullptr;
    }
    // IndexColumnBuild closes the file once it has opened it, on success and on failure, so a
    // table that holds its files open needs it opened again here.
    if (b->holdsFilesOpen && b->indexFile && !IndexFileOpenMode(b->indexFile, 1)) {
        IndexFileFree(b->indexFile);
        std::free(b->indexFile);
        b->indexFile = nullptr;
        ok = 0;
    }
    request->outFile = b->indexFile;
    request->outColumn = desc;
    return ok;
}

namespace {

struct BuildState {
    BaseTableRec* table;
    IndexFile* file;
    IndexColumn* index;
    int column;
    std::int32_t row;
    std::int32_t rows;
    bool failed;
};

constexpr std::uint32_t kSliceTicks = 200;  // hundredths of a second per step

// Returns 1 to be called again and 0 to stop. Since 0 covers finishing, cancelling and failing
// alike, task->done marks a full run and s->failed a refused row.
Flag16 BuildStep(ProgressTask* task) {
    BuildState* s = static_cast<BuildState*>(task->data);
    std::uint32_t start = TickCount100();
    ColumnDesc& c = s->table->columns[s->column];
    std::uint16_t sortCheck = IndexFileSortCrc(s->file);
    for (int n = 0;; ++n) {
        // Rows count from 1 to rows inclusive, so a table with 0 rows is done at once.
        if (s->row > s->rows) {
            task->done = 1;
            return 0;
        }
        // Poll for Esc now and then, and give control back at the end of the slice.
        if ((n & 255) == 255) {
            if (ProgressTaskCancelled(task)) return 0;
            if (TickCount100() - start >= kSliceTicks) return 1;
        }
        std::int32_t row = s->row++;
        if (!BaseFileLoadRow(&s->table->file, s->table->columns, row)) {
            ErrClear();  // a row that does not load is skipped
            continue;
        }
        // The index's own key serves as the buffer for each row in turn, so no key is allocated
        // per row.
        if (!MakeFieldKey(&c.cell, &s->index->key, c.decimals, sortCheck)) {
            s->failed = true;
            return 0;
        }
        s->index->key.row = row;
        if (!IndexAddEntry(s->file, s->index, &s->index->key)) {
            s->failed = true;
            return 0;
        }
        if (s->rows > 0) ProgressTaskAddDone(task, 1.0 / s->rows, 1.0);
    }
}

}  // namespace

// Creates the tree and fills it from the data file, with both files open for the whole run. After
// a failure the tree is dropped while the index file is still open. The caller owns the descriptor
// and frees it.
Flag16 IndexColumnBuild(IndexFile* file, BaseTableRec* b, int column, IndexColumn* index, int unique) {
    if (!IndexFileOpenMode(file, 2)) {
        ReportError(kSevError, kMsgIndexFileOpenFailed);
        return 0;
    }
    ColumnDesc& c = b->columns[column];
    if (!IndexColumnCreate(file, index, c.cell.type, c.width, unique)) {
        IndexFileClose(file);
        ReportError(kSevError, kMsgIndexCreateFailed);
        return 0;
    }
    if (!BaseFileOpen(b, &b->file, 1)) {
        IndexColumnDrop(file, index);
        IndexFileClose(file);
        // The general message is given only when opening the file has not already reported an
        // error of its own.
        if (ErrCount() == 0) ReportError(kSevError, kMsgDataFileOpenFailed);
        return 0;
    }
    Flag16 ok = 1;
    bool server = b->owner && TableIsServerDirect(b->owner);
    // A server-direct table goes through the progress run even when its row count is 0.
    if (b->file.rowCount > 0 || server) {
        BuildState state{b, file, index, column, 1, b->file.rowCount, false};
        char title[300];
        if (b->owner)
            TableFormatMessage(title, sizeof title, kMsgIndexingColumnOf, c.name, b->owner->alias);
        else
            TableFormatMessage(title, sizeof title, kMsgIndexingColumn, c.name, nullptr);
        ProgressTask task;
        ProgressTaskInit(&task, &state, title, 0, 1);
        task.step = BuildStep;
        ok = ProgressRun(&task);
        // ProgressRun's result alone is not enough, because a refused row is recorded only in
        // state.failed.
        if (!ok || state.failed) {
            // Cancelled or refused (a duplicate in a unique index): leave no tree behind.
            IndexTreeDrop(file, index->number);
            IndexKeyClear(&index->key);
            ok = 0;
        }
    }
    BaseFileClose(&b->file);
    IndexFileClose(file);
    return ok;
}
