// Area and text styles, tool settings, and the factories of every style.
#include <cmath>
#include <cstring>

#include "gmlbridge/base/symbolsimpl.h"

namespace {
constexpr StyleColor kWhite = 16777215;
// GetCalloutPenColor returns its address, so it must outlive the call. It lies outside the 24-bit
// colours, whose highest is 16777215.
const StyleColor kNoCalloutColor = 0xFFFFFFFFu;

// Copies a part into the one a composite holds, or a copy of it when it holds none.
template <class Part, class Make>
bool SetPart(Part*& held, const Part* from, Make make) {
    // A null source is refused and leaves the held part untouched.
    if (!from) return false;
    // Copying in place keeps pointers valid that the getters handed out earlier.
    if (held) return held->CopyFrom(from);
    held = make(from);
    return held != nullptr;
}

// A composite's tree: each part's tree merged under its prefix.
template <class Part>
bool MergePart(PropertyNode* tree, const char* prefix, const Part* part) {
    // A missing part is no error; it simply adds nothing to the tree.
    if (!part) return true;
    PropertyNode* own = nullptr;
    if (!part->ToTree(&own)) return false;
    bool ok = tree->MergeTree(prefix, own);
    // The part's own tree is released here whether or not the merge succeeded.
    own->Release();
    return ok;
}

// An outline pen and a fill brush as one style. Both parts are owned and must be non-null, because
// the forwarding methods use them without a test; Compose guarantees this for the factories.
// Copying is deleted since two owners would delete the same parts.
class cAreaStyleImpl final : public cAreaStyle {
  public:
    // The numbers match what Compose throws for a missing first and second part.
    enum eCreateError { kPenFailed = 1, kBrushFailed = 2 };
    // Takes both parts, which it owns from then on.
    cAreaStyleImpl(cLineStyle* pen, cBrush* brush) : pen_(pen), brush_(brush) {}
    ~cAreaStyleImpl() override {
        delete pen_;
        delete brush_;
    }
    cAreaStyleImpl(const cAreaStyleImpl&) = delete;
    cAreaStyleImpl& operator=(const cAreaStyleImpl&) = delete;
    bool SetPen(const cLineStyle* pen) override { return SetPart(pen_, pen, StyleLine::CreateCopy); }
    cLineStyle* GetPen() override { return pen_; }
    const cLineStyle* GetPen() const override { return pen_; }
    bool SetBrush(const cBrush* brush) override { return SetPart(brush_, brush, StyleBrush::CreateCopy); }
    cBrush* GetBrush() override { return brush_; }
    const cBrush* GetBrush() const override { return brush_; }
    bool SetPenWidth(std::int16_t code) override { return pen_->SetWidth(code); }
    std::int16_t GetPenWidth() const override { return pen_->GetWidth(); }
    bool SetPenPattern(int pattern) override { return pen_->SetPattern(pattern); }
    int GetPenPattern() const override { return pen_->GetPattern(); }
    bool SetPenColor(const StyleColor& colour) override { return pen_->SetColor(colour); }
    const StyleColor* GetPenColor() const override { return pen_->GetColor(); }
    bool SetBrushPattern(const int& pattern) override { return brush_->SetPattern(pattern); }
    int GetBrushPattern() const override { return brush_->GetPattern(); }
    bool SetBrushForeColor(const StyleColor& colour) override { return brush_->SetForeColor(colour); }
    const StyleColor* GetBrushForeColor() const override { return brush_->GetForeColor(); }
    bool SetBrushBackColor(const StyleColor& colour) override { return brush_->SetBackColor(colour); }
    const StyleColor* GetBrushBackColor() const override { return brush_->GetBackColor(); }
    bool SetBrushTransparent(bool on) override { return brush_->SetTransparent(on); }
    bool IsBrushTransparent() const override { return brush_->IsTransparent(); }
    // Both parts are tried even if the pen fails, so a false result can still leave the brush
    // changed.
    bool SetFromPenBrush(const cLineStyle* pen, const cBrush* brush) override {
        bool penSet = SetPen(pen);
        bool brushSet = SetBrush(brush);
        return penSet && brushSet;
    }
    bool CopyFrom(const cAreaStyle* other) override {
        return other && SetFromPenBrush(other->GetPen(), other->GetBrush());
    }
    bool ToTree(PropertyNode** out) const override {
        PropertyNode* tree;
        if (!StyleTreeBegin(out, &tree)) return false;
        // The merging stops at the first part that fails, and StyleTreeEnd is told the outcome
        // through ok.
        bool ok = MergePart(tree, "\\Pen", pen_) && MergePart(tree, "\\Brush", brush_);
        return StyleTreeEnd(out, tree, ok);
    }
    bool Equals(const cAreaStyle* other) const override {
        // A null style, or one lacking a part, compares as unequal.
        return other && other->GetPen() && other->GetBrush() && StyleLinesEqual(*pen_, *other->GetPen()) &&
               StyleBrushesEqual(*brush_, *other->GetBrush());
    }

