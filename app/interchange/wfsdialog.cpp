// The WFS table dialog (the layer chooser's WFS part), its server list file,
// and the Open WFS command.
#include "interchange/wfsdialog.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "coordsys/prjlist.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/support.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/styledlg.h"
#include "dialogs/stylesample.h"
#include "frame/appinit.h"
#include "frame/help.h"
#include "frame/winwrap.h"
#include "geometry/mapobject.h"
#include "interchange/hooks.h"
#include "interchange/layerchooser.h"
#include "interchange/ogcdlg.h"
#include "interchange/wmsdialog.h"
#include "kestrel/wsave.h"
#include "ogc/gmlbind.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rastertable.h"
#include "res/msgids.h"

namespace {

// The server, button, URL, table, browse, view and help ids are handed to the shared chooser
// through ops.ids; the rest belong to this dialog and are handled in WfsChooserControl. Plain
// labels in the layout carry id 0, so no control here may use 0.
enum : int {
    kWfsCtlServer = 4,
    kWfsCtlServers = 5,
    kWfsCtlUrl = 6,
    kWfsCtlDescription = 7,
    kWfsCtlTypes = 8,
    kWfsCtlColumns = 9,
    kWfsCtlFilter = 10,
    kWfsCtlSymbol = 11,
    kWfsCtlLine = 12,
    kWfsCtlRegion = 13,
    kWfsCtlSrs = 14,
    kWfsCtlProjection = 15,
    kWfsCtlSysName = 16,
    kWfsCtlTable = 17,
    kWfsCtlBrowse = 18,
    kWfsCtlView = 19,
    kWfsCtlAbstract = 20,
    kWfsCtlMaxOn = 22,
    kWfsCtlMax = 23,
    kWfsCtlHelp = 99,
};
// Passed as a reference template argument to LayerChooserServerListOps, so it has to stay an
// object with static storage; a local array or a bare literal would not compile there.
constexpr char kWfsServerFile[] = "OVWFSServers.xml";
// The reference system a newly made GetFeature document is given. Its "coordsys ..." part has the
// form that WfsSrsToCoordSys reads under the Orvane authority.
constexpr char kWfsNewSrs[] = "orvane:coordsys 1,104";
// The preferred views of the "Show as" list.
constexpr std::int32_t kWfsViews[] = {32, 1, 16, 2, 0};

// What the dialog keeps beside the record: the feature types behind the type list.
struct WfsDialogState {
    WfsTableRecord* record;
    // Entry i stands for row i of the type list. The pointers are not released through this
    // vector; they are dropped when the server changes or the list is filled again.
    std::vector<WFSFeatureType*> types;
};
// Null while no dialog runs. The helpers below test it, because several of them can be called
// without a dialog state.
WfsDialogState* gWfsDialog = nullptr;
// Lives as long as the program, so the next dialog starts from the values of the last accepted
// one.
WfsTableRecord gWfsOpenRecord{};
bool gWfsRecordStarted = false;

PwlWindow* WfsCtl(PwlWindow* dialog, int id) {
    return pwl_ctl_get(dialog, id);
}

// A server may leave the title empty; the type's name then stands in, both in the list and in the
// proposed file name.
std::string WfsTypeLabel(WFSFeatureType* type) {
    return *type->GetTitle() ? type->GetTitle() : type->GetName();
}

std::string WfsSelectedServerUrl(PwlWindow* dialog) {
    return LayerChooserServerUrl(dialog);
}

// The selected row is turned into a type through its index, so the list must not be sorted or
// filtered apart from the types vector. Gives null for no selection or an index beyond the vector.
WFSFeatureType* WfsSelectedType(PwlWindow* dialog) {
    const std::int32_t i = OgcSelected(dialog, kWfsCtlTypes);
    if (!gWfsDialog || i < 0 || i >= static_cast<std::int32_t>(gWfsDialog->types.size())) return nullptr;
    return gWfsDialog->types[static_cast<std::size_t>(i)];
}

// The preferred system of the user comes first; when the preferences give none, EPSG 4326 (WGS 84
// longitude/latitude) is taken.
void WfsDefaultCoordSys(WfsTableRecord* record) {
    if (!CSysFromPreferences(&record->coordSys)) CoordSysListFind(4326, &record->coordSys);
}

// The default styles the features take: the program's current ones.
void WfsStylesFromCurrent(WfsTableRecord* record) {
    record->symbol = CurrentStyles.symbol;
    record->linePen = CurrentStyles.linePen;
    record->regionPen = CurrentStyles.borderPen;
    record->brush = CurrentStyles.brush;
}

// The samples of the three style buttons.
void WfsStyleSamples(PwlWindow* dialog, const WfsTableRecord* record) {
    PicCtlPutButton(dialog, kWfsCtlSymbol, StyleSampleSymbol(dialog, kWfsCtlSymbol, &record->symbol));
    PicCtlPutButton(dialog, kWfsCtlLine, StyleSamplePen(dialog, kWfsCtlLine, &record->linePen));
    // A region's sample shows border and fill together, so both are put into one temporary style
    // record.
    StyleDlgRec region;
    StyleDlgRecInit(&region);
    region.borderPen = record->regionPen;
    region.brush = record->brush;
    PicCtlPutButton(dialog, kWfsCtlRegion, StyleSampleBrush(dialog, kWfsCtlRegion, &region));
}

// A style button: its style dialog on the record's style; after OK the sample anew.
void WfsStyleChoose(PwlWindow* dialog, WfsTableRecord* record, int id) {
    bool taken = false;
    if (id == kWfsCtlSymbol) {
        taken = StyleDlgSymbol(&record->symbol) != 0;
    } else if (id == kWfsCtlLine) {
        taken = StyleDlgPen(&record->linePen) != 0;
    } else {
        // The region dialog edits a temporary copy, since the record keeps pen and brush in
        // separate fields. Both are copied back after OK; Cancel leaves the two as they were.
        StyleDlgRec region;
        StyleDlgRecInit(&region);
        region.borderPen = record->regionPen;
        region.brush = record->brush;
        taken = StyleDlgRegion(&region) != 0;
        if (taken) {
            record->regionPen = region.borderPen;
            record->brush = region.brush;
        }
    }
    if (taken) WfsStyleSamples(dialog, record);
}

// The check box and the edit of the maximum, handed to the document.
void WfsMaxRefresh(PwlWindow* dialog, WfsTableRecord* record) {
    // The record decides and the controls follow it: the check mark, the enabled state of the edit
    // and the document's limit are all set from maxFeaturesOn and maxFeatures. Call this after
    // changing either field, or after a new document is made, so that the three agree.
    if (PwlWindow* c = WfsCtl(dialog, kWfsCtlMaxOn)) pwl_ctl_set_checked(c, record->maxFeaturesOn ? 1 : 0);
    OgcEnable(dialog, kWfsCtlMax, record->maxFeaturesOn != 0);
    if (record->document) {
        record->document->EnableMaxFeatures(record->maxFeaturesOn == 1);
        record->document->SetMaxFeatures(record->maxFeatures);
    }
}

// The edit's number: below 1 refused with a warning, letters give 10.
void WfsMaxRead(PwlWindow* dialog, WfsTableRecord* record) {
    const std::string text = DialogFieldText(dialog, kWfsCtlMax, 32);
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    // The whole text has to be a number: "250" is taken, while "250x" counts as letters because
    // end stops at the x.
    const bool number = !text.empty() && end && *end == '\0';
    // "0" or "-5" leaves the record's maximum alone and puts it back into the edit, with the
    // allowed range in the warning.
    if (number && n < 1) {
        OgcSetText(dialog, kWfsCtlMax, std::to_string(record->maxFeatures).c_str());
        ShowWarningBox(MessageFill(LoadResString(kMsgIntegerOutOfRange), {"1", "2147483647"}).c_str());
    } else if (number && n <= 2147483647LL) {
        record->maxFeatures = static_cast<std::int32_t>(n);
    } else {
        // Reached by letters, by an empty edit and by numbers above the range: "3000000000" gives
        // 10. An empty edit stays empty on the screen although the record holds 10.
        record->maxFeatures = 10;
        if (!text.empty()) OgcSetText(dialog, kWfsCtlMax, "10");
    }
    WfsMaxRefresh(dialog, record);
}

// Run once the dialog is over. The document is destroyed and the server list released, while
// capabilities and feature type are just forgotten, with no release call here. The style, path and
// coordinate system fields stay, because the table is opened from them afterwards.
void WfsDialogRelease(WfsTableRecord* record) {
    WfsDestroyGetFeatureXml(record->document);
    if (record->servers) record->servers->Release();
    record->servers = nullptr;
    record->capabilities = nullptr;
    record->featureType = nullptr;
    WfsColumnModelClear();
}

// The checks run from the cheapest on, and each failure returns 0, which keeps the dialog open.
// Nothing is written before LayerChooserTakeTable.
Flag16 WfsDialogOk(PwlWindow* dialog, WfsTableRecord* record) {
    CursorBeginWait();
    if (!WfsSelectedType(dialog)) {
        ShowWarningBox(LoadResString(kMsgWfsNoFeatureType));
        return 0;
    }
    // A type can be chosen without a document, for instance when its columns did not load:
    // WfsDocumentCreate then makes none.
    if (!record->document) {
        ShowWarningBox(LoadResString(kMsgWfsNoDocument));
        return 0;
    }
    // The text of the system field doubles as the mark for "system not known".
    // WfsFeatureTypeCoordSys writes this message and the Projection... button replaces it, so all
    // of them have to use the same message.
    if (DialogFieldText(dialog, kWfsCtlSysName, 256) == LoadResString(kMsgWmsUnknownCoordSys)) {
        ShowWarningBox(LoadResString(kMsgWmsSrsUnknown));
        return 0;
    }
    // The edit is read here, not at each keystroke. This also hands the limit to the document, so
    // it must come before the request is built from it.
    WfsMaxRead(dialog, record);
    // The clause is what WfsOpenCommand puts into the table's registration, so it is made from the
    // final system, after the check above.
    CoordSysToClause(&record->coordSys, record->coordSysClause, sizeof record->coordSysClause, 1);
    // The request is built for the server chosen.
    return LayerChooserTakeTable(dialog, record, [](PwlWindow* d, OgcTableRecord* r) {
        // The callback is a plain function pointer and can capture nothing; dialog and record
        // therefore come in as arguments, the record as its base type.
        StrCopyBounded(r->url, WfsSelectedServerUrl(d).c_str(), sizeof r->url);
        return WfsRequestBuild(d, static_cast<WfsTableRecord*>(r));
    });
}

// After a server change and the servers dialog: the new server's types.
void WfsServerSteps(PwlWindow* dialog, WfsTableRecord* record) {
    // The order matters: WfsServerChanged drops the old server's types and feature type first,
    // then WfsServerSelect asks the new server. With the feature type null, WfsDocumentCreate at
    // the end removes the old document and makes no new one; that waits until a type is chosen.
    WfsServerChanged(dialog);
    WfsServerSelect(dialog, record);
    record->tablePath[0] = record->browsedPath[0] = '\0';
    OgcSetText(dialog, kWfsCtlTable, "");
    WfsDocumentCreate(record, dialog, nullptr, 0);
    PwlWindow* box = WfsCtl(dialog, kWfsCtlServer);
    OgcEnable(dialog, kWfsCtlServer, box && pwl_list_count(box) > 0);
}

}  // namespace

