#pragma once
// The WFS table dialog (the layer chooser's WFS part) and the Open WFS
// command: a server of the user's list, one of its feature types, the
// columns asked for and up to four conditions on them (or on the map
// window's box), the maximum number of features and the new table's path.
// At OK the GetFeature request is written as the table description beside
// the table, registered as a WFS table and opened.
#include <cstdint>
#include <string>

#include "coordsys/coordsys.h"
#include "core/path.h"
#include "core/types.h"
#include "geometry/styles.h"
#include "interchange/layerchooser.h"

struct PwlWindow;
struct PwlEvent;
struct MapObject;
class WFSGetFeatureXml;
class WFSServerList;
class WFSCapabilities;
class WFSFeatureType;
class WFSFilter;
class WFSSRSImpl;

// The record's preferred view is 0, 1, 2, 16 or 32.
struct WfsTableRecord : OgcTableRecord {
    std::int32_t charset;
    std::int16_t maxFeaturesOn;
    std::int32_t maxFeatures;
    WFSGetFeatureXml* document;
    WFSServerList* servers;
    WFSCapabilities* capabilities;
    WFSFeatureType* featureType;
    // The default styles of the table's features.
    SymbolStyle symbol;
    PenStyle linePen;
    PenStyle regionPen;
    BrushStyle brush;
    CoordSysRec coordSys;
    std::int16_t columnsStale;
    std::int16_t hasGeometry;
    std::int16_t hasOther;
};

// Command 119.
Flag16 WfsOpenCommand();
Flag16 WfsSrsToCoordSys(WFSSRSImpl* srs, CoordSysRec* out);
void WfsServerChanged(PwlWindow* dialog);
Flag16 WfsServerSelect(PwlWindow* dialog, WfsTableRecord* record);
void WfsFeatureTypeListFill(PwlWindow* dialog, int control, WFSCapabilities* capabilities);
void WfsFeatureTypeChoose(WfsTableRecord* record, PwlWindow* dialog, WFSFeatureType* type, Flag16 newChoice);
void WfsFeatureTypeCoordSys(PwlWindow* dialog, WfsTableRecord* record);
Flag16 WfsDocumentLoad(WfsTableRecord* record, PwlWindow* dialog, WFSGetFeatureXml** out);
Flag16 WfsDocumentCreate(WfsTableRecord* record, PwlWindow* dialog, WFSGetFeatureXml* templateDocument,
                         Flag16 columnsLoaded);
// The path of a new table of the type: its title (made a file name) in the
// folder of the path, else of the other path, with the table's extension; a
// name no file of the folder has.
void WfsDefaultTablePath(char* path, const char* other, WFSFeatureType* type);
// The feature type list's notifications: another type chosen is applied.
void WfsListNotify(WfsTableRecord* record, PwlWindow* dialog, const PwlEvent* event);
// The text with each of \ / : * ? < > | made "_".
std::string FileNameSanitize(const char* text);

// ---- Columns and conditions ----

struct WfsColumn {
    std::int16_t selected;
    char name[128];
    std::uint8_t type;  // 13 geometry; 2, 3, 4 and 8 numeric
    std::uint8_t required;
};
struct WfsFilterCondition {
    std::int16_t used;
    std::int32_t columnControl;
    char logical[8];
    char column[128];
    char op[9];
    char value[260];
    const WFSFilter* operatorObject;  // the server's template, kept by its capabilities
};

// The keys (server URL, feature type name) the column model is wanted for.
void WfsColumnKeysWant(const char* url, const char* type);
Flag16 WfsColumnsLoad(WfsTableRecord* record);
void WfsColumnModelClear();
void WfsColumnSelectionReset();
void WfsColumnSetSelected(Flag16 on, std::int32_t index);
void WfsColumnSelectAll(Flag16 on);
void WfsColumnSelectByName(const char* name, Flag16 on);
std::uint8_t WfsColumnType(const char* name);
void WfsColumnListsFill(PwlWindow* available, PwlWindow* selected, std::int16_t* placeholder);
std::int32_t WfsColumnsDialogProc(PwlWindow* dialog, PwlEvent* event);
std::int32_t WfsColumnsDialogRun(WfsTableRecord* record);
void WfsFilterReset();
std::int32_t WfsFilterDialogProc(PwlWindow* dialog, PwlEvent* event);
std::int32_t WfsFilterDialogRun(WfsTableRecord* record);
void WfsFilterStore(PwlWindow* dialog);
// The object a geometry condition's value stands for, in the table's system.
Flag16 WfsGeometryValue(const char* value, const CoordSysRec* cs, MapObject* out);
Flag16 WfsRequestBuild(PwlWindow* dialog, WfsTableRecord* record);