  private:
    cLineStyle* pen_;
    cBrush* brush_;
};

// Writes the setter and getter for one font style bit by pasting the number into the names: 3
// gives SetFontStyleBit3, which calls SetStyleBit3 on the font.
#define ORV_TEXT_FONT_BIT_IMPL(n)               \
    void SetFontStyleBit##n(bool on) override { \
        font_->SetStyleBit##n(on);              \
    }                                           \
    int GetFontStyleBit##n() const override {   \
        return font_->GetStyleBit##n();         \
    }

// A font with an optional callout pen. The font must be there, as its forwarding methods don't
// test it, while the callout methods check pen_ and have an answer for its absence.
class cTextStyleImpl final : public cTextStyle {
  public:
    enum eCreateError { kFontFailed = 1, kPenFailed = 2 };
    // Takes the font (always given) and the callout pen (or null).
    cTextStyleImpl(cFont* font, cLineStyle* pen) : font_(font), pen_(pen) {}
    ~cTextStyleImpl() override {
        delete font_;
        delete pen_;
    }
    cTextStyleImpl(const cTextStyleImpl&) = delete;
    cTextStyleImpl& operator=(const cTextStyleImpl&) = delete;
    bool SetFont(const cFont* font) override { return SetPart(font_, font, StyleFont::CreateCopy); }
    cFont* GetFont() override { return font_; }
    const cFont* GetFont() const override { return font_; }
    // Gives the style a pen of its own if it holds none; the callout value setters fail until
    // there is one.
    bool SetCalloutPen(const cLineStyle* pen) override { return SetPart(pen_, pen, StyleLine::CreateCopy); }
    cLineStyle* GetCalloutPen() override { return pen_; }
    const cLineStyle* GetCalloutPen() const override { return pen_; }
    ORV_TEXT_FONT_BIT_IMPL(0)
    ORV_TEXT_FONT_BIT_IMPL(1)
    ORV_TEXT_FONT_BIT_IMPL(2)
    ORV_TEXT_FONT_BIT_IMPL(3)
    ORV_TEXT_FONT_BIT_IMPL(4)
    ORV_TEXT_FONT_BIT_IMPL(5)
    ORV_TEXT_FONT_BIT_IMPL(6)
    ORV_TEXT_FONT_BIT_IMPL(7)
    ORV_TEXT_FONT_BIT_IMPL(8)
    ORV_TEXT_FONT_BIT_IMPL(9)
    ORV_TEXT_FONT_BIT_IMPL(10)
    void SetFontSize(std::int16_t size) override { font_->SetSize(size); }
    std::int16_t GetFontSize() const override { return font_->GetSize(); }
    void SetFontForeColor(const StyleColor& colour) override { font_->SetForeColor(colour); }
    const StyleColor* GetFontForeColor() const override { return font_->GetForeColor(); }
    void SetFontBackColor(const StyleColor& colour) override { font_->SetBackColor(colour); }
    const StyleColor* GetFontBackColor() const override { return font_->GetBackColor(); }
    void SetFontOpaque(bool on) override { font_->SetOpaque(on); }
    bool IsFontOpaque() const override { return font_->IsOpaque(); }
    void SetFontRotation(double rotation) override { font_->SetRotation(rotation); }
    double GetFontRotation() const override { return font_->GetRotation(); }
    void SetFontStyle(std::uint32_t style) override { font_->SetStyle(style); }
    std::uint32_t GetFontStyle() const override { return font_->GetStyle(); }
    const char* GetFontName() const override { return font_->GetName(); }
    void GetFontNameBuffer(char* buffer) const override { font_->GetNameBuffer(buffer); }
    void SetFontName(const char* name) override { font_->SetName(name); }
    bool SetCalloutPenWidth(std::int16_t code) override { return pen_ && pen_->SetWidth(code); }
    std::int16_t GetCalloutPenWidth() const override { return pen_ ? pen_->GetWidth() : -1; }
    bool SetCalloutPenPattern(int pattern) override { return pen_ && pen_->SetPattern(pattern); }
    int GetCalloutPenPattern() const override { return pen_ ? pen_->GetPattern() : 0; }
    bool SetCalloutPenColorValue(const StyleColor& colour) override { return pen_ && pen_->SetColor(colour); }
    const StyleColor* GetCalloutPenColor() const override {
        return pen_ ? pen_->GetColor() : &kNoCalloutColor;
    }
    bool SetFromFontPen(const cFont* font, const cLineStyle* pen) override {
        bool ok = SetFont(font);
        // A null pen is no failure and leaves the held pen alone. A given pen is still set when
        // the font has failed, since the call stands before "&& ok".
        if (pen) ok = SetCalloutPen(pen) && ok;
        return ok;
    }
    bool CopyFrom(const cTextStyle* other) override {
        // The font comes first, and if it fails the pen is not touched.
        if (!other || !SetFont(other->GetFont())) return false;
        return !other->GetCalloutPen() || SetCalloutPen(other->GetCalloutPen());
    }
    bool ToTree(PropertyNode** out) const override {
        PropertyNode* tree;
        if (!StyleTreeBegin(out, &tree)) return false;
        bool ok = MergePart(tree, "\\Font", font_) && MergePart(tree, "\\CalloutPen", pen_);
        return StyleTreeEnd(out, tree, ok);
    }

