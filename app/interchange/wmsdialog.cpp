// The WMS table dialog (the layer chooser's WMS part), its server list file,
// and the Open WMS and Change WMS Layers commands.
#include "interchange/wmsdialog.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "coordsys/prjlist.h"
#include "core/boxes.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/support.h"
#include "dialogs/colouredit.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/stylesample.h"
#include "frame/appinit.h"
#include "frame/help.h"
#include "frame/winwrap.h"
#include "interchange/layerchooser.h"
#include "interchange/ogcdlg.h"
#include "ogc/gmlbind.h"
#include "ogc/wmslayers.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"

namespace {

// Fourteen of these ids belong to controls laid out in WmsTableDialogRun. The other eight, such as
// the server box, the table path and Help, go to the layer chooser through kWmsChooser's ids.
enum : int {
    kWmsCtlTree = 4,
    kWmsCtlServer = 5,
    kWmsCtlStyle = 8,
    kWmsCtlAbstract = 9,
    kWmsCtlTable = 10,
    kWmsCtlView = 11,
    kWmsCtlBrowse = 12,
    kWmsCtlFormat = 13,
    kWmsCtlSrs = 14,
    kWmsCtlSrsName = 15,
    kWmsCtlTransparent = 16,
    kWmsCtlSwatch = 17,
    kWmsCtlUrl = 18,
    kWmsCtlDescription = 19,
    kWmsCtlAdd = 20,
    kWmsCtlRemove = 21,
    kWmsCtlUp = 22,
    kWmsCtlDown = 23,
    kWmsCtlChosen = 24,
    kWmsCtlBackground = 25,
    kWmsCtlServers = 26,
    kWmsCtlHelp = 99,
};
constexpr std::int32_t kWmsDialogNumber = 2561;
// A named array and not a literal in place, because it is passed as a template argument to
// LayerChooserServerListOps and a string literal can't be one.
constexpr char kWmsServerFile[] = "OVWMSServers.xml";

// What the dialog keeps beside the record: the layers behind the rows of
// its two lists.
struct WmsDialogState {
    WmsTableRecord* record;
    // Entry i is the layer shown at row i of the server's layer list. WmsTreeAddLayers appends the
    // row and the layer together, so a change to one needs the same change to the other.
    std::vector<WMSLayer*> treeLayers;
    // Entry i is the layer at row i of the table's layer list. The same row number is handed to
    // the definition's RemoveLayer, MoveLayerUp, MoveLayerDown and SetLayerStyle, so the order
    // here has to match the definition's layer order.
    std::vector<WMSLayer*> chosen;
};
// Points to the state on WmsTableDialogRun's stack while the dialog runs and is null outside it,
// which is why the functions here test it before use.
WmsDialogState* gWmsDialog = nullptr;
// The Open WMS command's record. Being static, it keeps the server, view and paths of one run as
// the starting values of the next.
WmsTableRecord gWmsOpenRecord{};

PwlWindow* WmsCtl(PwlWindow* dialog, int id) {
    return pwl_ctl_get(dialog, id);
}

// Falls back to the layer's name when its title is empty, so that a row has some text to show.
std::string WmsLayerLabel(WMSLayer* layer) {
    return *layer->GetTitle() ? layer->GetTitle() : layer->GetName();
}

// The preferred views of the "Show as" list.
constexpr std::int32_t kWmsViews[4] = {32, 16, 2, 0};

// Works out from the lists' present contents which controls can be used. It has to run again after
// a list or its selection changes, as nothing here is remembered between calls.
void WmsEnabling(PwlWindow* dialog, WmsTableRecord* record) {
    WmsDialogState* s = gWmsDialog;
    const std::int32_t chosen = OgcSelected(dialog, kWmsCtlChosen);
    const std::int32_t count = s ? static_cast<std::int32_t>(s->chosen.size()) : 0;
    WMSLayer* tree = WmsTreeSelectedLayer(dialog);
    OgcEnable(dialog, kWmsCtlRemove, chosen >= 0);
    // With three layers chosen, Up is on for rows 1 and 2 and Down for rows 0 and 1. With one
    // layer both are off.
    OgcEnable(dialog, kWmsCtlUp, count >= 2 && chosen > 0);
    OgcEnable(dialog, kWmsCtlDown, count >= 2 && chosen >= 0 && chosen < count - 1);
    // A layer that can't be requested may still be a row of the tree, as a heading for the layers
    // under it, but it can't be added.
    OgcEnable(dialog, kWmsCtlAdd, tree && tree->IsRequestable());
    PwlWindow* style = WmsCtl(dialog, kWmsCtlStyle);
    // When the styles shown belong to the tree's layer (styleSource set), that layer must also be
    // requestable. Styles of a layer already in the table need just a filled list.
    OgcEnable(
        dialog, kWmsCtlStyle,
        style && pwl_list_count(style) > 0 && (!record->styleSource || (tree && tree->IsRequestable())));
    for (int id : {kWmsCtlSrs, kWmsCtlFormat, kWmsCtlServer}) {
        PwlWindow* c = WmsCtl(dialog, id);
        OgcEnable(dialog, id, c && pwl_list_count(c) > 0);
    }
    // This comes after the enabling above because it overrides it: a table being changed keeps its
    // server, path and view, even where the server box has entries.
    if (record->modify)
        for (int id : {kWmsCtlServer, kWmsCtlTable, kWmsCtlView, kWmsCtlBrowse, kWmsCtlServers})
            OgcEnable(dialog, id, false);
}

// The SRS text's number after its first colon (CRS:84, 83 and 27 being 4326, 4269 and 4267).
bool WmsSrsNumber(const char* srs, std::int32_t* number) {
    // "EPSG:4326" gives 4326. A text without a colon, or with something other than a digit right
    // after the first one, such as "urn:ogc:def", gives false and leaves the number unset.
    const char* colon = srs ? std::strchr(srs, ':') : nullptr;
    if (!colon || colon[1] < '0' || colon[1] > '9') return false;
    long n = std::strtol(colon + 1, nullptr, 10);
    if (n < 0) return false;
    // The CRS numbers are not EPSG codes, so they are mapped before the lookup: "CRS:84" gives
    // 4326. Other CRS numbers pass through unchanged.
    if (strncasecmp(srs, "CRS:", 4) == 0) n = n == 84 ? 4326 : n == 83 ? 4269 : n == 27 ? 4267 : n;
    *number = static_cast<std::int32_t>(n);
    return true;
}

// The common steps after the opening, a server change and the servers dialog.
void WmsCommonSteps(PwlWindow* dialog, WmsTableRecord* record) {
    // Goes first because it fills the format list and sets imageFormat, both used below. It also
    // releases the definition when the server can't be read, hence the null tests on the
    // definition that follow.
    WmsServerSelect(record, dialog);
    WmsColourSwatch(kWmsCtlSwatch, dialog, record->background);
    if (record->definition) record->definition->SetBackgroundColor(record->background);
    if (record->definition) record->definition->SetTransparent(record->transparent != 0);
    if (PwlWindow* c = WmsCtl(dialog, kWmsCtlTransparent))
        pwl_ctl_set_checked(c, record->transparent ? 1 : 0);
    const int title = record->modify ? kMsgWmsChangeTableTitle : kMsgWmsNewTableTitle;
    pwl_win_set_title(dialog, LoadResString(title));
    PwlWindow* format = WmsCtl(dialog, kWmsCtlFormat);
    // The index is checked against the list because it may be -1 or the list may be empty. The
    // format is then set in the definition too, since the row may come from the server's default
    // and not from the definition itself.
    if (format && record->imageFormat >= 0 && record->imageFormat < pwl_list_count(format)) {
        pwl_list_select(format, record->imageFormat, 1);
        const std::string text = OgcListText(dialog, kWmsCtlFormat, record->imageFormat);
        if (!text.empty() && record->definition) record->definition->SetImageFormat(text.c_str());
    }
    WmsEnabling(dialog, record);
}

// Checks that at least one layer is chosen and that the reference system is known before anything
// is written. Returning 0 after a warning leaves the record's choices as they were.
Flag16 WmsDialogOk(PwlWindow* dialog, WmsTableRecord* record) {
    WmsDialogState* s = gWmsDialog;
    if (!s || s->chosen.empty()) {
        ShowWarningBox(LoadResString(kMsgWmsNoLayersChosen));
        return 0;
    }
    const std::string srs = OgcListText(dialog, kWmsCtlSrs, record->spatialReference);
    // The table's coordinate system clause is built from this system in WmsSrsApply, which leaves
    // the clause alone for an unknown one. Refusing it here keeps a clause of an earlier choice
    // from being used.
    if (!WmsSrsKnown(srs.c_str())) {
        ShowWarningBox(LoadResString(kMsgWmsSrsUnknown));
        return 0;
    }
    // A table being changed keeps its files: its map definition is written again.
    if (record->modify) {
        // The outcome of the write goes into accepted, which WmsTableDialogRun tests for its own
        // result. The return value is 1 either way.
        record->accepted = WmsMapDefinitionWrite(dialog, record) ? 1 : 0;
        return 1;
    }
    // The chooser deals with the new table's path and is given the map definition's writing as a
    // callback. The cast back to WmsTableRecord holds because that is the type of the record
    // passed in.
    return LayerChooserTakeTable(dialog, record, [](PwlWindow* d, OgcTableRecord* r) {
        return WmsMapDefinitionWrite(d, static_cast<WmsTableRecord*>(r));
    });
}

// The dialog's end: the definition and the server list go.
void WmsDialogEnd(OgcTableRecord* r) {
    auto* record = static_cast<WmsTableRecord*>(r);
    if (record->definition) record->definition->Release();
    record->definition = nullptr;
    if (record->servers) record->servers->Release();
    record->servers = nullptr;
    record->capabilities = nullptr;
}

}  // namespace

