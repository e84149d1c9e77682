// The parser's options, its start, and the guards around every reading.
#include "platform/xml/xmlguard.h"

#include <cctype>
#include <cstring>

namespace {
// Plain data: a thread-local with a destructor would keep the library loaded
// after it is closed.
thread_local bool gResourceAsked = false;
thread_local char gResourceLocation[512];

// Installed as libxml2's external entity loader; returning null gives the parser no input to read.
// Only the first request since the last reset is recorded.
xmlParserInputPtr RefuseResource(const char* url, const char* id, xmlParserCtxtPtr) {
    if (!gResourceAsked) {
        gResourceAsked = true;
        const char* what = url ? url : id ? id : "";
        std::strncpy(gResourceLocation, what, sizeof gResourceLocation - 1);
        // strncpy adds no terminator when the text fills the count, so a location of 511 bytes or
        // more is cut and ended here.
        gResourceLocation[sizeof gResourceLocation - 1] = '\0';
    }
    return nullptr;
}

void Silent(void*, const char*, ...) {}
}  // namespace

void XmlInitParser() {
    static const bool started = [] {
        xmlInitParser();
        return true;
    }();
    (void)started;
}

bool XmlLocationIsUrl(const char* location) {
    if (!location) return false;
    const char* p = location;
    if (!std::isalpha(static_cast<unsigned char>(*p))) return false;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.') ++p;
    return std::strncmp(p, "://", 3) == 0;
}

// The old handlers are read before being replaced, so nested captures must end in reverse order.
XmlErrorCapture::XmlErrorCapture()
    : oldContext_(xmlStructuredErrorContext),
      oldHandler_(xmlStructuredError),
      oldGeneric_(xmlGenericError),
      oldGenericContext_(xmlGenericErrorContext) {
    XmlInitParser();
    xmlSetStructuredErrorFunc(this, Keep);
    xmlSetGenericErrorFunc(nullptr, Silent);
}

XmlErrorCapture::~XmlErrorCapture() {
    xmlSetStructuredErrorFunc(oldContext_, oldHandler_);
    xmlSetGenericErrorFunc(oldGenericContext_, oldGeneric_);
}

void XmlErrorCapture::Keep(void* self, xmlErrorPtr error) {
    auto* capture = static_cast<XmlErrorCapture*>(self);
    // Warnings rank below XML_ERR_ERROR and are skipped; once text is held, later errors are
    // dropped.
    if (!error || !capture->text_.empty() || error->level < XML_ERR_ERROR) return;
    std::string message = error->message ? error->message : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    capture->text_ = error->line > 0 ? "line " + std::to_string(error->line) + ": " + message : message;
}

// The record belongs to the thread, not the object: a new guard on the same thread clears what an
// earlier one noted.
XmlEntityLoaderGuard::XmlEntityLoaderGuard() : old_(xmlGetExternalEntityLoader()) {
    gResourceAsked = false;
    gResourceLocation[0] = '\0';
    xmlSetExternalEntityLoader(RefuseResource);
}

XmlEntityLoaderGuard::~XmlEntityLoaderGuard() {
    xmlSetExternalEntityLoader(old_);
}

bool XmlEntityLoaderGuard::Asked() const {
    return gResourceAsked;
}

// Empty also when a request carried neither URL nor id; Asked tells the two apart.
std::string XmlEntityLoaderGuard::Location() const {
    return gResourceLocation;
}