  private:
    cFont* font_;
    cLineStyle* pen_;
};
#undef ORV_TEXT_FONT_BIT_IMPL

// The current area, line, symbol and text styles of the tools, owned as four non-null parts. Its
// setters write values into the parts it holds, so pointers from the getters mostly stay good; the
// symbol is the exception, as SetSymbol may replace the object.
class cToolSettingsImpl final : public cToolSettings {
  public:
    // Takes the four parts.
    cToolSettingsImpl(cAreaStyle* area, cLineStyle* line, cSymbol* symbol, cTextStyle* text)
        : area_(area), line_(line), symbol_(symbol), text_(text) {}
    ~cToolSettingsImpl() override {
        delete area_;
        delete line_;
        delete symbol_;
        delete text_;
    }
    cToolSettingsImpl(const cToolSettingsImpl&) = delete;
    cToolSettingsImpl& operator=(const cToolSettingsImpl&) = delete;
    bool SetAreaPenBrush(const cLineStyle* pen, const cBrush* brush) override {
        // The pen goes first; if it is refused, the brush keeps its old values.
        return SetBorderPen(pen) && SetAreaBrush(brush);
    }
    bool SetArea(const cAreaStyle* area) override {
        return area && SetAreaPenBrush(area->GetPen(), area->GetBrush());
    }
    cAreaStyle* GetArea() override { return area_; }
    const cAreaStyle* GetArea() const override { return area_; }
    bool SetBorderPenValues(const StyleColor& colour, std::int16_t width, const int& pattern) override {
        cLineStyle* pen = area_->GetPen();
        // Stops at the first value the pen refuses, and those set before it stay. A pen refusing
        // the pattern therefore already has the new width. The brush and line setters below work
        // the same way.
        return pen->SetWidth(width) && pen->SetPattern(pattern) && pen->SetColor(colour);
    }
    bool SetBorderPen(const cLineStyle* pen) override {
        return pen && SetBorderPenValues(*pen->GetColor(), pen->GetWidth(), pen->GetPattern());
    }
    cLineStyle* GetBorderPen() override { return area_->GetPen(); }
    const cLineStyle* GetBorderPen() const override { return area_->GetPen(); }
    bool SetAreaBrushValues(const StyleColor& fore, const StyleColor& back, const int& pattern,
                            bool transparent) override {
        cBrush* brush = area_->GetBrush();
        return brush->SetPattern(pattern) && brush->SetForeColor(fore) && brush->SetBackColor(back) &&
               brush->SetTransparent(transparent);
    }
    bool SetAreaBrush(const cBrush* brush) override {
        return brush && SetAreaBrushValues(*brush->GetForeColor(), *brush->GetBackColor(),
                                           brush->GetPattern(), brush->IsTransparent());
    }
    cBrush* GetAreaBrush() override { return area_->GetBrush(); }
    const cBrush* GetAreaBrush() const override { return area_->GetBrush(); }
    bool SetLineValues(const StyleColor& colour, std::int16_t width, const int& pattern) override {
        return line_->SetWidth(width) && line_->SetPattern(pattern) && line_->SetColor(colour);
    }
    bool SetLine(const cLineStyle* line) override {
        return line && SetLineValues(*line->GetColor(), line->GetWidth(), line->GetPattern());
    }
    cLineStyle* GetLine() override { return line_; }
    const cLineStyle* GetLine() const override { return line_; }
    bool SetSymbolValues(std::int16_t size, std::int16_t code, const StyleColor& colour) override {
        // These setters' results are not examined, so the method reports true for whatever values
        // it is given.
        symbol_->SetCode(code);
        symbol_->SetColor(colour);
        symbol_->SetSize(size);
        return true;
    }
    // With a symbol of another kind, Assign deletes the old object and puts a new one in symbol_.
    // A pointer taken from GetSymbol before must then be fetched again.
    bool SetSymbol(const cSymbol* symbol) override { return StyleSymbol::Assign(symbol_, symbol); }
    cSymbol* GetSymbol() override { return symbol_; }
    const cSymbol* GetSymbol() const override { return symbol_; }
    bool SetTextValues(const cFont* font, const cLineStyle* calloutPen) override {
        // The font is required and the callout pen optional; a null pen leaves the present one
        // unchanged.
        if (!SetTextFont(font)) return false;
        return !calloutPen || SetCalloutPen(calloutPen);
    }
    bool SetText(const cTextStyle* text) override {
        return text && SetTextValues(text->GetFont(), text->GetCalloutPen());
    }
    cTextStyle* GetText() override { return text_; }
    const cTextStyle* GetText() const override { return text_; }
    bool SetFontValues(std::uint32_t style, const char* name, std::int16_t size, const StyleColor& fore,
                       const StyleColor& back, bool opaque, double rotation) override {
        // Changes the text style's own font value by value and reports true in every case.
        cFont* font = text_->GetFont();
        font->SetStyle(style);
        font->SetName(name);
        font->SetSize(size);
        font->SetForeColor(fore);
        font->SetBackColor(back);
        font->SetOpaque(opaque);
        font->SetRotation(rotation);
        return true;
    }
    bool SetTextFont(const cFont* font) override {
        // The null test must come first, since the arguments are read from the font.
        return font &&
               SetFontValues(font->GetStyle(), font->GetName(), font->GetSize(), *font->GetForeColor(),
                             *font->GetBackColor(), font->IsOpaque(), font->GetRotation());
    }
    cFont* GetTextFont() override { return text_->GetFont(); }
    const cFont* GetTextFont() const override { return text_->GetFont(); }
    bool SetCalloutPenValues(const StyleColor& colour, std::int16_t width, const int& pattern) override {
        cLineStyle* pen = text_->GetCalloutPen();
        // Fails when the text style has no callout pen. Unlike the text style's own SetCalloutPen,
        // this path does not create one.
        return pen && pen->SetWidth(width) && pen->SetPattern(pattern) && pen->SetColor(colour);
    }
    bool SetCalloutPen(const cLineStyle* pen) override {
        return pen && SetCalloutPenValues(*pen->GetColor(), pen->GetWidth(), pen->GetPattern());
    }
    cLineStyle* GetCalloutPen() override { return text_->GetCalloutPen(); }
    const cLineStyle* GetCalloutPen() const override { return text_->GetCalloutPen(); }
    bool ToTree(PropertyNode** out) const override {
        PropertyNode* tree;
        if (!StyleTreeBegin(out, &tree)) return false;
        // Area and text are merged at the root because their trees already name their parts:
        // "\Pen", "\Brush", "\Font" and "\CalloutPen" end up beside "\LinePen" and "\Symbol".
        bool ok = MergePart(tree, "\\", area_) && MergePart(tree, "\\LinePen", line_) &&
                  MergePart(tree, "\\Symbol", symbol_) && MergePart(tree, "\\", text_);
        return StyleTreeEnd(out, tree, ok);
    }
    cToolSettings& CopyFrom(const cToolSettings& other) override {
        // The method returns a reference and so reports failure by throwing. Parts copied before
        // the failing one keep their new values.
        if (!area_->CopyFrom(other.GetArea()) || !line_->CopyFrom(other.GetLine()) ||
            !StyleSymbol::Assign(symbol_, other.GetSymbol()) || !text_->CopyFrom(other.GetText()))
            throw kCopyFailed;
        return *this;
    }

