// The typed value's setters, conversions, text forms and comparisons.
#include "gmlbridge/gml/gmlvalue.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/points.h"
#include "gmlbridge/base/utilstyles.h"
#include "gmlbridge/geometry/geoobject.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "res/lexids.h"

namespace {

// Takes the place of a null text pointer before formatting, comparing or converting. Being static,
// it outlives a value that borrows it.
constexpr char kEmptyText[] = "";

// Reports a value that cannot be read as the requested type. It does nothing but report, so the
// caller still has to set its result and return false.
void ConversionError() {
    UtilErrorFromResource(4, 3, kLexInvalidDate, nullptr, nullptr);
}
// Reports a number that was read but does not fit the narrower type, as when GetSmallInteger meets
// 40000.
void RangeError() {
    UtilErrorFromResource(4, 501, kLexNumberOutOfRange, nullptr, nullptr);
}

// Here length is what gets copied and allocate what gets reserved, so allocate must not be
// smaller. Text and binary callers reserve one byte more than they copy, which means that a zero
// count still asks for one byte. Null on failure lets the callers keep their old contents.
char* HeapCopy(const void* data, std::size_t length, std::size_t allocate) {
    void* block = nullptr;
    if (!UtilAlloc(allocate, &block, true, true)) return nullptr;
    if (length) std::memcpy(block, data, length);
    return static_cast<char*>(block);
}

// The object is held as void*, so the type code has to pick the class whose destructor runs;
// deleting through the wrong class is undefined. Other codes delete nothing.
void DeleteStyle(std::int32_t type, void* object) {
    switch (type) {
        case kGmlPen:
            delete static_cast<cLineStyle*>(object);
            break;
        case kGmlBrush:
            delete static_cast<cBrush*>(object);
            break;
        case kGmlSymbol:
            delete static_cast<cSymbol*>(object);
            break;
        case kGmlFont:
            delete static_cast<cFont*>(object);
            break;
        default:
            break;
    }
}

// Gives null for a code outside the four style kinds, which StoreStyle treats as a failed copy.
// The result belongs to the caller and is later released by DeleteStyle.
void* CopyStyle(std::int32_t type, const void* object) {
    switch (type) {
        case kGmlPen:
            return StyleLine::CreateCopy(static_cast<const cLineStyle*>(object));
        case kGmlBrush:
            return StyleBrush::CreateCopy(static_cast<const cBrush*>(object));
        case kGmlSymbol:
            return StyleSymbol::CreateCopy(static_cast<const cSymbol*>(object));
        case kGmlFont:
            return StyleFont::CreateCopy(static_cast<const cFont*>(object));
        default:
            return nullptr;
    }
}

// No size comes with out, so the caller must provide room for the whole clause; Format passes its
// 512 byte work buffer. For other types out is left untouched and must already hold a valid text.
void StyleClause(std::int32_t type, const void* object, char* out) {
    switch (type) {
        case kGmlPen:
            static_cast<const cLineStyle*>(object)->GetPenClause(out);
            break;
        case kGmlBrush:
            static_cast<const cBrush*>(object)->GetClause(out);
            break;
        case kGmlSymbol:
            static_cast<const cSymbol*>(object)->GetClause(out);
            break;
        case kGmlFont:
            static_cast<const cFont*>(object)->GetClause(out);
            break;
        default:
            break;
    }
}

}  // namespace

// Numbers without a case, such as 7, 18 and 23, give Unknown Type instead of failing, so the
// result can be printed without a null check.
const char* GmlValueTypeName(std::int32_t type) {
    switch (type) {
        case 0:
            return "None";
        case 1:
            return "String";
        case 2:
            return "Decimal";
        case 3:
            return "Integer";
        case 4:
            return "Small Integer";
        case 5:
            return "Date";
        case 6:
            return "Logical";
        case 8:
            return "Float";
        case 9:
            return "Memo";
        case 10:
            return "UnSupported PCHAR";
        case 11:
            return "Pen";
        case 12:
            return "Brush";
        case 13:
            return "GeoObject";
        case 14:
            return "Symbol";
        case 15:
            return "Font";
        case 16:
            return "Fixed Length String";
        case 17:
            return "NULL";
        case 20:
            return "Keyword";
        case 21:
            return "Unsupported Ident ?";
        case 22:
            return "Unsupported SubIdent ?";
        case 24:
            return "Unsupported pIdent ?";
        case 27:
            return "Binary";
        case 28:
            return "Not Implemented Array";
        case 29:
            return "Not Implemented Struct";
        case 30:
            return "Not Implemented Parameter";
        case 31:
            return "Not Implemented SubSelect";
        case 32:
            return "Not Implemented Dependnet SubSelect";
        case 33:
            return "Not Implemented Dependnet byVarVal";
        default:
            return "Unknown Type";
    }
}

GmlValue::GmlValue() = default;

// The caller owns the result and releases it with delete, as Clone does when its copy fails.
GmlValue* GmlValue::Create() {
    return new GmlValue();
}

GmlValue::~GmlValue() {
    Clear();
}

