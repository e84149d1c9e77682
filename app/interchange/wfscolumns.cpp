// The WFS table's columns and filter conditions: the column model of the
// chosen feature type, the columns dialog, the four conditions and their
// dialog, and the GetFeature request written from them.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/prjlist.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/appinit.h"
#include "frame/help.h"
#include "geometry/mapobject.h"
#include "interchange/ogcdlg.h"
#include "interchange/wfsdialog.h"
#include "interchange/wmsdialog.h"
#include "kestrel/serverstmt.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "objects/objjob.h"
#include "ogc/gmlbind.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "remotedb/servergeom.h"
#include "remotedb/srvparse.h"
#include "remotedb/srvtransfer.h"
#include "res/msgids.h"
#include "selection/selection.h"

namespace {

// The one column model behind the columns dialog, the filter dialog and the request. A column's
// selected flag is 1 exactly when its index stands once in order, so both change together through
// WfsColumnSetSelected. The wanted keys name the feature type to load, the loaded keys the one the
// columns came from; WfsColumnsLoad compares the two to decide whether to ask the server.
struct WfsColumnModel {
    std::vector<WfsColumn> columns;
    std::vector<std::int32_t> order;  // selected indices in the user's order
    // The number of mandatory columns. They are always selected, so an order no longer than this
    // means that no optional column was chosen, which stands for all columns.
    std::int32_t required = 0;
    // Index of the geometry column (type 13), or -1; with several, the last one read.
    std::int32_t geometry = -1;
    bool loaded = false;
    std::string loadedUrl, loadedType;
    std::string wantedUrl, wantedType;
};
WfsColumnModel gModel;
WfsFilterCondition gConditions[4];
// The record of the running columns or filter dialog. Both procedures reach it only through here
// and do nothing while it is null.
WfsTableRecord* gColumnsRecord = nullptr;
// 1 while the selected list carries the "all columns" line. That line names no column, so the
// buttons and handlers must not treat it as one.
std::int16_t gPlaceholder = 0;
// The running columns or filter dialog's result: 1 or 5 at OK, -1 otherwise.
std::int32_t gDialogResult = -1;
void WfcSetResult(std::int32_t result) {
    gDialogResult = result;
}

constexpr int kColAvailable = 8, kColAdd = 9, kColAddAll = 10, kColRemove = 11, kColRemoveAll = 12,
              kColSelected = 14, kColUp = 15, kColDown = 16, kColHelp = 4;

struct FilterRowIds {
    int logical, column, op, list, edit;
};
// The first row has nothing before it to connect to, so its logical id is 0 and WfcCtl gives null
// for it.
constexpr FilterRowIds kRows[4] = {
    {0, 8, 9, 10, 11}, {12, 13, 14, 15, 16}, {17, 18, 19, 20, 21}, {22, 23, 24, 25, 26}};
// The operators behind each row's operator list.
std::vector<const WFSFilter*> gRowOperators[4];

// Decides two things: which operators OperatorFill offers for a column, and whether
// ConditionToFilter sends the value as a number or as text.
bool WfcIsNumericType(std::uint8_t t) {
    return t == 2 || t == 3 || t == 4 || t == 8;
}

PwlWindow* WfcCtl(PwlWindow* dialog, int id) {
    return id ? pwl_ctl_get(dialog, id) : nullptr;
}

void WfcShow(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = WfcCtl(dialog, id)) pwl_win_show(c, on ? 1 : 0);
}

std::string WfcItemText(PwlWindow* list, std::int32_t index) {
    char text[1024] = {};
    if (list && index >= 0) pwl_list_get_text(list, index, text, sizeof text);
    return text;
}

WFSFilterCapabilities* WfcFilterCaps(WfsTableRecord* record) {
    return record && record->capabilities ? record->capabilities->GetFilterCapabilities() : nullptr;
}

bool WfcMapWindowExists() {
    return MapWinLastWindow() != nullptr;
}

// Whether a search area can be offered: a map window's view, or the selection.
bool WfcSelectionHasRows() {
    return !SelectionIsEmpty();
}

// Compares with case, because the names come back from lists filled from this same model. With
// duplicate names the first column answers for all of them.
std::int32_t WfcIndexOfName(const char* name) {
    for (std::size_t i = 0; i < gModel.columns.size(); ++i)
        if (std::strcmp(gModel.columns[i].name, name) == 0) return static_cast<std::int32_t>(i);
    return -1;
}

std::string WfcTrimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

}  // namespace

// ---- The column model ----

void WfsColumnKeysWant(const char* url, const char* type) {
    // Only notes what to load; the fetch waits for WfsColumnsLoad. The loaded keys are later
    // copied from these cut texts, so a URL longer than 511 characters still compares equal to
    // itself.
    gModel.wantedUrl = std::string(url ? url : "").substr(0, 511);
    gModel.wantedType = std::string(type ? type : "").substr(0, 127);
}

// Deselects the mandatory columns too, so callers have to select those again.
void WfsColumnSelectionReset() {
    gModel.order.clear();
    for (WfsColumn& c : gModel.columns) c.selected = 0;
}

