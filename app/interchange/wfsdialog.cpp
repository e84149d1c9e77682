// The WFS table dialog, the server box and its list file, and the Open WFS command.
#include "interchange/wfsdialog.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
#include "frame/appinit.h"
#include "frame/help.h"
#include "frame/winwrap.h"
#include "geometry/mapobject.h"
#include "interchange/hooks.h"
#include "interchange/ogcdlg.h"
#include "interchange/wmsdialog.h"
#include "kestrel/runtext.h"
#include "kestrel/wsave.h"
#include "mapwin/maprec.h"
#include "ogc/gmlbind.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rastertable.h"
#include "res/msgids.h"

namespace {

enum : int {
    kWfsCtlServer = 4,
    kWfsCtlServers = 5,
    kWfsCtlUrl = 6,
    kWfsCtlDescription = 7,
    kWfsCtlTypes = 8,
    kWfsCtlColumns = 9,
    kWfsCtlFilter = 10,
    kWfsCtlSrs = 14,
    kWfsCtlProjection = 15,
    kWfsCtlSysName = 16,
    kWfsCtlTable = 17,
    kWfsCtlView = 19,
    kWfsCtlAbstract = 20,
    kWfsCtlMaxOn = 22,
    kWfsCtlMax = 23,
    kWfsCtlHelp = 99,
};
constexpr char kWfsServerFile[] = "OVWFSServers.xml";
constexpr char kWfsNewSrs[] = "orvane:coordsys 1,104";

// What the dialog keeps beside the record: the server entries behind the
// server box and the feature types behind the type list.
struct WfsDialogState {
    WfsTableRecord* record;
    std::vector<std::string> serverUrls;
    std::vector<WFSFeatureType*> types;
};
WfsDialogState* gWfsDialog = nullptr;
WfsTableRecord gWfsOpenRecord{};
bool gWfsRecordStarted = false;

PwlWindow* WfsCtl(PwlWindow* dialog, int id) {
    return pwl_ctl_get(dialog, id);
}

std::vector<std::string> WfsSplit(const char* text, char at) {
    std::vector<std::string> parts;
    const std::string all = text ? text : "";
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find(at, start), all.size());
        parts.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string WfsTypeLabel(WFSFeatureType* type) {
    return *type->GetTitle() ? type->GetTitle() : type->GetName();
}

std::string WfsSelectedServerUrl(PwlWindow* dialog) {
    const std::int32_t i = OgcSelected(dialog, kWfsCtlServer);
    if (!gWfsDialog || i < 0 || i >= static_cast<std::int32_t>(gWfsDialog->serverUrls.size())) return "";
    return gWfsDialog->serverUrls[static_cast<std::size_t>(i)];
}

WFSFeatureType* WfsSelectedType(PwlWindow* dialog) {
    const std::int32_t i = OgcSelected(dialog, kWfsCtlTypes);
    if (!gWfsDialog || i < 0 || i >= static_cast<std::int32_t>(gWfsDialog->types.size())) return nullptr;
    return gWfsDialog->types[static_cast<std::size_t>(i)];
}

void WfsDefaultCoordSys(WfsTableRecord* record) {
    if (!CSysFromPreferences(&record->coordSys)) CoordSysListFind(4326, &record->coordSys);
}

// The check box and the edit of the maximum, handed to the document.
void WfsMaxRefresh(PwlWindow* dialog, WfsTableRecord* record) {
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
    const bool number = !text.empty() && end && *end == '\0';
    if (number && n < 1) {
        OgcSetText(dialog, kWfsCtlMax, std::to_string(record->maxFeatures).c_str());
        ShowWarningBox(MessageFill(LoadResString(kMsgIntegerOutOfRange), {"1", "2147483647"}).c_str());
    } else if (number && n <= 2147483647LL) {
        record->maxFeatures = static_cast<std::int32_t>(n);
    } else {
        record->maxFeatures = 10;
        if (!text.empty()) OgcSetText(dialog, kWfsCtlMax, "10");
    }
    WfsMaxRefresh(dialog, record);
}

void WfsDialogRelease(WfsTableRecord* record) {
    WfsDestroyGetFeatureXml(record->document);
    if (record->servers) record->servers->Release();
    record->servers = nullptr;
    record->capabilities = nullptr;
    record->featureType = nullptr;
    WfsColumnModelClear();
}

Flag16 WfsDialogOk(PwlWindow* dialog, WfsTableRecord* record) {
    CursorBeginWait();
    if (!WfsSelectedType(dialog)) {
        ShowWarningBox(LoadResString(kMsgWfsNoFeatureType));
        return 0;
    }
    if (!record->document) {
        ShowWarningBox(LoadResString(kMsgWfsNoDocument));
        return 0;
    }
    if (DialogFieldText(dialog, kWfsCtlSysName, 256) == LoadResString(kMsgWmsUnknownCoordSys)) {
        ShowWarningBox(LoadResString(kMsgWmsSrsUnknown));
        return 0;
    }
    WfsMaxRead(dialog, record);
    CoordSysToClause(&record->coordSys, record->coordSysClause, sizeof record->coordSysClause, 1);
    std::string path = DialogFieldText(dialog, kWfsCtlTable, kPathSize);
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
    while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.erase(path.begin());
    if (path.empty()) {
        ShowWarningBox(LoadResString(kMsgWmsTablePathMissing));
        return 0;
    }
    char table[kPathSize];
    StrCopyBounded(table, path.c_str(), sizeof table);
    PathFixSeparators(table);
    PathMakeAbsoluteChecked(table);
    PathSetExtension(table, ".TAB");
    StrCopyBounded(record->tablePath, table, sizeof record->tablePath);
    PathSetExtension(table, ".xml");
    StrCopyBounded(record->descriptionPath, table, sizeof record->descriptionPath);
    StrCopyBounded(record->url, WfsSelectedServerUrl(dialog).c_str(), sizeof record->url);
    record->preferredView = PreferredViewFromIndex(OgcSelected(dialog, kWfsCtlView));
    if (WfsRequestBuild(dialog, record)) {
        record->accepted = 1;
    } else {
        record->descriptionPath[0] = record->tablePath[0] = '\0';
        record->accepted = 0;
    }
    return 1;
}

// After a server change and the servers dialog: the new server's types.
void WfsServerSteps(PwlWindow* dialog, WfsTableRecord* record) {
    WfsServerChanged(dialog);
    WfsServerSelect(dialog, record);
    record->tablePath[0] = record->browsedPath[0] = '\0';
    OgcSetText(dialog, kWfsCtlTable, "");
    WfsDocumentCreate(record, dialog, nullptr, 0);
    PwlWindow* box = WfsCtl(dialog, kWfsCtlServer);
    OgcEnable(dialog, kWfsCtlServer, box && pwl_list_count(box) > 0);
}

}  // namespace