// Releases an owned payload and zeroes the data fields, but keeps type_ and owns_. The old type_
// decides how the block is released, so a setter must call Clear before it changes type_, and must
// set type_ and owns_ afterwards. With owns_ at 0 the pointer is dropped without being freed.
void GmlValue::Clear() {
    void* p = payload_.pointer;
    if (SchemaTypeIsText(type_)) {
        if (p && owns_) UtilFreeBlock(p);
    } else if (type_ == kGmlDate || type_ == kGmlBinary) {
        if (p && owns_) UtilFreeBlock(p);
    } else if (StyleKind(type_)) {
        if (p && owns_) DeleteStyle(type_, p);
    } else if (type_ == kGmlGeoObject) {
        if (p && owns_) delete static_cast<GeoObject*>(p);
    } else if (type_ == kGmlStruct || type_ == kGmlSubSelect) {
        if (p && owns_) UtilFreeBlock(p);
    }
    // Resetting the pointer after the release means that a second Clear finds null and frees
    // nothing twice.
    payload_.pointer = nullptr;
    payload_.real = 0.0;
    second_ = 0;
    length_ = 0;
    reserved_ = 0;
}

// Shared path of the text setters. kGmlCopy duplicates the text, kGmlAdopt takes over a block that
// UtilFreeBlock must be able to release, and other modes borrow, so the caller must keep the text
// alive. length excludes the terminator. A null text fails and leaves the value as it was.
bool GmlValue::StoreText(const char* text, std::int32_t length, int mode, std::int32_t type) {
    if (!text) return false;
    if (mode == kGmlCopy) {
        // The present buffer serves when it is ours and long enough.
        if (type_ == type && owns_ && payload_.pointer) {
            // length_ serves as the known capacity: the block has room for at least length_ + 1
            // bytes. A held text of 5 takes one of 3 in place, but length_ is then 3, so a later
            // text of 5 goes through UtilRealloc.
            if (length > length_) {
                void* block = payload_.pointer;
                if (!UtilRealloc(static_cast<std::size_t>(length) + 1, &block, true)) return false;
                payload_.pointer = block;
            }
            char* buffer = static_cast<char*>(payload_.pointer);
            // memmove permits text to overlap this same buffer, which memcpy would not.
            std::memmove(buffer, text, static_cast<std::size_t>(length));
            buffer[length] = 0;
            length_ = length;
            return true;
        }
        // The copy is made before Clear, so a failed allocation keeps the old value, and text may
        // even lie in the block about to be freed.
        char* copy = HeapCopy(text, static_cast<std::size_t>(length), static_cast<std::size_t>(length) + 1);
        if (!copy) return false;
        Clear();
        type_ = type;
        payload_.pointer = copy;
        length_ = length;
        owns_ = 1;
        return true;
    }
    // An adopted fixed string needs room for its terminator: length 10 requires a block of at
    // least 11 bytes. The test precedes Clear, so a refusal changes nothing.
    if (mode == kGmlAdopt && type == kGmlFixedString &&
        UtilBlockSize(text) < static_cast<std::size_t>(length) + 1)
        return false;
    Clear();
    type_ = type;
    payload_.pointer = const_cast<char*>(text);
    length_ = length;
    owns_ = mode == kGmlAdopt ? 1 : 0;
    return true;
}

// Copies first and clears afterwards, so a failed copy leaves the present contents in place. A
// copied or adopted object is later deleted by Clear; a borrowed one must outlive this value.
bool GmlValue::StoreStyle(void* object, std::int32_t type, int mode) {
    if (!object) return false;
    void* held = object;
    if (mode == kGmlCopy) {
        held = CopyStyle(type, object);
        if (!held) return false;
    }
    Clear();
    type_ = type;
    payload_.pointer = held;
    owns_ = mode == kGmlBorrow ? 0 : 1;
    return true;
}

// Takes over the type as well as the contents, whereas ConvertFrom fits the source to the target's
// type. Pointer types go through their setters so that mode is honoured. Those refuse a null text,
// date or style and then leave this value unchanged.
bool GmlValue::CopyFrom(const GmlValue* other, int mode) {
    if (!other) return false;
    // Without this test, adopting or borrowing from itself would let the setter's Clear release
    // the very payload it then stores.
    if (other == this) return true;
    const std::int32_t t = other->type_;
    if (SchemaTypeIsText(t))
        return StoreText(static_cast<const char*>(other->payload_.pointer), other->length_, mode, t);
    if (t == kGmlDate) return SetDate(static_cast<UtilDate*>(other->payload_.pointer), mode);
    if (t == kGmlBinary) return SetBinary(other->payload_.pointer, other->second_, mode);
    if (StyleKind(t)) return StoreStyle(other->payload_.pointer, t, mode);
    if (t == kGmlGeoObject) {
        // An empty geometry is a valid source. SetGeoObject would return false for it, and with a
        // companion would keep the old geometry, so the empty state is built by hand and counts as
        // success.
        if (!other->payload_.pointer) {
            Clear();
            type_ = t;
            second_ = other->second_;
            owns_ = 1;
            return true;
        }
        return SetGeoObject(static_cast<GeoObject*>(other->payload_.pointer), other->second_, mode);
    }
    // The remaining types are copied field by field. A struct or sub-select pointer is then shared
    // with the source, so owns_ becomes 0 to keep Clear from freeing it here, and the block must
    // outlive this value.
    Clear();
    type_ = t;
    payload_ = other->payload_;
    second_ = other->second_;
    length_ = other->length_;
    // Struct and sub-select data are never shared as owned.
    owns_ = (t == kGmlStruct || t == kGmlSubSelect) ? 0 : 1;
    return true;
}

// Takes the mode from the source: an owned payload is duplicated, a borrowed one is borrowed
// again. In the second case both values depend on the same outside owner.
bool GmlValue::Assign(const GmlValue* other) {
    if (!other) return false;
    return CopyFrom(other, other->owns_ ? kGmlCopy : kGmlBorrow);
}