// Selecting twice or deselecting twice does nothing, which keeps an index from standing in the
// order more than once. A newly selected column goes to the end of the order.
void WfsColumnSetSelected(Flag16 on, std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(gModel.columns.size())) return;
    WfsColumn& c = gModel.columns[static_cast<std::size_t>(index)];
    if (on && !c.selected) {
        c.selected = 1;
        gModel.order.push_back(index);
    } else if (!on && c.selected) {
        c.selected = 0;
        for (std::size_t i = 0; i < gModel.order.size(); ++i)
            if (gModel.order[i] == index) {
                gModel.order.erase(gModel.order.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
}

void WfsColumnSelectAll(Flag16 on) {
    WfsColumnSelectionReset();
    for (std::size_t i = 0; i < gModel.columns.size(); ++i) {
        const WfsColumn& c = gModel.columns[i];
        // With on 0 just the mandatory columns remain. A geometry column is taken only when it is
        // mandatory, as the lists do not show it.
        if ((on && c.type != 13) || c.required) WfsColumnSetSelected(1, static_cast<std::int32_t>(i));
    }
}

void WfsColumnSelectByName(const char* name, Flag16 on) {
    const std::int32_t i = WfcIndexOfName(name);
    if (i < 0) return;
    // Deselecting a mandatory column turns into selecting it, which changes nothing as it already
    // is, so it keeps its place in the order.
    WfsColumnSetSelected(on || gModel.columns[static_cast<std::size_t>(i)].required, i);
}

// 0 stands for a name the model does not hold; OperatorFill offers no operators for it.
std::uint8_t WfsColumnType(const char* name) {
    const std::int32_t i = WfcIndexOfName(name);
    return i < 0 ? 0 : gModel.columns[static_cast<std::size_t>(i)].type;
}

void WfsColumnModelClear() {
    gModel.columns.clear();
    gModel.order.clear();
    gModel.required = 0;
    gModel.geometry = -1;
    gModel.loaded = false;
    gModel.loadedUrl.clear();
    gModel.loadedType.clear();
    // The conditions name columns of the model, so they go with it.
    WfsFilterReset();
}

namespace {
// Clears the model's columns without the conditions (a cancelled first load).
void ColumnsOnlyClear() {
    gModel.columns.clear();
    gModel.order.clear();
    gModel.required = 0;
    gModel.geometry = -1;
    gModel.loaded = false;
    gModel.loadedUrl.clear();
    gModel.loadedType.clear();
}
}  // namespace

// Makes the model fit the wanted feature type and tells the record whether it has geometry and
// other columns. A model already loaded for the same URL and type is kept, with the user's
// selection and order, and the record's two flags are left as they are.
Flag16 WfsColumnsLoad(WfsTableRecord* record) {
    WFSClient* client = GetWfsClient();
    if (!client) {
        record->hasGeometry = record->hasOther = 0;
        return 0;
    }
    // Stale columns go before the fetch, so if it fails no old model is left to be taken for the
    // new one.
    if (record->columnsStale) ColumnsOnlyClear();
    if (!record->columnsStale && gModel.loaded && gModel.loadedUrl == gModel.wantedUrl &&
        gModel.loadedType == gModel.wantedType)
        return 1;
    record->hasGeometry = record->hasOther = 0;
    WFSColumnInfo* info = nullptr;
    // An empty URL or type counts as a failed load without asking the server.
    if (gModel.wantedUrl.empty() || gModel.wantedType.empty() ||
        !client->GetFeatureTypeDescription(&info, gModel.wantedUrl.c_str(), gModel.wantedType.c_str(),
                                           nullptr) ||
        !info)
        return 0;
    // Cleared only now that the new description is at hand.
    ColumnsOnlyClear();
    for (unsigned i = 0; i < info->GetColumnCount(); ++i) {
        // A record that cannot be read still takes its place, with an empty name, so that model
        // indices match the description's. Columns without a name are later left out of the lists.
        WfsColumn c{};
        WFSColumnRecord* r = nullptr;
        if (info->GetColumnRecord(&r, i) && r) {
            StrCopyBounded(c.name, r->name, sizeof c.name);
            c.type = r->type;
            c.required = r->mandatory ? 1 : 0;
            if (c.type == 13) gModel.geometry = static_cast<std::int32_t>(i);
            if (c.required) ++gModel.required;
        }
        gModel.columns.push_back(c);
    }
    WfsColumnSelectionReset();
    for (std::size_t i = 0; i < gModel.columns.size(); ++i) {
        const WfsColumn& c = gModel.columns[i];
        bool chosen = false;
        if (c.type == 13) {
            record->hasGeometry = 1;
        } else if (c.name[0]) {
            record->hasOther = 1;
            // Property names already in the request document bring back an earlier choice. Case is
            // ignored here, unlike in WfcIndexOfName.
            for (unsigned p = 0; record->document && p < record->document->GetPropertyNameCount(); ++p) {
                const char* name = nullptr;
                if (record->document->GetPropertyName(&name, p) && name && strcasecmp(name, c.name) == 0)
                    chosen = true;
            }
        }
        // The order follows the description, not the document: for columns a, b, c, none
        // mandatory, and a document naming c and then a, it becomes 0, 2.
        if (c.required || chosen) WfsColumnSetSelected(1, static_cast<std::int32_t>(i));
    }
    gModel.loaded = true;
    gModel.loadedUrl = gModel.wantedUrl;
    gModel.loadedType = gModel.wantedType;
    return 1;
}

// ---- The columns dialog ----

void WfsColumnListsFill(PwlWindow* available, PwlWindow* selected, std::int16_t* placeholder) {
    // Either list may be null and is then skipped; the placeholder flag is set in both cases.
    // Geometry columns appear in neither list.
    if (available) {
        pwl_list_clear(available);
        for (const WfsColumn& c : gModel.columns)
            if (c.type != 13 && !c.selected && c.name[0]) pwl_list_insert(available, -1, c.name);
    }
    if (selected) {
        pwl_list_clear(selected);
        // Walks the order and not the columns, so the list shows the user's sequence.
        for (std::int32_t i : gModel.order) {
            const WfsColumn& c = gModel.columns[static_cast<std::size_t>(i)];
            if (c.type != 13) pwl_list_insert(selected, -1, c.name);
        }
    }
    *placeholder = 0;
    // With two mandatory columns and an order of two, no optional one is chosen: the two names are
    // followed by the "all columns" line. Once a third is selected the line is gone.
    // WfsRequestBuild makes the same comparison, so the list and the request agree.
    if (static_cast<std::int32_t>(gModel.order.size()) <= gModel.required) {
        if (selected) pwl_list_insert(selected, -1, LoadResString(kStrDbmsAllColumns));
        *placeholder = 1;
    }
}

namespace {

// The names of the highlighted entries of a list.
std::vector<std::string> WfcHighlighted(PwlWindow* list, std::int32_t* first) {
    std::vector<std::string> names;
    *first = -1;
    // Gathers the names before any change, because the lists are refilled afterwards and lose
    // their highlighting. first stays -1 when nothing is highlighted.
    for (std::int32_t i = 0; list && i < pwl_list_count(list); ++i)
        if (pwl_list_is_selected(list, i)) {
            if (*first < 0) *first = i;
            names.push_back(WfcItemText(list, i));
        }
    return names;
}

// The position in the order list of the selected list's row (geometry
// columns have no row).
std::int32_t OrderSlotOfRow(std::int32_t row) {
    // If the order is geometry, a, b, then row 0 is slot 1 and row 1 is slot 2. A row past the
    // last column, such as the "all columns" line, gives -1.
    std::int32_t seen = -1;
    for (std::size_t k = 0; k < gModel.order.size(); ++k) {
        if (gModel.columns[static_cast<std::size_t>(gModel.order[k])].type == 13) continue;
        if (++seen == row) return static_cast<std::int32_t>(k);
    }
    return -1;
}

void ColumnsButtons(PwlWindow* dialog) {
    PwlWindow* available = WfcCtl(dialog, kColAvailable);
    PwlWindow* selected = WfcCtl(dialog, kColSelected);
    std::int32_t first = -1;
    const std::vector<std::string> chosen = WfcHighlighted(selected, &first);
    std::int32_t availFirst = -1;
    const bool availPicked = !WfcHighlighted(available, &availFirst).empty();
    OgcEnable(dialog, kColAdd, availPicked);
    OgcEnable(dialog, kColAddAll, available && pwl_list_count(available) > 0);
    bool removable = !chosen.empty() && !gPlaceholder;
    // The first highlighted column decides: Remove is offered unless that one is mandatory.
    // Mandatory columns further down the highlighting are kept by WfsColumnSelectByName.
    if (removable) {
        const std::int32_t i = WfcIndexOfName(chosen[0].c_str());
        removable = i >= 0 && !gModel.columns[static_cast<std::size_t>(i)].required;
    }
    OgcEnable(dialog, kColRemove, removable);
    OgcEnable(dialog, kColRemoveAll, !gPlaceholder);
    const std::int32_t rows = selected ? pwl_list_count(selected) : 0;
    // Moving works on a single row, so it needs exactly one highlighted entry with a neighbour on
    // the side it moves to.
    OgcEnable(dialog, kColUp, !gPlaceholder && chosen.size() == 1 && first > 0);
    OgcEnable(dialog, kColDown, !gPlaceholder && chosen.size() == 1 && first >= 0 && first < rows - 1);
}

void ColumnsRefill(PwlWindow* dialog) {
    WfsColumnListsFill(WfcCtl(dialog, kColAvailable), WfcCtl(dialog, kColSelected), &gPlaceholder);
}

// Brings the row into range, so callers may pass the row before or after the one that went: -1
// becomes 0, and a row past the end becomes the last. An empty list is left alone.
void WfcSelectRow(PwlWindow* list, std::int32_t row) {
    if (!list || pwl_list_count(list) == 0) return;
    if (row >= pwl_list_count(list)) row = pwl_list_count(list) - 1;
    if (row < 0) row = 0;
    pwl_list_select(list, row, 1);
}

}  // namespace

// Handles the dialog's events. Every button changes the shared model first and refills both lists
// from it, then sets the highlighting the refill lost; the buttons are brought up to date last, as
// they depend on that highlighting.
std::int32_t WfsColumnsDialogProc(PwlWindow* dialog, PwlEvent* event) {
    WfsTableRecord* record = gColumnsRecord;
    if (!record) return 1;
    PwlWindow* available = WfcCtl(dialog, kColAvailable);
    PwlWindow* selected = WfcCtl(dialog, kColSelected);
    if (event->kind == kPwlEvCreate) {
        WfsColumnsLoad(record);
        record->columnsStale = 0;
        ColumnsRefill(dialog);
        WfcSelectRow(available, 0);
        // The "all columns" line is not highlighted, since it cannot be removed or moved.
        if (!gPlaceholder) WfcSelectRow(selected, 0);
        ColumnsButtons(dialog);
        return 1;
    }
    if (event->kind == kPwlEvClose) {
        WfcSetResult(-1);
        pwl_win_destroy(dialog);
        return 1;
    }
    if (event->kind != kPwlEvControl) return 1;
    const int id = event->control.id;
    // A list event with a 0 here only updates the buttons. Any other value goes on to the switch,
    // where the list acts as its button: Add for the available list, Remove for the selected one.
    if ((id == kColAvailable || id == kColSelected) && !event->control.a) {
        ColumnsButtons(dialog);
        return 1;
    }
    switch (id) {
        case kColAvailable:
        case kColAdd: {
            std::int32_t first = -1;
            for (const std::string& name : WfcHighlighted(available, &first))
                WfsColumnSelectByName(name.c_str(), 1);
            ColumnsRefill(dialog);
            // The added entries have left the list, so the same row now holds the column that
            // followed; after the last one the row is brought back into range.
            WfcSelectRow(available, first);
            // New columns join at the end of the order, so the last row is the one just added.
            if (!gPlaceholder) WfcSelectRow(selected, pwl_list_count(selected) - 1);
            break;
        }
        case kColAddAll:
            WfsColumnSelectAll(1);
            ColumnsRefill(dialog);
            break;
        case kColRemoveAll:
            WfsColumnSelectAll(0);
            ColumnsRefill(dialog);
            WfcSelectRow(available, 0);
            break;
        case kColSelected:
        case kColRemove: {
            // While the placeholder is up only mandatory columns are selected, so there is nothing
            // to remove.
            if (gPlaceholder) break;
            std::int32_t first = -1;
            const std::vector<std::string> names = WfcHighlighted(selected, &first);
            bool firstRequired = false;
            if (!names.empty()) {
                const std::int32_t i = WfcIndexOfName(names[0].c_str());
                firstRequired = i >= 0 && gModel.columns[static_cast<std::size_t>(i)].required;
            }
            for (const std::string& name : names) WfsColumnSelectByName(name.c_str(), 0);
            ColumnsRefill(dialog);
            // A mandatory first column has stayed in its row, so the highlight stays there.
            // Otherwise it moves up one: removing row 3 highlights row 2, and removing row 0 gives
            // -1, which WfcSelectRow turns into 0.
            if (!gPlaceholder && first >= 0) WfcSelectRow(selected, firstRequired ? first : first - 1);
            break;
        }
        case kColUp:
        case kColDown: {
            const std::int32_t row = OgcSelected(dialog, kColSelected);
            const std::int32_t to = id == kColUp ? row - 1 : row + 1;
            // Rows are turned into order slots because geometry columns take a slot but no row.
            // With a, geometry, b, moving b up swaps slots 2 and 0 and leaves the geometry in slot
            // 1. No highlighted row, or no neighbour, gives -1 and nothing moves.
            const std::int32_t a = OrderSlotOfRow(row), b = OrderSlotOfRow(to);
            if (a < 0 || b < 0) break;
            std::swap(gModel.order[static_cast<std::size_t>(a)], gModel.order[static_cast<std::size_t>(b)]);
            ColumnsRefill(dialog);
            WfcSelectRow(selected, to);
            break;
        }
        case kColHelp:
            ShowHelpTopic(1, 7020);
            break;
        case 1:
            WfcSetResult(1);
            pwl_win_destroy(dialog);
            return 1;
        case 2:
            WfcSetResult(-1);
            pwl_win_destroy(dialog);
            return 1;
        default:
            break;
    }
    // OK and Cancel have returned by now; for the rest, the controls are touched only while the
    // dialog window still exists.
    if (pwl_win_is_valid(dialog)) ColumnsButtons(dialog);
    return 1;
}

std::int32_t WfsColumnsDialogRun(WfsTableRecord* record) {
    const bool hadModel = gModel.loaded;
    // The dialog edits the model in place, so these copies are what Cancel goes back to.
    const std::vector<WfsColumn> keptColumns = gModel.columns;
    const std::vector<std::int32_t> keptOrder = gModel.order;
    const std::string ok = ButtonCaption(kStrButtonOk), cancel = ButtonCaption(kStrButtonCancel);
    const std::string title = LoadResString(kMsgWfsColumnsTitle);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 0, 0, 200, 330, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 130, "Columns of the feature type:", 0),
        DialogDef(kPwlCtlListBox, 18, 6, 170, 130, "", kColAvailable, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 24, 136, 38, 194, "Add >>", kColAdd),
        DialogDef(kPwlCtlPushButton, 42, 136, 56, 194, "Add All", kColAddAll),
        DialogDef(kPwlCtlPushButton, 66, 136, 80, 194, "<< Remove", kColRemove),
        DialogDef(kPwlCtlPushButton, 84, 136, 98, 194, "Remove All", kColRemoveAll),
        DialogDef(kPwlCtlPushButton, 108, 136, 122, 194, "Up", kColUp),
        DialogDef(kPwlCtlPushButton, 126, 136, 140, 194, "Down", kColDown),
        DialogDef(kPwlCtlText, 6, 200, 16, 324, "Columns of the table:", 0),
        DialogDef(kPwlCtlListBox, 18, 200, 170, 324, "", kColSelected, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 178, 136, 192, 194, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 178, 200, 192, 258, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 178, 264, 192, 324, "Help", kColHelp),
        {},
    };
    // The outer record is put back after the run, so one dialog may run inside another.
    WfsTableRecord* outer = gColumnsRecord;
    gColumnsRecord = record;
    // Set before the run, so a dialog that ends without reaching OK counts as cancelled.
    gDialogResult = -1;
    RunNumberedDialog(7020, defs, kDlgEventMask, WfsColumnsDialogProc, 0);
    gColumnsRecord = outer;
    const std::int32_t result = gDialogResult;
    if (result != 1) {
        if (hadModel) {
            gModel.columns = keptColumns;
            gModel.order = keptOrder;
        } else {
            // Nothing was loaded before this run, so the model is emptied and the next use fetches
            // the columns again.
            ColumnsOnlyClear();
        }
    }
    return result == 1 ? 1 : -1;
}

