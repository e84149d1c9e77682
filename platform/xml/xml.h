#pragma once
// XML over libxml2: documents read into a tree and written back, XPath
// selection with namespace prefixes, and reading as a stream of events
// through a handler of our own. Every libxml2 call of the tree is in this
// folder. Texts are UTF-8 throughout; file names are the system's (UTF-8).
//
// A document can never make the parser open a file or a URL: locations are
// read by this layer itself and only from local files, no DTD is loaded, no
// outside entity is read and the network is never used. A document whose DTD
// names an outside subset or declares an entity is refused before any entity
// could be expanded. Text nodes of white space alone between elements are
// not kept (unless xml:space="preserve" says so), as the program's documents
// expect of an XML tree.
#include <cstddef>
#include <string>
#include <vector>

// A document with every node it keeps alive; counted references.
struct XmlDoc;
// A node of a document: valid while a reference to its document is held.
// Nodes are never freed while the document lives: a node taken out of the
// tree or made and never placed stays until the document goes.
struct XmlNode;

// The node kinds, numbered as the DOM numbers them.
enum XmlNodeKind : int {
    kXmlElementNode = 1,
    kXmlAttributeNode = 2,
    kXmlTextNode = 3,
    kXmlCDataNode = 4,
    kXmlEntityRefNode = 5,
    kXmlPINode = 7,
    kXmlCommentNode = 8,
    kXmlDocumentNode = 9,
    kXmlDocTypeNode = 10,
    kXmlFragmentNode = 11,
};

// ---- Documents ----
XmlDoc* XmlDocCreate();
XmlDoc* XmlDocRetain(XmlDoc* doc);
void XmlDocRelease(XmlDoc* doc);
// The document a node belongs to (no reference is taken).
XmlDoc* XmlDocOf(const XmlNode* node);
// Reads a local file (a "scheme://" location is refused) or text in memory
// into the document, replacing what it held (its nodes stay valid until the
// document goes). False with the parser's reason; *parseError tells a
// document that is not well-formed or was refused from a file that could
// not be read.
bool XmlDocLoadFile(XmlDoc* doc, const char* path, std::string* reason, bool* parseError);
bool XmlDocLoadMemory(XmlDoc* doc, const char* data, std::size_t size, std::string* reason, bool* parseError);
// Writes the document: with the encoding, version and standalone of an "xml"
// processing instruction among its top nodes (which is itself not written
// as a node), or of the file it was read from; UTF-8 without a declaration
// otherwise. The file is written beside and renamed over the old one. 0 on
// success, else the errno of the failure (EACCES or EPERM: access denied).
int XmlDocSave(XmlDoc* doc, const char* path);
bool XmlDocSaveToString(XmlDoc* doc, std::string* out);
XmlNode* XmlDocNode(XmlDoc* doc);
XmlNode* XmlDocRoot(XmlDoc* doc);
// A new element (its qualified name, in a namespace or none) or processing
// instruction of the document, not placed in the tree.
XmlNode* XmlDocCreateElement(XmlDoc* doc, const char* qualifiedName, const char* namespaceUri);
XmlNode* XmlDocCreatePI(XmlDoc* doc, const char* target, const char* data);
// The namespace prefixes XPath selections resolve: declarations as
// attributes are written, "xmlns:wfs='http://www.opengis.net/wfs' ...". False
// for a text that is not such a list.
bool XmlDocSetNamespaces(XmlDoc* doc, const char* declarations);