void WmsShowErrors(PwlWindow*) {
    // The errors are collected first, as the text is read from what was collected. No box appears
    // when there are none or the text is empty.
    if (WmsCollectErrors(0) && *WmsErrorText()) ShowWarningBox(WmsErrorText());
}

// ---- The map definition ----

Flag16 WmsMapDefinitionLoad(WMSMapDefinition** out, WmsTableRecord* record, PwlWindow* dialog) {
    // Reads the record's description file into a new definition that the caller owns. A definition
    // already in the output is released first, so the pointer passed in must be null or valid.
    if (!out) return 0;
    if (*out) (*out)->Release();
    *out = nullptr;
    // A new table has no description file yet, so this is an ordinary result and no error is
    // shown.
    if (!record->descriptionPath[0] || PathAccess(record->descriptionPath, 0) != 0) return 0;
    WMSClient* client = GetWmsClient();
    if (!client || !client->CreateMapDefinition(out, record->descriptionPath) || !*out) {
        WmsShowErrors(dialog);
        return 0;
    }
    WMSCapabilities* caps = nullptr;
    // The definition was read even though its server's capabilities were not, so it is kept and 1
    // is returned. The record's URL and capabilities then stay as they were.
    if (!(*out)->GetCapabilities(&caps, nullptr) || !caps) {
        WmsShowErrors(dialog);
        return 1;
    }
    record->capabilities = caps;
    // The server comes from the description file, so a table being changed starts with its own
    // server whatever URL the record held.
    StrCopyBounded(record->url, caps->GetServerUrl(), sizeof record->url);
    return 1;
}

