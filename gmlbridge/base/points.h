#pragma once
// The GML library's rectangles and points (the program's own primitives under
// the library's names, and the ones whose clamping limits the caller gives),
// the point buffer and the parser of GML coordinate lists, and version numbers.
#include <cstdint>

#include "geometry/rect.h"
#include "gmlbridge/base/heap.h"

using UtilIPoint = IntPoint;

struct UtilDPoint : DPoint {
    static void ClampToRect(DPoint* point, const DRect* rect);
    // Inside the rectangle, edges included.
    static bool InRect(const DPoint& point, const DRect& rect);
    static double Distance(const DPoint& a, const DPoint& b);
};

struct UtilIRect : IntRect {
    static void Center(const IntRect* rect, IntPoint* out);
    static void FromTwoPoints(IntRect* rect, const IntPoint* a, const IntPoint* b);
    // The empty accumulator (largest, largest, smallest, smallest) grown by every point.
    static void Bounds(IntRect* out, const IntPoint* points, int count);
    static void Offset(IntRect* rect, std::int32_t dx, std::int32_t dy, std::int32_t low, std::int32_t high);
    static void FromCenter(const IntPoint& centre, IntRect* out, std::int32_t dx, std::int32_t dy,
                           std::int32_t low, std::int32_t high);
    static void ClampTo(const IntRect* rect, IntRect* out, std::int32_t low, std::int32_t high);
    static void Normalize(IntRect* rect);
    static void Set(IntRect* rect, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
};

struct UtilDRect : DRect {
    // Minimums at the largest double, maximums at its negation: ready to grow.
    static void SetEmpty(DRect* rect);
    static void Union(DRect* rect, const DRect* other);
    static void ExtendByPoint(DRect* rect, const DPoint* point);
    static void Normalize(DRect* rect);
    // (xmin, ymin), (xmin, ymax), (xmax, ymax), (xmax, ymin).
    static void Corners(const DRect* rect, DPoint out[4]);
    static void Center(const DRect* rect, DPoint* out);
    static void FromCenter(const DPoint& centre, DRect* out, double dx, double dy);
    static void Set(DRect* rect, double x1, double y1, double x2, double y2);
};

void PointsIntToDouble(const IntPoint* points, DPoint* out, int count);
void UtilIRectToDRect(const IntRect* rect, DRect* out);
// The sum saturated at the 32-bit limits.
std::int32_t UtilSaturatingAdd(std::int32_t a, std::int32_t b);
double UtilDotProduct(const DPoint* u, const DPoint* v);
bool UtilNearlyEqual(double a, double b, int digitsIndex);
void UtilArcGeometry(const IntRect* rect, int start, int end, IntPoint* startPoint, IntPoint* endPoint);
void UtilArcAngles(const IntRect* rect, const IntPoint* p1, const IntPoint* p2, std::int16_t* start,
                   std::int16_t* end, int swap);
std::int16_t UtilAngleTenths(double dy, double dx);

// a + b saturated at the 32-bit limits, then held within low..high.
std::int32_t UtilClampedAdd(std::int32_t a, std::int32_t b, std::int32_t low, std::int32_t high);
void PointsOffsetClamped(IntPoint* points, int count, std::int32_t dx, std::int32_t dy, std::int32_t low,
                         std::int32_t high);
// Each value held within low..high, then rounded half away from zero.
void PointsDoubleToIntClamped(const DPoint* points, IntPoint* out, int count, std::int32_t low,
                              std::int32_t high);
void UtilDRectToIRectClamped(const DRect* rect, IntRect* out, std::int32_t low, std::int32_t high);
// Each coordinate held within low..high; with an out count, a point equal to
// the output point before it is dropped.
void PointsClampDedup(const IntPoint* points, IntPoint* out, int count, int* outCount, std::int32_t low,
                      std::int32_t high);

// ---- Point buffer ----
class PointBufferIface {
  public:
    virtual ~PointBufferIface() = default;
    virtual bool Append(const DPoint* points, int n) = 0;
    virtual bool Reset(int n) = 0;
    virtual bool Reserve(int n) = 0;
    virtual const DPoint* Data(int* count) const = 0;
};

// A growable array of double points on the library's heap.
class PointBuffer : public PointBufferIface, public UtilHeapObject {
  public:
    PointBuffer(int initialPoints, int growthStep);
    ~PointBuffer() override;
    PointBuffer(const PointBuffer&) = delete;
    PointBuffer& operator=(const PointBuffer&) = delete;
    bool Append(const DPoint* points, int n) override;
    bool Reset(int n) override;
    bool Reserve(int n) override;
    const DPoint* Data(int* count) const override;
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }

  private:
    DPoint* points_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    int growth_;
    int itemSize_ = sizeof(DPoint);
};
PointBuffer* PointBufferCreate(int initialPoints, int growthStep);

// ---- GML coordinate lists ----
class CoordListParserIface {
  public:
    virtual ~CoordListParserIface() = default;
    virtual bool Parse(const char* text, int length, bool startAfresh) = 0;
};

// Reads "x,y x,y ..." (any separators given) into a point buffer it does not
// own; a third value of a tuple is read over. A list that stops at an
// unreadable number gives false and keeps the points read before.
class CoordListParser : public CoordListParserIface, public UtilHeapObject {
  public:
    CoordListParser(PointBuffer* buffer, char* coordinateSeparators, char* tupleSeparators);
    ~CoordListParser() override;
    CoordListParser(const CoordListParser&) = delete;
    CoordListParser& operator=(const CoordListParser&) = delete;
    bool Parse(const char* text, int length, bool startAfresh) override;

  private:
    PointBuffer* buffer_;
    char* coordinateSeparators_;
    char* tupleSeparators_;
};
// With addWhiteSpace, blank, tab and line feed join both separator sets.
CoordListParser* CoordListParserCreate(PointBuffer* buffer, const char* coordinateSeparators,
                                       const char* tupleSeparators, bool addWhiteSpace);

// ---- Version numbers ----
class VersionNumberIface {
  public:
    virtual ~VersionNumberIface() = default;
    virtual unsigned GetMajor() const = 0;
    virtual unsigned GetMinor() const = 0;
    virtual unsigned GetRelease() const = 0;
    virtual const char* GetText() const = 0;
};

// A protocol version major.minor.release, compared number by number.
class VersionNumber : public VersionNumberIface, public UtilHeapObject {
  public:
    VersionNumber() { Parse(nullptr); }
    // 0.0.0, then the text read over it (Assign).
    explicit VersionNumber(const char* text);
    VersionNumber(const VersionNumber& other) { CopyNumbers(other); }
    VersionNumber& operator=(const VersionNumber& other) {
        CopyNumbers(other);
        return *this;
    }
    // A new value read from "major.minor.release" (parts missing or unreadable are 0).
    static VersionNumber* FromText(const char* text);
    // A new value with the other's numbers and text, read through its operations.
    static VersionNumber* CopyFrom(const VersionNumberIface& other);
    // Reads the text into the three numbers and writes the text "%u.%u.%u".
    void Parse(const char* text);
    // Reads the text over the numbers: a part the text does not come to
    // keeps its number, a part that cannot be read becomes 0; a null text
    // changes nothing. The text is written again.
    void Assign(const char* text);
    bool Equals(const VersionNumber& other) const;
    bool IsGreater(const VersionNumber& other) const;
    bool IsAtLeast(const VersionNumber& other) const { return Equals(other) || IsGreater(other); }
    bool IsLess(const VersionNumber& other) const { return !IsAtLeast(other); }
    unsigned GetMajor() const override { return major_; }
    unsigned GetMinor() const override { return minor_; }
    unsigned GetRelease() const override { return release_; }
    const char* GetText() const override { return text_; }

  private:
    void CopyNumbers(const VersionNumberIface& other);
    void WriteText();
    unsigned major_ = 0, minor_ = 0, release_ = 0;
    char text_[36] = {};
};
