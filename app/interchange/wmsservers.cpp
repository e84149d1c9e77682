// The WMS server list's dialogs: the list of the user's servers with its
// default, one server's name and address, and a server's description.
#include <strings.h>

#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/appinit.h"
#include "frame/help.h"
#include "frame/winwrap.h"
#include "interchange/gmlbind.h"
#include "interchange/wmsdialog.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

enum : int {
    kSrvListCtlList = 4,
    kSrvListCtlAdd = 5,
    kSrvListCtlRemove = 6,
    kSrvListCtlDefault = 7,
    kSrvListCtlEdit = 8,
    kSrvEditCtlName = 4,
    kSrvEditCtlUrl = 5,
    kSrvEditCtlFetch = 6,
    kSrvEditCtlInfo = 7,
    kSrvInfoCtlUrl = 4,
    kSrvInfoCtlTitle = 5,
    kSrvInfoCtlName = 6,
    kSrvInfoCtlAbstract = 7,
    kSrvCtlHelp = 99,
};

// The entries behind the list's rows.
struct ServerListRows {
    ServerListDialogData* data;
    std::vector<WMSServerEntry*> entries;
    ~ServerListRows() {
        for (WMSServerEntry* e : entries) e->Release();
    }
};
ServerListRows* gServerRows = nullptr;
ServerEditData* gServerEdit = nullptr;
const char* gServerInfoUrl = nullptr;

std::string SrvTrimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    return text.substr(start);
}

void SrvEnable(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_enable(c, on ? 1 : 0);
}

void SrvSetText(PwlWindow* dialog, int id, const char* text) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_set_title(c, text ? text : "");
}

std::int32_t SrvSelectedRow(PwlWindow* dialog) {
    PwlWindow* list = pwl_ctl_get(dialog, kSrvListCtlList);
    return list ? pwl_list_first_selected(list) : -1;
}

std::string SrvRowText(WMSServerEntry* e, bool isDefault) {
    return std::string(isDefault ? "* " : "  ") + e->GetDescription() + "  -  " + e->GetAddress();
}

bool SrvIsDefault(WMSServerList* list, WMSServerEntry* e) {
    WMSServerEntry* d = nullptr;
    bool same = list && list->GetDefault(&d) && d && strcasecmp(d->GetAddress(), e->GetAddress()) == 0 &&
                strcasecmp(d->GetDescription(), e->GetDescription()) == 0;
    if (d) d->Release();
    return same;
}

void SrvListButtons(PwlWindow* dialog) {
    const bool chosen = SrvSelectedRow(dialog) >= 0;
    for (int id : {kSrvListCtlRemove, kSrvListCtlDefault, kSrvListCtlEdit}) SrvEnable(dialog, id, chosen);
}

void SrvEditButtons(PwlWindow* dialog) {
    const std::string url = SrvTrimmed(DialogFieldText(dialog, kSrvEditCtlUrl, 1024));
    const std::string name = SrvTrimmed(DialogFieldText(dialog, kSrvEditCtlName, 128));
    SrvEnable(dialog, kSrvEditCtlInfo, !url.empty());
    SrvEnable(dialog, kSrvEditCtlFetch, !url.empty());
    SrvEnable(dialog, 1, !url.empty() && !name.empty());
}

}  // namespace

void WmsServerListMarkDefault(PwlWindow* dialog, ServerListDialogData* data) {
    PwlWindow* list = pwl_ctl_get(dialog, kSrvListCtlList);
    if (!list || !gServerRows) return;
    for (std::size_t i = 0; i < gServerRows->entries.size(); ++i)
        pwl_list_set_text(
            list, static_cast<std::int32_t>(i),
            SrvRowText(gServerRows->entries[i], SrvIsDefault(data->list, gServerRows->entries[i])).c_str());
}

void WmsServerListViewFill(PwlWindow* dialog, ServerListDialogData* data) {
    PwlWindow* list = pwl_ctl_get(dialog, kSrvListCtlList);
    if (!list || !gServerRows || !data->list) return;
    pwl_list_clear(list);
    for (WMSServerEntry* e : gServerRows->entries) e->Release();
    gServerRows->entries.clear();
    WMSServerEntry* entry = nullptr;
    for (bool more = data->list->FirstServer(&entry); more; more = data->list->NextServer(&entry))
        gServerRows->entries.push_back(entry);
    std::string wanted = data->url;
    if (wanted.empty()) {
        WMSServerEntry* d = nullptr;
        if (data->list->GetDefault(&d) && d) {
            wanted = d->GetAddress();
            d->Release();
        }
    }
    std::int32_t chosen = gServerRows->entries.empty() ? -1 : 0;
    for (std::size_t i = 0; i < gServerRows->entries.size(); ++i) {
        WMSServerEntry* e = gServerRows->entries[i];
        pwl_list_insert(list, -1, SrvRowText(e, SrvIsDefault(data->list, e)).c_str());
        if (!wanted.empty() && strcasecmp(e->GetAddress(), wanted.c_str()) == 0)
            chosen = static_cast<std::int32_t>(i);
    }
    if (chosen >= 0) pwl_list_select(list, chosen, 1);
}

