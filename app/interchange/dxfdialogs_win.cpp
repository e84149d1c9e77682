// The dialogs of the DXF import command (options, transform, more options,
// the non-earth option and the layer tables) and of the DXF export options.
// Each works on the record it is given; the record keeps the state and the
// controls show it again after every event.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/filedlgrun.h"
#include "frame/appinit.h"
#include "frame/help.h"
#include "interchange/dxfforms.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Creation, close request, control and program events.
constexpr std::uint32_t kDialogEvents = 294947;
constexpr FileKind kDlgTableKind = 1;
// The table-save dialog, a new table's name checked; without 0x40, which names a
// table by its data file and would turn the chosen .TAB into .DAT.
constexpr std::int32_t kDlgSaveTableFlags = 0x40020;
// The reader's status of a command the user stopped.
constexpr std::int32_t kStopped = 107;

// Numbers of the dialogs; a Help button hands its dialog's number to ShowHelpTopic.
enum : int {
    kImportOptionsId = 1620,
    kImportTransformId = 1630,
    kLayerDialogId = 1650,
    kMoreOptionsId = 1660,
    kNonEarthId = 1670,
    kExportOptionsId = 1600,
    kExportTransformId = 1610,
};

// Copies the text at once, since the resource ring is reused by later loads.
std::string DlgRes(MessageId id) {
    return LoadResString(id);
}

std::string OkCaption() {
    return ButtonCaption(kStrButtonOk);
}

std::string CancelCaption() {
    return ButtonCaption(kStrButtonCancel);
}

// A control the dialog does not have is passed over, here and in the helpers below.
void SetChecked(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

void Enable(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_enable(c, on ? 1 : 0);
}

void SetDouble(PwlWindow* dialog, int id, double v) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) {
        char text[64];
        // Ten significant digits: 1234567.891234 shows as "1234567.891". OK reads the text back,
        // so that is also the precision a field can hand on.
        std::snprintf(text, sizeof text, "%.10g", v);
        pwl_win_set_title(c, text);
    }
}

// A control that does not hold a number keeps the value it had.
void GetDouble(PwlWindow* dialog, int id, double* v) {
    std::string t = DialogFieldText(dialog, id, 64);
    const char* p = t.c_str();
    while (*p == ' ') ++p;
    // An empty or blank field counts as no number and leaves *v alone.
    if (!*p) return;
    char* end = nullptr;
    double x = std::strtod(p, &end);
    while (end && *end == ' ') ++end;
    // The number has to fill the whole field apart from spaces: "12 " is taken, while "12abc"
    // leaves the old value.
    if (end && *end == '\0') *v = x;
}

// The list's selected text as an integer (-1 when none).
int SelectedNumber(PwlWindow* dialog, int id) {
    PwlWindow* list = pwl_ctl_get(dialog, id);
    char text[32] = {};
    if (!list || !pwl_list_get_selected_text(list, text, sizeof text)) return -1;
    // Relies on the list text starting with the number, as FillNumbers writes it; text without a
    // number would give 0.
    return std::atoi(text);
}

// Fills the list with 0 to last, so a line's position equals its number and `chosen` can be
// selected by index. A value outside the range leaves nothing selected.
void FillNumbers(PwlWindow* dialog, int id, int last, int chosen) {
    PwlWindow* list = pwl_ctl_get(dialog, id);
    if (!list) return;
    pwl_list_clear(list);
    for (int i = 0; i <= last; ++i) {
        std::string n = std::to_string(i);
        pwl_list_insert(list, -1, MessageFill(LoadResString(kStrDxfListNumber), {n.c_str()}).c_str());
    }
    if (chosen >= 0 && chosen <= last) pwl_list_select(list, chosen, 1);
}

bool DlgPathExists(const char* path) {
    struct stat st {};
    return path && path[0] && PathStat(path, &st) == 0;
}

// Passes the address of the caller's local record as window data, where the callbacks find it
// again. Callers take their answer from that record or its form, not from this result.
Flag16 Run(const PwlControlDef* defs, DlgCallback proc, void* data) {
    return RunModelessDialog(defs, kDialogEvents, proc, reinterpret_cast<PwlAttrValue>(data)) ? 1 : 0;
}

// Asks before attribute data is given up while blocks keep region shapes:
// true when the user lets it go.
bool MayDropAttributes() {
    std::string ok = OkCaption(), cancel = CancelCaption();
    // Answer 0 is the first button, OK; the other answers keep the data.
    return AskQuestion(ok.c_str(), cancel.c_str(), nullptr, DlgRes(kStrDxfKeepAttributes).c_str()) == 0;
}

