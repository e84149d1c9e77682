// Numbers and texts in dialog controls.
#include "frame/dlgtext.h"

#include <cstdio>
#include <string>
#include <utility>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/basics.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/messages.h"
#include "core/strings.h"
#include "frame/distance.h"
#include "frame/strutil.h"
#include "geometry/rect.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// Moves numbers, texts and choices between dialog controls and program values. Readers take a
// control's text, bring it to neutral number form and parse it, storing a result only when it is
// accepted; the checked ones also warn and select the text for retyping. The distance writers
// format a value, show it and read it back, returning what the control now holds, so a caller can
// later tell an edited field from one that was only rounded. A missing dialog or control is
// tolerated throughout. The double range check allows this small tolerance.
constexpr double kRounding = 2.220446049250313e-16;

// The text in the program's neutral number form: no grouping, "." decimals.
std::string Neutral(const char* text) {
    // Text beyond the buffer is cut off before parsing, and a null text is treated as empty.
    char buffer[256];
    StrCopyBounded(buffer, text ? text : "", sizeof buffer);
    DelocalizeNumberText(buffer);
    return buffer;
}

// Refusal: the warning, then the whole text selected for retyping.
void Refuse(PwlWindow* dialog, int id, const char* text) {
    ShowWarningBox(text);
    if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_ctl_set_text_sel(c, 0, 32767);
}

std::string Formatted(MessageId id, const std::string& a, const std::string& b) {
    std::string text = LoadResString(id);
    // Replaces the first occurrence of each mark: "^0 to ^1" with 1 and 10 becomes "1 to 10". A
    // mark the message lacks is passed over, so translations may leave one out.
    for (const auto& [mark, value] : {std::pair<const char*, const std::string*>{"^0", &a}, {"^1", &b}}) {
        std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, 2, *value);
    }
    return text;
}

}  // namespace

// Parses into a local, so the caller's value is unchanged when 0 comes back. The pointer itself
// must not be null.
Flag16 DlgTextToLong(const char* text, std::int32_t* value) {
    std::string t = Neutral(text);
    std::int32_t v = 0;
    if (!StrToLongEx(t.c_str(), &v, 0)) return 0;
    *value = v;
    return 1;
}

Flag16 DlgTextToDouble(const char* text, double* value) {
    std::string t = Neutral(text);
    double v = 0;
    if (!StrToDoubleEx(t.c_str(), &v, 0)) return 0;
    *value = v;
    return 1;
}

// Parses directly as 16 bits instead of narrowing a long, so the range is judged by StrToShortEx.
Flag16 DlgTextToShort(const char* text, std::int16_t* value) {
    std::string t = Neutral(text);
    std::int16_t v = 0;
    if (!StrToShortEx(t.c_str(), &v, 0)) return 0;
    *value = v;
    return 1;
}

std::string DlgIntText(std::int32_t value) {
    char buffer[80];
    // The cast matches %ld on platforms where int32_t is not long.
    std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(value));
    LocalizeNumberText(buffer, sizeof buffer);
    return buffer;
}

std::string DlgDoubleText(double value) {
    char buffer[80];
    FormatNumberAuto(value, buffer, sizeof buffer, 1);
    return buffer;
}

// The limits themselves count as inside. With a minimum of 0, -1e-16 still passes and -1e-15 does
// not; a NaN fails both comparisons and gives 0.
Flag16 DlgDoubleWithin(double value, double min, double max) {
    return value >= min - kRounding && value <= max + kRounding ? 1 : 0;
}

