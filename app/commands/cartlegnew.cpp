// Map > Create Legend and Legend > Add Frames: three steps (the layers that
// get frames, the legend's window and frame defaults, each frame's texts and
// labels), ending in one Create Cartographic Legend or Add Cartographic
// Frame statement.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/cartlegdlg.h"
#include "commands/dlgvalues.h"
#include "commands/exprdlg.h"
#include "commands/listpair.h"
#include "commands/pickers.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/styledlg.h"
#include "frame/help.h"
#include "frame/winreg.h"
#include "geometry/styleclause.h"
#include "kestrel/runtext.h"
#include "mapwin/cartleg.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapsys.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "themes/theme.h"

namespace {

constexpr std::uint32_t kCartNewEvents = 0x48023;
// The values match the ids of the OK, Cancel, Back and Next buttons in the step dialogs, which is
// why the window procedures store a pressed button's id straight into the result. Renumbering a
// button means renumbering its entry here.
enum : int { kCartResultOk = 1, kCartResultCancel = 2, kCartResultBack = 4, kCartResultNext = 5 };
// Bits that mark a frame's text as settled. A marked title or subtitle is written into the
// statement and is not derived again when the third step reopens; an unmarked one follows the
// legend's default texts. The items bit does the same for the column and label pair.
enum : std::uint32_t { kChoiceOwnTitle = 0x1, kChoiceOwnSubtitle = 0x2, kChoiceItems = 0x4 };

// What one layer's frame will carry. The texts alone do not tell whether they belong to the frame
// or were only expanded from the defaults for display; the flags do.
struct CartLegendFrameChoice {
    std::string title, subtitle, column, label;
    std::uint32_t flags = 0;
};

// Shared state of the three steps. It lives on the stack of CartLegendCreateDialog, each step
// fills its controls from it and writes back to it, so moving Back and Next loses nothing and a
// cancel simply drops it.
struct CartLegendDlgRecord {
    PwlWindow* window = nullptr;
    PwlWindow* source = nullptr;
    MapWinRec* map = nullptr;
    bool add = false;
    // Both hold layer indices, counted from 0 in the map's layer list. The order of the chosen
    // ones is the order in which frames are listed and written to the statement.
    std::vector<int> available, chosen;
    std::string sourceTitle, legendTitle;
    // The scroll bars, orientation and style size reach only the Create statement. When frames are
    // added to an existing legend their controls are disabled and these values are just shown.
    bool scrollBars = true;
    std::int32_t orientation = kCartPortrait;
    std::int32_t styleSize = 0;
    CartDefaultFrame defaults;
    // Kept apart from the pen in the defaults, so that unticking the border leaves the pen in
    // place and ticking it again brings the same pen back.
    bool border = false;
    std::vector<CartLegendFrameChoice> frames;  // by layer index
    int result = kCartResultCancel;
    int shownFrame = -1;  // the list index of the frame shown by the third step
};

// A null window yields an empty title; otherwise at most 100 characters fit beside the terminating
// null.
std::string CartWindowTitle(PwlWindow* w) {
    char title[101] = {};
    if (w) pwl_win_get_title(w, title, sizeof title);
    return title;
}

// Null when there is no map, so callers test the result before asking anything about the layer.
LayerRec* CartLayerAt(const CartLegendDlgRecord* r, int index) {
    return r->map ? LayerListNth(&r->map->content->layers, index) : nullptr;
}

std::string CartLayerName(LayerRec* l) {
    char name[128] = {};
    LayerGetName(l, name, sizeof name);
    return name;
}

// The buffer grows with the text, four bytes for each character plus 16, to leave room for the
// quotes and for characters that quoting may widen. A text of 10 characters gets 56 bytes.
std::string CartQuote(const std::string& text) {
    std::vector<char> out(text.size() * 4 + 16);
    StrQuoteDouble(out.data(), text.c_str(), out.size());
    return out.data();
}

// One caption serves both commands: the message for the step has a place that is filled with the
// word for adding or for creating.
std::string CartCaption(MessageId step, bool add) {
    return MessageFill(LoadResString(step), {LoadResString(add ? kStrLegendAddWord : kStrLegendCreateWord)});
}

// A control the dialog does not have is skipped quietly, so callers can loop over ids without
// testing each one.
void CartEnable(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_enable(c, on ? 1 : 0);
}

void CartCheck(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

std::string CartField(PwlWindow* d, int id, int size) {
    std::string t = DialogFieldText(d, id, size + 1);
    return t;
}

// For two blanks, "ab" and one blank, the first kept position is 2 and the last is 3, giving a
// length of 2. A text of blanks only has no first position and comes back empty, before the
// subtraction is reached.
std::string CartTrim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Builds the caption of a font button, such as "Arial 9...". A style without a face name is shown
// as Arial, and a caption longer than 63 characters is cut.
std::string CartFontText(const FontStyle& f) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d...", f.faceName[0] ? f.faceName : "Arial", f.pointSize);
    return text;
}

// ---- step 1: the layers ------------------------------------------------------------

struct CartStepOne {
    CartLegendDlgRecord* record;
    ListPairRec pair;
};

// Rebuilds both index lists from the item data of the two list boxes, where creation stored each
// layer's index. Reading the boxes from top to bottom is what carries the user's reordering into
// the record.
void CartReadLists(PwlWindow* d, CartLegendDlgRecord* r) {
    r->available.clear();
    r->chosen.clear();
    PwlWindow* a = pwl_ctl_get(d, 11);
    PwlWindow* c = pwl_ctl_get(d, 14);
    for (int i = 0; a && i < pwl_list_count(a); ++i) r->available.push_back(ListCtlGetItemData(a, i));
    for (int i = 0; c && i < pwl_list_count(c); ++i) r->chosen.push_back(ListCtlGetItemData(c, i));
}

// Call after anything that changes the lists. OK and Next are enabled only while at least one
// layer is chosen, since a legend statement without frames is not wanted.
void CartStepOneButtons(PwlWindow* d, CartStepOne* s) {
    DlgListButtonsUpdate(&s->pair);
    PwlWindow* c = pwl_ctl_get(d, 14);
    const bool any = c && pwl_list_count(c) > 0;
    CartEnable(d, 1, any);
    CartEnable(d, 5, any);
}

std::int32_t CartStepOneProc(PwlWindow* d, PwlEvent* e) {
    auto* s = reinterpret_cast<CartStepOne*>(pwl_win_get_data(d));
    // An event that comes without a record attached is answered and otherwise ignored; everything
    // below relies on the record.
    if (!s) return 1;
    CartLegendDlgRecord* r = s->record;
    if (e->kind == kPwlEvCreate) {
        s->pair.dialog = d;
        s->pair.sourceId = 11;
        s->pair.chosenId = 14;
        s->pair.addId = 12;
        s->pair.removeId = 13;
        s->pair.upId = 15;
        s->pair.downId = 16;
        // The ids and flags have to be in place before ListPairInit, which works from this
        // structure.
        s->pair.flags = kPairCopy | kPairTake | kPairRestore;
        ListPairInit(&s->pair, kStrListPairAdd, kStrListPairRemove, kStrListPairUp, kStrListPairDown);
        DlgSetItemText(d, 10, r->sourceTitle.c_str());
        // The name is only for display. The layer index travels as item data, so two layers of the
        // same name stay distinct and can still be found after being moved between the lists.
        for (int i : r->available)
            ListCtlInsert(pwl_ctl_get(d, 11), -1, CartLayerName(CartLayerAt(r, i)).c_str(), i);
        for (int i : r->chosen)
            ListCtlInsert(pwl_ctl_get(d, 14), -1, CartLayerName(CartLayerAt(r, i)).c_str(), i);
        if (PwlWindow* c = pwl_ctl_get(d, 14); c && pwl_list_count(c) > 0) pwl_list_select(c, 0, 1);
        DlgFocusControl(d, 14);
        CartStepOneButtons(d, s);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        r->result = kCartResultCancel;
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
            // Only the two list boxes can pass a 1 here, and only when the event's first value is
            // set; the buttons pass 0 whatever the event holds.
            DlgListMoveItems(&s->pair, id, (id == 11 || id == 14) && e->control.a ? 1 : 0);
            CartStepOneButtons(d, s);
            return 1;
        case 1:
        case 5:
            // The lists must be read before the window is destroyed, because afterwards there are
            // no controls to read.
            CartReadLists(d, r);
            // Repeats the test behind the disabled buttons, so the step cannot end with OK or Next
            // while no layer is chosen.
            if (r->chosen.empty()) return 1;
            r->result = id;
            pwl_win_destroy(d);
            return 1;
        case 2:
            r->result = kCartResultCancel;
            pwl_win_destroy(d);
            return 1;
        case 3:
            ShowHelpTopic(1, 6800);
            return 1;
        default:
            return 1;
    }
}

// Runs the layer step and returns one of the result values. The outcome is passed through the
// record, not through the return value of the dialog runner.
int CartRunStepOne(CartLegendDlgRecord* r) {
    const std::string caption = CartCaption(kStrLegendStepLayers, r->add);
    const std::string layers = LoadResString(kStrLegendLayersTitle),
                      frames = LoadResString(kStrLegendFramesTitle);
    const std::string source = LoadResString(kStrLegendSourceWindow), cancel = LoadResString(kStrCancel);
    const std::string next = LoadResString(kStrLegendNext);
    // The last number of each entry is the control id that the window procedure switches on. An
    // empty entry closes the table, as no count is passed along with it.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 196, 420, caption.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 80, source.c_str(), 9),
        DialogDef(kPwlCtlText, 6, 82, 16, 300, "", 10),
        DialogDef(kPwlCtlText, 22, 8, 32, 120, layers.c_str(), 17),
        DialogDef(kPwlCtlListBox, 34, 8, 130, 120, "", 11, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 50, 126, 64, 186, "", 12),
        DialogDef(kPwlCtlPushButton, 70, 126, 84, 186, "", 13),
        DialogDef(kPwlCtlText, 22, 192, 32, 304, frames.c_str(), 18),
        DialogDef(kPwlCtlListBox, 34, 192, 130, 304, "", 14, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 50, 310, 64, 366, "", 15),
        DialogDef(kPwlCtlPushButton, 70, 310, 84, 366, "", 16),
        DialogDef(kPwlCtlPushButton, 136, 8, 150, 58, "OK", 1),
        DialogDef(kPwlCtlPushButton, 136, 64, 150, 114, next.c_str(), 5, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 136, 120, 150, 170, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 136, 176, 150, 226, "Help", 3),
        PwlControlDef{},
    };
    // A local is enough here: the dialog is modal, so the structure outlives every event that
    // reads it.
    CartStepOne s{r, {}};
    // Preset to cancel, so a dialog that ends without storing a result counts as cancelled rather
    // than keeping the result of the step before.
    r->result = kCartResultCancel;
    if (!RunNumberedDialog(6800, defs, kCartNewEvents, CartStepOneProc, reinterpret_cast<PwlAttrValue>(&s)))
        return kCartResultCancel;
    return r->result;
}

