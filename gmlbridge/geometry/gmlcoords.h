#pragma once
// GML coordinate text into geometry: the readers of the library (its WFS
// client and GML import) hand each coordinate list of a geometry, as text,
// to one GmlCoordinates object, which parses its tuples in the coordinate
// system given and adds them to a target object as one section (a ring, an
// inner ring of the ring before, or a point).
#include <cstdint>
#include <vector>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/geometry/geoobject.h"

class CoordSys;
class PointBuffer;
class CoordListParser;

// The geometry interface, in slot order.
class GmlCoordinatesGeometry {
  public:
    virtual ~GmlCoordinatesGeometry() = default;
    // The target becomes the object (or none); it stays the caller's.
    virtual void SetGeometry(GeoObject* object) = 0;
    // The target turned into an empty object of the type, or a new one.
    virtual bool CreateGeometry(GeoObjectType type) = 0;
    // The target, a Pline's, Region's or Multipoint's sections laid into it
    // (in place of what it had), recomputed (its groups kept unless regroup
    // is set) and handed over: the caller owns it, and the next geometry is a
    // new one. False when memory runs out.
    virtual bool GetGeometry(GeoObject** out, bool regroup) = 0;
    // The tuples parsed last as the target's point or box, or as its next
    // section; with innerRing a Region's new ring becomes a hole of the last
    // outer ring. False (and LastFault says why) when they cannot be one.
    virtual bool BuildFromTuples(bool innerRing) = 0;
};

// Why the codec refused a coordinate list (GmlCoordinatesText::LastFault).
enum GmlCoordinatesFault : std::int32_t {
    kGmlCoordsOk = 0,
    kGmlCoordsNotPairs = 1,  // no list of numbers in pairs
    kGmlCoordsOutside = 2,   // a coordinate beyond the system's range
    kGmlCoordsTooFew = 3,    // a ring of fewer than three points, a line of fewer than two, an empty list
    kGmlCoordsTooMany = 4,   // more sections than one object holds (kGeoMaxSections)
    kGmlCoordsNoMemory = 5,
};

// The text interface, the one the creator hands out.
class GmlCoordinatesText : public virtual GmlCoordinatesGeometry {
  public:
    // A wide (UTF-16) coordinate list, length -1 up to its terminator; false
    // when it does not parse (the target keeps what it had).
    virtual bool SetCoordinatesText(const char16_t* text, std::int32_t length, bool innerRing) = 0;
    // Why the last list was refused (kGmlCoordsOk after one that was taken).
    virtual GmlCoordinatesFault LastFault() const = 0;
};

class GmlCoordinates final : public GmlCoordinatesText, public UtilHeapObject {
  public:
    // Numbers in the coordinate system's coordinates; the separators are
    // wide texts (readers pass "," and " ", with whitespace set, which adds
    // blank, tab and line feed to both). Null when memory runs out.
    static GmlCoordinatesText* Create(const CoordSys* cs, const char16_t* coordinateSeparator,
                                      const char16_t* tupleSeparator, bool whitespace);

    ~GmlCoordinates() override;
    GmlCoordinates(const GmlCoordinates&) = delete;
    GmlCoordinates& operator=(const GmlCoordinates&) = delete;

    void SetGeometry(GeoObject* object) override;
    bool CreateGeometry(GeoObjectType type) override;
    bool GetGeometry(GeoObject** out, bool regroup) override;
    bool BuildFromTuples(bool innerRing) override;
    bool SetCoordinatesText(const char16_t* text, std::int32_t length, bool innerRing) override;
    GmlCoordinatesFault LastFault() const override { return fault_; }

  private:
    explicit GmlCoordinates(const CoordSys* cs) : cs_(cs) {}
    bool Fault(GmlCoordinatesFault fault) {
        fault_ = fault;
        return false;
    }
    // The tuples in internal coordinates, each checked against the range.
    bool ConvertTuples(std::int32_t* count);
    bool AddSection(const IntPoint* points, std::int32_t count, bool innerRing);
    void ClearSections();

    const CoordSys* cs_;
    PointBuffer* points_ = nullptr;
    CoordListParser* parser_ = nullptr;
    GeoObject* target_ = nullptr;
    char* coordinateSeparator_ = nullptr;
    char* tupleSeparator_ = nullptr;
    char* text_ = nullptr;
    std::size_t textSize_ = 0;
    GmlCoordinatesFault fault_ = kGmlCoordsOk;
    // A Pline's, Region's or Multipoint's sections as they come (a ring's
    // closing node included), built into the target at once when it is handed
    // out, so that its node block is laid out once, whatever the sections.
    std::vector<IntPoint, UtilAllocator<IntPoint>> converted_;  // the last list's points
    std::vector<IntPoint, UtilAllocator<IntPoint>> nodes_;
    std::vector<std::int32_t, UtilAllocator<std::int32_t>> counts_, holes_;
    std::int32_t group_ = -1;  // the section whose holes the next inner ring joins
};
