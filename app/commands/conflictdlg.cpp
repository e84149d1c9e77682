// The commit-conflict dialog (7300) with its two questions (7320, 7340),
// and the classification and resolution of the columns of a row in conflict.
#include "commands/conflictdlg.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "commands/dlgvalues.h"
#include "coordsys/coordsys.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/listview.h"
#include "frame/help.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objwalk.h"
#include "geometry/stylecmp.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_views.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/commitconflict.h"
#include "tables/hooks.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Decides, column by column, what a commit does when the row on the server no longer agrees with
// the one being saved. CommitConflictAsk, installed as a tables hook, classifies the columns, then
// either settles them by a fixed mode or lets ConflictDialogRun ask the user. The codes array
// carries the state throughout: it has one entry per column plus a last one for the map object,
// holds classifications at first, and is rewritten in place as actions. It must therefore be
// resolved once, after classifying.
constexpr int kConflictDialog = 7300, kConflictModeDialog = 7320, kConflictCancelDialog = 7340;
enum : int {
    kIdCfList = 5,
    kIdCfName = 6,
    kIdCfCurrent = 7,
    kIdCfOld = 8,
    kIdCfLocal = 9,
    kIdCfMode = 10,
    kIdCfAllCurrent = 11,
    kIdCfAllLocal = 12,
    kIdCfText = 13,
    kIdCfKeepRow = 14,
    kIdCfWriteRow = 15,
    kIdCfHelp = 4,
};
// Neither 0 nor 1, so ConflictRowName puts no mark before the row and ConflictApplyResult leaves
// the column's code as it is.
constexpr int kCfNoChoice = 10;

struct ConflictListRow {
    std::string name, current, old, local;
    // Index into codes, not into the list, since unlisted columns leave gaps; the object row has
    // columnCount here.
    int column = 0;
    bool hasOld = false, hasLocal = false;
    bool cellsEnabled = false;
    bool key = false;
    // 0 keeps the current value, 1 writes the local one, and kCfNoChoice decides nothing.
    int choice = 0;
};

// The dialog's window data. Button presses change only the choices in here; codes is written after
// the dialog has ended.
struct ConflictPage {
    std::vector<ConflictListRow> rows;
    int result = kConflictCancel;
    bool cancelling = false;
    MessageId text = 0;
};

// Only these two types get the tolerant comparison; other numbers go to ValuesMatch.
bool ConflictNumeric(int type) {
    return type == kValFloat || type == kValDecimal;
}

