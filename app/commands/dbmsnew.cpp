// Table > Server > New Server Table: the columns are defined as for a new
// table, the server table is named in the table chooser, and a sheet of up
// to three pages (table file and key column, spatial kind, styles) leads to
// the statements a person could type: Server Create Table, Server Create
// Map when the table is mappable, and the table opened linked or live.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dbmsdlg.h"
#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/tablestruct.h"
#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/styledlg.h"
#include "frame/help.h"
#include "geometry/styleclause.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "remotedb/srvconn.h"
#include "remotedb/srvcreate.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvwork.h"
#include "res/msgids.h"

namespace {

constexpr int kSrvNewSheetDialog = 7003;
constexpr int kSrvNewTabFirst = 70;  // the page choices 70, 71, 72
// The controls of each page; they share the sheet and only one page shows.
const int kSrvNewTablePageIds[] = {63, 50, 51, 61, 62, 57, 58, 59};
const int kSrvNewSpatialPageIds[] = {5, 6, 7, 8, 9, 10, 11, 12};
const int kSrvNewStylePageIds[] = {14, 15, 16, 17, 18, 19, 20, 22, 23, 24};

// State shared by SrvNewTableDialog, which fills it and reads it back, and the handler, which
// changes it while the sheet runs. It lives on the stack of SrvNewTableDialog, and its pointers
// are borrowed, so the connection, the column list and the kinds must outlive the modal run.
struct SrvNewTableSheet {
    int pageCount = 1;
    int currentPage = 0;
    // Set only by OK after the checks have passed; Cancel and closing the window leave it false,
    // and then nothing is created.
    bool accepted = false;
    bool mappable = false;
    SrvConnection* connection = nullptr;
    const ColumnList* columns = nullptr;
    // The table page.
    std::string path, acceptedPath, keyColumn;
    // toolkit is true for the linked route (control 57) and false for live (58). keyWarned holds
    // the warning about a missing key to one showing for each sheet.
    bool keyFlag = true, toolkit = true, cache = true, keyWarned = false;
    // The spatial page.
    std::vector<const DbmsSpatialKind*> kinds;
    // Points to one of the entries of kinds, or is null when the table is not mappable.
    const DbmsSpatialKind* kind = nullptr;
    std::string geometryColumn, xColumn, yColumn;
    // The style page.
    bool rendition = false, perRowStyle = false;
    std::string styleColumn;
    // A copy, so a symbol picked on the sheet goes into this table's map statement and leaves
    // CurrentStyles as it was.
    CurrentStylesRec styles = CurrentStyles;
};

// The path of the last accepted sheet, kept for the life of the program and offered when no
// default path can be worked out.
std::string& SrvNewLastPath() {
    static std::string path;
    return path;
}

// The result points into the list, so it is valid only until the list is changed; null means that
// the name is new.
const ColumnEntry* SrvNewColumnByName(const ColumnList& columns, const std::string& name) {
    for (const ColumnEntry& c : columns)
        if (StrEqualNoCase(c.name, name.c_str())) return &c;
    return nullptr;
}

std::vector<std::string> SrvNewColumnNames(const ColumnList& columns, bool (*keep)(int)) {
    std::vector<std::string> names;
    for (const ColumnEntry& c : columns)
        if (keep(c.type)) names.push_back(c.name);
    return names;
}

// The three type tests serve both the lists offered in the combos and SrvCheckNewColumn, so a
// column that is offered also passes the check for that use.
bool SrvNewIsInteger(int type) {
    return type == 3 || type == 4;
}
bool SrvNewIsFloat(int type) {
    return type == 8;
}
bool SrvNewIsChar(int type) {
    return type == 1 || type == 16;
}

// The text is set after the list is filled and need not be one of its items: a name that is not in
// the list stands for a column still to be added.
void SrvNewFillCombo(PwlWindow* w, int id, const std::vector<std::string>& items, const std::string& text) {
    if (PwlWindow* list = pwl_ctl_get(w, id)) {
        pwl_list_clear(list);
        for (const std::string& s : items) pwl_list_insert(list, -1, s.c_str());
    }
    DlgSetItemText(w, id, text.c_str());
}

// The first float column whose name reads like the axis, else the default name.
std::string SrvPickColumnByFilter(const ColumnList& columns, char axis) {
    for (const ColumnEntry& c : columns) {
        if (!SrvNewIsFloat(c.type)) continue;
        std::int16_t show = 0, select = 0;
        (axis == 'X' ? SrvXColumnChoice : SrvYColumnChoice)(8, c.name, 1, &show, &select);
        if (select) return c.name;
    }
    // The default name need not exist in the list; SrvNewAddFloat adds the column once the sheet
    // is accepted.
    return axis == 'X' ? "OV_SQL_X" : "OV_SQL_Y";
}

// The page's controls enabled as its state asks (hidden ones stay disabled).
void SrvNewTablePageApply(PwlWindow* w, const SrvNewTableSheet* s) {
    // Without a key the choice between linked and live is closed too. The cache box counts only
    // for a live table, so with a key and toolkit set, 57 and 58 are enabled and 59 is not.
    DlgEnableControl(w, 62, s->keyFlag);
    DlgEnableControl(w, 57, s->keyFlag);
    DlgEnableControl(w, 58, s->keyFlag);
    DlgEnableControl(w, 59, s->keyFlag && !s->toolkit);
}

void SrvNewSpatialPageApply(PwlWindow* w, const SrvNewTableSheet* s) {
    // The geometry column and its label matter only to kinds that need one; X and Y stay enabled
    // because the kinds offered here use both.
    const bool code = s->kind && s->kind->needsGeometry;
    DlgEnableControl(w, 7, code);
    DlgEnableControl(w, 8, code);
}

void SrvNewStylePageApply(PwlWindow* w, const SrvNewTableSheet* s) {
    // The kinds of a plain server hold points only: the symbol alone is a choice.
    DlgEnableControl(w, 17, false);
    DlgEnableControl(w, 18, false);
    DlgEnableControl(w, 19, false);
    DlgEnableControl(w, 20, false);
    // The per-row box needs a connection whose catalog has the rendition columns, and the style
    // column needs the box checked as well.
    DlgEnableControl(w, 22, s->rendition);
    DlgEnableControl(w, 23, s->rendition && s->perRowStyle);
    DlgEnableControl(w, 24, s->rendition && s->perRowStyle);
}

// Copies a page's controls into the sheet.
void SrvNewReadPage(PwlWindow* w, SrvNewTableSheet* s, int page) {
    if (page == 0) {
        // Names are cut here, the path to 259 characters and a column to 31, so the checks and the
        // statements see the same shortened text.
        s->path = DialogFieldText(w, 50, 260).substr(0, 259);
        s->toolkit = DlgIsChecked(w, 57);
        s->cache = DlgIsChecked(w, 59);
        s->keyFlag = DlgIsChecked(w, 61);
        s->keyColumn = DlgControlText(w, 62).substr(0, 31);
    } else if (page == 1) {
        // A kind without a geometry column gets an empty name, whatever text the disabled control
        // still shows.
        s->geometryColumn = s->kind && s->kind->needsGeometry ? DlgControlText(w, 8).substr(0, 31) : "";
        s->xColumn = DlgControlText(w, 10).substr(0, 31);
        s->yColumn = DlgControlText(w, 12).substr(0, 31);
    } else if (page == 2) {
        s->styleColumn = s->perRowStyle ? DlgControlText(w, 23).substr(0, 31) : "";
    }
}

// Turns to a page. The sheet holds current values only for pages already left, so the page being
// left is read before currentPage changes; in the other order its edits would be lost. Asking for
// the page already shown simply reads it again.
void SrvTabPageShow(PwlWindow* w, SrvNewTableSheet* s, int page) {
    if (page < 0 || page >= s->pageCount) return;
    SrvNewReadPage(w, s, s->currentPage);
    s->currentPage = page;
    for (int id : kSrvNewTablePageIds) DlgShowControl(w, id, page == 0);
    for (int id : kSrvNewSpatialPageIds) DlgShowControl(w, id, page == 1);
    for (int id : kSrvNewStylePageIds) DlgShowControl(w, id, page == 2);
    // The radio range ends at the last existing page: with one page it is 70 to 70, with three 70
    // to 72.
    DlgCheckRadio(w, kSrvNewTabFirst + page, kSrvNewTabFirst, kSrvNewTabFirst + s->pageCount - 1);
    if (page == 0) SrvNewTablePageApply(w, s);
    if (page == 1) SrvNewSpatialPageApply(w, s);
    if (page == 2) SrvNewStylePageApply(w, s);
}

// A kind chosen: its columns offered, with the names the kind starts from.
void SrvNewKindChanged(PwlWindow* w, SrvNewTableSheet* s) {
    const ColumnList& cols = *s->columns;
    const bool code = s->kind && s->kind->needsGeometry;
    // A name already present is kept, and only an empty one gets the default. The handler clears
    // the name before it calls this for another kind, so a real change of kind starts from
    // OV_SQL_CODE again.
    s->geometryColumn = code ? (s->geometryColumn.empty() ? "OV_SQL_CODE" : s->geometryColumn) : "";
    SrvNewFillCombo(w, 8, code ? SrvNewColumnNames(cols, SrvNewIsChar) : std::vector<std::string>{},
                    s->geometryColumn);
    const std::vector<std::string> floats = SrvNewColumnNames(cols, SrvNewIsFloat);
    // X and Y are picked afresh from the columns each time, so names typed for the former kind are
    // replaced.
    s->xColumn = SrvPickColumnByFilter(cols, 'X');
    s->yColumn = SrvPickColumnByFilter(cols, 'Y');
    SrvNewFillCombo(w, 10, floats, s->xColumn);
    SrvNewFillCombo(w, 12, floats, s->yColumn);
    SrvNewSpatialPageApply(w, s);
}

// Another tab chosen: its page shown, its first control given the focus.
void SrvTabSelect(PwlWindow* w, SrvNewTableSheet* s, int page) {
    // The same test as in SrvTabPageShow is needed here as well, because the page also indexes
    // kFirstOfPage below.
    if (page < 0 || page >= s->pageCount) return;
    SrvTabPageShow(w, s, page);
    static const int kFirstOfPage[] = {50, 6, 16};
    DlgFocusControl(w, kFirstOfPage[page]);
}

// The field of a failed check shown with its whole text selected.
void SrvTabSelectPage(PwlWindow* w, SrvNewTableSheet* s, int page, int id) {
    // The page has to be shown first, since the field may lie on a hidden page that cannot take
    // the focus.
    SrvTabPageShow(w, s, page);
    // 32767 is simply an end past any text the field can hold, so the selection covers all of it.
    if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_ctl_set_text_sel(c, 0, 32767);
    DlgFocusControl(w, id);
}

// A name for a column of a given use: class 1 a key (integer), 2 character,
// 3 float, 0 new only. An existing column of another type is refused.
bool SrvCheckNewColumn(const std::string& name, int columnClass, const ColumnList& columns) {
    if (name.empty()) {
        ShowWarningBox(LoadResString(kMsgSrvNewColumnEmpty));
        return false;
    }
    // An unknown name is a new column, and only the name itself is checked; a known one must have
    // a type that fits the use.
    const ColumnEntry* c = SrvNewColumnByName(columns, name);
    if (!c) {
        if (DlgCheckColumnName(nullptr, 0, name.c_str())) return true;
        ErrFlush(1);
        return false;
    }
    // Class 0 matches none of the tests below and leaves this false, so with it an existing column
    // is refused whatever its type. A class above 3 would take any existing column.
    bool fits = columnClass > 3;
    if (columnClass == 1) fits = SrvNewIsInteger(c->type);
    if (columnClass == 2) fits = SrvNewIsChar(c->type);
    if (columnClass == 3) fits = SrvNewIsFloat(c->type);
    if (!fits) ShowWarningBox(MessageFill(LoadResString(kMsgSrvNewColumnWrongType), {name.c_str()}).c_str());
    return fits;
}

bool SrvCheckTablePage(PwlWindow* w, SrvNewTableSheet* s) {
    std::string path = s->path;
    // A path equal to the accepted one is not resolved again. That covers a path chosen through
    // Browse and a second OK with the same path; any edit of the text brings ResolveTablePath back
    // in.
    if (path != s->acceptedPath && !ResolveTablePath(&path)) {
        SrvTabSelectPage(w, s, 0, 50);
        return false;
    }
    // ResolveTablePath may have changed its argument, so the resolved path is what the sheet keeps
    // and the table is later opened with.
    s->path = path;
    s->acceptedPath = path;
    // The key may be an existing integer column or a new name; with the key switched off, whatever
    // is left in its field is ignored.
    if (s->keyFlag && !SrvCheckNewColumn(s->keyColumn, 1, *s->columns)) {
        SrvTabSelectPage(w, s, 0, 62);
        return false;
    }
    return true;
}

bool SrvCheckSpatialPage(PwlWindow* w, SrvNewTableSheet* s) {
    if (!s->kind) return false;
    if (s->kind->needsGeometry && !SrvCheckNewColumn(s->geometryColumn, 2, *s->columns)) {
        SrvTabSelectPage(w, s, 1, 8);
        return false;
    }
    // Each name is paired with its control, so a failure puts the focus on the field that caused
    // it.
    const std::pair<const std::string*, int> axes[] = {{&s->xColumn, 10}, {&s->yColumn, 12}};
    for (const auto& [name, id] : axes)
        if (!SrvCheckNewColumn(*name, 3, *s->columns)) {
            SrvTabSelectPage(w, s, 1, id);
            return false;
        }
    return true;
}

bool SrvCheckStylePage(PwlWindow* w, SrvNewTableSheet* s) {
    // Per-row styles are stored as text, so the style column must be a character column or a new
    // name.
    if (s->perRowStyle && !SrvCheckNewColumn(s->styleColumn, 2, *s->columns)) {
        SrvTabSelectPage(w, s, 2, 23);
        return false;
    }
    return true;
}

// Every name given a use must differ from the ones before it, whatever the letter case.
bool SrvCheckDuplicateNames(PwlWindow* w, SrvNewTableSheet* s) {
    // Holds a pointer to the name in the sheet together with the page and control it was typed in,
    // so a clash can be shown in place.
    struct Used {
        const std::string* name;
        int page, id;
    };
    std::vector<Used> used;
    // Only names really in use are listed, in page order, so a clash is reported on the later
    // field. With key "Id" and X column "ID" and no geometry column, the X field on page 1 is
    // shown, not the key.
    if (s->keyFlag) used.push_back({&s->keyColumn, 0, 62});
    if (s->mappable) {
        if (s->kind && s->kind->needsGeometry) used.push_back({&s->geometryColumn, 1, 8});
        used.push_back({&s->xColumn, 1, 10});
        used.push_back({&s->yColumn, 1, 12});
        if (s->perRowStyle) used.push_back({&s->styleColumn, 2, 23});
    }
    // Each name is compared with those before it, so every pair is tested once; a list of none or
    // one passes without a comparison.
    for (std::size_t i = 1; i < used.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (StrEqualNoCase(used[i].name->c_str(), used[j].name->c_str())) {
                ShowWarningBox(
                    MessageFill(LoadResString(kMsgSrvNewColumnTwice), {used[i].name->c_str()}).c_str());
                SrvTabSelectPage(w, s, used[i].page, used[i].id);
                return false;
            }
    return true;
}

std::int32_t SrvNewTableHandler(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<SrvNewTableSheet*>(pwl_win_get_data(w));
    // Without its sheet the window has nothing to work on, so the event is taken as handled.
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrSrvNewTitle));
        // Hides the tabs of pages that do not exist: with pageCount 1 these are 71 and 72.
        for (int i = s->pageCount; i < 3; ++i) DlgShowControl(w, kSrvNewTabFirst + i, 0);
        DlgSetItemText(w, 50, s->path.c_str());
        if (PwlWindow* c = pwl_ctl_get(w, 50)) pwl_ctl_set_text_sel(c, 0, 32767);
        DlgFocusControl(w, 50);
        DlgCheckRadio(w, s->toolkit ? 57 : 58, 57, 58);
        DlgSetChecked(w, 59, s->cache);
        DlgSetChecked(w, 61, s->keyFlag);
        SrvNewFillCombo(w, 62, SrvNewColumnNames(*s->columns, SrvNewIsInteger), s->keyColumn);
        if (s->mappable) {
            std::vector<std::string> names;
            int at = 0;
            // The list rows follow the order of kinds, and the selection case below relies on that
            // to turn a row number back into a kind.
            for (std::size_t i = 0; i < s->kinds.size(); ++i) {
                names.push_back(LoadResString(s->kinds[i]->name));
                if (s->kinds[i] == s->kind) at = static_cast<int>(i);
            }
            if (PwlWindow* list = pwl_ctl_get(w, 6)) {
                pwl_list_clear(list);
                for (const std::string& n : names) pwl_list_insert(list, -1, n.c_str());
                pwl_list_select(list, at, 1);
            }
            // Fills the geometry, X and Y combos for the starting kind, so it needs kind and
            // columns set by SrvNewTableDialog.
            SrvNewKindChanged(w, s);
            DlgSetChecked(w, 22, s->perRowStyle);
            SrvNewFillCombo(w, 23, SrvNewColumnNames(*s->columns, SrvNewIsChar), s->styleColumn);
        }
        // Showing the page reads page 0 back from its controls, so this comes after they are
        // filled; done earlier, it would overwrite the starting path and key name with empty text.
        s->currentPage = 0;
        SrvTabPageShow(w, s, 0);
        return 1;
    }
    if (e->kind == kPwlEvChar) {
        // Ctrl+Tab and Ctrl+Shift+Tab turn the pages, round from the last to the first.
        if (e->key.control && (e->key.key == 9 || e->key.key == 315) && s->pageCount > 1) {
            // Going back adds pageCount - 1 instead of taking one away, which keeps the remainder
            // from turning negative: from page 0 of 3, (0 + 2) % 3 gives page 2.
            const int step = e->key.key == 315 ? s->pageCount - 1 : 1;
            SrvTabSelect(w, s, (s->currentPage + step) % s->pageCount);
        }
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 1:
            // The other pages were read when they were left, so only the one showing still has to
            // be copied before the checks.
            SrvNewReadPage(w, s, s->currentPage);
            if (!SrvCheckTablePage(w, s)) return 1;
            // Duplicates are looked for last, when each single name is known to be usable. The
            // first failing check has already turned to its field, and the sheet stays open.
            if (s->mappable &&
                (!SrvCheckSpatialPage(w, s) || !SrvCheckStylePage(w, s) || !SrvCheckDuplicateNames(w, s)))
                return 1;
            if (!s->mappable && !SrvCheckDuplicateNames(w, s)) return 1;
            // Must be set before the window goes, as SrvNewTableDialog looks at it when the dialog
            // run returns.
            s->accepted = true;
            pwl_win_destroy(w);
            return 1;
        case 2:
            pwl_win_destroy(w);
            return 1;
        case 4:
            ShowHelpTopic(1, kSrvNewSheetDialog);
            return 1;
        case 51: {
            char path[kPathSize] = "";
            StrCopyBounded(path, DialogFieldText(w, 50, 260).c_str(), sizeof path);
            FileKind kind = 1;
            // Only the result 2 takes the chosen path over; any other leaves both the field and
            // the sheet untouched.
            if (FileDlgSaveAs(path, LoadResString(kStrSrvNewTitle), 0, &kind, nullptr, nullptr) == 2) {
                DlgSetItemText(w, 50, path);
                s->path = path;
                // The file dialog asked about a file that exists already.
                s->acceptedPath = path;
            }
            return 1;
        }
        case 57:
        case 58:
            DlgCheckRadio(w, id, 57, 58);
            s->toolkit = id == 57;
            SrvNewTablePageApply(w, s);
            return 1;
        case 59:
            // The handler turns the mark itself: it reads the state shown, stores the opposite and
            // sets the box to match.
            s->cache = !DlgIsChecked(w, 59);
            DlgSetChecked(w, 59, s->cache);
            return 1;
        case 61:
            s->keyFlag = !DlgIsChecked(w, 61);
            DlgSetChecked(w, 61, s->keyFlag);
            if (!s->keyFlag) {
                // Without a key the rows can only come through the linked route.
                s->toolkit = true;
                DlgCheckRadio(w, 57, 57, 58);
                if (!s->keyWarned) {
                    // Set before the box is shown, so switching the key off again on this sheet
                    // gives no second warning. Switching the key back on does not bring back the
                    // live choice; toolkit stays true until 58 is chosen.
                    s->keyWarned = true;
                    ShowWarningBox(LoadResString(kMsgSrvNewNoKeyColumn));
                }
            }
            SrvNewTablePageApply(w, s);
            return 1;
        case 6: {
            PwlWindow* list = pwl_ctl_get(w, 6);
            // A missing list counts as row -1, which the range test below drops.
            const int at = list ? pwl_list_first_selected(list) : -1;
            // Choosing the kind already set does nothing, so the column names typed for it
            // survive.
            if (at >= 0 && at < static_cast<int>(s->kinds.size()) &&
                s->kinds[static_cast<std::size_t>(at)] != s->kind) {
                s->kind = s->kinds[static_cast<std::size_t>(at)];
                // Cleared so that SrvNewKindChanged offers the default name and does not carry
                // over the one used for the former kind.
                s->geometryColumn.clear();
                SrvNewKindChanged(w, s);
            }
            return 1;
        }
        case 16:
            StyleDlgSymbol(&s->styles.symbol);
            return 1;
        case 22:
            // Flipped in the sheet and then shown, so this field and not the control holds the
            // true state; SrvNewReadPage relies on it for the style column.
            s->perRowStyle = !s->perRowStyle;
            DlgSetChecked(w, 22, s->perRowStyle);
            // The default goes in only when the field is empty, so a typed name survives switching
            // the box off and on. The sheet picks the text up when the page is next read.
            if (s->perRowStyle && DlgControlText(w, 23).empty()) DlgSetItemText(w, 23, "OV_STYLE");
            SrvNewStylePageApply(w, s);
            return 1;
        default:
            // Only tabs of existing pages count. Unlike Ctrl+Tab, a click on a tab turns the page
            // without moving the focus to its first field.
            if (id >= kSrvNewTabFirst && id < kSrvNewTabFirst + s->pageCount)
                SrvTabPageShow(w, s, id - kSrvNewTabFirst);
            return 1;
    }
}

