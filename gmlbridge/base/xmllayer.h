#pragma once
// The GML library's XML access layer: every XML document the library reads
// or writes goes through these wrappers of documents, nodes, node lists,
// attribute maps and the streaming reader. Texts given to the layer are in
// the library's character set and reach the parser as UTF-8; texts read from
// a document come back in the library's set (a character the set lacks
// becomes its replacement character). Every wrapper an operation hands out
// is the caller's, who deletes it; deleting a node wrapper leaves the node in
// its document, and a document lives while any wrapper of it does.
//
// The parser beneath is platform/xml (libxml2): a document can never make the
// library open a file or a URL (docs/gmlbridge.md).
#include <cstdint>

#include "gmlbridge/base/heap.h"
#include "platform/xml/xml.h"

class XmlNodeWrapper;
class XmlNodeListWrapper;
class XmlAttributeMapWrapper;
class XmlSaxReaderWrapper;

// Error codes of the layer (severity 4) and their messages.
enum : int { kXmlErrorCreate = 201, kXmlErrorLoad = 202, kXmlErrorSave = 203, kXmlErrorSaveDenied = 204 };

class OVXmlDocument : public UtilHeapObject {
  public:
    virtual ~OVXmlDocument() = default;
    // Reads a local file. On failure: false, error 202 with the parser's
    // reason, and *parseError set. Outside resources are never read and no
    // DTD is loaded, whatever validate and resolveExternals say.
    virtual bool Load(const char* path, bool* parseError, bool validate, bool resolveExternals) = 0;
    // Writes the document (error 204 when access is denied, else 203).
    virtual bool Save(const char* destination) = 0;
    virtual XmlNodeWrapper* CreateElementNS(const char* name, const char* namespaceUri) = 0;
    virtual XmlNodeWrapper* CreateElement(const char* name) = 0;
    // "a/b c" makes the document element a, its child b and b's child c;
    // the innermost. Delimiters null: blank and "/".
    virtual XmlNodeWrapper* CreateElementPath(const char* path, const char* delimiters) = 0;
    virtual XmlNodeWrapper* CreateProcessingInstruction(const char* target, const char* data) = 0;
    virtual bool GetDocumentElement(XmlNodeWrapper** out) = 0;
    // "SelectionLanguage" ("XPath") and "SelectionNamespaces" (the prefix
    // declarations XPath selections resolve).
    virtual bool SetProperty(const char* name, const char* value) = 0;
    virtual bool AppendChild(XmlNodeWrapper* node) = 0;
    // The document beneath, with a reference the caller releases (XmlDocRelease).
    virtual bool GetDomDocument(XmlDoc** out) = 0;
};

// A node of a document and a reference to its document, held together.
struct XmlNodeHold {
    XmlDoc* doc = nullptr;
    XmlNode* node = nullptr;
    XmlNodeHold() = default;
    XmlNodeHold(const XmlNodeHold&) = delete;
    XmlNodeHold& operator=(const XmlNodeHold&) = delete;
    ~XmlNodeHold() { XmlDocRelease(doc); }
};

