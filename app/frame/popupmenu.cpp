/*
 * Implements a button-like control whose items live in a native menu, driven by combo box
 * messages. The window procedure makes a record for the control on creation, finds it again by
 * window handle for later messages and frees it on destruction. A press tracks the menu, which
 * yields a native item id; that id is fed back to the procedure as a command, turned into a
 * position and reported to the parent. The sender and tracker hooks and the column height are
 * shared by all controls.
 */
#include "frame/popupmenu.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "core/boxes.h"
#include "core/messages.h"
#include "core/strings.h"
#include "draw/bitmap.h"
#include "draw/scratchdc.h"
#include "pwlwin/src/pwl_class.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// One record per control. Items carry running native ids (0 means "none" to
// the menu tracker), so a choice is found by its item even after inserts
// and deletions have moved it.
struct PopupMenuCtlRec {
    // A zero-based position, -1 until the first choice; Choose is what sets it.
    std::int32_t selection = -1;
    PwlNmenu menu = nullptr;
    // Starts at 1 because 0 is reserved, and keeps counting when the content is reset, so a new
    // menu does not repeat the ids of the old one.
    std::uint32_t nextId = 1;
    // Holds 99 bytes and the terminating zero, the same limit PopupMenuFitLabel applies.
    char title[100] = {};
};

// Owns the records: PWLM_CREATE adds one and kPopupMsgDestroy erases and deletes it.
std::unordered_map<PwlNwnd, PopupMenuCtlRec*> gPopupMenus;
// 0 means not measured yet; the first control created fills it in for all later ones.
std::int32_t gRowsPerColumn = 0;
PopupMenuSender gSender = nullptr;
PopupMenuTracker gPopupTracker = nullptr;

PopupMenuCtlRec* Rec(PwlNwnd w) {
    auto it = gPopupMenus.find(w);
    return it == gPopupMenus.end() ? nullptr : it->second;
}

intptr_t Send(PwlNwnd w, std::uint32_t msg, uintptr_t wp, intptr_t lp) {
    // A control without a parent gets 0 here, which Paint reads as no face brush.
    if (!w) return 0;
    return gSender ? gSender(w, msg, wp, lp) : pwl_win_proc(w, msg, wp, lp);
}

std::int32_t MeasureRows() {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // Stays zero when no memory context can be made; PopupMenuRowsFor then counts with a row
    // height of 2.
    PwlNativeTextMetrics tm{};
    if (PwlNdc dc = d->memory_dc(nullptr)) {
        d->select(dc, d->stock(PWLN_STOCK_SYSTEM_FONT));
        d->text_metrics(dc, &tm);
        d->delete_dc(dc);
    }
    return PopupMenuRowsFor(pwl_native_driver()->metric(PWLN_SM_CYSCREEN),
                            pwl_native_driver()->metric(PWLN_SM_CYCAPTION), tm.height, tm.external_leading);
}

// Searches by id because positions shift with inserts and deletions; -1 when the item is no longer
// in the menu.
int PositionOf(PwlNmenu menu, std::uint32_t nativeId) {
    int n = pwl_native_driver()->menu_count(menu);
    PwlNativeMenuItem item{};
    for (int i = 0; i < n; ++i)
        if (pwl_native_driver()->menu_item(menu, i, &item) && item.id == nativeId) return i;
    return -1;
}

// Adds an item at `position` (the end when out of range); an item appended
// with `mayBreak` that fills a column starts the next one.
intptr_t Insert(PopupMenuCtlRec* r, intptr_t position, const char* text, bool mayBreak) {
    if (!r->menu) return -1;
    int count = pwl_native_driver()->menu_count(r->menu);
    if (count < 0) return -1;
    if (position < 0 || position > count) position = count;
    std::uint32_t flags = 0;
    // Keeps the remainder below from dividing by zero.
    const std::int32_t rows = gRowsPerColumn > 0 ? gRowsPerColumn : 1;
    // With 20 rows a column, the item appended when 20 are present is the 21st and opens the
    // second column. Items inserted through CB_INSERTSTRING do not ask for a break.
    if (mayBreak && position == count && count > 0 && count % rows == 0) flags |= PWLN_MF_MENUBARBREAK;
    if (!pwl_native_driver()->menu_insert(r->menu, static_cast<int>(position), flags, r->nextId,
                                          text ? text : "", nullptr))
        return -1;
    // Advanced only after a successful insert, so a failed one uses up no id.
    ++r->nextId;
    return position;
}

