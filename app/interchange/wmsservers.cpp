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
#include "interchange/wmsdialog.h"
#include "ogc/gmlbind.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Runs three modal dialogs that serve WMS and WFS alike: a Run or Show function parks its data in
// a file-level pointer, the dialog's proc works from that pointer, and the old value is put back
// afterwards. The list dialog opens the edit dialog, which can open the description dialog. A
// non-null wfsList, the wfs field or gServerInfoWfs picks the WFS side of the shared code. Control
// ids restart at 4 in each dialog, so a number means something only within its own dialog; 1 is OK
// and 2 is Cancel throughout.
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
    // Index i belongs to list row i. Each pointer holds a reference that is released here or when
    // the list is refilled.
    std::vector<OgcServerEntry*> entries;
    ~ServerListRows() {
        for (OgcServerEntry* e : entries) e->Release();
    }
};
// Set only while the matching dialog runs. The procs read these on every event, so the data must
// outlive the dialog.
ServerListRows* gServerRows = nullptr;
ServerEditData* gServerEdit = nullptr;
const char* gServerInfoUrl = nullptr;
bool gServerInfoWfs = false;

// The list of either service, through its entries' common face (an entry
// handed back to a list is always one that list made).
template <class E>
bool SrvCreate(OgcServerList<E>* l, OgcServerEntry** out, const char* url, const char* name) {
    E* e = nullptr;
    // The entry goes out even when the call fails, so success means both a true result and a
    // non-null entry. A created entry carries a reference the caller must release.
    const bool ok = l->CreateServer(&e, url, name);
    *out = e;
    return ok && e;
}
template <class E>
bool SrvStep(OgcServerList<E>* l, OgcServerEntry** out, bool first) {
    E* e = nullptr;
    // The list keeps the position between calls: one call with first set starts the walk, and the
    // later ones continue it. False ends the walk.
    const bool ok = first ? l->FirstServer(&e) : l->NextServer(&e);
    *out = e;
    return ok && e;
}
template <class E>
bool SrvDefault(OgcServerList<E>* l, OgcServerEntry** out) {
    E* e = nullptr;
    const bool ok = l->GetDefault(&e);
    *out = e;
    return ok && e;
}
template <class E>
bool SrvAdd(OgcServerList<E>* l, OgcServerEntry* e) {
    return l->AddServerEntry(static_cast<E*>(e));
}
template <class E>
bool SrvRemove(OgcServerList<E>* l, OgcServerEntry* e) {
    return l->RemoveServer(static_cast<E*>(e));
}
template <class E>
bool SrvSetDefault(OgcServerList<E>* l, OgcServerEntry* e) {
    return l->SetDefault(static_cast<E*>(e));
}
template <class F>
bool SrvOnList(const ServerListDialogData* d, F f) {
    // The WFS list wins when both are set, and with neither the answer is false. Callers pass a
    // generic lambda, because f is compiled against both list types and has to fit either.
    if (d->wfsList) return f(d->wfsList);
    return d->list ? f(d->list) : false;
}

// A server's capabilities texts: -1 without a client, 0 when they did not come back.
struct SrvCapsTexts {
    int got = -1;
    std::string title, name, abstract;
    // Only a WFS answer can clear this, so a WMS server or a failed fetch never leads to the GML 2
    // warning.
    bool gml2 = true;
};
SrvCapsTexts SrvFetchCaps(bool wfs, const char* url) {
    SrvCapsTexts t;
    if (wfs) {
        WFSClient* client = GetWfsClient();
        // Leaves got at -1. Callers test for 1 and 0 separately, so a missing client produces
        // neither texts nor an error box.
        if (!client) return t;
        CursorBeginWait();
        WFSCapabilities* caps = nullptr;
        // The conditional takes in the whole && expression: got is 1 only if the call succeeded
        // and also delivered a capabilities object, which the lines below dereference.
        t.got = client->GetCapabilities(&caps, url, nullptr) && caps ? 1 : 0;
        if (t.got) {
            t.title = caps->GetServiceTitle();
            t.name = caps->GetServiceName();
            t.abstract = caps->GetServiceAbstract();
            t.gml2 = caps->SupportsGml2();
        }
        return t;
    }
    WMSClient* client = GetWmsClient();
    if (!client) return t;
    CursorBeginWait();
    WMSCapabilities* caps = nullptr;
    t.got = client->GetCapabilities(&caps, url, nullptr) && caps ? 1 : 0;
    if (t.got) {
        t.title = caps->GetServiceTitle();
        t.name = caps->GetServiceName();
        t.abstract = caps->GetServiceAbstract();
    }
    return t;
}

