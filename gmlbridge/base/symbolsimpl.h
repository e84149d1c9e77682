/*
 * Stores the state of the three concrete point symbols that callers handle through the cSymbol
 * interfaces. The shared template derives from the interface it is given, so one set of accessors
 * overrides the pure virtuals of all three kinds without a second base class. Each final class
 * adds the fields of its own kind and names that kind through GetKind, which tells a holder of a
 * plain cSymbol what it has. Only the font symbol owns another object, so its lifetime rules are
 * stricter than those of the other two.
 */
#pragma once
// The symbol classes of the library (made by StyleSymbol's factories).
#include "gmlbridge/base/stylesimpl.h"

// The fields and operations the three kinds share: code, colour and size.
template <class Interface>
class cSymbolFields : public Interface {
  public:
    cSymbolFields(std::int16_t code, StyleColor colour, std::int16_t size)
        : code_(code), colour_(colour), size_(size) {}
    void SetColor(const StyleColor& colour) override { colour_ = colour; }
    // Points at the member itself, so the result lives as long as the symbol and shows later
    // SetColor calls.
    const StyleColor* GetColor() const override { return &colour_; }
    void SetSize(std::int16_t size) override { size_ = size; }
    std::int16_t GetSize() const override { return size_; }
    void SetCode(std::int16_t code) override { code_ = code; }
    std::int16_t GetCode() const override { return code_; }

  protected:
    // Protected because the kinds read these fields directly, as GetSymbolChar does with the code.
    std::int16_t code_;
    StyleColor colour_;
    std::int16_t size_;
};

class cVectorSymbolImpl final : public cSymbolFields<cVectorSymbol> {
  public:
    cVectorSymbolImpl(std::int16_t code, StyleColor colour, std::int16_t size, std::int16_t rotation)
        : cSymbolFields(code, colour, size), rotation_(rotation) {}
    int GetKind() const override { return kSymbolVector; }
    bool CopyFrom(const cSymbol* other) override;
    void GetClause(char* buffer) const override;
    bool ToTree(PropertyNode** out) const override;
    bool Equals(const cSymbol* other) const override;
    bool IsValid() const override;
    bool CopyFromVector(const cVectorSymbol* other) override;
    void SetRotation(std::int16_t rotation) override { rotation_ = rotation; }
    std::int16_t GetRotation() const override { return rotation_; }

  private:
    std::int16_t rotation_;
};

class cFontSymbolImpl final : public cSymbolFields<cFontSymbol> {
  public:
    // Takes the font, which it owns from then on.
    cFontSymbolImpl(std::int16_t code, StyleColor colour, std::int16_t size, std::int16_t rotation,
                    cFont* font);
    ~cFontSymbolImpl() override;
    // The font is held by a plain owning pointer; a member-wise copy would leave two symbols
    // owning the same font.
    cFontSymbolImpl(const cFontSymbolImpl&) = delete;
    cFontSymbolImpl& operator=(const cFontSymbolImpl&) = delete;
    int GetKind() const override { return kSymbolFont; }
    bool CopyFrom(const cSymbol* other) override;
    void GetClause(char* buffer) const override;
    bool ToTree(PropertyNode** out) const override;
    bool Equals(const cSymbol* other) const override;
    bool IsValid() const override;
    bool CopyFromFontSymbol(const cFontSymbol* other) override;
    bool SetFont(const cFont* font) override;
    // The symbol keeps ownership: callers may change the font through this pointer but must not
    // delete it.
    cFont* GetFont() override { return font_; }
    const cFont* GetFont() const override { return font_; }
    void SetRotation(std::int16_t rotation) override { rotation_ = rotation; }
    std::int16_t GetRotation() const override { return rotation_; }
    void SetStyle(std::uint32_t style) override;
    std::uint32_t GetStyle() const override;
    // Takes the low byte of the code: 0x0141 gives 0x41, the letter A. Where char is signed, low
    // bytes from 0x80 on come out negative.
    char GetSymbolChar() const override { return static_cast<char>(code_ & 0xFF); }

  private:
    cFont* font_;
    std::int16_t rotation_;
};

class cBitmapSymbolImpl final : public cSymbolFields<cBitmapSymbol> {
  public:
    cBitmapSymbolImpl(std::int16_t code, StyleColor colour, std::int16_t size);
    int GetKind() const override { return kSymbolBitmap; }
    bool CopyFrom(const cSymbol* other) override;
    void GetClause(char* buffer) const override;
    bool ToTree(PropertyNode** out) const override;
    bool Equals(const cSymbol* other) const override;
    bool IsValid() const override;
    bool CopyFromBitmap(const cBitmapSymbol* other) override;
    const char* GetName() const override { return name_; }
    void GetNameBuffer(char* buffer) const override;
    void SetName(const char* name) override;
    void SetStyle(std::uint32_t style) override;
    std::uint32_t GetStyle() const override;
    void SetTransparent(bool on) override;
    bool IsTransparent() const override { return (flags_ & 1u) != 0; }
    void SetOverrideColor(bool on) override;
    bool GetOverrideColor() const override { return (flags_ & 2u) != 0; }

  private:
    // Room for 31 characters and the terminator. The zero fill makes GetName give an empty string,
    // not garbage, before a name is set.
    char name_[kStyleBitmapNameSize] = {};
    // Bit 0 is transparent and bit 1 the override colour; both start off.
    std::uint32_t flags_ = 0;
};
