// Automatic legend texts, legend number formats and the default title.
#include "themes/thmlegend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "themes/thmgrid.h"
#include "themes/thmranges.h"
#include "themes/thmstyles.h"

namespace {

// Decides whether an entry's legend text may be replaced: a text marked as the user's survives
// unless the caller forces the rebuild. Callers ask before Put, because Put itself checks nothing.
bool WriteAllowed(const ThemeEntry& e, int force) {
    return force || !(e.flags & kThmEntryTextUser);
}

// Clearing the user mark keeps the text automatic, so the next unforced rebuild is free to replace
// it. A text longer than the legend field is cut to fit.
void Put(ThemeEntry& e, const char* text) {
    StrCopyBounded(e.legend, text, sizeof e.legend);
    e.flags &= ~kThmEntryTextUser;
}

// The digits of the theme's legend numbers, worked out once for all its entries
// (they depend on every bound), and whether they are written in scientific form.
struct LegendFormat {
    // Only the scientific form uses this count; the plain form has a fixed precision in
    // ValueFormatForLegend.
    std::int32_t digits;
    Flag16 scientific;
};

LegendFormat LegendFormatOf(const ThemeRec* t) {
    return {ThmLegendDigits(t, t->kind), ThmRangeBoundValue(t)};
}

// The limit counts characters without the terminator, hence the added one: a limit of 20 hands
// over a size of 21. The local buffer caps larger limits at 95 characters.
std::string FormatCell(const LegendFormat& f, const ValueCell* cell, std::size_t limit) {
    char text[96] = {};
    ValueFormatForLegend(cell, text, limit + 1 < sizeof text ? limit + 1 : sizeof text, f.digits,
                         f.scientific);
    return text;
}

// Wraps the number in a temporary float cell so that it takes the same path as the bounds stored
// in entries, then releases the cell once the text has been copied out.
std::string LegendNumberText(const LegendFormat& f, double x, std::size_t limit) {
    ValueCell c{};
    MakeNumberValue(x, kValFloat, &c);
    std::string s = FormatCell(f, &c, limit);
    FreeValue(&c);
    return s;
}

// Dates and texts fail this test, which makes ThmLegendDigits return 0 for themes built on them.
bool IsNumberType(int type) {
    return type == kValDecimal || type == kValInteger || type == kValSmallInt || type == kValFloat;
}

// Automatic frame texts: empty, or not set by the user.
bool Automatic(const ThemeEntry& e) {
    // An empty text counts as automatic even when the user mark is set, which WriteAllowed does
    // not do. Legend frames therefore fill blanks that an unforced ThmBuildLegendTexts would leave
    // alone.
    return e.legend[0] == 0 || !(e.flags & kThmEntryTextUser);
}

void PutAutomatic(ThemeEntry& e, const char* text) {
    if (Automatic(e)) Put(e, text);
}

// Judges the whole theme by entry 1. The flags are tested in a fixed order, so an entry with both
// brush and line bits yields 3. A missing entry, or one with none of the three bits, yields 4.
// ThmCheckApply uses the same numbers for brush, line and symbol.
int ClassFromEntry(const ThemeRec* t) {
    const ThemeEntry* e = ThmEntryAt(t, 1);
    if (!e) return 4;
    if (e->flags & kThmEntryBrush) return 3;
    if (e->flags & kThmEntryLine) return 2;
    if (e->flags & kThmEntrySymbol) return 1;
    return 4;
}

}  // namespace

// Prints the number and counts characters from the first nonzero digit to the last nonzero one; a
// decimal point between them takes one count too. For example 0.0025 skips "0.00" and gives 2,
// while 1200 counts four digits but gives 2, since its last nonzero digit is the second.
std::int32_t ThmValueDigits(double x) {
    char text[64];
    // Fifteen significant digits hide the binary tail of a double: 0.1 prints as 0.1 and not as a
    // long fraction that would inflate the count.
    std::snprintf(text, sizeof text, "%.*g", 15, x);
    if (text[0] == '-') return 0;
    const char* p = text;
    bool point = false;
    // Leading zeros and a point among them only place the number, so they are skipped. The point
    // is remembered, because the loop below must not accept a second one.
    while (*p == '0' || (*p == '.' && !point)) {
        if (*p == '.') point = true;
        ++p;
    }
    std::int32_t count = 0, upToLast = 0;
    for (; *p; ++p) {
        if (*p == '.') {
            if (point) break;
            point = true;
            ++count;
            continue;
        }
        // The exponent's "e" stops the count here, so 1e+20 gives 1. Text such as "inf" or "nan"
        // stops at once and gives 0.
        if (*p < '0' || *p > '9') break;
        ++count;
        // Recording the count only at nonzero digits drops trailing zeros from the result.
        if (*p != '0') upToLast = count;
    }
    return upToLast;
}