  private:
    cAreaStyle* area_;
    cLineStyle* line_;
    cSymbol* symbol_;
    cTextStyle* text_;
};

// The composites' construction: the parts first, each failure its error.
template <class Composite, class First, class Second>
Composite* Compose(First* first, Second* second, bool secondRequired) {
    // Takes over both parts whatever happens. With a pen but no required brush it throws 2, and
    // the handler below deletes the pen and returns null, so callers can pass fresh results
    // without testing them.
    try {
        if (!first) throw 1;
        // The second part may be null only where the caller says so, as for a text style without a
        // callout pen.
        if (secondRequired && !second) throw 2;
        Composite* made = new Composite(first, second);
        if (!made) throw 1;
        return made;
    } catch (int) {
        delete first;
        delete second;
        return nullptr;
    }
}
}  // namespace

bool StyleValueInRange(double value, double bound1, double bound2) {
    // The bounds may come in either order, and both belong to the range. With 0 and 2047, the
    // value 2047 passes, 2048 fails, and 2.5 fails because it is not whole.
    const double low = bound1 < bound2 ? bound1 : bound2;
    const double high = bound1 < bound2 ? bound2 : bound1;
    return value == std::floor(value) && value >= low && value <= high;
}

// ---- Lines, brushes and fonts ----

