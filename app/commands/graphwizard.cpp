// The new graph wizard: step one, the gallery of templates (category
// folders under the templates root, each template shown by its preview);
// step two, the table, the chosen columns, the label column and the
// orientation; Finish checks the data's shape and runs the Graph statement.
#include "commands/graphwizard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/listpair.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "core/basics.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/listview.h"
#include "docwins/graph.h"
#include "frame/help.h"
#include "geometry/idset.h"
#include "kestrel/runtext.h"
#include "platform/chart/chart.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_views.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"

namespace {

// Each number serves three ways: the dialog's resource number, the help topic shown by its Help
// button, and the value GraphWizardRun keeps in `step` to know which dialog to run.
constexpr int kGalleryDialog = 3561, kColumnsDialog = 3560;
// These are the ids of the bottom buttons in both dialogs and also the codes the dialogs end with,
// so ColumnsProc can store a button's id straight into WizardRun::code. The other controls of both
// dialogs start at 6 to stay clear of them.
enum : int { kStepFinish = 1, kStepCancel = 2, kStepHelp = 3, kStepBack = 4, kStepNext = 5 };
// The gallery's controls.
enum : int { kGalCategories = 6, kGalTemplates = 7 };
// The columns step's controls.
enum : int {
    // kColRows and kColColumns must stay adjacent and in this order, because DlgCheckRadio is
    // given them as the first and last button of the radio group.
    kColTable = 6,
    kColSource = 7,
    kColAdd = 8,
    kColRemove = 9,
    kColChosen = 10,
    kColUp = 11,
    kColDown = 12,
    kColLabel = 13,
    kColRows = 14,
    kColColumns = 15
};

// State of one wizard run. It lives on GraphWizardRun's stack across both dialogs and reaches
// their procedures as the dialog's data pointer, so choices survive going back and forth between
// the steps.
struct WizardRun {
    // Points to the record in GraphWizardRun; it is not owned here.
    GraphWizardRec* w = nullptr;
    // How the last dialog ended. RunGallery and RunColumns set it to cancel before they open their
    // dialog, so a code left by the step before cannot be taken for a new answer.
    int code = kStepCancel;
    // Tied to one dialog window, so ColumnsProc resets it every time the columns step is created.
    ListPairRec pair;
    std::string tableText;     // the table list's choice the lists were filled for
    std::string editingLabel;  // a template's label while it is edited
    std::string labelColumn;   // the label column chosen at the end
    bool templates = false;    // the template list holds templates (and is enabled)
};

// The result can be null when no data is attached to the window; both dialog procedures then
// return at once without touching anything.
WizardRun* RunOf(PwlWindow* d) {
    return reinterpret_cast<WizardRun*>(pwl_win_get_data(d));
}

// A missing control is passed over, so callers need not check that the id exists in the dialog.
void EnableCtl(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_win_enable(c, on ? 1 : 0);
}

// Chooses the item whose text is `remembered` (else the first, remembered now).
void ChooseRemembered(PwlWindow* d, int id, char* remembered, std::size_t size) {
    // A remembered text that is no longer in the list is overwritten with the first item's text,
    // so the record matches what the list shows. If the first item's text cannot be read, the old
    // value stays.
    if (!remembered[0] || !CtlListFind(d, id, remembered)) {
        CtlListSelect(d, id, 0);
        char text[260] = {};
        if (CtlListGetSelText(d, id, text, sizeof text)) StrCopyBounded(remembered, text, size);
    }
}

// Returns the number of category folders. Zero makes GalleryProc warn and close the wizard. On
// success w->category names a listed folder, which FillTemplates needs, so this must run first.
int FillCategories(PwlWindow* d, GraphWizardRec* w) {
    CtlListClear(d, kGalCategories);
    const std::vector<std::string> folders = GraphListFolder(w->root, "*", true);
    for (const std::string& f : folders) CtlListAppend(d, kGalCategories, f.c_str(), -1);
    if (folders.empty()) return 0;
    ChooseRemembered(d, kGalCategories, w->category, sizeof w->category);
    return static_cast<int>(folders.size());
}

// Lists the templates of w->category, each with its thumbnail, and sets r->templates, on which the
// Next button depends. It runs when the gallery opens and again after each change of category.
void FillTemplates(PwlWindow* d, WizardRun* r) {
    GraphWizardRec* w = r->w;
    CtlListClear(d, kGalTemplates);
    PwlWindow* list = pwl_ctl_get(d, kGalTemplates);
    if (list) pwl_view_add_image(list, nullptr, 0, 0);
    // Nothing is put between the two parts, so the root must already end in a separator.
    // GraphWizardTemplatePath joins them the same way.
    const std::string folder = std::string(w->root) + w->category;
    const std::vector<std::string> files = GraphListFolder(folder.c_str(), "*.3tf", false);
    // One picture buffer is reused for the whole list; each thumbnail is handed to the list view
    // before the next file is loaded into it.
    auto picture = std::make_unique<ChartPicture>();
    for (const std::string& f : files) {
        // Drops the four characters of ".3tf", so "bars.3tf" is listed as "bars";
        // GraphWizardTemplatePath puts the extension back. The file pattern above guarantees that
        // the name is long enough.
        std::string name = f.substr(0, f.size() - 4);
        // Stays -1 when the thumbnail cannot be loaded; the template is then still listed, only
        // without a picture.
        std::int32_t image = -1;
        if (list && ThumbWIN_LoadThumbnail((folder + "/" + f).c_str(), picture.get()) == 0)
            image = pwl_view_add_image(list, picture->pixels, picture->width, picture->height);
        CtlListAppend(d, kGalTemplates, name.c_str(), image);
    }
    // An empty folder gets one explanatory row in a disabled list. The templates flag must go
    // false here because w->templateName may still hold a name from the preferences, and the name
    // alone would leave Next enabled.
    if (files.empty()) {
        CtlListAppend(d, kGalTemplates, LoadResString(kStrGraphNoTemplates), -1);
        EnableCtl(d, kGalTemplates, false);
        r->templates = false;
        return;
    }
    EnableCtl(d, kGalTemplates, true);
    r->templates = true;
    ChooseRemembered(d, kGalTemplates, w->templateName, sizeof w->templateName);
}

// Keeps w->category and w->templateName in step with the two lists. Every branch that destroys the
// window returns at once, because the code at the end still works on the dialog's controls.
std::int32_t GalleryProc(PwlWindow* d, PwlEvent* e) {
    WizardRun* r = RunOf(d);
    if (!r) return 1;
    GraphWizardRec* w = r->w;
    if (e->kind == kPwlEvCreate) {
        ListViewInitThumbnails(d, kGalTemplates);
        ListViewInitColumn(d, kGalCategories);
        if (!FillCategories(d, w)) {
            ShowWarningBox(LoadResString(kStrGraphNoCategories));
            r->code = kStepCancel;
            pwl_win_destroy(d);
            return 1;
        }
        FillTemplates(d, r);
    } else if (e->kind == kPwlEvClose) {
        if (PwlWindow* list = pwl_ctl_get(d, kGalTemplates)) pwl_view_add_image(list, nullptr, 0, 0);
        r->code = kStepCancel;
        pwl_win_destroy(d);
        return 1;
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        PwlNotify* n = e->control.notify;
        std::int32_t index = -1;
        char text[261] = {};
        if (id == kGalCategories && n && CtlListNotifySelChange(d, id, n, &index)) {
            CtlListGetSelText(d, id, w->category, sizeof w->category);
            // The old name belongs to the previous folder. Clearing it makes ChooseRemembered take
            // the first template of the new one.
            w->templateName[0] = 0;
            FillTemplates(d, r);
        } else if (id == kGalTemplates && n) {
            if (CtlListNotifySelChange(d, id, n, &index)) {
                CtlListGetSelText(d, id, w->templateName, sizeof w->templateName);
            } else if (CtlListNotifyDblClick(d, id, n, nullptr)) {
                // The label may be edited in place; the template keeps its name.
                r->editingLabel = w->templateName;
                // The double click test was given no place to report a row, so with index still -1
                // the selected row is the one to edit.
                if (index < 0) index = CtlListGetSel(d, id);
                if (index >= 0) CtlListEditLabel(d, id, index);
            } else if (n->code == PWLN_LVN_ENDLABELEDIT) {
                if (CtlListNotifyEndEdit(d, id, n, text, sizeof text, &index) && n->text)
                    StrCopyBounded(n->text, r->editingLabel.c_str(), std::strlen(n->text) + 1);
            }
        } else if (id == kStepNext && r->templates && w->templateName[0]) {
            // Loading the template fills w->type and w->subtype, which the columns step reads when
            // it is created and GraphWizardCheckShape reads after Finish.
            GraphTemplateLoad(w);
            r->code = kStepNext;
            pwl_win_destroy(d);
            return 1;
        } else if (id == kStepCancel) {
            r->code = kStepCancel;
            pwl_win_destroy(d);
            return 1;
        } else if (id == kStepHelp) {
            ShowHelpTopic(1, kGalleryDialog);
        }
    }
    // Reached after every event that leaves the dialog open, so Next follows both the list's state
    // and the chosen name.
    EnableCtl(d, kStepNext, r->templates && w->templateName[0]);
    return 1;
}

// Gives null when the table list has no chosen text; `selection` is then left as the caller set
// it, which is why TakeTable starts it at 0.
TableRec* ChosenTable(PwlWindow* d, Flag16* selection) {
    const std::string text = DlgListChosenText(d, kColTable);
    return text.empty() ? nullptr : FindTableOrSelection(text.c_str(), selection);
}

// Refills the label list from the pair's table, so r->pair.table must be set before the call.
void FillLabels(PwlWindow* d, WizardRun* r) {
    TableRec* t = r->pair.table;
    DlgFillColumnList(d, kColLabel, &t, 1, nullptr, kPickNoneEntry);
    PwlWindow* list = pwl_ctl_get(d, kColLabel);
    const int count = list ? pwl_list_count(list) : 0;
    // A labelIndex of -2 means choose nothing, -1 means the last entry, and other values are used
    // as they are. With 5 entries, -1 becomes 4. An index outside the list makes no choice, so a
    // shorter list does no harm.
    const int index = r->w->labelIndex == -2 ? -2 : r->w->labelIndex == -1 ? count - 1 : r->w->labelIndex;
    if (index >= 0 && index < count) DlgListChoose(d, kColLabel, index);
}

// Makes the chosen table current in the record and in the list pair, then rebuilds the column
// lists and the label list. keepChosen is true only when the dialog is created, to bring back the
// columns picked before Back or a failed check.
void TakeTable(PwlWindow* d, WizardRun* r, bool keepChosen) {
    Flag16 selection = 0;
    TableRec* t = ChosenTable(d, &selection);
    // Remembered so that ColumnsProc can tell a real change of table from an event that leaves the
    // choice as it was.
    r->tableText = DlgListChosenText(d, kColTable);
    // Columns and label of another table mean nothing here, so both are dropped and the caller's
    // wish to keep them is overridden.
    if (t != r->w->table) {
        r->w->chosen.clear();
        r->w->labelIndex = -1;
        keepChosen = false;
    }
    r->w->table = t;
    r->w->selectionFlag = selection;
    r->pair.table = t;
    PwlWindow* chosen = pwl_ctl_get(d, kColChosen);
    if (chosen) pwl_list_clear(chosen);
    ListPairInit(&r->pair, kStrListPairAdd, kStrListPairRemove, kStrListPairUp, kStrListPairDown);
    if (keepChosen && chosen && !r->w->chosen.empty()) {
        // The chosen columns go back, and leave the source list again.
        NodeListToListCtl(r->w->chosen, chosen);
        // The source list has to be filled again after the chosen list is restored, or the
        // restored columns would be offered a second time.
        ListPairFillSource(&r->pair);
    }
    FillLabels(d, r);
}

// Copies the controls into the record, so it must run before the window is destroyed. Back uses it
// as well as Finish, which lets the step reopen with the same columns and label.
void KeepChoices(PwlWindow* d, WizardRun* r) {
    ListCtlToNodeList(&r->w->chosen, pwl_ctl_get(d, kColChosen));
    for (std::string& c : r->w->chosen)
        if (c.size() > 31) c.resize(31);
    // Both forms are kept: the index chooses the entry again when the step reopens, while the text
    // goes to GraphWizardBuildStatement to be looked up as a column.
    r->w->labelIndex = DlgListChosenIndex(d, kColLabel);
    r->labelColumn = DlgListChosenText(d, kColLabel);
}

std::int32_t ColumnsProc(PwlWindow* d, PwlEvent* e) {
    WizardRun* r = RunOf(d);
    if (!r) return 1;
    GraphWizardRec* w = r->w;
    if (e->kind == kPwlEvCreate) {
        DlgFillTableList(d, kColTable, TblHasNumericColumns, 0);
        if (w->table) {
            // The earlier table may not be in the list. Setting w->table to null then makes
            // TakeTable see a change and discard the columns and label that went with it.
            if (!DlgSelectListText(d, kColTable, w->selectionFlag ? kSelectionName : w->table->alias)) {
                w->table = nullptr;
                DlgListChoose(d, kColTable, 0);
            }
        }
        // The old contents name the window of an earlier columns dialog, which no longer exists
        // after Back or a failed check.
        r->pair = ListPairRec{};
        r->pair.flags = kPairExpression | kPairNewColumn | kPairCopy | kPairTake | kPairNumeric;
        r->pair.dialog = d;
        r->pair.sourceId = kColSource;
        r->pair.chosenId = kColChosen;
        r->pair.addId = kColAdd;
        r->pair.removeId = kColRemove;
        r->pair.upId = kColUp;
        r->pair.downId = kColDown;
        r->pair.filter = ColumnIsNumeric;
        r->pair.maximum = 250;
        r->pair.newColumnNumber = 2066;
        // The pair's dialog, control ids, filter and maximum must all be set before this call,
        // since it initializes the lists from them.
        TakeTable(d, r, true);
        std::int16_t type = w->type, subtype = w->subtype;
        // For this type and subtype the orientation is fixed at 0 and both radio buttons are
        // disabled, whatever was chosen before.
        if (type == 5 && subtype == 0) {
            w->orientation = 0;
            EnableCtl(d, kColRows, false);
            EnableCtl(d, kColColumns, false);
        }
        DlgCheckRadio(d, w->orientation ? kColRows : kColColumns, kColRows, kColColumns);
    } else if (e->kind == kPwlEvClose) {
        r->code = kStepCancel;
        pwl_win_destroy(d);
        return 1;
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        switch (id) {
            case kColTable:
                // TakeTable empties the chosen list, so it must not run for an event that leaves
                // the same table chosen.
                if (DlgListChosenText(d, kColTable) != r->tableText) TakeTable(d, r, false);
                break;
            case kColSource:
            case kColAdd:
            case kColRemove:
            case kColChosen:
            case kColUp:
            case kColDown:
                // The last argument can be true only for the two lists, when the event's `a` value
                // is nonzero; the four buttons always pass false.
                DlgListMoveItems(&r->pair, id, (id == kColSource || id == kColChosen) && e->control.a != 0);
                break;
            case kColLabel:
                w->labelIndex = DlgListChosenIndex(d, kColLabel);
                break;
            case kColRows:
            case kColColumns:
                w->orientation = id == kColRows ? 1 : 0;
                DlgCheckRadio(d, id, kColRows, kColColumns);
                break;
            case kStepFinish:
            case kStepBack:
                // Finish with no chosen columns is ignored and the dialog stays open. Back is
                // accepted with an empty list.
                if (id == kStepFinish && pwl_list_count(pwl_ctl_get(d, kColChosen)) == 0) break;
                KeepChoices(d, r);
                r->code = id;
                pwl_win_destroy(d);
                return 1;
            case kStepCancel:
                r->code = kStepCancel;
                pwl_win_destroy(d);
                return 1;
            case kStepHelp:
                ShowHelpTopic(1, kColumnsDialog);
                break;
            default:
                break;
        }
    }
    // Events that leave the dialog open end here, so the pair's buttons and Finish match the lists
    // after each move or change of table.
    DlgListButtonsUpdate(&r->pair);
    PwlWindow* chosen = pwl_ctl_get(d, kColChosen);
    EnableCtl(d, kStepFinish, chosen && pwl_list_count(chosen) > 0);
    return 1;
}

// Runs step one and returns kStepNext or kStepCancel. A dialog that cannot be run counts as
// cancelled, which ends the wizard.
int RunGallery(WizardRun* r) {
    std::string title = LoadResString(kStrGraphWizardGallery), cancel = LoadResString(kStrCancel),
                next = LoadResString(kStrGraphWizardNext), help = LoadResString(kStrGraphDlgHelp),
                categories = LoadResString(kStrGraphWizardCategories),
                templates = LoadResString(kStrGraphWizardTemplates);
    // The definitions are built from pointers into the strings above, so those strings are kept
    // for the whole run of the dialog. The empty entry at the end closes the table.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 242, 370, title.c_str(), 0),
        DialogDef(kPwlCtlText, 4, 8, 14, 100, categories.c_str(), 20),
        DialogDef(kPwlCtlListView, 16, 8, 172, 100, "", kGalCategories),
        DialogDef(kPwlCtlText, 4, 110, 14, 320, templates.c_str(), 21),
        DialogDef(kPwlCtlListView, 16, 110, 172, 320, "", kGalTemplates),
        DialogDef(kPwlCtlPushButton, 178, 130, 192, 190, next.c_str(), kStepNext, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 178, 196, 192, 256, cancel.c_str(), kStepCancel),
        DialogDef(kPwlCtlPushButton, 178, 262, 192, 320, help.c_str(), kStepHelp),
        PwlControlDef{},
    };
    r->code = kStepCancel;
    if (!RunNumberedDialog(kGalleryDialog, defs, kDlgEventMask, &GalleryProc,
                           reinterpret_cast<PwlAttrValue>(r)))
        return kStepCancel;
    return r->code;
}

