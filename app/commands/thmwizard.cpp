// The thematic map wizard: the kind and template step (the template list
// with its sorting, renaming and deleting), the layer and field step, the
// chart series step, and the settings step with its template dialogs; the
// statements that make the theme layer, its legend and its legend frame.
#include "commands/thmwizard.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "commands/graphwizard.h"
#include "commands/gridlookdlg.h"
#include "commands/gridparamsdlg.h"
#include "commands/layerlists.h"
#include "commands/listpair.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "core/basics.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "dialogs/listview.h"
#include "dialogs/piccontrol.h"
#include "dialogs/prefsfile.h"
#include "dialogs/stylesample.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "geometry/styleclause.h"
#include "kestrel/expr.h"
#include "kestrel/runtext.h"
#include "mapwin/cartleg.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapuisys.h"
#include "mapwin/themelayer.h"
#include "mapwin/themelegend.h"
#include "platform/grid/ovinterp.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_views.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/gridcreate.h"
#include "raster/rasterbind.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "themes/thmclass.h"
#include "themes/thmgrid.h"
#include "themes/thmranges.h"
#include "themes/thmstyles.h"
#include "themes/thmtemplate.h"
#include "themes/thmtext.h"
#include "winkinds/winkind.h"

namespace {

// Every numbered dialog in these commands is run with this same event mask.
constexpr std::uint32_t kThmWizEvents = 0x48023;
// These codes serve twice: as the result of a step and as the ids of its buttons, so a step
// procedure can hand the control id straight to ThmClose. The step dialogs therefore keep 1, 2, 4
// and 5 for these buttons and give their other controls different numbers.
enum : int { kWizFinish = 1, kWizCancel = 2, kWizBack = 4, kWizNext = 5 };
enum : int {
    // A step's number is the number of its dialog and of its help topic as well as its place in
    // ThmWizNextStep and ThmWizPrevStep, so changing one value here changes all of these together.
    kStepTemplate = 5050,
    kStepField = 5060,
    kStepGridField = 5065,
    kStepSeries = 5070,
    kStepSettings = 5080
};

// Holds how the last step ended. Each step sets it to cancel before its dialog runs and reads it
// afterwards, so a dialog that goes away without ThmClose counts as cancelled. Only one step can
// run at a time, because all of them share this variable.
int gThmWizExit = kWizCancel;
// A request flag set through DlgSetModeValue. SettingsAfterEvent sees it after the current event,
// applies ThmDefaultStyles to the theme once and clears it, so several requests within one event
// cost one pass.
int gThmPreviewChanged = 0;
// Shared by the template dialogs for the rest of the run.
int gTplSortOrder = 1;
// Off means that a template loaded into the wizard has its legend marked as not valid by
// ThmClearLegendValid, and on means the legend is left as the template brings it. The template
// step and the apply dialog both read it.
bool gTplKeepTexts = false;
bool gTplUseStored = false;

// Cuts the n-th part, counted from 0, out of a resource string whose parts are separated by
// semicolons. With "a;b;c", n = 1 steps past the first semicolon and returns "b", n = 2 finds no
// closing semicolon and returns the rest, "c", and n = 3 runs out of separators and returns an
// empty string. Translated strings must keep the number and order of their parts, since callers
// ask by position.
std::string ThmPart(MessageId id, int n) {
    const std::string all = LoadResString(id);
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = all.find(';', at);
        if (at == std::string::npos) return std::string();
        ++at;
    }
    // The last part has no semicolon after it, so a failed search here means "up to the end" and
    // not an error.
    const std::size_t end = all.find(';', at);
    return all.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The code is stored before the window is destroyed, because the function that ran the dialog
// returns it as soon as the dialog is gone.
void ThmClose(PwlWindow* d, int code) {
    gThmWizExit = code;
    pwl_win_destroy(d);
}

// ---- the template list control -------------------------------------------------------------

enum : int {
    // What ThmTemplateListEvent reports to the dialog that owns the list. The control has already
    // changed its own rows and the template list by then; the dialog uses the code to decide
    // whether its preview, name field or buttons must follow.
    kTplNothing = 0,
    kTplRenamed = 1,
    kTplDeleted = 2,
    kTplDouble = 3,
    kTplSelChanged = 4,
    kTplSorted = 5
};

// A list of templates with its pair of sort buttons, as used by the template step and by the save
// and apply dialogs. It points at the dialog and at the wizard's template list without owning
// either, so both must outlive it.
struct TemplateListControl {
    PwlWindow* dialog = nullptr;
    // The two sort buttons must have consecutive ids: sortRadioId is the one for order 0 and
    // sortRadioId + 1 the one for order 1.
    std::int32_t listId = 0, sortRadioId = 0;
    ThemeTemplateList* list = nullptr;
    // While this is 0 the list shows templates of every kind and filterKind is ignored. While it
    // is set, only templates whose kind equals filterKind get a row.
    std::int16_t kindFilter = 0;
    std::uint8_t filterKind = 0;
    std::uint8_t sortOrder = 1;
    // Set while the rows are being rebuilt. Clearing, filling and selecting can send list
    // notifications of their own, and ThmTemplateListEvent drops them while this is set, so they
    // are not taken for the user's choices.
    std::int16_t busy = 0;
};

// Rebuilds all rows from the template list in the current order and leaves the first row selected.
// A caller that wants to keep the user's place must read the selection before this call and set it
// again afterwards.
void TemplListFill(TemplateListControl* c) {
    c->busy = 1;
    CtlListClear(c->dialog, c->listId);
    if (!CtlListSetColumn(c->dialog, c->listId, 0, LoadResString(kStrTplColumnTitle))) {
        // The early way out has to release the guard too, or the control would ignore every later
        // event.
        c->busy = 0;
        return;
    }
    // The sort works on the template list itself and not on the rows, so the walk below delivers
    // the names in display order and the order also holds for whoever uses that list next.
    ThmTemplateListSort(c->list, c->sortOrder);
    char name[65];
    int kind = 0;
    // A second argument of 1 starts the walk and 0 continues it. The rows hold names only, which
    // is why renaming, deleting and loading all go by the text of the selected row.
    for (Flag16 more = ThmTemplateListNext(c->list, 1, name, sizeof name, &kind); more;
         more = ThmTemplateListNext(c->list, 0, name, sizeof name, &kind))
        if (!c->kindFilter || kind == c->filterKind) CtlListAppend(c->dialog, c->listId, name, -1);
    CtlListUpdate(c->dialog, c->listId);
    CtlListSelect(c->dialog, c->listId, 0);
    c->busy = 0;
}

// Ties the control to its dialog and fills it at once with the filter settings it already has,
// which for a fresh control means every kind. A dialog that wants one kind calls
// TemplListSetKindFilter afterwards, and that fills the list a second time.
void TemplListNew(TemplateListControl* c, PwlWindow* d, int listId, int radioId, ThemeTemplateList* list,
                  int order) {
    c->dialog = d;
    c->listId = listId;
    c->sortRadioId = radioId;
    c->list = list;
    c->sortOrder = static_cast<std::uint8_t>(order);
    DlgSetChecked(d, radioId, order == 0);
    DlgSetChecked(d, radioId + 1, order == 1);
    TemplListFill(c);
}

void TemplListSetKindFilter(TemplateListControl* c, bool on, int kind) {
    if (on) {
        // The comparison has to come before the two fields are overwritten. Asking again for the
        // kind already shown causes no refill, so the selected row stays where it is; going from
        // kind 1 to kind 3 refills and selects the first row.
        const bool refill = !c->kindFilter || c->filterKind != kind;
        c->kindFilter = 1;
        c->filterKind = static_cast<std::uint8_t>(kind);
        if (refill) TemplListFill(c);
    } else if (c->kindFilter) {
        c->kindFilter = 0;
        TemplListFill(c);
    }
}

// Returns an empty string when no row is selected. Callers use that as their sign that there is no
// template to load, rename or delete.
std::string TemplListSelText(TemplateListControl* c) {
    char text[65] = {};
    return CtlListGetSelText(c->dialog, c->listId, text, sizeof text) ? std::string(text) : std::string();
}

// Handles an event of the list or its sort buttons and says what came of it. The notifications are
// tried in a fixed order: selection change, end of a label edit, delete, double click. Events of
// other controls and events during a refill give kTplNothing.
int ThmTemplateListEvent(TemplateListControl* c, PwlEvent* e) {
    if (!c || c->busy || e->kind != kPwlEvControl) return kTplNothing;
    const int id = e->control.id;
    if (id == c->sortRadioId || id == c->sortRadioId + 1) {
        c->sortOrder = static_cast<std::uint8_t>(id - c->sortRadioId);
        DlgSetChecked(c->dialog, c->sortRadioId, c->sortOrder == 0);
        DlgSetChecked(c->dialog, c->sortRadioId + 1, c->sortOrder == 1);
        // The name is read before the refill, which selects the first row. Finding it again by
        // text keeps the same template selected although sorting has moved its row.
        const std::string kept = TemplListSelText(c);
        TemplListFill(c);
        if (!kept.empty()) CtlListFind(c->dialog, c->listId, kept.c_str());
        return kTplSorted;
    }
    PwlNotify* n = e->control.notify;
    if (id != c->listId || !n) return kTplNothing;
    std::int32_t index = -1;
    char label[129] = {};
    if (CtlListNotifySelChange(c->dialog, id, n, &index)) return kTplSelChanged;
    if (n->code == PWLN_LVN_ENDLABELEDIT) {
        // The selected row still tells the old name at this point, and the rename needs that name
        // as its key. Without a selection the edit is refused.
        const std::string old = TemplListSelText(c);
        // The new label must be delivered, differ from the old name by more than case, and be
        // accepted by ThmTemplateRename. The tests run in that order, so the rename is not
        // attempted for an unchanged name.
        if (CtlListNotifyEndEdit(c->dialog, id, n, label, sizeof label, &index) && !old.empty() &&
            strcasecmp(label, old.c_str()) != 0 && ThmTemplateRename(c->list, old.c_str(), label, 1)) {
            const std::int32_t at = CtlListGetSel(c->dialog, id);
            TemplListFill(c);
            CtlListSelect(c->dialog, id, at);
            return kTplRenamed;
        }
        if (n->text && !old.empty()) StrCopyBounded(n->text, old.c_str(), std::strlen(n->text) + 1);
        return kTplNothing;
    }
    if (CtlListNotifyDelete(c->dialog, id, n)) {
        const std::int32_t count = CtlListCount(c->dialog, id);
        // The count is of the rows shown. With a kind filter on, this keeps the last template of
        // that kind from being deleted, even when templates of other kinds exist.
        if (count < 2) {
            ThmTemplateWarning(kStrTplLastOne, nullptr);
            return kTplNothing;
        }
        // Position and name are both taken before the refill below, which would reset the
        // selection to the first row.
        const std::int32_t at = CtlListGetSel(c->dialog, id);
        const std::string name = TemplListSelText(c);
        bool deleted = false;
        if (!name.empty() && ThmTemplateMessage(kStrTplConfirmDelete, name.c_str())) {
            // The template is removed only after the user has confirmed. A failed removal is
            // reported, and the result is then kTplNothing, so the owner does not treat the list
            // as changed.
            deleted = ThmTemplateRemove(c->list, name.c_str(), 1) != 0;
            if (!deleted) ThmTemplateWarning(kStrTplDeleteFailed, name.c_str());
        }
        TemplListFill(c);
        const std::int32_t now = CtlListCount(c->dialog, id);
        // The row that moved up into the gap becomes selected, or the new last row if the end was
        // deleted. Of four rows, deleting row 1 selects row 1 again; deleting row 3 leaves three
        // rows, and as 3 < 3 fails, row 2 is selected.
        CtlListSelect(c->dialog, id, at < now ? at : now - 1);
        return deleted ? kTplDeleted : kTplNothing;
    }
    if (CtlListNotifyDblClick(c->dialog, id, n, nullptr)) return kTplDouble;
    return kTplNothing;
}

// ---- loading a template into the wizard ---------------------------------------------------

// A preview picture: a white box in a grey frame, then, with a theme, its
// legend drawn inside as the map's legend shows it.
void ThmPreviewPut(PwlWindow* d, int id, const ThemeRec* theme) {
    PwlWindow* control = pwl_ctl_get(d, id);
    if (!control) return;
    PwlRect area{};
    pwl_win_get_client_rect(control, &area);
    const int width = area.right - area.left, height = area.bottom - area.top;
    // Below four pixels each way there is no room for a frame with something inside it, and the
    // control keeps the picture it has.
    if (width < 4 || height < 4) return;
    PwlWindow* s = StylePictureBegin(width, height);
    if (!s) return;
    // The rectangles are given as top, left, bottom, right, so height comes before width. The grey
    // fill covers the whole picture and the white one starts one pixel further in, which leaves a
    // frame one pixel wide.
    const PwlRect frame{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
    const PwlRect inside{1, 1, static_cast<std::int16_t>(height - 1), static_cast<std::int16_t>(width - 1)};
    StyleSampleFillRect(s, &frame, 0x808080);
    StyleSampleFillRect(s, &inside, 0xFFFFFF);
    ThmLegendTheme legend{};
    ThmLegendEntry* entries = nullptr;
    if (theme && ThmLegendThemeFromTheme(theme, &legend, &entries)) {
        // Only a theme without a table takes this path. The entry count must exceed 1 because the
        // classes start at entry 1, and that entry is read next.
        if (!ThmGetTable(theme) && (theme->kind == kThmRanges || theme->kind == kThmValues) &&
            legend.entryCount > 1) {
            // A template knows no table: its first class's styles tell what it draws, and every class shows.
            const std::uint32_t f = entries[1].flags;
            // The three sample kinds exclude each other here, so all are cleared before one is
            // set. Symbol is tested before line, and area is what remains: a first class flagged
            // both as symbol and line is drawn with symbol samples.
            legend.legendFlags &= ~(kLegendAreaSamples | kLegendLineSamples | kLegendSymbolSamples);
            legend.legendFlags |= (f & kThmEntrySymbol) ? kLegendSymbolSamples
                                  : (f & kThmEntryLine) ? kLegendLineSamples
                                                        : kLegendAreaSamples;
            for (std::int32_t i = 1; i < legend.entryCount; ++i) entries[i].flags |= kThmEntryShown;
        }
        ThmLegendRecord record{1.0, 1, 0, 0, 0, 0};
        IntPoint origin{6, 4};
        ThmLegendDraw(s, &legend, &record, &origin, nullptr, 1.0);
    }
    // The entries are allocated by ThmLegendThemeFromTheme and freed here, after drawing. Without
    // a theme the pointer is still null, and free accepts that.
    std::free(entries);
    PicCtlPut(d, id, StylePictureEnd(s));
}

// Draws the empty framed box, for use before a template has been chosen.
void ThmPreviewBlank(PwlWindow* d, int id) {
    ThmPreviewPut(d, id, nullptr);
}

void ThmPreviewDraw(PwlWindow* d, int id, const ThemeRec* theme) {
    ThmPreviewPut(d, id, theme);
}

// The chosen template replaces the wizard's theme; 0 (theme unchanged) when it cannot be loaded.
Flag16 ThmPreviewFromTemplate(ThmWizardRec* w, PwlWindow* d, int ctlPreview, int ctlTexts, int ctlStored,
                              bool keepTexts) {
    ThemeRec* loaded = nullptr;
    // The new theme is loaded completely before the old one is touched, so a template that cannot
    // be read leaves the wizard with the theme it had.
    if (!ThmTemplateLoad(w->templateName.c_str(), &loaded)) return 0;
    if (w->theme) {
        // The legend toggle is a choice made in the wizard and not in the template, so it is
        // copied to the new theme before the old one, which holds it, is freed.
        ThmSetLegendToggle(loaded, ThmGetLegendToggle(w->theme));
        ThmFreeHandle(&w->theme);
    }
    // From here the wizard owns the loaded theme, and the local pointer is only a shorter name for
    // it.
    w->theme = loaded;
    // Each check box is enabled only if the template has something for it to act on: legend texts
    // of the user's for the one, a set short flag for the other. The user's check marks themselves
    // are not changed.
    DlgEnableControl(d, ctlTexts, ThmLegendHasUserTexts(loaded) != 0);
    DlgEnableControl(d, ctlStored, ThmGetShortFlag(loaded) != 0);
    if (loaded->kind == kThmRanges || loaded->kind == kThmValues)
        w->apply = static_cast<std::uint8_t>(ThmGetVariedStyles(loaded));
    if (!keepTexts) ThmClearLegendValid(loaded);
    // Bar and pie sizes depend on the zoom of the map, which the template does not know.
    // ThemeWizardPrepare and the apply dialog make the same call whenever they bring in such a
    // theme.
    if (loaded->kind == kThmBars || loaded->kind == kThmPies) ThmSetSizeUnits(&w->zoom, &loaded->s);
    if (ctlPreview) ThmPreviewDraw(d, ctlPreview, loaded);
    return 1;
}

// ---- step 5050: kind and template -------------------------------------------------------------

// The pictures of the seven kinds, in the order of their numbers.
constexpr int kThmKindPictures = 910;

// The state of the template step while its dialog runs. It lives on the stack of RunTemplateStep,
// and the wizard record it points to carries everything that must survive the step.
struct TemplateStep {
    ThmWizardRec* w;
    TemplateListControl list;
    int kind = 0;
    bool listMade = false;
};

// Brings preview, buttons and wizard theme into line with the selected template. An empty list
// hides the preview and the two check boxes, shows the restore button and disables Next. Otherwise
// the template is loaded into the wizard, so simply selecting a row already replaces the theme.
// With marks set, the kind pictures and check boxes are redrawn too.
void TemplateStepRefresh(PwlWindow* d, TemplateStep* s, bool marks) {
    ThmWizardRec* w = s->w;
    DlgShowControl(d, 22, 0);
    if (CtlListCount(d, 16) == 0) {
        DlgEnableControl(d, kWizNext, false);
        DlgShowControl(d, 19, 0);
        DlgShowControl(d, 21, 0);
        DlgShowControl(d, 23, 0);
        DlgShowControl(d, 20, 1);
    } else {
        DlgEnableControl(d, kWizNext, true);
        DlgShowControl(d, 19, 1);
        DlgShowControl(d, 21, 1);
        DlgShowControl(d, 23, 1);
        DlgShowControl(d, 20, 0);
        w->templateName = TemplListSelText(&s->list);
        // If the load fails, the message control 22 takes the place of preview 19 and Next is
        // disabled. Without that, the user could go on with the theme of a template selected
        // earlier while another name is highlighted.
        if (!ThmPreviewFromTemplate(w, d, 19, 21, 23, gTplKeepTexts)) {
            DlgShowControl(d, 19, 0);
            DlgShowControl(d, 21, 0);
            DlgShowControl(d, 23, 0);
            DlgShowControl(d, 22, 1);
            DlgEnableControl(d, kWizNext, false);
            // The text in the dialog already tells the user, so these two errors are dropped
            // without a message box. Any other queued error is left for later handling.
            if (ErrIsQueued(370) || ErrIsQueued(kMsgThemeTemplateDamaged)) ErrClear();
        }
    }
    if (marks) {
        // The kind pictures work like radio buttons: the loop sets exactly the picture of the
        // current kind and clears the other six.
        for (int k = 0; k <= 6; ++k) PicCtlSetState(d, 8 + k, k == s->kind ? 1 : 0);
        DlgSetChecked(d, 21, gTplKeepTexts);
        DlgSetChecked(d, 23, gTplUseStored);
    }
}

// Runs the first step. The kind picture chosen filters the list, the selected row loads the
// wizard's theme through TemplateStepRefresh, and Next then finds the theme already in place.
// Nothing is loaded at the moment of closing.
std::int32_t TemplateStepProc(PwlWindow* d, PwlEvent* e) {
    auto* s = reinterpret_cast<TemplateStep*>(pwl_win_get_data(d));
    if (!s) return 1;
    ThmWizardRec* w = s->w;
    if (e->kind == kPwlEvCreate) {
        // The picture control gets a blank box first, so there is something to show even if the
        // list turns out empty or the first template fails to load.
        ThmPreviewBlank(d, 19);
        DlgAttachBitmaps(d, 8, kThmKindPictures, 7);
        TemplListNew(&s->list, d, 16, 17, w->templates, gTplSortOrder);
        s->listMade = true;
        // A theme exists when the user has come back from a later step, and its kind is then shown
        // again. On the first visit the kind is the one remembered in the preferences.
        if (w->theme) {
            s->kind = w->theme->kind;
        } else {
            std::uint8_t kept = 0;
            PrefsGet(&kept, 4, 58, 1);
            // The stored byte may come from anywhere, and the kind serves as an index to seven
            // pictures. A value of 9, for example, becomes kind 0.
            s->kind = kept <= 6 ? kept : 0;
        }
        TemplListSetKindFilter(&s->list, true, s->kind);
        // This must follow the kind filter, whose refill selects the first row. The template used
        // before is looked up by name, and the first row is taken if it is not in the filtered
        // list.
        if (w->templateName.empty() || !CtlListFind(d, 16, w->templateName.c_str())) CtlListSelect(d, 16, 0);
        // Set before the refresh, because loading the template copies the toggle from the theme
        // that is still in place.
        if (w->theme) ThmSetLegendToggle(w->theme, gTplUseStored ? 1 : 0);
        TemplateStepRefresh(d, s, true);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        ThmClose(d, kWizCancel);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case kWizCancel:
        case kWizNext: {
            // The kind is remembered for the next run on Cancel as well as on Next. It is narrowed
            // to a byte because the preference is stored with a length of 1.
            const std::uint8_t kind = static_cast<std::uint8_t>(s->kind);
            PrefsSet(&kind, 4, 58, 1);
            ThmClose(d, id);
            return 1;
        }
        case 15:
            ShowHelpTopic(1, kStepTemplate);
            return 1;
        case 17:
        case 18:
            ThmTemplateListEvent(&s->list, e);
            // The two buttons 17 and 18 give orders 0 and 1. The order is kept for the save and
            // apply dialogs too, which open their lists with it.
            gTplSortOrder = id - 17;
            return 1;
        case 20:
            // Restores the supplied templates when the list is empty. The list is saved before
            // ThmTemplatesInit runs and read back only if that succeeds, after which the rows are
            // rebuilt and the refresh picks up the first one.
            ThmTemplateListSave(w->templates);
            if (ThmTemplatesInit()) {
                ThmTemplateListLoad(w->templates);
                TemplListFill(&s->list);
            }
            TemplateStepRefresh(d, s, false);
            return 1;
        case 21:
            // The global is the truth here and the check box its display: the value is flipped,
            // and the refresh loads the template again under the new setting and then sets the
            // mark.
            gTplKeepTexts = !gTplKeepTexts;
            TemplateStepRefresh(d, s, true);
            return 1;
        case 23:
            gTplUseStored = !gTplUseStored;
            // The current theme must get the new value before the refresh, since
            // ThmPreviewFromTemplate hands the old theme's toggle on to the one it loads.
            if (w->theme) ThmSetLegendToggle(w->theme, gTplUseStored ? 1 : 0);
            TemplateStepRefresh(d, s, true);
            return 1;
        case 16: {
            const int code = ThmTemplateListEvent(&s->list, e);
            // A rename leads here as well as a new selection, because the wizard keeps its
            // template by name and has to pick up the name now in the selected row.
            if (code == kTplRenamed || code == kTplSelChanged) {
                w->templateChanged = 1;
                TemplateStepRefresh(d, s, true);
            } else if (code == kTplDeleted) {
                TemplateStepRefresh(d, s, false);
            } else if (code == kTplDouble) {
                w->templateName = TemplListSelText(&s->list);
                // A double click acts as Next. The file is checked first, as the list may name a
                // template whose file is no longer there; the dialog then stays open.
                if (ThmTemplateFileExists(w->templateName.c_str())) ThmClose(d, kWizNext);
            }
            return 1;
        }
        default:
            // The seven kind pictures have the ids 8 to 14, so id 12 means kind 4. A change of
            // kind reloads the theme from the first template of the new kind.
            if (id >= 8 && id <= 14) {
                s->kind = id - 8;
                TemplListSetKindFilter(&s->list, true, s->kind);
                w->templateChanged = 1;
                TemplateStepRefresh(d, s, true);
            }
            return 1;
    }
}

// Builds and runs the first step and returns the button that ended it. The label strings are
// locals that last until the dialog has closed, so definitions pointing into them stay valid while
// it runs.
int RunTemplateStep(ThmWizardRec* w) {
    const std::string title = LoadResString(kStrThemeCreateStep1);
    std::vector<std::string> kinds;
    for (int k = 0; k <= 6; ++k) kinds.push_back(ThmPart(kStrThemeKindNames, k));
    const std::string keep = ThmPart(kStrThemeStepLabels, 3), stored = ThmPart(kStrThemeStepLabels, 4);
    const std::string none = ThmPart(kStrThemeStepLabels, 5), restore = ThmPart(kStrThemeStepLabels, 6);
    const std::string byName = LoadResString(kStrTplSortByName), byUse = LoadResString(kStrTplSortByUse);
    std::vector<PwlControlDef> defs;
    defs.push_back(DialogDef(kPwlTypeModal, 40, 40, 236, 420, title.c_str(), 0));
    // Each kind a picture button with its name beside it.
    for (int k = 0; k <= 6; ++k) {
        // Positions are top, left, bottom, right, with one kind every 18 units. For kind 2 the
        // picture runs from 44 to 58 and gets id 10; its name sits 3 units lower so that the two
        // look centred on each other.
        defs.push_back(DialogDef(kPwlCtlBitmapView, 8 + 18 * k, 8, 22 + 18 * k, 31, "", 8 + k));
        defs.push_back(DialogDef(kPwlCtlText, 11 + 18 * k, 34, 21 + 18 * k, 110,
                                 kinds[static_cast<std::size_t>(k)].c_str(), 0));
    }
    defs.push_back(DialogDef(kPwlCtlListView, 8, 118, 140, 270, "", 16));
    defs.push_back(DialogDef(kPwlCtlBitmapView, 8, 276, 186, 372, "", 19));
    defs.push_back(DialogDef(kPwlCtlRadio, 144, 118, 156, 192, byName.c_str(), 17));
    defs.push_back(DialogDef(kPwlCtlRadio, 144, 194, 156, 270, byUse.c_str(), 18, kPwlCtlRadioGroupEnd));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 160, 118, 172, 270, keep.c_str(), 21));
    defs.push_back(DialogDef(kPwlCtlCheckBox, 174, 118, 186, 270, stored.c_str(), 23));
    // Lies over the area of preview 19 and starts hidden. TemplateStepRefresh shows one or the
    // other, never both.
    defs.push_back(DialogDef(kPwlCtlText, 12, 280, 40, 370, none.c_str(), 22, kPwlCtlInvisible));
    defs.push_back(DialogDef(kPwlCtlPushButton, 144, 8, 158, 110, restore.c_str(), 20, kPwlCtlInvisible));
    defs.push_back(DialogDef(kPwlCtlPushButton, 200, 118, 214, 178, LoadResString(kStrLegendNext), kWizNext,
                             kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 200, 184, 214, 244, LoadResString(kStrCancel), kWizCancel));
    defs.push_back(DialogDef(kPwlCtlPushButton, 200, 250, 214, 310, "Help", 15));
    // An empty definition ends the list. It must stay last, since only the start of the array is
    // passed on and not its length.
    defs.push_back(PwlControlDef{});
    TemplateStep s{w, {}};
    gThmWizExit = kWizCancel;
    if (!RunNumberedDialog(kStepTemplate, defs.data(), kThmWizEvents, TemplateStepProc,
                           reinterpret_cast<PwlAttrValue>(&s)))
        return kWizCancel;
    return gThmWizExit;
}

