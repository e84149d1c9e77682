// XML namespace declarations of the WFS side.
#include "gmlbridge/ogc/wfsnamespaces.h"

#include <cstring>
#include <new>

namespace {

// Only a name with a colon has a prefix: xmlns:gml gives gml, while plain xmlns gives an empty
// text, which stands for the default namespace in the sets below.
UtilString NsPrefixOfName(const UtilString& attributeName) {
    const std::size_t colon = attributeName.find(':');
    return colon == UtilString::npos ? UtilString() : attributeName.substr(colon + 1);
}

}  // namespace

NamespaceDecl::NamespaceDecl(const char* attributeName, const char* uri)
    : attributeName_(attributeName ? attributeName : ""), uri_(uri ? uri : "") {
    prefix_ = NsPrefixOfName(attributeName_);
}

// The prefix is cut again from the new name so that both stay in step; FindByPrefix and
// QualifyName read the stored prefix.
void NamespaceDecl::Rename(const UtilString& attributeName) {
    attributeName_ = attributeName;
    prefix_ = NsPrefixOfName(attributeName_);
}

// With the prefix ogc, both Filter and gml:Filter come out as ogc:Filter; under a default
// namespace both come out as Filter.
UtilString NamespaceDecl::QualifyName(const char* name) const {
    UtilString local = name ? name : "";
    const std::size_t colon = local.find(':');
    if (colon != UtilString::npos) local.erase(0, colon + 1);
    if (prefix_.empty()) return local;
    return prefix_ + ":" + local;
}

// Each declaration is copied, since either set deletes its own in the destructor.
NamespaceSet::NamespaceSet(const NamespaceSet& other) : UtilHeapObject() {
    for (const auto& d : other.decls_) decls_.emplace(d.first, new NamespaceDecl(*d.second));
}

NamespaceSet::~NamespaceSet() {
    for (auto& d : decls_) delete d.second;
}

bool NamespaceSet::Contains(const char* uri, const NamespaceDecl** out) const {
    auto it = decls_.find(UtilString(uri ? uri : ""));
    if (it == decls_.end()) return false;
    if (out) *out = it->second;
    return true;
}

// The map is keyed by URI, so a prefix is found by walking the entries. A null prefix means the
// empty one, the default namespace.
bool NamespaceSet::FindByPrefix(const char* prefix, const NamespaceDecl** out) const {
    const char* p = prefix ? prefix : "";
    for (const auto& d : decls_)
        if (d.second->Prefix() == p) {
            if (out) *out = d.second;
            return true;
        }
    return false;
}

// A prefix that already serves another URI is made unique by a counter put after the original
// name: xmlns:a becomes xmlns:a0, then xmlns:a1 if a0 is taken as well. Counting from the original
// keeps digits from piling up. A refused declaration may come back to the caller already renamed.
bool NamespaceSet::Add(NamespaceDecl* decl) {
    if (!decl) return false;
    const UtilString original = decl->AttributeName();
    for (unsigned counter = 0;; ++counter) {
        const NamespaceDecl* same = nullptr;
        if (!FindByPrefix(decl->Prefix().c_str(), &same)) {
            // One declaration a URI: the stored one stays.
            if (decls_.count(decl->Uri())) return false;
            decls_.emplace(decl->Uri(), decl);
            return true;
        }
        if (same->Uri() == decl->Uri()) return false;
        // A second default namespace cannot be given a prefix: the first stays.
        if (decl->Prefix().empty()) return false;
        decl->Rename(original + std::to_string(counter).c_str());
    }
}

// Unlike Add, the new declaration wins here, as an inner XML scope overrides an outer one. Entries
// with the same prefix are deleted first, then one with the same URI, so neither is left twice.
// The set owns decl afterwards.
bool NamespaceSet::Replace(NamespaceDecl* decl) {
    if (!decl) return false;
    for (auto it = decls_.begin(); it != decls_.end();) {
        if (it->second->Prefix() == decl->Prefix()) {
            delete it->second;
            it = decls_.erase(it);
        } else {
            ++it;
        }
    }
    auto it = decls_.find(decl->Uri());
    if (it != decls_.end()) {
        delete it->second;
        it->second = decl;
    } else {
        decls_.emplace(decl->Uri(), decl);
    }
    return true;
}

bool NamespaceSet::AddAsAttributes(XmlNodeWrapper* element) const {
    if (!element) return false;
    for (const auto& d : decls_)
        if (!element->SetAttr(d.second->AttributeName().c_str(), d.second->Uri().c_str())) return false;
    return true;
}