// Makes sure the list has a character column of at least this width. An existing column is widened
// but never narrowed: asked for 18, a width of 10 becomes 18 and one of 40 stays. A missing name
// is added as type 1. The width is stored in eight bits, so it must not exceed 255; the calls pass
// 18 and 254.
void SrvNewWiden(ColumnList* columns, const std::string& name, int width) {
    for (ColumnEntry& c : *columns)
        if (StrEqualNoCase(c.name, name.c_str())) {
            if (c.width < width) c.width = static_cast<std::uint8_t>(width);
            return;
        }
    ColumnEntry added;
    StrCopyBounded(added.name, name.c_str(), sizeof added.name);
    added.type = 1;
    added.width = static_cast<std::uint8_t>(width);
    columns->push_back(added);
}

// Create Table writes column names unquoted, so a server that folds them
// keeps them in its own case; the statements after it name them so.
std::string SrvNewServerCase(const SrvConnection* c, std::string name) {
    for (char& ch : name) {
        // The character functions are defined only for values of unsigned char, so a char that may
        // be negative is converted first.
        const auto u = static_cast<unsigned char>(ch);
        // 2 folds to lower case and 1 to upper; with any other value the name stays as typed.
        // "Ov_Style" becomes "ov_style" with 2.
        if (c->identifierCase == 2) ch = static_cast<char>(std::tolower(u));
        if (c->identifierCase == 1) ch = static_cast<char>(std::toupper(u));
    }
    return name;
}

