// XML documents over libxml2: reading, the tree, XPath and writing.
#include <errno.h>
#include <fcntl.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/xml/xml.h"
#include "platform/xml/xmlguard.h"

// Keeps an XML document as a libxml2 tree behind opaque handles: an XmlNode pointer is the xmlNode
// pointer itself, and the tree's _private field leads from a node back to its XmlDoc. A read
// parses into a new tree and swaps it in, edits relink nodes within a tree, and a save goes
// through a string before it reaches the file. Created, cloned or removed nodes are recorded as
// floating and replaced trees as earlier, so that pointers already handed out stay valid until
// XmlDocRelease drops the last reference and frees it all.
struct XmlDoc {
    // Starts at 1 for the caller of XmlDocCreate; a plain int, so retain and release are not
    // atomic.
    int refs = 1;
    // The current tree, owned here. Its _private must point back to this struct, or XmlDocOf finds
    // no owner.
    xmlDocPtr doc = nullptr;
    // Nodes made or taken out of the tree; freed with the document.
    std::vector<xmlNodePtr> floating;
    // Trees replaced by a later read: their nodes stay valid until the end.
    std::vector<xmlDocPtr> earlier;
    // Prefix and URI pairs that XmlSelect registers for each evaluation. They belong to the XmlDoc
    // and not to a tree, so they outlast a new read.
    std::vector<std::pair<std::string, std::string>> namespaces;
    // Read from a file or text that had its own declaration.
    bool read = false;
};

namespace {
// The cast also serves attributes and documents, because libxml2 lays out the leading fields of
// xmlNode, xmlAttr and xmlDoc alike (type, children, parent, next, doc). Fields beyond those need
// a check of the type first.
xmlNodePtr N(const XmlNode* node) {
    return reinterpret_cast<xmlNodePtr>(const_cast<XmlNode*>(node));
}
XmlNode* W(xmlNodePtr node) {
    return reinterpret_cast<XmlNode*>(node);
}
const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}
std::string S(const xmlChar* text) {
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Every tree must carry its owner in _private; Parse sets the same field on the trees that the
// parser builds.
xmlDocPtr NewTree(XmlDoc* owner) {
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    if (doc) doc->_private = owner;
    return doc;
}

// Recording a node does not say that it is outside the tree now: it may be placed later and stay
// on the list, or be listed twice. XmlDocRelease sorts that out.
void Float(XmlDoc* owner, xmlNodePtr node) {
    if (owner && node) owner->floating.push_back(node);
}

// A null or empty text counts as blank too.
bool IsBlank(const xmlChar* text) {
    for (const xmlChar* p = text; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
    return true;
}

// Text nodes of white space alone between elements go, as the program's
// documents expect of their trees (xml:space="preserve" keeps them).
void DropBlankText(xmlNodePtr node) {
    for (xmlNodePtr child = node->children; child;) {
        // Taken before the child may be freed, since its next pointer is gone afterwards.
        xmlNodePtr next = child->next;
        // CDATA sections have another type and so stay even when blank. Freeing outright is
        // possible here because Parse runs this before any node of the new tree is handed out.
        if (child->type == XML_TEXT_NODE && IsBlank(child->content) && xmlNodeGetSpacePreserve(node) != 1) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            DropBlankText(child);
        }
        child = next;
    }
}

// Walks up from the second argument, so the question is whether the first one encloses it or is
// the same node.
bool IsAncestorOrSelf(xmlNodePtr node, xmlNodePtr of) {
    for (xmlNodePtr p = of; p; p = p->parent)
        if (p == node) return true;
    return false;
}

// Refuses a child that is the parent itself or one of its ancestors, since linking it would close
// the tree into a ring and every walk along parent or children would run forever.
bool MayHold(xmlNodePtr parent, xmlNodePtr child) {
    if (!parent || !child || IsAncestorOrSelf(child, parent)) return false;
    switch (child->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            break;
        default:
            return false;
    }
    if (parent->type == XML_DOCUMENT_NODE) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) return false;
        // One document element.
        if (child->type == XML_ELEMENT_NODE) {
            xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(parent));
            // The present root passes when it is itself the child, so it can be moved among the
            // comments and instructions beside it.
            if (root && root != child) return false;
        }
        return true;
    }
    return parent->type == XML_ELEMENT_NODE || parent->type == XML_DOCUMENT_FRAG_NODE;
}

