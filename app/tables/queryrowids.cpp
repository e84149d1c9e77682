// The row-id file of a query result and its index.
#include "tables/queryrowids.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/byteorder.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/tempfile.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/tablerec.h"

namespace {

// Keeps the base-table row ids behind each row of a query result in a temporary file, with an
// index for the reverse question. A result is started, its records are appended in order, and the
// files are closed before they are opened again for reading. Reading a row seeks straight to its
// record; the first reverse lookup builds the index from the whole file, and later ones reuse it.
// The state in rowIdFilesOpen (0 closed, 1 reading, 2 writing) ties these steps together, and
// deleting closes before it frees.
bool RowIdBasesValid(const TableRec* q) {
    return q && q->baseCount >= 1 && q->baseCount <= kMaxBaseTables;
}

// Copes with a half-made index, since either pointer may be null, and nulls both so that a second
// call does nothing. The keys go before the array that holds them.
void RowIdIndexFree(TableRec* q) {
    if (q->rowIndexColumns)
        for (int i = 0; i < kMaxBaseTables; ++i) IndexColumnKeyFree(&q->rowIndexColumns[i]);
    if (q->rowIndex) IndexFileFree(q->rowIndex);
    std::free(q->rowIndex);
    std::free(q->rowIndexColumns);
    q->rowIndex = nullptr;
    q->rowIndexColumns = nullptr;
}

// An anonymous index in write mode with one integer key column per base table.
bool RowIdIndexMake(TableRec* q) {
    auto* file = static_cast<IndexFile*>(std::calloc(1, sizeof(IndexFile)));
    // Sized for the maximum and zeroed, because RowIdIndexFree walks all kMaxBaseTables entries
    // whatever baseCount is.
    auto* columns = static_cast<IndexColumn*>(std::calloc(kMaxBaseTables, sizeof(IndexColumn)));
    // Stored before any check, so that RowIdIndexFree can release whichever allocation succeeded.
    q->rowIndex = file;
    q->rowIndexColumns = columns;
    bool ok = file && columns && IndexFileOpen(nullptr, nullptr, 0, 1, file) != 0;
    ok = ok && IndexFileOpenMode(file, 2) != 0;
    for (int i = 0; ok && i < q->baseCount; ++i)
        ok = IndexColumnCreate(file, &columns[i], kValInteger, 4, 0) != 0;
    if (!ok) {
        if (file && file->openMode) IndexFileClose(file);
        RowIdIndexFree(q);
    }
    return ok;
}

// The index of a result's rows, made from its row-id file on the first
// lookup (most results are never looked up, and indexing as the rows are
// found would make every query several times slower). The file is read in
// pieces, so memory stays bounded whatever the result's size.
bool RowIdIndexBuild(TableRec* q) {
    if (q->rowIdFile <= 0 || !RowIdIndexMake(q)) return false;
    // The index's newest node reaches its file when another node needs the buffer.
    IndexFileHoldWrites(q->rowIndex, 1);
    const int bases = q->baseCount;
    constexpr std::int32_t kPieceRows = 4096;
    std::vector<unsigned char> buf(static_cast<std::size_t>(kPieceRows) * bases * 4);
    bool ok = FileOpen(q->rowIdFile, kFileAccessRead, nullptr) >= 0;
    // Remembered apart from ok, which a later read can clear while the file still has to be
    // closed.
    const bool opened = ok;
    ok = ok && FileSeek(q->rowIdFile, 0, 0) == 0;
    std::int32_t ids[kMaxBaseTables];
    // With 10000 result rows the pieces are 4096, 4096 and 1808 rows; the second starts at done =
    // 4096, so its first record is indexed as result row 4097.
    for (std::int32_t done = 0; ok && done < q->resultRows;) {
        const std::int32_t n = std::min(kPieceRows, q->resultRows - done);
        ok = FileRead(q->rowIdFile, buf.data(), n * bases * 4) == n * bases * 4;
        for (std::int32_t r = 0; ok && r < n; ++r) {
            for (int i = 0; i < bases; ++i)
                ids[i] = GetI32(&buf[(static_cast<std::size_t>(r) * bases + i) * 4]);
            ok = QueryRowIdIndexAdd(q, done + r + 1, ids) != 0;
        }
        done += n;
    }
    if (opened) FileClose(q->rowIdFile);
    // Held nodes are written out here and at the close, so a failure in either discards the index.
    // The pointer is then null and the next lookup builds again.
    if (!IndexFileHoldWrites(q->rowIndex, 0)) ok = false;
    if (!IndexFileClose(q->rowIndex)) ok = false;
    if (!ok) RowIdIndexFree(q);
    return ok;
}

}  // namespace

