// Theme template files: the section layout of ".thm" files, reading a file
// into a new theme of its kind, writing a theme's settings, and comparing
// two themes for the dialogs that ask whether anything changed.
#include "themes/thmtemplate.h"

#include <cmath>
#include <cstring>

#include "core/byteorder.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/strings.h"
#include "dialogs/prefsfile.h"
#include "geometry/stylecmp.h"
#include "geometry/stylerec.h"
#include "res/msgids.h"
#include "themes/thmgrid.h"

namespace {

// Turns themes into template bytes and back, reads and writes the files that hold them, and
// compares themes. The bytes are a signature, a kind and a section count, followed by sections of
// id, length and body. ThmTemplateToBytes writes them through TplWriter; ThmTemplateFromBytes
// creates an empty theme of the stored kind and hands each section to its reader. Settings
// sections come first because they size the entries or series that later sections fill. Writers
// and readers share fixed byte offsets, so a layout change has to be made on both sides.
constexpr int kTplEntryStyleSize = 110;
// 80 characters and a terminating zero.
constexpr int kTplTextSize = 81;
// A text field followed by two flag bytes, at 81 (shown) and 82 (set by the user).
constexpr int kTplLegendTextSize = 83;
// A section's length is 16 bits wide. 512 styles of 110 bytes plus 4 make 56324, which fits; 596
// styles would pass 65535.
constexpr int kTplStyleBlock = 512;  // individual-values styles per section

// These bits are stored in files, so they are kept apart from the kThmEntry flags, which
// TplPresenceOf translates. Changing a value here would misread existing templates.
enum : std::uint8_t {
    kTplHasBrush = 1,
    kTplHasBorder = 2,
    kTplHasLine = 4,
    kTplHasSymbol = 8,
    kTplHasFont = 16,
};

// Cuts the text at size - 1 bytes and fills the rest with zeros, so the field ends in a zero. Null
// text gives an empty field.
void TplPutText(unsigned char* p, const char* text, int size) {
    std::memset(p, 0, static_cast<std::size_t>(size));
    if (!text) return;
    const std::size_t n = strnlen(text, static_cast<std::size_t>(size - 1));
    std::memcpy(p, text, n);
}
// Stops after size - 1 bytes even if the stored field has no terminator.
std::string TplGetText(const unsigned char* p, int size) {
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(size - 1) && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// ---- stored entry styles ---------------------------------------------------------------

std::uint8_t TplPresenceOf(std::uint32_t flags) {
    std::uint8_t m = 0;
    if (flags & kThmEntryBrush) m |= kTplHasBrush;
    if (flags & kThmEntryPen) m |= kTplHasBorder;
    if (flags & kThmEntryLine) m |= kTplHasLine;
    if (flags & kThmEntrySymbol) m |= kTplHasSymbol;
    if (flags & kThmEntryFont) m |= kTplHasFont;
    return m;
}

// Layout of the 110 bytes: symbol at 0, brush at 46, border pen at 54, line pen at 60, font at 66,
// presence bits at 108. Parts not present stay zero, so the record size does not depend on them.
void TplPackStyle(const ThemeStyleSet& set, std::uint8_t presence, unsigned char* p) {
    std::memset(p, 0, kTplEntryStyleSize);
    if (presence & kTplHasSymbol) PackSymbolStyleRecord(&set.symbol, p);
    if (presence & kTplHasBrush) PackBrushRecord(&set.brush, p + 46);
    if (presence & kTplHasBorder) PackPenRecord(&set.borderPen, p + 54);
    if (presence & kTplHasLine) PackPenRecord(&set.linePen, p + 60);
    if (presence & kTplHasFont) PackFontStyleRecord(&set.font, p + 66);
    p[108] = presence;
}

// A style read back, with the bits that tell which of its parts were stored; the other parts keep
// their defaults.
struct TplStyle {
    ThemeStyleSet set{};
    std::uint8_t presence = 0;
};
TplStyle TplUnpackStyle(const unsigned char* p) {
    TplStyle s;
    s.presence = p[108];
    if (s.presence & kTplHasSymbol) UnpackSymbolStyleRecord(p, &s.set.symbol);
    if (s.presence & kTplHasBrush) UnpackBrushRecord(p + 46, &s.set.brush);
    if (s.presence & kTplHasBorder) UnpackPenRecord(p + 54, &s.set.borderPen);
    if (s.presence & kTplHasLine) UnpackPenRecord(p + 60, &s.set.linePen);
    if (s.presence & kTplHasFont) UnpackFontStyleRecord(p + 66, &s.set.font);
    return s;
}
// A part that was not stored is passed as null, which keeps a default style from being presented
// as a real one.
void TplApplyEntryStyle(ThemeRec* t, int i, const TplStyle& s) {
    ThmEntrySetStyleSet(t, i, (s.presence & kTplHasSymbol) ? &s.set.symbol : nullptr,
                        (s.presence & kTplHasLine) ? &s.set.linePen : nullptr,
                        (s.presence & kTplHasBrush) ? &s.set.brush : nullptr,
                        (s.presence & kTplHasBorder) ? &s.set.borderPen : nullptr,
                        (s.presence & kTplHasFont) ? &s.set.font : nullptr);
}

// ---- writing ---------------------------------------------------------------------------

struct TplWriter {
    std::vector<unsigned char> bytes;
    // Appends n zero bytes and returns their start. The vector may move when it grows, so a
    // pointer is good only until the next Grow; callers finish a header before asking for the
    // body.
    unsigned char* Grow(std::size_t n) {
        const std::size_t at = bytes.size();
        bytes.resize(at + n, 0);
        return bytes.data() + at;
    }
    // Id and body length, two bytes each, then the body. The length does not include these four
    // header bytes.
    void Section(int id, const unsigned char* body, int length) {
        unsigned char* p = Grow(4);
        PutU16(p, static_cast<std::uint32_t>(id));
        PutU16(p + 2, static_cast<std::uint32_t>(length));
        std::memcpy(Grow(static_cast<std::size_t>(length)), body, static_cast<std::size_t>(length));
    }
    // An array section: its header, then `count` elements of `size` bytes to fill.
    unsigned char* Array(int id, int count, int size) {
        // The stored length covers the count and size fields as well, hence the + 4. Three bounds
        // of 16 bytes give a length of 52 and take 56 bytes in the file. The returned elements
        // must be filled before the writer is used again.
        unsigned char* p = Grow(8);
        PutU16(p, static_cast<std::uint32_t>(id));
        PutU16(p + 2, static_cast<std::uint32_t>(count * size + 4));
        PutU16(p + 4, static_cast<std::uint32_t>(count));
        PutU16(p + 6, static_cast<std::uint32_t>(size));
        return Grow(static_cast<std::size_t>(count) * static_cast<std::size_t>(size));
    }
};

// Without an ignore value both fields are left alone, so the caller's buffer has to be zeroed
// beforehand.
void TplWriteIgnore(const ThemeRec* t, unsigned char* flag, unsigned char* value) {
    if (ThmHasIgnoreValue(t)) {
        *flag = 1;
        PutF64(value, ThmIgnoreValue(t));
    }
}

void TplWriteRanges(TplWriter* w, const ThemeRec* t) {
    // 16 bytes of settings, then the inflection style at 16 and the base style at 126, 110 bytes
    // each. TplReadRanges uses these limits to see which styles a shorter body still holds.
    unsigned char b[236] = {};
    b[0] = static_cast<unsigned char>(t->s.n & 0xFF);
    b[1] = t->s.method;
    TplWriteIgnore(t, b + 2, b + 3);
    int use = 0, mode = 0, inflect = 0;
    std::int32_t index = 0;
    ThmGetStyleVariation(t, &use, &mode, &inflect, &index);
    b[11] = static_cast<unsigned char>(use);
    b[12] = static_cast<unsigned char>(mode);
    b[13] = inflect ? 1 : 0;
    b[14] = static_cast<unsigned char>(index & 0xFF);
    b[15] = static_cast<unsigned char>(ThmGetVariedStyles(t));
    // Inflection and base styles consist of a brush, a line and a symbol, so these three bits are
    // set without looking at entry flags.
    const std::uint8_t three = kTplHasBrush | kTplHasLine | kTplHasSymbol;
    TplPackStyle(t->s.inflection, three, b + 16);
    ThemeStyleSet base{};
    ThmGetBaseStyles(t, &base.symbol, &base.linePen, &base.brush);
    TplPackStyle(base, three, b + 126);
    w->Section(0, b, sizeof b);
}

// The ignore value has two places: text at 5 (81 bytes) and a number at 86. Byte 2 tells whether
// there is one and byte 3 which place holds it.
void TplWriteValuesSettings(TplWriter* w, const ThemeRec* t) {
    unsigned char b[94] = {};
    PutU16(b, static_cast<std::uint32_t>(t->s.n));
    const bool numeric = ThmValuesNumeric(t) != 0;
    b[3] = numeric ? 1 : 0;
    b[4] = static_cast<unsigned char>(ThmGetVariedStyles(t));
    if (ThmHasIgnoreValue(t)) {
        b[2] = 1;
        if (numeric) {
            PutF64(b + 86, ThmIgnoreValue(t));
        } else {
            char text[kTplTextSize] = {};
            ThmIgnoreValueText(t, text, sizeof text);
            TplPutText(b + 5, text, kTplTextSize);
        }
    }
    w->Section(1, b, sizeof b);
}

// Two symbols of 46 bytes, the flag for the negative one at 92, the size function at 93, and the
// ignore value at 94 and 95. The negative symbol is stored even when its flag is 0, so the layout
// stays fixed.
void TplWriteGraduated(TplWriter* w, const ThemeRec* t) {
    unsigned char b[104] = {};
    SymbolStyle pos{}, neg{};
    ThmGetGraduatedSymbol(t, &pos);
    const bool negative = ThmGetNegativeSymbol(t, &neg) != 0;
    PackSymbolStyleRecord(&pos, b);
    PackSymbolStyleRecord(&neg, b + 46);
    b[92] = negative ? 1 : 0;
    int function = 0;
    ThmChartSizeMode(t, &function);
    b[93] = static_cast<unsigned char>(function);
    TplWriteIgnore(t, b + 94, b + 95);
    w->Section(2, b, sizeof b);
}

// One brush per expression, in expression order. The id is 8 for pies and 9 for bars; both are
// read by TplReadSeriesBrushes.
void TplWriteSeries(TplWriter* w, int id, const ThemeRec* t) {
    const int count = ThmExprCount(t);
    unsigned char* p = w->Array(id, count, kStoredBrushSize);
    for (int i = 0; i < count; ++i) {
        BrushStyle brush{};
        ThmSeriesBrush(t, i, &brush);
        PackBrushRecord(&brush, p + i * kStoredBrushSize);
    }
}

// Writes two sections, the settings and the series brushes, which is the number
// ThmTemplateSectionCount reports for a pie theme.
void TplWritePie(TplWriter* w, const ThemeRec* t) {
    unsigned char b[28] = {};
    b[0] = static_cast<unsigned char>(ThmExprCount(t));
    PenStyle pen{};
    ThmChartBorderPen(t, &pen);
    PackPenRecord(&pen, b + 1);
    std::int16_t unit = 0;
    PutF64(b + 7, ThmChartMaxSize(t, &unit));
    PutI16(b + 16, unit);
    PutI16(b + 18, static_cast<std::int16_t>(ThmPieAngle(t)));
    int h = 0, v = 0;
    ThmChartPosition(t, &h, &v);
    b[20] = static_cast<unsigned char>(h);
    b[21] = static_cast<unsigned char>(v);
    b[22] = ThmPieHalf(t) ? 1 : 0;
    int function = 0;
    b[23] = static_cast<unsigned char>(ThmChartSizeMode(t, &function));
    b[24] = ThmPieClockwise(t) ? 1 : 0;
    b[25] = static_cast<unsigned char>(function);
    w->Section(3, b, sizeof b);
    TplWriteSeries(w, 8, t);
}

// Like the pie, a settings section followed by the brushes. The frame brush is stored whether or
// not the frame is on; byte 37 holds that choice.
void TplWriteBar(TplWriter* w, const ThemeRec* t) {
    unsigned char b[42] = {};
    b[0] = static_cast<unsigned char>(ThmExprCount(t));
    PenStyle pen{};
    ThmChartBorderPen(t, &pen);
    PackPenRecord(&pen, b + 1);
    BrushStyle frame{};
    const bool framed = ThmBarFrame(t, &frame) != 0;
    PackBrushRecord(&frame, b + 7);
    std::int16_t unit = 0, widthUnit = 0;
    PutF64(b + 15, ThmBarWidth(t, &widthUnit));
    PutF64(b + 23, ThmChartMaxSize(t, &unit));
    PutI16(b + 32, unit);
    int h = 0, v = 0;
    ThmChartPosition(t, &h, &v);
    b[34] = static_cast<unsigned char>(h);
    b[35] = static_cast<unsigned char>(v);
    b[36] = ThmBarsStacked(t) ? 1 : 0;
    b[37] = framed ? 1 : 0;
    int function = 0;
    b[38] = static_cast<unsigned char>(ThmChartSizeMode(t, &function));
    b[39] = static_cast<unsigned char>(function);
    w->Section(4, b, sizeof b);
    TplWriteSeries(w, 9, t);
}

void TplWriteDensity(TplWriter* w, const ThemeRec* t) {
    unsigned char b[20] = {};
    PutF64(b, ThmDensityDotValue(t));
    // 255 tells TplReadDensity that dot size and style are stored explicitly at 12 and 16; with
    // another value it derives them.
    b[8] = 255;
    const std::uint32_t c = ThmDensityDotColor(t);
    b[9] = static_cast<unsigned char>(c >> 16);
    b[10] = static_cast<unsigned char>(c >> 8);
    b[11] = static_cast<unsigned char>(c);
    PutI32(b + 12, ThmDensityDotSize(t));
    b[16] = ThmDensityDotStyle(t) ? 1 : 0;
    w->Section(5, b, sizeof b);
}

// Three fonts of 42 bytes each fill 0 to 125, and the two flags follow at 126 and 127.
void TplWriteLegendSettings(TplWriter* w, const ThemeRec* t) {
    unsigned char b[129] = {};
    PackFontStyleRecord(&t->titleFont, b);
    PackFontStyleRecord(&t->subtitleFont, b + 42);
    PackFontStyleRecord(&t->rangesFont, b + 84);
    b[126] = ThmLegendAscending(t) ? 1 : 0;
    b[127] = ThmLegendCount(t) ? 1 : 0;
    w->Section(6, b, sizeof b);
}

void TplWriteLegendTexts(TplWriter* w, const ThemeRec* t) {
    const int entries = ThmEntryCount(t);
    // Two elements more than there are entries: the title, the subtitle, then entries from 0 on.
    // Four entries give six elements and a length of 6 * 83 + 4 = 502.
    unsigned char* p = w->Array(7, entries + 2, kTplLegendTextSize);
    TplPutText(p, t->title, kTplTextSize);
    p[81] = 1;
    p[82] = (t->legendFlags & kThmLegendTitleUser) ? 1 : 0;
    p += kTplLegendTextSize;
    TplPutText(p, t->subtitle, kTplTextSize);
    p[81] = 1;
    p[82] = (t->legendFlags & kThmLegendSubtitleUser) ? 1 : 0;
    for (int i = 0; i < entries; ++i) {
        p += kTplLegendTextSize;
        const ThemeEntry* e = ThmEntryAt(t, i);
        // A missing entry leaves its element zeroed but still takes its slot, so later entries
        // keep their positions.
        if (!e) continue;
        TplPutText(p, e->legend, kTplTextSize);
        p[81] = (e->flags & kThmEntryShown) ? 1 : 0;
        p[82] = (e->flags & kThmEntryTextUser) ? 1 : 0;
    }
}

void TplWriteEntryStyles(TplWriter* w, int id, const ThemeRec* t, int first, int count) {
    unsigned char* p = w->Array(id, count, kTplEntryStyleSize);
    for (int i = 0; i < count; ++i) {
        const ThemeEntry* e = ThmEntryAt(t, first + i);
        if (e) TplPackStyle(e->styles, TplPresenceOf(e->flags), p + i * kTplEntryStyleSize);
    }
}

// Rounds n + 1 styles, entry 0 included, up to whole blocks: n = 511 needs 1 block and n = 512
// needs 2. The result must agree with the writing loop in ThmTemplateToBytes.
int TplValueBlocks(const ThemeRec* t) {
    return (t->s.n + 1 + kTplStyleBlock - 1) / kTplStyleBlock;
}

// The interpolator parameters a grid template keeps: those that do not follow
// from the table.
int TplGridKeptParams(const ThemeRec* t) {
    int n = 0;
    char name[65];
    for (int i = 0; ThmGridParamAt(t, i, name, sizeof name, nullptr); ++i)
        if (GridParamIsOther(name)) ++n;
    return n;
}

// Writes the settings (18), the kept parameters (19, left out when there are none) and the
// inflections (20). The grid object is used without a test, because ThmTemplateSectionCount
// returns 0 for a theme without one and saving stops there.
void TplWriteGrid(TplWriter* w, const ThemeRec* t) {
    const GridThemeObject* g = ThmGridObject(t);
    const int kept = TplGridKeptParams(t);
    unsigned char b[208] = {};
    TplPutText(b, ThmGridInterpolatorName(t), kTplTextSize);
    TplPutText(b + 81, ThmGridInterpolatorVersion(t), kTplTextSize);
    PutI16(b + 162, static_cast<std::int16_t>(std::lround(ThmGridBrightness(t))));
    PutI16(b + 164, static_cast<std::int16_t>(std::lround(ThmGridContrast(t))));
    PutU16(b + 166, static_cast<std::uint32_t>(ThmGridInflectionCount(t)));
    PutU16(b + 168, static_cast<std::uint32_t>(kept));
    PutI32(b + 172, ThmGridCellCount(t));
    b[176] = ThmGridGrayscale(t) ? 1 : 0;
    b[180] = g->spreadMethod;
    PutF64(b + 184, ReliefHorizontalAngle(t));
    PutF64(b + 192, ReliefVerticalAngle(t));
    PutF64(b + 200, ReliefVerticalScale(t));
    w->Section(18, b, sizeof b);
    if (kept > 0) {
        unsigned char* p = w->Array(19, kept, 172);
        char name[65];
        double value = 0;
        for (int i = 0; ThmGridParamAt(t, i, name, sizeof name, &value); ++i) {
            if (!GridParamIsOther(name)) continue;
            TplPutText(p, name, kTplTextSize);
            PutF64(p + 81, value);
            // Marks the value as present; TplReadGridParams takes 0.0 when this byte is zero.
            p[170] = 1;
            p += 172;
        }
    }
    const int count = ThmGridInflectionCount(t);
    unsigned char* p = w->Array(20, count, 12);
    // The spread method decides whether positions are stored as percentages or as values. Byte 8
    // of each element repeats the choice for a reader that found no spread method in the settings.
    const bool percent = GridSpreadByPercent(g->spreadMethod);
    for (int i = 0; i < count; ++i, p += 12) {
        PutF64(p, percent ? ThmGridInflectionPercent(t, i) : ThmGridInflectionValue(t, i));
        p[8] = percent ? 1 : 0;
        const std::uint32_t rgb = ThmGridInflectionColor(t, i);
        p[9] = static_cast<unsigned char>(rgb >> 16);
        p[10] = static_cast<unsigned char>(rgb >> 8);
        p[11] = static_cast<unsigned char>(rgb);
    }
}

// ---- reading ---------------------------------------------------------------------------

struct TplBody {
    const unsigned char* p;
    int length;
};

// A fixed body read into a zeroed buffer of the size the reader knows.
struct TplFixed {
    // Must hold the largest size a reader asks for, which is 236 for ranges.
    unsigned char b[240] = {};
    // How many bytes really came from the file, at most the known size. Readers test it before
    // using later fields, since missing bytes otherwise look like stored zeros.
    int length = 0;
    // A short body leaves the rest of the buffer zero, and bytes beyond the known size are
    // ignored.
    TplFixed(TplBody body, int size) {
        length = body.length < size ? body.length : size;
        if (length > 0) std::memcpy(b, body.p, static_cast<std::size_t>(length));
    }
};

// An array body: the count and stored element size, and a pointer to element i.
struct TplArray {
    int count = 0, size = 0;
    const unsigned char* first = nullptr;
    bool ok = false;
    explicit TplArray(TplBody body) {
        // Without room for count and size the array stays not ok, and first stays null.
        if (body.length < 4) return;
        count = GetU16(body.p);
        size = GetU16(body.p + 2);
        first = body.p + 4;
        // The elements must fit in the body after its 4-byte head: 3 elements of 16 need a length
        // of at least 52. At does no bounds check of its own and relies on this result.
        ok = static_cast<long>(count) * size <= body.length - 4;
    }
    // Element i copied into a zeroed buffer of the size the reader knows.
    std::vector<unsigned char> At(int i, int known) const {
        // Copies the smaller of the stored and the known size. Shorter elements are padded with
        // zeros and longer ones cut, so a reader can use its fixed offsets.
        std::vector<unsigned char> e(static_cast<std::size_t>(known), 0);
        std::memcpy(e.data(), first + static_cast<std::size_t>(i) * static_cast<std::size_t>(size),
                    static_cast<std::size_t>(size < known ? size : known));
        return e;
    }
};

Flag16 TplReadRanges(ThemeRec* t, TplBody body) {
    TplFixed f(body, 236);
    // Entries are resized first, so that the styles, bounds and legend texts of later sections
    // find their places.
    if (!ThmResizeEntries(t, f.b[0])) return 0;
    ThmSetRangeMethod(t, f.b[1]);
    if (!ThmSetIgnoreValue(t, GetF64(f.b + 3), f.b[2] ? 1 : 0)) return 0;
    ThmSetVariedStyles(t, f.b[15]);
    ThmSetStyleVariation(t, f.b[11], f.b[12], f.b[13], f.b[14]);
    // The inflection style ends at 16 + 110 = 126 and the base style at 236. A body that stops
    // earlier leaves the new theme's own style in place instead of setting zeros.
    if (f.length >= 126) {
        const TplStyle s = TplUnpackStyle(f.b + 16);
        ThmSetInflectionStyle(t, (s.presence & kTplHasSymbol) ? &s.set.symbol : nullptr,
                              (s.presence & kTplHasLine) ? &s.set.linePen : nullptr,
                              (s.presence & kTplHasBrush) ? &s.set.brush : nullptr, nullptr, nullptr);
    }
    if (f.length >= 236) {
        const TplStyle s = TplUnpackStyle(f.b + 126);
        ThmSetBaseStyles(t, (s.presence & kTplHasSymbol) ? &s.set.symbol : nullptr,
                         (s.presence & kTplHasLine) ? &s.set.linePen : nullptr,
                         (s.presence & kTplHasBrush) ? &s.set.brush : nullptr);
    }
    return 1;
}

// Sizes the entries, then restores the ignore value from the number or the text field, as byte 3
// says. With byte 2 clear, the ignore value is switched off.
Flag16 TplReadValuesSettings(ThemeRec* t, TplBody body) {
    TplFixed f(body, 94);
    if (!ThmEntriesRealloc(t, GetU16(f.b))) return 0;
    ThmValuesSetNumeric(t, f.b[3] ? 1 : 0);
    ThmSetVariedStyles(t, f.b[4]);
    if (!f.b[2]) return ThmSetIgnoreValue(t, 0, 0);
    if (f.b[3]) return ThmSetIgnoreValue(t, GetF64(f.b + 86), 1);
    return ThmSetIgnoreText(t, TplGetText(f.b + 5, kTplTextSize).c_str(), 1);
}

Flag16 TplReadGraduated(ThemeRec* t, TplBody body) {
    TplFixed f(body, 104);
    if (!ThmSetIgnoreValue(t, GetF64(f.b + 95), f.b[94] ? 1 : 0)) return 0;
    SymbolStyle pos{}, neg{};
    UnpackSymbolStyleRecord(f.b, &pos);
    UnpackSymbolStyleRecord(f.b + 46, &neg);
    ThmSetGraduatedSymbol(t, &pos);
    ThmSetNegativeSymbol(t, &neg, f.b[92] ? 1 : 0);
    ThmSetChartSizeMode(t, 1, f.b[93]);
    return 1;
}

// The series count comes first and can fail; the brushes follow in a section of their own.
Flag16 TplReadPie(ThemeRec* t, TplBody body) {
    TplFixed f(body, 28);
    if (!ThmSetSeriesCount(t, f.b[0])) return 0;
    PenStyle pen{};
    UnpackPenRecord(f.b + 1, &pen);
    ThmSetChartBorderPen(t, &pen);
    ThmSetChartMaxSize(t, GetF64(f.b + 7), GetI16(f.b + 16));
    ThmSetPieAngle(t, GetI16(f.b + 18));
    ThmSetChartPosition(t, f.b[20], f.b[21]);
    ThmSetPieHalf(t, f.b[22] ? 1 : 0);
    ThmSetChartSizeMode(t, f.b[23], f.b[25]);
    ThmSetPieClockwise(t, f.b[24] ? 1 : 0);
    return 1;
}

Flag16 TplReadBar(ThemeRec* t, TplBody body) {
    TplFixed f(body, 42);
    if (!ThmSetSeriesCount(t, f.b[0])) return 0;
    PenStyle pen{};
    UnpackPenRecord(f.b + 1, &pen);
    ThmSetChartBorderPen(t, &pen);
    BrushStyle frame{};
    UnpackBrushRecord(f.b + 7, &frame);
    // The section holds one unit, applied to the maximum size and to the bar width.
    const std::int16_t unit = GetI16(f.b + 32);
    ThmSetChartMaxSize(t, GetF64(f.b + 23), unit);
    ThmSetBarWidth(t, GetF64(f.b + 15), unit);
    ThmSetBarFrame(t, &frame, f.b[37] ? 1 : 0);
    ThmSetChartPosition(t, f.b[34], f.b[35]);
    ThmSetBarsStacked(t, f.b[36] ? 1 : 0);
    ThmSetChartSizeMode(t, f.b[38], f.b[39]);
    return 1;
}

Flag16 TplReadDensity(ThemeRec* t, TplBody body) {
    TplFixed f(body, 20);
    ThmDensitySetDotColor(
        t, (static_cast<std::uint32_t>(f.b[9]) << 16) | (static_cast<std::uint32_t>(f.b[10]) << 8) | f.b[11]);
    // Any marker but 255 means that size and style are not read from the body: the style becomes 1
    // and the size 3 for marker 0, else 2.
    if (f.b[8] == 255) {
        ThmDensitySetDotStyle(t, f.b[16]);
        ThmDensitySetDotSize(t, GetI32(f.b + 12));
    } else {
        ThmDensitySetDotStyle(t, 1);
        ThmDensitySetDotSize(t, f.b[8] == 0 ? 3 : 2);
    }
    return 1;
}

Flag16 TplReadLegendSettings(ThemeRec* t, TplBody body) {
    TplFixed f(body, 129);
    UnpackFontStyleRecord(f.b, &t->titleFont);
    UnpackFontStyleRecord(f.b + 42, &t->subtitleFont);
    UnpackFontStyleRecord(f.b + 84, &t->rangesFont);
    ThmSetLegendAscending(t, f.b[126] ? 1 : 0);
    ThmSetLegendCount(t, f.b[127] ? 1 : 0);
    return 1;
}

Flag16 TplReadLegendTexts(ThemeRec* t, TplBody body) {
    const TplArray a(body);
    if (!a.ok) return 0;
    const int entries = ThmEntryCount(t);
    for (int i = 0; i < a.count; ++i) {
        const std::vector<unsigned char> e = a.At(i, kTplLegendTextSize);
        const std::string text = TplGetText(e.data(), kTplTextSize);
        const int user = e[82] ? 1 : 0;
        if (i == 0) {
            ThmSetLegendTitle(t, text.c_str(), user);
        } else if (i == 1) {
            ThmSetLegendSubtitle(t, text.c_str(), user);
        } else if (i - 2 < entries) {
            ThmEntrySetLegendText(t, i - 2, text.c_str(), user);
            ThmEntrySetShown(t, i - 2, 1);
        }
    }
    return 1;
}

Flag16 TplReadSeriesBrushes(ThemeRec* t, TplBody body) {
    const TplArray a(body);
    if (!a.ok) return 0;
    for (int i = 0; i < a.count; ++i) {
        const std::vector<unsigned char> e = a.At(i, kStoredBrushSize);
        BrushStyle brush{};
        UnpackBrushRecord(e.data(), &brush);
        ThmSetSeriesBrush(t, i, &brush);
    }
    return 1;
}

// Element i goes to entry *next + i, and *next then moves on by the count. This lets section 21
// continue where the block before it stopped.
Flag16 TplReadEntryStyles(ThemeRec* t, TplBody body, int* next) {
    const TplArray a(body);
    if (!a.ok) return 0;
    for (int i = 0; i < a.count; ++i) {
        const std::vector<unsigned char> e = a.At(i, kTplEntryStyleSize);
        TplApplyEntryStyle(t, *next + i, TplUnpackStyle(e.data()));
    }
    *next += a.count;
    return 1;
}

Flag16 TplReadBounds(ThemeRec* t, TplBody body) {
    const TplArray a(body);
    if (!a.ok) return 0;
    for (int i = 0; i < a.count; ++i) {
        const std::vector<unsigned char> e = a.At(i, 16);
        // Bounds are stored from entry 1 on, so element 0 belongs to entry 1. Elements without an
        // entry are skipped, while a refused range fails the whole template.
        if (ThmEntryAt(t, i + 1) && !ThmSetEntryBounds(t, i + 1, GetF64(e.data()), GetF64(e.data() + 8)))
            return 0;
    }
    return 1;
}

Flag16 TplReadValueList(ThemeRec* t, TplBody body, bool numbers) {
    const TplArray a(body);
    if (!a.ok) return 0;
    // Set before the loop, so the theme is already marked as holding numbers or texts when the
    // values go in.
    t->valuesStored = 1;
    t->valuesNumeric = numbers ? 1 : 0;
    for (int i = 0; i < a.count; ++i) {
        // Surplus values are dropped without an error once the entries run out.
        if (!ThmEntryAt(t, i + 1)) break;
        const std::vector<unsigned char> e = a.At(i, numbers ? 8 : kTplTextSize);
        const Flag16 ok = numbers ? ThmEntrySetNumber(t, i + 1, GetF64(e.data()))
                                  : ThmEntrySetText(t, i + 1, TplGetText(e.data(), kTplTextSize).c_str());
        if (!ok) return 0;
    }
    return 1;
}

// What the grid sections hand on to the ones after them: the spread method
// (99 until a section gives it) and the inflection count of the settings.
struct TplGridState {
    int spread = 99;
    // -1 means that no settings section has been read, in which case the inflection count is left
    // alone at the end.
    int count = -1;
};

Flag16 TplReadGridSettings(ThemeRec* t, TplBody body, TplGridState* st) {
    TplFixed f(body, 208);
    ThmGridSetInterpolatorName(t, TplGetText(f.b, kTplTextSize).c_str());
    ThmGridSetInterpolatorVersion(t, TplGetText(f.b + 81, kTplTextSize).c_str());
    ThmGridSetBrightness(t, GetI16(f.b + 162));
    ThmGridSetContrast(t, GetI16(f.b + 164));
    ThmGridSetGrayscale(t, f.b[176] ? 1 : 0);
    st->count = GetU16(f.b + 166);
    // The count is checked against the limit before it reaches the theme, and the inflections must
    // exist before section 20 fills them.
    if (st->count > kGridMaxInflections || !ThmGridSetInflectionCountRaw(t, st->count)) return 0;
    ThmGridSetCellCount(t, GetI32(f.b + 172));
    // The spread method needs byte 180 present and a value from 0 to 3. Otherwise st->spread stays
    // 99 and the first inflection decides.
    if (f.length >= 181 && f.b[180] <= 3) {
        st->spread = f.b[180];
        ThmGridSetSpreadMethod(t, st->spread);
    }
    if (f.length >= 185) {
        ReliefSetHorizontalAngle(t, GetF64(f.b + 184));
        ReliefSetVerticalAngle(t, GetF64(f.b + 192));
        ReliefSetVerticalScale(t, GetF64(f.b + 200));
    }
    return 1;
}

Flag16 TplReadGridParams(ThemeRec* t, TplBody body) {
    const TplArray a(body);
    if (!a.ok) return 0;
    for (int i = 0; i < a.count; ++i) {
        const std::vector<unsigned char> e = a.At(i, 172);
        const std::string name = TplGetText(e.data(), kTplTextSize);
        // Nameless elements are skipped.
        if (!name.empty()) ThmGridSetParam(t, name.c_str(), e[170] ? GetF64(e.data() + 81) : 0.0);
    }
    return 1;
}

Flag16 TplReadGridInflections(ThemeRec* t, TplBody body, TplGridState* st) {
    const TplArray a(body);
    if (!a.ok) return 0;
    for (int i = 0; i < a.count; ++i) {
        const std::vector<unsigned char> e = a.At(i, 12);
        // No spread method came with the settings, so the percent flag of the first element
        // settles it for the theme.
        if (i == 0 && st->spread == 99) {
            st->spread = e[8] ? kGridKeepPercent : kGridKeepValue;
            ThmGridSetSpreadMethod(t, st->spread);
        }
        if (i >= ThmGridInflectionCount(t)) continue;
        // Positions are restored only for the two methods that keep them, by percent or by value.
        // With another method just the colour is taken.
        if (st->spread == kGridKeepPercent) ThmGridSetInflectionPercent(t, i, GetF64(e.data()));
        if (st->spread == kGridKeepValue) ThmGridSetInflectionValue(t, i, GetF64(e.data()));
        ThmGridSetInflectionColor(
            t, i,
            (static_cast<std::uint32_t>(e[9]) << 16) | (static_cast<std::uint32_t>(e[10]) << 8) | e[11]);
    }
    // Runs after the loop, so the positions and colours are in place when the count is set for
    // good.
    if (st->count >= 0) ThmGridSetInflectionCount(t, st->count);
    return 1;
}

// An unknown kind gives null, and the template is then refused.
ThemeRec* TplNewOfKind(int kind) {
    switch (kind) {
        case kThmRanges:
            return ThmNewRanges();
        case kThmBars:
            return ThmNewBar();
        case kThmPies:
            return ThmNewPie();
        case kThmGraduated:
            return ThmNewGraduated();
        case kThmDotDensity:
            return ThmNewDensity();
        case kThmValues:
            return ThmNewValues();
        case kThmGrid:
            return ThmNewGrid();
        default:
            return nullptr;
    }
}

// The path of a template name without its extension; empty for a name that
// could leave the folder.
std::string TplPath(const char* name) {
    // An empty result means "no path" to the callers, which check it before they touch a file.
    if (!ThmTemplateNameUsable(name)) return std::string();
    char folder[260] = {};
    ThmTemplateFolder(folder, sizeof folder);
    if (!folder[0]) return std::string();
    return std::string(folder) + name;
}

// The whole file of a template name; 0 when it cannot be read.
Flag16 TplReadFile(const char* name, std::vector<unsigned char>* out) {
    const std::string path = TplPath(name);
    if (path.empty()) return 0;
    FileHandle h = FileNewHandle(path.c_str(), kThmTemplateKind, 1);
    if (h < kFileHandleBase) return 0;
    Flag16 ok = 0;
    if (FileOpen(h, kFileAccessRead, nullptr) >= 0) {
        const std::int32_t length = FileGetLength(h);
        if (length >= 0) {
            out->assign(static_cast<std::size_t>(length), 0);
            // An empty file counts as read; ThmTemplateFromBytes then refuses it for its size. A
            // short read fails.
            ok = (length == 0 || FileRead(h, out->data(), length) == length) ? 1 : 0;
        }
        FileClose(h);
    }
    // The handle is released on both paths, but closed only if the open succeeded.
    FileRelease(h);
    return ok;
}

}  // namespace

Flag16 ThmTemplateNameUsable(const char* name) {
    // 1 to 64 bytes without path separators, drive colon, wildcards, quotes, angle brackets or a
    // pipe. A name such as "a/b" is refused for its separator, which would lead to another folder.
    if (!name || !name[0] || std::strlen(name) > 64 || std::strpbrk(name, "/\\:*?\"<>|")) return 0;
    for (const char* p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) < 32) return 0;
    return 1;
}

