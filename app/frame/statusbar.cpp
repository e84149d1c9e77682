// The status bar: its panes by window kind, its message, its drawing and the
// popup lists of a map's first two panes.
#include "frame/statusbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/charset.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "kestrel/runtext.h"
#include "platform/native/native_text.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// What the bar shows when no pane is up, and which of the two is up: panesDrawn 1 paints the
// panes, 0 paints the message with its icon. An icon of 0 means none.
struct StatusBarRec {
    char message[256] = {};
    int16_t shown = 0;
    int16_t panesDrawn = 1;
    int16_t height = 0;
    int32_t icon = 0;
};

constexpr int16_t kStatusFontSize = 9;
constexpr PwlColor kFace = 0xF0F0F0, kShadow = 0x808080, kLight = 0xFFFFFF, kText = 0x000000;
// While the current tool has this value, a map shows no panes.
constexpr int kToolHotlink = 45;
constexpr int kPopupListId = 99;

PwlWindow* gBar = nullptr;
// Owned here and also lent to the bar's window as its kind data, so whoever deletes it first
// clears that pointer in the window registry.
StatusBarRec* gStatusBar = nullptr;
StatusPane gPanes[kStatusPaneCount];
// Whether panes 0 and 1 carry a popup list for a map; StatusBarSetMode changes them and
// StatusBarUpdateFor copies them into the panes.
int16_t gPopupSetting[2] = {1, 1};
// The window kind the panes were last set up for; -1 matches no earlier update and forces the next
// one through.
int32_t gLastKind = -1;
PwlWindow* gPopup = nullptr;
// The open popup's lines and the one chosen, read once as it opens.
char gPopupEntries[130][80];
int gPopupEntryCount = 0;
int gPopupSelected = 0;

// The hook is optional, and a null text reaches it as an empty string.
void HandToClient(const char* text) {
    if (FrameGetHooks()->statusText) FrameGetHooks()->statusText(text ? text : "");
}

PwlFont StatusFont() {
    PwlFont f{};
    pwl_font_make(8, 0, kStatusFontSize, &f);
    return f;
}

}  // namespace

// The character count and the one-character replacement string fill the same message either way;
// without a bar it goes to the error report instead.
void StatusBarTextLoss(int replaced) {
    char count[16], rep[2] = {static_cast<char>(CsReplacementChar(SysCharset())), 0};
    std::snprintf(count, sizeof count, "%d", replaced);
    if (gStatusBar)
        StatusBarSetMessage(MessageFill(LoadResString(kMsgTextNotInCharset), {count, rep}).c_str());
    else
        ReportError(kSevNotice, kMsgTextNotInCharset, count, rep);
}