// The result tells whether a geometry is now held, so null with companion 0 makes an empty
// geometry value and still returns false.
bool GmlValue::SetGeoObject(GeoObject* geometry, std::uint32_t companion, int mode) {
    // A companion without a geometry updates just that number and keeps the geometry already held.
    // A value of another type has nothing to attach it to and refuses.
    if (!geometry && companion) {
        if (type_ != kGmlGeoObject) return false;
        second_ = companion;
        return true;
    }
    GeoObject* held = geometry;
    if (geometry && mode == kGmlCopy) {
        held = GeoObjectImpl::CreateCopy(geometry);
        if (!held) return false;
    }
    Clear();
    type_ = kGmlGeoObject;
    payload_.pointer = held;
    second_ = companion;
    owns_ = mode == kGmlBorrow ? 0 : 1;
    return held != nullptr;
}

// Takes ownership of data, which Clear will release with UtilFreeBlock, so it must come from the
// matching allocator. The extra value is kept in second_.
bool GmlValue::SetStruct(void* data, std::uint32_t value) {
    Clear();
    type_ = kGmlStruct;
    payload_.pointer = data;
    second_ = value;
    owns_ = 1;
    return true;
}

// The result of AdoptPointer is dropped, so a null pointer counts as success here.
bool GmlValue::SetSubSelect(void* data) {
    AdoptPointer(kGmlSubSelect, data);
    return true;
}

// Takes ownership without copying, so type must be one whose release in Clear fits the pointer.
// With null the result is false, yet the old contents are gone and the type has changed.
bool GmlValue::AdoptPointer(std::int32_t type, void* pointer) {
    Clear();
    type_ = type;
    payload_.pointer = pointer;
    owns_ = 1;
    return pointer != nullptr;
}

// This and the next three setters take ownership, so the caller must not delete the object
// afterwards. Copying or borrowing a style goes through StoreStyle.
bool GmlValue::SetFont(cFont* font) {
    return AdoptPointer(kGmlFont, font);
}
bool GmlValue::SetSymbol(cSymbol* symbol) {
    return AdoptPointer(kGmlSymbol, symbol);
}
bool GmlValue::SetBrush(cBrush* brush) {
    return AdoptPointer(kGmlBrush, brush);
}
bool GmlValue::SetPen(cLineStyle* pen) {
    return AdoptPointer(kGmlPen, pen);
}

// An owned date is released with UtilFreeBlock, so kGmlAdopt needs a block of that kind. A date on
// the stack needs kGmlCopy, as in SetFromText.
bool GmlValue::SetDate(UtilDate* date, int mode) {
    if (!date) return false;
    UtilDate* held = date;
    if (mode == kGmlCopy) {
        held = reinterpret_cast<UtilDate*>(HeapCopy(date, sizeof(UtilDate), sizeof(UtilDate)));
        if (!held) return false;
    }
    Clear();
    type_ = kGmlDate;
    payload_.pointer = held;
    owns_ = mode == kGmlBorrow ? 0 : 1;
    return true;
}

// Inline types hold no heap block, yet set owns_ to 1. Assign and ConvertFromShared therefore
// choose kGmlCopy when such a value is the source.
bool GmlValue::SetLogical(std::uint8_t value) {
    Clear();
    type_ = kGmlLogical;
    payload_.logical = value;
    owns_ = 1;
    return true;
}
// length_ holds the number of decimals here, not a length, and Format reads it back when called
// with decimals -2. The value is stored unrounded; SetFromText rounds before calling.
bool GmlValue::SetDecimal(double value, std::int32_t decimals) {
    Clear();
    type_ = kGmlDecimal;
    payload_.real = value;
    length_ = decimals;
    owns_ = 1;
    return true;
}
bool GmlValue::SetFloat(double value) {
    Clear();
    type_ = kGmlFloat;
    payload_.real = value;
    length_ = -1;
    owns_ = 1;
    return true;
}
bool GmlValue::SetSmallInteger(std::int16_t value) {
    Clear();
    type_ = kGmlSmallInteger;
    payload_.small = value;
    owns_ = 1;
    return true;
}
bool GmlValue::SetInteger(std::int32_t value) {
    Clear();
    type_ = kGmlInteger;
    payload_.integer = value;
    owns_ = 1;
    return true;
}

// The byte count goes to second_, not length_. Null bytes are accepted when count is 0. Adopted
// and borrowed bytes must lie in a block that UtilBlockSize can measure and that holds at least
// count bytes.
bool GmlValue::SetBinary(void* bytes, std::uint32_t count, int mode) {
    if (!bytes && count) return false;
    void* held = bytes;
    if (mode == kGmlCopy) {
        held = HeapCopy(bytes, count, static_cast<std::size_t>(count) + 1);
        if (!held) return false;
    } else if (bytes && UtilBlockSize(bytes) < count) {
        return false;
    }
    Clear();
    type_ = kGmlBinary;
    payload_.pointer = held;
    second_ = count;
    owns_ = mode == kGmlBorrow ? 0 : 1;
    return true;
}

// The length ends at the first zero byte, so text with embedded zeros needs SetFixedString and an
// explicit length.
bool GmlValue::SetString(const char* text, int mode) {
    if (!text) return false;
    return StoreText(text, static_cast<std::int32_t>(std::strlen(text)), mode, kGmlString);
}

bool GmlValue::SetFixedString(const char* text, std::int32_t length, int mode) {
    if (!text || length < 0) return false;
    return StoreText(text, length, mode, kGmlFixedString);
}