std::string DlgResItem(MessageId list, int n) {
    const std::string all = LoadResString(list);
    std::size_t at = 0;
    // Skips n separators, so items count from 0. In "a;b;c" with n = 1, at moves to 2 and the next
    // separator is at 3, which gives "b"; with n = 3 the search runs out and the result is empty.
    for (int i = 0; i < n && at != std::string::npos; ++i) {
        at = all.find(';', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return std::string();
    const std::size_t end = all.find(';', at);
    return all.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A missing control reads as empty text, the same as a control that holds nothing.
std::string DlgControlText(PwlWindow* dialog, int id) {
    char buffer[256] = {};
    if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr)
        pwl_win_get_title(c, buffer, sizeof buffer);
    return buffer;
}

void DlgSetItemText(PwlWindow* dialog, int id, const char* text) {
    if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_win_set_title(c, text ? text : "");
}

void DlgSetInt(PwlWindow* dialog, int id, std::int32_t value) {
    DlgSetItemText(dialog, id, DlgIntText(value).c_str());
}

void DlgSetDouble(PwlWindow* dialog, int id, double value) {
    DlgSetItemText(dialog, id, DlgDoubleText(value).c_str());
}

void DlgEnableControl(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_win_enable(c, on ? 1 : 0);
}

void DlgSetChecked(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_ctl_set_checked(c, on ? 1 : 0);
}

// A missing control counts as not checked.
bool DlgIsChecked(PwlWindow* dialog, int id) {
    PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    return c && pwl_ctl_is_checked(c);
}

void DlgCheckRadio(PwlWindow* dialog, int id, int first, int last) {
    PwlWindow* chosen = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    // Without the chosen button nothing is touched, so the group keeps its present choice.
    if (!chosen) return;
    for (int i = first; i <= last; ++i) {
        PwlWindow* member = pwl_ctl_get(dialog, i);
        // Members are handed over one at a time as groups of one, so ids in the range that have no
        // control are skipped.
        if (member) pwl_ctl_check_radio(chosen, &member, 1);
    }
}

int DlgListChosenIndex(PwlWindow* dialog, int id) {
    PwlWindow* list = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    return list ? pwl_list_first_selected(list) : -1;
}

std::string DlgListChosenText(PwlWindow* dialog, int id) {
    PwlWindow* list = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!list) return "";
    char text[256] = {};
    int chosen = pwl_list_first_selected(list);
    // With no row chosen, the control's own text is returned instead.
    if (chosen >= 0)
        pwl_list_get_text(list, chosen, text, sizeof text);
    else
        pwl_win_get_title(list, text, sizeof text);
    return text;
}

Flag16 DlgListChoose(PwlWindow* dialog, int id, int index) {
    PwlWindow* list = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    // Refuses an index outside the list, including the -1 that DlgListChosenIndex gives for a
    // missing list.
    if (!list || index < 0 || index >= pwl_list_count(list)) return 0;
    return pwl_list_select(list, index, 1);
}

Flag16 DlgGetLong(PwlWindow* dialog, int id, std::int32_t* value) {
    return DlgTextToLong(DlgControlText(dialog, id).c_str(), value);
}

Flag16 DlgGetInt(PwlWindow* dialog, int id, int* value) {
    // Goes through an int32_t, because int* and std::int32_t* need not be the same type.
    std::int32_t v = 0;
    if (!DlgGetLong(dialog, id, &v)) return 0;
    *value = v;
    return 1;
}

// Both limits are allowed. With 1 to 10, the text "12" is refused with a message naming 1 and 10,
// and the caller's value stays as it was; unreadable text gets the same message.
Flag16 DlgGetIntChecked(PwlWindow* dialog, int id, std::int32_t* value, std::int32_t min, std::int32_t max) {
    std::int32_t v = 0;
    if (DlgGetLong(dialog, id, &v) && v >= min && v <= max) {
        *value = v;
        return 1;
    }
    Refuse(dialog, id, Formatted(kMsgIntegerOutOfRange, std::to_string(min), std::to_string(max)).c_str());
    return 0;
}

Flag16 DlgGetOptionalInt(PwlWindow* dialog, int id, std::int32_t* value, std::int32_t min, std::int32_t max,
                         std::int32_t fallback) {
    *value = fallback;
    // Empty text is a valid answer and yields the fallback without a warning, even if the fallback
    // lies outside the range. After a refusal the caller's value also holds the fallback, so the
    // result has to be tested.
    if (DlgControlText(dialog, id).empty()) return 1;
    std::int32_t v = fallback;
    if (!DlgGetIntChecked(dialog, id, &v, min, max)) return 0;
    *value = v;
    return 1;
}

Flag16 DlgGetIntInRange(PwlWindow* dialog, int id, int* value, int min, int max) {
    std::int32_t v = 0;
    if (!DlgGetIntChecked(dialog, id, &v, min, max)) return 0;
    *value = v;
    return 1;
}

Flag16 DlgGetDouble(PwlWindow* dialog, int id, double* value) {
    return DlgTextToDouble(DlgControlText(dialog, id).c_str(), value);
}

// Gives 0 both for unreadable text and for an unchanged number, so 0 alone does not signal an
// error. The comparison is exact and works best against the value a Dlg setter returned, which was
// itself read from the shown text.
Flag16 DlgGetDoubleChanged(PwlWindow* dialog, int id, double* value) {
    double v = 0;
    if (!value || !DlgGetDouble(dialog, id, &v) || v == *value) return 0;
    *value = v;
    return 1;
}

Flag16 DlgGetDoubleInRange(PwlWindow* dialog, int id, double* value, double min, double max) {
    double v = 0;
    if (DlgGetDouble(dialog, id, &v) && DlgDoubleWithin(v, min, max)) {
        *value = v;
        return 1;
    }
    char a[64], b[64];
    // The message shows the limits to six significant digits; the comparison above uses them in
    // full.
    std::snprintf(a, sizeof a, "%g", min);
    std::snprintf(b, sizeof b, "%g", max);
    Refuse(dialog, id, Formatted(kMsgNumberOutOfRange, a, b).c_str());
    return 0;
}

Flag16 DlgGetPositiveDouble(PwlWindow* dialog, int id, double* value) {
    double v = 0;
    // Zero is refused as well, and no tolerance applies here.
    if (DlgGetDouble(dialog, id, &v) && v > 0) {
        *value = v;
        return 1;
    }
    Refuse(dialog, id, LoadResString(kMsgNumberNotPositive));
    return 0;
}

namespace {

// A text of the program's character set in a control, which shows UTF-8 (the
// degree sign is the one such character these texts hold).
void DlgSetShownText(PwlWindow* dialog, int id, const std::string& text) {
    // A UTF-8 character takes at most four bytes, and one more is needed for the terminator.
    std::string utf8(text.size() * 4 + 1, '\0');
    // If the conversion fails, the text is shown unconverted rather than not at all.
    if (!CsToUtf8(text.c_str(), SysCharset(), utf8.data(), utf8.size())) utf8 = text;
    DlgSetItemText(dialog, id, utf8.c_str());
}

}  // namespace

// The result means different things by format. For plain numbers, or without a format, 1 means
// read and different from the value held; for degrees, minutes and seconds it means only that the
// text could be read, even if the value is the same.
Flag16 DlgGetCoordValue(PwlWindow* dialog, int id, const UnitDisplayFormat* format, double* value) {
    if (!value) return 0;
    if (!format || format->unit != kUnitDegree || format->display != 1) {
        double x = 0;
        if (!DlgGetDouble(dialog, id, &x) || x == *value) return 0;
        *value = x;
        return 1;
    }
    double x = 0;
    if (!DegreesFromText(DlgControlText(dialog, id).c_str(), &x)) return 0;
    *value = x;
    return 1;
}

// Returns the number as shown, not as passed: with three significant digits 12.3456 appears as
// 12.3, and 12.3 comes back. If the text does not read as a single number, the result is the value
// passed in.
double DlgSetDistanceValue(PwlWindow* dialog, int id, double value, const UnitDisplayFormat* format) {
    char text[101] = {};
    FormatDistanceText(text, sizeof text, value, format);
    DlgSetShownText(dialog, id, text);
    double shown = value;
    DlgGetDouble(dialog, id, &shown);
    return shown;
}

// With a label, the unit goes there and the control holds only the number. Without one, the unit
// follows the number, as a degree sign for plain degrees or after a blank for other units;
// degrees, minutes and seconds already carry their marks and get nothing added. The format must
// not be null.
double DlgSetDistanceText(PwlWindow* dialog, int id, int labelId, double value,
                          const UnitDisplayFormat* format) {
    char number[101] = {};
    FormatDistanceText(number, sizeof number, value, format);
    const std::string unit = std::string(UnitLongName(format->unit)).substr(0, 40);
    const bool dms = format->unit == kUnitDegree && format->display == 1;
    if (labelId) {
        DlgSetShownText(dialog, labelId, unit);
        DlgSetShownText(dialog, id, number);
    } else {
        std::string text = number;
        if (format->unit == kUnitDegree && !dms)
            text += LoadResString(kStrDegreeMark);
        else if (!dms)
            text += " " + unit;
        DlgSetShownText(dialog, id, text);
    }
    double shown = value;
    if (dms) {
        // Read back as degrees, minutes and seconds; the value held is replaced whatever it was.
        shown = 0;
        if (!DlgGetCoordValue(dialog, id, format, &shown)) shown = value;
    } else {
        // A failed read leaves shown untouched, so the value passed in is then the result.
        DlgGetDouble(dialog, id, &shown);
    }
    return shown;
}

double DlgSetMeasureText(PwlWindow* dialog, int id, int labelId, double value,
                         const UnitDisplayFormat* format, int method) {
    char number[101] = {};
    FormatDistanceText(number, sizeof number, value, format);
    const std::string unit = std::string(UnitLongName(format->unit)).substr(0, 40);
    // Method 0 is named spherical and 1 Cartesian; any other value gets the third wording.
    const std::string word = LoadResString(method == 0   ? kStrDistanceSpherical
                                           : method == 1 ? kStrDistanceCartesian
                                                         : kStrDistanceOther);
    if (labelId) {
        DlgSetShownText(dialog, labelId, unit + " " + word);
        DlgSetShownText(dialog, id, number);
    } else {
        DlgSetShownText(dialog, id, std::string(number) + " " + unit + " " + word);
    }
    double shown = value;
    DlgGetDouble(dialog, id, &shown);
    return shown;
}

double DlgSetDistanceBetween(PwlWindow* dialog, int id, int labelId, const DPoint& a, const DPoint& b,
                             const CoordSysRec* system, const UnitDisplayFormat* format, int coordUnit,
                             int method) {
    // Starts as the method asked for and is passed by address, so CSysDistance can report another
    // one. A request for 0 that comes back as 1 is labelled Cartesian.
    std::int16_t kind = static_cast<std::int16_t>(method);
    // The distance is asked for in the format's unit, which is also the unit named beside it.
    const double d = CSysDistance(&a, &b, system, format->unit, static_cast<std::int16_t>(coordUnit),
                                  static_cast<std::int16_t>(method), &kind, method == 2 ? 1 : 0);
    // A distance the system can only take in the plane says so.
    if (kind == 1) method = 1;
    return DlgSetMeasureText(dialog, id, labelId, d, format, method);
}

namespace {

double DlgSetRectSize(PwlWindow* dialog, int id, int labelId, int half, const DRect& rect,
                      const CoordSysRec* system, const UnitDisplayFormat* format, int coordUnit, int method,
                      bool horizontal) {
    // Sizes are taken along the middle lines, since on a sphere a width depends on where it is
    // measured. For a rectangle from (0,0) to (10,4) the width runs from (0,2) to (10,2), and with
    // half set it starts at the centre, (5,2). The height likewise runs from (5,0) or (5,2) to
    // (5,4).
    const double mx = (rect.x1 + rect.x2) / 2, my = (rect.y1 + rect.y2) / 2;
    const DPoint from = horizontal ? DPoint{half ? mx : rect.x1, my} : DPoint{mx, half ? my : rect.y1};
    const DPoint to = horizontal ? DPoint{rect.x2, my} : DPoint{mx, rect.y2};
    return DlgSetDistanceBetween(dialog, id, labelId, from, to, system, format, coordUnit, method);
}

}  // namespace

double DlgSetRectWidth(PwlWindow* dialog, int id, int labelId, int half, const DRect& rect,
                       const CoordSysRec* system, const UnitDisplayFormat* format, int coordUnit,
                       int method) {
    return DlgSetRectSize(dialog, id, labelId, half, rect, system, format, coordUnit, method, true);
}

double DlgSetRectHeight(PwlWindow* dialog, int id, int labelId, int half, const DRect& rect,
                        const CoordSysRec* system, const UnitDisplayFormat* format, int coordUnit,
                        int method) {
    return DlgSetRectSize(dialog, id, labelId, half, rect, system, format, coordUnit, method, false);
}

// The controls must have consecutive ids, x first and then y, and so must their labels. A
// firstLabelId of 0 means no labels and is passed on as 0 for y too, not as 1. The point returned
// through shown holds the values as displayed and may be left out.
void DlgSetPointValue(DPoint* shown, PwlWindow* dialog, int firstId, int firstLabelId, const DPoint& point,
                      const UnitDisplayFormat* format) {
    const double x = DlgSetDistanceText(dialog, firstId, firstLabelId, point.x, format);
    const double y =
        DlgSetDistanceText(dialog, firstId + 1, firstLabelId ? firstLabelId + 1 : 0, point.y, format);
    if (shown) *shown = DPoint{x, y};
}

void DlgSetRectValue(double shown[4], PwlWindow* dialog, int firstId, int firstLabelId, const double rect[4],
                     const UnitDisplayFormat* format) {
    // The four controls follow one another from firstId in the order of the array, and labels do
    // the same unless there are none. Each element is read before its shown value is stored, so
    // shown may be the same array as rect.
    for (int i = 0; i < 4; ++i) {
        const double v =
            DlgSetDistanceText(dialog, firstId + i, firstLabelId ? firstLabelId + i : 0, rect[i], format);
        if (shown) shown[i] = v;
    }
}