void SrvNewAddFloat(ColumnList* columns, const std::string& name) {
    // An existing column is left as it is; the sheet's checks have already made sure that it is a
    // float.
    if (SrvNewColumnByName(*columns, name)) return;
    ColumnEntry added;
    StrCopyBounded(added.name, name.c_str(), sizeof added.name);
    added.type = 8;
    added.width = 0;
    columns->push_back(added);
}

}  // namespace

// Builds the statement text without running it. The key column, object column and coordinate
// system are optional: null, or an empty name, leaves the clause out.
std::string SrvCreateTableText(const char* keyColumn, const ColumnList& columns, std::int32_t connection,
                               const char* table, const char* objectColumn, const CoordSysRec* coordSys) {
    // Room for each character doubled, the two outer quotes and the closing zero: a two-letter
    // name gets 2 * 2 + 3 = 7 bytes.
    std::vector<char> quoted(std::strlen(table) * 2 + 3);
    StrQuoteDouble(quoted.data(), table, quoted.size());
    std::string text = "Server " + std::to_string(connection) + " Create Table " + quoted.data() + " (";
    ColumnListText(&text, columns);
    if (keyColumn && *keyColumn) text += std::string(" KeyColumn ") + keyColumn;
    if (objectColumn && *objectColumn) text += std::string(" ObjectColumn ") + objectColumn;
    if (coordSys) {
        char clause[301] = "";
        // A coordinate system that gives no clause is left out, and the statement is built without
        // it.
        if (CoordSysToClause(coordSys, clause, sizeof clause, 0) && clause[0])
            text += std::string(" ") + clause;
    }
    return text;
}