// ---- the options dialog -------------------------------------------------------------------

struct ImportData {
    DxfImportForm* f;
};

int SelectedInList(PwlWindow* w) {
    PwlWindow* list = pwl_ctl_get(w, 4);
    return list ? pwl_list_count_selected(list) : 0;
}

// Copies the list's selection into the layers. Line i is layer i, because the list was filled with
// all layers in order, and the 0 or 1 flags add up to the count.
void TakeSelection(PwlWindow* w, DxfImportForm* f) {
    DxfImportSettings* r = f->s;
    PwlWindow* list = pwl_ctl_get(w, 4);
    if (!list) return;
    int n = 0;
    for (int i = 0; i < f->layerCount; ++i) {
        f->layers[i].selected = pwl_list_is_selected(list, i) ? 1 : 0;
        n += f->layers[i].selected;
    }
    r->selectedCount = n;
}

// Shows the settings again after an event; the controls hold no state of their own apart from the
// layer list's selection.
void ShowOptions(PwlWindow* w, const DxfImportForm* f) {
    const DxfImportSettings* r = f->s;
    bool many = r->selectedCount > 1;
    // The button reads Next when the layer dialog will follow, that is, with separate tables and
    // more than one layer selected.
    if (PwlWindow* ok = pwl_ctl_get(w, 1))
        pwl_win_set_title(ok, (many && r->separateTables ? DlgRes(kStrDxfNextButton) : OkCaption()).c_str());
    SetChecked(w, 5, r->option2);
    SetChecked(w, 6, r->option1);
    // With fewer than two layers the box is shown empty and disabled, but separateTables keeps its
    // value and the mark returns when more layers are selected.
    SetChecked(w, 9, r->separateTables && many);
    SetChecked(w, 11, r->suppressWarnings);
    Enable(w, 9, many);
    Enable(w, 7, f->chooseCoordSys != nullptr);
}

// Handles one event at a time on the form's settings. OK and cancel destroy the window and return
// at once; other control events fall through to ShowOptions at the end.
std::int32_t OptionsProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<ImportData*>(pwl_win_get_data(w));
    // Events may come before the data is attached, so a null record is passed over.
    if (!d) return 1;
    DxfImportForm* f = d->f;
    DxfImportSettings* r = f->s;
    if (e->kind == kPwlEvCreate) {
        if (PwlWindow* list = pwl_ctl_get(w, 4)) {
            pwl_list_clear(list);
            for (int i = 0; i < f->layerCount; ++i) {
                pwl_list_insert(list, -1, f->layers[i].name);
                if (f->layers[i].selected) pwl_list_select(list, i, 1);
            }
        }
        r->selectedCount = SelectedInList(w);
        ShowOptions(w, f);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        *f->status = kStopped;
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 4:
            TakeSelection(w, f);
            break;
        case 5:
            // The touched mark makes DxfChooseOutput carry the general option to the layers again,
            // even after the layer dialog was seen.
            r->option2Touched = 1;
            // Only switching data off while regions stay on needs the question; a refusal leaves
            // both options as they are.
            if (r->option2 && r->option1 && !MayDropAttributes()) break;
            r->option2 = r->option2 ? 0 : 1;
            break;
        case 6:
            r->option1Touched = 1;
            r->option1 = r->option1 ? 0 : 1;
            // Keeping regions as blocks brings attribute data with it. Data can be switched off
            // afterwards, but only through the question above.
            if (r->option1) r->option2 = 1;
            break;
        case 7:
            if (f->chooseCoordSys) f->chooseCoordSys(f->context);
            // Depends on the system now in hand and not on the chooser's answer, so a non-earth
            // default that was kept also leads to the question.
            if (f->coordSysNonEarth && f->coordSysNonEarth(f->context)) DxfNonEarthOptionRun(f);
            break;
        case 8:
            DxfImportTransformRun(f);
            break;
        case 9:
            r->separateTables = r->separateTables ? 0 : 1;
            break;
        case 10:
            DxfImportMoreOptionsRun(f);
            break;
        case 11:
            r->suppressWarnings = r->suppressWarnings ? 0 : 1;
            break;
        case 12:
            ShowHelpTopic(1, kImportOptionsId);
            break;
        case 1:
            // A flat rectangle keeps the dialog open, the check having shown its warning.
            if (f->transformValid && !f->transformValid(f->context)) break;
            // The selection is read once more, so the flags match the list at the moment of OK.
            TakeSelection(w, f);
            r->accepted = 1;
            pwl_win_destroy(w);
            return 1;
        case 2:
            *f->status = kStopped;
            pwl_win_destroy(w);
            return 1;
        default:
            break;
    }
    // The event may have ended the window, whose controls could then no longer be reached.
    if (pwl_win_is_valid(w)) ShowOptions(w, f);
    return 1;
}