// Each character that separates folders or is reserved in file names becomes an underscore:
// "Roads/Rivers: A" gives "Roads_Rivers_ A". Null gives an empty name.
std::string FileNameSanitize(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (std::strchr("\\/:*?<>|", c) && c) c = '_';
    return out;
}

// ---- Servers, feature types and their coordinate systems ----

void WfsServerChanged(PwlWindow* dialog) {
    WfsTableRecord* record = gWfsDialog ? gWfsDialog->record : nullptr;
    const std::string url = WfsSelectedServerUrl(dialog);
    OgcSetText(dialog, kWfsCtlUrl, url.c_str());
    if (PwlWindow* c = WfsCtl(dialog, kWfsCtlTypes)) pwl_list_clear(c);
    // The old types must go together with the list rows; otherwise a later selection could find a
    // type of the previous server.
    if (gWfsDialog) gWfsDialog->types.clear();
    for (int id : {kWfsCtlSrs, kWfsCtlSysName, kWfsCtlAbstract}) OgcSetText(dialog, id, "");
    for (int id : {kWfsCtlProjection, kWfsCtlFilter, kWfsCtlColumns}) OgcEnable(dialog, id, false);
    // Without a running dialog only the controls are cleared, as there is no record to reset.
    if (!record) return;
    StrCopyBounded(record->url, url.c_str(), sizeof record->url);
    record->featureType = nullptr;
    WfsDefaultCoordSys(record);
}

