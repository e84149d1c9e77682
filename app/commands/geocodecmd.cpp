// The Geocode dialog and the session's last choices, which start every run.
#include "commands/geocodecmd.h"

#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/findcmd.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "core/basics.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/styledlg.h"
#include "dialogs/stylesample.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "kestrel/addrmatch.h"
#include "kestrel/geocoderun.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

namespace {

constexpr int kGeocodeDialog = 3600;
constexpr std::uint32_t kGeocodeDlgEvents = 0x48023;

// DlgCheckRadio takes kGcAutomatic to kGcInteractive as a range, so those two must stay next to
// each other. New ids must also avoid 1 and 2, the OK and Cancel buttons, and 20 to 26, 28 and 29,
// which the text labels in GeocodeDialogRun use.
enum : int {
    kGcSearchTable = 4,
    kGcSearchColumn = 5,
    kGcRefineTable = 6,
    kGcRefineColumn = 7,
    kGcGeocodeTable = 8,
    kGcAddressColumn = 9,
    kGcRefineTextColumn = 10,
    kGcAutomatic = 11,
    kGcInteractive = 12,
    kGcSymbol = 13,
    kGcHelp = 15,
    kGcResultColumn = 16,
    kGcAbbrs = 17,
    kGcClosestAddr = 18,
    kGcClosestObj = 19,
    kGcExtraColumn = 27,
};

// The session's last choices.
struct GeocodeDefaults {
    // Tables and columns are kept by name and looked up again for each record, so no table pointer
    // is held between runs. An empty name means nothing was chosen.
    std::string searchTable, searchColumn, geocodeTable, addressColumn, resultColumn;
    // The regions that refine a match, and the geocode table's columns that
    // give each row its region's name and the value the match dialog shows.
    std::string refineTable, refineColumn, refineTextColumn, extraColumn;
    std::int16_t abbrs = 0, closestAddr = 0, closestObj = 0;
    std::uint8_t interaction = kAddrAutomatic;
    SymbolStyle symbol{34, 0xFF0000, 12, 0, 0, 0, 0, 0, "", 0, "", 0, 0, 0};
};
// Written in one place, GeocodeOptionsDialog after OK, and turned into tables and column indexes
// by GeocodeOptionsFromDefaults.
GeocodeDefaults gGeocodeDefaults;

// Lives on the stack of GeocodeOptionsDialog for one showing of the dialog. The choices are a
// working copy, so they can be edited freely and dropped on Cancel.
struct GeocodeDlgState {
    GeocodeDefaults chosen;
    // The table names the column lists were last filled for; GeocodeFillColumns compares them with
    // the table lists to see which column lists are out of date.
    std::string searchShown, geocodeShown, refineShown;
    bool ok = false;
};

// Numeric columns pass too, in spite of the name.
Flag16 GeocodeColumnIsText(const QueryColumn* column) {
    return ColumnIsCharOrNumeric(column);
}

// An empty text leaves the list on whatever entry it already has, so a session without earlier
// choices keeps the selection the fill made.
void GeocodeChooseText(PwlWindow* w, int id, const std::string& text) {
    if (!text.empty()) DlgSelectListText(w, id, text.c_str());
}

// Regions refine a match: tables with objects.
Flag16 GeocodeRefineTableFilter(const TableRec* table) {
    // The filter needs a listable table whose base table has a nonzero storage kind. The base
    // pointer is tested before mapPart is read, and the cast is there because BaseTableOf takes a
    // non-const table.
    BaseTableRec* base = BaseTableOf(const_cast<TableRec*>(table));
    return TableIsListable(table) && base && base->mapPart.storageKind ? 1 : 0;
}

// A column list with a last entry for none, on the chosen column or on none.
void GeocodeFillOptional(PwlWindow* w, int id, TableRec* t, const std::string& chosen) {
    // Without a table the count is 0, so the list ends up holding just the entry for none.
    std::vector<std::string> names = PickerColumnNames(&t, t ? 1 : 0, GeocodeColumnIsText, 0);
    const std::string none = LoadResString(kStrGeoNoColumn);
    names.push_back(none);
    CtlComboSetItems(w, id, names, 0);
    // A saved column the new table does not have fails to select, and the list then falls back to
    // none instead of standing on some unrelated first column.
    if (chosen.empty() || !DlgSelectListText(w, id, chosen.c_str())) DlgSelectListText(w, id, none.c_str());
}

// The chosen entry of an optional list; empty for none.
std::string GeocodeChosenOptional(PwlWindow* w, int id) {
    const std::string text = DlgListChosenText(w, id);
    return text == LoadResString(kStrGeoNoColumn) ? std::string() : text;
}

// Refills a table's column lists when the table changed, keeping a column that is still there.
void GeocodeFillColumns(PwlWindow* w, GeocodeDlgState* s, bool force) {
    // Each of the three table lists is checked on its own, so changing the search table leaves the
    // geocode and refining columns as the user set them. With force all three are refilled
    // whatever they show.
    std::string search = DlgListChosenText(w, kGcSearchTable);
    if (force || search != s->searchShown) {
        s->searchShown = search;
        TableRec* t = FindTableByName(search.c_str());
        DlgFillColumnList(w, kGcSearchColumn, &t, t ? 1 : 0, ColumnHasIndex, 0);
        // The column restored is the one in the working copy, which takes column names at OK. If
        // the saved column is A and the user picks B, switching to another table and back selects
        // A again.
        GeocodeChooseText(w, kGcSearchColumn, s->chosen.searchColumn);
    }
    std::string geocode = DlgListChosenText(w, kGcGeocodeTable);
    if (force || geocode != s->geocodeShown) {
        s->geocodeShown = geocode;
        TableRec* t = FindTableByName(geocode.c_str());
        DlgFillColumnList(w, kGcAddressColumn, &t, t ? 1 : 0, GeocodeColumnIsText, 0);
        GeocodeChooseText(w, kGcAddressColumn, s->chosen.addressColumn);
        // The result column takes numeric columns alone, unlike the address, region and extra
        // columns, which also take character ones. The none entry goes last, and an empty saved
        // name selects it.
        std::vector<std::string> numeric = PickerColumnNames(&t, t ? 1 : 0, ColumnIsNumeric, 0);
        numeric.push_back(LoadResString(kStrGeoNoColumn));
        CtlComboSetItems(w, kGcResultColumn, numeric, 0);
        DlgSelectListText(
            w, kGcResultColumn,
            s->chosen.resultColumn.empty() ? LoadResString(kStrGeoNoColumn) : s->chosen.resultColumn.c_str());
        GeocodeFillOptional(w, kGcRefineTextColumn, t, s->chosen.refineTextColumn);
        GeocodeFillOptional(w, kGcExtraColumn, t, s->chosen.extraColumn);
    }
    const std::string refine = DlgListChosenText(w, kGcRefineTable);
    if (force || refine != s->refineShown) {
        s->refineShown = refine;
        // The none entry is no table name, so it maps to a null table; that empties the refining
        // column list and disables it below.
        TableRec* t = refine == LoadResString(kStrGeoNoColumn) ? nullptr : FindTableByName(refine.c_str());
        std::vector<std::string> names = PickerColumnNames(&t, t ? 1 : 0, ColumnIsCharOrNumeric, 0);
        CtlComboSetItems(w, kGcRefineColumn, names, 0);
        GeocodeChooseText(w, kGcRefineColumn, s->chosen.refineColumn);
        DlgEnableControl(w, kGcRefineColumn, t != nullptr);
    }
}

// The sample of the symbol the points take.
void GeocodeShowSymbol(PwlWindow* w, const GeocodeDlgState* s) {
    PicCtlPutButton(w, kGcSymbol, StyleSampleSymbol(w, kGcSymbol, &s->chosen.symbol));
}

std::int32_t GeocodeDlgProc(PwlWindow* w, PwlEvent* e) {
    // The state pointer comes in through RunNumberedDialog. Every event returns 1, handled or not.
    auto* s = reinterpret_cast<GeocodeDlgState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        // The table lists are filled and set before any column list, because GeocodeFillColumns
        // reads the chosen table names back from the controls.
        DlgFillTableList(w, kGcSearchTable, TableListableForPicker, 0);
        GeocodeChooseText(w, kGcSearchTable, s->chosen.searchTable);
        DlgFillTableList(w, kGcGeocodeTable, TableIsListable, 0);
        GeocodeChooseText(w, kGcGeocodeTable, s->chosen.geocodeTable);
        DlgFillTableList(w, kGcRefineTable, GeocodeRefineTableFilter, 0);
        // None goes in at index 0 here, while the column lists have it last; the choice of entry 0
        // below relies on that position.
        pwl_list_insert(pwl_ctl_get(w, kGcRefineTable), 0, LoadResString(kStrGeoNoColumn));
        if (s->chosen.refineTable.empty())
            DlgListChoose(w, kGcRefineTable, 0);
        else
            GeocodeChooseText(w, kGcRefineTable, s->chosen.refineTable);
        // A fresh session offers a table other than the search table to geocode.
        if (s->chosen.geocodeTable.empty() &&
            DlgListChosenText(w, kGcGeocodeTable) == DlgListChosenText(w, kGcSearchTable))
            DlgListChoose(w, kGcGeocodeTable, 1);
        // Force is needed on the first fill: the remembered table names start empty, so a list
        // with nothing chosen would look unchanged and its column lists would be skipped.
        GeocodeFillColumns(w, s, true);
        pwl_ctl_set_checked(pwl_ctl_get(w, kGcAbbrs), s->chosen.abbrs);
        pwl_ctl_set_checked(pwl_ctl_get(w, kGcClosestAddr), s->chosen.closestAddr);
        pwl_ctl_set_checked(pwl_ctl_get(w, kGcClosestObj), s->chosen.closestObj);
        // Any mode other than interactive shows as automatic, so exactly one of the two buttons
        // starts checked.
        DlgSetChecked(w, kGcAutomatic, s->chosen.interaction != kAddrInteractive);
        DlgSetChecked(w, kGcInteractive, s->chosen.interaction == kAddrInteractive);
        GeocodeShowSymbol(w, s);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        switch (e->control.id) {
            case kGcSearchTable:
            case kGcGeocodeTable:
            case kGcRefineTable:
                // One call serves all three lists, since the remembered names tell it which one
                // really changed.
                GeocodeFillColumns(w, s, false);
                break;
            case kGcAutomatic:
            case kGcInteractive:
                DlgCheckRadio(w, e->control.id, kGcAutomatic, kGcInteractive);
                break;
            case kGcSymbol:
                // A click on the sample chooses the symbol; Cancel keeps it.
                if (StyleDlgSymbol(&s->chosen.symbol, nullptr, 0xFF0001C1u)) GeocodeShowSymbol(w, s);
                break;
            case 1: {
                // The controls are read into the working copy here, at OK; the symbol is the
                // exception, as its own dialog has already stored it there.
                GeocodeDefaults& c = s->chosen;
                c.searchTable = DlgListChosenText(w, kGcSearchTable);
                c.searchColumn = DlgListChosenText(w, kGcSearchColumn);
                c.geocodeTable = DlgListChosenText(w, kGcGeocodeTable);
                c.addressColumn = DlgListChosenText(w, kGcAddressColumn);
                c.resultColumn = DlgListChosenText(w, kGcResultColumn);
                if (c.resultColumn == LoadResString(kStrGeoNoColumn)) c.resultColumn.clear();
                c.refineTable = GeocodeChosenOptional(w, kGcRefineTable);
                // The refining table and column are kept as a pair. No table empties the column,
                // and an empty column clears the table on the next line, so later code never sees
                // one without the other.
                c.refineColumn = c.refineTable.empty() ? "" : DlgListChosenText(w, kGcRefineColumn);
                if (c.refineColumn.empty()) c.refineTable.clear();
                c.refineTextColumn = GeocodeChosenOptional(w, kGcRefineTextColumn);
                c.extraColumn = GeocodeChosenOptional(w, kGcExtraColumn);
                c.abbrs = pwl_ctl_is_checked(pwl_ctl_get(w, kGcAbbrs)) ? 1 : 0;
                c.closestAddr = pwl_ctl_is_checked(pwl_ctl_get(w, kGcClosestAddr)) ? 1 : 0;
                c.closestObj = pwl_ctl_is_checked(pwl_ctl_get(w, kGcClosestObj)) ? 1 : 0;
                c.interaction =
                    pwl_ctl_is_checked(pwl_ctl_get(w, kGcInteractive)) ? kAddrInteractive : kAddrAutomatic;
                // The run needs the search table and column and the geocode table and address
                // column. The result, refining and extra choices may all be empty.
                s->ok = !c.searchTable.empty() && !c.searchColumn.empty() && !c.geocodeTable.empty() &&
                        !c.addressColumn.empty();
                pwl_win_destroy(w);
                break;
            }
            case 2:
                pwl_win_destroy(w);
                break;
            case kGcHelp:
                ShowHelpTopic(1, kGeocodeDialog);
                break;
            default:
                break;
        }
    }
    return 1;
}

