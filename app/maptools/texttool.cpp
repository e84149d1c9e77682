/*
 * Lets the user type text straight onto a map and then stores it as a text object. TextToolEvent
 * turns clicks, keys and aborts into codes for TextTypingKey, which edits the single gTyping
 * record and draws the line being typed. An end code, or a new begin, reaches TypingStop, which
 * empties the record and hands a copy to TextTypingCreateObject; that lays the text out, finds its
 * box in map coordinates and runs statements that insert it. Typing has to be started by the begin
 * code: before it, characters, Enter and Backspace only beep.
 */
#include "maptools/texttool.h"

#include <algorithm>
#include <string>

#include "core/errors.h"
#include "draw/drawdev.h"
#include "draw/text.h"
#include "frame/winwrap.h"
#include "geometry/mapobject.h"
#include "kestrel/runtext.h"
#include "kestrel/wsave.h"
#include "mapwin/mapfnswin.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "mapwin/textlayout.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

constexpr int kTypingKeyEvent = 10;  // the window layer's key event
constexpr int kTypingAbortEvent = 106;

struct TypingState {
    bool active = false;
    // Raised while TextTypingKey runs; a nested call, such as a redraw during a repaint, sees it
    // and returns 0 without touching the half-changed text.
    int guard = 0;
    PwlWindow* window = nullptr;
    std::string text;  // at most kTypingMax bytes
    // Byte index in text where the current line begins, just past the last line feed; it equals
    // text.size() while that line is empty.
    std::size_t lineStart = 0;
    int lineOffset = 0;  // of the current line below the start point
    int lineHeight = 16;
    int widest = 0;
    int ascent = 0;
    FontStyle font{};  // the current text style as the window draws it
    IntPoint start{};
};
TypingState gTyping;

void TypingBeep() {
    pwl_beep();
}

std::string TypingCurrentLine() {
    return gTyping.text.substr(gTyping.lineStart);
}

// The current text style at the size a text of this window draws in, so
// that the typing looks as the text it becomes.
FontStyle TypingFontFor(PwlWindow* window) {
    FontStyle font = CurrentStyles.font;
    if (font.pointSize <= 0) font.pointSize = 12;
    // Rotation is dropped because the typing places its lines by plain x and y offsets; the stored
    // text is laid out without it too.
    font.angle = 0;
    if (window) TextSampleFontAtScale(window, &font);
    return font;
}

std::int32_t TypingWidth(PwlWindow* w, const std::string& text) {
    FontSelectEx(w, &gTyping.font, 0);
    return DrawTextWidth(w, text.c_str(), static_cast<std::int32_t>(text.size()));
}

// One line with its top at the offset below the start point.
void TypingText(PwlWindow* w, int offset, const std::string& line) {
    FontSelectEx(w, &gTyping.font, 0);
    DrawDev()->setTextColours(w, gTyping.font.foreColour, 0xFFFFFF, 0);
    DrawTextAt(w, gTyping.start.x, gTyping.start.y + offset + gTyping.ascent, line.c_str(),
               static_cast<std::int32_t>(line.size()));
}

void TypingDrawLine() {
    PwlWindow* w = gTyping.window;
    if (!w) return;
    TypingText(w, gTyping.lineOffset, TypingCurrentLine());
}

void TypingDrawAll() {
    PwlWindow* w = gTyping.window;
    if (!w) return;
    int offset = 0;
    std::size_t at = 0;
    // at may equal size(): after a trailing line feed find gives npos, the line is empty and the
    // break ends the loop. For "ab\ncd" at takes 0 and 3, the second line one lineHeight lower;
    // empty lines also move the offset.
    while (at <= gTyping.text.size()) {
        const std::size_t end = gTyping.text.find('\n', at);
        const std::string line =
            gTyping.text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty()) TypingText(w, offset, line);
        if (end == std::string::npos) break;
        offset += gTyping.lineHeight;
        at = end + 1;
    }
}

// The box of the current line's last character, repainted at once so that
// what is drawn again covers only what is left.
void TypingEraseLast(std::size_t from) {
    // from indexes the whole text, so lineStart is taken off to get the kept part of the line. The
    // character must still be in the text here, as both widths are measured: 38 whole and 30 kept
    // with start.x 100 clears x 130 to 139.
    PwlWindow* w = gTyping.window;
    if (!w) return;
    const std::string line = TypingCurrentLine();
    const int whole = TypingWidth(w, line);
    const int kept = TypingWidth(w, line.substr(0, from - gTyping.lineStart));
    const int top = gTyping.start.y + gTyping.lineOffset;
    MapUiInvalidateRect(w, gTyping.start.x + kept, top, gTyping.start.x + whole + 1,
                        top + gTyping.lineHeight + 1, 0);
    // The guard is up during this paint, so a TextTypingRedraw it sets off changes nothing and
    // cannot put the old character back.
    WinUpdateNow(w);
}