namespace {

// Tested before painting is asked for, since the record can exist while the window is hidden, not
// yet made or already gone.
bool Drawable() {
    return gBar && gStatusBar && gStatusBar->shown && pwl_win_is_valid(gBar);
}

// The pen is hollow so that the rectangle gets no outline, just the brush's colour.
void Fill(const PwlRect& r, PwlColor colour) {
    PwlBrush brush{kPwlPatSolid, colour};
    pwl_dctx_set_brush(gBar, &brush);
    PwlPen pen{1, kPwlPatHollow, 0, colour};
    pwl_dctx_set_pen(gBar, &pen);
    PwlRect copy = r;
    pwl_draw_rect(gBar, &copy);
}

void Line(int h1, int v1, int h2, int v2, PwlColor colour) {
    PwlPen pen{1, kPwlPatSolid, 0, colour};
    pwl_dctx_set_pen(gBar, &pen);
    pwl_draw_move_to(gBar, pwl_point_make(static_cast<int16_t>(h1), static_cast<int16_t>(v1)));
    pwl_draw_line_to(gBar, pwl_point_make(static_cast<int16_t>(h2), static_cast<int16_t>(v2)));
}

// The baseline that centres one line of the status font in [top, bottom).
int Baseline(int top, int bottom) {
    int32_t leading = 0, ascent = 0, descent = 0;
    pwl_font_get_metrics(gBar, &leading, &ascent, &descent);
    // With top 2, bottom 20, ascent 9 and descent 3, the spare 6 pixels are halved and the
    // baseline is 2 + 3 + 9 = 14.
    return top + (bottom - top - (ascent + descent)) / 2 + ascent;
}

void DrawBackground() {
    PwlRect r{};
    pwl_win_get_client_rect(gBar, &r);
    Fill(r, kFace);
    Line(r.left, r.top, r.right, r.top, kLight);
}

// Shadow on the left and top with light on the right and bottom makes the pane look sunken.
void DrawPaneBorder(const PwlRect& r) {
    Line(r.left, r.bottom, r.left, r.top, kShadow);
    Line(r.left, r.top, r.right, r.top, kShadow);
    Line(r.right, r.top, r.right, r.bottom, kLight);
    Line(r.right, r.bottom, r.left, r.bottom, kLight);
}

void DrawPane(int i) {
    const StatusPane& p = gPanes[i];
    if (!p.shown) return;
    // PwlRect takes top, left, bottom, right. The fill starts one pixel in, clear of the top and
    // left border lines.
    PwlRect inner{static_cast<int16_t>(p.rect.top + 1), static_cast<int16_t>(p.rect.left + 1), p.rect.bottom,
                  p.rect.right};
    Fill(inner, kFace);
    pwl_win_set_clip(gBar, &p.rect);
    pwl_dctx_set_fore_color(gBar, kText);
    pwl_draw_text(gBar, p.rect.left + 1, Baseline(p.rect.top, p.rect.bottom), p.text, -1);
    if (p.popup) {
        // A small upward triangle at the right end: rows 1, 3 and 5 pixels wide.
        int cx = p.rect.right - 6, top = (p.rect.top + p.rect.bottom) / 2 - 1;
        for (int row = 0; row < 3; ++row) Line(cx - row, top + row, cx + row + 1, top + row, kText);
    }
    // A clip set while painting narrows the one before: only "none" widens it again.
    pwl_win_set_clip(gBar, nullptr);
    // The border runs on the rectangle's own right and bottom coordinates, so it is drawn after
    // the clip is lifted and after the fill and text.
    DrawPaneBorder(p.rect);
}

void PaintMessage() {
    if (!Drawable()) return;
    PwlRect r{};
    pwl_win_get_client_rect(gBar, &r);
    // The two rows left out keep the light line that DrawBackground has drawn along the top edge.
    r.top = static_cast<int16_t>(r.top + 2);
    Fill(r, kFace);
    int h = 6;
    if (gStatusBar->icon) {
        // The icon is centred as 16 pixels high: in a bar of 22 the area runs from 2 to 22, which
        // puts the icon at 4. The text then starts at 28 instead of 6.
        pwl_draw_icon(gBar, 6, r.top + (r.bottom - r.top - 16) / 2, gStatusBar->icon);
        h = 28;
    }
    pwl_dctx_set_fore_color(gBar, kText);
    pwl_draw_text(gBar, h, Baseline(r.top, r.bottom), gStatusBar->message, -1);
}

// The toolkit keeps only what is drawn while the window paints: a change
// asks for a paint.
void Repaint() {
    if (Drawable()) WinInvalidateRect(gBar, nullptr);
}

// Switches the bar from panes to message; the drawing itself follows in the update event, which
// looks at panesDrawn.
void DrawMessage() {
    if (!gStatusBar) return;
    gStatusBar->panesDrawn = 0;
    Repaint();
}

// The fallback counts 9 * 2 / 3 + 1 = 7 pixels a character, so 25 characters measure 175. It is
// what the first layout uses, as the bar has no window then.
int TextWidth(const char* text) {
    if (gBar && pwl_win_is_valid(gBar)) return pwl_font_text_width(gBar, text, -1);
    // Without a window: an average character of the status font.
    return static_cast<int>(std::strlen(text)) * (kStatusFontSize * 2 / 3 + 1);
}

void SetPane(int i, int shown, int popup) {
    gPanes[i].shown = static_cast<int16_t>(shown);
    gPanes[i].popup = static_cast<int16_t>(popup);
}

// The registry's pointer is cleared just when it still names this record, so a record put there
// since is left alone.
void FreePopupRecord(PwlWindow* window, StatusPopupRec* record) {
    if (WindowRec* r = WinGetRecord(window))
        if (r->kindData == record) r->kindData = nullptr;
    delete record;
}

// gPopup is cleared before the window is closed, so a focus or close event that arrives meanwhile
// and calls this again finds nothing to do.
void ClosePopup() {
    if (!gPopup) return;
    PwlWindow* w = gPopup;
    gPopup = nullptr;
    if (!pwl_win_is_valid(w)) return;
    // The window leaves the registry before it is destroyed, so its destroy
    // event no longer finds the record: it is freed here.
    WindowRec* r = WinGetRecord(w);
    auto* record = r ? static_cast<StatusPopupRec*>(r->kindData) : nullptr;
    if (r) r->kindData = nullptr;
    CloseDocumentWindow(w);
    delete record;
}

}  // namespace