// Asks the chosen server for its capabilities and fills the type list from them. Gives 0 for no
// server, no client, no answer or a server without GML 2; the list is left as it was, so
// WfsServerChanged should have emptied it before when the server is another one.
Flag16 WfsServerSelect(PwlWindow* dialog, WfsTableRecord* record) {
    const std::string url = WfsSelectedServerUrl(dialog);
    if (url.empty()) return 0;
    WFSClient* client = GetWfsClient();
    if (!client) {
        OgcEnable(dialog, kWfsCtlFilter, false);
        OgcEnable(dialog, kWfsCtlColumns, false);
        return 0;
    }
    CursorBeginWait();
    WFSCapabilities* caps = nullptr;
    if (!client->GetCapabilities(&caps, url.c_str(), nullptr) || !caps) {
        WfsShowErrors(dialog);
        return 0;
    }
    // Stored before the GML 2 check, so the record can hold capabilities even when 0 is returned.
    record->capabilities = caps;
    if (!caps->SupportsGml2()) {
        WfsWarnNoGml2(dialog);
        WfsShowErrors(dialog);
        return 0;
    }
    WfsFeatureTypeListFill(dialog, kWfsCtlTypes, caps);
    OgcSetText(dialog, kWfsCtlUrl, url.c_str());
    OgcEnable(dialog, kWfsCtlFilter, false);
    OgcEnable(dialog, kWfsCtlColumns, false);
    return 1;
}