bool GeocodeDialogRun(GeocodeDlgState* s) {
    // The definitions below hold bare pointers into these strings, so the strings must live until
    // RunNumberedDialog returns.
    std::string title = LoadResString(kStrGeoTitle), search = LoadResString(kStrGeoSearchLabel),
                column = LoadResString(kStrGeoColumnLabel), geocode = LoadResString(kStrGeoTableLabel),
                address = LoadResString(kStrGeoAddressLabel), result = LoadResString(kStrGeoResultLabel),
                region = LoadResString(kStrFindRefineTextLabel),
                refine = LoadResString(kStrFindRefineTableLabel),
                refineColumn = LoadResString(kStrFindRefineColumnLabel),
                abbrs = LoadResString(kStrGeoAbbrsLabel), closest = LoadResString(kStrGeoClosestAddrLabel),
                closestObj = LoadResString(kStrGeoClosestObjLabel), cancel = LoadResString(kStrCancel),
                automatic = LoadResString(kStrGeoAutomatic), interactive = LoadResString(kStrGeoInteractive);
    // The first entry is the dialog itself and the empty one ends the list, as no count is passed.
    // The four numbers run top, left, bottom, right: the first label at 8, 6, 18, 100 is 10 high
    // and 94 wide. The second radio button closes the group.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 296, 280, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 100, search.c_str(), 20),
        DialogDef(kPwlCtlListButton, 6, 104, 80, 234, nullptr, kGcSearchTable),
        DialogDef(kPwlCtlText, 26, 6, 36, 100, column.c_str(), 21),
        DialogDef(kPwlCtlListButton, 24, 104, 98, 234, nullptr, kGcSearchColumn),
        DialogDef(kPwlCtlText, 48, 6, 58, 100, geocode.c_str(), 22),
        DialogDef(kPwlCtlListButton, 46, 104, 120, 234, nullptr, kGcGeocodeTable),
        DialogDef(kPwlCtlText, 66, 6, 76, 100, address.c_str(), 23),
        DialogDef(kPwlCtlListButton, 64, 104, 138, 234, nullptr, kGcAddressColumn),
        DialogDef(kPwlCtlText, 84, 6, 94, 100, region.c_str(), 25),
        DialogDef(kPwlCtlListButton, 82, 104, 156, 234, nullptr, kGcRefineTextColumn),
        DialogDef(kPwlCtlText, 102, 6, 112, 100, refine.c_str(), 26),
        DialogDef(kPwlCtlListButton, 100, 104, 174, 234, nullptr, kGcRefineTable),
        DialogDef(kPwlCtlText, 120, 6, 130, 100, refineColumn.c_str(), 28),
        DialogDef(kPwlCtlListButton, 118, 104, 192, 234, nullptr, kGcRefineColumn),
        DialogDef(kPwlCtlText, 138, 6, 148, 100, "Show column:", 29),
        DialogDef(kPwlCtlListButton, 136, 104, 210, 234, nullptr, kGcExtraColumn),
        DialogDef(kPwlCtlText, 156, 6, 166, 100, result.c_str(), 24),
        DialogDef(kPwlCtlListButton, 154, 104, 228, 234, nullptr, kGcResultColumn),
        DialogDef(kPwlCtlCheckBox, 174, 6, 184, 190, abbrs.c_str(), kGcAbbrs),
        DialogDef(kPwlCtlCheckBox, 186, 6, 196, 190, closest.c_str(), kGcClosestAddr),
        DialogDef(kPwlCtlCheckBox, 198, 6, 208, 190, closestObj.c_str(), kGcClosestObj),
        DialogDef(kPwlCtlBitmapView, 174, 196, 208, 234, "", kGcSymbol),
        DialogDef(kPwlCtlRadio, 212, 6, 222, 110, automatic.c_str(), kGcAutomatic),
        DialogDef(kPwlCtlRadio, 212, 116, 222, 234, interactive.c_str(), kGcInteractive,
                  kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 228, 30, 242, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 228, 88, 242, 138, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 228, 146, 242, 196, "Help", kGcHelp),
        PwlControlDef{},
    };
    // The dialog is modal, so the procedure has set ok by the time this returns; closing or
    // cancelling leaves it false.
    RunNumberedDialog(kGeocodeDialog, defs, kGeocodeDlgEvents, GeocodeDlgProc,
                      reinterpret_cast<PwlAttrValue>(s));
    return s->ok;
}

