// Numbers and texts in dialog controls.
#include "commands/dlgvalues.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/ownerlist.h"
#include "commands/tablefacts.h"
#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/basics.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/piccontrol.h"
#include "frame/strutil.h"
#include "frame/winwrap.h"
#include "geometry/rect.h"
#include "mapwin/distance.h"
#include "mapwin/mapstatus.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_sysmetrics.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

constexpr double kRounding = 2.220446049250313e-16;
constexpr int kPictureControl = 25;

// The text in the program's neutral number form: no grouping, "." decimals.
std::string Neutral(const char* text) {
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
    for (const auto& [mark, value] : {std::pair<const char*, const std::string*>{"^0", &a}, {"^1", &b}}) {
        std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, 2, *value);
    }
    return text;
}

}  // namespace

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

Flag16 DlgTextToShort(const char* text, std::int16_t* value) {
    std::string t = Neutral(text);
    std::int16_t v = 0;
    if (!StrToShortEx(t.c_str(), &v, 0)) return 0;
    *value = v;
    return 1;
}

std::string DlgIntText(std::int32_t value) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(value));
    LocalizeNumberText(buffer, sizeof buffer);
    return buffer;
}

std::string DlgDoubleText(double value) {
    char buffer[80];
    FormatNumberAuto(value, buffer, sizeof buffer, 1);
    return buffer;
}

Flag16 DlgDoubleWithin(double value, double min, double max) {
    return value >= min - kRounding && value <= max + kRounding ? 1 : 0;
}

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

void WinSetNativeText(PwlWindow* window, const char* text) {
    if (pwl_win_is_valid(window) && window->native) pwl_win_set_title(window, text ? text : "");
}

void DlgLimitText(PwlWindow* dialog, int id, int maximum) {
    PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (c && c->native)
        pwl_native_driver()->control_op(c->native, PWLN_CT_LIMIT_TEXT, maximum, 0, nullptr, 0);
}

void DlgShowControl(PwlWindow* dialog, int id, int show) {
    PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!c) return;
    if (pwl_win_get_type(c) == kPictureControl)
        PicCtlSetEnabled(dialog, id, show ? 1 : 0);
    else
        pwl_win_enable(c, show ? 1 : 0);
    pwl_win_show(c, show ? 1 : 0);
}

void DlgEnableControl(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_win_enable(c, on ? 1 : 0);
}

void DlgSetChecked(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_ctl_set_checked(c, on ? 1 : 0);
}

bool DlgIsChecked(PwlWindow* dialog, int id) {
    PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    return c && pwl_ctl_is_checked(c);
}

void DlgCheckRadio(PwlWindow* dialog, int id, int first, int last) {
    PwlWindow* chosen = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!chosen) return;
    for (int i = first; i <= last; ++i) {
        PwlWindow* member = pwl_ctl_get(dialog, i);
        if (member) pwl_ctl_check_radio(chosen, &member, 1);
    }
}

void DlgFocusControl(PwlWindow* dialog, int id) {
    PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (c && c->native) pwl_native_driver()->set_focus(c->native);
}

void WinCenterPlace(const DlgPlaceRect& window, const DlgPlaceRect& parent, int screenWidth, int screenHeight,
                    int* left, int* top) {
    int x = parent.left + (parent.width - window.width) / 2;
    if (window.width > screenWidth || x < 0)
        x = 0;
    else if (x > screenWidth - window.width)
        x = screenWidth - window.width;
    int y = parent.top + 2 * (parent.height - window.height) / 5;
    if (window.height > screenHeight || y < 0)
        y = 0;
    else if (y > screenHeight - window.height)
        y = screenHeight - window.height;
    *left = x;
    *top = y;
}

Flag16 WinCenterOver(PwlWindow* window, PwlWindow* parent) {
    if (!pwl_win_is_valid(window)) return 0;
    int screenW = pwl_sys_metric(kPwlSmScreenWidth), screenH = pwl_sys_metric(kPwlSmScreenHeight);
    PwlRect own{}, over{};
    pwl_win_get_outer_rect(window, &own);
    DlgPlaceRect w{own.left, own.top, own.right - own.left, own.bottom - own.top};
    DlgPlaceRect p{0, 0, screenW, screenH};
    if (pwl_win_is_valid(parent)) {
        pwl_win_get_outer_rect(parent, &over);
        p = DlgPlaceRect{over.left, over.top, over.right - over.left, over.bottom - over.top};
    }
    int left = 0, top = 0;
    WinCenterPlace(w, p, screenW, screenH, &left, &top);
    PwlRect to{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
               static_cast<std::int16_t>(top + w.height), static_cast<std::int16_t>(left + w.width)};
    pwl_win_move(window, &to);
    return 1;
}