// One representative number decides for the whole legend, so its rows never mix the two notations:
// the top bound for ranges, the size value for bars, pies and graduated symbols, the dot value for
// dot density. Other kinds stay plain.
Flag16 ThmRangeBoundValue(const ThemeRec* t) {
    double v = 0;
    switch (t->kind) {
        case kThmRanges: {
            const ThemeEntry* e = ThmEntryAt(t, t->s.n);
            // Entries are numbered from 1, so entry n holds the highest range. An empty bound is
            // skipped, and a failed conversion has its error cleared because the legend can do
            // without it.
            if (e && t->s.n > 0 && e->high.type && !ValueToDoubleOrDate(&e->high, &v)) ErrClear();
            break;
        }
        case kThmBars:
        case kThmPies:
        case kThmGraduated:
            v = t->s.sizeValue;
            break;
        case kThmDotDensity:
            v = t->s.dotValue;
            break;
        default:
            return 0;
    }
    const double a = std::fabs(v);
    // The limits themselves count as scientific: 1e9 gives 1 and 999999999 gives 0. Zero is
    // excluded first, as it would otherwise pass the test for tiny numbers.
    return v != 0 && (a >= 1e9 || a <= 1e-9) ? 1 : 0;
}

// For ranges and values the entry bound needing the most digits sets the count for all of them:
// bounds 5, 120 and 1234 need 1, 2 and 4, so the result is 4.
std::int32_t ThmLegendDigits(const ThemeRec* t, int kind) {
    std::int32_t d = 0;
    switch (kind) {
        case kThmBars:
        case kThmPies:
        case kThmGraduated:
            d = ThmValueDigits(t->s.sizeValue);
            break;
        case kThmDotDensity:
            d = ThmValueDigits(t->s.dotValue);
            break;
        case kThmRanges:
        case kThmValues: {
            const ThemeEntry* e1 = ThmEntryAt(t, 1);
            // Entry 1 stands for the type of all entries. Without it, or when its low value is no
            // number, there are no digits to work out.
            if (!e1 || !IsNumberType(e1->low.type)) return 0;
            for (std::int32_t i = 1; i <= t->s.n; ++i) {
                const ThemeEntry& e = t->s.entries[i];
                for (const ValueCell* c : {&e.low, &e.high}) {
                    double x = 0;
                    if (!c->type) continue;
                    // Cells that do not convert are left out of the maximum rather than ending the
                    // search, and their error is cleared.
                    if (!ValueToDoubleOrDate(c, &x)) {
                        ErrClear();
                        continue;
                    }
                    d = std::max(d, ThmValueDigits(x));
                }
            }
            break;
        }
        default:
            return 0;
    }
    // More than 15 digits would go past what ThmValueDigits prints.
    return std::min(d, 15);
}

// Decimal and float cells are formatted here; other types go to ValueToText. The buffer is emptied
// before the cell is looked at, so a null cell returns 0 with an empty string in place.
Flag16 ValueFormatForLegend(const ValueCell* cell, char* buffer, std::size_t size, int digits,
                            int scientific) {
    if (!buffer || !size) return 0;
    buffer[0] = 0;
    if (!cell) return 0;
    if (cell->type == kValDecimal || cell->type == kValFloat) {
        double x = cell->num;
        // The e-notation writes one digit before the point, so the precision is one less than the
        // digits wanted: 12345 with 3 digits becomes 1.23e+04. The maximum keeps the precision
        // from going negative when digits is 0.
        if (scientific)
            std::snprintf(buffer, size, "%.*e", std::max(digits - 1, 0), x);
        else
            std::snprintf(buffer, size, "%.*g", 9, x);
        // Localizing comes last, since snprintf has to build the number first and the text is then
        // changed in place within the same size.
        LocalizeNumberText(buffer, size);
        return 1;
    }
    return ValueToText(cell, buffer, size, -1, 0);
}

Flag16 NumFormatForLegend(double x, int digits, char* buffer, std::size_t size, int, int scientific) {
    ValueCell c{};
    MakeNumberValue(x, kValFloat, &c);
    Flag16 ok = ValueFormatForLegend(&c, buffer, size, digits, scientific);
    FreeValue(&c);
    return ok;
}

