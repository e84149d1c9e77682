// Button pad windows: the layout of their buttons, their events, resizing a
// floating pad, dragging pads between floating and docked, the toolbars
// dialog, and the saved layout of the standard pads.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/strings.h"
#include "draw/bitmap.h"
#include "draw/drawdev.h"
#include "frame/dispatch.h"
#include "frame/floatwin.h"
#include "frame/menus.h"
#include "frame/pads.h"
#include "frame/padsbar.h"
#include "frame/statusbar.h"
#include "frame/tooltip.h"
#include "frame/winreg.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Thickness of a floating pad's frame on each side, and also of the dragged band's four sides.
constexpr int kFrameBorder = 4;

enum class DragMode { None, Pressing, Resizing, Dragging };

// One record serves all pads, as one press is followed at a time. A press replaces it with a fresh
// one, which also clears the hover of the button last pointed at.
struct DragState {
    DragMode mode = DragMode::None;
    ButtonPadRec* pad = nullptr;
    // Index into the pad's buttons, -1 for none. It must stay valid from the press to the release,
    // where it is used without another range test.
    int pressed = -1;
    bool over = false;
    int hover = -1;
    int anchor = 0;
    // The last band shown, in frame coordinates. Hiding the band leaves it in place, and the
    // release reads it to find where the pad goes.
    PwlRect band{};
    bool bandShown = false;
    // Releasing inside this rectangle docks the pad. It is worked out at the press and stays the
    // same through the drag.
    PwlRect zone{};
    // Band sizes for the two outcomes. The floating ones include border and caption, the docked
    // ones do not.
    int dockedW = 0, dockedH = 0, floatW = 0, floatH = 0;
    // Distance from the band's top left corner to the pointer.
    int grabH = 0, grabV = 0;
    bool wasFixed = false;
    PwlRect pressRect{};  // the pad's current window at the press, frame coordinates
    PwlPoint pressAt{};
};

DragState gDrag;
bool gInside = false;  // kept from move to move and from one drag to the next
// Set by the first Paint; until then ButtonPadRedrawButton draws nothing.
bool gPainted = false;
// Set while a pad's own code moves its window, so that a size event raised by the move does not
// start another Relayout.
bool gInResize = false;
ToolbarsDialogRunner gRunner = nullptr;

// Pad record offsets of the saved layout (section 0).
const int kRectAt[] = {32, 40, 48, 56, 1158};
// Indexed, like the rectangles, by the pad's id less one.
const int kWidthAt[] = {72, 74, 76, 78, 1166};
// The row lies at the offset itself and the column 2 bytes after it.
const int kDockAt[] = {80, 84, 88, 92, 1168};

int Width(const PwlRect& r) {
    return r.right - r.left;
}
int Height(const PwlRect& r) {
    return r.bottom - r.top;
}

PwlRect MakeRect(int top, int left, int bottom, int right) {
    return PwlRect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                   static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
}

// The window's rectangle in the frame's client coordinates.
PwlRect WindowFrameRect(PwlWindow* w) {
    PwlRect c{};
    pwl_win_get_client_rect(w, &c);
    PwlWindow* frame = PadHostWindow();
    // The window's own origin is carried over to the frame, and the client rectangle's bottom and
    // right are added as height and width. Without a frame the origin stays at 0, 0.
    PwlPoint o = pwl_point_make(0, 0);
    if (frame) pwl_win_translate_points(w, frame, &o, 1);
    return MakeRect(pwl_point_v(o), pwl_point_h(o), pwl_point_v(o) + c.bottom, pwl_point_h(o) + c.right);
}

PwlRect WindowPlaceRect(PwlWindow* w) {
    PwlRect r{};
    pwl_win_get_placed_client_rect(w, &r);
    return r;
}

// A rectangle of the frame's client coordinates in those the window is
// placed in: a floating pad lies in the document area, below the frame's bands.
PwlRect FrameToPlace(PwlWindow* w, PwlRect r) {
    if (!w) return r;
    PwlRect inFrame = WindowFrameRect(w), placed = WindowPlaceRect(w);
    // The same window measured in both systems gives the shift between them. If its top is 130 in
    // the frame and 100 where it is placed, dv is 30 and a frame top of 200 becomes 170. Without a
    // window the rectangle comes back unchanged.
    int dv = inFrame.top - placed.top, dh = inFrame.left - placed.left;
    return MakeRect(r.top - dv, r.left - dh, r.bottom - dv, r.right - dh);
}

