/*
 * Holds the state behind the line, brush and font interfaces, with short accessors inline and the
 * longer work in styles.cpp. Each object can be changed by setters, copied from another object of
 * its interface, printed as a clause into a caller's buffer, or exported as a property tree. Every
 * ToTree runs between StyleTreeBegin and StyleTreeEnd, which decide who ends up with the new tree.
 * Setters store values without range checks, so callers must pass sensible ones.
 */
#pragma once
// The style classes of the library (the factories in styles.h make them).
#include <cstring>

#include "gmlbridge/base/utilstyles.h"

// Packs two meanings into each of two fields: the width code says both unit and size, and the
// pattern word holds a number and a flag. The accessors below take them apart.
class cLineStyleImpl final : public cLineStyle {
  public:
    cLineStyleImpl(std::int16_t width, int pattern, StyleColor colour)
        : width_(width), pattern_(static_cast<std::uint32_t>(pattern)), colour_(colour) {}
    bool SetWidthInUnit(std::int16_t value, int unit) override;
    bool SetWidth(std::int16_t code) override;
    std::int16_t GetWidth() const override { return width_; }
    bool SetPattern(int pattern) override;
    int GetPattern() const override { return static_cast<int>(pattern_); }
    bool SetColor(const StyleColor& colour) override;
    const StyleColor* GetColor() const override { return &colour_; }
    void SetPatternFlag(bool on) override;
    int GetPatternFlag() const override { return (pattern_ >> 7) & 1; }
    void ClearPatternFlag() override { pattern_ &= 0x7F; }
    // Flips bit 7 alone, so 0x02 becomes 0x82 and a second call restores it.
    void TogglePatternFlag() override { pattern_ ^= 0x80; }
    void SetPatternNumber(int number) override;
    int GetPatternNumber() const override { return static_cast<int>(pattern_ & 0x7F); }
    bool CopyFrom(const cLineStyle* other) override;
    void GetPenClause(char* buffer) const override;
    void GetLineClause(char* buffer) const override;
    bool ToTree(PropertyNode** out) const override;
    // Codes below 10 are pixel widths; from 10 on the code is tenths of a point plus 10.
    bool IsWidthInPixels() const override { return width_ < 10; }
    // Code 35 gives 25 tenths, hence 2.5 points. Ask IsWidthInPixels first: a pixel code gives a
    // meaningless negative result here, such as -9 tenths for code 1.
    double GetWidthInPoints() const override { return GetWidthInTenthPoints() / 10.0; }
    int GetWidthInTenthPoints() const override { return static_cast<std::uint16_t>(width_) - 10; }
    cLineStyle& Assign(const cLineStyle& other) override;

  private:
    std::int16_t width_;
    // Bits 0 to 6 are the pattern number and bit 7 is the flag. SetPattern and the constructor
    // store the whole word unmasked.
    std::uint32_t pattern_;
    StyleColor colour_;
};

// Plain value state, so Clone and CopyFrom need no deep copying. QueryInterface and GetInterface
// give the same answer.
class cBrushImpl final : public cBrush {
  public:
    cBrushImpl(int pattern, StyleColor fore, StyleColor back, bool transparent)
        : pattern_(pattern), fore_(fore), back_(back), transparent_(transparent ? 1 : 0) {}
    void* QueryInterface(const UtilGuid& id) override { return GetInterface(id); }
    void* GetInterface(const UtilGuid& id) override;
    bool SetPattern(const int& pattern) override;
    int GetPattern() const override { return pattern_; }
    bool SetForeColor(const StyleColor& colour) override;
    const StyleColor* GetForeColor() const override { return &fore_; }
    bool SetBackColor(const StyleColor& colour) override;
    const StyleColor* GetBackColor() const override { return &back_; }
    bool SetTransparent(bool on) override;
    bool IsTransparent() const override { return transparent_ != 0; }
    bool CopyFrom(const cBrush* other) override;
    void GetClause(char* buffer) const override;
    bool ToTree(PropertyNode** out) const override;
    cBrush& Assign(const cBrush& other) override;
    cBrush* Clone() const override;