// ---- transform ----------------------------------------------------------------------------

void ShowValues(PwlWindow* w, const double* v, int firstId, int count) {
    for (int i = 0; i < count; ++i) SetDouble(w, firstId + i, v[i]);
}

void ReadValues(PwlWindow* w, double* v, int firstId, int count) {
    for (int i = 0; i < count; ++i) GetDouble(w, firstId + i, &v[i]);
}

std::int32_t ImportTransformProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<ImportData*>(pwl_win_get_data(w));
    if (!d) return 1;
    DxfImportForm* f = d->f;
    double v[8] = {};
    if (e->kind == kPwlEvCreate) {
        f->getTransform(f->context, v);
        ShowValues(w, v, 4, 8);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == 1) {
            // Loads the values in force first, so a field that holds no number falls back to its
            // stored value and not to 0.
            f->getTransform(f->context, v);
            ReadValues(w, v, 4, 8);
            // When the rectangles are refused the dialog stays open with the user's text in it.
            if (!f->setTransform(f->context, v)) return 1;
            pwl_win_destroy(w);
        } else if (id == 12) {
            // Reset puts both rectangles on the drawing's extents, and the fields are then filled
            // from the reader's record.
            f->resetTransform(f->context);
            f->getTransform(f->context, v);
            ShowValues(w, v, 4, 8);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == 13) {
            ShowHelpTopic(1, kImportTransformId);
        }
    }
    return 1;
}

// Builds the control table of both transform dialogs: two groups of four fields side by side, with
// ids counting up from firstId and secondId. The result points into *defs, so the caller has to
// keep the vector alive and unchanged while the dialog runs.
const PwlControlDef* RectControls(std::vector<PwlControlDef>* defs, const char* title, int help,
                                  const char* firstLabel, int firstId, const char* secondLabel, int secondId,
                                  const std::string& ok, const std::string& cancel) {
    defs->push_back(DialogDef(kPwlTypeModal, 30, 30, 190, 290, title, 0));
    const char* corners[4] = {"x1:", "y1:", "x2:", "y2:"};
    const int lefts[2] = {8, 134};
    const char* labels[2] = {firstLabel, secondLabel};
    const int ids[2] = {firstId, secondId};
    // The groups start at 8 and 134 and are 118 wide, which leaves a gap of 8 between them. Their
    // fields start at 22, 44, 66 and 88 from the top.
    for (int g = 0; g < 2; ++g) {
        defs->push_back(DialogDef(kPwlCtlGroupBox, 6, lefts[g], 110, lefts[g] + 118, labels[g], 30 + g));
        for (int i = 0; i < 4; ++i) {
            int top = 22 + 22 * i;
            defs->push_back(
                DialogDef(kPwlCtlText, top + 2, lefts[g] + 6, top + 12, lefts[g] + 26, corners[i], 0));
            defs->push_back(
                DialogDef(kPwlCtlEdit, top, lefts[g] + 28, top + 14, lefts[g] + 112, "", ids[g] + i));
        }
    }
    defs->push_back(DialogDef(kPwlCtlPushButton, 118, 8, 132, 68, "Reset", 12));
    defs->push_back(DialogDef(kPwlCtlPushButton, 140, 74, 154, 134, ok.c_str(), 1, kPwlCtlDefault));
    defs->push_back(DialogDef(kPwlCtlPushButton, 140, 140, 154, 200, cancel.c_str(), 2));
    defs->push_back(DialogDef(kPwlCtlPushButton, 140, 206, 154, 252, "Help", help));
    // An empty record ends the table, as in the other control tables here.
    defs->push_back(PwlControlDef{});
    return defs->data();
}

// ---- more options, non-earth --------------------------------------------------------------

struct MoreData {
    DxfImportForm* f;
    std::int16_t saved[5];
};

void ShowMore(PwlWindow* w, const DxfImportSettings* r) {
    PwlWindow* a[2] = {pwl_ctl_get(w, 4), pwl_ctl_get(w, 5)};
    PwlWindow* b[2] = {pwl_ctl_get(w, 6), pwl_ctl_get(w, 7)};
    // Each pair of buttons stands for one flag: the first button for 1, the second for 0.
    if (a[0] && a[1]) pwl_ctl_check_radio(r->readingA ? a[0] : a[1], a, 2);
    if (b[0] && b[1]) pwl_ctl_check_radio(r->readingB ? b[0] : b[1], b, 2);
    for (int i = 0; i < 3; ++i) SetChecked(w, 8 + i, r->extra[i]);
}

