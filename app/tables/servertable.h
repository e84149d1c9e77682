#pragma once
// The least of the remote-database records that the table engine reads:
// a server table's spatial description and its record.
#include <cstdint>

#include "coordsys/coordsys.h"
#include "geometry/rect.h"

struct ServerSpatialDesc {
    CoordSysRec coordsys;
    IntRect bounds;
    std::int16_t geometryKind;
    std::int16_t styleKind;
    std::uint32_t flags;
};

struct ServerTableRec {
    void* connection;
    ServerSpatialDesc spatial;
    std::int16_t rectSearch;  // can be searched by rectangle
    std::int32_t rowsSeen;
    void* firstScan;
    void* currentScan;
};

// The bounds of a server table's spatial description; 1 when not empty.
Flag16 ServerPartBounds(const ServerSpatialDesc* description, IntRect* outRect);
