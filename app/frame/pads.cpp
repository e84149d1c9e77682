// Button pads: the pad and button records, the registry of pads, the
// statement operations and the states of buttons by command.
#include "frame/pads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/apprec.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/strings.h"
#include "draw/bitmap.h"
#include "frame/dispatch.h"
#include "frame/floatwin.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/padsbar.h"
#include "frame/padstmts.h"
#include "frame/winreg.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/hooks.h"
#include "kestrel/program.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr PadMetrics kSmall{24, 22, 5, 3, 6, 4};
constexpr PadMetrics kLarge{32, 30, 8, 5, 9, 6};

// The set in use. The cascade count and the cell sizes in gImages are derived from it and have to
// be renewed after a change.
PadMetrics gPadMetrics = kSmall;
// Owns the records, which FreePad deletes. Its order matters: a search by name, ID or tool number
// takes the first match.
std::vector<ButtonPadRec*> gPads;
// Counted apart from gPads: creation and ButtonPadRemove adjust it, FreePad does not. It is tested
// against kPadLimit and places new pads in the cascade.
int gPadCount = 0;
// Starts above 6 because ButtonPadCreateFromDef treats the IDs 1 to 6 as fixed identities, looked
// up by ID instead of by name.
int gNextPadId = 7;
// A copy, not a pointer, so it survives when a pad's button vector is rebuilt or the pad is
// removed. A `tool` of -1 means no current tool.
ButtonRec gCurrentButton{};
int gFrozen = 0;
// While set, new pads are created hidden whatever their definition says. ButtonPadsSaveDefinitions
// ends it.
int gStartupMode = 1;
// Zero means not worked out yet; CascadeSteps fills it on first use.
int gCascadeSteps = 0;
ButtonImageSet gImages;

// A copy of a pad's whole state, buttons included, from which ButtonPadLoadDefinition can build
// the pad again after its record is gone.
struct KeptDefinition {
    std::string name;
    int id;
    PadDefinition def;
    PwlRect floatRect, dockRect;
};
std::vector<KeptDefinition> gKept;

bool SameName(const char* a, const char* b) {
    return a && b && StrEqualNoCase(a, b);
}

// A positive ID decides alone and the name is ignored; otherwise names are compared without regard
// to case. A null name with no positive ID finds nothing.
ButtonPadRec* FindPad(const char* name, int id) {
    for (ButtonPadRec* p : gPads) {
        if (id > 0 ? p->padId == id : SameName(p->name, name)) return p;
    }
    return nullptr;
}

void ReportNotFound(const char* name, int id) {
    char text[160];
    if (id > 0)
        std::snprintf(text, sizeof text, " ID: %d", id);
    else
        std::snprintf(text, sizeof text, " %s", name ? name : "");
    ReportError(kSevError, kMsgButtonPadNotFound, text);
}

PwlRect FrameClient() {
    // Without a host window the area counts as 600 high and 800 wide; the order is top, left,
    // bottom, right.
    PwlRect r{0, 0, 600, 800};
    if (PwlWindow* f = PadHostWindow()) pwl_win_get_client_rect(f, &r);
    return r;
}

void SelectDefaultTool() {
    if (FrameGetHooks()->padToolSelect) FrameGetHooks()->padToolSelect(8, 1701);
    MenuCheckCommand(301, 1);
}

// Whether a button is the current tool.
bool IsCurrentTool(const ButtonRec& b) {
    // The test for a tool number of at least 0 keeps a cleared current button, with -1, from
    // matching buttons that have no tool.
    return b.kind == kPadButtonTool && gCurrentButton.tool >= 0 && b.tool == gCurrentButton.tool;
}

// Draws without testing for a change; callers that want to spare the drawing compare first. The
// index must be valid.
void RedrawIfChanged(ButtonPadRec* p, int index) {
    ButtonPadRedrawButton(p, index, ButtonDrawState(&p->buttons[static_cast<std::size_t>(index)]));
}

// Checks a toggle or tool button alone or with every button of its ID.
void CheckGroup(const ButtonRec& b, int checked) {
    // Buttons share their state through their ID; one without an ID is alone.
    if ((b.id & kButtonIdAlone) || b.id == 0) {
        // The button is found by its address, so the caller has to pass a reference into a pad's
        // own vector; a copy would match nothing.
        for (ButtonPadRec* p : gPads)
            for (std::size_t i = 0; i < p->buttons.size(); ++i)
                if (&p->buttons[i] == &b) {
                    p->buttons[i].checked = static_cast<std::int16_t>(checked);
                    RedrawIfChanged(p, static_cast<int>(i));
                }
        return;
    }
    ButtonPadsSetCheckedById(b.id, checked);
}

// One tool is chosen at a time: every other tool button lets go.
void UncheckOtherTools(const ButtonRec& chosen) {
    for (ButtonPadRec* p : gPads)
        for (std::size_t i = 0; i < p->buttons.size(); ++i) {
            ButtonRec& o = p->buttons[i];
            if (&o == &chosen || o.kind != kPadButtonTool || !o.checked) continue;
            // Buttons sharing the chosen one's ID are left checked, since they show the same state
            // and CheckGroup sets them together.
            if (chosen.id != 0 && !(chosen.id & kButtonIdAlone) && o.id == chosen.id) continue;
            o.checked = 0;
            RedrawIfChanged(p, static_cast<int>(i));
        }
}

// The number of pads stacked before the cascade starts again at the top, from three quarters of
// the client height. A height of 600 leaves 450, and a step of 45 would give 10. The result is at
// least 1 because callers divide by it.
int CascadeSteps() {
    if (!gCascadeSteps) {
        PwlRect c = FrameClient();
        int step = kPadSmallCaption + gPadMetrics.cellH + 2 * gPadMetrics.marginV;
        gCascadeSteps = ((c.bottom - c.top) * 3 / 4) / (step > 0 ? step : 1);
        if (gCascadeSteps < 1) gCascadeSteps = 1;
    }
    return gCascadeSteps;
}

