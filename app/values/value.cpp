// Value cells: making, freeing, copying, assigning and converting.
#include "values/value.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/collate.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "geometry/styles.h"
#include "res/msgids.h"
#include "values/hooks.h"

namespace {

// A failed query or a negative count becomes 0, so the cast to unsigned cannot turn -1 into
// 4294967295 and spoil the sum in ValueSizeBytes.
std::uint32_t GeometryDataSize(const MapObject* object) {
    std::int32_t bytes = 0;
    if (!ObjDataSize(object, &bytes) || bytes < 0) return 0;
    return static_cast<std::uint32_t>(bytes);
}

// The shared text of cleared literal cells. Such cells do not own their text, so ClearValue points
// them here instead of writing through their pointer. It must stay a lone terminator.
char gEmptyText[1] = {0};

bool IsNumberType(int t) {
    return t == kValDecimal || t == kValInteger || t == kValSmallInt || t == kValFloat;
}

// The type survives, so an emptied cell can be filled again as the same type. A kValChar cell also
// keeps extra, because that is its fixed width and AssignText needs it to build a new block.
void ResetPayload(ValueCell* cell) {
    cell->num = 0;
    cell->ptr = nullptr;
    if (cell->type != kValChar) cell->extra = 0;
}

// A new owned block of `size` bytes for a cell's payload.
Flag16 NewBlock(std::uint32_t size, void** out) {
    MemHandle h = nullptr;
    void* p = nullptr;
    // On failure the out pointer becomes null. Callers pass a cell's ptr straight in, so a failed
    // cell holds null and FreeValue finds nothing to release.
    if (!AllocHandle(size, &h, &p)) {
        *out = nullptr;
        return 0;
    }
    *out = p;
    return 1;
}

// The data pointer doubles as the memory handle, so this takes only blocks that came from
// NewBlock. Nulling the caller's pointer makes a second FreeValue on the same cell harmless.
void FreeBlock(void** p) {
    MemHandle h = *p;
    FreeHandle(&h);
    *p = nullptr;
}

// The text need not end at `length`, since the terminator is written here; ParseValueEx relies on
// that when it cuts a long text. The cap keeps length + 1 well inside the 32-bit size that
// NewBlock takes.
Flag16 NewText(const char* text, std::size_t length, void** out) {
    if (length > 0x7ffffff0u) length = 0x7ffffff0u;
    if (!NewBlock(static_cast<std::uint32_t>(length + 1), out)) return 0;
    if (length) std::memcpy(*out, text, length);
    static_cast<char*>(*out)[length] = '\0';
    return 1;
}

// Strips every byte up to and including the space at both ends, so tabs and line ends go too. The
// text is cut to the buffer first and trimmed afterwards. The unsigned casts matter: where char is
// signed, bytes from 0x80 up would be negative and count as blanks.
void TrimCopy(const char* text, char* out, std::size_t size) {
    StrCopyBounded(out, text ? text : "", size);
    char* s = out;
    while (*s && static_cast<unsigned char>(*s) <= ' ') ++s;
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    if (s != out) std::memmove(out, s, std::strlen(s) + 1);
    std::size_t n = std::strlen(out);
    while (n > 0 && static_cast<unsigned char>(out[n - 1]) <= ' ') out[--n] = '\0';
}

// The low byte is the style set, and three higher bits are separate flags. For example 0x301 gives
// style 1 with halo and allCaps set and expanded clear.
void FontUnpackStyle(FontStyle* font, int word) {
    font->style = static_cast<std::uint32_t>(word & 0xff);
    font->halo = (word & 0x100) ? 1 : 0;
    font->allCaps = (word & 0x200) ? 1 : 0;
    font->expanded = (word & 0x400) ? 1 : 0;
}

// The reporting form of CheckIntRange, used by the style makers. It accepts whole numbers only,
// bounds included: with 1 to 240, both 240.5 and 241 are refused and shown in the message.
bool CheckRange(double x, double low, double high) {
    double bad = 0;
    if (CheckIntRange(x, low, high, &bad)) return true;
    ReportNumberError(kMsgValueOutOfRange, bad);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Number texts

const char* ValueParseDouble(const char* text, double* value, int normalise) {
    *value = 0;
    // Returns the position just after the number, or null with the value at 0 when no number
    // starts the text. What follows the number is the caller's concern: "12abc" gives 12 and
    // points at "a". Leading blanks are not skipped here.
    if (!text) return nullptr;
    char local[512];
    const char* src = text;
    if (normalise) {
        // The caller's text is const, so the separators are rewritten in a local copy, which holds
        // at most 511 characters.
        StrCopyBounded(local, text, sizeof local);
        DelocalizeNumberText(local);
        src = local;
    }
    // The sign is taken by hand because std::from_chars accepts no leading plus. It is applied at
    // the end, to the finished magnitude.
    const char* p = src;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (p[0] == '.' && !(p[1] >= '0' && p[1] <= '9')) {
        // A lone point reads as 0.
        return text + (p + 1 - src);
    }
    // Besides refusing ordinary words, this keeps from_chars away from "inf" and "nan", which it
    // would accept, and from a second sign as in "--5".
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return nullptr;
    // Few digits and no exponent: the digits as a whole number, divided by a
    // power of ten, both exact in a double, round once, as the full reading does.
    {
        static const double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        // "12.34" collects whole = 1234 with fraction = 2, and 1234 / 100 gives 12.34. Reading
        // stops after 16 digits, which cannot overflow 64 bits; leading zeros count as digits as
        // well.
        std::uint64_t whole = 0;
        int digits = 0, fraction = 0;
        const char* q = p;
        while (*q >= '0' && *q <= '9' && digits < 16)
            whole = whole * 10 + static_cast<std::uint64_t>(*q++ - '0'), ++digits;
        if (*q == '.') {
            ++q;
            while (*q >= '0' && *q <= '9' && digits < 16) {
                whole = whole * 10 + static_cast<std::uint64_t>(*q++ - '0');
                ++digits;
                ++fraction;
            }
        }
        // Fifteen digits stay below 2^53, so the whole number is exact, and fraction can then be
        // at most 15, the last index of the table. A longer number or one with an exponent goes to
        // the full reading below.
        const bool plain = digits > 0 && digits <= 15 && !(*q >= '0' && *q <= '9') && *q != 'e' && *q != 'E';
        if (plain) {
            double v = static_cast<double>(whole);
            if (fraction) v /= kTens[fraction];
            *value = negative ? -v : v;
            return text + (q - src);
        }
    }
    double v = 0;
    // from_chars ignores the C locale, so the decimal separator is a point on every system. A
    // magnitude outside the range of a double, such as 1e999, comes back as an error and so as
    // null.
    auto res = std::from_chars(p, p + std::strlen(p), v, std::chars_format::general);
    if (res.ec != std::errc() || std::isinf(v)) {
        *value = 0;
        return nullptr;
    }
    *value = negative ? -v : v;
    return text + (res.ptr - src);
}

const char* ValueParseLong(const char* text, std::int32_t* value, int normalise) {
    *value = 0;
    // Unlike ValueParseDouble, this skips leading spaces and tabs. It stops at the first character
    // that is not a digit, so "12.7" reads as 12 and the result points at the decimal point. Null
    // means no digits or a value outside 32 bits.
    if (!text) return nullptr;
    char local[512];
    const char* src = text;
    if (normalise) {
        StrCopyBounded(local, text, sizeof local);
        DelocalizeNumberText(local);
        src = local;
    }
    const char* p = src;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!(*p >= '0' && *p <= '9')) return nullptr;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        // The limit is one above INT32_MAX because -2147483648 has that magnitude; the range test
        // after the sign is applied refuses the positive one. Leaving here on the first excess
        // also keeps a long run of digits from overflowing v.
        if (v > 2147483648LL) return nullptr;
        ++p;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return nullptr;
    *value = static_cast<std::int32_t>(v);
    return text + (p - src);
}

// ---------------------------------------------------------------------------
// Making cells

Flag16 CheckIntRange(double x, double low, double high, double* bad) {
    // The tested value is handed back whatever the outcome, so a caller can name it in its
    // message. This function itself reports nothing.
    if (bad) *bad = x;
    // Negating the whole condition makes NaN fail, since each comparison with it is false.
    if (!(x >= low && x <= high)) return 0;
    if (std::floor(x) != x) return 0;
    return 1;
}

// %g shows six significant digits, so 2147483648 appears in the message as 2.14748e+09.
void ReportNumberError(MessageId message, double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", x);
    ReportError(kSevError, message, text, nullptr);
}

// All the makers below follow this order: wipe the cell, set the type, check, allocate, and set
// ptr last. A failure therefore leaves an empty cell of the right type that FreeValue can take.
// The wipe drops an old pointer without freeing it, so a cell in use must go through FreeValue
// first.
Flag16 MakePenValue(ValueCell* cell, double width, double pattern, std::int32_t colour) {
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValPen;
    // The width limit also guarantees that the later cast to a 16-bit field loses nothing.
    if (!CheckRange(width, 0, 2047) || !CheckRange(pattern, 0, 255)) return 0;
    PenStyle* pen = nullptr;
    if (!NewBlock(sizeof(PenStyle), reinterpret_cast<void**>(&pen))) return 0;
    pen->width = static_cast<std::int16_t>(width);
    pen->pattern = static_cast<std::uint32_t>(pattern);
    pen->extra = 0;
    pen->colour = static_cast<std::uint32_t>(colour);
    // A zero-width (or zero-point) pen only makes sense as the hollow pen.
    if ((pen->width == 0 || pen->width == 10) && pen->pattern != 1) {
        // So width 10 with pattern 5 is stored as width 1 with pattern 2, while width 0 with
        // pattern 1 is kept as given.
        pen->width = 1;
        pen->pattern = 2;
    }
    cell->ptr = pen;
    return 1;
}

// The pattern starts at 1 here, so 0 is refused, although a pen accepts it.
Flag16 MakeBrushValue(ValueCell* cell, double pattern, std::int32_t fore, std::int32_t back) {
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValBrush;
    if (!CheckRange(pattern, 1, 255)) return 0;
    BrushStyle* brush = nullptr;
    if (!NewBlock(sizeof(BrushStyle), reinterpret_cast<void**>(&brush))) return 0;
    brush->pattern = static_cast<std::uint32_t>(pattern);
    brush->foreColour = static_cast<std::uint32_t>(fore);
    // A back colour of -1 asks for a transparent brush. The white stored with it is the same value
    // CopyValue writes for a transparent brush, so a copy and its source agree in every field set
    // here.
    if (back == -1) {
        brush->transparent = 1;
        brush->backColour = 0xFFFFFF;
    } else {
        brush->transparent = 0;
        brush->backColour = static_cast<std::uint32_t>(back);
    }
    cell->ptr = brush;
    return 1;
}

// Shape and size are checked against limits that fit 16 bits, which is what makes the narrowing
// casts below lossless. The colour is taken as it comes.
Flag16 MakeVectorSymbolValue(ValueCell* cell, double shape, std::int32_t colour, double size) {
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValSymbol;
    if (!CheckRange(shape, 0, 32767) || !CheckRange(size, 1, 240)) return 0;
    SymbolStyle* s = nullptr;
    if (!NewBlock(sizeof(SymbolStyle), reinterpret_cast<void**>(&s))) return 0;
    s->kind = kSymbolVector;
    s->shape = static_cast<std::int16_t>(shape);
    s->colour = static_cast<std::uint32_t>(colour);
    s->size = static_cast<std::int16_t>(size);
    cell->ptr = s;
    return 1;
}

// The style word is split in two: the low byte becomes fontFlags and bit 0x100 becomes
// whiteOutline, so 257 gives flags 1 with the outline on. Higher bits pass the range check but are
// not stored. MakeSymbolValue puts the same word together again.
Flag16 MakeFontSymbolValue(ValueCell* cell, double shape, std::int32_t colour, double size, const char* face,
                           double style, double rotation) {
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValSymbol;
    if (!CheckRange(shape, 0, 32767) || !CheckRange(size, 1, 240) || !CheckRange(style, 0, 32767) ||
        !CheckRange(rotation, -3600, 3600))
        return 0;
    SymbolStyle* s = nullptr;
    if (!NewBlock(sizeof(SymbolStyle), reinterpret_cast<void**>(&s))) return 0;
    s->kind = kSymbolFont;
    s->shape = static_cast<std::int16_t>(shape);
    s->colour = static_cast<std::uint32_t>(colour);
    s->size = static_cast<std::int16_t>(size);
    // A null face is stored as an empty name, and a long one is cut to the field.
    StrCopyBounded(s->fontName, face ? face : "", sizeof s->fontName);
    int word = static_cast<int>(style);
    s->fontFlags = static_cast<std::uint32_t>(word & 0xff);
    s->whiteOutline = (word & 0x100) ? 1 : 0;
    s->rotation = static_cast<std::int16_t>(rotation);
    cell->ptr = s;
    return 1;
}

// Here the style word is stored whole, not split as for a font symbol, and shape is set to 0
// because the file name identifies the picture.
Flag16 MakeBitmapSymbolValue(ValueCell* cell, const char* file, std::int32_t colour, double size,
                             double style) {
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValSymbol;
    if (!CheckRange(size, 1, 240) || !CheckRange(style, 0, 32767)) return 0;
    SymbolStyle* s = nullptr;
    if (!NewBlock(sizeof(SymbolStyle), reinterpret_cast<void**>(&s))) return 0;
    s->kind = kSymbolBitmap;
    s->shape = 0;
    s->colour = static_cast<std::uint32_t>(colour);
    s->size = static_cast<std::int16_t>(size);
    StrCopyBounded(s->bitmapName, file ? file : "", sizeof s->bitmapName);
    s->bitmapStyle = static_cast<std::uint32_t>(style);
    cell->ptr = s;
    return 1;
}

Flag16 MakeFontStyleValue(ValueCell* cell, const char* face, double style, double size, std::int32_t fore,
                          std::int32_t back) {
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValFont;
    if (!CheckRange(style, 0, 32767)) return 0;
    // Zero is a legal size beside the range 1 to 999, so 0.5 is refused although it lies between
    // the two.
    if (size != 0 && !CheckRange(size, 1, 999)) return 0;
    if (size == 0 && !CheckRange(size, 0, 0)) return 0;
    FontStyle* f = nullptr;
    if (!NewBlock(sizeof(FontStyle), reinterpret_cast<void**>(&f))) return 0;
    StrCopyBounded(f->faceName, face ? face : "", sizeof f->faceName);
    int word = static_cast<int>(style);
    FontUnpackStyle(f, word);
    f->pointSize = static_cast<std::int16_t>(size);
    f->foreColour = static_cast<std::uint32_t>(fore);
    f->backColour = static_cast<std::uint32_t>(back == -1 ? 0xFFFFFF : back);
    // The background is opaque only when a back colour was given and the halo bit is off. With
    // style 0x100 and a real back colour, the colour is still stored but opaque is 0.
    f->opaque = ((word & 0x100) || back == -1) ? 0 : 1;
    cell->ptr = f;
    return 1;
}

// The type decides which arguments are read, in the order of each case. Nothing checks them:
// reading a double where an int was passed is undefined, so a call must write MakeValue(&cell,
// kValPen, 1.0, 2.0, 0) and not use 1 and 2. Shorts arrive as int and floats as double.
Flag16 MakeValueArgs(ValueCell* cell, int type, std::va_list args) {
    std::memset(cell, 0, sizeof *cell);
    switch (type) {
        case kValNone:
            return 1;
        case kValString:
        case kValChar: {
            const char* text = va_arg(args, const char*);
            if (!text) text = "";
            std::size_t n = std::strlen(text);
            cell->type = static_cast<std::uint8_t>(type);
            if (!NewText(text, n, &cell->ptr)) return 0;
            // For kValChar, extra is the fixed width, here the length of the text itself. For
            // kValString, -1 marks a block the cell owns, while 0 or more would mean an offset
            // into a buffer that belongs to somebody else.
            cell->extra = type == kValChar ? static_cast<std::int32_t>(n) : -1;
            return 1;
        }
        case kValDecimal:
        case kValFloat:
            cell->type = static_cast<std::uint8_t>(type);
            cell->num = va_arg(args, double);
            return 1;
        case kValInteger:
            cell->type = kValInteger;
            cell->lng = va_arg(args, int);
            return 1;
        case kValSmallInt:
            cell->type = kValSmallInt;
            cell->shrt = static_cast<std::int16_t>(va_arg(args, int));
            return 1;
        case kValDate: {
            const DateRec* d = va_arg(args, const DateRec*);
            cell->type = kValDate;
            // A null pointer leaves the empty date that the wipe produced.
            if (d) cell->date = *d;
            return 1;
        }
        case kValLogical:
            cell->type = kValLogical;
            cell->logical = va_arg(args, int) ? 1 : 0;
            return 1;
        case kValObject: {
            void* h = va_arg(args, void*);
            int csys = va_arg(args, int);
            cell->type = kValObject;
            // The pointer goes in uncopied, unlike in MakeObjectValue. The cell becomes its owner,
            // because FreeValue will release both the object's data and the block, so the caller
            // must not free it as well.
            cell->ptr = h;
            cell->extra = csys;
            return 1;
        }
        case kValPen: {
            double w = va_arg(args, double);
            double p = va_arg(args, double);
            int c = va_arg(args, int);
            return MakePenValue(cell, w, p, c);
        }
        case kValBrush: {
            double p = va_arg(args, double);
            int f = va_arg(args, int);
            int b = va_arg(args, int);
            return MakeBrushValue(cell, p, f, b);
        }
        case kValSymbol: {
            // The first argument selects one of three layouts for the rest. Their order differs: a
            // bitmap symbol starts with the file name where the others start with the shape.
            int kind = va_arg(args, int);
            if (kind == 0) {
                double shape = va_arg(args, double);
                int colour = va_arg(args, int);
                double size = va_arg(args, double);
                return MakeVectorSymbolValue(cell, shape, colour, size);
            }
            if (kind == 1) {
                double shape = va_arg(args, double);
                int colour = va_arg(args, int);
                double size = va_arg(args, double);
                const char* face = va_arg(args, const char*);
                double style = va_arg(args, double);
                double rotation = va_arg(args, double);
                return MakeFontSymbolValue(cell, shape, colour, size, face, style, rotation);
            }
            if (kind == 2) {
                const char* file = va_arg(args, const char*);
                int colour = va_arg(args, int);
                double size = va_arg(args, double);
                double style = va_arg(args, double);
                return MakeBitmapSymbolValue(cell, file, colour, size, style);
            }
            // An unknown kind fails without a message and leaves the cell wiped, with no symbol
            // type set.
            return 0;
        }
        case kValFont: {
            const char* face = va_arg(args, const char*);
            double style = va_arg(args, double);
            double size = va_arg(args, double);
            int fore = va_arg(args, int);
            int back = va_arg(args, int);
            return MakeFontStyleValue(cell, face, style, size, fore, back);
        }
        default:
            return 0;
    }
}

Flag16 MakeValue(ValueCell* cell, int type, ...) {
    std::va_list args;
    va_start(args, type);
    Flag16 ok = MakeValueArgs(cell, type, args);
    va_end(args);
    return ok;
}

// Builds a cell of a numeric or date type from a double. Other types fail without a message and
// leave the cell wiped.
Flag16 MakeNumberValue(double x, int type, ValueCell* cell) {
    std::memset(cell, 0, sizeof *cell);
    switch (type) {
        case kValDecimal:
        case kValFloat:
            cell->type = static_cast<std::uint8_t>(type);
            cell->num = x;
            return 1;
        case kValInteger:
            cell->type = kValInteger;
            // The test comes before the rounding, as a double outside the range of int must not be
            // converted. The half above INT32_MAX admits 2147483647.25 but not 2147483648, and the
            // negated form also refuses NaN.
            if (!(x >= -2147483648.0 && x < 2147483647.5)) {
                ReportNumberError(kMsgFpOverflow, x);
                return 0;
            }
            cell->lng = RoundToInt(x);
            return 1;
        case kValSmallInt:
            cell->type = kValSmallInt;
            if (!(x >= -2147483648.0 && x < 2147483647.5)) {
                ReportNumberError(kMsgFpOverflow, x);
                return 0;
            }
            // Only the low 16 bits are kept: 40000 is stored as -25536. ValueToSmallIntEx differs,
            // refusing such a number with a message.
            cell->shrt = static_cast<std::int16_t>(RoundToInt(x) & 0xffff);
            return 1;
        case kValDate: {
            cell->type = kValDate;
            // Unlike the two integer cases, a number that gives no date fails silently, and the
            // cell stays an empty date.
            if (!(x >= -2147483648.0 && x < 2147483647.5)) return 0;
            DateRec d{};
            if (!DateFromNumber(RoundToInt(x), &d)) return 0;
            cell->date = d;
            return 1;
        }
        default:
            return 0;
    }
}

// Makes a deep copy. FreeValue calls ObjFreeData on the object, so two cells sharing one object's
// data would release it twice; a plain memcpy is therefore not enough. A null object is legal and
// gives an empty object cell.
Flag16 MakeObjectValue(const MapObject* object, int csys, ValueCell* cell) {
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValObject;
    // Only the low byte of csys is kept, so 257 is stored as 1.
    cell->extra = csys & 0xff;
    if (!object) return 1;
    void* block = nullptr;
    if (!NewBlock(sizeof(MapObject), &block)) return 0;
    if (!ObjCopy(object, static_cast<MapObject*>(block))) {
        // ptr has not been set yet, so after a failed copy the cell is simply an empty object.
        FreeBlock(&block);
        return 0;
    }
    cell->ptr = block;
    return 1;
}

// Copies the style as it stands, without the range checks of MakeFontStyleValue. A null font gives
// a cell with no block, which GetFontOfValue refuses.
Flag16 MakeFontValue(const FontStyle* font, ValueCell* cell) {
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValFont;
    if (!font) return 1;
    if (!NewBlock(sizeof(FontStyle), &cell->ptr)) return 0;
    std::memcpy(cell->ptr, font, sizeof(FontStyle));
    return 1;
}

// Rebuilds the symbol through the maker of its kind, so the fields are range-checked again and a
// bad one is reported. A kind that is neither font nor bitmap is treated as a vector symbol.
Flag16 MakeSymbolValue(const SymbolStyle* s, ValueCell* cell) {
    if (!s) {
        std::memset(cell, 0, sizeof *cell);
        cell->type = kValSymbol;
        return 1;
    }
    switch (s->kind) {
        case kSymbolFont:
            // Flags and outline are packed into one style word because the maker expects them so:
            // fontFlags 5 with whiteOutline set goes in as 0x105 and is split back into the same
            // two fields.
            return MakeFontSymbolValue(cell, s->shape, static_cast<std::int32_t>(s->colour), s->size,
                                       s->fontName, (s->fontFlags & 0xff) | (s->whiteOutline ? 0x100 : 0),
                                       s->rotation);
        case kSymbolBitmap:
            return MakeBitmapSymbolValue(cell, s->bitmapName, static_cast<std::int32_t>(s->colour), s->size,
                                         s->bitmapStyle);
        default:
            return MakeVectorSymbolValue(cell, s->shape, static_cast<std::int32_t>(s->colour), s->size);
    }
}

// The type must already be set, and an old block must already be freed, since ptr is overwritten.
// A negative length counts as 0. `text` receives the new block, or null on failure and for types
// without text.
Flag16 AllocValueString(int length, ValueCell* cell, char** text) {
    if (text) *text = nullptr;
    if (length < 0) length = 0;
    switch (cell->type) {
        case kValString:
        case kValMemo:
        case kValName:
        case kValTextBuf:
            if (!NewBlock(static_cast<std::uint32_t>(length) + 1, &cell->ptr)) return 0;
            cell->extra = -1;
            break;
        case kValChar:
            if (!NewBlock(static_cast<std::uint32_t>(length) + 1, &cell->ptr)) return 0;
            // A kValChar cell is kept padded to its full width, so a new one starts as all spaces
            // and not as an empty string.
            std::memset(cell->ptr, ' ', static_cast<std::size_t>(length));
            static_cast<char*>(cell->ptr)[length] = '\0';
            cell->extra = length;
            break;
        default:
            // Types without text need no block and count as success, which lets InitValueString
            // and InitValueAs serve numbers and dates as well.
            return 1;
    }
    if (text) *text = static_cast<char*>(cell->ptr);
    return 1;
}

Flag16 InitValueString(ValueCell* cell, int type, int length) {
    std::memset(cell, 0, sizeof *cell);
    cell->type = static_cast<std::uint8_t>(type);
    // The length is a byte: longer requests get the longest text, not a wrapped one.
    if (length > 255) length = 255;
    return AllocValueString(length, cell, nullptr);
}

// Turns a string cell into a view of a buffer that it does not own, with the text starting at
// `offset`. The buffer must outlive the cell, and a block the cell owned before must be freed
// first, as the pointer is simply replaced.
void ValueSetStringRef(ValueCell* cell, char* buffer, std::int32_t offset) {
    if (cell->type != kValString) return;
    cell->ptr = buffer;
    // A negative extra would mark the buffer as owned and FreeValue would release it, so a
    // negative offset is raised to 0.
    cell->extra = offset < 0 ? 0 : offset;
}

// Makes a cell of the wanted type and converts the source into it. The assignment does not grow
// the block, so a text longer than the room allocated is cut. If the conversion fails, the new
// cell is emptied again before returning.
Flag16 InitValueAs(ValueCell* cell, int type, int length, const ValueCell* source) {
    if (length > 255) length = 255;
    if (!InitValueString(cell, type, length)) return 0;
    if (!AssignValueEx(cell, source, 0)) {
        FreeValue(cell);
        return 0;
    }
    return 1;
}

Flag16 ParseValue(const char* text, int type, int maxLength, int places, int init, ValueCell* cell) {
    return ParseValueEx(text, type, maxLength, places, init, cell, 0);
}

// With init set, the cell is raw memory and gets wiped. Without it, the cell is live and its text
// block and width are reused where possible. Text that cannot be read as the type gives zero or
// the empty date and still succeeds; 0 is returned only when memory runs out.
Flag16 ParseValueEx(const char* text, int type, int maxLength, int places, int init, ValueCell* cell,
                    int normalise) {
    if (init) {
        std::memset(cell, 0, sizeof *cell);
        if (type == kValStringLit) type = kValString;
        if (type == kValNameLit) type = kValName;
        cell->type = static_cast<std::uint8_t>(type);
    } else {
        cell->type = static_cast<std::uint8_t>(type);
    }
    // A null text is no error: after init the cell is empty, and a live cell keeps its content
    // apart from the type.
    if (!text) return 1;
    switch (type) {
        case kValString:
        case kValStringLit:
        case kValName:
        case kValNameLit: {
            std::size_t n = std::strlen(text);
            if (maxLength >= 0 && n > static_cast<std::size_t>(maxLength))
                n = static_cast<std::size_t>(maxLength);
            // A borrowed string, with extra at 0 or more, is left out, so its owner's buffer is
            // not written to; the cell gets a new block of its own further down.
            bool owned = (type == kValString && cell->extra < 0) || type == kValName;
            if (!init && owned && cell->ptr) {
                // Keep the block; only the text changes, bounded by the block.
                char* base = static_cast<char*>(cell->ptr);
                MemHandle h = cell->ptr;
                std::size_t room = GetHandleSize(&h);
                // A block of 10 bytes takes at most 9 characters and the terminator, so a text of
                // 12 is cut to 9. The later memmove allows the text to come from this same block.
                std::size_t m = n < room ? n : (room ? room - 1 : 0);
                std::memmove(base, text, m);
                base[m] = '\0';
                return 1;
            }
            if (type == kValStringLit) cell->type = kValString;
            if (type == kValNameLit) cell->type = kValName;
            if (!NewText(text, n, &cell->ptr)) return 0;
            // A string needs -1 to be recognised as owned. A name is freed whatever extra says, so
            // it goes back to 0.
            cell->extra = -1;
            if (cell->type == kValName) cell->extra = 0;
            return 1;
        }
        case kValChar: {
            // A live cell keeps the width it has and maxLength applies only to a new block. With
            // width 5, "ab" becomes "ab" and three spaces, and "abcdefg" becomes "abcde".
            int width = init || !cell->ptr ? maxLength : cell->extra;
            if (width < 0) width = 0;
            if (!cell->ptr || init) {
                if (!NewBlock(static_cast<std::uint32_t>(width) + 1, &cell->ptr)) return 0;
            }
            cell->extra = width;
            char* dst = static_cast<char*>(cell->ptr);
            std::size_t n = std::strlen(text);
            if (n > static_cast<std::size_t>(width)) n = static_cast<std::size_t>(width);
            std::memmove(dst, text, n);
            std::memset(dst + n, ' ', static_cast<std::size_t>(width) - n);
            dst[width] = '\0';
            return 1;
        }
        case kValDecimal:
        case kValFloat: {
            double x = 0;
            if (!ValueParseDouble(text, &x, normalise)) x = 0;
            // Two places give a step of 0.01. A negative count turns the rounding off, and
            // kValFloat is not rounded at all.
            if (type == kValDecimal && places >= 0) x = RoundToStep(x, std::pow(10.0, -places));
            cell->num = x;
            return 1;
        }
        case kValInteger: {
            std::int32_t n = 0;
            if (!ValueParseLong(text, &n, normalise)) n = 0;
            cell->lng = n;
            return 1;
        }
        case kValSmallInt: {
            std::int32_t n = 0;
            // A number that does not fit 16 bits becomes 0 and is not wrapped: "40000" gives 0.
            if (!ValueParseLong(text, &n, normalise) || n < -32768 || n > 32767) n = 0;
            cell->shrt = static_cast<std::int16_t>(n);
            return 1;
        }
        case kValDate: {
            DateRec d{};
            // Resetting d gives the empty date whatever DateParse may have written before it
            // failed.
            if (!DateParse(text, &d)) d = DateRec{};
            cell->date = d;
            return 1;
        }
        case kValLogical: {
            // Only the first character counts, and blanks are not skipped: "yes" and "True" are
            // true, while " T" is false. ValueToLogical applies the same test to text cells.
            int c = ChrUpper(static_cast<unsigned char>(text[0]));
            cell->logical = (c == 'T' || c == 'Y' || c == '1') ? 1 : 0;
            return 1;
        }
        default:
            return 1;
    }
}

// ---------------------------------------------------------------------------
// Freeing

ValueCell* ValueFollowRefs(ValueCell* cell) {
    // A reference holds an array of cells in ptr and an index into it in extra. The guard ends a
    // chain that loops back on itself after 1000 steps, so the result can still be a kValVarRef,
    // as it is when a reference has a null ptr.
    for (int guard = 0; cell && cell->type == kValVarRef && cell->ptr && guard < 1000; ++guard)
        cell = &static_cast<ValueCell*>(cell->ptr)[cell->extra];
    return cell;
}

// Releases what the cell owns and empties it, keeping its type. Borrowed strings, literals and
// references merely lose their pointer. Calling it again does nothing more, because the pointers
// are null by then.
void FreeValue(ValueCell* cell) {
    if (!cell) return;
    switch (cell->type) {
        case kValString:
            if (cell->extra < 0 && cell->ptr) FreeBlock(&cell->ptr);
            break;
        case kValMemo:
        case kValPen:
        case kValBrush:
        case kValSymbol:
        case kValFont:
        case kValName:
        case kValTextBuf:
        case kValChar:
            if (cell->ptr) FreeBlock(&cell->ptr);
            break;
        case kValObject:
            if (cell->ptr) {
                // The object's own data goes first, because it is reached through the block that
                // is freed next.
                ObjFreeData(static_cast<MapObject*>(cell->ptr));
                FreeBlock(&cell->ptr);
            }
            break;
        default:
            break;
    }
    ResetPayload(cell);
}

// Empties a value without giving up its text block, so a later assignment can reuse the room.
// Types without text are handed to FreeValue.
void ClearValue(ValueCell* cell) {
    if (!cell) return;
    switch (cell->type) {
        case kValString:
        case kValMemo:
        case kValName:
        case kValTextBuf: {
            const char* t = ValueText(cell);
            // This writes into a borrowed buffer too, so the buffer's owner also sees the text end
            // at the cell's offset.
            if (t) const_cast<char*>(t)[0] = '\0';
            break;
        }
        case kValStringLit:
        case kValNameLit:
            cell->ptr = gEmptyText;
            break;
        case kValChar:
            if (cell->ptr) {
                // Empty means all spaces here: the cell keeps its width and its terminator at that
                // position.
                std::memset(cell->ptr, ' ', static_cast<std::size_t>(cell->extra));
                static_cast<char*>(cell->ptr)[cell->extra] = '\0';
            }
            break;
        default:
            FreeValue(cell);
            break;
    }
}

// ---------------------------------------------------------------------------
// Reading

bool ValueIsStringFamily(int t) {
    // Memo and text buffer cells are not in the family although ValueText can read them, so the
    // number and date conversions below refuse them.
    return t == kValString || t == kValStringLit || t == kValChar || t == kValName || t == kValNameLit;
}

// Gives a pointer into the cell's storage, not a copy, so it goes stale once the cell is freed or
// given a new block. Null means a type without text or a cell with no block, and callers have to
// allow for it.
const char* ValueText(const ValueCell* cell) {
    if (!cell) return nullptr;
    switch (cell->type) {
        case kValString:
            if (!cell->ptr) return nullptr;
            // An owned string has -1 in extra and starts at the block itself; a borrowed one
            // starts extra bytes into the buffer.
            return static_cast<const char*>(cell->ptr) + (cell->extra >= 0 ? cell->extra : 0);
        case kValMemo:
        case kValName:
        case kValTextBuf:
        case kValStringLit:
        case kValNameLit:
        case kValChar:
            return static_cast<const char*>(cell->ptr);
        default:
            return nullptr;
    }
}

Flag16 ValueStringPtr(const ValueCell* cell, const char** text) {
    const char* t = ValueText(cell);
    if (text) *text = t;
    return t ? 1 : 0;
}

// The padding of a kValChar cell counts: "ab" in a cell of width 5 has length 5.
int ValueStringLength(const ValueCell* cell) {
    const char* t = ValueText(cell);
    return t ? static_cast<int>(std::strlen(t)) : 0;
}

Flag16 ValueTextCopy(const ValueCell* cell, char* buffer, std::size_t size) {
    const char* t = ValueText(cell);
    if (!buffer || size == 0) return 0;
    // The buffer gets an empty string even when the cell has no text; only the return value tells
    // the two cases apart.
    StrCopyBounded(buffer, t ? t : "", size);
    return t ? 1 : 0;
}

namespace {
// Copies a style block out to the caller, who then owns an independent structure. T must be the
// structure that the type's block holds, because the copy takes sizeof(T) bytes; the four wrappers
// below fix the pairs. A wrong type or an empty cell is reported.
template <class T>
Flag16 GetBlockOf(const ValueCell* cell, int type, T* out) {
    if (!cell || cell->type != type || !cell->ptr) {
        ReportError(kSevError, kMsgCannotConvert);
        return 0;
    }
    std::memcpy(out, cell->ptr, sizeof(T));
    return 1;
}
}  // namespace

Flag16 GetPenOfValue(const ValueCell* cell, PenStyle* pen) {
    return GetBlockOf(cell, kValPen, pen);
}
Flag16 GetBrushOfValue(const ValueCell* cell, BrushStyle* brush) {
    return GetBlockOf(cell, kValBrush, brush);
}
Flag16 GetSymbolOfValue(const ValueCell* cell, SymbolStyle* s) {
    return GetBlockOf(cell, kValSymbol, s);
}
Flag16 GetFontOfValue(const ValueCell* cell, FontStyle* font) {
    return GetBlockOf(cell, kValFont, font);
}

// An empty cell converts to 0 with success. For text, the number must come first but may be
// followed by anything, so "12abc" gives 12. Empty text is an error here, while ValueToIntEx reads
// it as 0.
Flag16 ValueToDoubleEx(const ValueCell* cell, double* x, int normalise) {
    *x = 0;
    switch (cell->type) {
        case kValNone:
            return 1;
        case kValDecimal:
        case kValFloat:
            *x = cell->num;
            return 1;
        case kValInteger:
            *x = cell->lng;
            return 1;
        case kValSmallInt:
            *x = cell->shrt;
            return 1;
        case kValLogical:
            *x = cell->logical;
            return 1;
        case kValDate:
            *x = DateToNumber(cell->date);
            return 1;
        default:
            break;
    }
    if (ValueIsStringFamily(cell->type)) {
        char text[512];
        // Trimming is needed because ValueParseDouble does not skip blanks, and only the first 511
        // characters take part.
        TrimCopy(ValueText(cell), text, sizeof text);
        if (!ValueParseDouble(text, x, normalise)) {
            *x = 0;
            ReportError(kSevError, kMsgCannotConvert);
            return 0;
        }
        return 1;
    }
    ReportError(kSevError, kMsgCannotConvert);
    return 0;
}

Flag16 ValueToDouble(const ValueCell* cell, double* x) {
    return ValueToDoubleEx(cell, x, 0);
}

Flag16 ValueToIntEx(const ValueCell* cell, std::int32_t* n, int normalise) {
    *n = 0;
    switch (cell->type) {
        case kValNone:
            return 1;
        case kValDecimal:
        case kValFloat: {
            double x = cell->num;
            // Tested before the cast, since converting a double outside the range of the integer
            // type is undefined; the negated form also catches NaN.
            if (!(x >= -2147483648.0 && x <= 2147483647.0)) {
                ReportNumberError(kMsgFpOverflow, x);
                return 0;
            }
            // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Plain floor(x + 0.5)
            // would turn -2.5 into -2.
            double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
            if (r > 2147483647.0) r = 2147483647.0;
            if (r < -2147483648.0) r = -2147483648.0;
            *n = static_cast<std::int32_t>(r);
            return 1;
        }
        case kValInteger:
            *n = cell->lng;
            return 1;
        case kValSmallInt:
            *n = cell->shrt;
            return 1;
        case kValLogical:
            *n = cell->logical;
            return 1;
        case kValDate:
            *n = DateToNumber(cell->date);
            return 1;
        default:
            break;
    }
    if (ValueIsStringFamily(cell->type)) {
        char text[512];
        TrimCopy(ValueText(cell), text, sizeof text);
        // Blank text counts as 0 and not as an error.
        if (!text[0]) return 1;
        // Text is cut at the decimal point and not rounded: "12.7" gives 12, while a decimal cell
        // holding 12.7 gives 13.
        if (!ValueParseLong(text, n, normalise)) {
            *n = 0;
            ReportError(kSevError, kMsgCannotConvert);
            return 0;
        }
        return 1;
    }
    ReportError(kSevError, kMsgCannotConvert);
    return 0;
}

Flag16 ValueToInt(const ValueCell* cell, std::int32_t* n) {
    return ValueToIntEx(cell, n, 0);
}

// Converts through 32 bits and then checks the narrower range, so 40000 is reported as an overflow
// and n stays 0.
Flag16 ValueToSmallIntEx(const ValueCell* cell, std::int16_t* n, int normalise) {
    *n = 0;
    std::int32_t v = 0;
    if (!ValueToIntEx(cell, &v, normalise)) return 0;
    if (v < -32768 || v > 32767) {
        ReportNumberError(kMsgFpOverflow, v);
        return 0;
    }
    *n = static_cast<std::int16_t>(v);
    return 1;
}

Flag16 ValueToSmallInt(const ValueCell* cell, std::int16_t* n) {
    return ValueToSmallIntEx(cell, n, 0);
}

// The date is emptied first, and each failure leaves it so. An empty cell or blank text succeeds
// with the empty date.
Flag16 ValueToDate(const ValueCell* cell, DateRec* date) {
    *date = DateRec{};
    switch (cell->type) {
        case kValNone:
            return 1;
        case kValDate:
            *date = cell->date;
            return 1;
        case kValDecimal:
        case kValFloat:
        case kValInteger:
        case kValSmallInt: {
            std::int32_t n = 0;
            if (!ValueToIntEx(cell, &n, 0)) return 0;
            DateRec d{};
            // A number that stands for no date fails without a message, unlike unreadable text.
            if (!DateFromNumber(n, &d)) return 0;
            *date = d;
            return 1;
        }
        default:
            break;
    }
    if (ValueIsStringFamily(cell->type)) {
        char text[512];
        TrimCopy(ValueText(cell), text, sizeof text);
        if (!text[0]) return 1;
        DateRec d{};
        // A date that parses but lacks its month or day is refused as well.
        if (!DateParse(text, &d) || d.month == 0 || d.day == 0) {
            ReportError(kSevError, kMsgCannotConvert);
            return 0;
        }
        *date = d;
        return 1;
    }
    ReportError(kSevError, kMsgCannotConvert);
    return 0;
}

// Text is true when it is not empty, so "0" and "No" are both true here. ValueToLogical is the
// function that looks at what the text says.
Flag16 ValueIsTrue(const ValueCell* cell) {
    if (ValueIsStringFamily(cell->type)) {
        const char* t = ValueText(cell);
        return (t && t[0]) ? 1 : 0;
    }
    switch (cell->type) {
        case kValNone:
            return 0;
        case kValDecimal:
        case kValFloat:
            return cell->num != 0 ? 1 : 0;
        case kValInteger:
            return cell->lng != 0 ? 1 : 0;
        case kValObject:
            return cell->ptr != nullptr ? 1 : 0;
        case kValSmallInt:
            return cell->shrt != 0 ? 1 : 0;
        case kValDate:
            // A date needs both its month and its day to count as present.
            return (cell->date.month != 0 && cell->date.day != 0) ? 1 : 0;
        case kValLogical:
            return cell->logical ? 1 : 0;
        case kValObjectRef: {
            const ValuesHooks* hooks = ValuesGetHooks();
            // With no table layer installed, or no table in the cell, a reference is false and
            // raises no error.
            if (!cell->ptr || !hooks->refValid) return 0;
            return hooks->refValid(static_cast<BaseTableRec*>(cell->ptr), nullptr, 0) ? 1 : 0;
        }
        default:
            ReportError(kSevError, kMsgCannotConvert);
            return 0;
    }
}

// Differs from ValueIsTrue for text only: "No" is false here because its first letter is none of
// 1, T and Y.
Flag16 ValueToLogical(const ValueCell* cell) {
    if (ValueIsStringFamily(cell->type)) {
        const char* t = ValueText(cell);
        int c = t ? ChrUpper(static_cast<unsigned char>(t[0])) : 0;
        return (c == '1' || c == 'T' || c == 'Y') ? 1 : 0;
    }
    return ValueIsTrue(cell);
}

// Guesses the narrowest type that holds a text: a whole number first, then any number, then a
// string. Blank text gives kValNone.
int SniffTextType(const char* text) {
    char t[256];
    TrimCopy(text, t, sizeof t);
    if (!t[0]) return kValNone;
    const char* p = t;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p > digits && *p == '\0') {
        // A whole decimal number.
        bool nonzero = false;
        for (const char* q = digits; q < p; ++q)
            if (*q != '0') nonzero = true;
        // "01234" stays text, but "000" has no other digit to protect and becomes a number.
        if (nonzero && digits[0] == '0') return kValString;  // keeps codes like 01234
        // Summed in a double because the text can hold over 200 digits, more than an integer type
        // could take.
        double magnitude = 0;
        for (const char* q = digits; q < p; ++q) magnitude = magnitude * 10 + (*q - '0');
        // The sign plays no part, so "-32768" is a kValInteger although it would fit 16 bits.
        // Likewise 2147483647 itself already gives kValFloat.
        if (magnitude < 32768) return kValSmallInt;
        if (magnitude >= 2147483647.0) return kValFloat;
        return kValInteger;
    }
    double x = 0;
    const char* end = ValueParseDouble(t, &x, 0);
    // The whole text has to be used up: "12.5" is a float, while "12.5kg" is a string.
    if (end && *end == '\0') return kValFloat;
    return kValString;
}