void Paint(PwlNwnd w, const PopupMenuCtlRec* r) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNdc dc = d->window_dc(w);
    if (!dc) return;
    int cw = 0, ch = 0;
    pwl_native_driver()->get_client_size(w, &cw, &ch);
    // The face stops two pixels short of the client area to leave room for the shadow.
    const int right = cw - 2, bottom = ch - 2;
    const std::uint32_t frame = pwl_color_native(SysColourGet(20));
    PwlNobj pen = d->create_pen(PWLN_PS_SOLID, 1, frame);
    PwlNobj oldPen = pen ? d->select(dc, pen) : nullptr;
    // The parent chooses the face, as it does for buttons.
    auto face =
        reinterpret_cast<PwlNobj>(Send(pwl_native_driver()->get_parent(w), kPopupMsgCtlColorBtn,
                                       reinterpret_cast<uintptr_t>(dc), reinterpret_cast<intptr_t>(w)));
    // The reply is selected only if it really is a brush; otherwise the context's own brush fills
    // the face.
    PwlNobj oldBrush = face && d->object_kind(face) == PWLN_OBJ_BRUSH ? d->select(dc, face) : nullptr;
    d->rectangle(dc, 0, 0, right, bottom);
    PwlNobj ink = d->create_brush(PWLN_BS_SOLID, 0, frame, nullptr);
    // Two pixels of shadow along the bottom and the right side.
    d->fill_rect(dc, 2, bottom, cw, ch, ink);
    d->fill_rect(dc, right, 2, cw, ch, ink);
    // The drop-down mark: rows 10, 8, 6, 4, 2 and 0 pixels wide.
    const int markLeft = right - 18, markTop = (ch - 10) / 2 + 2;
    // Each row starts one pixel further right and is two pixels narrower, which makes a triangle
    // pointing down; the last row has width 0 and is skipped.
    for (int row = 0; row < 6; ++row) {
        const int width = 10 - 2 * row;
        if (width > 0)
            d->fill_rect(dc, markLeft + row, markTop + row, markLeft + row + width, markTop + row + 1, ink);
    }
    // The label, cut with "..." to what fits between 8 pixels at the left and 26 at the right.
    struct Ctx {
        PwlNativeDrawDriver* d;
        PwlNdc dc;
    } ctx{d, dc};
    // Captures nothing, so that it converts to the plain function pointer PopupMenuFitLabel takes;
    // the driver and the context travel through ctx instead.
    auto measure = [](const char* text, int length, void* c) {
        auto* x = static_cast<Ctx*>(c);
        int tw = 0, th = 0;
        x->d->text_extent(x->dc, text, length, &tw, &th);
        return tw;
    };
    std::string label = PopupMenuFitLabel(r->title, cw - 26 - 8, measure, &ctx);
    if (!label.empty()) {
        int ww = 0, wh = 0;
        d->text_extent(dc, "W", 1, &ww, &wh);
        d->set_bk_mode(dc, 0);
        d->set_text_color(dc, pwl_color_native(SysColourGet(21)));
        d->text_out(dc, 8, (ch - wh) / 2, label.data(), static_cast<int>(label.size()));
    }
    // The old objects go back before the pen is deleted, as a GDI object must not be deleted while
    // selected. The face brush came from the parent and is not deleted here.
    if (oldBrush) d->select(dc, oldBrush);
    if (oldPen) d->select(dc, oldPen);
    GdiDeleteObject(pen);
    GdiDeleteObject(ink);
    d->delete_dc(dc);
}

