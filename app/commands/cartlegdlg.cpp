// The dialogs of a cartographic legend window: its properties, its layout
// and the style of one frame. Each runs a statement of what changed.
#include "commands/cartlegdlg.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/thmwizard.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/listview.h"
#include "dialogs/styledlg.h"
#include "draw/draw.h"
#include "frame/help.h"
#include "frame/winreg.h"
#include "geometry/styleclause.h"
#include "geometry/styles.h"
#include "kestrel/runtext.h"
#include "maptools/scrolling.h"
#include "mapwin/cartleg.h"
#include "mapwin/hooks.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "mapwin/symbol.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_views.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Turns a legend's current state into dialog data, lets callbacks edit it, and runs statement text
// built from the result. Every dialog keeps its run structure on the stack of the function that
// opens it and passes the address as window data, so the callback shares it for as long as the
// modal dialog runs. Callbacks redraw controls from that data and set ok on control 1 alone. The
// properties and style dialogs keep an initial and an edited copy, and their writers compare the
// two. The layout dialog has no such copy, because its check boxes themselves say which clauses to
// write.
constexpr std::uint32_t kCartDlgEvents = 0x48023;

// The limit counts characters before quoting, so escapes added by StrQuoteDouble don't use it up.
// The buffer has four bytes for each character plus 16 for the quotes and the terminator, which
// also leaves room when the text is empty.
std::string CartDlgQuote(const std::string& text, std::size_t limit) {
    std::string bounded = text.substr(0, limit);
    std::vector<char> out(bounded.size() * 4 + 16);
    StrQuoteDouble(out.data(), bounded.c_str(), out.size());
    return out.data();
}

std::string CartDlgFont(const FontStyle& font) {
    char clause[kStyleClauseSize];
    FontClauseText(font, clause, sizeof clause);
    return clause;
}

