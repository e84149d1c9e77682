#pragma once
// The GML library's styles: line styles (pens), brushes, fonts, the three
// kinds of point symbol, the composites made of them (area style, text
// style, tool settings) and the factories that make every one of them. Each
// is used through its interface; every style copies, compares, writes its
// style clause for the host ("Pen (1,2,0) ") and its settings into a new
// property tree. Colours are 32-bit: clauses print the low 24 bits, trees
// and copies keep all 32.
#include <cstdint>

#include "geometry/styles.h"
#include "gmlbridge/base/heap.h"
#include "gmlbridge/base/proptree.h"

using StyleColor = std::uint32_t;

// An interface identifier.
struct UtilGuid {
    std::uint32_t data1;
    std::uint16_t data2, data3;
    std::uint8_t data4[8];
};
bool UtilGuidEqual(const UtilGuid& a, const UtilGuid& b);
// The base identifier every query knows, and the brush's own.
inline constexpr UtilGuid kStyleBaseInterfaceId = {
    0xB3FAB7C0, 0x4CC5, 0x11D2, {0x98, 0x2B, 0x00, 0x60, 0x08, 0x9F, 0x59, 0xA5}};
inline constexpr UtilGuid kStyleBrushInterfaceId = {
    0xFD6A9331, 0xE5EF, 0x11D2, {0xA8, 0xBD, 0x00, 0x60, 0x08, 0x03, 0xAB, 0xE5}};

// ---- Line style (a pen): width code, pattern (bit 7 a flag of its own), colour ----
// A width code below 10 is pixels; from 10 on, 10 plus tenths of a point.
class cLineStyle : public UtilHeapObject {
  public:
    virtual ~cLineStyle() = default;
    virtual bool SetWidthInUnit(std::int16_t value, int unit) = 0;
    virtual bool SetWidth(std::int16_t code) = 0;
    virtual std::int16_t GetWidth() const = 0;
    virtual bool SetPattern(int pattern) = 0;
    virtual int GetPattern() const = 0;
    virtual bool SetColor(const StyleColor& colour) = 0;
    virtual const StyleColor* GetColor() const = 0;
    virtual void SetPatternFlag(bool on) = 0;
    virtual int GetPatternFlag() const = 0;
    virtual void ClearPatternFlag() = 0;
    virtual void TogglePatternFlag() = 0;
    virtual void SetPatternNumber(int number) = 0;
    virtual int GetPatternNumber() const = 0;
    virtual bool CopyFrom(const cLineStyle* other) = 0;
    virtual void GetPenClause(char* buffer) const = 0;
    virtual void GetLineClause(char* buffer) const = 0;
    virtual bool ToTree(PropertyNode** out) const = 0;
    virtual bool IsWidthInPixels() const = 0;
    virtual double GetWidthInPoints() const = 0;
    virtual int GetWidthInTenthPoints() const = 0;
    virtual cLineStyle& Assign(const cLineStyle& other) = 0;
};

// ---- Brush: pattern (1 none, 2 solid), fore and back colours, transparent ----
class cBrush : public UtilHeapObject {
  public:
    virtual ~cBrush() = default;
    virtual void* QueryInterface(const UtilGuid& id) = 0;
    virtual void* GetInterface(const UtilGuid& id) = 0;
    virtual bool SetPattern(const int& pattern) = 0;
    virtual int GetPattern() const = 0;
    virtual bool SetForeColor(const StyleColor& colour) = 0;
    virtual const StyleColor* GetForeColor() const = 0;
    virtual bool SetBackColor(const StyleColor& colour) = 0;
    virtual const StyleColor* GetBackColor() const = 0;
    virtual bool SetTransparent(bool on) = 0;
    virtual bool IsTransparent() const = 0;
    virtual bool CopyFrom(const cBrush* other) = 0;
    virtual void GetClause(char* buffer) const = 0;
    virtual bool ToTree(PropertyNode** out) const = 0;
    virtual cBrush& Assign(const cBrush& other) = 0;
    virtual cBrush* Clone() const = 0;
};

// ---- Font: style bits 0-7, three extra flags (style bits 8-10), name of at
// most 31 characters, size, colours, opaque and rotation ----
constexpr int kStyleFontNameSize = 32;
// The style bits, size, colours, opacity and rotation: a font's own
// operations (P empty) and a text style's forwarders of them (P Font), in
// the same order.
#define ORV_FONT_STYLE_BIT(P, n)                   \
    virtual void Set##P##StyleBit##n(bool on) = 0; \
    virtual int Get##P##StyleBit##n() const = 0;
