// Picture lists and text pictures: texts drawn into one picture in the
// dialog font and shown through a picture control's picker grid.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/strings.h"
#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "draw/scratchdc.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "res/msgids.h"

namespace {

// Longest item text in bytes, without the closing zero; Append cuts longer ones.
constexpr int kItemMax = 255;

// A white bitmap with a memory context drawing into it in the dialog font.
struct Canvas {
    PwlNdc dc = nullptr;
    PwlNobj bitmap = nullptr, oldBitmap = nullptr;
    PwlNobj font = nullptr, oldFont = nullptr;
    // Set only when SelectFont created the font itself; the shared control font must not be
    // deleted here.
    bool ownFont = false;

    // With a width or height of 0 there is a context and a font but no bitmap, which is enough for
    // Metrics and Width. After a false return the destructor still releases whatever was made.
    bool Begin(int width, int height) {
        dc = pwl_native_draw_driver()->memory_dc(nullptr);
        if (!dc) return false;
        SelectFont();
        if (width <= 0 || height <= 0) return true;  // measuring only
        // One 32-bit value for each pixel, hence the row length of width * 4 bytes below.
        std::vector<uint32_t> white(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFF);
        bitmap = pwl_native_draw_driver()->create_bitmap(width, height, 32, white.data(), width * 4);
        if (!bitmap) return false;
        // The former bitmap is remembered so that Release can select it back before the context is
        // deleted.
        oldBitmap = pwl_native_draw_driver()->select(dc, bitmap);
        pwl_native_draw_driver()->set_bk_mode(dc, 0);
        pwl_native_draw_driver()->set_text_color(dc, 0);
        return true;
    }
    // Takes the dialogs' control font if that handle still names an object, otherwise creates a
    // font that this canvas owns.
    void SelectFont() {
        font = reinterpret_cast<PwlNobj>(pwl_attr_get(nullptr, kPwlAttrControlFont));
        if (!font || !pwl_native_draw_driver()->object_kind(font)) {
            PwlNativeLogFont lf{};
            lf.height = -11;  // 8 points on a 96-dot screen
            lf.weight = 400;
            lf.pitch_family = 2 | 0x20;
            StrCopyBounded(lf.face, "Sans", sizeof lf.face);
            font = pwl_native_draw_driver()->create_font(&lf);
            ownFont = font != nullptr;
        }
        if (font) oldFont = pwl_native_draw_driver()->select(dc, font);
    }
    void Metrics(int32_t* ascent, int32_t* descent, int32_t* leading) {
        PwlNativeTextMetrics tm{};
        pwl_native_draw_driver()->text_metrics(dc, &tm);
        *ascent = tm.ascent;
        *descent = tm.descent;
        *leading = tm.external_leading;
    }
    int Width(const char* text, int length) {
        int w = 0, h = 0;
        pwl_native_draw_driver()->text_extent(dc, text, length, &w, &h);
        return w;
    }
    // The bitmap as a record; the context goes.
    BitmapRec* End() {
        // The handle is copied because the member is cleared before the conversion; otherwise the
        // destructor would delete the bitmap that was handed on.
        PwlNobj bmp = bitmap;
        Release();
        bitmap = nullptr;
        return bmp ? GdiObjectToRecord(&bmp) : nullptr;
    }
    // The old objects are selected back first, so the canvas's own font and bitmap are no longer
    // in use when they are deleted. The cleared members let this run again from the destructor
    // after End or an early call.
    void Release() {
        if (dc) {
            if (oldFont) pwl_native_draw_driver()->select(dc, oldFont);
            if (oldBitmap && oldBitmap != bitmap) pwl_native_draw_driver()->select(dc, oldBitmap);
            pwl_native_draw_driver()->delete_dc(dc);
            dc = nullptr;
        }
        if (ownFont) GdiDeleteObject(font);
        font = nullptr;
        ownFont = false;
    }
    ~Canvas() {
        Release();
        GdiDeleteObject(bitmap);
    }
};

PwlWindow* Ctl(PwlWindow* dialog, int32_t id) {
    return pwl_ctl_get(dialog, id);
}

// Null both for a missing control and for one that is not a list, so callers treat the two alike.
PicListRec* ListOf(PwlWindow* dialog, int32_t id) {
    PicCtlRec* r = PicCtlFind(dialog, id);
    return r && r->type == kPicTypeList ? static_cast<PicListRec*>(r->data) : nullptr;
}

// Leaves an empty list that can be filled again. The capacity must drop to 0 with the array, or
// Grow would report room in memory that is gone.
void FreeItems(PicListRec* list) {
    for (int32_t i = 0; i < list->count; ++i) delete[] list->items[i];
    delete[] list->items;
    list->items = nullptr;
    list->count = 0;
    list->capacity = 0;
    list->widest = -1;
    list->selected = -1;
}

// Makes room for one more item, ten places at a time: 0, 10, 20. On failure the list stays as it
// was.
bool Grow(PicListRec* list) {
    if (list->count < list->capacity) return true;
    int32_t capacity = list->capacity + 10;
    auto** items = new (std::nothrow) char*[static_cast<size_t>(capacity)];
    if (!items) {
        ReportError(kSevError, kMsgOutOfMemory);
        return false;
    }
    // Only the pointers move; the texts belong to the new array, so the old array is deleted
    // without them.
    for (int32_t i = 0; i < list->count; ++i) items[i] = list->items[i];
    delete[] list->items;
    list->items = items;
    list->capacity = capacity;
    return true;
}

// Stores a copy of its own, so the text need not end at length. The count rises only once both
// allocations have succeeded.
bool Append(PicListRec* list, const char* text, size_t length) {
    if (length > kItemMax) length = kItemMax;
    if (!Grow(list)) return false;
    auto* copy = new (std::nothrow) char[length + 1];
    if (!copy) {
        ReportError(kSevError, kMsgOutOfMemory);
        return false;
    }
    std::memcpy(copy, text, length);
    copy[length] = 0;
    list->items[list->count++] = copy;
    return true;
}

// The bytes of one line of a text box: whole characters that fit the width,
// at least one; a line feed ends a line and is passed over.
int LineBytes(Canvas& c, const char* p, int width, int* skip) {
    int n = 0;
    *skip = 0;
    while (p[n] && p[n] != '\n') {
        // Measures the line with one more byte before taking it. At 8 pixels a character and a
        // width of 20, two fit (16) and the third (24) does not. The first is taken unmeasured, so
        // that a very narrow box still moves forward.
        if (n > 0 && c.Width(p, n + 1) > width) break;
        ++n;
    }
    // The line feed is reported apart from the length, so it is skipped but not drawn. At an empty
    // line the result is 0 bytes with a skip of 1.
    if (p[n] == '\n') *skip = 1;
    return n;
}

}  // namespace