bool Contains(const PwlRect& r, PwlPoint p) {
    int h = pwl_point_h(p), v = pwl_point_v(p);
    // Right and bottom edges lie outside, so two buttons that share an edge do not both claim a
    // point on it.
    return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

void DrawButton(PwlWindow* w, const ButtonRec& b, int state) {
    if (!w || b.kind == kPadButtonSeparator) return;
    BitmapDrawState(w, ButtonPadImages(), b.rect.left, b.rect.top, b.icon, state);
}

void Paint(PwlWindow* w, ButtonPadRec* p) {
    gPainted = true;
    PwlRect c{};
    pwl_win_get_client_rect(w, &c);
    // A docked pad draws its own outline and ground; for a floating one just the buttons are drawn
    // here.
    if (w == p->docked) {
        PwlPen pen{1, kPwlPatSolid, 0, 0x00808080};
        PwlBrush brush{kPwlPatSolid, 0x00D4D0C8};
        pwl_dctx_set_pen(w, &pen);
        pwl_dctx_set_brush(w, &brush);
        pwl_draw_rect(w, &c);
    }
    for (const ButtonRec& b : p->buttons) DrawButton(w, b, ButtonDrawState(&b));
}

// A button's help text is its status text, then "\n" (a backslash and an
// n) and its tooltip when it has one.
std::string HelpPart(const char* help, bool tooltip) {
    const std::string text = help ? help : "";
    // Looks for the two characters, not for a line break. "Open a table\nOpen" gives the status
    // text "Open a table" and the tooltip "Open"; a text without the mark is all status text and
    // has no tooltip.
    const std::size_t cut = text.find("\\n");
    if (cut == std::string::npos) return tooltip ? std::string() : text;
    return tooltip ? text.substr(cut + 2) : text.substr(0, cut);
}

void StatusText(const char* text) {
    const std::string status = HelpPart(text, false);
    // A button without status text leaves the present message standing.
    if (!status.empty()) StatusBarSetMessage(status.c_str());
}

// The pointer came over a button: its tooltip shows after the delay, when
// the preferences want tooltips on pads.
void ArmButtonTooltip(PwlWindow* w, const ButtonRec& b) {
    std::int16_t wanted = 1;
    PrefsGet(&wanted, 0, 108, 2);
    const std::string tip = HelpPart(b.help, true);
    if (!wanted || tip.empty()) {
        TooltipHide();
        return;
    }
    TooltipSetText(b.help);
    TooltipShow(w, tip.c_str(), &b.rect, 1);
}

void SendToFront(PwlEvent* event) {
    // Keys and commands that reach a pad are meant for the window being worked in, so they go to
    // the front window, which is also brought forward. With none open, the frame's default
    // handling takes them.
    PwlWindow* front = GetFrontWindow();
    if (front) {
        pwl_win_set_front(front);
        DispatchWindowEvent(front, event);
    } else {
        DefaultWindowEventHandler(PadHostWindow(), event, nullptr);
    }
}

void SendCommand(std::int32_t command) {
    // Zero stands for "nothing to send". The command is asked again whether it is enabled, because
    // the button may show an older state.
    if (!command || !CommandIsEnabled(command)) return;
    PwlEvent e{};
    EventMakeCommand(&e, &command);
    SendToFront(&e);
}

void StoreRect(ButtonPadRec* p, PwlWindow* w) {
    if (!w) return;
    PwlRect r = WindowPlaceRect(w);
    if (w == p->docked)
        p->dockRect = r;
    else
        p->floatRect = r;
}

void Relayout(PwlWindow* w, ButtonPadRec* p) {
    // Size events of the pad's other window are ignored, as are those raised by the layout itself.
    if (gInResize || w != ButtonPadCurrentWindow(p)) return;
    gInResize = true;
    PwlRect c{};
    pwl_win_get_client_rect(w, &c);
    if (w == p->docked) {
        int h = Height(c);
        ButtonPadFitHeight(w, p, &h, -1);
        ButtonPadLayout(w, p, nullptr, 0, 0);
    } else {
        // floatRect still holds the size from before the event, which shows what was pulled. A
        // changed width decides the layout even if the height changed too; the height counts when
        // the width is the same.
        int oldW = Width(p->floatRect), oldH = Height(p->floatRect);
        if (Width(c) != oldW) {
            int width = std::max(Width(c), ButtonPadMinWidth());
            ButtonPadFitWidth(w, p, &width, 0);
        } else if (Height(c) != oldH) {
            int h = Height(c);
            ButtonPadFitHeight(w, p, &h, 0);
        }
    }
    // Stored after the fit, so that the next size event is compared with the size the pad really
    // took.
    StoreRect(p, w);
    pwl_win_invalidate_rect(w, nullptr);
    gInResize = false;
}

// The band is drawn on four thin windows over the frame, one for each side,
// so that nothing beneath it is painted over or needs redrawing.
PwlWindow* gEdges[4] = {};

std::int32_t EdgeHandler(PwlWindow* w, PwlEvent* e) {
    // The slot is emptied when its window goes, so that EdgesPlace makes a new one instead of
    // using a dead pointer.
    if (e->kind == kPwlEvDestroy) {
        for (PwlWindow*& edge : gEdges)
            if (edge == w) edge = nullptr;
    } else if (e->kind == kPwlEvUpdate) {
        // The halftone of the band: alternate white and black pixels.
        PwlRect c{};
        pwl_win_get_client_rect(w, &c);
        int cw = Width(c), ch = Height(c);
        if (cw <= 0 || ch <= 0) return 0;
        std::vector<std::uint32_t> px(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch));
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                px[static_cast<std::size_t>(y) * static_cast<std::size_t>(cw) + static_cast<std::size_t>(x)] =
                    ((x + y) & 1) ? 0x000000u : 0xFFFFFFu;
        DrawDev()->stretchPixels(w, 0, 0, cw, ch, px.data(), cw, ch, 0, 0, cw, ch);
    }
    return 0;
}

void EdgesPlace(const PwlRect& band) {
    PwlWindow* frame = PadHostWindow();
    auto* screen = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord));
    if (!frame || !pwl_win_is_valid(screen)) return;
    // Borderless windows of the screen, so that they float over the pads too.
    PwlPoint corner = pwl_point_make(band.left, band.top);
    pwl_win_translate_points(frame, screen, &corner, 1);
    const PwlRect r = MakeRect(pwl_point_v(corner), pwl_point_h(corner), pwl_point_v(corner) + Height(band),
                               pwl_point_h(corner) + Width(band));
    const int t = kFrameBorder;
    // Top and bottom run the full width, left and right fill the space between them, so no corner
    // is covered twice. A band 100 wide and 50 high gives two strips of 100 by 4 and two of 4 by
    // 42.
    const PwlRect sides[4] = {MakeRect(r.top, r.left, r.top + t, r.right),
                              MakeRect(r.bottom - t, r.left, r.bottom, r.right),
                              MakeRect(r.top + t, r.left, r.bottom - t, r.left + t),
                              MakeRect(r.top + t, r.right - t, r.bottom - t, r.right)};
    for (int i = 0; i < 4; ++i) {
        // Made at the first need and reused from drag to drag; EdgesHide just hides them, and
        // ButtonPadBandFree destroys them.
        if (!gEdges[i] || !pwl_win_is_valid(gEdges[i]))
            gEdges[i] =
                pwl_win_create(kPwlTypePlain, &sides[i], "", 0, screen, kPwlWinInvisible | kPwlWinNoMenu,
                               0xffffffffu, reinterpret_cast<void*>(&EdgeHandler), 0);
        if (!gEdges[i]) continue;
        // Shown before it is moved: a hidden window's frame is not known yet.
        pwl_win_show(gEdges[i], Width(sides[i]) > 0 && Height(sides[i]) > 0);
        pwl_win_move(gEdges[i], &sides[i]);
        pwl_win_invalidate_rect(gEdges[i], nullptr);
    }
}