// Gives the record a new definition in place of its old one, either a copy of the template or an
// empty one from the server's capabilities. It takes over the caller's reference to the template
// and releases it, so the caller must not use the template afterwards.
Flag16 WmsMapDefinitionCreate(WMSMapDefinition* templateDefinition, PwlWindow* dialog,
                              WmsTableRecord* record) {
    if (record->definition) record->definition->Release();
    record->definition = nullptr;
    if (templateDefinition) {
        // The null path makes a copy that is not tied to a file, so edits in the dialog leave the
        // description file alone until WmsMapDefinitionWrite runs at OK.
        templateDefinition->Clone(&record->definition, nullptr);
        templateDefinition->Release();
        return record->definition ? 1 : 0;
    }
    std::string server;
    // The server box is asked just while the dialog runs. Otherwise, or with no server selected,
    // the URL already in the record is used, and an empty one ends the call with no definition.
    if (gWmsDialog && LayerChooserSelectedServer(dialog, &server))
        StrCopyBounded(record->url, server.c_str(), sizeof record->url);
    if (!record->url[0]) return 0;
    CursorBeginWait();
    WMSClient* client = GetWmsClient();
    WMSCapabilities* caps = nullptr;
    if (!client || !client->GetCapabilities(&caps, record->url, nullptr) || !caps) return 0;
    record->capabilities = caps;
    return caps->CreateMapDefinition(&record->definition, nullptr) ? 1 : 0;
}

// Writes by cloning the definition to the description path. The clone is released at once because
// the file is what is wanted, and the record goes on holding its own definition.
Flag16 WmsMapDefinitionWrite(PwlWindow*, WmsTableRecord* record) {
    if (!record->definition) return 0;
    WMSMapDefinition* written = nullptr;
    if (!record->definition->Clone(&written, record->descriptionPath) || !written) return 0;
    written->Release();
    return 1;
}

// ---- The server and its layers ----

void WmsServerChanged(PwlWindow* dialog) {
    for (int id : {kWmsCtlTree, kWmsCtlFormat, kWmsCtlSrs, kWmsCtlChosen, kWmsCtlStyle})
        if (PwlWindow* c = WmsCtl(dialog, id)) pwl_list_clear(c);
    for (int id : {kWmsCtlSrsName, kWmsCtlAbstract, kWmsCtlUrl}) OgcSetText(dialog, id, "");
    if (gWmsDialog) {
        gWmsDialog->treeLayers.clear();
        gWmsDialog->chosen.clear();
        std::string server;
        if (LayerChooserSelectedServer(dialog, &server)) OgcSetText(dialog, kWmsCtlUrl, server.c_str());
    }
}

namespace {
// Walks the layers depth first, a parent before its children, so that the flat list reads as a
// tree. A layer at depth 2 is indented by 8 spaces. Rows and treeLayers grow in step, and a layer
// that can't be fetched is left out of both, along with its children.
void WmsTreeAddLayers(WMSLayerContainer* parent, int depth, std::vector<std::string>* rows) {
    for (unsigned i = 0; i < parent->GetLayerCount(); ++i) {
        WMSLayer* layer = nullptr;
        if (!parent->GetLayer(&layer, i) || !layer) continue;
        rows->push_back(std::string(static_cast<std::size_t>(depth) * 4, ' ') + WmsLayerLabel(layer));
        if (gWmsDialog) gWmsDialog->treeLayers.push_back(layer);
        WmsTreeAddLayers(layer, depth + 1, rows);
    }
}
}  // namespace

void WmsLayerTreeFill(PwlWindow*, PwlWindow* dialog, WMSCapabilities* capabilities) {
    std::vector<std::string> rows;
    // Cleared before the walk because WmsTreeAddLayers appends. Without it the old server's layers
    // would stay in front and shift every row's layer.
    if (gWmsDialog) gWmsDialog->treeLayers.clear();
    if (capabilities) WmsTreeAddLayers(capabilities, 0, &rows);
    OgcListFill(dialog, kWmsCtlTree, rows, rows.empty() ? -1 : 0);
}

// Returns null when no dialog runs or no row is selected, so callers test the result. The layer is
// not handed over and must not be released by them.
WMSLayer* WmsTreeSelectedLayer(PwlWindow* dialog) {
    const std::int32_t row = OgcSelected(dialog, kWmsCtlTree);
    if (!gWmsDialog || row < 0 || row >= static_cast<std::int32_t>(gWmsDialog->treeLayers.size()))
        return nullptr;
    return gWmsDialog->treeLayers[static_cast<std::size_t>(row)];
}