// Compares raw bytes, including those behind the end of faceName. This works because edited starts
// as a copy of initial, so a font that nobody touched compares equal.
bool CartFontSame(const FontStyle& a, const FontStyle& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Pattern 1 means no line here, so two such pens are equal whatever their width and colour.
// Example: a frame without a border whose box is ticked and unticked again ends with a pattern 1
// pen, and no Border clause is written even if the widths differ.
bool CartPenSame(const PenStyle& a, const PenStyle& b) {
    if (a.pattern == 1 && b.pattern == 1) return true;
    return a.width == b.width && a.pattern == b.pattern && a.colour == b.colour;
}

// A control that the dialog doesn't have is passed over, so the show functions can run without
// checking each id.
void CartDlgCheck(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

void CartDlgEnable(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_enable(c, on ? 1 : 0);
}

// Builds the caption of a font button, such as "Arial 9...". An empty face name is shown as Arial
// for display only; the style itself stays as it is. A caption longer than 63 characters is cut by
// snprintf.
std::string CartDlgFontText(const FontStyle& f) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d...", f.faceName[0] ? f.faceName : "Arial", f.pointSize);
    return text;
}

// ---- properties --------------------------------------------------------------------------

struct CartPropsRun {
    // initial stays as read from the window and edited takes the changes; CartWinPropsWrite needs
    // both to find what differs.
    CartWinPropsData initial, edited;
    // Stays false on Cancel or when the window is closed, and the caller then drops the edits.
    bool ok = false;
};

// The check boxes don't hold the state: a click flips the flag in edited, and show() then sets all
// three boxes from it. Controls outside the switch return early, so typing in the title field
// causes no redraw.
std::int32_t CartWinPropsCallback(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<CartPropsRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    auto show = [&] {
        CartDlgCheck(d, 20, r->edited.scrollBars);
        CartDlgCheck(d, 30, r->edited.autoscroll);
        CartDlgCheck(d, 40, r->edited.smartPan);
    };
    if (e->kind == kPwlEvCreate) {
        DlgSetItemText(d, 10, r->edited.title.c_str());
        // 100 characters at most; the read on OK asks for 101 to leave room for the terminator.
        DlgLimitText(d, 10, 100);
        show();
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 20:
            r->edited.scrollBars = !r->edited.scrollBars;
            break;
        case 30:
            r->edited.autoscroll = !r->edited.autoscroll;
            break;
        case 40:
            r->edited.smartPan = !r->edited.smartPan;
            break;
        case 1:
            // The title is read just once, here. It has to happen before pwl_win_destroy, while
            // the edit control still exists.
            r->edited.title = DialogFieldText(d, 10, 101);
            r->ok = true;
            pwl_win_destroy(d);
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 3:
            ShowHelpTopic(1, 6830);
            return 1;
        default:
            return 1;
    }
    show();
    return 1;
}

// ---- layout --------------------------------------------------------------------------------

struct CartLayoutRun {
    // Holds the clauses to write, not a before and after pair; the callback edits it in place.
    CartLayoutData data;
    bool ok = false;
};

// Sets every control from the data, so it has to run after each change. The radio pairs 30/31 and
// 51/52 are usable only while their check boxes 20 and 50 are on. An orientation other than
// landscape shows as portrait.
void CartLayoutShow(PwlWindow* d, const CartLayoutData& l) {
    CartDlgCheck(d, 10, l.refresh);
    CartDlgCheck(d, 20, l.orientationGiven);
    CartDlgCheck(d, 30, l.orientation != kCartLandscape);
    CartDlgCheck(d, 31, l.orientation == kCartLandscape);
    CartDlgCheck(d, 40, l.align);
    CartDlgCheck(d, 50, l.styleSizeGiven);
    CartDlgCheck(d, 51, !l.large);
    CartDlgCheck(d, 52, l.large);
    CartDlgEnable(d, 30, l.orientationGiven);
    CartDlgEnable(d, 31, l.orientationGiven);
    CartDlgEnable(d, 51, l.styleSizeGiven);
    CartDlgEnable(d, 52, l.styleSizeGiven);
    // OK needs at least one chosen clause. CartLegendLayoutDialog relies on this, as it runs the
    // text without testing whether anything follows the window number.
    CartDlgEnable(d, 1, l.refresh || l.orientationGiven || l.align || l.styleSizeGiven);
}

// Same pattern as CartWinPropsCallback, but each click edits the request itself. Cancel needs no
// undo, since the data is dropped when ok is still false.
std::int32_t CartLayoutDlgCallback(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<CartLayoutRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    CartLayoutData& l = r->data;
    if (e->kind == kPwlEvCreate) {
        CartLayoutShow(d, l);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 10:
            l.refresh = !l.refresh;
            break;
        case 20:
            l.orientationGiven = !l.orientationGiven;
            break;
        case 30:
        case 31:
            // Both radio buttons share this branch and the id decides, so a second click on the
            // chosen button changes nothing.
            l.orientation = e->control.id == 31 ? kCartLandscape : kCartPortrait;
            break;
        case 40:
            l.align = !l.align;
            break;
        case 50:
            l.styleSizeGiven = !l.styleSizeGiven;
            break;
        case 51:
        case 52:
            l.large = e->control.id == 52;
            break;
        case 1:
            r->ok = true;
            pwl_win_destroy(d);
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 3:
            ShowHelpTopic(1, 6840);
            return 1;
        default:
            return 1;
    }
    CartLayoutShow(d, l);
    return 1;
}

// ---- a frame's style ----------------------------------------------------------------------------

struct CartStyleRun {
    // edited is copied from initial once that is complete. The entries keep their number and order
    // in both, because CartStyleDlgWriteAlter turns an index into a row number.
    CartStyleDlgData initial, edited;
    // The pen a newly ticked border gets when the current pen draws no line. CartLegendStyleDialog
    // replaces this default before the dialog opens.
    PenStyle offered{1, 2, 0, 0};
    // 0-based index into edited.entries, -1 when no entry is selected. Control 90 shows the label
    // of this entry.
    int selected = -1;
    bool ok = false;
    // Borrowed from the legend, and read for the sample pictures when the dialog is created.
    LayerRec* frame = nullptr;
    std::vector<std::int32_t> images;  // each entry's picture in the list's images (-1 none)
};

// The sample pictures of the entries: 48 x 32 each.
constexpr int kCartSampleWidth = 48, kCartSampleHeight = 32;

// The symbol comes by value, so the cap of 24 on its size affects the sample and not the caller's
// object. Rectangles are top, left, bottom, right: the box is a 32 x 32 square with 8 columns free
// on either side of the 48.
void CartSampleImageSymbol(PwlWindow* s, SymbolStyle symbol) {
    symbol.size = static_cast<std::int16_t>(std::min<int>(symbol.size, 24));
    const PwlRect box{0, 8, kCartSampleHeight, 40};
    DrawSymbolInRect(s, &box, &symbol);
}

// Points are row first, then column: a horizontal stroke at row 16, half the height of 32, from
// column 8 to 40.
void CartSampleImageLine(PwlWindow* s, const PenStyle& pen) {
    DrawSetPen(s, &pen);
    const PwlPoint line[2] = {{16, 8}, {16, 40}};
    DrawOpenPolyline(s, line, 2);
}

// The clip covers the whole surface and is taken off again at the end, so that the line and symbol
// of a collection, drawn next on the same surface, don't inherit it.
void CartSampleImageRegion(PwlWindow* s, const BrushStyle& brush, const PenStyle& pen) {
    const PwlRect clip{0, 0, kCartSampleHeight, kCartSampleWidth};
    pwl_win_set_clip(s, &clip);
    DrawSetBrush(s, &brush);
    DrawSetPen(s, &pen);
    const PwlRect box{7, 10, 25, 38};
    DrawRectangle(s, &box);
    pwl_win_set_clip(s, nullptr);
}

// Draws from the back to the front: the region's fill would cover the line and the symbol if it
// came later. Any of the three parts may be absent.
void CartSampleImageCollection(PwlWindow* s, const MapObject& o) {
    const auto& c = o.u.collection;
    if (c.region) CartSampleImageRegion(s, c.region->brush, c.region->pen);
    if (c.polyline) CartSampleImageLine(s, c.polyline->pen);
    if (c.multipoint) CartSampleImageSymbol(s, c.multipoint->u.multipoint.symbol);
}

// The list's images, one per entry row of the frame in row order; an entry
// of another kind has none.
void CartStyleImageList(PwlWindow* list, LayerRec* frame, std::vector<std::int32_t>* images) {
    // Starts over so that images[i] belongs to row i + 1. Each pass of the loop adds exactly one
    // value, -1 included, which keeps the two in step.
    images->clear();
    pwl_view_add_image(list, nullptr, 0, 0);
    const std::int32_t n = CartLegendCountStyles(frame);
    // One buffer of 48 * 32 = 1536 pixels serves all rows; its size goes to pwl_surface_pixels as
    // a count of pixels, not bytes.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kCartSampleWidth * kCartSampleHeight));
    for (std::int32_t i = 1; i <= n; ++i) {
        std::int32_t image = -1;
        MapObject o;
        // Made empty before the row is read, because ObjFreeData below runs on every pass, also
        // when the row could not be read.
        InitMapObject(&o, kObjNone);
        // The surface is created only after the row's style was read. In both failing cases s is
        // null and the row keeps -1.
        PwlWindow* s = CartLegendFrameStyleRow(frame, i, &o)
                           ? pwl_surface_create(kCartSampleWidth, kCartSampleHeight)
                           : nullptr;
        if (s) {
            bool drawn = true;
            switch (o.kind) {
                case kObjPoint:
                    CartSampleImageSymbol(s, o.u.point.symbol);
                    break;
                case kObjLine:
                case kObjPolyline:
                    CartSampleImageLine(s, o.pen);
                    break;
                case kObjRect:
                case kObjRegion:
                    CartSampleImageRegion(s, o.brush, o.pen);
                    break;
                case kObjCollection:
                    CartSampleImageCollection(s, o);
                    break;
                default:
                    drawn = false;
                    break;
            }
            // A kind without a sample leaves drawn false, so its blank surface doesn't become a
            // picture.
            if (drawn && pwl_surface_pixels(s, pixels.data(), static_cast<std::int32_t>(pixels.size())))
                image = pwl_view_add_image(list, pixels.data(), kCartSampleWidth, kCartSampleHeight);
            pwl_surface_destroy(s);
        }
        ObjFreeData(&o);
        images->push_back(image);
    }
}

// Rebuilds all rows from edited.entries, then selects the row in r->selected again, since clearing
// the list loses the selection. CartStyleImageList has to run first, or the rows get no picture.
void CartStyleFillList(PwlWindow* d, CartStyleRun* r) {
    PwlWindow* list = pwl_ctl_get(d, 80);
    if (!list) return;
    CtlListClear(d, 80);
    for (std::size_t i = 0; i < r->edited.entries.size(); ++i) {
        std::string shown = r->edited.entries[i].label;
        // A row shows a single line, so line breaks become spaces in this copy; the stored label
        // keeps them.
        for (char& ch : shown)
            if (ch == '\n') ch = ' ';
        CtlListAppend(d, 80, shown.c_str(), i < r->images.size() ? r->images[i] : -1);
    }
    if (r->selected >= 0 && r->selected < CtlListCount(d, 80)) CtlListSelect(d, 80, r->selected);
    CtlListUpdate(d, 80);
}

// Refreshes the font captions and the border controls only. The title and subtitle fields are left
// alone: their typed text isn't in edited until OK, and setting them here would lose it.
void CartStyleShow(PwlWindow* d, CartStyleRun* r) {
    DlgSetItemText(d, 20, CartDlgFontText(r->edited.titleFont).c_str());
    DlgSetItemText(d, 40, CartDlgFontText(r->edited.subtitleFont).c_str());
    DlgSetItemText(d, 70, CartDlgFontText(r->edited.entryFont).c_str());
    CartDlgCheck(d, 50, r->edited.border);
    CartDlgEnable(d, 60, r->edited.border);
}

// The edit field needs "\r\n" where the label has "\n", so "Roads\nmain" is shown with "\r\n"
// between the words; CartStyleTakeEntry drops the "\r" again. With no valid selection the field is
// emptied and disabled.
void CartStyleShowEntry(PwlWindow* d, CartStyleRun* r) {
    const bool any = r->selected >= 0 && r->selected < static_cast<int>(r->edited.entries.size());
    std::string text = any ? r->edited.entries[static_cast<std::size_t>(r->selected)].label : std::string();
    std::string shown;
    for (char ch : text) shown += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    DlgSetItemText(d, 90, shown.c_str());
    CartDlgEnable(d, 90, any);
}

// The text of control 90 taken into the selected entry.
void CartStyleTakeEntry(PwlWindow* d, CartStyleRun* r) {
    // Nothing selected means that the text in control 90 belongs to no entry.
    if (r->selected < 0 || r->selected >= static_cast<int>(r->edited.entries.size())) return;
    std::string text = DialogFieldText(d, 90, 257), clean;
    for (char ch : text)
        if (ch != '\r') clean += ch;
    CartStyleEntryData& e = r->edited.entries[static_cast<std::size_t>(r->selected)];
    // Without "\r" the text can be compared with the label, so merely showing an entry doesn't
    // mark it changed. Once set, changed stays set, even if the first text is typed again.
    if (clean != e.label) {
        e.label = clean;
        e.changed = true;
        CartStyleFillList(d, r);
    }
}

// Clicks on fonts and border end in CartStyleShow. Events of the list and of the entry field
// return directly, having updated what they touched.
std::int32_t CartStyleDlgCallback(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<CartStyleRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgSetItemText(d, 10, r->edited.title.c_str());
        DlgSetItemText(d, 30, r->edited.subtitle.c_str());
        DlgLimitText(d, 10, 256);
        DlgLimitText(d, 30, 256);
        DlgLimitText(d, 90, 256);
        // The first entry is selected before the list is filled, because CartStyleFillList applies
        // this index.
        r->selected = r->edited.entries.empty() ? -1 : 0;
        PwlWindow* list = pwl_ctl_get(d, 80);
        if (!list || !CtlListSetColumn(d, 80, 0, "")) {
            // Without its list the dialog has nothing to show.
            pwl_win_destroy(d);
            return 1;
        }
        // The order matters: the pictures come first, as CartStyleFillList looks up their numbers
        // for the rows.
        CartStyleImageList(list, r->frame, &r->images);
        CartStyleFillList(d, r);
        CartStyleShow(d, r);
        CartStyleShowEntry(d, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 20:
        case 40:
        case 70: {
            FontStyle* f = id == 20   ? &r->edited.titleFont
                           : id == 40 ? &r->edited.subtitleFont
                                      : &r->edited.entryFont;
            // The font dialog works on a copy, so a cancelled choice leaves the edited font
            // unchanged.
            FontStyle chosen = *f;
            if (FontStyleDialog(f, &chosen)) *f = chosen;
            break;
        }
        case 50:
            r->edited.border = !r->edited.border;
            // A border with a pattern 1 pen would be ticked yet draw nothing, so the offered pen
            // takes its place. A pen that does draw is kept when the box is unticked and ticked
            // again.
            if (r->edited.border && r->edited.borderPen.pattern == 1) r->edited.borderPen = r->offered;
            break;
        case 60: {
            PenStyle pen = r->edited.borderPen;
            if (StyleDlgPen(&pen)) {
                r->edited.borderPen = pen;
                // Choosing pattern 1 in the pen dialog is the same as switching the border off, so
                // the check box follows.
                r->edited.border = pen.pattern != 1;
            }
            break;
        }
        case 80: {
            PwlNotify* n = e->control.notify;
            std::int32_t index = -1;
            if (!n) return 1;
            if (CtlListNotifySelChange(d, 80, n, &index)) {
                // The text has to be taken before selected moves: control 90 still holds the old
                // entry's label, which would otherwise be stored under the new index.
                CartStyleTakeEntry(d, r);
                r->selected = index;
                CartStyleShowEntry(d, r);
            } else if (CtlListNotifyDblClick(d, 80, n, nullptr)) {
                if (r->selected >= 0) CtlListEditLabel(d, 80, r->selected);
            } else if (n->code == PWLN_LVN_ENDLABELEDIT) {
                char label[257] = {};
                // The index comes from the notification and is checked against the entries before
                // use. A label edited in the list becomes the selected entry, so control 90 shows
                // the same text afterwards.
                if (CtlListNotifyEndEdit(d, 80, n, label, sizeof label, &index) && index >= 0 &&
                    index < static_cast<std::int32_t>(r->edited.entries.size())) {
                    CartStyleEntryData& entry = r->edited.entries[static_cast<std::size_t>(index)];
                    if (entry.label != label) {
                        entry.label = label;
                        entry.changed = true;
                        r->selected = index;
                        CartStyleFillList(d, r);
                        CartStyleShowEntry(d, r);
                    }
                }
            }
            return 1;
        }
        case 90:
            CartStyleTakeEntry(d, r);
            return 1;
        case 1:
            // Takes any text still in control 90 before the dialog goes away.
            CartStyleTakeEntry(d, r);
            r->edited.title = DialogFieldText(d, 10, 257);
            r->edited.subtitle = DialogFieldText(d, 30, 257);
            // The writer looks at borderPen and not at the border flag, so a border switched off
            // has to be turned into a pattern 1 pen here. Otherwise unticking the box would write
            // no Border clause.
            if (!r->edited.border) r->edited.borderPen = PenStyle{0, 1, 0, 0};
            r->ok = true;
            pwl_win_destroy(d);
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 3:
            ShowHelpTopic(1, 6820);
            return 1;
        default:
            return 1;
    }
    CartStyleShow(d, r);
    return 1;
}

// Bounded by the size of the field, so a title that fills it without a terminator is read
// correctly. A window without a record gives an empty title.
std::string CartWindowTitleOf(PwlWindow* w) {
    WindowRec* r = WinGetRecord(w);
    return r ? std::string(r->title, strnlen(r->title, sizeof r->title)) : std::string();
}

}  // namespace

