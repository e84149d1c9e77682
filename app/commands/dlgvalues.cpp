// Numbers and texts in dialog controls.
#include "commands/dlgvalues.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "commands/ownerlist.h"
#include "commands/tablefacts.h"
#include "core/basics.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/piccontrol.h"
#include "frame/dlgtext.h"
#include "frame/winwrap.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_sysmetrics.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// Helpers that place, show, focus and read the controls of a dialog, mostly by looking a control
// up by its id and doing nothing when it is missing. Centring runs from DlgCenter, which finds the
// parent, through WinCenterOver, which measures and moves the window, to the plain arithmetic of
// WinCenterPlace. DlgToggleExpanded builds on DlgShowControl and DlgCenter to grow or shrink a
// dialog. Reading goes from the control's text through DlgTextToTypedValue into a cell the caller
// owns.
constexpr int kPictureControl = 25;

}  // namespace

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
    // A picture control is enabled through the picture layer's own call, other kinds through the
    // window's.
    if (pwl_win_get_type(c) == kPictureControl)
        PicCtlSetEnabled(dialog, id, show ? 1 : 0);
    else
        pwl_win_enable(c, show ? 1 : 0);
    pwl_win_show(c, show ? 1 : 0);
}

void DlgFocusControl(PwlWindow* dialog, int id) {
    PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (c && c->native) pwl_native_driver()->set_focus(c->native);
}

void WinCenterPlace(const DlgPlaceRect& window, const DlgPlaceRect& parent, int screenWidth, int screenHeight,
                    int* left, int* top) {
    // A parent at 100 and 400 wide with a window 200 wide gives 100 + 200 / 2 = 200. A window
    // wider than its parent gets a negative offset, which is fine until the screen's edge.
    int x = parent.left + (parent.width - window.width) / 2;
    // A window wider than the screen starts at 0, so its left edge stays in view and the excess
    // runs off to the right.
    if (window.width > screenWidth || x < 0)
        x = 0;
    else if (x > screenWidth - window.width)
        x = screenWidth - window.width;
    // Multiplied before dividing, so the integer division costs less than a pixel. A parent at 0
    // and 1000 high with a window 500 high gives 2 * 500 / 5 = 200, leaving 300 below.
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
    // The whole screen stands in until a valid parent replaces it.
    DlgPlaceRect p{0, 0, screenW, screenH};
    if (pwl_win_is_valid(parent)) {
        pwl_win_get_outer_rect(parent, &over);
        p = DlgPlaceRect{over.left, over.top, over.right - over.left, over.bottom - over.top};
    }
    int left = 0, top = 0;
    WinCenterPlace(w, p, screenW, screenH, &left, &top);
    // The rectangle takes top, left, bottom, right, unlike DlgPlaceRect, which takes left, top and
    // then the size. Width and height are those measured above, so the window moves without
    // changing size.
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
        // One missing bitmap or control does not stop the rest; it turns the result to 0. A record
        // is freed here when no control was made for it and is otherwise left with its control.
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
        // Hidden controls are measured as well: when the dialog shrinks, the top of the highest
        // one is where it has to end. Ids without a control are passed over, so the range may have
        // gaps.
        PwlWindow* c = pwl_ctl_get(dialog, id);
        if (!c) continue;
        PwlRect r{};
        pwl_win_get_outer_rect(c, &r);  // in the dialog's client area
        // The first control sets both edges; without this test the starting 0 would always win as
        // the highest top.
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
        // Control edges count from the dialog's client area, so the dialog's top is added. With
        // the dialog at 100, a lowest edge of 300 ends it at 100 + 310 = 410, and a highest top of
        // 220 at 320.
        int bottom = outer.top + (expanded ? lowest + 10 : highest);
        const int screen = pwl_sys_metric(kPwlSmScreenHeight);
        // The dialog moves up by what hangs below the screen, but not past the top. A bottom of
        // 1050 on a screen 1000 high with the top at 30 moves up 30, to 0 and 1020; the height is
        // kept.
        const int up = screen > 0 && bottom > screen ? std::min<int>(bottom - screen, outer.top) : 0;
        bottom -= up;
        const PwlRect to{static_cast<std::int16_t>(outer.top - up), outer.left,
                         static_cast<std::int16_t>(bottom), outer.right};
        pwl_win_move(dialog, &to);
        // Centring measures the window again, so it has to follow the resize.
        if (centre) DlgCenter(dialog);
    }
    // The caption changes even when the range held no control.
    if (PwlWindow* button = pwl_ctl_get(dialog, buttonId))
        pwl_win_set_title(button, LoadResString(expanded ? kStrDlgExpandLess : kStrDlgExpandMore));
}

int DlgTabStopNumbers(const char* text, int* numbers, int max) {
    int n = 0;
    const char* p = text ? text : "";
    // The cap matches the array of DlgSetTabStops and holds whatever max a caller passes.
    if (max > 20) max = 20;
    while (*p && n < max) {
        std::int32_t v = 0;
        const char* end = StrToLongEx(p, &v, 0);
        // A part that does not read as a number ends the list; the numbers before it are kept.
        if (!end) break;
        numbers[n++] = v;
        const char* semi = std::strchr(p, ';');
        // A closing semicolon adds no entry: "40;80;" gives 40 and 80.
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

Flag16 DlgTextToTypedValue(const char* text, int type, ValueCell* cell) {
    if (!cell) return 0;
    const char* t = text ? text : "";
    // Set before the conversion, so a cell can carry the type even when the result is 0; its value
    // counts when the result is 1.
    cell->type = static_cast<std::uint8_t>(type);
    switch (type) {
        case kValString: {
            char* out = nullptr;
            int length = static_cast<int>(std::strlen(t));
            // The terminating zero is counted in the allocation and copied with the text. The cell
            // has its own storage, so the text passed in may go away afterwards.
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
            // Only the first letter counts, in either case: "yes" and "True" give 1. Other text,
            // empty text included, gives 0 as a value, so this type does not fail.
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
    // A name that is no identifier is reported here and does not reach the second check.
    if (!IsValidIdentifier(name ? name : ""))
        ReportError(kSevError, kMsgBadColumnName, name ? name : "");
    else
        ok = NewColumnNameAcceptable(name);
    // An id of 0 is for callers without a control. The large end position covers the whole text,
    // so typing replaces the refused name.
    if (!ok && id)
        if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_ctl_set_text_sel(c, 0, 32767);
    return ok;
}

int ListCollectSelectedTexts(PwlWindow* list, std::vector<std::string>* texts) {
    if (!texts) return 0;
    // Emptied first, so the count returned is that of this list alone. It can be lower than the
    // number of selected rows, as empty texts are dropped.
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