void WfsFeatureTypeListFill(PwlWindow* dialog, int control, WFSCapabilities* capabilities) {
    std::vector<std::string> rows;
    if (gWfsDialog) gWfsDialog->types.clear();
    for (unsigned i = 0; capabilities && i < capabilities->GetFeatureTypeCount(); ++i) {
        WFSFeatureType* t = nullptr;
        // A type that does not come back is skipped in both the rows and the types, which keeps
        // their indexes equal: if type 1 of 0..2 fails, row 1 is type 2 in both.
        if (!capabilities->GetFeatureType(&t, i) || !t) continue;
        rows.push_back(WfsTypeLabel(t));
        if (gWfsDialog) gWfsDialog->types.push_back(t);
    }
    PwlWindow* c = WfsCtl(dialog, control);
    // The control is suspended while the rows go in, and nothing is selected afterwards (-1). A
    // null capabilities pointer gives an empty list.
    if (c) pwl_list_suspend(c);
    OgcListFill(dialog, control, rows, -1);
    if (c) pwl_list_resume(c);
}

// Three authorities are understood, in any letter case; everything else gives 0 and the caller
// falls back to a system chosen by the user.
Flag16 WfsSrsToCoordSys(WFSSRSImpl* srs, CoordSysRec* out) {
    if (!srs) return 0;
    const char* authority = srs->GetAuthority();
    const char* code = srs->GetCode();
    if (!authority || !code) return 0;
    if (strcasecmp(authority, "EPSG") == 0) {
        char* end = nullptr;
        const long n = std::strtol(code, &end, 10);
        // The code must be a whole number within 32 bits: "4326" is looked up, while "4326a", an
        // empty code or a negative one is refused.
        if (end == code || *end || n < 0 || n > 2147483647L) return 0;
        return CoordSysListFind(static_cast<std::int32_t>(n), out);
    }
    if (strcasecmp(authority, "Orvane") == 0) {
        if (strncasecmp(code, "coordsys ", 9) != 0) return 0;
        // Skips the 9 characters of "coordsys " and puts the rest into a full clause: "coordsys
        // 1,104" becomes "Coordsys Earth Projection 1,104".
        const std::string clause = std::string("Coordsys Earth Projection ") + (code + 9);
        return ClauseToCoordSys(out, clause.c_str(), 1);
    }
    if (strcasecmp(authority, "osgb") == 0)
        return strcasecmp(code, "BNG") == 0 ? CoordSysListFind(27700, out) : 0;
    return 0;
}

// Needs record->featureType set beforehand. A system that is understood is fixed and locks the
// Projection... button; an unknown one shows the message WfsDialogOk looks for, opens the button
// and puts the default system into the record meanwhile.
void WfsFeatureTypeCoordSys(PwlWindow* dialog, WfsTableRecord* record) {
    WFSSRSImpl* srs = nullptr;
    CoordSysRec cs{};
    if (record->featureType && record->featureType->GetSRS(&srs) && WfsSrsToCoordSys(srs, &cs)) {
        record->coordSys = cs;
        OgcEnable(dialog, kWfsCtlProjection, false);
        char name[256] = {};
        // A system that is not in the program's list has no name, so its clause is shown instead.
        if (!CSysListFindName(&cs, name, sizeof name)) CoordSysToClause(&cs, name, sizeof name, 0);
        OgcSetText(dialog, kWfsCtlSysName, name);
        return;
    }
    OgcSetText(dialog, kWfsCtlSysName, LoadResString(kMsgWmsUnknownCoordSys));
    OgcEnable(dialog, kWfsCtlProjection, true);
    WfsDefaultCoordSys(record);
}

