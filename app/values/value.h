#pragma once
// ValueCell: the one typed value of the Kestrel run time (tokens, variables,
// function arguments and results, the evaluator's stack, column values).
// Every routine returns 1 on success; a failing routine has reported through
// ReportError (severity 4) unless noted otherwise.
#include <cstdarg>

#include "core/dates.h"
#include "core/types.h"

struct MapObject;
struct BaseTableRec;
struct PenStyle;
struct BrushStyle;
struct SymbolStyle;
struct FontStyle;

enum ValueType : std::uint8_t {
    kValNone = 0,
    kValString = 1,      // ptr: text; extra -1 owned block, >= 0 offset into a borrowed buffer
    kValDecimal = 2,     // num
    kValInteger = 3,     // lng
    kValSmallInt = 4,    // shrt
    kValDate = 5,        // date (month 0: the empty date)
    kValLogical = 6,     // logical 0/1
    kValObjectRef = 7,   // ptr: BaseTableRec whose current row's object is meant (not owned)
    kValFloat = 8,       // num
    kValMemo = 9,        // ptr: owned text
    kValStringLit = 10,  // ptr: borrowed text
    kValPen = 11,        // ptr: owned PenStyle
    kValBrush = 12,      // ptr: owned BrushStyle
    kValObject = 13,     // ptr: owned MapObject copy; extra low byte: coordinate-system index
    kValSymbol = 14,     // ptr: owned SymbolStyle
    kValFont = 15,       // ptr: owned FontStyle
    kValChar = 16,       // ptr: owned text of exactly extra characters, blank-padded
    kValKeyword = 20,    // keyword: KeywordId
    kValName = 21,       // ptr: owned identifier text
    kValNameLit = 24,    // ptr: borrowed identifier text
    kValTextBuf = 27,    // ptr: owned scratch text
    kValArray = 28,
    kValArray2 = 29,
    kValVarRef = 30,        // ptr: a variable's cell array; extra: index of the cell
    kValSubSelect = 31,     // ptr: TableRec of the sub-select's query
    kValSubSelectCorr = 32  // as 31, correlated with the outer expression
};

// Decimal, integer, small integer and float: the number types.
inline bool ValueTypeIsNumber(int type) {
    return type == kValDecimal || type == kValInteger || type == kValSmallInt || type == kValFloat;
}

struct ValueCell {
    std::uint8_t type;
    union {
        double num;
        std::int32_t lng;
        std::int16_t shrt;
        DateRec date;
        std::uint8_t logical;
        std::uint16_t keyword;
        void* ptr;
    };
    std::int32_t extra;
};

// The cells behind an array or structure cell (types 28 and 29).
struct VarBlock {
    ValueCell* cells;
    std::int32_t count;      // elements (or members) in use
    std::int32_t allocated;  // cells behind `cells`
    std::uint8_t elementType;
    std::int16_t structIndex;
    std::int16_t width;
};

// Making cells.
// MakeValue arguments by type: 1, 16 const char*; 2, 8 double; 3, 4, 6 int;
// 5 const DateRec*; 13 MemHandle, int csys; 0 none;
// 11 pen: double width, double pattern, int colour;
// 12 brush: double pattern, int fore, int back (-1 transparent);
// 14 symbol: int kind, then kind 0: double shape, int colour, double size;
//    kind 1: double shape, int colour, double size, const char* face, double style, double rotation;
//    kind 2: const char* file, int colour, double size, double style;
// 15 font: const char* face, double style, double size, int fore, int back.
Flag16 MakeValue(ValueCell* cell, int type, ...);
// The va_list twin of MakeValue.
Flag16 MakeValueArgs(ValueCell* cell, int type, std::va_list args);
Flag16 MakePenValue(ValueCell* cell, double width, double pattern, std::int32_t colour);
Flag16 MakeBrushValue(ValueCell* cell, double pattern, std::int32_t fore, std::int32_t back);
Flag16 MakeVectorSymbolValue(ValueCell* cell, double shape, std::int32_t colour, double size);
Flag16 MakeFontSymbolValue(ValueCell* cell, double shape, std::int32_t colour, double size, const char* face,
                           double style, double rotation);
Flag16 MakeBitmapSymbolValue(ValueCell* cell, const char* file, std::int32_t colour, double size,
                             double style);
Flag16 MakeFontStyleValue(ValueCell* cell, const char* face, double style, double size, std::int32_t fore,
                          std::int32_t back);
Flag16 MakeNumberValue(double x, int type, ValueCell* cell);
Flag16 MakeObjectValue(const MapObject* object, int csys, ValueCell* cell);
// Brings the object of `target` into the coordinate system of `other` (the
// low bytes of their extras: entries of the session's table), in place.
Flag16 TransformObjectValue(ValueCell* target, const ValueCell* other);
Flag16 MakeFontValue(const FontStyle* font, ValueCell* cell);
Flag16 MakeSymbolValue(const SymbolStyle* symbol, ValueCell* cell);
Flag16 ParseValueEx(const char* text, int type, int maxLength, int places, int init, ValueCell* cell,
                    int normalise);