// A second call keeps the existing bar and answers 1. On failure the record and the window pointer
// are both null, which the other routines take as no bar.
Flag16 CreateStatusBar() {
    if (gBar) return 1;
    gStatusBar = new (std::nothrow) StatusBarRec;
    if (!gStatusBar) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    for (StatusPane& p : gPanes) p = StatusPane{};
    gStatusBar->height = StatusBarHeight();
    // Pane positions are worked out before the window exists, so the widths here come from the
    // average character, not from the font.
    StatusBarLayoutPanes(1);
    PwlWindow* frame = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    // Used when there is no valid frame window to take the width from.
    PwlRect r{0, 0, gStatusBar->height, 600};
    if (pwl_win_is_valid(frame)) {
        PwlRect c{};
        pwl_win_get_client_rect(frame, &c);
        // A strip along the frame's bottom edge: a client area ending at 500 gives the bar 478 to
        // 500.
        r = PwlRect{static_cast<int16_t>(c.bottom - gStatusBar->height), 0, c.bottom, c.right};
    }
    pwl_attr_set(nullptr, kPwlAttrMdiAsChildren, 1);
    gBar = WinCreate({.rect = &r,
                      .title = "status",
                      .layerType = kPwlTypeDocument,
                      .parent = frame,
                      .background = -3,
                      .kind = kWinKindStatusBar,
                      .kindData = gStatusBar});
    // The attribute must hold for this one creation alone, so it is reset before the result is
    // tested and a failure does not leave it set.
    pwl_attr_set(nullptr, kPwlAttrMdiAsChildren, 0);
    if (!gBar) {
        delete gStatusBar;
        gStatusBar = nullptr;
        return 0;
    }
    gPopupEntryCount = 0;
    gLastKind = -1;
    return 1;
}

// The order matters: gBar is cleared first, so the destroy event raised by the closing window
// fails the first test of StatusBarWindowEvents, and the record is deleted once, here. Popup
// settings go back to 1 for a later bar.
void StatusBarDestroy() {
    ClosePopup();
    PwlWindow* bar = gBar;
    gBar = nullptr;
    if (bar && pwl_win_is_valid(bar)) {
        if (WindowRec* r = WinGetRecord(bar)) r->kindData = nullptr;
        CloseDocumentWindow(bar);
    }
    delete gStatusBar;
    gStatusBar = nullptr;
    for (StatusPane& p : gPanes) p = StatusPane{};
    gPopupSetting[0] = gPopupSetting[1] = 1;
    gLastKind = -1;
}

PwlWindow* StatusBarWindow() {
    return gBar;
}

void StatusBarShow(int show) {
    if (!gBar || !gStatusBar) return;
    // Set before the layout call, because StatusBarLayout leaves a hidden bar where it is.
    gStatusBar->shown = static_cast<int16_t>(show ? 1 : 0);
    WinShow(gBar, gStatusBar->shown);
    if (gStatusBar->shown) StatusBarLayout();
    WinUpdateNow(gBar);
    MenuCheckCommand(kCmdStatusBar, gStatusBar->shown);
    // The document area shrinks or grows with the bar.
    PwlWindow* frame = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    if (pwl_win_is_valid(frame)) {
        // The frame's size has not changed; the event carries its present client size to make its
        // handler divide the area again.
        PwlEvent size{};
        size.kind = kPwlEvSize;
        PwlRect c{};
        pwl_win_get_client_rect(frame, &c);
        size.size.height = static_cast<int16_t>(c.bottom - c.top);
        size.size.width = static_cast<int16_t>(c.right - c.left);
        pwl_win_dispatch_event(frame, &size);
    }
}