// The record's tables and columns from the session's last Geocode choices.
void GeocodeOptionsFromDefaults(GeocodeOptions* o) {
    const GeocodeDefaults& d = gGeocodeDefaults;
    // Names become table pointers and column indexes here. A table that is no longer found gives
    // null and a missing choice gives -1, which GeocodeRunPass checks before it starts.
    o->interaction = d.interaction;
    o->searchTable = d.searchTable.empty() ? nullptr : FindTableByName(d.searchTable.c_str());
    o->geocodeTable = d.geocodeTable.empty() ? nullptr : FindTableByName(d.geocodeTable.c_str());
    o->searchColumn = o->searchTable ? PickerColumnIndex(o->searchTable, d.searchColumn.c_str()) : -1;
    // The geocode table's columns start at -1, so they all read as unset when that table is
    // missing or an optional name is empty.
    o->addressColumn = -1;
    o->resultColumn = o->refineTextColumn = o->extraColumn = -1;
    if (o->geocodeTable) {
        o->addressColumn = PickerColumnIndex(o->geocodeTable, d.addressColumn.c_str());
        if (!d.resultColumn.empty())
            o->resultColumn = PickerColumnIndex(o->geocodeTable, d.resultColumn.c_str());
        if (!d.refineTextColumn.empty())
            o->refineTextColumn = PickerColumnIndex(o->geocodeTable, d.refineTextColumn.c_str());
        if (!d.extraColumn.empty())
            o->extraColumn = PickerColumnIndex(o->geocodeTable, d.extraColumn.c_str());
    }
    o->refineTable = nullptr;
    o->refineColumn = -1;
    if (!d.refineTable.empty()) {
        o->refineTable = FindTableByName(d.refineTable.c_str());
        o->refineColumn = o->refineTable ? PickerColumnIndex(o->refineTable, d.refineColumn.c_str()) : -1;
        // A refining column that has gone drops the table as well, keeping the pair whole; the run
        // then goes on without refining.
        if (o->refineColumn < 0) o->refineTable = nullptr;
    }
    o->abbrs = d.abbrs;
    o->closestAddr = d.closestAddr;
    o->closestObj = d.closestObj;
    o->symbol = d.symbol;
}