Flag16 DlgCenter(PwlWindow* dialog) {
    if (!pwl_win_is_valid(dialog) || !dialog->native) return 0;
    return WinCenterOver(dialog, pwl_win_get_parent(dialog));
}

Flag16 DlgAttachBitmaps(PwlWindow* dialog, int firstId, int firstBitmap, int count) {
    Flag16 all = 1;
    for (int i = 0; i < count; ++i) {
        BitmapRec* picture = BitmapRecordLoad(firstBitmap + i);
        if (!picture || !PicCtlCreate(dialog, firstId + i, picture, 0, 0, kPicFlagResize | kPicFlagToggle)) {
            GdiRecordFree(&picture);
            all = 0;
        }
    }
    return all;
}

void DlgToggleExpanded(PwlWindow* dialog, int firstId, int lastId, int buttonId, int expanded, int centre) {
    if (!pwl_win_is_valid(dialog)) return;
    int lowest = 0, highest = 0;
    bool any = false;
    for (int id = firstId; id <= lastId; ++id) {
        DlgShowControl(dialog, id, expanded);
        PwlWindow* c = pwl_ctl_get(dialog, id);
        if (!c) continue;
        PwlRect r{};
        pwl_win_get_outer_rect(c, &r);  // in the dialog's client area
        lowest = any ? std::max<int>(lowest, r.bottom) : r.bottom;
        highest = any ? std::min<int>(highest, r.top) : r.top;
        any = true;
    }
    // A dialog being made is shown first: before that the toolkit has not
    // given it its frame, and its showing would size it over every control.
    if (any && dialog->native && !pwl_native_driver()->is_visible(dialog->native)) pwl_win_show(dialog, 1);
    if (any) {
        // The window layer places a dialog by its client area.
        PwlRect outer{};
        pwl_win_get_outer_rect(dialog, &outer);
        int bottom = outer.top + (expanded ? lowest + 10 : highest);
        const int screen = pwl_sys_metric(kPwlSmScreenHeight);
        const int up = screen > 0 && bottom > screen ? std::min<int>(bottom - screen, outer.top) : 0;
        bottom -= up;
        const PwlRect to{static_cast<std::int16_t>(outer.top - up), outer.left,
                         static_cast<std::int16_t>(bottom), outer.right};
        pwl_win_move(dialog, &to);
        if (centre) DlgCenter(dialog);
    }
    if (PwlWindow* button = pwl_ctl_get(dialog, buttonId))
        pwl_win_set_title(button, LoadResString(expanded ? kStrDlgExpandLess : kStrDlgExpandMore));
}

int DlgTabStopNumbers(const char* text, int* numbers, int max) {
    int n = 0;
    const char* p = text ? text : "";
    if (max > 20) max = 20;
    while (*p && n < max) {
        std::int32_t v = 0;
        const char* end = StrToLongEx(p, &v, 0);
        if (!end) break;
        numbers[n++] = v;
        const char* semi = std::strchr(p, ';');
        if (!semi || !semi[1]) break;
        p = semi + 1;
    }
    return n;
}

void DlgSetTabStops(PwlWindow* dialog, int id, MessageId stops) {
    // The window layer's own list boxes lay out no tab stops; an owner-drawn
    // list draws its columns at them.
    int numbers[20];
    const int count = DlgTabStopNumbers(LoadResString(stops), numbers, 20);
    if (PwlWindow* list = dialog ? pwl_ctl_get(dialog, id) : nullptr)
        OwnerListSetTabStops(list, numbers, count);
}

Flag16 DlgGetLong(PwlWindow* dialog, int id, std::int32_t* value) {
    return DlgTextToLong(DlgControlText(dialog, id).c_str(), value);
}

Flag16 DlgGetInt(PwlWindow* dialog, int id, int* value) {
    std::int32_t v = 0;
    if (!DlgGetLong(dialog, id, &v)) return 0;
    *value = v;
    return 1;
}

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
    std::snprintf(a, sizeof a, "%g", min);
    std::snprintf(b, sizeof b, "%g", max);
    Refuse(dialog, id, Formatted(kMsgNumberOutOfRange, a, b).c_str());
    return 0;
}

Flag16 DlgGetPositiveDouble(PwlWindow* dialog, int id, double* value) {
    double v = 0;
    if (DlgGetDouble(dialog, id, &v) && v > 0) {
        *value = v;
        return 1;
    }
    Refuse(dialog, id, LoadResString(kMsgNumberNotPositive));
    return 0;
}