// ---- The filter conditions ----

void WfsFilterReset() {
    for (int i = 0; i < 4; ++i) {
        gConditions[i] = WfsFilterCondition{};
        // Each condition remembers its column control's id, which the plain reset would wipe.
        gConditions[i].columnControl = kRows[i].column;
    }
}

namespace {

bool RowIsGeometry(const std::string& column) {
    return WfsColumnType(column.c_str()) == 13;
}

// The column list of a row: geometry columns, the others when the server
// compares, and the "no column" entry last, selected.
void FilterColumnListFill(PwlWindow* dialog, int row, WfsTableRecord* record) {
    PwlWindow* list = WfcCtl(dialog, kRows[row].column);
    if (!list) return;
    pwl_list_clear(list);
    WFSFilterCapabilities* f = WfcFilterCaps(record);
    // Columns other than geometry need a server that compares. Without filter capabilities they
    // are listed all the same.
    const bool compare = !f || f->HasScalarOperators();
    for (const WfsColumn& c : gModel.columns)
        if (c.name[0] && (c.type == 13 || compare)) pwl_list_insert(list, -1, c.name);
    pwl_list_insert(list, -1, LoadResString(kStrDbmsNoColumn));
    // Selected first, so a row counts as unused unless FilterRowsRefresh finds its stored column
    // in the list.
    pwl_list_select(list, pwl_list_count(list) - 1, 1);
}

// How the chosen operator takes its value: 0 none, 1 from the list, 2 typed.
int OperatorValueKind(const WFSFilter* op) {
    // An operator without operands needs no value, and both value controls are then hidden. If the
    // operand's kind cannot be read, the value is typed.
    if (!op || op->GetOperandCount() == 0) return 0;
    int kind = -1;
    return op->GetOperandKind(&kind, 0) && kind == 0 ? 1 : 2;
}

// The list and the edit lie in the same place, so at most one of them may be visible.
void ValueControlsFor(PwlWindow* dialog, int row, const WFSFilter* op, bool geometryRow) {
    int kind = OperatorValueKind(op);
    // A geometry row without an operator keeps its list of areas.
    if (!op && geometryRow) kind = 1;
    WfcShow(dialog, kRows[row].list, kind == 1);
    WfcShow(dialog, kRows[row].edit, kind == 2);
}

// Offers the operators that suit the column's type and selects the stored one. Entry i of the list
// belongs to gRowOperators[row][i], which is why both are filled only through add.
void OperatorFill(PwlWindow* dialog, int row, std::uint8_t type, WfsTableRecord* record) {
    PwlWindow* list = WfcCtl(dialog, kRows[row].op);
    // Emptied before the control is looked up, so operators of an earlier column cannot remain.
    gRowOperators[row].clear();
    if (!list) return;
    pwl_list_clear(list);
    WFSFilterCapabilities* f = WfcFilterCaps(record);
    auto add = [&](const WFSFilter* op, const char* text) {
        pwl_list_insert(list, -1, text);
        gRowOperators[row].push_back(op);
    };
    if (type == 13) {
        // A spatial operator needs an area, which only a map window's view or the selection can
        // supply. Operators with two or more operands are left out because a row has just one
        // value.
        if (f && f->HasSpatialOperators() && (WfcMapWindowExists() || WfcSelectionHasRows()))
            for (unsigned i = 0; i < f->GetSpatialOperatorCount(); ++i) {
                WFSFilter* op = nullptr;
                if (f->GetSpatialOperator(&op, i) && op && op->GetOperandCount() < 2) add(op, op->GetName());
            }
        // The "any" entry carries a null operator, and WfsRequestBuild writes no filter for a
        // condition without one.
        add(nullptr, LoadResString(kStrDbmsObjectAny));
    } else if (type != 0 && f) {
        for (unsigned i = 0; i < f->GetScalarOperatorCount(); ++i) {
            WFSFilter* op = nullptr;
            if (!f->GetScalarOperator(&op, i) || !op || op->GetOperandCount() >= 2) continue;
            // For numeric columns only operators of kind 1 are offered.
            if (WfcIsNumericType(type) && op->GetKind() != 1) continue;
            add(op, op->GetName());
        }
    }
    OgcEnable(dialog, kRows[row].op, type == 13 || (f && f->HasScalarOperators()));
    // Found by its text; a stored operator that is no longer offered, or an empty one, falls back
    // to the first entry.
    std::int32_t chosen = 0;
    for (std::int32_t i = 0; i < pwl_list_count(list); ++i)
        if (WfcItemText(list, i) == gConditions[row].op) chosen = i;
    if (pwl_list_count(list) > 0) pwl_list_select(list, chosen, 1);
    ValueControlsFor(
        dialog, row,
        gRowOperators[row].empty() ? nullptr : gRowOperators[row][static_cast<std::size_t>(chosen)],
        type == 13);
}

void ValueFill(PwlWindow* dialog, int row, std::uint8_t type) {
    if (type != 13) {
        if (PwlWindow* e = WfcCtl(dialog, kRows[row].edit)) pwl_win_set_title(e, gConditions[row].value);
        return;
    }
    PwlWindow* list = WfcCtl(dialog, kRows[row].list);
    if (!list) return;
    pwl_list_clear(list);
    if (WfcMapWindowExists()) pwl_list_insert(list, -1, LoadResString(kStrSqlMapWindow));
    if (WfcSelectionHasRows()) pwl_list_insert(list, -1, LoadResString(kStrSqlSelection));
    // The list never stays empty: with neither a map window nor a selection it shows the "any"
    // entry.
    if (pwl_list_count(list) == 0) pwl_list_insert(list, -1, LoadResString(kStrDbmsObjectAny));
    // The last entry is the default, so the selection comes before the map window when both are
    // there. A stored value found in the list overrides it.
    std::int32_t chosen = pwl_list_count(list) - 1;
    for (std::int32_t i = 0; i < pwl_list_count(list); ++i)
        if (WfcItemText(list, i) == gConditions[row].value) chosen = i;
    pwl_list_select(list, chosen, 1);
}

// Sets a row's other controls to suit the column chosen in it, taking the connector, operator and
// value from gConditions. Those must therefore be stored or cleared before the call.
void FilterRowRefresh(PwlWindow* dialog, int row, WfsTableRecord* record) {
    PwlWindow* columns = WfcCtl(dialog, kRows[row].column);
    const std::int32_t at = columns ? pwl_list_first_selected(columns) : -1;
    const std::string column = WfcItemText(columns, at);
    const bool used = at >= 0 && column != LoadResString(kStrDbmsNoColumn);
    for (int id : {kRows[row].logical, kRows[row].op, kRows[row].list, kRows[row].edit})
        OgcEnable(dialog, id, used);
    if (used) {
        if (PwlWindow* logical = WfcCtl(dialog, kRows[row].logical)) {
            pwl_list_clear(logical);
            const std::vector<std::string> words = [] {
                std::vector<std::string> w;
                const std::string all = LoadResString(kStrDbmsConnectors);
                const std::string sep = ";";
                std::size_t start = 0;
                // Splits the connectors at each semicolon: "X;Y" gives X and Y. When no further
                // semicolon is found, end becomes the text's length, the rest is taken as the last
                // word and the loop ends.
                while (start <= all.size()) {
                    const std::size_t end = std::min(all.find(sep, start), all.size());
                    w.push_back(all.substr(start, end - start));
                    start = end + sep.size();
                }
                return w;
            }();
            std::int32_t chosen = 0;
            for (std::size_t i = 0; i < words.size(); ++i) {
                pwl_list_insert(logical, -1, words[i].c_str());
                if (strcasecmp(words[i].c_str(), gConditions[row].logical) == 0)
                    chosen = static_cast<std::int32_t>(i);
            }
            pwl_list_select(logical, chosen, 1);
        }
        const std::uint8_t type = WfsColumnType(column.c_str());
        ValueFill(dialog, row, type);
        // Comes after the value is filled, as it also decides which of the two value controls is
        // shown.
        OperatorFill(dialog, row, type, record);
    } else {
        // An unused row loses its entries and shows an empty, disabled edit. With its operators
        // gone too, RowOperator gives null for it.
        for (int id : {kRows[row].logical, kRows[row].op, kRows[row].list}) {
            PwlWindow* c = WfcCtl(dialog, id);
            if (c) pwl_list_clear(c);
        }
        gRowOperators[row].clear();
        if (PwlWindow* e = WfcCtl(dialog, kRows[row].edit)) pwl_win_set_title(e, "");
        WfcShow(dialog, kRows[row].list, false);
        WfcShow(dialog, kRows[row].edit, true);
    }
}

// The stored column of each row selected in its list, then every row refreshed.
void FilterRowsRefresh(PwlWindow* dialog, WfsTableRecord* record) {
    for (int row = 0; row < 4; ++row) {
        PwlWindow* list = WfcCtl(dialog, kRows[row].column);
        if (!list) continue;
        // A stored column that the list does not hold leaves "no column" selected, so the row is
        // shown as unused.
        if (gConditions[row].used)
            for (std::int32_t i = 0; i < pwl_list_count(list); ++i)
                if (WfcItemText(list, i) == gConditions[row].column) pwl_list_select(list, i, 1);
        FilterRowRefresh(dialog, row, record);
    }
}

// Null both when nothing is selected and for the "any" entry, so callers cannot tell the two apart
// and need not.
const WFSFilter* RowOperator(PwlWindow* dialog, int row) {
    const std::int32_t i = OgcSelected(dialog, kRows[row].op);
    if (i < 0 || i >= static_cast<std::int32_t>(gRowOperators[row].size())) return nullptr;
    return gRowOperators[row][static_cast<std::size_t>(i)];
}

}  // namespace