// One Geocode pass over the rows: automatic, or the match dialog stopping
// at each row that does not match.
Flag16 GeocodeRunPass(GeocodeOptions* o) {
    // The saved names may no longer resolve, for instance after a table was closed, so the pass
    // ends with 0 before anything is begun.
    if (!o->searchTable || !o->geocodeTable || o->searchColumn < 0 || o->addressColumn < 0) return 0;
    Flag16 done = 0;
    if (o->interaction == kAddrInteractive) {
        // GeocodeRunEnd is called only after a successful begin, and it, not the match dialog,
        // supplies the result of the pass.
        if (GeocodeRunBegin(o)) {
            AddrMatchDialogRun(o);
            done = GeocodeRunEnd(o);
        }
    } else {
        done = GeocodeRunAutomatic(o);
    }
    // The windows of the table draw it again with its new points.
    if (o->matched)
        if (BaseTableRec* base = BaseTableOf(o->geocodeTable))
            NotifyTableChangedArea(base, nullptr, nullptr, 0, 0, 0);
    return done;
}

}  // namespace

// Fills a record from the session's choices. Any mode but 1 becomes 0, which is Find. Geocode
// always asks for its dialog, while Find goes straight to the pass when its kept search table and
// column can still be used.
void GeocodeOptionsInit(GeocodeOptions* o, int mode, PwlWindow* window) {
    *o = GeocodeOptions{};
    // Lets GeocodeCommand start a pass even when no dialog is shown; a dialog overwrites it with
    // its own outcome.
    o->runFlag = 1;
    o->mode = static_cast<std::uint16_t>(mode == 1 ? 1 : 0);
    if (o->mode == 1) {
        GeocodeOptionsFromDefaults(o);
        o->showDialog = 1;
    } else {
        FindOptionsFromDefaults(o);
        o->interaction = kAddrInteractive;
        o->showDialog = !o->searchTable || o->searchColumn < 0 || !TableListableForPicker(o->searchTable);
        o->window = window;
    }
    AddrPrefsLoad(o);
}

