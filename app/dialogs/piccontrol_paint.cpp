// Picture controls on the screen: their painting through the window layer's
// draw context, and the window procedure that tracks the mouse and the keys
// (the rules of the press, the capture and the click are in customctl.cpp).
#include <unordered_map>
#include <vector>

#include "dialogs/customctl.h"
#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "draw/bitmap.h"
#include "draw/scratchdc.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Draws picture controls and turns native window messages into presses, clicks and picker calls.
// BitmapCtlWndProc finds the window's record, refreshes the PicCtlState kept for it in gStates,
// lets the press rules work on that state, copies the result back with TakeState and invalidates
// the control. The paint message then goes through Paint to BitmapCtlPaint, which draws by type.
// The shared tracking from PicCtlTrack points into gStates while a control is pressed, so an entry
// may go only through BitmapCtlForget, which ends the capture first.
constexpr uint32_t kSrcCopy = 0x00CC0020;

uint32_t Native(uint32_t rgb) {
    return pwl_color_native(rgb & 0xFFFFFF);
}

uint32_t Sys(int index) {
    return SysColourGet(index);
}

// The right and bottom edges are exclusive, and an empty or reversed rectangle draws nothing. The
// brush lives only for this call.
void FillRgb(PwlNdc dc, int l, int t, int r, int b, uint32_t rgb) {
    if (r <= l || b <= t) return;
    PwlNobj brush = pwl_native_draw_driver()->create_brush(PWLN_BS_SOLID, 0, Native(rgb), nullptr);
    if (!brush) return;
    pwl_native_draw_driver()->fill_rect(dc, l, t, r, b, brush);
    GdiDeleteObject(brush);
}

// Copies part of a bitmap record unscaled; a missing bitmap draws nothing.
void Blit(PwlNdc dc, const BitmapRec* b, int x, int y, int w, int h, int sx, int sy) {
    if (!b || !b->bitmap || w <= 0 || h <= 0) return;
    PwlNdc mem = ScratchDcGet(1);
    if (!mem) return;
    // A bitmap cannot be deleted while selected into a dc, so the old one is put back before
    // returning; DrawArrow deletes its bitmap right after this call.
    PwlNobj old = pwl_native_draw_driver()->select(mem, b->bitmap);
    BitBltStrips(w, x, dc, y, h, mem, sx, sy, kSrcCopy);
    pwl_native_draw_driver()->select(mem, old);
}