// Works directly on the settings, so each click takes effect at once. OK therefore has nothing to
// store, while cancel and close have to put the saved values back.
std::int32_t MoreOptionsProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<MoreData*>(pwl_win_get_data(w));
    if (!d) return 1;
    DxfImportForm* f = d->f;
    DxfImportSettings* r = f->s;
    if (e->kind == kPwlEvCreate) {
        for (int id = 4; id <= 7; ++id) Enable(w, id, r->option1 != 0);
        // Handles and visible-only can be chosen just for version class 13; elevations stay open
        // for other classes too.
        Enable(w, 8, f->versionClass == 13);
        Enable(w, 10, f->versionClass == 13);
        d->saved[0] = r->readingA;
        d->saved[1] = r->readingB;
        for (int i = 0; i < 3; ++i) d->saved[2 + i] = r->extra[i];
        ShowMore(w, r);
        return 1;
    }
    bool cancel = e->kind == kPwlEvClose;
    if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == 4 || id == 5) r->readingA = id == 4 ? 1 : 0;
        if (id == 6 || id == 7) r->readingB = id == 6 ? 1 : 0;
        // Controls 8 to 10 stand for extra[0] to extra[2]: a click on 9 turns extra[1] over, which
        // adds the elevation clause to the statement.
        if (id >= 8 && id <= 10) r->extra[id - 8] = r->extra[id - 8] ? 0 : 1;
        if (id == 11) ShowHelpTopic(1, kMoreOptionsId);
        if (id == 1) {
            pwl_win_destroy(w);
            return 1;
        }
        // The button and the window's close request share the way back below.
        cancel = id == 2;
    }
    if (cancel) {
        r->readingA = d->saved[0];
        r->readingB = d->saved[1];
        for (int i = 0; i < 3; ++i) r->extra[i] = d->saved[2 + i];
        pwl_win_destroy(w);
        return 1;
    }
    if (pwl_win_is_valid(w)) ShowMore(w, r);
    return 1;
}

// Keeps the option's value on opening, so cancel can restore it after clicks that changed the
// setting directly.
struct NonEarthData {
    DxfImportForm* f;
    std::int16_t saved;
};

std::int32_t NonEarthProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<NonEarthData*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        d->saved = d->f->s->nonEarthOption;
    } else if (e->kind == kPwlEvClose) {
        d->f->s->nonEarthOption = d->saved;
        pwl_win_destroy(w);
        return 1;
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == 4) d->f->s->nonEarthOption = d->f->s->nonEarthOption ? 0 : 1;
        if (id == 1 || id == 2) {
            if (id == 2) d->f->s->nonEarthOption = d->saved;
            pwl_win_destroy(w);
            return 1;
        }
    }
    // Reached after creation and after clicks that leave the dialog open; the branches that
    // destroy the window have returned before.
    SetChecked(w, 4, d->f->s->nonEarthOption);
    return 1;
}

// ---- the layer tables ---------------------------------------------------------------------

struct LayerData {
    DxfImportForm* f;
    std::vector<int> lines;  // the layer of each list line
    Flag16 accepted = 0;
};

// Rebuilds the list and the line-to-layer table together, which must stay in step. `keep` is the
// layer to select again, or -1 to take the one marked as current.
void FillLines(PwlWindow* w, LayerData* d, int keep) {
    PwlWindow* list = pwl_ctl_get(w, 7);
    if (!list) return;
    pwl_list_clear(list);
    d->lines.clear();
    int chosen = -1;
    for (int i = 0; i < d->f->layerCount; ++i) {
        const DxfLayer& l = d->f->layers[i];
        if (!l.selected) continue;
        if (i == keep || (chosen < 0 && keep < 0 && l.current)) chosen = static_cast<int>(d->lines.size());
        d->lines.push_back(i);
        pwl_list_insert(list, -1, d->f->layerLine(d->f->context, &l).c_str());
    }
    // If the wanted layer is no longer listed, the first line is selected, so a non-empty list
    // always has a current layer.
    if (chosen < 0 && !d->lines.empty()) chosen = 0;
    if (chosen >= 0) pwl_list_select(list, chosen, 1);
}

DxfLayer* CurrentLayer(PwlWindow* w, LayerData* d) {
    PwlWindow* list = pwl_ctl_get(w, 7);
    int at = list ? pwl_list_first_selected(list) : -1;
    // Null when no line is selected or the position lies outside the table; callers have to expect
    // that.
    if (at < 0 || at >= static_cast<int>(d->lines.size())) return nullptr;
    return &d->f->layers[d->lines[static_cast<std::size_t>(at)]];
}

