// Reading XML as a stream of events through the caller's handlers.
#include <errno.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/xml/xml.h"
#include "platform/xml/xmlguard.h"

namespace {
// Drives libxml2's push parser and turns its callbacks into calls on the caller's content and
// error handlers. Both entry points hand Run a function that fills a buffer; Run feeds the bytes
// to the parser, which calls the On functions with this run's SaxState as their data. The state
// carries the outcome back: stop keeps a handler's nonzero answer, refused marks a document type
// that is not accepted. Run merges these, a failed read and the parser's own verdict into one
// result, where 0 means the document was read to its end.
struct SaxState {
    XmlSaxContentHandler* content = nullptr;
    XmlSaxErrorHandler* errors = nullptr;
    xmlParserCtxtPtr ctxt = nullptr;
    int stop = 0;  // the code a handler answered
    bool refused = false;
    std::vector<XmlSaxAttribute> attributes;
    std::vector<std::string> names;  // the attributes' qualified names
    std::string value;               // their values, one after the other
};

SaxState* StateOf(void* data) {
    return static_cast<SaxState*>(data);
}

// Keeps the first nonzero answer, so a later one cannot replace it, and halts the parser.
// Callbacks that still arrive find stop set and leave the handlers alone.
void Stop(SaxState* s, int code) {
    if (code && !s->stop) {
        s->stop = code;
        xmlStopParser(s->ctxt);
    }
}

// Prefix "a" and local name "b" give "a:b"; without a prefix the result is "b".
std::string Qualified(const xmlChar* prefix, const xmlChar* local) {
    std::string q;
    if (prefix) {
        q = reinterpret_cast<const char*>(prefix);
        q += ':';
    }
    if (local) q += reinterpret_cast<const char*>(local);
    return q;
}

const char* C(const xmlChar* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

void OnStartDocument(void* data) {
    SaxState* s = StateOf(data);
    if (!s->stop && s->content) Stop(s, s->content->StartDocument());
}

void OnEndDocument(void* data) {
    SaxState* s = StateOf(data);
    if (!s->stop && s->content) Stop(s, s->content->EndDocument());
}

// Namespace declarations are not passed on. The strings and attributes handed over last only for
// the call: the next start element clears the buffers behind them.
void OnStartElement(void* data, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int,
                    const xmlChar**, int count, int, const xmlChar** attributes) {
    SaxState* s = StateOf(data);
    if (s->stop || !s->content) return;
    s->attributes.clear();
    s->names.clear();
    s->value.clear();
    // Values are gathered by offset, since appending can move the buffer. Values "ab" and "c" are
    // stored as ab, NUL, c, NUL with offsets 0 and 3.
    std::vector<std::size_t> offsets;
    for (int i = 0; i < count; ++i) {
        const xmlChar** a = attributes + 5 * i;  // local name, prefix, URI, value, end
        s->names.push_back(Qualified(a[1], a[0]));
        offsets.push_back(s->value.size());
        s->value.append(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
        s->value.push_back('\0');
    }
    // Pointers are taken in this second pass, when names and value have stopped growing; taken
    // earlier they could dangle.
    for (int i = 0; i < count; ++i) {
        const xmlChar** a = attributes + 5 * i;
        s->attributes.push_back({C(a[2]), C(a[0]), s->names[static_cast<std::size_t>(i)].c_str(),
                                 s->value.c_str() + offsets[static_cast<std::size_t>(i)],
                                 static_cast<std::size_t>(a[4] - a[3])});
    }
    const std::string qualified = Qualified(prefix, localName);
    Stop(s, s->content->StartElement(C(uri), C(localName), qualified.c_str(), s->attributes.data(), count));
}

void OnEndElement(void* data, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    SaxState* s = StateOf(data);
    if (s->stop || !s->content) return;
    const std::string qualified = Qualified(prefix, localName);
    Stop(s, s->content->EndElement(C(uri), C(localName), qualified.c_str()));
}

// The text is not terminated, so the length goes with it. One run of text may arrive in several
// calls.
void OnCharacters(void* data, const xmlChar* text, int length) {
    SaxState* s = StateOf(data);
    if (s->stop || !s->content || length <= 0) return;
    Stop(s, s->content->Characters(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
}

void OnProcessingInstruction(void* data, const xmlChar* target, const xmlChar* content) {
    SaxState* s = StateOf(data);
    if (s->stop || !s->content) return;
    Stop(s, s->content->ProcessingInstruction(C(target), C(content)));
}

// A DTD that names an outside subset, or declares any entity, ends the reading.
void OnInternalSubset(void* data, const xmlChar*, const xmlChar* externalId, const xmlChar* systemId) {
    SaxState* s = StateOf(data);
    // A document type without either identifier passes here; entities declared inside it are
    // caught by OnEntityDecl.
    if (externalId || systemId) {
        s->refused = true;
        xmlStopParser(s->ctxt);
    }
}

// Refuses internal entities as well as external ones, so no declared entity is ever expanded into
// the text.
void OnEntityDecl(void* data, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    SaxState* s = StateOf(data);
    s->refused = true;
    xmlStopParser(s->ctxt);
}

void OnUnparsedEntityDecl(void* data, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
    OnEntityDecl(data, nullptr, 0, nullptr, nullptr, nullptr);
}

void OnError(void* data, xmlErrorPtr error) {
    SaxState* s = StateOf(data);
    if (!error || s->stop || !s->errors) return;
    std::string message = error->message ? error->message : "";
    while (!message.empty() && message.back() == '\n') message.pop_back();
    // For parser errors libxml2 puts the column in int2.
    const int line = error->line, column = error->int2;
    if (error->level == XML_ERR_WARNING)
        Stop(s, s->errors->Warning(line, column, message.c_str()));
    else if (error->level == XML_ERR_ERROR)
        Stop(s, s->errors->Error(line, column, message.c_str()));
    else
        Stop(s, s->errors->FatalError(line, column, message.c_str()));
}

xmlSAXHandler Handlers() {
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    // Without this mark libxml2 uses neither the namespace-aware element callbacks nor serror.
    // Callbacks left null, such as the one for comments, are skipped.
    h.initialized = XML_SAX2_MAGIC;
    h.startDocument = OnStartDocument;
    h.endDocument = OnEndDocument;
    h.startElementNs = OnStartElement;
    h.endElementNs = OnEndElement;
    h.characters = OnCharacters;
    h.ignorableWhitespace = OnCharacters;
    h.cdataBlock = OnCharacters;
    h.processingInstruction = OnProcessingInstruction;
    h.internalSubset = OnInternalSubset;
    h.entityDecl = OnEntityDecl;
    h.unparsedEntityDecl = OnUnparsedEntityDecl;
    h.serror = OnError;
    return h;
}

// Feeds one source to the parser, chunk by chunk: memory and work grow with
// the document, never beyond a chunk at a time for the text itself.
template <typename Next>
int Run(XmlSaxContentHandler* content, XmlSaxErrorHandler* errors, Next next) {
    XmlInitParser();
    XmlErrorCapture capture;
    XmlEntityLoaderGuard loader;
    SaxState state;
    state.content = content;
    state.errors = errors;
    xmlSAXHandler handlers = Handlers();
    char chunk[65536];
    // The reader answers the number of bytes it put in the buffer, 0 at the end and a negative
    // number on failure.
    int n = next(chunk, static_cast<int>(sizeof chunk));
    if (n < 0) return kXmlSaxUnreadable;
    // The first four bytes let the parser detect the encoding; the rest of the chunk follows
    // below. A chunk of 10 bytes is passed as 4 and then 6.
    state.ctxt = xmlCreatePushParserCtxt(&handlers, &state, chunk, n > 4 ? 4 : n, nullptr);
    if (!state.ctxt) return kXmlSaxUnreadable;
    // The predefined entities and character references come as their characters:
    // no other entity can be declared (OnEntityDecl refuses the document).
    xmlCtxtUseOptions(state.ctxt, kXmlSafeParseOptions | XML_PARSE_NOENT);
    int unread = 0;
    if (n > 4) xmlParseChunk(state.ctxt, chunk + 4, n - 4, 0);
    // A fatal error sets disableSAX, so a broken document is not read further. An empty source
    // skips the loop and is judged by the closing call.
    while (!state.stop && !state.refused && state.ctxt->disableSAX == 0 && n > 0) {
        n = next(chunk, static_cast<int>(sizeof chunk));
        if (n < 0) {
            unread = kXmlSaxUnreadable;
            break;
        }
        if (n > 0) xmlParseChunk(state.ctxt, chunk, n, 0);
    }
    // Tells the parser that the input is complete, which is when a truncated document is found
    // out. After a failed read the call is left out, as the end was not reached.
    if (!state.stop && !state.refused && !unread) xmlParseChunk(state.ctxt, nullptr, 0, 1);
    // A handler's own code wins over a refusal, a refusal over a failed read, and that over bad
    // syntax. A document that is not well formed gives a nonzero code even when errNo is 0.
    int result = 0;
    if (state.stop)
        result = state.stop;
    else if (state.refused || loader.Asked())
        result = kXmlSaxRefused;
    else if (unread)
        result = unread;
    else if (!state.ctxt->wellFormed)
        result = state.ctxt->errNo ? state.ctxt->errNo : XML_ERR_INTERNAL_ERROR;
    // The parser keeps declared entities in a document of its own, even for a
    // reader without a tree; it is the caller's to free.
    if (state.ctxt->myDoc) xmlFreeDoc(state.ctxt->myDoc);
    state.ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(state.ctxt);
    return result;
}
}  // namespace

int XmlSaxParseFile(const char* path, XmlSaxContentHandler* content, XmlSaxErrorHandler* errors) {
    if (!path || XmlLocationIsUrl(path)) return kXmlSaxRefused;
    FILE* f = std::fopen(path, "rb");
    if (!f) return kXmlSaxUnreadable;
    int result = Run(content, errors, [f](char* buffer, int size) -> int {
        std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), f);
        // End of file also reads nothing, so ferror tells the two apart.
        if (got == 0 && std::ferror(f)) return -1;
        return static_cast<int>(got);
    });
    std::fclose(f);
    return result;
}

int XmlSaxParseMemory(const char* data, std::size_t size, XmlSaxContentHandler* content,
                      XmlSaxErrorHandler* errors) {
    if (!data) return kXmlSaxUnreadable;
    // Kept across calls by reference: 100000 bytes are handed over as 65536, then 34464, then 0,
    // which ends the loop in Run.
    std::size_t at = 0;
    return Run(content, errors, [&](char* buffer, int room) -> int {
        std::size_t n =
            size - at < static_cast<std::size_t>(room) ? size - at : static_cast<std::size_t>(room);
        std::memcpy(buffer, data + at, n);
        at += n;
        return static_cast<int>(n);
    });
}
