// The layout window's events: painting, sizing, the mouse tools and keys,
// the notifications other windows and tables send, the menus and tool
// buttons of the front layout, and the layout's own commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "dialogs/events.h"
#include "docwins/layout.h"
#include "docwins/layoutdlgs.h"
#include "docwins/layoutsys.h"
#include "frame/dispatch.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/statusbar.h"
#include "frame/winprint.h"
#include "frame/winwrap.h"
#include "kestrel/runtext.h"
#include "maptools/tools.h"
#include "mapwin/ruler.h"
#include "pwlwin/src/pwl_window.h"
#include "selection/selection.h"
#include "tables/rowedit.h"

namespace {

// Routes what reaches a layout window to the code that answers it. LayoutEventHandler is the
// entry: it sorts out creation, notifications and commands first, then painting, sizing,
// scrolling, mouse and keys, and passes on what it does not take to the tool dispatcher or the
// default window handler. Commands go through LayoutWindowCommand, where several settings are
// changed by composing a statement and running it as text. The LayoutRec that comes with an event
// is the shared state, and LayoutUpdateMenus brings menus and tool buttons into line with it while
// its window is in front.
enum : int {
    kLyKeyUp = 301,
    kLyKeyDown = 302,
    kLyKeyRight = 303,
    kLyKeyLeft = 304,
};

// An arrow key scrolls a line, as the scroll bar's arrow does.
void LyeScrollKey(PwlWindow* window, int key) {
    // A scroll event is made up by hand and given straight to LayoutHandleScroll, so keys and
    // scroll bars share one path. Code 1 goes up or left, code 2 down or right; whether the view
    // really moved is not reported back.
    PwlEvent scroll{};
    scroll.kind = key == kLyKeyUp || key == kLyKeyDown ? kPwlEvVScroll : kPwlEvHScroll;
    scroll.scroll.code = key == kLyKeyUp || key == kLyKeyLeft ? 1 : 2;
    Flag16 scrolled = 0;
    LayoutHandleScroll(window, &scroll, &scrolled);
}

// A notification's area (degrees or, for layouts, inches) as window pixels.
void LyeInvalidateArea(PwlWindow* window, LayoutRec* layout, const NotifyEvent* n) {
    double a[4] = {};
    std::memcpy(a, n->area, sizeof a);
    // With no positive extent in either direction there is nothing to aim at, so the whole window
    // is repainted. One positive extent is enough to go on: 0,0,0,5 is a vertical line, and the
    // margin below gives it width. Written as !(>), the tests count NaN as no extent.
    if (!(a[2] > a[0]) && !(a[3] > a[1])) {
        LayoutInvalidate(window);
        return;
    }
    double h1 = 0, v1 = 0, h2 = 0, v2 = 0;
    const DPoint p1{std::min(a[0], a[2]), std::min(a[1], a[3])},
        p2{std::max(a[0], a[2]), std::max(a[1], a[3])};
    LayoutInchesToPixel(layout, &p1, &h1, &v1);
    LayoutInchesToPixel(layout, &p2, &h2, &v2);
    const int margin = 6;
    // The pixels are sorted again, as the conversion may swap the sides, and rounded outward so
    // that partly covered pixels are included. Edges at 10.4 and 20.2 become 10 - 6 = 4 and 21 + 6
    // = 27.
    IntRect r{static_cast<int>(std::floor(std::min(h1, h2))) - margin,
              static_cast<int>(std::floor(std::min(v1, v2))) - margin,
              static_cast<int>(std::ceil(std::max(h1, h2))) + margin,
              static_cast<int>(std::ceil(std::max(v1, v2))) + margin};
    LayoutSysInvalidate(window, &r);
}

void LayoutNotify(PwlWindow* window, NotifyEvent* n, LayoutRec* layout) {
    switch (n->code) {
        case 1:
        case 32:
            // A layout that sent the notice itself is not repainted here, but its menus are
            // updated either way.
            if (n->sender != window) LayoutInvalidate(window);
            // The edit and arrangement commands follow the selection.
            LayoutUpdateMenus(layout, window);
            break;
        case 4:
            LayoutUpdateMenus(layout, window);
            break;
        case 8:
            // Row -1 names no single row, so the whole window is repainted; another row repaints
            // just the area the notification carries.
            if (n->row == -1)
                LayoutInvalidate(window);
            else
                LyeInvalidateArea(window, layout, n);
            break;
        case 11:
            LyeInvalidateArea(window, layout, n);
            NotifyWindowChanged(window);
            break;
        case 13:
            // PrintBusy is asked first: while it reports printing, the page geometry is left alone
            // and the refit and repaint are skipped with it.
            if (!PrintBusy() && LayoutUpdatePageGeometry(window, layout)) {
                LayoutExtentsToFit(window, layout, 1);
                LayoutInvalidate(window);
            }
            break;
        case 14:
            // Kind -1 matches every frame, whatever it shows.
            LayoutInvalidateFramesOf(-1, layout, nullptr, window);
            LayoutSetViewRect(window, layout, &layout->view, 1, 0);
            break;
        case 15:
            LayoutUpdatePageGeometry(window, layout);
            LayoutSetPaperUnits(window, layout);
            LayoutInvalidate(window);
            break;
        case 16:
            LayoutPrint(window, layout);
            break;
        case 17:
            layout->reshape = 0;
            break;
        case 20:
            // The kind recorded in the notification wins; the sending window is asked for its kind
            // when the record holds 0.
            LayoutInvalidateFramesOf(n->senderKind ? n->senderKind : LayoutSysKindOf(n->sender), layout,
                                     n->sender, window);
            break;
        case 21:
            // Detaching clears the closing window's id from the frames and the rebuild then reads
            // the frames back. In the other order the closing window would be registered again
            // through that id.
            LayoutDetachFramesOf(layout, n->sender, window);
            LayoutRebuildDependents(window, layout);
            break;
        case 22:
            LayoutRebuildDependents(window, layout);
            break;
        case 40:
            LayoutInvalidateFramesOf(-1, layout, nullptr, window);
            break;
        default:
            break;
    }
}

}  // namespace