// Clears before parsing, so a failed parse leaves an emptied value under its old type, and text
// must not point into a block this value owns. A type without a case returns false.
bool GmlValue::SetFromText(const char* text, std::int32_t type, std::int32_t decimals, bool locale) {
    Clear();
    if (!text) return false;
    switch (type) {
        case kGmlString:
            return SetString(text, kGmlCopy);
        case kGmlDecimal: {
            double v = 0;
            // A negative number of decimals is refused before it reaches the power. With decimals
            // 2 the rounding step is 0.01, so 3.14159 is stored as 3.14.
            if (decimals < 0 || !UtilParseDouble(text, &v, locale)) return false;
            return SetDecimal(UtilRoundToMultiple(v, UtilPowInt(10.0, -decimals)), decimals);
        }
        case kGmlInteger: {
            std::int32_t v = 0;
            if (!UtilParseIntRange(text, &v, locale, INT32_MIN, INT32_MAX)) return false;
            return SetInteger(v);
        }
        case kGmlSmallInteger: {
            std::int16_t v = 0;
            if (!UtilParseShort(text, &v, locale)) return false;
            return SetSmallInteger(v);
        }
        case kGmlDate: {
            UtilDate d{};
            if (!UtilParseDate(text, &d)) return false;
            return SetDate(&d, kGmlCopy);
        }
        case kGmlLogical: {
            // Judges the first character alone, in either case: "yes", "True" and "1" give 1,
            // while "on" and an empty text give 0. The cast keeps characters above 127 from
            // turning negative.
            const int c = UtilCharUpper(static_cast<unsigned char>(text[0]));
            return SetLogical(c == '1' || c == 'T' || c == 'Y' ? 1 : 0);
        }
        case kGmlFloat: {
            double v = 0;
            if (!UtilParseDouble(text, &v, locale)) return false;
            return SetFloat(v);
        }
        case kGmlFixedString:
            return SetFixedString(text, static_cast<std::int32_t>(std::strlen(text)), kGmlCopy);
        default:
            return false;
    }
}

// type_ has to be set explicitly, because Clear alone would leave the old type in place.
bool GmlValue::SetNone() {
    Clear();
    type_ = kGmlNone;
    owns_ = 1;
    return true;
}

// Converts the source to the type this value already has: an integer value stays an integer when
// given a text.
bool GmlValue::CopyValue(const GmlValue* other) {
    if (other == this) return true;
    return ConvertFromShared(other);
}

// Counts the value as data, not as stored: a date gives 4 although it sits behind a pointer. Text
// gives its length without the terminator, and types without a case give 0.
std::int32_t GmlValue::GetByteSize() const {
    if (SchemaTypeIsText(type_)) return length_;
    switch (type_) {
        case 2:
        case 8:
            return 8;
        case 3:
        case 5:
            return 4;
        case 4:
            return 2;
        case 6:
            return 1;
        default:
            return 0;
    }
}

// Widths are fixed per type, except that text types report their present length. The 1 for a
// logical fits the T or F that Format writes.
std::int32_t GmlValue::GetDisplayWidth() const {
    switch (type_) {
        case 1:
        case 10:
        case 21:
        case 24:
        case 16:
            return length_;
        case 2:
            return 20;
        case 3:
            return 17;
        case 4:
            return 8;
        case 5:
            return 10;
        case 6:
            return 1;
        case 8:
            return 27;
        case 9:
            return 4;
        case 11:
        case 12:
        case 14:
        case 15:
            return 255;
        case 13:
            return 25;
        default:
            return 0;
    }
}

// Text and reals are written straight to buffer; the other types are built in work and copied at
// the end. Missing dates, styles and geometries, and types without a case, give an empty text. The
// result is buffer itself, even when it is null or size is 0.
char* GmlValue::Format(char* buffer, std::size_t size, std::int32_t decimals, bool locale) const {
    if (!buffer || size == 0) return buffer;
    buffer[0] = 0;
    char work[512];
    work[0] = 0;
    if (SchemaTypeIsText(type_)) {
        const char* text = static_cast<const char*>(payload_.pointer);
        UtilStrCopyN(buffer, text ? text : kEmptyText, size);
        return buffer;
    }
    switch (type_) {
        case kGmlDecimal:
            // The value -2 asks for the decimal's own precision, so one set with 2 decimals passes
            // length_, that is 2, to the formatter. Other values go through as given.
            if (decimals == -2)
                UtilFormatDouble(payload_.real, buffer, size, locale, length_, 2, -1);
            else
                UtilFormatDouble(payload_.real, buffer, size, locale, decimals, 0, -1);
            return buffer;
        case kGmlFloat:
            UtilFormatDouble(payload_.real, buffer, size, locale, decimals == -2 ? -1 : decimals, 0, -1);
            return buffer;
        case kGmlInteger:
            std::snprintf(work, sizeof work, "%ld", static_cast<long>(payload_.integer));
            if (locale) UtilGroupThousands(work, sizeof work);
            break;
        case kGmlSmallInteger:
            std::snprintf(work, sizeof work, "%hd", payload_.small);
            if (locale) UtilGroupThousands(work, sizeof work);
            break;
        case kGmlDate: {
            const UtilDate* d = static_cast<const UtilDate*>(payload_.pointer);
            // An empty date leaves work empty, so it prints as nothing.
            if (!d || UtilDateIsEmpty(*d)) break;
            char text[100];
            if (locale)
                UtilFormatDate(text, *d, UtilDateOrder(), UtilDateSeparatorChar());
            else
                UtilFormatDate(text, *d, 2, 0);
            UtilStrCopyN(work, text, sizeof work);
            break;
        }
        case kGmlLogical:
            // These letters survive a round trip: GetLogical reads a text starting with T as 1 and
            // one starting with F as 0.
            std::strcpy(work, payload_.logical ? "T" : "F");
            break;
        case kGmlMemo:
            std::strcpy(work, "memo");
            break;
        case kGmlPen:
        case kGmlBrush:
        case kGmlSymbol:
        case kGmlFont:
            if (payload_.pointer) StyleClause(type_, payload_.pointer, work);
            break;
        case kGmlGeoObject:
            // A geometry appears as its type name alone, so the text cannot be turned back into
            // the geometry.
            if (payload_.pointer)
                UtilStrCopyN(work, static_cast<const GeoObject*>(payload_.pointer)->GetTypeName(),
                             sizeof work);
            break;
        default:
            break;
    }
    UtilStrCopyN(buffer, work, size);
    return buffer;
}