// ---- step 2: the legend and the frame defaults ---------------------------------------------

void CartStepTwoShow(PwlWindow* d, CartLegendDlgRecord* r) {
    CartCheck(d, 13, r->scrollBars);
    // The second radio button of each pair is checked on the opposite condition, so exactly one of
    // the two is on whatever value the record holds.
    CartCheck(d, 14, r->orientation != kCartLandscape);
    CartCheck(d, 15, r->orientation == kCartLandscape);
    CartCheck(d, 24, r->styleSize == 0);
    CartCheck(d, 25, r->styleSize != 0);
    CartCheck(d, 22, r->border);
    DlgSetItemText(d, 17, CartFontText(r->defaults.titleFont).c_str());
    DlgSetItemText(d, 19, CartFontText(r->defaults.subtitleFont).c_str());
    DlgSetItemText(d, 21, CartFontText(r->defaults.styleFont).c_str());
}

void CartStepTwoRead(PwlWindow* d, CartLegendDlgRecord* r) {
    // The title field is disabled when adding frames, so the existing legend's title is left as it
    // was read.
    if (!r->add) r->legendTitle = CartField(d, 12, 100);
    r->defaults.title = CartField(d, 16, 256);
    r->defaults.subtitle = CartField(d, 18, 256);
    r->defaults.style = CartField(d, 20, 256);
}