// The choice is made on the tool's command number. Command 1723 alone depends on the layout,
// needing a non-null record with reshape on; the other commands listed are allowed even when
// layout is null.
Flag16 ToolAllowedInLayout(const LayoutRec* layout, int tool) {
    const std::int32_t c = ToolCommandOf(tool);
    if (c == 1723) return layout && layout->reshape ? 1 : 0;
    if (c == 1701 || c == 1702 || c == 1703 || c == 1705 || c == 1706 || (c >= 1709 && c <= 1722) ||
        c == 1733 || c == 1737)
        return 1;
    return 0;
}

void LayoutUpdateTools(LayoutRec* layout) {
    // Command 1701 stays outside the loop: it is allowed in any layout and is the one fallen back
    // on below. Numbers that are not tools are passed over with their state untouched.
    for (std::int32_t c = 1702; c <= 1737; ++c) {
        const int tool = ToolOfCommand(c);
        if (!ToolCmdIsTool(c)) continue;
        MenuEnableCommand(c, ToolAllowedInLayout(layout, tool));
    }
    // A tool that is no longer allowed must not stay current. If reshape goes off while the tool
    // of command 1723 is chosen, command 1701 takes its place.
    if (!ToolAllowedInLayout(layout, ToolGetCurrent()) && ToolGetCurrent() != kToolIdSelect) ToolSelect(1701);
}