// Puts a backslash before the pattern loaded from the resources. The style dialog escapes the
// texts it reads from the frame, so initial and edited are compared in the same escaped form.
std::string LegendTextEscapeTitle(const std::string& text) {
    const std::string pattern = LoadResString(kStrLegendTitlePattern);
    return ExpandPatternText(text, pattern, "\\" + pattern);
}

// Handles the title pattern first and the kind pattern second. Entry labels go through this one,
// titles and subtitles only through LegendTextEscapeTitle.
std::string LegendTextEscapeAll(const std::string& text) {
    const std::string kind = LoadResString(kStrLegendKindPattern);
    return ExpandPatternText(LegendTextEscapeTitle(text), kind, "\\" + kind);
}

// Returns "" when nothing differs, and the caller then runs no statement. Example: for window 5
// with only the scroll bars switched off the result is "Set Window 5 ScrollBars Off".
std::string CartWinPropsWrite(const CartWinPropsData& a, const CartWinPropsData& b) {
    std::string s;
    // Case is ignored, so a title that differs only in upper and lower case writes nothing. Typing
    // the standard legend title gives the Default clause in place of a Title with that text.
    if (strcasecmp(a.title.c_str(), b.title.c_str()) != 0) {
        if (strcasecmp(b.title.c_str(), LoadResString(kStrLegendWindowTitle)) == 0)
            s += " Default ";
        else
            s += " Title " + CartDlgQuote(b.title, 1024);
    }
    if (a.scrollBars != b.scrollBars) s += std::string(" ScrollBars ") + (b.scrollBars ? "On" : "Off");
    if (a.autoscroll != b.autoscroll) s += std::string(" Autoscroll ") + (b.autoscroll ? "On" : "Off");
    if (a.smartPan != b.smartPan) s += std::string(" Smart Pan ") + (b.smartPan ? "On" : "Off");
    if (s.empty()) return s;
    return "Set Window " + std::to_string(static_cast<unsigned long>(b.window)) + s;
}

