// The layer-chooser dialog of the WMS and WFS tables: its frame, server box,
// common buttons and path.
#include "interchange/layerchooser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/filedlg.h"
#include "dialogs/prefsfile.h"
#include "frame/appinit.h"
#include "frame/help.h"
#include "interchange/ogcdlg.h"
#include "interchange/wmsdialog.h"
#include "kestrel/runtext.h"
#include "kestrel/wsave.h"
#include "mapwin/maprec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// The running chooser: its service, its record and the URLs behind the
// entries of its server box.
struct LayerChooser {
    // Both pointers are borrowed from the caller of LayerChooserRun, which must keep the
    // operations and the record alive until the dialog ends.
    const LayerChooserOps* ops;
    OgcTableRecord* record;
    // Entry i of the server box belongs to serverUrls[i], so the box and this list must be
    // refilled together.
    std::vector<std::string> serverUrls;
};
// Set only while LayerChooserRun is running its dialog. The functions below test it for null, so
// called outside a run they do nothing or give a default.
LayerChooser* gLayerChooser = nullptr;

// Empty parts are kept, so positions stay in step with the text: "a;;b" gives "a", "", "b", and
// "a;" gives "a", "". Empty text gives one empty part. The min turns "not found" into the end of
// the text, which makes the last part end the loop.
std::vector<std::string> ChooserSplit(const std::string& all, char at) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find(at, start), all.size());
        parts.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The shared way out for OK, Cancel and the close box. The optional ending call comes first, while
// the dialog still exists.
void ChooserEnd(PwlWindow* dialog) {
    LayerChooser* c = gLayerChooser;
    if (c && c->ops->ending) c->ops->ending(c->record);
    pwl_win_destroy(dialog);
}

// Servers...: the list edited in its own dialog; a cancelled list is read
// again from its file, which drops its edits.
void ChooserServers(PwlWindow* dialog, LayerChooser* c) {
    const bool accepted = c->ops->serverListDialog(c->record) != 0;
    if (!accepted) c->ops->listLoad(c->record);
    // The box is refilled on both outcomes, because the list has been either edited or loaded
    // again. serversEdited follows so that it finds the new entries and URLs in place.
    LayerChooserServerBoxFill(dialog, c->record);
    c->ops->serversEdited(dialog, c->record, accepted);
}

}  // namespace

// Builds one list of controls in the order frame, head, server row, body, table row, and runs it
// as a dialog. Head and body may be null; otherwise each must end with an entry of type 0, and the
// empty last entry of the table row ends the whole list.
PwlWindow* LayerChooserRun(const LayerChooserOps& ops, OgcTableRecord* record, const char* title,
                           const PwlControlDef* head, const PwlControlDef* body) {
    const LayerChooserIds& id = ops.ids;
    // Held in locals because c_str() of both goes into the definitions below; they must outlive
    // the dialog's run.
    const std::string ok = ButtonCaption(kStrButtonOk), cancel = ButtonCaption(kStrButtonCancel);
    std::vector<PwlControlDef> defs{DialogDef(kPwlTypeModal, 0, 0, 268, 360, title, 0)};
    for (const PwlControlDef* d = head; d && d->type; ++d) defs.push_back(*d);
    const PwlControlDef server[] = {
        DialogDef(kPwlCtlText, 6, 6, 16, 50, "Server:", 0),
        DialogDef(kPwlCtlListButton, 4, 52, 100, 220, "", id.server),
        DialogDef(kPwlCtlPushButton, 4, 226, 18, 286, "Servers...", id.servers),
        DialogDef(kPwlCtlPushButton, 4, 290, 18, 354, "Description...", id.description),
        DialogDef(kPwlCtlText, 20, 6, 32, 354, "", id.url),
    };
    defs.insert(defs.end(), std::begin(server), std::end(server));
    for (const PwlControlDef* d = body; d && d->type; ++d) defs.push_back(*d);
    const PwlControlDef table[] = {
        DialogDef(kPwlCtlText, 230, 6, 240, 50, "Table:", 0),
        DialogDef(kPwlCtlEdit, 228, 52, 240, 300, "", id.table),
        DialogDef(kPwlCtlPushButton, 227, 304, 241, 354, "Browse...", id.browse),
        DialogDef(kPwlCtlText, 250, 6, 260, 50, "Show as:", 0),
        DialogDef(kPwlCtlListButton, 248, 52, 300, 170, "", id.view),
        DialogDef(kPwlCtlPushButton, 248, 196, 262, 246, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 248, 250, 262, 300, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 248, 304, 262, 354, "Help", id.help),
        {},
    };
    defs.insert(defs.end(), std::begin(table), std::end(table));
    LayerChooser chooser{&ops, record, {}};
    // The previous chooser is put back afterwards, so one run from inside another leaves the outer
    // one working. The new one is set before the dialog starts because the create event already
    // needs it.
    LayerChooser* outer = gLayerChooser;
    gLayerChooser = &chooser;
    // Cleared up front, so a record accepted in an earlier run does not still count as accepted.
    record->accepted = 0;
    PwlWindow* made = RunNumberedDialog(ops.dialogNumber, defs.data(), kDlgEventMask, LayerChooserProc, 0);
    gLayerChooser = outer;
    return made;
}

