// Picture controls: the records attached to dialog controls, their content,
// state and removal, and the bitmap records they hold.
#include "dialogs/piccontrol.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "dialogs/hooks.h"
#include "draw/bitmap.h"
#include "draw/scratchdc.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "pwlwin/src/pwl_res.h"
#include "res/msgids.h"

namespace {

// Keeps the records of picture controls in one linked list, newest first, and owns the bitmaps
// they show. A creator turns the caller's picture into content, links the record and repaints;
// later calls look the record up by dialog and control id, change it and invalidate its window. A
// record counts only while its dialog's serial still matches, so lookups pass over the others and
// the next creation frees them. The drop arrow must be loaded before a picker is measured, since
// its size is part of the picker's width.
PicCtlRec* gPicControls = nullptr;
BitmapRec* gArrow = nullptr;  // the shared drop arrow
BitmapRec* gSecond = nullptr;
int32_t gArrowW = 6, gArrowH = 6;
int gScreenBits = 24;

uint32_t Rgb(uint32_t c) {
    return c & 0xFFFFFF;
}

// Asks for the byte count first, then copies the bits. The bitmap must hold at least four bytes a
// pixel: 16 x 16 needs 1024 bytes, while 8 bits a pixel gives only 256 and so an empty vector,
// which StatesOf takes as failure.
std::vector<uint32_t> BitsOf(const BitmapRec* b) {
    std::vector<uint32_t> out;
    if (!b || !b->bitmap || b->width <= 0 || b->height <= 0) return out;
    int n = pwl_native_draw_driver()->bitmap_bits(b->bitmap, nullptr, 0);
    size_t want = static_cast<size_t>(b->width) * static_cast<size_t>(b->height) * 4;
    if (n < static_cast<int>(want)) return out;
    std::vector<uint8_t> raw(static_cast<size_t>(n));
    pwl_native_draw_driver()->bitmap_bits(b->bitmap, raw.data(), n);
    out.resize(want / 4);
    std::memcpy(out.data(), raw.data(), want);
    return out;
}

// Takes the handle by value, so only this copy is cleared; once a record comes back, the caller's
// own variable must not be used to delete the object.
BitmapRec* RecordOf(PwlNobj bmp) {
    if (!bmp) return nullptr;
    return GdiObjectToRecord(&bmp);
}

// The four rows of a bitmap button: normal, pressed, and the two disabled
// rows with the image's dark shapes embossed on the button face, as the pads
// make their states (one cell as wide as the image).
BitmapRec* StatesOf(const BitmapRec* image) {
    std::vector<uint32_t> src = BitsOf(image);
    if (src.empty()) return nullptr;
    PixelBitmap pixels;
    pixels.width = image->width;
    pixels.height = image->height;
    pixels.pixels = std::move(src);
    PixelBitmap* states = BitmapMakeStates(&pixels, image->height, image->width, 1, 1, 1);
    if (!states) return nullptr;
    BitmapRec* r = RecordOf(pwl_native_draw_driver()->create_bitmap(
        states->width, states->height, 32, states->pixels.data(), states->width * 4));
    BitmapFree(states);
    return r;
}

// Four button frames side by side, each cell (w, h): raised, raised with a
// dark outline, sunken, sunken with a dark outline.
BitmapRec* FramesOf(int w, int h) {
    if (w <= 2 || h <= 2) return nullptr;
    const uint32_t face = Rgb(SysColourGet(0)), light = Rgb(SysColourGet(1)), shadow = Rgb(SysColourGet(2)),
                   dark = Rgb(SysColourGet(3));
    const int W = w * 4;
    std::vector<uint32_t> bits(static_cast<size_t>(W) * static_cast<size_t>(h), face);
    auto put = [&](int x, int y, uint32_t c) { bits[static_cast<size_t>(y) * W + x] = c; };
    for (int cell = 0; cell < 4; ++cell) {
        bool sunken = cell >= 2, outlined = cell & 1;
        uint32_t tl = sunken ? shadow : light, br = sunken ? light : shadow;
        int x0 = cell * w;
        for (int x = 0; x < w; ++x) {
            put(x0 + x, 0, outlined ? dark : tl);
            put(x0 + x, h - 1, outlined ? dark : br);
        }
        // The columns are drawn after the rows, so the left edge owns both left corners and the
        // right edge both right ones.
        for (int y = 0; y < h; ++y) {
            put(x0, y, outlined ? dark : tl);
            put(x0 + w - 1, y, outlined ? dark : br);
        }
    }
    return RecordOf(pwl_native_draw_driver()->create_bitmap(W, h, 32, bits.data(), W * 4));
}

PwlWindow* ControlOf(const PicCtlRec* r) {
    return r ? pwl_ctl_get(r->dialog, r->id) : nullptr;
}

// Keeps the top left corner of the outer rectangle and moves only the far edges. A record whose
// control is not there is left alone.
void ResizeControl(PicCtlRec* r, int w, int h) {
    PwlWindow* c = ControlOf(r);
    if (!c) return;
    PwlRect outer{};
    pwl_win_get_outer_rect(c, &outer);
    outer.bottom = static_cast<int16_t>(outer.top + h);
    outer.right = static_cast<int16_t>(outer.left + w);
    pwl_win_move(c, &outer);
}

// Only a list owns what data points to; for the other types it is the caller's and stays
// untouched.
void FreeContent(PicCtlRec* r) {
    if (r->type == kPicTypeList) {
        auto* list = static_cast<PicListRec*>(r->data);
        // The list's picture is the content too: it goes once, with the list.
        if (list && list->picture == r->content) r->content = nullptr;
        PicListFree(&list);
        r->data = nullptr;
    }
    GdiRecordFree(&r->content);
    GdiRecordFree(&r->frames);
}

bool Unlink(PicCtlRec* r) {
    for (PicCtlRec** p = &gPicControls; *p; p = &(*p)->next)
        if (*p == r) {
            *p = r->next;
            return true;
        }
    return false;
}

bool RecordIsLive(const PicCtlRec* r) {
    return PicDialogIsStill(r->dialog, r->dialogSerial);
}

// Expects a record already out of the list. The tracking state goes first, as it is keyed by the
// record's address and a later record could be allocated there. The picker goes before the
// content, because it was handed a pointer to the picture.
void FreeRecord(PicCtlRec* r) {
    BitmapCtlForget(r);
    // The picker of a dialog that is gone is swept by the picker registry itself.
    if ((r->type == kPicTypePicture || r->type == kPicTypeList) && RecordIsLive(r)) {
        if (const DialogsHooks* h = &DialogsGetHooks(); h && h->pickerRemove)
            h->pickerRemove(r->dialog, r->id);
    }
    FreeContent(r);
    delete r;
}

// After a removal p stays where it is, since that link already names the next record.
void SweepStale() {
    for (PicCtlRec** p = &gPicControls; *p;) {
        PicCtlRec* r = *p;
        if (RecordIsLive(r)) {
            p = &r->next;
        } else {
            *p = r->next;
            FreeRecord(r);
        }
    }
}

// The record comes back unlinked, so a creator that fails later can simply delete it. A dialog
// that is not valid gives serial 0, and such a record is not found by any lookup.
PicCtlRec* NewRecord(PwlWindow* dialog, int32_t id, uint32_t flags) {
    SweepStale();
    auto* r = new (std::nothrow) PicCtlRec;
    if (!r) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    r->dialog = dialog;
    r->dialogSerial = PicDialogSerial(dialog);
    r->id = id;
    r->flags = flags;
    return r;
}

// Types 4 and 8 take a states strip and frames made from the image.
bool BuildButton(PicCtlRec* r, BitmapRec* image) {
    BitmapRec* states = StatesOf(image);
    BitmapRec* frames = FramesOf(image->width + 6, image->height + 6);
    if (!states || !frames) {
        GdiRecordFree(&states);
        GdiRecordFree(&frames);
        return false;
    }
    GdiRecordFree(&r->content);
    GdiRecordFree(&r->frames);
    r->content = states;
    r->frames = frames;
    r->width = image->width + 6;
    r->height = image->height + 6;
    return true;
}

}  // namespace

