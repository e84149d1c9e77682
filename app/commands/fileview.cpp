// The view a newly opened table is shown in. Apart from the window layer's
// headers: the map records share the names of its point and rectangle types.
#include "commands/fileopen.h"
#include "coordsys/coordsys.h"
#include "kestrel/windows.h"
#include "mapwin/maprec.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

bool RectsOverlap(const IntRect& a, const IntRect& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

}  // namespace

Flag16 FileOpenViewChoice(int* view, int mappable, TableRec* table) {
    if (!view) return 0;
    if (!mappable) {
        *view = kViewBrowser;
        return 1;
    }
    std::int32_t id = WinIdLastOfKind(kWinKindMap);
    if (!id) {
        *view = kViewNewMap;
        return 1;
    }
    MapWinRec* rec = MapWinFromWindow(MapWinFromId(id));
    if (!rec) return 0;
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    if (!base) {
        *view = kViewNewMap;
        return 1;
    }
    // The map's view in the table's own integer coordinates, against its objects' bounds.
    DRect geo{};
    DatumRec datum{};
    CSysRawUnitsRectToGeoRect(&rec->content->view, &geo, &datum, &rec->content->coordSys);
    IntRect shown{};
    CSysGeoRectToIntRect(&geo, &datum, &shown, &base->mapPart.coordsys);
    *view = RectsOverlap(shown, base->mapPart.bounds) ? kViewAddToMap : kViewNewMap;
    return 1;
}