std::int32_t LayerChooserProc(PwlWindow* dialog, PwlEvent* event) {
    LayerChooser* c = gLayerChooser;
    OgcTableRecord* record = c ? c->record : nullptr;
    if (!record) return 1;
    const LayerChooserOps& ops = *c->ops;
    if (event->kind == kPwlEvCreate) {
        // The list is loaded before the service's created call, which can then fill the server box
        // from it.
        ops.listLoad(record);
        ops.created(dialog, record);
        return 1;
    }
    if (event->kind == kPwlEvClose) {
        record->accepted = 0;
        ChooserEnd(dialog);
        return 1;
    }
    if (event->kind != kPwlEvControl) return 1;
    const int id = event->control.id;
    if (id == 1) {
        // A refusal by the service leaves the dialog open with its entries as they are.
        if (ops.accept(dialog, record)) ChooserEnd(dialog);
        return 1;
    }
    if (id == 2) {
        record->accepted = 0;
        ChooserEnd(dialog);
        return 1;
    }
    if (id == ops.ids.server) {
        ops.serverChosen(dialog, record);
    } else if (id == ops.ids.servers) {
        ChooserServers(dialog, c);
    } else if (id == ops.ids.description) {
        std::string url;
        if (LayerChooserSelectedServer(dialog, &url)) ops.serverInfo(url.c_str());
    } else if (id == ops.ids.browse) {
        LayerChooserBrowse(dialog, record);
    } else if (id == ops.ids.help) {
        ShowHelpTopic(1, ops.helpTopic(record));
    } else {
        ops.control(dialog, record, event);
    }
    // A handler above may have destroyed the dialog, hence the validity test. OK, Cancel and the
    // close box return earlier and never get here.
    if (ops.afterControl && pwl_win_is_valid(dialog)) ops.afterControl(dialog, record);
    return 1;
}

// ---- The server box ----

void LayerChooserServerBoxFill(PwlWindow* dialog, OgcTableRecord* record) {
    LayerChooser* c = gLayerChooser;
    if (!c) return;
    std::vector<std::string> names;
    std::int32_t index = -1;
    // When the service gives no entries, the box keeps what it showed. The URLs go straight into
    // the running chooser, in step with the names.
    if (!c->ops->boxEntries(record, &names, &c->serverUrls, &index)) return;
    OgcListFill(dialog, c->ops->ids.server, names, names.empty() ? -1 : index);
}

bool LayerChooserSelectedServer(PwlWindow* dialog, std::string* url) {
    LayerChooser* c = gLayerChooser;
    // Cleared before any early return, so false always comes with an empty URL;
    // LayerChooserServerUrl relies on this and ignores the result.
    if (url) url->clear();
    if (!c) return false;
    const std::int32_t i = OgcSelected(dialog, c->ops->ids.server);
    if (i < 0 || i >= static_cast<std::int32_t>(c->serverUrls.size())) return false;
    if (url) *url = c->serverUrls[static_cast<std::size_t>(i)];
    return true;
}

std::string LayerChooserServerUrl(PwlWindow* dialog) {
    std::string url;
    LayerChooserSelectedServer(dialog, &url);
    return url;
}

Flag16 LayerChooserServerFind(const char* url, std::int32_t* index) {
    return gLayerChooser ? OgcUrlIndex(gLayerChooser->serverUrls, url, index) : 0;
}

// ---- The view and the table ----

void LayerChooserViewsFill(PwlWindow* dialog, const OgcTableRecord* record) {
    LayerChooser* c = gLayerChooser;
    if (!c) return;
    const LayerChooserOps& ops = *c->ops;
    // Turns a view's code into its position in the list. The names in the resource text must stand
    // in the same order as ops.views: with views 1, 2, 32 a preferred 32 selects position 2. A
    // view not offered falls back to view 2, and to no selection if that is missing too.
    auto indexOf = [&ops](std::int32_t view) {
        for (int i = 0; i < ops.viewCount; ++i)
            if (ops.views[i] == view) return i;
        return -1;
    };
    std::int32_t index = indexOf(record->preferredView);
    if (index < 0) index = indexOf(2);
    OgcListFill(dialog, ops.ids.view, ChooserSplit(LoadResString(ops.viewNames), ';'), index);
}

// The way back from list position to view code; 2 when there is no chooser or no valid selection.
std::int32_t LayerChooserChosenView(PwlWindow* dialog) {
    LayerChooser* c = gLayerChooser;
    if (!c) return 2;
    const std::int32_t index = OgcSelected(dialog, c->ops->ids.view);
    return index >= 0 && index < c->ops->viewCount ? c->ops->views[index] : 2;
}