void FreePad(ButtonPadRec* p) {
    // The record leaves the list and gives up its window pointers before the windows are
    // destroyed, so ButtonPadOfWindow no longer finds it for messages that arrive during the
    // destruction.
    gPads.erase(std::remove(gPads.begin(), gPads.end(), p), gPads.end());
    PwlWindow* d = p->docked;
    PwlWindow* f = p->floating;
    p->docked = p->floating = nullptr;
    if (d && pwl_win_is_valid(d)) {
        WinUnregister(d);
        pwl_win_destroy(d);
    }
    if (f && pwl_win_is_valid(f)) {
        WinUnregister(f);
        pwl_win_destroy(f);
    }
    delete p;
}

ButtonRec* FirstToolButton(int tool, ButtonPadRec** padOut, int* index) {
    for (ButtonPadRec* p : gPads)
        for (std::size_t i = 0; i < p->buttons.size(); ++i) {
            ButtonRec& b = p->buttons[i];
            if (b.kind == kPadButtonTool && b.tool == tool) {
                if (padOut) *padOut = p;
                if (index) *index = static_cast<int>(i);
                return &b;
            }
        }
    return nullptr;
}

// Two separators in a row become one; leading and trailing ones go.
void TidySeparators(std::vector<ButtonRec>& v) {
    // With S for a separator, the row S A S S B S becomes A S B.
    std::vector<ButtonRec> out;
    for (const ButtonRec& b : v) {
        bool sep = b.kind == kPadButtonSeparator;
        if (sep && (out.empty() || out.back().kind == kPadButtonSeparator)) continue;
        out.push_back(b);
    }
    while (!out.empty() && out.back().kind == kPadButtonSeparator) out.pop_back();
    v.swap(out);
}

}  // namespace

// Uses the frame window if there is one, else the task window the attribute names. The answer is
// null when neither is available, and then no pad can be created.
PwlWindow* PadHostWindow() {
    if (PwlWindow* f = FrameWindow()) return f;
    auto* t = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    return pwl_win_is_valid(t) ? t : nullptr;
}

const PadMetrics& PadMetricsGet() {
    return gPadMetrics;
}

void PadMetricsChoose(int large) {
    gPadMetrics = large ? kLarge : kSmall;
    // The step height depends on the metrics, so the stored count is dropped. Existing pads and
    // loaded images are not touched here.
    gCascadeSteps = 0;
}

// ---- registry and life -------------------------------------------------------------------

void ButtonPadsInit() {
    std::int16_t large = 0;
    PrefsGet(&large, 0, 106, 2);
    // The metrics come first, because loading the images takes the cell size from them.
    PadMetricsChoose(large);
    ButtonPadImagesLoad();
    gCurrentButton = ButtonRec{};
    gCurrentButton.tool = -1;
    ButtonPadKindInstall(1);
    ButtonPadsInstallLanguageHooks(1);
}

const ButtonImageSet* ButtonPadImages() {
    return &gImages;
}

void ButtonPadImagesLoad() {
    ButtonImagesClear(&gImages);
    std::int16_t large = 0, colour = 0;
    PrefsGet(&large, 0, 106, 2);
    PrefsGet(&colour, 0, 104, 2);
    // The strips are the resource pairs 9001/9002, 9003/9004, ... up to the first missing one.
    for (int id = 9001; id < 9001 + 2 * 64; id += 2) {
        ButtonImages* strip =
            BitmapButtonMake(nullptr, kBitmapFromResources, id, id + 1, nullptr, nullptr, large, colour, 0);
        if (!strip) break;
        ButtonImagesAdd(&gImages, strip);
    }
    gImages.cellWidth = gPadMetrics.cellW;
    gImages.cellHeight = gPadMetrics.cellH;
    gImages.frames = ButtonFramesPicture(gPadMetrics.cellW, gPadMetrics.cellH);
}

void ButtonPadImagesRebuild() {
    std::int16_t large = 0, colour = 0;
    PrefsGet(&large, 0, 106, 2);
    PrefsGet(&colour, 0, 104, 2);
    // The strips are reset in place, not loaded again, so strips added by ButtonPadLoadIcons are
    // kept. ButtonPadImagesLoad, in contrast, empties the set first.
    for (ButtonImages* strip : gImages.strips) BitmapRecordReset(strip, large, colour);
    gImages.cellWidth = gPadMetrics.cellW;
    gImages.cellHeight = gPadMetrics.cellH;
    BitmapFree(gImages.frames);
    gImages.frames = ButtonFramesPicture(gPadMetrics.cellW, gPadMetrics.cellH);
}

// The interpreter's hooks go first, so no statement reaches the pads while they are taken down.
// FreePad removes the record from gPads, which is what ends the loop.
void ButtonPadsFree() {
    ButtonPadsInstallLanguageHooks(0);
    ButtonImagesClear(&gImages);
    ButtonPadBandFree();
    while (!gPads.empty()) FreePad(gPads.back());
    gPadCount = 0;
    gKept.clear();
    PadBarReset();
}

int ButtonPadCount() {
    return gPadCount;
}

// Uses up a number on each call, even if no pad is made with it afterwards.
int ButtonPadNewId() {
    return gNextPadId++;
}

int ButtonPadListCount() {
    return static_cast<int>(gPads.size());
}

ButtonPadRec* ButtonPadListAt(int index) {
    return index >= 0 && index < static_cast<int>(gPads.size()) ? gPads[static_cast<std::size_t>(index)]
                                                                : nullptr;
}

// A pad has both a docked and a floating window for its whole life; `fixed` tells which one is in
// use.
PwlWindow* ButtonPadCurrentWindow(const ButtonPadRec* pad) {
    return pad ? (pad->fixed ? pad->docked : pad->floating) : nullptr;
}

PwlWindow* ButtonPadFindByName(const char* name) {
    return ButtonPadCurrentWindow(FindPad(name, -1));
}

PwlWindow* ButtonPadFindById(int id) {
    return ButtonPadCurrentWindow(FindPad(nullptr, id));
}

ButtonPadRec* ButtonPadRecord(const char* name, int id) {
    return FindPad(name, id);
}

ButtonPadRec* ButtonPadOfWindow(PwlWindow* window) {
    // Needed because FreePad sets both window pointers to null, and a null argument could then
    // match such a record.
    if (!window) return nullptr;
    for (ButtonPadRec* p : gPads)
        if (p->docked == window || p->floating == window) return p;
    return nullptr;
}

void ButtonPadsSetStartupMode(int on) {
    gStartupMode = on;
}
Flag16 ButtonPadsStartupMode() {
    return gStartupMode ? 1 : 0;
}

