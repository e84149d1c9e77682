// The server lists of the WMS and WFS clients.
#include "gmlbridge/ogc/serverlist.h"

#include <strings.h>

#include "gmlbridge/base/errorlist.h"

namespace {

// Keeps a server list as an XML document in memory and hands out detached entries that copy a
// server's two texts. Servers have no id: an entry finds its element again by comparing both texts
// through FindServerElement, and editing, removing and marking as default depend on that search.
// Searches return node wrappers that the caller must delete, while the nodes themselves stay in
// the document. Adding or removing a server, or starting a new enumeration, drops the running one.
bool ServerChildText(XmlNodeWrapper* server, const char* child, UtilString* out) {
    XmlNodeWrapper* node = nullptr;
    bool ok = server->SelectSingleNode(child, &node) && node && node->GetText(*out);
    delete node;
    return ok;
}

// A Server element's two texts; false when it lacks either.
bool ServerTexts(XmlNodeWrapper* server, UtilString* address, UtilString* description) {
    return ServerChildText(server, "HTTP", address) && ServerChildText(server, "Description", description);
}

}  // namespace

template <class List, class Entry>
bool OgcServerEntryImpl<List, Entry>::SetAddress(const char* text) {
    // The search needs the old texts, so it has to come before address_ is overwritten.
    XmlNodeWrapper* server = list_->FindServerElement(address_.c_str(), description_.c_str());
    bool changed = server && list_->SetChildText(server, "HTTP", text);
    delete server;
    // The copy takes the new text even when no element matched, so an entry that is not yet in the
    // list can be edited too; the call then returns false.
    address_ = text ? text : "";
    return changed;
}

template <class List, class Entry>
bool OgcServerEntryImpl<List, Entry>::SetDescription(const char* text) {
    // As in SetAddress, the element is found by the old pair of texts before description_ changes.
    XmlNodeWrapper* server = list_->FindServerElement(address_.c_str(), description_.c_str());
    bool changed = server && list_->SetChildText(server, "Description", text);
    delete server;
    description_ = text ? text : "";
    return changed;
}

template <class List, class Entry>
OgcServerListImpl<List, Entry>::OgcServerListImpl(const char* file, const char* rootName) {
    document_ = CreateXmlDocument();
    bool ok = document_ && file && *file;
    if (ok) {
        file_ = file;
        bool parseError = false;
        if (document_->Load(file, &parseError, false, false)) {
            UtilString name;
            // A document that loads but has a parse error or another root is refused, so a later
            // Save cannot replace it with an empty list.
            ok = !parseError && document_->GetDocumentElement(&root_) && root_ && root_->GetName(name) &&
                 name == rootName;
        } else {
            // No list yet (or no XML): an empty one, written at the first Save.
            UtilErrorListClear();
            root_ = document_->CreateElement(rootName);
            ok = root_ && root_->SetAttr("version", "1.0") && document_->AppendChild(root_);
        }
    }
    // The destructor does not run when a constructor throws, so both objects are freed here.
    if (!ok) {
        delete root_;
        delete document_;
        root_ = nullptr;
        document_ = nullptr;
        throw kOpenFailed;
    }
}

template <class List, class Entry>
OgcServerListImpl<List, Entry>::~OgcServerListImpl() {
    delete enumeration_;
    delete root_;
    delete document_;
}

template <class List, class Entry>
void OgcServerListImpl<List, Entry>::EndEnumeration() {
    // Deleting null does nothing, so this may be called with no enumeration running.
    delete enumeration_;
    enumeration_ = nullptr;
}

// The caller owns the new entry and still owns the server wrapper. Null means that the element
// lacks one of its two texts.
template <class List, class Entry>
Entry* OgcServerListImpl<List, Entry>::EntryOf(XmlNodeWrapper* server) {
    UtilString address, description;
    if (!ServerTexts(server, &address, &description)) return nullptr;
    return new OgcServerEntryImpl<List, Entry>(this, address.c_str(), description.c_str());
}

// Makes an entry without adding an element; AddServerEntry does that. The entry keeps a plain
// pointer to this list, so the list must outlive any later SetAddress or SetDescription on it.
template <class List, class Entry>
bool OgcServerListImpl<List, Entry>::CreateServer(Entry** out, const char* address, const char* description) {
    if (!out) return false;
    *out = new OgcServerEntryImpl<List, Entry>(this, address, description);
    return *out != nullptr;
}

template <class List, class Entry>
bool OgcServerListImpl<List, Entry>::AddServerEntry(Entry* entry) {
    return entry && AddServer(entry->GetAddress(), entry->GetDescription());
}

