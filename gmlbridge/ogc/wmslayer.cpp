// The WMS layer tree, its styles and its reference systems.
#include "gmlbridge/ogc/wmslayer.h"

#include <cstring>
#include <new>

#include "gmlbridge/base/utiltext.h"

// Keeps a tree of layers and answers questions about one layer or the tree below it. Styles are
// copied from the parent when a layer is constructed, boxes are looked up along the parent_ chain
// at each call, and the ancestors' reference systems are gathered only when an enumerator is asked
// for them. A layer owns its children, styles and SRS entries, while an enumerator only borrows
// the entries, so it must not outlive the layers it was filled from.
WMSSRSEntry::WMSSRSEntry(const char* text) {
    const char* colon = text ? std::strchr(text, ':') : nullptr;
    if (!colon) throw kNoColon;
    text_ = text;
    // Splits at the first colon, so "EPSG:4326" gives "EPSG" and "4326", and a second colon would
    // stay in the code.
    authority_.assign(text, static_cast<std::size_t>(colon - text));
    code_ = colon + 1;
}

bool WMSSRSEntry::GetCodeNumber(unsigned* out) {
    const char* p = code_.c_str();
    if (*p < '0' || *p > '9') return false;
    unsigned long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit, so v cannot wrap: 4294967295 passes and 4294967296 is refused.
        // Text after the leading digits is not looked at.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (out) *out = static_cast<unsigned>(v);
    return true;
}

// ---- Layers ----

WMSLayerImpl::WMSLayerImpl(WMSLayerImpl* parent, const char* title)
    : parent_(parent), title_(title ? title : "") {
    if (parent) {
        // Copies, not shared pointers: each layer deletes its own styles, and a style added to the
        // parent later does not reach this layer.
        for (WMSStyleImpl* s : parent->styles_) AddStyle(s->GetName(), s->GetTitle());
    } else {
        // A top layer starts with one unnamed style, which its descendants copy in turn, so index
        // 0, the initial selection, exists.
        AddStyle("", "");
    }
}

WMSLayerImpl::~WMSLayerImpl() {
    for (WMSLayerImpl* c : children_) delete c;
    for (WMSStyleImpl* s : styles_) delete s;
    for (WMSSRSEntry* s : srs_) delete s;
    // geographic_ comes from UtilAlloc in SetLatLonBoundingBox, so it goes back through UtilFree
    // rather than delete.
    UtilFree(&geographic_);
}

// Searches depth first, a layer before its children, so the first of several equal names in that
// order wins. *out is left untouched when nothing matches, and a null name matches nothing.
bool WMSFindLayerIn(UtilVector<WMSLayerImpl*>& layers, WMSLayer** out, const char* name) {
    for (WMSLayerImpl* child : layers) {
        if (name && std::strcmp(child->GetName(), name) == 0) {
            if (out) *out = child;
            return true;
        }
        if (WMSFindLayerIn(child->Children(), out, name)) return true;
    }
    return false;
}

unsigned WMSCountLayersIn(UtilVector<WMSLayerImpl*>& layers, bool onlyRequestable) {
    unsigned n = 0;
    for (WMSLayerImpl* child : layers) {
        n += WMSCountLayersIn(child->Children(), onlyRequestable);
        if (!onlyRequestable || child->IsRequestable()) ++n;
    }
    return n;
}

// Counts descendants at any depth but not this layer itself; GetLayerCount covers direct children
// only.
unsigned WMSLayerImpl::CountLayers(bool onlyRequestable) {
    return WMSCountLayersIn(children_, onlyRequestable);
}

bool WMSLayerImpl::FindLayer(WMSLayer** out, const char* name) {
    return WMSFindLayerIn(children_, out, name);
}

bool WMSLayerImpl::GetLayer(WMSLayer** out, unsigned index) {
    if (out) *out = index < children_.size() ? children_[index] : nullptr;
    return index < children_.size();
}

// A box inherited from an ancestor is enough here, but the subset and fixed size flags are this
// layer's own.
bool WMSLayerImpl::IsRequestable() {
    return !name_.empty() && HasLatLonBoundingBox() && !noSubsets_ && !fixedWidth_ && !fixedHeight_;
}

bool WMSLayerImpl::FindStyle(WMSStyle** out, const char* name) {
    for (WMSStyleImpl* s : styles_)
        if (name && std::strcmp(s->GetName(), name) == 0) {
            if (out) *out = s;
            return true;
        }
    return false;
}

bool WMSLayerImpl::GetStyle(WMSStyle** out, unsigned index) {
    if (out) *out = index < styles_.size() ? styles_[index] : nullptr;
    return index < styles_.size();
}

bool WMSLayerImpl::FindStyleIndex(int* index, const char* name) {
    for (std::size_t i = 0; i < styles_.size(); ++i)
        if (name && std::strcmp(styles_[i]->GetName(), name) == 0) {
            if (index) *index = static_cast<int>(i);
            return true;
        }
    return false;
}

void WMSLayerImpl::SetSelectedStyle(unsigned index) {
    if (index < styles_.size()) selectedStyle_ = static_cast<int>(index);
}