// Places child before ref (or last) without merging text nodes, which
// libxml2's own calls do by freeing one of them.
void Link(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref) {
    // Must come before ref's neighbours are read. With children A, B and A placed before B,
    // ref->prev is A until the unlink; read earlier, it would link A to itself. The caller ensures
    // that ref is not the child, that ref is under parent, and that the child is of the same tree,
    // as doc is not changed here.
    xmlUnlinkNode(child);
    child->parent = parent;
    if (ref) {
        child->next = ref;
        child->prev = ref->prev;
        if (ref->prev)
            ref->prev->next = child;
        else
            parent->children = child;
        ref->prev = child;
    } else {
        // Without a ref the child becomes the new last one. In the branch above parent->last needs
        // no change, because ref still follows the child.
        child->next = nullptr;
        child->prev = parent->last;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    }
}

// Takes every child of a node out into the document's floating nodes.
void UnlinkChildren(XmlDoc* owner, xmlNodePtr node) {
    // xmlUnlinkNode moves node->children on to the next sibling, which is what ends the loop.
    while (xmlNodePtr child = node->children) {
        xmlUnlinkNode(child);
        Float(owner, child);
    }
}

// The text with every character XML 1.0 cannot hold (the control
// characters but tab, line feed and carriage return; U+FFFE and U+FFFF; a
// byte that is no part of a UTF-8 character) as the replacement character
// "_": written as it stands, it would make the document no XML at all.
std::string XmlCharsHeld(const char* text) {
    std::string out;
    if (!text) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned c = *p;
        // The lead byte gives the length: 0xC3 is 110xxxxx, so 2. A stray continuation byte such
        // as 0xA9 matches no pattern and gets 0.
        int length = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
        // Keeps the payload bits of the lead byte; the loop adds six from each following byte. For
        // C3 A9: 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        unsigned code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (int i = 1; i < length; ++i) {
            // Also stops at the terminating zero, which is no continuation byte, so a character
            // cut off at the end of the text does not lead the read past it.
            if ((p[i] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            code = code << 6 | (p[i] & 0x3F);
        }
        const bool held = length > 0 && (code >= 0x20 || code == 0x09 || code == 0x0A || code == 0x0D) &&
                          !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF &&
                          code <= 0x10FFFF;
        if (held)
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
        else
            out += '_';
        // After a broken sequence only one byte is skipped, so what follows is judged anew: C3
        // followed by "A" gives "_A". A complete character that XML cannot hold is skipped whole
        // and gives a single "_".
        p += length > 0 ? length : 1;
    }
    return out;
}

// A text node as the node's one child (an element's or an attribute's content).
bool SetOnlyText(xmlNodePtr node, const char* text) {
    XmlDoc* owner = static_cast<XmlDoc*>(node->doc ? node->doc->_private : nullptr);
    // The old content is set aside and not freed, because a caller may still hold one of those
    // text nodes.
    UnlinkChildren(owner, node);
    // Null or empty text leaves the node with no child at all, which counts as success.
    if (!text || !*text) return true;
    // xmlNewDocText takes the text literally. xmlNodeSetContent on an element would read "&" as
    // the start of an entity reference.
    xmlNodePtr t = xmlNewDocText(node->doc, X(XmlCharsHeld(text).c_str()));
    if (!t) return false;
    t->parent = node;
    node->children = node->last = t;
    return true;
}

// Cuts at the first colon: "wfs:Query" gives "wfs" and "Query", and "Query" gives an empty prefix.
void SplitName(const char* qualified, std::string* prefix, std::string* local) {
    const char* colon = std::strchr(qualified, ':');
    if (colon) {
        prefix->assign(qualified, colon);
        local->assign(colon + 1);
    } else {
        prefix->clear();
        local->assign(qualified);
    }
}

// Rebuilds the name as written. A name stored whole with its colon and without a namespace comes
// back unchanged.
std::string QualifiedName(const xmlChar* name, xmlNsPtr ns) {
    std::string n = S(name);
    if (ns && ns->prefix) return S(ns->prefix) + ":" + n;
    return n;
}

// ---- Reading ----

struct ReadState {
    std::string refused;
};
// The way from the parser's callbacks to the reason kept by Parse, since their ctx argument is the
// parser context. Parse sets it for the time of one parse and clears it on each way out, as it
// points to a local.
ReadState* gReadState = nullptr;