// ---- Preferred views ----

std::int32_t PreferredViewToIndex(std::int32_t view) {
    switch (view) {
        case 32:
            return 0;
        case 1:
            return 1;
        case 16:
            return 2;
        case 2:
            return 3;
        case 0:
            return 4;
        default:
            return 3;
    }
}

std::int32_t PreferredViewFromIndex(std::int32_t index) {
    switch (index) {
        case 0:
            return 32;
        case 1:
            return 1;
        case 2:
            return 16;
        case 4:
            return 0;
        default:
            return 2;
    }
}

std::string FileNameSanitize(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (std::strchr("\\/:*?<>|", c) && c) c = '_';
    return out;
}

// ---- The server list ----

Flag16 WfsServerListLoad(WfsTableRecord* record) {
    return OgcServerListLoad(GetWfsClient(), &record->servers, kWfsServerFile);
}

Flag16 WfsServerComboFind(PwlWindow*, const char* url, std::int32_t* index) {
    return gWfsDialog ? OgcUrlIndex(gWfsDialog->serverUrls, url, index) : 0;
}

void WfsServerComboFill(PwlWindow* dialog, WfsTableRecord* record) {
    WfsDialogState* s = gWfsDialog;
    if (!s || !record->servers) return;
    std::vector<std::string> names;
    const std::int32_t index = OgcServerBoxEntries(
        record->servers, record->url,
        [](const char* url) {
            CursorBeginWait();
            return OgcServiceTitle<WFSCapabilities>(GetWfsClient(), url);
        },
        &names, &s->serverUrls);
    OgcListFill(dialog, kWfsCtlServer, names, names.empty() ? -1 : index);
}