void EdgesHide() {
    for (PwlWindow* edge : gEdges)
        if (edge && pwl_win_is_valid(edge)) pwl_win_show(edge, 0);
}

void BandShow(const PwlRect& r) {
    gDrag.band = r;
    gDrag.bandShown = true;
    EdgesPlace(r);
}
void BandHide() {
    gDrag.bandShown = false;
    EdgesHide();
}

}  // namespace

// ---- layout -----------------------------------------------------------------------------

int ButtonPadMinWidth() {
    const PadMetrics& m = PadMetricsGet();
    return m.cellW + 2 * m.marginH;
}

int ButtonPadColumns(int width) {
    const PadMetrics& m = PadMetricsGet();
    // Rounds up, so a column that fits in part counts. With cells 24 wide and margins of 4, a
    // width of 80 leaves 72 and gives 3 columns, while 90 leaves 82 and gives 4.
    int inner = width - 2 * m.marginH;
    if (inner <= 0) return 0;
    return (inner + m.cellW - 1) / m.cellW;
}

void ButtonPadFrameSize(int* width, int* height) {
    const PadMetrics& m = PadMetricsGet();
    // Outer size of a pad with a single button. Either pointer may be null if that value is not
    // wanted.
    if (width) *width = m.cellW + 2 * (kFrameBorder + m.marginH);
    if (height) *height = kPadSmallCaption + m.cellH + 2 * (kFrameBorder + m.marginV);
}

// Lets the buttons flow from left to right into rows and returns the content height. Measuring
// alone changes neither buttons nor windows and gives the content width back through width; the
// fit functions call it that way again and again. Otherwise the button rectangles are stored and
// the window, if there is one, takes the content's size.
int ButtonPadLayout(PwlWindow* window, ButtonPadRec* pad, int* width, int measureOnly, int anchor) {
    const PadMetrics& m = PadMetricsGet();
    const int W = m.cellW, H = m.cellH, S = m.sepW, T = m.sepH, M = m.marginH, V = m.marginV;
    // Without buttons there is nothing to flow: the window's present client size is reported, or 0
    // when there is no window.
    if (pad->buttons.empty()) {
        PwlRect c{};
        if (window) pwl_win_get_client_rect(window, &c);
        if (measureOnly && width) *width = Width(c);
        return Height(c);
    }
    // Without a usable width the pad's stored one is taken, from dockRect or floatRect by
    // pad->fixed. That flag must therefore be right before a call that passes null.
    int avail = width && *width > 0 ? *width : (pad->fixed ? Width(pad->dockRect) : Width(pad->floatRect));
    avail = std::max(avail, W + 2 * M);
    // The last x at which a cell may end. With cells of 24 and margins of 4 the least width 32
    // gives 29: the first button ends at 28 and fits, the second would end at 52 and wraps.
    const int limit = avail - M + 1;
    int x = M, y = V, maxX = 0;
    // True while the current row was begun by a button that ran over, not by a separator.
    bool wrapped = false;
    const std::size_t n = pad->buttons.size();
    for (std::size_t i = 0; i < n; ++i) {
        ButtonRec& b = pad->buttons[i];
        if (b.kind == kPadButtonSeparator) {
            // A separator looks ahead over the buttons up to the next separator, to keep that
            // group on one row if it can. Neighbours are counted as overlapping by a pixel: three
            // cells of 24 need 3 * 23 + 1 = 70.
            int look = 0, count = 0;
            for (std::size_t k = i + 1; k < n && pad->buttons[k].kind != kPadButtonSeparator; ++k) {
                look += W - 1;
                ++count;
            }
            if (count) look += 1;
            // The group goes to a new row, with the gap T above it, if it does not fit or if the
            // group before it has wrapped. The break then stands for the separator, which gets an
            // empty rectangle.
            if (wrapped || x + S + 1 + look > limit) {
                maxX = std::max(maxX, x);
                x = M;
                y += H + T;
                wrapped = false;
                if (!measureOnly) b.rect = PwlRect{};
                continue;
            }
        }
        // Within a group a full row continues directly below, without the gap that separates
        // groups.
        if (x + W > limit) {
            maxX = std::max(maxX, x);
            x = M;
            y += H;
            wrapped = true;
        }
        if (b.kind == kPadButtonSeparator) {
            if (!measureOnly) b.rect = MakeRect(y, x, y + H, x + S + 1);
            x += S + 1;
        } else {
            if (!measureOnly) b.rect = MakeRect(y, x, y + H, x + W);
            x += W;
        }
    }
    maxX = std::max(maxX, x);
    int contentH = y + H + V;
    // maxX already includes the left margin, so one more M gives the right one: three cells of 24
    // with margins of 4 end at 76, and the width is 80.
    int contentW = std::max(M + maxX, W + M);
    if (measureOnly) {
        if (width) *width = contentW;
        return contentH;
    }
    // Without a window the button rectangles have been stored and nothing is left to move.
    if (!window) return contentH;
    if (window == pad->floating) {
        PwlRect cur = WindowPlaceRect(window);
        PwlRect r = cur;
        // The anchor names the corner that stays put while the pad takes its new size: 1 bottom
        // right, 2 top right, 3 bottom left, and otherwise top left.
        switch (anchor) {
            case 1:
                r = MakeRect(cur.bottom - contentH, cur.right - contentW, cur.bottom, cur.right);
                break;
            case 2:
                r = MakeRect(cur.top, cur.right - contentW, cur.top + contentH, cur.right);
                break;
            case 3:
                r = MakeRect(cur.bottom - contentH, cur.left, cur.bottom, cur.left + contentW);
                break;
            default:
                r = MakeRect(cur.top, cur.left, cur.top + contentH, cur.left + contentW);
                break;
        }
        // The old value is put back instead of false, because this may run inside Relayout, which
        // still needs the guard afterwards.
        bool keep = gInResize;
        gInResize = true;
        FloatWinShow(window, pad->floatShown, &r);
        gInResize = keep;
        pad->floatRect = r;
    } else if (window == pad->docked) {
        PwlRect r = pad->dockRect;
        // A docked pad changes its width alone; place and height stay as the bar set them.
        r.right = static_cast<std::int16_t>(r.left + contentW + 1);
        bool keep = gInResize;
        gInResize = true;
        pwl_win_move(window, &r);
        gInResize = keep;
        pad->dockRect = r;
    }
    pwl_win_invalidate_rect(window, nullptr);
    return contentH;
}

