#pragma once
// The row-id file (.ID): one 4-byte object position per row; the map-part
// accessors; the row cache of a server table's last viewed area.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

// Also the kind that a fileKind of -1 selects in MapPartIdCreate and MapPartIdRename.
constexpr int kIdFileKind = 6;

Flag16 IdFileRead(std::int32_t row, std::int32_t* outPosition, void* handle);
Flag16 IdFileWrite(std::int32_t row, std::int32_t position, void* handle);

Flag16 MapPartIdCreate(MapPartRec* part, BaseTableRec* owner, const char* path, int fileKind);
Flag16 MapPartIdOpenExisting(MapPartRec* part, BaseTableRec* owner);
Flag16 MapPartIdOpenMode(MapPartRec* part, int mode);
Flag16 MapPartIdClose(MapPartRec* part);
Flag16 MapPartIdRename(MapPartRec* part, const char* path, int fileKind, char* outOldPath);
Flag16 MapPartIdDelete(MapPartRec* part);
Flag16 MapPartIdRelease(MapPartRec* part);
void MapPartSetLocator(MapPartRec* part, RowLocatorRead read, RowLocatorWrite write, void* data);
void MapPartGetLocator(const MapPartRec* part, RowLocatorRead* read, RowLocatorWrite* write, void** data);

CoordSysRec* MapPartCoordSysPtr(MapPartRec* part);
Flag16 MapPartSetCoordSys(MapPartRec* part, const CoordSysRec* coordsys);
Flag16 MapPartExtent(const MapPartRec* part, IntRect* outRect);
Flag16 MapPartSetBoundsKind3(MapPartRec* part, const IntRect* rect);
Flag16 MapPartSetBounds(MapPartRec* part, const IntRect* rect);
Flag16 MapPartLoadBounds(MapPartRec* part, IntRect* outRect);
std::int32_t MapPartCounterA(const MapPartRec* part);
std::int32_t MapPartCounterB(const MapPartRec* part);
std::int32_t MapPartCounterC(const MapPartRec* part);
std::int32_t MapPartCounterD(const MapPartRec* part);
std::int32_t MapPartSizeHint(const MapPartRec* part);
Flag16 MapPartNeedsStyleWalk(const MapPartRec* part);

// The row cache of a server part (storage kind 4). No table here makes one:
// a live server table keeps the objects its map asked for in an object list
// of its own (storage kind 2, filled through the part's feed, see
// remotedb/srvlivetable.cpp), and its rows are read by key from the server,
// so nothing scans or searches a cached area and those two readers are not
// built. What is here keeps the row driver's reads and writes of a cached
// file consistent should a driver hang one on its base file.
struct RowCache {
    IntRect area;      // empty when nothing is cached
    BaseFileRec rows;  // DriverType 11
    MapPartRec inner;  // storage kind 2, in the server table's coordinate system
    // Nonzero from RowCacheLoadBegin to RowCacheLoadEnd; reads are turned away meanwhile.
    std::int16_t loading;
    // Number of scans now open, kept by RowCacheScanOpen and RowCacheScanClose.
    std::int32_t scans;
    void* scanContext;
    // Borrowed and possibly null; it is not freed with the cache.
    BaseTableRec* owner;
};

Flag16 RowCacheCreate(MapPartRec* serverPart);
Flag16 RowCacheCovers(const MapPartRec* serverPart, const IntRect* rect);
Flag16 RowCacheLoadBegin(MapPartRec* serverPart, const IntRect* rect);
Flag16 RowCacheAdd(MapPartRec* serverPart, std::int32_t row);
Flag16 RowCacheLoadEnd(MapPartRec* serverPart);
Flag16 RowCacheReadRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 RowCacheWriteRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 RowCacheDeleteRow(BaseFileRec* file, std::int32_t row);
void RowCacheInvalidate(MapPartRec* part);
void RowCacheFree(MapPartRec* part);
std::int32_t RowCacheScanCount(const MapPartRec* part);
Flag16 RowCacheScanning(const MapPartRec* part);
Flag16 RowCacheScanOpen(MapPartRec* part);
Flag16 RowCacheScanClose(MapPartRec* part);
