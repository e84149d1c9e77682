// Style values: makers, attributes, colours and pen widths.
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/styles.h"
#include "kestrel/stylerec.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "kestrel_lib/fnstyles.h"
#include "res/msgids.h"

namespace {

// Builds pen, brush, symbol and font values, reads single attributes back out of them, packs RGB
// colours and converts pen width codes. Makers assemble a complete value before they replace the
// result cell, so a failed call leaves that cell alone. BiStyleAttr finds its style in the result
// cell itself, which doubles as the first argument, and copies it to a local before writing the
// answer over it. The built-ins serving several functions choose the branch by function id.
constexpr int kFaceMax = 31;
// Derived from the code formula used in BiPenWidth: (2047 - 10) / 10 = 203.7. A larger width would
// produce a code above the upper limit.
constexpr double kMaxPenPoints = 203.7;  // the points of width code 2047

// Stores a style as a value that owns its own memory block. The style is copied byte by byte, so T
// must be a plain structure without owned pointers. The type tag has to match T, since readers
// choose the structure by it.
template <class T>
Flag16 MakeStyleBlock(ValueCell* cell, int type, const T& style) {
    MemHandle h = nullptr;
    T* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(T)), &h, &p)) return 0;
    std::memcpy(p, &style, sizeof(T));
    // The old content is freed only after the copy. The style may be a reference into the object
    // this cell holds, as when ObjectInfo passes the brush of its argument, and freeing first
    // would destroy the source. It also means that a failed allocation leaves the cell unchanged.
    FreeValue(cell);
    *cell = ValueCell{};
    cell->type = static_cast<std::uint8_t>(type);
    cell->ptr = h;
    return 1;
}

// A whole number within low..high, else 465 with the number.
bool WholeInRange(double x, double low, double high) {
    double bad = 0;
    if (CheckIntRange(x, low, high, &bad)) return true;
    ReportNumberError(kMsgValueOutOfRange, x);
    return false;
}

// Brings an angle in degrees into 0 to 3599 tenths. For -45 the remainder is -450 and the result
// 3150. Rounding can reach a full turn, as 359.97 becomes 3600, and the last test turns that into
// 0.
std::int16_t AngleTenths(double angle) {
    std::int32_t t = RoundToInt(std::fmod(angle, 360.0) * 10.0);
    if (t < 0) t += 3600;
    if (t >= 3600) t -= 3600;
    return static_cast<std::int16_t>(t);
}

}  // namespace

Flag16 FnMakePen(ValueCell* cell, const PenStyle& pen) {
    return MakeStyleBlock(cell, kValPen, pen);
}
Flag16 FnMakeBrush(ValueCell* cell, const BrushStyle& brush) {
    return MakeStyleBlock(cell, kValBrush, brush);
}

Flag16 FnMakeSymbol(ValueCell* cell, const SymbolStyle& symbol) {
    return MakeStyleBlock(cell, kValSymbol, symbol);
}

Flag16 BiRgb(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    double c[3];
    for (int k = 1; k <= 3; ++k) {
        if (!FnArgDouble(call, k, &c[k - 1])) return 0;
        // The test is made on the double, so a fraction such as 12.5 is refused instead of being
        // cut off by the cast below.
        if (!WholeInRange(c[k - 1], 0, 255)) return 0;
    }
    // Red is in the high byte, then green, then blue: 255, 128, 0 gives 16711680 + 32768 + 0 =
    // 16744448.
    std::int32_t rgb = static_cast<std::int32_t>(c[0]) * 65536 + static_cast<std::int32_t>(c[1]) * 256 +
                       static_cast<std::int32_t>(c[2]);
    return FnSetInt(call.Result(), rgb);
}

