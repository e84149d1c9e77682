// The style commands: gathering styles from the selection, the style
// dialogs, the Set Style statement of the new current style, and the
// changed attributes given to the selected objects.
#include "commands/stylecmds.h"

#include <cstring>
#include <string>

#include "dialogs/events.h"
#include "dialogs/styledlg.h"
#include "docwins/browser.h"
#include "frame/dispatch.h"
#include "frame/winreg.h"
#include "geometry/idset.h"
#include "geometry/objstyle.h"
#include "geometry/styleclause.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_window.h"
#include "selection/selection.h"
#include "tables/objstore.h"
#include "tables/searchcursor.h"

namespace {

// Edit codes of the first object stored by a style change.
enum : std::int32_t {
    // ApplyToSelection hands one of these codes to the first object it stores and 0 to each one
    // after it.
    kEditLineStyle = 16,
    kEditRegionStyle = 17,
    kEditSymbolStyle = 18,
    kEditTextStyle = 19
};

// The part number picks one test: 0 width, 1 the low seven bits of the pattern, 2 its top bit, and
// anything else the colour. Patterns 0x82 and 0x02 are the same for part 1 and differ for part 2.
// Colours are compared on their low 24 bits, so a difference in the top byte does not count.
bool SamePenPart(const PenStyle& a, const PenStyle& b, int part) {
    switch (part) {
        case 0:
            return a.width == b.width;
        case 1:
            return (a.pattern & 0x7F) == (b.pattern & 0x7F);
        case 2:
            return (a.pattern & 0x80) == (b.pattern & 0x80);
        default:
            return (a.colour & 0xFFFFFF) == (b.colour & 0xFFFFFF);
    }
}

// The caller passes the bits to set, so one comparison serves both line pens and border pens. Bits
// are only ever added to the mask, which lets it collect differences over many calls. An
// interleave bit of 0 leaves the top pattern bit out of the comparison.
void PenMixed(const PenStyle& first, const PenStyle& next, std::uint32_t widthBit, std::uint32_t patternBit,
              std::uint32_t colourBit, std::uint32_t interleaveBit, std::uint32_t* mixed) {
    if (!SamePenPart(first, next, 0)) *mixed |= widthBit;
    if (!SamePenPart(first, next, 1)) *mixed |= patternBit;
    if (interleaveBit && !SamePenPart(first, next, 2)) *mixed |= interleaveBit;
    if (!SamePenPart(first, next, 3)) *mixed |= colourBit;
}

// The parts of an object that a style of the flags reaches: pen (line), border and brush, symbol, font.
struct ObjStyleParts {
    // A style below may be used only when its flag is true. For a text object linePen can be
    // filled in while line stays false.
    bool line = false, region = false, symbol = false, font = false;
    PenStyle linePen{}, borderPen{};
    BrushStyle brush{};
    SymbolStyle sym{};
    FontStyle text{};
};

// Region needs both a border pen and a brush, so an object with only one of them does not count. A
// text object is kept out of the line part even if ObjGetPen gives a pen for it, so a line style
// change leaves text alone.
ObjStyleParts PartsOf(const MapObject* o) {
    ObjStyleParts p;
    p.line = ObjGetPen(o, &p.linePen) && o->kind != kObjText;
    p.region = ObjGetBorderPen(o, &p.borderPen) && ObjGetBrush(o, &p.brush);
    p.symbol = ObjGetSymbol(o, &p.sym) != 0;
    p.font = ObjGetFont(o, &p.text) != 0;
    return p;
}

// Walks the selected rows that carry objects: each object once, in order.
template <typename Each>
void ForSelectedObjects(Each each) {
    // Without a selection, or without a table behind it, the callback is not called and the
    // function returns quietly. Callers that set defaults beforehand simply keep them.
    TableRec* table = nullptr;
    const IdSet* ids = SelectionIds();
    if (!ids || !SelectionGetTable(&table, nullptr) || !table) return;
    SearchCursor cursor{};
    if (!SearchCursorOpen(&cursor, table)) {
        // The cursor is closed even when opening it failed, as on the normal way out.
        SearchCursorClose(&cursor);
        return;
    }
    IdSetIter it{};
    // One object is reused for each row, so the callback must not keep the pointer, or pointers
    // into the object, after it returns. Its data is released once, after the loop.
    MapObject o;
    InitMapObject(&o, kObjNone);
    for (std::int32_t row = IdSetNext(ids, 1, &it); row > 0; row = IdSetNext(ids, 0, &it)) {
        // A row that cannot be fetched, or that has no object, is passed over and the walk goes
        // on.
        if (!SearchCursorFetch(&cursor, row, 1, &o, nullptr) || o.kind == kObjNone) continue;
        o.rowId = row;
        // A callback that returns false ends the walk early. This is a break and not a return so
        // that the object and the cursor below are still released.
        if (!each(table, row, &o)) break;
    }
    ObjFreeData(&o);
    SearchCursorClose(&cursor);
}

// Copies only the attributes whose bits are set in changed, and leaves the rest of the target pen
// as it was. The caller supplies the bits for a line or border pen, as with PenMixed.
void MergePen(PenStyle* to, const PenStyle& from, std::uint32_t changed, std::uint32_t w, std::uint32_t p,
              std::uint32_t c, std::uint32_t interleave) {
    if (changed & w) to->width = from.width;
    // Pattern and interleave share one field, so each is replaced under its own mask. With 0x85 in
    // the target and 0x02 in the source, a pattern change alone gives 0x82: the new pattern with
    // the old top bit. An interleave change alone would give 0x05.
    if (changed & p) to->pattern = (to->pattern & 0x80) | (from.pattern & 0x7F);
    if (interleave && (changed & interleave)) to->pattern = (to->pattern & 0x7F) | (from.pattern & 0x80);
    if (changed & c) to->colour = from.colour;
}

void MergeBrush(BrushStyle* to, const BrushStyle& from, std::uint32_t changed) {
    if (changed & kStyleBrushPattern) to->pattern = from.pattern;
    if (changed & kStyleBrushFore) to->foreColour = from.foreColour;
    // Transparency has no bit of its own here and travels with the background colour.
    if (changed & kStyleBrushBack) {
        to->backColour = from.backColour;
        to->transparent = from.transparent;
    }
}

// Works in two ways. A new shape, kind or font replaces the whole symbol, and otherwise single
// attributes are copied into the old one.
void MergeSymbol(SymbolStyle* to, const SymbolStyle& from, std::uint32_t changed) {
    // A change of shape or kind takes the whole symbol: its kind's fields go with it.
    if (changed & (kStyleSymbolShape | kStyleSymbolKind | kStyleSymbolFont)) {
        // Colour and size are saved before the overwrite and put back unless they were changed
        // too. An object of size 24 that gets only a new shape from a symbol of size 12 therefore
        // stays at 24. Rotation is not saved, so it comes from the new symbol.
        const std::uint32_t colour = to->colour;
        const std::int16_t size = to->size;
        *to = from;
        if (!(changed & kStyleSymbolColour)) to->colour = colour;
        if (!(changed & kStyleSymbolSize)) to->size = size;
        return;
    }
    if (changed & kStyleSymbolColour) to->colour = from.colour;
    if (changed & kStyleSymbolSize) to->size = from.size;
    if (changed & kStyleSymbolAngle) to->rotation = from.rotation;
    // The three effects share their fields, so a change to one of them takes both fields whole.
    if (changed & (kStyleSymbolBold | kStyleSymbolShadow | kStyleSymbolEffect)) {
        to->fontFlags = from.fontFlags;
        to->whiteOutline = from.whiteOutline;
    }
    if (changed & (kStyleBitmapApplyColour | kStyleBitmapBackground | kStyleBitmapNativeSize))
        to->bitmapStyle = from.bitmapStyle;
}

void MergeFont(FontStyle* to, const FontStyle& from, std::uint32_t changed) {
    if (changed & kFontPartFace) std::memcpy(to->faceName, from.faceName, sizeof to->faceName);
    if (changed & kFontPartSize) to->pointSize = from.pointSize;
    // Each pair holds a change bit and the style bit that it governs. With target style 5, source
    // style 2 and only italic changed, the result is (5 & ~2) | (2 & 2) = 7, so bold and underline
    // survive. If only bold had changed, the result would be 4.
    const std::uint32_t bits[4][2] = {
        {kFontPartBold, 1}, {kFontPartItalic, 2}, {kFontPartUnderline, 4}, {kFontPartShadow, 32}};
    for (const auto& b : bits)
        if (changed & b[0]) to->style = (to->style & ~b[1]) | (from.style & b[1]);
    if (changed & kFontPartHalo) to->halo = from.halo;
    if (changed & kFontPartAllCaps) to->allCaps = from.allCaps;
    if (changed & kFontPartExpanded) to->expanded = from.expanded;
    if (changed & kFontPartColour) to->foreColour = from.foreColour;
    // As with the brush, the opaque setting goes along with the background colour.
    if (changed & kFontPartBackground) {
        to->backColour = from.backColour;
        to->opaque = from.opaque;
    }
}

// Gives the changed attributes of the style to every selected object that
// carries that part; the first object stored carries the edit code.
void ApplyToSelection(const CurrentStylesRec& s, std::uint32_t changed, int which, std::int32_t editCode) {
    // A dialog accepted with no attribute changed leaves the objects unwritten, although the
    // caller has already made the style current.
    if (!changed || SelectionIsEmpty()) return;
    std::int32_t code = editCode;
    ForSelectedObjects([&](TableRec* table, std::int32_t row, MapObject* o) {
        // The bounds are copied before any merge because the store call needs the object's old
        // extent along with the new object.
        const IntRect before = o->bounds;
        bool touched = false;
        MapObject* target = o;
        MapObject* parts[3] = {o, nullptr, nullptr};
        // A collection is not styled itself. Its region, polyline and multipoint parts are tried
        // in its place, and a missing part is a null pointer that the loop skips. The style is
        // merged into the parts in place, and the whole collection is then stored once.
        if (o->kind == kObjCollection) {
            parts[0] = o->u.collection.region;
            parts[1] = o->u.collection.polyline;
            parts[2] = o->u.collection.multipoint;
        }
        for (MapObject* p : parts) {
            if (!p) continue;
            target = p;
            ObjStyleParts has = PartsOf(target);
            // The value of which selects the part to change: 0 line, 1 region, 2 symbol, 3 font.
            // An object without that part falls through untouched.
            if (which == 0 && has.line) {
                MergePen(&target->pen, s.linePen, changed, kStylePenWidth, kStylePenPattern, kStylePenColour,
                         kStylePenInterleave);
                touched = true;
            } else if (which == 1 && has.region) {
                MergePen(&target->pen, s.borderPen, changed, kStyleBorderWidth, kStyleBorderPattern,
                         kStyleBorderColour, 0);
                MergeBrush(&target->brush, s.brush, changed);
                touched = true;
            } else if (which == 2 && has.symbol) {
                // Points and multipoints keep their symbol in different members of the union, so
                // the kind has to be checked before a pointer is taken.
                SymbolStyle* sym =
                    target->kind == kObjPoint ? &target->u.point.symbol : &target->u.multipoint.symbol;
                MergeSymbol(sym, s.symbol, changed);
                touched = true;
            } else if (which == 3 && has.font) {
                MergeFont(&target->u.text.font, s.font, changed);
                touched = true;
            }
        }
        // An object without the wanted part is not stored and does not use up the edit code. If a
        // region comes first and a line second, a line style change gives the code to the second.
        if (!touched) return true;
        // A failed store stops the walk. Rows stored before it keep their new style, and the
        // command is not told of the failure.
        if (!ObjStoreInTableRow(table, row, o, nullptr, &before, code)) return false;
        // Cleared only after a successful store, so that exactly one object carries the code.
        code = 0;
        return true;
    });
}

// The statement that makes the style current, run as a typed one.
Flag16 RunSetStyle(const std::string& clauses) {
    const std::string text = "Set Style " + clauses;
    return RunStatementText(text.c_str(), 1);
}

// Takes the text that the writer makes and turns a leading "Pen" into the given word: "Pen
// (1,2,0)" with "BorderPen" becomes "BorderPen (1,2,0)". Trailing spaces are dropped so that
// clauses can be joined with a single space. Text that does not begin with "Pen" keeps its
// wording.
std::string Clause(void (*writer)(PenStyle, char*, std::size_t), const PenStyle& p, const char* word) {
    char buffer[kStyleClauseSize];
    writer(p, buffer, sizeof buffer);
    std::string text = buffer;
    // "Pen (...)" named for the pen it sets.
    if (word && text.compare(0, 3, "Pen") == 0) text = std::string(word) + text.substr(3);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// False when there is no front window at all.
bool FrontIsMap() {
    PwlWindow* front = GetFrontWindow();
    return front && IsWindowOfKind(front, kWinKindMap);
}

}  // namespace

// Begins with a copy of the current styles and lets the first object that has a requested part
// replace that part. With nothing selected, or no object carrying the part, the current style
// remains. A null styles pointer returns at once and leaves mixed unwritten, while mixed itself
// may be null.
void StyleGatherFromSelection(CurrentStylesRec* styles, std::uint32_t* mixed, std::uint32_t parts) {
    if (!styles) return;
    *styles = CurrentStyles;
    if (mixed) *mixed = 0;
    std::uint32_t m = 0;
    // One flag for each part and not one for the walk, because the first line and the first symbol
    // may come from different objects, or from different parts of one collection.
    bool firstLine = true, firstRegion = true, firstSymbol = true, firstFont = true;
    const bool interleave = (parts & kStylePenInterleave) != 0;
    ForSelectedObjects([&](TableRec*, std::int32_t, MapObject* o) {
        const MapObject* each[3] = {o, nullptr, nullptr};
        // Collections are opened up just as in ApplyToSelection, so the dialog shows the same
        // parts that a change will reach.
        if (o->kind == kObjCollection) {
            each[0] = o->u.collection.region;
            each[1] = o->u.collection.polyline;
            each[2] = o->u.collection.multipoint;
        }
        for (const MapObject* part : each) {
            if (!part) continue;
            const ObjStyleParts p = PartsOf(part);
            if ((parts & kStylePartsLine) && p.line) {
                // Later pens are compared with the first one, not with the one before. Widths 1,
                // 2, 2 mark the width as mixed through the second object, and the value shown
                // stays 1.
                if (firstLine)
                    styles->linePen = p.linePen, firstLine = false;
                else
                    PenMixed(styles->linePen, p.linePen, kStylePenWidth, kStylePenPattern, kStylePenColour,
                             interleave ? std::uint32_t{kStylePenInterleave} : 0u, &m);
            }
            if ((parts & (kStyleBorderWidth | kStyleBrushPattern)) && p.region) {
                if (firstRegion) {
                    styles->borderPen = p.borderPen;
                    styles->brush = p.brush;
                    firstRegion = false;
                } else {
                    PenMixed(styles->borderPen, p.borderPen, kStyleBorderWidth, kStyleBorderPattern,
                             kStyleBorderColour, 0, &m);
                    const BrushStyle& a = styles->brush;
                    const BrushStyle& b = p.brush;
                    // A difference in transparency alone marks both the pattern and the background
                    // as mixed, even if the pattern numbers agree.
                    if (a.pattern != b.pattern || a.transparent != b.transparent) m |= kStyleBrushPattern;
                    if ((a.foreColour & 0xFFFFFF) != (b.foreColour & 0xFFFFFF)) m |= kStyleBrushFore;
                    if ((a.backColour & 0xFFFFFF) != (b.backColour & 0xFFFFFF) ||
                        a.transparent != b.transparent)
                        m |= kStyleBrushBack;
                }
            }
            if ((parts & kStyleSymbolShape) && p.symbol) {
                if (firstSymbol) {
                    styles->symbol = p.sym;
                    firstSymbol = false;
                } else {
                    const SymbolStyle& a = styles->symbol;
                    const SymbolStyle& b = p.sym;
                    // Two font symbols with different font names count as different kinds, since a
                    // shape number means another glyph in another font.
                    if (a.kind != b.kind ||
                        (a.kind == kSymbolFont && std::strncmp(a.fontName, b.fontName, 32)))
                        m |= kStyleSymbolKind;
                    // Bitmap symbols are told apart by name and other kinds by shape number. The
                    // first symbol's kind decides which test is used.
                    if (a.kind == kSymbolBitmap ? std::strncmp(a.bitmapName, b.bitmapName, 32) != 0
                                                : a.shape != b.shape)
                        m |= kStyleSymbolShape;
                    if ((a.colour & 0xFFFFFF) != (b.colour & 0xFFFFFF)) m |= kStyleSymbolColour;
                    if (a.size != b.size) m |= kStyleSymbolSize;
                    if (a.kind == kSymbolFont && b.kind == kSymbolFont && a.fontFlags != b.fontFlags)
                        m |= kStyleSymbolAngle;
                }
            }
            if ((parts & kFontPartFace) && p.font) {
                if (firstFont) {
                    styles->font = p.text;
                    firstFont = false;
                } else {
                    const FontStyle& a = styles->font;
                    const FontStyle& b = p.text;
                    if (std::strncmp(a.faceName, b.faceName, sizeof a.faceName)) m |= kFontPartFace;
                    if (a.pointSize != b.pointSize) m |= kFontPartSize;
                    if ((a.foreColour & 0xFFFFFF) != (b.foreColour & 0xFFFFFF)) m |= kFontPartColour;
                    if (a.style != b.style || a.halo != b.halo || a.opaque != b.opaque ||
                        (a.backColour & 0xFFFFFF) != (b.backColour & 0xFFFFFF))
                        m |= kFontPartBackground;
                }
            }
        }
        return true;
    });
    if (mixed) *mixed = m;
}

Flag16 LineStyleCommand() {
    // The map set has one more bit, 0x4000, than the plain set. It goes to both the gathering and
    // the dialog, so that they work on the same attributes.
    const std::uint32_t parts = FrontIsMap() ? kStylePartsLineInMap : kStylePartsLine;
    CurrentStylesRec s{};
    std::uint32_t mixed = 0, changed = 0;
    StyleGatherFromSelection(&s, &mixed, parts);
    if (!StyleDlgPen(&s.linePen, &changed, parts, mixed)) return 0;
    // The statement runs before any object is changed. If it fails, the selection keeps its old
    // style and the command returns 0, just as it does for a cancelled dialog.
    if (!RunSetStyle(Clause(PenClauseText, s.linePen, "LinePen"))) return 0;
    ApplyToSelection(s, changed, 0, kEditLineStyle);
    return 1;
}

Flag16 RegionStyleCommand() {
    CurrentStylesRec s{};
    std::uint32_t mixed = 0, changed = 0;
    StyleGatherFromSelection(&s, &mixed, kStylePartsRegion);
    // The region dialog takes a larger record than the other dialogs. It is initialised first,
    // filled from the gathered styles, and only the border pen and brush are copied back.
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    rec.linePen = s.linePen;
    rec.borderPen = s.borderPen;
    rec.brush = s.brush;
    if (!StyleDlgRegion(&rec, &changed, kStylePartsRegion, mixed)) return 0;
    s.borderPen = rec.borderPen;
    s.brush = rec.brush;
    char brush[kStyleClauseSize];
    BrushClauseText(s.brush, brush, sizeof brush);
    // One statement sets both halves: the border pen clause, a space, then the brush clause.
    std::string clauses = Clause(PenClauseText, s.borderPen, "BorderPen") + " " + brush;
    while (!clauses.empty() && clauses.back() == ' ') clauses.pop_back();
    if (!RunSetStyle(clauses)) return 0;
    ApplyToSelection(s, changed, 1, kEditRegionStyle);
    return 1;
}

Flag16 SymbolStyleCommand() {
    CurrentStylesRec s{};
    std::uint32_t mixed = 0, changed = 0;
    StyleGatherFromSelection(&s, &mixed, kStylePartsSymbol);
    if (!StyleDlgSymbol(&s.symbol, &changed, kStylePartsSymbol, mixed)) return 0;
    char clause[kStyleClauseSize];
    SymbolClauseText(s.symbol, clause, sizeof clause);
    std::string text = clause;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // An empty clause ends the command here, before a Set Style with nothing after it could be
    // run.
    if (text.empty() || !RunSetStyle(text)) return 0;
    ApplyToSelection(s, changed, 2, kEditSymbolStyle);
    return 1;
}

// Both pointers may be null. For a browser the font is the browser's own and the background bit is
// removed from parts, so the caller must fill in parts beforehand. For other windows, or none, the
// font is the current text style and parts is left alone. A front window that is not registered
// counts as none.
PwlWindow* TextStyleTarget(std::uint32_t* parts, FontStyle* font) {
    PwlWindow* w = GetFrontWindow();
    if (w && !WinIsRegistered(w)) w = nullptr;
    if (w && IsWindowOfKind(w, kWinKindBrowser)) {
        if (BrowserRec* b = BrowserFromWindow(w)) {
            if (font) *font = b->font;
            if (parts) *parts &= ~kFontPartBackground;
            return w;
        }
    }
    if (font) *font = CurrentStyles.font;
    return w;
}

Flag16 TextStyleCommand() {
    std::uint32_t parts = kStylePartsText;
    FontStyle font{};
    PwlWindow* target = TextStyleTarget(&parts, &font);
    std::uint32_t changed = 0;
    if (target && IsWindowOfKind(target, kWinKindBrowser)) {
        // A browser's own font: the browser takes it itself.
        if (!FontStyleDialog(&font, &changed, parts, 0)) return 0;
        // The event refers to this local record, which exists only until the command returns, so a
        // handler has to copy what it wants to keep.
        StyleChangePayload change{font, kStylePartsText};
        PwlEvent event{};
        EventMakeInternal(&event, kEvStyleChange, &change);
        DispatchWindowEvent(target, &event);
        return 1;
    }
    CurrentStylesRec s{};
    std::uint32_t mixed = 0;
    // The gathering supplies the font for this path, so the one returned by TextStyleTarget is not
    // used from here on.
    StyleGatherFromSelection(&s, &mixed, parts);
    if (!FontStyleDialog(&s.font, &changed, parts, mixed)) return 0;
    char clause[kStyleClauseSize];
    FontClauseText(s.font, clause, sizeof clause);
    std::string text = clause;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!RunSetStyle(text)) return 0;
    ApplyToSelection(s, changed, 3, kEditTextStyle);
    return 1;
}