// Puts a layer into both the vector and the list at the same position and selects it. It leaves
// the definition alone, so callers change that themselves.
void WmsLayerItemInsert(PwlWindow* dialog, WMSLayer* layer, std::int32_t position) {
    WmsDialogState* s = gWmsDialog;
    PwlWindow* list = WmsCtl(dialog, kWmsCtlChosen);
    if (!s || !list || !layer) return;
    // Any position out of range means the end: with three layers, -1 becomes 3. A position equal
    // to the count is valid and appends too.
    if (position < 0 || position > static_cast<std::int32_t>(s->chosen.size()))
        position = static_cast<std::int32_t>(s->chosen.size());
    s->chosen.insert(s->chosen.begin() + position, layer);
    pwl_list_insert(list, position, WmsLayerLabel(layer).c_str());
    pwl_list_select(list, position, 1);
}

// Shows the layers a loaded definition already has, looked up by name in the server's
// capabilities. It inserts at the end, so it belongs after WmsServerSelect, which empties the
// list.
void WmsLayerItemsFill(WmsTableRecord* record, PwlWindow* dialog) {
    if (!record->definition || !record->capabilities) return;
    for (unsigned i = 0; i < record->definition->GetLayerCount(); ++i) {
        char name[1024], style[256];
        WMSLayer* layer = nullptr;
        if (record->definition->GetLayer(i, name, sizeof name, style, sizeof style) &&
            record->capabilities->FindLayer(&layer, name))
            WmsLayerItemInsert(dialog, layer, -1);
    }
}

// Reads the selected server's capabilities and fills the layer, format and reference system lists
// from them. The definition's own format and system are preferred, so it should be in place before
// the call. The table's layer list is left empty.
Flag16 WmsServerSelect(WmsTableRecord* record, PwlWindow* dialog) {
    CursorBeginWait();
    std::string url;
    const bool serverChosen = LayerChooserSelectedServer(dialog, &url);
    WMSClient* client = GetWmsClient();
    if (!gWmsDialog || !client || !serverChosen) return 0;
    WMSCapabilities* caps = nullptr;
    if (!client->GetCapabilities(&caps, url.c_str(), nullptr) || !caps) {
        WmsShowErrors(dialog);
        // Without capabilities the definition can't be edited. With it null, WmsLayerAdd and the
        // other edits do nothing.
        if (record->definition) record->definition->Release();
        record->definition = nullptr;
        return 0;
    }
    record->capabilities = caps;
    WmsLayerTreeFill(WmsCtl(dialog, kWmsCtlTree), dialog, caps);
    OgcSetText(dialog, kWmsCtlUrl, url.c_str());
    std::vector<std::string> formats;
    for (int i = 0; i < caps->GetMapFormatCount(); ++i) {
        const char* f = nullptr;
        if (caps->GetMapFormat(&f, i)) formats.push_back(f);
    }
    // The server's default format is the starting choice. The definition's own format replaces it
    // if the server still offers exactly that text.
    std::int32_t chosen = caps->GetDefaultMapFormat();
    char own[256] = {};
    if (record->definition && record->definition->GetImageFormat(own, sizeof own))
        for (std::size_t i = 0; i < formats.size(); ++i)
            if (formats[i] == own) chosen = static_cast<std::int32_t>(i);
    OgcListFill(dialog, kWmsCtlFormat, formats, chosen);
    record->imageFormat = chosen;
    char srs[256] = {};
    // Without a definition the text stays empty, and WmsSrsListFill then falls back to its own
    // defaults.
    if (record->definition) record->definition->GetSRS(srs, sizeof srs);
    WmsSrsListFill(record, dialog, srs);
    if (gWmsDialog) gWmsDialog->chosen.clear();
    if (PwlWindow* c = WmsCtl(dialog, kWmsCtlChosen)) pwl_list_clear(c);
    return 1;
}

// Lists a layer's styles by title, else by name, else with the text for the default style. A null
// layer empties the list and the abstract.
void WmsStyleListFill(WMSLayer* layer, PwlWindow* dialog, const char* styleName) {
    std::vector<std::string> rows;
    std::int32_t selected = 0;
    if (layer) {
        for (unsigned i = 0; i < layer->GetStyleCount(); ++i) {
            WMSStyle* style = nullptr;
            if (!layer->GetStyle(&style, i) || !style) continue;
            rows.push_back(*style->GetTitle()  ? style->GetTitle()
                           : *style->GetName() ? style->GetName()
                                               : LoadResString(kMsgWmsDefaultStyle));
        }
        int index = 0;
        // The named style is selected if the layer has it. A null or unknown name falls back to
        // the style last selected for the layer.
        selected = styleName && layer->FindStyleIndex(&index, styleName) ? index : layer->GetSelectedStyle();
    }
    OgcListFill(dialog, kWmsCtlStyle, rows, rows.empty() ? -1 : selected);
    OgcSetText(dialog, kWmsCtlAbstract, layer ? layer->GetAbstract() : "");
}