Flag16 StatusBarIsShown() {
    return gStatusBar ? gStatusBar->shown : 0;
}

int16_t StatusBarHeight() {
    // Twice the font size for a pane and 4 pixels around it: 2 * 9 + 4 = 22.
    return static_cast<int16_t>(2 * kStatusFontSize + 4);
}

void StatusBarLayout() {
    if (!gBar || !gStatusBar || !gStatusBar->shown) return;
    PwlWindow* frame = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    if (!pwl_win_is_valid(frame)) return;
    PwlRect c{};
    pwl_win_get_client_rect(frame, &c);
    c.top = static_cast<int16_t>(c.bottom - StatusBarHeight());
    pwl_win_move(gBar, &c);
}

// With measure set, self-sizing panes are placed from left to right, each starting at the right
// edge of the one before, so the loop must run upward. With measure 0 the horizontal places stay
// and just the bottoms are set.
void StatusBarLayoutPanes(int measure) {
    PwlFont font = StatusFont();
    if (gBar && pwl_win_is_valid(gBar)) pwl_dctx_set_font(gBar, &font, 0);
    for (int i = 0; i < kStatusPaneCount; ++i) {
        StatusPane& p = gPanes[i];
        if (measure && p.autoSize) {
            char text[80];
            if (i < 3) {
                // The sample is a run of X; a length outside 1 to 79 counts as 25, which keeps the
                // run and its terminator inside the buffer.
                int n = p.measure > 0 && p.measure < 80 ? p.measure : 25;
                std::memset(text, 'X', n);
                text[n] = 0;
            } else {
                MessageId id = i == 3 ? kStrStatusDigitizing : i == 4 ? kStrStatusSnap : kStrStatusToolText;
                StrCopyBounded(text, LoadResString(id), sizeof text);
            }
            // Without a window, a 25-character pane 0 runs from 6 to 6 + 175 + 4 = 185, and pane 1
            // starts at 188.
            int left = i == 0 ? 6 : gPanes[i - 1].rect.right + 3;
            p.rect.left = static_cast<int16_t>(left);
            p.rect.right = static_cast<int16_t>(left + TextWidth(text) + 4);
            p.measure = p.rect.right;
        }
        p.rect.bottom = static_cast<int16_t>(p.rect.top + 2 * kStatusFontSize);
    }
}

// The text is cut to the record's buffer and any icon is dropped. A hidden bar still takes the
// message and shows it when it is next painted, and the client hook gets the text in both cases.
void StatusBarSetMessage(const char* text) {
    if (!gStatusBar) return;
    StrCopyBounded(gStatusBar->message, text ? text : "", sizeof gStatusBar->message);
    gStatusBar->icon = 0;
    if (Drawable())
        DrawMessage();
    else
        gStatusBar->panesDrawn = 0;
    HandToClient(gStatusBar->message);
}

// Works as StatusBarSetMessage does but keeps the given icon, where 0 draws none.
void StatusBarSetPaneMessage(const char* text, int32_t icon) {
    if (!gStatusBar) return;
    StrCopyBounded(gStatusBar->message, text ? text : "", sizeof gStatusBar->message);
    gStatusBar->icon = icon;
    if (Drawable())
        DrawMessage();
    else
        gStatusBar->panesDrawn = 0;
    HandToClient(gStatusBar->message);
}

// Joins the shown panes with tabs, skipping hidden ones without leaving an empty column: "A", a
// hidden pane and "C" give "A", a tab, "C". The result holds at most 255 characters or size - 1,
// whichever is less, and is terminated after every step.
void StatusBarJoinedPanes(char* out, int size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    int used = 0, limit = size - 1 < 255 ? size - 1 : 255;
    bool first = true;
    for (const StatusPane& p : gPanes) {
        if (!p.shown) continue;
        // There must be room for at least the tab; otherwise the length left for the text below
        // could turn negative.
        if (used >= 254 || used >= limit) break;
        if (!first) {
            out[used++] = '\t';
            out[used] = 0;
        }
        first = false;
        int n = static_cast<int>(std::strlen(p.text));
        if (used + n > limit) n = limit - used;
        std::memcpy(out + used, p.text, n);
        used += n;
        out[used] = 0;
    }
}

