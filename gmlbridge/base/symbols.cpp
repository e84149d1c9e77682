// Vector, font and bitmap symbols.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "gmlbridge/base/symbolsimpl.h"
#include "gmlbridge/base/utiltext.h"

namespace {
unsigned long SymbolLow24(StyleColor colour) {
    return colour & 0xFFFFFFu;
}
// Extends the sign before the unsigned print, so a negative code shows as a large number: -1 gives
// 4294967295 with a 32-bit int.
unsigned SymbolPrinted(std::int16_t value) {
    return static_cast<unsigned>(static_cast<int>(value));
}

// The four keys every kind writes first.
bool PutCommon(PropertyNode* tree, const cSymbol& s) {
    // The colour goes into the tree whole, whereas the clauses cut it to 24 bits.
    const std::uint32_t colour = *s.GetColor();
    return tree->PutIntAt("\\Type", s.GetKind()) && tree->PutShortAt("\\Code", s.GetCode()) &&
           tree->PutULongAt("\\Color", colour) && tree->PutShortAt("\\Pointsize", s.GetSize());
}
}  // namespace

// The kind value stands in for a dynamic cast. The static_cast holds only as long as each class
// reporting kSymbolVector derives from cVectorSymbol; the same goes for the other kinds below.
cVectorSymbol* cSymbol::AsVectorSymbol() {
    return GetKind() == kSymbolVector ? static_cast<cVectorSymbol*>(this) : nullptr;
}
cFontSymbol* cSymbol::AsFontSymbol() {
    return GetKind() == kSymbolFont ? static_cast<cFontSymbol*>(this) : nullptr;
}
cBitmapSymbol* cSymbol::AsBitmapSymbol() {
    return GetKind() == kSymbolBitmap ? static_cast<cBitmapSymbol*>(this) : nullptr;
}
const cVectorSymbol* cSymbol::AsVectorSymbol() const {
    return GetKind() == kSymbolVector ? static_cast<const cVectorSymbol*>(this) : nullptr;
}
const cFontSymbol* cSymbol::AsFontSymbol() const {
    return GetKind() == kSymbolFont ? static_cast<const cFontSymbol*>(this) : nullptr;
}
const cBitmapSymbol* cSymbol::AsBitmapSymbol() const {
    return GetKind() == kSymbolBitmap ? static_cast<const cBitmapSymbol*>(this) : nullptr;
}

// ---- Vector symbols ----

bool cVectorSymbolImpl::CopyFrom(const cSymbol* other) {
    // A null source or one of another kind returns false before any field is changed.
    return other && other->AsVectorSymbol() && CopyFromVector(other->AsVectorSymbol());
}

bool cVectorSymbolImpl::CopyFromVector(const cVectorSymbol* other) {
    if (!other) return false;
    colour_ = *other->GetColor();
    size_ = other->GetSize();
    code_ = other->GetCode();
    rotation_ = other->GetRotation();
    return true;
}

// Writes up to 40 characters plus the terminator with 32-bit integers; the caller must provide
// that room.
void cVectorSymbolImpl::GetClause(char* buffer) const {
    std::sprintf(buffer, "Symbol (%u,%lu,%u) ", SymbolPrinted(code_), SymbolLow24(colour_),
                 SymbolPrinted(size_));
}

bool cVectorSymbolImpl::ToTree(PropertyNode** out) const {
    PropertyNode* tree;
    if (!StyleTreeBegin(out, &tree)) return false;
    return StyleTreeEnd(out, tree, PutCommon(tree, *this));
}

// Colours are compared by their low 24 bits, and rotation does not take part: two symbols that
// differ in rotation alone are equal.
bool cVectorSymbolImpl::Equals(const cSymbol* other) const {
    const cVectorSymbol* v = other ? other->AsVectorSymbol() : nullptr;
    return v && v->GetCode() == code_ && v->GetSize() == size_ &&
           SymbolLow24(*v->GetColor()) == SymbolLow24(colour_);
}

// The setters are not where ranges are enforced for the caller; this test reports whether code,
// size and rotation lie within bounds.
bool cVectorSymbolImpl::IsValid() const {
    return StyleValueInRange(code_, 0, 32767) && StyleValueInRange(size_, 1, 48) &&
           StyleValueInRange(rotation_, -3600, 3600);
}

// ---- Font symbols ----

