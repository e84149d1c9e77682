// The message window.
#include "frame/msgwin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/messages.h"
#include "dialogs/events.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "frame/dispatch.h"
#include "frame/floatwin.h"
#include "frame/notify.h"
#include "frame/stmtwin.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/stylemerge.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Holds a single text window: its buffer, its measurements, its scroll position and its drawing. A
// write runs through one path: the text is appended under the buffer's rules, measured, scrolled
// to its end, shown if need be and repainted. Painting relies on the line height and the scroll
// limits on the sizes that the measuring step stored, so a change of text, font or window size
// must be followed by a new measurement. The window and its record are created as a pair, and the
// record is freed here, after the window.
PwlWindow* gWindow = nullptr;
MessageWinRec* gMessageWin = nullptr;
constexpr int kMargin = 5;  // 4 points at the screen's 96 pixels an inch

// Text without a carriage return counts as one line and is emptied whole; "ab\rcd" becomes "cd".
// The source and target overlap, hence memmove, and the added 1 brings the terminator along.
void DropFirstLine(char* text) {
    char* cr = std::strchr(text, '\r');
    if (!cr) {
        text[0] = '\0';
        return;
    }
    std::memmove(text, cr + 1, std::strlen(cr + 1) + 1);
}

// The lines of the text, each without its carriage return.
template <typename Fn>
void ForEachMsgWinLine(const char* text, Fn fn) {
    // A closing carriage return adds no empty line: "a\r" gives one line, while "a\r\rb" gives
    // "a", an empty one and "b". The callback returns false to stop early.
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, '\r');
        auto len = static_cast<int32_t>(end ? end - p : std::strlen(p));
        if (!fn(p, len)) return;
        p = end ? end + 1 : p + len;
    }
}

// Measures whatever font is selected in the window, so callers run FontSelect first. A font
// without usable metrics counts as 14 pixels, which keeps the lines from falling on top of each
// other.
int32_t MsgWinLineHeight(PwlWindow* w, int32_t* ascent) {
    int32_t leading = 0, up = 0, descent = 0;
    DrawFontMetrics(w, &leading, &up, &descent);
    if (ascent) *ascent = up;
    const int32_t h = up + descent + leading;
    return h > 0 ? h : 14;
}

// Fills the whole client area with white first, since the lines only draw their own text and old
// text would stay after a scroll.
void MessageWinPaint(PwlWindow* w, MessageWinRec* r) {
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    PwlBrush brush{kPwlPatSolid, 0xFFFFFF};
    PwlPen none{1, kPwlPatHollow, 0, 0xFFFFFF};
    pwl_dctx_set_brush(w, &brush);
    pwl_dctx_set_pen(w, &none);
    pwl_draw_rect(w, &client);
    FontSelect(w, &r->font);
    pwl_dctx_set_fore_color(w, r->font.foreColour & 0xFFFFFF);
    pwl_dctx_set_back_color(w, 0xFFFFFF);
    int32_t ascent = 0;
    MsgWinLineHeight(w, &ascent);
    // With 14 pixel lines and top at 28, the first line starts at -23 and ends at -9, so it is
    // skipped; the second ends at 5 and is drawn. Skipped lines still move y on.
    int32_t y = kMargin - r->top;
    ForEachMsgWinLine(r->text, [&](const char* line, int32_t len) {
        if (y > client.bottom) return false;
        if (y + r->lineHeight >= 0 && len > 0) DrawTextAt(w, kMargin - r->left, y + ascent, line, len);
        y += r->lineHeight;
        return true;
    });
}

}  // namespace