void RefuseEntityDecl(void* ctx, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
    // Only the first refusal is kept, so the reason names what stopped the parse.
    if (gReadState && gReadState->refused.empty())
        gReadState->refused = "the document declares the entity " + S(name) + ", which is not allowed";
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void RefuseUnparsedEntity(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*, const xmlChar*) {
    RefuseEntityDecl(ctx, name, 0, nullptr, nullptr, nullptr);
}

void CheckInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
    // Reached at the DOCTYPE. One with neither identifier, such as <!DOCTYPE a>, goes on to
    // libxml2's own handler, which records it in the tree; entities declared inside it then meet
    // RefuseEntityDecl.
    if (externalId || systemId) {
        if (gReadState && gReadState->refused.empty())
            gReadState->refused = "the document names an outside DTD (" +
                                  S(systemId ? systemId : externalId) + "), which is not read";
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        return;
    }
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
}

void NoExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// Appends to data and may leave part of the file there on failure. XmlDocLoadFile parses only
// after a true answer.
bool ReadFileBytes(const char* path, std::string* data, std::string* reason) {
    if (XmlLocationIsUrl(path)) {
        *reason = std::string("only local files are read, not ") + path;
        return false;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *reason = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data->append(buf, n);
    // fread answers 0 both at the end and on an error, so the stream has to be asked which it was.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) *reason = std::string(path) + ": the file could not be read whole";
    return !failed;
}

bool Parse(XmlDoc* owner, const char* data, std::size_t size, std::string* reason, bool* parseError) {
    // libxml2 takes the length as an int. This return leaves parseError untouched, so the caller
    // sees a document that was not read and not one that is malformed.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        *reason = "the document is too large to read as a tree";
        return false;
    }
    XmlErrorCapture capture;
    XmlEntityLoaderGuard loader;
    ReadState state;
    gReadState = &state;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(data, static_cast<int>(size));
    if (!ctxt) {
        gReadState = nullptr;
        *reason = "the XML parser could not be started";
        return false;
    }
    xmlCtxtUseOptions(ctxt, kXmlSafeParseOptions);
    // These replace handlers in the context's own copy of the SAX table, so other parses are
    // unaffected. They must be in place before xmlParseDocument, which calls them as it meets the
    // declarations.
    ctxt->sax->entityDecl = RefuseEntityDecl;
    ctxt->sax->unparsedEntityDecl = RefuseUnparsedEntity;
    ctxt->sax->internalSubset = CheckInternalSubset;
    ctxt->sax->externalSubset = NoExternalSubset;
    xmlParseDocument(ctxt);
    xmlDocPtr doc = ctxt->myDoc;
    // The return value of xmlParseDocument is not used. Refusals are tested beside wellFormed
    // because a document can be well-formed and still be refused.
    const bool good = ctxt->wellFormed && state.refused.empty() && !loader.Asked() && doc;
    gReadState = nullptr;
    if (!good) {
        // The most specific reason wins: a refusal noted by the callbacks, then an outside
        // resource asked for, then the parser's own message.
        if (!state.refused.empty())
            *reason = state.refused;
        else if (loader.Asked())
            *reason =
                "the document asks for the outside resource " + loader.Location() + ", which is not read";
        else
            *reason = capture.Text().empty() ? "the document is not well-formed" : capture.Text();
        // xmlFreeParserCtxt does not free the tree, so a partly built one has to be freed here.
        if (doc) xmlFreeDoc(doc);
        ctxt->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt);
        *parseError = true;
        return false;
    }
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    DropBlankText(reinterpret_cast<xmlNodePtr>(doc));
    doc->_private = owner;
    // A failed parse has returned before this point, so the document then keeps its former
    // content. On success the old tree moves to earlier, with _private still set, and its nodes
    // still find their owner.
    if (owner->doc) owner->earlier.push_back(owner->doc);
    owner->doc = doc;
    owner->read = true;
    return true;
}

