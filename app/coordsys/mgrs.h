#pragma once
// Military grid references (MGRS) over the UTM and UPS grids, on WGS 84.
#include <cstddef>
#include <cstdint>

struct CoordSysRec;
struct DPoint;

// A reference is at most 2 + 3 + 10 characters.
constexpr std::size_t kMgrsBufferSize = 16;

// Writes the reference of (x, y) into buffer (kMgrsBufferSize bytes). With
// units 13 the point is longitude/latitude on the record's datum, otherwise
// coordinates of the record. Never fails: inputs are limited to the grids.
void FormatGridReference(double x, double y, const CoordSysRec* rec, std::int16_t units, int precision,
                         char* buffer);

// Reads a reference into rec's projection coordinates (longitude/latitude in
// degrees on rec's datum when units is 13). 0 on success, nonzero on a
// malformed or impossible reference.
int ParseGridReference(const char* text, const CoordSysRec* rec, std::int16_t units, DPoint* point);

// Parts used by the two above, exposed for tests.
struct MgrsParts {
    long zone;       // 0: polar (UPS) reference
    int letters[3];  // band or polar letter, column, row (A = 0)
    double easting;  // within the 100 km square, metres
    double northing;
    int precision;  // digits per coordinate, 0..5
};
int MgrsParse(const char* text, MgrsParts* out);
void UtmFormatMgrs(long zone, double latitude, double easting, double northing, int precision, char* buffer);
// hemisphere 1 north, anything else south.
void UpsFormatMgrs(int hemisphere, double easting, double northing, int precision, char* buffer);
void UtmZoneForPoint(double latRad, double lonRad, long* zone, char* hemisphere, double* falseNorthing,
                     double* centralMeridian, long requestedZone);