void StyleLine::FixZeroWidth(cLineStyle* line) {
    // Width 0 or 10 is kept only with pattern 1. Width 0 with pattern 5 becomes width 1 with
    // pattern 2, while width 0 with pattern 1 stays.
    if (line && (line->GetWidth() == 0 || line->GetWidth() == 10) && line->GetPattern() != 1) {
        line->SetWidth(1);
        line->SetPattern(2);
    }
}

cLineStyle* StyleLine::Create(std::int16_t width, const int& pattern, const StyleColor& colour) {
    // Out-of-range values give null, not a corrected line; the width correction applies only to
    // lines that pass.
    if (!StyleValueInRange(width, 0, 2047) || !StyleValueInRange(pattern, 0, 255)) return nullptr;
    cLineStyle* line = new cLineStyleImpl(width, pattern, colour);
    FixZeroWidth(line);
    return line;
}

cLineStyle* StyleLine::CreateCopy(const cLineStyle* line) {
    if (!line) return nullptr;
    cLineStyle* copy = new cLineStyleImpl(line->GetWidth(), line->GetPattern(), *line->GetColor());
    // The copy gets the same correction, so it can differ from its source: width 10 with pattern 5
    // is copied as width 1 with pattern 2. The ranges are not checked again here.
    FixZeroWidth(copy);
    return copy;
}

cBrush* StyleBrush::Create(const int& pattern, const StyleColor& fore, const StyleColor& back,
                           bool transparent) {
    if (!StyleValueInRange(pattern, 0, 255)) return nullptr;
    return new cBrushImpl(pattern, fore, back, transparent);
}