// Runs through the text twice, first to count the lines and then to draw them. Gives null if the
// control is missing or has no room inside; otherwise the caller owns the picture.
BitmapRec* PicTextRender(PwlWindow* dialog, int32_t id, const char* text) {
    PwlWindow* ctl = Ctl(dialog, id);
    if (!ctl) return nullptr;
    PicCtlSharedInit();
    PwlRect area{};
    pwl_win_get_client_rect(ctl, &area);
    RectShrinkForPicText(&area);
    int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return nullptr;
    Canvas c;
    if (!c.Begin(width, height)) return nullptr;
    int32_t ascent = 0, descent = 0, leading = 0;
    c.Metrics(&ascent, &descent, &leading);
    int32_t lineHeight = ascent + descent + leading;
    const char* t = text ? text : "";
    int lines = 0;
    // Must break lines exactly as the drawing loop below does, as the count decides where the
    // first line goes.
    for (const char* p = t; *p; ++lines) {
        int skip = 0;
        int n = LineBytes(c, p, width, &skip);
        p += n + skip;
        if (n + skip == 0) break;
    }
    int top = 0;
    // Centres text that fits: two lines of 13 in a height of 50 start at 12. Taller text starts at
    // 0 and loses its lower lines.
    if (lineHeight > 0 && lines * lineHeight <= height) top = (height - lines * lineHeight) / 2;
    for (const char* p = t; *p && top < height;) {
        int skip = 0;
        int n = LineBytes(c, p, width, &skip);
        if (n + skip == 0) break;
        if (n > 0) pwl_native_draw_driver()->text_out(c.dc, 0, top, p, n);
        p += n + skip;
        // With no usable line height, stepping by the whole height ends the loop after one line.
        top += lineHeight > 0 ? lineHeight : height;
    }
    return c.End();
}

// An existing control gets the picture as its new content; otherwise a list control is created
// around it. The picture is freed here only if that creation fails.
Flag16 PicCtlSetText(PwlWindow* dialog, int32_t id, const char* text) {
    BitmapRec* picture = PicTextRender(dialog, id, text);
    if (!picture) return 0;
    if (PicCtlFind(dialog, id)) return PicCtlSetContent(dialog, id, picture);
    if (PicListCreateFromPicture(dialog, id, picture)) return 1;
    GdiRecordFree(&picture);
    return 0;
}