// The pseudo-attribute of an "xml" processing instruction's data.
std::string PseudoAttribute(const std::string& data, const char* name) {
    std::size_t at = 0;
    const std::size_t len = std::strlen(name);
    // Goes on to the next match when the name turns up inside another word or without a quoted
    // value. In version="1.0" encoding="UTF-8" the name encoding is found at 14, the opening quote
    // at 23 and the closing one at 29, which gives the 5 characters from 24.
    while ((at = data.find(name, at)) != std::string::npos) {
        std::size_t p = at + len;
        while (p < data.size() && data[p] == ' ') ++p;
        if (p < data.size() && data[p] == '=' && (at == 0 || data[at - 1] == ' ')) {
            ++p;
            while (p < data.size() && data[p] == ' ') ++p;
            if (p < data.size() && (data[p] == '\'' || data[p] == '"')) {
                std::size_t end = data.find(data[p], p + 1);
                if (end != std::string::npos) return data.substr(p + 1, end - p - 1);
            }
        }
        at += len;
    }
    return std::string();
}

int WriteFileAtomically(const std::string& path, const std::string& text) {
    // The temporary file lies in the same folder as the target, because rename works only within
    // one file system.
    std::string tmp = path + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return errno ? errno : EIO;
    // The umask can be read only by setting it, so it is set and put back at once. mkstemp makes
    // the file 0600; with a umask of 022 the fchmod turns that into 0644, as for an ordinarily
    // created file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::size_t done = 0;
    int err = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        // write may take only part of the text; the next round goes on from there.
        done += static_cast<std::size_t>(n);
    }
    // Data is flushed before the rename, so that the final name does not come to stand for content
    // not yet on disk. Each step runs only if no error came before, and the first error is the one
    // answered.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && std::rename(name.data(), path.c_str()) != 0) err = errno;
    // On failure the temporary file goes and the file at path keeps its old content.
    if (err) ::unlink(name.data());
    return err;
}
}  // namespace

// ---- Documents ----

XmlDoc* XmlDocCreate() {
    XmlInitParser();
    auto* owner = new (std::nothrow) XmlDoc();
    if (!owner) return nullptr;
    owner->doc = NewTree(owner);
    if (!owner->doc) {
        delete owner;
        return nullptr;
    }
    return owner;
}

XmlDoc* XmlDocRetain(XmlDoc* doc) {
    if (doc) ++doc->refs;
    return doc;
}

void XmlDocRelease(XmlDoc* doc) {
    // Only the release that brings the count to 0 goes on to free.
    if (!doc || --doc->refs > 0) return;
    // The tops of the trees outside the documents, each freed once.
    std::set<xmlNodePtr> tops;
    for (xmlNodePtr node : doc->floating) {
        xmlNodePtr top = node;
        while (top->parent) top = top->parent;
        // A node placed since it was listed climbs to a document node and is freed with that tree.
        // Two listed nodes in one detached subtree climb to the same top, and the set keeps it
        // once.
        if (top->type != XML_DOCUMENT_NODE) tops.insert(top);
    }
    // These go before the documents, because xmlFreeNode looks through the node's doc pointer for
    // the name dictionary.
    for (xmlNodePtr top : tops) {
        if (top->type == XML_ATTRIBUTE_NODE)
            xmlFreeProp(reinterpret_cast<xmlAttrPtr>(top));
        else
            xmlFreeNode(top);
    }
    for (xmlDocPtr d : doc->earlier) xmlFreeDoc(d);
    xmlFreeDoc(doc->doc);
    delete doc;
}

XmlDoc* XmlDocOf(const XmlNode* node) {
    xmlNodePtr n = N(node);
    if (!n) return nullptr;
    xmlDocPtr d = n->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(n) : n->doc;
    return d ? static_cast<XmlDoc*>(d->_private) : nullptr;
}

bool XmlDocLoadFile(XmlDoc* doc, const char* path, std::string* reason, bool* parseError) {
    std::string why;
    bool bad = false;
    std::string data;
    // The chain stops at the first failure, so an unreadable file never reaches Parse and
    // parseError stays false. Null arguments answer false with an empty reason.
    bool ok =
        doc && path && ReadFileBytes(path, &data, &why) && Parse(doc, data.data(), data.size(), &why, &bad);
    if (reason) *reason = why;
    if (parseError) *parseError = bad;
    return ok;
}

bool XmlDocLoadMemory(XmlDoc* doc, const char* data, std::size_t size, std::string* reason,
                      bool* parseError) {
    std::string why;
    bool bad = false;
    bool ok = doc && data && Parse(doc, data, size, &why, &bad);
    if (reason) *reason = why;
    if (parseError) *parseError = bad;
    return ok;
}