void SrvShowErrors(bool wfs, PwlWindow* dialog) {
    if (wfs)
        WfsShowErrors(dialog);
    else
        WmsShowErrors(dialog);
}

// Strips blanks and tabs from both ends and leaves inner ones: "  My server\t " becomes "My
// server". Text of blanks alone becomes empty, which is what the button checks rely on.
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

// Gives -1 when the list control is missing, so callers need only test for a row of 0 or more.
std::int32_t SrvSelectedRow(PwlWindow* dialog) {
    PwlWindow* list = pwl_ctl_get(dialog, kSrvListCtlList);
    return list ? pwl_list_first_selected(list) : -1;
}

std::string SrvRowText(OgcServerEntry* e, bool isDefault) {
    // Both prefixes are two characters long. A default server named Roads reads "* Roads  -  " and
    // then its address.
    return std::string(isDefault ? "* " : "  ") + e->GetDescription() + "  -  " + e->GetAddress();
}

// Compares by address and name, ignoring case, instead of by pointer. Two entries that agree in
// both are therefore both marked as the default.
bool SrvIsDefault(const ServerListDialogData* data, OgcServerEntry* e) {
    OgcServerEntry* d = nullptr;
    // The comparisons run only after SrvDefault has succeeded, which guarantees that d is not
    // null.
    bool same = SrvOnList(data, [&](auto* l) { return SrvDefault(l, &d); }) &&
                strcasecmp(d->GetAddress(), e->GetAddress()) == 0 &&
                strcasecmp(d->GetDescription(), e->GetDescription()) == 0;
    // Outside the condition, so the reference is given back when the texts differ as well.
    if (d) d->Release();
    return same;
}

// Remove, Set Default and Edit act on the selected row, so they are enabled only while there is
// one.
void SrvListButtons(PwlWindow* dialog) {
    const bool chosen = SrvSelectedRow(dialog) >= 0;
    for (int id : {kSrvListCtlRemove, kSrvListCtlDefault, kSrvListCtlEdit}) SrvEnable(dialog, id, chosen);
}

// Run at creation and after each control event. OK needs both an address and a name, while Fetch
// Name and Description need just the address; blanks do not count as text.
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
    // Rewrites every row, since moving the default changes two of them: the old one loses its star
    // and the new one gains it. The entries stay as they are, so row numbers remain valid.
    for (std::size_t i = 0; i < gServerRows->entries.size(); ++i)
        pwl_list_set_text(
            list, static_cast<std::int32_t>(i),
            SrvRowText(gServerRows->entries[i], SrvIsDefault(data, gServerRows->entries[i])).c_str());
}

// Rebuilds rows and entries together from the service's list. Any entry pointer taken from the
// rows before this call may be dead after it.
void WmsServerListViewFill(PwlWindow* dialog, ServerListDialogData* data) {
    PwlWindow* list = pwl_ctl_get(dialog, kSrvListCtlList);
    if (!list || !gServerRows || (!data->list && !data->wfsList)) return;
    pwl_list_clear(list);
    // The old references must go before the vector is cleared, or nothing would be left to release
    // them through.
    for (OgcServerEntry* e : gServerRows->entries) e->Release();
    gServerRows->entries.clear();
    OgcServerEntry* entry = nullptr;
    // The reference that comes with each step is kept in the vector and not released here.
    for (bool first = true; SrvOnList(data, [&](auto* l) { return SrvStep(l, &entry, first); });
         first = false)
        gServerRows->entries.push_back(entry);
    // The address to select is the one handed in with the data, or else the default server's.
    std::string wanted = data->url;
    if (wanted.empty()) {
        OgcServerEntry* d = nullptr;
        if (SrvOnList(data, [&](auto* l) { return SrvDefault(l, &d); })) {
            wanted = d->GetAddress();
            d->Release();
        }
    }
    // Without a match the first row is chosen, and an empty list selects nothing. If several rows
    // share the wanted address the last one wins: matches at rows 1 and 3 give 3.
    std::int32_t chosen = gServerRows->entries.empty() ? -1 : 0;
    for (std::size_t i = 0; i < gServerRows->entries.size(); ++i) {
        OgcServerEntry* e = gServerRows->entries[i];
        pwl_list_insert(list, -1, SrvRowText(e, SrvIsDefault(data, e)).c_str());
        if (!wanted.empty() && strcasecmp(e->GetAddress(), wanted.c_str()) == 0)
            chosen = static_cast<std::int32_t>(i);
    }
    if (chosen >= 0) pwl_list_select(list, chosen, 1);
}