void Choose(PwlNwnd w, PopupMenuCtlRec* r, std::int32_t position) {
    // Stored before the parent is told, so a parent that asks for CB_GETCURSEL while handling the
    // command gets the new position.
    r->selection = position;
    int id = 0;
    char cls[40];
    std::uint32_t style = 0;
    pwl_native_driver()->control_info(w, cls, sizeof cls, &style, &id);
    // The control id goes in the low 16 bits and the notification in the high 16: id 1001 gives
    // 0x103E9.
    const uintptr_t wp =
        (static_cast<uintptr_t>(id) & 0xFFFF) | (static_cast<uintptr_t>(CBN_SELCHANGE) << 16);
    Send(pwl_native_driver()->get_parent(w), PWLM_COMMAND, wp, reinterpret_cast<intptr_t>(w));
}

}  // namespace

// Two caption heights are kept free and each row gets 2 extra pixels. A 768 pixel screen with
// caption 19, font 16 and leading 0 gives (768 - 38) / 18 = 40. The result is at least 1.
std::int32_t PopupMenuRowsFor(int screenHeight, int captionHeight, int fontHeight, int leading) {
    const int row = fontHeight + leading + 2;
    if (row <= 0) return 1;
    return std::max(1, (screenHeight - 2 * captionHeight) / row);
}

std::string PopupMenuFitLabel(const char* title, int width, int (*measure)(const char*, int, void*),
                              void* ctx) {
    std::string t = title ? title : "";
    if (t.size() > 99) t.resize(99);
    if (measure(t.data(), static_cast<int>(t.size()), ctx) <= width) return t;
    // Drops one byte at a time and measures again with the dots. At 10 pixels a character and a
    // width of 60, "Category" ends as "Cat...".
    while (!t.empty()) {
        t.pop_back();
        std::string shown = t + "...";
        if (measure(shown.data(), static_cast<int>(shown.size()), ctx) <= width) return shown;
    }
    if (measure("...", 3, ctx) <= width) return "...";
    return std::string();
}

void PopupMenuSetSender(PopupMenuSender sender) {
    gSender = sender;
}

void PopupMenuSetTracker(PopupMenuTracker tracker) {
    gPopupTracker = tracker;
}

#if ORV_TEST_HOOKS
void PopupMenuSetRowsPerColumn(std::int32_t rows) {
    gRowsPerColumn = rows;
}
#endif

int PopupMenuCtlShow(PwlNwnd w) {
    PopupMenuCtlRec* r = Rec(w);
    if (!r || !r->menu) return 0;
    int x = 0, y = 0, cw = 0, ch = 0;
    pwl_native_driver()->client_origin(w, &x, &y);
    pwl_native_driver()->get_client_size(w, &cw, &ch);
    // The menu opens at the lower edge of the face, over the shadow. Either way the result is an
    // item id, with 0 for a menu closed without a choice.
    const std::uint32_t chosen =
        gPopupTracker ? gPopupTracker(r->menu, w, x, y + ch - 2)
                      : pwl_native_driver()->menu_track(r->menu, w, x, y + ch - 2, nullptr, nullptr);
    if (!chosen) return 0;
    // The menu's choice arrives as the control's own command.
    PopupMenuCtlWndProc(w, PWLM_COMMAND, chosen, 0);
    return 1;
}