bool XmlDocSaveToString(XmlDoc* owner, std::string* out) {
    if (!owner || !out) return false;
    xmlDocPtr doc = owner->doc;
    XmlErrorCapture capture;
    // An "xml" processing instruction is the declaration, not a node to write.
    xmlNodePtr declaration = nullptr;
    // Compares without regard to case and looks only at top nodes; with several matches the last
    // one is used.
    for (xmlNodePtr n = doc->children; n; n = n->next)
        if (n->type == XML_PI_NODE && xmlStrcasecmp(n->name, X("xml")) == 0) declaration = n;
    std::string encoding, standalone;
    // Any successful read sets this flag, so such a tree is written with a declaration even
    // without an "xml" instruction node. A tree built from XmlDocCreate needs the instruction to
    // get one.
    bool withDeclaration = owner->read;
    if (owner->read && doc->encoding) encoding = S(doc->encoding);
    xmlNodePtr after = nullptr;
    if (declaration) {
        std::string data = S(declaration->content);
        encoding = PseudoAttribute(data, "encoding");
        standalone = PseudoAttribute(data, "standalone");
        withDeclaration = true;
        // Remembers the place before the unlink, so that the node can go back where it was. The
        // save changes the tree for a moment and has to undo that on every path, hence no early
        // return from here to the end.
        after = declaration->next;
        xmlUnlinkNode(declaration);
    }
    const int savedStandalone = doc->standalone;
    // libxml2 writes standalone for 1 and 0 and leaves it out for other values such as -1.
    if (declaration) doc->standalone = standalone == "yes" ? 1 : standalone == "no" ? 0 : -1;
    xmlBufferPtr buffer = xmlBufferCreate();
    bool ok = false;
    if (buffer) {
        int options = XML_SAVE_AS_XML | (withDeclaration ? 0 : XML_SAVE_NO_DECL);
        xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding.empty() ? nullptr : encoding.c_str(), options);
        if (save) {
            ok = xmlSaveDoc(save, doc) >= 0;
            // xmlSaveClose flushes into the buffer, so it must come before the buffer is read. It
            // stands first in the expression so that it runs even when xmlSaveDoc failed.
            ok = xmlSaveClose(save) >= 0 && ok;
            if (ok)
                out->assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                            static_cast<std::size_t>(xmlBufferLength(buffer)));
        }
        xmlBufferFree(buffer);
    }
    doc->standalone = savedStandalone;
    if (declaration) {
        declaration->doc = doc;
        Link(reinterpret_cast<xmlNodePtr>(doc), declaration, after);
    }
    return ok;
}

int XmlDocSave(XmlDoc* doc, const char* path) {
    if (!doc || !path || !*path) return EINVAL;
    std::string text;
    // Failure to serialize has no errno of its own and is answered as EILSEQ; the file at path has
    // not been touched by then.
    if (!XmlDocSaveToString(doc, &text)) return EILSEQ;
    return WriteFileAtomically(path, text);
}

XmlNode* XmlDocNode(XmlDoc* doc) {
    return doc ? W(reinterpret_cast<xmlNodePtr>(doc->doc)) : nullptr;
}

XmlNode* XmlDocRoot(XmlDoc* doc) {
    return doc ? W(xmlDocGetRootElement(doc->doc)) : nullptr;
}

XmlNode* XmlDocCreateElement(XmlDoc* owner, const char* qualifiedName, const char* namespaceUri) {
    if (!owner || !qualifiedName || !*qualifiedName) return nullptr;
    std::string prefix, local;
    SplitName(qualifiedName, &prefix, &local);
    const bool inNamespace = namespaceUri && *namespaceUri;
    // Without a namespace the whole name is stored, so "a:b" stays "a:b". With one, only the local
    // part is stored and the prefix goes into the declaration made on the node; QualifiedName
    // joins them again.
    xmlNodePtr node =
        xmlNewDocNode(owner->doc, nullptr, X(inNamespace ? local.c_str() : qualifiedName), nullptr);
    if (!node) return nullptr;
    if (inNamespace) {
        xmlNsPtr ns = xmlNewNs(node, X(namespaceUri), prefix.empty() ? nullptr : X(prefix.c_str()));
        if (ns) xmlSetNs(node, ns);
    }
    Float(owner, node);
    return W(node);
}

XmlNode* XmlDocCreatePI(XmlDoc* owner, const char* target, const char* data) {
    if (!owner || !target || !*target) return nullptr;
    const std::string held = XmlCharsHeld(data);
    // Null data gives an instruction without content, while empty data is passed on as an empty
    // string.
    xmlNodePtr node = xmlNewDocPI(owner->doc, X(target), data ? X(held.c_str()) : nullptr);
    Float(owner, node);
    return W(node);
}

