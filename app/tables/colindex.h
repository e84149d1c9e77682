#pragma once
// Column indexes of a table: the descriptor with its cursor, entries, the
// seek modes every index user calls, and building an index over all rows.
#include <cstdint>

#include "core/types.h"
#include "tables/indexkey.h"

struct IndexFile;
struct BaseTableRec;

struct IndexColumn {
    std::int32_t number;  // slot in the .IND file, from 1
    std::uint8_t unique;
    IndexKey key;  // current key; its row is the cursor (0: on no entry)
};

enum : int {
    kSeekFind = 1,
    kSeekNext = 2,
    kSeekNextDistinct = 3,
    kSeekNextEqual = 4,
    kSeekPrev = 5,
    kSeekPrevDistinct = 6,
    kSeekPrevEqual = 7,
    kSeekFirst = 8,
    kSeekLast = 9,
    kSeekRewind = 10,
    kSeekWind = 11,
    kSeekFindLast = 12
};

// The key type of a column type (char(25) columns are text keys).
int ColumnKeyType(int columnType);

Flag16 IndexColumnDefine(const char* text, IndexFile* file, IndexColumn* column, int type, int width,
                         int unique);
Flag16 IndexColumnCreate(IndexFile* file, IndexColumn* column, int type, int width, int unique);
Flag16 IndexColumnDrop(IndexFile* file, IndexColumn* column);
Flag16 IndexColumnDropAndRelease(IndexFile* file, IndexColumn* column);
Flag16 IndexColumnRelease(IndexColumn* column);
void IndexColumnKeyFree(IndexColumn* column);

Flag16 IndexAddEntry(IndexFile* file, IndexColumn* column, IndexKey* key);
Flag16 IndexRemoveEntry(IndexFile* file, IndexColumn* column, IndexKey* key);
Flag16 IndexFindEntry(IndexFile* file, IndexColumn* column, IndexKey* key);
Flag16 IndexFindLastEntry(IndexFile* file, IndexColumn* column, IndexKey* key);
Flag16 IndexNextEntry(IndexFile* file, IndexColumn* column, IndexKey* outKey);
Flag16 IndexPrevEntry(IndexFile* file, IndexColumn* column, IndexKey* outKey);
Flag16 IndexNextDistinct(IndexFile* file, IndexColumn* column, IndexKey* outKey);
Flag16 IndexPrevDistinct(IndexFile* file, IndexColumn* column, IndexKey* outKey);
Flag16 IndexFirstEntry(IndexFile* file, IndexColumn* column, IndexKey* outKey);
Flag16 IndexLastEntry(IndexFile* file, IndexColumn* column, IndexKey* outKey);
Flag16 IndexRewind(IndexFile* file, IndexColumn* column);
Flag16 IndexWind(IndexFile* file, IndexColumn* column);
Flag16 IndexCurrentKey(IndexColumn* column, IndexKey* out);
Flag16 IndexSeek(IndexFile* file, IndexColumn* column, IndexKey* outKey, int mode, IndexKey* key);

Flag16 TableIndexOf(BaseTableRec* baseTable, int column, IndexFile** outFile, IndexColumn** outColumn);
Flag16 TableOpenColumnIndex(BaseTableRec* baseTable, int column, int unique, IndexFile** outFile,
                            IndexColumn** outColumn);
struct ColumnIndexRequest {
    std::uint8_t unique;
    BaseTableRec* baseTable;
    int column;
    IndexFile* outFile;
    IndexColumn* outColumn;
};
Flag16 TableCreateColumnIndex(ColumnIndexRequest* request);
Flag16 IndexColumnBuild(IndexFile* file, BaseTableRec* baseTable, int column, IndexColumn* index, int unique);