PwlWindow* ButtonPadCreateFromDef(const char* name, int id, const PadDefinition* def) {
    if (gPadCount >= kPadLimit || !PadHostWindow()) return nullptr;
    bool removed = false;
    // An existing pad is replaced, not doubled: found by ID for 1 to 6, by name for the rest. A
    // pad with ID 9 thus replaces one of the same name, whatever that one's ID.
    if (ButtonPadRec* old = (id >= 1 && id <= 6) ? FindPad(nullptr, id) : FindPad(name, -1)) {
        ButtonPadRemove(old->name, -1);
        removed = true;
    }
    const PadMetrics& m = gPadMetrics;
    auto* p = new ButtonPadRec;
    StrCopyBounded(p->name, name ? name : "", sizeof p->name);
    p->padId = static_cast<std::int16_t>(id > 0 ? id : ButtonPadNewId());
    p->owner = def->owner;
    p->fixed = def->fixed;
    p->defShown = def->shown;
    p->dockRow = def->dockRow;
    p->dockCol = def->dockCol;
    // At least 1, because the row count below is divided by it.
    p->width = static_cast<std::int16_t>(def->width > 0 ? def->width : 1);
    // The floating rectangle's size.
    int n = static_cast<int>(def->buttons.size());
    int w = std::max(m.cellW + 2 * m.marginH, p->width * m.cellW + 2 * m.marginH + 1);
    // A first estimate in whole rows: 10 buttons at width 4 count as 2. Once the buttons are laid
    // out, the rectangle takes its size from the floating window's client area.
    int h = (n / p->width) * m.cellH + 2 * m.marginV;
    if (h < m.cellH + 2 * m.marginV) h = m.cellH + 2 * m.marginV;
    // Its place.
    int cascade = (gPadCount - (removed ? 1 : 0)) % CascadeSteps();
    // When the only pad is replaced the count is 0 - 1, and % keeps the minus sign in C++, so the
    // remainder can be negative.
    if (cascade < 0) cascade = 0;
    int step = kPadSmallCaption + m.cellH + 2 * m.marginV;
    PwlRect c = FrameClient();
    int top = def->top, left = def->left;
    // A value of -1 means not given. With neither given the pad goes to the right edge, with just
    // the top given to column 35, and both cascade downwards. With both given the place is used as
    // it stands, without the cascade.
    if (top == -1 && left == -1) {
        left = c.right - 4 - w;
        top = 2 * kPadSmallCaption + 12 + (step + 8) * cascade;
    } else if (left == -1) {
        left = 35;
        top = top + step * cascade;
    } else if (top == -1) {
        top = -1 + (step + 8) * cascade;
    }
    if (left < 0) left = 0;
    // Also catches the case above where only the left is given: at cascade 0 the top works out as
    // -1 and becomes 0.
    if (top < 0) top = 0;
    p->floatRect = PwlRect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                           static_cast<std::int16_t>(top + h), static_cast<std::int16_t>(left + w)};
    int rh = PadBarRowHeight();
    int dockTop = rh * (p->dockRow > 0 ? p->dockRow : 0);
    // One cell wider than the buttons need. A negative dock row is placed in row 0 here, while the
    // record keeps the negative value.
    p->dockRect = PwlRect{static_cast<std::int16_t>(dockTop), 0, static_cast<std::int16_t>(dockTop + rh + 2),
                          static_cast<std::int16_t>((n + 1) * m.cellW)};
    {
        // A docked pad is a plain child of the frame, beside the document
        // area, never one of its titled windows.
        pwl_attr_set(nullptr, kPwlAttrMdiAsChildren, 1);
        p->docked = WinCreate({.rect = &p->dockRect,
                               .title = "toolbar",
                               .layerType = kPwlTypeNoBorder,
                               .parent = PadBarWindow(),
                               .background = -3,
                               .kind = kWinKindToolbar,
                               .kindData = p});
        // Cleared at once, before the failure test and the floating window, so that later windows
        // are not made as plain children as well.
        pwl_attr_set(nullptr, kPwlAttrMdiAsChildren, 0);
        // The record is not in gPads yet, so the failure paths undo by hand what exists so far:
        // first just the record, below also the docked window.
        if (!p->docked) {
            delete p;
            return nullptr;
        }
        p->floating = WinCreate({.rect = &p->floatRect,
                                 .title = "",
                                 .layerType = kPwlTypeDocument,
                                 .closeBox = 1,
                                 .background = -3,
                                 .kind = kWinKindButtonPad,
                                 .kindData = p});
        if (!p->floating) {
            WinUnregister(p->docked);
            pwl_win_destroy(p->docked);
            delete p;
            return nullptr;
        }
        pwl_win_set_title(p->floating, p->name);
    }
    // The record joins the list only after both windows exist, so searches do not find a half-made
    // pad.
    gPads.push_back(p);
    ++gPadCount;
    ButtonPadAppendButtons(p, def->buttons);
    int shown = gStartupMode ? 0 : def->shown;
    p->shown = static_cast<std::int16_t>(shown);
    if (p->fixed && shown) {
        PadBarOp(kPadBarShow, p, PwlPoint{});
        if (p->floating) pwl_win_show(p->floating, 0);
        p->floatShown = 0;
    } else {
        if (p->floating) {
            // Holds the opposite of the wanted state while FloatWinShow runs; the real state is
            // written after it returns.
            p->floatShown = static_cast<std::int16_t>(!shown);
            FloatWinShow(p->floating, shown, nullptr);
        }
        p->floatShown = static_cast<std::int16_t>(shown);
        if (p->docked) pwl_win_show(p->docked, 0);
    }
    if (p->floating) {
        PwlRect cr{};
        pwl_win_get_client_rect(p->floating, &cr);
        p->floatRect.bottom = static_cast<std::int16_t>(p->floatRect.top + cr.bottom);
        p->floatRect.right = static_cast<std::int16_t>(p->floatRect.left + cr.right);
    }
    // The answer is the floating window even for a docked pad, so callers should use it as a sign
    // of success and not as the visible window.
    return p->floating;
}

