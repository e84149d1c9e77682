#pragma once
// What the WMS and WFS table dialogs share: their server list file's place,
// the server box filled from the list (a server not yet in it joins it, named
// by its title), and the small control helpers both dialogs use.
#include <strings.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "frame/winwrap.h"
#include "ogc/gmlbind.h"

struct PwlWindow;

// The path of the list file: found in the standard folders, else the user's
// folder of the program (a file that may not exist yet); 0 when neither.
// (path holds kPathSize characters.)
Flag16 OgcServerListPath(const char* fileName, char* path);

// The service's list object made anew from its file (the old one released);
// 1 when a list came back.
template <class Client, class List>
Flag16 OgcServerListLoad(Client* client, List** list, const char* fileName) {
    char path[1024];
    if (!OgcServerListPath(fileName, path)) return 0;
    if (*list) (*list)->Release();
    *list = nullptr;
    return client && client->CreateServerList(list, path) && *list ? 1 : 0;
}

// A server's service title from its capabilities ("" when they do not come back).
template <class Caps, class Client>
std::string OgcServiceTitle(Client* client, const char* url) {
    Caps* caps = nullptr;
    if (!client || !client->GetCapabilities(&caps, url, nullptr) || !caps) return "";
    return std::string(caps->GetServiceTitle()).substr(0, 1023);
}

// The names and URLs of the list's entries, and the index of the one to
// select: the wanted URL's, else the default's; a wanted URL not in the list
// joins it (and its file) under the title that titleOf gives, or the URL.
template <class E, class TitleOf>
std::int32_t OgcServerBoxEntries(OgcServerList<E>* list, std::string wanted, TitleOf titleOf,
                                 std::vector<std::string>* names, std::vector<std::string>* urls) {
    names->clear();
    urls->clear();
    E* entry = nullptr;
    for (bool more = list->FirstServer(&entry); more && entry; more = list->NextServer(&entry)) {
        names->push_back(entry->GetDescription());
        urls->push_back(entry->GetAddress());
        entry->Release();
    }
    if (wanted.empty() && list->GetDefault(&entry) && entry) {
        wanted = entry->GetAddress();
        entry->Release();
    }
    for (std::size_t i = 0; i < urls->size(); ++i)
        if (strcasecmp((*urls)[i].c_str(), wanted.c_str()) == 0) return static_cast<std::int32_t>(i);
    if (wanted.empty()) return 0;
    std::string name = titleOf(wanted.c_str());
    if (name.empty()) name = wanted;
    E* made = nullptr;
    if (list->CreateServer(&made, wanted.c_str(), name.c_str()) && made) {
        list->AddServerEntry(made);
        list->Save();
        made->Release();
    }
    names->push_back(name);
    urls->push_back(wanted);
    return static_cast<std::int32_t>(names->size()) - 1;
}

// The server box's entries of a service's list, as OgcServerBoxEntries
// gives them, a server that joins the list named by its service title;
// false without a list.
template <class Caps, class Client, class List>
bool OgcServerBoxOfList(List* list, const char* wanted, Client* (*client)(), std::vector<std::string>* names,
                        std::vector<std::string>* urls, std::int32_t* selected) {
    if (!list) return false;
    *selected = OgcServerBoxEntries(
        list, wanted,
        [client](const char* url) {
            CursorBeginWait();
            return OgcServiceTitle<Caps>(client(), url);
        },
        names, urls);
    return true;
}

// Index of the URL among urls, ignoring case.
Flag16 OgcUrlIndex(const std::vector<std::string>& urls, const char* url, std::int32_t* index);

// Controls of a dialog by id.
void OgcEnable(PwlWindow* dialog, int id, bool on);
void OgcSetText(PwlWindow* dialog, int id, const char* text);
std::int32_t OgcSelected(PwlWindow* dialog, int id);
std::string OgcListText(PwlWindow* dialog, int id, std::int32_t index);
void OgcListFill(PwlWindow* dialog, int id, const std::vector<std::string>& items, std::int32_t selected);
