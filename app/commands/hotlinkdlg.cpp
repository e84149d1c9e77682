// The hotlink options of one layer of the Layer Control's working list: the
// expression naming each row's target, whether labels, objects or both
// activate it, relative paths, and optionally the same settings kept in the
// table's metadata as its default.
#include "commands/hotlinkdlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maplayer.h"
#include "mapwin/mapsearch.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/metadata.h"

namespace {

// Serves both as the dialog's number and as its help topic.
constexpr int kHotlinkDialog = 5040;
// The labels, objects and both ids must stay consecutive and in this order, because the mode is
// computed as the id less kHlLabels. OK and Cancel use the plain ids 1 and 2.
enum : int {
    kHlExpr = 5,
    kHlSaveDefault = 6,
    kHlLabels = 7,
    kHlObjects = 8,
    kHlBoth = 9,
    kHlHelp = 10,
    kHlRelative = 11,
};

// Lives on the stack of HotlinkDialogRun and is reached by the dialog procedure through the
// window's data. Controls change only this record; the layer is written after the dialog has ended
// with OK.
struct HotlinkDlgRec {
    LayerRec* layer = nullptr;
    TableRec* table = nullptr;
    // The expression as the layer had it, kept unchanged so that comparing it with `edited` tells
    // whether it has to be set at all.
    char found[256] = {};
    char edited[256] = {};
    // 0 labels, 1 objects, 2 both.
    int mode = 0;
    bool relative = false;
    bool metadataWritable = false;
    bool saveDefault = false;
    bool accepted = false;
};

void HlShowMode(PwlWindow* d, const HotlinkDlgRec& r) {
    // Sets all three buttons, so the one chosen before is cleared. A mode outside 0 to 2 would
    // leave none checked.
    for (int i = 0; i < 3; ++i) DlgSetChecked(d, kHlLabels + i, r.mode == i);
}

// The expression as the list shows it: the "(None)" entry means none.
std::string HlListExpression(PwlWindow* d) {
    std::string text = DlgControlText(d, kHlExpr);
    // Compared with the same resource text that the create event inserts, so the entry is
    // recognised in whatever language the resources are.
    if (text == LoadResString(kStrPickerNone)) text.clear();
    return text;
}

std::int32_t HlDialogProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<HotlinkDlgRec*>(pwl_win_get_data(d));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(d);
        // The default can only be saved where the table's metadata can be written.
        if (PwlWindow* c = pwl_ctl_get(d, kHlSaveDefault)) pwl_win_enable(c, r->metadataWritable ? 1 : 0);
        if (r->table) DlgFillColumnList(d, kHlExpr, &r->table, 1, ColumnIsCharacter, 0);
        // Inserted after the columns are filled in, at position 0, so that it stands ahead of
        // them.
        if (PwlWindow* list = pwl_ctl_get(d, kHlExpr))
            pwl_list_insert(list, 0, LoadResString(kStrPickerNone));
        DlgSelectListText(d, kHlExpr, r->found[0] ? r->found : LoadResString(kStrPickerNone));
        // The text is set besides the selection, since an expression that is not just a column
        // name may match no list entry.
        DlgSetItemText(d, kHlExpr, r->found[0] ? r->found : LoadResString(kStrPickerNone));
        DlgSetChecked(d, kHlRelative, r->relative);
        DlgSetChecked(d, kHlSaveDefault, r->saveDefault);
        HlShowMode(d, *r);
    } else if (e->kind == kPwlEvClose) {
        // Closing leaves `accepted` false, so it counts as Cancel.
        pwl_win_destroy(d);
    } else if (e->kind == kPwlEvControl) {
        switch (e->control.id) {
            case kHlSaveDefault:
                r->saveDefault = !r->saveDefault;
                DlgSetChecked(d, kHlSaveDefault, r->saveDefault);
                break;
            case kHlLabels:
            case kHlObjects:
            case kHlBoth:
                // The objects button, id 8, gives 8 - 7 = 1.
                r->mode = e->control.id - kHlLabels;
                HlShowMode(d, *r);
                break;
            case kHlRelative:
                r->relative = !r->relative;
                DlgSetChecked(d, kHlRelative, r->relative);
                break;
            case kHlHelp:
                ShowHelpTopic(1, kHotlinkDialog);
                break;
            case 1:
                // The expression is read here, while the control still exists; edits to it are not
                // followed before OK. Text beyond the 256-byte buffer is cut off.
                StrCopyBounded(r->edited, HlListExpression(d).c_str(), sizeof r->edited);
                r->accepted = true;
                pwl_win_destroy(d);
                break;
            case 2:
                pwl_win_destroy(d);
                break;
            default:
                break;
        }
    }
    return 1;
}

}  // namespace