// ---- Nodes ----
int XmlNodeKindOf(const XmlNode* node);
// The qualified name (prefix included); "#text", "#comment" and so on for
// the nodes without one.
std::string XmlNodeName(const XmlNode* node);
// The DOM text: for an element all the text below it joined, for an
// attribute its value, for the other kinds their content.
std::string XmlNodeText(const XmlNode* node);
// An element's content becomes the one text; another node's value the text.
bool XmlNodeSetText(XmlNode* node, const char* text);
XmlNode* XmlNodeFirstChild(const XmlNode* node);
XmlNode* XmlNodeLastChild(const XmlNode* node);
XmlNode* XmlNodePrevious(const XmlNode* node);
XmlNode* XmlNodeNext(const XmlNode* node);
XmlNode* XmlNodeParent(const XmlNode* node);
int XmlNodeChildCount(const XmlNode* node);
XmlNode* XmlNodeChildAt(const XmlNode* node, int index);
// Attributes of an element (attribute nodes); -1 for a node that has none.
int XmlNodeAttributeCount(const XmlNode* node);
XmlNode* XmlNodeAttributeAt(const XmlNode* node, int index);
XmlNode* XmlNodeAttributeNamed(const XmlNode* node, const char* qualifiedName);
// The namespace declarations made on an element, as the DOM shows them among
// its attributes: the name ("xmlns" or "xmlns:prefix") and the URI of each,
// in the order written. -1 for a node that is no element.
int XmlNodeNamespaceCount(const XmlNode* node);
bool XmlNodeNamespaceAt(const XmlNode* node, int index, std::string* name, std::string* uri);
// Sets or replaces an attribute of an element; "xmlns" and "xmlns:p"
// declare a namespace.
bool XmlNodeSetAttribute(XmlNode* element, const char* qualifiedName, const char* value);
// Places child as the last child of parent, or before ref (a child of
// parent). A node of another document is placed as a deep copy of it.
bool XmlNodeAppendChild(XmlNode* parent, XmlNode* child);
bool XmlNodeInsertBefore(XmlNode* parent, XmlNode* child, XmlNode* ref);
bool XmlNodeRemoveChild(XmlNode* parent, XmlNode* child);
XmlNode* XmlNodeClone(const XmlNode* node, bool deep);

// XPath 1.0 from the context node, with the document's namespace prefixes:
// the nodes selected, in document order. False, with the reason, for an
// expression that does not parse or selects no node set.
bool XmlSelect(XmlNode* context, const char* xpath, std::vector<XmlNode*>* out, std::string* reason);

// ---- Reading as events ----
struct XmlSaxAttribute {
    const char* uri;  // empty when none
    const char* localName;
    const char* qualifiedName;
    const char* value;
    std::size_t valueLength;
};

// The caller's handler. Each call answers 0 to go on; anything else stops
// the reading, and the parse answers that code.
class XmlSaxContentHandler {
  public:
    virtual ~XmlSaxContentHandler() = default;
    virtual int StartDocument() { return 0; }
    virtual int EndDocument() { return 0; }
    virtual int StartElement(const char* uri, const char* localName, const char* qualifiedName,
                             const XmlSaxAttribute* attributes, int count) = 0;
    virtual int EndElement(const char* uri, const char* localName, const char* qualifiedName) = 0;
    // Character data (a text of length bytes, not terminated).
    virtual int Characters(const char* text, std::size_t length) = 0;
    virtual int ProcessingInstruction(const char* /*target*/, const char* /*data*/) { return 0; }
};

class XmlSaxErrorHandler {
  public:
    virtual ~XmlSaxErrorHandler() = default;
    virtual int Error(int /*line*/, int /*column*/, const char* /*message*/) { return 0; }
    virtual int FatalError(int line, int column, const char* message) = 0;
    virtual int Warning(int /*line*/, int /*column*/, const char* /*message*/) { return 0; }
};

// Reads a local file as events (a "scheme://" location is refused). 0 when
// the whole document was read; else the code a handler answered to stop, or
// the parser's code of the failure (a refused document: kXmlSaxRefused;
// a file that cannot be read: kXmlSaxUnreadable).
constexpr int kXmlSaxRefused = -1001;
constexpr int kXmlSaxUnreadable = -1002;
int XmlSaxParseFile(const char* path, XmlSaxContentHandler* content, XmlSaxErrorHandler* errors);
int XmlSaxParseMemory(const char* data, std::size_t size, XmlSaxContentHandler* content,
                      XmlSaxErrorHandler* errors);