BitmapRec* GdiObjectToRecord(PwlNobj* object) {
    if (!object || !*object) return nullptr;
    int w = 0, h = 0, bpp = 0;
    if (!pwl_native_draw_driver()->bitmap_info(*object, &w, &h, &bpp)) return nullptr;
    auto* r = new (std::nothrow) BitmapRec;
    if (!r) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    r->bitmap = *object;
    r->width = w;
    r->height = h;
    *object = nullptr;
    return r;
}

// Nulls the caller's pointer, so a second call through it does nothing; other copies of the
// pointer are left naming freed memory.
void GdiRecordFree(BitmapRec** record) {
    if (!record || !*record) return;
    GdiDeleteObject((*record)->bitmap);
    delete *record;
    *record = nullptr;
}

BitmapRec* BitmapRecordLoad(int32_t id) {
    int32_t size = pwl_res_size(kPwlResBitmap, id, nullptr);
    if (size <= 0) return nullptr;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (pwl_res_load(kPwlResBitmap, id, nullptr, bytes.data(), bytes.size()) != size) return nullptr;
    if (PwlNobj raw = pwl_bitmap_from_memory(bytes.data(), bytes.size())) return RecordOf(raw);
    // The library's pictures are image files (PNG).
    int w = 0, h = 0;
    // This first decode has no pixel buffer and yields only the size, from which the buffer for
    // the second is made.
    if (!pwl_image_decode(bytes.data(), bytes.size(), &w, &h, nullptr, 0) || w <= 0 || h <= 0) return nullptr;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (!pwl_image_decode(bytes.data(), bytes.size(), &w, &h, pixels.data(), static_cast<int>(pixels.size())))
        return nullptr;
    return RecordOf(pwl_native_draw_driver()->create_bitmap(w, h, 32, pixels.data(), w * 4));
}