void PrintWindowPage(PwlWindow* w, MessageWinRec* r) {
    FontSelect(w, &r->font);
    r->lineHeight = MsgWinLineHeight(w, nullptr);
    int32_t lines = 0, widest = 0;
    ForEachMsgWinLine(r->text, [&](const char* line, int32_t len) {
        widest = std::max(widest, DrawTextWidth(w, line, len));
        ++lines;
        return true;
    });
    // Sizes are kept in 16 bits, so they are capped before the cast. Three lines of 14 pixels give
    // 52 with both margins, but a buffer full of empty lines would pass 32767 and wrap to a wrong
    // value.
    r->contentHeight = static_cast<int16_t>(std::min<int32_t>(2 * kMargin + lines * r->lineHeight, 32767));
    r->contentWidth = static_cast<int16_t>(std::min<int32_t>(widest + 2 * kMargin, 32767));
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    r->viewHeight = static_cast<int16_t>(client.bottom - client.top);
    r->viewWidth = static_cast<int16_t>(client.right - client.left);
}

void PrintTextBlock(PwlWindow* target, const MessageWinRec* r, int32_t left, int32_t top) {
    if (!target || !r) return;
    // Points become pixels at the device's resolution and drawing scale.
    const DrawSurfaceInfo device = DrawSurfaceOf(target);
    const double scale = device.styleScale > 0 ? device.styleScale : 1;
    // At 96 pixels an inch and scale 1 a point is 1.33 pixels and the margin of 4 points becomes
    // 5; at 600 it is 8.33 and the margin 33.
    const double perPoint = (device.resolution > 0 ? device.resolution : 96) * scale / 72.0;
    // A copy is scaled, so the window's own font stays as it is. The size takes only the scale,
    // not the resolution, and is held between 1 and 999 points so that a small scale cannot round
    // it to 0.
    FontStyle font = r->font;
    font.pointSize = static_cast<int16_t>(std::clamp<long>(std::lround(font.pointSize * scale), 1, 999));
    FontSelect(target, &font);
    int32_t ascent = 0;
    const int32_t lineHeight = MsgWinLineHeight(target, &ascent);
    const auto margin = static_cast<int32_t>(std::lround(4 * perPoint));
    int32_t y = top + margin;
    ForEachMsgWinLine(r->text, [&](const char* line, int32_t len) {
        if (len > 0) DrawTextAt(target, left + margin, y + ascent, line, len);
        y += lineHeight;
        return true;
    });
}

// Expects terminated text in a full-sized block. The redraw flag is only ever raised here, so the
// caller must clear it first; it may be null.
void MsgWinAppendText(char* text, const char* add, int flags, bool* fullRedraw) {
    std::size_t n = std::strlen(text);
    auto append = [&](char c) {
        // One place stays reserved for the terminator. Dropping a line removes at least one
        // character from a full text, so the loop ends; the length has to be measured again
        // because the text has moved.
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
        // Read as unsigned so that bytes above 127 pass the test for 32 and over; as negative
        // values they would be dropped with the control characters.
        auto c = static_cast<unsigned char>(*p);
        if (c == '\t') {
            append(' ');
        } else if (c == '\n') {
            append('\r');
        } else if (c == '\f') {
            // A form feed also discards what this same call has appended so far: "a\fb" leaves
            // only "b".
            text[0] = '\0';
            n = 0;
            if (fullRedraw) *fullRedraw = true;
        } else if (c == '\r') {
            append('\r');
            // A carriage return and line feed pair makes one line break. Looking one character
            // ahead stays within the string, as the terminator is there at the latest.
            if (p[1] == '\n') ++p;
        } else if (c >= 32) {
            append(static_cast<char>(c));
        }
    }
    // The test looks at the text passed in, not at the result, so printing an empty string adds no
    // blank line.
    if ((flags & 1) && add[0]) append('\r');
}