// ---- layers and columns -----------------------------------------------------------------------

bool ThmWizLayerUsable(LayerRec* l) {
    return l && !l->theme && LayerIsPlainVector(l) && !LayerIsSeamless(l);
}

// Gives an empty name for an index that has no layer.
std::string ThmWizLayerName(MapWinRec* map, int index) {
    char name[128] = {};
    if (LayerRec* l = LayerListNth(&map->content->layers, index)) LayerGetName(l, name, sizeof name);
    return name;
}

TableRec* ThmWizLayerTable(MapWinRec* map, int index) {
    LayerRec* l = LayerListNth(&map->content->layers, index);
    if (!l) return nullptr;
    // A layer that carries a theme with a table of its own answers with that table, and any other
    // layer with its source table. Null means that the index has no layer or the layer no table,
    // and callers check for it.
    if (l->theme && ThmGetTable(l->theme)) return ThmGetTable(l->theme);
    return LayerGetSourceTable(l);
}

// The layer index of the combo's chosen text (the n-th layer of that name).
int ThmWizLayerFromCombo(PwlWindow* d, int id, MapWinRec* map) {
    // Two layers may have the same name, so the row is turned into a name and a count. With layers
    // Roads, Towns, Roads all listed and row 2 chosen, one earlier row matches, and the second
    // layer called Roads is looked up. Without a choice the result is -1.
    const int chosen = DlgListChosenIndex(d, id);
    const std::string text = DlgListChosenText(d, id);
    if (chosen < 0 || text.empty()) return -1;
    PwlWindow* combo = pwl_ctl_get(d, id);
    int same = 0;
    for (int i = 0; i < chosen; ++i) {
        char other[128] = {};
        pwl_list_get_text(combo, i, other, sizeof other);
        if (text == other) ++same;
    }
    return LayerListFindByName(&map->content->layers, text.c_str(), same + 1);
}

