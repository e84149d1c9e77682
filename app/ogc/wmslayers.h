#pragma once
// The program's side of a WMS table (a raster table of raster kind 2): its
// layer list with the map definition, its bounds and background, one
// temporary picture file per map window layer kept while its view and size
// stay the same, the GetMap request into it, the Info tool's GetFeatureInfo
// with its answer as lines, and the wait of a request: the desktop stays
// drawn, the wait cursor shows and Esc stops it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/types.h"
#include "geometry/rect.h"

struct CoordSysRec;
class WMSMapDefinition;

// The map definition, in a holder that stays while the definition is replaced.
struct WmsDefinitionHolder {
    WMSMapDefinition* definition;
};

struct WmsWindowImage {
    WmsWindowImage* next;
    const void* layer;  // the key: the map window layer
    char file[kPathSize];
    std::int32_t width, height;  // of the picture the file holds; 0 when none
    DRect view;                  // its box in the table's coordinate system
};

struct WmsLayerList {
    WmsWindowImage* first;
    WmsWindowImage* last;
    WmsDefinitionHolder* holder;
};

Flag16 WmsLayerListLoad(const char* path, WmsLayerList** list);
Flag16 WmsLayerListReload(const char* path, WmsLayerList** list);
void WmsLayerListFree(WmsLayerList** list);
Flag16 WmsGetBounds(WmsLayerList* list, DRect* out, const CoordSysRec* coordSys);
Flag16 WmsGetBackground(WmsLayerList* list, std::uint32_t* colour);
Flag16 WmsWindowImageFile(const void* layer, WmsLayerList* list, char* out, int size);
Flag16 WmsRequestImage(const void* layer, WmsLayerList* list, const DRect* box, int width, int height);
void WmsWindowImageFree(const void* layer, WmsLayerList* list);
Flag16 WmsAnyLayerQueryable(WmsLayerList* list);

// The Info tool's answer of one click.
struct WmsFeatureInfo {
    WmsDefinitionHolder* holder;
    std::int32_t x, y;
    IntRect view;
    DRect box;
    char file[kPathSize];
    std::uint8_t answered;
    std::vector<std::string> lines;
};
// The service's information under a point of a window showing the table:
// its box, the picture's size and the point in it. 1 when the record holds
// an answer for these keys (the lines, or the error text's lines).
Flag16 WmsGetFeatureInfo(WmsLayerList* list, const DRect* box, int width, int height, int x, int y,
                         const IntRect* view, WmsFeatureInfo** info);
std::int32_t WmsInfoLineCount(const WmsFeatureInfo* info);
Flag16 WmsInfoLineText(const WmsFeatureInfo* info, std::int32_t index, char* out, int size);
void WmsInfoLinesFree(WmsFeatureInfo** info);

// The wait of the GML library's requests.
bool WmsRequestWait();
// The services put into the raster code's hooks (on) or taken out.
void WmsServicesInstall(int on);
