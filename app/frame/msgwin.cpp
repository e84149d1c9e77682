// The message window.
#include "frame/msgwin.h"

#include <cstring>

#include "core/messages.h"
#include "frame/dispatch.h"
#include "frame/floatwin.h"
#include "frame/notify.h"
#include "frame/stmtwin.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

PwlWindow* gWindow = nullptr;
MessageWinRec* gMessageWin = nullptr;
constexpr int kMargin = 5;  // 4 points at the screen's 96 pixels an inch

void DropFirstLine(char* text) {
    char* cr = std::strchr(text, '\r');
    if (!cr) {
        text[0] = '\0';
        return;
    }
    std::memmove(text, cr + 1, std::strlen(cr + 1) + 1);
}

// Measures the text for the view: line height, content size and the view.
void PrintWindowPage(PwlWindow* w, MessageWinRec* r) {
    int32_t leading = 0, ascent = 0, descent = 0;
    pwl_font_get_metrics(w, &leading, &ascent, &descent);
    r->lineHeight = ascent + descent + leading;
    if (r->lineHeight <= 0) r->lineHeight = 14;
    int lines = 0, widest = 0;
    const char* p = r->text;
    while (*p) {
        const char* end = std::strchr(p, '\r');
        auto len = static_cast<int32_t>(end ? end - p : std::strlen(p));
        int width = pwl_font_text_width(w, p, len);
        if (width > widest) widest = width;
        ++lines;
        p = end ? end + 1 : p + len;
    }
    r->contentHeight = static_cast<int16_t>(2 * kMargin + lines * r->lineHeight);
    r->contentWidth = static_cast<int16_t>(widest + 2 * kMargin);
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    r->viewHeight = static_cast<int16_t>(client.bottom - client.top);
    r->viewWidth = static_cast<int16_t>(client.right - client.left);
}

void MessageWinPaint(PwlWindow* w, MessageWinRec* r) {
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    PwlBrush brush{kPwlPatSolid, 0xFFFFFF};
    PwlPen none{1, kPwlPatHollow, 0, 0xFFFFFF};
    pwl_dctx_set_brush(w, &brush);
    pwl_dctx_set_pen(w, &none);
    pwl_draw_rect(w, &client);
    pwl_dctx_set_fore_color(w, 0x000000);
    pwl_dctx_set_back_color(w, 0xFFFFFF);
    int y = kMargin - r->top;
    const char* p = r->text;
    while (*p) {
        const char* end = std::strchr(p, '\r');
        auto len = static_cast<int32_t>(end ? end - p : std::strlen(p));
        if (y > client.bottom) break;
        int32_t leading = 0, ascent = 0, descent = 0;
        pwl_font_get_metrics(w, &leading, &ascent, &descent);
        if (y + r->lineHeight >= 0 && len > 0) pwl_draw_text(w, kMargin - r->left, y + ascent, p, len);
        y += r->lineHeight;
        p = end ? end + 1 : p + len;
    }
}

}  // namespace

void MsgWinAppendText(char* text, const char* add, int flags, bool* fullRedraw) {
    std::size_t n = std::strlen(text);
    auto append = [&](char c) {
        while (n >= kMsgWinTextSize - 1) {
            DropFirstLine(text);
            n = std::strlen(text);
            if (fullRedraw) *fullRedraw = true;
        }
        text[n++] = c;
        text[n] = '\0';
    };
    if (!add) add = "";
    for (const char* p = add; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '\t') {
            append(' ');
        } else if (c == '\n') {
            append('\r');
        } else if (c == '\f') {
            text[0] = '\0';
            n = 0;
            if (fullRedraw) *fullRedraw = true;
        } else if (c == '\r') {
            append('\r');
            if (p[1] == '\n') ++p;
        } else if (c >= 32) {
            append(static_cast<char>(c));
        }
    }
    if ((flags & 1) && add[0]) append('\r');
}