Flag16 ButtonPadRemove(const char* name, int id) {
    ButtonPadRec* p = FindPad(name, id);
    if (!p) {
        ReportNotFound(name, id);
        return 0;
    }
    for (const ButtonRec& b : p->buttons)
        if (IsCurrentTool(b)) {
            SelectDefaultTool();
            break;
        }
    // The bar needs the record to take the pad out, so this comes before FreePad. `name` may point
    // into that same record and is not read after it.
    if (p->fixed) PadBarOp(kPadBarTakeOut, p, PwlPoint{});
    FreePad(p);
    if (gPadCount > 0) --gPadCount;
    return 1;
}

Flag16 ButtonPadDestroy(const char* name, int id) {
    return ButtonPadRemove(name, id);
}

// Takes the present state of the pads as what ButtonPadLoadDefinition will bring back, replacing
// an earlier snapshot. It also ends startup mode, so pads made later show as their definition
// says.
void ButtonPadsSaveDefinitions() {
    gKept.clear();
    for (ButtonPadRec* p : gPads) {
        KeptDefinition k;
        k.name = p->name;
        k.id = p->padId;
        k.def.shown = p->shown;
        k.def.fixed = p->fixed;
        k.def.top = p->floatRect.top;
        k.def.left = p->floatRect.left;
        k.def.width = p->width;
        k.def.buttons = p->buttons;
        k.def.dockRow = p->dockRow;
        k.def.dockCol = p->dockCol;
        k.def.owner = p->owner;
        k.floatRect = p->floatRect;
        k.dockRect = p->dockRect;
        gKept.push_back(k);
    }
    gStartupMode = 0;
}

Flag16 ButtonPadLoadDefinition(const char* name, int id) {
    ButtonPadRec* p = FindPad(name, id);
    if (!p) {
        ReportNotFound(name, id);
        return 0;
    }
    // Copied because ButtonPadRemove deletes the record, while the name and ID are still needed to
    // find the kept definition.
    std::string padName = p->name;
    int padId = p->padId;
    ButtonPadRemove(padName.c_str(), -1);
    const KeptDefinition* k = nullptr;
    // There is no early exit, so the last definition that matches by ID or by name is used.
    for (const KeptDefinition& d : gKept)
        if (d.id == padId || SameName(d.name.c_str(), padName.c_str())) k = &d;
    // A pad without a kept definition is simply removed, and that counts as success.
    if (!k) return 1;
    PadDefinition def = k->def;
    std::int16_t mark = 0;
    PrefsGet(&mark, 0, 64, 2);
    static const int kRect[] = {32, 40, 48, 56, 1158}, kWidth[] = {72, 74, 76, 78, 1166},
                     kDock[] = {80, 84, 88, 92, 1168};
    // Pads 1 to 5 can take their place from the preferences when this bit is set. Pad 3 has index
    // 2: rectangle at 48, width at 76, dock row at 88, column at 90, and bit 2 of the word at 96
    // for docked.
    if ((mark & 0x4000) && padId >= 1 && padId <= 5) {
        int i = padId - 1;
        PwlRect r{};
        PrefsGet(&r, 0, kRect[i], 8);
        std::int16_t w = 0, row = -1, col = -1, fixedBits = 0;
        PrefsGet(&w, 0, kWidth[i], 2);
        PrefsGet(&row, 0, kDock[i], 2);
        PrefsGet(&col, 0, kDock[i] + 2, 2);
        PrefsGet(&fixedBits, 0, 96, 2);
        // A stored width of 0 leaves the kept width, so the pad cannot end up without columns.
        if (w > 0) def.width = w;
        def.top = r.top;
        def.left = r.left;
        def.fixed = static_cast<std::int16_t>((fixedBits >> i) & 1);
        def.dockRow = row;
        def.dockCol = col;
    }
    // Startup mode would hide the pad, so it is off for this one creation and then gets its former
    // value back.
    int keep = gStartupMode;
    gStartupMode = 0;
    PwlWindow* w = ButtonPadCreateFromDef(k->name.c_str(), k->id, &def);
    gStartupMode = keep;
    return w ? 1 : 0;
}

Flag16 ButtonPadsRestoreAll() {
    // The pads are listed first because loading a definition removes from and adds to gPads, which
    // must not happen while it is being walked. Docked pads are left out. A failure does not stop
    // the rest but turns the answer to 0.
    std::vector<std::pair<std::string, int>> all;
    for (ButtonPadRec* p : gPads)
        if (!p->fixed) all.emplace_back(p->name, p->padId);
    Flag16 ok = 1;
    for (const auto& a : all)
        if (!ButtonPadLoadDefinition(nullptr, a.second)) ok = 0;
    return ok;
}

// ---- statement operations ------------------------------------------------------------

Flag16 ButtonPadInfoGet(const char* name, int id, ButtonPadRec** record, const char* newTitle) {
    ButtonPadRec* p = FindPad(name, id);
    // Fails silently; ButtonPadSetTitle is the one that reports an unknown pad.
    if (!p) return 0;
    if (record) *record = p;
    if (newTitle) {
        // The title is also the name the pad is found by, so from here on searches by the old name
        // fail.
        StrCopyBounded(p->name, newTitle, sizeof p->name);
        if (p->floating) pwl_win_set_title(p->floating, p->name);
    }
    return 1;
}

Flag16 ButtonPadSetTitle(const char* name, int id, const char* title) {
    if (!ButtonPadInfoGet(name, id, nullptr, title)) {
        ReportNotFound(name, id);
        return 0;
    }
    return 1;
}

Flag16 ButtonPadShow(const char* name, int id, int show) {
    ButtonPadRec* p = FindPad(name, id);
    if (!p) return 0;
    show = show ? 1 : 0;
    // Answers 0 when nothing changes, as for an unknown pad, so 0 is not always a failure.
    if (p->shown == show) return 0;
    p->shown = static_cast<std::int16_t>(show);
    if (p->fixed) {
        PadBarOp(show ? kPadBarShow : kPadBarHide, p, PwlPoint{});
    } else if (p->floating) {
        // The corner comes from the record and the size from the window as it is now.
        PwlRect place = p->floatRect;
        PwlRect cr{};
        pwl_win_get_client_rect(p->floating, &cr);
        place.bottom = static_cast<std::int16_t>(place.top + cr.bottom + (show ? 1 : 0));
        place.right = static_cast<std::int16_t>(place.left + cr.right);
        FloatWinShow(p->floating, show, &place);
        if (show) ButtonPadLayout(p->floating, p, nullptr, 0, 0);
    } else {
        p->floatShown = static_cast<std::int16_t>(show);
    }
    return 1;
}