#define ORV_FONT_LOOKS(P)                                         \
    ORV_FONT_STYLE_BIT(P, 0)                                      \
    ORV_FONT_STYLE_BIT(P, 1)                                      \
    ORV_FONT_STYLE_BIT(P, 2)                                      \
    ORV_FONT_STYLE_BIT(P, 3)                                      \
    ORV_FONT_STYLE_BIT(P, 4)                                      \
    ORV_FONT_STYLE_BIT(P, 5)                                      \
    ORV_FONT_STYLE_BIT(P, 6)                                      \
    ORV_FONT_STYLE_BIT(P, 7)                                      \
    ORV_FONT_STYLE_BIT(P, 8)                                      \
    ORV_FONT_STYLE_BIT(P, 9)                                      \
    ORV_FONT_STYLE_BIT(P, 10)                                     \
    virtual void Set##P##Size(std::int16_t size) = 0;             \
    virtual std::int16_t Get##P##Size() const = 0;                \
    virtual void Set##P##ForeColor(const StyleColor& colour) = 0; \
    virtual const StyleColor* Get##P##ForeColor() const = 0;      \
    virtual void Set##P##BackColor(const StyleColor& colour) = 0; \
    virtual const StyleColor* Get##P##BackColor() const = 0;      \
    virtual void Set##P##Opaque(bool on) = 0;                     \
    virtual bool Is##P##Opaque() const = 0;                       \
    virtual void Set##P##Rotation(double rotation) = 0;           \
    virtual double Get##P##Rotation() const = 0;
class cFont : public UtilHeapObject {
  public:
    virtual ~cFont() = default;
    ORV_FONT_LOOKS()
    virtual const std::uint32_t* GetStyleBits() const = 0;
    virtual const std::uint8_t* GetExtraFlags() const = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* GetName() const = 0;
    virtual void SetStyle(std::uint32_t style) = 0;
    virtual std::uint32_t GetStyle() const = 0;
    virtual void GetNameBuffer(char* buffer) const = 0;
    virtual bool CopyFrom(const cFont* other) = 0;
    virtual void GetClause(char* buffer) const = 0;
    virtual bool ToTree(PropertyNode** out) const = 0;
    virtual void ClearStyleBits() = 0;
    virtual void ClearExtraFlags() = 0;
    virtual cFont& Assign(const cFont& other) = 0;
};

// Two line styles are equal when their patterns are, and either the pattern
// is 1 (no line) or their widths and low 24 colour bits are.
bool StyleLinesEqual(const cLineStyle& a, const cLineStyle& b);
// Two brushes: equal patterns and, unless the pattern is 1, equal fore
// colours; unless it is 2 (solid), equal transparency and back colours of
// opaque brushes.
bool StyleBrushesEqual(const cBrush& a, const cBrush& b);

// ---- Symbols: 0 vector, 1 font, 2 bitmap (the program's kinds, geometry/styles.h) ----
class cVectorSymbol;
class cFontSymbol;
class cBitmapSymbol;
class cSymbol : public UtilHeapObject {
  public:
    virtual ~cSymbol() = default;
    virtual int GetKind() const = 0;
    virtual void SetColor(const StyleColor& colour) = 0;
    virtual const StyleColor* GetColor() const = 0;
    virtual void SetSize(std::int16_t size) = 0;
    virtual std::int16_t GetSize() const = 0;
    virtual void SetCode(std::int16_t code) = 0;
    virtual std::int16_t GetCode() const = 0;
    virtual bool CopyFrom(const cSymbol* other) = 0;
    virtual void GetClause(char* buffer) const = 0;
    virtual bool ToTree(PropertyNode** out) const = 0;
    virtual bool Equals(const cSymbol* other) const = 0;
    virtual bool IsValid() const = 0;
    // The symbol as its kind's interface, or null for another kind.
    cVectorSymbol* AsVectorSymbol();
    cFontSymbol* AsFontSymbol();
    cBitmapSymbol* AsBitmapSymbol();
    const cVectorSymbol* AsVectorSymbol() const;
    const cFontSymbol* AsFontSymbol() const;
    const cBitmapSymbol* AsBitmapSymbol() const;
};

class cVectorSymbol : public cSymbol {
  public:
    virtual bool CopyFromVector(const cVectorSymbol* other) = 0;
    virtual void SetRotation(std::int16_t rotation) = 0;
    virtual std::int16_t GetRotation() const = 0;
};

class cFontSymbol : public cSymbol {
  public:
    virtual bool CopyFromFontSymbol(const cFontSymbol* other) = 0;
    virtual bool SetFont(const cFont* font) = 0;
    virtual cFont* GetFont() = 0;
    virtual const cFont* GetFont() const = 0;
    virtual void SetRotation(std::int16_t rotation) = 0;
    virtual std::int16_t GetRotation() const = 0;
    // Bits 0, 4, 5 and 8 of the font's style word.
    virtual void SetStyle(std::uint32_t style) = 0;
    virtual std::uint32_t GetStyle() const = 0;
    virtual char GetSymbolChar() const = 0;
};