Flag16 DlgTextToTypedValue(const char* text, int type, ValueCell* cell) {
    if (!cell) return 0;
    const char* t = text ? text : "";
    cell->type = static_cast<std::uint8_t>(type);
    switch (type) {
        case kValString: {
            char* out = nullptr;
            int length = static_cast<int>(std::strlen(t));
            if (!AllocValueString(length + 1, cell, &out) || !out) return 0;
            std::memcpy(out, t, static_cast<std::size_t>(length) + 1);
            return 1;
        }
        case kValDecimal:
        case kValFloat:
            return DlgTextToDouble(t, &cell->num);
        case kValInteger:
            return DlgTextToLong(t, &cell->lng);
        case kValSmallInt:
            return DlgTextToShort(t, &cell->shrt);
        case kValDate:
            return DateParse(t, &cell->date) ? 1 : 0;
        case kValLogical: {
            char c = static_cast<char>(t[0] >= 'a' && t[0] <= 'z' ? t[0] - 32 : t[0]);
            cell->logical = c == 'T' || c == 'Y' ? 1 : 0;
            return 1;
        }
        default:
            return 0;
    }
}

Flag16 DlgGetTypedValue(PwlWindow* dialog, int id, int type, ValueCell* cell) {
    return DlgTextToTypedValue(DlgControlText(dialog, id).c_str(), type, cell);
}

Flag16 DlgCheckColumnName(PwlWindow* dialog, int id, const char* name) {
    Flag16 ok = 0;
    if (!IsValidIdentifier(name ? name : ""))
        ReportError(kSevError, kMsgBadColumnName, name ? name : "");
    else
        ok = NewColumnNameAcceptable(name);
    if (!ok && id)
        if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_ctl_set_text_sel(c, 0, 32767);
    return ok;
}

namespace {

// A text of the program's character set in a control, which shows UTF-8 (the
// degree sign is the one such character these texts hold).
void DlgSetShownText(PwlWindow* dialog, int id, const std::string& text) {
    std::string utf8(text.size() * 4 + 1, '\0');
    if (!CsToUtf8(text.c_str(), SysCharset(), utf8.data(), utf8.size())) utf8 = text;
    DlgSetItemText(dialog, id, utf8.c_str());
}

}  // namespace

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

double DlgSetDistanceValue(PwlWindow* dialog, int id, double value, const UnitDisplayFormat* format) {
    char text[101] = {};
    FormatDistanceText(text, sizeof text, value, format);
    DlgSetShownText(dialog, id, text);
    double shown = value;
    DlgGetDouble(dialog, id, &shown);
    return shown;
}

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
        DlgGetDouble(dialog, id, &shown);
    }
    return shown;
}

double DlgSetMeasureText(PwlWindow* dialog, int id, int labelId, double value,
                         const UnitDisplayFormat* format, int method) {
    char number[101] = {};
    FormatDistanceText(number, sizeof number, value, format);
    const std::string unit = std::string(UnitLongName(format->unit)).substr(0, 40);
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
    std::int16_t kind = static_cast<std::int16_t>(method);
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

void DlgSetPointValue(DPoint* shown, PwlWindow* dialog, int firstId, int firstLabelId, const DPoint& point,
                      const UnitDisplayFormat* format) {
    const double x = DlgSetDistanceText(dialog, firstId, firstLabelId, point.x, format);
    const double y =
        DlgSetDistanceText(dialog, firstId + 1, firstLabelId ? firstLabelId + 1 : 0, point.y, format);
    if (shown) *shown = DPoint{x, y};
}

void DlgSetRectValue(double shown[4], PwlWindow* dialog, int firstId, int firstLabelId, const double rect[4],
                     const UnitDisplayFormat* format) {
    for (int i = 0; i < 4; ++i) {
        const double v =
            DlgSetDistanceText(dialog, firstId + i, firstLabelId ? firstLabelId + i : 0, rect[i], format);
        if (shown) shown[i] = v;
    }
}

std::string DlgResItem(MessageId list, int n) {
    const std::string all = LoadResString(list);
    std::size_t at = 0;
    for (int i = 0; i < n && at != std::string::npos; ++i) {
        at = all.find(';', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return std::string();
    const std::size_t end = all.find(';', at);
    return all.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

int ListCollectSelectedTexts(PwlWindow* list, std::vector<std::string>* texts) {
    if (!texts) return 0;
    texts->clear();
    const int n = list ? pwl_list_count(list) : 0;
    for (int i = 0; i < n; ++i) {
        if (!pwl_list_is_selected(list, i)) continue;
        char text[256] = {};
        pwl_list_get_text(list, i, text, sizeof text);
        if (text[0]) texts->push_back(text);
    }
    return static_cast<int>(texts->size());
}