std::int32_t WmsServerListDialogProc(PwlWindow* dialog, PwlEvent* event) {
    ServerListRows* rows = gServerRows;
    ServerListDialogData* data = rows ? rows->data : nullptr;
    // Events that arrive while no list dialog is set up have nothing to work on.
    if (!data) return 1;
    const bool wfs = data->wfsList != nullptr;
    if (event->kind == kPwlEvCreate) {
        if (wfs) pwl_win_set_title(dialog, LoadResString(kMsgWfsServersTitle));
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
    // Read before the switch, while the window still exists; OK needs the entry just before it
    // closes the dialog. The bounds check guards against a row without an entry behind it.
    const std::int32_t row = SrvSelectedRow(dialog);
    OgcServerEntry* entry = row >= 0 && row < static_cast<std::int32_t>(rows->entries.size())
                                ? rows->entries[static_cast<std::size_t>(row)]
                                : nullptr;
    switch (event->control.id) {
        case kSrvListCtlAdd: {
            ServerEditData edit{};
            edit.wfs = wfs ? 1 : 0;
            if (!WmsServerEditRun(&edit)) break;
            OgcServerEntry* made = nullptr;
            if (SrvOnList(data, [&](auto* l) { return SrvCreate(l, &made, edit.url, edit.name); })) {
                SrvOnList(data, [&](auto* l) { return SrvAdd(l, made); });
                // Gives back the reference from SrvCreate. The refill then fetches the entry from
                // the list again with a reference of its own.
                made->Release();
                WmsServerListViewFill(dialog, data);
            }
            break;
        }
        case kSrvListCtlRemove:
            // The refill releases the removed entry, so nothing may use entry after it.
            if (entry && SrvOnList(data, [&](auto* l) { return SrvRemove(l, entry); }))
                WmsServerListViewFill(dialog, data);
            break;
        case kSrvListCtlDefault:
            if (entry) SrvOnList(data, [&](auto* l) { return SrvSetDefault(l, entry); });
            WmsServerListMarkDefault(dialog, data);
            break;
        case kSrvListCtlEdit:
        case kSrvListCtlList: {
            // A list event opens the editor only if its control.a is non-zero. Other list events,
            // such as a change of selection, drop through to the button update below.
            if (!entry || (event->control.id == kSrvListCtlList && !event->control.a)) break;
            ServerEditData edit{};
            edit.wfs = wfs ? 1 : 0;
            StrCopyBounded(edit.name, entry->GetDescription(), sizeof edit.name);
            StrCopyBounded(edit.url, entry->GetAddress(), sizeof edit.url);
            if (!WmsServerEditRun(&edit)) break;
            // The entry is changed in place, so new row texts are enough and no refill is needed.
            entry->SetDescription(edit.name);
            entry->SetAddress(edit.url);
            WmsServerListMarkDefault(dialog, data);
            break;
        }
        case kSrvCtlHelp:
            ShowHelpTopic(1, wfs ? 2568 : 2562);
            break;
        case 1:
            data->accepted = 1;
            SrvOnList(data, [](auto* l) { return l->Save(); });
            // With no row selected, data->url keeps the value it came with.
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
    // The edit and warning dialogs run inside this event, so the window is checked again before
    // its buttons are touched.
    if (pwl_win_is_valid(dialog)) SrvListButtons(dialog);
    return 1;
}

Flag16 WmsServerListDialogRun(ServerListDialogData* data) {
    if (!data || (!data->list && !data->wfsList)) return 0;
    const std::string ok = ButtonCaption(kStrButtonOk), cancel = ButtonCaption(kStrButtonCancel);
    // Rectangles are given as top, left, bottom, right: Remove at 26, 256, 40, 324 sits 20 units
    // below Add. The empty record closes the table, which is passed on without a count.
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
    // Lives on the stack for the length of the modal run; its destructor releases the entries on
    // return.
    ServerListRows rows{data, {}};
    ServerListRows* outer = gServerRows;
    gServerRows = &rows;
    // Cleared first, so only a press of OK can make the result 1.
    data->accepted = 0;
    RunNumberedDialog(2562, defs, kDlgEventMask, WmsServerListDialogProc, 0);
    gServerRows = outer;
    return data->accepted;
}

std::int32_t WmsServerEditProc(PwlWindow* dialog, PwlEvent* event) {
    ServerEditData* data = gServerEdit;
    if (!data) return 1;
    if (event->kind == kPwlEvCreate) {
        if (data->wfs) pwl_win_set_title(dialog, LoadResString(kMsgWfsServerTitle));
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
            // Fetch and Description use the field as typed, because data->url does not change
            // until OK.
            const std::string url = SrvTrimmed(DialogFieldText(dialog, kSrvEditCtlUrl, 1024));
            const SrvCapsTexts caps = SrvFetchCaps(data->wfs != 0, url.c_str());
            if (caps.got == 1) {
                if (!caps.gml2) WfsWarnNoGml2(dialog);
                // The service's title, not its name, becomes the entry's name. It replaces
                // whatever was typed and can still be edited before OK.
                SrvSetText(dialog, kSrvEditCtlName, caps.title.c_str());
            } else if (caps.got == 0) {
                SrvShowErrors(data->wfs != 0, dialog);
            }
            break;
        }
        case kSrvEditCtlInfo: {
            const std::string url = SrvTrimmed(DialogFieldText(dialog, kSrvEditCtlUrl, 1024));
            if (data->wfs)
                WfsServerInfoShow(url.c_str());
            else
                WmsServerInfoShow(url.c_str());
            break;
        }
        case kSrvCtlHelp:
            ShowHelpTopic(1, data->wfs ? 2569 : 2563);
            break;
        case 1: {
            data->accepted = 1;
            // The fields must be read before the window is destroyed. Cancel and Close skip this,
            // leaving the caller's name and address untouched.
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
    // Saved and restored, so that a nested run hands the pointer back to the dialog around it.
    ServerEditData* outer = gServerEdit;
    gServerEdit = data;
    data->accepted = 0;
    RunNumberedDialog(2563, defs, kDlgEventMask, WmsServerEditProc, 0);
    gServerEdit = outer;
    return data->accepted;
}

std::int32_t WmsServerInfoProc(PwlWindow* dialog, PwlEvent* event) {
    if (event->kind == kPwlEvCreate) {
        if (gServerInfoWfs) pwl_win_set_title(dialog, LoadResString(kMsgWfsDescriptionTitle));
        SrvSetText(dialog, kSrvInfoCtlUrl, gServerInfoUrl);
        for (int id : {kSrvInfoCtlTitle, kSrvInfoCtlName, kSrvInfoCtlAbstract}) SrvSetText(dialog, id, "");
        // The server is asked while the dialog is being created. A failed answer shows the errors
        // and closes the dialog at once; without a client it stays open with only the address
        // filled in.
        const SrvCapsTexts caps = SrvFetchCaps(gServerInfoWfs, gServerInfoUrl);
        if (caps.got == 1) {
            if (!caps.gml2) WfsWarnNoGml2(dialog);
            SrvSetText(dialog, kSrvInfoCtlTitle, caps.title.c_str());
            SrvSetText(dialog, kSrvInfoCtlName, caps.name.c_str());
            SrvSetText(dialog, kSrvInfoCtlAbstract, caps.abstract.c_str());
        } else if (caps.got == 0) {
            SrvShowErrors(gServerInfoWfs, dialog);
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
    // The proc reads the address through gServerInfoUrl, so it gets a local copy that lasts for
    // the whole run. A null address becomes an empty one.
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

// ---- The WFS side ----

Flag16 WfsServerListDialogRun(ServerListDialogData* data) {
    // Insists on a WFS list, since the shared dialog would otherwise fall back to the WMS one.
    return data && data->wfsList ? WmsServerListDialogRun(data) : 0;
}

Flag16 WfsServerEditRun(ServerEditData* data) {
    data->wfs = 1;
    return WmsServerEditRun(data);
}

void WfsServerInfoShow(const char* url) {
    // The flag is restored so that a later WMS description does not get the WFS title and client.
    const bool outer = gServerInfoWfs;
    gServerInfoWfs = true;
    WmsServerInfoShow(url);
    gServerInfoWfs = outer;
}

void WfsShowErrors(PwlWindow*) {
    // Errors are collected before the text is read, and no box appears when the text is empty.
    if (WfsCollectErrors(0) && *WfsErrorText()) ShowWarningBox(WfsErrorText());
}

void WfsWarnNoGml2(PwlWindow*) {
    // Only informs: both callers go on to fill in the fetched texts.
    ShowWarningBox(LoadResString(kMsgWfsNoGml2));
}