// Copies the controls of all four rows into gConditions. The dialog must still exist, since
// everything is read from its controls.
void WfsFilterStore(PwlWindow* dialog) {
    for (int row = 0; row < 4; ++row) {
        WfsFilterCondition& c = gConditions[row];
        PwlWindow* columns = WfcCtl(dialog, kRows[row].column);
        const std::string column = WfcItemText(columns, columns ? pwl_list_first_selected(columns) : -1);
        // Neither an empty text nor the "no column" entry counts as a column.
        c.used = !column.empty() && column != LoadResString(kStrDbmsNoColumn) ? 1 : 0;
        StrCopyBounded(c.column, c.used ? column.c_str() : "", sizeof c.column);
        PwlWindow* logical = WfcCtl(dialog, kRows[row].logical);
        StrCopyBounded(c.logical,
                       WfcItemText(logical, logical ? pwl_list_first_selected(logical) : -1).c_str(),
                       sizeof c.logical);
        PwlWindow* op = WfcCtl(dialog, kRows[row].op);
        StrCopyBounded(c.op, WfcItemText(op, op ? pwl_list_first_selected(op) : -1).c_str(), sizeof c.op);
        // A geometry row takes its value from the list of areas, every other row from the edit.
        if (c.used && RowIsGeometry(column)) {
            PwlWindow* list = WfcCtl(dialog, kRows[row].list);
            StrCopyBounded(c.value, WfcItemText(list, list ? pwl_list_first_selected(list) : -1).c_str(),
                           sizeof c.value);
        } else {
            StrCopyBounded(c.value, DialogFieldText(dialog, kRows[row].edit, 260).c_str(), sizeof c.value);
        }
        // The pointer is stored as it is; ConditionToFilter makes its own copy before binding a
        // column or value to it.
        c.operatorObject = c.used ? RowOperator(dialog, row) : nullptr;
    }
}