// The step back over one character: a UTF-8 sequence goes whole.
std::size_t TypingPreviousChar(const std::string& text, std::size_t end) {
    std::size_t at = end;
    while (at > 0) {
        --at;
        // Bytes of the form 10xxxxxx continue a character. With 61 C3 A9 and end 3, A9 is passed
        // over and C3 stops the walk at 1; end 0 gives 0.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) break;
    }
    return at;
}

void TypingStop(bool store) {
    // The record is copied and cleared before storing, so code reached while the insert statements
    // run already finds typing over, and a TextTypingEnd from there does nothing.
    TypingState was = gTyping;
    gTyping.active = false;
    gTyping.text.clear();
    gTyping.window = nullptr;
    if (store && was.window)
        TextTypingCreateObject(was.window, was.text.c_str(), static_cast<int>(was.text.size()), &was.start);
}

void TypingBegin(PwlWindow* window, const IntPoint* point) {
    // A click while typing stores the text so far before the record is reused for the new one.
    if (gTyping.active) TypingStop(true);
    gTyping.active = true;
    gTyping.window = window;
    gTyping.text.clear();
    gTyping.text.reserve(kTypingMax + 1);
    gTyping.lineStart = 0;
    gTyping.lineOffset = 0;
    gTyping.widest = 0;
    gTyping.font = TypingFontFor(window);
    // These values serve when there is no window to measure the font in.
    gTyping.lineHeight = 16;
    gTyping.ascent = 12;
    if (window) {
        FontSelectEx(window, &gTyping.font, 0);
        std::int32_t leading = 0, ascent = 0, descent = 0;
        DrawFontMetrics(window, &leading, &ascent, &descent);
        // At least 1, so that each new line moves down even if the font reports no height.
        gTyping.lineHeight = std::max(1, static_cast<int>(leading + ascent + descent));
        gTyping.ascent = static_cast<int>(ascent);
    }
    gTyping.start = point ? *point : IntPoint{};
}

// The editable layer of a map: its table's name.
const char* EditableTableName(PwlWindow* window) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !map->content->editableLayer || !map->content->editableLayer->table) return nullptr;
    return map->content->editableLayer->table->alias;
}

}  // namespace

// window counts only for begin and redraw, and point only for begin; edits and the end act on the
// window typing began in. That is why TextTypingEnd can pass a null window.
Flag16 TextTypingKey(PwlWindow* window, int code, const IntPoint* point) {
    if (gTyping.guard) return 0;
    ++gTyping.guard;
    Flag16 result = 1;
    bool changed = false;
    switch (code) {
        case kTypingBegin:
            TypingBegin(window, point);
            break;
        case 8:
            if (!gTyping.active || gTyping.text.empty()) {
                TypingBeep();
                break;
            }
            pwl_cursor_obscure();
            if (gTyping.text.size() > gTyping.lineStart) {
                const std::size_t from = TypingPreviousChar(gTyping.text, gTyping.text.size());
                TypingEraseLast(from);
                gTyping.text.erase(from);
            } else {
                // An empty line: its break goes, and the line before is current again.
                gTyping.text.pop_back();
                // With "ab\ncd\n" the pop leaves "ab\ncd"; the line feed at 2 puts lineStart at 3.
                // With none left the first line is current, from 0.
                const std::size_t before = gTyping.text.rfind('\n');
                gTyping.lineStart = before == std::string::npos ? 0 : before + 1;
                gTyping.lineOffset -= gTyping.lineHeight;
            }
            changed = true;
            break;
        case 10:
        case 13:
            if (!gTyping.active || gTyping.text.size() >= static_cast<std::size_t>(kTypingMax)) {
                TypingBeep();
                break;
            }
            pwl_cursor_obscure();
            gTyping.lineOffset += gTyping.lineHeight;
            gTyping.text.push_back('\n');
            // The new line is empty, so changed stays false and nothing is drawn until a character
            // comes.
            gTyping.lineStart = gTyping.text.size();
            break;
        case 27:
        case kTypingEnd:
            if (gTyping.active) TypingStop(true);
            result = 0;
            break;
        case kTypingRedraw:
            if (gTyping.active && gTyping.window == window) TypingDrawAll();
            break;
        default:
            // The limit counts bytes, line feeds included, so keys from 128 up use it twice as
            // fast.
            if (!gTyping.active || gTyping.text.size() >= static_cast<std::size_t>(kTypingMax) || code < 32 ||
                code > 255 || code == 127) {
                TypingBeep();
                break;
            }
            pwl_cursor_obscure();
            if (code < 128) {
                gTyping.text.push_back(static_cast<char>(code));
            } else {
                // Latin-1 keys become UTF-8, when both bytes fit.
                if (gTyping.text.size() + 2 > static_cast<std::size_t>(kTypingMax)) {
                    // With 2047 bytes held an ASCII key still fits, but this one is refused whole
                    // rather than cut to half a sequence.
                    TypingBeep();
                    break;
                }
                // Key 233 gives 0xC0 | 3 = 0xC3 here and 0x80 | 41 = 0xA9 below.
                gTyping.text.push_back(static_cast<char>(0xC0 | (code >> 6)));
                gTyping.text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            }
            changed = true;
            break;
    }
    // Only the current line is drawn again; an edit leaves the lines above it as they were.
    if (changed && gTyping.active) {
        if (gTyping.window)
            gTyping.widest = std::max(gTyping.widest, TypingWidth(gTyping.window, TypingCurrentLine()));
        TypingDrawLine();
    }
    --gTyping.guard;
    return result;
}