// On failure the picture still belongs to the caller, and both callers here free it.
PicCtlRec* PicListCreateFromPicture(PwlWindow* dialog, int32_t id, BitmapRec* picture) {
    auto* list = new (std::nothrow) PicListRec;
    if (!list) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    if (!Grow(list)) {
        delete list;
        return nullptr;
    }
    PickerParams params;
    PicListParamsInit(&params, dialog, id);
    params.picture = picture;
    PicCtlRec* r = PicCtlCreateFromPicture(dialog, id, picture, kPicFlagResize, &params);
    if (!r) {
        PicListFree(&list);
        return nullptr;
    }
    // Assigned only after the control exists, so that PicListFree in the failure branch does not
    // free the caller's picture.
    list->picture = picture;
    // From here on ListOf can reach the list through the control.
    r->data = list;
    return r;
}

PicCtlRec* PicListCreate(PwlWindow* dialog, int32_t id, const char* text) {
    BitmapRec* picture = PicTextRender(dialog, id, text);
    if (!picture) return nullptr;
    PicCtlRec* r = PicListCreateFromPicture(dialog, id, picture);
    if (!r) GdiRecordFree(&picture);
    return r;
}

// Splits the text at semicolons and adds the parts, or replaces the old items with them. Creates
// the control if needed. Returns the item count, or -1 if there is no list.
int32_t PicListSetItems(PwlWindow* dialog, int32_t id, const char* text, int replace) {
    if (!PicCtlFind(dialog, id) && !PicListCreate(dialog, id, " ")) return -1;
    PicListRec* list = ListOf(dialog, id);
    if (!list) return -1;
    int32_t before = list->count;
    if (replace) FreeItems(list);
    for (const char* p = text ? text : ""; *p;) {
        const char* end = std::strchr(p, ';');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // A part that is exactly "(-" is left out: "Red;(-;Blue" gives two items. An empty part
        // between two semicolons does become an item, while a closing semicolon adds none.
        if (!(n == 2 && p[0] == '(' && p[1] == '-')) Append(list, p, n);
        p += n;
        if (*p == ';') ++p;
    }
    // A replacement may have the same count but other texts, so it is redrawn in any case.
    if (list->count != before || replace) PicListRefresh(dialog, id, list);
    return list->count;
}

// Takes over the array instead of copying it. The array and its texts must come from new[], since
// FreeItems deletes them that way, and capacity must be its real size, since Append writes up to
// it. If the arguments are rejected, the caller keeps the array; after that check it belongs to
// the list even if the redraw fails.
Flag16 PicListSetArray(PwlWindow* dialog, int32_t id, char*** items, int32_t count, int32_t capacity) {
    PicListRec* list = ListOf(dialog, id);
    if (!list || !items || count < 0 || capacity < count) return 0;
    FreeItems(list);
    list->items = *items;
    list->count = count;
    list->capacity = capacity;
    *items = nullptr;
    return PicListRefresh(dialog, id, list);
}

// -1 means no list, which differs from 0 for an empty one.
int32_t PicListCount(PwlWindow* dialog, int32_t id) {
    PicListRec* list = ListOf(dialog, id);
    return list ? list->count : -1;
}

// A negative index clears the selection; one past the end is ignored.
void PicListSelect(PwlWindow* dialog, int32_t id, int32_t index) {
    PicListRec* list = ListOf(dialog, id);
    if (!list || index >= list->count) return;
    list->selected = index < 0 ? -1 : index;
    if (const DialogsHooks* h = &DialogsGetHooks(); h && h->pickerSelect)
        h->pickerSelect(dialog, id, list->selected);
}

// The picker's own selection, asked through the hook, takes precedence over the stored one. The
// unnamed parameter is not used. Without a valid selection the result is an empty text.
void PicListGetText(PwlWindow* dialog, int32_t id, int32_t, char* out, int32_t size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    PicListRec* list = ListOf(dialog, id);
    if (!list) return;
    int32_t index = list->selected;
    if (const DialogsHooks* h = &DialogsGetHooks(); h && h->pickerGetSelection)
        index = h->pickerGetSelection(dialog, id);
    if (index >= 0 && index < list->count) StrCopyBounded(out, list->items[index], static_cast<size_t>(size));
}