Flag16 QueryRowIdFilesCreate(TableRec* q, int withFile) {
    // The rows of an earlier result go first.
    if (q && withFile && q->rowIdFile > 0) QueryRowIdFilesDelete(q);
    bool ok = RowIdBasesValid(q);
    FileHandle h = 0;
    if (ok && withFile) {
        h = TempFileNewHandle(nullptr);
        ok = h > 0 && FileOpen(h, kFileAccessCreate, nullptr) >= 0;
        if (!ok && h > 0) FileRelease(h);
        if (!ok) h = 0;
    }
    if (!ok) {
        if (h > 0) {
            FileClose(h);
            FileDelete(h);
            FileRelease(h);
        }
        ReportError(kSevError, kMsgRowIdFileFailed);
        return 0;
    }
    // Any index of earlier rows no longer answers.
    RowIdIndexFree(q);
    if (withFile) q->rowIdFile = h;
    // State 2 keeps QueryRowIdLookup from building an index out of a file that is still growing.
    q->rowIdFilesOpen = 2;
    // RowIdIndexBuild reads exactly this many records, so the count has to match what is appended.
    q->resultRows = 0;
    return 1;
}

Flag16 QueryRowIdFilesOpen(TableRec* q) {
    // Either open state counts as success, so a result still being written is left in write mode.
    if (!q || q->rowIdFilesOpen) return 1;
    if (q->rowIdFile > 0 && FileOpen(q->rowIdFile, kFileAccessRead, nullptr) < 0) return 0;
    if (q->rowIndex && !IndexFileOpenMode(q->rowIndex, 1)) {
        // The state is still 0 here, so QueryRowIdFilesClose would not close this file later.
        if (q->rowIdFile > 0) FileClose(q->rowIdFile);
        return 0;
    }
    q->rowIdFilesOpen = 1;
    return 1;
}

// Writes at the file's current position, so the file must still be open from
// QueryRowIdFilesCreate. Base rows 5 and 300 become the bytes 05 00 00 00 2C 01 00 00; a null base
// is written as row 0.
Flag16 QueryRowIdAppend(TableRec* q) {
    if (!RowIdBasesValid(q) || q->rowIdFile <= 0) return 0;
    unsigned char bytes[kMaxBaseTables * 4];
    for (int i = 0; i < q->baseCount; ++i)
        PutI32(bytes + 4 * i, q->bases[i] ? q->bases[i]->file.currentRow : 0);
    const std::int32_t size = q->baseCount * 4;
    return FileWrite(q->rowIdFile, bytes, size) == size ? 1 : 0;
}

Flag16 QueryRowIdAppendRecords(TableRec* q, const unsigned char* records, std::int32_t count) {
    if (!RowIdBasesValid(q) || q->rowIdFile <= 0 || count < 0) return 0;
    if (count == 0) return 1;
    const std::int32_t size = count * q->baseCount * 4;
    return FileWrite(q->rowIdFile, records, size) == size ? 1 : 0;
}

