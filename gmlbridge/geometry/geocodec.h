#pragma once
// The binary geometry record: one GeoObject packed into bytes in the
// coordinates of a coordinate system (doubles, little-endian) and read back,
// from the current layout (which Encode writes) or the legacy one. Styles
// are not carried, except a text's font and callout pen: a decoded object
// takes the others, and its font size, from the tool settings given.
//
// The bytes come from outside (the program's rows, servers): Decode checks
// every count and length against the record's size before it reads, and a
// short or damaged record is refused, never read past its end.
#include <cstdint>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/geometry/geoobject.h"

class CoordSys;
class cToolSettings;

class GeoBinaryCodec : public UtilHeapObject {
  public:
    // A new codec over the coordinate system and tool settings (either may
    // be null; the codec never deletes them), or null when memory runs out.
    static GeoBinaryCodec* Create(const CoordSys* cs, const cToolSettings* settings);

    virtual ~GeoBinaryCodec() = default;
    virtual std::int32_t GetSize() const = 0;
    // The buffer grown to size bytes and the used size set; null for a
    // borrowed buffer or when memory runs out (the codec then holds none).
    virtual std::uint8_t* Reserve(std::int32_t size) = 0;
    virtual std::uint8_t* GetBuffer(std::int32_t* size) const = 0;
    virtual bool SetCoordSys(const CoordSys* cs) = 0;
    virtual bool SetToolSettings(const cToolSettings* settings) = 0;
    virtual bool Encode(const GeoObject* object) = 0;
    // Borrows the caller's bytes for decoding; refused when the codec has a
    // buffer already.
    virtual bool Attach(const std::uint8_t* bytes, std::int32_t size) = 0;
    virtual bool Decode(GeoObject* target) = 0;

  protected:
    GeoBinaryCodec() = default;
};