cBrush* StyleBrush::CreateCopy(const cBrush* brush) {
    // Clone carries the brush over without Create's pattern check.
    return brush ? brush->Clone() : nullptr;
}

cFont* StyleFont::Create() {
    return new cFontImpl();
}

cFont* StyleFont::CreateCopy(const cFont* font) {
    if (!font) return nullptr;
    cFont* copy = new cFontImpl();
    if (copy) copy->CopyFrom(font);
    return copy;
}

// ---- Area and text styles ----

cAreaStyle* StyleArea::Create() {
    const int solid = 2;
    // The default is a pen of width 1, pattern 2 and colour 0, with an opaque brush that is white
    // in both colours.
    return Compose<cAreaStyleImpl>(StyleLine::Create(1, solid, 0),
                                   StyleBrush::Create(solid, kWhite, kWhite, false), true);
}

cAreaStyle* StyleArea::CreateFrom(const cLineStyle* pen, const cBrush* brush) {
    // Both parts are required here, unlike StyleText::CreateFrom, which accepts a null pen.
    if (!pen || !brush) return nullptr;
    return Compose<cAreaStyleImpl>(StyleLine::CreateCopy(pen), StyleBrush::CreateCopy(brush), true);
}

cAreaStyle* StyleArea::CreateCopy(const cAreaStyle* area) {
    return area ? CreateFrom(area->GetPen(), area->GetBrush()) : nullptr;
}

cTextStyle* StyleText::Create() {
    const int solid = 2;
    // The default text style does get a callout pen, which the tool settings rely on to change
    // callout values.
    return Compose<cTextStyleImpl>(StyleFont::Create(), StyleLine::Create(1, solid, 0), true);
}

cTextStyle* StyleText::CreateFrom(const cFont* font, const cLineStyle* calloutPen) {
    if (!font) return nullptr;
    cLineStyle* pen = calloutPen ? StyleLine::CreateCopy(calloutPen) : nullptr;
    // Tells a failed copy from a pen that was not asked for. It comes before the font is copied,
    // so there is nothing to free.
    if (calloutPen && !pen) return nullptr;
    return Compose<cTextStyleImpl>(StyleFont::CreateCopy(font), pen, calloutPen != nullptr);
}

cTextStyle* StyleText::CreateCopy(const cTextStyle* text) {
    return text ? CreateFrom(text->GetFont(), text->GetCalloutPen()) : nullptr;
}

// Null is a valid answer for callers of StyleText::CreateFrom, which then makes a style without a
// callout pen.
const cLineStyle* StyleDefaultCalloutPen() {
    return nullptr;
}

const cBrush* StyleDefaultBrush() {
    return nullptr;
}

// ---- Symbols ----

cSymbol* StyleSymbol::Create(int kind) {
    // Builds a default symbol of the wanted kind. The vector and font kinds start with code 35,
    // colour 0, size 12 and rotation -3600, the lower end of the range CreateVector accepts.
    switch (kind) {
        case kSymbolVector:
            return new cVectorSymbolImpl(35, 0, 12, -3600);
        case kSymbolFont: {
            cFont* font = StyleFont::Create();
            if (!font) return nullptr;
            // The symbol takes the font over, so it is deleted here only if no symbol was made.
            cSymbol* s = new cFontSymbolImpl(35, 0, 12, -3600, font);
            if (!s) delete font;
            return s;
        }
        case kSymbolBitmap: {
            cBitmapSymbolImpl* s = new cBitmapSymbolImpl(0, 0, 12);
            if (s) s->SetName("Ambu1-32.bmp");
            return s;
        }
        default:
            // An unknown kind gives null, which makes cToolSettings::CreateImpl fail as a whole.
            return nullptr;
    }
}

cSymbol* StyleSymbol::CreateVector(std::int16_t code, const StyleColor& colour, std::int16_t size,
                                   std::int16_t rotation) {
    // The upper limit of 32767 is also the largest 16-bit value, so for the code this test turns
    // away negative numbers only.
    if (!StyleValueInRange(code, 0, 32767) || !StyleValueInRange(size, 1, 48) ||
        !StyleValueInRange(rotation, -3600, 3600))
        return nullptr;
    return new cVectorSymbolImpl(code, colour, size, rotation);
}