void CartLegendPropsDialog(PwlWindow* window) {
    MapWinRec* legend = CartLegendOfWindow(window);
    if (!legend) return;
    CartPropsRun r;
    r.initial.window = MapSysIdOf(window);
    r.initial.title = CartWindowTitleOf(window);
    r.initial.scrollBars = legend->scrollBars != 0;
    r.initial.autoscroll = WinAutoscrollOn(window) != 0;
    r.initial.smartPan = WinSmartPanOn(window) != 0;
    // Copied after all of initial is filled, so that a difference can come only from the dialog.
    r.edited = r.initial;
    auto s = [](MessageId id) { return std::string(LoadResString(id)); };
    // Returns copies, because the control definitions hold bare c_str() pointers. The strings
    // named below have to live until RunNumberedDialog returns.
    const std::string caption = s(kStrLegendPropsCaption), title = s(kStrLegendWindowTitleLabel),
                      bars = s(kStrLegendScrollBars), scroll = s(kStrLegendAutoscroll),
                      pan = s(kStrLegendSmartPan), cancel = s(kStrCancel);
    // Positions are top, left, bottom, right. The numbers at the end are the ids that the callback
    // switches on, and the empty definition ends the table.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 140, 300, caption.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 70, title.c_str(), 9),
        DialogDef(kPwlCtlEdit, 6, 72, 18, 250, "", 10),
        DialogDef(kPwlCtlCheckBox, 26, 8, 36, 200, bars.c_str(), 20),
        DialogDef(kPwlCtlCheckBox, 40, 8, 50, 200, scroll.c_str(), 30),
        DialogDef(kPwlCtlCheckBox, 54, 8, 64, 200, pan.c_str(), 40),
        DialogDef(kPwlCtlPushButton, 74, 8, 88, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 74, 64, 88, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 74, 120, 88, 170, "Help", 3),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(6830, defs, kCartDlgEvents, CartWinPropsCallback,
                           reinterpret_cast<PwlAttrValue>(&r)) ||
        !r.ok)
        return;
    const std::string text = CartWinPropsWrite(r.initial, r.edited);
    if (!text.empty()) RunStatementText(text.c_str(), 1);
}

