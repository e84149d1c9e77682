#pragma once
// The program's side of a WMS table (a raster table of raster kind 2),
// which the raster tables call: its layer list with the map definition, its
// bounds and background, one temporary picture file per map window layer
// kept while its view and size stay the same, the GetMap request into it,
// and the Info tool's GetFeatureInfo with its answer as lines.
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

// The layer list of a map definition file, loaded, read again and freed
// (its temporary pictures deleted). 0 when the file or its definition
// cannot be read (the client's errors queued).
Flag16 WmsLayerListLoad(const char* path, WmsLayerList** list);
Flag16 WmsLayerListReload(const char* path, WmsLayerList** list);
void WmsLayerListFree(WmsLayerList** list);
// The layers' bounds in a coordinate system, held to the system's own: 1
// when none lay within them, which are then taken.
Flag16 WmsGetBounds(WmsLayerList* list, DRect* out, const CoordSysRec* coordSys);
// The background colour (0x00RRGGBB); 1 when the picture is transparent.
Flag16 WmsGetBackground(WmsLayerList* list, std::uint32_t* colour);
// The temporary picture file of one map window layer (its key), the picture
// of a box at a size into it unless it holds that one already, and the
// layer's record and file let go.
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

// The Info tool's question: the service's information under pixel (x, y)
// of a picture of the box at the size, each line handed to the call-back
// (the client's error text's lines when the service gave none); the answer
// is kept for the next click at the same place. 0 when the table has no
// layer that can be queried.
Flag16 WmsFeatureInfoLines(WmsLayerList* list, const DRect* box, int width, int height, int x, int y,
                           void (*line)(const char* text, void* data), void* data);
// The kept answer let go: the next click asks the service again.
void WmsFeatureInfoFree();