int CurrentIndex(PwlWindow* w, LayerData* d) {
    DxfLayer* l = CurrentLayer(w, d);
    // Turns the pointer back into an index into the form's layers, which stays valid when the list
    // lines change.
    return l ? static_cast<int>(l - d->f->layers) : -1;
}

void ShowLayers(PwlWindow* w, LayerData* d) {
    DxfImportForm* f = d->f;
    DxfImportSettings* r = f->s;
    DxfLayer* cur = CurrentLayer(w, d);
    // Writes the selected line back into the layers, exactly one or none being current, so the
    // dialog can open on the same layer next time.
    for (int i = 0; i < f->layerCount; ++i) f->layers[i].current = &f->layers[i] == cur ? 1 : 0;
    SetChecked(w, 8, cur && cur->option2);
    SetChecked(w, 9, cur && cur->option1);
    SetChecked(w, 4, r->overwriteAll);
    SetChecked(w, 5, r->shortenNames);
    // The length of the prefix matters only while names begin with the drawing's name.
    Enable(w, 6, r->shortenNames != 0);
}

// The save dialog on one layer's table; 1 when the user confirmed a name.
bool ChooseLayerFile(DxfLayer* l) {
    char path[kPathSize] = {};
    StrCopyBounded(path, l->outputPath, sizeof path);
    FileKind kind = kDlgTableKind;
    // A copy: the resource ring is reused while the dialog is made.
    std::string title = LoadResString(kStrSaveImportedTable);
    if (FileDlgSaveAs(path, title.c_str(), kDlgSaveTableFlags, &kind, nullptr, nullptr) == 2) {
        StrCopyBounded(l->outputPath, path, sizeof l->outputPath);
        // A confirmed layer keeps its name when DxfChooseOutput runs again, and OK does not ask
        // about its existing table a second time.
        l->confirmed = 1;
        return true;
    }
    return false;
}

// Runs the table choice for the selected layers. Changes to names and options go straight into the
// layers, and the list is rebuilt after each, since its lines show these values.
std::int32_t LayerProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<LayerData*>(pwl_win_get_data(w));
    if (!d) return 1;
    DxfImportForm* f = d->f;
    DxfImportSettings* r = f->s;
    if (e->kind == kPwlEvCreate) {
        *f->status = 0;
        FillNumbers(w, 6, 7, r->nameLength);
        FillLines(w, d, -1);
        // Cleared on opening, so it is set on leaving only if this visit asks to go back.
        r->returnToOptions = 0;
        ShowLayers(w, d);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        *f->status = kStopped;
        // Closing leads back to the options and does not end the import: DxfChooseOutput returns 1
        // for this flag, and ImportFile clears both flag and status before the next round.
        r->returnToOptions = 1;
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    int id = e->control.id;
    DxfLayer* cur = CurrentLayer(w, d);
    // Gives the selected layers new names after a change of the naming settings. The current index
    // is taken first, because FillLines empties the list it is read from.
    auto renameAll = [&] {
        int keep = CurrentIndex(w, d);
        for (int i = 0; i < f->layerCount; ++i)
            if (f->layers[i].selected) f->layerTableName(f->context, &f->layers[i]);
        FillLines(w, d, keep);
    };
    if (id == 4) {
        r->overwriteAll = r->overwriteAll ? 0 : 1;
    } else if (id == 5) {
        r->shortenNames = r->shortenNames ? 0 : 1;
        renameAll();
    } else if (id == 6) {
        int n = SelectedNumber(w, 6);
        // Without a selected number the length stays, though the names are built again all the
        // same.
        if (n >= 0) r->nameLength = n;
        renameAll();
    } else if (id == 8 && cur) {
        // The option is turned over except in one case: data is on, regions are on and the user
        // declines to give data up.
        if (!(cur->option2 && cur->option1 && !MayDropAttributes())) cur->option2 = cur->option2 ? 0 : 1;
        FillLines(w, d, CurrentIndex(w, d));
    } else if (id == 9 && cur) {
        cur->option1 = cur->option1 ? 0 : 1;
        // The same rule as in the options dialog: regions as blocks switch attribute data on.
        if (cur->option1) cur->option2 = 1;
        FillLines(w, d, CurrentIndex(w, d));
    } else if ((id == 10 || (id == 7 && e->control.a == 1)) && cur) {
        int keep = CurrentIndex(w, d);
        // The count rises only on a cancel. The first two leave the layer in place; the third
        // makes it 3 and takes the layer out of the import, so FillLines drops its line.
        if (!ChooseLayerFile(cur) && ++cur->cancelCount > 2) cur->selected = 0;
        if (pwl_win_is_valid(w)) FillLines(w, d, keep);
    } else if (id == 1) {
        Flag16 ok = 1;
        // With overwriteAll no table is asked about. Otherwise each selected layer whose table
        // exists and was not confirmed needs a name from the save dialog.
        if (!r->overwriteAll) {
            for (int i = 0; i < f->layerCount && ok; ++i) {
                DxfLayer& l = f->layers[i];
                if (!l.selected || l.confirmed || !DlgPathExists(l.outputPath)) continue;
                if (!ChooseLayerFile(&l)) {
                    // The first cancel ends the questions and sends the user back to the options;
                    // the names confirmed before it stay confirmed.
                    r->returnToOptions = 1;
                    ++l.cancelCount;
                    ok = 0;
                }
            }
        }
        // DxfLayerDialogRun returns the record's flag.
        d->accepted = ok;
        r->accepted = ok;
        pwl_win_destroy(w);
        return 1;
    } else if (id == 2) {
        *f->status = kStopped;
        r->returnToOptions = 1;
        pwl_win_destroy(w);
        return 1;
    }
    if (pwl_win_is_valid(w)) ShowLayers(w, d);
    return 1;
}

