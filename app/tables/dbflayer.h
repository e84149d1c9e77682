#pragma once
// The DBF-form file layer: a dBASE III header, 32-byte field descriptors and
// fixed-width records with a deletion byte, read and written through one
// record buffer that serves read-ahead and write-behind.
#include <cstdint>

#include "core/types.h"

// Results of the layer (it reports nothing itself; the drivers decide).
enum : int {
    kDbfOk = 0,
    kDbfFailed = 1,      // no memory, not open, a seek or read failed, open or close failed
    kDbfBadForm = 2,     // the file is not of this form
    kDbfBadRecord = 3,   // record number out of range
    kDbfWriteFailed = 4  // a write failed
};

// Buffer states.
enum : std::uint8_t { kDbfClosed = 0, kDbfClean = 1, kDbfAppending = 2, kDbfChanged = 8 };

struct DbfFieldDesc {
    char name[11];  // NUL-terminated, at most 10 characters
    char type;      // field type letter
    std::uint8_t width;
    std::uint8_t decimals;
};

struct DbfLayerHandle {
    FileHandle file;
    std::uint8_t state;
    std::int32_t recordCount;  // as in the header (records waiting to be appended not included)
    std::int32_t headerDirty;
    std::uint16_t recordLength;
    std::uint32_t bufferSize;
    std::uint8_t* buffer;
    std::uint32_t bufferCapacity;  // records the buffer can hold
    std::int32_t bufferFirst;      // number of the first record in the buffer
    std::uint32_t bufferCount;     // records in the buffer
    std::uint32_t scanCapacity;    // records a sequential reader's loads take (0 until one is seen)
    std::int32_t nextLoad;         // the record after the last load: where a sequential reader goes on
    std::uint8_t month, day, year;
    std::uint8_t fieldCount;
    DbfFieldDesc* fields;
    std::uint16_t headerLength;
};

int DbfLayerCreate(FileHandle file, int fieldCount, const DbfFieldDesc* fields);
int DbfLayerOpen(FileHandle file, DbfLayerHandle** handle, int access, std::uint32_t* changed);
// A close whose records or header cannot be written keeps the handle (kept set)
// so that nothing pending is dropped; otherwise the handle is freed.
int DbfLayerClose(DbfLayerHandle* handle, bool* kept = nullptr);
// Frees a handle without writing what it holds (a failed commit whose file
// was put back as it was).
void DbfLayerDiscard(DbfLayerHandle* handle);
int DbfLayerRecordCount(const DbfLayerHandle* handle, std::int32_t* count);
int DbfLayerReadRecord(DbfLayerHandle* handle, std::int32_t record, void* out, int* deleted);
// The record as the buffer holds it (its deletion mark first) after the loads
// DbfLayerReadRecord makes, valid until the next read or write; null with
// *status the reason when it cannot be read.
const std::uint8_t* DbfLayerRecordInBuffer(DbfLayerHandle* handle, std::int32_t record, int* status);
int DbfLayerAppendRecord(DbfLayerHandle* handle, std::int32_t record, const void* data);
int DbfLayerWriteRecord(DbfLayerHandle* handle, std::int32_t record, const void* data);
int DbfLayerDeleteRecord(DbfLayerHandle* handle, std::int32_t record);
int DbfLayerFlush(DbfLayerHandle* handle);
// Appends `count` records of `from` from `first` on to `to` (records of one
// length) as they stand, as reading and appending each would; a deleted one
// fails. readFailed: the failure was in reading `from`.
int DbfLayerCopyRecords(DbfLayerHandle* from, std::int32_t first, std::int32_t count, DbfLayerHandle* to,
                        bool* readFailed);

// The record buffer size for a sum of field widths.
std::uint32_t DbfLayerBufferSize(std::uint32_t widthSum);