// The pen offered when the border is ticked while it draws nothing.
PenStyle CartOfferedPen(const CartLegendDlgRecord* r) {
    PenStyle pen{0, 1, 0, 0};
    if (r->add)
        if (const CartDefaultFrame* d = MapWinCartLegendStyle(CartLegendOfWindow(r->window))) pen = d->border;
    if (pen.pattern == 1) {
        CartDefaultFrame prefs;
        CartLegendPrefsDefaults(&prefs);
        pen = prefs.border;
    }
    if (pen.pattern == 1) pen = PenStyle{1, 2, 0, 0};
    return pen;
}

std::int32_t CartStepTwoProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<CartLegendDlgRecord*>(pwl_win_get_data(d));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgSetItemText(d, 10, r->sourceTitle.c_str());
        DlgSetItemText(d, 12, r->legendTitle.c_str());
        DlgSetItemText(d, 16, r->defaults.title.c_str());
        DlgSetItemText(d, 18, r->defaults.subtitle.c_str());
        DlgSetItemText(d, 20, r->defaults.style.c_str());
        // These are the properties of the legend window itself, which Add Cartographic Frame does
        // not write. The frame defaults stay open to editing in both modes.
        for (int id : {12, 13, 14, 15, 24, 25}) CartEnable(d, id, !r->add);
        CartStepTwoShow(d, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        r->result = kCartResultCancel;
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 13:
            // The record is the truth and the control follows it: the click flips the stored
            // value, and the refresh at the end sets the check mark to match.
            r->scrollBars = !r->scrollBars;
            break;
        case 14:
        case 15:
            r->orientation = id == 15 ? kCartLandscape : kCartPortrait;
            break;
        case 24:
        case 25:
            r->styleSize = id == 25 ? 1 : 0;
            break;
        case 17:
        case 19:
        case 21: {
            FontStyle* f = id == 17   ? &r->defaults.titleFont
                           : id == 19 ? &r->defaults.subtitleFont
                                      : &r->defaults.styleFont;
            // The font dialog works on a copy, so a cancelled dialog leaves the stored font
            // untouched.
            FontStyle chosen = *f;
            if (FontStyleDialog(f, &chosen)) *f = chosen;
            break;
        }
        case 22:
            r->border = !r->border;
            // A ticked border with an empty pen would show nothing, so a visible pen is looked up.
            // A pen that already draws is kept, even if it was chosen before the box was last
            // unticked.
            if (r->border && r->defaults.border.pattern == 1) r->defaults.border = CartOfferedPen(r);
            break;
        case 23: {
            PenStyle pen = r->defaults.border;
            if (StyleDlgPen(&pen)) {
                r->defaults.border = pen;
                // Choosing a pen also settles the check box: one that draws ticks it, one with
                // pattern 1 unticks it.
                r->border = pen.pattern != 1;
            }
            break;
        }
        case 1:
        case 4:
        case 5:
            // Back saves the fields just as OK and Next do, so that returning to this step shows
            // the same texts. Reading has to come before the window is destroyed.
            CartStepTwoRead(d, r);
            r->result = id;
            pwl_win_destroy(d);
            return 1;
        case 2:
            r->result = kCartResultCancel;
            pwl_win_destroy(d);
            return 1;
        case 3:
            ShowHelpTopic(1, 6810);
            return 1;
        default:
            return 1;
    }
    // Reached only by the cases that changed the record and left the switch with a break; the
    // others have returned already.
    CartStepTwoShow(d, r);
    return 1;
}

