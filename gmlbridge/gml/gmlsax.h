#pragma once
// What the library's streaming readers share: the table of GML geometry
// names, the dictionary of the national agency's feature classes, the base
// of every content handler and the error handler that reports a parse's
// fatal error to the library's error list.
#include <cstdint>
#include <map>
#include <vector>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/gmlbridge.h"
#include "platform/xml/xml.h"

// The namespaces the readers match elements by (never by their prefixes).
inline constexpr char kGmlNamespace[] = "http://www.opengis.net/gml";
inline constexpr char kOsgbNamespace[] = "http://www.ordnancesurvey.co.uk/xml/namespaces/osgb";
inline constexpr char kXlinkNamespace[] = "http://www.w3.org/1999/xlink";

// The parse's answer of a handler that stops it.
inline constexpr int kSaxStop = static_cast<int>(0x80004005u);

using GmlNameKindMap = std::map<UtilString, std::int32_t, std::less<UtilString>,
                                UtilAllocator<std::pair<const UtilString, std::int32_t>>>;

// GML geometry and feature type names ("gml:Point") with their geometry kinds.
class CGmlObjectsMap : public UtilHeapObject {
  public:
    GML_EXPORT static CGmlObjectsMap* Create();
    GML_EXPORT static bool Exists(const char* name);
    GML_EXPORT static long Destroy(CGmlObjectsMap* map);
    virtual ~CGmlObjectsMap() = default;
    // The kind of a name, or -1 when the map lacks it (exact match).
    std::int32_t KindOf(const char* name) const;
    const GmlNameKindMap& Names() const { return names_; }

  private:
    CGmlObjectsMap();
    GmlNameKindMap names_;
};

// The national agency's feature classes and their column lists.
using OSGBColumnList = std::vector<OSGBColumnInfo, UtilAllocator<OSGBColumnInfo>>;
class OSGBDictionary : public UtilHeapObject {
  public:
    // The process's one dictionary: a reference taken (made on the first),
    // and given back (the last one deletes it). Null when it cannot be made.
    static OSGBDictionary* Acquire();
    static void Release();
    virtual ~OSGBDictionary();

    // The class's columns, or null for a name that is no class (exact match).
    const OSGBColumnList* Columns(const char* className) const;
    bool IsClass(const char* name) const { return Columns(name) != nullptr; }
    int ClassCount() const { return static_cast<int>(lists_.size()); }
    const CGmlObjectsMap* Geometry() const { return geometry_; }

  private:
    OSGBDictionary();
    std::map<UtilString, OSGBColumnList, std::less<UtilString>,
             UtilAllocator<std::pair<const UtilString, OSGBColumnList>>>
        lists_;
    CGmlObjectsMap* geometry_ = nullptr;
};

// The base of the library's content handlers: a dictionary reference for
// its life, a state word and the element depth.
class SaxHandlerBase : public XmlSaxContentHandler, public UtilHeapObject {
  public:
    SaxHandlerBase();
    ~SaxHandlerBase() override;
    int StartElement(const char* uri, const char* localName, const char* qualifiedName,
                     const XmlSaxAttribute* attributes, int count) override;
    int EndElement(const char* uri, const char* localName, const char* qualifiedName) override;
    int Characters(const char* text, std::size_t length) override;
    bool Ready() const { return dictionary_ != nullptr; }

  protected:
    OSGBDictionary* dictionary_ = nullptr;
    std::int32_t state_ = 1;
    std::int32_t depth_ = 0;
};

// Reports a fatal error (and a namespace error, which leaves names without
// their namespace) to the library's error list as (4, 805) and stops the parse.
class SaxErrorHandler : public XmlSaxErrorHandler, public UtilHeapObject {
  public:
    int Error(int line, int column, const char* message) override;
    int FatalError(int line, int column, const char* message) override;
    bool Failed() const { return failed_; }
    void Reset() { failed_ = false; }

  private:
    bool failed_ = false;
};

// The text of a UTF-8 name or value in the library's character set.
UtilString GmlFromUtf8(const char* text, std::size_t length);
