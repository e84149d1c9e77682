// The theme's values as its dialogs show them.
#include "themes/thmdlgvalues.h"

#include <cfloat>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/messages.h"
#include "pwlwin/src/pwl_ctl.h"
#include "res/msgids.h"
#include "themes/theme.h"
#include "themes/thmranges.h"
#include "values/value.h"

namespace {

// The bounds of the classes folded by `better` (keeps the smaller or the larger).
template <typename Better>
Flag16 ThmDlgEntryBound(const ThemeRec* theme, ValueCell* out, double start, Better better) {
    if (!theme || !out || theme->s.n < 1 || !theme->s.entries) return 0;
    double found = start;
    for (std::int32_t i = 1; i <= theme->s.n; ++i) {
        const ThemeEntry& e = theme->s.entries[i];
        for (const ValueCell* bound : {&e.low, &e.high}) {
            double x = 0;
            if (!bound->type) continue;
            if (!ValueToDoubleOrDate(bound, &x)) {
                ErrClear();
                continue;
            }
            if (better(x, found)) found = x;
        }
    }
    // A value of the first bound's own type: whole numbers stay whole (they
    // round to whole steps), dates stay dates.
    const int type = theme->s.entries[1].low.type;
    if (type == kValInteger || type == kValSmallInt || type == kValDecimal) {
        FreeValue(out);
        return MakeNumberValue(found, type, out);
    }
    return MakeValueFromDouble(found, type, out);
}

std::string ThmDlgStepText(double step) {
    char text[32] = {};
    FormatNumberAuto(step, text, sizeof text, 1);
    return text;
}

}  // namespace

Flag16 ThmEntryValueMin(const ThemeRec* theme, ValueCell* out) {
    return ThmDlgEntryBound(theme, out, DBL_MAX, [](double x, double best) { return x < best; });
}

Flag16 ThmEntryValueMax(const ThemeRec* theme, ValueCell* out) {
    // From the lowest double, so that bounds that are all negative are found.
    return ThmDlgEntryBound(theme, out, -DBL_MAX, [](double x, double best) { return x > best; });
}

int ThmRoundingSteps(const ValueCell* low, const ValueCell* high, double* steps, int max) {
    if (!low || low->type == kValDate) return 0;
    const double s = ThmDefaultRoundStep(low, high);
    const bool fractional = low->type == kValDecimal || low->type == kValFloat;
    const double first = fractional ? s * 1e-6 : 10, last = s * 100;
    int n = 0;
    // The comparison allows for the rounding of the repeated products.
    for (double step = first; step <= last * (1 + 1e-9) && n < max; step *= 10) steps[n++] = step;
    return n;
}

void DlgFillRoundingList(PwlWindow* dialog, int id, const ThemeRec* theme) {
    PwlWindow* combo = pwl_ctl_get(dialog, id);
    if (!combo || !theme) return;
    ValueCell low{}, high{};
    ThmEntryValueMin(theme, &low);
    ThmEntryValueMax(theme, &high);
    double steps[40];
    const int n = ThmRoundingSteps(&low, &high, steps, 40);
    FreeValue(&low);
    FreeValue(&high);
    pwl_list_clear(combo);
    pwl_list_insert(combo, -1, LoadResString(kStrPickerNone));
    const std::string current = ThmDlgStepText(ThmRoundStep(theme));
    int chosen = 0;
    for (int i = 0; i < n; ++i) {
        const std::string text = ThmDlgStepText(steps[i]);
        pwl_list_insert(combo, -1, text.c_str());
        if (text == current && !chosen) chosen = i + 1;
    }
    pwl_list_select(combo, chosen, 1);
}