bool XmlDocSetNamespaces(XmlDoc* owner, const char* declarations) {
    if (!owner || !declarations) return false;
    // Collected aside and moved in only at the end, so a malformed text leaves the earlier
    // prefixes in force. An empty text is a valid list and clears them.
    std::vector<std::pair<std::string, std::string>> list;
    const char* p = declarations;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        if (!*p) break;
        if (std::strncmp(p, "xmlns", 5) != 0) return false;
        p += 5;
        std::string prefix;
        if (*p == ':') {
            // For xmlns:a='urn:a' the prefix runs from here to the "=", giving "a"; the value then
            // runs to the next quote of the same kind, giving "urn:a".
            const char* start = ++p;
            while (*p && *p != '=' && *p != ' ') ++p;
            prefix.assign(start, p);
            if (prefix.empty()) return false;
        }
        while (*p == ' ') ++p;
        if (*p != '=') return false;
        ++p;
        while (*p == ' ') ++p;
        if (*p != '\'' && *p != '"') return false;
        const char quote = *p++;
        const char* end = std::strchr(p, quote);
        if (!end) return false;
        // A default namespace has no prefix for XPath to name: it is passed over.
        if (!prefix.empty()) list.emplace_back(prefix, std::string(p, end));
        p = end + 1;
    }
    owner->namespaces = std::move(list);
    return true;
}

// ---- Nodes ----

int XmlNodeKindOf(const XmlNode* node) {
    xmlNodePtr n = N(node);
    if (!n) return 0;
    switch (n->type) {
        case XML_DTD_NODE:
            return kXmlDocTypeNode;
        case XML_HTML_DOCUMENT_NODE:
            return kXmlDocumentNode;
        default:
            // libxml2's values from 1 to 12 agree with the DOM's. The higher ones, such as
            // declarations inside a DTD, have no DOM number here and give 0.
            return n->type <= XML_NOTATION_NODE ? static_cast<int>(n->type) : 0;
    }
}

std::string XmlNodeName(const XmlNode* node) {
    xmlNodePtr n = N(node);
    if (!n) return std::string();
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
            return QualifiedName(n->name, n->ns);
        case XML_TEXT_NODE:
            return "#text";
        case XML_CDATA_SECTION_NODE:
            return "#cdata-section";
        case XML_COMMENT_NODE:
            return "#comment";
        case XML_DOCUMENT_NODE:
            return "#document";
        case XML_DOCUMENT_FRAG_NODE:
            return "#document-fragment";
        default:
            return S(n->name);
    }
}

std::string XmlNodeText(const XmlNode* node) {
    xmlNodePtr n = N(node);
    if (!n) return std::string();
    // The text of a document is that of its root element; comments and instructions beside the
    // root do not count. An empty document gives an empty string.
    if (n->type == XML_DOCUMENT_NODE) n = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(n));
    if (!n) return std::string();
    xmlChar* content = xmlNodeGetContent(n);
    std::string text = S(content);
    xmlFree(content);
    return text;
}

bool XmlNodeSetText(XmlNode* node, const char* text) {
    xmlNodePtr n = N(node);
    if (!n) return false;
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
            return SetOnlyText(n, text);
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            // For these kinds the content is a plain string on the node itself, so there are no
            // child nodes to set aside.
            xmlNodeSetContent(n, X(XmlCharsHeld(text).c_str()));
            return true;
        default:
            return false;
    }
}

XmlNode* XmlNodeFirstChild(const XmlNode* node) {
    xmlNodePtr n = N(node);
    return n ? W(n->children) : nullptr;
}

XmlNode* XmlNodeLastChild(const XmlNode* node) {
    xmlNodePtr n = N(node);
    return n ? W(n->last) : nullptr;
}

XmlNode* XmlNodePrevious(const XmlNode* node) {
    xmlNodePtr n = N(node);
    // libxml2 chains attributes through the same prev and next fields, so without the check on the
    // type an attribute would show its neighbours as siblings.
    return n && n->type != XML_ATTRIBUTE_NODE ? W(n->prev) : nullptr;
}

XmlNode* XmlNodeNext(const XmlNode* node) {
    xmlNodePtr n = N(node);
    return n && n->type != XML_ATTRIBUTE_NODE ? W(n->next) : nullptr;
}