UtilString NamespaceSet::SelectionNamespaces(UtilString* defaultPrefix) const {
    const char* chosen = "mydns";
    // XPath 1.0 gives unprefixed names no namespace, so a default declaration needs a prefix. The
    // search stops at the first candidate that is not declared: normally xmlns='u' is written as
    // xmlns:mydns='u' and defaultPrefix becomes mydns: with its colon.
    for (const char* candidate : {"mydns", "ydns", "dns", "ns", "s"}) {
        chosen = candidate;
        if (!FindByPrefix(candidate)) break;
    }
    UtilString text;
    bool sawDefault = false;
    for (const auto& d : decls_) {
        const UtilString& name = d.second->AttributeName();
        if (name.find("xmlns") == UtilString::npos) continue;
        if (name == "xmlns") {
            text += UtilString("xmlns:") + chosen + "='" + d.second->Uri() + "' ";
            sawDefault = true;
        } else {
            text += name + "='" + d.second->Uri() + "' ";
        }
    }
    if (defaultPrefix) *defaultPrefix = sawDefault ? UtilString(chosen) + ":" : UtilString();
    return text;
}

// A name whose URI is not declared comes back unchanged, with any prefix it had.
UtilString NamespaceSet::PrefixName(const char* uri, const char* name) const {
    const NamespaceDecl* d = nullptr;
    if (!Contains(uri, &d)) return name ? name : "";
    return d->QualifyName(name);
}

UtilString NamespaceSet::PrefixOf(const char* uri) const {
    const NamespaceDecl* d = nullptr;
    return Contains(uri, &d) ? d->Prefix() : UtilString();
}

bool NamespaceSet::Ensure(const char* attributeName, const char* uri) {
    if (Contains(uri)) return true;
    auto* d = new NamespaceDecl(attributeName, uri);
    // Add can refuse, for example a second default namespace, and the declaration is then still
    // ours to delete.
    if (Add(d)) return true;
    delete d;
    return false;
}

NamespaceScopeStack::NamespaceScopeStack(NamespaceSet* first) {
    sets_.push_back(first);
}

NamespaceScopeStack::~NamespaceScopeStack() {
    // Index 0 is the set passed to the constructor and stays with the caller; the later ones were
    // made by PushScope.
    for (std::size_t i = 1; i < sets_.size(); ++i) delete sets_[i];
}

void NamespaceScopeStack::PushScope() {
    // The new scope starts as a copy of the current one, so a lookup in the top set alone also
    // sees inherited declarations, and PopScope undoes later changes by dropping the copy.
    sets_.push_back(sets_.empty() || !sets_.back() ? new NamespaceSet : new NamespaceSet(*sets_.back()));
}

void NamespaceScopeStack::PopScope() {
    if (sets_.size() < 2) return;
    delete sets_.back();
    sets_.pop_back();
}

void NamespaceScopeStack::ReadDeclarations(XmlNodeWrapper* element) {
    if (!element || sets_.empty()) return;
    UtilString name, value;
    for (std::int32_t i = 0; element->GetNamespaceAt(i, name, value); ++i) {
        if (name.find("xmlns") == UtilString::npos) continue;
        auto* decl = new NamespaceDecl(name.c_str(), value.c_str());
        // The inner scope gets its own copy, made before Add runs, because Add may rename the
        // other one. So the top set keeps the prefixes as the document writes them, while the
        // first set gathers declarations under unique prefixes.
        if (sets_.size() >= 2) sets_.back()->Replace(new NamespaceDecl(*decl));
        if (!sets_.front() || !sets_.front()->Add(decl)) delete decl;
    }
}

bool NamespaceScopeStack::FindByPrefix(const char* prefix, const NamespaceDecl** out) const {
    return !sets_.empty() && sets_.back() && sets_.back()->FindByPrefix(prefix, out);
}

bool NamespaceScopeStack::FindByUri(const char* uri, const NamespaceDecl** out) const {
    return !sets_.empty() && sets_.back() && sets_.back()->Contains(uri, out);
}

UtilString NamespaceScopeStack::SelectionNamespaces(UtilString* defaultPrefix) const {
    if (sets_.empty() || !sets_.back()) {
        if (defaultPrefix) defaultPrefix->clear();
        return UtilString();
    }
    return sets_.back()->SelectionNamespaces(defaultPrefix);
}