// The kinds a new table of the connection can get (the sheet names X and Y
// columns: those that use them) and the one it starts with, plain X and Y
// columns, the simplest; none when no kind is usable.
const DbmsSpatialKind* SrvSpatialKindFirstNew(SrvConnection* c, std::vector<const DbmsSpatialKind*>* usable) {
    int count = 0;
    const DbmsSpatialKind* kinds = DbmsSpatialKindList(&count);
    usable->clear();
    for (int i = 0; i < count; ++i)
        if (kinds[i].needsXY && SrvSpatialKindUsable(kinds[i].key, nullptr, c)) usable->push_back(&kinds[i]);
    // The starting kind is the last usable one, so the choice depends on the order of
    // DbmsSpatialKindList. The pointers lead into that list and are not owned by the caller.
    return usable->empty() ? nullptr : usable->back();
}

// Runs the sheet and then the statements in order: create the table, make it mappable, open it.
// The result is 0 without a connection, on Cancel or when a step fails. pathOut is written as soon
// as the sheet is accepted, so it counts only together with a nonzero result.
Flag16 SrvNewTableDialog(std::string* pathOut, const OpenServerTableRec& choiceIn, const ColumnList& columns,
                         int mappable, const CoordSysRec* coordSys) {
    SrvConnection* c = choiceIn.connection;
    if (!c) return 0;
    SrvNewTableSheet s;
    s.connection = c;
    s.columns = &columns;
    s.mappable = mappable != 0;
    s.pageCount = s.mappable ? 3 : 1;
    s.path = SrvDefaultTablePath(choiceIn);
    if (s.path.empty()) s.path = SrvNewLastPath();
    s.keyColumn = SrvKindIs(c, "Oracle_Spatial") ? "OV_PRINX" : "QV_MEMBER";
    if (s.mappable) {
        s.kind = SrvSpatialKindFirstNew(c, &s.kinds);
        // Checked before the sheet appears, since a mappable table cannot go on without a kind and
        // the code after the sheet uses s.kind without testing it.
        if (!s.kind) {
            ShowWarningBox(LoadResString(kMsgDbmsNoSpatialKind));
            return 0;
        }
        s.rendition = c->catalogRendition != 0;
        // Per-row styles start switched on where the catalog can hold them, and the default column
        // name goes with them.
        s.perRowStyle = s.rendition;
        s.styleColumn = s.perRowStyle ? "OV_STYLE" : "";
    }
    // The texts are kept in local strings because the control table below takes their c_str
    // pointers, which must stay valid until the dialog has closed.
    const std::string tabTable = LoadResString(kStrSrvNewTabTable),
                      tabSpatial = LoadResString(kStrSrvNewTabSpatial),
                      tabStyle = LoadResString(kStrSrvNewTabStyle), file = LoadResString(kStrDbmsTableFile),
                      browse = LoadResString(kStrDbmsBrowse), key = LoadResString(kStrSrvNewKeyColumn),
                      linked = LoadResString(kStrDbmsLinked), live = LoadResString(kStrDbmsLive),
                      cache = LoadResString(kStrDbmsCache), kind = LoadResString(kStrDbmsSpatialKind),
                      code = LoadResString(kStrDbmsGeometryColumn), x = LoadResString(kStrDbmsXColumn),
                      y = LoadResString(kStrDbmsYColumn), points = LoadResString(kStrDbmsObjectsPoints),
                      symbol = LoadResString(kStrDbmsSymbol), line = LoadResString(kStrDbmsLine),
                      region = LoadResString(kStrDbmsRegion), perRow = LoadResString(kStrDbmsPerRowStyle),
                      styleColumn = LoadResString(kStrDbmsStyleColumn), cancel = LoadResString(kStrCancel);
    // The three pages lie over each other in the same area, and SrvTabPageShow decides which one
    // is seen. A control's number here must agree with the page lists at the top and with the
    // cases in the handler. The empty entry ends the table.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 186, 340, "", 0),
        DialogDef(kPwlCtlRadio, 6, 8, 18, 90, tabTable.c_str(), kSrvNewTabFirst),
        DialogDef(kPwlCtlRadio, 6, 94, 18, 176, tabSpatial.c_str(), kSrvNewTabFirst + 1),
        DialogDef(kPwlCtlRadio, 6, 180, 18, 262, tabStyle.c_str(), kSrvNewTabFirst + 2, kPwlCtlRadioGroupEnd),
        // The table page.
        DialogDef(kPwlCtlText, 30, 8, 40, 80, file.c_str(), 63),
        DialogDef(kPwlCtlEdit, 28, 84, 40, 260, "", 50),
        DialogDef(kPwlCtlPushButton, 27, 266, 41, 330, browse.c_str(), 51),
        DialogDef(kPwlCtlCheckBox, 48, 8, 60, 150, key.c_str(), 61),
        DialogDef(kPwlCtlListEdit, 47, 154, 110, 330, "", 62),
        DialogDef(kPwlCtlRadio, 66, 8, 78, 330, linked.c_str(), 57),
        DialogDef(kPwlCtlRadio, 80, 8, 92, 330, live.c_str(), 58, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 94, 24, 106, 330, cache.c_str(), 59),
        // The spatial page.
        DialogDef(kPwlCtlText, 30, 8, 40, 100, kind.c_str(), 5),
        DialogDef(kPwlCtlListButton, 28, 104, 92, 330, nullptr, 6),
        DialogDef(kPwlCtlText, 48, 8, 58, 100, code.c_str(), 7),
        DialogDef(kPwlCtlListEdit, 46, 104, 110, 330, "", 8),
        DialogDef(kPwlCtlText, 66, 8, 76, 100, x.c_str(), 9),
        DialogDef(kPwlCtlListEdit, 64, 104, 128, 330, "", 10),
        DialogDef(kPwlCtlText, 84, 8, 94, 100, y.c_str(), 11),
        DialogDef(kPwlCtlListEdit, 82, 104, 146, 330, "", 12),
        // The style page.
        DialogDef(kPwlCtlText, 30, 8, 40, 330, points.c_str(), 14),
        DialogDef(kPwlCtlText, 48, 8, 58, 80, symbol.c_str(), 15),
        DialogDef(kPwlCtlPushButton, 46, 84, 60, 140, "...", 16),
        DialogDef(kPwlCtlText, 66, 8, 76, 80, line.c_str(), 17),
        DialogDef(kPwlCtlPushButton, 64, 84, 78, 140, "...", 18),
        DialogDef(kPwlCtlText, 84, 8, 94, 80, region.c_str(), 19),
        DialogDef(kPwlCtlPushButton, 82, 84, 96, 140, "...", 20),
        DialogDef(kPwlCtlCheckBox, 102, 8, 114, 330, perRow.c_str(), 22),
        DialogDef(kPwlCtlText, 120, 8, 130, 100, styleColumn.c_str(), 24),
        DialogDef(kPwlCtlListEdit, 118, 104, 182, 330, "", 23),
        DialogDef(kPwlCtlPushButton, 140, 140, 154, 200, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 140, 206, 154, 266, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 140, 272, 154, 330, "Help", 4),
        PwlControlDef{},
    };
    // Character events are added to the usual mask because the handler turns pages on Ctrl+Tab.
    // The address of the sheet is what the handler gets back as the window's data.
    RunNumberedDialog(kSrvNewSheetDialog, defs, kDlgEventMask | (1u << kPwlEvChar), SrvNewTableHandler,
                      reinterpret_cast<PwlAttrValue>(&s));
    if (!s.accepted) return 0;
    // Remembered on acceptance, before any statement runs, so the path is there to offer even
    // after a failed attempt.
    SrvNewLastPath() = s.path;
    if (pathOut) *pathOut = s.path;

    // Works on a copy, so the caller's columns stay as defined while the key is taken out and the
    // map columns are added.
    ColumnList list = columns;
    // The server makes the key column itself.
    if (s.keyFlag)
        list.erase(
            std::remove_if(list.begin(), list.end(),
                           [&](const ColumnEntry& e) { return StrEqualNoCase(e.name, s.keyColumn.c_str()); }),
            list.end());
    if (s.mappable) {
        // The same name may already be in the list or be new; SrvNewWiden and SrvNewAddFloat deal
        // with both, so no column is listed twice.
        if (s.kind->needsGeometry) SrvNewWiden(&list, s.geometryColumn, 18);
        SrvNewAddFloat(&list, s.xColumn);
        SrvNewAddFloat(&list, s.yColumn);
        if (s.perRowStyle) SrvNewWiden(&list, s.styleColumn, 254);
    }
    OpenServerTableRec choice = choiceIn;
    // The table name is sent in quotes, which makes Oracle keep its letter case. Upper case
    // matches how Oracle stores unquoted names, so the table can later be named without quotes.
    if (SrvKindStartsWith(c, "Oracle"))
        for (char* p = choice.table; *p; ++p)
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // Happens when the only column was the key and the table is not mappable, since the key has
    // just been taken out of the list.
    if (list.empty()) {
        ShowWarningBox(MessageFill(LoadResString(kMsgSrvCopyNoColumns), {choice.table}).c_str());
        return 0;
    }
    // Only Oracle_Spatial gets the coordinate system in Create Table; for the others it is passed
    // on only in the map statement below.
    const std::string create =
        SrvCreateTableText(s.keyFlag ? s.keyColumn.c_str() : nullptr, list, c->number, choice.table, nullptr,
                           SrvKindIs(c, "Oracle_Spatial") ? coordSys : nullptr);
    // The map statement and the opening both need the table on the server, so a failure ends the
    // work here.
    if (!RunStatementText(create.c_str(), 1)) return 0;
    if (s.mappable) {
        // The names must match the columns as the server has stored them. A geometry or style
        // column not in use is empty and stays so.
        const std::string code = SrvNewServerCase(c, s.geometryColumn), x = SrvNewServerCase(c, s.xColumn),
                          y = SrvNewServerCase(c, s.yColumn), style = SrvNewServerCase(c, s.styleColumn);
        const std::string map =
            SrvMakeMappableText(c->number, choice.table, *s.kind, code.c_str(), x.c_str(), y.c_str(),
                                coordSys, 1, nullptr, 1, s.styles, style.c_str());
        if (!RunStatementText(map.c_str(), 1)) return 0;
    }
    // Opened under the changed table name and with the route chosen on the sheet; the outcome of
    // the opening is the result of the whole dialog.
    return DbmsOpenServerTableFile(choice, s.path, s.toolkit, s.cache);
}