// Measures the items to find the picture's size, then draws them on a second canvas and swaps the
// new picture in. A failure before the swap leaves the old picture in place.
Flag16 PicListRender(PwlWindow* dialog, int32_t id, PicListRec* list) {
    PwlWindow* ctl = Ctl(dialog, id);
    if (!ctl || !list) return 0;
    Canvas measure;
    if (!measure.Begin(0, 0)) return 0;
    PwlRect client{};
    pwl_win_get_client_rect(ctl, &client);
    // The least width, leaving room for a scroll bar. With a client width of 120 and a bar of 16
    // it is 100; an item 130 wide then raises it to 130 and becomes the widest. If no item exceeds
    // it, widest stays -1.
    int32_t width = client.right - client.left - pwl_native_driver()->metric(PWLN_SM_CXVSCROLL) - 4;
    if (width < 0) width = 0;
    list->widest = -1;
    for (int32_t i = 0; i < list->count; ++i) {
        int32_t w = measure.Width(list->items[i], static_cast<int>(std::strlen(list->items[i])));
        if (w > width) {
            width = w;
            list->widest = i;
        }
    }
    int32_t ascent = 0, descent = 0, leading = 0;
    measure.Metrics(&ascent, &descent, &leading);
    measure.Release();
    const int32_t line = ascent + descent + leading;
    const int32_t pw = width < 18 ? 20 : width + 2;
    // Each row takes its line height plus one pixel, with one more pixel at the end: three rows of
    // 13 need 43. An empty list still gets the height of one row, 15.
    int32_t ph = list->count * (line + 1) + 1;
    if (ph < line + 2) ph = line + 2;
    Canvas c;
    if (!c.Begin(pw, ph)) return 0;
    for (int32_t i = 0; i < list->count; ++i)
        pwl_native_draw_driver()->text_out(c.dc, 1, i * (line + 1), list->items[i],
                                           static_cast<int>(std::strlen(list->items[i])));
    BitmapRec* picture = c.End();
    if (!picture) return 0;
    // The control's content is the list's picture: it takes the new one.
    PicCtlRec* r = PicCtlFind(dialog, id);
    // If the control shows the list's old picture, the exchange is left to PicCtlSetContent;
    // freeing it here as well would pull it from under the control.
    if (r && r->content == list->picture) {
        PicCtlSetContent(dialog, id, picture);
    } else {
        GdiRecordFree(&list->picture);
    }
    list->picture = picture;
    list->width = pw;
    list->itemHeight = line;
    return 1;
}

// Redraws the picture and passes the new measures to the picker. Without a layout hook the redraw
// alone counts as success.
Flag16 PicListRefresh(PwlWindow* dialog, int32_t id, PicListRec* list) {
    if (!PicListRender(dialog, id, list)) return 0;
    if (const DialogsHooks* h = &DialogsGetHooks(); h && h->pickerLayout) {
        PickerParams p;
        PicListParamsInit(&p, dialog, id);
        p.picture = list->picture;
        p.width = list->width;
        // Replaces the height from PicListParamsInit, which leaves out the leading that the drawn
        // rows include.
        p.itemHeight = list->itemHeight;
        p.count = list->count;
        // At most ten rows show at once.
        p.visibleRows = list->count < 10 ? list->count : 10;
        p.lastItem = list->count - 1;
        h->pickerLayout(&p, kPickerListLayoutBits);
    }
    return 1;
}

// Fills the values common to a new and a refreshed list; callers add the picture and the item data
// afterwards. If no context can be had, itemHeight keeps its default.
void PicListParamsInit(PickerParams* params, PwlWindow* dialog, int32_t id) {
    if (!params) return;
    *params = PickerParams{};
    params->dialog = dialog;
    params->id = id;
    params->isList = 1;
    Canvas c;
    if (c.Begin(0, 0)) {
        int32_t ascent = 0, descent = 0, leading = 0;
        c.Metrics(&ascent, &descent, &leading);
        params->itemHeight = ascent + descent;
    }
    params->background = 0xFFFFFF;
    params->columns = 1;
    params->cellWidth = 10;
    params->cellHeight = 10;
}

// Frees the picture, the items and the record, then clears the caller's pointer, so a second call
// does nothing.
void PicListFree(PicListRec** list) {
    if (!list || !*list) return;
    GdiRecordFree(&(*list)->picture);
    FreeItems(*list);
    delete *list;
    *list = nullptr;
}