// Null becomes the empty string. Only trailing blanks go, so padding does not count as a
// difference while leading blanks still do.
std::string ConflictTrimmed(const char* text) {
    std::string t = text ? text : "";
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// For display only; ConflictValuesEqual compares the cells themselves, so two values that read
// alike here can still differ.
std::string ConflictValueText(const ValueCell* v) {
    char text[512] = {};
    ValueToPlainText(v, text, sizeof text, -1);
    return ConflictTrimmed(text);
}

struct ConflictNodes {
    std::vector<IntPoint> points;
};

// The callback has no captures, as it is handed over beside a user pointer, so the list it fills
// travels through that pointer.
std::vector<IntPoint> ConflictNodesOf(const MapObject* o) {
    ConflictNodes n;
    ObjForEachNode(
        o,
        [](const IntPoint* p, void* user) -> Flag16 {
            static_cast<ConflictNodes*>(user)->points.push_back(*p);
            return 1;
        },
        &n);
    return n.points;
}

// Both objects must be of the same kind, because the kind of a picks the union member read from
// both. ConflictObjectsEqual checks this first. Kinds not named here count as equal in style.
bool ConflictStylesEqual(const MapObject* a, const MapObject* b) {
    switch (a->kind) {
        case kObjPoint:
            return SymbolEqual(&a->u.point.symbol, &b->u.point.symbol) != 0;
        case kObjMultipoint:
            return SymbolEqual(&a->u.multipoint.symbol, &b->u.multipoint.symbol) != 0;
        case kObjLine:
        case kObjPolyline:
        case kObjArc:
            return PenEqual(&a->pen, &b->pen) != 0;
        case kObjEllipse:
        case kObjRegion:
        case kObjRect:
        case kObjRoundRect:
            return PenEqual(&a->pen, &b->pen) && BrushEqual(&a->brush, &b->brush);
        default:
            return true;
    }
}

std::string ConflictObjectText(const MapObject* o, const CoordSysRec* cs) {
    if (!o || o->kind == kObjNone) return "NULL";
    char kind[64] = {};
    ObjectKindText(o, kind, sizeof kind);
    std::string text = kind;
    // Points add their position, so two rows that differ only in place can be told apart; other
    // kinds show just their name.
    if (o->kind == kObjPoint && cs) {
        const IntPoint p{o->u.point.x, o->u.point.y};
        DPoint d{};
        CSysIntToCoords(&p, &d, cs, 1);
        char xy[96];
        std::snprintf(xy, sizeof xy, ": (%.8f, %.8f)", d.x, d.y);
        text += xy;
    }
    return text;
}

// ConflictBuildRows: the columns worth showing, with their first choices.
bool ConflictBuildRows(const CommitConflictRow* row, const std::int16_t* codes,
                       const std::vector<std::string>& keys, std::vector<ConflictListRow>* out) {
    QueryColumn* columns = TableColumns(row->table);
    for (int i = 0; i < row->columnCount; ++i) {
        const std::int16_t code = codes[i];
        // A column without a definition goes by its 1-based number, so index 2 is shown as 3.
        std::string name = columns && i < row->table->columnCount ? columns[i].name : std::to_string(i + 1);
        // Key columns are listed even when nothing differs in them, to show which row is meant. Of
        // the others, when both an old and a local row exist, only kConflictLocalOnly and
        // kConflictBoth are listed; a column whose local value already equals the server's needs
        // no decision.
        bool key = false;
        for (const std::string& k : keys) key = key || StrEqualNoCase(k.c_str(), name.c_str());
        // A row gone from the server lists every column: each is saved anew or left empty.
        if (!row->rowGone && row->old && row->local && code != kConflictLocalOnly && code != kConflictBoth &&
            !key)
            continue;
        ConflictListRow r;
        r.name = name;
        r.column = i;
        r.key = key;
        // The server holds nothing for a row gone from it: a kept value is saved as NULL.
        r.current = row->rowGone ? std::string("NULL") : ConflictValueText(&row->current[i]);
        r.hasOld = row->old != nullptr;
        r.hasLocal = row->local != nullptr;
        if (r.hasOld) r.old = ConflictValueText(&row->old[i]);
        if (r.hasLocal) r.local = ConflictValueText(&row->local[i]);
        // A choice needs both an old and a local value. A key listed with no difference is there
        // to be read, unless the row is gone and each value has to be decided.
        r.cellsEnabled = r.hasOld && r.hasLocal && (code != kConflictSame || row->rowGone);
        // A change made only locally starts out as written, one made on both sides as kept at the
        // server's value. Without an old or a local row the choice keeps its default 0.
        if (r.hasOld && r.hasLocal)
            r.choice = row->rowGone                 ? 1
                       : code == kConflictLocalOnly ? 1
                       : code == kConflictBoth      ? 0
                                                    : kCfNoChoice;
        out->push_back(r);
    }
    // The object's code lies behind those of the columns. Its row is added only when there is a
    // current object and the local one differs from it.
    const std::int16_t objectCode = codes[row->columnCount];
    if (row->hasObjects && row->currentObject &&
        (objectCode == kConflictLocalOnly || objectCode == kConflictBoth)) {
        ConflictListRow r;
        r.name = LoadResString(kStrConflictObjectRow);
        r.column = row->columnCount;
        r.current = ConflictObjectText(row->currentObject, row->coordSys);
        r.hasOld = row->oldObject != nullptr;
        r.hasLocal = row->localObject != nullptr;
        r.old = ConflictObjectText(row->oldObject, row->coordSys);
        r.local = ConflictObjectText(row->localObject, row->coordSys);
        r.cellsEnabled = r.hasOld && r.hasLocal;
        r.choice = objectCode == kConflictLocalOnly || row->rowGone ? 1 : 0;
        out->push_back(r);
    }
    // False tells ConflictDialogRun that there is nothing to show, and it then opens no dialog.
    return !out->empty();
}

// ConflictRowName: the first cell of a row, its choice and its name (a key marked).
std::string ConflictRowName(const ConflictListRow& r) {
    // For a key column named ID with the local value chosen, the cell reads as the local mark, a
    // blank, then "* ID".
    std::string mark = r.choice == 0   ? std::string(LoadResString(kStrConflictMarkCurrent)) + " "
                       : r.choice == 1 ? std::string(LoadResString(kStrConflictMarkLocal)) + " "
                                       : std::string();
    return mark + (r.key ? "* " : "") + r.name;
}

// The list's columns, the name's a little wider than the three values'.
void ConflictListColumns(PwlWindow* w) {
    PwlWindow* list = pwl_ctl_get(w, kIdCfList);
    // Columns are inserted once; a list that has some already is left alone.
    if (!list || pwl_lview_column_count(list) > 0) return;
    const MessageId titles[] = {kStrConflictColumn, kStrConflictCurrent, kStrConflictOld, kStrConflictLocal};
    const std::int32_t width = pwl_lview_client_width(list) - 1;
    // Each value column gets two ninths and the name the rest, which also takes up the rounding. A
    // width of 360 gives 80 to each value and 120 to the name. With no usable width, -1 is passed
    // for all four.
    const std::int32_t value = width > 0 ? width * 2 / 9 : -1;
    for (std::int32_t i = 0; i < 4; ++i) {
        // The labels of the details below the list, without their colons.
        std::string title = LoadResString(titles[i]);
        if (!title.empty() && title.back() == ':') title.pop_back();
        pwl_lview_column_insert(list, i, title.c_str(), i == 0 && width > 0 ? width - 3 * value : value);
    }
}

// Fills the details below the list. A missing old or local row shows as blank, unlike a NULL
// value, and the two row buttons follow cellsEnabled.
void ConflictShowRow(PwlWindow* w, const ConflictListRow& r) {
    DlgSetItemText(w, kIdCfName, ((r.key ? "* " : "") + r.name).c_str());
    DlgSetItemText(w, kIdCfCurrent, r.current.c_str());
    DlgSetItemText(w, kIdCfOld, r.hasOld ? r.old.c_str() : "");
    DlgSetItemText(w, kIdCfLocal, r.hasLocal ? r.local.c_str() : "");
    for (int id : {kIdCfKeepRow, kIdCfWriteRow})
        if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_enable(c, r.cellsEnabled ? 1 : 0);
}

// Rebuilds the whole list from the page, since a changed choice alters the mark in a row's first
// cell.
void ConflictRedraw(PwlWindow* w, ConflictPage* p) {
    if (!pwl_ctl_get(w, kIdCfList)) return;
    // Must be read before the list is cleared, as clearing loses the selection.
    const int chosen = CtlListGetSel(w, kIdCfList);
    CtlListClear(w, kIdCfList);
    for (const ConflictListRow& r : p->rows) {
        CtlListAppend(w, kIdCfList, ConflictRowName(r).c_str(), -1);
        // The row just appended is the last one, and its other cells are set through that index.
        const std::int32_t item = CtlListCount(w, kIdCfList) - 1;
        CtlListSetItemText(w, kIdCfList, item, 1, r.current.c_str());
        CtlListSetItemText(w, kIdCfList, item, 2, r.hasOld ? r.old.c_str() : "");
        CtlListSetItemText(w, kIdCfList, item, 3, r.hasLocal ? r.local.c_str() : "");
    }
    // Falls back to the first row when nothing was selected, as at the first drawing, so the
    // details are filled from the start.
    const int show = chosen >= 0 && chosen < static_cast<int>(p->rows.size()) ? chosen : 0;
    if (!p->rows.empty()) {
        CtlListSelect(w, kIdCfList, show);
        ConflictShowRow(w, p->rows[static_cast<std::size_t>(show)]);
    }
}

// Dialog 7320: keep every current value (3) or write every local value (4).
std::int32_t ConflictModeProc(PwlWindow* w, PwlEvent* e) {
    auto* answer = reinterpret_cast<int*>(pwl_win_get_data(w));
    // The answer lives in ConflictModeDialog and is set at once by each radio button, so OK only
    // has to close the window.
    if (!answer) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        *answer = kConflictKeepAll;
        // Matches the answer set just above; OK without touching the buttons keeps all current
        // values.
        DlgCheckRadio(w, 5, 5, 6);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 5:
        case 6:
            *answer = e->control.id == 5 ? kConflictKeepAll : kConflictWriteAll;
            DlgCheckRadio(w, e->control.id, 5, 6);
            return 1;
        case 1:
            pwl_win_destroy(w);
            return 1;
        case 2:
            *answer = 0;
            pwl_win_destroy(w);
            return 1;
        case 4:
            ShowHelpTopic(1, kConflictModeDialog);
            return 1;
        default:
            return 1;
    }
}