Flag16 ParseValue(const char* text, int type, int maxLength, int places, int init, ValueCell* cell);
Flag16 InitValueString(ValueCell* cell, int type, int length);
Flag16 AllocValueString(int length, ValueCell* cell, char** text);
// `buffer` is a block of the allocator (assignments bound the text by its size).
void ValueSetStringRef(ValueCell* cell, char* buffer, std::int32_t offset);
Flag16 InitValueAs(ValueCell* cell, int type, int length, const ValueCell* source);

// Freeing and clearing.
void FreeValue(ValueCell* cell);
// The cell a variable reference leads to, through chained references (at
// most 1000); the cell itself when it is no reference.
ValueCell* ValueFollowRefs(ValueCell* cell);
void ClearValue(ValueCell* cell);

// Copying and assigning.
Flag16 CopyValue(ValueCell* target, const ValueCell* source);
Flag16 AssignValueEx(ValueCell* target, const ValueCell* source, int normalise);
Flag16 AssignValue(ValueCell* target, const ValueCell* source);
Flag16 AssignValueGrowEx(ValueCell* target, const ValueCell* source, int normalise);
Flag16 AssignValueGrow(ValueCell* target, const ValueCell* source);

// Reading values.
bool ValueIsStringFamily(int type);
Flag16 ValueStringPtr(const ValueCell* cell, const char** text);
const char* ValueText(const ValueCell* cell);  // the text, or null
int ValueStringLength(const ValueCell* cell);
Flag16 ValueTextCopy(const ValueCell* cell, char* buffer, std::size_t size);
Flag16 GetPenOfValue(const ValueCell* cell, PenStyle* pen);
Flag16 GetBrushOfValue(const ValueCell* cell, BrushStyle* brush);
Flag16 GetSymbolOfValue(const ValueCell* cell, SymbolStyle* symbol);
Flag16 GetFontOfValue(const ValueCell* cell, FontStyle* font);
Flag16 ValueToDoubleEx(const ValueCell* cell, double* x, int normalise);
Flag16 ValueToDouble(const ValueCell* cell, double* x);
Flag16 ValueToIntEx(const ValueCell* cell, std::int32_t* n, int normalise);
Flag16 ValueToInt(const ValueCell* cell, std::int32_t* n);
Flag16 ValueToSmallIntEx(const ValueCell* cell, std::int16_t* n, int normalise);
Flag16 ValueToSmallInt(const ValueCell* cell, std::int16_t* n);
Flag16 ValueToDate(const ValueCell* cell, DateRec* date);
Flag16 ValueIsTrue(const ValueCell* cell);
Flag16 ValueToLogical(const ValueCell* cell);
int SniffTextType(const char* text);

// Sizes.
int ValueStorageSize(const ValueCell* cell);
int ValueDisplayWidth(const ValueCell* cell);
int ValueTypeDisplayWidth(int type);  // by type alone (strings 0)
std::uint32_t ValueSizeBytes(const ValueCell* cell);

// Comparing. result: -1, 0, 1; -2 when not comparable. A null result only
// asks whether the pair is comparable.
Flag16 CompareValues(const ValueCell* a, const ValueCell* b, int* result, int report);
Flag16 CompareValueTypes(int typeA, int typeB);  // comparability by types alone
Flag16 ValuesMatch(const ValueCell* a, const ValueCell* b);
Flag16 CompareKeyValues(const ValueCell* a, const ValueCell* b, int* result, int report);
// codePage picks the translation table: 0 the main one, 1 the second, 2 the third.
Flag16 CompareValuesLocale(const ValueCell* a, const ValueCell* column, int* result, int codePage,
                           int report);

// Formatting. precision -1: automatic.
Flag16 ValueToText(const ValueCell* cell, char* buffer, std::size_t size, int precision, int localise);
Flag16 ValueToPlainText(const ValueCell* cell, char* buffer, std::size_t size, int precision);
Flag16 ValueToTextFull(const ValueCell* cell, char* buffer, std::size_t size, int precision, int localise);
void FormatNumberAuto(double x, char* buffer, std::size_t size, int localise);
void FormatNumber(double x, char* buffer, std::size_t size);
void FormatNumber14(double x, char* buffer, std::size_t size, int localise);
void FormatDoubleTrimmed(double x, char* buffer, std::size_t size);
void LocalizeNumberText(char* text, std::size_t size);
void DelocalizeNumberText(char* text);
Flag16 FormatDateLocale(char* buffer, std::size_t size, const DateRec& date, const char* picture);
int DatePictureLength();
Flag16 CheckIntRange(double x, double low, double high, double* bad);
void ReportNumberError(MessageId message, double x);

// Text-to-number helpers of the value layer (locale separators removed when
// normalise is set). They give the end of the number, or null.
const char* ValueParseDouble(const char* text, double* value, int normalise);
const char* ValueParseLong(const char* text, std::int32_t* value, int normalise);