void PicCtlSharedInit() {
    if (gArrow) return;
    gArrow = BitmapRecordLoad(9060);
    if (!gArrow) {
        // Without the resource the drop button still shows its arrow: a small black triangle.
        const int w = 7, h = 4;
        std::vector<uint32_t> bits(w * h, 0xFFFFFF);
        // Row y is black from y to w - y - 1: 0 to 6, 1 to 5, 2 to 4, then 3 alone, a triangle
        // pointing down.
        for (int y = 0; y < h; ++y)
            for (int x = y; x < w - y; ++x) bits[static_cast<size_t>(y * w + x)] = 0;
        gArrow = RecordOf(pwl_native_draw_driver()->create_bitmap(w, h, 32, bits.data(), w * 4));
    }
    // The drawn 7 x 4 triangle gives 13 x 10; with no arrow at all both sizes are 6.
    gArrowW = (gArrow ? gArrow->width : 0) + 6;
    gArrowH = (gArrow ? gArrow->height : 0) + 6;
}

void PicCtlSharedFree() {
    GdiRecordFree(&gArrow);
    GdiRecordFree(&gSecond);
    gArrowW = gArrowH = 6;
}

const BitmapRec* PicCtlSharedArrow() {
    return gArrow;
}
int32_t PicCtlSharedWidth() {
    return gArrowW;
}
int32_t PicCtlSharedHeight() {
    return gArrowH;
}

void PicCtlSetScreenBits(int bits) {
    gScreenBits = bits;
}

int PicCtlScreenBits() {
    return gScreenBits;
}

