// Index keys and their sortable encodings.
#include "tables/indexkey.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/charset.h"
#include "core/collate.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "core/utils.h"
#include "res/msgids.h"
#include "tables/indexfile.h"
#include "tables/tablerec_min.h"

// Builds index keys whose bytes, compared unsigned from the left, sort in the order of the values
// they stand for. A key pairs a typed cell with a byte buffer of fixed width. MakeFieldKey
// converts a field value into the cell, IndexKeyEncode turns the cell into bytes, and
// IndexKeyDecode goes from bytes back to the cell. IndexKeyInit must run before these and sets
// type and width; IndexKeyClear releases both parts. IndexKeyFromField carries a finished key over
// to one of another type or width.
int IndexKeyTypeWidth(int type) {
    switch (type) {
        case kValDecimal:
        case kValFloat:
            return 8;
        case kValInteger:
        case kValDate:
            return 4;
        case kValSmallInt:
        case kValLogical:
            return 2;
        default:
            return 0;
    }
}

// Positive numbers get the top bit set, negative ones have every bit inverted, so larger
// magnitudes below zero sort lower. 1.0 (3FF0...) becomes BF F0 00..., -1.0 (BFF0...) becomes 40
// 0F FF..., and -2.0 (C000...) becomes 3F FF FF..., which is the lowest of the three.
void KeyEncodeDouble(double x, std::uint8_t out[8]) {
    if (x == 0) x = 0;  // -0.0 and 0.0 are one key
    std::uint64_t bits;
    std::memcpy(&bits, &x, 8);
    if (bits >> 63)
        bits = ~bits;
    else
        bits |= 1ull << 63;
    // The high byte goes first whatever the machine's byte order, since the comparison runs from
    // the left.
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
}

double KeyDecodeDouble(const std::uint8_t in[8]) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | in[i];
    // A set top bit marks a number that was not negative, the reverse of the IEEE sign bit, so the
    // test picks which of the two encodings to undo.
    if (bits >> 63)
        bits &= ~(1ull << 63);
    else
        bits = ~bits;
    double x;
    std::memcpy(&x, &bits, 8);
    return x;
}

// Flipping the sign bit moves the signed range onto the unsigned one: -1 gives 7F FF FF FF, 0
// gives 80 00 00 00 and 1 gives 80 00 00 01.
void KeyEncodeInt32(std::int32_t v, std::uint8_t out[4]) {
    std::uint32_t u = static_cast<std::uint32_t>(v) ^ 0x80000000u;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
}

std::int32_t KeyDecodeInt32(const std::uint8_t in[4]) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u = (u << 8) | in[i];
    return static_cast<std::int32_t>(u ^ 0x80000000u);
}

void KeyEncodeInt16(std::int16_t v, std::uint8_t out[2]) {
    std::uint16_t u = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v) ^ 0x8000u);
    out[0] = static_cast<std::uint8_t>(u >> 8);
    out[1] = static_cast<std::uint8_t>(u);
}

std::int16_t KeyDecodeInt16(const std::uint8_t in[2]) {
    std::uint16_t u = static_cast<std::uint16_t>((in[0] << 8) | in[1]);
    return static_cast<std::int16_t>(u ^ 0x8000u);
}

// The signature selects a table only under the two Latin-1 system character sets; a signature of 0
// or another character set gets the main table.
const std::uint8_t* KeySortTable(std::uint16_t sortCheck) {
    int sys = SysCharset();
    if (sortCheck != 0 && (sys == kCharsetIso8859_1 || sys == kCharsetWindowsLatin1))
        return NormTableForSignature(sortCheck);
    return NormTableMain();
}

const std::uint8_t* IndexKeyBytes(const IndexKey* key) {
    return static_cast<const std::uint8_t*>(key->bytes);
}

// Overwrites the key without freeing anything, so it must be given a new or cleared key. On
// failure the key is left all zero, which IndexKeyClear accepts.
Flag16 IndexKeyInit(IndexKey* key, int type, int width) {
    std::memset(key, 0, sizeof *key);
    key->cell.type = static_cast<std::uint8_t>(type);
    if (type == kValString || type == kValTextBuf) {
        // The width is kept in one byte, hence the limit of 255. For types other than text the
        // caller's width is ignored and the type's own is used.
        if (width < 1 || width > 255) width = width < 1 ? 1 : 255;
        if (!InitValueString(&key->cell, type, width)) {
            std::memset(key, 0, sizeof *key);
            return 0;
        }
    } else {
        width = IndexKeyTypeWidth(type);
        if (width == 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", type);
            ReportError(kSevError, kMsgBadIndexKeyType, text);
            std::memset(key, 0, sizeof *key);
            return 0;
        }
    }
    key->width = static_cast<std::uint8_t>(width);
    void* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(width), &key->bytes, &p)) {
        FreeValue(&key->cell);
        std::memset(key, 0, sizeof *key);
        return 0;
    }
    return 1;
}

