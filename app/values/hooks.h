#pragma once
// The value cells' calls up to the table layer, which knows the rows that
// object references point at.
#include <cstddef>

#include "core/hookcheck.h"
#include "core/types.h"

struct BaseTableRec;
struct MapObject;
struct ValueCell;

struct ValuesHooks {
    // The kind name of a map object ("Region" ...).
    void (*kindText)(const MapObject* object, char* buffer, std::size_t size);
    // Whether the current row of a table has an object; its kind name into
    // `text` when asked.
    Flag16 (*refValid)(BaseTableRec* table, char* text, std::size_t size);
    // Turns an object reference into a copy of the row's object.
    Flag16 (*finishRef)(ValueCell* cell);
};

inline constexpr HookSlot kValuesHookSlots[] = {
    ORV_HOOK_FILLED(ValuesHooks, kindText, "tables"),
    ORV_HOOK_FILLED(ValuesHooks, refValid, "tables"),
    ORV_HOOK_FILLED(ValuesHooks, finishRef, "tables"),
};

// Copies the table; null empties every hook. Empty, an object value's text
// is empty, a reference is false and finishes as an empty object.
void ValuesSetHooks(const ValuesHooks* hooks);
const ValuesHooks* ValuesGetHooks();