// `path` is input and output: the folder comes from it, else from `other`, and the new path is
// written over it. It must hold kPathSize characters. With "/data/old.TAB" in an existing /data
// and a type labelled Roads, the result is "/data/Roads.TAB", or "/data/Roads_2.TAB" when the
// first is there already.
void WfsDefaultTablePath(char* path, const char* other, WFSFeatureType* type) {
    std::string folder;
    // A path that is itself a folder is used whole; otherwise its part before the last slash
    // counts, provided that folder exists. An empty result means nothing usable.
    auto folderOf = [](const char* p) -> std::string {
        if (!p || !*p) return "";
        if (PathIsFolder(p)) return std::string(p);
        std::string s = p;
        const std::size_t slash = s.rfind('/');
        if (slash == std::string::npos) return "";
        s.resize(slash);
        return PathIsFolder(s.c_str()) ? s : "";
    };
    folder = folderOf(path);
    if (folder.empty()) folder = folderOf(other);
    // Else the program's working folder (the path is made whole at OK).
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // A name no table of the folder has: a new table never takes an old one's place unasked.
    const std::string stem = folder + FileNameSanitize(type ? WfsTypeLabel(type).c_str() : "wfs");
    std::string name = stem + ".TAB";
    char found[kPathSize];
    for (int n = 2; n < 1000 && PathFindCase(name.c_str(), found, sizeof found); ++n)
        name = stem + "_" + std::to_string(n) + ".TAB";
    StrCopyBounded(path, name.c_str(), kPathSize);
}

// Makes a feature type the current one: its texts, system, columns and document. `newChoice` is 1
// when the user picked it, which gives a new path and a fresh document; it is 0 while the dialog
// opens on the last table, whose path and document are kept.
void WfsFeatureTypeChoose(WfsTableRecord* record, PwlWindow* dialog, WFSFeatureType* type, Flag16 newChoice) {
    if (!type) return;
    OgcSetText(dialog, kWfsCtlAbstract, type->GetAbstract());
    WFSSRSImpl* srs = nullptr;
    OgcSetText(dialog, kWfsCtlSrs, type->GetSRS(&srs) && srs ? srs->GetText() : "");
    // Must precede WfsFeatureTypeCoordSys and WfsDocumentCreate, which both read the type from the
    // record.
    record->featureType = type;
    WfsFeatureTypeCoordSys(dialog, record);
    const std::string url = WfsSelectedServerUrl(dialog);
    if (!url.empty()) StrCopyBounded(record->url, url.c_str(), sizeof record->url);
    WfsColumnKeysWant(record->url, type->GetName());
    const bool loaded = WfsColumnsLoad(record) != 0;
    WFSFilterCapabilities* f = record->capabilities ? record->capabilities->GetFilterCapabilities() : nullptr;
    if (loaded) {
        // A filter needs operators the server supports and columns to apply them to. A server with
        // just spatial operators and a type without geometry, for example, leaves the button off.
        const bool spatial = f && f->HasSpatialOperators() && record->hasGeometry;
        const bool compare = f && f->HasScalarOperators() && record->hasOther;
        OgcEnable(dialog, kWfsCtlFilter, spatial || compare);
    } else {
        WfsShowErrors(dialog);
        OgcEnable(dialog, kWfsCtlFilter, false);
    }
    record->columnsStale = 0;
    OgcEnable(dialog, kWfsCtlColumns, record->hasOther != 0);
    if (newChoice) {
        WfsDefaultTablePath(record->tablePath, record->browsedPath, type);
        OgcSetText(dialog, kWfsCtlTable, record->tablePath);
        record->browsedPath[0] = '\0';
    }
    WFSGetFeatureXml* keep = newChoice ? nullptr : record->document;
    // Taken out of the record first: WfsDocumentCreate begins by destroying the record's document
    // and would otherwise destroy the very one it is about to clone.
    if (keep) record->document = nullptr;
    WfsDocumentCreate(record, dialog, keep, loaded ? 1 : 0);
    WfsColumnModelClear();
}

// The server box is enabled again from its entry count and the maximum set again, because choosing
// a type may have replaced the document, which does not know the limit yet.
void WfsListNotify(WfsTableRecord* record, PwlWindow* dialog, const PwlEvent* event) {
    if (!event || event->kind != kPwlEvControl || event->control.id != kWfsCtlTypes) return;
    // Another feature type chosen (a click or a double click on the one
    // chosen changes nothing): its coordinate system, columns and a path.
    WFSFeatureType* type = WfsSelectedType(dialog);
    if (type && type != record->featureType) WfsFeatureTypeChoose(record, dialog, type, 1);
    PwlWindow* box = WfsCtl(dialog, kWfsCtlServer);
    OgcEnable(dialog, kWfsCtlServer, box && pwl_list_count(box) > 0);
    WfsMaxRefresh(dialog, record);
}

// ---- The GetFeature document ----