// ---- export options -----------------------------------------------------------------------

struct ExportData {
    DxfExportForm* o;
};

void ShowExport(PwlWindow* w, const DxfExportForm* o) {
    SetChecked(w, 4, o->option1);
    SetChecked(w, 5, o->option2);
    PwlWindow* form[2] = {pwl_ctl_get(w, 7), pwl_ctl_get(w, 8)};
    if (form[0] && form[1]) pwl_ctl_check_radio(o->ascii ? form[0] : form[1], form, 2);
    PwlWindow* version[2] = {pwl_ctl_get(w, 10), pwl_ctl_get(w, 11)};
    // Version 13 marks the first button; any other number marks the second.
    if (version[0] && version[1]) pwl_ctl_check_radio(o->version == 13 ? version[0] : version[1], version, 2);
    // Decimal places matter only for the text form, so the list is off for binary files.
    Enable(w, 9, o->ascii != 0);
}

// Changes the form directly. It needs no saved values, because DxfExportOptionsDialog copies the
// form back only when it was accepted.
std::int32_t ExportOptionsProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<ExportData*>(pwl_win_get_data(w));
    if (!d) return 1;
    DxfExportForm* o = d->o;
    if (e->kind == kPwlEvCreate) {
        FillNumbers(w, 9, 16, o->precision);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    } else if (e->kind == kPwlEvControl) {
        switch (e->control.id) {
            case 4:
                o->option1 = o->option1 ? 0 : 1;
                break;
            case 5:
                o->option2 = o->option2 ? 0 : 1;
                // Regions as blocks bring attribute data along; here option2 is the regions and
                // option1 the data.
                if (o->option2) o->option1 = 1;
                break;
            case 7:
            case 8:
                o->ascii = e->control.id == 7 ? 1 : 0;
                break;
            case 9: {
                int n = SelectedNumber(w, 9);
                // No selection gives -1, which this range check keeps out of the precision.
                if (n >= 0 && n <= 16) o->precision = n;
                break;
            }
            case 10:
            case 11:
                // The two buttons store 13 and 12, the values ShowExport and the export record
                // work with.
                o->version = e->control.id == 10 ? 13 : 12;
                break;
            case 6:
                DxfExportTransformRun(o);
                break;
            case 12:
                ShowHelpTopic(1, kExportOptionsId);
                break;
            case 1:
                o->accepted = 1;
                pwl_win_destroy(w);
                return 1;
            case 2:
                pwl_win_destroy(w);
                return 1;
            default:
                break;
        }
    }
    if (pwl_win_is_valid(w)) ShowExport(w, o);
    return 1;
}