// Runs step two and returns kStepFinish, kStepBack or kStepCancel; as in the gallery, a dialog
// that cannot be run counts as cancelled.
int RunColumns(WizardRun* r) {
    std::string title = LoadResString(kStrGraphWizardColumns), cancel = LoadResString(kStrCancel),
                back = LoadResString(kStrGraphWizardBack), finish = LoadResString(kStrGraphWizardFinish),
                help = LoadResString(kStrGraphDlgHelp), table = LoadResString(kStrGraphWizardTable),
                fields = LoadResString(kStrGraphWizardFields), chosen = LoadResString(kStrGraphWizardChosen),
                label = LoadResString(kStrGraphWizardLabel), rows = LoadResString(kStrGraphWizardSeriesRows),
                columns = LoadResString(kStrGraphWizardSeriesColumns);
    // The add, remove, up and down buttons have no text here, because TakeTable passes their
    // string numbers to ListPairInit.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 254, 370, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 60, table.c_str(), 20),
        DialogDef(kPwlCtlListButton, 4, 64, 80, 230, "", kColTable),
        DialogDef(kPwlCtlText, 24, 8, 34, 120, fields.c_str(), 21),
        DialogDef(kPwlCtlListBox, 36, 8, 130, 120, "", kColSource),
        DialogDef(kPwlCtlPushButton, 44, 128, 58, 196, "", kColAdd),
        DialogDef(kPwlCtlPushButton, 62, 128, 76, 196, "", kColRemove),
        DialogDef(kPwlCtlPushButton, 88, 128, 102, 196, "", kColUp),
        DialogDef(kPwlCtlPushButton, 106, 128, 120, 196, "", kColDown),
        DialogDef(kPwlCtlText, 24, 204, 34, 320, chosen.c_str(), 22),
        DialogDef(kPwlCtlListBox, 36, 204, 130, 320, "", kColChosen),
        DialogDef(kPwlCtlText, 140, 8, 150, 100, label.c_str(), 23),
        DialogDef(kPwlCtlListButton, 138, 104, 200, 230, "", kColLabel),
        DialogDef(kPwlCtlRadio, 158, 8, 168, 200, rows.c_str(), kColRows),
        DialogDef(kPwlCtlRadio, 170, 8, 180, 200, columns.c_str(), kColColumns, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 190, 64, 204, 124, back.c_str(), kStepBack),
        DialogDef(kPwlCtlPushButton, 190, 130, 204, 190, finish.c_str(), kStepFinish, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 190, 196, 204, 256, cancel.c_str(), kStepCancel),
        DialogDef(kPwlCtlPushButton, 190, 262, 204, 320, help.c_str(), kStepHelp),
        PwlControlDef{},
    };
    r->code = kStepCancel;
    if (!RunNumberedDialog(kColumnsDialog, defs, kDlgEventMask, &ColumnsProc,
                           reinterpret_cast<PwlAttrValue>(r)))
        return kStepCancel;
    return r->code;
}

}  // namespace