// ---- Servers, feature types and their coordinate systems ----

void WfsServerChanged(PwlWindow* dialog) {
    WfsTableRecord* record = gWfsDialog ? gWfsDialog->record : nullptr;
    const std::string url = WfsSelectedServerUrl(dialog);
    OgcSetText(dialog, kWfsCtlUrl, url.c_str());
    if (PwlWindow* c = WfsCtl(dialog, kWfsCtlTypes)) pwl_list_clear(c);
    if (gWfsDialog) gWfsDialog->types.clear();
    for (int id : {kWfsCtlSrs, kWfsCtlSysName, kWfsCtlAbstract}) OgcSetText(dialog, id, "");
    for (int id : {kWfsCtlProjection, kWfsCtlFilter, kWfsCtlColumns}) OgcEnable(dialog, id, false);
    if (!record) return;
    StrCopyBounded(record->url, url.c_str(), sizeof record->url);
    record->featureType = nullptr;
    WfsDefaultCoordSys(record);
}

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
        if (!capabilities->GetFeatureType(&t, i) || !t) continue;
        rows.push_back(WfsTypeLabel(t));
        if (gWfsDialog) gWfsDialog->types.push_back(t);
    }
    PwlWindow* c = WfsCtl(dialog, control);
    if (c) pwl_list_suspend(c);
    OgcListFill(dialog, control, rows, -1);
    if (c) pwl_list_resume(c);
}

Flag16 WfsSrsToCoordSys(WFSSRSImpl* srs, CoordSysRec* out) {
    if (!srs) return 0;
    const char* authority = srs->GetAuthority();
    const char* code = srs->GetCode();
    if (!authority || !code) return 0;
    if (strcasecmp(authority, "EPSG") == 0) {
        char* end = nullptr;
        const long n = std::strtol(code, &end, 10);
        if (end == code || *end || n < 0 || n > 2147483647L) return 0;
        return CoordSysListFind(static_cast<std::int32_t>(n), out);
    }
    if (strcasecmp(authority, "Orvane") == 0) {
        if (strncasecmp(code, "coordsys ", 9) != 0) return 0;
        const std::string clause = std::string("Coordsys Earth Projection ") + (code + 9);
        return ClauseToCoordSys(out, clause.c_str(), 1);
    }
    if (strcasecmp(authority, "osgb") == 0)
        return strcasecmp(code, "BNG") == 0 ? CoordSysListFind(27700, out) : 0;
    return 0;
}

void WfsFeatureTypeCoordSys(PwlWindow* dialog, WfsTableRecord* record) {
    WFSSRSImpl* srs = nullptr;
    CoordSysRec cs{};
    if (record->featureType && record->featureType->GetSRS(&srs) && WfsSrsToCoordSys(srs, &cs)) {
        record->coordSys = cs;
        OgcEnable(dialog, kWfsCtlProjection, false);
        char name[256] = {};
        if (!CSysListFindName(&cs, name, sizeof name)) CoordSysToClause(&cs, name, sizeof name, 0);
        OgcSetText(dialog, kWfsCtlSysName, name);
        return;
    }
    OgcSetText(dialog, kWfsCtlSysName, LoadResString(kMsgWmsUnknownCoordSys));
    OgcEnable(dialog, kWfsCtlProjection, true);
    WfsDefaultCoordSys(record);
}