// Writes the texts that follow from the theme's present bounds, sizes and expressions. Each kind
// fills its own entries, with entry 0 holding the text for all other values, or the dot value for
// dot density. Call it after the entries and the size or dot value are set, because the texts are
// read from them.
void ThmBuildLegendTexts(ThemeRec* t, int force) {
    ThemeSettings& s = t->s;
    if (!s.entries) return;
    switch (t->kind) {
        case kThmRanges: {
            if (WriteAllowed(s.entries[0], force)) Put(s.entries[0], LoadResString(kStrThemeAllOthers));
            const LegendFormat f = LegendFormatOf(t);
            for (std::int32_t i = 1; i <= s.n; ++i) {
                ThemeEntry& e = s.entries[i];
                if (!WriteAllowed(e, force)) continue;
                // Each bound is held to 20 characters, so one long number cannot crowd the other
                // out of the legend field.
                std::string text = FormatCell(f, &e.low, 20) + " " + LoadResString(kStrThemeRangeTo) + " " +
                                   FormatCell(f, &e.high, 20);
                Put(e, text.c_str());
            }
            return;
        }
        case kThmValues: {
            if (WriteAllowed(s.entries[0], force)) Put(s.entries[0], LoadResString(kStrThemeAllOthers));
            char expr[257] = {};
            int type = 0;
            // The result type is needed as well as the text: logical expressions are labelled by
            // the expression itself and not by a value.
            ThmGetExprTextFor(t, 0, expr, sizeof expr, &type);
            const LegendFormat f = LegendFormatOf(t);
            for (std::int32_t i = 1; i <= s.n; ++i) {
                ThemeEntry& e = s.entries[i];
                if (type == kValLogical) {
                    // These two are written whatever the user set.
                    const bool truth = e.low.type && ValueIsTrue(&e.low);
                    std::string text = truth ? "(" + std::string(expr) + ")"
                                             : std::string(LoadResString(kStrThemeNot)) + " (" + expr + ")";
                    StrCopyBounded(e.legend, text.c_str(), sizeof e.legend);
                    continue;
                }
                if (!WriteAllowed(e, force)) continue;
                Put(e, FormatCell(f, &e.low, 80).c_str());
            }
            return;
        }
        case kThmGraduated: {
            // Both signs need entries 1 to 6, so the two-bit field in the chart flags is not
            // enough by itself; fewer entries would put the loop below out of bounds.
            if (((s.chartFlags >> 7) & 3) != 0 && s.n >= 6) {
                const double v = s.sizeValue;
                // Three sample sizes per sign, largest at the outer ends. With a size value of
                // 200, entries 1 to 3 become -200, -100 and -20, and entries 6 down to 4 read 200,
                // 100 and 20.
                const double factor[3] = {1.0, 0.5, 0.1};
                const LegendFormat f = LegendFormatOf(t);
                for (int k = 0; k < 3; ++k) {
                    ThemeEntry& neg = s.entries[1 + k];
                    // The old value is released before its cell is cleared, or anything it holds
                    // would be lost. The low value is renewed even if the user's text stays.
                    FreeValue(&neg.low);
                    std::memset(&neg.low, 0, sizeof neg.low);
                    MakeNumberValue(-v * factor[k], kValFloat, &neg.low);
                    if (WriteAllowed(neg, force)) Put(neg, FormatCell(f, &neg.low, 20).c_str());
                    ThemeEntry& pos = s.entries[6 - k];
                    if (WriteAllowed(pos, force)) Put(pos, LegendNumberText(f, v * factor[k], 20).c_str());
                }
            } else if (s.n >= 1) {
                Put(s.entries[1], "");
            }
            return;
        }
        case kThmDotDensity: {
            char number[32] = {};
            // The size of 21 leaves room for 20 characters and the terminator.
            NumFormatForLegend(s.dotValue, 9, number, 21, 0, ThmRangeBoundValue(t));
            if (WriteAllowed(s.entries[0], force)) {
                std::string text = std::string(LoadResString(kStrThemeDotValue)) + " " + number;
                Put(s.entries[0], text.c_str());
            }
            s.entries[0].flags |= kThmEntryShown;
            return;
        }
        case kThmBars:
        case kThmPies:
            for (std::int32_t i = 1; i <= s.exprCount && i <= s.n; ++i) {
                ThemeEntry& e = s.entries[i];
                if (!WriteAllowed(e, force)) continue;
                char expr[257] = {};
                // Entries count from 1 and expressions from 0, hence the shift by one.
                ThmGetExprTextFor(t, i - 1, expr, sizeof expr, nullptr);
                Put(e, expr);
                e.flags |= kThmEntryShown;
            }
            return;
        default:
            return;
    }
}