std::int32_t WmsServerListDialogProc(PwlWindow* dialog, PwlEvent* event) {
    ServerListRows* rows = gServerRows;
    ServerListDialogData* data = rows ? rows->data : nullptr;
    if (!data) return 1;
    if (event->kind == kPwlEvCreate) {
        WmsServerListViewFill(dialog, data);
        SrvListButtons(dialog);
        return 1;
    }
    if (event->kind == kPwlEvClose) {
        data->accepted = 0;
        pwl_win_destroy(dialog);
        return 1;
    }
    if (event->kind != kPwlEvControl) return 1;
    const std::int32_t row = SrvSelectedRow(dialog);
    WMSServerEntry* entry = row >= 0 && row < static_cast<std::int32_t>(rows->entries.size())
                                ? rows->entries[static_cast<std::size_t>(row)]
                                : nullptr;
    switch (event->control.id) {
        case kSrvListCtlAdd: {
            ServerEditData edit{};
            if (!WmsServerEditRun(&edit)) break;
            WMSServerEntry* made = nullptr;
            if (data->list->CreateServer(&made, edit.url, edit.name) && made) {
                data->list->AddServerEntry(made);
                made->Release();
                WmsServerListViewFill(dialog, data);
            }
            break;
        }
        case kSrvListCtlRemove:
            if (entry && data->list->RemoveServer(entry)) WmsServerListViewFill(dialog, data);
            break;
        case kSrvListCtlDefault:
            if (entry) data->list->SetDefault(entry);
            WmsServerListMarkDefault(dialog, data);
            break;
        case kSrvListCtlEdit:
        case kSrvListCtlList: {
            if (!entry || (event->control.id == kSrvListCtlList && !event->control.a)) break;
            ServerEditData edit{};
            StrCopyBounded(edit.name, entry->GetDescription(), sizeof edit.name);
            StrCopyBounded(edit.url, entry->GetAddress(), sizeof edit.url);
            if (!WmsServerEditRun(&edit)) break;
            entry->SetDescription(edit.name);
            entry->SetAddress(edit.url);
            WmsServerListMarkDefault(dialog, data);
            break;
        }
        case kSrvCtlHelp:
            ShowHelpTopic(1, 2562);
            break;
        case 1:
            data->accepted = 1;
            data->list->Save();
            if (entry) StrCopyBounded(data->url, entry->GetAddress(), sizeof data->url);
            pwl_win_destroy(dialog);
            return 1;
        case 2:
            data->accepted = 0;
            pwl_win_destroy(dialog);
            return 1;
        default:
            break;
    }
    if (pwl_win_is_valid(dialog)) SrvListButtons(dialog);
    return 1;
}

Flag16 WmsServerListDialogRun(ServerListDialogData* data) {
    if (!data || !data->list) return 0;
    const std::string ok = ButtonCaption(kStrButtonOk), cancel = ButtonCaption(kStrButtonCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 0, 0, 170, 330, "WMS Servers", 0),
        DialogDef(kPwlCtlListBox, 6, 6, 140, 250, "", kSrvListCtlList),
        DialogDef(kPwlCtlPushButton, 6, 256, 20, 324, "Add...", kSrvListCtlAdd),
        DialogDef(kPwlCtlPushButton, 26, 256, 40, 324, "Remove", kSrvListCtlRemove),
        DialogDef(kPwlCtlPushButton, 46, 256, 60, 324, "Set Default", kSrvListCtlDefault),
        DialogDef(kPwlCtlPushButton, 66, 256, 80, 324, "Edit...", kSrvListCtlEdit),
        DialogDef(kPwlCtlPushButton, 150, 130, 164, 190, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 150, 196, 164, 256, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 150, 262, 164, 324, "Help", kSrvCtlHelp),
        {},
    };
    ServerListRows rows{data, {}};
    ServerListRows* outer = gServerRows;
    gServerRows = &rows;
    data->accepted = 0;
    RunNumberedDialog(2562, defs, kDlgEventMask, WmsServerListDialogProc, 0);
    gServerRows = outer;
    return data->accepted;
}