int CartRunStepTwo(CartLegendDlgRecord* r) {
    const std::string caption = CartCaption(kStrLegendStepProperties, r->add);
    // Copies each resource text into a string of its own, and the locals below keep those copies
    // alive while the control table points into them.
    auto s = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string source = s(kStrLegendSourceWindow), title = s(kStrLegendWindowTitleLabel),
                      bars = s(kStrLegendScrollBars), portrait = s(kStrLegendPortrait),
                      landscape = s(kStrLegendLandscape), small = s(kStrLegendStyleSmall),
                      large = s(kStrLegendStyleLarge), fTitle = s(kStrLegendFrameTitle),
                      fSub = s(kStrLegendFrameSubtitle), fStyle = s(kStrLegendFrameStyle),
                      border = s(kStrLegendBorder), pen = s(kStrLegendBorderStyle), back = s(kStrLegendBack),
                      next = s(kStrLegendNext), cancel = s(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 214, 356, caption.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 90, source.c_str(), 9),
        DialogDef(kPwlCtlText, 6, 92, 16, 300, "", 10),
        DialogDef(kPwlCtlText, 22, 8, 32, 90, title.c_str(), 11),
        DialogDef(kPwlCtlEdit, 20, 92, 32, 300, "", 12),
        DialogDef(kPwlCtlCheckBox, 38, 8, 48, 150, bars.c_str(), 13),
        DialogDef(kPwlCtlRadio, 52, 8, 62, 90, portrait.c_str(), 14),
        DialogDef(kPwlCtlRadio, 52, 92, 62, 180, landscape.c_str(), 15, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlRadio, 66, 8, 76, 90, small.c_str(), 24),
        DialogDef(kPwlCtlRadio, 66, 92, 76, 180, large.c_str(), 25, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 84, 8, 94, 90, fTitle.c_str(), 26),
        DialogDef(kPwlCtlEdit, 82, 92, 94, 230, "", 16),
        DialogDef(kPwlCtlPushButton, 81, 234, 95, 300, "", 17),
        DialogDef(kPwlCtlText, 100, 8, 110, 90, fSub.c_str(), 27),
        DialogDef(kPwlCtlEdit, 98, 92, 110, 230, "", 18),
        DialogDef(kPwlCtlPushButton, 97, 234, 111, 300, "", 19),
        DialogDef(kPwlCtlText, 116, 8, 126, 90, fStyle.c_str(), 28),
        DialogDef(kPwlCtlEdit, 114, 92, 126, 230, "", 20),
        DialogDef(kPwlCtlPushButton, 113, 234, 127, 300, "", 21),
        DialogDef(kPwlCtlCheckBox, 134, 8, 144, 90, border.c_str(), 22),
        DialogDef(kPwlCtlPushButton, 132, 92, 146, 170, pen.c_str(), 23),
        DialogDef(kPwlCtlPushButton, 154, 8, 168, 58, "OK", 1),
        DialogDef(kPwlCtlPushButton, 154, 64, 168, 114, back.c_str(), 4),
        DialogDef(kPwlCtlPushButton, 154, 120, 168, 170, next.c_str(), 5, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 154, 176, 168, 226, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 154, 232, 168, 282, "Help", 3),
        PwlControlDef{},
    };
    r->result = kCartResultCancel;
    if (!RunNumberedDialog(6810, defs, kCartNewEvents, CartStepTwoProc, reinterpret_cast<PwlAttrValue>(r)))
        return kCartResultCancel;
    return r->result;
}

// ---- step 3: each frame --------------------------------------------------------------------

TableRec* CartFrameTable(const CartLegendDlgRecord* r, int layer) {
    LayerRec* l = CartLayerAt(r, layer);
    return l ? LayerGetSourceTable(l) : nullptr;
}

// Tells whether a column entry is one of the two wordings that stand for labelling by style
// instead of by a real column. Case does not matter.
bool CartIsStyleWord(const std::string& column) {
    return strcasecmp(column.c_str(), LoadResString(kStrLegendByStyle)) == 0 ||
           strcasecmp(column.c_str(), LoadResString(kStrLegendByObjectStyle)) == 0;
}

// Runs on each opening of the third step. It settles what is not yet settled for each chosen layer
// and fills the list in frame order. A theme layer takes its texts from the theme; other layers
// take them from their table, then from the defaults of step two.
void CartLegendFillFrameList(PwlWindow* d, CartLegendDlgRecord* r) {
    PwlWindow* list = pwl_ctl_get(d, 10);
    if (list) pwl_list_clear(list);
    for (int index : r->chosen) {
        LayerRec* l = CartLayerAt(r, index);
        // The frames are indexed by layer, not by position in the list, so a frame keeps its edits
        // when the layers are reordered or when its layer is taken out and put back.
        CartLegendFrameChoice& f = r->frames[static_cast<std::size_t>(index)];
        char text[257] = {};
        if (l && LayerIsNumberedOrGrid(l)) {
            // One scratch buffer serves all the lookups in this loop, so each result is copied
            // into the frame before the next lookup.
            if (!(f.flags & kChoiceOwnTitle) && l->theme && ThmLegendTitle(l->theme, text, sizeof text)) {
                f.title = text;
                f.flags |= kChoiceOwnTitle;
            }
            if (!(f.flags & kChoiceOwnSubtitle) && l->theme &&
                ThmLegendSubtitle(l->theme, text, sizeof text)) {
                f.subtitle = text;
                f.flags |= kChoiceOwnSubtitle;
            }
        } else if (l) {
            TableRec* t = LayerGetSourceTable(l);
            if (!(f.flags & kChoiceItems)) {
                // The limit of 33 leaves 32 characters for a column name, the same length at which
                // names picked in the dialog are cut.
                f.column = TableLegendColumn(t, text, 33) ? text : LoadResString(kStrLegendByStyle);
                f.label =
                    TableLegendLabel(t, text, sizeof text) ? text : LoadResString(kStrLegendLabelDefault);
                // Set even when both values are fallbacks: from here on the column and label
                // belong to the frame and a later opening of the step does not replace them.
                f.flags |= kChoiceItems;
            }
            if (!(f.flags & kChoiceOwnTitle)) {
                if (TableLegendTitle(t, text, sizeof text)) {
                    f.title = ExpandLegendTitle(text, index, MapContentOfWindow(r->source));
                    f.flags |= kChoiceOwnTitle;
                } else {
                    // The flag stays clear here. The expanded default is only shown, and it is
                    // worked out anew when the step reopens, so a default title changed in step
                    // two reaches this frame. The statement then leaves the frame's title out.
                    f.title = ExpandLegendTitle(r->defaults.title, index, MapContentOfWindow(r->source));
                }
            }
            if (!(f.flags & kChoiceOwnSubtitle)) {
                if (TableLegendSubtitle(t, text, sizeof text)) {
                    f.subtitle = ExpandLegendTitle(text, index, MapContentOfWindow(r->source));
                    f.flags |= kChoiceOwnSubtitle;
                } else {
                    f.subtitle =
                        ExpandLegendTitle(r->defaults.subtitle, index, MapContentOfWindow(r->source));
                }
            }
        }
        if (list) ListCtlInsert(list, -1, CartLayerName(l).c_str(), index);
    }
}