XmlNode* XmlNodeParent(const XmlNode* node) {
    xmlNodePtr n = N(node);
    // An attribute has no parent in the DOM, only an owner element.
    return n && n->type != XML_ATTRIBUTE_NODE ? W(n->parent) : nullptr;
}

int XmlNodeChildCount(const XmlNode* node) {
    int count = 0;
    for (xmlNodePtr c = N(node) ? N(node)->children : nullptr; c; c = c->next) ++count;
    return count;
}

XmlNode* XmlNodeChildAt(const XmlNode* node, int index) {
    if (index < 0) return nullptr;
    // Walks the list from the start, so the cost grows with the index. An index past the end
    // leaves the loop and gives null.
    for (xmlNodePtr c = N(node) ? N(node)->children : nullptr; c; c = c->next)
        if (index-- == 0) return W(c);
    return nullptr;
}

int XmlNodeAttributeCount(const XmlNode* node) {
    xmlNodePtr n = N(node);
    if (!n || n->type != XML_ELEMENT_NODE) return -1;
    int count = 0;
    for (xmlAttrPtr a = n->properties; a; a = a->next) ++count;
    return count;
}

XmlNode* XmlNodeAttributeAt(const XmlNode* node, int index) {
    xmlNodePtr n = N(node);
    if (!n || n->type != XML_ELEMENT_NODE || index < 0) return nullptr;
    for (xmlAttrPtr a = n->properties; a; a = a->next)
        if (index-- == 0) return W(reinterpret_cast<xmlNodePtr>(a));
    return nullptr;
}

XmlNode* XmlNodeAttributeNamed(const XmlNode* node, const char* qualifiedName) {
    xmlNodePtr n = N(node);
    if (!n || n->type != XML_ELEMENT_NODE || !qualifiedName) return nullptr;
    for (xmlAttrPtr a = n->properties; a; a = a->next)
        if (QualifiedName(a->name, a->ns) == qualifiedName) return W(reinterpret_cast<xmlNodePtr>(a));
    return nullptr;
}

int XmlNodeNamespaceCount(const XmlNode* node) {
    xmlNodePtr n = N(node);
    if (!n || n->type != XML_ELEMENT_NODE) return -1;
    int count = 0;
    // Declarations are a list of their own in libxml2 and are not counted by
    // XmlNodeAttributeCount.
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) ++count;
    return count;
}

bool XmlNodeNamespaceAt(const XmlNode* node, int index, std::string* name, std::string* uri) {
    xmlNodePtr n = N(node);
    if (!n || n->type != XML_ELEMENT_NODE || index < 0) return false;
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
        if (index-- == 0) {
            if (name)
                *name =
                    ns->prefix ? std::string("xmlns:") + reinterpret_cast<const char*>(ns->prefix) : "xmlns";
            if (uri) *uri = ns->href ? reinterpret_cast<const char*>(ns->href) : "";
            return true;
        }
    return false;
}

bool XmlNodeSetAttribute(XmlNode* element, const char* qualifiedName, const char* value) {
    xmlNodePtr n = N(element);
    if (!n || n->type != XML_ELEMENT_NODE || !qualifiedName || !*qualifiedName) return false;
    const std::string held = XmlCharsHeld(value);
    // Points into held, which must live to the end of the method. A null value has become an empty
    // string here.
    value = held.c_str();
    std::string prefix, local;
    SplitName(qualifiedName, &prefix, &local);
    if (prefix == "xmlns" || (prefix.empty() && local == "xmlns")) {
        // "xmlns:p" splits into "xmlns" and "p", so the local part is the prefix declared; plain
        // "xmlns" declares the default namespace, which libxml2 stores with a null prefix.
        // xmlStrEqual treats two nulls as equal, so that one is found too.
        const xmlChar* declared = prefix.empty() ? nullptr : X(local.c_str());
        for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) {
            if (xmlStrEqual(ns->prefix, declared)) {
                xmlFree(const_cast<xmlChar*>(ns->href));
                // Changed in place: elements and attributes that point to this declaration take on
                // the new URI with it.
                ns->href = xmlStrdup(X(value));
                return true;
            }
        }
        return xmlNewNs(n, X(value), declared) != nullptr;
    }
    // Looked up by the name as written, so an attribute is found whether its prefix is stored as a
    // namespace or within its name. The attribute node stays the same, and pointers to it remain
    // good.
    if (XmlNode* existing = XmlNodeAttributeNamed(element, qualifiedName))
        return SetOnlyText(N(existing), value);
    // A prefix with no declaration in scope gives null, and the attribute is then stored under its
    // whole name.
    xmlNsPtr ns = prefix.empty() ? nullptr : xmlSearchNs(n->doc, n, X(prefix.c_str()));
    xmlAttrPtr a =
        ns ? xmlNewNsProp(n, ns, X(local.c_str()), X(value)) : xmlNewProp(n, X(qualifiedName), X(value));
    return a != nullptr;
}