// Adds the tree's selected layer with the style picked for it, both to the table's list and to the
// definition.
void WmsLayerAdd(PwlWindow* dialog, WmsTableRecord* record) {
    WMSLayer* layer = WmsTreeSelectedLayer(dialog);
    if (!layer || !layer->IsRequestable() || !record->definition) return;
    WmsLayerItemInsert(dialog, layer, -1);
    WMSStyle* style = nullptr;
    layer->GetStyle(&style, static_cast<unsigned>(layer->GetSelectedStyle()));
    // The new layer is now the selected one of the table, so the styles shown are its own. A later
    // choice in the style list must go to the definition and not to the tree's layer.
    record->styleSource = 0;
    WmsStyleListFill(layer, dialog, style ? style->GetName() : nullptr);
    if (record->definition->AddLayer(layer, style ? style->GetName() : nullptr)) {
        // The systems on offer come from the definition, which has just changed. The old choice is
        // taken as text because its row number may mean another system once the list is filled
        // again.
        const std::string keep = OgcListText(dialog, kWmsCtlSrs, record->spatialReference);
        WmsSrsListFill(record, dialog, keep.c_str());
    }
    PwlWindow* tree = WmsCtl(dialog, kWmsCtlTree);
    const std::int32_t row = OgcSelected(dialog, kWmsCtlTree);
    // Moves on to the next row, so that pressing Add repeatedly takes the layers in turn. At the
    // last row the selection stays.
    if (tree && row + 1 < pwl_list_count(tree)) pwl_list_select(tree, row + 1, 1);
}

// Fills the reference systems from the definition, chooses one and applies it, so the record, the
// list and the definition are brought into line in one call.
void WmsSrsListFill(WmsTableRecord* record, PwlWindow* dialog, const char* wanted) {
    OgcSetText(dialog, kWmsCtlSrsName, "");
    std::vector<std::string> rows;
    WMSSRSEnumerator* set = nullptr;
    if (record->definition && record->definition->CreateSRSEnumerator(&set, true) && set) {
        for (WMSSRSImpl* srs = nullptr; set->Next(&srs) && srs;) rows.push_back(srs->GetText());
        set->Release();
    }
    std::int32_t chosen = -1;
    auto find = [&rows](const char* start) {
        // Compares the start of a row, ignoring case, and takes the first match. The test for an
        // empty text matters: a comparison over zero characters would match the first row and
        // bypass the EPSG:4326 default.
        for (std::size_t i = 0; start && *start && i < rows.size(); ++i)
            if (strncasecmp(rows[i].c_str(), start, std::strlen(start)) == 0)
                return static_cast<std::int32_t>(i);
        return -1;
    };
    chosen = find(wanted);
    // The order is the wanted system, then EPSG:4326, then the first row. With an empty list the
    // selection is -1, but spatialReference is kept at 0.
    if (chosen < 0) chosen = find("EPSG:4326");
    if (chosen < 0 && !rows.empty()) chosen = 0;
    OgcListFill(dialog, kWmsCtlSrs, rows, chosen);
    record->spatialReference = chosen < 0 ? 0 : chosen;
    WmsSrsApply(record, dialog);
}

// Two things must hold: the text has a number after its first colon, and the coordinate system
// list contains that number.
Flag16 WmsSrsKnown(const char* srs) {
    std::int32_t number = 0;
    CoordSysRec cs{};
    return WmsSrsNumber(srs, &number) && CoordSysListFind(number, &cs) ? 1 : 0;
}

// Carries the chosen system into the definition, the name shown and the record's coordinate system
// clause. The clause is what the commands later pass on when opening or refreshing the table.
void WmsSrsApply(WmsTableRecord* record, PwlWindow* dialog) {
    const std::string srs = OgcListText(dialog, kWmsCtlSrs, record->spatialReference);
    if (!WmsSrsKnown(srs.c_str())) OgcSetText(dialog, kWmsCtlSrsName, LoadResString(kMsgWmsUnknownCoordSys));
    if (srs.empty() || !record->definition) return;
    // The server is asked in its own wording, so the definition gets the row's text unchanged,
    // while the clause below is built from the number.
    record->definition->SetSRS(srs.c_str());
    std::int32_t number = 0;
    CoordSysRec cs{};
    if (!WmsSrsNumber(srs.c_str(), &number) || !CoordSysListFind(number, &cs)) return;
    char name[256] = {};
    if (CSysListFindName(&cs, name, sizeof name)) OgcSetText(dialog, kWmsCtlSrsName, name);
    CoordSysToClause(&cs, record->coordSysClause, sizeof record->coordSysClause, 0);
}

// ---- The dialog ----

void WmsColourSwatch(int control, PwlWindow* dialog, std::uint32_t colour) {
    // The sample control is 22 by 10 dialog units: 44 by 20 pixels.
    PwlWindow* surface = StylePictureBegin(44, 20);
    if (!surface) return;
    // The rectangle gives the height, 20, before the width, 44, the reverse of the order in the
    // call above.
    const PwlRect all{0, 0, 20, 44};
    StyleSampleFillRect(surface, &all, colour);
    PicCtlPut(dialog, control, StylePictureEnd(surface));
}