// Fills the layer list, restores or proposes a choice and works out which map layer it stands for.
// Both the field step and the series step use it, and layerChoice keeps the row between them, so
// going back and forth does not lose the user's pick.
void ThmWizFillLayerCombo(PwlWindow* d, int id, ThmWizardRec* w) {
    std::vector<std::string> names;
    std::vector<int> indexes;
    const int count = LayerListCount(&w->map->content->layers);
    for (int i = 0; i < count; ++i)
        if (ThmWizLayerUsable(LayerListNth(&w->map->content->layers, i))) {
            names.push_back(ThmWizLayerName(w->map, i));
            indexes.push_back(i);
        }
    // The entry for the selection is offered only when the map has a selection label and the theme
    // is not a grid. It comes after the layers, so the row numbers of the layers are the same with
    // or without it.
    const bool label = !w->selectionLabel.empty() && w->theme && w->theme->kind != kThmGrid;
    if (label) names.push_back(w->selectionLabel);
    CtlComboSetItems(d, id, names, 0);
    // A negative choice means that none has been made yet. The selection is proposed if it is
    // offered; with two layers and the label, that is row 2. Otherwise the first layer is
    // proposed.
    if (w->layerChoice < 0) {
        w->layerChoice = label ? static_cast<int>(names.size()) - 1 : 0;
        const int dominant = w->theme ? ThmDominantClass(w->theme) : 0;
        // If the theme favours a class of objects, a layer whose table mainly holds that class
        // beats the first proposal. The loop does not stop at a match, so the last such layer in
        // the list wins.
        if (dominant > 0)
            for (std::size_t i = 0; i < indexes.size(); ++i) {
                TableRec* t = ThmWizLayerTable(w->map, indexes[i]);
                if (t && TableMainObjectClass(t) == dominant) w->layerChoice = static_cast<int>(i);
            }
    }
    // The kept row is applied only if the list is long enough for it, since the list can be
    // shorter than when the choice was made.
    if (w->layerChoice < static_cast<int>(names.size())) DlgListChoose(d, id, w->layerChoice);
    w->layerIndex = ThmWizLayerFromCombo(d, id, w->map);
    // The selection entry is a label and not the name of a layer, so the lookup by name cannot be
    // relied on here. Its index is asked of the map instead.
    if (label && DlgListChosenText(d, id) == w->selectionLabel)
        w->layerIndex = MapWinSelectionLayerIndex(w->map);
}

// Column filter for themes that calculate with their values. FieldStepColumns uses it for each
// kind except individual values, where text columns can be grouped as well.
Flag16 ThmWizColumnFits(const QueryColumn* c) {
    return ColumnIsNumeric(c);
}
Flag16 ThmWizColumnAny(const QueryColumn* c) {
    return ColumnIsCharOrNumeric(c);
}

// The theme's table becomes the chosen layer's; the texts are compiled and bound.
Flag16 ThmWizBindTexts(ThmWizardRec* w, const std::vector<std::string>& texts) {
    TableRec* table = ThmWizLayerTable(w->map, w->layerIndex);
    if (!table || texts.empty()) return 0;
    // The table is set before the texts are bound, because the expressions are meant to be read
    // against the chosen layer's columns. It stays set even if a text fails to compile.
    ThmSetTable(w->theme, table);
    std::vector<MemHandle> exprs;
    std::vector<const char*> ptrs;
    for (const std::string& t : texts) {
        MemHandle code = nullptr;
        if (!CompileExpressionText(t.c_str(), &code, nullptr)) {
            // One bad text fails the whole set. The codes compiled so far are still owned here and
            // have to be freed before leaving.
            for (MemHandle& h : exprs) FreeExprCode(&h);
            return 0;
        }
        exprs.push_back(code);
        ptrs.push_back(t.c_str());
    }
    const Flag16 ok = ThmBindExpressions(w->theme, exprs.data(), ptrs.data(), static_cast<int>(exprs.size()));
    // Whatever the outcome, a handle that is still set after the bind belongs to this function and
    // is freed. One that has been cleared is left alone.
    for (MemHandle& h : exprs)
        if (h) FreeExprCode(&h);
    return ok;
}

// ---- the grid file of a grid theme ------------------------------------------------------------

constexpr int kThmGridFolderKind = 69;

// The folder new grids go to: the preferences' grid folder, else the folder
// of the table the grid is made of.
std::string ThmWizGridFolder(TableRec* table) {
    char folder[kPathSize] = {};
    PrefsGetKindFolder(kThmGridFolderKind, folder, sizeof folder);
    std::string text = folder;
    // The table's own folder is used only if the preferences name none and there is a table to
    // ask.
    if (text.empty() && table) {
        char path[kPathSize] = {};
        GridTableFolder(table, path, sizeof path);
        text = path;
    }
    // A folder that is not empty ends in exactly one added slash if it had none, so a file name
    // can simply be appended. An empty one stays empty and gives a name relative to the current
    // folder.
    if (!text.empty() && text.back() != '/') text += '/';
    return text;
}

// "table_field.ext" in the grid folder, the extension that of the grid type
// the preferences name (or the grid engine's default type).
std::string ThmWizGridFileName(TableRec* table, const std::string& field) {
    if (!table) return std::string();
    std::string handler = ThmGridPrefsHandler();
    // The engine is asked only when the preferences name no type. Errors from that question are
    // cleared, because a name without an extension is an acceptable result.
    if (handler.empty()) {
        char fallback[kGridHandlerNameSize] = {};
        if (GridEngineDefaultWriteHandler(1, fallback)) handler = fallback;
        ErrClear();
    }
    char extension[32] = {};
    const bool hasExtension = !handler.empty() &&
                              GridEngineDefaultExtension(handler.c_str(), extension, sizeof extension) &&
                              extension[0];
    // The joined name is cleaned and cut to 32 characters before the extension is added, so a long
    // name never loses its extension. Alias "Rain" and field "Annual" are joined to "Rain_Annual",
    // and the extension and folder follow.
    std::string name = std::string(table->alias).substr(0, 64) + "_" + field;
    name = ThmTemplateNameCleaned(name.c_str()).substr(0, 32);
    if (hasExtension) name += std::string(".") + extension;
    return ThmWizGridFolder(table) + name;
}

void ThmWizGridWarning(MessageId id, const std::string& path) {
    ThmTemplateWarning(id, path.c_str());
}