// 0 means cancelled, which the caller takes as no answer and stays in the conflict dialog.
int ConflictModeDialog() {
    int answer = 0;
    std::string title = LoadResString(kStrConflictModeTitle), keep = LoadResString(kStrConflictKeepAll),
                write = LoadResString(kStrConflictWriteAll), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 110, 290, title.c_str(), 0),
        DialogDef(kPwlCtlRadio, 8, 8, 20, 230, keep.c_str(), 5),
        DialogDef(kPwlCtlRadio, 24, 8, 36, 230, write.c_str(), 6, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 42, 20, 56, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 42, 86, 56, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 42, 152, 56, 212, "Help", 4),
        PwlControlDef{},
    };
    RunNumberedDialog(kConflictModeDialog, defs, kDlgEventMask, ConflictModeProc,
                      reinterpret_cast<PwlAttrValue>(&answer));
    return answer;
}

// Dialog 7340: whether the save is to be cancelled (1 yes).
std::int32_t ConflictCancelProc(PwlWindow* w, PwlEvent* e) {
    auto* yes = reinterpret_cast<bool*>(pwl_win_get_data(w));
    if (!yes) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    // Only the Yes button sets the flag; every other end leaves it false and the save is not
    // cancelled.
    if (e->control.id == 1) *yes = true;
    if (e->control.id == 1 || e->control.id == 2) pwl_win_destroy(w);
    return 1;
}

