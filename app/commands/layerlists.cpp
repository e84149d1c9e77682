// Layer lists of the dialogs.
#include "commands/layerlists.h"

#include <string>
#include <vector>

#include "commands/pickers.h"
#include "core/strings.h"
#include "mapwin/maplayer.h"
#include "mapwin/mapsearch.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"

namespace {

std::string LayerEntryText(const LayerRec* layer) {
    char name[97] = {};
    LayerGetName(layer, name, sizeof name);
    return name;
}

}  // namespace

void DlgFillNamedList(PwlWindow* dialog, int id, const LayerList* layers, LayerFilter filter, int options) {
    std::vector<std::string> names;
    for (const LayerRec* l = layers ? layers->first : nullptr; l; l = l->next)
        if (!filter || filter(l)) names.push_back(LayerEntryText(l));
    PickerAddExtras(&names, options);
    DlgFillListFromNames(dialog, id, names);
}

LayerRec* DlgGetListItemByName(PwlWindow* dialog, int id, const LayerList* layers) {
    std::string chosen = DlgListChosenText(dialog, id).substr(0, 96);
    if (chosen.empty()) return nullptr;
    for (LayerRec* l = layers ? layers->first : nullptr; l; l = l->next)
        if (LayerEntryText(l) == chosen) return l;
    return nullptr;
}

Flag16 LayerFilterEditableThemable(const LayerRec* layer) {
    if (!layer || !layer->table) return 0;
    const BaseTableRec* base = BaseTableOf(layer->table);
    bool pending = base && base->edit;
    return (TblIsEditable(layer->table) || pending) && LayerCanThemeObjects(layer) ? 1 : 0;
}