void ThmTemplateFolder(char* buffer, std::size_t size) {
    char folder[260] = {};
    PrefsGetKindFolder(kThmTemplateKind, folder, sizeof folder);
    // If no folder is set, it is ensured once and asked for again. The buffer ends up empty if
    // that fails too.
    if (!folder[0] && ThmTemplateFolderEnsure()) PrefsGetKindFolder(kThmTemplateKind, folder, sizeof folder);
    std::string text = folder;
    // The slash lets TplPath append the name directly. An empty folder stays empty, so that "/" is
    // not taken for one.
    if (!text.empty() && text.back() != '/') text += '/';
    StrCopyBounded(buffer, text.c_str(), size);
}

Flag16 ThmTemplateFileExists(const char* name) {
    const std::string base = TplPath(name);
    if (base.empty()) return 0;
    const std::string path = base + ".thm";
    // A folder whose name ends in ".thm" does not count as a template.
    return PathAccess(path.c_str(), 0) == 0 && !PathIsFolder(path.c_str()) ? 1 : 0;
}

// Checks the signature and reports the kind in byte 2. With a handle pointer the file stays open,
// its first three bytes already read, and the caller must close and release it; with null the file
// is closed again. On failure *handle is 0.
Flag16 ThmTemplateOpen(const char* name, FileHandle* handle, int* kind) {
    if (handle) *handle = 0;
    if (!ThmTemplateFileExists(name)) return 0;
    const std::string path = TplPath(name);
    if (path.empty()) return 0;
    FileHandle h = FileNewHandle(path.c_str(), kThmTemplateKind, 1);
    if (h < kFileHandleBase) return 0;
    if (FileOpen(h, kFileAccessRead, nullptr) < 0) {
        FileRelease(h);
        return 0;
    }
    unsigned char head[3] = {};
    const bool isTemplate = FileRead(h, head, 3) == 3 && GetU16(head) == kThmTemplateSignature;
    if (!isTemplate) {
        FileClose(h);
        FileRelease(h);
        return 0;
    }
    if (kind) *kind = head[2];
    if (handle) {
        *handle = h;
    } else {
        FileClose(h);
        FileRelease(h);
    }
    return 1;
}