Flag16 ButtonPadDock(const char* name, int id, int fixed) {
    ButtonPadRec* p = FindPad(name, id);
    if (!p) {
        ReportNotFound(name, id);
        return 0;
    }
    fixed = fixed ? 1 : 0;
    if (p->fixed == fixed) return 1;
    p->fixed = static_cast<std::int16_t>(fixed);
    // For a hidden pad only the flag changes; the next ButtonPadShow then uses the docked or
    // floating window accordingly.
    if (!p->shown) return 1;
    if (fixed) {
        // The window being left is put away before the other one appears, so the pad is not
        // visible twice.
        if (p->floating) FloatWinShow(p->floating, 0, nullptr);
        p->floatShown = 0;
        PadBarOp(kPadBarShow, p, PwlPoint{});
        ButtonPadLayout(p->docked, p, nullptr, 0, 0);
    } else {
        PadBarOp(kPadBarTakeOut, p, PwlPoint{});
        if (p->floating) FloatWinShow(p->floating, 1, &p->floatRect);
        p->floatShown = 1;
        ButtonPadLayout(p->floating, p, nullptr, 0, 0);
    }
    return 1;
}

Flag16 ButtonPadAlterPosition(const char* name, int id, int width, const std::int16_t* position,
                              const std::int32_t* dockPosition) {
    ButtonPadRec* p = FindPad(name, id);
    if (!p) {
        ReportNotFound(name, id);
        return 0;
    }
    const PadMetrics& m = gPadMetrics;
    // A visible floating pad is hidden while its rectangle changes and shown again at the new
    // place.
    bool wasShown = !p->fixed && p->floatShown;
    if (wasShown && p->floating) FloatWinShow(p->floating, 0, nullptr);
    PwlRect r = p->floatRect;
    if (width > 0) {
        p->width = static_cast<std::int16_t>(width);
        // Adds up the first row. Separators take space but do not count towards the width: at
        // width 3 the row A, separator, B, C, D stops after C, giving three cells and one
        // separator.
        int w = 2 * m.marginH + 2, counted = 0;
        for (const ButtonRec& b : p->buttons) {
            if (counted >= width) break;
            if (b.kind == kPadButtonSeparator) {
                w += m.sepW + 1;
            } else {
                w += m.cellW;
                ++counted;
            }
        }
        int h = (static_cast<int>(p->buttons.size()) / width) * m.cellH + 2 * m.marginV;
        r.right = static_cast<std::int16_t>(r.left + w);
        r.bottom = static_cast<std::int16_t>(r.top + h);
    }
    // A top of -1 means no position, and the left value is then ignored too. A new corner keeps
    // the size.
    if (position && position[0] != -1) {
        int h = r.bottom - r.top, w = r.right - r.left;
        r.top = position[0];
        r.left = position[1];
        r.bottom = static_cast<std::int16_t>(r.top + h);
        r.right = static_cast<std::int16_t>(r.left + w);
    }
    p->floatRect = r;
    if (p->floating) {
        pwl_win_move(p->floating, &r);
        if (!p->fixed && wasShown) FloatWinShow(p->floating, 1, &r);
        // The new width is handed to the layout, which would otherwise be called with no width at
        // all, as elsewhere.
        int cw = r.right - r.left;
        ButtonPadLayout(p->floating, p, &cw, 0, 0);
    }
    if (dockPosition && (dockPosition[0] != -1 || dockPosition[1] != -1)) {
        std::int16_t oldRow = p->dockRow, oldCol = p->dockCol;
        if (dockPosition[0] != -1) p->dockRow = static_cast<std::int16_t>(dockPosition[0]);
        if (dockPosition[1] != -1) p->dockCol = static_cast<std::int16_t>(dockPosition[1]);
        // If the bar refuses the move, row and column go back to their old values, so the record
        // agrees with what is on screen. Either value may be -1 to leave it unchanged.
        if (p->fixed && p->shown && !PadBarOp(kPadBarMove, p, PwlPoint{})) {
            p->dockRow = oldRow;
            p->dockCol = oldCol;
        }
    }
    return 1;
}

Flag16 ButtonPadAlter(const char* name, int id, const ButtonRec* button) {
    ButtonPadRec* p = FindPad(name, id);
    if (!p) {
        ReportNotFound(name, id);
        return 0;
    }
    // Adds the button to those present; existing buttons are not altered.
    ButtonPadAppendButtons(p, std::vector<ButtonRec>{*button});
    return 1;
}

Flag16 ButtonPadRemoveButtons(const char* name, int id, int value, int byId) {
    ButtonPadRec* p = FindPad(name, id);
    if (!p) {
        ReportNotFound(name, id);
        return 0;
    }
    std::vector<ButtonRec> keep;
    bool tool = false;
    for (const ButtonRec& b : p->buttons) {
        // Separators are never matched themselves; TidySeparators then drops those left without a
        // button between them. Finding no match is not an error.
        bool match = b.kind != kPadButtonSeparator && (byId ? b.id == value : b.command == value);
        if (!match) {
            keep.push_back(b);
            continue;
        }
        if (IsCurrentTool(b)) tool = true;
    }
    TidySeparators(keep);
    p->buttons.swap(keep);
    // Done after the swap, so the default tool is selected when the old tool button is already
    // gone.
    if (tool) SelectDefaultTool();
    ButtonPadLayout(ButtonPadCurrentWindow(p), p, nullptr, 0, 0);
    return 1;
}

void ButtonPadsRemoveApp(AppRec* app) {
    if (!app) return;
    // Pads left without buttons are gathered by name and removed after the loop, because
    // ButtonPadRemove takes them out of gPads, which is being walked here.
    std::vector<std::string> empty;
    for (ButtonPadRec* p : gPads) {
        std::vector<ButtonRec> keep;
        bool tool = false, removed = false;
        for (const ButtonRec& b : p->buttons) {
            if (b.owner == app) {
                if (IsCurrentTool(b)) tool = true;
                removed = true;
                continue;
            }
            keep.push_back(b);
        }
        // Pads without a button of this application are not laid out again.
        if (!removed) continue;
        TidySeparators(keep);
        p->buttons.swap(keep);
        if (tool) SelectDefaultTool();
        if (p->buttons.empty())
            empty.push_back(p->name);
        else
            ButtonPadLayout(ButtonPadCurrentWindow(p), p, nullptr, 0, 0);
    }
    for (const std::string& n : empty) ButtonPadRemove(n.c_str(), -1);
}