void ListViewInitColumn(PwlWindow* dialog, int id) {
    // The first column is made as wide as the list's client area less one.
    CtlListSetColumn(dialog, id, 0, "");
}

void ListViewInitThumbnails(PwlWindow* dialog, int id) {
    ListViewInitColumn(dialog, id);
    if (PwlWindow* list = pwl_ctl_get(dialog, id)) pwl_view_add_image(list, nullptr, 0, 0);
}

// Replaces the contents of `nodes` with the list's texts in order. A null list leaves it empty,
// and an item whose text cannot be read is skipped.
void ListCtlToNodeList(std::vector<std::string>* nodes, PwlWindow* list) {
    nodes->clear();
    for (int i = 0; list && i < pwl_list_count(list); ++i) {
        char text[300] = {};
        if (pwl_list_get_text(list, i, text, sizeof text)) nodes->push_back(text);
    }
}

void NodeListToListCtl(const std::vector<std::string>& nodes, PwlWindow* list) {
    // Adds to whatever the list already holds, so a caller that wants only these entries clears
    // the list first, as TakeTable does.
    for (const std::string& n : nodes) ListCtlInsert(list, -1, n.c_str(), -1);
}

// Joins root, category, name and extension: root "T/", category "Bar" and template "Plain" give
// "T/Bar/Plain.3tf". Each join goes through the 260-byte buffer, so the result is bounded by it.
std::string GraphWizardTemplatePath(const GraphWizardRec* w) {
    char path[260] = {};
    std::string p = std::string(w->root) + w->category;
    StrCopyBounded(path, p.c_str(), sizeof path);
    p = std::string(path) + "/" + w->templateName;
    StrCopyBounded(path, p.c_str(), sizeof path);
    p = std::string(path) + ".3tf";
    StrCopyBounded(path, p.c_str(), sizeof path);
    return path;
}