bool ConflictCancelDialog() {
    bool yes = false;
    std::string title = LoadResString(kStrConflictCancelTitle),
                question = LoadResString(kStrConflictCancelQuestion), y = LoadResString(kStrCutterYes),
                n = LoadResString(kStrCutterNo);
    // No is the default button, so giving up the save takes a deliberate choice.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 50, 50, 100, 290, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 30, 230, question.c_str(), 3),
        DialogDef(kPwlCtlPushButton, 34, 40, 48, 100, y.c_str(), 1),
        DialogDef(kPwlCtlPushButton, 34, 110, 48, 170, n.c_str(), 2, kPwlCtlDefault),
        PwlControlDef{},
    };
    RunNumberedDialog(kConflictCancelDialog, defs, kDlgEventMask, ConflictCancelProc,
                      reinterpret_cast<PwlAttrValue>(&yes));
    return yes;
}

std::int32_t ConflictDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* p = reinterpret_cast<ConflictPage*>(pwl_win_get_data(w));
    if (!p) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        DlgSetItemText(w, kIdCfText, LoadResString(p->text));
        // The columns have to be there before ConflictRedraw sets the texts of cells 1 to 3.
        ConflictListColumns(w);
        // From here on, a window that ends without one of the answers below counts as cancelled.
        p->result = kConflictCancel;
        ConflictRedraw(w, p);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    // Read for every control event, but used only by the two row buttons; it can be -1 when
    // nothing is selected, hence valid.
    const int line = CtlListGetSel(w, kIdCfList);
    const bool valid = line >= 0 && line < static_cast<int>(p->rows.size());
    switch (e->control.id) {
        case kIdCfList: {
            // While the save is being cancelled the list's notifications are not taken.
            std::int32_t index = -1;
            // The list's own index is used here, since it belongs to the notification being
            // handled.
            if (!p->cancelling && CtlListNotifySelChange(w, kIdCfList, e->control.notify, &index) &&
                index >= 0 && index < static_cast<std::int32_t>(p->rows.size()))
                ConflictShowRow(w, p->rows[static_cast<std::size_t>(index)]);
            return 1;
        }
        case kIdCfKeepRow:
        case kIdCfWriteRow:
            // Tested again although the buttons are disabled for such rows, so a choice never
            // changes in a row that allows none.
            if (valid && p->rows[static_cast<std::size_t>(line)].cellsEnabled) {
                p->rows[static_cast<std::size_t>(line)].choice = e->control.id == kIdCfKeepRow ? 0 : 1;
                ConflictRedraw(w, p);
            }
            return 1;
        case kIdCfAllCurrent:
        case kIdCfAllLocal:
            for (ConflictListRow& r : p->rows) r.choice = e->control.id == kIdCfAllCurrent ? 0 : 1;
            ConflictRedraw(w, p);
            return 1;
        case kIdCfMode:
            // An answer for all columns also ends this dialog, and the choices made row by row are
            // then not used.
            if (const int answer = ConflictModeDialog()) {
                p->result = answer;
                pwl_win_destroy(w);
            }
            return 1;
        case 1:
            p->result = kConflictApply;
            pwl_win_destroy(w);
            return 1;
        case 2:
            // Closing the window (the runner's cancel without a button)
            // cancels without asking.
            if (!e->control.control) {
                p->result = kConflictCancel;
                pwl_win_destroy(w);
                return 1;
            }
            // The Cancel button and Escape ask, once at a time.
            if (p->cancelling) return 1;
            // Set before the question opens, because events can reach this procedure again while
            // the nested dialog runs. After a No it is cleared below; after a Yes it stays set
            // while the window is taken down.
            p->cancelling = true;
            if (ConflictCancelDialog()) {
                p->result = kConflictCancel;
                pwl_win_destroy(w);
                return 1;
            }
            p->cancelling = false;
            return 1;
        case kIdCfHelp:
            ShowHelpTopic(1, kConflictDialog);
            return 1;
        default:
            return 1;
    }
}

