// Line styles, brushes and fonts: values, clause texts and property trees.
#include <cstdio>
#include <cstring>

#include "gmlbridge/base/stylesimpl.h"
#include "gmlbridge/base/utiltext.h"

namespace {
// Drops whatever lies above the low 24 bits, so 0x01FF0000 prints as 16711680. The clauses and the
// equality functions in this file use the reduced value, while the property trees receive the
// colour whole.
unsigned long Low24(StyleColor colour) {
    return colour & 0xFFFFFFu;
}

// The 16-bit value as the clauses print it: sign-extended, then unsigned.
unsigned Printed(std::int16_t value) {
    // The step through int is what extends the sign: with a 32-bit int, -1 prints as 4294967295,
    // where a direct cast to an unsigned 16-bit type would give 65535.
    return static_cast<unsigned>(static_cast<int>(value));
}

// One row of a query table: the identifier, the byte offset added to the object's address when it
// matches, and an optional check that can refuse the match. A null check accepts unconditionally.
struct InterfaceEntry {
    const UtilGuid* id;
    std::ptrdiff_t offset;
    bool (*check)(void* self);
};
// The brush's query table, ended by the base identifier.
const InterfaceEntry kBrushInterfaces[] = {{&kStyleBrushInterfaceId, 0, nullptr},
                                           {&kStyleBaseInterfaceId, 0, nullptr}};
}  // namespace