// Loads the chosen template into w->chart and reads its type and subtype back from the chart. On a
// failed load it returns 0 and leaves the type and subtype as they were.
Flag16 GraphTemplateLoad(GraphWizardRec* w) {
    if (Load_TIFFGraph(w->chart, kChartLoadLook, GraphWizardTemplatePath(w).c_str()) != 0) return 0;
    std::int16_t t[2] = {};
    GetGraphAttr(w->chart, 1, -3, -3, -3, kChartAttrType, t);
    w->type = t[0];
    w->subtype = t[1];
    return 1;
}

// Asks whether the number of series and the number of values per series suit the template's graph
// type. Without a table both counts are passed as 0.
Flag16 GraphWizardCheckShape(const GraphWizardRec* w) {
    if (!w->table) return GraphCheckDataShape(w->type, w->subtype, 0, 0, 1);
    std::int32_t rows = 0;
    // When the selection is the source, only its rows count, not those of the whole table; a
    // missing id set counts as 0 rows.
    if (w->selectionFlag) {
        const IdSet* ids = SelectionIds();
        rows = ids ? IdSetCount(ids) : 0;
    } else {
        rows = TableRowCount(w->table);
    }
    const std::int32_t series = static_cast<std::int32_t>(w->chosen.size());
    // Three subtypes of type 5 are always checked by rows, even with orientation 0.
    const bool byRows =
        w->orientation || (w->type == 5 && (w->subtype == 3 || w->subtype == 4 || w->subtype == 17));
    // The two counts trade places with the orientation. With 3 chosen columns and 12 rows, series
    // in columns pass 3 and 12, and series in rows pass 12 and 3.
    return byRows ? GraphCheckDataShape(w->type, w->subtype, rows, series, 1)
                  : GraphCheckDataShape(w->type, w->subtype, series, rows, 1);
}