// ConflictApplyResult: the codes by the dialog's answer and the rows' choices.
void ConflictApplyResult(int result, const std::vector<ConflictListRow>& rows, std::int16_t* codes,
                         int count) {
    // Runs up to and including count, the entry of the object. Each classification is first turned
    // into an action by the answer: writing all still keeps the current value for kConflictNoOld,
    // where the local value equals it already, and apply and cancel both write only what was
    // changed locally alone.
    for (int i = 0; i <= count; ++i) {
        std::int16_t& c = codes[i];
        if (result == kConflictKeepAll)
            c = c == kConflictSame ? kConflictUnchanged : kConflictKeepCurrent;
        else if (result == kConflictWriteAll)
            c = c == kConflictSame    ? kConflictUnchanged
                : c == kConflictNoOld ? kConflictKeepCurrent
                                      : kConflictWriteLocal;
        else
            c = c == kConflictSame        ? kConflictUnchanged
                : c == kConflictLocalOnly ? kConflictWriteLocal
                                          : kConflictKeepCurrent;
    }
    // Choices count only after OK, and they come second so that they override the defaults. A
    // kConflictBoth column with choice 1 is first set to keep the current value and then to 1; a
    // column not in the list keeps its default.
    if (result != kConflictApply) return;
    for (const ConflictListRow& r : rows)
        if (r.choice == 0 || r.choice == 1) codes[r.column] = static_cast<std::int16_t>(r.choice);
}

}  // namespace