// Every argument is read before the result is set, because the result cell is also the first
// argument. Storing early would destroy the text that face or file points to.
Flag16 BiMakeStyle(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    ValueCell built{};
    Flag16 ok = 0;
    switch (call.Id()) {
        case 2049: {
            std::int16_t width = 0, pattern = 0;
            std::int32_t colour = 0;
            if (!FnArgSmallInt(call, 1, &width) || !FnArgSmallInt(call, 2, &pattern) ||
                !FnArgInt(call, 3, &colour))
                return 0;
            ok = MakePenValue(&built, width, pattern, colour);
            break;
        }
        case 2050: {
            std::int16_t pattern = 0;
            std::int32_t fore = 0, back = 0;
            if (!FnArgSmallInt(call, 1, &pattern) || !FnArgInt(call, 2, &fore) || !FnArgInt(call, 3, &back))
                return 0;
            ok = MakeBrushValue(&built, pattern, fore, back);
            break;
        }
        case 2051: {
            std::int16_t shape = 0, size = 0;
            std::int32_t colour = 0;
            if (!FnArgSmallInt(call, 1, &shape) || !FnArgInt(call, 2, &colour) ||
                !FnArgSmallInt(call, 3, &size))
                return 0;
            ok = MakeVectorSymbolValue(&built, shape, colour, size);
            break;
        }
        case 2052: {
            const char* face = nullptr;
            std::int16_t style = 0, size = 0;
            std::int32_t fore = 0, back = 0;
            if (!FnArgText(call, 1, &face) || !FnArgSmallInt(call, 2, &style) ||
                !FnArgSmallInt(call, 3, &size) || !FnArgInt(call, 4, &fore) || !FnArgInt(call, 5, &back))
                return 0;
            // The size limit of 1 to 999 applies to fonts; the symbol branches pass their size on
            // to the maker without a range test here.
            if (!WholeInRange(size, 1, 999)) return 0;
            // Room for 31 characters and the terminator; the copy is bounded by the buffer size,
            // so longer names are cut.
            char name[kFaceMax + 1];
            StrCopyBounded(name, face, sizeof name);
            ok = MakeFontStyleValue(&built, name, style, size, fore, back);
            break;
        }
        case 2054: {
            const char* file = nullptr;
            std::int32_t colour = 0;
            std::int16_t size = 0, style = 0;
            if (!FnArgText(call, 1, &file) || !FnArgInt(call, 2, &colour) || !FnArgSmallInt(call, 3, &size) ||
                !FnArgSmallInt(call, 4, &style))
                return 0;
            char name[kFaceMax + 1];
            StrCopyBounded(name, file, sizeof name);
            ok = MakeBitmapSymbolValue(&built, name, colour, size, style);
            break;
        }
        default:
            return FnNotAvailable(call);
    }
    if (!ok) {
        // The cell starts out empty and may be partly filled when a maker fails, so it is released
        // before returning.
        FreeValue(&built);
        return 0;
    }
    FnSetCell(call.Result(), &built);
    return 1;
}

Flag16 BiMakeFontSymbol(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t shape = 0, size = 0, style = 0;
    std::int32_t colour = 0;
    const char* face = nullptr;
    double angle = 0;
    if (!FnArgSmallInt(call, 1, &shape) || !FnArgInt(call, 2, &colour) || !FnArgSmallInt(call, 3, &size) ||
        !FnArgText(call, 4, &face) || !FnArgSmallInt(call, 5, &style) || !FnArgDouble(call, 6, &angle))
        return 0;
    // The value is already 16 bits wide, so in effect this refuses negative styles. Bits outside
    // the mask below are dropped silently: 263 (0x107) is kept as 257 (0x101).
    if (!WholeInRange(style, 0, 32767)) return 0;
    // Bold, black outline, shadow and halo are the styles a font symbol keeps.
    int kept = style & 0x131;
    char name[kFaceMax + 1];
    StrCopyBounded(name, face, sizeof name);
    ValueCell built{};
    if (!MakeFontSymbolValue(&built, shape, colour, size, name, kept, AngleTenths(angle))) {
        FreeValue(&built);
        return 0;
    }
    FnSetCell(call.Result(), &built);
    return 1;
}

