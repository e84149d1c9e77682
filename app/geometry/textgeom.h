#pragma once
// The arithmetic of text objects that needs no window: rotated boxes, the
// height of a block of lines, and the small string helpers of texts with line
// breaks.
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct MapObject;

// The four corners of a rectangle turned by an angle (tenths of a degree,
// counter-clockwise) about its first corner, with y growing downward:
// 0 (x1, y1), 1 along the top edge, 2 opposite, 3 along the left edge.
void RectRotateCorners(const DRect* rect, int angle, DPoint corners[4]);
// The rectangle becomes the bounds of its turned corners.
void RectRotateBounds(DRect* rect, int angle);
// The turned corners of a text object's box, from its box and angle (about
// the box's lower left corner).
void TextObjRotateBox(MapObject* o);
// Placement 1, 4, 6: right (2); 3, 5, 8: left (0); others centre (1).
std::int16_t PlacementToJustification(std::int16_t placement);
// The height of n lines of height h at a spacing code: 0 single, 1 one and a
// half, 2 double.
double TextBlockHeight(int lines, double lineHeight, int spacing);
// The height of one of those lines (a block height shared out again).
double TextLineHeightOfBlock(int lines, double blockHeight, int spacing);

// A copy of the first n bytes in a new handle, every line feed written as
// carriage return and line feed; the new length. The copy's text in *out.
std::int32_t StrLfToCrLfHandle(MemHandle* handle, const char* text, std::int32_t n, char** out);
// Removes the carriage return of every CR-LF pair in place; the new length.
std::int32_t StrRemoveCR(char* text);
// Every occurrence of a character replaced, stepping by whole characters.
void StrReplaceChar(char* text, int from, int to);
