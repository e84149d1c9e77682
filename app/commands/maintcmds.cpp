// Query > Find Selection and Table > Maintenance > Pack Table.
#include "commands/maintcmds.h"

#include <cstring>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "coordsys/coordsys.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "geometry/idset.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "kestrel/runtext.h"
#include "kestrel/windows.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/mappart.h"
#include "tables/predicates.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// Packs a table through a dialog, and brings the selection into view in the windows of its table.
// For packing, the dialog callback records the choice in PackDialogState, and PackTableCommand
// finds the table again by alias, settles its pending edits and runs a statement built from that
// choice. For the selection, FindCmd306 walks the row ids once, announcing the first row and
// gathering the object bounds, then sends the joined area in a second notification.
constexpr int kPackDialog = 3730;
constexpr int kNotifyFindRow = 6, kNotifyShowArea = 7;

// ---- Pack Table (dialog 3730) ----

struct PackDialogState {
    bool ok = false;
    // The callback keeps at least one of these set, and objects stays 0 for a table without a map
    // file.
    std::int16_t data = 1, objects = 0;
    bool mappable = false;
    std::string alias;
};

// Tables whose own files a pack can rewrite.
Flag16 PackListable(const TableRec* t) {
    if (!TblCanPack(t) || t->kind != kTableBase || t->baseCount != 1 || !t->bases[0]) return 0;
    const int driver = t->bases[0]->file.driverType;
    return driver == kDriverNative || driver == kDriverDbase ? 1 : 0;
}

void PackDlgShowChoice(PwlWindow* w, const PackDialogState* s) {
    // Radio 5 stands for data, 6 for objects and 7 for both.
    const int radio = s->data && s->objects ? 7 : s->objects ? 6 : 5;
    DlgCheckRadio(w, radio, 5, 7);
    for (int id : {6, 7})
        if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_enable(c, s->mappable ? 1 : 0);
}

// Picking another table drops the earlier radio choice: a table with a map file starts at both,
// another at data alone. With no table the alias is empty and OK does nothing.
void PackDlgTableChanged(PwlWindow* w, PackDialogState* s) {
    TableRec* t = DlgGetListTable(w, 4, nullptr);
    s->alias = t ? PickerTableAlias(t) : "";
    BaseTableRec* b = t && t->baseCount > 0 ? t->bases[0] : nullptr;
    s->mappable = b && b->mapPart.storageKind == kStorageMapFile;
    s->data = 1;
    s->objects = s->mappable ? 1 : 0;
    PackDlgShowChoice(w, s);
}

std::int32_t PackDlgCallback(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<PackDialogState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        DlgFillTableList(w, 4, PackListable, 0);
        PackDlgTableChanged(w, s);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 4:
            PackDlgTableChanged(w, s);
            return 1;
        case 5:
        case 6:
        case 7:
            s->data = e->control.id != 6 ? 1 : 0;
            s->objects = e->control.id != 5 && s->mappable ? 1 : 0;
            // Reached when 6 is chosen for a table without a map file: both values come out 0, so
            // the choice falls back to data.
            if (!s->data && !s->objects) s->data = 1;
            PackDlgShowChoice(w, s);
            return 1;
        case 1:
            if (s->alias.empty()) return 1;
            // Asked just when rows are to be packed; a refusal leaves the dialog open with the
            // choice intact.
            if (s->data && !ConfirmTableWriteNoAccess(s->alias.c_str(), kMsgPackLosesMemos)) return 1;
            s->ok = true;
            pwl_win_destroy(w);
            return 1;
        case 2:
            pwl_win_destroy(w);
            return 1;
        case 8:
            ShowHelpTopic(1, kPackDialog);
            return 1;
        default:
            return 1;
    }
}

// The strings are held in locals because the control definitions keep bare pointers to their text,
// which must last until the dialog has run.
bool PackDialog(PackDialogState* s) {
    std::string title = LoadResString(kStrPackTitle), table = LoadResString(kStrPackTableLabel),
                data = LoadResString(kStrPackData), objects = LoadResString(kStrPackObjects),
                both = LoadResString(kStrPackBoth), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 130, 250, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 60, table.c_str(), 9),
        DialogDef(kPwlCtlListButton, 8, 64, 80, 230, nullptr, 4),
        DialogDef(kPwlCtlRadio, 28, 8, 40, 230, data.c_str(), 5),
        DialogDef(kPwlCtlRadio, 42, 8, 54, 230, objects.c_str(), 6),
        DialogDef(kPwlCtlRadio, 56, 8, 68, 230, both.c_str(), 7, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 76, 20, 90, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 76, 86, 90, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 76, 152, 90, 212, "Help", 8),
        PwlControlDef{},
    };
    RunNumberedDialog(kPackDialog, defs, kDlgEventMask, PackDlgCallback, reinterpret_cast<PwlAttrValue>(s));
    return s->ok;
}

}  // namespace