std::int32_t WmsServerEditProc(PwlWindow* dialog, PwlEvent* event) {
    ServerEditData* data = gServerEdit;
    if (!data) return 1;
    if (event->kind == kPwlEvCreate) {
        SrvSetText(dialog, kSrvEditCtlUrl, data->url);
        SrvSetText(dialog, kSrvEditCtlName, data->name);
        SrvEditButtons(dialog);
        return 1;
    }
    if (event->kind == kPwlEvClose) {
        data->accepted = 0;
        pwl_win_destroy(dialog);
        return 1;
    }
    if (event->kind != kPwlEvControl) return 1;
    switch (event->control.id) {
        case kSrvEditCtlFetch: {
            const std::string url = SrvTrimmed(DialogFieldText(dialog, kSrvEditCtlUrl, 1024));
            WMSClient* client = GetWmsClient();
            if (!client) break;
            CursorBeginWait();
            WMSCapabilities* caps = nullptr;
            if (client->GetCapabilities(&caps, url.c_str(), nullptr) && caps)
                SrvSetText(dialog, kSrvEditCtlName, caps->GetServiceTitle());
            else
                WmsShowErrors(dialog);
            break;
        }
        case kSrvEditCtlInfo: {
            const std::string url = SrvTrimmed(DialogFieldText(dialog, kSrvEditCtlUrl, 1024));
            WmsServerInfoShow(url.c_str());
            break;
        }
        case kSrvCtlHelp:
            ShowHelpTopic(1, 2563);
            break;
        case 1: {
            data->accepted = 1;
            const std::string url = SrvTrimmed(DialogFieldText(dialog, kSrvEditCtlUrl, 1024));
            StrCopyBounded(data->url, url.c_str(), sizeof data->url);
            StrCopyBounded(data->name, DialogFieldText(dialog, kSrvEditCtlName, 128).c_str(),
                           sizeof data->name);
            pwl_win_destroy(dialog);
            return 1;
        }
        case 2:
            data->accepted = 0;
            pwl_win_destroy(dialog);
            return 1;
        default:
            break;
    }
    if (pwl_win_is_valid(dialog)) SrvEditButtons(dialog);
    return 1;
}

Flag16 WmsServerEditRun(ServerEditData* data) {
    const std::string ok = ButtonCaption(kStrButtonOk), cancel = ButtonCaption(kStrButtonCancel);
    const std::string title = LoadResString(kMsgWmsServerTitle);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 0, 0, 90, 330, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 60, "Address:", 0),
        DialogDef(kPwlCtlEdit, 6, 62, 20, 324, "", kSrvEditCtlUrl),
        DialogDef(kPwlCtlText, 30, 6, 40, 60, "Name:", 0),
        DialogDef(kPwlCtlEdit, 28, 62, 42, 250, "", kSrvEditCtlName),
        DialogDef(kPwlCtlPushButton, 28, 256, 42, 324, "Fetch Name", kSrvEditCtlFetch),
        DialogDef(kPwlCtlPushButton, 50, 256, 64, 324, "Description...", kSrvEditCtlInfo),
        DialogDef(kPwlCtlPushButton, 70, 130, 84, 190, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 70, 196, 84, 256, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 70, 262, 84, 324, "Help", kSrvCtlHelp),
        {},
    };
    ServerEditData* outer = gServerEdit;
    gServerEdit = data;
    data->accepted = 0;
    RunNumberedDialog(2563, defs, kDlgEventMask, WmsServerEditProc, 0);
    gServerEdit = outer;
    return data->accepted;
}

std::int32_t WmsServerInfoProc(PwlWindow* dialog, PwlEvent* event) {
    if (event->kind == kPwlEvCreate) {
        SrvSetText(dialog, kSrvInfoCtlUrl, gServerInfoUrl);
        for (int id : {kSrvInfoCtlTitle, kSrvInfoCtlName, kSrvInfoCtlAbstract}) SrvSetText(dialog, id, "");
        WMSClient* client = GetWmsClient();
        if (!client) return 1;
        CursorBeginWait();
        WMSCapabilities* caps = nullptr;
        if (client->GetCapabilities(&caps, gServerInfoUrl, nullptr) && caps) {
            SrvSetText(dialog, kSrvInfoCtlTitle, caps->GetServiceTitle());
            SrvSetText(dialog, kSrvInfoCtlName, caps->GetServiceName());
            SrvSetText(dialog, kSrvInfoCtlAbstract, caps->GetServiceAbstract());
        } else {
            WmsShowErrors(dialog);
            pwl_win_destroy(dialog);
        }
        return 1;
    }
    if (event->kind == kPwlEvClose || (event->kind == kPwlEvControl && event->control.id == 2))
        pwl_win_destroy(dialog);
    return 1;
}

void WmsServerInfoShow(const char* url) {
    const std::string title = LoadResString(kMsgWmsDescriptionTitle);
    const std::string close = ButtonCaption(kStrButtonCancel);
    char copy[1024];
    StrCopyBounded(copy, url ? url : "", sizeof copy);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 0, 0, 150, 330, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 324, "", kSrvInfoCtlUrl),
        DialogDef(kPwlCtlText, 22, 6, 32, 324, "", kSrvInfoCtlTitle),
        DialogDef(kPwlCtlText, 38, 6, 48, 324, "", kSrvInfoCtlName),
        DialogDef(kPwlCtlText, 54, 6, 124, 324, "", kSrvInfoCtlAbstract),
        DialogDef(kPwlCtlPushButton, 130, 262, 144, 324, close.c_str(), 2, kPwlCtlDefault),
        {},
    };
    const char* outer = gServerInfoUrl;
    gServerInfoUrl = copy;
    RunNumberedDialog(2564, defs, kDlgEventMask, WmsServerInfoProc, 0);
    gServerInfoUrl = outer;
}