Flag16 ThmTemplateFromBytes(const unsigned char* data, std::size_t size, ThemeRec** out) {
    *out = nullptr;
    if (size < 3 || GetU16(data) != kThmTemplateSignature) return 0;
    ThemeRec* t = TplNewOfKind(data[2]);
    if (!t) return 0;
    // The theme already exists here, so it has to be freed before leaving.
    if (size < 5) {  // no section count
        ThmFreeHandle(&t);
        return 0;
    }
    // The first section starts at byte 5, after signature (2), kind (1) and section count (2).
    const int sections = GetU16(data + 3);
    std::size_t at = 5;
    int styleIndex = 0;
    TplGridState grid;
    bool ok = true;
    for (int s = 0; s < sections && ok; ++s) {
        // A count that promises more sections than the data holds fails the template; the 4 header
        // bytes must be there before they are read.
        if (at + 4 > size) {
            ok = false;
            break;
        }
        const int id = GetU16(data + at), length = GetU16(data + at + 2);
        at += 4;
        if (at + static_cast<std::size_t>(length) > size) {
            ok = false;  // the body runs past the end: the next section is not where it says
            break;
        }
        const TplBody body{data + at, length};
        switch (id) {
            case 0:
                ok = TplReadRanges(t, body) != 0;
                break;
            case 1:
                ok = TplReadValuesSettings(t, body) != 0;
                break;
            case 2:
                ok = TplReadGraduated(t, body) != 0;
                break;
            case 3:
                ok = TplReadPie(t, body) != 0;
                break;
            case 4:
                ok = TplReadBar(t, body) != 0;
                break;
            case 5:
                ok = TplReadDensity(t, body) != 0;
                break;
            case 6:
                ok = TplReadLegendSettings(t, body) != 0;
                break;
            case 7:
                ok = TplReadLegendTexts(t, body) != 0;
                break;
            case 8:
            case 9:
                ok = TplReadSeriesBrushes(t, body) != 0;
                break;
            case 10:
                // Sections 10 and 12 start at entry 0, while 21 leaves the index as it is. A
                // values theme with n = 600 has 601 styles: 512 in section 12 and 89 in section
                // 21, which begins at entry 512.
                styleIndex = 0;
                ok = TplReadEntryStyles(t, body, &styleIndex) != 0;
                break;
            case 11:
                ok = TplReadBounds(t, body) != 0;
                break;
            case 12:
                styleIndex = 0;
                ok = TplReadEntryStyles(t, body, &styleIndex) != 0;
                break;
            case 21:
                ok = TplReadEntryStyles(t, body, &styleIndex) != 0;
                break;
            case 13:
            case 14:
                ok = TplReadValueList(t, body, id == 14) != 0;
                break;
            case 18:
                // Grid sections are refused in a theme of another kind, before their readers call
                // grid functions on it.
                ok = t->kind == kThmGrid && TplReadGridSettings(t, body, &grid) != 0;
                break;
            case 19:
                ok = t->kind == kThmGrid && TplReadGridParams(t, body) != 0;
                break;
            case 20:
                ok = t->kind == kThmGrid && TplReadGridInflections(t, body, &grid) != 0;
                break;
            default:
                break;  // unknown sections are skipped
        }
        // Advances by the stored length, not by what the reader used, so bodies longer than
        // expected and unknown ids are stepped over correctly.
        at += static_cast<std::size_t>(length);
    }
    // A failure in one section discards the theme, so the caller never sees a half-filled one.
    if (!ok) {
        ThmFreeHandle(&t);
        return 0;
    }
    *out = t;
    return 1;
}