// Two null cells are equal, one null is not. decimals matters only when both values are of the
// decimal type.
Flag16 ConflictValuesEqual(const ValueCell* a, const ValueCell* b, int decimals) {
    if (!a || !b) return a == b ? 1 : 0;
    if (ConflictNumeric(a->type) && ConflictNumeric(b->type)) {
        double x = 0, y = 0;
        // A number that cannot be converted counts as different, so the column is asked about
        // rather than passed over.
        if (!ValueToDouble(a, &x) || !ValueToDouble(b, &y)) return 0;
        if (a->type == kValDecimal && b->type == kValDecimal) {
            // With 2 decimals the step is 0.01, and 12.341 and 12.344 both round to 12.34 and
            // match, as the column cannot tell them apart.
            const double step = std::pow(10.0, -decimals);
            x = std::round(x / step) * step;
            y = std::round(y / step) * step;
        }
        // The tolerance is relative: around 1000 it is 1e-9. The plain comparison is still needed
        // for equal infinities, whose difference is not a number.
        return x == y || std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y)) ? 1 : 0;
    }
    // "Main" and "MAIN " are equal here, so a change of case or of trailing blanks alone raises no
    // conflict.
    if (ValueIsStringFamily(a->type) && ValueIsStringFamily(b->type))
        return StrEqualNoCase(ConflictTrimmed(ValueText(a)).c_str(), ConflictTrimmed(ValueText(b)).c_str());
    return ValuesMatch(a, b);
}

// Compares from cheap to costly: presence, kind, bounds, then text or nodes, and style last.
Flag16 ConflictObjectsEqual(const MapObject* a, const MapObject* b) {
    // A null pointer and an object of kind kObjNone both stand for no object, and two such are
    // equal.
    const bool noneA = !a || a->kind == kObjNone, noneB = !b || b->kind == kObjNone;
    if (noneA || noneB) return noneA == noneB ? 1 : 0;
    if (a->kind != b->kind) return 0;
    // Points and lines skip this test and are told apart by their nodes below.
    if (a->kind != kObjPoint && a->kind != kObjLine &&
        std::memcmp(&a->bounds, &b->bounds, sizeof a->bounds) != 0)
        return 0;
    if (a->kind == kObjText) {
        // Zero-filled with one character to spare, so the strings end properly and an object
        // without data compares as empty text. A negative length counts as 0.
        std::string x(static_cast<std::size_t>(std::max<int>(a->u.text.length, 0)) + 1, '\0');
        std::string y(static_cast<std::size_t>(std::max<int>(b->u.text.length, 0)) + 1, '\0');
        if (a->data) GetObjectAttribute(a, kAttrTextString, x.data());
        if (b->data) GetObjectAttribute(b, kAttrTextString, y.data());
        // Text is settled here by bounds, string and angle; nodes and style are not looked at.
        return std::strcmp(x.c_str(), y.c_str()) == 0 && a->u.text.angle == b->u.text.angle ? 1 : 0;
    }
    // The corner sizes are compared on their own, as part of the shape besides the bounds and
    // nodes.
    if (a->kind == kObjRoundRect && (a->u.roundRect.cornerX != b->u.roundRect.cornerX ||
                                     a->u.roundRect.cornerY != b->u.roundRect.cornerY))
        return 0;
    // Nodes are compared in order and exactly, so the same outline begun at another node counts as
    // different.
    const std::vector<IntPoint> x = ConflictNodesOf(a), y = ConflictNodesOf(b);
    if (x.size() != y.size()) return 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].x != y[i].x || x[i].y != y[i].y) return 0;
    return a->kind == kObjCollection || ConflictStylesEqual(a, b) ? 1 : 0;
}