// Turns the shown list position into a layer index, or -1 when nothing is shown. With layers 4 and
// 1 chosen in that order, position 0 gives layer 4 and position 1 gives layer 1. Use the result,
// not the position, to index the frames.
int CartShownLayer(PwlWindow* d, const CartLegendDlgRecord* r) {
    PwlWindow* list = pwl_ctl_get(d, 10);
    const int at = r->shownFrame;
    return list && at >= 0 && at < pwl_list_count(list) ? ListCtlGetItemData(list, at) : -1;
}

// The edits of the shown frame taken into its record.
void CartFrameTakeEdits(PwlWindow* d, CartLegendDlgRecord* r) {
    const int layer = CartShownLayer(d, r);
    if (layer < 0) return;
    CartLegendFrameChoice& f = r->frames[static_cast<std::size_t>(layer)];
    const std::string title = CartTrim(CartField(d, 12, 256)), subtitle = CartTrim(CartField(d, 13, 256));
    // Only a text that differs becomes the frame's own. Marking it regardless would turn a
    // displayed default into a fixed title as soon as the user looked at the frame.
    if (title != f.title) {
        f.title = title;
        f.flags |= kChoiceOwnTitle;
    }
    if (subtitle != f.subtitle) {
        f.subtitle = subtitle;
        f.flags |= kChoiceOwnSubtitle;
    }
    LayerRec* l = CartLayerAt(r, layer);
    // A theme frame has no column or label, and its two lists are empty, so only the texts are
    // taken.
    if (!l || LayerIsNumberedOrGrid(l)) return;
    if (DlgIsChecked(d, 15)) {
        const std::string column = DlgListChosenText(d, 20);
        if (!column.empty()) f.column = column.substr(0, 32);
    } else {
        f.column = LoadResString(kStrLegendByStyle);
    }
    const std::string label = DlgListChosenText(d, 21);
    // The expression entry opens a dialog and is not a label itself, so it must not overwrite the
    // stored one. An empty choice keeps the stored label too.
    if (!label.empty() && label != LoadResString(kStrPickerExpression)) f.label = label;
}

void CartFillColumns(PwlWindow* d, int id, TableRec* t) {
    TableRec* tables[1] = {t};
    DlgFillColumnList(d, id, tables, 1, nullptr, 0);
}

// Fills the right side of the dialog from one frame's record. Edits of the frame shown before must
// be taken first, since the fields are overwritten here.
void CartLegendFrameShow(PwlWindow* d, CartLegendDlgRecord* r) {
    const int layer = CartShownLayer(d, r);
    if (layer < 0) return;
    CartLegendFrameChoice& f = r->frames[static_cast<std::size_t>(layer)];
    DlgSetItemText(d, 12, f.title.c_str());
    DlgSetItemText(d, 13, f.subtitle.c_str());
    LayerRec* l = CartLayerAt(r, layer);
    // A layer that can no longer be found is treated like a theme: its column and label controls
    // are disabled and emptied.
    const bool theme = !l || LayerIsNumberedOrGrid(l);
    for (int id : {14, 15, 20, 21, 22}) CartEnable(d, id, !theme);
    if (theme) {
        if (PwlWindow* c = pwl_ctl_get(d, 20)) pwl_list_clear(c);
        if (PwlWindow* c = pwl_ctl_get(d, 21)) pwl_list_clear(c);
        return;
    }
    TableRec* t = CartFrameTable(r, layer);
    const bool byStyle = CartIsStyleWord(f.column);
    CartCheck(d, 14, byStyle);
    CartCheck(d, 15, !byStyle);
    if (PwlWindow* c = pwl_ctl_get(d, 20)) pwl_list_clear(c);
    // The column list is filled only when labelling by column; by style it stays empty and
    // disabled.
    if (!byStyle) {
        CartFillColumns(d, 20, t);
        DlgSelectListText(d, 20, f.column.c_str());
    }
    CartEnable(d, 20, !byStyle);
    CartFillColumns(d, 21, t);
    if (PwlWindow* c = pwl_ctl_get(d, 21)) {
        // After the table's own columns come entries that are not columns: the default label, the
        // column chooser where the table qualifies for it, and the expression dialog.
        // CartLegendFrameLabelChanged tells them apart by their text.
        pwl_list_insert(c, -1, LoadResString(kStrLegendLabelDefault));
        if (DlgColumnChooserQualifies(t)) pwl_list_insert(c, -1, LoadResString(kStrPickerAll));
        pwl_list_insert(c, -1, LoadResString(kStrPickerExpression));
    }
    DlgSelectListText(d, 21, f.label.c_str());
}

// Handles a pick in the label list. Two of the entries open a further dialog, and after either one
// the stored label is selected again, so the list shows a label and not the entry that opened the
// dialog, even when that dialog was cancelled.
void CartLegendFrameLabelChanged(PwlWindow* d, CartLegendDlgRecord* r) {
    const int layer = CartShownLayer(d, r);
    if (layer < 0) return;
    CartLegendFrameChoice& f = r->frames[static_cast<std::size_t>(layer)];
    const std::string chosen = DlgListChosenText(d, 21);
    if (chosen == LoadResString(kStrPickerExpression)) {
        char text[257] = {};
        // The default label is a word for display, not an expression, so the expression dialog
        // starts empty in that case and otherwise with the present label.
        StrCopyBounded(text, f.label == LoadResString(kStrLegendLabelDefault) ? "" : f.label.c_str(),
                       sizeof text);
        TableRec* tables[1] = {CartFrameTable(r, layer)};
        // An accepted but empty expression is ignored and the former label stays.
        if (DlgRun3570(text, sizeof text, tables, 1, 0) && text[0]) f.label = text;
        DlgSelectListText(d, 21, f.label.c_str());
        return;
    }
    if (chosen == LoadResString(kStrPickerAll)) {
        // A column taken from another table labels the frame's rows.
        char column[32] = {};
        if (DlgRunColumnChooser(CartFrameTable(r, layer), 3, column)) f.label = column;
        DlgSelectListText(d, 21, f.label.c_str());
        return;
    }
    if (!chosen.empty() && strcasecmp(chosen.c_str(), f.label.c_str()) != 0) f.label = chosen;
}