std::int32_t WfsFilterDialogProc(PwlWindow* dialog, PwlEvent* event) {
    WfsTableRecord* record = gColumnsRecord;
    if (!record) return 1;
    if (event->kind == kPwlEvCreate) {
        // Without columns there is nothing to choose from: the errors are shown and the dialog
        // ends as cancelled.
        if (!WfsColumnsLoad(record)) {
            WfsShowErrors(dialog);
            WfcSetResult(-1);
            pwl_win_destroy(dialog);
            return 1;
        }
        record->columnsStale = 0;
        WFSFilterCapabilities* f = WfcFilterCaps(record);
        const bool logical = f && f->HasLogicalOperators();
        for (int row = 0; row < 4; ++row) {
            // Joining conditions needs logical operators, so without them the first row is the
            // only one usable. The others get no column entries, and the refresh below therefore
            // treats them as unused.
            const bool usable = row == 0 || logical;
            for (int id :
                 {kRows[row].column, kRows[row].list, kRows[row].edit, kRows[row].logical, kRows[row].op})
                OgcEnable(dialog, id, usable);
            if (usable) FilterColumnListFill(dialog, row, record);
            WfcShow(dialog, kRows[row].list, false);
        }
        FilterRowsRefresh(dialog, record);
        return 1;
    }
    if (event->kind == kPwlEvClose) {
        WfcSetResult(-1);
        pwl_win_destroy(dialog);
        return 1;
    }
    if (event->kind != kPwlEvControl) return 1;
    const int id = event->control.id;
    for (int row = 0; row < 4; ++row) {
        if (id == kRows[row].column) {
            // The old operator and value belonged to the former column. They are cleared before
            // the refresh, which would otherwise look for them again; the connector is kept.
            gConditions[row].op[0] = gConditions[row].value[0] = '\0';
            FilterRowRefresh(dialog, row, record);
            return 1;
        }
        if (id == kRows[row].op) {
            const std::string column =
                WfcItemText(WfcCtl(dialog, kRows[row].column), OgcSelected(dialog, kRows[row].column));
            // Another operator may need a listed value, a typed one or none, so only the value
            // controls change.
            ValueControlsFor(dialog, row, RowOperator(dialog, row), RowIsGeometry(column));
            return 1;
        }
    }
    switch (id) {
        case 1: {
            for (int row = 0; row < 4; ++row) {
                const WFSFilter* op = RowOperator(dialog, row);
                // Only a typed value can be missing. Rows without an operator or without an
                // operand are passed over, as are those that choose from the list.
                if (!op || OperatorValueKind(op) != 2) continue;
                // Blanks alone count as empty. The first such row is named in the warning and the
                // dialog stays open with nothing stored.
                if (!WfcTrimmed(DialogFieldText(dialog, kRows[row].edit, 260)).empty()) continue;
                const std::string column =
                    WfcItemText(WfcCtl(dialog, kRows[row].column), OgcSelected(dialog, kRows[row].column));
                ShowWarningBox(
                    MessageFill(LoadResString(kMsgWfsFilterValueMissing), {column.c_str()}).c_str());
                return 1;
            }
            WfcSetResult(5);
            // Must come before the window is destroyed, because it reads the controls.
            WfsFilterStore(dialog);
            pwl_win_destroy(dialog);
            return 1;
        }
        case 2:
            WfcSetResult(-1);
            pwl_win_destroy(dialog);
            return 1;
        case 4:
            ShowHelpTopic(1, 7040);
            return 1;
        default:
            return 1;
    }
}