int ButtonPadFitWidth(PwlWindow* window, ButtonPadRec* pad, int* width, int anchor) {
    const int W = PadMetricsGet().cellW;
    int C = *width;
    // Measures the height that the asked width gives and cuts C to the width the buttons really
    // fill. The search below looks for a smaller width with that same height, so no empty space is
    // left at the right.
    int h = ButtonPadLayout(window, pad, &C, 1, 0);
    int result = C;
    for (int cand = ButtonPadMinWidth(); cand <= C;) {
        int cc = cand;
        int hc = ButtonPadLayout(window, pad, &cc, 1, 0);
        if (hc == h) {
            result = cc;
            break;
        }
        // Jumps over half of the remaining distance in whole cells, but at least one cell so that
        // the loop ends. With cells of 24, C at 200 and cc at 56, it is 144 / 24 / 2 = 3 cells, or
        // 72.
        int step = W * ((C - cc) / W / 2);
        cand += std::max(step, W);
    }
    *width = result;
    // A negative anchor asks for the figures alone; otherwise the pad is laid out at the width
    // found.
    if (anchor >= 0) {
        int w = result;
        ButtonPadLayout(window, pad, &w, 0, anchor);
    }
    return h;
}

int ButtonPadFitHeight(PwlWindow* window, ButtonPadRec* pad, int* height, int anchor) {
    const PadMetrics& m = PadMetricsGet();
    // A height of zero or less, or a null pointer, means the window's present client height.
    int want = height && *height > 0 ? *height : 0;
    if (!want && window) {
        PwlRect c{};
        pwl_win_get_client_rect(window, &c);
        want = Height(c);
    }
    // A height below one row could not be met by whatever width, so one row with its margins is
    // the least.
    int floor = std::max(want, m.cellH + 2 * m.marginV);
    int cand = ButtonPadMinWidth(), content = cand, h = 0;
    // Widens the pad from one column until its content is no higher than asked. The guard and the
    // width limit end the search even if no width will do.
    for (int guard = 0; guard < 4096; ++guard) {
        content = cand;
        h = ButtonPadLayout(window, pad, &content, 1, 0);
        if (h <= floor) break;
        // Growing from the larger of the two keeps the search moving. With cells of 24, a
        // candidate of 80 and a content of 56, adding to the content would give 80 again and the
        // loop would stand still.
        cand = content < cand ? cand + m.cellW : content + m.cellW;
        if (cand > 32000) break;
    }
    if (height) *height = h;
    if (anchor >= 0) {
        int w = content;
        ButtonPadLayout(window, pad, &w, 0, anchor);
    }
    return content;
}

int ButtonPadHitTest(PwlWindow*, const ButtonPadRec* pad, PwlPoint point) {
    int found = -1;
    for (std::size_t i = 0; i < pad->buttons.size(); ++i) {
        const ButtonRec& b = pad->buttons[i];
        // Separators cannot be pressed, and a button without width has not been laid out yet.
        if (b.kind == kPadButtonSeparator || Width(b.rect) <= 0) continue;
        if (Contains(b.rect, point)) found = static_cast<int>(i);
    }
    return found;
}

void ButtonPadAppendButtons(ButtonPadRec* pad, const std::vector<ButtonRec>& buttons) {
    const PadMetrics& m = PadMetricsGet();
    // Each button is copied, so the caller's list stays unchanged while state and rectangle are
    // set here.
    for (ButtonRec b : buttons) {
        // Built-in commands take their state from the menus; buttons with a custom command keep
        // the one they were given.
        if (b.kind != kPadButtonSeparator && b.command < kPadCustomCommand)
            b.enabled = static_cast<std::int16_t>(CommandIsEnabled(b.command) ? 1 : 0);
        b.rect =
            PwlRect{0, 0, 0, static_cast<std::int16_t>(b.kind == kPadButtonSeparator ? m.sepW : m.cellW)};
        pad->buttons.push_back(b);
    }
    pad->dockRect.right = static_cast<std::int16_t>(pad->dockRect.right + m.cellW);
    if (pad->fixed && pad->docked) {
        PwlRect c{0, 0, 600, 800};
        if (PwlWindow* f = PadHostWindow()) pwl_win_get_client_rect(f, &c);
        // A docked pad may use the frame's whole width and a cell more before it wraps. The size
        // 800 by 600 stands in when there is no frame.
        int w = Width(c) + m.cellW;
        ButtonPadLayout(pad->docked, pad, &w, 0, 0);
    } else if (pad->floating) {
        int w = Width(pad->floatRect);
        ButtonPadLayout(pad->floating, pad, &w, 0, 0);
    } else {
        int w = Width(pad->floatRect);
        ButtonPadLayout(nullptr, pad, &w, 0, 0);
    }
}