void WfsDefaultTablePath(char* path, const char* other, WFSFeatureType* type) {
    std::string folder;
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
    const std::string name = FileNameSanitize(type ? WfsTypeLabel(type).c_str() : "wfs") + ".TAB";
    StrCopyBounded(path, (folder + name).c_str(), kPathSize);
}

void WfsFeatureTypeChoose(WfsTableRecord* record, PwlWindow* dialog, WFSFeatureType* type, Flag16 newChoice) {
    if (!type) return;
    OgcSetText(dialog, kWfsCtlAbstract, type->GetAbstract());
    WFSSRSImpl* srs = nullptr;
    OgcSetText(dialog, kWfsCtlSrs, type->GetSRS(&srs) && srs ? srs->GetText() : "");
    record->featureType = type;
    WfsFeatureTypeCoordSys(dialog, record);
    const std::string url = WfsSelectedServerUrl(dialog);
    if (!url.empty()) StrCopyBounded(record->url, url.c_str(), sizeof record->url);
    WfsColumnKeysWant(record->url, type->GetName());
    const bool loaded = WfsColumnsLoad(record) != 0;
    WFSFilterCapabilities* f = record->capabilities ? record->capabilities->GetFilterCapabilities() : nullptr;
    if (loaded) {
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
    if (keep) record->document = nullptr;
    WfsDocumentCreate(record, dialog, keep, loaded ? 1 : 0);
    WfsColumnModelClear();
}

// ---- The GetFeature document ----

Flag16 WfsDocumentLoad(WfsTableRecord* record, PwlWindow* dialog, WFSGetFeatureXml** out) {
    *out = nullptr;
    if (!record->descriptionPath[0] || PathAccess(record->descriptionPath, 0) != 0) return 0;
    WFSClient* client = GetWfsClient();
    if (!client || !client->OpenGetFeatureXml(out, record->descriptionPath) || !*out) {
        WfsShowErrors(dialog);
        *out = nullptr;
        return 0;
    }
    StrCopyBounded(record->url, (*out)->GetCapabilitiesUrl(), sizeof record->url);
    WFSCapabilities* caps = nullptr;
    if (!client->GetCapabilities(&caps, record->url, nullptr) || !caps) {
        WfsShowErrors(dialog);
        return 1;
    }
    record->capabilities = caps;
    return 1;
}

Flag16 WfsDocumentCreate(WfsTableRecord* record, PwlWindow* dialog, WFSGetFeatureXml* templateDocument,
                         Flag16 columnsLoaded) {
    WfsDestroyGetFeatureXml(record->document);
    if (templateDocument) {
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

std::int32_t WfsTableDialogProc(PwlWindow* dialog, PwlEvent* event) {
    WfsDialogState* s = gWfsDialog;
    WfsTableRecord* record = s ? s->record : nullptr;
    if (!record) return 1;
    if (event->kind == kPwlEvCreate) {
        WfsServerListLoad(record);
        OgcSetText(dialog, kWfsCtlSrs, "");
        OgcSetText(dialog, kWfsCtlSysName, "");
        for (int id : {kWfsCtlProjection, kWfsCtlFilter, kWfsCtlColumns}) OgcEnable(dialog, id, false);
        WfsDefaultCoordSys(record);
        WFSGetFeatureXml* loaded = nullptr;
        WfsDocumentLoad(record, dialog, &loaded);
        std::string typeName = loaded ? loaded->GetTypeName() : "";
        WfsServerComboFill(dialog, record);
        OgcSetText(dialog, kWfsCtlMax, std::to_string(record->maxFeatures).c_str());
        OgcListFill(dialog, kWfsCtlView, WfsSplit(LoadResString(kMsgWfsPreferredViews), ';'),
                    PreferredViewToIndex(record->preferredView));
        OgcSetText(dialog, kWfsCtlTable, record->tablePath);
        record->browsedPath[0] = '\0';
        record->charset = SysCharset();
        StrCopyBounded(record->url, WfsSelectedServerUrl(dialog).c_str(), sizeof record->url);
        WfsServerSelect(dialog, record);
        OgcSetText(dialog, kWfsCtlUrl, record->url);
        WFSFeatureType* type = nullptr;
        if (loaded) {
            for (std::size_t i = 0; i < s->types.size(); ++i)
                if (typeName == s->types[i]->GetName()) {
                    type = s->types[i];
                    if (PwlWindow* c = WfsCtl(dialog, kWfsCtlTypes))
                        pwl_list_select(c, static_cast<std::int32_t>(i), 1);
                }
        }
        if (type) {
            record->featureType = type;
            record->document = loaded;
            WfsFeatureTypeChoose(record, dialog, type, 0);
        } else {
            WfsDestroyGetFeatureXml(loaded);
            record->tablePath[0] = record->browsedPath[0] = '\0';
            OgcSetText(dialog, kWfsCtlTable, "");
        }
        PwlWindow* box = WfsCtl(dialog, kWfsCtlServer);
        OgcEnable(dialog, kWfsCtlServer, box && pwl_list_count(box) > 0);
        WfsMaxRefresh(dialog, record);
        return 1;
    }
    if (event->kind == kPwlEvClose) {
        record->accepted = 0;
        pwl_win_destroy(dialog);
        return 1;
    }
    if (event->kind != kPwlEvControl) return 1;
    switch (event->control.id) {
        case kWfsCtlServer:
            WfsServerSteps(dialog, record);
            break;
        case kWfsCtlServers: {
            ServerListDialogData list{};
            list.wfsList = record->servers;
            StrCopyBounded(list.url, record->url, sizeof list.url);
            const bool accepted = WfsServerListDialogRun(&list) != 0;
            if (accepted) StrCopyBounded(record->url, list.url, sizeof record->url);
            // A cancelled list is read again from its file, which drops its edits.
            if (!accepted) WfsServerListLoad(record);
            WfsServerComboFill(dialog, record);
            if (accepted) WfsServerSteps(dialog, record);
            WfsDefaultCoordSys(record);
            break;
        }
        case kWfsCtlDescription: {
            const std::string url = WfsSelectedServerUrl(dialog);
            if (!url.empty()) WfsServerInfoShow(url.c_str());
            break;
        }
        case kWfsCtlTypes:
            if (WFSFeatureType* type = WfsSelectedType(dialog)) WfsFeatureTypeChoose(record, dialog, type, 1);
            WfsMaxRefresh(dialog, record);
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
            CoordSysRec cs = record->coordSys;
            if (!h.chooseCoordSys || h.chooseCoordSys(&cs, 1, nullptr) != 1) break;
            record->coordSys = cs;
            char name[256] = {};
            if (!CSysListFindName(&cs, name, sizeof name)) CoordSysToClause(&cs, name, sizeof name, 0);
            OgcSetText(dialog, kWfsCtlSysName, name);
            break;
        }
        case kWfsCtlMaxOn:
            record->maxFeaturesOn = record->maxFeaturesOn ? 0 : 1;
            WfsMaxRefresh(dialog, record);
            break;
        case kWfsCtlHelp:
            ShowHelpTopic(1, 2567);
            break;
        case 1:
            if (WfsDialogOk(dialog, record)) pwl_win_destroy(dialog);
            return 1;
        case 2:
            record->accepted = 0;
            pwl_win_destroy(dialog);
            return 1;
        default:
            break;
    }
    return 1;
}

// ---- The command ----

Flag16 WfsOpenCommand() {
    WfsTableRecord* record = &gWfsOpenRecord;
    if (!gWfsRecordStarted) {
        record->preferredView = 2;
        record->maxFeatures = 10;
        gWfsRecordStarted = true;
    }
    // Cancel puts the whole record back.
    const WfsTableRecord kept = *record;
    const std::string ok = ButtonCaption(kStrButtonOk), cancel = ButtonCaption(kStrButtonCancel);
    const std::string title = LoadResString(kMsgWfsNewTableTitle);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 0, 0, 268, 360, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 50, "Server:", 0),
        DialogDef(kPwlCtlListButton, 4, 52, 100, 220, "", kWfsCtlServer),
        DialogDef(kPwlCtlPushButton, 4, 226, 18, 286, "Servers...", kWfsCtlServers),
        DialogDef(kPwlCtlPushButton, 4, 290, 18, 354, "Description...", kWfsCtlDescription),
        DialogDef(kPwlCtlText, 20, 6, 32, 354, "", kWfsCtlUrl),
        DialogDef(kPwlCtlText, 36, 6, 46, 170, "Feature types:", 0),
        DialogDef(kPwlCtlListBox, 48, 6, 150, 236, "", kWfsCtlTypes),
        DialogDef(kPwlCtlPushButton, 48, 244, 62, 354, "Columns...", kWfsCtlColumns),
        DialogDef(kPwlCtlPushButton, 68, 244, 82, 354, "Filter...", kWfsCtlFilter),
        DialogDef(kPwlCtlCheckBox, 92, 244, 102, 354, "At most", kWfsCtlMaxOn),
        DialogDef(kPwlCtlEdit, 104, 244, 116, 300, "", kWfsCtlMax),
        DialogDef(kPwlCtlText, 106, 304, 116, 354, "features", 0),
        DialogDef(kPwlCtlText, 156, 6, 190, 354, "", kWfsCtlAbstract),
        DialogDef(kPwlCtlText, 196, 6, 206, 60, "Reference:", 0),
        DialogDef(kPwlCtlText, 196, 62, 206, 354, "", kWfsCtlSrs),
        DialogDef(kPwlCtlText, 212, 6, 222, 60, "System:", 0),
        DialogDef(kPwlCtlText, 212, 62, 222, 280, "", kWfsCtlSysName),
        DialogDef(kPwlCtlPushButton, 209, 286, 223, 354, "Projection...", kWfsCtlProjection),
        DialogDef(kPwlCtlText, 230, 6, 240, 50, "Table:", 0),
        DialogDef(kPwlCtlEdit, 228, 52, 240, 354, "", kWfsCtlTable),
        DialogDef(kPwlCtlText, 250, 6, 260, 50, "Show as:", 0),
        DialogDef(kPwlCtlListButton, 248, 52, 300, 170, "", kWfsCtlView),
        DialogDef(kPwlCtlPushButton, 248, 196, 262, 246, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 248, 250, 262, 300, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 248, 304, 262, 354, "Help", kWfsCtlHelp),
        {},
    };
    WfsDialogState state{record, {}, {}};
    WfsDialogState* outer = gWfsDialog;
    gWfsDialog = &state;
    record->accepted = 0;
    RunNumberedDialog(2567, defs, kDlgEventMask, WfsTableDialogProc, 0);
    gWfsDialog = outer;
    WfsDialogRelease(record);
    if (!record->accepted) {
        *record = kept;
        record->document = nullptr;
        record->servers = nullptr;
        record->capabilities = nullptr;
        record->featureType = nullptr;
        return 0;
    }
    if (!record->descriptionPath[0] || !record->coordSysClause[0] || !record->tablePath[0]) return 0;
    // The table takes the current styles as its default styles.
    const CurrentStylesRec& styles = CurrentStyles;
    const std::string statement =
        std::string(LoadResString(kMsgWmsRegisterWords)) + " " + WsQuote(record->descriptionPath) +
        " Type \"WFS\" " + LoadResString(kMsgWordCharset) + " " + WsQuote(CsName(record->charset)) + " " +
        record->coordSysClause + " " + WsSymbolClause(styles.symbol) + " linestyle " +
        WsPenClause(styles.linePen) + " regionstyle " + WsPenClause(styles.borderPen) + " " +
        WsBrushClause(styles.brush) + " Into " + WsQuote(record->tablePath);
    if (!RunStatementText(statement.c_str(), 1)) return 0;
    return OgcOpenNewTable(record->tablePath, record->preferredView);
}