// Compares current with old and local with current. With old 5: current 5 and local 5 give
// kConflictSame; current 5 and local 7 kConflictLocalOnly; current 6 and local 7 kConflictBoth;
// current 6 and local 6 kConflictNoOld. The result counts only the columns whose local value
// differs from the current one. codes needs columnCount + 1 entries.
int ConflictClassifyColumns(const CommitConflictRow* row, std::int16_t* codes) {
    int differing = 0;
    for (int i = 0; i < row->columnCount; ++i) {
        const int decimals = row->decimals ? row->decimals[i] : 0;
        // Without an old row this is kConflictNoOld, as nothing shows that the server's value is
        // unchanged.
        const std::int16_t a = row->old && ConflictValuesEqual(&row->current[i], &row->old[i], decimals)
                                   ? kConflictSame
                                   : kConflictNoOld;
        if (row->local && ConflictValuesEqual(&row->local[i], &row->current[i], decimals)) {
            codes[i] = a;
        } else {
            codes[i] = a == kConflictNoOld ? kConflictBoth : kConflictLocalOnly;
            ++differing;
        }
    }
    std::int16_t& object = codes[row->columnCount];
    // Stays so when the table has no objects or the row has no current one, and the object is then
    // left unchanged.
    object = kConflictSame;
    if (row->hasObjects && row->currentObject) {
        const std::int16_t a = row->oldObject && ConflictObjectsEqual(row->currentObject, row->oldObject)
                                   ? kConflictSame
                                   : kConflictNoOld;
        if (row->localObject && ConflictObjectsEqual(row->localObject, row->currentObject)) {
            object = a;
        } else {
            object = a == kConflictNoOld ? kConflictBoth : kConflictLocalOnly;
            ++differing;
        }
    }
    return differing;
}

// Settles codes without asking. For a column changed only locally, modes 1 and 4 write the local
// value and 3 keeps the current one; for one changed on both sides, 1 and 3 keep and 4 writes.
// Here count includes the object's entry, unlike in ConflictApplyResult.
void ConflictResolveCodes(int mode, std::int16_t* codes, int count) {
    for (int i = 0; i < count; ++i) {
        std::int16_t& c = codes[i];
        switch (c) {
            case kConflictSame:
                c = kConflictUnchanged;
                break;
            case kConflictLocalOnly:
                if (mode == 1 || mode == 4) c = kConflictWriteLocal;
                if (mode == 3) c = kConflictKeepCurrent;
                break;
            case kConflictBoth:
                if (mode == 1 || mode == 3) c = kConflictKeepCurrent;
                if (mode == 4) c = kConflictWriteLocal;
                break;
            case kConflictNoOld:
                c = kConflictKeepCurrent;
                break;
            default:
                break;
        }
    }
}

