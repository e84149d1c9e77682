// Layer lists of the dialogs.
#include "commands/layerlists.h"

#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "core/strings.h"
#include "dialogs/dlghelp.h"
#include "mapwin/maplayer.h"
#include "mapwin/mapsearch.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"
#include "themes/theme.h"

// Turns the layers of a map into text entries for a dialog control and turns the chosen entry back
// into its layer. Filling and lookup both build an entry with LayerEntryText, which describes a
// themed layer through ThmLayerDescribe and otherwise uses its name. No pointer is kept with an
// entry, so the text alone links the two.
Flag16 ThmLayerDescribe(const LayerRec* layer, char* buffer, std::size_t size, int withExpressions) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    const ThemeRec* t = layer ? layer->theme : nullptr;
    if (!t) return 0;
    // A kind above kThmGrid takes the first name, so the lookup stays within the list.
    const std::string kind = DlgResItem(kStrThemeKindNames, t->kind <= kThmGrid ? t->kind : 0);
    if (t->kind == kThmGrid || !withExpressions) {
        StrCopyBounded(buffer, kind.c_str(), size);
        return 1;
    }
    char alias[65] = {};
    RecCopyName(ThmGetTable(t) ? ThmGetTable(t) : layer->table, alias, sizeof alias);
    std::string text = std::string(alias) + " (" + kind;
    const std::size_t room = size - 1;  // what the buffer holds before its end
    bool first = true;
    for (int i = 0; i < ThmExprCount(t); ++i) {
        char expr[257] = {};
        int type = 0;
        // A skipped expression leaves first set, so no stray comma appears.
        if (!ThmGetExprText(&t->s, i, expr, sizeof expr, &type)) continue;
        text += first ? " " : ", ";
        first = false;
        text += expr;
        if (text.size() + 1 > room) break;
    }
    // Leaves one character for the parenthesis: with size 97, room is 96, so the text is cut to 95
    // and ends at 96.
    if (text.size() + 1 > room) text.resize(room > 0 ? room - 1 : 0);
    text += ")";
    StrCopyBounded(buffer, text.c_str(), size);
    return 1;
}

namespace {

std::string LayerEntryText(const LayerRec* layer) {
    char name[97] = {};
    if (!layer || !layer->themeNumber || !ThmLayerDescribe(layer, name, sizeof name, 1))
        LayerGetName(layer, name, sizeof name);
    return name;
}

}  // namespace

void DlgFillNamedList(PwlWindow* dialog, int id, const LayerList* layers, LayerFilter filter, int options) {
    std::vector<std::string> names;
    for (const LayerRec* l = layers ? layers->first : nullptr; l; l = l->next)
        if (!filter || filter(l)) names.push_back(LayerEntryText(l));
    PickerAddExtras(&names, options);
    CtlComboSetItems(dialog, id, names, 0);
}

LayerRec* DlgGetListItemByName(PwlWindow* dialog, int id, const LayerList* layers) {
    // Entries hold at most 96 characters, the 97-byte buffer less its end.
    std::string chosen = DlgListChosenText(dialog, id).substr(0, 96);
    if (chosen.empty()) return nullptr;
    for (LayerRec* l = layers ? layers->first : nullptr; l; l = l->next)
        if (LayerEntryText(l) == chosen) return l;
    return nullptr;
}

Flag16 LayerFilterEditableThemable(const LayerRec* layer) {
    if (!layer || !layer->table) return 0;
    const BaseTableRec* base = BaseTableOf(layer->table);
    // An open edit record qualifies the table even when TblIsEditable refuses it.
    bool pending = base && base->edit;
    return (TblIsEditable(layer->table) || pending) && LayerCanThemeObjects(layer) ? 1 : 0;
}