  private:
    int pattern_;
    StyleColor fore_;
    StyleColor back_;
    // Held as 0 or 1.
    std::uint8_t transparent_;
};

// Generates the setter and getter pair for one style bit, both going through SetBit and Bit, which
// choose the store by number. Uses must stay within 0 to 10.
#define ORV_FONT_BIT_IMPL(n)                \
    void SetStyleBit##n(bool on) override { \
        SetBit(n, on);                      \
    }                                       \
    int GetStyleBit##n() const override {   \
        return Bit(n);                      \
    }
// Keeps the style word in two parts, since callers can read and clear the low byte and the three
// extra flags separately. SetStyle and GetStyle convert to and from the joined word.
class cFontImpl final : public cFont {
  public:
    cFontImpl();
    ORV_FONT_BIT_IMPL(0)
    ORV_FONT_BIT_IMPL(1)
    ORV_FONT_BIT_IMPL(2)
    ORV_FONT_BIT_IMPL(3)
    ORV_FONT_BIT_IMPL(4)
    ORV_FONT_BIT_IMPL(5)
    ORV_FONT_BIT_IMPL(6)
    ORV_FONT_BIT_IMPL(7)
    ORV_FONT_BIT_IMPL(8)
    ORV_FONT_BIT_IMPL(9)
    ORV_FONT_BIT_IMPL(10)
    void SetSize(std::int16_t size) override { size_ = size; }
    std::int16_t GetSize() const override { return size_; }
    void SetForeColor(const StyleColor& colour) override { fore_ = colour; }
    const StyleColor* GetForeColor() const override { return &fore_; }
    void SetBackColor(const StyleColor& colour) override { back_ = colour; }
    const StyleColor* GetBackColor() const override { return &back_; }
    void SetOpaque(bool on) override { opaque_ = on ? 1 : 0; }
    bool IsOpaque() const override { return opaque_ != 0; }
    void SetRotation(double rotation) override { rotation_ = rotation; }
    double GetRotation() const override { return rotation_; }
    // Points into the object, so it follows later changes and must not outlive the font. It covers
    // bits 0 to 7 alone.
    const std::uint32_t* GetStyleBits() const override { return &bits_; }
    // Points at three bytes inside the object, for style bits 8 to 10.
    const std::uint8_t* GetExtraFlags() const override { return extra_; }
    void SetName(const char* name) override;
    const char* GetName() const override { return name_; }
    void SetStyle(std::uint32_t style) override;
    std::uint32_t GetStyle() const override;
    void GetNameBuffer(char* buffer) const override;
    bool CopyFrom(const cFont* other) override;
    void GetClause(char* buffer) const override;
    bool ToTree(PropertyNode** out) const override;
    // Leaves bits 8 to 10 alone; clearing the whole style takes ClearExtraFlags as well.
    void ClearStyleBits() override { bits_ = 0; }
    void ClearExtraFlags() override { std::memset(extra_, 0, sizeof extra_); }
    cFont& Assign(const cFont& other) override;

  private:
    void SetBit(int n, bool on);
    int Bit(int n) const;
    std::uint32_t bits_ = 0;  // bits 0-7 of the style word
    // Style bits 8 to 10, each stored as exactly 0 or 1, which lets cFontSymbolImpl::Equals
    // compare them as raw bytes.
    std::uint8_t extra_[3] = {};
    char name_[kStyleFontNameSize] = {};
    std::int16_t size_ = 12;
    StyleColor fore_ = 0;
    StyleColor back_ = 16777215;
    std::uint8_t opaque_ = 0;
    // Copied by CopyFrom, but written to neither the font's clause nor its tree.
    double rotation_ = 0.0;
};
#undef ORV_FONT_BIT_IMPL

// A new style tree in out, or none: the puts of one style in their order.
bool StyleTreeBegin(PropertyNode** out, PropertyNode** tree);
// Must follow each successful StyleTreeBegin, on failure too, or the tree's reference is never
// given up.
bool StyleTreeEnd(PropertyNode** out, PropertyNode* tree, bool ok);