bool WMSLayerImpl::GetSRS(WMSSRSImpl** out, unsigned index) {
    if (out) *out = index < srs_.size() ? srs_[index] : nullptr;
    return index < srs_.size();
}

bool WMSLayerImpl::CreateSRSEnumerator(WMSSRSEnumerator** out, bool inherited) {
    if (!out) return false;
    auto* e = new WMSSRSEnumeratorImpl();
    *out = e;
    if (!e) return false;
    try {
        e->EnterLayer(this, inherited);
    } catch (const std::bad_alloc&) {
        delete e;
        *out = nullptr;
        return false;
    }
    return true;
}

bool WMSLayerImpl::GetLatLonBoundingBox(DRect* out) {
    if (!out) return false;
    *out = DRect{0, 0, 0, 0};
    // The nearest layer with a box wins, starting with this one; a miss leaves the zero rectangle
    // and returns false.
    for (WMSLayerImpl* l = this; l; l = l->parent_)
        if (l->geographic_) {
            *out = *l->geographic_;
            return true;
        }
    return false;
}

bool WMSLayerImpl::GetBoundingBox(const char* srs, DRect* out) {
    if (!out) return false;
    *out = DRect{0, 0, 0, 0};
    if (!srs) return false;
    // Goes on to the parent even when this layer has boxes, if none is for this exact srs text.
    for (WMSLayerImpl* l = this; l; l = l->parent_) {
        auto it = l->boxes_.find(UtilString(srs));
        if (it != l->boxes_.end()) {
            *out = it->second;
            return true;
        }
    }
    return false;
}

bool WMSLayerImpl::HasLatLonBoundingBox() {
    for (WMSLayerImpl* l = this; l; l = l->parent_)
        if (l->geographic_) return true;
    return false;
}

const char* WMSLayerImpl::SetTitle(const char* text) {
    title_ = text ? text : "";
    return title_.c_str();
}

const char* WMSLayerImpl::SetName(const char* text) {
    name_ = text ? text : "";
    return name_.c_str();
}

const char* WMSLayerImpl::SetAbstract(const char* text) {
    abstract_ = text ? text : "";
    return abstract_.c_str();
}

// Cuts the text at spaces and tabs: "EPSG:4326 NONE EPSG:3857" adds two entries. A repeated
// identifier is stored twice here and merged only in an enumerator.
const char* WMSLayerImpl::AddSRS(const char* text) {
    if (!text || !*text) return text;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        if (p == start) continue;
        UtilString piece(start, static_cast<std::size_t>(p - start));
        try {
            auto* entry = new WMSSRSEntry(piece.c_str());
            if (entry) srs_.push_back(entry);
        } catch (WMSSRSEntry::eCreateError) {
            // An identifier without a colon is left out.
        }
    }
    return text;
}

const char* WMSLayerImpl::AddStyle(const char* name, const char* title) {
    auto* s = new WMSStyleImpl(name, title);
    if (s) styles_.push_back(s);
    return name;
}

bool WMSLayerImpl::SetLatLonBoundingBox(const DRect* box) {
    if (!box) return false;
    if (!geographic_ && !UtilAlloc(sizeof(DRect), reinterpret_cast<void**>(&geographic_), true, true))
        return false;
    *geographic_ = *box;
    return true;
}

bool WMSLayerImpl::SetBoundingBox(const char* srs, const DRect* box) {
    if (!box) return true;
    boxes_[UtilString(srs ? srs : "")] = *box;
    return true;
}

// Takes ownership, since the destructor deletes the child. The constructor sets only parent_, so a
// layer is not found from above until it is appended here.
bool WMSLayerImpl::AppendChild(WMSLayerImpl* child) {
    children_.push_back(child);
    return true;
}

// ---- Sets of reference systems ----

bool WMSSRSEnumeratorImpl::Reset() {
    position_ = set_.begin();
    positioned_ = true;
    return true;
}

bool WMSSRSEnumeratorImpl::Next(WMSSRSImpl** out) {
    if (!positioned_) Reset();
    if (position_ == set_.end()) {
        if (out) *out = nullptr;
        return false;
    }
    if (out) *out = position_->second;
    ++position_;
    return true;
}

bool WMSSRSEnumeratorImpl::Contains(const char* text) {
    return text && set_.count(UtilString(text)) > 0;
}

void WMSSRSEnumeratorImpl::Enter(WMSSRSEntry* entry) {
    set_.emplace(UtilString(entry->GetText()), entry);
    // A change to the set sends the following Next back to the start; after an erase the old
    // position_ could be invalid.
    positioned_ = false;
}

void WMSSRSEnumeratorImpl::KeepCommon(WMSSRSEnumerator* other) {
    for (auto it = set_.begin(); it != set_.end();)
        it = other->Contains(it->first.c_str()) ? std::next(it) : set_.erase(it);
    positioned_ = false;
}

void WMSSRSEnumeratorImpl::EnterLayer(WMSLayerImpl* layer, bool inherited) {
    // Own entries go in before those of ancestors, so for equal texts the nearest layer's entry is
    // kept.
    for (WMSLayerImpl* l = layer; l; l = inherited ? l->Parent() : nullptr)
        for (WMSSRSEntry* e : l->OwnSRS()) Enter(e);
}