// Text gives 1 when it starts with the digit 1 or an upper case T or Y; other types go through
// IsTrue. The text "0" thus gives 0 here, although IsTrue calls it true for not being empty. The
// function returns true even where IsTrue reports an error and yields 0.
bool GmlValue::GetLogical(std::uint8_t* out) const {
    if (type_ == kGmlLogical) {
        *out = payload_.logical;
    } else if (SchemaTypeIsText(type_)) {
        const char* t = static_cast<const char*>(payload_.pointer);
        const char c = t ? t[0] : 0;
        *out = (c == '1' || c == 'T' || c == 'Y') ? 1 : 0;
    } else {
        *out = IsTrue() ? 1 : 0;
    }
    return true;
}

// A failed call leaves 0 in out. None gives 0 and succeeds. A date gives the number from
// UtilDateToNumber, the form GetDate reads back through UtilNumberToDate.
bool GmlValue::GetInteger(std::int32_t* out, bool locale) const {
    *out = 0;
    if (type_ == kGmlInteger) {
        *out = payload_.integer;
        return true;
    }
    if (type_ == kGmlSmallInteger) {
        *out = payload_.small;
        return true;
    }
    if (SchemaTypeIsText(type_)) {
        const char* t = static_cast<const char*>(payload_.pointer);
        if (t && UtilParseIntRange(t, out, locale, INT32_MIN, INT32_MAX)) return true;
        *out = 0;
        ConversionError();
        return false;
    }
    if (type_ == kGmlNone) return true;
    if (type_ == kGmlLogical) {
        *out = payload_.logical ? 1 : 0;
        return true;
    }
    if (type_ == kGmlDate) {
        const UtilDate* d = static_cast<const UtilDate*>(payload_.pointer);
        *out = d ? UtilDateToNumber(*d) : 0;
        return true;
    }
    if (RealKind(type_)) {
        const double v = payload_.real;
        // The range is tested before rounding, so UtilRound gets nothing beyond 32 bits.
        // 2147483647.4 is therefore refused although it would round to a valid number, and NaN
        // fails both comparisons and ends in RangeError.
        if (v >= -2147483648.0 && v <= 2147483647.0) {
            *out = UtilRound(v);
            return true;
        }
        RangeError();
        return false;
    }
    ConversionError();
    return false;
}

// Reads through GetInteger, which has already reported its own failures, so no second message is
// raised for them. 40000 passes there but fails here with RangeError and leaves 0.
bool GmlValue::GetSmallInteger(std::int16_t* out, bool locale) const {
    *out = 0;
    std::int32_t v = 0;
    if (!GetInteger(&v, locale)) return false;
    if (v < -32768 || v > 32767) {
        RangeError();
        return false;
    }
    *out = static_cast<std::int16_t>(v);
    return true;
}

// dateAsDayNumber chooses between a date's day number and the number GetInteger gives; a missing
// date gives 0. A text that does not parse returns false without calling ConversionError.
bool GmlValue::GetDouble(double* out, bool locale, bool dateAsDayNumber) const {
    *out = 0.0;
    if (RealKind(type_)) {
        *out = payload_.real;
        return true;
    }
    if (type_ == kGmlInteger) {
        *out = payload_.integer;
        return true;
    }
    if (type_ == kGmlSmallInteger) {
        *out = payload_.small;
        return true;
    }
    if (SchemaTypeIsText(type_)) {
        const char* t = static_cast<const char*>(payload_.pointer);
        return t && UtilParseDouble(t, out, locale);
    }
    if (type_ == kGmlNone) return true;
    if (type_ == kGmlLogical) {
        *out = payload_.logical ? 1.0 : 0.0;
        return true;
    }
    if (type_ == kGmlDate) {
        const UtilDate* d = static_cast<const UtilDate*>(payload_.pointer);
        if (d) *out = dateAsDayNumber ? UtilDateToDayNumber(*d) : UtilDateToNumber(*d);
        return true;
    }
    ConversionError();
    return false;
}