Flag16 ThmTemplateLoad(const char* name, ThemeRec** theme) {
    *theme = nullptr;
    std::vector<unsigned char> bytes;
    int kind = 0;
    // A missing file or a wrong signature returns 0 without a message. An error is reported only
    // for a file that has the signature but whose contents cannot be read as a theme.
    if (!ThmTemplateOpen(name, nullptr, &kind) || !TplReadFile(name, &bytes)) return 0;
    if (!ThmTemplateFromBytes(bytes.data(), bytes.size(), theme)) {
        ReportError(1, kMsgThemeTemplateDamaged, name);
        return 0;
    }
    return 1;
}

// Must agree with what ThmTemplateToBytes writes, since the count goes into the header before the
// sections. A ranges theme with bounds, styles, legend settings and legend texts gives 1 + 1 + 1 +
// 1 + 1 = 5. The result 0 means the theme cannot be saved.
std::int32_t ThmTemplateSectionCount(const ThemeRec* t, const TemplateSaveOptions* o) {
    std::int32_t n = 0;
    switch (t->kind) {
        case kThmRanges:
            n = 1 + (o->rangeBounds ? 1 : 0) + (o->entryStyles ? 1 : 0);
            break;
        case kThmBars:
        case kThmPies:
            n = 2;
            break;
        case kThmGraduated:
        case kThmDotDensity:
            n = 1;
            break;
        case kThmValues:
            n = 1 + (o->values ? 1 : 0) + (o->entryStyles ? TplValueBlocks(t) : 0);
            break;
        case kThmGrid:
            if (!ThmGridObject(t)) return 0;
            // Settings and inflections, plus the parameter section, which TplWriteGrid leaves out
            // when nothing is kept.
            n = 2 + (TplGridKeptParams(t) > 0 ? 1 : 0);
            break;
        default:
            return 0;
    }
    return n + (o->legendSettings ? 1 : 0) + (o->legendTexts ? 1 : 0);
}