std::int32_t ButtonPadLoadIcons(const char* file, int number) {
    if (!file || !*file) return 0;
    // A relative name is taken from the folder of the running application.
    std::string path = file;
    AppRec* app = RunningApp();
    if (path[0] != '/' && app && app->programPath[0]) {
        std::string folder = app->programPath;
        // The slash is kept: a program at /maps/app/main and the file icons.bmp give
        // /maps/app/icons.bmp. A program path without a slash leaves the name as it was.
        std::size_t slash = folder.rfind('/');
        if (slash != std::string::npos) path = folder.substr(0, slash + 1) + path;
    }
    std::int16_t large = 0, colour = 0;
    PrefsGet(&large, 0, 106, 2);
    PrefsGet(&colour, 0, 104, 2);
    ButtonImages* strip = BitmapButtonFromImageFile(path.c_str(), number, large, colour);
    // On success the image set holds the strip; if it cannot be added, it is released here. The
    // answer is the new total of the set, 0 on failure.
    if (!strip || !ButtonImagesAdd(&gImages, strip)) {
        BitmapPairFree(strip);
        return 0;
    }
    return gImages.total;
}

ButtonRec ButtonFromDef(const ButtonDef& d) {
    ButtonRec b;
    b.command = d.command;
    b.icon = d.icon;
    b.id = d.id;
    b.kind = d.kind;
    b.enabled = d.enabled;
    b.checked = d.checked;
    // Copies as many bytes as the record's field holds, so the definition's field must be at least
    // as large.
    std::memcpy(b.help, d.help, sizeof b.help);
    b.owner = d.owner;
    b.tool = d.tool;
    b.toolWord = d.word1;
    b.cursor = d.cursor;
    b.drawMode = d.drawMode;
    b.toolExtra = d.modifierKeys;
    b.handlerFlag = d.word2;
    return b;
}

Flag16 ButtonPadApplySettings(const char* name, int id, PadSettings* s) {
    if (!FindPad(name, id)) {
        ReportNotFound(name, id);
        return 0;
    }
    // The changes run in a set order: buttons are added, the pad is hidden, buttons are removed,
    // the size and place change, and then come destroying, renaming, docking and showing. Each
    // step that reports failure ends the call, and what was done before it stays.
    if (s->changes & kPadChangeAdd)
        for (const ButtonDef& d : s->add) {
            ButtonRec b = ButtonFromDef(d);
            // A built-in command's button starts enabled only if its command is available as well;
            // a custom one keeps the definition's value.
            if (b.command < kPadCustomCommand && b.kind != kPadButtonSeparator)
                b.enabled = static_cast<std::int16_t>(CommandIsEnabled(b.command) && d.enabled);
            if (!ButtonPadAlter(name, id, &b)) return 0;
        }
    if ((s->changes & (kPadChangeShow | kPadChangeDestroy)) && s->show == 0) {
        // The host window comes to the front before the pad is hidden.
        if (PwlWindow* f = PadHostWindow()) pwl_win_set_front(f);
        ButtonPadShow(name, id, 0);
    }
    if (s->changes & kPadChangeRemove)
        for (std::int32_t key : s->removeKeys)
            if (!ButtonPadRemoveButtons(name, id, key, s->removeById)) return 0;
    if (s->changes & (kPadChangeWidth | kPadChangePosition)) {
        std::int16_t pos[2] = {-1, -1};
        if (s->hasPosition) {
            const ScreenMetrics* sm = FrameScreenMetrics();
            int ppiX = sm && sm->ppiX > 0 ? sm->ppiX : 96, ppiY = sm && sm->ppiY > 0 ? sm->ppiY : 96;
            // The vertical value goes first. Adding 0.5 rounds to the nearest pixel: at 96 per
            // inch, 1.26 gives 120.96 and so 121.
            pos[0] = static_cast<std::int16_t>(s->y * ppiY + 0.5);
            pos[1] = static_cast<std::int16_t>(s->x * ppiX + 0.5);
        }
        std::int32_t dock[2] = {s->dockRow, s->dockCol};
        // A width of 0 and positions of -1 tell the call to leave those values alone.
        if (!ButtonPadAlterPosition(name, id, s->changes & kPadChangeWidth ? s->width : 0, pos, dock))
            return 0;
    }
    // Leaves at once, since renaming, docking and showing would no longer find the pad.
    if (s->changes & kPadChangeDestroy) return ButtonPadDestroy(name, id);
    if ((s->changes & kPadChangeTitle) && !ButtonPadSetTitle(name, id, s->title.c_str())) return 0;
    // After a rename the old name finds nothing, so the later steps use the new one. With a
    // positive ID the name does not matter.
    const char* nowName = (s->changes & kPadChangeTitle) && id <= 0 ? s->title.c_str() : name;
    if ((s->changes & kPadChangeFixed) && !ButtonPadDock(nowName, id, s->fixed)) return 0;
    if ((s->changes & kPadChangeShow) && s->show == 1) ButtonPadShow(nowName, id, 1);
    return 1;
}

// ---- states by command -----------------------------------------------------------------

Flag16 ButtonIsLive(const ButtonRec* b) {
    if (!b || b->kind == kPadButtonSeparator || !b->enabled) return 0;
    // Custom commands depend on the button's own flag alone; for the others the command itself
    // must be enabled too.
    return b->command >= kPadCustomCommand ? 1 : CommandIsEnabled(b->command);
}

int ButtonDrawState(const ButtonRec* b) {
    // A checked value on a plain push button is ignored, so it draws as normal or disabled.
    bool checkable = b->kind == kPadButtonToggle || b->kind == kPadButtonTool;
    bool checked = checkable && b->checked;
    if (!b->enabled) return checked ? kBtnDrawDisabledChecked : kBtnDrawDisabled;
    return checked ? kBtnDrawChecked : kBtnDrawNormal;
}

void ButtonPadsUpdateCommand(int, int command, int enabled) {
    ButtonPadsRefreshCommand(command, enabled);
}