// A null answer leaves content with the caller. On success the record owns it, or has already
// freed it after drawing a button's states. With both the button and the toggle flag set, the
// button wins.
PicCtlRec* PicCtlCreate(PwlWindow* dialog, int32_t id, BitmapRec* content, int32_t x, int32_t y,
                        uint32_t flags) {
    if (!content || !content->bitmap) return nullptr;
    PicCtlRec* r = NewRecord(dialog, id, flags);
    if (!r) return nullptr;
    r->x = x;
    r->y = y;
    if (flags & (kPicFlagButton | kPicFlagToggle)) {
        r->type = (flags & kPicFlagButton) ? kPicTypeButton : kPicTypeToggle;
        r->state = kPicStateNormal;
        if (!BuildButton(r, content)) {
            delete r;
            return nullptr;
        }
        // The image itself is no longer needed: the states strip replaces it.
        GdiRecordFree(&content);
        if (flags & kPicFlagResize) ResizeControl(r, r->width, r->height);
    } else {
        r->type = kPicTypeBitmap;
        r->content = content;
        r->width = content->width;
        r->height = content->height;
        // A plain bitmap is painted at x, y inside its control, so the control has to reach that
        // much further.
        if (flags & kPicFlagResize) ResizeControl(r, x + content->width, y + content->height);
    }
    // At the head, a new record is found before an older one with the same dialog and id.
    r->next = gPicControls;
    gPicControls = r;
    PicCtlInvalidate(r);
    return r;
}

// Resizes the control whatever the flags say, unlike the other creator. A null answer leaves the
// picture with the caller.
PicCtlRec* PicCtlCreateFromPicture(PwlWindow* dialog, int32_t id, BitmapRec* picture, uint32_t flags,
                                   PickerParams* params) {
    if (!picture) return nullptr;
    PicCtlSharedInit();
    PicCtlRec* r = NewRecord(dialog, id, flags);
    if (!r) return nullptr;
    r->type = (flags & kPicFlagPicture) ? kPicTypePicture : kPicTypeList;
    r->content = picture;
    // Five pixels lie before the picture, three after it, then the drop button and one pixel of
    // border. A picture 100 wide with the 7-pixel arrow gives 100 + 13 + 9 = 122.
    r->width = picture->width + gArrowW + 9;
    r->height = picture->height + 10;
    r->state = kPicStateNormal;
    // Linked before the resize and the picker hook, so a lookup made during either finds the
    // record.
    r->next = gPicControls;
    gPicControls = r;
    ResizeControl(r, r->width, r->height);
    if (const DialogsHooks* h = &DialogsGetHooks(); h && h->pickerCreate) {
        // Works on a copy, so the caller's params stay unchanged. The dialog, id and isList are
        // overwritten; the picture is filled in only when it is null.
        PickerParams p = params ? *params : PickerParams{};
        p.dialog = dialog;
        p.id = id;
        p.isList = r->type == kPicTypeList ? 1 : 0;
        if (!p.picture) p.picture = picture;
        h->pickerCreate(&p);
    }
    PicCtlInvalidate(r);
    return r;
}

PicCtlRec* BitmapCtlFind(PwlNwnd native) {
    if (!native) return nullptr;
    for (PicCtlRec* r = gPicControls; r; r = r->next) {
        // This test must come before ControlOf: the dialog pointer of a stale record may name a
        // window that is gone.
        if (!RecordIsLive(r)) continue;
        PwlWindow* c = ControlOf(r);
        if (c && c->native == native) return r;
    }
    return nullptr;
}

// Validity is tested before serial is read, because records pass in pointers to dialogs that may
// have ended.
int32_t PicDialogSerial(PwlWindow* dialog) {
    return pwl_win_is_valid(dialog) ? dialog->serial : 0;
}

bool PicDialogIsStill(PwlWindow* dialog, int32_t serial) {
    // Serial 0 has to match nothing: two dialogs that are not valid both give 0 and would
    // otherwise pass for the same one.
    return serial != 0 && PicDialogSerial(dialog) == serial;
}

PicCtlRec* PicCtlFind(PwlWindow* dialog, int32_t id) {
    for (PicCtlRec* r = gPicControls; r; r = r->next)
        if (r->dialog == dialog && r->id == id && RecordIsLive(r)) return r;
    return nullptr;
}

void PicCtlPut(PwlWindow* dialog, int32_t id, BitmapRec* picture) {
    if (!picture) return;
    if (PicCtlFind(dialog, id))
        PicCtlSetContent(dialog, id, picture);
    else if (!PicCtlCreate(dialog, id, picture, 0, 0, 0))
        GdiRecordFree(&picture);
}