std::int32_t WfsFilterDialogRun(WfsTableRecord* record) {
    WfsFilterCondition kept[4];
    // Choosing another column clears parts of a condition while the dialog is still open, so
    // Cancel needs this copy to undo it.
    std::memcpy(kept, gConditions, sizeof kept);
    const std::string ok = ButtonCaption(kStrButtonOk), cancel = ButtonCaption(kStrButtonCancel);
    const std::string title = LoadResString(kMsgWfsFilterTitle);
    std::vector<PwlControlDef> defs;
    defs.push_back(DialogDef(kPwlTypeModal, 0, 0, 150, 400, title.c_str(), 0));
    defs.push_back(DialogDef(kPwlCtlText, 6, 52, 16, 150, "Column", 0));
    defs.push_back(DialogDef(kPwlCtlText, 6, 156, 16, 230, "Operator", 0));
    defs.push_back(DialogDef(kPwlCtlText, 6, 236, 16, 394, "Value", 0));
    for (int row = 0; row < 4; ++row) {
        // The rows start at 20, 44, 68 and 92. The last edit ends at 106, above the buttons at
        // 128.
        const int top = 20 + row * 24;
        if (kRows[row].logical)
            defs.push_back(DialogDef(kPwlCtlListButton, top, 6, top + 60, 48, "", kRows[row].logical));
        defs.push_back(DialogDef(kPwlCtlListButton, top, 52, top + 80, 150, "", kRows[row].column));
        defs.push_back(DialogDef(kPwlCtlListButton, top, 156, top + 80, 230, "", kRows[row].op));
        defs.push_back(DialogDef(kPwlCtlListButton, top, 236, top + 60, 394, "", kRows[row].list));
        defs.push_back(DialogDef(kPwlCtlEdit, top, 236, top + 14, 394, "", kRows[row].edit));
    }
    defs.push_back(DialogDef(kPwlCtlPushButton, 128, 206, 142, 266, ok.c_str(), 1, kPwlCtlDefault));
    defs.push_back(DialogDef(kPwlCtlPushButton, 128, 270, 142, 330, cancel.c_str(), 2));
    defs.push_back(DialogDef(kPwlCtlPushButton, 128, 334, 142, 394, "Help", 4));
    // The empty entry ends the control list.
    defs.push_back(PwlControlDef{});
    WfsTableRecord* outer = gColumnsRecord;
    gColumnsRecord = record;
    gDialogResult = -1;
    RunNumberedDialog(7040, defs.data(), kDlgEventMask, WfsFilterDialogProc, 0);
    gColumnsRecord = outer;
    const std::int32_t result = gDialogResult;
    if (result == -1) std::memcpy(gConditions, kept, sizeof kept);
    return result;
}