// A second call returns the existing window and ignores the rectangle. A null rectangle, or one
// under 20 pixels in either direction, is replaced by the default place.
PwlWindow* CreateWindow1003(const PwlRect* rect) {
    if (gWindow) return gWindow;
    auto* r = new (std::nothrow) MessageWinRec{};
    if (!r) return nullptr;
    PwlRect where = rect ? *rect : PwlRect{40, 40, 40 + 88, 40 + 250};
    if (where.bottom - where.top < 20 || where.right - where.left < 20) where = PwlRect{40, 40, 128, 290};
    gMessageWin = r;
    // Made hidden: it shows itself when the first text arrives.
    PwlWindow* w = WinCreate({.rect = &where,
                              .title = LoadResString(kStrMessageWindowTitle),
                              .layerType = kPwlTypeDocument,
                              .resizable = 1,
                              .closeBox = 1,
                              .kind = kWinKindMessage,
                              .kindData = r});
    if (!w) {
        gMessageWin = nullptr;
        delete r;
        return nullptr;
    }
    gWindow = w;
    r->shown = 0;
    // The font has to be set before the measurement below, which selects it from the record.
    FontWindowDefault(&r->font);
    PrintWindowPage(w, r);
    return w;
}

namespace {
// Shown for the first time over the statement window, the window stands
// above it instead, so that what is typed and what it prints can both be read.
const PwlRect* PlaceClearOfStatements(PwlWindow* w, PwlRect* place) {
    // A null result means the window stays where it is: the statement window is absent or hidden,
    // the two do not overlap, or there is no room above.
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
    // Uses the sizes just measured: content of 500 in a view of 200 scrolls to 300, and content
    // that fits scrolls to 0.
    int bottom = gMessageWin->contentHeight - gMessageWin->viewHeight;
    gMessageWin->top = static_cast<int16_t>(bottom > 0 ? bottom : 0);
    // A write that leaves the text empty, such as a lone form feed without the line break flag,
    // does not bring up the window.
    if (!gMessageWin->shown && gMessageWin->text[0]) {
        PwlRect place{};
        FloatWinShowInactive(gWindow, PlaceClearOfStatements(gWindow, &place));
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
            // Closing only hides. The text and record stay, and the next write that leaves text
            // shows the window again.
            pwl_win_show(window, 0);
            r->shown = 0;
            break;
        case kPwlEvVScroll:
        case kPwlEvHScroll: {
            int16_t& pos = event->kind == kPwlEvVScroll ? r->top : r->left;
            int max = event->kind == kPwlEvVScroll ? r->contentHeight - r->viewHeight
                                                   : r->contentWidth - r->viewWidth;
            if (event->scroll.code == 5 || event->scroll.code == 4) pos = event->scroll.position;
            // With 500 of content in a view of 200, a position of 350 becomes 300. Content smaller
            // than the view makes the limit negative, and the position then falls back to 0.
            if (pos > max) pos = static_cast<int16_t>(max > 0 ? max : 0);
            if (pos < 0) pos = 0;
            pwl_win_invalidate_rect(window, nullptr);
            break;
        }
        case kEvStyleChange: {
            // Set Window Message Font: the text is measured again in the new font.
            const auto* change = static_cast<const StyleChangePayload*>(EventPayload(event));
            if (!change) break;
            const FontStyle before = r->font;
            FontMergeAttrs(&r->font, &change->font, change->mask ? change->mask : kMergeFontAll);
            // A merge that changes nothing ends here, which spares the measurement, the repaint
            // and the notice to other windows.
            if (std::memcmp(&before, &r->font, sizeof before) == 0) break;
            PrintWindowPage(window, r);
            // A smaller font shortens the content, so the old position could lie past the new end.
            const int bottom = std::max(0, r->contentHeight - r->viewHeight);
            if (r->top > bottom) r->top = static_cast<int16_t>(bottom);
            pwl_win_invalidate_rect(window, nullptr);
            NotifyWindowChanged(window);
            break;
        }
        case kEvCommand:
        case kPwlEvChar: {
            // Keys and commands are meant for the window being worked in, so they are passed on.
            // If this window is itself in front they go to the default handler, as dispatching
            // them back here would repeat without end.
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
        // Cleared before the teardown, so that a write arriving during it returns at once. The
        // record is deleted last because the window's events still use it until the window is
        // gone.
        gWindow = nullptr;
        WinUnregister(w);
        if (pwl_win_is_valid(w)) pwl_win_destroy(w);
    }
    delete gMessageWin;
    gMessageWin = nullptr;
}