// ---------------------------------------------------------------------------
// Sizes

int ValueStorageSize(const ValueCell* cell) {
    // String types count their terminator and kValChar does not: "abc" takes 4 bytes as a string
    // but 3 in a cell of width 3.
    switch (cell->type) {
        case kValString:
        case kValStringLit:
        case kValName:
        case kValNameLit:
            return ValueStringLength(cell) + 1;
        case kValDecimal:
        case kValFloat:
            return 8;
        case kValInteger:
        case kValDate:
            return 4;
        case kValSmallInt:
            return 2;
        case kValLogical:
            return 1;
        case kValObjectRef:
        case kValObject:
            return 25;
        case kValChar:
            return cell->extra;
        default:
            return 0;
    }
}

// Width by type alone. Text types give 0 because their width depends on the value;
// ValueDisplayWidth fills that in.
int ValueTypeDisplayWidth(int type) {
    switch (type) {
        case kValDecimal:
            return 20;
        case kValInteger:
            return 17;
        case kValSmallInt:
            return 8;
        case kValDate:
            return 10;
        case kValLogical:
            return 1;
        case kValObjectRef:
        case kValObject:
            return 25;
        case kValFloat:
            return 27;
        case kValMemo:
            return 4;
        case kValPen:
        case kValBrush:
        case kValSymbol:
        case kValFont:
            return 255;
        default:
            return 0;
    }
}