// ---- The request ----

Flag16 WfsGeometryValue(const char* value, const CoordSysRec* cs, MapObject* out) {
    // Initialised before any return, so the caller may free the object even when the result is 0.
    InitMapObject(out, kObjNone);
    if (!value) return 0;
    // The selection's objects as one, carried into the table's system.
    if (std::strcmp(value, LoadResString(kStrSqlSelection)) == 0)
        return WfcMapWindowExists() && WfcSelectionHasRows() && SelectionCombinedObject(cs, out);
    // Any other text, the "any" entry among them, names no area and gives 0.
    if (std::strcmp(value, LoadResString(kStrSqlMapWindow)) != 0) return 0;
    PwlWindow* window = MapWinLastWindow();
    MapWinRec* map = window ? MapWinFromWindow(window) : nullptr;
    if (!map) return 0;
    MapObject box;
    InitMapObject(&box, kObjNone);
    // The view's rectangle becomes a region in the map's own system first and is then carried into
    // the table's, as the two systems may differ.
    if (!RectToRegionPoints(&box, map->content->view, &map->content->coordSys)) {
        ObjFreeData(&box);
        return 0;
    }
    MemHandle moved = ObjectsTransformCopy(&box, &map->content->coordSys, cs);
    ObjFreeData(&box);
    if (!moved) return 0;
    // The result is copied into the caller's object, and the transformed one is then released
    // whether or not the copy succeeded.
    const Flag16 copied = ObjCopy(static_cast<MapObject*>(moved), out);
    FreeMapObject(&moved);
    return copied;
}

