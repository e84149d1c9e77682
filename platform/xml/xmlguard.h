#pragma once
// The parts every reading of this folder shares: the parser's options, the
// refusal of outside resources and the capture of the parser's messages.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <string>

// No network, no DTD loaded, no entities substituted, no XInclude; the
// parser's own limits on depth and sizes stay on.
constexpr int kXmlSafeParseOptions = XML_PARSE_NONET | XML_PARSE_NOXINCNODE;

// Once per process: libxml2's own start (it ends with the library).
void XmlInitParser();

// "scheme://..." (http, ftp, file and the rest): never read.
bool XmlLocationIsUrl(const char* location);

// While one lives, the parser's messages are kept (the first error's, with
// its line) instead of going to standard error.
class XmlErrorCapture {
  public:
    XmlErrorCapture();
    ~XmlErrorCapture();
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;
    const std::string& Text() const { return text_; }

  private:
    static void Keep(void* self, xmlErrorPtr error);
    void* oldContext_;
    xmlStructuredErrorFunc oldHandler_;
    xmlGenericErrorFunc oldGeneric_;
    void* oldGenericContext_;
    std::string text_;
};

// While one lives, every outside resource the parser asks for is refused
// (and the first one remembered).
class XmlEntityLoaderGuard {
  public:
    XmlEntityLoaderGuard();
    ~XmlEntityLoaderGuard();
    XmlEntityLoaderGuard(const XmlEntityLoaderGuard&) = delete;
    XmlEntityLoaderGuard& operator=(const XmlEntityLoaderGuard&) = delete;
    bool Asked() const;
    std::string Location() const;

  private:
    xmlExternalEntityLoader old_;
};