// Whether the grid file may be written; the name is cleaned in place.
Flag16 GridFileNameCheck(std::string* path) {
    // The path is split at its last slash and the folder keeps the slash: "/data/rain.grd" gives
    // "/data/" and "rain.grd". A path without a slash is all file name, with an empty folder.
    const std::size_t slash = path->rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path->substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? *path : path->substr(slash + 1);
    if (file.empty() || PathIsFolder(path->c_str())) {
        ThmWizGridWarning(kStrThemeGridPathNoFile, *path);
        return 0;
    }
    // An empty folder means the current one, which needs a name of its own for the two tests
    // below. The path itself is left without it.
    const std::string where = folder.empty() ? std::string(".") : folder;
    if (!PathIsFolder(where.c_str())) {
        ThmWizGridWarning(kStrThemeGridFolderMissing, *path);
        return 0;
    }
    // Mode 2 asks for write access. The folder is tested and not the file, because the file
    // usually does not exist yet.
    if (PathAccess(where.c_str(), 2) != 0) {
        ThmWizGridWarning(kStrThemeGridFolderDenied, *path);
        return 0;
    }
    // Only the file part is cleaned; cleaning the whole path could damage its slashes. A name that
    // consisted entirely of unusable characters is empty now and is refused like a missing one.
    const std::string cleaned = ThmTemplateNameCleaned(file.c_str());
    if (cleaned.empty()) {
        ThmWizGridWarning(kStrThemeGridPathNoFile, *path);
        return 0;
    }
    *path = folder + cleaned;
    // The grid will be opened under the alias made from its path. If a table is already open under
    // that alias, the name is refused instead of replacing a file that is in use.
    char alias[kPathSize] = {};
    PathToAlias(path->c_str(), alias);
    TableRec* open = nullptr;
    if (FindTableByName(alias, nullptr, &open) && open) {
        ThmWizGridWarning(kStrThemeGridFileOpen, *path);
        return 0;
    }
    // Not finding a table is the good outcome here, so any error the search has queued must not
    // show up later.
    ErrClear();
    char companion[kPathSize] = {};
    PathCompanionName(companion, path->c_str());
    // Either file counts as an existing grid, the grid itself or its companion. The user's answer
    // to the question about replacing it is then the result of the whole check.
    if (PathAccess(path->c_str(), 0) == 0 || PathAccess(companion, 0) == 0)
        return ThmTemplateMessage(kStrThemeGridReplace, path->c_str());
    return 1;
}

// ---- step 5060: layer and field -----------------------------------------------------------------

struct FieldStep {
    ThmWizardRec* w;
    std::string layerText;
    bool grid = false;
};

// Proposes a grid file name from the chosen table and column. It overwrites what the field holds,
// so it is called when the layer or the column changes and not after every event. Without a column
// the field is emptied.
void FieldStepGridName(PwlWindow* d, FieldStep* s) {
    if (!s->grid) return;
    const std::string field = DlgListChosenText(d, 9);
    DlgSetItemText(d, 17,
                   field.empty()
                       ? ""
                       : ThmWizGridFileName(ThmWizLayerTable(s->w->map, s->w->layerIndex), field).c_str());
}

// Fills the column list from the chosen layer's table and selects the theme's first expression
// again if it has one. It also notes the layer text, by which FieldStepProc later recognises a
// real change of layer.
void FieldStepColumns(PwlWindow* d, FieldStep* s) {
    ThmWizardRec* w = s->w;
    TableRec* t = ThmWizLayerTable(w->map, w->layerIndex);
    const bool values = w->theme->kind == kThmValues;
    DlgFillColumnList(d, 9, &t, t ? 1 : 0, values ? ThmWizColumnAny : ThmWizColumnFits, 0);
    char text[257] = {};
    int type = 0;
    if (ThmGetExprTextFor(w->theme, 0, text, sizeof text, &type) && text[0]) DlgSelectListText(d, 9, text);
    s->layerText = DlgListChosenText(d, 8);
    FieldStepGridName(d, s);
}

// Runs after every control event that leaves the dialog open. Next needs a chosen column. The
// ignore box is set from the theme and not from the user's click, so it shows what the theme has
// really taken.
void FieldStepUpdate(PwlWindow* d, FieldStep* s) {
    DlgEnableControl(d, kWizNext, !DlgListChosenText(d, 9).empty());
    DlgEnableControl(d, 10, s->w->theme->kind != kThmDotDensity);
    DlgSetChecked(d, 10, ThmHasIgnoreValue(s->w->theme) != 0);
}

// The tables of the map's region layers a grid can be clipped to, after "None".
void FieldStepClipTables(PwlWindow* d, ThmWizardRec* w) {
    // "None" takes row 0, so a row above 0 always stands for a table.
    std::vector<std::string> names{LoadResString(kStrSampleNone)};
    const int count = LayerListCount(&w->map->content->layers);
    for (int i = 0; i < count; ++i) {
        LayerRec* l = LayerListNth(&w->map->content->layers, i);
        TableRec* t = l && !l->theme && LayerIsPlainVector(l) ? LayerGetSourceTable(l) : nullptr;
        // The clip table's name has to be a valid identifier, and several layers of one table give
        // a single row.
        if (!t || TableMainObjectClass(t) != 3 || !IsValidIdentifier(t->alias)) continue;
        if (std::find(names.begin(), names.end(), std::string(t->alias)) == names.end())
            names.push_back(t->alias);
    }
    CtlComboSetItems(d, 13, names, 0);
    const char* kept = ThmGridClipTable(w->theme);
    int at = 0;
    // The search starts at 1 so that a table is never confused with the "None" entry. If the
    // theme's clip table is not offered on this map, row 0 stays chosen and the theme's setting is
    // cleared, which keeps list and theme in agreement.
    for (std::size_t i = 1; i < names.size(); ++i)
        if (StrEqualNoCase(names[i].c_str(), kept)) at = static_cast<int>(i);
    DlgListChoose(d, 13, at);
    if (at == 0) ThmGridSetClipTable(w->theme, "");
}

// Runs the layer and field step. Choices are collected in the wizard record and the theme, but the
// expression is compiled and bound only on Next; if that or the grid file name fails, the dialog
// stays open.
std::int32_t FieldStepProc(PwlWindow* d, PwlEvent* e) {
    auto* s = reinterpret_cast<FieldStep*>(pwl_win_get_data(d));
    if (!s) return 1;
    ThmWizardRec* w = s->w;
    if (e->kind == kPwlEvCreate) {
        // The order matters: the layer list decides layerIndex, the columns come from that layer's
        // table, and the state of Next depends on the column list.
        ThmWizFillLayerCombo(d, 8, w);
        FieldStepColumns(d, s);
        if (s->grid) FieldStepClipTables(d, w);
        FieldStepUpdate(d, s);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        ThmClose(d, kWizCancel);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 8:
            // An event that leaves the layer text as it was is passed over. Refilling the columns
            // for it would discard the column the user has picked.
            if (DlgListChosenText(d, 8) != s->layerText) {
                w->layerChoice = DlgListChosenIndex(d, 8);
                w->layerIndex = ThmWizLayerFromCombo(d, 8, w->map);
                if (!w->selectionLabel.empty() && DlgListChosenText(d, 8) == w->selectionLabel)
                    w->layerIndex = MapWinSelectionLayerIndex(w->map);
                w->templateChanged = 1;
                FieldStepColumns(d, s);
            }
            break;
        case 9:
            w->templateChanged = 1;
            FieldStepGridName(d, s);
            break;
        case 10:
            ThmSetIgnoreValue(w->theme, 0, DlgIsChecked(d, 10) ? 1 : 0);
            break;
        case 11:
            ShowHelpTopic(1, s->grid ? kStepGridField : kStepField);
            break;
        case 13: {
            const std::string chosen = DlgListChosenText(d, 13);
            ThmGridSetClipTable(w->theme, StrEqualNoCase(chosen.c_str(), LoadResString(kStrSampleNone))
                                              ? ""
                                              : chosen.c_str());
            break;
        }
        case kWizBack:
        case kWizNext: {
            // Both buttons remember the layer row and whether the selection was meant, so the
            // choice is still there when the user returns. Back skips the binding below and can
            // leave without a column.
            w->layerChoice = DlgListChosenIndex(d, 8);
            ThmSetOnSelection(w->theme,
                              DlgListChosenText(d, 8) == w->selectionLabel && !w->selectionLabel.empty());
            if (id == kWizNext) {
                TableRec* t = ThmWizLayerTable(w->map, w->layerIndex);
                char column[260] = {};
                // The table, the column and the binding must all succeed before the step can end.
                // Otherwise the queued errors are shown and the user can choose again.
                if (!t || !DlgGetChosenColumn(d, 9, -1, &t, 1, column, sizeof column) ||
                    !ThmWizBindTexts(w, {column})) {
                    ErrFlush(0);
                    break;
                }
                if (s->grid) {
                    // The grid file the theme is made into; its folder is where the next grid goes.
                    std::string path = DlgControlText(d, 17);
                    if (!GridFileNameCheck(&path)) {
                        // The check may have cleaned the name before refusing it, so the field is
                        // given the path that the warning was about.
                        DlgSetItemText(d, 17, path.c_str());
                        break;
                    }
                    // The theme carries the path on to ThemeGridApplyNew, which later finds the
                    // new layer by the alias made from it.
                    ThmGridSetInfoText(w->theme, path.c_str());
                    PrefsSetKindFolder(kThmGridFolderKind, path.c_str());
                }
            }
            ThmClose(d, id);
            return 1;
        }
        case kWizCancel:
            ThmClose(d, kWizCancel);
            return 1;
        default:
            break;
    }
    FieldStepUpdate(d, s);
    return 1;
}

int RunFieldStep(ThmWizardRec* w) {
    const std::string title = LoadResString(kStrThemeCreateStep2);
    const std::string table = ThmPart(kStrThemeStepLabels, 0), field = ThmPart(kStrThemeStepLabels, 1);
    const std::string ignore = ThmPart(kStrThemeStepLabels, 2);
    const std::string gridFile = LoadResString(kStrThemeGridFileLabel);
    const std::string clipTo = LoadResString(kStrThemeGridClipLabel);
    const bool grid = w->theme && w->theme->kind == kThmGrid;
    // A grid theme also names the grid file it is made into and the table it
    // is clipped to, each on a row of its own.
    const int low = grid ? 48 : 0;
    std::vector<PwlControlDef> defs = {
        DialogDef(kPwlTypeModal, 40, 40, 150 + low, 360, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 60, table.c_str(), 20),
        DialogDef(kPwlCtlListButton, 8, 64, 100, 300, "", 8),
        DialogDef(kPwlCtlText, 34, 8, 44, 60, field.c_str(), 21),
        DialogDef(kPwlCtlListButton, 32, 64, 124, 300, "", 9),
        DialogDef(kPwlCtlCheckBox, 58, 64, 70, 300, ignore.c_str(), 10),
        DialogDef(kPwlCtlPushButton, 84 + low, 40, 98 + low, 100, LoadResString(kStrLegendBack), kWizBack),
        DialogDef(kPwlCtlPushButton, 84 + low, 106, 98 + low, 166, LoadResString(kStrLegendNext), kWizNext,
                  kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 84 + low, 172, 98 + low, 232, LoadResString(kStrCancel), kWizCancel),
        DialogDef(kPwlCtlPushButton, 84 + low, 238, 98 + low, 298, "Help", 11),
    };
    if (grid) {
        defs.push_back(DialogDef(kPwlCtlText, 82, 8, 92, 60, gridFile.c_str(), 22));
        defs.push_back(DialogDef(kPwlCtlEdit, 80, 64, 92, 340, "", 17));
        defs.push_back(DialogDef(kPwlCtlText, 106, 8, 116, 60, clipTo.c_str(), 23));
        defs.push_back(DialogDef(kPwlCtlListButton, 104, 64, 196, 300, "", 13));
    }
    defs.push_back(PwlControlDef{});
    FieldStep s{w, {}, grid};
    gThmWizExit = kWizCancel;
    // Both forms share one procedure. The dialog number differs, and with it the help topic shown.
    if (!RunNumberedDialog(grid ? kStepGridField : kStepField, defs.data(), kThmWizEvents, FieldStepProc,
                           reinterpret_cast<PwlAttrValue>(&s)))
        return kWizCancel;
    return gThmWizExit;
}

// ---- step 5070: chart series ------------------------------------------------------------------

struct SeriesStep {
    ThmWizardRec* w;
    ListPairRec pair;
    std::string layerText;
};

