// Rectangles, points, point buffers, coordinate lists and version numbers.
#include "gmlbridge/base/points.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/utils.h"
#include "geometry/arcs.h"
#include "gmlbridge/base/utiltext.h"

namespace {
std::int32_t Clamp(std::int32_t v, std::int32_t low, std::int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

std::int32_t ClampRound(double v, std::int32_t low, std::int32_t high) {
    // A NaN fails both comparisons below and would reach RoundToInt unchanged. It counts as 0
    // instead, still held within the limits, so with low 10 it gives 10.
    if (std::isnan(v)) return Clamp(0, low, high);
    if (v < low) v = low;
    if (v > high) v = high;
    return RoundToInt(v);
}

bool InSet(char c, const char* set) {
    // strchr also matches the terminator of the set, so without the first test a zero character in
    // the text would pass as a separator.
    return c && std::strchr(set, c) != nullptr;
}

// Returns a heap block that the caller must release with UtilFree, or null when memory runs out. A
// null text gives an empty set, or just the white space when that is asked for.
char* CopyText(const char* text, bool addWhiteSpace) {
    const std::size_t n = text ? std::strlen(text) : 0;
    void* p = nullptr;
    // Four extra bytes hold the three white-space characters and the terminator. No terminator is
    // written below, so the end of the string depends on the block arriving zero-filled.
    if (!UtilAlloc(n + 4, &p, true, true)) return nullptr;
    char* copy = static_cast<char*>(p);
    if (n) std::memcpy(copy, text, n);
    if (addWhiteSpace) std::memcpy(copy + n, " \t\n", 3);
    return copy;
}
}  // namespace

// ---- Primitives ----

void UtilDPoint::ClampToRect(DPoint* point, const DRect* rect) {
    DPointClampToRect(point, rect);
}

bool UtilDPoint::InRect(const DPoint& point, const DRect& rect) {
    return DRectContainsPoint(&rect, &point) != 0;
}

// hypot avoids the overflow that squaring very large differences would cause.
double UtilDPoint::Distance(const DPoint& a, const DPoint& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

void UtilIRect::Center(const IntRect* rect, IntPoint* out) {
    RectCenter(rect, out);
}

void UtilIRect::FromTwoPoints(IntRect* rect, const IntPoint* a, const IntPoint* b) {
    RectFromPoints(rect, a, b);
}

// With no points or a null array the inverted start value is the result, x1 greater than x2, so
// callers can tell it from a real rectangle.
void UtilIRect::Bounds(IntRect* out, const IntPoint* points, int count) {
    *out = IntRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; points && i < count; ++i) {
        // The four tests are independent, with no else, because the first point has to set both
        // the minimum and the maximum.
        if (points[i].x < out->x1) out->x1 = points[i].x;
        if (points[i].y < out->y1) out->y1 = points[i].y;
        if (points[i].x > out->x2) out->x2 = points[i].x;
        if (points[i].y > out->y2) out->y2 = points[i].y;
    }
}

// Each edge is limited on its own, so a rectangle pushed against a limit shrinks rather than
// stops: 90..110 moved by 50 with high 120 becomes 120..120.
void UtilIRect::Offset(IntRect* rect, std::int32_t dx, std::int32_t dy, std::int32_t low, std::int32_t high) {
    rect->x1 = UtilClampedAdd(rect->x1, dx, low, high);
    rect->y1 = UtilClampedAdd(rect->y1, dy, low, high);
    rect->x2 = UtilClampedAdd(rect->x2, dx, low, high);
    rect->y2 = UtilClampedAdd(rect->y2, dy, low, high);
}

// The first corner needs the negated distances, and negating INT32_MIN would overflow, so
// INT32_MAX stands in for it.
void UtilIRect::FromCenter(const IntPoint& centre, IntRect* out, std::int32_t dx, std::int32_t dy,
                           std::int32_t low, std::int32_t high) {
    *out = IntRect{UtilClampedAdd(centre.x, dx == INT32_MIN ? INT32_MAX : -dx, low, high),
                   UtilClampedAdd(centre.y, dy == INT32_MIN ? INT32_MAX : -dy, low, high),
                   UtilClampedAdd(centre.x, dx, low, high), UtilClampedAdd(centre.y, dy, low, high)};
    // A negative distance swaps the corners: centre 10 with dx -3 gives x1 13 and x2 7 before this
    // call.
    RectNormalize(out);
}

void UtilIRect::ClampTo(const IntRect* rect, IntRect* out, std::int32_t low, std::int32_t high) {
    *out = IntRect{Clamp(rect->x1, low, high), Clamp(rect->y1, low, high), Clamp(rect->x2, low, high),
                   Clamp(rect->y2, low, high)};
}

void UtilIRect::Normalize(IntRect* rect) {
    RectNormalize(rect);
}

void UtilIRect::Set(IntRect* rect, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    RectSet(rect, x1, y1, x2, y2);
}

void UtilDRect::SetEmpty(DRect* rect) {
    DRectSetEmpty(rect);
}

void UtilDRect::Union(DRect* rect, const DRect* other) {
    DRectUnion(rect, other);
}

void UtilDRect::ExtendByPoint(DRect* rect, const DPoint* point) {
    DRectExtendByPoint(rect, point);
}

void UtilDRect::Normalize(DRect* rect) {
    DRectNormalize(rect);
}

void UtilDRect::Corners(const DRect* rect, DPoint out[4]) {
    DRectCorners(rect, out);
}

void UtilDRect::Center(const DRect* rect, DPoint* out) {
    DRectCenter(rect, out);
}

void UtilDRect::FromCenter(const DPoint& centre, DRect* out, double dx, double dy) {
    DRectAroundPoint(out, &centre, dx, dy);
}

void UtilDRect::Set(DRect* rect, double x1, double y1, double x2, double y2) {
    DRectSet(rect, x1, y1, x2, y2);
}

void UtilIRectToDRect(const IntRect* rect, DRect* out) {
    RectToDRect(rect, out);
}

std::int32_t UtilSaturatingAdd(std::int32_t a, std::int32_t b) {
    return AddLongSat(a, b);
}

void PointsIntToDouble(const IntPoint* points, DPoint* out, int count) {
    IntPointsToDouble(points, out, count);
}

double UtilDotProduct(const DPoint* u, const DPoint* v) {
    return DVectorDot(u, v);
}

bool UtilNearlyEqual(double a, double b, int digitsIndex) {
    return DoublesNearlyEqual(a, b, digitsIndex) != 0;
}

void UtilArcGeometry(const IntRect* rect, int start, int end, IntPoint* startPoint, IntPoint* endPoint) {
    ArcGeometry(rect, start, end, startPoint, endPoint);
}

void UtilArcAngles(const IntRect* rect, const IntPoint* p1, const IntPoint* p2, std::int16_t* start,
                   std::int16_t* end, int swap) {
    ArcAnglesFromPoints(rect, p1, p2, start, end, swap);
}

std::int16_t UtilAngleTenths(double dy, double dx) {
    return AngleDegrees(dy, dx);
}

// Saturating first keeps an overflowing sum on its own side: INT32_MAX + 1 ends at high, where a
// wrapped sum would turn negative and end at low.
std::int32_t UtilClampedAdd(std::int32_t a, std::int32_t b, std::int32_t low, std::int32_t high) {
    return Clamp(AddLongSat(a, b), low, high);
}

void PointsOffsetClamped(IntPoint* points, int count, std::int32_t dx, std::int32_t dy, std::int32_t low,
                         std::int32_t high) {
    for (int i = 0; points && i < count; ++i) {
        points[i].x = UtilClampedAdd(points[i].x, dx, low, high);
        points[i].y = UtilClampedAdd(points[i].y, dy, low, high);
    }
}

void PointsDoubleToIntClamped(const DPoint* points, IntPoint* out, int count, std::int32_t low,
                              std::int32_t high) {
    for (int i = 0; points && out && i < count; ++i)
        out[i] = IntPoint{ClampRound(points[i].x, low, high), ClampRound(points[i].y, low, high)};
}

void UtilDRectToIRectClamped(const DRect* rect, IntRect* out, std::int32_t low, std::int32_t high) {
    *out = IntRect{ClampRound(rect->x1, low, high), ClampRound(rect->y1, low, high),
                   ClampRound(rect->x2, low, high), ClampRound(rect->y2, low, high)};
}

// Points are compared after clamping, so different points beyond a limit can merge: with high 100,
// (150,5) and (200,5) leave one (100,5). Only neighbours are compared, so a ring A B C A keeps its
// closing point. The write index does not pass the read index, so out may be the same array as
// points.
void PointsClampDedup(const IntPoint* points, IntPoint* out, int count, int* outCount, std::int32_t low,
                      std::int32_t high) {
    int n = 0;
    for (int i = 0; points && out && i < count; ++i) {
        IntPoint p{Clamp(points[i].x, low, high), Clamp(points[i].y, low, high)};
        // Without outCount the caller could not learn of a shorter result, so nothing is dropped
        // and out keeps the input's length.
        if (outCount && n > 0 && out[n - 1].x == p.x && out[n - 1].y == p.y) continue;
        out[n++] = p;
    }
    if (outCount) *outCount = n;
}

// ---- Point buffer ----

PointBuffer::PointBuffer(int initialPoints, int growthStep) : growth_(growthStep > 0 ? growthStep : 1) {
    // A failed allocation is not reported here: the buffer stays empty with capacity 0, and a
    // later Reserve tries again.
    void* p = nullptr;
    const std::size_t want = static_cast<std::size_t>(initialPoints > 0 ? initialPoints : 0) * sizeof(DPoint);
    if (UtilAlloc(want, &p, true, true)) {
        points_ = static_cast<DPoint*>(p);
        // Capacity is measured from the block obtained, not from the size requested, so any extra
        // room is used.
        capacity_ = static_cast<int>(UtilBlockSize(p) / sizeof(DPoint));
    }
}

PointBuffer::~PointBuffer() {
    UtilFree(&points_);
}

// n is the total number of points wanted, not the number to add. With capacity 100 and growth step
// 10, asking for 101 makes room for 150, and asking for 300 makes room for 300.
bool PointBuffer::Reserve(int n) {
    if (n < 0) return false;
    if (capacity_ >= n) return true;
    // By half again at least, so a long list is copied a bounded number of
    // times in all rather than once per step.
    const long long grow = std::max({static_cast<long long>(n) - capacity_, static_cast<long long>(growth_),
                                     static_cast<long long>(capacity_) / 2});
    // Keeps the block's size in bytes within INT_MAX. Since n is checked against the limit first,
    // cutting the growth to it below still leaves room for n.
    const long long limit = INT_MAX / static_cast<long long>(sizeof(DPoint));
    if (n > limit) return false;
    const long long points = std::min(capacity_ + grow, limit);
    // The reallocation works on a copy of the pointer, so the members change only after it
    // succeeds.
    void* p = points_;
    if (!UtilRealloc(static_cast<std::size_t>(points) * sizeof(DPoint), &p, false)) return false;
    points_ = static_cast<DPoint*>(p);
    capacity_ = static_cast<int>(UtilBlockSize(p) / sizeof(DPoint));
    return true;
}

// The points must not lie in this buffer, because Reserve may move the block before they are
// copied. Zero points succeed and a negative count fails.
bool PointBuffer::Append(const DPoint* points, int n) {
    if (n <= 0) return n == 0;
    // The subtraction tests for overflow before count_ + n is computed; a failure leaves the
    // stored points as they were.
    if (!points || n > INT_MAX - count_ || !Reserve(count_ + n)) return false;
    std::memcpy(points_ + count_, points, static_cast<std::size_t>(n) * sizeof(DPoint));
    count_ += n;
    return true;
}

// The points are dropped even if reserving then fails. The block itself is kept for reuse.
bool PointBuffer::Reset(int n) {
    count_ = 0;
    return n == 0 || Reserve(n);
}

// The pointer holds until the buffer next grows or is destroyed, and is null if nothing was
// allocated.
const DPoint* PointBuffer::Data(int* count) const {
    if (count) *count = count_;
    return points_;
}

PointBuffer* PointBufferCreate(int initialPoints, int growthStep) {
    return new PointBuffer(initialPoints, growthStep);
}

// ---- Coordinate lists ----

CoordListParser::CoordListParser(PointBuffer* buffer, char* coordinateSeparators, char* tupleSeparators)
    : buffer_(buffer), coordinateSeparators_(coordinateSeparators), tupleSeparators_(tupleSeparators) {}

// The parser owns both separator texts, so they must be UtilAlloc blocks that nothing else frees.
CoordListParser::~CoordListParser() {
    UtilFree(&coordinateSeparators_);
    UtilFree(&tupleSeparators_);
}

CoordListParser* CoordListParserCreate(PointBuffer* buffer, const char* coordinateSeparators,
                                       const char* tupleSeparators, bool addWhiteSpace) {
    char* coordinates = CopyText(coordinateSeparators, addWhiteSpace);
    char* tuples = CopyText(tupleSeparators, addWhiteSpace);
    CoordListParser* parser =
        coordinates && tuples ? new CoordListParser(buffer, coordinates, tuples) : nullptr;
    // With no parser to own them, the copies have to be released here.
    if (!parser) {
        UtilFree(&coordinates);
        UtilFree(&tuples);
    }
    return parser;
}

bool CoordListParser::Parse(const char* text, int length, bool startAfresh) {
    if (!buffer_ || !text || length < 0) return false;
    // A guess of 20 characters per point, used just to reserve room: 1000 characters reserve 50
    // points, and Append grows the buffer if more come.
    const int expected = length / 20;
    bool room = startAfresh ? buffer_->Reset(expected) : buffer_->Reserve(buffer_->Count() + expected);
    // The numbers are read from a terminated copy: a list need not end where its length does.
    UtilString copy;
    try {
        copy.assign(text, static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        // With startAfresh the earlier points are already gone by now.
        return false;
    }
    const char* p = copy.c_str();
    const char* const stop = p + copy.size();
    auto skip = [&](const char* set) {
        while (p < stop && InSet(*p, set)) ++p;
    };
    // A text that is empty or holds nothing but tuple separators therefore succeeds with no
    // points.
    skip(tupleSeparators_);
    while (room && p < stop) {
        DPoint point;
        const char* end = nullptr;
        if (!UtilParseDoubleLocale(p, &point.x, &end) || end > stop) return false;
        p = end;
        skip(coordinateSeparators_);
        if (!UtilParseDoubleLocale(p, &point.y, &end) || end > stop) return false;
        p = end;
        // Stored before any third value is read, so "1,2,?" fails but leaves (1,2) in the buffer.
        if (!buffer_->Append(&point, 1)) return false;
        skip(tupleSeparators_);
        // A third value is recognised by a coordinate separator left after the tuple separators
        // are skipped. With a comma and white space, "1,2,3 4,5,6" gives (1,2) and (4,5), while "1
        // 2 3 4" gives (1,2) and (3,4), since the blank is taken as a tuple separator first.
        if (p < stop && InSet(*p, coordinateSeparators_)) {
            // A third value: read over, x and y are kept.
            skip(coordinateSeparators_);
            double z;
            if (!UtilParseDoubleLocale(p, &z, &end) || end > stop) return false;
            p = end;
        }
        // After a third value the separators before the next tuple are still unread.
        skip(tupleSeparators_);
    }
    return room;
}

// ---- Version numbers ----

VersionNumber::VersionNumber(const char* text) {
    // Assign returns at once on null, so the text must already read 0.0.0.
    WriteText();
    Assign(text);
}

void VersionNumber::WriteText() {
    // Three numbers of up to 10 digits, two dots and the terminator take 33 bytes, which fit in
    // text_.
    std::snprintf(text_, sizeof text_, "%u.%u.%u", major_, minor_, release_);
}

// Unlike Assign, an unreadable part does not stop the reading: ".5.2" gives 0.5.2.
void VersionNumber::Parse(const char* text) {
    major_ = minor_ = release_ = 0;
    const char* p = text ? text : "";
    auto number = [&p](unsigned* out) {
        std::uint32_t v = 0;
        const char* end = nullptr;
        if (UtilParseUnsigned10(p, &v, &end)) {
            *out = v;
            p = end;
        }
    };
    number(&major_);
    if (*p == '.') {
        ++p;
        number(&minor_);
        if (*p == '.') {
            ++p;
            number(&release_);
        }
    }
    WriteText();
}

// "2.1" over 1.0.7 gives 2.1.7, and ".5.2" over 3.1.0 gives 0.1.0, because reading stops at the
// failed major number.
void VersionNumber::Assign(const char* text) {
    if (!text) return;
    const char* p = text;
    // A part read and failed is 0, and the parts after it are not read.
    auto number = [&p](unsigned* out) {
        std::uint32_t v = 0;
        const char* end = nullptr;
        if (!UtilParseUnsigned10(p, &v, &end)) {
            *out = 0;
            return false;
        }
        *out = v;
        p = end;
        return true;
    };
    if (number(&major_) && *p == '.') {
        ++p;
        if (number(&minor_) && *p == '.') {
            ++p;
            number(&release_);
        }
    }
    WriteText();
}

bool VersionNumber::Equals(const VersionNumber& o) const {
    return major_ == o.major_ && minor_ == o.minor_ && release_ == o.release_;
}

// The first number that differs decides, so 2.1.0 is greater than 2.0.11.
bool VersionNumber::IsGreater(const VersionNumber& o) const {
    if (major_ != o.major_) return major_ > o.major_;
    if (minor_ != o.minor_) return minor_ > o.minor_;
    return release_ > o.release_;
}

void VersionNumber::CopyNumbers(const VersionNumberIface& other) {
    major_ = other.GetMajor();
    minor_ = other.GetMinor();
    release_ = other.GetRelease();
    // The text is taken from the other object, not rebuilt from the numbers, and is bounded by the
    // size of text_.
    UtilStrCopyN(text_, other.GetText(), sizeof text_);
}

VersionNumber* VersionNumber::FromText(const char* text) {
    VersionNumber* v = new VersionNumber();
    if (v) v->Parse(text);
    return v;
}

VersionNumber* VersionNumber::CopyFrom(const VersionNumberIface& other) {
    VersionNumber* v = new VersionNumber();
    if (!v) return nullptr;
    v->CopyNumbers(other);
    return v;
}