void TextTypingEnd(PwlWindow* window) {
    // A null window ends typing wherever it runs; any other must be the one typed in, so closing
    // another map leaves the text alone.
    if (gTyping.active && (!window || gTyping.window == window)) TextTypingKey(window, kTypingEnd, nullptr);
}

void TextTypingRedraw(PwlWindow* window) {
    if (gTyping.active && window == MapUiFrontWindow()) TextTypingKey(window, kTypingRedraw, nullptr);
}

Flag16 TextTypingActive() {
    return gTyping.active ? 1 : 0;
}

int TextTypingLength() {
    return gTyping.active ? static_cast<int>(gTyping.text.size()) : 0;
}

const char* TextTypingText() {
    return gTyping.text.c_str();
}

PwlWindow* TextTypingWindow() {
    return gTyping.window;
}

Flag16 TextTypingCreateObject(PwlWindow* window, const char* text, int length, const IntPoint* anchor) {
    if (!text || length <= 0 || !anchor) return 0;
    std::string typed(text, static_cast<std::size_t>(length));
    // A lone line feed becomes empty and stores nothing; two keep one and go on.
    if (!typed.empty() && typed.back() == '\n') typed.pop_back();
    if (typed.empty()) return 0;
    MapWinRec* map = MapWinFromWindow(window);
    const char* table = EditableTableName(window);
    if (!map || !table) {
        ReportError(kSevNotice, kMsgTextNeedsEditable);
        return 0;
    }
    // The text laid out as the map lays out every text, from the click in
    // the font the typing showed; its box in the map's coordinates.
    const CoordTransform* t = MapLayerXform(nullptr, map->content->editableLayer);
    const FontStyle font = TypingFontFor(window);
    const DPoint at{static_cast<double>(anchor->x), static_cast<double>(anchor->y)};
    MapObject o;
    InitMapObject(&o, kObjText);
    DRect view{};
    // The chain stops at the first failure, so the box is taken only from a text that was laid
    // out; the comma makes that last step count as true.
    const bool laid =
        t &&
        TextObjInitTyped(window, &o, t, &font, typed.c_str(), static_cast<std::int32_t>(typed.size()), &at) &&
        (TextObjRotatedBox(&o, t, &view), true);
    // o serves only to measure; the stored object is the one the statement creates. Freeing it
    // before the test covers both ways out.
    ObjFreeData(&o);
    if (!laid) return 0;
    DPoint topLeft{}, bottomRight{};
    MapWinPixelToMap(map->content, view.x1, view.y1, &topLeft);
    // The box is kept at least one pixel wide and high: x1 and x2 both 100 give a right edge at
    // 101, so the pixel corners never coincide.
    MapWinPixelToMap(map->content, std::max(view.x2, view.x1 + 1), std::max(view.y2, view.y1 + 1),
                     &bottomRight);
    // Statements recorded like typed ones, in the window's coordinates, into
    // the editable layer's table; the text is quoted whole.
    const std::string id = std::to_string(MapFnsIdOf(window));
    // The coordinate system is set before the corners are read, and the variable is dropped at the
    // end so that the next text can declare the same name.
    const std::string statement =
        "Set CoordSys Window " + id + "\nDim oTypedText As Object\n" +
        "Create Text Into Variable oTypedText " + WsQuote(typed, kTypingMax) + " (" + WsNumber(topLeft.x) +
        ", " + WsNumber(topLeft.y) + ") (" + WsNumber(bottomRight.x) + ", " + WsNumber(bottomRight.y) +
        ")\nInsert Into " + WsName(table) + " (Obj) Values (oTypedText)\nUndim oTypedText";
    const Flag16 ok = RunStatementText(statement.c_str(), 1);
    // The map's kept picture lacks the new text: the whole map is drawn again.
    MapWinInvalidate(MapWinFromWindow(window));
    return ok;
}

void TextToolEvent(PwlWindow* window, PwlEvent* event) {
    const int kind = MapUiEventKind(event);
    if (kind == kMapUiMouseDown) {
        // Checked before typing starts, so that nobody types a text with no layer to go to;
        // TextTypingCreateObject checks again, as the layer can change meanwhile.
        if (!EditableTableName(window)) {
            ReportError(kSevNotice, kMsgTextNeedsEditable);
            return;
        }
        int h = 0, v = 0;
        MapUiEventMouse(event, &h, &v);
        const IntPoint p{h, v};
        TextTypingKey(window, kTypingBegin, &p);
        return;
    }
    if (kind == kTypingKeyEvent) {
        TextTypingKey(window, MapUiEventKey(event), nullptr);
        return;
    }
    if (kind == kTypingAbortEvent) TextTypingEnd(window);
}