// Controls 8 to 11: the first rectangle (the table's); 4 to 7: the second.
std::int32_t ExportTransformProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<ExportData*>(pwl_win_get_data(w));
    if (!d) return 1;
    DxfExportForm* o = d->o;
    if (e->kind == kPwlEvCreate) {
        ShowValues(w, o->first, 8, 4);
        ShowValues(w, o->second, 4, 4);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == 1) {
            double first[4], second[4];
            // Starts from the stored values, so that unreadable fields keep them, and works on
            // copies, so that refused rectangles leave the form unchanged.
            for (int i = 0; i < 4; ++i) first[i] = o->first[i], second[i] = o->second[i];
            ReadValues(w, first, 8, 4);
            ReadValues(w, second, 4, 4);
            // The check shows its own warning; the dialog stays open for another try.
            if (o->valid && !o->valid(first, second)) return 1;
            for (int i = 0; i < 4; ++i) o->first[i] = first[i], o->second[i] = second[i];
            o->transformSet = 1;
            pwl_win_destroy(w);
        } else if (id == 12) {
            // Both rectangles become the reset rectangle, which amounts to a transform that
            // changes nothing.
            for (int i = 0; i < 4; ++i) o->first[i] = o->second[i] = o->reset[i];
            ShowValues(w, o->first, 8, 4);
            ShowValues(w, o->second, 4, 4);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == 13) {
            ShowHelpTopic(1, kExportTransformId);
        }
    }
    return 1;
}

}  // namespace

// ImportFile asks this before its first dialog and ends with an error when there is no display.
Flag16 DxfDialogsCanAsk() {
    return pwl_app_is_headless() ? 0 : 1;
}

Flag16 DxfImportOptionsRun(DxfImportForm* f) {
    ImportData d{f};
    // The captions are kept in locals so that the pointers given to DialogDef stay good until Run
    // is done; the other dialogs do the same.
    std::string ok = OkCaption(), cancel = CancelCaption();
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 250, 330, "DXF Import Information", 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 200, "Import these layers:", 30),
        DialogDef(kPwlCtlListBox, 18, 8, 120, 200, nullptr, 4, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 18, 208, 32, 292, "Projection...", 7),
        DialogDef(kPwlCtlPushButton, 38, 208, 52, 292, "Transform...", 8),
        DialogDef(kPwlCtlPushButton, 58, 208, 72, 292, "Options...", 10),
        DialogDef(kPwlCtlCheckBox, 128, 8, 140, 292, "Preserve multi-polygon regions as blocks", 6),
        DialogDef(kPwlCtlCheckBox, 144, 8, 156, 292, "Preserve attribute data", 5),
        DialogDef(kPwlCtlCheckBox, 160, 8, 172, 292, "Import each layer into a table of its own", 9),
        DialogDef(kPwlCtlCheckBox, 176, 8, 188, 292, "Pass over warnings", 11),
        DialogDef(kPwlCtlPushButton, 198, 120, 212, 180, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 198, 186, 212, 246, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 198, 252, 212, 292, "Help", 12),
        PwlControlDef{},
    };
    Run(defs, OptionsProc, &d);
    // Set by OK alone. It is not cleared here, so the caller has to do that before opening the
    // dialog.
    return f->s->accepted;
}

Flag16 DxfImportTransformRun(DxfImportForm* f) {
    ImportData d{f};
    std::string ok = OkCaption(), cancel = CancelCaption();
    std::vector<PwlControlDef> defs;
    // Controls 4 to 7 are the source rectangle and 8 to 11 the target, the order in which
    // GetTransform fills its eight values.
    Run(RectControls(&defs, "DXF Import Transform", 13, "DXF drawing", 4, "Table coordinates", 8, ok, cancel),
        ImportTransformProc, &d);
    // Says only that the dialog ran; whether values were taken shows in the form's settings.
    return 1;
}

Flag16 DxfImportMoreOptionsRun(DxfImportForm* f) {
    MoreData d{f, {}};
    std::string ok = OkCaption(), cancel = CancelCaption();
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 200, 290, "DXF Import Options", 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 250, "Attribute numbers with no decimals:", 30),
        DialogDef(kPwlCtlRadio, 18, 16, 28, 250, "Read as integers", 4),
        DialogDef(kPwlCtlRadio, 30, 16, 40, 250, "Read as decimals", 5, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 46, 8, 56, 250, "Attribute numbers with decimals:", 31),
        DialogDef(kPwlCtlRadio, 58, 16, 68, 250, "Read as floating point", 6),
        DialogDef(kPwlCtlRadio, 70, 16, 80, 250, "Read as decimals", 7, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 88, 8, 100, 250, "Store entity handles", 8),
        DialogDef(kPwlCtlCheckBox, 104, 8, 116, 250, "Store elevations", 9),
        DialogDef(kPwlCtlCheckBox, 120, 8, 132, 250, "Visible entities only", 10),
        DialogDef(kPwlCtlPushButton, 146, 74, 160, 134, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 146, 140, 160, 200, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 146, 206, 160, 252, "Help", 11),
        PwlControlDef{},
    };
    Run(defs, MoreOptionsProc, &d);
    return 1;
}