namespace {

WmsTableRecord* WmsRecordOf(OgcTableRecord* record) {
    return static_cast<WmsTableRecord*>(record);
}

Flag16 WmsChooserServerList(OgcTableRecord* record) {
    ServerListDialogData list{};
    list.list = WmsRecordOf(record)->servers;
    return LayerChooserServerListRun(record, &list, WmsServerListDialogRun);
}

std::int32_t WmsChooserHelp(const OgcTableRecord* record) {
    return static_cast<const WmsTableRecord*>(record)->modify ? 2566 : 2565;
}

// The order matters. Loading puts the description's server into the record before the server box
// is filled, and the box must be filled before the definition is made, because without a template
// the selected server is read from it.
void WmsChooserCreated(PwlWindow* dialog, OgcTableRecord* r) {
    WmsTableRecord* record = WmsRecordOf(r);
    OgcSetText(dialog, kWmsCtlSrsName, "");
    WMSMapDefinition* templateDefinition = nullptr;
    WmsMapDefinitionLoad(&templateDefinition, record, dialog);
    LayerChooserServerBoxFill(dialog, record);
    WmsMapDefinitionCreate(templateDefinition, dialog, record);
    LayerChooserViewsFill(dialog, record);
    OgcSetText(dialog, kWmsCtlTable, record->tablePath);
    // The background: the definition's colour, else white.
    unsigned long colour = 0xFFFFFF;
    // The definition's colour and transparency are read before the common steps, which write the
    // record's values back into it. With no definition, or none set there, white and transparent
    // apply.
    record->background = record->definition && record->definition->GetBackgroundColor(&colour)
                             ? static_cast<std::uint32_t>(colour) & 0xFFFFFF
                             : 0xFFFFFF;
    bool transparent = true;
    record->transparent =
        record->definition && record->definition->GetTransparent(&transparent) ? (transparent ? 1 : 0) : 1;
    WmsCommonSteps(dialog, record);
    // Follows the common steps because WmsServerSelect, called there, clears the table's layers.
    // The enabling is then done again, since Up, Down and Remove depend on the rows just added.
    WmsLayerItemsFill(record, dialog);
    WmsEnabling(dialog, record);
}

// A definition belongs to one server, so a change of server starts an empty one and the layers
// chosen so far are dropped. The lists are cleared first and filled again from the new server.
void WmsChooserServerChosen(PwlWindow* dialog, OgcTableRecord* r) {
    WmsTableRecord* record = WmsRecordOf(r);
    WmsServerChanged(dialog);
    WmsMapDefinitionCreate(nullptr, dialog, record);
    WmsCommonSteps(dialog, record);
}

void WmsChooserServersEdited(PwlWindow* dialog, OgcTableRecord* r, bool accepted) {
    WmsTableRecord* record = WmsRecordOf(r);
    WmsServerChanged(dialog);
    WmsMapDefinitionCreate(nullptr, dialog, record);
    if (accepted) WmsCommonSteps(dialog, record);
}

// Handles the dialog's own controls. An edit is made both in the record or lists and in the
// definition, because at OK the definition is what gets written.
void WmsChooserControl(PwlWindow* dialog, OgcTableRecord* r, const PwlEvent* event) {
    WmsTableRecord* record = WmsRecordOf(r);
    WmsDialogState* s = gWmsDialog;
    switch (event->control.id) {
        case kWmsCtlTree: {
            WMSLayer* layer = WmsTreeSelectedLayer(dialog);
            // A nonzero control.a adds the layer at once. Otherwise the row was just selected, and
            // its styles are shown with styleSource set, so that a style can be picked before
            // adding.
            if (event->control.a && layer) {
                WmsLayerAdd(dialog, record);
            } else if (layer) {
                record->styleSource = 1;
                WmsStyleListFill(layer, dialog, nullptr);
            }
            break;
        }
        case kWmsCtlChosen: {
            const std::int32_t row = OgcSelected(dialog, kWmsCtlChosen);
            char name[1024], style[256];
            // The name and style come from the definition, which holds the style used for this
            // table. The capabilities supply the list of styles the layer could have.
            if (row >= 0 && record->definition &&
                record->definition->GetLayer(static_cast<unsigned>(row), name, sizeof name, style,
                                             sizeof style)) {
                record->styleSource = 0;
                WMSLayer* layer = nullptr;
                if (record->capabilities && record->capabilities->FindLayer(&layer, name))
                    WmsStyleListFill(layer, dialog, style);
            }
            break;
        }
        case kWmsCtlAdd:
            WmsLayerAdd(dialog, record);
            break;
        case kWmsCtlRemove: {
            const std::int32_t row = OgcSelected(dialog, kWmsCtlChosen);
            if (row < 0 || !s) break;
            s->chosen.erase(s->chosen.begin() + row);
            if (PwlWindow* list = WmsCtl(dialog, kWmsCtlChosen)) {
                pwl_list_delete(list, row);
                // Selects the row above the removed one: removing row 2 selects row 1, and
                // removing row 0 selects the new row 0.
                if (pwl_list_count(list) > 0) pwl_list_select(list, row > 0 ? row - 1 : 0, 1);
            }
            // Fewer layers may share other reference systems, so the list is filled again with the
            // current choice kept by its text.
            if (record->definition && record->definition->RemoveLayer(static_cast<unsigned>(row))) {
                const std::string keep = OgcListText(dialog, kWmsCtlSrs, record->spatialReference);
                WmsSrsListFill(record, dialog, keep.c_str());
            }
            break;
        }
        case kWmsCtlUp:
        case kWmsCtlDown: {
            const std::int32_t row = OgcSelected(dialog, kWmsCtlChosen);
            const bool up = event->control.id == kWmsCtlUp;
            const std::int32_t to = up ? row - 1 : row + 1;
            if (!s || row < 0 || to < 0 || to >= static_cast<std::int32_t>(s->chosen.size()) ||
                !record->definition)
                break;
            // The definition is moved first, and if it refuses, the vector and the list are left
            // untouched, so the orders stay equal.
            if (!(up ? record->definition->MoveLayerUp(static_cast<unsigned>(row))
                     : record->definition->MoveLayerDown(static_cast<unsigned>(row))))
                break;
            WMSLayer* layer = s->chosen[static_cast<std::size_t>(row)];
            s->chosen.erase(s->chosen.begin() + row);
            if (PwlWindow* list = WmsCtl(dialog, kWmsCtlChosen)) pwl_list_delete(list, row);
            // The target row also holds after the removal. With A, B, C and Down on A, removing
            // row 0 leaves B, C, and inserting at 1 gives B, A, C.
            WmsLayerItemInsert(dialog, layer, to);
            break;
        }
        case kWmsCtlStyle: {
            const std::int32_t index = OgcSelected(dialog, kWmsCtlStyle);
            if (index < 0) break;
            // The style list serves two owners. For the tree's layer the choice is kept in the
            // layer and used by WmsLayerAdd; for a layer of the table it is set in the definition
            // at that row.
            if (record->styleSource) {
                if (WMSLayer* layer = WmsTreeSelectedLayer(dialog))
                    layer->SetSelectedStyle(static_cast<unsigned>(index));
            } else {
                const std::int32_t row = OgcSelected(dialog, kWmsCtlChosen);
                WMSLayer* layer = s && row >= 0 && row < static_cast<std::int32_t>(s->chosen.size())
                                      ? s->chosen[static_cast<std::size_t>(row)]
                                      : nullptr;
                WMSStyle* style = nullptr;
                if (layer && layer->GetStyle(&style, static_cast<unsigned>(index)) && style &&
                    record->definition)
                    record->definition->SetLayerStyle(static_cast<unsigned>(row), style->GetName());
            }
            break;
        }
        case kWmsCtlFormat: {
            record->imageFormat = OgcSelected(dialog, kWmsCtlFormat);
            const std::string text = OgcListText(dialog, kWmsCtlFormat, record->imageFormat);
            if (record->definition && !text.empty()) record->definition->SetImageFormat(text.c_str());
            break;
        }
        case kWmsCtlSrs:
            record->spatialReference = OgcSelected(dialog, kWmsCtlSrs);
            WmsSrsApply(record, dialog);
            break;
        case kWmsCtlTransparent:
            // The state is switched in the record and the box is then set from it, so the record
            // decides what is shown.
            record->transparent = record->transparent ? 0 : 1;
            if (PwlWindow* c = WmsCtl(dialog, kWmsCtlTransparent))
                pwl_ctl_set_checked(c, record->transparent ? 1 : 0);
            if (record->definition) record->definition->SetTransparent(record->transparent != 0);
            break;
        case kWmsCtlBackground: {
            // The colour editor works on 0xRRGGBB, as the definition keeps it.
            std::uint32_t colour = record->background;
            if (DlgRun1750(&colour)) {
                record->background = colour & 0xFFFFFF;
                WmsColourSwatch(kWmsCtlSwatch, dialog, record->background);
                if (record->definition) record->definition->SetBackgroundColor(record->background);
            }
            break;
        }
        default:
            break;
    }
}

Flag16 WmsChooserAccept(PwlWindow* dialog, OgcTableRecord* record) {
    return WmsDialogOk(dialog, WmsRecordOf(record));
}

void WmsChooserAfterControl(PwlWindow* dialog, OgcTableRecord* record) {
    WmsEnabling(dialog, WmsRecordOf(record));
}

// The callbacks and ids through which the shared layer chooser runs this dialog. It is built once
// at program start and not changed afterwards.
const LayerChooserOps kWmsChooser = [] {
    LayerChooserOps ops{};
    ops.dialogNumber = kWmsDialogNumber;
    // These are assigned by position, so their order must follow the members of the ids structure.
    // Swapped entries would still compile, as they are all plain numbers.
    ops.ids = {kWmsCtlServer, kWmsCtlServers, kWmsCtlDescription, kWmsCtlUrl,
               kWmsCtlTable,  kWmsCtlBrowse,  kWmsCtlView,        kWmsCtlHelp};
    ops.viewNames = kMsgWmsPreferredViews;
    ops.views = kWmsViews;
    ops.viewCount = static_cast<int>(std::size(kWmsViews));
    ops.absolutePath = false;
    ops.browseFolderKind = 83;
    // Ties the server list to the WMS types, client and file name at compile time, so the
    // chooser's shared code serves this dialog without knowing them.
    LayerChooserServerListOps<WmsTableRecord, WMSCapabilities, GetWmsClient, kWmsServerFile>(&ops);
    ops.serverListDialog = WmsChooserServerList;
    ops.serverInfo = WmsServerInfoShow;
    ops.helpTopic = WmsChooserHelp;
    ops.created = WmsChooserCreated;
    ops.serverChosen = WmsChooserServerChosen;
    ops.serversEdited = WmsChooserServersEdited;
    ops.control = WmsChooserControl;
    ops.accept = WmsChooserAccept;
    ops.ending = WmsDialogEnd;
    ops.afterControl = WmsChooserAfterControl;
    return ops;
}();

}  // namespace