// Writes a clause for each flag that is on. Example: the defaults of CartLayoutData for window 7
// give "Set Cartographic Legend Window 7 Refresh Portrait Align"; the size is missing because
// styleSizeGiven is off.
std::string CartLayoutDlgWrite(const CartLayoutData& l, std::int32_t window) {
    std::string s = "Set Cartographic Legend Window " + std::to_string(static_cast<unsigned long>(window));
    if (l.refresh) s += " Refresh";
    if (l.orientationGiven) s += l.orientation == kCartLandscape ? " Landscape" : " Portrait";
    if (l.align) s += " Align";
    if (l.styleSizeGiven) s += l.large ? " Style Size Large" : " Style Size Small";
    return s;
}

void CartLegendLayoutDialog(PwlWindow* window) {
    MapWinRec* legend = CartLegendOfWindow(window);
    if (!legend) return;
    CartLayoutRun r;
    const std::int32_t o = CartLegendOrientation(legend);
    r.data.refresh = true;
    // A custom orientation has no radio button: its check box starts off, so OK leaves the
    // orientation out unless the user asks for one.
    r.data.orientationGiven = o != kCartCustom;
    r.data.orientation = o == kCartLandscape ? kCartLandscape : kCartPortrait;
    r.data.align = CartLegendLayoutWord(legend) == 2;
    // Starts off although large is read from the legend: the radio buttons show the present size,
    // but it is written only on request.
    r.data.styleSizeGiven = false;
    r.data.large = CartLegendStyleSizeLarge(legend) != 0;
    auto s = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string caption = s(kStrLegendLayoutCaption), refresh = s(kStrLegendRefresh),
                      orient = s(kStrLegendOrientation), portrait = s(kStrLegendPortrait),
                      landscape = s(kStrLegendLandscape), align = s(kStrLegendAlign),
                      size = s(kStrLegendStyleSize), small = s(kStrLegendStyleSmall),
                      large = s(kStrLegendStyleLarge), cancel = s(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 300, caption.c_str(), 0),
        DialogDef(kPwlCtlCheckBox, 6, 8, 16, 200, refresh.c_str(), 10),
        DialogDef(kPwlCtlCheckBox, 20, 8, 30, 200, orient.c_str(), 20),
        DialogDef(kPwlCtlRadio, 34, 20, 44, 110, portrait.c_str(), 30),
        DialogDef(kPwlCtlRadio, 34, 112, 44, 200, landscape.c_str(), 31, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 48, 8, 58, 200, align.c_str(), 40),
        DialogDef(kPwlCtlCheckBox, 62, 8, 72, 200, size.c_str(), 50),
        DialogDef(kPwlCtlRadio, 76, 20, 86, 110, small.c_str(), 51),
        DialogDef(kPwlCtlRadio, 76, 112, 86, 200, large.c_str(), 52, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 94, 8, 108, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 94, 64, 108, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 94, 120, 108, 170, "Help", 3),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(6840, defs, kCartDlgEvents, CartLayoutDlgCallback,
                           reinterpret_cast<PwlAttrValue>(&r)) ||
        !r.ok)
        return;
    const std::string text = CartLayoutDlgWrite(r.data, MapSysIdOf(window));
    RunStatementText(text.c_str(), 1);
}