void LayoutUpdateMenus(LayoutRec* layout, PwlWindow* window) {
    // The menus belong to the front window, so a layout behind another leaves them alone. The test
    // stands before MenuDeferUpdates(1) because that call has to be matched by the one with 0 at
    // the end.
    if (!layout || !window || window != LayoutSysFront()) return;
    MenuDeferUpdates(1);
    const bool s = WinShowsSelection(window);
    for (std::int32_t c : {111, 112, 104, 901, 902, 903, 904}) MenuEnableCommand(c, 1);
    // These commands follow whether this window shows the selection; 207 also needs exactly one
    // selected object.
    for (std::int32_t c : {202, 203, 205, 906, 907, 908, 909}) MenuEnableCommand(c, s ? 1 : 0);
    MenuEnableCommand(207, s && SelectionCount() == 1 ? 1 : 0);
    MenuEnableCommand(303, 1);
    const DRect& a = layout->previous;
    const DRect& b = layout->view;
    // Command 905 returns to the previous view, so it is offered when at least one edge of that
    // view differs from the present one.
    MenuEnableCommand(905, a.x1 != b.x1 || a.y1 != b.y1 || a.x2 != b.x2 || a.y2 != b.y2 ? 1 : 0);
    MenuEnableCommand(910, 1);
    MenuCheckCommand(910, layout->autoscroll ? 1 : 0);
    // The menus are rebuilt once, after every state is set.
    LayoutUpdateTools(layout);
    MenuDeferUpdates(0);
}

void LayoutOnFocus(PwlWindow* window, LayoutRec* layout) {
    LayoutSysMenusFront();
    // Force is 0, so frames already marked as drawn are left alone and the others are invalidated.
    if (layout->frameContents != kFrameContentsOff) LayoutRefreshFrames(window, layout, 0);
}

Flag16 LayoutZoomCommand(PwlWindow* window, LayoutRec* layout) {
    // The dialog works in percent while the record holds a factor: a zoom of 0.5 is shown as 50,
    // and entering 75 runs a statement ending in "Zoom 75".
    double percent = layout->zoom * 100;
    const double before = percent;
    if (!LayoutZoomDialog(&percent)) return 0;
    // The window may have gone while the dialog was up. Until this test passes, layout is compared
    // as a pointer and not read.
    if (!LayoutSysIsValid(window) || LayoutFromWindow(window) != layout) return 0;
    // An unchanged figure sets the stored zoom directly. That avoids a pass through the text,
    // where %g keeps six significant digits.
    if (std::fabs(percent - before) < 1e-9) return LayoutSetZoom(window, layout, layout->zoom);
    char text[80];
    std::snprintf(text, sizeof text, "Set Layout Window %ld Zoom %g",
                  static_cast<long>(LayoutSysIdOf(window)), percent);
    return RunStatementText(text, 1);
}

Flag16 LayoutOptionsCommand(PwlWindow* window, LayoutRec* layout) {
    LayoutOptionsValues v;
    // The dialog edits a copy, so cancelling leaves the layout as it was and comparing the two
    // afterwards shows what changed.
    v.ruler = layout->ruler;
    v.pageBreaks = layout->pageBreaks;
    v.frameContents = layout->frameContents;
    v.autoscroll = layout->autoscroll;
    v.pagesAcross = layout->pagesAcross;
    v.pagesDown = layout->pagesDown;
    v.paperWidth = layout->paper.paperWidth;
    v.paperHeight = layout->paper.paperHeight;
    v.printableWidth = layout->paper.printableWidth;
    v.printableHeight = layout->paper.printableHeight;
    v.unit = layout->distUnit;
    if (!LayoutOptionsDialog(&v)) return 0;
    if (!LayoutSysIsValid(window) || LayoutFromWindow(window) != layout) return 0;
    static const char* const kWords[3] = {"Off", "Active", "On"};
    // Changed settings alone become clauses: switching the ruler on and frame contents to 2 gives
    // "Set Layout Ruler On Frame Contents On". Flags are compared as true or false, so two
    // different nonzero values count as equal.
    std::string clauses;
    if ((v.ruler != 0) != (layout->ruler != 0)) clauses += std::string(" Ruler ") + (v.ruler ? "On" : "Off");
    if ((v.pageBreaks != 0) != (layout->pageBreaks != 0))
        clauses += std::string(" Pagebreaks ") + (v.pageBreaks ? "On" : "Off");
    if (v.frameContents != layout->frameContents)
        clauses += std::string(" Frame Contents ") + kWords[std::clamp<int>(v.frameContents, 0, 2)];
    // Autoscroll belongs to Set Window, so it runs as a statement of its own and does not join the
    // clauses.
    if ((v.autoscroll != 0) != (layout->autoscroll != 0)) {
        layout->autoscroll = v.autoscroll ? 1 : 0;
        RunStatementText(
            (std::string("Set Window FrontWindow() Autoscroll ") + (v.autoscroll ? "On" : "Off")).c_str(), 1);
    }
    // The page counts are stored directly, before the geometry, extent and zoom are worked out
    // again below.
    layout->pagesAcross = v.pagesAcross;
    layout->pagesDown = v.pagesDown;
    if (!clauses.empty()) RunStatementText(("Set Layout" + clauses).c_str(), 1);
    LayoutUpdatePageGeometry(window, layout);
    LayoutUpdateExtent(window, layout);
    LayoutSetZoom(window, layout, layout->zoom);
    return 1;
}

