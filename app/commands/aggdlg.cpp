// The data aggregation page of the object operations (dialogs 6240 and
// 6280): per column of the target table what the resulting rows hold.
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/objop.h"
#include "commands/pickers.h"
#include "commands/tablecmds.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "geometry/idset.h"
#include "objects/objengine.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

namespace {

// Runs the dialog page that edits one rule word per target column and, on OK, has the statement
// built from those words. Line numbers of the list are column numbers, so a selected line indexes
// the rules directly. Most control events change rules or flags in the shared ObjOpRecord and then
// go through AggRefresh, which reads the selection again and redraws the other controls from it. A
// typed value is held in the edit field until the selection moves away or OK is pressed, and only
// then is it converted and stored. The caller learns the outcome from the record's state.
enum : int {
    kAggList = 4,
    kAggNoData = 5,
    kAggValue = 6,
    kAggBack = 7,
    kAggRadioFirst = 8,  // 8 blank, 9 value, 10 sum or proportion, 11 average
    kAggRadioLast = 11,
    kAggSource = 12,
    kAggWeight = 13,
    kAggLabel = 14,
    kAggText = 15,
    kAggHelp = 16,
};

// State that lives only as long as one run of the dialog; what must outlast it is kept in the
// record r. The edited and shown fields describe what AggShowValue last put in the edit field, and
// AggTakeValue compares against them.
struct AggPage {
    ObjOpRecord* r = nullptr;
    int number = 0;
    // Set while a line is being replaced, so that AggDialogProc ignores the events this may raise.
    bool filling = false;
    int edited = -1;    // the single line whose value edit 6 shows
    std::string shown;  // the value shown there
    // True when the edit field has something to start from: a typed value, a sampled one, or an
    // empty text when onePerRow is set.
    bool valueKnown = false;
};

PwlWindow* AggList(PwlWindow* w) {
    return pwl_ctl_get(w, kAggList);
}

// The dialog defines both list buttons, but Create shows only one. Filling, showing and event
// handling all ask here, so they agree on which one is in use.
int AggShownList(const ObjOpRecord* r) {
    return r->sourceDiffers ? kAggSource : kAggWeight;
}

// Lines come back in ascending order, and a missing list gives an empty result.
std::vector<int> AggSelected(PwlWindow* w) {
    std::vector<int> lines;
    PwlWindow* list = AggList(w);
    for (int i = 0; list && i < pwl_list_count(list); ++i)
        if (pwl_list_is_selected(list, i)) lines.push_back(i);
    return lines;
}

std::string AggCut(std::string text, std::size_t n) {
    if (text.size() > n) text.resize(n);
    return text;
}

// The line of a column: its name alone, or with its method and chosen column.
std::string AggListItemText(const ObjOpRecord* r, int column) {
    // One word packs the method, the source index, the column type and flags such as kRuleTyped,
    // so it is read and changed through the Rule functions and masks.
    const std::uint32_t rule = r->rules[static_cast<std::size_t>(column)];
    const std::string name = ObjOpColumnName(r, column);
    if (RuleMethod(rule) == kRuleBlank) return name;
    const ColumnRuleWord word = ColumnRuleFunction(r, rule);
    const std::string method = AggCut(word.listText, 32);
    // A method without a second operand needs only the name and the method in its line; the others
    // also name the chosen source or weight column.
    if (!word.second) return AggCut(StatementFilled(kStrAggLineMethod, {name, method}), 80);
    std::vector<std::string> items = ObjOpSourceItems(r);
    const std::size_t index = RuleSource(rule);
    // An index past the end gives an empty name instead of a read outside the items.
    const std::string chosen = index < items.size() ? items[index] : "";
    if (r->sourceDiffers) return AggCut(StatementFilled(kStrAggLineSource, {name, method, chosen}), 80);
    return AggCut(
        StatementFilled(kStrAggLineWeight, {name, method, LoadResString(kStrAggWeightedBy), chosen}), 80);
}

void AggSetLine(AggPage* p, PwlWindow* w, int line) {
    PwlWindow* list = AggList(w);
    if (!list) return;
    const std::string text = AggListItemText(p->r, line);
    // During the first fill lines are appended in column order, which is what makes line n stand
    // for column n. Later calls replace the line in place to keep that true.
    if (p->r->firstFill) {
        pwl_list_insert(list, -1, text.c_str());
        return;
    }
    // Deleting the line loses its selection, so the state is read before and put back after the
    // new text is in.
    const bool selected = pwl_list_is_selected(list, line) != 0;
    p->filling = true;
    pwl_list_delete(list, line);
    pwl_list_insert(list, line, text.c_str());
    if (selected) pwl_list_select(list, line, 1);
    p->filling = false;
}

void AggEnable(PwlWindow* w, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_enable(c, on ? 1 : 0);
}

// AggReadSelection: the current column and what all selected columns share.
void AggReadSelection(AggPage* p, PwlWindow* w) {
    ObjOpRecord* r = p->r;
    std::vector<int> lines = AggSelected(w);
    r->selectedCount = static_cast<std::int32_t>(lines.size());
    // Both start false for an empty selection, and one column that is not a number is enough to
    // clear numeric for the whole selection.
    bool numeric = !lines.empty(), typed = !lines.empty();
    for (int line : lines) {
        const int type = ObjOpColumnType(r, line);
        numeric = numeric && ValueTypeIsNumber(type);
        typed = typed && type != 0;
    }
    r->numeric = numeric ? 1 : 0;
    r->typed = typed ? 1 : 0;
    if (lines.size() == 1) {
        r->currentColumn = lines[0];
    } else {
        bool still = false;
        for (int line : lines) still = still || line == r->currentColumn;
        if (!still) r->currentColumn = lines.empty() ? -1 : lines[0];
    }
    // 0x7FFF means that no method has been seen yet and -1 that the methods differ. Methods 1, 1,
    // 2 give 1, then 1, then -1. An empty selection leaves 0x7FFF.
    r->commonMethod = 0x7FFF;
    for (int line : lines) {
        const std::int32_t m =
            static_cast<std::int32_t>(RuleMethod(r->rules[static_cast<std::size_t>(line)]));
        if (r->commonMethod == 0x7FFF)
            r->commonMethod = m;
        else if (r->commonMethod != m)
            r->commonMethod = -1;
    }
}

void AggShowMethod(AggPage* p, PwlWindow* w) {
    const ObjOpRecord* r = p->r;
    for (int id = kAggRadioFirst; id <= kAggRadioLast; ++id)
        if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_ctl_set_checked(c, 0);
    // Mixed methods (-1) and an empty selection (0x7FFF) both fall outside 0 to 3, so no radio is
    // checked. Method 2 checks control 10.
    if (r->commonMethod >= 0 && r->commonMethod < 4)
        DlgCheckRadio(w, kAggRadioFirst + r->commonMethod, kAggRadioFirst, kAggRadioLast);
}

void AggShowSource(AggPage* p, PwlWindow* w) {
    const ObjOpRecord* r = p->r;
    if (r->currentColumn < 0) return;
    PwlWindow* list = pwl_ctl_get(w, AggShownList(r));
    if (!list) return;
    const int index = static_cast<int>(RuleSource(r->rules[static_cast<std::size_t>(r->currentColumn)]));
    // An index beyond the list leaves the list's selection as it was.
    if (index < pwl_list_count(list)) pwl_list_select(list, index, 1);
}

// AggFetchSampleValue: the column's value in the first row the operation works on.
bool AggFetchSampleValue(ObjOpRecord* r, int column, std::string* out) {
    TableRec* table = r->dataTable ? r->dataTable : r->targetTable;
    QueryColumn* columns = TableColumns(table);
    if (!columns || column >= table->columnCount) return false;
    RowPosition saved{};
    // Fetching moves the table's current row, so the position is saved here and restored on the
    // common path below. The column text has to be read between the two, while the fetched row is
    // still current.
    RowPositionSave(&saved, table);
    bool fetched = false;
    if (r->intoTarget) {
        IdSet rows = nullptr;
        if (IdSetCreate(&rows) && ObjectsTargetRows(&rows)) {
            IdSetIter it{};
            const std::int32_t first = IdSetNext(&rows, 1, &it);
            fetched = first > 0 && FetchRowByBaseRow(table, first);
        }
        // This set was created here and is freed even when it could not be filled. The selection's
        // set in the last branch is only borrowed and is not freed.
        if (rows) FreeHandle(&rows);
    } else if (!r->useSelection) {
        fetched = FetchRow(table, kFetchRow, 1, nullptr, nullptr, nullptr) != 0;
    } else if (const IdSet* ids = SelectionIds()) {
        IdSetIter it{};
        const std::int32_t first = IdSetNext(ids, 1, &it);
        fetched = first > 0 && FetchRowByBaseRow(table, first);
    }
    char text[255] = {};
    if (fetched) fetched = QueryColumnText(&columns[column], text, sizeof text) != 0;
    RowPositionRestore(&saved);
    // The caller's string is changed only on success, so a failed fetch leaves it as it was passed
    // in.
    if (fetched) *out = text;
    return fetched;
}

// AggCurrentValueText, and edit 6 enabled as the value allows.
void AggShowValue(AggPage* p, PwlWindow* w) {
    ObjOpRecord* r = p->r;
    // Cleared first, so that with no column or several selected the field goes empty and
    // AggTakeValue finds nothing to store.
    p->edited = -1;
    p->shown.clear();
    p->valueKnown = false;
    const int c = r->currentColumn;
    if (c >= 0 && r->selectedCount == 1) {
        // A reference, because the flags changed below must end up in the record.
        std::uint32_t& rule = r->rules[static_cast<std::size_t>(c)];
        // A typed value belongs to the value method only. When the column has since been given
        // another method, the stored cell and both flags are dropped, and the field falls back to
        // a sample or an empty text.
        if ((rule & kRuleTyped) && RuleMethod(rule) != kRuleValue) {
            for (auto it = r->fixedValues.begin(); it != r->fixedValues.end(); ++it)
                if (it->column == c) {
                    // The cell is freed before its entry goes, and the loop stops right after the
                    // erase because the iterator is no longer valid.
                    FreeValue(&it->value);
                    r->fixedValues.erase(it);
                    break;
                }
            rule &= ~(kRuleTyped | kRuleNode);
        }
        if (rule & kRuleTyped) {
            char text[512] = {};
            if (const ValueCell* v = ObjOpFixedOf(r, c)) ValueToPlainText(v, text, sizeof text, -1);
            p->shown = text;
            p->valueKnown = true;
        } else if (r->onePerRow) {
            // No sample is fetched here: the field starts empty but can be typed in.
            p->valueKnown = true;
        } else {
            p->valueKnown = AggFetchSampleValue(r, c, &p->shown);
            // Marks that a sample was tried, even if the fetch failed. The next list event clears
            // the flag again.
            rule |= kRuleSampled;
        }
        if (p->valueKnown) p->edited = c;
    }
    DlgSetItemText(w, kAggValue, p->shown.c_str());
    AggEnable(w, kAggValue, p->valueKnown && r->wantData && r->selectedCount == 1);
}

void AggUpdateControls(AggPage* p, PwlWindow* w) {
    const ObjOpRecord* r = p->r;
    const bool active = r->wantData && r->selectedCount > 0;
    const bool numeric = r->numeric != 0;
    AggEnable(w, kAggRadioFirst, active);
    AggEnable(w, kAggRadioFirst + 1, active && r->typed);
    const std::uint32_t currentRule =
        r->currentColumn >= 0 ? r->rules[static_cast<std::size_t>(r->currentColumn)] : 0u;
    // The last item of the source list stands for nothing chosen. With four items lastSourceItem
    // is 3, so a rule with source 3 has no source and one with source 0 has.
    const bool chosen = RuleSource(currentRule) != static_cast<std::uint32_t>(r->lastSourceItem);
    // Control 10 is off when splitting at a node. The other operations from kOpSplit on allow it
    // for number columns unless all is set, and their average radio was hidden at Create.
    if (r->op == kOpSplitAtNode) {
        AggEnable(w, kAggRadioFirst + 2, false);
    } else if (r->op >= kOpSplit) {
        AggEnable(w, kAggRadioFirst + 2, active && numeric && !r->all);
    } else if (!r->sourceDiffers) {
        AggEnable(w, kAggRadioFirst + 2, active && numeric);
        AggEnable(w, kAggRadioFirst + 3, active && numeric);
        // A weight has a meaning only for averages, so its list opens only when every selected
        // column uses that method.
        const bool weight = active && numeric && r->commonMethod == static_cast<std::int32_t>(kRuleAverage);
        AggEnable(w, kAggWeight, weight);
        AggEnable(w, kAggLabel, weight);
    } else {
        // With a separate source table a sum or an average needs a source column, so both radios
        // wait until the current column has one.
        AggEnable(w, kAggRadioFirst + 2, active && numeric && chosen);
        AggEnable(w, kAggRadioFirst + 3, active && numeric && chosen);
        AggEnable(w, kAggSource, active);
    }
    AggEnable(w, kAggList, r->wantData != 0);
    // The box says that no data is wanted, so it shows the opposite of wantData.
    if (PwlWindow* box = pwl_ctl_get(w, kAggNoData)) pwl_ctl_set_checked(box, r->wantData ? 0 : 1);
}

void AggRefresh(AggPage* p, PwlWindow* w) {
    // The selection has to be read first, since the four steps after it work from the
    // selectedCount, currentColumn and commonMethod it sets.
    AggReadSelection(p, w);
    AggShowMethod(p, w);
    AggShowSource(p, w);
    AggShowValue(p, w);
    AggUpdateControls(p, w);
}

// A changed value of edit 6 becomes the column's typed value; false after a
// parse error (reported and shown).
bool AggTakeValue(AggPage* p, PwlWindow* w) {
    ObjOpRecord* r = p->r;
    // Nothing is on show for a single column, so there is nothing to take. An unchanged text is
    // not taken either, which keeps a sampled value from turning into a typed one.
    if (p->edited < 0) return true;
    const std::string text = DlgControlText(w, kAggValue);
    if (StrEqualNoCase(text.c_str(), p->shown.c_str())) return true;
    int type = ObjOpColumnType(r, p->edited);
    // Character columns are converted as strings.
    if (type == kValChar) type = kValString;
    ValueCell v{};
    if (!DlgTextToTypedValue(text.c_str(), type, &v)) {
        FreeValue(&v);
        // The flag makes the next list event return to this line, and OK does not close the dialog
        // while it is set.
        r->error = 1;
        ReportError(kSevError, kMsgCannotConvert);
        ErrFlush(0);
        return false;
    }
    const Flag16 stored = ObjOpSetFixed(r, p->edited, &v);
    FreeValue(&v);
    if (!stored) return false;
    // The flags are set only once the value is stored, so a failed store does not leave the rule
    // marked as typed.
    r->rules[static_cast<std::size_t>(p->edited)] |= kRuleTyped | kRuleNode;
    // The stored text is now the one to compare with, so a second call without further typing does
    // nothing.
    p->shown = text;
    return true;
}

// A line of -1, or one beyond the list, only clears the selection.
void AggSelectOnly(PwlWindow* w, int line) {
    PwlWindow* list = AggList(w);
    if (!list) return;
    for (int i = 0; i < pwl_list_count(list); ++i)
        if (pwl_list_is_selected(list, i)) pwl_list_select(list, i, 0);
    if (line >= 0 && line < pwl_list_count(list)) pwl_list_select(list, line, 1);
}

std::int32_t AggDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* p = reinterpret_cast<AggPage*>(pwl_win_get_data(w));
    if (!p) return 1;
    ObjOpRecord* r = p->r;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        r->dialog = w;
        r->columnList = AggList(w);
        DlgShowControl(w, kAggBack, r->back ? 1 : 0);
        DlgSetTabStops(w, kAggList, r->op <= kOpCombine ? kStrAggTabsLow : kStrAggTabsHigh);
        const bool differs = r->sourceDiffers != 0;
        DlgShowControl(w, kAggSource, differs ? 1 : 0);
        DlgShowControl(w, kAggWeight, differs ? 0 : 1);
        DlgShowControl(w, kAggLabel, differs ? 0 : 1);
        DlgSetItemText(w, kAggText, LoadResString(differs ? kStrAggSourceColumn : kStrAggWeightColumn));
        if (r->op <= kOpOffset && r->onePerRow) {
            for (int id : {static_cast<int>(kAggWeight), static_cast<int>(kAggLabel), kAggRadioFirst + 2,
                           kAggRadioFirst + 3})
                DlgShowControl(w, id, 0);
            DlgSetItemText(w, kAggText, "");
        }
        if (r->op >= kOpSplit) DlgShowControl(w, kAggRadioLast, 0);
        std::vector<std::string> items = ObjOpSourceItems(r);
        CtlComboSetItems(w, AggShownList(r), items, 0);
        // Set before the loop below, which gives this index to new rules as their source.
        r->lastSourceItem = static_cast<std::int32_t>(items.size()) - 1;
        // List 4: one line per column, the rules' defaults where nothing is remembered.
        r->firstFill = 1;
        for (int c = 0; c < r->columnCount; ++c) {
            std::uint32_t& rule = r->rules[static_cast<std::size_t>(c)];
            const int type = ObjOpColumnType(r, c);
            // The type is written into every rule, remembered or not, so that it matches the
            // present table.
            rule = RuleWithType(rule, static_cast<std::uint32_t>(type));
            if (!r->rulesRemembered) {
                // A separate source table starts with blank columns. Otherwise number columns are
                // summed when combining, or when buffering without onePerRow, and the rest keep a
                // value: a text column in a combine gets kRuleValue, a number column kRuleSum.
                std::uint32_t method = kRuleValue;
                if (r->sourceDiffers)
                    method = kRuleBlank;
                else if ((r->op == kOpCombine || (r->op == kOpBuffer && !r->onePerRow)) &&
                         ValueTypeIsNumber(type))
                    method = kRuleSum;
                rule = RuleWithSource(RuleWithMethod(rule, method),
                                      static_cast<std::uint32_t>(r->lastSourceItem));
            }
            AggSetLine(p, w, c);
        }
        // From here on AggSetLine replaces lines instead of appending them.
        r->firstFill = 0;
        AggSelectOnly(w, 0);
        // Each value is freed before the entries are cleared, and both happen before the refresh,
        // which looks typed values up here.
        for (ObjOpFixedValue& f : r->fixedValues) FreeValue(&f.value);
        r->fixedValues.clear();
        AggRefresh(p, w);
        return 1;
    }
    if (e->kind != kPwlEvControl || p->filling) return 1;
    const int id = e->control.id;
    switch (id) {
        case kAggList: {
            const int edited = p->edited;
            if (r->error) {
                // The notification after a refused value: back to that line, flag cleared.
                r->error = 0;
                AggSelectOnly(w, edited >= 0 ? edited : r->currentColumn);
                break;
            }
            std::vector<int> lines = AggSelected(w);
            const bool movedAway = edited >= 0 && (lines.size() != 1 || lines[0] != edited);
            if (movedAway && !AggTakeValue(p, w)) {
                // The old line is selected again and the selection read, but without AggRefresh,
                // because that would overwrite the refused text the user has to correct.
                AggSelectOnly(w, edited);
                AggReadSelection(p, w);
                return 1;
            }
            // currentColumn is still the column being left, as the selection is only read again in
            // the refresh below.
            if (r->currentColumn >= 0) r->rules[static_cast<std::size_t>(r->currentColumn)] &= ~kRuleSampled;
            break;
        }
        case kAggNoData:
            r->wantData = r->wantData ? 0 : 1;
            break;
        case kAggRadioFirst:
        case kAggRadioFirst + 1:
        case kAggRadioFirst + 2:
        case kAggRadioFirst + 3: {
            // Controls 8 to 11 map to methods 0 to 3, and each selected line is rewritten to show
            // its new method.
            const std::uint32_t method = static_cast<std::uint32_t>(id - kAggRadioFirst);
            for (int line : AggSelected(w)) {
                std::uint32_t& rule = r->rules[static_cast<std::size_t>(line)];
                rule = RuleWithMethod(rule, method);
                AggSetLine(p, w, line);
            }
            break;
        }
        case kAggSource:
        case kAggWeight: {
            // Events from the list button not in use are dropped, since its index would not refer
            // to the items on show.
            if (id != AggShownList(r)) return 1;
            const int index = DlgListChosenIndex(w, id);
            if (index < 0) return 1;
            std::vector<int> lines = AggSelected(w);
            if (lines.size() == 1 && r->currentColumn >= 0) lines = {r->currentColumn};
            for (int line : lines) {
                std::uint32_t& rule = r->rules[static_cast<std::size_t>(line)];
                rule = RuleWithSource(rule, static_cast<std::uint32_t>(index));
                AggSetLine(p, w, line);
            }
            break;
        }
        case kAggValue:
            // Typing causes no refresh, which would replace the text in the field. The text is
            // taken when the selection moves or OK is pressed.
            return 1;
        case 1:
            // The pending value is taken before the statement is built, so that the statement can
            // include it. A refused value keeps the dialog open.
            if (!AggTakeValue(p, w) || r->error) return 1;
            r->state = kOpStateDone;
            ObjOpBuildStatement(r);
            pwl_win_destroy(w);
            return 1;
        case 2:
            r->state = kOpStateCancel;
            pwl_win_destroy(w);
            return 1;
        case kAggBack:
            r->state = kOpStateMove;
            pwl_win_destroy(w);
            return 1;
        case kAggHelp:
            ShowHelpTopic(1, p->number);
            return 1;
        default:
            return 1;
    }
    if (pwl_win_is_valid(w)) AggRefresh(p, w);
    return 1;
}

}  // namespace