// A pane number out of range stores nothing, yet the client still gets the joined text. New text
// for a valid pane also brings the panes back when a message was covering them, provided the bar
// is shown.
void StatusBarSetPaneText(int pane, const char* text) {
    if (!gStatusBar) return;
    if (pane >= 0 && pane < kStatusPaneCount) {
        StrCopyBounded(gPanes[pane].text, text ? text : "", sizeof gPanes[pane].text);
        if (gStatusBar->panesDrawn) {
            Repaint();
        } else {
            StatusBarRedraw(1);
        }
    }
    char joined[256];
    StatusBarJoinedPanes(joined, sizeof joined);
    HandToClient(joined);
}

// Returns the bar from the message to the panes. The message stays in the record, but is not
// painted until it is set again.
void StatusBarRedraw(int) {
    if (!gStatusBar || !gStatusBar->shown) return;
    gStatusBar->panesDrawn = 1;
    Repaint();
}

void StatusBarUpdateFor(PwlWindow* window) {
    if (!gStatusBar) return;
    // No window counts as kind 0, which ends in the default case below.
    int32_t kind = 0;
    if (window) GetWindowKind(window, &kind, nullptr);
    // A map goes on even when the kind is unchanged, because its panes depend on the current tool
    // and the popup settings. For other kinds an early return keeps the pane texts, which the loop
    // below would clear.
    if (kind == gLastKind && kind != kWinKindMap) return;
    for (StatusPane& p : gPanes) {
        p.text[0] = 0;
        p.shown = p.popup = 0;
    }
    switch (kind) {
        case kWinKindMap: {
            int32_t tool = FrameGetHooks()->currentTool ? FrameGetHooks()->currentTool() : 0;
            // With the excepted tool the panes stay hidden, as the loop above has left them.
            if (tool != kToolHotlink) {
                for (int i = 0; i < kStatusPaneCount; ++i) SetPane(i, 1, 0);
                gPanes[0].popup = gPopupSetting[0];
                gPanes[1].popup = gPopupSetting[1];
            }
            break;
        }
        case kWinKindBrowser:
            SetPane(0, 1, 0);
            SetPane(2, 1, 0);
            break;
        case kWinKindLayout:
            SetPane(0, 1, 0);
            SetPane(2, 1, 0);
            SetPane(4, 1, 0);
            SetPane(5, 1, 0);
            break;
        case kWinKind3D:
            SetPane(0, 1, 0);
            break;
        case kWinKindCartLegend:
            break;
        default:
            SetPane(2, 1, 0);
            break;
    }
    StatusBarRedraw(1);
    gLastKind = kind;
    // A kind may write its own pane texts (a map does).
    if (const WinKindOps* ops = WinKindGetOps(kind); window && ops && ops->statusPanes)
        ops->statusPanes(window);
}

// An item with help text shows it; without one, an open modal window puts up a fixed text, and
// otherwise the panes come back.
void StatusBarMenuHelp(int32_t tag) {
    if (!gStatusBar) return;
    const char* help = MenuHelpTextOfTag(tag);
    if (help && *help) {
        StatusBarSetMessage(help);
    } else if (PwlWindow* modal = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrModalOwner));
               modal && pwl_win_is_valid(modal)) {
        StatusBarSetMessage(LoadResString(kStrStatusUserDialog));
    } else {
        StatusBarRedraw(0);
    }
}

void StatusBarMenuSelect(int32_t item, uint32_t flags) {
    // This test comes first, so flags of 0x810 bring back the panes and do not blank the bar.
    if (flags == 0xFFFF || (flags & 0x10)) {
        StatusBarRedraw(0);
    } else if (flags & 0x800) {
        StatusBarSetMessage("");
    } else {
        StatusBarMenuHelp(item);
    }
}

void StatusBarSetMode(int which, int value) {
    // Other pane numbers are ignored. Nothing is repainted: the setting shows at the next
    // StatusBarUpdateFor for a map.
    if (which == 0 || which == 1) gPopupSetting[which] = static_cast<int16_t>(value ? 1 : 0);
}