void ButtonPadsRefreshCommand(int command, int enabled) {
    // A change that arrives while frozen is dropped, not stored. ButtonPadsFreeze makes up for it
    // by reading the states of all built-in commands when the freeze ends.
    if (gFrozen) return;
    for (ButtonPadRec* p : gPads)
        for (std::size_t i = 0; i < p->buttons.size(); ++i) {
            ButtonRec& b = p->buttons[i];
            if (b.kind == kPadButtonSeparator || b.command != command) continue;
            std::int16_t e = enabled ? 1 : 0;
            if (b.enabled == e) continue;
            b.enabled = e;
            RedrawIfChanged(p, static_cast<int>(i));
        }
}

// Works on toggle and tool buttons only and is not held back by a freeze. Matching buttons are
// redrawn even if their state was already right.
void ButtonPadsSetChecked(int command, int checked) {
    for (ButtonPadRec* p : gPads)
        for (std::size_t i = 0; i < p->buttons.size(); ++i) {
            ButtonRec& b = p->buttons[i];
            if ((b.kind != kPadButtonToggle && b.kind != kPadButtonTool) || b.command != command) continue;
            b.checked = checked ? 1 : 0;
            RedrawIfChanged(p, static_cast<int>(i));
        }
}

// An ID of 0 would match all the toggle and tool buttons that have none, which is why CheckGroup
// handles those separately.
void ButtonPadsSetCheckedById(int id, int checked) {
    for (ButtonPadRec* p : gPads)
        for (std::size_t i = 0; i < p->buttons.size(); ++i) {
            ButtonRec& b = p->buttons[i];
            if ((b.kind != kPadButtonToggle && b.kind != kPadButtonTool) || b.id != id) continue;
            b.checked = checked ? 1 : 0;
            RedrawIfChanged(p, static_cast<int>(i));
        }
}

void ButtonPadsSetPressed(int tool, int checked) {
    for (ButtonPadRec* p : gPads)
        for (std::size_t i = 0; i < p->buttons.size(); ++i) {
            ButtonRec& b = p->buttons[i];
            if (b.kind != kPadButtonTool || b.tool != tool) continue;
            b.checked = checked ? 1 : 0;
            RedrawIfChanged(p, static_cast<int>(i));
        }
}

void ButtonPadsRefreshCustom(int value) {
    for (ButtonPadRec* p : gPads)
        for (std::size_t i = 0; i < p->buttons.size(); ++i) {
            ButtonRec& b = p->buttons[i];
            // Concerns custom tool buttons with the handler flag. They are enabled just while some
            // application has the handler for this value.
            if (b.kind != kPadButtonTool || b.command < kPadCustomCommand || !b.handlerFlag) continue;
            std::int16_t e = AnyAppHasHandler3(value) ? 1 : 0;
            if (e == b.enabled) continue;
            b.enabled = e;
            RedrawIfChanged(p, static_cast<int>(i));
        }
}

void ButtonPadsFreeze(int freeze) {
    gFrozen = freeze ? 1 : 0;
    if (gFrozen) return;
    for (ButtonPadRec* p : gPads)
        for (std::size_t i = 0; i < p->buttons.size(); ++i) {
            ButtonRec& b = p->buttons[i];
            // Custom commands are passed over, as their enabled state does not come from
            // CommandIsEnabled.
            if (b.kind == kPadButtonSeparator || b.command >= kPadCustomCommand) continue;
            std::int16_t e = CommandIsEnabled(b.command) ? 1 : 0;
            if (e == b.enabled) continue;
            b.enabled = e;
            RedrawIfChanged(p, static_cast<int>(i));
        }
}

Flag16 ButtonPadsFrozen() {
    return gFrozen ? 1 : 0;
}

Flag16 ButtonFindByCommand(int tool, ButtonPadRec** pad, int* index) {
    // The search goes by the tool number of tool buttons, not by their command. Without a match
    // the outputs are left unset.
    return FirstToolButton(tool, pad, index) ? 1 : 0;
}

void ButtonCurrentSet(int tool) {
    if (tool == -1) {
        gCurrentButton = ButtonRec{};
        std::memset(&gCurrentButton.rect, 0, sizeof gCurrentButton.rect);
        gCurrentButton.command = 0;
        gCurrentButton.kind = 0;
        gCurrentButton.enabled = 0;
        gCurrentButton.tool = -1;
        return;
    }
    // An unknown tool number changes nothing, so the former button stays current.
    if (ButtonRec* b = FirstToolButton(tool, nullptr, nullptr)) gCurrentButton = *b;
}

void ButtonCurrentCopy(const ButtonRec* button) {
    if (button) gCurrentButton = *button;
}

int ButtonCurrentTool() {
    return gCurrentButton.tool;
}
int ButtonCurrentWord() {
    return gCurrentButton.command;
}
int ButtonCurrentCursor() {
    // The mask makes the value unsigned: a stored 16-bit -1 comes back as 65535.
    return gCurrentButton.cursor & 0xFFFF;
}
int ButtonCurrentCursorData() {
    return gCurrentButton.cursorData;
}
int ButtonCurrentDrawMode() {
    return gCurrentButton.drawMode;
}
int ButtonCurrentId() {
    return gCurrentButton.id;
}
int ButtonCurrentModifiers() {
    // ButtonFromDef fills this field from the definition's modifier keys.
    return gCurrentButton.toolExtra;
}