void ButtonPadRedrawButton(ButtonPadRec* pad, int index, int state) {
    if (!gPainted || !pad || index < 0 || index >= static_cast<int>(pad->buttons.size())) return;
    PwlWindow* w = ButtonPadCurrentWindow(pad);
    if (!w || !pwl_win_is_valid(w)) return;
    DrawButton(w, pad->buttons[static_cast<std::size_t>(index)], state);
}

std::int32_t ButtonPadResizing() {
    return gDrag.mode == DragMode::Resizing ? 1 : 0;
}

void ButtonPadBandFree() {
    for (PwlWindow*& edge : gEdges) {
        // The slot is cleared before the window is destroyed, so no entry points to a window that
        // is going away while its destroy event runs.
        PwlWindow* w = edge;
        edge = nullptr;
        if (w && pwl_win_is_valid(w)) pwl_win_destroy(w);
    }
    gDrag.bandShown = false;
}

PwlWindow* ButtonPadBandEdge(int side) {
    return side >= 0 && side < 4 && gEdges[side] && pwl_win_is_valid(gEdges[side]) ? gEdges[side] : nullptr;
}

PwlRect ButtonPadBandRect() {
    return gDrag.band;
}
Flag16 ButtonPadBandShown() {
    return gDrag.bandShown ? 1 : 0;
}

// ---- mouse ----------------------------------------------------------------------------------

void ButtonPadMouseDown(ButtonPadRec* p, PwlWindow* w, PwlPoint frameAt, PwlPoint localAt, int doubleClick) {
    if (doubleClick) return;  // the second press of a double click
    int hit = ButtonPadHitTest(w, p, localAt);
    if (hit >= 0) {
        ButtonRec& b = p->buttons[static_cast<std::size_t>(hit)];
        // A button that is not live takes the press with a beep; it does not count as bare ground,
        // so no drag begins.
        if (!ButtonIsLive(&b)) {
            pwl_beep();
            return;
        }
        gDrag = DragState{};
        gDrag.mode = DragMode::Pressing;
        gDrag.pad = p;
        gDrag.pressed = hit;
        gDrag.over = true;
        ButtonPadRedrawButton(p, hit, kBtnDrawPressed);
        StatusText(b.help);
        // With the mouse captured, moves and the release arrive here even when the pointer has
        // left the pad.
        pwl_mouse_capture(w);
        return;
    }
    // A press on no button drags the pad.
    gDrag = DragState{};
    gDrag.mode = DragMode::Dragging;
    gDrag.pad = p;
    gDrag.wasFixed = p->fixed != 0;
    gDrag.pressAt = frameAt;
    // While the bar can take another row, the zone reaches half a row below it, so that a pad
    // released there can open a new one. With rows 30 high and the bar's bottom at 62 the zone
    // ends at 77. A full bar gives no such space.
    PwlRect zone = PadBarRect();
    if (PadBarRows() < kPadBarMaxRows)
        zone.bottom = static_cast<std::int16_t>(zone.bottom + PadBarRowHeight() / 2);
    else
        zone.bottom = static_cast<std::int16_t>(zone.bottom - 1);
    gDrag.zone = zone;
    PwlRect d = p->dockRect, f = p->floatRect;
    // The real window's size is preferred to the stored rectangle, as long as the window exists
    // and has a width.
    if (p->docked && pwl_win_is_valid(p->docked)) {
        PwlRect c{};
        pwl_win_get_client_rect(p->docked, &c);
        if (Width(c) > 0) d = MakeRect(0, 0, Height(c), Width(c));
    }
    gDrag.dockedW = Width(d);
    gDrag.dockedH = Height(d);
    // The stored rectangle covers the inside of the floating window, so border and caption are
    // added: 80 inside gives a band 88 wide.
    gDrag.floatW = Width(f) + 2 * kFrameBorder;
    gDrag.floatH = Height(f) + 2 * kFrameBorder + kPadSmallCaption;
    gDrag.pressRect = WindowFrameRect(w);
    // Keeps the pad from jumping under the pointer: with its left at 100 and a press at 130, the
    // band stays 30 to the left of the pointer.
    gDrag.grabH = pwl_point_h(frameAt) - gDrag.pressRect.left;
    gDrag.grabV = pwl_point_v(frameAt) - gDrag.pressRect.top;
    BandShow(gDrag.pressRect);
    pwl_mouse_capture(w);
}

void ButtonPadMouseMove(ButtonPadRec* p, PwlWindow* w, PwlPoint frameAt, PwlPoint localAt) {
    if (gDrag.mode == DragMode::Dragging && gDrag.pad == p) {
        bool inside = Contains(gDrag.zone, frameAt);
        int bw = inside ? gDrag.dockedW : gDrag.floatW, bh = inside ? gDrag.dockedH : gDrag.floatH;
        // Crossing the zone's edge swaps the band's size, and the old grab distance might lie
        // outside the new one. The pointer is set a quarter in from the left, and near the top for
        // a floating pad: a band of 200 by 160 is held at 50, 10.
        if (inside != gInside) {
            gDrag.grabH = bw / 4;
            gDrag.grabV = inside ? bh / 4 : bh / 16;
            gInside = inside;
        }
        int left = pwl_point_h(frameAt) - gDrag.grabH, top = pwl_point_v(frameAt) - gDrag.grabV;
        BandShow(MakeRect(top, left, top + bh, left + bw));
        return;
    }
    if (gDrag.mode == DragMode::Pressing && gDrag.pad == p) {
        // Sliding off the pressed button shows it released, sliding back shows it pressed again;
        // it is redrawn at the change alone, not at each move.
        bool over = ButtonPadHitTest(w, p, localAt) == gDrag.pressed;
        if (over != gDrag.over) {
            gDrag.over = over;
            const ButtonRec& b = p->buttons[static_cast<std::size_t>(gDrag.pressed)];
            ButtonPadRedrawButton(p, gDrag.pressed, over ? kBtnDrawPressed : ButtonDrawState(&b));
        }
        return;
    }
    int hit = ButtonPadHitTest(w, p, localAt);
    // Acts when the pointer reaches another button or leaves them, so moves within one button do
    // not start its tooltip again.
    if (hit != gDrag.hover) {
        gDrag.hover = hit;
        if (hit >= 0) {
            const ButtonRec& b = p->buttons[static_cast<std::size_t>(hit)];
            StatusText(b.help);
            ArmButtonTooltip(w, b);
        } else {
            TooltipHide();
        }
    }
}