PwlWindow* CreateWindow1003(const PwlRect* rect) {
    if (gWindow) return gWindow;
    auto* r = new (std::nothrow) MessageWinRec{};
    if (!r) return nullptr;
    PwlRect where = rect ? *rect : PwlRect{40, 40, 40 + 88, 40 + 250};
    if (where.bottom - where.top < 20 || where.right - where.left < 20) where = PwlRect{40, 40, 128, 290};
    gMessageWin = r;
    // Made hidden: it shows itself when the first text arrives.
    PwlWindow* w = WinCreate(&where, LoadResString(kStrMessageWindowTitle), kPwlTypeDocument, 1, 0, 0, 1,
                             nullptr, 0, 1, 0xFFFFFF, kWinKindMessage, r);
    if (!w) {
        gMessageWin = nullptr;
        delete r;
        return nullptr;
    }
    gWindow = w;
    r->shown = 0;
    PrintWindowPage(w, r);
    return w;
}

namespace {
// Shown for the first time over the statement window, the window stands
// above it instead, so that what is typed and what it prints can both be read.
const PwlRect* PlaceClearOfStatements(PwlWindow* w, PwlRect* place) {
    PwlWindow* typed = StatementWindow();
    if (!typed || !pwl_win_is_valid(typed) || !pwl_native_driver()->is_visible(typed->native)) return nullptr;
    if (!WinOverlap(w, typed)) return nullptr;
    PwlRect m{}, t{}, area{};
    pwl_win_get_outer_rect(w, &m);
    pwl_win_get_outer_rect(typed, &t);
    FrameGetClientArea(&area);
    // Moved up by whole outer rectangles; a move takes the client rectangle.
    const int up = m.bottom - (t.top - 8);
    if (m.top - up < area.top) return nullptr;
    pwl_win_get_placed_client_rect(w, place);
    place->top = static_cast<std::int16_t>(place->top - up);
    place->bottom = static_cast<std::int16_t>(place->bottom - up);
    return place;
}
}  // namespace

PwlWindow* MessageWindow() {
    return gWindow;
}
MessageWinRec* MessageWindowRecord() {
    return gMessageWin;
}

void Window1003SetText(const char* text, int flags) {
    if (!gWindow || !gMessageWin) return;
    bool full = false;
    MsgWinAppendText(gMessageWin->text, text, flags, &full);
    PrintWindowPage(gWindow, gMessageWin);
    int bottom = gMessageWin->contentHeight - gMessageWin->viewHeight;
    gMessageWin->top = static_cast<int16_t>(bottom > 0 ? bottom : 0);
    if (!gMessageWin->shown && gMessageWin->text[0]) {
        PwlRect place{};
        FloatWinShowBehind(gWindow, PlaceClearOfStatements(gWindow, &place));
    }
    pwl_win_invalidate_rect(gWindow, nullptr);
    NotifyWindowChanged(gWindow);
    pwl_win_update_now(gWindow);
}

void MessageWinPrint(const char* text) {
    Window1003SetText(text, 1);
}

void MessageWinEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* r = static_cast<MessageWinRec*>(record);
    if (!r) return;
    switch (event->kind) {
        case kPwlEvSize:
            PrintWindowPage(window, r);
            break;
        case kPwlEvUpdate:
            MessageWinPaint(window, r);
            break;
        case kPwlEvClose:
            pwl_win_show(window, 0);
            r->shown = 0;
            break;
        case kPwlEvVScroll:
        case kPwlEvHScroll: {
            int16_t& pos = event->kind == kPwlEvVScroll ? r->top : r->left;
            int max = event->kind == kPwlEvVScroll ? r->contentHeight - r->viewHeight
                                                   : r->contentWidth - r->viewWidth;
            if (event->scroll.code == 5 || event->scroll.code == 4) pos = event->scroll.position;
            if (pos > max) pos = static_cast<int16_t>(max > 0 ? max : 0);
            if (pos < 0) pos = 0;
            pwl_win_invalidate_rect(window, nullptr);
            break;
        }
        case kEvCommand:
        case kPwlEvChar: {
            PwlWindow* front = GetFrontWindow();
            if (front && front != window)
                DispatchWindowEvent(front, event);
            else
                DefaultWindowEventHandler(nullptr, event, nullptr);
            break;
        }
        default:
            break;
    }
}

void MessageWinDestroy() {
    if (gWindow) {
        PwlWindow* w = gWindow;
        gWindow = nullptr;
        WinUnregister(w);
        if (pwl_win_is_valid(w)) pwl_win_destroy(w);
    }
    delete gMessageWin;
    gMessageWin = nullptr;
}
