// File > New Table: how the new table is shown and whose structure it
// starts from (dialog 2505), its columns (the structure dialog), its file
// (the save dialog), then the statements that make and show it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dbmsdlg.h"
#include "commands/fileopen.h"
#include "commands/pickers.h"
#include "commands/tablecmds.h"
#include "commands/tablestruct.h"
#include "coordsys/prjlist.h"
#include "core/basics.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/filedlg_server.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/prefsfile.h"
#include "frame/help.h"
#include "frame/recent.h"
#include "frame/winreg.h"
#include "kestrel/runtext.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "remotedb/srvdriver.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"

namespace {

// Takes the user from a few choices to a finished, displayed table. NewTableDlgCallback fills a
// NewTableChoice, which NewTableCommand turns into a TableStructState holding columns and
// coordinate system for the structure dialog. The save dialog then supplies the path, from which
// the alias used by all later steps is derived. Giving up in any of the three dialogs returns 0
// before a table is made. The map part and indexes follow the creation, and the display statements
// come last because they name the finished table.
constexpr int kNewTableDialog = 2505;
enum : int {
    kIdNtBrowser = 4,
    kIdNtMap = 5,
    kIdNtAddToMap = 6,
    kIdNtNew = 7,
    kIdNtCopy = 8,
    kIdNtTables = 9,
    kIdNtHelp = 10,
    kIdNtStructureBox = 11,
};
// Independent bits of the stored preference word, so a table can be shown in several ways at once.
enum : std::uint16_t { kShowBrowser = 0x01, kShowNewMap = 0x02, kShowAddToMap = 0x10 };

struct NewTableChoice {
    std::uint16_t flags = 0;
    bool copy = false;
    std::string proposed;  // the table whose structure is proposed
    std::string table;     // the table chosen to copy
    bool ok = false;
};

void NtCheck(PwlWindow* w, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

void NtShowChoice(PwlWindow* w, NewTableChoice* c) {
    NtCheck(w, kIdNtNew, !c->copy);
    NtCheck(w, kIdNtCopy, c->copy);
    if (PwlWindow* list = pwl_ctl_get(w, kIdNtTables)) pwl_win_enable(list, c->copy ? 1 : 0);
}

// The coordinate system of the most recent map: that of its first table layer.
bool RecentMapCoordSys(CoordSysRec* out) {
    PwlWindow* w = WinLastOfKind(kWinKindMap);
    MapWinRec* map = w ? MapWinFromWindow(w) : nullptr;
    if (!map) return false;
    for (LayerRec* l = map->content->layers.first; l; l = l->next) {
        if (l->flags & kLayerCosmetic) continue;
        // The first layer that is not cosmetic settles the matter: type 0 gives false without
        // trying the next layer. By then out has been written, and the caller overwrites it from
        // the preferences.
        LayerGetCoordSys(l, out);
        return out->type != 0;
    }
    return false;
}

// Keeps the closing slash: "/maps/roads.tab" gives "/maps/". A path without a slash gives an empty
// string.
std::string NtFolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "Set Map Layer 1 Editable On" after the new table became a map's first layer.
Flag16 NtLayerEditable() {
    std::string text = std::string(LoadResString(kStrSetMap)) + " " +
                       MessageFill(LoadResString(kStrZoomEntireLayer), {"1"}) + " " +
                       LoadResString(kStrLcEditable) + " On";
    return RunStatementText(text.c_str(), 1);
}

}  // namespace

std::int32_t NewTableDlgCallback(PwlWindow* w, PwlEvent* e) {
    auto* c = reinterpret_cast<NewTableChoice*>(pwl_win_get_data(w));
    if (!c) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrNewTableTitle));
        std::uint16_t flags = 0;
        PrefsGet(&flags, 1, 0, 2);
        c->flags = flags;
        // With no map window the stored bit is cleared as well as the box disabled; otherwise the
        // hidden choice would still lead to an Add Layer statement.
        if (!WinLastOfKind(kWinKindMap)) {
            c->flags &= static_cast<std::uint16_t>(~kShowAddToMap);
            if (PwlWindow* box = pwl_ctl_get(w, kIdNtAddToMap)) pwl_win_enable(box, 0);
        }
        DlgFillTableListBox(w, kIdNtTables, TblIsEditableBaseWithColumns);
        PwlWindow* list = pwl_ctl_get(w, kIdNtTables);
        const int count = list ? pwl_list_count(list) : 0;
        // The list has been filled by now, so the proposed table can be looked for. If it is not
        // there, the choice falls back to a new structure with the first table preselected.
        c->copy = !c->proposed.empty();
        if (c->copy && !DlgSelectListText(w, kIdNtTables, c->proposed.c_str())) c->copy = false;
        if (!c->copy && count > 0) DlgListChoose(w, kIdNtTables, 0);
        // With nothing to copy from, the radio button is disabled too, so copy cannot be turned on
        // later.
        if (count == 0) {
            c->copy = false;
            if (PwlWindow* radio = pwl_ctl_get(w, kIdNtCopy)) pwl_win_enable(radio, 0);
        }
        NtShowChoice(w, c);
        NtCheck(w, kIdNtBrowser, c->flags & kShowBrowser);
        NtCheck(w, kIdNtMap, c->flags & kShowNewMap);
        NtCheck(w, kIdNtAddToMap, c->flags & kShowAddToMap);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case kIdNtBrowser:
        case kIdNtMap:
        case kIdNtAddToMap: {
            const std::uint16_t bit = e->control.id == kIdNtBrowser ? kShowBrowser
                                      : e->control.id == kIdNtMap   ? kShowNewMap
                                                                    : kShowAddToMap;
            // The flags decide and the box is redrawn from them: 0x03 with the browser box pressed
            // becomes 0x02, and the box shows unchecked.
            c->flags ^= bit;
            NtCheck(w, e->control.id, c->flags & bit);
            break;
        }
        case kIdNtNew:
        case kIdNtCopy:
            c->copy = e->control.id == kIdNtCopy;
            NtShowChoice(w, c);
            break;
        case 1:
            // Read before the window is destroyed, since the name comes from its list control. An
            // empty name tells the command to start from no table.
            c->table = c->copy ? DlgListChosenText(w, kIdNtTables) : std::string();
            c->ok = true;
            pwl_win_destroy(w);
            break;
        case 2:
            pwl_win_destroy(w);
            break;
        case kIdNtHelp:
            ShowHelpTopic(1, kNewTableDialog);
            break;
        default:
            break;
    }
    return 1;
}