// Hands out the held pointer, not a copy, so the caller must not delete it and must not use it
// after the value changes. False means another type or an empty value. The other style getters
// work alike.
bool GmlValue::GetPen(cLineStyle** out) const {
    *out = type_ == kGmlPen ? static_cast<cLineStyle*>(payload_.pointer) : nullptr;
    return *out != nullptr;
}
bool GmlValue::GetBrush(cBrush** out) const {
    *out = type_ == kGmlBrush ? static_cast<cBrush*>(payload_.pointer) : nullptr;
    return *out != nullptr;
}
bool GmlValue::GetSymbol(cSymbol** out) const {
    *out = type_ == kGmlSymbol ? static_cast<cSymbol*>(payload_.pointer) : nullptr;
    return *out != nullptr;
}
bool GmlValue::GetFont(cFont** out) const {
    *out = type_ == kGmlFont ? static_cast<cFont*>(payload_.pointer) : nullptr;
    return *out != nullptr;
}

// Leaves ownership as it is, so the caller must not delete the geometry. An empty geometry value
// still delivers its companion but returns false.
bool GmlValue::PeekGeoObject(GeoObject** out, std::uint32_t* companion) const {
    if (type_ != kGmlGeoObject) {
        *out = nullptr;
        if (companion) *companion = 0;
        return false;
    }
    *out = static_cast<GeoObject*>(payload_.pointer);
    if (companion) *companion = second_;
    return *out != nullptr;
}

// A borrowed geometry is first replaced by a copy that this value owns, so changes made through
// the pointer do not reach the lender's object. This is why the method is not const. Pointers
// taken earlier with PeekGeoObject still refer to the lender's object. If the copy fails, the
// borrowed pointer is kept.
bool GmlValue::GetGeoObject(GeoObject** out, std::uint32_t* companion) {
    if (type_ == kGmlGeoObject && payload_.pointer && !owns_) {
        GeoObject* copy = GeoObjectImpl::CreateCopy(static_cast<GeoObject*>(payload_.pointer));
        if (!copy) {
            *out = nullptr;
            return false;
        }
        payload_.pointer = copy;
        owns_ = 1;
    }
    return PeekGeoObject(out, companion);
}

// None, an empty text and a date value without a block all give an empty date and success. Numbers
// pass through GetInteger and then UtilNumberToDate; if either step fails, out is emptied again.
bool GmlValue::GetDate(UtilDate* out) const {
    *out = UtilDate{};
    if (SchemaTypeIsText(type_)) {
        const char* t = static_cast<const char*>(payload_.pointer);
        if (!t || !*t) return true;
        if (UtilParseDate(t, out)) return true;
        *out = UtilDate{};
        ConversionError();
        return false;
    }
    if (type_ == kGmlNone) return true;
    if (SchemaTypeIsNumber(type_)) {
        std::int32_t n = 0;
        if (GetInteger(&n, false) && UtilNumberToDate(n, out)) return true;
        *out = UtilDate{};
        return false;
    }
    if (type_ == kGmlDate) {
        if (payload_.pointer) *out = *static_cast<const UtilDate*>(payload_.pointer);
        return true;
    }
    ConversionError();
    return false;
}

// Text is true when it has at least one character and is not interpreted, so "0" and "F" are true.
// Types without a case, the styles among them, raise a conversion error and give false.
bool GmlValue::IsTrue() const {
    if (SchemaTypeIsText(type_)) {
        const char* t = static_cast<const char*>(payload_.pointer);
        return t && *t;
    }
    switch (type_) {
        case kGmlDecimal:
        case kGmlFloat:
            return payload_.real != 0.0;
        case kGmlNone:
            return false;
        case kGmlInteger:
            return payload_.integer != 0;
        case kGmlGeoObject:
            return payload_.pointer != nullptr;
        case kGmlSmallInteger:
            return payload_.small != 0;
        case kGmlDate: {
            const UtilDate* d = static_cast<const UtilDate*>(payload_.pointer);
            return d && !UtilDateIsEmpty(*d);
        }
        case kGmlLogical:
            return payload_.logical != 0;
        default:
            ConversionError();
            return false;
    }
}