bool UtilGuidEqual(const UtilGuid& a, const UtilGuid& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

// A null out fails before a tree is made and leaves *tree unset, so the caller must return at
// once. After success the caller holds the tree's one reference and has to hand it to
// StyleTreeEnd.
bool StyleTreeBegin(PropertyNode** out, PropertyNode** tree) {
    if (!out) return false;
    *tree = PropertyTree::Create(nullptr);
    return *tree != nullptr;
}

// Settles the reference taken by StyleTreeBegin. On failure the half-filled tree is released and
// *out stays untouched; on success the reference passes to whoever receives *out, who must Release
// it.
bool StyleTreeEnd(PropertyNode** out, PropertyNode* tree, bool ok) {
    if (!ok) {
        tree->Release();
        return false;
    }
    *out = tree;
    return true;
}

// ---- Line styles ----

bool cLineStyleImpl::SetWidthInUnit(std::int16_t value, int unit) {
    // Unit 1 takes tenths of a point and shifts them past the pixel codes 0 to 9: 25 is stored as
    // 35, which GetWidthInTenthPoints turns back into 25. Values in other units are stored as the
    // code itself.
    width_ = unit == 1 ? static_cast<std::int16_t>(value + 10) : value;
    return true;
}

bool cLineStyleImpl::SetWidth(std::int16_t code) {
    width_ = code;
    return true;
}

bool cLineStyleImpl::SetPattern(int pattern) {
    pattern_ = static_cast<std::uint32_t>(pattern);
    return true;
}

bool cLineStyleImpl::SetColor(const StyleColor& colour) {
    colour_ = colour;
    return true;
}

// Turning the flag on sets bit 7 and keeps the rest, so 0x02 becomes 0x82. Turning it off keeps
// just the low seven bits, which also clears anything above bit 7.
void cLineStyleImpl::SetPatternFlag(bool on) {
    pattern_ = on ? (pattern_ | 0x80) : (pattern_ & 0x7F);
}

void cLineStyleImpl::SetPatternNumber(int number) {
    // Replaces the low seven bits and keeps the flag: number 5 on 0x82 gives 0x85. Larger numbers
    // are cut to seven bits, so 130 is stored as 2.
    pattern_ = (pattern_ & 0x80) | (static_cast<std::uint32_t>(number) & 0x7F);
}

bool cLineStyleImpl::CopyFrom(const cLineStyle* other) {
    if (!other) return false;
    width_ = other->GetWidth();
    pattern_ = static_cast<std::uint32_t>(other->GetPattern());
    colour_ = *other->GetColor();
    return true;
}

// The caller supplies the buffer and no size is passed. With 32-bit integers the longest text is
// 37 characters, so 38 bytes are needed with the terminator, and one more for the "Line" form
// below.
void cLineStyleImpl::GetPenClause(char* buffer) const {
    std::sprintf(buffer, "Pen (%u,%u,%lu) ", Printed(width_), static_cast<unsigned>(pattern_),
                 Low24(colour_));
}

void cLineStyleImpl::GetLineClause(char* buffer) const {
    std::sprintf(buffer, "Line (%u,%u,%lu) ", Printed(width_), static_cast<unsigned>(pattern_),
                 Low24(colour_));
}

bool cLineStyleImpl::ToTree(PropertyNode** out) const {
    PropertyNode* tree;
    if (!StyleTreeBegin(out, &tree)) return false;
    const int pattern = static_cast<int>(pattern_);
    // The tree carries the pattern twice: raw under Pattern, and here with 1 and 2 moved down to 0
    // and 1. Other patterns pass unchanged, so 5 stays 5.
    const int lineStyle = pattern == 1 || pattern == 2 ? pattern - 1 : pattern;
    const std::uint32_t colour = colour_;
    // The chain stops at the first put that fails, and StyleTreeEnd then discards the partial
    // tree.
    bool ok = tree->PutShortAt("\\LineWidth", width_) && tree->PutIntAt("\\LineStyle", lineStyle) &&
              tree->PutIntAt("\\Pattern", pattern) && tree->PutULongAt("\\Color", colour);
    return StyleTreeEnd(out, tree, ok);
}

cLineStyle& cLineStyleImpl::Assign(const cLineStyle& other) {
    if (&other != this) CopyFrom(&other);
    return *this;
}

// Two styles of pattern 1 are equal whatever their width and colour. The whole pattern word is
// compared, flag included, so 0x81 neither equals 1 nor gets that shortcut.
bool StyleLinesEqual(const cLineStyle& a, const cLineStyle& b) {
    if (a.GetPattern() != b.GetPattern()) return false;
    return a.GetPattern() == 1 ||
           (a.GetWidth() == b.GetWidth() && Low24(*a.GetColor()) == Low24(*b.GetColor()));
}

// ---- Brushes ----

void* cBrushImpl::GetInterface(const UtilGuid& id) {
    // Walks the table until a row matches and passes its check, then returns the object's address
    // plus the row's offset. An unknown identifier ends in null.
    for (const InterfaceEntry& e : kBrushInterfaces) {
        if (UtilGuidEqual(*e.id, id) && (!e.check || e.check(this)))
            return reinterpret_cast<char*>(this) + e.offset;
        // The base identifier marks the end of the table, and the loop has no other sentinel test.
        // A new row must go before it, or it is never reached.
        if (UtilGuidEqual(*e.id, kStyleBaseInterfaceId)) break;
    }
    return nullptr;
}

bool cBrushImpl::SetPattern(const int& pattern) {
    pattern_ = pattern;
    return true;
}

bool cBrushImpl::SetForeColor(const StyleColor& colour) {
    fore_ = colour;
    return true;
}

bool cBrushImpl::SetBackColor(const StyleColor& colour) {
    back_ = colour;
    return true;
}

bool cBrushImpl::SetTransparent(bool on) {
    transparent_ = on ? 1 : 0;
    return true;
}

// Reads through the virtual getters, so the source may be another implementation of cBrush. Null
// returns false and changes nothing.
bool cBrushImpl::CopyFrom(const cBrush* other) {
    if (!other) return false;
    pattern_ = other->GetPattern();
    fore_ = *other->GetForeColor();
    back_ = *other->GetBackColor();
    transparent_ = other->IsTransparent() ? 1 : 0;
    return true;
}

void cBrushImpl::GetClause(char* buffer) const {
    int n = std::sprintf(buffer, "Brush (%u,%lu", static_cast<unsigned>(pattern_), Low24(fore_));
    // The background colour is left out for a transparent brush: "Brush (2,255) " against "Brush
    // (2,255,16777215) ". n tracks where the next piece starts.
    if (!transparent_) n += std::sprintf(buffer + n, ",%lu", Low24(back_));
    std::strcpy(buffer + n, ") ");
}

// Unlike the clause, the tree keeps the background colour of a transparent brush too, so no field
// is lost.
bool cBrushImpl::ToTree(PropertyNode** out) const {
    PropertyNode* tree;
    if (!StyleTreeBegin(out, &tree)) return false;
    const std::uint32_t fore = fore_, back = back_;
    bool ok = tree->PutIntAt("\\Pattern", pattern_) && tree->PutULongAt("\\Forecolor", fore) &&
              tree->PutULongAt("\\Backcolor", back) && tree->PutBoolAt("\\Transparent", transparent_ != 0);
    return StyleTreeEnd(out, tree, ok);
}

cBrush& cBrushImpl::Assign(const cBrush& other) {
    if (&other != this) CopyFrom(&other);
    return *this;
}

// Returns an independent heap object that belongs to the caller.
cBrush* cBrushImpl::Clone() const {
    return new cBrushImpl(pattern_, fore_, back_, transparent_ != 0);
}

// Compares just what matters for the pattern: nothing more for 1, the foreground for 2. For the
// others transparency must agree as well, and the background counts only when both brushes are
// opaque.
bool StyleBrushesEqual(const cBrush& a, const cBrush& b) {
    if (a.GetPattern() != b.GetPattern()) return false;
    if (a.GetPattern() == 1) return true;
    const bool foreEqual = Low24(*a.GetForeColor()) == Low24(*b.GetForeColor());
    if (a.GetPattern() == 2) return foreEqual;
    return foreEqual && a.IsTransparent() == b.IsTransparent() &&
           (a.IsTransparent() || Low24(*a.GetBackColor()) == Low24(*b.GetBackColor()));
}

// ---- Fonts ----

cFontImpl::cFontImpl() {
    SetName("Arial");
}

// Style bits 0 to 7 live in bits_, and 8 to 10 in extra_[0] to extra_[2], so bit 9 lands in
// extra_[1]. n must stay within 0 to 10, because the index is not checked.
void cFontImpl::SetBit(int n, bool on) {
    if (n < 8) {
        bits_ = on ? (bits_ | (1u << n)) : (bits_ & ~(1u << n));
        bits_ &= 0xFF;
    } else {
        extra_[n - 8] = on ? 1 : 0;
    }
}

int cFontImpl::Bit(int n) const {
    return n < 8 ? static_cast<int>((bits_ >> n) & 1) : (extra_[n - 8] ? 1 : 0);
}

void cFontImpl::SetName(const char* name) {
    // At most 31 characters, never a double-byte character cut in half.
    UtilStrCopyN(name_, name ? name : "", sizeof name_);
}

// Splits a style word over the two stores: 0x121 gives bits_ 0x21 and extra_[0] 1. Bits above 10
// are dropped. GetStyle joins the parts again.
void cFontImpl::SetStyle(std::uint32_t style) {
    bits_ = style & 0xFF;
    for (int i = 0; i < 3; ++i) extra_[i] = (style >> (8 + i)) & 1;
}

std::uint32_t cFontImpl::GetStyle() const {
    return bits_ | (extra_[0] ? 0x100u : 0) | (extra_[1] ? 0x200u : 0) | (extra_[2] ? 0x400u : 0);
}

// The buffer must hold kStyleFontNameSize bytes.
void cFontImpl::GetNameBuffer(char* buffer) const {
    UtilStrCopyN(buffer, name_, kStyleFontNameSize);
}

bool cFontImpl::CopyFrom(const cFont* other) {
    if (!other) return false;
    size_ = other->GetSize();
    fore_ = *other->GetForeColor();
    back_ = *other->GetBackColor();
    opaque_ = other->IsOpaque() ? 1 : 0;
    rotation_ = other->GetRotation();
    SetStyle(other->GetStyle());
    SetName(other->GetName());
    return true;
}

void cFontImpl::GetClause(char* buffer) const {
    char name[kStyleFontNameSize];
    GetNameBuffer(name);
    int n = std::sprintf(buffer, "Font (\"%s\",%u,%u,%lu", name, static_cast<unsigned>(GetStyle()),
                         Printed(size_), Low24(fore_));
    // The background colour is written for an opaque font or when style bit 8 is set. The clause
    // ends without the trailing space that the pen, line and brush clauses have, and rotation does
    // not appear in it.
    if (opaque_ || extra_[0]) n += std::sprintf(buffer + n, ",%lu", Low24(back_));
    std::strcpy(buffer + n, ")");
}

bool cFontImpl::ToTree(PropertyNode** out) const {
    PropertyNode* tree;
    if (!StyleTreeBegin(out, &tree)) return false;
    const std::uint32_t bits = bits_;
    // The extra flags are packed again from bit 0, apart from Style: a style word of 0x500 yields
    // ExtStyle 5 and Style 0.
    const std::uint32_t extra = (extra_[0] ? 1u : 0) | (extra_[1] ? 2u : 0) | (extra_[2] ? 4u : 0);
    const std::uint32_t fore = fore_, back = back_;
    bool ok = tree->PutULongAt("\\Style", bits) && tree->PutULongAt("\\ExtStyle", extra) &&
              tree->PutTextAt("\\Description", name_) && tree->PutShortAt("\\Size", size_) &&
              tree->PutULongAt("\\Forecolor", fore) && tree->PutULongAt("\\Backcolor", back) &&
              tree->PutBoolAt("\\Opaque", opaque_ != 0);
    return StyleTreeEnd(out, tree, ok);
}

cFont& cFontImpl::Assign(const cFont& other) {
    if (&other != this) CopyFrom(&other);
    return *this;
}