// Duplicates are not checked: a second server with the same two texts gets its own element, and
// FindServerElement then reaches only the first of them.
template <class List, class Entry>
bool OgcServerListImpl<List, Entry>::AddServer(const char* address, const char* description) {
    EndEnumeration();
    XmlNodeWrapper* server = document_->CreateElement("Server");
    XmlNodeWrapper* http = document_->CreateElement("HTTP");
    XmlNodeWrapper* text = document_->CreateElement("Description");
    bool ok = server && http && text && http->SetText(address ? address : "") &&
              text->SetText(description ? description : "") && server->AppendChild(http) &&
              server->AppendChild(text) && root_->AppendChild(server);
    // These are only the wrappers; the appended nodes live on in the document.
    delete server;
    delete http;
    delete text;
    return ok;
}

template <class List, class Entry>
XmlNodeWrapper* OgcServerListImpl<List, Entry>::FindServerElement(const char* address,
                                                                  const char* description) {
    XmlNodeListWrapper* list = nullptr;
    if (!root_->SelectNodes("Server", &list) || !list) return nullptr;
    XmlNodeWrapper* found = nullptr;
    XmlNodeWrapper* server = nullptr;
    for (std::int32_t i = 0; !found && list->GetItem(i, &server); ++i) {
        UtilString a, d;
        if (!ServerTexts(server, &a, &d)) {
            delete server;
            break;
        }
        if (strcasecmp(a.c_str(), address ? address : "") == 0 &&
            strcasecmp(d.c_str(), description ? description : "") == 0)
            found = server;
        else
            delete server;
        server = nullptr;
    }
    delete list;
    return found;
}

template <class List, class Entry>
bool OgcServerListImpl<List, Entry>::SetChildText(XmlNodeWrapper* server, const char* child,
                                                  const char* text) {
    XmlNodeWrapper* node = nullptr;
    bool ok = server->SelectSingleNode(child, &node) && node && node->SetText(text ? text : "");
    delete node;
    return ok;
}

template <class List, class Entry>
bool OgcServerListImpl<List, Entry>::RemoveServer(Entry* entry) {
    EndEnumeration();
    if (!entry) return false;
    // Takes out the first element with the entry's texts. The entry itself is not released and
    // stays with the caller.
    XmlNodeWrapper* server = FindServerElement(entry->GetAddress(), entry->GetDescription());
    bool ok = server && root_->RemoveChild(server, nullptr);
    delete server;
    return ok;
}

template <class List, class Entry>
bool OgcServerListImpl<List, Entry>::FirstServer(Entry** out) {
    EndEnumeration();
    if (!root_->SelectNodes("Server", &enumeration_) || !enumeration_) {
        if (out) *out = nullptr;
        return false;
    }
    // The first server is read by the same code as the later ones, so both calls share one set of
    // end conditions.
    return NextServer(out);
}

template <class List, class Entry>
bool OgcServerListImpl<List, Entry>::NextServer(Entry** out) {
    if (!out) return false;
    *out = nullptr;
    if (!enumeration_) return false;
    XmlNodeWrapper* server = nullptr;
    if (!enumeration_->NextNode(&server) || !server) {
        // Dropping the enumeration at its end makes further calls return false until FirstServer
        // starts again.
        EndEnumeration();
        return false;
    }
    *out = EntryOf(server);
    delete server;
    // False with the enumeration still open means that this Server lacked a text, not that the
    // list has ended.
    return *out != nullptr;
}

template <class List, class Entry>
bool OgcServerListImpl<List, Entry>::GetDefault(Entry** out) {
    if (!out) return false;
    *out = nullptr;
    XmlNodeWrapper* mark = nullptr;
    XmlNodeWrapper* server = nullptr;
    // The mark is a child of its Server, so the search finds the mark and steps up to the parent.
    if (root_->SelectSingleNode("Server/Default", &mark) && mark && mark->GetParent(&server) && server)
        *out = EntryOf(server);
    delete mark;
    delete server;
    return *out != nullptr;
}

template <class List, class Entry>
bool OgcServerListImpl<List, Entry>::SetDefault(Entry* entry) {
    XmlNodeWrapper* mark = nullptr;
    XmlNodeWrapper* holder = nullptr;
    // The old mark goes before the new server is looked up, so a null or unmatched entry leaves
    // the list without a default and returns false.
    if (root_->SelectSingleNode("Server/Default", &mark) && mark && mark->GetParent(&holder) && holder)
        holder->RemoveChild(mark, nullptr);
    delete mark;
    delete holder;
    if (!entry) return false;
    XmlNodeWrapper* server = FindServerElement(entry->GetAddress(), entry->GetDescription());
    XmlNodeWrapper* made = server ? document_->CreateElement("Default") : nullptr;
    bool ok = made && server->AppendChild(made);
    delete made;
    delete server;
    return ok;
}

template <class List, class Entry>
bool OgcServerListImpl<List, Entry>::Save() {
    return document_->Save(file_.c_str());
}

// The template bodies are in this file, so each pair of list and entry types in use must be
// instantiated here, or its users will not link.
template class OgcServerListImpl<WMSServerList, WMSServerEntry>;
template class OgcServerListImpl<WFSServerList, WFSServerEntry>;