intptr_t PopupMenuCtlWndProc(PwlNwnd w, std::uint32_t msg, uintptr_t wp, intptr_t lp) {
    PopupMenuCtlRec* r = Rec(w);
    switch (msg) {
        case PWLM_CREATE: {
            // A repeated create message keeps the existing record and its items.
            if (r) return 0;
            r = new (std::nothrow) PopupMenuCtlRec;
            if (!r) return -1;
            r->menu = pwl_native_driver()->menu_create(0);
            pwl_native_driver()->get_title(w, r->title, sizeof r->title);
            if (gRowsPerColumn <= 0) gRowsPerColumn = MeasureRows();
            gPopupMenus[w] = r;
            return 0;
        }
        case kPopupMsgDestroy:
            if (!r) return 0;
            if (r->menu) pwl_native_driver()->menu_destroy(r->menu);
            // The entry leaves the map before the record is freed, so later messages for this
            // window find none.
            gPopupMenus.erase(w);
            delete r;
            return 0;
        case kPopupMsgSetText:
            return 0;  // the label keeps the creation title
        case PWLM_PAINT:
            if (r) Paint(w, r);
            return 0;
        case PWLM_LBUTTONDOWN:
            PopupMenuCtlShow(w);
            return 0;
        default:
            break;
    }
    // The messages below need a record; without one the control answers only EM_GETSEL with a
    // value other than 0.
    if (!r) return msg == EM_GETSEL ? 1 : 0;
    switch (msg) {
        case PWLM_COMMAND: {
            // Only menu commands are taken, which carry lp 0; a command from a control carries its
            // window there.
            if (lp != 0 || !r->menu) return 0;
            const int position = PositionOf(r->menu, static_cast<std::uint32_t>(wp));
            if (position >= 0) Choose(w, r, position);
            return 0;
        }
        case CB_ADDSTRING:
            return Insert(r, -1, reinterpret_cast<const char*>(lp), true);
        case CB_INSERTSTRING: {
            const int count = r->menu ? pwl_native_driver()->menu_count(r->menu) : -1;
            const auto at = static_cast<intptr_t>(wp);
            // Checked here because Insert would quietly append at an out-of-range position. With 3
            // items, 0 to 3 and -1 are accepted, and 4 returns -1.
            if (count < 0 || (at != -1 && (at < 0 || at > count))) return -1;
            return Insert(r, at == -1 ? count : at, reinterpret_cast<const char*>(lp), false);
        }
        case CB_DELETESTRING: {
            if (!r->menu || !pwl_native_driver()->menu_remove(r->menu, static_cast<int>(wp))) return -1;
            return pwl_native_driver()->menu_count(r->menu);
        }
        case CB_GETCOUNT:
            return r->menu ? pwl_native_driver()->menu_count(r->menu) : -1;
        case CB_GETCURSEL:
            return r->selection;
        case CB_GETLBTEXT:
        case CB_GETLBTEXTLEN: {
            PwlNativeMenuItem item{};
            if (!r->menu || !pwl_native_driver()->menu_item(r->menu, static_cast<int>(wp), &item)) return -1;
            // Makes sure strlen stops inside the buffer, whatever the driver wrote.
            item.text[sizeof item.text - 1] = 0;
            // At most 255 bytes, so a caller's buffer of kPopupItemTextMax bytes is enough for
            // CB_GETLBTEXT; both messages return the same length.
            const auto length =
                static_cast<intptr_t>(std::min<std::size_t>(std::strlen(item.text), kPopupItemTextMax - 1));
            if (msg == CB_GETLBTEXT) {
                auto* out = reinterpret_cast<char*>(lp);
                if (!out) return -1;
                std::memcpy(out, item.text, static_cast<std::size_t>(length));
                out[length] = 0;
            }
            return length;
        }
        case CB_RESETCONTENT:
            if (r->menu) pwl_native_driver()->menu_destroy(r->menu);
            r->menu = pwl_native_driver()->menu_create(0);
            return 1;
        case EM_GETSEL:
            return 1;
        default:
            return 0;
    }
}

Flag16 WinIsPopupMenuClass(const char* className) {
    return className && StrEqualNoCase(className, kPopupMenuClass) ? 1 : 0;
}

// Must succeed before controls of this class are created; a failure is shown to the user and
// returned as 0.
int PopupMenuClassRegister() {
    if (pwl_class_register(kPopupMenuClass, &PopupMenuCtlWndProc)) return 1;
    ShowWarningBox(LoadResString(kMsgPopupMenuClassFailed));
    return 0;
}