// Sets the list pair up for the chosen layer's table and empties the chosen side. On first
// opening, the theme's own expressions are put back as the chosen series.
void SeriesStepTable(PwlWindow* d, SeriesStep* s, bool fromTheme) {
    ThmWizardRec* w = s->w;
    s->pair.table = ThmWizLayerTable(w->map, w->layerIndex);
    if (PwlWindow* chosen = pwl_ctl_get(d, 10)) pwl_list_clear(chosen);
    ListPairInit(&s->pair, kStrListPairAdd, kStrListPairRemove, kStrListPairUp, kStrListPairDown);
    // The theme's texts are restored only if the theme is bound to this very table, as they name
    // columns that another table need not have.
    if (fromTheme && s->pair.table && ThmGetTable(w->theme) == s->pair.table) {
        std::vector<std::string> texts;
        for (int i = 0; i < ThmExprCount(w->theme); ++i) {
            char text[257] = {};
            int type = 0;
            if (ThmGetExprTextFor(w->theme, i, text, sizeof text, &type) && text[0]) texts.push_back(text);
        }
        if (!texts.empty()) {
            NodeListToListCtl(texts, pwl_ctl_get(d, 10));
            // The source list was filled by ListPairInit while nothing was chosen, so it is filled
            // again now that the chosen side has its items.
            ListPairFillSource(&s->pair);
        }
    }
    s->layerText = DlgListChosenText(d, 6);
}

// Next needs at least one chosen series, as a chart without any would have nothing to draw. This
// runs after each event that does not close the dialog.
void SeriesStepButtons(PwlWindow* d, SeriesStep* s) {
    DlgListButtonsUpdate(&s->pair);
    PwlWindow* chosen = pwl_ctl_get(d, 10);
    DlgEnableControl(d, kWizNext, chosen && pwl_list_count(chosen) > 0);
}

std::int32_t SeriesStepProc(PwlWindow* d, PwlEvent* e) {
    auto* s = reinterpret_cast<SeriesStep*>(pwl_win_get_data(d));
    if (!s) return 1;
    ThmWizardRec* w = s->w;
    if (e->kind == kPwlEvCreate) {
        ThmWizFillLayerCombo(d, 6, w);
        // The pair works entirely by these ids, and all of them must be set before SeriesStepTable
        // initialises it. The maximum of 30 is the same limit that is applied when the step ends.
        s->pair.dialog = d;
        s->pair.sourceId = 7;
        s->pair.chosenId = 10;
        s->pair.addId = 8;
        s->pair.removeId = 9;
        s->pair.upId = 11;
        s->pair.downId = 12;
        s->pair.flags = kPairCopy | kPairTake | kPairNumeric;
        s->pair.filter = ColumnIsNumeric;
        s->pair.maximum = 30;
        SeriesStepTable(d, s, true);
        w->templateChanged = 1;
        SeriesStepButtons(d, s);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        ThmClose(d, kWizCancel);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 6:
            // Choosing another layer starts with an empty series list, since the columns chosen so
            // far belong to the old table. The same text again changes nothing.
            if (DlgListChosenText(d, 6) != s->layerText) {
                w->layerChoice = DlgListChosenIndex(d, 6);
                w->layerIndex = ThmWizLayerFromCombo(d, 6, w->map);
                SeriesStepTable(d, s, false);
                w->templateChanged = 1;
            }
            break;
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            DlgListMoveItems(&s->pair, id, (id == 7 || id == 10) && e->control.a ? 1 : 0);
            w->templateChanged = 1;
            break;
        case 13:
            ShowHelpTopic(1, kStepSeries);
            break;
        case kWizBack:
        case kWizNext: {
            w->layerChoice = DlgListChosenIndex(d, 6);
            ThmSetOnSelection(w->theme,
                              DlgListChosenText(d, 6) == w->selectionLabel && !w->selectionLabel.empty());
            std::vector<std::string> chosen;
            ListCtlToNodeList(&chosen, pwl_ctl_get(d, 10));
            // Back as well as Next writes the chosen series into the theme, so they are there
            // again when the user returns. With an empty list the theme's expressions are left
            // alone; only Back can get here that way, as Next is disabled.
            if (!chosen.empty()) {
                if (chosen.size() > 30) chosen.resize(30);
                // The theme needs room for the right number of series before the expressions are
                // bound to them. If that fails, the dialog stays open.
                if (!ThmSetSeriesCount(w->theme, static_cast<int>(chosen.size()))) break;
                std::vector<std::string> texts;
                for (const std::string& c : chosen) {
                    char text[260] = {};
                    TableRec* t = s->pair.table;
                    // The list shows column names, while the theme needs expression texts. If no
                    // text can be made for an item, the item itself is used and the compile step
                    // decides whether it is acceptable.
                    texts.push_back(PickerColumnText(c.c_str(), &t, 1, text, sizeof text) ? text : c);
                }
                if (!ThmWizBindTexts(w, texts)) {
                    ErrFlush(0);
                    break;
                }
            }
            ThmClose(d, id);
            return 1;
        }
        case kWizCancel:
            ThmClose(d, kWizCancel);
            return 1;
        default:
            break;
    }
    SeriesStepButtons(d, s);
    return 1;
}

int RunSeriesStep(ThmWizardRec* w) {
    const std::string title = LoadResString(kStrThemeCreateStep2);
    const std::string table = ThmPart(kStrThemeStepLabels, 0);
    const std::string fields = LoadResString(kStrThemeSeriesFields),
                      chosen = LoadResString(kStrThemeSeriesChosen);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 216, 370, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 60, table.c_str(), 20),
        DialogDef(kPwlCtlListButton, 4, 64, 80, 230, "", 6),
        DialogDef(kPwlCtlText, 24, 8, 34, 120, fields.c_str(), 21),
        DialogDef(kPwlCtlListBox, 36, 8, 150, 120, "", 7),
        DialogDef(kPwlCtlPushButton, 44, 128, 58, 196, "", 8),
        DialogDef(kPwlCtlPushButton, 62, 128, 76, 196, "", 9),
        DialogDef(kPwlCtlPushButton, 88, 128, 102, 196, "", 11),
        DialogDef(kPwlCtlPushButton, 106, 128, 120, 196, "", 12),
        DialogDef(kPwlCtlText, 24, 204, 34, 320, chosen.c_str(), 22),
        DialogDef(kPwlCtlListBox, 36, 204, 150, 320, "", 10),
        DialogDef(kPwlCtlPushButton, 160, 64, 174, 124, LoadResString(kStrLegendBack), kWizBack),
        DialogDef(kPwlCtlPushButton, 160, 130, 174, 190, LoadResString(kStrLegendNext), kWizNext,
                  kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 160, 196, 174, 256, LoadResString(kStrCancel), kWizCancel),
        DialogDef(kPwlCtlPushButton, 160, 262, 174, 320, "Help", 13),
        PwlControlDef{},
    };
    SeriesStep s{w, {}, {}};
    gThmWizExit = kWizCancel;
    if (!RunNumberedDialog(kStepSeries, defs, kThmWizEvents, SeriesStepProc,
                           reinterpret_cast<PwlAttrValue>(&s)))
        return kWizCancel;
    return gThmWizExit;
}

// ---- the template dialogs of the settings step ---------------------------------------------------

struct TemplateSaveDlg {
    ThmWizardRec* w;
    TemplateListControl list;
};

std::int32_t TemplateSaveProc(PwlWindow* d, PwlEvent* e) {
    auto* s = reinterpret_cast<TemplateSaveDlg*>(pwl_win_get_data(d));
    if (!s) return 1;
    ThmWizardRec* w = s->w;
    if (e->kind == kPwlEvCreate) {
        TemplListNew(&s->list, d, 4, 8, w->templates, gTplSortOrder);
        // The limit of 64 characters matches the name buffers of 65 bytes used for templates in
        // this dialog and in the list control.
        DlgLimitText(d, 5, 64);
        DlgSetItemText(d, 5, w->templateName.c_str());
        DlgSetChecked(d, 7, ThmLegendHasUserTexts(w->theme) != 0);
        DlgSetChecked(d, 10, ThmValuesNumeric(w->theme) != 0);
        DlgEnableControl(d, 10, w->theme->kind == kThmValues);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id == 4 || id == 8 || id == 9) {
        const int code = ThmTemplateListEvent(&s->list, e);
        if (id != 4) gTplSortOrder = id - 8;
        // Selecting a row copies its name into the edit field, which makes replacing an existing
        // template a matter of one click and OK.
        if (code == kTplSelChanged) DlgSetItemText(d, 5, TemplListSelText(&s->list).c_str());
        return 1;
    }
    if (id == 10) {
        ThmValuesSetNumeric(w->theme, DlgIsChecked(d, 10) ? 1 : 0);
        return 1;
    }
    if (id == 6) {
        ShowHelpTopic(1, 5085);
        return 1;
    }
    if (id == 2) {
        pwl_win_destroy(d);
        return 1;
    }
    if (id != 1) return 1;
    char name[65] = {};
    // From here on OK works in a strict order: check the name, ask before replacing, save the
    // file, and only then enter the name in the list. Each failure leaves the dialog open with the
    // list unchanged.
    StrCopyBounded(name, DlgControlText(d, 5).c_str(), sizeof name);
    if (!ThmTemplateNameCheck(name, sizeof name)) return 1;
    if (ThmTemplateFileExists(name) && !ThmTemplateMessage(kStrTplConfirmReplace, name)) return 1;
    // Only the second option is the user's, from check box 7; the others are always on.
    const TemplateSaveOptions o{1, static_cast<std::int16_t>(DlgIsChecked(d, 7) ? 1 : 0), 1, 1, 1};
    if (!ThmTemplateSave(name, &o, w->theme)) {
        ErrFlush(0);
        return 1;
    }
    // The template is added with the theme's kind, by which the filtered lists find it, and is
    // then touched as just used. The wizard takes over the new name as its current template.
    ThmTemplateListAdd(w->templates, name, w->theme->kind);
    ThmTemplateTouch(w->templates, name);
    w->templateName = name;
    pwl_win_destroy(d);
    return 1;
}

void RunTemplateSaveDialog(ThmWizardRec* w) {
    const std::string title = LoadResString(kStrTplSaveTitle), name = LoadResString(kStrTplNameLabel);
    const std::string texts = LoadResString(kStrTplSaveTexts), numeric = LoadResString(kStrTplSaveNumeric);
    const std::string byName = LoadResString(kStrTplSortByName), byUse = LoadResString(kStrTplSortByUse);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 236, 330, title.c_str(), 0),
        DialogDef(kPwlCtlListView, 8, 8, 110, 272, "", 4),
        DialogDef(kPwlCtlRadio, 114, 8, 126, 130, byName.c_str(), 8),
        DialogDef(kPwlCtlRadio, 114, 136, 126, 272, byUse.c_str(), 9, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 132, 8, 142, 60, name.c_str(), 11),
        DialogDef(kPwlCtlEdit, 130, 64, 144, 272, "", 5),
        DialogDef(kPwlCtlCheckBox, 150, 8, 162, 272, texts.c_str(), 7),
        DialogDef(kPwlCtlCheckBox, 164, 8, 176, 272, numeric.c_str(), 10),
        DialogDef(kPwlCtlPushButton, 184, 80, 198, 140, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 184, 146, 198, 206, LoadResString(kStrCancel), 2),
        DialogDef(kPwlCtlPushButton, 184, 212, 198, 272, "Help", 6),
        PwlControlDef{},
    };
    TemplateSaveDlg s{w, {}};
    RunNumberedDialog(5085, defs, kThmWizEvents, TemplateSaveProc, reinterpret_cast<PwlAttrValue>(&s));
}

// The apply dialog's state. It never works on the wizard's theme directly: clone holds the theme
// as it would be with the selected template, and it is owned here until TemplateApplyTake hands it
// over.
struct TemplateApplyDlg {
    ThmWizardRec* w;
    TemplateListControl list;
    ThemeRec* clone = nullptr;
    std::string name;
};

