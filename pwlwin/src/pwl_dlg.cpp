// Dialogs: the in-memory template built from a definition list, dialog
// records, their native creation from the template, the modal run, the
// owner of modal windows and the dialog window procedure.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/native/native_text.h"
#include "pwlwin/src/pwl_class.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_resfile.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// Builds a native dialog from a definition array: entry 0 describes the dialog, later entries its
// controls, and a zero type ends it. The array is first written into a memory block as a template,
// then read back to create the window and its controls, so writer and reader must keep the same
// field order and alignment. The dialog's record joins the window list before its native window
// exists, and code that ran a handler checks the record again, because a handler may destroy the
// dialog. A modal dialog disables the other enabled windows and loops until its record is gone;
// PWLM_NCDESTROY enables them again and releases the record.
struct ClassRow {
    int32_t type;
    // Null for the two dialog types: they have a style but cannot be written as items inside a
    // dialog.
    const char* cls;
    // Nonzero when the definition's title is written as the item's text.
    int text;
    // Style bits before the definition's flags are added. No row has 0 here, so a style of 0 can
    // stand for failure.
    uint32_t base;
};

const ClassRow kClassRows[] = {
    {8, nullptr, 1, 0x80080080},          {9, nullptr, 1, 0x80C80000},
    {10, "BUTTON", 1, 0x44030000},        {11, "BUTTON", 1, 0x40000004},
    {12, "BUTTON", 1, 0x44030002},        {22, "BUTTON", 1, 0x40000007},
    {13, "SCROLLBAR", 0, 0x44030000},     {14, "SCROLLBAR", 0, 0x44030001},
    {15, "EDIT", 1, 0x44830080},          {24, "STATIC", 0, 0x40000003},
    {17, "LISTBOX", 0, 0x44A30000},       {16, "STATIC", 1, 0x40000000},
    {18, "COMBOBOX", 1, 0x44230003},      {19, "COMBOBOX", 1, 0x442300C2},
    {26, "OVBitmapCtl", 0, 0x44030000},   {20, "SysListView32", 0, 0x4483000D},
    {21, "SysTreeView32", 0, 0x44830027},
};

// The row found last. Rows are constant and static, so the pointer stays good; a failed search
// leaves it unchanged.
const ClassRow* gLastRow = nullptr;
// Nonzero while a run of radio buttons is being styled. It carries over from one
// pwl_dlg_item_style call to the next, so the order of those calls matters.
int16_t gRadioOpen = 0;

const ClassRow* classRow(int32_t type) {
    if (gLastRow && gLastRow->type == type) return gLastRow;
    for (const ClassRow& r : kClassRows)
        if (r.type == type) return gLastRow = &r;
    return nullptr;
}

bool pwl_class_has_text(const ClassRow* r) {
    return r && r->text;
}

// Program text (the system set) to the template's UTF-16 code units, without
// the terminator.
std::vector<uint16_t> pwl_str_to_wide(const char* text) {
    // A null text gives an empty result, the same as an empty one.
    std::vector<uint16_t> out;
    if (!text) return out;
    const std::string utf8 = pwl_native_text_to_utf8(text);
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.c_str());
    while (*p) {
        uint32_t c = *p;
        // The lead byte tells how many bytes follow. E2 82 AC has two: 2, then 2 * 64 + 2 = 130,
        // then 130 * 64 + 44 = 8364, which is 0x20AC.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        bool ok = c < 0x80 || extra > 0;
        uint32_t cp = extra == 3 ? (c & 7) : extra == 2 ? (c & 15) : extra == 1 ? (c & 31) : c;
        for (int i = 1; ok && i <= extra; ++i) {
            // The terminating zero fails this test too, so a sequence cut short at the end of the
            // text is not read past it.
            if ((p[i] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i] & 0x3F);
        }
        // After a broken sequence just the lead byte is consumed; the bytes behind it are examined
        // afresh.
        if (!ok) {
            out.push_back(static_cast<uint16_t>(c));  // a stray byte stands for itself
            ++p;
            continue;
        }
        p += extra + 1;
        if (cp >= 0x10000) {
            // Code points above 0xFFFF take two units: 0x1F600 leaves 0xF600, whose upper part
            // 0x3D gives 0xD83D and lower part 0x200 gives 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<uint16_t>(cp));
        }
    }
    return out;
}

// The reverse of pwl_str_to_wide, for n units without a terminator.
std::string fromWide(const uint16_t* w, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = w[i];
        // Joins two units into one code point and steps over the second: 0xD83D 0xDE00 becomes
        // 0x1F600. A first half in the last place has no partner and is encoded alone.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // A template's text becomes program text again, as the window layer hands it on.
    return pwl_native_text_from_utf8_quiet(out.data(), static_cast<int>(out.size()), nullptr);
}

// The dialog font's face name and point size (0 without one).
int pwl_dlg_font_info(std::string* face) {
    // Cleared first, so that the caller gets an empty name together with the size 0.
    face->clear();
    if (!pwl_attr_get_internal(nullptr, kPwlAttrControlFont)) return 0;
    // The control font is a layer font record; its face and size travel as they are.
    auto* f = reinterpret_cast<const PwlFont*>(pwl_attr_get_internal(nullptr, kPwlAttrControlFont));
    *face = f->face;
    return f->size;
}