void CartLegendFrameSaveDefaults(PwlWindow* d, CartLegendDlgRecord* r) {
    // Taken first so that text still being typed is saved along with the rest. The saved values
    // then come from the record.
    CartFrameTakeEdits(d, r);
    const int layer = CartShownLayer(d, r);
    TableRec* t = layer >= 0 ? CartFrameTable(r, layer) : nullptr;
    if (!t) return;
    const CartLegendFrameChoice& f = r->frames[static_cast<std::size_t>(layer)];
    // The default label is stored as an empty text, not as the word shown in the list, because
    // that word is a resource text of the dialog.
    const std::string label = f.label == LoadResString(kStrLegendLabelDefault) ? std::string() : f.label;
    // The four calls run in order and the first one that fails skips the others; one warning
    // stands for whichever it was.
    const bool ok = TableSetLegendTitle(t, f.title.c_str()) &&
                    TableSetLegendSubtitle(t, f.subtitle.c_str()) &&
                    TableSetLegendColumn(t, f.column.c_str()) && TableSetLegendLabel(t, label.c_str());
    if (!ok) ShowWarningBox(LoadResString(kStrLegendDefaultsNotSaved));
}

std::int32_t CartStepThreeProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<CartLegendDlgRecord*>(pwl_win_get_data(d));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        CartLegendFillFrameList(d, r);
        if (PwlWindow* list = pwl_ctl_get(d, 10); list && pwl_list_count(list) > 0) {
            pwl_list_select(list, 0, 1);
            // Must be set before the frame is shown, because the display finds its layer through
            // this position.
            r->shownFrame = 0;
        }
        CartLegendFrameShow(d, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        r->result = kCartResultCancel;
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 10: {
            // The order matters: the edits go to the frame in shownFrame, so they must be taken
            // before that position changes. Swapped, the old frame's texts would be written into
            // the newly selected one.
            CartFrameTakeEdits(d, r);
            PwlWindow* list = pwl_ctl_get(d, 10);
            // With nothing selected the position does not lead to a layer, and the functions that
            // use it return without doing anything.
            r->shownFrame = list ? pwl_list_first_selected(list) : -1;
            CartLegendFrameShow(d, r);
            return 1;
        }
        case 14:
        case 15: {
            const int layer = CartShownLayer(d, r);
            if (layer < 0) return 1;
            CartLegendFrameChoice& f = r->frames[static_cast<std::size_t>(layer)];
            CartCheck(d, 14, id == 14);
            CartCheck(d, 15, id == 15);
            if (PwlWindow* c = pwl_ctl_get(d, 20)) pwl_list_clear(c);
            if (id == 14) {
                // The column that was picked before is replaced here, so switching back to
                // labelling by column starts from whatever the refilled list shows.
                f.column = LoadResString(kStrLegendByStyle);
                CartEnable(d, 20, false);
            } else {
                CartEnable(d, 20, true);
                CartFillColumns(d, 20, CartFrameTable(r, layer));
                if (!CartIsStyleWord(f.column)) DlgSelectListText(d, 20, f.column.c_str());
                // Reads back what the list now shows, so the record agrees with the screen even if
                // the user never touches the list. If it shows nothing, the former value stays.
                const std::string column = DlgListChosenText(d, 20);
                if (!column.empty()) f.column = column.substr(0, 32);
            }
            return 1;
        }
        case 20: {
            const int layer = CartShownLayer(d, r);
            const std::string column = DlgListChosenText(d, 20);
            if (layer >= 0 && !column.empty())
                r->frames[static_cast<std::size_t>(layer)].column = column.substr(0, 32);
            return 1;
        }
        case 21:
            CartLegendFrameLabelChanged(d, r);
            return 1;
        case 22:
            CartLegendFrameSaveDefaults(d, r);
            return 1;
        case 1:
        case 4:
            // OK and Back both keep the edits of the frame on show; Cancel does not need them, as
            // the whole record is dropped.
            CartFrameTakeEdits(d, r);
            r->result = id;
            pwl_win_destroy(d);
            return 1;
        case 2:
            r->result = kCartResultCancel;
            pwl_win_destroy(d);
            return 1;
        case 3:
            ShowHelpTopic(1, 6850);
            return 1;
        default:
            return 1;
    }
}

int CartRunStepThree(CartLegendDlgRecord* r) {
    const std::string caption = CartCaption(kStrLegendStepFrames, r->add);
    auto s = [](MessageId id) { return std::string(LoadResString(id)); };
    const std::string frames = s(kStrLegendFramesTitle), title = s(kStrLegendFrameTitle),
                      sub = s(kStrLegendFrameSubtitle), byStyle = s(kStrLegendByStyleChoice),
                      byColumn = s(kStrLegendByColumnChoice), label = s(kStrLegendLabelChoice),
                      save = s(kStrLegendSaveDefaults), back = s(kStrLegendBack), cancel = s(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 180, 376, caption.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 120, frames.c_str(), 9),
        DialogDef(kPwlCtlListBox, 18, 8, 120, 120, "", 10),
        DialogDef(kPwlCtlText, 20, 128, 30, 190, title.c_str(), 16),
        DialogDef(kPwlCtlEdit, 18, 192, 30, 330, "", 12),
        DialogDef(kPwlCtlText, 36, 128, 46, 190, sub.c_str(), 17),
        DialogDef(kPwlCtlEdit, 34, 192, 46, 330, "", 13),
        DialogDef(kPwlCtlRadio, 52, 128, 62, 240, byStyle.c_str(), 14),
        DialogDef(kPwlCtlRadio, 66, 128, 76, 190, byColumn.c_str(), 15, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlListButton, 64, 192, 120, 330, "", 20),
        DialogDef(kPwlCtlText, 84, 128, 94, 190, label.c_str(), 18),
        DialogDef(kPwlCtlListButton, 82, 192, 140, 330, "", 21),
        DialogDef(kPwlCtlPushButton, 100, 192, 114, 330, save.c_str(), 22),
        DialogDef(kPwlCtlPushButton, 126, 8, 140, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 126, 64, 140, 114, back.c_str(), 4),
        DialogDef(kPwlCtlPushButton, 126, 120, 140, 170, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 126, 176, 140, 226, "Help", 3),
        PwlControlDef{},
    };
    r->result = kCartResultCancel;
    // Positions from an earlier opening mean nothing now, since the chosen layers may have changed
    // in between. The creation event sets it again once the list is filled.
    r->shownFrame = -1;
    if (!RunNumberedDialog(6850, defs, kCartNewEvents, CartStepThreeProc, reinterpret_cast<PwlAttrValue>(r)))
        return kCartResultCancel;
    return r->result;
}