Flag16 ThmTemplateToBytes(const TemplateSaveOptions* o, const ThemeRec* t, std::vector<unsigned char>* out) {
    const std::int32_t sections = ThmTemplateSectionCount(t, o);
    if (sections <= 0) return 0;
    TplWriter w;
    // The header is completed before the next Grow, which may move the bytes and leave this
    // pointer stale.
    unsigned char* head = w.Grow(5);
    PutU16(head, kThmTemplateSignature);
    head[2] = t->kind;
    PutU16(head + 3, static_cast<std::uint32_t>(sections));
    switch (t->kind) {
        case kThmRanges: {
            TplWriteRanges(&w, t);
            if (o->rangeBounds) {
                // Entry 0 has no bounds, so entry i is stored in element i - 1. The styles below
                // do include entry 0 and therefore count n + 1.
                unsigned char* p = w.Array(11, t->s.n, 16);
                for (int i = 1; i <= t->s.n; ++i) {
                    double low = 0, high = 0;
                    ThmEntryRange(t, i, &low, &high);
                    PutF64(p + (i - 1) * 16, low);
                    PutF64(p + (i - 1) * 16 + 8, high);
                }
            }
            if (o->entryStyles) TplWriteEntryStyles(&w, 10, t, 0, t->s.n + 1);
            break;
        }
        case kThmBars:
            TplWriteBar(&w, t);
            break;
        case kThmPies:
            TplWritePie(&w, t);
            break;
        case kThmGraduated:
            TplWriteGraduated(&w, t);
            break;
        case kThmDotDensity:
            TplWriteDensity(&w, t);
            break;
        case kThmValues: {
            TplWriteValuesSettings(&w, t);
            if (o->values) {
                const bool numbers = ThmValuesNumeric(t) != 0;
                // The id tells the reader the element type: 14 for 8-byte numbers, 13 for text
                // fields.
                unsigned char* p = w.Array(numbers ? 14 : 13, t->s.n, numbers ? 8 : kTplTextSize);
                for (int i = 1; i <= t->s.n; ++i) {
                    if (numbers) {
                        PutF64(p + (i - 1) * 8, ThmEntryLowNumber(t, i));
                    } else {
                        char text[kTplTextSize] = {};
                        ThmEntryLowText(t, i, text, sizeof text);
                        TplPutText(p + (i - 1) * kTplTextSize, text, kTplTextSize);
                    }
                }
            }
            if (o->entryStyles) {
                const int total = t->s.n + 1;
                // The first block goes out as section 12, which resets the reader's index, and the
                // following ones as 21. They must be written in ascending order, because 21 does
                // not store its starting entry.
                for (int first = 0; first < total; first += kTplStyleBlock) {
                    const int count = total - first < kTplStyleBlock ? total - first : kTplStyleBlock;
                    TplWriteEntryStyles(&w, first == 0 ? 12 : 21, t, first, count);
                }
            }
            break;
        }
        case kThmGrid:
            TplWriteGrid(&w, t);
            break;
        default:
            return 0;
    }
    if (o->legendSettings) TplWriteLegendSettings(&w, t);
    if (o->legendTexts) TplWriteLegendTexts(&w, t);
    *out = std::move(w.bytes);
    return 1;
}