// Follows Assign, so the clone of a borrowing value borrows too and depends on the same lender.
// The caller owns the clone.
GmlValue* GmlValue::Clone() const {
    GmlValue* copy = Create();
    if (!copy) return nullptr;
    if (!copy->Assign(this)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// The pointer stays with the value and must not be used after the value changes. Other types are
// not converted: they give null and length 0.
const char* GmlValue::GetString(std::int32_t* length) const {
    if (SchemaTypeIsText(type_)) {
        if (length) *length = length_;
        return static_cast<const char*>(payload_.pointer);
    }
    if (length) *length = 0;
    return nullptr;
}

const char* GmlValue::GetText(std::int32_t* length) const {
    return GetString(length);
}

// Check the count rather than the pointer for emptiness: an empty binary may hold null or, after a
// copy, a block with no counted bytes.
const void* GmlValue::GetBinary(std::uint32_t* count) const {
    if (type_ == kGmlBinary) {
        if (count) *count = second_;
        return payload_.pointer;
    }
    if (count) *count = 0;
    return nullptr;
}

const UtilDate* GmlValue::GetDatePointer() const {
    return type_ == kGmlDate ? static_cast<const UtilDate*>(payload_.pointer) : nullptr;
}

// Values that are not text are formatted first, without locale, in a 256 byte buffer that limits
// long style clauses. The returned flag comes from the converting copy, and the trimming does not
// alter it.
bool GmlValue::GetTextConverted(char* buffer, std::size_t size, int targetCode, bool keepTrailing) const {
    if (!buffer || size == 0) return false;
    char formatted[256];
    const char* text = nullptr;
    if (SchemaTypeIsText(type_)) {
        text = payload_.pointer ? static_cast<const char*>(payload_.pointer) : kEmptyText;
    } else {
        Format(formatted, sizeof formatted, -1, false);
        text = formatted;
    }
    const bool whole = UtilStrCopyConvert2(text, buffer, targetCode, size, true);
    if (size > 1 && !keepTrailing) UtilTrimTrailingSpace(buffer);
    return whole;
}

// Writes the converted text into the value's own block and enlarges it when needed. A value of
// another type becomes a fixed string first, and it stays one if the allocation then fails.
bool GmlValue::SetTextConverted(const char* text, std::int32_t length, int sourceCode) {
    if (!text || length < 0) return false;
    if (!SchemaTypeIsText(type_)) {
        Clear();
        type_ = kGmlFixedString;
        owns_ = 1;
    }
    // A borrowed text must not be written to or resized, so the block starts as null and
    // UtilRealloc supplies a new one that this value owns.
    void* block = owns_ ? payload_.pointer : nullptr;
    if (!block || UtilBlockSize(block) < static_cast<std::size_t>(length) + 1) {
        if (!owns_) block = nullptr;
        if (!UtilRealloc(static_cast<std::size_t>(length) + 1, &block, false)) return false;
    }
    payload_.pointer = block;
    owns_ = 1;
    char* buffer = static_cast<char*>(block);
    // The true block size can exceed length + 1 when a longer block is reused, which gives the
    // conversion more room.
    const std::size_t capacity = UtilBlockSize(block);
    const bool fits =
        UtilStrCopyConvert(text, static_cast<std::size_t>(length), sourceCode, buffer, capacity);
    // A source of one character is not trimmed, so a single space survives, while longer text
    // loses its trailing spaces.
    if (length > 1) UtilTrimTrailingSpace(buffer);
    // Measured again because conversion and trimming can both change the length.
    length_ = static_cast<std::int32_t>(std::strlen(buffer));
    type_ = length > 0 ? kGmlFixedString : kGmlString;
    return fits;
}

bool GmlValue::IsScalar() const {
    return SchemaTypeIsText(type_) || SchemaTypeIsNumber(type_) || type_ == kGmlDate;
}
bool GmlValue::IsText() const {
    return SchemaTypeIsText(type_);
}
bool GmlValue::IsBinary() const {
    return type_ == kGmlBinary;
}
bool GmlValue::IsPChar() const {
    return type_ == 10 || type_ == 24;
}
bool GmlValue::IsPlainText() const {
    return type_ == 1 || type_ == 21;
}
bool GmlValue::IsNumber() const {
    return SchemaTypeIsNumber(type_);
}
bool GmlValue::IsReal() const {
    return RealKind(type_);
}
bool GmlValue::IsIntegral() const {
    return IntegralKind(type_);
}
bool GmlValue::IsDate() const {
    return type_ == kGmlDate;
}
bool GmlValue::IsLogical() const {
    return type_ == kGmlLogical;
}
bool GmlValue::IsGeoObject() const {
    return type_ == kGmlGeoObject;
}
bool GmlValue::IsGeometry() const {
    return type_ == kGmlGeoObject;
}
bool GmlValue::IsPen() const {
    return type_ == kGmlPen;
}
bool GmlValue::IsBrush() const {
    return type_ == kGmlBrush;
}
bool GmlValue::IsSymbol() const {
    return type_ == kGmlSymbol;
}
bool GmlValue::IsFont() const {
    return type_ == kGmlFont;
}
bool GmlValue::IsGeoObjectValue() const {
    return type_ == kGmlGeoObject;
}
bool GmlValue::IsSubSelect() const {
    return type_ == 31 || type_ == 32;
}
std::int32_t GmlValue::GetType() const {
    return type_;
}
const char* GmlValue::GetTypeName() const {
    return GmlValueTypeName(type_);
}

// Gives 1 for less, 2 for equal, 3 for greater and 0 for not comparable, so the result must not be
// used as a truth value. The order of the branches matters, since the first one that matches the
// pair of types decides.
int GmlValue::Compare(const GmlValue* other) const {
    if (!other) return 0;
    const std::int32_t a = type_, b = other->type_;
    if (a == kGmlGeoObject && b == kGmlGeoObject) {
        const GeoObject* g1 = static_cast<const GeoObject*>(payload_.pointer);
        const GeoObject* g2 = static_cast<const GeoObject*>(other->payload_.pointer);
        // Geometries have no order, so unequal ones give 0, not 1 or 3. An empty geometry equals
        // nothing, not even another empty one.
        return g1 && g2 && g1->IsEqual(g2) ? 2 : 0;
    }
    // A date on either side makes a text be read as a date, so the pair is ordered by calendar,
    // not by letters. A text that does not parse gives 0.
    if ((a == kGmlDate && (b == kGmlDate || SchemaTypeIsText(b))) || (SchemaTypeIsText(a) && b == kGmlDate)) {
        UtilDate d1{}, d2{};
        if (!GetDate(&d1) || !other->GetDate(&d2)) return 0;
        switch (UtilDateCompare(d1, d2)) {
            case -1:
                return 1;
            case 0:
                return 2;
            case 1:
                return 3;
            default:
                return 0;
        }
    }
    // Integer pairs are compared exactly, and must be caught before the number branch, where the
    // tolerance test would apply to them.
    if (IntegralKind(a) && IntegralKind(b)) {
        std::int32_t x = 0, y = 0;
        GetInteger(&x, false);
        other->GetInteger(&y, false);
        return x == y ? 2 : (x < y ? 1 : 3);
    }
    if (SchemaTypeIsNumber(a) && SchemaTypeIsNumber(b)) {
        double x = 0, y = 0;
        if (!GetDouble(&x, false, false) || !other->GetDouble(&y, false, false)) return 0;
        // Near equality is tested before the order, so reals that differ by rounding noise count
        // as equal, not as less or greater.
        if (UtilNearlyEqual(x, y, 14)) return 2;
        return x < y ? 1 : 3;
    }
    if (SchemaTypeIsText(a) && SchemaTypeIsText(b)) {
        const char* x = static_cast<const char*>(payload_.pointer);
        const char* y = static_cast<const char*>(other->payload_.pointer);
        const int c = UtilStrCollate(x ? x : kEmptyText, y ? y : kEmptyText);
        return c < 0 ? 1 : (c > 0 ? 3 : 2);
    }
    // One logical is enough: IsTrue reduces the other side to true or false. False sorts below
    // true, so false against true gives 1.
    if (a == kGmlLogical || b == kGmlLogical) {
        const bool x = IsTrue(), y = other->IsTrue();
        return x == y ? 2 : (x ? 3 : 1);
    }
    return 0;
}

// Two texts go to UtilStrCompareBytes instead of the collation that Compare uses, so the two
// methods can judge the same pair differently. For other pairs a 0 from Compare counts as unequal.
bool GmlValue::Equals(const GmlValue* other) const {
    if (!other) return false;
    if (SchemaTypeIsText(type_) && SchemaTypeIsText(other->type_)) {
        const char* x = static_cast<const char*>(payload_.pointer);
        const char* y = static_cast<const char*>(other->payload_.pointer);
        return UtilStrCompareBytes(x ? x : kEmptyText, y ? y : kEmptyText);
    }
    return Compare(other) == 2;
}

bool GmlValue::ConvertFrom(const GmlValue* other, int mode) {
    return ConvertFrom(other, false, mode);
}

// Picks the mode as Assign does and does not adopt, so the source keeps its payload.
bool GmlValue::ConvertFromShared(const GmlValue* other) {
    if (!other) return false;
    return ConvertFrom(other, false, other->owns_ ? kGmlCopy : kGmlBorrow);
}

// The present type_ chooses the conversion, so it must be set before the call. mode matters for
// text taken from text and for styles, geometries and binaries; the other targets store their own
// result.
bool GmlValue::ConvertFrom(const GmlValue* other, bool locale, int mode) {
    if (!other) return false;
    if (other == this) return true;
    switch (type_) {
        case kGmlString:
        case kGmlIdent:
        case kGmlFixedString: {
            const bool fixed = type_ == kGmlFixedString;
            if (SchemaTypeIsText(other->type_)) {
                const char* t = static_cast<const char*>(other->payload_.pointer);
                if (!t) t = kEmptyText;
                // SetString stores kGmlString, so a target of type kGmlIdent takes that type here.
                return fixed ? SetFixedString(t, other->length_, mode) : SetString(t, mode);
            }
            char text[251];
            // The formatted text sits in a local array, so it is copied whatever mode says; a
            // borrowed pointer would dangle on return. At most 250 characters fit.
            other->Format(text, sizeof text, -1, locale);
            return fixed ? SetFixedString(text, static_cast<std::int32_t>(std::strlen(text)), kGmlCopy)
                         : SetString(text, kGmlCopy);
        }
        case kGmlDecimal:
        case kGmlFloat: {
            double v = 0;
            const bool ok = other->GetDouble(&v, locale, false);
            // Numbers own no block, so the payload is overwritten without Clear. That also keeps
            // length_, the decimal's number of decimals; the new value is not rounded to it.
            payload_.real = v;
            return ok;
        }
        case kGmlInteger: {
            std::int32_t v = 0;
            const bool ok = other->GetInteger(&v, locale);
            // On failure GetInteger has left 0 in v, so the old number is replaced by 0 while the
            // result is false.
            payload_.integer = v;
            return ok;
        }
        case kGmlSmallInteger: {
            std::int16_t v = 0;
            const bool ok = other->GetSmallInteger(&v, locale);
            payload_.small = v;
            return ok;
        }
        case kGmlLogical: {
            std::uint8_t v = 0;
            const bool ok = other->GetLogical(&v);
            payload_.logical = v;
            return ok;
        }
        case kGmlDate: {
            UtilDate d{};
            const bool ok = other->GetDate(&d);
            // The date is stored even if the source could not be read: the value then holds an
            // empty date and the result is false.
            return SetDate(&d, kGmlCopy) && ok;
        }
        // A target of type None accepts whatever source it gets and stores nothing.
        case kGmlNone:
            return true;
        case kGmlPen:
        case kGmlBrush:
        case kGmlSymbol:
        case kGmlFont:
            // Styles are not converted into one another: the kinds must match exactly, and a
            // refusal leaves this value unchanged.
            if (other->type_ != type_ || !other->payload_.pointer) return false;
            return StoreStyle(other->payload_.pointer, type_, mode);
        case kGmlGeoObject: {
            GeoObject* g = nullptr;
            std::uint32_t companion = 0;
            // A source that is not a geometry yields null and 0, with which SetGeoObject empties
            // this value and returns false.
            other->PeekGeoObject(&g, &companion);
            return SetGeoObject(g, companion, mode);
        }
        case kGmlBinary:
            if (other->type_ != kGmlBinary) return false;
            return SetBinary(other->payload_.pointer, other->second_, mode);
        default:
            return false;
    }
}
