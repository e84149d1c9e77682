// The writing steps of the workspace document's writers.
#include "gmlbridge/document/ovwwrite.h"

#include <cstdarg>
#include <cstdio>

#include "gmlbridge/document/ovwmodel.h"

namespace {
// Builds the workspace document element by element: a maker creates an element in one of two
// namespaces, the attribute and text steps fill it, and OvwAppend links it to a parent. These
// steps turn a null node or a false result from the XML layer into a thrown step number, so
// writers chain them without testing each one and need OvwRun around the chain. New elements come
// back in an OvwNode, which owns the wrapper while the document keeps the element.
OVXmlDocument* XmlOf(OVWDocumentImpl* doc) {
    OVXmlDocument* xml = doc ? doc->XmlDocument() : nullptr;
    OvwCheck(xml != nullptr, kOvwStepState);
    return xml;
}
}  // namespace

OvwNode OvwMake(OVWDocumentImpl* doc, const char* name) {
    OvwNode node(XmlOf(doc)->CreateElementNS(name, kOvwNamespace));
    OvwCheck(static_cast<bool>(node), kOvwStepCreate);
    return node;
}

OvwNode OvwMakeGml(OVWDocumentImpl* doc, const char* qualifiedName) {
    OvwNode node(XmlOf(doc)->CreateElementNS(qualifiedName, kOvwGmlNamespace));
    OvwCheck(static_cast<bool>(node), kOvwStepCreate);
    return node;
}

// A null value is written as an empty attribute; a null node or a refusal by SetAttr throws.
void OvwAttr(XmlNodeWrapper* node, const char* name, const char* value) {
    OvwCheck(node && node->SetAttr(name, value ? value : ""), kOvwStepAttribute);
}

void OvwAttr(XmlNodeWrapper* node, const char* name, const UtilString& value) {
    OvwAttr(node, name, value.c_str());
}

void OvwAttrNumber(XmlNodeWrapper* node, const char* name, double value) {
    OvwCheck(node && node->SetAttrDouble(name, value), kOvwStepAttribute);
}

void OvwAttrTruth(XmlNodeWrapper* node, const char* name, bool value) {
    OvwAttr(node, name, OvwTruth(value));
}

void OvwText(XmlNodeWrapper* node, const char* text) {
    OvwCheck(node && node->SetText(text ? text : ""), kOvwStepText);
}

void OvwText(XmlNodeWrapper* node, const UtilString& text) {
    OvwText(node, text.c_str());
}

void OvwNumberText(XmlNodeWrapper* node, double value) {
    OvwCheck(node && node->SetTextDouble(value), kOvwStepText);
}

void OvwAppend(XmlNodeWrapper* parent, XmlNodeWrapper* child) {
    OvwCheck(parent && child && parent->AppendChild(child), kOvwStepAppend);
}

OvwNode OvwAppendNew(OVWDocumentImpl* doc, XmlNodeWrapper* parent, const char* name) {
    OvwNode node = OvwMake(doc, name);
    OvwAppend(parent, node.get());
    return node;
}

OvwNode OvwAppendNewText(OVWDocumentImpl* doc, XmlNodeWrapper* parent, const char* name, const char* text) {
    OvwNode node = OvwMake(doc, name);
    OvwText(node.get(), text);
    OvwAppend(parent, node.get());
    return node;
}

OvwNode OvwChildAt(XmlNodeWrapper* container, int index) {
    OvwCheck(container != nullptr && index >= 0, kOvwStepState);
    XmlNodeListWrapper* list = nullptr;
    OvwCheck(container->GetChildNodes(&list), kOvwStepState);
    XmlNodeWrapper* child = nullptr;
    const bool found = list->GetItem(index, &child);
    // The list is deleted before the check below, because a throw from there would leave it
    // behind.
    delete list;
    OvwNode held(child);
    OvwCheck(found && held, kOvwStepState);
    return held;
}

UtilString OvwFormat(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length without the terminator, so 511 characters still fit the buffer
    // and 512 take the longer path.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof text)
        return UtilString(text, static_cast<std::size_t>(n));
    // A longer text (a long clause or name) is formatted again at its length.
    UtilString out(static_cast<std::size_t>(n < 0 ? 0 : n), '\0');
    if (n > 0) {
        // The first pass used up args, so it is started again; size() + 1 lets the terminator land
        // on the string's own closing null.
        va_start(args, format);
        std::vsnprintf(out.data(), out.size() + 1, format, args);
        va_end(args);
    }
    return out;
}
