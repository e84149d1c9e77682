#pragma once
// Numbered attributes of map objects, the vocabulary through which the rest of
// the program reads and changes objects.
#include "geometry/mapobject.h"

enum : int {
    kAttrKind = 1,
    kAttrPen = 2,
    kAttrBrush = 3,
    kAttrSymbol = 4,
    kAttrRowId = 5,
    kAttrBounds = 6,
    kAttrNotEmpty = 7,
    kAttrPointPos = 80,
    kAttrLineEnds = 96,
    kAttrTextSpacing = 256,
    kAttrTextJustify = 257,
    kAttrTextLabelLine = 258,
    kAttrTextFont = 259,
    kAttrTextHeight = 260,
    kAttrTextAngle = 261,
    kAttrTextString = 262,
    kAttrTextBox = 263,
    kAttrTextLineEnd = 264,
    kAttrTextFlag0 = 265,
    kAttrTextFlag8 = 272,
    kAttrTextPlacement = 273,
    kAttrTextLabelOffset = 274,
    kAttrTextRotatedBox = 275,
    kAttrTextAnchor = 276,
    kAttrTextRotatedBounds = 277,
    kAttrTextVariant = 288,
    kAttrFrameWindow = 512,
    kAttrFrameTitle = 513,
    kAttrFrameFlag = 514,
    kAttrPolySmooth = 768,
    kAttrSectionCount = 769,
    kAttrRealNodeTotal = 770,
    kAttrLabelPoint = 771,
    kAttrNodeTotal = 772,
    kAttrSectionNodes = 1024,  // + section index
};

Flag16 GetObjectAttribute(const MapObject* o, int code, void* out);
Flag16 SetObjectAttribute(MapObject* o, int code, const void* value);
std::int16_t ObjTextFlagBit0(const MapObject* o);
bool ObjTextHasLabelLine(const MapObject* o);
bool ObjTextBoxContains(const MapObject* o, const IntPoint* p);

// Sets a text object's string (with its terminating zero). Kept here until the
// text-object code takes it over.
Flag16 ObjSetText(MapObject* o, const char* text);