// An existing button keeps its control's size even with the resize flag. The picture is freed also
// when the rebuild fails, and the old face then stays.
void PicCtlPutButton(PwlWindow* dialog, int32_t id, BitmapRec* picture) {
    if (!picture) return;
    PicCtlRec* r = PicCtlFind(dialog, id);
    if (r && r->type != kPicTypeButton) {
        PicCtlSetContent(dialog, id, picture);
    } else if (r) {
        // The button's states are drawn from the picture, which then goes.
        if (BuildButton(r, picture)) PicCtlInvalidate(r);
        GdiRecordFree(&picture);
    } else if (!PicCtlCreate(dialog, id, picture, 0, 0, kPicFlagButton)) {
        GdiRecordFree(&picture);
    }
}

void PicCtlReportPresses(PwlWindow* dialog, int32_t id, int on) {
    if (PicCtlRec* r = PicCtlFind(dialog, id)) {
        if (on)
            r->flags |= kPicFlagPresses;
        else
            r->flags &= ~static_cast<uint32_t>(kPicFlagPresses);
    }
}

Flag16 PicCtlLastPress(PwlWindow* dialog, int32_t id, int32_t* x, int32_t* y) {
    const PicCtlRec* r = PicCtlFind(dialog, id);
    if (!r || !(r->flags & kPicFlagPresses)) return 0;
    if (x) *x = r->pressX;
    if (y) *y = r->pressY;
    return 1;
}

// The answer comes from PicCtlInvalidate, so it is also 0 when the content was taken but the
// control has no window.
Flag16 PicCtlSetContent(PwlWindow* dialog, int32_t id, BitmapRec* content) {
    PicCtlRec* r = PicCtlFind(dialog, id);
    if (!r || !content) return 0;
    switch (r->type) {
        case kPicTypeButton:
        case kPicTypeToggle:
            if (!BuildButton(r, content)) return 0;
            GdiRecordFree(&content);
            if (r->flags & kPicFlagResize) ResizeControl(r, r->width, r->height);
            break;
        case kPicTypePicture:
        case kPicTypeList: {
            auto* list = r->type == kPicTypeList ? static_cast<PicListRec*>(r->data) : nullptr;
            // Passing the picture already shown only measures it again. A list that shares the old
            // picture is pointed at the new one first, or its pointer would name a freed record.
            if (r->content != content) {
                if (list && list->picture == r->content) list->picture = content;
                GdiRecordFree(&r->content);
            }
            r->content = content;
            r->width = content->width + gArrowW + 9;
            r->height = content->height + 10;
            if (r->flags & kPicFlagResize) ResizeControl(r, r->width, r->height);
            break;
        }
        default:
            if (r->content != content) GdiRecordFree(&r->content);
            r->content = content;
            r->width = content->width;
            r->height = content->height;
            if (r->flags & kPicFlagResize) ResizeControl(r, r->x + content->width, r->y + content->height);
            break;
    }
    return PicCtlInvalidate(r);
}

// Only toggles latch. The disabled half of the state is kept, so pressing a disabled toggle turns
// 4 into 13, not 11.
void PicCtlSetState(PwlWindow* dialog, int32_t id, int pressed) {
    PicCtlRec* r = PicCtlFind(dialog, id);
    if (!r || r->type != kPicTypeToggle) return;
    bool disabled = r->state == kPicStateDisabled || r->state == kPicStatePressedDisabled;
    int16_t next = pressed ? (disabled ? kPicStatePressedDisabled : kPicStatePressed)
                           : (disabled ? kPicStateDisabled : kPicStateNormal);
    if (next == r->state) return;
    r->state = next;
    PicCtlInvalidate(r);
}