// Builds the trial theme for the selected template and sets the buttons to match. It runs again
// after each change of selection or check box, always starting from a fresh copy of the wizard's
// theme, so trying several templates in turn does not mix their styles.
void TemplateApplyShow(PwlWindow* d, TemplateApplyDlg* s) {
    const bool any = CtlListCount(d, 4) > 0;
    DlgEnableControl(d, 1, any);
    DlgShowControl(d, 10, any ? 1 : 0);
    DlgShowControl(d, 12, any ? 1 : 0);
    DlgShowControl(d, 9, any ? 0 : 1);
    // The last trial is dropped first. If the load below fails, clone stays null and OK is
    // disabled, so an earlier template cannot be applied under a new name.
    ThmFreeHandle(&s->clone);
    s->name = TemplListSelText(&s->list);
    ThemeRec* loaded = nullptr;
    if (s->name.empty() || !ThmTemplateLoad(s->name.c_str(), &loaded)) {
        ErrClear();
        DlgEnableControl(d, 1, false);
        return;
    }
    s->clone = ThmClone(s->w->theme);
    // Only what fits is copied from the template onto the copy of the theme, which keeps its own
    // table and expressions from the clone. If the two do not match, the copy is thrown away.
    if (s->clone && ThmCopyCompatible(s->clone, loaded)) {
        ThmSetLegendToggle(s->clone, gTplUseStored ? 1 : 0);
        if (!gTplKeepTexts) ThmClearLegendValid(s->clone);
        if (s->clone->kind == kThmBars || s->clone->kind == kThmPies)
            ThmSetSizeUnits(&s->w->zoom, &s->clone->s);
    } else {
        ThmFreeHandle(&s->clone);
        DlgEnableControl(d, 1, false);
    }
    DlgEnableControl(d, 10, ThmLegendHasUserTexts(loaded) != 0);
    DlgEnableControl(d, 12, ThmGetShortFlag(loaded) != 0);
    // The loaded template was needed only as a source and is freed on both outcomes.
    ThmFreeHandle(&loaded);
}

void TemplateApplyTake(PwlWindow* d, TemplateApplyDlg* s) {
    // A double click can arrive here while OK is disabled, for instance on a template that would
    // not load. Without a trial theme there is nothing to take.
    if (!s->clone) return;
    ThmFreeHandle(&s->w->theme);
    // Ownership moves from the dialog to the wizard. Clearing clone is essential, because
    // RunTemplateApplyDialog frees whatever is left there when the dialog has closed.
    s->w->theme = s->clone;
    s->clone = nullptr;
    // Asks for the default styles to be worked out again; the settings step sees this request when
    // its own event goes on after this dialog.
    DlgSetModeValue(1);
    ThmTemplateTouch(s->w->templates, s->name.c_str());
    s->w->templateName = s->name;
    pwl_win_destroy(d);
}

std::int32_t TemplateApplyProc(PwlWindow* d, PwlEvent* e) {
    auto* s = reinterpret_cast<TemplateApplyDlg*>(pwl_win_get_data(d));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        TemplListNew(&s->list, d, 4, 5, s->w->templates, gTplSortOrder);
        // Only templates of the theme's own kind are offered, because the theme on the map is to
        // keep its kind.
        TemplListSetKindFilter(&s->list, true, s->w->theme->kind);
        DlgSetChecked(d, 10, gTplKeepTexts);
        DlgSetChecked(d, 12, gTplUseStored);
        TemplateApplyShow(d, s);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 4:
        case 5:
        case 6: {
            const int code = ThmTemplateListEvent(&s->list, e);
            // Here the sort buttons are 5 and 6, so the order is the id less 5. The save dialog
            // has them at 8 and 9 and subtracts 8.
            if (id != 4) gTplSortOrder = id - 5;
            if (code == kTplDouble) {
                TemplateApplyTake(d, s);
                return 1;
            }
            // Sorting, renaming and deleting can all change which row is selected, so each of them
            // leads to a new trial theme.
            if (code != kTplNothing) TemplateApplyShow(d, s);
            return 1;
        }
        case 1:
            TemplateApplyTake(d, s);
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 8:
            ShowHelpTopic(1, 5087);
            return 1;
        case 9:
            ThmTemplateListSave(s->w->templates);
            if (ThmTemplatesInit()) {
                ThmTemplateListLoad(s->w->templates);
                TemplListFill(&s->list);
            }
            TemplateApplyShow(d, s);
            return 1;
        case 10:
            gTplKeepTexts = DlgIsChecked(d, 10);
            TemplateApplyShow(d, s);
            return 1;
        case 12:
            gTplUseStored = DlgIsChecked(d, 12);
            TemplateApplyShow(d, s);
            return 1;
        default:
            return 1;
    }
}

void RunTemplateApplyDialog(ThmWizardRec* w) {
    const std::string title = LoadResString(kStrTplApplyTitle);
    const std::string keep = ThmPart(kStrThemeStepLabels, 3), stored = ThmPart(kStrThemeStepLabels, 4);
    const std::string restore = ThmPart(kStrThemeStepLabels, 6);
    const std::string byName = LoadResString(kStrTplSortByName), byUse = LoadResString(kStrTplSortByUse);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 222, 330, title.c_str(), 0),
        DialogDef(kPwlCtlListView, 8, 8, 110, 272, "", 4),
        DialogDef(kPwlCtlRadio, 114, 8, 126, 130, byName.c_str(), 5),
        DialogDef(kPwlCtlRadio, 114, 136, 126, 272, byUse.c_str(), 6, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 132, 8, 144, 272, keep.c_str(), 10),
        DialogDef(kPwlCtlCheckBox, 146, 8, 158, 272, stored.c_str(), 12),
        DialogDef(kPwlCtlPushButton, 132, 8, 146, 150, restore.c_str(), 9, kPwlCtlInvisible),
        DialogDef(kPwlCtlPushButton, 170, 80, 184, 140, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 170, 146, 184, 206, LoadResString(kStrCancel), 2),
        DialogDef(kPwlCtlPushButton, 170, 212, 184, 272, "Help", 8),
        PwlControlDef{},
    };
    // The trial theme lives in this local record. The free after the dialog covers Cancel and
    // closing; after OK the pointer is already null.
    TemplateApplyDlg s{w, {}, nullptr, {}};
    RunNumberedDialog(5087, defs, kThmWizEvents, TemplateApplyProc, reinterpret_cast<PwlAttrValue>(&s));
    ThmFreeHandle(&s.clone);
}

// ---- step 5080: the settings -------------------------------------------------------------------

// Whether the grid theme's interpolator is among the plug-ins.
bool GridInterpolatorKnown(const ThemeRec* theme) {
    const char* name = ThmGridInterpolatorName(theme);
    InterpolatorPlugin* plugin = name && name[0] ? InterpolatorFind(name) : nullptr;
    if (!plugin) return false;
    // Finding the plug-in yields a reference that must be given back. Only its existence is of
    // interest here.
    plugin->Release();
    return true;
}

// The settings step needs no state beyond the wizard record, since each change goes straight into
// its theme.
struct SettingsStep {
    ThmWizardRec* w;
};

// Runs after the dialog is created and after each button that leaves it open. It shows the legend
// order the theme now has, which a subdialog may have changed, and carries out a pending request
// for default styles.
void SettingsAfterEvent(PwlWindow* d, ThmWizardRec* w) {
    // A dot density theme has no classes to put in order, so both buttons are disabled for it.
    if (w->theme->kind == kThmDotDensity) {
        DlgEnableControl(d, 10, false);
        DlgEnableControl(d, 11, false);
    } else {
        const bool up = ThmLegendAscending(w->theme) != 0;
        DlgSetChecked(d, 10, up);
        DlgSetChecked(d, 11, !up);
    }
    if (gThmPreviewChanged) {
        ThmDefaultStyles(w->theme);
        gThmPreviewChanged = 0;
    }
}

// Runs the settings step for a new theme and for an existing one. The subdialogs change the
// wizard's theme directly, and undoing them on Cancel is left to ThemeWizardPrepare, which holds a
// copy made before the dialog opened.
std::int32_t SettingsStepProc(PwlWindow* d, PwlEvent* e) {
    auto* s = reinterpret_cast<SettingsStep*>(pwl_win_get_data(d));
    if (!s) return 1;
    ThmWizardRec* w = s->w;
    if (e->kind == kPwlEvCreate) {
        const int k = w->theme->kind;
        // Ranges and dot density have settings of their own; every kind but
        // dot density a styles dialog; every kind a legend.
        // A new grid theme without an interpolator makes its grid by inverse distance weighting.
        if (k == kThmGrid && w->wizard && !ThmGridInterpolatorName(w->theme)[0]) ThmGridIdwDefaults(w->theme);
        // A grid's settings are its interpolator's, found among the plug-ins.
        DlgEnableControl(
            d, 7,
            k == kThmDotDensity || k == kThmRanges || (k == kThmGrid && GridInterpolatorKnown(w->theme)));
        DlgEnableControl(d, 8, k != kThmDotDensity);
        DlgEnableControl(d, 9, k != kThmGrid);
        DlgSetItemText(d, 7,
                       LoadResString(k == kThmRanges ? kStrThemeRangesButton : kStrThemeSettingsButton));
        // Outside the wizard there is no earlier step, so Back is hidden. Loading a template is
        // offered only there, because in the wizard the first step already does that.
        if (!w->wizard) DlgShowControl(d, kWizBack, 0);
        DlgEnableControl(d, 14, w->wizard == 0);
        DlgSetModeValue(1);
        SettingsAfterEvent(d, w);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        ThmClose(d, kWizCancel);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case kWizFinish:
            // Range and individual value themes can be compared with the saved copy, so OK without
            // a change yields 0 and the map is not redone. Other kinds always count as changed,
            // and a change of the legend overrides an equal comparison.
            if (w->theme->kind == kThmRanges)
                w->changedResult = ThmCompareRanges(w->theme, w->saved, 1) ? 0 : 1;
            else if (w->theme->kind == kThmValues)
                w->changedResult = ThmCompareValues(w->theme, w->saved) ? 0 : 1;
            else
                w->changedResult = 1;
            if (w->legendChanged) w->changedResult = 1;
            // Tells ThemePropsFromWindow that the user accepted, as a result of its own beside the
            // exit code.
            w->settingsConfirmed = 1;
            ThmClose(d, kWizFinish);
            return 1;
        case kWizCancel:
        case kWizBack:
            ThmClose(d, e->control.id);
            return 1;
        case 10:
        case 11:
            ThmSetLegendAscending(w->theme, e->control.id == 10 ? 1 : 0);
            // A new legend order asks for the default styles again, which the call after this
            // switch carries out at once.
            DlgSetModeValue(1);
            break;
        case 8:
            if (w->theme->kind == kThmRanges) ThmRangesStyleDialog(w->theme);
            if (w->theme->kind == kThmValues) ThmValuesStyleDialog(w->theme);
            if (w->theme->kind == kThmPies) ThmPieStyleDialog(w->theme);
            if (w->theme->kind == kThmBars) ThmBarStyleDialog(w->theme);
            if (w->theme->kind == kThmGraduated) GradSymbolOptionsDialog(w->theme);
            // For a grid the styles are renewed only if its dialog reports success, so cancelling
            // it has no effect.
            if (w->theme->kind == kThmGrid && GridThemeOptionsDialog(w->theme)) DlgSetModeValue(1);
            DlgFocusControl(d, kWizFinish);  // Return then takes the settings as they stand
            break;
        case 9:
            ThmLegendDialog(w);
            DlgFocusControl(d, kWizFinish);
            break;
        case 7:
            if (w->theme->kind == kThmDotDensity) DotDensityDialog(w->theme);
            if (w->theme->kind == kThmRanges) ThmRangesDialog(w->theme);
            if (w->theme->kind == kThmGrid) ThmGridCreateDialogRun(d, w->theme, w->map);
            DlgFocusControl(d, kWizFinish);
            break;
        case 12:
            ShowHelpTopic(1, kStepSettings);
            break;
        case 13: {
            char folder[260] = {};
            ThmTemplateFolder(folder, sizeof folder);
            // Saving needs a folder that can be written to. Testing it before the dialog opens
            // spares the user from choosing a name for nothing.
            if (PathAccess(folder, 2) != 0)
                ThmTemplateWarning(kStrTplFolderReadOnly, nullptr);
            else
                RunTemplateSaveDialog(w);
            break;
        }
        case 14:
            RunTemplateApplyDialog(w);
            break;
        default:
            break;
    }
    SettingsAfterEvent(d, w);
    return 1;
}

