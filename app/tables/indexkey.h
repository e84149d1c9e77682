#pragma once
// Index keys: a value cell of the key's type and its sortable byte form, so
// that keys compare correctly as unsigned bytes, first byte first.
#include <cstdint>

#include "core/types.h"
#include "values/value.h"

struct IndexColumn;

struct IndexKey {
    std::uint8_t width;  // length of the encoded key
    std::int32_t row;    // the value stored with the key
    MemHandle bytes;     // width bytes
    ValueCell cell;      // its type byte is the key type
};

// The width of a key type (0 for text and raw types, whose width is given).
int IndexKeyTypeWidth(int type);

Flag16 IndexKeyInit(IndexKey* key, int type, int width);
void IndexKeyClear(IndexKey* key);
void IndexKeyFree(IndexKey* key);
Flag16 IndexKeyEncode(IndexKey* key, int* outPartial);
Flag16 IndexKeyDecode(IndexKey* key);
Flag16 MakeFieldKey(const ValueCell* value, IndexKey* key, int decimals, std::uint16_t sortCheck);
Flag16 MakeFieldKeyAsStored(const ValueCell* value, IndexKey* key, int width, int decimals);
Flag16 KeyValueToDouble(const IndexKey* key, double* out);
Flag16 IndexKeyFromField(IndexKey* destination, const IndexKey* source, int* outTruncated);
const std::uint8_t* IndexKeyBytes(const IndexKey* key);

// Byte encodings of single values (big-endian, sign bit turned so that
// negative values sort first).
void KeyEncodeDouble(double x, std::uint8_t out[8]);
double KeyDecodeDouble(const std::uint8_t in[8]);
void KeyEncodeInt32(std::int32_t v, std::uint8_t out[4]);
std::int32_t KeyDecodeInt32(const std::uint8_t in[4]);
void KeyEncodeInt16(std::int16_t v, std::uint8_t out[2]);
std::int16_t KeyDecodeInt16(const std::uint8_t in[2]);

// The 256-byte sort table for text keys of an index with this sort check
// (null: bytes are compared as they are).
const std::uint8_t* KeySortTable(std::uint16_t sortCheck);