// Compares the two states and returns "" when they agree. Example: window 5, frame 2, with only
// the third label changed to Main gives: Alter Cartographic Frame Window 5 Id 2 Style Id 3 Text
// "Main".
std::string CartStyleDlgWriteAlter(const CartStyleDlgData& a, const CartStyleDlgData& b) {
    std::string s;
    const bool titleText = a.title != b.title, titleFont = !CartFontSame(a.titleFont, b.titleFont);
    // A new font alone is written only if there is a title to show it. Clearing the title still
    // counts as a changed text and writes an empty quoted string.
    if (titleText || (titleFont && !b.title.empty())) {
        s += " Title ";
        if (titleText) s += CartDlgQuote(b.title, 256);
        if (titleFont) s += (titleText ? " " : "") + CartDlgFont(b.titleFont) + " ";
    }
    const bool subText = a.subtitle != b.subtitle, subFont = !CartFontSame(a.subtitleFont, b.subtitleFont);
    if (subText || (subFont && !b.subtitle.empty())) {
        s += " Subtitle ";
        if (subText) s += CartDlgQuote(b.subtitle, 256);
        if (subFont) s += (subText ? " " : "") + CartDlgFont(b.subtitleFont) + " ";
    }
    if (!CartPenSame(a.borderPen, b.borderPen)) {
        char clause[kStyleClauseSize];
        PenClauseText(b.borderPen, clause, sizeof clause);
        s += std::string(" Border ") + clause;
    }
    // Remembers whether the Style keyword is already in the text. It may appear once, either with
    // the font or before the first changed entry.
    bool style = false;
    if (!CartFontSame(a.entryFont, b.entryFont)) {
        s += " Style " + CartDlgFont(b.entryFont);
        style = true;
    }
    for (std::size_t i = 0; i < b.entries.size(); ++i) {
        if (!b.entries[i].changed) continue;
        if (!style) s += " Style";
        style = true;
        // Rows count from 1 in the statement, so index 2 becomes Id 3.
        s += " Id " + std::to_string(i + 1) + " Text " + CartDlgQuote(b.entries[i].label, 256);
    }
    if (s.empty()) return s;
    return "Alter Cartographic Frame Window " + std::to_string(static_cast<unsigned long>(b.window)) +
           " Id " + std::to_string(static_cast<unsigned long>(b.frame)) + s;
}