// Needs the index open for writing and result rows given in ascending order, since the first entry
// for a base row is kept. Result rows 1 = (5, 7) and 2 = (5, 9) leave 5 -> 1 for the first base,
// and 7 -> 1 and 9 -> 2 for the second.
Flag16 QueryRowIdIndexAdd(TableRec* q, std::int32_t resultRow, const std::int32_t* rowIds) {
    if (!RowIdBasesValid(q) || !q->rowIndex || !q->rowIndexColumns) return 0;
    IndexKey key{};
    if (!IndexKeyInit(&key, kValInteger, 4)) return 0;
    bool ok = true;
    for (int i = 0; ok && i < q->baseCount; ++i) {
        // A base row that several result rows hold (a join) answers the first of them.
        key.cell.lng = rowIds[i];
        if (IndexFindEntry(q->rowIndex, &q->rowIndexColumns[i], &key)) continue;
        key.cell.lng = rowIds[i];
        key.row = resultRow;
        ok = IndexAddEntry(q->rowIndex, &q->rowIndexColumns[i], &key) != 0;
    }
    IndexKeyFree(&key);
    return ok ? 1 : 0;
}

void QueryRowIdFilesClose(TableRec* q) {
    if (!q || !q->rowIdFilesOpen) return;
    if (q->rowIdFile > 0) FileClose(q->rowIdFile);
    // The index may have been built, and closed again, by a lookup after the files were opened, so
    // its own mode is checked.
    if (q->rowIndex && q->rowIndex->openMode) IndexFileClose(q->rowIndex);
    q->rowIdFilesOpen = 0;
}

void QueryRowIdFilesDelete(TableRec* q) {
    if (!q) return;
    // Comes first because closing needs the index pointer and file handle that the next steps
    // clear.
    QueryRowIdFilesClose(q);
    RowIdIndexFree(q);
    if (q->rowIdFile > 0) {
        FileDelete(q->rowIdFile);
        FileRelease(q->rowIdFile);
        q->rowIdFile = 0;
    }
}

Flag16 QueryRowIdRead(TableRec* q, std::int32_t row, std::int32_t* out) {
    if (!RowIdBasesValid(q) || q->rowIdFile <= 0 || row < 1) return 0;
    // Computed in 64 bits because the seek takes a 32-bit offset: with two base tables, row
    // 268435456 is the last that passes the check below.
    const std::int64_t off = static_cast<std::int64_t>(row - 1) * q->baseCount * 4;
    if (off > 0x7FFFFFFF) return 0;
    const std::int32_t size = q->baseCount * 4;
    if (FileOpen(q->rowIdFile, kFileAccessRead, nullptr) < 0) return 0;
    unsigned char buf[kMaxBaseTables * 4];
    bool ok = FileSeek(q->rowIdFile, static_cast<std::int32_t>(off), 0) == off &&
              FileRead(q->rowIdFile, buf, size) == size;
    FileClose(q->rowIdFile);
    if (!ok) return 0;
    // Filled only after a complete read, so the caller's array is untouched on failure.
    for (int i = 0; i < q->baseCount; ++i) out[i] = GetI32(buf + 4 * i);
    return 1;
}

std::int32_t QueryRowIdLookup(TableRec* q, int baseIndex, std::int32_t baseRow) {
    if (!RowIdBasesValid(q) || baseIndex < 0 || baseIndex >= q->baseCount) return 0;
    // A failed build answers 0, the same as a base row that is not in the result.
    if (!q->rowIndex && (q->rowIdFilesOpen == 2 || !RowIdIndexBuild(q))) return 0;
    // Read mode unless the files are held open already.
    const bool opened = q->rowIndex->openMode == 0;
    if (opened && !IndexFileOpenMode(q->rowIndex, 1)) return 0;
    IndexKey key{};
    std::int32_t result = 0;
    if (IndexKeyInit(&key, kValInteger, 4)) {
        key.cell.lng = baseRow;
        if (IndexFindEntry(q->rowIndex, &q->rowIndexColumns[baseIndex], &key)) result = key.row;
        IndexKeyClear(&key);
    }
    if (opened) IndexFileClose(q->rowIndex);
    return result;
}