void DlgDataAggregation(ObjOpRecord* r, int dialogNumber) {
    AggPage page;
    page.r = r;
    page.number = dialogNumber;
    // Cancel is the starting state, so a dialog that ends without OK or Back counts as cancelled.
    r->state = kOpStateCancel;
    // The blank radio is labelled as keeping the target's value in this case; its control and
    // method stay the same.
    const bool combineIntoTarget = r->op == kOpCombine && r->intoTarget;
    std::string title = LoadResString(kStrAggTitle), noData = LoadResString(kStrAggNoData),
                value = LoadResString(kStrAggValueLabel), back = LoadResString(kStrAggBackButton),
                blank = LoadResString(combineIntoTarget ? kStrAggKeepTarget : kStrAggBlank),
                valueRadio = LoadResString(kStrAggValue),
                sum = LoadResString(r->op >= kOpSplit ? kStrAggProportion : kStrAggSum),
                average = LoadResString(kStrAggAverage), weight = LoadResString(kStrAggWeightedBy),
                cancel = LoadResString(kStrCancel);
    // The source and weight list buttons overlap on purpose, as Create hides one of them. The
    // strings above must live until the dialog has run, because the definitions use their c_str()
    // pointers.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 236, 330, title.c_str(), 0),
        DialogDef(kPwlCtlListBox, 8, 8, 120, 200, nullptr, kAggList, kPwlCtlMultiple),
        DialogDef(kPwlCtlCheckBox, 126, 8, 138, 200, noData.c_str(), kAggNoData),
        DialogDef(kPwlCtlText, 146, 8, 156, 60, value.c_str(), 17),
        DialogDef(kPwlCtlEdit, 144, 62, 156, 200, "", kAggValue),
        DialogDef(kPwlCtlRadio, 8, 210, 20, 320, blank.c_str(), kAggRadioFirst),
        DialogDef(kPwlCtlRadio, 24, 210, 36, 320, valueRadio.c_str(), kAggRadioFirst + 1),
        DialogDef(kPwlCtlRadio, 40, 210, 52, 320, sum.c_str(), kAggRadioFirst + 2),
        DialogDef(kPwlCtlRadio, 56, 210, 68, 320, average.c_str(), kAggRadioLast, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 76, 210, 86, 320, "", kAggText),
        DialogDef(kPwlCtlListButton, 90, 210, 170, 320, nullptr, kAggSource),
        DialogDef(kPwlCtlText, 90, 210, 100, 320, weight.c_str(), kAggLabel),
        DialogDef(kPwlCtlListButton, 104, 210, 184, 320, nullptr, kAggWeight),
        DialogDef(kPwlCtlPushButton, 176, 20, 190, 80, back.c_str(), kAggBack),
        DialogDef(kPwlCtlPushButton, 176, 90, 190, 150, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 176, 160, 190, 220, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 176, 230, 190, 290, "Help", kAggHelp),
        PwlControlDef{},
    };
    // The dialog gets the address of the local page, so the page must not be used by the window
    // after this call.
    RunNumberedDialog(dialogNumber, defs, kDlgEventMask, AggDialogProc,
                      reinterpret_cast<PwlAttrValue>(&page));
    // The window is gone, so the record must not keep pointers to it or its list.
    r->dialog = nullptr;
    r->columnList = nullptr;
}