cFontSymbolImpl::cFontSymbolImpl(std::int16_t code, StyleColor colour, std::int16_t size,
                                 std::int16_t rotation, cFont* font)
    : cSymbolFields(code, colour, size), font_(font), rotation_(rotation) {}

// The symbol owns the font given to its constructor, so that font must come from new and must not
// be shared or deleted elsewhere.
cFontSymbolImpl::~cFontSymbolImpl() {
    delete font_;
}

bool cFontSymbolImpl::CopyFrom(const cSymbol* other) {
    return other && other->AsFontSymbol() && CopyFromFontSymbol(other->AsFontSymbol());
}

bool cFontSymbolImpl::CopyFromFontSymbol(const cFontSymbol* other) {
    if (!other) return false;
    colour_ = *other->GetColor();
    size_ = other->GetSize();
    code_ = other->GetCode();
    // Copies the contents of the other font into this symbol's own one. Taking over the pointer
    // instead would make both destructors delete the same font.
    SetFont(other->GetFont());
    rotation_ = other->GetRotation();
    return true;
}

bool cFontSymbolImpl::SetFont(const cFont* font) {
    // Returns true even when nothing was copied, because the argument is null or the symbol has no
    // font. The result therefore does not prove a change.
    if (font && font_) font_->Assign(*font);
    return true;
}

// Clears all eleven font style bits, then sets bits 0, 4, 5 and 8 from the word: 0x133 ends up as
// 0x131. The symbol must have a font.
void cFontSymbolImpl::SetStyle(std::uint32_t style) {
    font_->ClearStyleBits();
    font_->ClearExtraFlags();
    font_->SetStyleBit0(style & 1);
    font_->SetStyleBit4((style >> 4) & 1);
    font_->SetStyleBit5((style >> 5) & 1);
    font_->SetStyleBit8((style >> 8) & 1);
}

// Reports the same four bits that SetStyle writes. Other bits set directly on the font do not show
// here, though Equals does compare them.
std::uint32_t cFontSymbolImpl::GetStyle() const {
    return static_cast<std::uint32_t>(font_->GetStyleBit0()) | (font_->GetStyleBit4() << 4) |
           (font_->GetStyleBit5() << 5) | (font_->GetStyleBit8() << 8);
}

// Rotation is held in tenths and printed in whole units, so 450 appears as 45 and 455 as 45.5.
void cFontSymbolImpl::GetClause(char* buffer) const {
    std::sprintf(buffer, "Symbol (%u,%lu,%u,\"%s\",%u,%g) ", SymbolPrinted(code_), SymbolLow24(colour_),
                 SymbolPrinted(size_), font_->GetName(), static_cast<unsigned>(GetStyle()), rotation_ / 10.0);
}

bool cFontSymbolImpl::ToTree(PropertyNode** out) const {
    PropertyNode* tree;
    if (!StyleTreeBegin(out, &tree)) return false;
    bool ok = PutCommon(tree, *this);
    // Starts as null so that the release below can tell whether a font tree was made when an
    // earlier step has failed.
    PropertyNode* fontTree = nullptr;
    ok = ok && font_->ToTree(&fontTree);
    // The symbol's rotation goes into the font tree before the merge, so it arrives as
    // \Font\Rotation beside the font's own values.
    ok = ok && fontTree->PutShortAt("\\Rotation", rotation_) && tree->MergeTree("\\Font", fontTree);
    // The font tree is temporary and is released whether or not the merge worked; the symbol's
    // tree is the one handed out.
    if (fontTree) fontTree->Release();
    return StyleTreeEnd(out, tree, ok);
}

bool cFontSymbolImpl::Equals(const cSymbol* other) const {
    const cFontSymbol* f = other ? other->AsFontSymbol() : nullptr;
    // Without a font on both sides the symbols are unequal, even when both lack one.
    if (!f || !f->GetFont() || !font_) return false;
    const cFont* a = font_;
    const cFont* b = f->GetFont();
    // Stricter than the vector test: the whole colour and the rotation must match. Of the font,
    // the style bits, extra flags and name count, while its own size, colours and opacity do not.
    // The name is compared over the full array, bytes after the terminator included.
    return f->GetCode() == code_ && f->GetSize() == size_ && *f->GetColor() == colour_ &&
           *a->GetStyleBits() == *b->GetStyleBits() &&
           std::memcmp(a->GetExtraFlags(), b->GetExtraFlags(), 3) == 0 &&
           std::memcmp(a->GetName(), b->GetName(), kStyleFontNameSize) == 0 && f->GetRotation() == rotation_;
}