// Accepts 1 to 31 letters, digits and underscores, not starting with a digit: "Road_2" passes,
// "2nd" and "Road type" do not. The casts to unsigned char are needed because the character tests
// are undefined for negative values.
bool CartIdentifier(const std::string& s) {
    if (s.empty() || s.size() > 31) return false;
    for (char ch : s)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
    return !std::isdigit(static_cast<unsigned char>(s[0]));
}

}  // namespace

// Puts the request into words without running it. A small one, creating from window 7 with scroll
// bars, portrait, small style, no default texts or border, and one frame for layer index 2 with
// the default label and no column, gives: Create Cartographic Legend From Window 7 Scrollbars On
// Portrait Style Size Small Frame From Layer 3 Using label default.
std::string CartLegendCreateStatementText(const CartLegendCreateRequest& q) {
    std::string s;
    if (!q.add) {
        s = "Create Cartographic Legend From Window " + std::to_string(q.window);
        // The standard title is left out, whatever its case, so the clause appears only for a
        // title the user changed.
        if (!q.legendTitle.empty() &&
            strcasecmp(q.legendTitle.c_str(), LoadResString(kStrLegendWindowTitle)) != 0)
            s += " Window Title " + CartQuote(q.legendTitle);
        s += std::string(" Scrollbars ") + (q.scrollBars ? "On" : "Off");
        s += q.orientation != kCartPortrait ? " Landscape" : " Portrait";
        s += q.styleSize ? " Style Size Large" : " Style Size Small";
    } else {
        s = "Add Cartographic Frame Window " + std::to_string(q.window);
    }
    char clause[kStyleClauseSize];
    // The pairs point into the request instead of copying from it, which holds as the request
    // outlives this function. The table's order is the order of the clauses.
    const std::pair<const char*, std::pair<const std::string*, const FontStyle*>> defaults[] = {
        {" Default Frame Title ", {&q.defaults.title, &q.defaults.titleFont}},
        {" Default Frame Subtitle ", {&q.defaults.subtitle, &q.defaults.subtitleFont}},
        {" Default Frame Style ", {&q.defaults.style, &q.defaults.styleFont}},
    };
    for (const auto& [word, text] : defaults) {
        // An empty text drops its font as well, because the font clause is written only as part of
        // the text's clause.
        if (text.first->empty()) continue;
        FontClauseText(*text.second, clause, sizeof clause);
        s += word + CartQuote(*text.first) + " " + clause;
    }
    if (q.border) {
        PenClauseText(q.defaults.border, clause, sizeof clause);
        s += std::string(" Default Frame Border ") + clause;
    }
    for (const CartLegendCreateFrame& f : q.frames) {
        // Layers count from 0 in the request and from 1 in the statement, so index 0 becomes Layer
        // 1.
        s += " Frame From Layer " + std::to_string(f.layer + 1);
        if (f.ownTitle) s += " Title " + CartQuote(f.title);
        if (f.ownSubtitle) s += " Subtitle " + CartQuote(f.subtitle);
        if (f.items) {
            s += " Using";
            // A column that is not a plain identifier gets no column clause; the label that
            // follows is still written.
            if (!f.column.empty() && CartIdentifier(f.column)) s += " column " + f.column;
            // The word shown in the dialog comes from the resources, so it is replaced by the
            // statement's fixed keyword. Other labels go in without quotes, because they may be
            // column names or expressions.
            if (strcasecmp(f.label.c_str(), LoadResString(kStrLegendLabelDefault)) == 0)
                s += " label default";
            else if (!f.label.empty())
                s += " label " + f.label;
        }
    }
    return s;
}