int ValueDisplayWidth(const ValueCell* cell) {
    if (cell->type == kValChar) return cell->extra;
    if (ValueIsStringFamily(cell->type)) return ValueStringLength(cell);
    return ValueTypeDisplayWidth(cell->type);
}

// Counts the bytes held outside the cell itself. A borrowed string counts as 0, because its buffer
// belongs to another owner.
std::uint32_t ValueSizeBytes(const ValueCell* cell) {
    switch (cell->type) {
        case kValString:
            if (cell->extra >= 0) return 0;
            [[fallthrough]];
        case kValMemo:
        case kValChar:
        case kValName:
        case kValTextBuf: {
            MemHandle h = cell->ptr;
            return GetHandleSize(&h);
        }
        case kValPen:
        case kValBrush:
            return 16;
        case kValSymbol:
            return 88;
        case kValFont:
            return 64;
        case kValObject: {
            std::uint32_t extra = 0;
            if (cell->ptr) extra = GeometryDataSize(static_cast<MapObject*>(cell->ptr));
            // The fixed part is counted even for an empty object; the geometry is added on top
            // when there is one.
            return 224 + extra;
        }
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Copying and assigning

Flag16 CopyValue(ValueCell* target, const ValueCell* source) {
    // Makes an independent copy, except for references. The target is treated as raw memory and
    // overwritten without being freed, so callers free it first or copy into a fresh cell, as
    // AssignImpl does. Copying a cell onto itself must stop here, since the wipe would destroy the
    // source.
    if (target == source) return 1;
    switch (source->type) {
        case kValString:
        case kValStringLit: {
            const char* t = ValueText(source);
            std::memset(target, 0, sizeof *target);
            target->type = kValString;
            // The copy owns its text even when the source is a literal or a borrowed string, and
            // it holds only the part from the source's offset on.
            target->extra = -1;
            if (!t) {
                ReportError(kSevError, kMsgCannotConvert);
                return 0;
            }
            return NewText(t, std::strlen(t), &target->ptr);
        }
        case kValName:
        case kValNameLit:
        case kValMemo:
        case kValTextBuf: {
            const char* t = ValueText(source);
            std::memset(target, 0, sizeof *target);
            // A name literal becomes an owned name, so that FreeValue will release the new block.
            target->type = source->type == kValNameLit ? static_cast<std::uint8_t>(kValName) : source->type;
            if (!t) return 1;
            return NewText(t, std::strlen(t), &target->ptr);
        }
        case kValChar: {
            std::memset(target, 0, sizeof *target);
            target->type = kValChar;
            target->extra = source->extra;
            if (!source->ptr) return 1;
            // The extra byte is the terminator behind the padded text.
            if (!NewBlock(static_cast<std::uint32_t>(source->extra) + 1, &target->ptr)) return 0;
            std::memcpy(target->ptr, source->ptr, static_cast<std::size_t>(source->extra) + 1);
            return 1;
        }
        case kValPen:
        case kValSymbol:
        case kValFont: {
            // These structures are copied byte for byte.
            std::size_t size = source->type == kValPen      ? sizeof(PenStyle)
                               : source->type == kValSymbol ? sizeof(SymbolStyle)
                                                            : sizeof(FontStyle);
            std::memset(target, 0, sizeof *target);
            target->type = source->type;
            if (!source->ptr) return 1;
            if (!NewBlock(static_cast<std::uint32_t>(size), &target->ptr)) return 0;
            std::memcpy(target->ptr, source->ptr, size);
            return 1;
        }
        case kValBrush: {
            std::memset(target, 0, sizeof *target);
            target->type = kValBrush;
            if (!source->ptr) return 1;
            const auto* b = static_cast<const BrushStyle*>(source->ptr);
            if (!NewBlock(sizeof(BrushStyle), &target->ptr)) return 0;
            auto* nb = static_cast<BrushStyle*>(target->ptr);
            nb->pattern = b->pattern;
            nb->foreColour = b->foreColour;
            nb->transparent = b->transparent;
            // The back colour of a transparent brush is set to white, so a leftover colour does
            // not travel with the copy.
            nb->backColour = b->transparent ? 0xFFFFFF : b->backColour;
            return 1;
        }
        case kValObject:
            return MakeObjectValue(static_cast<const MapObject*>(source->ptr), source->extra, target);
        default:
            *target = *source;
            return 1;
    }
}

namespace {

// The room of a text target's block (0 when it has none).
std::size_t TextRoom(const ValueCell* cell) {
    if (!cell->ptr) return 0;
    MemHandle h = cell->ptr;
    std::size_t size = GetHandleSize(&h);
    // A borrowed string can use only what lies behind its offset: a 20-byte buffer with offset 5
    // leaves 15 bytes, terminator included.
    if (cell->type == kValString && cell->extra >= 0) {
        std::size_t off = static_cast<std::size_t>(cell->extra);
        return size > off ? size - off : 0;
    }
    return size;
}

Flag16 SourceText(const ValueCell* source, char* buffer, std::size_t size) {
    return ValueToText(source, buffer, size, -1, 0);
}

// Writes the source as text into a string, name or character cell. A character cell is cut or
// padded to its width. For the others, `grow` decides whether an owned block that is too small is
// replaced or the text is cut to fit.
Flag16 AssignText(ValueCell* target, const ValueCell* source, bool grow) {
    // Text sources are read in place without a length limit; other types are formatted into the
    // local buffer first.
    const char* direct = ValueIsStringFamily(source->type) ? ValueText(source) : nullptr;
    char formatted[512];
    const char* text = direct;
    if (!text) {
        if (ValueIsStringFamily(source->type)) {
            text = "";
        } else {
            SourceText(source, formatted, grow ? 81 : sizeof formatted);
            text = formatted;
        }
    }
    std::size_t n = std::strlen(text);
    if (target->type == kValChar) {
        std::size_t width = static_cast<std::size_t>(target->extra < 0 ? 0 : target->extra);
        if (!target->ptr && !NewBlock(static_cast<std::uint32_t>(width) + 1, &target->ptr)) return 0;
        char* dst = static_cast<char*>(target->ptr);
        if (n > width) n = width;
        // memmove, because the source may be a view into the block of this very target.
        std::memmove(dst, text, n);
        std::memset(dst + n, ' ', width - n);
        dst[width] = '\0';
        return 1;
    }
    std::size_t room = TextRoom(target);
    // Only an owned block may be replaced; a borrowed string has to make do with the room its
    // buffer offers.
    bool owns = target->type == kValName || (target->type == kValString && target->extra < 0);
    // Six characters need 7 bytes. With a 6-byte block, growing allocates a new one, and otherwise
    // the text is cut to five. An owner without a block gets one in either mode.
    if (owns && (room == 0 || (grow && room < n + 1))) {
        // A copy of the text first: the source may live in the block being replaced.
        void* block = nullptr;
        if (!NewText(text, n, &block)) return 0;
        if (target->ptr) FreeBlock(&target->ptr);
        target->ptr = block;
        if (target->type == kValString) target->extra = -1;
        return 1;
    }
    // Leaving here keeps room - 1 below from wrapping around to a huge size.
    if (room == 0) return 1;
    char* dst = const_cast<char*>(ValueText(target));
    if (n > room - 1) n = room - 1;
    std::memmove(dst, text, n);
    dst[n] = '\0';
    return 1;
}

// The target's type decides, and the source is converted to it. When a number or date conversion
// fails, the target is left at 0 or the empty date and 0 is returned. A pair with no conversion
// clears the target and reports an error at the end.
Flag16 AssignImpl(ValueCell* target, const ValueCell* source, int normalise, bool grow) {
    switch (target->type) {
        case kValString:
        case kValName:
        case kValChar:
            if (target == source) return 1;
            return AssignText(target, source, grow);
        case kValDecimal:
        case kValFloat: {
            double x = 0;
            Flag16 ok = ValueToDoubleEx(source, &x, normalise);
            target->num = x;
            return ok;
        }
        case kValInteger: {
            std::int32_t n = 0;
            Flag16 ok = ValueToIntEx(source, &n, normalise);
            target->lng = n;
            return ok;
        }
        case kValSmallInt: {
            std::int16_t n = 0;
            Flag16 ok = ValueToSmallIntEx(source, &n, normalise);
            target->shrt = n;
            return ok;
        }
        case kValDate: {
            DateRec d{};
            Flag16 ok = ValueToDate(source, &d);
            target->date = d;
            return ok;
        }
        case kValLogical:
            target->logical = ValueToLogical(source) ? 1 : 0;
            return 1;
        case kValPen:
        case kValBrush:
        case kValSymbol:
        case kValFont:
            // Styles convert from their own type only. The copy is made before the old block is
            // freed, so the target keeps its value if memory runs out.
            if (source->type == target->type) {
                if (target == source) return 1;
                ValueCell copy{};
                if (!CopyValue(&copy, source)) return 0;
                FreeValue(target);
                *target = copy;
                return 1;
            }
            break;
        case kValObject:
            if (target == source) return 1;
            if (source->type == kValObject) {
                ValueCell copy{};
                if (!CopyValue(&copy, source)) return 0;
                FreeValue(target);
                *target = copy;
                return 1;
            }
            if (source->type == kValObjectRef) {
                // The target first becomes a reference itself, and the hook then turns it into an
                // object in place. Its old object must be freed before, since the plain copy
                // overwrites the pointer.
                FreeValue(target);
                *target = *source;
                if (const ValuesHooks* hooks = ValuesGetHooks(); hooks->finishRef)
                    return hooks->finishRef(target);
                // Without the hook the reference cannot be resolved, so the target ends as an
                // empty object and not as a stray reference.
                std::memset(target, 0, sizeof *target);
                target->type = kValObject;
                return 1;
            }
            break;
        case kValMemo:
        case kValTextBuf:
            if (source->type == target->type) {
                if (target == source) return 1;
                ValueCell copy{};
                if (!CopyValue(&copy, source)) return 0;
                FreeValue(target);
                *target = copy;
                return 1;
            }
            break;
        // Literal cells take no assignment; they are cleared and the error is reported.
        case kValStringLit:
        case kValNameLit:
            break;
        default:
            // Reached by types such as references, which own nothing, so a plain copy between
            // equal types is enough.
            if (source->type == target->type) {
                *target = *source;
                return 1;
            }
            break;
    }
    ClearValue(target);
    ReportError(kSevError, kMsgCannotConvert);
    return 0;
}

}  // namespace

// Keeps the size of an existing text block and cuts what does not fit. `normalise` matters only
// for numeric targets.
Flag16 AssignValueEx(ValueCell* target, const ValueCell* source, int normalise) {
    return AssignImpl(target, source, normalise, false);
}
Flag16 AssignValue(ValueCell* target, const ValueCell* source) {
    return AssignImpl(target, source, 0, false);
}
// The growing forms differ from the two above for string and name targets alone, where a short
// owned block is replaced.
Flag16 AssignValueGrowEx(ValueCell* target, const ValueCell* source, int normalise) {
    return AssignImpl(target, source, normalise, true);
}
Flag16 AssignValueGrow(ValueCell* target, const ValueCell* source) {
    return AssignImpl(target, source, 0, true);
}

// ---------------------------------------------------------------------------
// Comparing

namespace {
// Brings the varied results of the comparison functions to -1, 0 or 1, leaving -2 free to mean
// that nothing was compared.
int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}
bool IsDateComparable(int t) {
    return t == kValDate || ValueIsStringFamily(t);
}
bool IsIntType(int t) {
    return t == kValInteger || t == kValSmallInt;
}
}  // namespace

// Answers from the types alone which pairs CompareValues can handle. The two must change together,
// because CompareValues uses this when it is called without a result. A logical compares with
// every type.
Flag16 CompareValueTypes(int ta, int tb) {
    if ((ta == kValDate && IsDateComparable(tb)) || (tb == kValDate && IsDateComparable(ta))) return 1;
    if (IsNumberType(ta) && IsNumberType(tb)) return 1;
    if (ValueIsStringFamily(ta) && ValueIsStringFamily(tb)) return 1;
    if (ta == kValLogical || tb == kValLogical) return 1;
    return 0;
}

// With a null result only the types are checked. Otherwise the order of the branches matters: a
// date against text compares as dates, not as strings. A failure leaves -2 in the result.
Flag16 CompareValues(const ValueCell* a, const ValueCell* b, int* result, int report) {
    int ta = a->type, tb = b->type;
    if (!result) {
        if (CompareValueTypes(ta, tb)) return 1;
        if (report) ReportError(kSevError, kMsgNotComparable);
        return 0;
    }
    *result = -2;
    if ((ta == kValDate && IsDateComparable(tb)) || (tb == kValDate && IsDateComparable(ta))) {
        DateRec da{}, db{};
        // Text that is no date is reported by ValueToDate itself, even when `report` is 0.
        if (!ValueToDate(a, &da) || !ValueToDate(b, &db)) return 0;
        int c = DateCompare(da, db);
        if (c == -2) {
            // One side empty: the empty date sorts first.
            c = (da.month == 0) ? -1 : 1;
        }
        *result = Sign(c);
        return 1;
    }
    // Integers get their own branch to be compared exactly, without the tolerance used for
    // doubles. Comparing, not subtracting, avoids overflow at the ends of the range.
    if (IsIntType(ta) && IsIntType(tb)) {
        std::int32_t x = ta == kValInteger ? a->lng : a->shrt;
        std::int32_t y = tb == kValInteger ? b->lng : b->shrt;
        *result = x < y ? -1 : (x > y ? 1 : 0);
        return 1;
    }
    if (IsNumberType(ta) && IsNumberType(tb)) {
        double x = 0, y = 0;
        ValueToDoubleEx(a, &x, 0);
        ValueToDoubleEx(b, &y, 0);
        *result = DoublesNearlyEqualDefault(x, y) ? 0 : (x < y ? -1 : 1);
        return 1;
    }
    if (ValueIsStringFamily(ta) && ValueIsStringFamily(tb)) {
        const char* x = ValueText(a);
        const char* y = ValueText(b);
        *result = Sign(StrCompareMapped(x ? x : "", y ? y : ""));
        return 1;
    }
    if (ta == kValLogical || tb == kValLogical) {
        // The other side is reduced to true or false, and false sorts first: false against true
        // gives 0 - 1 = -1.
        int x = ValueIsTrue(a) ? 1 : 0;
        int y = ValueIsTrue(b) ? 1 : 0;
        *result = x - y;
        return 1;
    }
    if (report) ReportError(kSevError, kMsgNotComparable);
    return 0;
}

// Text is matched with StrEqual and not with the mapped comparison that CompareValues uses for
// ordering. Types that cannot be compared simply do not match, without a message for the type
// mismatch.
Flag16 ValuesMatch(const ValueCell* a, const ValueCell* b) {
    if (ValueIsStringFamily(a->type) && ValueIsStringFamily(b->type)) {
        const char* x = ValueText(a);
        const char* y = ValueText(b);
        return StrEqual(x ? x : "", y ? y : "");
    }
    int r = -2;
    return (CompareValues(a, b, &r, 0) && r == 0) ? 1 : 0;
}

// Orders text by its raw bytes, with no collation, so the result can differ from CompareValues.
// Pairs that are not both text go there.
Flag16 CompareKeyValues(const ValueCell* a, const ValueCell* b, int* result, int report) {
    if (ValueIsStringFamily(a->type) && ValueIsStringFamily(b->type)) {
        const char* x = ValueText(a);
        const char* y = ValueText(b);
        if (!x) x = "";
        if (!y) y = "";
        std::size_t n = std::strlen(x), m = std::strlen(y);
        // The shorter text's terminator is included, which settles prefixes: "ab" against "abc"
        // compares 3 bytes, and 0 against 'c' puts "ab" first.
        std::size_t k = (n < m ? n : m) + 1;
        int c = std::memcmp(x, y, k);
        if (result) *result = Sign(c);
        return 1;
    }
    return CompareValues(a, b, result, report);
}

// Only the first value is mapped; the column's text is compared as it stands. The order of the
// arguments therefore matters for text.
Flag16 CompareValuesLocale(const ValueCell* a, const ValueCell* column, int* result, int codePage,
                           int report) {
    if (ValueIsStringFamily(a->type) && ValueIsStringFamily(column->type)) {
        const char* x = ValueText(a);
        const char* y = ValueText(column);
        if (!x) x = "";
        if (!y) y = "";
        // The column's text is stored in the form of the table chosen by its
        // code page; bring a's text into the same form.
        const unsigned char* table = codePage == 2   ? NormTableThird()
                                     : codePage == 1 ? NormTableSecond()
                                                     : NormTableMain();
        std::size_t n = std::strlen(x);
        char local[256];
        char* copy = local;
        MemHandle h = nullptr;
        // Texts of up to 255 characters fit the local buffer with their terminator; longer ones
        // get a block that is freed before returning.
        if (n >= sizeof local) {
            if (!AllocHandle(static_cast<std::uint32_t>(n + 1), &h, &copy)) return 0;
        }
        std::memcpy(copy, x, n + 1);
        // Without a table the text is compared unmapped. The mapping works on the copy, so the
        // cell's own text is untouched.
        if (table) StrMapBytes(copy, table);
        if (result) *result = Sign(std::strcmp(copy, y));
        if (h) FreeHandle(&h);
        return 1;
    }
    return CompareValues(a, column, result, report);
}