// Builds the title from the table name, and for kinds without a title of their own also from the
// first expression. The final 0 passed to ThmSetLegendTitle contrasts with the 1 that
// ThmCopyLegendTexts passes for a user's title.
void ThmDefaultLegendTitle(ThemeRec* t) {
    char alias[32] = {};
    RecCopyName(t->s.table, alias, sizeof alias);
    std::string title;
    if (t->kind == kThmBars)
        title = MessageFill(LoadResString(kStrThemeBarTitle), {alias});
    else if (t->kind == kThmPies)
        title = MessageFill(LoadResString(kStrThemePieTitle), {alias});
    else if (t->kind == kThmGrid)
        title = ThmGridDefaultTitle(t);
    else {
        char expr[257] = {};
        ThmGetExprTextFor(t, 0, expr, sizeof expr, nullptr);
        title = MessageFill(LoadResString(kStrThemeTitle), {alias, expr});
    }
    ThmSetLegendTitle(t, title.c_str(), 0);
}

// Title, subtitle and entry texts are each guarded by their own user mark, so an unforced refresh
// can renew one and keep another. Forcing replaces them all.
void ThmRefreshLegend(ThemeRec* t, int force) {
    if (force || !(t->legendFlags & kThmLegendTitleUser)) ThmDefaultLegendTitle(t);
    if (force || !(t->legendFlags & kThmLegendSubtitleUser)) ThmSetLegendSubtitle(t, "", 0);
    ThmBuildLegendTexts(t, force);
}

// Fills a legend with frame texts in place of ones drawn from the data. Empty titles are refilled
// even when marked as the user's. Titles are set before the check for entries, so a theme without
// entries still gets them.
void ThmLegendRebuild(ThemeRec* t) {
    ThemeSettings& s = t->s;
    if (!t->title[0] || !(t->legendFlags & kThmLegendTitleUser))
        ThmSetLegendTitle(t, LoadResString(kStrThemeFrameTitle), 0);
    if (!t->subtitle[0] || !(t->legendFlags & kThmLegendSubtitleUser))
        ThmSetLegendSubtitle(t, LoadResString(kStrThemeFrameSubtitle), 0);
    if (!s.entries) return;
    switch (t->kind) {
        case kThmRanges:
            // The class is read from entry 1 before the style calls below work on the theme.
            s.dominantClass = static_cast<std::uint8_t>(ClassFromEntry(t));
            ThmDefaultStyles(t);
            ThmRampEntryStyles(t);
            for (std::int32_t i = 1; i <= s.n; ++i) {
                PutAutomatic(s.entries[i], LoadResString(kStrThemeFrameRange));
                s.entries[i].flags |= kThmEntryShown;
            }
            break;
        case kThmBars:
        case kThmPies:
            // Only an unset size is replaced, so a size worked out from data is kept.
            if (s.sizeValue == 0) s.sizeValue = 100;
            for (std::int32_t i = 1; i <= s.exprCount && i <= s.n; ++i) {
                PutAutomatic(s.entries[i],
                             LoadResString(t->kind == kThmBars ? kStrThemeFrameBar : kStrThemeFramePie));
                s.entries[i].flags |= kThmEntryShown;
            }
            break;
        case kThmGraduated:
            if (s.sizeValue == 0) s.sizeValue = 1;
            // Entries 1 to 3 are the negative sizes and 4 to 6 the positive ones, the same split
            // ThmBuildLegendTexts uses. The second limit covers themes with fewer entries.
            for (std::int32_t i = 1; i <= 3 && i <= s.n; ++i)
                PutAutomatic(s.entries[i], LoadResString(kStrThemeFrameNegative));
            for (std::int32_t i = 4; i <= 6 && i <= s.n; ++i)
                PutAutomatic(s.entries[i], LoadResString(kStrThemeFramePositive));
            ThmDefaultStyles(t);
            ThmBuildFixedEntries(t);
            break;
        case kThmDotDensity:
            PutAutomatic(s.entries[0], LoadResString(kStrThemeFrameDot));
            ThmDefaultStyles(t);
            ThmBuildFixedEntries(t);
            break;
        case kThmValues: {
            s.dominantClass = static_cast<std::uint8_t>(ClassFromEntry(t));
            std::int32_t coloured = 0;
            for (std::int32_t i = 0; i < s.n; ++i) {
                const std::uint32_t c = ThmEntryColor(t, i);
                // Black, white and the three greys listed do not count as coloured.
                if (c != 0 && c != 0x404040 && c != 0x808080 && c != 0xC0C0C0 && c != 0xFFFFFF) ++coloured;
            }
            // More than half must be coloured. The halving drops the remainder, so with 5 entries
            // three are needed and with 4 also three.
            s.colourDefaults = coloured > s.n / 2 ? 1 : 0;
            ThmDefaultStyles(t);
            const bool stored = t->valuesStored && t->valuesUse;
            const LegendFormat f = LegendFormatOf(t);
            // At most 16 entries get a text and are shown; later ones keep what they had.
            for (std::int32_t i = 1; i <= std::min(s.n, 16); ++i) {
                ThemeEntry& e = s.entries[i];
                // Stored values are labelled with the value itself. Otherwise the entry gets a
                // numbered placeholder, and only if its text is automatic.
                if (stored) {
                    Put(e, FormatCell(f, &e.low, 80).c_str());
                } else if (Automatic(e)) {
                    const std::string number = std::to_string(i);
                    Put(e, MessageFill(LoadResString(kStrThemeFrameValue), {number.c_str()}).c_str());
                }
                e.flags |= kThmEntryShown;
            }
            break;
        }
        default:
            break;
    }
}