namespace {

// Turns one stored condition into a filter of the request document. The steps are chained through
// ok: the first failure skips the rest, and the copied filter is destroyed at the end.
Flag16 ConditionToFilter(WfsTableRecord* record, const WfsFilterCondition& c, char* srsText) {
    // The stored operator can serve several rows and later requests, so column, connector and
    // value are bound to a copy.
    WFSFilter* copy = WfsFilterCopy(c.operatorObject);
    if (!copy) return 0;
    WFSColumnRecord* column = nullptr;
    // The column has to be known to the request document as well as to the model; otherwise the
    // condition fails.
    bool ok = record->document->FindColumn(&column, c.column) && column && copy->BindColumnRecord(column);
    copy->SetConnector(c.logical);
    const std::uint8_t type = WfsColumnType(c.column);
    if (ok && WfcIsNumericType(type)) {
        char* end = nullptr;
        double v = std::strtod(c.value, &end);
        // Text that does not begin with a number counts as 0, and what follows a number is
        // ignored: "12 m" gives 12.
        if (end == c.value) v = 0;
        ok = copy->AddNumber(v);
    } else if (ok && type == 13) {
        MapObject object;
        ok = WfsGeometryValue(c.value, &record->coordSys, &object) != 0;
        std::int32_t size = 0;
        // The size is asked for first to make the buffer; an object that would take no bytes fails
        // the condition.
        if (ok) ok = ObjServerBlobSize(&object, &size) && size > 0;
        if (ok) {
            std::vector<unsigned char> blob(static_cast<std::size_t>(size), 0);
            std::int32_t length = 0;
            // The last byte written is not passed on, so a length of 1 would leave nothing and is
            // refused.
            ok = ObjectToServerGeometry(&object, &record->coordSys, blob.data(), size, &length) &&
                 length > 1 &&
                 copy->AddGeometryFromBinary(blob.data(), static_cast<unsigned>(length - 1), srsText);
        }
        // Reached after a failure too, which is possible because WfsGeometryValue initialises the
        // object before anything else.
        ObjFreeData(&object);
    } else if (ok) {
        ok = copy->AddText(WfcTrimmed(c.value).c_str());
    }
    // Once the document has accepted the filter it is no longer destroyed here; a refused one
    // still is.
    if (ok && record->document->AddFilter(copy)) return 1;
    WfsFilterDestroy(copy);
    return 0;
}

}  // namespace

// Writes the conditions, columns and coordinate system into the record's document and saves it at
// descriptionPath. Each failure after the first check shows a warning and gives 0.
Flag16 WfsRequestBuild(PwlWindow*, WfsTableRecord* record) {
    WFSGetFeatureXml* document = record->document;
    if (!document) return 0;
    // Emptied first, so a second build does not add to the names and filters of the one before,
    // even if that one stopped halfway.
    document->ClearPropertyNames();
    document->ClearFilters();
    char srs[512] = {};
    CoordSysToSrsText(&record->coordSys, srs, sizeof srs, 0);
    bool ok = true;
    // Rows without a column or with the "any" operator are left out. After the first condition
    // that fails the others are not tried.
    for (const WfsFilterCondition& c : gConditions)
        if (ok && c.used && c.operatorObject) ok = ConditionToFilter(record, c, srs) != 0;
    // With no optional column chosen no property names are written, which stands for all columns.
    // With one mandatory column and an order of three, the names are written.
    if (ok && static_cast<std::int32_t>(gModel.order.size()) > gModel.required) {
        // The geometry goes in first even when it is not in the order, because the user cannot
        // pick it in the lists. The loop below skips it so that it is not named twice.
        if (gModel.geometry >= 0)
            ok = document->AddPropertyName(gModel.columns[static_cast<std::size_t>(gModel.geometry)].name);
        for (std::int32_t i : gModel.order)
            if (ok && i != gModel.geometry)
                ok = document->AddPropertyName(gModel.columns[static_cast<std::size_t>(i)].name);
    }
    if (!ok) {
        ShowWarningBox(LoadResString(kMsgWfsRequestNotWritten));
        return 0;
    }
    if (!document->SetCoordSys(srs)) {
        ShowWarningBox(MessageFill(LoadResString(kMsgWfsCoordSysRefused), {srs}).c_str());
        return 0;
    }
    // The feature type's own reference system name is optional: without one the document is saved
    // as it is.
    WFSSRSImpl* typeSrs = nullptr;
    if (record->featureType && record->featureType->GetSRS(&typeSrs) && typeSrs && typeSrs->GetText())
        document->SetSrsName(std::string(typeSrs->GetText()).substr(0, 255).c_str());
    // Saving comes last, so an earlier failure leaves the file at that path as it was.
    if (!document->SaveTableDescription(record->descriptionPath)) {
        ShowWarningBox(LoadResString(kMsgWfsRequestNotWritten));
        return 0;
    }
    return 1;
}