bool cFontSymbolImpl::IsValid() const {
    // Size has a lower limit alone, unlike the 1 to 48 of the other kinds. GetStyle returns at
    // most 0x131 (305), so the style test cannot fail on its upper bound.
    return StyleValueInRange(code_, 0, 32767) && size_ >= 1 && StyleValueInRange(GetStyle(), 0, 32767) &&
           StyleValueInRange(rotation_, -3600, 3600);
}

// ---- Bitmap symbols ----

cBitmapSymbolImpl::cBitmapSymbolImpl(std::int16_t code, StyleColor colour, std::int16_t size)
    : cSymbolFields(code, colour, size) {}

bool cBitmapSymbolImpl::CopyFrom(const cSymbol* other) {
    return other && other->AsBitmapSymbol() && CopyFromBitmap(other->AsBitmapSymbol());
}

bool cBitmapSymbolImpl::CopyFromBitmap(const cBitmapSymbol* other) {
    if (!other) return false;
    colour_ = *other->GetColor();
    size_ = other->GetSize();
    code_ = other->GetCode();
    // Writes the name directly instead of calling SetName, which would skip an empty name and
    // reset the code copied on the line before.
    other->GetNameBuffer(name_);
    SetStyle(other->GetStyle());
    return true;
}

void cBitmapSymbolImpl::GetNameBuffer(char* buffer) const {
    UtilStrCopyN(buffer, name_, kStyleBitmapNameSize);
}

void cBitmapSymbolImpl::SetName(const char* name) {
    // A null or empty name is ignored, and both the old name and the code stay.
    if (!name || !*name) return;
    UtilStrCopyN(name_, name, sizeof name_);
    // A symbol that gets a name gives up its code. To have both, set the code after the name.
    code_ = 0;
}

// Takes bit 0 as transparent and bit 1 as override colour and ignores the rest, so 7 reads back as
// 3 from GetStyle.
void cBitmapSymbolImpl::SetStyle(std::uint32_t style) {
    SetTransparent(style & 1);
    SetOverrideColor((style >> 1) & 1);
}

std::uint32_t cBitmapSymbolImpl::GetStyle() const {
    return (IsTransparent() ? 1u : 0) + 2u * (GetOverrideColor() ? 1u : 0);
}

void cBitmapSymbolImpl::SetTransparent(bool on) {
    flags_ = on ? (flags_ | 1u) : (flags_ & ~1u);
}

void cBitmapSymbolImpl::SetOverrideColor(bool on) {
    flags_ = on ? (flags_ | 2u) : (flags_ & ~2u);
}

// The name takes the place that the code has in the other kinds' clauses; the code itself is not
// printed.
void cBitmapSymbolImpl::GetClause(char* buffer) const {
    std::sprintf(buffer, "Symbol (\"%s\",%lu,%u,%u) ", name_, SymbolLow24(colour_), SymbolPrinted(size_),
                 static_cast<unsigned>(GetStyle()));
}

bool cBitmapSymbolImpl::ToTree(PropertyNode** out) const {
    PropertyNode* tree;
    if (!StyleTreeBegin(out, &tree)) return false;
    // Besides the common keys, the bitmap's values go under a Bitmap node. The first failing put
    // ends the chain and the tree is dropped.
    bool ok = PutCommon(tree, *this) && tree->PutTextAt("\\Bitmap\\Name", name_) &&
              tree->PutBoolAt("\\Bitmap\\OverrideColor", GetOverrideColor()) &&
              tree->PutBoolAt("\\Bitmap\\Transparent", IsTransparent());
    return StyleTreeEnd(out, tree, ok);
}

bool cBitmapSymbolImpl::Equals(const cSymbol* other) const {
    const cBitmapSymbol* b = other ? other->AsBitmapSymbol() : nullptr;
    // Names match without regard to letter case, but the colour must match in full. The code is
    // not compared.
    return b && b->GetSize() == size_ && *b->GetColor() == colour_ && strcasecmp(b->GetName(), name_) == 0 &&
           b->IsTransparent() == IsTransparent() && b->GetOverrideColor() == GetOverrideColor();
}

bool cBitmapSymbolImpl::IsValid() const {
    // GetStyle yields 0 to 3 here, so in effect the size decides. The code is not checked.
    return StyleValueInRange(size_, 1, 48) && StyleValueInRange(GetStyle(), 0, 32767);
}
