#pragma once
// Importing a DXF drawing into new tables: its entities (blocks inserted,
// curves kept where the map objects have them and cut into chords where not)
// become the objects of rows that carry their layer, and on request their
// handle, elevation and the attributes of their inserts. A table is written
// under a spare name and takes its own only when whole: a failed import
// leaves nothing of itself behind.
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"

struct DxfImportLayer {
    std::string name;
    std::string into;         // empty: the statement's table
    int preserveBlocks = -1;  // -1: as the statement says
    int preserveData = -1;
};

struct DxfImportRequest {
    std::string source;
    std::string into;  // empty: the source's name with the table extension
    bool overwrite = false;
    bool warnings = true;
    bool preserveBlocks = false;  // an insert's closed shapes make one region
    bool preserveData = false;    // an insert's attributes become columns
    bool coordSysSet = false;
    CoordSysRec coordSys{};
    bool autoflip = false;  // y is turned over within the drawing's extents
    bool transformSet = false;
    DRect dxfRect{};    // the transform: this rectangle of the drawing
    DRect tableRect{};  // becomes this one of the table
    bool integerAsDecimal = false;
    bool floatAsDecimal = false;
    bool storeHandles = false;
    bool storeElevation = false;
    bool visibleOnly = false;
    std::vector<DxfImportLayer> layers;  // empty: every layer into one table
};

// 1 when every table was written; else 0 after a report.
Flag16 DxfImport(const DxfImportRequest& request);

// The default coordinate system of an import: non-earth, in metres when the
// metric preference is set (else feet), with bounds widened from the rectangle.
void DxfBoundsFromRect(const DRect& rect, DRect* out);
Flag16 DxfDefaultCoordSys(const DRect& bounds, CoordSysRec* out);
