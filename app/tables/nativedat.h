#pragma once
// The native data file driver (.DAT): a DBF-form file whose integer, small
// integer, date and float fields hold raw little-endian binary values inside
// character fields, logical fields a binary 0 or 1, and decimal fields text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/types.h"

struct BaseFileRec;
struct ColumnDesc;
struct ValueCell;

constexpr int kDatMaxColumns = 250;

Flag16 DatCreate(BaseFileRec* file, ColumnDesc* columns);
Flag16 DatCheckStructure(BaseFileRec* file, ColumnDesc* columns);
Flag16 DatReadRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 DatAppendRow(BaseFileRec* file, std::int32_t* row, ColumnDesc* columns);
Flag16 DatWriteRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
// Whether a record of `from` that DatAppendRow wrote, appended to `to` as it
// stands, gives the bytes that reading it into `columns` (those of `to`) and
// appending them give: the same fields and character set, no decimal text,
// each text read whole.
Flag16 DatSameRecordForm(const BaseFileRec* from, const BaseFileRec* to, const ColumnDesc* columns);
// Appends the records of `count` rows of `from` from `first` on to `to` as
// they stand; the first new row's number in *firstNew.
enum : int { kDatCopyDone = 0, kDatCopyReadFailed = 1, kDatCopyWriteFailed = 2 };
int DatCopyRecords(BaseFileRec* from, std::int32_t first, std::int32_t count, BaseFileRec* to,
                   std::int32_t* firstNew);

// While a query walks a file's rows it may need only some columns: `columns`
// (one byte per column, nonzero: read) until it is called again with null;
// marks changed in place are taken when it is called again with them.
// The others keep what they held. False when too many files read so at once.
constexpr int kDatPartialReadsMax = 16;
Flag16 DatReadOnlyColumns(const BaseFileRec* file, const std::uint8_t* columns);
Flag16 DatReadsOnlySome(const BaseFileRec* file);
// Whether the marks leave a row read of `file` decoding no column at all;
// DatRecordInPlace then stands for DatReadRow: the row's record where the
// driver holds it, for the raw field reads below, valid until the next read
// or write of the file; null for a deleted or missing row.
Flag16 DatReadsNoColumn(const BaseFileRec* file, const ColumnDesc* columns);
const std::uint8_t* DatRecordInPlace(BaseFileRec* file, std::int32_t row);
// The record that each row read fills (null before the file is open).
const std::uint8_t* DatRecordOf(const BaseFileRec* file);

// A text column whose value is its field's bytes as they stand (the file and
// the system share a character set, and the column's text holds the whole
// field): where the field lies in the record that each row read fills.
Flag16 DatTextFieldPlace(const BaseFileRec* file, const ColumnDesc* columns, int column, std::int32_t* offset,
                         std::int32_t* width);
// The text a row read gives such a field of a record: its bytes up to a
// zero, without trailing blanks (not terminated); null without a record.
const char* DatRecordText(const std::uint8_t* record, std::int32_t offset, std::int32_t width,
                          std::size_t* length);
// Whether the text DatRecordText gives, mapped byte by byte through
// `table` (a character set of one byte a character), is `mapped`.
Flag16 DatRecordTextEquals(const std::uint8_t* record, std::int32_t offset, std::int32_t width,
                           const std::string& mapped, const unsigned char* table);
// A number column held raw in its field (an integer, a small integer or a
// binary float): where the field lies in the record that each row read fills.
Flag16 DatNumberFieldPlace(const BaseFileRec* file, const ColumnDesc* columns, int column,
                           std::int32_t* offset);
// The value a row read gives such a field of a record, into a cell whose
// type is the column's; false without a record.
Flag16 DatRecordNumber(const std::uint8_t* record, std::int32_t offset, ValueCell* cell);