// Runs the settings dialog and leaves the result in gThmWizExit instead of returning it. A dialog
// that cannot be run counts as Cancel, so that ThemeWizardPrepare puts the saved theme back.
void RunSettingsDialog(ThmWizardRec* w) {
    const std::string title = LoadResString(w->wizard ? kStrThemeCreateStep3 : kStrThemeModifyTitle);
    const std::string up = LoadResString(kStrThemeLegendAscending),
                      down = LoadResString(kStrThemeLegendDescending);
    const std::string styles = LoadResString(kStrThemeStylesButton),
                      legend = LoadResString(kStrThemeLegendButton);
    const std::string save = LoadResString(kStrTplSaveButton), load = LoadResString(kStrTplLoadButton);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 170, 330, title.c_str(), 0),
        DialogDef(kPwlCtlPushButton, 8, 8, 22, 120, "", 7),
        DialogDef(kPwlCtlPushButton, 26, 8, 40, 120, styles.c_str(), 8),
        DialogDef(kPwlCtlPushButton, 44, 8, 58, 120, legend.c_str(), 9),
        DialogDef(kPwlCtlRadio, 8, 130, 20, 272, up.c_str(), 10),
        DialogDef(kPwlCtlRadio, 22, 130, 34, 272, down.c_str(), 11, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 70, 8, 84, 120, save.c_str(), 13),
        DialogDef(kPwlCtlPushButton, 70, 130, 84, 272, load.c_str(), 14),
        DialogDef(kPwlCtlPushButton, 100, 16, 114, 76, LoadResString(kStrLegendBack), kWizBack),
        DialogDef(kPwlCtlPushButton, 100, 82, 114, 142, "OK", kWizFinish, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 100, 148, 114, 208, LoadResString(kStrCancel), kWizCancel),
        DialogDef(kPwlCtlPushButton, 100, 214, 114, 274, "Help", 12),
        PwlControlDef{},
    };
    SettingsStep s{w};
    gThmWizExit = kWizCancel;
    if (!RunNumberedDialog(kStepSettings, defs, kThmWizEvents, SettingsStepProc,
                           reinterpret_cast<PwlAttrValue>(&s)))
        gThmWizExit = kWizCancel;
}

// The legend frame of the new theme layer: added to the map's cartographic
// legend, or a legend made behind the map.
void CartFrameAddRun(const ThmWizardRec* w) {
    // A cartLegend of 0 or more is the id of an existing legend window and gets an added frame; a
    // negative one leads to a new legend. With window 7 and the theme added as layer 1 the
    // statement begins "Add Cartographic Frame Window 7 Frame From Layer 1".
    char text[512];
    if (w->cartLegend >= 0)
        std::snprintf(text, sizeof text, "Add Cartographic Frame Window %lu",
                      static_cast<unsigned long>(w->cartLegend));
    else
        std::snprintf(text, sizeof text, "Create Cartographic Legend From Window %lu Behind",
                      static_cast<unsigned long>(MapSysIdOf(w->window)));
    std::string s = text;
    s += " Frame From Layer " + std::to_string(ThmLastAddedLayerPos());
    // A border pen with pattern 1 writes no Border clause; any other pen is written out in full.
    if (w->framePen.pattern != 1) {
        char pen[kStyleClauseSize] = {};
        PenClauseText(w->framePen, pen, sizeof pen);
        s += std::string(" Border ") + pen;
    }
    RunStatementText(s.c_str(), 1);
}

}  // namespace

// Gives the step after id. Bars and pies go from the template to the series step, grids to the
// grid form of the field step, and other kinds to the plain one: a pie runs 5050, 5070, 5080. All
// middle steps lead to the settings, and an unknown id is returned unchanged.
int ThmWizNextStep(int id, int kind) {
    switch (id) {
        case kStepTemplate:
            return (kind == kThmBars || kind == kThmPies) ? kStepSeries
                   : kind == kThmGrid                     ? kStepGridField
                                                          : kStepField;
        case kStepField:
        case kStepGridField:
        case kStepSeries:
        case kStepSettings:
            return kStepSettings;
        default:
            return id;
    }
}

// The way back, which has to choose the middle step by kind just as ThmWizNextStep does, so that
// Back from the settings reaches the dialog the user came from. Back from the template step stays
// there.
int ThmWizPrevStep(int id, int kind) {
    switch (id) {
        case kStepTemplate:
        case kStepField:
        case kStepGridField:
        case kStepSeries:
            return kStepTemplate;
        case kStepSettings:
            return (kind == kThmBars || kind == kThmPies) ? kStepSeries
                   : kind == kThmGrid                     ? kStepGridField
                                                          : kStepField;
        default:
            return id;
    }
}

// Lets dialogs elsewhere set the exit code that the running step will return.
void ThmWizSetExitCode(int code) {
    gThmWizExit = code;
}
// Requests, with 1, that the settings step work out the default styles again after its current
// event. It is open to other dialogs as well, since the flag itself is private here.
void DlgSetModeValue(int value) {
    gThmPreviewChanged = value;
}

// Runs the statements in order and stops running them at the first failure, but frees every handle
// either way, so the caller gives up all the texts by calling this. Null entries are skipped. The
// front window is notified only if no statement failed.
Flag16 RunStatementList(MemHandle* texts, int count) {
    Flag16 ok = 1;
    for (int i = 0; i < count; ++i) {
        if (!texts[i]) continue;
        if (ok && !RunStatementText(static_cast<const char*>(texts[i]), 1)) ok = 0;
        FreeHandle(&texts[i]);
    }
    if (ok) FrontWinSendNotify(4);
    return ok;
}

namespace {

// A new grid theme: the grid made from the theme's table into its file, the
// file added to the map, and the theme's inflections and colour settings set
// on the new layer, which then counts as the layer the theme added.
Flag16 ThemeGridApplyNew(PwlWindow* window, ThemeRec* theme) {
    const std::uint32_t id = static_cast<std::uint32_t>(MapSysIdOf(window));
    // Both texts are made before either is run. If one cannot be written, the function leaves
    // before a grid file has been created.
    const std::string create = ThmGridWorkspaceText(id, theme), add = ThmGridAddMapText(id, theme);
    if (create.empty() || add.empty()) return 0;
    if (!RunStatementText(create.c_str(), 1)) return 0;
    // The relief is put into the grid after it is made and before it is added to the map, so the
    // layer is first shown with it.
    if (ThmGridRelief(theme)) {
        const std::string relief = ThmGridReliefStatement(theme, 1);
        if (relief.empty() || !RunStatementText(relief.c_str(), 1)) return 0;
    }
    if (!RunStatementText(add.c_str(), 1)) return 0;
    MapWinRec* map = MapWinFromWindow(window);
    char alias[kPathSize] = {};
    // The statement that adds the grid does not return the layer, so it is looked up by the alias
    // that its file path gives.
    PathToAlias(ThmGridInfoText(theme), alias);
    const int index = map ? LayerListFindByName(&map->content->layers, alias, 1) : -1;
    if (index < 0) return 0;
    // Positions in statements count from 1 and the layer list from 0. CartFrameAddRun reads this
    // position when it makes the legend frame, so it must be set for grids too.
    ThmSetLastAddedLayerPos(index + 1);
    // The new layer's theme takes its inflections from the grid Create Grid wrote.
    LayerRec* layer = LayerListNth(&map->content->layers, index);
    // The layer needs a theme object before the clause below can change its settings, and it is
    // attached only if adding the grid has not already done so.
    if (layer && !layer->theme) LayerAttachGridTheme(layer);
    const std::string clause = ThmWriteGridClause(id, theme, index + 1, 0, 1);
    return RunStatementText(clause.c_str(), 1);
}

}  // namespace

// Turns the theme into a map statement and runs it, adding a theme layer for a new theme and
// changing the given one otherwise. It returns 0 when no text could be written, when the statement
// failed, or when an existing grid is passed, which GridLookDialog handles instead.
Flag16 ThemeApplySettings(PwlWindow* window, int layerIndex, ThemeRec* theme, int isNew) {
    const std::uint32_t id = static_cast<std::uint32_t>(MapSysIdOf(window));
    MemHandle text = nullptr;
    switch (theme->kind) {
        case kThmBars:
        case kThmPies:
            text = ThmWriteChartStatement(id, theme, layerIndex, 0, isNew ? 0 : 1);
            break;
        case kThmRanges:
        case kThmGraduated:
        case kThmDotDensity:
        case kThmValues:
            text = ThmWriteShadeStatement(id, theme, layerIndex, 0, isNew ? 0 : 1);
            break;
        case kThmGrid:
            // A grid's theme changes through its own dialogs; a new one is a new grid.
            return isNew ? ThemeGridApplyNew(window, theme) : 0;
        default:
            return 0;
    }
    if (!text) return 0;
    // The text belongs to this function until here; RunStatementList frees it whether or not the
    // statement succeeds.
    return RunStatementList(&text, 1);
}

// Writes the theme's legend settings as a statement of their own, which needs the theme layer to
// exist already. The layer index counts from 0 and is raised by one for the statement, so 0
// addresses layer 1.
Flag16 ThemeLegendRebuild(PwlWindow* window, int layerIndex, ThemeRec* theme, int previousLayer) {
    MemHandle text = ThmWriteLegendClause(static_cast<std::uint32_t>(MapSysIdOf(window)), layerIndex + 1,
                                          theme, 0, previousLayer);
    if (!text) return 0;
    return RunStatementList(&text, 1);
}

// Runs one step and returns the button it ended with. The middle steps need a theme, and without
// one they answer Back, which takes the wizard to the template step. The settings step reports
// through the shared exit code, because ThemeWizardPrepare returns success and not the button.
int ThemeWizardStep(ThmWizardRec* w, int step) {
    switch (step) {
        case kStepTemplate:
            return RunTemplateStep(w);
        case kStepField:
        case kStepGridField:
            return w->theme ? RunFieldStep(w) : kWizBack;
        case kStepSeries:
            return w->theme ? RunSeriesStep(w) : kWizBack;
        case kStepSettings:
            // Set on each entry, because going back may have brought in another template or
            // another column, and the theme must then be prepared anew.
            w->newTheme = 1;
            ThemeWizardPrepare(w);
            return gThmWizExit;
        default:
            return gThmWizExit;
    }
}

// Readies the theme for the settings dialog, runs the dialog and settles which copy survives. The
// result is 1 whenever the dialog was reached, even if the user cancelled; the button is in
// gThmWizExit. If it returns 0, the exit code is Back and the wizard shows the previous step.
Flag16 ThemeWizardPrepare(ThmWizardRec* w) {
    if (!w->templates) w->templates = ThmTemplateListGet();
    if (!w->templates || !w->theme) {
        gThmWizExit = kWizBack;
        return 0;
    }
    // The copy is made before anything is prepared or edited. It serves the comparison on OK and
    // is what Cancel brings back.
    w->saved = ThmClone(w->theme);
    if (!w->saved) {
        ThmTemplateListSave(w->templates);
        gThmWizExit = kWizBack;
        return 0;
    }
    if (w->newTheme) {
        // The varied styles remembered from the template must be in the theme before ThmPrepare,
        // which works out the classes from the table's data.
        if (w->theme->kind == kThmRanges || w->theme->kind == kThmValues)
            ThmSetVariedStyles(w->theme, w->apply);
        if (ThmPrepare(w->theme)) {
            // A template knows no table, so its colour or size ramp could not
            // be spread before: the table now says which styles it varies.
            if (w->theme->kind == kThmRanges && (w->theme->s.use == 1 || w->theme->s.use == 2))
                ThmRampEntryStyles(w->theme);
            w->newTheme = 0;
        } else {
            // The theme could not be prepared, for example from the column chosen. The errors are
            // shown, the copy is freed and the wizard's theme stays as it is, so the user can pick
            // something else in the step before.
            ErrFlush(0);
            ThmTemplateListSave(w->templates);
            ThmFreeHandle(&w->saved);
            gThmWizExit = kWizBack;
            return 0;
        }
    }
    if (w->theme->kind == kThmBars || w->theme->kind == kThmPies) ThmSetSizeUnits(&w->zoom, &w->theme->s);
    // Sorting comes after preparing, because a new theme gets its entries there.
    ThmSortEntries(w->theme);
    RunSettingsDialog(w);
    // Skipped for Back, after which the theme stays in the wizard and is prepared again.
    if (gThmWizExit == kWizFinish || gThmWizExit == kWizCancel) ThmIndexReset(&w->theme->s);
    // Exactly one of the two copies is kept. Cancel frees the edited theme and puts the saved one
    // in its place; OK and Back keep the edited one and free the saved one. The pointer is then
    // cleared so that nothing is freed twice.
    if (gThmWizExit == kWizCancel) {
        ThmFreeHandle(&w->theme);
        w->theme = w->saved;
    } else {
        ThmFreeHandle(&w->saved);
    }
    w->saved = nullptr;
    ThmTemplateListSave(w->templates);
    return 1;
}

