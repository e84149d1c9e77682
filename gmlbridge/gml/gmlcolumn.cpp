// The column description of a GML feature type.
#include "gmlbridge/gml/gmlcolumn.h"

#include <new>

// Keeps four spellings of a column in step: name and path, each bare and prefixed. SetName and
// SetPath reset all four, SetNamespacePrefix changes the prefix, and each ends in Rebuild, which
// puts a non-empty prefix in front again.
GMLColumnInfoEx* GMLColumnInfoEx::Create(const char* namespaceUrl) {
    try {
        auto* c = new GMLColumnInfoEx;
        c->url_ = namespaceUrl ? namespaceUrl : "";
        return c;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

GMLColumnInfoEx* GMLColumnInfoEx::Create(const GMLColumnInfoEx* other) {
    if (!other) return nullptr;
    try {
        return new GMLColumnInfoEx(*other);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void GMLColumnInfoEx::Destroy(const GMLColumnInfoEx* column) {
    delete column;
}

void GMLColumnInfoEx::SetName(const char* text) {
    name_ = text ? text : "";
    qualifiedName_ = path_ = qualifiedPath_ = name_;
    Rebuild();
}

// Cuts at the first slash only: "a/b/c" gives the name "b/c".
void GMLColumnInfoEx::SetPath(const char* text) {
    path_ = qualifiedPath_ = text ? text : "";
    const std::size_t slash = path_.find('/');
    name_ = slash == UtilString::npos ? path_ : path_.substr(slash + 1);
    qualifiedName_ = name_;
    Rebuild();
}

void GMLColumnInfoEx::SetNamespacePrefix(const char* text) {
    prefix_ = text ? text : "";
    const std::size_t colon = prefix_.find(':');
    if (colon != UtilString::npos) prefix_.resize(colon);
    Rebuild();
}

// Starts from the bare forms, so repeated calls never stack prefixes. With prefix "p", the path
// "a/b/c" becomes "p:a/p:b/c": the first two steps get it.
void GMLColumnInfoEx::Rebuild() {
    if (prefix_.empty()) return;
    const UtilString t = prefix_ + ":";
    if (!name_.empty()) qualifiedName_ = t + name_;
    if (!path_.empty()) {
        qualifiedPath_ = t + path_;
        const std::size_t slash = qualifiedPath_.find('/');
        if (slash != UtilString::npos) qualifiedPath_.insert(slash + 1, t);
    }
}