// Returns an empty string when there is no table, no chosen column or no column in the table;
// GraphWizardRun then runs nothing.
std::string GraphWizardBuildStatement(const GraphWizardRec* w, const char* labelColumn) {
    if (!w->table || w->chosen.empty() || PickerColumnCount(w->table) == 0) return "";
    // Leaves room for every character of the path to be doubled, plus the quotes and the
    // terminator: a path of 20 characters gets 48 bytes.
    std::vector<char> quoted(GraphWizardTemplatePath(w).size() * 2 + 8);
    StrQuoteDouble(quoted.data(), GraphWizardTemplatePath(w).c_str(), quoted.size());
    const std::string table = w->selectionFlag ? std::string(kSelectionName) : w->table->alias;
    // Turns a list text into the name used in the statement, and returns false when the text is
    // not a column of the table. The index counts from 0, while the number passed on counts from
    // 1.
    auto asColumn = [&](const std::string& text, std::string* out) {
        const int index = PickerColumnIndex(w->table, text.c_str());
        if (index < 0) return false;
        char name[64] = {};
        ColumnNameOrCol(name, sizeof name, &TableColumns(w->table)[index], index + 1);
        *out = name;
        return true;
    };
    std::string columns;
    // The label always takes the first place, as an empty quoted string when none was chosen or
    // the text is not a column. With no label and columns A and B the result is `"", A, B`.
    if (!labelColumn || w->labelIndex < 0 || !asColumn(labelColumn, &columns)) columns = "\"\"";
    for (const std::string& c : w->chosen) {
        std::string text;
        // A chosen entry that is not a table column, such as an expression, goes into the
        // statement as it was written.
        if (!asColumn(c, &text)) text = c;
        columns += ", " + text;
    }
    return MessageFill(LoadResString(kStrStmtGraphWizard),
                       {columns.c_str(), table.c_str(), quoted.data(),
                        w->orientation ? "" : LoadResString(kStrGraphWizardInColumns)});
}