Flag16 NewServerTableFromColumns(const ColumnList& columns, int mappable, const CoordSysRec* coordSys,
                                 std::string* alias) {
    // A connection is asked for only when none is open; if that brings none, nothing further is
    // shown.
    if (!SrvAnyConnection() && !CmdServerConnect125()) return 0;
    OpenServerTableRec choice{};
    // The name the save step of a new table offers.
    if (!DbmsChooseNewServerTable(kStrSrvNewChooseTitle, LoadResString(kStrSelectionFileName), &choice))
        return 0;
    std::string path;
    const Flag16 made = SrvNewTableDialog(&path, choice, columns, mappable, coordSys);
    // The alias is set only on success, and a caller that does not need it may pass null, as the
    // menu command does.
    if (made && alias) *alias = DbmsAliasOfTablePath(path);
    return made;
}

Flag16 DbmsNewServerTableCommand() {
    if (!SrvAnyConnection() && !CmdServerConnect125()) return 0;
    TableStructState st;
    // Only the starting value: the structure dialog works on the whole state, and its mappable
    // value decides later whether the sheet has one page or three.
    st.mappable = 1;
    // The table is new, so all columns may be edited, up to the limit of the structure dialog.
    for (int i = 0; i < kStructMaxColumns; ++i) st.editable[i] = 1;
    CSysFromPreferences(&st.coordSys);
    // Both the call and the result in the state must be nonzero before the server table is named.
    if (!TableStructDialogRun(2600, &st) || !st.result) return 0;
    return NewServerTableFromColumns(st.columns, st.mappable, &st.coordSys, nullptr);
}
