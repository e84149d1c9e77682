/*
 * Declares style access for map objects and the pen width conversions. A getter returns 0 when the
 * kind does not carry the block, and a null out pointer makes it a plain test. ObjCopyStyle takes
 * the destination first, ObjCopyStyleFrom the source.
 */
#pragma once
// Which style blocks each object kind carries, and copying them between objects.
#include "geometry/mapobject.h"

Flag16 ObjGetPen(const MapObject* o, PenStyle* out);
Flag16 ObjGetBorderPen(const MapObject* o, PenStyle* out);
Flag16 ObjGetBrush(const MapObject* o, BrushStyle* out);
Flag16 ObjGetSymbol(const MapObject* o, SymbolStyle* out);
Flag16 ObjGetFont(const MapObject* o, FontStyle* out);
Flag16 ObjSetPointAndSymbol(MapObject* o, const IntPoint* p, const SymbolStyle* symbol);
Flag16 ObjCopyStyle(MapObject* dst, const MapObject* src);
Flag16 ObjCopyStyleFrom(const MapObject* src, MapObject* dst);
Flag16 ObjApplyCurrentStyle(MapObject* o);
bool ObjPenWidthInPoints(const MapObject* o);
bool PenWidthCodeIsPixels(std::int16_t width);
std::int16_t PointsToPenWidthCode(double points);
double PenWidthCodeToPoints(std::int16_t width);