// Moves between the two dialogs until one is cancelled or Finish passes the check. The record, the
// chart and the run state belong to this function and outlast each dialog, which is how choices
// carry over.
void GraphWizardRun() {
    GraphWizardRec w;
    // The template name and the category share preference record 5, at offsets 0 and 255. Each
    // read leaves out the buffer's last byte, which is then set to zero to end the text.
    PrefsGet(w.templateName, 5, 0, sizeof w.templateName - 1);
    PrefsGet(w.category, 5, 255, sizeof w.category - 1);
    w.templateName[sizeof w.templateName - 1] = 0;
    w.category[sizeof w.category - 1] = 0;
    GraphTemplatesRoot(w.root, sizeof w.root);
    w.chart = AllocGraphPtr();
    // Nothing has to be released yet at this point. Later exits leave the loop with break, so that
    // the chart is freed at the end.
    if (!w.chart) return;
    WizardRun r;
    r.w = &w;
    int step = kGalleryDialog;
    for (;;) {
        const int code = step == kGalleryDialog ? RunGallery(&r) : RunColumns(&r);
        if (code == kStepCancel) break;
        if (step == kGalleryDialog && code == kStepNext) {
            step = kColumnsDialog;
        } else if (step == kColumnsDialog && code == kStepBack) {
            step = kGalleryDialog;
        } else if (step == kColumnsDialog && code == kStepFinish) {
            // When the shape does not suit the template, the errors are shown and `step` is
            // unchanged, so the columns dialog opens again with the columns that KeepChoices
            // stored.
            if (!GraphWizardCheckShape(&w)) {
                ErrFlush(1);
                continue;
            }
            // The template and category are remembered only after a Finish that passes the check;
            // Cancel leaves the stored preferences alone.
            PrefsSet(w.templateName, 5, 0, sizeof w.templateName);
            PrefsSet(w.category, 5, 255, sizeof w.category);
            const std::string statement = GraphWizardBuildStatement(&w, r.labelColumn.c_str());
            if (!statement.empty()) RunStatementText(statement.c_str(), 1);
            break;
        }
    }
    FreeGraphPtr(w.chart);
}