const StatusPane* StatusBarPane(int pane) {
    return pane >= 0 && pane < kStatusPaneCount ? &gPanes[pane] : nullptr;
}

const char* StatusBarMessage() {
    return gStatusBar ? gStatusBar->message : "";
}

Flag16 StatusBarPanesDrawn() {
    return gStatusBar ? gStatusBar->panesDrawn : 0;
}

// Events are taken for the current bar alone. While the bar is being created gBar is still null,
// so events sent during that time are passed over.
void StatusBarWindowEvents(PwlWindow* window, PwlEvent* event, void*) {
    if (window != gBar || !gStatusBar) return;
    switch (event->kind) {
        case kPwlEvUpdate: {
            if (!gStatusBar->shown) return;
            PwlFont font = StatusFont();
            pwl_dctx_set_font(gBar, &font, 0);
            // Just the pane bottoms are refreshed; measuring again during a paint would move the
            // panes.
            StatusBarLayoutPanes(0);
            DrawBackground();
            if (gStatusBar->panesDrawn) {
                for (int i = 0; i < kStatusPaneCount; ++i) DrawPane(i);
            } else {
                PaintMessage();
            }
            break;
        }
        case kPwlEvMouseMove:
        case kPwlEvMouseDown: {
            // While the message covers the panes, a click must not open a list from a pane that
            // cannot be seen.
            if (!gStatusBar->panesDrawn) return;
            int hit = -1;
            for (int i = 0; i < kStatusPaneCount; ++i) {
                const StatusPane& p = gPanes[i];
                if (p.shown && p.popup && event->mouse.h >= p.rect.left && event->mouse.h < p.rect.right &&
                    event->mouse.v >= p.rect.top && event->mouse.v < p.rect.bottom)
                    hit = i;
            }
            // The front window is read at the moment of the click and becomes the one the popup's
            // choice applies to.
            if (event->kind == kPwlEvMouseDown && hit >= 0) StatusPaneOpenPopup(hit, GetFrontWindow(), gBar);
            break;
        }
        case kPwlEvChar:
        case 105: {
            // Keys that land on the bar are meant for the document in front. The comparison with
            // gBar keeps the event from being sent back here without end.
            PwlWindow* front = GetFrontWindow();
            if (front && front != gBar)
                DispatchWindowEvent(front, event);
            else
                DefaultWindowEventHandler(nullptr, event, nullptr);
            break;
        }
        // Reached when the window goes by another way than StatusBarDestroy, which clears gBar
        // beforehand. The record is freed here and both pointers are nulled, so a later destroy
        // finds nothing to free.
        case kPwlEvDestroy: {
            gBar = nullptr;
            if (WindowRec* r = WinGetRecord(window)) r->kindData = nullptr;
            delete gStatusBar;
            gStatusBar = nullptr;
        }
        default:
            break;
    }
}

// ---- The popup list ----

int StatusPopupRows(int entries) {
    // 3 entries give 3 rows and 25 give 10; an empty list gives 0, which the caller raises to 1.
    return entries < 10 ? entries : 10;
}

