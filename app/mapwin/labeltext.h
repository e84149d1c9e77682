#pragma once
// Labels turned into real text objects of a map's cosmetic layer, placed as
// the label would be, with a list of the texts and rectangles stored so far
// so that repeated or overlapping texts can be skipped.
#include <cstdint>

#include "core/types.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"

struct LayerRec;
struct MapWinRec;
struct PwlWindow;
struct CoordTransform;

struct LabelTextList {
    std::int16_t skipText;
    std::int16_t skipRect;
    std::int32_t used;
    std::int32_t capacity;
    unsigned char* buffer;
};

// Longest text a list records (its length byte holds the length plus 1).
constexpr int kLabelTextListMaxText = 254;

// Starts the list; unless both tests are skipped it is filled with the text
// objects of the cosmetic layer inside viewRect (view coordinates).
Flag16 LabelTextListInit(int skipText, int skipRect, LabelTextList* list, MapWinRec* map,
                         const IntRect* viewRect);
void LabelTextListFree(LabelTextList* list);
Flag16 LabelTextListAdd(LabelTextList* list, const char* text, const IntRect* rect);
Flag16 LabelTextListHasText(const LabelTextList* list, const char* text);
Flag16 LabelTextListOverlaps(const LabelTextList* list, const IntRect* rect);

// Builds the text object of a label of `object` (a row of the layer) and
// stores it in the cosmetic layer unless it lies partly outside viewRect
// (view coordinates) or repeats or overlaps a text of the list. 1 when
// stored or skipped; 0 on failure.
Flag16 LabelToCosmeticText(LabelTextList* list, const char* text, LayerRec* layer, const MapObject* object,
                           const IntRect* viewRect, std::int32_t* storeMode, MapWinRec* map);
// The text object in the cosmetic layer's coordinates; clickPoint (layer data) or null.
Flag16 LabelMakeTextObject(LayerRec* layer, MemHandle* textObject, MapWinRec* map, const char* text,
                           const MapObject* object, const IntPoint* clickPoint);
void LabelOffsetByPosition(DPoint* anchor, const DPoint* textSize, int position);