// Updates the buttons' look and state and answers the command the caller should run, or 0 for
// none. It does not run the command itself.
int ButtonPress(ButtonPadRec* pad, int index) {
    if (!pad || index < 0 || index >= static_cast<int>(pad->buttons.size())) return 0;
    ButtonRec& b = pad->buttons[static_cast<std::size_t>(index)];
    if (b.kind == kPadButtonSeparator) return 0;
    int result = 0;
    if (b.kind == kPadButtonTool) {
        // Pressing a tool that is already chosen keeps it checked and answers 0. A newly chosen
        // one answers its command, unless that is a custom one.
        if (!b.checked) {
            UncheckOtherTools(b);
            CheckGroup(b, 1);
            b.checked = 1;
            RedrawIfChanged(pad, index);
            result = b.command < kPadCustomCommand ? b.command : 0;
        } else {
            ButtonPadRedrawButton(pad, index, kBtnDrawChecked);
        }
        // Takes the first button with this tool number in pad order, so the current button may be
        // a copy of one on another pad.
        ButtonCurrentSet(b.tool);
        int tool = 1721;
        // Draw mode 21 always selects 1720. Otherwise the button's own command is used if the hook
        // recognises it as a tool, and 1721 if not or if there is no hook.
        if (b.drawMode == 21)
            tool = 1720;
        else if (FrameGetHooks()->padToolIsTool && FrameGetHooks()->padToolIsTool(b.command))
            tool = b.command;
        if (FrameGetHooks()->padToolSelect) FrameGetHooks()->padToolSelect(8, tool);
        return result;
    }
    if (b.kind == kPadButtonToggle) {
        // The whole group takes the pressed button's new state, so buttons sharing an ID cannot
        // drift apart.
        int now = b.checked ? 0 : 1;
        CheckGroup(b, now);
        b.checked = static_cast<std::int16_t>(now);
        RedrawIfChanged(pad, index);
    } else {
        ButtonPadRedrawButton(pad, index, ButtonDrawState(&b));
    }
    // Leaves the button's ID for the code that handles the command; -1 stands for a button without
    // one.
    SetCommandInfo(7, kValSmallInt, static_cast<int>(b.id == 0 ? -1 : b.id));
    SetCommandInfo(0, kValInteger, static_cast<std::int32_t>(0));
    return b.command;
}

Flag16 ButtonPadRunById(int id) {
    for (int i = 0; i < WinRegistryCount(); ++i) {
        WindowRec* r = WinRegistryAt(i);
        if (!r || (r->kind != kWinKindButtonPad && r->kind != kWinKindToolbar)) continue;
        ButtonPadRec* p = static_cast<ButtonPadRec*>(r->kindData);
        // Both windows of a pad can be registered, so the pad is considered only under the window
        // in use.
        if (!p || ButtonPadCurrentWindow(p) != r->window) continue;
        for (std::size_t k = 0; k < p->buttons.size(); ++k) {
            if (p->buttons[k].kind == kPadButtonSeparator || p->buttons[k].id != id) continue;
            std::int32_t command = ButtonPress(p, static_cast<int>(k));
            // A disabled command is not sent, yet the answer is still 1, because the button was
            // found and pressed.
            if (command && CommandIsEnabled(command)) {
                PwlEvent e{};
                EventMakeCommand(&e, &command);
                PwlWindow* front = GetFrontWindow();
                // Goes to the front window, or to the host window if there is none. Nothing of the
                // pad is read after this, as the command may change or remove it.
                DispatchWindowEvent(front ? front : PadHostWindow(), &e);
            }
            return 1;
        }
    }
    return 0;
}

// ---- what the pad statements do ----------------------------------------------------------

Flag16 ButtonPadCreateFromSettings(const char* name, int id, PadSettings* s) {
    PadDefinition def;
    def.shown = s->show;
    def.fixed = s->fixed;
    def.width = s->width;
    def.owner = RunningApp();
    if (s->hasPosition) {
        const ScreenMetrics* sm = FrameScreenMetrics();
        int ppiX = sm && sm->ppiX > 0 ? sm->ppiX : 96, ppiY = sm && sm->ppiY > 0 ? sm->ppiY : 96;
        def.left = static_cast<std::int16_t>(s->x * ppiX + 0.5);
        def.top = static_cast<std::int16_t>(s->y * ppiY + 0.5);
    }
    def.dockRow = static_cast<std::int16_t>(s->dockRow);
    def.dockCol = static_cast<std::int16_t>(s->dockCol);
    // Unlike in ButtonPadApplySettings, the definition's enabled flag is taken over without asking
    // whether the command is available.
    for (const ButtonDef& d : s->add) def.buttons.push_back(ButtonFromDef(d));
    // With a positive ID the title serves as the pad's name. Without one the pad is made under
    // `name` and retitled after its creation.
    const char* padName = id > 0 ? s->title.c_str() : name;
    if (id > 0) {
        if (ButtonPadRec* old = FindPad(nullptr, id)) {
            if (s->title.empty()) padName = old->name;
        }
    }
    PwlWindow* w = ButtonPadCreateFromDef(padName, id, &def);
    if (w && (s->changes & kPadChangeTitle) && id <= 0) ButtonPadSetTitle(name, -1, s->title.c_str());
    return w ? 1 : 0;
}

Flag16 ButtonPadLoadDefault(const char* name, int id) {
    // Neither a name nor an ID means all floating pads.
    if (!name && id == 0) return ButtonPadsRestoreAll();
    return ButtonPadLoadDefinition(name, id);
}

Flag16 ButtonsAlterState(int key, int byId, int what) {
    for (ButtonPadRec* p : gPads)
        for (std::size_t i = 0; i < p->buttons.size(); ++i) {
            ButtonRec& b = p->buttons[i];
            if (b.kind == kPadButtonSeparator) continue;
            if (byId ? b.id != key : b.command != key) continue;
            // 1 checks, 2 unchecks, 3 enables and other values disable. Checking has no effect on
            // push buttons. The answer is 1 even when no button matches.
            if (what == 1 || what == 2) {
                if (b.kind == kPadButtonToggle || b.kind == kPadButtonTool) b.checked = what == 1 ? 1 : 0;
            } else {
                b.enabled = what == 3 ? 1 : 0;
            }
            RedrawIfChanged(p, static_cast<int>(i));
        }
    return 1;
}

void ButtonPadsInstallLanguageHooks(int install) {
    // A loaded program's tool button reaches the pads from the interpreter.
    KestrelHooks up = *KestrelGetHooks();
    // Just these two entries change in a copy of the whole table, so hooks set by others stay in
    // place when it is written back.
    up.padNewId = install ? ButtonPadNewId : nullptr;
    up.padAlter = install ? ButtonPadApplySettings : nullptr;
    KestrelSetHooks(&up);
    PadStatementsUsePads(install);
}

#if ORV_TEST_HOOKS
void ButtonPadsTestReset() {
    ButtonPadsFree();
    gNextPadId = 7;
    // Startup mode is off after a reset, unlike at program start, so pads created next show as
    // their definition says.
    gStartupMode = 0;
    gFrozen = 0;
    gCurrentButton = ButtonRec{};
    gCurrentButton.tool = -1;
}
#endif
