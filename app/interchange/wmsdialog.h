#pragma once
// The WMS table dialog (the layer chooser's WMS part) and the commands
// around it: Open WMS (a server, an ordered set of its layers with their
// styles, the reference system, the image format and transparency, the path
// of the new table; at OK the map definition is written beside the table,
// registered as a WMS table and opened) and Change WMS Layers (the same
// dialog on open WMS tables, which are read again). The server list of
// "OVWMSServers.xml" fills the server box; a server that is not in it joins
// it.
#include <cstdint>
#include <string>

#include "core/path.h"
#include "core/types.h"
#include "interchange/layerchooser.h"

struct PwlWindow;
struct PwlEvent;
class WMSMapDefinition;
class WMSServerList;
class WFSServerList;
class WMSCapabilities;
class WMSLayer;

// The record's preferred view is 0, 2, 16 or 32.
struct WmsTableRecord : OgcTableRecord {
    std::int32_t imageFormat;
    std::int32_t spatialReference;
    WMSMapDefinition* definition;
    WMSServerList* servers;
    WMSCapabilities* capabilities;
    std::uint8_t transparent;
    std::uint32_t background;  // 0xRRGGBB
    std::int16_t modify;
    std::int16_t styleSource;  // 1 while the style list follows the server's layers
};

// Command 118 and command 421.
Flag16 WmsOpenCommand();
Flag16 WmsRefreshCommand();
// Runs the dialog (the layer chooser's WMS part) on a record; 1 when it was accepted with the map definition
// written.
Flag16 WmsTableDialogRun(WmsTableRecord* record);

Flag16 WmsMapDefinitionLoad(WMSMapDefinition** out, WmsTableRecord* record, PwlWindow* dialog);
Flag16 WmsMapDefinitionCreate(WMSMapDefinition* templateDefinition, PwlWindow* dialog,
                              WmsTableRecord* record);
Flag16 WmsMapDefinitionWrite(PwlWindow* dialog, WmsTableRecord* record);
void WmsServerChanged(PwlWindow* dialog);
Flag16 WmsServerSelect(WmsTableRecord* record, PwlWindow* dialog);
void WmsLayerTreeFill(PwlWindow* control, PwlWindow* dialog, WMSCapabilities* capabilities);
WMSLayer* WmsTreeSelectedLayer(PwlWindow* dialog);
void WmsLayerItemInsert(PwlWindow* dialog, WMSLayer* layer, std::int32_t position);
void WmsLayerItemsFill(WmsTableRecord* record, PwlWindow* dialog);
void WmsLayerAdd(PwlWindow* dialog, WmsTableRecord* record);
void WmsStyleListFill(WMSLayer* layer, PwlWindow* dialog, const char* styleName);
void WmsSrsListFill(WmsTableRecord* record, PwlWindow* dialog, const char* wanted);
void WmsSrsApply(WmsTableRecord* record, PwlWindow* dialog);
// 1 when an SRS text names a coordinate system of the projection list (the
// number after its first colon; CRS:84, 83 and 27 stand for 4326, 4269, 4267).
Flag16 WmsSrsKnown(const char* srs);
// The sample of a colour (0xRRGGBB) in a control: a picture of its size filled with it.
void WmsColourSwatch(int control, PwlWindow* dialog, std::uint32_t colour);

// The client's errors, collected as text, in a message box over the dialog.
void WmsShowErrors(PwlWindow* dialog);

// The server-list dialog (2562) over the table dialog's list, edited in
// place: its servers by name and address, the default marked, Add, Remove,
// Set Default and Edit; OK saves the list and gives the chosen server's URL.
// Exactly one of the two lists is given; its service's client and texts serve.
struct ServerListDialogData {
    std::int16_t accepted;
    char url[1024];
    WMSServerList* list;
    WFSServerList* wfsList;
};
// The server dialog (2563): a server's name and URL, its name fetched from
// its capabilities.
struct ServerEditData {
    std::int16_t accepted;
    char name[128];
    char url[1024];
    std::int16_t wfs;  // 1: a WFS server
};
Flag16 WmsServerListDialogRun(ServerListDialogData* data);
std::int32_t WmsServerListDialogProc(PwlWindow* dialog, PwlEvent* event);
void WmsServerListViewFill(PwlWindow* dialog, ServerListDialogData* data);
void WmsServerListMarkDefault(PwlWindow* dialog, ServerListDialogData* data);
Flag16 WmsServerEditRun(ServerEditData* data);
std::int32_t WmsServerEditProc(PwlWindow* dialog, PwlEvent* event);
// The service description dialog (2564) of a URL.
void WmsServerInfoShow(const char* url);
std::int32_t WmsServerInfoProc(PwlWindow* dialog, PwlEvent* event);
// The same dialogs of a WFS server: their own titles and help, and a warning
// when the server gives no GML2.
Flag16 WfsServerListDialogRun(ServerListDialogData* data);
Flag16 WfsServerEditRun(ServerEditData* data);
void WfsServerInfoShow(const char* url);
void WfsWarnNoGml2(PwlWindow* dialog);
void WfsShowErrors(PwlWindow* dialog);
