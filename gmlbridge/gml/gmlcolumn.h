#pragma once
// The description of one column of a GML feature type: the property's name
// and path with and without its namespace prefix, the namespace, the object's
// real name, the typed value's type code with width and decimals, and the
// mandatory and attribute-data flags. Exported: it crosses the library's
// boundary. Operations in slot order.
#include <cstdint>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/gmlbridge.h"

class GMLColumnInfoEx : public UtilHeapObject {
  public:
    // A new description in the namespace (type -1), or null.
    GML_EXPORT static GMLColumnInfoEx* Create(const char* namespaceUrl);
    // A copy of another (its qualified forms as they are), or null.
    GML_EXPORT static GMLColumnInfoEx* Create(const GMLColumnInfoEx* other);
    GML_EXPORT static void Destroy(const GMLColumnInfoEx* column);

    virtual ~GMLColumnInfoEx() = default;
    virtual void SetName(const char* text);
    virtual const char* GetName() const { return name_.c_str(); }
    virtual const char* GetQualifiedName() const { return qualifiedName_.c_str(); }
    virtual void SetPath(const char* text);
    virtual const char* GetPath() const { return path_.c_str(); }
    virtual const char* GetQualifiedPath() const { return qualifiedPath_.c_str(); }
    virtual void SetNamespacePrefix(const char* text);
    virtual const char* GetNamespacePrefix() const { return prefix_.c_str(); }
    virtual void SetNamespaceUrl(const char* text) { url_ = text ? text : ""; }
    virtual const char* GetNamespaceUrl() const { return url_.c_str(); }
    virtual void SetObjectRealName(const char* text) { realName_ = text ? text : ""; }
    virtual const char* GetObjectRealName() const { return realName_.c_str(); }
    virtual void SetType(std::int32_t type) { type_ = type; }
    virtual std::int32_t GetType() const { return type_; }
    virtual void SetWidth(std::int32_t width) { width_ = width; }
    virtual std::int32_t GetWidth() const { return width_; }
    virtual void SetDecimals(std::int32_t decimals) { decimals_ = decimals; }
    virtual std::int32_t GetDecimals() const { return decimals_; }
    virtual void SetMandatory(std::uint8_t on) { mandatory_ = on; }
    virtual std::uint8_t IsMandatory() const { return mandatory_; }
    virtual void SetAttributeData(std::uint8_t on) { attributeData_ = on; }
    virtual std::uint8_t IsAttributeData() const { return attributeData_; }

  protected:
    GMLColumnInfoEx() = default;
    GMLColumnInfoEx(const GMLColumnInfoEx&) = default;
    GMLColumnInfoEx& operator=(const GMLColumnInfoEx&) = default;

  private:
    void Rebuild();
    UtilString name_, qualifiedName_, path_, qualifiedPath_, prefix_, url_, realName_;
    std::int32_t type_ = -1;
    std::int32_t width_ = 0;
    std::int32_t decimals_ = 0;
    std::uint8_t mandatory_ = 0;
    std::uint8_t attributeData_ = 0;
};