Flag16 HotlinkDialogRun(LayerRec* layer) {
    if (!layer) return 0;
    HotlinkDlgRec r;
    r.layer = layer;
    r.table = LayerGetSourceTable(layer);
    LayerHotlinkExprText(layer, r.found, sizeof r.found);
    r.mode = LayerGetHotlink(layer);
    // A mode the buttons cannot show becomes objects. On OK it differs from the layer's own value,
    // so the layer then takes the corrected one.
    if (r.mode < 0 || r.mode > 2) r.mode = 1;
    r.relative = LayerHotlinkRelative(layer) != 0;
    // A layer without a source table leaves the save box disabled and the column list without
    // columns.
    r.metadataWritable = r.table && TableMetadataWritable(r.table);
    char name[32] = {};
    LayerGetName(layer, name, sizeof name);
    char title[128];
    std::snprintf(title, sizeof title, LoadResString(kStrHotlinkOptionsTitle), name);
    // Copies held in named strings, because the definitions below take their c_str() pointers and
    // these have to last until the dialog has run.
    const std::string exprText = LoadResString(kStrHotlinkOptionsExpr),
                      save = LoadResString(kStrHotlinkOptionsSave),
                      labels = LoadResString(kStrHotlinkOptionsLabels),
                      objects = LoadResString(kStrHotlinkOptionsObjects),
                      both = LoadResString(kStrHotlinkOptionsBoth),
                      relative = LoadResString(kStrHotlinkOptionsRelative),
                      cancel = LoadResString(kStrCancel);
    // The four numbers are top, left, bottom and right. The last radio button closes the group,
    // and the empty definition ends the list.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 180, 330, title, 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 70, exprText.c_str(), 3),
        DialogDef(kPwlCtlListEdit, 6, 74, 90, 270, "", kHlExpr),
        DialogDef(kPwlCtlRadio, 26, 8, 38, 140, labels.c_str(), kHlLabels),
        DialogDef(kPwlCtlRadio, 40, 8, 52, 140, objects.c_str(), kHlObjects),
        DialogDef(kPwlCtlRadio, 54, 8, 66, 140, both.c_str(), kHlBoth, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 72, 8, 84, 240, relative.c_str(), kHlRelative),
        DialogDef(kPwlCtlCheckBox, 88, 8, 100, 240, save.c_str(), kHlSaveDefault),
        DialogDef(kPwlCtlPushButton, 108, 60, 122, 110, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 108, 116, 122, 166, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 108, 172, 122, 222, "Help", kHlHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kHotlinkDialog, defs, kDlgEventMask, HlDialogProc, reinterpret_cast<PwlAttrValue>(&r));
    if (!r.accepted) return 0;
    // The expression goes first: if the layer refuses it, the function returns before the mode,
    // the relative switch or the table's default is touched. An unchanged expression is not set
    // again.
    if (std::strcmp(r.edited, r.found) != 0 && !LayerSetHotlinkExpr(layer, r.edited)) return 0;
    if (r.mode != LayerGetHotlink(layer)) LayerSetHotlinkMode(layer, r.mode);
    if (r.relative != (LayerHotlinkRelative(layer) != 0)) LayerSetHotlinkRelative(layer, r.relative ? 1 : 0);
    // The layer now has the settings; they become the table's default.
    if (r.saveDefault && r.table) HotlinkSaveMetadata(layer->hotlink, r.table);
    return 1;
}