int ConflictDialogRun(const CommitConflictRow* row, std::int16_t* codes,
                      const std::vector<std::string>& keys) {
    ConflictPage page;
    // Stays -1 if the window never gets its create event, which tells that case from a cancel by
    // the user.
    page.result = -1;
    if (!ConflictBuildRows(row, codes, keys, &page.rows)) {
        // No row is listed, yet codes must still leave as actions; this branch writes the changes
        // made only locally and keeps the rest.
        ConflictApplyResult(kConflictCancel, page.rows, codes, row->columnCount);
        return -1;
    }
    // The first case that holds wins, so a row gone from the server is reported as such even when
    // the local or old row is missing too.
    page.text = row->rowGone  ? kStrConflictServerGone
                : !row->local ? kStrConflictNoLocal
                : !row->old   ? kStrConflictNoOld
                              : kStrConflictBothRows;
    std::string title = LoadResString(kStrConflictTitle), column = LoadResString(kStrConflictColumn),
                current = LoadResString(kStrConflictCurrent), old = LoadResString(kStrConflictOld),
                local = LoadResString(kStrConflictLocal), keepRow = LoadResString(kStrConflictKeepRow),
                writeRow = LoadResString(kStrConflictWriteRow),
                allCurrent = LoadResString(kStrConflictAllCurrent),
                allLocal = LoadResString(kStrConflictAllLocal), mode = LoadResString(kStrConflictModeButton),
                cancel = LoadResString(kStrConflictCancelButton);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 250, 380, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 26, 360, "", kIdCfText),
        DialogDef(kPwlCtlListView, 30, 8, 120, 360, "", kIdCfList),
        DialogDef(kPwlCtlText, 126, 8, 136, 80, column.c_str(), 20),
        DialogDef(kPwlCtlText, 126, 84, 136, 360, "", kIdCfName),
        DialogDef(kPwlCtlText, 140, 8, 150, 80, current.c_str(), 21),
        DialogDef(kPwlCtlText, 140, 84, 150, 360, "", kIdCfCurrent),
        DialogDef(kPwlCtlText, 154, 8, 164, 80, old.c_str(), 22),
        DialogDef(kPwlCtlText, 154, 84, 164, 360, "", kIdCfOld),
        DialogDef(kPwlCtlText, 168, 8, 178, 80, local.c_str(), 23),
        DialogDef(kPwlCtlText, 168, 84, 178, 360, "", kIdCfLocal),
        DialogDef(kPwlCtlPushButton, 184, 8, 198, 118, keepRow.c_str(), kIdCfKeepRow),
        DialogDef(kPwlCtlPushButton, 184, 124, 198, 234, writeRow.c_str(), kIdCfWriteRow),
        DialogDef(kPwlCtlPushButton, 184, 240, 198, 360, mode.c_str(), kIdCfMode),
        DialogDef(kPwlCtlPushButton, 202, 8, 216, 118, allCurrent.c_str(), kIdCfAllCurrent),
        DialogDef(kPwlCtlPushButton, 202, 124, 216, 234, allLocal.c_str(), kIdCfAllLocal),
        DialogDef(kPwlCtlPushButton, 224, 60, 238, 120, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 224, 126, 238, 186, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 224, 192, 238, 252, "Help", kIdCfHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kConflictDialog, defs, kDlgEventMask, ConflictDialogProc,
                      reinterpret_cast<PwlAttrValue>(&page));
    // Runs for each outcome, a cancel included, so the caller never gets raw classifications back
    // from here.
    ConflictApplyResult(page.result, page.rows, codes, row->columnCount);
    return page.result;
}

int CommitConflictAsk(const CommitConflictRow* row, int mode, std::int16_t* codes) {
    if (!row || !codes) return -1;
    // One more than the columns, for the object's entry.
    const int count = row->columnCount + 1;
    const int differing = ConflictClassifyColumns(row, codes);
    // The dialog opens only in mode 0, and only for a real difference or a row gone from the
    // server. Without either, mode 0 is settled like mode 1, where columns already equal stay
    // unchanged or keep the current value.
    if ((differing == 0 && !row->rowGone) || mode != 0) {
        ConflictResolveCodes(mode == 0 ? 1 : mode, codes, count);
        return kConflictApply;
    }
    return ConflictDialogRun(row, codes, {});
}

void ConflictDialogInstall(int install) {
    // Works on a copy of the whole set and puts it back, so the other hooks stay as they were;
    // uninstalling sets just this one to null.
    TablesHooks h = *TablesGetHooks();
    h.commitConflict = install ? CommitConflictAsk : nullptr;
    TablesSetHooks(&h);
}