// Gathers the starting values, runs the steps, then turns the record into a request. The window
// decides the mode: a legend window gets more frames, with its source window supplying the layers,
// while another window is itself the source of a new legend.
void CartLegendCreateDialog(PwlWindow* window) {
    CartLegendDlgRecord r;
    r.window = window;
    MapWinRec* legend = CartLegendOfWindow(window);
    r.add = legend != nullptr;
    r.source = r.add ? CartLegendSourceWindow(legend) : window;
    r.map = r.source ? MapWinFromWindow(r.source) : nullptr;
    if (!r.map) return;
    r.sourceTitle = CartWindowTitle(r.source);
    const int count = LayerListCount(&r.map->content->layers);
    // One slot for each layer of the map, chosen or not, so any layer index from the lists can be
    // used directly.
    r.frames.assign(static_cast<std::size_t>(count), CartLegendFrameChoice{});
    // The first pass collects plain layers and the second theme layers, so themes come last by
    // default. With layers theme, plain, theme, plain at indices 0 to 3, the chosen order is 1, 3,
    // 0, 2.
    for (int pass = 0; pass < 2; ++pass) {
        int index = 0;
        // The index advances in the loop header, so it also counts layers that are skipped and
        // keeps matching the position CartLayerAt looks up.
        for (LayerRec* l = r.map->content->layers.first; l; l = l->next, ++index) {
            if (!LayerThemeLegendFlag(l)) continue;
            const bool plain = LayerIsPlainLabelLayer(l) && !LayerHasVisibleLines(l);
            const bool theme = LayerIsNumberedOrGrid(l) != 0;
            if ((pass == 0 && !plain) || (pass == 1 && !theme)) continue;
            // Layers that already have a frame in this legend are not offered again.
            if (r.add && MapWinFindLayerByFrameRef(legend, l, nullptr)) continue;
            r.chosen.push_back(index);
        }
    }
    // The qualifying layers all start on the chosen side, so an empty list means there is nothing
    // to build and no step is opened.
    if (r.chosen.empty()) {
        ShowWarningBox(LoadResString(r.add ? kStrLegendNoMoreLayers : kStrLegendNoLayers));
        return;
    }
    CartDefaultFrame prefs;
    CartLegendPrefsDefaults(&prefs);
    if (prefs.title.empty() && prefs.subtitle.empty() && prefs.style.empty()) {
        // Preferences that name no texts: each frame is titled by its layer, each entry by its kind.
        prefs.title =
            MessageFill(LoadResString(kStrLegendDefaultTitleText), {LoadResString(kStrLegendTitlePattern)});
        prefs.style = LoadResString(kStrLegendKindPattern);
    }
    if (!r.add) {
        r.legendTitle = LoadResString(kStrLegendWindowTitle);
        r.scrollBars = true;
        r.orientation = kCartPortrait;
        r.styleSize = CartLegendPrefsStyleSize();
        r.defaults = prefs;
    } else {
        r.legendTitle = CartWindowTitle(window);
        r.scrollBars = legend->scrollBars != 0;
        r.orientation = CartLegendOrientation(legend);
        r.styleSize = CartLegendStyleSizeLarge(legend) ? 1 : 0;
        const CartDefaultFrame* kept = MapWinCartLegendStyle(legend);
        // A legend that has no kept frame defaults falls back to the preferences.
        r.defaults = kept ? *kept : prefs;
    }
    r.border = r.defaults.border.pattern != 1;
    int step = 1;
    // The record is passed to each step, and only the step number changes here. OK leaves from any
    // step, so the later steps are optional; Cancel returns without running a statement.
    for (;;) {
        const int result = step == 1   ? CartRunStepOne(&r)
                           : step == 2 ? CartRunStepTwo(&r)
                                       : CartRunStepThree(&r);
        if (result == kCartResultOk) break;
        if (result == kCartResultNext && step < 3) {
            ++step;
        } else if (result == kCartResultBack && step > 1) {
            --step;
        } else if (result == kCartResultCancel) {
            return;
        }
    }
    // The window may have gone while the dialogs were up, so this is tested before its id is asked
    // for.
    if (!CommandWindowStillOpen(window)) return;
    // Frames whose step was never shown take their defaults now.
    if (step < 3) {
        for (int index : r.chosen) {
            CartLegendFrameChoice& f = r.frames[static_cast<std::size_t>(index)];
            LayerRec* l = CartLayerAt(&r, index);
            if (!l || LayerIsNumberedOrGrid(l)) continue;
            char text[257] = {};
            TableRec* t = LayerGetSourceTable(l);
            if (!(f.flags & kChoiceItems)) {
                f.column = TableLegendColumn(t, text, 33) ? text : LoadResString(kStrLegendByStyle);
                f.label =
                    TableLegendLabel(t, text, sizeof text) ? text : LoadResString(kStrLegendLabelDefault);
                f.flags |= kChoiceItems;
            }
            if (!(f.flags & kChoiceOwnTitle) && TableLegendTitle(t, text, sizeof text)) {
                f.title = ExpandLegendTitle(text, index, MapContentOfWindow(r.source));
                f.flags |= kChoiceOwnTitle;
            }
            if (!(f.flags & kChoiceOwnSubtitle) && TableLegendSubtitle(t, text, sizeof text)) {
                f.subtitle = ExpandLegendTitle(text, index, MapContentOfWindow(r.source));
                f.flags |= kChoiceOwnSubtitle;
            }
        }
    }
    CartLegendCreateRequest q;
    q.add = r.add;
    // The two statements name different windows: Add names the legend that receives the frames,
    // Create names the map the layers come from.
    q.window = MapSysIdOf(r.add ? window : r.source);
    q.legendTitle = r.legendTitle;
    q.scrollBars = r.scrollBars;
    q.orientation = r.orientation;
    q.styleSize = r.styleSize;
    q.defaults = r.defaults;
    q.border = r.border;
    // Follows the chosen order, so the sequence arranged in the first step becomes the sequence of
    // Frame clauses.
    for (int index : r.chosen) {
        const CartLegendFrameChoice& f = r.frames[static_cast<std::size_t>(index)];
        CartLegendCreateFrame cf;
        cf.layer = index;
        cf.ownTitle = (f.flags & kChoiceOwnTitle) != 0;
        cf.ownSubtitle = (f.flags & kChoiceOwnSubtitle) != 0;
        cf.title = f.title;
        cf.subtitle = f.subtitle;
        cf.items = (f.flags & kChoiceItems) != 0;
        cf.column = f.column;
        cf.label = f.label;
        q.frames.push_back(cf);
    }
    CartLegendCreateStatement(q);
}

// Creation goes through the statement text alone, so the dialog and any other caller with a filled
// request produce the same statement.
Flag16 CartLegendCreateStatement(const CartLegendCreateRequest& q) {
    const std::string text = CartLegendCreateStatementText(q);
    return RunStatementText(text.c_str(), 1);
}