// Fills the rows of one pane's list and returns their number. Pane 0 has three fixed display
// modes; other panes get the cosmetic layer, the map's editable layers and a closing None row. The
// optional layers array runs parallel to the rows: 0 for cosmetic, i + 1 for a map layer, -1 for
// rows without one.
int StatusPopupEntries(PwlWindow* map, int pane, char entries[][80], int max, int32_t* layers,
                       int* selected) {
    int n = 0;
    auto add = [&](const char* text, int32_t layer) {
        // Rows beyond max are dropped and not counted, so n stays a valid length for the caller's
        // arrays.
        if (n >= max) return;
        StrCopyBounded(entries[n], text ? text : "", 80);
        if (layers) layers[n] = layer;
        ++n;
    };
    // Stands in for a map without operations, so the hook tests below need no further null check.
    static const WinKindOps kNoOps{};
    const WinKindOps* found = FrameWindowKindOps(map);
    const WinKindOps& h = found ? *found : kNoOps;
    if (selected) *selected = 0;
    if (pane == 0) {
        add(LoadResString(kStrStatusShowZoom), -1);
        add(LoadResString(kStrStatusShowScale), -1);
        add(LoadResString(kStrStatusShowPosition), -1);
        int mode = h.displayMode ? h.displayMode(map) : 1;
        // The mode's number is not the row's: mode 1 selects row 0 (zoom), mode 0 row 1 (scale),
        // and other values row 2 (position).
        if (selected) *selected = mode == 1 ? 0 : mode == 0 ? 1 : 2;
        return n;
    }
    int editable = h.editableLayer ? h.editableLayer(map) : -1;
    add(LoadResString(kStrCosmeticLayerName), 0);
    int sel = -1;
    if (editable == 0) sel = 0;
    int count = h.layerRefCount ? h.layerRefCount(map) : 0;
    for (int i = 0; i < count; ++i) {
        if (!h.layerEditable || !h.layerEditable(map, i)) continue;
        // n is the row about to be added. If layers 1 and 3 can be edited and 3 is the current
        // one, the rows are cosmetic, layer 1, layer 3, None, and sel becomes 2.
        if (editable == i + 1) sel = n;
        char name[64];
        add(h.layerRefName && h.layerRefName(map, i, name, sizeof name) ? name : "", i + 1);
    }
    add(LoadResString(kStrStatusNone), -1);
    // With no match the last row is selected, which is None as long as the list was not cut at
    // max.
    if (selected) *selected = sel >= 0 ? sel : n - 1;
    return n;
}

// Turns a chosen row into the statement that carries it out. 0 means there is nothing to run, and
// out is then an empty string if it has room at all.
Flag16 StatusPopupStatement(PwlWindow* map, int pane, int index, const char* text, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (pane == 0) {
        static const char* const kModes[] = {"Zoom", "Scale", "Position"};
        if (index < 0 || index > 2) return 0;
        std::snprintf(out, size, "Set Map Display %s", kModes[index]);
        return 1;
    }
    if (pane != 1 || !text) return 0;
    char chosen[65];
    StrCopyBounded(chosen, text, sizeof chosen);
    // The row number is checked along with the name, since a map layer further down may bear the
    // same name.
    if (std::strcmp(chosen, LoadResString(kStrCosmeticLayerName)) == 0 && index == 0) {
        std::snprintf(out, size, "Set Map Layer 0 Editable On");
        return 1;
    }
    char entries[130][80];
    int32_t layers[130];
    // The rows skip layers that cannot be edited, so a row number is not a layer number. The list
    // is built again to translate it: with layers 1 and 3 editable, row 2 gives "Set Map Layer 3
    // Editable On".
    int n = StatusPopupEntries(map, 1, entries, 130, layers, nullptr);
    if (index < 0 || index >= n) return 0;
    if (index == n - 1) {
        const WinKindOps* ops = FrameWindowKindOps(map);
        // The last row, None, switches off whichever layer is editable now; if there is none, no
        // statement is made.
        int editable = ops && ops->editableLayer ? ops->editableLayer(map) : -1;
        if (editable < 0) return 0;
        std::snprintf(out, size, "Set Map Layer %d Editable Off", editable);
        return 1;
    }
    if (layers[index] < 0) return 0;
    std::snprintf(out, size, "Set Map Layer %d Editable On", static_cast<int>(layers[index]));
    return 1;
}

PwlWindow* StatusPopupWindow() {
    return gPopup;
}