// Graphic goes before Data: for the alias Roads with both wanted, the text is "Pack Table Roads
// Graphic Data Interactive".
std::string PackTableStatementText(const char* alias, int data, int objects) {
    if (!alias || !IsValidIdentifier(alias) || (!data && !objects)) return "";
    std::string text = std::string("Pack Table ") + alias;
    if (objects) text += " Graphic";
    if (data) text += " Data";
    return text + " Interactive";
}

Flag16 PackTableCommand() {
    PackDialogState s;
    if (!PackDialog(&s)) return 0;
    TableRec* table = nullptr;
    if (!FindTableByName(s.alias.c_str(), nullptr, &table) || !table) return 0;
    // Pending edits are saved or discarded first; Cancel stops here.
    if (TableHasPendingEdit(table) && !TableClosePrompt(table, 1, 0)) return 0;
    const std::string text = PackTableStatementText(s.alias.c_str(), s.data, s.objects);
    if (text.empty()) return 0;
    return RunStatementText(text.c_str(), 1);
}

// Returns 0 without selected ids or an owning table. Rows without objects still count as found and
// give 1, but then no area is sent.
Flag16 FindCmd306() {
    const IdSet* ids = SelectionIds();
    // The ids are rows of the selection's base table, whatever table holds them.
    BaseTableRec* base = SelectionGet()->base;
    TableRec* table = base ? base->owner : nullptr;
    if (!ids || !table) return 0;
    IntRect bounds{};
    RectSetEmpty(&bounds);
    std::int32_t counted = 0;
    SearchCursor cursor;
    // The cursor is opened only for a base table with a map part. When this is false the loop
    // still announces the first row, and the cursor is neither read nor closed.
    const bool mappable = base->mapPart.storageKind != 0 && SearchCursorOpen(&cursor, table);
    IdSetIter it{};
    bool first = true;
    for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it)) {
        if (first) {
            NotifyEvent n{};
            n.code = kNotifyFindRow;
            n.row = id;
            NotifyTableFamily(SelectionGet()->table, &n);
            first = false;
        }
        if (!mappable) continue;
        MapObject o;
        InitMapObject(&o, kObjNone);
        if (SearchCursorFetch(&cursor, id, 1, &o, nullptr) && o.kind != kObjNone) {
            IntRect b = o.bounds;
            RectNormalize(&b);
            // The first object's bounds replace the empty rectangle outright; later ones are
            // joined to them.
            if (counted == 0)
                bounds = b;
            else
                RectUnion(&bounds, &b);
            ++counted;
        }
        // Runs whether or not the fetch gave an object, so each initialised object is released
        // before the next id.
        ObjFreeData(&o);
    }
    if (mappable) SearchCursorClose(&cursor);
    if (counted == 0) return 1;
    DRect area{};
    // Stays at its initial value on the non-earth branch, which does not fill it, and is sent
    // along all the same.
    DatumRec datum{};
    // A non-earth map takes its places in its own coordinates, not in degrees.
    if (CSysGetType(&base->mapPart.coordsys) == 0)
        CSysIntRectToRawUnits(&bounds, &area, &base->mapPart.coordsys);
    else
        CSysIntRectToGeoRect(&bounds, &area, &datum, &base->mapPart.coordsys);
    DRectNormalize(&area);
    // A single object is reduced to its centre, an area with no width or height.
    if (counted == 1) {
        DPoint c{};
        DRectCenter(&area, &c);
        area = DRect{c.x, c.y, c.x, c.y};
    } else {
        // A margin of one twentieth goes on each side: x from 10 to 30 gives dx 1 and becomes 9 to
        // 31.
        const double dx = (area.x2 - area.x1) / 20, dy = (area.y2 - area.y1) / 20;
        area = DRect{area.x1 - dx, area.y1 - dy, area.x2 + dx, area.y2 + dy};
    }
    NotifyEvent n{};
    n.code = kNotifyShowArea;
    const double corners[4] = {area.x1, area.y1, area.x2, area.y2};
    std::memcpy(n.area, corners, sizeof corners);
    static_assert(sizeof(DatumRec) <= sizeof n.objectInfo, "the datum travels in the object block");
    std::memcpy(n.objectInfo, &datum, sizeof datum);
    NotifyTableFamily(SelectionGet()->table, &n);
    return 1;
}