bool XmlNodeInsertBefore(XmlNode* parent, XmlNode* child, XmlNode* ref) {
    xmlNodePtr p = N(parent), c = N(child), r = N(ref);
    if (!p || !c || (r && r->parent != p) || r == c) return false;
    xmlDocPtr target = p->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(p) : p->doc;
    // Compares trees and not owners, so a node left over from a tree that a later read replaced is
    // copied as well. The caller's pointer goes on naming the original, not the copy.
    if (c->doc != target) {
        // A node of another document comes as a copy.
        c = xmlDocCopyNode(c, target, 1);
        if (!c) return false;
        // Listed before MayHold can refuse it, so that a copy that is not placed still has an
        // owner to free it.
        Float(static_cast<XmlDoc*>(target->_private), c);
    }
    if (!MayHold(p, c)) return false;
    Link(p, c, r);
    return true;
}

bool XmlNodeAppendChild(XmlNode* parent, XmlNode* child) {
    return XmlNodeInsertBefore(parent, child, nullptr);
}

bool XmlNodeRemoveChild(XmlNode* parent, XmlNode* child) {
    xmlNodePtr p = N(parent), c = N(child);
    // An attribute's parent field does point to its element, so the type has to be tested apart
    // from the parent.
    if (!p || !c || c->parent != p || c->type == XML_ATTRIBUTE_NODE) return false;
    xmlUnlinkNode(c);
    // The node keeps its doc pointer after the unlink, which is how its owner is found. It can be
    // placed again later.
    Float(XmlDocOf(child), c);
    return true;
}

XmlNode* XmlNodeClone(const XmlNode* node, bool deep) {
    xmlNodePtr n = N(node);
    if (!n || n->type == XML_DOCUMENT_NODE || n->type == XML_DTD_NODE) return nullptr;
    xmlNodePtr copy =
        n->type == XML_ATTRIBUTE_NODE
            ? reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(n)))
            : xmlDocCopyNode(n, n->doc, deep ? 1 : 2);
    if (!copy) return nullptr;
    Float(XmlDocOf(node), copy);
    return W(copy);
}

bool XmlSelect(XmlNode* context, const char* xpath, std::vector<XmlNode*>* out, std::string* reason) {
    xmlNodePtr n = N(context);
    // Emptied before any check, so a failed selection does not leave the nodes of an earlier one.
    if (out) out->clear();
    if (!n || !xpath || !out) return false;
    XmlDoc* owner = XmlDocOf(context);
    xmlDocPtr doc = n->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(n) : n->doc;
    XmlErrorCapture capture;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    if (!ctx) return false;
    if (owner)
        for (const auto& [prefix, uri] : owner->namespaces)
            xmlXPathRegisterNs(ctx, X(prefix.c_str()), X(uri.c_str()));
    // Relative expressions start from this node; the context alone would know only the document.
    ctx->node = n;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(xpath), ctx);
    bool ok = false;
    if (!result) {
        if (reason) *reason = capture.Text().empty() ? "the expression does not parse" : capture.Text();
    } else if (result->type != XPATH_NODESET) {
        if (reason) *reason = "the expression selects no node set";
    } else {
        ok = true;
        // A selection that matches nothing may have no node set at all; that is still success,
        // with an empty list.
        if (xmlNodeSetPtr set = result->nodesetval) {
            for (int i = 0; i < set->nodeNr; ++i) {
                // Namespace nodes are copies that die with the result: not handed out.
                if (set->nodeTab[i]->type == XML_NAMESPACE_DECL) continue;
                out->push_back(W(set->nodeTab[i]));
            }
        }
    }
    // Frees the result and its list but not the tree's nodes, so the pointers in out remain valid.
    if (result) xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return ok;
}