cSymbol* StyleSymbol::CreateFontSymbol(std::int16_t code, const cFont* font, std::int16_t rotation,
                                       const StyleColor& colour, std::int16_t size) {
    // The size has a lower limit but no upper one: 72 is accepted here, while CreateVector and
    // CreateBitmap stop at 48.
    if (!font || !StyleValueInRange(code, 0, 32767) || size < 1 ||
        !StyleValueInRange(font->GetStyle(), 0, 32767) || !StyleValueInRange(rotation, -3600, 3600))
        return nullptr;
    cFont* own = StyleFont::Create();
    if (!own) return nullptr;
    cFontSymbolImpl* s = new cFontSymbolImpl(code, colour, size, rotation, own);
    if (!s) {
        delete own;
        return nullptr;
    }
    // The symbol already holds this font, so filling it now changes the symbol's font too. The
    // caller's font is only read and stays the caller's.
    own->Assign(*font);
    return s;
}

cSymbol* StyleSymbol::CreateBitmap(std::int16_t code, const char* name, std::int32_t style,
                                   const StyleColor& colour, std::int16_t size) {
    // Size and style are checked; the code is passed on as it is.
    if (!StyleValueInRange(size, 1, 48) || !StyleValueInRange(style, 0, 32767)) return nullptr;
    cBitmapSymbolImpl* s = new cBitmapSymbolImpl(code, colour, size);
    if (!s) return nullptr;
    s->SetName(name);
    // Bit 0 of the style is transparency and bit 1 the colour override, so 2 sets the override
    // alone and 3 sets both. Higher bits are dropped.
    s->SetTransparent(style & 1);
    s->SetOverrideColor((style >> 1) & 1);
    return s;
}

// Finds the kind by asking for each interface in turn and rebuilds the symbol through the matching
// factory. The factory's range checks therefore apply to copies too: a vector symbol of size 60
// gives null.
cSymbol* StyleSymbol::CreateCopy(const cSymbol* symbol) {
    if (!symbol) return nullptr;
    if (const cVectorSymbol* v = symbol->AsVectorSymbol())
        return CreateVector(v->GetCode(), *v->GetColor(), v->GetSize(), v->GetRotation());
    if (const cFontSymbol* f = symbol->AsFontSymbol())
        return CreateFontSymbol(f->GetCode(), f->GetFont(), f->GetRotation(), *f->GetColor(), f->GetSize());
    if (const cBitmapSymbol* b = symbol->AsBitmapSymbol())
        return CreateBitmap(b->GetCode(), b->GetName(), static_cast<std::int32_t>(b->GetStyle()),
                            *b->GetColor(), b->GetSize());
    return nullptr;
}

bool StyleSymbol::Assign(cSymbol*& slot, const cSymbol* source) {
    if (!source) return false;
    // The same kind is copied in place, so the object and pointers to it remain.
    if (slot && slot->GetKind() == source->GetKind()) return slot->CopyFrom(source);
    // The copy is made before the old symbol is deleted, so a failure leaves the slot as it was.
    // After success, earlier pointers to the old symbol are dead.
    cSymbol* copy = CreateCopy(source);
    if (!copy) return false;
    delete slot;
    slot = copy;
    return true;
}

// ---- Tool settings ----

cToolSettings* cToolSettings::CreateImpl(int symbolKind) {
    const int solid = 2;
    cAreaStyle* area = StyleArea::Create();
    cLineStyle* line = StyleLine::Create(1, solid, 0);
    cSymbol* symbol = StyleSymbol::Create(symbolKind);
    cTextStyle* text = StyleText::Create();
    // All four parts or nothing: once made, the settings own them. Otherwise those that were
    // created are deleted below, where deleting a null pointer does nothing.
    cToolSettings* made =
        area && line && symbol && text ? new cToolSettingsImpl(area, line, symbol, text) : nullptr;
    if (!made) {
        delete area;
        delete line;
        delete symbol;
        delete text;
    }
    return made;
}