// Runs the steps until one ends with OK or Cancel, and only then touches the map: the theme layer,
// its legend, and a frame in a cartographic legend. Until that point all choices live in the local
// record, so Cancel leaves the map as it was.
Flag16 ThemeCreateWizard(PwlWindow* window, MapWinRec* map) {
    ThmWizardRec w;
    w.window = window;
    w.map = map;
    w.wizard = 1;
    w.templates = ThmTemplateListGet();
    if (!w.templates || !map) return 0;
    const int selectionLayer = MapWinSelectionLayerIndex(map);
    // The label names the layer that holds the selection. It stays empty without one, and then the
    // layer lists offer no entry for it.
    if (selectionLayer >= 0)
        w.selectionLabel = MessageFill(LoadResString(kStrThemeSelectionEntry),
                                       {ThmWizLayerName(map, selectionLayer).c_str()});
    MapWinGetZoomInfo(map, &w.zoom);
    w.cartLegend = CartLegendFindForMap(window);
    // The frame's border starts from the preferences. If the map already has a cartographic legend
    // with a style of its own, that border is used, so the new frame matches its neighbours.
    CartDefaultFrame prefs;
    CartLegendPrefsDefaults(&prefs);
    w.framePen = prefs.border;
    if (w.cartLegend >= 0)
        if (const CartDefaultFrame* kept =
                MapWinCartLegendStyle(CartLegendOfWindow(MapSysFromId(w.cartLegend))))
            w.framePen = kept->border;
    int step = kStepTemplate;
    bool apply = false;
    for (;;) {
        const int code = ThemeWizardStep(&w, step);
        if (code == kWizFinish) {
            // A theme without expressions has not been bound to a column and cannot be written, so
            // it is not applied.
            apply = w.theme != nullptr && ThmExprCount(w.theme) > 0;
            break;
        }
        if (code == kWizCancel) break;
        // The kind is read after the step has run, since the template step may just have replaced
        // the theme with one of another kind.
        const int kind = w.theme ? w.theme->kind : 0;
        if (code == kWizBack) step = ThmWizPrevStep(step, kind);
        if (code == kWizNext) step = ThmWizNextStep(step, kind);
    }
    Flag16 result = 1;
    // The window is checked first, as it may be gone by the time the dialogs have closed. The
    // legend follows only if the layer was made, because its statement refers to that layer.
    if (apply && CommandWindowStillOpen(window) && ThemeApplySettings(window, w.layerIndex, w.theme, 1) &&
        ThemeLegendRebuild(window, 0, w.theme, 1)) {
        // Here -1 means that no frame is wanted. An id of 0 or more adds to that legend, and any
        // other negative value makes a new one.
        if (w.cartLegend != -1) CartFrameAddRun(&w);
        NotifyWindowChanged(window);
        // The template counts as used only once its theme is on the map, which affects lists
        // sorted by use.
        if (!w.templateName.empty()) ThmTemplateTouch(w.templates, w.templateName.c_str());
    }
    ThmFreeHandle(&w.theme);
    result = ThmTemplateListSave(w.templates);
    return result;
}

// ---- Modify Thematic Map ------------------------------------------------------------------

namespace {

// The layers whose theme settings can be changed here: theme layers, and
// continuous grids, whose appearance has a dialog of its own.
Flag16 ThemeLayerModifiable(const LayerRec* l) {
    if (!l) return 0;
    // Tested before the theme, because a continuous grid qualifies whether or not it has a theme
    // attached yet.
    if (LayerTableIsContinuousGrid(l)) return 1;
    return LayerHasLegend(l) && l->theme && l->theme->kind != kThmGrid ? 1 : 0;
}

// Passes the map into the layer dialog and the chosen layer out of it. The index stays at -1 when
// the user leaves without choosing.
struct ThemeLayerChoice {
    MapWinRec* map;
    int chosen = -1;
};

}  // namespace

// Finds the layer that can be changed without asking. With none or with more than one the result
// is -1, so a caller that must tell these apart has to test for none first, as ThemeModifyCommand
// does.
std::int32_t ThemeSingleLegendLayer(const LayerList* layers) {
    int found = -1;
    const int count = LayerListCount(layers);
    for (int i = 0; i < count; ++i) {
        if (!ThemeLayerModifiable(LayerListNth(layers, i))) continue;
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}

// Turns a row of the layer dialog into a layer index by counting only the layers listed there. If
// layers 1 and 3 are modifiable, row 1 passes over layer 1 with seen at 0 and stops at layer 3. It
// gives -1 when there are not that many.
std::int32_t ThemeLayerIndexOfNth(const LayerList* layers, int n) {
    const int count = LayerListCount(layers);
    for (int i = 0, seen = 0; i < count; ++i)
        if (ThemeLayerModifiable(LayerListNth(layers, i)) && seen++ == n) return i;
    return -1;
}

std::int32_t ThemeLayerChooseProc(PwlWindow* d, PwlEvent* e) {
    auto* p = reinterpret_cast<ThemeLayerChoice*>(pwl_win_get_data(d));
    if (!p) return 1;
    if (e->kind == kPwlEvCreate) {
        // The list is filled with the same test that ThemeLayerIndexOfNth counts by. The two must
        // stay the same, or a row would lead to the wrong layer.
        DlgFillNamedList(d, 4, &p->map->content->layers, ThemeLayerModifiable, 0);
        DlgListChoose(d, 4, 0);
        DlgFocusControl(d, 4);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (id == 1 || (id == 4 && e->control.a)) {
        const int row = DlgListChosenIndex(d, 4);
        if (row >= 0) p->chosen = ThemeLayerIndexOfNth(&p->map->content->layers, row);
        pwl_win_destroy(d);
    } else if (id == 2) {
        pwl_win_destroy(d);
    }
    return 1;
}

Flag16 ThemeModifyCommand(PwlWindow* window, MapWinRec* map) {
    if (!map) return 0;
    ThemeLayerChoice choice{map};
    // Asking for the first modifiable layer is the test for having any at all, which is answered
    // with an error message and not with an empty dialog.
    if (ThemeLayerIndexOfNth(&map->content->layers, 0) < 0) {
        ReportError(kSevError, kMsgThemeLayerHasNone);
        ErrFlush(0);
        return 0;
    }
    // A single candidate is taken at once, and the dialog is shown only when there is a real
    // choice.
    choice.chosen = ThemeSingleLegendLayer(&map->content->layers);
    if (choice.chosen < 0) {
        const std::string title = LoadResString(kStrThemeModifyTitle);
        const PwlControlDef defs[] = {
            DialogDef(kPwlTypeModal, 50, 50, 180, 300, title.c_str(), 0),
            DialogDef(kPwlCtlListBox, 8, 8, 120, 240, "", 4),
            DialogDef(kPwlCtlPushButton, 126, 60, 140, 120, "OK", 1, kPwlCtlDefault),
            DialogDef(kPwlCtlPushButton, 126, 126, 140, 186, LoadResString(kStrCancel), 2),
            PwlControlDef{},
        };
        RunNumberedDialog(6630, defs, kThmWizEvents, ThemeLayerChooseProc,
                          reinterpret_cast<PwlAttrValue>(&choice));
    }
    if (choice.chosen < 0) return 0;
    return ThemeModifyLayer(window, map, choice.chosen);
}

Flag16 ThemeModifyLayer(PwlWindow* window, MapWinRec* map, std::int32_t layerIndex) {
    // An index without a layer, or no map, gives 0 without a message.
    LayerRec* layer = map ? LayerListNth(&map->content->layers, layerIndex) : nullptr;
    return layer ? ThemePropsFromWindow(window, map, layer, 0, nullptr) : 0;
}

namespace {

// The border of a theme's frame changed from its cartographic legend: the frame takes it.
void CartFrameAlterRun(PwlWindow* legendWindow, MapWinRec* legend, LayerRec* frame, const PenStyle& pen) {
    // The statement counts frames from 1 and the legend's layers from 0.
    const std::int32_t id = CartLegendFrameLayerIndex(legend, frame) + 1;
    char clause[kStyleClauseSize] = {};
    PenClauseText(pen, clause, sizeof clause);
    const std::string text = "Alter Cartographic Frame Window " +
                             std::to_string(static_cast<unsigned long>(MapSysIdOf(legendWindow))) + " Id " +
                             std::to_string(static_cast<unsigned long>(id)) + " Border " + clause;
    RunStatementText(text.c_str(), 1);
}

}  // namespace

Flag16 ThemePropsFromWindow(PwlWindow* window, MapWinRec* map, LayerRec* layer, int fromLegend,
                            PwlWindow* legendWindow) {
    if (!map || !layer) return 0;
    // The index is found by walking the map's layers, so the layer has to be one of this map's;
    // the statements below address it by that number.
    std::int32_t layerIndex = 0;
    for (LayerRec* l = map->content->layers.first; l && l != layer; l = l->next) ++layerIndex;
    // A grid's theme is its inflections and colour settings.
    if (LayerTableIsContinuousGrid(layer)) return GridLookDialog(window, layerIndex);
    if (!layer->theme) return 0;
    ThmWizardRec w;
    w.window = window;
    w.map = map;
    w.cartLegend = -1;
    w.templateChanged = 0;
    w.layerIndex = layerIndex;
    MapWinGetZoomInfo(map, &w.zoom);
    // The dialog works on a copy. The layer's own theme changes only when the statements run, and
    // the copy is freed at the end in every case.
    w.theme = ThmClone(layer->theme);
    if (!w.theme) return 0;
    MapWinRec* legend = fromLegend ? CartLegendOfWindow(legendWindow) : nullptr;
    LayerRec* frame = nullptr;
    PenStyle kept{};
    // Opened from a cartographic legend, the dialog can also change the border of the theme's
    // frame. The pen starts from the preferences and is replaced by the frame's actual border if
    // the frame is found.
    if (legend) {
        w.fromCartLegend = 1;
        w.cartLegend = MapSysIdOf(legendWindow);
        CartDefaultFrame prefs;
        CartLegendPrefsDefaults(&prefs);
        w.framePen = prefs.border;
        if (MapWinFindLayerByFrameRef(legend, layer, &frame) && frame)
            CartLegendFrameBorderPen(frame, &w.framePen);
        // Remembered after the pen has its final starting value, so the later comparison shows
        // only what the user changed.
        kept = w.framePen;
    }
    Flag16 ok = ThemeWizardPrepare(&w);
    // A successful return also covers Cancel, so the exit code and the confirmation are checked as
    // well. With changedResult at 0 the map is left alone, and ok stays 1.
    if (ok && gThmWizExit == kWizFinish && w.settingsConfirmed && w.changedResult &&
        CommandWindowStillOpen(window)) {
        ok = ThemeApplySettings(window, layerIndex, w.theme, 0) &&
             ThemeLegendRebuild(window, layerIndex, w.theme, 0);
    }
    // The border is handled separately from the theme, so changing it alone is enough for the
    // frame to be altered. The legend window gets its own check, because it may have been closed
    // apart from the map.
    if (ok && legend && frame && gThmWizExit == kWizFinish && CommandWindowStillOpen(legendWindow) &&
        (kept.width != w.framePen.width || kept.pattern != w.framePen.pattern ||
         kept.extra != w.framePen.extra || kept.colour != w.framePen.colour))
        CartFrameAlterRun(legendWindow, legend, frame, w.framePen);
    ThmFreeHandle(&w.theme);
    return ok;
}

Flag16 ThemeMapCommand(std::int32_t command) {
    // Both commands act on the front window and do nothing unless it is a map.
    PwlWindow* front = MapUiFrontWindow();
    if (!front || MapUiWindowKind(front) != kWinKindMap) return 0;
    // Command 307 creates a theme, and any other number that is sent here modifies one.
    const Flag16 ok = command == 307 ? ThemeCreateWizard(front, MapWinFromWindow(front))
                                     : ThemeModifyCommand(front, MapWinFromWindow(front));
    // The dialogs took the front: the map's menus and tools come back with it.
    if (CommandWindowStillOpen(front)) MapWinBecameFront(MapWinFromWindow(front));
    return ok;
}