// Writer over the zero-filled block.
struct Writer {
    uint8_t* base;
    size_t size;
    size_t pos = 0;
    // Turns false when a write does not fit or an item is refused, and stays false; the build
    // looks at it at the end.
    bool ok = true;
    // Rounds up to a multiple of four: 26 becomes 28, 28 stays. The skipped bytes keep the zeros
    // of the cleared block.
    void align4() { pos = (pos + 3) & ~static_cast<size_t>(3); }
    void u16(uint32_t v) {
        // A refused write does not move pos, so nothing lands beyond the block.
        if (pos + 2 > size) {
            ok = false;
            return;
        }
        // Low byte first whatever the machine's own order, as Reader expects.
        base[pos] = static_cast<uint8_t>(v & 0xff);
        base[pos + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
        pos += 2;
    }
    void u32(uint32_t v) {
        // Low half first: 0x80C80000 is stored as 00 00 C8 80.
        u16(v & 0xffff);
        u16(v >> 16);
    }
    // Adds the terminating zero itself, so an empty text still takes two bytes.
    void wide(const std::vector<uint16_t>& w) {
        for (uint16_t c : w) u16(c);
        u16(0);
    }
};

void dluRect(const PwlControlDef& e, int16_t* x, int16_t* y, int16_t* cx, int16_t* cy) {
    // Converts the two corners and subtracts afterwards, so that the right and bottom edges are
    // converted as positions and not as sizes.
    int16_t l = e.rect.left, t = e.rect.top, r = e.rect.right, b = e.rect.bottom;
    pwl_units_convert(&l, &t, e.units, 2);
    pwl_units_convert(&r, &b, e.units, 2);
    *x = l;
    *y = t;
    *cx = static_cast<int16_t>(r - l);
    *cy = static_cast<int16_t>(b - t);
}

// Estimates the template's bytes. It has to follow what the build and pwl_dlg_template_item write;
// a field added there must be counted here. The caller allocates twice the result.
size_t pwl_dlg_template_size(const PwlControlDef* defs, const std::string& face, int points) {
    // 22 bytes of fixed header fields and 2 for the title's terminator.
    size_t n = 24 + 2 * pwl_str_to_wide(defs[0].title).size();
    for (const PwlControlDef* e = defs + 1; e->type; ++e) {
        const ClassRow* r = classRow(e->type);
        // 18 bytes of fixed fields, up to 2 of alignment, and three zero words: the end of the
        // class name, the end of the text and the closing word.
        n += 26;
        if (r && r->cls) n += 2 * std::strlen(r->cls);
        // An icon's marker and number take 4 bytes where an empty text takes 2.
        if (e->type == kPwlCtlIcon)
            n += 2;
        else if (pwl_class_has_text(r) && e->title && *e->title)
            n += 2 * pwl_str_to_wide(e->title).size();
    }
    if (points) n += 2 + 2 * pwl_str_to_wide(face.c_str()).size();
    return n;
}

// Appends one control. A type without a class or style clears w.ok, which ends the build's loops
// and makes it fail.
void pwl_dlg_template_item(Writer& w, const PwlControlDef& e) {
    // Items begin on a four-byte boundary; createFromTemplate aligns at the same point.
    w.align4();
    const ClassRow* r = classRow(e.type);
    if (!r || !r->cls) {
        w.ok = false;
        return;
    }
    // Called once for an item, since the call also moves the radio run forward.
    uint32_t style = pwl_dlg_item_style(&e);
    if (!style) {
        w.ok = false;
        return;
    }
    int16_t x, y, cx, cy;
    dluRect(e, &x, &y, &cx, &cy);
    w.u32(style);
    w.u32(0);
    w.u16(static_cast<uint16_t>(x));
    w.u16(static_cast<uint16_t>(y));
    w.u16(static_cast<uint16_t>(cx));
    w.u16(static_cast<uint16_t>(cy));
    // For a control this word is its id; for the dialog's own entry it holds flags.
    w.u16(static_cast<uint16_t>(e.word5));
    w.wide(pwl_str_to_wide(r->cls));
    if (e.type == kPwlCtlIcon) {
        // 0xFFFF says that a number follows instead of a text. The reader turns the number 7 into
        // the text "#7".
        w.u16(0xFFFF);
        w.u16(static_cast<uint16_t>(e.icon_id));
    } else if (pwl_class_has_text(r) && e.title && *e.title) {
        std::vector<uint16_t> t = pwl_str_to_wide(e.title);
        // In captions '~' marks the shortcut letter, which the native controls expect as '&':
        // "~Open" becomes "&Open". An edit field's text is content and keeps its '~'.
        if (e.type != kPwlCtlEdit)
            for (uint16_t& c : t)
                if (c == '~') c = '&';
        w.wide(t);
    } else {
        w.u16(0);
    }
    // Closing word of the item; the reader skips it.
    w.u16(0);
}

}  // namespace

// Ends an open radio run, for callers that ask for styles outside a template build; the build
// clears the flag itself.
void pwl_dlg_item_style_reset() {
    gRadioOpen = 0;
}

