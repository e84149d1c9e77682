#pragma once
// The transfer record of one map object, as the spatial extension's tables
// keep it in a binary column: the compact form (kind, bounds, the kind's
// data) and the extended form (marked by byte 0 = 0 and byte 33 = 100) for
// texts, multipoints, collections and large polylines and regions. Every
// value is little-endian and unaligned; coordinates are those of the
// coordinate system given.
#include <cstdint>

#include "coordsys/coordsys.h"
#include "geometry/mapobject.h"

// Writes the record into out (room bytes, which ObjServerBlobSize gives);
// *length is the bytes written plus one. An object kind the record does not
// carry becomes the one byte 0 (length 1). 0 when the room is too small.
Flag16 ObjectToServerGeometry(const MapObject* object, const CoordSysRec* cs, unsigned char* out,
                              std::int32_t room, std::int32_t* length);
Flag16 TransferWriteExtended(const CoordSysRec* cs, const MapObject* object, unsigned char* out,
                             std::int32_t room, std::int32_t* length);

// Reads a record of length bytes into the object, with the styles the record
// does not carry. Never reads past the length: a record shorter than its
// layout, or of a kind no reader knows, gives 0.
Flag16 ServerGeometryToObject(const unsigned char* record, std::int32_t length, const CurrentStylesRec* style,
                              const CoordSysRec* cs, MapObject* object, int setText);
Flag16 TransferReadExtended(const unsigned char* record, std::int32_t length, MapObject* object,
                            const CurrentStylesRec* style, const CoordSysRec* cs);