constexpr int kStyleBitmapNameSize = 32;
class cBitmapSymbol : public cSymbol {
  public:
    virtual bool CopyFromBitmap(const cBitmapSymbol* other) = 0;
    virtual const char* GetName() const = 0;
    virtual void GetNameBuffer(char* buffer) const = 0;
    // A name that is given and not empty; the code becomes 0.
    virtual void SetName(const char* name) = 0;
    // Bit 0 transparent, bit 1 the override colour.
    virtual void SetStyle(std::uint32_t style) = 0;
    virtual std::uint32_t GetStyle() const = 0;
    virtual void SetTransparent(bool on) = 0;
    virtual bool IsTransparent() const = 0;
    virtual void SetOverrideColor(bool on) = 0;
    virtual bool GetOverrideColor() const = 0;
};

// ---- Composites ----
class cAreaStyle : public UtilHeapObject {
  public:
    virtual ~cAreaStyle() = default;
    virtual bool SetPen(const cLineStyle* pen) = 0;
    virtual cLineStyle* GetPen() = 0;
    virtual const cLineStyle* GetPen() const = 0;
    virtual bool SetBrush(const cBrush* brush) = 0;
    virtual cBrush* GetBrush() = 0;
    virtual const cBrush* GetBrush() const = 0;
    virtual bool SetPenWidth(std::int16_t code) = 0;
    virtual std::int16_t GetPenWidth() const = 0;
    virtual bool SetPenPattern(int pattern) = 0;
    virtual int GetPenPattern() const = 0;
    virtual bool SetPenColor(const StyleColor& colour) = 0;
    virtual const StyleColor* GetPenColor() const = 0;
    virtual bool SetBrushPattern(const int& pattern) = 0;
    virtual int GetBrushPattern() const = 0;
    virtual bool SetBrushForeColor(const StyleColor& colour) = 0;
    virtual const StyleColor* GetBrushForeColor() const = 0;
    virtual bool SetBrushBackColor(const StyleColor& colour) = 0;
    virtual const StyleColor* GetBrushBackColor() const = 0;
    virtual bool SetBrushTransparent(bool on) = 0;
    virtual bool IsBrushTransparent() const = 0;
    virtual bool SetFromPenBrush(const cLineStyle* pen, const cBrush* brush) = 0;
    virtual bool CopyFrom(const cAreaStyle* other) = 0;
    virtual bool ToTree(PropertyNode** out) const = 0;
    virtual bool Equals(const cAreaStyle* other) const = 0;
};

class cTextStyle : public UtilHeapObject {
  public:
    virtual ~cTextStyle() = default;
    virtual bool SetFont(const cFont* font) = 0;
    virtual cFont* GetFont() = 0;
    virtual const cFont* GetFont() const = 0;
    virtual bool SetCalloutPen(const cLineStyle* pen) = 0;
    virtual cLineStyle* GetCalloutPen() = 0;
    virtual const cLineStyle* GetCalloutPen() const = 0;
    ORV_FONT_LOOKS(Font)
    virtual void SetFontStyle(std::uint32_t style) = 0;
    virtual std::uint32_t GetFontStyle() const = 0;
    virtual const char* GetFontName() const = 0;
    virtual void GetFontNameBuffer(char* buffer) const = 0;
    virtual void SetFontName(const char* name) = 0;
    // Without a callout pen the setters give false, the width -1 and the pattern 0.
    virtual bool SetCalloutPenWidth(std::int16_t code) = 0;
    virtual std::int16_t GetCalloutPenWidth() const = 0;
    virtual bool SetCalloutPenPattern(int pattern) = 0;
    virtual int GetCalloutPenPattern() const = 0;
    virtual bool SetCalloutPenColorValue(const StyleColor& colour) = 0;
    // The pen's colour; without a pen a shared constant 0xFFFFFFFF.
    virtual const StyleColor* GetCalloutPenColor() const = 0;
    virtual bool SetFromFontPen(const cFont* font, const cLineStyle* pen) = 0;
    virtual bool CopyFrom(const cTextStyle* other) = 0;
    virtual bool ToTree(PropertyNode** out) const = 0;
};
#undef ORV_FONT_LOOKS
#undef ORV_FONT_STYLE_BIT