class XmlNodeWrapper : public UtilHeapObject {
  public:
    virtual ~XmlNodeWrapper() = default;
    virtual bool GetNameInto(char* buffer, std::uint32_t size) = 0;
    virtual bool GetName(UtilString& out) = 0;
    virtual bool GetNodeType(int& out) = 0;
    virtual bool GetText(UtilString& out) = 0;
    virtual bool GetTextULong(std::uint32_t& out) = 0;
    virtual bool GetTextUInt(std::uint32_t& out) = 0;
    virtual bool GetTextUnsigned(std::uint32_t& out) = 0;
    // "true" and "false" in any case, else a 32-bit integer (not 0: true);
    // throws the int 1 for a text that is neither.
    virtual bool GetTextBool(bool& out) = 0;
    virtual bool GetTextShort(std::int16_t& out) = 0;
    virtual bool GetTextInt(std::int32_t& out) = 0;
    virtual bool GetTextLong(std::int32_t& out) = 0;
    virtual bool GetTextDouble(double& out) = 0;
    virtual bool GetTextInto(char* buffer, std::uint32_t size) = 0;
    virtual bool GetTextString(UtilString& out) = 0;
    virtual bool GetAttrULong(const char* name, std::uint32_t& out) = 0;
    virtual bool GetAttrDouble(const char* name, double& out) = 0;
    virtual bool GetAttrString(const char* name, UtilString& out) = 0;
    virtual bool GetFirstChild(XmlNodeWrapper** out) = 0;
    virtual bool GetLastChild(XmlNodeWrapper** out) = 0;
    virtual bool GetPreviousSibling(XmlNodeWrapper** out) = 0;
    virtual bool GetNextSibling(XmlNodeWrapper** out) = 0;
    virtual bool HasChildNodes() = 0;
    virtual bool GetParent(XmlNodeWrapper** out) = 0;
    // The live list of the children.
    virtual bool GetChildNodes(XmlNodeListWrapper** out) = 0;
    virtual bool GetAttributes(XmlAttributeMapWrapper** out) = 0;
    virtual bool SelectSingleNode(const char* xpath, XmlNodeWrapper** out) = 0;
    virtual bool SelectNodes(const char* xpath, XmlNodeListWrapper** out) = 0;
    virtual bool AppendChild(XmlNodeWrapper* node) = 0;
    virtual bool RemoveChild(XmlNodeWrapper* node, XmlNodeWrapper** removed) = 0;
    virtual bool PrependChild(XmlNodeWrapper* node) = 0;
    virtual bool InsertBefore(XmlNodeWrapper* node, XmlNodeWrapper* reference) = 0;
    virtual bool Clone(XmlNodeWrapper** out, bool deep) = 0;
    virtual bool SetTextHex(std::uint32_t value) = 0;
    virtual bool SetTextDouble(double value) = 0;
    virtual bool SetText(const char* text) = 0;
    virtual bool SetAttrUInt(const char* name, std::uint32_t value) = 0;
    virtual bool SetAttr(const char* name, const char* value) = 0;
    virtual bool SetAttrDouble(const char* name, double value) = 0;
    // The namespace declarations of an element ("xmlns", "xmlns:p"), which
    // the attribute getters by name answer too, as the DOM has them.
    virtual std::int32_t GetNamespaceCount() = 0;
    virtual bool GetNamespaceAt(std::int32_t index, UtilString& name, UtilString& uri) = 0;
};

class XmlNodeListWrapper : public UtilHeapObject {
  public:
    virtual ~XmlNodeListWrapper() = default;
    virtual bool GetItem(std::int32_t index, XmlNodeWrapper** out) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual std::int32_t GetLength() = 0;
    virtual bool NextNode(XmlNodeWrapper** out) = 0;
    virtual int Reset() = 0;
};

class XmlAttributeMapWrapper : public UtilHeapObject {
  public:
    virtual ~XmlAttributeMapWrapper() = default;
    virtual bool GetNamedItem(const char* name, XmlNodeWrapper** out) = 0;
    virtual bool GetItem(std::int32_t index, XmlNodeWrapper** out) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual std::int32_t GetLength() = 0;
    virtual bool NextNode(XmlNodeWrapper** out) = 0;
    virtual int Reset() = 0;
};

// The streaming reader. The caller's handlers receive the document's texts
// as UTF-8; ParseURL takes the location of a local file (UTF-8) and answers
// 0 for a whole document, else the code a handler answered to stop it or the
// parser's code of the failure.
class XmlSaxReaderWrapper : public UtilHeapObject {
  public:
    virtual ~XmlSaxReaderWrapper() = default;
    virtual int GetContentHandler(XmlSaxContentHandler** out) = 0;
    virtual int PutContentHandler(XmlSaxContentHandler* handler) = 0;
    virtual int GetErrorHandler(XmlSaxErrorHandler** out) = 0;
    virtual int PutErrorHandler(XmlSaxErrorHandler* handler) = 0;
    virtual int ParseURL(const char* location) = 0;
};

// A new empty document (null after error 201 when it cannot be made).
OVXmlDocument* CreateXmlDocument();
// A new streaming reader; the text (the document's location) is not used:
// ParseURL is given it.
XmlSaxReaderWrapper* CreateSaxReader(const char* text);

// What only the layer itself reaches: the implementations' own operations.
class OVXmlDocumentImpl;
class XmlNodeWrapperImpl;
