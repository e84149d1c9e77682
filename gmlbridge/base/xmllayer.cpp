// The XML access layer over platform/xml.
#include "gmlbridge/base/xmllayer.h"

#include <errno.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/path.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/utiltext.h"
#include "res/lexids.h"

namespace {
// The library's texts to the parser's and back.
std::string ToUtf8(const char* text) {
    // Null becomes an empty text, so the setters below treat a null value as "".
    return CsTextToUtf8(text ? text : "", -1, UtilGetCodePage());
}

// False comes only from failed memory, which is caught here so that the getters can report it as a
// plain failure.
bool FromUtf8(const std::string& text, UtilString& out) {
    try {
        const std::string own =
            CsTextFromUtf8(text.data(), static_cast<std::ptrdiff_t>(text.size()), UtilGetCodePage(), nullptr);
        out.assign(own.data(), own.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A local path in the library's set as the system names the file.
std::string OsPath(const char* path) {
    // A path too long for the fixed buffers skips the separator and case steps and is merely
    // converted.
    if (std::strlen(path) >= static_cast<std::size_t>(kPathSize)) return ToUtf8(path);
    char fixed[kPathSize];
    UtilStrCopyN(fixed, path, sizeof fixed);
    PathFixSeparators(fixed);
    char found[kPathSize];
    // Without a match, as when Save names a new file, the path with its separators fixed is used.
    const char* use = PathFindCase(fixed, found, sizeof found) ? found : fixed;
    // Larger than the path buffer because one byte of the library's set can take several in the
    // system's form.
    char os[kPathSize * 4];
    return PathToOs(use, os, sizeof os) ? std::string(os) : ToUtf8(use);
}

// Declared ahead because Out needs it, while its body needs the complete wrapper class, whose
// methods in turn use Out.
XmlNodeWrapper* Wrap(XmlNode* node);

// Common ending of the methods that hand out a node. A null node sets the caller's pointer to null
// and gives false; otherwise the caller receives a new wrapper and must delete it.
bool Out(XmlNodeWrapper** out, XmlNode* node) {
    if (!out) return false;
    *out = node ? Wrap(node) : nullptr;
    return *out != nullptr;
}
}  // namespace

// ---- Nodes ----

class XmlNodeWrapperImpl final : public XmlNodeWrapper {
  public:
    // The node belongs to its document, so the wrapper holds a reference to the document to keep
    // the node pointer valid, even after the document's own wrapper is deleted. The node must not
    // be null; Out checks that before wrapping.
    explicit XmlNodeWrapperImpl(XmlNode* node) : doc_(XmlDocRetain(XmlDocOf(node))), node_(node) {}
    ~XmlNodeWrapperImpl() override { XmlDocRelease(doc_); }
    // A copy would release the same document reference a second time, so copying is ruled out.
    XmlNodeWrapperImpl(const XmlNodeWrapperImpl&) = delete;
    XmlNodeWrapperImpl& operator=(const XmlNodeWrapperImpl&) = delete;

    // True tells that the name could be read, even if there was no buffer or the name was cut to
    // fit it.
    bool GetNameInto(char* buffer, std::uint32_t size) override {
        UtilString name;
        if (!GetName(name)) return false;
        if (buffer && size) UtilStrCopyN(buffer, name.c_str(), size);
        return true;
    }
    bool GetName(UtilString& out) override { return FromUtf8(XmlNodeName(node_), out); }
    // Kind 0 stands for no usable type and counts as failure; SetText refuses such a node as well.
    bool GetNodeType(int& out) override {
        out = XmlNodeKindOf(node_);
        return out != 0;
    }
    bool GetText(UtilString& out) override { return FromUtf8(XmlNodeText(node_), out); }
    // The typed getters take the node's text through GetTextString and then parse it, so they fail
    // both for an unreadable text and for one that does not parse.
    bool GetTextULong(std::uint32_t& out) override {
        UtilString t;
        return GetTextString(t) && UtilParseUnsigned(t.c_str(), &out, nullptr, 10);
    }
    bool GetTextUInt(std::uint32_t& out) override { return GetTextULong(out); }
    bool GetTextUnsigned(std::uint32_t& out) override {
        UtilString t;
        return GetTextString(t) && UtilParseUnsigned10(t.c_str(), &out, nullptr);
    }
    // Accepts "true" and "false" in any case, else a number: "0" is false and "2" is true. A text
    // that is neither, such as "yes", throws the int 1 instead of returning false, so callers must
    // be ready to catch it as well as to test the result.
    bool GetTextBool(bool& out) override {
        UtilString t;
        if (!GetTextString(t)) return false;
        if (strcasecmp(t.c_str(), "true") == 0) {
            out = true;
        } else if (strcasecmp(t.c_str(), "false") == 0) {
            out = false;
        } else {
            std::int32_t n = 0;
            if (!UtilParseInt32(t.c_str(), &n, nullptr)) throw 1;
            out = n != 0;
        }
        return true;
    }
    bool GetTextShort(std::int16_t& out) override {
        UtilString t;
        std::int32_t n = 0;
        // Parsed as 32 bits with the limits of 16, so 40000 is refused rather than wrapped to a
        // negative number.
        bool ok = GetTextString(t) && UtilParseLongRange(t.c_str(), &n, nullptr, -32768, 32767);
        // Written on failure too, unlike in GetTextInt: out becomes 0 when the text cannot be
        // read, so a default set beforehand is lost.
        out = static_cast<std::int16_t>(n);
        return ok;
    }
    bool GetTextInt(std::int32_t& out) override {
        UtilString t;
        return GetTextString(t) && UtilParseInt32(t.c_str(), &out, nullptr);
    }
    bool GetTextLong(std::int32_t& out) override { return GetTextInt(out); }
    bool GetTextDouble(double& out) override {
        UtilString t;
        return GetTextString(t) && UtilParseDoubleLocale(t.c_str(), &out, nullptr);
    }
    bool GetTextInto(char* buffer, std::uint32_t size) override {
        UtilString t;
        if (!GetTextString(t)) return false;
        if (buffer && size) UtilStrCopyN(buffer, t.c_str(), size);
        return true;
    }
    bool GetTextString(UtilString& out) override { return GetText(out); }
    bool GetAttrULong(const char* name, std::uint32_t& out) override {
        // Attribute gives a wrapper owned here, or null, which delete accepts. The value is copied
        // to out before the wrapper goes.
        XmlNodeWrapper* a = Attribute(name);
        bool ok = a && a->GetTextULong(out);
        delete a;
        return ok;
    }
    bool GetAttrDouble(const char* name, double& out) override {
        XmlNodeWrapper* a = Attribute(name);
        bool ok = a && a->GetTextDouble(out);
        delete a;
        return ok;
    }
    bool GetAttrString(const char* name, UtilString& out) override {
        XmlNodeWrapper* a = Attribute(name);
        bool ok = a && a->GetTextString(out);
        delete a;
        // Namespace declarations are looked up apart from the attributes. The test on the sixth
        // character lets "xmlns" and "xmlns:gml" through but not "xmlnsfoo".
        if (!ok && name && std::strncmp(name, "xmlns", 5) == 0 && (name[5] == ':' || name[5] == '\0')) {
            UtilString n, uri;
            // Runs until a match or until GetNamespaceAt fails past the last declaration. Whole
            // names are compared, so the list's names must carry their "xmlns" part.
            for (std::int32_t i = 0; !ok && GetNamespaceAt(i, n, uri); ++i)
                if (n == name) {
                    out = uri;
                    ok = true;
                }
        }
        return ok;
    }
    std::int32_t GetNamespaceCount() override { return XmlNodeNamespaceCount(node_); }
    // Read as UTF-8 first and then converted. False can mean an index without a declaration or a
    // failed conversion, and in the latter case name may already be filled.
    bool GetNamespaceAt(std::int32_t index, UtilString& name, UtilString& uri) override {
        std::string n, u;
        return XmlNodeNamespaceAt(node_, index, &n, &u) && FromUtf8(n, name) && FromUtf8(u, uri);
    }
    bool GetFirstChild(XmlNodeWrapper** out) override { return Out(out, XmlNodeFirstChild(node_)); }
    bool GetLastChild(XmlNodeWrapper** out) override { return Out(out, XmlNodeLastChild(node_)); }
    bool GetPreviousSibling(XmlNodeWrapper** out) override { return Out(out, XmlNodePrevious(node_)); }
    bool GetNextSibling(XmlNodeWrapper** out) override { return Out(out, XmlNodeNext(node_)); }
    bool HasChildNodes() override { return XmlNodeFirstChild(node_) != nullptr; }
    bool GetParent(XmlNodeWrapper** out) override { return Out(out, XmlNodeParent(node_)); }
    bool GetChildNodes(XmlNodeListWrapper** out) override;
    bool GetAttributes(XmlAttributeMapWrapper** out) override;
    // A faulty expression and one without a match look the same to the caller: null and false.
    // SelectNodes tells them apart, since no match gives it an empty list and true.
    bool SelectSingleNode(const char* xpath, XmlNodeWrapper** out) override {
        std::vector<XmlNode*> found;
        std::string why;
        if (!XmlSelect(node_, ToUtf8(xpath).c_str(), &found, &why) || found.empty()) return Out(out, nullptr);
        return Out(out, found.front());
    }
    bool SelectNodes(const char* xpath, XmlNodeListWrapper** out) override;
    // Hangs the wrapped node into the tree but does not take over the wrapper, which the caller
    // still deletes. The hold keeps a reference to the node's document during the call.
    bool AppendChild(XmlNodeWrapper* node) override {
        XmlNodeHold hold;
        return node && XmlNodeAppendChild(node_, Node(node, hold));
    }
    bool RemoveChild(XmlNodeWrapper* node, XmlNodeWrapper** removed) override {
        XmlNodeHold hold;
        XmlNode* child = node ? Node(node, hold) : nullptr;
        bool ok = child && XmlNodeRemoveChild(node_, child);
        // The caller gets a second, separate wrapper for the removed node, or null if the removal
        // failed. Both wrappers need deleting.
        if (removed) Out(removed, ok ? child : nullptr);
        return ok;
    }
    bool PrependChild(XmlNodeWrapper* node) override {
        XmlNodeHold hold;
        if (!node) return false;
        XmlNode* first = XmlNodeFirstChild(node_);
        // Without a first child there is nothing to insert before, so the node is appended.
        return first ? XmlNodeInsertBefore(node_, Node(node, hold), first)
                     : XmlNodeAppendChild(node_, Node(node, hold));
    }
    bool InsertBefore(XmlNodeWrapper* node, XmlNodeWrapper* reference) override {
        // Two holders, because GetDomNode releases whatever its holder had: sharing one would drop
        // the first node's reference while it is still needed.
        XmlNodeHold a, b;
        return node && reference && XmlNodeInsertBefore(node_, Node(node, a), Node(reference, b));
    }
    bool Clone(XmlNodeWrapper** out, bool deep) override { return Out(out, XmlNodeClone(node_, deep)); }
    bool SetTextHex(std::uint32_t value) override {
        // Ten digits and a terminator are the longest case, 4294967295. The value 255 is written
        // as FF on an element and as 255 on an attribute, so GetTextULong, which reads base 10,
        // does not read an element's FF back as 255.
        char text[16];
        // An element's text is the hexadecimal form; another node takes the number itself.
        std::snprintf(text, sizeof text, XmlNodeKindOf(node_) == kXmlElementNode ? "%X" : "%u",
                      static_cast<unsigned>(value));
        return SetText(text);
    }
    bool SetTextDouble(double value) override {
        char text[45];
        // An element's number goes through the library's formatter with automatic precision in the
        // general form and no width; other nodes get 15 significant digits from the C library.
        if (XmlNodeKindOf(node_) == kXmlElementNode)
            UtilFormatDouble(value, text, sizeof text, false, -1, 3, -1);
        else
            std::snprintf(text, sizeof text, "%.15g", value);
        return SetText(text);
    }
    bool SetText(const char* text) override {
        if (XmlNodeKindOf(node_) == 0) return false;
        return XmlNodeSetText(node_, ToUtf8(text).c_str());
    }
    bool SetAttrUInt(const char* name, std::uint32_t value) override {
        char text[16];
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
        return SetAttr(name, text);
    }
    // Elements alone take attributes; on other nodes this fails before the parser is called.
    // SetAttrUInt and SetAttrDouble end here too.
    bool SetAttr(const char* name, const char* value) override {
        return XmlNodeKindOf(node_) == kXmlElementNode &&
               XmlNodeSetAttribute(node_, ToUtf8(name).c_str(), ToUtf8(value).c_str());
    }
    bool SetAttrDouble(const char* name, double value) override {
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", value);
        return SetAttr(name, text);
    }

    // The wrapped node, with a reference to its document held by the holder.
    XmlNode* GetDomNode(XmlNodeHold& holder) {
        // Releasing first is harmless even if the holder already has this same document, because
        // the wrapper's own reference keeps it alive.
        XmlDocRelease(holder.doc);
        holder.doc = XmlDocRetain(doc_);
        holder.node = node_;
        return node_;
    }

  private:
    // The cast is unchecked: it rests on XmlNodeWrapper objects being XmlNodeWrapperImpl. Another
    // implementation of the interface passed in here would break it.
    static XmlNode* Node(XmlNodeWrapper* wrapper, XmlNodeHold& hold) {
        return static_cast<XmlNodeWrapperImpl*>(wrapper)->GetDomNode(hold);
    }
    // Looks the attribute up through a short-lived map. The item may outlive the map because it
    // holds its own document reference; the caller deletes it.
    XmlNodeWrapper* Attribute(const char* name) {
        XmlAttributeMapWrapper* map = nullptr;
        XmlNodeWrapper* item = nullptr;
        if (GetAttributes(&map)) map->GetNamedItem(name, &item);
        delete map;
        return item;
    }
    XmlDoc* doc_;
    // Not owned: valid as long as doc_ is held.
    XmlNode* node_;
};

namespace {
XmlNodeWrapper* Wrap(XmlNode* node) {
    return new XmlNodeWrapperImpl(node);
}

// A list of nodes: the live children of a node, or the nodes a selection gave.
class XmlNodeListWrapperImpl final : public XmlNodeListWrapper {
  public:
    // With live set, parent is the node whose children are listed and selected stays unused.
    // Otherwise parent is the node the selection started from and serves to find the document to
    // hold.
    XmlNodeListWrapperImpl(XmlNode* parent, std::vector<XmlNode*> selected, bool live)
        : doc_(XmlDocRetain(XmlDocOf(parent))),
          parent_(parent),
          selected_(std::move(selected)),
          live_(live) {}
    ~XmlNodeListWrapperImpl() override { XmlDocRelease(doc_); }
    XmlNodeListWrapperImpl(const XmlNodeListWrapperImpl&) = delete;
    XmlNodeListWrapperImpl& operator=(const XmlNodeListWrapperImpl&) = delete;
    bool GetItem(std::int32_t index, XmlNodeWrapper** out) override { return Out(out, At(index)); }
    std::int32_t GetCount() override { return GetLength(); }
    std::int32_t GetLength() override {
        // A live list counts anew on every call, so it follows changes to the tree; a selection
        // keeps the length it was made with.
        return live_ ? XmlNodeChildCount(parent_) : static_cast<std::int32_t>(selected_.size());
    }
    // The position moves on even past the end, so only Reset starts over. In a live list it is an
    // index: with children A, B and C, removing A after it was returned leaves index 1 on C, and B
    // is passed over.
    bool NextNode(XmlNodeWrapper** out) override { return Out(out, At(cursor_++)); }
    int Reset() override {
        cursor_ = 0;
        return 0;
    }

  private:
    // Bounds are checked here for a negative index and for a selection; an index past a live
    // list's end is left to XmlNodeChildAt. Null ends up as false through Out.
    XmlNode* At(std::int32_t index) {
        if (index < 0) return nullptr;
        if (live_) return XmlNodeChildAt(parent_, index);
        return static_cast<std::size_t>(index) < selected_.size() ? selected_[static_cast<std::size_t>(index)]
                                                                  : nullptr;
    }
    XmlDoc* doc_;
    XmlNode* parent_;
    // Plain pointers into the document, kept valid by doc_ and not freed here.
    std::vector<XmlNode*> selected_;
    bool live_;
    std::int32_t cursor_ = 0;
};

class XmlAttributeMapWrapperImpl final : public XmlAttributeMapWrapper {
  public:
    explicit XmlAttributeMapWrapperImpl(XmlNode* element)
        : doc_(XmlDocRetain(XmlDocOf(element))), element_(element) {}
    ~XmlAttributeMapWrapperImpl() override { XmlDocRelease(doc_); }
    XmlAttributeMapWrapperImpl(const XmlAttributeMapWrapperImpl&) = delete;
    XmlAttributeMapWrapperImpl& operator=(const XmlAttributeMapWrapperImpl&) = delete;
    bool GetNamedItem(const char* name, XmlNodeWrapper** out) override {
        // A null name would turn into an empty one in ToUtf8, so it is answered with null
        // beforehand.
        return Out(out, name ? XmlNodeAttributeNamed(element_, ToUtf8(name).c_str()) : nullptr);
    }
    bool GetItem(std::int32_t index, XmlNodeWrapper** out) override {
        return Out(out, XmlNodeAttributeAt(element_, index));
    }
    std::int32_t GetCount() override { return GetLength(); }
    std::int32_t GetLength() override {
        int n = XmlNodeAttributeCount(element_);
        // A negative count marks a node that cannot have attributes; GetAttributes gives no map
        // for one, and here it reads as 0.
        return n < 0 ? 0 : n;
    }
    bool NextNode(XmlNodeWrapper** out) override { return Out(out, XmlNodeAttributeAt(element_, cursor_++)); }
    int Reset() override {
        cursor_ = 0;
        return 0;
    }

  private:
    XmlDoc* doc_;
    XmlNode* element_;
    std::int32_t cursor_ = 0;
};
}  // namespace

// Defined down here because it needs the complete list class. A node without children still gives
// a list, of length 0, which the caller deletes.
bool XmlNodeWrapperImpl::GetChildNodes(XmlNodeListWrapper** out) {
    if (!out) return false;
    *out = new XmlNodeListWrapperImpl(node_, {}, true);
    return *out != nullptr;
}

// An element without attributes gets an empty map and true; a node of a kind that has none gets
// null and false.
bool XmlNodeWrapperImpl::GetAttributes(XmlAttributeMapWrapper** out) {
    if (!out) return false;
    *out = XmlNodeAttributeCount(node_) >= 0 ? new XmlAttributeMapWrapperImpl(node_) : nullptr;
    return *out != nullptr;
}

bool XmlNodeWrapperImpl::SelectNodes(const char* xpath, XmlNodeListWrapper** out) {
    if (!out) return false;
    *out = nullptr;
    std::vector<XmlNode*> found;
    std::string why;
    // The pointer was cleared above, so a failed expression leaves the caller null rather than an
    // old value.
    if (!XmlSelect(node_, ToUtf8(xpath).c_str(), &found, &why)) return false;
    *out = new XmlNodeListWrapperImpl(node_, std::move(found), false);
    return *out != nullptr;
}

// ---- Documents ----

class OVXmlDocumentImpl final : public OVXmlDocument {
  public:
    // Takes over the caller's reference without adding one, unlike the node, list and map
    // wrappers; the destructor gives it back.
    explicit OVXmlDocumentImpl(XmlDoc* doc) : doc_(doc) {}
    ~OVXmlDocumentImpl() override { XmlDocRelease(doc_); }
    OVXmlDocumentImpl(const OVXmlDocumentImpl&) = delete;
    OVXmlDocumentImpl& operator=(const OVXmlDocumentImpl&) = delete;

    // The two unnamed flags have no effect. On failure the error is reported here, and parseError
    // is set for any cause, a null path included. It is not cleared on success, so the caller must
    // set it to false beforehand.
    bool Load(const char* path, bool* parseError, bool, bool) override {
        std::string reason;
        bool bad = false;
        if (path && XmlDocLoadFile(doc_, OsPath(path).c_str(), &reason, &bad)) return true;
        if (!path) reason = "no file name";
        UtilString why;
        // The reason comes in UTF-8 and must be in the library's set to go into the message. If
        // this conversion fails, the message goes out with an empty reason.
        FromUtf8(reason, why);
        UtilErrorFromResource(4, kXmlErrorLoad, kLexXmlLoadFailed, why.c_str(), nullptr);
        if (parseError) *parseError = true;
        return false;
    }
    bool Save(const char* destination) override {
        // A null destination counts as EINVAL and so ends in the general save error; a refusal by
        // the system's permissions has its own message.
        const int err = destination ? XmlDocSave(doc_, OsPath(destination).c_str()) : EINVAL;
        if (err == 0) return true;
        if (err == EACCES || err == EPERM)
            UtilErrorFromResource(4, kXmlErrorSaveDenied, kLexXmlSaveDenied, nullptr, nullptr);
        else
            UtilErrorFromResource(4, kXmlErrorSave, kLexXmlSaveFailed, nullptr, nullptr);
        return false;
    }
    XmlNodeWrapper* CreateElementNS(const char* name, const char* namespaceUri) override {
        if (!name) return nullptr;
        // Kept in a variable so that the pointer stays valid for the call. A null URI is passed on
        // as null, distinct from an empty one.
        const std::string uri = namespaceUri ? ToUtf8(namespaceUri) : std::string();
        XmlNode* node = XmlDocCreateElement(doc_, ToUtf8(name).c_str(), namespaceUri ? uri.c_str() : nullptr);
        return node ? Wrap(node) : nullptr;
    }
    XmlNodeWrapper* CreateElement(const char* name) override { return CreateElementNS(name, nullptr); }
    // Builds a chain of nested elements: "a/b c" with the default delimiters puts a under the
    // document, b in a and c in b, and returns the wrapper of c. Runs of delimiters count as one,
    // and a path with no names gives null.
    XmlNodeWrapper* CreateElementPath(const char* path, const char* delimiters) override {
        if (!path) return nullptr;
        const char* cut = delimiters ? delimiters : " /";
        // strtok_r writes terminators into the text it splits, so it gets a copy.
        UtilString copy = path;
        XmlNodeWrapper* last = nullptr;
        for (char *save = nullptr, *token = strtok_r(copy.data(), cut, &save); token;
             token = strtok_r(nullptr, cut, &save)) {
            XmlNodeWrapper* made = CreateElement(token);
            const bool placed = made && (last ? last->AppendChild(made) : AppendChild(made));
            if (!placed) {
                // Elements placed by earlier rounds stay in the document; just the wrappers are
                // deleted.
                delete made;
                delete last;
                return nullptr;
            }
            // Frees the wrapper of the parent, not its element, which the tree keeps.
            delete last;
            last = made;
        }
        return last;
    }
    XmlNodeWrapper* CreateProcessingInstruction(const char* target, const char* data) override {
        if (!target) return nullptr;
        // The converted temporaries live until the end of this statement, so both pointers hold
        // during the call. Null data stays null and does not become an empty text.
        XmlNode* node = XmlDocCreatePI(doc_, ToUtf8(target).c_str(), data ? ToUtf8(data).c_str() : nullptr);
        return node ? Wrap(node) : nullptr;
    }
    bool GetDocumentElement(XmlNodeWrapper** out) override { return Out(out, XmlDocRoot(doc_)); }
    bool SetProperty(const char* name, const char* value) override {
        if (!name || !value) return false;
        // Changes nothing: it merely confirms that XPath is the language in use and refuses any
        // other.
        if (strcasecmp(name, "SelectionLanguage") == 0) return strcasecmp(value, "XPath") == 0;
        if (strcasecmp(name, "SelectionNamespaces") == 0)
            return XmlDocSetNamespaces(doc_, ToUtf8(value).c_str());
        return false;
    }
    // Appends to the document's own node, which is how a root element or a top-level processing
    // instruction gets in. The caller keeps the wrapper.
    bool AppendChild(XmlNodeWrapper* node) override {
        XmlNodeHold hold;
        return node &&
               XmlNodeAppendChild(XmlDocNode(doc_), static_cast<XmlNodeWrapperImpl*>(node)->GetDomNode(hold));
    }
    bool GetDomDocument(XmlDoc** out) override {
        // The caller receives a reference of its own and must give it back with XmlDocRelease.
        if (out) *out = XmlDocRetain(doc_);
        return true;
    }
    // The document as every creation leaves it: XPath selections, and no
    // prefixes declared yet. Reading is always synchronous here.
    bool PrepareDocument() { return XmlDocSetNamespaces(doc_, ""); }

  private:
    XmlDoc* doc_;
};

// The caller deletes the result. A null return for want of a document has already been reported as
// an error.
OVXmlDocument* CreateXmlDocument() {
    XmlDoc* doc = XmlDocCreate();
    if (!doc) {
        UtilErrorFromResource(4, kXmlErrorCreate, kLexXmlStartFailed, nullptr, nullptr);
        return nullptr;
    }
    OVXmlDocumentImpl* wrapper = new OVXmlDocumentImpl(doc);
    if (!wrapper) {
        XmlDocRelease(doc);
        return nullptr;
    }
    wrapper->PrepareDocument();
    return wrapper;
}

// ---- The streaming reader ----

namespace {
class XmlSaxReaderWrapperImpl final : public XmlSaxReaderWrapper {
  public:
    int GetContentHandler(XmlSaxContentHandler** out) override {
        if (out) *out = content_;
        return 0;
    }
    int PutContentHandler(XmlSaxContentHandler* handler) override {
        // The handler is stored, not owned: the reader does not delete it, so it must live until
        // parsing is over. Putting null takes it out again.
        content_ = handler;
        return 0;
    }
    int GetErrorHandler(XmlSaxErrorHandler** out) override {
        if (out) *out = errors_;
        return 0;
    }
    int PutErrorHandler(XmlSaxErrorHandler* handler) override {
        errors_ = handler;
        return 0;
    }
    // Hands over the handlers as they stand now, null where none was put, so they must be put
    // before this call. The parser's result is returned unchanged.
    int ParseURL(const char* location) override { return XmlSaxParseFile(location, content_, errors_); }

  private:
    XmlSaxContentHandler* content_ = nullptr;
    XmlSaxErrorHandler* errors_ = nullptr;
};
}  // namespace

// The argument is ignored, so any text gives the same kind of reader. The caller deletes it.
XmlSaxReaderWrapper* CreateSaxReader(const char*) {
    return new XmlSaxReaderWrapperImpl();
}