void IndexKeyClear(IndexKey* key) {
    if (!key) return;
    if (key->bytes) FreeHandle(&key->bytes);
    FreeValue(&key->cell);
    // Zeroing drops the released handle, so a second clear finds nothing to free, and encode or
    // decode return 0 until the key is initialised again.
    std::memset(key, 0, sizeof *key);
}

void IndexKeyFree(IndexKey* key) {
    IndexKeyClear(key);
}

// Reads only the cell and must follow each change to it, because MakeFieldKey leaves the bytes
// alone. outPartial is written for strings only, so callers set it beforehand for other types.
Flag16 IndexKeyEncode(IndexKey* key, int* outPartial) {
    if (!key || !key->bytes) return 0;
    std::uint8_t* b = static_cast<std::uint8_t*>(key->bytes);
    const ValueCell& c = key->cell;
    switch (c.type) {
        case kValString: {
            const char* t = ValueText(&c);
            std::size_t n = t ? strnlen(t, key->width) : 0;
            // Zero padding makes a shorter text sort before its extensions: at width 4, "ab" is 61
            // 62 00 00 and "abc" is 61 62 63 00. Here "ab" also reports partial, while "abcd"
            // fills the key and does not.
            std::memset(b, 0, key->width);
            if (n) std::memcpy(b, t, n);
            if (outPartial) *outPartial = n < key->width;
            return 1;
        }
        case kValTextBuf: {
            const char* t = ValueText(&c);
            std::memset(b, 0, key->width);
            if (t) std::memcpy(b, t, key->width);
            return 1;
        }
        case kValDecimal:
        case kValFloat:
            KeyEncodeDouble(c.num, b);
            return 1;
        case kValInteger:
            KeyEncodeInt32(c.lng, b);
            return 1;
        case kValSmallInt:
            KeyEncodeInt16(c.shrt, b);
            return 1;
        case kValDate:
            // Year, month and day run from the most to the least significant, so positive years
            // need no further encoding: 15 March 2024 is 07 E8 03 0F.
            b[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(c.date.year) >> 8);
            b[1] = static_cast<std::uint8_t>(c.date.year);
            b[2] = c.date.month;
            b[3] = c.date.day;
            return 1;
        case kValLogical:
            KeyEncodeInt16(c.logical ? 1 : 0, b);
            return 1;
        default:
            return 0;
    }
}

Flag16 IndexKeyDecode(IndexKey* key) {
    if (!key || !key->bytes) return 0;
    const std::uint8_t* b = static_cast<const std::uint8_t*>(key->bytes);
    ValueCell& c = key->cell;
    switch (c.type) {
        case kValString:
        case kValTextBuf: {
            char* t = const_cast<char*>(ValueText(&c));
            if (!t) return 0;
            std::memcpy(t, b, key->width);
            // A string that fills the key has no zero among its bytes, so the terminator is added
            // here; the cell's buffer needs width + 1 bytes.
            if (c.type == kValString) t[key->width] = 0;
            return 1;
        }
        case kValDecimal:
        case kValFloat:
            c.num = KeyDecodeDouble(b);
            return 1;
        case kValInteger:
            c.lng = KeyDecodeInt32(b);
            return 1;
        case kValSmallInt:
            c.shrt = KeyDecodeInt16(b);
            return 1;
        case kValDate:
            c.date.year = static_cast<std::int16_t>((b[0] << 8) | b[1]);
            c.date.month = b[2];
            c.date.day = b[3];
            return 1;
        case kValLogical:
            // False is encoded as 80 00 and true as 80 01; any pair other than 80 00 reads as
            // true.
            c.logical = !(b[0] == 0x80 && b[1] == 0x00);
            return 1;
        default:
            return 0;
    }
}