Flag16 WfsDocumentLoad(WfsTableRecord* record, PwlWindow* dialog, WFSGetFeatureXml** out) {
    *out = nullptr;
    // No last table, or a description that is gone, is an ordinary start: 0 without an error
    // message.
    if (!record->descriptionPath[0] || PathAccess(record->descriptionPath, 0) != 0) return 0;
    WFSClient* client = GetWfsClient();
    if (!client || !client->OpenGetFeatureXml(out, record->descriptionPath) || !*out) {
        WfsShowErrors(dialog);
        *out = nullptr;
        return 0;
    }
    // The server of the document replaces the record's URL, so that filling the server box
    // afterwards selects the server the last table came from.
    StrCopyBounded(record->url, (*out)->GetCapabilitiesUrl(), sizeof record->url);
    WFSCapabilities* caps = nullptr;
    if (!client->GetCapabilities(&caps, record->url, nullptr) || !caps) {
        WfsShowErrors(dialog);
        // Still 1: the document itself was opened and is the caller's to keep or destroy, even
        // though the server did not answer.
        return 1;
    }
    record->capabilities = caps;
    return 1;
}

Flag16 WfsDocumentCreate(WfsTableRecord* record, PwlWindow* dialog, WFSGetFeatureXml* templateDocument,
                         Flag16 columnsLoaded) {
    // Whatever document the record held goes first, on both ways below. A template passed in must
    // therefore not be the record's own document.
    WfsDestroyGetFeatureXml(record->document);
    if (templateDocument) {
        // The record gets its own clone and the template is destroyed here, so the caller must not
        // use it after the call.
        record->document = templateDocument->Clone();
        WfsDestroyGetFeatureXml(templateDocument);
        WfsFilterReset();
        record->columnsStale = 0;
        WfsColumnsLoad(record);
        return record->document ? 1 : 0;
    }
    StrCopyBounded(record->url, WfsSelectedServerUrl(dialog).c_str(), sizeof record->url);
    WFSClient* client = GetWfsClient();
    if (record->url[0] && client) {
        CursorBeginWait();
        WFSCapabilities* caps = nullptr;
        // Three things are needed for a new document: an answering server, a chosen type and
        // loaded columns. If one is missing the function gives 0 with no document, and OK is
        // refused later.
        if (client->GetCapabilities(&caps, record->url, nullptr) && caps && record->featureType &&
            columnsLoaded) {
            if (!client->MakeGetFeatureXml(&record->document, record->url, record->featureType->GetName(),
                                           kWfsNewSrs) ||
                !record->document) {
                record->document = nullptr;
                WfsShowErrors(dialog);
            }
        }
    }
    WfsFilterReset();
    record->columnsStale = 1;
    return record->document ? 1 : 0;
}

// ---- The dialog ----

