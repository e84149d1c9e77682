#pragma once
// The one layer-chooser dialog of the WMS and WFS tables: a server of the
// service's list (Servers... edits the list, Description... shows what the
// server says of itself), the service's own part (the WMS layers with their
// styles, formats and reference systems; the WFS feature types with their
// columns and filter), the new table's path, the view it opens in, and OK,
// Cancel and Help. The frame of the dialog, its server box, its common
// buttons and the reading of its path are here; each service gives its part
// as one LayerChooserOps table (wmsdialog.cpp, wfsdialog.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/types.h"
#include "interchange/ogcdlg.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;
struct PwlEvent;
struct ServerListDialogData;

// What the WMS and WFS table records begin with.
struct OgcTableRecord {
    std::int16_t accepted;
    char descriptionPath[kPathSize];
    char tablePath[kPathSize];
    char url[1024];
    std::int32_t preferredView;
    char browsedPath[kPathSize];  // the last table path chosen with Browse...
    char coordSysClause[300];     // the new table's system, a CoordSys clause
};

// The ids of the controls every chooser has (each service keeps its own).
struct LayerChooserIds {
    int server, servers, description, url, table, browse, view, help;
};

struct LayerChooserOps {
    std::int32_t dialogNumber;
    LayerChooserIds ids;
    // The "Show as" list: its entries (one text, ';' between) and the
    // preferred view each stands for; a view not listed shows as a new map (2).
    MessageId viewNames;
    const std::int32_t* views;
    int viewCount;
    // The table's path is made absolute when it is read.
    bool absolutePath;
    // The kind whose remembered folder Browse... starts in when the path is empty.
    FileKind browseFolderKind;

    // The service's server list, made anew from its file (the old one
    // released); 1 when a list came back.
    Flag16 (*listLoad)(OgcTableRecord* record);
    // The names and URLs of the server box from the list, and the entry to
    // select (OgcServerBoxEntries); false without a list.
    bool (*boxEntries)(OgcTableRecord* record, std::vector<std::string>* names,
                       std::vector<std::string>* urls, std::int32_t* selected);
    // Servers...: the service's server-list dialog over the record's list,
    // from the record's URL; 1 when it was accepted, the chosen URL then the
    // record's.
    Flag16 (*serverListDialog)(OgcTableRecord* record);
    // Description...: the service description of a server.
    void (*serverInfo)(const char* url);
    std::int32_t (*helpTopic)(const OgcTableRecord* record);

    // The dialog opens: the service fills it (the server list is loaded).
    void (*created)(PwlWindow* dialog, OgcTableRecord* record);
    // Another server was chosen in the box.
    void (*serverChosen)(PwlWindow* dialog, OgcTableRecord* record);
    // The server-list dialog ended (accepted or not); the box holds the list again.
    void (*serversEdited)(PwlWindow* dialog, OgcTableRecord* record, bool accepted);
    // One of the service's own controls.
    void (*control)(PwlWindow* dialog, OgcTableRecord* record, const PwlEvent* event);
    // OK: 1 ends the dialog (record->accepted says whether it was taken); 0 keeps it open.
    Flag16 (*accept)(PwlWindow* dialog, OgcTableRecord* record);
    // The dialog ends (null: nothing of the service's to let go first).
    void (*ending)(OgcTableRecord* record);
    // After each control's event while the dialog stays (null: nothing).
    void (*afterControl)(PwlWindow* dialog, OgcTableRecord* record);
};

// The server box's part of the ops of a service whose record type keeps its
// server list in `servers` (of the service's client and its capabilities,
// Caps): the list loaded from the list file `file`, the box's entries from it.
template <class Record, class Caps, auto client, const auto& file>
void LayerChooserServerListOps(LayerChooserOps* ops) {
    ops->listLoad = [](OgcTableRecord* r) -> Flag16 {
        return OgcServerListLoad(client(), &static_cast<Record*>(r)->servers, file);
    };
    ops->boxEntries = [](OgcTableRecord* r, std::vector<std::string>* names, std::vector<std::string>* urls,
                         std::int32_t* selected) {
        Record* record = static_cast<Record*>(r);
        return OgcServerBoxOfList<Caps>(record->servers, record->url, client, names, urls, selected);
    };
}

// Runs the chooser of a service on a record: the service's rows before the
// server row (`head`) and between it and the table row (`body`), each a
// list ended by an entry of type 0. The dialog made, or null.
PwlWindow* LayerChooserRun(const LayerChooserOps& ops, OgcTableRecord* record, const char* title,
                           const PwlControlDef* head, const PwlControlDef* body);
std::int32_t LayerChooserProc(PwlWindow* dialog, PwlEvent* event);

// The running chooser's server box: filled from the record's list (the
// record's URL, else the list's default, selected); the URL of its chosen
// entry (false when none is chosen); the entry of a URL.
void LayerChooserServerBoxFill(PwlWindow* dialog, OgcTableRecord* record);
bool LayerChooserSelectedServer(PwlWindow* dialog, std::string* url);
std::string LayerChooserServerUrl(PwlWindow* dialog);
Flag16 LayerChooserServerFind(const char* url, std::int32_t* index);
// The "Show as" list filled with the record's view chosen, and the view of
// the entry chosen.
void LayerChooserViewsFill(PwlWindow* dialog, const OgcTableRecord* record);
std::int32_t LayerChooserChosenView(PwlWindow* dialog);
// The table's path from its edit, with ".TAB", and its description's beside
// it with ".xml", into the record; 0 after a warning when the edit is empty.
Flag16 LayerChooserReadPaths(PwlWindow* dialog, OgcTableRecord* record);
// Browse...: the save dialog from the path's edit (or the service's
// remembered folder); the path chosen becomes the browsed path and the edit's.
void LayerChooserBrowse(PwlWindow* dialog, OgcTableRecord* record);
// OK once the service's checks passed: the paths and the view read into the
// record, then the service's files written (`write`, 1 when they were); the
// record is accepted when they were, else its paths are cleared. 0 keeps the
// dialog open (the path was missing).
Flag16 LayerChooserTakeTable(PwlWindow* dialog, OgcTableRecord* record,
                             Flag16 (*write)(PwlWindow* dialog, OgcTableRecord* record));
// Servers...: the server-list dialog `run` over `list` (which names the
// service's list) from the record's URL; when it is accepted, the URL chosen
// becomes the record's.
Flag16 LayerChooserServerListRun(OgcTableRecord* record, ServerListDialogData* list,
                                 Flag16 (*run)(ServerListDialogData* list));

// The accepted table registered from its description (`typeClauses`: its
// Type clause and what follows it before Into) and opened under the alias of
// its path in the preferred view (32 a browser; 16 and 2 a new map; 1 the
// last map window, a new one when there is none; 0 none); the next table
// then gets a name of its own.
Flag16 LayerChooserOpenTable(OgcTableRecord* record, const std::string& typeClauses);
