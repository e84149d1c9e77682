#pragma once
// What the writers of the XML workspace document share inside the library:
// the format's fixed texts, the holder of an element wrapper, and the writing
// steps. Every step whose result is false throws the negative number of its
// kind of step; the operation that holds it catches that number (OvwRun),
// its holders release their wrappers, and it answers false with what it had
// appended left in the document. CodespaceFactory::eCodespaceError is never
// caught: it reaches the operation's caller.
#include <cstdint>
#include <new>
#include <utility>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/base/xmllayer.h"

class OVWDocumentImpl;

// The shared vocabulary of the format.
inline constexpr char kOvwVersion[] = "OVX_WorkSpace_1_0";
inline constexpr char kOvwNamespace[] = "http://www.orvane.org/ovx";
inline constexpr char kOvwGmlNamespace[] = "http://www.opengis.net/gml";
inline constexpr char kOvwPrefix[] = "ovx";
inline constexpr char kOvwGmlPrefix[] = "gml";
inline constexpr char kOvwXmlns[] = "xmlns";
inline constexpr char kOvwGmlPoint[] = "gml:Point";
inline constexpr char kOvwGmlCoordinates[] = "gml:coordinates";
inline constexpr char kOvwSrsName[] = "srsName";
inline constexpr char kOvwId[] = "id";
inline constexpr char kOvwName[] = "name";
inline constexpr char kOvwAlias[] = "alias";
inline constexpr char kOvwUom[] = "uom";
inline constexpr char kOvwRef[] = "ref";
inline constexpr char kOvwReadOnly[] = "readOnly";
inline constexpr char kOvwVersionAttr[] = "version";
inline constexpr char kOvwDateAttr[] = "date";
inline constexpr char kOvwTrue[] = "true";
inline constexpr char kOvwFalse[] = "false";
inline constexpr char kOvwCodespacePrefix[] = "orvane:";

inline const char* OvwTruth(bool value) {
    return value ? kOvwTrue : kOvwFalse;
}

// The kinds of writing step, the numbers a failing one throws.
enum : int {
    kOvwStepCreate = -1,
    kOvwStepAttribute = -2,
    kOvwStepText = -3,
    kOvwStepAppend = -4,
    kOvwStepStyle = -5,
    kOvwStepState = -6,
};

inline void OvwCheck(bool ok, int step) {
    if (!ok) throw step;
}

// One element wrapper, released when the holder goes; the element stays in
// its document.
class OvwNode {
  public:
    OvwNode() = default;
    explicit OvwNode(XmlNodeWrapper* node) : node_(node) {}
    ~OvwNode() { delete node_; }
    OvwNode(OvwNode&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
    OvwNode& operator=(OvwNode&& other) noexcept {
        if (this != &other) {
            delete node_;
            node_ = other.node_;
            other.node_ = nullptr;
        }
        return *this;
    }
    OvwNode(const OvwNode&) = delete;
    OvwNode& operator=(const OvwNode&) = delete;

    XmlNodeWrapper* get() const { return node_; }
    XmlNodeWrapper* operator->() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }
    void Reset(XmlNodeWrapper* node = nullptr) {
        delete node_;
        node_ = node;
    }
    XmlNodeWrapper* Take() {
        XmlNodeWrapper* node = node_;
        node_ = nullptr;
        return node;
    }

  private:
    XmlNodeWrapper* node_ = nullptr;
};

// Runs an operation's steps: true when they all succeeded, false when one
// threw its step number or the heap gave out.
template <class Body>
bool OvwRun(Body&& body) {
    try {
        body();
        return true;
    } catch (int) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The steps. An element is created in the maker's namespace (or the GML
// namespace for the GML names); a number text is the XML layer's general
// form, a number attribute the layer's own conversion ("1", "0", "0.5").
OvwNode OvwMake(OVWDocumentImpl* doc, const char* name);
OvwNode OvwMakeGml(OVWDocumentImpl* doc, const char* qualifiedName);
void OvwAttr(XmlNodeWrapper* node, const char* name, const char* value);
void OvwAttr(XmlNodeWrapper* node, const char* name, const UtilString& value);
void OvwAttrNumber(XmlNodeWrapper* node, const char* name, double value);
void OvwAttrTruth(XmlNodeWrapper* node, const char* name, bool value);
void OvwText(XmlNodeWrapper* node, const char* text);
void OvwText(XmlNodeWrapper* node, const UtilString& text);
void OvwNumberText(XmlNodeWrapper* node, double value);
void OvwAppend(XmlNodeWrapper* parent, XmlNodeWrapper* child);
// A new element appended to the parent at once, with an optional text.
OvwNode OvwAppendNew(OVWDocumentImpl* doc, XmlNodeWrapper* parent, const char* name);
OvwNode OvwAppendNewText(OVWDocumentImpl* doc, XmlNodeWrapper* parent, const char* name, const char* text);
// The child at a position (from 0) of a container; throws when there is none.
OvwNode OvwChildAt(XmlNodeWrapper* container, int index);
// printf into a text of the library's heap.
UtilString OvwFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Creates a writer object; the constructor's eCreateError and a heap without
// room give false and a null object.
template <class Impl, class Interface, class... Args>
bool OvwCreateObject(Interface** out, Args&&... args) {
    if (!out) return false;
    *out = nullptr;
    Impl* made = nullptr;
    try {
        made = new Impl(std::forward<Args>(args)...);
    } catch (typename Impl::eCreateError) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    *out = made;
    return made != nullptr;
}