// The styles a new geometry of any type takes: an area style, a line style,
// a symbol of some kind and a text style, all owned.
class cToolSettings : public UtilHeapObject {
  public:
    enum eCreateError { kCopyFailed = 1 };
    virtual ~cToolSettings() = default;
    virtual bool SetAreaPenBrush(const cLineStyle* pen, const cBrush* brush) = 0;
    virtual bool SetArea(const cAreaStyle* area) = 0;
    virtual cAreaStyle* GetArea() = 0;
    virtual const cAreaStyle* GetArea() const = 0;
    virtual bool SetBorderPenValues(const StyleColor& colour, std::int16_t width, const int& pattern) = 0;
    virtual bool SetBorderPen(const cLineStyle* pen) = 0;
    virtual cLineStyle* GetBorderPen() = 0;
    virtual const cLineStyle* GetBorderPen() const = 0;
    virtual bool SetAreaBrushValues(const StyleColor& fore, const StyleColor& back, const int& pattern,
                                    bool transparent) = 0;
    virtual bool SetAreaBrush(const cBrush* brush) = 0;
    virtual cBrush* GetAreaBrush() = 0;
    virtual const cBrush* GetAreaBrush() const = 0;
    virtual bool SetLineValues(const StyleColor& colour, std::int16_t width, const int& pattern) = 0;
    virtual bool SetLine(const cLineStyle* line) = 0;
    virtual cLineStyle* GetLine() = 0;
    virtual const cLineStyle* GetLine() const = 0;
    virtual bool SetSymbolValues(std::int16_t size, std::int16_t code, const StyleColor& colour) = 0;
    virtual bool SetSymbol(const cSymbol* symbol) = 0;
    virtual cSymbol* GetSymbol() = 0;
    virtual const cSymbol* GetSymbol() const = 0;
    virtual bool SetTextValues(const cFont* font, const cLineStyle* calloutPen) = 0;
    virtual bool SetText(const cTextStyle* text) = 0;
    virtual cTextStyle* GetText() = 0;
    virtual const cTextStyle* GetText() const = 0;
    virtual bool SetFontValues(std::uint32_t style, const char* name, std::int16_t size,
                               const StyleColor& fore, const StyleColor& back, bool opaque,
                               double rotation) = 0;
    virtual bool SetTextFont(const cFont* font) = 0;
    virtual cFont* GetTextFont() = 0;
    virtual const cFont* GetTextFont() const = 0;
    virtual bool SetCalloutPenValues(const StyleColor& colour, std::int16_t width, const int& pattern) = 0;
    virtual bool SetCalloutPen(const cLineStyle* pen) = 0;
    virtual cLineStyle* GetCalloutPen() = 0;
    virtual const cLineStyle* GetCalloutPen() const = 0;
    virtual bool ToTree(PropertyNode** out) const = 0;
    // Copies the other's four parts in place (the symbol replaced when its
    // kind differs); throws eCreateError at the first part that fails.
    virtual cToolSettings& CopyFrom(const cToolSettings& other) = 0;

    // New default tool settings with a symbol of that kind; null when a part fails.
    static cToolSettings* CreateImpl(int symbolKind);
};

// ---- Factories: every style object of the library comes from them ----
// A whole number from the smaller to the larger bound, both included.
bool StyleValueInRange(double value, double bound1, double bound2);

struct StyleLine {
    // Null unless the width code is 0..2047 and the pattern 0..255.
    static cLineStyle* Create(std::int16_t width, const int& pattern, const StyleColor& colour);
    static cLineStyle* CreateCopy(const cLineStyle* line);
    // A width of zero (code 0 or 10) with a pattern other than 1: width 1, solid.
    static void FixZeroWidth(cLineStyle* line);
};
struct StyleBrush {
    static cBrush* Create(const int& pattern, const StyleColor& fore, const StyleColor& back,
                          bool transparent);
    static cBrush* CreateCopy(const cBrush* brush);
};
struct StyleFont {
    static cFont* Create();
    static cFont* CreateCopy(const cFont* font);
};
struct StyleArea {
    static cAreaStyle* Create();
    static cAreaStyle* CreateFrom(const cLineStyle* pen, const cBrush* brush);
    static cAreaStyle* CreateCopy(const cAreaStyle* area);
};
struct StyleSymbol {
    static cSymbol* Create(int kind);
    static cSymbol* CreateVector(std::int16_t code, const StyleColor& colour, std::int16_t size,
                                 std::int16_t rotation);
    static cSymbol* CreateFontSymbol(std::int16_t code, const cFont* font, std::int16_t rotation,
                                     const StyleColor& colour, std::int16_t size);
    static cSymbol* CreateBitmap(std::int16_t code, const char* name, std::int32_t style,
                                 const StyleColor& colour, std::int16_t size);
    static cSymbol* CreateCopy(const cSymbol* symbol);
    // Copies the source into the slot's symbol of its kind, or replaces the
    // slot's symbol by a copy of the source.
    static bool Assign(cSymbol*& slot, const cSymbol* source);
};
struct StyleText {
    static cTextStyle* Create();
    static cTextStyle* CreateFrom(const cFont* font, const cLineStyle* calloutPen);
    static cTextStyle* CreateCopy(const cTextStyle* text);
};
// The library's default callout pen and area brush for a caller that needs
// one: there are none (null).
const cLineStyle* StyleDefaultCalloutPen();
const cBrush* StyleDefaultBrush();