// Carries the user's wording to another theme without carrying automatic texts, which describe the
// other theme's data. Fonts, legend order and the count setting are taken over in every case.
Flag16 ThmCopyLegendTexts(ThemeRec* t, const ThemeRec* o) {
    if (o->legendFlags & kThmLegendTitleUser) ThmSetLegendTitle(t, o->title, 1);
    if (o->legendFlags & kThmLegendSubtitleUser) ThmSetLegendSubtitle(t, o->subtitle, 1);
    t->titleFont = o->titleFont;
    t->subtitleFont = o->subtitleFont;
    t->rangesFont = o->rangesFont;
    // Only the order bit is replaced; the theme's other options stay its own. The next line treats
    // the count bit in the same way.
    t->s.options = (t->s.options & ~kThmOptAscending) | (o->s.options & kThmOptAscending);
    t->legendFlags = (t->legendFlags & ~kThmLegendCount) | (o->legendFlags & kThmLegendCount);
    // Entries are matched by number, and those beyond the shorter list are left untouched.
    const std::int32_t n = std::min(ThmEntryCount(t), ThmEntryCount(o));
    for (std::int32_t i = 0; i < n; ++i) {
        const ThemeEntry* from = ThmEntryAt(o, i);
        ThemeEntry* to = ThmEntryAt(t, i);
        if (!from || !to || !(from->flags & kThmEntryTextUser)) continue;
        StrCopyBounded(to->legend, from->legend, sizeof to->legend);
        // Without this mark the next unforced rebuild would overwrite the copied text.
        to->flags |= kThmEntryTextUser;
    }
    ThmRecomputeDefaults(t, 0);
    return 1;
}

// The inverse of ThmEntryLegendRow; change both together. For five ranges in descending order row
// 0 shows entry 5, row 4 shows entry 1 and row 5 shows entry 0. Bars and pies count by
// expressions, graduated symbols by a fixed six, and grid entries start at 0 with no row for
// others.
std::int32_t ThmLegendRowEntry(const ThemeSettings* s, int kind, int row) {
    const bool up = (s->options & kThmOptAscending) != 0;
    const int n = s->n;
    switch (kind) {
        case kThmBars:
        case kThmPies:
            return up ? row + 1 : s->exprCount - row;
        case kThmGraduated:
            return up ? row + 1 : 6 - row;
        case kThmDotDensity:
            return 0;
        case kThmGrid:
            return up ? row : n - row - 1;
        case kThmRanges:
        case kThmValues:
            if (row == n) return 0;
            return up ? row + 1 : n - row;
        default:
            return kind;
    }
}

// Undoes ThmLegendRowEntry: with five ranges in descending order entry 5 gives row 0 and entry 0
// gives row 5. In ascending order entry 5 gives row 4, while entry 0 stays in row 5.
std::int32_t ThmEntryLegendRow(const ThemeSettings* s, int kind, int entry) {
    const bool up = (s->options & kThmOptAscending) != 0;
    const int n = s->n;
    switch (kind) {
        case kThmBars:
        case kThmPies:
            return up ? entry - 1 : s->exprCount - entry;
        case kThmGraduated:
            return up ? entry - 1 : 6 - entry;
        case kThmDotDensity:
            return 0;
        case kThmGrid:
            return up ? entry : n - entry - 1;
        case kThmRanges:
        case kThmValues:
            if (entry == 0) return n;
            return up ? entry - 1 : n - entry;
        default:
            return kind;
    }
}