Flag16 ThmTemplateSave(const char* name, const TemplateSaveOptions* o, const ThemeRec* t) {
    std::vector<unsigned char> bytes;
    const std::string base = TplPath(name);
    // An unusable name, a null theme or a theme that cannot be stored returns 0 silently; a
    // message appears only when the write itself fails.
    if (base.empty() || !t || !ThmTemplateToBytes(o, t, &bytes)) return 0;
    const std::string path = base + ".thm";
    if (!FileWriteReplacing(path.c_str(), bytes)) {
        ReportError(1, kMsgThemeTemplateNotSaved, name);
        return 0;
    }
    return 1;
}

// ---- comparing ----------------------------------------------------------------------------

namespace {

// With `all` the five parts are compared whatever the flags say. Otherwise a's flags choose the
// parts, and b must have them too but may have more: if a has a brush and b a brush and a line,
// the brushes alone decide.
bool TplEntryStylesEqual(const ThemeEntry* a, const ThemeEntry* b, bool all) {
    const std::uint32_t parts =
        all ? (kThmEntryBrush | kThmEntrySymbol | kThmEntryLine | kThmEntryPen | kThmEntryFont)
            : (a->flags & (kThmEntryBrush | kThmEntrySymbol | kThmEntryLine | kThmEntryPen | kThmEntryFont));
    if (!all && (b->flags & parts) != parts) return false;
    if ((parts & kThmEntryBrush) && !BrushEqual(&a->styles.brush, &b->styles.brush)) return false;
    if ((parts & kThmEntrySymbol) && !SymbolEqual(&a->styles.symbol, &b->styles.symbol)) return false;
    if ((parts & kThmEntryLine) && !PenEqual(&a->styles.linePen, &b->styles.linePen)) return false;
    if ((parts & kThmEntryPen) && !PenEqual(&a->styles.borderPen, &b->styles.borderPen)) return false;
    if ((parts & kThmEntryFont) && !FontEqual(&a->styles.font, &b->styles.font)) return false;
    return true;
}

bool TplThreeEqual(const SymbolStyle& s1, const PenStyle& p1, const BrushStyle& b1, const SymbolStyle& s2,
                   const PenStyle& p2, const BrushStyle& b2) {
    return SymbolEqual(&s1, &s2) && PenEqual(&p1, &p2) && BrushEqual(&b1, &b2);
}

}  // namespace