// Derives both paths from the one typed: " roads " is trimmed and becomes roads.TAB for the table
// and roads.xml for the description. An empty field gives a warning and 0, with the record
// unchanged.
Flag16 LayerChooserReadPaths(PwlWindow* dialog, OgcTableRecord* record) {
    LayerChooser* c = gLayerChooser;
    if (!c) return 0;
    std::string path = DialogFieldText(dialog, c->ops->ids.table, kPathSize);
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
    while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.erase(path.begin());
    if (path.empty()) {
        ShowWarningBox(LoadResString(kMsgWmsTablePathMissing));
        return 0;
    }
    char table[kPathSize];
    StrCopyBounded(table, path.c_str(), sizeof table);
    PathFixSeparators(table);
    if (c->ops->absolutePath) PathMakeAbsoluteChecked(table);
    PathSetExtension(table, ".TAB");
    // Copied out before the extension changes again, since the same buffer then serves for the
    // description's path.
    StrCopyBounded(record->tablePath, table, sizeof record->tablePath);
    PathSetExtension(table, ".xml");
    StrCopyBounded(record->descriptionPath, table, sizeof record->descriptionPath);
    return 1;
}

void LayerChooserBrowse(PwlWindow* dialog, OgcTableRecord* record) {
    LayerChooser* c = gLayerChooser;
    if (!c) return;
    char path[kPathSize] = {};
    StrCopyBounded(path, DialogFieldText(dialog, c->ops->ids.table, kPathSize).c_str(), sizeof path);
    if (!path[0]) {
        PrefsGetKindFolder(c->ops->browseFolderKind, path, sizeof path);
        const std::size_t n = std::strlen(path);
        // With an empty field the dialog starts in the service's folder, which needs a closing
        // slash to read as a folder. The size test keeps room for the slash and the terminator.
        if (n > 0 && n + 1 < sizeof path && path[n - 1] != '/')
            StrCopyBounded(path + n, "/", sizeof path - n);
    }
    FileKind kind = kFileKindTab;
    // With any result but 2, the field and the record stay as they were.
    if (SaveFileDialogRun(path, LoadResString(kMsgOgcTableSaveTitle), 0x40, &kind, nullptr, nullptr) != 2)
        return;
    StrCopyBounded(record->browsedPath, path, sizeof record->browsedPath);
    OgcSetText(dialog, c->ops->ids.table, path);
}

// Gives 0 only when no usable path was typed. A failed write still gives 1, with both paths
// emptied and accepted at 0, so callers must look at record->accepted to learn whether the table
// was written.
Flag16 LayerChooserTakeTable(PwlWindow* dialog, OgcTableRecord* record,
                             Flag16 (*write)(PwlWindow* dialog, OgcTableRecord* record)) {
    if (!LayerChooserReadPaths(dialog, record)) return 0;
    record->preferredView = LayerChooserChosenView(dialog);
    if (write(dialog, record)) {
        record->accepted = 1;
    } else {
        record->descriptionPath[0] = record->tablePath[0] = '\0';
        record->accepted = 0;
    }
    return 1;
}

// Lends the record's URL to the list dialog and takes the dialog's URL back only on acceptance, so
// cancelling leaves the record's choice alone.
Flag16 LayerChooserServerListRun(OgcTableRecord* record, ServerListDialogData* list,
                                 Flag16 (*run)(ServerListDialogData* list)) {
    StrCopyBounded(list->url, record->url, sizeof list->url);
    const Flag16 accepted = run(list);
    if (accepted) StrCopyBounded(record->url, list->url, sizeof record->url);
    return accepted;
}

// ---- The table made ----

Flag16 LayerChooserOpenTable(OgcTableRecord* record, const std::string& typeClauses) {
    // All three texts are needed; after a failed write in LayerChooserTakeTable the paths are
    // empty and nothing is run here.
    if (!record->descriptionPath[0] || !record->coordSysClause[0] || !record->tablePath[0]) return 0;
    const std::string registration = std::string(LoadResString(kMsgWmsRegisterWords)) + " " +
                                     WsQuote(record->descriptionPath) + " " + typeClauses + " Into " +
                                     WsQuote(record->tablePath);
    // Registration must succeed first, because the Open Table statement below names the table it
    // writes to.
    if (!RunStatementText(registration.c_str(), 1)) return 0;
    char alias[32];
    PathToAlias(record->tablePath, alias);
    std::string open = "Open Table " + WsQuote(record->tablePath) + " As " + WsName(alias) + " Interactive";
    // View 32 opens a browser. View 1 adds a layer when a map window exists and otherwise makes a
    // new map, as 2 and 16 do. Any other code only opens the table.
    if (record->preferredView == 32)
        open += "\nBrowse * From " + WsName(alias);
    else if (record->preferredView == 1 && MapWinLastWindow())
        open += "\nAdd Map Layer " + WsName(alias);
    else if (record->preferredView == 1 || record->preferredView == 2 || record->preferredView == 16)
        open += "\nMap From " + WsName(alias);
    const Flag16 opened = RunStatementText(open.c_str(), 1);
    // Emptied whether or not the opening worked, so a second call with the same record stops at
    // the first test. A failed registration returns earlier and keeps the path.
    record->tablePath[0] = '\0';
    return opened;
}
