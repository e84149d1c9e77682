/*
 * Keeps one value as a type code, a union for the payload and a flag that tells whether the value
 * owns what its pointer refers to. The setters choose the type together with the payload, the
 * getters and the Is tests read it back, and the conversion methods go from one value to another.
 * The reader is given one such value per column and refills the same objects for feature after
 * feature. Calls go through virtual functions, so the order of the declarations is part of the
 * contract with code already built against this class.
 */
#pragma once
// The GML library's typed value: one cell of a feature that holds a text, a
// number, a date, a logical, a style object or a geometry, knows its type
// code, converts itself to and from the other types and to text, and compares
// itself with another value. The readers fill one per column; the import
// adaptor turns them into host rows. Operations are listed in slot order.
#include <cstdint>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/gmlbridge.h"

// These classes appear here only as pointers, so their names are enough. Code that deletes such an
// object needs the full class, because deleting an incomplete type would not run its destructor.
class GeoObject;
class cLineStyle;
class cBrush;
class cSymbol;
class cFont;

// Type codes, shared with the column descriptions.
enum GmlValueType : std::int32_t {
    // The numbers have gaps (7, 18, 19, 23, 25 and 26), so each one is written out. The reader and
    // the Kind helpers below compare with bare numbers such as 5 or 13, so renumbering an entry
    // would change them without a compile error.
    kGmlNone = 0,
    kGmlString = 1,
    kGmlDecimal = 2,
    kGmlInteger = 3,
    kGmlSmallInteger = 4,
    kGmlDate = 5,
    kGmlLogical = 6,
    kGmlFloat = 8,
    kGmlMemo = 9,
    kGmlPChar = 10,
    kGmlPen = 11,
    kGmlBrush = 12,
    kGmlGeoObject = 13,
    kGmlSymbol = 14,
    kGmlFont = 15,
    kGmlFixedString = 16,
    kGmlNull = 17,
    kGmlKeyword = 20,
    kGmlIdent = 21,
    kGmlSubIdent = 22,
    kGmlPIdent = 24,
    kGmlBinary = 27,
    kGmlArray = 28,
    kGmlStruct = 29,
    kGmlParameter = 30,
    kGmlSubSelect = 31,
    kGmlDependentSubSelect = 32,
    kGmlDependentByVarVal = 33,
};

// The text family (string, C text, fixed string, identifiers) and the
// number family (decimal, integer, small integer, float) of the type codes.
inline bool SchemaTypeIsText(std::int32_t code) {
    // Memo (9), keyword (20) and sub-identifier (22) answer false here, so a caller that wants
    // them must test for them itself.
    return code == kGmlString || code == kGmlPChar || code == kGmlFixedString || code == kGmlIdent ||
           code == kGmlPIdent;
}
inline bool SchemaTypeIsNumber(std::int32_t code) {
    // The codes 2, 3, 4 and 8 are tested one by one because date (5) and logical (6) lie between
    // them and must answer false.
    return code == kGmlDecimal || code == kGmlInteger || code == kGmlSmallInteger || code == kGmlFloat;
}

// Ownership modes of the setters that take a pointer.
enum GmlOwnership : int {
    // The setters take the mode as a plain int, so the compiler accepts any number there. The
    // reader hands over a finished geometry with kGmlAdopt and must not delete it afterwards; it
    // passes texts with kGmlCopy because its own strings are soon changed or destroyed.
    kGmlAdopt = 0,
    kGmlCopy = 1,
    kGmlBorrow = 2,
};

// The name GetTypeName gives for a type code ("Unknown Type" for others).
const char* GmlValueTypeName(std::int32_t type);

class GmlValue : public UtilHeapObject {
  public:
    // A new empty value from the library heap (type 0, owning), or null.
    GML_EXPORT static GmlValue* Create();