// Returns 1 for equal themes and 0 for a difference or a null theme. The cheap checks on count and
// variation come first, then base, inflection and entry styles. withBounds adds the varied styles,
// the bounds and the legend texts.
Flag16 ThmCompareRanges(const ThemeRec* a, const ThemeRec* b, int withBounds) {
    if (!a || !b || a->s.n != b->s.n) return 0;
    int ua = 0, ma = 0, ia = 0, ub = 0, mb = 0, ib = 0;
    std::int32_t xa = 0, xb = 0;
    ThmGetStyleVariation(a, &ua, &ma, &ia, &xa);
    ThmGetStyleVariation(b, &ub, &mb, &ib, &xb);
    if (ua != ub || ma != mb || ia != ib || xa != xb) return 0;
    if (!TplThreeEqual(a->s.baseSymbol, a->s.baseLinePen, a->s.baseBrush, b->s.baseSymbol, b->s.baseLinePen,
                       b->s.baseBrush))
        return 0;
    if (!TplThreeEqual(a->s.inflection.symbol, a->s.inflection.linePen, a->s.inflection.brush,
                       b->s.inflection.symbol, b->s.inflection.linePen, b->s.inflection.brush))
        return 0;
    for (int i = 0; i <= a->s.n; ++i) {
        const ThemeEntry *ea = ThmEntryAt(a, i), *eb = ThmEntryAt(b, i);
        // Entry 0 is compared in all its parts, the ranges by the parts that a has set.
        if (!ea || !eb || !TplEntryStylesEqual(ea, eb, i == 0)) return 0;
    }
    if (!withBounds) return 1;
    if (ThmGetVariedStyles(a) != ThmGetVariedStyles(b)) return 0;
    for (int i = 1; i <= a->s.n; ++i) {
        double la = 0, ha = 0, lb = 0, hb = 0;
        ThmEntryRange(a, i, &la, &ha);
        ThmEntryRange(b, i, &lb, &hb);
        // Bounds are compared exactly, without a tolerance.
        if (la != lb || ha != hb) return 0;
        // The entries are known to exist, since the loop above returned for a missing one. 80
        // characters is the length of text a template keeps.
        if (std::strncmp(ThmEntryAt(a, i)->legend, ThmEntryAt(b, i)->legend, 80) != 0) return 0;
    }
    return 1;
}

// Compares the count, the varied styles and the entry styles. The values of the entries are not
// looked at, so two themes with different values but the same styles count as equal.
Flag16 ThmCompareValues(const ThemeRec* a, const ThemeRec* b) {
    if (!a || !b || a->s.n != b->s.n || ThmGetVariedStyles(a) != ThmGetVariedStyles(b)) return 0;
    for (int i = 0; i <= a->s.n; ++i) {
        const ThemeEntry *ea = ThmEntryAt(a, i), *eb = ThmEntryAt(b, i);
        if (!ea || !eb || !TplEntryStylesEqual(ea, eb, i == 0)) return 0;
    }
    return 1;
}