// The drop arrow in two colours: its dark pixels in `ink`, the rest in `paper`.
void DrawArrow(PwlNdc dc, const BitmapRec* arrow, int x, int y, uint32_t ink, uint32_t paper) {
    if (!arrow || !arrow->bitmap || arrow->width <= 0 || arrow->height <= 0) return;
    const size_t n = static_cast<size_t>(arrow->width) * static_cast<size_t>(arrow->height);
    std::vector<uint32_t> bits(n);
    // A bitmap that yields fewer than four bytes a pixel cannot be recoloured here, and no arrow
    // is drawn.
    if (pwl_native_draw_driver()->bitmap_bits(arrow->bitmap, bits.data(), static_cast<int>(n * 4)) <
        static_cast<int>(n * 4))
        return;
    for (uint32_t& p : bits) {
        // The mean of the three channels decides: black gives 0 and takes the ink, white gives 255
        // and takes the paper, and exactly 128 is already paper.
        uint32_t grey = (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
        p = grey < 128 ? ink & 0xFFFFFF : paper & 0xFFFFFF;
    }
    PwlNobj bmp = pwl_native_draw_driver()->create_bitmap(arrow->width, arrow->height, 32, bits.data(),
                                                          arrow->width * 4);
    BitmapRec tinted{bmp, arrow->width, arrow->height};
    Blit(dc, &tinted, x, y, arrow->width, arrow->height, 0, 0);
    GdiDeleteObject(bmp);
}

void PaintButton(PwlNdc dc, const PicCtlRec* r, int pressed) {
    int image = 0, frame = 0, pushed = 0;
    PicCtlBitmapStyle(r->state, pressed, &image, &frame, &pushed);
    // The frame goes down first, as the image lies on top of it. The record's width is also the
    // step between frames: frame 3 of a 22-pixel button starts at x 66.
    if (r->frames) Blit(dc, r->frames, 0, 0, r->width, r->height, frame * r->width, 0);
    if (r->content) {
        // The strip holds four rows of equal height: with 64 pixels in all, image 2 starts at y
        // 32.
        const int qh = r->content->height / 4, cw = r->content->width, row = image * qh;
        // With the focus the image stays in place but loses its outermost pixel on each side: a 16
        // x 16 cell is copied as 14 x 14, from 1 pixel in to 4, 4.
        if (r->focus)
            Blit(dc, r->content, 4 + pushed, 4 + pushed, cw - 2, qh - 2, 1, row + 1);
        else
            Blit(dc, r->content, 3 + pushed, 3 + pushed, cw, qh, 0, row);
    }
    if (r->focus) {
        // A one-pixel frame inside the client rectangle inset by one.
        const int w = r->width, h = r->height;
        const uint32_t c = Sys(20);
        FillRgb(dc, 1, 1, w - 1, 2, c);
        FillRgb(dc, 1, h - 2, w - 1, h - 1, c);
        FillRgb(dc, 1, 1, 2, h - 1, c);
        FillRgb(dc, w - 2, 1, w - 1, h - 1, c);
    }
}

PwlRect Inset(const PwlRect& r, int by) {
    return PwlRect{static_cast<int16_t>(r.top + by), static_cast<int16_t>(r.left + by),
                   static_cast<int16_t>(r.bottom - by), static_cast<int16_t>(r.right - by)};
}

// Works from the outside in: border, field, drop button, arrow, picture, then the rings of the
// value area. The layout follows the client size passed in, not the size kept in the record.
void PaintPicker(PwlNdc dc, const PicCtlRec* r, int width, int height, int pressed) {
    const int bits = PicCtlScreenBits();
    const int W = PicCtlSharedWidth();
    const PwlRect client{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
    if (bits > 2) DrawBevelLines(dc, client, Sys(2), Sys(1), 1);
    const PwlRect field = Inset(client, 1);
    DrawBevelLines(dc, field, Sys(20), bits == 2 ? Sys(20) : Sys(0), 1);
    // The drop button: the right W pixels of the field.
    PwlRect button{field.top, static_cast<int16_t>(field.right - W), field.bottom, field.right};
    DrawBevelLines(dc, button, Sys(20), Sys(20), 0);
    // Only the top and left lines of the button are drawn above, so b1 leaves out just those. Two
    // more insets make the inside W - 5 wide: 8 for a button of 13, which holds the 7-pixel arrow
    // and its pushed step of one.
    PwlRect b1{static_cast<int16_t>(button.top + 1), static_cast<int16_t>(button.left + 1), button.bottom,
               button.right};
    const uint32_t second = pressed ? Sys(0) : Sys(2);
    DrawBevelLines(dc, b1, pressed ? Sys(2) : Sys(1), second, 1);
    PwlRect b2 = Inset(b1, 1);
    DrawBevelLines(dc, b2, Sys(0), second, 1);
    PwlRect inside = Inset(b2, 1);
    FillRgb(dc, inside.left, inside.top, inside.right, inside.bottom, Sys(0));
    int image = 0, frame = 0, pushed = 0;
    PicCtlBitmapStyle(r->state, pressed, &image, &frame, &pushed);
    if (const BitmapRec* arrow = PicCtlSharedArrow()) {
        const int ax = inside.left + (inside.right - inside.left - arrow->width) / 2 + pushed;
        const int ay = inside.top + (inside.bottom - inside.top - arrow->height) / 2 + pushed;
        // Bit 4 is set in both disabled states, 4 and 13 (8 + 4 + 1), and clear in 2 and 11 (8 + 2
        // + 1).
        DrawArrow(dc, arrow, ax, ay, (r->state & 4) ? Sys(7) : Sys(3), Sys(0));
    }
    // The 5 pixels are the border, the field line and the three rings below;
    // PicCtlCreateFromPicture counts them in the control's size.
    if (r->content)
        Blit(dc, r->content, client.left + 5, client.top + 5, r->content->width, r->content->height, 0, 0);
    // The value area: two pixels in, up to the drop button.
    PwlRect value{static_cast<int16_t>(client.top + 2), static_cast<int16_t>(client.left + 2),
                  static_cast<int16_t>(client.bottom - 2), button.left};
    // The rings lie 2, 3 and 4 pixels in from the left and end where the picture begins. The focus
    // recolours the inner two only.
    DrawBevelLines(dc, value, Sys(18), Sys(18), 1);
    value = Inset(value, 1);
    DrawBevelLines(dc, value, r->focus ? Sys(8) : Sys(18), r->focus ? Sys(8) : Sys(18), 1);
    value = Inset(value, 1);
    DrawBevelLines(dc, value, r->focus ? Sys(20) : Sys(18), r->focus ? Sys(20) : Sys(18), 1);
}

// The tracking rules work on a control's state as customctl.h keeps it; each
// record has one such state while it lives.
std::unordered_map<const PicCtlRec*, PicCtlState> gStates;

// Makes the state on first use and refreshes it from the record on each call. The pointer stays
// good until the entry is erased, since an unordered_map does not move its elements when it grows;
// the tracking relies on that.
PicCtlState* StateOf(const PicCtlRec* r) {
    PicCtlState& s = gStates[r];
    s.type = r->type;
    s.state = static_cast<uint32_t>(r->state);
    s.width = r->width;
    s.height = r->height;
    s.focus = r->focus;
    s.pressOrigin = r->pressOrigin;
    return &s;
}

// Has to follow a rule that changed the state, or the next StateOf overwrites the change with the
// record's old values.
void TakeState(PicCtlRec* r, const PicCtlState* s) {
    r->state = static_cast<int16_t>(s->state);
    r->pressOrigin = s->pressOrigin;
}

bool IsButton(int type) {
    return type == kPicTypeButton || type == kPicTypeToggle;
}
bool IsPicker(int type) {
    return type == kPicTypePicture || type == kPicTypeList;
}

// The 16-bit cast keeps the sign, so a captured pointer left of the control reads as negative:
// 0xFFFE is -2.
int16_t Low(intptr_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}
int16_t High(intptr_t v) {
    return static_cast<int16_t>((v >> 16) & 0xFFFF);
}

// The click goes to the native parent as a button's command.
void SendClick(PwlNwnd native, const PicCtlRec* r) {
    PwlNwnd parent = pwl_native_driver()->get_parent(native);
    if (!parent) return;
    // The id is cut to 16 bits, which leaves the high word 0, the notification code of a button
    // click.
    pwl_win_proc(parent, PWLM_COMMAND, static_cast<uintptr_t>(r->id & 0xFFFF),
                 reinterpret_cast<intptr_t>(native));
}

void Paint(PwlNwnd native, const PicCtlRec* r) {
    PwlNdc dc = pwl_native_draw_driver()->window_dc(native);
    if (!dc) return;
    int w = 0, h = 0;
    pwl_native_driver()->get_client_size(native, &w, &h);
    // The background is erased white before the control paints.
    FillRgb(dc, 0, 0, w, h, 0xFFFFFF);
    BitmapCtlPaint(dc, r, w, h, BitmapCtlShowsPressed(r));
    pwl_native_draw_driver()->delete_dc(dc);
}

// Ends a press without a click. The native capture is released only when a control is being
// tracked; the tracking is cleared either way.
void EndCapture() {
    if (PicCtlTrack()->captured) pwl_native_driver()->release_capture();
    *PicCtlTrack() = PicCtlTracking{};
}

}  // namespace

int32_t PickerKeyCode(int virtualKey) {
    switch (virtualKey) {
        case PWLK_PRIOR:
            return 305;
        case PWLK_NEXT:
            return 306;
        case PWLK_END:
            return 310;
        case PWLK_HOME:
            return 309;
        case PWLK_LEFT:
            return 304;
        case PWLK_UP:
            return 301;
        case PWLK_RIGHT:
            return 303;
        case PWLK_DOWN:
            return 302;
        default:
            return 0;
    }
}

// A record may go while its control is pressed. The capture ends first, because erasing the entry
// would leave the tracking pointing at freed memory.
void BitmapCtlForget(const PicCtlRec* r) {
    auto it = gStates.find(r);
    if (it == gStates.end()) return;
    if (PicCtlTrack()->captured == &it->second) EndCapture();
    gStates.erase(it);
}

// The far edges are exclusive: a rectangle from 0 to 10 gets its lines at 0 and 9. The second pair
// is drawn last and so takes the top right and bottom left corners.
void DrawBevelLines(PwlNdc dc, const PwlRect& r, uint32_t first, uint32_t second, int drawSecond) {
    if (!dc || r.right <= r.left || r.bottom <= r.top) return;
    FillRgb(dc, r.left, r.top, r.right, r.top + 1, first);
    FillRgb(dc, r.left, r.top, r.left + 1, r.bottom, first);
    if (!drawSecond) return;
    FillRgb(dc, r.right - 1, r.top, r.right, r.bottom, second);
    FillRgb(dc, r.left, r.bottom - 1, r.right, r.bottom, second);
}

// Covers a press in progress, by Space or by the mouse while it is inside. A toggle that stays
// down is not reported here: its look comes from state 11 through PicCtlBitmapStyle.
Flag16 BitmapCtlShowsPressed(const PicCtlRec* r) {
    if (!r) return 0;
    if (r->keyDown) return 1;
    auto it = gStates.find(r);
    const PicCtlTracking* t = PicCtlTrack();
    return it != gStates.end() && t->captured == &it->second && t->inside ? 1 : 0;
}

void BitmapCtlPaint(PwlNdc dc, const PicCtlRec* r, int width, int height, int pressed) {
    if (!dc || !r) return;
    if (r->flags & 1) FillRgb(dc, 0, 0, width, height, 0xFFFFFF);
    if (IsButton(r->type)) {
        PaintButton(dc, r, pressed);
    } else if (IsPicker(r->type)) {
        PaintPicker(dc, r, width, height, pressed);
    } else if (r->type == kPicTypeBitmap && r->content) {
        Blit(dc, r->content, r->x, r->y, r->content->width, r->content->height, 0, 0);
    }
}

// Handled can stay 0 after work was done here, as for the focus messages and the button-down of a
// button or picker, so that the window's own procedure still runs.
intptr_t BitmapCtlWndProc(PwlNwnd native, uint32_t msg, uintptr_t wp, intptr_t lp, Flag16* handled) {
    if (handled) *handled = 0;
    PicCtlRec* r = BitmapCtlFind(native);
    if (!r) return 0;
    // Taken anew for each message, so the rules see what PicCtlSetState or new content has changed
    // since the last one.
    PicCtlState* s = StateOf(r);
    PicCtlTracking* track = PicCtlTrack();
    auto done = [&](intptr_t answer) {
        if (handled) *handled = 1;
        return answer;
    };
    switch (msg) {
        case PWLM_PAINT:
            Paint(native, r);
            return done(0);
        case PWLM_SETFOCUS:
            if (r->type == kPicTypeBitmap) return 0;
            r->focus = 1;
            PicCtlInvalidate(r);
            return 0;
        case PWLM_KILLFOCUS:
            // Losing the focus in the middle of a press drops it, and no click is sent.
            if (track->captured) EndCapture();
            r->focus = 0;
            r->keyDown = 0;
            PicCtlInvalidate(r);
            if (IsPicker(r->type) && DialogsGetHooks().pickerRelease)
                DialogsGetHooks().pickerRelease(r->dialog, r->id);
            return 0;
        case PWLM_LBUTTONDOWN:
        case PWLM_LBUTTONDBLCLK:
            if (r->type == kPicTypeBitmap) {
                // Clicks on a picture reach the window beneath, unless its dialog hears them.
                if (!(r->flags & kPicFlagPresses) || msg != PWLM_LBUTTONDOWN) return 0;
                r->pressX = Low(lp);
                r->pressY = High(lp);
                SendClick(native, r);
                return done(0);
            }
            BitmapCtlPress(s, msg == PWLM_LBUTTONDBLCLK ? 1 : 0);
            TakeState(r, s);
            // The capture keeps the moves and the release coming to this window when the pointer
            // leaves it.
            pwl_native_driver()->capture(native);
            PicCtlInvalidate(r);
            if (IsPicker(r->type) && DialogsGetHooks().pickerShowPopup)
                DialogsGetHooks().pickerShowPopup(r->dialog, r->id);
            return 0;
        case PWLM_MOUSEMOVE: {
            // Moves matter only while this control's own press is being tracked.
            if (track->captured != s) return 0;
            const int x = Low(lp), y = High(lp);
            if (BitmapCtlMove(s, x, y)) PicCtlInvalidate(r);
            // Outside the control the pointer may be over the popup grid, so the picker hears of
            // it; the point is still in the control's pixels.
            if (IsPicker(r->type) && !track->inside && DialogsGetHooks().pickerPopupMove)
                DialogsGetHooks().pickerPopupMove(r->dialog, r->id, x, y);
            return done(0);
        }
        case PWLM_LBUTTONUP: {
            if (track->captured != s) return 0;
            pwl_native_driver()->release_capture();
            Flag16 click = BitmapCtlRelease(s, Low(lp), High(lp));
            TakeState(r, s);
            PicCtlInvalidate(r);
            if (IsPicker(r->type) && DialogsGetHooks().pickerPopupRelease)
                DialogsGetHooks().pickerPopupRelease(r->dialog, r->id, Low(lp), High(lp));
            // Sent last, because the dialog's answer may remove this control; neither r nor s is
            // used afterwards.
            if (click) SendClick(native, r);
            return done(0);
        }
        case PWLM_KEYDOWN:
            if (wp == PWLK_SPACE) {
                // An auto-repeated Space (the previous key state down) presses nothing again.
                if ((lp >> 30) & 1) return 0;
                if (!IsButton(r->type)) return 0;
                BitmapCtlKeyDown(s, ' ', 0);
                TakeState(r, s);
                // A key press takes no mouse capture, so this flag is what makes
                // BitmapCtlShowsPressed answer 1.
                r->keyDown = 1;
                PicCtlInvalidate(r);
                return done(0);
            }
            // The navigation keys belong to a picker's grid; the other types ignore them.
            if (wp >= PWLK_PRIOR && wp <= PWLK_DOWN) {
                if (!IsPicker(r->type)) return done(0);
                const uint32_t mods = pwl_msg_mods();
                // Alt with Up or Down opens the popup, as in a combo box; otherwise the key goes
                // to the grid, with a mark for Control.
                if ((mods & PWLN_MOD_ALT) && (wp == PWLK_UP || wp == PWLK_DOWN)) {
                    if (DialogsGetHooks().pickerShowPopup)
                        DialogsGetHooks().pickerShowPopup(r->dialog, r->id);
                } else if (DialogsGetHooks().pickerPopupKey) {
                    DialogsGetHooks().pickerPopupKey(r->dialog, r->id, PickerKeyCode(static_cast<int>(wp)),
                                                     (mods & PWLN_MOD_CONTROL) ? 1 : 0);
                }
                return done(0);
            }
            return 0;
        case kBitmapCtlKeyUp: {
            // A release counts only after a press seen here. If the focus left while Space was
            // held, keyDown is already 0 and no click follows.
            if (wp != PWLK_SPACE || !IsButton(r->type) || !r->keyDown) return 0;
            Flag16 click = BitmapCtlKeyUp(s, ' ');
            TakeState(r, s);
            r->keyDown = 0;
            PicCtlInvalidate(r);
            if (click) SendClick(native, r);
            return done(0);
        }
        case PWLM_NCDESTROY:
            // Only the tracking state goes; the record stays in the list until it is removed or
            // swept. From here on s points at an erased entry.
            BitmapCtlForget(r);
            return 0;
        default:
            return 0;
    }
}