// Fills initial from the frame, copies it to edited and writes only the differences after OK. The
// frame has to belong to this legend, since its number is found by walking the legend's layers.
void CartLegendStyleDialog(PwlWindow* window, LayerRec* frame) {
    MapWinRec* legend = CartLegendOfWindow(window);
    if (!legend || !frame) return;
    CartStyleRun r;
    // A reference, so everything set through d lands in r.initial.
    CartStyleDlgData& d = r.initial;
    d.window = MapSysIdOf(window);
    d.frame = 1;
    // Counts the layers ahead of the frame; the first one keeps the number 1.
    for (LayerRec* l = legend->content->layers.first; l && l != frame; l = l->next) ++d.frame;
    char text[260] = {};
    CartLegendFrameTitle(frame, text, sizeof text);
    d.title = LegendTextEscapeTitle(text);
    CartLegendFrameSubtitle(frame, text, sizeof text);
    d.subtitle = LegendTextEscapeTitle(text);
    CartDefaultFrame prefs;
    CartLegendPrefsDefaults(&prefs);
    // A frame without a font of its own shows the one from the preferences. The fallback goes into
    // initial, so it isn't written as a change.
    if (!CartLegendFrameTitleFont(frame, &d.titleFont)) d.titleFont = prefs.titleFont;
    if (!CartLegendFrameSubtitleFont(frame, &d.subtitleFont)) d.subtitleFont = prefs.subtitleFont;
    if (!CartLegendFrameFont(frame, &d.entryFont)) d.entryFont = prefs.styleFont;
    CartLegendFrameBorderPen(frame, &d.borderPen);
    d.border = d.borderPen.width > 0 && d.borderPen.pattern != 1;
    const std::int32_t n = CartLegendCountStyles(frame);
    for (std::int32_t i = 1; i <= n; ++i) {
        CartLegendFrameRowLabel(frame, i, text, sizeof text);
        d.entries.push_back(CartStyleEntryData{LegendTextEscapeAll(text), false});
    }
    const CartDefaultFrame* kept = MapWinCartLegendStyle(legend);
    // Looks for a pen that draws: the legend's kept style, then the preferences, then a fixed pen
    // of width 1 and pattern 2. With nothing kept and a pattern 1 pen in the preferences, the
    // fixed one is offered.
    r.offered = kept ? kept->border : PenStyle{0, 1, 0, 0};
    if (r.offered.pattern == 1) r.offered = prefs.border;
    if (r.offered.pattern == 1) r.offered = PenStyle{1, 2, 0, 0};
    r.edited = r.initial;
    r.frame = frame;
    auto s = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string caption = s(kStrLegendStyleCaption), title = s(kStrLegendFrameTitle),
                      sub = s(kStrLegendFrameSubtitle), border = s(kStrLegendBorder),
                      pen = s(kStrLegendBorderStyle), entries = s(kStrLegendEntries),
                      font = s(kStrLegendEntryFont), cancel = s(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 220, 330, caption.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 60, title.c_str(), 11),
        DialogDef(kPwlCtlEdit, 6, 62, 18, 200, "", 10),
        DialogDef(kPwlCtlPushButton, 5, 206, 19, 280, "", 20),
        DialogDef(kPwlCtlText, 26, 8, 36, 60, sub.c_str(), 31),
        DialogDef(kPwlCtlEdit, 24, 62, 36, 200, "", 30),
        DialogDef(kPwlCtlPushButton, 23, 206, 37, 280, "", 40),
        DialogDef(kPwlCtlCheckBox, 44, 8, 54, 60, border.c_str(), 50),
        DialogDef(kPwlCtlPushButton, 42, 62, 56, 140, pen.c_str(), 60),
        DialogDef(kPwlCtlText, 62, 8, 72, 100, entries.c_str(), 81),
        DialogDef(kPwlCtlPushButton, 60, 206, 74, 280, font.c_str(), 70),
        DialogDef(kPwlCtlListView, 76, 8, 140, 140, "", 80),
        DialogDef(kPwlCtlEdit, 76, 146, 140, 280, "", 90),
        DialogDef(kPwlCtlPushButton, 148, 8, 162, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 148, 64, 162, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 148, 120, 162, 170, "Help", 3),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(6820, defs, kCartDlgEvents, CartStyleDlgCallback,
                           reinterpret_cast<PwlAttrValue>(&r)) ||
        !r.ok)
        return;
    const std::string alter = CartStyleDlgWriteAlter(r.initial, r.edited);
    if (!alter.empty()) RunStatementText(alter.c_str(), 1);
}