// The counterpart of PicCtlSetState: here the pressed half is kept, so disabling turns 11 into 13
// and enabling turns it back.
void PicCtlSetEnabled(PwlWindow* dialog, int32_t id, int enabled) {
    PicCtlRec* r = PicCtlFind(dialog, id);
    if (!r) return;
    bool pressed = r->state == kPicStatePressed || r->state == kPicStatePressedDisabled;
    int16_t next = enabled ? (pressed ? kPicStatePressed : kPicStateNormal)
                           : (pressed ? kPicStatePressedDisabled : kPicStateDisabled);
    if (next != r->state) {
        r->state = next;
        PicCtlInvalidate(r);
    }
    // Done even when the state was already right, so the window and the record cannot stay apart.
    if (PwlWindow* c = ControlOf(r)) pwl_win_enable(c, enabled ? 1 : 0);
}

Flag16 PicCtlInvalidate(PicCtlRec* r) {
    PwlWindow* c = ControlOf(r);
    if (!c) return 0;
    pwl_win_invalidate_rect(c, nullptr);
    if (r->type == kPicTypePicture) pwl_win_update_now(c);
    return 1;
}

void PicCtlRemove(PwlWindow* dialog, int32_t id) {
    PicCtlRec* r = PicCtlFind(dialog, id);
    if (r && Unlink(r)) FreeRecord(r);
}

// Goes by address alone, so stale records of an earlier dialog at the same address are removed
// too.
void PicCtlRemoveDialog(PwlWindow* dialog) {
    for (PicCtlRec** p = &gPicControls; *p;) {
        PicCtlRec* r = *p;
        if (r->dialog == dialog) {
            *p = r->next;
            FreeRecord(r);
        } else {
            p = &r->next;
        }
    }
}

void PicCtlBitmapStyle(int state, int pressed, int* image, int* frame, int* pushed) {
    // States 2 and 4 give frame 0, states 11 and 13 frame 3: for 11, (11 >> 2) & 2 is 2 and the
    // low bit adds 1.
    int f = ((state >> 2) & 2) + (state & 1);
    int img = 0, push = 0;
    switch (state) {
        case 4:
            img = 2;
            break;
        case 11:
            img = 1;
            push = 1;
            break;
        case 13:
            img = 3;
            push = 1;
            break;
        default:
            img = 0;
            break;
    }
    // While held down the frame moves on by one, 0 to 1 and 3 round to 0. A state with an image
    // row of its own falls back to row 0, not pushed. The normal state is drawn pushed, and below
    // 3 bits per pixel it takes the pressed row as well.
    if (pressed) {
        f = (f + 1) % 4;
        if (img != 0) {
            img = 0;
            push = 0;
        } else {
            push = 1;
            if (gScreenBits < 3) img = 1;
        }
    }
    if (image) *image = img;
    if (frame) *frame = f;
    if (pushed) *pushed = push;
}

// Lists are refused, because FreeContent frees their data as a PicListRec. For the other types the
// pointer is only kept, and the caller frees what it names.
void PicCtlSetData(PwlWindow* dialog, int32_t id, void* data) {
    if (PicCtlRec* r = PicCtlFind(dialog, id); r && r->type != kPicTypeList) r->data = data;
}

void* PicCtlGetData(PwlWindow* dialog, int32_t id) {
    PicCtlRec* r = PicCtlFind(dialog, id);
    return r ? r->data : nullptr;
}

void CtlShow(PwlWindow* dialog, int32_t id, int show) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_show(c, show);
}

void RectShrinkBy6(PwlRect* rect) {
    if (!rect) return;
    rect->bottom = static_cast<int16_t>(rect->bottom - 6);
    rect->right = static_cast<int16_t>(rect->right - 6);
}

void RectShrinkForPicText(PwlRect* rect) {
    if (!rect) return;
    // Takes off what PicCtlCreateFromPicture adds around a picture, but leaves at least the
    // arrow's own height: with top 0, bottom 12 and an arrow 4 high, 12 - 10 = 2 gives way to 4.
    int a = rect->bottom - 10, b = rect->top + gArrowH - 6;
    rect->bottom = static_cast<int16_t>(a > b ? a : b);
    rect->right = static_cast<int16_t>(rect->right - (gArrowW + 9));
}
