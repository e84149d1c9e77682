#pragma once
// The server list files of the two services ("OVWMSServers.xml",
// "OVWFSServers.xml"): a root of the service's name with one "Server"
// element a server ("HTTP" address, "Description", an empty "Default" on the
// default one). The lists are twins; only the root's name differs. Every
// change is made in memory and reaches the file through Save.
#include "gmlbridge/ogc/ogcrequest.h"

template <class List, class Entry>
class OgcServerListImpl;

// A detached copy of one server's two texts; it finds its element again by them.
template <class List, class Entry>
class OgcServerEntryImpl final : public Entry, public UtilHeapObject {
  public:
    OgcServerEntryImpl(OgcServerListImpl<List, Entry>* list, const char* address, const char* description)
        : list_(list), address_(address ? address : ""), description_(description ? description : "") {}
    void Release() override { delete this; }
    const char* GetAddress() override { return address_.c_str(); }
    bool SetAddress(const char* text) override;
    const char* GetDescription() override { return description_.c_str(); }
    bool SetDescription(const char* text) override;

  private:
    OgcServerListImpl<List, Entry>* list_;
    UtilString address_;
    UtilString description_;
};

template <class List, class Entry>
class OgcServerListImpl : public List, public UtilHeapObject {
  public:
    enum eCreateError { kOpenFailed = 0 };
    // Opens the file (a missing or unreadable one gives an empty list);
    // throws eCreateError for an empty name or a root of another name.
    OgcServerListImpl(const char* file, const char* rootName);
    ~OgcServerListImpl() override;
    OgcServerListImpl(const OgcServerListImpl&) = delete;
    OgcServerListImpl& operator=(const OgcServerListImpl&) = delete;

    void Release() override { delete this; }
    bool CreateServer(Entry** out, const char* address, const char* description) override;
    bool AddServerEntry(Entry* entry) override;
    bool AddServer(const char* address, const char* description) override;
    bool RemoveServer(Entry* entry) override;
    bool FirstServer(Entry** out) override;
    bool NextServer(Entry** out) override;
    bool SetDefault(Entry* entry) override;
    bool GetDefault(Entry** out) override;
    bool Save() override;

    // The Server element of the two texts (null when none).
    XmlNodeWrapper* FindServerElement(const char* address, const char* description);
    // Replaces the text of the first child of that name of a Server element.
    bool SetChildText(XmlNodeWrapper* server, const char* child, const char* text);

  private:
    void EndEnumeration();
    Entry* EntryOf(XmlNodeWrapper* server);
    OVXmlDocument* document_ = nullptr;
    XmlNodeWrapper* root_ = nullptr;
    XmlNodeListWrapper* enumeration_ = nullptr;
    UtilString file_;
};

class WMSServerListImpl final : public OgcServerListImpl<WMSServerList, WMSServerEntry> {
  public:
    explicit WMSServerListImpl(const char* file) : OgcServerListImpl(file, "OV_WMS_ServerList") {}
};
class WFSServerListImpl final : public OgcServerListImpl<WFSServerList, WFSServerEntry> {
  public:
    explicit WFSServerListImpl(const char* file) : OgcServerListImpl(file, "OV_WFS_ServerList") {}
};
