#pragma once
// The WFS record a base table keeps when it is filled from a WFS server: the
// table description it is fetched by, the default styles its features take,
// and the GML library's GetFeature reader while a fetch is on. Its presence
// is the WFS mark of the base table (TblHasLinkFlag2); the definition names
// the description in its File clause. The fill and refresh are ogc/'s.
#include <cstdint>

#include "core/types.h"
#include "tables/shapefile.h"

struct BaseTableRec;

struct TableWfsRecord {
    char descriptionPath[260];
    std::uint8_t styleFlags;  // kShapeStyle... bits of the styles given
    ShapefileStyles styles;
    // The reader while a fetch is on; the WFS code that makes it frees it
    // before the fetch ends, so a record never goes with one.
    void* reader;
};

// The record made when missing, and the description's path (at most 259
// characters) or the default styles (null: none) stored in it.
void WfsSetDescriptionPath(const char* path, TableWfsRecord** record);
void WfsSetDefaultStyles(const ShapefileTableSpec* styles, TableWfsRecord** record);
void TableWfsRecordFree(TableWfsRecord** record);

// A WFS table's empty data file made from its column descriptors (the
// definition named no data file there yet); 0 after a report.
Flag16 WfsCreateDataFile(BaseTableRec* base, const char* dataPath);
