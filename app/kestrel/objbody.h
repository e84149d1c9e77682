#pragma once
// The bodies of the Create statements of map objects: each reads the geometry
// and style clauses of one object kind into a MapObject, in the given
// coordinate system, and leaves the first token it does not know for the
// caller. A failing body reports its message and may leave the object partly
// built; the caller frees it.
#include <cstdint>

#include "core/types.h"

struct MapObject;
struct CoordSysRec;
struct IntPoint;

Flag16 ParsePointBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParseLineBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParsePlineBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParseRegionBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParseArcBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParseTextBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParseRectBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParseRoundRectBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParseEllipseBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParseFrameBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParseMultipointBody(MapObject* o, const CoordSysRec* cs);
Flag16 ParseCollectionBody(MapObject* o, const CoordSysRec* cs);

// A string expression with its escapes decoded ("\n" and line ends become a
// line break, a doubled backslash one backslash) into a new block; the caller
// frees it.
Flag16 ParseTextExpr(MemHandle* text);
// An angle expression in degrees as tenths of a degree, 0..3599.
Flag16 ParseAngleExpr(std::int16_t* angle);
// Create RoundRect and Alter Object set the corner alike: the internal length
// of a program distance measured along x (its two converted ends), clamped.
void SetRoundRectCorner(MapObject* o, const IntPoint ends[2]);
// Decodes the escapes of ParseTextExpr in place.
void DecodeTextEscapes(char* text);