Flag16 DxfNonEarthOptionRun(DxfImportForm* f) {
    // The saved value is filled in by the create event, not here.
    NonEarthData d{f, 0};
    std::string ok = OkCaption(), cancel = CancelCaption();
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 110, 280, "DXF Import Non-Earth Option", 0),
        DialogDef(kPwlCtlCheckBox, 12, 8, 24, 232, "Turn the drawing over (y upwards)", 4),
        DialogDef(kPwlCtlPushButton, 44, 106, 58, 166, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 44, 172, 58, 232, cancel.c_str(), 2),
        PwlControlDef{},
    };
    Run(defs, NonEarthProc, &d);
    return 1;
}

Flag16 DxfLayerDialogRun(DxfImportForm* f) {
    LayerData d;
    d.f = f;
    std::string ok = OkCaption(), cancel = CancelCaption();
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 20, 250, 400, "DXF Import Layers", 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 372, "Layer, table, attributes, blocks, table exists:", 30),
        DialogDef(kPwlCtlListBox, 18, 8, 130, 372, nullptr, 7),
        DialogDef(kPwlCtlCheckBox, 136, 8, 148, 180, "Preserve attribute data", 8),
        DialogDef(kPwlCtlCheckBox, 152, 8, 164, 180, "Preserve regions as blocks", 9),
        DialogDef(kPwlCtlPushButton, 136, 290, 150, 372, "Table...", 10),
        DialogDef(kPwlCtlCheckBox, 168, 8, 180, 180, "Overwrite existing tables", 4),
        DialogDef(kPwlCtlCheckBox, 184, 8, 196, 180, "Begin names with the file name", 5),
        DialogDef(kPwlCtlListButton, 182, 184, 260, 224, nullptr, 6),
        DialogDef(kPwlCtlPushButton, 202, 246, 216, 306, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 202, 312, 216, 372, cancel.c_str(), 2),
        PwlControlDef{},
    };
    Run(defs, LayerProc, &d);
    // 0 covers cancel, close and a declined table name; returnToOptions tells DxfChooseOutput
    // whether to go back.
    return d.accepted;
}

Flag16 DxfExportOptionsRun(DxfExportForm* o) {
    if (!o) return 0;
    ExportData d{o};
    // Cleared first, so leaving by cancel or close gives 0 whatever the form held before.
    o->accepted = 0;
    std::string ok = OkCaption(), cancel = CancelCaption();
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 200, 290, "DXF Export Information", 0),
        DialogDef(kPwlCtlCheckBox, 8, 8, 20, 250, "Preserve attribute data", 4),
        DialogDef(kPwlCtlCheckBox, 24, 8, 36, 250, "Preserve multi-polygon regions as blocks", 5),
        DialogDef(kPwlCtlText, 44, 8, 54, 120, "File form:", 30),
        DialogDef(kPwlCtlRadio, 56, 16, 66, 120, "ASCII", 7),
        DialogDef(kPwlCtlRadio, 68, 16, 78, 120, "Binary", 8, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 56, 126, 66, 200, "Decimal places:", 31),
        DialogDef(kPwlCtlListButton, 54, 204, 130, 250, nullptr, 9),
        DialogDef(kPwlCtlText, 86, 8, 96, 120, "Version:", 32),
        DialogDef(kPwlCtlRadio, 98, 16, 108, 120, "Release 13 and later", 10),
        DialogDef(kPwlCtlRadio, 110, 16, 120, 120, "Release 12", 11, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 98, 170, 112, 250, "Transform...", 6),
        DialogDef(kPwlCtlPushButton, 146, 74, 160, 134, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 146, 140, 160, 200, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 146, 206, 160, 252, "Help", 12),
        PwlControlDef{},
    };
    Run(defs, ExportOptionsProc, &d);
    return o->accepted;
}

Flag16 DxfExportTransformRun(DxfExportForm* o) {
    if (!o) return 0;
    ExportData d{o};
    std::string ok = OkCaption(), cancel = CancelCaption();
    std::vector<PwlControlDef> defs;
    // The drawing's rectangle is on the left with controls 4 to 7 and the table's on the right
    // with 8 to 11, although the table's comes first in the form.
    Run(RectControls(&defs, "DXF Export Transform", 13, "Drawing coordinates", 4, "Table coordinates", 8, ok,
                     cancel),
        ExportTransformProc, &d);
    // Tells whether a transform is set at all, so it can be 1 after a cancel if an earlier visit
    // or the record had set one.
    return o->transformSet;
}