void ButtonPadMouseUp(ButtonPadRec* p, PwlWindow* w, PwlPoint frameAt, PwlPoint localAt) {
    if (gDrag.mode == DragMode::Pressing && gDrag.pad == p) {
        pwl_mouse_release();
        // The index is kept and the drag ended before the command is sent, since the command may
        // open windows or change pads and must not find a press still under way.
        int index = gDrag.pressed;
        gDrag.mode = DragMode::None;
        gDrag.pad = nullptr;
        // The command goes out if the release is on the button that was pressed; anywhere else the
        // press is cancelled and the button drawn normally again.
        if (ButtonPadHitTest(w, p, localAt) == index) {
            std::int32_t command = ButtonPress(p, index);
            SendCommand(command);
        } else {
            const ButtonRec& b = p->buttons[static_cast<std::size_t>(index)];
            ButtonPadRedrawButton(p, index, ButtonDrawState(&b));
        }
        return;
    }
    if (gDrag.mode != DragMode::Dragging || gDrag.pad != p) return;
    pwl_mouse_release();
    BandHide();
    gDrag.mode = DragMode::None;
    gDrag.pad = nullptr;
    bool inside = Contains(gDrag.zone, frameAt);
    gInside = inside;
    // BandHide has taken the band off the screen but left its rectangle, which is the place the
    // user saw last.
    PwlRect band = gDrag.band;
    // A docked pad released over its old place stays there, so a plain click on its ground does
    // not move it.
    if (gDrag.wasFixed && Contains(gDrag.pressRect, frameAt)) return;
    if (gDrag.wasFixed && inside) {
        // Already docked and still in the zone: the bar works out the new row and column from the
        // pointer.
        PadBarOp(kPadBarInsert, p, frameAt);
    } else if (gDrag.wasFixed) {
        // From docked to floating. The flag changes first, because the layout below reads the
        // width that belongs to it.
        p->fixed = 0;
        PadBarOp(kPadBarHide, p, PwlPoint{});
        // The band shows the outer frame, and the window is placed by its inside, so caption and
        // border are taken off again.
        PwlRect client = MakeRect(band.top + kPadSmallCaption + kFrameBorder, band.left + kFrameBorder,
                                  band.bottom - kFrameBorder, band.right - kFrameBorder);
        if (p->floating) client = FrameToPlace(p->floating, client);
        p->floatRect = client;
        if (p->floating) {
            p->floatShown = 0;
            FloatWinShow(p->floating, 1, &client);
            // Undoes what the press added for the border, which gives back the width the pad had
            // when it last floated.
            int width = gDrag.floatW - 2 * kFrameBorder;
            ButtonPadLayout(p->floating, p, &width, 0, 0);
        }
        p->floatShown = 1;
    } else if (inside) {
        // From floating to docked. The flag is set before the bar is asked, and the null width
        // passed to the layout below then means dockRect.
        p->fixed = 1;
        if (p->floating) FloatWinShow(p->floating, 0, nullptr);
        p->floatShown = 0;
        PadBarOp(kPadBarInsert, p, frameAt);
        if (p->docked) {
            PwlRect c{};
            pwl_win_get_client_rect(p->docked, &c);
            int h = Height(c);
            ButtonPadFitHeight(p->docked, p, &h, -1);
            ButtonPadLayout(p->docked, p, nullptr, 0, 0);
        }
    } else {
        PwlRect client = MakeRect(band.top + kPadSmallCaption + kFrameBorder, band.left + kFrameBorder,
                                  band.bottom - kFrameBorder, band.right - kFrameBorder);
        // A floating pad that stays floating changes its place alone: the band gives the corner,
        // and the present window gives the size. If the corner has not moved, nothing is done.
        PwlRect now = WindowFrameRect(w);
        if (client.top != now.top || client.left != now.left) {
            client.bottom = static_cast<std::int16_t>(client.top + Height(now));
            client.right = static_cast<std::int16_t>(client.left + Width(now));
            client = FrameToPlace(w, client);
            pwl_win_move(w, &client);
            p->floatRect = client;
            pwl_win_invalidate_rect(w, nullptr);
        }
    }
    (void)w;
}

// ---- events -----------------------------------------------------------------------------------

void ButtonPadEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* p = static_cast<ButtonPadRec*>(record);
    // The record may be missing from the call, so the pad is then looked up by its window; an
    // event for a window without a pad is dropped.
    if (!p) p = ButtonPadOfWindow(window);
    if (!p) return;
    switch (event->kind) {
        case kPwlEvDestroy:
            // The record outlives its windows. Clearing the pointer lets later code, which tests
            // it, go on without the window.
            if (p->docked == window) p->docked = nullptr;
            if (p->floating == window) p->floating = nullptr;
            return;
        case kPwlEvSize:
            Relayout(window, p);
            return;
        case kPwlEvUpdate:
            Paint(window, p);
            return;
        case kPwlEvClose:
            // Closing a floating pad hides it and marks it as not shown; window and record remain,
            // so that it can be shown again.
            if (window == p->floating) {
                FloatWinShow(window, 0, nullptr);
                p->shown = 0;
            }
            return;
        case kPwlEvMouseDown:
        case kPwlEvMouseDouble:
        case kPwlEvMouseMove:
        case kPwlEvMouseUp: {
            // Buttons are hit-tested in the window's own coordinates, while dragging and the bar
            // work in those of the frame, so both points are handed on.
            PwlPoint local = pwl_point_make(event->mouse.h, event->mouse.v);
            PwlPoint at = local;
            if (PwlWindow* f = PadHostWindow()) pwl_win_translate_points(window, f, &at, 1);
            if (event->kind == kPwlEvMouseDown)
                ButtonPadMouseDown(p, window, at, local, 0);
            else if (event->kind == kPwlEvMouseDouble) {
                // Not opened while a press or drag is still under way, as the dialog can change
                // the pads being used.
                if (gDrag.mode == DragMode::None) ToolbarsDialogCmd();
            } else if (event->kind == kPwlEvMouseMove)
                ButtonPadMouseMove(p, window, at, local);
            else
                ButtonPadMouseUp(p, window, at, local);
            return;
        }
        case kPwlEvChar:
        case kEvCommand:
            SendToFront(event);
            return;
        default:
            if (event->kind == kEvInternal && EventSubtype(event) == kEvCommand) SendToFront(event);
            return;
    }
}