// Opens the list above a pane, closing an earlier one first, so at most one is open. The new
// record keeps the front window, its kind and the pane for the time the choice is made. A null
// front leaves kind 0 and an empty list.
Flag16 StatusPaneOpenPopup(int pane, PwlWindow* front, PwlWindow* bar) {
    if (pane < 0 || pane >= kStatusPaneCount || !bar) return 0;
    ClosePopup();
    auto* rec = new (std::nothrow) StatusPopupRec{front, 0, pane};
    if (!rec) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    if (front) GetWindowKind(front, &rec->kind, nullptr);
    const StatusPane& p = gPanes[pane];
    // The pane's top corners are in the bar's coordinates and are translated to the screen's, as
    // the popup is placed there.
    PwlPoint corners[2] = {pwl_point_make(p.rect.left, p.rect.top), pwl_point_make(p.rect.right, p.rect.top)};
    if (PwlWindow* screen = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord)))
        pwl_win_translate_points(bar, screen, corners, 2);
    // The list shows at most ten rows and the popup ends just above the pane.
    // It is made at that place and size: a window moved after it is made may
    // be mapped at its first place by the window manager.
    gPopupEntryCount = gPopupSelected = 0;
    if (rec->kind == kWinKindMap)
        gPopupEntryCount = StatusPopupEntries(front, pane, gPopupEntries, 130, nullptr, &gPopupSelected);
    // A row is 2 * 9 + 2 = 20 pixels and the frame adds 2: 3 entries make 62, 25 make 202, and an
    // empty list still makes 22.
    const int height = std::max(StatusPopupRows(gPopupEntryCount), 1) * (2 * kStatusFontSize + 2) + 2;
    PwlRect r{static_cast<int16_t>(pwl_point_v(corners[0]) - height), pwl_point_h(corners[0]),
              pwl_point_v(corners[0]), pwl_point_h(corners[1])};
    const auto screenW = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrScreenWidth));
    if (r.left < 0) {
        // The popup is shifted, not cut: -15 to 85 becomes 0 to 100. On the right, 750 to 850 on a
        // screen 800 wide becomes 700 to 800.
        r.right = static_cast<int16_t>(r.right - r.left);
        r.left = 0;
    } else if (screenW > 0 && r.right > screenW) {
        r.left = static_cast<int16_t>(r.left - (r.right - screenW));
        r.right = screenW;
    }
    if (r.top < 0) {
        r.bottom = static_cast<int16_t>(r.bottom - r.top);
        r.top = 0;
    }
    pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 1);
    gPopup = WinCreate({.rect = &r,
                        .title = "",
                        .layerType = kPwlTypePlain,
                        .visible = 1,
                        .kind = kWinKindStatusPopup,
                        .kindData = rec});
    pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 0);
    if (!gPopup) {
        delete rec;
        return 0;
    }
    pwl_win_show(gPopup, 1);
    return 1;
}

// Without a record the event is dropped. ClosePopup frees the record, so no case may use rec after
// calling it.
void StatusPopupEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* rec = static_cast<StatusPopupRec*>(record);
    if (!rec) return;
    switch (event->kind) {
        case kPwlEvCreate: {
            PwlRect client{};
            pwl_win_get_client_rect(window, &client);
            PwlWindow* list = pwl_ctl_create(kPwlCtlListBox, &client, "", window, 0, 0, kPopupListId);
            if (!list) return;
            pwl_list_clear(list);
            if (rec->kind != kWinKindMap) return;
            // The lines come from the copy made at opening, the same one the popup's height was
            // reckoned from.
            for (int i = 0; i < gPopupEntryCount; ++i) pwl_list_insert(list, -1, gPopupEntries[i]);
            pwl_list_select(list, gPopupSelected, 1);
            pwl_win_set_front(window);
            break;
        }
        case kPwlEvFocus:
            if (!event->focus.active) ClosePopup();
            break;
        case kPwlEvClose:
            ClosePopup();
            break;
        case kPwlEvChar:
            if (event->key.key == 27) ClosePopup();
            break;
        case kPwlEvControl: {
            if (event->control.id != kPopupListId || rec->kind != kWinKindMap) break;
            char text[80] = {};
            int32_t index = pwl_list_first_selected(event->control.control);
            pwl_list_get_text(event->control.control, index, text, sizeof text);
            // Window and pane are copied out because ClosePopup deletes the record. The popup is
            // gone before the statement runs, so windows that the statement changes do not meet an
            // open list.
            PwlWindow* map = rec->front;
            int pane = rec->pane;
            ClosePopup();
            char statement[128];
            if (StatusPopupStatement(map, pane, index, text, statement, sizeof statement))
                RunStatementText(statement, 1);
            break;
        }
        case kPwlEvDestroy:
            // For a popup destroyed by other means than ClosePopup: the global pointer is dropped
            // if it names this window, and the record is freed here instead.
            if (window == gPopup) gPopup = nullptr;
            FreePopupRecord(window, rec);
            break;
        default:
            break;
    }
}
