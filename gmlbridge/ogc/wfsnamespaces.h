#pragma once
// The XML namespace declarations a WFS server uses and its requests carry:
// one declaration, the set of one scope (one declaration per URI), and the
// stack of scopes met while an answer or a file is read through XPath, with
// the "SelectionNamespaces" text that XPath needs (a default namespace gets
// a made-up prefix there).
#include "gmlbridge/ogc/ogcrequest.h"

inline constexpr char kWfsNamespace[] = "http://www.opengis.net/wfs";
inline constexpr char kOgcNamespace[] = "http://www.opengis.net/ogc";
inline constexpr char kOgcGmlNamespace[] = "http://www.opengis.net/gml";
inline constexpr char kXsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr char kWfsSchemaLocation[] = "http://www.opengis.net/wfs ../wfs/1.0.0/WFS-basic.xsd";

class NamespaceDecl : public UtilHeapObject {
  public:
    NamespaceDecl(const char* attributeName, const char* uri);
    NamespaceDecl(const NamespaceDecl& other) = default;
    NamespaceDecl& operator=(const NamespaceDecl& other) = default;
    virtual ~NamespaceDecl() = default;
    // The name without its prefix, then this declaration's prefix before it.
    UtilString QualifyName(const char* name) const;
    const UtilString& Prefix() const { return prefix_; }
    const UtilString& AttributeName() const { return attributeName_; }
    const UtilString& Uri() const { return uri_; }
    void Rename(const UtilString& attributeName);

  private:
    UtilString prefix_;
    UtilString attributeName_;
    UtilString uri_;
};

class NamespaceSet : public UtilHeapObject {
  public:
    NamespaceSet() = default;
    NamespaceSet(const NamespaceSet& other);
    NamespaceSet& operator=(const NamespaceSet&) = delete;
    virtual ~NamespaceSet();
    bool Contains(const char* uri, const NamespaceDecl** out = nullptr) const;
    bool FindByPrefix(const char* prefix, const NamespaceDecl** out = nullptr) const;
    // True when the set took the declaration over; false leaves it to the caller.
    bool Add(NamespaceDecl* decl);
    bool Replace(NamespaceDecl* decl);
    bool AddAsAttributes(XmlNodeWrapper* element) const;
    UtilString SelectionNamespaces(UtilString* defaultPrefix) const;
    UtilString PrefixName(const char* uri, const char* name) const;
    // The prefix of a namespace for writing: empty when undeclared or default.
    UtilString PrefixOf(const char* uri) const;
    // Adds (attribute name, URI) unless the URI is there; false when refused.
    bool Ensure(const char* attributeName, const char* uri);
    const UtilMap<UtilString, NamespaceDecl*>& Declarations() const { return decls_; }

  private:
    UtilMap<UtilString, NamespaceDecl*> decls_;
};

class NamespaceScopeStack : public UtilHeapObject {
  public:
    explicit NamespaceScopeStack(NamespaceSet* first);
    NamespaceScopeStack(const NamespaceScopeStack&) = delete;
    NamespaceScopeStack& operator=(const NamespaceScopeStack&) = delete;
    virtual ~NamespaceScopeStack();
    void PushScope();
    void PopScope();
    void ReadDeclarations(XmlNodeWrapper* element);
    bool FindByPrefix(const char* prefix, const NamespaceDecl** out) const;
    bool FindByUri(const char* uri, const NamespaceDecl** out) const;
    UtilString SelectionNamespaces(UtilString* defaultPrefix) const;

  private:
    UtilVector<NamespaceSet*> sets_;
};