// Returns 0 for a command dealt with here, even if the user cancelled it or it changed nothing,
// and 1 for one the caller should pass to the default handler.
Flag16 LayoutWindowCommand(PwlWindow* window, std::int32_t command, LayoutRec* layout) {
    switch (command) {
        case 112:
            LayoutPrint(window, layout);
            return 0;
        case 201:
            UndoRun();
            return 0;
        case 303: {
            SelectionUpdate(layout->table, window, -1, nullptr, 1, 1);
            return 0;
        }
        case 901:
            LayoutOptionsCommand(window, layout);
            LayoutUpdateMenus(layout, window);
            return 0;
        case 902:
            LayoutZoomCommand(window, layout);
            return 0;
        case 903:
            if (layout->zoom != 1.0) LayoutSetZoom(window, layout, 1.0);
            return 0;
        case 904:
            LayoutSetViewRect(window, layout, &layout->whole, 1, 1);
            return 0;
        case 905: {
            // A copy is passed so that the target stays fixed even if setting the view rewrites
            // layout->previous.
            const DRect previous = layout->previous;
            LayoutSetViewRect(window, layout, &previous, 1, 1);
            return 0;
        }
        case 906:
        case 907:
            LayoutFrontBack(window, layout, command == 906);
            return 0;
        case 908:
            LayoutAlignCommand(window, layout);
            return 0;
        case 909:
            LayoutShadowCommand(window, layout);
            return 0;
        case 910: {
            // The old state is read before the statement runs, so the value stored afterwards is
            // right even if the statement has already changed the field.
            const bool checked = layout->autoscroll != 0;
            RunStatementText(
                (std::string("Set Window FrontWindow() Autoscroll ") + (checked ? "Off" : "On")).c_str(), 1);
            layout->autoscroll = checked ? 0 : 1;
            LayoutUpdateMenus(layout, window);
            return 0;
        }
        default:
            return 1;
    }
}

void LayoutEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    if (!event) return;
    auto* layout = static_cast<LayoutRec*>(record);
    int kind = event->kind;
    // Holds the program's own event number: the subtype of an internal event, or the kind itself
    // from kEvNotify up. Plain window events get -1 and fall through to the switch below.
    const int sub = kind == kEvInternal ? EventSubtype(event) : kind >= kEvNotify ? kind : -1;
    if (kind == kPwlEvCreate) {
        if (!layout || !LayoutInitOnCreate(layout, window)) {
            if (layout) layout->table = nullptr;
        }
        return;
    }
    if (!layout) {
        DefaultWindowEventHandler(window, event, record);
        return;
    }
    if (sub == kEvNotify) {
        // A notification event without its record is dropped and does not reach the default
        // handler.
        if (NotifyEvent* n = EventNotify(event)) LayoutNotify(window, n, layout);
        return;
    }
    if (sub == kEvCommand) {
        if (LayoutWindowCommand(window, EventCommand(event), layout))
            DefaultWindowEventHandler(window, event, record);
        return;
    }
    switch (kind) {
        case kPwlEvFocus:
            if (event->focus.active) {
                LayoutOnFocus(window, layout);
                StatusBarUpdateFor(window);
                LayoutShowZoomText(window, layout);
                RulerWindowNotify(window, 1);
                LayoutUpdateMenus(layout, window);
            } else {
                LayoutToolsAbort(window);
                ToolAbort(window);
                // Frames shown only while the layout is in front go back to their placeholders.
                if (layout->frameContents == kFrameContentsActive) LayoutInvalidate(window);
            }
            return;
        case kPwlEvSize: {
            // The zoom and the view's centre stay.
            const DPoint c{(layout->view.x1 + layout->view.x2) / 2, (layout->view.y1 + layout->view.y2) / 2};
            int dx = 96, dy = 96;
            LayoutScreenDpi(&dx, &dy);
            const IntRect area = LayoutViewArea(window, layout);
            // The visible width in inches is pixels over dpi, divided by the zoom: 960 pixels at
            // 96 dpi and zoom 2 show 5 inches. The floor of 1e-6 keeps a zero zoom from dividing
            // by zero.
            const double width = (static_cast<double>(area.x2 - area.x1) / dx) / std::max(layout->zoom, 1e-6);
            // Noted before LayoutSetView changes the view. When both views were equal the previous
            // one is carried along, so resizing alone does not make command 905 available.
            const bool same =
                layout->previous.x1 == layout->view.x1 && layout->previous.x2 == layout->view.x2 &&
                layout->previous.y1 == layout->view.y1 && layout->previous.y2 == layout->view.y2;
            LayoutSetView(window, layout, &c, width, 0, 0);
            if (same) layout->previous = layout->view;
            LayoutInvalidate(window);
            return;
        }
        case kPwlEvUpdate: {
            const PwlRect& u = event->update;
            const IntRect r{u.left, u.top, u.right, u.bottom};
            // An update rectangle without area is passed on as null.
            LayoutRedraw(window, layout, r.x2 > r.x1 && r.y2 > r.y1 ? &r : nullptr);
            return;
        }
        case kPwlEvVScroll:
        case kPwlEvHScroll: {
            // What is owed is painted before the pixels move.
            WinUpdateNow(window);
            Flag16 scrolled = 0;
            LayoutHandleScroll(window, event, &scrolled);
            return;
        }
        case kPwlEvClose:
            // The layout is closed while its window still exists; destroying the window comes
            // last.
            LayoutClose(window, layout);
            LayoutSysDestroy(window);
            return;
        case kPwlEvMouseDown:
        case kPwlEvMouseUp:
        case kPwlEvMouseMove:
        case kPwlEvMouseDouble:
            // The right button's shortcut menu is the tool dispatcher's, whatever the tool.
            if (event->kind == kPwlEvMouseDown && event->mouse.button == 1) {
                ToolMouseEvent(window, event);
                return;
            }
            // The layout's own tools are asked first, and the general dispatcher gets the event
            // when they decline it.
            if (!LayoutToolMouse(window, layout, event)) ToolMouseEvent(window, event);
            return;
        case kPwlEvChar: {
            const int key = event->key.key;
            // Text entry has first claim on a key, so digits, plus and minus can be typed without
            // changing the zoom.
            if (LayoutTextKey(window, key)) return;
            if (key >= '0' && key <= '8') {
                // The digits are powers of two around 5: key 5 gives 1 (100%), 6 gives 2, 8 gives
                // 8, and 0 gives 1/32 (3.125%).
                LayoutSetZoom(window, layout, std::ldexp(1.0, key - '5'));
                return;
            }
            if (key == '+' || key == '-') {
                LayoutSetZoom(window, layout, key == '+' ? layout->zoom * 2 : layout->zoom / 2);
                return;
            }
            if (key == kLyKeyUp || key == kLyKeyDown || key == kLyKeyLeft || key == kLyKeyRight) {
                LyeScrollKey(window, key);
                return;
            }
            // The tools come after the zoom and arrow keys, so those keys never reach them from
            // here.
            if (ToolKeyEvent(window, event)) return;
            DefaultWindowEventHandler(window, event, record);
            return;
        }
        default:
            DefaultWindowEventHandler(window, event, record);
            return;
    }
}