// Runs the dialog on the caller's record and returns 1 if it was made and accepted. The choices
// stay in the record, while its definition and server list are released before the return.
Flag16 WmsTableDialogRun(WmsTableRecord* record) {
    const std::string title = LoadResString(record->modify ? kMsgWmsChangeTableTitle : kMsgWmsNewTableTitle);
    // The four numbers are top, left, bottom and right in dialog units: the first list box is 112
    // high and 164 wide. The empty entry at the end marks the end of the array.
    const PwlControlDef head[] = {
        DialogDef(kPwlCtlText, 36, 6, 46, 170, "Layers of the server:", 0),
        DialogDef(kPwlCtlListBox, 48, 6, 160, 170, "", kWmsCtlTree),
        DialogDef(kPwlCtlPushButton, 60, 176, 74, 226, "Add >>", kWmsCtlAdd),
        DialogDef(kPwlCtlPushButton, 80, 176, 94, 226, "<< Remove", kWmsCtlRemove),
        DialogDef(kPwlCtlPushButton, 110, 176, 124, 226, "Up", kWmsCtlUp),
        DialogDef(kPwlCtlPushButton, 130, 176, 144, 226, "Down", kWmsCtlDown),
        DialogDef(kPwlCtlText, 36, 232, 46, 354, "Layers of the table:", 0),
        DialogDef(kPwlCtlListBox, 48, 232, 160, 354, "", kWmsCtlChosen),
        {},
    };
    const PwlControlDef body[] = {
        DialogDef(kPwlCtlText, 166, 6, 176, 50, "Style:", 0),
        DialogDef(kPwlCtlListButton, 164, 52, 240, 170, "", kWmsCtlStyle),
        DialogDef(kPwlCtlText, 166, 176, 190, 354, "", kWmsCtlAbstract),
        DialogDef(kPwlCtlText, 196, 6, 206, 50, "Format:", 0),
        DialogDef(kPwlCtlListButton, 194, 52, 260, 170, "", kWmsCtlFormat),
        DialogDef(kPwlCtlText, 196, 176, 206, 250, "Reference system:", 0),
        DialogDef(kPwlCtlListButton, 194, 252, 260, 354, "", kWmsCtlSrs),
        DialogDef(kPwlCtlText, 210, 176, 220, 354, "", kWmsCtlSrsName),
        DialogDef(kPwlCtlCheckBox, 212, 6, 222, 80, "Transparent", kWmsCtlTransparent),
        DialogDef(kPwlCtlPushButton, 210, 84, 224, 144, "Background...", kWmsCtlBackground),
        DialogDef(kPwlCtlText, 212, 148, 222, 170, "", kWmsCtlSwatch),
        {},
    };
    WmsDialogState state{record, {}, {}};
    // The earlier state is put back afterwards, so the pointer doesn't outlive this stack frame
    // and a run started inside another leaves the outer one intact.
    WmsDialogState* outer = gWmsDialog;
    gWmsDialog = &state;
    PwlWindow* made = LayerChooserRun(kWmsChooser, record, title.c_str(), head, body);
    gWmsDialog = outer;
    if (record->definition) record->definition->Release();
    record->definition = nullptr;
    if (record->servers) record->servers->Release();
    record->servers = nullptr;
    return made && record->accepted ? 1 : 0;
}