// Fills only the key's cell, converted to the key's type; IndexKeyEncode has to follow before the
// bytes match. Returns 0 when the value cannot be converted.
Flag16 MakeFieldKey(const ValueCell* value, IndexKey* key, int decimals, std::uint16_t sortCheck) {
    if (!value || !key) return 0;
    ValueCell& c = key->cell;
    switch (c.type) {
        case kValString: {
            char* t = const_cast<char*>(ValueText(&c));
            if (!t) return 0;
            if (ValueIsStringFamily(value->type)) {
                const char* src = ValueText(value);
                // The text is cut to the key width, so at width 5 "abcdefg" is keyed as "abcde".
                std::size_t n = src ? strnlen(src, key->width) : 0;
                std::memcpy(t, src ? src : "", n);
                t[n] = 0;
            } else if (!ValueToPlainText(value, t, static_cast<std::size_t>(key->width) + 1, -1)) {
                return 0;
            }
            // Trailing blanks are dropped after the cut, so "ab" and "ab  " make the same key.
            std::size_t n = std::strlen(t);
            while (n > 0 && t[n - 1] == ' ') t[--n] = 0;
            if (const std::uint8_t* table = KeySortTable(sortCheck)) {
                for (std::size_t i = 0; i < n; ++i) {
                    // Both bytes of a double-byte character stay as they are, as the table maps
                    // single bytes. A lead byte at the very end has no partner and is mapped like
                    // a single one.
                    if (StrIsLeadByte(t + i) && i + 1 < n) {
                        ++i;
                        continue;
                    }
                    t[i] = static_cast<char>(table[static_cast<std::uint8_t>(t[i])]);
                }
            }
            return 1;
        }
        case kValDecimal: {
            double x = 0;
            if (!ValueToDouble(value, &x)) return 0;
            // Rounds to the field's decimals, so that values differing only beyond them meet in
            // one key: 2 decimals give a step of 0.01. -1 means no rounding.
            if (decimals != -1) x = RoundToStep(x, std::pow(10.0, -decimals));
            c.num = x;
            return 1;
        }
        case kValFloat: {
            double x = 0;
            if (!ValueToDouble(value, &x)) return 0;
            c.num = x;
            return 1;
        }
        case kValInteger: {
            std::int32_t n = 0;
            if (!ValueToInt(value, &n)) return 0;
            c.lng = n;
            return 1;
        }
        case kValSmallInt: {
            std::int32_t n = 0;
            if (!ValueToInt(value, &n)) return 0;
            c.shrt = static_cast<std::int16_t>(n & 0xFFFF);
            return 1;
        }
        case kValDate: {
            DateRec d{};
            if (!ValueToDate(value, &d)) return 0;
            c.date = d;
            return 1;
        }
        case kValLogical:
            c.logical = ValueToLogical(value) ? 1 : 0;
            return 1;
        default:
            return 0;
    }
}

// Decimals are first written out as field text and read back, so the key matches the number that
// the text holds, not the more exact one in memory. Other types go straight to MakeFieldKey, with
// signature 0 and so the main sort table.
Flag16 MakeFieldKeyAsStored(const ValueCell* value, IndexKey* key, int width, int decimals) {
    if (key->cell.type != kValDecimal) return MakeFieldKey(value, key, decimals, 0);
    double x = 0;
    if (!ValueToDouble(value, &x)) return 0;
    if (width < 1) width = 1;
    if (width > 40) width = 40;
    // Has room for the widest field allowed, 40 characters, and a terminator.
    char text[48];
    NumberToFixedField(text, width, decimals, x);
    ValueCell stored{};
    stored.type = kValFloat;
    stored.num = std::strtod(text, nullptr);
    return MakeFieldKey(&stored, key, decimals, 0);
}

Flag16 KeyValueToDouble(const IndexKey* key, double* out) {
    return ValueToDouble(&key->cell, out);
}

// Conversion between types happens in a temporary key of the destination's width, so a failed
// conversion leaves the destination's cell, row and bytes as they were.
Flag16 IndexKeyFromField(IndexKey* destination, const IndexKey* source, int* outTruncated) {
    if (outTruncated) *outTruncated = 0;
    IndexKey temp{};
    const IndexKey* src = source;
    if (source->cell.type != destination->cell.type) {
        if (!IndexKeyInit(&temp, destination->cell.type, destination->width)) return 0;
        if (!AssignValueGrow(&temp.cell, &source->cell)) {
            IndexKeyClear(&temp);
            return 0;
        }
        temp.row = source->row;
        if (!IndexKeyEncode(&temp, nullptr)) {
            IndexKeyClear(&temp);
            return 0;
        }
        src = &temp;
    }
    int n = src->width < destination->width ? src->width : destination->width;
    destination->row = src->row;
    ValueCell& d = destination->cell;
    if (d.type == kValString && src->cell.type == kValString) {
        char* dt = const_cast<char*>(ValueText(&d));
        const char* st = ValueText(&src->cell);
        if (dt) {
            // Clears what a longer earlier text left behind the new one, terminator included.
            if (src->width < destination->width) std::memset(dt, 0, destination->width + 1u);
            std::size_t len = st ? std::strlen(st) : 0;
            std::size_t copy = len < static_cast<std::size_t>(destination->width) ? len : destination->width;
            std::memcpy(dt, st ? st : "", copy);
            dt[copy] = 0;
            // Judged by the length of the text, not by the widths: 12 characters going into width
            // 10 copy 10 and set the flag, while 8 characters from a key of width 20 do not.
            if (outTruncated && len > destination->width) *outTruncated = 1;
        }
    } else if (d.type == kValTextBuf && src->cell.type == kValTextBuf) {
        char* dt = const_cast<char*>(ValueText(&d));
        const char* st = ValueText(&src->cell);
        if (dt && st) std::memcpy(dt, st, n);
    } else {
        d = src->cell;
    }
    std::memcpy(destination->bytes, src->bytes, n);
    // Released only now, because src still pointed into it for the text and the bytes.
    if (src == &temp) IndexKeyClear(&temp);
    return 1;
}