// Combines the type's base style with the definition's flags. Returns 0 for a null entry or an
// unknown type. Entries must be passed in template order, because a radio button's style depends
// on those before it.
uint32_t pwl_dlg_item_style(const PwlControlDef* e) {
    const ClassRow* r = e ? classRow(e->type) : nullptr;
    if (!r) return 0;
    uint32_t style = r->base;
    // Another kind of control ends the run, so the next radio button begins a new group.
    if (gRadioOpen && e->type != kPwlCtlRadio) gRadioOpen = 0;
    uint32_t flags = static_cast<uint32_t>(e->flags);
    if (e->type == kPwlTypeModal || e->type == kPwlTypeModeless) {
        std::string face;
        // Announces the font fields in the template. The build writes them under the same
        // condition, a nonzero size; if the two differed, the reader would take font data for the
        // first item.
        if (pwl_dlg_font_info(&face)) style |= 0x40;
        if (e->word5 & 0x1) style |= 0x08000000;
        // Bit 2 of the dialog's word5 means hidden, so the visible bit is set when it is absent.
        if (!(e->word5 & 0x2)) style |= 0x10000000;
        gRadioOpen = 0;
    } else {
        // Native bits are added to the base style and cannot remove any of it.
        if (flags & kPwlCtlNativeStyle) style |= static_cast<uint32_t>(e->native_style);
        if (flags & kPwlCtlDisabled) style |= 0x08000000;
        if (!(flags & kPwlCtlInvisible)) style |= 0x10000000;
    }
    switch (e->type) {
        case kPwlTypeModal:
            // A modal dialog gets a caption when it has a title; the modeless base style already
            // contains these bits.
            if (e->title && *e->title) style |= 0xC00000;
            break;
        case kPwlCtlPushButton:
            // defaultButton looks for this value in the low four bits.
            if (flags & kPwlCtlDefault) style |= 1;
            break;
        case kPwlCtlRadio:
            // The first button of a run gets the group bits and the flagged last one closes the
            // run. With A, B, C (end) and D, the bits go to A and D.
            if (!gRadioOpen) {
                style |= 0x30000;
                gRadioOpen = 1;
            } else if (flags & kPwlCtlRadioGroupEnd) {
                gRadioOpen = 0;
            }
            break;
        case kPwlCtlHScroll:
            // A bar without height is marked here, and createFromTemplate then gives it the
            // system's bar height. The vertical bar does the same with its width.
            if (e->rect.bottom == e->rect.top) style |= 2;
            break;
        case kPwlCtlVScroll:
            if (e->rect.right == e->rect.left) style |= 2;
            break;
        case kPwlCtlEdit:
            if (flags & kPwlCtlReadOnly) style |= 0x800;
            if (flags & kPwlCtlPassword) style |= 0x20;
            if (flags & kPwlCtlMultiple) style |= 0x1004;  // several lines, Return breaks a line
            // Tests the combined style, so the several-lines bit may come from either the flags or
            // native_style. Without a native style, such a field keeps 0x80: 0x44830080 becomes
            // 0x44831084.
            if ((flags & kPwlCtlNativeStyle) && (style & 0x4) && (style & 0x80)) style &= ~0x80u;
            break;
        case kPwlCtlText:
            // Centre wins when both flags are set.
            if (flags & kPwlCtlCentre)
                style |= 1;
            else if (flags & kPwlCtlRight)
                style |= 2;
            break;
        case kPwlCtlListBox:
            if (!(flags & kPwlCtlReadOnly)) style |= 1;
            if (flags & kPwlCtlMultiple) style |= 0x800;
            if (flags & kPwlCtlOwnerDraw) style |= 0x50;
            style |= 0x100;
            break;
        case kPwlCtlListView:
            // The base has the single-selection bit set, so several selections means clearing it:
            // the low digit D becomes 9.
            if (flags & kPwlCtlMultiple) style &= ~0x4u;
            break;
        default:
            break;
    }
    return style;
}