// On entry table may carry the name whose structure is proposed. For a file table, the new alias
// is written back only when the creation and all the display statements succeeded.
Flag16 NewTableCommand(std::string* table, int mappable) {
    NewTableChoice choice;
    if (table) choice.proposed = *table;
    const std::string cancel = LoadResString(kStrCancel), browser = LoadResString(kStrNewTableOpenBrowser),
                      newMap = LoadResString(kStrNewTableOpenMap),
                      addToMap = LoadResString(kStrNewTableAddToMap),
                      structure = LoadResString(kStrNewTableStructure),
                      createNew = LoadResString(kStrNewTableCreateNew),
                      useTable = LoadResString(kStrNewTableUseTable),
                      create = LoadResString(kStrNewTableCreateButton);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 182, 252, "", 0),
        DialogDef(kPwlCtlCheckBox, 6, 8, 18, 140, browser.c_str(), kIdNtBrowser),
        DialogDef(kPwlCtlCheckBox, 20, 8, 32, 140, newMap.c_str(), kIdNtMap),
        DialogDef(kPwlCtlCheckBox, 34, 8, 46, 140, addToMap.c_str(), kIdNtAddToMap),
        DialogDef(kPwlCtlGroupBox, 50, 6, 112, 202, structure.c_str(), kIdNtStructureBox),
        DialogDef(kPwlCtlRadio, 62, 12, 74, 190, createNew.c_str(), kIdNtNew),
        DialogDef(kPwlCtlRadio, 76, 12, 88, 190, useTable.c_str(), kIdNtCopy, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlListButton, 90, 24, 160, 190, nullptr, kIdNtTables),
        DialogDef(kPwlCtlPushButton, 6, 148, 20, 202, create.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 24, 148, 38, 202, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 120, 148, 134, 202, "Help", kIdNtHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(kNewTableDialog, defs, kDlgEventMask, NewTableDlgCallback,
                           reinterpret_cast<PwlAttrValue>(&choice)) ||
        !choice.ok)
        return 0;

    TableStructState s;
    // Either map display needs a map part, whatever the caller passed. A source table with a map
    // part also turns this on further down.
    s.mappable = (choice.flags & (kShowNewMap | kShowAddToMap)) || mappable ? 1 : 0;
    for (int i = 0; i < kStructMaxColumns; ++i) s.editable[i] = 1;
    // The coordinate system of the new map part.
    TableRec* source = nullptr;
    const bool fromTable = !choice.table.empty() && FindTableByName(choice.table.c_str(), nullptr, &source) &&
                           source && source->baseCount > 0 && source->bases[0];
    // The source table's own system comes first, then that of the recent map if the table is to be
    // added to it, and the preferences when neither gives one.
    if (fromTable && source->bases[0]->mapPart.coordsys.type != 0)
        s.coordSys = source->bases[0]->mapPart.coordsys;
    else if (!((choice.flags & kShowAddToMap) && RecentMapCoordSys(&s.coordSys)))
        CSysFromPreferences(&s.coordSys);
    if (fromTable) {
        Flag16 hasMap = 0;
        if (!TableColumnsCollect(choice.table.c_str(), &s.columns, &hasMap)) {
            ShowWarningBox(MessageFill(LoadResString(kMsgColumnsUnreadable), {choice.table.c_str()}).c_str());
            return 0;
        }
        if (hasMap) s.mappable = 1;
    }
    if (!TableStructDialogRun(2600, &s) || !s.result) return 0;

    char path[kPathSize] = {};
    char folder[kPathSize] = {};
    PrefsGetKindFolder(1, folder, sizeof folder);
    char name[kPathSize] = {};
    PathCopyWithKindExt(name, LoadResString(kStrSelectionFileName), 1);
    // A slash goes in only when the folder is not empty and lacks one: "/maps" gains it, "/maps/"
    // does not.
    const std::string offered =
        std::string(folder) + (folder[0] && folder[std::strlen(folder) - 1] != '/' ? "/" : "") + name;
    StrCopyBounded(path, offered.c_str(), sizeof path);
    FileKind kind = 1;
    // With a server driver the type list also offers a table on a server.
    const std::int32_t servers = ServerDriversAvailable() ? kFileDlgServerEntries : 0;
    if (FileDlgSaveFull(path, LoadResString(kStrNewTableSaveTitle), 0x68 | servers, &kind, nullptr, nullptr,
                        nullptr, 0) != 2)
        return 0;
    // A server table leaves here, before the folder, recent files and alias are derived from a
    // file path.
    if (kind == kFileKindServerTable)
        return NewServerTableFromColumns(s.columns, s.mappable, &s.coordSys, table);
    PrefsSetKindFolder(1, NtFolderOf(path).c_str());
    RecentFilesAdd(path, 1, 1, 1);
    char alias[32] = {};
    PathToAlias(path, alias);
    CreateTableRequest request;
    request.path = path;
    request.alias = alias;
    request.columns = s.columns;
    request.fileKind = kind;
    Flag16 result = CreateTableRun(request);
    TableRec* made = nullptr;
    if (result && FindTableByName(alias, nullptr, &made) && made) {
        if (s.mappable) result = TableSetMappable(alias, 1, &s.coordSys);
        // Looked up again because the earlier pointer dates from before the map part was made. If
        // the table is no longer found, made is null and the command ends with 0 below.
        if (FindTableByName(alias, nullptr, &made) && made)
            TableApplyIndexChanges(alias, s.columns, 0, fromTable ? 1 : 0);
    } else {
        result = 0;
    }
    if (!made) return 0;
    // Shown by the flags, in this order; the result is that of every statement.
    Flag16 shown = result;
    if (choice.flags & kShowAddToMap) {
        Flag16 added = RunStatementText(StatementWithName(kStrStmtAddLayer, alias).c_str(), 1);
        // The layer statement runs only if the layer was added; otherwise it would act on a layer
        // that was there before. shown stands last so that an earlier failure does not keep this
        // statement from running.
        shown = added && NtLayerEditable() && shown;
    }
    // The statement is the left operand for the same reason: the browser opens even when shown is
    // already 0.
    if (choice.flags & kShowBrowser)
        shown = RunStatementText(StatementWithName(kStrStmtBrowse, alias).c_str(), 1) && shown;
    if (choice.flags & kShowNewMap) {
        Flag16 mapped = RunStatementText(StatementWithName(kStrStmtNewMap, alias).c_str(), 1);
        shown = mapped && NtLayerEditable() && shown;
    }
    // A failed display statement gives 0 and leaves the caller's name unchanged, although the
    // table itself has been made.
    if (shown && table) *table = alias;
    return shown;
}