// ---- the toolbars dialog ------------------------------------------------------------------------

std::vector<ToolbarRow> ToolbarRowsBuild() {
    std::vector<ToolbarRow> rows;
    for (int i = 0; i < WinRegistryCount(); ++i) {
        WindowRec* r = WinRegistryAt(i);
        if (!r || (r->kind != kWinKindButtonPad && r->kind != kWinKindToolbar)) continue;
        auto* p = static_cast<ButtonPadRec*>(r->kindData);
        // A pad may have a docked and a floating window in the registry. Just the current one
        // gives a row, so a pad is not listed twice.
        if (!p || ButtonPadCurrentWindow(p) != r->window) continue;
        ToolbarRow row{};
        StrCopyBounded(row.name, p->name, sizeof row.name);
        row.shown = p->shown;
        row.fixed = p->fixed;
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> ToolbarStatements(const std::vector<ToolbarRow>& rows) {
    std::vector<std::string> out;
    for (const ToolbarRow& r : rows) {
        if (!r.changed) continue;
        std::string name;
        for (const char* c = r.name; *c; ++c) {
            name += *c;
            // A quote inside a name is doubled so that it does not end the string. A pad named My
            // "A" set to shown and floating gives: Alter ButtonPad "My ""A""" Show Float.
            if (*c == '"') name += '"';
        }
        out.push_back("Alter ButtonPad \"" + name + "\" " + (r.shown ? "Show" : "Hide") + " " +
                      (r.fixed ? "Fixed" : "Float"));
    }
    return out;
}

void ToolbarsDialogApply(const std::vector<ToolbarRow>& rows, const ToolbarSettings& s) {
    // Changes to pads are carried out as statements through the interpreter, the same way as if
    // they had been written in a program.
    for (const std::string& text : ToolbarStatements(rows)) RunStatementText(text.c_str(), 1);
    // The old size and colour are read before the new ones are stored, because the costly rebuild
    // is needed just when one of them differs. Tooltips are looked up each time and need none.
    std::int16_t oldLarge = 0, oldColour = 0;
    PrefsGet(&oldLarge, 0, 106, 2);
    PrefsGet(&oldColour, 0, 104, 2);
    PrefsSet(&s.colour, 0, 104, 2);
    PrefsSet(&s.large, 0, 106, 2);
    PrefsSet(&s.tooltips, 0, 108, 2);
    if (oldLarge != s.large || oldColour != s.colour) ButtonPadsRebuild();
    // Comes last, so that the layout saved is the one after the statements and the rebuild.
    if (s.save) ButtonPadsSaveLayout();
}

void ToolbarsDialogSetRunner(ToolbarsDialogRunner runner) {
    gRunner = runner;
}

void ToolbarsDialogCmd() {
    std::vector<ToolbarRow> rows = ToolbarRowsBuild();
    if (rows.empty()) {
        ReportError(kSevNotice, kMsgNoButtonPads);
        return;
    }
    ToolbarSettings s{};
    PrefsGet(&s.large, 0, 106, 2);
    PrefsGet(&s.colour, 0, 104, 2);
    PrefsGet(&s.tooltips, 0, 108, 2);
    s.save = 0;
    // Without a dialog (no display) the answer is Cancel, as for the other dialogs.
    if (!gRunner || !gRunner(&rows, &s)) return;
    ToolbarsDialogApply(rows, s);
}

// ---- rebuilding, saving and restoring ---------------------------------------------------------------

void ButtonPadsRebuild() {
    std::int16_t large = 0;
    PrefsGet(&large, 0, 106, 2);
    // Metrics and images come first, since the layouts below measure with the new cell size.
    PadMetricsChoose(large);
    ButtonPadImagesRebuild();
    for (int i = 0; i < ButtonPadListCount(); ++i) {
        ButtonPadRec* p = ButtonPadListAt(i);
        if (!p->fixed) {
            ButtonPadAlterPosition(nullptr, p->padId, p->width, nullptr, nullptr);
        } else if (p->docked) {
            // Zero makes the fit start from the window's present height.
            int h = 0;
            ButtonPadFitHeight(p->docked, p, &h, -1);
            ButtonPadLayout(p->docked, p, nullptr, 0, 0);
        }
    }
    // A second pass, because the bar packs its rows by the widths of the pads in them, and these
    // are final after the first.
    for (int i = 0; i < ButtonPadListCount(); ++i) {
        ButtonPadRec* p = ButtonPadListAt(i);
        if (p->fixed && p->shown) PadBarOp(kPadBarMove, p, PwlPoint{});
    }
}

void ButtonPadsSaveLayout() {
    std::int16_t shownBits = 0, fixedBits = 0;
    // Starts from the stored words, so that the bits of pads that do not exist now, and bits not
    // used here, are kept.
    PrefsGet(&shownBits, 0, 64, 2);
    PrefsGet(&fixedBits, 0, 96, 2);
    for (int id = 1; id <= 5; ++id) {
        ButtonPadRec* p = ButtonPadRecord(nullptr, id);
        if (!p) continue;
        int i = id - 1;
        PwlRect r = p->floatRect;
        PrefsSet(&r, 0, kRectAt[i], 8);
        // The width is saved in columns, not pixels, so it keeps its meaning when the button size
        // changes.
        std::int16_t w = static_cast<std::int16_t>(ButtonPadColumns(Width(r)));
        PrefsSet(&w, 0, kWidthAt[i], 2);
        PrefsSet(&p->dockRow, 0, kDockAt[i], 2);
        PrefsSet(&p->dockCol, 0, kDockAt[i] + 2, 2);
        // Pad 3 has bit 1 << 2 = 4 in both words.
        std::int16_t bit = static_cast<std::int16_t>(1 << i);
        shownBits = static_cast<std::int16_t>(p->shown ? (shownBits | bit) : (shownBits & ~bit));
        fixedBits = static_cast<std::int16_t>(p->fixed ? (fixedBits | bit) : (fixedBits & ~bit));
    }
    // Marks that a layout has been saved; ButtonPadsRestoreLayout ignores the stored places
    // without this bit.
    shownBits = static_cast<std::int16_t>(shownBits | 0x4000);
    PrefsSet(&shownBits, 0, 64, 2);
    PrefsSet(&fixedBits, 0, 96, 2);
    std::int16_t v = 0;
    PrefsGet(&v, 0, 104, 2);
    PrefsSet(&v, 0, 104, 2);
    PrefsGet(&v, 0, 106, 2);
    PrefsSet(&v, 0, 106, 2);
    PrefsGet(&v, 0, 108, 2);
    PrefsSet(&v, 0, 108, 2);
}

void ButtonPadsRestoreLayout() {
    std::int16_t shownBits = 0, fixedBits = 0;
    PrefsGet(&shownBits, 0, 64, 2);
    PrefsGet(&fixedBits, 0, 96, 2);
    const bool saved = (shownBits & 0x4000) != 0;
    ButtonPadsSetStartupMode(0);
    // The 6 x 96 grid of shown docked pads, filled in window order.
    std::vector<ButtonPadRec*> grid(static_cast<std::size_t>(kPadBarMaxRows * kPadBarMaxCols), nullptr);
    std::vector<ButtonPadRec*> order;
    for (int i = 0; i < ButtonPadListCount(); ++i) order.push_back(ButtonPadListAt(i));
    std::vector<ButtonPadRec*> waiting;
    for (ButtonPadRec* p : order) {
        // A pad outside ids 1 to 5, or a run without a saved layout, uses the pad's own default.
        int shown = p->defShown;
        if (saved && p->padId >= 1 && p->padId <= 5) {
            int i = p->padId - 1;
            PwlRect r{};
            PrefsGet(&r, 0, kRectAt[i], 8);
            std::int16_t w = 0;
            PrefsGet(&w, 0, kWidthAt[i], 2);
            PrefsGet(&p->dockRow, 0, kDockAt[i], 2);
            PrefsGet(&p->dockCol, 0, kDockAt[i] + 2, 2);
            // An empty saved rectangle, or a width of zero, leaves the value the pad already has.
            if (Width(r) > 0 && Height(r) > 0) p->floatRect = r;
            if (w > 0) p->width = w;
            p->fixed = static_cast<std::int16_t>((fixedBits >> i) & 1);
            shown = (shownBits >> i) & 1;
        }
        if (p->fixed && shown) {
            int row = p->dockRow, col = p->dockCol;
            // A place outside the grid, or a taken one, counts as none.
            bool valid = row >= 0 && row < kPadBarMaxRows && col >= 0 && col < kPadBarMaxCols &&
                         !grid[static_cast<std::size_t>(row * kPadBarMaxCols + col)];
            if (valid)
                grid[static_cast<std::size_t>(row * kPadBarMaxCols + col)] = p;
            else
                waiting.push_back(p);
            p->shown = 1;
            if (p->floating) FloatWinShow(p->floating, 0, nullptr);
            p->floatShown = 0;
            continue;
        }
        // A pad that floats or is hidden is first hidden, then put in its place, and shown last if
        // it should be, so it does not appear at its old position.
        std::int16_t pos[2] = {p->floatRect.top, p->floatRect.left};
        p->shown = 0;
        p->floatShown = 0;
        if (p->floating) pwl_win_show(p->floating, 0);
        ButtonPadAlterPosition(nullptr, p->padId, p->width, pos, nullptr);
        ButtonPadShow(nullptr, p->padId, shown);
    }
    // Pads without a place of their own are seated after the others have claimed theirs, each in
    // the first free cell counted from row 0, so they cannot push out a pad with a saved place.
    for (ButtonPadRec* p : waiting) {
        for (std::size_t c = 0; c < grid.size(); ++c)
            if (!grid[c]) {
                grid[c] = p;
                break;
            }
    }
    for (std::size_t c = 0; c < grid.size(); ++c) {
        ButtonPadRec* p = grid[c];
        if (!p) continue;
        // The reverse of the cell number above: 99 / 96 gives row 1, and the remainder is column
        // 3.
        p->dockRow = static_cast<std::int16_t>(c / kPadBarMaxCols);
        p->dockCol = static_cast<std::int16_t>(c % kPadBarMaxCols);
    }
    // Shown in the bar in row order, column by column.
    PadBarReset();
    // The upward order matters to the bar's own rows: it turns a row beyond the last into the next
    // new one, so a pad for row 1 shown on an empty bar would land in row 0.
    for (std::size_t c = 0; c < grid.size(); ++c) {
        ButtonPadRec* p = grid[c];
        if (!p) continue;
        std::int16_t row = p->dockRow, col = p->dockCol;
        PadBarOp(kPadBarShow, p, PwlPoint{});
        // The bar packs its columns; the saved place is what is kept.
        p->dockRow = row;
        p->dockCol = col;
    }
}