// On success the caller owns the locked block and gives it back with pwl_dlg_template_free. A
// failure after the allocation also leaves *handle set, so the caller frees it then too; it should
// start with a null handle.
PwlFlag pwl_dlg_template_build(const PwlControlDef* defs, void** handle, void** address) {
    pwl_err_set_state(kPwlSoftNone);
    if (!defs || !handle || !address) {
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    std::string face;
    int points = pwl_dlg_font_info(&face);
    // Twice the estimate, so that small differences from what is really written still fit.
    size_t size = 2 * pwl_dlg_template_size(defs, face, points);
    void* h = pwl_gmem_alloc(size);
    if (!h) {
        pwl_err_set_state(kPwlSoftNoMemory);
        return 0;
    }
    *handle = h;
    auto* base = static_cast<uint8_t*>(pwl_gmem_lock(h));
    *address = base;
    std::memset(base, 0, size);
    Writer w{base, size};
    // Keeps a run left open by an earlier use from hiding the first group of this dialog.
    gRadioOpen = 0;
    int count = 0;
    // Counts group boxes as well: the two passes below together write this many items.
    for (const PwlControlDef* e = defs + 1; e->type; ++e) ++count;
    uint32_t style = pwl_dlg_item_style(&defs[0]);
    if (!style) w.ok = false;
    int16_t x, y, cx, cy;
    dluRect(defs[0], &x, &y, &cx, &cy);
    // A dialog is never smaller than its controls: one that a definition
    // leaves outside the frame could neither be seen nor reached.
    // A drop-down list's rectangle reaches down to the bottom of its open
    // list, which drops over the dialog and past it; the closed box is
    // what must fit.
    constexpr int kFitMargin = 6, kClosedListHeight = 14;
    // Widens the frame where needed and never shrinks it. A control at x 100 with width 50 asks
    // for a width of at least 156.
    for (const PwlControlDef* e = defs + 1; e->type; ++e) {
        int16_t ex, ey, ecx, ecy;
        dluRect(*e, &ex, &ey, &ecx, &ecy);
        // A list 80 high when open counts as 14; one lower than 14 keeps its own height.
        if (e->type == kPwlCtlListButton || e->type == kPwlCtlListEdit)
            ecy = static_cast<int16_t>(std::min<int>(ecy, kClosedListHeight));
        cx = static_cast<int16_t>(std::max<int>(cx, ex + ecx + kFitMargin));
        cy = static_cast<int16_t>(std::max<int>(cy, ey + ecy + kFitMargin));
    }
    // The header starts here, in the order in which createFromTemplate reads it.
    w.u32(style);
    w.u32(0);
    w.u16(static_cast<uint16_t>(count));
    w.u16(static_cast<uint16_t>(x));
    w.u16(static_cast<uint16_t>(y));
    w.u16(static_cast<uint16_t>(cx));
    w.u16(static_cast<uint16_t>(cy));
    // Two empty words, which the reader skips.
    w.u16(0);
    w.u16(0);
    w.wide(pwl_str_to_wide(defs[0].title));
    if (points) {
        w.u16(static_cast<uint16_t>(points));
        w.wide(pwl_str_to_wide(face.c_str()));
    }
    // Group boxes come last so that they lie behind the controls they surround.
    for (const PwlControlDef* e = defs + 1; w.ok && e->type; ++e)
        if (e->type != kPwlCtlGroupBox) pwl_dlg_template_item(w, *e);
    // Leaving group boxes out of the first pass also means that one standing between two radio
    // buttons does not break their run.
    for (const PwlControlDef* e = defs + 1; w.ok && e->type; ++e)
        if (e->type == kPwlCtlGroupBox) pwl_dlg_template_item(w, *e);
    // The block is not freed here; *handle still names it for the caller.
    if (!w.ok) {
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    return 1;
}

void pwl_dlg_template_free(void*, void* handle) {
    // Accepts a null handle, so callers can clean up after a build that failed before it had a
    // block.
    if (!handle) return;
    pwl_gmem_unlock(handle);
    pwl_gmem_free(handle);
}

// ---------------------------------------------------------------------------
// The native dialog made from a template.

namespace {

// Reads what Writer wrote. It knows no size and checks no bounds, so it may be used only on a
// block whose build succeeded.
struct Reader {
    const uint8_t* p;
    size_t pos = 0;
    uint16_t u16() {
        uint16_t v = static_cast<uint16_t>(p[pos] | (p[pos + 1] << 8));
        pos += 2;
        return v;
    }
    uint32_t u32() {
        // Two statements, because C++ does not fix which of two u16 calls in one expression would
        // run first.
        uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    std::string wide() {
        std::vector<uint16_t> w;
        // Consumes the terminator too, leaving pos at the next field.
        for (uint16_t c = u16(); c; c = u16()) w.push_back(c);
        return fromWide(w.data(), w.size());
    }
    void align4() { pos = (pos + 3) & ~static_cast<size_t>(3); }
};

// Converts a pair in place, from template units to pixels.
void toPixels(int16_t* x, int16_t* y) {
    pwl_units_convert(x, y, 2, 0);
}

// Creates the dialog box and its controls from the template; the dialog
// procedure sees PWLM_CREATE with the record before the controls exist.
PwlNwnd createFromTemplate(const uint8_t* t, PwlWindow* rec, PwlNwnd owner) {
    PwlNativeDriver* d = pwl_drv();
    Reader r{t};
    uint32_t style = r.u32();
    r.u32();
    int count = r.u16();
    int16_t x = static_cast<int16_t>(r.u16()), y = static_cast<int16_t>(r.u16());
    int16_t cx = static_cast<int16_t>(r.u16()), cy = static_cast<int16_t>(r.u16());
    r.u16();
    r.u16();
    std::string title = r.wide();
    // The font is not used here, but its fields must be read past to reach the first item.
    if (style & 0x40) {
        r.u16();
        r.wide();
    }
    toPixels(&x, &y);
    toPixels(&cx, &cy);
    int ox = 0, oy = 0;
    // Without a usable owner size, the template's position counts from the owner's client area.
    if (owner) d->client_origin(owner, &ox, &oy);
    // A dialog opens centred over its owner (the frame, or the dialog it was
    // opened from), on the screen; one that places itself moves when it is made.
    if (owner) {
        int left = 0, top = 0, width = 0, height = 0;
        d->get_outer_rect(owner, &left, &top, &width, &height);
        if (width > 0 && height > 0) {
            const int sw = d->metric(PWLN_SM_CXSCREEN), sh = d->metric(PWLN_SM_CYSCREEN);
            // With an owner at 100, 800 wide, and a dialog 300 wide, the left edge is 100 + 500 /
            // 2 = 350.
            int cxLeft = left + (width - cx) / 2, cyTop = top + (height - cy) / 2;
            // The lower limit is applied last, so a dialog wider than the screen starts at 0 and
            // keeps its left edge visible.
            if (sw > 0) cxLeft = std::max(0, std::min(cxLeft, sw - cx));
            if (sh > 0) cyTop = std::max(0, std::min(cyTop, sh - cy));
            ox = cxLeft;
            oy = cyTop;
            // The centred place replaces the position from the definition.
            x = y = 0;
        }
    }
    uint32_t ws = PWLN_WS_DLGFRAME;
    if (style & 0xC00000) ws |= PWLN_WS_CAPTION | PWLN_WS_SYSMENU;
    if (style & 0x08000000) ws |= PWLN_WS_DISABLED;
    PwlNativeCreate c{PWLN_DIALOG,
                      "pwl320dialog",
                      title.c_str(),
                      ws,
                      ox + x,
                      oy + y,
                      cx,
                      cy,
                      owner,
                      reinterpret_cast<intptr_t>(rec)};
    PwlNwnd dlg = d->create_window(&c);
    // Handlers run during creation and may already have released the record, so a window handle
    // alone does not prove success.
    if (!dlg || !pwl_win_is_valid(rec)) return nullptr;
    for (int i = 0; i < count; ++i) {
        r.align4();
        uint32_t istyle = r.u32();
        r.u32();
        int16_t ix = static_cast<int16_t>(r.u16()), iy = static_cast<int16_t>(r.u16());
        int16_t icx = static_cast<int16_t>(r.u16()), icy = static_cast<int16_t>(r.u16());
        int id = r.u16();
        std::string cls = r.wide();
        std::string text;
        // The first word decides what follows. Unless it is the number marker, it belongs to the
        // text and is read again.
        size_t mark = r.pos;
        if (r.u16() == 0xFFFF) {
            text = "#" + std::to_string(r.u16());
        } else {
            r.pos = mark;
            text = r.wide();
        }
        r.u16();
        // The far corner is computed in template units and converted as a position, as in dluRect.
        int16_t right = static_cast<int16_t>(ix + icx), bottom = static_cast<int16_t>(iy + icy);
        toPixels(&ix, &iy);
        toPixels(&right, &bottom);
        // A zero size asks for the native default of a scroll bar.
        if ((istyle & 0xffff) == 2 || (istyle & 0xffff) == 3) {
            if (cls == "SCROLLBAR" && icy == 0)
                bottom = static_cast<int16_t>(iy + d->metric(PWLN_SM_CYHSCROLL));
            if (cls == "SCROLLBAR" && icx == 0)
                right = static_cast<int16_t>(ix + d->metric(PWLN_SM_CXVSCROLL));
        }
        // An edit field with several lines is created as a different native class.
        if (cls == "EDIT" && (istyle & 0x4)) cls = "RICHEDIT";
        PwlNativeControl nc{cls.c_str(), text.c_str(), istyle, ix, iy, right - ix, bottom - iy, dlg, id};
        // The handle is not kept: initDialog finds the controls later as children of the dialog.
        pwl_class_create_control(&nc);
    }
    return dlg;
}

#if ORV_TEST_HOOKS
// Stands in for the user in runModal when there is no screen; null when not in use.
PwlDlgTestDriver gTestDriver = nullptr;
void* gTestContext = nullptr;
#endif

// Finds the button that Return presses. The one marked as default wins, then one with id 1; null
// when there is neither.
PwlWindow* defaultButton(PwlWindow* dlg) {
    PwlWindow* first = nullptr;
    for (PwlWindow* o = pwl_ws().head; o; o = o->next) {
        if (o->parent != dlg || o->kind != kPwlKindControl || o->type != kPwlCtlPushButton) continue;
        uint32_t style = 0;
        // The style comes from the native control, so a default mark changed after creation
        // counts.
        pwl_drv()->control_info(o->native, nullptr, 0, &style, nullptr);
        if ((style & 15) == 1) return o;
        if (o->control_id == 1) first = o;
    }
    return first;
}

// Gives the native controls their records, applies the initial check marks, sends the create event
// and places the focus. The order matters: the handler must find the controls ready.
void initDialog(PwlWindow* w) {
    PwlNativeDriver* d = pwl_drv();
    PwlNwnd kids[256];
    int n = d->children(w->native, kids, 256);
    // At most 256 children are adopted, even if the driver reports more.
    for (int i = 0; i < n && i < 256; ++i) {
        int32_t type = pwl_ctl_classify(kids[i]);
        if (type == -1) continue;
        PwlWindow* c = pwl_ctl_adopt_native(type, kids[i], w);
        if (c && type == kPwlCtlListEdit) {
            // The text field inside an editable drop-down is a native window of its own. Its
            // record lets focusNext recognise the list when the focus is in that field.
            if (PwlNwnd part = d->control_edit_part(kids[i])) {
                PwlWindow* pr = pwl_ctl_adopt_native(kPwlTypeEditPart, part, w);
                if (pr) {
                    pr->kind = kPwlKindListEdit;
                    c->edit_part = pr;
                }
            }
        }
    }
    if (w->defs) {
        // Setting the initial marks must not reach the program as if the user had clicked.
        PwlQuietNotifications quiet;
        for (const PwlControlDef* e = w->defs + 1; e->type; ++e)
            if ((e->type == kPwlCtlCheckBox || e->type == kPwlCtlRadio) && (e->flags & kPwlCtlChecked))
                pwl_ctl_set_checked(pwl_ctl_get(w, e->word5), 1);
        // The definitions have served their purpose. The pointer and the flag are cleared so that
        // the later cleanup does not free them again.
        if (w->defs_owned) pwl_res_free_defs(const_cast<PwlControlDef*>(w->defs));
        w->defs = nullptr;
        w->defs_owned = 0;
    }
    PwlEvent ev{};
    ev.kind = kPwlEvCreate;
    // Taken before the create event, to tell whether the handler moved the focus.
    const PwlNwnd before = d->get_focus();
    pwl_win_dispatch_event(w, &ev);
    // The handler may have closed the dialog, and then w must not be touched.
    if (!pwl_win_is_valid(w)) return;
    // The focus starts on the default button, else on the first control that
    // takes it, unless the dialog's own handler put it on a control.
    const PwlNwnd placed = d->get_focus();
    if (placed != before && placed) return;
    if (PwlWindow* b = defaultButton(w); b && d->get_focus() != b->native) {
        PwlQuietNotifications quiet;
        d->set_focus(b->native);
    }
}

void freeDisabled(PwlWindow* w) {
    if (!w->disabled) return;
    // The list is detached before the windows are enabled, so a repeated or nested call finds
    // nothing to do.
    PwlStringList* list = w->disabled;
    w->disabled = nullptr;
    pwl_win_list_enable(list, 1);
    pwl_slist_destroy(list);
}

// Returns once the dialog's record is gone. Without a screen it answers by itself instead of
// waiting for input.
void runModal(PwlWindow* w) {
    PwlNativeDriver* d = pwl_drv();
    if (d->is_headless()) {
#if ORV_TEST_HOOKS
        if (gTestDriver && pwl_win_is_valid(w)) gTestDriver(w, gTestContext);
#endif
        // Pending messages may already end the dialog, so each following step checks the record
        // again.
        if (pwl_win_is_valid(w)) pwl_app_pump(0, 0, nullptr);
        if (pwl_win_is_valid(w)) {
            // Nobody can answer: the default button does, and the program is told.
            pwl_err_raise(31010);
            PwlWindow* b = defaultButton(w);
            if (b)
                pwl_ev_control(w->native, b->control_id, b->native, PWLN_BN_CLICKED);
            else
                pwl_win_proc(w->native, PWLM_CLOSE, 0, 0);
        }
        if (pwl_win_is_valid(w)) pwl_app_pump(0, 0, nullptr);
        // If neither the button nor the close event ended the dialog, it is destroyed here, so
        // that the caller gets control back.
        if (pwl_win_is_valid(w)) pwl_win_destroy(w);
        return;
    }
    // The input that comes with the dialog's end is not taken in here: the
    // windows under it get it after its caller has the answer.
    struct Loop {
        PwlNativeDriver* d;
        explicit Loop(PwlWindow* w, PwlNativeDriver* drv) : d(drv) {
            // Dialogs opened from this one add their entries behind it and remove them first, so
            // the last entry belongs to the innermost loop.
            pwl_ws().modal_loops.push_back(PwlWinState::ModalLoop{w, false});
        }
        ~Loop() {
            std::vector<PwlWinState::ModalLoop>& loops = pwl_ws().modal_loops;
            if (loops.empty()) return;
            // Copied before the entry is removed. Input is let go only after that, and only if
            // this loop had held it.
            const bool held = loops.back().held;
            loops.pop_back();
            if (held && d->hold_input) d->hold_input(0);
        }
    } loop(w, d);
    while (pwl_win_is_valid(w)) {
        pwl_app_wait_input(100);
        if (!pwl_app_pump_while(w)) {
            // A quit while the dialog runs ends it, and the loop outside sees the quit again.
            if (pwl_win_is_valid(w)) pwl_win_destroy(w);
            // Posted again because this loop has consumed the quit.
            pwl_queue_post(nullptr, PWLM_QUIT, 0, 0, 0);
            break;
        }
    }
}

PwlWindow* create(int32_t type, int32_t resId, const PwlControlDef* defs, uint32_t mask, void* handler,
                  PwlAttrValue data) {
    // Common path for both ways of creation. A nonzero resId selects the definitions; otherwise
    // defs is used. Returns null on failure, the record for a modeless dialog, and the mere value
    // 1 for a modal one, which has ended by then.
    PwlWinState& s = pwl_ws();
    bool owned = false;
    bool missing = false;
    if (resId) {
        // Definitions from the open resource file come first, then the built-in ones. Only those
        // from the file are owned and must be freed.
        defs = pwl_res_is_open() ? pwl_res_get_dlg_defs(resId) : nullptr;
        owned = defs != nullptr;
        if (!defs) defs = pwl_dlg_builtin(resId);
        if (!defs) {
            pwl_err_raise(31001);
            // No template is built then, and the call ends in the common failure branch below.
            missing = true;
        }
    }
    void* handle = nullptr;
    void* address = nullptr;
    if (!missing) {
        if (!pwl_dlg_template_build(defs, &handle, &address)) {
            pwl_dlg_template_free(nullptr, handle);
            if (owned) pwl_res_free_defs(const_cast<PwlControlDef*>(defs));
            return nullptr;
        }
        // With a resource, the type the caller asked for stands; otherwise the first entry
        // decides.
        if (!resId) type = defs[0].type;
    }
    // Owner and focus are read before other windows are disabled, since disabling can move the
    // focus.
    PwlNwnd owner = pwl_win_get_modal_owner(type);
    PwlNwnd priorFocus = type == kPwlTypeModal ? pwl_drv()->get_focus() : nullptr;
    auto* w = static_cast<PwlWindow*>(pwl_mem_alloc_zeroed(sizeof(PwlWindow)));
    if (!w) {
        pwl_dlg_template_free(nullptr, handle);
        if (owned) pwl_res_free_defs(const_cast<PwlControlDef*>(defs));
        return nullptr;
    }
    w->kind = kPwlKindDialog;
    w->type = type;
    w->parent = reinterpret_cast<PwlWindow*>(pwl_attr_get_internal(nullptr, kPwlAttrScreenRecord));
    w->data = data;
    w->handler = handler;
    w->event_mask = mask;
    w->top = w;
    w->resource_id = resId;
    w->defs = defs;
    w->defs_owned = owned ? 1 : 0;
    w->from_resource = resId ? 1 : 0;
    w->modal_result = -1;
    if (type == kPwlTypeModal) {
        // Lists just the windows enabled now, so one that was disabled before stays so after the
        // dialog.
        w->disabled = pwl_win_list_enabled(nullptr);
        if (w->disabled) pwl_win_list_enable(w->disabled, 0);
    }
    // The record is linked before the native window is made, because creation checks it with
    // pwl_win_is_valid. New records go to the front, an order focusNext relies on.
    w->serial = ++s.serial;
    w->next = s.head;
    s.head = w;
    s.valid_ptr = nullptr;
    PwlNwnd native = missing ? nullptr : createFromTemplate(static_cast<const uint8_t*>(address), w, owner);
    if (native && pwl_win_is_valid(w)) {
        w->native = native;
        s.cache_native = nullptr;
        s.cache_win = nullptr;
        initDialog(w);
    }
    // Window and controls exist by now or creation failed; either way the template is no longer
    // needed.
    pwl_dlg_template_free(nullptr, handle);
    if (!native) {
        pwl_err_set_state(kPwlSoftNotFound);
        if (pwl_win_is_valid(w)) {
            // The other windows must be enabled again before the record that lists them is
            // released.
            freeDisabled(w);
            if (w->defs_owned) pwl_res_free_defs(const_cast<PwlControlDef*>(w->defs));
            pwl_win_release(w);
        } else if (owned) {
            pwl_res_free_defs(const_cast<PwlControlDef*>(defs));
        }
        return nullptr;
    }
    if (type == kPwlTypeModal) {
        // Shown only now, with controls, marks and focus already in place.
        if (pwl_win_is_valid(w)) pwl_drv()->show_window(w->native, PWLN_SW_SHOW);
        runModal(w);
        // The windows the dialog disabled lost the focus with it: the window
        // that had it before the dialog takes it back, so that its menu stays.
        pwl_win_focus_return(priorFocus);
        return reinterpret_cast<PwlWindow*>(1);
    }
    if (pwl_win_is_valid(w)) pwl_drv()->show_window(w->native, PWLN_SW_SHOW);
    // A handler may have closed the dialog during creation; then the caller gets null.
    return pwl_win_is_valid(w) ? w : nullptr;
}

// Moves the focus one control forward or back, wrapping at the ends. Labels, group boxes, icons
// and disabled or hidden controls are passed over.
void focusNext(PwlWindow* dlg, int forward) {
    std::vector<PwlWindow*> order;
    for (PwlWindow* o = pwl_ws().head; o; o = o->next)
        if (o->parent == dlg && o->kind == kPwlKindControl && o->type != kPwlCtlText &&
            o->type != kPwlCtlGroupBox && o->type != kPwlCtlIcon && pwl_drv()->is_enabled(o->native) &&
            pwl_drv()->is_visible(o->native))
            order.insert(order.begin(), o);  // the list is newest first
    if (order.empty()) return;
    PwlNwnd f = pwl_drv()->get_focus();
    // One more than the position of the focused control, 0 when none of them has the focus.
    size_t at = 0;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i]->native == f || (order[i]->edit_part && order[i]->edit_part->native == f)) at = i + 1;
    // With three controls, forward from the third is 3 % 3 = 0 and back from the first is 2.
    // Without a focus, forward takes the first and back the last.
    size_t next = forward ? at % order.size() : (at >= 2 ? at - 2 : order.size() - 1);
    pwl_drv()->set_focus(order[next]->native);
}

}  // namespace

PwlWindow* pwl_dlg_create_from_def(const PwlControlDef* defs, uint32_t event_mask, void* handler,
                                   PwlAttrValue data) {
    if (!defs) {
        pwl_err_raise(31002);
        return nullptr;
    }
    // The array remains the caller's. It has to last until the dialog is set up, after which the
    // record no longer points to it.
    return create(defs[0].type, 0, defs, event_mask, handler, data);
}

PwlWindow* pwl_dlg_create_from_res(int32_t type, int32_t id, uint32_t event_mask, void* handler,
                                   PwlAttrValue data) {
    if (type != kPwlTypeModal && type != kPwlTypeModeless) {
        pwl_err_raise(31003);
        // An unknown type is reported but still opens, as a modal dialog.
        type = kPwlTypeModal;
    }
    // An id of 0 must stop here, because create takes 0 to mean that definitions were passed in.
    if (id == 0) {
        pwl_err_raise(31004);
        return nullptr;
    }
    return create(type, id, nullptr, event_mask, handler, data);
}

PwlFlag pwl_app_is_headless() {
    return pwl_drv()->is_headless() ? 1 : 0;
}

#if ORV_TEST_HOOKS
void pwl_dlg_set_test_driver(PwlDlgTestDriver driver, void* context) {
    gTestDriver = driver;
    gTestContext = context;
}
#endif

PwlNwnd pwl_win_get_modal_owner(int32_t type) {
    // Picks the window a new dialog belongs to: for a modal one from the focus, for a modeless one
    // the task window unless that is switched off. The result may be null.
    PwlNativeDriver* d = pwl_drv();
    PwlWindow* task = reinterpret_cast<PwlWindow*>(pwl_attr_get_internal(nullptr, kPwlAttrTaskWindow));
    PwlNwnd t = pwl_win_is_valid(task) ? task->native : nullptr;
    PwlNwnd o = reinterpret_cast<PwlNwnd>(pwl_attr_get_internal(nullptr, kPwlAttrModalOwner));
    bool noTask = pwl_attr_get_internal(nullptr, kPwlAttrNoTaskWindow) != 0;
    PwlNwnd a = d->get_focus();
    PwlWindow* r = pwl_win_from_native(a);
    PwlNwnd cand = nullptr;
    if (type == kPwlTypeModal) {
        if (!r) {
            // The focus may be on a native window without a record, so the nearest ancestor with
            // one is used.
            PwlNwnd p = a ? d->get_parent(a) : nullptr;
            while (p && !pwl_win_from_native(p)) p = d->get_parent(p);
            if (p)
                r = pwl_win_from_native(p);
            else
                cand = noTask ? nullptr : t;
        }
        if (r) {
            // The first frame upwards: a top-level window or a dialog.
            PwlWindow* top = r->top ? r->top : r;
            cand = top->native;
            if (top->kind & (kPwlKindDoc | kPwlKindMdiDoc | kPwlKindChild)) {
                PwlNwnd p = top->native;
                // Climbs out of child and document windows, since the owner should be the frame
                // around them.
                while (p && d->get_parent(p) && pwl_win_from_native(p) &&
                       (pwl_win_from_native(p)->kind & (kPwlKindDoc | kPwlKindMdiDoc | kPwlKindChild)))
                    p = d->get_parent(p);
                PwlWindow* pr = pwl_win_from_native(p);
                // If the climb ends on an MDI document, the task window takes its place.
                cand = pr && pr->kind == kPwlKindMdiDoc ? t : p;
            }
        }
    } else {
        // Without a task window, a plain window in focus becomes the owner. From a dialog or a
        // control it is the parent of that dialog, so the new one does not hang on the old.
        if (!noTask)
            cand = t;
        else if (!r)
            cand = nullptr;
        else if (r->kind != kPwlKindDialog && r->kind != kPwlKindControl)
            cand = (r->top ? r->top : r)->native;
        else
            cand = d->get_parent((r->top ? r->top : r)->native);
    }
    // A separately set owner replaces the task window only; another candidate stays.
    if (cand && cand == t && o) return o;
    return cand;
}

// ---------------------------------------------------------------------------
// The dialog procedure.

intptr_t pwl_dlg_proc(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    // Turns native messages into events for the dialog's handler.
    PwlWinState& s = pwl_ws();
    switch (msg) {
        case PWLM_COMMAND: {
            // The low half is the control's id and the high half the code: 0x00050002 is code 5
            // from control 2.
            int32_t id = static_cast<int32_t>(wp & 0xffff);
            uint32_t code = static_cast<uint32_t>((wp >> 16) & 0xffff);
            if (!s.ignore_notifications) pwl_ev_control(w->native, id, reinterpret_cast<PwlNwnd>(lp), code);
            return 0;
        }
        case PWLM_HSCROLL:
        case PWLM_VSCROLL:
            // Only messages that name a scroll bar control are passed on.
            if (lp) pwl_ev_scroll(w, msg, wp, lp);
            return 0;
        case PWLM_NOTIFY:
            return pwl_ev_notify(w->native, reinterpret_cast<const PwlNativeNotify*>(lp));
        case PWLM_DRAWITEM:
            return pwl_ev_draw_item(w, reinterpret_cast<const PwlNativeDrawItem*>(lp));
        case PWLM_CHAR:
            if (wp == 27) {
                // Escape is the cancel command.
                PwlWindow* c2 = pwl_ctl_get(w, 2);
                // Sent even if the dialog has no control 2; the control's handle is null then.
                pwl_ev_control(w->native, 2, c2 ? c2->native : nullptr, 0);
            } else if (wp == 13) {
                // Return does nothing in a dialog without a default button.
                if (PwlWindow* b = defaultButton(w)) pwl_ev_control(w->native, b->control_id, b->native, 0);
            } else if (wp == 9 && (s.mods & PWLN_MOD_CONTROL) && (w->event_mask & (1u << kPwlEvChar))) {
                // Ctrl+Tab goes to a dialog that asks for keys: a sheet turns its page with it.
                PwlEvent ev{};
                ev.kind = kPwlEvChar;
                ev.key.shift = (s.mods & PWLN_MOD_SHIFT) ? 1 : 0;
                ev.key.control = 1;
                ev.key.key = static_cast<int16_t>(ev.key.shift ? 315 : 9);
                pwl_win_dispatch_event(w, &ev);
            } else if (wp == 9) {
                // Shift turns the direction round. Ctrl+Tab also comes here when the dialog did
                // not ask for keys.
                focusNext(w, !(s.mods & PWLN_MOD_SHIFT));
            }
            return 0;
        case PWLM_TIMER: {
            PwlEvent ev{};
            ev.kind = kPwlEvTimer;
            ev.timer.id = static_cast<int32_t>(wp);
            pwl_win_dispatch_event(w, &ev);
            return 0;
        }
        case PWLM_CLOSE: {
            PwlEvent ev{};
            // Closing is only a request: nothing is destroyed here, and the handler decides.
            ev.kind = kPwlEvClose;
            pwl_win_dispatch_event(w, &ev);
            return 0;
        }
        case PWLM_NCDESTROY: {
            // Timers stop first, so that none fires for a window that is going away.
            pwl_timer_kill_window(w->native);
            w->flags |= kPwlWinFlagDestroyed;
            PwlEvent ev{};
            ev.kind = kPwlEvDestroy;
            // The handler hears of the end while the record is still there to be read.
            pwl_win_dispatch_event(w, &ev);
            // The windows a modal dialog disabled come back before its record goes.
            freeDisabled(w);
            if (w->defs_owned) pwl_res_free_defs(const_cast<PwlControlDef*>(w->defs));
            w->defs = nullptr;
            pwl_win_forget_focus(w);
            // Last step, as w must not be used after it. It is also what ends the loop in
            // runModal.
            pwl_win_release(w);
            return 0;
        }
        default:
            return 0;
    }
}