namespace {

WfsTableRecord* WfsRecordOf(OgcTableRecord* record) {
    // Holds because this chooser is run with a WfsTableRecord, in WfsOpenCommand; a record of
    // another service must not be passed to these functions.
    return static_cast<WfsTableRecord*>(record);
}

Flag16 WfsChooserServerList(OgcTableRecord* record) {
    ServerListDialogData list{};
    // The dialog works on the record's own list, lent through this structure.
    list.wfsList = WfsRecordOf(record)->servers;
    return LayerChooserServerListRun(record, &list, WfsServerListDialogRun);
}

std::int32_t WfsChooserHelp(const OgcTableRecord*) {
    return 2567;
}

// Tries to reopen the last table: its description gives the server, the server gives the types,
// and the type name from the description picks one of them. If any link fails, the dialog starts
// with no type and no path.
void WfsChooserCreated(PwlWindow* dialog, OgcTableRecord* r) {
    WfsTableRecord* record = WfsRecordOf(r);
    WfsDialogState* s = gWfsDialog;
    OgcSetText(dialog, kWfsCtlSrs, "");
    OgcSetText(dialog, kWfsCtlSysName, "");
    for (int id : {kWfsCtlProjection, kWfsCtlFilter, kWfsCtlColumns}) OgcEnable(dialog, id, false);
    WfsDefaultCoordSys(record);
    WFSGetFeatureXml* loaded = nullptr;
    // Without the last table's description the current styles are the defaults.
    if (!WfsDocumentLoad(record, dialog, &loaded) || !loaded) WfsStylesFromCurrent(record);
    WfsStyleSamples(dialog, record);
    std::string typeName = loaded ? loaded->GetTypeName() : "";
    // Comes after WfsDocumentLoad, which may have put the last table's server into the record's
    // URL; the box selects its entry by that URL.
    LayerChooserServerBoxFill(dialog, record);
    OgcSetText(dialog, kWfsCtlMax, std::to_string(record->maxFeatures).c_str());
    LayerChooserViewsFill(dialog, record);
    OgcSetText(dialog, kWfsCtlTable, record->tablePath);
    record->browsedPath[0] = '\0';
    record->charset = SysCharset();
    StrCopyBounded(record->url, WfsSelectedServerUrl(dialog).c_str(), sizeof record->url);
    // Fills the types vector that the search below goes through.
    WfsServerSelect(dialog, record);
    OgcSetText(dialog, kWfsCtlUrl, record->url);
    WFSFeatureType* type = nullptr;
    // The search compares type names, not the labels shown in the list, since a label may be the
    // title.
    if (loaded && s) {
        for (std::size_t i = 0; i < s->types.size(); ++i)
            if (typeName == s->types[i]->GetName()) {
                type = s->types[i];
                if (PwlWindow* c = WfsCtl(dialog, kWfsCtlTypes))
                    pwl_list_select(c, static_cast<std::int32_t>(i), 1);
            }
    }
    if (type) {
        record->featureType = type;
        // From here the record owns the loaded document; in the other branch it is destroyed, so
        // it is let go exactly once.
        record->document = loaded;
        WfsFeatureTypeChoose(record, dialog, type, 0);
        // The last table's server, type, columns and conditions, in a table of its own.
        if (!record->tablePath[0]) {
            // The choice above kept the path, which may be empty; the folder then comes from the
            // last table's description.
            WfsDefaultTablePath(record->tablePath, record->descriptionPath, type);
            OgcSetText(dialog, kWfsCtlTable, record->tablePath);
        }
    } else {
        WfsDestroyGetFeatureXml(loaded);
        record->tablePath[0] = record->browsedPath[0] = '\0';
        OgcSetText(dialog, kWfsCtlTable, "");
    }
    PwlWindow* box = WfsCtl(dialog, kWfsCtlServer);
    OgcEnable(dialog, kWfsCtlServer, box && pwl_list_count(box) > 0);
    WfsMaxRefresh(dialog, record);
}

void WfsChooserServerChosen(PwlWindow* dialog, OgcTableRecord* record) {
    WfsServerSteps(dialog, WfsRecordOf(record));
}

void WfsChooserServersEdited(PwlWindow* dialog, OgcTableRecord* r, bool accepted) {
    WfsTableRecord* record = WfsRecordOf(r);
    if (accepted) WfsServerSteps(dialog, record);
    WfsDefaultCoordSys(record);
}

void WfsChooserControl(PwlWindow* dialog, OgcTableRecord* r, const PwlEvent* event) {
    WfsTableRecord* record = WfsRecordOf(r);
    switch (event->control.id) {
        case kWfsCtlTypes:
            WfsListNotify(record, dialog, event);
            break;
        case kWfsCtlColumns:
            WfsColumnsDialogRun(record);
            break;
        case kWfsCtlFilter:
            WfsFilterDialogRun(record);
            break;
        case kWfsCtlProjection: {
            // The table's system chosen by the user when the server's is not known.
            const InterchangeHooks& h = InterchangeGetHooks();
            // The chooser changes a copy, so a cancelled choice, or no chooser at all, leaves the
            // record's system alone. The name written after it replaces the "unknown" message and
            // lets OK pass.
            CoordSysRec cs = record->coordSys;
            if (!h.chooseCoordSys || h.chooseCoordSys(&cs, 1, nullptr) != 1) break;
            record->coordSys = cs;
            char name[256] = {};
            if (!CSysListFindName(&cs, name, sizeof name)) CoordSysToClause(&cs, name, sizeof name, 0);
            OgcSetText(dialog, kWfsCtlSysName, name);
            break;
        }
        case kWfsCtlSymbol:
        case kWfsCtlLine:
        case kWfsCtlRegion:
            WfsStyleChoose(dialog, record, event->control.id);
            break;
        case kWfsCtlMaxOn:
            // The click flips the record's value and WfsMaxRefresh sets the check mark from it;
            // the state of the control itself is not read.
            record->maxFeaturesOn = record->maxFeaturesOn ? 0 : 1;
            WfsMaxRefresh(dialog, record);
            break;
        default:
            break;
    }
}

Flag16 WfsChooserAccept(PwlWindow* dialog, OgcTableRecord* record) {
    return WfsDialogOk(dialog, WfsRecordOf(record));
}

// Filled in a lambda so the table can be constant. `ending` and `afterControl` stay null from the
// empty initializer, which means this service has nothing to do there.
const LayerChooserOps kWfsChooser = [] {
    LayerChooserOps ops{};
    ops.dialogNumber = 2567;
    // Filled by position in the order of LayerChooserIds, where the description (7) comes before
    // the URL (6), unlike in the enum above.
    ops.ids = {kWfsCtlServer, kWfsCtlServers, kWfsCtlDescription, kWfsCtlUrl,
               kWfsCtlTable,  kWfsCtlBrowse,  kWfsCtlView,        kWfsCtlHelp};
    ops.viewNames = kMsgWfsPreferredViews;
    ops.views = kWfsViews;
    ops.viewCount = static_cast<int>(std::size(kWfsViews));
    ops.absolutePath = true;
    ops.browseFolderKind = 82;
    LayerChooserServerListOps<WfsTableRecord, WFSCapabilities, GetWfsClient, kWfsServerFile>(&ops);
    ops.serverListDialog = WfsChooserServerList;
    // A server without an address has no description to ask for.
    ops.serverInfo = [](const char* url) {
        if (*url) WfsServerInfoShow(url);
    };
    ops.helpTopic = WfsChooserHelp;
    ops.created = WfsChooserCreated;
    ops.serverChosen = WfsChooserServerChosen;
    ops.serversEdited = WfsChooserServersEdited;
    ops.control = WfsChooserControl;
    ops.accept = WfsChooserAccept;
    return ops;
}();

}  // namespace