// Picks the dialog by the selected frame: none leads to the window's properties, a theme or
// continuous grid to the theme's dialog on the source map, and other frames to their style.
void CartLegendPropertiesCmd(PwlWindow* window) {
    MapWinRec* legend = CartLegendOfWindow(window);
    if (!legend) return;
    LayerRec* frame = CartLegendSelectedFrame(legend);
    if (!frame) {
        CartLegendPropsDialog(window);
        return;
    }
    // A theme's frame shows the theme's own legend, whose dialogs belong to the theme.
    LayerRec* source = LayerLegendFrameRef(frame);
    PwlWindow* map = CartLegendSourceWindow(legend);
    if (source && map && (CartLegendFrameIsTheme(frame) || LayerTableIsContinuousGrid(source))) {
        // The hook may be unset, so it is tested first. The map is told before the theme's dialog
        // opens.
        if (auto notify = MapWinGetHooks()->legendNotify) notify(map, 1);
        ThemePropsFromWindow(map, MapWinFromWindow(map), source, 1, window);
        return;
    }
    // Reached by a theme's frame whose source layer or map window isn't available. Its legend
    // can't be edited as a plain frame, so the window's properties are shown; a grid in the same
    // position goes on to the style dialog.
    if (CartLegendFrameIsTheme(frame)) {
        CartLegendPropsDialog(window);
        return;
    }
    CartLegendStyleDialog(window, frame);
}