    // The number at the right of each function is its place in the order of declaration. A
    // function put between two others moves all the later ones, and code compiled against the old
    // order would then call the wrong function.
    virtual ~GmlValue();                                                                                // 0
    virtual bool CopyFrom(const GmlValue* other, int mode);                                             // 1
    virtual bool Assign(const GmlValue* other);                                                         // 2
    virtual bool SetGeoObject(GeoObject* geometry, std::uint32_t companion, int mode);                  // 3
    virtual bool SetStruct(void* data, std::uint32_t value);                                            // 4
    virtual bool SetSubSelect(void* data);                                                              // 5
    // The four style setters take no ownership mode, unlike those for texts, dates, blocks and
    // geometries. They run font, symbol, brush, pen, while the getters 29 to 32 run pen, brush,
    // symbol, font, so neither list can be copied from the other.
    virtual bool SetFont(cFont* font);                                                                  // 6
    virtual bool SetSymbol(cSymbol* symbol);                                                            // 7
    virtual bool SetBrush(cBrush* brush);                                                               // 8
    virtual bool SetPen(cLineStyle* pen);                                                               // 9
    virtual bool SetDate(UtilDate* date, int mode);                                                     // 10
    virtual bool SetLogical(std::uint8_t value);                                                        // 11
    virtual bool SetDecimal(double value, std::int32_t decimals);                                       // 12
    virtual bool SetFloat(double value);                                                                // 13
    virtual bool SetSmallInteger(std::int16_t value);                                                   // 14
    virtual bool SetInteger(std::int32_t value);                                                        // 15
    virtual bool SetBinary(void* bytes, std::uint32_t count, int mode);                                 // 16
    virtual bool SetString(const char* text, int mode);                                                 // 17
    virtual bool SetFixedString(const char* text, std::int32_t length, int mode);                       // 18
    // The result matters to callers: the reader takes false to mean that the text does not fit the
    // type and ends the import with the column's name and the text. It passes false for locale.
    virtual bool SetFromText(const char* text, std::int32_t type, std::int32_t decimals, bool locale);  // 19
    virtual bool SetNone();                                                                             // 20
    virtual bool CopyValue(const GmlValue* other);                                                      // 21
    virtual std::int32_t GetByteSize() const;                                                           // 22
    virtual std::int32_t GetDisplayWidth() const;                                                       // 23
    virtual char* Format(char* buffer, std::size_t size, std::int32_t decimals, bool locale) const;     // 24
    virtual bool GetLogical(std::uint8_t* out) const;                                                   // 25
    virtual bool GetInteger(std::int32_t* out, bool locale) const;                                      // 26
    virtual bool GetSmallInteger(std::int16_t* out, bool locale) const;                                 // 27
    virtual bool GetDouble(double* out, bool locale, bool dateAsDayNumber) const;                       // 28
    virtual bool GetPen(cLineStyle** out) const;                                                        // 29
    virtual bool GetBrush(cBrush** out) const;                                                          // 30
    virtual bool GetSymbol(cSymbol** out) const;                                                        // 31
    virtual bool GetFont(cFont** out) const;                                                            // 32
    // This one is const and the next is not, so a value reached through a const pointer can only
    // be peeked at, and a caller of GetGeoObject must expect the value itself to change.
    virtual bool PeekGeoObject(GeoObject** out, std::uint32_t* companion) const;                        // 33
    virtual bool GetGeoObject(GeoObject** out, std::uint32_t* companion);                               // 34
    virtual bool GetDate(UtilDate* out) const;                                                          // 35
    virtual bool IsTrue() const;                                                                        // 36
    virtual GmlValue* Clone() const;                                                                    // 37
    // The reader passes null when it does not need the length, and it tests the returned pointer
    // for null before use.
    virtual const char* GetString(std::int32_t* length) const;                                          // 38
    virtual const char* GetText(std::int32_t* length) const;                                            // 39
    virtual const void* GetBinary(std::uint32_t* count) const;                                          // 40
    virtual const UtilDate* GetDatePointer() const;                                                     // 41
    virtual bool GetTextConverted(char* buffer, std::size_t size, int targetCode,
                                  bool keepTrailing) const;                                // 42
    virtual bool SetTextConverted(const char* text, std::int32_t length, int sourceCode);  // 43
    virtual bool IsScalar() const;                                                         // 44
    virtual bool IsText() const;                                                           // 45
    virtual bool IsBinary() const;                                                         // 46
    virtual bool IsPChar() const;                                                          // 47
    virtual bool IsPlainText() const;                                                      // 48
    virtual bool IsNumber() const;                                                         // 49
    virtual bool IsReal() const;                                                           // 50
    virtual bool IsIntegral() const;                                                       // 51
    virtual bool IsDate() const;                                                           // 52
    virtual bool IsLogical() const;                                                        // 53
    virtual bool IsGeoObject() const;                                                      // 54
    virtual bool IsGeometry() const;                                                       // 55
    virtual bool IsPen() const;                                                            // 56
    virtual bool IsBrush() const;                                                          // 57
    virtual bool IsSymbol() const;                                                         // 58
    virtual bool IsFont() const;                                                           // 59
    virtual bool IsGeoObjectValue() const;                                                 // 60
    virtual bool IsSubSelect() const;                                                      // 61
    virtual std::int32_t GetType() const;                                                  // 62
    virtual const char* GetTypeName() const;                                               // 63
    virtual int Compare(const GmlValue* other) const;                                      // 64
    virtual bool Equals(const GmlValue* other) const;                                      // 65
    virtual bool ConvertFrom(const GmlValue* other, int mode);                             // 66
    virtual bool ConvertFromShared(const GmlValue* other);                                 // 67
    // The two ConvertFrom functions differ in their number of arguments. ConvertFrom(v, true)
    // therefore picks the other one and passes true as the mode 1, which is kGmlCopy; to give the
    // locale, all three arguments must be written.
    virtual bool ConvertFrom(const GmlValue* other, bool locale, int mode);                // 68

    bool OwnsPayload() const { return owns_ != 0; }

  protected:
    // Protected, so outside code cannot put a value on the stack or in an array and goes through
    // Create instead.
    GmlValue();

  private:
    void Clear();
    bool StoreText(const char* text, std::int32_t length, int mode, std::int32_t type);
    bool StoreStyle(void* object, std::int32_t type, int mode);
    bool AdoptPointer(std::int32_t type, void* pointer);
    // Decimal (2) and float (8), the two types set from a double.
    static bool RealKind(std::int32_t t) { return t == 2 || t == 8; }
    static bool IntegralKind(std::int32_t t) { return t == 3 || t == 4; }
    // Pen, brush, symbol and font. The geometry code 13 lies in the middle of them and is no
    // style, so a range test from 11 to 15 would be wrong.
    static bool StyleKind(std::int32_t t) { return t == 11 || t == 12 || t == 14 || t == 15; }

    std::int32_t type_ = kGmlNone;
    // All members share the same bytes, so storing one destroys the others. Nothing in the union
    // tells which was stored last; only the type code can. The empty braces start it with its
    // first member, real, at zero.
    union {
        double real;
        std::int32_t integer;
        std::int16_t small;
        std::uint8_t logical;
        void* pointer;
    } payload_{};
    // The companion word of a geometry, the byte count of a block, the value of a struct.
    std::uint32_t second_ = 0;
    std::int32_t length_ = 0;
    std::int32_t reserved_ = 0;
    // Starts at 1 even though a new value has no payload yet.
    std::uint8_t owns_ = 1;
};