// An attribute number that the style type does not have leaves the inner switch and ends in the
// out-of-range error for argument 2. A value that is no style at all is blamed on argument 1.
Flag16 BiStyleAttr(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int16_t attr = 0;
    if (!FnArgSmallInt(call, 2, &attr)) return 0;
    ValueCell* cell = call.Result();
    switch (cell->type) {
        case kValPen: {
            PenStyle pen{};
            if (!GetPenOfValue(cell, &pen)) return FnBadArg(call, 1);
            switch (attr) {
                case 1:
                    return FnSetSmallInt(cell, pen.width);
                case 2:
                    return FnSetSmallInt(cell, static_cast<std::int16_t>(pen.pattern));
                case 4:
                    return FnSetInt(cell, static_cast<std::int32_t>(pen.colour));
                case 5:
                    // Bit 128 of the pattern is the interleave flag. A stored 130 gives 130 for
                    // attribute 2, 2 for attribute 5 and true for attribute 6.
                    return FnSetSmallInt(cell, static_cast<std::int16_t>(pen.pattern & ~128u));
                case 6:
                    return FnSetLogical(cell, (pen.pattern & 128u) != 0);
            }
            break;
        }
        case kValBrush: {
            BrushStyle brush{};
            if (!GetBrushOfValue(cell, &brush)) return FnBadArg(call, 1);
            switch (attr) {
                case 1:
                    return FnSetSmallInt(cell, static_cast<std::int16_t>(brush.pattern));
                case 2:
                    return FnSetInt(cell, static_cast<std::int32_t>(brush.foreColour));
                case 3:
                    // A transparent brush reports -1 in place of a background colour.
                    return FnSetInt(cell,
                                    brush.transparent ? -1 : static_cast<std::int32_t>(brush.backColour));
            }
            break;
        }
        case kValSymbol: {
            SymbolStyle s{};
            if (!GetSymbolOfValue(cell, &s)) return FnBadArg(call, 1);
            // Symbols come in three forms, and attributes foreign to the form give a neutral
            // answer, such as 0 or an empty name, rather than an error.
            bool isFont = s.kind == kSymbolFont, isBitmap = s.kind == kSymbolBitmap;
            switch (attr) {
                case 1:
                    return FnSetSmallInt(cell, isBitmap ? 0 : s.shape);
                case 2:
                    return FnSetInt(cell, static_cast<std::int32_t>(s.colour));
                case 3:
                    return FnSetSmallInt(cell, s.size);
                case 4:
                    // Rotation is stored in tenths of a degree, so 450 is returned as 45.0.
                    return FnSetDouble(cell, isFont ? s.rotation / 10.0 : 0.0);
                case 5: {
                    // One byte longer than the field, so a name filling the whole field still has
                    // room for a terminator.
                    char name[sizeof s.fontName + 1];
                    StrCopyBounded(name, isFont ? s.fontName : "", sizeof name);
                    return FnSetText(cell, name);
                }
                case 6: {
                    // Rebuilds the style word that BiMakeFontSymbol accepts. Bit 0x100 is held
                    // separately in whiteOutline, so flags of 0x21 with that field set give 0x121,
                    // or 289.
                    int word =
                        isFont ? static_cast<int>((s.fontFlags & 0x31) | (s.whiteOutline ? 0x100 : 0)) : 0;
                    return FnSetSmallInt(cell, static_cast<std::int16_t>(word));
                }
                case 7:
                    return FnSetSmallInt(cell, static_cast<std::int16_t>(isFont ? 2 : (isBitmap ? 3 : 1)));
                case 8: {
                    char name[sizeof s.bitmapName + 1];
                    StrCopyBounded(name, isBitmap ? s.bitmapName : "", sizeof name);
                    return FnSetText(cell, name);
                }
                case 9:
                    return FnSetSmallInt(cell, static_cast<std::int16_t>(isBitmap ? s.bitmapStyle : 0));
            }
            break;
        }
        case kValFont: {
            FontStyle f{};
            if (!GetFontOfValue(cell, &f)) return FnBadArg(call, 1);
            switch (attr) {
                case 1: {
                    char name[sizeof f.faceName + 1];
                    StrCopyBounded(name, f.faceName, sizeof name);
                    return FnSetText(cell, name);
                }
                case 2:
                    return FnSetSmallInt(cell, static_cast<std::int16_t>(FontStyleWord(&f)));
                case 3:
                    return FnSetSmallInt(cell, f.pointSize);
                case 4:
                    return FnSetInt(cell, static_cast<std::int32_t>(f.foreColour));
                case 5:
                    // The background colour counts only when a halo or an opaque background uses
                    // it; otherwise the answer is -1.
                    return FnSetInt(cell,
                                    (f.halo || f.opaque) ? static_cast<std::int32_t>(f.backColour) : -1);
            }
            break;
        }
        default:
            return FnBadArg(call, 1);
    }
    return FnOutOfRange(call, 2);
}

// Functions 3108 and 3109 are inverses: 0.5 points becomes code 15, and code 15 becomes 0.5 points
// again. Codes below 10 are not point widths, so 3109 refuses them and 3110 returns true for them.
Flag16 BiPenWidth(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    double x = 0;
    if (!FnArgDouble(call, 1, &x)) return 0;
    ValueCell* cell = call.Result();
    switch (call.Id()) {
        case 3107: {
            if (!WholeInRange(x, 0, 255)) return 0;
            // The second argument is read in this branch alone, before the result is written.
            bool interleaved = ValueToLogical(call.Arg(2)) != 0;
            int pattern = static_cast<int>(x);
            // The flag is set or cleared whatever the input had: 5 with true gives 133, and 133
            // with false gives 5.
            pattern = interleaved ? (pattern | 128) : (pattern & ~128);
            return FnSetSmallInt(cell, static_cast<std::int16_t>(pattern));
        }
        case 3108: {
            // Written as a negated range test so that a NaN, which fails both comparisons, is
            // refused too.
            if (!(x >= 0 && x <= kMaxPenPoints)) {
                ReportNumberError(kMsgValueOutOfRange, x);
                return 0;
            }
            // Math error tracking has to start before the calculation whose outcome FnMathCheck
            // examines.
            MathErrBegin();
            double code = x * 10 + 10;
            if (!FnMathCheck(call, code)) return 0;
            return FnSetSmallInt(cell, static_cast<std::int16_t>(RoundToInt(code)));
        }
        case 3109:
            if (!WholeInRange(x, 10, 2047)) return 0;
            return FnSetDouble(cell, (x - 10) / 10);
        case 3110:
            if (!WholeInRange(x, 0, 2047)) return 0;
            return FnSetLogical(cell, x < 10);
    }
    return FnNotAvailable(call);
}