// ---- The commands ----

Flag16 WmsOpenCommand() {
    WmsTableRecord* record = &gWmsOpenRecord;
    // View 0 is also a real choice, so it is replaced by 2 just when the URL and the description
    // path are empty too, as on a first run.
    if (!record->preferredView && !record->url[0] && !record->descriptionPath[0]) record->preferredView = 2;
    record->modify = 0;
    char url[sizeof record->url];
    // Choosing a server in the dialog overwrites the record's URL. The copy brings the earlier one
    // back if the dialog is cancelled, so the next run starts with it.
    StrCopyBounded(url, record->url, sizeof url);
    if (!WmsTableDialogRun(record)) {
        StrCopyBounded(record->url, url, sizeof record->url);
        return 0;
    }
    return LayerChooserOpenTable(record, std::string("Type \"WMS\" ") + record->coordSysClause);
}

Flag16 WmsRefreshCommand() {
    // Every open WMS table in turn, in place.
    Flag16 any = 0;
    for (TableRec* table = TableUserListFirst(); table; table = table->next) {
        if (!TblIsWmsRaster(table)) continue;
        RasterPartRec* part = RasterPartOf(table);
        if (!part) continue;
        // A fresh record for each table, so nothing carries over from the one before. The server,
        // layers and colours come from the table's description file, which the dialog loads by
        // this path.
        WmsTableRecord record{};
        record.modify = 1;
        StrCopyBounded(record.descriptionPath, part->path, sizeof record.descriptionPath);
        // Cancelling the dialog skips that table and goes on to the next one.
        if (!WmsTableDialogRun(&record)) continue;
        // The refresh stands left of the || so that it runs for each accepted table. The other way
        // round, it would be skipped once one had succeeded.
        any = RasterWmsRefresh(table, record.coordSysClause) || any;
    }
    return any;
}