// ---- The command ----

Flag16 WfsOpenCommand() {
    // Runs the dialog on the lasting record and, when it was accepted, registers and opens the
    // table. The registration text is built from values in the record itself, so the server
    // objects can be let go before it.
    WfsTableRecord* record = &gWfsOpenRecord;
    if (!gWfsRecordStarted) {
        record->preferredView = 2;
        record->maxFeatures = 10;
        WfsStylesFromCurrent(record);
        gWfsRecordStarted = true;
    }
    // Cancel puts the whole record back.
    const WfsTableRecord kept = *record;
    const std::string title = LoadResString(kMsgWfsNewTableTitle);
    // Positions read top, left, bottom, right: the type list runs from 48 to 150 down and from 6
    // to 236 across, with the buttons to its right from 244. The empty entry ends the list and
    // must stay last.
    const PwlControlDef body[] = {
        DialogDef(kPwlCtlText, 36, 6, 46, 170, "Feature types:", 0),
        DialogDef(kPwlCtlListBox, 48, 6, 150, 236, "", kWfsCtlTypes),
        DialogDef(kPwlCtlPushButton, 48, 244, 62, 354, "Columns...", kWfsCtlColumns),
        DialogDef(kPwlCtlPushButton, 68, 244, 82, 354, "Filter...", kWfsCtlFilter),
        DialogDef(kPwlCtlCheckBox, 92, 244, 102, 354, "At most", kWfsCtlMaxOn),
        DialogDef(kPwlCtlEdit, 104, 244, 116, 300, "", kWfsCtlMax),
        DialogDef(kPwlCtlText, 106, 304, 116, 354, "features", 0),
        DialogDef(kPwlCtlText, 122, 244, 132, 354, "Styles:", 0),
        DialogDef(kPwlCtlBitmapView, 134, 244, 152, 278, "", kWfsCtlSymbol),
        DialogDef(kPwlCtlBitmapView, 134, 282, 152, 316, "", kWfsCtlLine),
        DialogDef(kPwlCtlBitmapView, 134, 320, 152, 354, "", kWfsCtlRegion),
        DialogDef(kPwlCtlText, 156, 6, 190, 354, "", kWfsCtlAbstract),
        DialogDef(kPwlCtlText, 196, 6, 206, 60, "Reference:", 0),
        DialogDef(kPwlCtlText, 196, 62, 206, 354, "", kWfsCtlSrs),
        DialogDef(kPwlCtlText, 212, 6, 222, 60, "System:", 0),
        DialogDef(kPwlCtlText, 212, 62, 222, 280, "", kWfsCtlSysName),
        DialogDef(kPwlCtlPushButton, 209, 286, 223, 354, "Projection...", kWfsCtlProjection),
        {},
    };
    WfsDialogState state{record, {}};
    // The state is a local of this call, so the global pointer is put back before returning; an
    // outer dialog, if there is one, gets its own state again.
    WfsDialogState* outer = gWfsDialog;
    gWfsDialog = &state;
    LayerChooserRun(kWfsChooser, record, title.c_str(), nullptr, body);
    gWfsDialog = outer;
    WfsDialogRelease(record);
    if (!record->accepted) {
        *record = kept;
        // The copy was taken before the dialog ran and its pointers may be out of date, while
        // WfsDialogRelease has just let the current objects go. All four are cleared so that the
        // next run starts without them.
        record->document = nullptr;
        record->servers = nullptr;
        record->capabilities = nullptr;
        record->featureType = nullptr;
        return 0;
    }
    // The table takes the dialog's styles as its default styles.
    return LayerChooserOpenTable(
        record, std::string("Type \"WFS\" ") + LoadResString(kMsgWordCharset) + " " +
                    WsQuote(CsName(record->charset)) + " " + record->coordSysClause + " " +
                    WsSymbolClause(record->symbol) + " linestyle " + WsPenClause(record->linePen) +
                    " regionstyle " + WsPenClause(record->regionPen) + " " + WsBrushClause(record->brush));
}