// Sets runFlag to tell GeocodeCommand whether to go on, and clears showDialog so the dialog comes
// back only if the pass asks for it. In Geocode mode the dialog opens on the session's defaults,
// not on the values in the record.
void GeocodeOptionsDialog(GeocodeOptions* o) {
    bool ok = false;
    if (o->mode == 1) {
        GeocodeDlgState s;
        s.chosen = gGeocodeDefaults;
        ok = GeocodeDialogRun(&s);
        // Cancel leaves the defaults as they were.
        if (ok) {
            // The defaults must be stored first, because the record is then rebuilt from them.
            gGeocodeDefaults = s.chosen;
            GeocodeOptionsFromDefaults(o);
            AddrPrefsLoad(o);
        }
    } else {
        ok = FindDialogRun(o);
    }
    o->runFlag = ok ? 1 : 0;
    o->showDialog = 0;
}

// A given record is used as it stands, and mode and window are then ignored; without one a local
// record is set up from them.
Flag16 GeocodeCommand(GeocodeOptions* given, int mode, PwlWindow* window) {
    GeocodeOptions own;
    GeocodeOptions* o = given;
    if (!o) {
        GeocodeOptionsInit(&own, mode, window);
        o = &own;
    }
    // Cancelling the first dialog returns this 1. Cancelling a later one returns the result of the
    // pass before it.
    Flag16 done = 1;
    for (;;) {
        if (o->showDialog) GeocodeOptionsDialog(o);
        if (!o->runFlag) break;
        // Cleared before the pass, so a caller's record does not come back still asking to run
        // unless the pass itself sets the flag.
        o->runFlag = 0;
        done = o->mode == 1 ? GeocodeRunPass(o) : FindRunPass(o);
        // Respecify in the match dialog shows the dialog again.
        if (!o->showDialog) break;
        // The pass has set showDialog again, so the next turn opens the dialog, and its OK or
        // Cancel then replaces this value.
        o->runFlag = 1;
    }
    return done;
}
